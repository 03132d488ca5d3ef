// The preview of the trimming points: which frames a clip of a few seconds holds at either
// point, the buffer the internal player plays it from, and the files the external player is
// given. The clip itself is written by the one writer, with the current volume, fades and
// added silence (EditSession::WritePreview, EditSession::WritePreviewFile).
#pragma once

#include "core/StreamModel.h"
#include "core/WavHeader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

namespace zefrin {

// Room for MP3 frames behind the WAV header of the internal player's buffer.
inline constexpr size_t PreviewFramesCapacity = 560000;

// BitBtnTestBegin plays from the begin trimming point, BitBtnTestEnd up to the end point.
enum class PreviewPoint {
    Begin,
    End,
};

// What a clip plays: SilenceBegin silent frames, the source frames Start .. Start + Count - 1,
// then SilenceEnd silent frames, faded by the fade track bar positions.
struct PreviewClip
{
    int32_t Start = 0;
    int32_t Count = 0; // 0 or less: nothing to preview
    int32_t SilenceBegin = 0;
    int32_t SilenceEnd = 0;
    int32_t FadeIn = 0;
    int32_t FadeOut = 0;
    bool TrimmedPart = false; // the part cut away (RadioGroupPreviewPlaysWhat on item 1)
    // The trimming point lies at the clip's end (the end clip of the kept part, the begin clip
    // of the trimmed part): a clip that has to be shortened keeps its last frames.
    bool EndsAtPoint = false;

    friend bool operator==(const PreviewClip&, const PreviewClip&) = default;
};

// What the clip is chosen from: the frame count N, the frames trimmed at the beginning (B)
// and at the end (E), the clip length in frames, and the edits of the kept part.
struct PreviewChoice
{
    int32_t FrameCount = 0;
    int32_t Begin = 0;
    int32_t End = 0;
    int32_t ClipFrames = 0;
    bool TrimmedPart = false;
    int32_t SilenceBegin = 0; // AddSilenceBeginFrames
    int32_t SilenceEnd = 0;   // AddSilenceEndFrames
    int32_t FadeIn = 0;       // TrackBarFadeIn
    int32_t FadeOut = 0;      // TrackBarFadeOut
};

// The clip of `point`. The kept part: ClipFrames from B on (begin), or up to N - E (end),
// never beyond the kept frames, with the added silence and the fade on the trimming point's
// side. The trimmed part: the ClipFrames before B (begin) or from N - E on (end), within the
// file, without silence or fades. Trimming points that are not valid give an empty clip.
PreviewClip ChoosePreviewClip(PreviewPoint point, const PreviewChoice& choice);

// The clip shortened to whole frames that fit `capacity` bytes: the audio keeps the frames
// next to the trimming point, then the added silence takes what room is left. Bytes as the
// writer puts them into memory: each frame by its Length, each silent frame as the stream's
// SilentFrame.
PreviewClip FitPreviewClip(const PreviewClip& clip, const StreamModel& model, size_t capacity);

// PreviewBuffer: the clip the internal player plays, the 58-byte WAV header for MPEG Layer-3
// data directly followed by room for PreviewFramesCapacity bytes of frames. Allocated once.
class PreviewBuffer
{
  public:
    PreviewBuffer();

    std::span<uint8_t, Mp3WavHeaderSize> Header()
    {
        return std::span<uint8_t, Mp3WavHeaderSize>(m_bytes.get(), Mp3WavHeaderSize);
    }
    uint8_t* Frames() { return m_bytes.get() + Mp3WavHeaderSize; }
    // The header and the `frameBytes` written behind it (the data size the header states).
    void SetFrameBytes(size_t frameBytes) { m_frameBytes = frameBytes; }
    std::span<const uint8_t> Clip() const
    {
        return {m_bytes.get(), Mp3WavHeaderSize + m_frameBytes};
    }

  private:
    std::unique_ptr<uint8_t[]> m_bytes;
    size_t m_frameBytes = 0;
};

// PreviewFileName: `previewPath` (PreviewFilePath) with its extension replaced by ".mp3",
// ".trim.mp3", ".alt.mp3" or ".trim.alt.mp3". The extension is what follows the last "."
// of the name; a name without one gets the suffix appended.
std::string PreviewFileName(const std::string& previewPath, bool alternate, bool trimmedPart);

// The files of the external player. Consecutive clips alternate between two names
// (AlternateClip), so that a player still reading the last clip is not handed a file that is
// being replaced.
class PreviewFiles
{
  public:
    explicit PreviewFiles(std::string previewPath)
        : m_path(std::move(previewPath))
    {
    }
    // The name for the next clip; the one after it takes the other name.
    std::string Next(bool trimmedPart);
    // DeletePreviewFiles: all four names; missing files are no failure.
    void DeleteAll() const;
    bool AlternateClip() const { return m_alternate; }

  private:
    std::string m_path;
    bool m_alternate = false;
};

} // namespace zefrin
