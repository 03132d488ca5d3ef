#include "CueSheetGenerator.h"

#include "CueFiles.h"
#include "core/Errors.h"
#include "core/FileInformation.h"
#include "edit/SaveCommands.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace zefrin {

namespace {

namespace fs = std::filesystem;

// The frame that the reader finds at `cdFrames` CD frames: milliseconds truncated, then
// frames truncated.
uint64_t FrameAtCdTime(const FrameHeader& reference, uint64_t cdFrames)
{
    const uint64_t ms = cdFrames * 1000 / 75;
    return ms * reference.SampleRate / (uint64_t(SamplesPerFrame(reference)) * 1000);
}

} // namespace

std::string CueIndexTime(const FrameHeader& reference, uint32_t frame, bool cdFrames)
{
    if (!cdFrames)
        return FormatCueTime(reference, frame);
    if (reference.SampleRate == 0 || SamplesPerFrame(reference) == 0)
        return "00:00:00";
    // From the CD frame the frame's start falls in, onwards to the first one read as the
    // frame; a CD frame lasts less than a frame of Layer II or III, so at most a step or two.
    uint64_t t = uint64_t(frame) * SamplesPerFrame(reference) * 75 / reference.SampleRate;
    while (FrameAtCdTime(reference, t) < frame)
        ++t;
    if (t > 0 && FrameAtCdTime(reference, t) > frame)
        --t;
    char text[48];
    std::snprintf(text, sizeof text, "%02llu:%02u:%02u",
                  static_cast<unsigned long long>(t / (75 * 60)), unsigned(t / 75 % 60),
                  unsigned(t % 75));
    return text;
}

std::string CueSheetText(const FrameHeader& reference, const std::string& fileName,
                         const std::vector<int32_t>& starts, bool cdFrames)
{
    std::string text = "FILE \"" + fileName + "\" BINARY\r\n";
    int track = 0;
    for (const int32_t start : starts) {
        char number[16];
        std::snprintf(number, sizeof number, "%02d", ++track);
        text += std::string("  TRACK ") + number + " AUDIO\r\n";
        text += "    INDEX 01 " + CueIndexTime(reference, uint32_t(start), cdFrames) + "\r\n";
    }
    return text;
}

std::string CueFileLineName(const std::string& fileName)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(fs::path(fileName), error);
    if (error)
        return fileName;
    fs::path full;
    for (const fs::path& part : absolute) {
        if (part != ".")
            full /= part;
    }
    return full.string();
}

std::string CueSheetName(const std::string& fileName)
{
    return fs::path(fileName).replace_extension(".cue").string();
}

bool CueSheetExists(const std::string& fileName)
{
    struct stat st
    {
    };
    return lstat(CueSheetName(fileName).c_str(), &st) == 0;
}

CueGeneration GenerateCueSheet(StreamModel& model, const EngineContext& context,
                               FrameDecoder& decoder, const std::string& fileName, int32_t begin,
                               int32_t end, bool levelsCurrent, bool replaceExisting)
{
    if (model.Info.FrameCount <= 0)
        throw Error(context.Texts.CueNeedsOpenedFile);

    CueGeneration generation;
    generation.CueName = CueSheetName(fileName);
    // An audio file that itself ends in ".cue" would be overwritten by its own cue sheet.
    if (generation.CueName == fileName || SameFile(generation.CueName, fileName))
        throw Error(FormatText(context.Texts.CueSheetWouldReplaceFile, {fileName}));

    // Checked before the analysis, so that a refusal costs no decoding; the writing checks
    // again.
    if (!replaceExisting && CueSheetExists(fileName))
        throw Error(FormatText(context.Texts.OutputExists, {generation.CueName}));

    if (!levelsCurrent) {
        AnalyseVolume(model, context, decoder, fileName, begin, model.Info.FrameCount - end, false,
                      &generation.Normalisation);
        generation.VolumeAnalysed = true;
    }

    generation.Starts = FindSplitPoints(model, context.Settings);
    generation.CdFrames = context.Settings.CheckBoxCueCdFrames != 0;
    WriteTextFile(generation.CueName,
                  CueSheetText(model.Info.Reference, CueFileLineName(fileName), generation.Starts,
                               generation.CdFrames),
                  context.Texts, replaceExisting, context.SyncNewFiles);
    return generation;
}

} // namespace zefrin
