/*
 * Chooses and sizes the preview clips at the trimming points, and names the external player's
 * files. ChoosePreviewClip turns the trimming points and the clip length into a frame range with
 * its silence and fades. FitPreviewClip then shortens that clip to what a buffer holds, keeping
 * the frames nearest the point. PreviewFiles alternates between two names on each call.
 */
#include "Preview.h"

#include <algorithm>
#include <unistd.h>

namespace zefrin {

PreviewClip ChoosePreviewClip(PreviewPoint point, const PreviewChoice& choice)
{
    const int32_t frames = choice.FrameCount;
    const int32_t b = choice.Begin;
    const int32_t e = choice.End;
    PreviewClip clip;
    clip.TrimmedPart = choice.TrimmedPart;
    // A point that is not a number (-1), or points that overlap, leave nothing to play.
    if (b < 0 || e < 0 || int64_t(b) + e > frames)
        return clip;
    // A negative clip length counts as 0, which gives an empty clip.
    int32_t n = std::max(choice.ClipFrames, 0);
    const int32_t keptEnd = frames - e;

    if (choice.TrimmedPart && point == PreviewPoint::Begin) {
        // The ClipFrames before B, cut at the file start: B = 10 and 30 clip frames give Start 0
        // and Count 10.
        clip.Start = b - n;
        if (clip.Start < 0) {
            clip.Start = 0;
            n = b;
        }
        clip.EndsAtPoint = true;
    } else if (choice.TrimmedPart) {
        clip.Start = keptEnd;
        // The trimmed end holds E frames, so the clip takes at most E.
        n = std::min(n, frames - clip.Start);
    } else if (point == PreviewPoint::Begin) {
        clip.Start = b;
        n = std::min({n, frames - b, keptEnd - b});
        clip.SilenceBegin = choice.SilenceBegin;
        clip.FadeIn = choice.FadeIn;
    } else {
        // The clip ends at N - E and reaches back neither past the file start nor into the trimmed
        // beginning: N = 100, B = 10, E = 20 and 80 clip frames give Start 10 and Count 70.
        clip.Start = keptEnd - n;
        if (clip.Start < 0) {
            clip.Start = 0;
            n = keptEnd;
        }
        if (b > clip.Start) {
            clip.Start = b;
            n = keptEnd - b;
        }
        clip.SilenceEnd = choice.SilenceEnd;
        clip.FadeOut = choice.FadeOut;
        clip.EndsAtPoint = true;
    }
    clip.Count = n;
    return clip;
}

PreviewClip FitPreviewClip(const PreviewClip& clip, const StreamModel& model, size_t capacity)
{
    PreviewClip fitted = clip;
    if (clip.Count <= 0)
        return fitted;
    // The audio first, from the trimming point outwards, frame by frame.
    size_t used = 0;
    int32_t kept = 0;
    // Walks from the trimming point, backwards from the clip's last frame when EndsAtPoint is set
    // and forwards from Start otherwise, and stops at the first frame that does not fit.
    for (; kept < clip.Count; ++kept) {
        const int32_t index =
            clip.EndsAtPoint ? clip.Start + clip.Count - 1 - kept : clip.Start + kept;
        const size_t length = model.Frames[uint32_t(index)].Length;
        if (length > capacity - used)
            break;
        used += length;
    }
    fitted.Count = kept;
    // Start 50, Count 10 and 6 fitting frames give Start 54, so frames 54 .. 59 are kept.
    if (clip.EndsAtPoint)
        fitted.Start = clip.Start + clip.Count - kept;
    // Then the silence in the room that is left; its frames are all alike.
    const size_t silent = model.Info.SilentFrameHeader.FrameLength;
    const size_t silentRoom = silent == 0 ? 0 : (capacity - used) / silent;
    const int64_t silence = int64_t(clip.SilenceBegin) + clip.SilenceEnd;
    if (silent > 0 && silence > int64_t(silentRoom)) {
        // Only one side of a clip carries silence; should both, the room is shared out.
        const auto room = int32_t(silentRoom);
        fitted.SilenceBegin = std::min(clip.SilenceBegin, room);
        fitted.SilenceEnd = std::min(clip.SilenceEnd, room - fitted.SilenceBegin);
    }
    return fitted;
}

// The header and the frames share one allocation, so Clip can return both as one contiguous span.
PreviewBuffer::PreviewBuffer()
    : m_bytes(std::make_unique<uint8_t[]>(Mp3WavHeaderSize + PreviewFramesCapacity))
{
}

std::string PreviewFileName(const std::string& previewPath, bool alternate, bool trimmedPart)
{
    std::string suffix = trimmedPart ? ".trim" : "";
    suffix += alternate ? ".alt.mp3" : ".mp3";
    // A '/' found last means any dot belongs to a directory, so "dir.x/clip" gets the suffix
    // appended.
    const size_t dot = previewPath.find_last_of("./");
    if (dot == std::string::npos || previewPath[dot] != '.')
        return previewPath + suffix;
    return previewPath.substr(0, dot) + suffix;
}

std::string PreviewFiles::Next(bool trimmedPart)
{
    std::string name = PreviewFileName(m_path, m_alternate, trimmedPart);
    // The flag is toggled after the name is built, so the first call gets the name without ".alt".
    m_alternate = !m_alternate;
    return name;
}

void PreviewFiles::DeleteAll() const
{
    for (const bool alternate : {false, true})
        for (const bool trimmedPart : {false, true})
            ::unlink(PreviewFileName(m_path, alternate, trimmedPart).c_str());
}

} // namespace zefrin
