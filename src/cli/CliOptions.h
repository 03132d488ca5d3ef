// The command line of zefrin-cli: a command name, the command's own options, the options
// that choose where the settings come from (shared by every command), and the operands.
// Each command describes its options in a CommandDefinition; the parser knows no command itself.
#pragma once

#include "settings/SettingsRecord.h"

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zefrin {

// A command line that cannot be run as written: exit code 2, the text on one line and a
// pointer to --help.
class UsageError : public std::runtime_error
{
  public:
    explicit UsageError(const std::string& text)
        : std::runtime_error(text)
    {
    }
};

struct OptionDefinition
{
    const char* Name;      // with its dashes: "--json"
    const char* ValueName; // nullptr for a flag; else shown in the usage text: "N"
    const char* Help;
};

// A command line of a command's help with what it does.
struct CommandExample
{
    const char* CommandLine; // without the program name: "info song.mp3"
    const char* Explanation;
};

struct CommandDefinition
{
    const char* Name;
    const char* Brief;    // one line for the list of commands: "show what an MP3 file holds"
    const char* Summary;  // what the command does, told to someone at a terminal
    const char* InWindow; // the control or key of the window that does the same
    const char* Operands; // as the usage text shows them: "FILE"
    size_t MinOperands;
    size_t MaxOperands;
    std::vector<OptionDefinition> Options;
    std::vector<CommandExample> Examples;
    // Takes many files and folders and runs as a batch (AddBatchOptions sets it).
    bool Batchable = false;
};

// Where the settings come from, applied in this order over the defaults: the per-user store,
// then the imported file, then each assignment in the order given.
struct SettingsSources
{
    bool UserSettings = false;
    std::optional<std::string> File;
    std::vector<std::pair<std::string, std::string>> Assignments; // NAME, VALUE
};

struct CliOptions
{
    bool Help = false;
    bool Quiet = false;  // -q: no progress line, no summary of a batch
    std::string Command; // empty only with Help
    std::vector<std::pair<std::string, std::string>> Values; // option name, value ("" = flag)
    std::vector<std::string> Operands;
    SettingsSources Settings;

    bool Has(const std::string& option) const;
    // The value given last for an option, as written.
    std::optional<std::string> Value(const std::string& option) const;
};

// The options every command takes (the settings sources, --quiet and --help).
std::span<const OptionDefinition> CommonOptions();

// The one-letter spelling of a long option ("-q" for "--quiet"), or nullptr.
const char* ShortSpelling(const std::string& option);

// Parses the arguments after the program name. Options take their value as the next argument
// (never one written as an option: "--gain -o" lacks the gain; "-2" is a value) or after "="
// ("--max-frames=100"), a one-letter option also joined to it ("-oOUT"); "--" ends the
// options. The options of how the program runs (-q, -v, --json, --jobs, --settings, --set,
// --user-settings) may also come before the command; "help [COMMAND]" is --help. "analyze"
// and "--normalise" are taken for "analyse" and "--normalize". Raises UsageError, with a near
// name suggested for an unknown option or command.
CliOptions ParseCommandLine(const std::vector<std::string>& args,
                            std::span<const CommandDefinition> commands);

// The value of an option as a whole decimal number within [minimum, maximum]; nothing when
// the option was not given. Raises UsageError otherwise.
std::optional<uint64_t> NumberOption(const CliOptions& options, const std::string& option,
                                     uint64_t minimum, uint64_t maximum);

// The settings as the sources make them. Raises UsageError for an assignment the settings
// table refuses (unknown name, value out of range) and Error when a source cannot be read.
// A value in the per-user store or the imported file that lies out of its range is brought
// into it, as the window does when it reads them; `warnings` (when given) receives a line for
// each such value, naming where it was found.
SettingsRecord ResolveSettings(const SettingsSources& sources,
                               std::vector<std::string>* warnings = nullptr);

// The help of the program: how to call it, the commands with a line each, the options every
// command takes, an example of each command and the exit codes.
std::string ProgramHelp(const std::string& programName,
                        std::span<const CommandDefinition> commands);

// The help of one command: its call, what it does, the window's counterpart, its options and
// those of every command, its examples and the exit codes.
std::string CommandHelp(const std::string& programName, const CommandDefinition& command);

// What a usage error prints: the program's name and the text on one line, then where to look:
// the help of `command` when one was given.
std::string UsageErrorText(const std::string& programName, const std::string& text,
                           const std::string& command = {});

// The command `args` name, after any options that may come before it, or an empty text when
// they name none.
std::string GivenCommand(const std::vector<std::string>& args,
                         std::span<const CommandDefinition> commands);

// The candidate nearest to `typed` when it is near enough to be a slip of the keyboard or the
// other spelling of English (normalise, analyze): empty when none is.
std::string NearestName(const std::string& typed, const std::vector<std::string>& candidates);

} // namespace zefrin
