/*
 * Builds the tags each split track carries: an ID3v2.3 tag assembled frame by frame into a byte
 * vector, and a 128-byte ID3v1.1 record. Every frame is written between BeginFrame, which reserves
 * its size slot, and EndFrame, which fills that slot once the body is appended. CoverPictureFrame
 * turns the source's picture frame into version 3 APIC data, which TrackId3v2Tag wraps in its own
 * frame. Texts are re-encoded to ISO-8859-1 when every code point fits, else to UTF-16 with a
 * byte-order mark; these are the only two encodings written.
 */
#include "TrackTags.h"

#include "core/Id3v1Tag.h"
#include "core/Id3v2Tag.h"
#include "core/TrailingTags.h"
#include "core/Unicode.h"
#include "edit/Id3v1Record.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace zefrin {

namespace {

// ID3v2 text encodings: version 3 knows the first two.
constexpr uint8_t Latin1 = 0;
constexpr uint8_t Utf16WithBom = 1;
// The last two encodings are only read, from picture frames of a version 4 source
// (DecodeDescription). Nothing here writes them, since EncodingFor picks only the first two.
constexpr uint8_t Utf16BigEndian = 2;
constexpr uint8_t Utf8 = 3;

bool FitsLatin1(const std::u32string& codes)
{
    return std::all_of(codes.begin(), codes.end(), [](char32_t c) { return c <= 0xFF; });
}

// The bytes of a UTF-8 text in the encoding a version 3 frame gives it, without terminator.
void AppendEncoded(std::vector<uint8_t>& out, const std::u32string& codes, uint8_t encoding)
{
    if (encoding == Latin1) {
        for (const char32_t c : codes)
            out.push_back(uint8_t(c));
        return;
    }
    out.push_back(0xFF); // little-endian byte-order mark
    out.push_back(0xFE);
    for (const char32_t c : codes) {
        const auto unit = [&](uint32_t u) {
            out.push_back(uint8_t(u));
            out.push_back(uint8_t(u >> 8));
        };
        // Code points above the 16-bit range become a surrogate pair. For example, U+1F600 gives v
        // = 0xF600, then 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (c >= 0x10000) {
            const uint32_t v = uint32_t(c) - 0x10000;
            unit(0xD800 + (v >> 10));
            unit(0xDC00 + (v & 0x3FF));
        } else {
            unit(uint32_t(c));
        }
    }
}

uint8_t EncodingFor(const std::u32string& codes)
{
    return FitsLatin1(codes) ? Latin1 : Utf16WithBom;
}

// The four bytes must already exist in `out`, as BeginFrame reserves them; this overwrites them
// and never appends.
void PutBig32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    for (int b = 0; b < 4; ++b)
        out[at + size_t(b)] = uint8_t(value >> (24 - 8 * b));
}

// Appends a frame header for `id` and returns where its size goes.
size_t BeginFrame(std::vector<uint8_t>& out, const char* id)
{
    out.insert(out.end(), id, id + 4);
    const size_t sizeAt = out.size();
    out.insert(out.end(), 6, 0); // size, then two flag bytes
    return sizeAt;
}

void EndFrame(std::vector<uint8_t>& out, size_t sizeAt)
{
    // Version 2.3 frame sizes are plain big-endian and leave out the ten header bytes. For TIT2
    // "Hi" in ISO-8859-1, the body is 1 + 2 bytes: out.size() - sizeAt is 9, minus the six size
    // and flag bytes gives 3.
    PutBig32(out, sizeAt, uint32_t(out.size() - sizeAt - 6));
}

void TextFrame(std::vector<uint8_t>& out, const char* id, const std::string& text)
{
    // No frame at all for an empty text. TRCK always has one, so it is always written.
    if (text.empty())
        return;
    const std::u32string codes = Utf8CodePoints(text);
    const size_t sizeAt = BeginFrame(out, id);
    const uint8_t encoding = EncodingFor(codes);
    out.push_back(encoding);
    AppendEncoded(out, codes, encoding);
    EndFrame(out, sizeAt);
}

void CommentFrame(std::vector<uint8_t>& out, const std::string& text)
{
    if (text.empty())
        return;
    const std::u32string codes = Utf8CodePoints(text);
    const size_t sizeAt = BeginFrame(out, "COMM");
    const uint8_t encoding = EncodingFor(codes);
    out.push_back(encoding);
    out.insert(out.end(), {'e', 'n', 'g'});
    // An empty description, then its terminator, in the text's encoding.
    AppendEncoded(out, U"", encoding);
    out.insert(out.end(), encoding == Latin1 ? 1 : 2, 0);
    AppendEncoded(out, codes, encoding);
    EndFrame(out, sizeAt);
}

// A description of a picture frame in `encoding`, as UTF-8, and the offset behind its
// terminator; npos when it has none.
size_t DecodeDescription(const std::vector<uint8_t>& data, size_t at, uint8_t encoding,
                         std::string& text)
{
    // Single-byte encodings end at the first zero byte. UTF-16 below ends at a zero pair.
    if (encoding == Latin1 || encoding == Utf8) {
        const auto end = std::find(data.begin() + std::ptrdiff_t(at), data.end(), 0);
        if (end == data.end())
            return std::string::npos;
        const std::string_view bytes(reinterpret_cast<const char*>(data.data()) + at,
                                     size_t(end - data.begin()) - at);
        if (encoding == Utf8) {
            text = ReplaceInvalidUtf8(bytes);
        } else {
            for (const char c : bytes)
                AppendUtf8(text, uint8_t(c));
        }
        return size_t(end - data.begin()) + 1;
    }
    // Stepping by two from `at` only tests whole code units. A zero high byte followed by the zero
    // low byte of the next unit is therefore not taken as the terminator.
    for (size_t i = at; i + 1 < data.size(); i += 2) {
        if (data[i] == 0 && data[i + 1] == 0) {
            text = Utf16ToUtf8(data.data() + at, i - at, encoding == Utf16BigEndian);
            return i + 2;
        }
    }
    return std::string::npos;
}

std::string MimeOfVersion2Format(const std::string& format)
{
    std::string lower = format;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // A version 2 PIC names a three-letter image format instead of a MIME type: "JPG" gives
    // "image/jpeg", "PNG" gives "image/png".
    if (lower == "jpg")
        return "image/jpeg";
    return "image/" + lower;
}

// ISO-8859-1 bytes of a UTF-8 text for an ID3v1 field, '?' for what it lacks.
std::string Latin1Bytes(const std::string& text)
{
    std::string bytes;
    for (const char32_t c : Utf8CodePoints(text))
        bytes += c <= 0xFF ? char(c) : '?';
    return bytes;
}

uint8_t GenreNumber(const std::string& name)
{
    // The genre name is matched against the table without regard to case and must have the same
    // length. No match gives Id3v1NoGenre.
    for (int i = 0; i < GenreCount; ++i) {
        const std::string_view genre = GenreNames[size_t(i)];
        if (genre.size() == name.size() &&
            std::equal(genre.begin(), genre.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return uint8_t(i);
    }
    return Id3v1NoGenre;
}

// The year of REM DATE: its first four characters when they are digits ("1999", "1999/05").
std::string Year(const std::string& date)
{
    // "1999-05-01" gives "1999". "99" or "May 1999" gives an empty year, so no TYER frame, and the
    // ID3v1 year is filled in below.
    if (date.size() < 4 ||
        !std::all_of(date.begin(), date.begin() + 4, [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    return date.substr(0, 4);
}

} // namespace

std::vector<uint8_t> CoverPictureFrame(const uint8_t* tag, uint64_t size)
{
    const Id3v2Frame frame = FindId3v2Frame(tag, size, "PIC", "APIC");
    const std::vector<uint8_t>& data = frame.Data;
    // The first byte is the text encoding. A frame shorter than two bytes, or one with an encoding
    // beyond the four ID3v2 defines, yields no picture.
    if (data.size() < 2)
        return {};
    const uint8_t encoding = data[0];
    if (encoding > Utf8)
        return {};
    // Version 3 keeps its own frame as it is.
    if (frame.Version == 3 && encoding <= Utf16WithBom)
        return data;

    std::string mime;
    size_t at = 1;
    // PIC layout: encoding, three format bytes, picture type, so at least five bytes are needed.
    // APIC instead has a zero-terminated MIME string after the encoding.
    if (frame.Version == 2) {
        if (data.size() < 5)
            return {};
        mime = MimeOfVersion2Format(std::string(data.begin() + 1, data.begin() + 4));
        at = 4;
    } else {
        const auto end = std::find(data.begin() + 1, data.end(), 0);
        if (end == data.end())
            return {};
        mime.assign(data.begin() + 1, end);
        at = size_t(end - data.begin()) + 1;
    }
    // A picture-type byte must follow the format or the MIME string.
    if (at >= data.size())
        return {};
    const uint8_t pictureType = data[at++];
    std::string description;
    at = DecodeDescription(data, at, encoding, description);
    if (at == std::string::npos)
        return {};

    // The description is re-encoded so that a UTF-8 or UTF-16BE one from version 4 becomes an
    // encoding version 3 reads. The image bytes after its terminator are copied unchanged.
    const std::u32string codes = Utf8CodePoints(description);
    const uint8_t newEncoding = EncodingFor(codes);
    std::vector<uint8_t> out;
    out.push_back(newEncoding);
    out.insert(out.end(), mime.begin(), mime.end());
    out.push_back(0);
    out.push_back(pictureType);
    AppendEncoded(out, codes, newEncoding);
    out.insert(out.end(), newEncoding == Latin1 ? 1 : 2, 0);
    out.insert(out.end(), data.begin() + std::ptrdiff_t(at), data.end());
    return out;
}

std::vector<uint8_t> TrackId3v2Tag(const CueSheet& sheet, size_t index,
                                   const std::vector<uint8_t>& picture)
{
    const CueTrack& track = sheet.Tracks.at(index);
    // TPE2 is only needed when some track names its own performer. Otherwise TPE1 already carries
    // the album's performer on every track.
    const bool ownPerformers = std::any_of(sheet.Tracks.begin(), sheet.Tracks.end(),
                                           [](const CueTrack& t) { return !t.Performer.empty(); });

    // "ID3", major version 3, revision 0, no flags, then four size bytes filled in at the end.
    std::vector<uint8_t> tag = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0};
    TextFrame(tag, "TIT2", track.Title);
    TextFrame(tag, "TPE1", track.Performer.empty() ? sheet.AlbumPerformer : track.Performer);
    TextFrame(tag, "TALB", sheet.AlbumTitle);
    if (ownPerformers)
        TextFrame(tag, "TPE2", sheet.AlbumPerformer);
    // Track 3 of a 12-track sheet gives "3/12". The count is the sheet's tracks, not the highest
    // number.
    TextFrame(tag, "TRCK",
              std::to_string(track.Number) + "/" + std::to_string(sheet.Tracks.size()));
    TextFrame(tag, "TYER", Year(sheet.Date));
    TextFrame(tag, "TCON", sheet.Genre);
    CommentFrame(tag, sheet.Comment);
    if (!picture.empty()) {
        const size_t sizeAt = BeginFrame(tag, "APIC");
        tag.insert(tag.end(), picture.begin(), picture.end());
        EndFrame(tag, sizeAt);
    }
    // The tag's size leaves out its header, seven bits to a byte.
    const auto body = uint32_t(tag.size() - 10);
    for (int b = 0; b < 4; ++b)
        tag[6 + size_t(b)] = uint8_t((body >> (21 - 7 * b)) & 0x7F);
    return tag;
}

bool TrackGetsId3v1(const StreamModel& model, const SettingsRecord& settings)
{
    if (settings.RadioButtonID3Remove == 2)
        return true;
    // Any other setting value gives no ID3v1 record.
    return settings.RadioButtonID3Remove == 1 && model.Info.Id3v1Size > 0 && model.TagsKept != 0;
}

Id3v1Bytes TrackId3v1Record(const CueSheet& sheet, size_t index, const SettingsRecord& settings,
                            const std::string& trackName)
{
    const CueTrack& track = sheet.Tracks.at(index);
    Id3v1Fields fields;
    fields.Title = Latin1Bytes(track.Title);
    fields.Artist = Latin1Bytes(track.Performer.empty() ? sheet.AlbumPerformer : track.Performer);
    fields.Album = Latin1Bytes(sheet.AlbumTitle);
    fields.Year = Year(sheet.Date);
    fields.Comment = Latin1Bytes(sheet.Comment);
    fields.Genre = GenreNumber(sheet.Genre);
    fields.Track = track.Number;
    // Texts padded with zeros; a missing year is four spaces, as a save writes it.
    Id3v1Bytes record = RenderId3v1(fields, 0);
    if (fields.Year.empty())
        PutId3v1Year(record, 0);

    // The field updates of the ID3 settings, as a save applies them to a record it keeps.
    SettingsRecord keep = settings;
    // The user's choice here may be 2. Forcing 1 on a copy lets PrepareId3v1 apply the field
    // updates of a kept record without changing the caller's settings.
    keep.RadioButtonID3Remove = 1;
    int32_t size = int32_t(Id3v1RecordSize);
    PrepareId3v1(record, size, keep, trackName);
    return record;
}

} // namespace zefrin
