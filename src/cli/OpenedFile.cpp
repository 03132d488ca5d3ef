#include "OpenedFile.h"

#include "platform/Mp3FrameDecoder.h"

namespace zefrin {

OpenedFile::OpenedFile(const std::string& fileName, const SettingsRecord& settings,
                       std::ostream& err, bool progress, uint32_t capacity)
    : FileName(fileName)
    , Pump(err, progress)
    , Session(settings, Texts, Pump, std::make_unique<Mp3FrameDecoder>(), capacity)
{
    Session.Open(FileName, Opening, OpeningSteps::None);
    Pump.Finish();
}

} // namespace zefrin
