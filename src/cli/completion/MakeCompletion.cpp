// make-completion TEMPLATE OUTPUT: writes zefrin-cli's bash completion script from its
// template, the line holding @ZEFRIN_CLI_WORDS@ replaced by the words the script offers: the
// commands and each command's options as the command line parser knows them, and every
// setting name of the settings table (for --set). Run at build time, so the script offers
// exactly what the built program accepts.
#include "cli/Cli.h"
#include "settings/SettingsTable.h"

#include <fstream>
#include <iostream>
#include <span>
#include <sstream>
#include <string>

namespace {

using namespace zefrin;

// One bash assignment inside the completion function: local NAME='word word ...'. Every word
// is a command, option or control name, none of which holds a quote.
std::string Local(const std::string& name, const std::string& words)
{
    return "    local " + name + "='" + words + "'\n";
}

// Adds `word` to the space-separated `words` unless it is there already.
void Add(std::string& words, const std::string& word)
{
    if ((" " + words + " ").find(" " + word + " ") == std::string::npos)
        words += (words.empty() ? "" : " ") + word;
}

// The names of `options` into `names`, and those that take a value into `valueOptions`.
void AddOptions(std::span<const OptionDefinition> options, std::string& names,
                std::string& valueOptions)
{
    for (const OptionDefinition& option : options) {
        Add(names, option.Name);
        if (const char* spelling = ShortSpelling(option.Name))
            Add(names, spelling);
        if (option.ValueName)
            Add(valueOptions, option.Name);
    }
}

std::string Words()
{
    std::string commandNames, declarations, common;
    // The options whose value is the next word: after them come no options or file names.
    std::string valueOptions;
    for (const CommandDefinition& command : CommandDefinitions()) {
        Add(commandNames, command.Name);
        std::string own;
        AddOptions(command.Options, own, valueOptions);
        declarations += Local(std::string("options_") + command.Name, own);
    }
    AddOptions(CommonOptions(), common, valueOptions);

    std::string settings;
    for (const SettingRow& row : SettingsTable())
        Add(settings, row.Name);

    return Local("commands", commandNames) + declarations + Local("common_options", common) +
           Local("value_options", valueOptions) + Local("settings", settings);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "Usage: make-completion TEMPLATE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "make-completion: cannot read " << argv[1] << '\n';
        return 1;
    }
    std::ostringstream script;
    bool replaced = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find("@ZEFRIN_CLI_WORDS@") != std::string::npos) {
            script << Words();
            replaced = true;
        } else {
            script << line << '\n';
        }
    }
    if (!replaced) {
        std::cerr << "make-completion: " << argv[1] << " has no @ZEFRIN_CLI_WORDS@ line\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << script.str();
    out.close();
    if (!out) {
        std::cerr << "make-completion: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
