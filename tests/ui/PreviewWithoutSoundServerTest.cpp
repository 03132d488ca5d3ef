// The preview buttons on a machine without a sound server, and with the external player: the
// fallback questions, the clips the files receive, the alternating file names, the error
// texts, and the files going away again.
#include "SoundServerSupport.h"
#include "UiTestSupport.h"
#include "platform/Mp3FrameDecoder.h"
#include "platform/ProgramPaths.h"
#include "platform/UserSettingsStore.h"
#include "session/EditSession.h"
#include "settings/SettingsTable.h"
#include "support/TestSupport.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QtTest>

#include <cmath>
#include <filesystem>
#include <memory>

using namespace zefrin;
using zefrin::test::Control;
using zefrin::test::ScriptedDialogs;

namespace fs = std::filesystem;

namespace {

const QString FailedText =
    QStringLiteral("The preview failed - the playback output might be busy, or your system might "
                   "be missing the ACM MP3 decoder.\nDo you want to try to use an external player "
                   "instead?\n");
const QString LayerQuestion =
    QStringLiteral("The internal player can only be used for layer III files.\n\nDo you want to "
                   "use the external player instead?\n");

double Rms(const std::vector<int16_t>& samples)
{
    double sum = 0;
    for (const int16_t sample : samples)
        sum += double(sample) * sample;
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

} // namespace

class PreviewWithoutSoundServerTest : public QObject
{
    Q_OBJECT

  private:
    std::unique_ptr<test::TempDir> m_folder;
    std::unique_ptr<test::ScopedUserSettings> m_userSettings;
    fs::path m_data; // where the preview files go
    fs::path m_layer3;
    fs::path m_layer2;
    int m_frames = 0;
    QList<QUrl> m_opened; // what the external player was given

    fs::path PreviewFile(const char* name) const { return m_data / name; }

    std::unique_ptr<MainWindow> OpenWindow(ScriptedDialogs& dialogs, const fs::path& file)
    {
        auto window = test::ShowMainWindow(dialogs, [this](MainWindow& shown) {
            shown.SetUrlOpener([this](const QUrl& url) { m_opened << url; });
        });
        test::OpenThroughMenu(*window, dialogs, file);
        return window;
    }

    static void WriteUserSetting(const char* name, int32_t value)
    {
        UserSettingsStore store;
        store.WriteInteger(SettingsSection, name, value);
        store.Flush();
    }

    static QUrl UrlOf(const fs::path& file)
    {
        return QUrl::fromLocalFile(QString::fromStdString(file.string()));
    }

    static void Click(MainWindow& window, const char* button)
    {
        QTest::mouseClick(Control<QPushButton>(&window, button), Qt::LeftButton);
    }

  private slots:
    void initTestCase()
    {
        m_folder = std::make_unique<test::TempDir>();
        m_data = *m_folder / "data";
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(m_data.string()));
        // The name is fixed at its first use, for the whole run.
        QCOMPARE(PreviewFilePath(), (m_data / "Zefrin.preview.mp3").string());
        test::UseNoSoundServer(*m_folder);

        test::PcmShape shape;
        shape.Seconds = 10.0;
        shape.Amplitude = 2000; // room for 12 dB more
        m_layer3 = test::MakeMp3(*m_folder, "tone", shape, "-b 128");
        QVERIFY(!m_layer3.empty());
        shape.Seconds = 3.0;
        test::WritePcmWav(*m_folder / "tone2.wav", shape);
        m_layer2 =
            test::EncodeWithTwolame(*m_folder / "tone2.wav", *m_folder / "tone2.mp2", "-b 192");
        QVERIFY(!m_layer2.empty());

        MessageTexts texts;
        NullEventPump pump;
        AgreeingQuestions questions;
        EditSession session(DefaultSettings(), texts, pump, std::make_unique<Mp3FrameDecoder>());
        session.Open(m_layer3.string(), questions);
        m_frames = session.Model().Info.FrameCount;
        QVERIFY(m_frames > 380);
    }

    void init()
    {
        m_userSettings = std::make_unique<test::ScopedUserSettings>();
        m_opened.clear();
        fs::remove_all(m_data);
        fs::create_directories(m_data);
    }
    void cleanup() { m_userSettings.reset(); }

    // The internal player cannot start: the user is asked, and Yes plays the clip through the
    // external player at once and from then on; the choice is not stored. Consecutive clips
    // alternate between two files.
    void failedPlaybackOffersTheExternalPlayer_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }
    void failedPlaybackOffersTheExternalPlayer()
    {
        QFETCH(bool, yes);
        ScriptedDialogs dialogs;
        auto window = OpenWindow(dialogs, m_layer3);
        auto* button = Control<QPushButton>(window.get(), "BitBtnTestBegin");
        dialogs.MessageAnswers.push_back(yes ? QMessageBox::Yes : QMessageBox::No);
        Click(*window, "BitBtnTestBegin");

        QCOMPARE(dialogs.Boxes.size(), 1);
        QCOMPARE(dialogs.Boxes[0].Icon, QMessageBox::Critical);
        QCOMPARE(dialogs.Boxes[0].Title, QStringLiteral("Zefrin"));
        QCOMPARE(dialogs.Boxes[0].Text, FailedText);
        QCOMPARE(dialogs.Boxes[0].Buttons, QMessageBox::Yes | QMessageBox::No);
        QVERIFY(!button->isChecked());
        QCOMPARE(window->PendingPlaybacks(), 0);
        if (!yes) {
            QVERIFY(m_opened.isEmpty());
            QVERIFY(window->Settings().RadioGroupPreviewMode != 0);
            QVERIFY(!fs::exists(PreviewFile("Zefrin.preview.mp3")));
            return;
        }
        QCOMPARE(m_opened, QList<QUrl>{UrlOf(PreviewFile("Zefrin.preview.mp3"))});
        QCOMPARE(test::FfprobePacketCount(PreviewFile("Zefrin.preview.mp3")), 192L);
        QCOMPARE(window->Settings().RadioGroupPreviewMode, 0);
        QCOMPARE(UserSettingsStore().ReadInteger(SettingsSection, "RadioGroupPreviewMode", 7), 7);

        // The next clips go to the external player without a question, to the other file in
        // turn, so that a player still reading the last one keeps it.
        Click(*window, "BitBtnTestEnd");
        Click(*window, "BitBtnTestBegin");
        QCOMPARE(dialogs.Boxes.size(), 1);
        QCOMPARE(m_opened, (QList<QUrl>{UrlOf(PreviewFile("Zefrin.preview.mp3")),
                                        UrlOf(PreviewFile("Zefrin.preview.alt.mp3")),
                                        UrlOf(PreviewFile("Zefrin.preview.mp3"))}));
        QVERIFY(!Control<QPushButton>(window.get(), "BitBtnTestEnd")->isChecked());
        QVERIFY(!button->isChecked());
    }

    // The internal player takes Layer III streams only: Yes plays a Layer II clip through the
    // external player and keeps that choice for the run; No plays nothing.
    void layerTwoAsksForTheExternalPlayer_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }
    void layerTwoAsksForTheExternalPlayer()
    {
        QFETCH(bool, yes);
        ScriptedDialogs dialogs;
        auto window = OpenWindow(dialogs, m_layer2);
        dialogs.MessageAnswers.push_back(yes ? QMessageBox::Yes : QMessageBox::No);
        Click(*window, "BitBtnTestBegin");
        QCOMPARE(dialogs.Boxes.size(), 1);
        QCOMPARE(dialogs.Boxes[0].Icon, QMessageBox::Question);
        QCOMPARE(dialogs.Boxes[0].Text, LayerQuestion);

        QCOMPARE(dialogs.Boxes[0].Buttons, QMessageBox::Yes | QMessageBox::No);
        QVERIFY(!Control<QPushButton>(window.get(), "BitBtnTestBegin")->isChecked());
        QCOMPARE(window->Settings().RadioGroupPreviewMode == 0, yes);
        if (!yes) {
            QVERIFY(m_opened.isEmpty());
            QVERIFY(!fs::exists(PreviewFile("Zefrin.preview.mp3")));

            // The question comes from the language file like every other text.
            window->Translation().LoadLanguageFile(ShippedTranslationsFolder() +
                                                   "German.Zefrin.ini");
            dialogs.MessageAnswers.push_back(QMessageBox::No);
            Click(*window, "BitBtnTestEnd");
            QCOMPARE(dialogs.Boxes.size(), 2);
            QCOMPARE(
                dialogs.Boxes[1].Text,
                QStringLiteral("Der interne Player kann nur Dateien der Layer III abspielen.\n\n"
                               "Möchten Sie stattdessen den externen Player verwenden?\n"));
            return;
        }
        QCOMPARE(m_opened, QList<QUrl>{UrlOf(PreviewFile("Zefrin.preview.mp3"))});
        // 3 seconds of 1152-sample frames at 44.1 kHz: the whole file is shorter than 5 s.
        QCOMPARE(test::FfprobePacketCount(PreviewFile("Zefrin.preview.mp3")),
                 long(window->Session().Model().Info.FrameCount));
        Click(*window, "BitBtnTestEnd");
        QCOMPARE(dialogs.Boxes.size(), 1);
        QCOMPARE(m_opened.size(), 2);
    }

    // Which frames a clip holds, counted by ffprobe in the file the external player gets.
    // 5 seconds at 44.1 kHz are 192 frames, one second (Shift) 39, one second of added
    // silence 38 whole frames.
    void clipChoice_data()
    {
        QTest::addColumn<bool>("cutPart"); // RadioGroupPreviewPlaysWhat on the second item
        QTest::addColumn<bool>("endButton");
        QTest::addColumn<int>("begin");
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<int>("silence"); // ComboBoxAddSilenceBeginning and ...End
        QTest::addColumn<int>("frames");  // 0: nothing to preview
        const int shortKept = m_frames - 100 - 83;
        QTest::newRow("kept, begin") << false << false << 100 << 0 << false << 0 << 192;
        QTest::newRow("kept, begin, Shift") << false << false << 100 << 0 << true << 0 << 39;
        QTest::newRow("kept, begin, silence") << false << false << 100 << 0 << false << 10 << 230;
        QTest::newRow("kept, end, silence") << false << true << 0 << 100 << false << 10 << 230;
        QTest::newRow("kept part short, begin")
            << false << false << 100 << shortKept << false << 0 << 83;
        QTest::newRow("kept part short, end")
            << false << true << 100 << shortKept << false << 0 << 83;
        QTest::newRow("nothing kept") << false << true << 100 << m_frames - 100 << false << 0 << 0;
        QTest::newRow("cut, begin") << true << false << 300 << 0 << false << 10 << 192;
        QTest::newRow("cut, begin, less than a clip")
            << true << false << 50 << 0 << false << 0 << 50;
        QTest::newRow("cut, begin, nothing cut") << true << false << 0 << 100 << false << 0 << 0;
        QTest::newRow("cut, end") << true << true << 0 << 300 << true << 0 << 39;
        QTest::newRow("cut, end, nothing cut") << true << true << 100 << 0 << false << 0 << 0;
    }
    void clipChoice()
    {
        QFETCH(bool, cutPart);
        QFETCH(bool, endButton);
        QFETCH(int, begin);
        QFETCH(int, end);
        QFETCH(bool, shift);
        QFETCH(int, silence);
        QFETCH(int, frames);
        WriteUserSetting("RadioGroupPreviewMode", 0);
        WriteUserSetting("RadioGroupPreviewPlaysWhat", cutPart ? -1 : 0);
        WriteUserSetting("CheckBoxResetAddSilenceWhenOpen", 0);
        WriteUserSetting("ComboBoxAddSilenceBeginning", silence);
        WriteUserSetting("ComboBoxAddSilenceEnd", silence);
        ScriptedDialogs dialogs;
        auto window = OpenWindow(dialogs, m_layer3);
        window->SetModifierQuery([shift] { return shift ? Qt::ShiftModifier : Qt::NoModifier; });
        Control<QSpinBox>(window.get(), "SpinEdit_F_begin")->setValue(begin);
        Control<QSpinBox>(window.get(), "SpinEdit_F_end")->setValue(end);
        Click(*window, endButton ? "BitBtnTestEnd" : "BitBtnTestBegin");

        QVERIFY(!Control<QPushButton>(window.get(), "BitBtnTestBegin")->isChecked());
        QVERIFY(!Control<QPushButton>(window.get(), "BitBtnTestEnd")->isChecked());
        const fs::path file =
            PreviewFile(cutPart ? "Zefrin.preview.trim.mp3" : "Zefrin.preview.mp3");
        if (frames == 0) {
            QCOMPARE(dialogs.Boxes.size(), 1);
            QCOMPARE(dialogs.Boxes[0].Icon, QMessageBox::Information);
            QCOMPARE(dialogs.Boxes[0].Text, QStringLiteral("Nothing to preview."));
            QCOMPARE(dialogs.Boxes[0].Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
            QVERIFY(m_opened.isEmpty());
            QVERIFY(!fs::exists(file));
            return;
        }
        QVERIFY(dialogs.Boxes.isEmpty());
        QCOMPARE(m_opened, QList<QUrl>{UrlOf(file)});
        QCOMPARE(test::FfprobePacketCount(file), long(frames));
    }

    // Ctrl plays the clip 8 steps (about 12 dB) louder than the amplification bar says.
    void ctrlMakesTheClipLouder()
    {
        WriteUserSetting("RadioGroupPreviewMode", 0);
        ScriptedDialogs dialogs;
        auto window = OpenWindow(dialogs, m_layer3);
        Click(*window, "BitBtnTestBegin");
        window->SetModifierQuery([] { return Qt::ControlModifier; });
        Click(*window, "BitBtnTestBegin");
        QCOMPARE(m_opened.size(), 2);
        const double plain = Rms(test::DecodeWithMpg123(PreviewFile("Zefrin.preview.mp3")));
        const double louder = Rms(test::DecodeWithMpg123(PreviewFile("Zefrin.preview.alt.mp3")));
        QVERIFY(plain > 100);
        // 8 global_gain steps of 1.5 dB: a factor of 4.
        QVERIFY2(std::abs(louder / plain - 4.0) < 0.2, qPrintable(QString::number(louder / plain)));
    }

    // An input/output error of an external preview is shown with " - Preview failed." at its
    // end; nothing is opened.
    void fileErrorsSayThePreviewFailed()
    {
        WriteUserSetting("RadioGroupPreviewMode", 0);
        ScriptedDialogs dialogs;
        auto window = OpenWindow(dialogs, m_layer3);
        // The preview folder is gone, and a file has its name.
        fs::remove_all(m_data);
        test::WriteFileText(m_data, "not a folder");
        Click(*window, "BitBtnTestBegin");
        fs::remove(m_data);
        QCOMPARE(dialogs.Boxes.size(), 1);
        QCOMPARE(dialogs.Boxes[0].Icon, QMessageBox::Critical);
        const QString text = dialogs.Boxes[0].Text;
        QVERIFY2(text.startsWith(QStringLiteral("Can't create destination file - ")),
                 qPrintable(text));
        // A file where the folder should be is no full disk.
        QVERIFY2(text.endsWith(QStringLiteral(" - Preview failed.")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("Is your disk full?")), qPrintable(text));
        QVERIFY(m_opened.isEmpty());
        QVERIFY(!Control<QPushButton>(window.get(), "BitBtnTestBegin")->isChecked());
    }

    // The four preview files go at Close, when the options open, and when the window closes;
    // other files of the folder stay.
    void previewFilesGo_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Close") << "Close";
        QTest::newRow("Options") << "Options";
        QTest::newRow("window closes") << "window closes";
    }
    void previewFilesGo()
    {
        QFETCH(QString, command);
        WriteUserSetting("RadioGroupPreviewMode", 0);
        ScriptedDialogs dialogs;
        auto window = OpenWindow(dialogs, m_layer3);
        Click(*window, "BitBtnTestBegin");
        Click(*window, "BitBtnTestBegin");
        test::WriteFileText(PreviewFile("Zefrin.preview.trim.mp3"), "left by an earlier run");
        test::WriteFileText(PreviewFile("notes.txt"), "the user's");
        QCOMPARE(test::Listing(m_data),
                 (std::vector<std::string>{"Zefrin.preview.alt.mp3", "Zefrin.preview.mp3",
                                           "Zefrin.preview.trim.mp3", "notes.txt"}));
        if (command == "Close")
            Control<QAction>(window.get(), "MenuClose")->trigger();
        else if (command == "Options")
            Control<QAction>(window.get(), "MenuOptions")->trigger();
        else
            QVERIFY(window->close());
        QCOMPARE(test::Listing(m_data), std::vector<std::string>{"notes.txt"});
    }
};

QTEST_MAIN(PreviewWithoutSoundServerTest)
#include "PreviewWithoutSoundServerTest.moc"
