// Saves of one file never lose an edit: a save holds an advisory lock (flock) on the file from
// the moment it reads the frames until its output has taken the file's name, so that a second
// save of the same file waits and then reads what the first one wrote.
//
// The lock belongs to the file, not to its name: a save replaces the file by renaming a new
// one over it, and a save that waited got the lock of the file that was replaced. So after
// every lock the name is looked at again; when it leads to another file now, that file is
// opened and locked in turn. A file system without locks (some network mounts) only loses the
// waiting: the save's own check that the name still leads to the file it read stays.
#pragma once

#include <functional>
#include <string>

namespace zefrin {

class SaveLock
{
  public:
    SaveLock() = default;
    ~SaveLock() { Release(); }
    SaveLock(SaveLock&& other) noexcept;
    SaveLock& operator=(SaveLock&& other) noexcept;
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    // Locks the regular file `name` leads to. While another process holds the lock, `waiting`
    // is called between attempts (first = true on the first one); it may raise to give up
    // (a stop, an interruption). A name that cannot be opened, or holds no regular file,
    // gives a lock that holds nothing: the opening that follows reports it.
    static SaveLock Take(const std::string& name,
                         const std::function<void(bool first)>& waiting = {});

    // Whether a lock is held (false where the file system has none).
    bool Held() const { return m_handle >= 0; }
    void Release();

  private:
    int m_handle = -1;
};

} // namespace zefrin
