// What cue and split print: the cue sheet written with its track starts, and the track files
// a split wrote, one labelled line each.
#pragma once

#include "core/FrameHeader.h"
#include "cue/CueSheetGenerator.h"
#include "cue/CueSplitter.h"

#include <cstdint>
#include <ostream>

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

} // namespace zefrin
