// Window positions in the per-user store: each window reopens where it was left, with at least
// half of it on the screen it opens on.
#pragma once

#include <string>

class QWidget;

namespace zefrin {

class SettingsStore;

// Moves `window` to the position stored under `<name>Top` and `<name>Left` (its current
// position when none is stored). The screen is the one holding the stored top-left corner, or
// the primary screen; a window reaching more than half its size beyond that screen's available
// area at the right or the bottom is pulled back so that half of it is inside. Without a store
// the window stays where it is.
void RestoreWindowPlacement(QWidget& window, const SettingsStore* store, const std::string& name);

// Writes the window's top and left under the same names; the caller flushes the store.
void SaveWindowPlacement(const QWidget& window, SettingsStore* store, const std::string& name);

} // namespace zefrin
