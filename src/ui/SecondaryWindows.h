// The four secondary windows: Advanced info, About, language selection and options. They are
// made at start-up, after the main window, and afterwards only shown and hidden; their
// contents come with their own commands.
#pragma once

#include "OptionsWindow.h"

#include <QWidget>

#include <memory>

namespace zefrin {

// A top-level window known by its name (TFormAdvancedInfo is "FormAdvancedInfo").
class SecondaryWindow : public QWidget
{
    Q_OBJECT
  public:
    SecondaryWindow(const QString& name, const QString& title);
};

struct SecondaryWindows
{
    // In the order of start-up; the options dialog works for `optionsHost` and keeps its
    // position in `store` (none: not kept).
    SecondaryWindows(OptionsHost& optionsHost, SettingsStore* store);

    std::unique_ptr<SecondaryWindow> AdvancedInfo; // TFormAdvancedInfo
    std::unique_ptr<SecondaryWindow> About;        // TFormAbout
    std::unique_ptr<SecondaryWindow> Language;     // TFormLanguage
    std::unique_ptr<OptionsWindow> Options;        // TFormOptions
};

} // namespace zefrin
