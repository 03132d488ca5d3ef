// What zefrin-cli may replace when it writes: never a device, a FIFO or a folder; the target
// of a link the user named, not the link; a file the user wrote (a cue sheet, a track) only
// when told to; and one output for each input, however the inputs are named.
#include "support/CliSupport.h"
#include "support/TestSupport.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace zefrin {
namespace {

namespace fs = std::filesystem;
using test::CommandResult;
using test::Q;
using test::RunCli;

class OutputSafety : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<test::TempDir>();
        test::PcmShape pcm;
        pcm.Seconds = 1.0;
        s_source = test::MakeMp3(*s_dir, "tone", pcm, "-b 128");
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    fs::path Copy(const fs::path& to) const
    {
        fs::create_directories(to.parent_path());
        fs::copy_file(s_source, to);
        return to;
    }

    static std::unique_ptr<test::TempDir> s_dir;
    static fs::path s_source;
    test::TempDir m_dir;
};

std::unique_ptr<test::TempDir> OutputSafety::s_dir;
fs::path OutputSafety::s_source;

bool IsMp3(const fs::path& path)
{
    return test::FfprobePacketCount(path) > 10;
}

// A name held by something else than a regular file is refused before anything is written,
// also when a link leads there; the thing stays what it was.
TEST_F(OutputSafety, SaveNeverReplacesWhatIsNoRegularFile)
{
    struct Case
    {
        const char* Name;
        mode_t Kind;
        std::function<bool(const fs::path&)> Make;
        bool Link; // -o names a link to it
    };
    const Case cases[] = {
        {"fifo", S_IFIFO, [](const fs::path& p) { return mkfifo(p.c_str(), 0644) == 0; }, false},
        {"fifo", S_IFIFO, [](const fs::path& p) { return mkfifo(p.c_str(), 0644) == 0; }, true},
        // A folder where -o FOLDER puts the file.
        {"tone.mp3", S_IFDIR, [](const fs::path& p) { return fs::create_directory(p); }, false},
        // The kind of node /dev/null is (character device 1,3), made here: only root may.
        {"device", S_IFCHR,
         [](const fs::path& p) { return mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + (c.Link ? " behind a link" : ""));
        test::TempDir dir;
        const fs::path thing = dir / c.Name;
        if (!c.Make(thing)) {
            EXPECT_NE(geteuid(), 0u) << "only a user other than root may fail to make it";
            continue;
        }
        fs::path out = thing;
        if (c.Link) {
            out = dir / "link.mp3";
            fs::create_symlink(thing, out);
        }
        const fs::path named = c.Kind == S_IFDIR ? dir.Path() : out;
        const CommandResult r =
            RunCli("save --set CheckBoxSaveAs_WithTime=0 -o " + Q(named) + " " + Q(s_source));
        EXPECT_EQ(r.ExitCode, 1);
        // The name is the one the file would have had, not the file being saved.
        const fs::path target = c.Kind == S_IFDIR ? dir / "tone.mp3" : out;
        EXPECT_NE(
            r.Err.find(": Can't create file \"" + target.string() + "\" - Not a regular file."),
            std::string::npos)
            << r.Err;
        struct stat st
        {
        };
        ASSERT_EQ(lstat(thing.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.Kind);
        if (c.Link) {
            EXPECT_TRUE(fs::is_symlink(out));
        }
        // Nothing else was left in the folder, no temporary file either.
        EXPECT_EQ(test::Listing(dir.Path()).size(), c.Link ? 2u : 1u);
    }
}

// -o through a link replaces the file the link leads to, as cp writes through it; the link
// stays. A link that leads nowhere is refused.
TEST_F(OutputSafety, SaveFollowsALinkTheUserNamed)
{
    const fs::path target = m_dir / "music" / "kept.mp3";
    fs::create_directories(target.parent_path());
    test::WriteFileText(target, "an older file");
    const fs::path link = m_dir / "link.mp3";
    fs::create_symlink(target, link);

    const CommandResult saved = RunCli("save -o " + Q(link) + " " + Q(s_source));
    ASSERT_EQ(saved.ExitCode, 0) << saved.Err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(IsMp3(target));
    EXPECT_EQ(test::Listing(target.parent_path()), std::vector<std::string>{"kept.mp3"});

    const fs::path dangling = m_dir / "dangling.mp3";
    fs::create_symlink(m_dir / "missing" / "gone.mp3", dangling);
    const CommandResult refused = RunCli("save -o " + Q(dangling) + " " + Q(s_source));
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_NE(refused.Err.find("No such file or directory"), std::string::npos) << refused.Err;
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_FALSE(fs::exists(m_dir / "missing"));
}

TEST_F(OutputSafety, NoClobberKeepsAnExistingOutput)
{
    const fs::path out = m_dir / "out.mp3";
    test::WriteFileText(out, "mine");
    for (const char* option : {"-n", "--no-clobber"}) {
        const CommandResult r =
            RunCli(std::string("save ") + option + " -o " + Q(out) + " " + Q(s_source));
        EXPECT_EQ(r.ExitCode, 1) << option;
        EXPECT_NE(r.Err.find("already exists"), std::string::npos) << r.Err;
        EXPECT_EQ(test::ReadFileText(out), "mine");
    }
    const CommandResult fresh = RunCli("save -n -o " + Q(m_dir / "new.mp3") + " " + Q(s_source));
    EXPECT_EQ(fresh.ExitCode, 0) << fresh.Err;
    EXPECT_TRUE(IsMp3(m_dir / "new.mp3"));
    // Without it, the file the user named is replaced.
    EXPECT_EQ(RunCli("save -o " + Q(out) + " " + Q(s_source)).ExitCode, 0);
    EXPECT_TRUE(IsMp3(out));
}

// Files of a tree keep their folders under -o; two inputs that would still meet at one name
// are refused before anything is written; one file named three ways is saved once.
TEST_F(OutputSafety, BatchOutputsNeverMeet)
{
    const fs::path tree = m_dir / "tree";
    Copy(tree / "a" / "x.mp3");
    Copy(tree / "b" / "x.mp3");
    Copy(tree / "y.mp3");
    const fs::path out = m_dir / "out";
    const CommandResult saved =
        RunCli("save --set CheckBoxSaveAs_WithTime=0 -r -o " + Q(out) + "/ " + Q(tree));
    ASSERT_EQ(saved.ExitCode, 0) << saved.Err;
    EXPECT_TRUE(IsMp3(out / "a" / "x.mp3"));
    EXPECT_TRUE(IsMp3(out / "b" / "x.mp3"));
    EXPECT_TRUE(IsMp3(out / "y.mp3"));

    const fs::path clash = m_dir / "clash";
    fs::create_directory(clash);
    const CommandResult refused = RunCli("save -o " + Q(clash) + " " + Q(tree / "a" / "x.mp3") +
                                         " " + Q(tree / "b" / "x.mp3"));
    EXPECT_EQ(refused.ExitCode, 2);
    EXPECT_NE(refused.Err.find((tree / "a" / "x.mp3").string()), std::string::npos);
    EXPECT_NE(refused.Err.find((tree / "b" / "x.mp3").string()), std::string::npos);
    EXPECT_TRUE(test::Listing(clash).empty());

    const fs::path once = Copy(m_dir / "once.mp3");
    const fs::path thrice = Copy(m_dir / "thrice.mp3");
    fs::create_hard_link(thrice, m_dir / "hard.mp3");
    ASSERT_EQ(RunCli("save --in-place --gain 1 " + Q(once)).ExitCode, 0);
    const CommandResult three = RunCli("save --in-place --gain 1 " + Q(thrice) + " " +
                                       Q(m_dir / "." / "thrice.mp3") + " " + Q(m_dir / "hard.mp3"));
    ASSERT_EQ(three.ExitCode, 0) << three.Err;
    EXPECT_EQ(test::ReadFileBytes(thrice), test::ReadFileBytes(once));
}

// A cue sheet the user wrote, and tracks already split, stay unless --force is given.
TEST_F(OutputSafety, CueAndSplitKeepWhatIsThereWithoutForce)
{
    const fs::path song = Copy(m_dir / "song.mp3");
    const fs::path cue = m_dir / "song.cue";
    const std::string handWritten = "PERFORMER \"Band\"\r\nTITLE \"Live\"\r\n"
                                    "FILE \"song.mp3\" MP3\r\n"
                                    "  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n"
                                    "    INDEX 01 00:00:00\r\n"
                                    "  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n"
                                    "    INDEX 01 00:00:50\r\n";
    test::WriteFileText(cue, handWritten);

    const CommandResult cueRefused = RunCli("cue " + Q(song));
    EXPECT_EQ(cueRefused.ExitCode, 1);
    EXPECT_NE(cueRefused.Err.find("already exists"), std::string::npos) << cueRefused.Err;
    EXPECT_NE(cueRefused.Err.find("--force"), std::string::npos) << cueRefused.Err;
    EXPECT_EQ(test::ReadFileText(cue), handWritten);

    const CommandResult split = RunCli("split " + Q(song));
    ASSERT_EQ(split.ExitCode, 0) << split.Err;
    const fs::path album = m_dir / "Band - Live";
    const std::vector<std::string> tracks = test::Listing(album);
    ASSERT_EQ(tracks.size(), 2u);
    const fs::path first = album / tracks[0];
    test::WriteFileText(first, "kept");

    const CommandResult splitRefused = RunCli("split " + Q(song));
    EXPECT_EQ(splitRefused.ExitCode, 1);
    EXPECT_NE(splitRefused.Err.find(tracks[0]), std::string::npos) << splitRefused.Err;
    EXPECT_EQ(test::ReadFileText(first), "kept");
    EXPECT_EQ(test::Listing(album), tracks);

    ASSERT_EQ(RunCli("split --force " + Q(song)).ExitCode, 0);
    EXPECT_TRUE(IsMp3(first));
    const CommandResult cueForced = RunCli("cue --force " + Q(song));
    ASSERT_EQ(cueForced.ExitCode, 0) << cueForced.Err;
    EXPECT_NE(test::ReadFileText(cue), handWritten);
}

// A full disk or a closed pipe on the standard output is a failure of every command, also
// after the file itself was written: a report cut short must not pass for a complete one.
TEST_F(OutputSafety, AFullStandardOutputFailsEveryCommand)
{
    const fs::path song = Copy(m_dir / "song.mp3");
    const fs::path other = Copy(m_dir / "other.mp3");
    test::WriteFileText(m_dir / "song.cue", "FILE \"song.mp3\" MP3\r\n"
                                            "  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
                                            "  TRACK 02 AUDIO\r\n    INDEX 01 00:00:50\r\n");
    const fs::path out = m_dir / "out";
    const std::string commands[] = {
        "info --frames " + Q(song),
        "info --json " + Q(song) + " " + Q(other),
        "analyse " + Q(song),
        "save --dry-run -o " + Q(out / "dry.mp3") + " " + Q(song),
        "save -o " + Q(out / "saved.mp3") + " " + Q(song),
        "save -o - " + Q(song),
        "cue --dry-run " + Q(song),
        "split --dry-run " + Q(song),
        "split --json --output-dir " + Q(out / "tracks") + " " + Q(song),
    };
    fs::create_directory(out);
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const CommandResult r = RunCli(command + " >/dev/full");
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_TRUE(r.Err.ends_with(": Failed to write the output.\n")) << r.Err;
    }
}

// The calls that wait for the disk, as strace sees zefrin-cli make them: "fsync" and
// "syncfs", one word a call, in order. Empty with `ok` false when strace cannot run here.
std::vector<std::string> DiskWaits(const std::string& arguments, const fs::path& folder, bool& ok)
{
    const fs::path log = folder / "strace.log";
    const CommandResult traced =
        test::RunCommand("strace -f -qq -e trace=fsync,fdatasync,syncfs -o " + Q(log) + " " +
                         test::CliProgram() + " " + arguments);
    ok = traced.ExitCode == 0 && fs::exists(log);
    EXPECT_TRUE(ok || traced.Err.find("strace") != std::string::npos) << traced.Err;
    std::vector<std::string> calls;
    std::istringstream lines(ok ? test::ReadFileText(log) : std::string());
    for (std::string line; std::getline(lines, line);) {
        for (const char* call : {"fdatasync(", "fsync(", "syncfs("}) {
            if (line.find(call) != std::string::npos) {
                calls.emplace_back(call, std::strlen(call) - 1);
                break;
            }
        }
    }
    fs::remove(log);
    return calls;
}

// A file that replaces another is synced with its folder before the command ends: the user's
// copy is at stake. A new name is taken without waiting for the disk, unless --sync asks for
// it; a batch of new files waits once, at its end.
TEST_F(OutputSafety, OnlyAReplacedFileOrSyncWaitsForTheDisk)
{
    const fs::path song = Copy(m_dir / "song.mp3");
    test::WriteFileText(m_dir / "song.cue", "PERFORMER \"Band\"\r\nTITLE \"Live\"\r\n"
                                            "FILE \"song.mp3\" MP3\r\n"
                                            "  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
                                            "  TRACK 02 AUDIO\r\n    INDEX 01 00:00:50\r\n");
    fs::create_directories(m_dir / "batch");
    Copy(m_dir / "batch" / "a.mp3");
    Copy(m_dir / "batch" / "b.mp3");
    const std::vector<std::string> fileAndFolder = {"fsync", "fsync"};
    const std::vector<std::string> twoTracks = {"fsync", "fsync", "fsync", "fsync"};
    const struct
    {
        std::string Arguments;
        std::vector<std::string> Expected;
    } cases[] = {
        {"save -o " + Q(m_dir / "new.mp3") + " " + Q(song), {}},
        {"save -o " + Q(m_dir / "new.mp3") + " " + Q(song), fileAndFolder}, // now it exists
        {"save --sync -o " + Q(m_dir / "other.mp3") + " " + Q(song), fileAndFolder},
        {"save --in-place --gain 1 " + Q(song), fileAndFolder},
        {"split " + Q(song), {}},
        {"split --force " + Q(song), twoTracks},
        {"split --force --sync --output-dir " + Q(m_dir / "synced") + " " + Q(song), twoTracks},
        {"cue --force " + Q(song), fileAndFolder},
        {"save --jobs 1 -o " + Q(m_dir / "out/") + " " + Q(m_dir / "batch"), {"syncfs"}},
        {"save --jobs 1 --sync -o " + Q(m_dir / "out2/") + " " + Q(m_dir / "batch"), twoTracks},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments);
        bool ok = false;
        const std::vector<std::string> calls = DiskWaits(c.Arguments, m_dir.Path(), ok);
        if (!ok)
            GTEST_SKIP() << "strace cannot trace here";
        EXPECT_EQ(calls, c.Expected);
    }
    EXPECT_TRUE(IsMp3(m_dir / "new.mp3"));
    EXPECT_EQ(test::Listing(m_dir / "out").size(), 2u);
    EXPECT_EQ(test::Listing(m_dir / "synced").size(), 2u);
}

} // namespace
} // namespace zefrin
