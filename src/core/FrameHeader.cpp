/*
 * Holds the MPEG header tables, indexed by the raw version, layer and field bits, and decodes a
 * header word into bitrate, sample rate, frame length and side-information end. Reserved codes,
 * and bitrate indexes 0 and 15, find zero entries, which DecodeFrameHeader takes as rejection. The
 * conversions between frames and time multiply in 64 bits before dividing.
 */
#include "FrameHeader.h"

#include <cstring>

namespace zefrin {

// clang-format off
const uint16_t BitrateTable[4][4][16] = {
    // MPEG-2.5
    {{0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0}},
    // reserved
    {{0}, {0}, {0}, {0}},
    // MPEG-2
    {{0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0}},
    // MPEG-1
    {{0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0}},
};

// Sample-rate index 3 is zero in every row, so it is rejected.
const uint32_t SampleRateTable[4][4] = {
    {11025, 12000, 8000, 0},
    {0, 0, 0, 0},
    {22050, 24000, 16000, 0},
    {44100, 48000, 32000, 0},
};

// Only MPEG-1 Layer III has 1152 samples; MPEG-2 and 2.5 Layer III have 576.
const uint16_t SamplesPerFrameTable[4][4] = {
    {0, 576, 1152, 384},
    {0, 0, 0, 0},
    {0, 576, 1152, 384},
    {0, 1152, 1152, 384},
};

const uint8_t SlotSizeTable[4] = {0, 1, 1, 4};

// Column 3 is mono. MPEG-1 side information is 32 bytes, or 17 for mono; the other versions use
// 17, or 9 for mono.
const uint8_t SideInfoSizeTable[4][4] = {
    {17, 17, 17, 9},
    {17, 17, 17, 9},
    {17, 17, 17, 9},
    {32, 32, 32, 17},
};
// clang-format on

bool DecodeFrameHeader(FrameHeader& header, uint32_t raw)
{
    header.Raw = raw;
    // The fields are checked in order, and each early return leaves the later fields as they were.
    header.Version = uint8_t((raw >> 11) & 3);
    if (header.Version == 1)
        return false;
    header.Layer = uint8_t((raw >> 9) & 3);
    if (header.Layer == 0)
        return false;
    header.SampleRate = SampleRateTable[header.Version][(raw >> 18) & 3];
    if (header.SampleRate == 0)
        return false;
    header.Bitrate = BitrateTable[header.Version][header.Layer][(raw >> 20) & 15];
    if (header.Bitrate == 0)
        return false;
    header.ChannelMode = uint8_t(raw >> 30);
    header.HasCrc = (raw & ProtectionBit) == 0;

    const uint32_t slot = SlotSizeTable[header.Layer];
    // Samples times kbit/s times 125 over the rate is samples / 8 times bits per second over the
    // rate, in bytes. For MPEG-1 Layer III at 128 kbit/s and 44100 Hz: 1152 × 128 × 125 / 44100 =
    // 417, or 418 with padding.
    uint32_t length = uint32_t(SamplesPerFrameTable[header.Version][header.Layer]) *
                      header.Bitrate * 125 / header.SampleRate;
    length &= ~(slot - 1);
    if (raw & PaddingBit)
        length += slot;
    header.FrameLength = length;
    header.HeaderSize = header.HasCrc ? 6 : 4;
    // With a CRC, MPEG-1 stereo has its main data start at 32 + 6 = 38.
    header.SideInfoEnd = SideInfoSizeTable[header.Version][header.ChannelMode] + header.HeaderSize;
    return true;
}

bool LowestBitrateHolding(FrameHeader& header, uint32_t raw, uint32_t payload, uint32_t maxLength)
{
    // Every bitrate row rises with the index, so the first index that fits is the lowest bitrate.
    // The other bits of raw, padding included, are kept.
    for (uint32_t index = 1; index <= 14; ++index) {
        FrameHeader candidate;
        if (DecodeFrameHeader(candidate, (raw & ~BitrateMask) | (index << 20)) &&
            candidate.FrameLength >= candidate.SideInfoEnd + payload &&
            candidate.FrameLength <= maxLength) {
            header = candidate;
            return true;
        }
    }
    return false;
}

uint32_t MulDiv(uint32_t a, uint32_t b, uint32_t c)
{
    // The product is taken in 64 bits, so a × b may pass 2^32. Only the quotient is truncated to
    // 32 bits.
    return uint32_t(uint64_t(a) * b / c);
}

uint32_t MulDivCeil(uint32_t a, uint32_t b, uint32_t c)
{
    return uint32_t((uint64_t(a) * b + c - 1) / c);
}

uint32_t FramesToSeconds(const FrameHeader& header, uint32_t frames)
{
    if (header.SampleRate == 0)
        return 0;
    // 10000 frames of 1152 samples at 44100 Hz give 11,520,000 / 44100 = 261 s.
    return uint32_t(uint64_t(frames) * SamplesPerFrame(header) / header.SampleRate);
}

uint32_t FramesToMilliseconds(const FrameHeader& header, uint32_t frames)
{
    if (header.SampleRate == 0)
        return 0;
    // Multiplying by 1000 before dividing keeps millisecond precision: 10000 frames give 261224
    // ms. That product passes 2^32.
    return uint32_t(uint64_t(frames) * SamplesPerFrame(header) * 1000 / header.SampleRate);
}

uint32_t SecondsToFrames(const FrameHeader& header, uint32_t seconds)
{
    const uint32_t samples = SamplesPerFrame(header);
    if (samples == 0)
        return 1;
    // Rounds up: 30 s at 44100 Hz with 1152 samples gives 1323000 / 1152 = 1148.4, so 1149 frames.
    return uint32_t((uint64_t(header.SampleRate) * seconds + samples - 1) / samples);
}

uint32_t MillisecondsToFrames(const FrameHeader& header, uint32_t milliseconds)
{
    const uint32_t samples = SamplesPerFrame(header);
    if (samples == 0)
        return 0;
    // Truncates: 1000 ms at 44100 Hz with 1152 samples gives 44,100,000 / 1,152,000 = 38 frames.
    return MulDiv(milliseconds, header.SampleRate, samples * 1000);
}

int CompareBytes(const void* a, const void* b, int n)
{
    const auto* x = static_cast<const uint8_t*>(a);
    const auto* y = static_cast<const uint8_t*>(b);
    for (int i = 0; i < n; ++i) {
        if (x[i] != y[i])
            return i;
    }
    return -1;
}

uint32_t SwapBytes32(uint32_t x)
{
    // Reverses the byte order: 0x11223344 becomes 0x44332211.
    return (x >> 24) | ((x >> 8) & 0xFF00) | ((x << 8) & 0xFF0000) | (x << 24);
}

} // namespace zefrin
