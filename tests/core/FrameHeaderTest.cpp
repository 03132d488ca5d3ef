#include "core/FrameHeader.h"

#include "core/Crc16.h"
#include "support/MpegReference.h"
#include "support/TestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace zefrin;
using zefrin::test::SynthFrameShape;
using zefrin::test::SynthHeaderWord;
namespace mpeg = zefrin::test::mpeg;

namespace {

struct LengthCase
{
    const char* Name;
    SynthFrameShape Shape;
    uint32_t FrameLength;
    uint32_t HeaderSize;
    uint32_t SideInfoEnd;
};

SynthFrameShape Shape(uint8_t version, uint8_t layer, int bitrate, int rate, uint8_t mode, bool crc,
                      bool padding)
{
    SynthFrameShape s;
    s.Version = version;
    s.Layer = layer;
    s.BitrateIndex = bitrate;
    s.SampleRateIndex = rate;
    s.ChannelMode = mode;
    s.Crc = crc;
    s.Padding = padding;
    return s;
}

} // namespace

TEST(FrameHeader, DerivedSizes)
{
    const LengthCase cases[] = {
        {"MPEG-1 L3 128k 44.1k", Shape(3, 1, 9, 0, 1, false, false), 417, 4, 36},
        {"MPEG-1 L3 128k 44.1k padded", Shape(3, 1, 9, 0, 1, false, true), 418, 4, 36},
        {"MPEG-1 L3 32k 32k", Shape(3, 1, 1, 2, 0, false, false), 144, 4, 36},
        {"MPEG-1 L1 32k 44.1k: slots of 4", Shape(3, 3, 1, 0, 0, false, false), 32, 4, 36},
        {"MPEG-1 L1 padded adds one slot", Shape(3, 3, 1, 0, 0, false, true), 36, 4, 36},
        {"MPEG-2 L3 8k 22.05k", Shape(2, 1, 1, 0, 0, false, false), 26, 4, 21},
        {"MPEG-2 L2 uses 1152 samples", Shape(2, 2, 1, 0, 0, false, false), 52, 4, 21},
        {"MPEG-1 stereo CRC", Shape(3, 1, 9, 0, 0, true, false), 417, 6, 38},
        {"MPEG-1 mono CRC", Shape(3, 1, 9, 0, 3, true, false), 417, 6, 23},
        {"MPEG-2 stereo CRC", Shape(2, 1, 8, 0, 0, true, false), 208, 6, 23},
        {"MPEG-2 mono CRC", Shape(2, 1, 8, 0, 3, true, false), 208, 6, 15},
        {"MPEG-1 mono", Shape(3, 1, 9, 0, 3, false, false), 417, 4, 21},
        {"MPEG-2 mono", Shape(2, 1, 8, 0, 3, false, false), 208, 4, 13},
        {"MPEG-2.5 L3 8k 8k", Shape(0, 1, 1, 2, 3, false, false), 72, 4, 13},
        {"MPEG-1 L2 192k 44.1k", Shape(3, 2, 10, 0, 0, false, false), 626, 4, 36},
        {"MPEG-1 L2 192k 48k", Shape(3, 2, 10, 1, 0, false, false), 576, 4, 36},
        {"MPEG-1 L1 384k 48k CRC", Shape(3, 3, 12, 1, 0, true, false), 384, 6, 38},
        {"MPEG-1 L1 448k 32k mono", Shape(3, 3, 14, 2, 3, false, false), 672, 4, 21},
        {"MPEG-2 L1 256k 24k padded", Shape(2, 3, 14, 1, 1, false, true), 516, 4, 21},
        {"MPEG-2.5 L2 160k 12k", Shape(0, 2, 14, 1, 0, false, false), 1920, 4, 21},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FrameHeader h;
        ASSERT_TRUE(DecodeFrameHeader(h, SynthHeaderWord(c.Shape)));
        EXPECT_EQ(h.FrameLength, c.FrameLength);
        EXPECT_EQ(h.HeaderSize, c.HeaderSize);
        EXPECT_EQ(h.SideInfoEnd, c.SideInfoEnd);
        EXPECT_EQ(h.HasCrc, c.Shape.Crc);
        EXPECT_EQ(h.Version, c.Shape.Version);
        EXPECT_EQ(h.Layer, c.Shape.Layer);
        // The test support's own account of the format gives the same lengths.
        const auto format = mpeg::ParseHeader(test::SynthFrame(c.Shape).data());
        ASSERT_TRUE(format.has_value());
        EXPECT_EQ(format->FrameLength, c.FrameLength);
        EXPECT_EQ((format->Protected ? 6 : 4) + format->SideInfoBytes, c.SideInfoEnd);
    }
}

// Every header word, all of its fields but emphasis, original and copyright taken through
// all their values: the engine's record is the one the format's description gives, and both
// refuse the same words.
TEST(FrameHeader, AgreesWithTheFormatsDescriptionOnEveryHeader)
{
    int compared = 0;
    for (uint32_t fields = 0; fields < (1u << 15); ++fields) {
        // Protection, layer and version (bits 8-12); private, padding, rate and bitrate
        // (16-23); channel mode (30-31).
        const uint32_t raw =
            0xE0FF | (fields & 0x1F) << 8 | (fields >> 5 & 0xFF) << 16 | (fields >> 13) << 30;
        uint8_t bytes[4];
        StoreHeaderWord(bytes, raw);
        FrameHeader h;
        const bool decoded = DecodeFrameHeader(h, raw);
        const std::optional<FrameHeader> want = mpeg::FrameHeaderAt(bytes);
        const std::string at = testing::PrintToString(bytes);
        ASSERT_EQ(decoded, want.has_value()) << at;
        if (!decoded)
            continue;
        ++compared;
        EXPECT_EQ(h.Bitrate, want->Bitrate) << at;
        EXPECT_EQ(h.SampleRate, want->SampleRate) << at;
        EXPECT_EQ(h.FrameLength, want->FrameLength) << at;
        EXPECT_EQ(h.HeaderSize, want->HeaderSize) << at;
        EXPECT_EQ(h.SideInfoEnd, want->SideInfoEnd) << at;
        EXPECT_EQ(h.ChannelMode, want->ChannelMode) << at;
        EXPECT_EQ(h.HasCrc, want->HasCrc) << at;
        EXPECT_EQ(h.Version, want->Version) << at;
        EXPECT_EQ(h.Layer, want->Layer) << at;
        EXPECT_EQ(SamplesPerFrame(h), uint32_t(mpeg::ParseHeader(bytes)->SamplesPerFrame)) << at;
    }
    // 3 versions x 3 layers x 14 bitrates x 3 rates x 2 protections, paddings, private bits
    // x 4 modes.
    EXPECT_EQ(compared, 12096);
}

TEST(FrameHeader, RejectsReservedFields)
{
    const uint32_t good = SynthHeaderWord(Shape(3, 1, 9, 0, 1, false, false));
    FrameHeader h;
    ASSERT_TRUE(DecodeFrameHeader(h, good));
    const struct
    {
        const char* Name;
        uint32_t Raw;
    } cases[] = {
        {"version 01", (good & ~VersionMask) | (1u << 11)},
        {"layer 00", good & ~LayerMask},
        {"sample-rate index 3", good | SampleRateMask},
        {"bitrate index 0 (free format)", good & ~BitrateMask},
        {"bitrate index 15", good | BitrateMask},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_FALSE(DecodeFrameHeader(h, c.Raw));
    }
}

TEST(FrameHeader, TimeConversions)
{
    FrameHeader h;
    ASSERT_TRUE(DecodeFrameHeader(h, SynthHeaderWord(Shape(3, 1, 9, 0, 1, false, false))));
    EXPECT_EQ(FramesToSeconds(h, 1000), 26u);
    EXPECT_EQ(FramesToMilliseconds(h, 1000), 26122u);
    EXPECT_EQ(SecondsToFrames(h, 26), 996u);
    EXPECT_EQ(MillisecondsToFrames(h, 26122), 999u);
    // An hour and more does not overflow the intermediate products.
    EXPECT_EQ(FramesToMilliseconds(h, 200000), 5224489u);

    FrameHeader invalid;
    EXPECT_EQ(SecondsToFrames(invalid, 10), 1u);
}

TEST(FrameHeader, Arithmetic)
{
    EXPECT_EQ(MulDivCeil(16382, 100, 16383), 100u);
    EXPECT_EQ(MulDivCeil(1, 100, 16383), 1u);
    EXPECT_EQ(MulDiv(4000000000u, 3, 4), 3000000000u);
    EXPECT_EQ(SwapBytes32(0x11223344), 0x44332211u);
    EXPECT_EQ(CompareBytes("LYRICS200", "LYRICS200", 9), -1);
    EXPECT_EQ(CompareBytes("LYRICS200", "LYRICS201", 9), 8);
}

TEST(Crc16, TableAndCheckValues)
{
    EXPECT_EQ(Crc16Table[1], 0x8005);
    EXPECT_EQ(Crc16Table[255], 0x0202);
    const auto crcOf = [](const char* text) {
        uint16_t crc = 0xFFFF;
        Crc16Update(reinterpret_cast<const uint8_t*>(text), uint32_t(std::strlen(text)), crc);
        return crc;
    };
    EXPECT_EQ(crcOf("123456789"), 0xAEE7);
    EXPECT_EQ(crcOf("abc"), 0x44D8);
    // The bitwise CRC of the test support, by which test frames get their CRCs.
    EXPECT_EQ(mpeg::Crc16OverBits(reinterpret_cast<const uint8_t*>("123456789"), 0, 72), 0xAEE7);
    uint16_t crc = 0x1234;
    Crc16Update(nullptr, 0, crc);
    EXPECT_EQ(crc, 0x1234);
}

// The eight-bytes-a-step LAME CRC must agree with the plain bitwise definition at every
// length and split, the check value included.
TEST(Crc16, LameCrcMatchesTheBitwiseDefinition)
{
    const auto bitwise = [](const uint8_t* bytes, size_t count, uint16_t crc) {
        for (size_t i = 0; i < count; ++i) {
            crc ^= bytes[i];
            for (int bit = 0; bit < 8; ++bit)
                crc = uint16_t((crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1);
        }
        return crc;
    };
    EXPECT_EQ(LameCrc16(reinterpret_cast<const uint8_t*>("123456789"), 9), 0xBB3D);
    std::vector<uint8_t> data(300);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 37 + (i >> 3));
    for (size_t length : {0, 1, 7, 8, 9, 16, 63, 300}) {
        for (size_t split : {size_t(0), length / 3}) {
            const uint16_t first = LameCrc16(data.data(), split);
            EXPECT_EQ(LameCrc16(data.data() + split, length - split, first),
                      bitwise(data.data(), length, 0))
                << length << " split at " << split;
        }
    }
}

// Both ways of computing the LAME CRC, the folding one where this processor has it, agree
// with the bitwise definition over random lengths, start alignments and start registers;
// lengths around the 128-byte steps and the 16-byte blocks are where folding could go wrong.
TEST(Crc16, LameCrcPathsMatchTheBitwiseDefinitionAtRandom)
{
    const auto bitwise = [](const uint8_t* bytes, size_t count, uint16_t crc) {
        for (size_t i = 0; i < count; ++i) {
            crc ^= bytes[i];
            for (int bit = 0; bit < 8; ++bit)
                crc = uint16_t((crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1);
        }
        return crc;
    };
    std::mt19937 random(21);
    std::vector<uint8_t> data(70000);
    for (auto& byte : data)
        byte = uint8_t(random());
    std::vector<size_t> lengths = {0,   15,  16,  63,  64,  65,  127, 128,
                                   129, 143, 144, 255, 256, 257, 1000};
    for (int i = 0; i < 200; ++i)
        lengths.push_back(random() % 4096);
    lengths.push_back(data.size() - 16);
    for (const size_t length : lengths) {
        const size_t offset = random() % 16;
        const uint16_t start = uint16_t(random());
        const uint8_t* bytes = data.data() + offset;
        SCOPED_TRACE(testing::Message() << "length " << length << " offset " << offset);
        const uint16_t expected = bitwise(bytes, length, start);
        EXPECT_EQ(LameCrc16Table(bytes, length, start), expected);
        EXPECT_EQ(LameCrc16(bytes, length, start), expected);
        if (LameCrc16CanFold()) {
            EXPECT_EQ(LameCrc16Folded(bytes, length, start), expected);
        }
    }
    // All ones and all zeros: every bit of the folding constants shows.
    for (const uint8_t fill : {uint8_t(0x00), uint8_t(0xFF)}) {
        const std::vector<uint8_t> same(4099, fill);
        EXPECT_EQ(LameCrc16(same.data(), same.size(), 0xFFFF),
                  bitwise(same.data(), same.size(), 0xFFFF));
    }
}

TEST(Crc16, FrameCrcCoversHeaderHalfAndSideInformation)
{
    for (uint8_t mode : {uint8_t(0), uint8_t(3)}) {
        for (uint8_t version : {uint8_t(3), uint8_t(2)}) {
            SCOPED_TRACE(testing::Message() << "version " << int(version) << " mode " << int(mode));
            SynthFrameShape shape = Shape(version, 1, 8, 0, mode, true, false);
            auto frame = zefrin::test::SynthFrame(shape);
            FrameHeader h;
            ASSERT_TRUE(DecodeFrameHeader(h, LoadHeaderWord(frame.data())));
            EXPECT_EQ(FrameCrc(h, frame.data()), StoredFrameCrc(frame.data()));

            // Main data is not covered; the last side-information byte and byte 2 are.
            auto changed = frame;
            changed[h.SideInfoEnd] ^= 0xFF;
            EXPECT_EQ(FrameCrc(h, changed.data()), StoredFrameCrc(frame.data()));
            changed = frame;
            changed[h.SideInfoEnd - 1] ^= 0x01;
            EXPECT_NE(FrameCrc(h, changed.data()), StoredFrameCrc(frame.data()));
            changed = frame;
            changed[2] ^= 0x10;
            EXPECT_NE(FrameCrc(h, changed.data()), StoredFrameCrc(frame.data()));
        }
    }
}

// Frames of every version, layer and mode, joint stereo with each of its four bounds, at
// several bitrates and payloads: the engine's CRC is the one the format's description gives
// over the bits each layer protects (the test support stored that one).
TEST(Crc16, FrameCrcAgreesWithTheFormatsDescriptionForEveryLayerAndMode)
{
    const uint8_t modes[][2] = {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 0}, {3, 0}};
    std::vector<SynthFrameShape> shapes;
    for (uint8_t version : {3, 2, 0}) {
        for (uint8_t layer : {1, 2, 3}) {
            // Low, middle and high bitrates choose different Layer II allocation tables.
            for (int bitrate : {1, 3, 6, 10, 14}) {
                for (int rate : {0, 1, 2}) {
                    for (const auto& mode : modes) {
                        SynthFrameShape shape =
                            Shape(version, layer, bitrate, rate, mode[0], true, false);
                        shape.ModeExtension = mode[1];
                        shapes.push_back(shape);
                        shape.Seed = 2;
                        shapes.push_back(shape);
                    }
                }
            }
        }
    }
    for (const SynthFrameShape& shape : shapes) {
        const auto frame = zefrin::test::SynthFrame(shape);
        FrameHeader h;
        ASSERT_TRUE(DecodeFrameHeader(h, LoadHeaderWord(frame.data())));
        EXPECT_EQ(FrameCrc(h, frame.data()), StoredFrameCrc(frame.data()))
            << "header " << testing::PrintToString(std::vector(frame.begin(), frame.begin() + 4))
            << ", seed " << shape.Seed;
    }
}
