// zefrin-cli against a hostile environment, run as the real program: killed in the middle of
// writing, a full disk, pipes, devices and symbolic links where files are expected. Whatever
// happens, an output appears whole under its name or not at all, and an older file of that
// name stays as it was.
#include "core/NewFile.h"
#include "support/CliSupport.h"
#include "support/TestSupport.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zefrin {
namespace {

namespace fs = std::filesystem;
using std::chrono::microseconds;
using test::Bytes;
using test::CommandResult;
using test::Q;
using test::ShellQuote;

// The program, given at most 20 seconds: a command that blocks shows as exit code 124.
CommandResult RunCli(const std::string& arguments)
{
    return test::RunCommand("timeout 20 " + test::CliProgram() + " " + arguments);
}

// Frames of 128 kbit/s, `frames` of them: 20000 make 8.7 minutes and 8 MB.
Bytes Song(int frames)
{
    return test::SynthStream(test::SynthFrameShape{}, frames);
}

// Three tracks: at 0, 3 and 6 minutes.
const std::string ThreeTracks = "TITLE \"Album\"\r\n"
                                "FILE \"song.mp3\" MP3\r\n"
                                "  TRACK 01 AUDIO\r\n"
                                "    INDEX 01 00:00:00\r\n"
                                "  TRACK 02 AUDIO\r\n"
                                "    INDEX 01 03:00:00\r\n"
                                "  TRACK 03 AUDIO\r\n"
                                "    INDEX 01 06:00:00\r\n";
const std::vector<std::string> TrackNames{"01.mp3", "02.mp3", "03.mp3"};

// Runs the program with `arguments` and kills it `delay` after the start (never, when the
// delay is negative). Returns how long it lived.
microseconds RunKilled(const std::vector<std::string>& arguments, microseconds delay)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv{const_cast<char*>(ZEFRIN_CLI_PATH)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(ZEFRIN_CLI_PATH, argv.data());
        _exit(127);
    }
    if (delay.count() >= 0) {
        std::this_thread::sleep_for(delay);
        kill(child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "the command failed";
    return std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now() - start);
}

// Moments to kill at, in percent of the time a whole run takes: the program's start, its
// writing and the end, where the output takes its name.
const int KillPercents[] = {5, 20, 35, 50, 60, 70, 75, 80, 85, 90, 93, 96, 98, 100, 103, 110};

// Runs `work` in a child process on a disk of its own at `folder` that `prepare` fills and
// that then has `room` bytes left: a private tmpfs where one can be mounted, otherwise (no
// right to mount) the same room as a file size limit. Returns the text `work` hands back.
std::string OnFullDisk(const fs::path& folder, uint64_t room, const std::function<void()>& prepare,
                       const std::function<std::string()>& work)
{
    return test::InChild([&] {
        const bool mounted = unshare(CLONE_NEWNS) == 0 &&
                             mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                             mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64m") == 0;
        prepare();
        if (mounted) {
            // The disk shrinks to what the files take and the room left.
            const fs::space_info space = fs::space(folder);
            const std::string size =
                "size=" + std::to_string(space.capacity - space.available + room);
            if (mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT, size.c_str()) != 0)
                return std::string("tmpfs cannot shrink");
        } else {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{rlim_t(room), rlim_t(room)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        return work();
    });
}

// A write refused for want of room, as a full disk or the size limit says it: once, in the
// system's words, with no question after them.
bool SaysDiskFull(const std::string& err)
{
    const bool said = err.find("No space left on device") != std::string::npos ||
                      err.find("File too large") != std::string::npos;
    return said && err.find('?') == std::string::npos;
}

class HostileFiles : public ::testing::Test
{
  protected:
    // A short tone encoded by lame: the cue sheet's volume analysis needs audio that decodes.
    Bytes Tone() const
    {
        test::TempDir work;
        return test::ReadFileBytes(test::MakeMp3(work, "tone", test::PcmShape{}, "-b 128"));
    }

    fs::path Place(const std::string& name, const Bytes& bytes) const
    {
        test::WriteFileBytes(m_dir / name, bytes);
        return m_dir / name;
    }

    test::TempDir m_dir;
};

TEST_F(HostileFiles, KilledSaveToANewFileLeavesTheOlderOutputOrTheWholeNewOne)
{
    const fs::path song = Place("song.mp3", Song(20000));
    const fs::path out = m_dir / "out.mp3";
    const std::vector<std::string> save{"save", "--gain", "2",          "--begin",
                                        "5",    "-o",     out.string(), song.string()};
    const microseconds whole = RunKilled(save, microseconds(-1));
    const Bytes expected = test::ReadFileBytes(out);
    ASSERT_GT(expected.size(), 8000000u);

    int older = 0, newer = 0;
    for (const int percent : KillPercents) {
        test::WriteFileText(out, "an older output");
        RunKilled(save, whole * percent / 100);
        const bool isOlder = test::ReadFileText(out) == "an older output";
        const bool isNew = test::ReadFileBytes(out) == expected;
        EXPECT_TRUE(isOlder || isNew) << percent << "%: " << fs::file_size(out) << " bytes";
        // A kill between the two steps of a replacement (the whole new file given its hidden
        // name, then renamed over the old one) leaves that hidden name behind, the whole new
        // file under it; the next save of the name removes it.
        std::vector<std::string> names = test::Listing(m_dir.Path());
        const std::string hidden = TemporaryNamePrefix("out.mp3");
        std::erase_if(names, [&](const std::string& name) {
            return name.rfind(hidden, 0) == 0 && test::ReadFileBytes(m_dir / name) == expected;
        });
        EXPECT_EQ(names, (std::vector<std::string>{"out.mp3", "song.mp3"})) << percent << "%";
        older += isOlder;
        newer += isNew;
    }
    RunKilled(save, microseconds(-1));
    EXPECT_EQ(test::Listing(m_dir.Path()), (std::vector<std::string>{"out.mp3", "song.mp3"}));
    RecordProperty("KilledWithOlderOutput", older);
    RecordProperty("KilledWithNewOutput", newer);
}

TEST_F(HostileFiles, KilledSplitLeavesOnlyWholeTracks)
{
    const fs::path song = Place("song.mp3", Song(20000));
    test::WriteFileText(m_dir / "song.cue", ThreeTracks);
    const fs::path album = m_dir / "Album";
    // Each run replaces the tracks of the one before.
    const std::vector<std::string> split{"split", "--force", "--gain", "2", song.string()};
    const microseconds whole = RunKilled(split, microseconds(-1));
    ASSERT_EQ(test::Listing(album), TrackNames);
    std::vector<Bytes> expected;
    for (const std::string& track : TrackNames)
        expected.push_back(test::ReadFileBytes(album / track));

    int wholeTracks = 0, olderTracks = 0;
    for (const int percent : KillPercents) {
        fs::remove_all(album);
        fs::create_directory(album);
        // An older second track: replaced whole or kept.
        test::WriteFileText(album / "02.mp3", "an older track");
        RunKilled(split, whole * percent / 100);
        for (const std::string& name : test::Listing(album)) {
            const auto at = std::find(TrackNames.begin(), TrackNames.end(), name);
            ASSERT_NE(at, TrackNames.end()) << percent << "%: " << name;
            const Bytes bytes = test::ReadFileBytes(album / name);
            const bool isOlder =
                name == "02.mp3" && test::ReadFileText(album / name) == "an older track";
            const bool isWhole = bytes == expected[size_t(at - TrackNames.begin())];
            EXPECT_TRUE(isOlder || isWhole)
                << percent << "%: " << name << ", " << bytes.size() << " bytes";
            wholeTracks += isWhole;
            olderTracks += isOlder;
        }
    }
    RecordProperty("WholeTracks", wholeTracks);
    RecordProperty("OlderTracksKept", olderTracks);
}

TEST_F(HostileFiles, FullDiskLeavesNoPartialOutputAndKeepsOlderFiles)
{
    const fs::path disk = m_dir / "disk";
    fs::create_directory(disk);
    const Bytes song = Song(20000);
    const Bytes small = Tone();

    // Save As onto an older output, with room for a quarter of the new one.
    std::string report = OnFullDisk(
        disk, song.size() / 4,
        [&] {
            test::WriteFileBytes(disk / "song.mp3", song);
            test::WriteFileText(disk / "out.mp3", "an older output");
        },
        [&] {
            const CommandResult r =
                RunCli("save --gain 2 -o " + Q(disk / "out.mp3") + " " + Q(disk / "song.mp3"));
            return std::to_string(r.ExitCode) + "|" + std::to_string(SaysDiskFull(r.Err)) + "|" +
                   test::ReadFileText(disk / "out.mp3") + "|" +
                   std::to_string(test::Listing(disk).size());
        });
    EXPECT_EQ(report, "1|1|an older output|2");

    // A cue sheet onto an older one, with no room at all.
    report = OnFullDisk(
        disk, 0,
        [&] {
            fs::remove_all(disk / "song.mp3");
            test::WriteFileBytes(disk / "small.mp3", small);
            test::WriteFileText(disk / "small.cue", "REM an older cue sheet\r\n");
        },
        [&] {
            const CommandResult r = RunCli("cue --force " + Q(disk / "small.mp3"));
            return std::to_string(r.ExitCode) + "|" + std::to_string(SaysDiskFull(r.Err)) + "|" +
                   test::ReadFileText(disk / "small.cue") + "|" +
                   std::to_string(test::Listing(disk).size());
        });
    EXPECT_EQ(report, "1|1|REM an older cue sheet\r\n|2");

    // A split with room for the first track and part of the second is all or nothing: the
    // album folder it made goes again, and the error line lists no output. Into a folder that
    // exists, what was there stays, a track it would have replaced (--force) too.
    test::TempDir reference;
    test::WriteFileBytes(reference / "song.mp3", song);
    test::WriteFileText(reference / "song.cue", ThreeTracks);
    ASSERT_EQ(RunCli("split " + Q(reference / "song.mp3")).ExitCode, 0);
    const Bytes first = test::ReadFileBytes(reference / "Album" / "01.mp3");
    for (const bool existingFolder : {false, true}) {
        SCOPED_TRACE(existingFolder ? "into an existing folder" : "into the album folder");
        report = OnFullDisk(
            disk, first.size() + first.size() / 2,
            [&] {
                fs::remove_all(disk / "small.mp3");
                fs::remove_all(disk / "small.cue");
                test::WriteFileBytes(disk / "song.mp3", song);
                test::WriteFileText(disk / "song.cue", ThreeTracks);
                if (existingFolder) {
                    fs::create_directory(disk / "tracks");
                    test::WriteFileText(disk / "tracks" / "notes.txt", "the user's");
                    test::WriteFileText(disk / "tracks" / "02.mp3", "an older track");
                }
            },
            [&] {
                const auto listing = [&] {
                    std::string names;
                    for (const auto& entry : fs::recursive_directory_iterator(disk))
                        names += fs::relative(entry.path(), disk).string() + ",";
                    return names;
                };
                const std::string before = listing();
                const CommandResult r = RunCli(
                    "split --json --force" +
                    std::string(existingFolder ? " --output-dir " + Q(disk / "tracks") : "") + " " +
                    Q(disk / "song.mp3"));
                const bool undone = r.Err.find("No track of the split was kept, and the folder "
                                               "is as it was before") != std::string::npos;
                return std::to_string(r.ExitCode) + "|" + std::to_string(SaysDiskFull(r.Err)) +
                       "|" + std::to_string(undone) + "|" + test::JsonMember(r.Out, "Outputs") +
                       "|" + std::to_string(listing() == before) + "|" +
                       (existingFolder ? test::ReadFileText(disk / "tracks" / "02.mp3") : "");
            });
        EXPECT_EQ(report, std::string("1|1|1|[]|1|") + (existingFolder ? "an older track" : ""));
    }
}

TEST_F(HostileFiles, PipesDevicesAndFoldersAreRefusedAtOnce)
{
    const fs::path song = Place("song.mp3", Song(400));
    ASSERT_EQ(mkfifo((m_dir / "pipe.mp3").c_str(), 0600), 0);
    fs::create_directory(m_dir / "folder.mp3");

    struct Case
    {
        std::string Arguments;
        std::string Error;
    };
    const std::string notRegular = "\" - Not a regular file";
    // A FIFO is read as a stream (what another process writes into it), a device never.
    const std::vector<Case> audio{
        {"info /dev/zero", "Failed to open the file \"/dev/zero" + notRegular},
        {"cue " + Q(m_dir / "folder.mp3"),
         "Failed to open the file \"" + (m_dir / "folder.mp3").string() + "\" - Is a directory"},
    };
    for (const Case& c : audio) {
        const CommandResult r = RunCli(c.Arguments);
        EXPECT_EQ(r.ExitCode, 1) << c.Arguments;
        EXPECT_NE(r.Err.find(c.Error), std::string::npos) << c.Arguments << ": " << r.Err;
    }

    // The cue sheet's name: a pipe nobody writes into, a link to an endless device, a file far
    // larger than any cue sheet.
    const fs::path cue = m_dir / "song.cue";
    const std::vector<std::pair<std::function<void()>, std::string>> sheets{
        {[&] { ASSERT_EQ(mkfifo(cue.c_str(), 0600), 0); },
         "Failed to open the file \"" + cue.string() + notRegular},
        {[&] { fs::create_symlink("/dev/zero", cue); },
         "Failed to open the file \"" + cue.string() + notRegular},
        {[&] { test::WriteFileText(cue, ThreeTracks + std::string(2 << 20, ' ')); },
         "The file \"" + cue.string() + "\" is too large (more than 1024 KiB)"},
    };
    for (const auto& [make, error] : sheets) {
        fs::remove(cue);
        make();
        const CommandResult r = RunCli("split " + Q(song));
        EXPECT_EQ(r.ExitCode, 1) << error;
        EXPECT_NE(r.Err.find(error), std::string::npos) << r.Err;
        EXPECT_EQ(test::Listing(m_dir.Path()),
                  (std::vector<std::string>{"folder.mp3", "pipe.mp3", "song.cue", "song.mp3"}))
            << error;
    }
}

TEST_F(HostileFiles, LinksAtOutputNamesAreReplacedOrRefusedNeverWrittenThrough)
{
    const fs::path small = Place("small.mp3", Tone());
    const fs::path song = Place("song.mp3", Song(20000));
    fs::create_directory(m_dir / "elsewhere");
    test::WriteFileText(m_dir / "elsewhere" / "victim", "not yours");

    // A cue sheet name that links to another file: kept without --force, replaced with it.
    fs::create_symlink(m_dir / "elsewhere" / "victim", m_dir / "small.cue");
    CommandResult r = RunCli("cue " + Q(small));
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(fs::is_symlink(m_dir / "small.cue"));
    r = RunCli("cue --force " + Q(small));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_FALSE(fs::is_symlink(m_dir / "small.cue"));
    EXPECT_NE(test::ReadFileText(m_dir / "small.cue").find("FILE "), std::string::npos);
    EXPECT_EQ(test::ReadFileText(m_dir / "elsewhere" / "victim"), "not yours");

    // The album folder a link to another folder: refused, nothing written there.
    test::WriteFileText(m_dir / "song.cue", ThreeTracks);
    fs::create_directory_symlink(m_dir / "elsewhere", m_dir / "Album");
    r = RunCli("split " + Q(song));
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("The folder \"" + (m_dir / "Album").string() + "\" is a symbolic link"),
              std::string::npos)
        << r.Err;
    EXPECT_EQ(test::Listing(m_dir / "elsewhere"), std::vector<std::string>{"victim"});

    // A track name that links to another file: the track takes the name, the file stays.
    fs::remove(m_dir / "Album");
    fs::create_directory(m_dir / "Album");
    fs::create_symlink(m_dir / "elsewhere" / "victim", m_dir / "Album" / "01.mp3");
    r = RunCli("split --force " + Q(song));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_FALSE(fs::is_symlink(m_dir / "Album" / "01.mp3"));
    EXPECT_GT(fs::file_size(m_dir / "Album" / "01.mp3"), 1000u);
    EXPECT_EQ(test::ReadFileText(m_dir / "elsewhere" / "victim"), "not yours");
    EXPECT_EQ(test::Listing(m_dir / "Album"), TrackNames);
}

} // namespace
} // namespace zefrin
