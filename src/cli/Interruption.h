// Ctrl+C, a kill or a closed terminal (SIGINT, SIGTERM, SIGHUP) while zefrin-cli works: the file
// being written is abandoned whole (its temporary file removed, the original untouched), no
// new file starts, every finished file's line is still printed, and the program then ends by
// the same signal, so that the shell sees 130 or 143 and a loop around the call stops too.
//
// The signal handler only notes the signal; the long loops notice at their next event pump
// (CliEventPump::ProcessMessages) and raise Interrupted. A second signal, or a first one that
// is not answered within ten seconds (a read that never returns), ends the program at once.
#pragma once

#include <exception>

namespace zefrin {

// Raised where a command notices the interruption; never caught as a failure of a file.
class Interrupted : public std::exception
{
  public:
    const char* what() const noexcept override { return "Interrupted"; }
};

// True once a signal was taken (only while an InterruptionGuard lives).
bool InterruptRequested();
// Raises Interrupted when InterruptRequested().
void ThrowIfInterrupted();

// main() holds one for the time of the command.
class InterruptionGuard
{
  public:
    // Takes the signals from now until the program ends.
    InterruptionGuard();
    InterruptionGuard(const InterruptionGuard&) = delete;
    InterruptionGuard& operator=(const InterruptionGuard&) = delete;

    // The signal taken, or 0.
    int Signal() const;
    // Ends the program by the signal taken, with its default action.
    [[noreturn]] void Reraise();
};

} // namespace zefrin
