/*
 * Tests the text conversions and the JSON writer behind zefrin-cli's JSON lines. ToUtf8 keeps
 * valid UTF-8 and reads every other byte as Latin-1, while ToPrintableUtf8 also turns control
 * characters into '?'. JsonWriter::Quote escapes a string, the writer's Begin, Key, Member and End
 * calls build one line with ", " and ": " between items, and Finish ends it. File names take a
 * separate path through BeginFileObject and WriteFileError, where bytes that are not UTF-8 become
 * U+FFFD plus a hex copy.
 */
#include "cli/JsonWriter.h"

#include "cli/TextEncoding.h"

#include <gtest/gtest.h>
#include <sstream>

namespace zefrin {
namespace {

TEST(TextEncoding, KeepsUtf8AndReadsOtherBytesAsLatin1)
{
    struct Case
    {
        const char* Name;
        std::string Bytes;
        std::string Utf8;
    };
    const Case cases[] = {
        {"ascii", "Abc 123", "Abc 123"},
        {"utf8 two and three bytes", "Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC"},
        {"utf8 four bytes", "\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5"},
        {"latin1", "Caf\xE9", "Caf\xC3\xA9"},
        {"latin1 at the end of a would-be sequence", "\xC3", "\xC3\x83"},
        {"overlong slash", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},
        {"mixed", "\xE9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
    };
    // Invalid bytes are read one at a time, never as a pair: the overlong C0 AF becomes C3 80 C2
    // AF, two Latin-1 code points, and the surrogate and above-U+10FFFF sequences likewise turn
    // into one code point per byte.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ToUtf8(c.Bytes), c.Utf8);
    }
}

TEST(TextEncoding, PrintableTextHasNoControlCharacters)
{
    // ESC sequences, a C1 CSI as Latin-1 and as UTF-8, DEL, a tab.
    EXPECT_EQ(ToPrintableUtf8("a\x1b[2Jb\x9b"
                              "c\xC2\x9b"
                              "d\x7f\te"),
              "a?[2Jb?c?d??e");
    // Line feed and carriage return count as controls here; only a second argument of true keeps
    // the newlines, as the next line shows.
    EXPECT_EQ(ToPrintableUtf8("one\ntwo\r\n"), "one?two??");
    EXPECT_EQ(ToPrintableUtf8("one\ntwo\n", true), "one\ntwo\n");
    EXPECT_EQ(ToPrintableUtf8("\xE9\xC3\xA9"), "\xC3\xA9\xC3\xA9");
}

TEST(JsonWriter, QuotesEveryStringAsValidJson)
{
    struct Case
    {
        std::string Bytes;
        std::string Json;
    };
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\" \\ /", "\"say \\\"hi\\\" \\\\ /\""},
        {std::string("a\0b", 3), "\"a\\u0000b\""},
        {"line\nbreak\ttab\x1b", "\"line\\u000abreak\\u0009tab\\u001b\""},
        {"\x7f", "\"\\u007f\""},
        {"\x85", "\"\\u0085\""},      // a Latin-1 C1 control
        {"\xC2\x9B", "\"\\u009b\""},  // the same kind, as UTF-8
        {"\xE9", "\"\xC3\xA9\""},     // Latin-1
        {"\xC3\xA9", "\"\xC3\xA9\""}, // UTF-8
        {"\xC2\xA0", "\"\xC2\xA0\""}, // no-break space is no control
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Json);
        EXPECT_EQ(JsonWriter::Quote(c.Bytes), c.Json);
    }
}

TEST(JsonWriter, NestsWithCommasOnOneLine)
{
    std::ostringstream out;
    JsonWriter json(out);
    json.BeginObject();
    json.Member("Count", 3);
    json.Member("Flag", true);
    // Key returns the writer, so arrays and objects chain from it; an array with no items is
    // written as "[]".
    json.Key("Empty").BeginArray().EndArray();
    json.Key("List").BeginArray().Number(int64_t(-1)).Null().String("x").EndArray();
    json.Key("Inner").BeginObject().Member("Name", std::string("n")).EndObject();
    json.Member("Ratio", 0.5);
    json.Member("Unsigned", uint32_t(0xFFFFFFFF));
    json.EndObject();
    // Finish writes the closing newline; a uint32_t of 0xFFFFFFFF prints as 4294967295, not as -1.
    json.Finish();
    EXPECT_EQ(out.str(),
              "{\"Count\": 3, \"Flag\": true, \"Empty\": [], \"List\": [-1, null, \"x\"], "
              "\"Inner\": {\"Name\": \"n\"}, \"Ratio\": 0.5, \"Unsigned\": 4294967295}\n");
}

TEST(JsonWriter, DecimalsAreRounded)
{
    struct Case
    {
        double Value;
        const char* Json;
    };
    const Case cases[] = {
        {6.1, "6.1"}, {6.05, "6.0"}, {-2.26, "-2.3"}, {-0.04, "0.0"}, {12.0, "12.0"}};
    for (const Case& c : cases) {
        std::ostringstream out;
        // Rounds to one place: 6.05 gives 6.0, -2.26 gives -2.3, -0.04 gives 0.0 without a minus
        // sign, and 12.0 keeps its ".0".
        JsonWriter(out).Decimal(c.Value, 1);
        EXPECT_EQ(out.str(), c.Json) << c.Value;
    }
}

// File names are bytes: what is not UTF-8 becomes U+FFFD, the bytes follow in hex. Latin-1
// is not guessed, unlike texts from tags.
TEST(JsonWriter, NamesThatAreNotUtf8KeepTheirBytesInHex)
{
    struct Case
    {
        std::string Name;
        std::string Json;
    };
    const Case cases[] = {
        {"a.mp3", "{\"File\": \"a.mp3\"}"},
        {"caf\xC3\xA9.mp3", "{\"File\": \"caf\xC3\xA9.mp3\"}"},
        {"caf\xE9.mp3", "{\"File\": \"caf\xEF\xBF\xBD.mp3\", \"FileBytes\": \"636166e92e6d7033\"}"},
        {"\xC3(\n", "{\"File\": \"\xEF\xBF\xBD(\\u000a\", \"FileBytes\": \"c3280a\"}"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        JsonWriter json(out);
        // BeginFileObject leaves the object open for EndObject. FileBytes holds every byte of the
        // name as two lower-case hex digits, "caf\xE9.mp3" giving 636166e92e6d7033, and the
        // newline in File is still escaped.
        BeginFileObject(json, c.Name);
        json.EndObject();
        EXPECT_EQ(out.str(), c.Json);
    }
    std::ostringstream error;
    // The Error text gets U+FFFD for the byte E9 too, not a Latin-1 é.
    WriteFileError(error, "caf\xE9", "Failed \xE9");
    EXPECT_EQ(error.str(),
              "{\"File\": \"caf\xEF\xBF\xBD\", \"FileBytes\": \"636166e9\", \"Error\": "
              "\"Failed \xEF\xBF\xBD\"}\n");
}

} // namespace
} // namespace zefrin
