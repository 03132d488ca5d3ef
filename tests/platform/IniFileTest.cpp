/*
 * Exercises IniFile and IniSettingsStore. IniFile is a text model of an ini file: it reads keys
 * without regard to letter case, writes by replacing or adding single lines while keeping the rest
 * of the text, and saves by replacing the file whole. IniSettingsStore reads and writes settings
 * through such a file and holds its writes until Flush or destruction. Each test builds a file
 * from text or in a temporary folder, drives Read, Write, Text, Load and Save, and compares the
 * exact text or the message of the thrown Error.
 */
#include "platform/IniFile.h"

#include "core/Errors.h"
#include "core/MessageTexts.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace zefrin {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(IniFile, ReadsByTheProfileRules)
{
    // At 3000 characters the value runs past the cut-off, so both the plain and the quoted long
    // value are expected back as their first 2047 characters.
    const std::string longValue(3000, 'v');
    // The text gives each read rule a line to act on: a key before any section, blanks around
    // names and values, a comment, several quote forms, a duplicated key, a blank-padded header
    // ending in CR LF, and a second Global header in other letter case.
    const IniFile file = IniFile::FromText("orphan=before any section\n"
                                           "[Global]\n"
                                           "FontName = Tahoma  \n"
                                           "FontSize=8\n"
                                           "; Quoted=comment\n"
                                           "Quoted=\"  a b  \"\n"
                                           "Twice=\"\"x\"\"\n"
                                           "HalfOpen=\"x\n"
                                           "Inner=a \"b\" c\n"
                                           "Empty=\n"
                                           "Equals=a=b\n"
                                           "FontSize=9\n"
                                           "  [ formmain ]  \r\n"
                                           "Caption=Main\r\n"
                                           "Long=" +
                                           longValue +
                                           "\n"
                                           "LongQuoted=\"" +
                                           longValue +
                                           "\"\n"
                                           "[GLOBAL]\n"
                                           "Late=in a repeated section\n"
                                           "FontName=second\n");
    // One expected read; nullopt means the key must not be found at all.
    struct Case
    {
        const char* Section;
        const char* Key;
        std::optional<std::string> Expected;
    };
    // Only one outer pair of quotes goes, and only when the value both starts and ends with one.
    // So Twice keeps its inner pair, while HalfOpen and Inner keep their quotes as they are.
    // FontSize appears as 8 and then 9, and the first wins. Late sits under the later GLOBAL
    // header, so repeated sections are searched as one.
    const Case cases[] = {
        {"Global", "FontName", "Tahoma"},
        {"global", "FONTNAME", "Tahoma"},
        {"Global", "FontSize", "8"}, // the first of two keys
        {"Global", "Quoted", "  a b  "},
        {"Global", "; Quoted", std::nullopt},
        {"Global", "Twice", "\"x\""}, // one pair only
        {"Global", "HalfOpen", "\"x"},
        {"Global", "Inner", "a \"b\" c"},
        {"Global", "Empty", ""},
        {"Global", "Equals", "a=b"},
        {"Global", "Missing", std::nullopt},
        {"Global", "orphan", std::nullopt},
        {"Other", "FontName", std::nullopt},
        {"FormMain", "Caption", "Main"},
        {"FormMain", "FontName", std::nullopt},
        {"FormMain", "Long", longValue.substr(0, 2047)},
        {"FormMain", "LongQuoted", longValue.substr(0, 2047)},
        {"Global", "Late", "in a repeated section"},
    };
    for (const Case& c : cases) {
        // Names the section and key of a failing case in the gtest output.
        SCOPED_TRACE(std::string(c.Section) + "/" + c.Key);
        EXPECT_EQ(file.Read(c.Section, c.Key), c.Expected);
    }
    // ReadString gives the caller's default wherever Read gives nullopt.
    EXPECT_EQ(file.ReadString("Global", "Missing", "fallback"), "fallback");
}

TEST(IniFile, WritingReplacesOrAddsAndKeepsEverythingElse)
{
    // The file has a comment, a key with blanks around the equals sign, a key the program does not
    // know and a blank line before the next section, and all of these must survive the writes.
    IniFile file = IniFile::FromText("; settings\n"
                                     "[Zefrin]\n"
                                     "CheckBoxCleanup = 0\n"
                                     "Unknown=kept\n"
                                     "\n"
                                     "[FormMain]\n"
                                     "Caption=Main\n");
    // The existing key is found whatever its letter case, and its whole line is rewritten: the key
    // is spelled as passed and no blanks are left around the equals sign.
    file.Write("zefrin", "checkboxcleanup", "-1");
    // A new key in an existing section goes after that section's last key line, ahead of the blank
    // line that parts it from the next section.
    file.Write("Zefrin", "CheckBoxSaveWAV", "0");
    // An unknown section is appended after one blank line. The value is stored verbatim, so its
    // quotes are stripped when it is read back below.
    file.Write("Language", "Name", "\"quoted\"");
    EXPECT_EQ(file.Text(), "; settings\n"
                           "[Zefrin]\n"
                           "checkboxcleanup=-1\n"
                           "Unknown=kept\n"
                           "CheckBoxSaveWAV=0\n"
                           "\n"
                           "[FormMain]\n"
                           "Caption=Main\n"
                           "\n"
                           "[Language]\n"
                           "Name=\"quoted\"\n");
    EXPECT_EQ(file.Read("Zefrin", "CheckBoxCleanup"), "-1");
    EXPECT_EQ(file.Read("Language", "Name"), "quoted");

    // A default-constructed file gets its first section with no leading blank line.
    IniFile empty;
    empty.Write("Zefrin", "A", "1");
    EXPECT_EQ(empty.Text(), "[Zefrin]\nA=1\n");

    // A file whose lines end in CR LF gets its added line with CR LF as well.
    IniFile windows = IniFile::FromText("[A]\r\nx=1\r\n");
    windows.Write("A", "y", "2");
    EXPECT_EQ(windows.Text(), "[A]\r\nx=1\r\ny=2\r\n");

    // Stray carriage returns before a line break (an editor's CR CR LF, in a file of either
    // kind) belong to the break: the text written reads back as the same file.
    for (const char* text : {"x=1\n[A]\r\r\ny=2\r\r\n", "[A]\r\r\ny=2\r\r\n"}) {
        // Re-parsing the written text yields that same text, so one pass through Text already
        // gives a stable form.
        const IniFile stray = IniFile::FromText(text);
        EXPECT_EQ(stray.Read("A", "y"), "2");
        EXPECT_EQ(IniFile::FromText(stray.Text()).Text(), stray.Text());
    }
}

TEST(IniFile, RefusesWritesThatWouldNotReadBack)
{
    struct Case
    {
        const char* Section;
        const char* Key;
        const char* Value;
    };
    // Each case puts a line break into a name or value, leaves the key empty, or gives a key or
    // section a character the reader treats as structure: an equals sign, brackets, a semicolon or
    // a leading blank.
    const Case cases[] = {
        {"Zefrin", "Key", "two\nlines"},
        {"Zefrin", "Key", "carriage\rreturn"},
        {"Zefrin", "", "1"},
        {"Zefrin", "a=b", "1"},
        {"Zefrin", "[Key", "1"},
        {"Zefrin", ";Key", "1"},
        {"Zefrin", " Key", "1"},
        {"Zef]rin", "Key", "1"},
        {"Zef\nrin", "Key", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Section) + "/" + c.Key + "=" + c.Value);
        // A fresh file for each case, so that a half-done write left by an earlier case cannot
        // hide the next one.
        IniFile file = IniFile::FromText("[Zefrin]\nKey=old\n");
        EXPECT_THROW(file.Write(c.Section, c.Key, c.Value), Error);
        // A refused write leaves the text exactly as it was.
        EXPECT_EQ(file.Text(), "[Zefrin]\nKey=old\n");
    }
}

TEST(IniFile, SaveReplacesTheFileWholeAndLoadReadsItBack)
{
    TempDir dir;
    const fs::path path = dir / "Zefrin.ini";
    EXPECT_EQ(IniFile::Load(path).Text(), ""); // a missing file is an empty one

    test::WriteFileText(path, "[Other]\nKey=1\n");
    // This mode is checked again after Save, which shows that the rewritten file keeps the old
    // file's permissions.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    IniFile file = IniFile::Load(path);
    file.Write("Zefrin", "Value", "x");
    file.Save(path);
    // The new section follows the existing text after one blank line.
    EXPECT_EQ(test::ReadFileText(path), "[Other]\nKey=1\n\n[Zefrin]\nValue=x\n");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Only Zefrin.ini may remain in the folder after the save.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1)
        << "no temporary file is left behind";

    // Saving through a link writes the linked file and keeps the link.
    fs::create_symlink(path, dir / "link.ini");
    // Loads and saves through the link, then checks that the link is still a link and not replaced
    // by a regular file.
    IniFile::Load(dir / "link.ini").Save(dir / "link.ini");
    EXPECT_TRUE(fs::is_symlink(dir / "link.ini"));
}

TEST(IniFile, FailuresCarryThePathAndTheSystemsText)
{
    TempDir dir;
    try {
        // The folder does not exist, so Save throws an Error whose text joins the path with the
        // system's text for the error.
        IniFile().Save(dir / "missing folder" / "Zefrin.ini");
        FAIL() << "saving into a missing folder succeeded";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write " +
                                                 (dir / "missing folder" / "Zefrin.ini").string() +
                                                 " - No such file or directory");
    }
    try {
        IniFile::Load(dir.Path()); // a folder cannot be read as a file
        FAIL() << "loading a folder succeeded";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Unable to read " + dir.Path().string() + " - Is a directory");
    }
}

TEST(IniSettingsStore, IntegersInDecimalOrHexadecimal)
{
    TempDir dir;
    test::WriteFileText(dir / "Zefrin.ini", "[Zefrin]\n"
                                            "Decimal=-12\n"
                                            "Hex=0x1F\n"
                                            "HexUpper=0XFFFFFFFF\n"
                                            "Quoted=\"7\"\n"
                                            "Word=seven\n"
                                            "Trailing=7 apples\n"
                                            "Empty=\n");
    // Decimal and 0x or 0X hexadecimal both parse, as a 32-bit value: 0XFFFFFFFF comes back as -1.
    // A quoted number loses its quotes first. A word, trailing text or an empty value gives the
    // default 99, and so does a missing key. Keys match without case, as with "hex".
    IniSettingsStore store(dir / "Zefrin.ini");
    const std::pair<const char*, int32_t> cases[] = {
        {"Decimal", -12}, {"hex", 31},      {"HexUpper", -1}, {"Quoted", 7},
        {"Word", 99},     {"Trailing", 99}, {"Empty", 99},    {"Missing", 99},
    };
    for (auto [name, expected] : cases)
        EXPECT_EQ(store.ReadInteger("Zefrin", name, 99), expected) << name;
    // The same key in a section that does not exist gives the default.
    EXPECT_EQ(store.ReadInteger("Other", "Decimal", 99), 99);
}

TEST(IniSettingsStore, TextsReadBackAsWritten)
{
    TempDir dir;
    // Texts that test the quoting: leading and trailing blanks, quotes at both ends, a lone quote,
    // an unclosed quote, an equals sign with a semicolon, and a leading tab.
    const std::string texts[] = {
        "plain", "", "  leading and trailing  ", "\"quoted\"", "\"", "\"half", "a=b; c", "\ttab",
    };
    {
        // WriteString must quote where needed so each text reads back exactly. The inner scope
        // destroys this store before the second one opens the file.
        IniSettingsStore store(dir / "Zefrin.ini");
        for (size_t i = 0; i < std::size(texts); ++i)
            store.WriteString("Zefrin", "Text" + std::to_string(i), texts[i]);
        store.WriteInteger("Zefrin", "Number", -1);
        // Nothing reaches the disk before the flush.
        EXPECT_FALSE(fs::exists(dir / "Zefrin.ini"));
        store.Flush();
    }
    IniSettingsStore store(dir / "Zefrin.ini");
    for (size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(store.ReadString("Zefrin", "Text" + std::to_string(i), "default"), texts[i]) << i;
    EXPECT_EQ(store.ReadInteger("Zefrin", "Number", 0), -1);
    EXPECT_EQ(store.ReadString("Zefrin", "Missing", "default"), "default");
    // A text that needs no quoting is written bare.
    EXPECT_NE(test::ReadFileText(dir / "Zefrin.ini").find("Text0=plain\n"), std::string::npos);
}

TEST(IniSettingsStore, DestroyingTheStoreWritesWhatIsPending)
{
    TempDir dir;
    {
        IniSettingsStore store(dir / "Zefrin.ini");
        // No Flush is called here; the value reaches the disk only through the store's destructor.
        store.WriteInteger("Zefrin", "FormOptionsTop", 120);
    }
    EXPECT_EQ(test::ReadFileText(dir / "Zefrin.ini"), "[Zefrin]\nFormOptionsTop=120\n");
}

// Settings, ini and language files are opened as audio files are: a FIFO at the name is
// refused at once (a plain open would wait for a writer for ever), a folder with its own text.
TEST(IniFile, OnlyRegularFilesAreRead)
{
    TempDir dir;
    const fs::path fifo = dir.Path() / "Zefrin.ini";
    // A FIFO at the settings name must be refused at once rather than block the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = dir.Path() / "folder.ini";
    fs::create_directory(folder);
    const struct
    {
        fs::path Path;
        std::string Expected;
    } cases[] = {
        {fifo, "Unable to read " + fifo.string() + " - " + MessageTexts{}.NotRegularFile},
        {folder, "Unable to read " + folder.string() + " - Is a directory"},
    };
    for (const auto& c : cases) {
        // Load and the store's constructor give the same message for each kind of path.
        EXPECT_EQ(test::ErrorText([&] { IniFile::Load(c.Path); }), c.Expected);
        EXPECT_EQ(test::ErrorText([&] { IniSettingsStore store(c.Path); }), c.Expected);
    }
    // A missing file is reported as an empty optional and does not throw.
    EXPECT_FALSE(ReadSettingsFileText(dir.Path() / "missing.ini").has_value());
}

} // namespace
} // namespace zefrin
