#include "UserSettingsStore.h"

#include "IniFile.h"
#include "QtSettingsText.h"
#include "UserFolders.h"
#include "core/Errors.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace zefrin {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path>& FolderForTests()
{
    static std::optional<fs::path> folder;
    return folder;
}

fs::path ConfigFolder()
{
    return FolderForTests() ? *FolderForTests() : UserConfigFolder();
}

// The values of the file QSettings wrote, as they would stand in the new file.
IniFile FromEarlierStore(const fs::path& path)
{
    const std::string text = ReadSettingsFileText(path).value_or(std::string());
    IniFile file;
    for (const QtSettingsValue& value : ReadQtSettingsText(text)) {
        try {
            // QSettings kept the top-level section "Zefrin" at its own top level.
            file.Write(value.Group.empty() ? "Zefrin" : value.Group, value.Key,
                       IniValueText(value.Value));
        } catch (const Error&) {
            // A name or value our format cannot hold (a line break, say): no setting of ours
            // was written so, and losing a hand-made one beats refusing to start.
        }
    }
    return file;
}

// An advisory lock on the store's folder (the file itself is replaced by a rename, so a lock
// on it would be left behind on the old file), held until the object goes.
class StoreLock
{
  public:
    StoreLock(const fs::path& folder, const std::string& failure)
        : m_handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_handle < 0)
            RaiseWithSystemError(failure);
        while (::flock(m_handle, LOCK_EX) != 0) {
            if (errno != EINTR) {
                const int error = errno;
                ::close(m_handle);
                RaiseWithSystemError(failure, error);
            }
        }
    }
    ~StoreLock() { ::close(m_handle); }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

  private:
    int m_handle;
};

struct PendingWrite
{
    std::string Section;
    std::string Name;
    std::string Text; // as stored in the file
};

} // namespace

struct UserSettingsStore::Impl
{
    fs::path Path;
    fs::path EarlierPath;
    IniFile File;
    std::vector<PendingWrite> Pending;

    IniFile ReadFile() const
    {
        // A folder missing from the path (or a file in its place) means no store yet; the
        // failure, if any, comes at Flush.
        std::error_code error;
        if (fs::exists(Path, error))
            return IniFile::Load(Path);
        if (fs::exists(EarlierPath, error))
            return FromEarlierStore(EarlierPath);
        return IniFile();
    }

    void Write(const std::string& section, const std::string& name, std::string text)
    {
        File.Write(section, name, text);
        Pending.push_back({section, name, std::move(text)});
    }
};

UserSettingsStore::UserSettingsStore()
    : m_impl(std::make_unique<Impl>())
{
    const fs::path folder = ConfigFolder();
    m_impl->Path = folder / "Zefrin" / "Zefrin.conf";
    m_impl->EarlierPath = folder / "Zefrin.conf";
    m_impl->File = m_impl->ReadFile();
}

UserSettingsStore::~UserSettingsStore()
{
    try {
        Flush();
    } catch (const Error&) {
        // Destructors must not throw; WriteSettings has flushed and reported already.
    }
}

int32_t UserSettingsStore::ReadInteger(const std::string& section, const std::string& name,
                                       int32_t defaultValue) const
{
    std::optional<std::string> text = m_impl->File.Read(section, name);
    if (!text)
        return defaultValue;
    // Decimal only: the registry's strings were read so, and "0x10" is no number there.
    return ParseSettingInteger(*text, false).value_or(defaultValue);
}

std::string UserSettingsStore::ReadString(const std::string& section, const std::string& name,
                                          const std::string& defaultValue) const
{
    return m_impl->File.ReadString(section, name, defaultValue);
}

void UserSettingsStore::WriteInteger(const std::string& section, const std::string& name,
                                     int32_t value)
{
    m_impl->Write(section, name, std::to_string(value));
}

void UserSettingsStore::WriteString(const std::string& section, const std::string& name,
                                    const std::string& value)
{
    m_impl->Write(section, name, IniValueText(value));
}

void UserSettingsStore::Flush()
{
    if (m_impl->Pending.empty())
        return;
    const std::string failure = "Unable to write the settings to " + Location();
    std::error_code error;
    fs::create_directories(m_impl->Path.parent_path(), error);
    if (error)
        RaiseWithSystemError(failure, error.value());
    // The window and zefrin-cli may save the store at the same moment: under one lock, each
    // reads what the other saved and writes its own values into that, so neither loses any.
    const StoreLock lock(m_impl->Path.parent_path(), failure);
    IniFile file = m_impl->ReadFile();
    for (const PendingWrite& write : m_impl->Pending)
        file.Write(write.Section, write.Name, write.Text);
    file.Save(m_impl->Path, failure);
    m_impl->File = std::move(file);
    m_impl->Pending.clear();
}

std::string UserSettingsStore::Location() const
{
    return m_impl->Path.string();
}

void SetUserSettingsFolderForTests(const fs::path& folder)
{
    if (folder.empty())
        FolderForTests().reset();
    else
        FolderForTests() = folder;
}

} // namespace zefrin
