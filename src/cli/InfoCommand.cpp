/*
 * Defines the info command and runs it. The definition holds its help, options and examples.
 * RunInfoCommand opens one file through OpenedFile and prints the session's model and open result,
 * either as text or as JSON. CheckInfoOptions and RunInfoCommand both read --max-frames through
 * the same helper, so a value refused before any file is opened is refused the same way when the
 * command runs.
 */
#include "InfoCommand.h"

#include "Batch.h"
#include "JsonFormatter.h"
#include "OpenedFile.h"
#include "StandardStreams.h"
#include "TextFormatter.h"
#include "session/EditSession.h"

namespace zefrin {

const CommandDefinition& InfoCommandDefinition()
{
    // The lambda builds the definition once, on the first call, so AddBatchOptions appends the
    // batch options a single time and every caller gets the same object.
    static const CommandDefinition definition = [] {
        CommandDefinition made{
            "info",
            "show what an MP3 file holds: stream, length, frames and tags",
            "Shows what FILE holds: the MPEG version, layer and sample rate, the bitrate, the "
            "length, the frames and what is wrong with them, and the ID3v1 and ID3v2 tags. "
            "Nothing is written.",
            "the information fields of the main window and the Advanced info window.",
            "FILE",
            1,
            1,
            {
                {"--json", nullptr, "write one JSON object on a line instead of text"},
                {"--frames", nullptr, "list every frame as well"},
                {"--quick", nullptr,
                 "the structure and the tags only: no decoding, so no ending; for checking a "
                 "whole library"},
                {"--max-frames", "N",
                 "frame table of N records, so at most N - 3 frames (the window's table has "
                 "16384); by default the table fits the file"},
            },
            {
                {"info song.mp3", "the stream, length and tags of song.mp3"},
                {"info --json -r ~/Music > library.jsonl",
                 "one JSON object per line for every MP3 and WAV file under ~/Music"},
                {"info --quick --jobs 2 ~/Music", "checks every file's frames and tags quickly"},
            },
        };
        AddBatchOptions(made);
        return made;
    }();
    return definition;
}

namespace {

uint32_t TableCapacityOption(const CliOptions& options)
{
    // Reads --max-frames within MinimumFrameTableCapacity and MaximumFrameTableCapacity; an absent
    // option gives 0, the default whose table fits the file.
    return uint32_t(
        NumberOption(options, "--max-frames", MinimumFrameTableCapacity, MaximumFrameTableCapacity)
            .value_or(0));
}

} // namespace

void CheckInfoOptions(const CliOptions& options)
{
    // Called only for the error it may raise, since the value is read again when the command runs.
    TableCapacityOption(options);
}

int RunInfoCommand(const CliOptions& options, const SettingsRecord& settings, std::ostream& out,
                   std::ostream& err, bool progress)
{
    const std::string& fileName = options.Operands.at(0);
    const bool json = options.Has("--json");
    const bool frames = options.Has("--frames");
    const uint32_t capacity = TableCapacityOption(options);
    OpeningChoices choices;
    // --quick turns off judging the ending, which means no decoding, as the help text says.
    choices.JudgeEnding = !options.Has("--quick");
    OpenedFile file(fileName, settings, err, progress, capacity, choices);
    const StreamModel& model = file.Session.Model();
    const OpenResult& result = file.Session.Opened();

    // With --json the warnings go inside the object and nothing goes to err; in text form they are
    // written to err before the report.
    if (json) {
        WriteInfoJson(out, fileName, model, result, frames);
    } else {
        for (const std::string& warning : result.Warnings)
            WriteWarning(err, fileName, warning);
        WriteInfoText(out, model, result, frames);
    }
    FlushOutput(out);
    // Reaching this line means success, because failures leave by exceptions.
    return 0;
}

} // namespace zefrin
