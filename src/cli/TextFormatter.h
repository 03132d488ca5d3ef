// The text form of info: the six information fields of the main window with their labels,
// then the pages of the Advanced info window, then (when asked) the frame table.
#pragma once

#include "core/OpenFile.h"
#include "core/StreamModel.h"

#include <cstddef>
#include <ostream>
#include <string>

namespace zefrin {

void WriteInfoText(std::ostream& out, const StreamModel& model, const OpenResult& result,
                   bool frames);

// A message text of the engine (written for a box of several lines) on one line: the lines
// that are not empty joined, each closed by a period when it has no closing mark of its own;
// the end by the box's period rule, except that a closing "?" stays alone and a closing ":",
// ";" or "," becomes "." (never "?." or ":."); control characters made visible.
std::string ErrorLine(const std::string& text);

// The failure being handled, called inside a catch block: its text as ErrorLine puts it,
// "Out of memory." for a failed allocation.
std::string CaughtFailureLine();

// A file operand as messages name it: "-" is standard input.
std::string DisplayName(const std::string& operand);

// What a failure prints on the error stream: "zefrin-cli: ", the file when there is one, and
// the failure's line.
void WriteFailure(std::ostream& err, const std::string& file, const std::string& failureLine);

// What a warning prints on the error stream, on one line as ErrorLine makes it:
// "zefrin-cli: warning: ", the file it is about when there is one, and the text.
void WriteWarning(std::ostream& err, const std::string& file, const std::string& text);
// A warning about no particular file (a settings source, a folder: the text names them).
void WriteWarning(std::ostream& err, const std::string& text);

// The width the reports of save, analyse, cue and split give their labels.
inline constexpr size_t ReportLabelWidth = 18;

// "Label:" padded to `width` columns (one blank after a label as wide or wider), then the value
// as given; the label alone when the value is empty.
void WriteLabelledLine(std::ostream& out, const std::string& label, const std::string& value,
                       size_t width = ReportLabelWidth);

} // namespace zefrin
