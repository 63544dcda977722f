// countTornReadsAcrossStops: a reader thread asks about the engine clock while the test's thread
// runs it and stops it elsewhere, over and over, for the tests of reads that a stop must not tear.
#pragma once

#include "vstprocessor/vstprocesstimer.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace vorn::testing {

// The positions of each round at 44.1 kHz: armed at 2 s, run to 3 s, stopped at 5 s.
constexpr int64_t kRoundStarted = 2 * 44100;
constexpr int64_t kRoundRunning = 3 * 44100;
constexpr int64_t kRoundStopped = 5 * 44100;

// Runs rounds on the calling thread: the clock (at 44.1 kHz) is armed at 2 s, runs a second to
// 3 s, and stops at 5 s. Meanwhile another thread calls read over and over; read answers whether
// what it read was whole. Counts the reads made wholly after a round's clock ran and before the
// next round armed it that were not whole, where the clock ran at 3 s or stood at 5 s.
template <class Read>
int32_t countTornReadsAcrossStops(VstProcessTimer& clock, int32_t rounds, Read read)
{
    constexpr int64_t kNs = 1000000000;
    // Odd while a round arms and starts the clock, even from its run on.
    std::atomic<int64_t> phase{0};
    std::atomic<bool> reading{false};
    std::atomic<bool> done{false};
    int32_t torn = 0;
    std::thread reader([&] {
        reading.store(true);
        while (!done.load()) {
            const int64_t before = phase.load();
            const bool whole = read();
            if (before == phase.load() && before > 0 && (before & 1) == 0 && !whole)
                ++torn;
        }
    });
    while (!reading.load())
        std::this_thread::yield();
    for (int32_t round = 0; round < rounds; ++round) {
        phase.fetch_add(1);
        clock.setReference(0.0, 2.0);
        clock.advance(kNs, 1000, 512);
        phase.fetch_add(1);
        clock.stopAt(kRoundStopped);
        clock.setSamplePosition(kRoundStopped);
    }
    done.store(true);
    reader.join();
    return torn;
}

} // namespace vorn::testing
