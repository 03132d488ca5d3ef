/*
 * Exercises where the program finds and places its files: the folder it runs from, the writable
 * folder used for the settings export, the data and translations folders beside its bin folder,
 * the fallback chain for the preview file, and the export and import of a settings record through
 * an ini file. ScopedEnvironment sets a variable and restores it when its scope ends. The nesting
 * of those scopes therefore decides which value each call sees.
 */
#include "platform/ProgramPaths.h"

#include "core/Errors.h"
#include "platform/IniFile.h"
#include "settings/SettingsTable.h"
#include "support/TestSupport.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace zefrin {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnvironment;
using test::TempDir;

TEST(ProgramPaths, ProgramFolderHoldsTheRunningProgram)
{
    const std::string& folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // The folder joined to the running program's short name must name an existing file.
    EXPECT_TRUE(fs::exists(folder + program_invocation_short_name));
    // A program run from its build folder writes there.
    EXPECT_EQ(WritableProgramFolder(), folder);
    EXPECT_EQ(SettingsExportPath(), folder + "Zefrin.ini");
    // The installed data sits beside the program's bin folder: <prefix>/share/zefrin/.
    const fs::path prefix = fs::path(folder).parent_path().parent_path();
    EXPECT_EQ(InstalledDataFolder(), (prefix / "share" / "zefrin").string() + "/");
    EXPECT_EQ(ShippedTranslationsFolder(), InstalledDataFolder() + "translations/");
}

TEST(ProgramPaths, AnInstalledProgramWritesIntoTheUsersConfigurationFolder)
{
    TempDir dir;
    ScopedEnvironment config("XDG_CONFIG_HOME", (dir / "config").string());
    // A folder the program may not write into: here one that cannot exist, below a file.
    std::ofstream(dir / "file") << "x";
    // A folder below a regular file can neither exist nor be made, so the user's configuration
    // folder is chosen, and it is created.
    EXPECT_EQ(WritableFolderFor((dir / "file" / "bin").string() + "/"),
              (dir / "config" / "Zefrin").string() + "/");
    EXPECT_TRUE(fs::is_directory(dir / "config" / "Zefrin")) << "made when missing";
    // A temporary folder the test may write into is kept as it is, with a slash added.
    EXPECT_EQ(WritableFolderFor(dir.Path().string()), dir.Path().string() + "/");
    // An installed program's folder, even one it may write into.
    fs::create_directories(dir / "usr" / "bin");
    EXPECT_EQ(WritableFolderFor((dir / "usr" / "bin").string()),
              (dir / "config" / "Zefrin").string() + "/");

    // Tests put a folder of their own in its place, and the export follows it.
    SetWritableProgramFolderForTests(dir / "elsewhere");
    EXPECT_EQ(WritableProgramFolder(), (dir / "elsewhere").string() + "/");
    EXPECT_EQ(SettingsExportPath(), (dir / "elsewhere" / "Zefrin.ini").string());
    // An empty path clears the test folder, and the program folder applies again.
    SetWritableProgramFolderForTests({});
    EXPECT_EQ(WritableProgramFolder(), ProgramFolder());
}

TEST(ProgramPaths, PreviewFileGoesToTheFirstUsableDataFolder)
{
    TempDir dir;
    std::ofstream(dir / "blocked") << "x"; // a file where a folder should be
    const std::string blocked = (dir / "blocked").string();
    ScopedEnvironment home("HOME", (dir / "home").string());
    ScopedEnvironment config("XDG_CONFIG_HOME", (dir / "config").string());
    ScopedEnvironment temp("TMPDIR", (dir / "temp").string());
    // Builds the preview path expected inside a folder under the test's directory.
    const auto preview = [&](const std::string& folder) {
        return (dir / folder / "Zefrin.preview.mp3").string();
    };
    {
        ScopedEnvironment data("XDG_DATA_HOME", (dir / "data").string());
        EXPECT_EQ(FindPreviewFilePath(), preview("data"));
        EXPECT_TRUE(fs::is_directory(dir / "data")) << "the data folder is made when missing";
    }
    {
        // A relative variable is invalid and ignored: ~/.local/share.
        ScopedEnvironment data("XDG_DATA_HOME", "data");
        // With the variable ignored, the data folder comes from HOME, which points into the test's
        // directory.
        EXPECT_EQ(FindPreviewFilePath(), preview("home/.local/share"));
    }
    // A regular file stands where the data folder should be, so that folder cannot be used.
    ScopedEnvironment data("XDG_DATA_HOME", blocked);
    // The data folder blocked: the documents folder, by default ~/Documents.
    EXPECT_EQ(FindPreviewFilePath(), preview("home/Documents"));

    // The desktop's own name for the documents folder, as its user-dirs tool writes it.
    fs::create_directories(dir / "config");
    // $HOME in the file is expanded from the HOME variable.
    test::WriteFileText(dir / "config" / "user-dirs.dirs",
                        "# written by xdg-user-dirs-update\n"
                        "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                        "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(FindPreviewFilePath(), preview("home/Dokumente"));
    test::WriteFileText(dir / "config" / "user-dirs.dirs",
                        "XDG_DOCUMENTS_DIR=\"" + (dir / "papers").string() + "\"\n");
    EXPECT_EQ(FindPreviewFilePath(), preview("papers"));

    // Documents and home blocked: the temporary folder.
    test::WriteFileText(dir / "config" / "user-dirs.dirs",
                        "XDG_DOCUMENTS_DIR=\"" + blocked + "\"\n");
    // With HOME now a file as well, only TMPDIR is left.
    ScopedEnvironment blockedHome("HOME", blocked);
    EXPECT_EQ(FindPreviewFilePath(), preview("temp"));
}

TEST(SettingsExport, ExportThenImportGivesTheSameRecord)
{
    TempDir dir;
    const fs::path path = dir / "Zefrin.ini";
    // Existing sections and unknown keys must survive the export.
    std::ofstream(path) << "[FormMain]\nCaption=kept\n[Zefrin]\nSomethingElse=kept too\n";

    SettingsRecord exported = DefaultSettings();
    exported.CheckBoxCleanup = 0;
    // Each changed field differs from its default, so a field that failed to round-trip would show
    // up in the comparison.
    exported.RadioGroupPreviewPlaysWhat = -1;
    exported.CheckBoxID3UpdateGenre = 2;
    exported.RadioButtonID3Remove = 0;
    exported.TrackBarDefaultAmplification = -3;
    exported.EditID3Track = "  Title with \"quotes\"  ";
    exported.EditID3Artist = "\"Quoted artist\"";
    exported.EditID3Comment = "a=b; c";
    // Writes into the existing file rather than replacing its content.
    ExportSettings(exported, path);

    const std::string text = test::ReadFileText(path);
    EXPECT_NE(text.find("[FormMain]\nCaption=kept\n"), std::string::npos);
    EXPECT_NE(text.find("SomethingElse=kept too\n"), std::string::npos);
    EXPECT_NE(text.find("CheckBoxCleanup=0\n"), std::string::npos);
    // The key in the file need not match the field's name: RadioGroupPreviewPlaysWhat is written
    // as RadioGroupPreviewMode.
    EXPECT_NE(text.find("RadioGroupPreviewMode=-1\n"), std::string::npos);
    EXPECT_NE(text.find("ComboBoxID3Genre=255\n"), std::string::npos);
    // An empty text is still written, as a key with nothing after it.
    EXPECT_NE(text.find("EditID3Album=\n"), std::string::npos);

    SettingsRecord imported = DefaultSettings();
    ImportSettings(imported, path);
    // DifferingSettings lists the fields that differ; an empty list means the round trip lost
    // nothing.
    EXPECT_EQ(DifferingSettings(imported, exported), std::vector<std::string>{});
}

TEST(SettingsExport, ImportTakesOnlyTheKeysPresent)
{
    TempDir dir;
    const fs::path path = dir / "Zefrin.ini";
    // Section and key are in lower case, two values are hexadecimal, one is a word and the album
    // is 40 digits long.
    std::ofstream(path) << "[zefrin]\n"
                           "checkboxcleanup=0\n"
                           "CheckBoxID3UpdateArtistName=0x0101\n"
                           "ComboBoxFadeDepth=0x3\n"
                           "SpinEditPreviewLength=ten\n"
                           "EditID3Album=\"1234567890123456789012345678901234567890\"\n";
    SettingsRecord record = DefaultSettings();
    // A field absent from the file keeps whatever the record already held.
    record.EditID3Track = "unchanged";
    const std::vector<SettingAdjustment> adjustments = ImportSettings(record, path);
    // The album is cut to 30 digits, and that is the only adjustment reported. The artist flag
    // becomes 1 and the fade depth 3 without one, and the word "ten" leaves the preview length at
    // its default.
    ASSERT_EQ(adjustments.size(), 1u); // the album is cut, nothing else is out of range
    EXPECT_STREQ(adjustments[0].Row->Name, "EditID3Album");

    SettingsRecord expected = DefaultSettings();
    expected.EditID3Track = "unchanged";
    expected.CheckBoxCleanup = 0;
    expected.CheckBoxID3UpdateArtistName = 1;
    expected.ComboBoxFadeDepth = 3;
    expected.EditID3Album = "123456789012345678901234567890";
    EXPECT_EQ(DifferingSettings(record, expected), std::vector<std::string>{});
}

TEST(SettingsExport, FailuresAreReported)
{
    TempDir dir;
    SettingsRecord record = DefaultSettings();
    const fs::path missing = dir / "Zefrin.ini";
    try {
        ImportSettings(record, missing);
        FAIL() << "importing a missing file succeeded";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()), missing.string() + " not found");
    }
    // A failed export must not create the missing folder.
    EXPECT_THROW(ExportSettings(record, dir / "no folder" / "Zefrin.ini"), Error);
    EXPECT_FALSE(fs::exists(dir / "no folder"));
}

} // namespace
} // namespace zefrin
