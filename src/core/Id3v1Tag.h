// The ID3v1 record, read for the display and written by a save, in one place: its layout, its
// genre names, and the trimming that every tag text shown goes through.
//
//   offset  0 "TAG"    3 title (30)   33 artist (30)   63 album (30)   93 year (4, digits)
//          97 comment (30)   127 genre index (255 = none)
//   ID3v1.1: comment byte 28 (offset 125) is 0 and byte 29 (offset 126) holds a track, 1-255.
//
// Text fields are single bytes; a field ends at its first zero byte or at its full length.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zefrin {

inline constexpr uint32_t Id3v1RecordSize = 128;
using Id3v1Bytes = std::array<uint8_t, Id3v1RecordSize>;

// Where a field of the record starts and how many bytes it has.
struct Id3v1Field
{
    size_t At;
    size_t Size;
};

inline constexpr Id3v1Field Id3v1Marker{0, 3};
inline constexpr Id3v1Field Id3v1Title{3, 30};
inline constexpr Id3v1Field Id3v1Artist{33, 30};
inline constexpr Id3v1Field Id3v1Album{63, 30};
inline constexpr Id3v1Field Id3v1Year{93, 4};
inline constexpr Id3v1Field Id3v1Comment{97, 30};
inline constexpr size_t Id3v1TextSize = 30;
// ID3v1.1: a zero at Id3v1TrackZeroAt turns the byte after it into the track number, and the
// comment keeps the bytes before the zero.
inline constexpr size_t Id3v1TrackZeroAt = 125;
inline constexpr size_t Id3v1TrackAt = 126;
inline constexpr size_t Id3v1CommentBeforeTrack = Id3v1TrackZeroAt - Id3v1Comment.At;
inline constexpr size_t Id3v1GenreAt = 127;
inline constexpr uint8_t Id3v1NoGenre = 255;

// The ID3v1 genre names in index order; indexes above 202 have no name.
inline constexpr int GenreCount = 203;
extern const std::array<const char*, GenreCount> GenreNames;
// The name of a genre index, "" for one without a name (255 = none, among others).
const char* GenreName(int index);

// `text` without its leading and trailing blanks, a blank being a space or any control
// character (every byte up to 0x20). The one trimming of tag texts, ID3v1 and ID3v2 alike.
std::string_view TrimBlanks(std::string_view text);

// A single-byte text field as shown: up to its first zero byte (or `length` bytes), without
// leading and trailing blanks.
std::string TrimTagText(const char* text, size_t length);
std::string TrimTagText(std::string_view text);

// Whether the record begins with "TAG". `record` holds at least Id3v1RecordSize bytes.
bool HasId3v1Marker(const uint8_t* record);

// The fields of an ID3v1 record as the display shows them.
struct Id3v1Fields
{
    std::string Title{}, Artist{}, Album{}, Year{}, Comment{};
    int Genre = Id3v1NoGenre; // the raw index byte; GenreName() gives its name
    int Track = 0;            // ID3v1.1 track number; 0 = none
};

// Reads a record whatever it holds; callers check for "TAG" (Id3v1Size > 0) first.
Id3v1Fields ReadId3v1Fields(const Id3v1Bytes& record);
// The ID3v1.1 track number: comment byte 28 zero and byte 29 not; 0 when there is none.
int Id3v1Track(const Id3v1Bytes& record);

// A new record: "TAG", every text, year and comment byte `fill`, no genre.
Id3v1Bytes NewId3v1Record(uint8_t fill);

// Whether a field counts as empty for the "only when empty" updates: its first byte is 0 or a
// space.
bool Id3v1FieldEmpty(const Id3v1Bytes& record, Id3v1Field field);

// Writes the first field.Size bytes of `text` into the field, followed by a 0 byte when it is
// shorter; the rest of the field keeps its bytes until it is padded. A cut never splits a UTF-8
// sequence, so that a name taken from the file system does not end in half a character;
// single bytes of other encodings are cut where they fall.
void PutId3v1Text(Id3v1Bytes& record, Id3v1Field field, std::string_view text);

// The year field: four spaces for 0 (no year), else four digits; a year past 9999 keeps its
// last four.
void PutId3v1Year(Id3v1Bytes& record, int32_t year);

// ID3v1.1: the track number (1-255) after a zero at comment byte 28. Track 0 gives the two
// bytes back to the comment as zeros, to be padded.
void PutId3v1Track(Id3v1Bytes& record, int track);

// Whether any byte of the title, artist, album or comment field is 0: the record pads with
// zeros rather than spaces.
bool Id3v1PadsWithZeros(const Id3v1Bytes& record);

// Every byte from the first 0 byte to the end of the title, artist, album and comment fields
// becomes `fill`; the comment of a record with a track number only over its first 28 bytes.
// The year and the genre are left as they are.
void PadId3v1Texts(Id3v1Bytes& record, uint8_t fill);

// A whole record holding `fields` (texts cut to their fields, the comment to 28 bytes when a
// track is given), padded with `fill`; ReadId3v1Fields gives the fields back.
Id3v1Bytes RenderId3v1(const Id3v1Fields& fields, uint8_t fill = ' ');

} // namespace zefrin
