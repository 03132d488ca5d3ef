// Shared test helpers: temporary folders, files, running outside tools, and fixtures made at
// test time (PCM with sox-free synthesis, encoded by lame and twolame; frames built by hand).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zefrin::test {

using Bytes = std::vector<uint8_t>;

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TempDir
{
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

  private:
    std::filesystem::path m_path;
};

Bytes ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes);
std::string ReadFileText(const std::filesystem::path& path);
void WriteFileText(const std::filesystem::path& path, const std::string& text);

// Sets an environment variable for one scope; the old value (or its absence) comes back at the
// end.
class ScopedEnvironment
{
  public:
    ScopedEnvironment(const char* name, const std::string& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    const char* m_name;
    std::optional<std::string> m_old;
};

struct CommandResult
{
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};
// Runs a shell command line; stdout and stderr are captured separately.
CommandResult RunCommand(const std::string& commandLine);
// Quotes a text for the shell.
std::string ShellQuote(const std::string& text);

// Synthesised 16-bit PCM, written as a WAV file: a sine of `frequency` Hz at `amplitude`
// (0..32767), with `silenceBefore`/`silenceAfter` seconds of digital silence around it. With
// SweepTo the first channel glides linearly from Frequency to SweepTo instead; with
// RightFrequency the second channel carries a sine of that frequency instead. With GapSeconds the
// sine is digital silence for that long from GapAt seconds into it.
struct PcmShape
{
    uint32_t SampleRate = 44100;
    int Channels = 2;
    double Seconds = 2.0;
    double Frequency = 440.0;
    int Amplitude = 8000;
    double SilenceBefore = 0.0;
    double SilenceAfter = 0.0;
    double SweepTo = 0.0;
    double RightFrequency = 0.0;
    double GapAt = 0.0;
    double GapSeconds = 0.0;
};
void WritePcmWav(const std::filesystem::path& path, const PcmShape& shape);

// Encodes a WAV file with lame or twolame; `options` are the encoder's own options.
// Fails the current test (and returns an empty path) when the encoder fails. Within a ctest
// run, the same input and options are encoded once: the result is kept in the folder named by
// ZEFRIN_ENCODER_CACHE (which the run empties first) and copied from there afterwards.
std::filesystem::path EncodeWithLame(const std::filesystem::path& wav,
                                     const std::filesystem::path& mp3, const std::string& options);
std::filesystem::path EncodeWithTwolame(const std::filesystem::path& wav,
                                        const std::filesystem::path& mp2,
                                        const std::string& options);
// The same with ffmpeg's libmp3lame encoder; `options` are ffmpeg's output options.
std::filesystem::path EncodeWithFfmpeg(const std::filesystem::path& wav,
                                       const std::filesystem::path& mp3,
                                       const std::string& options);
// NAME.wav of `shape` in `dir`, encoded with lame `options` into NAME.mp3; empty path on
// failure.
std::filesystem::path MakeMp3(const TempDir& dir, const std::string& name, const PcmShape& shape,
                              const std::string& options);

// Frames built by hand: a valid header word (file order) with the given fields and a payload.
struct SynthFrameShape
{
    uint8_t Version = 3;     // raw version bits
    uint8_t Layer = 1;       // raw layer bits
    int BitrateIndex = 9;    // 128 kbit/s for MPEG-1 Layer III
    int SampleRateIndex = 0; // 44100 Hz for MPEG-1
    uint8_t ChannelMode = 1; // joint stereo
    bool Crc = false;        // protection bit clear, a correct CRC stored
    bool Padding = false;
    bool RandomPayload = true;   // pseudo-random main data (never judged silent)
    uint8_t Fill = 0x55;         // payload byte after the side information when not random
    uint32_t Seed = 1;           // seed of the pseudo-random payload
    bool SilentSideInfo = false; // all side information zero (no Huffman data)
    uint8_t ModeExtension = 0;   // joint stereo: the bound of Layers I and II
};
// A protected stream of the tables of CRC cases: its fields as raw header values.
struct ProtectedStream
{
    const char* Name;
    uint8_t Version, Layer;
    int Bitrate, Rate;
    uint8_t Mode, ModeExtension;

    // The frame shape of the case, with a CRC.
    SynthFrameShape Shape() const;
};
uint32_t SynthHeaderWord(const SynthFrameShape& shape);
// One frame, laid out and given its CRC by the format's description (MpegReference.h), not by
// the engine. Side information is filled with a non-zero pattern unless SilentSideInfo.
Bytes SynthFrame(const SynthFrameShape& shape);
// `count` frames of the same shape, one after another.
Bytes SynthStream(const SynthFrameShape& shape, int count);

void Append(Bytes& to, const Bytes& from);

// The text of the Error that `work` raises; empty when it raises none.
std::string ErrorText(const std::function<void()>& work);

// The names in a folder, sorted.
std::vector<std::string> Listing(const std::filesystem::path& folder);

// Runs `work` in a child process and returns the text it hands back; the child never returns
// into the test program. A child that dies gives "died: " and its wait status.
std::string InChild(const std::function<std::string()>& work);

// mp3val's WARNING, PROBLEM and ERROR lines, without the ones every file of that kind gets
// and that say nothing about its frames ("No supported tags in the file", and for a WAV
// file "This is a RIFF file, not MPEG stream"). Empty for a file mp3val accepts; a failure
// to run mp3val is a complaint of its own.
std::vector<std::string> Mp3valComplaints(const std::filesystem::path& path);

// The number of audio packets ffprobe counts in a file.
long FfprobePacketCount(const std::filesystem::path& path);

// 16-bit interleaved PCM of the whole file as mpg123 decodes it (its default gapless mode);
// a failed decode is a test failure.
std::vector<int16_t> DecodeWithMpg123(const std::filesystem::path& path);

// The highest absolute sample between two times (seconds) of 44.1 kHz stereo PCM.
int PeakSample(const std::vector<int16_t>& pcm, double from, double to);

} // namespace zefrin::test
