/*
 * Decides the language applied at start-up and counts starts for a one-time hint.
 * FindStartupLanguage tries candidate files in turn through the Translator, stopping at the first
 * load that throws nothing, and takes the dialog's stored choice from the store; ShowLanguageHint
 * keeps its counter in that same store and asks through Dialogs. UserLocaleName feeds both the
 * shipped-file choice and the hint's English check.
 */
#include "StartupLanguage.h"

#include "Dialogs.h"
#include "LanguageWindow.h"
#include "Translation.h"
#include "core/Errors.h"
#include "platform/LanguageFile.h"
#include "platform/ProgramPaths.h"
#include "settings/SettingsStore.h"
#include "settings/SettingsTable.h"

#include <QLocale>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <limits>

namespace zefrin {

namespace fs = std::filesystem;

std::string UserLocaleName()
{
    // The C library's precedence for messages: LC_ALL over LC_MESSAGES over LANG; an empty value
    // counts as unset.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0')
            return value;
    }
    return QLocale::system().name().toStdString();
}

int UserLanguageId()
{
    return PrimaryLanguageId(UserLocaleName());
}

void FindStartupLanguage(Translator& translator, const SettingsStore* store)
{
    // Only an entry of the dialog names a file: the stored value goes into file names.
    std::string chosen =
        store != nullptr ? store->ReadString(SettingsSection, LanguageSetting, "") : "";
    // A stored value equal to no entry of LanguageEntries is dropped, as if nothing were chosen.
    if (std::none_of(LanguageEntries.begin(), LanguageEntries.end(),
                     [&](const char* entry) { return chosen == entry; }))
        chosen.clear();
    // An absent candidate or a load that throws gives false, and the next candidate is tried.
    const auto applied = [&](const std::optional<fs::path>& path) {
        if (!path)
            return false;
        try {
            translator.LoadLanguageFile(path->string());
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    const auto appliedFrom = [&](const fs::path& folder) {
        return applied(FindLanguageFile(folder, LanguageFileSuffix, chosen)) ||
               applied(FindLanguageFile(folder, OldLanguageFileSuffix, chosen));
    };

    // error keeps filesystem failures from throwing; a failing call just skips that candidate.
    std::error_code error;
    const fs::path current = fs::current_path(error);
    if (!error && appliedFrom(current))
        return;
    const fs::path writable = WritableProgramFolder();
    if (chosen.empty()) {
        if (appliedFrom(writable))
            return;
    } else {
        // The language chosen in the dialog outlasts the program: its own file, not another one
        // the folder keeps from an earlier choice; English is built in.
        for (std::string_view suffix : {LanguageFileSuffix, OldLanguageFileSuffix}) {
            // With a chosen entry E the names tried are E plus each suffix, the new suffix first.
            const fs::path own = writable / (chosen + std::string(suffix));
            if (fs::is_regular_file(own, error) && applied(own))
                return;
        }
        if (SameLetters(chosen, "English"))
            return;
    }
    // The chosen entry, then the locale's; an empty name, such as no choice at all, is skipped.
    for (const std::string& language : {chosen, LanguageEntryForLocale(UserLocaleName())}) {
        const fs::path shipped =
            ShippedTranslationsFolder() + language + std::string(LanguageFileSuffix);
        if (!language.empty() && fs::is_regular_file(shipped, error) && applied(shipped))
            return;
    }
}

void ShowLanguageHint(SettingsStore* store, Dialogs& dialogs, QWidget* parent,
                      const std::function<void(const QUrl&)>& openUrl)
{
    if (store == nullptr)
        return;
    const int32_t starts = store->ReadInteger(SettingsSection, LocaleMessageCounterSetting, 0);
    try {
        // The counter stops at the int32_t maximum instead of overflowing.
        store->WriteInteger(SettingsSection, LocaleMessageCounterSetting,
                            starts < std::numeric_limits<int32_t>::max() ? starts + 1 : starts);
        store->Flush();
    } catch (const Error&) {
        // Start-up goes on in silence; the count is tried again when the program ends.
    }
    // Only the start that found 5 goes on; every later start finds a larger count.
    if (starts != 5)
        return;
    int language = 0;
    try {
        // A malformed locale name throws; its message is shown instead of the hint.
        language = UserLanguageId();
    } catch (const std::exception& error) {
        ShowError(dialogs, parent, error.what());
        return;
    }
    // 9 is English, whose users need no hint.
    if (language == 9)
        return;
    const QString text = QStringLiteral(
        "Zefrin is available in many languages (Hungarian, Japanese, Polish, German, French, "
        "Italian, Russian, Spanish, Czech, Chinese, Bulgarian, Swedish...)\n\n"
        "Do you want more information (you will need Internet access) ?");
    if (dialogs.Message(parent, QMessageBox::Information, QStringLiteral("Zefrin"), text,
                        QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        openUrl(QUrl(QString::fromLatin1(TranslationsPageUrl)));
}

} // namespace zefrin
