/*
 * Gives the tests temporary folders, file and environment helpers, and a shell runner that
 * captures a command's output in files. Fixtures are made on the fly. WritePcmWav synthesises WAV
 * input, and Encode turns it into MPEG audio with an outside encoder, reusing results from a
 * per-run cache folder named by an environment variable. SynthFrame lays out frames by hand,
 * checking each header with the reference parser and giving it its CRC. The rest wraps outside
 * checkers and decoders (mp3val, ffprobe, mpg123) and runs code in a forked child so that a crash
 * only ends that child.
 */
#include "TestSupport.h"

#include "MpegReference.h"
#include "core/Errors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace zefrin::test {

namespace fs = std::filesystem;

TempDir::TempDir()
{
    // mkdtemp replaces the trailing XXXXXX in place, so the buffer must be writable;
    // std::string::data() is writable since C++17.
    std::string pattern = (fs::temp_directory_path() / "zefrin-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    // Every call below takes an error_code, so the destructor never throws, even when the folder
    // is already gone.
    std::error_code ignored;
    // Read-only folders made by tests must not keep their contents alive.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
    // Each folder gets owner permissions when the iterator reaches it, before the iterator's
    // increment descends into it. Without this, remove_all could not list or delete what a
    // read-only folder holds.
    for (auto it = fs::recursive_directory_iterator(m_path, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_directory(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(m_path, ignored);
}

Bytes ReadFileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses stop the line being parsed as a function declaration. A file that
    // cannot be opened gives empty bytes rather than an error.
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const fs::path& path, const Bytes& bytes)
{
    // Any earlier content is truncated, and write errors are not reported.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string ReadFileText(const fs::path& path)
{
    const Bytes bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteFileText(const fs::path& path, const std::string& text)
{
    WriteFileBytes(path, Bytes(text.begin(), text.end()));
}

ScopedEnvironment::ScopedEnvironment(const char* name, const std::string& value)
    : m_name(name)
{
    if (const char* old = std::getenv(name))
        m_old = old;
    ::setenv(name, value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (m_old)
        ::setenv(m_name, m_old->c_str(), 1);
    else
        ::unsetenv(m_name);
}

std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    // Each single quote closes the quoting, adds an escaped quote and reopens it; for example,
    // it's becomes 'it'\''s'.
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

CommandResult RunCommand(const std::string& commandLine)
{
    // Output goes to files in a folder of its own, which is removed when this function returns,
    // after both files have been read.
    TempDir dir;
    const fs::path out = dir / "out", err = dir / "err";
    // The parentheses make the redirections apply to the whole command line, pipes and lists
    // included. Standard input is empty, so no command can wait for a keyboard.
    const std::string full = "(" + commandLine + ") >" + ShellQuote(out.string()) + " 2>" +
                             ShellQuote(err.string()) + " </dev/null";
    CommandResult result;
    const int status = std::system(full.c_str());
    // A command ended by a signal gives -1 instead of an exit code.
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const Bytes o = ReadFileBytes(out), e = ReadFileBytes(err);
    result.Out.assign(o.begin(), o.end());
    result.Err.assign(e.begin(), e.end());
    return result;
}

namespace {

// Writes the low 16 bits least significant byte first, as RIFF requires. Put32 is two such halves,
// low half first.
void Put16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void Put32(Bytes& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

} // namespace

void WritePcmWav(const fs::path& path, const PcmShape& shape)
{
    // Durations are cut to whole frames; for example, 0.5 s at 44100 Hz gives 22050 frames.
    const auto before = uint32_t(shape.SilenceBefore * shape.SampleRate);
    const auto tone = uint32_t(shape.Seconds * shape.SampleRate);
    const auto after = uint32_t(shape.SilenceAfter * shape.SampleRate);
    const uint32_t frames = before + tone + after;
    // Two bytes per sample and channel. For 2 s of stereo at 44100 Hz, that is 88200 frames, so
    // 352800 bytes.
    const uint32_t dataSize = frames * uint32_t(shape.Channels) * 2;
    Bytes b;
    b.reserve(44 + dataSize);
    for (char c : std::string("RIFF"))
        b.push_back(uint8_t(c));
    // The RIFF length counts everything after its own 8 bytes: the 36 remaining header bytes and
    // the data.
    Put32(b, 36 + dataSize);
    for (char c : std::string("WAVEfmt "))
        b.push_back(uint8_t(c));
    // A fmt chunk of 16 bytes: format 1 (integer PCM), channels, sample rate, bytes per second,
    // bytes per frame and 16 bits per sample.
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, uint32_t(shape.Channels));
    Put32(b, shape.SampleRate);
    Put32(b, shape.SampleRate * uint32_t(shape.Channels) * 2);
    Put16(b, uint32_t(shape.Channels) * 2);
    Put16(b, 16);
    for (char c : std::string("data"))
        b.push_back(uint8_t(c));
    Put32(b, dataSize);
    for (uint32_t i = 0; i < frames; ++i) {
        int16_t sample = 0;
        int16_t right = 0;
        // t counts seconds from the start of the tone. During the leading silence the unsigned
        // subtraction wraps around, but those frames fail the i >= before test, so they stay zero.
        const double t = double(i - before) / shape.SampleRate;
        const bool gap = t >= shape.GapAt && t < shape.GapAt + shape.GapSeconds;
        if (i >= before && i < before + tone && !gap) {
            double phase = shape.Frequency * t;
            // The quadratic term makes the instantaneous frequency rise linearly from Frequency to
            // SweepTo at t = Seconds; 440 to 880 over 2 s passes 660 Hz at t = 1.
            if (shape.SweepTo != 0.0)
                phase += (shape.SweepTo - shape.Frequency) * t * t / (2 * shape.Seconds);
            sample = int16_t(std::lround(shape.Amplitude * std::sin(2 * M_PI * phase)));
            // Only channel index 1 takes the right-hand value; any other channel carries the first
            // channel's sample.
            right = shape.RightFrequency == 0.0
                        ? sample
                        : int16_t(std::lround(shape.Amplitude *
                                              std::sin(2 * M_PI * shape.RightFrequency * t)));
        }
        for (int c = 0; c < shape.Channels; ++c)
            Put16(b, uint16_t(c == 1 ? right : sample));
    }
    WriteFileBytes(path, b);
}

namespace {

// FNV-1a, 64 bits: enough to tell apart the few hundred encodings of one test run.
uint64_t Fnv1a(uint64_t hash, const uint8_t* data, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 0x100000001b3u;
    return hash;
}

// The place of an encoding in the cache of this ctest run, named after the encoder, its
// options and the input's bytes; nothing outside a ctest run (ZEFRIN_ENCODER_CACHE unset).
fs::path CachedEncoding(const std::string& encoder, const fs::path& input,
                        const std::string& options)
{
    const char* cache = std::getenv("ZEFRIN_ENCODER_CACHE");
    if (cache == nullptr || cache[0] == '\0')
        return {};
    // The NUL separators keep encoder "a" with options "bc" apart from "ab" with "c". The input's
    // size also goes into the name, as a second check next to the hash.
    const std::string command = encoder + '\0' + options + '\0';
    const Bytes bytes = ReadFileBytes(input);
    uint64_t hash = Fnv1a(0xcbf29ce484222325u, reinterpret_cast<const uint8_t*>(command.data()),
                          command.size());
    hash = Fnv1a(hash, bytes.data(), bytes.size());
    char name[64];
    std::snprintf(name, sizeof name, "%016llx-%zu", static_cast<unsigned long long>(hash),
                  bytes.size());
    return fs::path(cache) / (encoder + "-" + name);
}

// Runs lame, twolame or ffmpeg, or copies what the same command made earlier in this ctest
// run. Test processes run in parallel: each stores its output under a name of its own and
// renames it into place, so no process ever copies a half-written file.
fs::path Encode(const std::string& encoder, const fs::path& input, const fs::path& output,
                const std::string& options)
{
    const fs::path cached = CachedEncoding(encoder, input, options);
    std::error_code error;
    // The copy fails when nothing is cached yet, and then the encoder runs.
    if (!cached.empty() &&
        fs::copy_file(cached, output, fs::copy_options::overwrite_existing, error))
        return output;

    const std::string in = ShellQuote(input.string()), out = ShellQuote(output.string());
    const CommandResult r =
        RunCommand(encoder == "ffmpeg"
                       ? "ffmpeg -v error -y -i " + in + " -c:a libmp3lame " + options + " " + out
                       : encoder + " --quiet " + options + " " + in + " " + out);
    // EXPECT_EQ marks the test failed but lets it go on; the caller then receives an empty path.
    EXPECT_EQ(r.ExitCode, 0) << encoder << " " << options << ": " << r.Err;
    if (r.ExitCode != 0)
        return fs::path();
    if (!cached.empty()) {
        // A cache that cannot be written only costs time.
        fs::path temporary = cached;
        // The process id makes the temporary name unique per process. Renaming within the same
        // folder replaces the cached file in one step, so readers see either the whole file or
        // none.
        temporary += "." + std::to_string(::getpid()) + ".tmp";
        fs::create_directories(cached.parent_path(), error);
        if (fs::copy_file(output, temporary, fs::copy_options::overwrite_existing, error))
            fs::rename(temporary, cached, error);
        // This only deletes something when the copy or the rename failed; after a successful
        // rename the temporary name no longer exists.
        fs::remove(temporary, error);
    }
    return output;
}

} // namespace

fs::path EncodeWithLame(const fs::path& wav, const fs::path& mp3, const std::string& options)
{
    return Encode("lame", wav, mp3, options);
}

fs::path EncodeWithTwolame(const fs::path& wav, const fs::path& mp2, const std::string& options)
{
    return Encode("twolame", wav, mp2, options);
}

fs::path EncodeWithFfmpeg(const fs::path& wav, const fs::path& mp3, const std::string& options)
{
    return Encode("ffmpeg", wav, mp3, options);
}

fs::path MakeMp3(const TempDir& dir, const std::string& name, const PcmShape& shape,
                 const std::string& options)
{
    const fs::path wav = dir / (name + ".wav");
    WritePcmWav(wav, shape);
    return EncodeWithLame(wav, dir / (name + ".mp3"), options);
}

SynthFrameShape ProtectedStream::Shape() const
{
    SynthFrameShape shape;
    shape.Version = Version;
    shape.Layer = Layer;
    shape.BitrateIndex = Bitrate;
    shape.SampleRateIndex = Rate;
    shape.ChannelMode = Mode;
    shape.ModeExtension = ModeExtension;
    // Every other field keeps SynthFrameShape's default, Padding and the random payload included.
    shape.Crc = true;
    return shape;
}

uint32_t SynthHeaderWord(const SynthFrameShape& shape)
{
    // The word is built with the file's first byte in its lowest 8 bits, which SynthFrame writes
    // out low byte first. The protection bit is written as 0 when a CRC is wanted.
    uint32_t raw = 0xE0FF;
    raw |= uint32_t(shape.Crc ? 0 : 1) << 8;
    raw |= uint32_t(shape.Layer & 3) << 9;
    raw |= uint32_t(shape.Version & 3) << 11;
    raw |= uint32_t(shape.Padding ? 1 : 0) << 17;
    raw |= uint32_t(shape.SampleRateIndex & 3) << 18;
    raw |= uint32_t(shape.BitrateIndex & 15) << 20;
    raw |= uint32_t(shape.ModeExtension & 3) << 28;
    raw |= uint32_t(shape.ChannelMode & 3) << 30;
    return raw;
}

Bytes SynthFrame(const SynthFrameShape& shape)
{
    const uint32_t raw = SynthHeaderWord(shape);
    const uint8_t head[4] = {uint8_t(raw), uint8_t(raw >> 8), uint8_t(raw >> 16),
                             uint8_t(raw >> 24)};
    // The header is checked by the reference parser, not the engine; a combination of fields it
    // rejects throws instead of giving a malformed frame.
    const std::optional<mpeg::Header> h = mpeg::ParseHeader(head);
    if (!h)
        throw std::runtime_error("SynthFrame: not a valid header");
    Bytes frame(h->FrameLength, shape.Fill);
    std::copy_n(head, 4, frame.begin());
    // A protected frame has two CRC bytes between the header and the side information.
    const uint32_t headerSize = h->Protected ? 6 : 4;
    const uint32_t sideInfoEnd = headerSize + h->SideInfoBytes;
    if (shape.RandomPayload) {
        // The payload is pseudo-random but fixed by Seed, so equal shapes give equal bytes.
        uint32_t state = shape.Seed * 2654435761u + 12345u;
        for (uint32_t i = sideInfoEnd; i < frame.size(); ++i) {
            state = state * 1103515245u + 12345u;
            frame[i] = uint8_t(state >> 16);
        }
    }
    // The side information is written after the payload and never runs past the frame's end. The
    // pattern is 0x21 + i*7, cut to a byte.
    for (uint32_t i = headerSize; i < sideInfoEnd && i < frame.size(); ++i)
        frame[i] = shape.SilentSideInfo ? 0 : uint8_t(0x21 + i * 7);
    // The CRC is computed last, so it covers the final header and side-information bytes.
    if (shape.Crc)
        mpeg::StoreCrc(frame.data(), mpeg::ExpectedCrc(frame.data()));
    return frame;
}

Bytes SynthStream(const SynthFrameShape& shape, int count)
{
    Bytes out;
    // The frame is built once and copied, so all `count` frames are identical; a count of zero or
    // less gives no bytes.
    const Bytes frame = SynthFrame(shape);
    for (int i = 0; i < count; ++i)
        Append(out, frame);
    return out;
}

void Append(Bytes& to, const Bytes& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

std::vector<std::string> Mp3valComplaints(const fs::path& path)
{
    const CommandResult r = RunCommand("mp3val " + ShellQuote(path.string()));
    // A failure to run mp3val is returned as the only complaint, so a test that expects none still
    // fails.
    if (r.ExitCode != 0)
        return {"mp3val failed: " + r.Err};
    std::vector<std::string> complaints;
    std::istringstream lines(r.Out);
    std::string line;
    while (std::getline(lines, line)) {
        // rfind(prefix, 0) == 0 tests whether the line starts with that prefix.
        const bool complaint = line.rfind("WARNING", 0) == 0 || line.rfind("PROBLEM", 0) == 0 ||
                               line.rfind("ERROR", 0) == 0;
        const auto contains = [&](const char* part) { return line.find(part) != line.npos; };
        if (complaint && !contains("No supported tags in the file") &&
            !contains("This is a RIFF file, not MPEG stream"))
            complaints.push_back(line);
    }
    return complaints;
}

long FfprobePacketCount(const fs::path& path)
{
    const CommandResult r = RunCommand(
        "ffprobe -v error -select_streams a:0 -count_packets -show_entries stream=nb_read_packets"
        " -of csv=p=0 " +
        ShellQuote(path.string()));
    if (r.ExitCode != 0)
        return -1;
    // strtol reads the leading number and gives 0 when the output holds none; -1 is kept for a
    // failed run.
    return std::strtol(r.Out.c_str(), nullptr, 10);
}

std::vector<int16_t> DecodeWithMpg123(const fs::path& path)
{
    const CommandResult r = RunCommand("mpg123 -q -s " + ShellQuote(path.string()));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    // An odd trailing byte of output is dropped.
    std::vector<int16_t> samples(r.Out.size() / 2);
    std::memcpy(samples.data(), r.Out.data(), samples.size() * 2);
    return samples;
}

int PeakSample(const std::vector<int16_t>& pcm, double from, double to)
{
    // Indices count interleaved stereo samples, two per frame at 44100 Hz; from = 0.5 s starts at
    // index 44100. Both ends are clamped to the data, so a range past the end gives 0.
    const auto first = std::min(pcm.size(), size_t(from * 44100) * 2);
    const auto last = std::min(pcm.size(), size_t(to * 44100) * 2);
    int peak = 0;
    for (size_t i = first; i < last; ++i)
        peak = std::max(peak, std::abs(int(pcm[i])));
    return peak;
}

std::string ErrorText(const std::function<void()>& work)
{
    try {
        work();
    } catch (const Error& e) {
        return e.what();
    }
    return {};
}

std::vector<std::string> Listing(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string InChild(const std::function<std::string()>& work)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return "died: no pipe";
    const pid_t child = fork();
    // In the child, any std::exception's text takes the place of the result, and the write loop
    // copes with partial writes.
    if (child == 0) {
        close(pipeEnds[0]);
        std::string text;
        try {
            text = work();
        } catch (const std::exception& e) {
            text = e.what();
        }
        const char* at = text.data();
        size_t left = text.size();
        while (left > 0) {
            const ssize_t n = write(pipeEnds[1], at, left);
            if (n <= 0)
                break;
            at += n;
            left -= size_t(n);
        }
        // _exit ends the child without running destructors or atexit handlers, so it never returns
        // into the test program's teardown.
        _exit(0);
    }
    // The parent must close its copy of the write end; otherwise read would never see end of file
    // and would wait forever.
    close(pipeEnds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal or exiting non-zero gives "died: " and its raw wait status, even
    // if it had written text.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "died: " + std::to_string(status);
    return text;
}

} // namespace zefrin::test
