/*
 * Formats what cue and split report, as labelled lines through WriteLabelledLine or as one JSON
 * object per call through JsonWriter. Every JSON writer opens the object with BeginFileObject,
 * adds its own members, appends the shared Warnings array, closes the object and calls Finish.
 * File names and cue sheet names go through ToPrintableUtf8 in text and through NameMember or Name
 * in JSON. The cue writers tell a dry run by a non-negative plannedSize, while split has separate
 * functions for a result and for a plan.
 */
#include "CueReports.h"

#include "EditOptions.h"
#include "JsonWriter.h"
#include "TextEncoding.h"
#include "TextFormatter.h"
#include "core/FileInformation.h"

#include <string>

namespace zefrin {

namespace {

// Written even when there are no warnings, as an empty array, so every object carries the key.
void Warnings(JsonWriter& json, const std::vector<std::string>& warnings)
{
    json.Key("Warnings").BeginArray();
    for (const std::string& warning : warnings)
        json.String(warning);
    json.EndArray();
}

} // namespace

void WriteCueText(std::ostream& out, const FrameHeader& reference, const CueGeneration& made,
                  int64_t plannedSize)
{
    // The default -1 means a real write; any size from 0 up means a dry run, so an empty planned
    // sheet still reports as "Would write".
    if (plannedSize >= 0)
        WriteLabelledLine(out, "Would write:",
                          ToPrintableUtf8(made.CueName) + " (" + std::to_string(plannedSize) +
                              " bytes)");
    else
        WriteLabelledLine(out, "Written:", ToPrintableUtf8(made.CueName));
    WriteLabelledLine(out, "Tracks:", std::to_string(made.Starts.size()));
    for (size_t i = 0; i < made.Starts.size(); ++i) {
        // Two digits with a leading zero: track index 0 gives "101", cut to "01"; index 9 gives
        // "110", cut to "10".
        const std::string number = std::to_string(101 + i).substr(1);
        const auto start = uint32_t(made.Starts[i]);
        // Each start is shown both as the INDEX time, in CD frames or hundredths as made.CdFrames
        // says, and as its frame index.
        WriteLabelledLine(out, "Track " + number + ":",
                          CueIndexTime(reference, start, made.CdFrames) + " (frame " +
                              std::to_string(start) + ")");
    }
}

namespace {

void SplitHead(std::ostream& out, const std::string& cueName, const char* fromTag,
               const std::string& folder, int32_t fadeIn, int32_t fadeOut)
{
    // Names come from the cue sheet's TITLE and PERFORMER lines: any bytes at all.
    WriteLabelledLine(out, "Cue sheet:", ToPrintableUtf8(cueName) + fromTag);
    WriteLabelledLine(out, "Folder:", ToPrintableUtf8(folder));
    if (fadeIn != 0)
        WriteLabelledLine(out, "Fade-in:", FadeDescription(fadeIn));
    if (fadeOut != 0)
        WriteLabelledLine(out, "Fade-out:", FadeDescription(fadeOut));
}

} // namespace

void WriteSplitText(std::ostream& out, const SplitResult& result, int32_t fadeIn, int32_t fadeOut)
{
    // The two suffixes differ: a split removes the embedded cue sheet from the tag again, a plan
    // only says where it came from.
    SplitHead(out, result.CueName,
              result.CueFromTag ? " (embedded in the ID3v2 tag, removed again)" : "",
              result.OutputFolder, fadeIn, fadeOut);
    for (const std::string& file : result.Files)
        WriteLabelledLine(out, "Written:", ToPrintableUtf8(file));
}

void WriteSplitPlanText(std::ostream& out, const SplitPlan& plan, int32_t fadeIn, int32_t fadeOut)
{
    SplitHead(out, plan.CueName, plan.CueFromTag ? " (embedded in the ID3v2 tag)" : "",
              plan.OutputFolder, fadeIn, fadeOut);
    for (const PlannedTrack& track : plan.Tracks)
        WriteLabelledLine(out, "Would write:",
                          ToPrintableUtf8(plan.OutputFolder + track.Name) + " (" +
                              std::to_string(track.OutputFrameCount) + " frames, " +
                              std::to_string(track.PredictedSize) + " bytes)");
}

void WriteCueJson(std::ostream& out, const std::string& file, const FrameHeader& reference,
                  const CueGeneration& made, const std::vector<std::string>& warnings,
                  int64_t plannedSize)
{
    JsonWriter json(out);
    BeginFileObject(json, file);
    json.NameMember("CueSheet", made.CueName);
    if (plannedSize >= 0)
        json.Member("PredictedSize", plannedSize);
    // Present in every cue object, while PredictedSize appears only on a dry run, so a reader can
    // test this member alone.
    json.Member("DryRun", plannedSize >= 0);
    json.Key("Tracks").BeginArray();
    for (size_t i = 0; i < made.Starts.size(); ++i) {
        const auto start = uint32_t(made.Starts[i]);
        json.BeginObject();
        // Numbers count from 1 while StartFrame is the frame index in the stream.
        json.Member("Number", i + 1);
        json.Member("StartFrame", start);
        json.Member("Start", CueIndexTime(reference, start, made.CdFrames)); // as the INDEX line
        // The same start in milliseconds, computed from the reference header rather than parsed
        // back from the INDEX text.
        json.Member("StartMilliseconds", FramesToMilliseconds(reference, start));
        json.EndObject();
    }
    json.EndArray();
    Warnings(json, warnings);
    json.EndObject();
    json.Finish();
}

void WriteSplitJson(std::ostream& out, const std::string& file, const SplitResult& result,
                    const std::vector<std::string>& warnings)
{
    JsonWriter json(out);
    BeginFileObject(json, file);
    json.NameMember("CueSheet", result.CueName);
    json.Member("CueSheetFromTag", result.CueFromTag);
    json.NameMember("OutputFolder", result.OutputFolder);
    json.Key("Outputs").BeginArray();
    // Outputs hold file names, so they go through Name like the other name members, not String.
    for (const std::string& written : result.Files)
        json.Name(written);
    json.EndArray();
    // Always false here and always true in the plan's object, so one reader can tell the two
    // shapes apart.
    json.Member("DryRun", false);
    Warnings(json, warnings);
    json.EndObject();
    json.Finish();
}

void WriteSplitPlanJson(std::ostream& out, const std::string& file, const SplitPlan& plan,
                        const std::vector<std::string>& warnings)
{
    JsonWriter json(out);
    BeginFileObject(json, file);
    json.NameMember("CueSheet", plan.CueName);
    json.Member("CueSheetFromTag", plan.CueFromTag);
    json.NameMember("OutputFolder", plan.OutputFolder);
    json.Key("Outputs").BeginArray();
    for (const PlannedTrack& track : plan.Tracks)
        json.Name(plan.OutputFolder + track.Name);
    json.EndArray();
    // A parallel array: the n-th size belongs to the n-th entry of Outputs, both taken from
    // plan.Tracks in the same order.
    json.Key("PredictedSizes").BeginArray();
    for (const PlannedTrack& track : plan.Tracks)
        json.Number(track.PredictedSize);
    json.EndArray();
    json.Member("DryRun", true);
    Warnings(json, warnings);
    json.EndObject();
    json.Finish();
}

} // namespace zefrin
