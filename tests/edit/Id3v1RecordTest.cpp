// The ID3v1 record a save writes: kept, created, named from the file, updated from the
// ID3 settings, and padded the way the record already was.
#include "edit/Id3v1Record.h"

#include "core/TrailingTags.h"
#include "settings/SettingsTable.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace zefrin;

namespace {

using Record = std::array<uint8_t, 128>;

// Values of RadioButtonID3Remove: drop the record, keep one that exists, or create one when there
// is none.
constexpr uint8_t RemoveTag = 0;
constexpr uint8_t KeepTag = 1;
constexpr uint8_t CreateTag = 2;
// Values of every CheckBoxID3Update… setting: leave the field, always replace it, or fill it only
// while it is empty.
constexpr uint8_t Leave = 0;
constexpr uint8_t Always = 1;
constexpr uint8_t WhenEmpty = 2;

// Reads `size` bytes at `at` as raw text, NUL bytes included; 30 is the width of the title (3),
// artist (33), album (63) and comment (97) fields.
std::string Field(const Record& r, size_t at, size_t size = 30)
{
    return std::string(reinterpret_cast<const char*>(r.data()) + at, size);
}

std::string Spaces(size_t n)
{
    return std::string(n, ' ');
}

// `text` padded to `size` with `fill`.
std::string Padded(const std::string& text, char fill, size_t size = 30)
{
    // `text` must be no longer than `size`, or the subtraction wraps.
    return text + std::string(size - text.size(), fill);
}

// A record as an older tagger left it: fields padded with `fill`.
Record ExistingRecord(char fill)
{
    // Filling the whole record first leaves every field's tail, and bytes 125 and 126, holding
    // `fill`; genre 17 is a marker for checking that the genre stays untouched.
    Record r;
    r.fill(uint8_t(fill));
    std::memcpy(r.data(), "TAG", 3);
    std::memcpy(r.data() + 3, "Old Title", 9);
    std::memcpy(r.data() + 33, "Old Artist", 10);
    std::memcpy(r.data() + 63, "Old Album", 9);
    std::memcpy(r.data() + 93, "2001", 4);
    std::memcpy(r.data() + 97, "Old Comment", 11);
    r[127] = 17;
    return r;
}

class Id3v1Record : public testing::Test
{
  protected:
    // Every update is switched off here, so each test turns on only the settings it checks.
    Id3v1Record()
    {
        m_settings.RadioButtonID3Remove = KeepTag;
        m_settings.CheckBoxID3UpdateTrackName = Leave;
        m_settings.CheckBoxID3UpdateArtistName = Leave;
        m_settings.CheckBoxID3UpdateAlbumName = Leave;
        m_settings.CheckBoxID3UpdateAlbumYear = Leave;
        m_settings.CheckBoxID3UpdateGenre = Leave;
        m_settings.CheckBoxID3UpdateCommentName = Leave;
        // With 0x77 in every byte there is no "TAG" header.
        m_record.fill(0x77); // whatever the last bytes of a file without a tag hold
    }

    // Returns the byte the fields were padded with. m_outSize goes in as 128 when a record is
    // present and 0 when not, and holds the size to write afterwards.
    uint8_t Prepare(const std::string& editName = "track.mp3")
    {
        return PrepareId3v1(m_record, m_outSize, m_settings, editName);
    }

    SettingsRecord m_settings = DefaultSettings();
    Record m_record;
    int32_t m_outSize = 0;
};

TEST_F(Id3v1Record, CreatedFromAFileNameWithArtistAndTitle)
{
    m_settings.RadioButtonID3Remove = CreateTag;
    // A new record is padded with blanks, its album, year and comment are blank, and its genre is
    // 255.
    EXPECT_EQ(Prepare("Artist - Some Title.mp3"), ' ');
    EXPECT_EQ(m_outSize, 128);
    EXPECT_EQ(Field(m_record, 0, 3), "TAG");
    EXPECT_EQ(Field(m_record, 3), Padded("Some Title", ' '));
    EXPECT_EQ(Field(m_record, 33), Padded("Artist", ' '));
    EXPECT_EQ(Field(m_record, 63), Spaces(30));
    EXPECT_EQ(Field(m_record, 93, 4), Spaces(4));
    EXPECT_EQ(Field(m_record, 97), Spaces(30));
    EXPECT_EQ(m_record[127], 255);
}

TEST_F(Id3v1Record, NamesFromTheFileName)
{
    m_settings.RadioButtonID3Remove = CreateTag;
    const struct
    {
        const char* Name;
        const char* Artist;
        const char* Title;
    } cases[] = {
        {"Artist-Title.mp3", "Artist", "Title"},
        {"Just a title.mp3", "", "Just a title"},
        {"AC-DC - Thunder.mp3", "AC-DC", "Thunder"},
        {"A - B - C.mp3", "A", "B - C"},
        {"  Spaced  -  Out  .mp3", "Spaced", "Out"},
        {"No extension", "", "No extension"},
        {"Dots.in.name.mp3", "", "Dots.in.name"},
        {"- Title only.mp3", "", "Title only"},
        {"Artist only -.mp3", "Artist only", ""},
        {"A title of more than thirty characters.mp3", "", "A title of more than thirty ch"},
    };
    for (const auto& c : cases) {
        // Reset for each name so every case builds a fresh record; with 128 left over, a name
        // without a hyphen would keep the artist of the case before.
        m_outSize = 0;
        Prepare(c.Name);
        const std::string artist = c.Artist;
        const std::string title = c.Title;
        EXPECT_EQ(Field(m_record, 33), Padded(artist, ' ')) << c.Name;
        EXPECT_EQ(Field(m_record, 3), Padded(title, ' ')) << c.Name;
    }
}

TEST_F(Id3v1Record, ANameWithoutAHyphenLeavesTheArtistOfAKeptRecord)
{
    m_settings.RadioButtonID3Remove = CreateTag;
    m_record = ExistingRecord(' ');
    // A size of 128 marks the record as present, so the title from the name replaces only the
    // title.
    m_outSize = 128;
    Prepare("New Title.mp3");
    EXPECT_EQ(Field(m_record, 3), Padded("New Title", ' '));
    EXPECT_EQ(Field(m_record, 33), Padded("Old Artist", ' '));
}

TEST_F(Id3v1Record, ACutNeverSplitsACharacter)
{
    // 29 letters and a two-byte character: the character does not fit and is left out.
    m_settings.RadioButtonID3Remove = CreateTag;
    // 29 letters plus the 2 bytes of "é" make 31, one more than the field, so the field ends with
    // 29 letters and one blank.
    const std::string letters(29, 'a');
    Prepare(letters + "\xC3\xA9" + "tail.mp3");
    EXPECT_EQ(Field(m_record, 3), Padded(letters, ' '));
}

TEST_F(Id3v1Record, KeptRecordsKeepTheirPadding)
{
    m_settings.CheckBoxID3UpdateTrackName = Always;
    m_settings.CheckBoxID3UpdateCommentName = Always;
    m_settings.EditID3Track = "New";
    m_settings.EditID3Comment = "Note";
    for (char fill : {'\0', ' '}) {
        m_record = ExistingRecord(fill);
        m_outSize = 128;
        // Each fill in turn is found and returned, and it pads the replaced title and comment too.
        EXPECT_EQ(Prepare(), uint8_t(fill));
        EXPECT_EQ(Field(m_record, 3), Padded("New", fill));
        EXPECT_EQ(Field(m_record, 33), Padded("Old Artist", fill));
        EXPECT_EQ(Field(m_record, 97), Padded("Note", fill));
        EXPECT_EQ(Field(m_record, 93, 4), "2001");
        // The genre stays at 17 because its update is left off.
        EXPECT_EQ(m_record[127], 17);
    }
}

TEST_F(Id3v1Record, UpdatesWhenEmptyTouchOnlyEmptyFields)
{
    m_settings.CheckBoxID3UpdateTrackName = WhenEmpty;
    m_settings.CheckBoxID3UpdateArtistName = WhenEmpty;
    m_settings.CheckBoxID3UpdateAlbumName = WhenEmpty;
    m_settings.CheckBoxID3UpdateGenre = WhenEmpty;
    m_settings.EditID3Artist = "A";
    m_settings.EditID3Album = "B";
    // An empty field starts with a 0 byte or a blank, whatever follows it.
    for (char fill : {'\0', ' '}) {
        m_settings.EditID3Track = "T";
        m_settings.ComboBoxID3Genre = 80;
        m_record = ExistingRecord(fill);
        // A first byte equal to `fill` makes title and artist count as empty; the album keeps its
        // text and so is not replaced.
        m_record[3] = uint8_t(fill);
        m_record[33] = uint8_t(fill);
        m_record[127] = 255; // no genre
        m_outSize = 128;
        Prepare();
        EXPECT_EQ(Field(m_record, 3), Padded("T", fill));
        EXPECT_EQ(Field(m_record, 33), Padded("A", fill));
        EXPECT_EQ(Field(m_record, 63), Padded("Old Album", fill));
        EXPECT_EQ(m_record[127], 80);

        // Once filled, nothing changes again.
        m_settings.EditID3Track = "Other";
        m_settings.ComboBoxID3Genre = 9;
        // Same record, m_outSize still 128: the title and genre filled in the first pass no longer
        // count as empty.
        Prepare();
        EXPECT_EQ(Field(m_record, 3), Padded("T", fill));
        EXPECT_EQ(m_record[127], 80);
    }
}

TEST_F(Id3v1Record, GenreTakesTheSettingsNumberAtEitherEndOfItsRange)
{
    m_settings.CheckBoxID3UpdateGenre = Always;
    // 0 and 255 are the ends of the byte; 255 stands for no genre, as in the test above.
    for (int32_t genre : {0, 202, 255}) {
        m_settings.ComboBoxID3Genre = genre;
        m_record = ExistingRecord(' ');
        m_outSize = 128;
        Prepare();
        EXPECT_EQ(m_record[127], genre);
    }
}

TEST_F(Id3v1Record, YearWhenEmpty)
{
    m_settings.CheckBoxID3UpdateAlbumYear = WhenEmpty;
    const struct
    {
        const char* Before;
        int32_t Setting;
        const char* After;
    } cases[] = {
        {"2001", 1999, "2001"}, {"    ", 1999, "1999"}, {"\0\0\0\0", 1999, "1999"},
        {"    ", 0, "    "},    {"    ", 7, "0007"},    {"    ", 9999, "9999"},
    };
    for (const auto& c : cases) {
        m_record = ExistingRecord(' ');
        std::memcpy(m_record.data() + 93, c.Before, 4);
        m_settings.SpinEditID3Year = c.Setting;
        m_outSize = 128;
        Prepare();
        EXPECT_EQ(Field(m_record, 93, 4), c.After) << c.Setting;
    }
    // With Always, a setting of 0 blanks even a year that was set; m_outSize is still 128 from the
    // loop.
    m_settings.CheckBoxID3UpdateAlbumYear = Always;
    m_settings.SpinEditID3Year = 0;
    m_record = ExistingRecord(' ');
    Prepare();
    EXPECT_EQ(Field(m_record, 93, 4), Spaces(4));
}

TEST_F(Id3v1Record, ACommentUpTo28CharactersKeepsTheTrackNumber)
{
    m_record = ExistingRecord(' ');
    // A zero at byte 125 followed by a track number at byte 126 is the track form of the comment,
    // which leaves the comment 28 bytes.
    m_record[97 + 28] = 0;
    m_record[97 + 29] = 5;
    m_settings.CheckBoxID3UpdateCommentName = Always;
    m_settings.EditID3Comment = std::string(28, 'c');
    m_outSize = 128;
    Prepare();
    EXPECT_EQ(m_record[97 + 28], 0);
    EXPECT_EQ(m_record[97 + 29], 5);
    // ReadId3v1Fields finds track 5 at byte 126 after the update.
    EXPECT_EQ(ReadId3v1Fields(m_record).Track, 5);
    EXPECT_EQ(Field(m_record, 97, 28), std::string(28, 'c'));

    // A shorter comment is padded up to the track number only.
    m_settings.EditID3Comment = "short";
    Prepare();
    // The short comment is padded with zero bytes only up to byte 28, so the 0 and 5 at 125 and
    // 126 survive.
    EXPECT_EQ(Field(m_record, 97, 30), Padded("short", '\0', 28) + std::string("\0\5", 2));
}

TEST_F(Id3v1Record, OnlyTheCreatingModeMakesANewRecord)
{
    m_settings.CheckBoxID3UpdateTrackName = Always;
    m_settings.EditID3Track = "Title";
    // `before` is the 0x77 record with no header.
    const Record before = m_record;

    m_settings.RadioButtonID3Remove = KeepTag; // no record in the source, or tags not kept
    m_outSize = 0;
    // Keep mode with no record present writes nothing, even though the title update is on.
    Prepare();
    EXPECT_EQ(m_outSize, 0);
    EXPECT_EQ(Field(m_record, 0, 3), Field(before, 0, 3));

    m_settings.RadioButtonID3Remove = RemoveTag;
    m_record = ExistingRecord(' ');
    m_outSize = 128;
    // Remove mode sets the size to 0 and leaves the bytes as they were, so the Always title update
    // never reaches them.
    Prepare();
    EXPECT_EQ(m_outSize, 0);
    EXPECT_EQ(Field(m_record, 3), Padded("Old Title", ' '));
}

} // namespace
