// The four secondary windows: Advanced info, About, language selection and options. They are
// made at start-up, after the main window, and afterwards only shown and hidden; their
// contents come with their own commands.
#pragma once

#include "AboutWindow.h"
#include "AdvancedInfoWindow.h"
#include "LanguageWindow.h"
#include "OptionsWindow.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

namespace zefrin {

class Dialogs;
class SettingsStore;
class Translator;

struct SecondaryWindows
{
    // In the order of start-up. The options dialog works for `optionsHost`; `store` keeps the
    // positions of the options and Advanced info windows (none when null); `caption` is the
    // program's name and version for the About window; `colorClassicTheme` reads
    // CheckBox_ColorClassicTheme for the windows' colour. The language dialog applies its
    // choices through `translator` and shows its failures through `dialogs`.
    SecondaryWindows(OptionsHost& optionsHost, SettingsStore* store, const QString& caption,
                     const std::function<int32_t()>& colorClassicTheme, Translator& translator,
                     Dialogs& dialogs);

    std::unique_ptr<AdvancedInfoWindow> AdvancedInfo; // TFormAdvancedInfo
    std::unique_ptr<AboutWindow> About;               // TFormAbout
    std::unique_ptr<LanguageWindow> Language;         // TFormLanguage
    std::unique_ptr<OptionsWindow> Options;           // TFormOptions
};

} // namespace zefrin
