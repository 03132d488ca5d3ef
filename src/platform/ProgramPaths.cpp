#include "ProgramPaths.h"

#include "IniFile.h"
#include "UserFolders.h"
#include "core/Errors.h"
#include "settings/SettingsTable.h"

#include <unistd.h>

namespace zefrin {

namespace fs = std::filesystem;

namespace {

std::string WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// A folder the preview file can go to: it exists or could be made, and it takes new files.
bool UsableFolder(const fs::path& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    return !error && fs::is_directory(folder, error) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// The folder that tests put in place of WritableProgramFolder(); empty for the rule.
std::string& WritableFolderForTests()
{
    static std::string folder;
    return folder;
}

} // namespace

const std::string& ProgramFolder()
{
    static const std::string folder = [] {
        std::error_code error;
        fs::path executable = fs::read_symlink("/proc/self/exe", error);
        if (error)
            RaiseWithSystemError("Unable to find the program folder", error.value());
        return WithSlash(executable.parent_path().string());
    }();
    return folder;
}

std::string InstalledDataFolder()
{
    const fs::path data =
        (fs::path(ProgramFolder()) / ".." / "share" / "zefrin").lexically_normal();
    return WithSlash(data.string());
}

std::string WritableFolderFor(const std::string& programFolder)
{
    // An installed program lives in a "bin" folder; root may write there, but nothing of the
    // user's belongs beside the system's programs.
    const fs::path folder = fs::path(WithSlash(programFolder)).parent_path();
    const bool installed = folder.filename() == "bin";
    if (!programFolder.empty() && !installed && ::access(programFolder.c_str(), W_OK | X_OK) == 0)
        return WithSlash(programFolder);
    const fs::path config = UserConfigFolder() / "Zefrin";
    std::error_code ignored;
    // A folder that cannot be made shows in the error of the first file written into it.
    fs::create_directories(config, ignored);
    return WithSlash(config.string());
}

std::string WritableProgramFolder()
{
    if (!WritableFolderForTests().empty())
        return WritableFolderForTests();
    return WritableFolderFor(ProgramFolder());
}

void SetWritableProgramFolderForTests(const fs::path& folder)
{
    WritableFolderForTests() = folder.empty() ? std::string() : WithSlash(folder.string());
}

std::string ShippedTranslationsFolder()
{
    return InstalledDataFolder() + "translations/";
}

std::string FindPreviewFilePath()
{
    fs::path folder = UserDataFolder();
    if (!UsableFolder(folder))
        folder = UserDocumentsFolder();
    if (!UsableFolder(folder))
        folder = UserHomeFolder();
    if (!UsableFolder(folder))
        folder = TemporaryFolder();
    return WithSlash(folder.string()) + "Zefrin.preview.mp3";
}

const std::string& PreviewFilePath()
{
    static const std::string path = FindPreviewFilePath();
    return path;
}

std::string SettingsExportPath()
{
    return WritableProgramFolder() + "Zefrin.ini";
}

void ExportSettings(const SettingsRecord& record, const fs::path& path)
{
    IniSettingsStore store(path);
    WriteSettings(record, store);
}

std::vector<SettingAdjustment> ImportSettings(SettingsRecord& record, const fs::path& path)
{
    std::error_code error;
    if (!fs::exists(path, error))
        throw Error(path.string() + " not found");
    IniSettingsStore store(path);
    return ReadSettings(record, store);
}

} // namespace zefrin
