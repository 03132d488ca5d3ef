/*
 * A label acting as a link. A left press saves the current text colour and shows the active
 * colour. The matching release restores that colour and, only when it happens inside the label,
 * passes the trimmed target to the opener. m_pressed pairs each press with one release. The
 * context menu's Copy action puts the URL on the clipboard.
 */
#include "UrlLabel.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QUrl>

namespace zefrin {

namespace {

void OpenOnDesktop(const QString& target)
{
    QDesktopServices::openUrl(QUrl(target));
}

} // namespace

UrlLabel::UrlLabel(const QString& caption, QWidget* parent)
    : QLabel(parent)
    , m_opener(OpenOnDesktop)
    , m_menu(new QMenu(this))
{
    setTextFormat(Qt::PlainText);
    setText(caption);
    setCursor(Qt::PointingHandCursor);
    // Only the underline is set on the font: its family and size keep following the window's.
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    SetTextColor(Qt::blue);

    QAction* copy = m_menu->addAction(QStringLiteral("Copy"));
    copy->setObjectName(QStringLiteral("UrlLabelCopy"));
    connect(copy, &QAction::triggered, this,
            [this] { QGuiApplication::clipboard()->setText(m_url); });
}

void UrlLabel::SetOpener(Opener opener)
{
    // Calling an empty std::function on release would throw std::bad_function_call, so an empty
    // opener is replaced by the desktop handler.
    m_opener = opener ? std::move(opener) : Opener(OpenOnDesktop);
}

QString UrlLabel::Target() const
{
    const QString url = m_url.trimmed();
    return url.isEmpty() ? text().trimmed() : url;
}

void UrlLabel::SetTextColor(const QColor& color)
{
    QPalette palette = this->palette();
    palette.setColor(foregroundRole(), color);
    setPalette(palette);
}

void UrlLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !m_pressed) {
        m_pressed = true;
        // The guard keeps a second left press before release from saving the active colour as the
        // one to restore.
        m_colorBeforePress = palette().color(foregroundRole());
        SetTextColor(m_activeColor);
    }
    QLabel::mousePressEvent(event);
}

void UrlLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // The colour is restored even when the release lands outside the label.
    QLabel::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    SetTextColor(m_colorBeforePress);
    // A click is a release over the label: moving off before letting go cancels it.
    if (!rect().contains(event->position().toPoint()))
        return;
    const QString target = Target();
    if (!target.isEmpty())
        m_opener(target);
}

void UrlLabel::contextMenuEvent(QContextMenuEvent* event)
{
    m_menu->popup(event->globalPos());
}

} // namespace zefrin
