#include "WindowEventPump.h"

#include <QCoreApplication>
#include <QProgressBar>

namespace zefrin {

void WindowEventPump::ProcessMessages()
{
    QCoreApplication::processEvents();
}

void WindowEventPump::ProgressChanged(int position)
{
    m_progressBar.setValue(position);
}

} // namespace zefrin
