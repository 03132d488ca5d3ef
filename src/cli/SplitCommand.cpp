/*
 * Defines the split command, checks its options and runs it. RunSplitCommand first parses the
 * volume and naming options and turns the given settings into the ones the split uses. It then
 * opens FILE, gathers the opening warnings and applies the volume options to the session. Next,
 * the session plans the split. With --dry-run only the plan is reported. Otherwise the session
 * splits the file, with --force answering its questions, and the report is written as JSON or
 * text. The output is flushed last, so a failed write raises Error instead of returning 0.
 */
#include "SplitCommand.h"

#include "CueReports.h"
#include "EditOptions.h"
#include "JsonWriter.h"
#include "OpenedFile.h"
#include "StandardStreams.h"
#include "TextFormatter.h"
#include "core/Errors.h"

#include <optional>
#include <string>

namespace zefrin {

// The definition is a function-local static: it is built once, on the first call, and the returned
// reference stays valid for the rest of the program. Option entries whose second field is nullptr
// take no value, so make-completion leaves them out of the options it completes with a value.
const CommandDefinition& SplitCommandDefinition()
{
    static const CommandDefinition definition{
        "split",
        "cut a file into one file per track of its cue sheet",
        "Cuts FILE into one file per track of its cue sheet, without re-encoding. The "
        "cue sheet is the file beside FILE with the extension .cue, else the one embedded in "
        "its ID3v2 tag. The tracks go into a folder beside FILE named after the album "
        "(PERFORMER - TITLE of the cue sheet), else after the tag's artist and title, else "
        "after FILE itself; each is named after its number, performer and title. Every track "
        "is written as save -o writes a file, with the settings CheckBoxCleanup, "
        "CheckBoxSaveWAV (.wav tracks), the add-silence lists and RadioGroupCueSplit (the "
        "30 seconds in the middle of each track). Each track gets an ID3v2.3 tag with the "
        "cue sheet's title, performers, album, track number, REM DATE, GENRE and COMMENT and "
        "the cover picture of FILE's tag (CheckBoxCueTagTracks), and an ID3v1 record when a "
        "save would write one; the other tags of FILE are not copied. A split is all or "
        "nothing: one that fails removes what it wrote. Prints each file written.",
        "Ctrl+U (split by the cue sheet).",
        "FILE",
        1,
        1,
        {
            {"--gain", "STEPS",
             "amplification of every track in 1.5 dB steps, -8 to 8 (default "
             "TrackBarDefaultAmplification); MPEG Layer III only"},
            {"--fade-in", "POS",
             "fade-in position 0 to 32 at the start of every track, or a duration as a TIME "
             "(2.1s, 0:02.1) taken to the nearest position; MPEG Layer III only"},
            {"--fade-out", "POS",
             "fade-out at the end of every track, likewise; MPEG Layer III only"},
            {"--output-dir", "DIR",
             "write the tracks into DIR itself (made when missing, one level) instead of the "
             "album's folder beside FILE"},
            {"--name", "PATTERN",
             "name the tracks after PATTERN (the extension follows): %n the track number (two "
             "digits), %p its performer (else the album's), %t its title, %a the album's "
             "title, %% a percent sign. Without it a track is named as the window names it: "
             "its number, its own performer and \" - \" when it has one, and its title "
             "(\"03 Artist - Song.mp3\", \"03 Song.mp3\")"},
            {"--dry-run", nullptr,
             "print the folder and the tracks that would be written, with their predicted "
             "sizes, and write nothing"},
            {"--cd-frames", nullptr,
             "read the last field of the INDEX times as CD frames of 1/75 s, as CD rippers "
             "write them (CheckBoxCueCdFrames), instead of hundredths of a second"},
            {"--no-tags", nullptr, "write the tracks without tags (CheckBoxCueTagTracks off)"},
            {"--seamless", nullptr,
             "seamless cuts (CheckBoxSeamlessCuts): the tracks played one after another by a "
             "gapless player give the whole file's samples, without a dropout at the "
             "boundaries"},
            {"--force", nullptr,
             "replace track files already in the album folder (without it, the split writes "
             "nothing when one is there)"},
            {"--sync", nullptr,
             "sync new track files to the disk before ending, as tracks that replace files "
             "always are"},
            {"--keep-time", nullptr,
             "give the tracks FILE's modification time (CheckBoxPreserveDate, on by default)"},
            {"--no-keep-time", nullptr,
             "give the tracks the time of the split; the last of --keep-time and "
             "--no-keep-time counts"},
            {"--json", nullptr, "write one JSON object on a line instead of text"},
        },
        {
            {"split live.mp3", "one file per track of live.cue, in a folder beside live.mp3"},
            {"split --seamless live.mp3",
             "the same, with tracks that a gapless player plays one after another without a "
             "dropout"},
        },
    };
    return definition;
}

namespace {

// An option given with an empty value is refused, so an empty Folder or Pattern always means the
// option was not given at all. The operand is refused when IsStreamInput accepts it, because the
// cue sheet can only be found beside a real file.
SplitNaming SplitNamingOptions(const CliOptions& options)
{
    SplitNaming naming;
    naming.Folder = options.Value("--output-dir").value_or("");
    naming.Pattern = options.Value("--name").value_or("");
    if (options.Has("--output-dir") && naming.Folder.empty())
        throw UsageError("--output-dir needs a folder name");
    if (options.Has("--name") && naming.Pattern.empty())
        throw UsageError("--name needs a pattern such as \"%n %t\"");
    if (IsStreamInput(options.Operands.at(0)))
        throw UsageError("split needs a file: its cue sheet is found beside it");
    return naming;
}

} // namespace

// Runs the same parsing as RunSplitCommand and discards what it returns, so a usage error is
// raised before any file is opened. The volume options are checked first, so their error wins when
// both kinds are wrong.
void CheckSplitOptions(const CliOptions& options)
{
    ParseVolumeOptions(options);
    SplitNamingOptions(options);
}

int RunSplitCommand(const CliOptions& options, const SettingsRecord& settings, std::ostream& out,
                    std::ostream& err, bool progress)
{
    // The options are parsed again here; CheckSplitOptions keeps none of its results.
    const VolumeRequest volume = ParseVolumeOptions(options);
    const SplitNaming naming = SplitNamingOptions(options);

    const bool json = options.Has("--json");
    // --seamless is applied to the given settings first, then --keep-time or --no-keep-time on top
    // of that result. --cd-frames and --no-tags below override only their own setting.
    SettingsRecord chosen =
        WithKeepTimeOption(KeepTimeOption(options), WithSeamlessOption(options, settings));
    if (options.Has("--cd-frames"))
        chosen.CheckBoxCueCdFrames = -1;
    if (options.Has("--no-tags"))
        chosen.CheckBoxCueTagTracks = 0;
    // The tracks are cut at the cue sheet's times; nothing reads the levels of the last frames.
    OpeningChoices choices;
    choices.JudgeEnding = false;
    // With --sync, new track files are synced to the disk too; per the help text, files that
    // replace others are synced either way.
    choices.SyncNewFiles = options.Has("--sync");
    OpenedFile file(options.Operands.at(0), chosen, err, progress, 0, choices);
    // The warning joins the opening warnings, so it is printed with them in text mode and carried
    // into the JSON object in JSON mode.
    if (const std::string warning = ExtraInfoFrameWarning(file.Session); !warning.empty())
        file.Opening.Warnings.push_back(warning);
    // In JSON mode the warnings are not written to err; they travel inside the JSON object
    // instead.
    if (!json) {
        for (const std::string& warning : file.Opening.Warnings)
            WriteWarning(err, options.Operands.at(0), warning);
    }
    EditSession& session = file.Session;
    // The amplification and fades are set on the session before the split, which writes every
    // track from this session.
    ApplyVolumeOptions(volume, session);

    // The plan reads the cue sheet and checks the names before anything is written; the
    // split itself follows it.
    const SplitPlan plan = session.PlanSplit(naming);
    // A file without a cue sheet raises Error here, so RunSplitCommand never reaches its return
    // without a plan that was found.
    if (!plan.Found)
        throw Error("no cue sheet found");
    // A dry run reports the plan and never calls Split, so no folder or track is written.
    if (options.Has("--dry-run")) {
        if (json)
            WriteSplitPlanJson(out, options.Operands.at(0), plan, file.Opening.Warnings);
        else
            WriteSplitPlanText(out, plan, volume.FadeIn, volume.FadeOut);
    } else {
        // The progress task counts one step per planned track, for example 12 steps for a cue
        // sheet of 12 tracks.
        file.Pump.StartTask("Writing", int(plan.Tracks.size()));
        ForcedQuestions questions(options.Has("--force"), err, options.Operands.at(0));
        SplitResult result;
        session.Split(questions, &result, naming);
        file.Pump.Finish();
        // The pump is finished before a declined question is raised, so the progress ends before
        // the failure is reported.
        questions.RaiseIfDeclined();
        // --quiet (options.Quiet) silences only the text report; JSON is written either way.
        if (json)
            WriteSplitJson(out, options.Operands.at(0), result, file.Opening.Warnings);
        else if (!options.Quiet)
            WriteSplitText(out, result, volume.FadeIn, volume.FadeOut);
    }
    // A full disk or a closed pipe makes this raise Error, so the command does not return 0 after
    // a report that was cut short.
    FlushOutput(out);
    return 0;
}

} // namespace zefrin
