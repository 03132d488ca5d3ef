#include "Id3v2Tag.h"

#include "FrameHeader.h"
#include "Id3v1Tag.h"
#include "Unicode.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zefrin {

namespace {

constexpr uint32_t TagHeaderSize = 10;
constexpr uint32_t TagFooterSize = 10;
constexpr uint8_t FlagExtendedHeader = 0x40;
constexpr uint8_t FlagFooter = 0x10; // version 4 only
constexpr uint8_t FlagUnsynchronisation = 0x80;
constexpr uint8_t FlagVersion2Compression = 0x40; // version 2 only: a tag no one can read
constexpr uint32_t MaxLengthRoom = 256;           // bytes; a length never needs more than 10 digits
constexpr uint32_t MaxLengthFrame = 1024;         // bytes of TLEN data worth looking into

// The frames whose texts are kept, in the order in which an identifier is matched.
struct TextFrame
{
    const char* Id4; // versions 3 and 4
    const char* Id3; // version 2
    std::string TID3v2::*Field;
};

constexpr TextFrame TextFrames[] = {
    {"TLEN", "TLE", &TID3v2::LengthText},   {"TIT1", "TT1", &TID3v2::Title},
    {"TIT2", "TT2", &TID3v2::Title},        {"TPE1", "TP1", &TID3v2::Artist},
    {"TOPE", "TOA", &TID3v2::Artist},       {"TALB", "TAL", &TID3v2::Album},
    {"TOAL", "TOT", &TID3v2::Album},        {"COMM", "COM", &TID3v2::Comment},
    {"TCOM", "TCM", &TID3v2::Composer},     {"TENC", "TEN", &TID3v2::EncodedBy},
    {"TCOP", "TCR", &TID3v2::RightsNotice}, {"TLAN", "TLA", &TID3v2::Language},
    {"WXXX", "WXX", &TID3v2::Url},          {"TYER", "TYE", &TID3v2::Year},
    {"TDRC", "TYE", &TID3v2::Year},         {"TRCK", "TRK", &TID3v2::Track},
    {"TCON", "TCO", &TID3v2::Genre},
};

uint32_t LoadBig32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

uint32_t LoadSynchsafe32(const uint8_t* p)
{
    return (uint32_t(p[0] & 0x7F) << 21) | (uint32_t(p[1] & 0x7F) << 14) |
           (uint32_t(p[2] & 0x7F) << 7) | (p[3] & 0x7F);
}

bool IsSynchsafe(const uint8_t* p)
{
    return ((p[0] | p[1] | p[2] | p[3]) & 0x80) == 0;
}

// Version 4 frame sizes are synchsafe; some writers put plain numbers there anyway, and a
// byte with its top bit set can only be such a plain number.
uint32_t FrameDataSize(const uint8_t* frame, uint8_t version)
{
    if (version == 2)
        return (uint32_t(frame[3]) << 16) | (uint32_t(frame[4]) << 8) | frame[5];
    if (version == 4 && IsSynchsafe(frame + 4))
        return LoadSynchsafe32(frame + 4);
    return LoadBig32(frame + 4);
}

// The values of a frame joined: the zero bytes between them become blanks.
std::string TrimFrameText(const uint8_t* text, uint32_t length)
{
    std::string result(TrimBlanks(std::string_view(reinterpret_cast<const char*>(text), length)));
    std::replace(result.begin(), result.end(), '\0', ' ');
    return result;
}

std::string TrimFrameText(const std::string& text)
{
    return TrimFrameText(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()));
}

// A text in one of the four encodings as stored: ISO-8859-1 as it is, the others as UTF-8.
// A terminator between values stays a zero byte.
std::string DecodeText(uint8_t encoding, const uint8_t* bytes, size_t size)
{
    switch (encoding) {
    case 0:
        return std::string(bytes, bytes + size);
    case 1:
        return Utf16ToUtf8(bytes, size, false);
    case 2:
        return Utf16ToUtf8(bytes, size, true);
    default:
        return ReplaceInvalidUtf8(std::string_view(reinterpret_cast<const char*>(bytes), size));
    }
}

// Bytes of the first value of a text in `encoding`, up to its terminator or the end.
size_t FirstValueSize(uint8_t encoding, const uint8_t* bytes, size_t size)
{
    const size_t unit = encoding == 1 || encoding == 2 ? 2 : 1;
    for (size_t i = 0; i + unit <= size; i += unit) {
        if (bytes[i] == 0 && (unit == 1 || bytes[i + 1] == 0))
            return i;
    }
    return size;
}

// The frame's text (after the encoding byte) as stored in the field, values separated by zero
// bytes; a comment's language code and a URL are ISO-8859-1 whatever the encoding.
std::string FrameText(const std::string TID3v2::*field, uint8_t encoding, const uint8_t* text,
                      size_t size)
{
    if (field == &TID3v2::Comment && size >= 3)
        return std::string(text, text + 3) + DecodeText(encoding, text + 3, size - 3);
    if (field == &TID3v2::Url) {
        const size_t description = FirstValueSize(encoding, text, size);
        const size_t unit = encoding == 1 || encoding == 2 ? 2 : 1;
        const size_t url = std::min(size, description + unit);
        std::string result = DecodeText(encoding, text, description);
        if (description < size)
            result += '\0';
        return result + std::string(text + url, text + size);
    }
    return DecodeText(encoding, text, size);
}

bool IsNumber(std::string_view text)
{
    return !text.empty() && text.size() <= 3 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One TCON value with its ID3v1 references resolved: "(17)" and version 4's "17" give "Rock",
// "(RX)" "Remix", "(CR)" "Cover"; a text behind the references that repeats the last name is
// left out, any other is kept; "((" starts a text that begins with "(".
void ResolveGenreValue(std::string_view value, std::vector<std::string>& names)
{
    const auto named = [](std::string_view number) {
        const char* name = GenreName(std::stoi(std::string(number)));
        return *name != '\0' ? std::string(name) : "(" + std::string(number) + ")";
    };
    size_t i = 0;
    while (i + 1 < value.size() && value[i] == '(' && value[i + 1] != '(') {
        const size_t close = value.find(')', i);
        if (close == std::string_view::npos)
            break;
        const std::string_view reference = value.substr(i + 1, close - i - 1);
        if (IsNumber(reference))
            names.push_back(named(reference));
        else if (reference == "RX")
            names.push_back("Remix");
        else if (reference == "CR")
            names.push_back("Cover");
        else
            break;
        i = close + 1;
    }
    if (i + 1 < value.size() && value[i] == '(' && value[i + 1] == '(')
        ++i;
    const std::string rest(TrimBlanks(value.substr(i)));
    if (IsNumber(rest))
        names.push_back(named(rest));
    else if (!rest.empty() && (names.empty() || rest != names.back()))
        names.push_back(rest);
}

std::string ResolveGenre(const std::string& text)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\0', start);
        if (end == std::string::npos)
            end = text.size();
        ResolveGenreValue(std::string_view(text).substr(start, end - start), names);
        start = end + 1;
    }
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : " / ") + name;
    return joined;
}

// The data of a frame as a reader sees it: the zero bytes of unsynchronisation taken out and
// the bytes that frame flags put in front of it skipped. Empty for a compressed or encrypted
// frame, whose data cannot be read as text.
std::vector<uint8_t> FrameData(const uint8_t* frame, uint32_t dataSize, uint8_t version,
                               uint8_t tagFlags)
{
    bool unsynchronised = (tagFlags & FlagUnsynchronisation) != 0;
    size_t extra = 0;
    if (version == 3) {
        const uint8_t format = frame[9];
        if ((format & 0xC0) != 0)
            return {};
        extra = (format & 0x20) != 0 ? 1 : 0;
    } else if (version == 4) {
        const uint8_t format = frame[9];
        if ((format & 0x0C) != 0)
            return {};
        unsynchronised = unsynchronised || (format & 0x02) != 0;
        extra = ((format & 0x40) != 0 ? 1 : 0) + ((format & 0x01) != 0 ? 4 : 0);
    }
    const uint8_t* data = frame + (version == 2 ? 6 : 10);
    std::vector<uint8_t> bytes;
    bytes.reserve(dataSize);
    for (uint32_t i = 0; i < dataSize; ++i) {
        if (unsynchronised && i > 0 && data[i] == 0 && data[i - 1] == 0xFF)
            continue;
        bytes.push_back(data[i]);
    }
    if (bytes.size() <= extra)
        return {};
    bytes.erase(bytes.begin(), bytes.begin() + std::ptrdiff_t(extra));
    return bytes;
}

// A GEOB frame holds a text object when, after its encoding, MIME type, file name and
// description (three zero bytes in all), only text follows: no further zero byte and no
// control character other than line ends. Returns the object's start within the frame, or 0.
uint32_t TextObjectStart(const uint8_t* frame, uint32_t frameLength)
{
    int zeros = 0;
    uint32_t start = 0;
    for (uint32_t i = TagHeaderSize; i < frameLength; ++i) {
        const uint8_t b = frame[i];
        if (zeros == 3) {
            if (b == 0 || (b < 32 && b != '\n' && b != '\r'))
                return 0;
        } else if (b == 0 && ++zeros == 3) {
            start = i + 1;
        }
    }
    return zeros == 3 ? start : 0;
}

// Where the digits of a TLEN frame can go: the frame's first text, up to its terminator or
// the frame's end. Bytes 0 = nowhere.
struct LengthRoom
{
    uint32_t Offset = 0; // from the tag's first byte
    uint32_t Bytes = 0;
    uint32_t Unit = 1;
    bool BigEndian = false;
};

// `frame` is the frame's offset in `tag`, `limit` the end of the tag's frames. Unsynchronised
// data has a zero byte behind each 0xFF byte that a reader takes out; the room is found in
// the data without them. Version 2 and 3 sizes count the data without those zero bytes,
// version 4 sizes the stored bytes. In unsynchronised data the room holds no 0xFF byte: a
// digit over it would turn the zero behind it into text.
LengthRoom FindLengthRoom(const uint8_t* tag, uint32_t frame, uint32_t dataSize, uint32_t limit,
                          uint8_t version, uint8_t tagFlags)
{
    if (dataSize > MaxLengthFrame)
        return {};
    bool unsynchronised = (tagFlags & FlagUnsynchronisation) != 0;
    uint32_t extra = 0; // bytes the frame's flags put in front of the encoding
    if (version == 2) {
        if ((tagFlags & FlagVersion2Compression) != 0)
            return {};
    } else {
        const uint8_t format = tag[frame + 9];
        if (version == 3) {
            if ((format & 0xC0) != 0) // compressed, encrypted
                return {};
            extra = (format & 0x20) != 0 ? 1 : 0; // group
        } else {
            if ((format & 0x0C) != 0) // compressed, encrypted
                return {};
            unsynchronised = unsynchronised || (format & 0x02) != 0;
            extra = ((format & 0x40) != 0 ? 1 : 0) + ((format & 0x01) != 0 ? 4 : 0);
        }
    }

    // The positions in `tag` of the frame's data bytes.
    const uint32_t start = frame + (version == 2 ? 6 : 10);
    const bool storedSize = version == 4 || !unsynchronised;
    const uint32_t end = storedSize ? start + dataSize : limit;
    std::vector<uint32_t> at;
    for (uint32_t i = start; i < end && (storedSize || at.size() < dataSize); ++i) {
        if (unsynchronised && i > start && tag[i] == 0 && tag[i - 1] == 0xFF)
            continue;
        at.push_back(i);
    }
    if (at.size() < size_t(extra) + 1 || (!storedSize && at.size() < dataSize))
        return {};

    size_t k = extra;
    const uint8_t encoding = tag[at[k++]];
    LengthRoom room;
    if (encoding == 1 || encoding == 2) {
        room.Unit = 2;
        room.BigEndian = true;
        if (encoding == 1) {
            if (at.size() - k < 2)
                return {};
            const uint8_t first = tag[at[k]];
            const uint8_t second = tag[at[k + 1]];
            if (first == 0xFF && second == 0xFE)
                room.BigEndian = false;
            else if (first != 0xFE || second != 0xFF)
                return {};
            k += 2;
        }
        if ((at.size() - k) % 2 != 0)
            return {};
    } else if (encoding != 0 && encoding != 3) {
        return {};
    }

    size_t n = 0;
    while (k + n + room.Unit <= at.size()) {
        const bool terminator = tag[at[k + n]] == 0 && (room.Unit == 1 || tag[at[k + n + 1]] == 0);
        if (terminator)
            break;
        n += room.Unit;
    }
    if (n == 0 || n > MaxLengthRoom)
        return {};
    for (size_t j = k; j < k + n; ++j) {
        if ((unsynchronised && tag[at[j]] == 0xFF) || at[j] != at[k] + (j - k))
            return {};
    }
    room.Offset = at[k];
    room.Bytes = uint32_t(n);
    return room;
}

} // namespace

void TID3v2::ReadId3v2(const uint8_t* data, uint64_t size)
{
    TotalSize = 0;
    GeobOffset = 0;
    GeobLength = 0;
    MajorVersion = 0;
    LengthOffset = 0;
    LengthDigits = 0;
    LengthUnit = 1;
    LengthBigEndian = false;
    LengthOldBytes.clear();
    for (const TextFrame& f : TextFrames)
        (this->*f.Field).clear();
    GenreName.clear();

    if (size < TagHeaderSize || CompareBytes(data, "ID3", 3) >= 0 || data[3] == 0xFF ||
        data[4] == 0xFF || !IsSynchsafe(data + 6))
        return;
    const uint8_t version = data[3];
    if (version < 2 || version > 4)
        return;
    const uint8_t flags = data[5];
    const uint32_t bodySize = LoadSynchsafe32(data + 6);
    // A footer repeats the header behind the frames; leaving it out of the size would leave
    // it in front of the audio and make a copied tag announce a footer it does not have.
    uint32_t total = TagHeaderSize + bodySize;
    if (version == 4 && (flags & FlagFooter) != 0)
        total += TagFooterSize;
    if (total > size)
        return;
    TotalSize = int32_t(total);
    MajorVersion = version; // only with a tag: a refused header has no version to show

    const uint8_t* p = data + TagHeaderSize;
    uint32_t remaining = bodySize;
    if (version >= 3 && (flags & FlagExtendedHeader) != 0 && remaining >= 4) {
        // Version 3 counts the extended header without its size field, version 4 with it.
        const uint64_t skip = version == 3 ? uint64_t(LoadBig32(p)) + 4 : LoadSynchsafe32(p);
        if (skip > remaining)
            return;
        p += skip;
        remaining -= uint32_t(skip);
    }

    const uint32_t frameHeaderSize = version == 2 ? 6 : 10;
    const int idLength = version == 2 ? 3 : 4;
    while (remaining >= frameHeaderSize && p[0] >= 'A' && p[0] <= 'Z') {
        const uint32_t dataSize = FrameDataSize(p, version);
        const uint64_t frameLength = uint64_t(dataSize) + frameHeaderSize;
        if (frameLength > remaining)
            break;

        const TextFrame* match = nullptr;
        for (const TextFrame& f : TextFrames) {
            if (CompareBytes(p, version == 2 ? f.Id3 : f.Id4, idLength) < 0) {
                match = &f;
                break;
            }
        }
        if (match != nullptr && dataSize >= 1) {
            const std::vector<uint8_t> body = FrameData(p, dataSize, version, flags);
            const uint8_t encoding = body.empty() ? 0xFF : body[0];
            if (encoding <= 3) {
                const std::string text =
                    FrameText(match->Field, encoding, body.data() + 1, body.size() - 1);
                this->*match->Field = TrimFrameText(text);
                if (match->Field == &TID3v2::Genre)
                    GenreName = ResolveGenre(text);
            }
            if (match->Field == &TID3v2::LengthText) {
                const LengthRoom room = FindLengthRoom(data, uint32_t(p - data), dataSize,
                                                       TagHeaderSize + bodySize, version, flags);
                LengthOffset = int32_t(room.Offset);
                LengthDigits = int32_t(room.Bytes);
                LengthUnit = int32_t(room.Unit);
                LengthBigEndian = room.BigEndian;
                LengthOldBytes.assign(data + room.Offset, data + room.Offset + room.Bytes);
            }
        } else if (match == nullptr && version >= 3 && CompareBytes(p, "GEOB", 4) < 0) {
            const uint32_t start = TextObjectStart(p, uint32_t(frameLength));
            if (start != 0) {
                GeobOffset = int32_t(p - data) + int32_t(start);
                GeobLength = int32_t(frameLength - start);
            }
        }
        p += frameLength;
        remaining -= uint32_t(frameLength);
    }
}

std::string TID3v2::LengthDigitsText(uint32_t milliseconds) const
{
    if (LengthDigits <= 0)
        return {};
    const auto characters = size_t(LengthDigits / LengthUnit);
    std::string decimal = std::to_string(milliseconds);
    if (decimal.size() > characters)
        return LengthOldBytes;
    decimal.insert(0, characters - decimal.size(), '0');
    if (LengthUnit == 1)
        return decimal;
    std::string units;
    for (const char digit : decimal) {
        units += LengthBigEndian ? '\0' : digit;
        units += LengthBigEndian ? digit : '\0';
    }
    return units;
}

void TID3v2::WriteLengthDigits(uint8_t* tagCopy, uint32_t milliseconds) const
{
    const std::string digits = LengthDigitsText(milliseconds);
    std::memcpy(tagCopy + LengthOffset, digits.data(), digits.size());
}

Id3v2Frame FindId3v2Frame(const uint8_t* data, uint64_t size, std::string_view id3,
                          std::string_view id4)
{
    Id3v2Frame found;
    if (size < TagHeaderSize || CompareBytes(data, "ID3", 3) >= 0 || !IsSynchsafe(data + 6))
        return found;
    const uint8_t version = data[3];
    const uint8_t flags = data[5];
    if (version < 2 || version > 4 || (version == 2 && (flags & FlagVersion2Compression) != 0))
        return found;
    const uint32_t bodySize = LoadSynchsafe32(data + 6);
    if (uint64_t(TagHeaderSize) + bodySize > size)
        return found;
    const uint8_t* p = data + TagHeaderSize;
    uint32_t remaining = bodySize;
    if (version >= 3 && (flags & FlagExtendedHeader) != 0 && remaining >= 4) {
        const uint64_t skip = version == 3 ? uint64_t(LoadBig32(p)) + 4 : LoadSynchsafe32(p);
        if (skip > remaining)
            return found;
        p += skip;
        remaining -= uint32_t(skip);
    }
    const std::string_view id = version == 2 ? id3 : id4;
    const uint32_t frameHeaderSize = version == 2 ? 6 : 10;
    while (remaining >= frameHeaderSize && p[0] >= 'A' && p[0] <= 'Z') {
        const uint32_t dataSize = FrameDataSize(p, version);
        const uint64_t frameLength = uint64_t(dataSize) + frameHeaderSize;
        if (frameLength > remaining)
            break;
        if (std::string_view(reinterpret_cast<const char*>(p), id.size()) == id) {
            found.Version = version;
            found.Data = FrameData(p, dataSize, version, flags);
            return found;
        }
        p += frameLength;
        remaining -= uint32_t(frameLength);
    }
    return found;
}

} // namespace zefrin
