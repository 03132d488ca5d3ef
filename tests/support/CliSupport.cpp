/*
 * Helpers for command-line tests. They run the built zefrin-cli through the shell, optionally from
 * a given folder; check the exact usage-error output; build a prefix that runs a command without
 * root; and parse the program's JSON output. JsonParser walks a string_view with one byte cursor.
 * Each parsed JsonValue keeps its exact source text in Raw, so tests can compare members as they
 * were written. Parse errors and missing members become gtest failures that return empty values
 * instead of throwing, so a test keeps running and reports them.
 */
#include "CliSupport.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace zefrin::test {

std::string CliProgram()
{
    // The path comes from the ZEFRIN_CLI_PATH macro and is shell-quoted so spaces in it survive.
    return ShellQuote(ZEFRIN_CLI_PATH);
}

CommandResult RunCli(const std::string& arguments, const std::filesystem::path& folder)
{
    // With &&, a failed cd stops the command instead of running the program in the wrong folder.
    const std::string cd = folder.empty() ? "" : "cd " + Q(folder) + " && ";
    return RunCommand(cd + CliProgram() + " " + arguments);
}

void ExpectUsageError(const CommandResult& result, const std::string& message,
                      const std::string& command)
{
    // The hint names the subcommand when one is given, as in "zefrin-cli split --help".
    const std::string help = command.empty() ? "zefrin-cli" : "zefrin-cli " + command;
    // A usage error means exit code 2, exactly two stderr lines and nothing on stdout.
    EXPECT_EQ(result.ExitCode, 2);
    EXPECT_EQ(result.Err, "zefrin-cli: " + message + "\nTry '" + help + " --help'.\n");
    EXPECT_EQ(result.Out, "");
}

std::string CommandOf(const std::string& arguments)
{
    // Without a space, find gives npos and the whole string is returned.
    return arguments.substr(0, arguments.find(' '));
}

std::string Q(const std::filesystem::path& path)
{
    return ShellQuote(path.string());
}

std::optional<std::string> NotAsRoot(const std::filesystem::path& folder)
{
    // Not root: an empty prefix, since nothing needs to change.
    if (geteuid() != 0)
        return std::string();
    // Root with no setpriv: nullopt, so the caller can tell that no prefix can drop root.
    if (!std::filesystem::exists("/usr/bin/setpriv"))
        return std::nullopt;
    namespace fs = std::filesystem;
    // Lets the other user read and enter the folder, but not write to it.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    // The prefix switches to another user and group id and clears supplementary groups; the
    // trailing space lets the command follow directly.
    return std::string("setpriv --reuid=65534 --regid=65534 --clear-groups ");
}

namespace {

class JsonParser
{
  public:
    explicit JsonParser(std::string_view text)
        : m_text(text)
    {
    }

    // Throws std::runtime_error with the place of a syntax error.
    JsonValue Document()
    {
        JsonValue value = Value();
        Blanks();
        // Blanks after the value are allowed; any other bytes are an error.
        if (m_at != m_text.size())
            Fail("text after the document");
        return value;
    }

  private:
    [[noreturn]] void Fail(const std::string& what) const
    {
        // The message ends with the cursor's byte offset, which locates the error in the text.
        throw std::runtime_error(what + " at byte " + std::to_string(m_at));
    }
    void Blanks()
    {
        while (m_at < m_text.size() && std::strchr(" \t\r\n", m_text[m_at]) != nullptr)
            ++m_at;
    }
    // Skips blanks first and fails at the end of text, so callers can index the returned position
    // without a bounds check.
    char Peek()
    {
        Blanks();
        if (m_at >= m_text.size())
            Fail("end of text");
        return m_text[m_at];
    }
    void Expect(char c)
    {
        if (Peek() != c)
            Fail(std::string("expected '") + c + "'");
        ++m_at;
    }
    JsonValue Value()
    {
        const char c = Peek();
        // Taken after Peek has skipped blanks, so Raw starts at the value itself but keeps any
        // blanks inside it.
        const size_t start = m_at;
        JsonValue value;
        if (c == '{') {
            value.Type = JsonValue::Kind::Object;
            ++m_at;
            if (Peek() == '}') {
                ++m_at;
            } else {
                for (;;) {
                    if (Peek() != '"')
                        Fail("expected a key");
                    std::string key = String();
                    Expect(':');
                    // Members stay in source order and duplicate keys are kept; Find returns the
                    // first one.
                    value.Members.emplace_back(std::move(key), Value());
                    if (Peek() == ',') {
                        ++m_at;
                        continue;
                    }
                    Expect('}');
                    break;
                }
            }
        } else if (c == '[') {
            value.Type = JsonValue::Kind::Array;
            ++m_at;
            if (Peek() == ']') {
                ++m_at;
            } else {
                for (;;) {
                    value.Items.push_back(Value());
                    if (Peek() == ',') {
                        ++m_at;
                        continue;
                    }
                    Expect(']');
                    break;
                }
            }
        } else if (c == '"') {
            value.Type = JsonValue::Kind::String;
            value.Text = String();
        } else if (Word("true") || Word("false")) {
            value.Type = JsonValue::Kind::Bool;
        } else if (Word("null")) {
            value.Type = JsonValue::Kind::Null;
        } else {
            value.Type = JsonValue::Kind::Number;
            // Anything not recognised falls through to Number, which fails with "expected a value"
            // when no digit follows.
            Number();
        }
        value.Raw = std::string(m_text.substr(start, m_at - start));
        return value;
    }
    bool Word(std::string_view word)
    {
        // Compares a prefix only, so "trueX" takes the word and then fails on the bytes that
        // follow.
        if (m_text.substr(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }
    void Number()
    {
        const size_t start = m_at;
        if (m_at < m_text.size() && m_text[m_at] == '-')
            ++m_at;
        const auto digits = [&] {
            const size_t from = m_at;
            while (m_at < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_at])))
                ++m_at;
            return m_at > from;
        };
        if (!digits())
            Fail("expected a value");
        // The check runs before any fraction is read, so m_at - start counts only the sign and
        // integer digits: "0" and "-0" pass, while "05" (2 > 1) and "-01" (3 > 2) fail.
        if (m_text[start + (m_text[start] == '-' ? 1 : 0)] == '0' &&
            m_at - start > (m_text[start] == '-' ? 2u : 1u))
            Fail("leading zero");
        if (m_at < m_text.size() && m_text[m_at] == '.') {
            ++m_at;
            if (!digits())
                Fail("expected decimals");
        }
        if (m_at < m_text.size() && (m_text[m_at] == 'e' || m_text[m_at] == 'E')) {
            ++m_at;
            if (m_at < m_text.size() && (m_text[m_at] == '+' || m_text[m_at] == '-'))
                ++m_at;
            if (!digits())
                Fail("expected an exponent");
        }
    }
    uint32_t Hex4()
    {
        // Needs exactly four hex digits; stoul cannot fail here because they were checked first.
        if (m_at + 4 > m_text.size())
            Fail("short \\u escape");
        const std::string hex(m_text.substr(m_at, 4));
        if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            Fail("bad \\u escape");
        m_at += 4;
        return uint32_t(std::stoul(hex, nullptr, 16));
    }
    // Encodes a code point as 1 to 4 UTF-8 bytes: 0xE9 gives 0xC0|3 = 0xC3 and 0x80|0x29 = 0xA9.
    static void AppendUtf8(std::string& out, uint32_t code)
    {
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }
    std::string String()
    {
        Expect('"');
        std::string text;
        for (;;) {
            if (m_at >= m_text.size())
                Fail("unterminated string");
            const auto c = static_cast<unsigned char>(m_text[m_at++]);
            if (c == '"')
                return text;
            // Raw control bytes are refused, as JSON requires; bytes of 0x80 and above are copied
            // as they are.
            if (c < 0x20)
                Fail("control character in a string");
            if (c != '\\') {
                text += char(c);
                continue;
            }
            if (m_at >= m_text.size())
                Fail("unterminated escape");
            const char e = m_text[m_at++];
            static const char escapes[] = "\"\\/bfnrt";
            static const char meanings[] = "\"\\/\b\f\n\r\t";
            const char* simple = std::strchr(escapes, e);
            // strchr finds the terminating NUL when e is '\0', so that case is excluded
            // explicitly.
            if (e != '\0' && simple != nullptr) {
                text += meanings[simple - escapes];
            } else if (e == 'u') {
                uint32_t code = Hex4();
                if (code >= 0xD800 && code <= 0xDBFF && m_text.substr(m_at, 2) == "\\u") {
                    m_at += 2;
                    const uint32_t low = Hex4();
                    if (low < 0xDC00 || low > 0xDFFF)
                        Fail("unpaired surrogate");
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                } else if (code >= 0xD800 && code <= 0xDFFF) {
                    Fail("unpaired surrogate");
                }
                AppendUtf8(text, code);
            } else {
                Fail("bad escape");
            }
        }
    }

    // A view only: the text must outlive the parser, which holds no copy.
    std::string_view m_text;
    size_t m_at = 0;
};

} // namespace

const JsonValue* JsonValue::Find(const std::string& key) const
{
    // A linear search that returns the first member with the key, or nullptr.
    for (const auto& [name, value] : Members)
        if (name == key)
            return &value;
    return nullptr;
}

const JsonValue& JsonValue::operator[](const std::string& key) const
{
    // Returned on a miss so that chained lookups keep going after the failure is recorded.
    static const JsonValue none;
    const JsonValue* value = Find(key);
    if (value == nullptr) {
        ADD_FAILURE() << "no member " << key << " in " << Raw.substr(0, 2000);
        return none;
    }
    return *value;
}

JsonValue ParseJson(std::string_view text)
{
    try {
        return JsonParser(text).Document();
    } catch (const std::runtime_error& e) {
        ADD_FAILURE() << "not JSON: " << e.what() << ": " << text.substr(0, 2000);
        // A failed parse gives a default JsonValue after recording the failure with up to 2000
        // bytes of the text.
        return {};
    }
}

std::vector<JsonValue> JsonLines(const std::string& text)
{
    std::vector<JsonValue> values;
    // One document per line; an empty line is not JSON and fails.
    for (const std::string& line : Lines(text))
        values.push_back(ParseJson(line));
    return values;
}

std::string JsonMember(const std::string& json, const std::string& key, size_t indent)
{
    const JsonValue document = ParseJson(json);
    const JsonValue* found = nullptr;
    // An indent of 2 or less means a top-level member. A deeper indent searches the members of
    // each top-level value, one level down only, and takes the first match.
    if (indent <= 2) {
        found = document.Find(key);
    } else {
        for (const auto& [name, value] : document.Members) {
            if ((found = value.Find(key)) != nullptr)
                break;
        }
    }
    // The result is the member's source text, or a "<missing key>" marker that JsonNumber checks
    // for.
    return found != nullptr ? found->Raw : "<missing " + key + ">";
}

int64_t JsonNumber(const std::string& json, const std::string& key, size_t indent)
{
    const std::string text = JsonMember(json, key, indent);
    if (text.starts_with("<missing")) {
        ADD_FAILURE() << "no " << key << " in " << json;
        return -1;
    }
    // Parses base 10 and stops at the first non-digit, so a fraction or exponent is dropped.
    return std::strtoll(text.c_str(), nullptr, 10);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline splits on '\n', so a final newline adds no empty last line.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace zefrin::test
