// The tags of split tracks made from the cue sheet: the cover picture taken over from any
// version of the source's tag, and the ID3v1 record. The ID3v2 tag as a whole is read back by
// mutagen in the command line's tests.
#include "cue/TrackTags.h"

#include "settings/SettingsTable.h"
#include "support/TagBuilders.h"

#include <gtest/gtest.h>

namespace zefrin {
namespace {

test::Bytes B(const std::string& text)
{
    return test::Bytes(text.begin(), text.end());
}

test::Bytes Joined(std::initializer_list<test::Bytes> parts)
{
    test::Bytes all;
    for (const test::Bytes& part : parts)
        test::Append(all, part);
    return all;
}

TEST(CoverPictureFrame, TakenFromEveryVersionInAnEncodingVersion3Knows)
{
    const test::Bytes picture = {0x89, 'P', 'N', 'G', 0, 0xFF, 0, 1, 2};
    // Version 3's own frame, here with a UTF-16 description, goes over byte for byte.
    const test::Bytes v3 = Joined({{1}, B("image/png"), {0, 3, 0xFF, 0xFE, 'A', 0, 0, 0}, picture});
    struct Case
    {
        const char* Name;
        test::Bytes Tag;
        test::Bytes Expected;
    };
    const Case cases[] = {
        {"version 3", test::Id3v2Tag(3, test::Id3v2Frame(3, "APIC", v3)), v3},
        {"version 2, its image format made a MIME type",
         test::Id3v2Tag(
             2, test::Id3v2Frame(2, "PIC", Joined({{0}, B("JPG"), {4}, B("Back"), {0}, picture}))),
         Joined({{0}, B("image/jpeg"), {0, 4}, B("Back"), {0}, picture})},
        {"version 4, UTF-8 that fits ISO-8859-1",
         test::Id3v2Tag(
             4,
             Joined({test::Id3v2Frame(4, "TIT2", test::Latin1TextBody("x")),
                     test::Id3v2Frame(
                         4, "APIC",
                         Joined({{3}, B("image/png"), {0, 3}, B("Caf\xC3\xA9"), {0}, picture}))})),
         Joined({{0}, B("image/png"), {0, 3}, B("Caf\xE9"), {0}, picture})},
        {"version 4, UTF-16BE that does not",
         test::Id3v2Tag(
             4, test::Id3v2Frame(
                    4, "APIC",
                    Joined({{2}, B("image/png"), {0, 3}, {0x01, 0x41, 0, 'x', 0, 0}, picture}))),
         Joined({{1}, B("image/png"), {0, 3, 0xFF, 0xFE, 0x41, 0x01, 'x', 0, 0, 0}, picture})},
        {"no picture", test::Id3v23Tag({{"TIT2", test::Latin1TextBody("Song")}}), {}},
        {"description without its end",
         test::Id3v2Tag(
             4, test::Id3v2Frame(4, "APIC", Joined({{0}, B("image/png"), {0, 3}, B("endless")}))),
         {}},
        {"MIME type without its end",
         test::Id3v2Tag(4, test::Id3v2Frame(4, "APIC", Joined({{0}, B("image/png")}))),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(CoverPictureFrame(c.Tag.data(), c.Tag.size()), c.Expected);
        // Cut anywhere, the tag is never read past its end.
        for (size_t size = 0; size < c.Tag.size(); size += 7)
            CoverPictureFrame(c.Tag.data(), size);
    }
}

TEST(TrackId3v1Record, SheetFieldsInIso88591WithTrackNumberAndGenre)
{
    CueSheet sheet;
    sheet.AlbumTitle = "Été";
    sheet.AlbumPerformer = "Band";
    sheet.Genre = "progressive rock";
    sheet.Date = "1999/04/01";
    sheet.Comment = "c";
    CueTrack first;
    first.Number = 1;
    first.Title = "Łódź";
    CueTrack second;
    second.Number = 2;
    second.Title = "A title longer than the thirty bytes of its field";
    second.Performer = "Guest";
    sheet.Tracks = {first, second};
    const SettingsRecord settings = DefaultSettings();

    const std::array<uint8_t, 128> one = TrackId3v1Record(sheet, 0, settings, "01 Łódź.mp3");
    const std::string text(one.begin(), one.end());
    EXPECT_EQ(text.substr(0, 3), "TAG");
    EXPECT_EQ(text.substr(3, 30), std::string("?\xF3"
                                              "d?") +
                                      std::string(26, '\0'));
    EXPECT_EQ(text.substr(33, 4), "Band");
    EXPECT_EQ(text.substr(63, 4), "\xC9t\xE9" + std::string(1, '\0'));
    EXPECT_EQ(text.substr(93, 4), "1999");
    EXPECT_EQ(text.substr(97, 2), std::string("c\0", 2));
    EXPECT_EQ(one[125], 0);
    EXPECT_EQ(one[126], 1);
    EXPECT_EQ(one[127], 92); // "Progressive Rock"

    const std::array<uint8_t, 128> two = TrackId3v1Record(sheet, 1, settings, "02.mp3");
    EXPECT_EQ(std::string(two.begin() + 3, two.begin() + 33), second.Title.substr(0, 30));
    EXPECT_EQ(std::string(two.begin() + 33, two.begin() + 38), "Guest");
    EXPECT_EQ(two[126], 2);

    // Without a date the year is four spaces.
    CueSheet undated = sheet;
    undated.Date.clear();
    const std::array<uint8_t, 128> three = TrackId3v1Record(undated, 0, settings, "01.mp3");
    EXPECT_EQ(std::string(three.begin() + 93, three.begin() + 97), "    ");

    // The ID3 settings' updates apply as on a save: the album always replaced.
    SettingsRecord update = settings;
    update.CheckBoxID3UpdateAlbumName = 1;
    update.EditID3Album = "Other";
    const std::array<uint8_t, 128> updated = TrackId3v1Record(sheet, 0, update, "01.mp3");
    EXPECT_EQ(std::string(updated.begin() + 63, updated.begin() + 69), std::string("Other\0", 6));
}

} // namespace
} // namespace zefrin
