// Throughput of the LAME tag's CRC (MusicCRC), which a save computes over all the audio it
// writes: the table version taking eight bytes a step, and the carry-less multiplication
// folding that LameCrc16 chooses where the processor has it. 57 MB is the audio of a 60-minute
// file at 128 kbit/s, larger than any cache, so the figure is what a save of it sees.
#include "core/Crc16.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace zefrin;

const std::vector<uint8_t>& Audio()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> made(57600000);
        std::mt19937 random(21);
        for (auto& byte : made)
            byte = uint8_t(random());
        return made;
    }();
    return bytes;
}

void Run(benchmark::State& state, uint16_t (*crc)(const uint8_t*, size_t, uint16_t))
{
    const std::vector<uint8_t>& bytes = Audio();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc(bytes.data(), bytes.size(), 0));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void LameCrcTable(benchmark::State& state)
{
    Run(state, LameCrc16Table);
}

void LameCrcFolded(benchmark::State& state)
{
    if (!LameCrc16CanFold()) {
        state.SkipWithError("no carry-less multiplication on this processor");
        return;
    }
    Run(state, LameCrc16Folded);
}

BENCHMARK(LameCrcTable)->Unit(benchmark::kMillisecond);
BENCHMARK(LameCrcFolded)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
