// The EventPump of the window: long operations let the event queue run (so Esc and clicks
// arrive while they work) and move the window's progress bar.
#pragma once

#include "core/EventPump.h"

#include <QElapsedTimer>

class QProgressBar;

namespace zefrin {

class WindowEventPump final : public EventPump
{
  public:
    explicit WindowEventPump(QProgressBar& progressBar)
        : m_progressBar(progressBar)
    {
        m_sinceEvents.start();
        m_sinceProgress.start();
    }
    void ProcessMessages() override;
    void ProgressChanged(int position) override;

  private:
    QProgressBar& m_progressBar;
    // The queue runs at most every few tens of milliseconds: often enough for keys and
    // clicks, rarely enough that a short analysis does not wait for the display.
    QElapsedTimer m_sinceEvents;
    // The progress bar takes a new value at most as often as the queue runs, to be painted
    // then.
    QElapsedTimer m_sinceProgress;
};

} // namespace zefrin
