/*
 * Reads and builds the 128-byte ID3v1 record laid out by the header's field constants. Reading
 * goes through ReadText, which cuts a field at its first zero byte and then trims blanks with
 * TrimTagText and TrimBlanks. RenderId3v1 writes a record in a fixed order: it starts from
 * NewId3v1Record, writes each text with PutId3v1Text, which may leave a zero and stale bytes
 * behind the text, and pads last with PadId3v1Texts. The track number lives in the comment's last
 * two bytes, so the writers treat the comment as 28 bytes whenever a track is set.
 */
#include "Id3v1Tag.h"

#include <algorithm>
#include <cstring>

namespace zefrin {

namespace {

bool IsBlank(char c)
{
    // The cast keeps bytes of 0x80 and above from reading as negative, and so as blank, where char
    // is signed.
    return static_cast<unsigned char>(c) <= 0x20;
}

bool IsContinuation(char c)
{
    // A UTF-8 continuation byte has the bit pattern 10xxxxxx.
    return (uint8_t(c) & 0xC0) == 0x80;
}

size_t SequenceLength(uint8_t lead)
{
    // Any byte below 0xC0, including a stray continuation byte, counts as a sequence of one byte.
    return lead >= 0xF0 ? 4 : (lead >= 0xE0 ? 3 : (lead >= 0xC0 ? 2 : 1));
}

// At most `size` bytes of `text`, cut before a UTF-8 sequence that would not fit whole.
std::string_view FieldBytes(std::string_view text, size_t size)
{
    if (text.size() <= size)
        return text;
    size_t cut = size;
    // text[cut] is the first byte dropped. If it continues a sequence, that sequence straddles the
    // cut, so the code walks back to its lead byte.
    if (IsContinuation(text[cut])) {
        size_t lead = cut - 1;
        // The walk goes back at most three bytes. For example, with size 30 and a 3-byte sequence
        // at bytes 28 to 30, lead stops at 28; 28 + 3 > 30, so the cut moves to 28.
        while (lead > 0 && lead + 4 > cut && IsContinuation(text[lead]))
            --lead;
        // If the walk ends on a continuation byte, SequenceLength gives 1 and the cut stays where
        // it is.
        if (lead + SequenceLength(uint8_t(text[lead])) > cut)
            cut = lead;
    }
    return text.substr(0, cut);
}

// From the first 0 byte to the end of `size` bytes of the field, the fill byte.
void Pad(Id3v1Bytes& record, size_t at, size_t size, uint8_t fill)
{
    uint8_t* field = record.data() + at;
    uint8_t* end = field + size;
    // When the field has no zero byte, find returns end and nothing is filled.
    std::fill(std::find(field, end, uint8_t(0)), end, fill);
}

} // namespace

const std::array<const char*, GenreCount> GenreNames = {
    "Blues",
    "Classic Rock",
    "Country",
    "Dance",
    "Disco",
    "Funk",
    "Grunge",
    "Hip-Hop",
    "Jazz",
    "Metal",
    "New age",
    "Oldies",
    "Other",
    "Pop",
    "R&B",
    "Rap",
    "Reggae",
    "Rock",
    "Techno",
    "Industrial",
    "Alternative",
    "Ska",
    "Death metal",
    "Pranks",
    "Soundtrack",
    "Euro-Techno",
    "Ambient",
    "Trip-Hop",
    "Vocal",
    "Jazz+Funk",
    "Fusion",
    "Trance",
    "Classical",
    "Instrumental",
    "Acid",
    "House",
    "Game",
    "Sound Clip",
    "Gospel",
    "Noise",
    "Alt. Rock",
    "Bass",
    "Soul",
    "Punk",
    "Space",
    "Meditative",
    "Instrumental Pop",
    "Instrumental Rock",
    "Ethnic",
    "Gothic",
    "Darkwave",
    "Techno-Industrial",
    "Electronic",
    "Pop-folk",
    "Eurodance",
    "Dream",
    "Southern Rock",
    "Comedy",
    "Cult",
    "Gangsta Rap",
    "Top 40",
    "Christian Rap",
    "Pop/Funk",
    "Jungle",
    "Native American",
    "Cabaret",
    "New Wave",
    "Psychadelic",
    "Rave",
    "Showtunes",
    "Trailer",
    "Lo-Fi",
    "Tribal",
    "Acid Punk",
    "Acid Jazz",
    "Polka",
    "Retro",
    "Musical",
    "Rock & Roll",
    "Hard Rock",
    "Folk",
    "Folk/Rock",
    "National Folk",
    "Swing",
    "Fast-Fusion",
    "Bebop",
    "Latin",
    "Revival",
    "Celtic",
    "Bluegrass",
    "Avantgarde",
    "Gothic Rock",
    "Progressive Rock",
    "Psychedelic Rock",
    "Symphonic Rock",
    "Slow Rock",
    "Big Band",
    "Chorus",
    "Easy Listening",
    "Acoustic",
    "Humour",
    "Speech",
    "Chanson",
    "Opera",
    "Chamber Music",
    "Sonata",
    "Symphony",
    "Booty Bass",
    "Primus",
    "Porn Groove",
    "Satire",
    "Slow Jam",
    "Club",
    "Tango",
    "Samba",
    "Folklore",
    "Ballad",
    "Power Ballad",
    "Rhytmic Soul",
    "Freestyle",
    "Duet",
    "Punk Rock",
    "Drum Solo",
    "A Capella",
    "Euro-House",
    "Dance Hall",
    "Goa",
    "Drum & Bass",
    "Club-House",
    "Hardcore",
    "Terror",
    "Indie",
    "BritPop",
    "Negerpunk",
    "Polsk Punk",
    "Beat",
    "Christian Gangsta Rap",
    "Heavy Metal",
    "Black Metal",
    "Crossover",
    "Contemporary Christian",
    "Christian Rock",
    "Merengue",
    "Salsa",
    "Thrash Metal",
    "Anime",
    "JPop",
    "Synthpop",
    "Abstract",
    "Art Rock",
    "Baroque",
    "Bhangra",
    "Big beat",
    "Breakbeat",
    "Chillout",
    "Downtempo",
    "Dub",
    "EBM",
    "Eclectic",
    "Electro",
    "Electroclash",
    "Emo",
    "Experimental",
    "Garage",
    "Global",
    "IDM",
    "Illbient",
    "Industro-Goth",
    "Jam Band",
    "Krautrock",
    "Leftfield",
    "Lounge",
    "Math Rock",
    "New Romantic",
    "Nu-Breakz",
    "Post-Punk",
    "Post-Rock",
    "Psytrance",
    "Shoegaze",
    "Space Rock",
    "Trop Rock",
    "World Music",
    "Neoclassical",
    "Audiobook",
    "Audio Theatre",
    "Neue Deutsche Welle",
    "Podcast",
    "Indie-Rock",
    "G-Funk",
    "Dubstep",
    "Garage Rock",
    "Psybient",
    "Bachata",
    "Reggaeton",
    "Trap (Latin)",
    "Trap (Hip Hop)",
    "Trap (Electro)",
    "2-Step",
    "K-Pop",
    "Zydeco",
    "Baltimore (B-More) Club",
    "Jersey Club",
    "Soca",
};

const char* GenreName(int index)
{
    // An index out of range, such as 255 for "none", gets "" instead of reading past the array.
    if (index < 0 || index >= GenreCount)
        return "";
    return GenreNames[size_t(index)];
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string TrimTagText(const char* text, size_t length)
{
    return TrimTagText(std::string_view(text, length));
}

std::string TrimTagText(std::string_view text)
{
    // The cut at the first zero comes before the trim. With no zero, substr(0, npos) keeps the
    // whole text.
    return std::string(TrimBlanks(text.substr(0, text.find('\0'))));
}

bool HasId3v1Marker(const uint8_t* record)
{
    return std::memcmp(record + Id3v1Marker.At, "TAG", Id3v1Marker.Size) == 0;
}

namespace {

std::string ReadText(const Id3v1Bytes& record, Id3v1Field field)
{
    return TrimTagText(reinterpret_cast<const char*>(record.data()) + field.At, field.Size);
}

} // namespace

int Id3v1Track(const Id3v1Bytes& record)
{
    // A zero at byte 125 followed by another zero also gives 0, which reads as no track.
    return record[Id3v1TrackZeroAt] == 0 ? record[Id3v1TrackAt] : 0;
}

Id3v1Fields ReadId3v1Fields(const Id3v1Bytes& record)
{
    Id3v1Fields fields;
    fields.Title = ReadText(record, Id3v1Title);
    fields.Artist = ReadText(record, Id3v1Artist);
    fields.Album = ReadText(record, Id3v1Album);
    fields.Year = ReadText(record, Id3v1Year);
    // The comment up to its first zero: with a track number that zero is byte 28 at the latest.
    fields.Comment = ReadText(record, Id3v1Comment);
    fields.Track = Id3v1Track(record);
    fields.Genre = record[Id3v1GenreAt];
    return fields;
}

Id3v1Bytes NewId3v1Record(uint8_t fill)
{
    Id3v1Bytes record;
    record.fill(fill);
    std::memcpy(record.data() + Id3v1Marker.At, "TAG", Id3v1Marker.Size);
    // The genre is written after the fill, so it is 255 whatever the fill byte is.
    record[Id3v1GenreAt] = Id3v1NoGenre;
    return record;
}

bool Id3v1FieldEmpty(const Id3v1Bytes& record, Id3v1Field field)
{
    return record[field.At] == 0 || record[field.At] == ' ';
}

void PutId3v1Text(Id3v1Bytes& record, Id3v1Field field, std::string_view text)
{
    const std::string_view bytes = FieldBytes(text, field.Size);
    std::memcpy(record.data() + field.At, bytes.data(), bytes.size());
    // A text that fills the whole field gets no terminator; the reader stops at the field size
    // instead. Bytes after the zero keep their old values until Pad runs.
    if (bytes.size() < field.Size)
        record[field.At + bytes.size()] = 0;
}

void PutId3v1Year(Id3v1Bytes& record, int32_t year)
{
    if (year <= 0) {
        std::memset(record.data() + Id3v1Year.At, ' ', Id3v1Year.Size);
        return;
    }
    // Digits are written from the last position back to the first. 2024 gives "2024", 7 gives
    // "0007", and 12345 keeps "2345".
    for (size_t digit = Id3v1Year.Size; digit-- > 0; year /= 10)
        record[Id3v1Year.At + digit] = uint8_t('0' + year % 10);
}

void PutId3v1Track(Id3v1Bytes& record, int track)
{
    const bool numbered = track >= 1 && track <= 255;
    // The zero at byte 125 is written even for track 0. An unnumbered comment then pads from its
    // first zero over the full 30 bytes, which fills both bytes.
    record[Id3v1TrackZeroAt] = 0;
    record[Id3v1TrackAt] = numbered ? uint8_t(track) : 0;
}

bool Id3v1PadsWithZeros(const Id3v1Bytes& record)
{
    const auto zeroIn = [&](Id3v1Field field) {
        const auto begin = record.begin() + std::ptrdiff_t(field.At);
        const auto end = begin + std::ptrdiff_t(field.Size);
        return std::find(begin, end, uint8_t(0)) != end;
    };
    // The year is left out of this test because it holds digits or spaces.
    return zeroIn(Id3v1Title) || zeroIn(Id3v1Artist) || zeroIn(Id3v1Album) || zeroIn(Id3v1Comment);
}

void PadId3v1Texts(Id3v1Bytes& record, uint8_t fill)
{
    for (const Id3v1Field field : {Id3v1Title, Id3v1Artist, Id3v1Album})
        Pad(record, field.At, field.Size, fill);
    const bool numbered = Id3v1Track(record) != 0;
    // With a track, only the first 28 bytes are padded, so the zero at byte 125 and the track byte
    // survive.
    Pad(record, Id3v1Comment.At, numbered ? Id3v1CommentBeforeTrack : Id3v1Comment.Size, fill);
}

Id3v1Bytes RenderId3v1(const Id3v1Fields& fields, uint8_t fill)
{
    Id3v1Bytes record = NewId3v1Record(fill);
    PutId3v1Text(record, Id3v1Title, fields.Title);
    PutId3v1Text(record, Id3v1Artist, fields.Artist);
    PutId3v1Text(record, Id3v1Album, fields.Album);
    PutId3v1Text(record, Id3v1Year, fields.Year);
    // A short year such as "99" leaves '9', '9', 0; this pad turns the zero and the byte after it
    // into the fill.
    Pad(record, Id3v1Year.At, Id3v1Year.Size, fill);
    // The comment is cut to 28 bytes before the track is written, so the text cannot overwrite
    // bytes 125 and 126.
    const bool numbered = fields.Track >= 1 && fields.Track <= 255;
    if (numbered) {
        const Id3v1Field shortened{Id3v1Comment.At, Id3v1CommentBeforeTrack};
        PutId3v1Text(record, shortened, fields.Comment);
        PutId3v1Track(record, fields.Track);
    } else {
        PutId3v1Text(record, Id3v1Comment, fields.Comment);
    }
    record[Id3v1GenreAt] =
        fields.Genre >= 0 && fields.Genre <= 255 ? uint8_t(fields.Genre) : Id3v1NoGenre;
    // Padding comes last because every PutId3v1Text call above may leave a zero and old bytes
    // behind its text.
    PadId3v1Texts(record, fill);
    return record;
}

} // namespace zefrin
