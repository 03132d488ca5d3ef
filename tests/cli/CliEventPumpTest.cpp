#include "cli/CliEventPump.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace zefrin {
namespace {

TEST(CliEventPump, DrawsOnlyWhenEnabledAndErasesItsLine)
{
    std::ostringstream quiet;
    {
        CliEventPump pump(quiet, false);
        pump.ProgressChanged(31);
        pump.ProcessMessages();
    }
    EXPECT_EQ(quiet.str(), "");

    std::ostringstream shown;
    CliEventPump pump(shown, true);
    pump.ProgressChanged(31);
    EXPECT_EQ(shown.str(), "\r[" + std::string(20, '#') + std::string(20, ' ') + "] 50%");
    pump.ProgressChanged(CliEventPump::BarEnd);
    pump.Finish();
    const std::string erased = "\r\x1b[K";
    ASSERT_GE(shown.str().size(), erased.size());
    EXPECT_EQ(shown.str().substr(shown.str().size() - erased.size()), erased);
    EXPECT_NE(shown.str().find("] 100%"), std::string::npos);
    // Nothing shown, nothing to erase: a message written next starts where it should.
    const size_t before = shown.str().size();
    pump.Finish();
    EXPECT_EQ(shown.str().size(), before);
}

// The percentages a pump draws, in order.
std::vector<int> Percents(const std::string& drawn)
{
    std::vector<int> percents;
    for (size_t at = drawn.find("] "); at != std::string::npos; at = drawn.find("] ", at + 1))
        percents.push_back(std::stoi(drawn.substr(at + 2)));
    return percents;
}

// A task names itself and runs once to 100 %: a loop that starts again is its next part, and
// never sends the line back.
TEST(CliEventPump, ATaskIsNamedAndRunsOnceFromStartToEnd)
{
    constexpr int End = CliEventPump::BarEnd;
    std::ostringstream one;
    CliEventPump pump(one, true);
    pump.StartTask("Writing");
    for (const int position : {0, 31, End, 0, 31, End})
        pump.ProgressChanged(position);
    EXPECT_EQ(one.str().rfind("\rWriting [", 0), 0u) << one.str();
    EXPECT_EQ(Percents(one.str()), (std::vector<int>{0, 50, 100}));

    std::ostringstream three;
    CliEventPump tracks(three, true);
    tracks.StartTask("Writing", 3);
    for (int part = 0; part < 3; ++part) {
        for (const int position : {0, 31, End})
            tracks.ProgressChanged(position);
    }
    EXPECT_EQ(Percents(three.str()), (std::vector<int>{0, 16, 33, 50, 66, 83, 100}));

    // A new task starts from 0 under its own name.
    std::ostringstream two;
    CliEventPump tasks(two, true);
    tasks.StartTask("Decoding");
    tasks.ProgressChanged(End);
    tasks.StartTask("Writing");
    tasks.ProgressChanged(0);
    EXPECT_NE(two.str().find("\rDecoding ["), std::string::npos);
    EXPECT_NE(two.str().find("\rWriting ["), std::string::npos);
    EXPECT_EQ(Percents(two.str()), (std::vector<int>{100, 0}));
}

} // namespace
} // namespace zefrin
