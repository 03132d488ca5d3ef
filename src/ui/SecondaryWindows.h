// The four secondary windows: Advanced info, About, language selection and options. They are
// made at start-up, after the main window, and afterwards only shown and hidden; their
// contents come with their own commands.
#pragma once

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
    SecondaryWindows(); // in the order of start-up

    std::unique_ptr<SecondaryWindow> AdvancedInfo; // TFormAdvancedInfo
    std::unique_ptr<SecondaryWindow> About;        // TFormAbout
    std::unique_ptr<SecondaryWindow> Language;     // TFormLanguage
    std::unique_ptr<SecondaryWindow> Options;      // TFormOptions
};

} // namespace zefrin
