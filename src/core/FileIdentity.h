// Which file a name led to when it was opened, and which version of it: a save compares it with
// what the name leads to just before it replaces the file. The modification time alone proves
// nothing (a save that preserves the date and keeps the size leaves it as it was), and an inode
// number is given again to the next new file; device, inode and change time together, with the
// size and modification time the stream model keeps, tell one version of a file from another.
#pragma once

#include <cstdint>
#include <sys/stat.h>

namespace zefrin {

struct FileIdentity
{
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t ChangeSeconds = 0; // the inode's change time (ctime)
    int64_t ChangeNanoseconds = 0;
    uint64_t Links = 0; // names of the file (hard links)
};

inline FileIdentity IdentityOf(const struct stat& st)
{
    FileIdentity identity;
    identity.Device = uint64_t(st.st_dev);
    identity.Inode = uint64_t(st.st_ino);
    identity.ChangeSeconds = int64_t(st.st_ctim.tv_sec);
    identity.ChangeNanoseconds = int64_t(st.st_ctim.tv_nsec);
    identity.Links = uint64_t(st.st_nlink);
    return identity;
}

// The same file, unchanged since `a` was taken (the number of its names may differ).
inline bool SameVersion(const FileIdentity& a, const FileIdentity& b)
{
    return a.Device == b.Device && a.Inode == b.Inode && a.ChangeSeconds == b.ChangeSeconds &&
           a.ChangeNanoseconds == b.ChangeNanoseconds;
}

} // namespace zefrin
