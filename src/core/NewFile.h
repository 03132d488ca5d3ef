// A new output file that appears under its final name only when it is complete.
//
// The bytes go to a file without a name (O_TMPFILE) or, where the file system has no such
// files, to a hidden temporary name in the same folder, made with O_EXCL. Commit renames it
// over the final name in one step: an older file of that name stays as it was until then, and a
// symbolic link planted at the name is replaced, never written through. A name held by anything
// else than a regular file or a link (a device, a FIFO, a socket, a folder) is never replaced: the
// constructor and Commit refuse it with `failure` + " - " + `notRegular`. Anything short of Commit
// removes what was written.
//
// Where the rename replaces a file, the user's copy is at stake: the file is synced before
// the rename and its folder after it, so that a crash leaves the old bytes or the new ones.
// A free name is taken without syncing, as cp does (a kill still leaves all or nothing);
// SyncEvenWhenNew asks for the sync there too.
//
// A process killed before Commit leaves nothing behind with O_TMPFILE; a hidden temporary
// name carries the process number, and the next new file of the same name in that folder
// removes those whose process is gone (and that belong to the same user).
#pragma once

#include <fcntl.h>
#include <string>
#include <sys/types.h>

namespace zefrin {

class NewFile
{
  public:
    // `folder` is an open folder that `name` is relative to, or AT_FDCWD for a path.
    // `failure` is the text every failure raises, followed by " - " and the system's text;
    // `notRegular` stands for the system's text when the name holds no regular file.
    NewFile(int folder, const std::string& name, std::string failure, std::string notRegular,
            mode_t mode = 0666);
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // What the constructor refuses, checked without making anything: a name held by no
    // regular file, and a folder that is missing or may not be written. For a dry run.
    static void CheckPlace(int folder, const std::string& name, const std::string& failure,
                           const std::string& notRegular);

    int Handle() const { return m_handle; }

    void SyncEvenWhenNew(bool sync) { m_syncAlways = sync; }

    // Writes all of `size` bytes at the current position.
    void Write(const void* data, size_t size);

    // Flushes the file and puts it under its final name, replacing what had that name.
    void Commit();
    // The same, but never replaces: false (and nothing kept) when the name is taken.
    bool CommitWithoutReplacing();
    // Removes what was written; the final name is untouched.
    void Discard();

  private:
    bool Publish(bool replace);
    void RefuseNonRegularName() const;
    void MakeNamedTemporary(mode_t mode);
    std::string Folder() const; // the folder of the name, "." for a bare name
    std::string TemporaryCandidate() const;
    void RemoveStaleTemporaries() const;

    int m_folder;
    std::string m_name;    // the final name, relative to m_folder
    std::string m_failure; // the text failures raise
    std::string m_notRegular;
    std::string m_tempName; // relative to m_folder; empty while the file has no name
    int m_handle = -1;
    bool m_syncAlways = false;
};

// The prefix of the hidden temporary names of `finalName` (its last component): they are
// this prefix, the process number, '-' and six random characters.
std::string TemporaryNamePrefix(const std::string& finalName);

} // namespace zefrin
