// The levels the loudness overview shows for the opened file, and the decoding that makes them
// exact. At Start the levels are estimated from the frames' side information at once; then a
// thread decodes every frame with its own mapping of the file and its own decoder, reading a
// copy of the frame positions and never the session's frame table, and hands its levels over
// when the owner asks (Update). The thread is stopped and joined by Stop, Clear and the
// destructor: before anything writes, reads again or closes the file.
#pragma once

#include "audio/FrameDecoder.h"
#include "audio/OverviewLevels.h"
#include "core/MessageTexts.h"
#include "core/StreamModel.h"
#include "edit/TrimControls.h"
#include "session/Preview.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zefrin {

// The overview's clicks as trimming values, for a strip `width` columns wide showing the frames
// `shown` of a file of `frameCount` frames. A column stands for all its frames (ColumnFrames):
// the begin trims the frames before the column's first, the end those after its last, so that
// a click on a column never trims a frame the column shows. x beyond the strip stands for the
// column at that edge: on a whole file, a left click on the first column, a right click on the
// last and a drag beyond either edge trim nothing.
int32_t TrimValueAtColumn(TrimValue which, int x, int width, FrameSpan shown, int32_t frameCount);
// The frames that trimming values `begin` and `end` (frames trimmed at each side of a file of
// `frameCount` frames) keep; a value below 0, which is no valid trimming point, trims nothing.
FrameSpan KeptFrames(int32_t begin, int32_t end, int32_t frameCount);
// How a column of the overview is drawn for the frames `kept`: as kept only when all its frames
// are, as trimmed when none is, partly trimmed otherwise; a trimmed frame never looks kept.
enum class ColumnTrim { Kept, Partly, Trimmed };
ColumnTrim TrimOfColumn(int x, int width, FrameSpan shown, FrameSpan kept);
// Where the marker of trimming value `value` (frames trimmed at that side) is drawn on such a
// strip: at the edge of the columns drawn as kept, the first of them for the begin and the one
// after the last for the end, 0 .. width. Partly trimmed columns lie outside the markers.
int TrimBoundaryColumn(TrimValue which, int32_t value, int width, FrameSpan shown,
                       int32_t frameCount);
// The trimming value `value` (frames trimmed at that side) after a key on the overview moved
// its point one frame, or with `bySecond` one second of `reference`, towards the end of the
// file (`towardsEnd`) or its start; never below 0.
int32_t SteppedTrimValue(TrimValue which, int32_t value, bool towardsEnd, bool bySecond,
                         const FrameHeader& reference);

// The frame of the file a preview clip plays after `playedMilliseconds`: the clip's frames
// follow the silence added before them; the cursor rests on the clip's first frame during that
// silence and on its last frame during the silence after.
int32_t PreviewFrameAt(const PreviewClip& clip, const FrameHeader& reference,
                       int64_t playedMilliseconds);

class LoudnessOverview
{
  public:
    // Makes the decoder of one run of the thread. Without one, the overview stays an estimate.
    using DecoderFactory = std::function<std::unique_ptr<FrameDecoder>()>;

    explicit LoudnessOverview(const MessageTexts& texts)
        : m_texts(texts)
    {
    }
    ~LoudnessOverview() { Stop(); }
    LoudnessOverview(const LoudnessOverview&) = delete;
    LoudnessOverview& operator=(const LoudnessOverview&) = delete;

    void SetDecoderFactory(DecoderFactory factory) { m_factory = std::move(factory); }
    // Whether anyone shows the overview: a session without decoders (the command line) makes
    // none.
    bool Wanted() const { return static_cast<bool>(m_factory); }

    // A newly opened (or rewritten) file: the estimate of every frame of `model`, read from the
    // file `fileName`, then the decoding of all of them in the background. A file that cannot
    // be read leaves the overview empty; nothing is raised.
    void Start(const StreamModel& model, const std::string& fileName);
    // Decoding goes on from the first frame not decoded yet, for the same file unchanged.
    void Resume();
    // Asks the thread to stop and waits for it; levels found so far are kept.
    void Stop();
    // Stop, and no file: the overview is empty.
    void Clear();

    // Whether the thread still runs (or has levels not handed over yet).
    bool Running() const;
    // Moves the levels the thread found since the last call into Levels(). True when any
    // level changed, so that a view redraws only then.
    bool Update();
    // The levels a volume analysis left in the model's table for frames first .. end - 1.
    void TakeAnalysedLevels(const StreamModel& model, int32_t first, int32_t end);

    const OverviewLevels& Levels() const { return m_levels; }
    // The first frame's header, as the levels' time scale needs it.
    const FrameHeader& Reference() const { return m_reference; }
    // Changes whenever Levels() changes.
    uint64_t Revision() const { return m_revision; }

  private:
    void Launch(int32_t first);
    void Decode(int32_t first);

    const MessageTexts& m_texts;
    DecoderFactory m_factory;
    OverviewLevels m_levels;
    FrameHeader m_reference;
    std::string m_fileName;
    uint64_t m_revision = 0;

    // Read by the thread; written only while no thread runs.
    std::vector<std::pair<uint64_t, uint32_t>> m_frames; // offset and length of each frame
    std::unique_ptr<FrameDecoder> m_decoder;

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{true};
    mutable std::mutex m_mutex;
    std::vector<std::pair<int32_t, float>> m_found; // guarded by m_mutex
};

} // namespace zefrin
