#include "TrimFigures.h"

#include "ReservoirCarrier.h"
#include "SeekFrame.h"
#include "core/FrameHeader.h"
#include "core/Id3v1Tag.h"
#include "core/WavHeader.h"

#include <algorithm>
#include <cstdio>

namespace zefrin {

// clang-format off
const std::array<int32_t, 27> AddSilenceDurations = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 15, 20, 30, 50, 70, 100, 150, 300, 450, 600, 750, 900,
    1050, 1200, 1500};
// clang-format on

namespace {

// The settings layer keeps the list index within the list; a record built by hand may not, and
// such an index adds no silence rather than reading past the table.
int32_t SilenceFrames(const FrameHeader& silent, int32_t entry)
{
    if (entry < 0 || entry >= int32_t(AddSilenceDurations.size()))
        return 0;
    return int32_t(
        MillisecondsToFrames(silent, uint32_t(AddSilenceDurations[size_t(entry)]) * 100));
}

std::string KilobytesText(int64_t bytes)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.1fKB", double(bytes) / 1024.0);
    return text;
}

// A Layer III frame's first samples need the filter bank state that the frame before it
// leaves, and that frame decodes as in the source only with the reservoir bytes it reaches
// back into. So the first kept frame decodes as in the source when the output also holds the
// frame before it, and before that a carrier of its reservoir bytes. Past the last kept frame,
// the frame after it holds the delayed rest of the kept frames' samples.
void SetSeamlessMargins(EditState& state, const StreamModel& model, const SettingsRecord& settings,
                        int32_t begin, int32_t end)
{
    state.SeamlessBeginFrames = 0;
    state.SeamlessEndFrames = 0;
    state.SeamlessCarrier = false;
    const StreamInfo& info = model.Info;
    const FrameHeader& reference = info.Reference;
    if (settings.CheckBoxSeamlessCuts == 0 || reference.Layer != LayerIII ||
        begin + end >= info.FrameCount || !SeekFrameCanBeWritten(info, settings))
        return;
    // Added silence stands between the cut and the frames; nothing is hidden there.
    if (begin > 0 && state.AddSilenceBeginFrames == 0) {
        // With one granule to a frame (MPEG-2 and 2.5), decoders round some samples by the
        // parity of the frames decoded before: as many frames go before the first kept one as
        // in the source, modulo 2.
        const bool oneGranule = reference.Version != VersionMpeg1;
        const auto samples = int32_t(SamplesPerFrame(reference));
        for (int32_t lead = 1; lead <= begin; ++lead) {
            const bool carrier = NeedsCarrier(model, begin - lead) &&
                                 CarrierHeaderFor(model, begin - lead).FrameLength > 0;
            const int32_t frames = lead + (carrier ? 1 : 0);
            if (frames * samples > int32_t(LameMaxDelay))
                break;
            if (lead == 1 || !oneGranule || frames % 2 == begin % 2) {
                state.SeamlessCarrier = carrier;
                state.SeamlessBeginFrames = frames;
            }
            if (!oneGranule || frames % 2 == begin % 2)
                break;
        }
    }
    if (end > 0 && state.AddSilenceEndFrames == 0)
        state.SeamlessEndFrames = 1;
}

} // namespace

bool SaveAsWav(const StreamModel& model, const SettingsRecord& settings, const EditState& state)
{
    if (state.WavChoiceOverride)
        return state.WavChoice;
    return settings.CheckBoxSaveWAV != 0 && model.Info.Reference.Layer == LayerIII;
}

int64_t PredictedTagBytes(const StreamModel& model, const SettingsRecord& settings,
                          const EditState& state)
{
    const StreamInfo& info = model.Info;
    int64_t size = 0;
    const bool wav = SaveAsWav(model, settings, state);
    size += PredictedWavBytes(model, settings, state, true);
    if (settings.RadioButtonID3Remove == 1)
        size += int64_t(info.Id3v1Size) * model.TagsKept;
    else if (settings.RadioButtonID3Remove == 2)
        size += Id3v1RecordSize;
    size += int64_t(info.ApeSize) + info.LyricsSize;
    if (!wav && settings.CheckBoxKeepID3v2 != 0)
        size += int64_t(model.Id3v2.TotalSize) * model.TagsKept;
    return size;
}

int64_t PredictedWavBytes(const StreamModel& model, const SettingsRecord& settings,
                          const EditState& state, bool keepChunks)
{
    if (!SaveAsWav(model, settings, state))
        return 0;
    // The data chunk's length is no figure: the tags need not be counted for it.
    const WavOutput output =
        PlanWavOutput(model.Info, keepChunks, uint64_t(state.PredictedAudioBytes), 0);
    return int64_t(output.HeaderSize + output.TrailSize);
}

namespace {

// The lengths of frames first .. stop - 1 added up (the incomplete tail's record too, when stop
// passes the frame count). With the whole known, the trimmed frames are walked instead when
// they are fewer: the figures follow every key pressed in a trim field, and a long file's table
// is megabytes.
int64_t KeptFrameBytes(const StreamModel& model, int32_t first, int32_t stop)
{
    const auto lengths = [&model](int32_t from, int32_t to) {
        int64_t bytes = 0;
        for (int32_t i = from; i < to; ++i)
            bytes += model.Frames[uint32_t(i)].Length;
        return bytes;
    };
    const StreamInfo& info = model.Info;
    if (first >= stop)
        return 0;
    const int32_t whole = std::min(stop, info.FrameCount);
    if (info.FrameBytes < 0 || first >= whole || first + (info.FrameCount - whole) >= stop - first)
        return lengths(first, stop);
    return info.FrameBytes - lengths(0, first) - lengths(whole, info.FrameCount) +
           lengths(info.FrameCount, stop);
}

} // namespace

void UpdateDiskSpaceSavingDisplay(EditState& state, const StreamModel& model,
                                  const SettingsRecord& settings, int32_t begin, int32_t end)
{
    if (!state.FileOpen)
        return;
    const StreamInfo& info = model.Info;
    state.SpaceSaved = 0;
    // Besides -1, a negative point or points that overlap would make the frame loop read
    // outside the table or give a negative frame count: neither is a point to save with.
    if (begin < 0 || end < 0 || int64_t(begin) + end > info.FrameCount) {
        state.SpaceSavedText = "(0KB)";
        return;
    }

    state.AddSilenceBeginFrames =
        SilenceFrames(info.SilentFrameHeader, settings.ComboBoxAddSilenceBeginning);
    state.AddSilenceEndFrames =
        SilenceFrames(info.SilentFrameHeader, settings.ComboBoxAddSilenceEnd);
    SetSeamlessMargins(state, model, settings, begin, end);
    const int32_t carrier = state.SeamlessCarrier ? 1 : 0;
    const int32_t first = begin - (state.SeamlessBeginFrames - carrier);
    state.OutputFrameCount = info.FrameCount - (begin + end) + state.SeamlessBeginFrames +
                             state.SeamlessEndFrames + state.AddSilenceBeginFrames +
                             state.AddSilenceEndFrames;

    int64_t size = int64_t(state.AddSilenceBeginFrames + state.AddSilenceEndFrames) *
                   info.SilentFrameHeader.FrameLength;
    if (carrier != 0)
        size += CarrierHeaderFor(model, first).FrameLength;

    state.IncludeIncompleteTail =
        info.LastFrameIncomplete && settings.CheckBoxRemoveLastFrame == 0 && end == 0 ? 1 : 0;
    const int32_t stop =
        info.FrameCount - end + state.SeamlessEndFrames + state.IncludeIncompleteTail;
    if (settings.CheckBoxCleanup != 0) {
        size += KeptFrameBytes(model, first, stop);
    } else if (first < stop) {
        // Without cleanup the bytes between kept frames are copied with them.
        const FrameRecord& last = model.Frames[uint32_t(stop - 1)];
        size += int64_t(last.Offset) + last.Length - int64_t(model.Frames[uint32_t(first)].Offset);
    }

    if (SeekFrameWanted(model, settings, state))
        size += SeekFrameLength(info, settings, state);
    state.PredictedAudioBytes = size;
    size += PredictedTagBytes(model, settings, state);

    state.PredictedSize = size;
    state.SpaceSaved = info.FileSize - size;
    state.SpaceSavedText = KilobytesText(state.SpaceSaved);
}

} // namespace zefrin
