// The stream model of the opened file: the frame table, the stream's characteristics and
// damage counts, its tags, and the program-wide flags that go with them. One object, owned
// by whoever opens files (the main window, the command-line tool), passed by reference.
#pragma once

#include "FileIdentity.h"
#include "FrameHeader.h"
#include "Id3v1Tag.h"
#include "Id3v2Tag.h"
#include "WavHeader.h"

#include <array>
#include <cstdint>
#include <memory>

namespace zefrin {

// Ordered widest first, so that ten million records of a long file take 24 bytes each.
struct FrameRecord
{
    uint64_t Offset; // frame start; relative to the scanned region until rebased
    uint32_t Length; // FrameLength of the frame's own header; the scanner keeps tails below 4 GiB
    // Loudness from the volume analysis (sum of squares >> 16, or >> 20 for Layers I and II):
    // below 2^28 for any frame.
    int32_t Level;
    uint16_t Crc;          // computed CRC, when the frame carries one
    uint16_t HeaderSize;   // 4, or 6 with CRC
    int8_t ReservoirDepth; // Layer III: frames the main data reaches back into
    bool Silent;
};
static_assert(sizeof(FrameRecord) <= 24, "the table of a long file grows with every byte here");

// The window's table holds 16384 records and so accepts at most 16381 frames; the
// command-line tool sizes its table to the file.
inline constexpr uint32_t FrameTableCapacity = 16384;

// A fixed array of frame records, allocated once. Entries past FrameCount are sentinels
// (see ScanFrames). Pages of a large table are only touched as frames are recorded.
class FrameTable
{
  public:
    explicit FrameTable(uint32_t capacity = FrameTableCapacity);
    FrameRecord& operator[](uint32_t i) { return m_records[i]; }
    const FrameRecord& operator[](uint32_t i) const { return m_records[i]; }
    uint32_t Capacity() const { return m_capacity; }
    // Most complete frames a file may have: capacity - 3 (16381 for the window).
    uint32_t MaxFrames() const { return m_capacity - 3; }

  private:
    std::unique_ptr<FrameRecord[]> m_records;
    uint32_t m_capacity;
};

inline constexpr uint32_t ExtraInfoFrameSize = 1728;
// Where a "VBRI" header starts in its frame: behind the frame header and 32 bytes.
inline constexpr uint32_t VbriOffset = 36;

struct StreamInfo
{
    FrameHeader Reference;
    int32_t FrameCount = 0;
    // The lengths of frames 0 .. FrameCount - 1 added up, kept by whatever fills the table;
    // -1 when nobody did (the figures then add up the frames themselves).
    int64_t FrameBytes = -1;
    int32_t MissingHeaderCount = 0;
    std::array<int32_t, 10> MissingHeaderFrames{};
    int32_t BadCrcCount = 0;
    bool FirstFrameMissing = false;
    bool LastFrameIncomplete = false;
    uint32_t ConstantBits = 0;
    std::array<int32_t, 16> BitrateUse{};
    bool HasExtraInfo = false;
    bool HasXing = false;
    bool HasInfo = false;
    // A "VBRI" frame (VbriOffset): no audio, and its counts and table are never carried
    // into an output, which gets a frame of its own instead.
    bool HasVbri = false;
    FrameHeader ExtraInfoHeader;
    std::array<uint8_t, ExtraInfoFrameSize> ExtraInfoFrame{};
    bool Mp3Pro = false;
    bool FirstFramesInvalid = false;
    bool EndingAbrupt = false;
    bool EndingJudged =
        true; // false: the opening did not decode the end, EndingAbrupt says nothing
    // Positions and sizes in the file are 64-bit: files of 4 GiB and more are opened whole.
    int32_t Id3v1Size = 0;
    int64_t ApeSize = 0; // the footer's 32-bit size plus a header: may pass 4 GiB
    int32_t LyricsSize = 0;
    int64_t RiffHeaderSize = 0; // where the audio of a WAV file starts; its chunks may pass 4 GiB
    WavChunks Wav;              // the rest of a WAV file's wrapper, when RiffHeaderSize > 0
    int64_t LyricsOffset = 0;
    int64_t ApeOffset = 0;
    Id3v1Bytes Id3v1{};
    int64_t FileSize = 0;
    int64_t FileTimeSeconds = 0; // last-write time of the opened file
    int64_t FileTimeNanoseconds = 0;
    FileIdentity Identity; // of the opened file, with the size and time above
    FrameHeader SeekFrameHeader;
    FrameHeader SilentFrameHeader;
    std::array<uint8_t, ExtraInfoFrameSize> SilentFrame{};
};

// The progress bar of the window (range 0..62). Total plays the role of the bar's Tag.
struct ProgressBar
{
    uint64_t Total = 0;
    int Position = -1;
    // The positions [Low, High) that give Position: the loops skip the division inside it.
    uint64_t Low = 0;
    uint64_t High = 0;
};

struct StreamModel
{
    explicit StreamModel(uint32_t capacity = FrameTableCapacity)
        : Frames(capacity)
    {
    }

    StreamInfo Info;
    FrameTable Frames;
    TID3v2 Id3v2;

    bool AnalysisBusy = false;
    bool StopRequested = false;
    int TagsKept = 1;
    uint32_t DurationSeconds = 0; // FramesToSeconds(FrameCount), stored by every display
    ProgressBar Progress;
};

// One long operation at a time: scanning, volume analysis and writing each hold a BusyScope for
// as long as they run. Commands ask Busy() (the model's AnalysisBusy) and refuse while it is
// set; a stop request (Esc, Close) sets StopRequested, which the running loop answers at its
// next event pump. Scopes nest (the opening decodes the last frames through the volume
// analysis): only the outermost clears the stop request at its start and the flag at its end.
class BusyScope
{
  public:
    explicit BusyScope(StreamModel& model)
        : m_model(model)
        , m_outermost(!model.AnalysisBusy)
    {
        if (m_outermost)
            model.StopRequested = false;
        model.AnalysisBusy = true;
    }
    ~BusyScope()
    {
        if (m_outermost)
            m_model.AnalysisBusy = false;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    StreamModel& m_model;
    bool m_outermost;
};

} // namespace zefrin
