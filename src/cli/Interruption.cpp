#include "Interruption.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace zefrin {

namespace {

std::atomic<int> takenSignal{0};
std::atomic<bool> watching{false};

// Time the program has to end by itself after the first signal.
constexpr int GraceSeconds = 10;

sigset_t handled;

// The signals to take: those the program was not started to ignore (a background job of a
// script ignores SIGINT, a call under nohup SIGHUP), which must stay ignored.
sigset_t HandledSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action
        {
        };
        if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN)
            continue;
        sigaddset(&set, signal);
    }
    return set;
}

[[noreturn]] void DieBy(int signal)
{
    std::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    std::_Exit(128 + signal); // never reached
}

void Watch()
{
    const sigset_t set = handled;
    timespec deadline{};
    while (watching.load()) {
        timespec interval{0, 100 * 1000 * 1000};
        const int signal = sigtimedwait(&set, nullptr, &interval);
        if (signal > 0) {
            int expected = 0;
            if (!takenSignal.compare_exchange_strong(expected, signal))
                DieBy(expected); // the second: the user means it
            clock_gettime(CLOCK_MONOTONIC, &deadline);
            deadline.tv_sec += GraceSeconds;
            continue;
        }
        if (takenSignal.load() == 0)
            continue;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec >= deadline.tv_sec)
            DieBy(takenSignal.load());
    }
}

std::thread watcher;
sigset_t previousMask;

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
    // Blocked before any other thread starts, so that every thread inherits the mask and the
    // watcher alone takes the signals.
    handled = HandledSignals();
    pthread_sigmask(SIG_BLOCK, &handled, &previousMask);
    watching.store(true);
    watcher = std::thread(Watch);
}

InterruptionGuard::~InterruptionGuard()
{
    watching.store(false);
    if (watcher.joinable())
        watcher.join();
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
}

int InterruptionGuard::Signal() const
{
    return takenSignal.load();
}

void InterruptionGuard::Reraise()
{
    const int signal = takenSignal.load();
    watching.store(false);
    if (watcher.joinable())
        watcher.join();
    DieBy(signal);
}

} // namespace zefrin
