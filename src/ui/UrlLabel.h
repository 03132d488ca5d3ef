// TUrlLabel: a label that stands for a link. A left click opens its target through the desktop
// (the URL, or the caption when no URL is set), the text takes the active colour while the left
// button is held down, and a pop-up menu copies the URL.
#pragma once

#include <QColor>
#include <QLabel>

#include <functional>

class QMenu;

namespace zefrin {

class UrlLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString URL READ URL WRITE SetURL)
    Q_PROPERTY(QColor ActiveColor READ ActiveColor WRITE SetActiveColor)

  public:
    // Receives the target of a click, without surrounding blanks and never empty.
    using Opener = std::function<void(const QString& target)>;

    // Hand cursor, blue underlined text, the pop-up menu with "Copy" (action "UrlLabelCopy").
    // The caption is plain text: an address is never taken for markup.
    explicit UrlLabel(const QString& caption = QString(), QWidget* parent = nullptr);

    // The target of a click and what "Copy" puts on the clipboard.
    QString URL() const { return m_url; }
    void SetURL(const QString& url) { m_url = url; }

    // The text colour while the left button is down on the label.
    QColor ActiveColor() const { return m_activeColor; }
    void SetActiveColor(const QColor& color) { m_activeColor = color; }

    // How this label opens its targets; an empty function restores the desktop's handler
    // (QDesktopServices::openUrl), whose result is not checked.
    void SetOpener(Opener opener);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    // The URL without surrounding blanks when that is not empty, else the caption without
    // them; empty when there is nothing to open.
    QString Target() const;
    void SetTextColor(const QColor& color);

    QString m_url;
    QColor m_activeColor{128, 0, 128};
    QColor m_colorBeforePress;
    bool m_pressed = false;
    Opener m_opener;
    QMenu* m_menu; // owned as a child
};

} // namespace zefrin
