#include "CheckProblems.h"

#include "core/FileInformation.h"
#include "core/FrameHeader.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace zefrin {

namespace {

// The fields of a "Xing" or "Info" tag: the tag, flags, then each field its flag announces.
constexpr uint32_t XingFramesFlag = 1;
constexpr uint32_t XingBytesFlag = 2;
// A "VBRI" tag: "VBRI", version, delay and quality (2 bytes each), bytes, frames.
constexpr uint32_t VbriBytesAt = 10;
constexpr uint32_t VbriFramesAt = 14;

uint32_t LoadBigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// "1 byte", "300 bytes".
std::string Counted(int64_t count, const char* singular, const char* plural)
{
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

FileProblem Damage(const char* name, std::string text)
{
    FileProblem problem;
    problem.Name = name;
    problem.Text = std::move(text);
    return problem;
}

// A count of a header against the stream's: the header's "stated", the stream's "found".
struct HeaderCount
{
    const char* Header;
    const char* Name; // "StaleFrameCount"
    const char* Unit; // "frames"
    int64_t Stated;
    int64_t Found;
};

FileProblem Stale(const HeaderCount& count)
{
    FileProblem problem =
        Damage(count.Name, std::string("the ") + count.Header + " header counts " +
                               std::to_string(count.Stated) + " " + count.Unit +
                               ", the stream has " + std::to_string(count.Found));
    problem.Header = count.Header;
    problem.Figures = {{"Stated", count.Stated}, {"Found", count.Found}};
    return problem;
}

// A tag states at most 32 bits: a writer puts the largest value that fits for more.
int64_t As32Bits(int64_t value)
{
    return std::min<int64_t>(value, std::numeric_limits<uint32_t>::max());
}

// The counts of the "Xing", "Info" or "VBRI" header that disagree with the frames behind it.
// Every encoder counts the audio frames without the header's own frame and the bytes from the
// header's frame to the end of the last frame, tags left out; a "VBRI" header's own frame is
// counted by some encoders, so either count passes there.
void AddStaleCounts(const StreamModel& model, std::vector<FileProblem>& problems)
{
    const StreamInfo& info = model.Info;
    if (!info.HasExtraInfo || info.FrameCount <= 0)
        return;
    const FrameHeader& header = info.ExtraInfoHeader;
    const uint32_t length = std::min(header.FrameLength, ExtraInfoFrameSize);
    const uint8_t* frame = info.ExtraInfoFrame.data();
    const int64_t headerFrameStart = int64_t(model.Frames[0].Offset) - header.FrameLength;
    const int64_t frames = info.FrameCount;
    const int64_t bytes =
        int64_t(model.Frames[uint32_t(info.FrameCount)].Offset) - headerFrameStart;

    if (info.HasVbri) {
        if (VbriOffset + VbriFramesAt + 4 > length)
            return;
        const uint8_t* tag = frame + VbriOffset;
        const int64_t statedBytes = LoadBigEndian32(tag + VbriBytesAt);
        const int64_t statedFrames = LoadBigEndian32(tag + VbriFramesAt);
        if (statedBytes != As32Bits(bytes) && statedBytes != As32Bits(bytes - header.FrameLength))
            problems.push_back(Stale({"VBRI", "StaleByteCount", "bytes", statedBytes, bytes}));
        if (statedFrames != As32Bits(frames) && statedFrames != As32Bits(frames + 1))
            problems.push_back(Stale({"VBRI", "StaleFrameCount", "frames", statedFrames, frames}));
        return;
    }
    // The scanner moved the tag of a frame with a CRC right behind the side information.
    const uint32_t at = header.SideInfoEnd;
    const char* name = info.HasXing ? "Xing" : "Info";
    if (at + 8 > length || std::memcmp(frame + at, name, 4) != 0)
        return;
    const uint32_t flags = LoadBigEndian32(frame + at + 4);
    uint32_t next = at + 8;
    if ((flags & XingFramesFlag) != 0 && next + 4 <= length) {
        const int64_t stated = LoadBigEndian32(frame + next);
        next += 4;
        if (stated != As32Bits(frames))
            problems.push_back(Stale({name, "StaleFrameCount", "frames", stated, frames}));
    }
    if ((flags & XingBytesFlag) != 0 && next + 4 <= length) {
        const int64_t stated = LoadBigEndian32(frame + next);
        if (stated != As32Bits(bytes))
            problems.push_back(Stale({name, "StaleByteCount", "bytes", stated, bytes}));
    }
}

// Bytes between the tags (or the WAV header) in front and the first frame, that frame being
// the extra-information frame when there is one.
void AddJunkBefore(const StreamModel& model, std::vector<FileProblem>& problems)
{
    const StreamInfo& info = model.Info;
    const int64_t audioStart = info.RiffHeaderSize + std::max(model.Id3v2.TotalSize, 0);
    const int64_t firstFrame = int64_t(model.Frames[0].Offset) -
                               (info.HasExtraInfo ? int64_t(info.ExtraInfoHeader.FrameLength) : 0);
    const int64_t junk = firstFrame - audioStart;
    if (junk <= 0)
        return;
    const char* where = model.Id3v2.TotalSize > 0 ? "between the ID3v2 tag and the audio"
                        : info.RiffHeaderSize > 0 ? "between the WAV header and the audio"
                                                  : "before the audio";
    FileProblem problem =
        Damage("JunkBeforeAudio", Counted(junk, "byte", "bytes") + " of junk " + where);
    problem.Figures = {{"Bytes", junk}};
    problems.push_back(std::move(problem));
}

// What follows the last complete frame: a frame cut short, or junk up to the trailing tags.
void AddTail(const StreamModel& model, std::span<const uint8_t> tail,
             std::vector<FileProblem>& problems)
{
    const StreamInfo& info = model.Info;
    if (!info.LastFrameIncomplete)
        return;
    const FrameRecord& record = model.Frames[uint32_t(info.FrameCount)];
    const int64_t bytes = record.Length;
    // A header of the stream's layer and sample rate whose frame would run past the end.
    constexpr uint32_t StreamBits = SyncMask | LayerMask | SampleRateMask;
    FrameHeader header;
    if (tail.size() >= 4) {
        const uint32_t word = LoadHeaderWord(tail.data());
        if ((word & StreamBits) == (info.Reference.Raw & StreamBits) &&
            DecodeFrameHeader(header, word) && header.FrameLength > record.Length) {
            FileProblem problem = Damage("LastFrameIncomplete",
                                         "last frame incomplete: " + std::to_string(bytes) +
                                             " of " + Counted(header.FrameLength, "byte", "bytes"));
            problem.Figures = {{"Bytes", bytes}, {"FrameLength", header.FrameLength}};
            problems.push_back(std::move(problem));
            return;
        }
    }
    // Behind the audio come, in this order, Lyrics3, APE and ID3v1; a WAV file's audio ends
    // with its data chunk.
    const char* where = info.RiffHeaderSize > 0 ? "after the audio"
                        : info.LyricsSize > 0   ? "between the audio and the Lyrics3 tag"
                        : info.ApeSize > 0      ? "between the audio and the APE tag"
                        : info.Id3v1Size > 0    ? "between the audio and the ID3v1 tag"
                                                : "after the audio";
    FileProblem problem =
        Damage("JunkAfterAudio", Counted(bytes, "byte", "bytes") + " of junk " + where);
    problem.Figures = {{"Bytes", bytes}};
    problems.push_back(std::move(problem));
}

} // namespace

std::vector<FileProblem> FindProblems(const StreamModel& model, const MessageTexts& texts,
                                      std::span<const uint8_t> tail)
{
    const StreamInfo& info = model.Info;
    std::vector<FileProblem> problems;
    AddJunkBefore(model, problems);
    AddStaleCounts(model, problems);
    if (info.MissingHeaderCount > 0) {
        const int32_t count = info.MissingHeaderCount;
        const std::string at = FormatMinutes(info.Reference, uint32_t(info.MissingHeaderFrames[0]));
        FileProblem problem = Damage(
            "MissingFrameHeaders", Counted(count, "missing frame header", "missing frame headers") +
                                       (count == 1 ? ", at " : ", the first at ") + at);
        problem.Figures = {{"Count", count}, {"FirstFrame", info.MissingHeaderFrames[0]}};
        problems.push_back(std::move(problem));
    }
    if (info.BadCrcCount > 0) {
        FileProblem problem =
            Damage("BadCrc", "CRC " + texts.MessageStrings[MessageStringBad] + " in " +
                                 Counted(info.BadCrcCount, "frame", "frames"));
        problem.Figures = {{"Count", info.BadCrcCount}};
        problems.push_back(std::move(problem));
    }
    AddTail(model, tail, problems);
    if (info.EndingJudged && info.EndingAbrupt) {
        FileProblem problem;
        problem.Kind = ProblemKind::Notice;
        problem.Name = "AbruptEnding";
        problem.Text = texts.InfoEndingAbrupt + " ending: none of the last 100 frames is quiet";
        problems.push_back(std::move(problem));
    }
    return problems;
}

std::optional<FileProblem> NoAudioProblem(const std::string& failure, const MessageTexts& texts,
                                          bool emptyFile)
{
    const auto& strings = texts.MessageStrings;
    if (!emptyFile && failure != strings[MessageStringNoMpegHeader] &&
        failure != strings[MessageStringNotMpegAudio])
        return std::nullopt;
    return Damage("NoMpegAudio", failure);
}

} // namespace zefrin
