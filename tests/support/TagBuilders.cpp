/*
 * Builds exact byte images of audio tags for tests. Id3v2Frame wraps one body in a frame header,
 * Id3v2Tag puts a 10-byte header and zero padding around frames that are already built, and
 * Id3v23Tag chains the two for version 3. Id3v1Record, ApeTag and Lyrics3v2Block each return a
 * whole fixed block on their own. Every size is written by hand, so a test can predict every byte
 * of the result.
 */
#include "TagBuilders.h"

#include <algorithm>
#include <cstdio>

namespace zefrin::test {

namespace {

Bytes TextBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

} // namespace

Bytes Id3v2Frame(int version, const std::string& id, const Bytes& body)
{
    // The size is written big-endian. For a 200-byte body, version 2 gives 00 00 C8, version 3
    // gives 00 00 00 C8 plus two zero flag bytes, and any other version gives the seven-bit form
    // 00 00 01 48 plus two flag bytes.
    const auto n = uint32_t(body.size());
    Bytes frame = TextBytes(id);
    if (version == 2) {
        frame.insert(frame.end(), {uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    } else if (version == 3) {
        frame.insert(frame.end(),
                     {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n), 0, 0});
    } else {
        frame.insert(frame.end(), {uint8_t((n >> 21) & 0x7F), uint8_t((n >> 14) & 0x7F),
                                   uint8_t((n >> 7) & 0x7F), uint8_t(n & 0x7F), 0, 0});
    }
    Append(frame, body);
    return frame;
}

Bytes Id3v2Tag(int version, const Bytes& frames, size_t padding, uint8_t flags)
{
    // The header's size leaves out the 10 header bytes. For example, 100 bytes of frames and 28 of
    // padding give 128, written 00 00 01 00.
    const auto n = uint32_t(frames.size() + padding);
    Bytes tag = TextBytes("ID3");
    // The size in seven bits a byte.
    tag.insert(tag.end(), {uint8_t(version), 0, flags, uint8_t((n >> 21) & 0x7F),
                           uint8_t((n >> 14) & 0x7F), uint8_t((n >> 7) & 0x7F), uint8_t(n & 0x7F)});
    Append(tag, frames);
    tag.resize(tag.size() + padding, 0);
    return tag;
}

Bytes Id3v23Tag(const std::vector<std::pair<std::string, Bytes>>& frames, size_t padding)
{
    Bytes body;
    for (const auto& [id, frame] : frames)
        Append(body, Id3v2Frame(3, id, frame));
    return Id3v2Tag(3, body, padding);
}

Bytes Latin1TextBody(const std::string& text)
{
    // The leading zero byte is the text-encoding marker that comes before the text.
    Bytes body{0};
    Append(body, TextBytes(text));
    return body;
}

Bytes Id3v1Record(const Id3v1Fields& fields)
{
    Bytes record(128, fields.Fill);
    // put copies at most `size` bytes and adds no terminator. A shorter text is followed by Fill
    // bytes, and a 31-letter title loses its last letter.
    auto put = [&record](size_t at, const std::string& text, size_t size) {
        std::copy_n(text.begin(), std::min(text.size(), size), record.begin() + ptrdiff_t(at));
    };
    put(0, "TAG", 3);
    put(3, fields.Title, 30);
    put(33, fields.Artist, 30);
    put(63, fields.Album, 30);
    put(93, fields.Year, 4);
    put(97, fields.Comment, 30);
    record[127] = fields.Genre;
    return record;
}

Bytes ApeTag()
{
    auto little32 = [](Bytes& b, uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8)
            b.push_back(uint8_t(v >> shift));
    };
    Bytes item;
    // The item is the value's length (5), flags 0, the key, a NUL and the value: 19 bytes in all.
    little32(item, 5);
    little32(item, 0);
    Append(item, TextBytes("Title"));
    item.push_back(0);
    Append(item, TextBytes("hello"));
    Bytes tag = item;
    Append(tag, TextBytes("APETAGEX"));
    little32(tag, 2000);
    // The footer's size counts the item and the 32-byte footer itself, so here it is 19 + 32 = 51.
    little32(tag, uint32_t(item.size() + 32));
    little32(tag, 1);
    little32(tag, 0);
    tag.resize(tag.size() + 8, 0);
    return tag;
}

Bytes Lyrics3v2Block()
{
    const std::string body = "LYRICSBEGININD0000210LYR00012[00:01]hello";
    char size[8];
    // The body has 41 bytes, which prints as "000041". The buffer holds the six digits and the
    // NUL.
    std::snprintf(size, sizeof size, "%06zu", body.size());
    return TextBytes(body + size + "LYRICS200");
}

} // namespace zefrin::test
