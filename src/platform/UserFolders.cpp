#include "UserFolders.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <pwd.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace zefrin {

namespace fs = std::filesystem;

namespace {

// A base-directory variable counts only when it holds an absolute path; a relative one is
// invalid by the rules and must be ignored rather than taken relative to the working folder.
std::optional<fs::path> AbsoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/')
        return std::nullopt;
    return fs::path(value);
}

// The value of `name` in user-dirs.dirs: a shell assignment NAME="$HOME/Folder" or
// NAME="/absolute/folder". "$HOME/" alone means the folder is switched off.
std::optional<fs::path> UserDirsEntry(const std::string& text, std::string_view name)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.substr(0, name.size()) != name || line.substr(name.size(), 1) != "=")
            continue;
        std::string_view value = line.substr(name.size() + 1);
        while (!value.empty() &&
               (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.remove_suffix(1);
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            return std::nullopt;
        value = value.substr(1, value.size() - 2);
        constexpr std::string_view home = "$HOME/";
        if (value.substr(0, home.size()) == home) {
            value.remove_prefix(home.size());
            if (value.empty())
                return std::nullopt;
            return UserHomeFolder() / std::string(value);
        }
        if (value.empty() || value.front() != '/')
            return std::nullopt;
        return fs::path(std::string(value));
    }
    return std::nullopt;
}

} // namespace

fs::path UserHomeFolder()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        return fs::path(home);
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] != '\0')
        return fs::path(found->pw_dir);
    return fs::path("/");
}

fs::path UserConfigFolder()
{
    return AbsoluteVariable("XDG_CONFIG_HOME").value_or(UserHomeFolder() / ".config");
}

fs::path UserDataFolder()
{
    return AbsoluteVariable("XDG_DATA_HOME").value_or(UserHomeFolder() / ".local" / "share");
}

fs::path UserDocumentsFolder()
{
    // A missing or unreadable file reads as empty: the usual folder is as good a guess.
    std::ifstream file(UserConfigFolder() / "user-dirs.dirs", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    return UserDirsEntry(text, "XDG_DOCUMENTS_DIR").value_or(UserHomeFolder() / "Documents");
}

fs::path TemporaryFolder()
{
    if (const char* folder = std::getenv("TMPDIR"); folder != nullptr && folder[0] != '\0')
        return fs::path(folder);
    return fs::path("/tmp");
}

} // namespace zefrin
