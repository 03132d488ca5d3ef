#include "AudioOut.h"

#include "core/Errors.h"
#include "core/FrameHeader.h"
#include "core/MessageTexts.h"
#include "core/WavHeader.h"
#include "platform/Mp3FrameDecoder.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace zefrin {

namespace {

// What the output buffers ahead of the speaker: long enough to ride out a busy moment of the
// window (a quarter of a second was not, on a loaded machine), short enough that the end of a
// clip is reported soon after it was heard.
constexpr int BufferMilliseconds = 500;
// Silence played after the clip beyond the output's buffer: the output reports that it ran
// dry when it has taken the last bytes, which is before it has played them. Once it has
// taken the silence too, everything of the clip has been heard.
constexpr int TrailMilliseconds = 100;

uint16_t Read16(const uint8_t* at)
{
    return uint16_t(at[0] | at[1] << 8);
}

uint32_t Read32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// The fields of the clip's 58-byte header that playing needs.
struct ClipFormat
{
    int Channels = 0;
    uint32_t SampleRate = 0;
    std::span<const uint8_t> Frames;
};

bool ReadClipFormat(std::span<const uint8_t> clip, ClipFormat& format)
{
    if (clip.size() < Mp3WavHeaderSize)
        return false;
    const uint8_t* header = clip.data();
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0 ||
        std::memcmp(header + 12, "fmt ", 4) != 0 || std::memcmp(header + 50, "data", 4) != 0 ||
        Read16(header + 20) != 0x55)
        return false;
    format.Channels = Read16(header + 22);
    format.SampleRate = Read32(header + 24);
    const uint32_t dataSize = Read32(header + 54);
    if ((format.Channels != 1 && format.Channels != 2) || format.SampleRate == 0 ||
        dataSize > clip.size() - Mp3WavHeaderSize)
        return false;
    format.Frames = clip.subspan(Mp3WavHeaderSize, dataSize);
    return true;
}

} // namespace

// The PCM of a clip, decoded a frame at a time as the output asks for it, then the trailing
// silence. The output pulls; nothing is decoded ahead of it.
class ClipSource final : public QIODevice
{
  public:
    ClipSource(std::span<const uint8_t> frames, QObject* parent)
        : QIODevice(parent)
        , m_frames(frames)
        , m_pcm(MaxPcmPerFrame)
    {
    }

    // Opens the decoder for the clip's format; false when it cannot be opened.
    bool OpenDecoder(uint32_t sampleRate, int channels)
    {
        try {
            m_decoder.Open(sampleRate, channels, m_texts);
        } catch (const Error&) {
            return false;
        }
        return true;
    }
    void SetTrailBytes(qint64 bytes) { m_trail = std::max<qint64>(bytes, 0); }
    // Every byte, the trailing silence included, has been read.
    bool Exhausted() const
    {
        return m_pcmAt == m_pcmEnd && m_frameAt >= m_frames.size() && m_trail == 0;
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        // Undecoded frames count for one frame's output at least: enough to keep the output
        // reading, which is all it uses the figure for.
        const qint64 undecoded = m_frameAt < m_frames.size() ? qint64(MaxPcmPerFrame) : 0;
        return qint64(m_pcmEnd - m_pcmAt) + undecoded + m_trail + QIODevice::bytesAvailable();
    }

  protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        qint64 given = 0;
        while (given < maxSize) {
            if (m_pcmAt < m_pcmEnd) {
                const qint64 count = std::min<qint64>(maxSize - given, qint64(m_pcmEnd - m_pcmAt));
                std::memcpy(data + given, m_pcm.data() + m_pcmAt, size_t(count));
                m_pcmAt += size_t(count);
                given += count;
            } else if (m_frameAt < m_frames.size()) {
                DecodeNextFrame();
            } else if (m_trail > 0) {
                // Whole samples of silence: the trail is a multiple of the sample frame.
                const qint64 count = std::min(maxSize - given, m_trail);
                std::memset(data + given, 0, size_t(count));
                m_trail -= count;
                given += count;
            } else {
                break;
            }
        }
        return given;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    // The most one frame decodes to: 1152 samples of two 16-bit channels, with room for
    // output that the decoder held back from the frame before.
    static constexpr size_t MaxPcmPerFrame = 2 * 1152 * 2 * 2;

    void DecodeNextFrame()
    {
        m_pcmAt = 0;
        m_pcmEnd = 0;
        const size_t left = m_frames.size() - m_frameAt;
        const uint8_t* frame = m_frames.data() + m_frameAt;
        FrameHeader header;
        // Anything but a whole frame ends the clip.
        if (left < 4 || (LoadHeaderWord(frame) & SyncMask) != SyncMask ||
            !DecodeFrameHeader(header, LoadHeaderWord(frame)) || header.FrameLength == 0 ||
            header.FrameLength > left) {
            m_frameAt = m_frames.size();
            return;
        }
        uint32_t used = 0;
        uint32_t made = 0;
        // A frame the decoder refuses is skipped: the clip goes on with the next one.
        m_decoder.Convert(frame, header.FrameLength, m_pcm.data(), uint32_t(m_pcm.size()), &used,
                          &made);
        m_frameAt += header.FrameLength;
        m_pcmEnd = made;
    }

    std::span<const uint8_t> m_frames;
    size_t m_frameAt = 0;
    Mp3FrameDecoder m_decoder;
    MessageTexts m_texts;
    std::vector<uint8_t> m_pcm;
    size_t m_pcmAt = 0;
    size_t m_pcmEnd = 0;
    qint64 m_trail = 0;
};

AudioOut::AudioOut(QObject* parent)
    : QObject(parent)
{
}

AudioOut::~AudioOut()
{
    if (m_sink != nullptr) {
        m_sink->disconnect(this);
        m_sink->stop();
        delete m_sink;
    }
    for (const QPointer<QAudioSink>& sink : m_retired)
        delete sink.data();
}

bool AudioOut::Start(std::span<const uint8_t> clip)
{
    Stop();
    ClipFormat clipFormat;
    if (!ReadClipFormat(clip, clipFormat))
        return false;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return false;
    QAudioFormat format;
    format.setSampleRate(int(clipFormat.SampleRate));
    format.setChannelCount(clipFormat.Channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        return false;

    auto sink = std::make_unique<QAudioSink>(device, format);
    auto* source = new ClipSource(clipFormat.Frames, sink.get());
    if (!source->OpenDecoder(clipFormat.SampleRate, clipFormat.Channels) ||
        !source->open(QIODevice::ReadOnly))
        return false;
    const qint64 bytesPerSecond = format.bytesForDuration(1000000);
    sink->setBufferSize(qsizetype(bytesPerSecond * BufferMilliseconds / 1000));
    sink->start(source);
    if (sink->error() != QAudio::NoError || sink->state() == QAudio::StoppedState) {
        sink->stop();
        return false;
    }
    // What the output actually buffers is known once it runs.
    const qint64 buffered =
        std::max<qint64>(sink->bufferSize(), bytesPerSecond * BufferMilliseconds / 1000);
    const qint64 trail = buffered + bytesPerSecond * TrailMilliseconds / 1000;
    source->SetTrailBytes(trail - trail % format.bytesPerFrame());
    connect(sink.get(), &QAudioSink::stateChanged, this, &AudioOut::SinkStateChanged);
    m_sink = sink.release();
    m_source = source;
    m_state = State::Playing;
    return true;
}

void AudioOut::SinkStateChanged()
{
    if (m_state != State::Playing || m_sink == nullptr)
        return;
    const QAudio::State state = m_sink->state();
    // The output runs dry for good only once the clip and its trail have been read; a gap
    // while the window was busy is not the end. An output that fails (the sound server went
    // away) ends the clip too.
    const bool ranOut = state == QAudio::IdleState && m_source->Exhausted();
    const bool failed = state == QAudio::StoppedState;
    if (ranOut || failed) {
        m_state = State::Finished;
        PostDone();
    }
}

void AudioOut::Stop()
{
    if (m_state == State::Closed)
        return;
    const bool playing = m_state == State::Playing;
    m_state = State::Closed;
    QAudioSink* sink = std::exchange(m_sink, nullptr);
    m_source = nullptr;
    sink->disconnect(this);
    sink->stop();
    if (playing)
        PostDone();
    // Deleted from the event loop, after the Done just posted: Qt's output runs the event loop
    // while it is deleted, and the end of this clip must not overtake the start of the next.
    std::erase_if(m_retired, [](const QPointer<QAudioSink>& old) { return old.isNull(); });
    m_retired.emplace_back(sink);
    sink->deleteLater();
}

void AudioOut::PostDone()
{
    QMetaObject::invokeMethod(
        this, [this] { emit Done(); }, Qt::QueuedConnection);
}

int64_t AudioOut::PlayedMilliseconds() const
{
    return m_sink != nullptr ? m_sink->processedUSecs() / 1000 : 0;
}

} // namespace zefrin
