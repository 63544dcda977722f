// Tests of TRingBuffer: free and fill counts, the full ring, wrapping reads and one writer with
// one reader on two threads.
#include "audio/streams/tringbuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vorn {
namespace {

TEST(TRingBuffer, CountsFollowTheIndicesAndAFullRingHoldsOneLessThanItsCapacity)
{
    TRingBuffer<float> ring;
    EXPECT_EQ(ring.getCapacity(), 0);
    // Before allocate there is no room at all, so a put is refused.
    EXPECT_FALSE(ring.put(1.0f));
    ASSERT_TRUE(ring.allocate(8));
    EXPECT_TRUE(ring.isEmpty());
    EXPECT_EQ(ring.getFreeCount(), 8);
    EXPECT_EQ(ring.getFillCount(), 0);
    for (int32_t i = 0; i < 7; ++i) {
        ASSERT_TRUE(ring.put(float(i))) << i;
        EXPECT_EQ(ring.getFillCount(), i + 1);
    }
    EXPECT_FALSE(ring.put(99.0f));
    // The free count includes the slot that is never filled: it is 8 when empty and still 1 when a
    // put fails, so a put needs a free count of at least 2.
    EXPECT_EQ(ring.getFreeCount(), 1);
    float out[8] = {};
    EXPECT_EQ(ring.get(3, out), 3);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[2], 2.0f);
    EXPECT_EQ(ring.getFillCount(), 4);
    ring.reset();
    EXPECT_TRUE(ring.isEmpty());
    EXPECT_EQ(ring.getFreeCount(), 8);
}

TEST(TRingBuffer, ReadsWrapAroundTheEndAndTakeNoMoreThanIsThere)
{
    TRingBuffer<float> ring;
    ASSERT_TRUE(ring.allocate(5));
    float out[8] = {};
    // Three values a round in five slots make the rounds start at slots 0, 3, 1 and 4, so the
    // second and fourth run across the end.
    for (int32_t round = 0; round < 4; ++round) {
        for (int32_t i = 0; i < 3; ++i)
            ASSERT_TRUE(ring.put(float(round * 10 + i)));
        EXPECT_EQ(ring.get(8, out), 3) << round;
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(out[i], float(round * 10 + i)) << round;
    }
    EXPECT_EQ(ring.get(4, out), 0);
    EXPECT_EQ(ring.get(-1, out), 0);
    // One slot could hold nothing. The refused call also gives up the earlier five.
    EXPECT_FALSE(ring.allocate(1));
    EXPECT_EQ(ring.getCapacity(), 0);
}

TEST(TRingBuffer, OneWriterAndOneReaderOnTwoThreadsKeepEveryValueInOrder)
{
    // Below 1 << 24, so a float holds each of these numbers exactly.
    constexpr int32_t kValues = 200000;
    TRingBuffer<float> ring;
    ASSERT_TRUE(ring.allocate(257));
    std::atomic<bool> abandon{false};
    std::thread writer([&ring, &abandon] {
        // The index moves on only after a successful put, so a full ring delays a value but never
        // skips it.
        for (int32_t i = 0; i < kValues && !abandon.load();) {
            if (ring.put(float(i)))
                ++i;
            else
                std::this_thread::yield();
        }
    });
    std::vector<float> received;
    received.reserve(kValues);
    float block[64];
    // Ends the loop if values get lost, which would otherwise keep the reader waiting forever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (received.size() < size_t(kValues) && std::chrono::steady_clock::now() < deadline) {
        const int32_t taken = ring.get(64, block);
        received.insert(received.end(), block, block + taken);
        if (taken == 0)
            std::this_thread::yield();
    }
    // Set before the join, as a writer facing a full ring would never finish. The ASSERTs come
    // after the join, because leaving the test with a joinable thread ends the program.
    abandon.store(true);
    writer.join();
    ASSERT_EQ(received.size(), size_t(kValues));
    for (int32_t i = 0; i < kValues; ++i)
        ASSERT_EQ(received[size_t(i)], float(i)) << i;
    EXPECT_TRUE(ring.isEmpty());
}

} // namespace
} // namespace vorn
