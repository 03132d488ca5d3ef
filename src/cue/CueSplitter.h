// Splitting the opened file into one file per track of its cue sheet — the one beside the
// file or the one embedded in its ID3v2 tag — each track written by the one writer with the
// current volume, fades, added silence and cleanup, into a folder named after the album, and
// tagged from the cue sheet (TrackTags.h) unless CheckBoxCueTagTracks is off.
#pragma once

#include "core/EngineContext.h"
#include "core/StreamModel.h"
#include "edit/EditState.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zefrin {

struct CueTrack
{
    std::string Name; // output file name, "03 Artist - Song.mp3"
    int32_t StartFrame = 0;
    int Number = 0;        // from 1
    std::string Performer; // the track's own PERFORMER and TITLE, as written
    std::string Title;
};

// Texts are UTF-8 whatever the sheet's own encoding (DecodeCueSheetText).
struct CueSheet
{
    std::vector<CueTrack> Tracks; // at most 99
    std::string AlbumTitle;
    std::string AlbumPerformer;
    // The REM lines that rippers write before the first FILE line.
    std::string Genre;   // REM GENRE
    std::string Date;    // REM DATE
    std::string Comment; // REM COMMENT
};

// The text of a cue sheet file as UTF-8: after a byte-order mark of UTF-8, UTF-16LE or
// UTF-16BE in that encoding; without one, UTF-8 when it is well formed, else Windows-1252.
std::string DecodeCueSheetText(std::string_view bytes);

// Reads a cue sheet for the opened stream (its frame count and reference header, and
// SaveAsWav for the extension of the names). The last field of an INDEX time counts
// hundredths of a second, or CD frames of 1/75 s with CheckBoxCueCdFrames. Raises the
// texts' InvalidCueFile and its kinds (bad index order, index out of range, too many tracks,
// a CD frame field of 75 or more naming its line), CuePerformerAfterIndex, NotValidInteger
// naming an INDEX time that is not a number, and the file's own errors.
CueSheet ReadCueSheet(const std::string& cueName, const StreamModel& model,
                      const SettingsRecord& settings, const EditState& state,
                      const MessageTexts& texts);

// ReadCueSheet of the text of a cue sheet.
CueSheet ParseCueSheet(const std::string& text, const StreamModel& model,
                       const SettingsRecord& settings, const EditState& state,
                       const MessageTexts& texts);

// Replaces the characters a file name may not hold, control characters among them; the last
// character is kept unless it is '/' or a control character.
std::string SanitizeFileName(const std::string& name);

// `name` cut to the 255 bytes one component of a path may hold, at the start of a UTF-8
// character, its last `kept` bytes (a file's extension) kept whole.
std::string ShortenedName(const std::string& name, size_t kept = 0);

// A folder name from a cue sheet or a tag made safe: the file-name replacements for every
// character, shortened as ShortenedName does, and "." or ".." (or an empty result) refused by
// returning an empty name.
std::string SanitizeFolderName(const std::string& name);

// The volume and fade controls of the window at the moment of the split.
struct SplitControls
{
    int32_t Amplification = 0;
    int32_t FadeIn = 0;
    int32_t FadeOut = 0;
};

struct SplitResult
{
    bool Found = false; // false: neither a cue sheet file nor an embedded one
    std::string CueName;
    bool CueFromTag = false;        // the cue sheet came from the ID3v2 tag (and is gone again)
    std::string OutputFolder;       // ends with '/'
    std::vector<std::string> Files; // the track files written, in order
    bool Declined = false;          // track files existed and were not to be replaced
};

// Where the tracks of a split go and how they are named; empty members keep the window's way
// (a folder beside the file named after the album, "NN Performer - Title").
struct SplitNaming
{
    std::string Folder; // the tracks go into this folder itself, made when missing (one level)
    // The name of a track before its extension: %n its number (two digits), %p its performer
    // (else the album's), %t its title, %a the album's title, %% a percent sign. A name that
    // comes out empty is the number alone.
    std::string Pattern;
};

struct PlannedTrack
{
    std::string Name;  // the file name inside the folder
    int32_t Begin = 0; // frames trimmed before and after the track, as the trim controls hold
    int32_t End = 0;
    int32_t OutputFrameCount = 0;
    int64_t PredictedSize = 0; // the track's own tags included
};

struct SplitPlan
{
    bool Found = false; // false: neither a cue sheet file nor an embedded one
    std::string CueName;
    bool CueFromTag = false;
    std::string OutputFolder; // ends with '/'
    std::vector<PlannedTrack> Tracks;
};

// What SplitByCueSheet would write, with nothing written or made: the cue sheet read (an
// embedded one straight from the tag), the folder, and each track's name, frames and predicted
// size. Raises what the split raises before its first track, CueSheetHasNoTrack for a sheet
// without a track and CueTrackNamesClash when two tracks would take the same name.
SplitPlan PlanSplit(const StreamModel& model, const EngineContext& context, const EditState& state,
                    const std::string& fileName, const SplitNaming& naming = {});

// Asked once, before any track is written, with the names of the tracks that exist already in
// the album folder: true replaces them, false writes nothing.
using ReplaceTracksQuestion = std::function<bool(const std::vector<std::string>& existing)>;

// SplitByCueSheet for the opened, analysed file `fileName`: the tracks PlanSplit plans, each
// written in turn. The figures in `state` follow every track (as the trim controls would) and
// keep the last track's values. Track files that exist already are replaced only when
// `replaceTracks` says so (no question: they are); otherwise a track file found meanwhile
// stops the split with OutputExists. `lastPoints` receives the trimming points (begin, end) of
// the last track written or attempted.
SplitResult SplitByCueSheet(StreamModel& model, const EngineContext& context, EditState& state,
                            const std::string& fileName, const SplitControls& controls,
                            const SplitNaming& naming = {},
                            const ReplaceTracksQuestion& replaceTracks = {},
                            std::optional<std::pair<int32_t, int32_t>>* lastPoints = nullptr);

} // namespace zefrin
