/*
 * Turns a language file into a map of texts. Up to ReadLimit bytes are decoded to UTF-8 and split
 * into key lines by IniFile; each value is cut by BoundedValue and stored under its lower-cased
 * section and key, the first occurrence winning. Read, ReadString and ReadList consult only that
 * map. ParseListValue and ListValueText read and write list values. The remaining functions map a
 * locale name to a language identifier or a dialog entry, and choose a file in a folder by suffix
 * and preferred name.
 */
#include "LanguageFile.h"

#include "IniFile.h"
#include "core/Errors.h"
#include "core/MessageTexts.h"
#include "core/SourceFile.h"
#include "core/Unicode.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zefrin {

namespace fs = std::filesystem;

namespace {

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

std::string AsciiLower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return AsciiLower(c); });
    return lower;
}

bool EndsWithLetters(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() &&
           AsciiLower(text.substr(text.size() - suffix.size())) == AsciiLower(suffix);
}

std::string IndexKey(std::string_view section, std::string_view key)
{
    // '\n' cannot occur in a section or key read from the file, since FromText splits lines there,
    // so each section and key pair maps to its own index key.
    return AsciiLower(section) + '\n' + AsciiLower(key);
}

// The value up to its first NUL or carriage return (a line ends there) and to ValueLimit
// characters of valid UTF-8.
std::string BoundedValue(std::string_view value)
{
    // FromText strips CRs only at a line's end; a CR inside a line, or a NUL, ends the value here.
    value = value.substr(0, value.find_first_of(std::string_view("\0\r", 2)));
    size_t characters = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and every other byte starts one. The cut
        // falls on the byte that starts character ValueLimit + 1, so no multi-byte character is
        // split.
        const bool startsCharacter = (static_cast<unsigned char>(value[i]) & 0xC0) != 0x80;
        if (startsCharacter && ++characters > LanguageFile::ValueLimit)
            return std::string(value.substr(0, i));
    }
    return std::string(value);
}

bool IsListBlank(char c)
{
    return c >= 1 && c <= ' ';
}

// The fields of a POSIX locale name: language_TERRITORY.codeset@modifier.
struct LocaleFields
{
    std::string Language; // in small letters
    std::string Territory;
    bool Posix = false; // "C", "POSIX" or empty: the program's own English
};

std::optional<LocaleFields> SplitLocale(std::string_view locale)
{
    LocaleFields fields;
    // The language field ends at the first '_', '.' or '@': "C.UTF-8" gives C and counts as POSIX,
    // and "de_AT.UTF-8@euro" gives de with territory AT.
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    if (language.empty() || language == "C" || language == "POSIX") {
        fields.Posix = true;
        return fields;
    }
    if (language.size() < 2 || language.size() > 3 ||
        !std::all_of(language.begin(), language.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }))
        return std::nullopt;
    fields.Language = AsciiLower(language);
    // The territory is taken only when '_' follows the language, and it keeps its own letter case,
    // which LanguageEntryForLocale compares exactly.
    if (locale.size() > language.size() && locale[language.size()] == '_') {
        const std::string_view rest = locale.substr(language.size() + 1);
        fields.Territory = std::string(rest.substr(0, rest.find_first_of(".@")));
    }
    return fields;
}

struct KnownLanguage
{
    const char* Code;  // ISO 639-1
    int PrimaryId;     // the Windows primary language identifier
    const char* Entry; // the language dialog's entry, or nullptr
};

// clang-format off
constexpr KnownLanguage KnownLanguages[] = {
    {"af", 0x36, nullptr},      {"ar", 0x01, nullptr},      {"az", 0x2C, nullptr},
    {"be", 0x23, nullptr},      {"bg", 0x02, "Bulgarian"},  {"bn", 0x45, nullptr},
    {"bs", 0x1A, nullptr},      {"ca", 0x03, nullptr},      {"cs", 0x05, "Czech"},
    {"cy", 0x52, nullptr},      {"da", 0x06, "Danish"},     {"de", 0x07, "German"},
    {"el", 0x08, nullptr},      {"en", 0x09, "English"},    {"es", 0x0A, "Spanish"},
    {"et", 0x25, nullptr},      {"eu", 0x2D, nullptr},      {"fa", 0x29, nullptr},
    {"fi", 0x0B, nullptr},      {"fr", 0x0C, "French"},     {"ga", 0x3C, nullptr},
    {"gl", 0x56, nullptr},      {"gu", 0x47, nullptr},      {"he", 0x0D, "Hebrew"},
    {"hi", 0x39, nullptr},      {"hr", 0x1A, "Croatian"},   {"hu", 0x0E, "Magyar"},
    {"hy", 0x2B, nullptr},      {"id", 0x21, nullptr},      {"is", 0x0F, nullptr},
    {"it", 0x10, "Italian"},    {"iw", 0x0D, "Hebrew"},     {"ja", 0x11, "Japanese"},
    {"ka", 0x37, nullptr},      {"kk", 0x3F, nullptr},      {"ko", 0x12, "Korean"},
    {"lt", 0x27, nullptr},      {"lv", 0x26, nullptr},      {"mk", 0x2F, "Macedonian"},
    {"ms", 0x3E, nullptr},      {"mt", 0x3A, nullptr},      {"nb", 0x14, nullptr},
    {"nl", 0x13, "Nederlands"}, {"nn", 0x14, nullptr},      {"no", 0x14, nullptr},
    {"pl", 0x15, "Polish"},     {"pt", 0x16, "Portuguese"}, {"ro", 0x18, nullptr},
    {"ru", 0x19, "Russian"},    {"sk", 0x1B, nullptr},      {"sl", 0x24, nullptr},
    {"sq", 0x1C, nullptr},      {"sr", 0x1A, "Serbian"},    {"sv", 0x1D, "Swedish"},
    {"sw", 0x41, nullptr},      {"ta", 0x49, nullptr},      {"th", 0x1E, nullptr},
    {"tr", 0x1F, "Turkce"},     {"uk", 0x22, "Ukrainian"},  {"ur", 0x20, nullptr},
    {"uz", 0x43, nullptr},      {"vi", 0x2A, nullptr},      {"zh", 0x04, "Chinese_Simplified"},
};
// clang-format on

const KnownLanguage* FindKnownLanguage(const std::string& code)
{
    for (const KnownLanguage& language : KnownLanguages)
        if (code == language.Code)
            return &language;
    return nullptr;
}

} // namespace

bool IsValidUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
        const unsigned char lead = byte(i);
        size_t length = 0;
        char32_t minimum = 0;
        char32_t c = 0;
        // The lead byte gives the sequence length, the smallest code point that length may encode,
        // and the lead's payload bits. A stray continuation byte (10xxxxxx) or a lead of 0xF8 or
        // above is rejected.
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, minimum = 0x80, c = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, minimum = 0x800, c = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, minimum = 0x10000, c = lead & 0x07;
        } else {
            return false;
        }
        if (text.size() - i < length)
            return false;
        for (size_t k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC gives 0x2 << 12 | 0x02 << 6 | 0x2C =
            // 0x20AC.
            c = (c << 6) | (byte(i + k) & 0x3F);
        }
        // Over-long forms, UTF-16 surrogates and code points beyond Unicode are no UTF-8.
        if (c < minimum || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

std::string LanguageFileText(std::string_view bytes)
{
    // The whole text decides the encoding. Pure ASCII passes unchanged, and a single byte that is
    // not valid UTF-8 makes every byte be read as Windows-1252; a BOM is removed only on the UTF-8
    // path.
    if (IsValidUtf8(bytes)) {
        if (bytes.starts_with("\xEF\xBB\xBF"))
            bytes.remove_prefix(3);
        return std::string(bytes);
    }
    return Windows1252ToUtf8(bytes);
}

LanguageFile LanguageFile::FromBytes(std::string_view bytes)
{
    LanguageFile file;
    // try_emplace leaves an existing index key in place, so when a section and key occur twice, in
    // any ASCII letter case, the first value counts, as in IniFile.
    for (IniFile::Entry& entry :
         IniFile::FromText(LanguageFileText(bytes.substr(0, ReadLimit))).Entries())
        file.m_values.try_emplace(IndexKey(entry.Section, entry.Key), BoundedValue(entry.Value));
    return file;
}

LanguageFile LanguageFile::Load(const fs::path& path)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        throw Error(path.string() + " not found");
    // Opened as an audio file is, so that whatever took the name since (a FIFO, a device)
    // is refused rather than read.
    const std::string failure = "Unable to read " + path.string();
    struct stat st
    {
    };
    const int fd = OpenRegularFile(path.string(), false, failure, MessageTexts{}, &st);
    std::string bytes(ReadLimit, '\0');
    size_t got = 0;
    // At most ReadLimit bytes go into the buffer made beforehand. The loop ends at end of file or
    // once the buffer is full, so the rest of a longer file is never read, and resize drops the
    // unused part.
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            RaiseWithSystemError(failure, error);
        }
        if (n == 0)
            break;
        got += size_t(n);
    }
    ::close(fd);
    bytes.resize(got);
    return FromBytes(bytes);
}

std::optional<std::string> LanguageFile::Read(std::string_view section, std::string_view key) const
{
    const auto found = m_values.find(IndexKey(section, key));
    if (found == m_values.end())
        return std::nullopt;
    return found->second;
}

std::string LanguageFile::ReadString(std::string_view section, std::string_view key,
                                     const std::string& defaultValue) const
{
    return Read(section, key).value_or(defaultValue);
}

std::vector<std::string> LanguageFile::ReadList(std::string_view section, std::string_view key,
                                                const std::vector<std::string>& defaultValue) const
{
    const std::optional<std::string> value = Read(section, key);
    // The default applies only to a missing key; a key with an empty value gives an empty list.
    return value ? ParseListValue(*value) : defaultValue;
}

std::vector<std::string> ParseListValue(std::string_view value)
{
    std::vector<std::string> items;
    size_t at = 0;
    const auto skipBlanks = [&] {
        while (at < value.size() && IsListBlank(value[at]))
            ++at;
    };
    skipBlanks();
    // Items are separated by commas, blanks or both. An unquoted item ends at the first blank or
    // comma. A quoted item runs to its closing quote, with "" standing for one quote, or to the
    // end of the value when no closing quote follows.
    while (at < value.size()) {
        std::string item;
        if (value[at] == '"') {
            ++at;
            while (at < value.size()) {
                if (value[at] == '"') {
                    if (at + 1 < value.size() && value[at + 1] == '"') {
                        item += '"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                item += value[at++];
            }
        } else {
            const size_t start = at;
            while (at < value.size() && !IsListBlank(value[at]) && value[at] != ',')
                ++at;
            item = std::string(value.substr(start, at - start));
        }
        items.push_back(std::move(item));
        skipBlanks();
        // One comma is consumed after each item. An item that starts at a comma is empty, so
        // "a,,b" gives a, an empty item, and b.
        if (at < value.size() && value[at] == ',') {
            // A comma that is the value's last byte still stands for an item after it: "a," gives
            // a and an empty item.
            if (at + 1 == value.size())
                items.emplace_back();
            ++at;
            skipBlanks();
        }
    }
    return items;
}

std::string ListValueText(const std::vector<std::string>& items)
{
    // A single empty item is written as "" because empty text would parse to no items at all.
    if (items.size() == 1 && items.front().empty())
        return "\"\"";
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += ',';
        const std::string& item = items[i];
        // An item is quoted when it holds any byte the parser treats as a blank, a comma, a quote
        // or DEL; quotes inside are doubled. Empty items stay bare: a, empty, b becomes "a,,b",
        // which parses back to three items.
        const bool quoted = std::any_of(item.begin(), item.end(), [](char c) {
            return static_cast<unsigned char>(c) <= ' ' || c == ',' || c == '"' || c == '\x7F';
        });
        if (!quoted) {
            text += item;
            continue;
        }
        text += '"';
        for (char c : item) {
            text += c;
            if (c == '"')
                text += '"';
        }
        text += '"';
    }
    return text;
}

std::string LanguageNameFromPath(std::string_view path)
{
    // The first occurrence of the suffix ends the name, wherever it stands. The current suffix is
    // tried before the old one, and the search is case-sensitive.
    size_t suffix = path.find(LanguageFileSuffix);
    if (suffix == std::string_view::npos)
        suffix = path.find(OldLanguageFileSuffix);
    if (suffix == std::string_view::npos)
        throw Error("Unknown extension");
    const size_t slash = path.substr(0, suffix).rfind('/');
    const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    return std::string(path.substr(start, suffix - start));
}

int PrimaryLanguageId(std::string_view locale)
{
    const std::optional<LocaleFields> fields = SplitLocale(locale);
    if (!fields)
        throw Error("Invalid country code");
    // C, POSIX and an empty locale all give 0x09, the identifier the table gives English. A
    // language missing from the table gives 0, while a malformed name raises.
    if (fields->Posix)
        return 0x09;
    const KnownLanguage* language = FindKnownLanguage(fields->Language);
    return language != nullptr ? language->PrimaryId : 0;
}

std::string LanguageEntryForLocale(std::string_view locale)
{
    const std::optional<LocaleFields> fields = SplitLocale(locale);
    // Unlike PrimaryLanguageId, a malformed locale gives an empty entry rather than raising; so
    // does a known language without a dialog entry.
    if (!fields)
        return {};
    if (fields->Posix)
        return "English";
    const KnownLanguage* language = FindKnownLanguage(fields->Language);
    if (language == nullptr || language->Entry == nullptr)
        return {};
    // Only Chinese is chosen by territory: TW, HK or MO, compared as written, give the traditional
    // entry, and any other territory gives the simplified one from the table.
    if (fields->Language == "zh" &&
        (fields->Territory == "TW" || fields->Territory == "HK" || fields->Territory == "MO"))
        return "Chinese_Traditional";
    return language->Entry;
}

std::optional<fs::path> FindLanguageFile(const fs::path& folder, std::string_view suffix,
                                         std::string_view preferred)
{
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error)
        return std::nullopt;
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        // The suffix is compared without regard to ASCII letter case, and is_regular_file follows
        // symbolic links, so a link to a file counts.
        if (EndsWithLetters(name, suffix) && entry.is_regular_file(error))
            names.push_back(name);
    }
    if (names.empty())
        return std::nullopt;
    // Sorting makes the fallback (the first name in byte order) the same whatever order the folder
    // lists its entries in.
    std::sort(names.begin(), names.end());
    const std::string preferredName = AsciiLower(std::string(preferred) + std::string(suffix));
    const auto chosen = std::find_if(names.begin(), names.end(), [&](const std::string& name) {
        // The preferred name matches in any ASCII letter case; an empty preference matches
        // nothing, so the first sorted name is taken.
        return !preferred.empty() && AsciiLower(name) == preferredName;
    });
    return folder / (chosen != names.end() ? *chosen : names.front());
}

} // namespace zefrin
