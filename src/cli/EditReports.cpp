/*
 * Turns the figures of a save or an analyse run into output, either as labelled text lines through
 * WriteLabelledLine or as one JSON object that BeginFileObject opens and Finish ends with a line
 * break. The anonymous helpers keep the two forms in step, so a bar position, a layer or a warning
 * list is spelled the same way in both. The text writers print only what a reader needs, such as
 * fades only when set and the actual size only after a real save. The JSON writers keep their
 * members whatever the value, leaving out only ActualSize on a dry run, so that lines have the
 * same shape.
 */
#include "EditReports.h"

#include "JsonWriter.h"
#include "TextEncoding.h"
#include "TextFormatter.h"
#include "edit/Fades.h"

namespace zefrin {

namespace {

// "3 (+4.5dB)": the bar position and what PanelVolume shows for it.
std::string AmplificationLine(int32_t position)
{
    return std::to_string(position) + " (" + AmplificationText(position) + ")";
}

// The audio's file type by its layer, as the extensions name them: "MP3" for Layer III.
std::string StreamType(uint8_t layer)
{
    // Any layer value other than LayerI and LayerII falls to "MP3", Layer III included.
    switch (layer) {
    case LayerI:
        return "MP1";
    case LayerII:
        return "MP2";
    default:
        return "MP3";
    }
}

void Warnings(JsonWriter& json, const std::vector<std::string>& warnings)
{
    // An empty list still writes "Warnings": [], so the member is present on every line.
    json.Key("Warnings").BeginArray();
    for (const std::string& warning : warnings)
        json.String(warning);
    json.EndArray();
}

// The bar position (--gain's steps) and its decibels.
void Amplification(JsonWriter& json, int32_t position)
{
    json.Member("Amplification", position);
    // Decimal rounds this to one place: position 3 gives 4.5 and position -2 gives -3.0.
    json.Key("AmplificationDecibels").Decimal(position * 1.5, 1); // 1.5 dB a step
}

} // namespace

void WriteSaveText(std::ostream& out, const SaveReport& report)
{
    // The name "-" means the result went to standard output, so it is shown in words; any other
    // name is made printable before it reaches the terminal.
    const std::string name =
        report.WrittenName == "-" ? "(standard output)" : ToPrintableUtf8(report.WrittenName);
    // A dry run is reported as one even when there was nothing to change, because DryRun is tested
    // first.
    if (report.DryRun)
        WriteLabelledLine(out, "Would write:", name);
    else if (report.NothingToChange)
        WriteLabelledLine(out, "Unchanged:", name + " (nothing to change)");
    else
        WriteLabelledLine(out, "Written:", name);
    WriteLabelledLine(out, "Trimmed:",
                      std::to_string(report.Begin) + " frames at the beginning, " +
                          std::to_string(report.End) + " at the end");
    WriteLabelledLine(out, "Amplification:", AmplificationLine(report.Amplification));
    // A fade at position 0 is no fade, so its line is left out here, while the JSON form writes it
    // anyway.
    if (report.FadeIn != 0)
        WriteLabelledLine(out, "Fade-in:",
                          FadeTrackBarHint(report.FadeIn) + " (position " +
                              std::to_string(report.FadeIn) + ")");
    if (report.FadeOut != 0)
        WriteLabelledLine(out, "Fade-out:",
                          FadeTrackBarHint(report.FadeOut) + " (position " +
                              std::to_string(report.FadeOut) + ")");
    WriteLabelledLine(out, "Output frames:", std::to_string(report.OutputFrameCount));
    // Layer II wrapped in WAV, for example, reads "MP2 in a WAV header".
    WriteLabelledLine(out,
                      "Type:", StreamType(report.Layer) + (report.Wav ? " in a WAV header" : ""));
    WriteLabelledLine(out, "Predicted size:", std::to_string(report.PredictedSize) + " bytes");
    // A dry run wrote no file, so there is no size on disk to show.
    if (!report.DryRun)
        WriteLabelledLine(out, "Actual size:", std::to_string(report.ActualSize) + " bytes");
}

void WriteSaveJson(std::ostream& out, const std::string& file, const SaveReport& report)
{
    JsonWriter json(out);
    BeginFileObject(json, file);
    json.NameMember("Output", report.WrittenName);
    json.Member("NothingToChange", report.NothingToChange);
    json.Member("InPlace", report.InPlace);
    // Type and Wav are separate members here, whereas the text joins them on one line.
    json.Member("Type", StreamType(report.Layer));
    json.Member("Wav", report.Wav);
    json.Member("Begin", report.Begin);
    json.Member("End", report.End);
    Amplification(json, report.Amplification);
    json.Member("OutputFrameCount", report.OutputFrameCount);
    json.Member("PredictedSize", report.PredictedSize);
    // On a dry run ActualSize is left out, and the DryRun member that follows tells the reader
    // why.
    if (!report.DryRun)
        json.Member("ActualSize", report.ActualSize);
    json.Member("DryRun", report.DryRun);
    // Fades are written even at 0, each together with the duration hint that FadeTrackBarHint
    // gives for its position.
    json.Member("FadeIn", report.FadeIn);
    json.Member("FadeInDuration", FadeTrackBarHint(report.FadeIn));
    json.Member("FadeOut", report.FadeOut);
    json.Member("FadeOutDuration", FadeTrackBarHint(report.FadeOut));
    Warnings(json, report.Warnings);
    // EndObject closes the object that BeginFileObject opened, and Finish then ends the line, so
    // each report is one line.
    json.EndObject();
    json.Finish();
}

void WriteAnalyseText(std::ostream& out, const AnalyseReport& report)
{
    const NormalisationResult& n = report.Normalisation;
    // EndFrame is one past the last frame, so FirstFrame 10 and EndFrame 110 print "10 to 109 (100
    // frames)".
    WriteLabelledLine(out, "Analysed frames:",
                      std::to_string(report.FirstFrame) + " to " +
                          std::to_string(report.EndFrame - 1) + " (" +
                          std::to_string(report.EndFrame - report.FirstFrame) + " frames)");
    WriteLabelledLine(out, "Peak amplitude:", std::to_string(n.PeakAmplitude));
    WriteLabelledLine(out, "Normalisation:", n.PanelVolumeMax);
    WriteLabelledLine(out, "Amplification:", AmplificationLine(n.AmplificationPosition));
}

void WriteAnalyseJson(std::ostream& out, const std::string& file, const AnalyseReport& report)
{
    const NormalisationResult& n = report.Normalisation;
    JsonWriter json(out);
    BeginFileObject(json, file);
    // The frames left out at each end, as save reports them; the frames analysed lie between.
    json.Member("Begin", report.FirstFrame);
    // End counts the frames after the analysed range, so FrameCount 500 and EndFrame 490 give 10,
    // the same sense as save's End.
    json.Member("End", report.FrameCount - report.EndFrame);
    json.Member("AnalysedFrameCount", report.EndFrame - report.FirstFrame);
    json.Member("PeakAmplitude", n.PeakAmplitude);
    // Gain is written rounded to one decimal place.
    json.Key("Gain").Decimal(n.Gain, 1);
    Amplification(json, n.AmplificationPosition);
    json.Member("MarkerMoved", n.MarkerMoved);
    json.Member("ConversionErrors", n.ConversionErrors);
    Warnings(json, report.Warnings);
    json.EndObject();
    json.Finish();
}

} // namespace zefrin
