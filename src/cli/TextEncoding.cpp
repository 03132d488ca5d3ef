/*
 * Converts text bytes to UTF-8. ASCII and valid UTF-8 sequences are kept. Any other byte is read
 * as ISO-8859-1 and written as two bytes. Control characters go to the callback: C0, DEL, and C1
 * either as UTF-8 or as single bytes 0x80 to 0x9F. ToUtf8 keeps them as characters, while
 * ToPrintableUtf8 turns them into '?' and can keep line breaks.
 */
#include "TextEncoding.h"

#include "core/Unicode.h"

#include <cstdint>

namespace zefrin {

namespace {

template <typename OnCodeUnit> std::string Convert(std::string_view bytes, OnCodeUnit onControl)
{
    std::string result;
    result.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7F)
                onControl(result, byte);
            else
                result += char(byte);
            ++i;
            continue;
        }
        const size_t length = Utf8SequenceLength(bytes, i);
        // 0xC2 followed by 0x80 to 0x9F is the UTF-8 form of a C1 control.
        if (length == 2 && byte == 0xC2 && static_cast<uint8_t>(bytes[i + 1]) < 0xA0) {
            onControl(result, static_cast<uint8_t>(bytes[i + 1])); // a C1 control
            i += 2;
        } else if (length > 0) {
            result.append(bytes.substr(i, length));
            i += length;
        } else if (byte < 0xA0) {
            onControl(result, byte); // ISO-8859-1 has its C1 controls here
            ++i;
        } else {
            // The byte becomes a two-byte UTF-8 sequence: 0xE9 becomes 0xC3 0xA9.
            result += char(0xC0 | (byte >> 6));
            result += char(0x80 | (byte & 0x3F));
            ++i;
        }
    }
    return result;
}

} // namespace

std::string ToUtf8(std::string_view bytes)
{
    return Convert(bytes, [](std::string& out, uint8_t code) {
        if (code < 0x80) {
            out += char(code);
        } else {
            out += char(0xC2);
            out += char(code);
        }
    });
}

std::string ToPrintableUtf8(std::string_view bytes, bool keepLineBreaks)
{
    return Convert(bytes, [keepLineBreaks](std::string& out, uint8_t code) {
        out += keepLineBreaks && code == '\n' ? '\n' : '?';
    });
}

} // namespace zefrin
