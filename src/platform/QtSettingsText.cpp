/*
 * Turns the text of a QSettings-style ini file into a flat list of group, key and value triples,
 * in file order. ReadQtSettingsText walks the text line by line and keeps the current group from
 * the last section header. Each key goes through UnescapedName and each value through
 * UnescapedValue, and both build their UTF-8 with Utf8Builder, which joins the UTF-16 surrogate
 * pairs that escapes produce. Comment lines, lines without '=', empty keys, list values and typed
 * values other than byte arrays yield no entry.
 */
#include "QtSettingsText.h"

#include "settings/SettingsStore.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>

namespace zefrin {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Carriage returns are stripped along with blanks, so a file with CRLF line ends reads the same as
// one with LF.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (IsBlank(text.front()) || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Returns -1 for a non-hex character, so callers use the same call both to test a character and to
// convert it.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Escapes give UTF-16 code units; a high surrogate waits for the low one that follows it.
class Utf8Builder
{
  public:
    // Example: the units 0xD83D then 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written
    // as the bytes F0 9F 98 80.
    void AddUnit(uint32_t unit)
    {
        if (unit >= 0xD800 && unit < 0xDC00) {
            FlushSurrogate();
            m_highSurrogate = unit;
            return;
        }
        // A low surrogate with no pending high one falls through to AddCodePoint, which turns it
        // into U+FFFD.
        if (unit >= 0xDC00 && unit < 0xE000 && m_highSurrogate) {
            AddCodePoint(0x10000 + ((*m_highSurrogate - 0xD800) << 10) + (unit - 0xDC00));
            m_highSurrogate.reset();
            return;
        }
        FlushSurrogate();
        AddCodePoint(unit);
    }
    // Bytes of the file itself, already UTF-8.
    void AddBytes(std::string_view bytes)
    {
        // Flushing first keeps a pending high surrogate from pairing with a later escape across
        // these raw bytes. The bytes themselves are appended without any check.
        FlushSurrogate();
        m_text += bytes;
    }
    std::string Take()
    {
        FlushSurrogate();
        return std::move(m_text);
    }

  private:
    void FlushSurrogate()
    {
        // A lone surrogate becomes the replacement character, as a UTF-8 conversion makes it.
        if (m_highSurrogate)
            AddCodePoint(0xFFFD);
        m_highSurrogate.reset();
    }
    // Surrogate code points become U+FFFD, so the output never holds an encoded surrogate. Single
    // units are at most 0xFFFF, and paired ones reach at most 0x10FFFF.
    void AddCodePoint(uint32_t cp)
    {
        if (cp >= 0xD800 && cp < 0xE000)
            cp = 0xFFFD;
        if (cp < 0x80) {
            m_text += char(cp);
        } else if (cp < 0x800) {
            m_text += char(0xC0 | (cp >> 6));
            m_text += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            m_text += char(0xE0 | (cp >> 12));
            m_text += char(0x80 | ((cp >> 6) & 0x3F));
            m_text += char(0x80 | (cp & 0x3F));
        } else {
            m_text += char(0xF0 | (cp >> 18));
            m_text += char(0x80 | ((cp >> 12) & 0x3F));
            m_text += char(0x80 | ((cp >> 6) & 0x3F));
            m_text += char(0x80 | (cp & 0x3F));
        }
    }

    std::string m_text;
    std::optional<uint32_t> m_highSurrogate;
};

// Names: "\" stands for the group separator "/", "%XX" for a Latin-1 character and "%UXXXX"
// for a UTF-16 code unit; a '%' that starts no such escape is itself.
std::string UnescapedName(std::string_view name)
{
    // Example: "a%41\b" gives "aA/". A trailing "%", or "%4" at the end, is kept as written
    // because its escape is incomplete.
    Utf8Builder result;
    size_t i = 0;
    while (i < name.size()) {
        char c = name[i];
        if (c == '\\') {
            result.AddUnit('/');
            ++i;
            continue;
        }
        if (c != '%' || i + 1 == name.size()) {
            result.AddBytes(name.substr(i, 1));
            ++i;
            continue;
        }
        size_t first = i + 1;
        size_t digits = 2;
        if (name[first] == 'U') {
            ++first;
            digits = 4;
        }
        uint32_t unit = 0;
        bool valid = first + digits <= name.size();
        for (size_t k = 0; valid && k < digits; ++k) {
            int digit = HexDigit(name[first + k]);
            valid = digit >= 0;
            // A bad digit still feeds into `unit`, but `valid` turns false, so that unit is
            // discarded and only the '%' is emitted.
            unit = unit * 16 + uint32_t(digit);
        }
        if (!valid) {
            result.AddUnit('%');
            ++i;
            continue;
        }
        result.AddUnit(unit);
        i = first + digits;
    }
    return result.Take();
}

// A value: quotes toggle a quoted stretch (where blanks and commas are kept), backslash escapes
// as in C ("\xH..." and octal of any length giving one UTF-16 code unit), blanks after a closing
// quote dropped. `value` comes trimmed. Nothing for a list (an unquoted comma).
std::optional<std::string> UnescapedValue(std::string_view value)
{
    Utf8Builder result;
    bool inQuotes = false;
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < value.size() && IsBlank(value[i]))
            ++i;
    };
    skipBlanks();
    while (i < value.size()) {
        char c = value[i];
        if (c == '\\') {
            ++i;
            if (i >= value.size())
                break;
            char code = value[i++];
            static constexpr std::pair<char, char> simple[] = {
                {'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'},  {'t', '\t'},
                {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'},
            };
            const auto* match = std::find_if(std::begin(simple), std::end(simple),
                                             [code](auto entry) { return entry.first == code; });
            if (match != std::end(simple)) {
                // Every simple escape maps to an ASCII character, so its byte is also its code
                // point.
                result.AddUnit(uint8_t(match->second));
                continue;
            }
            uint32_t unit = 0;
            // Only the last four hex digits survive the mask: "\x12345" gives 0x2345. A "\x" with
            // no hex digit after it drops both characters.
            if (code == 'x' && i < value.size() && HexDigit(value[i]) >= 0) {
                while (i < value.size() && HexDigit(value[i]) >= 0)
                    unit = ((unit << 4) + uint32_t(HexDigit(value[i++]))) & 0xFFFF;
                result.AddUnit(unit);
            } else if (code >= '0' && code <= '7') {
                unit = uint32_t(code - '0');
                while (i < value.size() && value[i] >= '0' && value[i] <= '7')
                    unit = ((unit << 3) + uint32_t(value[i++] - '0')) & 0xFFFF;
                result.AddUnit(unit);
            }
            // Any other escaped character is dropped, as QSettings drops it.
            continue;
        }
        // After a closing quote, the blanks are skipped: "\"a\"  b" gives "ab".
        if (c == '"') {
            ++i;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipBlanks();
            continue;
        }
        // A comma outside quotes marks a list, and the caller drops the whole entry.
        if (c == ',' && !inQuotes)
            return std::nullopt;
        // Copies a run of ordinary characters as raw bytes, up to the next backslash, quote or
        // unquoted comma.
        size_t end = i + 1;
        while (end < value.size() && value[end] != '\\' && value[end] != '"' &&
               (inQuotes || value[end] != ','))
            ++end;
        result.AddBytes(value.substr(i, end - i));
        i = end;
    }
    std::string text = result.Take();
    // The '@' test looks at the unescaped result, so a leading '@' that came from an escape counts
    // as well. "@ByteArray(abc)" gives "abc"; other typed forms give nothing.
    if (text.starts_with('@')) {
        // Typed values: only "@@" (a text starting with '@') is a text.
        if (text.starts_with("@@"))
            return text.substr(1);
        constexpr std::string_view byteArray = "@ByteArray(";
        if (text.size() > byteArray.size() && text.starts_with(byteArray) && text.ends_with(')'))
            return text.substr(byteArray.size(), text.size() - byteArray.size() - 1);
        return std::nullopt;
    }
    return text;
}

} // namespace

std::vector<QtSettingsValue> ReadQtSettingsText(std::string_view text)
{
    std::vector<QtSettingsValue> values;
    // Only a byte order mark at the very start is dropped.
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, byteOrderMark.size()) == byteOrderMark)
        text.remove_prefix(byteOrderMark.size());
    std::string group;
    while (!text.empty()) {
        // A last line without a newline is taken whole, since npos covers the rest of the text.
        size_t end = text.find('\n');
        std::string_view line = Trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // With no ']', the name runs to the end of the line.
            size_t close = line.find(']');
            std::string_view name =
                line.substr(1, close == std::string_view::npos ? line.npos : close - 1);
            // The top level is "[General]"; a group of that name is written "[%General]".
            if (SameLetters(name, "general"))
                group.clear();
            else if (SameLetters(name, "%general"))
                group = name.substr(1);
            else
                group = UnescapedName(name);
            continue;
        }
        // Lines with neither a header nor '=' are ignored.
        size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string key = UnescapedName(Trimmed(line.substr(0, equals)));
        std::optional<std::string> value = UnescapedValue(Trimmed(line.substr(equals + 1)));
        if (key.empty() || !value)
            continue;
        // Duplicate keys are not merged: every occurrence is appended in file order, so it falls
        // to readers to choose which one counts.
        values.push_back({group, std::move(key), std::move(*value)});
    }
    return values;
}

} // namespace zefrin
