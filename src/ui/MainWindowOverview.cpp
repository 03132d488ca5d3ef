// The loudness overview of the main window and the files dropped on it: the strip shows the
// session's levels and trimming points, and its clicks go the way of the frame spin boxes.
#include "Dialogs.h"
#include "MainWindow.h"
#include "OverviewStrip.h"
#include "core/Errors.h"
#include "platform/Mp3FrameDecoder.h"
#include "platform/mpris/PlayerLink.h"

#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

namespace zefrin {

namespace {

const QString BoxTitle = QStringLiteral("Zefrin");

// A message about a drop, with the period of the message boxes.
QString DropMessage(const std::string& text)
{
    return QString::fromStdString(WithClosingPeriod(text));
}

} // namespace

void MainWindow::BuildOverview()
{
    m_session->SetOverviewDecoders([] { return std::make_unique<Mp3FrameDecoder>(); });
    m_overview = new OverviewStrip(*m_session, centralWidget());
    m_overview->setToolTip(
        QStringLiteral("Loudness of the whole file: a left click sets the begin, a right click the "
                       "end; drag a marker to move it. With the overview focused, the arrow keys "
                       "move the begin by a frame and Page Up and Page Down by a second; with "
                       "Shift they move the end."));
    // Between the file name and the information group. It starts shown, as the setting's
    // default has it, so that the window is placed at the size it will have; the settings,
    // read at the first activation, may take it away.
    auto* layout = static_cast<QBoxLayout*>(centralWidget()->layout());
    layout->insertWidget(layout->indexOf(m_editName) + 1, m_overview);
    // The size with the strip is known before the stored position is checked against it. The
    // central layout is settled first: the window's own size comes from it, and a size that
    // grows once the window is shown resizes it after it was placed.
    layout->activate();
    adjustSize();
    connect(m_overview, &OverviewStrip::trimValueChosen, this,
            [this](TrimValue which, int frames) { TrimSpinChanged(which, frames); });

    m_overviewPreviewTimer = new QTimer(this);
    m_overviewPreviewTimer->setInterval(40);
    connect(m_overviewPreviewTimer, &QTimer::timeout, this, [this] {
        if (m_pendingPlaybacks == 0 || !m_audioOut || !m_audioOut->IsOpen()) {
            m_overviewPreviewTimer->stop();
            m_overview->SetPreviewFrame(std::nullopt);
            return;
        }
        m_overview->SetPreviewFrame(PreviewFrameAt(m_overviewPreviewClip,
                                                   m_session->Model().Info.Reference,
                                                   m_audioOut->PlayedMilliseconds()));
    });
}

void MainWindow::FollowPreview(const PreviewClip& clip)
{
    m_overviewPreviewClip = clip;
    m_overviewPreviewTimer->start();
}

void MainWindow::ShowOverview()
{
    // Taking drops makes the native window: not before it is shown where the store says.
    if (!acceptDrops() && isVisible())
        setAcceptDrops(true);
    m_overview->setVisible(Settings().CheckBoxShowOverview != 0);
    m_overview->setEnabled(m_session->IsOpen());
    m_overview->Refresh();
}

void MainWindow::ShowOverviewPlayer(bool playing)
{
    if (m_overview == nullptr)
        return; // the player link's buttons are made before the strip
    const bool here = playing && m_session->IsOpen() && !m_playerLink->TrackUrl().isEmpty() &&
                      PlayerTrackElsewhere().isEmpty();
    const std::optional<int64_t> milliseconds =
        here ? m_playerLink->PositionMilliseconds() : std::nullopt;
    m_overview->SetPlayerFrame(milliseconds ? m_session->FrameAtPosition(*milliseconds)
                                            : std::nullopt);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls() && event->mimeData()->urls().first().isLocalFile())
        event->acceptProposedAction();
}

// A file dropped from a file manager opens as the Open command's file would; a folder or a file
// that is no MPEG audio gets the opening's own error. While a file is open or something runs,
// the drop is refused with a message that says why: a drop is never taken and then ignored.
void MainWindow::dropEvent(QDropEvent* event)
{
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    if (files.isEmpty())
        return;
    const std::string refusal = m_session->OpenRefusalText();
    if (!refusal.empty()) {
        event->ignore();
        m_dialogs.Message(this, QMessageBox::Information, BoxTitle, DropMessage(refusal),
                          QMessageBox::Ok);
        return;
    }
    event->acceptProposedAction();
    OpenSelectedFile(files.first());
    if (files.size() > 1)
        m_dialogs.Message(
            this, QMessageBox::Information, BoxTitle,
            DropMessage(FormatText(m_texts.OnlyFirstFileOpened, {std::to_string(files.size())})),
            QMessageBox::Ok);
}

} // namespace zefrin
