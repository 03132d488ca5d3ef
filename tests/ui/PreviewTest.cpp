// The preview buttons with the internal player on a real sound server: a PulseAudio server of
// this test's own with a null sink, whose monitor is recorded while the clips play. What is
// heard must be the decoded frames of the clip, and the buttons must follow the playback.
#include "SoundServerSupport.h"
#include "UiTestSupport.h"
#include "audio/OverviewLevels.h"
#include "platform/Mp3FrameDecoder.h"
#include "platform/ProgramPaths.h"
#include "platform/UserSettingsStore.h"
#include "session/EditSession.h"
#include "settings/SettingsTable.h"
#include "support/TestSupport.h"
#include "ui/MainWindow.h"
#include "ui/OverviewStrip.h"

#include <QAction>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <memory>

using namespace zefrin;
using zefrin::test::Control;
using zefrin::test::ScriptedDialogs;

namespace {

// The samples of one decoded Layer III frame at 44.1 kHz.
constexpr size_t FrameSamples = 1152;

// The same file opened by the engine alone: where its frames lie.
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

bool Silent(const std::vector<int16_t>& samples, size_t from)
{
    return std::all_of(samples.begin() + long(std::min(from, samples.size())), samples.end(),
                       [](int16_t sample) { return sample == 0; });
}

} // namespace

class PreviewTest : public QObject
{
    Q_OBJECT

  private:
    std::unique_ptr<test::TempDir> m_folder;
    std::unique_ptr<test::ScopedUserSettings> m_userSettings;
    std::unique_ptr<test::SoundServer> m_server;
    std::unique_ptr<Reference> m_reference;
    std::filesystem::path m_song;
    int m_frames = 0;

    std::unique_ptr<MainWindow> OpenWindow(ScriptedDialogs& dialogs)
    {
        auto window = test::ShowMainWindow(dialogs, [](MainWindow& shown) {
            // Nothing of these tests may reach the desktop's player.
            shown.SetUrlOpener([](const QUrl& url) { QFAIL(qPrintable(url.toString())); });
        });
        test::OpenThroughMenu(*window, dialogs, m_song);
        return window;
    }

    static void SetTrim(MainWindow& window, int begin, int end)
    {
        Control<QSpinBox>(&window, "SpinEdit_F_begin")->setValue(begin);
        Control<QSpinBox>(&window, "SpinEdit_F_end")->setValue(end);
    }

    static void WriteUserSetting(const char* name, int32_t value)
    {
        UserSettingsStore store;
        store.WriteInteger(SettingsSection, name, value);
        store.Flush();
    }

    // The source frames first .. first + count - 1 as mpg123 decodes them on their own: what
    // the player must make of the clip.
    std::vector<int16_t> DecodedFrames(int first, int count)
    {
        const StreamModel& model = m_reference->Session.Model();
        const test::Bytes song = test::ReadFileBytes(m_song);
        const uint64_t from = model.Frames[uint32_t(first)].Offset;
        const uint64_t to = model.Frames[uint32_t(first + count - 1)].Offset +
                            model.Frames[uint32_t(first + count - 1)].Length;
        const std::filesystem::path clip = *m_folder / "clip.mp3";
        test::WriteFileBytes(clip, test::Bytes(song.begin() + long(from), song.begin() + long(to)));
        const test::CommandResult decoded =
            test::RunCommand("mpg123 -q -s " + test::ShellQuote(clip.string()));
        if (decoded.ExitCode != 0)
            qWarning("mpg123: %s", decoded.Err.c_str());
        std::vector<int16_t> samples(decoded.Out.size() / 2);
        std::memcpy(samples.data(), decoded.Out.data(), samples.size() * 2);
        return samples;
    }

  private slots:
    void initTestCase()
    {
        m_folder = std::make_unique<test::TempDir>();
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((*m_folder / "data").string()));
        m_server = std::make_unique<test::SoundServer>();
        if (!m_server->Running())
            QSKIP(qPrintable(QStringLiteral("no sound server to play on: ") + m_server->Failure()));
        // A glide on one channel, another tone on the other: no stretch of the clip sounds
        // like any other, so a recorded stretch is found at one place only.
        test::PcmShape shape;
        shape.Seconds = 8.0;
        shape.Frequency = 200.0;
        shape.SweepTo = 3000.0;
        shape.RightFrequency = 330.0;
        m_song = test::MakeMp3(*m_folder, "glide", shape, "-b 128");
        QVERIFY(!m_song.empty());
        m_reference = std::make_unique<Reference>(m_song);
        m_frames = m_reference->Session.Model().Info.FrameCount;
        QVERIFY(m_frames > 250);
    }

    void init() { m_userSettings = std::make_unique<test::ScopedUserSettings>(); }
    void cleanup() { m_userSettings.reset(); }

    // One second (Shift) from the begin point, or up to the end point: the recording holds
    // the clip's frames as the decoder makes them, and the sticky button comes up once the
    // clip has been heard to its end.
    void clipPlaysToItsEnd_data()
    {
        QTest::addColumn<bool>("endButton");
        QTest::addColumn<int>("first"); // the clip's first frame
        QTest::newRow("from the begin point") << false << 60;
        QTest::newRow("up to the end point") << true << m_frames - 40 - 39;
    }
    void clipPlaysToItsEnd()
    {
        QFETCH(bool, endButton);
        QFETCH(int, first);
        ScriptedDialogs dialogs;
        auto window = OpenWindow(dialogs);
        SetTrim(*window, 60, 40);
        window->SetModifierQuery([] { return Qt::ShiftModifier; });
        auto* button =
            Control<QPushButton>(window.get(), endButton ? "BitBtnTestEnd" : "BitBtnTestBegin");

        test::SinkRecorder recorder;
        QVERIFY(recorder.Start());
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(dialogs.Boxes.isEmpty());
        QVERIFY(button->isChecked());
        QCOMPARE(window->PendingPlaybacks(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!button->isChecked(), 10000);
        // 39 frames last 1019 ms: the button came up after them, not before.
        QVERIFY2(clock.elapsed() >= 1000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(window->PendingPlaybacks(), 0);
        QTest::qWait(100);
        const std::vector<int16_t> recording = recorder.Stop();

        const std::vector<int16_t> clip = DecodedFrames(first, 39);
        QCOMPARE(clip.size(), 39 * FrameSamples * 2);
        const std::string missing = test::MissingFromRecording(clip, recording, FrameSamples, 1);
        QVERIFY2(missing.empty(), missing.c_str());
    }

    // While a clip plays, the overview's cursor runs over the clip's frames, left to right, and
    // it is gone once the clip has ended.
    void cursorRunsOverTheOverview()
    {
        ScriptedDialogs dialogs;
        auto window = OpenWindow(dialogs);
        SetTrim(*window, 60, 0);
        window->SetModifierQuery([] { return Qt::ShiftModifier; }); // one second: 39 frames
        auto* strip = Control<OverviewStrip>(window.get(), "PaintBoxOverview");
        const int width = strip->width();
        const int first = ColumnOfFrame(60, width, m_frames);
        const int last = ColumnOfFrame(60 + 38, width, m_frames);
        QVERIFY(last - first > 10);
        const auto cursor = [&] {
            return test::ColumnsDrawnIn(strip->grab().toImage(),
                                        OverviewStrip::PreviewCursorColour());
        };
        QVERIFY(cursor().empty());

        auto* button = Control<QPushButton>(window.get(), "BitBtnTestBegin");
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(button->isChecked());
        QTest::qWait(300);
        const std::vector<int> early = cursor();
        QTest::qWait(400);
        const std::vector<int> later = cursor();
        QCOMPARE(early.size(), size_t(1));
        QCOMPARE(later.size(), size_t(1));
        QVERIFY2(first <= early[0] && early[0] < later[0] && later[0] <= last,
                 qPrintable(QStringLiteral("%1 .. %2: %3, then %4")
                                .arg(first)
                                .arg(last)
                                .arg(early[0])
                                .arg(later[0])));
        QTRY_VERIFY_WITH_TIMEOUT(!button->isChecked(), 10000);
        QTRY_VERIFY(cursor().empty());
    }

    // Released while it plays, the clip stops at once and its end is reported.
    void releasingTheButtonStopsTheClip()
    {
        ScriptedDialogs dialogs;
        auto window = OpenWindow(dialogs);
        SetTrim(*window, 60, 0);
        auto* button = Control<QPushButton>(window.get(), "BitBtnTestBegin");
        test::SinkRecorder recorder;
        QVERIFY(recorder.Start());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(button->isChecked());
        QTest::qWait(400);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!button->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(window->PendingPlaybacks(), 0, 1000);
        QTest::qWait(700);
        const std::vector<int16_t> recording = recorder.Stop();
        // The five-second clip began to play, and nothing was heard after the release.
        const std::string missing =
            test::MissingFromRecording(DecodedFrames(60, 5), recording, FrameSamples, 1);
        QVERIFY2(missing.empty(), missing.c_str());
        QVERIFY(Silent(recording, recording.size() - 44100 / 2 * 2));
    }

    // "]" then "[" (the keys run the handlers): the begin button goes down, the end button
    // comes up, the end clip stops and the begin clip plays; the end clip's late report only
    // counts down and leaves the begin button down.
    void anotherButtonReplacesTheClip()
    {
        ScriptedDialogs dialogs;
        auto window = OpenWindow(dialogs);
        SetTrim(*window, 60, 40);
        auto* begin = Control<QPushButton>(window.get(), "BitBtnTestBegin");
        auto* end = Control<QPushButton>(window.get(), "BitBtnTestEnd");
        test::SinkRecorder recorder;
        QVERIFY(recorder.Start());

        QTest::keyClicks(window.get(), QStringLiteral("]"));
        QVERIFY(end->isChecked());
        QCOMPARE(window->PendingPlaybacks(), 1);
        QTest::qWait(400);
        QTest::keyClicks(window.get(), QStringLiteral("["));
        QVERIFY(begin->isChecked());
        QVERIFY(!end->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(window->PendingPlaybacks(), 1, 1000);
        QTest::qWait(600);
        QVERIFY(begin->isChecked());
        QCOMPARE(window->PendingPlaybacks(), 1);

        QTest::keyClicks(window.get(), QStringLiteral("["));
        QVERIFY(!begin->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(window->PendingPlaybacks(), 0, 1000);
        const std::vector<int16_t> recording = recorder.Stop();
        const int endClip = m_frames - 40 - 192;
        for (const int first : {endClip, 60}) {
            const std::string missing =
                test::MissingFromRecording(DecodedFrames(first, 8), recording, FrameSamples, 1);
            QVERIFY2(missing.empty(), missing.c_str());
        }
    }

    // Without sticky buttons the button comes up at once and the clip plays on.
    void buttonsThatDoNotStayDown()
    {
        WriteUserSetting("CheckBoxStickyPreviewButtons", 0);
        ScriptedDialogs dialogs;
        auto window = OpenWindow(dialogs);
        window->SetModifierQuery([] { return Qt::ShiftModifier; });
        auto* button = Control<QPushButton>(window.get(), "BitBtnTestBegin");
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!button->isChecked());
        QCOMPARE(window->PendingPlaybacks(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(window->PendingPlaybacks(), 0, 10000);
        QVERIFY(dialogs.Boxes.isEmpty());
    }

    // What writes the file or decodes it stops the playback first; so does Close.
    void commandsStopThePlayback_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Save As") << "Save As";
        QTest::newRow("Close") << "Close";
        QTest::newRow("Auto volume") << "Auto volume";
    }
    void commandsStopThePlayback()
    {
        QFETCH(QString, command);
        ScriptedDialogs dialogs;
        auto window = OpenWindow(dialogs);
        auto* button = Control<QPushButton>(window.get(), "BitBtnTestBegin");
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(button->isChecked());
        QCOMPARE(window->PendingPlaybacks(), 1);

        QElapsedTimer clock;
        clock.start();
        if (command == "Save As") {
            dialogs.SaveAnswers.push_back(
                SaveChoice{QString::fromStdString((*m_folder / "saved.mp3").string()), 1});
            Control<QAction>(window.get(), "MenuSaveAs")->trigger();
            QVERIFY(std::filesystem::exists(*m_folder / "saved.mp3"));
        } else if (command == "Close") {
            Control<QAction>(window.get(), "MenuClose")->trigger();
            QVERIFY(!window->Session().IsOpen());
        } else {
            QTest::mouseClick(Control<QPushButton>(window.get(), "ButtonAutoVolume"),
                              Qt::LeftButton);
        }
        QTRY_COMPARE_WITH_TIMEOUT(window->PendingPlaybacks(), 0, 1000);
        QVERIFY(!button->isChecked());
        // Long before the five seconds of the clip.
        QVERIFY(clock.elapsed() < 2000);
        QVERIFY(dialogs.Boxes.isEmpty());
    }
};

QTEST_MAIN(PreviewTest)
#include "PreviewTest.moc"
