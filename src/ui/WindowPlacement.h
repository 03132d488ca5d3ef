// Window positions in the per-user store: each window reopens where it was left, with at least
// half of it on the screen it opens on.
#pragma once

#include <string>

class QWidget;

namespace zefrin {

class SettingsStore;

// Moves `window` to the position stored under `<name>Top` and `<name>Left`. The screen is the
// one holding the stored top-left corner, or the primary screen; a window reaching more than
// half its size beyond that screen's available area at the right or the bottom is pulled back
// so that half of it is inside. Where no position is stored (a first start, or no store), the
// window goes wholly inside the primary screen's available area, centred. The window's size
// must be settled first.
// Returns whether a position was stored.
bool RestoreWindowPlacement(QWidget& window, const SettingsStore* store, const std::string& name);

// Places `window` wholly inside the primary screen's available area, centred (its top-left
// corner inside when it is larger than the area).
void CentreOnScreen(QWidget& window);

// Writes the window's top and left under the same names; the caller flushes the store.
void SaveWindowPlacement(const QWidget& window, SettingsStore* store, const std::string& name);

} // namespace zefrin
