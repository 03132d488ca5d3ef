/*
 * Writes JSON text straight to the stream as each call comes. It keeps only a stack of flags, one
 * for each open object or array, that says whether it has a member yet, plus a flag for a key just
 * written. BeforeValue, called by every value and every opening bracket, uses them to decide on
 * the ", " separator, so callers never place commas. Texts from the file pass through ToUtf8 and
 * file names through ReplaceInvalidUtf8 before Escaped turns them into literals.
 */
#include "JsonWriter.h"

#include "TextEncoding.h"
#include "core/Unicode.h"

#include <cmath>
#include <cstdio>

namespace zefrin {

JsonWriter& JsonWriter::Key(std::string_view name)
{
    // The key is the member of the open object, so it takes the comma; the flag set after it keeps
    // the value from taking a second one.
    BeforeValue();
    m_out << Quote(name) << ": ";
    m_afterKey = true;
    return *this;
}

void JsonWriter::BeforeValue()
{
    // For {"a": 1, "b": 2}: Key a finds its flag false, writes no comma and sets the flag; value 1
    // follows a key and writes nothing; Key b then finds the flag true and writes ", ".
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    // A value at top level, outside any bracket, never takes a comma.
    if (m_hasMembers.empty())
        return;
    if (m_hasMembers.back())
        m_out << ", ";
    m_hasMembers.back() = true;
}

void JsonWriter::Open(char bracket)
{
    // The bracket counts as a value of its parent before its own flag is pushed, so its first
    // member writes no comma.
    BeforeValue();
    m_out << bracket;
    m_hasMembers.push_back(false);
}

void JsonWriter::Close(char bracket)
{
    m_hasMembers.pop_back();
    m_out << bracket;
}

JsonWriter& JsonWriter::BeginObject()
{
    Open('{');
    return *this;
}

JsonWriter& JsonWriter::EndObject()
{
    Close('}');
    return *this;
}

JsonWriter& JsonWriter::BeginArray()
{
    Open('[');
    return *this;
}

JsonWriter& JsonWriter::EndArray()
{
    Close(']');
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view bytes)
{
    BeforeValue();
    m_out << Quote(bytes);
    return *this;
}

JsonWriter& JsonWriter::Number(int64_t value)
{
    BeforeValue();
    m_out << value;
    return *this;
}

JsonWriter& JsonWriter::Number(double value)
{
    BeforeValue();
    // JSON has no infinity or NaN.
    if (!std::isfinite(value)) {
        m_out << "null";
        return *this;
    }
    char text[64];
    // %.17g prints enough digits to read the same double back.
    std::snprintf(text, sizeof text, "%.17g", value);
    m_out << text;
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value)
{
    BeforeValue();
    m_out << (value ? "true" : "false");
    return *this;
}

JsonWriter& JsonWriter::Null()
{
    BeforeValue();
    m_out << "null";
    return *this;
}

JsonWriter& JsonWriter::Decimal(double value, int decimals)
{
    // Number writes null and calls BeforeValue itself, so this returns before BeforeValue is
    // called here; a second call would use up the key flag and then add a comma.
    if (!std::isfinite(value))
        return Number(value);
    BeforeValue();
    // A value that rounds to zero is written 0.0, not -0.0.
    if (std::round(value * std::pow(10.0, decimals)) == 0)
        value = 0.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    m_out << text;
    return *this;
}

JsonWriter& JsonWriter::Name(std::string_view bytes)
{
    BeforeValue();
    m_out << QuoteName(bytes);
    return *this;
}

JsonWriter& JsonWriter::NameMember(std::string_view name, std::string_view bytes)
{
    Key(name).Name(bytes);
    // Each byte becomes two lowercase hex digits, 0xE9 as "e9"; for the name "File", the extra
    // member is "FileBytes".
    if (!IsWellFormedUtf8(bytes)) {
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        for (const char c : bytes) {
            hex += digits[static_cast<unsigned char>(c) >> 4];
            hex += digits[static_cast<unsigned char>(c) & 15];
        }
        Key(std::string(name) + "Bytes").String(hex);
    }
    return *this;
}

void JsonWriter::Finish()
{
    m_out << '\n';
}

namespace {

// Valid UTF-8 as a JSON string literal: control characters (C0, DEL and C1) escaped.
std::string Escaped(const std::string& text)
{
    std::string quoted = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        unsigned code = 0x100; // none to escape
        if (c < 0x20 || c == 0x7F)
            code = c;
        else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0)
            code = static_cast<unsigned char>(text[++i]); // a C1 control, U+0080..U+009F
        if (code < 0x100) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", code);
            quoted += escape;
        } else if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += char(c);
        } else {
            quoted += char(c);
        }
    }
    return quoted + "\"";
}

} // namespace

std::string JsonWriter::Quote(std::string_view bytes)
{
    // Text from the file is made valid UTF-8 first, because Escaped expects valid UTF-8.
    return Escaped(ToUtf8(bytes));
}

std::string JsonWriter::QuoteName(std::string_view bytes)
{
    return Escaped(ReplaceInvalidUtf8(bytes));
}

void BeginFileObject(JsonWriter& json, std::string_view file)
{
    json.BeginObject();
    json.NameMember("File", file);
}

void WriteFileError(std::ostream& out, std::string_view file, std::string_view error,
                    std::string_view emptyList)
{
    JsonWriter json(out);
    BeginFileObject(json, file);
    // The program's text, which names files as they are: converted as names are.
    json.Key("Error").Name(error);
    // Only a non-empty name adds the array, written as a pair of empty brackets.
    if (!emptyList.empty())
        json.Key(emptyList).BeginArray().EndArray();
    json.EndObject();
    json.Finish();
}

} // namespace zefrin
