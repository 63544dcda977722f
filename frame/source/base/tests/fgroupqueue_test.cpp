// Tests of the fixed queue from several producer threads to one consumer.
#include "base/fgroupqueue.h"

#include "addressspacelimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <thread>
#include <vector>

namespace vorn {
namespace {

// One item of the threaded test. The parts are derived from the serial, so a reader can tell from
// the values alone whether an item was torn between two pushes: serial 5 must carry 15, 16 and 17.
struct Group
{
    int32_t producer;
    int32_t serial;
    int32_t parts[3];
};

TEST(FGroupQueue, AFullQueueRefusesAndAPopMakesRoomAgain)
{
    FGroupQueue<int32_t> queue(3);
    ASSERT_EQ(queue.getCapacity(), 4) << "rounded up to a power of two";
    EXPECT_TRUE(queue.isEmpty());
    for (int32_t i = 0; i < 4; i++)
        EXPECT_TRUE(queue.push(i));
    // The refused item must leave no trace: 99 does not turn up among the items popped below.
    EXPECT_FALSE(queue.push(99));
    int32_t item = -1;
    ASSERT_TRUE(queue.pop(item));
    EXPECT_EQ(item, 0);
    EXPECT_TRUE(queue.push(4)) << "the write position wraps";
    // The queue now holds 1, 2, 3 and 4, the last one pushed after room was made, so this loop
    // checks first-in, first-out order across the wrap.
    for (int32_t expected = 1; expected <= 4; expected++) {
        ASSERT_TRUE(queue.pop(item));
        EXPECT_EQ(item, expected);
    }
    EXPECT_FALSE(queue.pop(item));
    EXPECT_TRUE(queue.isEmpty());
}

TEST(FGroupQueue, ACapacityBelowTheMinimumGetsTheMinimum)
{
    // Pairs of requested and resulting capacity: anything below 2, negative values included, gives
    // 2, and 5 goes up to the next power of two, 8.
    const struct
    {
        int32_t asked;
        int32_t held;
    } cases[] = {{-1, 2}, {INT32_MIN, 2}, {0, 2}, {1, 2}, {2, 2}, {5, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        FGroupQueue<int32_t> queue(c.asked);
        ASSERT_EQ(queue.getCapacity(), c.held);
        int32_t pushed = 0;
        // Ends only when a push is refused, so the count equals the number of items accepted, and
        // the items are 0, 1, 2 and so on.
        while (queue.push(pushed))
            pushed++;
        EXPECT_EQ(pushed, c.held);
        int32_t item = -1;
        ASSERT_TRUE(queue.pop(item));
        EXPECT_EQ(item, 0);
    }
}

// A queue whose slots cannot be had holds none and refuses every item, without ending the
// process.
TEST(FGroupQueue, AQueueWithoutMemoryForItsSlotsHoldsNothing)
{
    testing::runWhereMemoryCanRunOut([] {
        // The limit of 64 MiB has to be in place before the queue is constructed, because the
        // capacity is expected to be 0 straight afterwards.
        const testing::AddressSpaceLimit limit(uint64_t(64) << 20);
        ASSERT_TRUE(limit.isSet());
        FGroupQueue<int64_t> queue(FGroupQueue<int64_t>::kMaxCapacity);
        EXPECT_EQ(queue.getCapacity(), 0);
        EXPECT_FALSE(queue.push(1));
        int64_t item = 0;
        EXPECT_FALSE(queue.pop(item));
        EXPECT_TRUE(queue.isEmpty());
    });
}

// Positions count every item queued, on past the capacity, and an item comes out with the
// position it went in with; a refused item takes none.
TEST(FGroupQueue, ItemsKeepThePositionsTheyWereQueuedAt)
{
    FGroupQueue<int32_t> queue(2);
    // Each round fills and empties both slots, so the positions run 0 and 1, then 2 and 3, then 4
    // and 5. If the refused push used one up, the second round would start at 3.
    for (uint32_t round = 0; round < 3; round++) {
        // 99 lies outside the positions 0 to 5 used here, so a position that was not written shows
        // up.
        uint32_t pushed[2] = {99, 99};
        ASSERT_TRUE(queue.push(10, &pushed[0]));
        ASSERT_TRUE(queue.push(11, &pushed[1]));
        uint32_t refused = 99;
        EXPECT_FALSE(queue.push(12, &refused));
        EXPECT_EQ(refused, 99u);
        for (uint32_t i = 0; i < 2; i++) {
            EXPECT_EQ(pushed[i], 2 * round + i);
            int32_t item = 0;
            uint32_t popped = 99;
            ASSERT_TRUE(queue.pop(item, &popped));
            EXPECT_EQ(item, 10 + int32_t(i));
            EXPECT_EQ(popped, pushed[i]);
        }
    }
}

// Several producers push groups while one consumer pops: each group arrives whole, each
// producer's groups in the order pushed, and nothing is lost while the queue has room.
TEST(FGroupQueue, GroupsOfSeveralProducersArriveWholeAndInOrder)
{
    constexpr int32_t kProducers = 4;
    constexpr int32_t kGroups = 20000;
    // 64 slots for 80000 groups make the positions go round the slots many times, and a producer
    // that gets ahead of the consumer meets a full queue.
    FGroupQueue<Group> queue(64);
    std::atomic<bool> go{false};
    std::vector<std::thread> producers;
    for (int32_t p = 0; p < kProducers; p++) {
        producers.emplace_back([&, p] {
            // Producers hold here until all of them have been created, so that their pushes
            // overlap instead of running one thread after another.
            while (!go.load())
                std::this_thread::yield();
            // The serial advances only on an accepted push. A refused group is built again with
            // the same serial, so a full queue causes no gap in the sequence.
            for (int32_t serial = 0; serial < kGroups;) {
                const Group group{p, serial, {serial * 3, serial * 3 + 1, serial * 3 + 2}};
                if (queue.push(group))
                    serial++;
                else
                    std::this_thread::yield();
            }
        });
    }
    go.store(true);
    // The serial expected next from each producer. Only the consuming thread touches it, so it
    // needs no lock.
    std::vector<int32_t> next(kProducers, 0);
    int32_t received = 0;
    int32_t broken = 0;
    while (received < kProducers * kGroups) {
        Group group{};
        if (!queue.pop(group)) {
            std::this_thread::yield();
            continue;
        }
        // Broken groups count as received too, so wrong contents still let the loop end and be
        // reported below.
        received++;
        const bool whole = group.parts[0] == group.serial * 3 && group.parts[1] == group.serial * 3 + 1
                           && group.parts[2] == group.serial * 3 + 2;
        // The range checks must stay ahead of the comparison, which uses the producer as an index.
        // A mismatch leaves the expected serial as it was, so later groups of that producer count
        // as broken as well.
        if (group.producer < 0 || group.producer >= kProducers || !whole || group.serial != next[group.producer])
            broken++;
        else
            next[group.producer]++;
    }
    for (std::thread& producer : producers)
        producer.join();
    EXPECT_EQ(broken, 0);
    for (int32_t p = 0; p < kProducers; p++)
        EXPECT_EQ(next[p], kGroups) << "producer " << p;
    // All groups have been taken by now, so another successful pop would mean that one was
    // delivered twice.
    Group extra{};
    EXPECT_FALSE(queue.pop(extra));
    EXPECT_TRUE(queue.isEmpty());
}

} // namespace
} // namespace vorn
