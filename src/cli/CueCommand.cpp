/*
 * Runs the cue command: its help definition, a check that refuses a stream operand, and the run
 * that opens the file, finds the track starts and writes or only plans the cue sheet.
 * RunCueCommand works on a copy of the settings, opens the file through OpenedFile, and starts the
 * pump's "Decoding" task before any analysis. A dry run calls AutoVolume and FindSplitPoints
 * itself and only measures the text CueSheetText would give; otherwise GenerateCueSheet does the
 * work, with ForcedQuestions answering its questions from --force. Both paths finish the pump,
 * then report through CueReports as text or JSON and flush the output.
 */
#include "CueCommand.h"

#include "CueReports.h"
#include "OpenedFile.h"
#include "StandardStreams.h"
#include "TextFormatter.h"
#include "cue/CueSheetGenerator.h"

#include <string>

namespace zefrin {

const CommandDefinition& CueCommandDefinition()
{
    // Built on the first call only and returned by reference on every later one.
    static const CommandDefinition definition{
        "cue",
        "find the tracks of a long recording and write its cue sheet",
        "Finds the tracks of a long recording and writes the cue sheet of FILE beside it "
        "(same name, extension .cue; a cue sheet already there is kept unless --force is given): "
        "after a volume analysis of the whole file, a track "
        "starts in the middle of each of the longest quiet stretches, every two starts at "
        "least SpinEditMinimumCueTrackLength seconds apart. Prints the cue sheet's name and "
        "the track starts.",
        "Ctrl+G (generate a cue sheet).",
        "FILE",
        1,
        1,
        {
            {"--force", nullptr, "replace a cue sheet that is already beside FILE"},
            {"--cd-frames", nullptr,
             "write the last field of the times in CD frames of 1/75 s, as CD rippers do "
             "(CheckBoxCueCdFrames), instead of hundredths of a second"},
            {"--sync", nullptr,
             "sync a new cue sheet to the disk before ending, as one that replaces another "
             "always is"},
            {"--dry-run", nullptr,
             "find the tracks and print the cue sheet's name, size and track starts, and "
             "write nothing"},
            {"--json", nullptr, "write one JSON object on a line instead of text"},
        },
        {
            {"cue live.mp3", "write live.cue beside live.mp3"},
            {"cue --set SpinEditMinimumCueTrackLength=120 live.mp3",
             "the same with tracks at least two minutes long"},
        },
    };
    return definition;
}

void CheckCueOptions(const CliOptions& options)
{
    // A stream operand has no folder to put the cue sheet in, so it is refused before anything is
    // opened; RunCueCommand calls this again, so the rule holds even when the separate check was
    // skipped.
    if (IsStreamInput(options.Operands.at(0)))
        throw UsageError("cue needs a file: the cue sheet is written beside it");
}

int RunCueCommand(const CliOptions& options, const SettingsRecord& settings, std::ostream& out,
                  std::ostream& err, bool progress)
{
    CheckCueOptions(options);
    const bool json = options.Has("--json");
    // A copy, so that --cd-frames changes this run only; -1 counts as on because the dry run and
    // the reports test the field against zero.
    SettingsRecord chosen = settings;
    if (options.Has("--cd-frames"))
        chosen.CheckBoxCueCdFrames = -1;
    // The volume analysis decodes every frame again, the last ones included.
    OpeningChoices choices;
    choices.JudgeEnding = false;
    choices.SyncNewFiles = options.Has("--sync");
    // The file as it was given, so that messages and reports name it so; the cue sheet's FILE
    // line has the full path all the same.
    OpenedFile file(options.Operands.at(0), chosen, err, progress, 0, choices);
    if (!json) {
        // Text output only: in JSON the warnings travel inside the object instead, passed to
        // WriteCueJson.
        for (const std::string& warning : file.Opening.Warnings)
            WriteWarning(err, options.Operands.at(0), warning);
    }

    // Each branch below closes this task with Finish once its decoding work is done.
    file.Pump.StartTask("Decoding");
    const FrameHeader& reference = file.Session.Model().Info.Reference;
    if (options.Has("--dry-run")) {
        // The analysis that GenerateCueSheet runs, and the starts it would find from it.
        file.Session.AutoVolume();
        file.Pump.Finish();
        CueGeneration planned;
        planned.CueName = CueSheetName(file.FileName);
        planned.Starts = FindSplitPoints(file.Session.Model(), file.Session.Settings());
        planned.CdFrames = file.Session.Settings().CheckBoxCueCdFrames != 0;
        // Built only to learn its size for the report; nothing is written to disk on this path.
        const std::string text = CueSheetText(reference, CueFileLineName(file.FileName),
                                              planned.Starts, planned.CdFrames);
        // Passing the size is what marks the report as a dry run (DryRun true, PredictedSize
        // present); the dry run prints even with --quiet.
        if (json)
            WriteCueJson(out, options.Operands.at(0), reference, planned, file.Opening.Warnings,
                         int64_t(text.size()));
        else
            WriteCueText(out, reference, planned, int64_t(text.size()));
    } else {
        // A freshly opened file has no normalisation shown, so the analysis always runs; no
        // trimming points are set, so it covers every frame.
        ForcedQuestions questions(options.Has("--force"), err, options.Operands.at(0));
        CueGeneration made;
        file.Session.GenerateCueSheet(questions, &made);
        file.Pump.Finish();
        // After Finish, so the progress task is closed even when a declined question ends the
        // command with an error.
        questions.RaiseIfDeclined();
        // JSON is written whatever --quiet says; --quiet silences only the text report.
        if (json)
            WriteCueJson(out, options.Operands.at(0), reference, made, file.Opening.Warnings);
        else if (!options.Quiet)
            WriteCueText(out, reference, made);
    }
    // Flushed before returning 0, so a failing write shows up while the command still runs.
    FlushOutput(out);
    return 0;
}

} // namespace zefrin
