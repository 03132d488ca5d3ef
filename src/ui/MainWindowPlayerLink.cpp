// The media-player link of the main window: while a file is open, the player is polled every
// 500 ms; the "W" buttons show whether it plays (yellow captions) and take its position as a
// trimming point.
#include "ControlNames.h"
#include "MainWindow.h"
#include "platform/mpris/PlayerLink.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <optional>

namespace zefrin {

void MainWindow::MakePlayerLink()
{
    m_playerLink = new PlayerLink(this);
    m_playerLink->setObjectName(QStringLiteral("PlayerLink"));
    connect(m_timer, &QTimer::timeout, this, [this] { TimerTimer(); });
    connect(m_playerLink, &PlayerLink::polled, this, [this] {
        // A poll that ends after the file was closed shows nothing.
        if (m_timer->isActive())
            ShowPlayerLink(m_playerLink->Playing());
    });
}

void MainWindow::BuildPlayerLinkButtons(QBoxLayout* row)
{
    m_playerBegin = Named(new QPushButton(QStringLiteral("W")), "BitBtnWinAmpGetTrimBegin",
                          TagFileOpenFixedText);
    m_playerEnd =
        Named(new QPushButton(QStringLiteral("W")), "BitBtnWinAmpGetTrimEnd", TagFileOpenFixedText);
    // The hint a language file translates; ShowPlayerLink adds what the player plays.
    for (QPushButton* button : {m_playerBegin, m_playerEnd})
        button->setProperty(
            "hint",
            QStringLiteral(
                "Update the trimming point by reading the media player's playback position"));
    connect(m_playerBegin, &QPushButton::clicked, this,
            [this] { BitBtnWinAmpGetTrimBeginClick(); });
    connect(m_playerEnd, &QPushButton::clicked, this, [this] { BitBtnWinAmpGetTrimEndClick(); });
    row->addWidget(m_playerBegin);
    row->addWidget(m_playerEnd);
    ShowPlayerLink(false);
}

void MainWindow::RunPlayerLinkTimer(bool open)
{
    if (open && !m_timer->isActive()) {
        m_timer->start();
        TimerTimer();
    } else if (!open && m_timer->isActive()) {
        m_timer->stop();
        ShowPlayerLink(false);
    }
}

void MainWindow::TimerTimer()
{
    // The poll answers later, through PlayerLink::polled; one still waiting is not doubled.
    m_playerLink->Poll();
}

void MainWindow::ShowPlayerLink(bool playing)
{
    // Only the enabled looks change: a disabled button keeps the style's grey caption.
    const QColor caption = playing ? QColor(255, 255, 0) : QColor(Qt::black);
    ShowOverviewPlayer(playing);
    const QString elsewhere = playing ? PlayerTrackElsewhere() : QString();
    for (QPushButton* button : {m_playerBegin, m_playerEnd}) {
        QString hint = button->property(HintProperty).toString();
        if (!elsewhere.isEmpty())
            hint += QLatin1Char('\n') +
                    QString::fromStdString(
                        FormatText(m_texts.PlayerPlaysAnotherFile, {elsewhere.toStdString()}));
        QPalette palette = button->palette();
        if (palette.color(QPalette::Active, QPalette::ButtonText) != caption ||
            !palette.isBrushSet(QPalette::Active, QPalette::ButtonText)) {
            palette.setColor(QPalette::Active, QPalette::ButtonText, caption);
            palette.setColor(QPalette::Inactive, QPalette::ButtonText, caption);
            button->setPalette(palette);
        }
        if (button->toolTip() != hint)
            button->setToolTip(hint);
    }
}

QString MainWindow::PlayerTrackElsewhere() const
{
    const QUrl url(m_playerLink->TrackUrl());
    if (url.isEmpty() || !url.isValid() || !m_session->IsOpen())
        return {};
    if (!url.isLocalFile()) {
        // A stream or a remote file: never the opened one.
        const QString name = url.fileName();
        return name.isEmpty() ? url.toDisplayString() : name;
    }
    const QFileInfo played(url.toLocalFile());
    const QFileInfo opened(QString::fromStdString(m_session->FileName()));
    // The same file reached through another path (a link, "..") is still the same file.
    const QString playedPath = played.canonicalFilePath();
    const QString openedPath = opened.canonicalFilePath();
    const bool same = !playedPath.isEmpty() && !openedPath.isEmpty()
                          ? playedPath == openedPath
                          : played.absoluteFilePath() == opened.absoluteFilePath();
    return same ? QString() : played.fileName();
}

void MainWindow::BitBtnWinAmpGetTrimBeginClick()
{
    SetTrimFromPlayer(TrimValue::Begin);
}

void MainWindow::BitBtnWinAmpGetTrimEndClick()
{
    SetTrimFromPlayer(TrimValue::End);
}

void MainWindow::SetTrimFromPlayer(TrimValue which)
{
    // The last poll found no player playing or paused: the buttons do nothing.
    if (!m_playerLink->Playing())
        return;
    // A player that quit since the poll, or one without a usable position, changes nothing:
    // it never becomes frame 0 or the end of the file.
    const std::optional<int64_t> milliseconds = m_playerLink->PositionMilliseconds();
    if (!milliseconds)
        return;
    Command([&] { m_session->TrimFromPosition(which, *milliseconds); });
}

} // namespace zefrin
