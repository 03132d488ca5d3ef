// TFormMain: the main window. It holds at most one opened file, through an EditSession: the
// controls show the session's state and every user action goes to the session. Each control
// carries its documented name as objectName and its availability class as the dynamic
// property "tag".
#pragma once

#include "OptionsHost.h"
#include "SecondaryWindows.h"
#include "Translation.h"
#include "WindowEventPump.h"
#include "core/MessageTexts.h"
#include "edit/TrimControls.h"
#include "platform/sound/AudioOut.h"
#include "session/EditSession.h"
#include "session/Preview.h"
#include "settings/SettingsRecord.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTimer;
class QUrl;

namespace zefrin {

class Dialogs;
class OverviewStrip;
class PlayerLink;
class SettingsStore;
class TimeSpin;

class MainWindow : public QMainWindow, public OptionsHost, public LanguageHost
{
    Q_OBJECT
  public:
    // FormCreate: builds the controls, restores the position and the active trim page from the
    // per-user store, then makes the secondary windows. Settings are first read at the first
    // activation.
    explicit MainWindow(Dialogs& dialogs);
    // FormDestroy: saves the position and the active trim page.
    ~MainWindow() override;

    // The file to open at the first activation (the command line's FILE).
    void SetStartupFile(const QString& fileName) { m_startupFile = fileName; }

    EditSession& Session() { return *m_session; }
    // The settings in force: the session's record, read from the per-user store at the first
    // activation.
    const SettingsRecord& Settings() const override { return m_session->Settings(); }
    bool ApplySettings(const SettingsRecord& record) override;
    void ShowLanguageDialog() override;
    SecondaryWindows& Windows() { return *m_windows; }

    // The second half of the open command, after the dialog was confirmed.
    void OpenSelectedFile(const QString& fileName);

    // The language layer. A language file replaces the message texts and the file dialogs'
    // texts, through the translator, which applies the files to every translated window.
    MessageTexts& Texts() override { return m_texts; }
    FileDialogTexts& DialogTexts() override { return m_dialogTexts; }
    QWidget& MainForm() override { return *this; }
    std::vector<QWidget*> OtherForms() override;
    Translator& Translation() { return *m_translator; }
    // The language steps of start-up, once the windows exist: FindStartupLanguage, then
    // ShowLanguageHint, whose Yes opens the translations page on the desktop.
    void ApplyStartupLanguage();
    void LanguageApplying() override;
    // After a language file was applied to the windows: without a file, the name box shows the
    // new text for no file; the window widens to keep every menu item in sight; the About
    // description is rewrapped when it needs to be.
    void LanguageApplied() override;

  signals:
    // The file given at start-up went through the open command (opened or refused), in
    // `milliseconds`.
    void startupFileDone(double milliseconds);

  public:
    // What opens an external preview file; the desktop's default handler unless set.
    void SetUrlOpener(std::function<void(const QUrl&)> opener) { m_urlOpener = std::move(opener); }
    // Where Shift and Ctrl are read at a preview click; the keyboard's state unless set.
    void SetModifierQuery(std::function<Qt::KeyboardModifiers()> query)
    {
        m_modifierQuery = std::move(query);
    }
    // Clips handed to the internal player whose end has not been reported yet.
    int PendingPlaybacks() const { return m_pendingPlaybacks; }

  protected:
    bool event(QEvent* event) override;
    // Key preview: every key of the window's controls passes here first.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // The window's commands: the menu, the buttons and the keys run them.
    void MenuOpenClick();
    void MenuSaveClick();
    void MenuSaveAsClick();
    void MenuCloseClick();
    void MenuExitClick();
    void MenuAboutClick();
    void MenuOptionsClick();
    // The settings that shape the window: stay on top, the preview buttons' hints, the time
    // spins' reset on enabling. At the first activation and after the options are applied.
    void ApplyDisplayOptions();
    void ButtonAdvancedInfoClick();
    void ButtonTrimSilenceClick();
    void ButtonAutoVolumeClick();
    // F5, Ctrl+T, Ctrl+G, Ctrl+U, Esc, "[" and "]".
    void EndFromBegin();
    void ToggleTagsKept();
    void GenerateCueSheet();
    void SplitByCueSheet();
    void EscapeKey();
    void TestBeginKey();
    void TestEndKey();
    // A beep for a command that refused (busy, no file, nothing to work on).
    void BeepWhenRefused(CommandOutcome outcome);

    // The media-player link: the poll (every 500 ms while a file is open, and once at the
    // opening) and the two "W" buttons, which take the player's position as the begin or the
    // end trimming point.
    void TimerTimer();
    void BitBtnWinAmpGetTrimBeginClick();
    void BitBtnWinAmpGetTrimEndClick();

    // Preview: a few seconds of the result at a trimming point, as the saved file would
    // sound, through the internal player (the sound server) or the desktop's player for MP3
    // files. The handlers run after the click (or the "[" and "]" keys) toggled the button.
    void BitBtnTestBeginClick();
    void BitBtnTestEndClick();
    // True when the internal player has started playing `clip`.
    bool PlayPreview(const PreviewClip& clip, bool louder);
    bool StartWaveOut();
    void StopWaveOut();
    // The end of a clip of the internal player (a Done of AudioOut).
    void OnWaveOutDone();
    void DeletePreviewFiles();

    void BuildControls();
    QWidget* BuildInformation();
    QWidget* BuildTrim();
    QTabWidget* BuildTrimPages();
    QBoxLayout* BuildTrimButtons();
    QWidget* BuildVolume();
    enum class FadeControl { In, Out };
    // A fade group: its track bar (returned) and its black image, into `layout`.
    QSlider* BuildFade(QBoxLayout* layout, FadeControl which);
    void BuildMenu();
    void MakeSession();
    void SizeTrimTabs();
    // The window colour CheckBox_ColorClassicTheme selects.
    void ApplyColour();
    void OpenStartupFile();
    // Puts `settings` in force for the next commands.
    void UseSettings(const SettingsRecord& settings);
    // Shift+F5 and Shift+F6: all settings to and from Zefrin.ini in the program folder. An
    // import changes the record only; what the window shows follows at the next Apply.
    void ExportSettingsFile();
    void ImportSettingsFile();
    // Shift+F12: the texts now shown into English.Zefrin.ini, the template for translators.
    void WriteEnglishTemplateFile();
    // Qt's menu bar puts the items that do not fit behind an extension button instead of
    // wrapping them into a second row: the window is made at least as wide as the items need,
    // so its client area keeps its height whatever the captions' lengths.
    void FitMenuBar();

    void FormActivate();
    bool FormKeyDown(QKeyEvent* event);

    // Runs a command; an error it raises is shown, the cursor restored, and the controls
    // show the session's state afterwards.
    void Command(const std::function<void()>& command);
    // A number being typed into a trim field counts as complete: every command reads the
    // trimming points, and must take the value the user sees.
    void CommitTypedValue();
    // The window half of RefreshTrimControls: availability, then what every control shows.
    void RefreshTrimControls();
    void ShowFileInformation();
    void ShowTrim();
    void ShowTrimValues();
    void ShowVolume();
    void TrimSpinChanged(TrimValue which, int frames);
    void TimeSpinChanged(TrimValue which, int seconds);
    void VolumeChanged();
    void TogglePreviewButton(QPushButton* button);

    void MakePlayerLink();
    void BuildPlayerLinkButtons(QBoxLayout* row);
    // Polls while a file is open; the captions go black when it closes.
    void RunPlayerLinkTimer(bool open);
    // The captions' colour and the hint, after a poll.
    void ShowPlayerLink(bool playing);
    // The name of the player's track when it is not the opened file; empty when it is the
    // opened file or the player names no track.
    QString PlayerTrackElsewhere() const;
    void SetTrimFromPlayer(TrimValue which);

    Dialogs& m_dialogs;
    MessageTexts m_texts;
    FileDialogTexts m_dialogTexts;
    std::unique_ptr<SettingsStore> m_store; // the per-user store; none when it is unreadable

    QProgressBar* m_progressBar = nullptr;
    std::unique_ptr<WindowEventPump> m_pump;
    std::unique_ptr<EditSession> m_session;

    QLineEdit* m_editName = nullptr;
    QLineEdit* m_editBitrate = nullptr;
    QLineEdit* m_editEnding = nullptr;
    QLineEdit* m_editType = nullptr;
    QLineEdit* m_editLength = nullptr;
    QLineEdit* m_editId3 = nullptr;
    QLineEdit* m_editCrc = nullptr;
    QTabWidget* m_pageControlTrim = nullptr;
    std::array<QSpinBox*, 4> m_frameSpins{};
    std::array<TimeSpin*, 4> m_timeSpins{};
    std::array<QLabel*, 4> m_timeLabels{};
    QLabel* m_labelSpaceSaved = nullptr;
    QPushButton* m_testBegin = nullptr;
    QPushButton* m_testEnd = nullptr;
    QSlider* m_amplification = nullptr;
    QSlider* m_fadeIn = nullptr;
    QSlider* m_fadeOut = nullptr;
    QLabel* m_panelVolume = nullptr;
    QLabel* m_panelVolumeMax = nullptr;
    QWidget* m_panelVolumeNormalization = nullptr;
    std::array<QWidget*, 2> m_fadeImages{}; // ImageFadeInBlack, ImageFadeOutBlack
    QAction* m_menuOpen = nullptr;
    QAction* m_menuSave = nullptr;
    QAction* m_menuSaveAs = nullptr;
    QAction* m_menuClose = nullptr;
    QTimer* m_timer = nullptr;
    PlayerLink* m_playerLink = nullptr;
    QPushButton* m_playerBegin = nullptr; // BitBtnWinAmpGetTrimBegin
    QPushButton* m_playerEnd = nullptr;   // BitBtnWinAmpGetTrimEnd

    bool m_activated = false;
    bool m_positionStored = false; // a first start centres the window
    bool m_painted = false;
    uint64_t m_advancedInfoRevision = 0;
    bool m_showing = false; // the window sets controls itself: their change signals are no user's
    bool m_committing = false; // CommitTypedValue runs: the command it starts commits nothing
    QString m_startupFile;
    QString m_openDialogFileName; // OpenDialog's FileName: the last file chosen

    std::unique_ptr<Translator> m_translator;
    std::unique_ptr<SecondaryWindows> m_windows; // made after the main window

    // Preview.
    void PreviewButtonClick(QPushButton* button, PreviewPoint point);
    void PlayExternally(const PreviewClip& clip, bool louder);
    // Switches RadioGroupPreviewMode to the external player for this run (not stored).
    void UseExternalPlayer();
    AudioOut& Player();
    PreviewFiles& Previews();

    std::function<void(const QUrl&)> m_urlOpener;
    std::function<Qt::KeyboardModifiers()> m_modifierQuery;
    std::unique_ptr<PreviewBuffer> m_previewBuffer; // made at the first internal preview
    std::optional<PreviewFiles> m_previewFiles;     // the names fixed at their first use
    int m_pendingPlaybacks = 0;
    // The loudness overview (MainWindowOverview.cpp): built after the session, shown with
    // the controls, following the media player's position at each poll.
    void BuildOverview();
    void ShowOverview();
    void ShowOverviewPlayer(bool playing);
    // The cursor follows a clip of the internal player until its end.
    void FollowPreview(const PreviewClip& clip);
    OverviewStrip* m_overview = nullptr;
    QTimer* m_overviewPreviewTimer = nullptr;
    PreviewClip m_overviewPreviewClip;

    // Last, so that it closes first, while the rest of the window is still whole.
    std::unique_ptr<AudioOut> m_audioOut;
};

} // namespace zefrin
