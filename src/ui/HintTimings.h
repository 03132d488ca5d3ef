// When hints appear and how long they stay, the same for every window of the program.
#pragma once

namespace zefrin {

// A hint shows 300 ms after the pointer comes to rest on a control.
inline constexpr int HintPauseMs = 300;
// It stays 15 seconds, long enough to read the longer ones.
inline constexpr int HintHidePauseMs = 15000;

// Installs, on the running application, a style that keeps the desktop's look and gives every
// widget these hint timings.
void InstallHintTimings();

} // namespace zefrin
