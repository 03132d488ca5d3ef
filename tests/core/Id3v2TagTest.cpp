/*
 * Tests how TID3v2::ReadId3v2 reads ID3v2 tags of versions 2, 3 and 4. Test buffers are built from
 * frame and tag builders, and the `Read` helper puts audio-like bytes behind each one. The tests
 * cover header checks, text frames in each encoding, genre names, frame flags, footers and
 * extended headers, and the walk's stopping rules. They also check the offset and width that the
 * reader records for the TLEN digits and for a GEOB text object. WriteLengthDigits and
 * LengthDigitsText use those fields to rewrite the length in a copy of the buffer. The last test
 * reads a tag that lame writes into a real MP3.
 */
#include "core/Id3v2Tag.h"

#include "core/TrailingTags.h"
#include "support/TagBuilders.h"
#include "support/TestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace zefrin {
namespace {

using test::Bytes;
using test::Id3v2Frame;
using test::Id3v2Tag;
using test::Latin1TextBody;

// Copies the string's bytes one to one, so a text with embedded zeros keeps them only if the
// std::string was built with an explicit length.
Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Takes `a` by value so that several chained `+` build one new buffer, and the operands of the
// case tables stay untouched.
Bytes operator+(Bytes a, const Bytes& b)
{
    test::Append(a, b);
    return a;
}

// Audio after the tag, so that the data is longer than the tag as in a file.
TID3v2 Read(Bytes data)
{
    // 64 bytes of 0xFF stand for audio, so a tag that fills the data exactly is never the case
    // under test here. TotalSize must still count only the tag.
    data.insert(data.end(), 64, 0xFF);
    TID3v2 tag;
    tag.ReadId3v2(data.data(), uint32_t(data.size()));
    return tag;
}

// Checks that only a valid ten-byte header gives a tag. When the header is rejected, every field
// stays empty even though a TIT2 frame follows.
TEST(ReadId3v2, HeaderDecidesWhetherThereIsATag)
{
    Bytes v3 = Id3v2Tag(3, {}, 257);
    // Padding of 257 bytes is stored synchsafe as 2 and 1 (2 * 128 + 1 = 257). TotalSize adds the
    // ten header bytes, giving 267.
    ASSERT_EQ(v3[8], 2);
    ASSERT_EQ(v3[9], 1);
    const TID3v2 tag = Read(v3);
    EXPECT_EQ(tag.TotalSize, 267);
    EXPECT_EQ(tag.MajorVersion, 3);

    struct Case
    {
        const char* name;
        size_t offset;
        uint8_t value;
    };
    // Each case breaks one header byte. A size byte of 0x80 is not synchsafe, major versions
    // outside 2 to 4 and a revision of 0xFF are refused, and "IDD" is not the "ID3" marker.
    const Case cases[] = {
        {"size byte with top bit", 7, 0x80}, {"version 5", 3, 5},        {"version 1", 3, 1},
        {"version 0xFF", 3, 0xFF},           {"revision 0xFF", 4, 0xFF}, {"not ID3", 2, 'D'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = Id3v2Tag(3, Id3v2Frame(3, "TIT2", Latin1TextBody("Hidden")), 20);
        b[c.offset] = c.value;
        const TID3v2 t = Read(b);
        EXPECT_EQ(t.TotalSize, 0);
        EXPECT_EQ(t.MajorVersion, 0);
        EXPECT_EQ(t.Title, "");
    }

    // A declared size past the data, and data too short for a header.
    Bytes big = Id3v2Tag(3, Id3v2Frame(3, "TIT2", Latin1TextBody("Hidden")), 20);
    TID3v2 t;
    // The header declares one byte more than the data holds, so the tag is refused.
    t.ReadId3v2(big.data(), uint32_t(big.size() - 1));
    EXPECT_EQ(t.TotalSize, 0);
    EXPECT_EQ(t.Title, "");
    // With the full buffer, a tag that ends exactly at the end of the data is accepted.
    t.ReadId3v2(big.data(), uint32_t(big.size()));
    EXPECT_EQ(t.TotalSize, int32_t(big.size()));
    // Five bytes are shorter than the header itself.
    t.ReadId3v2(big.data(), 5);
    EXPECT_EQ(t.TotalSize, 0);
}

// A second ReadId3v2 on the same object must clear the fields from the first read, not merely
// leave them when no tag is found.
TEST(ReadId3v2, ReadingAgainResetsEverything)
{
    Bytes full = Id3v2Tag(3, Id3v2Frame(3, "TIT2", Latin1TextBody("Old")) +
                                 Id3v2Frame(3, "TLEN", Latin1TextBody("1234")));
    TID3v2 tag = Read(full);
    ASSERT_EQ(tag.Title, "Old");
    ASSERT_EQ(tag.LengthDigits, 4);
    const Bytes none = Text("no tag here at all");
    tag.ReadId3v2(none.data(), uint32_t(none.size()));
    EXPECT_EQ(tag.TotalSize, 0);
    EXPECT_EQ(tag.Title, "");
    EXPECT_EQ(tag.LengthText, "");
    EXPECT_EQ(tag.LengthDigits, 0);
}

// Runs each test for major versions 2, 3 and 4. F picks the three-character frame id for version 2
// and the four-character one otherwise, so one table of frames serves all three versions.
class ReadId3v2Versions : public ::testing::TestWithParam<int>
{
  protected:
    Bytes F(const char* id4, const char* id3, const Bytes& body) const
    {
        return Id3v2Frame(GetParam(), GetParam() == 2 ? id3 : id4, body);
    }
};

// Checks that texts are trimmed, that a later frame mapped to the same field wins, and that zero
// separators inside a value become one blank. Examples: "eng\0Said" becomes "eng Said", and
// "eng\0\0" becomes "eng".
TEST_P(ReadId3v2Versions, ReadsTheTextFramesOfTheTable)
{
    const int v = GetParam();
    Bytes frames;
    test::Append(frames, F("TIT1", "TT1", Latin1TextBody("Group")));
    test::Append(frames, F("TIT2", "TT2", Latin1TextBody(" Word "))); // a later frame replaces
    test::Append(frames, F("TOPE", "TOA", Latin1TextBody("Artist\r\n")));
    test::Append(frames, F("TALB", "TAL", Latin1TextBody("Album")));
    test::Append(frames, F("TOAL", "TOT", Latin1TextBody("Original album")));
    test::Append(frames, F("COMM", "COM", Latin1TextBody(std::string("eng\0Said", 8))));
    test::Append(frames, F("TCOM", "TCM", Latin1TextBody("Composer")));
    test::Append(frames, F("TENC", "TEN", Latin1TextBody("Encoder")));
    test::Append(frames, F("TCOP", "TCR", Latin1TextBody("2024 Rights")));
    test::Append(frames, F("TLAN", "TLA", Latin1TextBody(std::string("eng\0\0", 5))));
    test::Append(frames,
                 F("WXXX", "WXX", Latin1TextBody(std::string("Home\0http://x.example", 21))));
    test::Append(frames, F("TLEN", "TLE", Latin1TextBody("26122")));
    test::Append(frames, F("TPE2", "TP2", Latin1TextBody("Not read")));
    const Bytes data = Id3v2Tag(v, frames, 30);
    const TID3v2 tag = Read(data);

    // Equal to the built tag's size, so the 64 bytes added by Read are not counted.
    EXPECT_EQ(tag.TotalSize, int32_t(data.size()));
    EXPECT_EQ(tag.MajorVersion, v);
    EXPECT_EQ(tag.Title, "Word");
    EXPECT_EQ(tag.Artist, "Artist");
    EXPECT_EQ(tag.Album, "Original album");
    EXPECT_EQ(tag.Comment, "eng Said");
    EXPECT_EQ(tag.Composer, "Composer");
    EXPECT_EQ(tag.EncodedBy, "Encoder");
    EXPECT_EQ(tag.RightsNotice, "2024 Rights");
    EXPECT_EQ(tag.Language, "eng");
    EXPECT_EQ(tag.Url, "Home http://x.example");
    EXPECT_EQ(tag.LengthText, "26122");
    ASSERT_EQ(tag.LengthDigits, 5);
    // LengthOffset is an offset into the whole buffer, not into the frame. The digits found there
    // are the ones in the file.
    EXPECT_EQ(std::string(data.begin() + tag.LengthOffset,
                          data.begin() + tag.LengthOffset + tag.LengthDigits),
              "26122");
}

// UTF-16 code units in either byte order.
Bytes Units(std::initializer_list<uint16_t> units, bool bigEndian)
{
    // Each code unit gives two bytes: high byte first for big-endian, low byte first otherwise.
    Bytes b;
    for (const uint16_t unit : units) {
        b.push_back(uint8_t(bigEndian ? unit >> 8 : unit));
        b.push_back(uint8_t(bigEndian ? unit : unit >> 8));
    }
    return b;
}

// Byte order marks as they appear in the file: 0xFF 0xFE for little-endian, 0xFE 0xFF for
// big-endian.
const Bytes LittleMark = {0xFF, 0xFE}, BigMark = {0xFE, 0xFF};

// A text frame body in each encoding; ISO-8859-1 keeps the file's bytes, the others become
// UTF-8 with U+FFFD for what does not decode.
TEST_P(ReadId3v2Versions, TextsInEveryEncoding)
{
    // Names for the bigEndian argument of Units, so the table rows read as intended.
    const bool le = false, be = true;
    // "Café Ж" in UTF-16 code units, and the same in UTF-8.
    const std::initializer_list<uint16_t> cafe = {'C', 'a', 'f', 0xE9, ' ', 0x416};
    const std::string cafeUtf8 = "Caf\xC3\xA9 \xD0\x96";
    const std::string replacement = "\xEF\xBF\xBD";
    struct Case
    {
        const char* Name;
        Bytes Body;
        std::string Title;
    };
    // The first byte of each body is the encoding (0 to 3). In the two-values case each value has
    // its own mark, and the values are joined with a blank. A surrogate pair becomes one four-byte
    // UTF-8 character. A lone surrogate, an odd last byte or an invalid UTF-8 byte each become the
    // three-byte replacement character.
    const Case cases[] = {
        {"ISO-8859-1", Bytes{0} + Text("Caf\xE9"), "Caf\xE9"},
        {"UTF-16, little-endian mark", Bytes{1} + LittleMark + Units(cafe, le), cafeUtf8},
        {"UTF-16, big-endian mark", Bytes{1} + BigMark + Units(cafe, be), cafeUtf8},
        {"UTF-16, terminated", Bytes{1} + LittleMark + Units(cafe, le) + Bytes{0, 0}, cafeUtf8},
        {"UTF-16BE", Bytes{2} + Units(cafe, be), cafeUtf8},
        {"UTF-8", Bytes{3} + Text(cafeUtf8 + std::string(1, '\0')), cafeUtf8},
        {"UTF-16, two values with their own marks",
         Bytes{1} + LittleMark + Units({'A'}, le) + Bytes{0, 0} + BigMark + Units({'B'}, be),
         "A B"},
        {"UTF-16, surrogate pair", Bytes{1} + LittleMark + Units({'G', 0xD834, 0xDD1E}, le),
         "G\xF0\x9D\x84\x9E"},
        {"UTF-16, lone surrogate", Bytes{1} + LittleMark + Units({'G', 0xD834, 'x'}, le),
         "G" + replacement + "x"},
        {"UTF-16, odd byte at the end", Bytes{1} + LittleMark + Units({'G'}, le) + Bytes{'x'},
         "G" + replacement},
        {"UTF-8, a byte that is not UTF-8", Bytes{3} + Text("Caf\xE9!"), "Caf" + replacement + "!"},
        {"UTF-16, blanks and controls around", Bytes{1} + LittleMark + Units({' ', 'A', '\n'}, le),
         "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The eight bytes of padding after the frame must not add text.
        const TID3v2 tag = Read(Id3v2Tag(GetParam(), F("TIT2", "TT2", c.Body), 8));
        EXPECT_EQ(tag.Title, c.Title);
    }
}

// Shows that a frame with encoding byte 4 changes nothing: Album keeps "Kept" from the earlier
// TALB, and the TCOM after it is still read. Frames with an empty body give no Artist and no
// length digits.
TEST_P(ReadId3v2Versions, UnknownEncodingsAndEmptyFramesLeaveTheTextAlone)
{
    Bytes frames;
    test::Append(frames, F("TALB", "TAL", Latin1TextBody("Kept")));
    test::Append(frames, F("TALB", "TAL", Bytes{4, 'X', 0}));
    test::Append(frames, F("TCOM", "TCM", Latin1TextBody("After")));
    // Frames without even an encoding byte have no text; the padding behind them is no text.
    test::Append(frames, F("TLEN", "TLE", {}));
    test::Append(frames, F("TPE1", "TP1", {}));
    const TID3v2 tag = Read(Id3v2Tag(GetParam(), frames, 8));
    EXPECT_EQ(tag.Album, "Kept");
    EXPECT_EQ(tag.Artist, "");
    EXPECT_EQ(tag.Composer, "After");
    EXPECT_EQ(tag.LengthDigits, 0);
}

// A comment's language code and a URL are ISO-8859-1 whatever the encoding of the texts
// around them.
TEST_P(ReadId3v2Versions, CommentAndUrlInUtf16)
{
    // The COMM body is the encoding, the three-byte language in ISO-8859-1, then UTF-16 values
    // with their own marks. As the expected text shows, the language is joined to the first value
    // without a blank ("engD"), while the later values are joined with one.
    Bytes frames;
    test::Append(frames, F("COMM", "COM",
                           Bytes{1} + Text("eng") + LittleMark + Units({'D'}, false) + Bytes{0, 0} +
                               BigMark + Units({'S', 0xE9}, true)));
    // Encoding 2 covers only the description. The two zero bytes end it, and the URL that follows
    // is read as single bytes.
    test::Append(frames, F("WXXX", "WXX",
                           Bytes{2} + Units({'H', 'o', 'm', 'e'}, true) + Bytes{0, 0} +
                               Text("http://x.example")));
    const TID3v2 tag = Read(Id3v2Tag(GetParam(), frames));
    EXPECT_EQ(tag.Comment, "engD S\xC3\xA9");
    EXPECT_EQ(tag.Url, "Home http://x.example");
}

// Genre keeps the TCON text as found, with version 4 zero separators turned into blanks. GenreName
// resolves bracketed and plain numbers through the genre table and joins several parts with " / ".
// A number without a name, such as (250), keeps its text. A doubled opening bracket stands for a
// literal one.
TEST_P(ReadId3v2Versions, YearTrackAndGenre)
{
    struct Case
    {
        const char* Name;
        Bytes Genre; // TCON body
        std::string Text, Resolved;
    };
    const Case cases[] = {
        {"number", Latin1TextBody("(17)"), "(17)", "Rock"},
        {"number and its name", Latin1TextBody("(17)Rock"), "(17)Rock", "Rock"},
        {"number and a refinement", Latin1TextBody("(4)Eurodisco"), "(4)Eurodisco",
         "Disco / Eurodisco"},
        {"two numbers", Latin1TextBody("(RX)(17)"), "(RX)(17)", "Remix / Rock"},
        {"a number without a name", Latin1TextBody("(250)"), "(250)", "(250)"},
        {"plain number", Latin1TextBody("17"), "17", "Rock"},
        {"a name alone", Latin1TextBody("Trip-Hop"), "Trip-Hop", "Trip-Hop"},
        {"a text that starts with a bracket", Latin1TextBody("((Acid) Rock"), "((Acid) Rock",
         "(Acid) Rock"},
        {"UTF-16", Bytes{1} + LittleMark + Units({'(', '9', ')'}, false), "(9)", "Metal"},
        {"version 4 values", Bytes{3} + Text(std::string("17\0Pop", 6)), "17 Pop", "Rock / Pop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The year is in UTF-16 with a big-endian mark and the track in UTF-8, so those fields are
        // decoded through the same paths as the titles.
        Bytes frames = F("TYER", "TYE", Bytes{1} + BigMark + Units({'1', '9', '9', '9'}, true));
        test::Append(frames, F("TRCK", "TRK", Bytes{3} + Text("3/12")));
        test::Append(frames, F("TCON", "TCO", c.Genre));
        const TID3v2 tag = Read(Id3v2Tag(GetParam(), frames));
        EXPECT_EQ(tag.Year, "1999");
        EXPECT_EQ(tag.Track, "3/12");
        EXPECT_EQ(tag.Genre, c.Text);
        EXPECT_EQ(tag.GenreName, c.Resolved);
    }
}

// A frame size that runs past the tag must end the walk before that frame is read. This keeps
// bytes behind the tag from being taken as frames.
TEST_P(ReadId3v2Versions, FrameSizePastTheTagEndsTheWalk)
{
    Bytes frames = F("TIT2", "TT2", Latin1TextBody("First"));
    const size_t lastFrame = frames.size();
    test::Append(frames, F("TALB", "TAL", Latin1TextBody("Too long")));
    // The album frame claims one byte more than the tag has left; the TCOM text behind the
    // tag's end must not be read.
    const size_t sizeByte = GetParam() == 2 ? lastFrame + 5 : lastFrame + 7;
    frames[sizeByte] += 1;
    Bytes data = Id3v2Tag(GetParam(), frames);
    // The TCOM frame sits after the tag's declared end and before Read's 64 filler bytes.
    test::Append(data, F("TCOM", "TCM", Latin1TextBody("Outside")));
    const TID3v2 tag = Read(data);
    EXPECT_GT(tag.TotalSize, 0);
    EXPECT_EQ(tag.Title, "First");
    EXPECT_EQ(tag.Album, "");
    EXPECT_EQ(tag.Composer, "");
}

TEST_P(ReadId3v2Versions, ZeroBytesAfterTheLastFrameEndTheWalk)
{
    // Padding, then what looks like a frame: the walk stops at the first zero byte.
    Bytes frames = F("TIT2", "TT2", Latin1TextBody("Title"));
    // Four zero bytes where the next frame id would start.
    frames.resize(frames.size() + 4, 0);
    test::Append(frames, F("TALB", "TAL", Latin1TextBody("Behind padding")));
    const TID3v2 tag = Read(Id3v2Tag(GetParam(), frames));
    EXPECT_EQ(tag.Title, "Title");
    EXPECT_EQ(tag.Album, "");
}

// A long frame must be stepped over with the size rule of each version, or the TLEN frame behind
// it is lost.
TEST_P(ReadId3v2Versions, LongFrameBeforeTheLengthFrame)
{
    // 200 bytes: a version 4 size read as a plain number would be 328 and stop the walk.
    Bytes comment = Latin1TextBody("eng");
    comment.push_back(0);
    comment.resize(200, 'c');
    Bytes frames = F("COMM", "COM", comment);
    test::Append(frames, F("TLEN", "TLE", Latin1TextBody("180000")));
    const Bytes data = Id3v2Tag(GetParam(), frames, 10);
    const TID3v2 tag = Read(data);
    // The body holds an encoding byte, "eng", a zero and 195 'c' bytes. It is read as "eng", a
    // blank and the 195 'c's, 199 characters.
    EXPECT_EQ(tag.Comment.size(), 199u);
    EXPECT_EQ(tag.LengthText, "180000");
    EXPECT_EQ(tag.LengthDigits, 6);
    // TLEN is the last frame, so its six digits end right before the ten padding bytes:
    // data.size() - 10 - 6.
    EXPECT_EQ(tag.LengthOffset, int32_t(data.size() - 10 - 6));
}

INSTANTIATE_TEST_SUITE_P(Versions, ReadId3v2Versions, ::testing::Values(2, 3, 4),
                         [](const auto& info) { return "v2_" + std::to_string(info.param); });

TEST(ReadId3v2, Version4FrameSizeWithTopBitsIsAPlainNumber)
{
    // Some writers put plain sizes into version 4 tags: 0x80 cannot be a synchsafe byte.
    Bytes comment = Latin1TextBody("eng");
    // A body of 128 bytes gives the plain size bytes 00 00 00 80, which a synchsafe reading cannot
    // accept.
    comment.resize(128, 'c');
    Bytes frames = Id3v2Frame(3, "COMM", comment); // plain 32-bit size 00 00 00 80
    test::Append(frames, Id3v2Frame(4, "TIT2", Latin1TextBody("After")));
    const TID3v2 tag = Read(Id3v2Tag(4, frames));
    EXPECT_EQ(tag.Title, "After");
}

// The frame flags a text frame may carry: its data is read as a reader of the tag sees it,
// and never changed in the tag itself.
TEST(ReadId3v2, TextsBehindFrameFlags)
{
    // The body holds 0xFF twice: in the little-endian mark, and as the low byte of the 0xFF code
    // unit. The unsynchronised copy therefore gains two zero bytes.
    const Bytes title = Bytes{1} + LittleMark + Units({'T', 0xFF, 'x'}, false);
    // The same body with a zero byte behind every 0xFF byte.
    Bytes unsynchronised;
    for (const uint8_t b : title) {
        unsynchronised.push_back(b);
        if (b == 0xFF)
            unsynchronised.push_back(0);
    }
    // Byte 9 is the second flag byte of a version 3 or 4 frame header. Id3v2Frame leaves it zero,
    // and the lambda overwrites it.
    const auto frame = [](int version, const char* id, const Bytes& body, uint8_t format) {
        Bytes f = Id3v2Frame(version, id, body);
        f[9] = format;
        return f;
    };
    struct Case
    {
        const char* Name;
        Bytes Tag;
        std::string Title;
    };
    // In version 4, 0x02 marks an unsynchronised frame, 0x40 a group byte and 0x01 a four-byte
    // data length (9, the size of `title`). In version 3, 0x20 marks a group byte. Tag flag 0x80
    // unsynchronises the whole tag. A compressed or encrypted title yields no text.
    const Case cases[] = {
        {"version 4, unsynchronised frame", Id3v2Tag(4, frame(4, "TIT2", unsynchronised, 0x02)),
         "T\xC3\xBFx"},
        {"version 4, unsynchronised tag", Id3v2Tag(4, frame(4, "TIT2", unsynchronised, 0), 0, 0x80),
         "T\xC3\xBFx"},
        {"version 4, group and data length",
         Id3v2Tag(4, frame(4, "TIT2", Bytes{7, 0, 0, 0, 9} + title, 0x41)), "T\xC3\xBFx"},
        {"version 3, group", Id3v2Tag(3, frame(3, "TIT2", Bytes{7} + title, 0x20)), "T\xC3\xBFx"},
        {"version 3, compressed", Id3v2Tag(3, frame(3, "TIT2", title, 0x80)), ""},
        {"version 4, encrypted", Id3v2Tag(4, frame(4, "TIT2", title, 0x04)), ""},
        {"version 4, recording time",
         Id3v2Tag(4, Id3v2Frame(4, "TDRC", Latin1TextBody("2024-05-01")) +
                         Id3v2Frame(4, "TIT2", title)),
         "T\xC3\xBFx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes data = c.Tag;
        data.insert(data.end(), 64, 0xFF);
        const Bytes before = data;
        TID3v2 tag;
        // The 64 filler bytes are appended here instead of through Read, so the exact buffer
        // handed to ReadId3v2 can be compared afterwards.
        tag.ReadId3v2(data.data(), data.size());
        EXPECT_EQ(tag.Title, c.Title);
        // Undoing unsynchronisation or skipping flag bytes must not change the caller's buffer.
        EXPECT_EQ(data, before);
    }
    // cases[6] is the version 4 recording-time case, whose TDRC text fills Year.
    EXPECT_EQ(Read(cases[6].Tag).Year, "2024-05-01");
}

// Checks the sizes that header flags add to a tag: a version 4 footer adds to TotalSize, and an
// extended header is skipped before the frames.
TEST(ReadId3v2, FooterAndExtendedHeader)
{
    // A version 4 footer belongs to the tag: the audio starts behind it.
    Bytes v4 = Id3v2Tag(4, Id3v2Frame(4, "TIT2", Latin1TextBody("Four")), 0, 0x10);
    const size_t withoutFooter = v4.size();
    // The footer is "3DI" followed by a copy of header bytes 3 to 9: version, flags and size.
    test::Append(v4, Text("3DI"));
    v4.insert(v4.end(), v4.begin() + 3, v4.begin() + 10);
    TID3v2 tag = Read(v4);
    EXPECT_EQ(tag.TotalSize, int32_t(withoutFooter + 10));
    EXPECT_EQ(tag.Title, "Four");
    // The footer past the data: no tag.
    tag.ReadId3v2(v4.data(), uint32_t(withoutFooter + 9));
    EXPECT_EQ(tag.TotalSize, 0);

    // Extended headers: version 3 counts its size without the 4 size bytes, version 4 with.
    const Bytes ext3 = {0, 0, 0, 6, 0, 0, 0, 0, 0, 0};
    const Bytes ext4 = {0, 0, 0, 6, 1, 0};
    for (int v : {3, 4}) {
        SCOPED_TRACE(v);
        Bytes frames = v == 3 ? ext3 : ext4;
        test::Append(frames, Id3v2Frame(v, "TIT2", Latin1TextBody("Extended")));
        const Bytes data = Id3v2Tag(v, frames, 0, 0x40);
        tag = Read(data);
        EXPECT_EQ(tag.TotalSize, int32_t(data.size()));
        EXPECT_EQ(tag.Title, "Extended");
    }
}

// WriteLengthDigits writes into a buffer given by the caller, at LengthOffset. It fills the whole
// digit width with leading zeros, so every other byte stays as read.
TEST(ReadId3v2, LengthDigitsAreRewrittenInACopy)
{
    const Bytes data = Id3v2Tag(3, Id3v2Frame(3, "TIT2", Latin1TextBody("T")) +
                                       Id3v2Frame(3, "TLEN", Latin1TextBody("0000261220")));
    const TID3v2 tag = Read(data);
    ASSERT_EQ(tag.LengthDigits, 10);

    struct Case
    {
        uint32_t ms;
        const char* digits;
    };
    // Ten digits hold every uint32_t value, up to 4294967295.
    const Case cases[] = {{1000, "0000001000"}, {0, "0000000000"}, {4294967295u, "4294967295"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        Bytes copy = data;
        tag.WriteLengthDigits(copy.data(), c.ms);
        EXPECT_EQ(tag.LengthDigitsText(c.ms), c.digits);
        Bytes expected = data;
        std::memcpy(expected.data() + tag.LengthOffset, c.digits, 10);
        EXPECT_EQ(copy, expected);
    }

    // A length that does not fit leaves the old digits.
    const TID3v2 shortTag = Read(Id3v2Tag(3, Id3v2Frame(3, "TLEN", Latin1TextBody("999"))));
    // 123456 needs six digits but the TLEN text has three, so LengthDigitsText gives back the old
    // digits.
    EXPECT_EQ(shortTag.LengthDigitsText(123456), "999");

    // Without a TLEN frame nothing is written.
    const TID3v2 noLength = Read(Id3v2Tag(3, Id3v2Frame(3, "TIT2", Latin1TextBody("T"))));
    // The tag read without TLEN has no LengthDigits, so writing into a copy of another tag's
    // buffer changes nothing.
    Bytes copy = data;
    noLength.WriteLengthDigits(copy.data(), 1000);
    EXPECT_EQ(copy, data);
    EXPECT_EQ(noLength.LengthDigitsText(1000), "");
}

// The ASCII characters of `s` in UTF-16 of either byte order.
Bytes Utf16(const std::string& s, bool bigEndian)
{
    // Only ASCII is meant: the other byte of each unit is zero.
    Bytes b;
    for (const char c : s) {
        b.push_back(bigEndian ? 0 : uint8_t(c));
        b.push_back(bigEndian ? uint8_t(c) : 0);
    }
    return b;
}

// A TLEN frame with the second flag byte `format`. In an unsynchronised tag of version 2 or
// 3 the size counts the body without the zero bytes behind its 0xFF bytes.
Bytes LengthFrame(int version, const Bytes& body, uint8_t format, uint8_t tagFlags)
{
    // Only versions 3 and 4 have the flag byte at offset 9. A version 2 frame header is six bytes
    // long.
    Bytes frame = Id3v2Frame(version, version == 2 ? "TLE" : "TLEN", body);
    if (version != 2)
        frame[9] = format;
    // Example: a body that starts 1, 0xFF, 0, 0xFE holds one 0xFF followed by a zero, so the size
    // byte drops by one. Version 4 counts the unsynchronised bytes and is left unchanged.
    if (version != 4 && (tagFlags & 0x80) != 0) {
        for (size_t i = 1; i < body.size(); ++i)
            frame[version == 2 ? 5 : 7] -= body[i - 1] == 0xFF && body[i] == 0 ? 1 : 0;
    }
    return frame;
}

// `room` is the width of the digits in bytes of the stored encoding. Seven ISO-8859-1 digits give
// 7, and seven UTF-16 digits give 14. The rewrite must keep the mark, the terminators, a second
// value and any group, data length or unsynchronisation bytes in front.
TEST(ReadId3v2, LengthIsRewrittenInTheTextsOwnEncoding)
{
    // 22543 ms in the source, 17528 ms written; a terminator and a second value stay.
    const bool le = false;
    const bool be = true;
    const Bytes t1 = {0};
    const Bytes t2 = {0, 0};
    struct Case
    {
        const char* name;
        int version;
        uint8_t tagFlags;
        uint8_t format; // the frame's second flag byte
        Bytes body;
        Bytes written; // the body after the rewrite; the same body when it is left alone
        int32_t room;  // LengthDigits
    };
    const Case cases[] = {
        {"ISO-8859-1", 3, 0, 0, t1 + Text("0022543") + t1, t1 + Text("0017528") + t1, 7},
        {"ISO-8859-1 without terminator", 3, 0, 0, t1 + Text("22543"), t1 + Text("17528"), 5},
        {"UTF-16, little-endian mark", 3, 0, 0, Bytes{1, 0xFF, 0xFE} + Utf16("0022543", le) + t2,
         Bytes{1, 0xFF, 0xFE} + Utf16("0017528", le) + t2, 14},
        {"UTF-16, big-endian mark", 4, 0, 0, Bytes{1, 0xFE, 0xFF} + Utf16("22543", be) + t2,
         Bytes{1, 0xFE, 0xFF} + Utf16("17528", be) + t2, 10},
        {"UTF-16BE", 4, 0, 0, Bytes{2} + Utf16("022543", be) + t2,
         Bytes{2} + Utf16("017528", be) + t2, 12},
        {"UTF-8 with a second value", 4, 0, 0, Bytes{3} + Text("22543") + t1 + Text("9"),
         Bytes{3} + Text("17528") + t1 + Text("9"), 5},
        {"version 2, UTF-16", 2, 0, 0, Bytes{1, 0xFF, 0xFE} + Utf16("22543", le),
         Bytes{1, 0xFF, 0xFE} + Utf16("17528", le), 10},
        {"group and data length in front", 4, 0, 0x41, Bytes{7, 0, 0, 0, 6, 0} + Text("22543"),
         Bytes{7, 0, 0, 0, 6, 0} + Text("17528"), 5},
        {"unsynchronised frame", 4, 0, 0x02, Bytes{1, 0xFF, 0, 0xFE} + Utf16("22543", le) + t2,
         Bytes{1, 0xFF, 0, 0xFE} + Utf16("17528", le) + t2, 10},
        {"unsynchronised tag", 3, 0x80, 0, Bytes{1, 0xFF, 0, 0xFE} + Utf16("22543", le) + t2,
         Bytes{1, 0xFF, 0, 0xFE} + Utf16("17528", le) + t2, 10},
        // Too few characters for the new length: the old value stays.
        {"ISO-8859-1 too short", 3, 0, 0, t1 + Text("9999") + t1, t1 + Text("9999") + t1, 4},
        {"UTF-16 too short", 3, 0, 0, Bytes{1, 0xFF, 0xFE} + Utf16("9999", le) + t2,
         Bytes{1, 0xFF, 0xFE} + Utf16("9999", le) + t2, 8},
        // Texts that digits cannot replace safely.
        {"UTF-16, odd byte count", 3, 0, 0, Bytes{1, 0xFF, 0xFE} + Utf16("22543", le) + t1, {}, 0},
        {"UTF-16 without a mark", 3, 0, 0, Bytes{1} + Utf16("22543", le), {}, 0},
        {"empty text", 4, 0, 0, Bytes{3, 0}, {}, 0},
        {"unknown encoding", 4, 0, 0, Bytes{4} + Text("22543"), {}, 0},
        {"compressed", 4, 0, 0x09, Bytes{0, 0, 0, 6, 0} + Text("22543"), {}, 0},
        {"encrypted", 3, 0, 0x40, Bytes{0x80, 0} + Text("22543"), {}, 0},
        {"0xFF in an unsynchronised text",
         4,
         0,
         0x02,
         Bytes{0, '2', 0xFF, 0, '5', '4', '3'},
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes next =
            Id3v2Frame(c.version, c.version == 2 ? "TT2" : "TIT2", Latin1TextBody("Next"));
        const Bytes data = Id3v2Tag(
            c.version, LengthFrame(c.version, c.body, c.format, c.tagFlags) + next, 4, c.tagFlags);
        const TID3v2 tag = Read(data);
        EXPECT_EQ(tag.LengthDigits, c.room);
        // LengthDigitsText returns the digits in the file's encoding at that same width. It is
        // empty when no place was recorded.
        EXPECT_EQ(tag.LengthDigitsText(17528).size(), size_t(c.room));

        Bytes copy = data;
        tag.WriteLengthDigits(copy.data(), 17528);
        // When no place was recorded, the expected tag holds the unchanged body. The rewrite must
        // then leave the copy as it was.
        const Bytes& written = c.room == 0 ? c.body : c.written;
        // Compares the whole rebuilt tag, so a write that spills into the next frame or the
        // padding fails too.
        EXPECT_EQ(copy,
                  Id3v2Tag(c.version, LengthFrame(c.version, written, c.format, c.tagFlags) + next,
                           4, c.tagFlags));
    }
}

Bytes Geob(uint8_t encoding, const std::string& object)
{
    // A GEOB body: the encoding byte, then "text/plain", "cue.cue" and "Cue sheet", each ended by
    // a zero (29 bytes), then the object.
    Bytes b{encoding};
    test::Append(b, Text(std::string("text/plain\0cue.cue\0Cue sheet\0", 29)));
    test::Append(b, Text(object));
    return b;
}

// GeobOffset and GeobLength are recorded only for an object accepted as text. A tab, a zero byte
// or an empty object is refused, while CR and LF line ends are allowed.
TEST(ReadId3v2, GeobTextObject)
{
    const std::string cue = "FILE \"a.mp3\" MP3\r\n  TRACK 01 AUDIO\n\tINDEX 01 00:00:00\r\n";
    struct Case
    {
        const char* name;
        uint8_t encoding;
        std::string object;
        bool accepted;
    };
    const Case cases[] = {
        {"a tab is a control character", 3, cue, false},
        {"UTF-8 text with line ends", 3, "FILE \"a.mp3\" MP3\r\nTRACK 01 AUDIO\n", true},
        {"encoding 0 is a fourth zero byte", 0, "FILE \"a.mp3\" MP3\r\n", false},
        {"zero byte inside the object", 3, std::string("AB\0CD", 5), false},
        {"empty object", 3, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes frames = Id3v2Frame(3, "TIT2", Latin1TextBody("Album"));
        // The tag header's 10 bytes come before the TIT2 frame. With the GEOB frame's own 10-byte
        // header and the 30 bytes of encoding and zero-ended texts, the object starts at geobStart
        // + 40.
        const size_t geobStart = 10 + frames.size();
        test::Append(frames, Id3v2Frame(3, "GEOB", Geob(c.encoding, c.object)));
        const Bytes data = Id3v2Tag(3, frames, 5);
        const TID3v2 tag = Read(data);
        if (c.accepted) {
            EXPECT_EQ(tag.GeobOffset, int32_t(geobStart + 10 + 30));
            ASSERT_EQ(tag.GeobLength, int32_t(c.object.size()));
            EXPECT_EQ(std::string(data.begin() + tag.GeobOffset,
                                  data.begin() + tag.GeobOffset + tag.GeobLength),
                      c.object);
        } else {
            EXPECT_EQ(tag.GeobLength, 0);
        }
    }

    // A later accepted object replaces an earlier one; a rejected one does not; version 2
    // has no such objects.
    Bytes frames = Id3v2Frame(3, "GEOB", Geob(3, "first"));
    const size_t second = 10 + frames.size();
    test::Append(frames, Id3v2Frame(3, "GEOB", Geob(3, "second")));
    test::Append(frames, Id3v2Frame(3, "GEOB", Geob(0, "third")));
    const TID3v2 tag = Read(Id3v2Tag(3, frames));
    // The "second" object starts 40 bytes after its frame and is 6 bytes long. The encoding-0
    // "third" object is refused and keeps the earlier result.
    EXPECT_EQ(tag.GeobOffset, int32_t(second + 40));
    EXPECT_EQ(tag.GeobLength, 6);
    // A version 2 GEO frame gives no object.
    const TID3v2 v2 = Read(Id3v2Tag(2, Id3v2Frame(2, "GEO", Geob(3, "text"))));
    EXPECT_EQ(v2.GeobLength, 0);
}

TEST(ReadId3v2, ReadsTheTagThatLameWrites)
{
    // Encodes one second of PCM with lame, once with a Latin-1 tag and no ID3v1 record, and once
    // with UTF-16 texts added beside the default tags.
    test::TempDir dir;
    test::WritePcmWav(dir / "in.wav", {.Seconds = 1.0});
    struct Case
    {
        const char* options;
        bool latin1;
    };
    const Case cases[] = {
        {"--id3v2-only --id3v2-latin1 --tt ' Title ' --ta Artist --tl Album", true},
        {"--add-id3v2 --id3v2-utf16 --tt Title --ta Artist --tl Album", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const auto mp3 = test::EncodeWithLame(dir / "in.wav", dir / "out.mp3", c.options);
        ASSERT_FALSE(mp3.empty());
        const Bytes file = test::ReadFileBytes(mp3);
        TID3v2 tag;
        tag.ReadId3v2(file.data(), uint32_t(file.size()));
        ASSERT_GT(tag.TotalSize, 10);
        EXPECT_EQ(tag.MajorVersion, 3);
        // The audio's first frame starts right behind the tag.
        ASSERT_LT(size_t(tag.TotalSize) + 1, file.size());
        // An MPEG frame sync, 0xFF followed by a byte with its top three bits set, must sit right
        // at TotalSize.
        EXPECT_EQ(file[size_t(tag.TotalSize)], 0xFF);
        EXPECT_EQ(file[size_t(tag.TotalSize) + 1] & 0xE0, 0xE0);
        EXPECT_EQ(tag.Title, "Title");
        EXPECT_EQ(tag.Artist, "Artist");
        EXPECT_EQ(tag.Album, "Album");
        // lame stores the length in ISO-8859-1 whatever the texts' encoding.
        EXPECT_EQ(tag.LengthText, "1000");
        ASSERT_EQ(tag.LengthDigits, 4);
        EXPECT_EQ(std::memcmp(file.data() + tag.LengthOffset, "1000", 4), 0);

        StreamInfo info;
        // ProbeId3v1 gives 128, the size of an ID3v1 record, when one is present, and 0 for the
        // --id3v2-only run.
        EXPECT_EQ(ProbeId3v1(info, file.data(), uint32_t(file.size())), c.latin1 ? 0u : 128u);
    }
}

} // namespace
} // namespace zefrin
