// Two saves of one file at the same time never lose an edit: the second waits for the first,
// then reads and edits what the first one wrote.
#include "support/CliSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace zefrin {
namespace {

namespace fs = std::filesystem;
using test::CommandResult;
using test::Q;

TEST(SaveLock, TwoSavesOfOneFileAtOnceKeepBothEdits)
{
    test::TempDir dir;
    test::PcmShape pcm;
    pcm.Seconds = 90.0;
    const fs::path source = test::MakeMp3(dir, "long", pcm, "-b 128");
    ASSERT_FALSE(source.empty());
    const fs::path file = dir / "L.mp3";

    // Gain and trimming commute: the file with both edits is the same whichever came first.
    fs::copy_file(source, file);
    ASSERT_EQ(test::RunCli("save --in-place --gain 1 " + Q(file)).ExitCode, 0);
    ASSERT_EQ(test::RunCli("save --in-place --begin 1000 " + Q(file)).ExitCode, 0);
    const test::Bytes both = test::ReadFileBytes(file);

    const std::string save = test::CliProgram() + " save --in-place ";
    const std::string racing = "( " + save + "--gain 1 " + Q(file) + " > " + Q(dir / "a.txt") +
                               " 2>&1; echo $? > " + Q(dir / "a.rc") + " ) & ( " + save +
                               "--begin 1000 " + Q(file) + " > " + Q(dir / "b.txt") +
                               " 2>&1; echo $? > " + Q(dir / "b.rc") + " ) & wait";
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove(file);
        fs::copy_file(source, file);
        ASSERT_EQ(test::RunCommand(racing).ExitCode, 0);
        // Both say they wrote their edit, and both edits are there.
        EXPECT_EQ(test::ReadFileText(dir / "a.rc"), "0\n") << test::ReadFileText(dir / "a.txt");
        EXPECT_EQ(test::ReadFileText(dir / "b.rc"), "0\n") << test::ReadFileText(dir / "b.txt");
        EXPECT_TRUE(test::ReadFileBytes(file) == both);
        // Nothing left beside the file.
        EXPECT_EQ(test::Listing(dir.Path()),
                  (std::vector<std::string>{"L.mp3", "a.rc", "a.txt", "b.rc", "b.txt", "long.mp3",
                                            "long.wav"}));
    }
}

} // namespace
} // namespace zefrin
