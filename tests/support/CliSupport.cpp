#include "CliSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>

namespace zefrin::test {

std::string CliProgram()
{
    return ShellQuote(ZEFRIN_CLI_PATH);
}

CommandResult RunCli(const std::string& arguments, const std::filesystem::path& folder)
{
    const std::string cd = folder.empty() ? "" : "cd " + Q(folder) + " && ";
    return RunCommand(cd + CliProgram() + " " + arguments);
}

void ExpectUsageError(const CommandResult& result, const std::string& message,
                      const std::string& command)
{
    const std::string help = command.empty() ? "zefrin-cli" : "zefrin-cli " + command;
    EXPECT_EQ(result.ExitCode, 2);
    EXPECT_EQ(result.Err, "zefrin-cli: " + message + "\nTry '" + help + " --help'.\n");
    EXPECT_EQ(result.Out, "");
}

std::string CommandOf(const std::string& arguments)
{
    return arguments.substr(0, arguments.find(' '));
}

std::string Q(const std::filesystem::path& path)
{
    return ShellQuote(path.string());
}

std::string JsonMember(const std::string& json, const std::string& key, size_t indent)
{
    const std::string marker = "\n" + std::string(indent, ' ') + "\"" + key + "\": ";
    const size_t at = json.find(marker);
    if (at == std::string::npos)
        return "<missing " + key + ">";
    const size_t start = at + marker.size();
    size_t end = std::min(json.find('\n', start), json.size());
    if (end > start && json[end - 1] == ',')
        --end;
    return json.substr(start, end - start);
}

int64_t JsonNumber(const std::string& json, const std::string& key, size_t indent)
{
    const std::string text = JsonMember(json, key, indent);
    if (text.starts_with("<missing")) {
        ADD_FAILURE() << "no " << key << " in " << json;
        return -1;
    }
    return std::strtoll(text.c_str(), nullptr, 10);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace zefrin::test
