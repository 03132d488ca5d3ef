/*
 * Names the program's desktop entry and sets an icon for windows without one of their own.
 */
#include "ProgramIdentity.h"

#include <QApplication>

namespace zefrin {

QIcon ProgramIcon()
{
    QIcon builtIn;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        builtIn.addFile(QStringLiteral(":/icons/%1x%1/apps/%2.png")
                            .arg(size)
                            .arg(QLatin1String(DesktopEntryName)),
                        QSize(size, size));
    // The theme's icon of that name wins; the built-in sizes serve only when the theme has none.
    return QIcon::fromTheme(QLatin1String(DesktopEntryName), builtIn);
}

void ApplyProgramIdentity()
{
    QGuiApplication::setDesktopFileName(QLatin1String(DesktopEntryName));
    QApplication::setWindowIcon(ProgramIcon());
}

} // namespace zefrin
