// Tests of the container templates: growth, ordering, lists, hash tables and iterators.
#include "base/arraygrowth.h"
#include "base/tarray.h"
#include "base/thashtable.h"
#include "base/tlinkedlist.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Ordered by key only, so equal items can be told apart by their tag.
struct Tagged
{
    int key = 0;
    int tag = 0;
    bool operator==(const Tagged& other) const { return key == other.key; }
    bool operator<(const Tagged& other) const { return key < other.key; }
};

// Drains a fresh iterator, which the caller owns, through the base interface, so it serves every
// container kind tested here. next() answers the current item and steps on, so done() must be
// asked before each call.
template <class T>
std::vector<T> contents(TContainer<T>& container)
{
    std::vector<T> items;
    std::unique_ptr<TIterator<T>> it(container.newIterator());
    while (!it->done())
        items.push_back(it->next());
    return items;
}

TEST(TArray, GrowthFollowsTheStep)
{
    struct Case
    {
        int32_t growth;
        int32_t initial;
        // A positive growth adds that many slots each time: 5 from 10 goes 10, 15, 20, 25. The
        // negative ones double, whatever their size, and start with 10 slots when there are none.
        std::vector<int32_t> capacities; // after 1, 11, 21, 41 adds
    } cases[] = {
        {10, 0, {10, 20, 30, 50}},
        {-1, 0, {10, 20, 40, 80}},
        {-3, 0, {10, 20, 40, 80}},
        {5, 10, {10, 15, 25, 45}},
    };
    for (const Case& c : cases) {
        TArray<int> array(c.initial, c.growth);
        std::vector<int32_t> seen;
        for (int i = 1; i <= 41; ++i) {
            ASSERT_TRUE(array.add(i));
            // The adds numbered 11, 21 and 41 are the first that no longer fit 10, 20 and 40
            // slots, so each sample falls just after a doubling.
            if (i == 1 || i == 11 || i == 21 || i == 41)
                seen.push_back(array.size());
        }
        EXPECT_EQ(seen, c.capacities) << "growth " << c.growth;
        EXPECT_EQ(array.total(), 41);
    }
}

// The growth of the largest arrays is computed without overflow and stops at INT32_MAX slots.
TEST(TArray, GrownCapacityStopsAtTheLargestCount)
{
    constexpr int32_t kLargest = INT32_MAX;
    // INT32_MAX / 2 is 1073741823 and still doubles to INT32_MAX - 1, while twice 1342177280 is
    // 2684354560 and is cut to INT32_MAX. A growth of 0 leaves the capacity as it was.
    const struct
    {
        int32_t capacity;
        int32_t growth;
        int32_t grown;
    } cases[] = {
        {0, -1, 10},
        {10, -1, 20},
        {7, -2, 14},
        {5, 3, 8},
        {5, 0, 5},
        {kLargest / 2, -1, kLargest - 1},
        {1342177280, -1, kLargest},
        {kLargest - 3, 10, kLargest},
        {kLargest, -1, kLargest},
        {kLargest, 1, kLargest},
    };
    for (const auto& c : cases)
        EXPECT_EQ(grownCapacity(c.capacity, c.growth), c.grown) << c.capacity << " by " << c.growth;
}

TEST(TArray, ZeroGrowthRefusesWhenFull)
{
    TArray<int> array(2, 0);
    EXPECT_TRUE(array.add(1));
    EXPECT_TRUE(array.add(2));
    // With growth 0 the capacity is fixed, so a full array refuses the item and keeps its contents
    // and size.
    EXPECT_FALSE(array.add(3));
    EXPECT_EQ(array.total(), 2);
    EXPECT_EQ(array.size(), 2);
}

TEST(TArray, OutOfRangeAnswersTheEmptyItem)
{
    TArray<int> array;
    array.add(7);
    EXPECT_EQ(array.at(-1), 0);
    EXPECT_EQ(array.at(1), 0);
    // Compares addresses, because a stored 0 would equal the empty item by value. Code that must
    // tell a miss from a stored 0 needs indexOf() or this comparison.
    EXPECT_EQ(&array.at(1), &array.emptyItem());
    EXPECT_FALSE(array.removeAt(1));
    EXPECT_FALSE(array.removeAt(-1));
    EXPECT_EQ(array.indexOf(8), -1);
    EXPECT_EQ(array.find(8), 0);
}

TEST(TArray, RemovalShiftsAndRemoveAllKeepsCapacity)
{
    TArray<int> array(0, 10);
    for (int i : {1, 2, 3, 2})
        array.add(i);
    // Only the first of the two 2s goes, which the order 1, 3, 2 confirms.
    EXPECT_TRUE(array.remove(2));
    EXPECT_EQ(contents<int>(array), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(array.countOf(2), 1);
    const int32_t capacity = array.size();
    array.removeAll();
    EXPECT_TRUE(array.isEmpty());
    EXPECT_EQ(array.size(), capacity);
    // Refills exactly the kept slots; a changed size afterwards would mean that removeAll() had
    // given them up.
    for (int i = 0; i < capacity; ++i)
        array.add(i);
    EXPECT_EQ(array.size(), capacity);
}

// Inserting and removing at the front, inside and at the end shift the other items as a
// std::vector does, for plain numbers and for items that own memory.
template <class T, class Make>
void shiftsAsAVectorDoes(Make make)
{
    // Growth by only 3 makes the array reallocate often, so insertions at many positions also
    // coincide with a move to new storage.
    TArray<T> array(0, 3);
    std::vector<T> reference;
    // A fixed start value gives the same sequence on every run, so a failing step can be repeated.
    uint32_t state = 3;
    for (int32_t step = 0; step < 400; ++step) {
        state = state * 1664525u + 1013904223u;
        const auto count = int32_t(reference.size());
        // The range includes count itself, so insertion at the end is drawn too. The low 8 bits
        // are dropped because they repeat in short cycles in a generator of this form.
        const int32_t at = count == 0 ? 0 : int32_t((state >> 8) % uint32_t(count + 1));
        // Every third step removes, the others insert: 267 insertions and 133 removals leave 134
        // items after 400 steps.
        if (step % 3 == 2 && count > 0) {
            // An index equal to count is valid for insertion but names no item, so removal takes
            // the last one instead.
            const int32_t gone = at == count ? count - 1 : at;
            ASSERT_TRUE(array.removeAt(gone));
            reference.erase(reference.begin() + gone);
        } else {
            // make is called twice per step, so it must depend on the step alone; otherwise the
            // two sequences would differ.
            ASSERT_TRUE(array.insertAt(at, make(step)));
            reference.insert(reference.begin() + at, make(step));
        }
        ASSERT_EQ(array.total(), int32_t(reference.size()));
        for (int32_t i = 0; i < array.total(); ++i)
            ASSERT_EQ(array.at(i), reference[size_t(i)]) << step << " at " << i;
    }
}

TEST(TArray, InsertionsAndRemovalsShiftTheOtherItemsAsAVectorDoes)
{
    shiftsAsAVectorDoes<int>([](int32_t step) { return step * 7; });
    // Strings of 20 to 24 characters exceed the 15 that common implementations keep inline, so
    // there they own heap memory. Shifting them without proper moves or copies would lose or share
    // that memory.
    shiftsAsAVectorDoes<std::string>([](int32_t step) { return std::string(size_t(20 + step % 5), char('a' + step % 26)); });
}

TEST(TArray, InsertsACopyOfOneOfItsOwnItems)
{
    // at() answers a reference into the array, so the source may be freed by growth or overwritten
    // by the shift before it is copied. For {4, 0, 1} the items 1, 2 must become 2, 1, 2; reading
    // slot 1 after the shift would find 1 and give 1, 1, 2.
    struct Case
    {
        int32_t capacity; // 2: the insertion grows the array
        int32_t index;
        int32_t source;
        std::vector<int> expected;
    } cases[] = {
        {2, 2, 0, {1, 2, 1}}, {2, 0, 1, {2, 1, 2}}, {4, 2, 0, {1, 2, 1}},
        {4, 0, 1, {2, 1, 2}}, {4, 1, 0, {1, 1, 2}}, {4, 0, 0, {1, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "capacity " << c.capacity << ", item " << c.source << " at " << c.index);
        TArray<int> array(c.capacity, 10);
        ASSERT_TRUE(array.add(1));
        ASSERT_TRUE(array.add(2));
        ASSERT_TRUE(array.insertAt(c.index, array.at(c.source)));
        EXPECT_EQ(contents<int>(array), c.expected);
    }
}

TEST(TArray, AddsOneOfItsOwnItemsWhenItGrows)
{
    TArray<int> array(1, 10);
    ASSERT_TRUE(array.add(7));
    // The single slot is taken, so this add must grow while its argument still refers to the old
    // storage.
    ASSERT_TRUE(array.add(array.at(0)));
    EXPECT_EQ(contents<int>(array), (std::vector<int>{7, 7}));

    TOrderedArray<Tagged> ordered(2, 10);
    ASSERT_TRUE(ordered.add(Tagged{5, 0}));
    ASSERT_TRUE(ordered.add(Tagged{3, 1}));
    // Item 0 is the one with key 3, since the array sorts by key. Its copy goes behind it and
    // before key 5, so index 1 must show tag 1 as well.
    ASSERT_TRUE(ordered.add(ordered.at(0)));
    const std::vector<Tagged> items = contents<Tagged>(ordered);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].key, 3);
    EXPECT_EQ(items[1].tag, 1);
    EXPECT_EQ(items[2].key, 5);

    TAssociationArray<int, int> table(1, 10);
    ASSERT_TRUE(table.add(4, 40));
    // Passes a whole key and value pair from the table itself; the equal key is stored a second
    // time, not merged.
    ASSERT_TRUE(table.add(table.at(0)));
    ASSERT_EQ(table.total(), 2);
    EXPECT_EQ(table.at(1).key, 4);
    EXPECT_EQ(table.at(1).value, 40);
}

TEST(TArray, SetCapacityKeepsLeadingItems)
{
    TArray<int> array;
    for (int i : {1, 2, 3, 4})
        array.add(i);
    // A capacity below the item count cuts items off the end, here 3 and 4.
    ASSERT_TRUE(array.setCapacity(2));
    EXPECT_EQ(contents<int>(array), (std::vector<int>{1, 2}));
    ASSERT_TRUE(array.setCapacity(0));
    EXPECT_EQ(array.total(), 0);
    EXPECT_EQ(array.size(), 0);
}

TEST(TOrderedArray, KeepsOrderAndInsertionOrderOfEqualItems)
{
    TOrderedArray<Tagged> array;
    int tag = 0;
    // The tags become 0, 1, 2, 3 in order of adding, so the two items with key 5 carry 0 and 2 and
    // must stay in that order.
    for (int key : {5, 1, 5, 3})
        array.add(Tagged{key, tag++});
    const std::vector<Tagged> items = contents<Tagged>(array);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].key, 1);
    EXPECT_EQ(items[1].key, 3);
    EXPECT_EQ(items[2].key, 5);
    EXPECT_EQ(items[2].tag, 0);
    EXPECT_EQ(items[3].tag, 2);
    EXPECT_EQ(array.indexOf(Tagged{5}), 2);
}

TEST(TOrderedArray, LargeRunsOfEqualItemsFindTheFirst)
{
    TOrderedArray<Tagged> array;
    // Each key gets ten items in a row after sorting: key 3 fills indexes 30 to 39 and its first
    // tag is 3. A search that stops at any equal item would land inside such a run.
    for (int i = 0; i < 50; ++i)
        array.add(Tagged{i % 5, i});
    for (int key = 0; key < 5; ++key) {
        const int32_t index = array.indexOf(Tagged{key});
        ASSERT_EQ(index, key * 10);
        EXPECT_EQ(array.at(index).tag, key);
    }
    EXPECT_EQ(array.indexOf(Tagged{9}), -1);
    // Checks that no item is less than the one before it, which lets equal neighbours pass.
    for (int32_t i = 1; i < array.total(); ++i)
        EXPECT_FALSE(array.at(i) < array.at(i - 1));
}

TEST(TAssociationArray, LooksUpByKey)
{
    TAssociationArray<int, const char*> table;
    table.add(1, "one");
    table.add(2, "two");
    ASSERT_NE(table.lookup(2), nullptr);
    // lookup() answers a pointer to the value, here itself a pointer, hence the dereference. Null
    // means that the key is absent.
    EXPECT_STREQ(*table.lookup(2), "two");
    EXPECT_EQ(table.lookup(3), nullptr);
    EXPECT_TRUE(table.removeKey(1));
    EXPECT_EQ(table.lookup(1), nullptr);
}

TEST(TLinkedList, AppendsInsertsFirstAndRemovesAnywhere)
{
    TLinkedList<int> list;
    for (int i : {2, 3, 4})
        list.add(i);
    list.insertFirst(1);
    EXPECT_EQ(contents<int>(list), (std::vector<int>{1, 2, 3, 4}));
    // Removes the last item and then the first, the two places where the list's ends must be
    // relinked. The later add(5) shows that appending still continues after 3.
    EXPECT_TRUE(list.removeAt(3));
    EXPECT_TRUE(list.removeAt(0));
    EXPECT_EQ(contents<int>(list), (std::vector<int>{2, 3}));
    list.add(5);
    EXPECT_EQ(contents<int>(list), (std::vector<int>{2, 3, 5}));
    EXPECT_EQ(list.at(2), 5);
    EXPECT_FALSE(list.removeAt(3));
    EXPECT_TRUE(list.contains(3));
    EXPECT_FALSE(list.contains(4));
}

TEST(TDLinkedList, WalksBothWays)
{
    TDLinkedList<int> list;
    for (int i : {1, 2, 3})
        list.add(i);
    list.insertFirst(0);
    std::unique_ptr<TIterator<int>> it(list.newIterator());
    // last() puts the iterator on the final item; previous() answers the current item and steps
    // back, and done() turns true once the first has been passed.
    it->last();
    std::vector<int> backwards;
    while (!it->done())
        backwards.push_back(it->previous());
    EXPECT_EQ(backwards, (std::vector<int>{3, 2, 1, 0}));
    // remove() takes a value and removeAt() an index: 0, 1, 2, 3 becomes 0, 1, 3, and index 2 then
    // names the 3 at the end.
    EXPECT_TRUE(list.remove(2));
    EXPECT_TRUE(list.removeAt(2));
    EXPECT_EQ(contents<int>(list), (std::vector<int>{0, 1}));
}

TEST(TDictionary, FindsAndRemovesByKey)
{
    TDictionary<int, int> dictionary;
    dictionary.add(1, 10);
    dictionary.add(2, 20);
    ASSERT_NE(dictionary.lookup(2), nullptr);
    // Here lookup() answers the whole association, not just the value as TAssociationArray does.
    EXPECT_EQ(dictionary.lookup(2)->value, 20);
    EXPECT_TRUE(dictionary.removeKey(1));
    EXPECT_FALSE(dictionary.removeKey(1));
    EXPECT_EQ(dictionary.total(), 1);
}

// The plain remainder lets the tests predict each item's bucket and keeps the result below the
// bucket count.
uint32_t hashTagged(const Tagged& item, uint32_t buckets) { return uint32_t(item.key) % buckets; }

TEST(THashTable, KeepsDuplicatesAndRemovesTheFirst)
{
    THashTable<Tagged> table(&hashTagged, 7);
    table.add(Tagged{3, 1});
    table.add(Tagged{3, 2});
    // 10 % 7 is 3, so this item shares a bucket with both items of key 3. countOf() must therefore
    // compare items and not count the bucket.
    table.add(Tagged{10, 3});
    EXPECT_EQ(table.countOf(Tagged{3}), 2);
    EXPECT_EQ(table.find(Tagged{3}).tag, 1);
    ASSERT_TRUE(table.remove(Tagged{3}));
    EXPECT_EQ(table.find(Tagged{3}).tag, 2);
    EXPECT_EQ(table.total(), 2);
}

TEST(THashTable, IteratesBucketsInOrderAndIndexesThem)
{
    THashTable<Tagged> table(&hashTagged, 4);
    // With 4 buckets, 1 and 5 share bucket 1, 2 lies in bucket 2 and 7 in bucket 3, which gives
    // the order 1, 5, 2, 7. Indexes count along that order, so removeAt(1) takes the 5.
    for (int key : {7, 1, 5, 2})
        table.add(Tagged{key, key});
    std::vector<int> keys;
    for (const Tagged& item : contents<Tagged>(table))
        keys.push_back(item.key);
    EXPECT_EQ(keys, (std::vector<int>{1, 5, 2, 7}));
    EXPECT_EQ(table.at(2).key, 2);
    EXPECT_TRUE(table.removeAt(1));
    EXPECT_FALSE(table.contains(Tagged{5}));
    EXPECT_FALSE(table.removeAt(3));
}

TEST(THashTable, WithoutHashFunctionRefuses)
{
    THashTable<Tagged> table(nullptr, 0);
    // A bucket count of 0 is raised to 1.
    EXPECT_EQ(table.size(), 1);
    EXPECT_FALSE(table.add(Tagged{1}));
    EXPECT_FALSE(table.contains(Tagged{1}));
    EXPECT_FALSE(table.remove(Tagged{1}));
}

TEST(TIterator, OverEmptyContainersIsDoneAtOnce)
{
    TArray<int> array;
    TLinkedList<int> list;
    TDLinkedList<int> dlist;
    THashTable<Tagged> table(&hashTagged, 3);
    std::unique_ptr<TIterator<int>> its[] = {std::unique_ptr<TIterator<int>>(array.newIterator()),
                                             std::unique_ptr<TIterator<int>>(list.newIterator()),
                                             std::unique_ptr<TIterator<int>>(dlist.newIterator())};
    for (auto& it : its) {
        EXPECT_TRUE(it->done());
        // next() on a finished iterator answers the empty item instead of failing.
        EXPECT_EQ(it->next(), 0);
    }
    std::unique_ptr<TIterator<Tagged>> tableIt(table.newIterator());
    EXPECT_TRUE(tableIt->done());
    EXPECT_EQ(&tableIt->next(), &table.emptyItem());
}

TEST(TContainer, NewInstanceIsAnEmptyContainerOfTheSameKind)
{
    TOrderedArray<int> ordered(5, 3);
    ordered.add(1);
    std::unique_ptr<TContainer<int>> fresh(ordered.newInstance());
    EXPECT_TRUE(fresh->isEmpty());
    ASSERT_NE(dynamic_cast<TOrderedArray<int>*>(fresh.get()), nullptr);
    // The growth of 3 is not carried over: the new instance has the default of 10.
    EXPECT_EQ(static_cast<TOrderedArray<int>*>(fresh.get())->getGrowth(), 10);
}

} // namespace
} // namespace vorn
