#include "CueSplitter.h"

#include "CueFiles.h"
#include "CueSheetGenerator.h"
#include "TrackTags.h"
#include "core/Errors.h"
#include "core/NewFile.h"
#include "core/SourceFile.h"
#include "edit/FileWriter.h"
#include "edit/SaveCommands.h"
#include "edit/TrimFigures.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace zefrin {

namespace {

namespace fs = std::filesystem;

constexpr uint32_t LimitedTrackSeconds = 30;

// The bytes of the cue sheet that the ID3v2 tag carries, read from the file itself; empty
// when the tag has none.
std::string EmbeddedCueSheet(const StreamModel& model, const EngineContext& context,
                             const std::string& fileName)
{
    const TID3v2& tag = model.Id3v2;
    if (tag.TotalSize <= 0 || tag.GeobLength <= 0)
        return {};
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
    return std::string(reinterpret_cast<const char*>(source.View + offset), size_t(tag.GeobLength));
}

// Writes the cue sheet that the ID3v2 tag carries to cueName. True when the file was made
// here (and so must go again); false when the tag has none or a file of that name appeared
// meanwhile.
bool ExtractEmbeddedCueSheet(const StreamModel& model, const EngineContext& context,
                             const std::string& fileName, const std::string& cueName)
{
    const std::string sheet = EmbeddedCueSheet(model, context, fileName);
    if (sheet.empty())
        return false;
    return WriteNewFile(cueName, reinterpret_cast<const uint8_t*>(sheet.data()), sheet.size(),
                        context.Texts, context.SyncNewFiles);
}

// The cover picture of the source's ID3v2 tag as the tracks' tags carry it; empty when the
// tracks get no tag, the source has no picture, or its tags are dropped from saves.
std::vector<uint8_t> SourcePicture(const StreamModel& model, const SettingsRecord& settings,
                                   const std::string& fileName)
{
    const TID3v2& tag = model.Id3v2;
    if (settings.CheckBoxCueTagTracks == 0 || tag.TotalSize <= 0 || model.TagsKept == 0)
        return {};
    std::ifstream in(fileName, std::ios::binary);
    std::vector<uint8_t> bytes(size_t(tag.TotalSize));
    in.seekg(model.Info.RiffHeaderSize);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())))
        return {};
    return CoverPictureFrame(bytes.data(), bytes.size());
}

// The tags of track `index` into the writer's parameters: none without CheckBoxCueTagTracks,
// no ID3v2 tag in front of a WAV header (as a save puts none there).
void SetTrackTags(WriteParameters& parameters, const CueSheet& sheet, size_t index,
                  const std::vector<uint8_t>& picture, const StreamModel& model,
                  const SettingsRecord& settings, const EditState& state,
                  const std::string& trackName)
{
    parameters.OwnId3v2.clear();
    parameters.WriteOwnId3v1 = false;
    if (settings.CheckBoxCueTagTracks == 0)
        return;
    if (!SaveAsWav(model, settings, state))
        parameters.OwnId3v2 = TrackId3v2Tag(sheet, index, picture);
    if (TrackGetsId3v1(model, settings)) {
        parameters.WriteOwnId3v1 = true;
        parameters.OwnId3v1 = TrackId3v1Record(sheet, index, settings, trackName);
    }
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
        m_made = mkdir(path.c_str(), 0777) == 0;
        if (!m_made && errno != EEXIST)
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
    // The folder did not exist before: a split that fails takes it away again.
    bool Made() const { return m_made; }

  private:
    int m_handle = -1;
    bool m_made = false;
};

// The tracks whose names are taken in the album folder (by anything: a file, a link).
std::vector<std::string> ExistingTracks(const SplitPlan& plan, int folder)
{
    std::vector<std::string> existing;
    for (const PlannedTrack& track : plan.Tracks) {
        struct stat st
        {
        };
        if (fstatat(folder, track.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            existing.push_back(track.Name);
    }
    return existing;
}

std::string TwoDigits(int number)
{
    return std::to_string(100 + number % 100).substr(1);
}

// The name of a track after the pattern of SplitNaming, without the extension.
std::string PatternName(const std::string& pattern, const CueTrack& track, const CueSheet& sheet)
{
    std::string name;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            name += pattern[i];
            continue;
        }
        switch (pattern[++i]) {
        case 'n':
            name += TwoDigits(track.Number);
            break;
        case 'p':
            name += track.Performer.empty() ? sheet.AlbumPerformer : track.Performer;
            break;
        case 't':
            name += track.Title;
            break;
        case 'a':
            name += sheet.AlbumTitle;
            break;
        case '%':
            name += '%';
            break;
        default:
            name += '%';
            name += pattern[i];
            break;
        }
    }
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos)
        return TwoDigits(track.Number);
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

// The extension the reader gave the default names: ".mp3" or ".wav".
std::string TrackExtension(const CueTrack& track)
{
    const size_t dot = track.Name.find_last_of('.');
    return dot == std::string::npos ? std::string() : track.Name.substr(dot);
}

SplitPlan PlanTracks(const CueSheet& sheet, const StreamModel& model, const EngineContext& context,
                     const EditState& state, const std::string& fileName, const SplitNaming& naming,
                     const std::vector<uint8_t>& picture, SplitPlan plan)
{
    if (sheet.Tracks.empty())
        throw Error(FormatText(context.Texts.CueSheetHasNoTrack, {plan.CueName}));
    if (naming.Folder.empty()) {
        plan.OutputFolder = OutputFolderFor(sheet, model, fileName);
    } else {
        plan.OutputFolder = naming.Folder;
        if (plan.OutputFolder.back() != '/')
            plan.OutputFolder += '/';
    }

    const SettingsRecord& settings = context.Settings;
    const int32_t n = model.Info.FrameCount;
    // A track is its frames alone: the incomplete tail after the last frame is not copied,
    // so the figures that the WAV header and the seek frame take their sizes from must not
    // count it either.
    SettingsRecord trackSettings = settings;
    trackSettings.CheckBoxRemoveLastFrame = -1;
    // Tracks carry none of the source's tags (TrackWriterParameters), only their own.
    trackSettings.RadioButtonID3Remove = 0;
    trackSettings.CheckBoxKeepID3v2 = 0;
    const int64_t trailingTags = int64_t(model.Info.ApeSize) + model.Info.LyricsSize;
    EditState figures = state;
    figures.FileOpen = true;
    for (size_t i = 0; i < sheet.Tracks.size(); ++i) {
        const CueTrack& track = sheet.Tracks[i];
        int32_t start = track.StartFrame;
        const int32_t next = i + 1 < sheet.Tracks.size() ? sheet.Tracks[i + 1].StartFrame : n;
        int32_t length = next - start;
        if (settings.RadioGroupCueSplit == 1) {
            const auto limit = int32_t(SecondsToFrames(model.Info.Reference, LimitedTrackSeconds));
            if (limit < length) {
                start += (length - limit) / 2;
                length = limit;
            }
        }
        PlannedTrack planned;
        planned.Begin = start;
        planned.End = n - length - start;
        planned.Name = track.Name;
        if (!naming.Pattern.empty()) {
            const std::string extension = TrackExtension(track);
            planned.Name = ShortenedName(
                SanitizeFileName(PatternName(naming.Pattern, track, sheet) + extension),
                extension.size());
        }
        // Two tracks of one name would leave only the later one.
        for (const PlannedTrack& earlier : plan.Tracks) {
            if (earlier.Name == planned.Name)
                throw Error(FormatText(context.Texts.CueTrackNamesClash, {planned.Name}));
        }
        UpdateDiskSpaceSavingDisplay(figures, model, trackSettings, planned.Begin, planned.End);
        planned.OutputFrameCount = figures.OutputFrameCount;
        WriteParameters tags;
        SetTrackTags(tags, sheet, i, picture, model, settings, state, planned.Name);
        // A track's WAV header is the program's own, without the source's chunks.
        const int64_t wavChunks = PredictedWavBytes(model, trackSettings, figures, true) -
                                  PredictedWavBytes(model, trackSettings, figures, false);
        planned.PredictedSize = figures.PredictedSize - trailingTags - wavChunks +
                                int64_t(tags.OwnId3v2.size()) +
                                (tags.WriteOwnId3v1 ? int64_t(tags.OwnId3v1.size()) : 0);
        plan.Tracks.push_back(planned);
    }
    return plan;
}

// Gives every written track its name. Should one fail (a name taken meanwhile, an error of
// the file system), the tracks that took a name that was free before are removed again; a
// track that replaced a file (--force, the question answered Yes) cannot bring it back.
void CommitTracks(std::vector<std::unique_ptr<NewFile>>& written, const SplitPlan& plan, int folder,
                  bool replace, const MessageTexts& texts, SplitResult& result)
{
    std::vector<std::string> taken; // names that were free and hold a track now
    try {
        for (size_t i = 0; i < written.size(); ++i) {
            const std::string& name = plan.Tracks[i].Name;
            struct stat st
            {
            };
            const bool existed = fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
            if (replace)
                written[i]->Commit();
            else if (!written[i]->CommitWithoutReplacing())
                throw Error(FormatText(texts.OutputExists, {result.OutputFolder + name}));
            if (!existed)
                taken.push_back(name);
        }
    } catch (...) {
        for (const std::string& name : taken)
            unlinkat(folder, name.c_str(), 0);
        throw;
    }
    for (size_t i = 0; i < written.size(); ++i)
        result.Files.push_back(result.OutputFolder + plan.Tracks[i].Name);
}

void SplitTracks(StreamModel& model, const EngineContext& context, EditState& state,
                 const std::string& fileName, const CueSheet& sheet,
                 const std::vector<uint8_t>& picture, const SplitPlan& plan,
                 const SplitControls& controls, int folder, bool replace, SplitResult& result,
                 std::optional<std::pair<int32_t, int32_t>>* lastPoints)
{
    const SettingsRecord& settings = context.Settings;
    SettingsRecord trackSettings = settings;
    trackSettings.CheckBoxRemoveLastFrame = -1;

    int32_t begin = -1;
    int32_t end = -1;
    // A split is all or nothing: every track is written whole, still without its name, and
    // only when the last one is complete do they all take their names.
    std::vector<std::unique_ptr<NewFile>> written;
    try {
        for (size_t i = 0; i < plan.Tracks.size(); ++i) {
            const PlannedTrack& track = plan.Tracks[i];
            begin = track.Begin;
            end = track.End;
            if (lastPoints != nullptr)
                *lastPoints = std::make_pair(begin, end);
            UpdateDiskSpaceSavingDisplay(state, model, trackSettings, begin, end);

            EditControls edit;
            edit.Begin = begin;
            edit.End = end;
            edit.Amplification = controls.Amplification;
            edit.FadeIn = controls.FadeIn;
            edit.FadeOut = controls.FadeOut;
            WriteParameters parameters;
            ZEFRIN_ASSERT("UnitMain",
                          TrackWriterParameters(parameters, model, trackSettings, state, fileName,
                                                result.OutputFolder + track.Name, folder,
                                                track.Name, edit));
            parameters.ReplaceExisting = replace;
            parameters.Uncommitted = &written;
            SetTrackTags(parameters, sheet, i, picture, model, settings, state, track.Name);
            WriteEditedFile(model, context, state, parameters);
        }
        CommitTracks(written, plan, folder, replace, context.Texts, result);
    } catch (...) {
        if (begin >= 0)
            UpdateDiskSpaceSavingDisplay(state, model, settings, begin, end);
        throw;
    }
    // The trimming points stay at the last track's, with the figures the window shows for
    // them.
    if (!plan.Tracks.empty())
        UpdateDiskSpaceSavingDisplay(state, model, settings, begin, end);
}

} // namespace

SplitPlan PlanSplit(const StreamModel& model, const EngineContext& context, const EditState& state,
                    const std::string& fileName, const SplitNaming& naming)
{
    if (model.Info.FrameCount <= 0)
        throw Error(context.Texts.SplitNeedsOpenedFile);
    SplitPlan plan;
    plan.CueName = CueSheetName(fileName);
    std::error_code error;
    std::string text;
    if (fs::exists(plan.CueName, error)) {
        text = ReadTextFile(plan.CueName, context.Texts);
    } else {
        text = EmbeddedCueSheet(model, context, fileName);
        if (text.empty())
            return plan;
        plan.CueFromTag = true;
    }
    plan.Found = true;
    const CueSheet sheet = ParseCueSheet(text, model, context.Settings, state, context.Texts);
    return PlanTracks(sheet, model, context, state, fileName, naming,
                      SourcePicture(model, context.Settings, fileName), plan);
}

SplitResult SplitByCueSheet(StreamModel& model, const EngineContext& context, EditState& state,
                            const std::string& fileName, const SplitControls& controls,
                            const SplitNaming& naming, const ReplaceTracksQuestion& replaceTracks,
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

    // Once tracks are being written, a failure takes back whatever the split made.
    bool writing = false;
    bool folderMade = false;
    const auto undo = [&] {
        if (result.CueFromTag)
            unlink(result.CueName.c_str());
        if (folderMade)
            rmdir(result.OutputFolder.c_str());
    };
    try {
        const CueSheet sheet =
            ReadCueSheet(result.CueName, model, context.Settings, state, context.Texts);
        SplitPlan plan;
        plan.CueName = result.CueName;
        const std::vector<uint8_t> picture = SourcePicture(model, context.Settings, fileName);
        plan = PlanTracks(sheet, model, context, state, fileName, naming, picture, plan);
        result.OutputFolder = plan.OutputFolder;
        // One level only; an existing folder is used as it is.
        const OutputFolderHandle folder(result.OutputFolder, context.Texts);
        folderMade = folder.Made();
        bool replace = !replaceTracks;
        if (replaceTracks) {
            const std::vector<std::string> existing = ExistingTracks(plan, folder.Handle());
            replace = !existing.empty();
            if (replace && !replaceTracks(existing))
                result.Declined = true;
        }
        writing = !result.Declined;
        if (writing)
            SplitTracks(model, context, state, fileName, sheet, picture, plan, controls,
                        folder.Handle(), replace, result, lastPoints);
    } catch (const SystemError& failure) {
        undo();
        if (!writing)
            throw;
        throw SystemError(failure.what() + ("\n" + context.Texts.SplitUndone),
                          failure.ErrorNumber());
    } catch (const Error& failure) {
        undo();
        if (!writing)
            throw;
        throw Error(failure.what() + ("\n" + context.Texts.SplitUndone));
    } catch (...) {
        undo();
        throw;
    }
    // A folder made for a split that wrote nothing (answered No) goes again as well.
    folderMade = folderMade && result.Files.empty();
    undo();
    return result;
}

} // namespace zefrin
