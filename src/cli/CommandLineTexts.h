// The message texts of zefrin-cli: the engine's English texts, with those that speak of the
// window's dialogs, buttons and options, or ask a question a command line cannot answer, said
// in the command line's own terms.
#pragma once

#include "core/MessageTexts.h"

namespace zefrin {

const MessageTexts& CommandLineTexts();

} // namespace zefrin
