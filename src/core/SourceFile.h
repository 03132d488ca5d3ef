// Access to the opened file: the whole file mapped into memory (read-only for analysis,
// writable for changes in place), and five helpers for sequential access to an open
// descriptor that raise the program's errors with the system's text: a file that vanishes or
// shrinks under a command is the user's business, not an internal fault.
#pragma once

#include "FileIdentity.h"
#include "MessageTexts.h"

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace zefrin {

// One file mapped whole from offset 0. No descriptor survives the mapping: the view alone
// keeps it alive. Unmapping is the owner's job (the destructor, or Unmap()).
class SourceFile
{
  public:
    SourceFile() = default;
    SourceFile(SourceFile&& other) noexcept;
    SourceFile& operator=(SourceFile&& other) noexcept;
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    ~SourceFile();

    void Unmap();

    // True once a read of the view fell past the end of the file: another process shortened
    // it while it was mapped. Such reads see zero bytes instead of ending the program, and
    // whatever they produced must not be used.
    bool Shrunk() const;

    uint8_t* View = nullptr;
    uint64_t Size = 0;
    int64_t FileTimeSeconds = 0; // last-write time, when asked for
    int64_t FileTimeNanoseconds = 0;
    FileIdentity Identity; // with the time, when asked for

  private:
    friend SourceFile OpenAndMapFile(const std::string&, bool, bool, const MessageTexts&, bool);
    friend SourceFile OpenAndReadFile(const std::string&, bool, const MessageTexts&,
                                      std::vector<uint8_t>&, uint64_t);
    int m_guard = -1;        // the slot that catches reads past the end of the file
    bool m_borrowed = false; // View shows a caller's buffer: nothing to unmap
};

// Maps the existing file `name`. A failed open raises MessageStrings text 8 (writable) or
// text 9 + ' "name"' (read-only) + " - " + the system's text, and so does a name that is no
// regular file (a folder, a device, a pipe: opened without waiting, never read); an empty
// file or a failed mapping raises FailedToCreateFileMapping / FailedToMapViewOfFile likewise.
// With populate, every page is mapped at once (the scan reads them all); without, pages
// come as they are touched, or as PopulateRange asks.
SourceFile OpenAndMapFile(const std::string& name, bool writable, bool wantTime,
                          const MessageTexts& texts, bool populate = true);

// As OpenAndMapFile read-only and populated, except that a file of at most `limit` bytes is
// read into `buffer` (grown when needed, never shrunk), which the view then shows until the
// buffer changes. Many small files opened by several threads at once would otherwise change the
// address space they share twice a file, each change interrupting the other threads'
// processors. A file shortened while it is read raises FileChanged; it never looks Shrunk().
SourceFile OpenAndReadFile(const std::string& name, bool wantTime, const MessageTexts& texts,
                           std::vector<uint8_t>& buffer, uint64_t limit);

// Opens the existing regular file `name` for reading (or reading and writing) without waiting:
// a pipe would otherwise block the open until someone writes into it, and a device may never
// end. Returns the descriptor and, in *st, what fstat says of it. A failed open raises
// `failure` + " - " + the system's text; a folder raises the system's text for one, any other
// file that is not regular `failure` + " - " + NotRegularFile.
int OpenRegularFile(const std::string& name, bool writable, const std::string& failure,
                    const MessageTexts& texts, struct stat* st);

// Maps the pages of one range of a mapped file ahead of use (a hint: failures are ignored).
void PopulateRange(const SourceFile& file, uint64_t offset, uint64_t count);

// Sequential access to an open descriptor (POSIX file descriptor). A failure raises the
// text's FailedToSeekFile, FailedToTruncateFile, FailedToReadFile or FailedToWriteFile + " - "
// + the system's text; a read that meets the end of the file raises FileChanged (the file was
// shortened since its frames were found), a write that the disk does not take whole raises
// FailedToWriteFile with the system's text for a full disk.
void SeekFile(int handle, int64_t offset, const MessageTexts& texts);
void TruncateFile(int handle, const MessageTexts& texts);
void ReadExact(int handle, void* buffer, uint32_t count, const MessageTexts& texts);
// Reads up to `count` bytes at `offset` without moving the file position; fewer only at the
// end of the file. Returns how many were read.
uint32_t ReadAt(int handle, int64_t offset, void* buffer, uint32_t count,
                const MessageTexts& texts);
void WriteExact(int handle, const void* buffer, uint32_t count, const MessageTexts& texts);
void CloseFile(int handle);

} // namespace zefrin
