#include "SourceFile.h"

#include "Errors.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zefrin {

namespace {

// Reading a mapped page that lies past the end of a file that another process shortened
// raises SIGBUS. For the views registered here the handler maps a page of zeros in its place
// and notes it, so that the read goes on and the command can refuse its result; any other
// SIGBUS goes to the disposition there was before.
struct GuardSlot
{
    std::atomic<uintptr_t> Start{0};
    std::atomic<uintptr_t> End{0};
    std::atomic<bool> Hit{false};
};

constexpr int GuardSlots = 32;
GuardSlot guards[GuardSlots];
struct sigaction previousBusAction
{
};
uintptr_t pageSize = 4096;

void OnBusError(int signal, siginfo_t* info, void* context)
{
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    for (GuardSlot& slot : guards) {
        if (address < slot.Start.load() || address >= slot.End.load())
            continue;
        const uintptr_t page = pageSize;
        void* at = reinterpret_cast<void*>(address / page * page);
        if (mmap(at, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                 0) != MAP_FAILED) {
            slot.Hit.store(true);
            return;
        }
    }
    if ((previousBusAction.sa_flags & SA_SIGINFO) != 0 &&
        previousBusAction.sa_sigaction != nullptr) {
        previousBusAction.sa_sigaction(signal, info, context);
        return;
    }
    if (previousBusAction.sa_handler != SIG_DFL && previousBusAction.sa_handler != SIG_IGN &&
        previousBusAction.sa_handler != nullptr) {
        previousBusAction.sa_handler(signal);
        return;
    }
    // The default: the faulting read runs again and ends the program as it would have.
    ::signal(SIGBUS, SIG_DFL);
}

int GuardView(const void* view, size_t size)
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        pageSize = uintptr_t(sysconf(_SC_PAGESIZE));
        struct sigaction action
        {
        };
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &previousBusAction);
    });
    // Files are mapped from several threads at once in a batch: a slot is claimed by its
    // Start, before the range is published through End.
    const auto start = reinterpret_cast<uintptr_t>(view);
    for (int i = 0; i < GuardSlots; ++i) {
        GuardSlot& slot = guards[i];
        uintptr_t free = 0;
        if (!slot.Start.compare_exchange_strong(free, start))
            continue;
        slot.Hit.store(false);
        slot.End.store(start + size);
        return i;
    }
    return -1; // more views than slots: this one is read unguarded
}

void ReleaseGuard(int slot)
{
    if (slot < 0)
        return;
    guards[slot].End.store(0);
    guards[slot].Start.store(0); // free again
}

} // namespace

SourceFile::SourceFile(SourceFile&& other) noexcept
    : View(other.View)
    , Size(other.Size)
    , FileTimeSeconds(other.FileTimeSeconds)
    , FileTimeNanoseconds(other.FileTimeNanoseconds)
    , Identity(other.Identity)
    , m_guard(other.m_guard)
    , m_borrowed(other.m_borrowed)
{
    other.View = nullptr;
    other.Size = 0;
    other.m_guard = -1;
    other.m_borrowed = false;
}

SourceFile& SourceFile::operator=(SourceFile&& other) noexcept
{
    if (this != &other) {
        Unmap();
        View = other.View;
        Size = other.Size;
        FileTimeSeconds = other.FileTimeSeconds;
        FileTimeNanoseconds = other.FileTimeNanoseconds;
        Identity = other.Identity;
        m_guard = other.m_guard;
        m_borrowed = other.m_borrowed;
        other.View = nullptr;
        other.Size = 0;
        other.m_guard = -1;
        other.m_borrowed = false;
    }
    return *this;
}

SourceFile::~SourceFile()
{
    Unmap();
}

void SourceFile::Unmap()
{
    // The guard first: once the range is unmapped it may be given to another view.
    ReleaseGuard(m_guard);
    m_guard = -1;
    if (View != nullptr && !m_borrowed)
        munmap(View, Size);
    View = nullptr;
    Size = 0;
    m_borrowed = false;
}

bool SourceFile::Shrunk() const
{
    return m_guard >= 0 && guards[m_guard].Hit.load();
}

int OpenRegularFile(const std::string& name, bool writable, const std::string& failure,
                    const MessageTexts& texts, struct stat* st)
{
    const int fd =
        open(name.c_str(), (writable ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        RaiseWithSystemError(failure);
    if (fstat(fd, st) != 0) {
        const int error = errno;
        close(fd);
        RaiseWithSystemError(failure, error);
    }
    if (!S_ISREG(st->st_mode)) {
        close(fd);
        if (S_ISDIR(st->st_mode))
            RaiseWithSystemError(failure, EISDIR);
        throw SystemError(failure + " - " + texts.NotRegularFile);
    }
    return fd;
}

SourceFile OpenAndMapFile(const std::string& name, bool writable, bool wantTime,
                          const MessageTexts& texts, bool populate)
{
    struct stat st
    {
    };
    const int fd = OpenRegularFile(name, writable,
                                   writable ? texts.MessageStrings[MessageStringAccessDenied]
                                            : texts.MessageStrings[MessageStringOpenFailed] +
                                                  " \"" + name + "\"",
                                   texts, &st);
    SourceFile file;
    if (wantTime) {
        file.FileTimeSeconds = st.st_mtim.tv_sec;
        file.FileTimeNanoseconds = st.st_mtim.tv_nsec;
        file.Identity = IdentityOf(st);
    }
    // An empty mapping cannot be made.
    const auto size = uint64_t(st.st_size);
    if (size == 0) {
        close(fd);
        RaiseWithSystemError(texts.FailedToCreateFileMapping, EINVAL);
    }
    // Every page is read by the scan: populating the mapping at once costs far less than
    // taking the page faults one by one.
    void* view = mmap(nullptr, size, writable ? PROT_READ | PROT_WRITE : PROT_READ,
                      MAP_SHARED | (populate ? MAP_POPULATE : 0), fd, 0);
    const int error = errno;
    close(fd);
    if (view == MAP_FAILED)
        RaiseWithSystemError(texts.FailedToMapViewOfFile, error);
    file.View = static_cast<uint8_t*>(view);
    file.Size = size;
    file.m_guard = GuardView(view, size);
    return file;
}

SourceFile OpenAndReadFile(const std::string& name, bool wantTime, const MessageTexts& texts,
                           std::vector<uint8_t>& buffer, uint64_t limit)
{
    struct stat st
    {
    };
    const int fd = OpenRegularFile(
        name, false, texts.MessageStrings[MessageStringOpenFailed] + " \"" + name + "\"", texts,
        &st);
    const auto size = uint64_t(st.st_size);
    if (size == 0 || size > limit) {
        // Mapped as ever; an empty file is refused there.
        close(fd);
        return OpenAndMapFile(name, false, wantTime, texts, true);
    }
    SourceFile file;
    if (wantTime) {
        file.FileTimeSeconds = st.st_mtim.tv_sec;
        file.FileTimeNanoseconds = st.st_mtim.tv_nsec;
        file.Identity = IdentityOf(st);
    }
    if (buffer.size() < size)
        buffer.resize(size_t(size));
    uint32_t got = 0;
    try {
        got = ReadAt(fd, 0, buffer.data(), uint32_t(size), texts);
    } catch (...) {
        close(fd);
        throw;
    }
    close(fd);
    if (got != size)
        throw Error(texts.FileChanged);
    file.View = buffer.data();
    file.Size = size;
    file.m_borrowed = true;
    return file;
}

void PopulateRange(const SourceFile& file, uint64_t offset, uint64_t count)
{
    if (file.View == nullptr || offset >= file.Size)
        return;
    count = std::min<uint64_t>(count, file.Size - offset);
    const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
    const uint64_t start = offset / page * page;
#ifdef MADV_POPULATE_READ
    if (madvise(file.View + start, size_t(offset + count - start), MADV_POPULATE_READ) == 0)
        return;
#endif
    madvise(file.View + start, size_t(offset + count - start), MADV_WILLNEED);
}

void SeekFile(int handle, int64_t offset, const MessageTexts& texts)
{
    const off_t reached = lseek(handle, offset, SEEK_SET);
    if (reached < 0)
        RaiseWithSystemError(texts.FailedToSeekFile);
    if (reached != offset)
        RaiseWithSystemError(texts.FailedToSeekFile, EOVERFLOW);
}

void TruncateFile(int handle, const MessageTexts& texts)
{
    const off_t position = lseek(handle, 0, SEEK_CUR);
    if (position < 0 || ftruncate(handle, position) != 0)
        RaiseWithSystemError(texts.FailedToTruncateFile);
}

void ReadExact(int handle, void* buffer, uint32_t count, const MessageTexts& texts)
{
    auto* at = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        const ssize_t n = read(handle, at + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            RaiseWithSystemError(texts.FailedToReadFile);
        // Every caller reads bytes that were there when the file was analysed.
        if (n == 0)
            throw Error(texts.FileChanged);
        done += uint32_t(n);
    }
}

uint32_t ReadAt(int handle, int64_t offset, void* buffer, uint32_t count, const MessageTexts& texts)
{
    auto* at = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        const ssize_t n = pread(handle, at + done, count - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            RaiseWithSystemError(texts.FailedToReadFile);
        if (n == 0)
            break;
        done += uint32_t(n);
    }
    return done;
}

void WriteExact(int handle, const void* buffer, uint32_t count, const MessageTexts& texts)
{
    const auto* at = static_cast<const uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        const ssize_t n = write(handle, at + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing without an error has found the disk full.
        if (n <= 0)
            RaiseWithSystemError(texts.FailedToWriteFile, n < 0 ? errno : ENOSPC);
        done += uint32_t(n);
    }
}

void CloseFile(int handle)
{
    close(handle);
}

} // namespace zefrin
