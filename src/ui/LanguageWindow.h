// TFormLanguage: the language dialog, a drop-down list of languages and a status bar. Choosing
// a language applies its file: from the program's writable folder, else from the translations
// that ship with the program, else fetched from the project's server into the writable folder.
// The dialog itself is never translated.
#pragma once

#include <QWidget>

#include <chrono>

class QComboBox;
class QStatusBar;

namespace zefrin {

class Dialogs;
class SettingsStore;
class Translator;

// The per-user setting holding the address of the folder the language files are fetched from;
// a file's address is the folder's followed by the file's name.
inline constexpr char LanguageDownloadSetting[] = "LanguageDownloadURL";
inline constexpr char DefaultLanguageDownloadUrl[] =
    "https://github.com/zefrin-project/zefrin/raw/main/translations/";
// The per-user value that keeps the language last chosen here.
inline constexpr char LanguageSetting[] = "Language";
// How long a fetch may take before it counts as failed.
inline constexpr std::chrono::seconds LanguageDownloadTimeout{10};

class LanguageWindow : public QWidget
{
    Q_OBJECT
  public:
    // `store` gives the download address and keeps the chosen language (none when null).
    LanguageWindow(Translator& translator, SettingsStore* store, Dialogs& dialogs);

    // Choosing the entry at `index`: its file is found or fetched, then applied; a failure is
    // shown and leaves the language as it was. Choosing the current language loads it again.
    void ComboBoxLanguageChange(int index);

    // The address language files are fetched from, ending with '/'.
    QString DownloadFolderUrl() const;

  protected:
    // Activation: with English the current language, the English template is written to the
    // writable folder, where it stays until the dialog closes (whatever language is chosen
    // meanwhile, so that no start-up takes it for the language chosen); the list selects the
    // current language.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Esc closes the dialog.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void SelectCurrentLanguage();
    // Fetches `file` into `target`, showing the progress in the status bar and a failure in a
    // message box.
    void Fetch(const QString& file, const QString& target);

    Translator& m_translator;
    SettingsStore* m_store;
    Dialogs& m_dialogs;
    QComboBox* m_list;
    QStatusBar* m_status;
    bool m_busy = false;
    bool m_wroteTemplate = false; // the English template is in the folder for this showing
};

} // namespace zefrin
