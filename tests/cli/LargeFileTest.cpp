// A file past 4 GiB, end to end through zefrin-cli: its size, its tags beyond 4 GiB and a save
// that keeps every byte of it. The file is sparse, so it costs almost no disk: a short lame
// stream, an APE tag whose items are a hole of almost 4 GiB, and an ID3v1 record behind it.
// The tag is peeled off before the scan, so the hole is never read; the tag's footer and the
// record lie where a 32-bit offset cannot reach.
#include "support/CliSupport.h"
#include "support/TagBuilders.h"
#include "support/TestSupport.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace zefrin {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::CommandResult;
using test::JsonNumber;
using test::RunCli;
using test::ShellQuote;

constexpr uint32_t ApeTagSize = 0xFFFFFF00; // items and footer; a header comes in front
constexpr uint32_t ApeHeaderFlag = 0x80000000;
constexpr uint32_t ApeIsHeaderFlag = 0x20000000;

std::string Info(const fs::path& file)
{
    const CommandResult r = RunCli("info --json " + ShellQuote(file.string()));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    return r.Out;
}

std::array<uint8_t, 32> ApeBlock(bool header)
{
    std::array<uint8_t, 32> block{};
    std::memcpy(block.data(), "APETAGEX", 8);
    const uint32_t fields[] = {2000, ApeTagSize, 0, ApeHeaderFlag | (header ? ApeIsHeaderFlag : 0)};
    for (size_t f = 0; f < 4; ++f) {
        for (size_t i = 0; i < 4; ++i)
            block[8 + 4 * f + i] = uint8_t(fields[f] >> (8 * i));
    }
    return block;
}

void WriteAt(int fd, uint64_t offset, const uint8_t* bytes, size_t count)
{
    ASSERT_EQ(pwrite(fd, bytes, count, off_t(offset)), ssize_t(count)) << std::strerror(errno);
}

Bytes ReadAt(const fs::path& file, uint64_t offset, size_t count)
{
    Bytes bytes(count);
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(pread(fd, bytes.data(), count, off_t(offset)), ssize_t(count));
    close(fd);
    return bytes;
}

TEST(LargeFile, PastFourGiBOpensWholeAndASaveKeepsEveryByte)
{
    test::TempDir dir;
    test::PcmShape pcm;
    pcm.Seconds = 2.0;
    const fs::path tone = test::MakeMp3(dir, "tone", pcm, "-b 128");
    ASSERT_FALSE(tone.empty());
    const Bytes audio = test::ReadFileBytes(tone);
    const std::string toneInfo = Info(tone);
    ASSERT_EQ(JsonNumber(toneInfo, "ApeSize"), 0);

    const fs::path big = dir / "long.mp3";
    const uint64_t apeAt = audio.size();
    const uint64_t apeTotal = uint64_t(ApeTagSize) + 32;
    const uint64_t id3v1At = apeAt + apeTotal;
    const uint64_t size = id3v1At + 128;
    ASSERT_GT(id3v1At - 32, uint64_t(1) << 32); // the footer lies beyond 32-bit reach
    const std::array<uint8_t, 32> header = ApeBlock(true);
    const std::array<uint8_t, 32> footer = ApeBlock(false);
    const Bytes record = test::Id3v1Record({.Title = "Seventy-five hours"});
    {
        const int fd = open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        WriteAt(fd, 0, audio.data(), audio.size());
        WriteAt(fd, apeAt, header.data(), header.size());
        WriteAt(fd, id3v1At - 32, footer.data(), footer.size());
        WriteAt(fd, id3v1At, record.data(), record.size());
        close(fd);
    }
    ASSERT_EQ(fs::file_size(big), size);
    const Bytes tail = ReadAt(big, id3v1At - 32, 160);

    // The whole file, its tags where they are, and the stream of the short file.
    const std::string opened = Info(big);
    EXPECT_EQ(JsonNumber(opened, "FileSize"), int64_t(size));
    EXPECT_EQ(JsonNumber(opened, "ApeOffset"), int64_t(apeAt));
    EXPECT_EQ(JsonNumber(opened, "ApeSize"), int64_t(apeTotal));
    EXPECT_EQ(JsonNumber(opened, "Id3v1Size"), 128);
    EXPECT_NE(opened.find("Seventy-five hours"), std::string::npos);
    EXPECT_EQ(JsonNumber(opened, "FrameCount"), JsonNumber(toneInfo, "FrameCount"));
    EXPECT_EQ(JsonNumber(opened, "DurationMilliseconds"),
              JsonNumber(toneInfo, "DurationMilliseconds"));

    // A WAV file cannot count that many bytes: refused before a file is made.
    const fs::path wav = dir / "long.wav";
    const CommandResult refused =
        RunCli("save --wav -o " + ShellQuote(wav.string()) + " " + ShellQuote(big.string()));
    EXPECT_EQ(refused.ExitCode, 1) << refused.Out;
    EXPECT_NE(refused.Err.find("too large for a WAV file"), std::string::npos) << refused.Err;
    EXPECT_FALSE(fs::exists(wav));
    EXPECT_EQ(fs::file_size(big), size);

    // A save in place with a gain change: every frame changes, the file keeps its length and
    // the tags behind 4 GiB come through byte for byte.
    const CommandResult saved = RunCli("save --in-place --gain 2 " + ShellQuote(big.string()));
    ASSERT_EQ(saved.ExitCode, 0) << saved.Err;
    ASSERT_EQ(fs::file_size(big), size);
    EXPECT_EQ(ReadAt(big, id3v1At - 32, 160), tail);
    EXPECT_EQ(ReadAt(big, apeAt, 32), Bytes(header.begin(), header.end()));
    EXPECT_NE(ReadAt(big, 0, audio.size()), audio);
    const std::string reopened = Info(big);
    EXPECT_EQ(JsonNumber(reopened, "FileSize"), int64_t(size));
    EXPECT_EQ(JsonNumber(reopened, "ApeOffset"), int64_t(apeAt));
    EXPECT_EQ(JsonNumber(reopened, "FrameCount"), JsonNumber(toneInfo, "FrameCount"));
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().rfind(".long.mp3", 0), std::string::npos)
            << "temporary file left: " << entry.path();
}

// Without a tag around it, a hole behind the frames is the stream's incomplete tail, whose
// record counts its length in 32 bits: the open refuses rather than keep a part of it.
TEST(LargeFile, ATailOf4GiBBehindTheFramesIsRefusedNotCut)
{
    test::TempDir dir;
    test::PcmShape pcm;
    pcm.Seconds = 1.0;
    const fs::path tone = test::MakeMp3(dir, "tone", pcm, "-b 128");
    ASSERT_FALSE(tone.empty());
    const uint64_t size = fs::file_size(tone) + (uint64_t(1) << 32) + 1;
    fs::resize_file(tone, size);

    const CommandResult r = RunCli("info " + ShellQuote(tone.string()));
    EXPECT_EQ(r.ExitCode, 1) << r.Out;
    EXPECT_NE(r.Err.find("behind the last frame is too large"), std::string::npos) << r.Err;
    const CommandResult saved = RunCli("save --in-place " + ShellQuote(tone.string()));
    EXPECT_EQ(saved.ExitCode, 1) << saved.Out;
    EXPECT_EQ(fs::file_size(tone), size);
}

} // namespace
} // namespace zefrin
