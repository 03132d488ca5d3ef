// New output files appear whole under their name or not at all, replace what had the name
// (a symbolic link included) instead of writing into it, and clean up after killed saves.
#include "core/NewFile.h"

#include "core/Errors.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zefrin;
using namespace zefrin::test;
namespace fs = std::filesystem;

namespace {

// The number of a process that has ended.
pid_t EndedProcess()
{
    // The child leaves at once with _exit, and waitpid reaps it, so the returned number belonged
    // to a process that has already ended.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

} // namespace

TEST(NewFile, TakesTheNameOnlyWhenCommitted)
{
    TempDir dir;
    const fs::path out = dir / "out.mp3";
    WriteFileText(out, "older");
    {
        // The last two arguments are texts for failures; the first heads the message when creating
        // fails, as the failure test below shows.
        NewFile file(AT_FDCWD, out.string(), "Can't create destination file", "Not a regular file");
        file.Write("new bytes", 9);
        // Nothing shows until the commit: not under the name, not under another.
        EXPECT_EQ(ReadFileText(out), "older");
        EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"out.mp3"});
    } // abandoned, as a failure part-way abandons it
    // Leaving the block without Commit destroys the object, and the folder still holds only the
    // old out.mp3 with its old bytes.
    EXPECT_EQ(ReadFileText(out), "older");
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"out.mp3"});

    // The file it replaces passes on its permissions.
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    NewFile file(AT_FDCWD, out.string(), "Can't create destination file", "Not a regular file");
    file.Write("new bytes", 9);
    // The permissions were set to owner read-write plus group read before this NewFile was made,
    // and the check below expects the committed file to carry exactly those.
    file.Commit();
    EXPECT_EQ(ReadFileText(out), "new bytes");
    EXPECT_EQ(fs::status(out).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"out.mp3"});
}

TEST(NewFile, ReplacesALinkAtTheNameAndLeavesItsTarget)
{
    TempDir dir;
    WriteFileText(dir / "victim.txt", "keep me");
    // out.cue is a link to victim.txt; Commit puts a regular file at out.cue instead of writing
    // through the link, so victim.txt keeps its text.
    fs::create_symlink(dir / "victim.txt", dir / "out.cue");
    NewFile file(AT_FDCWD, (dir / "out.cue").string(), "Can't create file", "Not a regular file");
    file.Write("REM", 3);
    file.Commit();
    EXPECT_FALSE(fs::is_symlink(dir / "out.cue"));
    EXPECT_EQ(ReadFileText(dir / "out.cue"), "REM");
    EXPECT_EQ(ReadFileText(dir / "victim.txt"), "keep me");
}

TEST(NewFile, WithoutReplacingKeepsTheFileThatHasTheName)
{
    TempDir dir;
    WriteFileText(dir / "a.cue", "theirs");
    NewFile taken(AT_FDCWD, (dir / "a.cue").string(), "Can't create file", "Not a regular file");
    taken.Write("ours", 4);
    // CommitWithoutReplacing reports false when the name already exists and leaves that file's
    // bytes as they were; for the free name b.cue it returns true.
    EXPECT_FALSE(taken.CommitWithoutReplacing());
    EXPECT_EQ(ReadFileText(dir / "a.cue"), "theirs");

    NewFile free(AT_FDCWD, (dir / "b.cue").string(), "Can't create file", "Not a regular file");
    free.Write("ours", 4);
    EXPECT_TRUE(free.CommitWithoutReplacing());
    EXPECT_EQ(ReadFileText(dir / "b.cue"), "ours");
    // The failed commit leaves no extra name in the folder, even though taken is still alive at
    // this point.
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"a.cue", "b.cue"}));
}

TEST(NewFile, RelativeToAnOpenFolder)
{
    TempDir dir;
    fs::create_directory(dir / "album");
    // An open folder descriptor takes the place of AT_FDCWD, so the relative name 01.mp3 is made
    // inside it; the descriptor is closed only after Commit.
    const int folder = open((dir / "album").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    NewFile file(folder, "01.mp3", "Can't create destination file", "Not a regular file");
    file.Write("x", 1);
    file.Commit();
    close(folder);
    EXPECT_EQ(ReadFileText(dir / "album" / "01.mp3"), "x");
}

TEST(NewFile, FailuresNameTheirTextAndTheSystemsText)
{
    TempDir dir;
    try {
        // The folder "missing" does not exist, so the constructor itself throws, and the message
        // is the creation text, " - " and the system's text for the failure.
        NewFile file(AT_FDCWD, (dir / "missing" / "out.mp3").string(),
                     "Can't create destination file", "Not a regular file");
        ADD_FAILURE() << "a file in a missing folder";
    } catch (const SystemError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Can't create destination file - No such file or directory");
    }
}

TEST(NewFile, RemovesOnlyTheTemporaryFilesOfEndedSaves)
{
    TempDir dir;
    // The left-over names follow the layout prefix, process number, dash, six characters: dead has
    // an ended process, alive the test's parent, other another file's prefix, unlike a number with
    // a letter in it, and linked is a symbolic link with an ended number.
    const std::string prefix = TemporaryNamePrefix("song.mp3");
    const std::string dead = prefix + std::to_string(EndedProcess()) + "-abc123";
    const std::string alive = prefix + std::to_string(getppid()) + "-abc123";
    const std::string other =
        TemporaryNamePrefix("other.mp3") + std::to_string(EndedProcess()) + "-abc123";
    const std::string unlike = prefix + "12x-abc123";
    const std::string linked = prefix + std::to_string(EndedProcess()) + "-link00";
    for (const std::string& name : {dead, alive, other, unlike})
        WriteFileText(dir / name, "left over");
    fs::create_symlink(dir / "song.mp3", dir / linked);
    WriteFileText(dir / "song.mp3", "older");

    // Constructing the NewFile is enough to clear the folder: only dead goes, while the living
    // process's file, the one whose number is not all digits, the symbolic link and the file with
    // other's prefix stay, and the new file's own temporary name does not show either.
    NewFile file(AT_FDCWD, (dir / "song.mp3").string(), "Can't change file", "Not a regular file");
    std::vector<std::string> expected{alive, other, unlike, linked, "song.mp3"};
    // The listing is compared with a sorted list, so the expected names are sorted first.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listing(dir.Path()), expected);
}

TEST(NewFile, LongNamesKeepTheirTemporaryNamesWithinTheLimit)
{
    TempDir dir;
    // 250 bytes of two-byte characters: the final name fits, a plain prefix would not.
    std::string name;
    // Each pass adds one two-byte character, so the name stops at exactly 250 bytes.
    while (name.size() < 250)
        name += "\xC3\xA9";
    const std::string prefix = TemporaryNamePrefix(name);
    // The bound leaves room for a process number of up to 10 digits, the dash and the
    // six-character suffix seen in the names above, within 255 bytes for one name.
    EXPECT_LE(prefix.size() + 10 + 1 + 6, 255u);
    // Never the first byte of a character alone at the cut.
    const std::string kept = prefix.substr(1, prefix.size() - 1 - 8);
    EXPECT_EQ(kept.size() % 2, 0u);
    NewFile file(AT_FDCWD, (dir / name).string(), "Can't create destination file",
                 "Not a regular file");
    file.Write("x", 1);
    file.Commit();
    // The commit still lands under the full 250-byte name.
    EXPECT_EQ(ReadFileText(dir / name), "x");
}
