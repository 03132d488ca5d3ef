/*
 * Finds the MPEG frames of a test file with its own header walk and loads them into a stream
 * model. LoadFrames takes the frames from WalkFrames, drops a leading information frame found by
 * IsInfoFrame, and rewrites one record per remaining frame.
 */
#include "AudioFixtures.h"

#include "support/MpegReference.h"

#include <algorithm>
#include <cstring>

namespace zefrin::test {

std::vector<WalkedFrame> WalkFrames(const Bytes& file)
{
    std::vector<WalkedFrame> frames;
    size_t at = 0;
    if (file.size() >= 10 && std::memcmp(file.data(), "ID3", 3) == 0) {
        // The ID3v2 size is synchsafe, 7 bits per byte, and excludes the 10-byte header. For
        // example, size bytes 00 00 02 01 give 2<<7|1 = 257, so the walk starts at byte 267.
        at = 10 + ((size_t(file[6] & 0x7F) << 21) | (size_t(file[7] & 0x7F) << 14) |
                   (size_t(file[8] & 0x7F) << 7) | size_t(file[9] & 0x7F));
    }
    for (const mpeg::Frame& f : mpeg::Walk(file.data(), at, file.size()))
        frames.push_back(
            {uint32_t(f.Offset), mpeg::ToFrameHeader(f.Format, file.data() + f.Offset)});
    return frames;
}

bool IsInfoFrame(const Bytes& file, const WalkedFrame& frame)
{
    const auto begin = file.begin() + frame.Offset;
    // The tag sits right after the side information, well inside the first 64 bytes.
    const auto end = begin + std::min<uint32_t>(frame.Header.FrameLength, 64);
    for (const char* tag : {"Xing", "Info"}) {
        if (std::search(begin, end, tag, tag + 4) != end)
            return true;
    }
    return false;
}

void LoadFrames(StreamModel& model, const Bytes& file)
{
    std::vector<WalkedFrame> frames = WalkFrames(file);
    // Only the first frame can be the information frame.
    if (!frames.empty() && IsInfoFrame(file, frames.front()))
        frames.erase(frames.begin());
    model.Info.FrameCount = int32_t(frames.size());
    if (!frames.empty())
        model.Info.Reference = frames.front().Header;
    for (size_t i = 0; i < frames.size(); ++i) {
        FrameRecord& record = model.Frames[uint32_t(i)];
        // Resetting clears fields left by an earlier load of the same model.
        record = FrameRecord{};
        record.Offset = frames[i].Offset;
        record.Length = frames[i].Header.FrameLength;
        record.HeaderSize = uint16_t(frames[i].Header.HeaderSize);
        // A negative Level marks the frame as not yet analysed.
        record.Level = -1;
    }
}

} // namespace zefrin::test
