/*
 * Tests the info command of zefrin-cli: its exit codes and messages, its text and JSON reports,
 * frame counts checked against ffprobe, --quick, the --max-frames limit, the settings sources and
 * their ranges, tag texts, and the damage warning. Most tests call RunCli in the same process
 * through RunInProcess, with string streams in place of stdout and stderr. Some run the built
 * program through a shell with test::RunCli, where redirections and a python3 check on a pipe are
 * needed. The suite encodes one lame file for all tests, in a folder that lasts for the whole
 * suite. Tests add their own synthetic files to that folder, each under a name of its own.
 */
#include "cli/Cli.h"
#include "cli/JsonWriter.h"
#include "core/FrameHeader.h"
#include "platform/UserSettingsStore.h"
#include "support/CliSupport.h"
#include "support/TagBuilders.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace zefrin {
namespace {

namespace fs = std::filesystem;
using test::Append;
using test::Bytes;
using test::CommandResult;
using test::Lines;
using test::ShellQuote;
using test::SynthFrameShape;

// Puts "zefrin-cli" in front as argv[0] and passes argc as the count of pointers. args is taken by
// value, so the char pointers into its strings stay valid for the whole call.
CommandResult RunInProcess(std::vector<std::string> args)
{
    args.insert(args.begin(), "zefrin-cli");
    std::vector<char*> argv;
    // data() on a non-const std::string gives the char* that argv needs; the strings belong to the
    // local copy, so the caller's vector is never touched.
    for (std::string& arg : args)
        argv.push_back(arg.data());
    std::ostringstream out, err;
    CommandResult result;
    // The exit code is RunCli's return value, since no process exits here; out and err take what
    // the program would print.
    result.ExitCode = RunCli(int(argv.size()), argv.data(), out, err);
    result.Out = out.str();
    result.Err = err.str();
    return result;
}

std::string TopLevel(const std::string& json, const std::string& key)
{
    // Gives the raw JSON text of one member, compared as written, e.g. "16381" for FrameCount.
    return test::JsonMember(json, key, 2);
}

// A member of "Display", the texts of the text form, as written.
std::string DisplayText(const std::string& json, const std::string& key)
{
    // Raw keeps the JSON quotes of a string, so callers compare with texts such as "\"CBR
    // 128Kbps\"".
    return test::ParseJson(json)["Display"][key].Raw;
}

// Fixtures shared by the tests: lame output is made once.
class InfoCommand : public ::testing::Test
{
  protected:
    // Runs once before the first test of the suite: 2 s of tone, then 0.5 s of silence, encoded at
    // a constant 128 kbit/s.
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<test::TempDir>();
        test::PcmShape pcm;
        pcm.Seconds = 2.0;
        // The trailing silence is what gives the text report its "Ending:   natural" line.
        pcm.SilenceAfter = 0.5;
        test::WritePcmWav(*s_dir / "tone.wav", pcm);
        s_lameCbr = test::EncodeWithLame(*s_dir / "tone.wav", *s_dir / "cbr.mp3", "-b 128");
    }
    // Releases the TempDir once the last test of the suite has run.
    static void TearDownTestSuite() { s_dir.reset(); }

    // Held through a pointer so the folder is made in SetUpTestSuite, not when the static is
    // initialized.
    static std::unique_ptr<test::TempDir> s_dir;
    static fs::path s_lameCbr;
};

std::unique_ptr<test::TempDir> InfoCommand::s_dir;
fs::path InfoCommand::s_lameCbr;

// Runs the real program through a shell, so the shell handles "< /dev/null" and ">/dev/full". Exit
// code 1 means a file could not be read or written, 2 a usage error and 0 success.
TEST_F(InfoCommand, ExitCodesAndMessagesOfTheBinary)
{
    const fs::path missing = *s_dir / "missing.mp3";
    const fs::path text = *s_dir / "notes.txt";
    // A text file with no MPEG header: 5000 'x' characters, then one line of text.
    std::ofstream(text) << std::string(5000, 'x') << "\nnot audio at all\n";
    const fs::path empty = *s_dir / "empty.mp3";
    // A temporary stream that creates the file with zero bytes and closes it at once.
    std::ofstream{empty};

    struct Case
    {
        std::string Arguments;
        int ExitCode;
        std::string ErrStart; // the whole text unless WholeErr is false
        bool WholeErr;
        // Only a prefix of stdout is checked; an empty OutStart checks nothing, and failures are
        // checked for empty stdout below.
        std::string OutStart;
    };
    const Case cases[] = {
        {"info " + ShellQuote(missing.string()), 1,
         "zefrin-cli: " + missing.string() + ": Failed to open the file \"" + missing.string() +
             "\" - No such file or directory.\n",
         true, ""},
        {"info " + ShellQuote(text.string()), 1,
         "zefrin-cli: " + text.string() +
             ": Failed to find a valid MPEG header - this is not an MP3 file!\n",
         true, ""},
        // A WAV file of PCM samples is no MPEG audio, whatever might look like frames in it.
        {"info " + ShellQuote((*s_dir / "tone.wav").string()), 1,
         "zefrin-cli: " + (*s_dir / "tone.wav").string() +
             ": Error analyzing this file - probably not an MPEG audio file.\n",
         true, ""},
        {"info " + ShellQuote(empty.string()), 1,
         "zefrin-cli: " + empty.string() + ": The file is empty.\n", true, ""},
        {"info - < /dev/null", 1, "zefrin-cli: (standard input): The file is empty.\n", true, ""},
        {"", 2, "zefrin-cli: no command given\nTry 'zefrin-cli --help'.\n", true, ""},
        {"info", 2, "zefrin-cli: info needs FILE|FOLDER...\nTry 'zefrin-cli info --help'.\n", true,
         ""},
        {"info --jsn " + ShellQuote(s_lameCbr.string()), 2,
         "zefrin-cli: unknown option \"--jsn\" for info; did you mean --json?\nTry 'zefrin-cli "
         "info --help'.\n",
         true, ""},
        {"info --set NoSuchSetting=1 " + ShellQuote(s_lameCbr.string()), 2,
         "zefrin-cli: Unknown setting \"NoSuchSetting\"\nTry 'zefrin-cli info --help'.\n", true,
         ""},
        {"info --max-frames 0 " + ShellQuote(s_lameCbr.string()), 2,
         "zefrin-cli: --max-frames takes a whole number from 16 to ", false, ""},
        {"--help", 0, "", true, "Usage: zefrin-cli [OPTIONS] COMMAND"},
        {"info --help", 0, "", true, "Usage: zefrin-cli info [OPTIONS] FILE|FOLDER...\n"},
        {"info " + ShellQuote(s_lameCbr.string()), 0, "", true, "Bitrate:  CBR+ 128Kbps\n"},
        {"info --json " + ShellQuote(s_lameCbr.string()) + " >/dev/full", 1,
         "zefrin-cli: " + s_lameCbr.string() + ": Failed to write the output.\n", true, ""},
    };
    // SCOPED_TRACE labels each failure with the arguments of its case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments);
        const CommandResult r = test::RunCli(c.Arguments);
        EXPECT_EQ(r.ExitCode, c.ExitCode);
        if (c.WholeErr) {
            EXPECT_EQ(r.Err, c.ErrStart);
        } else {
            // Used for --max-frames 0, where only the start of the message is fixed.
            EXPECT_EQ(r.Err.substr(0, c.ErrStart.size()), c.ErrStart) << r.Err;
        }
        EXPECT_EQ(r.Out.substr(0, c.OutStart.size()), c.OutStart);
        // A failed command prints nothing on stdout, not even part of a report. In the /dev/full
        // case, stdout never reaches the test at all.
        if (c.ExitCode != 0) {
            EXPECT_EQ(r.Out, "");
        }
    }
}

// Pipes the JSON of the real program into python3. With no pipefail, the exit code seen is that of
// python, the last command of the pipeline.
TEST_F(InfoCommand, JsonOfALameFileParsesAndCountsTheFramesAsFfprobe)
{
    // lame writes an "Info" frame first; neither the scanner nor ffprobe counts it as audio.
    const long packets = test::FfprobePacketCount(s_lameCbr);
    // 2.5 s at 44100 Hz is about 96 frames of 1152 samples, so more than 50 shows that ffprobe
    // read the file.
    ASSERT_GT(packets, 50);

    // The script prints one line whose fields are, in order: the frame count twice, the Info flag,
    // VBR, bitrates, both tags, version, layer, first key, duration, contiguous frames, first
    // offset, and the list of missing keys.
    const std::string check =
        "import json, sys\n"
        "d = json.load(sys.stdin)\n"
        "keys = ['File', 'FileSize', 'Reference', 'FrameCount', 'MissingHeaderCount',\n"
        "  'MissingHeaderFrames', 'BadCrcCount', 'FirstFrameMissing', 'FirstFramesInvalid',\n"
        "  'LastFrameIncomplete', 'ConstantBits', 'IsVariableBitrate', 'BitrateUse',\n"
        "  'HasExtraInfo', 'HasXing', 'HasInfo', 'Mp3Pro', 'EndingAbrupt', 'Id3v1Size',\n"
        "  'ApeSize', 'ApeOffset', 'LyricsSize', 'LyricsOffset', 'RiffHeaderSize', 'Id3v2',\n"
        "  'Id3v1', 'DurationMilliseconds', 'Warnings', 'Display', 'Frames']\n"
        "sub = {'Reference': ['Raw', 'Version', 'Layer', 'MpegVersion', 'LayerNumber',\n"
        "  'Bitrate', 'SampleRate', 'ChannelMode', 'HasCrc', 'FrameLength'],\n"
        "  'Display': ['Name', 'Type', 'Bitrate', 'Length', 'Id3', 'Crc', 'Ending',\n"
        "  'AverageBitrate', 'InconsistentFields']}\n"
        "missing = [k for k in keys if k not in d]\n"
        "missing += [k + '.' + s for k in sub for s in sub[k] if s not in d.get(k, {})]\n"
        "frames = d['Frames']\n"
        "joined = all(a['Offset'] + a['Length'] == b['Offset'] for a, b in zip(frames, "
        "frames[1:]))\n"
        "print(d['FrameCount'], len(frames), d['HasInfo'], d['IsVariableBitrate'],\n"
        "  d['Reference']['Bitrate'], d['Display']['Bitrate'], d['Id3v1'], d['Id3v2'],\n"
        "  d['Reference']['MpegVersion'], d['Reference']['LayerNumber'],\n"
        "  list(d)[0], d['DurationMilliseconds'] == d['FrameCount'] * 1152000 // 44100,\n"
        "  joined, frames[0]['Offset'] == d['Reference']['FrameLength'] or\n"
        "  frames[0]['Offset'] == d['Reference']['FrameLength'] - 1, missing)\n";
    const CommandResult r = test::RunCli("info --json --frames " + ShellQuote(s_lameCbr.string()) +
                                         " | python3 -c " + ShellQuote(check));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // "None None" means neither tag is present; "File" must be the first key; the empty list means
    // every expected member was found.
    EXPECT_EQ(r.Out, std::to_string(packets) + " " + std::to_string(packets) +
                         " True False 128 CBR+ 128Kbps None None 1 3 File True True True []\n");
}

TEST_F(InfoCommand, TextShowsTheSixFieldsThenThePages)
{
    // An in-process run: stderr must stay empty for a clean file.
    const CommandResult r = RunInProcess({"info", s_lameCbr.string()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    const std::vector<std::string> lines = Lines(r.Out);
    ASSERT_GT(lines.size(), 10u);
    // The six fields come first and in this order; the ASSERT above guarantees there are at least
    // six lines.
    const std::vector<std::string> head(lines.begin(), lines.begin() + 6);
    const std::vector<std::string> expected = {
        "Bitrate:  CBR+ 128Kbps",
        "Ending:   natural", // the tone ends in half a second of digital silence
        "Type:     MPEG 1 layer III 44100Hz - joint-stereo",
        "Length:   0:02",
        "ID3:      no",
        "CRC:      no",
    };
    EXPECT_EQ(head, expected);
    // The pages in the window's order.
    size_t at = 0;
    // Each heading is searched for from one past the previous hit, so the pages must appear in
    // exactly this order.
    for (const char* page :
         {"\nFrames\n", "\nErrors\n", "\nID3v1\n", "\nID3v2\n", "\nMissing FHs\n"}) {
        const size_t found = r.Out.find(page, at);
        ASSERT_NE(found, std::string::npos) << page;
        at = found + 1;
    }
    EXPECT_NE(r.Out.find("  Inconsistent header fields:\n    - none -\n"), std::string::npos);
    EXPECT_NE(r.Out.find("\nID3v1\n  Title:    - no tag found -\n  Artist:\n"), std::string::npos);
    EXPECT_NE(r.Out.find("  Last frame incomplete:    no\n"), std::string::npos);
    // The fill of the window's fixed frame table says nothing about a table sized to the file.
    EXPECT_EQ(r.Out.find("Memory usage"), std::string::npos);

    // --frames adds one line per frame at the end.
    const CommandResult listed = RunInProcess({"info", "--frames", s_lameCbr.string()});
    ASSERT_EQ(listed.ExitCode, 0) << listed.Err;
    // "\nFrame list\n" is 12 characters, so table + 12 is the start of the column titles.
    const size_t table = listed.Out.find("\nFrame list\n");
    ASSERT_NE(table, std::string::npos);
    // Everything before the table equals the plain report: --frames only appends.
    EXPECT_EQ(listed.Out.substr(0, table), r.Out);
    const std::vector<std::string> rows = Lines(listed.Out.substr(table + 12));
    const long packets = test::FfprobePacketCount(s_lameCbr);
    ASSERT_EQ(long(rows.size()), 1 + packets); // the column titles, then the frames
    // The first frame row starts with frame number 0, right-aligned in a field of 7.
    EXPECT_EQ(rows[1].substr(0, 8), "      0 ");
}

// The window's table of 16384 records holds at most 16381 frames; by default the tool's
// table fits the file.
// --quick decodes nothing: everything else is as plain info gives it, the ending left out of
// the text and the JSON alike.
TEST_F(InfoCommand, QuickLeavesOutTheEndingAndNothingElse)
{
    // The same check on the text and the JSON form, so --quick drops the ending from both.
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "text");
        std::vector<std::string> plain = {"info", s_lameCbr.string()};
        if (json)
            plain.insert(plain.begin() + 1, "--json");
        std::vector<std::string> quick = plain;
        quick.insert(quick.begin() + 1, "--quick");
        const CommandResult full = RunInProcess(plain);
        const CommandResult fast = RunInProcess(quick);
        ASSERT_EQ(full.ExitCode, 0) << full.Err;
        ASSERT_EQ(fast.ExitCode, 0) << fast.Err;
        std::string expected = full.Out;
        // The JSON loses both the Display member Ending and the top-level EndingAbrupt; the text
        // form loses its one line.
        for (const std::string& ending : json
                                             ? std::vector<std::string>{", \"Ending\": \"natural\"",
                                                                        ", \"EndingAbrupt\": false"}
                                             : std::vector<std::string>{"Ending:   natural\n"}) {
            // Only the first occurrence is removed. The exact comparison below then proves that
            // the two outputs differ in nothing else.
            const size_t at = expected.find(ending);
            ASSERT_NE(at, std::string::npos) << ending << " in " << expected;
            expected.erase(at, ending.size());
        }
        EXPECT_EQ(fast.Out, expected);
    }
}

TEST_F(InfoCommand, MaxFramesReproducesTheWindowsLimit)
{
    SynthFrameShape shape; // MPEG-1 Layer III, 128 kbit/s
    const Bytes frame = test::SynthFrame(shape);
    // 16381 frames fit a table of 16384 records, and 16382 are one too many.
    for (int frames : {16381, 16382}) {
        SCOPED_TRACE(frames);
        Bytes data;
        data.reserve(frame.size() * size_t(frames));
        for (int i = 0; i < frames; ++i)
            Append(data, frame);
        const fs::path file = *s_dir / ("frames" + std::to_string(frames) + ".mp3");
        test::WriteFileBytes(file, data);

        // --max-frames 16384 gives the tool the same limit as the window's table.
        const CommandResult limited =
            RunInProcess({"info", "--json", "--max-frames", "16384", file.string()});
        if (frames == 16381) {
            EXPECT_EQ(limited.ExitCode, 0) << limited.Err;
            EXPECT_EQ(TopLevel(limited.Out, "FrameCount"), "16381");
        } else {
            // The percentage is frames × 100 / 16383, rounded up: 16382 × 100 / 16383 is 99.99,
            // which gives 100.
            EXPECT_EQ(limited.ExitCode, 1);
            const std::string line = "File too big (100%). --max-frames sets the size of the frame "
                                     "table; without it the table fits the file.";
            EXPECT_EQ(limited.Err, "zefrin-cli: " + file.string() + ": " + line + "\n");
            // With --json the failure is a line of its own on stdout as well, in the same words.
            EXPECT_EQ(limited.Out, "{\"File\": " + JsonWriter::Quote(file.string()) +
                                       ", \"Error\": \"" + line + "\"}\n");
        }
        // Without --max-frames, both sizes pass, since the table is sized to the file.
        const CommandResult sized = RunInProcess({"info", "--json", file.string()});
        EXPECT_EQ(sized.ExitCode, 0) << sized.Err;
        EXPECT_EQ(TopLevel(sized.Out, "FrameCount"), std::to_string(frames));
    }
}

TEST_F(InfoCommand, AnHourLongFileOpens)
{
    SynthFrameShape shape;
    shape.BitrateIndex = 1;    // 32 kbit/s: 104-byte frames keep the file small
    const int frames = 140000; // 60 min 57 s at 26.122 ms a frame
    const Bytes frame = test::SynthFrame(shape);
    Bytes data;
    // 140000 frames of 104 bytes come to about 14.6 MB.
    data.reserve(frame.size() * size_t(frames));
    for (int i = 0; i < frames; ++i)
        Append(data, frame);
    const fs::path file = *s_dir / "hour.mp3";
    test::WriteFileBytes(file, data);

    const CommandResult r = RunInProcess({"info", "--json", file.string()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(TopLevel(r.Out, "FrameCount"), std::to_string(frames));
    // 60 min 57 s is shown as "1h00".
    EXPECT_EQ(DisplayText(r.Out, "Length"), "\"1h00\"");
    // 140000 frames of 1152 samples at 44100 Hz: 3657.142 s, not cut to whole seconds.
    EXPECT_EQ(TopLevel(r.Out, "DurationMilliseconds"), "3657142");

    // The "--max-frames=16384" form, with an equals sign, is accepted as well.
    const CommandResult limited = RunInProcess({"info", "--max-frames=16384", file.string()});
    // 140000 × 100 / 16383 is 854.5, rounded up to 855.
    EXPECT_EQ(limited.ExitCode, 1);
    // 140000 x 100 / 16383, rounded up.
    EXPECT_EQ(limited.Err, "zefrin-cli: " + file.string() +
                               ": File too big (855%). --max-frames sets the size of the frame "
                               "table; without it the table fits the file.\n");
}

// 1000 frames at 128 kbit/s with 5 at 160 kbit/s among them, no "Xing" frame.
fs::path WriteNearlyCbrFile(const fs::path& file)
{
    // The default shape gives the 128 kbit/s frames. Index 10 gives 160 kbit/s.
    SynthFrameShape common;
    SynthFrameShape odd;
    odd.BitrateIndex = 10;
    const Bytes usual = test::SynthFrame(common), other = test::SynthFrame(odd);
    Bytes data;
    for (int i = 0; i < 1000; ++i)
        Append(data, i % 200 == 100 ? other : usual);
    test::WriteFileBytes(file, data);
    return file;
}

// With the default smart CBR, the rescan reports CBR and counts the five odd frames as missing
// headers. Turning the setting off gives VBR and no missing headers.
TEST_F(InfoCommand, SettingsSourcesChangeTheAnalysis)
{
    const fs::path file = WriteNearlyCbrFile(*s_dir / "nearly-cbr.mp3");
    const fs::path ini = *s_dir / "Zefrin.ini";
    // The ini form: a comment line, then the [Zefrin] section with the setting turned off.
    std::ofstream(ini) << "; exported settings\n[Zefrin]\nCheckBoxSmartCBR=0\n";

    struct Case
    {
        std::vector<std::string> Options;
        const char* Bitrate;
        const char* MissingHeaders;
    };
    const Case cases[] = {
        // The rescan at the dominant bitrate turns the odd frames into missing headers.
        {{}, "\"CBR 128Kbps\"", "5"},
        {{"--set", "CheckBoxSmartCBR=0"}, "\"VBR (127.9 Kbps average)\"", "0"},
        {{"--set", "checkboxsmartcbr=0"}, "\"VBR (127.9 Kbps average)\"", "0"},
        {{"--settings", ini.string()}, "\"VBR (127.9 Kbps average)\"", "0"},
        {{"--settings", ini.string(), "--set", "CheckBoxSmartCBR=-1"}, "\"CBR 128Kbps\"", "5"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"info", "--json"};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        args.push_back(file.string());
        SCOPED_TRACE(::testing::PrintToString(c.Options));
        const CommandResult r = RunInProcess(args);
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(DisplayText(r.Out, "Bitrate"), c.Bitrate);
        EXPECT_EQ(TopLevel(r.Out, "MissingHeaderCount"), c.MissingHeaders);
    }
}

TEST_F(InfoCommand, SettingsOutOfRangeAreRefusedOnTheCommandLineAndBroughtIntoRangeFromFiles)
{
    const fs::path file = WriteNearlyCbrFile(*s_dir / "nearly-cbr-ranges.mp3");

    // Typed now: refused, as any other usage error, before the file is opened.
    const struct
    {
        const char* Assignment;
        const char* Message;
    } refused[] = {
        {"ComboBoxFadeDepth=99", "ComboBoxFadeDepth must be between 0 and 3, not 99"},
        {"SpinEditPreviewLength=0", "SpinEditPreviewLength must be between 1 and 10, not 0"},
        {"CheckBoxSmartCBR=2", "CheckBoxSmartCBR must be 0 (off), -1 or 1 (on), not 2"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Assignment);
        // The file does not exist. An exit code of 2 rather than 1 shows the setting was refused
        // before any file was opened.
        const CommandResult r = RunInProcess({"info", "--set", c.Assignment, "missing.mp3"});
        EXPECT_EQ(r.ExitCode, 2);
        // rfind with position 0 tests whether Err starts with the message.
        EXPECT_EQ(r.Err.rfind(std::string("zefrin-cli: ") + c.Message + "\n", 0), 0u) << r.Err;
        EXPECT_EQ(r.Out, "");
    }

    // Read from an ini file: brought into range with a warning each, the file's other values
    // taken as they are.
    const fs::path ini = *s_dir / "out-of-range.ini";
    // The warnings below do not follow the order of the lines here; the expected text fixes the
    // order the program uses.
    std::ofstream(ini) << "[Zefrin]\nComboBoxFadeDepth=-2\nCheckBoxSmartCBR=0\n"
                          "RadioGroupTrimAggressivity=5\n";
    const CommandResult r =
        RunInProcess({"info", "--json", "--settings", ini.string(), file.string()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // The replacement is not always the nearer bound: 5, above 0 to 2, becomes 0, while 12, above
    // 0 to 4, becomes 4 further down.
    EXPECT_EQ(r.Err, "zefrin-cli: warning: " + ini.string() +
                         ": RadioGroupTrimAggressivity: 5 is out of range (between 0 and 2), 0 is "
                         "used instead.\n"
                         "zefrin-cli: warning: " +
                         ini.string() +
                         ": ComboBoxFadeDepth: -2 is out of range (between 0 and 3), 0 is used "
                         "instead.\n");
    // The file's in-range CheckBoxSmartCBR=0 still applies, so the report says VBR.
    EXPECT_EQ(DisplayText(r.Out, "Bitrate"), "\"VBR (127.9 Kbps average)\"");
}

TEST_F(InfoCommand, JsonListsTheFirstTenMissingHeaderPlaces)
{
    // 12 frames at 160 kbit/s among 2000 at 128: few enough for the rescan at 128 kbit/s.
    SynthFrameShape odd;
    odd.BitrateIndex = 10;
    const Bytes usual = test::SynthFrame(SynthFrameShape{}), other = test::SynthFrame(odd);
    Bytes data;
    // i % 160 == 80 picks frames 80, 240, up to 1920: (1920 − 80) / 160 + 1 = 12 odd frames.
    for (int i = 0; i < 2000; ++i)
        Append(data, i % 160 == 80 ? other : usual);
    const fs::path file = *s_dir / "twelve-gaps.mp3";
    test::WriteFileBytes(file, data);

    const CommandResult r = RunInProcess({"info", "--json", file.string()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(TopLevel(r.Out, "MissingHeaderCount"), "12");
    // Each gap is recorded at the count of frames before it: 80, then 159 frames further on.
    const test::JsonValue json = test::ParseJson(r.Out);
    std::vector<std::string> places, expected;
    for (const test::JsonValue& place : json["MissingHeaderFrames"].Items)
        places.push_back(place.Raw);
    // Only the first 10 of the 12 places are listed. The odd frame at i = 240 follows 240 frames,
    // one of them missing, so it is recorded at 239 = 80 + 159.
    for (int k = 0; k < 10; ++k)
        expected.push_back(std::to_string(80 + 159 * k));
    EXPECT_EQ(places, expected);
}

// Redirects the per-user store to the suite's folder before any store is made.
TEST_F(InfoCommand, UserSettingsAreReadOnlyWhenAskedFor)
{
    // The only test of this program that makes a per-user store, so it may redirect it.
    SetUserSettingsFolderForTests(s_dir->Path() / "config");
    {
        UserSettingsStore store;
        store.WriteInteger("Zefrin", "CheckBoxSmartCBR", 0);
        store.WriteInteger("Zefrin", "ComboBoxNormlizeAt", 12);
        // Flush writes the two values out before the block ends and the store goes out of scope.
        store.Flush();
    }
    const fs::path file = WriteNearlyCbrFile(*s_dir / "nearly-cbr-user.mp3");
    // Without --user-settings the stored values are ignored, so the default smart CBR gives CBR.
    const CommandResult defaults = RunInProcess({"info", "--json", file.string()});
    const CommandResult user = RunInProcess({"info", "--json", "--user-settings", file.string()});
    ASSERT_EQ(defaults.ExitCode, 0) << defaults.Err;
    ASSERT_EQ(user.ExitCode, 0) << user.Err;
    EXPECT_EQ(DisplayText(defaults.Out, "Bitrate"), "\"CBR 128Kbps\"");
    EXPECT_EQ(DisplayText(user.Out, "Bitrate"), "\"VBR (127.9 Kbps average)\"");
    // A stored value out of range is reported with the store's place, and only when read.
    EXPECT_EQ(defaults.Err, "");
    // A new store at the redirected folder gives the Location that the warning names.
    EXPECT_EQ(user.Err, "zefrin-cli: warning: " + UserSettingsStore().Location() +
                            ": ComboBoxNormlizeAt: 12 is out of range (between 0 and 4), 4 is "
                            "used instead.\n");

    // The program itself finds the same store through the environment.
    const CommandResult binary = test::RunCommand(
        "XDG_CONFIG_HOME=" + ShellQuote((*s_dir / "config").string()) + " " +
        ShellQuote(ZEFRIN_CLI_PATH) + " info --json --user-settings " + ShellQuote(file.string()));
    ASSERT_EQ(binary.ExitCode, 0) << binary.Err;
    EXPECT_EQ(DisplayText(binary.Out, "Bitrate"), "\"VBR (127.9 Kbps average)\"");
}

// Tag texts are bytes from the file: ISO-8859-1, and possibly control characters.
TEST_F(InfoCommand, TagTextsReachTerminalAndJsonSafely)
{
    // The ID3v2 title holds a Latin-1 é and a terminal color escape. The ID3v1 title holds an
    // escape sequence ended by BEL.
    Bytes data = test::Id3v23Tag({{"TIT2", test::Latin1TextBody("Caf\xE9 \x1b[31mred")}});
    Append(data, test::ReadFileBytes(s_lameCbr));
    // Designated initializers set only the listed fields of the ID3v1 record; genre 17 is shown as
    // Rock.
    Append(data, test::Id3v1Record({.Title = "Bad\x1b]0;pwned\x07Title \"q\"",
                                    .Artist = "Sigur R\xF3s",
                                    .Year = "1999",
                                    .Genre = 17}));
    const fs::path file = *s_dir / "tagged.mp3";
    test::WriteFileBytes(file, data);

    const CommandResult text = RunInProcess({"info", file.string()});
    ASSERT_EQ(text.ExitCode, 0) << text.Err;
    // In the text form, the escape and BEL characters must not reach the terminal.
    EXPECT_EQ(text.Out.find('\x1b'), std::string::npos);
    EXPECT_EQ(text.Out.find('\x07'), std::string::npos);
    EXPECT_NE(text.Out.find("ID3:      1&2\n"), std::string::npos);
    // Latin-1 0xE9 is printed as the UTF-8 bytes C3 A9, and each control character as '?'.
    EXPECT_NE(text.Out.find("\nID3v2\n  Title:    Caf\xC3\xA9 ?[31mred\n"), std::string::npos);
    EXPECT_NE(text.Out.find("\nID3v1\n  Title:    Bad?]0;pwned?Title \"q\"\n"
                            "  Artist:   Sigur R\xC3\xB3s\n"),
              std::string::npos);
    EXPECT_NE(text.Out.find("  Genre:    Rock\n"), std::string::npos);

    // The JSON keeps the control characters as escapes: python's repr shows them as \x1b and \x07
    // once the JSON has been parsed.
    const std::string check = "import json, sys\n"
                              "d = json.load(sys.stdin)\n"
                              "print(repr(d['Id3v2']['Title']), repr(d['Id3v1']['Title']),\n"
                              "  d['Id3v1']['Artist'] == 'Sigur R\\u00f3s',\n"
                              "  d['Id3v1']['GenreName'], d['Display']['Id3'])\n";
    const CommandResult json = test::RunCli("info --json " + ShellQuote(file.string()) +
                                            " | python3 -c " + ShellQuote(check));
    ASSERT_EQ(json.ExitCode, 0) << json.Err;
    EXPECT_EQ(json.Out, "'Café \\x1b[31mred' 'Bad\\x1b]0;pwned\\x07Title \"q\"' True Rock 1&2\n");
}

// Newer tags write their texts in UTF-16 or UTF-8: shown as any other text, and the tag is
// copied into a saved file byte for byte.
TEST_F(InfoCommand, Utf16AndUtf8TagTextsAreShownAndSavedUnchanged)
{
    // "Café Ж" in UTF-16 with a little-endian mark, then big-endian without one.
    const Bytes title = {1, 0xFF, 0xFE, 'C', 0, 'a', 0, 'f', 0, 0xE9, 0, ' ', 0, 0x16, 0x04};
    // Encoding byte 2: UTF-16 big-endian with no byte-order mark, "Sós".
    const Bytes artist = {2, 0, 'S', 0, 0xF3, 0, 's'};
    // Encoding byte 3: UTF-8, here plain ASCII "2024".
    Bytes year = {3};
    Append(year, Bytes{'2', '0', '2', '4'});
    // Encoding byte 1 with FE FF: a big-endian mark before "3/9".
    const Bytes track = {1, 0xFE, 0xFF, 0, '3', 0, '/', 0, '9'};
    const Bytes tag = test::Id3v23Tag({{"TIT2", title},
                                       {"TPE1", artist},
                                       {"TYER", year},
                                       {"TRCK", track},
                                       {"TCON", test::Latin1TextBody("(17)")}},
                                      16);
    Bytes data = tag;
    Append(data, test::ReadFileBytes(s_lameCbr));
    const fs::path file = *s_dir / "utf16.mp3";
    test::WriteFileBytes(file, data);

    const CommandResult text = RunInProcess({"info", file.string()});
    ASSERT_EQ(text.ExitCode, 0) << text.Err;
    EXPECT_NE(text.Out.find("\nID3v2\n"
                            "  Title:    Caf\xC3\xA9 \xD0\x96\n"
                            "  Artist:   S\xC3\xB3s\n"
                            "  Album:\n"
                            "  Year:     2024\n"
                            "  Track:    3/9\n"
                            "  Comment:\n"
                            "  Genre:    Rock\n"),
              std::string::npos)
        << text.Out;

    const CommandResult json = RunInProcess({"info", "--json", file.string()});
    ASSERT_EQ(json.ExitCode, 0) << json.Err;
    const test::JsonValue id3v2 = test::ParseJson(json.Out)["Id3v2"];
    EXPECT_EQ(id3v2["Title"].Text, "Caf\xC3\xA9 \xD0\x96");
    EXPECT_EQ(id3v2["Artist"].Text, "S\xC3\xB3s");
    EXPECT_EQ(id3v2["Year"].Text, "2024");
    EXPECT_EQ(id3v2["Track"].Text, "3/9");
    // Genre keeps the raw "(17)", while GenreName gives the name it stands for.
    EXPECT_EQ(id3v2["Genre"].Text, "(17)");
    EXPECT_EQ(id3v2["GenreName"].Text, "Rock");

    // Reading changed nothing: the saved file starts with the same tag.
    const fs::path saved = *s_dir / "utf16-saved.mp3";
    // --begin 2 cuts the audio, yet the tag at the front is copied unchanged.
    const CommandResult save =
        test::RunCli("save --begin 2 -o " + test::Q(saved) + " " + test::Q(file));
    ASSERT_EQ(save.ExitCode, 0) << save.Err;
    const Bytes written = test::ReadFileBytes(saved);
    ASSERT_GT(written.size(), tag.size());
    // The saved file starts with exactly the bytes of the tag that was built.
    EXPECT_EQ(Bytes(written.begin(), written.begin() + std::ptrdiff_t(tag.size())), tag);
    // The source file is left byte for byte as it was written.
    EXPECT_EQ(test::ReadFileBytes(file), data);
}

// Garbage in front of the audio that holds a few frames of another stream: the analysis
// retries further in and the window would warn about the damage.
TEST_F(InfoCommand, DamageWarningGoesToStderrOrIntoTheJson)
{
    SynthFrameShape foreign;
    foreign.Layer = 2;        // Layer II: a later Layer III frame cannot continue its stream
    foreign.BitrateIndex = 9; // 160 kbit/s: 522-byte frames
    // Four frames of a Layer II stream, 2088 bytes, in front of the lame file.
    Bytes data = test::SynthStream(foreign, 4);
    Append(data, test::ReadFileBytes(s_lameCbr));
    const fs::path file = *s_dir / "damaged.mp3";
    test::WriteFileBytes(file, data);

    const std::string warning =
        "This file seems heavily damaged, at least at the beginning.\n\n"
        "Zefrin will automatically skip part of the beginning when editing and permanently "
        "delete that part if the file is saved.\n";
    // On the error stream on one line, naming the file; in the JSON as the window words it.
    const CommandResult text = RunInProcess({"info", file.string()});
    EXPECT_EQ(text.ExitCode, 0);
    // On stderr the warning is one line: the blank line between its two sentences becomes a single
    // space.
    EXPECT_EQ(text.Err, "zefrin-cli: warning: " + file.string() +
                            ": This file seems heavily damaged, at least at the beginning. "
                            "Zefrin will automatically skip part of the beginning when editing "
                            "and permanently delete that part if the file is saved.\n");
    EXPECT_NE(text.Out.find("  First frames invalid:     yes\n"), std::string::npos);

    const CommandResult json = RunInProcess({"info", "--json", file.string()});
    EXPECT_EQ(json.ExitCode, 0);
    // With --json the warning goes into the report only, and stderr stays empty.
    EXPECT_EQ(json.Err, "");
    EXPECT_NE(json.Out.find("\"Warnings\": [\"This file seems heavily damaged, at least at "
                            "the beginning.\\u000a\\u000aZefrin will"),
              std::string::npos)
        << json.Out.substr(0, 2000);
    ASSERT_EQ(test::ParseJson(json.Out)["Warnings"].Items.size(), 1u);
    // Once parsed, the JSON text is the warning with its two newlines, exactly as the window words
    // it.
    EXPECT_EQ(test::ParseJson(json.Out)["Warnings"].Items[0].Text, warning);
}

} // namespace
} // namespace zefrin
