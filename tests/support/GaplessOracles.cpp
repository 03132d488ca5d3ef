/*
 * Reads the LAME extension of a file's first Layer III frame straight from its bytes, decodes a
 * file to interleaved 16-bit samples with mpg123 and ffmpeg, and compares sample runs. ReadLameTag
 * skips an ID3v2 tag, checks the first frame with ReadHeader, and finds "Xing"/"Info" after the
 * side information. It steps over the optional fields the flags announce, reads the extension,
 * then walks the following frames to count them, track their main_data_begin and check the
 * MusicCRC. FirstDifference and FindRun compare decoded samples within a tolerance, counting in
 * sample frames.
 */
#include "GaplessOracles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace zefrin::test {

namespace fs = std::filesystem;

namespace {

// What the LAME extension needs of a Layer III frame header.
struct Header
{
    bool Mpeg1 = false;
    bool Mono = false;
    bool Crc = false;
    uint32_t Length = 0;
};

// The side information: 17 or 32 bytes for MPEG-1 mono or not, 9 or 17 for MPEG-2/2.5.
size_t SideInfoSize(const Header& header)
{
    return header.Mpeg1 ? (header.Mono ? 17 : 32) : (header.Mono ? 9 : 17);
}

// Fails on too few bytes for a header, a bad sync, reserved version, non-Layer III, free or
// forbidden bitrate, reserved rate, or a frame running past the file's end; `header` is filled
// before that last check.
bool ReadHeader(const Bytes& file, size_t at, Header& header)
{
    if (at + 4 > file.size())
        return false;
    const uint8_t* h = file.data() + at;
    const int version = (h[1] >> 3) & 3; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int layer = (h[1] >> 1) & 3;   // 1 Layer III
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0 || version == 1 || layer != 1 || bitrateIndex == 0 ||
        bitrateIndex == 15 || rateIndex == 3)
        return false;
    static const int mpeg1Rates[] = {0,   32,  40,  48,  56,  64,  80, 96,
                                     112, 128, 160, 192, 224, 256, 320};
    static const int mpeg2Rates[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const int sampleRates[4][3] = {
        {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    header.Mpeg1 = version == 3;
    header.Mono = (h[3] >> 6) == 3;
    header.Crc = (h[1] & 1) == 0;
    const int bitrate = (header.Mpeg1 ? mpeg1Rates : mpeg2Rates)[bitrateIndex] * 1000;
    // Integer arithmetic, e.g. MPEG-1 at 128 kbit/s and 44100 Hz: 144 * 128000 / 44100 = 417, plus
    // 1 with the padding bit. Row 1 of the rate table is never used, as version 1 is refused
    // above.
    header.Length = uint32_t((header.Mpeg1 ? 144 : 72) * bitrate / sampleRates[version][rateIndex] +
                             ((h[2] >> 1) & 1));
    return at + header.Length <= file.size();
}

// Reads `count` bytes, most significant first; `count` must be at most 4 to fit.
uint32_t BigEndian(const uint8_t* bytes, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

std::vector<int16_t> DecodeToS16(const std::string& decoder, const std::string& command)
{
    const CommandResult r = RunCommand(command);
    EXPECT_EQ(r.ExitCode, 0) << decoder << ": " << r.Err;
    // The expectations do not stop the test, so the samples are returned even after a failed run;
    // an odd trailing byte is dropped.
    EXPECT_EQ(r.Out.size() % 4, 0u) << decoder << " wrote no whole stereo samples";
    std::vector<int16_t> samples(r.Out.size() / 2);
    std::memcpy(samples.data(), r.Out.data(), samples.size() * 2);
    return samples;
}

} // namespace

// Bitwise and reflected, low bit first; passing an earlier result as `crc` continues a CRC over
// further bytes.
uint16_t Crc16Arc(const uint8_t* data, size_t size, uint16_t crc)
{
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

LameTag ReadLameTag(const fs::path& path)
{
    const Bytes file = ReadFileBytes(path);
    LameTag tag;
    size_t at = 0;
    // The ID3v2 size is four 7-bit bytes, after a 10-byte header, with a 10-byte footer when flag
    // 0x10 is set: size bytes 00 00 02 01 give 2 << 7 | 1 = 257, so the frame is looked for at
    // 267.
    if (file.size() >= 10 && std::memcmp(file.data(), "ID3", 3) == 0)
        at = 10 +
             size_t((file[6] & 0x7F) << 21 | (file[7] & 0x7F) << 14 | (file[8] & 0x7F) << 7 |
                    (file[9] & 0x7F)) +
             ((file[5] & 0x10) ? 10 : 0);
    Header header;
    if (!ReadHeader(file, at, header))
        return tag;
    tag.FrameOffset = at;
    tag.FrameLength = header.Length;
    tag.SamplesPerFrame = header.Mpeg1 ? 1152 : 576;

    const uint8_t* frame = file.data() + at;
    const uint8_t* end = frame + header.Length;
    const uint8_t* xing = frame + 4 + SideInfoSize(header);
    // Eight bytes are needed: the name and the flags word.
    if (xing + 8 > end || (std::memcmp(xing, "Xing", 4) != 0 && std::memcmp(xing, "Info", 4) != 0))
        return tag;
    tag.IsInfo = xing[0] == 'I';
    tag.Flags = BigEndian(xing + 4, 4);
    const uint8_t* field = xing + 8;
    if (tag.Flags & 1) {
        tag.Frames = long(BigEndian(field, 4));
        field += 4;
    }
    if (tag.Flags & 2) {
        tag.Bytes = long(BigEndian(field, 4));
        field += 4;
    }
    if (tag.Flags & 4)
        field += 100; // the seek table
    if (tag.Flags & 8)
        field += 4; // the quality
    const uint8_t* lame = field;
    // The extension is read up to its TagCRC at bytes 34 and 35.
    if (lame + 36 > end)
        return tag;
    tag.Found = true;
    tag.Encoder.assign(reinterpret_cast<const char*>(lame), 9);
    // Delay and padding are 12 bits each over bytes 21 to 23: 0x24 0x01 0x20 gives delay 0x240 =
    // 576 and padding 0x120 = 288.
    tag.Delay = int(lame[21] << 4 | lame[22] >> 4);
    tag.Padding = int((lame[22] & 0x0F) << 8 | lame[23]);
    tag.MusicLength = BigEndian(lame + 28, 4);
    // The TagCRC covers every byte of the frame before it, header included.
    tag.TagCrcRight = Crc16Arc(frame, size_t(lame + 34 - frame)) == BigEndian(lame + 34, 2);

    // main_data_begin counts back over the main data of the frames before: the bytes after
    // their header, CRC and side information.
    size_t next = at + header.Length;
    size_t mainDataBefore = 0;
    // Stops at the first bad header or truncated frame; `header` is reused for each frame. The tag
    // frame adds nothing to mainDataBefore, so a first audio frame with any main_data_begin above
    // 0 counts as short.
    while (ReadHeader(file, next, header)) {
        const uint8_t* side = file.data() + next + 4 + (header.Crc ? 2 : 0);
        // main_data_begin is 9 bits in MPEG-1 and 8 bits in MPEG-2 and 2.5.
        const size_t begin = header.Mpeg1 ? size_t(side[0] << 1 | side[1] >> 7) : side[0];
        ++tag.AudioFrames;
        if (begin > mainDataBefore)
            tag.FramesShortOfMainData = tag.AudioFrames;
        mainDataBefore += header.Length - 4 - (header.Crc ? 2 : 0) - SideInfoSize(header);
        next += header.Length;
    }
    tag.AudioEnd = next;
    const size_t audio = at + tag.FrameLength;
    // The MusicCRC covers the audio frames from the end of the tag frame to the end of the walk.
    tag.MusicCrcRight = Crc16Arc(file.data() + audio, next - audio) == BigEndian(lame + 32, 2);
    return tag;
}

std::vector<GaplessDecode> DecodeGapless(const fs::path& path)
{
    const std::string file = ShellQuote(path.string());
    return {
        {"mpg123", DecodeToS16("mpg123", "mpg123 -q -e s16 -s " + file)},
        {"ffmpeg",
         DecodeToS16("ffmpeg", "ffmpeg -v error -i " + file + " -f s16le -acodec pcm_s16le -")},
    };
}

namespace {

bool Close(int16_t a, int16_t b, int tolerance)
{
    // Widened to int so the difference of two extreme samples cannot overflow.
    return std::abs(int(a) - int(b)) <= tolerance;
}

} // namespace

std::string FirstDifference(std::span<const int16_t> got, std::span<const int16_t> want,
                            int channels, int tolerance)
{
    const size_t common = std::min(got.size(), want.size());
    const auto [g, w] = std::mismatch(got.begin(), got.begin() + long(common), want.begin(),
                                      [&](int16_t a, int16_t b) { return Close(a, b, tolerance); });
    // Empty only when the lengths match and every common sample is close.
    if (g == got.begin() + long(common) && got.size() == want.size())
        return {};
    std::string text = std::to_string(got.size() / size_t(channels)) + " sample frames, " +
                       std::to_string(want.size() / size_t(channels)) + " expected";
    if (g != got.begin() + long(common)) {
        // Frames are counted by channels: with 2 channels, sample index 7 is sample frame 3.
        const size_t index = size_t(g - got.begin());
        text += "; first difference in sample frame " + std::to_string(index / size_t(channels)) +
                ": " + std::to_string(*g) + " instead of " + std::to_string(*w);
    }
    return text;
}

long FindRun(std::span<const int16_t> run, std::span<const int16_t> within, int channels,
             int tolerance)
{
    if (run.empty() || run.size() > within.size())
        return -1;
    // Candidate starts step by `channels`, so a match always begins on a sample frame.
    for (size_t at = 0; at + run.size() <= within.size(); at += size_t(channels)) {
        if (std::equal(run.begin(), run.end(), within.begin() + long(at),
                       [&](int16_t a, int16_t b) { return Close(a, b, tolerance); }))
            return long(at / size_t(channels));
    }
    return -1;
}

} // namespace zefrin::test
