/*
 * Tests the command-line parser, the settings resolution, the help texts and the time and fade
 * options through their public functions. Parse defines only the info command and ParseSave the
 * full set from CommandDefinitions, so any test that needs save, split or analyse goes through
 * ParseSave. A refusal is checked as a thrown UsageError, and where the wording matters its what()
 * text is compared whole. The ResolveSettings tests write an ini file into a temporary folder and
 * then layer defaults, that file and --set assignments. The help tests check the layout of each
 * text and keep every line within 80 columns.
 */
#include "cli/CliOptions.h"

#include "cli/Cli.h"
#include "cli/EditOptions.h"
#include "cli/InfoCommand.h"
#include "core/Errors.h"
#include "core/FrameHeader.h"
#include "settings/SettingsTable.h"
#include "support/TestSupport.h"

#include <fstream>
#include <gtest/gtest.h>

namespace zefrin {
namespace {

// Parses against a definition list holding only the info command; ParseSave below uses every
// command.
CliOptions Parse(const std::vector<std::string>& args)
{
    const CommandDefinition definitions[] = {InfoCommandDefinition()};
    return ParseCommandLine(args, definitions);
}

// The options come before and after the operand, in the joined "=" form and the separate form, and
// --max-frames is given twice.
TEST(CliOptions, TakesOptionsInEitherFormAndKeepsAssignmentsInOrder)
{
    const CliOptions o =
        Parse({"info", "--json", "--max-frames=100", "--set", "A=1", "--settings", "x.ini",
               "--set=B=c=d", "--user-settings", "song.mp3", "--max-frames", "200"});
    EXPECT_EQ(o.Command, "info");
    EXPECT_TRUE(o.Has("--json"));
    EXPECT_FALSE(o.Has("--frames"));
    EXPECT_EQ(o.Value("--max-frames"), "200"); // the last one counts
    EXPECT_EQ(o.Operands, std::vector<std::string>{"song.mp3"});
    EXPECT_TRUE(o.Settings.UserSettings);
    EXPECT_EQ(o.Settings.File, "x.ini");
    // Each --set value is split at its first '=', so the joined "--set=B=c=d" gives name B and
    // value "c=d"; assignments keep the order they were given in.
    const std::vector<std::pair<std::string, std::string>> expected = {{"A", "1"}, {"B", "c=d"}};
    EXPECT_EQ(o.Settings.Assignments, expected);
}

TEST(CliOptions, DoubleDashMakesTheRestOperands)
{
    // After "--" even a word shaped like an option is an operand, and a lone "-" is always an
    // operand.
    const CliOptions o = Parse({"info", "--", "--json"});
    EXPECT_FALSE(o.Has("--json"));
    EXPECT_EQ(o.Operands, std::vector<std::string>{"--json"});
    EXPECT_EQ(Parse({"info", "-"}).Operands, std::vector<std::string>{"-"});
}

// Help is set without any file operand, although "info" alone with no file is refused in the next
// test.
TEST(CliOptions, HelpNeedsNoOperands)
{
    EXPECT_TRUE(Parse({"--help"}).Help);
    EXPECT_TRUE(Parse({"-h"}).Help);
    EXPECT_TRUE(Parse({"info", "--help"}).Help);
}

TEST(CliOptions, RefusesMalformedCommandLines)
{
    // In order: an empty line, an unknown command, an option with no command, help for two
    // commands, info with no file, cue with two files, a misspelt option, a value given to a flag,
    // an option missing its value at the end, and --set with no '=' or with an empty name.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"inf", "a.mp3"},
        {"--json"},
        {"help", "info", "save"},
        {"info"},
        {"cue", "a.mp3", "b.mp3"},
        {"info", "--jsn", "a.mp3"},
        {"info", "--json=1", "a.mp3"},
        {"info", "a.mp3", "--max-frames"},
        {"info", "--set", "NoEquals", "a.mp3"},
        {"info", "--set", "=1", "a.mp3"},
    };
    // The arguments are joined into the trace so that a failing case names its command line.
    for (const auto& args : cases) {
        std::string line;
        for (const auto& a : args)
            line += a + " ";
        SCOPED_TRACE(line);
        EXPECT_THROW(Parse(args), UsageError);
    }
}

// The full definitions, needed for save, split and analyse and for the one-letter spellings.
CliOptions ParseSave(const std::vector<std::string>& args)
{
    const std::vector<CommandDefinition> definitions = CommandDefinitions();
    return ParseCommandLine(args, definitions);
}

// A one-letter option takes its value joined on as getopt allows, but not after "=": that
// would make a file named "=out.mp3".
TEST(CliOptions, ShortOptionsTakeAJoinedValueAndHaveLongSpellings)
{
    // "-oout.mp3" takes the rest of the word as the value, "-" may be a value, and in "-o- -" the
    // joined "-" is the value and the second "-" the operand.
    EXPECT_EQ(ParseSave({"save", "-oout.mp3", "a.mp3"}).Value("-o"), "out.mp3");
    EXPECT_EQ(ParseSave({"save", "-o", "-", "a.mp3"}).Value("-o"), "-");
    EXPECT_EQ(ParseSave({"save", "-o-", "-"}).Operands, std::vector<std::string>{"-"});
    // Both spellings set Quiet and are stored under the long name, so Has("--quiet") finds either.
    for (const char* quiet : {"-q", "--quiet"}) {
        const CliOptions o = ParseSave({"info", quiet, "a.mp3"});
        EXPECT_TRUE(o.Quiet) << quiet;
        EXPECT_TRUE(o.Has("--quiet")) << quiet;
    }
    EXPECT_FALSE(ParseSave({"info", "a.mp3"}).Quiet);

    struct Case
    {
        std::vector<std::string> Args;
        std::string Message;
    };
    // A suggestion is added only when a near name exists: "--fadein" gets one, "--x" and
    // "frobnicate" do not.
    const Case refused[] = {
        {{"save", "-o=out.mp3", "a.mp3"},
         "-o takes its value as -oOUT or -o OUT, not \"-o=out.mp3\""},
        {{"info", "-rx", "a"}, "unknown option \"-rx\" for info"},
        {{"save", "--fadein", "3", "a"},
         "unknown option \"--fadein\" for save; did you mean --fade-in?"},
        {{"splitt", "a"}, "unknown command \"splitt\"; did you mean split?"},
        {{"frobnicate", "a"}, "unknown command \"frobnicate\""},
        {{"info", "--x", "a"}, "unknown option \"--x\" for info"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.Message);
        // A try block is used rather than EXPECT_THROW so that the message can be compared.
        try {
            ParseSave(c.Args);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& e) {
            EXPECT_EQ(e.what(), c.Message);
        }
    }
}

// How users of other command-line tools write a command line: both spellings, the options of
// how the program runs before the command, "help", "--" before a file named like an option,
// and an option whose value was forgotten.
TEST(CliOptions, TakesTheCommandLinesUsersWrite)
{
    struct Case
    {
        std::vector<std::string> Args;
        std::string Command;
        // Names come from o.Values and are stored under one spelling: "--normalise" is kept as
        // "--normalize", and a repeated option is listed again.
        std::vector<std::string> Options; // given, in order
        std::vector<std::string> Operands;
        bool Help = false;
    };
    // "analyze" is taken as "analyse"; -q, --json, --jobs, --set, --settings and --user-settings
    // may come before the command; "help X" sets Help with Command X; "--gain -2" takes the
    // negative number as its value.
    const Case cases[] = {
        {{"analyze", "a.mp3"}, "analyse", {}, {"a.mp3"}},
        {{"save", "--normalise", "-o", "x", "a"}, "save", {"--normalize", "-o"}, {"a"}},
        {{"save", "--normalise", "--normalize", "-ox", "a"},
         "save",
         {"--normalize", "--normalize", "-o"},
         {"a"}},
        {{"-q", "info", "a"}, "info", {"--quiet"}, {"a"}},
        {{"--json", "-q", "--jobs", "2", "info", "a", "b"},
         "info",
         {"--json", "--quiet", "--jobs"},
         {"a", "b"}},
        {{"--set", "CheckBoxCleanup=0", "--settings=z.ini", "analyze", "a"},
         "analyse",
         {"--set", "--settings"},
         {"a"}},
        {{"--user-settings", "--jobs=3", "save", "--in-place", "a"},
         "save",
         {"--user-settings", "--jobs", "--in-place"},
         {"a"}},
        {{"help"}, "", {}, {}, true},
        {{"-q", "help"}, "", {}, {}, true},
        {{"help", "save"}, "save", {}, {}, true},
        {{"help", "analyze"}, "analyse", {}, {}, true},
        {{"-q", "help", "split"}, "split", {"--quiet"}, {}, true},
        {{"info", "--", "-x.mp3"}, "info", {}, {"-x.mp3"}},
        {{"-q", "info", "--", "-q"}, "info", {"--quiet"}, {"-q"}},
        {{"save", "--gain", "-2", "-o", "-", "a"}, "save", {"--gain", "-o"}, {"a"}},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& arg : c.Args)
            line += arg + " ";
        SCOPED_TRACE(line);
        const CliOptions o = ParseSave(c.Args);
        EXPECT_EQ(o.Command, c.Command);
        EXPECT_EQ(o.Help, c.Help);
        std::vector<std::string> given;
        for (const auto& [name, value] : o.Values)
            given.push_back(name);
        EXPECT_EQ(given, c.Options);
        EXPECT_EQ(o.Operands, c.Operands);
    }
    EXPECT_EQ(ParseSave({"--jobs", "2", "info", "a"}).Value("--jobs"), "2");
    EXPECT_EQ(ParseSave({"save", "--gain", "-2", "-o", "x", "a"}).Value("--gain"), "-2");
    // GivenCommand finds the command past the leading options and gives its single spelling, even
    // when the rest of the line would be refused.
    EXPECT_EQ(GivenCommand({"-q", "--jobs", "2", "analyze", "--nope"}, CommandDefinitions()),
              "analyse");

    // A value that is another option is refused with the option's value name, while --max-frames
    // before the command is refused as out of place.
    const std::pair<std::vector<std::string>, std::string> refused[] = {
        {{"save", "--gain", "-o", "x.mp3", "a"},
         "--gain needs a value (STEPS), not the option \"-o\""},
        {{"save", "-o", "--in-place", "a"},
         "-o needs a value (OUT), not the option \"--in-place\""},
        {{"-q"}, "no command given after \"-q\""},
        {{"--max-frames", "9", "info", "a"}, "the command comes first, before \"--max-frames\""},
        {{"help", "sav"}, "unknown command \"sav\"; did you mean save?"},
        {{"-q", "frobnicate"}, "unknown command \"frobnicate\""},
    };
    for (const auto& [args, message] : refused) {
        SCOPED_TRACE(message);
        try {
            ParseSave(args);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

// One slipped letter, two swapped letters and the other spelling of -ise and -our all match; "-x",
// "--frames" and "--jo" find nothing and give "".
TEST(CliOptions, NearestNameAllowsSlipsAndTheOtherSpelling)
{
    const std::vector<std::string> names = {"--normalize", "--json",  "--jobs",
                                            "-r",          "analyse", "--colorize"};
    const std::pair<const char*, const char*> cases[] = {
        {"--normalise", "--normalize"},
        {"--nromalize", "--normalize"},
        {"--jsn", "--json"},
        {"analyze", "analyse"},
        {"--colourise", "--colorize"},
        {"-x", ""},
        {"--frames", ""},
        {"--jo", ""},
        {"analyst", "analyse"},
    };
    for (const auto& [typed, nearest] : cases)
        EXPECT_EQ(NearestName(typed, names), nearest) << typed;
}

TEST(CliOptions, UsageErrorPointsToTheHelpOfTheCommandGiven)
{
    // The hint names the command's own help when a command is passed, and the program's help when
    // none is.
    EXPECT_EQ(UsageErrorText("zefrin-cli", "x"), "zefrin-cli: x\nTry 'zefrin-cli --help'.\n");
    EXPECT_EQ(UsageErrorText("zefrin-cli", "x", "save"),
              "zefrin-cli: x\nTry 'zefrin-cli save --help'.\n");
    const std::vector<CommandDefinition> definitions = CommandDefinitions();
    // An unknown or absent command gives "", so the hint falls back to the program's help.
    EXPECT_EQ(GivenCommand({"save", "--nope"}, definitions), "save");
    EXPECT_EQ(GivenCommand({"sav"}, definitions), "");
    EXPECT_EQ(GivenCommand({}, definitions), "");
}

TEST(CliOptions, NumberOptionChecksTextAndRange)
{
    struct Case
    {
        const char* Text;
        bool Valid;
        uint64_t Value;
    };
    // Here the range is 16 to 1000000, both ends included; only plain decimal digits are taken, so
    // a sign, a leading space, a "0x" prefix, trailing letters and the empty text are each
    // refused.
    const Case cases[] = {{"16", true, 16},      {"16384", true, 16384}, {"15", false, 0},
                          {"1000001", false, 0}, {"", false, 0},         {"12x", false, 0},
                          {"-20", false, 0},     {" 20", false, 0},      {"0x20", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const CliOptions o = Parse({"info", std::string("--max-frames=") + c.Text, "a.mp3"});
        if (c.Valid) {
            EXPECT_EQ(NumberOption(o, "--max-frames", 16, 1000000), c.Value);
        } else {
            EXPECT_THROW(NumberOption(o, "--max-frames", 16, 1000000), UsageError);
        }
    }
    // An option that was not given yields nullopt, not the lower bound.
    EXPECT_EQ(NumberOption(Parse({"info", "a.mp3"}), "--max-frames", 16, 100), std::nullopt);
}

TEST(ResolveSettings, DefaultsThenFileThenAssignmentsInOrder)
{
    test::TempDir dir;
    const auto ini = dir / "Zefrin.ini";
    // The file sets two flags to 0 and a text field; ComboBoxFadeDepth is left out so its default
    // shows through.
    std::ofstream(ini) << "[Zefrin]\nCheckBoxSmartCBR=0\nCheckBoxCleanup=0\nEditID3Artist=Band\n";

    SettingsSources sources;
    EXPECT_EQ(ResolveSettings(sources).CheckBoxSmartCBR, DefaultSettings().CheckBoxSmartCBR);

    sources.File = ini.string();
    SettingsRecord record = ResolveSettings(sources);
    EXPECT_EQ(record.CheckBoxSmartCBR, 0);
    EXPECT_EQ(record.CheckBoxCleanup, 0);
    EXPECT_EQ(record.EditID3Artist, "Band");
    // Keys the file lacks keep their defaults.
    EXPECT_EQ(record.ComboBoxFadeDepth, DefaultSettings().ComboBoxFadeDepth);

    // Assignments apply in order over the file, so the later CheckBoxSmartCBR=1 wins, and
    // "editid3artist" still finds EditID3Artist, whatever its case.
    sources.Assignments = {
        {"CheckBoxSmartCBR", "0"}, {"editid3artist", "Other Band"}, {"CheckBoxSmartCBR", "1"}};
    record = ResolveSettings(sources);
    EXPECT_EQ(record.CheckBoxSmartCBR, 1);
    EXPECT_EQ(record.CheckBoxCleanup, 0);
    EXPECT_EQ(record.EditID3Artist, "Other Band");
}

// The import passes over what it cannot use; the command line names each such line.
TEST(ResolveSettings, SettingsFileWarnsForWhatTheImportIgnores)
{
    test::TempDir dir;
    const std::string ini = (dir / "Zefrin.ini").string();
    // The stray line, the foreign section, a lowercase [zefrin] header that is still read, a value
    // that is not a number, a "0x0" value and an unknown key.
    std::ofstream(ini) << "Stray=1\n[Other]\nA=1\nB=2\n[zefrin]\nCheckBoxCleanup=abc\n"
                          "CheckBoxSmartCBR=0x0\nNoSuchSetting=1\nEditID3Artist=Band\n";
    SettingsSources sources;
    sources.File = ini;
    std::vector<std::string> warnings;
    const SettingsRecord record = ResolveSettings(sources, &warnings);
    EXPECT_EQ(record.CheckBoxSmartCBR, 0);
    EXPECT_EQ(record.CheckBoxCleanup, DefaultSettings().CheckBoxCleanup);
    // Each warning is prefixed with the file's path, and [Other] gives one warning for the
    // section, not one for each of its lines.
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  ini + ": lines outside any section are ignored: the settings are read from "
                        "[Zefrin]",
                  ini + ": section [Other] is ignored: the settings are read from [Zefrin]",
                  ini + ": CheckBoxCleanup: \"abc\" is not a number and is ignored",
                  ini + ": unknown setting \"NoSuchSetting\" is ignored"}));
}

TEST(ResolveSettings, RefusedAssignmentIsUsageErrorMissingFileIsFailure)
{
    // An unknown name, a flag given "on" and a value of 256 are each refused outright, not warned
    // about and skipped.
    for (const auto& [name, value] :
         std::vector<std::pair<std::string, std::string>>{{"CheckBoxNoSuchThing", "1"},
                                                          {"CheckBoxSmartCBR", "on"},
                                                          {"RadioButtonID3Remove", "256"}}) {
        SCOPED_TRACE(name + "=" + value);
        SettingsSources sources;
        sources.Assignments = {{name, value}};
        EXPECT_THROW(ResolveSettings(sources), UsageError);
    }

    test::TempDir dir;
    SettingsSources sources;
    sources.File = (dir / "missing.ini").string();
    // The UsageError handler comes before the Error one, so a usage error is reported as the wrong
    // kind and not taken as the expected failure; the message must name the missing file.
    try {
        ResolveSettings(sources);
        FAIL() << "a missing settings file was taken as empty";
    } catch (const UsageError&) {
        FAIL() << "a missing file is no usage error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("missing.ini"), std::string::npos) << e.what();
    }
}

// Every line of a help text fits a terminal of 80 columns.
void ExpectEightyColumns(const std::string& text)
{
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
        start = end + 1;
    }
}

// Builds an option's line as the help prints it: two spaces, the short spelling and a comma when
// there is one, the long name, and then the value name after a space.
std::string OptionCall(const OptionDefinition& option)
{
    const char* spelling = ShortSpelling(option.Name);
    return std::string("  ") + (spelling ? std::string(spelling) + ", " : "") + option.Name +
           (option.ValueName ? std::string(" ") + option.ValueName : "");
}

TEST(CliHelp, ProgramHelpListsTheCommandsAndTheirFirstExamplesButNoCommandOptions)
{
    const std::vector<CommandDefinition> commands = CommandDefinitions();
    const std::string text = ProgramHelp("zefrin-cli", commands);
    // The help must open with the usage line, placed at offset 0.
    ASSERT_EQ(text.rfind("Usage: zefrin-cli [OPTIONS] COMMAND [OPTIONS] FILE...\n", 0), 0u) << text;
    for (const CommandDefinition& command : commands) {
        SCOPED_TRACE(command.Name);
        // Each command is listed on its own line, indented by two spaces and followed by a space,
        // with its Brief after it and its first example somewhere in the text.
        const size_t line = text.find(std::string("\n  ") + command.Name + " ");
        ASSERT_NE(line, std::string::npos);
        EXPECT_NE(text.find(command.Brief, line), std::string::npos);
        EXPECT_NE(text.find(std::string("  zefrin-cli ") + command.Examples.at(0).CommandLine),
                  std::string::npos);
        // A command's own options are in its own help only.
        for (const OptionDefinition& option : command.Options)
            EXPECT_EQ(text.find("\n" + OptionCall(option)), std::string::npos) << option.Name;
    }
    // The common options are listed in the program help and in every command's help.
    for (const OptionDefinition& option : CommonOptions())
        EXPECT_NE(text.find(OptionCall(option)), std::string::npos) << option.Name;
    EXPECT_NE(text.find("Run 'zefrin-cli COMMAND --help'"), std::string::npos);
    ExpectEightyColumns(text);
}

TEST(CliHelp, CommandHelpTellsWhatTheCommandDoesThenItsWindowCounterpartAndItsOptionsOnly)
{
    const std::vector<CommandDefinition> commands = CommandDefinitions();
    for (const CommandDefinition& command : commands) {
        SCOPED_TRACE(command.Name);
        const std::string text = CommandHelp("zefrin-cli", command);
        // The usage line puts the command's operand description after [OPTIONS] and ends with a
        // blank line.
        const std::string usage = std::string("Usage: zefrin-cli ") + command.Name + " [OPTIONS] " +
                                  command.Operands + "\n\n";
        ASSERT_EQ(text.rfind(usage, 0), 0u) << text;
        // What it does comes first, the window's counterpart after it.
        const std::string firstWords = std::string(command.Summary).substr(0, 20);
        // The first 20 characters of the Summary must start right after the usage line and the
        // blank line.
        EXPECT_EQ(text.find(firstWords), usage.size());
        EXPECT_GT(text.find("In the window: "), usage.size());
        for (const OptionDefinition& option : command.Options)
            EXPECT_NE(text.find(OptionCall(option)), std::string::npos) << option.Name;
        for (const OptionDefinition& option : CommonOptions())
            EXPECT_NE(text.find(OptionCall(option)), std::string::npos) << option.Name;
        ASSERT_FALSE(command.Examples.empty());
        for (const CommandExample& example : command.Examples)
            EXPECT_NE(text.find(std::string("  zefrin-cli ") + example.CommandLine + "\n"),
                      std::string::npos)
                << example.CommandLine;
        // No other command's name may follow "zefrin-cli ", so that the examples and the usage
        // stay within their own command.
        for (const CommandDefinition& other : commands) {
            if (&other != &command) {
                EXPECT_EQ(text.find(std::string("zefrin-cli ") + other.Name + " "),
                          std::string::npos)
                    << other.Name;
            }
        }
        ExpectEightyColumns(text);
    }
}

// Every option that takes a time takes the same forms; whole seconds give exactly the frames
// the time fields give.
TEST(EditOptions, TimesAndFadesInSeconds)
{
    // Seconds take at most three decimals and an "s" only on the plain form; m:ss and h:mm:ss need
    // two-digit seconds below 60, and minutes below 60 only when hours are given. For example
    // "1:30.25" is 90 s and 250 ms, giving 90250.
    const std::pair<const char*, std::optional<uint64_t>> times[] = {
        {"12", 12000},      {"12.5", 12500},
        {"0.001", 1},       {"1:30", 90000},
        {"1:30.25", 90250}, {"90:00", 5400000},
        {"1:60", {}},       {"1:5", {}},
        {"12.", {}},        {".5", {}},
        {"1.2345", {}},     {"-1", {}},
        {"1e3", {}},        {"", {}},
        {"12s", 12000},     {"2.5s", 2500},
        {"1:02.5", 62500},  {"00:01:02.5", 62500},
        {"00:00:02", 2000}, {"1:30:00", 5400000},
        {"1:30s", {}},      {"1:00:00:00", {}},
        {"1:60:00", {}},    {"2.5 s", {}},
        {"s", {}},          {"2.5ss", {}},
    };
    for (const auto& [text, milliseconds] : times)
        EXPECT_EQ(ParseTime(text), milliseconds) << text;

    FrameHeader reference{};
    reference.Version = 3; // MPEG-1
    reference.Layer = LayerIII;
    // For whole seconds at each MPEG-1 Layer III rate, converting the milliseconds must give the
    // same frame count as converting the seconds.
    for (const uint32_t rate : {44100u, 48000u, 32000u}) {
        reference.SampleRate = rate;
        for (const uint32_t seconds : {0u, 1u, 2u, 59u, 3600u})
            EXPECT_EQ(TimeToFrames(reference, uint64_t(seconds) * 1000),
                      SecondsToFrames(reference, seconds))
                << rate << " Hz, " << seconds << " s";
    }
    reference.SampleRate = 44100;
    // 1152 samples a frame: 1.5 s are 57.4 frames, taken up to 58.
    EXPECT_EQ(TimeToFrames(reference, 1500), 58u);

    // The fade table: position 11 is 2.1 s, 32 is 20 s; a duration takes the nearest one.
    const std::pair<const char*, int32_t> fades[] = {
        {"11", 11},   {"2.1s", 11}, {"2.2s", 11}, {"20s", 32},    {"0s", 0},
        {"0.05s", 0}, {"0", 0},     {"2.1", 11},  {"0:02.1", 11}, {"0:00:20", 32}};
    // A whole number is a position in the table, while a decimal, an "s" suffix or a colon form is
    // a time mapped to the nearest position: "2.2s" gives 11 and "0.05s" gives 0.
    for (const auto& [text, position] : fades) {
        const CliOptions o = ParseSave({"save", "--fade-in", text, "a.mp3"});
        EXPECT_EQ(ParseFadeOption(o, "--fade-in").Position, position) << text;
    }
    EXPECT_EQ(FadeDescription(11), "2.1s (position 11)");
    // A time past the last position's 20 s is refused, not clamped, as is a position above 32.
    for (const char* refused : {"20.5s", "-1s", "33", "s", "1:00s", "0:21"}) {
        const CliOptions o = ParseSave({"save", "--fade-out", refused, "a.mp3"});
        EXPECT_THROW(ParseFadeOption(o, "--fade-out"), UsageError) << refused;
    }
}

} // namespace
} // namespace zefrin
