// Side-by-side timing for the benchmarks: runs Vorn's operation and its reference alternately in
// batches and reports the time per operation of each and their ratio (above 1: Vorn is slower).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace vorn::bench {

// Each benchmark iteration times `batch` calls of own, then `batch` calls of reference. The
// counters "ns" and "refNs" are nanoseconds per call, "ratio" is ns / refNs.
template <class Own, class Reference>
void compareSideBySide(benchmark::State& state, int64_t batch, Own&& own, Reference&& reference)
{
    using Clock = std::chrono::steady_clock;
    double ownSeconds = 0;
    double referenceSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int64_t i = 0; i < batch; ++i)
            own();
        const auto middle = Clock::now();
        for (int64_t i = 0; i < batch; ++i)
            reference();
        const auto end = Clock::now();
        ownSeconds += std::chrono::duration<double>(middle - start).count();
        referenceSeconds += std::chrono::duration<double>(end - middle).count();
    }
    const double calls = double(state.iterations()) * double(batch);
    state.counters["ns"] = calls > 0 ? ownSeconds * 1e9 / calls : 0;
    state.counters["refNs"] = calls > 0 ? referenceSeconds * 1e9 / calls : 0;
    state.counters["ratio"] = referenceSeconds > 0 ? ownSeconds / referenceSeconds : 0;
}

} // namespace vorn::bench
