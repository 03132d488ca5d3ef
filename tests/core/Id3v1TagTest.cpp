// The ID3v1 record as written and read back: the layout at its byte offsets, the ID3v1.1 track
// byte, the cuts of long texts, and the trimming every shown tag text goes through.
#include "core/Id3v1Tag.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zefrin {
namespace {

// The bytes of the record from `at`, as a text; offsets are spelt out here rather than taken
// from the unit, so that a wrong constant shows.
std::string Bytes(const Id3v1Bytes& record, size_t at, size_t size)
{
    return std::string(reinterpret_cast<const char*>(record.data()) + at, size);
}

std::string Padded(const std::string& text, char fill, size_t size = 30)
{
    return text + std::string(size - text.size(), fill);
}

bool operator==(const Id3v1Fields& a, const Id3v1Fields& b)
{
    return a.Title == b.Title && a.Artist == b.Artist && a.Album == b.Album && a.Year == b.Year &&
           a.Comment == b.Comment && a.Genre == b.Genre && a.Track == b.Track;
}

TEST(Id3v1Tag, WritesEveryFieldAtItsOffset)
{
    Id3v1Fields fields;
    fields.Title = "Title";
    fields.Artist = "Artist";
    fields.Album = "Album";
    fields.Year = "1999";
    fields.Comment = "Comment";
    fields.Genre = 17;
    fields.Track = 7;
    const Id3v1Bytes r = RenderId3v1(fields);
    EXPECT_EQ(Bytes(r, 0, 3), "TAG");
    EXPECT_EQ(Bytes(r, 3, 30), Padded("Title", ' '));
    EXPECT_EQ(Bytes(r, 33, 30), Padded("Artist", ' '));
    EXPECT_EQ(Bytes(r, 63, 30), Padded("Album", ' '));
    EXPECT_EQ(Bytes(r, 93, 4), "1999");
    EXPECT_EQ(Bytes(r, 97, 28), Padded("Comment", ' ', 28));
    EXPECT_EQ(r[125], 0);
    EXPECT_EQ(r[126], 7);
    EXPECT_EQ(r[127], 17);
    EXPECT_TRUE(HasId3v1Marker(r.data()));

    // Without a track the comment has all 30 bytes, and a new record has no genre.
    const Id3v1Bytes plain = RenderId3v1({.Comment = std::string(30, 'c')}, 0);
    EXPECT_EQ(Bytes(plain, 97, 30), std::string(30, 'c'));
    EXPECT_EQ(plain[127], 255);
    EXPECT_EQ(Bytes(plain, 93, 4), std::string(4, '\0'));
}

TEST(Id3v1Tag, ReadsBackWhatItWrote)
{
    const std::string full(30, 'x');
    const std::vector<Id3v1Fields> cases = {
        {},
        {"Title", "Artist", "Album", "2001", "Comment", 0, 0},
        {full, full, full, "1234", full, 202, 0},
        {"One", "", "", "", std::string(28, 'c'), 255, 1},
        {"", "", "Album", "99", "", 12, 255},
        {"Inner  blanks", "a b", "", "", "Track only", 80, 42},
    };
    for (const Id3v1Fields& fields : cases) {
        for (const uint8_t fill : {uint8_t(' '), uint8_t(0)}) {
            SCOPED_TRACE(fields.Title + "/" + fields.Comment + " fill " + std::to_string(fill));
            const Id3v1Bytes record = RenderId3v1(fields, fill);
            EXPECT_TRUE(ReadId3v1Fields(record) == fields);
            // Written again from what was read, the record is the same to the byte.
            EXPECT_EQ(RenderId3v1(ReadId3v1Fields(record), fill), record);
        }
    }
}

TEST(Id3v1Tag, CutsTextsToTheirFields)
{
    Id3v1Fields fields;
    fields.Title = std::string(40, 't');
    fields.Year = "20011";
    fields.Comment = std::string(29, 'c');
    fields.Track = 3;
    // 29 single bytes and a two-byte character: the character does not fit and is left out
    // whole rather than cut in half.
    fields.Artist = std::string(29, 'a') + "\xC3\xA9";
    const Id3v1Bytes r = RenderId3v1(fields);
    EXPECT_EQ(Bytes(r, 3, 30), std::string(30, 't'));
    EXPECT_EQ(Bytes(r, 33, 30), std::string(29, 'a') + " ");
    EXPECT_EQ(Bytes(r, 93, 4), "2001");
    // The comment gives its last two bytes to the track.
    EXPECT_EQ(Bytes(r, 97, 28), std::string(28, 'c'));
    EXPECT_EQ(r[125], 0);
    EXPECT_EQ(r[126], 3);
    EXPECT_EQ(r[63], ' '); // the album after the artist is untouched by the artist's cut

    // A three-byte character that fits ends the field exactly.
    Id3v1Bytes exact = NewId3v1Record(' ');
    PutId3v1Text(exact, Id3v1Title, std::string(27, 'a') + "\xE2\x82\xAC" + "b");
    EXPECT_EQ(Bytes(exact, 3, 30), std::string(27, 'a') + "\xE2\x82\xAC");
}

TEST(Id3v1Tag, TrackByteOnlyAfterAZero)
{
    struct Case
    {
        uint8_t Byte125, Byte126;
        int Track;
    };
    // clang-format off
    const Case cases[] = {
        {0, 9, 9},
        {0, 255, 255},
        {0, 0, 0},     // both zero: a comment padded with zeros, no track
        {'x', 9, 0},   // ID3v1.0: the comment's text runs to byte 29
        {' ', ' ', 0}, // padded with blanks
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Byte125) * 256 + c.Byte126);
        Id3v1Bytes r = NewId3v1Record(0);
        PutId3v1Text(r, Id3v1Comment, "Note");
        r[125] = c.Byte125;
        r[126] = c.Byte126;
        EXPECT_EQ(Id3v1Track(r), c.Track);
        EXPECT_EQ(ReadId3v1Fields(r).Track, c.Track);
        EXPECT_EQ(ReadId3v1Fields(r).Comment, "Note");
    }

    // A track number set and taken away again.
    Id3v1Bytes r = RenderId3v1({.Comment = "Note", .Track = 12});
    ASSERT_EQ(Id3v1Track(r), 12);
    PutId3v1Track(r, 0);
    EXPECT_EQ(Id3v1Track(r), 0);
    PadId3v1Texts(r, ' ');
    EXPECT_EQ(Bytes(r, 97, 30), Padded("Note", ' '));
}

TEST(Id3v1Tag, PaddingKeepsTheTrackYearAndGenre)
{
    Id3v1Bytes r = NewId3v1Record(0);
    PutId3v1Text(r, Id3v1Title, "Title");
    PutId3v1Text(r, Id3v1Comment, "Note");
    PutId3v1Track(r, 5);
    r[127] = 0;
    EXPECT_TRUE(Id3v1PadsWithZeros(r));
    PadId3v1Texts(r, ' ');
    EXPECT_EQ(Bytes(r, 3, 30), Padded("Title", ' '));
    EXPECT_EQ(Bytes(r, 33, 30), std::string(30, ' '));
    EXPECT_EQ(Bytes(r, 97, 28), Padded("Note", ' ', 28));
    EXPECT_EQ(r[125], 0);
    EXPECT_EQ(r[126], 5);
    EXPECT_EQ(Bytes(r, 93, 4), std::string(4, '\0')); // the year is never padded
    EXPECT_EQ(r[127], 0);
    EXPECT_FALSE(Id3v1PadsWithZeros(RenderId3v1({.Title = "Full"}, ' ')));
}

TEST(Id3v1Tag, YearDigits)
{
    const std::pair<int32_t, const char*> cases[] = {
        {0, "    "}, {-5, "    "}, {7, "0007"}, {1999, "1999"}, {9999, "9999"}, {12345, "2345"},
    };
    for (const auto& [year, expected] : cases) {
        Id3v1Bytes r = NewId3v1Record(0);
        PutId3v1Year(r, year);
        EXPECT_EQ(Bytes(r, 93, 4), expected) << year;
        EXPECT_EQ(r[97], 0) << year; // the comment after it is untouched
    }
}

TEST(Id3v1Tag, FieldEmptyForTheUpdates)
{
    Id3v1Bytes r = NewId3v1Record(' ');
    EXPECT_TRUE(Id3v1FieldEmpty(r, Id3v1Title));
    r[3] = 0;
    EXPECT_TRUE(Id3v1FieldEmpty(r, Id3v1Title));
    r[3] = 'T';
    EXPECT_FALSE(Id3v1FieldEmpty(r, Id3v1Title));
    // Only the first byte counts: a field that starts with a blank is empty.
    PutId3v1Text(r, Id3v1Artist, " Late start");
    EXPECT_TRUE(Id3v1FieldEmpty(r, Id3v1Artist));
}

TEST(TagTextTrimming, BlanksControlsAndZeros)
{
    struct Case
    {
        std::string Text;
        std::string Blanks; // TrimBlanks: the ends only, zero bytes inside stay
        std::string Tag;    // TrimTagText: up to the first zero byte, then trimmed
    };
    const Case cases[] = {
        {"Title", "Title", "Title"},
        {"Title   ", "Title", "Title"},
        {std::string("Title\0\0\0", 8), "Title", "Title"},
        {std::string("Title \0 \0", 9), "Title", "Title"},
        {std::string("Left\0Right", 10), std::string("Left\0Right", 10), "Left"},
        {"\t\r\n Both ends \x01\x1f", "Both ends", "Both ends"},
        {"Inner   blanks", "Inner   blanks", "Inner   blanks"},
        {"\x7f\xe9", "\x7f\xe9", "\x7f\xe9"}, // DEL and Latin-1 letters are text
        {std::string(" \0 hidden", 9), "hidden", ""},
        {"    ", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(std::string(TrimBlanks(c.Text)), c.Blanks);
        EXPECT_EQ(TrimTagText(c.Text), c.Tag);
        EXPECT_EQ(TrimTagText(c.Text.data(), c.Text.size()), c.Tag);
    }
}

} // namespace
} // namespace zefrin
