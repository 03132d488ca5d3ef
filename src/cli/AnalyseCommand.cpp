/*
 * Builds the analyse command's description once, then runs it on one file. The trim options are
 * parsed, and the resulting trimming points are set on the opened file's session. The session's
 * AutoVolume fills a report, which is written as text or as one JSON line. CheckAnalyseOptions
 * parses the same trim options, so a bad value raises an error without the file being touched.
 */
#include "AnalyseCommand.h"

#include "Batch.h"
#include "EditOptions.h"
#include "EditReports.h"
#include "OpenedFile.h"
#include "StandardStreams.h"
#include "TextFormatter.h"

namespace zefrin {

const CommandDefinition& AnalyseCommandDefinition()
{
    // A function-local static, built on the first call; every later call returns the same object.
    static const CommandDefinition definition = [] {
        CommandDefinition made{
            "analyse",
            "measure the volume and the gain that normalises it (also analyze)",
            "Measures the volume of FILE between the trimming points and the amplification "
            "that would normalise it, following the normalisation settings "
            "(ComboBoxNormlizeAt, ComboBoxNormalizeClippingThreshold, "
            "CheckBoxNormalizationIncOnly). The peak is that of the decode made 12 dB below "
            "the stored level. Nothing is written.",
            "the volume group's Auto button.",
            "FILE",
            1,
            1,
            TrimOptionDefinitions(),
            {
                {"analyse song.mp3", "the peak, the level and the gain that normalises song.mp3"},
                {"analyse --auto-trim --jobs 2 album/",
                 "the same for every file of album/, leaving out the silence at both ends, two "
                 "files at a time"},
            },
        };
        made.Options.push_back(
            {"--json", nullptr, "write one JSON object on a line instead of text"});
        // Marks the command batchable and adds -r and --jobs, so folders and several operands are
        // accepted.
        AddBatchOptions(made);
        return made;
    }();
    return definition;
}

void CheckAnalyseOptions(const CliOptions& options)
{
    ParseTrimOptions(options);
}

int RunAnalyseCommand(const CliOptions& options, const SettingsRecord& settings, std::ostream& out,
                      std::ostream& err, bool progress)
{
    const TrimRequest trim = ParseTrimOptions(options);
    const bool json = options.Has("--json");
    OpenedFile file(options.Operands.at(0), settings, err, progress);
    // In JSON mode the warnings go into the report instead of err, keeping the output to one
    // object.
    if (!json) {
        for (const std::string& warning : file.Opening.Warnings)
            WriteWarning(err, options.Operands.at(0), warning);
    }
    EditSession& session = file.Session;
    const TrimPointsChosen points = ResolveTrimPoints(trim, session.Model(), session.Settings());
    // Setting both trimming points before AutoVolume limits the measurement to the kept frames.
    session.Trim().SetFrames(TrimValue::Begin, points.Begin);
    session.Trim().SetFrames(TrimValue::End, points.End);

    AnalyseReport report;
    report.FirstFrame = points.Begin;
    // points.End counts frames cut from the end: 1000 frames with End 50 gives EndFrame 950.
    report.EndFrame = session.Model().Info.FrameCount - points.End;
    report.FrameCount = session.Model().Info.FrameCount;
    file.Pump.StartTask("Decoding");
    session.AutoVolume(&report.Normalisation);
    file.Pump.Finish();
    report.Warnings = file.Opening.Warnings;

    if (json)
        WriteAnalyseJson(out, options.Operands.at(0), report);
    else
        WriteAnalyseText(out, report);
    FlushOutput(out);
    return 0;
}

} // namespace zefrin
