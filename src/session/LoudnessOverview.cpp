/*
 * Turns clicks and keys on a loudness strip into trimming values, finds where trim markers and a
 * preview cursor fall, and keeps the strip's per-frame levels. Start copies each frame's offset
 * and length, estimates levels from side information, then launches a low-priority thread that
 * decodes frames from a given index. The thread collects levels in batches into m_found under
 * m_mutex, and Update moves them into m_levels on the owner's side. Stop must join the thread
 * before m_frames, m_decoder or the file change, because the thread reads them without the lock.
 */
#include "LoudnessOverview.h"

#include "audio/VolumeAnalysis.h"
#include "core/Crc16.h"
#include "core/SourceFile.h"
#include "edit/GainChange.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>

namespace zefrin {

namespace {

// No frame the header tables allow is longer than 2881 bytes.
constexpr uint32_t FrameBufferSize = 4096;
constexpr uint32_t OutputBufferSize = 32768;
// Levels are handed over in batches, so that the lock is taken rarely.
constexpr size_t BatchFrames = 256;

} // namespace

// The end value counts frames after the column's last one. For 100 frames and a column covering
// 40..49 (End 50), the begin value is 40 and the end value is 100 - 50 = 50. An empty column gives
// 0.
int32_t TrimValueAtColumn(TrimValue which, int x, int width, FrameSpan shown, int32_t frameCount)
{
    const FrameSpan column = ColumnFrames(x, width, shown);
    if (column.Count == 0)
        return 0;
    const int32_t value = which == TrimValue::End ? frameCount - column.End() : column.First;
    return std::clamp(value, 0, std::max(frameCount, 0));
}

FrameSpan KeptFrames(int32_t begin, int32_t end, int32_t frameCount)
{
    const int32_t count = std::max(frameCount, 0);
    const int32_t first = std::clamp(begin, 0, count);
    // last is an exclusive end. With 100 frames and end 30 it is 70; a begin of 80 then gives
    // first 80 and a count of max(70 - 80, 0) = 0.
    const int32_t last = count - std::clamp(end, 0, count);
    return {first, std::max(last - first, 0)};
}

ColumnTrim TrimOfColumn(int x, int width, FrameSpan shown, FrameSpan kept)
{
    const FrameSpan column = ColumnFrames(x, width, shown);
    const int32_t first = std::max(column.First, kept.First);
    const int32_t end = std::min(column.End(), kept.End());
    // The column is kept only if clamping to kept changed neither of its edges.
    if (first == column.First && end == column.End())
        return ColumnTrim::Kept;
    return end > first ? ColumnTrim::Partly : ColumnTrim::Trimmed;
}

int TrimBoundaryColumn(TrimValue which, int32_t value, int width, FrameSpan shown,
                       int32_t frameCount)
{
    const bool atEnd = which == TrimValue::End;
    const FrameSpan kept =
        atEnd ? KeptFrames(0, value, frameCount) : KeptFrames(value, 0, frameCount);
    // The first column past the boundary; the columns' frames only grow from left to right.
    int low = 0;
    int high = std::max(width, 0);
    // Binary search for the first column past the boundary. This relies on the columns' frames
    // growing monotonically from left to right.
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const FrameSpan column = ColumnFrames(middle, width, shown);
        if (atEnd ? column.End() > kept.End() : column.First >= kept.First)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

int32_t SteppedTrimValue(TrimValue which, int32_t value, bool towardsEnd, bool bySecond,
                         const FrameHeader& reference)
{
    const int32_t step = bySecond ? int32_t(SecondsToFrames(reference, 1)) : 1;
    // The end's value counts frames from the end: moving its point on shortens it.
    const bool more = (which == TrimValue::End) != towardsEnd;
    return std::max(std::max(value, 0) + (more ? step : -step), 0);
}

int32_t PreviewFrameAt(const PreviewClip& clip, const FrameHeader& reference,
                       int64_t playedMilliseconds)
{
    // The milliseconds are clamped into uint32 range before conversion, so negative or huge times
    // cannot wrap.
    const int64_t played = MillisecondsToFrames(
        reference,
        uint32_t(std::clamp<int64_t>(playedMilliseconds, 0, std::numeric_limits<uint32_t>::max())));
    // Clamping to 0 .. Count - 1 holds the cursor on the first frame during the leading silence
    // and on the last frame after the clip.
    const int64_t inClip =
        std::clamp<int64_t>(played - clip.SilenceBegin, 0, std::max(clip.Count - 1, 0));
    return clip.Start + int32_t(inClip);
}

void LoudnessOverview::Start(const StreamModel& model, const std::string& fileName)
{
    Clear();
    const int32_t count = std::max(model.Info.FrameCount, 0);
    m_reference = model.Info.Reference;
    m_fileName = fileName;
    // This is a private copy of the positions, so the thread never touches the model's frame
    // table.
    m_frames.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const FrameRecord& record = model.Frames[uint32_t(i)];
        m_frames[size_t(i)] = {record.Offset, record.Length};
    }
    try {
        // Only the side information of each frame is read: pages come as they are touched.
        const SourceFile file = OpenAndMapFile(fileName, false, false, m_texts, false);
        m_levels.Estimate(model, file.View, file.Size);
        // If the file shrank under the mapping, the estimate read stale bytes and is dropped.
        if (file.Shrunk())
            m_levels.Clear();
    } catch (const std::exception&) {
        m_levels.Clear();
    }
    ++m_revision;
    if (m_levels.FrameCount() > 0)
        Launch(0);
}

void LoudnessOverview::Resume()
{
    // Joining first means every level the thread produced is already in m_found, so Update merges
    // them all before the scan for the first undecoded frame.
    Stop();
    Update();
    const int32_t count = m_levels.FrameCount();
    int32_t first = 0;
    while (first < count && m_levels.Decoded(first))
        ++first;
    if (first < count)
        Launch(first);
}

void LoudnessOverview::Launch(int32_t first)
{
    // Without a factory or a decoder, no thread starts and the levels stay an estimate.
    if (!m_factory)
        return;
    m_decoder = m_factory();
    if (!m_decoder)
        return;
    m_stop = false;
    m_done = false;
    // The lambda captures this, so the destructor's Stop must join before the object goes away.
    m_thread = std::thread([this, first] {
        // The overview is a nicety: it gives way to playback, the window and other programs.
        setpriority(PRIO_PROCESS, id_t(gettid()), 19);
        Decode(first);
    });
}

void LoudnessOverview::Stop()
{
    // The decoding loop checks m_stop once per frame, so join waits at most for one frame's
    // conversion.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    // The decoder is released only after the join, because the thread is still using it until
    // then.
    m_decoder.reset();
}

void LoudnessOverview::Clear()
{
    Stop();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_found.clear();
    m_frames.clear();
    m_levels.Clear();
    m_fileName.clear();
    ++m_revision;
}

bool LoudnessOverview::Running() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // This stays true after the thread ends while levels are still waiting to be handed over.
    return !m_done || !m_found.empty();
}

bool LoudnessOverview::Update()
{
    std::vector<std::pair<int32_t, float>> found;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Swapping keeps the lock short; SetDecoded runs without the lock.
        found.swap(m_found);
    }
    for (const auto& [frame, db] : found)
        m_levels.SetDecoded(frame, db);
    if (found.empty())
        return false;
    ++m_revision;
    return true;
}

void LoudnessOverview::TakeAnalysedLevels(const StreamModel& model, int32_t first, int32_t end)
{
    if (m_levels.FrameCount() == 0)
        return;
    m_levels.TakeAnalysedLevels(model, first, end);
    ++m_revision;
}

// The thread: the frames from `first` on, decoded as the volume analysis decodes them (Layer
// III 12 dB down, so that nothing clips), each level credited to the frame just given.
void LoudnessOverview::Decode(int32_t first)
{
    std::vector<std::pair<int32_t, float>> batch;
    batch.reserve(BatchFrames);
    const auto handOver = [&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_found.insert(m_found.end(), batch.begin(), batch.end());
        batch.clear();
    };
    try {
        const SourceFile file = OpenAndMapFile(m_fileName, false, false, m_texts, false);
        const FrameHeader& reference = m_reference;
        const bool layerIII = reference.Layer == LayerIII;
        m_decoder->Open(reference.SampleRate, reference.ChannelMode == ChannelModeMono ? 1 : 2,
                        m_texts);
        auto frame = std::make_unique<uint8_t[]>(FrameBufferSize);
        auto output = std::make_unique<int16_t[]>(OutputBufferSize / 2);
        for (size_t i = size_t(first); i < m_frames.size() && !m_stop; ++i) {
            const auto [offset, length] = m_frames[i];
            // A frame too large for the buffer, shorter than its header, or reaching past the
            // mapped size ends decoding.
            if (length > FrameBufferSize || length < reference.HeaderSize ||
                offset + length > file.Size)
                break;
            // The frame is copied because the gain change and CRC rewrite below modify it.
            std::memcpy(frame.get(), file.View + offset, length);
            if (file.Shrunk())
                break; // the file was shortened under the mapping: nothing more is true
            if (layerIII) {
                ApplyGainChange(reference, frame.get() + reference.HeaderSize, -AnalysisGainOffset);
                FrameHeader own;
                // A clear protection bit means the frame carries a CRC. The gain change altered
                // the bits the CRC covers, so the CRC is recomputed and the decoder will not
                // reject the frame.
                if ((frame[1] & 1) == 0 && DecodeFrameHeader(own, LoadHeaderWord(frame.get())))
                    StoreFrameCrc(frame.get(), FrameCrc(own, frame.get()));
            }
            uint32_t used = 0;
            uint32_t made = 0;
            const uint32_t status =
                m_decoder->Convert(frame.get(), length, reinterpret_cast<uint8_t*>(output.get()),
                                   OutputBufferSize, &used, &made);
            // ConvertImpossible still records a level; any other failure stops the run.
            if (status != FrameDecoder::ConvertOk && status != FrameDecoder::ConvertImpossible)
                break;
            // made counts bytes, and each 16-bit sample takes 2 of them.
            const uint32_t samples = std::min(made / 2, OutputBufferSize / 2);
            batch.emplace_back(
                int32_t(i), LevelToDb(LevelOfSamples(output.get(), samples, reference), reference));
            if (batch.size() == BatchFrames)
                handOver();
        }
        m_decoder->Close();
    } catch (const std::exception&) {
        // An unreadable file or a decoder that would not open: the estimate stays.
    }
    // This runs after a normal end, a stop or an exception, so a partial batch is never lost
    // before m_done is set.
    handOver();
    m_done = true;
}

} // namespace zefrin
