// How soon the main window answers a key while the loudness overview decodes a long file in
// the background: the window opens FILE (with the frame table growing with the file), then, as
// long as the decoding runs, another thread posts Up and Down in turn to the focused begin
// frame spin box every 100 ms, as keys from the desktop would arrive, and the time from each
// posting to the spin box's new value is taken. That is the time the window's thread leaves a
// key waiting, whatever the strip's polling and drawing keep it busy with. Prints one line per
// figure, in the words of compare-window-keys.sh, which compares them with their target. The
// settings are read from and saved to a folder of its own, removed at the end.
//   bench-window-keys FILE
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <thread>
#include <time.h>
#include <vector>

namespace {

using namespace zefrin;
using Clock = std::chrono::steady_clock;

constexpr auto KeyInterval = std::chrono::milliseconds(100);
// A key not answered in this time counts as lost.
constexpr auto KeyGiveUp = std::chrono::seconds(5);

// The Open dialog answers FILE; every message box gets OK (or Yes) and is reported.
class AnsweringDialogs final : public Dialogs
{
  public:
    explicit AnsweringDialogs(QString file)
        : m_file(std::move(file))
    {
    }
    std::optional<QString> OpenFileName(QWidget*, const QString&, const QString&,
                                        const QString&) override
    {
        return m_file;
    }
    std::optional<SaveChoice> SaveFileName(QWidget*, const QString&, const QString&, const QString&,
                                           int, const QString&, bool) override
    {
        return std::nullopt;
    }
    QMessageBox::StandardButton Message(QWidget*, QMessageBox::Icon, const QString& title,
                                        const QString& text,
                                        QMessageBox::StandardButtons buttons) override
    {
        std::fprintf(stderr, "message: %s: %s\n", qPrintable(title), qPrintable(text));
        ++Messages;
        return buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::Yes;
    }
    void Beep() override {}

    int Messages = 0;

  private:
    QString m_file;
};

double Milliseconds(const timespec& time)
{
    return double(time.tv_sec) * 1e3 + double(time.tv_nsec) / 1e6;
}

// The keys in flight: one at a time, posted by the typing thread, answered on the window's.
// Beside the time each key waited, the processor time the window's thread spent meanwhile: on
// a busy machine a key may wait for a processor while the window's thread has nothing to do.
class KeyTimes
{
  public:
    // Made on the window's thread.
    KeyTimes() { pthread_getcpuclockid(pthread_self(), &m_windowClock); }

    // Waits until the last key was answered (or given up), then records the new one's posting.
    // False once Finish was called.
    bool Post(QObject* target, Qt::Key key)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, KeyGiveUp, [this] { return !m_posted || m_finished; });
        if (m_finished)
            return false;
        if (m_posted)
            ++m_lost;
        m_posted = Clock::now();
        clock_gettime(m_windowClock, &m_postedCpu);
        const auto stamp = ulong(
            std::chrono::duration_cast<std::chrono::milliseconds>(m_posted->time_since_epoch())
                .count());
        auto* press = new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier);
        press->setTimestamp(stamp);
        auto* release = new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier);
        release->setTimestamp(stamp);
        QCoreApplication::postEvent(target, press);
        QCoreApplication::postEvent(target, release);
        return true;
    }

    // On the window's thread, when the spin box shows a new value.
    void Answered()
    {
        const auto now = Clock::now();
        timespec cpu{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        std::lock_guard lock(m_mutex);
        if (!m_posted)
            return; // a change the window made itself, after the key's own
        m_delays.push_back(std::chrono::duration<double, std::milli>(now - *m_posted).count());
        m_busy.push_back(Milliseconds(cpu) - Milliseconds(m_postedCpu));
        m_posted.reset();
        m_changed.notify_all();
    }

    bool Waiting() const
    {
        std::lock_guard lock(m_mutex);
        return m_posted.has_value();
    }

    void Finish()
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
        m_changed.notify_all();
    }

    // After the typing thread has ended.
    std::vector<double> Delays() const { return m_delays; }
    std::vector<double> Busy() const { return m_busy; }
    int Lost() const { return m_lost + (m_posted ? 1 : 0); }

  private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    clockid_t m_windowClock{};
    std::optional<Clock::time_point> m_posted;
    timespec m_postedCpu{};
    std::vector<double> m_delays;
    std::vector<double> m_busy;
    int m_lost = 0;
    bool m_finished = false;
};

double Percentile(std::vector<double> values, double part)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(part * double(values.size())));
    return values[index];
}

// Runs the event loop until `done` holds or `milliseconds` have passed.
bool WaitFor(const std::function<bool()>& done, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The application, timing each event the window's thread handles from its event loop (the
// outermost dispatch): the slow ones, with what received them, tell where a late key waited.
class TimedApplication final : public QApplication
{
  public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_depth > 0 || QThread::currentThread() != thread())
            return Nested(receiver, event);
        const auto type = event->type();
        const QString name = Describe(receiver);
        const auto start = Clock::now();
        const bool handled = Nested(receiver, event);
        const double milliseconds =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (milliseconds >= SlowEvent)
            m_slow.push_back({milliseconds, int(type), name,
                              std::chrono::duration<double>(start.time_since_epoch()).count()});
        return handled;
    }

    // The slowest events, slowest first.
    void Report() const
    {
        std::vector<Slow> slow = m_slow;
        std::sort(slow.begin(), slow.end(),
                  [](const Slow& a, const Slow& b) { return a.Milliseconds > b.Milliseconds; });
        std::printf("events of %.0f ms or more: %zu\n", SlowEvent, slow.size());
        for (size_t i = 0; i < std::min<size_t>(slow.size(), 8); ++i)
            std::printf("  %.1f ms: event %d to %s, at %.6f s\n", slow[i].Milliseconds,
                        slow[i].Type, qPrintable(slow[i].Receiver), slow[i].Since);
    }

  private:
    struct Slow
    {
        double Milliseconds;
        int Type;
        QString Receiver;
        double Since; // seconds of the steady clock (CLOCK_MONOTONIC), to find it in a profile
    };
    static constexpr double SlowEvent = 20.0;

    bool Nested(QObject* receiver, QEvent* event)
    {
        ++m_depth;
        struct Leave
        {
            int& Depth;
            ~Leave() { --Depth; }
        } leave{m_depth};
        return QApplication::notify(receiver, event);
    }

    static QString Describe(const QObject* receiver)
    {
        QString name = QString::fromLatin1(receiver->metaObject()->className());
        if (!receiver->objectName().isEmpty())
            name += QLatin1Char(' ') + receiver->objectName();
        if (const QObject* parent = receiver->parent())
            name += QStringLiteral(" in ") +
                    QString::fromLatin1(parent->metaObject()->className()) + QLatin1Char(' ') +
                    parent->objectName();
        return name;
    }

    int m_depth = 0;
    std::vector<Slow> m_slow;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench-window-keys FILE\n");
        return 2;
    }
    // Settings of its own: the frame table grows with the file; the window's position is saved
    // there too, not in the user's.
    QTemporaryDir settingsFolder;
    if (!settingsFolder.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    qputenv("XDG_CONFIG_HOME",
            QFile::encodeName(settingsFolder.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(settingsFolder.filePath(QStringLiteral("data"))));
    QDir().mkpath(settingsFolder.filePath(QStringLiteral("config/Zefrin")));
    {
        QFile conf(settingsFolder.filePath(QStringLiteral("config/Zefrin/Zefrin.conf")));
        if (!conf.open(QIODevice::WriteOnly) ||
            conf.write("[Zefrin]\nCheckBoxUnlimitedFrameTable=-1\n") < 0) {
            std::fprintf(stderr, "the settings could not be written\n");
            return 1;
        }
    }

    TimedApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zefrin"));
    const QString file = QApplication::arguments().at(1);
    AnsweringDialogs dialogs(file);
    MainWindow window(dialogs);
    window.show();
    window.activateWindow();
    if (!WaitFor([&] { return window.isActiveWindow(); }, 10000)) {
        std::fprintf(stderr, "the window was not activated\n");
        return 1;
    }

    QElapsedTimer opening;
    opening.start();
    window.findChild<QAction*>(QStringLiteral("MenuOpen"))->trigger();
    const EditSession& session = window.Session();
    if (!session.IsOpen() || dialogs.Messages != 0) {
        std::fprintf(stderr, "%s was not opened\n", qPrintable(file));
        return 1;
    }
    std::printf("frames: %d\n", session.Model().Info.FrameCount);
    std::printf("open: %.1f ms\n", double(opening.nsecsElapsed()) / 1e6);
    if (!session.Overview().Running()) {
        std::fprintf(stderr, "no background decoding after the opening\n");
        return 1;
    }

    auto* spin = window.findChild<QSpinBox*>(QStringLiteral("SpinEdit_F_begin"));
    if (spin == nullptr || !spin->isEnabled()) {
        std::fprintf(stderr, "no begin frame spin box to type into\n");
        return 1;
    }
    spin->setFocus(Qt::OtherFocusReason);
    if (!WaitFor([&] { return QApplication::focusWidget() == spin; }, 5000)) {
        std::fprintf(stderr, "the begin frame spin box did not take the focus\n");
        return 1;
    }

    KeyTimes keys;
    QObject::connect(spin, &QSpinBox::valueChanged, spin, [&] { keys.Answered(); });
    // Up then Down: the begin moves one frame and back.
    std::thread typing([&] {
        for (int index = 0;; ++index) {
            std::this_thread::sleep_for(KeyInterval);
            if (!keys.Post(spin, index % 2 == 0 ? Qt::Key_Up : Qt::Key_Down))
                return;
        }
    });

    const auto decodingStart = Clock::now();
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, &application, [&] {
        if (!session.Overview().Running())
            QCoreApplication::quit();
    });
    watch.start();
    QApplication::exec();
    const double decodingSeconds =
        std::chrono::duration<double>(Clock::now() - decodingStart).count();
    // No key after the decoding; the one in flight is answered before the count ends.
    keys.Finish();
    WaitFor([&] { return !keys.Waiting(); }, 1000);
    typing.join();

    const std::vector<double> delays = keys.Delays();
    std::printf("decoding while typing: %.2f s\n", decodingSeconds);
    std::printf("keys: %zu\n", delays.size());
    std::printf("keys lost: %d\n", keys.Lost());
    if (delays.empty()) {
        std::fprintf(stderr, "no key was answered\n");
        return 1;
    }
    std::printf("key median: %.2f ms\n", Percentile(delays, 0.5));
    std::printf("key p95: %.2f ms\n", Percentile(delays, 0.95));
    std::printf("key max: %.2f ms\n", *std::max_element(delays.begin(), delays.end()));
    const std::vector<double> busy = keys.Busy();
    std::printf("key processor time p95: %.2f ms\n", Percentile(busy, 0.95));
    std::printf("key processor time max: %.2f ms\n", *std::max_element(busy.begin(), busy.end()));
    application.Report();
    if (session.Overview().Levels().DecodedCount() != session.Model().Info.FrameCount) {
        std::fprintf(stderr, "decoded %d of %d frames\n",
                     session.Overview().Levels().DecodedCount(), session.Model().Info.FrameCount);
        return 1;
    }
    return 0;
}
