// How loud each frame of the opened stream is, in dB below full scale, for the loudness
// overview: first an estimate read from each frame's side information (no decoding), then the
// decoded levels wherever they are known. Also the overview's geometry: the loudest frame of
// each pixel column, the decibel scale and which frame lies under a column.
#pragma once

#include "core/FrameHeader.h"
#include "core/StreamModel.h"

#include <cstdint>
#include <vector>

namespace zefrin {

// Digital silence, and anything quieter than the scale can show.
inline constexpr float SilentDb = -120.0f;
// The overview's scale: from this many dB below full scale (the baseline) up to 0 dB.
inline constexpr float OverviewRangeDb = 72.0f;
// A frame below this level counts as silent (what a user sees as a gap between songs).
inline constexpr float SilenceThresholdDb = -60.0f;

// The estimated level of one frame of `length` bytes laid out as `reference` says (only the
// frame's own header bits that the reference shares are assumed). Layer III: from the
// global_gain, part2_3_length and big_values of each granule and channel; Layers I and II:
// from the bit allocation and the scale factors. A frame with no coded spectrum gives
// SilentDb; so does a frame too short for its side information.
float EstimateFrameDb(const FrameHeader& reference, const uint8_t* frame, uint32_t length);

// The level of a frame from its Level of the volume analysis (sum of squares >> 16 of the
// decode 12 dB down, or >> 20 of a Layer I or II decode): the mean square of its samples in dB
// relative to full scale. 0 gives SilentDb.
float LevelToDb(int32_t level, const FrameHeader& reference);

// The sum of squares of one frame's decoded samples as the volume analysis stores it.
int32_t LevelOfSamples(const int16_t* samples, uint32_t count, const FrameHeader& reference);

// Height on the overview's scale: 0 at or below -OverviewRangeDb (the baseline, where silence
// stays), 1 at full scale.
double ScaleHeight(float db);

// A run of `Count` frames from frame `First`.
struct FrameSpan
{
    int32_t First = 0;
    int32_t Count = 0;
    int32_t End() const { return First + Count; }
};

// The frames pixel column x stands for on a strip `width` pixels wide showing the frames
// `shown`: the column covers [x * Count / width, (x + 1) * Count / width) of them, at least one,
// so that the columns tile the frames and a strip wider than its frames shows each frame over
// several columns. x outside the strip gives the first or the last column.
FrameSpan ColumnFrames(int x, int width, FrameSpan shown);
// The first frame under column x of a strip showing `frameCount` frames from the first.
int32_t FrameAtColumn(int x, int width, int32_t frameCount);
// Where a boundary before `frame` is drawn: the first column whose span starts at or after
// it, from 0 to width (the boundary after the last frame).
int ColumnOfFrame(int32_t frame, int width, int32_t frameCount);

// The per-frame levels of one file. Frames are estimated all at once and then replaced one by
// one as decoded levels become known; a decoded level is never replaced by an estimate.
class OverviewLevels
{
  public:
    // The estimates of every frame of `model`, whose frames lie in `view` (the whole file,
    // `size` bytes). Frames the view does not hold whole count as silent.
    void Estimate(const StreamModel& model, const uint8_t* view, uint64_t size);
    // Frames first .. end - 1 take the Level the volume analysis left in the model's table.
    void TakeAnalysedLevels(const StreamModel& model, int32_t first, int32_t end);
    void SetDecoded(int32_t frame, float db);
    void Clear();

    int32_t FrameCount() const { return int32_t(m_db.size()); }
    float Db(int32_t frame) const { return m_db[size_t(frame)]; }
    bool Decoded(int32_t frame) const { return m_decoded[size_t(frame)] != 0; }
    int32_t DecodedCount() const { return m_decodedCount; }

    // The loudest level among the frames each of `width` columns covers (ColumnFrames), so
    // that no frame is lost whatever the length; SilentDb for every column without frames.
    std::vector<float> Columns(int width) const;

  private:
    std::vector<float> m_db;
    std::vector<uint8_t> m_decoded;
    int32_t m_decodedCount = 0;
    FrameHeader m_reference;
};

} // namespace zefrin
