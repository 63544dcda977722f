// TPublishedPair, two values written by one thread at a time and read as one pair from any
// thread without a lock, so that no reader combines a new value with an old one.
#pragma once

#include <atomic>
#include <cstdint>

namespace vorn {

class TPublishedPair
{
public:
    struct Pair
    {
        double first = 0.0;
        double second = 0.0;
    };

    // One writer at a time.
    void write(double first, double second)
    {
        sequence_.fetch_add(1, std::memory_order_relaxed);
        // Orders the odd sequence before the new pair: a reader that sees any new value also sees
        // the sequence changed.
        std::atomic_thread_fence(std::memory_order_release);
        first_.store(first, std::memory_order_relaxed);
        second_.store(second, std::memory_order_relaxed);
        sequence_.fetch_add(1, std::memory_order_release);
    }

    // Never waits for a lock: it reads again only while a write is under way.
    Pair read() const
    {
        Pair pair;
        for (;;) {
            const uint32_t before = sequence_.load(std::memory_order_acquire);
            pair.first = first_.load(std::memory_order_relaxed);
            pair.second = second_.load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if ((before & 1) == 0 && sequence_.load(std::memory_order_relaxed) == before)
                return pair;
        }
    }

private:
    // A sequence count: odd while a pair is being written.
    std::atomic<uint32_t> sequence_{0};
    std::atomic<double> first_{0.0};
    std::atomic<double> second_{0.0};
};

} // namespace vorn
