/*
 * Fills WriteParameters for a Save or Save As and for the tracks of a split from the edit controls
 * and state, and gives the checks and name proposal around Save As: whether the destination is the
 * source itself, whether a WAV source would lose its header, and the proposed name.
 */
#include "SaveCommands.h"

#include "FileNameLength.h"
#include "TrimFigures.h"
#include "core/Errors.h"

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

namespace zefrin {

namespace {

std::string LowerExtension(const std::string& name)
{
    // A slash is searched too, so a dot in a folder name does not count: "/music.d/song" has no
    // extension.
    const size_t dot = name.find_last_of("./");
    if (dot == std::string::npos || name[dot] != '.')
        return {};
    std::string extension = name.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

// The name with its extension replaced (or added when it has none).
std::string WithExtension(const std::string& name, const std::string& extension)
{
    const size_t dot = name.find_last_of("./");
    if (dot == std::string::npos || name[dot] != '.')
        return name + extension;
    return name.substr(0, dot) + extension;
}

} // namespace

bool SaveWriterParameters(WriteParameters& out, const StreamModel& model,
                          const SettingsRecord& settings, const EditState& state,
                          const std::string& sourceName, const std::string& destName,
                          const std::string& editName, const EditControls& controls)
{
    const int32_t frameCount = model.Info.FrameCount;
    // Begin and End are frames cut from each end; End is compared with frameCount - Begin so the
    // sum cannot overflow.
    if (controls.Begin < 0 || controls.End < 0 || controls.Begin > frameCount ||
        controls.End > frameCount - controls.Begin)
        return false;
    out = WriteParameters{};
    out.SourceName = sourceName;
    out.DestName = destName;
    out.FollowDestLink = true;
    out.GainSteps = controls.Amplification;
    out.ShowProgressBar = true;
    out.FadeSpan = frameCount - controls.End - controls.Begin;
    out.ReservoirCarrier = state.SeamlessCarrier;
    // The carrier is counted among the seamless begin frames but is built, not copied, so it is
    // left out of the lead-in.
    out.LeadInFrames = state.SeamlessBeginFrames - (state.SeamlessCarrier ? 1 : 0);
    out.LeadOutFrames = state.SeamlessEndFrames;
    // Example: frameCount 1000, Begin 100, End 50 give FadeSpan 850; a lead-in of 2, lead-out of 1
    // and an included tail of 1 give CopyCount 854 and FirstFrame 98.
    out.CopyCount =
        out.LeadInFrames + out.FadeSpan + out.LeadOutFrames + state.IncludeIncompleteTail;
    out.FirstFrame = controls.Begin - out.LeadInFrames;
    out.FadeOutPosition = controls.FadeOut;
    out.FadeInPosition = controls.FadeIn;
    out.SilenceEndFrames = state.AddSilenceEndFrames;
    out.SilenceBeginFrames = state.AddSilenceBeginFrames;
    out.Cleanup = settings.CheckBoxCleanup != 0;
    out.KeepApe = true;
    out.KeepId3v2 = settings.CheckBoxKeepID3v2 != 0;
    out.WriteId3v1 = true;
    out.AllowSeekFrame = true;
    out.CloseAfterwards = settings.CheckBoxCloseAfterSave != 0;
    out.EditName = editName;
    return true;
}

bool TrackWriterParameters(WriteParameters& out, const StreamModel& model,
                           const SettingsRecord& settings, const EditState& state,
                           const std::string& sourceName, const std::string& destName,
                           int destFolder, const std::string& trackName,
                           const EditControls& controls)
{
    if (!SaveWriterParameters(out, model, settings, state, sourceName, destName, trackName,
                              controls))
        return false;
    out.DestFolder = destFolder;
    // A track's name is made by the program, so a link there is replaced rather than followed.
    out.FollowDestLink = false;
    out.KeepApe = false;
    // The source's chunks describe the whole recording (its title, its time reference).
    out.KeepWavChunks = false;
    out.KeepId3v2 = false;
    out.WriteId3v1 = false;
    out.CloseAfterwards = false;
    return true;
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first
    {
    };
    struct stat second
    {
    };
    // A name that cannot be looked up, as a Save As target not yet made, counts as a different
    // file.
    if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void CheckSaveAsTarget(const std::string& sourceName, const std::string& destName,
                       const MessageTexts& texts)
{
    // The names are not compared: another spelling, a link or a hard link of the source would
    // let the writer empty the file it is reading.
    if (SameFile(sourceName, destName))
        throw Error(texts.SaveAsOverwritesSource);
}

bool SaveWavWithoutHeaderQuestion(const std::string& sourceName, const StreamModel& model,
                                  const SettingsRecord& settings, const EditState& state)
{
    // Asked only when a .wav source with a RIFF header would be saved as plain MP3.
    return LowerExtension(sourceName) == ".wav" && !SaveAsWav(model, settings, state) &&
           model.Info.RiffHeaderSize > 0;
}

std::string ProposedSaveAsName(const std::string& editName, const StreamModel& model,
                               const SettingsRecord& settings, const EditState& state)
{
    std::string name = editName;
    if (settings.CheckBoxSaveAs_WithTime != 0) {
        const LengthInsertion inserted =
            InsertLengthIntoFileName(name, model.Info.Reference, uint32_t(state.OutputFrameCount));
        if (inserted.Done)
            name = inserted.NewName;
    }
    return WithExtension(name, SaveAsWav(model, settings, state) ? ".wav" : ".mp3");
}

} // namespace zefrin
