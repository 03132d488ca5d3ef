// MPEG audio frames as the format describes them (ISO/IEC 11172-3, ISO/IEC 13818-3 and the
// MPEG-2.5 extension), written for the tests apart from the engine: the header fields read bit
// by bit in file order, the frame length from the standard's formula per layer, and the
// CRC-16 computed bit by bit over the bits each layer protects. The tests build their frames
// with it, walk saved files with it, and judge the engine's own tables and CRC against it.
#pragma once

#include "core/FrameHeader.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zefrin::test::mpeg {

// One header as the format spells it out.
struct Header
{
    uint8_t VersionBits = 0; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int Layer = 0;           // the layer's number: 1, 2 or 3
    bool Protected = false;  // protection_bit 0: a 16-bit CRC follows the header
    int Bitrate = 0;         // kbit/s
    int SampleRate = 0;      // Hz
    bool Padding = false;
    int Mode = 0; // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
    int ModeExtension = 0;
    int Channels = 0;
    int SamplesPerFrame = 0;
    uint32_t FrameLength = 0; // bytes, padding included
    // The Layer III side information in bytes: 32 or 17 (MPEG-1 stereo or mono), 17 or 9
    // (the lower sample rates). The engine lays out frames of every layer by this size.
    uint32_t SideInfoBytes = 0;
};

// The header of the frame at `frame` (4 bytes read); nothing for a missing sync, a reserved
// version or layer, a free-format or forbidden bitrate, or a reserved sample rate.
std::optional<Header> ParseHeader(const uint8_t* frame);

// The engine's record of the same header, filled from the values above rather than by the
// engine's decoder, for the tests that hand a header to the engine.
FrameHeader ToFrameHeader(const Header& header, const uint8_t* frame);
// ParseHeader and ToFrameHeader in one.
std::optional<FrameHeader> FrameHeaderAt(const uint8_t* frame);

// The bits after the CRC word that a frame's CRC protects, counted from its byte 6:
//   Layer I:   the bit allocation, 4 bits per subband and channel, one for both channels in
//              the intensity-stereo subbands from the joint-stereo bound up;
//   Layer II:  the bit allocation by the allocation table of the rate and bitrate, then 2 bits
//              of scale-factor selection for every subband and channel with an allocation;
//   Layer III: the whole side information.
// The frame must hold FrameLength bytes.
uint32_t ProtectedBits(const Header& header, const uint8_t* frame);

// CRC-16, polynomial 0x8005, register starting at 0xFFFF, over `count` bits of `bytes` from
// bit `first` on (most significant bit of a byte first); carries on from `crc`.
uint16_t Crc16OverBits(const uint8_t* bytes, uint32_t first, uint32_t count, uint16_t crc = 0xFFFF);

// The CRC a protected frame should carry: over the last 16 bits of its header, then over its
// protected bits. Its value as a number; the frame stores it high byte first at offset 4.
uint16_t ExpectedCrc(const uint8_t* frame);
uint16_t StoredCrc(const uint8_t* frame);
void StoreCrc(uint8_t* frame, uint16_t crc);

// Frames one after another from `start` for as long as whole frames follow within `end`.
struct Frame
{
    size_t Offset = 0;
    Header Format;
};
std::vector<Frame> Walk(const uint8_t* file, size_t start, size_t end);

} // namespace zefrin::test::mpeg
