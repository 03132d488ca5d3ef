// The main window as a user meets it: controls by their documented names, files opened through
// the Open menu with the dialogs answered by a script, keys typed into the controls.
#include "ui/MainWindow.h"

#include "UiTestSupport.h"
#include "core/MessageTexts.h"
#include "core/StreamModel.h"
#include "platform/Mp3FrameDecoder.h"
#include "platform/ProgramPaths.h"
#include "platform/UserSettingsStore.h"
#include "session/EditSession.h"
#include "settings/SettingsTable.h"
#include "support/TestSupport.h"
#include "ui/OptionsWindow.h"
#include "ui/RadioGroup.h"
#include "ui/TimeSpin.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <memory>
#include <unistd.h>

using namespace zefrin;
using zefrin::test::Control;
using zefrin::test::OpenThroughMenu;
using zefrin::test::ScriptedDialogs;

namespace {

// The documented controls with their availability classes.
// clang-format off
const std::pair<const char*, int> TaggedControls[] = {
    {"ProgressBar", 0}, {"EditName", 0},
    {"EditBitrate", 0}, {"EditEnding", 0}, {"EditType", 0}, {"EditLength", 0},
    {"EditID3", 0}, {"EditCRC", 0},
    {"LabelBitrate", 0}, {"LabelEnding", 0}, {"LabelType", 0}, {"LabelLength", 0},
    {"LabelID3", 1}, {"LabelCRC", 1}, {"ButtonAdvancedInfo", 4},
    {"TimeSpin_S_begin", 0}, {"TimeSpin_S_end", 0}, {"TimeSpin_S_endP", 0},
    {"TimeSpin_S_Duration", 0},
    {"SpinEdit_F_begin", 0}, {"SpinEdit_F_end", 0}, {"SpinEdit_F_endP", 0},
    {"SpinEdit_F_duration", 0},
    {"LabelBeginTime", 1}, {"LabelEndTime", 1}, {"LabelEndP", 1}, {"LabelDurationTime", 1},
    {"ButtonTrimSilence", 0}, {"BitBtnTestBegin", 0}, {"BitBtnTestEnd", 0},
    {"BitBtnWinAmpGetTrimBegin", 1}, {"BitBtnWinAmpGetTrimEnd", 1}, {"LabelSpaceSaved", 1},
    {"TrackBarAmplification", 2}, {"ButtonAutoVolume", 2}, {"PanelVolume", 2},
    {"PanelVolumeMax", 2}, {"PanelVolumeNormalization", 0},
    {"Label_12dB", 3}, {"Label_6dB", 3}, {"Label0dB", 3}, {"Label6dB", 3}, {"Label12dB", 3},
    {"TrackBarFadeIn", 0}, {"TrackBarFadeOut", 0},
};
// clang-format on

const char* const FrameSpins[] = {"SpinEdit_F_begin", "SpinEdit_F_end", "SpinEdit_F_endP",
                                  "SpinEdit_F_duration"};
const char* const TimeSpins[] = {"TimeSpin_S_begin", "TimeSpin_S_end", "TimeSpin_S_endP",
                                 "TimeSpin_S_Duration"};
const char* const TimeLabels[] = {"LabelBeginTime", "LabelEndTime", "LabelEndP",
                                  "LabelDurationTime"};

// The same file opened by the engine alone, to compare what the window shows with.
struct Reference
{
    explicit Reference(const std::filesystem::path& file)
        : Session(DefaultSettings(), Texts, Pump, std::make_unique<Mp3FrameDecoder>(),
                  FrameTableCapacity)
    {
        Session.Open(file.string(), Questions);
    }
    MessageTexts Texts;
    NullEventPump Pump;
    AgreeingQuestions Questions;
    EditSession Session;
};

// The style option a slider draws with (QSlider keeps initStyleOption to itself).
struct SliderStyleOption : QSlider
{
    using QSlider::initStyleOption;
};

// The characters that reach a control.
class KeyRecorder : public QObject
{
  public:
    QString Seen;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            Seen += static_cast<QKeyEvent*>(event)->text();
        return false;
    }
};

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

  private:
    std::unique_ptr<test::TempDir> m_fixtures;
    std::unique_ptr<test::ScopedUserSettings> m_userSettings;
    std::filesystem::path m_layer3;
    std::filesystem::path m_layer2;
    std::filesystem::path m_notMpeg;
    std::filesystem::path m_tagged;
    std::filesystem::path m_mp3Pro;
    std::filesystem::path m_long;

    std::unique_ptr<MainWindow> ShowWindow(ScriptedDialogs& dialogs)
    {
        return test::ShowMainWindow(dialogs);
    }

    // The window with a copy of the Layer III fixture at `copy` open, for a test that may
    // change the file.
    std::unique_ptr<MainWindow> OpenCopy(ScriptedDialogs& dialogs,
                                         const std::filesystem::path& copy)
    {
        std::filesystem::copy_file(m_layer3, copy);
        auto window = ShowWindow(dialogs);
        OpenThroughMenu(*window, dialogs, copy);
        return window;
    }

    static void WriteUserSetting(const char* name, int32_t value)
    {
        UserSettingsStore store;
        store.WriteInteger(SettingsSection, name, value);
        store.Flush();
    }

  private slots:
    void initTestCase()
    {
        m_fixtures = std::make_unique<test::TempDir>();
        test::PcmShape shape;
        shape.Seconds = 3.0;
        m_layer3 = test::MakeMp3(*m_fixtures, "tone", shape, "-b 128");
        QVERIFY(!m_layer3.empty());
        test::WritePcmWav(*m_fixtures / "tone2.wav", shape);
        m_layer2 =
            test::EncodeWithTwolame(*m_fixtures / "tone2.wav", *m_fixtures / "tone2.mp2", "-b 192");
        QVERIFY(!m_layer2.empty());
        m_notMpeg = *m_fixtures / "notes.mp3";
        test::WriteFileText(m_notMpeg, std::string(4000, 'x'));
        // MPEG-2 at a bitrate a tone leaves mostly unused: taken for mp3PRO.
        m_mp3Pro = test::MakeMp3(*m_fixtures, "pro", shape, "-b 160 --resample 22.05");
        QVERIFY(!m_mp3Pro.empty());
        m_tagged = test::MakeMp3(*m_fixtures, "tagged", shape,
                                 "-b 128 --add-id3v2 --id3v2-latin1 --tt Title --ta Artist");
        QVERIFY(!m_tagged.empty());
        // More frames than the window's fixed table takes: 16,500 frames of 576 samples.
        m_long = *m_fixtures / "long.mp3";
        const test::CommandResult made = test::RunCommand(
            "ffmpeg -v error -f lavfi -i sine=frequency=300:sample_rate=8000:duration=1188 "
            "-ac 1 -c:a libmp3lame -b:a 8k " +
            test::ShellQuote(m_long.string()));
        QCOMPARE(made.ExitCode, 0);
    }

    // Every test starts from an empty per-user store of its own.
    void init() { m_userSettings = std::make_unique<test::ScopedUserSettings>(); }
    void cleanup() { m_userSettings.reset(); }

    void withoutFileEverythingWaits()
    {
        ScriptedDialogs dialogs;
        auto window = ShowWindow(dialogs);
        QCOMPARE(window->objectName(), QStringLiteral("FormMain"));
        // The project's version, as `zefrin --version` gives it; the About window's title too.
        const QString title = QStringLiteral("Zefrin " ZEFRIN_VERSION);
        QCOMPARE(window->windowTitle(), title);
        QCOMPARE(Control<QLabel>(window->Windows().About.get(), "PanelTitle")->text(), title);
        QCOMPARE(Control<QLineEdit>(window.get(), "EditName")->text(),
                 QStringLiteral("- no file opened -"));
        QCOMPARE(Control<QLabel>(window.get(), "LabelSpaceSaved")->text(), QStringLiteral("0.0KB"));
        for (const char* image : {"ImageFadeInBlack", "ImageFadeOutBlack"})
            QVERIFY2(!Control<QWidget>(window.get(), image)->isVisible(), image);
        for (const auto& [name, tag] : TaggedControls) {
            QWidget* control = Control<QWidget>(window.get(), name);
            QVERIFY(control != nullptr);
            QCOMPARE(control->property("tag").toInt(), tag);
            QVERIFY2(control->isEnabled() == (tag == 4), name);
        }
        QVERIFY(Control<QAction>(window.get(), "MenuOpen")->isEnabled());
        for (const char* name : {"MenuSave", "MenuSaveAs", "MenuClose"})
            QVERIFY2(!Control<QAction>(window.get(), name)->isEnabled(), name);
        QVERIFY(!Control<QTimer>(window.get(), "Timer")->isActive());
        // Ctrl+G has no file to make a cue sheet of, Ctrl+U none to split: a beep, nothing
        // else. Shift held with Ctrl changes nothing.
        int beeps = 0;
        for (const Qt::Key key : {Qt::Key_G, Qt::Key_U})
            for (const Qt::KeyboardModifiers held : {Qt::KeyboardModifiers(Qt::ControlModifier),
                                                     Qt::ControlModifier | Qt::ShiftModifier}) {
                QTest::keyClick(window.get(), key, held);
                QCOMPARE(dialogs.Beeps, ++beeps);
            }
        QVERIFY(dialogs.Boxes.isEmpty());
    }

    void openedFileShowsTheEngine_data()
    {
        QTest::addColumn<bool>("layer3");
        QTest::newRow("Layer III") << true;
        QTest::newRow("Layer II") << false;
    }
    void openedFileShowsTheEngine()
    {
        QFETCH(bool, layer3);
        const std::filesystem::path& file = layer3 ? m_layer3 : m_layer2;
        ScriptedDialogs dialogs;
        auto window = ShowWindow(dialogs);
        OpenThroughMenu(*window, dialogs, file);
        QCOMPARE(dialogs.OpenTitles, QStringList{QStringLiteral("Open an MP3 file")});
        QVERIFY(dialogs.Boxes.isEmpty());
        QVERIFY(window->Session().IsOpen());
        // The black fade images pick fades, which only Layer III streams take.
        for (const char* image : {"ImageFadeInBlack", "ImageFadeOutBlack"})
            QVERIFY2(Control<QWidget>(window.get(), image)->isVisible() == layer3, image);

        Reference reference(file);
        const FileInformation& info = reference.Session.Opened().Display;
        const std::pair<const char*, std::string> fields[] = {
            {"EditName", file.filename().string()},
            {"EditBitrate", info.EditBitrate},
            {"EditEnding", info.EditEnding},
            {"EditType", info.EditType},
            {"EditLength", info.EditLength},
            {"EditID3", info.EditID3},
            {"EditCRC", info.EditCRC},
        };
        for (const auto& [name, text] : fields)
            QCOMPARE(Control<QLineEdit>(window.get(), name)->text(), QString::fromStdString(text));

        for (const auto& [name, tag] : TaggedControls) {
            const bool expected = (tag & 2) == 0 || layer3;
            QVERIFY2(Control<QWidget>(window.get(), name)->isEnabled() == expected, name);
        }
        QVERIFY(!Control<QAction>(window.get(), "MenuOpen")->isEnabled());
        for (const char* name : {"MenuSave", "MenuSaveAs", "MenuClose"})
            QVERIFY2(Control<QAction>(window.get(), name)->isEnabled(), name);
        QVERIFY(Control<QTimer>(window.get(), "Timer")->isActive());

        // Close brings back the state without a file.
        Control<QAction>(window.get(), "MenuClose")->trigger();
        QVERIFY(!window->Session().IsOpen());
        for (const auto& [name, tag] : TaggedControls)
            QVERIFY2(Control<QWidget>(window.get(), name)->isEnabled() == (tag == 4), name);
        QVERIFY(Control<QLineEdit>(window.get(), "EditBitrate")->text().isEmpty());
        QVERIFY(Control<QAction>(window.get(), "MenuOpen")->isEnabled());
        QVERIFY(!Control<QTimer>(window.get(), "Timer")->isActive());
    }

    // The spins show what the trimming controls hold after the user's change, the linked
    // values included.
    void trimControlsShowTheSession()
    {
        ScriptedDialogs dialogs;
        auto window = ShowWindow(dialogs);
        OpenThroughMenu(*window, dialogs, m_layer3);
        Reference reference(m_layer3);
        TrimControls& expected = reference.Session.Trim();

        auto compare = [&] {
            for (int i = 0; i < 4; ++i) {
                const TrimValue which = TrimValue(i);
                QCOMPARE(Control<QSpinBox>(window.get(), FrameSpins[i])->value(),
                         expected.Value(which));
                QCOMPARE(Control<TimeSpin>(window.get(), TimeSpins[i])->Value(),
                         int(expected.Seconds(which)));
                QCOMPARE(Control<QLabel>(window.get(), TimeLabels[i])->text(),
                         QString::fromStdString(expected.Label(which)));
            }
            QCOMPARE(Control<QLabel>(window.get(), "LabelSpaceSaved")->text(),
                     QString::fromStdString(reference.Session.State().SpaceSavedText));
        };
        Control<QSpinBox>(window.get(), "SpinEdit_F_begin")->setValue(40);
        expected.SetFrames(TrimValue::Begin, 40);
        compare();
        Control<QSpinBox>(window.get(), "SpinEdit_F_duration")->setValue(50);
        expected.SetFrames(TrimValue::Duration, 50);
        compare();
        Control<TimeSpin>(window.get(), "TimeSpin_S_end")->SetValue(1);
        expected.SetSeconds(TrimValue::End, 1);
        compare();
    }

    void keys()
    {
        // The preview buttons play the part cut away: nothing, while nothing is cut.
        WriteUserSetting("RadioGroupPreviewPlaysWhat", -1);
        ScriptedDialogs dialogs;
        auto window = ShowWindow(dialogs);
        OpenThroughMenu(*window, dialogs, m_layer3);
        const int frames = window->Session().Model().Info.FrameCount;
        auto* begin = Control<QSpinBox>(window.get(), "SpinEdit_F_begin");
        auto* end = Control<QSpinBox>(window.get(), "SpinEdit_F_end");

        // F5 puts the end trimming point onto the begin one.
        begin->setValue(100);
        QTest::keyClick(begin, Qt::Key_F5);
        QCOMPARE(end->value(), frames - 100);
        QCOMPARE(window->Session().Trim().Value(TrimValue::Duration), 0);

        // "+", "-" and "." never reach the focused control; other characters do.
        KeyRecorder recorder;
        begin->installEventFilter(&recorder);
        begin->setFocus();
        begin->selectAll();
        QTest::keyClicks(begin, QStringLiteral("-+.1"));
        begin->removeEventFilter(&recorder);
        QCOMPARE(recorder.Seen, QStringLiteral("1"));
        QTest::keyClick(begin, Qt::Key_Return);
        QCOMPARE(window->Session().Trim().Value(TrimValue::Begin), 1);

        // "[" and "]" press the preview buttons and run their handlers, which find nothing
        // to preview and put the buttons up again; the characters never reach the control.
        begin->setValue(0);
        end->setValue(0);
        const qsizetype boxes = dialogs.Boxes.size();
        recorder.Seen.clear();
        begin->installEventFilter(&recorder);
        QTest::keyClicks(begin, QStringLiteral("[]"));
        begin->removeEventFilter(&recorder);
        QVERIFY(recorder.Seen.isEmpty());
        QCOMPARE(dialogs.Boxes.size(), boxes + 2);
        for (qsizetype i = boxes; i < dialogs.Boxes.size(); ++i)
            QCOMPARE(dialogs.Boxes[i].Text, QStringLiteral("Nothing to preview."));
        QVERIFY(!Control<QPushButton>(window.get(), "BitBtnTestBegin")->isChecked());
        QVERIFY(!Control<QPushButton>(window.get(), "BitBtnTestEnd")->isChecked());
    }

    // Shift+F5 writes every setting to Zefrin.ini in the program folder, Shift+F6 reads it
    // back into the record in force, values out of range brought into it and reported.
    void exportAndImportSettings()
    {
        const std::filesystem::path ini = SettingsExportPath();
        std::filesystem::remove(ini);
        WriteUserSetting("ComboBoxFadeDepth", 2);
        ScriptedDialogs dialogs;
        auto window = ShowWindow(dialogs);
        const SettingsRecord stored = window->Settings();

        // Importing before any export says which file is missing.
        QTest::keyClick(window.get(), Qt::Key_F6, Qt::ShiftModifier);
        QCOMPARE(dialogs.Boxes.size(), 1);
        QCOMPARE(dialogs.Boxes[0].Text, QString::fromStdString(ini.string()) + " not found.");
        QVERIFY(window->Settings() == stored);

        QTest::keyClick(window.get(), Qt::Key_F5, Qt::ShiftModifier);
        QVERIFY(test::ReadFileText(ini).find("ComboBoxFadeDepth=2") != std::string::npos);
        QTest::keyClick(window.get(), Qt::Key_F6, Qt::ShiftModifier);
        QVERIFY(window->Settings() == stored);
        QCOMPARE(dialogs.Boxes.size(), 1);

        // An edited file: the record takes its values; the window is not re-applied.
        std::string text = test::ReadFileText(ini);
        text.replace(text.find("ComboBoxFadeDepth=2"), 19, "ComboBoxFadeDepth=9");
        text.replace(text.find("CheckBoxStayOnTop=0"), 19, "CheckBoxStayOnTop=-1");
        test::WriteFileText(ini, text);
        QTest::keyClick(window.get(), Qt::Key_F6, Qt::ShiftModifier);
        QCOMPARE(window->Settings().ComboBoxFadeDepth, 3);
        QCOMPARE(window->Settings().CheckBoxStayOnTop, -1);
        QVERIFY(!window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(dialogs.Boxes.size(), 2);
        QVERIFY(dialogs.Boxes[1].Text.startsWith("ComboBoxFadeDepth: 9 is out of range"));
        // The session works with the imported record.
        QCOMPARE(window->Session().Settings().ComboBoxFadeDepth, 3);
        std::filesystem::remove(ini);
    }

    // F10 shows the options; Apply puts the edited record in force, stores it, re-applies the
    // window's display options and colours, and reads the open file again only when the trim
    // aggressivity changed.
    void optionsApply()
    {
        ScriptedDialogs dialogs;
        auto window = ShowWindow(dialogs);
        OpenThroughMenu(*window, dialogs, m_layer3);
        QWidget* info = window->Windows().AdvancedInfo.get();
        Control<QPushButton>(window.get(), "ButtonAdvancedInfo")->click();
        QTest::keyClick(window.get(), Qt::Key_F10);
        OptionsWindow* options = window->Windows().Options.get();
        QVERIFY(options->isVisible());
        const uint64_t opened = window->Session().InformationRevision();

        Control<QCheckBox>(options, "CheckBoxStayOnTop")->click();
        Control<QCheckBox>(options, "CheckBox_ColorClassicTheme")->click();
        Control<QPushButton>(options, "BitBtnApply")->click();
        QCOMPARE(window->Settings().CheckBoxStayOnTop, -1);
        QVERIFY(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        const QColor classic(240, 240, 240);
        QCOMPARE(window->palette().color(QPalette::Window), classic);
        QCOMPARE(info->palette().color(QPalette::Window), classic);
        QCOMPARE(window->Session().InformationRevision(), opened);
        {
            UserSettingsStore store;
            QCOMPARE(store.ReadInteger(SettingsSection, "CheckBoxStayOnTop", 0), -1);
        }

        // An aggressivity changed reads the file again, which resets the added silence when
        // the settings say so: the dialog shows the record now in force, nothing pending, and
        // OK puts no older silence back.
        auto* aggressivity = Control<RadioGroup>(options, "RadioGroupTrimAggressivity");
        aggressivity->SetItemIndex(aggressivity->ItemIndex() == 0 ? 1 : 0);
        Control<QCheckBox>(options, "CheckBoxResetAddSilenceWhenOpen")->setChecked(true);
        auto* silence = Control<QComboBox>(options, "ComboBoxAddSilenceBeginning");
        silence->setCurrentIndex(5);
        auto* apply = Control<QPushButton>(options, "BitBtnApply");
        apply->click();
        QVERIFY(dialogs.Boxes.isEmpty());
        QCOMPARE(window->Settings().ComboBoxAddSilenceBeginning, 0);
        QCOMPARE(silence->currentIndex(), 0);
        QVERIFY(!apply->font().bold());
        QCOMPARE(apply->palette().color(QPalette::ButtonText), QColor(Qt::black));
        Control<QPushButton>(options, "ButtonOK")->click();
        QCOMPARE(window->Settings().ComboBoxAddSilenceBeginning, 0);
        QVERIFY(!options->isVisible());
        QVERIFY(window->Session().IsOpen());
        QCOMPARE(window->Session().InformationRevision(), opened + 2); // closed and opened again
        QCOMPARE(window->Session().State().AddSilenceBeginFrames, 0);
        QCOMPARE(window->Settings().RadioGroupTrimAggressivity, aggressivity->ItemIndex());
    }

    // The volume group shows what the session holds after every analysis and every save that
    // keeps the file open; a second Save after Auto changes the file no more.
    void volumeGroupFollowsTheSession()
    {
        WriteUserSetting("CheckBoxCloseAfterSave", 0);
        WriteUserSetting("CheckBoxOverwriteAsk", 0);
        test::TempDir dir;
        const std::filesystem::path song = dir / "song.mp3";
        std::filesystem::copy_file(m_layer3, song);
        ScriptedDialogs dialogs;
        auto window = ShowWindow(dialogs);
        OpenThroughMenu(*window, dialogs, song);
        auto* volumeMax = Control<QLabel>(window.get(), "PanelVolumeMax");
        auto* marker = Control<QWidget>(window.get(), "PanelVolumeNormalization");
        auto* amplification = Control<QSlider>(window.get(), "TrackBarAmplification");
        QCOMPARE(volumeMax->text(), QStringLiteral("?dB"));
        QVERIFY(!marker->isVisible());

        QTest::mouseClick(Control<QPushButton>(window.get(), "ButtonAutoVolume"), Qt::LeftButton);
        QVERIFY(volumeMax->text().startsWith(QLatin1Char('+')));
        QVERIFY(marker->isVisible());
        QVERIFY(amplification->value() > 0);

        Control<QAction>(window.get(), "MenuSave")->trigger();
        QVERIFY(window->Session().IsOpen());
        const test::Bytes once = test::ReadFileBytes(song);
        QCOMPARE(volumeMax->text(), QStringLiteral("?dB"));
        QVERIFY(!marker->isVisible());
        QCOMPARE(amplification->value(), 0);
        Control<QAction>(window.get(), "MenuSave")->trigger();
        QVERIFY(test::ReadFileBytes(song) == once);

        // Ctrl+G's analysis shows its outcome as Auto does, and works on the last file after
        // Close too.
        Control<QAction>(window.get(), "MenuClose")->trigger();
        QTest::keyClick(window.get(), Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(dialogs.Beeps, 0);
        QVERIFY(std::filesystem::exists(dir / "song.cue"));
        QVERIFY(dialogs.Boxes.isEmpty());
    }

    // A cue sheet or track files already there are replaced only after a question answered
    // Yes: one question for the cue sheet, one for all the tracks of a split.
    void cueSheetAndTracksAskBeforeReplacing()
    {
        test::TempDir dir;
        const std::filesystem::path song = dir / "song.mp3";
        std::filesystem::copy_file(m_layer3, song);
        const std::filesystem::path cue = dir / "song.cue";
        const std::string handWritten = "REM written by hand\r\nTITLE \"Mine\"\r\n";
        test::WriteFileText(cue, handWritten);
        ScriptedDialogs dialogs;
        auto window = ShowWindow(dialogs);
        OpenThroughMenu(*window, dialogs, song);
        const QString question = QStringLiteral("The cue sheet \"%1\" already exists. Replace it?")
                                     .arg(QString::fromStdString(cue.string()));

        dialogs.MessageAnswers.push_back(QMessageBox::No);
        QTest::keyClick(window.get(), Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(dialogs.Boxes.size(), 1);
        QCOMPARE(dialogs.Boxes[0].Text, question);
        QCOMPARE(dialogs.Boxes[0].Buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(test::ReadFileText(cue), handWritten);

        dialogs.MessageAnswers.push_back(QMessageBox::Yes);
        QTest::keyClick(window.get(), Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(dialogs.Boxes.size(), 2);
        QVERIFY(test::ReadFileText(cue).find("FILE \"") != std::string::npos);

        // The first split finds an empty folder and asks nothing.
        test::WriteFileText(cue, "FILE \"song.mp3\" MP3\r\n  TRACK 01 AUDIO\r\n"
                                 "    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n"
                                 "    INDEX 01 00:01:00\r\n");
        QTest::keyClick(window.get(), Qt::Key_U, Qt::ControlModifier);
        QCOMPARE(dialogs.Boxes.size(), 2);
        // The trimming controls show the last track's points: it starts at 1 s, frame 38.
        QCOMPARE(Control<QSpinBox>(window.get(), "SpinEdit_F_begin")->value(), 38);
        QCOMPARE(Control<QSpinBox>(window.get(), "SpinEdit_F_end")->value(), 0);
        const std::filesystem::path track = dir / "song" / "01.mp3";
        QVERIFY(std::filesystem::exists(track));
        test::WriteFileText(track, "kept");

        dialogs.MessageAnswers.push_back(QMessageBox::No);
        QTest::keyClick(window.get(), Qt::Key_U, Qt::ControlModifier);
        QCOMPARE(dialogs.Boxes.size(), 3);
        QCOMPARE(dialogs.Boxes[2].Text,
                 QStringLiteral("Track files already in the folder: 01.mp3, 02.mp3. Replace "
                                "them?"));
        QCOMPARE(test::ReadFileText(track), std::string("kept"));

        dialogs.MessageAnswers.push_back(QMessageBox::Yes);
        QTest::keyClick(window.get(), Qt::Key_U, Qt::ControlModifier);
        QCOMPARE(dialogs.Boxes.size(), 4);
        QVERIFY(std::filesystem::file_size(track) > 1000);
    }

    void escape_data()
    {
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<bool>("askBeforeExiting");
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<bool>("fileOpenAfter");
        QTest::addColumn<bool>("visibleAfter");
        QTest::newRow("file open: closes the file") << true << true << true << false << true;
        QTest::newRow("no file: closes the window") << false << false << true << false << false;
        QTest::newRow("no file, asked, Yes") << false << true << true << false << false;
        QTest::newRow("no file, asked, No") << false << true << false << false << true;
    }
    void escape()
    {
        QFETCH(bool, withFile);
        QFETCH(bool, askBeforeExiting);
        QFETCH(bool, answerYes);
        QFETCH(bool, fileOpenAfter);
        QFETCH(bool, visibleAfter);
        if (askBeforeExiting)
            WriteUserSetting("CheckBoxAskBeforeExiting", -1);
        ScriptedDialogs dialogs;
        auto window = ShowWindow(dialogs);
        if (withFile)
            OpenThroughMenu(*window, dialogs, m_layer3);
        dialogs.MessageAnswers.push_back(answerYes ? QMessageBox::Yes : QMessageBox::No);

        QTest::keyClick(Control<QSpinBox>(window.get(), "SpinEdit_F_begin"), Qt::Key_Escape);
        QCOMPARE(window->Session().IsOpen(), fileOpenAfter);
        QCOMPARE(window->isVisible(), visibleAfter);
        const bool asked = askBeforeExiting && !withFile;
        QCOMPARE(dialogs.Boxes.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(dialogs.Boxes[0].Text, QStringLiteral("Do you want to exit Zefrin?"));
            QCOMPARE(dialogs.Boxes[0].Title, QStringLiteral("Zefrin"));
            QCOMPARE(dialogs.Boxes[0].Icon, QMessageBox::NoIcon);
            QCOMPARE(dialogs.Boxes[0].Buttons, QMessageBox::Yes | QMessageBox::No);
        }
    }

    void saveAsWritesTheEditedFile()
    {
        ScriptedDialogs dialogs;
        auto window = ShowWindow(dialogs);
        OpenThroughMenu(*window, dialogs, m_layer3);
        const int frames = window->Session().Model().Info.FrameCount;
        Control<QSpinBox>(window.get(), "SpinEdit_F_begin")->setValue(10);
        Control<QSpinBox>(window.get(), "SpinEdit_F_end")->setValue(5);

        test::TempDir out;
        const std::filesystem::path saved = out / "cut.mp3";
        dialogs.SaveAnswers.push_back(SaveChoice{QString::fromStdString(saved.string()), 1});
        Control<QAction>(window.get(), "MenuSaveAs")->trigger();
        QVERIFY2(dialogs.Boxes.isEmpty(),
                 dialogs.Boxes.isEmpty() ? "" : qPrintable(dialogs.Boxes[0].Text));
        QCOMPARE(dialogs.SaveRequests.size(), 1);
        const ScriptedDialogs::SaveRequest& request = dialogs.SaveRequests[0];
        QCOMPARE(request.DefaultSuffix, QStringLiteral("mp3"));
        QCOMPARE(request.Filter,
                 QStringLiteral("MP3 files (*.mp3)|*.mp3|WAV embedded MP3 files (*.wav)|*.wav"));
        QCOMPARE(request.FilterIndex, 1);
        QVERIFY(request.FileName.endsWith(QStringLiteral(".mp3")));
        // The dialog starts in the opened file's folder, not in the working folder.
        QCOMPARE(QFileInfo(request.FileName).absolutePath(),
                 QFileInfo(QString::fromStdString(m_layer3.string())).absolutePath());

        QVERIFY(std::filesystem::exists(saved));
        Reference reopened(saved);
        QCOMPARE(reopened.Session.Model().Info.FrameCount, frames - 15);
        QCOMPARE(test::FfprobePacketCount(saved), long(frames - 15));
        // Close after saving is on by default: the window is back without a file.
        QCOMPARE(window->Session().IsOpen(), false);
        QVERIFY(Control<QAction>(window.get(), "MenuOpen")->isEnabled());
    }

    // A number typed into a trim field is taken when it is complete (Enter, Tab, a command),
    // not digit by digit: "700" taken as 7 first would move the begin to 7 for good.
    void typedNumbersAreTakenWhole()
    {
        test::TempDir folder;
        test::PcmShape shape;
        shape.Seconds = 20.0;
        const std::filesystem::path song = test::MakeMp3(folder, "song", shape, "-b 128");
        QVERIFY(!song.empty());
        ScriptedDialogs dialogs;
        auto window = ShowWindow(dialogs);
        OpenThroughMenu(*window, dialogs, song);
        const TrimControls& trim = window->Session().Trim();
        const int frames = window->Session().Model().Info.FrameCount;
        QVERIFY(frames > 700);
        auto* begin = Control<QSpinBox>(window.get(), "SpinEdit_F_begin");
        auto* end = Control<QSpinBox>(window.get(), "SpinEdit_F_end");
        auto* endPosition = Control<QSpinBox>(window.get(), "SpinEdit_F_endP");
        const auto type = [](QSpinBox* spin, const QString& digits) {
            spin->setFocus();
            spin->selectAll();
            QTest::keyClicks(spin, digits);
        };

        type(begin, QStringLiteral("300"));
        QCOMPARE(trim.Value(TrimValue::Begin), 0);
        QTest::keyClick(begin, Qt::Key_Return);
        QCOMPARE(trim.Value(TrimValue::Begin), 300);
        type(end, QString::number(frames - 267));
        QTest::keyClick(end, Qt::Key_Tab);
        QCOMPARE(trim.Value(TrimValue::Begin), 267);
        type(endPosition, QStringLiteral("700"));
        QCOMPARE(trim.Value(TrimValue::EndPosition), 267);
        QTest::keyClick(endPosition, Qt::Key_Tab);
        QCOMPARE(trim.Value(TrimValue::Begin), 267);
        QCOMPARE(trim.Value(TrimValue::Duration), 433);

        // The time fields alike: the seconds typed count when the field is left.
        auto* seconds = Control<TimeSpin>(window.get(), "TimeSpin_S_begin")->SecondsField();
        seconds->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(seconds, QStringLiteral("2"));
        QCOMPARE(trim.Seconds(TrimValue::Begin), 6u);
        QTest::keyClick(seconds, Qt::Key_Tab);
        QCOMPARE(trim.Seconds(TrimValue::Begin), 2u);

        // A command reads the value the field shows, typed or not: F5, and Save As.
        type(begin, QStringLiteral("100"));
        QTest::keyClick(begin, Qt::Key_F5);
        QCOMPARE(trim.Value(TrimValue::Begin), 100);
        QCOMPARE(end->value(), frames - 100);
        type(end, QStringLiteral("10"));
        const std::filesystem::path saved = folder / "cut.mp3";
        dialogs.SaveAnswers.push_back(SaveChoice{QString::fromStdString(saved.string()), 1});
        Control<QAction>(window.get(), "MenuSaveAs")->trigger();
        QVERIFY2(dialogs.Boxes.isEmpty(),
                 dialogs.Boxes.isEmpty() ? "" : qPrintable(dialogs.Boxes[0].Text));
        QCOMPARE(test::FfprobePacketCount(saved), long(frames - 110));
    }

    // F5 can set the end onto the begin: nothing of the audio is left, and Save and Save As
    // refuse with a message instead of asking a question whose Yes would destroy the file.
    void saveThatKeepsNoAudioIsRefused()
    {
        WriteUserSetting("CheckBoxOverwriteAsk", -1);
        test::TempDir folder;
        const std::filesystem::path song = folder / "song.mp3";
        ScriptedDialogs dialogs;
        auto window = OpenCopy(dialogs, song);
        const test::Bytes original = test::ReadFileBytes(song);
        auto* begin = Control<QSpinBox>(window.get(), "SpinEdit_F_begin");
        begin->setValue(0);
        QTest::keyClick(begin, Qt::Key_F5);
        QCOMPARE(Control<QSpinBox>(window.get(), "SpinEdit_F_end")->value(),
                 window->Session().Model().Info.FrameCount);

        Control<QAction>(window.get(), "MenuSave")->trigger();
        Control<QAction>(window.get(), "MenuSaveAs")->trigger();
        QCOMPARE(dialogs.Boxes.size(), 2);
        for (const ScriptedDialogs::Box& box : dialogs.Boxes) {
            QCOMPARE(box.Text, QStringLiteral("The trimming points keep no audio frame of the "
                                              "file: nothing was saved."));
            QCOMPARE(box.Icon, QMessageBox::Critical);
            QCOMPARE(box.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        }
        QVERIFY(dialogs.SaveRequests.isEmpty());
        QVERIFY(test::ReadFileBytes(song) == original);
        QCOMPARE(test::Listing(folder.Path()), std::vector<std::string>{"song.mp3"});
        QVERIFY(window->Session().IsOpen());
    }

    // The position and the active trim page come from the per-user store and go back to it.
    void positionAndTrimPagePersist()
    {
        WriteUserSetting("FormMainTop", 20);
        WriteUserSetting("FormMainLeft", -30);
        WriteUserSetting("ControlTrimActivePage", 1);
        {
            ScriptedDialogs dialogs;
            auto window = ShowWindow(dialogs);
            QCOMPARE(window->pos(), QPoint(-30, 20));
            auto* pages = Control<QTabWidget>(window.get(), "PageControlTrim");
            QCOMPARE(pages->currentIndex(), 1);
            pages->setCurrentIndex(0);
            window->move(40, 50);
        }
        UserSettingsStore store;
        QCOMPARE(store.ReadInteger(SettingsSection, "FormMainTop", 0), 50);
        QCOMPARE(store.ReadInteger(SettingsSection, "FormMainLeft", 0), 40);
        QCOMPARE(store.ReadInteger(SettingsSection, "ControlTrimActivePage", -1), 0);
    }

    // At the first start no position is stored: every window stands wholly inside the screen's
    // available area, centred.
    void firstStartCentresTheWindows()
    {
        ScriptedDialogs dialogs;
        auto window = ShowWindow(dialogs);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        SecondaryWindows& windows = window->Windows();
        for (QWidget* shown :
             {static_cast<QWidget*>(window.get()), static_cast<QWidget*>(windows.Options.get()),
              static_cast<QWidget*>(windows.AdvancedInfo.get())}) {
            const QRect frame = shown->frameGeometry();
            QVERIFY2(area.contains(frame), qPrintable(shown->objectName()));
            QVERIFY2(std::abs(frame.center().x() - area.center().x()) <= 1 &&
                         std::abs(frame.center().y() - area.center().y()) <= 1,
                     qPrintable(shown->objectName()));
        }
    }

    // Uncaught errors: a box titled "Zefrin" with the error icon, the text closed by a period
    // unless it ends in a character that sorts before it.
    // The first activation applies the settings that shape the window.
    void firstActivationAppliesTheSettings_data()
    {
        QTest::addColumn<int>("classic");
        QTest::addColumn<int>("onTop");
        QTest::addColumn<int>("amplification");
        QTest::addColumn<QColor>("color");
        QTest::newRow("defaults") << 0 << 0 << 0 << QColor(238, 237, 228);
        QTest::newRow("classic, on top, +3") << -1 << -1 << 3 << QColor(240, 240, 240);
    }
    void firstActivationAppliesTheSettings()
    {
        QFETCH(int, classic);
        QFETCH(int, onTop);
        QFETCH(int, amplification);
        QFETCH(QColor, color);
        WriteUserSetting("CheckBox_ColorClassicTheme", classic);
        WriteUserSetting("CheckBoxStayOnTop", onTop);
        WriteUserSetting("TrackBarDefaultAmplification", amplification);
        ScriptedDialogs dialogs;
        auto window = ShowWindow(dialogs);
        QCOMPARE(window->palette().color(QPalette::Window), color);
        QCOMPARE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop != 0);
        QCOMPARE(Control<QSlider>(window.get(), "TrackBarAmplification")->value(), amplification);
        // The two trim tabs share the page control's width.
        auto* pages = Control<QTabWidget>(window.get(), "PageControlTrim");
        for (int tab = 0; tab < 2; ++tab)
            QCOMPARE(pages->tabBar()->tabRect(tab).width(), pages->width() / 2 - 2);
        // Activating again repeats nothing: the bar keeps a position the user chose.
        Control<QSlider>(window.get(), "TrackBarAmplification")->setValue(-2);
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(window.get(), &activate);
        QCOMPARE(Control<QSlider>(window.get(), "TrackBarAmplification")->value(), -2);
    }

    // Trimming the beginning of an mp3PRO stream warns once per opening, as the setting says.
    void mp3ProWarning_data()
    {
        QTest::addColumn<int>("warn");
        QTest::newRow("warning on") << -1;
        QTest::newRow("warning off") << 0;
    }
    void mp3ProWarning()
    {
        QFETCH(int, warn);
        WriteUserSetting("CheckBoxWarnWhenTrimBeginning_mp3PRO", warn);
        ScriptedDialogs dialogs;
        auto window = ShowWindow(dialogs);
        OpenThroughMenu(*window, dialogs, m_mp3Pro);
        QVERIFY(window->Session().Model().Info.Mp3Pro);
        QCOMPARE(dialogs.Boxes.size(), 0);
        auto* begin = Control<QSpinBox>(window.get(), "SpinEdit_F_begin");
        begin->setValue(10);
        begin->setValue(20);
        QCOMPARE(dialogs.Boxes.size(), warn != 0 ? 1 : 0);
        if (warn != 0) {
            QVERIFY(dialogs.Boxes[0].Text.startsWith(
                QStringLiteral("mp3PRO files are not completely streamable")));
            QCOMPARE(dialogs.Boxes[0].Icon, QMessageBox::Warning);
        }
    }

    // The fade images pick one of four bands; the track bars' hints give the fade length.
    void fadeImagesAndHints()
    {
        ScriptedDialogs dialogs;
        auto window = ShowWindow(dialogs);
        OpenThroughMenu(*window, dialogs, m_layer3);
        const struct
        {
            const char* Image;
            const char* Bar;
            int Y;
            int Position;
            const char* Hint;
        } cases[] = {
            {"ImageFadeInBlack", "TrackBarFadeIn", 30, 22, "7.6s"},
            {"ImageFadeInBlack", "TrackBarFadeIn", 5, 0, "0.0s"},
            {"ImageFadeOutBlack", "TrackBarFadeOut", 40, 32, "20.0s"},
            {"ImageFadeOutBlack", "TrackBarFadeOut", 12, 11, "2.1s"},
        };
        for (const auto& c : cases) {
            auto* image = Control<QLabel>(window.get(), c.Image);
            QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(9, c.Y));
            auto* bar = Control<QSlider>(window.get(), c.Bar);
            QCOMPARE(bar->value(), c.Position);
            QCOMPARE(bar->toolTip(), QString::fromLatin1(c.Hint));
        }
        const EditControls controls = window->Session().Controls();
        QCOMPARE(controls.FadeIn, 0);
        QCOMPARE(controls.FadeOut, 11);
    }

    // The fade bars stand beside the images' bands: no fade at the top, the slowest fade at
    // the bottom; the Up key moves the thumb up, to a shorter fade.
    void fadeBarsPutNoFadeAtTheTop()
    {
        ScriptedDialogs dialogs;
        auto window = ShowWindow(dialogs);
        OpenThroughMenu(*window, dialogs, m_layer3);
        for (const char* name : {"TrackBarFadeIn", "TrackBarFadeOut"}) {
            auto* bar = Control<QSlider>(window.get(), name);
            // Where the style draws the thumb for a position.
            auto thumbY = [bar](int position) {
                bar->setValue(position);
                QStyleOptionSlider option;
                (bar->*(&SliderStyleOption::initStyleOption))(&option);
                return bar->style()
                    ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, bar)
                    .center()
                    .y();
            };
            QVERIFY2(thumbY(0) < bar->height() / 3, name);
            QVERIFY2(thumbY(FadePositionLimit) > bar->height() * 2 / 3, name);
            bar->setValue(16);
            bar->setFocus();
            QTest::keyClick(bar, Qt::Key_Up);
            QCOMPARE(bar->value(), 15);
        }
    }

    // Ctrl+T drops the tags from the next save and brings them back; the figures follow.
    void ctrlTTogglesTheTags()
    {
        ScriptedDialogs dialogs;
        auto window = ShowWindow(dialogs);
        OpenThroughMenu(*window, dialogs, m_tagged);
        auto* saved = Control<QLabel>(window.get(), "LabelSpaceSaved");
        auto* id3 = Control<QLineEdit>(window.get(), "EditID3");
        const QString kept = saved->text();
        QCOMPARE(id3->text(), QStringLiteral("1&2"));
        QTest::keyClick(window.get(), Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(window->Session().Model().TagsKept, 0);
        QCOMPARE(id3->text(), QStringLiteral("no"));
        QVERIFY(saved->text() != kept);
        QCOMPARE(saved->text(), QString::fromStdString(window->Session().State().SpaceSavedText));
        // Ctrl+Shift+T is Ctrl+T.
        QTest::keyClick(window.get(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(window->Session().Model().TagsKept, 1);
        QCOMPARE(id3->text(), QStringLiteral("1&2"));
        QCOMPARE(saved->text(), kept);
    }

    // The Advanced info window shows the opened file, keeps its tag pages through Ctrl+T, is
    // emptied at Close, and "Advanced info..." shows and hides it.
    void advancedInfoFollowsTheFile()
    {
        ScriptedDialogs dialogs;
        auto window = ShowWindow(dialogs);
        QWidget* info = window->Windows().AdvancedInfo.get();
        auto* button = Control<QPushButton>(window.get(), "ButtonAdvancedInfo");
        OpenThroughMenu(*window, dialogs, m_tagged);
        button->click();
        QVERIFY(info->isVisible());
        auto* frames = Control<QLabel>(info, "LabelNumberFH");
        auto* title = Control<QLineEdit>(info, "EditTitleID3v2");
        QCOMPARE(frames->text(), QString::number(window->Session().Model().Info.FrameCount));
        QCOMPARE(title->text(), QStringLiteral("Title"));
        QTest::keyClick(window.get(), Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(title->text(), QStringLiteral("Title"));
        Control<QAction>(window.get(), "MenuClose")->trigger();
        QCOMPARE(frames->text(), QString());
        QCOMPARE(title->text(), QString());
        button->click();
        QVERIFY(!info->isVisible());
    }

    // The window's frame table takes 16,381 frames; with CheckBoxUnlimitedFrameTable it grows
    // with the file.
    void longFiles_data()
    {
        QTest::addColumn<bool>("unlimited");
        QTest::newRow("fixed table") << false;
        QTest::newRow("unlimited table") << true;
    }
    void longFiles()
    {
        QFETCH(bool, unlimited);
        if (unlimited)
            WriteUserSetting("CheckBoxUnlimitedFrameTable", -1);
        ScriptedDialogs dialogs;
        auto window = ShowWindow(dialogs);
        OpenThroughMenu(*window, dialogs, m_long);
        if (!unlimited) {
            QVERIFY(!window->Session().IsOpen());
            QCOMPARE(dialogs.Boxes.size(), 1);
            QVERIFY(dialogs.Boxes[0].Text.startsWith(QStringLiteral("File too big (")));
            return;
        }
        QVERIFY(window->Session().IsOpen());
        const int frames = window->Session().Model().Info.FrameCount;
        QVERIFY(frames > 16381);
        auto* end = Control<QSpinBox>(window.get(), "SpinEdit_F_endP");
        QCOMPARE(end->maximum(), frames);
        QCOMPARE(end->value(), frames);
    }

    // Auto volume: the amplification moves to the proposed step, PanelVolumeMax shows the
    // gain, and the maroon marker stands under the bar, further right the louder the proposal.
    void autoVolume()
    {
        ScriptedDialogs dialogs;
        auto window = ShowWindow(dialogs);
        OpenThroughMenu(*window, dialogs, m_layer3);
        auto* marker = Control<QWidget>(window.get(), "PanelVolumeNormalization");
        QVERIFY(!marker->isVisible());
        Control<QPushButton>(window.get(), "ButtonAutoVolume")->click();
        QCOMPARE(dialogs.Boxes.size(), 0);

        // The same analysis by the engine alone.
        NullEventPump pump;
        const MessageTexts texts;
        EditSession engine(DefaultSettings(), texts, pump, std::make_unique<Mp3FrameDecoder>());
        AgreeingQuestions agree;
        engine.Open(m_layer3.string(), agree, OpeningSteps::None);
        NormalisationResult expected;
        QCOMPARE(int(engine.AutoVolume(&expected)), int(CommandOutcome::Done));

        auto* bar = Control<QSlider>(window.get(), "TrackBarAmplification");
        QCOMPARE(bar->value(), expected.AmplificationPosition);
        QCOMPARE(Control<QLabel>(window.get(), "PanelVolumeMax")->text(),
                 QString::fromStdString(expected.PanelVolumeMax));
        QCOMPARE(marker->isVisible(), expected.MarkerMoved);
        if (expected.MarkerMoved) {
            QVERIFY(marker->x() > bar->x() && marker->x() < bar->geometry().right());
            QVERIFY(marker->y() > bar->geometry().bottom());
            const double share = double(marker->x() - bar->x()) / bar->width();
            const double step = (expected.AmplificationPosition + 8) / 16.0;
            QVERIFY2(std::abs(share - step) < 0.1, qPrintable(QString::number(share)));
        }
    }

    // Esc during the volume analysis of a long file stops it with its message; the file stays
    // open and the window takes commands again.
    void escapeStopsTheAnalysis()
    {
        WriteUserSetting("CheckBoxUnlimitedFrameTable", -1);
        ScriptedDialogs dialogs;
        auto window = ShowWindow(dialogs);
        OpenThroughMenu(*window, dialogs, m_long);
        QVERIFY(window->Session().IsOpen());
        bool busyAtEscape = false;
        // Runs from the event queue that the analysis lets run while it works.
        QTimer::singleShot(0, window.get(), [&] {
            busyAtEscape = window->Session().Busy();
            QTest::keyClick(Control<QPushButton>(window.get(), "ButtonAutoVolume"), Qt::Key_Escape);
        });
        Control<QPushButton>(window.get(), "ButtonAutoVolume")->click();
        QVERIFY(busyAtEscape);
        QCOMPARE(dialogs.Boxes.size(), 1);
        QCOMPARE(dialogs.Boxes[0].Text, QStringLiteral("Stopped at user request."));
        QVERIFY(window->Session().IsOpen());
        QVERIFY(!window->Session().Busy());
        QVERIFY(Control<QAction>(window.get(), "MenuSaveAs")->isEnabled());
    }

    // After opening, missing frame headers are reported as the settings say: the warning
    // when CheckBoxWarnWhenMissingFH is on, else the error text only past 9 of them.
    void missingFrameHeaders_data()
    {
        QTest::addColumn<int>("damaged");
        QTest::addColumn<bool>("warn");
        QTest::addColumn<QString>("shown");
        const QString warning = QStringLiteral(
            "This file has one or more missing frame headers and might be corrupted.\n");
        const QString error = QStringLiteral("This file appears to be seriously corrupted.\n");
        QTest::newRow("5, warning on") << 5 << true << warning;
        QTest::newRow("5, warning off") << 5 << false << QString();
        QTest::newRow("10, warning off") << 10 << false << error;
        QTest::newRow("10, warning on") << 10 << true << warning;
    }
    void missingFrameHeaders()
    {
        QFETCH(int, damaged);
        QFETCH(bool, warn);
        QFETCH(QString, shown);
        WriteUserSetting("CheckBoxWarnWhenMissingFH", warn ? -1 : 0);

        // The fixture with the headers of frames 10, 20, ... overwritten.
        std::vector<uint64_t> offsets;
        {
            NullEventPump pump;
            const MessageTexts texts;
            EditSession reader(DefaultSettings(), texts, pump, std::make_unique<Mp3FrameDecoder>());
            AgreeingQuestions agree;
            reader.Open(m_layer3.string(), agree, OpeningSteps::None);
            QVERIFY(reader.Model().Info.FrameCount > 10 * damaged);
            for (int k = 1; k <= damaged; ++k)
                offsets.push_back(reader.Model().Frames[uint32_t(10 * k)].Offset);
        }
        test::Bytes bytes = test::ReadFileBytes(m_layer3);
        for (const uint64_t offset : offsets)
            std::fill_n(bytes.begin() + std::ptrdiff_t(offset), 4, uint8_t(0));
        const std::filesystem::path damagedFile =
            *m_fixtures / ("damaged" + std::to_string(damaged) + ".mp3");
        test::WriteFileBytes(damagedFile, bytes);

        ScriptedDialogs dialogs;
        auto window = ShowWindow(dialogs);
        // The warning comes over the file it is about: its name, its figures and the trimming
        // controls are shown first.
        QStringList shownUnderBox;
        dialogs.OnBox = [&](const ScriptedDialogs::Box&) {
            shownUnderBox << Control<QLineEdit>(window.get(), "EditName")->text()
                          << Control<QLineEdit>(window.get(), "EditBitrate")->text()
                          << QString::number(
                                 Control<QSpinBox>(window.get(), "SpinEdit_F_end")->isEnabled());
        };
        OpenThroughMenu(*window, dialogs, damagedFile);
        QVERIFY(window->Session().IsOpen());
        QCOMPARE(int(window->Session().Model().Info.MissingHeaderCount), damaged);
        if (!shown.isEmpty())
            QCOMPARE(shownUnderBox,
                     QStringList({QString::fromStdString(damagedFile.filename().string()),
                                  Control<QLineEdit>(window.get(), "EditBitrate")->text(),
                                  QStringLiteral("1")}));
        if (shown.isEmpty()) {
            QCOMPARE(dialogs.Boxes.size(), 0);
            return;
        }
        QCOMPARE(dialogs.Boxes.size(), 1);
        QVERIFY2(dialogs.Boxes[0].Text.startsWith(shown), qPrintable(dialogs.Boxes[0].Text));
        QCOMPARE(dialogs.Boxes[0].Icon, QMessageBox::Warning);
        QCOMPARE(dialogs.Boxes[0].Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    // An opening that fails shows the name of the file it tried and leaves the rest as it was:
    // the trimming controls of the file closed before, the volume group's figure.
    void failedOpeningKeepsTheNameAndTheControls()
    {
        ScriptedDialogs dialogs;
        auto window = ShowWindow(dialogs);
        auto* volumeMax = Control<QLabel>(window.get(), "PanelVolumeMax");
        const QString volumeBefore = volumeMax->text();
        OpenThroughMenu(*window, dialogs, m_long); // more frames than the window's table
        QCOMPARE(dialogs.Boxes.size(), 1);
        QVERIFY2(dialogs.Boxes[0].Text.startsWith(QStringLiteral("File too big")),
                 qPrintable(dialogs.Boxes[0].Text));
        QVERIFY(!window->Session().IsOpen());
        QCOMPARE(Control<QLineEdit>(window.get(), "EditName")->text(), QStringLiteral("long.mp3"));
        QCOMPARE(volumeMax->text(), volumeBefore);

        OpenThroughMenu(*window, dialogs, m_layer3);
        auto* begin = Control<QSpinBox>(window.get(), "SpinEdit_F_begin");
        begin->setValue(10);
        const int frames = begin->maximum();
        Control<QAction>(window.get(), "MenuClose")->trigger();
        const QString closedVolume = volumeMax->text();
        const QString closedBegin = begin->text();
        OpenThroughMenu(*window, dialogs, m_long);
        QCOMPARE(dialogs.Boxes.size(), 2);
        QCOMPARE(Control<QLineEdit>(window.get(), "EditName")->text(), QStringLiteral("long.mp3"));
        QCOMPARE(volumeMax->text(), closedVolume);
        QCOMPARE(begin->maximum(), frames);
        QCOMPARE(begin->text(), closedBegin);
        QVERIFY(!begin->isEnabled());
    }

    // Save in a folder the user may not write names the folder and says where else to save,
    // instead of "Permission denied" about a file the user may write.
    void saveInAReadOnlyFolderNamesTheFolder()
    {
        WriteUserSetting("CheckBoxOverwriteAsk", 0);
        test::TempDir folder;
        const std::filesystem::path song = folder / "song.mp3";
        ScriptedDialogs dialogs;
        auto window = OpenCopy(dialogs, song);
        const test::Bytes original = test::ReadFileBytes(song);
        Control<QSlider>(window.get(), "TrackBarAmplification")->setValue(2);
        // Root writes into any folder but an immutable one.
        const bool root = geteuid() == 0;
        const std::string lock = root ? "chattr +i " + test::ShellQuote(folder.Path().string())
                                      : "chmod 555 " + test::ShellQuote(folder.Path().string());
        if (test::RunCommand(lock).ExitCode != 0)
            QSKIP("the folder cannot be made read-only here");
        Control<QAction>(window.get(), "MenuSave")->trigger();
        test::RunCommand((root ? "chattr -i " : "chmod 755 ") +
                         test::ShellQuote(folder.Path().string()));
        QCOMPARE(dialogs.Boxes.size(), 1);
        const QString text = dialogs.Boxes[0].Text;
        QVERIFY2(text.startsWith(
                     QStringLiteral("Can't change file - the folder \"") +
                     QString::fromStdString(std::filesystem::canonical(folder.Path()).string()) +
                     QStringLiteral("\" must be writable for a safe save")),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Save As")));
        QVERIFY(!text.contains(QStringLiteral("Permission denied")));
        QVERIFY(test::ReadFileBytes(song) == original);
    }

    void errorBoxes()
    {
        ScriptedDialogs dialogs;
        auto window = ShowWindow(dialogs);
        OpenThroughMenu(*window, dialogs, m_notMpeg);
        QVERIFY(!window->Session().IsOpen());
        OpenThroughMenu(*window, dialogs, m_layer3);
        dialogs.SaveAnswers.push_back(SaveChoice{QString::fromStdString(m_layer3.string()), 1});
        Control<QAction>(window.get(), "MenuSaveAs")->trigger();

        const QString expected[] = {
            QStringLiteral("Failed to find a valid MPEG header - this is not an MP3 file!"),
            QStringLiteral("'Save As' cannot overwrite to the source file - use 'Save' instead."),
        };
        QCOMPARE(dialogs.Boxes.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(dialogs.Boxes[i].Text, expected[i]);
            QCOMPARE(dialogs.Boxes[i].Title, QStringLiteral("Zefrin"));
            QCOMPARE(dialogs.Boxes[i].Icon, QMessageBox::Critical);
            QCOMPARE(dialogs.Boxes[i].Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        }
        QVERIFY(window->Session().IsOpen());
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
