/*
 * Checks that zefrin-cli's analyse command reports what the engine itself computes for the same
 * frames and settings. EngineAutoVolume opens an MP3 through a frame decoder and level analyser,
 * then analyses the frames kept between the begin and end cuts. The fixture builds a quiet and a
 * loud tone once per suite, each with half a second of silence on both sides, in a temporary
 * folder that lives until the suite is torn down. The tests compare the JSON and text output with
 * the engine's result, check the exit codes and messages of failed runs, and check that save
 * --normalize writes the same bytes as save --gain at the proposed position.
 */
#include "audio/DecoderLevelAnalyser.h"
#include "audio/VolumeAnalysis.h"
#include "core/OpenFile.h"
#include "edit/Fades.h"
#include "platform/Mp3FrameDecoder.h"
#include "settings/SettingsTable.h"
#include "support/CliSupport.h"
#include "support/TestSupport.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

namespace zefrin {
namespace {

namespace fs = std::filesystem;
using test::CommandResult;
using test::JsonMember;
using test::RunCli;
using test::ShellQuote;

// What the Auto button computes, straight from the engine: open, then analyse the kept frames.
NormalisationResult EngineAutoVolume(const fs::path& file, int begin, int end,
                                     const SettingsRecord& settings)
{
    const MessageTexts texts;
    NullEventPump pump;
    const EngineContext context{settings, texts, pump};
    auto model = std::make_unique<StreamModel>();
    Mp3FrameDecoder decoder;
    DecoderLevelAnalyser levels(decoder);
    // OpenFile must run first because it fills Info.FrameCount. The next call uses it to turn the
    // number of frames cut from the end into a frame position: with 120 frames and end 40,
    // analysis stops at 80.
    OpenFile(*model, context, file.string(), levels);
    NormalisationResult result;
    AnalyseVolume(*model, context, decoder, file.string(), begin, model->Info.FrameCount - end,
                  false, &result);
    return result;
}

class AnalyseCommand : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // The files are made once for every test in the suite. Resetting s_dir in
        // TearDownTestSuite deletes the folder and both MP3s.
        s_dir = std::make_unique<test::TempDir>();
        test::PcmShape pcm;
        pcm.Seconds = 3.0;
        pcm.SilenceBefore = 0.5;
        pcm.SilenceAfter = 0.5;
        s_quiet = test::MakeMp3(*s_dir, "quiet", pcm, "-b 128");
        // pcm still holds the silences and length set above, so the two files differ only in
        // level.
        pcm.Amplitude = 30000; // about -0.8 dBFS: above the default target of -3 dB
        s_loud = test::MakeMp3(*s_dir, "loud", pcm, "-b 128");
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    static std::unique_ptr<test::TempDir> s_dir;
    static fs::path s_quiet;
    static fs::path s_loud;
};

// Static data members declared in the class need these definitions at namespace scope.
std::unique_ptr<test::TempDir> AnalyseCommand::s_dir;
fs::path AnalyseCommand::s_quiet;
fs::path AnalyseCommand::s_loud;

TEST_F(AnalyseCommand, ShowsWhatTheEngineComputesForTheKeptFrames)
{
    struct Case
    {
        const fs::path* File;
        int Begin;
        int End;
        std::string Setting; // NAME=VALUE, or empty
    };
    // Each case goes both to the engine, through the settings record, and to the program, through
    // --set, so the two runs see the same settings.
    const Case cases[] = {
        {&s_quiet, 0, 0, ""},
        {&s_quiet, 30, 40, "ComboBoxNormlizeAt=0"},
        {&s_loud, 20, 20, ""},
        // A negative proposal with the increase-only setting leaves the bar at 0.
        {&s_loud, 20, 20, "CheckBoxNormalizationIncOnly=-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File->filename().string() + " " + c.Setting);
        SettingsRecord settings;
        LoadDefaultSettings(settings);
        std::string arguments = "analyse --json --begin " + std::to_string(c.Begin) + " --end " +
                                std::to_string(c.End) + " ";
        if (!c.Setting.empty()) {
            // The text is split at the first '='. "CheckBoxNormalizationIncOnly=-1" gives the name
            // "CheckBoxNormalizationIncOnly" and the value "-1". An empty Setting adds no --set.
            const size_t equals = c.Setting.find('=');
            ASSERT_TRUE(SetSettingByName(settings, c.Setting.substr(0, equals),
                                         c.Setting.substr(equals + 1), nullptr));
            arguments += "--set " + c.Setting + " ";
        }
        const NormalisationResult engine = EngineAutoVolume(*c.File, c.Begin, c.End, settings);

        const CommandResult r = RunCli(arguments + ShellQuote(c.File->string()));
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(JsonMember(r.Out, "Begin"), std::to_string(c.Begin));
        EXPECT_EQ(JsonMember(r.Out, "End"), std::to_string(c.End));
        EXPECT_EQ(JsonMember(r.Out, "PeakAmplitude"), std::to_string(engine.PeakAmplitude));
        EXPECT_EQ(JsonMember(r.Out, "Amplification"), std::to_string(engine.AmplificationPosition));
        // An increase-only normalisation that would lower the volume proposes nothing.
        EXPECT_EQ(JsonMember(r.Out, "MarkerMoved"), engine.MarkerMoved ? "true" : "false");
        // Decibels to a tenth, as the panels show them.
        char gain[32];
        // The gain is rounded to one decimal. A small negative gain prints as "-0.0", which the
        // program shows as "0.0", hence the swap on the next line.
        std::snprintf(gain, sizeof gain, "%.1f", engine.Gain);
        EXPECT_EQ(JsonMember(r.Out, "Gain"), std::string(gain) == "-0.0" ? "0.0" : gain);
        // Each amplification step is 1.5 dB, so position 4 must read 6.0.
        EXPECT_EQ(std::stod(JsonMember(r.Out, "AmplificationDecibels")),
                  1.5 * engine.AmplificationPosition);
    }

    // The decode is made 12 dB (a factor of 4) below the stored level: a tone of amplitude
    // 8000 peaks near 2000, and 30000 near 7500.
    SettingsRecord defaults;
    LoadDefaultSettings(defaults);
    const NormalisationResult quiet = EngineAutoVolume(s_quiet, 0, 0, defaults);
    // The tolerances leave room for the encoder's rounding of the peak.
    EXPECT_NEAR(double(quiet.PeakAmplitude), 2000.0, 150.0);
    const NormalisationResult loud = EngineAutoVolume(s_loud, 0, 0, defaults);
    EXPECT_NEAR(double(loud.PeakAmplitude), 7500.0, 500.0);
    // The loud tone peaks above the default target, so the proposed gain lowers it.
    EXPECT_LT(loud.Gain, 0.0);
}

TEST_F(AnalyseCommand, TextFormAndFailures)
{
    SettingsRecord defaults;
    LoadDefaultSettings(defaults);
    const NormalisationResult engine = EngineAutoVolume(s_quiet, 0, 0, defaults);
    const CommandResult r = RunCli("analyse " + ShellQuote(s_quiet.string()));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // With no cuts, the frames run from 0 to one less than ffprobe's packet count.
    const long frames = test::FfprobePacketCount(s_quiet);
    EXPECT_EQ(r.Out, "Analysed frames:  0 to " + std::to_string(frames - 1) + " (" +
                         std::to_string(frames) +
                         " frames)\n"
                         "Peak amplitude:   " +
                         std::to_string(engine.PeakAmplitude) +
                         "\n"
                         "Normalisation:    " +
                         engine.PanelVolumeMax +
                         "\n"
                         "Amplification:    " +
                         std::to_string(engine.AmplificationPosition) + " (" +
                         AmplificationText(engine.AmplificationPosition) + ")\n");

    // The leading half second is digital silence: nothing to measure there.
    const CommandResult silent =
        RunCli("analyse --end " + std::to_string(frames - 12) + " " + ShellQuote(s_quiet.string()));
    // --end frames-12 keeps only the first 12 frames, which fall in the leading silence. The run
    // fails with exit code 1 and writes nothing to standard output.
    EXPECT_EQ(silent.ExitCode, 1);
    EXPECT_EQ(silent.Err, "zefrin-cli: " + s_quiet.string() +
                              ": Unable to determine the volume (the MP3 codec did not decode "
                              "the file?)\n");
    EXPECT_EQ(silent.Out, "");

    const CommandResult beyond = RunCli("analyse --begin-time 60 " + ShellQuote(s_quiet.string()));
    EXPECT_EQ(beyond.ExitCode, 2);
    // The file lasts four seconds, so 60 s is out of range. This is a usage error with exit code
    // 2. Only the 37-character prefix is compared, leaving the rest of the message free.
    EXPECT_EQ(beyond.Err.substr(0, 37), "zefrin-cli: --begin-time 60 is beyond");
}

// --normalize takes the position analyse shows, and gives the bytes --gain would.
TEST_F(AnalyseCommand, SaveNormalizeUsesTheProposedPosition)
{
    // --begin 25 drops the first 25 frames, both here and in both saves below.
    const CommandResult analysed =
        RunCli("analyse --json --begin 25 " + ShellQuote(s_quiet.string()));
    ASSERT_EQ(analysed.ExitCode, 0) << analysed.Err;
    const std::string position = JsonMember(analysed.Out, "Amplification");
    // A position of 0 would make the two saves trivially equal.
    ASSERT_NE(position, "0"); // the quiet tone is raised

    test::TempDir dir;
    const fs::path normalized = dir / "normalized.mp3";
    const fs::path gained = dir / "gained.mp3";
    const CommandResult saved =
        RunCli("save --json --normalize --begin 25 -o " + ShellQuote(normalized.string()) + " " +
               ShellQuote(s_quiet.string()));
    ASSERT_EQ(saved.ExitCode, 0) << saved.Err;
    EXPECT_EQ(JsonMember(saved.Out, "Amplification"), position);
    ASSERT_EQ(RunCli("save --begin 25 --gain " + position + " -o " + ShellQuote(gained.string()) +
                     " " + ShellQuote(s_quiet.string()))
                  .ExitCode,
              0);
    // Byte-identical files show that --normalize applied exactly the position that analyse
    // reported.
    EXPECT_EQ(test::ReadFileBytes(normalized), test::ReadFileBytes(gained));
}

} // namespace
} // namespace zefrin
