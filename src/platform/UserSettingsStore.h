// The per-user settings store: the settings, the window positions and the other per-user
// values, standing in for the registry key Software\Zefrin. On Linux it is the ini file
// $XDG_CONFIG_HOME/Zefrin/Zefrin.conf (usually ~/.config/Zefrin/Zefrin.conf), shared by the
// window and zefrin-cli.
#pragma once

#include "settings/SettingsStore.h"

#include <filesystem>
#include <memory>

namespace zefrin {

// Section "Zefrin" is the top level of the store, so each setting is one value named exactly
// like its control directly under the key; any other section is a group (a subkey) of that
// name. In the file every value is text (integers in decimal); an integer read converts the
// decimal text, and a text that is no number gives the default. Names are compared without
// regard to case, as the registry compares them. The file follows IniFile's rules, so a value
// may not hold a line break (writing one raises an Error).
//
// Earlier versions kept the values through QSettings in $XDG_CONFIG_HOME/Zefrin.conf. While
// the new file does not exist, that file is read instead (with QSettings' escaping decoded), so
// the user's values carry over; the first Flush writes them all to the new file. The old file
// itself is left alone.
//
// The file is read when the store is made. Values written reach the disk at Flush (which
// WriteSettings calls) or when the store is destroyed: the file is read again, the values
// written since are put into it, and the whole is saved under a temporary name and renamed
// over the old file, so another program's values written meanwhile stay and a failure leaves
// the old file whole.
class UserSettingsStore : public SettingsStore
{
  public:
    // Raises an Error when the file exists but cannot be read.
    UserSettingsStore();
    ~UserSettingsStore() override;
    UserSettingsStore(const UserSettingsStore&) = delete;
    UserSettingsStore& operator=(const UserSettingsStore&) = delete;

    int32_t ReadInteger(const std::string& section, const std::string& name,
                        int32_t defaultValue) const override;
    std::string ReadString(const std::string& section, const std::string& name,
                           const std::string& defaultValue) const override;
    void WriteInteger(const std::string& section, const std::string& name, int32_t value) override;
    void WriteString(const std::string& section, const std::string& name,
                     const std::string& value) override;
    // Raises a SystemError ("Unable to write the settings to " and the file, then the system's
    // text) when the store cannot be written; the values stay pending.
    void Flush() override;

    // The file of the store.
    std::string Location() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Makes every UserSettingsStore made afterwards take `folder` as the user's configuration
// folder (its file is then folder/Zefrin/Zefrin.conf); an empty path goes back to the
// environment's folder. For tests (and the GUI tests' private stores).
void SetUserSettingsFolderForTests(const std::filesystem::path& folder);

} // namespace zefrin
