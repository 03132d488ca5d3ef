// Many files in one call: info, analyse and save take any number of files and folders (-r
// descends into subfolders) and run them in parallel (--jobs N), each file with its own
// session, in one process. Results come in the order of the operands; a file that fails prints
// its text and the batch goes on; a summary line ends the batch on the error stream.
#pragma once

#include "CliOptions.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace zefrin {

// A command as RunCli runs it: the command line, the settings it resolved, the two streams.
using SingleFileCommand = std::function<int(const CliOptions&, const SettingsRecord&, std::ostream&,
                                            std::ostream&, bool progress)>;

// Gives a command of one file the batch's operands and options ("-r", "--jobs N"), and marks
// it Batchable.
void AddBatchOptions(CommandDefinition& definition);

// Whether the command line asks for a batch: more than one operand, a folder, or -r.
bool IsBatch(const CliOptions& options);

struct BatchFile
{
    std::string Path;
    // The folder of Path under the folder operand it was found in ("a/b/"), empty for a file
    // given as an operand and for the files at the top of a folder operand. Outputs into a
    // folder keep it, so that a/x.mp3 and b/x.mp3 do not meet.
    std::string Subfolder;
};

// Raises UsageError for a batch option that is given wrong (--jobs), with one file as well.
void CheckBatchOptions(const CliOptions& options);

// The files of the operands, in their order: a file as it is given (a name that is no folder
// is kept, so that its own failure is reported), a folder's MPEG audio and WAV files sorted by
// name, with -r those of its subfolders as well. A file named more than once (by another path,
// a link or a hard link) is listed once, where it first appears. A folder operand that gives
// no file, and a folder that cannot be read, are named in `problems`.
std::vector<BatchFile> BatchFiles(const std::vector<std::string>& operands, bool recursive,
                                  std::vector<std::string>* problems = nullptr);

// For a command that writes a file for each file of a batch: checks, before any file is worked
// on, that every output has a place of its own (and may make its folder). Raises UsageError.
using BatchOutputCheck = void (*)(const CliOptions& options, const std::vector<BatchFile>& files);

// How a batch shows the results of its files.
struct BatchPresentation
{
    // The text result of a file is lines that each name the file ("FILE: ..."), or nothing:
    // they follow one another as they are, without a heading per file.
    bool LinesNameTheFile = false;
    // What the summary calls the files whose command returned non-zero ("damaged"); nullptr
    // leaves them out of it.
    const char* NonZeroName = nullptr;
};

// Runs `command` once per file of the operands, after `checkOutputs` when there is one. Text
// results are headed by the file's name; with --json every result is one JSON object on a line
// of its own, and a failure is one too ({"File": ..., "Error": ...}). Returns 0 when every
// file succeeded and its command returned 0, 1 otherwise.
int RunBatch(const SingleFileCommand& command, const CliOptions& options,
             const SettingsRecord& settings, std::ostream& out, std::ostream& err, bool progress,
             BatchOutputCheck checkOutputs = nullptr, const BatchPresentation& presentation = {});

// Runs `command` on its one file with --json: a failure is printed on `err` as without
// --json and also as the line {"File": ..., "Error": ...} on `out`; returns 1 then. A
// UsageError is a mistake of the command line, not of the file, and is raised as it is.
int RunWithJsonFailure(const SingleFileCommand& command, const CliOptions& options,
                       const SettingsRecord& settings, std::ostream& out, std::ostream& err,
                       bool progress);

} // namespace zefrin
