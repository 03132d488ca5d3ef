#include "OpenedFile.h"

#include "core/Errors.h"
#include "platform/Mp3FrameDecoder.h"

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

OpenedFile::OpenedFile(const std::string& fileName, const SettingsRecord& settings,
                       std::ostream& err, bool progress, uint32_t capacity)
    : FileName(fileName)
    , Pump(err, progress)
    , Session(settings, Texts, Pump, std::make_unique<Mp3FrameDecoder>(), capacity)
{
    Pump.StartTask("Reading");
    Session.Open(FileToOpen(fileName, m_standardInput), Opening, OpeningSteps::None);
    Pump.Finish();
}

} // namespace zefrin
