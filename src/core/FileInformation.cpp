/*
 * Turns the stream model of an opened file into the texts of the main window's fields and of the
 * Advanced info pages, and formats frame counts as seconds, minutes, cue-sheet times and lengths.
 * ShowFileInformation reads the model's Info record, its ID3v2 tag, the TagsKept count and the
 * frame list's capacity, and takes each text from MessageTexts through member pointers, so
 * translated texts appear. It also writes DurationSeconds back into the model. Every time comes
 * from converting frames with the reference header's samples per frame and sample rate, so a
 * header with no sample rate gives zero times.
 */
#include "FileInformation.h"

#include "FrameScanner.h"
#include "Id3v1Tag.h"

#include <algorithm>
#include <cstdio>

namespace zefrin {

namespace {

// Indexed by the raw version bits: 0 is MPEG-2.5, and the reserved 1 shows as "?".
const char* const VersionNames[4] = {"2.5", "?", "2", "1"};
// Indexed by the raw layer bits: 1 is Layer III, 3 is Layer I, and the reserved 0 shows as "?".
const char* const LayerNames[4] = {"?", "III", "II", "I"};
// Member pointers, indexed by channel mode from 0 stereo to 3 mono, so the name is read from the
// texts passed in.
constexpr std::string MessageTexts::*ChannelModeNames[4] = {
    &MessageTexts::InfoStereo, &MessageTexts::InfoJointStereo, &MessageTexts::InfoDualChannel,
    &MessageTexts::InfoSingleChannel};

// Pairs a mask over the header word with the member holding the name of that field.
struct VaryingBits
{
    uint32_t Mask;
    std::string MessageTexts::*Text;
};

// The header fields that may vary between frames, in the order they are listed.
constexpr VaryingBits VaryingFields[] = {
    {EmphasisMask, &MessageTexts::InfoVaryingEmphasis},
    {OriginalBit, &MessageTexts::InfoVaryingOriginal},
    {CopyrightBit, &MessageTexts::InfoVaryingCopyright},
    {ChannelModeMask, &MessageTexts::InfoVaryingChannelMode},
    {PrivateBit, &MessageTexts::InfoVaryingPrivate},
    {ProtectionBit, &MessageTexts::InfoVaryingCrc},
    {LayerMask, &MessageTexts::InfoVaryingLayer},
    {SampleRateMask, &MessageTexts::InfoVaryingSampleRate},
};

// The last two decimal digits with a leading zero: 7 gives "07", 123 gives "23".
std::string TwoDigits(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02u", v % 100);
    return text;
}

} // namespace

FileInformation ShowFileInformation(StreamModel& model, const MessageTexts& texts)
{
    const StreamInfo& info = model.Info;
    const FrameHeader& reference = info.Reference;
    const auto& strings = texts.MessageStrings;
    // Indexed by a bool turned into 0 or 1: "No", then "Yes".
    const std::string yesNo[2] = {strings[MessageStringNo], strings[MessageStringYes]};
    // Indexed by a + 2b below: 0 no tag, 1 only ID3v1, 2 only ID3v2, 3 both.
    const std::string tagPresence[4] = {strings[MessageStringNo], texts.InfoTagV1, texts.InfoTagV2,
                                        texts.InfoTagBoth};
    const auto frameCount = uint32_t(info.FrameCount);
    FileInformation shown;

    model.DurationSeconds = FramesToSeconds(reference, frameCount);

    shown.EditType = "MPEG " + std::string(VersionNames[reference.Version & 3]) + " " +
                     texts.InfoLayer + " " + LayerNames[reference.Layer & 3] + " " +
                     std::to_string(reference.SampleRate) + "Hz";
    if (info.Mp3Pro)
        shown.EditType +=
            " " + texts.InfoOrMp3Pro + " " + std::to_string(2 * reference.SampleRate) + "Hz";
    shown.EditType += " - " + texts.*ChannelModeNames[reference.ChannelMode & 3];

    // A TagsKept of 0 makes the product 0, so the tag is shown as absent even when the file has
    // one.
    const int a = info.Id3v1Size * model.TagsKept > 0 ? 1 : 0;
    const int b = model.Id3v2.TotalSize * model.TagsKept > 0 ? 1 : 0;
    shown.EditID3 = tagPresence[a + 2 * b];

    // Any bad CRC shows as "bad" in place of the Yes or No of the header.
    shown.EditCRC =
        info.BadCrcCount > 0 ? strings[MessageStringBad] : yesNo[reference.HasCrc ? 1 : 0];
    shown.EditLength = FormatLength(reference, frameCount);

    shown.LabelFirstFrameMissing = yesNo[info.FirstFrameMissing ? 1 : 0];
    shown.LabelFirstFrameInvalid = yesNo[info.FirstFramesInvalid ? 1 : 0];
    shown.LabelLastFrameIncomplete = yesNo[info.LastFrameIncomplete ? 1 : 0];
    shown.LabelNumberMissingFH = std::to_string(info.MissingHeaderCount);
    const uint32_t milliseconds = FramesToMilliseconds(reference, frameCount);
    char average[64];
    // Bytes times 8 over milliseconds gives kbit/s: 4,000,000 bytes over 250,000 ms shows "128.0
    // Kbps". A zero duration shows 0.0, so no division by zero happens.
    std::snprintf(average, sizeof average, "%.1f Kbps",
                  milliseconds > 0 ? double(info.FileSize) * 8.0 / milliseconds : 0.0);
    shown.LabelNumberAverageBitrate = average;
    shown.LabelNumberFH = std::to_string(frameCount);
    // Frames as a percentage of the list's capacity less one, rounded up: 500 frames with a
    // capacity of 1001 give 50000 + 999 over 1000, so "50%".
    shown.LabelMemoryUsage =
        std::to_string(MulDivCeil(frameCount, 100, model.Frames.Capacity() - 1)) + "%";
    shown.LabelWAVembedded = yesNo[info.RiffHeaderSize > 0 ? 1 : 0];

    // A field is listed when any bit of its mask is clear in ConstantBits.
    for (const VaryingBits& field : VaryingFields) {
        if ((info.ConstantBits & field.Mask) != field.Mask)
            shown.ListBoxInconsistent.push_back(texts.*field.Text);
    }
    // "None" stands in for an empty list.
    if (shown.ListBoxInconsistent.empty())
        shown.ListBoxInconsistent.push_back(strings[MessageStringNone]);

    if (info.Id3v1Size > 0) {
        const Id3v1Fields tag = ReadId3v1Fields(info.Id3v1);
        shown.Id3v1 = {true,
                       tag.Title,
                       tag.Artist,
                       tag.Album,
                       tag.Year,
                       tag.Comment,
                       GenreName(tag.Genre),
                       tag.Track > 0 ? std::to_string(tag.Track) : ""};
    } else {
        // Without a tag the page stays disabled, and only the Title field carries the "no tag
        // found" text.
        shown.Id3v1.Title = strings[MessageStringNoTagFound];
    }
    if (model.Id3v2.TotalSize > 0) {
        const TID3v2& tag = model.Id3v2;
        shown.Id3v2 = {true,
                       TrimTagText(tag.Title),
                       TrimTagText(tag.Artist),
                       TrimTagText(tag.Album),
                       TrimTagText(tag.Year),
                       TrimTagText(tag.Comment),
                       TrimTagText(tag.GenreName),
                       TrimTagText(tag.Track)};
    } else {
        shown.Id3v2.Title = strings[MessageStringNoTagFound];
    }

    if (info.MissingHeaderCount == 0)
        shown.ListBoxMissingFH.push_back(strings[MessageStringNone]);
    // At most ten positions are listed, each the time of its frame index as
    // minutes:seconds.hundredths.
    const int listed = std::min(info.MissingHeaderCount, 10);
    for (int i = 0; i < listed; ++i)
        shown.ListBoxMissingFH.push_back(
            FormatMinutes(reference, uint32_t(info.MissingHeaderFrames[size_t(i)])));
    if (info.MissingHeaderCount > 9)
        shown.ListBoxMissingFH.push_back("...");

    // Gives "CBR 128Kbps", or for a variable bitrate the average, as in "VBR+ (131.2 Kbps
    // average)". The "+" marks extra information in the stream.
    shown.EditBitrate = IsVariableBitrate(info) ? "VBR" : "CBR";
    if (info.HasExtraInfo)
        shown.EditBitrate += "+";
    if (IsVariableBitrate(info))
        shown.EditBitrate += " (" + shown.LabelNumberAverageBitrate + " " + texts.InfoAverage + ")";
    else
        shown.EditBitrate += " " + std::to_string(reference.Bitrate) + "Kbps";

    // The field stays empty when the ending was not judged.
    if (info.EndingJudged)
        shown.EditEnding = info.EndingAbrupt ? texts.InfoEndingAbrupt : texts.InfoEndingNatural;
    return shown;
}

std::string FormatSeconds(const FrameHeader& reference, uint32_t frames, int decimals)
{
    const uint32_t ms = FramesToMilliseconds(reference, frames);
    std::string text = std::to_string(ms / 1000);
    if (decimals > 0) {
        text += ".";
        // The decimals are the digits of the milliseconds: with 26123 ms and 2 decimals, 26123 /
        // 100 % 10 gives 1, then 26123 / 10 % 10 gives 2, so the text is "26.12s". More than 3
        // decimals are capped at 3.
        const uint32_t divisors[3] = {100, 10, 1};
        for (int i = 0; i < decimals && i < 3; ++i)
            text += char('0' + (ms / divisors[i]) % 10);
    }
    return text + "s";
}

std::string FormatMinutes(const FrameHeader& reference, uint32_t frames)
{
    // c counts hundredths and t whole seconds: 186120 ms gives c 18612 and t 186, so the text is
    // "3:06.12". The minutes are not capped.
    const uint32_t c = FramesToMilliseconds(reference, frames) / 10;
    const uint32_t t = c / 100;
    return std::to_string(t / 60) + ":" + TwoDigits(t % 60) + "." + TwoDigits(c % 100);
}

std::string FormatCueTime(const FrameHeader& reference, uint32_t frames)
{
    // In 64 bits: past 49 days (reachable with the 72 ms frames of 8 kHz) the milliseconds
    // no longer fit 32. From 100 minutes on the minutes simply take a third digit.
    if (reference.SampleRate == 0)
        return "00:00:00";
    const uint64_t ms = uint64_t(frames) * SamplesPerFrame(reference) * 1000 / reference.SampleRate;
    const uint64_t c = ms / 10;
    const uint64_t t = c / 100;
    char text[48];
    std::snprintf(text, sizeof text, "%02llu:%02u:%02u", static_cast<unsigned long long>(t / 60),
                  unsigned(t % 60), unsigned(c % 100));
    return text;
}

std::string FormatLength(const FrameHeader& reference, uint32_t frames)
{
    const uint32_t s = FramesToSeconds(reference, frames);
    // From an hour on, the seconds are dropped: 3725 s gives 1 hour and 62 % 60 = 2 minutes, so
    // "1h02". Under an hour, 187 s gives "3:07".
    if (s >= 3600)
        return std::to_string(s / 3600) + "h" + TwoDigits((s / 60) % 60);
    return std::to_string(s / 60) + ":" + TwoDigits(s % 60);
}

std::string FormatLengthForFileName(const FrameHeader& reference, uint32_t frames)
{
    // The same split with unit letters: 187 s gives "3m 07s", and 3725 s gives "1h 02".
    const uint32_t s = FramesToSeconds(reference, frames);
    if (s >= 3600)
        return std::to_string(s / 3600) + "h " + TwoDigits((s / 60) % 60);
    return std::to_string(s / 60) + "m " + TwoDigits(s % 60) + "s";
}

} // namespace zefrin
