/*
 * Tests wrapping MPEG audio in WAV files and finding it again. BuildMp3WavHeader writes a fixed
 * Mp3WavHeaderSize header for a stream and rejects counts that RIFF's 32-bit fields or the frame
 * block cannot hold. BuildPcmFormat writes a 16-bit PCM format body. ProbeWavFile walks the RIFF
 * chunks of files from other programs to find where the audio starts and ends and what trails it.
 * Built headers are fed back through ProbeWavFile, so writer and reader must agree on the header
 * length. The last test wraps a lame-encoded stream and asks ffprobe to read it.
 */
#include "core/WavHeader.h"

#include "core/Errors.h"
#include "core/FrameHeader.h"
#include "support/TestSupport.h"
#include "support/WavFiles.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace zefrin {
namespace {

using test::Bytes;

// Reads a little-endian 32-bit value, the byte order of RIFF sizes.
uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

TEST(BuildMp3WavHeader, WritesTheMpegLayer3Header)
{
    // 1000 frames of 417 bytes lasting 26122 ms.
    std::array<uint8_t, Mp3WavHeaderSize> h{};
    // Stereo, 44100 Hz, 417000 bytes in 1000 frames over 26122 ms. The RIFF size is 417000 + 50 =
    // 417050 and the data size is 417000. The byte rate is 417000 * 1000 / 26122 = 15963.55,
    // truncated to 15963. The block size is 417000 / 1000 = 417.
    BuildMp3WavHeader(h, true, 44100, 417000, 1000, 26122);
    const std::array<uint8_t, Mp3WavHeaderSize> expected = {
        'R',  'I',  'F', 'F', 0x1A, 0x5D, 0x06, 0x00,              // 417000 + 50
        'W',  'A',  'V', 'E', 'f',  'm',  't',  ' ',  30, 0, 0, 0, // format block length
        0x55, 0,    2,   0,                                        // MPEG Layer-3, stereo
        0x44, 0xAC, 0,   0,                                        // 44100 Hz
        0x5B, 0x3E, 0,   0,                                        // 15963 bytes per second
        1,    0,    0,   0,   12,   0,                             // block align, bits, cbSize
        1,    0,    2,   0,   0,    0,                             // MPEG, padding off
        0xA1, 0x01, 1,   0,   0,    0,                // block size 417, 1 frame, no delay
        'd',  'a',  't', 'a', 0xE8, 0x5C, 0x06, 0x00, // 417000
    };
    EXPECT_EQ(h, expected);

    // Mono at 22050 Hz shows in the channel count at byte 22 and in the rate at bytes 24 and 25,
    // little-endian.
    BuildMp3WavHeader(h, false, 22050, 417000, 1000, 26122);
    EXPECT_EQ(h[22], 1);
    EXPECT_EQ(h[24] | (h[25] << 8), 22050);

    // Recognised with its own length once audio follows.
    Bytes file(h.begin(), h.end());
    // Grows the file to 200 bytes, 142 of them 0xFF after the header, so data follows the header
    // for the probe to find.
    file.resize(200, 0xFF);
    EXPECT_EQ(ProbeWavFile(file.data(), file.size()).HeaderSize, Mp3WavHeaderSize);
}

TEST(BuildMp3WavHeader, RejectsCountsThatCannotDescribeAStream)
{
    struct Case
    {
        const char* name;
        uint32_t sampleRate;
        uint64_t dataSize;
        uint32_t frameCount, durationMs;
    };
    // Each case breaks one bound. The block size dataSize / frameCount is over 65535 (65536 / 1).
    // The RIFF size dataSize + 50 is past 32 bits (0xFFFFFFF0 + 50). Or the dataSize is 2^32 or
    // more, which modulo 2^32 would pass.
    const Case cases[] = {
        {"no frames", 44100, 1000, 0, 26},
        {"no duration", 44100, 1000, 1, 0},
        {"no sample rate", 0, 1000, 1, 26},
        {"frames above 65535 bytes", 44100, 65536, 1, 26},
        {"file longer than RIFF can say", 44100, 0xFFFFFFF0u, 0x10000, 1000},
        // Taken modulo 2^32 these would be a small, valid header.
        {"data of 4 GiB", 44100, uint64_t(1) << 32, 0x10000000, 1000},
        {"data past 4 GiB", 44100, (uint64_t(1) << 32) + 417000, 1000000, 1000},
    };
    std::array<uint8_t, Mp3WavHeaderSize> h{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            BuildMp3WavHeader(h, true, c.sampleRate, c.dataSize, c.frameCount, c.durationMs);
            ADD_FAILURE() << "no assertion failure";
        } catch (const AssertionFailure& e) {
            // The failure must carry this check's name; any other exception escapes and fails the
            // test.
            EXPECT_NE(std::string(e.what()).find("Unit_MP3_RIFF"), std::string::npos) << e.what();
        }
    }
    // 65535 bytes in a single frame is the largest block accepted.
    EXPECT_NO_THROW(BuildMp3WavHeader(h, true, 44100, 65535, 1, 26));
    // The largest data chunk RIFF can count: the file behind its first 8 bytes fills 32 bits.
    ASSERT_NO_THROW(BuildMp3WavHeader(h, true, 44100, Mp3WavMaxDataSize, 0x10000, 1000));
    EXPECT_EQ(Get32(h.data() + 4), 0xFFFFFFFFu);
    // The data size sits at offset 54, the last 4 bytes of the header; the RIFF size at offset 4
    // is that plus 50.
    EXPECT_EQ(Get32(h.data() + 54), uint32_t(Mp3WavMaxDataSize));
}

TEST(BuildPcmFormat, Describes16BitPcm)
{
    std::array<uint8_t, PcmFormatSize> f{};
    // The tag and 16 bits a sample stay the same; the channel count, rate, byte rate and block
    // align change with each call.
    BuildPcmFormat(f, true, 48000);
    const std::array<uint8_t, PcmFormatSize> stereo = {
        1, 0, 2, 0, 0x80, 0xBB, 0, 0, 0x00, 0xEE, 0x02, 0, 4, 0, 16, 0, 0, 0,
    };
    EXPECT_EQ(f, stereo);
    BuildPcmFormat(f, false, 44100);
    const std::array<uint8_t, PcmFormatSize> mono = {
        1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 0x01, 0, 2, 0, 16, 0, 0, 0,
    };
    EXPECT_EQ(f, mono);
}

// Four MPEG frame headers and then bytes: enough to tell audio from a list of chunks.
Bytes Audio(size_t size)
{
    // A frame header every 417 bytes, as long as four bytes fit; for 900 bytes they sit at 0, 417
    // and 834, and the rest is 0x55.
    Bytes audio(size, 0x55);
    for (size_t at = 0; at + 4 <= size; at += 417)
        std::copy_n("\xFF\xFB\x90\x64", 4, audio.begin() + long(at));
    return audio;
}

TEST(ProbeWavFile, FindsTheAudioAmongTheChunksOfOtherPrograms)
{
    using test::RiffChunk;
    using test::RiffWave;
    using test::WavFormatBody;
    const Bytes layer3 = WavFormatBody(0x55);
    const Bytes fact = {0x00, 0x5F, 0x01, 0x00};
    const RiffChunk list{"LIST", Bytes(21, 0x41)}; // odd: a pad byte follows
    const RiffChunk id3{"id3 ", Bytes(33, 0x49)};
    const Bytes pcm = WavFormatBody(1, 0);
    // Ten thousand empty chunks, as a hostile file might have them.
    std::vector<RiffChunk> manyTiny(10000, RiffChunk{"JUNK", {}});
    manyTiny.push_back({"fmt ", layer3});
    manyTiny.push_back({"data", Audio(900)});

    struct Case
    {
        const char* Name;
        Bytes File;
        WavKind Kind;
        uint64_t HeaderSize = 0;
        uint64_t DataEnd = 0; // 0: the file's end
        uint64_t TrailSize = 0;
        uint16_t FormatTag = 0x55;
    };
    // HeaderSize is 12 for the RIFF head, then each chunk before the audio as an 8-byte head plus
    // its body padded to even, then 8 for the data head. The program's own header is 12 + 38 + 8 =
    // 58, and a 16-byte format body gives 12 + 24 + 8 = 44. fact adds 8 + 4 = 12, the 21-byte LIST
    // 8 + 21 + 1 = 30, JUNK 36 and bext 16, and each empty chunk 8.
    const Case cases[] = {
        {"the program's own header", RiffWave({{"fmt ", layer3}, {"data", Audio(900)}}),
         WavKind::Mpeg, 58},
        {"a 16-byte format chunk",
         RiffWave({{"fmt ", Bytes(layer3.begin(), layer3.begin() + 16)}, {"data", Audio(900)}}),
         WavKind::Mpeg, 44},
        {"fact and an odd LIST between format and data",
         RiffWave({{"fmt ", layer3}, {"fact", fact}, list, {"data", Audio(900)}}), WavKind::Mpeg,
         58 + 12 + 30},
        {"chunks before the format chunk",
         RiffWave({{"JUNK", Bytes(28, 0)},
                   {"bext", Bytes(7, 1)},
                   {"fmt ", layer3},
                   {"data", Audio(900)}}),
         WavKind::Mpeg, 58 + 36 + 16},
        {"MPEG Layers I and II",
         RiffWave({{"fmt ", WavFormatBody(0x50, 22)}, {"data", Audio(900)}}), WavKind::Mpeg,
         12 + 48 + 8, 0, 0, 0x50},
        {"a chunk after the data", RiffWave({{"fmt ", layer3}, {"data", Audio(900)}, id3}),
         WavKind::Mpeg, 58, 58 + 900, 42},
        {"odd data, its pad byte, then a chunk",
         RiffWave({{"fmt ", layer3}, {"data", Audio(901)}, id3}), WavKind::Mpeg, 58, 58 + 901, 42},
        {"odd data and its pad byte alone", RiffWave({{"fmt ", layer3}, {"data", Audio(901)}}),
         WavKind::Mpeg, 58, 58 + 901},
        {"a data length never filled in",
         RiffWave({{"fmt ", layer3}, {"data", Audio(900), 0xFFFFFFFF}}), WavKind::Mpeg, 58},
        {"a data length of 0: the audio follows all the same",
         RiffWave({{"fmt ", layer3}, {"data", Audio(900), 0}}), WavKind::Mpeg, 58},
        {"a data length shorter than the audio after it",
         RiffWave({{"fmt ", layer3}, {"data", Audio(900), 400}}), WavKind::Mpeg, 58},
        {"many tiny chunks", RiffWave(manyTiny), WavKind::Mpeg, 12 + 80000 + 38 + 8},
        {"PCM", RiffWave({{"fmt ", pcm}, {"data", Bytes(900, 0)}}), WavKind::Other},
        {"a format chunk too short for its tag", RiffWave({{"fmt ", {0x55}}, {"data", Audio(900)}}),
         WavKind::Other},
        {"no format chunk", RiffWave({{"LIST", Bytes(4, 0)}, {"data", Audio(900)}}),
         WavKind::Other},
        {"data before the format chunk", RiffWave({{"data", Audio(900)}, {"fmt ", layer3}}),
         WavKind::Other},
        {"a LIST length that runs past the end",
         RiffWave({{"fmt ", layer3}, {"LIST", Bytes(20, 0), 0x7FFFFFF0}, {"data", Audio(900)}}),
         WavKind::Other},
        // With 32-bit sums this length would wrap round to a small step.
        {"a format length of nearly 4 GiB",
         RiffWave({{"fmt ", layer3, 0xFFFFFFF0}, {"data", Audio(900)}}), WavKind::Other},
        {"no data chunk", RiffWave({{"fmt ", layer3}, {"LIST", Bytes(40, 0)}}), WavKind::Other},
        {"RIFX",
         [&] {
             Bytes b = RiffWave({{"fmt ", layer3}, {"data", Audio(900)}});
             std::copy_n("RIFX", 4, b.begin());
             return b;
         }(),
         WavKind::None},
        {"an AVI file",
         [&] {
             Bytes b = RiffWave({{"fmt ", layer3}, {"data", Audio(900)}});
             std::copy_n("AVI ", 4, b.begin() + 8);
             return b;
         }(),
         WavKind::None},
        {"MPEG audio alone", Audio(900), WavKind::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const WavProbe probe = ProbeWavFile(c.File.data(), c.File.size());
        EXPECT_EQ(probe.Kind, c.Kind);
        // Only an Mpeg result carries offsets to check.
        if (c.Kind != WavKind::Mpeg)
            continue;
        EXPECT_EQ(probe.HeaderSize, c.HeaderSize);
        // The eight bytes before HeaderSize are the data chunk's id and length, so HeaderSize
        // lands on the first audio byte.
        EXPECT_EQ(std::string(c.File.begin() + long(c.HeaderSize) - 8,
                              c.File.begin() + long(c.HeaderSize) - 4),
                  "data");
        // Whatever length the data chunk states (0xFFFFFFFF, 0 or 400), DataEnd runs to the file's
        // end unless a whole chunk follows. With the 42-byte id3 chunk (8 + 33 + 1) after 900
        // bytes of audio, DataEnd is 958. After 901 bytes it is 959, followed by the pad byte at
        // 959 and the trail from 960.
        EXPECT_EQ(probe.DataEnd, c.DataEnd == 0 ? c.File.size() : c.DataEnd);
        EXPECT_EQ(probe.Chunks.TrailSize, int64_t(c.TrailSize));
        if (c.TrailSize > 0) {
            // TrailOffset is where the trail begins, TrailSize bytes before the end of the file.
            EXPECT_EQ(probe.Chunks.TrailOffset, int64_t(c.File.size() - c.TrailSize));
        }
        EXPECT_EQ(probe.Chunks.FormatTag, c.FormatTag);
    }
}

// Every prefix of a file, as a file cut short there: the probe stays inside the bytes it is
// given (the address sanitizer build sees every byte read past them) and its answer describes
// bytes it has.
TEST(ProbeWavFile, AFileCutShortAnywhereIsReadWithinItsBytes)
{
    const Bytes whole = test::RiffWave({{"fmt ", test::WavFormatBody(0x55)},
                                        {"fact", Bytes(4, 1)},
                                        {"LIST", Bytes(21, 0x41)},
                                        {"data", Audio(501)},
                                        {"id3 ", Bytes(10, 0x49)}});
    // 12 for the RIFF head, 38 for the format chunk, 8 + 4 for fact, 8 + 21 + 1 for LIST and 8 for
    // the data head: 100.
    const uint64_t header = 58 + 12 + 30;
    for (size_t size = 0; size <= whole.size(); ++size) {
        SCOPED_TRACE(size);
        // At least one byte is allocated, so a zero-length prefix still has a pointer; under the
        // sanitizer any read at or past size is reported.
        const auto prefix = std::make_unique<uint8_t[]>(std::max<size_t>(size, 1));
        std::copy_n(whole.begin(), size, prefix.get());
        const WavProbe probe = ProbeWavFile(prefix.get(), size);
        // Under 12 bytes not even the RIFF head is whole; past it, until the audio's start is
        // reached, the file is a WAV of another kind.
        if (size < 12) {
            EXPECT_EQ(probe.Kind, WavKind::None);
        } else if (size < header) {
            EXPECT_EQ(probe.Kind, WavKind::Other);
        } else {
            ASSERT_EQ(probe.Kind, WavKind::Mpeg);
            EXPECT_EQ(probe.HeaderSize, header);
            // Only a whole trail is one; a part of it is taken for more audio.
            const uint64_t dataEnd = header + 501;
            const bool trail = size == whole.size();
            const bool cutInTheTrail = size > dataEnd + 1 && !trail;
            EXPECT_EQ(probe.DataEnd, cutInTheTrail ? size : std::min<uint64_t>(size, dataEnd));
            EXPECT_EQ(probe.Chunks.TrailSize, trail ? 18 : 0);
        }
    }
}

TEST(BuildMp3WavHeader, FfprobeReadsTheWrappedLameStreamAsMp3)
{
    test::TempDir dir;
    test::WritePcmWav(dir / "in.wav", {.SampleRate = 32000, .Channels = 1, .Seconds = 1.0});
    const auto mp3 = test::EncodeWithLame(dir / "in.wav", dir / "in.mp3", "-b 64 -t");
    ASSERT_FALSE(mp3.empty());
    const Bytes audio = test::ReadFileBytes(mp3);

    uint32_t frames = 0;
    FrameHeader header;
    FrameHeader first;
    // Steps by each header's FrameLength and requires a sync word at every step, so the count is
    // of whole frames the decoder accepts.
    for (size_t pos = 0; pos + 4 <= audio.size();) {
        const uint32_t raw = LoadHeaderWord(audio.data() + pos);
        ASSERT_EQ(raw & SyncMask, SyncMask) << "frame " << frames;
        ASSERT_TRUE(DecodeFrameHeader(header, raw));
        if (frames == 0)
            first = header;
        pos += header.FrameLength;
        ++frames;
    }
    ASSERT_GT(frames, 10u);
    const uint32_t durationMs = FramesToMilliseconds(first, frames);

    std::array<uint8_t, Mp3WavHeaderSize> h{};
    // The first frame's channel mode and rate describe the whole stream in the header.
    BuildMp3WavHeader(h, first.ChannelMode != ChannelModeMono, first.SampleRate,
                      uint32_t(audio.size()), frames, durationMs);
    Bytes wav(h.begin(), h.end());
    test::Append(wav, audio);
    test::WriteFileBytes(dir / "out.wav", wav);
    // The probe must find the audio right after Mp3WavHeaderSize bytes before ffprobe is asked.
    EXPECT_EQ(ProbeWavFile(wav.data(), wav.size()).HeaderSize, Mp3WavHeaderSize);

    // ffprobe prints codec, channels and rate one per line; the 32000 Hz mono input must come back
    // as mp3 with the same rate and channel count.
    const auto probe =
        test::RunCommand("ffprobe -v error -show_entries stream=codec_name,channels,sample_rate "
                         "-of default=noprint_wrappers=1 " +
                         test::ShellQuote((dir / "out.wav").string()));
    ASSERT_EQ(probe.ExitCode, 0) << probe.Err;
    EXPECT_NE(probe.Out.find("codec_name=mp3"), std::string::npos) << probe.Out;
    EXPECT_NE(probe.Out.find("sample_rate=32000"), std::string::npos) << probe.Out;
    EXPECT_NE(probe.Out.find("channels=1"), std::string::npos) << probe.Out;
}

} // namespace
} // namespace zefrin
