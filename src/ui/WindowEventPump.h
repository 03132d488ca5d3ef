// The EventPump of the window: long operations let the event queue run (so Esc and clicks
// arrive while they work) and move the window's progress bar.
#pragma once

#include "core/EventPump.h"

class QProgressBar;

namespace zefrin {

class WindowEventPump final : public EventPump
{
  public:
    explicit WindowEventPump(QProgressBar& progressBar)
        : m_progressBar(progressBar)
    {
    }
    void ProcessMessages() override;
    void ProgressChanged(int position) override;

  private:
    QProgressBar& m_progressBar;
};

} // namespace zefrin
