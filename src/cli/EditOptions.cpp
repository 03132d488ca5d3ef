/*
 * Turns the trimming, time, fade, gain, keep-time and seamless options into requests, and later
 * into values checked against the opened stream. Parsing runs before the file is opened:
 * ParsePoint reads one trimming point from its frame or time option and refuses two forms at once,
 * ParseTime reads the time forms digit run by digit run through Digits, and ParseFadeOption maps a
 * duration to the nearest fade table position. After opening, ResolveTrimPoints turns each point
 * into frames through PointFrames or asks DetectSilence, and ApplyVolumeOptions sets the session's
 * volume. The rest copy settings with one checkbox set, or build the MPEG-2 extra-information
 * warning.
 */
#include "EditOptions.h"

#include "core/FrameHeader.h"
#include "edit/Fades.h"
#include "edit/SeekFrame.h"
#include "edit/SilenceDetection.h"
#include "session/EditSession.h"
#include "settings/AppTables.h"

#include <charconv>
#include <cstdlib>
#include <limits>

namespace zefrin {

namespace {

// The largest int32_t, so a frame count accepted here still fits the int32_t that PointFrames
// returns.
constexpr uint32_t NumberLimit = std::numeric_limits<int32_t>::max();

// The two options of one trimming point, so that every message names the option the user actually
// gave.
struct PointOptionNames
{
    const char* Frames;
    const char* Seconds;
};

constexpr PointOptionNames BeginNames{"--begin", "--begin-time"};
constexpr PointOptionNames EndNames{"--end", "--end-time"};

TrimPointRequest ParsePoint(const CliOptions& options, const PointOptionNames& names)
{
    TrimPointRequest point;
    // A number outside 0..NumberLimit is refused inside NumberOption; a missing option leaves
    // Frames empty.
    if (auto frames = NumberOption(options, names.Frames, 0, NumberLimit))
        point.Frames = uint32_t(*frames);
    if (const std::optional<std::string> time = options.Value(names.Seconds)) {
        point.Milliseconds = ParseTime(*time);
        if (!point.Milliseconds)
            throw UsageError(std::string(names.Seconds) +
                             " takes seconds (12, 12.5, 12.5s), minutes and seconds (1:30.250) "
                             "or hours, minutes and seconds (01:01:30.250), not \"" +
                             *time + "\"");
        point.TimeText = *time;
    }
    // Both forms given at once is refused here, before the file is opened, rather than one
    // silently winning.
    if (point.Frames && point.Milliseconds)
        throw UsageError(std::string(names.Frames) + " and " + names.Seconds +
                         " both set the same trimming point; give one of them");
    // The message names the frame option when it was given, else the time option.
    if (options.Has("--auto-trim") && (point.Frames || point.Milliseconds))
        throw UsageError(std::string("--auto-trim sets both trimming points; it cannot be "
                                     "combined with ") +
                         (point.Frames ? names.Frames : names.Seconds));
    return point;
}

// The length of the file for a message about a time beyond it: whole seconds for a time
// given in whole seconds, else to the millisecond.
std::string LengthText(uint64_t milliseconds, bool whole)
{
    if (whole)
        return std::to_string(milliseconds / 1000);
    // Pads the remainder to three digits: 83045 ms gives 1000 + 45 = "1045", cut to "045", so
    // "83.045".
    const std::string fraction = std::to_string(1000 + milliseconds % 1000).substr(1);
    return std::to_string(milliseconds / 1000) + "." + fraction;
}

// The point in frames, checked against the stream like a spin edit's limits. Returns the
// name of the option that gave it, for the message about the sum.
int32_t PointFrames(const TrimPointRequest& point, const PointOptionNames& names,
                    const StreamModel& model, const char** given)
{
    const FrameHeader& reference = model.Info.Reference;
    const auto frameCount = uint32_t(model.Info.FrameCount);
    if (point.Milliseconds) {
        *given = names.Seconds;
        // Length in whole milliseconds, truncated: 1000 frames of 1152 samples at 44100 Hz give
        // 1152000000 / 44100 = 26122 ms; a zero sample rate gives 0, so any nonzero time is beyond
        // the file.
        const uint64_t length =
            reference.SampleRate == 0
                ? 0
                : uint64_t(frameCount) * SamplesPerFrame(reference) * 1000 / reference.SampleRate;
        if (*point.Milliseconds > length) {
            // A time of digits only ("30") is answered in whole seconds ("26"), any other form to
            // the millisecond ("26.122").
            const bool whole = point.TimeText.find_first_not_of("0123456789") == std::string::npos;
            throw UsageError(std::string(names.Seconds) + " " + point.TimeText + " is beyond the " +
                             LengthText(length, whole) + " seconds of the file");
        }
        // The time spin cannot reach past the stream, but rounding up may.
        return int32_t(
            std::min<uint64_t>(TimeToFrames(reference, *point.Milliseconds), frameCount));
    }
    if (point.Frames) {
        *given = names.Frames;
        // Equal to the frame count is allowed, trimming the whole file from one end; the sum of
        // both ends is checked by the caller.
        if (*point.Frames > frameCount)
            throw UsageError(std::string(names.Frames) + " " + std::to_string(*point.Frames) +
                             " is beyond the " + std::to_string(frameCount) +
                             " frames of the file");
        return int32_t(*point.Frames);
    }
    *given = nullptr;
    return 0;
}

// A run of decimal digits at `at`, at most `limit` of them; nothing when there is none.
std::optional<uint64_t> Digits(const std::string& text, size_t& at, size_t limit)
{
    const size_t start = at;
    uint64_t value = 0;
    // Stops at the first non-digit, at the end of the text, or after `limit` digits, leaving `at`
    // on the first character not read.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < limit)
        value = value * 10 + uint64_t(text[at++] - '0');
    if (at == start)
        return std::nullopt;
    return value;
}

// The fade table runs to 20 s; a duration a little past it still picks the last position.
constexpr uint64_t LongestFadeMilliseconds = 20000;

} // namespace

std::vector<OptionDefinition> TrimOptionDefinitions()
{
    return {
        {"--begin", "N", "frames to trim at the beginning (default 0)"},
        {"--end", "N", "frames to trim at the end (default 0)"},
        {"--begin-time", "TIME",
         "time to trim at the beginning: seconds (12, 12.5, 12.5s), minutes and seconds "
         "(1:30.250) or hours, minutes and seconds (01:01:30.250), turned into frames as the "
         "window's time fields do (rounded up)"},
        {"--end-time", "TIME", "time to trim at the end, likewise"},
        {"--auto-trim", nullptr,
         "trim the digital silence at both ends, as the trim group's Auto button does"},
    };
}

// Worked cases: "1:30.250" reads 1, then ":30" to 90 s, then ".250", giving 90250; "12.5" scales
// the one decimal 5 to 500, giving 12500; "1:5", "1:60", "12." and "1:30s" come back as nothing,
// and so does a fourth decimal, which is left over after Digits stops at three.
std::optional<uint64_t> ParseTime(const std::string& text)
{
    // Nine digits of seconds, minutes or hours are more than any file lasts, and keep the
    // milliseconds far from overflowing.
    constexpr size_t MostDigits = 9;
    size_t at = 0;
    const std::optional<uint64_t> first = Digits(text, at, MostDigits);
    if (!first)
        return std::nullopt;
    uint64_t seconds = *first;
    // [[hours:]minutes:]seconds, each part after the first of two digits below 60.
    int colons = 0;
    // At most two colons; a third is left unread and fails the end-of-text check below.
    while (at < text.size() && text[at] == ':' && colons < 2) {
        ++at;
        ++colons;
        const size_t start = at;
        const std::optional<uint64_t> part = Digits(text, at, 2);
        // Each part after a colon needs exactly two digits, so "1:05" passes but "1:5" does not.
        if (!part || at - start != 2 || *part > 59)
            return std::nullopt;
        seconds = seconds * 60 + *part;
    }
    uint64_t milliseconds = seconds * 1000;
    if (at < text.size() && text[at] == '.') {
        ++at;
        const size_t start = at;
        const std::optional<uint64_t> fraction = Digits(text, at, 3);
        if (!fraction)
            return std::nullopt;
        uint64_t scaled = *fraction;
        // Fewer than three decimals are scaled up: ".5" becomes 500 and ".25" becomes 250.
        for (size_t i = at - start; i < 3; ++i)
            scaled *= 10;
        milliseconds += scaled;
    }
    // "2.5s": seconds may say so.
    if (colons == 0 && at + 1 == text.size() && text[at] == 's')
        ++at;
    if (at != text.size())
        return std::nullopt;
    return milliseconds;
}

// Rounds up: ceil(ms × rate / (samples × 1000)); 1000 ms at 44100 Hz with 1152 samples per frame
// gives 44100000 / 1152000 = 38.28, so 39 frames.
uint64_t TimeToFrames(const FrameHeader& reference, uint64_t milliseconds)
{
    const uint64_t samples = SamplesPerFrame(reference);
    if (samples == 0)
        return 1;
    const uint64_t perFrame = samples * 1000;
    return (milliseconds * reference.SampleRate + perFrame - 1) / perFrame;
}

// Digits alone are a position read through NumberOption ("2" is position 2), any other text is a
// duration ("2s", "0:02"); empty text takes the duration path and is refused there.
FadeRequest ParseFadeOption(const CliOptions& options, const std::string& option)
{
    FadeRequest fade;
    const std::optional<std::string> text = options.Value(option);
    if (!text)
        return fade;
    // A whole number is a position of the track bar; any other time is a duration.
    if (text->empty() || text->find_first_not_of("0123456789") != std::string::npos) {
        const std::optional<uint64_t> milliseconds = ParseTime(*text);
        const FadeDurations& table = FadeDurationTable();
        if (!milliseconds || *milliseconds > LongestFadeMilliseconds)
            throw UsageError(option + " takes a duration from 0s to " +
                             FadeTrackBarHint(FadePositionLimit) + " or a position from 0 to " +
                             std::to_string(FadePositionLimit) + ", not \"" + *text + "\"");
        // The nearest duration of the track bar; between two, the shorter.
        for (int32_t position = 1; position <= FadePositionLimit; ++position) {
            const auto distance = [&](int32_t p) {
                return std::llabs(int64_t(table[size_t(p)]) - int64_t(*milliseconds));
            };
            if (distance(position) < distance(fade.Position))
                fade.Position = position;
        }
        fade.InSeconds = true;
        return fade;
    }
    fade.Position = int32_t(NumberOption(options, option, 0, FadePositionLimit).value_or(0));
    return fade;
}

std::string FadeDescription(int32_t position)
{
    return FadeTrackBarHint(position) + " (position " + std::to_string(position) + ")";
}

// Begin is read before end, so a fault in both reports the begin option first.
TrimRequest ParseTrimOptions(const CliOptions& options)
{
    TrimRequest request;
    request.Begin = ParsePoint(options, BeginNames);
    request.End = ParsePoint(options, EndNames);
    request.AutoTrim = options.Has("--auto-trim");
    return request;
}

TrimPointsChosen ResolveTrimPoints(const TrimRequest& request, const StreamModel& model,
                                   const SettingsRecord& settings)
{
    TrimPointsChosen points;
    // When DetectSilence returns nothing, both points stay 0.
    if (request.AutoTrim) {
        // Nothing comes back only while an analysis runs, which it does not here.
        if (const std::optional<TrimPoints> found = DetectSilence(model, settings)) {
            points.Begin = found->Begin;
            points.End = found->End;
        }
        return points;
    }
    const char* beginGiven = nullptr;
    const char* endGiven = nullptr;
    // Checked one at a time first, so each point alone lies within 0..FrameCount.
    points.Begin = PointFrames(request.Begin, BeginNames, model, &beginGiven);
    points.End = PointFrames(request.End, EndNames, model, &endGiven);
    // Summed in 64 bits so two large int32_t points cannot overflow; since each point is at most
    // FrameCount, the sum can pass it only when both points were given, so both names are set when
    // the message is built.
    const int64_t trimmed = int64_t(points.Begin) + points.End;
    if (trimmed > model.Info.FrameCount)
        throw UsageError(std::string(beginGiven) + " and " + endGiven + " together trim " +
                         std::to_string(trimmed) + " frames, but the file has " +
                         std::to_string(model.Info.FrameCount));
    return points;
}

VolumeRequest ParseVolumeOptions(const CliOptions& options)
{
    VolumeRequest request;
    // An unsigned value such as "3" and a signed one such as "+3" or "-3" are all accepted, within
    // ±AmplificationLimit.
    request.Gain = SignedNumberOption(options, "--gain", -AmplificationLimit, AmplificationLimit);
    request.FadeIn = ParseFadeOption(options, "--fade-in").Position;
    request.FadeOut = ParseFadeOption(options, "--fade-out").Position;
    return request;
}

void ApplyVolumeOptions(const VolumeRequest& request, EditSession& session)
{
    const int32_t gain = request.Gain.value_or(0);
    // The first option asking for a change, in the order gain, fade-in, fade-out, is the one the
    // message names.
    const char* option = gain != 0              ? "--gain"
                         : request.FadeIn != 0  ? "--fade-in"
                         : request.FadeOut != 0 ? "--fade-out"
                                                : nullptr;
    if (option && !session.VolumeEditable())
        throw UsageError(std::string(option) + " changes the volume of MPEG Layer III files only");
    // Without --gain the session keeps its current amplification; the fades are always set, to 0
    // when not given.
    session.SetVolume(request.Gain.value_or(session.Controls().Amplification), request.FadeIn,
                      request.FadeOut);
}

std::optional<int32_t> SignedNumberOption(const CliOptions& options, const std::string& option,
                                          int32_t minimum, int32_t maximum)
{
    const std::optional<std::string> text = options.Value(option);
    if (!text)
        return std::nullopt;
    // from_chars takes a '-' but no '+'; "+3" is how the volume panel writes a gain.
    const char* start = text->data();
    const char* end = start + text->size();
    // Skips a leading '+' only when a digit may follow: "+" alone and "+-3" keep the '+', so
    // from_chars fails on them and they are refused.
    if (start != end && *start == '+' && end - start > 1 && start[1] != '-')
        ++start;
    int32_t number = 0;
    const auto [stop, error] = std::from_chars(start, end, number);
    // Refused together: empty text, no number, trailing text ("3x"), or a value out of range.
    if (start == end || error != std::errc() || stop != end || number < minimum || number > maximum)
        throw UsageError(option + " takes a whole number from " + std::to_string(minimum) + " to " +
                         std::to_string(maximum) + ", not \"" + *text + "\"");
    return number;
}

std::optional<bool> KeepTimeOption(const CliOptions& options)
{
    std::optional<bool> keep;
    // Reads every given value in turn, so the later option wins: "--keep-time --no-keep-time"
    // gives false.
    for (const auto& [name, value] : options.Values) {
        if (name == "--keep-time")
            keep = true;
        else if (name == "--no-keep-time")
            keep = false;
    }
    return keep;
}

SettingsRecord WithKeepTimeOption(std::optional<bool> keepTime, const SettingsRecord& settings)
{
    SettingsRecord chosen = settings;
    if (keepTime)
        chosen.CheckBoxPreserveDate = *keepTime ? 1 : 0;
    return chosen;
}

SettingsRecord WithSeamlessOption(const CliOptions& options, const SettingsRecord& settings)
{
    SettingsRecord chosen = settings;
    if (options.Has("--seamless"))
        chosen.CheckBoxSeamlessCuts = 1;
    return chosen;
}

std::string ExtraInfoFrameWarning(const EditSession& session)
{
    const StreamInfo& info = session.Model().Info;
    const SettingsRecord& settings = session.Settings();
    // No warning when the seek frame can be written for this file and these settings.
    if (SeekFrameCanBeWritten(info, settings))
        return {};
    // Seamless cuts count only for Layer III, the only layer whose cuts this warning speaks of.
    const bool seamless = settings.CheckBoxSeamlessCuts != 0 && info.Reference.Layer == LayerIII;
    if (!info.HasExtraInfo && !seamless)
        return {};
    // Builds one sentence from up to two clauses joined by ", and ", then the way to turn the
    // setting off.
    std::string text = "CheckBoxNoExtraInfoInMPEG2 is on: ";
    if (info.HasExtraInfo)
        text += "the extra-information frame of this MPEG-2 file is left out, so players may show "
                "a wrong length";
    if (info.HasExtraInfo && seamless)
        text += ", and ";
    if (seamless)
        text += "--seamless is ignored, having no frame to hide its extra frames with";
    return text + "; --set CheckBoxNoExtraInfoInMPEG2=0 writes the frame";
}

} // namespace zefrin
