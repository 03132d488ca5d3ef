#include "support/CliSupport.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace zefrin {
namespace {

namespace fs = std::filesystem;
using test::CommandResult;
using test::JsonMember;
using test::JsonNumber;
using test::Q;
using test::RunCli;
using test::ShellQuote;

std::string FfprobeFormat(const fs::path& path)
{
    const CommandResult r =
        test::RunCommand("ffprobe -v error -show_entries format=format_name:stream=codec_name "
                         "-of default=noprint_wrappers=1:nokey=1 " +
                         Q(path));
    return r.Out;
}

// A 3 s tone between half a second of digital silence at either end, made by lame once.
class SaveCommand : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<test::TempDir>();
        test::PcmShape pcm;
        pcm.Seconds = 3.0;
        pcm.SilenceBefore = 0.5;
        pcm.SilenceAfter = 0.5;
        s_source = test::MakeMp3(*s_dir, "tone", pcm, "-b 128");
        s_frames = test::FfprobePacketCount(s_source);
        s_sourceBytes = test::ReadFileBytes(s_source);
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    void TearDown() override
    {
        // No test may change the shared source, whatever it asks the tool to do.
        EXPECT_EQ(test::ReadFileBytes(s_source), s_sourceBytes);
    }

    // A copy of the source for a test that saves in place.
    fs::path Copy(const std::string& name) const
    {
        const fs::path copy = m_dir / name;
        fs::copy_file(s_source, copy);
        return copy;
    }

    static std::unique_ptr<test::TempDir> s_dir;
    static fs::path s_source;
    static long s_frames; // as ffprobe counts them; the scanner agrees (see the info tests)
    static test::Bytes s_sourceBytes;
    test::TempDir m_dir;
};

std::unique_ptr<test::TempDir> SaveCommand::s_dir;
fs::path SaveCommand::s_source;
long SaveCommand::s_frames = 0;
test::Bytes SaveCommand::s_sourceBytes;

// The length Save puts into a file name for a number of 44.1 kHz Layer III frames (< 1 h).
std::string LengthInName(long frames)
{
    const long seconds = frames * 1152 / 44100;
    const std::string twoDigits = std::to_string(100 + seconds % 60).substr(1);
    return std::to_string(seconds / 60) + "m " + twoDigits + "s";
}

// Frames of one second at 44.1 kHz as a time spin turns it into frames: 44100 / 1152 rounded up.
constexpr long FramesOfOneSecond = 39;

TEST_F(SaveCommand, UsageErrorsNameTheProblemAndWriteNothing)
{
    ASSERT_GT(s_frames, 100);
    const fs::path out = m_dir / "out.mp3";
    const std::string file = Q(s_source) + " ";
    const long seconds = s_frames * 1152 / 44100;
    struct Case
    {
        std::string Arguments;
        std::string Message;
    };
    const Case cases[] = {
        {"save " + file, "save needs either -o OUT (Save As) or --in-place (Save)"},
        {"save --in-place -o " + Q(out) + " " + file,
         "save needs either -o OUT (Save As) or --in-place (Save)"},
        {"save --in-place -n " + file,
         "--no-clobber keeps an existing OUT; Save (--in-place) has none"},
        {"save --in-place --wav --set CheckBoxSaveWAV=0 " + file,
         "--wav and --set CheckBoxSaveWAV both choose the file type of Save; give one of them"},
        {"save --wav --mp3 -o " + Q(out) + " " + file,
         "--wav and --mp3 choose the same file type; give one of them"},
        {"save --begin 3 --begin-time 1 -o " + Q(out) + " " + file,
         "--begin and --begin-time both set the same trimming point; give one of them"},
        {"save --auto-trim --end-time 1 -o " + Q(out) + " " + file,
         "--auto-trim sets both trimming points; it cannot be combined with --end-time"},
        {"save --begin -1 -o " + Q(out) + " " + file,
         "--begin takes a whole number from 0 to 2147483647, not \"-1\""},
        {"save --begin " + std::to_string(s_frames + 1) + " -o " + Q(out) + " " + file,
         "--begin " + std::to_string(s_frames + 1) + " is beyond the " + std::to_string(s_frames) +
             " frames of the file"},
        {"save --begin 100 --end-time 2 -o " + Q(out) + " " + file,
         // Two seconds are 77 frames: 88200 / 1152 rounded up.
         "--begin and --end-time together trim 177 frames, but the file has " +
             std::to_string(s_frames)},
        {"save --end-time " + std::to_string(seconds + 1) + " -o " + Q(out) + " " + file,
         "--end-time " + std::to_string(seconds + 1) + " is beyond the " + std::to_string(seconds) +
             " seconds of the file"},
        {"save --gain 9 -o " + Q(out) + " " + file,
         "--gain takes a whole number from -8 to 8, not \"9\""},
        {"save --gain +x -o " + Q(out) + " " + file,
         "--gain takes a whole number from -8 to 8, not \"+x\""},
        {"save --gain -2 --normalize -o " + Q(out) + " " + file,
         "--gain and --normalize both set the amplification; give one of them"},
        {"save --fade-out 33 -o " + Q(out) + " " + file,
         "--fade-out takes a whole number from 0 to 32, not \"33\""},
        {"analyse --end x " + file, "--end takes a whole number from 0 to 2147483647, not \"x\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments);
        test::ExpectUsageError(RunCli(c.Arguments), c.Message, test::CommandOf(c.Arguments));
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(SaveCommand, SaveAsKeepsTheFramesBetweenTheTrimmingPoints)
{
    struct Case
    {
        std::string Options;
        long Begin; // -1: found by the silence detection
        long End;
        long Added = 0; // silent frames
    };
    const Case cases[] = {
        {"", 0, 0},
        {"--begin 10 --end 20", 10, 20},
        {"--begin-time 1 --end 5", FramesOfOneSecond, 5},
        {"--auto-trim", -1, -1},
        // The settings apply as given: the reset of the add-silence lists at opening
        // (CheckBoxResetAddSilenceWhenOpen, on by default) is the window's, not the tool's.
        // Entry 10 is one second, 38 whole frames.
        {"--begin 10 --set ComboBoxAddSilenceBeginning=10", 10, 0, 38},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Options);
        const fs::path out = m_dir / "trimmed.mp3";
        const CommandResult r =
            RunCli("save --json " + c.Options + " -o " + Q(out) + " " + Q(s_source));
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(r.Err, "");
        EXPECT_EQ(JsonMember(r.Out, "Output"), "\"" + out.string() + "\"");
        const long begin = JsonNumber(r.Out, "Begin"), end = JsonNumber(r.Out, "End");
        if (c.Begin >= 0) {
            EXPECT_EQ(begin, c.Begin);
            EXPECT_EQ(end, c.End);
        } else {
            // Half a second of silence is 19 frames at either end; the beginning gives a few
            // back to the first kept frame's bit reservoir.
            EXPECT_GT(begin, 5);
            EXPECT_LE(begin, 21);
            EXPECT_GT(end, 5);
            EXPECT_LE(end, 21);
        }
        EXPECT_EQ(test::FfprobePacketCount(out), s_frames - begin - end + c.Added);
        EXPECT_EQ(JsonNumber(r.Out, "OutputFrameCount"), s_frames - begin - end + c.Added);
        const long size = long(fs::file_size(out));
        EXPECT_EQ(JsonNumber(r.Out, "PredictedSize"), size);
        EXPECT_EQ(JsonNumber(r.Out, "ActualSize"), size);
        fs::remove(out);
    }
}

TEST_F(SaveCommand, TextReportNamesTheFileAndBothSizes)
{
    const fs::path out = m_dir / "t.mp3";
    const CommandResult r = RunCli("save --begin 2 --gain -3 -o " + Q(out) + " " + Q(s_source));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::string size = std::to_string(fs::file_size(out));
    EXPECT_EQ(r.Out, "Written:          " + out.string() +
                         "\n"
                         "Trimmed:          2 frames at the beginning, 0 at the end\n"
                         "Amplification:    -3 (-4.5dB)\n"
                         "Output frames:    " +
                         std::to_string(s_frames - 2) +
                         "\n"
                         "Type:             MP3\n"
                         "Predicted size:   " +
                         size + " bytes\nActual size:      " + size + " bytes\n");
}

TEST_F(SaveCommand, SaveInPlaceRewritesTheFileAndSavingAgainChangesNothing)
{
    const fs::path file = Copy("song.mp3");
    const CommandResult first = RunCli("save --json --in-place --begin 10 " + Q(file));
    ASSERT_EQ(first.ExitCode, 0) << first.Err;
    EXPECT_EQ(JsonMember(first.Out, "Output"), "\"" + file.string() + "\"");
    EXPECT_EQ(JsonMember(first.Out, "NothingToChange"), "false");
    EXPECT_EQ(test::FfprobePacketCount(file), s_frames - 10);
    EXPECT_EQ(JsonNumber(first.Out, "ActualSize"), long(fs::file_size(file)));
    EXPECT_EQ(JsonNumber(first.Out, "PredictedSize"), long(fs::file_size(file)));

    // Without an ID3v1 record to keep, a saved file has nothing left to change.
    const test::Bytes saved = test::ReadFileBytes(file);
    const CommandResult again = RunCli("save --in-place --set RadioButtonID3Remove=0 " + Q(file));
    ASSERT_EQ(again.ExitCode, 0) << again.Err;
    EXPECT_EQ(again.Out.substr(0, 18 + file.string().size() + 21),
              "Unchanged:        " + file.string() + " (nothing to change)\n");
    EXPECT_EQ(test::ReadFileBytes(file), saved);

    // With CheckBoxSave_WithTime the saved file takes its length into its name.
    const CommandResult renamed =
        RunCli("save --json --in-place --end-time 1 --set CheckBoxSave_WithTime=-1 " + Q(file));
    ASSERT_EQ(renamed.ExitCode, 0) << renamed.Err;
    const fs::path named =
        m_dir / ("song (" + LengthInName(s_frames - 10 - FramesOfOneSecond) + ").mp3");
    EXPECT_EQ(JsonMember(renamed.Out, "Output"), "\"" + named.string() + "\"");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(JsonNumber(renamed.Out, "ActualSize"), long(fs::file_size(named)));
}

// The window asks before it saves a .wav file that has a WAV header without one. The tool
// asks nobody: it writes such a file only when told which of the two it is to be.
TEST_F(SaveCommand, SavingAWavFileInPlaceNeedsTheTypeSaid)
{
    const fs::path wav = m_dir / "song.wav";
    const CommandResult made = RunCli("save --wav -o " + Q(wav) + " " + Q(s_source));
    ASSERT_EQ(made.ExitCode, 0) << made.Err;
    EXPECT_EQ(FfprobeFormat(wav), "mp3\nwav\n");
    const test::Bytes wrapped = test::ReadFileBytes(wav);

    const CommandResult refused = RunCli("save --in-place " + Q(wav));
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_NE(refused.Err.find("--mp3 saves it without the header, --wav keeps the header"),
              std::string::npos)
        << refused.Err;
    EXPECT_EQ(test::ReadFileBytes(wav), wrapped);

    const CommandResult kept = RunCli("save --in-place --wav --gain 1 " + Q(wav));
    ASSERT_EQ(kept.ExitCode, 0) << kept.Err;
    EXPECT_EQ(FfprobeFormat(wav), "mp3\nwav\n");

    const CommandResult saved = RunCli("save --in-place --mp3 " + Q(wav));
    ASSERT_EQ(saved.ExitCode, 0) << saved.Err;
    EXPECT_EQ(saved.Err, "zefrin-cli: warning: " + wav.string() +
                             ": The file 'song.wav' is going to be saved without its WAV header, "
                             "under its .wav name. Such a file may need to be renamed to .mp3 "
                             "before it plays.\n");
    EXPECT_EQ(FfprobeFormat(wav), "mp3\nmp3\n");
    EXPECT_EQ(test::FfprobePacketCount(wav), s_frames);
}

TEST_F(SaveCommand, SaveAsRefusesTheSourceHoweverItIsSpelt)
{
    const fs::path folder = s_source.parent_path();
    fs::create_directories(folder / "x");
    const fs::path symlink = m_dir / "link.mp3";
    const fs::path hardLink = m_dir / "hard.mp3";
    fs::create_symlink(s_source, symlink);
    fs::create_hard_link(s_source, hardLink);
    struct Case
    {
        std::string Name;
        std::string Output;
    };
    const Case cases[] = {
        {"dot-dot", Q(folder / "x" / ".." / "tone.mp3")},
        {"symbolic link", Q(symlink)},
        {"hard link", Q(hardLink)},
        // The name Save As proposes in the source's own folder is the source's name.
        {"folder", Q(folder) + " --set CheckBoxSaveAs_WithTime=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const CommandResult r = RunCli("save --begin 5 -o " + c.Output + " " + Q(s_source));
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_EQ(r.Err, "zefrin-cli: " + s_source.string() +
                             ": -o cannot be the file being saved (--in-place rewrites it)\n");
        EXPECT_EQ(r.Out, "");
    }
}

TEST_F(SaveCommand, SaveAsIntoAFolderUsesTheProposedName)
{
    const std::string length = LengthInName(s_frames - FramesOfOneSecond);
    struct Case
    {
        std::string Options;
        std::string Name;
        std::string Format; // ffprobe's codec and container
    };
    const Case cases[] = {
        // The name is kept; the window's proposal with the length comes with --with-time.
        {"--with-time", "tone (" + length + ").mp3", "mp3\nmp3\n"},
        {"--with-time --wav", "tone (" + length + ").wav", "mp3\nwav\n"},
        {"--set CheckBoxSaveAs_WithTime=-1", "tone.mp3", "mp3\nmp3\n"},
        {"", "tone.mp3", "mp3\nmp3\n"},
        // The dialog's type wins over the setting.
        {"--set CheckBoxSaveAs_WithTime=0 --set CheckBoxSaveWAV=-1 --mp3", "tone.mp3",
         "mp3\nmp3\n"},
        {"--set CheckBoxSaveAs_WithTime=0 --set CheckBoxSaveWAV=-1", "tone.wav", "mp3\nwav\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Options);
        const fs::path folder = m_dir / "out";
        fs::create_directory(folder);
        const CommandResult r = RunCli("save --json --begin-time 1 " + c.Options + " -o " +
                                       Q(folder) + " " + Q(s_source));
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        const fs::path expected = folder / c.Name;
        EXPECT_EQ(JsonMember(r.Out, "Output"), "\"" + expected.string() + "\"");
        ASSERT_TRUE(fs::exists(expected));
        EXPECT_EQ(FfprobeFormat(expected), c.Format);
        EXPECT_EQ(JsonNumber(r.Out, "ActualSize"), long(fs::file_size(expected)));
        EXPECT_EQ(JsonNumber(r.Out, "PredictedSize"), long(fs::file_size(expected)));
        fs::remove_all(folder);
    }
}

TEST_F(SaveCommand, GainAndFadesChangeTheDecodedAudio)
{
    const fs::path plain = m_dir / "plain.mp3";
    ASSERT_EQ(RunCli("save --gain 0 -o " + Q(plain) + " " + Q(s_source)).ExitCode, 0);
    const std::vector<int16_t> reference = test::DecodeWithMpg123(plain);
    const int tonePeak = test::PeakSample(reference, 1.0, 3.0);
    ASSERT_GT(tonePeak, 6000);

    // Four steps of 1.5 dB double the amplitude; the default comes from the settings.
    for (const std::string options : {"--gain 4", "--set TrackBarDefaultAmplification=4"}) {
        SCOPED_TRACE(options);
        const fs::path louder = m_dir / "louder.mp3";
        const CommandResult r = RunCli("save " + options + " -o " + Q(louder) + " " + Q(s_source));
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(fs::file_size(louder), fs::file_size(plain));
        const int peak = test::PeakSample(test::DecodeWithMpg123(louder), 1.0, 3.0);
        EXPECT_NEAR(double(peak) / tonePeak, 2.0, 0.04);
    }

    // Fades of 2.1 s: the first or the last half of the file, lowered by 30 dB at its end
    // and less further in; the other half keeps its level.
    struct Case
    {
        const char* Option;
        bool BeginQuieter;
    };
    for (const Case c : {Case{"--fade-in 11", true}, Case{"--fade-out 11", false}}) {
        SCOPED_TRACE(c.Option);
        const fs::path faded = m_dir / "faded.mp3";
        ASSERT_EQ(RunCli(std::string("save ") + c.Option + " -o " + Q(faded) + " " + Q(s_source))
                      .ExitCode,
                  0);
        const std::vector<int16_t> pcm = test::DecodeWithMpg123(faded);
        const int begin = test::PeakSample(pcm, 0.6, 1.0), end = test::PeakSample(pcm, 3.0, 3.4);
        EXPECT_NEAR(c.BeginQuieter ? end : begin, tonePeak, tonePeak / 50);
        EXPECT_LT(c.BeginQuieter ? begin : end, tonePeak / 2);
    }
}

TEST_F(SaveCommand, VolumeOptionsOnALayerIIFileAreRefused)
{
    const fs::path mp2 =
        test::EncodeWithTwolame(s_source.parent_path() / "tone.wav", m_dir / "tone.mp2", "");
    const fs::path out = m_dir / "out.mp2";
    const CommandResult gain = RunCli("save --gain 2 -o " + Q(out) + " " + Q(mp2));
    test::ExpectUsageError(gain, "--gain changes the volume of MPEG Layer III files only", "save");
    const CommandResult normalize = RunCli("save --normalize -o " + Q(out) + " " + Q(mp2));
    EXPECT_EQ(normalize.ExitCode, 1);
    EXPECT_EQ(normalize.Err, "zefrin-cli: " + mp2.string() +
                                 ": Unable to determine the volume (the file needs to be MPEG "
                                 "layer III)\n");
    EXPECT_FALSE(fs::exists(out));
    // Trimming works on every layer.
    const CommandResult trimmed = RunCli("save --begin 3 -o " + Q(out) + " " + Q(mp2));
    ASSERT_EQ(trimmed.ExitCode, 0) << trimmed.Err;
    EXPECT_EQ(test::FfprobePacketCount(out), test::FfprobePacketCount(mp2) - 3);
}

// -o - gives standard output the bytes -o FILE writes (the LAME tag at the start carries the
// CRC of the audio after it), and - reads standard input; the temporary copies go in the end,
// also when the command fails.
TEST_F(SaveCommand, StandardInputAndOutputGiveTheBytesOfFiles)
{
    const fs::path temporary = m_dir / "tmp";
    fs::create_directory(temporary);
    const std::string env = "TMPDIR=" + Q(temporary) + " ";
    const std::string edits = "save --begin-time 0.5 --end 3 --gain 2 --fade-out 1.5s ";
    const fs::path file = m_dir / "file.mp3";
    const CommandResult toFile = RunCli(edits + "-o " + Q(file) + " " + Q(s_source));
    ASSERT_EQ(toFile.ExitCode, 0) << toFile.Err;
    EXPECT_NE(toFile.Out.find("Fade-out:         1.5s (position 9)\n"), std::string::npos)
        << toFile.Out;

    const fs::path piped = m_dir / "piped.mp3";
    const CommandResult toOutput = test::RunCommand(env + test::CliProgram() + " " + edits +
                                                    "-o - " + Q(s_source) + " > " + Q(piped));
    ASSERT_EQ(toOutput.ExitCode, 0) << toOutput.Err;
    EXPECT_EQ(test::ReadFileBytes(piped), test::ReadFileBytes(file));
    // The report, on the error stream, names standard output and the size it got.
    EXPECT_EQ(toOutput.Err.rfind("Written:          (standard output)\n", 0), 0u) << toOutput.Err;
    EXPECT_NE(toOutput.Err.find("Actual size:      " + std::to_string(fs::file_size(file))),
              std::string::npos)
        << toOutput.Err;

    const fs::path fromInput = m_dir / "from-input.mp3";
    const CommandResult fromStdin = test::RunCommand(env + test::CliProgram() + " " + edits +
                                                     "-o " + Q(fromInput) + " - < " + Q(s_source));
    ASSERT_EQ(fromStdin.ExitCode, 0) << fromStdin.Err;
    EXPECT_EQ(test::ReadFileBytes(fromInput), test::ReadFileBytes(file));
    const CommandResult both = test::RunCommand(env + test::CliProgram() + " " + edits +
                                                "-o - - < " + Q(s_source) + " > " + Q(piped));
    ASSERT_EQ(both.ExitCode, 0) << both.Err;
    EXPECT_EQ(test::ReadFileBytes(piped), test::ReadFileBytes(file));

    const CommandResult notAudio = test::RunCommand(env + test::CliProgram() + " info - < " +
                                                    Q(s_source.parent_path() / "tone.wav"));
    EXPECT_EQ(notAudio.ExitCode, 1);
    EXPECT_EQ(notAudio.Err.rfind("zefrin-cli: (standard input): ", 0), 0u) << notAudio.Err;
    EXPECT_TRUE(test::Listing(temporary).empty());

    test::ExpectUsageError(RunCli("save --in-place - < " + Q(s_source)),
                           "--in-place cannot rewrite the standard input; use -o OUT", "save");
}

// A dry run reports what the save would write, and writes nothing at all.
TEST_F(SaveCommand, DryRunPredictsTheSaveAndWritesNothing)
{
    const fs::path song = Copy("song.mp3");
    const fs::path folder = m_dir / "out";
    fs::create_directory(folder);
    struct Case
    {
        std::string Output;
        fs::path Written;
    };
    const Case cases[] = {
        {"-o " + Q(m_dir / "new.mp3"), m_dir / "new.mp3"},
        {"-o " + Q(folder) + " --set CheckBoxSaveAs_WithTime=0", folder / "song.mp3"},
        {"--in-place", song},
        // The second trim of the song: its length goes into its name.
        {"--in-place --set CheckBoxSave_WithTime=-1",
         m_dir / ("song (" + LengthInName(s_frames - 2 * 29) + ").mp3")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Output);
        const std::string edits = "save --begin-time 1:00.5 --fade-in 2.1s " + c.Output + " ";
        const std::vector<std::string> before = test::Listing(m_dir.Path());
        const test::Bytes songBytes = test::ReadFileBytes(song);
        const CommandResult dry =
            RunCli(edits.substr(0, 5) + "--dry-run " + edits.substr(5) + Q(song));
        EXPECT_EQ(dry.ExitCode, 2) << "a minute is beyond the file: " << dry.Err;

        const std::string fits = "save --begin-time 0.75 --fade-in 2.1s " + c.Output + " ";
        const CommandResult planned = RunCli("save --dry-run --json" + fits.substr(4) + Q(song));
        ASSERT_EQ(planned.ExitCode, 0) << planned.Err;
        EXPECT_EQ(test::Listing(m_dir.Path()), before);
        EXPECT_TRUE(test::Listing(folder).empty());
        EXPECT_EQ(test::ReadFileBytes(song), songBytes);
        EXPECT_EQ(JsonMember(planned.Out, "Output"), "\"" + c.Written.string() + "\"");
        EXPECT_EQ(JsonMember(planned.Out, "DryRun"), "true");
        EXPECT_EQ(JsonMember(planned.Out, "FadeIn"), "11");
        EXPECT_EQ(JsonMember(planned.Out, "FadeInDuration"), "\"2.1s\"");
        EXPECT_EQ(JsonMember(planned.Out, "ActualSize"), "<missing ActualSize>");

        const CommandResult text = RunCli("save --dry-run" + fits.substr(4) + Q(song));
        EXPECT_EQ(text.Out.rfind("Would write:      " + c.Written.string() + "\n", 0), 0u)
            << text.Out;
        EXPECT_EQ(text.Out.find("Actual size:"), std::string::npos);

        const CommandResult saved = RunCli("save --json" + fits.substr(4) + Q(song));
        ASSERT_EQ(saved.ExitCode, 0) << saved.Err;
        EXPECT_EQ(JsonMember(saved.Out, "Output"), JsonMember(planned.Out, "Output"));
        EXPECT_EQ(JsonNumber(planned.Out, "PredictedSize"), JsonNumber(saved.Out, "ActualSize"));
        EXPECT_EQ(JsonNumber(planned.Out, "OutputFrameCount"),
                  JsonNumber(saved.Out, "OutputFrameCount"));
        // 0.75 s are 28.7 frames, taken up to 29.
        EXPECT_EQ(JsonNumber(saved.Out, "Begin"), 29);
        fs::remove(m_dir / "new.mp3");
        fs::remove(folder / "song.mp3");
    }
}

// A save that would keep no frame of the audio writes nothing and fails, whatever the trimming
// points came from; a batch goes on with the other files and fails at the end.
TEST_F(SaveCommand, ASaveThatKeepsNoAudioIsRefusedAndABatchGoesOn)
{
    const std::string refusal =
        "The trimming points keep no audio frame of the file: nothing was saved";
    const fs::path out = m_dir / "out.mp3";
    for (const std::string& points :
         {"--begin " + std::to_string(s_frames), "--end " + std::to_string(s_frames),
          "--begin 10 --end " + std::to_string(s_frames - 10)}) {
        SCOPED_TRACE(points);
        const CommandResult refused =
            RunCli("save " + points + " -o " + Q(out) + " " + Q(s_source));
        EXPECT_EQ(refused.ExitCode, 1);
        EXPECT_NE(refused.Err.find(refusal), std::string::npos) << refused.Err;
        EXPECT_FALSE(fs::exists(out));
    }

    // A file of digital silence has no frame left after the silence is trimmed.
    const fs::path music = m_dir / "music";
    fs::create_directory(music);
    test::PcmShape silence;
    silence.Seconds = 2.0;
    silence.Amplitude = 0;
    test::TempDir work;
    fs::copy_file(test::MakeMp3(work, "silent", silence, "-b 128"), music / "a-silent.mp3");
    const test::Bytes silent = test::ReadFileBytes(music / "a-silent.mp3");
    fs::copy_file(s_source, music / "b-tone.mp3");
    const CommandResult batch = RunCli("save --auto-trim --in-place " + Q(music));
    EXPECT_EQ(batch.ExitCode, 1);
    EXPECT_NE(batch.Err.find("zefrin-cli: " + (music / "a-silent.mp3").string() + ": " + refusal),
              std::string::npos)
        << batch.Err;
    EXPECT_EQ(test::ReadFileBytes(music / "a-silent.mp3"), silent);
    EXPECT_LT(test::FfprobePacketCount(music / "b-tone.mp3"), s_frames);
}

// Off by default in the window's tradition, CheckBoxNoExtraInfoInMPEG2 leaves an MPEG-2
// output without its "Xing"/"Info" frame, so that players may misjudge its length and seamless
// cuts cannot be hidden: the tool says so once, naming the setting.
TEST_F(SaveCommand, AnMpeg2FileLosingItsExtraInformationFrameIsWarnedOfOnce)
{
    test::PcmShape pcm;
    pcm.SampleRate = 22050;
    pcm.Seconds = 2.0;
    const fs::path mpeg2 = test::MakeMp3(m_dir, "mpeg2", pcm, "-b 64");
    ASSERT_FALSE(mpeg2.empty());
    const fs::path out = m_dir / "out.mp3";
    struct Case
    {
        std::string Options;
        const char* Said; // in the one warning; nullptr: no warning
    };
    const Case cases[] = {
        {"", "the extra-information frame of this MPEG-2 file is left out"},
        {"--seamless --begin 10", "and --seamless is ignored"},
        {"--set CheckBoxNoExtraInfoInMPEG2=0 --seamless --begin 10", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Options);
        const CommandResult r = RunCli("save " + c.Options + " -o " + Q(out) + " " + Q(mpeg2));
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        size_t warnings = 0;
        for (const std::string& line : test::Lines(r.Err))
            warnings += line.starts_with("zefrin-cli: warning: ") ? 1 : 0;
        EXPECT_EQ(warnings, c.Said != nullptr ? 1u : 0u) << r.Err;
        if (c.Said != nullptr) {
            EXPECT_NE(r.Err.find("zefrin-cli: warning: " + mpeg2.string() +
                                 ": CheckBoxNoExtraInfoInMPEG2 is on: "),
                      std::string::npos)
                << r.Err;
            EXPECT_NE(r.Err.find(c.Said), std::string::npos) << r.Err;
        }
        fs::remove(out);
    }
}

// Save puts a new file in the old one's place: its other names (hard links) keep the old
// content, which is said; and the folder must take the new file, which is said instead of a
// "Permission denied" about a file the user may write.
TEST_F(SaveCommand, SaveInPlaceTellsOfOtherNamesAndOfAFolderItCannotWrite)
{
    const fs::path file = Copy("song.mp3");
    const fs::path other = m_dir / "other name.mp3";
    fs::create_hard_link(file, other);
    const CommandResult linked = RunCli("save --in-place --gain 1 " + Q(file));
    ASSERT_EQ(linked.ExitCode, 0) << linked.Err;
    EXPECT_EQ(linked.Err, "zefrin-cli: warning: " + file.string() +
                              ": other names of this file keep the old content (2 links)\n");
    EXPECT_EQ(test::ReadFileBytes(other), s_sourceBytes);
    EXPECT_NE(test::ReadFileBytes(file), s_sourceBytes);
    // The saved file has a name of its own now: nothing more to say.
    const CommandResult alone = RunCli("save --json --in-place --gain 1 " + Q(file));
    ASSERT_EQ(alone.ExitCode, 0) << alone.Err;
    EXPECT_EQ(JsonMember(alone.Out, "Warnings"), "[]");

    const std::optional<std::string> runAs = test::NotAsRoot(m_dir.Path());
    if (!runAs)
        GTEST_SKIP() << "root writes into every folder, and setpriv is missing";
    const fs::path locked = m_dir / "locked";
    fs::create_directory(locked);
    const fs::path song = locked / "song.mp3";
    fs::copy_file(s_source, song);
    fs::permissions(song, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec |
                                             fs::perms::others_exec));
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    const CommandResult refused =
        test::RunCommand(*runAs + test::CliProgram() + " save --in-place --gain 1 " + Q(song));
    // A dry run refuses it as the save does.
    const CommandResult dryRun = test::RunCommand(*runAs + test::CliProgram() +
                                                  " save --dry-run --in-place --gain 1 " + Q(song));
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(dryRun.ExitCode, 1);
    EXPECT_EQ(dryRun.Err, refused.Err);
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_NE(refused.Err.find("Can't change file - the folder \"" +
                               fs::canonical(locked).string() +
                               "\" must be writable for a safe save"),
              std::string::npos)
        << refused.Err;
    EXPECT_NE(refused.Err.find("; -o OUT writes it to another folder."), std::string::npos)
        << refused.Err;
    EXPECT_EQ(refused.Err.find("Permission denied"), std::string::npos) << refused.Err;
    EXPECT_EQ(test::ReadFileBytes(song), s_sourceBytes);
}

} // namespace
} // namespace zefrin
