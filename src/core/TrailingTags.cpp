#include "TrailingTags.h"

#include "FrameHeader.h"

#include <cstring>

namespace zefrin {

namespace {

uint32_t LoadLittle32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool BytesAre(const uint8_t* p, const char* text)
{
    return CompareBytes(p, text, int(std::strlen(text))) < 0;
}

// APE footer flags: the tag carries a 32-byte header in front of its items; this 32-byte
// block is the header itself rather than the footer.
constexpr uint32_t ApeFlagHasHeader = 0x80000000;
constexpr uint32_t ApeFlagIsHeader = 0x20000000;
// APEv1 tags never have a header, whatever their flags say.
constexpr uint32_t ApeVersion1 = 1000;

} // namespace

uint32_t ProbeId3v1(StreamInfo& info, const uint8_t* data, uint64_t size)
{
    if (size < Id3v1RecordSize)
        return 0;
    const uint8_t* record = data + size - Id3v1RecordSize;
    std::memcpy(info.Id3v1.data(), record, Id3v1RecordSize);
    return HasId3v1Marker(record) ? Id3v1RecordSize : 0;
}

uint64_t ProbeApeTag(StreamInfo& info, const uint8_t* data, uint64_t size)
{
    if (size < ApeMinimumDataSize)
        return 0;
    const uint8_t* footer = data + size - ApeFooterSize;
    if (!BytesAre(footer, "APETAGEX"))
        return 0;
    const uint32_t version = LoadLittle32(footer + 8);
    const uint32_t tagSize = LoadLittle32(footer + 12);
    const uint32_t flags = LoadLittle32(footer + 20);
    if ((flags & ApeFlagIsHeader) != 0 || tagSize < ApeFooterSize)
        return 0;
    // The tag size covers the items and the footer. Counting a header that the flags do not
    // announce would swallow the end of the last audio frame.
    uint64_t total = tagSize;
    if (version != ApeVersion1 && (flags & ApeFlagHasHeader) != 0)
        total += ApeFooterSize;
    if (total > size)
        return 0;
    info.ApeOffset = int64_t(size - total);
    return total;
}

uint32_t ProbeLyrics3v2(StreamInfo& info, const uint8_t* data, uint64_t size)
{
    if (size < 26)
        return 0;
    if (!BytesAre(data + size - 9, "LYRICS200"))
        return 0;
    uint32_t n = 0;
    for (const uint8_t* d = data + size - 15; d < data + size - 9; ++d) {
        if (*d < '0' || *d > '9')
            return 0;
        n = n * 10 + uint32_t(*d - '0');
    }
    const uint32_t total = n + 15; // n counts from "LYRICSBEGIN" up to the size digits
    if (total > size)
        return 0;
    const uint64_t start = size - total;
    if (total < 26 || !BytesAre(data + start, "LYRICSBEGIN"))
        return 0;
    info.LyricsOffset = int64_t(start);
    return total;
}

uint32_t ProbeLyrics3v1(StreamInfo& info, const uint8_t* data, uint64_t size)
{
    if (size < 20)
        return 0;
    if (!BytesAre(data + size - 9, "LYRICSEND"))
        return 0;
    for (uint32_t i = 11; i < Lyrics3v1MaxDistance && i <= size - 9; ++i) {
        const uint64_t start = size - 9 - i;
        if (BytesAre(data + start, "LYRICSBEGIN")) {
            info.LyricsOffset = int64_t(start);
            return i + 9;
        }
    }
    return 0;
}

} // namespace zefrin
