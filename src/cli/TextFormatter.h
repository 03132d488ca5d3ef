// The text form of info: the six information fields of the main window with their labels,
// then the pages of the Advanced info window, then (when asked) the frame table.
#pragma once

#include "core/OpenFile.h"
#include "core/StreamModel.h"

#include <ostream>
#include <string>

namespace zefrin {

void WriteInfoText(std::ostream& out, const StreamModel& model, const OpenResult& result,
                   bool frames);

// A warning the window shows in a box, as "warning: " and its lines.
void WriteWarning(std::ostream& err, const std::string& text);

// An error text of the window's boxes on one line: the lines that are not empty joined, each
// closed by a period when it has no closing mark of its own, the last by the box's period
// rule; control characters made visible.
std::string ErrorLine(const std::string& text);

// A file operand as messages name it: "-" is standard input.
std::string DisplayName(const std::string& operand);

} // namespace zefrin
