// The internal preview player. It takes a clip as the preview buffer holds it — a WAV header
// for MPEG Layer-3 data directly followed by the frames — decodes the frames with libmpg123
// while they play, and plays the PCM on the desktop's default audio output through Qt
// Multimedia (the sound server). The window hears of the end of each clip from the Done
// signal, which always comes through the event queue, as a message would.
#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <span>
#include <vector>

class QAudioSink;

namespace zefrin {

class ClipSource;

class AudioOut final : public QObject
{
    Q_OBJECT
  public:
    explicit AudioOut(QObject* parent = nullptr);
    // Ends any playback without reporting Done.
    ~AudioOut() override;
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;

    // Plays `clip`, stopping a clip that is still open first. The bytes are read while the
    // clip plays: they must stay as they are until Done arrives or Stop is called. False, and
    // no Done, when the clip is not an MPEG Layer-3 WAV clip, there is no output device, or
    // the output refuses to play (no sound server, an unusable format).
    bool Start(std::span<const uint8_t> clip);
    // Closes the output; a clip still playing is cut off and reports Done. Nothing happens
    // when nothing is open.
    void Stop();
    // From a successful Start until Stop: while the clip plays, and after its end until Stop.
    bool IsOpen() const { return m_state != State::Closed; }
    // How much of the clip the output has played, in milliseconds; 0 when nothing is open.
    int64_t PlayedMilliseconds() const;

  signals:
    // Once for every Start that returned true: its clip has played to its end or has been
    // stopped. Delivered later through the event queue, never from within Start or Stop.
    void Done();

  private:
    enum class State {
        Closed,
        Playing,
        Finished, // played to its end, Done posted; open until Stop
    };
    void SinkStateChanged();
    void PostDone();

    State m_state = State::Closed;
    QAudioSink* m_sink = nullptr;   // owned; owns the source
    ClipSource* m_source = nullptr; // what the sink reads
    // Closed outputs waiting for the event loop to delete them; whatever is left goes with
    // the player.
    std::vector<QPointer<QAudioSink>> m_retired;
};

} // namespace zefrin
