#include "CliEventPump.h"

#include "Interruption.h"

#include <algorithm>
#include <string>
#include <unistd.h>

namespace zefrin {

void CliEventPump::ProcessMessages()
{
    ThrowIfInterrupted();
}

void CliEventPump::StartTask(const std::string& label, int parts)
{
    m_label = label;
    m_parts = std::max(parts, 1);
    m_part = 0;
    m_lastPosition = 0;
    m_percent = -1;
}

void CliEventPump::ProgressChanged(int position)
{
    if (!m_enabled)
        return;
    // A position below the range hides the bar, as in the window.
    if (position < 0) {
        Finish();
        return;
    }
    const int shown = std::clamp(position, 0, BarEnd);
    // A loop that starts again is the next part of the task, if the task has one.
    if (shown < m_lastPosition && m_part + 1 < m_parts)
        ++m_part;
    m_lastPosition = shown;
    const int percent = std::max(
        m_percent, int((int64_t(m_part) * BarEnd + shown) * 100 / (int64_t(m_parts) * BarEnd)));
    if (percent == m_percent)
        return;
    m_percent = percent;
    constexpr int Width = 40;
    const int filled = percent * Width / 100;
    m_err << "\r" << (m_label.empty() ? "" : m_label + " ") << "["
          << std::string(size_t(filled), '#') << std::string(size_t(Width - filled), ' ') << "] "
          << percent << "%" << std::flush;
    m_lineShown = true;
}

void CliEventPump::Finish()
{
    if (!m_lineShown)
        return;
    // Carriage return, erase to the end of the line.
    m_err << "\r\x1b[K" << std::flush;
    m_lineShown = false;
}

bool StandardErrorIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

} // namespace zefrin
