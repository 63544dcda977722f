// Tests of the buffer pool: memory handed between buffers, objects pooled and trimmed.
#include "collect/fbufferpool.h"

#include "collect/cmbuffer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vorn {
namespace {

TEST(FBufferPool, AcquireHandsOverTheFirstLargeEnoughMemory)
{
    FBufferPool pool;
    Buffer released(8192);
    uint8_t* memory = released.getData();
    ASSERT_NE(memory, nullptr);
    pool.release(released);
    EXPECT_EQ(released.getData(), nullptr);
    EXPECT_EQ(pool.total(), 1);

    Buffer large;
    ASSERT_TRUE(pool.acquire(large, 10000));
    EXPECT_NE(large.getData(), memory) << "too small: the buffer grows itself";
    EXPECT_GE(large.getSize(), 10000u);
    EXPECT_EQ(pool.total(), 1);

    Buffer small;
    ASSERT_TRUE(pool.acquire(small, 4096));
    EXPECT_EQ(small.getData(), memory);
    EXPECT_EQ(small.getSize(), 8192u);
    EXPECT_EQ(pool.total(), 0);
}

TEST(FBufferPool, BufferWithMemoryGrowsInsteadOfTakingPooledMemory)
{
    FBufferPool pool;
    Buffer released(4096);
    pool.release(released);
    Buffer own(16);
    ASSERT_TRUE(pool.acquire(own, 1024));
    EXPECT_GE(own.getSize(), 1024u);
    EXPECT_EQ(pool.total(), 1);
    Buffer empty;
    pool.release(empty);
    EXPECT_EQ(pool.total(), 1) << "a buffer without memory is left alone";
}

TEST(FBufferPool, ObjectsArePooledAndTrimmed)
{
    FBufferPool pool;
    CmBuffer* first = pool.acquireObject(100);
    ASSERT_NE(first, nullptr);
    EXPECT_GE(first->getSize(), 100u);
    pool.releaseObject(first);
    EXPECT_EQ(pool.total(), 1);
    CmBuffer* again = pool.acquireObject(50);
    EXPECT_EQ(again, first);
    EXPECT_EQ(pool.total(), 0);
    pool.releaseObject(again);
    pool.releaseObject(new CmBuffer(300));
    pool.releaseObject(new CmBuffer);
    EXPECT_EQ(pool.total(), 2) << "an object without memory is released, not pooled";
    pool.trim(1);
    EXPECT_EQ(pool.total(), 1);
    pool.trim(0);
    EXPECT_EQ(pool.total(), 0);
}

TEST(FBufferPool, ManyThreadsShareOnePool)
{
    FBufferPool pool;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&pool] {
            for (int i = 0; i < 500; ++i) {
                Buffer buffer;
                pool.acquire(buffer, 256);
                buffer.put(uint8_t(i));
                pool.release(buffer);
                pool.releaseObject(pool.acquireObject(128));
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_GT(pool.total(), 0);
    EXPECT_LE(pool.total(), 16);
}

} // namespace
} // namespace vorn
