// The language steps of the program's start-up: which language file is applied, and the one
// hint, on the sixth start, that other languages exist.
#pragma once

#include <QUrl>

#include <functional>
#include <string>

class QWidget;

namespace zefrin {

class Dialogs;
class SettingsStore;
class Translator;

// Where the hint leads: the project's page on its translations.
inline constexpr char TranslationsPageUrl[] =
    "https://github.com/zefrin-project/zefrin/tree/main/translations";
// The per-user count of the program's starts.
inline constexpr char LocaleMessageCounterSetting[] = "LocaleMessageCounter";

// The user's locale name: LC_ALL, LC_MESSAGES or LANG, the first that is set, as the C library
// takes them for messages; else Qt's system locale.
std::string UserLocaleName();
// The primary language identifier of UserLocaleName() (PrimaryLanguageId: 9 English, 12 French,
// 7 German…). Raises an Error "Invalid country code" for a malformed name.
int UserLanguageId();

// Applies the first language file found, trying in this order and stopping at the first that
// loads without error:
// 1. and 2. the current folder's first "*.Zefrin.ini", then its first "*.Zefrin3.ini";
// 3. and 4. the same in the WritableProgramFolder();
// 5. the translation shipped with the program for the language last chosen in the language
//    dialog, else for the user's locale (a French desktop shows French with no step at all).
// The suffixes match whatever their letter case; "first" is by name. Once a language was chosen
// in the dialog (the per-user value "Language"), it outlasts the program: the current folder
// offers its file first, and steps 3 and 4 take only its file, not another one the folder keeps
// from an earlier choice; for English the built-in texts stand for steps 3 to 5. Every error is
// swallowed; a file that failed after replacing texts (a name without the exact suffix:
// "Unknown extension") leaves them, and the next candidate is applied on top. With no
// candidate, the built-in English texts stay and CurrentLanguage stays empty.
void FindStartupLanguage(Translator& translator, const SettingsStore* store);

// Counts the start in LocaleMessageCounter. At the sixth start (the counter found at 5) of a
// user whose language is not English, an information box tells that other languages exist; Yes
// hands TranslationsPageUrl to `openUrl`. An error of UserLanguageId is shown there instead.
// Nothing is counted without a store.
void ShowLanguageHint(SettingsStore* store, Dialogs& dialogs, QWidget* parent,
                      const std::function<void(const QUrl&)>& openUrl);

} // namespace zefrin
