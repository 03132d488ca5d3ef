// What cue and split print: the cue sheet written with its track starts, and the track files
// a split wrote, one labelled line each, or one JSON object on a line headed by the file.
#pragma once

#include "core/FrameHeader.h"
#include "cue/CueSheetGenerator.h"
#include "cue/CueSplitter.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace zefrin {

// "Written:" the cue sheet, "Tracks:" their number, then "Track 01:" 00:00:00 (frame 0) ...
// With `plannedSize` (a dry run) "Would write:" the cue sheet and its size instead.
void WriteCueText(std::ostream& out, const FrameHeader& reference, const CueGeneration& made,
                  int64_t plannedSize = -1);

// "Cue sheet:" the one used, "Folder:" the output folder, the fades when there are any, then
// "Written:" each track file.
void WriteSplitText(std::ostream& out, const SplitResult& result, int32_t fadeIn = 0,
                    int32_t fadeOut = 0);

// The same for a plan: "Would write:" each track file with its predicted size.
void WriteSplitPlanText(std::ostream& out, const SplitPlan& plan, int32_t fadeIn = 0,
                        int32_t fadeOut = 0);

// {"File", "CueSheet", "DryRun", "Tracks": [{"Number", "StartFrame", "Start",
// "StartMilliseconds"}], "Warnings"}; a dry run (`plannedSize`) adds "PredictedSize".
void WriteCueJson(std::ostream& out, const std::string& file, const FrameHeader& reference,
                  const CueGeneration& made, const std::vector<std::string>& warnings,
                  int64_t plannedSize = -1);

// {"File", "CueSheet", "CueSheetFromTag", "OutputFolder", "Outputs": [...], "DryRun",
// "Warnings"}
void WriteSplitJson(std::ostream& out, const std::string& file, const SplitResult& result,
                    const std::vector<std::string>& warnings);

// The same for a plan, with "PredictedSizes" beside "Outputs" and "DryRun" true.
void WriteSplitPlanJson(std::ostream& out, const std::string& file, const SplitPlan& plan,
                        const std::vector<std::string>& warnings);

} // namespace zefrin
