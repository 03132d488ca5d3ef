#include "SaveLock.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace zefrin {

namespace {

// Polled rather than waited for in the kernel: the wait must end at once when the user stops
// it, and a blocked flock would only end with a signal.
constexpr auto RetryInterval = std::chrono::milliseconds(20);

} // namespace

SaveLock::SaveLock(SaveLock&& other) noexcept
    : m_handle(std::exchange(other.m_handle, -1))
{
}

SaveLock& SaveLock::operator=(SaveLock&& other) noexcept
{
    if (this != &other) {
        Release();
        m_handle = std::exchange(other.m_handle, -1);
    }
    return *this;
}

void SaveLock::Release()
{
    // Closing the last descriptor of the open file gives the lock up.
    if (m_handle >= 0)
        close(m_handle);
    m_handle = -1;
}

SaveLock SaveLock::Take(const std::string& name, const std::function<void(bool)>& waiting)
{
    bool first = true;
    for (;;) {
        const int handle = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (handle < 0)
            return {};
        struct stat locked
        {
        };
        if (fstat(handle, &locked) != 0 || !S_ISREG(locked.st_mode)) {
            close(handle);
            return {};
        }
        SaveLock lock;
        lock.m_handle = handle;
        while (flock(handle, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR)
                continue;
            // No locks on this file system: nothing to wait for.
            if (errno != EWOULDBLOCK)
                return {};
            if (waiting)
                waiting(first);
            first = false;
            std::this_thread::sleep_for(RetryInterval);
        }
        // The save that held the lock may have put another file under the name meanwhile;
        // this lock then guards the old one, which nobody reads any more.
        struct stat named
        {
        };
        if (stat(name.c_str(), &named) != 0)
            return {};
        if (named.st_dev == locked.st_dev && named.st_ino == locked.st_ino)
            return lock;
    }
}

} // namespace zefrin
