/*
 * Exercises the language file layer. It covers the comma-separated list format for list values,
 * the conversion of file bytes to UTF-8, bounded reading of a translation file, naming a language
 * from its file path, the locale-to-language table, and the search for a language file in a
 * folder. ParseListValue and ListValueText are tested as a pair whose output must parse back to
 * its input. The LanguageFile tests feed bytes through FromBytes or Load and check what Read,
 * ReadString and ReadList return.
 */
#include "platform/LanguageFile.h"

#include "core/Errors.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace zefrin {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using Items = std::vector<std::string>;

TEST(LanguageListValue, ReadsItemByItem)
{
    struct Case
    {
        const char* Value;
        Items Expected;
    };
    // A quoted item runs to its closing quote, and a doubled quote inside it gives one quote. An
    // unquoted item ends at a comma or a blank. In "\"a\"b" the quoted a ends where its quote
    // closes, and b starts a new item.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"\"a b\",c", {"a b", "c"}},
        {"a b,c", {"a", "b", "c"}}, // a blank ends an unquoted item
        {",,x", {"", "", "x"}},
        {"a,", {"a", ""}},         // a comma at the very end adds an empty item
        {"a, ", {"a"}},            // but not when blanks follow it
        {" \t a , b", {"a", "b"}}, // blanks around items
        {"\"\"", {""}},            // one empty item
        {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {"\"open, never closed", {"open, never closed"}},
        {"\"a\"b", {"a", "b"}},
        {"\x01\x02"
         "a",
         {"a"}}, // control characters count as blanks
        {"\xc3\xa9t\xc3\xa9,\xe2\x82\xac", {"\xc3\xa9t\xc3\xa9", "\xe2\x82\xac"}},
    };
    // Prints the raw value alongside any mismatch.
    for (const Case& c : cases)
        EXPECT_EQ(ParseListValue(c.Value), c.Expected) << "value " << c.Value;
}

TEST(LanguageListValue, WritesWhatReadsBack)
{
    struct Case
    {
        Items Lines;
        const char* Expected;
    };
    // Items holding blanks, commas, tabs or quotes are quoted, with inner quotes doubled. A lone
    // empty item needs a pair of quotes, because an empty value parses to no items. In the empty,
    // x, empty list the commas alone carry the empty items.
    const Case cases[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{"a", "b"}, "a,b"},
        {{"a b", "c"}, "\"a b\",c"},
        {{"", "x", ""}, ",x,"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"a,b", "tab\there"}, "\"a,b\",\"tab\there\""},
        {{"\xc3\x9c"
          "ber"},
         "\xc3\x9c"
         "ber"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ListValueText(c.Lines), c.Expected);
        // Every written value must parse back to the same items.
        EXPECT_EQ(ParseListValue(ListValueText(c.Lines)), c.Lines) << c.Expected;
    }
}

TEST(LanguageFile, TextIsUtf8OrElseWindows1252)
{
    // UTF-8 stays as it is; its byte order mark goes.
    EXPECT_EQ(LanguageFileText("caf\xc3\xa9"), "caf\xc3\xa9");
    EXPECT_EQ(LanguageFileText("\xef\xbb\xbf[Global]"), "[Global]");
    // An older file in the 8-bit code page: é, €, „ and “ arrive as those letters.
    EXPECT_EQ(LanguageFileText("caf\xe9 \x80\x84\x93"),
              "caf\xc3\xa9 \xe2\x82\xac\xe2\x80\x9e\xe2\x80\x9c");
    // Byte sequences that look like UTF-8 but are not: over-long, a surrogate, cut short.
    for (const char* bytes : {"\xc0\xaf", "\xed\xa0\x80", "ab\xe2\x82"}) {
        // Bytes that are not valid UTF-8 are taken as the 8-bit code page and converted byte by
        // byte, so each result here is valid UTF-8.
        EXPECT_FALSE(IsValidUtf8(bytes));
        EXPECT_TRUE(IsValidUtf8(LanguageFileText(bytes)));
    }
    // The two bytes become two sequences of two bytes each.
    EXPECT_EQ(LanguageFileText("\xc0\xaf"), "\xc3\x80\xc2\xaf");
}

TEST(LanguageFile, ReadsAnUntrustedFileWithinBounds)
{
    // Ten characters past ValueLimit, so the value must be cut.
    const std::string accents(LanguageFile::ValueLimit + 10, 'e');
    std::string twoByteLetters;
    for (size_t i = 0; i < LanguageFile::ValueLimit + 10; ++i)
        twoByteLetters += "\xc3\xa9";
    // Untrusted bytes: junk before any section, a second key differing only in case, over-long
    // values, an embedded NUL, a lone CR inside a value, and a repeated section header in other
    // case.
    const LanguageFile file = LanguageFile::FromBytes("\x01\x02junk without meaning\n"
                                                      "[FormMain]\n"
                                                      "MenuOpen=\"&Ouvrir\"\n"
                                                      "MENUOPEN=second\n"
                                                      "Long=" +
                                                      accents +
                                                      "\n"
                                                      "LongLetters=" +
                                                      twoByteLetters +
                                                      "\n"
                                                      "Nul=before" +
                                                      std::string(1, '\0') +
                                                      "after\n"
                                                      "Return=before\rafter\n"
                                                      "[formmain]\n"
                                                      "Late=in a repeated section\n");
    // Section and key match without case, the first of the two MenuOpen keys wins, and the outer
    // quotes go.
    EXPECT_EQ(file.Read("formMAIN", "menuopen"), "&Ouvrir");
    EXPECT_EQ(file.Read("FormMain", "Long"), std::string(LanguageFile::ValueLimit, 'e'));
    // Cut at a whole character: 2047 letters of two bytes each.
    const std::optional<std::string> letters = file.Read("FormMain", "LongLetters");
    ASSERT_TRUE(letters);
    // The cut is counted in letters, so the byte length is twice the limit and no letter is split.
    EXPECT_EQ(letters->size(), 2 * LanguageFile::ValueLimit);
    EXPECT_TRUE(IsValidUtf8(*letters));
    // A NUL ends the value, and so does a lone CR below.
    EXPECT_EQ(file.Read("FormMain", "Nul"), "before");
    EXPECT_EQ(file.Read("FormMain", "Return"), "before");
    EXPECT_EQ(file.Read("FormMain", "Late"), "in a repeated section");
    EXPECT_EQ(file.Read("FormMain", "Missing"), std::nullopt);
    EXPECT_EQ(file.Read("FormOptions", "MenuOpen"), std::nullopt);
    EXPECT_EQ(file.ReadString("FormOptions", "Caption", "kept"), "kept");
    // A missing list gives the caller's default items unchanged.
    EXPECT_EQ(file.ReadList("FormMain", "Missing", {"a", "b"}), Items({"a", "b"}));

    // Beyond ReadLimit nothing is read.
    std::string big = "[FormMain]\n" + std::string(LanguageFile::ReadLimit, '\n') + "Far=away\n";
    EXPECT_EQ(LanguageFile::FromBytes(big).Read("FormMain", "Far"), std::nullopt);
}

TEST(LanguageFile, LoadsAFileAndNamesAMissingOne)
{
    TempDir dir;
    // The final byte is not valid UTF-8, so the file is read as the code page and the letter
    // arrives converted.
    test::WriteFileText(dir / "Fran.Zefrin.ini", "[FormMain]\nMenuOpen=&Ouvrir\xe9\n");
    EXPECT_EQ(LanguageFile::Load(dir / "Fran.Zefrin.ini").Read("FormMain", "MenuOpen"),
              "&Ouvrir\xc3\xa9");
    const fs::path missing = dir / "Missing.Zefrin.ini";
    // Load reports a missing path as "<path> not found", and a folder gets the same text.
    EXPECT_EQ(test::ErrorText([&] { LanguageFile::Load(missing); }),
              missing.string() + " not found");
    // A folder is no file either.
    fs::create_directory(dir / "Folder.Zefrin.ini");
    EXPECT_EQ(test::ErrorText([&] { LanguageFile::Load(dir / "Folder.Zefrin.ini"); }),
              (dir / "Folder.Zefrin.ini").string() + " not found");
}

TEST(LanguageFile, NameComesFromThePath)
{
    // The suffix is matched with its exact letter case, and .Zefrin.ini is looked for before
    // .Zefrin3.ini. The name runs from the last slash before the first match up to that match. So
    // the folder a.Zefrin.ini names "a", and Both keeps its inner .Zefrin3.ini.
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/lang/French.Zefrin.ini", "French"},
        {"French.Zefrin.ini", "French"},
        {"/old/Polish.Zefrin3.ini", "Polish"},
        {"/a.Zefrin.ini/b/German.Zefrin.ini", "a"}, // the first occurrence counts
        {"/x/.Zefrin.ini", ""},
        {"/x/Both.Zefrin3.ini.Zefrin.ini", "Both.Zefrin3.ini"},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(LanguageNameFromPath(path), name) << path;
    // A suffix in other letter case, a plain .ini or an empty path is refused with "Unknown
    // extension".
    for (const char* path : {"/x/French.zefrin.ini", "/x/French.ini", ""})
        EXPECT_EQ(test::ErrorText([&] { LanguageNameFromPath(path); }), "Unknown extension")
            << path;
}

TEST(LanguageFile, TagsBelowEightThatAreOddStayUntranslated)
{
    // Only the odd tags below eight are refused; 9 and 11 show that odd tags from eight up are
    // translated.
    for (int tag : {1, 3, 5, 7})
        EXPECT_FALSE(IsTranslatable(tag)) << tag;
    for (int tag : {0, 2, 4, 6, 8, 9, 11, 70})
        EXPECT_TRUE(IsTranslatable(tag)) << tag;
}

TEST(LanguageFile, LocalesGiveLanguageIdsAndEntries)
{
    struct Case
    {
        const char* Locale;
        int Id;
        const char* Entry;
    };
    // The letters before an underscore, dot or at sign give the id, without regard to case. C,
    // POSIX and an empty locale count as English. The two Chinese entries share id 4, split by
    // region, and Serbian and Croatian share 26. A known language with no dialog entry gives an
    // empty entry.
    const Case cases[] = {
        {"en_US.UTF-8", 9, "English"},
        {"C", 9, "English"},
        {"C.UTF-8", 9, "English"},
        {"POSIX", 9, "English"},
        {"", 9, "English"},
        {"fr_FR.UTF-8", 12, "French"},
        {"fr", 12, "French"},
        {"de_AT@euro", 7, "German"},
        {"DE_de", 7, "German"},
        {"it_IT", 16, "Italian"},
        {"hu_HU", 14, "Magyar"},
        {"nl_BE", 19, "Nederlands"},
        {"pl_PL", 21, "Polish"},
        {"zh_CN.GB2312", 4, "Chinese_Simplified"},
        {"zh_TW.Big5", 4, "Chinese_Traditional"},
        {"sr_RS@latin", 26, "Serbian"},
        {"hr_HR", 26, "Croatian"},
        {"tr_TR", 31, "Turkce"},
        {"fi_FI", 11, ""}, // known, but the dialog has no Finnish
        {"ast_ES", 0, ""}, // not in the table: neutral
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PrimaryLanguageId(c.Locale), c.Id) << c.Locale;
        EXPECT_EQ(LanguageEntryForLocale(c.Locale), c.Entry) << c.Locale;
    }
    // Digits, a single letter, four letters or a non-ASCII byte make PrimaryLanguageId throw.
    // LanguageEntryForLocale answers the same locales with an empty entry. Three letters, as in
    // ast_ES, are accepted and give 0.
    for (const char* locale : {"1234", "f_FR", "fran_FR", "f\xc3\xa9"}) {
        EXPECT_EQ(test::ErrorText([&] { PrimaryLanguageId(locale); }), "Invalid country code")
            << locale;
        EXPECT_EQ(LanguageEntryForLocale(locale), "");
    }
}

TEST(LanguageFile, SearchFindsTheFirstFileByName)
{
    TempDir dir;
    // Neither a missing folder nor an empty folder yields a file.
    EXPECT_EQ(FindLanguageFile(dir / "missing", LanguageFileSuffix), std::nullopt);
    EXPECT_EQ(FindLanguageFile(dir.Path(), LanguageFileSuffix), std::nullopt);

    fs::create_directory(dir / "Aaa.Zefrin.ini"); // a folder never matches
    test::WriteFileText(dir / "Polish.Zefrin3.ini", "");
    test::WriteFileText(dir / "German.Zefrin.ini", "");
    test::WriteFileText(dir / "French.Zefrin.ini.download", "");
    // German is the only regular file ending in the new suffix: the Aaa folder and the .download
    // file do not count. The old suffix finds only Polish.
    EXPECT_EQ(FindLanguageFile(dir.Path(), LanguageFileSuffix), dir / "German.Zefrin.ini");
    EXPECT_EQ(FindLanguageFile(dir.Path(), OldLanguageFileSuffix), dir / "Polish.Zefrin3.ini");

    // Letter case does not count in the search, only in the naming.
    test::WriteFileText(dir / "Danish.ZEFRIN.INI", "");
    // Danish sorts before German, so it now comes first, even though its suffix is upper case.
    EXPECT_EQ(FindLanguageFile(dir.Path(), LanguageFileSuffix), dir / "Danish.ZEFRIN.INI");
    // The language chosen last comes first when its file is there.
    EXPECT_EQ(FindLanguageFile(dir.Path(), LanguageFileSuffix, "german"),
              dir / "German.Zefrin.ini");
    // A preferred language that has no file falls back to the first file by name.
    EXPECT_EQ(FindLanguageFile(dir.Path(), LanguageFileSuffix, "Swedish"),
              dir / "Danish.ZEFRIN.INI");
}

} // namespace
} // namespace zefrin
