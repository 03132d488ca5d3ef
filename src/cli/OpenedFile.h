// One file opened for a command of zefrin-cli: the settings and texts it runs with, the
// progress line, and the editing session (with the libmpg123 decoder) that holds the file.
// The command line takes the settings as given, so the window's steps after an opening
// (silence detection, normalisation) do not run; the warnings of the opening are kept.
#pragma once

#include "CliEventPump.h"
#include "CommandLineTexts.h"
#include "StandardStreams.h"
#include "session/EditSession.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zefrin {

// The questions of a command line that asks nobody: a file in the way is replaced only when
// the user said so (--force); otherwise the command stops with the question's text and the
// option that would answer it. Warnings go to stderr, naming `file`.
class ForcedQuestions final : public SessionQuestions
{
  public:
    ForcedQuestions(bool force, std::ostream& err, std::string file = {})
        : m_force(force)
        , m_err(err)
        , m_file(std::move(file))
    {
    }
    bool Confirm(Question question, const std::string& text) override;
    void Warn(const std::string& text) override;
    // Raises the refusal when a question was answered No.
    void RaiseIfDeclined() const;

  private:
    bool m_force;
    std::ostream& m_err;
    std::string m_file;
    std::string m_declined; // the question answered No
};

// Makes the folder `folder` of an output and the folders above it, as needed. Raises Error
// (CantCreateFolder with the system's text) when it cannot be made or is no folder.
void MakeOutputFolder(const std::string& folder, const MessageTexts& texts);

// Checks, making nothing, that MakeOutputFolder could make `folder`: the nearest of it and
// the folders above it that exists is a folder that may be written. Raises what
// MakeOutputFolder would raise.
void CheckOutputFolderCanBeMade(const std::string& folder, const MessageTexts& texts);

// Whether `fileName` is read as a stream, copied whole before it is opened: "-" (standard
// input), a FIFO or a socket (a process substitution such as <(curl ...)).
bool IsStreamInput(const std::string& fileName);

// The most a stream input may hold: what is read beyond it is refused, so that an endless
// stream cannot fill the temporary folder.
inline constexpr uint64_t StreamInputLimit = uint64_t(4) << 30;

// What an opening of the command line leaves out or adds.
struct OpeningChoices
{
    bool JudgeEnding = true;   // decode the last frames to judge the ending
    bool SyncNewFiles = false; // --sync: new outputs are synced as well
    // save --in-place: the file is locked for saving before it is read (EditSession::
    // SetHoldSaveLock); a wait for another save is said on the error stream.
    bool HoldSaveLock = false;
};

class OpenedFile
{
  private:
    // Declared first, so that the copy of standard input outlives the session that maps it.
    std::unique_ptr<TemporaryFolder> m_standardInput;

  public:
    // Opens and analyses `fileName` (a stream input: a copy of it, removed again with this
    // object); `capacity` 0 sizes the frame table to the file. Failures raise Error; an empty
    // file is refused as such.
    OpenedFile(const std::string& fileName, const SettingsRecord& settings, std::ostream& err,
               bool progress, uint32_t capacity = 0, OpeningChoices choices = {});
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    const std::string FileName;
    const MessageTexts Texts = CommandLineTexts();
    CliEventPump Pump;
    EditSession Session;
    AgreeingQuestions Opening; // the warnings of the opening
};

} // namespace zefrin
