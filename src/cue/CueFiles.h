// The small files of the cue sheet commands: the cue sheet written, read back, or taken out
// of the ID3v2 tag for the time of a split.
#pragma once

#include "core/MessageTexts.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace zefrin {

// Creates or replaces `name` with `text`, whole or not at all: the text goes to a new file
// that takes the name only when complete (a link at the name is replaced, not followed).
// Raises a SystemError naming the file, and then leaves an older file of the name as it was.
// Without `replace`, a file that took the name meanwhile is kept and OutputExists raised.
// A replaced file is synced; a new one only with `syncNew`.
void WriteTextFile(const std::string& name, const std::string& text, const MessageTexts& texts,
                   bool replace = true, bool syncNew = false);

// Creates `name` with `size` bytes, never replacing a file: false when a file of that name
// already exists. Other failures raise a SystemError naming the file, and leave nothing.
bool WriteNewFile(const std::string& name, const uint8_t* data, size_t size,
                  const MessageTexts& texts, bool syncNew = false);

// The largest cue sheet read: real ones have a few KiB.
inline constexpr size_t CueSheetSizeLimit = size_t(1) << 20;

// The whole of a regular file of at most `limit` bytes. Raises a SystemError naming the file
// when it cannot be read or is no regular file, and an Error naming it when it is larger.
std::string ReadTextFile(const std::string& name, const MessageTexts& texts,
                         size_t limit = CueSheetSizeLimit);

} // namespace zefrin
