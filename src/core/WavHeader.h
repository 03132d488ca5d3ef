// The WAV (RIFF) wrapper around MPEG audio: reading the chunks of a WAV file in front of and
// behind its audio, laying out and writing the wrapper of a saved file (the program's own
// header with format tag 0x55, MPEG Layer-3, or the source's chunks brought up to date), and
// the 16-bit PCM format block that describes decoded audio. All numbers are little-endian.
//
// A RIFF/WAVE file is a 12-byte header ("RIFF", the length of what follows, "WAVE") and then
// chunks: a 4-letter name, a 32-bit length and that many bytes, plus a pad byte when the
// length is odd. Other programs put "fact", "LIST", "bext" and others between "fmt " and
// "data", and sometimes more chunks after the data.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zefrin {

struct StreamInfo;

inline constexpr uint32_t Mp3WavHeaderSize = 58;
inline constexpr uint32_t PcmFormatSize = 18; // a WAVEFORMATEX with cbSize 0

inline constexpr uint16_t WavFormatMpegLayer3 = 0x0055;
inline constexpr uint16_t WavFormatMpeg = 0x0050; // Layers I and II (and III, rarely)

// What a save keeps of the source's wrapper besides its audio: enough to lay out the output's
// wrapper without reading the file again (the writer reads the chunks themselves).
struct WavChunks
{
    uint16_t FormatTag = 0;    // of the "fmt " chunk: WavFormatMpegLayer3 or WavFormatMpeg
    uint32_t FormatLength = 0; // the "fmt " chunk's length, header and pad byte not counted
    // Chunks after the data chunk (its pad byte passed), up to the trailing tags.
    int64_t TrailOffset = 0;
    int64_t TrailSize = 0; // 0: none
};

enum class WavKind {
    None,  // not a RIFF/WAVE file: its bytes are scanned as they are
    Mpeg,  // MPEG audio in the data chunk
    Other, // a WAV file of other audio (PCM and the like), or one whose chunks do not lead
           // to MPEG audio: refused, never searched for frames
};

struct WavProbe
{
    WavKind Kind = WavKind::None;
    uint64_t HeaderSize = 0; // where the data chunk's payload starts (Mpeg only)
    uint64_t DataEnd = 0;    // where the audio ends: the data chunk's declared end when chunks
                             // follow it, else the end of the bytes probed
    WavChunks Chunks;
};

// Reads the chunks at the start of `size` bytes (a file without its trailing tags). Any chunk
// may come before "data" as long as "fmt " does; a length that runs past the end, a missing
// format or data chunk, or a format tag other than 0x55 and 0x50 make the file Other. A data
// chunk whose length runs past the end (a file cut short, or a length never filled in) holds
// everything to the end; what follows a shorter data chunk is a trail only when it is a whole
// list of chunks, and otherwise still audio. Never reads outside the bytes given.
WavProbe ProbeWavFile(const uint8_t* data, uint64_t size);

// RIFF counts the file behind its first 8 bytes in 32 bits: the data chunk of an MP3-in-WAV
// file holds at most this many bytes.
inline constexpr uint64_t Mp3WavMaxDataSize = 0xFFFFFFFFu - (Mp3WavHeaderSize - 8);

// The wrapper of a WAV output: what lies in front of the audio, the data chunk's length, and
// what follows the audio before the trailing tags.
struct WavOutput
{
    uint64_t HeaderSize = 0;  // in front of the data chunk's payload
    uint64_t DataSize = 0;    // the data chunk's length
    uint64_t TrailSize = 0;   // a pad byte when DataSize is odd, then the source's trail
    bool KeepsChunks = false; // made from the source's chunks, not the program's 58 bytes
    WavChunks Chunks;         // the output's own, TrailOffset aside

    // The RIFF length field: the file behind its first 8 bytes, up to the trail's end.
    uint64_t RiffSize() const { return HeaderSize - 8 + DataSize + TrailSize; }
    // Whether RIFF's 32-bit lengths can say it.
    bool Fits() const { return DataSize <= 0xFFFFFFFFu && RiffSize() <= 0xFFFFFFFFu; }
};

// The one layout of a WAV output, which the size figures and the writer both follow.
// `audioBytes` are the MPEG bytes after the header (seek frame, silence, frames); `tagBytes`
// the Lyrics3, APE and ID3v1 blocks that end the file. With `keepChunks` a source with a
// wrapper keeps its chunks in their order: its format chunk becomes the program's own (a
// 0x50 one stays, brought up to date), and its trail follows the data. Otherwise, and for a
// source without a wrapper, the output gets the program's 58-byte header. The tags count as
// data as they always have, unless a trail stands between the data and them.
WavOutput PlanWavOutput(const StreamInfo& source, bool keepChunks, uint64_t audioBytes,
                        uint64_t tagBytes);

// One piece of a WAV header as it is written: bytes of the source file, or bytes made here.
struct WavHeaderPiece
{
    uint64_t SourceOffset = 0;
    uint64_t SourceSize = 0; // 0: the piece is Made
    std::vector<uint8_t> Made;
};

// The header of `output` (PlanWavOutput for the same source) in order. `ownHeader` is the
// program's header for the output (BuildMp3WavHeader with output.DataSize); `sampleCount` goes
// into a "fact" chunk. The source's chunks are read from `source` (`sourceSize` bytes, the
// file as it was opened). Throws an AssertionFailure (Unit_MP3_RIFF) when the chunks there are
// not the ones the opening found.
std::vector<WavHeaderPiece> WavHeaderPieces(const uint8_t* source, uint64_t sourceSize,
                                            const StreamInfo& info, const WavOutput& output,
                                            std::span<const uint8_t, Mp3WavHeaderSize> ownHeader,
                                            uint32_t sampleCount);

// Writes the 58-byte header of an MP3-in-WAV file whose data chunk holds `dataSize` bytes of
// `frameCount` frames lasting `durationMs`. Throws an AssertionFailure (Unit_MP3_RIFF) when a
// count is zero, the average frame size does not fit 16 bits, or dataSize is above
// Mp3WavMaxDataSize (callers refuse such an output first, with the WavTooLarge text).
void BuildMp3WavHeader(std::span<uint8_t, Mp3WavHeaderSize> out, bool stereo, uint32_t sampleRate,
                       uint64_t dataSize, uint32_t frameCount, uint32_t durationMs);

// Writes the 18-byte PCM format block: 16-bit samples, one or two channels.
void BuildPcmFormat(std::span<uint8_t, PcmFormatSize> out, bool stereo, uint32_t sampleRate);

} // namespace zefrin
