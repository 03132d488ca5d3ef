// Language files against the real windows: the template the running program writes, files that
// replace texts, fonts and messages, the translations that ship with the program, and the
// language steps of start-up.
#include "UiTestSupport.h"
#include "core/MessageTexts.h"
#include "platform/IniFile.h"
#include "platform/LanguageFile.h"
#include "platform/ProgramPaths.h"
#include "platform/UserSettingsStore.h"
#include "settings/SettingsTable.h"
#include "support/TestSupport.h"
#include "ui/MainWindow.h"
#include "ui/RadioGroup.h"
#include "ui/StartupLanguage.h"
#include "ui/Translation.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>
#include <QToolTip>
#include <QtTest>

#include <filesystem>
#include <memory>
#include <optional>

using namespace zefrin;
using zefrin::test::Control;
using zefrin::test::ScriptedDialogs;

namespace fs = std::filesystem;

namespace {

// Converts a UTF-8 std::string to QString for comparisons and messages.
QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// The template of the running program, as the text of its file.
std::string TemplateText(MainWindow& window)
{
    // The template goes into a fresh IniFile whose text is returned, so each call reflects the
    // texts the windows hold at that moment.
    IniFile file;
    window.Translation().WriteTemplate(file);
    return file.Text();
}

// The main window and its three secondary windows. Their object names are the template's section
// names, and each one is checked for fonts.
QList<QWidget*> TranslatedWindows(MainWindow& window)
{
    SecondaryWindows& windows = window.Windows();
    return {&window, windows.Options.get(), windows.AdvancedInfo.get(), windows.About.get()};
}

QWidget* TranslatedWindow(MainWindow& window, const std::string& section)
{
    // Returns the window whose object name matches the section, or nullptr, which
    // templateHoldsWhatTheWindowsShow reports with the section's name.
    for (QWidget* translated : TranslatedWindows(window))
        if (translated->objectName() == Text(section))
            return translated;
    return nullptr;
}

// What a window shows for a key of its section, found by the control's name alone; lists as
// their lines joined by line breaks.
std::optional<QString> Shown(QWidget& window, const QString& key)
{
    // The key "Caption" stands for the window's title, not for a control.
    if (key == QLatin1String("Caption"))
        return window.windowTitle();
    // Menu items are QActions, not widgets, so they are looked up first.
    if (auto* item = window.findChild<QAction*>(key))
        return item->text();
    // Checks run from the most specific kind: a memo's whole text, a group box's title, any
    // button's text (push, check or radio), then a label's text.
    if (auto* control = window.findChild<QWidget*>(key)) {
        if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
            return memo->toPlainText();
        if (auto* group = qobject_cast<QGroupBox*>(control))
            return group->title();
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            return button->text();
        if (auto* label = qobject_cast<QLabel*>(control))
            return label->text();
        // A page of a tab widget shows its tab's text, found through whichever tab widget holds
        // it.
        for (QTabWidget* tabs : window.findChildren<QTabWidget*>())
            if (tabs->indexOf(control) >= 0)
                return tabs->tabText(tabs->indexOf(control));
        // A control of any other kind has no translated text, so the caller's check fails for that
        // key.
        return std::nullopt;
    }
    if (key.endsWith(QLatin1String("Hint"))) {
        // "ButtonGoHint" loses its last four characters to name "ButtonGo". Its tooltip is the
        // value, or the "hint" property when the tooltip is empty.
        if (auto* control = window.findChild<QWidget*>(key.chopped(4)))
            return control->toolTip().isEmpty() ? control->property("hint").toString()
                                                : control->toolTip();
    }
    if (key.endsWith(QLatin1String("Items"))) {
        // "RadioGroupCueSplitItems" loses "Items" to name the group. The buttons' texts are joined
        // by line breaks, the same form as Lines gives.
        if (auto* group = window.findChild<RadioGroup*>(key.chopped(5))) {
            QStringList items;
            for (int i = 0; i < group->Count(); ++i)
                items << group->Item(i)->text();
            return items.join(QLatin1Char('\n'));
        }
    }
    return std::nullopt;
}

// Parses a list value as the language file does and joins its items with line breaks, the form
// Shown gives for memos and radio groups.
QString Lines(const std::string& listValue)
{
    QStringList lines;
    for (const std::string& line : ParseListValue(listValue))
        lines << Text(line);
    return lines.join(QLatin1Char('\n'));
}

// True when any character is a letter. Values made only of digits or signs are not expected to
// change in a translation.
bool HasLetters(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

// The translator's host made of plain widgets: a main form with a caption, a button with a
// hint and a text kept out of the files, and one other window.
struct PlainHost final : LanguageHost
{
    PlainHost()
    {
        Main.setObjectName(QStringLiteral("FormMain"));
        Main.setWindowTitle(QStringLiteral("Program 1.0"));
        auto* button = new QPushButton(QStringLiteral("&Go"), &Main);
        button->setObjectName(QStringLiteral("ButtonGo"));
        button->setToolTip(QStringLiteral("Goes"));
        auto* fixed = new QLabel(QStringLiteral("0dB"), &Main);
        fixed->setObjectName(QStringLiteral("LabelFixed"));
        // Tag 1 keeps this label out of the template and out of a loaded file's reach, so it keeps
        // "0dB".
        fixed->setProperty("tag", 1);
        Other.setObjectName(QStringLiteral("FormOther"));
        Other.setWindowTitle(QStringLiteral("Other"));
        auto* label = new QLabel(QStringLiteral("Hello"), &Other);
        label->setObjectName(QStringLiteral("LabelHello"));
    }
    // The Translator walks MainForm and OtherForms, and writes to DialogTexts and Texts.
    QWidget& MainForm() override { return Main; }
    std::vector<QWidget*> OtherForms() override { return {&Other}; }
    FileDialogTexts& DialogTexts() override { return Dialogs; }
    MessageTexts& Texts() override { return Messages; }
    // Counted, so a test can check that one load brings exactly one call before and one after the
    // texts change.
    void LanguageApplying() override { ++Applying; }
    void LanguageApplied() override { ++Applied; }

    QWidget Main;
    QWidget Other;
    // The first text is the open dialog's title, which the template writes as OpenDialogTitle.
    FileDialogTexts Dialogs{QStringLiteral("Open"), QStringLiteral("All (*)|*"), QString(),
                            QStringLiteral("MP3 (*.mp3)|*.mp3")};
    MessageTexts Messages;
    int Applying = 0;
    int Applied = 0;
};

// Values a translation may keep as they are: words that French or German share with English,
// names of formats and the values that the program itself puts there at run time.
const QSet<QString> SameInEveryLanguage = {
    QStringLiteral("A&uto"),       QStringLiteral("Au&to"),    QStringLiteral("Options"),
    QStringLiteral("O&ptions"),    QStringLiteral("&Silence"), QStringLiteral("&Volume"),
    QStringLiteral("Description"), QStringLiteral("Album:"),   QStringLiteral("Genre:"),
    QStringLiteral("Frames"),      QStringLiteral("Cue"),      QStringLiteral("ID3v1"),
    QStringLiteral("ID3v2"),       QStringLiteral("v1"),       QStringLiteral("v2"),
    QStringLiteral("0.0s"),        QStringLiteral("?dB"),
};

} // namespace

class LanguageTest : public QObject
{
    Q_OBJECT

  private:
    // Replaced in init and deleted in cleanup, so each test starts with empty folders.
    std::unique_ptr<test::TempDir> m_dir;
    fs::path m_program; // the writable program folder
    fs::path m_current; // the current folder
    // Restored in cleanup so later tests do not run inside a deleted folder.
    fs::path m_oldCurrent;

    static void WriteUserString(const char* name, const std::string& value)
    {
        // The store writes to the per-user folder chosen in init. Flush makes the value readable
        // by stores created later by the code under test.
        UserSettingsStore store;
        store.WriteString(SettingsSection, name, value);
        store.Flush();
    }
    static void WriteUserInteger(const char* name, int32_t value)
    {
        UserSettingsStore store;
        store.WriteInteger(SettingsSection, name, value);
        store.Flush();
    }

  private slots:
    // Every test has its own per-user store, program folder and current folder, and an English
    // locale unless it sets another.
    void init()
    {
        m_dir = std::make_unique<test::TempDir>();
        // Each test redirects the per-user settings and the writable program folder into its own
        // temporary folder.
        SetUserSettingsFolderForTests(*m_dir / "config");
        m_program = *m_dir / "program";
        m_current = *m_dir / "current";
        fs::create_directories(m_program);
        fs::create_directories(m_current);
        SetWritableProgramFolderForTests(m_program);
        m_oldCurrent = fs::current_path();
        // The start-up search looks in the current folder, so each test needs its own.
        fs::current_path(m_current);
        // LC_ALL and LC_MESSAGES take precedence over LANG, as userLanguageIdFollowsTheEnvironment
        // shows, so both are removed. C.UTF-8 matches no shipped translation.
        qunsetenv("LC_ALL");
        qunsetenv("LC_MESSAGES");
        qputenv("LANG", "C.UTF-8");
    }
    void cleanup()
    {
        // The steps of init are undone in reverse, and the overrides are cleared before their
        // folder is deleted.
        fs::current_path(m_oldCurrent);
        SetWritableProgramFolderForTests({});
        SetUserSettingsFolderForTests({});
        m_dir.reset();
    }

    // The template holds what the windows show, key by key, and nothing they never translate.
    void templateHoldsWhatTheWindowsShow()
    {
        ScriptedDialogs dialogs;
        MainWindow window(dialogs);
        const std::string text = TemplateText(window);
        const LanguageFile file = LanguageFile::FromBytes(text);
        MessageTexts& texts = window.Texts();
        // The named message texts, used to tell FormMain's message keys from its control keys.
        const std::vector<MessageTextEntry> messages = MessageTextEntries(texts);

        int checked = 0;
        for (const IniFile::Entry& entry : IniFile::FromText(text).Entries()) {
            const QString key = Text(entry.Key);
            const QString value = Text(entry.Value);
            // The Global section holds fonts, not a window's texts.
            if (entry.Section == "Global")
                continue;
            QWidget* translated = TranslatedWindow(window, entry.Section);
            QVERIFY2(translated != nullptr, entry.Section.c_str());
            if (entry.Section == "FormMain") {
                // A FormMain key that names a message is compared with the message itself: a list
                // message as parsed lines, any other message as a single text.
                const auto message =
                    std::find_if(messages.begin(), messages.end(),
                                 [&](const MessageTextEntry& m) { return m.Name == entry.Key; });
                if (message != messages.end()) {
                    if (message->Lines != nullptr)
                        QCOMPARE(ParseListValue(entry.Value), *message->Lines);
                    else
                        QCOMPARE(Text(entry.Value), Text(*message->Text));
                    ++checked;
                    continue;
                }
                // Other FormMain keys holding "Dialog" belong to the file dialogs, which no
                // control shows.
                if (key.contains(QLatin1String("Dialog")))
                    continue;
            }
            // UrlLabelCopy names an action repeated under each link of the About window, so its
            // value is checked as a literal.
            if (key == QLatin1String("UrlLabelCopy")) {
                QCOMPARE(value, QStringLiteral("Copy"));
                continue;
            }
            const std::optional<QString> shown = Shown(*translated, key);
            QVERIFY2(shown.has_value(), qPrintable(key));
            // Memos and radio groups hold lists, so the file's value is parsed into lines before
            // it is compared with Shown's joined form.
            const bool list = qobject_cast<QPlainTextEdit*>(translated->findChild<QWidget*>(key)) ||
                              key.endsWith(QLatin1String("Items"));
            QCOMPARE(list ? Lines(entry.Value) : value, *shown);
            ++checked;
        }
        // A lower bound, so a short or empty template cannot pass.
        QVERIFY(checked > 250);

        // Spot checks of exact values. SaveDialogTitle and MessageStrings7 must be present with
        // empty values, which differs from being absent.
        const std::pair<const char*, const char*> expected[] = {
            {"MenuOpen", "&Open"},
            {"GroupBoxTrim", "How much do you want to trim?"},
            {"TabSheetFrame", "frame"},
            {"ButtonTrimSilenceHint",
             "Detects the digital silence and updates the trimming control values accordingly"},
            {"BitBtnTestBeginHint",
             "Preview-beginning (plays a few seconds starting from the trimming point)"},
            {"OpenDialogTitle", "Open an MP3 file"},
            {"SaveDialogTitle", ""},
            {"SaveDialogFilterM", "MP3 files (*.mp3)|*.mp3|WAV embedded MP3 files (*.wav)|*.wav"},
            {"MessageStrings0", "- no file opened -"},
            {"MessageStrings7", ""},
            {"StoppedAtUserRequest", "Stopped at user request"},
        };
        for (const auto& [key, value] : expected)
            QCOMPARE(file.Read("FormMain", key), std::optional<std::string>(value));
        QCOMPARE(file.Read("FormOptions", "Caption"), std::optional<std::string>("Options"));
        QCOMPARE(file.ReadList("FormOptions", "RadioGroupTrimAggressivityItems", {}),
                 std::vector<std::string>(
                     {"accurate (default) (fast)", "aggressive", "very aggressive"}));
        QCOMPARE(file.Read("FormOptions", "ButtonLanguage"),
                 std::optional<std::string>("Change Language"));
        QCOMPARE(file.Read("FormAdvancedInfo", "TabSheetMissingFH"),
                 std::optional<std::string>("Missing FHs"));
        QCOMPARE(file.ReadList("FormAbout", "MemoDescription", {}).size(), size_t(5));
        QCOMPARE(file.Read("FormAbout", "UrlLabelCopy"), std::optional<std::string>("Copy"));
        // The main window's title is the program's; values, scale marks, panels, edit boxes
        // and links are never translated, nor are the pieces of a composite control.
        for (const char* key :
             {"Caption", "LabelSpaceSaved", "LabelID3", "Label0dB", "PanelVolume", "EditName",
              "BitBtnWinAmpGetTrimBegin", "HoursColon", "SpinEdit_F_begin", "TimeSpin_S_begin"})
            QVERIFY2(!file.Read("FormMain", key), key);
        // Links, the title panel and the software-type label of the About window are left out of
        // the template.
        for (const char* key : {"UrlLabelMainURL", "Url_email", "PanelTitle", "LabelSoftType"})
            QVERIFY2(!file.Read("FormAbout", key), key);
        QVERIFY(!file.Read("FormAdvancedInfo", "LabelNumberFH"));
        // FormLanguage has no section in the template.
        QVERIFY(!file.Read("FormLanguage", "Caption"));
    }

    // Each control's name is its key: two controls of one window may not share a name.
    void controlNamesAreUniqueInEachWindow()
    {
        ScriptedDialogs dialogs;
        MainWindow window(dialogs);
        const std::string text = TemplateText(window);
        QSet<QString> seen;
        for (const IniFile::Entry& entry : IniFile::FromText(text).Entries()) {
            // Lower-cased, so section/key pairs that differ only in letter case also count as
            // duplicates.
            const QString key = Text(entry.Section + "/" + entry.Key);
            QVERIFY2(!seen.contains(key.toLower()), qPrintable(key));
            seen.insert(key.toLower());
        }
        for (QWidget* translated : TranslatedWindows(window)) {
            QSet<QString> names;
            for (QObject* child : translated->findChildren<QObject*>()) {
                const QString name = child->objectName();
                // Unnamed children, Qt's own "qt_" children and the copy action repeated under
                // each link are no keys of their own.
                if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) ||
                    name == QLatin1String("UrlLabelCopy"))
                    continue;
                // A time spin's pieces repeat in each spin; they are not the window's.
                if (child->parent() != nullptr &&
                    child->parent()->metaObject()->className() == QByteArray("zefrin::TimeSpin"))
                    continue;
                // A repeated name would make two controls share one key.
                QVERIFY2(!names.contains(name), qPrintable(name));
                names.insert(name);
            }
        }
    }

    // A template written and loaded again gives the same texts, after another language too.
    void templateLoadsBackToTheSameTexts()
    {
        ScriptedDialogs dialogs;
        MainWindow window(dialogs);
        const std::string english = TemplateText(window);
        // The English template is saved as a file so it can be loaded back like any translation.
        test::WriteFileText(m_program / "English.Zefrin.ini", english);

        // ShippedTranslationsFolder is joined straight to the file name, so it must end with a
        // separator.
        window.Translation().LoadLanguageFile(ShippedTranslationsFolder() + "French.Zefrin.ini");
        QCOMPARE(Text(window.Translation().CurrentLanguage()), QStringLiteral("French"));
        // The template follows the texts currently shown, so French must give a different text.
        QVERIFY(TemplateText(window) != english);
        window.Translation().LoadLanguageFile((m_program / "English.Zefrin.ini").string());
        QCOMPARE(Text(window.Translation().CurrentLanguage()), QStringLiteral("English"));
        // Loading the saved English file must restore every text that French changed.
        QCOMPARE(Text(TemplateText(window)), Text(english));

        // The texts kept at start-up give the same.
        window.Translation().LoadLanguageFile(ShippedTranslationsFolder() + "German.Zefrin.ini");
        // LoadBuiltInEnglish needs no file: it puts back the texts kept at start-up, undoing
        // German.
        window.Translation().LoadBuiltInEnglish();
        QCOMPARE(Text(TemplateText(window)), Text(english));
    }

    // The walk over the windows needs no main window: any widgets named as the file's keys.
    void plainWidgetsTakeTheirTexts()
    {
        PlainHost host;
        Translator translator(host);
        IniFile written;
        // The template is written from the PlainHost's widgets alone.
        translator.WriteTemplate(written);
        const LanguageFile english = LanguageFile::FromBytes(written.Text());
        QCOMPARE(english.Read("FormMain", "ButtonGo"), std::optional<std::string>("&Go"));
        QCOMPARE(english.Read("FormMain", "ButtonGoHint"), std::optional<std::string>("Goes"));
        QCOMPARE(english.Read("FormMain", "OpenDialogTitle"), std::optional<std::string>("Open"));
        QCOMPARE(english.Read("FormOther", "Caption"), std::optional<std::string>("Other"));
        QCOMPARE(english.Read("FormOther", "LabelHello"), std::optional<std::string>("Hello"));
        // FormMain's caption and the tagged label stay out of the template.
        for (const char* key : {"Caption", "LabelFixed"})
            QVERIFY2(!english.Read("FormMain", key), key);

        const fs::path path = m_program / "Plain.Zefrin.ini";
        // The file also sets the two excluded keys to "never"; the checks below expect neither of
        // them to change.
        test::WriteFileText(path, "[FormMain]\nCaption=never\nButtonGo=&Los\nButtonGoHint=Geht\n"
                                  "LabelFixed=never\nOpenDialogTitle=Öffnen\n"
                                  "MessageStrings0=- keine Datei -\n"
                                  "[FormOther]\nCaption=Andere\nLabelHello=Hallo\n");
        translator.LoadLanguageFile(path.string());
        QCOMPARE(host.Main.windowTitle(), QStringLiteral("Program 1.0"));
        QCOMPARE(Control<QPushButton>(&host.Main, "ButtonGo")->text(), QStringLiteral("&Los"));
        QCOMPARE(Control<QPushButton>(&host.Main, "ButtonGo")->toolTip(), QStringLiteral("Geht"));
        QCOMPARE(Control<QLabel>(&host.Main, "LabelFixed")->text(), QStringLiteral("0dB"));
        QCOMPARE(host.Dialogs.OpenDialogTitle, QStringLiteral("Öffnen"));
        // The file's MessageStrings0 lands in the MessageStrings entry at index
        // MessageStringNoFileOpened.
        QCOMPARE(host.Messages.MessageStrings[MessageStringNoFileOpened], "- keine Datei -");
        QCOMPARE(host.Other.windowTitle(), QStringLiteral("Andere"));
        QCOMPARE(Control<QLabel>(&host.Other, "LabelHello")->text(), QStringLiteral("Hallo"));
        // One load gives exactly one LanguageApplying call and one LanguageApplied call.
        QCOMPARE(host.Applying, 1);
        QCOMPARE(host.Applied, 1);
        // The language's name is the file name before ".Zefrin.ini".
        QCOMPARE(translator.CurrentLanguage(), std::string("Plain"));
    }

    void fileReplacesTheTextsItHas()
    {
        ScriptedDialogs dialogs;
        MainWindow window(dialogs);
        SecondaryWindows& windows = window.Windows();
        const fs::path path = m_program / "Test.Zefrin.ini";
        // The file mixes real keys with keys that are never translated (set to "never"), an
        // unknown control and an unknown window. The unknown ones must be ignored without an
        // error.
        test::WriteFileText(path, "[FormMain]\n"
                                  "Caption=not the program's title\n"
                                  "MenuOpen=&Ouvrir\n"
                                  "LabelBitrate=Débit :\n"
                                  "LabelID3=never\n"
                                  "Label0dB=never\n"
                                  "PanelVolume=never\n"
                                  "EditBitrate=never\n"
                                  "TabSheetFrame=trame\n"
                                  "GroupBoxFadeInHint=Fondu au début\n"
                                  "BitBtnTestBeginHint=Écoute du début\n"
                                  "OpenDialogTitle=Ouvrir un fichier MP3\n"
                                  "MessageStrings0=- aucun fichier -\n"
                                  "NoSuchControl=ignored\n"
                                  "[FormOptions]\n"
                                  "Caption=Préférences\n"
                                  "CheckBoxCleanup=Nettoyer\n"
                                  "LabelCleanup=Explication\n"
                                  "RadioGroupTrimAggressivityItems=\"\"a b\",c\"\n"
                                  "RadioGroupCueSplitItems=a b,c\n"
                                  "[FormAdvancedInfo]\n"
                                  "Caption=Infos avancées\n"
                                  "LabelNumberFH=never\n"
                                  "[FormAbout]\n"
                                  "MemoDisclaimer=\"\"Première ligne\",,Troisième\"\n"
                                  "UrlLabelCopy=Copier\n"
                                  "[NoSuchWindow]\n"
                                  "MenuOpen=ignored\n");
        window.Translation().LoadLanguageFile(path.string());
        QCOMPARE(Text(window.Translation().CurrentLanguage()), QStringLiteral("Test"));

        // The main window keeps the program's name and version despite the file's Caption.
        QCOMPARE(window.windowTitle(), QStringLiteral("Zefrin " ZEFRIN_VERSION));
        QCOMPARE(Control<QAction>(&window, "MenuOpen")->text(), QStringLiteral("&Ouvrir"));
        QCOMPARE(Control<QLabel>(&window, "LabelBitrate")->text(), QStringLiteral("Débit :"));
        // Never-translated controls keep their own texts: "ID3:", "0dB", "0.0dB" and an empty
        // bitrate edit.
        QCOMPARE(Control<QLabel>(&window, "LabelID3")->text(), QStringLiteral("ID3:"));
        QCOMPARE(Control<QLabel>(&window, "Label0dB")->text(), QStringLiteral("0dB"));
        QCOMPARE(Control<QLabel>(&window, "PanelVolume")->text(), QStringLiteral("0.0dB"));
        QCOMPARE(Control<QLineEdit>(&window, "EditBitrate")->text(), QString());
        // TabSheetFrame is the page at index 1 of PageControlTrim.
        QCOMPARE(Control<QTabWidget>(&window, "PageControlTrim")->tabText(1),
                 QStringLiteral("trame"));
        QCOMPARE(Control<QGroupBox>(&window, "GroupBoxFadeIn")->toolTip(),
                 QStringLiteral("Fondu au début"));
        // Untouched where the file says nothing.
        QCOMPARE(Control<QLabel>(&window, "LabelType")->text(), QStringLiteral("Type:"));
        // The name box shows the no-file message, so it takes the file's MessageStrings0 without
        // being translated itself.
        QCOMPARE(Control<QLineEdit>(&window, "EditName")->text(),
                 QStringLiteral("- aucun fichier -"));

        QWidget* options = windows.Options.get();
        QCOMPARE(options->windowTitle(), QStringLiteral("Préférences"));
        QCOMPARE(Control<QCheckBox>(options, "CheckBoxCleanup")->text(),
                 QStringLiteral("Nettoyer"));
        QCOMPARE(Control<QLabel>(options, "LabelCleanup")->text(), QStringLiteral("Explication"));
        // Items in quotes hold blanks; a list shorter than the group's leaves the others, a
        // longer one changes no choice of the setting.
        RadioGroup* aggressivity = Control<RadioGroup>(options, "RadioGroupTrimAggressivity");
        // The quoted item "a b" keeps its blank. The group keeps all three buttons, and the third
        // keeps its English text because the list had only two items.
        QCOMPARE(aggressivity->Count(), 3);
        QCOMPARE(aggressivity->Item(0)->text(), QStringLiteral("a b"));
        QCOMPARE(aggressivity->Item(1)->text(), QStringLiteral("c"));
        QCOMPARE(aggressivity->Item(2)->text(), QStringLiteral("very aggressive"));
        RadioGroup* cueSplit = Control<RadioGroup>(options, "RadioGroupCueSplit");
        // The unquoted "a b,c" is expected to split at the blank as well, giving a, b and c; only
        // the first two fit this two-button group.
        QCOMPARE(cueSplit->Count(), 2);
        QCOMPARE(cueSplit->Item(0)->text(), QStringLiteral("a"));
        QCOMPARE(cueSplit->Item(1)->text(), QStringLiteral("b"));

        QCOMPARE(windows.AdvancedInfo->windowTitle(), QStringLiteral("Infos avancées"));
        QVERIFY(Control<QLabel>(windows.AdvancedInfo.get(), "LabelNumberFH")->text() !=
                QStringLiteral("never"));
        // The empty item between the two commas becomes an empty middle line.
        QCOMPARE(Control<QPlainTextEdit>(windows.About.get(), "MemoDisclaimer")->toPlainText(),
                 QStringLiteral("Première ligne\n\nTroisième"));
        // Each link owns its own copy action, and both must take the translated text.
        for (const char* link : {"UrlLabelMainURL", "Url_email"})
            QCOMPARE(Control<QAction>(Control<QWidget>(windows.About.get(), link), "UrlLabelCopy")
                         ->text(),
                     QStringLiteral("Copier"));

        // The open dialog takes its title; the preview hint outlasts the first activation,
        // which shows the hints of the preview mode.
        window.show();
        // The window is activated so the hints set at activation are in place before the tooltip
        // is checked.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(Control<QPushButton>(&window, "BitBtnTestBegin")->toolTip(),
                 QStringLiteral("Écoute du début"));
        // Triggering Open asks ScriptedDialogs, which records each open dialog's title.
        Control<QAction>(&window, "MenuOpen")->trigger();
        QCOMPARE(dialogs.OpenTitles, QStringList({QStringLiteral("Ouvrir un fichier MP3")}));
    }

    // A file whose name has no language suffix still replaces texts, then fails; a missing file
    // changes nothing.
    void failuresOfLoading()
    {
        ScriptedDialogs dialogs;
        MainWindow window(dialogs);
        const std::string before = TemplateText(window);
        const fs::path missing = m_program / "Missing.Zefrin.ini";
        // A missing file gives "<path> not found", and the template text stays exactly as before.
        QCOMPARE(
            Text(test::ErrorText([&] { window.Translation().LoadLanguageFile(missing.string()); })),
            Text(missing.string() + " not found"));
        QCOMPARE(Text(TemplateText(window)), Text(before));

        const fs::path odd = m_program / "Deutsch.lang";
        // The ".lang" suffix names no language, so the texts are applied first and the load then
        // fails.
        test::WriteFileText(odd, "[FormMain]\nMenuOpen=Ö&ffnen\n");
        QCOMPARE(
            Text(test::ErrorText([&] { window.Translation().LoadLanguageFile(odd.string()); })),
            QStringLiteral("Unknown extension"));
        QCOMPARE(Control<QAction>(&window, "MenuOpen")->text(), QStringLiteral("Ö&ffnen"));
        // After that failure the current language is empty.
        QCOMPARE(Text(window.Translation().CurrentLanguage()), QString());
    }

    // An empty file changes no text; every window takes the main window's font.
    void emptyFileGivesTheMainWindowsFont()
    {
        ScriptedDialogs dialogs;
        MainWindow window(dialogs);
        const std::string before = TemplateText(window);
        QFont mainFont = window.font();
        // A font set on the main window before loading is the font that every window is expected
        // to take.
        mainFont.setFamily(QStringLiteral("Main Family"));
        mainFont.setPointSize(11);
        window.setFont(mainFont);
        const fs::path path = m_program / "Empty.Zefrin.ini";
        test::WriteFileText(path, "");
        window.Translation().LoadLanguageFile(path.string());
        QCOMPARE(Text(window.Translation().CurrentLanguage()), QStringLiteral("Empty"));
        for (QWidget* translated : TranslatedWindows(window)) {
            QCOMPARE(translated->font().family(), QStringLiteral("Main Family"));
            QCOMPARE(translated->font().pointSize(), 11);
        }
        // The Global section may change with the font, so only the text from [FormMain] onwards
        // must match.
        const auto withoutGlobal = [](const std::string& text) {
            return Text(text.substr(text.find("[FormMain]")));
        };
        QCOMPARE(withoutGlobal(TemplateText(window)), withoutGlobal(before));
    }

    void fontsFromTheGlobalSection_data()
    {
        QTest::addColumn<QString>("global");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("size");
        // In the data rows, a size of -1 expects the main window's size, and an empty family
        // expects its family. A size that is not a number, or is beyond reason, counts as missing.
        QTest::newRow("both") << "FontName=Some Sans\nFontSize=13\n"
                              << "Some Sans" << 13;
        QTest::newRow("size missing") << "FontName=Some Sans\n"
                                      << "Some Sans" << -1;
        QTest::newRow("size no number") << "FontName=Some Sans\nFontSize=big\n"
                                        << "Some Sans" << -1;
        QTest::newRow("size beyond reason") << "FontName=Some Sans\nFontSize=100000\n"
                                            << "Some Sans" << -1;
        QTest::newRow("name missing") << "FontSize=12\n" << QString() << 12;
    }
    void fontsFromTheGlobalSection()
    {
        QFETCH(QString, global);
        QFETCH(QString, family);
        QFETCH(int, size);
        ScriptedDialogs dialogs;
        MainWindow window(dialogs);
        const QFont mainFont = window.font();
        const QString expectedFamily = family.isEmpty() ? mainFont.family() : family;
        // QFontInfo gives the resolved point size, which is available even when the window's font
        // was set by pixel size.
        const int expectedSize = size < 0 ? QFontInfo(mainFont).pointSize() : size;
        const fs::path path = m_program / "Fonts.Zefrin.ini";
        test::WriteFileText(path, "[Global]\n" + global.toStdString());
        window.Translation().LoadLanguageFile(path.string());
        for (QWidget* translated : TranslatedWindows(window)) {
            QCOMPARE(translated->font().family(), expectedFamily);
            QCOMPARE(translated->font().pointSize(), expectedSize);
        }
        // Tooltips take the font as well, through QToolTip's application-wide font.
        QCOMPARE(QToolTip::font().family(), expectedFamily);
        QCOMPARE(QToolTip::font().pointSize(), expectedSize);
        // A control with a size of its own keeps it and takes the family.
        auto* name = Control<QLineEdit>(&window, "EditName");
        // EditName has a pixel size of 13 of its own; the file's size must not replace it, but the
        // family must.
        QCOMPARE(name->font().pixelSize(), 13);
        QCOMPARE(name->font().family(), expectedFamily);
    }

    void messageTextsFromTheFile()
    {
        ScriptedDialogs dialogs;
        MainWindow window(dialogs);
        MessageTexts& texts = window.Texts();
        const MessageTexts english;
        const fs::path path = m_program / "Messages.Zefrin.ini";
        // MessageStrings as a list sets texts by position, and its empty items keep the English
        // text; MessageStrings1 sets index 1 alone.
        test::WriteFileText(path, "[FormMain]\n"
                                  "MessageStrings=,,x\n"
                                  "MessageStrings1=y\n"
                                  "MessageDlgErrorMissingFH=\"\"Ligne un\",\"\"\"\n"
                                  "MessageDlg_mp3PROwarning=\n"
                                  "StoppedAtUserRequest=Arrêt demandé\n");
        window.Translation().LoadLanguageFile(path.string());
        QCOMPARE(Text(texts.MessageStrings[0]), Text(english.MessageStrings[0]));
        QCOMPARE(Text(texts.MessageStrings[1]), QStringLiteral("y"));
        QCOMPARE(Text(texts.MessageStrings[2]), QStringLiteral("x"));
        QCOMPARE(Text(texts.MessageStrings[3]), Text(english.MessageStrings[3]));
        // A final pair of quotes gives an empty second line.
        QCOMPARE(texts.MessageDlgErrorMissingFH, std::vector<std::string>({"Ligne un", ""}));
        // An empty value gives an empty list, not the English lines.
        QCOMPARE(texts.MessageDlg_mp3PROwarning, std::vector<std::string>());
        // A message the file does not name keeps its English text.
        QCOMPARE(texts.MessageDlgWarnWhenMissingFH, english.MessageDlgWarnWhenMissingFH);
        QCOMPARE(Text(texts.StoppedAtUserRequest), QStringLiteral("Arrêt demandé"));
        // The engine reads the same texts: the session shares them.
        QCOMPARE(&window.Session().Texts(), &texts);
    }

    // Older files in the 8-bit code page load with their accents.
    void windows1252FileLoads()
    {
        ScriptedDialogs dialogs;
        MainWindow window(dialogs);
        const fs::path path = m_program / "Alt.Zefrin3.ini";
        // CRLF line ends and single bytes that are not UTF-8. The expected texts show D6, C4 and
        // 80 read as Windows-1252 Ö, Ä and €.
        test::WriteFileText(path, "[FormMain]\r\nMenuOpen=\xd6&ffnen\r\nMenuExit=\xc4nde \x80\r\n");
        window.Translation().LoadLanguageFile(path.string());
        QCOMPARE(Control<QAction>(&window, "MenuOpen")->text(), QStringLiteral("Ö&ffnen"));
        QCOMPARE(Control<QAction>(&window, "MenuExit")->text(), QStringLiteral("Ände €"));
        // The older ".Zefrin3.ini" suffix also gives the language's name.
        QCOMPARE(Text(window.Translation().CurrentLanguage()), QStringLiteral("Alt"));
    }

    // Longer captions: every menu item stays in sight with the client area's height kept, and
    // a control after a label moves with the label's width.
    void longerTextsKeepEverythingInSight()
    {
        ScriptedDialogs dialogs;
        MainWindow window(dialogs);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The client area's height before loading, which must stay the same after the longer menu
        // texts.
        const int clientHeight = window.centralWidget()->height();
        const fs::path path = m_program / "Long.Zefrin.ini";
        test::WriteFileText(path, "[FormMain]\n"
                                  "MenuOpen=&Ouvrir un fichier\n"
                                  "MenuSave=&Enregistrer le fichier !\n"
                                  "MenuSaveAs=Enregistrer &sous un autre nom\n"
                                  "MenuClose=&Fermer le fichier\n"
                                  "MenuOptions=O&ptions du programme\n"
                                  "MenuAbout=À &propos du programme\n"
                                  "MenuExit=&Quitter le programme !\n"
                                  "[FormOptions]\n"
                                  "LabelFadeDepth=Quelle profondeur voulez-vous donner aux "
                                  "fondus d'entrée et de sortie ?\n");
        window.Translation().LoadLanguageFile(path.string());
        // QTRY waits for the relayout after the texts change, which the checks below need.
        QTRY_VERIFY(window.menuBar()->width() == window.width());
        QMenuBar* bar = window.menuBar();
        // Every menu item's rectangle must lie inside the bar, with none of them cut off.
        for (QAction* item : bar->actions())
            QVERIFY2(bar->rect().contains(bar->actionGeometry(item)),
                     qPrintable(item->objectName()));
        QCOMPARE(window.centralWidget()->height(), clientHeight);

        OptionsWindow& options = *window.Windows().Options;
        options.show();
        QVERIFY(QTest::qWaitForWindowExposed(&options));
        // Page 4 holds the fade-depth controls, and the page must be current for the label to
        // become visible.
        Control<QTabWidget>(&options, "PageControl")->setCurrentIndex(4);
        auto* label = Control<QLabel>(&options, "LabelFadeDepth");
        auto* list = Control<QComboBox>(&options, "ComboBoxFadeDepth");
        QTRY_VERIFY(label->isVisible());
        // The combo box starts right of the label's right edge, and the label is at least as wide
        // as its text needs.
        QVERIFY(list->geometry().left() > label->geometry().right());
        QVERIFY(label->width() >= label->sizeHint().width());
    }

    // A description that needs more than nine lines is joined into paragraphs the memo wraps
    // by its width, with a scroll bar.
    void longAboutDescriptionIsRewrapped()
    {
        ScriptedDialogs dialogs;
        MainWindow window(dialogs);
        auto* memo = Control<QPlainTextEdit>(window.Windows().About.get(), "MemoDescription");
        const fs::path path = m_program / "Wrap.Zefrin.ini";
        // Twelve items with two empty ones, more than nine lines. Empty items become paragraph
        // breaks, other items are joined with blanks, and the outer blanks are trimmed.
        test::WriteFileText(path, "[FormAbout]\nMemoDescription=\"  Un,deux,trois,quatre,cinq,\"\","
                                  "six,sept,huit,neuf,\"\",dix  \"\n");
        window.Translation().LoadLanguageFile(path.string());
        QCOMPARE(memo->toPlainText(),
                 QStringLiteral("Un deux trois quatre cinq\n\nsix sept huit neuf\n\ndix"));
        // A joined description gets a scroll bar that is always shown.
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

        // Four lines fit, so they are kept one per line and the scroll bar is turned off again.
        test::WriteFileText(path, "[FormAbout]\nMemoDescription=Un,deux,\"\",trois\n");
        window.Translation().LoadLanguageFile(path.string());
        QCOMPARE(memo->toPlainText(), QStringLiteral("Un\ndeux\n\ntrois"));
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    // Shift+F12 writes the template into the program's writable folder, keeping the other keys
    // of a file already there.
    void shiftF12WritesTheEnglishTemplate()
    {
        ScriptedDialogs dialogs;
        MainWindow window(dialogs);
        const fs::path path = m_program / "English.Zefrin.ini";
        // A file already there, with a section of its own and an old MenuOpen text.
        test::WriteFileText(path, "[Notes]\nTranslator=someone\n[FormMain]\nMenuOpen=old\n");
        QTest::keyClick(&window, Qt::Key_F12, Qt::ShiftModifier);
        const LanguageFile file = LanguageFile::Load(path);
        // The key is updated, the Notes section is kept, and sections that were missing are added.
        QCOMPARE(file.Read("FormMain", "MenuOpen"), std::optional<std::string>("&Open"));
        QCOMPARE(file.Read("Notes", "Translator"), std::optional<std::string>("someone"));
        QCOMPARE(file.Read("FormAbout", "Caption"), std::optional<std::string>("About"));
        // Success shows no message box.
        QVERIFY(dialogs.Boxes.isEmpty());

        // A file that cannot be written (a folder has its name): the error is shown.
        fs::remove(path);
        // A folder under the file's name makes the write fail.
        fs::create_directory(path);
        QTest::keyClick(&window, Qt::Key_F12, Qt::ShiftModifier);
        // One critical box is shown, and its text names the path.
        QCOMPARE(dialogs.Boxes.size(), 1);
        QCOMPARE(dialogs.Boxes[0].Icon, QMessageBox::Critical);
        QVERIFY2(dialogs.Boxes[0].Text.contains(QString::fromStdString(path.string())),
                 qPrintable(dialogs.Boxes[0].Text));
    }

    void shippedTranslationIsComplete_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("French") << "French";
        QTest::newRow("German") << "German";
    }
    void shippedTranslationIsComplete()
    {
        QFETCH(QString, language);
        ScriptedDialogs dialogs;
        MainWindow window(dialogs);
        const std::string path =
            ShippedTranslationsFolder() + language.toStdString() + ".Zefrin.ini";
        const LanguageFile translation = LanguageFile::Load(path);
        int compared = 0;
        // The font stays the desktop's: a translation names none.
        for (const IniFile::Entry& entry : IniFile::FromText(TemplateText(window)).Entries()) {
            // Skipped as said above, so a translation needs no font keys.
            if (entry.Section == "Global")
                continue;
            const QString where = Text(entry.Section + "/" + entry.Key);
            const std::optional<std::string> translated =
                translation.Read(entry.Section, entry.Key);
            // Every key of the template must exist in the translation.
            QVERIFY2(translated.has_value(), qPrintable(where + " is missing"));
            const QString english = Text(entry.Value);
            // A value with letters must differ from the English one unless it is in
            // SameInEveryLanguage. Each "%s" must survive, so an English text with two needs two
            // in the translation.
            if (HasLetters(english) && !SameInEveryLanguage.contains(english))
                QVERIFY2(Text(*translated) != english, qPrintable(where + " is left in English"));
            if (english.contains(QLatin1String("%s")))
                QVERIFY2(Text(*translated).count(QLatin1String("%s")) ==
                             english.count(QLatin1String("%s")),
                         qPrintable(where + " lost a %s"));
            ++compared;
        }
        // A lower bound, so a template with few keys cannot pass.
        QVERIFY(compared > 250);
        // The file must also load without error and name its language.
        window.Translation().LoadLanguageFile(path);
        QCOMPARE(Text(window.Translation().CurrentLanguage()), language);
    }

    // FindStartupLanguage: which file is applied, from which folder.
    void startupLanguage_data()
    {
        // The columns give the files in the current and program folders, the stored choice, LANG,
        // and the expected MenuOpen text and language. Each file's MenuOpen is its base name, so
        // menuOpen tells which file was applied last.
        QTest::addColumn<QStringList>("currentFiles");
        QTest::addColumn<QStringList>("programFiles");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("menuOpen");
        QTest::addColumn<QString>("language");
        QTest::newRow("no file anywhere")
            << QStringList() << QStringList() << QString() << "C.UTF-8"
            << "&Open" << QString();
        QTest::newRow("current folder before program folder")
            << QStringList({"German.Zefrin.ini"}) << QStringList({"French.Zefrin.ini"}) << QString()
            << "C.UTF-8"
            << "German"
            << "German";
        QTest::newRow("older suffix")
            << QStringList() << QStringList({"Polish.Zefrin3.ini"}) << QString() << "C.UTF-8"
            << "Polish"
            << "Polish";
        QTest::newRow("capital suffix applied, then the next on top")
            << QStringList({"Danish.ZEFRIN.INI"}) << QStringList({"Polish.Zefrin.ini"}) << QString()
            << "C.UTF-8"
            << "Polish"
            << "Polish";
        // With an all-capitals suffix the texts are applied but no language name is kept, so
        // language stays empty.
        QTest::newRow("capital suffix alone stays applied")
            << QStringList({"Danish.ZEFRIN.INI"}) << QStringList() << QString() << "C.UTF-8"
            << "Danish" << QString();
        QTest::newRow("first by name")
            << QStringList() << QStringList({"Swedish.Zefrin.ini", "Polish.Zefrin.ini"})
            << QString() << "C.UTF-8"
            << "Polish"
            << "Polish";
        QTest::newRow("the language chosen last first")
            << QStringList() << QStringList({"Swedish.Zefrin.ini", "Polish.Zefrin.ini"})
            << "Swedish"
            << "C.UTF-8"
            << "Swedish"
            << "Swedish";
        QTest::newRow("locale's shipped translation")
            << QStringList() << QStringList() << QString() << "fr_CA.UTF-8"
            << "&Ouvrir"
            << "French";
        QTest::newRow("a file in a folder before the locale")
            << QStringList() << QStringList({"Polish.Zefrin.ini"}) << QString() << "de_DE.UTF-8"
            << "Polish"
            << "Polish";
        QTest::newRow("chosen shipped translation before the locale")
            << QStringList() << QStringList() << "German"
            << "fr_FR.UTF-8"
            << "Ö&ffnen"
            << "German";
        QTest::newRow("chosen shipped translation before an older file of the folder")
            << QStringList() << QStringList({"Polish.Zefrin.ini"}) << "German"
            << "C.UTF-8"
            << "Ö&ffnen"
            << "German";
        QTest::newRow("chosen file of the current folder first")
            << QStringList({"Danish.Zefrin.ini", "Swedish.Zefrin.ini"}) << QStringList()
            << "Swedish"
            << "C.UTF-8"
            << "Swedish"
            << "Swedish";
        // The stored "../Polish" is not used as a path; the Polish file of the program folder is
        // applied as in "first by name".
        QTest::newRow("a stored name that is no language")
            << QStringList() << QStringList({"Polish.Zefrin.ini"}) << "../Polish"
            << "C.UTF-8"
            << "Polish"
            << "Polish";
        // A stored English choice keeps the built-in texts, so neither the Polish file nor the
        // French locale is applied, and the language stays empty.
        QTest::newRow("English chosen: built-in before older files and the locale")
            << QStringList() << QStringList({"Polish.Zefrin.ini"}) << "English"
            << "fr_FR.UTF-8"
            << "&Open" << QString();
        QTest::newRow("locale without a translation")
            << QStringList() << QStringList() << QString() << "ja_JP.UTF-8"
            << "&Open" << QString();
    }
    void startupLanguage()
    {
        QFETCH(QStringList, currentFiles);
        QFETCH(QStringList, programFiles);
        QFETCH(QString, chosen);
        QFETCH(QString, locale);
        QFETCH(QString, menuOpen);
        QFETCH(QString, language);
        // Each file opens with its own language's name.
        const auto write = [](const fs::path& folder, const QStringList& files) {
            // section('.', 0, 0) takes the text before the first dot, so "German.Zefrin.ini"
            // writes MenuOpen=German.
            for (const QString& file : files)
                test::WriteFileText(
                    folder / file.toStdString(),
                    "[FormMain]\nMenuOpen=" + file.section('.', 0, 0).toStdString() + "\n");
        };
        write(m_current, currentFiles);
        write(m_program, programFiles);
        // The stored choice goes into the user store that MainWindow reads at start-up.
        if (!chosen.isEmpty())
            WriteUserString("Language", chosen.toStdString());
        // Set after init's C.UTF-8, so each row starts from its own locale.
        qputenv("LANG", locale.toUtf8());
        ScriptedDialogs dialogs;
        MainWindow window(dialogs);
        // The start-up language steps run only when asked for, not when the window is built.
        window.ApplyStartupLanguage();
        QCOMPARE(Control<QAction>(&window, "MenuOpen")->text(), menuOpen);
        QCOMPARE(Text(window.Translation().CurrentLanguage()), language);
        // No row shows a message box, not even when nothing is found.
        QVERIFY(dialogs.Boxes.isEmpty());
    }

    // A French desktop starts in French, the messages included.
    void frenchDesktopStartsInFrench()
    {
        qputenv("LANG", "fr_FR.UTF-8");
        ScriptedDialogs dialogs;
        MainWindow window(dialogs);
        window.ApplyStartupLanguage();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The French texts reach the window's controls and also the no-file message in the name
        // box.
        QCOMPARE(Control<QAction>(&window, "MenuOpen")->text(), QStringLiteral("&Ouvrir"));
        QCOMPARE(Control<QGroupBox>(&window, "GroupBoxTrim")->title(),
                 QStringLiteral("Combien voulez-vous couper ?"));
        QCOMPARE(Control<QLineEdit>(&window, "EditName")->text(),
                 QStringLiteral("- aucun fichier ouvert -"));
        QCOMPARE(window.Windows().Options->windowTitle(), QStringLiteral("Options"));
        QCOMPARE(Control<QPushButton>(window.Windows().Options.get(), "ButtonLanguage")->text(),
                 QStringLiteral("Changer de langue"));
    }

    void userLanguageIdFollowsTheEnvironment()
    {
        // LC_MESSAGES takes precedence over LANG, and LC_ALL takes precedence over both. The
        // numbers are the ids this function returns for each locale.
        qputenv("LANG", "de_DE.UTF-8");
        QCOMPARE(UserLanguageId(), 7);
        qputenv("LC_MESSAGES", "fr_FR.UTF-8");
        QCOMPARE(UserLanguageId(), 12);
        qputenv("LC_ALL", "en_GB.UTF-8");
        QCOMPARE(UserLanguageId(), 9);
        // "12" is not a locale, so the call gives the error "Invalid country code".
        qputenv("LC_ALL", "12");
        QCOMPARE(Text(test::ErrorText([] { UserLanguageId(); })),
                 QStringLiteral("Invalid country code"));
    }

    // The starts are counted; the sixth start of a user whose language is not English shows
    // the hint once.
    void languageHint_data()
    {
        // -1 leaves no counter stored; otherwise the value is written before the start.
        QTest::addColumn<int>("storedCount"); // -1: none stored
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("boxes");
        QTest::addColumn<bool>("opened");
        QTest::newRow("first start") << -1 << "fr_FR.UTF-8"
                                     << "Yes" << 0 << false;
        QTest::newRow("fifth start") << 4 << "fr_FR.UTF-8"
                                     << "Yes" << 0 << false;
        QTest::newRow("sixth start, yes") << 5 << "fr_FR.UTF-8"
                                          << "Yes" << 1 << true;
        QTest::newRow("sixth start, no") << 5 << "de_DE.UTF-8"
                                         << "No" << 1 << false;
        QTest::newRow("sixth start in English") << 5 << "en_US.UTF-8"
                                                << "Yes" << 0 << false;
        QTest::newRow("seventh start") << 6 << "fr_FR.UTF-8"
                                       << "Yes" << 0 << false;
        QTest::newRow("sixth start, malformed locale") << 5 << "12"
                                                       << "Yes" << 1 << false;
        // 2147483647 is the largest int32_t, and the counter must stay there rather than overflow.
        QTest::newRow("at the top of the count") << 2147483647 << "fr_FR.UTF-8"
                                                 << "Yes" << 0 << false;
    }
    void languageHint()
    {
        QFETCH(int, storedCount);
        QFETCH(QString, locale);
        QFETCH(QString, answer);
        QFETCH(int, boxes);
        QFETCH(bool, opened);
        if (storedCount >= 0)
            WriteUserInteger("LocaleMessageCounter", storedCount);
        qputenv("LANG", locale.toUtf8());
        ScriptedDialogs dialogs;
        // The one answer ScriptedDialogs gives to the hint's box.
        dialogs.MessageAnswers.push_back(answer == QLatin1String("Yes") ? QMessageBox::Yes
                                                                        : QMessageBox::No);
        QList<QUrl> openedUrls;
        UserSettingsStore store;
        // The last argument collects the URLs that would be opened instead of opening them.
        ShowLanguageHint(&store, dialogs, nullptr, [&](const QUrl& url) { openedUrls << url; });
        // The counter grows by one per start, with none stored counting as 0; for example 5
        // becomes 6, the sixth start, which shows the box. At 2147483647 it stays.
        QCOMPARE(UserSettingsStore().ReadInteger(SettingsSection, "LocaleMessageCounter", -1),
                 storedCount == 2147483647 ? storedCount : std::max(storedCount, 0) + 1);
        QCOMPARE(dialogs.Boxes.size(), boxes);
        // A malformed locale still shows one box, but that box holds the error text instead of the
        // hint.
        if (boxes > 0 && locale != QLatin1String("12")) {
            QCOMPARE(dialogs.Boxes[0].Icon, QMessageBox::Information);
            QCOMPARE(dialogs.Boxes[0].Buttons, QMessageBox::Yes | QMessageBox::No);
            QCOMPARE(dialogs.Boxes[0].Text,
                     QStringLiteral("Zefrin is available in many languages (Hungarian, Japanese, "
                                    "Polish, German, French, Italian, Russian, Spanish, Czech, "
                                    "Chinese, Bulgarian, Swedish...)\n\nDo you want more "
                                    "information (you will need Internet access) ?"));
        } else if (boxes > 0) {
            QCOMPARE(dialogs.Boxes[0].Text, QStringLiteral("Invalid country code."));
        }
        // Only a "Yes" to the real hint opens the translations page.
        QCOMPARE(openedUrls, opened ? QList<QUrl>({QUrl(QString::fromLatin1(TranslationsPageUrl))})
                                    : QList<QUrl>());
    }
};

QTEST_MAIN(LanguageTest)
#include "LanguageTest.moc"
