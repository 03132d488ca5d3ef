#include "SecondaryWindows.h"

namespace zefrin {

SecondaryWindow::SecondaryWindow(const QString& name, const QString& title)
{
    setObjectName(name);
    setWindowTitle(title);
}

SecondaryWindows::SecondaryWindows(OptionsHost& optionsHost, SettingsStore* store)
    : AdvancedInfo(std::make_unique<SecondaryWindow>(QStringLiteral("FormAdvancedInfo"),
                                                     QStringLiteral("Advanced info")))
    , About(std::make_unique<SecondaryWindow>(QStringLiteral("FormAbout"), QStringLiteral("About")))
    , Language(std::make_unique<SecondaryWindow>(QStringLiteral("FormLanguage"),
                                                 QStringLiteral("Language")))
    , Options(std::make_unique<OptionsWindow>(optionsHost, store))
{
}

} // namespace zefrin
