#include "CueSplitter.h"

#include <algorithm>

namespace zefrin {

namespace {

// One component of a path holds at most this many bytes.
constexpr size_t NameMax = 255;

// Control characters: a zero byte would end the name early for the system, and the others
// (line ends, escape sequences, DEL) make names that listings and terminals show wrongly.
bool IsControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// Characters a file name may not hold, and what takes their place.
void AppendReplaced(std::string& out, char c)
{
    if (IsControl(c)) {
        out += ' ';
        return;
    }
    switch (c) {
    case '"':
        out += "''";
        break;
    case '*':
        out += 'x';
        break;
    case '/':
    case '\\':
        out += '-';
        break;
    case ':':
    case '?':
    case '|':
        out += ' ';
        break;
    case '<':
        out += '[';
        break;
    case '>':
        out += ']';
        break;
    default:
        out += c;
        break;
    }
}

} // namespace

std::string SanitizeFileName(const std::string& name)
{
    if (name.empty())
        return name;
    std::string out;
    out.reserve(name.size() + 8);
    for (size_t i = 0; i + 1 < name.size(); ++i)
        AppendReplaced(out, name[i]);
    // The last character is kept (a track's name ends in its extension), except the two that
    // no name may end in: a separator would make the name a folder, and a control character
    // is not wanted anywhere in a name.
    const char last = name.back();
    if (last == '/' || IsControl(last))
        AppendReplaced(out, last);
    else
        out += last;
    return out;
}

std::string ShortenedName(const std::string& name, size_t kept)
{
    if (name.size() <= NameMax)
        return name;
    kept = std::min(kept, NameMax);
    size_t cut = NameMax - kept;
    // Back to the first byte of a character; a text that is not UTF-8 (a code page's) has no
    // more than three bytes of a character to lose either.
    for (int i = 0; i < 3 && cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80; ++i)
        --cut;
    return name.substr(0, cut) + name.substr(name.size() - kept);
}

std::string SanitizeFolderName(const std::string& name)
{
    std::string out;
    out.reserve(name.size() + 8);
    for (const char c : name)
        AppendReplaced(out, c);
    out = ShortenedName(out);
    if (out == "." || out == "..")
        return {};
    return out;
}

} // namespace zefrin
