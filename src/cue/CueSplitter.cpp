#include "CueSplitter.h"

#include "CueFiles.h"
#include "CueSheetGenerator.h"
#include "core/Errors.h"
#include "core/SourceFile.h"
#include "edit/FileWriter.h"
#include "edit/SaveCommands.h"
#include "edit/TrimFigures.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace zefrin {

namespace {

namespace fs = std::filesystem;

constexpr uint32_t LimitedTrackSeconds = 30;

// Writes the cue sheet that the ID3v2 tag carries to cueName. True when the file was made
// here (and so must go again); false when the tag has none or a file of that name appeared
// meanwhile.
bool ExtractEmbeddedCueSheet(const StreamModel& model, const EngineContext& context,
                             const std::string& fileName, const std::string& cueName)
{
    const TID3v2& tag = model.Id3v2;
    if (tag.TotalSize <= 0 || tag.GeobLength <= 0)
        return false;
    SourceFile source;
    try {
        source = OpenAndMapFile(fileName, false, false, context.Texts);
    } catch (const Error&) {
        throw Error(FormatText(context.Texts.CouldNotOpen, {fileName}));
    }
    // The file may have changed since the tag was read; the object must lie inside it.
    const int64_t offset = int64_t(model.Info.RiffHeaderSize) + tag.GeobOffset;
    if (source.View == nullptr || offset < 0 || offset + tag.GeobLength > int64_t(source.Size))
        throw Error(FormatText(context.Texts.CouldNotOpen, {fileName}));
    return WriteNewFile(cueName, source.View + offset, size_t(tag.GeobLength), context.Texts);
}

std::string Joined(const std::string& performer, const std::string& title)
{
    if (performer.empty())
        return title;
    if (title.empty())
        return performer;
    return performer + " - " + title;
}

// The folder that receives the tracks, ending in '/'. Names from the cue sheet or the tag
// are made safe and always name a folder in the audio file's folder, also the album name of
// a cue sheet: the program's current directory is no place the user chose for the tracks,
// and a name from a file is never allowed to lead anywhere else.
std::string OutputFolderFor(const CueSheet& sheet, const StreamModel& model,
                            const std::string& fileName)
{
    const fs::path audio(fileName);
    std::string name;
    if (!sheet.AlbumTitle.empty() || !sheet.AlbumPerformer.empty())
        name = SanitizeFolderName(Joined(sheet.AlbumPerformer, sheet.AlbumTitle));
    const TID3v2& tag = model.Id3v2;
    if (name.empty() && tag.TotalSize > 0 && (!tag.Artist.empty() || !tag.Title.empty()))
        name = SanitizeFolderName(Joined(tag.Artist, tag.Title));
    const fs::path folder =
        name.empty() ? fs::path(audio).replace_extension() : audio.parent_path() / name;
    return folder.string() + "/";
}

// The album folder, made when missing (one level) and opened without following a link: the
// tracks are made in the folder itself, so a symbolic link planted at its name, or swapped
// in later, can never lead them elsewhere. A link there is refused.
class OutputFolderHandle
{
  public:
    OutputFolderHandle(const std::string& folder, const MessageTexts& texts)
    {
        std::string path = folder;
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        const std::string failure = FormatText(texts.CantCreateFolder, {path});
        if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
            RaiseWithSystemError(failure);
        m_handle = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (m_handle < 0) {
            const int error = errno;
            struct stat st
            {
            };
            if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
                throw Error(FormatText(texts.FolderIsSymbolicLink, {path}));
            RaiseWithSystemError(failure, error);
        }
    }
    ~OutputFolderHandle() { close(m_handle); }
    OutputFolderHandle(const OutputFolderHandle&) = delete;
    OutputFolderHandle& operator=(const OutputFolderHandle&) = delete;
    int Handle() const { return m_handle; }

  private:
    int m_handle = -1;
};

// The tracks whose names are taken in the album folder (by anything: a file, a link).
std::vector<std::string> ExistingTracks(const CueSheet& sheet, int folder)
{
    std::vector<std::string> existing;
    for (const CueTrack& track : sheet.Tracks) {
        struct stat st
        {
        };
        if (fstatat(folder, track.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            existing.push_back(track.Name);
    }
    return existing;
}

void SplitTracks(StreamModel& model, const EngineContext& context, EditState& state,
                 const std::string& fileName, const CueSheet& sheet, const SplitControls& controls,
                 int folder, bool replace, SplitResult& result,
                 std::optional<std::pair<int32_t, int32_t>>* lastPoints)
{
    const SettingsRecord& settings = context.Settings;
    const int32_t n = model.Info.FrameCount;
    // A track is its frames alone: the incomplete tail after the last frame is not copied,
    // so the figures that the WAV header and the seek frame take their sizes from must not
    // count it either.
    SettingsRecord trackSettings = settings;
    trackSettings.CheckBoxRemoveLastFrame = -1;

    int32_t begin = -1;
    int32_t end = -1;
    try {
        for (size_t i = 0; i < sheet.Tracks.size(); ++i) {
            int32_t start = sheet.Tracks[i].StartFrame;
            const int32_t next = i + 1 < sheet.Tracks.size() ? sheet.Tracks[i + 1].StartFrame : n;
            int32_t length = next - start;
            if (settings.RadioGroupCueSplit == 1) {
                const auto limit =
                    int32_t(SecondsToFrames(model.Info.Reference, LimitedTrackSeconds));
                if (limit < length) {
                    start += (length - limit) / 2;
                    length = limit;
                }
            }
            begin = start;
            end = n - length - start;
            if (lastPoints != nullptr)
                *lastPoints = std::make_pair(begin, end);
            UpdateDiskSpaceSavingDisplay(state, model, trackSettings, begin, end);

            EditControls track;
            track.Begin = begin;
            track.End = end;
            track.Amplification = controls.Amplification;
            track.FadeIn = controls.FadeIn;
            track.FadeOut = controls.FadeOut;
            WriteParameters parameters;
            ZEFRIN_ASSERT("UnitMain",
                          TrackWriterParameters(parameters, model, trackSettings, state, fileName,
                                                result.OutputFolder + sheet.Tracks[i].Name, folder,
                                                sheet.Tracks[i].Name, track));
            parameters.ReplaceExisting = replace;
            WriteEditedFile(model, context, state, parameters);
            result.Files.push_back(parameters.DestName);
        }
    } catch (...) {
        if (begin >= 0)
            UpdateDiskSpaceSavingDisplay(state, model, settings, begin, end);
        throw;
    }
    // The trimming points stay at the last track's, with the figures the window shows for
    // them.
    if (!sheet.Tracks.empty())
        UpdateDiskSpaceSavingDisplay(state, model, settings, begin, end);
}

} // namespace

SplitResult SplitByCueSheet(StreamModel& model, const EngineContext& context, EditState& state,
                            const std::string& fileName, const SplitControls& controls,
                            const ReplaceTracksQuestion& replaceTracks,
                            std::optional<std::pair<int32_t, int32_t>>* lastPoints)
{
    if (model.Info.FrameCount <= 0)
        throw Error(context.Texts.SplitNeedsOpenedFile);
    // The figures follow the trimming points of every track, as the window's do.
    state.FileOpen = true;

    SplitResult result;
    result.CueName = CueSheetName(fileName);
    std::error_code error;
    if (!fs::exists(result.CueName, error))
        result.CueFromTag = ExtractEmbeddedCueSheet(model, context, fileName, result.CueName);
    if (!fs::exists(result.CueName, error))
        return result;
    result.Found = true;

    try {
        const CueSheet sheet =
            ReadCueSheet(result.CueName, model, context.Settings, state, context.Texts);
        result.OutputFolder = OutputFolderFor(sheet, model, fileName);
        // One level only; an existing folder is used as it is.
        const OutputFolderHandle folder(result.OutputFolder, context.Texts);
        bool replace = !replaceTracks;
        if (replaceTracks) {
            const std::vector<std::string> existing = ExistingTracks(sheet, folder.Handle());
            replace = !existing.empty();
            if (replace && !replaceTracks(existing))
                result.Declined = true;
        }
        if (!result.Declined)
            SplitTracks(model, context, state, fileName, sheet, controls, folder.Handle(), replace,
                        result, lastPoints);
    } catch (...) {
        if (result.CueFromTag)
            unlink(result.CueName.c_str());
        throw;
    }
    if (result.CueFromTag)
        unlink(result.CueName.c_str());
    return result;
}

} // namespace zefrin
