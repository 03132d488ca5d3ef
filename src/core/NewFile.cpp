#include "NewFile.h"

#include "Errors.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace zefrin {

namespace {

// A name component may have 255 bytes; the hidden name adds a dot, the process number and a
// random part to the final name, so a long final name is shortened in it.
constexpr size_t MaxNameBytes = 255;
constexpr std::string_view TemporaryMark = ".zefrin-";
constexpr size_t TemporaryExtraBytes = 1 + TemporaryMark.size() + 10 + 1 + 6; // pid, '-', random
constexpr int NameAttempts = 100;

std::string FolderPart(const std::string& name)
{
    const size_t slash = name.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    return name.substr(0, slash + 1); // with its slash; "/" for the root
}

std::string LastPart(const std::string& name)
{
    const size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Six characters that differ from call to call and from process to process.
std::string RandomPart()
{
    static std::atomic<uint64_t> counter{0};
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t value = uint64_t(now.tv_nsec) ^ (uint64_t(now.tv_sec) << 20) ^
                     (uint64_t(getpid()) << 40) ^ (++counter * 0x9E3779B97F4A7C15ull);
    static constexpr char Digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string out(6, '0');
    for (char& c : out) {
        c = Digits[value % 36];
        value /= 36;
    }
    return out;
}

bool IsProcessGone(pid_t pid)
{
    return kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace

std::string TemporaryNamePrefix(const std::string& finalName)
{
    std::string base = LastPart(finalName);
    const size_t room = MaxNameBytes - TemporaryExtraBytes;
    if (base.size() > room) {
        base.resize(room);
        // Cut at a character boundary: never keep the first bytes of a UTF-8 sequence.
        while (!base.empty() && (uint8_t(base.back()) & 0xC0) == 0x80)
            base.pop_back();
        if (!base.empty() && (uint8_t(base.back()) & 0x80) != 0)
            base.pop_back();
    }
    return "." + base + std::string(TemporaryMark);
}

NewFile::NewFile(int folder, const std::string& name, std::string failure, std::string notRegular,
                 mode_t mode)
    : m_folder(folder)
    , m_name(name)
    , m_failure(std::move(failure))
    , m_notRegular(std::move(notRegular))
{
    RefuseNonRegularName();
    RemoveStaleTemporaries();
    // A nameless file is given its name through the process's view of its handles; without
    // that view (no /proc) it could never be named, so a hidden name is used from the start.
    if (access("/proc/self/fd", X_OK) != 0) {
        MakeNamedTemporary(mode);
        return;
    }
    m_handle = openat(folder, Folder().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (m_handle >= 0)
        return;
    // File systems without nameless files: a hidden name of our own, never an existing file.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
        MakeNamedTemporary(mode);
    else
        RaiseWithSystemError(m_failure);
}

void NewFile::CheckPlace(int folder, const std::string& name, const std::string& failure,
                         const std::string& notRegular)
{
    struct stat st
    {
    };
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode) &&
        !S_ISLNK(st.st_mode))
        throw Error(failure + " - " + notRegular);
    const std::string part = FolderPart(name);
    if (faccessat(folder, part.empty() ? "." : part.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        RaiseWithSystemError(failure);
}

NewFile::~NewFile()
{
    Discard();
}

std::string NewFile::Folder() const
{
    const std::string folder = FolderPart(m_name);
    return folder.empty() ? "." : folder;
}

// A hidden name for this file in its folder that carries this process's number.
std::string NewFile::TemporaryCandidate() const
{
    return FolderPart(m_name) + TemporaryNamePrefix(m_name) + std::to_string(getpid()) + "-" +
           RandomPart();
}

void NewFile::MakeNamedTemporary(mode_t mode)
{
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const std::string candidate = TemporaryCandidate();
        m_handle = openat(m_folder, candidate.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (m_handle >= 0) {
            m_tempName = candidate;
            return;
        }
        if (errno != EEXIST)
            break;
    }
    RaiseWithSystemError(m_failure);
}

// Temporary files of the same final name whose process has ended: what a killed save left.
// Only regular files of this user that match the pattern exactly are ever removed.
void NewFile::RemoveStaleTemporaries() const
{
    const int handle = openat(m_folder, Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return;
    DIR* folder = fdopendir(handle);
    if (folder == nullptr) {
        close(handle);
        return;
    }
    const std::string prefix = TemporaryNamePrefix(m_name);
    while (const dirent* entry = readdir(folder)) {
        const std::string_view name(entry->d_name);
        if (!name.starts_with(prefix))
            continue;
        const std::string_view rest = name.substr(prefix.size());
        const size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string_view::npos || rest.size() - dash - 1 != 6 ||
            dash > 10 || rest.substr(0, dash).find_first_not_of("0123456789") != rest.npos)
            continue;
        const long long pid = std::stoll(std::string(rest.substr(0, dash)));
        struct stat st
        {
        };
        if (pid <= 0 || pid > INT32_MAX || pid_t(pid) == getpid() ||
            fstatat(dirfd(folder), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != geteuid() || !IsProcessGone(pid_t(pid)))
            continue;
        unlinkat(dirfd(folder), entry->d_name, 0);
    }
    closedir(folder);
}

// A device or FIFO at the name would be destroyed by the rename (think of /dev/null as root),
// a folder would fail it late: such a name is refused before anything is written.
void NewFile::RefuseNonRegularName() const
{
    struct stat st
    {
    };
    if (fstatat(m_folder, m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode) &&
        !S_ISLNK(st.st_mode))
        throw Error(m_failure + " - " + m_notRegular);
}

void NewFile::Write(const void* data, size_t size)
{
    const auto* at = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = write(m_handle, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            RaiseWithSystemError(m_failure, n < 0 ? errno : ENOSPC);
        at += n;
        size -= size_t(n);
    }
}

void NewFile::Commit()
{
    Publish(true);
}

bool NewFile::CommitWithoutReplacing()
{
    return Publish(false);
}

namespace {

// Gives the nameless file behind `handle` the name `target`; errno tells why not.
bool LinkNameless(int handle, int folder, const std::string& target)
{
    if (linkat(handle, "", folder, target.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    // Without the right to link by handle, through the process's own view of it.
    const std::string self = "/proc/self/fd/" + std::to_string(handle);
    return linkat(AT_FDCWD, self.c_str(), folder, target.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

} // namespace

bool NewFile::Publish(bool replace)
{
    if (m_handle < 0)
        throw Error(m_failure);
    // Something else may have taken the name while the file was written.
    RefuseNonRegularName();
    // A file that this one replaces passes on its permissions, as writing into it would
    // have kept them; a link at the name passes on nothing.
    struct stat older
    {
    };
    const bool taken = fstatat(m_folder, m_name.c_str(), &older, AT_SYMLINK_NOFOLLOW) == 0;
    if (replace && taken && S_ISREG(older.st_mode))
        fchmod(m_handle, older.st_mode & 07777);
    // Replacing a file puts the user's copy at stake: after a crash the name must hold the
    // old bytes or the new ones, so the new ones reach the disk before the rename and the
    // rename before Commit returns. A name that was free loses nothing in a crash.
    bool synced = false;
    const auto sync = [this, &synced] {
        if (!synced && fsync(m_handle) != 0)
            RaiseWithSystemError(m_failure);
        synced = true;
    };
    if (taken || m_syncAlways)
        sync();

    if (m_tempName.empty()) {
        // Where the name is free the file takes it at once; otherwise (and only to replace)
        // it gets a name of its own first, then one rename over the final name.
        if (!LinkNameless(m_handle, m_folder, m_name)) {
            if (errno != EEXIST)
                RaiseWithSystemError(m_failure);
            if (!replace) {
                Discard();
                return false;
            }
            sync();
            for (int attempt = 0; m_tempName.empty(); ++attempt) {
                const std::string candidate = TemporaryCandidate();
                if (LinkNameless(m_handle, m_folder, candidate))
                    m_tempName = candidate;
                else if (errno != EEXIST || attempt + 1 >= NameAttempts)
                    RaiseWithSystemError(m_failure);
            }
        }
    }
    if (!m_tempName.empty()) {
        if (replace) {
            // Taking a free name needs no sync; a name taken meanwhile is replaced by a
            // synced file.
            const bool tookFreeName = !synced && renameat2(m_folder, m_tempName.c_str(), m_folder,
                                                           m_name.c_str(), RENAME_NOREPLACE) == 0;
            if (!tookFreeName) {
                sync();
                if (renameat(m_folder, m_tempName.c_str(), m_folder, m_name.c_str()) != 0)
                    RaiseWithSystemError(m_failure);
            }
        } else if (renameat2(m_folder, m_tempName.c_str(), m_folder, m_name.c_str(),
                             RENAME_NOREPLACE) != 0) {
            int error = errno;
            // File systems without the flag: a second link, which never replaces either.
            if ((error == EINVAL || error == ENOSYS) &&
                linkat(m_folder, m_tempName.c_str(), m_folder, m_name.c_str(), 0) == 0) {
                unlinkat(m_folder, m_tempName.c_str(), 0);
                error = 0;
            } else if (error == EINVAL || error == ENOSYS) {
                error = errno;
            }
            if (error == EEXIST) {
                Discard();
                return false;
            }
            if (error != 0)
                RaiseWithSystemError(m_failure, error);
        }
        m_tempName.clear();
    }

    const int handle = m_handle;
    m_handle = -1;
    const int closed = close(handle);
    // The new name itself must last too.
    const int folder =
        synced ? openat(m_folder, Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    if (closed != 0)
        RaiseWithSystemError(m_failure);
    return true;
}

void NewFile::Discard()
{
    if (m_handle >= 0)
        close(m_handle);
    m_handle = -1;
    if (!m_tempName.empty())
        unlinkat(m_folder, m_tempName.c_str(), 0);
    m_tempName.clear();
}

} // namespace zefrin
