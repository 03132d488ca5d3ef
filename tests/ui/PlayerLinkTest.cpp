// The media-player link against players on a private session bus that the test starts itself:
// mpv with its MPRIS plugin, paused at one minute of a fixture, and small players of the test's
// own for the answers mpv never gives (a hanging player, odd positions, several players).
#include "platform/mpris/PlayerLink.h"

#include "UiTestSupport.h"
#include "audio/OverviewLevels.h"
#include "platform/ProgramPaths.h"
#include "platform/UserSettingsStore.h"
#include "support/TestSupport.h"
#include "ui/MainWindow.h"
#include "ui/OverviewStrip.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace zefrin;
using zefrin::test::Control;
using zefrin::test::ScriptedDialogs;

namespace {

const QColor Yellow(255, 255, 0);
const QColor Black(0, 0, 0);
const QString Hint =
    QStringLiteral("Update the trimming point by reading the media player's playback position");
// 60 s of 44.1 kHz MPEG-1 Layer III: 60000 x 44100 / (1152 x 1000) = 2296.875 frames.
constexpr int FrameAtOneMinute = 2296;

// A program the test runs and ends. It gets SIGTERM when the test process dies first, so that
// a crashed test leaves no bus or player behind.
class Child
{
  public:
    // `program` is searched in PATH; `environment` entries ("NAME=value") are added to the
    // test's own. With `readOutput` its standard output can be read line by line; otherwise
    // it goes nowhere, as does its standard error.
    Child(const QString& program, const QStringList& arguments, const QStringList& environment = {},
          bool readOutput = false)
    {
        const QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty())
            return;
        // Everything the child needs is prepared here: after fork only exec-safe calls.
        std::vector<std::string> strings{path.toStdString()};
        for (const QString& argument : arguments)
            strings.push_back(argument.toStdString());
        std::vector<std::string> variables;
        for (const QString& variable : environment)
            variables.push_back(variable.toStdString());
        // The inherited ones after those, unless replaced: the first of a name counts.
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string inherited = *variable;
            const std::string name = inherited.substr(0, inherited.find('=') + 1);
            if (std::none_of(variables.begin(), variables.end(), [&](const std::string& given) {
                    return given.compare(0, name.size(), name) == 0;
                }))
                variables.push_back(inherited);
        }
        std::vector<char*> argv;
        for (std::string& text : strings)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& text : variables)
            envp.push_back(text.data());
        envp.push_back(nullptr);

        int output[2] = {-1, -1};
        if (readOutput && pipe2(output, O_CLOEXEC) != 0)
            return;
        const pid_t parent = getpid();
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(127);
            const int nowhere = open("/dev/null", O_RDWR);
            dup2(readOutput ? output[1] : nowhere, STDOUT_FILENO);
            dup2(nowhere, STDERR_FILENO);
            dup2(nowhere, STDIN_FILENO);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        if (readOutput) {
            close(output[1]);
            m_output = output[0];
        }
    }
    ~Child()
    {
        Stop();
        if (m_output >= 0)
            close(m_output);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return m_pid > 0; }

    // The next line of its output, without the line break; empty when none comes in time.
    std::string ReadLine(int timeoutMilliseconds)
    {
        std::string line;
        QElapsedTimer clock;
        clock.start();
        while (m_output >= 0 && clock.elapsed() < timeoutMilliseconds) {
            pollfd waiting{m_output, POLLIN, 0};
            if (poll(&waiting, 1, 100) <= 0)
                continue;
            char c = 0;
            if (read(m_output, &c, 1) != 1)
                break;
            if (c == '\n')
                return line;
            line += c;
        }
        return {};
    }

    // Ends it and waits until it is gone; one that ignores SIGTERM for 5 s is killed.
    void Stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        QElapsedTimer clock;
        clock.start();
        int status = 0;
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (clock.elapsed() > 5000) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
                break;
            }
            usleep(10000);
        }
        m_pid = -1;
    }

  private:
    pid_t m_pid = -1;
    int m_output = -1;
};

// The session bus of this test process: a dbus-daemon of its own, started before the
// application connects to the bus, so that no player of the user's desktop takes part.
class PrivateBus
{
  public:
    PrivateBus()
        : m_daemon(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--nopidfile"), QStringLiteral("--print-address")},
                   {}, true)
    {
        if (!m_daemon.Started()) {
            m_failure = "dbus-daemon is not installed";
        } else {
            m_address = m_daemon.ReadLine(10000);
            if (m_address.empty())
                m_failure = "dbus-daemon did not start";
        }
        if (m_failure.empty())
            setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    const std::string& Failure() const { return m_failure; }
    QString Address() const { return QString::fromStdString(m_address); }

  private:
    Child m_daemon;
    std::string m_address;
    std::string m_failure;
};

PrivateBus* Bus = nullptr;

// What one player of the test's own answers. Position holds the value of the Position
// property; an invalid QVariant leaves the property out.
struct FakeAnswers
{
    enum class Answering { Everything, NotThePosition, Nothing };
    QString Name;
    QString Status;
    QVariant Position;
    QString Url;
    Answering Answers = Answering::Everything;
};

// A player of the test's own: it owns its name on a connection of its own and answers the
// property requests of org.mpris.MediaPlayer2.Player as FakeAnswers say, or never.
class FakePlayer final : public QDBusVirtualObject
{
  public:
    explicit FakePlayer(const FakeAnswers& answers)
        : m_answers(answers)
        , m_connectionName(QStringLiteral("fake player ") + answers.Name)
    {
        QDBusConnection connection =
            QDBusConnection::connectToBus(Bus->Address(), m_connectionName);
        m_registered =
            connection.isConnected() &&
            connection.registerVirtualObject(QStringLiteral("/org/mpris/MediaPlayer2"), this) &&
            connection.registerService(answers.Name);
    }
    // Leaves the bus: its name goes, and with it every question still waiting for it.
    void Close()
    {
        QDBusConnection connection(m_connectionName);
        connection.unregisterService(m_answers.Name);
        connection.unregisterObject(QStringLiteral("/org/mpris/MediaPlayer2"));
        QDBusConnection::disconnectFromBus(m_connectionName);
    }
    bool Registered() const { return m_registered; }
    // The property requests it was sent so far.
    int Requests() const { return m_requests; }

    QString introspect(const QString&) const override { return {}; }

    // The answers never change after construction, so the bus's thread may read them.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString member = message.member();
        if (message.interface() != QLatin1String("org.freedesktop.DBus.Properties") ||
            message.arguments().value(0).toString() !=
                QLatin1String("org.mpris.MediaPlayer2.Player"))
            return false;
        const bool position = member == QLatin1String("Get") &&
                              message.arguments().value(1).toString() == QLatin1String("Position");
        ++m_requests;
        if (m_answers.Answers == FakeAnswers::Answering::Nothing ||
            (position && m_answers.Answers == FakeAnswers::Answering::NotThePosition))
            return true; // taken, never answered
        if (position) {
            connection.send(
                m_answers.Position.isValid()
                    ? message.createReply(QVariant::fromValue(QDBusVariant(m_answers.Position)))
                    : message.createErrorReply(QDBusError::InvalidArgs,
                                               QStringLiteral("No such property")));
            return true;
        }
        if (member != QLatin1String("GetAll"))
            return false;
        QVariantMap properties;
        properties.insert(QStringLiteral("PlaybackStatus"), m_answers.Status);
        QVariantMap metadata;
        if (!m_answers.Url.isEmpty())
            metadata.insert(QStringLiteral("xesam:url"), m_answers.Url);
        properties.insert(QStringLiteral("Metadata"), metadata);
        if (m_answers.Position.isValid())
            properties.insert(QStringLiteral("Position"), m_answers.Position);
        connection.send(message.createReply(QVariant::fromValue(properties)));
        return true;
    }

  private:
    FakeAnswers m_answers;
    QString m_connectionName;
    bool m_registered = false;
    std::atomic<int> m_requests = 0;
};

// The test's own players run in a thread of their own, as another program's would: a click
// that waits for an answer without an event loop must not wait for the test itself.
class FakePlayers
{
  public:
    FakePlayers() { m_thread.start(); }
    ~FakePlayers()
    {
        for (const std::unique_ptr<FakePlayer>& player : m_players)
            player->Close();
        m_thread.quit();
        m_thread.wait();
    }
    bool Add(const FakeAnswers& answers)
    {
        auto player = std::make_unique<FakePlayer>(answers);
        player->moveToThread(&m_thread);
        const bool registered = player->Registered();
        m_players.push_back(std::move(player));
        return registered;
    }
    const FakePlayer& operator[](size_t index) const { return *m_players[index]; }

  private:
    QThread m_thread;
    std::vector<std::unique_ptr<FakePlayer>> m_players;
};

// The names of the MPRIS players on the bus now.
QStringList PlayerNames()
{
    QStringList names = QDBusConnection::sessionBus().interface()->registeredServiceNames();
    names.removeIf([](const QString& name) { return !name.startsWith(PlayerLink::NamePrefix); });
    return names;
}

// mpv paused at one minute of `file`, with the MPRIS plugin that mpv loads by itself.
class Mpv
{
  public:
    Mpv(const std::filesystem::path& file, const std::filesystem::path& home)
        : m_process(QStringLiteral("mpv"),
                    {QStringLiteral("--ao=null"), QStringLiteral("--no-video"),
                     QStringLiteral("--idle=no"), QStringLiteral("--pause"),
                     QStringLiteral("--start=60"), QStringLiteral("--no-terminal"),
                     QString::fromStdString(file.string())},
                    // No configuration of the user's, only the system's, which loads the
                    // MPRIS plugin: an empty home of its own.
                    {QStringLiteral("HOME=") + QString::fromStdString(home.string()),
                     QStringLiteral("XDG_CONFIG_HOME=") + QString::fromStdString(home.string())})
    {
    }
    bool Started() const { return m_process.Started(); }
    // Waits until mpv is on the bus and has reached one minute; its bus name, or empty.
    QString WaitUntilPaused()
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000) {
            const QStringList names = PlayerNames();
            for (const QString& name : names) {
                if (!name.startsWith(PlayerLink::NamePrefix + QLatin1String("mpv")))
                    continue;
                QDBusMessage get = QDBusMessage::createMethodCall(
                    name, QStringLiteral("/org/mpris/MediaPlayer2"),
                    QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
                get << QStringLiteral("org.mpris.MediaPlayer2.Player")
                    << QStringLiteral("Position");
                const QDBusMessage reply = QDBusConnection::sessionBus().call(get);
                const qlonglong position =
                    reply.arguments().value(0).value<QDBusVariant>().variant().toLongLong();
                if (position >= 59'000'000)
                    return name;
            }
            QTest::qWait(50);
        }
        return {};
    }
    void Stop() { m_process.Stop(); }

  private:
    Child m_process;
};

QColor Caption(QPushButton* button)
{
    return button->palette().color(QPalette::Active, QPalette::ButtonText);
}

// Pixels of the button as drawn that are close to `colour`.
int PixelsDrawnIn(QPushButton* button, const QColor& colour)
{
    const QImage image = button->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) < 40 &&
                std::abs(pixel.green() - colour.green()) < 40 &&
                std::abs(pixel.blue() - colour.blue()) < 40)
                ++count;
        }
    return count;
}

} // namespace

Q_DECLARE_METATYPE(FakeAnswers)

class PlayerLinkTest : public QObject
{
    Q_OBJECT

  private:
    std::unique_ptr<test::TempDir> m_fixtures;
    std::unique_ptr<test::ScopedUserSettings> m_userSettings;
    std::filesystem::path m_minute; // 70 s, with a space and an accent in its name
    std::filesystem::path m_short;
    std::unique_ptr<Mpv> m_mpv;

    // mpv paused at one minute of m_minute, started when none runs. Empty when it is ready,
    // else why it cannot be.
    QString StartMpv()
    {
        if (!m_mpv) {
            m_mpv = std::make_unique<Mpv>(m_minute, *m_fixtures / "mpv-home");
            if (!m_mpv->Started()) {
                m_mpv.reset();
                return QStringLiteral("mpv is not installed");
            }
        }
        if (m_mpv->WaitUntilPaused().isEmpty())
            return QStringLiteral("mpv did not appear on the session bus at one minute of its "
                                  "file (is mpv-mpris installed?)");
        return {};
    }

    std::unique_ptr<MainWindow> ShowWindow(ScriptedDialogs& dialogs)
    {
        return test::ShowMainWindow(dialogs);
    }

    static void Open(MainWindow& window, ScriptedDialogs& dialogs,
                     const std::filesystem::path& file)
    {
        test::OpenThroughMenu(window, dialogs, file);
        QVERIFY(window.Session().IsOpen());
    }

    static int Frames(MainWindow& window, const char* name)
    {
        return Control<QSpinBox>(&window, name)->value();
    }

  private slots:
    void initTestCase()
    {
        if (!Bus->Failure().empty())
            QSKIP(Bus->Failure().c_str());
        m_fixtures = std::make_unique<test::TempDir>();
        std::filesystem::create_directory(*m_fixtures / "mpv-home");
        test::PcmShape shape;
        shape.Seconds = 70.0;
        shape.Channels = 1;
        const std::filesystem::path encoded = test::MakeMp3(*m_fixtures, "minute", shape, "-b 64");
        QVERIFY(!encoded.empty());
        m_minute = *m_fixtures / "une minute é.mp3";
        std::filesystem::rename(encoded, m_minute);
        shape.Seconds = 3.0;
        m_short = test::MakeMp3(*m_fixtures, "short", shape, "-b 64");
        QVERIFY(!m_short.empty());
    }
    void cleanupTestCase() { m_mpv.reset(); }

    // Every test starts from an empty per-user store of its own.
    void init() { m_userSettings = std::make_unique<test::ScopedUserSettings>(); }
    void cleanup() { m_userSettings.reset(); }

    // The poll and the position, against players whose answers the test chooses.
    void pollChoosesAPlayer_data()
    {
        using Answering = FakeAnswers::Answering;
        QTest::addColumn<QList<FakeAnswers>>("players");
        QTest::addColumn<QString>("chosen"); // empty: none playing
        QTest::addColumn<QString>("url");
        QTest::addColumn<qint64>("milliseconds"); // -1: no position

        const QString a = PlayerLink::NamePrefix + QStringLiteral("a");
        const QString b = PlayerLink::NamePrefix + QStringLiteral("b");
        const QString url = QStringLiteral("file:///music/a%20b.mp3");
        const qlonglong minute = 60'000'000;
        QTest::newRow("no player") << QList<FakeAnswers>{} << QString() << QString() << -1LL;
        QTest::newRow("stopped") << QList<FakeAnswers>{{a, "Stopped", minute, url}} << QString()
                                 << QString() << -1LL;
        QTest::newRow("paused") << QList<FakeAnswers>{{a, "Paused", minute, url}} << a << url
                                << 60000LL;
        QTest::newRow("microseconds truncated")
            << QList<FakeAnswers>{{a, "Playing", qlonglong(1'999'999), {}}} << a << QString()
            << 1999LL;
        QTest::newRow("playing before paused")
            << QList<FakeAnswers>{{a, "Paused", qlonglong(1'000'000), url},
                                  {b, "Playing", qlonglong(2'000'000), {}}}
            << b << QString() << 2000LL;
        QTest::newRow("negative position")
            << QList<FakeAnswers>{{a, "Paused", qlonglong(-5'000), url}} << a << url << -1LL;
        QTest::newRow("no position")
            << QList<FakeAnswers>{{a, "Paused", QVariant(), url}} << a << url << -1LL;
        QTest::newRow("position not a number")
            << QList<FakeAnswers>{{a, "Paused", QStringLiteral("60000000"), url}} << a << url
            << -1LL;
        QTest::newRow("position never answered")
            << QList<FakeAnswers>{{a, "Paused", minute, url, Answering::NotThePosition}} << a << url
            << -1LL;
        QTest::newRow("a silent player is absent")
            << QList<FakeAnswers>{{a, "Playing", minute, url, Answering::Nothing},
                                  {b, "Paused", qlonglong(3'000'000), {}}}
            << b << QString() << 3000LL;
        QTest::newRow("not a player's name")
            << QList<FakeAnswers>{{QStringLiteral("org.example.Player"), "Playing", minute, url}}
            << QString() << QString() << -1LL;
    }
    void pollChoosesAPlayer()
    {
        QFETCH(QList<FakeAnswers>, players);
        QFETCH(QString, chosen);
        QFETCH(QString, url);
        QFETCH(qint64, milliseconds);
        m_mpv.reset();
        FakePlayers fakes;
        for (const FakeAnswers& answers : players)
            QVERIFY(fakes.Add(answers));

        PlayerLink link;
        QSignalSpy polled(&link, &PlayerLink::polled);
        link.Poll();
        QVERIFY(link.Polling());
        QVERIFY(polled.wait(2000));
        QVERIFY(!link.Polling());
        QCOMPARE(link.Playing(), !chosen.isEmpty());
        QCOMPARE(link.Player(), chosen);
        QCOMPARE(link.TrackUrl(), url);

        QElapsedTimer clock;
        clock.start();
        const std::optional<int64_t> position = link.PositionMilliseconds();
        QCOMPARE(position.value_or(-1), milliseconds);
        // A player that never answers keeps the window waiting for the timeout, not for the
        // bus's default of 25 s.
        QVERIFY(clock.elapsed() < 1000);
    }

    // A poll still waiting for a silent player is not started again; that player counts as
    // absent.
    void pollWaitingIsNotDoubled()
    {
        m_mpv.reset();
        FakePlayers fakes;
        QVERIFY(fakes.Add({PlayerLink::NamePrefix + QStringLiteral("Hang"),
                           "Playing",
                           0LL,
                           {},
                           FakeAnswers::Answering::Nothing}));
        PlayerLink link;
        QSignalSpy polled(&link, &PlayerLink::polled);
        link.Poll();
        QTest::qWait(50);
        QVERIFY(link.Polling());
        link.Poll();
        link.Poll();
        QTRY_VERIFY(!link.Polling());
        QTest::qWait(PlayerLink::AnswerTimeout * 2);
        QCOMPARE(polled.count(), 1);
        QCOMPARE(fakes[0].Requests(), 1);
        QVERIFY(!link.Playing());
    }

    // mpv paused at one minute of the opened file: yellow captions, and the buttons take the
    // frame playing there as the begin or the end trimming point.
    void mpvPositionBecomesTrimmingPoints()
    {
        if (const QString unavailable = StartMpv(); !unavailable.isEmpty())
            QSKIP(qPrintable(unavailable));
        ScriptedDialogs dialogs;
        auto window = ShowWindow(dialogs);
        auto* begin = Control<QPushButton>(window.get(), "BitBtnWinAmpGetTrimBegin");
        auto* end = Control<QPushButton>(window.get(), "BitBtnWinAmpGetTrimEnd");
        // Without a file the window does not poll.
        QTest::qWait(700);
        QCOMPARE(Caption(begin), Black);

        Open(*window, dialogs, m_minute);
        const int frameCount = window->Session().Model().Info.FrameCount;
        QVERIFY(frameCount > FrameAtOneMinute);
        QTRY_COMPARE(Caption(begin), Yellow);
        QCOMPARE(Caption(end), Yellow);
        QVERIFY(PixelsDrawnIn(begin, Yellow) > 0);
        QCOMPARE(PixelsDrawnIn(begin, Black), 0);
        // The overview shows where mpv is: one column, that of its frame.
        auto* strip = Control<OverviewStrip>(window.get(), "PaintBoxOverview");
        const auto cursor = [strip] {
            return test::ColumnsDrawnIn(strip->grab().toImage(),
                                        OverviewStrip::PlayerCursorColour());
        };
        QCOMPARE(cursor(),
                 std::vector<int>{ColumnOfFrame(FrameAtOneMinute, strip->width(), frameCount)});
        // mpv plays the opened file: the plain hint.
        QCOMPARE(begin->toolTip(), Hint);
        QCOMPARE(end->toolTip(), Hint);

        QTest::mouseClick(begin, Qt::LeftButton);
        QCOMPARE(Frames(*window, "SpinEdit_F_begin"), FrameAtOneMinute);
        QCOMPARE(Frames(*window, "SpinEdit_F_duration"), frameCount - FrameAtOneMinute);
        QTest::mouseClick(end, Qt::LeftButton);
        QCOMPARE(Frames(*window, "SpinEdit_F_end"), frameCount - FrameAtOneMinute);
        QCOMPARE(Frames(*window, "SpinEdit_F_endP"), FrameAtOneMinute);
        QCOMPARE(Frames(*window, "SpinEdit_F_duration"), 0);
        QCOMPARE(window->Session().Trim().Value(TrimValue::Begin), FrameAtOneMinute);
        QVERIFY(dialogs.Boxes.isEmpty());

        // Closed: no poll, black captions, no cursor.
        Control<QAction>(window.get(), "MenuClose")->trigger();
        QCOMPARE(Caption(begin), Black);
        QVERIFY(cursor().empty());
    }

    // The hint names the player's file when it is not the opened one; the position still
    // applies, within the opened file's limits.
    void hintNamesAnotherFile_data()
    {
        QTest::addColumn<QString>("opened");
        QTest::addColumn<bool>("another");
        QTest::newRow("the same file") << QStringLiteral("une minute é.mp3") << false;
        QTest::newRow("the same file through a link") << QStringLiteral("link.mp3") << false;
        QTest::newRow("a copy") << QStringLiteral("copy.mp3") << true;
        QTest::newRow("a shorter file") << QStringLiteral("short.mp3") << true;
    }
    void hintNamesAnotherFile()
    {
        QFETCH(QString, opened);
        QFETCH(bool, another);
        if (const QString unavailable = StartMpv(); !unavailable.isEmpty())
            QSKIP(qPrintable(unavailable));
        const std::filesystem::path link = *m_fixtures / "link.mp3";
        const std::filesystem::path copy = *m_fixtures / "copy.mp3";
        if (!std::filesystem::exists(link))
            std::filesystem::create_symlink(m_minute.filename(), link);
        if (!std::filesystem::exists(copy))
            std::filesystem::copy_file(m_minute, copy);

        ScriptedDialogs dialogs;
        auto window = ShowWindow(dialogs);
        Open(*window, dialogs, *m_fixtures / opened.toStdString());
        auto* begin = Control<QPushButton>(window.get(), "BitBtnWinAmpGetTrimBegin");
        QTRY_COMPARE(Caption(begin), Yellow);
        const QString expected =
            another ? Hint + QStringLiteral("\nThe player plays another file: une minute é.mp3")
                    : Hint;
        QCOMPARE(begin->toolTip(), expected);
        QCOMPARE(Control<QPushButton>(window.get(), "BitBtnWinAmpGetTrimEnd")->toolTip(), expected);
        if (another) {
            // In the language of the language file, at the next poll.
            window->Translation().LoadLanguageFile(ShippedTranslationsFolder() +
                                                   "German.Zefrin.ini");
            QTRY_VERIFY(begin->toolTip().endsWith(
                QStringLiteral("\nDer Player spielt eine andere Datei: une minute é.mp3")));
            window->Translation().LoadBuiltInEnglish();
            QTRY_COMPARE(begin->toolTip(), expected);
        }

        const int frameCount = window->Session().Model().Info.FrameCount;
        QTest::mouseClick(begin, Qt::LeftButton);
        QCOMPARE(Frames(*window, "SpinEdit_F_begin"), std::min(FrameAtOneMinute, frameCount));
    }

    // mpv quits: a click before the next poll changes nothing (the trimming points never jump
    // to the beginning or the end); the next poll turns the captions black.
    void playerThatQuitChangesNothing()
    {
        if (const QString unavailable = StartMpv(); !unavailable.isEmpty())
            QSKIP(qPrintable(unavailable));
        ScriptedDialogs dialogs;
        auto window = ShowWindow(dialogs);
        Open(*window, dialogs, m_minute);
        auto* begin = Control<QPushButton>(window.get(), "BitBtnWinAmpGetTrimBegin");
        auto* end = Control<QPushButton>(window.get(), "BitBtnWinAmpGetTrimEnd");
        QTRY_COMPARE(Caption(begin), Yellow);
        Control<QSpinBox>(window.get(), "SpinEdit_F_begin")->setValue(100);
        Control<QSpinBox>(window.get(), "SpinEdit_F_end")->setValue(50);

        auto* timer = Control<QTimer>(window.get(), "Timer");
        timer->stop();
        m_mpv->Stop();
        m_mpv.reset();
        QTRY_VERIFY(PlayerNames().isEmpty());
        QCOMPARE(Caption(begin), Yellow); // as of the last poll
        QTest::mouseClick(begin, Qt::LeftButton);
        QTest::mouseClick(end, Qt::LeftButton);
        QCOMPARE(Frames(*window, "SpinEdit_F_begin"), 100);
        QCOMPARE(Frames(*window, "SpinEdit_F_end"), 50);

        timer->start();
        QTRY_COMPARE(Caption(begin), Black);
        QCOMPARE(Caption(end), Black);
        QCOMPARE(PixelsDrawnIn(begin, Yellow), 0);
        QVERIFY(PixelsDrawnIn(begin, Black) > 0);
        QTest::mouseClick(begin, Qt::LeftButton);
        QTest::mouseClick(end, Qt::LeftButton);
        QCOMPARE(Frames(*window, "SpinEdit_F_begin"), 100);
        QCOMPARE(Frames(*window, "SpinEdit_F_end"), 50);
    }

    // A player that never answers costs every poll the timeout, but the window keeps running
    // meanwhile and the player that answers is still found.
    void hangingPlayerDoesNotBlockTheWindow()
    {
        if (const QString unavailable = StartMpv(); !unavailable.isEmpty())
            QSKIP(qPrintable(unavailable));
        FakePlayers fakes;
        QVERIFY(fakes.Add({PlayerLink::NamePrefix + QStringLiteral("Hang"),
                           "Playing",
                           0LL,
                           {},
                           FakeAnswers::Answering::Nothing}));
        ScriptedDialogs dialogs;
        auto window = ShowWindow(dialogs);

        // The longest the event loop went without running a 10 ms timer.
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setInterval(10);
        connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, clock.elapsed() - last);
            last = clock.elapsed();
        });
        auto* link = window->findChild<PlayerLink*>(QStringLiteral("PlayerLink"));
        QVERIFY(link != nullptr);
        QSignalSpy polled(link, &PlayerLink::polled);
        Open(*window, dialogs, m_minute);
        last = clock.elapsed();
        ticker.start();
        QTRY_VERIFY_WITH_TIMEOUT(polled.count() >= 3, 10000);
        ticker.stop();
        QVERIFY2(longest < PlayerLink::AnswerTimeout,
                 qPrintable(QStringLiteral("the window stood still for %1 ms").arg(longest)));

        auto* begin = Control<QPushButton>(window.get(), "BitBtnWinAmpGetTrimBegin");
        QCOMPARE(Caption(begin), Yellow);
        QTest::mouseClick(begin, Qt::LeftButton);
        QCOMPARE(Frames(*window, "SpinEdit_F_begin"), FrameAtOneMinute);
    }
};

// The private bus comes first: the application's connection to the session bus must find its
// address already set.
int main(int argc, char** argv)
{
    PrivateBus bus;
    Bus = &bus;
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    PlayerLinkTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "PlayerLinkTest.moc"
