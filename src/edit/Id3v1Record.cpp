/*
 * Builds the ID3v1 record a save writes. PrepareId3v1 first settles from the removal mode whether
 * a record exists at all, creates a blank one when names come from the file name, then writes
 * artist and title from the name and applies each per-field update setting. Every text is padded
 * with the chosen fill at the end.
 */
#include "Id3v1Record.h"

#include "settings/SettingsTable.h"

#include <string_view>

namespace zefrin {

namespace {

// The text after the separator is cut to this many characters before it becomes the title.
constexpr size_t TitleFromNameLimit = 100;

constexpr uint8_t CreateFromName = 2;
// Values of the per-field update settings: 0 leaves the field, 1 always writes the setting's text,
// 2 writes it only into a field that is empty.
enum Update : uint8_t { Leave = 0, Always = 1, WhenEmpty = 2 };

bool Wanted(uint8_t update, bool empty)
{
    return update == Always || (update == WhenEmpty && empty);
}

void UpdateText(Id3v1Bytes& record, Id3v1Field field, uint8_t update, const std::string& text)
{
    if (Wanted(update, Id3v1FieldEmpty(record, field)))
        PutId3v1Text(record, field, text);
}

// Artist and title from the file name: "Artist - Title.mp3" or "Artist-Title.mp3"; a name
// without a hyphen is the title alone and leaves the artist as it was.
void NamesFromFileName(Id3v1Bytes& record, const std::string& editName)
{
    std::string_view text = editName;
    // Only a dot after the last backslash or colon ends an extension, so "C:\dir.x\Song" keeps
    // "Song" whole while "Song.mp3" becomes "Song".
    const size_t last = text.find_last_of(".\\:");
    if (last != std::string_view::npos && text[last] == '.')
        text = text.substr(0, last);

    // " - " is tried first, so "A - B" gives artist "A" and title "B"; only without it does a
    // single hyphen split, as "Jay-Z Song" into "Jay" and "Z Song".
    size_t split = text.find(" - ");
    size_t separator = 3;
    if (split == std::string_view::npos) {
        split = text.find('-');
        separator = 1;
    }
    if (split == std::string_view::npos) {
        PutId3v1Text(record, Id3v1Title, TrimBlanks(text));
        return;
    }
    const std::string title =
        CutToCharacters(std::string(text.substr(split + separator)), TitleFromNameLimit);
    PutId3v1Text(record, Id3v1Artist, TrimBlanks(text.substr(0, split)));
    PutId3v1Text(record, Id3v1Title, TrimBlanks(title));
}

} // namespace

uint8_t PrepareId3v1(Id3v1Bytes& record, int32_t& outId3v1Size, const SettingsRecord& settings,
                     const std::string& editName)
{
    // Mode 0 drops any existing record, so nothing below fills one; mode 2 makes a record when
    // there is none.
    const uint8_t mode = settings.RadioButtonID3Remove;
    if (mode == 0)
        outId3v1Size = 0;

    // Keep the padding the existing record uses: a record padded with zeros stays so.
    const uint8_t fill = outId3v1Size > 0 && Id3v1PadsWithZeros(record) ? 0 : ' ';

    if (mode == CreateFromName && outId3v1Size == 0) {
        outId3v1Size = int32_t(Id3v1RecordSize);
        record = NewId3v1Record(fill);
    }

    if (outId3v1Size > 0) {
        if (mode == CreateFromName)
            NamesFromFileName(record, editName);
        UpdateText(record, Id3v1Title, settings.CheckBoxID3UpdateTrackName, settings.EditID3Track);
        UpdateText(record, Id3v1Artist, settings.CheckBoxID3UpdateArtistName,
                   settings.EditID3Artist);
        UpdateText(record, Id3v1Album, settings.CheckBoxID3UpdateAlbumName, settings.EditID3Album);
        if (Wanted(settings.CheckBoxID3UpdateAlbumYear, Id3v1FieldEmpty(record, Id3v1Year)))
            PutId3v1Year(record, settings.SpinEditID3Year);
        // The genre counts as empty when its byte holds the no-genre value.
        if (Wanted(settings.CheckBoxID3UpdateGenre, record[Id3v1GenreAt] == Id3v1NoGenre))
            record[Id3v1GenreAt] = uint8_t(settings.ComboBoxID3Genre); // 0 .. 202 or 255
        UpdateText(record, Id3v1Comment, settings.CheckBoxID3UpdateCommentName,
                   settings.EditID3Comment);
    }

    // Padding is applied in every case, so the returned fill matches what the record holds.
    PadId3v1Texts(record, fill);
    return fill;
}

} // namespace zefrin
