#include "MpegReference.h"

#include <algorithm>
#include <array>

namespace zefrin::test::mpeg {

namespace {

// clang-format off
// Bitrates in kbit/s by bitrate_index 1..14; index 0 is free format and 15 is forbidden.
constexpr std::array<int, 15> Mpeg1Layer1Rates = {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448};
constexpr std::array<int, 15> Mpeg1Layer2Rates = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
constexpr std::array<int, 15> Mpeg1Layer3Rates = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
// MPEG-2 and 2.5: one row for Layer I, one shared by Layers II and III.
constexpr std::array<int, 15> LowLayer1Rates   = {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256};
constexpr std::array<int, 15> LowLayer23Rates  = {0,  8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};

// Layer II bit allocation: the number of allocation bits of each subband, one list per
// allocation table; the list's length is the table's subband limit. MPEG-1 (11172-3 Annex B,
// Table 3-B.2a to d), then the table of the lower sample rates (13818-3 Annex B, Table B.1).
const std::vector<int> AllocationA = {4,4,4,4,4,4,4,4,4,4,4, 3,3,3,3,3,3,3,3,3,3,3,3, 2,2,2,2};
const std::vector<int> AllocationB = {4,4,4,4,4,4,4,4,4,4,4, 3,3,3,3,3,3,3,3,3,3,3,3, 2,2,2,2,2,2,2};
const std::vector<int> AllocationC = {4,4, 3,3,3,3,3,3};
const std::vector<int> AllocationD = {4,4, 3,3,3,3,3,3,3,3,3,3};
const std::vector<int> AllocationLow = {4,4,4,4, 3,3,3,3,3,3,3, 2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2};
// clang-format on

// Table 3-B.2's choice for MPEG-1: by the bitrate per channel, and the sample rate.
const std::vector<int>& Layer2Allocation(const Header& h)
{
    if (h.VersionBits != 3)
        return AllocationLow;
    const int perChannel = h.Bitrate / h.Channels;
    if (perChannel <= 48)
        return h.SampleRate == 32000 ? AllocationD : AllocationC;
    if (perChannel <= 80)
        return AllocationA;
    return h.SampleRate == 48000 ? AllocationA : AllocationB;
}

int Bit(const uint8_t* bytes, uint32_t at)
{
    return (bytes[at / 8] >> (7 - at % 8)) & 1;
}

uint32_t Read(const uint8_t* bytes, uint32_t& at, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 1 | uint32_t(Bit(bytes, at++));
    return value;
}

// The subband from which the channels share one allocation (intensity stereo): the
// joint-stereo bound of mode_extension 0..3 is subband 4, 8, 12 or 16.
int Bound(const Header& h, int subbands)
{
    if (h.Mode != 1)
        return subbands;
    return std::min(4 * (h.ModeExtension + 1), subbands);
}

} // namespace

std::optional<Header> ParseHeader(const uint8_t* f)
{
    if (f[0] != 0xFF || (f[1] & 0xE0) != 0xE0)
        return std::nullopt;
    Header h;
    h.VersionBits = uint8_t((f[1] >> 3) & 3);
    const int layerBits = (f[1] >> 1) & 3;
    if (h.VersionBits == 1 || layerBits == 0)
        return std::nullopt;
    h.Layer = 4 - layerBits; // '11' Layer I, '10' Layer II, '01' Layer III
    h.Protected = (f[1] & 1) == 0;
    const int bitrateIndex = f[2] >> 4;
    const int rateIndex = (f[2] >> 2) & 3;
    h.Padding = ((f[2] >> 1) & 1) != 0;
    h.Mode = f[3] >> 6;
    h.ModeExtension = (f[3] >> 4) & 3;
    if (bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;

    const bool mpeg1 = h.VersionBits == 3;
    const std::array<int, 15>* rates = nullptr;
    if (mpeg1)
        rates = h.Layer == 1   ? &Mpeg1Layer1Rates
                : h.Layer == 2 ? &Mpeg1Layer2Rates
                               : &Mpeg1Layer3Rates;
    else
        rates = h.Layer == 1 ? &LowLayer1Rates : &LowLayer23Rates;
    h.Bitrate = (*rates)[size_t(bitrateIndex)];
    constexpr int Mpeg1Rates[3] = {44100, 48000, 32000};
    h.SampleRate = Mpeg1Rates[rateIndex] / (mpeg1 ? 1 : h.VersionBits == 2 ? 2 : 4);
    h.Channels = h.Mode == 3 ? 1 : 2;

    // Layer I counts in slots of 4 bytes, 384 samples of 32 bits each over 8 bits a byte;
    // Layer II and Layer III of MPEG-1 have 1152 samples (144 = 1152 / 8), Layer III of the
    // lower sample rates 576 (72 = 576 / 8), all in slots of one byte.
    const int bitsPerSecond = h.Bitrate * 1000;
    if (h.Layer == 1) {
        h.SamplesPerFrame = 384;
        h.FrameLength = uint32_t((12 * bitsPerSecond / h.SampleRate + (h.Padding ? 1 : 0)) * 4);
    } else {
        h.SamplesPerFrame = h.Layer == 3 && !mpeg1 ? 576 : 1152;
        const int perSample = h.SamplesPerFrame / 8;
        h.FrameLength = uint32_t(perSample * bitsPerSecond / h.SampleRate + (h.Padding ? 1 : 0));
    }
    if (mpeg1)
        h.SideInfoBytes = h.Channels == 1 ? 17 : 32;
    else
        h.SideInfoBytes = h.Channels == 1 ? 9 : 17;
    return h;
}

FrameHeader ToFrameHeader(const Header& h, const uint8_t* frame)
{
    FrameHeader out;
    out.Raw = uint32_t(frame[0]) | uint32_t(frame[1]) << 8 | uint32_t(frame[2]) << 16 |
              uint32_t(frame[3]) << 24;
    out.Version = h.VersionBits;
    out.Layer = uint8_t(4 - h.Layer);
    out.Bitrate = uint16_t(h.Bitrate);
    out.SampleRate = uint32_t(h.SampleRate);
    out.HeaderSize = h.Protected ? 6 : 4;
    out.SideInfoEnd = out.HeaderSize + h.SideInfoBytes;
    out.FrameLength = h.FrameLength;
    out.ChannelMode = uint8_t(h.Mode);
    out.HasCrc = h.Protected;
    return out;
}

std::optional<FrameHeader> FrameHeaderAt(const uint8_t* frame)
{
    const std::optional<Header> h = ParseHeader(frame);
    if (!h)
        return std::nullopt;
    return ToFrameHeader(*h, frame);
}

uint32_t ProtectedBits(const Header& h, const uint8_t* frame)
{
    // A frame too short for what it should protect (Layer I stereo at 32 kbit/s and 48 kHz
    // has 32 bytes for 32 bytes of allocation) is protected up to its end.
    const uint32_t room = h.FrameLength > 6 ? (h.FrameLength - 6) * 8 : 0;
    if (h.Layer == 3)
        return std::min(room, h.SideInfoBytes * 8);
    if (h.Layer == 1) {
        const int bound = Bound(h, 32);
        return std::min(room, uint32_t(4 * (bound * h.Channels + (32 - bound))));
    }
    // Layer II: the allocations must be read, for only allocated subbands have a selection.
    const std::vector<int>& widths = Layer2Allocation(h);
    const int subbands = int(widths.size());
    const int bound = Bound(h, subbands);
    const uint8_t* data = frame + 6;
    uint32_t at = 0;
    int selections = 0;
    for (int sb = 0; sb < subbands; ++sb) {
        const uint32_t width = uint32_t(widths[size_t(sb)]);
        // Below the bound each channel has an allocation of its own; from it on one serves
        // both, and each channel then has its selection.
        const int reads = sb < bound ? h.Channels : 1;
        for (int r = 0; r < reads; ++r) {
            if (at + width > room)
                return room;
            if (Read(data, at, int(width)) != 0)
                selections += sb < bound ? 1 : h.Channels;
        }
    }
    return std::min(room, at + 2 * uint32_t(selections));
}

uint16_t Crc16OverBits(const uint8_t* bytes, uint32_t first, uint32_t count, uint16_t crc)
{
    for (uint32_t i = first; i < first + count; ++i) {
        const int top = (crc >> 15) & 1;
        crc = uint16_t(crc << 1);
        if ((top ^ Bit(bytes, i)) != 0)
            crc ^= 0x8005;
    }
    return crc;
}

uint16_t ExpectedCrc(const uint8_t* frame)
{
    const std::optional<Header> h = ParseHeader(frame);
    if (!h)
        return 0;
    const uint16_t crc = Crc16OverBits(frame, 16, 16);
    return Crc16OverBits(frame + 6, 0, ProtectedBits(*h, frame), crc);
}

uint16_t StoredCrc(const uint8_t* frame)
{
    return uint16_t(frame[4] << 8 | frame[5]);
}

void StoreCrc(uint8_t* frame, uint16_t crc)
{
    frame[4] = uint8_t(crc >> 8);
    frame[5] = uint8_t(crc);
}

std::vector<Frame> Walk(const uint8_t* file, size_t start, size_t end)
{
    std::vector<Frame> frames;
    size_t at = start;
    while (at + 4 <= end) {
        const std::optional<Header> h = ParseHeader(file + at);
        if (!h || at + h->FrameLength > end)
            break;
        frames.push_back({at, *h});
        at += h->FrameLength;
    }
    return frames;
}

} // namespace zefrin::test::mpeg
