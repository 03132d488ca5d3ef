/*
 * Decodes and re-encodes the text encodings met in tags. Utf8SequenceLength is the one UTF-8
 * check: IsWellFormedUtf8, ReplaceInvalidUtf8 and Utf8CodePoints all step through text by the
 * length it returns, and treat 0 as a single bad byte before moving on one byte. AppendUtf8 is the
 * one encoder. Utf16ToUtf8 and Windows1252ToUtf8 feed their code points into it, and it writes
 * U+FFFD for any value it cannot encode. No state is shared between calls.
 */
#include "Unicode.h"

namespace zefrin {

namespace {

// Indexed by byte minus 0x80, for the bytes 0x80 to 0x9F only; used by Windows1252ToUtf8 alone.
constexpr char32_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

size_t Utf8SequenceLength(std::string_view text, size_t i)
{
    // Bytes are read as unsigned so that the comparisons with 0x80 and above hold even where char
    // is signed; `i` must be below text.size(), since byte(i) is read unchecked.
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    // The narrowed second-byte ranges reject the forms the lead byte alone allows: E0 needs A0 and
    // up (no overlong three-byte forms), ED at most 9F (no surrogates), F0 needs 90 and up (no
    // overlong four-byte forms), F4 at most 8F (nothing above U+10FFFF). Example: E2 82 AC has
    // lead E2, so length is 3, 82 and AC are in range, and the result is 3.
    uint8_t low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        // Continuation bytes 80 to BF, the overlong leads C0 and C1, and F5 to FF have no
        // sequence.
        return 0;
    }
    // A sequence cut short by the end of the text has no length, so callers replace only its lead
    // byte and go on at the next byte.
    if (i + length > text.size())
        return 0;
    if (byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    }
    return length;
}

bool IsWellFormedUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const size_t length = Utf8SequenceLength(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

void AppendUtf8(std::string& out, uint32_t code)
{
    // Surrogates and values above U+10FFFF cannot be encoded, so U+FFFD is written in their place.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = ReplacementCharacter;
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // Example: U+20AC gives E0|2 = E2, then 80|(0x82&3F) = 82, then 80|2C = AC.
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

std::string ReplaceInvalidUtf8(std::string_view bytes)
{
    std::string result;
    result.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = Utf8SequenceLength(bytes, i);
        // A two-byte remnant E2 82 at the end gives two U+FFFD: E2 fails the length check, and
        // then 82 is a bare continuation byte.
        if (length == 0) {
            AppendUtf8(result, ReplacementCharacter);
            ++i;
        } else {
            result.append(bytes.substr(i, length));
            i += length;
        }
    }
    return result;
}

std::string Utf16ToUtf8(const uint8_t* bytes, size_t size, bool bigEndian)
{
    std::string result;
    result.reserve(size);
    // The order is reset to `bigEndian` at the start of every value, so a byte order mark governs
    // only the value it begins.
    bool order = bigEndian;
    bool valueStart = true;
    uint32_t high = 0; // a high surrogate waiting for its low half
    for (size_t i = 0; i + 1 < size; i += 2) {
        if (valueStart) {
            valueStart = false;
            order = bigEndian;
            // A mark is consumed without output; because valueStart is already cleared, a later FE
            // FF in the same value decodes as the character U+FEFF.
            if (bytes[i] == 0xFE && bytes[i + 1] == 0xFF) {
                order = true;
                continue;
            }
            if (bytes[i] == 0xFF && bytes[i + 1] == 0xFE) {
                order = false;
                continue;
            }
        }
        const uint32_t unit = order ? (uint32_t(bytes[i]) << 8) | bytes[i + 1]
                                    : (uint32_t(bytes[i + 1]) << 8) | bytes[i];
        // A high surrogate not followed by a low one becomes U+FFFD, and the current unit is then
        // decoded on its own.
        if (high != 0 && (unit < 0xDC00 || unit > 0xDFFF)) {
            AppendUtf8(result, ReplacementCharacter);
            high = 0;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            high = unit;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            // Example: D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            AppendUtf8(result, high != 0 ? 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00)
                                         : ReplacementCharacter);
            high = 0;
        } else {
            AppendUtf8(result, unit);
            // The zero is written as a zero byte, and the unit after it may open a new value with
            // its own mark.
            if (unit == 0)
                valueStart = true;
        }
    }
    if (high != 0)
        AppendUtf8(result, ReplacementCharacter);
    // The loop never reads a last unpaired byte, so it is reported here as one U+FFFD.
    if (size % 2 != 0)
        AppendUtf8(result, ReplacementCharacter);
    return result;
}

std::string Windows1252ToUtf8(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 4);
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        AppendUtf8(text, c >= 0x80 && c < 0xA0 ? Windows1252High[c - 0x80] : char32_t(c));
    }
    return text;
}

std::u32string Utf8CodePoints(std::string_view text)
{
    std::u32string codes;
    codes.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t length = Utf8SequenceLength(text, i);
        if (length == 0) {
            codes += char32_t(ReplacementCharacter);
            ++i;
            continue;
        }
        auto lead = static_cast<uint8_t>(text[i]);
        // 0x7F >> length keeps the payload bits of the lead byte: 1F for two bytes, 0F for three,
        // 07 for four. Example: E2 82 AC gives 2, then (2 << 6) | 02 = 82, then (82 << 6) | 2C =
        // 20AC.
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3F);
        codes += code;
        i += length;
    }
    return codes;
}

} // namespace zefrin
