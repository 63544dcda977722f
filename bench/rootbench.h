// What the processing-root benchmarks share: a root whose workers they make, one driver buffer
// that waits for the workers as a buffer period would, and the buffer-share report.
#pragma once

#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstrealtimethread.h"

#include "base/flock.h"
#include "base/fthread.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace vorn::bench {

class BenchRoot : public VstProcessRoot
{
public:
    using VstProcessRoot::createWorkers;
    using VstProcessRoot::setBlockSpread;
};

// Gives the root workers for the first threads - 1 processors the process may use besides the
// driver thread's (processors 1 to threads - 1 where it may use them all) and starts it with its
// order built; with workers its blocks run alone or spread as the spread asks. A worker for a
// processor the process may not use would run wherever the system puts it, also on the driver's.
inline void startOverThreads(BenchRoot& root, int32_t threads,
                             VstProcessRoot::BlockSpread spread = VstProcessRoot::BlockSpread::kMeasured)
{
    root.setBlockSpread(spread);
    root.createWorkers(VstProcessRoot::listWorkerProcessors(threads - 1, false));
    root.requestRestart();
    root.processPendingRestarts();
}

// Waits until every worker has reached the root's next slot. The wait spins, as the workers are
// on processors of their own: a yield would add a system call's time to every buffer that a real
// driver, which does not wait for the workers, never spends.
inline void awaitWorkers(const VstProcessRoot& root)
{
    for (int32_t w = 0; w < root.countWorkers(); ++w) {
        while (root.getWorker(w)->getSlot() != root.getRingSlot())
            cpuPauseHint();
    }
}

// One driver buffer at the position, which moves on by the block; then waits for the workers.
inline void runRootBlock(VstProcessRoot& root, int64_t& position)
{
    root.processBuffer(0, position);
    position += root.getBlockFrames();
    awaitWorkers(root);
}

// Runs one buffer per iteration and reports "bufferShare", the buffer's processing time over its
// duration at 48 kHz (below 0.7 the graph fits the buffer), "medianShare", the same for the
// median buffer (on a shared machine a worker that loses its processor for a time slice moves
// the mean by far more than the scheduler does), and "threads".
template <class Run>
void reportBufferShare(benchmark::State& state, int32_t frames, int32_t threads, Run&& run)
{
    constexpr size_t kMaxTimedBuffers = size_t(1) << 20;
    std::vector<float> bufferNs(std::min<size_t>(static_cast<size_t>(state.max_iterations), kMaxTimedBuffers));
    size_t timed = 0;
    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    for (auto _ : state) {
        run();
        const auto now = std::chrono::steady_clock::now();
        if (timed < bufferNs.size())
            bufferNs[timed++] = std::chrono::duration<float, std::nano>(now - last).count();
        last = now;
    }
    const double elapsedNs = std::chrono::duration<double, std::nano>(last - start).count();
    const double periodNs = frames / 48000.0 * 1e9;
    state.counters["bufferShare"] = state.iterations() > 0 ? elapsedNs / double(state.iterations()) / periodNs : 0;
    const auto middle = bufferNs.begin() + static_cast<std::ptrdiff_t>(timed / 2);
    std::nth_element(bufferNs.begin(), middle, bufferNs.begin() + static_cast<std::ptrdiff_t>(timed));
    state.counters["medianShare"] = timed > 0 ? *middle / periodNs : 0;
    state.counters["threads"] = threads;
}

// A benchmark's thread count: every usable processor for 0.
inline int32_t threadsFor(int64_t range)
{
    return range == 0 ? std::max(1, ProcessorInfo().availableCount) : static_cast<int32_t>(range);
}

// The graph made for (channels, frames, threads) from the ranges 0 to 2 (threads 0: every usable
// processor), run buffer by buffer with its buffer share reported, and "aloneShare", the part of
// the blocks the driver thread ran alone. Of a run with several threads, "speedUp" is the median
// buffer on one thread over its own, for the same channels and frames: the one-thread row runs
// first in the registration order, and without it (filtered out) the counter is left out.
template <class Graph>
void runGraphOverThreads(benchmark::State& state)
{
    static std::map<std::pair<int64_t, int64_t>, double> oneThreadMedian;
    const auto channels = static_cast<int32_t>(state.range(0));
    const auto frames = static_cast<int32_t>(state.range(1));
    const int32_t threads = threadsFor(state.range(2));
    Graph graph(channels, frames, threads);
    const int64_t aloneBefore = graph.root->countBlocksRunAlone();
    reportBufferShare(state, frames, threads, [&graph] { graph.runBlock(); });
    const auto alone = static_cast<double>(graph.root->countBlocksRunAlone() - aloneBefore);
    state.counters["aloneShare"] = state.iterations() > 0 ? alone / static_cast<double>(state.iterations()) : 0;
    const double median = state.counters["medianShare"];
    const std::pair<int64_t, int64_t> size{channels, frames};
    if (threads == 1)
        oneThreadMedian[size] = median;
    else if (const auto found = oneThreadMedian.find(size); found != oneThreadMedian.end() && median > 0)
        state.counters["speedUp"] = found->second / median;
}

} // namespace vorn::bench
