// Reading cue sheets: the lines understood, the names the tracks get, and every way a sheet
// is refused.
#include "CueFixtures.h"
#include "core/Errors.h"
#include "core/Unicode.h"
#include "cue/CueFiles.h"
#include "cue/CueSheetGenerator.h"
#include "cue/CueSplitter.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace zefrin {
namespace {

// 250.500 s of MPEG-1 Layer III at 44.1 kHz.
constexpr int32_t FileFrames = 9589;

class CueSheetReaderTest : public ::testing::Test
{
  protected:
    CueSheetReaderTest()
    {
        EXPECT_TRUE(DecodeFrameHeader(m_model->Info.Reference, 0x6490FBFF));
        m_model->Info.FrameCount = FileFrames;
        m_state.FileOpen = true;
    }

    CueSheet Read(const std::string& text)
    {
        test::WriteFileText(m_cue, text);
        return ReadCueSheet(m_cue.string(), *m_model, m_settings, m_state, m_texts);
    }

    std::string Refusal(const std::string& text)
    {
        try {
            Read(text);
        } catch (const Error& e) {
            return e.what();
        }
        return "accepted";
    }

    test::TempDir m_dir;
    std::filesystem::path m_cue = m_dir / "album.cue";
    std::unique_ptr<StreamModel> m_model = std::make_unique<StreamModel>();
    SettingsRecord m_settings = DefaultSettings();
    EditState m_state;
    MessageTexts m_texts;
};

std::vector<std::string> Names(const CueSheet& sheet)
{
    std::vector<std::string> names;
    for (const CueTrack& track : sheet.Tracks)
        names.push_back(track.Name);
    return names;
}

std::vector<int32_t> Starts(const CueSheet& sheet)
{
    std::vector<int32_t> starts;
    for (const CueTrack& track : sheet.Tracks)
        starts.push_back(track.StartFrame);
    return starts;
}

TEST_F(CueSheetReaderTest, AlbumAndTrackLinesNameTheFiles)
{
    // clang-format off
    const CueSheet sheet = Read(test::CueText({
        "REM GENRE Test",
        "PERFORMER \"Album Artist\"",
        "TITLE \"Album Title\"",
        "FILE \"album.mp3\" MP3",
        "  TRACK 01 AUDIO",
        "    TITLE \"Opening\"",
        "    PERFORMER \"First\"",
        "    INDEX 00 00:00:00",
        "    INDEX 01 00:00:00",
        "  TRACK 02 AUDIO",
        "    PERFORMER Second",
        "    INDEX 01 00:10:00",
        "  TRACK 03 AUDIO",
        "    TITLE Unquoted",
        "    INDEX 01 01:00:00",
        "  TRACK 04 AUDIO",
        "    INDEX 01 02:00:00",
        "  TRACK 05 AUDIO",
        "    PERFORMER \"X\"",
        "    TITLE \"Y/Z?\"",
        "    INDEX 01 04:10:48",
    }));
    // clang-format on
    EXPECT_EQ(sheet.AlbumPerformer, "Album Artist");
    EXPECT_EQ(sheet.AlbumTitle, "Album Title");
    // A track without TITLE or PERFORMER lines gets neither from the track before it; a
    // performer without a title keeps the dash of the prefix.
    EXPECT_EQ(Names(sheet),
              (std::vector<std::string>{"01 First - Opening.mp3", "02 Second -.mp3",
                                        "03 Unquoted.mp3", "04.mp3", "05 X - Y-Z .mp3"}));
    // Hundredths of seconds, not CD frames; 04:10:48 is the last frame, a track of one frame.
    EXPECT_EQ(Starts(sheet), (std::vector<int32_t>{0, 382, 2296, 4593, FileFrames - 1}));
}

TEST_F(CueSheetReaderTest, GeneratedSheetReadsBackWithNumbersOnly)
{
    // Starts are at least ten frames apart, as the generator leaves them.
    const std::vector<int32_t> starts{0, 10, 1000, 5000};
    const CueSheet sheet = Read(CueSheetText(m_model->Info.Reference, "/music/album.mp3", starts));
    EXPECT_TRUE(sheet.AlbumTitle.empty());
    EXPECT_TRUE(sheet.AlbumPerformer.empty());
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"01.mp3", "02.mp3", "03.mp3", "04.mp3"}));
    // Times are written truncated to hundredths, so a start may come back a frame early.
    const std::vector<int32_t> read = Starts(sheet);
    ASSERT_EQ(read.size(), starts.size());
    for (size_t i = 0; i < starts.size(); ++i) {
        EXPECT_LE(read[i], starts[i]);
        EXPECT_GE(read[i], starts[i] - 1);
    }
}

TEST_F(CueSheetReaderTest, SheetsOfMoreThanHundredMinutesReadBack)
{
    // Two and a half hours. Multiples of 49 frames (1.28 s) are whole hundredths, so their
    // times read back to the very frame.
    m_model->Info.FrameCount = 344531;
    const std::vector<int32_t> starts{0, 98000, 229663, 229810, 343000};
    const std::string text = CueSheetText(m_model->Info.Reference, "/music/long.mp3", starts);
    EXPECT_NE(text.find("INDEX 01 99:59:36\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("INDEX 01 100:03:20\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("INDEX 01 149:20:00\r\n"), std::string::npos) << text;
    EXPECT_EQ(Starts(Read(text)), starts);

    // Written by hand: the minutes are every digit before the first colon; two-digit minutes
    // keep their fixed places, whatever stands between the fields.
    const std::pair<std::string, int32_t> times[] = {
        {"120:10:18", 276014},          {"0120:10:18", 276014}, {"00120:10:18 REM", 276014},
        {"99:59:98", 229686},           {"04.10.48", 9588},     {"04:10:48:00", 9588},
        {"149:59:99 trailing", 344530},
    };
    for (const auto& [time, start] : times)
        EXPECT_EQ(Starts(Read(test::CueText({"INDEX 01 " + time}))), std::vector<int32_t>{start})
            << time;
}

TEST_F(CueSheetReaderTest, ByteOrderMarkBeforeTheFirstLine)
{
    const CueSheet sheet =
        Read("\xEF\xBB\xBF" + test::CueText({"FILE \"a.mp3\" MP3", "TRACK 01 AUDIO",
                                             "TITLE \"Song\"", "INDEX 01 00:00:00"}));
    // The FILE line is seen, so the title is the track's and not the album's.
    EXPECT_EQ(sheet.AlbumTitle, "");
    EXPECT_EQ(Names(sheet), std::vector<std::string>{"01 Song.mp3"});
    // Only at the very start; elsewhere the bytes are text like any other.
    const std::string mark = "\xEF\xBB\xBF";
    EXPECT_EQ(Read(test::CueText({"TITLE \"" + mark + "A\""})).AlbumTitle, mark + "A");
    EXPECT_EQ(Starts(Read(mark + "INDEX 01 00:00:00\r\n" + mark + "INDEX 01 00:01:00")),
              std::vector<int32_t>{0});
}

// The same sheet as other programs save it: every encoding gives the same letters.
TEST_F(CueSheetReaderTest, EncodingsOfOtherProgramsKeepTheLetters)
{
    // "Café Ñandú – Été" with an en dash, which Windows-1252 holds at 0x96.
    const std::string utf8 =
        test::CueText({"PERFORMER \"Café Ñandú\"", "TITLE \"Été – Live\"", "FILE \"a.mp3\" MP3",
                       "TRACK 01 AUDIO", "TITLE \"Déjà vu\"", "INDEX 01 00:00:00"});
    const auto utf16 = [&](bool bigEndian) {
        std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (const char32_t c : Utf8CodePoints(utf8)) {
            const char high = char(c >> 8), low = char(c & 0xFF);
            out += bigEndian ? high : low;
            out += bigEndian ? low : high;
        }
        return out;
    };
    const std::string cp1252 =
        test::CueText({"PERFORMER \"Caf\xE9 \xD1"
                       "and\xFA\"",
                       "TITLE \"\xC9t\xE9 \x96 Live\"", "FILE \"a.mp3\" MP3", "TRACK 01 AUDIO",
                       "TITLE \"D\xE9j\xE0 vu\"", "INDEX 01 00:00:00"});
    const std::pair<const char*, std::string> cases[] = {
        {"UTF-8", utf8},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" + utf8},
        {"UTF-16LE", utf16(false)},
        {"UTF-16BE", utf16(true)},
        {"Windows-1252", cp1252},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const CueSheet sheet = Read(bytes);
        EXPECT_EQ(sheet.AlbumPerformer, "Café Ñandú");
        EXPECT_EQ(sheet.AlbumTitle, "Été – Live");
        EXPECT_EQ(Names(sheet), std::vector<std::string>{"01 Déjà vu.mp3"});
    }
}

// A sheet as CD rippers write it: REM lines, a catalogue, flags, ISRC codes, songwriters and
// pre-gaps are read or passed over, and times count CD frames.
TEST_F(CueSheetReaderTest, RippersSheetWithCdFrames)
{
    m_settings.CheckBoxCueCdFrames = -1;
    const CueSheet sheet = Read(test::CueText({
        "REM GENRE \"Progressive Rock\"",
        "REM DATE 1999",
        "REM DISCID 860B640B",
        "REM COMMENT \"Ripped twice\"",
        "CATALOG 0724384260920",
        "PERFORMER \"Band\"",
        "TITLE \"Album\"",
        "SONGWRITER \"Writer\"",
        "FILE \"Band - Album.wav\" WAVE",
        "  TRACK 01 AUDIO",
        "    TITLE \"One\"",
        "    PERFORMER \"Band\"",
        "    SONGWRITER \"Writer\"",
        "    ISRC GBAYE9900001",
        "    FLAGS DCP",
        "    INDEX 01 00:00:00",
        "  TRACK 02 AUDIO",
        "    TITLE \"Two\"",
        "    PERFORMER \"Guest\"",
        "    REM COMMENT \"not the album's\"",
        "    INDEX 00 00:09:30",
        "    INDEX 01 00:10:74",
        "  TRACK 03 AUDIO",
        "    TITLE \"Three\"",
        "    INDEX 01 04:10:36",
    }));
    EXPECT_EQ(sheet.Genre, "Progressive Rock");
    EXPECT_EQ(sheet.Date, "1999");
    EXPECT_EQ(sheet.Comment, "Ripped twice");
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"01 Band - One.mp3", "02 Guest - Two.mp3",
                                                      "03 Three.mp3"}));
    // 00:10:74 is 10 s + 74/75 s = 10986 ms: frame 420 (10.74 s would be frame 411);
    // 04:10:36 is 250480 ms: frame 9588, the last.
    EXPECT_EQ(Starts(sheet), (std::vector<int32_t>{0, 420, 9588}));
}

// The last field as CD frames or hundredths: milliseconds = seconds x 1000 + field x 1000 / 75
// (truncated) with the option, + field x 10 without. A field of 75 or more is no CD frame.
TEST_F(CueSheetReaderTest, LastFieldInCdFramesOrHundredths)
{
    struct Case
    {
        const char* Time;
        int32_t Hundredths; // the start frame without the option
        int32_t CdFrames;   // with it; -1 refused
    };
    const Case cases[] = {
        {"00:00:01", 0, 0},     {"00:01:00", 38, 38},  {"00:10:37", 396, 401},
        {"00:10:74", 411, 420}, {"00:10:75", 411, -1}, {"00:10:99", 420, -1},
        {"100:00:74", -2, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Time);
        const std::string text = test::CueText(
            {"FILE \"a.mp3\" MP3", "TRACK 01 AUDIO", "INDEX 01 00:00:00", "TRACK 02 AUDIO",
             "INDEX 00 00:00:00", "INDEX 01 " + std::string(c.Time)});
        for (const bool cd : {false, true}) {
            m_settings.CheckBoxCueCdFrames = cd ? -1 : 0;
            const int32_t expected = cd ? c.CdFrames : c.Hundredths;
            if (expected == -2) {
                EXPECT_EQ(Refusal(text), "invalid CUE file - index out of range");
            } else if (expected < 0) {
                // Named by its line: the sixth of the file.
                EXPECT_EQ(Refusal(text), "invalid CUE file - line 6: \"INDEX 01 " +
                                             std::string(c.Time) +
                                             "\" counts more than 74 CD frames");
            } else if (expected == 0) {
                EXPECT_EQ(Refusal(text), "invalid CUE file - bad index order");
            } else {
                EXPECT_EQ(Starts(Read(text)), (std::vector<int32_t>{0, expected}));
            }
        }
    }
    // Lines are counted alike whatever ends them.
    m_settings.CheckBoxCueCdFrames = -1;
    EXPECT_EQ(Refusal("REM a\r\nREM b\nREM c\rINDEX 01 00:00:80\r\n"),
              "invalid CUE file - line 4: \"INDEX 01 00:00:80\" counts more than 74 CD frames");
}

// A sheet written with CD frames reads back to the very frame, for frames longer than a CD
// frame at every sample rate of Layer III.
TEST_F(CueSheetReaderTest, CdFrameSheetsReadBackExactly)
{
    m_settings.CheckBoxCueCdFrames = -1;
    // MPEG-1 at 44.1, 48 and 32 kHz; MPEG-2 at 22.05 kHz; MPEG-2.5 at 8 kHz.
    for (const uint32_t word : {0x6490FBFFu, 0x6494FBFFu, 0x6498FBFFu, 0x6490F3FFu, 0x6488E3FFu}) {
        SCOPED_TRACE(word);
        ASSERT_TRUE(DecodeFrameHeader(m_model->Info.Reference, word));
        m_model->Info.FrameCount = 200000;
        for (int32_t frame = 1; frame < 200000; frame += frame < 3000 ? 1 : 997) {
            const std::string time = CueIndexTime(m_model->Info.Reference, uint32_t(frame), true);
            const CueSheet sheet =
                ParseCueSheet(test::CueText({"INDEX 01 00:00:00", "INDEX 01 " + time}), *m_model,
                              m_settings, m_state, m_texts);
            ASSERT_EQ(Starts(sheet), (std::vector<int32_t>{0, frame})) << time;
        }
    }
}

TEST_F(CueSheetReaderTest, LineEndsBlanksAndCaseOfKeywords)
{
    const CueSheet sheet = Read("\tPERFORMER \"A\"  \n"
                                "title \"ignored\"\r"
                                "FILE \"a.mp3\" MP3\n\n"
                                " \t TRACK 01 AUDIO \x01\r\n"
                                "Title \"ignored too\"\n"
                                "TITLE \"Song\"\n"
                                "INDEX 01 00:01:00");
    EXPECT_EQ(sheet.AlbumPerformer, "A");
    EXPECT_EQ(sheet.AlbumTitle, "");
    EXPECT_EQ(Names(sheet), std::vector<std::string>{"01 Song.mp3"});
    EXPECT_EQ(Starts(sheet), std::vector<int32_t>{38});
}

TEST_F(CueSheetReaderTest, HostileTitlesBecomePlainNames)
{
    const CueSheet sheet = Read(test::CueText({
        "FILE \"a.mp3\" MP3",
        "TRACK 01 AUDIO",
        "TITLE \"../../x\"",
        "INDEX 01 00:00:00",
        "TRACK 02 AUDIO",
        "PERFORMER \"/etc\"",
        "TITLE \"..\"",
        "INDEX 01 00:01:00",
        "TRACK 03 AUDIO",
        "TITLE \"a\"b*c\\d:e<f>g|h\"",
        "INDEX 01 00:02:00",
    }));
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"01 ..-..-x.mp3", "02 -etc - ...mp3",
                                                      "03 a''bxc-d e[f]g h.mp3"}));
}

TEST_F(CueSheetReaderTest, ControlCharactersAndLongTitlesMakeValidNames)
{
    // Over 300 bytes of "é" (two bytes) after "02 x", so that the cut at 251 bytes (255 less
    // ".mp3") falls inside one. Quotes grow the name as they are replaced.
    std::string longTitle = "x";
    while (longTitle.size() < 300)
        longTitle += "\xC3\xA9";
    const CueSheet sheet = Read(test::CueText({
        "FILE \"a.mp3\" MP3",
        "TRACK 01 AUDIO",
        "TITLE \"a\x1b[31mb\x7f\tc\x01\"",
        "INDEX 01 00:00:00",
        "TRACK 02 AUDIO",
        "TITLE \"" + longTitle + "\"",
        "INDEX 01 00:01:00",
        "TRACK 03 AUDIO",
        "PERFORMER \"" + std::string(200, '"') + "\"",
        "INDEX 01 00:02:00",
    }));
    ASSERT_EQ(sheet.Tracks.size(), 3u);
    // The control character at the end of the title is stripped with the line's blanks.
    EXPECT_EQ(sheet.Tracks[0].Name, "01 a [31mb  c.mp3");
    EXPECT_EQ(sheet.Tracks[1].Name, "02 " + longTitle.substr(0, 247) + ".mp3");
    EXPECT_EQ(sheet.Tracks[2].Name, "03 " + std::string(248, '\'') + ".mp3");
}

TEST_F(CueSheetReaderTest, WavOutputNamesTheTracksWav)
{
    m_settings.CheckBoxSaveWAV = -1;
    EXPECT_EQ(Names(Read(test::CueText(
                  {"FILE \"a.mp3\" MP3", "TRACK 01 AUDIO", "TITLE \"S\"", "INDEX 01 00:00:00"}))),
              std::vector<std::string>{"01 S.wav"});
    m_state.WavChoiceOverride = true;
    m_state.WavChoice = false;
    EXPECT_EQ(Names(Read(test::CueText({"INDEX 01 00:00:00"}))),
              std::vector<std::string>{"01.mp3"});
}

TEST_F(CueSheetReaderTest, RefusalsName)
{
    // 100 tracks, one a second.
    std::vector<std::string> hundred{"FILE \"a.mp3\" MP3"};
    for (int t = 0; t < 100; ++t) {
        const std::string seconds = std::to_string(100 + t % 60).substr(1);
        hundred.push_back("INDEX 01 0" + std::to_string(t / 60) + ":" + seconds + ":00");
    }
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"TRACK 01 AUDIO", "INDEX 01 00:00:00", "TRACK 03 AUDIO"}, "invalid CUE file"},
        {{"TRACK 02 AUDIO"}, "invalid CUE file"},
        {{"TRACK 01 AUDIO", "TRACK 01 AUDIO", "INDEX 01 00:00:00", "TRACK 01 AUDIO"},
         "invalid CUE file"},
        {{"INDEX 01 00:00:00", "INDEX 01 04:10:48", "INDEX 01 04:10:48"},
         "invalid CUE file - bad index order"},
        {{"INDEX 01 00:00:10", "INDEX 01 00:00:00"}, "invalid CUE file - bad index order"},
        {{"INDEX 01 00:00:00", "INDEX 01 04:10:53"}, "invalid CUE file - index out of range"},
        // At the frame count itself: a track without a frame.
        {{"INDEX 01 00:00:00", "INDEX 01 04:10:50"}, "invalid CUE file - index out of range"},
        {{"INDEX 01 100:00:00"}, "invalid CUE file - index out of range"},
        // No overflow brings a time of ages back into the file.
        {{"INDEX 01 00:00:00", "INDEX 01 18446744073709551616:00:00"},
         "invalid CUE file - index out of range"},
        {{"INDEX 01 00:00:00", "INDEX 01 307445734561825860:16:00"},
         "invalid CUE file - index out of range"},
        {{"FILE \"a.mp3\" MP3", "TRACK 01 AUDIO", "INDEX 01 00:00:00", "PERFORMER \"A\"",
          "TRACK 02 AUDIO", "PERFORMER \"B\""},
         "CUE PERFORMER found after INDEX"},
        {hundred, "invalid CUE file - too many tracks"},
        {{"INDEX 01 0x:00:00"}, "'0x' is not a valid integer value"},
        {{"INDEX 01 00:-1:00"}, "'-1' is not a valid integer value"},
        {{"INDEX 01 00:00: 5"}, "' 5' is not a valid integer value"},
        {{"INDEX 01 00:00"}, "'' is not a valid integer value"},
        {{"INDEX 01 1:00:00"}, "'1:' is not a valid integer value"},
        {{"INDEX 01 1x0:00:00"}, "'1x0' is not a valid integer value"},
        {{"INDEX 01 100:0x:00"}, "'0x' is not a valid integer value"},
        {{"INDEX 01 100:00"}, "'' is not a valid integer value"},
    };
    for (const auto& [lines, refusal] : cases)
        EXPECT_EQ(Refusal(test::CueText(lines)), refusal) << test::CueText(lines);
}

// Every refusal is the loaded language's: with each text replaced by its own name, the
// refusals name their entries.
TEST_F(CueSheetReaderTest, RefusalsAreTheTextsOfTheTable)
{
    for (const MessageTextEntry& entry : MessageTextEntries(m_texts)) {
        if (entry.Text != nullptr)
            *entry.Text = entry.Name + (entry.Text->find("%s") != std::string::npos ? " %s" : "");
    }
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"TRACK 02 AUDIO"}, "InvalidCueFile"},
        {{"INDEX 01 00:00:10", "INDEX 01 00:00:00"}, "InvalidCueBadIndexOrder"},
        {{"INDEX 01 00:00:00", "INDEX 01 04:10:53"}, "InvalidCueIndexOutOfRange"},
        {{"FILE \"a.mp3\" MP3", "TRACK 01 AUDIO", "INDEX 01 00:00:00", "PERFORMER \"A\"",
          "TRACK 02 AUDIO", "PERFORMER \"B\""},
         "CuePerformerAfterIndex"},
        {{"INDEX 01 0x:00:00"}, "NotValidInteger 0x"},
    };
    for (const auto& [lines, refusal] : cases)
        EXPECT_EQ(Refusal(test::CueText(lines)), refusal) << test::CueText(lines);
    EXPECT_EQ(Refusal(std::string(CueSheetSizeLimit + 1, ' ')),
              "FileTooLargeToRead " + m_cue.string());
    const std::string missing = (m_dir / "none.cue").string();
    try {
        ReadCueSheet(missing, *m_model, m_settings, m_state, m_texts);
        ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "MessageStrings9 \"" + missing + "\" - " + std::strerror(ENOENT));
    }
}

TEST_F(CueSheetReaderTest, PerformersBeforeTheFileLineAreTheAlbums)
{
    const CueSheet sheet = Read(test::CueText(
        {"PERFORMER \"A\"", "PERFORMER \"B\"", "FILE \"a.mp3\" MP3", "INDEX 01 00:00:00"}));
    EXPECT_EQ(sheet.AlbumPerformer, "B");
    EXPECT_EQ(Names(sheet), std::vector<std::string>{"01.mp3"});
}

TEST_F(CueSheetReaderTest, MissingSheetIsAnError)
{
    try {
        ReadCueSheet((m_dir / "none.cue").string(), *m_model, m_settings, m_state, m_texts);
        FAIL() << "accepted";
    } catch (const SystemError& e) {
        EXPECT_EQ(std::string(e.what()), "Failed to open the file \"" +
                                             (m_dir / "none.cue").string() +
                                             "\" - No such file or directory");
    }
}

} // namespace
} // namespace zefrin
