// zefrin-cli save: the window's Save (--in-place) and Save As (-o OUT) without the window.
// The file is opened as the window opens it, the trimming points, amplification and fades
// are set as the controls would hold them, the figures of the result are brought up to date,
// and the one writer does the rest with the save settings.
#pragma once

#include "Batch.h"
#include "CliOptions.h"

#include <ostream>
#include <vector>

namespace zefrin {

const CommandDefinition& SaveCommandDefinition();

// Save As of several files (-o without --in-place) needs a folder, made when OUT ends in / (not
// by a dry run), and a name of its own for each file there; else UsageError before anything
// is written.
void CheckSaveBatchOutputs(const CliOptions& options, const std::vector<BatchFile>& files);

// Raises UsageError for an option value refused whatever the file.
void CheckSaveOptions(const CliOptions& options);

// Returns 0 after a successful save; failures raise Error (exit 1) or UsageError (exit 2).
int RunSaveCommand(const CliOptions& options, const SettingsRecord& settings, std::ostream& out,
                   std::ostream& err, bool progress);

} // namespace zefrin
