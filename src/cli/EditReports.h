// What save and analyse print: a few labelled lines of text, or one JSON object on a line,
// headed by the file, with the same figures under the same names in both commands (Begin,
// End, Amplification). Warnings of the opening go to stderr with the text and into the
// object with --json, as info does. The members are listed in the manual page's "JSON OUTPUT".
#pragma once

#include "audio/VolumeAnalysis.h"
#include "core/FrameHeader.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace zefrin {

struct SaveReport
{
    std::string WrittenName; // the file that holds the result
    bool NothingToChange = false;
    bool InPlace = false;
    bool Wav = false;         // the result is wrapped in a WAV header
    uint8_t Layer = LayerIII; // of the stream, as FrameHeader::Layer holds it
    int32_t Begin = 0;
    int32_t End = 0;
    int32_t Amplification = 0; // TrackBarAmplification
    int32_t OutputFrameCount = 0;
    int64_t PredictedSize = 0;
    int64_t ActualSize = 0; // of the file on disk after the save
    int32_t FadeIn = 0;     // TrackBarFadeIn
    int32_t FadeOut = 0;    // TrackBarFadeOut
    bool DryRun = false;    // nothing was written: WrittenName is the name a save would write
    std::vector<std::string> Warnings;
};

void WriteSaveText(std::ostream& out, const SaveReport& report);
void WriteSaveJson(std::ostream& out, const std::string& file, const SaveReport& report);

struct AnalyseReport
{
    int32_t FirstFrame = 0;
    int32_t EndFrame = 0;   // one past the last frame analysed
    int32_t FrameCount = 0; // of the whole stream
    NormalisationResult Normalisation;
    std::vector<std::string> Warnings;
};

void WriteAnalyseText(std::ostream& out, const AnalyseReport& report);
void WriteAnalyseJson(std::ostream& out, const std::string& file, const AnalyseReport& report);

} // namespace zefrin
