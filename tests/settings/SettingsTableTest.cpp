/*
 * Tests the settings table and the functions built on it: lookup by name, defaults, ranges,
 * reading and writing through a store, clamping, setting by name, and integer and text parsing.
 * Each table row ties a name, kind, range and default to one SettingsRecord field through a
 * member-pointer variant, so most tests walk every row and fail when a field has no row, two rows
 * share a field, or a row sits out of declaration order. Reading and writing use FakeSettingsStore
 * under section "Zefrin". OtherValue and UnusualSettings give each row a non-default value so
 * round trips can show every field moving.
 */
#include "settings/SettingsTable.h"

#include "SettingsFakeStore.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <tuple>

namespace zefrin {
namespace {

using test::FakeSettingsStore;

// Counts the fields of an aggregate: the most initialisers a braced initialisation takes.
struct AnyField
{
    // Declared but never defined: it appears only inside an unevaluated requires-expression, where
    // converting to any field type is all that is needed.
    template <class T> operator T() const;
};
// Adds one AnyField initialiser per step until braced initialisation fails, then returns how many
// were accepted; for a three-field aggregate {A,A,A} compiles, {A,A,A,A} does not, and the result
// is 3.
template <class T, class... Fields> constexpr size_t FieldCount()
{
    if constexpr (requires { T{Fields{}..., AnyField{}}; })
        return FieldCount<T, Fields..., AnyField>();
    else
        return sizeof...(Fields);
}

// Visits whichever member-pointer type the row holds, applies it to the record, and subtracts the
// record's address in bytes, giving the field's byte offset.
ptrdiff_t OffsetOf(const SettingsRecord& record, const SettingRow& row)
{
    const char* base = reinterpret_cast<const char*>(&record);
    return std::visit(
        [&](auto field) { return reinterpret_cast<const char*>(&(record.*field)) - base; },
        row.Field);
}

TEST(SettingsTable, HasOneRowPerRecordFieldInRecordOrder)
{
    auto table = SettingsTable();
    // Together with the strictly rising offsets checked below, this equality means every field of
    // the record has exactly one row.
    ASSERT_EQ(table.size(), FieldCount<SettingsRecord>());

    SettingsRecord record;
    std::set<std::string> lowerNames;
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].Name);
        if (i > 0) {
            EXPECT_LT(OffsetOf(record, table[i - 1]), OffsetOf(record, table[i]));
        }
        std::string lower = table[i].Name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        // Names must stay unique after lowering, and FindSetting must find each row by its
        // all-lowercase name, so lookup ignores case.
        EXPECT_TRUE(lowerNames.insert(lower).second) << "names must differ in more than case";
        EXPECT_EQ(FindSetting(lower), &table[i]);
    }
    // A name with no row gives nullptr, which callers check before dereferencing.
    EXPECT_EQ(FindSetting("CheckBoxNoSuchThing"), nullptr);
}

TEST(SettingsTable, DefaultsAreTheDocumentedOnes)
{
    const SettingsRecord r = DefaultSettings();
    // The flags that start on; every other flag starts off.
    const std::set<std::string> onFlags = {"CheckBoxWarnWhenMissingFH",
                                           "CheckBoxCloseAfterSave",
                                           "CheckBoxSmartCBR",
                                           "CheckBoxKeepExtraInfo",
                                           "CheckBoxNoExtraInfoInMPEG2",
                                           "CheckBoxSaveAs_WithTime",
                                           "CheckBoxResetTrimmingPointsWhenOpen",
                                           "CheckBoxResetFadeControlsWhenOpen",
                                           "CheckBoxPreserveDate",
                                           "CheckBoxCleanup",
                                           "CheckBoxFastSilenceDetection",
                                           "CheckBoxRemoveLastFrame",
                                           "CheckBoxWarnWhenTrimBeginning_mp3PRO",
                                           "CheckBoxDisableSilenceDetectionBeginning_mp3PRO",
                                           "CheckBoxResetAddSilenceWhenOpen",
                                           "CheckBoxStickyPreviewButtons",
                                           "CheckBoxKeepID3v2",
                                           "CheckBoxCueTagTracks",
                                           "CheckBoxShowOverview"};
    int flags = 0;
    for (const SettingRow& row : SettingsTable()) {
        if (row.Kind != SettingKind::Flag)
            continue;
        ++flags;
        // Flags are read through SettingInteger as -1 when on and 0 when off.
        EXPECT_EQ(SettingInteger(r, row), onFlags.count(row.Name) ? -1 : 0) << row.Name;
    }
    // Pins the number of flag rows, so adding a flag forces a look at the list of flags that start
    // on.
    EXPECT_EQ(flags, 34);

    // The other kinds, read from the record's own fields.
    struct Case
    {
        const char* Name;
        int32_t Expected;
        int32_t Actual;
    };
    // Actual is copied straight from the record's field, so the loop checks both the field itself
    // and, through the table, its text form.
    const Case cases[] = {
        {"SpinEditMinimumCueTrackLength", 60, r.SpinEditMinimumCueTrackLength},
        {"RadioGroupCueSplit", 0, r.RadioGroupCueSplit},
        {"RadioGroupTrimAggressivity", 0, r.RadioGroupTrimAggressivity},
        {"ComboBoxAddSilenceBeginning", 0, r.ComboBoxAddSilenceBeginning},
        {"ComboBoxAddSilenceEnd", 0, r.ComboBoxAddSilenceEnd},
        {"ComboBoxNormlizeAt", 1, r.ComboBoxNormlizeAt},
        {"ComboBoxNormalizeClippingThreshold", 1, r.ComboBoxNormalizeClippingThreshold},
        {"TrackBarDefaultAmplification", 0, r.TrackBarDefaultAmplification},
        {"ComboBoxFadeDepth", 1, r.ComboBoxFadeDepth},
        {"SpinEditPreviewLength", 5, r.SpinEditPreviewLength},
        {"RadioGroupPreviewPlaysWhat", 0, r.RadioGroupPreviewPlaysWhat},
        {"RadioGroupPreviewMode", -1, r.RadioGroupPreviewMode},
        {"RadioButtonID3Remove", 1, r.RadioButtonID3Remove},
        {"CheckBoxID3UpdateTrackName", 0, r.CheckBoxID3UpdateTrackName},
        {"CheckBoxID3UpdateCommentName", 0, r.CheckBoxID3UpdateCommentName},
        {"SpinEditID3Year", 0, r.SpinEditID3Year},
        {"ComboBoxID3Genre", 255, r.ComboBoxID3Genre},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.Actual, c.Expected) << c.Name;
        // ASSERT rather than EXPECT, because the next line dereferences the result.
        ASSERT_NE(FindSetting(c.Name), nullptr) << c.Name;
        EXPECT_EQ(SettingValueText(r, *FindSetting(c.Name)), std::to_string(c.Expected)) << c.Name;
    }
    for (const std::string* text :
         {&r.EditID3Track, &r.EditID3Artist, &r.EditID3Album, &r.EditID3Comment})
        EXPECT_EQ(*text, "");

    // Loading the defaults over a changed record brings every field back.
    SettingsRecord changed = r;
    // Changes a flag, a text and a three-state field, so the reload is shown to cover more than
    // one kind.
    changed.CheckBoxCleanup = 0;
    changed.EditID3Album = "Album";
    changed.CheckBoxID3UpdateGenre = 2;
    LoadDefaultSettings(changed);
    EXPECT_TRUE(DifferingSettings(changed, r).empty());
}

// A value of an integer row that its control can show and that means something else than the
// default: the other state of a flag, else the end of the range farther from the default.
int32_t OtherValue(const SettingRow& row)
{
    // A range of -1..1 marks a flag, so the result is the other state. Otherwise the code returns
    // Maximum unless the default already equals it: SpinEditPreviewLength (1..10, default 5) gives
    // 10, and ComboBoxID3Genre (0..202, default 255) gives 202.
    if (row.Range.Minimum == -1 && row.Range.Maximum == 1)
        return row.Default == 0 ? -1 : 0;
    return row.Default == row.Range.Maximum ? row.Range.Minimum : row.Range.Maximum;
}

TEST(SettingsTable, EveryRowHasARangeItsControlCanShowAroundItsDefault)
{
    // The item counts of the lists and radio groups, and the limits of the spin boxes and the
    // track bar, as the options dialog has them.
    const std::map<std::string, std::tuple<int32_t, int32_t, int32_t>> expected = {
        {"SpinEditMinimumCueTrackLength", {INT32_MIN, INT32_MAX, 0}}, // a box without limits
        {"RadioGroupCueSplit", {0, 1, 2}},
        {"RadioGroupTrimAggressivity", {0, 2, 3}},
        {"ComboBoxAddSilenceBeginning", {0, 26, 27}},
        {"ComboBoxAddSilenceEnd", {0, 26, 27}},
        {"ComboBoxNormlizeAt", {0, 4, 5}},
        {"ComboBoxNormalizeClippingThreshold", {0, 10, 11}},
        {"TrackBarDefaultAmplification", {-8, 8, 0}},
        {"ComboBoxFadeDepth", {0, 3, 4}},
        {"SpinEditPreviewLength", {1, 10, 0}},
        {"RadioButtonID3Remove", {0, 2, 3}},
        {"SpinEditID3Year", {0, 9999, 0}},
        {"ComboBoxID3Genre", {0, 202, 0}},
    };
    size_t checked = 0;
    for (const SettingRow& row : SettingsTable()) {
        SCOPED_TRACE(row.Name);
        const SettingRange& r = row.Range;
        if (row.IsText())
            continue;
        // The genre's default of 255 lies above its maximum of 202, so InSettingRange has to
        // accept 255 for that row, as checked at the end.
        EXPECT_TRUE(InSettingRange(row, row.Default));
        EXPECT_LE(r.Minimum, r.Maximum);
        if (auto it = expected.find(row.Name); it != expected.end()) {
            ++checked;
            EXPECT_EQ(std::tuple(r.Minimum, r.Maximum, r.Items), it->second);
        } else if (row.Kind == SettingKind::ThreeState) {
            EXPECT_EQ(std::tuple(r.Minimum, r.Maximum, r.Items), std::tuple(0, 2, 0));
        } else {
            // Flags and the radio groups stored as flags: 0 off, -1 on, and 1 read as on.
            EXPECT_EQ(std::tuple(r.Minimum, r.Maximum, r.Items), std::tuple(-1, 1, 0));
        }
        // A value equal to the item count is the first index past the list, and it must be
        // refused.
        if (r.Items > 0) {
            EXPECT_FALSE(InSettingRange(row, r.Items));
        }
        EXPECT_TRUE(InSettingRange(row, OtherValue(row)));
        EXPECT_NE(OtherValue(row), row.Default);
    }
    // Makes sure every name in the map matched a row, so a renamed row cannot pass unnoticed
    // through the flag branch.
    EXPECT_EQ(checked, expected.size());

    const SettingRow& genre = *FindSetting("ComboBoxID3Genre");
    // The genre accepts 0..202 and 255, and refuses 203..254, 256 and negative values.
    for (auto [value, accepted] : {std::pair{0, true},
                                   {202, true},
                                   {203, false},
                                   {254, false},
                                   {255, true},
                                   {256, false},
                                   {-1, false}})
        EXPECT_EQ(InSettingRange(genre, value), accepted) << value;
}

TEST(SettingsTable, EachRowMovesItsOwnFieldOnly)
{
    const SettingsRecord defaults = DefaultSettings();
    for (const SettingRow& row : SettingsTable()) {
        SCOPED_TRACE(row.Name);
        SettingsRecord record = defaults;
        // Texts get "x" and integers the decimal text of OtherValue, which SetSettingByName
        // parses.
        const std::string value = row.IsText() ? "x" : std::to_string(OtherValue(row));
        std::string error;
        ASSERT_TRUE(SetSettingByName(record, row.Name, value, &error)) << error;
        EXPECT_EQ(SettingValueText(record, row), value);
        // Only this row may differ from the defaults, which catches two rows that share a field or
        // a setter that writes the wrong one.
        EXPECT_EQ(DifferingSettings(defaults, record), std::vector<std::string>{row.Name});
    }
}

// A non-default value in every setting.
SettingsRecord UnusualSettings()
{
    // Text rows get their name without its first six characters, followed by a space and a quoted
    // x, so each text differs per row and carries quotes that must survive a round trip.
    SettingsRecord record = DefaultSettings();
    for (const SettingRow& row : SettingsTable()) {
        if (row.IsText())
            SetSettingText(record, row, std::string(row.Name).substr(6) + " \"x\"");
        else
            SetSettingInteger(record, row, OtherValue(row));
    }
    return record;
}

TEST(SettingsReadWrite, WriteThenReadGivesTheSameRecord)
{
    const SettingsRecord written = UnusualSettings();
    FakeSettingsStore store;
    WriteSettings(written, store);
    // One write pass flushes the store exactly once.
    EXPECT_EQ(store.FlushCount, 1);
    // One store entry per row, so no row is skipped or written twice.
    EXPECT_EQ(store.Values.size(), SettingsTable().size());
    // Texts go as strings, everything else as integers, all in section "Zefrin".
    EXPECT_EQ(store.Values.at({"Zefrin", "EditID3Album"}),
              FakeSettingsStore::Value(written.EditID3Album));
    EXPECT_EQ(store.Values.at({"Zefrin", "CheckBoxID3UpdateGenre"}),
              FakeSettingsStore::Value(int32_t(written.CheckBoxID3UpdateGenre)));

    SettingsRecord read = DefaultSettings();
    // ReadSettings returns the adjustments it made; none are expected because every written value
    // is in range.
    EXPECT_TRUE(ReadSettings(read, store).empty());
    EXPECT_EQ(DifferingSettings(read, written), std::vector<std::string>{});
}

TEST(SettingsReadWrite, MissingValuesKeepTheCurrentOnes)
{
    const SettingsRecord current = UnusualSettings();
    FakeSettingsStore store;
    // A value in another section is ignored.
    store.WriteInteger("Other", "CheckBoxCleanup", 0); // another section counts for nothing
    // Text that does not parse as a number leaves the current integer in place; the check below
    // shows nothing changed.
    store.WriteString("Zefrin", "SpinEditPreviewLength", "not a number");
    SettingsRecord record = current;
    ReadSettings(record, store);
    EXPECT_TRUE(DifferingSettings(record, current).empty());

    // A valid entry is taken, and only its own field changes.
    store.WriteInteger("Zefrin", "ComboBoxFadeDepth", 2);
    ReadSettings(record, store);
    EXPECT_EQ(DifferingSettings(record, current), std::vector<std::string>{"ComboBoxFadeDepth"});
    EXPECT_EQ(record.ComboBoxFadeDepth, 2);
}

TEST(SettingsReadWrite, StoredValuesAreTakenByKind)
{
    struct Case
    {
        const char* Name;
        FakeSettingsStore::Value Stored;
        std::string Expected; // SettingValueText after reading
    };
    // Thirty-five digits, five more than the text limit, so the read keeps the first thirty.
    const std::string thirtyFive = "12345678901234567890123456789012345";
    // "é" is two bytes: thirty of them are sixty bytes and still thirty characters.
    std::string accents;
    // Thirty-two copies make 64 bytes and 32 characters; cut to 30 characters, the text is 60
    // bytes.
    for (int i = 0; i < 32; ++i)
        accents += "\xC3\xA9";
    // Integer rows also accept numeric strings. Where noted, only the low byte counts: 0x0101
    // gives 1 and 0x0100 gives 0. The genre's 300 gives 44, that is 300 - 256.
    const Case cases[] = {
        {"CheckBoxCleanup", int32_t(1), "1"}, // any non-zero flag is on
        {"CheckBoxStayOnTop", std::string("-1"), "-1"},
        {"CheckBoxID3UpdateTrackName", int32_t(0x0101), "1"}, // the low byte alone counts
        {"CheckBoxID3UpdateGenre", int32_t(0x7FFFFF02), "2"},
        {"RadioButtonID3Remove", int32_t(0x0100), "0"},
        {"RadioGroupPreviewPlaysWhat", int32_t(1), "1"},
        {"RadioGroupPreviewMode", int32_t(0), "0"},
        {"ComboBoxID3Genre", int32_t(300), "44"}, // the low byte, as at start-up
        {"TrackBarDefaultAmplification", std::string("-8"), "-8"},
        {"EditID3Track", thirtyFive, thirtyFive.substr(0, 30)}, // cut, see below
        {"EditID3Artist", accents, accents.substr(0, 60)},
        {"EditID3Comment", std::string(""), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FakeSettingsStore store;
        store.Values[{"Zefrin", c.Name}] = c.Stored;
        SettingsRecord record = DefaultSettings();
        ReadSettings(record, store);
        EXPECT_EQ(SettingValueText(record, *FindSetting(c.Name)), c.Expected);
        // Exactly one field differs from the defaults, unless the value read matches the default's
        // text.
        EXPECT_EQ(DifferingSettings(record, DefaultSettings()).size(),
                  c.Expected == SettingValueText(DefaultSettings(), *FindSetting(c.Name)) ? 0u
                                                                                          : 1u);
    }
}

TEST(SettingsReadWrite, StartupRulesKeepTheGenresLowByte)
{
    SettingsRecord record = DefaultSettings();
    // -1 has a low byte of 255, so it ends up as 255 like a stored 255.
    for (auto [stored, expected] : {std::pair{300, 44}, {255, 255}, {17, 17}, {-1, 255}}) {
        record.ComboBoxID3Genre = stored;
        ApplyStartupSettingRules(record);
        EXPECT_EQ(record.ComboBoxID3Genre, expected) << stored;
    }
}

TEST(SettingsReadWrite, StoredValuesOutOfRangeAreBroughtIntoIt)
{
    struct Case
    {
        const char* Name;
        int32_t Stored;
        int32_t Taken;
    };
    const Case cases[] = {
        // On a scale: the nearer end.
        {"ComboBoxFadeDepth", 9, 3},
        {"ComboBoxAddSilenceBeginning", -1, 0},
        {"ComboBoxNormalizeClippingThreshold", 11, 10},
        {"ComboBoxNormlizeAt", INT32_MAX, 4},
        {"SpinEditPreviewLength", 0, 1},
        {"SpinEditPreviewLength", 99, 10},
        {"TrackBarDefaultAmplification", -20, -8},
        {"SpinEditID3Year", 12345, 9999},
        {"SpinEditMinimumCueTrackLength", -5, -5},
        // Choices: the default.
        {"RadioGroupTrimAggressivity", 3, 0},
        {"RadioGroupCueSplit", -1, 0},
        {"RadioButtonID3Remove", 7, 1},
        {"CheckBoxID3UpdateTrackName", 0x0103, 0}, // the low byte is 3
        {"CheckBoxID3UpdateGenre", 0x0102, 2},
        // Flags keep their meaning.
        {"CheckBoxCleanup", 7, 1},
        {"CheckBoxStayOnTop", -5, -1},
        {"RadioGroupPreviewMode", 2, 1},
        // The genre: its low byte, and no genre for a number without a name.
        {"ComboBoxID3Genre", 300, 44},
        {"ComboBoxID3Genre", 210, 255},
        {"ComboBoxID3Genre", -1, 255},
        {"ComboBoxID3Genre", 202, 202},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + "=" + std::to_string(c.Stored));
        FakeSettingsStore store;
        store.Values[{"Zefrin", c.Name}] = c.Stored;
        SettingsRecord record = DefaultSettings();
        const std::vector<SettingAdjustment> adjustments = ReadSettings(record, store);
        const SettingRow& row = *FindSetting(c.Name);
        EXPECT_EQ(SettingInteger(record, row), c.Taken);
        // What the field held before it was brought into range: 8-bit fields the low byte.
        const bool eightBit = std::holds_alternative<uint8_t SettingsRecord::*>(row.Field);
        const int32_t found = eightBit ? c.Stored & 0xFF : c.Stored;
        // An adjustment is expected only when clamping changed the value that was found.
        if (found == c.Taken) {
            EXPECT_TRUE(adjustments.empty());
        } else {
            ASSERT_EQ(adjustments.size(), 1u);
            EXPECT_EQ(adjustments[0].Row, &row);
            EXPECT_EQ(adjustments[0].Found, std::to_string(found));
            EXPECT_EQ(adjustments[0].Taken, std::to_string(c.Taken));
        }
    }

    FakeSettingsStore store;
    store.Values[{"Zefrin", "ComboBoxFadeDepth"}] = int32_t(9);
    store.Values[{"Zefrin", "EditID3Comment"}] = std::string(31, 'c');
    SettingsRecord record = DefaultSettings();
    const std::vector<SettingAdjustment> adjustments = ReadSettings(record, store);
    // The test requires the range adjustment to be listed before the text adjustment.
    ASSERT_EQ(adjustments.size(), 2u);
    EXPECT_EQ(AdjustmentText(adjustments[0]),
              "ComboBoxFadeDepth: 9 is out of range (between 0 and 3), 3 is used instead");
    EXPECT_EQ(AdjustmentText(adjustments[1]),
              "EditID3Comment: the text is longer than 30 characters and is cut to \"" +
                  std::string(30, 'c') + "\"");
}

TEST(ClampToRanges, LeavesEveryValueOneItsControlCanShow)
{
    // A record built by hand with nonsense everywhere.
    SettingsRecord record;
    for (const SettingRow& row : SettingsTable()) {
        if (row.IsText())
            SetSettingText(record, row, std::string(40, 'x'));
        else
            SetSettingInteger(record, row, row.Range.Items > 0 ? -7 : 0x7FFFFF7F);
    }
    const std::vector<SettingAdjustment> adjustments = ClampToRanges(record);
    std::vector<std::string> adjusted;
    for (const SettingAdjustment& adjustment : adjustments)
        adjusted.push_back(adjustment.Row->Name);
    // The cue track length has no limits; every other setting was out of range.
    std::vector<std::string> expected;
    for (const SettingRow& row : SettingsTable()) {
        // The cue track length has no limits and is the one row that cannot be out of range.
        if (std::string(row.Name) != "SpinEditMinimumCueTrackLength")
            expected.push_back(row.Name);
    }
    EXPECT_EQ(adjusted, expected);
    for (const SettingRow& row : SettingsTable()) {
        if (row.IsText()) {
            // Each text is cut to exactly SettingTextLimit characters.
            EXPECT_EQ(SettingText(record, row).size(), SettingTextLimit) << row.Name;
        } else {
            EXPECT_TRUE(InSettingRange(row, SettingInteger(record, row))) << row.Name;
        }
    }
    // A second pass finds nothing to change.
    EXPECT_TRUE(ClampToRanges(record).empty());

    SettingsRecord defaults = DefaultSettings();
    // The defaults, including the genre's 255, are already in range.
    EXPECT_TRUE(ClampToRanges(defaults).empty());
}

TEST(SetSettingByName, TakesNumbersAndTexts)
{
    struct Case
    {
        const char* Name;
        const char* Value;
        const char* Listed; // SettingValueText afterwards
    };
    // Names match in any case, hex with 0x is accepted, blanks around numbers are dropped, and
    // 0xFFFFFFFF wraps to -1. Texts are stored as given, spaces and quotes included, up to exactly
    // 30 characters.
    const Case cases[] = {
        {"CheckBoxCleanup", "0", "0"},
        {"checkboxcleanup", "-1", "-1"},
        {"SpinEditPreviewLength", "0x0A", "10"},
        {"SpinEditID3Year", " 1999 ", "1999"},
        {"TrackBarDefaultAmplification", "-8", "-8"},
        {"RadioGroupPreviewMode", "0xFFFFFFFF", "-1"},
        {"CheckBoxID3UpdateAlbumYear", "2", "2"},
        {"ComboBoxID3Genre", "0xff", "255"},
        // The ends of the ranges are in them; 1 is on, as any non-zero flag.
        {"CheckBoxStayOnTop", "1", "1"},
        {"ComboBoxAddSilenceEnd", "26", "26"},
        {"ComboBoxFadeDepth", "3", "3"},
        {"SpinEditPreviewLength", "1", "1"},
        {"ComboBoxID3Genre", "202", "202"},
        {"SpinEditMinimumCueTrackLength", "-5", "-5"}, // a spin box without limits
        {"EditID3Comment", "  spaced \"quoted\"  ", "  spaced \"quoted\"  "},
        {"EditID3Track", "123456789012345678901234567890", "123456789012345678901234567890"},
        {"EditID3Album", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + "=" + c.Value);
        SettingsRecord record = DefaultSettings();
        std::string error;
        ASSERT_TRUE(SetSettingByName(record, c.Name, c.Value, &error)) << error;
        EXPECT_EQ(SettingValueText(record, *FindSetting(c.Name)), c.Listed);
    }
}

TEST(SetSettingByName, RefusesWhatNoControlHolds)
{
    struct Case
    {
        const char* Name;
        const char* Value;
        const char* Error;
    };
    // Error texts quote the value as typed, such as 0x0B, not its parsed number. 258 is refused
    // for an 8-bit field instead of being cut to its low byte.
    const Case cases[] = {
        {"CheckBoxCleanUpAll", "0", "Unknown setting \"CheckBoxCleanUpAll\""},
        {"CheckBoxCleanup", "yes",
         "The value of CheckBoxCleanup must be a whole number (\"yes\" is not)"},
        {"CheckBoxCleanup", "",
         "The value of CheckBoxCleanup must be a whole number (\"\" is not)"},
        {"SpinEditPreviewLength", "5s",
         "The value of SpinEditPreviewLength must be a whole number (\"5s\" is not)"},
        {"SpinEditPreviewLength", "0x",
         "The value of SpinEditPreviewLength must be a whole number (\"0x\" is not)"},
        {"SpinEditID3Year", "4294967296",
         "The value of SpinEditID3Year must be a whole number (\"4294967296\" is not)"},
        {"CheckBoxID3UpdateGenre", "3", "CheckBoxID3UpdateGenre must be between 0 and 2, not 3"},
        {"CheckBoxID3UpdateGenre", "258",
         "CheckBoxID3UpdateGenre must be between 0 and 2, not 258"}, // not its low byte
        {"RadioButtonID3Remove", "-1", "RadioButtonID3Remove must be between 0 and 2, not -1"},
        {"ComboBoxFadeDepth", "4", "ComboBoxFadeDepth must be between 0 and 3, not 4"},
        {"ComboBoxAddSilenceEnd", "-1", "ComboBoxAddSilenceEnd must be between 0 and 26, not -1"},
        {"SpinEditPreviewLength", "0x0B",
         "SpinEditPreviewLength must be between 1 and 10, not 0x0B"},
        {"SpinEditPreviewLength", "0", "SpinEditPreviewLength must be between 1 and 10, not 0"},
        {"TrackBarDefaultAmplification", "-9",
         "TrackBarDefaultAmplification must be between -8 and 8, not -9"},
        {"SpinEditID3Year", "10000", "SpinEditID3Year must be between 0 and 9999, not 10000"},
        {"ComboBoxID3Genre", "203",
         "ComboBoxID3Genre must be between 0 and 202, or 255 for none, not 203"},
        {"CheckBoxCleanup", "2", "CheckBoxCleanup must be 0 (off), -1 or 1 (on), not 2"},
        {"RadioGroupPreviewMode", "0xFFFFFFFE",
         "RadioGroupPreviewMode must be 0 (off), -1 or 1 (on), not 0xFFFFFFFE"},
        {"EditID3Track", "1234567890123456789012345678901",
         "EditID3Track holds at most 30 characters"},
        {"EditID3Artist", "two\nlines", "EditID3Artist takes no line breaks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + "=" + c.Value);
        SettingsRecord record = DefaultSettings();
        std::string error;
        EXPECT_FALSE(SetSettingByName(record, c.Name, c.Value, &error));
        EXPECT_EQ(error, c.Error);
        // A refused value leaves the record untouched.
        EXPECT_TRUE(DifferingSettings(record, DefaultSettings()).empty());
        // A null error pointer is allowed and still gives false.
        EXPECT_FALSE(SetSettingByName(record, c.Name, c.Value, nullptr));
    }
}

TEST(ParseSettingInteger, DecimalAndHexadecimalText)
{
    struct Case
    {
        const char* Text;
        bool AllowHex;
        std::optional<int32_t> Expected;
    };
    // Decimal text up to 4294967295 wraps into 32 bits, and larger values are refused. Blanks
    // around the number are dropped, but a plus sign or an inner blank is refused. Hex needs
    // AllowHex and at most eight digits, and 0x80000000 wraps to INT32_MIN.
    const Case cases[] = {
        {"42", false, 42},
        {"-2147483648", false, INT32_MIN},
        {"4294967295", false, -1}, // a 32-bit register value
        {"4294967296", false, std::nullopt},
        {"-2147483649", false, std::nullopt},
        {"\t7 ", false, 7},
        {"+7", false, std::nullopt},
        {"7 7", false, std::nullopt},
        {"", false, std::nullopt},
        {"0x10", false, std::nullopt}, // the per-user store converts decimal text only
        {"0x10", true, 16},
        {"0XfF", true, 255},
        {"0x80000000", true, INT32_MIN},
        {"0x123456789", true, std::nullopt},
        {"0x-1", true, std::nullopt},
        {"0x", true, std::nullopt},
        {"12abc", true, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseSettingInteger(c.Text, c.AllowHex), c.Expected)
            << "\"" << c.Text << "\" hex " << c.AllowHex;
}

TEST(CutToCharacters, NeverSplitsACharacter)
{
    EXPECT_EQ(CutToCharacters("abcdef", 4), "abcd");
    EXPECT_EQ(CutToCharacters("abc", 4), "abc");
    // The limit counts UTF-8 characters, not bytes: "a", a two-byte character and a three-byte
    // character make three, so the cut at 3 keeps six bytes and the cut at 2 keeps three.
    EXPECT_EQ(CutToCharacters("a\xC3\xA9\xE2\x82\xAC"
                              "b",
                              3),
              "a\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(CutToCharacters("a\xC3\xA9\xE2\x82\xAC"
                              "b",
                              2),
              "a\xC3\xA9");
    EXPECT_EQ(CutToCharacters("abc", 0), "");
}

} // namespace
} // namespace zefrin
