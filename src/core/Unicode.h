// UTF-8 and UTF-16 as the tags and file names meet them: checking UTF-8, decoding UTF-16 of
// either byte order, and U+FFFD in place of what does not decode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zefrin {

inline constexpr uint32_t ReplacementCharacter = 0xFFFD;

// Length of the well-formed UTF-8 sequence at text[i], 0 when there is none (overlong forms,
// surrogates and values above U+10FFFF are not well-formed).
size_t Utf8SequenceLength(std::string_view text, size_t i);

bool IsWellFormedUtf8(std::string_view text);

// `code` appended in UTF-8.
void AppendUtf8(std::string& out, uint32_t code);

// `bytes` with every byte that starts no well-formed sequence replaced by U+FFFD.
std::string ReplaceInvalidUtf8(std::string_view bytes);

// UTF-16 text as UTF-8. A zero unit ends a value and is kept as a zero byte; each value may
// start with a byte order mark, which sets the order of that value and is not kept; without
// one a value is in the order `bigEndian`. A lone surrogate, and an odd byte at the end,
// become U+FFFD.
std::string Utf16ToUtf8(const uint8_t* bytes, size_t size, bool bigEndian);

// Windows-1252 text as UTF-8: Latin-1 with the printable characters at 0x80-0x9F; the five
// bytes that code page leaves undefined keep their C1 code points.
std::string Windows1252ToUtf8(std::string_view bytes);

// The code points of well-formed UTF-8 text, U+FFFD for each byte that starts no sequence.
std::u32string Utf8CodePoints(std::string_view text);

} // namespace zefrin
