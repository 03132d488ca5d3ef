/*
 * Keeps an ini file as its list of lines and edits that list in place. FromText splits text into
 * lines, and every lookup rescans them with SectionOf and KeyOf, so comments, blank lines and
 * duplicates survive untouched. Write changes or inserts one line, Text joins the lines again with
 * the break style found on loading, and Save swaps the result in through a temporary file.
 * IniSettingsStore reads the file once when it is made, gathers writes in memory, and touches the
 * disk only at Flush.
 */
#include "IniFile.h"

#include "core/Errors.h"
#include "core/MessageTexts.h"
#include "core/SourceFile.h"

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zefrin {

namespace fs = std::filesystem;

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The name of a section line, or nothing for any other line.
std::optional<std::string_view> SectionOf(std::string_view line)
{
    line = Trimmed(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    line.remove_prefix(1);
    // A line starting with '[' counts as a section even without ']': find gives npos and the
    // substring runs to the line's end, so "[ Main" names Main.
    return Trimmed(line.substr(0, line.find(']')));
}

struct KeyLine
{
    std::string_view Key;
    std::string_view Value;
};

// The key and raw value of a "key=value" line, or nothing for any other line.
std::optional<KeyLine> KeyOf(std::string_view line)
{
    std::string_view trimmed = Trimmed(line);
    if (trimmed.empty() || trimmed.front() == '[' || trimmed.front() == ';')
        return std::nullopt;
    size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return KeyLine{Trimmed(trimmed.substr(0, equals)), Trimmed(trimmed.substr(equals + 1))};
}

std::string_view WithoutEnclosingQuotes(std::string_view raw)
{
    // Only one pair is removed, and only when both ends are quotes: ""x"" reads as "x", and a lone
    // '"' stays.
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"')
        raw = raw.substr(1, raw.size() - 2);
    return raw;
}

std::string ValueAsRead(std::string_view raw)
{
    return std::string(WithoutEnclosingQuotes(raw).substr(0, IniFile::ValueLimit));
}

bool HasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

void WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    // write may take only part of the text, so the loop goes on from where it stopped. An
    // interrupted call is retried, and any other failure becomes a std::system_error that Save
    // catches.
    while (done < text.size()) {
        ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category());
        }
        done += size_t(written);
    }
}

} // namespace

IniFile IniFile::FromText(std::string_view text)
{
    IniFile file;
    // Only the first line's break decides the style Text writes back; a file with no break at all
    // keeps the default LF.
    size_t firstBreak = text.find('\n');
    if (firstBreak != std::string_view::npos && firstBreak > 0 && text[firstBreak - 1] == '\r')
        file.m_lineBreak = "\r\n";
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Every CR before the break goes with it (an editor's CR CR LF): one kept would be
        // written back as part of the line and read as part of the value only after saving.
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        file.m_lines.emplace_back(line);
        // Text ending in a break leaves nothing after it, so no empty line is added and Text's
        // final break restores it: "a\nb\n" gives the lines a and b.
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return file;
}

std::optional<std::string> ReadSettingsFileText(const fs::path& path)
{
    struct stat st
    {
    };
    int fd = -1;
    try {
        // As an audio file is opened: a FIFO or a device at the name would block or never end.
        fd = OpenRegularFile(path.string(), false, "Unable to read " + path.string(),
                             MessageTexts{}, &st);
    } catch (const SystemError& failure) {
        // A missing file is no failure here: Load turns nothing into an empty file, which Save
        // later creates. Any other failure passes on to the caller.
        if (failure.ErrorNumber() == ENOENT)
            return std::nullopt;
        throw;
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // errno is saved before close, which may overwrite it, so the message carries the
            // read's own error.
            int error = errno;
            ::close(fd);
            RaiseWithSystemError("Unable to read " + path.string(), error);
        }
        if (got == 0)
            break;
        text.append(buffer, size_t(got));
    }
    ::close(fd);
    return text;
}

IniFile IniFile::Load(const fs::path& path)
{
    const std::optional<std::string> text = ReadSettingsFileText(path);
    return text ? FromText(*text) : IniFile();
}

std::optional<size_t> IniFile::FindKeyLine(std::string_view section, std::string_view key) const
{
    // inSection starts false, so a key before the first section is never found here. It is set
    // again at every section line, so a key missing from a section's first occurrence is still
    // found in a later occurrence.
    bool inSection = false;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (auto name = SectionOf(m_lines[i])) {
            inSection = SameLetters(*name, section);
            continue;
        }
        if (!inSection)
            continue;
        auto keyLine = KeyOf(m_lines[i]);
        // The first matching line is returned, so of two lines with the same key, the first is the
        // one read and the one Write replaces.
        if (keyLine && SameLetters(keyLine->Key, key))
            return i;
    }
    return std::nullopt;
}

std::optional<std::string> IniFile::Read(std::string_view section, std::string_view key) const
{
    std::optional<size_t> line = FindKeyLine(section, key);
    if (!line)
        return std::nullopt;
    return ValueAsRead(KeyOf(m_lines[*line])->Value);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                const std::string& defaultValue) const
{
    return Read(section, key).value_or(defaultValue);
}

std::vector<IniFile::Entry> IniFile::Entries() const
{
    std::vector<Entry> entries;
    std::string_view section;
    for (const std::string& line : m_lines) {
        if (auto name = SectionOf(line)) {
            section = *name;
            continue;
        }
        if (auto keyLine = KeyOf(line))
            entries.push_back({std::string(section), std::string(keyLine->Key),
                               std::string(WithoutEnclosingQuotes(keyLine->Value))});
    }
    return entries;
}

void IniFile::Write(std::string_view section, std::string_view key, std::string_view value)
{
    std::string_view trimmedKey = Trimmed(key);
    // Each check keeps Write from making a line that SectionOf or KeyOf would read differently: a
    // key with blanks around it would be trimmed, a key with '=' would split early, and a ']'
    // would end the section name.
    if (HasLineBreak(section) || section.find(']') != std::string_view::npos ||
        Trimmed(section) != section)
        throw Error("Invalid ini section name \"" + std::string(section) + "\"");
    if (HasLineBreak(key) || trimmedKey.empty() || trimmedKey != key ||
        key.find('=') != std::string_view::npos || key.front() == '[' || key.front() == ';')
        throw Error("Invalid ini key name \"" + std::string(key) + "\"");
    if (HasLineBreak(value))
        throw Error("The value of " + std::string(key) + " holds a line break");

    std::string line = std::string(key) + "=" + std::string(value);
    if (std::optional<size_t> existing = FindKeyLine(section, key)) {
        m_lines[*existing] = line;
        return;
    }

    // After the last non-blank line of the first occurrence of the section.
    for (size_t i = 0; i < m_lines.size(); ++i) {
        auto name = SectionOf(m_lines[i]);
        if (!name || !SameLetters(*name, section))
            continue;
        size_t insertAt = i + 1;
        // insertAt moves past every non-blank line up to the next section line, so blank lines
        // that separate sections stay below the new key. With "[a]", "x=1", "", "[b]", the key
        // goes in at index 2, before the blank.
        for (size_t j = i + 1; j < m_lines.size() && !SectionOf(m_lines[j]); ++j) {
            if (!Trimmed(m_lines[j]).empty())
                insertAt = j + 1;
        }
        m_lines.insert(m_lines.begin() + std::ptrdiff_t(insertAt), line);
        return;
    }

    // A new section is set off by one blank line, unless the file is empty or already ends in a
    // blank line.
    if (!m_lines.empty() && !Trimmed(m_lines.back()).empty())
        m_lines.emplace_back();
    m_lines.push_back("[" + std::string(section) + "]");
    m_lines.push_back(line);
}

std::string IniFile::Text() const
{
    std::string text;
    for (const std::string& line : m_lines) {
        text += line;
        text += m_lineBreak;
    }
    return text;
}

void IniFile::Save(const fs::path& path, const std::string& failureMessage) const
{
    const std::string message =
        failureMessage.empty() ? "Unable to write " + path.string() : failureMessage;
    std::error_code ignored;
    // rename replaces the name it is given, so a link is resolved first and the link itself stays.
    // If resolving fails, the empty result falls back to the path as given.
    fs::path target = fs::is_symlink(path, ignored) ? fs::canonical(path, ignored) : path;
    if (target.empty())
        target = path;

    struct stat existing
    {
    };
    bool exists = ::stat(target.c_str(), &existing) == 0;

    fs::path temporary = target;
    // The temporary file sits next to the target so that rename stays within one file system; the
    // process id in its name gives each running process its own name.
    temporary += "." + std::to_string(::getpid()) + ".tmp";
    ::unlink(temporary.c_str());
    // A leftover of that name was unlinked just before, so O_EXCL fails only if something
    // recreated it in between. A new file gets 0666 less the process's umask.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        RaiseWithSystemError(message);
    try {
        // Only when replacing a file: its low twelve mode bits (permissions plus setuid, setgid
        // and sticky) are copied to the new one.
        if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0)
            throw std::system_error(errno, std::generic_category());
        WriteAll(fd, Text());
        // The data reaches the disk before the rename, so a crash leaves either the old file or
        // the complete new one.
        if (::fsync(fd) != 0)
            throw std::system_error(errno, std::generic_category());
        if (::close(fd) != 0) {
            fd = -1;
            throw std::system_error(errno, std::generic_category());
        }
        fd = -1;
        if (::rename(temporary.c_str(), target.c_str()) != 0)
            throw std::system_error(errno, std::generic_category());
    } catch (const std::system_error& failure) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.c_str());
        RaiseWithSystemError(message, failure.code().value());
    }
    // The rename lasts only once the folder is on the disk too; until then a crash could bring
    // back the file it replaced.
    fs::path folderPath = target.parent_path();
    if (folderPath.empty())
        folderPath = ".";
    const int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

std::string IniValueText(std::string_view value)
{
    // Quotes are added only when reading would change the value: " a" is stored as "" a"", and
    // ""x"" is stored with one more pair. Each loses just that pair on reading. An empty value
    // needs none.
    bool blankAtEnd = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
    bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
    if (blankAtEnd || quoted)
        return "\"" + std::string(value) + "\"";
    return std::string(value);
}

IniSettingsStore::IniSettingsStore(fs::path path)
    : m_path(std::move(path))
    , m_file(IniFile::Load(m_path))
{
}

IniSettingsStore::~IniSettingsStore()
{
    try {
        Flush();
    } catch (const Error&) {
        // Destructors must not throw; WriteSettings has flushed and reported already.
    }
}

int32_t IniSettingsStore::ReadInteger(const std::string& section, const std::string& name,
                                      int32_t defaultValue) const
{
    std::optional<std::string> text = m_file.Read(section, name);
    if (!text)
        return defaultValue;
    return ParseSettingInteger(*text, true).value_or(defaultValue);
}

std::string IniSettingsStore::ReadString(const std::string& section, const std::string& name,
                                         const std::string& defaultValue) const
{
    return m_file.ReadString(section, name, defaultValue);
}

void IniSettingsStore::WriteInteger(const std::string& section, const std::string& name,
                                    int32_t value)
{
    m_file.Write(section, name, std::to_string(value));
    // m_pending marks that the in-memory file differs from the disk, so a Flush with nothing
    // written does not rewrite the file.
    m_pending = true;
}

void IniSettingsStore::WriteString(const std::string& section, const std::string& name,
                                   const std::string& value)
{
    m_file.Write(section, name, IniValueText(value));
    m_pending = true;
}

void IniSettingsStore::Flush()
{
    if (!m_pending)
        return;
    // m_pending is cleared only after Save returns. When Save raises, the writes stay pending, and
    // the next Flush (the destructor's included) tries again.
    m_file.Save(m_path);
    m_pending = false;
}

} // namespace zefrin
