#include "SoundServerSupport.h"

#include "support/GaplessOracles.h"

#include <QElapsedTimer>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>

namespace zefrin::test {

namespace {

std::string Address(const TempDir& runtime)
{
    return "unix:" + (runtime / "pulse").string() + "/native";
}

// The clients of this process (Qt's audio, pactl, parec) keep their runtime files and cookie
// in the test's folder, not in the user's home.
void KeepClientFilesIn(const TempDir& folder)
{
    ::setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1);
    ::setenv("PULSE_COOKIE", (folder / "cookie").c_str(), 1);
}

bool Alive(long pid)
{
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

} // namespace

SoundServer::SoundServer()
{
    ::setenv("PULSE_SERVER", Address(m_runtime).c_str(), 1);
    KeepClientFilesIn(m_runtime);
    // The same command for root and for other users; as root the server warns that it is
    // meant for users, and runs all the same. Its state (cookie, volumes) stays in the
    // runtime folder; clients need no cookie, the socket is the test's own.
    const std::string folder = ShellQuote(m_runtime.Path().string());
    const CommandResult started =
        RunCommand("XDG_RUNTIME_DIR=" + folder + " HOME=" + folder +
                   " pulseaudio --daemonize=yes --exit-idle-time=-1 -n --log-target=stderr"
                   " --load='module-null-sink sink_name=" +
                   SinkName +
                   " rate=44100 channels=2 format=s16le'"
                   " --load='module-native-protocol-unix auth-anonymous=1'");
    if (started.ExitCode != 0) {
        m_failure = QStringLiteral("pulseaudio did not start: %1")
                        .arg(QString::fromStdString(started.Err).trimmed());
        return;
    }
    // The daemon answers once its modules are loaded; the pid file names it.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        if (RunCommand("pactl info").ExitCode == 0) {
            const std::string pid = ReadFileText(m_runtime / "pulse" / "pid");
            m_pid = std::strtol(pid.c_str(), nullptr, 10);
            if (m_pid <= 0)
                m_failure = QStringLiteral("pulseaudio left no pid file");
            return;
        }
        QThread::msleep(50);
    }
    m_failure = QStringLiteral("pulseaudio started but does not answer");
}

SoundServer::~SoundServer()
{
    if (m_pid <= 0)
        return;
    ::kill(pid_t(m_pid), SIGTERM);
    QElapsedTimer clock;
    clock.start();
    while (Alive(m_pid) && clock.elapsed() < 5000)
        QThread::msleep(20);
}

void UseNoSoundServer(const TempDir& folder)
{
    ::setenv("PULSE_SERVER", ("unix:" + (folder / "no-server").string()).c_str(), 1);
    KeepClientFilesIn(folder);
}

SinkRecorder::~SinkRecorder()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
}

bool SinkRecorder::Start()
{
    m_process.start(
        QStringLiteral("parec"),
        {QStringLiteral("--device=%1.monitor").arg(QLatin1String(SoundServer::SinkName)),
         QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"),
         QStringLiteral("--channels=2"), QStringLiteral("--raw"),
         QStringLiteral("--latency-msec=20")});
    return m_process.waitForStarted(5000) && m_process.waitForReadyRead(5000);
}

std::vector<int16_t> SinkRecorder::Stop()
{
    m_process.terminate();
    m_process.waitForFinished(5000);
    const QByteArray bytes = m_process.readAllStandardOutput();
    std::vector<int16_t> samples(size_t(bytes.size()) / 2);
    std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
    return samples;
}

std::string MissingFromRecording(const std::vector<int16_t>& clip,
                                 const std::vector<int16_t>& recording, size_t blockFrames,
                                 int tolerance)
{
    const size_t block = blockFrames * 2;
    size_t from = 0;
    for (size_t at = 0; at + block <= clip.size(); at += block) {
        const std::span<const int16_t> run(clip.data() + at, block);
        const std::span<const int16_t> rest(recording.data() + from, recording.size() - from);
        const long found = FindRun(run, rest, 2, tolerance);
        if (found < 0)
            return "block " + std::to_string(at / block) + " of " +
                   std::to_string(clip.size() / block) + " not recorded";
        from += size_t(found) * 2 + block;
    }
    return {};
}

} // namespace zefrin::test
