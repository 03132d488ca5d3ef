/*
 * Moves bytes between streams and files for commands that take "-" or a FIFO. Descriptor closes a
 * POSIX descriptor when it goes. TemporaryFolder makes a private folder with mkdtemp and removes
 * it with everything inside when it is destroyed. CopyStream opens the source, or uses standard
 * input for "-", and hands it to CopyDescriptor. CopyDescriptor copies the source into a new file
 * in 64 KiB reads and stops at a byte limit. CopyFileTo copies a file out to an ostream.
 * FlushOutput then checks that the stream took everything.
 */
#include "StandardStreams.h"

#include "Interruption.h"
#include "core/Errors.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <unistd.h>
#include <vector>

namespace zefrin {

namespace {

// 1 << 16 is 65536 bytes, the read size of both copy loops.
constexpr size_t CopyBufferSize = size_t(1) << 16;

// A file descriptor closed when it goes.
class Descriptor
{
  public:
    // A failed open gives a negative fd, which the destructor skips. Copying is deleted so a
    // descriptor is never closed twice.
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }

  private:
    int m_fd;
};

} // namespace

TemporaryFolder::TemporaryFolder()
{
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the six X's in place and makes
    // the folder.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zefrin-cli-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        RaiseWithSystemError("Can't create a temporary folder in \"" +
                             pattern.substr(0, pattern.size() - 17) + "\"");
    m_path = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing, even while an exception is
    // unwinding the stack.
    std::filesystem::remove_all(m_path, ignored);
}

std::string TemporaryFolder::PathOf(const std::string& name) const
{
    return m_path + "/" + name;
}

void CopyDescriptor(int from, const std::string& source, const std::string& name, uint64_t limit)
{
    // O_EXCL makes the open fail when `name` already exists, so the copy never writes into an
    // existing file. The new file is readable by its owner only.
    const Descriptor file(open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (file.Get() < 0)
        RaiseWithSystemError("Can't create \"" + name + "\"");
    std::vector<char> buffer(CopyBufferSize);
    uint64_t copied = 0;
    for (;;) {
        const ssize_t got = read(from, buffer.data(), buffer.size());
        // A stream may keep a reader waiting for ever: Ctrl+C ends the wait.
        if (got < 0 && errno == EINTR) {
            ThrowIfInterrupted();
            continue;
        }
        if (got < 0)
            RaiseWithSystemError("Failed to read " + source);
        if (got == 0)
            break;
        copied += uint64_t(got);
        // The limit is checked before the chunk that crosses it is written, so the file never
        // holds more than `limit` bytes. The message rounds down to whole GiB: a limit of 4 GiB
        // reads "4 GiB".
        if (copied > limit)
            throw Error(source + " holds more than " + std::to_string(limit >> 30) +
                        " GiB, the most that is read from a stream; save it to a file first");
        // write may take fewer bytes than asked, so the loop writes the rest of the chunk. A
        // return of 0 is reported as ENOSPC because it carries no errno of its own.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = write(file.Get(), buffer.data() + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                RaiseWithSystemError("Can't write \"" + name + "\"", put < 0 ? errno : ENOSPC);
            done += put;
        }
    }
}

void CopyStream(const std::string& source, const std::string& name, uint64_t limit)
{
    if (source == "-") {
        CopyDescriptor(STDIN_FILENO, "the standard input", name, limit);
        return;
    }
    // Opening a FIFO waits for its writer; Ctrl+C ends the wait.
    const Descriptor from(open(source.c_str(), O_RDONLY | O_CLOEXEC));
    // When the open was ended by a signal, ThrowIfInterrupted raises if it was Ctrl+C; any other
    // failure falls through to the open error below.
    if (from.Get() < 0 && errno == EINTR)
        ThrowIfInterrupted();
    if (from.Get() < 0)
        RaiseWithSystemError("Can't open \"" + source + "\"");
    CopyDescriptor(from.Get(), "\"" + source + "\"", name, limit);
}

bool IsTerminalOutput(const std::ostream& out)
{
    // Only std::cout counts; any other stream is taken as not a terminal, even one that writes to
    // a terminal.
    return &out == &std::cout && isatty(STDOUT_FILENO) == 1;
}

int64_t CopyFileTo(const std::string& name, std::ostream& out)
{
    const Descriptor file(open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0)
        RaiseWithSystemError("Can't read \"" + name + "\"");
    std::vector<char> buffer(CopyBufferSize);
    int64_t copied = 0;
    for (;;) {
        const ssize_t got = read(file.Get(), buffer.data(), buffer.size());
        // A regular file's read is simply retried after EINTR; only the stream copy checks for
        // Ctrl+C.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            RaiseWithSystemError("Can't read \"" + name + "\"");
        if (got == 0)
            break;
        out.write(buffer.data(), got);
        copied += got;
    }
    // The output is flushed and checked before the count is returned, so a failed write is never
    // reported as bytes copied.
    FlushOutput(out);
    return copied;
}

void FlushOutput(std::ostream& out)
{
    out.flush();
    // The stream's failure state is sticky, so a write that failed before this flush also raises
    // here.
    if (!out)
        throw Error("Failed to write the output");
}

} // namespace zefrin
