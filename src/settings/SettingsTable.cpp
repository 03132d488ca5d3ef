/*
 * A constexpr table of rows binds each settings record field to its stored name, kind, default and
 * accepted range, and compile-time checks verify that every row's field type and range fit its
 * kind. Every other function walks this table: loading defaults, reading and writing a store,
 * bringing values into range, setting one value by name from text, and listing the fields where
 * two records differ. Fields are reached only through the row's member-pointer variant, via
 * SettingInteger, SetSettingInteger, SettingText and SetSettingText. ReadSettings reads every
 * value first and then clamps the whole record.
 */
#include "SettingsTable.h"

#include "SettingsStore.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>

namespace zefrin {

namespace {

using K = SettingKind;
using R = SettingsRecord;

// The options dialog stores -1 for a checked box; a default of On therefore reads back as -1.
constexpr int32_t On = -1;
constexpr int32_t Off = 0;

// The ranges, as the controls of the options dialog have them.
constexpr SettingRange Items(int32_t count)
{
    // Items(27) gives 0 .. 26 with 27 items; a non-zero Items marks the row as an indexed list or
    // radio group for RangesAgree.
    return {0, count - 1, count};
}
constexpr SettingRange In(int32_t minimum, int32_t maximum)
{
    // Items is 0 here, which RangesAgree requires of every kind that is not indexed.
    return {minimum, maximum, 0};
}
// The dialog writes -1 for on; 1 is accepted as on too, being what most people type.
constexpr SettingRange FlagValues = In(-1, 1);
// The minimum cue track length is a spin box without limits.
constexpr SettingRange NoLimits = In(INT32_MIN, INT32_MAX);
// Used by the text rows only: their default is not range-checked, and 0 .. 0 still passes the
// Minimum <= Maximum check.
constexpr SettingRange NoRange = In(0, 0);

// The kinds whose range text is the flag wording instead of "between ... and ...".
constexpr bool IsFlagKind(SettingKind kind)
{
    return kind == K::Flag || kind == K::RadioFlagItem0 || kind == K::RadioFlagItem1;
}

// Both ends of the range are inclusive; the genre also accepts 255, which lies outside its 0 ..
// 202 range.
constexpr bool InRange(const SettingRow& row, int32_t value)
{
    if (row.Kind == K::Genre && value == NoGenreNumber)
        return true;
    return row.Range.Minimum <= value && value <= row.Range.Maximum;
}

// clang-format off
// The control name is the field name: one macro argument gives both.
#define SETTING_ROW(name, kind, defaultValue, range) \
    SettingRow{#name, K::kind, defaultValue, range, &R::name}

// Row order is the order in which ClampToRanges reports, DifferingSettings lists, and the stores
// are read and written.
constexpr std::array<SettingRow, 59> Rows = {{
    SETTING_ROW(CheckBoxAskBeforeExiting,                        Flag,           Off, FlagValues),
    SETTING_ROW(CheckBoxOverwriteAsk,                            Flag,           Off, FlagValues),
    SETTING_ROW(CheckBoxWarnWhenMissingFH,                       Flag,           On,  FlagValues),
    SETTING_ROW(CheckBoxCloseAfterSave,                          Flag,           On,  FlagValues),
    SETTING_ROW(CheckBoxSmartCBR,                                Flag,           On,  FlagValues),
    SETTING_ROW(CheckBoxKeepExtraInfo,                           Flag,           On,  FlagValues),
    SETTING_ROW(CheckBoxNoExtraInfoInMPEG2,                      Flag,           On,  FlagValues),
    SETTING_ROW(CheckBoxAllowPatchedStreams,                     Flag,           Off, FlagValues),
    SETTING_ROW(CheckBoxSaveWAV,                                 Flag,           Off, FlagValues),
    SETTING_ROW(CheckBoxSave_WithTime,                           Flag,           Off, FlagValues),
    SETTING_ROW(CheckBoxSaveAs_WithTime,                         Flag,           On,  FlagValues),
    SETTING_ROW(CheckBox_ColorClassicTheme,                      Flag,           Off, FlagValues),
    SETTING_ROW(CheckBoxStayOnTop,                               Flag,           Off, FlagValues),
    SETTING_ROW(CheckBoxResetTrimmingPointsWhenOpen,             Flag,           On,  FlagValues),
    SETTING_ROW(CheckBoxResetFadeControlsWhenOpen,               Flag,           On,  FlagValues),
    SETTING_ROW(CheckBoxFileOpenInCurrentDirectory,              Flag,           Off, FlagValues),
    SETTING_ROW(CheckBoxCreateVBRseekInfo,                       Flag,           Off, FlagValues),
    SETTING_ROW(CheckBoxPreserveDate,                            Flag,           On,  FlagValues),
    SETTING_ROW(CheckBoxCleanup,                                 Flag,           On,  FlagValues),
    SETTING_ROW(CheckBoxAutoDetectSilence,                       Flag,           Off, FlagValues),
    SETTING_ROW(CheckBoxFastSilenceDetection,                    Flag,           On,  FlagValues),
    SETTING_ROW(CheckBoxRemoveLastFrame,                         Flag,           On,  FlagValues),
    SETTING_ROW(CheckBoxWarnWhenTrimBeginning_mp3PRO,            Flag,           On,  FlagValues),
    SETTING_ROW(CheckBoxDisableSilenceDetectionBeginning_mp3PRO, Flag,           On,  FlagValues),
    SETTING_ROW(SpinEditMinimumCueTrackLength,                   Spin,           60,  NoLimits),
    SETTING_ROW(RadioGroupCueSplit,                              RadioIndex,     0,   Items(2)),
    SETTING_ROW(CheckBoxCueCdFrames,                             Flag,           Off, FlagValues),
    SETTING_ROW(CheckBoxCueTagTracks,                            Flag,           On,  FlagValues),
    SETTING_ROW(RadioGroupTrimAggressivity,                      RadioIndex,     0,   Items(3)),
    SETTING_ROW(ComboBoxAddSilenceBeginning,                     Combo,          0,   Items(27)),
    SETTING_ROW(ComboBoxAddSilenceEnd,                           Combo,          0,   Items(27)),
    SETTING_ROW(CheckBoxResetAddSilenceWhenOpen,                 Flag,           On,  FlagValues),
    SETTING_ROW(CheckBoxAutoNormalizeVolume,                     Flag,           Off, FlagValues),
    SETTING_ROW(ComboBoxNormlizeAt,                              Combo,          1,   Items(5)),
    SETTING_ROW(ComboBoxNormalizeClippingThreshold,              Combo,          1,   Items(11)),
    SETTING_ROW(CheckBoxNormalizationIncOnly,                    Flag,           Off, FlagValues),
    SETTING_ROW(TrackBarDefaultAmplification,                    TrackBar,       0,   In(-8, 8)),
    SETTING_ROW(ComboBoxFadeDepth,                               Combo,          1,   Items(4)),
    SETTING_ROW(SpinEditPreviewLength,                           Spin,           5,   In(1, 10)),
    SETTING_ROW(RadioGroupPreviewPlaysWhat,                      RadioFlagItem1, Off, FlagValues),
    SETTING_ROW(CheckBoxStickyPreviewButtons,                    Flag,           On,  FlagValues),
    SETTING_ROW(RadioGroupPreviewMode,                           RadioFlagItem0, On,  FlagValues),
    SETTING_ROW(RadioButtonID3Remove,                            Id3Code,        1,   Items(3)),
    SETTING_ROW(CheckBoxKeepID3v2,                               Flag,           On,  FlagValues),
    SETTING_ROW(CheckBoxID3UpdateTrackName,                      ThreeState,     0,   In(0, 2)),
    SETTING_ROW(CheckBoxID3UpdateArtistName,                     ThreeState,     0,   In(0, 2)),
    SETTING_ROW(CheckBoxID3UpdateAlbumName,                      ThreeState,     0,   In(0, 2)),
    SETTING_ROW(CheckBoxID3UpdateAlbumYear,                      ThreeState,     0,   In(0, 2)),
    SETTING_ROW(CheckBoxID3UpdateGenre,                          ThreeState,     0,   In(0, 2)),
    SETTING_ROW(CheckBoxID3UpdateCommentName,                    ThreeState,     0,   In(0, 2)),
    SETTING_ROW(EditID3Track,                                    Text,           0,   NoRange),
    SETTING_ROW(EditID3Artist,                                   Text,           0,   NoRange),
    SETTING_ROW(EditID3Album,                                    Text,           0,   NoRange),
    SETTING_ROW(EditID3Comment,                                  Text,           0,   NoRange),
    SETTING_ROW(SpinEditID3Year,                                 Spin,           0,   In(0, 9999)),
    SETTING_ROW(ComboBoxID3Genre,                                Genre,          255, In(0, 202)),
    SETTING_ROW(CheckBoxSeamlessCuts,                            Flag,           Off, FlagValues),
    SETTING_ROW(CheckBoxUnlimitedFrameTable,                     Flag,           Off, FlagValues),
    SETTING_ROW(CheckBoxShowOverview,                            Flag,           On,  FlagValues),
}};
#undef SETTING_ROW
// clang-format on

// Each kind is bound to the field type it needs.
constexpr bool RowTypesAgree()
{
    // Variant index 0 is an int32_t field, 1 a uint8_t field and 2 a string. Text rows need 2, the
    // three-state and ID3v1-code rows need 1, and every other kind needs 0. A mismatch would make
    // SettingInteger read 0 and silently ignore writes.
    for (const SettingRow& row : Rows) {
        bool eightBit = row.Kind == K::ThreeState || row.Kind == K::Id3Code;
        size_t expected = row.Kind == K::Text ? 2 : eightBit ? 1 : 0;
        if (row.Field.index() != expected)
            return false;
    }
    return true;
}
// Checked when compiling, so a wrongly bound row stops the build instead of losing a setting at
// run time.
static_assert(RowTypesAgree(), "a settings row is bound to a field of the wrong type");

// Lists and radio groups count their items from 0, no other kind has items, and every default
// is a value its control can show.
constexpr bool RangesAgree()
{
    for (const SettingRow& row : Rows) {
        // The genre is not indexed: its value is a genre number, so its range has no item count.
        const bool indexed =
            row.Kind == K::Combo || row.Kind == K::RadioIndex || row.Kind == K::Id3Code;
        if (indexed != (row.Range.Items > 0))
            return false;
        if (indexed && (row.Range.Minimum != 0 || row.Range.Maximum != row.Range.Items - 1))
            return false;
        if (row.Range.Minimum > row.Range.Maximum)
            return false;
        // The genre's default of 255 passes only through InRange's exception for no genre.
        if (row.Kind != K::Text && !InRange(row, row.Default))
            return false;
    }
    return true;
}
static_assert(RangesAgree(), "a settings row has a range that does not fit its kind or default");

// Lets SettingText return a reference for a non-text row without a temporary.
const std::string EmptyText;

} // namespace

bool InSettingRange(const SettingRow& row, int32_t value)
{
    return InRange(row, value);
}

std::string SettingRangeText(const SettingRow& row)
{
    // The wording is the same for every flag row, since all use FlagValues.
    if (IsFlagKind(row.Kind))
        return "0 (off), -1 or 1 (on)";
    // For the spin box without limits this reads "between -2147483648 and 2147483647".
    std::string text = "between " + std::to_string(row.Range.Minimum) + " and " +
                       std::to_string(row.Range.Maximum);
    if (row.Kind == K::Genre)
        text += ", or " + std::to_string(NoGenreNumber) + " for none";
    return text;
}

std::string AdjustmentText(const SettingAdjustment& adjustment)
{
    const SettingRow& row = *adjustment.Row;
    // A text adjustment shows the cut text only, since the original may be long.
    if (row.IsText())
        return std::string(row.Name) + ": the text is longer than " +
               std::to_string(SettingTextLimit) + " characters and is cut to \"" +
               adjustment.Taken + "\"";
    return std::string(row.Name) + ": " + adjustment.Found + " is out of range (" +
           SettingRangeText(row) + "), " + adjustment.Taken + " is used instead";
}

std::vector<SettingAdjustment> ClampToRanges(SettingsRecord& record)
{
    std::vector<SettingAdjustment> adjustments;
    for (const SettingRow& row : Rows) {
        if (row.IsText()) {
            // The text boxes hold no more than this, and the ID3v1 fields these texts go to
            // have no more room.
            const std::string& text = SettingText(record, row);
            // CutToCharacters returns the text unchanged when it is within the limit, so a size
            // change means a cut was made.
            std::string cut = CutToCharacters(text, SettingTextLimit);
            if (cut.size() != text.size()) {
                adjustments.push_back({&row, text, cut});
                SetSettingText(record, row, cut);
            }
            continue;
        }
        const int32_t found = SettingInteger(record, row);
        int32_t taken = found;
        if (row.Kind == K::Genre) {
            // Only the low byte counts: 300 becomes 44 and is kept, 230 is not a named genre and
            // becomes 255, and -1 becomes 255 directly.
            taken = found & 0xFF;
            if (!InRange(row, taken))
                taken = NoGenreNumber;
        } else if (!InRange(row, found)) {
            // Values of three-state boxes and the ID3v1 code are widened from a byte, so they are
            // never negative; 5 in a three-state box goes back to its default 0. Flags and scaled
            // values are clamped instead: -5 in a flag becomes -1 and 12 in the preview length
            // becomes 10.
            const bool unordered =
                row.Kind == K::RadioIndex || row.Kind == K::Id3Code || row.Kind == K::ThreeState;
            taken =
                unordered ? row.Default : std::clamp(found, row.Range.Minimum, row.Range.Maximum);
        }
        // Only values that change are written back and reported, so an in-range record yields an
        // empty list.
        if (taken != found) {
            adjustments.push_back({&row, std::to_string(found), std::to_string(taken)});
            SetSettingInteger(record, row, taken);
        }
    }
    return adjustments;
}

std::span<const SettingRow> SettingsTable()
{
    return Rows;
}

// Linear search in table order; the first matching row is returned.
const SettingRow* FindSetting(std::string_view name)
{
    for (const SettingRow& row : Rows) {
        if (SameLetters(row.Name, name))
            return &row;
    }
    return nullptr;
}

// uint8_t fields widen to 0 .. 255, so they can never read as negative.
int32_t SettingInteger(const SettingsRecord& record, const SettingRow& row)
{
    if (auto field = std::get_if<int32_t SettingsRecord::*>(&row.Field))
        return record.**field;
    if (auto field = std::get_if<uint8_t SettingsRecord::*>(&row.Field))
        return record.**field;
    return 0;
}

// A uint8_t field keeps the low byte: 300 is stored as 44.
void SetSettingInteger(SettingsRecord& record, const SettingRow& row, int32_t value)
{
    if (auto field = std::get_if<int32_t SettingsRecord::*>(&row.Field))
        record.** field = value;
    else if (auto field = std::get_if<uint8_t SettingsRecord::*>(&row.Field))
        record.** field = static_cast<uint8_t>(value & 0xFF);
}

const std::string& SettingText(const SettingsRecord& record, const SettingRow& row)
{
    if (auto field = std::get_if<std::string SettingsRecord::*>(&row.Field))
        return record.**field;
    return EmptyText;
}

void SetSettingText(SettingsRecord& record, const SettingRow& row, const std::string& value)
{
    if (auto field = std::get_if<std::string SettingsRecord::*>(&row.Field))
        record.** field = value;
}

// Walks the rows rather than assigning a fresh record, so the table's defaults are the only ones.
void LoadDefaultSettings(SettingsRecord& record)
{
    for (const SettingRow& row : Rows) {
        if (row.IsText())
            SetSettingText(record, row, std::string());
        else
            SetSettingInteger(record, row, row.Default);
    }
}

SettingsRecord DefaultSettings()
{
    // The record starts with its member initialisers, which LoadDefaultSettings then overwrites
    // row by row.
    SettingsRecord record;
    LoadDefaultSettings(record);
    return record;
}

// Characters are counted by lead bytes, that is bytes that are not 10xxxxxx. The text is cut just
// before the lead byte of character limit + 1, so the continuation bytes of the last kept
// character stay. With limit 2, "aéb" (bytes 61 C3 A9 62) is cut at index 3, giving "aé"; limit 0
// gives an empty string.
std::string CutToCharacters(const std::string& text, size_t limit)
{
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        bool continuation = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
        if (!continuation && characters++ == limit)
            return text.substr(0, i);
    }
    return text;
}

std::vector<SettingAdjustment> ReadSettings(SettingsRecord& record, const SettingsStore& store)
{
    for (const SettingRow& row : Rows) {
        if (row.IsText()) {
            // The field's current value is passed as the store's default, so the record must
            // already hold defaults or earlier values.
            SetSettingText(record, row,
                           store.ReadString(SettingsSection, row.Name, SettingText(record, row)));
        } else {
            // 8-bit fields keep the low byte of what was stored (SetSettingInteger).
            SetSettingInteger(
                record, row,
                store.ReadInteger(SettingsSection, row.Name, SettingInteger(record, row)));
        }
    }
    // Clamping runs once, after every row has been read.
    return ClampToRanges(record);
}

void WriteSettings(const SettingsRecord& record, SettingsStore& store)
{
    for (const SettingRow& row : Rows) {
        if (row.IsText())
            store.WriteString(SettingsSection, row.Name, SettingText(record, row));
        else
            store.WriteInteger(SettingsSection, row.Name, SettingInteger(record, row));
    }
    // Flushed once, after all rows are written.
    store.Flush();
}

void ApplyStartupSettingRules(SettingsRecord& record)
{
    // A stored 300 becomes 44, and -1 becomes 255, the value for no genre.
    record.ComboBoxID3Genre &= 0xFF;
}

std::string SettingValueText(const SettingsRecord& record, const SettingRow& row)
{
    if (row.IsText())
        return SettingText(record, row);
    return std::to_string(SettingInteger(record, row));
}

bool SetSettingByName(SettingsRecord& record, const std::string& name, const std::string& value,
                      std::string* error)
{
    // Writes the message only when a target was given, and always returns false so that each check
    // can return it directly.
    auto fail = [error](const std::string& message) {
        if (error)
            *error = message;
        return false;
    };
    const SettingRow* row = FindSetting(name);
    if (!row)
        return fail("Unknown setting \"" + name + "\"");

    if (row->IsText()) {
        // Every text check runs before SetSettingText, so a refused text leaves the record
        // unchanged.
        if (value.find_first_of("\r\n") != std::string::npos)
            return fail(std::string(row->Name) + " takes no line breaks");
        // A size change after cutting means the value holds more than SettingTextLimit characters.
        if (CutToCharacters(value, SettingTextLimit).size() != value.size())
            return fail(std::string(row->Name) + " holds at most " +
                        std::to_string(SettingTextLimit) + " characters");
        SetSettingText(record, *row, value);
        return true;
    }

    // An empty optional means the text is not a whole number.
    std::optional<int32_t> number = ParseSettingInteger(value, true);
    if (!number)
        return fail("The value of " + std::string(row->Name) + " must be a whole number (\"" +
                    value + "\" is not)");
    // Refused rather than clamped. Since every range of an 8-bit row lies within 0 .. 255,
    // SetSettingInteger never has to drop bits of an accepted value.
    if (!InRange(*row, *number))
        return fail(std::string(row->Name) + " must be " + SettingRangeText(*row) + ", not " +
                    value);
    SetSettingInteger(record, *row, *number);
    return true;
}

std::vector<std::string> DifferingSettings(const SettingsRecord& a, const SettingsRecord& b)
{
    std::vector<std::string> names;
    for (const SettingRow& row : Rows) {
        // Text rows compare by their bytes; integer rows compare their widened values, so uint8_t
        // and int32_t fields are compared alike.
        bool same = row.IsText() ? SettingText(a, row) == SettingText(b, row)
                                 : SettingInteger(a, row) == SettingInteger(b, row);
        if (!same)
            names.push_back(row.Name);
    }
    return names;
}

} // namespace zefrin
