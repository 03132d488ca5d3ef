/*
 * Opens one input file for a command. A stream input ("-", a FIFO or a socket) is first copied
 * into a temporary folder. An empty regular file is refused before the session opens it. The
 * constructor sets the session up from OpeningChoices and then opens the file inside a "Reading"
 * progress task. ForcedQuestions answers replacement questions from --force and keeps the last
 * refused text for RaiseIfDeclined. The folder helpers either make an output folder or only check
 * that its nearest existing ancestor is a writable folder.
 */
#include "OpenedFile.h"

#include "TextFormatter.h"
#include "core/Errors.h"
#include "platform/Mp3FrameDecoder.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace zefrin {

namespace {

// The file to open for `fileName`, a stream input copied into `folder` first under its own
// last name, so that Save As into a folder proposes that name.
std::string FileToOpen(const std::string& fileName, std::unique_ptr<TemporaryFolder>& folder)
{
    std::string path = fileName;
    if (IsStreamInput(fileName)) {
        folder = std::make_unique<TemporaryFolder>();
        const std::string name = std::filesystem::path(fileName).filename().string();
        // "-", an empty last name or one starting with '.' becomes "stdin.mp3"; "/dev/fd/63" keeps
        // "63".
        path =
            folder->PathOf(fileName == "-" || name.empty() || name[0] == '.' ? "stdin.mp3" : name);
        CopyStream(fileName, path, StreamInputLimit);
    }
    // An empty file cannot be mapped; that it is empty is what the user needs to hear.
    struct stat st
    {
    };
    // Only a regular file of size zero is refused here; a failed stat falls through to the
    // opening.
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
        throw Error("The file is empty");
    return path;
}

} // namespace

bool ForcedQuestions::Confirm(Question question, const std::string& text)
{
    const bool replacing =
        question == Question::ReplaceCueSheet || question == Question::ReplaceTracks;
    // Only replacement questions are refused without --force, and each refusal overwrites the
    // stored text; every other question is answered Yes.
    if (replacing && !m_force)
        m_declined = text;
    return !replacing || m_force;
}

void ForcedQuestions::Warn(const std::string& text)
{
    WriteWarning(m_err, m_file, text);
}

void ForcedQuestions::RaiseIfDeclined() const
{
    if (m_declined.empty())
        return;
    // "... Replace it?" becomes a statement with the option that answers Yes.
    std::string text = m_declined;
    // For "X exists. Replace it?", the last ". " cuts the text to "X exists", which the thrown
    // message then extends.
    const size_t question = text.rfind(". ");
    if (question != std::string::npos && text.back() == '?')
        text.resize(question);
    throw Error(text + "; nothing was written (--force replaces)");
}

void MakeOutputFolder(const std::string& folder, const MessageTexts& texts)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // An existing non-folder at the path is reported as not_a_directory.
    if (!error && !std::filesystem::is_directory(folder, error))
        error = std::make_error_code(std::errc::not_a_directory);
    if (error)
        throw Error(FormatText(texts.CantCreateFolder, {folder}) + " - " + error.message());
}

void CheckOutputFolderCanBeMade(const std::string& folder, const MessageTexts& texts)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path existing = fs::path(folder).lexically_normal();
    // For "a/b/c" where only "a" exists, the loop climbs to "a"; a relative path with no existing
    // part ends empty and becomes ".".
    while (!existing.empty() && !fs::exists(existing, error))
        existing = existing.parent_path();
    if (existing.empty())
        existing = ".";
    std::error_code failure;
    if (!fs::is_directory(existing, error))
        failure = std::make_error_code(std::errc::not_a_directory);
    else if (!fs::is_directory(folder, error) && access(existing.c_str(), W_OK | X_OK) != 0)
        failure = std::error_code(errno, std::generic_category());
    if (failure)
        throw Error(FormatText(texts.CantCreateFolder, {folder}) + " - " + failure.message());
}

bool IsStreamInput(const std::string& fileName)
{
    struct stat st
    {
    };
    return fileName == "-" ||
           (stat(fileName.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)));
}

OpenedFile::OpenedFile(const std::string& fileName, const SettingsRecord& settings,
                       std::ostream& err, bool progress, uint32_t capacity, OpeningChoices choices)
    : FileName(fileName)
    , Pump(err, progress)
    , Session(settings, Texts, Pump, std::make_unique<Mp3FrameDecoder>(), capacity)
{
    Session.SetEndingJudged(choices.JudgeEnding);
    Session.SetSyncNewFiles(choices.SyncNewFiles);
    if (choices.HoldSaveLock)
        Session.SetHoldSaveLock(true, [this, &err] {
            // The progress line is ended first so the wait warning stands on a line of its own.
            Pump.Finish();
            WriteWarning(err, FileName,
                         "another save of this file is running; waiting for it to end");
        });
    Pump.StartTask("Reading");
    // FileToOpen fills m_standardInput, which is declared before Session and so is destroyed after
    // it.
    Session.Open(FileToOpen(fileName, m_standardInput), Opening, OpeningSteps::None);
    Pump.Finish();
}

} // namespace zefrin
