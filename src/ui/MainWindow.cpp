/*
 * The main window. It builds the controls and menu and owns the edit session, the settings store,
 * the translator and the secondary windows. Almost every user action goes through Command, which
 * commits a half-typed number, runs the action, pops every override cursor, refreshes the controls
 * and then shows any error. Stored settings are read at the first activation rather than at
 * construction. A file named on the command line opens only after both the first activation and
 * the first paint. While the window writes values into its own controls, m_showing is set through
 * ShowingScope, and the change handlers return early, so those writes are not sent back to the
 * session. The destructor destroys the secondary windows before the store is written and flushed.
 */
#include "MainWindow.h"

#include "ControlNames.h"
#include "Dialogs.h"
#include "StartupLanguage.h"
#include "TimeSpin.h"
#include "WindowPlacement.h"
#include "core/Errors.h"
#include "core/FrameHeader.h"
#include "edit/Fades.h"
#include "platform/Mp3FrameDecoder.h"
#include "platform/ProgramPaths.h"
#include "platform/UserSettingsStore.h"
#include "settings/AppTables.h"
#include "settings/SettingsTable.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>

namespace zefrin {

namespace {

const QString ProductName = QStringLiteral("Zefrin");
// The version of the project, the one `zefrin --version` and the package give.
const QString ProgramVersion = QStringLiteral(ZEFRIN_VERSION);
// Written as description|patterns pairs; NameFilters converts it for the dialog.
const QString OpenFilter = QStringLiteral(
    "MP3 files (*.mp3)|*.mp3|MP2 files (*.mp2)|*.mp2|MPEG files (*.mpg;*.mpeg)|*.mpg;*.mpeg|"
    "WAV embedded MP3 files (*.wav)|*.wav|Any file (*.*)|*.*");
const QString SaveFilter =
    QStringLiteral("MP3 files (*.mp3)|*.mp3|WAV embedded MP3 files (*.wav)|*.wav");
// The 1-based position of the WAV pair in SaveFilter; its second pair is the WAV one.
constexpr int SaveFilterWav = 2;

// These are the store keys for this window's placement and for the trim tab page.
const std::string FormMain = "FormMain";
const std::string ControlTrimActivePage = "ControlTrimActivePage";

// The warnings and questions of the commands, as message boxes.
class WindowQuestions final : public SessionQuestions
{
  public:
    // `beforeBox` runs before each box: the window shows the session's state first, so that a
    // warning of the opening comes over the file it is about.
    WindowQuestions(Dialogs& dialogs, QWidget* parent, std::function<void()> beforeBox = {})
        : m_dialogs(dialogs)
        , m_parent(parent)
        , m_beforeBox(std::move(beforeBox))
    {
    }
    // The question kind is not used, and only the Yes button counts as a confirmation.
    bool Confirm(Question, const std::string& text) override
    {
        if (m_beforeBox)
            m_beforeBox();
        // A question asked while the wait cursor shows gets the arrow back for its answer.
        const bool waiting = QApplication::overrideCursor() != nullptr;
        if (waiting)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
        // The guard undoes the arrow cursor even if Message throws, so the cursor stack stays
        // balanced for Command's cleanup.
        const auto restore = qScopeGuard([waiting] {
            if (waiting)
                QApplication::restoreOverrideCursor();
        });
        return m_dialogs.Message(m_parent, QMessageBox::Warning, ProductName,
                                 QString::fromStdString(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
    void Warn(const std::string& text) override
    {
        if (m_beforeBox)
            m_beforeBox();
        m_dialogs.Message(m_parent, QMessageBox::Warning, ProductName, QString::fromStdString(text),
                          QMessageBox::Ok);
    }

  private:
    Dialogs& m_dialogs;
    QWidget* m_parent;
    std::function<void()> m_beforeBox;
};

// Sets a flag for as long as the window moves its own controls.
class ShowingScope
{
  public:
    // The old value is saved so that nested scopes unwind correctly. In RefreshTrimControls, the
    // flag is set, then ShowTrim's own scope saves true and restores true, and only the outer
    // scope sets it back to false.
    explicit ShowingScope(bool& flag)
        : m_flag(flag)
        , m_old(flag)
    {
        flag = true;
    }
    ~ShowingScope() { m_flag = m_old; }
    ShowingScope(const ShowingScope&) = delete;
    ShowingScope& operator=(const ShowingScope&) = delete;

  private:
    bool& m_flag;
    bool m_old;
};

} // namespace

MainWindow::MainWindow(Dialogs& dialogs)
    : m_dialogs(dialogs)
    , m_dialogTexts{QStringLiteral("Open an MP3 file"), OpenFilter, QString(), SaveFilter}
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(ProductName + QLatin1Char(' ') + ProgramVersion);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // The controls must exist before the spins are configured, the pump needs the progress bar,
    // and the session needs the pump.
    BuildControls();
    // A number typed into a frame field is applied when it is complete (Enter, Tab, the focus
    // leaving, a command); the arrows and the wheel still step at once.
    for (QSpinBox* spin : m_frameSpins)
        spin->setKeyboardTracking(false);
    BuildMenu();
    m_pump = std::make_unique<WindowEventPump>(*m_progressBar);
    MakeSession();
    BuildOverview();
    MakePlayerLink();

    try {
        m_store = std::make_unique<UserSettingsStore>();
    } catch (const Error&) {
        // The window still works; the settings keep their defaults and nothing is saved.
    }
    // RestoreWindowPlacement is called even with a null store. Its result tells FormActivate
    // whether to centre the window.
    m_positionStored = RestoreWindowPlacement(*this, m_store.get(), FormMain);
    if (m_store) {
        const int page = m_store->ReadInteger(SettingsSection, ControlTrimActivePage, 0);
        // Only a stored 1 selects the second page; any other value selects the first.
        m_pageControlTrim->setCurrentIndex(page == 1 ? 1 : 0);
    }

    // The filter is on the whole application and is removed again in the destructor.
    qApp->installEventFilter(this);
    m_translator = std::make_unique<Translator>(*this);
    m_windows = std::make_unique<SecondaryWindows>(
        *this, m_store.get(), windowTitle(),
        [this] { return Settings().CheckBox_ColorClassicTheme; }, *m_translator, m_dialogs);
    // Runs last, once every window has been constructed.
    m_translator->RecordBuiltInTexts();
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
    // The secondary windows put their positions into the store before it is flushed.
    m_windows.reset();
    // Without a store, nothing is written.
    if (!m_store)
        return;
    try {
        SaveWindowPlacement(*this, m_store.get(), FormMain);
        m_store->WriteInteger(SettingsSection, ControlTrimActivePage,
                              m_pageControlTrim->currentIndex());
        m_store->Flush();
    } catch (const Error&) {
        // Nothing is left to show the failure in.
    }
}

void MainWindow::MakeSession()
{
    // The stored settings come at the first activation.
    const SettingsRecord defaults = DefaultSettings();
    m_session = std::make_unique<EditSession>(
        defaults, m_texts, *m_pump, std::make_unique<Mp3FrameDecoder>(), FrameTableCapacity);
    // Every trim change made inside the session redraws the trim values through ShowTrim.
    m_session->Trim().SetChangeHandler([this](TrimValue) { ShowTrim(); });
}

void MainWindow::UseSettings(const SettingsRecord& settings)
{
    m_session->ReplaceSettings(settings);
}

void MainWindow::ApplyStartupLanguage()
{
    FindStartupLanguage(*m_translator, m_store.get());
    ShowLanguageHint(m_store.get(), m_dialogs, this,
                     [](const QUrl& url) { QDesktopServices::openUrl(url); });
}

std::vector<QWidget*> MainWindow::OtherForms()
{
    // This returns an empty list while the secondary windows do not exist.
    if (!m_windows)
        return {};
    return {m_windows->Options.get(), m_windows->AdvancedInfo.get(), m_windows->About.get()};
}

void MainWindow::LanguageApplying()
{
    if (m_windows)
        m_windows->About->LanguageApplying();
}

void MainWindow::LanguageApplied()
{
    if (m_windows)
        m_windows->About->LanguageApplied();
    // The translated no-file text replaces the name field's text only while no file is open.
    if (!m_session->IsOpen())
        m_editName->setText(
            QString::fromStdString(m_texts.MessageStrings[MessageStringNoFileOpened]));
    FitMenuBar();
}

void MainWindow::WriteEnglishTemplateFile()
{
    try {
        m_translator->WriteEnglishTemplate();
    } catch (const std::exception& error) {
        ShowError(m_dialogs, this, error.what());
    }
}

void MainWindow::ExportSettingsFile()
{
    // Going through Command means an export failure is shown as an error box.
    Command([&] { ExportSettings(Settings(), SettingsExportPath()); });
}

void MainWindow::ImportSettingsFile()
{
    // An analysis in progress works with the record it started with.
    if (m_session->Refusal(false) != CommandOutcome::Done) {
        // A refused import only beeps, and the settings stay untouched.
        m_dialogs.Beep();
        return;
    }
    std::vector<SettingAdjustment> adjustments;
    Command([&] {
        // A copy is changed and applied only if ImportSettings returns. A throw leaves the
        // session's settings and the adjustment list unchanged, so no warning box follows the
        // error.
        SettingsRecord settings = Settings();
        adjustments = ImportSettings(settings, SettingsExportPath());
        UseSettings(settings);
    });
    if (adjustments.empty())
        return;
    QStringList lines;
    for (const SettingAdjustment& adjustment : adjustments)
        lines << QString::fromStdString(AdjustmentText(adjustment));
    m_dialogs.Message(this, QMessageBox::Warning, ProductName, lines.join(QLatin1Char('\n')),
                      QMessageBox::Ok);
}

bool MainWindow::event(QEvent* event)
{
    // Activation is handled before the base class sees the event. The first paint is noticed after
    // the base class has painted it.
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        OpenStartupFile();
    }
    return handled;
}

void MainWindow::OpenStartupFile()
{
    // The file named on the command line opens once the window is activated and painted, so
    // the user sees the window while it is read.
    if (!m_activated || !m_painted || m_startupFile.isEmpty())
        return;
    // std::exchange empties the name, so the file opens only once even if both triggers fire
    // again.
    const QString fileName = std::exchange(m_startupFile, QString());
    // The zero timer runs the opening after the current event finishes. The signal reports the
    // time taken in milliseconds: 2,500,000 ns gives 2.5.
    QTimer::singleShot(0, this, [this, fileName] {
        QElapsedTimer clock;
        clock.start();
        OpenSelectedFile(fileName);
        emit startupFileDone(double(clock.nsecsElapsed()) / 1e6);
    });
}

void MainWindow::FormActivate()
{
    // Only the first activation does anything.
    if (m_activated)
        return;
    m_activated = true;
    if (m_store) {
        try {
            SettingsRecord settings = Settings();
            // The stored values are read over the defaults. A read failure is shown and leaves the
            // defaults in force.
            ReadSettings(settings, *m_store);
            UseSettings(settings);
        } catch (const Error& error) {
            ShowError(m_dialogs, this, error.what());
        }
    }
    ApplyColour();
    // Only the time spins at indexes 0, 1 and 3 are cleared.
    for (TimeSpin* spin : {m_timeSpins[0], m_timeSpins[1], m_timeSpins[3]})
        spin->Clear();
    RefreshTrimControls();
    ApplyDisplayOptions();
    m_amplification->setValue(Settings().TrackBarDefaultAmplification);
    SizeTrimTabs();
    // The tabs' size settles the window's: a window without a stored position is centred again.
    if (!m_positionStored)
        CentreOnScreen(*this);

    // The first hourglass of a run loads the cursor from the desktop's theme, which takes tens
    // of milliseconds on X; done once now, while nothing waits, the first opening starts at once.
    QTimer::singleShot(0, this, [] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QApplication::restoreOverrideCursor();
    });
    OpenStartupFile();
}

void MainWindow::ApplyDisplayOptions()
{
    const bool onTop = Settings().CheckBoxStayOnTop != 0;
    // This compares the current state with the setting, so the native window is only recreated
    // when the setting actually changes.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
        // A new flag takes a new native window: shown again where it was.
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        if (shown)
            show();
    }
    const bool describePreview = Settings().RadioGroupPreviewPlaysWhat == 0;
    // The hints come back from HintProperty only when the preview setting is 0; otherwise the
    // buttons have no hint.
    for (QPushButton* button : {m_testBegin, m_testEnd})
        button->setToolTip(describePreview ? button->property(HintProperty).toString() : QString());
    for (TimeSpin* spin : m_timeSpins)
        spin->SetResetOnEnable(Settings().CheckBoxResetTrimmingPointsWhenOpen != 0);
}

void MainWindow::ApplyColour()
{
    // Only the palette's Window colour changes; the other roles keep their values.
    const FormColor color = FormColorFor(Settings().CheckBox_ColorClassicTheme);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(color.Red, color.Green, color.Blue));
    setPalette(palette);
}

bool MainWindow::ApplySettings(const SettingsRecord& record)
{
    // An analysis in progress keeps the record it started with; the dialog's Apply caption
    // stays red, the change pending.
    CommandOutcome outcome = CommandOutcome::Done;
    // The questions redraw the trim controls before each box. Command pops the wait cursor
    // afterwards.
    Command([&] {
        WindowQuestions questions(m_dialogs, this, [this] { RefreshTrimControls(); });
        QApplication::setOverrideCursor(Qt::WaitCursor);
        outcome = m_session->ApplySettings(record, questions);
    });
    // Busy means an analysis is running: nothing is stored, the window beeps, and false tells the
    // caller the change is still pending.
    if (outcome == CommandOutcome::Busy) {
        m_dialogs.Beep();
        return false;
    }
    if (m_store) {
        try {
            WriteSettings(record, *m_store);
            m_store->Flush();
        } catch (const Error& error) {
            ShowError(m_dialogs, this, error.what());
        }
    }
    ApplyDisplayOptions();
    ShowTrimValues();
    ApplyColour();
    // Only secondary windows that are visible are recoloured now.
    for (ColouredWindow* window : {static_cast<ColouredWindow*>(m_windows->AdvancedInfo.get()),
                                   static_cast<ColouredWindow*>(m_windows->About.get())})
        if (window->isVisible())
            window->ApplyColour();
    return true;
}

void MainWindow::ShowLanguageDialog()
{
    QWidget& language = *m_windows->Language;
    // The dialog is application-modal, so the main window takes no input while it shows.
    language.setWindowModality(Qt::ApplicationModal);
    language.show();
    language.activateWindow();
}

void MainWindow::CommitTypedValue()
{
    QWidget* focus = QApplication::focusWidget();
    // m_committing blocks re-entry. Committing a spin's text can emit a value change, whose
    // handler calls Command, which would call this function again.
    if (focus == nullptr || m_committing)
        return;
    m_committing = true;
    for (QSpinBox* spin : m_frameSpins) {
        // The focus may be the spin itself or its inner line edit.
        if (spin == focus || spin->isAncestorOf(focus))
            spin->interpretText();
    }
    for (TimeSpin* spin : m_timeSpins) {
        if (spin->isAncestorOf(focus))
            spin->CommitTyped();
    }
    m_committing = false;
}

void MainWindow::Command(const std::function<void()>& command)
{
    // A number still being typed is committed first, so the command sees it.
    CommitTypedValue();
    std::string failure;
    try {
        command();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // Actions push wait cursors and do not pop them, so every override cursor is removed here,
    // whatever the count.
    while (QApplication::overrideCursor() != nullptr)
        QApplication::restoreOverrideCursor();
    // The controls are refreshed on success and on failure alike, before any error box shows.
    RefreshTrimControls();
    if (!failure.empty())
        ShowError(m_dialogs, this, failure);
}

void MainWindow::RefreshTrimControls()
{
    const bool open = m_session->IsOpen();
    const bool layer3 = m_session->VolumeEditable();
    {
        ShowingScope showing(m_showing);
        for (QWidget* control : findChildren<QWidget*>()) {
            const QVariant tag = control->property(TagProperty);
            // Untagged controls, group boxes and TagAlways controls keep their state. Tagged
            // controls need an open file, and those with the TagLayerIII bit also need an editable
            // volume.
            if (!tag.isValid() || qobject_cast<QGroupBox*>(control) != nullptr ||
                tag.toInt() == TagAlways)
                continue;
            const bool enabled = open && ((tag.toInt() & TagLayerIII) == 0 || layer3);
            // A disabled control that should be disabled has WA_Disabled true and enabled false;
            // the two differ, so it is skipped. Only controls whose state actually changes are
            // touched.
            if (control->testAttribute(Qt::WA_Disabled) != enabled)
                continue;
            // Time spins are switched through their own SetEnabled.
            if (auto* spin = qobject_cast<TimeSpin*>(control))
                spin->SetEnabled(enabled);
            else
                control->setEnabled(enabled);
        }
    }
    for (QWidget* image : m_fadeImages)
        image->setVisible(layer3);
    // Open is available only while nothing is open, and Save, Save As and Close only while
    // something is.
    m_menuOpen->setEnabled(!open);
    m_menuSave->setEnabled(open);
    m_menuSaveAs->setEnabled(open);
    m_menuClose->setEnabled(open);
    RunPlayerLinkTimer(open);
    ShowFileInformation();
    ShowTrim();
    ShowVolume();
    ShowOverview();
}

void MainWindow::ShowFileInformation()
{
    // The Advanced info pages may list thousands of entries: redrawn only when they change.
    if (m_session->InformationRevision() != m_advancedInfoRevision) {
        m_advancedInfoRevision = m_session->InformationRevision();
        if (m_session->IsOpen())
            m_windows->AdvancedInfo->ShowFileInformation(m_session->Opened().Display);
        else
            m_windows->AdvancedInfo->Clear();
    }
    if (!m_session->IsOpen()) {
        m_editName->deselect();
        // An existing name is kept, for example the name of a file whose opening failed.
        if (m_editName->text().isEmpty())
            m_editName->setText(
                QString::fromStdString(m_texts.MessageStrings[MessageStringNoFileOpened]));
        for (QLineEdit* edit : {m_editType, m_editLength, m_editId3, m_editCrc, m_editBitrate})
            edit->clear();
        m_progressBar->setValue(0);
        m_panelVolumeNormalization->hide();
        return;
    }
    const OpenResult& opened = m_session->Opened();
    const FileInformation& info = opened.Display;
    m_editName->setText(QString::fromStdString(opened.EditName));
    m_editBitrate->setText(QString::fromStdString(info.EditBitrate));
    m_editType->setText(QString::fromStdString(info.EditType));
    m_editLength->setText(QString::fromStdString(info.EditLength));
    m_editId3->setText(QString::fromStdString(info.EditID3));
    m_editCrc->setText(QString::fromStdString(info.EditCRC));
    m_editEnding->setText(QString::fromStdString(info.EditEnding));
    QPalette palette = m_editEnding->palette();
    // The ending field turns red for an abrupt ending; otherwise it takes the bitrate field's text
    // colour.
    palette.setColor(QPalette::Text, m_session->Model().Info.EndingAbrupt
                                         ? QColor(Qt::red)
                                         : m_editBitrate->palette().color(QPalette::Text));
    m_editEnding->setPalette(palette);
}

void MainWindow::ShowTrim()
{
    ShowTrimValues();
    // Trimming the beginning of an mp3PRO stream: warned once per opened file.
    if (m_session->Trim().TakeMp3ProWarning())
        m_dialogs.Message(
            this, QMessageBox::Warning, ProductName,
            QString::fromStdString(JoinMessageLines(m_texts.MessageDlg_mp3PROwarning)),
            QMessageBox::Ok);
}

void MainWindow::ShowTrimValues()
{
    ShowingScope showing(m_showing);
    const TrimControls& trim = m_session->Trim();
    // A negative frame count is clamped to 0 before it becomes a spin maximum.
    const int frameCount = std::max(m_session->Model().Info.FrameCount, 0);
    const int seconds = int(m_session->Model().DurationSeconds);
    for (int i = 0; i < 4; ++i) {
        const TrimValue which = TrimValue(i);
        m_frameSpins[i]->setMaximum(frameCount);
        m_timeSpins[i]->SetMaxValue(seconds);
        // A negative value means the point is unset, so the frame spin is cleared and the time
        // spin is left as it was.
        if (trim.Value(which) < 0) {
            m_frameSpins[i]->clear();
        } else {
            m_frameSpins[i]->setValue(trim.Value(which));
            m_timeSpins[i]->SetValue(int(trim.Seconds(which)));
        }
        m_timeLabels[i]->setText(QString::fromStdString(trim.Label(which)));
    }
    m_labelSpaceSaved->setText(QString::fromStdString(m_session->State().SpaceSavedText));
}

void MainWindow::ShowVolume()
{
    ShowingScope showing(m_showing);
    const EditControls controls = m_session->Controls();
    m_amplification->setValue(controls.Amplification);
    m_fadeIn->setValue(controls.FadeIn);
    m_fadeOut->setValue(controls.FadeOut);
    m_panelVolume->setText(QString::fromStdString(AmplificationText(controls.Amplification)));
    const NormalisationShown& normalisation = m_session->Normalisation();
    // An empty text keeps the label's previous value.
    if (!normalisation.PanelVolumeMax.empty())
        m_panelVolumeMax->setText(QString::fromStdString(normalisation.PanelVolumeMax));
    if (normalisation.MarkerShown && m_session->IsOpen()) {
        const QRect bar = m_amplification->geometry();
        // The marker goes one pixel below the slider, at the x position computed from the slider's
        // geometry, the DPI and the marker position. raise keeps it above the neighbouring
        // widgets.
        m_panelVolumeNormalization->move(NormalisationMarkerLeft(bar.left(), bar.width(),
                                                                 logicalDpiX(),
                                                                 normalisation.MarkerPosition),
                                         bar.bottom() + 1);
        m_panelVolumeNormalization->raise();
        m_panelVolumeNormalization->show();
    } else {
        m_panelVolumeNormalization->hide();
    }
}

void MainWindow::TrimSpinChanged(TrimValue which, int frames)
{
    // Values written by the window itself are not sent back to the session.
    if (m_showing)
        return;
    Command([&] { m_session->Trim().SetFrames(which, frames); });
}

void MainWindow::TimeSpinChanged(TrimValue which, int seconds)
{
    if (m_showing)
        return;
    // A negative value becomes 0 before the unsigned conversion.
    Command([&] { m_session->Trim().SetSeconds(which, uint32_t(std::max(seconds, 0))); });
}

void MainWindow::VolumeChanged()
{
    if (m_showing)
        return;
    Command([&] {
        m_session->SetVolume(m_amplification->value(), m_fadeIn->value(), m_fadeOut->value());
    });
}

void MainWindow::MenuOpenClick()
{
    // The dialog shows only for an opening that would run.
    if (m_session->Refusal(false) != CommandOutcome::Done)
        return;
    // With this setting on, the dialog starts in the current directory; an empty folder leaves the
    // choice to the system.
    const QString folder =
        Settings().CheckBoxFileOpenInCurrentDirectory != 0 ? QStringLiteral(".") : QString();
    const std::optional<QString> chosen = m_dialogs.OpenFileName(
        this, m_dialogTexts.OpenDialogTitle, folder, m_dialogTexts.OpenDialogFilter);
    if (chosen)
        OpenSelectedFile(*chosen);
}

void MainWindow::OpenSelectedFile(const QString& fileName)
{
    // The name is recorded even when the opening later fails.
    m_openDialogFileName = fileName;
    Command([&] {
        // The name shows while the file is read, and stays when the opening fails.
        m_editName->setText(QString::fromStdString(EditNameOf(fileName.toStdString())));
        QApplication::setOverrideCursor(Qt::WaitCursor);
        WindowQuestions questions(m_dialogs, this, [this] { RefreshTrimControls(); });
        m_session->Open(fileName.toStdString(), questions);
    });
}

void MainWindow::MenuSaveClick()
{
    // Playback stops before the file is written.
    StopWaveOut();
    Command([&] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        WindowQuestions questions(m_dialogs, this);
        m_session->Save(questions);
    });
    // A save may close the file (CheckBoxCloseAfterSave, added silence).
    if (!m_session->IsOpen())
        DeletePreviewFiles();
}

void MainWindow::MenuSaveAsClick()
{
    // The dialog shows only for a save that would run.
    if (m_session->Refusal() != CommandOutcome::Done)
        return;
    Command([&] {
        // A result without audio is refused before a name is asked for.
        m_session->CheckSaveKeepsAudio();
        // The dialog proposes WAV when the session presets it.
        const int preset = m_session->PresetWav() ? SaveFilterWav : 1;
        const std::optional<SaveChoice> choice = m_dialogs.SaveFileName(
            this, m_dialogTexts.SaveDialogTitle,
            QString::fromStdString(m_session->ProposedSaveAsPath()), m_dialogTexts.SaveDialogFilter,
            preset, QStringLiteral("mp3"), Settings().CheckBoxOverwriteAsk != 0);
        if (!choice)
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        std::optional<bool> wav;
        // A type is passed only when the user changed it. For example, with preset 1, choosing WAV
        // gives true; keeping 1 gives nothing, and the session decides.
        if (choice->FilterIndex != preset)
            wav = choice->FilterIndex == SaveFilterWav;
        // Playback stops only after the dialog has been accepted.
        StopWaveOut();
        m_session->SaveAs(choice->FileName.toStdString(), wav);
    });
    if (!m_session->IsOpen())
        DeletePreviewFiles();
}

void MainWindow::MenuCloseClick()
{
    StopWaveOut();
    // While an analysis runs, Close only asks it to stop.
    CommandOutcome outcome = CommandOutcome::Done;
    Command([&] { outcome = m_session->Close(); });
    // A Busy close only asked the analysis to stop, so the preview files are kept.
    if (outcome != CommandOutcome::Busy)
        DeletePreviewFiles();
}

void MainWindow::MenuExitClick()
{
    // True means a running analysis was asked to stop, and the window stays open.
    if (m_session->RequestStop())
        return;
    close();
}

void MainWindow::MenuAboutClick()
{
    m_windows->About->show();
}

void MainWindow::MenuOptionsClick()
{
    DeletePreviewFiles();
    OptionsWindow& options = *m_windows->Options;
    options.show();
    options.raise();
    options.activateWindow();
}

void MainWindow::ButtonAdvancedInfoClick()
{
    AdvancedInfoWindow& info = *m_windows->AdvancedInfo;
    info.setVisible(!info.isVisible());
}

void MainWindow::ButtonTrimSilenceClick()
{
    Command([&] { m_session->TrimSilence(); });
}

void MainWindow::ButtonAutoVolumeClick()
{
    StopWaveOut();
    Command([&] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_session->AutoVolume();
    });
}

void MainWindow::EndFromBegin()
{
    Command([&] { m_session->EndFromBegin(); });
}

void MainWindow::ToggleTagsKept()
{
    m_session->ToggleTagsKept();
    ShowFileInformation();
    ShowTrim();
}

void MainWindow::GenerateCueSheet()
{
    // It decodes the file.
    StopWaveOut();
    CommandOutcome outcome = CommandOutcome::Done;
    Command([&] {
        WindowQuestions questions(m_dialogs, this);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        outcome = m_session->GenerateCueSheet(questions);
    });
    BeepWhenRefused(outcome);
}

void MainWindow::SplitByCueSheet()
{
    // It writes the tracks from the file.
    StopWaveOut();
    CommandOutcome outcome = CommandOutcome::Done;
    Command([&] {
        WindowQuestions questions(m_dialogs, this);
        outcome = m_session->Split(questions);
    });
    BeepWhenRefused(outcome);
}

void MainWindow::BeepWhenRefused(CommandOutcome outcome)
{
    // Each of these three outcomes gives a beep, and any other outcome stays silent.
    if (outcome == CommandOutcome::Busy || outcome == CommandOutcome::NotOpen ||
        outcome == CommandOutcome::NotFound)
        m_dialogs.Beep();
}

void MainWindow::EscapeKey()
{
    // Escape first stops an analysis, otherwise it closes the open file, and only with nothing
    // open does it close the window.
    if (m_session->RequestStop())
        return;
    if (m_session->IsOpen())
        MenuCloseClick();
    else
        close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // While an analysis runs, a close request only stops it.
    if (m_session->RequestStop()) {
        event->ignore();
        return;
    }
    // FormCloseQuery
    if (Settings().CheckBoxAskBeforeExiting != 0 &&
        m_dialogs.Message(this, QMessageBox::NoIcon, ProductName,
                          QString::fromStdString(m_texts.MessageStrings[MessageStringExitQuestion]),
                          QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    // FormClose
    DeletePreviewFiles();
    StopWaveOut();
    // The secondary windows go with the main window.
    m_windows->AdvancedInfo->hide();
    m_windows->About->hide();
    m_windows->Language->hide();
    m_windows->Options->hide();
    event->accept();
}

} // namespace zefrin
