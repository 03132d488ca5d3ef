#include "Interruption.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace zefrin {

namespace {

// Set from a signal handler: lock-free, and so safe there.
std::atomic<int> takenSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Time the program has to end by itself after the first signal.
constexpr unsigned GraceSeconds = 10;

// Ends the program by `signal` with its default action. Safe in a signal handler.
[[noreturn]] void DieBy(int signal)
{
    struct sigaction action
    {
    };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    _exit(128 + signal); // never reached
}

// Only notes the signal: the loops answer it at their next event pump. A second signal, or
// none answered before the alarm, ends the program at once (a read that never returns).
void OnSignal(int signal)
{
    int expected = 0;
    if (!takenSignal.compare_exchange_strong(expected, signal))
        DieBy(expected);
    alarm(GraceSeconds);
}

void OnAlarm(int)
{
    DieBy(takenSignal.load());
}

void Install(int signal, void (*handler)(int))
{
    struct sigaction action
    {
    };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Calls that waited go on waiting; the work notices at its next event pump.
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

} // namespace

bool InterruptRequested()
{
    return takenSignal.load(std::memory_order_relaxed) != 0;
}

void ThrowIfInterrupted()
{
    if (InterruptRequested())
        throw Interrupted();
}

InterruptionGuard::InterruptionGuard()
{
    // A signal the program was started to ignore stays ignored: a background job of a script
    // ignores SIGINT, a call under nohup SIGHUP.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action
        {
        };
        if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_IGN)
            Install(signal, OnSignal);
    }
    Install(SIGALRM, OnAlarm);
}

int InterruptionGuard::Signal() const
{
    return takenSignal.load();
}

void InterruptionGuard::Reraise()
{
    DieBy(takenSignal.load());
}

} // namespace zefrin
