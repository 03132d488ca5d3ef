/*
 * Turns the argument list into a CliOptions and builds the help and error texts, driven only by
 * the CommandDefinition tables the caller passes. ParseCommandLine first has CommandFirst move any
 * options written before the command to just after it, then reads each argument against the
 * command's own options and the common ones, records every option in Values, and routes the
 * settings options into SettingsSources. ResolveSettings later turns those sources into a
 * SettingsRecord. Unknown names get a suggestion from NearestName, and the help texts are laid out
 * by Wrapped and OptionLines.
 */
#include "CliOptions.h"

#include "platform/IniFile.h"
#include "platform/ProgramPaths.h"
#include "platform/UserSettingsStore.h"
#include "settings/SettingsStore.h"
#include "settings/SettingsTable.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>

namespace zefrin {

namespace {

// Searched after the command's own options and listed in every help. A leading option missing here
// (-v, --json, --jobs) is accepted only by commands whose own Options define it.
const OptionDefinition CommonOptionTable[] = {
    {"--settings", "FILE", "import the settings from an ini file like Zefrin.ini"},
    {"--set", "NAME=VALUE",
     "set one setting by its control name (integers within the setting's range, or text "
     "for the text settings); may be repeated"},
    {"--user-settings", nullptr, "start from the per-user settings instead of the defaults"},
    {"--quiet", nullptr,
     "no progress line and no summary line after several files; warnings and errors are still "
     "printed"},
    {"--help", nullptr, "show the help of the program, or after COMMAND of that command"},
};

// Pairs a one-letter spelling with its long one; the parser reads the table short to long, the
// help reads it long to short.
struct ShortOption
{
    const char* Short;
    const char* Long;
};

// Only these three have a one-letter form. "-v" is taken only by commands whose own Options list
// "--verbose".
const ShortOption ShortOptions[] = {
    {"-q", "--quiet"},
    {"-v", "--verbose"},
    {"-h", "--help"},
};

// The other spelling of English of a command or an option, taken as the one the help shows.
struct OtherSpelling
{
    const char* Other;
    const char* Shown;
};

// Applies both to command names (through FindCommand) and to long option names, which the parser
// checks with any "=VALUE" already cut off, so "--normalise=3" is read as "--normalize".
const OtherSpelling OtherSpellings[] = {
    {"analyze", "analyse"},
    {"--normalise", "--normalize"},
};

// Exact match only: "analyze" gives "analyse", and any unlisted name such as "info" comes back
// unchanged.
std::string ShownSpelling(const std::string& name)
{
    for (const OtherSpelling& spelling : OtherSpellings) {
        if (name == spelling.Other)
            return spelling.Shown;
    }
    return name;
}

// The options every command takes that may also come before the command: the ones that say
// how the program runs rather than what a command does.
const char* const LeadingOptions[] = {"-q",     "--quiet",    "-v",    "--verbose",      "--json",
                                      "--jobs", "--settings", "--set", "--user-settings"};

// Only the part before the first "=" is compared, so "--jobs=4" counts as leading but "--jobs4"
// does not; without "=", find gives npos and the whole argument is compared.
bool IsLeadingOption(const std::string& arg)
{
    const std::string name = arg.substr(0, arg.find('='));
    return std::any_of(std::begin(LeadingOptions), std::end(LeadingOptions),
                       [&](const char* option) { return name == option; });
}

// A leading option written without "=" whose value is the next argument.
bool TakesNextArgument(const std::string& arg)
{
    // Compares the whole argument, so "--jobs=4" is false here and the argument after it is not
    // taken as its value.
    return arg == "--jobs" || arg == "--settings" || arg == "--set";
}

// Whether an argument is written as an option: a dash and a letter, or two dashes. "-" alone
// and "-2" (a negative number) are values.
bool LooksLikeOption(const std::string& arg)
{
    // For example "-o" and "--" look like options, while "-", "-2" and "-.5" do not.
    return arg.size() >= 2 && arg[0] == '-' &&
           (arg[1] == '-' || std::isalpha(static_cast<unsigned char>(arg[1])));
}

// Linear search by exact name. The pointer refers into the given span and is valid only as long as
// that table lives.
const OptionDefinition* FindOption(std::span<const OptionDefinition> options,
                                   const std::string& name)
{
    for (const OptionDefinition& option : options) {
        if (name == option.Name)
            return &option;
    }
    return nullptr;
}

// Called for every parsed option; names other than these three change nothing. A repeated
// --settings keeps the last file.
void TakeSettingsOption(SettingsSources& sources, const std::string& name, const std::string& value)
{
    if (name == "--user-settings") {
        sources.UserSettings = true;
    } else if (name == "--settings") {
        sources.File = value;
    } else if (name == "--set") {
        // Splits at the first "=", so "a=b=c" assigns "b=c" to "a" and "a=" assigns an empty text;
        // "=x" and "a" are refused here.
        const size_t equals = value.find('=');
        if (equals == std::string::npos || equals == 0)
            throw UsageError("--set takes NAME=VALUE, not \"" + value + "\"");
        sources.Assignments.emplace_back(value.substr(0, equals), value.substr(equals + 1));
    }
}

} // namespace

bool CliOptions::Has(const std::string& option) const
{
    // True for any occurrence, including a flag, whose stored value is "".
    return std::any_of(Values.begin(), Values.end(),
                       [&](const auto& given) { return given.first == option; });
}

std::optional<std::string> CliOptions::Value(const std::string& option) const
{
    // Scans from the end so the last occurrence wins: "--gain 1 --gain 2" gives "2". A flag gives
    // "", not nothing.
    for (auto it = Values.rbegin(); it != Values.rend(); ++it) {
        if (it->first == option)
            return it->second;
    }
    return std::nullopt;
}

std::span<const OptionDefinition> CommonOptions()
{
    return CommonOptionTable;
}

const char* ShortSpelling(const std::string& option)
{
    for (const ShortOption& spelling : ShortOptions) {
        if (option == spelling.Long)
            return spelling.Short;
    }
    return nullptr;
}

namespace {

// Lets "-q" be looked up and stored under "--quiet", so Has and Value need only the long name.
const char* LongSpelling(const std::string& option)
{
    for (const ShortOption& spelling : ShortOptions) {
        if (option == spelling.Short)
            return spelling.Long;
    }
    return nullptr;
}

// Levenshtein distance kept in one row. `diagonal` holds the previous row's value at j-1 before it
// is overwritten. Example: "quiet" against "quite" gives 2, from two substitutions.
size_t EditDistance(const std::string& a, const std::string& b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The word in American spelling, so that "normalise" and "normalize", "analyse" and
// "analyze", "colour" and "color" compare equal however far apart the rest is.
std::string AmericanSpelling(std::string word)
{
    // Used only to compare two names, so both sides are rewritten the same way. "--normalise"
    // becomes "--normalize" and "colour" becomes "color".
    const std::pair<const char*, const char*> pairs[] = {
        {"isation", "ization"}, {"ise", "ize"}, {"yse", "yze"}, {"our", "or"}};
    for (const auto& [british, american] : pairs) {
        // The search resumes after the inserted American text, so a replacement is never matched
        // again.
        for (size_t at = word.find(british); at != std::string::npos;
             at = word.find(british, at + std::strlen(american)))
            word.replace(at, std::strlen(british), american);
    }
    return word;
}

std::string WithSuggestion(const std::string& text, const std::string& typed,
                           const std::vector<std::string>& candidates)
{
    const std::string nearest = NearestName(typed, candidates);
    // The plain text comes back unchanged when no candidate is near enough.
    return nearest.empty() ? text : text + "; did you mean " + nearest + "?";
}

} // namespace

std::string NearestName(const std::string& typed, const std::vector<std::string>& candidates)
{
    std::string best;
    size_t bestDistance = std::numeric_limits<size_t>::max();
    // A short name is near every other short name: one slip allowed there, two in longer ones.
    const size_t letters = typed.size() - std::min(typed.find_first_not_of('-'), typed.size());
    const size_t allowed = letters <= 2 ? 0 : letters <= 5 ? 1 : 2;
    for (const std::string& candidate : candidates) {
        size_t distance = EditDistance(typed, candidate);
        // A match by spelling alone counts as distance 0, so it qualifies even for the shortest
        // names.
        if (AmericanSpelling(typed) == AmericanSpelling(candidate))
            distance = 0;
        // The strict "<" keeps the earlier candidate on a tie, so list order decides between
        // equally near names.
        if (distance <= allowed && distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

namespace {

const CommandDefinition* FindCommand(std::span<const CommandDefinition> commands,
                                     const std::string& name)
{
    // Maps the other spelling first, so "analyze" finds the "analyse" definition.
    const std::string shown = ShownSpelling(name);
    for (const CommandDefinition& candidate : commands) {
        if (shown == candidate.Name)
            return &candidate;
    }
    return nullptr;
}

// The arguments with the options that came before the command moved after it, where the
// command reads them: "-q info f" is "info -q f". "help" and "help COMMAND" are the help.
std::vector<std::string> CommandFirst(const std::vector<std::string>& args,
                                      std::span<const CommandDefinition> commands)
{
    // Example: "-q --jobs 4 info f" gives leading ["-q", "--jobs", "4"] and result ["info", "f"],
    // which comes back as ["info", "-q", "--jobs", "4", "f"]. A trailing "--jobs" takes no value,
    // and the check below then reports the missing command.
    size_t at = 0;
    std::vector<std::string> leading;
    while (at < args.size() && IsLeadingOption(args[at])) {
        const std::string& arg = args[at++];
        leading.push_back(arg);
        if (TakesNextArgument(arg) && at < args.size())
            leading.push_back(args[at++]);
    }
    std::vector<std::string> result(args.begin() + std::ptrdiff_t(at), args.end());
    // "help" counts only as the first argument after the leading options.
    if (!result.empty() && result[0] == "help") {
        if (result.size() > 2)
            throw UsageError("help takes one command at most, not \"" + result[2] + "\"");
        if (result.size() == 2 && !FindCommand(commands, result[1])) {
            std::vector<std::string> names;
            for (const CommandDefinition& candidate : commands)
                names.emplace_back(candidate.Name);
            throw UsageError(
                WithSuggestion("unknown command \"" + result[1] + "\"", result[1], names));
        }
        // "help" alone becomes ["--help"] and drops the leading options. "-q help info" becomes
        // ["info", "-q", "--help"].
        result.erase(result.begin());
        if (result.empty())
            return {"--help"};
        result.insert(result.end(), leading.begin(), leading.end());
        result.push_back("--help");
        return result;
    }
    // Example: "-q" alone fails here, naming "-q". Because the loop stops at "--help", "-q --help"
    // reaches the end as ["--help", "-q"].
    if (result.empty() && !leading.empty())
        throw UsageError("no command given after \"" + leading.front() + "\"");
    if (!result.empty())
        result.insert(result.begin() + 1, leading.begin(), leading.end());
    return result;
}

} // namespace

std::string GivenCommand(const std::vector<std::string>& args,
                         std::span<const CommandDefinition> commands)
{
    // Used to point a usage error at a command's help. The value of --jobs, --settings or --set is
    // skipped, so "--jobs 4 info" gives "info"; the scan stops at the first argument that is
    // neither a command nor a leading option.
    for (size_t i = 0; i < args.size(); ++i) {
        if (const CommandDefinition* command = FindCommand(commands, args[i]))
            return command->Name;
        if (!IsLeadingOption(args[i]))
            break;
        if (TakesNextArgument(args[i]))
            ++i;
    }
    return {};
}

CliOptions ParseCommandLine(const std::vector<std::string>& given,
                            std::span<const CommandDefinition> commands)
{
    CliOptions result;
    if (given.empty())
        throw UsageError("no command given");
    const std::vector<std::string> args = CommandFirst(given, commands);
    // "help", "--help" and "-h" before any command reach here as the first argument, giving Help
    // with an empty Command.
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        result.Help = true;
        return result;
    }
    const std::string& first = args[0];
    const CommandDefinition* command = FindCommand(commands, first);
    if (!command) {
        // A first word with a dash is an option the command must come before, such as "--gain 3
        // info", since --gain is not a leading option.
        if (!first.empty() && first[0] == '-')
            throw UsageError("the command comes first, before \"" + first + "\"");
        std::vector<std::string> names;
        for (const CommandDefinition& candidate : commands)
            names.emplace_back(candidate.Name);
        throw UsageError(WithSuggestion("unknown command \"" + first + "\"", first, names));
    }
    result.Command = command->Name;

    bool optionsEnded = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is an operand (by convention standard input or output).
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            result.Operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Parsing goes on after help, so a later bad option still raises UsageError; only the
        // operand counts are skipped.
        if (arg == "-h" || arg == "--help") {
            result.Help = true;
            continue;
        }
        // "-oOUT": a one-letter option that takes a value may have it joined on, as getopt
        // allows. "-o=OUT" is not that: it would name a file "=OUT".
        const bool shortForm = arg[1] != '-';
        // The "=" is looked for in long forms only; in a short form the name is the first two
        // characters, "-oOUT" giving "-o".
        const size_t equals = shortForm ? std::string::npos : arg.find('=');
        std::string name = shortForm ? arg.substr(0, 2) : ShownSpelling(arg.substr(0, equals));
        if (const char* spelling = LongSpelling(name))
            name = spelling;
        // The command's own definitions come first, so a command may redefine a common option's
        // name and its entry is the one used.
        const OptionDefinition* definition = FindOption(command->Options, name);
        if (!definition)
            definition = FindOption(CommonOptions(), name);
        // Flags cannot be bundled: "-qx" is refused as unknown, showing the whole argument, while
        // a long form shows only its name.
        if (!definition || (shortForm && arg.size() > 2 && !definition->ValueName)) {
            std::vector<std::string> names;
            for (const OptionDefinition& option : command->Options)
                names.emplace_back(option.Name);
            for (const OptionDefinition& option : CommonOptions())
                names.emplace_back(option.Name);
            const std::string typed = shortForm ? arg : name;
            throw UsageError(WithSuggestion(
                "unknown option \"" + typed + "\" for " + result.Command, typed, names));
        }
        std::string value;
        if (definition->ValueName) {
            if (shortForm && arg.size() > 2) {
                // "-o=x" would otherwise give the value "=x".
                if (arg[2] == '=')
                    throw UsageError(name + " takes its value as " + name + definition->ValueName +
                                     " or " + name + " " + definition->ValueName + ", not \"" +
                                     arg + "\"");
                value = arg.substr(2);
            } else if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                // "--gain -o x.mp3" forgot the gain: "-o" is no value of it.
                if (LooksLikeOption(args[i + 1]))
                    throw UsageError(name + " needs a value (" + definition->ValueName +
                                     "), not the option \"" + args[i + 1] + "\"");
                value = args[++i];
            } else {
                throw UsageError(name + " needs a value (" + definition->ValueName + ")");
            }
        } else if (equals != std::string::npos) {
            throw UsageError(name + " takes no value");
        }
        if (name == "--quiet")
            result.Quiet = true;
        // Settings options are kept both here and in Values.
        TakeSettingsOption(result.Settings, name, value);
        // Every occurrence is kept in order, a short form under its long name, so Value can pick
        // the last one.
        result.Values.emplace_back(name, value);
    }
    if (result.Help)
        return result;

    // Example: with MinOperands 1 and none given, the text is the command name followed by its
    // Operands text.
    if (result.Operands.size() < command->MinOperands)
        throw UsageError(result.Command + " needs " + command->Operands);
    // Names the first surplus operand: with MaxOperands 1 and operands "a b", the message quotes
    // "b".
    if (result.Operands.size() > command->MaxOperands)
        throw UsageError("too many operands for " + result.Command + ": \"" +
                         result.Operands[command->MaxOperands] + "\"");
    return result;
}

std::optional<uint64_t> NumberOption(const CliOptions& options, const std::string& option,
                                     uint64_t minimum, uint64_t maximum)
{
    const std::optional<std::string> text = options.Value(option);
    if (!text)
        return std::nullopt;
    uint64_t number = 0;
    const char* end = text->data() + text->size();
    // Decimal digits only: "", "+5", "-1", " 5", "5x" and values beyond uint64_t all fail here. A
    // number outside [minimum, maximum], such as "--jobs 0" with minimum 1, fails in the check
    // below.
    const auto [stop, error] = std::from_chars(text->data(), end, number);
    if (text->empty() || error != std::errc() || stop != end || number < minimum ||
        number > maximum)
        throw UsageError(option + " takes a whole number from " + std::to_string(minimum) + " to " +
                         std::to_string(maximum) + ", not \"" + *text + "\"");
    return number;
}

namespace {

bool SameLetters(std::string_view a, std::string_view b)
{
    // Equal length and equal letters ignoring case, one byte at a time.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// What the import passes over in silence: lines outside the settings' section, names no
// setting has, numbers that are none. Each is a line the user meant to count.
void CheckSettingsFile(const std::string& path, std::vector<std::string>& warnings)
{
    // Reads the file again, apart from ImportSettings, only to find what the import ignored.
    const IniFile file = IniFile::Load(path);
    std::vector<std::string> sectionsNamed;
    for (const IniFile::Entry& entry : file.Entries()) {
        if (!SameLetters(entry.Section, SettingsSection)) {
            // Each other section is reported once, but by exact name, so "[A]" and "[a]" give a
            // warning each.
            if (std::find(sectionsNamed.begin(), sectionsNamed.end(), entry.Section) ==
                sectionsNamed.end()) {
                sectionsNamed.push_back(entry.Section);
                const std::string lines = entry.Section.empty()
                                              ? std::string("lines outside any section are")
                                              : "section [" + entry.Section + "] is";
                warnings.push_back(path + ": " + lines + " ignored: the settings are read from [" +
                                   SettingsSection + "]");
            }
            continue;
        }
        // Text settings are not checked for a number.
        const SettingRow* row = FindSetting(entry.Key);
        if (!row)
            warnings.push_back(path + ": unknown setting \"" + entry.Key + "\" is ignored");
        else if (!row->IsText() && !ParseSettingInteger(entry.Value, true))
            warnings.push_back(path + ": " + row->Name + ": \"" + entry.Value +
                               "\" is not a number and is ignored");
    }
}

} // namespace

SettingsRecord ResolveSettings(const SettingsSources& sources, std::vector<std::string>* warnings)
{
    // Adjustments are always made; they become warnings only when the caller passed a vector.
    auto report = [warnings](const std::string& where,
                             const std::vector<SettingAdjustment>& adjustments) {
        for (const SettingAdjustment& adjustment : adjustments) {
            if (warnings)
                warnings->push_back(where + ": " + AdjustmentText(adjustment));
        }
    };
    SettingsRecord record;
    LoadDefaultSettings(record);
    // Assignments are checked on a scratch record first: a mistyped name is a usage error
    // and should be reported before any store or file is read.
    {
        // Validated against the defaults on a copy, so a bad --set fails before the store or file
        // is opened, and `record` is not touched.
        SettingsRecord scratch = record;
        for (const auto& [name, value] : sources.Assignments) {
            std::string error;
            if (!SetSettingByName(scratch, name, value, &error))
                throw UsageError(error);
        }
    }
    if (sources.UserSettings) {
        const UserSettingsStore store;
        report(store.Location(), ReadSettings(record, store));
        // Startup rules run after the per-user store only, not after an imported file.
        ApplyStartupSettingRules(record);
    }
    // The file comes after the user store, so its values override the store's. Its extra checks
    // run only when warnings are wanted.
    if (sources.File) {
        report(*sources.File, ImportSettings(record, *sources.File));
        if (warnings)
            CheckSettingsFile(*sources.File, *warnings);
    }
    // Assignments come last and win; their errors were already raised on the scratch copy, so none
    // is asked for here.
    for (const auto& [name, value] : sources.Assignments)
        SetSettingByName(record, name, value, nullptr);
    return record;
}

namespace {

constexpr size_t UsageWidth = 80;
// Option help starts at this column; a left part of 23 or more characters gets a line of its own.
constexpr size_t HelpColumn = 24;

// Words of `text` on lines of at most UsageWidth columns, continuation lines indented.
std::string Wrapped(std::string line, const std::string& text, size_t indent)
{
    std::string result;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        // The prefix passed in (such as padded option names) is no word yet: only text beyond
        // `indent` counts. A word wider than the line stays whole on a line of its own.
        const bool lineHasWord = line.size() > indent;
        if (lineHasWord && line.size() + 1 + word.size() > UsageWidth) {
            result += line + "\n";
            line = std::string(indent, ' ');
        }
        // Prefixes are padded with spaces, so the first word follows them without another space.
        if (line.size() > indent && line.back() != ' ')
            line += ' ';
        line += word;
        start = end + 1;
    }
    return result + line + "\n";
}

std::string OptionLines(std::span<const OptionDefinition> options)
{
    std::string text;
    for (const OptionDefinition& option : options) {
        // Example: "  -q, --quiet" is 13 characters, padded to 24, then the help text follows on
        // the same line.
        std::string left = "  ";
        if (const char* spelling = ShortSpelling(option.Name))
            left += std::string(spelling) + ", ";
        left += option.Name;
        if (option.ValueName)
            left += std::string(" ") + option.ValueName;
        if (left.size() + 2 > HelpColumn) {
            text += left + "\n";
            // Cleared and padded again below, so the help text starts on the next line at the same
            // column.
            left.clear();
        }
        left.resize(HelpColumn, ' ');
        text += Wrapped(left, option.Help, HelpColumn);
    }
    return text;
}

} // namespace

namespace {

// Shared by both helps, placed after the standard-streams text.
const char ExitStatusText[] =
    "Exit status: 0 done, 1 the command failed (for any of several files), 2 usage error.";

const char StandardStreamsText[] =
    "A FILE of - is the standard input (info, analyse, save). save -o - writes the file to the "
    "standard output, and its report to the standard error.";

std::string ExampleLines(const std::string& programName, const CommandExample& example)
{
    // The command line is printed as written; only the explanation is wrapped, indented by 6.
    return "  " + programName + " " + example.CommandLine + "\n" +
           Wrapped(std::string(6, ' '), example.Explanation, 6);
}

} // namespace

std::string ProgramHelp(const std::string& programName, std::span<const CommandDefinition> commands)
{
    std::string text = "Usage: " + programName + " [OPTIONS] COMMAND [OPTIONS] FILE...\n";
    text += "       " + programName + " COMMAND --help | help COMMAND\n";
    text += "       " + programName + " --help | help | --version\n\n";
    text += Wrapped("",
                    "Edits MP3 files without a window and without re-encoding them: cuts, "
                    "trims silence, changes the volume and fades frame by frame, so the "
                    "audio that stays is bit for bit what it was. Each command does what "
                    "a command of the window does, with the same settings.",
                    0);

    text += "\nCommands:\n";
    // Briefs start at column 2 + longest name + 3, so they line up for any set of commands.
    size_t nameWidth = 0;
    for (const CommandDefinition& command : commands)
        nameWidth = std::max(nameWidth, std::string(command.Name).size());
    for (const CommandDefinition& command : commands) {
        std::string left = std::string("  ") + command.Name;
        left.resize(2 + nameWidth + 3, ' ');
        text += Wrapped(left, command.Brief, left.size());
    }

    text += "\nOptions of every command:\n";
    text += OptionLines(CommonOptions());
    text += Wrapped("",
                    "-q, -v, --json, --jobs and the settings options may also come before "
                    "COMMAND. -- ends the options: what follows is a FILE, even -x.mp3.",
                    0);

    text += "\nExamples:\n";
    for (const CommandDefinition& command : commands) {
        // Only the first example of each command appears here; CommandHelp lists them all.
        if (!command.Examples.empty())
            text += ExampleLines(programName, command.Examples.front());
    }

    text += "\n" + Wrapped("", StandardStreamsText, 0);
    text += "\n" + Wrapped("", ExitStatusText, 0);
    text += "Run '" + programName + " COMMAND --help' for the options of a command.\n";
    return text;
}

std::string CommandHelp(const std::string& programName, const CommandDefinition& command)
{
    // The operands are shown as the definition's Operands text.
    std::string text =
        "Usage: " + programName + " " + command.Name + " [OPTIONS] " + command.Operands + "\n\n";
    text += Wrapped("", command.Summary, 0);
    text += "\n" + Wrapped("", std::string("In the window: ") + command.InWindow, 0);
    if (!command.Options.empty()) {
        text += "\nOptions:\n";
        text += OptionLines(command.Options);
    }
    text += "\nOptions of every command:\n";
    text += OptionLines(CommonOptions());
    if (!command.Examples.empty()) {
        text += "\nExamples:\n";
        for (const CommandExample& example : command.Examples)
            text += ExampleLines(programName, example);
    }
    text += "\n" + Wrapped("", StandardStreamsText, 0);
    text += "\n" + Wrapped("", ExitStatusText, 0);
    return text;
}

std::string UsageErrorText(const std::string& programName, const std::string& text,
                           const std::string& command)
{
    // Example: program "prog", text "no command given", no command gives "prog: no command given"
    // then "Try 'prog --help'.".
    const std::string help = command.empty() ? programName : programName + " " + command;
    return programName + ": " + text + "\nTry '" + help + " --help'.\n";
}

} // namespace zefrin
