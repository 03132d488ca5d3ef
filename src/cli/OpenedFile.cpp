#include "OpenedFile.h"

#include "TextFormatter.h"
#include "core/Errors.h"
#include "platform/Mp3FrameDecoder.h"

#include <filesystem>
#include <sys/stat.h>

namespace zefrin {

namespace {

// The file to open for `fileName`, standard input copied into `folder` first.
std::string FileToOpen(const std::string& fileName, std::unique_ptr<TemporaryFolder>& folder)
{
    std::string path = fileName;
    if (fileName == "-") {
        folder = std::make_unique<TemporaryFolder>();
        path = folder->PathOf("stdin.mp3");
        CopyStandardInput(path);
    }
    // An empty file cannot be mapped; that it is empty is what the user needs to hear.
    struct stat st
    {
    };
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
        throw Error("The file is empty");
    return path;
}

} // namespace

bool ForcedQuestions::Confirm(Question question, const std::string& text)
{
    const bool replacing =
        question == Question::ReplaceCueSheet || question == Question::ReplaceTracks;
    if (replacing && !m_force)
        m_declined = text;
    return !replacing || m_force;
}

void ForcedQuestions::Warn(const std::string& text)
{
    WriteWarning(m_err, text);
}

void ForcedQuestions::RaiseIfDeclined() const
{
    if (m_declined.empty())
        return;
    // "... Replace it?" becomes a statement with the option that answers Yes.
    std::string text = m_declined;
    const size_t question = text.rfind(". ");
    if (question != std::string::npos && text.back() == '?')
        text.resize(question);
    throw Error(text + "; nothing was written (--force replaces)");
}

void MakeOutputFolder(const std::string& folder, const MessageTexts& texts)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error && !std::filesystem::is_directory(folder, error))
        error = std::make_error_code(std::errc::not_a_directory);
    if (error)
        throw Error(FormatText(texts.CantCreateFolder, {folder}) + " - " + error.message());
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
            Pump.Finish();
            WriteWarning(err, "another save of this file is running; waiting for it to end");
        });
    Pump.StartTask("Reading");
    Session.Open(FileToOpen(fileName, m_standardInput), Opening, OpeningSteps::None);
    Pump.Finish();
}

} // namespace zefrin
