// Ctrl+C (or a kill) in the middle of a batch whose output goes to files: the file being written
// is abandoned whole, every finished file is named, the error stream says how far the batch
// came, and the program ends by the signal so that the shell sees it.
#include "support/CliSupport.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zefrin {
namespace {

namespace fs = std::filesystem;

// Starts a shell command line in the background with the signals at their defaults.
pid_t Start(const std::string& commandLine)
{
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const std::string line = "exec " + commandLine;
    const char* argv[] = {"sh", "-c", line.c_str(), nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, &attributes, const_cast<char**>(argv), environ),
              0);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

TEST(Interrupt, ABatchStoppedBySignalNamesEveryFileItChanged)
{
    test::TempDir work;
    test::PcmShape pcm;
    pcm.Seconds = 30.0;
    const fs::path source = test::MakeMp3(work, "tone", pcm, "-b 128");
    ASSERT_FALSE(source.empty());
    const test::Bytes original = test::ReadFileBytes(source);
    // What one file becomes: every changed file must be exactly this, never a part of it.
    const std::string edit = "save --in-place --normalize --begin 100 ";
    const fs::path single = work / "single.mp3";
    fs::copy_file(source, single);
    ASSERT_EQ(test::RunCli(edit + test::Q(single)).ExitCode, 0);
    const test::Bytes saved = test::ReadFileBytes(single);

    constexpr int Files = 16;
    for (const auto& [signal, json] : {std::pair{SIGINT, false}, std::pair{SIGTERM, true}}) {
        SCOPED_TRACE(std::string(strsignal(signal)) + (json ? ", --json" : ""));
        test::TempDir dir;
        const fs::path music = dir / "music";
        fs::create_directory(music);
        std::vector<fs::path> files;
        for (int i = 0; i < Files; ++i) {
            files.push_back(music / ("song" + std::to_string(100 + i) + ".mp3"));
            fs::copy_file(source, files.back());
        }
        const pid_t pid = Start(test::CliProgram() + " " + edit + (json ? "--json " : "") +
                                "--jobs 2 " + test::Q(music) + " > " + test::Q(dir / "out.txt") +
                                " 2> " + test::Q(dir / "err.txt"));
        ASSERT_GT(pid, 0);
        // The signal comes once the first file is saved.
        const auto changed = [&] {
            std::vector<fs::path> done;
            for (const fs::path& file : files) {
                if (fs::file_size(file) != original.size())
                    done.push_back(file);
            }
            return done;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (changed().empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        kill(pid, signal);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);

        const std::vector<fs::path> done = changed();
        ASSERT_LT(done.size(), size_t(Files)) << "the batch ended before the signal";
        const std::string out = test::ReadFileText(dir / "out.txt");
        for (const fs::path& file : files) {
            const bool isDone = std::find(done.begin(), done.end(), file) != done.end();
            EXPECT_TRUE(test::ReadFileBytes(file) == (isDone ? saved : original)) << file;
            const std::string named =
                json ? "{\"File\": \"" + file.string() + "\", \"Output\"" : "==> " + file.string();
            EXPECT_EQ(out.find(named) != std::string::npos, isDone) << file << "\n" << out;
        }
        EXPECT_EQ(test::ReadFileText(dir / "err.txt"),
                  "zefrin-cli: interrupted: " + std::to_string(done.size()) + " of " +
                      std::to_string(Files) + " files done; the others are unchanged\n");
        // No temporary file stays behind.
        EXPECT_EQ(test::Listing(music).size(), size_t(Files));
    }
}

} // namespace
} // namespace zefrin
