// The options save and analyse share: the two trimming points, given as frame counts
// (--begin, --end, like the frame spin edits), as times (--begin-time, --end-time: ParseTime's
// forms, turned into frames as the time fields do) or found at the
// digital silence (--auto-trim, like the trim group's Auto button). The command line is checked
// before the file is opened; the ranges, which depend on the file, after.
#pragma once

#include "CliOptions.h"
#include "core/StreamModel.h"
#include "settings/SettingsRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zefrin {

class EditSession;

// The option rows of the trimming points, for a CommandDefinition.
std::vector<OptionDefinition> TrimOptionDefinitions();

// One trimming point as the command line gives it: nothing (0), frames or a time.
struct TrimPointRequest
{
    std::optional<uint32_t> Frames;
    std::optional<uint64_t> Milliseconds;
    std::string TimeText; // the time as given, for messages
};

// A time as the command line takes it, wherever an option says TIME: "12", "12.5", "12.5s",
// "1:30.250" or "01:01:30.250" (seconds with up to three decimals; minutes and seconds; hours,
// minutes and seconds), in milliseconds; nothing when it is none of these.
std::optional<uint64_t> ParseTime(const std::string& text);

// A time into frames, the one rule of every option that takes a time: as the window's time
// fields turn seconds into frames, rounded up so that the frames cover the time (whole seconds
// give exactly what SecondsToFrames gives).
uint64_t TimeToFrames(const FrameHeader& reference, uint64_t milliseconds);

// A fade of the command line: a track bar position (a whole number, 0 to 32), or a duration
// in any other form of a time ("2.1s", "0:02") taken to the position of the nearest duration
// of the fade table.
struct FadeRequest
{
    int32_t Position = 0;
    bool InSeconds = false; // given as a duration
};

// Reads --fade-in or --fade-out. Raises UsageError for a value that is neither form, or a
// duration beyond the longest fade.
FadeRequest ParseFadeOption(const CliOptions& options, const std::string& option);

// What a fade position means, for the reports: "2.1s (position 11)".
std::string FadeDescription(int32_t position);

struct TrimRequest
{
    TrimPointRequest Begin;
    TrimPointRequest End;
    bool AutoTrim = false;
};

// Reads the trimming options. Raises UsageError for a value that is no number or time and for
// a point given in two forms (--begin with --begin-time, either with --auto-trim).
TrimRequest ParseTrimOptions(const CliOptions& options);

struct TrimPointsChosen
{
    int32_t Begin = 0; // frames trimmed at the beginning
    int32_t End = 0;   // frames trimmed at the end
};

// The trimming points for the opened stream. Times become frames as the time spins make them
// (SecondsToFrames, rounding up); --auto-trim asks the silence detection. Raises UsageError
// when a point lies outside the stream (frames 0..FrameCount, seconds 0..its length) or both
// together trim more than the stream holds.
TrimPointsChosen ResolveTrimPoints(const TrimRequest& request, const StreamModel& model,
                                   const SettingsRecord& settings);

// --gain, --fade-in and --fade-out, as save and split take them.
struct VolumeRequest
{
    std::optional<int32_t> Gain; // nothing: the amplification stays TrackBarDefaultAmplification
    int32_t FadeIn = 0;
    int32_t FadeOut = 0;
};

// Reads the volume options. Raises UsageError for a gain that is no whole number from -8 to 8
// and a fade that ParseFadeOption refuses.
VolumeRequest ParseVolumeOptions(const CliOptions& options);

// Sets the session's amplification and fades as asked. The writer changes the volume of Layer
// III frames only; on other layers a gain or fade would be written unchanged, which must not
// pass for the change that was asked for: raises UsageError naming the first of --gain,
// --fade-in, --fade-out that asks for a change, and sets nothing.
void ApplyVolumeOptions(const VolumeRequest& request, EditSession& session);

// --keep-time or --no-keep-time, the last of them given; nothing when neither is.
std::optional<bool> KeepTimeOption(const CliOptions& options);

// The settings with CheckBoxPreserveDate as `keepTime` says (nothing: as they are).
SettingsRecord WithKeepTimeOption(std::optional<bool> keepTime, const SettingsRecord& settings);

// The settings with CheckBoxSeamlessCuts on when --seamless is given.
SettingsRecord WithSeamlessOption(const CliOptions& options, const SettingsRecord& settings);

// The warning a save or split of the opened file needs when CheckBoxNoExtraInfoInMPEG2 keeps
// the extra-information frame out of an MPEG-2 output: the source's frame is dropped, or
// seamless cuts (which hide their frames with it) are ignored. Empty when neither happens.
std::string ExtraInfoFrameWarning(const EditSession& session);

// The value of an option as a whole number, sign allowed, within [minimum, maximum]; nothing
// when the option was not given. Raises UsageError otherwise.
std::optional<int32_t> SignedNumberOption(const CliOptions& options, const std::string& option,
                                          int32_t minimum, int32_t maximum);

} // namespace zefrin
