// Benchmark of the audio time code handler's work per audio block at 48 kHz and 256 frames, with
// a frame from the other side arriving every block, reported beside the block's duration (the
// counter "ofBlock" is the share of the block it takes).
#include "transport/taudiotimecodehandler.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace vorn {
namespace {

constexpr double kRate = 48000.0;
constexpr int32_t kBlock = 256;

void BM_TimeCodeBlock(benchmark::State& state)
{
    auto handler = IPtr<TAudioTimeCodeHandler>::adopt(new TAudioTimeCodeHandler);
    handler->setActive(true);
    int64_t local = 0;
    int64_t remote = 0;
    int32_t sampleTime = 0;
    TAudioTimeCodeHandler::TransportCommand command;
    using Clock = std::chrono::steady_clock;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < 64; ++i) {
            handler->frameReceived(remote, true, 0, sampleTime, kBlock);
            int64_t position = local;
            bool running = true;
            benchmark::DoNotOptimize(handler->process(position, running, kRate, kBlock, sampleTime));
            local += kBlock;
            remote += kBlock;
            sampleTime += kBlock;
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        // The idle's side: the queued commands are taken away, outside the timing.
        while (handler->takeCommand(command)) {
        }
    }
    const double blocks = double(state.iterations()) * 64;
    const double ns = blocks > 0 ? seconds * 1e9 / blocks : 0;
    state.counters["ns"] = ns;
    state.counters["blockNs"] = 1e9 * kBlock / kRate;
    state.counters["ofBlock"] = ns / (1e9 * kBlock / kRate);
    handler->setActive(false);
}
BENCHMARK(BM_TimeCodeBlock);

} // namespace
} // namespace vorn
