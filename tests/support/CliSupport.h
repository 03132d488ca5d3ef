// Running the built zefrin-cli as a user would, and reading the JSON it writes.
#pragma once

#include "support/TestSupport.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zefrin::test {

// The built program, quoted for the shell.
std::string CliProgram();

// Runs zefrin-cli with `arguments` (quoted for the shell already), in `folder` when one is
// given.
CommandResult RunCli(const std::string& arguments, const std::filesystem::path& folder = {});

// The answer to a usage error: exit code 2, nothing on stdout, and on stderr no more than
// "zefrin-cli: " and `message` on one line, then "Try 'zefrin-cli COMMAND --help'." (without
// COMMAND when `command` is empty).
void ExpectUsageError(const CommandResult& result, const std::string& message,
                      const std::string& command);

// The first word of a command line: the command it runs.
std::string CommandOf(const std::string& arguments);

// A path quoted for the shell.
std::string Q(const std::filesystem::path& path);

// The raw text of a member of the JSON the commands write, one member a line ("3",
// "\"CBR\"", "true"), found by its indentation: 2 for a top-level member, 4 for one inside a
// top-level object. "<missing KEY>" when there is none.
std::string JsonMember(const std::string& json, const std::string& key, size_t indent = 2);

// A member's value as a number; a missing member fails the current test and gives -1.
int64_t JsonNumber(const std::string& json, const std::string& key, size_t indent = 2);

// The lines of a text, without their line breaks.
std::vector<std::string> Lines(const std::string& text);

} // namespace zefrin::test
