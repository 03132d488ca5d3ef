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
    const bool end = position <= m_progressBar.minimum() || position >= m_progressBar.maximum();
    if (!end && m_sinceProgress.elapsed() < EventInterval)
        return;
    m_progressBar.setValue(position);
    m_sinceProgress.restart();
}

} // namespace zefrin
