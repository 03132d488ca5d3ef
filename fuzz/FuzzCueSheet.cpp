// libFuzzer target over the cue sheet reader of the split: the input is the cue sheet's text,
// read by name as the split reads it. A zefrin::Error is the answer to a bad sheet; a crash, a
// sanitizer report, another exception or a sheet that breaks the reader's promises (at most 99
// tracks, starts rising and inside the file, names that are one file name) is a finding.
#include "core/Errors.h"
#include "core/FrameHeader.h"
#include "core/StreamModel.h"
#include "cue/CueFiles.h"
#include "cue/CueSheetGenerator.h"
#include "cue/CueSplitter.h"
#include "edit/EditState.h"
#include "settings/SettingsTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using namespace zefrin;

// The sheet goes to a file in memory, named through /proc so that the reader opens it by name
// like any other; one file serves every input.
const std::string& SheetName(int& fd)
{
    static int file = -1;
    static std::string name;
    if (file < 0) {
        file = ::memfd_create("fuzz.cue", MFD_CLOEXEC);
        if (file < 0)
            std::abort();
        name = "/proc/self/fd/" + std::to_string(file);
    }
    fd = file;
    return name;
}

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// The stream the sheet is read for, picked from the input's length so that the text stays a
// plain cue sheet: its reference header (which sets the frame duration) and its frame count.
void ShapeStream(StreamModel& model, size_t size)
{
    // MPEG-1 Layer III 44.1 kHz, MPEG-2 Layer III 22.05 kHz, MPEG-2.5 Layer III 8 kHz, MPEG-1
    // Layer II 48 kHz, MPEG-1 Layer I 32 kHz.
    static const uint32_t headers[] = {0x0090FBFF, 0x0050F3FF, 0x0018E3FF, 0x0094FDFF, 0x0098FFFF};
    static const int32_t counts[] = {0, 1, 2300, 100000, 2147483647};
    model.Info.Reference = FrameHeader{};
    if (!DecodeFrameHeader(model.Info.Reference, headers[size % 5]))
        std::abort();
    model.Info.FrameCount = counts[(size / 5) % 5];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > CueSheetSizeLimit)
        return 0;
    int fd = -1;
    const std::string& name = SheetName(fd);
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != ssize_t(size))
        std::abort();

    static StreamModel model(4);
    ShapeStream(model, size);
    static const SettingsRecord settings = DefaultSettings();
    const EditState state;
    try {
        static const MessageTexts texts;
        const CueSheet sheet = ReadCueSheet(name, model, settings, state, texts);
        Check(sheet.Tracks.size() <= size_t(MaxCueTracks));
        for (size_t k = 0; k < sheet.Tracks.size(); ++k) {
            const CueTrack& track = sheet.Tracks[k];
            Check(track.StartFrame >= 0 && track.StartFrame < model.Info.FrameCount);
            Check(k == 0 || sheet.Tracks[k - 1].StartFrame < track.StartFrame);
            Check(!track.Name.empty() && track.Name.size() <= 255);
            Check(track.Name.find('/') == std::string::npos);
            Check(track.Name.find('\0') == std::string::npos);
        }
    } catch (const zefrin::Error&) {
        // Refusing a sheet is a valid answer.
    }
    return 0;
}
