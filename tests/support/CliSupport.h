// Running the built zefrin-cli as a user would, and reading the JSON lines it writes.
#pragma once

#include "support/TestSupport.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// What goes in front of a command line so that it runs as a user who is not root: root reads
// and writes every file and folder, so a test of what a user may not do runs the program as
// nobody, and opens `folder` (the test's own) to others for it. Empty when the tests do not
// run as root; nothing when they do and setpriv is missing.
std::optional<std::string> NotAsRoot(const std::filesystem::path& folder);

// A JSON value as the commands write it: the text it was written as, and its parts.
struct JsonValue
{
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind Type = Kind::Null;
    std::string Raw;  // as written: 3, "CBR" (quotes included), true, {...}
    std::string Text; // a string's characters, decoded, in UTF-8
    std::vector<std::pair<std::string, JsonValue>> Members; // in the order written
    std::vector<JsonValue> Items;

    // A member of an object; nullptr when there is none.
    const JsonValue* Find(const std::string& key) const;
    // A member of an object; a missing one fails the current test and gives null.
    const JsonValue& operator[](const std::string& key) const;
    bool IsNull() const { return Type == Kind::Null; }
};

// One JSON document (blanks around it allowed). Anything else, trailing text included, fails
// the current test and gives null.
JsonValue ParseJson(std::string_view text);

// Every line of `text` parsed as a document of its own ("JSON lines").
std::vector<JsonValue> JsonLines(const std::string& text);

// The raw text of a member of the one-line JSON a command writes ("3", "\"CBR\"", "true"):
// with `indent` 2 a top-level member, with 4 one inside a top-level object (the first that
// has it). "<missing KEY>" when there is none.
std::string JsonMember(const std::string& json, const std::string& key, size_t indent = 2);

// A member's value as a number; a missing member fails the current test and gives -1.
int64_t JsonNumber(const std::string& json, const std::string& key, size_t indent = 2);

// The lines of a text, without their line breaks.
std::vector<std::string> Lines(const std::string& text);

} // namespace zefrin::test
