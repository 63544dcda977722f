// The framework's rings and queues driven by one thread with a fixed random sequence of pushes
// and pops, checked after each step against a plain double-ended queue.
#include "base/fgroupqueue.h"
#include "base/fringbuffer.h"
#include "base/pointerqueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <vector>

namespace vorn {
namespace {

// Each test applies the same operations to a container and to a std::deque that serves as the
// model, so the model's size and ends decide what a push or pop has to return. Items are running
// numbers; itemOf turns one into a pointer value that the tests only compare. Numbering starts at
// 1, so an item is never null and cannot be confused with the nullptr that an empty FLockedPtrList
// returns. The seeds are constants, so a failing capacity and step, named by SCOPED_TRACE, come up
// again on the next run.
void* itemOf(uintptr_t n) { return reinterpret_cast<void*>(n); }

TEST(FRingBufferAtRandom, PushesAndPopsFollowAPlainQueue)
{
    std::mt19937 random(4807);
    const int32_t capacities[] = {1, 2, 5, 32};
    for (int32_t capacity : capacities) {
        SCOPED_TRACE(capacity);
        FRingBuffer ring(capacity);
        std::deque<void*> plain;
        uintptr_t next = 0;
        for (int step = 0; step < 4000; ++step) {
            SCOPED_TRACE(step);
            if (random() % 2) {
                // The number is used up even if the push is refused, so a refused item that got in
                // anyway would show as a mismatch later.
                void* item = itemOf(++next);
                // One slot stays unused: a ring of capacity 5 takes four items and refuses the
                // fifth, and one of capacity 1 refuses every push.
                const bool room = int32_t(plain.size()) < capacity - 1;
                ASSERT_EQ(ring.push(item), room);
                if (room)
                    plain.push_back(item);
            } else {
                const int32_t n = int32_t(random() % 6);
                // n is 0 to 5; the extra element keeps out.data() pointing at real storage when n
                // is 0.
                std::vector<void*> out(size_t(n) + 1, nullptr);
                // A pop may fall short: with 2 items stored and n = 5 it has to return 2.
                const int32_t there = std::min<int32_t>(n, int32_t(plain.size()));
                ASSERT_EQ(ring.pop(out.data(), n), there);
                for (int32_t i = 0; i < there; ++i) {
                    ASSERT_EQ(out[size_t(i)], plain.front()) << "item " << i;
                    plain.pop_front();
                }
            }
            ASSERT_EQ(ring.isEmpty(), plain.empty());
            if (!plain.empty()) {
                ASSERT_EQ(*ring.front(), plain.front());
            }
        }
    }
}

TEST(FGroupQueueAtRandom, PushesAndPopsFollowAPlainQueueWithTheirPositions)
{
    std::mt19937 random(4808);
    const int32_t asked[] = {1, 3, 8, 100};
    for (int32_t capacity : asked) {
        SCOPED_TRACE(capacity);
        FGroupQueue<uint64_t> queue(capacity);
        // The capacity asked for is only a lower bound, so the model takes its limit from the
        // queue itself.
        const size_t holds = size_t(queue.getCapacity());
        ASSERT_GE(holds, size_t(std::max(capacity, FGroupQueue<uint64_t>::kMinCapacity)));
        std::deque<std::pair<uint64_t, uint32_t>> plain;
        uint64_t next = 0;
        uint32_t positions = 0;
        for (int step = 0; step < 4000; ++step) {
            SCOPED_TRACE(step);
            if (random() % 2) {
                uint32_t position = 0xFFFFFFFF;
                const bool room = plain.size() < holds;
                ASSERT_EQ(queue.push(++next, &position), room);
                if (room) {
                    EXPECT_EQ(position, positions);
                    // Positions count accepted pushes only, while next also counts refused ones,
                    // so the two drift apart once the queue has been full.
                    plain.emplace_back(next, positions++);
                }
            } else {
                uint64_t item = 0;
                uint32_t position = 0xFFFFFFFF;
                ASSERT_EQ(queue.pop(item, &position), !plain.empty());
                if (!plain.empty()) {
                    EXPECT_EQ(item, plain.front().first);
                    EXPECT_EQ(position, plain.front().second);
                    plain.pop_front();
                }
            }
            ASSERT_EQ(queue.isEmpty(), plain.empty());
        }
    }
}

TEST(FLockedPtrListAtRandom, BothEndsFollowAPlainDeque)
{
    std::mt19937 random(4809);
    FLockedPtrList list;
    std::deque<void*> plain;
    uintptr_t next = 0;
    for (int step = 0; step < 4000; ++step) {
        SCOPED_TRACE(step);
        switch (random() % 4) {
        case 0:
            ASSERT_TRUE(list.pushBack(itemOf(++next)));
            plain.push_back(itemOf(next));
            break;
        case 1:
            ASSERT_TRUE(list.pushFront(itemOf(++next)));
            plain.push_front(itemOf(next));
            break;
        case 2:
            ASSERT_EQ(list.popFront(), plain.empty() ? nullptr : plain.front());
            if (!plain.empty())
                plain.pop_front();
            break;
        default:
            ASSERT_EQ(list.popBack(), plain.empty() ? nullptr : plain.back());
            if (!plain.empty())
                plain.pop_back();
            break;
        }
        ASSERT_EQ(list.total(), int32_t(plain.size()));
    }
}

} // namespace
} // namespace vorn
