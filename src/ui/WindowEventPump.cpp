#include "WindowEventPump.h"

#include <QCoreApplication>
#include <QProgressBar>

namespace zefrin {

namespace {

constexpr qint64 EventInterval = 40; // milliseconds

} // namespace

void WindowEventPump::ProcessMessages()
{
    if (m_sinceEvents.elapsed() < EventInterval)
        return;
    QCoreApplication::processEvents();
    m_sinceEvents.restart();
}

void WindowEventPump::ProgressChanged(int position)
{
    // The ends are always shown: the full bar of a finished operation and the empty bar after
    // it; positions in between at most as often as the queue runs.
    const bool start = position <= m_progressBar.minimum();
    const bool end = start || position >= m_progressBar.maximum();
    // An operation starts: the queue runs its first time an interval into it, so that a short
    // one is not held up by the events that waited before it.
    if (start)
        m_sinceEvents.restart();
    if (!end && m_sinceProgress.elapsed() < EventInterval)
        return;
    // The bar would paint itself at once; it is drawn with the window instead, when the queue
    // runs next.
    m_progressBar.setUpdatesEnabled(false);
    m_progressBar.setValue(position);
    m_progressBar.setUpdatesEnabled(true);
    m_progressBar.update();
    m_sinceProgress.restart();
}

} // namespace zefrin
