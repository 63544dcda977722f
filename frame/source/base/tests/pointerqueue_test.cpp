// Tests of the locked pointer list: order of both ends and many producers at once.
#include "base/pointerqueue.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace vorn {
namespace {

// Checks the order of the list from one thread, then with eight producers against one consumer,
// and last with the lock held by the caller. The list holds addresses of variables in the tests,
// and a null pop means that it is empty at that moment.
TEST(FLockedPtrList, EmptyListPopsNull)
{
    FLockedPtrList list;
    EXPECT_EQ(list.popFront(), nullptr);
    EXPECT_EQ(list.popBack(), nullptr);
}

TEST(FLockedPtrList, PushesAtBothEndsPopInListOrder)
{
    int a = 0, b = 0, c = 0, d = 0;
    FLockedPtrList list;
    ASSERT_TRUE(list.pushBack(&a));
    ASSERT_TRUE(list.pushBack(&b));
    ASSERT_TRUE(list.pushFront(&c));
    EXPECT_EQ(list.total(), 3);
    EXPECT_EQ(list.popFront(), &c);
    EXPECT_EQ(list.popFront(), &a);
    EXPECT_EQ(list.popFront(), &b);
    EXPECT_EQ(list.popFront(), nullptr);

    list.pushBack(&a);
    list.pushBack(&d);
    EXPECT_EQ(list.popBack(), &d);
    EXPECT_EQ(list.popBack(), &a);
    EXPECT_EQ(list.total(), 0);
}

TEST(FLockedPtrList, ItemsOfManyProducersArriveOnceEach)
{
    constexpr int32_t kProducers = 8;
    constexpr int32_t kEach = 2000;
    // Has its full size before the threads start, so the addresses stay valid and each one gives
    // back its index.
    std::vector<int32_t> items(kProducers * kEach);
    FLockedPtrList list;
    std::vector<std::thread> producers;
    for (int32_t p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int32_t i = 0; i < kEach; ++i)
                list.pushBack(&items[size_t(p) * kEach + i]);
        });
    }
    std::set<void*> received;
    std::vector<int32_t> lastIndex(kProducers, -1);
    bool inOrder = true;
    // An empty list only means that the producers are behind, so the loop counts distinct items
    // instead of stopping at a null.
    while (received.size() < items.size()) {
        void* item = list.popFront();
        if (!item) {
            std::this_thread::yield();
            continue;
        }
        received.insert(item);
        // Each producer's items come out in the order it pushed them.
        const auto index = static_cast<int32_t*>(item) - items.data();
        // Index 4005 belongs to producer 2 and is its item 5.
        const int32_t producer = int32_t(index / kEach);
        // The comparison is strict, so an item delivered twice fails as well; the start value of
        // -1 lets item 0 pass.
        inOrder = inOrder && index % kEach > lastIndex[producer];
        lastIndex[producer] = int32_t(index % kEach);
    }
    for (auto& producer : producers)
        producer.join();
    EXPECT_EQ(received.size(), items.size());
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(list.popFront(), nullptr);
}

TEST(FLockedPtrList, HolderOfTheLockMakesSeveralStepsOne)
{
    int a = 0, b = 0;
    FLockedPtrList list;
    {
        // The calls below come from the thread that holds the lock, so they must not wait for it.
        FScopedLock guard(list.getLock());
        list.pushBack(&a);
        list.pushBack(&b);
        EXPECT_EQ(list.popFront(), &a);
    }
    EXPECT_EQ(list.popFront(), &b);
}

} // namespace
} // namespace vorn
