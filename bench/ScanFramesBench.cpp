// Throughput of the frame scanner over a long synthesised stream: MPEG-1 Layer III at
// 128 kbit/s, 44.1 kHz joint stereo, padded the way encoders pad, with pseudo-random side
// information and main data. The bytes/second figure is the scanner's share of opening a
// file whose pages are already in memory.
//
// The same stream written to a temporary file (in $TMPDIR) is then opened the program's way,
// a shared mapping populated at once, and scanned; beside it, the two ways of merely getting
// the bytes of a cached file into the process: that mapping alone, and pread of 1 MiB blocks
// into one reused buffer (what cat does, in larger blocks).
#include "core/Crc16.h"
#include "core/EngineContext.h"
#include "core/EventPump.h"
#include "core/FrameHeader.h"
#include "core/FrameScanner.h"
#include "core/MessageTexts.h"
#include "core/SourceFile.h"
#include "core/StreamModel.h"
#include "settings/SettingsRecord.h"
#include "settings/SettingsTable.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace zefrin;

constexpr uint32_t StreamFrames = 100000;

// Header bytes FF FB 90 44 (no CRC) or FF FA 90 44 (CRC), as the little-endian word.
constexpr uint32_t Layer3Header128k = 0x4490FBFF;

std::vector<uint8_t> SynthesiseStream(uint32_t frames, bool withCrc)
{
    const uint32_t baseRaw = withCrc ? (Layer3Header128k & ~ProtectionBit) : Layer3Header128k;
    std::vector<uint8_t> stream;
    stream.reserve(size_t(frames) * 420);
    std::mt19937 random(12345);
    // 1152 samples of 128 kbit/s at 44.1 kHz are 417.96 bytes: pad when the remainder
    // carried over reaches a whole byte.
    uint32_t remainder = 0;
    for (uint32_t i = 0; i < frames; ++i) {
        remainder += 144 * 128000 % 44100;
        uint32_t raw = baseRaw;
        if (remainder >= 44100) {
            remainder -= 44100;
            raw |= PaddingBit;
        }
        FrameHeader header;
        if (!DecodeFrameHeader(header, raw))
            throw std::logic_error("synthesised header rejected");
        const size_t start = stream.size();
        stream.resize(start + header.FrameLength);
        uint8_t* frame = stream.data() + start;
        StoreHeaderWord(frame, raw);
        for (uint32_t b = header.HeaderSize; b < header.FrameLength; ++b)
            frame[b] = uint8_t(random() >> 24);
        // main_data_begin 0: every frame's data starts in the frame itself.
        frame[header.HeaderSize] = 0;
        frame[header.HeaderSize + 1] &= 0x7F;
        if (header.HasCrc)
            StoreFrameCrc(frame, FrameCrc(header, frame));
    }
    return stream;
}

// The scanner with the default settings and a frame table sized to the stream, as the
// command-line tool has them.
struct Scanning
{
    const SettingsRecord Settings = DefaultSettings();
    const MessageTexts Texts;
    NullEventPump Pump;
    const EngineContext Context{Settings, Texts, Pump};
    StreamModel Model{StreamFrames + 16};

    void Scan(const uint8_t* data, uint64_t size)
    {
        ScanFrames(Model, Context, data, size, 0);
        benchmark::DoNotOptimize(Model.Info.FrameCount);
    }

    void Report(benchmark::State& state, size_t bytes) const
    {
        if (Model.Info.FrameCount < int32_t(StreamFrames) - 1)
            state.SkipWithError("the scanner did not find the synthesised frames");
        state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    }
};

void BM_ScanFrames(benchmark::State& state)
{
    const bool withCrc = state.range(0) != 0;
    const std::vector<uint8_t> stream = SynthesiseStream(StreamFrames, withCrc);
    Scanning scanning;
    for (auto _ : state)
        scanning.Scan(stream.data(), stream.size());
    scanning.Report(state, stream.size());
    state.counters["frames"] = double(scanning.Model.Info.FrameCount);
    state.counters["MB"] = double(stream.size()) / 1e6;
}

// The synthesised stream as a file, written once and removed at exit.
class StreamFile
{
  public:
    StreamFile()
    {
        const char* folder = std::getenv("TMPDIR");
        m_name = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                 "/bench-scan-frames-XXXXXX";
        const int fd = mkstemp(m_name.data());
        if (fd < 0)
            throw std::runtime_error("no temporary file");
        const std::vector<uint8_t> stream = SynthesiseStream(StreamFrames, false);
        const bool written = write(fd, stream.data(), stream.size()) == ssize_t(stream.size());
        close(fd);
        if (!written)
            throw std::runtime_error("the temporary file could not be written");
        Size = stream.size();
    }
    ~StreamFile() { unlink(m_name.c_str()); }
    StreamFile(const StreamFile&) = delete;
    StreamFile& operator=(const StreamFile&) = delete;

    const std::string& Name() const { return m_name; }
    size_t Size = 0;

  private:
    std::string m_name;
};

const StreamFile& TheStreamFile()
{
    static const StreamFile file;
    return file;
}

void BM_OpenAndScanMappedFile(benchmark::State& state)
{
    const StreamFile& stream = TheStreamFile();
    Scanning scanning;
    for (auto _ : state) {
        const SourceFile file = OpenAndMapFile(stream.Name(), false, false, scanning.Texts, true);
        scanning.Scan(file.View, file.Size);
    }
    scanning.Report(state, stream.Size);
}

void BM_MapPopulated(benchmark::State& state)
{
    const StreamFile& stream = TheStreamFile();
    const MessageTexts texts;
    for (auto _ : state) {
        const SourceFile file = OpenAndMapFile(stream.Name(), false, false, texts, true);
        benchmark::DoNotOptimize(file.View[file.Size - 1]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.Size));
}

void BM_PreadBlocks(benchmark::State& state)
{
    const StreamFile& stream = TheStreamFile();
    std::vector<uint8_t> buffer(size_t(1) << 20);
    for (auto _ : state) {
        const int fd = open(stream.Name().c_str(), O_RDONLY | O_CLOEXEC);
        off_t at = 0;
        for (ssize_t got; (got = pread(fd, buffer.data(), buffer.size(), at)) > 0; at += got)
            benchmark::DoNotOptimize(buffer[size_t(got) - 1]);
        close(fd);
        if (size_t(at) != stream.Size)
            state.SkipWithError("the temporary file was not read whole");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.Size));
}

} // namespace

BENCHMARK(BM_OpenAndScanMappedFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapPopulated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreadBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanFrames)->ArgName("crc")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
