#include "SeekFrame.h"

#include "ReservoirCarrier.h"
#include "core/Crc16.h"
#include "core/FrameScanner.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace zefrin {

namespace {

constexpr int SeekTableEntries = 100;
constexpr uint32_t FramesFlag = 1;
constexpr uint32_t BytesFlag = 2;
constexpr uint32_t SeekTableFlag = 4;
constexpr uint32_t QualityFlag = 8;
constexpr uint32_t TagIdAndFlagsSize = 8;

uint32_t LoadBigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void StoreBigEndian32(uint8_t* p, uint32_t value)
{
    p[0] = uint8_t(value >> 24);
    p[1] = uint8_t(value >> 16);
    p[2] = uint8_t(value >> 8);
    p[3] = uint8_t(value);
}

void StoreBigEndian16(uint8_t* p, uint16_t value)
{
    p[0] = uint8_t(value >> 8);
    p[1] = uint8_t(value);
}

uint32_t ClampToUint32(int64_t value)
{
    return uint32_t(std::clamp<int64_t>(value, 0, std::numeric_limits<uint32_t>::max()));
}

// "Xing"/"Info", the flags and the fields the flags announce, in their fixed order.
uint32_t FieldsSize(uint32_t flags)
{
    return TagIdAndFlagsSize + ((flags & FramesFlag) != 0 ? 4 : 0) +
           ((flags & BytesFlag) != 0 ? 4 : 0) +
           ((flags & SeekTableFlag) != 0 ? SeekTableEntries : 0) +
           ((flags & QualityFlag) != 0 ? 4 : 0);
}

// "LAME3.100", "Lavc60.31", "GOGO", "L3.99r": a letter, then printable characters. Behind
// the fields of other encoders' tags lie zeros or nothing.
bool LooksLikeEncoderName(const uint8_t* p)
{
    const auto letter = [](uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!letter(p[0]))
        return false;
    return std::all_of(p + 1, p + 4, [](uint8_t c) { return c >= 0x20 && c <= 0x7E; });
}

// The source's tag as the scanner copied it: right after the header and the side
// information.
struct SourceTag
{
    bool Present = false;
    uint32_t Flags = 0;
    uint32_t LameAt = 0; // from the tag's first byte; 0 = no LAME tag
};

SourceTag ReadSourceTag(const StreamInfo& info)
{
    SourceTag tag;
    const FrameHeader& header = info.ExtraInfoHeader;
    const uint32_t length = std::min(header.FrameLength, ExtraInfoFrameSize);
    const uint32_t at = header.SideInfoEnd;
    // A "VBRI" frame is of another format, and stale after any cut: never kept.
    if (!info.HasExtraInfo || info.HasVbri || at + TagIdAndFlagsSize > length)
        return tag;
    const uint8_t* p = info.ExtraInfoFrame.data() + at;
    tag.Present = true;
    tag.Flags = LoadBigEndian32(p + 4);
    const uint32_t fields = FieldsSize(tag.Flags);
    if (at + fields + LameTagSize <= length && LooksLikeEncoderName(p + fields))
        tag.LameAt = fields;
    return tag;
}

bool HidesMargins(const EditState& state)
{
    return state.SeamlessBeginFrames > 0 || state.SeamlessEndFrames > 0;
}

// What the frame will be: the source's, with its flags and everything after its fields, or a
// fresh one. The layout counts the byte count as present; a fresh frame may leave it out.
struct Layout
{
    bool KeepsSource = false;
    FrameHeader Header;
    uint32_t Flags = 0;
    bool Lame = false;
    SourceTag Source;
};

Layout PlanFrame(const StreamInfo& info, const SettingsRecord& settings, const EditState& state)
{
    Layout layout;
    layout.Source = ReadSourceTag(info);
    const uint32_t written = FramesFlag | BytesFlag | (IsVariableBitrate(info) ? SeekTableFlag : 0);
    // The source's frame is kept only when it holds the whole tag: a frame too short would cut
    // the fields off, and one longer than the copy would be written from beyond it.
    const FrameHeader& source = info.ExtraInfoHeader;
    if (settings.CheckBoxKeepExtraInfo != 0 && layout.Source.Present &&
        source.FrameLength <= ExtraInfoFrameSize) {
        const bool lame = layout.Source.LameAt != 0 || HidesMargins(state);
        const uint32_t flags = layout.Source.Flags | written;
        if (source.SideInfoEnd + FieldsSize(flags) + (lame ? LameTagSize : 0) <=
            source.FrameLength) {
            layout.KeepsSource = true;
            layout.Header = source;
            layout.Flags = flags;
            layout.Lame = lame;
            return layout;
        }
    }
    layout.Flags = written;
    layout.Lame = HidesMargins(state);
    // The prepared header holds the fields; a LAME tag may need a higher bitrate.
    const uint32_t size = FieldsSize(written) + (layout.Lame ? LameTagSize : 0);
    layout.Header = info.SeekFrameHeader;
    if (layout.Lame &&
        !LowestBitrateHolding(layout.Header, info.SeekFrameHeader.Raw, size, ExtraInfoFrameSize))
        layout.Lame = false;
    return layout;
}

// Entry k is the position of the first output frame at k percent of the output, scaled to
// 0..255 over the bytes of the audio. The positions count every frame written before it:
// silent frames inserted in front, the copied frames, silent frames appended. Copied frames
// are taken from the records of the copied range only, never from records beyond it.
void FillSeekTable(uint8_t* table, const StreamModel& model, const EditState& state,
                   uint32_t frameLength, int32_t firstFrame, int64_t audioBytes)
{
    const int64_t outputFrames = std::max<int32_t>(state.OutputFrameCount, 0);
    const int64_t silenceBegin = std::max(state.AddSilenceBeginFrames, 0);
    const int64_t silenceEnd = std::max(state.AddSilenceEndFrames, 0);
    const int64_t available =
        firstFrame >= 0 ? std::max<int64_t>(model.Info.FrameCount - firstFrame, 0) : 0;
    // A seamless cut's carrier stands before the copied frames.
    const int64_t carrier = state.SeamlessCarrier && firstFrame >= 0 ? 1 : 0;
    const int64_t carrierLength =
        carrier != 0 ? CarrierHeaderFor(model, firstFrame).FrameLength : 0;
    const int64_t copied =
        std::clamp<int64_t>(outputFrames - silenceBegin - silenceEnd - carrier, 0, available);
    const int64_t silentLength = model.Info.SilentFrameHeader.FrameLength;

    int64_t position = frameLength;
    int64_t frame = 0;
    for (int k = 0; k < SeekTableEntries; ++k) {
        // The first frame i with i x 100 / outputFrames >= k, never past the last frame.
        const int64_t wanted =
            std::min((k * outputFrames + SeekTableEntries - 1) / SeekTableEntries,
                     std::max<int64_t>(outputFrames - 1, 0));
        for (; frame < wanted; ++frame) {
            const int64_t copiedIndex = frame - silenceBegin - carrier;
            if (copiedIndex == -1 && carrier != 0)
                position += carrierLength;
            else if (copiedIndex >= 0 && copiedIndex < copied)
                position += model.Frames[uint32_t(firstFrame + copiedIndex)].Length;
            else
                position += silentLength;
        }
        const int64_t scaled = audioBytes > 0 ? position * 256 / audioBytes : 0;
        table[k] = uint8_t(std::min<int64_t>(scaled, 255));
    }
}

// The LAME tag for the saved file. Where the output starts with the source's first frame the
// source's delay stays, and where it ends with its last frame the source's padding stays. At
// a cut they cover the margins of a seamless cut exactly, and without margins they are 0, so
// that a gapless decoder drops nothing of the kept frames beyond its own decoder delay.
void UpdateLameTag(uint8_t* lame, const StreamModel& model, const EditState& state,
                   int32_t firstFrame, int64_t audioBytes, bool fromSource)
{
    const StreamInfo& info = model.Info;
    uint32_t delay = 0;
    uint32_t padding = 0;
    if (fromSource) {
        delay = uint32_t(lame[LameDelayAt]) << 4 | lame[LameDelayAt + 1] >> 4;
        padding = uint32_t(lame[LameDelayAt + 1] & 15) << 8 | lame[LameDelayAt + 2];
    } else {
        std::memcpy(lame, "LAME", 4); // the name by which gapless decoders know the layout
        lame[9] = 0x10;               // tag revision 1, method unknown
    }
    // The kept frames [first, end) of the source, and the output frames around them that only
    // serve their decoding. Samples of the kept frames that lie in the source's own delay or
    // padding stay hidden as well.
    const auto samples = int64_t(SamplesPerFrame(info.Reference));
    const int64_t carrier = state.SeamlessCarrier ? 1 : 0;
    const int64_t copied = std::max<int64_t>(int64_t(state.OutputFrameCount) -
                                                 std::max(state.AddSilenceBeginFrames, 0) -
                                                 std::max(state.AddSilenceEndFrames, 0) - carrier,
                                             0);
    const int64_t first = firstFrame + state.SeamlessBeginFrames - carrier;
    const int64_t end = firstFrame + copied - state.SeamlessEndFrames;
    const int64_t hiddenBegin = std::max<int64_t>(int64_t(delay) - first * samples, 0);
    const int64_t hiddenEnd =
        std::max<int64_t>(int64_t(padding) - (info.FrameCount - end) * samples, 0);
    const auto newDelay = state.SeamlessBeginFrames * samples + hiddenBegin;
    const auto newPadding = state.SeamlessEndFrames * samples + hiddenEnd;
    delay = uint32_t(std::min<int64_t>(newDelay, LameMaxDelay));
    padding = uint32_t(std::min<int64_t>(newPadding, LameMaxDelay));
    lame[LameDelayAt] = uint8_t(delay >> 4);
    lame[LameDelayAt + 1] = uint8_t((delay & 15) << 4 | padding >> 8);
    lame[LameDelayAt + 2] = uint8_t(padding);
    StoreBigEndian32(lame + LameMusicLengthAt, ClampToUint32(audioBytes));
}

void StoreTagCrc(SeekFrame& frame)
{
    uint8_t* bytes = frame.NewSeekFrame.data();
    const uint32_t at = frame.LameAt + LameTagCrcAt;
    StoreBigEndian16(bytes + at, LameCrc16(bytes, at));
}

} // namespace

bool SeekFrameCanBeWritten(const StreamInfo& info, const SettingsRecord& settings)
{
    return settings.CheckBoxNoExtraInfoInMPEG2 == 0 || info.Reference.Version != VersionMpeg2;
}

bool SeekFrameWanted(const StreamModel& model, const SettingsRecord& settings,
                     const EditState& state)
{
    const StreamInfo& info = model.Info;
    if (!SeekFrameCanBeWritten(info, settings))
        return false;
    const bool seekTable =
        IsVariableBitrate(info) && info.FrameCount >= 256 &&
        (info.HasXing || info.HasVbri || settings.CheckBoxCreateVBRseekInfo != 0);
    return seekTable || (info.HasExtraInfo && settings.CheckBoxKeepExtraInfo != 0) ||
           HidesMargins(state);
}

uint32_t SeekFrameLength(const StreamInfo& info, const SettingsRecord& settings,
                         const EditState& state)
{
    return PlanFrame(info, settings, state).Header.FrameLength;
}

void BuildSeekFrame(SeekFrame& out, const StreamModel& model, const SettingsRecord& settings,
                    const EditState& state, int32_t firstFrame, int64_t tagBytes)
{
    const StreamInfo& info = model.Info;
    const Layout layout = PlanFrame(info, settings, state);
    const SourceTag& source = layout.Source;
    uint8_t* frame = out.NewSeekFrame.data();
    out.NewSeekFrame.fill(0);
    out.NewSeekFrameHeader = layout.Header;
    out.LameAt = 0;
    uint8_t* tag = frame + layout.Header.SideInfoEnd;

    // What follows the fields is taken before the fields are written over it.
    std::array<uint8_t, LameTagSize> lame{};
    uint32_t quality = 0;
    uint32_t oldEnd = 0;
    if (layout.KeepsSource) {
        std::memcpy(frame, info.ExtraInfoFrame.data(), layout.Header.FrameLength);
        const uint32_t fields = FieldsSize(source.Flags);
        if ((source.Flags & QualityFlag) != 0)
            quality = LoadBigEndian32(tag + fields - 4);
        if (source.LameAt != 0)
            std::memcpy(lame.data(), tag + source.LameAt, LameTagSize);
        oldEnd = fields + (source.LameAt != 0 ? LameTagSize : 0);
    } else {
        StoreHeaderWord(frame, layout.Header.Raw);
    }

    const int64_t audioBytes = state.PredictedSize - tagBytes;
    // A byte count of 4 GiB or more would wrap, and players would seek by the wrong size.
    const bool bytesFit = audioBytes <= int64_t(std::numeric_limits<uint32_t>::max());
    uint32_t flags = layout.Flags;
    if (!bytesFit && (source.Flags & BytesFlag) == 0)
        flags &= ~BytesFlag;

    std::memcpy(tag, IsVariableBitrate(info) ? "Xing" : "Info", 4);
    StoreBigEndian32(tag + 4, flags);
    uint8_t* next = tag + TagIdAndFlagsSize;
    // Audio frames only: the tag frame itself is no frame of music.
    StoreBigEndian32(next, ClampToUint32(state.OutputFrameCount));
    next += 4;
    if ((flags & BytesFlag) != 0) {
        StoreBigEndian32(next, ClampToUint32(audioBytes));
        next += 4;
    }
    if ((flags & SeekTableFlag) != 0) {
        FillSeekTable(next, model, state, layout.Header.FrameLength, firstFrame, audioBytes);
        next += SeekTableEntries;
    }
    if ((flags & QualityFlag) != 0) {
        StoreBigEndian32(next, quality);
        next += 4;
    }
    if (layout.Lame) {
        UpdateLameTag(lame.data(), model, state, firstFrame, audioBytes,
                      layout.KeepsSource && source.LameAt != 0);
        std::memcpy(next, lame.data(), LameTagSize);
        out.LameAt = uint32_t(next - frame);
        next += LameTagSize;
    }
    // A kept frame must not show what was left of its own tag behind a shorter one.
    const auto written = uint32_t(next - tag);
    if (written < oldEnd)
        std::memset(next, 0, oldEnd - written);
    if (out.LameAt != 0)
        StoreTagCrc(out);
}

void SetMusicCrc(SeekFrame& frame, uint16_t crc)
{
    if (frame.LameAt == 0)
        return;
    StoreBigEndian16(frame.NewSeekFrame.data() + frame.LameAt + LameMusicCrcAt, crc);
    StoreTagCrc(frame);
}

bool SeekFrameChanged(const SeekFrame& frame, const StreamInfo& info)
{
    if (!info.HasExtraInfo)
        return false;
    const uint32_t length = frame.NewSeekFrameHeader.FrameLength;
    if (length != info.ExtraInfoHeader.FrameLength)
        return true;
    const uint32_t compared = std::min<uint32_t>(length, ExtraInfoFrameSize);
    return std::memcmp(frame.NewSeekFrame.data(), info.ExtraInfoFrame.data(), compared) != 0;
}

} // namespace zefrin
