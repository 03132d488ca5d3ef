// Judges of gapless playback: the LAME extension of a file's "Xing"/"Info" frame, read by the
// layout of the format rather than by the editor's own code, and the two decoders that honour
// its encoder delay and padding (mpg123 and ffmpeg).
#pragma once

#include "support/TestSupport.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace zefrin::test {

// CRC-16 with the reflected polynomial 0x8005 (0xA001) and initial value 0, as the LAME
// extension stores it.
uint16_t Crc16Arc(const uint8_t* data, size_t size, uint16_t crc = 0);

// The first frame of the audio (after an ID3v2 tag) when it is a Layer III "Xing"/"Info"
// frame with a LAME extension, and the frames after it.
struct LameTag
{
    bool Found = false;  // "Xing"/"Info" with a LAME extension in the first frame
    bool IsInfo = false; // "Info" (constant bitrate) rather than "Xing"
    size_t FrameOffset = 0;
    uint32_t FrameLength = 0;
    int SamplesPerFrame = 0; // 1152 for MPEG-1, 576 for MPEG-2 and 2.5
    uint32_t Flags = 0;
    long Frames = -1; // the frames field, -1 when its flag is clear
    long Bytes = -1;  // the bytes field, likewise
    std::string Encoder;
    int Delay = -1;
    int Padding = -1;
    uint32_t MusicLength = 0;
    bool TagCrcRight = false;   // the stored TagCRC is that of the frame's bytes before it
    bool MusicCrcRight = false; // the stored MusicCRC is that of the audio frames after the tag
    long AudioFrames = 0;       // consecutive frames after the tag frame, walked by their headers
    size_t AudioEnd = 0;        // the end of the last of them
    // The leading audio frames up to the last one whose main data (by its main_data_begin)
    // starts before the first audio frame: the bit reservoir they need is not in the file.
    long FramesShortOfMainData = 0;
};
LameTag ReadLameTag(const std::filesystem::path& path);

// Interleaved 16-bit PCM of a whole file as a gapless decoder plays it.
struct GaplessDecode
{
    std::string Decoder; // "mpg123" or "ffmpeg"
    std::vector<int16_t> Samples;
};
// The file decoded by mpg123 and by ffmpeg, in that order; a failed decode is a test failure.
std::vector<GaplessDecode> DecodeGapless(const std::filesystem::path& path);

// Empty when `got` and `want` are the same samples, none apart by more than `tolerance`; else
// the lengths and the first difference, counted in sample frames of `channels` samples.
std::string FirstDifference(std::span<const int16_t> got, std::span<const int16_t> want,
                            int channels, int tolerance = 0);

// Where `run` first occurs in `within` (likewise within `tolerance`), in sample frames of
// `channels` samples; -1 when it does not.
long FindRun(std::span<const int16_t> run, std::span<const int16_t> within, int channels,
             int tolerance = 0);

} // namespace zefrin::test
