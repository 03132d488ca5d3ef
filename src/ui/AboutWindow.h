// TFormAbout: the program's name and version, its description and disclaimer, and two links,
// the project's web page and its mail address. It keeps no position: it opens centred on the
// screen every time it is shown.
#pragma once

#include "ColouredWindow.h"

#include <cstdint>
#include <functional>

namespace zefrin {

// Where the About window's links lead.
inline constexpr char AboutWebPage[] = "https://github.com/zefrin-project/zefrin";
inline constexpr char AboutEMail[] = "zefrin-project@users.noreply.github.com";

class AboutWindow : public ColouredWindow
{
    Q_OBJECT
  public:
    // `caption` is the program's name and version as the main window's title shows it: the
    // title panel shows it and the mail link takes it as the subject of a new message.
    AboutWindow(const QString& caption, std::function<int32_t()> colorClassicTheme);

    // A language file is about to replace the texts: the description is measured without a
    // scroll bar.
    void LanguageApplying();
    // After the texts were replaced: a description that needs more lines than the memo shows
    // is rewrapped, lines a translator broke by hand joined again, and gets its scroll bar.
    void LanguageApplied();

  protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace zefrin
