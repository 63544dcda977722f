// Tests of the single-producer, single-consumer pointer rings.
#include "base/fringbuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace vorn {
namespace {

// Exercises a bounded queue of pointers, first in one thread and then between two, with small
// integers cast to pointers so that order can be checked without allocating. The last test covers
// the ring that passes its items to a callback; the callback records them in a global list, which
// is cleared before use.
void* itemOf(intptr_t value) { return reinterpret_cast<void*>(value); }

TEST(FRingBuffer, HoldsOneLessThanItsCapacityAndWraps)
{
    FRingBuffer ring(4);
    EXPECT_TRUE(ring.isEmpty());
    EXPECT_TRUE(ring.push(itemOf(1)));
    EXPECT_TRUE(ring.push(itemOf(2)));
    EXPECT_TRUE(ring.push(itemOf(3)));
    // Three items are held, one less than the capacity, so this push is refused and overwrites
    // nothing, as the pops below show.
    EXPECT_FALSE(ring.push(itemOf(4)));
    void* item = nullptr;
    ASSERT_TRUE(ring.popOne(item));
    EXPECT_EQ(item, itemOf(1));
    EXPECT_TRUE(ring.push(itemOf(4))) << "the write position wraps to 0";
    EXPECT_EQ(*ring.front(), itemOf(2));
    void* out[10] = {};
    EXPECT_EQ(ring.pop(out, 10), 3);
    EXPECT_EQ(out[0], itemOf(2));
    EXPECT_EQ(out[1], itemOf(3));
    EXPECT_EQ(out[2], itemOf(4));
    EXPECT_FALSE(ring.popOne(item));
}

TEST(FRingBuffer, PopAnswersWhatThereIs)
{
    FRingBuffer ring(8);
    ring.push(itemOf(1));
    ring.push(itemOf(2));
    void* out[10];
    EXPECT_EQ(ring.pop(out, 10), 2);
    EXPECT_EQ(ring.pop(out, 10), 0);
    EXPECT_EQ(ring.pop(nullptr, 10), 0);
}

TEST(FRingBuffer, CallersStorageCannotBeResized)
{
    void* slots[3] = {};
    FRingBuffer ring(slots, 3);
    ASSERT_TRUE(ring.push(itemOf(7)));
    // The slots belong to the caller, so the ring cannot replace them; the refusal leaves the
    // stored item in place.
    EXPECT_FALSE(ring.resize(10));
    void* item = nullptr;
    ASSERT_TRUE(ring.popOne(item));
    EXPECT_EQ(item, itemOf(7));
}

TEST(FRingBuffer, ResizeEmptiesAndZeroCapacityRefusesEverything)
{
    FRingBuffer ring(4);
    ring.push(itemOf(1));
    // The item pushed before is dropped, not carried over into the new storage.
    ASSERT_TRUE(ring.resize(16));
    EXPECT_TRUE(ring.isEmpty());
    EXPECT_EQ(ring.getCapacity(), 16);
    ASSERT_TRUE(ring.resize(0));
    EXPECT_FALSE(ring.push(itemOf(1)));
    EXPECT_EQ(ring.front(), nullptr);
}

TEST(FRingBuffer, OneProducerAndOneConsumerPassEveryItemInOrder)
{
    // Far more items than the 64 slots, so both positions wrap thousands of times.
    constexpr intptr_t kItems = 200000;
    FRingBuffer ring(64);
    std::thread producer([&ring] {
        // The counter moves on only after a successful push, so a full ring delays an item instead
        // of losing it.
        for (intptr_t i = 1; i <= kItems;)
            if (ring.push(itemOf(i)))
                ++i;
            else
                std::this_thread::yield();
    });
    intptr_t expected = 1;
    bool inOrder = true;
    void* batch[16];
    while (expected <= kItems) {
        const int32_t got = ring.pop(batch, 16);
        for (int32_t i = 0; i < got; ++i)
            inOrder = inOrder && batch[i] == itemOf(expected++);
        if (got == 0)
            std::this_thread::yield();
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(ring.isEmpty());
}

// The callback is a plain function and cannot capture a test's locals, so it records here.
std::vector<intptr_t> gDisposed;

void dispose(void* item) { gDisposed.push_back(reinterpret_cast<intptr_t>(item)); }

TEST(FDisposingRing, DrainStopsAtNullAndDestructionDisposesTheRest)
{
    gDisposed.clear();
    {
        FDisposingRing ring(8, &dispose);
        ring.push(itemOf(1));
        ring.push(nullptr);
        ring.push(itemOf(3));
        // Draining disposes item 1 and stops at the null. Item 3 stays in the ring until the end
        // of the scope, where the destructor disposes it.
        ring.drain();
        EXPECT_EQ(gDisposed, (std::vector<intptr_t>{1}));
    }
    EXPECT_EQ(gDisposed, (std::vector<intptr_t>{1, 3}));
}

} // namespace
} // namespace vorn
