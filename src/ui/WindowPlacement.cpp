#include "WindowPlacement.h"

#include "settings/AppTables.h"
#include "settings/SettingsStore.h"
#include "settings/SettingsTable.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace zefrin {

namespace {

// What the store answers for a value it does not hold.
constexpr int32_t NotStored = std::numeric_limits<int32_t>::min();

void CentreWindow(QWidget& window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    // The frame counts: the whole window, title bar included, stands inside the area; one
    // larger than the area keeps its top-left corner in sight.
    const QRect frame = window.frameGeometry();
    const QPoint inside = window.pos() - frame.topLeft();
    const int left = area.x() + std::max(0, (area.width() - frame.width()) / 2);
    const int top = area.y() + std::max(0, (area.height() - frame.height()) / 2);
    window.move(left + inside.x(), top + inside.y());
}

} // namespace

void CentreOnScreen(QWidget& window)
{
    CentreWindow(window);
}

bool RestoreWindowPlacement(QWidget& window, const SettingsStore* store, const std::string& name)
{
    const int32_t top =
        store != nullptr ? store->ReadInteger(SettingsSection, name + "Top", NotStored) : NotStored;
    const int32_t left = store != nullptr
                             ? store->ReadInteger(SettingsSection, name + "Left", NotStored)
                             : NotStored;
    if (top == NotStored || left == NotStored) {
        CentreWindow(window);
        return false;
    }
    const WindowPosition stored{top, left};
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
    return true;
}

void SaveWindowPlacement(const QWidget& window, SettingsStore* store, const std::string& name)
{
    if (store != nullptr)
        SaveWindowPosition(*store, name, WindowPosition{window.y(), window.x()});
}

} // namespace zefrin
