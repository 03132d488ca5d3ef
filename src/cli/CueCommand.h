// zefrin-cli cue: the window's Ctrl+G without the window. The volume analysis runs over the
// whole file, the longest quiet stretches become track starts, and the cue sheet is written
// beside the file.
#pragma once

#include "CliOptions.h"

#include <ostream>

namespace zefrin {

const CommandDefinition& CueCommandDefinition();

// Raises UsageError for an operand or option refused whatever the file.
void CheckCueOptions(const CliOptions& options);

// Returns 0 after the cue sheet was written; failures raise Error (exit 1) or UsageError.
int RunCueCommand(const CliOptions& options, const SettingsRecord& settings, std::ostream& out,
                  std::ostream& err, bool progress);

} // namespace zefrin
