// "-" as a file operand or as -o OUT: the engine works on files it can map and rename into
// place, so standard input is first copied into a temporary file, and an output for standard
// output is written to a temporary file that is then copied out. The temporary files live in
// a private folder that goes with its owner, on failure as well.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace zefrin {

// A new private folder under $TMPDIR (else /tmp), removed with everything in it.
class TemporaryFolder
{
  public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // `name` inside the folder.
    std::string PathOf(const std::string& name) const;

  private:
    std::string m_path;
};

// Copies the whole of what `from` gives into the new file `name`; `source` names it in
// messages. Raises Error when it gives more than `limit` bytes, SystemError when it cannot be
// read or the copy cannot be written.
void CopyDescriptor(int from, const std::string& source, const std::string& name, uint64_t limit);

// Copies the whole of the stream `source` ("-": standard input; else a FIFO or the like) into
// the new file `name`, as CopyDescriptor does.
void CopyStream(const std::string& source, const std::string& name, uint64_t limit);

// Whether `out` is the standard output and that is a terminal: no place for audio bytes.
bool IsTerminalOutput(const std::ostream& out);

// Flushes a command's output. A full disk or a closed pipe must not pass for a complete
// report or file: raises Error "Failed to write the output" when the stream has failed.
void FlushOutput(std::ostream& out);

// Copies the file `name` to `out`; returns the bytes copied. Raises Error when either side
// fails.
int64_t CopyFileTo(const std::string& name, std::ostream& out);

} // namespace zefrin
