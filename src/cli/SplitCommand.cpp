#include "SplitCommand.h"

#include "CueReports.h"
#include "EditOptions.h"
#include "OpenedFile.h"
#include "TextFormatter.h"
#include "core/Errors.h"

#include <optional>
#include <string>

namespace zefrin {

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
        "30 seconds in the middle of each track); tags are not copied. Prints each file "
        "written.",
        "Ctrl+U (split by the cue sheet).",
        "FILE",
        1,
        1,
        {
            {"--gain", "STEPS",
             "amplification of every track in 1.5 dB steps, -8 to 8 (default "
             "TrackBarDefaultAmplification); MPEG Layer III only"},
            {"--fade-in", "POS",
             "fade-in position 0 to 32 at the start of every track; MPEG Layer III only"},
            {"--fade-out", "POS", "fade-out position 0 to 32 at the end of every track"},
            {"--seamless", nullptr,
             "seamless cuts (CheckBoxSeamlessCuts): the tracks played one after another by a "
             "gapless player give the whole file's samples, without a dropout at the "
             "boundaries"},
            {"--force", nullptr,
             "replace track files already in the album folder (without it, the split writes "
             "nothing when one is there)"},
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

int RunSplitCommand(const CliOptions& options, const SettingsRecord& settings, std::ostream& out,
                    std::ostream& err, bool progress)
{
    const std::optional<int32_t> gain =
        SignedNumberOption(options, "--gain", -AmplificationLimit, AmplificationLimit);
    const auto fadeIn =
        int32_t(NumberOption(options, "--fade-in", 0, FadePositionLimit).value_or(0));
    const auto fadeOut =
        int32_t(NumberOption(options, "--fade-out", 0, FadePositionLimit).value_or(0));

    OpenedFile file(options.Operands.at(0), WithSeamlessOption(options, settings), err, progress);
    for (const std::string& warning : file.Opening.Warnings)
        WriteWarning(err, warning);
    EditSession& session = file.Session;
    CheckVolumeOptionsFit(gain.value_or(0), fadeIn, fadeOut, session.Model());
    session.SetVolume(gain.value_or(session.Controls().Amplification), fadeIn, fadeOut);

    ForcedQuestions questions(options.Has("--force"), err);
    SplitResult result;
    session.Split(questions, &result);
    file.Pump.Finish();
    questions.RaiseIfDeclined();
    if (!result.Found) {
        err << "no cue sheet found\n";
        return 1;
    }

    WriteSplitText(out, result);
    out.flush();
    if (!out)
        throw Error("Failed to write the output");
    return 0;
}

} // namespace zefrin
