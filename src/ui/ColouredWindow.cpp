/*
 * Gives the About and Advanced info windows their shared behaviour. The constructor names and
 * titles the window and installs it as an application-wide event filter, which the destructor
 * removes. Each activation recolours the background through ApplyColour, reading the setting anew.
 * The filter hides the window when Esc is pressed in any widget inside it.
 */
#include "ColouredWindow.h"

#include "settings/AppTables.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTabWidget>

namespace zefrin {

ColouredWindow::ColouredWindow(const QString& name, const QString& title,
                               std::function<int32_t()> colorClassicTheme)
    : m_colorClassicTheme(std::move(colorClassicTheme))
{
    setObjectName(name);
    setWindowTitle(title);
    qApp->installEventFilter(this);
}

ColouredWindow::~ColouredWindow()
{
    qApp->removeEventFilter(this);
}

void ColouredWindow::ApplyColour()
{
    // Without a callback the colour for setting 0 is used.
    const FormColor color = FormColorFor(m_colorClassicTheme ? m_colorClassicTheme() : 0);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(color.Red, color.Green, color.Blue));
    setPalette(palette);
    if (m_pageControl != nullptr) {
        m_pageControl->update();
        if (QWidget* page = m_pageControl->currentWidget())
            page->update();
    }
}

bool ColouredWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        ApplyColour();
    return QWidget::event(event);
}

bool ColouredWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter sees every object's events, so only widgets whose top-level window is this one
    // count.
    if (widget == nullptr || widget->window() != this)
        return false;
    if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
        return false;
    hide();
    // Returning true consumes the key, so the focused control never receives the Esc.
    return true;
}

} // namespace zefrin
