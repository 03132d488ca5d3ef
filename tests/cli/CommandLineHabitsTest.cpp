// What users of other command-line tools expect of zefrin-cli, through the built program: a
// dry run refuses what the save refuses, option values are checked once before any file is
// touched, -q prints only what was asked for, a folder output keeps the names, streams are
// read whole, and the output keeps the source's time unless told otherwise.
#include "cli/OpenedFile.h"
#include "cli/StandardStreams.h"
#include "core/Errors.h"
#include "support/CliSupport.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zefrin {
namespace {

namespace fs = std::filesystem;
using test::CommandResult;
using test::Q;
using test::RunCli;

// Two short files in an album folder, encoded once.
class CommandLineHabits : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<test::TempDir>();
        test::PcmShape pcm;
        pcm.Seconds = 1.5;
        s_song = test::MakeMp3(*s_dir, "song", pcm, "-b 128");
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    void SetUp() override
    {
        fs::create_directories(m_dir / "album" / "sub");
        for (const char* name : {"album/01.mp3", "album/02.mp3", "album/sub/01.mp3"})
            fs::copy_file(s_song, m_dir / name);
    }

    // Every name under the test's folder, to show that nothing was made or changed.
    std::string Listing() const
    {
        std::string names;
        for (const auto& entry : fs::recursive_directory_iterator(m_dir.Path()))
            names += fs::relative(entry.path(), m_dir.Path()).string() + ",";
        return names;
    }

    static std::unique_ptr<test::TempDir> s_dir;
    static fs::path s_song;
    test::TempDir m_dir;
};

std::unique_ptr<test::TempDir> CommandLineHabits::s_dir;
fs::path CommandLineHabits::s_song;

TEST_F(CommandLineHabits, ADryRunRefusesWhatTheSaveRefusesAndNamesWhatItWrites)
{
    test::WriteFileText(m_dir / "exists.mp3", "a file of the user's");
    // Each refusal, with the status both runs end with.
    const std::pair<std::string, int> refusals[] = {
        {"-n -o exists.mp3 album/01.mp3", 1},
        {"-o missing/x.mp3 album/01.mp3", 1},
        {"-o /dev/null album/01.mp3", 1},
        {"-o album/01.mp3 album/01.mp3", 1},
        {"-o exists.mp3/out/ album/01.mp3", 1},
        {"-o out/ album/01.mp3 album/sub/01.mp3", 2},
        {"-o exists.mp3 album/01.mp3 album/02.mp3", 2},
    };
    for (const auto& [arguments, status] : refusals) {
        SCOPED_TRACE(arguments);
        const std::string before = Listing();
        const CommandResult dry = RunCli("save --dry-run " + arguments, m_dir.Path());
        EXPECT_EQ(Listing(), before);
        const CommandResult real = RunCli("save " + arguments, m_dir.Path());
        EXPECT_EQ(dry.ExitCode, status) << dry.Err;
        EXPECT_EQ(real.ExitCode, status) << real.Err;
        EXPECT_EQ(dry.Err, real.Err);
        EXPECT_EQ(Listing(), before);
    }

    // Into a folder still to be made: the names the save gives, and nothing made.
    const std::string before = Listing();
    const CommandResult dry =
        RunCli("save --dry-run -o out/ album/01.mp3 album/02.mp3", m_dir.Path());
    EXPECT_EQ(dry.ExitCode, 0) << dry.Err;
    EXPECT_NE(dry.Out.find("Would write:      out/01.mp3\n"), std::string::npos) << dry.Out;
    EXPECT_NE(dry.Out.find("Would write:      out/02.mp3\n"), std::string::npos) << dry.Out;
    EXPECT_EQ(Listing(), before);
    const CommandResult real = RunCli("save -o out/ album/01.mp3 album/02.mp3", m_dir.Path());
    EXPECT_EQ(real.ExitCode, 0) << real.Err;
    EXPECT_EQ(test::Listing(m_dir / "out"), (std::vector<std::string>{"01.mp3", "02.mp3"}));
}

TEST_F(CommandLineHabits, OptionValuesAreCheckedOnceBeforeAnyFileIsTouched)
{
    const std::pair<std::string, std::string> cases[] = {
        {"save --gain abc -o out/ album", "--gain takes a whole number from -8 to 8, not \"abc\""},
        {"save --fade-in 99 -o out/ album/01.mp3 album/02.mp3",
         "--fade-in takes a whole number from 0 to 32, not \"99\""},
        {"save --gain -o out.mp3 album/01.mp3",
         "--gain needs a value (STEPS), not the option \"-o\""},
        {"analyse --begin-time 1:2 album/01.mp3 album/02.mp3",
         "--begin-time takes seconds (12, 12.5, 12.5s), minutes and seconds (1:30.250) or "
         "hours, minutes and seconds (01:01:30.250), not \"1:2\""},
        {"info --max-frames 2 album",
         "--max-frames takes a whole number from 16 to 2147483647, not \"2\""},
        {"split --fade-out 40 album/01.mp3",
         "--fade-out takes a whole number from 0 to 32, not \"40\""},
        {"save --in-place --gain 1 -", "--in-place cannot rewrite the standard input; use -o OUT"},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(arguments);
        const std::string before = Listing();
        test::ExpectUsageError(RunCli(arguments, m_dir.Path()), message,
                               test::CommandOf(arguments));
        EXPECT_EQ(Listing(), before);
    }
}

TEST_F(CommandLineHabits, QuietPrintsOnlyWhatWasAskedForAndAFolderKeepsTheNames)
{
    // A save into a folder: nothing printed, the files under their own names.
    const CommandResult quiet = RunCli("-q save --gain 2 -o louder/ -r album", m_dir.Path());
    EXPECT_EQ(quiet.ExitCode, 0) << quiet.Err;
    EXPECT_EQ(quiet.Out, "");
    EXPECT_EQ(quiet.Err, "");
    EXPECT_EQ(test::Listing(m_dir / "louder"),
              (std::vector<std::string>{"01.mp3", "02.mp3", "sub"}));
    EXPECT_TRUE(fs::exists(m_dir / "louder" / "sub" / "01.mp3"));

    // What was asked for still comes: JSON lines, the information, a dry run's report; and
    // warnings still go to the error stream.
    const CommandResult json = RunCli("save -q --json -o json/ album", m_dir.Path());
    EXPECT_EQ(json.ExitCode, 0) << json.Err;
    EXPECT_EQ(test::JsonLines(json.Out).size(), 2u) << json.Out;
    EXPECT_EQ(json.Err, "");
    const CommandResult info = RunCli("info -q album/01.mp3", m_dir.Path());
    EXPECT_NE(info.Out.find("Bitrate:"), std::string::npos);
    const CommandResult dry = RunCli("-q save --dry-run -o x.mp3 album/01.mp3", m_dir.Path());
    EXPECT_NE(dry.Out.find("Would write:      x.mp3"), std::string::npos) << dry.Out;
    test::WriteFileText(m_dir / "odd.ini", "[Zefrin]\nNoSuchSetting=1\n");
    const CommandResult warned =
        RunCli("save -q --settings odd.ini -o warned.mp3 album/01.mp3", m_dir.Path());
    EXPECT_EQ(warned.ExitCode, 0) << warned.Err;
    EXPECT_EQ(warned.Out, "");
    EXPECT_NE(warned.Err.find("unknown setting \"NoSuchSetting\""), std::string::npos)
        << warned.Err;

    // The window's proposal with the length, on request.
    const CommandResult timed = RunCli("-q save --with-time -o timed/ album/01.mp3", m_dir.Path());
    EXPECT_EQ(timed.ExitCode, 0) << timed.Err;
    EXPECT_EQ(test::Listing(m_dir / "timed"), std::vector<std::string>{"01 (0m 01s).mp3"});
}

// What another process writes into a pipe is read whole, as standard input is; a pipe cannot
// be rewritten in place, and an endless one stops at the limit.
TEST_F(CommandLineHabits, PipesAreReadWholeAndNeverRewritten)
{
    const std::string cli = test::CliProgram();
    const std::string song = Q(s_song);
    const CommandResult direct = RunCli("info --json " + song);
    const CommandResult substituted =
        test::RunCommand("bash -c " + test::ShellQuote(cli + " info --json <(cat " + song + ")"));
    EXPECT_EQ(substituted.ExitCode, 0) << substituted.Err;
    EXPECT_EQ(test::JsonMember(substituted.Out, "FrameCount"),
              test::JsonMember(direct.Out, "FrameCount"));

    ASSERT_EQ(mkfifo((m_dir / "fifo.mp3").c_str(), 0600), 0);
    const CommandResult fromFifo =
        test::RunCommand("cd " + Q(m_dir.Path()) + " && (cat " + song + " > fifo.mp3 &) && " + cli +
                         " save -q -o out/ fifo.mp3");
    EXPECT_EQ(fromFifo.ExitCode, 0) << fromFifo.Err;
    // The same bytes as a save of the file itself.
    ASSERT_EQ(RunCli("save -q -o " + Q(m_dir / "direct.mp3") + " " + song).ExitCode, 0);
    EXPECT_EQ(test::ReadFileBytes(m_dir / "out" / "fifo.mp3"),
              test::ReadFileBytes(m_dir / "direct.mp3"));

    test::ExpectUsageError(RunCli("save --in-place --gain 1 fifo.mp3", m_dir.Path()),
                           "--in-place cannot rewrite \"fifo.mp3\", which is a pipe; use -o OUT",
                           "save");

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], "0123456789", 10), 10);
    close(ends[1]);
    const std::string text = test::ErrorText(
        [&] { CopyDescriptor(ends[0], "\"x\"", (m_dir / "copy").string(), uint64_t(9)); });
    close(ends[0]);
    EXPECT_EQ(text, "\"x\" holds more than 0 GiB, the most that is read from a stream; save it "
                    "to a file first");
    EXPECT_TRUE(IsStreamInput("-"));
    EXPECT_TRUE(IsStreamInput((m_dir / "fifo.mp3").string()));
    EXPECT_FALSE(IsStreamInput(s_song.string()));
}

TEST_F(CommandLineHabits, OutputsKeepTheSourcesTimeUnlessToldNot)
{
    const fs::path source = m_dir / "album" / "01.mp3";
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(source, old);
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"--no-keep-time", false},
        {"--set CheckBoxPreserveDate=0 --keep-time", true},
        {"--keep-time --no-keep-time", false},
    };
    int n = 0;
    for (const auto& [options, kept] : cases) {
        SCOPED_TRACE(options);
        const fs::path out = m_dir / ("out" + std::to_string(n++) + ".mp3");
        const CommandResult r =
            RunCli("save --gain 1 " + options + " -o " + Q(out) + " " + Q(source));
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(fs::last_write_time(out) == old, kept);
    }
}

} // namespace
} // namespace zefrin
