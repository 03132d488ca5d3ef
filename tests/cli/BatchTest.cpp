// zefrin-cli over many files in one call: folders and -r, results in the order of the
// operands whatever the number of jobs, a failing file reported and passed over, one JSON
// object per line, a summary, and save of several files into a folder.
#include "support/CliSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace zefrin {
namespace {

namespace fs = std::filesystem;

using test::CommandResult;
using test::Lines;

// The program itself, as a script runs it over a library.
CommandResult RunProgram(const std::vector<std::string>& args)
{
    std::string line;
    for (const std::string& arg : args)
        line += (line.empty() ? "" : " ") + test::ShellQuote(arg);
    return test::RunCli(line);
}

class Batch : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        s_dir = new test::TempDir;
        s_tone = new test::Bytes(
            test::ReadFileBytes(test::MakeMp3(*s_dir, "tone", test::PcmShape{}, "-b 128")));
    }
    static void TearDownTestSuite()
    {
        delete s_tone;
        delete s_dir;
    }

    // music/: c.mp3, a.mp3, notes.txt, bad.mp3 (no MPEG audio), deeper/b.mp3
    fs::path Music() const
    {
        const fs::path music = m_dir / "music";
        fs::create_directories(music / "deeper");
        test::WriteFileBytes(music / "c.mp3", *s_tone);
        test::WriteFileBytes(music / "a.mp3", *s_tone);
        test::WriteFileText(music / "notes.txt", "not audio");
        test::WriteFileText(music / "bad.mp3", std::string(5000, 'x'));
        test::WriteFileBytes(music / "deeper" / "b.mp3", *s_tone);
        return music;
    }

    static test::TempDir* s_dir;
    static test::Bytes* s_tone;
    test::TempDir m_dir;
};

test::TempDir* Batch::s_dir = nullptr;
test::Bytes* Batch::s_tone = nullptr;

TEST_F(Batch, FoldersGiveTheirAudioFilesInOrderAndAFailureDoesNotStopTheRest)
{
    const fs::path music = Music();
    const std::string single = (music / "c.mp3").string();
    const CommandResult flat = RunProgram({"info", "--json", music.string(), single});
    EXPECT_EQ(flat.ExitCode, 1) << flat.Err;
    const std::vector<std::string> lines = Lines(flat.Out);
    // c.mp3, named again after its folder, is one file: it comes once.
    ASSERT_EQ(lines.size(), 3u) << flat.Out;
    const std::string names[] = {"a.mp3", "bad.mp3", "c.mp3"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(lines[i].starts_with("{\"File\": \"")) << lines[i];
        EXPECT_NE(lines[i].find(names[i] + "\""), std::string::npos) << lines[i];
    }
    EXPECT_NE(lines[1].find("\"Error\": \""), std::string::npos) << lines[1];
    EXPECT_NE(lines[0].find("\"FrameCount\""), std::string::npos) << lines[0];
    // The failure named on the error stream, and the summary last.
    EXPECT_NE(flat.Err.find((music / "bad.mp3").string() + ": "), std::string::npos) << flat.Err;
    EXPECT_TRUE(flat.Err.ends_with("3 files, 2 done, 1 failed\n")) << flat.Err;

    const CommandResult deep = RunProgram({"info", "-r", music.string()});
    EXPECT_EQ(deep.ExitCode, 1);
    const std::vector<std::string> headed = {
        "==> " + (music / "a.mp3").string() + " <==", "==> " + (music / "c.mp3").string() + " <==",
        "==> " + (music / "deeper" / "b.mp3").string() + " <=="};
    // A file that failed has its text on the error stream only.
    std::vector<std::string> heads;
    for (const std::string& line : Lines(deep.Out))
        if (line.starts_with("==> "))
            heads.push_back(line);
    EXPECT_EQ(heads, headed);
    EXPECT_TRUE(deep.Err.ends_with("4 files, 3 done, 1 failed\n")) << deep.Err;
}

TEST_F(Batch, TheNumberOfJobsChangesNothingButTheTime)
{
    const fs::path music = Music();
    fs::remove(music / "bad.mp3");
    for (int i = 0; i < 12; ++i)
        test::WriteFileBytes(music / ("extra" + std::to_string(i) + ".mp3"), *s_tone);
    const CommandResult one =
        RunProgram({"analyse", "--json", "--jobs", "1", "-r", music.string()});
    const CommandResult many =
        RunProgram({"analyse", "--json", "--jobs", "4", "-r", music.string()});
    EXPECT_EQ(one.ExitCode, 0) << one.Err;
    EXPECT_EQ(Lines(one.Out).size(), 15u);
    EXPECT_EQ(one.Out, many.Out);
    EXPECT_EQ(one.Err, many.Err);
    EXPECT_EQ(RunProgram({"info", "--jobs", "0", music.string()}).ExitCode, 2);
}

TEST_F(Batch, SaveOfSeveralFilesGoesIntoAFolder)
{
    const fs::path music = Music();
    fs::remove(music / "bad.mp3");
    const fs::path out = m_dir / "out";
    fs::create_directory(out);
    const CommandResult saved =
        RunProgram({"save", "--gain", "2", "--set", "CheckBoxSaveAs_WithTime=0", "-o", out.string(),
                    music.string()});
    EXPECT_EQ(saved.ExitCode, 0) << saved.Err;
    EXPECT_EQ(test::Listing(out), (std::vector<std::string>{"a.mp3", "c.mp3"}));
    EXPECT_NE(test::ReadFileBytes(out / "a.mp3"), *s_tone);
    EXPECT_EQ(test::ReadFileBytes(music / "a.mp3"), *s_tone);

    const CommandResult toFile =
        RunProgram({"save", "-o", (out / "one.mp3").string(), music.string()});
    EXPECT_EQ(toFile.ExitCode, 2);
    EXPECT_NE(toFile.Err.find("save of several files needs -o FOLDER or --in-place"),
              std::string::npos)
        << toFile.Err;
}

// A folder that gives no file is named, and the run fails: the user asked for files that were
// not worked on. -q keeps the summary back, not the warnings.
TEST_F(Batch, FoldersThatGiveNoFileAreNamedAndFailTheRun)
{
    const fs::path music = Music();
    const fs::path empty = m_dir / "empty";
    const fs::path notes = m_dir / "notes";
    fs::create_directories(empty);
    fs::create_directories(notes / "deeper");
    test::WriteFileText(notes / "readme.txt", "no audio");
    struct Case
    {
        std::vector<std::string> Args;
        std::string Warnings;
        std::string Summary;
    };
    const Case cases[] = {
        {{"info", empty.string()},
         "zefrin-cli: warning: " + empty.string() + ": no MPEG audio or WAV file in the folder.\n",
         "0 files, 0 done, 0 failed\n"},
        {{"analyse", "-r", notes.string(), (music / "a.mp3").string()},
         "zefrin-cli: warning: " + notes.string() +
             ": no MPEG audio or WAV file in the folder or its subfolders.\n",
         "1 file, 1 done, 0 failed\n"},
        {{"info", "-q", empty.string(), (music / "a.mp3").string()},
         "zefrin-cli: warning: " + empty.string() + ": no MPEG audio or WAV file in the folder.\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.front() + " " + c.Args[1]);
        const CommandResult r = RunProgram(c.Args);
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_EQ(r.Err, c.Warnings + c.Summary);
    }
    // Files that all succeed, quietly: nothing at all on the error stream.
    const CommandResult quiet = RunProgram({"info", "--quiet", "-r", music.string() + "/deeper"});
    EXPECT_EQ(quiet.ExitCode, 0);
    EXPECT_EQ(quiet.Err, "");

    // A failure is one line naming the program and the file.
    const CommandResult bad =
        RunProgram({"info", (music / "bad.mp3").string(), (music / "a.mp3").string()});
    EXPECT_EQ(bad.ExitCode, 1);
    EXPECT_EQ(Lines(bad.Err).front(),
              "zefrin-cli: " + (music / "bad.mp3").string() +
                  ": Failed to find a valid MPEG header - this is not an MP3 file!");

    // Root reads every folder: as root the program runs as nobody, who may enter the test's
    // folders but not the locked one.
    const std::optional<std::string> runAs = test::NotAsRoot(m_dir.Path());
    if (!runAs)
        GTEST_SKIP() << "root reads every folder, and setpriv is missing";
    fs::permissions(music / "deeper", fs::perms::none);
    const CommandResult locked =
        test::RunCommand(*runAs + test::CliProgram() + " info -r " + test::Q(music));
    fs::permissions(music / "deeper", fs::perms::owner_all);
    EXPECT_EQ(locked.ExitCode, 1);
    EXPECT_NE(locked.Err.find("zefrin-cli: warning: " + (music / "deeper").string() +
                              ": the folder cannot be read - "),
              std::string::npos)
        << locked.Err;
    // The rest is worked on all the same.
    EXPECT_NE(locked.Out.find("==> " + (music / "c.mp3").string() + " <=="), std::string::npos)
        << locked.Out;
}

// Values are checked alike for one file and for many.
TEST_F(Batch, BatchOptionsAreCheckedForOneFileToo)
{
    const fs::path music = Music();
    for (const std::vector<std::string>& files :
         {std::vector<std::string>{(music / "a.mp3").string()},
          std::vector<std::string>{(music / "a.mp3").string(), (music / "c.mp3").string()}}) {
        std::vector<std::string> args = {"info", "--jobs", "abc"};
        args.insert(args.end(), files.begin(), files.end());
        test::ExpectUsageError(RunProgram(args),
                               "--jobs takes a whole number from 1 to 256, not \"abc\"", "info");
    }
}

TEST(Version, IsPrintedAlone)
{
    const CommandResult version = RunProgram({"--version"});
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_EQ(version.Out, std::string("zefrin-cli ") + ZEFRIN_VERSION + "\n");
}

// The README's way of spreading a library over machines, run on this machine alone: GNU
// parallel starts one zefrin-cli per file and the JSON lines it merges are those of one batch
// call, a failed file's {"File", "Error"} line included, and the failures are counted.
TEST_F(Batch, GnuParallelMergesTheJsonLinesOfOneCallPerFile)
{
    if (test::RunCommand("parallel --version").ExitCode != 0)
        GTEST_SKIP() << "GNU parallel is not installed";
    const fs::path music = Music();
    const CommandResult together = RunProgram({"info", "--quick", "--json", "-r", music.string()});
    EXPECT_EQ(together.ExitCode, 1) << together.Err; // bad.mp3
    const CommandResult spread = test::RunCommand(
        "cd " + test::Q(m_dir.Path()) + " && HOME=. find " + test::Q(music) +
        " -name '*.mp3' -print0 | LC_ALL=C sort -z | HOME=. parallel --will-cite -0 "
        "--keep-order --sshlogin 2/: " +
        test::CliProgram() + " info --quick --json {}");
    EXPECT_EQ(spread.ExitCode, 1) << spread.Err; // parallel counts the one failed job
    std::vector<std::string> expected = Lines(together.Out);
    std::vector<std::string> merged = Lines(spread.Out);
    ASSERT_EQ(merged.size(), 4u) << spread.Out << spread.Err;
    // The batch lists a folder's files before its subfolders'; sort gives plain name order.
    std::sort(expected.begin(), expected.end());
    std::sort(merged.begin(), merged.end());
    EXPECT_EQ(merged, expected);
    for (const std::string& line : merged) {
        const test::JsonValue parsed = test::ParseJson(line);
        const test::JsonValue* display = parsed.Find("Display");
        EXPECT_TRUE(display == nullptr || display->Find("Ending") == nullptr) << line;
    }
}

} // namespace
} // namespace zefrin
