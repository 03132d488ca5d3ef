// Finding the tracks inside one long file: the longest quiet stretches, one after another,
// each at least a minimum track length from the others, become track starts of a cue sheet
// written next to the audio file.
#pragma once

#include "audio/FrameDecoder.h"
#include "audio/VolumeAnalysis.h"
#include "core/EngineContext.h"
#include "core/StreamModel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zefrin {

inline constexpr int MaxCueTracks = 99;

// Track starts (frame numbers, the first 0) from the frames' Level values and the
// SpinEditMinimumCueTrackLength setting; empty when the last rule removes the only start.
std::vector<int32_t> FindSplitPoints(const StreamModel& model, const SettingsRecord& settings);

// The cue sheet text: the FILE line naming fileName, then TRACK nn AUDIO / INDEX 01 mm:ss:hh
// for every start (mm:ss:ff in CD frames with `cdFrames`); lines end in CR LF.
std::string CueSheetText(const FrameHeader& reference, const std::string& fileName,
                         const std::vector<int32_t>& starts, bool cdFrames = false);

// The INDEX time of the frame `frame`: FormatCueTime's hundredths, or with `cdFrames` the
// first CD frame (1/75 s) that a reader takes for this frame again. Where frames are shorter
// than a CD frame (Layer I) and none does, the last CD frame before the frame's start.
std::string CueIndexTime(const FrameHeader& reference, uint32_t frame, bool cdFrames);

// The name the FILE line of a generated cue sheet gives the audio file: its full path, so that
// the cue sheet still finds it when read from another folder. Links are not resolved: the path
// is the one the file was opened by.
std::string CueFileLineName(const std::string& fileName);

// The audio file's name with its extension replaced by ".cue".
std::string CueSheetName(const std::string& fileName);

struct CueGeneration
{
    std::string CueName;         // the file written
    std::vector<int32_t> Starts; // the track starts written
    bool CdFrames = false;       // the times count CD frames (CheckBoxCueCdFrames)
    bool VolumeAnalysed = false; // the volume analysis ran (Normalisation is valid)
    NormalisationResult Normalisation;
    bool Declined = false; // a cue sheet was there and was not to be replaced: nothing done
};

// GenerateCueSheet: writes the cue sheet of the opened, analysed file `fileName`. Unless
// levelsCurrent (a completed normalisation already left the kept frames' Levels, the window's
// marker showing), the volume analysis runs first over the frames begin .. FrameCount - end
// as the Auto volume button does. Raises Error when no analysed file is there, with the
// analysis' errors, and with the file's errors when the cue sheet cannot be written. Without
// `replaceExisting`, a cue sheet already beside the file is kept and OutputExists raised.
CueGeneration GenerateCueSheet(StreamModel& model, const EngineContext& context,
                               FrameDecoder& decoder, const std::string& fileName, int32_t begin,
                               int32_t end, bool levelsCurrent, bool replaceExisting = true);

// Whether anything (a file, a link) already has the name of the cue sheet of `fileName`.
bool CueSheetExists(const std::string& fileName);

} // namespace zefrin
