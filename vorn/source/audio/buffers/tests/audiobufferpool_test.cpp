// Tests of the audio buffers and their caches: aligned zeroed blocks, reserve and take-over,
// copies, the cache's choice of block, its limit and the process-wide pool.
#include "audio/buffers/audiobufferpool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace vorn {
namespace {

// Exercises the life of a sample block from an owning buffer through a cache to the shared pool. A
// buffer owns one zeroed block, and giving it back empties the buffer and leaves the block with
// the cache, where a later acquire can pick it up. The tests follow ownership by comparing data
// pointers, capacities and pooled counts. The cache tests use local caches, while the pool test
// works on process-wide state and therefore purges before and after.
bool allZero(const AudioBuffer& b)
{
    const auto* bytes = static_cast<const uint8_t*>(b.data);
    for (uint32_t i = 0; i < b.capacity; ++i)
        if (bytes[i])
            return false;
    return true;
}

TEST(AudioBuffer, BlocksAreAlignedAndZeroed)
{
    for (uint32_t size : {1u, 7u, 4096u, 100003u}) {
        AudioBuffer b(size);
        // An assertion, since allZero reads as many bytes as capacity claims.
        ASSERT_EQ(b.capacity, size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data) % 16, 0u);
        EXPECT_TRUE(allZero(b));
        EXPECT_EQ(b.filled, 0);
    }
    AudioBuffer none(0);
    EXPECT_EQ(none.data, nullptr);
    EXPECT_EQ(none.capacity, 0u);
}

TEST(AudioBuffer, ReserveKeepsABlockLargeEnoughAndReplacesASmallOne)
{
    AudioBuffer b(64);
    b.floats()[3] = 2.5f;
    b.filled = 16;
    void* before = b.data;
    b.reserve(32);
    EXPECT_EQ(b.data, before);
    EXPECT_EQ(b.floats()[3], 2.5f);
    EXPECT_EQ(b.filled, 16);
    // 128 exceeds the 64 bytes held, so the block is replaced: the samples are gone and filled
    // restarts at 0.
    b.reserve(128);
    EXPECT_EQ(b.capacity, 128u);
    EXPECT_EQ(b.filled, 0);
    EXPECT_TRUE(allZero(b));
}

TEST(AudioBuffer, TakingABlockMovesItAndCopiesCopyIt)
{
    AudioBuffer a(32), b(8);
    a.floats()[1] = 7.0f;
    a.filled = 8;
    void* block = a.data;
    b.takeBlock(a);
    EXPECT_EQ(b.data, block);
    EXPECT_EQ(b.capacity, 32u);
    // The fill count does not travel with the block, although a had 8; a clone does carry it, as
    // the 12 below shows.
    EXPECT_EQ(b.filled, 0);
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.capacity, 0u);
    b.filled = 12;
    auto* copy = static_cast<AudioBuffer*>(b.clone());
    EXPECT_NE(copy->data, b.data);
    EXPECT_EQ(copy->capacity, 32u);
    EXPECT_EQ(copy->filled, 12);
    EXPECT_EQ(copy->floats()[1], 7.0f);
    EXPECT_STREQ(copy->className(), "AudioBuffer");
    copy->release();
}

TEST(AudioBufferCache, AcquireTakesTheLatestFittingBlock)
{
    AudioBufferCache cache(0);
    AudioBuffer big(8192), small(2048);
    void* bigBlock = big.data;
    cache.giveBack(big);
    cache.giveBack(small);
    EXPECT_EQ(big.data, nullptr);
    EXPECT_EQ(cache.count(), 2);
    AudioBuffer wanted;
    // The 2048-byte block came back last but is too small for 4096, so the search goes on to the
    // 8192-byte one, which is handed out whole.
    cache.acquire(wanted, 4096);
    EXPECT_EQ(wanted.data, bigBlock);
    EXPECT_EQ(wanted.capacity, 8192u);
    EXPECT_EQ(cache.count(), 1);
    AudioBuffer another;
    // Only 2048 bytes are left in the cache, so a new block of exactly 4096 is made and the count
    // stays at 1.
    cache.acquire(another, 4096);
    EXPECT_EQ(another.capacity, 4096u);
    EXPECT_EQ(cache.count(), 1);
    AudioBuffer untouched;
    cache.acquire(untouched, 0);
    EXPECT_EQ(untouched.data, nullptr);
}

TEST(AudioBufferCache, OverTheLimitTheSmallestBlockIsDropped)
{
    AudioBufferCache cache(15);
    for (uint32_t i = 0; i < 15; ++i) {
        // Sizes run from 1040 to 1264 in steps of 16, except that the eighth is 1024. The smallest
        // thus sits in the middle, and dropping simply the first or the last block would fail the
        // test.
        AudioBuffer b(1024 + 16 * (i == 7 ? 0 : i + 1));
        cache.giveBack(b);
    }
    AudioBuffer sixteenth(4096);
    cache.giveBack(sixteenth);
    EXPECT_EQ(cache.count(), 15);
    // The 1024-byte block went: nothing that small is left.
    for (int32_t i = 0; i < 15; ++i) {
        AudioBuffer probe;
        cache.acquire(probe, 1);
        EXPECT_NE(probe.capacity, 1024u);
    }
    // Fifteen requests emptied the cache, so each probe got a pooled block and not a fresh one.
    EXPECT_EQ(cache.count(), 0);
}

TEST(AudioBufferCache, PreallocateAndTrimWorkFromTheBack)
{
    AudioBufferCache cache;
    EXPECT_TRUE(cache.preallocate(5, 256));
    EXPECT_EQ(cache.count(), 5);
    EXPECT_TRUE(cache.preallocate(3, 256));
    EXPECT_EQ(cache.count(), 5);
    cache.trim(-1);
    EXPECT_EQ(cache.count(), 5);
    cache.trim(2);
    EXPECT_EQ(cache.count(), 2);
    AudioBuffer b;
    cache.acquire(b, 200);
    EXPECT_EQ(b.capacity, 256u);
    EXPECT_TRUE(allZero(b));
}

TEST(AudioBufferPool, ObtainsAndGivesBackThroughTheProcessCache)
{
    AudioBufferPool::purge();
    AudioBuffer b;
    AudioBufferPool::obtain(b, 1000);
    EXPECT_EQ(b.capacity, 1000u);
    AudioBufferPool::giveBack(b);
    EXPECT_EQ(AudioBufferPool::countPooled(), 1);
    AudioBuffer huge;
    // 2^33 does not fit the 32-bit capacity and would become 0 if cut down to it; the buffer stays
    // empty.
    AudioBufferPool::obtain(huge, int64_t(1) << 33);
    EXPECT_EQ(huge.capacity, 0u);
    EXPECT_EQ(huge.data, nullptr);
    AudioBufferPool::purge();
    EXPECT_EQ(AudioBufferPool::countPooled(), 0);
}

} // namespace
} // namespace vorn
