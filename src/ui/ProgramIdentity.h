// How the program presents itself to the desktop: the name of its desktop entry, which is
// also its icon's name in the icon theme, and the icon its windows show.
#pragma once

#include <QIcon>

namespace zefrin {

// The desktop entry is DesktopEntryName + ".desktop"; the window system learns it from the
// application (the Wayland app id, the startup notification).
inline constexpr char DesktopEntryName[] = "io.github.zefrin_project.Zefrin";

// The program's icon: the one installed in the icon theme, else the copy built into the
// program at the hicolor sizes from 16 to 256 px.
QIcon ProgramIcon();

// Gives the application its desktop entry name and its icon, which every window without an
// icon of its own shows. Needs the QApplication.
void ApplyProgramIdentity();

} // namespace zefrin
