#include "FileWriter.h"

#include "Fades.h"
#include "FileNameLength.h"
#include "GainChange.h"
#include "Id3v1Record.h"
#include "OutputSink.h"
#include "ReservoirCarrier.h"
#include "SaveCommands.h"
#include "SeekFrame.h"
#include "TrimFigures.h"
#include "core/Crc16.h"
#include "core/Errors.h"
#include "core/FrameScanner.h"
#include "core/NewFile.h"
#include "core/Progress.h"
#include "core/SourceFile.h"
#include "core/WavHeader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zefrin {

namespace {

std::string NameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder of a path, "." for a bare name.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a name leads to, links followed, so that Save replaces the file itself and not a
// symbolic link to it.
std::string ResolvedPath(const std::string& name, const MessageTexts& texts)
{
    char* resolved = realpath(name.c_str(), nullptr);
    if (resolved == nullptr)
        RaiseWithSystemError(texts.CantChangeFile);
    std::string path(resolved);
    std::free(resolved);
    return path;
}

// The file a name the user chose leads to: the name itself, or where its symbolic links lead,
// so that the link stays and its target is replaced. A link that leads to no file (or to
// nothing that could be a file, such as a pipe's handle) is refused.
std::string LinkTarget(const std::string& name, const MessageTexts& texts)
{
    struct stat st
    {
    };
    if (lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return name;
    char* resolved = realpath(name.c_str(), nullptr);
    if (resolved == nullptr)
        RaiseWithSystemError(FormatText(texts.CantCreateDestinationFile, {name}));
    std::string path(resolved);
    std::free(resolved);
    return path;
}

// An output that must not replace anything stops before the work when its name is taken
// (by a file, a link or anything else); the commit checks again.
void RefuseExisting(int folder, const std::string& name, const std::string& shown,
                    const MessageTexts& texts)
{
    struct stat st
    {
    };
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        throw Error(FormatText(texts.OutputExists, {shown}));
}

void SetFileTimes(int handle, const StreamInfo& info, const MessageTexts& texts)
{
    timespec times[2];
    times[0].tv_sec = time_t(info.FileTimeSeconds);
    times[0].tv_nsec = long(info.FileTimeNanoseconds);
    times[1] = times[0];
    if (futimens(handle, times) != 0)
        RaiseWithSystemError(texts.CantSetFileDate);
}

// Renames without ever replacing another file: the length in a name must not cost a file
// that already has that name.
bool RenameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the flag: a second link, then the old name goes.
    if (link(from.c_str(), to.c_str()) != 0)
        return false;
    unlink(from.c_str());
    return true;
}

// The file Save replaces: the opened file, links followed, with its status in `original`.
// Refused before anything is written: a file the user may not write, although its folder
// would let the new file take its place, and a folder the new file cannot be made in (a file
// the user may write in a folder he may not is no reason to write into the file itself, where
// a failure would leave it half old, half new).
std::string InPlaceTarget(const std::string& sourceName, const MessageTexts& texts,
                          struct stat& original)
{
    const std::string target = ResolvedPath(sourceName, texts);
    if (stat(target.c_str(), &original) != 0)
        RaiseWithSystemError(texts.CantChangeFile);
    const int writable = open(target.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (writable < 0)
        RaiseWithSystemError(texts.MessageStrings[MessageStringAccessDenied]);
    close(writable);
    const std::string folder = FolderOf(target);
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM))
        throw Error(FormatText(texts.FolderNotWritable, {folder}));
    return target;
}

// The name a new output file is made under, relative to DestFolder, after the refusals that
// come before any work: the source itself, a link that leads nowhere, a name that is taken
// when nothing may be replaced.
std::string NewFileName(const WriteParameters& p, const MessageTexts& texts)
{
    if (SameFile(p.SourceName, p.DestName))
        throw Error(texts.SaveAsOverwritesSource);
    std::string name = p.DestFolder == AT_FDCWD ? p.DestName : NameOf(p.DestName);
    if (p.FollowDestLink && p.DestFolder == AT_FDCWD)
        name = LinkTarget(name, texts);
    if (!p.ReplaceExisting)
        RefuseExisting(p.DestFolder, name, p.DestName, texts);
    return name;
}

class Writer
{
  public:
    Writer(StreamModel& model, const EngineContext& context, EditState& state,
           const WriteParameters& p)
        : m_model(model)
        , m_info(model.Info)
        , m_context(context)
        , m_settings(context.Settings)
        , m_state(state)
        , m_p(p)
    {
    }

    WriteResult Run();

  private:
    void CheckParameters() const;
    void CheckSourceRange(uint64_t offset, uint64_t count) const;
    uint32_t CopiedSize(int32_t i) const;
    int64_t AudioBytes() const;
    int64_t TagBytes() const;
    void PlanWav();
    void WriteLead(OutputSink& sink);
    void WriteFrames(OutputSink& sink);
    void WriteTrail(OutputSink& sink);
    void PutSilentFrames(OutputSink& sink, int32_t count);
    void Produce(OutputSink& sink);
    int64_t ProduceFile(int handle);
    void UpdateModel();
    bool SourceAsOpened(int64_t size, int64_t seconds, int64_t nanoseconds,
                        const FileIdentity& identity) const;

    StreamModel& m_model;
    StreamInfo& m_info;
    const EngineContext& m_context;
    const SettingsRecord& m_settings;
    EditState& m_state;
    const WriteParameters& m_p;

    bool m_toMemory = false;
    bool m_inPlace = false;
    bool m_wav = false;
    WavOutput m_wavOutput; // when m_wav
    int64_t m_outRiffHeaderSize = 0;
    int64_t m_outId3v2Size = 0;
    int32_t m_outId3v1Size = 0;
    bool m_updateModel = false;
    bool m_writeSeekFrame = false;
    SeekFrame m_seekFrame;
    int64_t m_seekFrameAt = 0; // where the seek frame lies in the output
    // The LAME tag's music CRC: of every audio frame written after the seek frame (the sink
    // takes it as the bytes leave).
    bool m_musicCrcWanted = false;

    SourceFile m_source;
    int64_t m_leadSize = 0;
    int64_t m_trailAt = 0; // the WAV chunks after the data
    int64_t m_lyricsAt = 0;
    int64_t m_apeAt = 0;
    std::vector<uint16_t> m_newCrcs; // CRCs the frames carry after the save, for the model
    int64_t m_savedTimeSeconds = 0;  // the modification time of the saved file
    int64_t m_savedTimeNanoseconds = 0;
    FileIdentity m_savedIdentity;
};

void Writer::CheckParameters() const
{
    const StreamInfo& info = m_info;
    const int64_t last = int64_t(m_p.FirstFrame) + m_p.CopyCount; // one past the last copied
    const int64_t available = int64_t(info.FrameCount) + (info.LastFrameIncomplete ? 1 : 0);
    ZEFRIN_ASSERT("UnitMain", m_p.FirstFrame >= 0 && m_p.CopyCount >= 0 && last <= available);
    ZEFRIN_ASSERT("UnitMain", last + 1 < int64_t(m_model.Frames.Capacity()));
    ZEFRIN_ASSERT("UnitMain", m_p.SilenceBeginFrames >= 0 && m_p.SilenceEndFrames >= 0);
}

void Writer::CheckSourceRange(uint64_t offset, uint64_t count) const
{
    ZEFRIN_ASSERT("UnitMain", offset <= m_source.Size && count <= m_source.Size - offset);
}

// Bytes copied for the i-th copied frame: the frame alone with cleanup, else up to the next
// frame. The last one always goes by its own length, so the prediction holds even when
// something lies between it and the frame after it.
uint32_t Writer::CopiedSize(int32_t i) const
{
    const FrameRecord& r = m_model.Frames[uint32_t(m_p.FirstFrame + i)];
    if (m_p.Cleanup || i + 1 >= m_p.CopyCount)
        return r.Length;
    // The scanner looks at most 1 MiB ahead for the next frame, so the distance fits.
    const uint64_t next = m_model.Frames[uint32_t(m_p.FirstFrame + i + 1)].Offset;
    if (next < r.Offset || next - r.Offset < r.Length)
        return r.Length;
    return uint32_t(next - r.Offset);
}

// The MPEG audio this call writes behind a WAV header: seek frame, silence, frames. A cue
// track leaves out tags that the figures of a Save count, so the WAV header follows these
// counts, not the figures.
int64_t Writer::AudioBytes() const
{
    int64_t bytes = m_writeSeekFrame ? m_seekFrame.NewSeekFrameHeader.FrameLength : 0;
    bytes += int64_t(m_p.SilenceBeginFrames + m_p.SilenceEndFrames) *
             m_info.SilentFrameHeader.FrameLength;
    if (m_p.ReservoirCarrier)
        bytes += CarrierHeaderFor(m_model, m_p.FirstFrame).FrameLength;
    for (int32_t i = 0; i < m_p.CopyCount; ++i)
        bytes += CopiedSize(i);
    return bytes;
}

// The trailing tags this call writes after the audio.
int64_t Writer::TagBytes() const
{
    int64_t bytes = 0;
    if (m_p.KeepLyrics)
        bytes += m_info.LyricsSize;
    if (m_p.KeepApe)
        bytes += m_info.ApeSize;
    if (m_p.WriteId3v1 && m_outId3v1Size > 0)
        bytes += std::min(m_outId3v1Size, int32_t(Id3v1RecordSize));
    if (m_p.WriteOwnId3v1)
        bytes += int64_t(m_p.OwnId3v1.size());
    return bytes;
}

void Writer::PlanWav()
{
    if (!m_wav)
        return;
    m_wavOutput =
        PlanWavOutput(m_info, m_p.KeepWavChunks, uint64_t(AudioBytes()), uint64_t(TagBytes()));
    m_outRiffHeaderSize = int64_t(m_wavOutput.HeaderSize);
}

void Writer::WriteLead(OutputSink& sink)
{
    const FrameHeader& reference = m_info.Reference;
    if (!m_toMemory) {
        if (m_wav) {
            const uint32_t frames = uint32_t(m_p.CopyCount) + uint32_t(m_p.SilenceBeginFrames) +
                                    uint32_t(m_p.SilenceEndFrames) +
                                    (m_p.ReservoirCarrier ? 1u : 0u);
            std::array<uint8_t, Mp3WavHeaderSize> header{};
            // An empty output (a cue track starting at the end) still gets a readable header.
            BuildMp3WavHeader(header, reference.ChannelMode != ChannelModeMono,
                              reference.SampleRate, m_wavOutput.DataSize, std::max(frames, 1u),
                              std::max(FramesToMilliseconds(reference, frames), 1u));
            const std::vector<WavHeaderPiece> pieces =
                WavHeaderPieces(m_source.View, m_source.Size, m_info, m_wavOutput, header,
                                uint32_t(std::min<uint64_t>(
                                    uint64_t(frames) * SamplesPerFrame(reference), 0xFFFFFFFFu)));
            for (const WavHeaderPiece& piece : pieces) {
                if (piece.SourceSize > 0) {
                    CheckSourceRange(piece.SourceOffset, piece.SourceSize);
                    sink.Put(m_source.View + piece.SourceOffset, size_t(piece.SourceSize));
                } else {
                    std::copy(piece.Made.begin(), piece.Made.end(),
                              sink.Reserve(piece.Made.size()));
                }
            }
        } else if (!m_p.OwnId3v2.empty()) {
            sink.Put(m_p.OwnId3v2.data(), m_p.OwnId3v2.size());
        } else if (m_outId3v2Size > 0) {
            const TID3v2& tag = m_model.Id3v2;
            CheckSourceRange(uint64_t(m_info.RiffHeaderSize), uint64_t(m_outId3v2Size));
            const uint8_t* at = m_source.View + m_info.RiffHeaderSize;
            if (tag.LengthDigits > 0) {
                ZEFRIN_ASSERT("UnitMain", tag.LengthDigits <= 256);
                ZEFRIN_ASSERT("UnitMain",
                              int64_t(tag.LengthOffset) + tag.LengthDigits <= m_outId3v2Size);
                const std::string digits = tag.LengthDigitsText(
                    FramesToMilliseconds(reference, uint32_t(m_state.OutputFrameCount)));
                sink.Put(at, uint32_t(tag.LengthOffset));
                std::copy(digits.begin(), digits.end(), sink.Reserve(digits.size()));
                const int64_t after = tag.LengthOffset + tag.LengthDigits;
                sink.Put(at + after, size_t(m_outId3v2Size - after));
            } else {
                sink.Put(at, size_t(m_outId3v2Size));
            }
        }
    }
    if (m_writeSeekFrame) {
        const uint32_t length = m_seekFrame.NewSeekFrameHeader.FrameLength;
        ZEFRIN_ASSERT("UnitMain", length <= ExtraInfoFrameSize);
        m_seekFrameAt = sink.Count();
        std::copy_n(m_seekFrame.NewSeekFrame.begin(), length, sink.Reserve(length));
    }
    if (m_musicCrcWanted)
        sink.StartCrc();
    PutSilentFrames(sink, m_p.SilenceBeginFrames);
    if (m_p.ReservoirCarrier) {
        std::array<uint8_t, ExtraInfoFrameSize> carrier{};
        const uint32_t length =
            BuildCarrierFrame(carrier.data(), m_model, m_source.View, m_p.FirstFrame);
        std::copy_n(carrier.begin(), length, sink.Reserve(length));
    }
    m_leadSize = sink.Count();
}

void Writer::PutSilentFrames(OutputSink& sink, int32_t count)
{
    const uint32_t silentLength = m_info.SilentFrameHeader.FrameLength;
    ZEFRIN_ASSERT("UnitMain", silentLength <= ExtraInfoFrameSize);
    for (int32_t n = 0; n < count; ++n) {
        std::copy_n(m_info.SilentFrame.begin(), silentLength, sink.Reserve(silentLength));
    }
}

void Writer::WriteFrames(OutputSink& sink)
{
    const FrameHeader& reference = m_info.Reference;
    const bool layer3 = reference.Layer == LayerIII;
    const uint32_t gainBytes = GainFieldBytes(reference);
    EventPump& pump = m_context.Pump;
    if (m_p.ShowProgressBar) {
        SetProgressTotal(m_model, uint32_t(m_p.CopyCount));
        ShowProgress(m_model, pump, 0);
    }
    if (m_updateModel)
        m_newCrcs.assign(size_t(m_p.CopyCount), 0);
    // The fades take the kept frames alone; a seamless cut's margins follow their neighbours.
    const int32_t kept = m_p.CopyCount - m_p.LeadInFrames - m_p.LeadOutFrames;

    for (int32_t i = 0; i < m_p.CopyCount; ++i) {
        const uint32_t index = uint32_t(m_p.FirstFrame + i);
        const FrameRecord& r = m_model.Frames[index];
        const uint32_t size = CopiedSize(i);
        CheckSourceRange(r.Offset, size);
        const uint8_t* frame = m_source.View + r.Offset;
        uint16_t crc = r.Crc;

        int32_t delta = 0;
        if (layer3) {
            const int32_t k = std::clamp(i - m_p.LeadInFrames, 0, std::max(kept - 1, 0));
            delta = m_p.GainSteps + FadeSteps(reference, k, kept, m_p.FadeSpan, m_p.FadeInPosition,
                                              m_p.FadeOutPosition, m_settings.ComboBoxFadeDepth);
        }
        // Only whole frames whose side information holds every gain field are changed; the
        // incomplete tail of a stream is copied as it is.
        const uint32_t frameBytes = std::min(r.Length, size);
        const bool alter = delta != 0 && int64_t(index) < m_info.FrameCount &&
                           (r.HeaderSize == 4 || r.HeaderSize == 6) &&
                           frameBytes >= r.HeaderSize + gainBytes;
        if (!alter) {
            sink.Put(frame, size);
        } else {
            uint8_t* out = sink.Reserve(frameBytes);
            std::copy_n(frame, frameBytes, out);
            ApplyGainChange(reference, out + r.HeaderSize, delta);
            // A CRC that was right is made right again; a wrong one stays as it was.
            FrameHeader header;
            if ((frame[1] & 1) == 0 && StoredFrameCrc(frame) == r.Crc &&
                DecodeFrameHeader(header, LoadHeaderWord(frame)) && header.HasCrc &&
                header.SideInfoEnd <= frameBytes) {
                crc = FrameCrc(header, out);
                StoreFrameCrc(out, crc);
            }
            if (size > frameBytes)
                sink.Put(frame + frameBytes, size - frameBytes);
        }
        if (m_updateModel)
            m_newCrcs[size_t(i)] = crc;

        if (m_p.ShowProgressBar)
            ShowFrameProgress(m_model, pump, uint32_t(i));
        if ((i & 1023) == 1023) {
            pump.ProcessMessages();
            // A stop asked for meanwhile (Esc, Close) ends the write; what was written so
            // far never takes the output's name.
            if (m_model.StopRequested)
                throw Error(m_context.Texts.StoppedAtUserRequest);
        }
    }
}

void Writer::WriteTrail(OutputSink& sink)
{
    PutSilentFrames(sink, m_p.SilenceEndFrames);
    sink.StopCrc();
    if (m_wav && !m_toMemory && m_wavOutput.TrailSize > 0) {
        // RIFF keeps every chunk at an even offset: a pad byte after odd data.
        if ((m_wavOutput.DataSize & 1) != 0)
            *sink.Reserve(1) = 0;
        m_trailAt = sink.Count();
        CheckSourceRange(uint64_t(m_info.Wav.TrailOffset), uint64_t(m_info.Wav.TrailSize));
        sink.Put(m_source.View + m_info.Wav.TrailOffset, size_t(m_info.Wav.TrailSize));
    }
    m_lyricsAt = sink.Count();
    if (m_p.KeepLyrics && m_info.LyricsSize > 0) {
        CheckSourceRange(uint64_t(m_info.LyricsOffset), uint64_t(m_info.LyricsSize));
        sink.Put(m_source.View + m_info.LyricsOffset, size_t(m_info.LyricsSize));
    }
    m_apeAt = sink.Count();
    if (m_p.KeepApe && m_info.ApeSize > 0) {
        CheckSourceRange(uint64_t(m_info.ApeOffset), uint64_t(m_info.ApeSize));
        sink.Put(m_source.View + m_info.ApeOffset, size_t(m_info.ApeSize));
    }
    if (m_p.WriteId3v1 && m_outId3v1Size > 0) {
        const auto size = uint32_t(std::min(m_outId3v1Size, int32_t(Id3v1RecordSize)));
        std::copy_n(m_info.Id3v1.begin(), size, sink.Reserve(size));
    }
    if (m_p.WriteOwnId3v1)
        std::copy(m_p.OwnId3v1.begin(), m_p.OwnId3v1.end(), sink.Reserve(m_p.OwnId3v1.size()));
    if (m_p.ShowProgressBar)
        ShowProgress(m_model, m_context.Pump, uint32_t(m_p.CopyCount));
}

void Writer::Produce(OutputSink& sink)
{
    WriteLead(sink);
    WriteFrames(sink);
    WriteTrail(sink);
    sink.Flush();
    // The music CRC is known only now: the seek frame is written again with it.
    if (m_musicCrcWanted) {
        SetMusicCrc(m_seekFrame, sink.Crc());
        sink.Overwrite(m_seekFrameAt, m_seekFrame.NewSeekFrame.data(),
                       m_seekFrame.NewSeekFrameHeader.FrameLength);
    }
}

int64_t Writer::ProduceFile(int handle)
{
    struct Descriptor
    {
        int Handle;
        ~Descriptor()
        {
            if (Handle >= 0)
                close(Handle);
        }
    };
    const Descriptor source{open(m_p.SourceName.c_str(), O_RDONLY | O_CLOEXEC)};
    // Made after the source's descriptor and so gone before it: the sink's thread copies
    // from it until then.
    OutputSink sink(handle, m_context.Texts);
    if (source.Handle >= 0)
        sink.SetSourceFile(source.Handle, m_source.View);
    Produce(sink);
    return sink.Count();
}

// The file the opening read, as it was then: the same device and inode, size, modification
// and change time. A save that preserves the date and keeps the size changes only the last.
bool Writer::SourceAsOpened(int64_t size, int64_t seconds, int64_t nanoseconds,
                            const FileIdentity& identity) const
{
    return size == m_info.FileSize && seconds == m_info.FileTimeSeconds &&
           nanoseconds == m_info.FileTimeNanoseconds && SameVersion(identity, m_info.Identity);
}

void Writer::UpdateModel()
{
    // An incomplete last frame that was copied stays what it is: the tail behind the frames,
    // as a fresh opening of the saved file finds it.
    const bool tailCopied = m_p.CopyCount > 0 && m_info.LastFrameIncomplete &&
                            m_p.FirstFrame + m_p.CopyCount > m_info.FrameCount;
    const int32_t frames = tailCopied ? m_p.CopyCount - 1 : m_p.CopyCount;
    // The table is compacted to start at index 0; each record is read before its index is
    // written, and a later record is never overwritten before it is read.
    int64_t at = m_leadSize;
    int64_t frameBytes = 0;
    for (int32_t i = 0; i < m_p.CopyCount; ++i) {
        const uint32_t size = CopiedSize(i);
        FrameRecord r = m_model.Frames[uint32_t(m_p.FirstFrame + i)];
        r.Offset = uint64_t(at);
        r.Crc = m_newCrcs[size_t(i)];
        m_model.Frames[uint32_t(i)] = r;
        at += size;
        if (i < frames)
            frameBytes += r.Length;
    }
    FrameRecord& end = m_model.Frames[uint32_t(m_p.CopyCount)];
    end = FrameRecord{};
    end.Offset = uint64_t(at);

    // The seek frame written is the one a fresh opening of the saved file would find.
    m_info.HasExtraInfo = m_writeSeekFrame;
    m_info.HasXing = m_writeSeekFrame && IsVariableBitrate(m_info);
    m_info.HasInfo = m_writeSeekFrame && !m_info.HasXing;
    m_info.HasVbri = false;
    if (m_writeSeekFrame) {
        m_info.ExtraInfoHeader = m_seekFrame.NewSeekFrameHeader;
        m_info.ExtraInfoFrame = m_seekFrame.NewSeekFrame;
    }

    m_info.FrameCount = frames;
    m_info.FrameBytes = frameBytes;
    m_model.DurationSeconds = FramesToSeconds(m_info.Reference, uint32_t(frames));
    m_info.RiffHeaderSize = m_outRiffHeaderSize;
    m_info.Wav = m_wav ? m_wavOutput.Chunks : WavChunks{};
    if (m_info.Wav.TrailSize > 0)
        m_info.Wav.TrailOffset = m_trailAt;
    m_info.Id3v1Size = m_outId3v1Size;
    m_model.Id3v2.TotalSize = m_wav ? 0 : int32_t(m_outId3v2Size);
    m_info.LyricsOffset = m_lyricsAt;
    m_info.ApeOffset = m_apeAt;
    m_info.FirstFrameMissing = false;
    m_info.FirstFramesInvalid = false;
    m_info.LastFrameIncomplete = tailCopied;
    m_info.MissingHeaderCount = 0;
}

WriteResult Writer::Run()
{
    ZEFRIN_ASSERT("UnitMain", m_p.DestName.empty() || m_p.MemoryOut == nullptr);
    CheckParameters();
    WriteResult result;
    m_toMemory = m_p.MemoryOut != nullptr;
    m_inPlace = !m_toMemory && m_p.DestName.empty();
    m_wav = SaveAsWav(m_model, m_settings, m_state);
    m_outId3v2Size = m_p.KeepId3v2 ? int64_t(m_model.Id3v2.TotalSize) * m_model.TagsKept : 0;
    m_outId3v1Size = m_settings.RadioButtonID3Remove != 0 ? m_info.Id3v1Size * m_model.TagsKept : 0;
    m_updateModel = m_inPlace && !m_p.CloseAfterwards && m_p.SilenceBeginFrames == 0 &&
                    m_p.SilenceEndFrames == 0 && !m_p.ReservoirCarrier &&
                    m_settings.CheckBoxSave_WithTime == 0;

    bool seekFrameChanged = false;
    m_writeSeekFrame = m_p.AllowSeekFrame && SeekFrameWanted(m_model, m_settings, m_state);
    if (m_writeSeekFrame) {
        BuildSeekFrame(m_seekFrame, m_model, m_settings, m_state, m_p.FirstFrame,
                       PredictedTagBytes(m_model, m_settings, m_state));
        seekFrameChanged = SeekFrameChanged(m_seekFrame, m_info);
        m_musicCrcWanted = m_seekFrame.LameAt != 0;
    }
    PlanWav();

    // Equal sizes alone do not make an unchanged file: trimmed frames may have been traded
    // for added silence, or a WAV header for a tag.
    const bool allFramesKept = m_p.FirstFrame == 0 && m_p.CopyCount >= m_info.FrameCount &&
                               m_p.SilenceBeginFrames == 0 && m_p.SilenceEndFrames == 0 &&
                               m_outRiffHeaderSize == m_info.RiffHeaderSize;
    if (m_inPlace && allFramesKept && m_state.PredictedSize == m_info.FileSize &&
        m_p.GainSteps == 0 && m_p.FadeInPosition == 0 && m_p.FadeOutPosition == 0 &&
        m_settings.RadioButtonID3Remove == 0 && m_info.Id3v1Size == 0 &&
        (m_model.Id3v2.TotalSize == 0 || m_settings.CheckBoxKeepID3v2 != 0) &&
        m_settings.CheckBoxSave_WithTime == 0 && !seekFrameChanged) {
        result.NothingToChange = true;
        result.CloseFile = m_settings.CheckBoxCloseAfterSave != 0;
        result.WrittenName = m_p.SourceName;
        return result;
    }

    if (m_p.WriteId3v1) {
        PrepareId3v1(m_info.Id3v1, m_outId3v1Size, m_settings, m_p.EditName);
        PlanWav(); // a record made just now is data of the WAV file too
    }
    // No other command may change the frame table while it is read.
    const BusyScope busy(m_model);

    // Refused before a file is created or truncated: a header with wrapped sizes would make
    // players stop reading long before the end.
    if (m_wav && !m_toMemory && !m_wavOutput.Fits())
        throw Error(m_context.Texts.WavTooLarge);

    try {
        // Only the copied range is read: a cue track of a long file must not cost the
        // mapping of the whole file.
        m_source = OpenAndMapFile(m_p.SourceName, false, true, m_context.Texts, false);
        if (m_source.View == nullptr)
            throw Error(m_context.Texts.CantOpenSourceFile);
        if (!SourceAsOpened(int64_t(m_source.Size), m_source.FileTimeSeconds,
                            m_source.FileTimeNanoseconds, m_source.Identity))
            throw Error(m_context.Texts.FileChanged);
        // Frames whose gain changes are read through the mapping, all of them when the
        // amplification changes; the others go from file to file in the kernel.
        const bool altered = m_info.Reference.Layer == LayerIII && m_p.GainSteps != 0;
        if (m_p.CopyCount > 0 && (altered || m_toMemory)) {
            const FrameRecord& first = m_model.Frames[uint32_t(m_p.FirstFrame)];
            const FrameRecord& last = m_model.Frames[uint32_t(m_p.FirstFrame + m_p.CopyCount - 1)];
            PopulateRange(m_source, first.Offset,
                          uint64_t(last.Offset) + CopiedSize(m_p.CopyCount - 1) - first.Offset);
        }

        if (m_toMemory) {
            OutputSink sink(m_p.MemoryOut, m_p.MemoryOutCapacity, m_context.Texts);
            Produce(sink);
            if (m_source.Shrunk())
                throw Error(m_context.Texts.FileChanged);
            result.Size = sink.Count();
            result.BytesWritten = sink.Count();
            result.CloseFile = m_p.CloseAfterwards;
            return result;
        }

        std::unique_ptr<NewFile> output;
        if (m_inPlace) {
            struct stat original
            {
            };
            const std::string target = InPlaceTarget(m_p.SourceName, m_context.Texts, original);
            output =
                std::make_unique<NewFile>(AT_FDCWD, target, m_context.Texts.CantChangeFile,
                                          m_context.Texts.NotRegularFile, original.st_mode & 07777);
            // The new file takes the place of the old one: same permissions and, when
            // possible, the same owner.
            if (fchmod(output->Handle(), original.st_mode & 07777) != 0)
                RaiseWithSystemError(m_context.Texts.CantChangeFile);
            [[maybe_unused]] const int owned =
                fchown(output->Handle(), original.st_uid, original.st_gid);
        } else {
            const std::string name = NewFileName(m_p, m_context.Texts);
            // A text that has a place for the name gets the one the user gave.
            output = std::make_unique<NewFile>(
                m_p.DestFolder, name,
                FormatText(m_context.Texts.CantCreateDestinationFile, {m_p.DestName}),
                m_context.Texts.NotRegularFile);
        }

        output->SyncEvenWhenNew(m_context.SyncNewFiles);
        result.BytesWritten = ProduceFile(output->Handle());
        if (m_settings.CheckBoxPreserveDate != 0)
            SetFileTimes(output->Handle(), m_info, m_context.Texts);
        // What was read must be what was opened: a file shortened or rewritten meanwhile
        // gave bytes of another file, or zeros.
        struct stat now
        {
        };
        if (m_source.Shrunk() || stat(m_p.SourceName.c_str(), &now) != 0 ||
            !SourceAsOpened(int64_t(now.st_size), now.st_mtim.tv_sec, now.st_mtim.tv_nsec,
                            IdentityOf(now)))
            throw Error(m_context.Texts.FileChanged);
        if (m_p.Uncommitted != nullptr && !m_inPlace)
            m_p.Uncommitted->push_back(std::move(output));
        else if (m_p.ReplaceExisting)
            output->Commit();
        else if (!output->CommitWithoutReplacing())
            throw Error(FormatText(m_context.Texts.OutputExists, {m_p.DestName}));
        result.WrittenName = m_inPlace ? m_p.SourceName : m_p.DestName;
        // The saved file is the opened one from now on, with its own date.
        if (m_inPlace && stat(m_p.SourceName.c_str(), &now) == 0) {
            m_savedTimeSeconds = now.st_mtim.tv_sec;
            m_savedTimeNanoseconds = now.st_mtim.tv_nsec;
            m_savedIdentity = IdentityOf(now);
        }
    } catch (const SystemError& failure) {
        // The question only helps where the disk is the cause; after "Permission denied" or
        // a missing folder it would send the user looking in the wrong place.
        if (!failure.IsOutOfSpace())
            throw;
        throw SystemError(failure.what() + ("\n" + m_context.Texts.IsYourDiskFull),
                          failure.ErrorNumber());
    }
    m_source.Unmap();

    if (!m_inPlace) {
        result.CloseFile = m_p.CloseAfterwards;
        return result;
    }

    result.Size = result.BytesWritten;
    if (m_settings.CheckBoxSave_WithTime != 0) {
        const std::string name = NameOf(m_p.SourceName);
        const LengthInsertion renamed =
            InsertLengthIntoFileName(name, m_info.Reference, uint32_t(m_state.OutputFrameCount));
        if (renamed.Done && renamed.NewName != name) {
            const size_t slash = m_p.SourceName.find_last_of('/');
            const std::string newPath = slash == std::string::npos
                                            ? renamed.NewName
                                            : m_p.SourceName.substr(0, slash + 1) + renamed.NewName;
            if (RenameWithoutReplacing(m_p.SourceName, newPath))
                result.WrittenName = newPath;
        }
    }
    if (m_p.CloseAfterwards || !m_updateModel) {
        result.CloseFile = true;
    } else {
        UpdateModel();
        m_info.FileSize = result.BytesWritten;
        m_info.FileTimeSeconds = m_savedTimeSeconds;
        m_info.FileTimeNanoseconds = m_savedTimeNanoseconds;
        m_info.Identity = m_savedIdentity;
        result.ModelUpdated = true;
    }
    return result;
}

} // namespace

WriteResult WriteEditedFile(StreamModel& model, const EngineContext& context, EditState& state,
                            const WriteParameters& parameters)
{
    return Writer(model, context, state, parameters).Run();
}

void CheckWriteDestination(const WriteParameters& parameters, const MessageTexts& texts)
{
    if (parameters.DestName.empty()) {
        struct stat original
        {
        };
        InPlaceTarget(parameters.SourceName, texts, original);
        return;
    }
    NewFile::CheckPlace(parameters.DestFolder, NewFileName(parameters, texts),
                        FormatText(texts.CantCreateDestinationFile, {parameters.DestName}),
                        texts.NotRegularFile);
}

} // namespace zefrin
