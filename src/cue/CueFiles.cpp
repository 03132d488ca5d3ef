/*
 * Reads and writes the small text files. WriteTextFile and WriteNewFile both write through a
 * NewFile. Only after the whole write do they either Commit, which replaces the name, or
 * CommitWithoutReplacing, which reports false when the name is already taken. ReadTextFile opens
 * only a regular file and applies the size limit twice: first to the size the open reports, then
 * to the bytes actually read.
 */
#include "CueFiles.h"

#include "core/Errors.h"
#include "core/NewFile.h"
#include "core/SourceFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zefrin {

namespace {

constexpr size_t ReadChunk = 65536;

std::string CreateFailure(const std::string& name, const MessageTexts& texts)
{
    return FormatText(texts.CantCreateNamedFile, {name});
}

} // namespace

void WriteTextFile(const std::string& name, const std::string& text, const MessageTexts& texts,
                   bool replace, bool syncNew)
{
    // The creation failure text is built in advance and handed to NewFile, which raises it.
    NewFile file(AT_FDCWD, name, CreateFailure(name, texts), texts.NotRegularFile);
    file.SyncEvenWhenNew(syncNew);
    file.Write(text.data(), text.size());
    if (replace)
        file.Commit();
    else if (!file.CommitWithoutReplacing())
        throw Error(FormatText(texts.OutputExists, {name}));
}

bool WriteNewFile(const std::string& name, const uint8_t* data, size_t size,
                  const MessageTexts& texts, bool syncNew)
{
    NewFile file(AT_FDCWD, name, CreateFailure(name, texts), texts.NotRegularFile);
    file.SyncEvenWhenNew(syncNew);
    file.Write(data, size);
    return file.CommitWithoutReplacing();
}

std::string ReadTextFile(const std::string& name, const MessageTexts& texts, size_t limit)
{
    // The same failure text serves for a failed open and a failed read.
    const std::string failure = texts.MessageStrings[MessageStringOpenFailed] + " \"" + name + "\"";
    // Only a regular file: a pipe or a device at the name would block or never end.
    struct stat st
    {
    };
    const int handle = OpenRegularFile(name, false, failure, texts, &st);
    const std::string tooLarge =
        FormatText(texts.FileTooLargeToRead, {name, std::to_string(limit / 1024)});
    // An oversized file is refused from its reported size before any byte is read; the handle is
    // closed first.
    if (uint64_t(st.st_size) > limit) {
        close(handle);
        throw Error(tooLarge);
    }
    std::string text;
    char buffer[ReadChunk];
    for (;;) {
        const ssize_t got = read(handle, buffer, sizeof buffer);
        // An interrupted read is retried. Any other error closes the handle before raising, so no
        // descriptor is left open.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            close(handle);
            RaiseWithSystemError(failure, error);
        }
        if (got == 0)
            break;
        text.append(buffer, size_t(got));
        // A file that grows while it is read is held to the same limit.
        if (text.size() > limit) {
            close(handle);
            throw Error(tooLarge);
        }
    }
    close(handle);
    return text;
}

} // namespace zefrin
