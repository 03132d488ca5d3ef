// The language layer of the windows: a language file (LanguageFile) replaces the texts of the
// four translated windows (main window, options, Advanced info, About), the main window's file
// dialogs and its message texts; the same walk run the other way writes the texts now shown
// into a file, the English template for translators. The walk goes over the live widgets by
// their object names, which are the keys of the file: nothing keeps a second list of them.
#pragma once

#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace zefrin {

class IniFile;
class LanguageFile;
struct MessageTexts;

// The texts of the main window's file dialogs, which a language file may replace (keys
// OpenDialogTitle, OpenDialogFilter, SaveDialogTitle, SaveDialogFilterM of FormMain). Filters are
// description|pattern pairs.
struct FileDialogTexts
{
    QString OpenDialogTitle;
    QString OpenDialogFilter;
    QString SaveDialogTitle; // empty: the dialog's own
    QString SaveDialogFilter;
};

// What the translator works on: the main window, whose texts and message texts it replaces,
// and the other translated windows. The main window answers it, as OptionsHost answers the
// options dialog; a test may answer it with plain widgets.
class LanguageHost
{
  public:
    virtual ~LanguageHost() = default;
    // The main window: section FormMain; it keeps the program's name as its title, and its font
    // is the language's font where a file names none.
    virtual QWidget& MainForm() = 0;
    // The other translated windows, in the order of the template. They need not exist before
    // the first file is applied or written.
    virtual std::vector<QWidget*> OtherForms() = 0;
    virtual FileDialogTexts& DialogTexts() = 0;
    virtual MessageTexts& Texts() = 0;
    // Before a file's texts go into the windows, and after every window took them.
    virtual void LanguageApplying() {}
    virtual void LanguageApplied() {}
};

// What a window's section holds, section = the window's object name:
// - Caption: the window's title (not for the main window, whose title is the program's name);
// - a menu item's name: its caption;
// - a memo's name: its lines as a list value; other text-entry controls are left alone;
// - any other control's name: its caption, when it has one, is no panel and its "tag" passes
//   IsTranslatable; name + "Hint": its hint (tool tip), when it has one; name + "Items": the
//   items of a radio group as a list value;
// - UrlLabelCopy: the "Copy" item of the link labels' pop-up menus.
// Controls are the named widgets of the window, in the order of the widget tree; the pieces of a
// composite control (a time spin's fields, a radio group's buttons) are its own and not walked.
// A control whose hint it may hide keeps it in the dynamic property "hint"; that is its hint.
class Translator
{
  public:
    explicit Translator(LanguageHost& host);

    // Keeps the texts now shown as the built-in English ones (LoadBuiltInEnglish). Called once
    // the windows exist, before any language file is loaded.
    void RecordBuiltInTexts();

    // Applies a whole file: the windows' fonts from its Global section (FontName, FontSize; the
    // main window's font where missing), every window's texts, the file dialogs' texts, the
    // message texts. A missing key leaves its text as it is. Raises an Error with the path
    // followed by " not found" when there is no such file (nothing changed), and "Unknown
    // extension" after all texts were applied when the path's name has neither language file
    // suffix (CurrentLanguage stays as it was).
    void LoadLanguageFile(const std::string& path);
    // Applies the texts kept by RecordBuiltInTexts as a file of the language "English".
    void LoadBuiltInEnglish();

    // One window's section; the window takes the language's font.
    void TranslateForm(const LanguageFile& file, QWidget& window);
    // One window's section written from the texts now shown: exactly what TranslateForm reads
    // (without UrlLabelCopy).
    void WriteFormTexts(IniFile& file, QWidget& window) const;
    // Every section and key of the template into `file`, as now shown; keys already in the file
    // are replaced, others stay.
    void WriteTemplate(IniFile& file) const;
    // WriteTemplate into English.Zefrin.ini in the WritableProgramFolder(), adding to that file
    // when it exists; returns its path. Raises an Error when the file cannot be written.
    std::string WriteEnglishTemplate() const;

    // The language last applied: empty until a file has been loaded.
    const std::string& CurrentLanguage() const { return m_currentLanguage; }
    void SetCurrentLanguage(const std::string& language) { m_currentLanguage = language; }

    // The font of the last file applied; the main window's until then.
    const QString& LanguageFontName() const { return m_fontName; }
    int LanguageFontSize() const { return m_fontSize; }

  private:
    void Apply(const LanguageFile& file);
    void TranslateMessages(const LanguageFile& file);

    LanguageHost& m_host;
    std::string m_currentLanguage;
    QString m_fontName;
    int m_fontSize = 0;
    std::string m_builtInTexts; // the template's text at start-up
};

} // namespace zefrin
