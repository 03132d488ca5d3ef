// zefrin-cli check: opens each file as info does (the frames and tags, and the decode of the
// last frames that judges the ending when that notice can show) and names what is wrong with
// it, for scripts that watch a music library. A clean file prints nothing (with -v "FILE: OK");
// each problem is a line "FILE: damage: TEXT" or, with -v, "FILE: notice: TEXT". With --json every
// file is one line.
#pragma once

#include "CliOptions.h"

#include <ostream>

namespace zefrin {

const CommandDefinition& CheckCommandDefinition();

// Runs the command over its operands. Returns 0 when no file is damaged (notices count as
// damage with --strict), 1 when one is or a file cannot be read; raises UsageError (exit 2).
int RunCheckCommand(const CliOptions& options, const SettingsRecord& settings, std::ostream& out,
                    std::ostream& err, bool progress);

} // namespace zefrin
