#include "SecondaryWindows.h"

namespace zefrin {

SecondaryWindow::SecondaryWindow(const QString& name, const QString& title)
{
    setObjectName(name);
    setWindowTitle(title);
}

SecondaryWindows::SecondaryWindows(OptionsHost& optionsHost, SettingsStore* store,
                                   const QString& caption,
                                   const std::function<int32_t()>& colorClassicTheme)
    : AdvancedInfo(std::make_unique<AdvancedInfoWindow>(store, colorClassicTheme))
    , About(std::make_unique<AboutWindow>(caption, colorClassicTheme))
    , Language(std::make_unique<SecondaryWindow>(QStringLiteral("FormLanguage"),
                                                 QStringLiteral("Language")))
    , Options(std::make_unique<OptionsWindow>(optionsHost, store))
{
}

} // namespace zefrin
