/*
 * Creates the four secondary windows together, each owned by its unique_ptr member for the life of
 * the struct.
 */
#include "SecondaryWindows.h"

namespace zefrin {

// The members are built in their declaration order, which this list follows: Advanced info first,
// options last.
SecondaryWindows::SecondaryWindows(OptionsHost& optionsHost, SettingsStore* store,
                                   const QString& caption,
                                   const std::function<int32_t()>& colorClassicTheme,
                                   Translator& translator, Dialogs& dialogs)
    : AdvancedInfo(std::make_unique<AdvancedInfoWindow>(store, colorClassicTheme))
    , About(std::make_unique<AboutWindow>(caption, colorClassicTheme))
    , Language(std::make_unique<LanguageWindow>(translator, store, dialogs))
    , Options(std::make_unique<OptionsWindow>(optionsHost, store))
{
}

} // namespace zefrin
