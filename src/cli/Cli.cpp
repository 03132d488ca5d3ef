#include "Cli.h"

#include "AnalyseCommand.h"
#include "Batch.h"
#include "CheckCommand.h"
#include "CliEventPump.h"
#include "CliOptions.h"
#include "CueCommand.h"
#include "InfoCommand.h"
#include "Interruption.h"
#include "SaveCommand.h"
#include "SplitCommand.h"
#include "TextFormatter.h"
#include "core/Errors.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>

namespace zefrin {

namespace {

constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

using CommandRunner = SingleFileCommand;

// Raises UsageError for an option value the command refuses whatever the file.
using OptionsCheck = void (*)(const CliOptions& options);

struct Command
{
    const CommandDefinition& Definition;
    CommandRunner Run;
    // Run once before any file is touched, so that a value given wrong is one usage error
    // however many files there are.
    OptionsCheck CheckOptions = nullptr;
    // For a command that writes a file for each file of a batch: checks before any is
    // written that they all have a place.
    BatchOutputCheck CheckBatchOutputs = nullptr;
};

const std::vector<Command>& Commands()
{
    // clang-format off
    static const std::vector<Command> commands = {
        {InfoCommandDefinition(), RunInfoCommand, CheckInfoOptions},
        {SaveCommandDefinition(), RunSaveCommand, CheckSaveOptions, CheckSaveBatchOutputs},
        {AnalyseCommandDefinition(), RunAnalyseCommand, CheckAnalyseOptions},
        {CueCommandDefinition(), RunCueCommand, CheckCueOptions},
        {SplitCommandDefinition(), RunSplitCommand, CheckSplitOptions},
        {CheckCommandDefinition(), RunCheckCommand, CheckBatchOptions},
    };
    // clang-format on
    return commands;
}

} // namespace

std::vector<CommandDefinition> CommandDefinitions()
{
    std::vector<CommandDefinition> definitions;
    for (const Command& command : Commands())
        definitions.push_back(command.Definition);
    return definitions;
}

int RunCli(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    const std::string programName = "zefrin-cli";
    const std::vector<CommandDefinition> definitions = CommandDefinitions();
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);

    if (args.size() == 1 && args[0] == "--version") {
        out << programName << ' ' << ZEFRIN_VERSION << '\n';
        return 0;
    }
    CliOptions options;
    try {
        options = ParseCommandLine(args, definitions);
    } catch (const UsageError& e) {
        err << UsageErrorText(programName, e.what(), GivenCommand(args, definitions));
        return ExitUsage;
    }
    if (options.Help) {
        const auto command =
            std::find_if(definitions.begin(), definitions.end(),
                         [&](const CommandDefinition& d) { return options.Command == d.Name; });
        out << (command == definitions.end() ? ProgramHelp(programName, definitions)
                                             : CommandHelp(programName, *command));
        return 0;
    }

    // Progress only on a real terminal that can go back to the start of a line: the streams
    // of a test, a file or a pipe stay clean, and so does a terminal that asks for -q.
    const char* term = std::getenv("TERM");
    const bool progress = &err == &std::cerr && StandardErrorIsTerminal() && !options.Quiet &&
                          !(term && std::string(term) == "dumb");
    // A failure names the program and, once a file is being worked on, the file.
    std::string failing;
    try {
        // The settings are resolved once before any command runs: an assignment out of range
        // is a usage error before any file is touched, and a stored value that had to be
        // brought into range is reported once, ahead of the command's own output, however
        // many files the command works on.
        std::vector<std::string> settingsWarnings;
        const SettingsRecord settings = ResolveSettings(options.Settings, &settingsWarnings);
        for (const std::string& warning : settingsWarnings)
            WriteWarning(err, warning);

        for (const Command& command : Commands()) {
            if (options.Command != command.Definition.Name)
                continue;
            // Checked here for one file as for many, before any file is opened.
            if (command.Definition.Batchable)
                CheckBatchOptions(options);
            if (command.CheckOptions)
                command.CheckOptions(options);
            if (command.Definition.Batchable && IsBatch(options))
                return RunBatch(command.Run, options, settings, out, err, progress,
                                command.CheckBatchOutputs);
            failing = options.Operands.empty() ? std::string() : options.Operands.front();
            if (options.Has("--json"))
                return RunWithJsonFailure(command.Run, options, settings, out, err, progress);
            return command.Run(options, settings, out, err, progress);
        }
        err << programName << ": no runner for " << options.Command << '\n';
        return ExitFailed;
    } catch (const UsageError& e) {
        err << UsageErrorText(programName, e.what(), options.Command);
        return ExitUsage;
    } catch (const Interrupted&) {
        // Whatever was being written went with the exception; main() ends by the signal.
        err << programName << ": interrupted: nothing was written\n";
        return ExitFailed;
    } catch (const std::exception&) {
        // The text the window would show in its box, on one line.
        WriteFailure(err, failing, CaughtFailureLine());
        return ExitFailed;
    }
}

} // namespace zefrin
