// The loudness overview on a long file: what its estimate adds to an opening (the file mapped
// again and the side information of every frame read), and how long the background decoding
// of every frame takes on its thread. Prints one line per figure, in the words of
// compare-overview.sh, which compares them with their targets.
//   bench-overview FILE [RUNS]
#include "core/EventPump.h"
#include "core/MessageTexts.h"
#include "platform/Mp3FrameDecoder.h"
#include "session/EditSession.h"
#include "settings/SettingsTable.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

namespace {

using namespace zefrin;
using Clock = std::chrono::steady_clock;

class QuietPump final : public EventPump
{
  public:
    void ProcessMessages() override {}
    void ProgressChanged(int) override {}
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench-overview FILE [RUNS]\n");
        return 2;
    }
    const std::string file = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    SettingsRecord settings = DefaultSettings();
    settings.CheckBoxAutoDetectSilence = 0;
    settings.CheckBoxAutoNormalizeVolume = 0;
    settings.CheckBoxShowOverview = 0; // the overview is started by hand below
    MessageTexts texts;
    QuietPump pump;
    EditSession session(settings, texts, pump, std::make_unique<Mp3FrameDecoder>());
    AgreeingQuestions questions;
    try {
        session.Open(file, questions);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::printf("frames: %d\n", session.Model().Info.FrameCount);

    // The estimate alone: no decoder, so Start returns once every frame is estimated.
    LoudnessOverview estimate(texts);
    std::vector<double> estimateMs;
    std::vector<double> estimateCpuMs;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        const std::clock_t cpu = std::clock();
        estimate.Start(session.Model(), file);
        estimateCpuMs.push_back(1000.0 * double(std::clock() - cpu) / CLOCKS_PER_SEC);
        estimateMs.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    // On a busy machine the processor time tells more than the time on the clock.
    std::printf("estimate: %.2f ms\n", Median(estimateMs));
    std::printf("estimate processor time: %.2f ms\n", Median(estimateCpuMs));

    // The whole decoding on its thread, from its start to its last level handed over.
    LoudnessOverview decoding(texts);
    decoding.SetDecoderFactory([] { return std::make_unique<Mp3FrameDecoder>(); });
    std::vector<double> decodeSeconds;
    for (int run = 0; run < std::min(runs, 3); ++run) {
        const auto start = Clock::now();
        decoding.Start(session.Model(), file);
        while (decoding.Running()) {
            decoding.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        decoding.Update();
        decodeSeconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        if (decoding.Levels().DecodedCount() != session.Model().Info.FrameCount) {
            std::fprintf(stderr, "decoded %d of %d frames\n", decoding.Levels().DecodedCount(),
                         session.Model().Info.FrameCount);
            return 1;
        }
    }
    std::printf("decode: %.3f s\n", Median(decodeSeconds));
    return 0;
}
