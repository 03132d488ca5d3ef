// The preview buttons of the main window: which clip plays is the session's to say; the
// window asks the user's questions, hands the clip to a player and keeps the buttons in step
// with what plays.
#include "Dialogs.h"
#include "MainWindow.h"
#include "platform/ProgramPaths.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPushButton>
#include <QUrl>

namespace zefrin {

namespace {

const QString BoxTitle = QStringLiteral("Zefrin");

} // namespace

void MainWindow::BitBtnTestBeginClick()
{
    PreviewButtonClick(m_testBegin, PreviewPoint::Begin);
}

void MainWindow::BitBtnTestEndClick()
{
    PreviewButtonClick(m_testEnd, PreviewPoint::End);
}

void MainWindow::PreviewButtonClick(QPushButton* button, PreviewPoint point)
{
    // A preview the session would refuse puts its button up again.
    if (m_session->Refusal() != CommandOutcome::Done) {
        button->setChecked(false);
        return;
    }
    // Released by the user: the clip stops, and its end puts everything up.
    if (!button->isChecked()) {
        StopWaveOut();
        return;
    }
    const Qt::KeyboardModifiers modifiers =
        m_modifierQuery ? m_modifierQuery() : QGuiApplication::queryKeyboardModifiers();
    bool started = false;
    Command([&] {
        const PreviewClip clip =
            m_session->ChoosePreview(point, modifiers.testFlag(Qt::ShiftModifier));
        started = PlayPreview(clip, modifiers.testFlag(Qt::ControlModifier));
    });
    // Down only while a clip of the internal player plays, and only when the user wants it so.
    button->setChecked(started && Settings().CheckBoxStickyPreviewButtons != 0);
}

bool MainWindow::PlayPreview(const PreviewClip& clip, bool louder)
{
    if (clip.Count <= 0) {
        m_dialogs.Message(
            this, QMessageBox::Information, BoxTitle,
            QString::fromStdString(m_texts.MessageStrings[MessageStringNothingToPreview]),
            QMessageBox::Ok);
        return false;
    }
    bool external = Settings().RadioGroupPreviewMode == 0;
    if (!external && !m_session->InternalPreviewPlays()) {
        const std::string question = JoinMessageLines(
            {m_texts.PreviewNeedsLayerIII, std::string(), m_texts.PreviewUseExternalPlayer});
        if (m_dialogs.Message(this, QMessageBox::Question, BoxTitle,
                              QString::fromStdString(question),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return false;
        UseExternalPlayer();
        external = true;
    }
    if (!external) {
        StopWaveOut();
        if (!m_previewBuffer)
            m_previewBuffer = std::make_unique<PreviewBuffer>();
        const PreviewClip written = m_session->WritePreview(clip, louder, *m_previewBuffer);
        if (StartWaveOut()) {
            FollowPreview(written);
            return true;
        }
        if (m_dialogs.Message(
                this, QMessageBox::Critical, BoxTitle,
                QString::fromStdString(JoinMessageLines(m_texts.MessageDlgPreviewFailed)),
                QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return false;
        UseExternalPlayer();
    }
    PlayExternally(clip, louder);
    return false;
}

void MainWindow::PlayExternally(const PreviewClip& clip, bool louder)
{
    const std::string name = Previews().Next(clip.TrimmedPart);
    m_session->WritePreviewFile(clip, louder, name);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(name));
    // Whether a player was found is not reported: the desktop tells the user itself.
    if (m_urlOpener)
        m_urlOpener(url);
    else
        QDesktopServices::openUrl(url);
    QApplication::restoreOverrideCursor();
}

void MainWindow::UseExternalPlayer()
{
    SettingsRecord settings = Settings();
    settings.RadioGroupPreviewMode = 0;
    m_session->ReplaceSettings(settings);
}

bool MainWindow::StartWaveOut()
{
    StopWaveOut();
    if (!m_previewBuffer || !Player().Start(m_previewBuffer->Clip()))
        return false;
    ++m_pendingPlaybacks;
    return true;
}

void MainWindow::StopWaveOut()
{
    if (m_audioOut)
        m_audioOut->Stop();
}

void MainWindow::OnWaveOutDone()
{
    // The end of a clip that a newer one replaced only counts down.
    if (--m_pendingPlaybacks != 0)
        return;
    m_testBegin->setChecked(false);
    m_testEnd->setChecked(false);
    StopWaveOut();
}

void MainWindow::DeletePreviewFiles()
{
    Previews().DeleteAll();
}

AudioOut& MainWindow::Player()
{
    if (!m_audioOut) {
        m_audioOut = std::make_unique<AudioOut>();
        connect(m_audioOut.get(), &AudioOut::Done, this, &MainWindow::OnWaveOutDone);
    }
    return *m_audioOut;
}

PreviewFiles& MainWindow::Previews()
{
    if (!m_previewFiles)
        m_previewFiles.emplace(PreviewFilePath());
    return *m_previewFiles;
}

} // namespace zefrin
