#include "Progress.h"

namespace zefrin {

void SetProgressTotal(StreamModel& model, uint64_t total)
{
    model.Progress.Total = total;
}

void ShowProgress(StreamModel& model, EventPump& pump, uint64_t position)
{
    if (model.Progress.Total == 0)
        return;
    // Byte positions of a scan pass 4 GiB; times 62 they still fit 64 bits.
    const int value = int(position * 62 / model.Progress.Total);
    if (value == model.Progress.Position)
        return;
    model.Progress.Position = value;
    pump.ProgressChanged(value);
}

} // namespace zefrin
