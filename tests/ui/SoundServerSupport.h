// A PulseAudio server of the test program's own, with one null sink, and a recorder of what
// that sink plays: the internal preview player is heard through a real sound server without
// touching the machine's own.
#pragma once

#include "support/TestSupport.h"

#include <QProcess>
#include <QString>

#include <memory>
#include <vector>

namespace zefrin::test {

// Starts the server in a runtime folder of its own (test programs run in parallel, each with
// its own server) and points this process at it (PULSE_SERVER; the clients' runtime files and
// cookie go to the same folder), before Qt's audio first looks for a server. The server runs
// until the object goes.
class SoundServer
{
  public:
    SoundServer();
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Whether the server came up; when not, Failure() says why.
    bool Running() const { return m_pid > 0; }
    const QString& Failure() const { return m_failure; }

    // The sink everything plays on, and the source that records it.
    static constexpr const char* SinkName = "zefrin_null";

  private:
    TempDir m_runtime;
    long m_pid = 0;
    QString m_failure;
};

// Points this process at a sound server that does not exist, as on a machine without one; the
// clients' files go to `folder`.
void UseNoSoundServer(const TempDir& folder);

// Records the null sink as 16-bit stereo at 44.1 kHz (the sink's own format: nothing is
// resampled) from Start until Stop.
class SinkRecorder
{
  public:
    ~SinkRecorder();
    // Starts the recorder and waits for its first samples; false when it does not record.
    bool Start();
    // The samples recorded, interleaved.
    std::vector<int16_t> Stop();

  private:
    QProcess m_process;
};

// Whether the sample frames of `clip` occur in `recording` in order, one decoded MPEG frame
// (`blockFrames` sample frames) after the other, each within `tolerance`; gaps between the
// blocks (an output that ran dry for a moment) are allowed. Empty when they do; else which
// block was missing.
std::string MissingFromRecording(const std::vector<int16_t>& clip,
                                 const std::vector<int16_t>& recording, size_t blockFrames,
                                 int tolerance);

} // namespace zefrin::test
