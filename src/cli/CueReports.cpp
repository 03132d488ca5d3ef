#include "CueReports.h"

#include "EditOptions.h"
#include "TextEncoding.h"
#include "core/FileInformation.h"

#include <string>

namespace zefrin {

namespace {

constexpr size_t LabelWidth = 18;

void Line(std::ostream& out, const std::string& label, const std::string& value)
{
    std::string line = label;
    line.resize(LabelWidth, ' ');
    out << line << value << '\n';
}

} // namespace

void WriteCueText(std::ostream& out, const FrameHeader& reference, const CueGeneration& made,
                  int64_t plannedSize)
{
    if (plannedSize >= 0)
        Line(out, "Would write:",
             ToPrintableUtf8(made.CueName) + " (" + std::to_string(plannedSize) + " bytes)");
    else
        Line(out, "Written:", ToPrintableUtf8(made.CueName));
    Line(out, "Tracks:", std::to_string(made.Starts.size()));
    for (size_t i = 0; i < made.Starts.size(); ++i) {
        const std::string number = std::to_string(101 + i).substr(1);
        const auto start = uint32_t(made.Starts[i]);
        Line(out, "Track " + number + ":",
             FormatCueTime(reference, start) + " (frame " + std::to_string(start) + ")");
    }
}

namespace {

void SplitHead(std::ostream& out, const std::string& cueName, const char* fromTag,
               const std::string& folder, int32_t fadeIn, int32_t fadeOut)
{
    // Names come from the cue sheet's TITLE and PERFORMER lines: any bytes at all.
    Line(out, "Cue sheet:", ToPrintableUtf8(cueName) + fromTag);
    Line(out, "Folder:", ToPrintableUtf8(folder));
    if (fadeIn != 0)
        Line(out, "Fade-in:", FadeDescription(fadeIn));
    if (fadeOut != 0)
        Line(out, "Fade-out:", FadeDescription(fadeOut));
}

} // namespace

void WriteSplitText(std::ostream& out, const SplitResult& result, int32_t fadeIn, int32_t fadeOut)
{
    SplitHead(out, result.CueName,
              result.CueFromTag ? " (embedded in the ID3v2 tag, removed again)" : "",
              result.OutputFolder, fadeIn, fadeOut);
    for (const std::string& file : result.Files)
        Line(out, "Written:", ToPrintableUtf8(file));
}

void WriteSplitPlanText(std::ostream& out, const SplitPlan& plan, int32_t fadeIn, int32_t fadeOut)
{
    SplitHead(out, plan.CueName, plan.CueFromTag ? " (embedded in the ID3v2 tag)" : "",
              plan.OutputFolder, fadeIn, fadeOut);
    for (const PlannedTrack& track : plan.Tracks)
        Line(out, "Would write:",
             ToPrintableUtf8(plan.OutputFolder + track.Name) + " (" +
                 std::to_string(track.OutputFrameCount) + " frames, " +
                 std::to_string(track.PredictedSize) + " bytes)");
}

} // namespace zefrin
