#include "OpenFile.h"

#include "Crc16.h"
#include "Errors.h"
#include "FrameScanner.h"
#include "SourceFile.h"
#include "TrailingTags.h"
#include "WavHeader.h"

#include <algorithm>
#include <vector>

namespace zefrin {

namespace {

constexpr int MaxAttempts = 25;
constexpr uint64_t SmallFileBytes = uint64_t(1) << 20;
constexpr int64_t QuietLevel = 12;

void PrepareSeekFrameHeader(StreamInfo& info)
{
    // Room for "Xing", flags, frame count, byte count, a 100-entry table and a quality word.
    constexpr uint32_t SeekPayload = 4 + 4 + 4 + 4 + 100 + 4;
    const uint32_t raw = (info.Reference.Raw & 0xCF0FFFFF) | 0x100100;
    ZEFRIN_ASSERT("UnitMain",
                  LowestBitrateHolding(info.SeekFrameHeader, raw, SeekPayload, ExtraInfoFrameSize));
}

void PrepareSilentFrame(StreamInfo& info)
{
    uint32_t raw = info.Reference.Raw & ~PaddingBit;
    FrameHeader& header = info.SilentFrameHeader;
    if (IsVariableBitrate(info)) {
        // The lowest bitrate whose frame still holds a side information: the scanner (and
        // any player) takes a shorter one for no frame at all.
        for (uint32_t index = 1; index <= 14; ++index) {
            raw = (raw & ~BitrateMask) | (index << 20);
            if (DecodeFrameHeader(header, raw) && header.FrameLength > header.SideInfoEnd)
                break;
        }
    }
    ZEFRIN_ASSERT("UnitMain", DecodeFrameHeader(header, raw));
    ZEFRIN_ASSERT("UnitMain", header.FrameLength <= ExtraInfoFrameSize);
    uint8_t* frame = info.SilentFrame.data();
    info.SilentFrame.fill(0);
    StoreHeaderWord(frame, raw);
    // Layer III: no Huffman data at all, zero side information and main data bytes of 0xFF.
    // Layers I and II: every bit allocation 0 is silence, so the frame stays zero; 0xFF
    // there would be allocations a decoder refuses.
    if (header.Layer == LayerIII && header.FrameLength > header.SideInfoEnd)
        std::fill(frame + header.SideInfoEnd, frame + header.FrameLength, uint8_t(0xFF));
    if (header.HasCrc)
        StoreFrameCrc(frame, FrameCrc(header, frame));
}

void JudgeEnding(StreamModel& model, const EngineContext& context, const std::string& fileName,
                 EndLevelAnalyser& levels)
{
    StreamInfo& info = model.Info;
    const int32_t count = info.FrameCount;
    if (context.Settings.RadioGroupTrimAggressivity == 2 && count >= 510) {
        levels.AnalyseLevels(model, context, fileName, count - 505, count);
        for (int32_t i = count - 500; i < count; ++i) {
            FrameRecord& r = model.Frames[uint32_t(i)];
            if (r.Level < QuietLevel)
                r.Silent = true;
        }
    } else {
        levels.AnalyseLevels(model, context, fileName, std::max(0, count - 105), count);
    }
    info.EndingAbrupt = true;
    for (int32_t i = std::max(0, count - 100); i < count; ++i) {
        if (model.Frames[uint32_t(i)].Level < QuietLevel) {
            info.EndingAbrupt = false;
            break;
        }
    }
}

} // namespace

void AnalyseFile(StreamModel& model, const EngineContext& context, const std::string& fileName,
                 const uint8_t* view, uint64_t size, EndLevelAnalyser& levels,
                 std::vector<std::string>& warnings)
{
    StreamInfo& info = model.Info;
    info.Id3v1Size = int32_t(ProbeId3v1(info, view, size));
    size -= uint64_t(info.Id3v1Size);
    info.ApeSize = int64_t(ProbeApeTag(info, view, size));
    size -= uint64_t(info.ApeSize);
    info.LyricsSize = int32_t(ProbeLyrics3v2(info, view, size));
    if (info.LyricsSize == 0)
        info.LyricsSize = int32_t(ProbeLyrics3v1(info, view, size));
    size -= uint64_t(info.LyricsSize);

    // A WAV file is judged by its chunks: one of other audio is refused rather than searched
    // for something that looks like frames, and chunks after the audio are no part of it.
    const WavProbe wav = ProbeWavFile(view, size);
    if (wav.Kind == WavKind::Other)
        throw Error(context.Texts.MessageStrings[MessageStringNotMpegAudio]);
    info.RiffHeaderSize = int64_t(wav.HeaderSize);
    info.Wav = wav.Chunks;
    if (wav.Kind == WavKind::Mpeg)
        size = wav.DataEnd;
    const uint8_t* start = view + info.RiffHeaderSize;
    size -= uint64_t(info.RiffHeaderSize);
    uint64_t skipped = uint64_t(info.RiffHeaderSize);

    model.Id3v2.ReadId3v2(start, size);
    const auto id3v2Size = uint64_t(model.Id3v2.TotalSize);
    start += id3v2Size;
    size -= id3v2Size;
    skipped += id3v2Size;

    for (int attempt = 1;; ++attempt) {
        info.FirstFramesInvalid = attempt > 1;
        ScanFrames(model, context, start, size, 0);
        const int32_t count = info.FrameCount;
        if (int64_t(size / 2000) < count && count >= 5 &&
            int64_t(info.MissingHeaderCount) * 9 < int64_t(count) * 8)
            break;
        uint64_t skip = model.Frames[0].Offset + 4;
        if (attempt >= 4)
            skip += 4u << (attempt - 4);
        skipped += skip;
        start += skip;
        if (size < skip + 100 || attempt == MaxAttempts)
            throw Error(context.Texts.MessageStrings[MessageStringNotMpegAudio]);
        size -= skip;
    }

    if (IsVariableBitrate(info) && context.Settings.CheckBoxSmartCBR != 0 && !info.HasXing &&
        !info.HasVbri) {
        const int dominant = DominantBitrateIndex(info);
        if (dominant != 0)
            ScanFrames(model, context, start, size, dominant);
    }

    if (skipped > id3v2Size + uint64_t(info.RiffHeaderSize) + 1000)
        warnings.push_back(JoinMessageLines(context.Texts.MessageDlgRemovedBeginning));

    if (skipped > 0) {
        for (int32_t i = 0; i <= info.FrameCount + 1; ++i)
            model.Frames[uint32_t(i)].Offset += skipped;
    }

    PrepareSeekFrameHeader(info);
    PrepareSilentFrame(info);
    if (context.JudgeEnding)
        JudgeEnding(model, context, fileName, levels);
    else
        model.Info.EndingJudged = false;
}

std::string EditNameOf(const std::string& fileName)
{
    const size_t slash = fileName.find_last_of('/');
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

OpenResult OpenFile(StreamModel& model, const EngineContext& context, const std::string& fileName,
                    EndLevelAnalyser& levels)
{
    OpenResult result;
    result.EditName = EditNameOf(fileName);

    // Files up to a mebibyte are read rather than mapped: copying them costs less than making
    // and removing a mapping, and a batch of them on several threads shares no mapping changes.
    // The buffer is the thread's own and serves its next opening again.
    thread_local std::vector<uint8_t> smallFile;
    SourceFile file = OpenAndReadFile(fileName, true, context.Texts, smallFile, SmallFileBytes);
    model.Info.FileSize = int64_t(file.Size);
    model.Info.FileTimeSeconds = file.FileTimeSeconds;
    model.Info.FileTimeNanoseconds = file.FileTimeNanoseconds;
    model.Info.Identity = file.Identity;
    // The mapping goes with `file`, and the busy mark with `busy`, on every way out.
    const BusyScope busy(model);
    AnalyseFile(model, context, fileName, file.View, file.Size, levels, result.Warnings);
    // Shortened by another program while it was scanned: the table describes no file.
    if (file.Shrunk())
        throw Error(context.Texts.FileChanged);
    result.Display = ShowFileInformation(model, context.Texts);
    return result;
}

} // namespace zefrin
