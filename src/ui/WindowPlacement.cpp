#include "WindowPlacement.h"

#include "settings/AppTables.h"
#include "settings/SettingsStore.h"
#include "settings/SettingsTable.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace zefrin {

void RestoreWindowPlacement(QWidget& window, const SettingsStore* store, const std::string& name)
{
    if (store == nullptr)
        return;
    const WindowPosition stored{store->ReadInteger(SettingsSection, name + "Top", window.y()),
                                store->ReadInteger(SettingsSection, name + "Left", window.x())};
    QScreen* screen = QGuiApplication::screenAt(QPoint(stored.Left, stored.Top));
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    WindowPosition placed = stored;
    if (screen != nullptr) {
        // The far edges of the screen's available area, as a screen size counted from 0.
        const QRect area = screen->availableGeometry();
        placed = PlaceOnScreen(stored, window.width(), window.height(), area.x() + area.width(),
                               area.y() + area.height());
    }
    window.move(placed.Left, placed.Top);
}

void SaveWindowPlacement(const QWidget& window, SettingsStore* store, const std::string& name)
{
    if (store != nullptr)
        SaveWindowPosition(*store, name, WindowPosition{window.y(), window.x()});
}

} // namespace zefrin
