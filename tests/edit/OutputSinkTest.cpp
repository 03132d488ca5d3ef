// The sink of a file output: pieces of the source, bytes made in place and a rewrite after
// Flush reach the file in their order, and the music CRC covers the bytes between its marks,
// whether they went through the sink's writing thread or not; a write that fails on that thread
// is raised to the caller and nothing follows it.
#include "edit/OutputSink.h"

#include "core/Crc16.h"
#include "core/Errors.h"
#include "core/MessageTexts.h"
#include "support/TestSupport.h"

#include <cstdint>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace zefrin;

namespace {

std::vector<uint8_t> RandomBytes(size_t count)
{
    std::mt19937 random(7);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

std::vector<uint8_t> FileBytes(int handle)
{
    struct stat st
    {
    };
    EXPECT_EQ(fstat(handle, &st), 0);
    std::vector<uint8_t> bytes(size_t(st.st_size));
    EXPECT_EQ(pread(handle, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    return bytes;
}

} // namespace

TEST(OutputSink, PiecesReachTheFileInTheirOrder)
{
    const std::vector<uint8_t> source = RandomBytes(size_t(40) << 20);
    const MessageTexts texts;
    struct Case
    {
        const char* Name;
        size_t Frame; // bytes per piece of the source
        size_t Gap;   // bytes of the source skipped after each piece
        size_t Made;  // bytes made in place after every 7th piece
        size_t Limit; // bytes of the source taken
    };
    const size_t all = source.size();
    const Case cases[] = {
        {"one run of the whole source: pieces of 16 MiB for the thread", 418, 0, 0, all},
        {"runs broken by skipped bytes", 100000, 3, 0, all},
        {"small runs joined in the buffers", 4000, 1, 0, all},
        {"made bytes between runs", 418, 0, 1000, all},
        {"an output that fits one buffer, written without the thread", 418, 0, 100, 200000},
    };
    for (const Case& c : cases) {
        const test::TempDir dir;
        const int handle = open((dir / "out").c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(handle, 0);
        const size_t limit = c.Limit;
        std::vector<uint8_t> expected;
        {
            OutputSink sink(handle, texts);
            // The music CRC from the tenth piece to the last but one.
            int64_t crcFrom = -1;
            int64_t crcTo = -1;
            size_t at = 0;
            for (int piece = 0; at + c.Frame <= limit; ++piece) {
                if (piece == 10) {
                    sink.StartCrc();
                    crcFrom = sink.Count();
                }
                if (at + 2 * c.Frame + c.Gap > limit) {
                    sink.StopCrc();
                    crcTo = sink.Count();
                }
                sink.Put(source.data() + at, c.Frame);
                expected.insert(expected.end(), source.begin() + long(at),
                                source.begin() + long(at + c.Frame));
                at += c.Frame + c.Gap;
                if (c.Made > 0 && piece % 7 == 0) {
                    uint8_t* made = sink.Reserve(c.Made);
                    for (size_t i = 0; i < c.Made; ++i)
                        made[i] = uint8_t(piece + i);
                    expected.insert(expected.end(), made, made + c.Made);
                }
            }
            sink.Flush();
            EXPECT_EQ(sink.Count(), int64_t(expected.size())) << c.Name;
            ASSERT_TRUE(0 < crcFrom && crcFrom < crcTo) << c.Name;
            EXPECT_EQ(sink.Crc(), LameCrc16(expected.data() + crcFrom, size_t(crcTo - crcFrom)))
                << c.Name;
            const uint8_t again[] = {1, 2, 3, 4, 5};
            sink.Overwrite(10, again, sizeof again);
            std::copy(std::begin(again), std::end(again), expected.begin() + 10);
        }
        EXPECT_TRUE(FileBytes(handle) == expected) << c.Name;
        close(handle);
    }
}

TEST(OutputSink, AFailedWriteOnItsThreadIsRaisedAndEndsTheOutput)
{
    const std::vector<uint8_t> source = RandomBytes(size_t(40) << 20);
    const MessageTexts texts;
    // A device that is always full: every write fails with ENOSPC.
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full < 0)
        GTEST_SKIP() << "no /dev/full here";
    std::string raised;
    try {
        OutputSink sink(full, texts);
        for (size_t at = 0; at + 418 <= source.size(); at += 418)
            sink.Put(source.data() + at, 418);
        sink.Flush();
    } catch (const Error& error) {
        raised = error.what();
    }
    close(full);
    EXPECT_NE(raised.find(texts.CantWriteDestinationFile), std::string::npos) << raised;
}
