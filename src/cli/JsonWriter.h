// A small streaming JSON writer: objects and arrays nested by Begin/End calls, all on one
// line ("JSON lines": one document a line, members separated by ", "). Texts from the file
// are made valid UTF-8 (ToUtf8), file names by U+FFFD in place of what is not UTF-8; both are
// escaped. The caller keeps keys and values in order; the writer only keeps track of commas.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zefrin {

class JsonWriter
{
  public:
    explicit JsonWriter(std::ostream& out)
        : m_out(out)
    {
    }

    // Inside an object, every value is preceded by Key().
    JsonWriter& Key(std::string_view name);

    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& String(std::string_view bytes);
    JsonWriter& Number(int64_t value);
    JsonWriter& Number(double value);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();
    // `value` rounded to `decimals` places: 6.1, never 6.0999999999999996.
    JsonWriter& Decimal(double value, int decimals);
    // A file name: the bytes that are not UTF-8 become U+FFFD.
    JsonWriter& Name(std::string_view bytes);

    // A file name as member `name`; when the name is not valid UTF-8, its bytes follow in hex
    // as member `name` + "Bytes", so that the file can still be found.
    JsonWriter& NameMember(std::string_view name, std::string_view bytes);

    // Key and value in one call, for the many flat members.
    template <typename T> JsonWriter& Member(std::string_view name, const T& value)
    {
        Key(name);
        return Value(value);
    }

    // Ends the document with a line break.
    void Finish();

    // `bytes` as a JSON string literal, quotes included.
    static std::string Quote(std::string_view bytes);
    // A file name as a JSON string literal.
    static std::string QuoteName(std::string_view bytes);

  private:
    JsonWriter& Value(bool value) { return Bool(value); }
    JsonWriter& Value(double value) { return Number(value); }
    JsonWriter& Value(const std::string& value) { return String(value); }
    JsonWriter& Value(const char* value) { return String(value); }
    template <typename T> JsonWriter& Value(const T& value) { return Number(int64_t(value)); }

    void BeforeValue();
    void Open(char bracket);
    void Close(char bracket);

    std::ostream& m_out;
    std::vector<bool> m_hasMembers; // one per open object or array
    bool m_afterKey = false;
};

// Every object that the commands write starts with the file it is about: "File", and
// "FileBytes" when the name is not valid UTF-8.
void BeginFileObject(JsonWriter& json, std::string_view file);

// The line of a file that failed: {"File": ..., "Error": ...}, and `emptyList` as an empty
// array when given (a split that failed kept no track: "Outputs": []).
void WriteFileError(std::ostream& out, std::string_view file, std::string_view error,
                    std::string_view emptyList = {});

} // namespace zefrin
