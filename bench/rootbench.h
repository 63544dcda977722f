// What the processing-root benchmarks share: a root whose workers they make, one driver buffer
// that waits for the workers as a buffer period would, and the buffer-share report.
#pragma once

#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstrealtimethread.h"

#include "base/fthread.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

namespace vorn::bench {

class BenchRoot : public VstProcessRoot
{
public:
    using VstProcessRoot::createWorkers;
};

// Waits until every worker has reached the slot of the next block.
inline void awaitWorkers(const VstProcessRoot& root)
{
    for (int32_t w = 0; w < root.countWorkers(); ++w) {
        while (root.getWorker(w)->getSlot() != root.getRingSlot())
            std::this_thread::yield();
    }
}

// One driver buffer at the position, which moves on by the block; then waits until every worker
// has reached the next slot.
inline void runRootBlock(VstProcessRoot& root, int64_t& position)
{
    root.processBuffer(0, position);
    position += root.getBlockFrames();
    awaitWorkers(root);
}

// runRootBlock, answering the nanoseconds the driver's call took: the part of the buffer's time
// that the driver's deadline sees.
inline int64_t timeRootBlock(VstProcessRoot& root, int64_t& position)
{
    const auto start = std::chrono::steady_clock::now();
    root.processBuffer(0, position);
    const auto end = std::chrono::steady_clock::now();
    position += root.getBlockFrames();
    awaitWorkers(root);
    return std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count();
}

// Runs one buffer per iteration (run answers the driver call's nanoseconds) and reports
// "bufferShare", the buffer's time with the wait for the workers over its duration at 48 kHz
// (below 0.7 the graph fits the buffer), "driverShare", the driver call's part of it, and
// "threads".
template <class Run>
void reportBufferShare(benchmark::State& state, int32_t frames, int32_t threads, Run&& run)
{
    int64_t driverNs = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        driverNs += run();
    const double elapsedNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    const double bufferNs = frames / 48000.0 * 1e9;
    const double buffers = double(state.iterations());
    state.counters["bufferShare"] = buffers > 0 ? elapsedNs / buffers / bufferNs : 0;
    state.counters["driverShare"] = buffers > 0 ? double(driverNs) / buffers / bufferNs : 0;
    state.counters["threads"] = threads;
}

// The graph made for (channels, frames, threads) from the ranges 0 to 2 (threads 0: every usable
// processor), run buffer by buffer with its buffer share reported.
template <class Graph>
void runGraphOverThreads(benchmark::State& state)
{
    const auto channels = static_cast<int32_t>(state.range(0));
    const auto frames = static_cast<int32_t>(state.range(1));
    auto threads = static_cast<int32_t>(state.range(2));
    if (threads == 0)
        threads = std::max(1, ProcessorInfo().availableCount);
    Graph graph(channels, frames, threads);
    reportBufferShare(state, frames, threads, [&graph] { return timeRootBlock(*graph.root, graph.position); });
}

} // namespace vorn::bench
