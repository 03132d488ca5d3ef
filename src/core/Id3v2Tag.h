// The ID3v2 tag in front of the audio: its size (so that the scan starts behind it), a few
// text frames for display and naming, an embedded text object (a cue sheet), and where the
// track length's digits are, so that the writer can correct them in a copy of the tag.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zefrin {

class TID3v2
{
  public:
    int32_t TotalSize = 0;  // bytes of the tag, its 10-byte header included; 0 = no tag
    int32_t GeobOffset = 0; // start of the embedded text object, from the tag's first byte
    int32_t GeobLength = 0; // 0 = none
    uint8_t MajorVersion = 0;
    std::string Title, Artist, Album, Comment, Composer, EncodedBy, RightsNotice, Language, Url;
    std::string Year;       // TYER, or version 4's recording time TDRC ("2024-05-01")
    std::string Track;      // TRCK as written: "3" or "3/12"
    std::string Genre;      // TCON as written: "(17)", "(17)Rock", "Rock"
    std::string GenreName;  // Genre with the ID3v1 numbers resolved: "Rock"; values joined by " / "
    std::string LengthText; // the TLEN frame's text
    int32_t LengthOffset = 0;     // where the TLEN digits start, from the tag's first byte
    int32_t LengthDigits = 0;     // bytes of the room for them; 0 = no TLEN frame to rewrite
    int32_t LengthUnit = 1;       // bytes a digit takes: 2 in UTF-16, else 1
    bool LengthBigEndian = false; // UTF-16 order of the TLEN text
    std::string LengthOldBytes;   // the LengthDigits bytes at LengthOffset as they were read

    // Resets the object and reads a tag that starts at `data`, within `size` bytes. Never
    // reads outside the data: sizes that point past it mean no tag (or end the frame walk).
    // Texts are those of the text frames in any of the four encodings, without leading and
    // trailing blanks and control characters; a terminator inside one (the separator after a
    // comment's or URL's description, between the values of a version 4 text) becomes a
    // blank. ISO-8859-1 texts (encoding 0) keep the file's bytes as they are; UTF-16 (with
    // either byte order mark, encoding 1, or big-endian without one, encoding 2) and UTF-8
    // (encoding 3) texts are stored as UTF-8, with U+FFFD for what does not decode. A comment's
    // language code and a URL are ISO-8859-1 whatever the encoding. Unsynchronised frames are
    // read without the zero bytes the unsynchronisation added; compressed and encrypted frames
    // have no text. The data is only read, never changed. A version 4 footer counts in
    // TotalSize.
    // The room for the TLEN digits is the frame's first text in its own encoding (ISO-8859-1,
    // UTF-16 with a byte order mark, UTF-16BE, UTF-8) up to its terminating zero or the
    // frame's end; the terminator and whatever follows it are not part of it. A TLEN that
    // digits cannot replace safely gets no LengthDigits: an empty text, a UTF-16 text without
    // a byte order mark or with an odd number of bytes, a compressed or encrypted frame, a
    // 0xFF byte in the text of an unsynchronised frame, a text of more than 256 bytes.
    void ReadId3v2(const uint8_t* data, uint64_t size);

    // The LengthDigits bytes that go over the TLEN room in a copied tag: the track length in
    // decimal digits in the text's encoding, zero-padded on the left to fill the room, or
    // LengthOldBytes when the length has more digits than the room takes. Empty when there
    // is no TLEN frame to rewrite.
    std::string LengthDigitsText(uint32_t milliseconds) const;
    // Puts LengthDigitsText(milliseconds) over the TLEN room of `tagCopy`, a byte-for-byte
    // copy of the TotalSize bytes that were read. Does nothing without a TLEN frame.
    void WriteLengthDigits(uint8_t* tagCopy, uint32_t milliseconds) const;
};

// The data of the first frame named `id4` (`id3` in a version 2 tag) of the tag at `data`,
// within `size` bytes, as a reader sees it: unsynchronisation undone, the bytes that frame
// flags add skipped. Empty Data when the tag has no such frame or it is compressed or
// encrypted. Never reads outside the data.
struct Id3v2Frame
{
    uint8_t Version = 0; // the tag's major version: 2, 3 or 4
    std::vector<uint8_t> Data;
};
Id3v2Frame FindId3v2Frame(const uint8_t* data, uint64_t size, std::string_view id3,
                          std::string_view id4);

} // namespace zefrin
