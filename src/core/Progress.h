// The progress bar of the long loops (range 0..62), moved only when its value changes.
#pragma once

#include "EventPump.h"
#include "StreamModel.h"

#include <cstdint>

namespace zefrin {

// Sets the total of the bar (its Tag); 0 disables it.
void SetProgressTotal(StreamModel& model, uint64_t total);
// When the total is above 0: the bar goes to position x 62 / total, and the pump hears
// of it only when that value changed since the last call.
void ShowProgress(StreamModel& model, EventPump& pump, uint64_t position);

// ShowProgress for the loops that call it once per frame: a comparison while the value stays.
inline void ShowFrameProgress(StreamModel& model, EventPump& pump, uint64_t position)
{
    if (position >= model.Progress.Low && position < model.Progress.High)
        return;
    ShowProgress(model, pump, position);
}

} // namespace zefrin
