// Tests of the concurrent container walk: which thread visits which range, the walk in the
// calling thread for one thread or small containers, and the stop at the first false answer.
#include "collect/concurrencyiteratorthread.h"

#include "collect/cmarray.h"
#include "collect/cmlinkedlist.h"
#include "collect/tests/containerprobe.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using containertest::ContainerProbe;

// Records, under a lock, which thread visited each key; answers false for the key stopAt.
class VisitLog : public CmObjectFilter
{
public:
    // Keys start at 0, so the default of -1 matches none and the filter answers true throughout.
    explicit VisitLog(int32_t stopAt = -1) : stopAt_(stopAt) {}
    bool test(CmObject* item) override
    {
        // The result of the cast is used unchecked, so this filter may only walk containers of
        // probes.
        const int32_t key = ContainerProbe::cast(item)->key;
        // Several threads call test() at once, and both records change together. The tests read
        // them without the lock, after the walk has returned.
        std::lock_guard<std::mutex> hold(lock_);
        order.push_back(key);
        visitors[key].push_back(std::this_thread::get_id());
        return key != stopAt_;
    }
    // Calls in the order they got the lock. Across several threads this order is arbitrary, so
    // only walks in one thread compare it.
    std::vector<int32_t> order;
    // Keeps a list per key, so that a second visit to the same item shows as a size of 2.
    std::map<int32_t, std::vector<std::thread::id>> visitors;

private:
    std::mutex lock_;
    int32_t stopAt_;
};

template <class Container>
IPtr<Container> itemsUpTo(int32_t count)
{
    // The container takes over each new probe, so releasing it frees the items as well. A count of
    // 0 gives an empty container.
    auto container = IPtr<Container>::adopt(new Container);
    container->setOwnership(CmContainer::kTakesOver);
    for (int32_t key = 0; key < count; ++key)
        container->add(new ContainerProbe(key));
    return container;
}

TEST(ConcurrentWalk, RangesGoToWorkersAndTheRestToTheCallingThread)
{
    // Ten items on four threads: chunks of two for three workers, items 6 to 9 for the caller.
    auto items = itemsUpTo<CmArray>(10);
    VisitLog log;
    EXPECT_TRUE(CmContainer::forEachConcurrently(*items, log, 4, 0));
    ASSERT_EQ(log.visitors.size(), 10u);
    const std::thread::id caller = std::this_thread::get_id();
    for (int32_t key = 0; key < 10; ++key) {
        ASSERT_EQ(log.visitors[key].size(), 1u) << "key " << key;
        // Compares two truth values: the caller must have visited keys 6 to 9 and none of the
        // others.
        EXPECT_EQ(log.visitors[key][0] == caller, key >= 6) << "key " << key;
    }
    for (const int32_t first : {0, 2, 4}) {
        EXPECT_EQ(log.visitors[first][0], log.visitors[first + 1][0]) << "one worker walks a range";
        // Compares the ranges in a ring, 0 with 2, 2 with 4 and 4 with 0, so all three workers
        // must differ.
        EXPECT_NE(log.visitors[first][0], log.visitors[first == 4 ? 0 : first + 2][0]);
    }
}

TEST(ConcurrentWalk, SmallContainersAndOneThreadWalkInOrderOnTheCaller)
{
    const struct
    {
        int32_t items;
        int32_t threads;
        // The rows are a single thread, six items under a minimum of seven, and fewer items than
        // threads, where 3 / 4 would give chunks of no items.
        int32_t minimum;
    } cases[] = {{6, 1, 0}, {6, 4, 7}, {3, 4, 0}};
    for (const auto& c : cases) {
        auto items = itemsUpTo<CmLinkedList>(c.items);
        VisitLog log;
        EXPECT_TRUE(CmContainer::forEachConcurrently(*items, log, c.threads, c.minimum));
        std::vector<int32_t> expected;
        for (int32_t key = 0; key < c.items; ++key)
            expected.push_back(key);
        EXPECT_EQ(log.order, expected) << c.items << " items on " << c.threads;
        for (const auto& [key, threads] : log.visitors)
            EXPECT_EQ(threads[0], std::this_thread::get_id());
    }
    auto items = itemsUpTo<CmArray>(6);
    // The item that answers false is still visited, but keys 3 to 5 after it are not.
    VisitLog stopping(2);
    EXPECT_FALSE(CmContainer::forEachConcurrently(*items, stopping, 1, 0));
    EXPECT_EQ(stopping.order, (std::vector<int32_t>{0, 1, 2}));
}

TEST(ConcurrentWalk, AFalseAnswerInAnyRangeMakesTheWalkFalse)
{
    // Keys 0, 3 and 5 each fall to a different worker and 9 is the caller's last item. 99 matches
    // nothing and is the control case.
    for (const int32_t stopAt : {0, 3, 5, 9, 99}) {
        auto items = itemsUpTo<CmArray>(10);
        VisitLog log(stopAt);
        EXPECT_EQ(CmContainer::forEachConcurrently(*items, log, 4, 0), stopAt == 99) << "stop at " << stopAt;
        if (stopAt != 99) {
            // Only the stopping key is checked, since how far the other ranges get depends on
            // timing.
            EXPECT_EQ(log.visitors.count(stopAt), 1u);
        } else {
            EXPECT_EQ(log.visitors.size(), 10u);
        }
    }
}

TEST(ConcurrentWalk, AThreadCountBelowOneUsesTheProcessors)
{
    auto items = itemsUpTo<CmArray>(100);
    VisitLog log;
    // The number of threads varies with the machine, so the test asks only that each item is
    // visited exactly once.
    EXPECT_TRUE(CmContainer::forEachConcurrently(*items, log, 0, 0));
    EXPECT_EQ(log.visitors.size(), 100u);
    for (const auto& [key, threads] : log.visitors)
        EXPECT_EQ(threads.size(), 1u) << "key " << key;
    auto empty = itemsUpTo<CmArray>(0);
    // With no items nothing can answer false, so the result is true.
    EXPECT_TRUE(CmContainer::forEachConcurrently(*empty, log, 4, 0));
}

} // namespace
} // namespace vorn
