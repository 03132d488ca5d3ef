// The JSON form of info: one object on one line, headed by the file, holding the stream
// model's figures under their own names (FrameCount, Reference, ...), the tags (null when
// absent), the warnings of the open and the texts of the text form (Display); with `frames`,
// every frame record too. Its members are listed in the manual page's "JSON OUTPUT".
#pragma once

#include "core/OpenFile.h"
#include "core/StreamModel.h"

#include <ostream>
#include <string>

namespace zefrin {

void WriteInfoJson(std::ostream& out, const std::string& file, const StreamModel& model,
                   const OpenResult& result, bool frames);

} // namespace zefrin
