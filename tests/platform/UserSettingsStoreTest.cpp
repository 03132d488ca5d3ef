/*
 * Exercises UserSettingsStore, the per-user settings file at <config>/Zefrin/Zefrin.conf. The
 * tests cover a full round trip of a settings record, integer reads of stored text, failure at
 * flush, the choice of folder from the environment, merging with another writer at flush, two
 * processes flushing at once, and carrying over values from the older QSettings file at
 * <config>/Zefrin.conf. The fixture points the store's folder at a temporary directory before each
 * test and clears it afterwards, so every store made inside a test reads and writes there.
 */
#include "platform/UserSettingsStore.h"

#include "core/Errors.h"
#include "settings/SettingsTable.h"
#include "support/TestSupport.h"

#include <QSettings>
#include <QString>

#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zefrin {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnvironment;
using test::TempDir;

// A non-default value in every setting, each within its range (reading brings any other into
// it), texts with blanks and quotes included.
SettingsRecord UnusualSettings()
{
    // Each text becomes a blank, a quote, the setting's name without its first four characters, a
    // quote, a comma, an accented letter and a blank. Each integer moves to Maximum when its
    // default is Minimum, and to Minimum otherwise.
    SettingsRecord record = DefaultSettings();
    for (const SettingRow& row : SettingsTable()) {
        if (row.IsText())
            SetSettingText(record, row, " \"" + std::string(row.Name).substr(4) + "\", é ");
        else
            SetSettingInteger(record, row,
                              row.Default == row.Range.Minimum ? row.Range.Maximum
                                                               : row.Range.Minimum);
    }
    return record;
}

class UserSettingsStoreTest : public ::testing::Test
{
  protected:
    // Must run before any store is built, because the store's Location follows this folder.
    void SetUp() override { SetUserSettingsFolderForTests(m_dir.Path()); }
    void TearDown() override { SetUserSettingsFolderForTests({}); }
    TempDir m_dir;
};

TEST_F(UserSettingsStoreTest, WriteThenReadGivesTheSameRecord)
{
    const SettingsRecord written = UnusualSettings();
    {
        UserSettingsStore store;
        EXPECT_EQ(fs::path(store.Location()), m_dir / "Zefrin" / "Zefrin.conf");
        WriteSettings(written, store);
        // The file already exists while the store is still alive.
        EXPECT_TRUE(fs::exists(store.Location()));
    }
    UserSettingsStore store;
    SettingsRecord read = DefaultSettings();
    ReadSettings(read, store);
    EXPECT_EQ(DifferingSettings(read, written), std::vector<std::string>{});
}

TEST_F(UserSettingsStoreTest, EmptyStoreLeavesTheDefaults)
{
    UserSettingsStore store;
    SettingsRecord record = DefaultSettings();
    ReadSettings(record, store);
    // After the startup rules run, an empty store leaves the record at its defaults.
    ApplyStartupSettingRules(record);
    EXPECT_TRUE(DifferingSettings(record, DefaultSettings()).empty());
    EXPECT_EQ(record.RadioButtonID3Remove, 1);
    EXPECT_EQ(record.ComboBoxID3Genre, 255);
}

TEST_F(UserSettingsStoreTest, IntegerReadsOfStringsTakeTheirDecimalText)
{
    {
        UserSettingsStore store;
        store.WriteString("Zefrin", "Decimal", "42");
        store.WriteString("Zefrin", "Negative", "-1");
        store.WriteString("Zefrin", "Word", "forty-two");
        store.WriteString("Zefrin", "Hex", "0x10"); // not decimal
        store.WriteInteger("Zefrin", "Integer", -7);
        store.WriteInteger("Group", "Integer", 5);
        store.Flush();
    }
    // Read back both from the same store and from a new one (which finds only text in the file).
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        UserSettingsStore store;
        // The second pass keeps one write pending, to show that reads still see the flushed values
        // alongside it.
        if (pass == 1)
            store.WriteString("Zefrin", "Late", "3");
        const std::pair<const char*, int32_t> cases[] = {
            {"Decimal", 42}, {"Negative", -1}, {"Word", 99},
            {"Hex", 99},     {"Integer", -7},  {"Missing", 99},
        };
        for (auto [name, expected] : cases)
            EXPECT_EQ(store.ReadInteger("Zefrin", name, 99), expected) << name;
        // An integer reads back as its decimal text.
        EXPECT_EQ(store.ReadString("Zefrin", "Integer", ""), "-7");
        EXPECT_EQ(store.ReadInteger("Group", "Integer", 99), 5);
        EXPECT_EQ(store.ReadInteger("group", "INTEGER", 99), 5) << "names compare without case";
        EXPECT_EQ(store.ReadInteger("Group", "Decimal", 99), 99);
    }
}

TEST_F(UserSettingsStoreTest, AStoreThatCannotBeWrittenRaisesAtFlush)
{
    // A file where the store's folder should be: nothing can be made inside it.
    std::ofstream(m_dir / "blocked") << "x";
    SetUserSettingsFolderForTests(m_dir / "blocked");
    UserSettingsStore store;
    // The write itself succeeds; the failure appears only at Flush.
    store.WriteInteger("Zefrin", "CheckBoxCleanup", 0);
    try {
        store.Flush();
        FAIL() << "the flush succeeded";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Unable to write the settings to " + store.Location() + " - Not a directory");
    }
}

TEST_F(UserSettingsStoreTest, TheFileFollowsTheConfigurationFolderOfTheEnvironment)
{
    // Clears the fixture's folder so that HOME and XDG_CONFIG_HOME decide the location.
    SetUserSettingsFolderForTests({});
    ScopedEnvironment home("HOME", (m_dir / "home").string());
    // An empty or relative XDG_CONFIG_HOME falls back to .config under HOME.
    const std::pair<const char*, fs::path> cases[] = {
        {"", m_dir / "home" / ".config"},
        {"relative/config", m_dir / "home" / ".config"}, // invalid by the rules: ignored
        {"/absolute", "/absolute"},
    };
    for (const auto& [variable, folder] : cases) {
        ScopedEnvironment config("XDG_CONFIG_HOME", variable);
        EXPECT_EQ(UserSettingsStore().Location(), (folder / "Zefrin" / "Zefrin.conf").string())
            << variable;
    }
}

TEST_F(UserSettingsStoreTest, AFlushKeepsWhatAnotherProgramWroteMeanwhile)
{
    UserSettingsStore window;
    UserSettingsStore other;
    // Both stores are open at once, each with its own pending values. The other store's Left
    // survives the window's later flush, and the window's CheckBoxCleanup, flushed last, replaces
    // the other store's value.
    window.WriteInteger("Zefrin", "CheckBoxCleanup", 0);
    other.WriteInteger("FormMain", "Left", 12);
    other.WriteInteger("Zefrin", "CheckBoxCleanup", 1);
    other.Flush();
    window.Flush();

    UserSettingsStore store;
    EXPECT_EQ(store.ReadInteger("FormMain", "Left", 99), 12);
    EXPECT_EQ(store.ReadInteger("Zefrin", "CheckBoxCleanup", 99), 0) << "the later flush wins";
    // The file holds exactly these two sections and nothing left over from the first flush.
    EXPECT_EQ(test::ReadFileText(store.Location()),
              "[FormMain]\nLeft=12\n\n[Zefrin]\nCheckBoxCleanup=0\n");
}

// Two programs (the window and zefrin-cli, say) saving the store at the same moment, over and
// over: each flush reads and writes under the lock, so every value of both is in the file.
TEST_F(UserSettingsStoreTest, TwoProcessesFlushingAtOnceLoseNoValue)
{
    constexpr int Rounds = 40;
    int gate[2];
    // The children block on reading the pipe. When the parent closes both ends, each child's read
    // returns end of file, and they start together.
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (const char* section : {"FormMain", "FormOptions"}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(gate[1]);
            char byte;
            [[maybe_unused]] const ssize_t opened = read(gate[0], &byte, 1); // both start at once
            int status = 0;
            try {
                for (int i = 0; i < Rounds; ++i) {
                    // A new store each round makes every flush a separate read and write of the
                    // shared file.
                    UserSettingsStore store;
                    store.WriteInteger(section, "Value" + std::to_string(i), i);
                    store.Flush();
                }
            } catch (...) {
                // Any exception turns into exit status 1, which the parent checks.
                status = 1;
            }
            // _exit ends the child without running the exit handlers of the process it was forked
            // from.
            _exit(status);
        }
        children.push_back(child);
    }
    close(gate[0]);
    close(gate[1]);
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Every value from both children must be present; losing any one update would drop a key.
    UserSettingsStore store;
    for (const char* section : {"FormMain", "FormOptions"}) {
        for (int i = 0; i < Rounds; ++i)
            EXPECT_EQ(store.ReadInteger(section, "Value" + std::to_string(i), -1), i)
                << section << " " << i;
    }
}

// Earlier versions kept the store through QSettings in <config>/Zefrin.conf; the values the
// user had there must carry over.
TEST_F(UserSettingsStoreTest, ValuesOfTheQtStoreCarryOver)
{
    // Texts with blanks, quotes, commas, semicolons, a backslash, a tab, multi-byte UTF-8, a
    // leading at sign, control characters and an empty string, all of which the old format had to
    // escape.
    const std::pair<const char*, std::string> texts[] = {
        {"EditID3Track", " \"Title\", with; a=b \\ and\ttab "},
        {"EditID3Artist", "Sigur R\xC3\xB3s \xE2\x82\xAC \xF0\x9F\x8E\xB5"},
        {"EditID3Album", "@at the start"},
        {"EditID3Comment", "\x01"
                           "control\x1F"
                           "1"},
        {"EditID3Year", ""},
    };
    {
        // As the store of earlier versions made its QSettings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(m_dir.Path().string()));
        QSettings qt(QSettings::NativeFormat, QSettings::UserScope, "Zefrin");
        // Confirms the old file lies directly under the folder, beside the Zefrin subfolder of the
        // new store.
        ASSERT_EQ(fs::path(qt.fileName().toStdString()), m_dir / "Zefrin.conf");
        for (const auto& [name, text] : texts)
            qt.setValue(name, QString::fromStdString(text));
        // Keys written without a group belong to QSettings' top level, and the new store reads
        // them in section Zefrin.
        qt.setValue("CheckBoxCleanup", 0);
        qt.setValue("TrackBarDefaultAmplification", -8);
        qt.setValue("FormMain/Left", 12);
        qt.setValue("General/Value", 3); // a group that has the name of Qt's top level
        // The equals sign makes this key one the new format cannot hold.
        qt.setValue("Group with blanks/Key=\xC3\xA9", QString("v"));
        qt.sync();
        ASSERT_EQ(qt.status(), QSettings::NoError);
    }
    // Kept to show later that the old file is never rewritten.
    const std::string earlier = test::ReadFileText(m_dir / "Zefrin.conf");
    {
        UserSettingsStore store;
        for (const auto& [name, text] : texts)
            EXPECT_EQ(store.ReadString("Zefrin", name, "missing"), text) << name;
        EXPECT_EQ(store.ReadInteger("Zefrin", "CheckBoxCleanup", 99), 0);
        EXPECT_EQ(store.ReadInteger("Zefrin", "TrackBarDefaultAmplification", 99), -8);
        EXPECT_EQ(store.ReadInteger("FormMain", "Left", 99), 12);
        EXPECT_EQ(store.ReadInteger("General", "Value", 99), 3);
        EXPECT_EQ(store.ReadString("Group with blanks", "Key=\xC3\xA9", "missing"), "missing")
            << "a key our format cannot hold is left out";
        EXPECT_FALSE(fs::exists(store.Location())) << "reading alone writes nothing";

        // A pending write, so the store writes its new file when it is destroyed.
        store.WriteInteger("Zefrin", "CheckBoxSmartCBR", 0);
    }
    EXPECT_EQ(test::ReadFileText(m_dir / "Zefrin.conf"), earlier) << "the old file stays as it was";

    // The new file now holds everything, and the old one is no longer read.
    test::WriteFileText(m_dir / "Zefrin.conf", "[General]\nCheckBoxCleanup=1\n");
    UserSettingsStore store;
    EXPECT_EQ(store.ReadInteger("Zefrin", "CheckBoxCleanup", 99), 0);
    EXPECT_EQ(store.ReadInteger("Zefrin", "CheckBoxSmartCBR", 99), 0);
    EXPECT_EQ(store.ReadString("Zefrin", "EditID3Track", "missing"), texts[0].second);
}

// Lines QSettings would not write itself but reads all the same; QSettings is the oracle.
TEST_F(UserSettingsStoreTest, HandEditedQtStoreLinesReadAsQtReadsThem)
{
    // Hand-written lines: a comment, a lower-case general section, blanks, mixed quoting,
    // backslash and hex escapes, a comma list, typed values, and percent-encoded names.
    test::WriteFileText(m_dir / "Zefrin.conf", "; a comment\n"
                                               "[general]\n"
                                               "Plain = some text  \n"
                                               "Quoted=\"a\"  b \"c \" d\n"
                                               "Escapes=\\101\\x42\"\"C\\q\\x263a\n"
                                               "Surrogates=\\xd83c\\xdfb5\n"
                                               "List=one, two\n"
                                               "Invalid=@Invalid()\n"
                                               "Bytes=@ByteArray(raw)\n"
                                               "Percent%20Key%e9=1\n"
                                               "[Sub%U00e9]\n"
                                               "Key=2\n");
    const std::pair<const char*, const char*> cases[] = {
        {"Zefrin", "Plain"},      {"Zefrin", "Quoted"},
        {"Zefrin", "Escapes"},    {"Zefrin", "List"},
        {"Zefrin", "Surrogates"}, {"Zefrin", "Invalid"},
        {"Zefrin", "Bytes"},      {"Zefrin", "Percent Key\xC3\xA9"},
        {"Sub\xC3\xA9", "Key"},
    };
    // QSettings reads the same file in ini format and serves as the reference reader.
    QSettings qt(QString::fromStdString((m_dir / "Zefrin.conf").string()), QSettings::IniFormat);
    UserSettingsStore store;
    for (auto [section, name] : cases) {
        // Keys of section Zefrin map to Qt's top level; any other section becomes a "section/key"
        // path.
        const QString key =
            QString::fromUtf8(section == std::string("Zefrin") ? std::string(name)
                                                               : std::string(section) + "/" + name);
        const QVariant value = qt.value(key);
        // Anything but one text (a list, a typed or invalid value) counts as missing.
        const bool isText =
            value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray;
        const std::string expected = isText ? value.toString().toStdString() : "missing";
        EXPECT_EQ(store.ReadString(section, name, "missing"), expected) << section << "/" << name;
    }
    // Blanks around a plain value are dropped.
    EXPECT_EQ(store.ReadString("Zefrin", "Plain", ""), "some text");
    // The percent-encoded section name decodes, and its text reads as an integer.
    EXPECT_EQ(store.ReadInteger("Sub\xC3\xA9", "Key", 99), 2);
}

} // namespace
} // namespace zefrin
