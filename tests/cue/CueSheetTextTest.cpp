// The cue sheet text as it is written, the name it is written under, and the names the
// split makes safe.
#include "cue/CueSheetGenerator.h"
#include "cue/CueSplitter.h"

#include <gtest/gtest.h>

namespace zefrin {
namespace {

FrameHeader Mpeg1Layer3()
{
    FrameHeader header;
    EXPECT_TRUE(DecodeFrameHeader(header, 0x6490FBFF));
    return header;
}

TEST(CueSheetText, FileLineThenTwoLinesPerTrackInCrLf)
{
    // Frame 9589 starts at 250.486 s; frame 1 at 26.12 ms: hundredths, truncated.
    EXPECT_EQ(CueSheetText(Mpeg1Layer3(), "/music/My Album.mp3", {0, 1, 9589, 229687}),
              "FILE \"/music/My Album.mp3\" BINARY\r\n"
              "  TRACK 01 AUDIO\r\n"
              "    INDEX 01 00:00:00\r\n"
              "  TRACK 02 AUDIO\r\n"
              "    INDEX 01 00:00:02\r\n"
              "  TRACK 03 AUDIO\r\n"
              "    INDEX 01 04:10:48\r\n"
              "  TRACK 04 AUDIO\r\n"
              "    INDEX 01 99:59:98\r\n");
    EXPECT_EQ(CueSheetText(Mpeg1Layer3(), "/a.mp3", {}), "FILE \"/a.mp3\" BINARY\r\n");
}

TEST(CueSheetName, ExtensionReplacedOrAdded)
{
    EXPECT_EQ(CueSheetName("/music/album.mp3"), "/music/album.cue");
    EXPECT_EQ(CueSheetName("album.live.MP3"), "album.live.cue");
    EXPECT_EQ(CueSheetName("/music.d/album"), "/music.d/album.cue");
}

TEST(SanitizeFileName, ReplacesWhatNamesMayNotHoldButTheLastCharacter)
{
    const std::pair<std::string, std::string> cases[] = {
        {"05 X - Y/Z? .mp3", "05 X - Y-Z  .mp3"},
        {"01 a\"b*c/d\\e:f?g<h>i|j.mp3", "01 a''bxc-d-e f g[h]i j.mp3"},
        {"01 ..-..-x.mp3", "01 ..-..-x.mp3"},
        {"a?", "a?"},
        {"a\\", "a\\"},
        {"", ""},
        // Control characters are blanks like ':', the last one too; so is a last '/', or the
        // name would be a folder's.
        {std::string("a\0b.mp3", 7), "a b.mp3"},
        {"a\nb\rc\x1b[0md\x7f\x1f.mp3", "a b c [0md  .mp3"},
        {"a\n", "a "},
        {std::string("a\0", 2), "a "},
        {"a\x7f", "a "},
        {"a/", "a-"},
        {"/", "-"},
        // Bytes of other characters pass, UTF-8 or not.
        {"\xC3\xA9\xE9\x80\xFF.mp3", "\xC3\xA9\xE9\x80\xFF.mp3"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(SanitizeFileName(name), expected) << name;
}

TEST(ShortenedName, CutsToOneComponentAtACharacterKeepingTheExtension)
{
    const std::string e = "\xC3\xA9";            // two bytes
    const std::string euro = "\xE2\x82\xAC";     // three
    const std::string clef = "\xF0\x9D\x84\x9E"; // four
    std::string repeated[3];
    for (int i = 0; i < 200; ++i) {
        repeated[0] += e;
        repeated[1] += euro;
        repeated[2] += clef;
    }
    struct Case
    {
        std::string Name;
        size_t Kept;
        std::string Expected;
    };
    const Case cases[] = {
        {std::string(255, 'a'), 0, std::string(255, 'a')},
        {std::string(256, 'a'), 0, std::string(255, 'a')},
        {std::string(300, 'a') + ".mp3", 4, std::string(251, 'a') + ".mp3"},
        {std::string(251, 'a') + ".wav", 4, std::string(251, 'a') + ".wav"},
        // The cut on the first byte of a character, or inside an "é", a "€" or a clef.
        {"a" + repeated[0], 0, "a" + repeated[0].substr(0, 254)},
        {repeated[1], 0, repeated[1].substr(0, 255)},
        {repeated[0], 0, repeated[0].substr(0, 254)},
        {"a" + repeated[1], 0, "a" + repeated[1].substr(0, 252)},
        {"ab" + repeated[1], 0, "ab" + repeated[1].substr(0, 252)},
        {"a" + repeated[2] + ".mp3", 4, "a" + repeated[2].substr(0, 248) + ".mp3"},
        {"abcd" + repeated[2], 0, "abcd" + repeated[2].substr(0, 248)},
        // Bytes that are no UTF-8 at all cost at most three more.
        {std::string(300, '\x80'), 0, std::string(252, '\x80')},
        {std::string(300, '\xE9'), 0, std::string(255, '\xE9')},
    };
    for (const Case& c : cases) {
        const std::string shortened = ShortenedName(c.Name, c.Kept);
        EXPECT_EQ(shortened, c.Expected) << c.Name;
        EXPECT_LE(shortened.size(), 255u);
    }
}

TEST(SanitizeFolderName, EveryCharacterReplacedAndDotNamesRefused)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Artist - Album", "Artist - Album"},
        {"../../x", "..-..-x"},
        {"/etc", "-etc"},
        {"..", ""},
        {".", ""},
        {"", ""},
        {"...", "..."},
        {"AC/DC: Live?", "AC-DC  Live "},
        {"a\\..", "a-.."},
        {std::string("..\0", 3), ".. "},
        {"Live\nat\tthe\x1b[2J\x7fHall\n", "Live at the [2J Hall "},
        {std::string(300, '/'), std::string(255, '-')},
        {"x" + std::string(150, '"'), "x" + std::string(254, '\'')},
        {"\n", " "},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(SanitizeFolderName(name), expected) << name;
}

} // namespace
} // namespace zefrin
