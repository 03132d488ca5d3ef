#include "Progress.h"

namespace zefrin {

void SetProgressTotal(StreamModel& model, uint64_t total)
{
    model.Progress.Total = total;
    model.Progress.Low = 0;
    model.Progress.High = 0;
}

void ShowProgress(StreamModel& model, EventPump& pump, uint64_t position)
{
    if (model.Progress.Total == 0)
        return;
    // Byte positions of a scan pass 4 GiB; times 62 they still fit 64 bits.
    const uint64_t total = model.Progress.Total;
    const int value = int(position * 62 / total);
    // value x total <= position x 62 < (value + 1) x total
    model.Progress.Low = (uint64_t(value) * total + 61) / 62;
    model.Progress.High = (uint64_t(value + 1) * total + 61) / 62;
    if (value == model.Progress.Position)
        return;
    model.Progress.Position = value;
    pump.ProgressChanged(value);
}

} // namespace zefrin
