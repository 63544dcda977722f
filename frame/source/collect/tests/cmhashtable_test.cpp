// Tests of the object hash table: buckets and growth, rehashing, lookups within a bucket,
// removal by an equal key, the iteration order and the copies.
#include "collect/cmhashtable.h"

#include "collect/cmlinkedlist.h"
#include "collect/tests/probeset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using containertest::ContainerProbe;
using containertest::HashedProbe;
using containertest::keysOf;
using containertest::makeProbes;
using containertest::releaseAll;

// Buckets by key divided by ten: keys 0 to 9 share bucket 0, 10 to 19 bucket 1, and so on.
uint32_t byTens(const CmObject* item, int32_t buckets)
{
    // An object that is no probe goes to bucket 0. For a probe the bucket count must not be zero,
    // as it is the divisor: with 4 buckets key 31 gives 3 % 4 = 3, with 3 buckets it would give 0.
    const ContainerProbe* probe = ContainerProbe::cast(item);
    return probe ? uint32_t(probe->key / 10) % uint32_t(buckets) : 0;
}

// Answers far beyond any bucket count.
uint32_t outOfRange(const CmObject* item, int32_t buckets) { return uint32_t(buckets) * 7 + 3; }

TEST(CmHashTable, AutomaticGrowthMakesTenTimesTheBucketsOnTheAddThatFindsTwoPerBucket)
{
    // The check for growth comes before the new item is linked. The 20th add finds 19 items in 10
    // buckets and leaves them alone; the 21st finds 20, which is two per bucket, and rehashes to
    // 100 first.
    CmHashTable table(10);
    // In mode 1 the table takes over the creation reference of the probes, so the test releases
    // none of them.
    table.setOwnership(1);
    table.setAutomaticGrowth(true);
    for (int32_t i = 0; i < 20; ++i)
        ASSERT_TRUE(table.add(new HashedProbe(i)));
    EXPECT_EQ(table.total(), 10);
    ASSERT_TRUE(table.add(new HashedProbe(20)));
    EXPECT_EQ(table.total(), 100);
    EXPECT_EQ(table.count(), 21);
    for (int32_t i = 0; i <= 20; ++i) {
        // The lookup uses a fresh object with the same key, so it succeeds only if growth moved
        // the stored item to the bucket where its hash now points.
        IPtr<HashedProbe> key = IPtr<HashedProbe>::adopt(new HashedProbe(i));
        EXPECT_NE(table.find(key), nullptr) << i;
    }
    // With 100 buckets the items now lie one per bucket, in key order.
    std::vector<int32_t> expected(21);
    for (int32_t i = 0; i <= 20; ++i)
        expected[size_t(i)] = i;
    EXPECT_EQ(keysOf(table), expected);
}

TEST(CmHashTable, WithoutGrowthTheBucketCountStays)
{
    // A hundred items in three buckets are far past two per bucket, the point at which a growing
    // table would rehash.
    CmHashTable table(3);
    table.setOwnership(1);
    EXPECT_FALSE(table.hasAutomaticGrowth());
    for (int32_t i = 0; i < 100; ++i)
        ASSERT_TRUE(table.add(new HashedProbe(i)));
    EXPECT_EQ(table.total(), 3);
    EXPECT_EQ(table.count(), 100);
}

TEST(CmHashTable, RemoveByAnEqualKeyReleasesTheStoredItem)
{
    for (uint16_t mode : {uint16_t(0), uint16_t(1), uint16_t(2)}) {
        SCOPED_TRACE(mode);
        // All three keys fall into bucket 4 of ten, so the removal has to tell 4 from 14 by
        // comparing items within the bucket.
        std::vector<HashedProbe*> probes = makeProbes<HashedProbe>({4, 14, 4});
        CmHashTable table(10);
        table.setOwnership(mode);
        for (HashedProbe* probe : probes)
            table.add(probe);
        HashedProbe* key = new HashedProbe(4, 77);
        // The counter runs on through the modes and the other tests, so only its difference tells
        // what this removal destroyed.
        const int destroyedBefore = ContainerProbe::destroyed();
        EXPECT_TRUE(table.remove(key));
        EXPECT_EQ(table.count(), 2);
        // The first stored item equal to the key went, not the key.
        EXPECT_EQ(key->getRefCount(), 1);
        // In mode 1 the removed probe is gone and must not be touched, which leaves the counter as
        // the evidence. In modes 0 and 2 the test still has its own reference and can ask the
        // probe.
        if (mode == 1) {
            EXPECT_EQ(ContainerProbe::destroyed() - destroyedBefore, 1);
        } else {
            EXPECT_EQ(probes[0]->getRefCount(), 1);
            EXPECT_FALSE(table.containsObject(probes[0]));
        }
        // Equal items leave one by one in the order they were added: the second removal takes this
        // probe, the third finds no other 4, and only 14 remains.
        EXPECT_TRUE(table.containsObject(probes[2]));
        EXPECT_TRUE(table.remove(key));
        EXPECT_FALSE(table.remove(key));
        EXPECT_FALSE(table.remove(nullptr));
        EXPECT_EQ(table.count(), 1);
        key->release();
        table.removeAll();
        // In mode 1 the probes died with their removal from the table, so releasing them again
        // would touch freed objects.
        if (mode != 1)
            releaseAll(probes);
    }
}

TEST(CmHashTable, RemovingFromTheMiddleOfABucketKeepsTheWalkComplete)
{
    // By tens, bucket 0 gets 1, 2 and 3, bucket 1 gets 11 and 12, and bucket 3 gets 31 and 32.
    // Bucket 2 stays empty, so a complete walk has to step over a gap.
    CmHashTable table(4);
    table.setHashFunction(&byTens);
    std::vector<ContainerProbe*> probes = makeProbes({1, 2, 3, 11, 12, 31, 32});
    for (ContainerProbe* probe : probes)
        table.add(probe);
    EXPECT_EQ(keysOf(table), (std::vector<int32_t>{1, 2, 3, 11, 12, 31, 32}));
    EXPECT_TRUE(table.remove(probes[1]));
    EXPECT_EQ(keysOf(table), (std::vector<int32_t>{1, 3, 11, 12, 31, 32}));
    // The last node of a bucket, then appends behind the new last one.
    EXPECT_TRUE(table.remove(probes[2]));
    table.add(probes[1]);
    EXPECT_EQ(keysOf(table), (std::vector<int32_t>{1, 2, 11, 12, 31, 32}));
    // A whole bucket emptied.
    EXPECT_TRUE(table.remove(probes[3]));
    EXPECT_TRUE(table.remove(probes[4]));
    EXPECT_EQ(keysOf(table), (std::vector<int32_t>{1, 2, 31, 32}));

    std::unique_ptr<CmIterator> it(table.newIterator());
    // The backward walk starts on the last item; previous() answers the item under the cursor and
    // then steps back. From 31 it has to cross the empty buckets 2 and 1 to reach the 2.
    it->last();
    std::vector<int32_t> backward;
    while (!it->done())
        backward.push_back(ContainerProbe::cast(it->previous())->key);
    EXPECT_EQ(backward, (std::vector<int32_t>{32, 31, 2, 1}));

    const int32_t before = table.count();
    // The index counts through the whole iteration order, not within a bucket: in 1, 2, 31, 32 the
    // item at 2 is 31.
    EXPECT_TRUE(table.removeAt(2));
    EXPECT_EQ(table.count(), before - 1);
    EXPECT_EQ(keysOf(table), (std::vector<int32_t>{1, 2, 32}));
    table.removeAll();
    // Emptying the table drops the items but keeps its buckets, so it can take items again without
    // a rehash.
    EXPECT_EQ(table.total(), 4);
    EXPECT_TRUE(table.isEmpty());
    releaseAll(probes);
}

TEST(CmHashTable, RehashToZeroGivesOneBucketInIterationOrder)
{
    CmHashTable table(5);
    table.setOwnership(1);
    for (int32_t key : {7, 3, 5, 12, 8, 0})
        table.add(new HashedProbe(key));
    const std::vector<int32_t> order = keysOf(table);
    // Buckets come in ascending order, and items within one in the order of adding. With five
    // buckets, 5 and 0 lie in bucket 0, 7 and 12 in bucket 2, 3 and 8 in bucket 3.
    EXPECT_EQ(order, (std::vector<int32_t>{5, 0, 7, 12, 3, 8}));
    // A request for zero buckets is raised to one. The items are moved over in iteration order, so
    // the single chain reads the same as the five did.
    ASSERT_TRUE(table.rehash(0));
    EXPECT_EQ(table.total(), 1);
    EXPECT_EQ(table.count(), 6);
    EXPECT_EQ(keysOf(table), order);
    IPtr<HashedProbe> twelve = IPtr<HashedProbe>::adopt(new HashedProbe(12));
    EXPECT_NE(table.find(twelve), nullptr);
}

TEST(CmHashTable, TableWithoutBucketsTakesNothingUntilRehashed)
{
    // Zero and a negative count both make a table without buckets. Growth is switched on to show
    // that an add does not create the first buckets by itself.
    for (int32_t buckets : {0, -3}) {
        SCOPED_TRACE(buckets);
        CmHashTable table(buckets);
        table.setAutomaticGrowth(true);
        HashedProbe* probe = new HashedProbe(1);
        EXPECT_EQ(table.total(), 0);
        // The refused probe still belongs to the caller, who adds the same one again after the
        // rehash.
        EXPECT_FALSE(table.add(probe));
        EXPECT_EQ(table.find(probe), nullptr);
        EXPECT_FALSE(table.containsObject(probe));
        EXPECT_FALSE(table.remove(probe));
        // An iterator has nothing to stand on here, neither at the start nor after last(), and
        // must say so rather than reach for a bucket.
        std::unique_ptr<CmIterator> it(table.newIterator());
        EXPECT_TRUE(it->done());
        it->last();
        EXPECT_TRUE(it->done());
        ASSERT_TRUE(table.rehash(2));
        EXPECT_TRUE(table.add(probe));
        EXPECT_EQ(table.find(probe), probe);
        table.removeAll();
        probe->release();
    }
}

TEST(CmHashTable, HashFunctionChoosesTheBucketAndIsKeptInRange)
{
    std::vector<ContainerProbe*> probes = makeProbes({25, 5, 15});
    CmHashTable table(3);
    table.setHashFunction(&byTens);
    EXPECT_EQ(table.getHashFunction(), &byTens);
    for (ContainerProbe* probe : probes)
        table.add(probe);
    // With three buckets 25 goes to bucket 2, 5 to bucket 0 and 15 to bucket 1, so the walk sorts
    // them although they were added in another order.
    EXPECT_EQ(keysOf(table), (std::vector<int32_t>{5, 15, 25}));
    // ContainerProbe itself hashes by address, but the function set here goes by key, so another
    // object with key 5 is led to the right bucket.
    IPtr<ContainerProbe> five = IPtr<ContainerProbe>::adopt(new ContainerProbe(5));
    EXPECT_EQ(table.find(five), probes[1]);

    // An answer beyond the buckets is taken modulo the count: 3 * 7 + 3 = 24 -> bucket 0.
    table.removeAll();
    table.setHashFunction(&outOfRange);
    for (ContainerProbe* probe : probes)
        ASSERT_TRUE(table.add(probe));
    // With all three in one bucket the order of adding shows again.
    EXPECT_EQ(keysOf(table), (std::vector<int32_t>{25, 5, 15}));
    EXPECT_TRUE(table.containsObject(probes[2]));
    table.removeAll();
    releaseAll(probes);
}

TEST(CmHashTable, LookupsStayInTheKeysBucketWhileCountEqualWalksAll)
{
    // ContainerProbe hashes by address: of the equal probes made, those whose buckets are not
    // yet taken are kept, so that they lie in different buckets wherever the allocator puts them.
    CmHashTable table(101);
    std::vector<ContainerProbe*> probes;
    // The surplus probes stay alive until the end; freed at once, they could hand the same
    // address, and so the same bucket, to the next probe made.
    std::vector<ContainerProbe*> spare;
    std::set<uint32_t> buckets;
    // The limit of 1000 ends the loop even if the addresses never spread over four buckets; the
    // assertion below then reports it.
    for (int32_t made = 0; made < 1000 && probes.size() < 4; ++made) {
        auto* probe = new ContainerProbe(6);
        (buckets.insert(probe->hash(101)).second ? probes : spare).push_back(probe);
    }
    ASSERT_EQ(probes.size(), 4u);
    for (ContainerProbe* probe : probes)
        table.add(probe);
    ContainerProbe* key = new ContainerProbe(6);
    EXPECT_EQ(table.countEqual(key), 4);
    // The key's own address may lead to an empty bucket or to one with an equal probe. Both
    // answers are right, so the test accepts either.
    const CmObject* found = table.find(key);
    EXPECT_TRUE(found == nullptr || ContainerProbe::cast(found)->key == 6);
    for (ContainerProbe* probe : probes) {
        EXPECT_TRUE(table.containsObject(probe));
        // A stored probe leads to its own bucket, where it is the only item, so the lookup must
        // answer that very object.
        EXPECT_EQ(table.find(probe), probe);
    }
    key->release();
    table.removeAll();
    releaseAll(probes);
    releaseAll(spare);
}

TEST(CmHashTable, CopiesTakeBucketsHashFunctionAndGrowthAsSaid)
{
    std::vector<ContainerProbe*> probes = makeProbes({1, 22, 13});
    CmHashTable table(7);
    table.setHashFunction(&byTens);
    table.setAutomaticGrowth(true);
    table.setOwnership(2);
    for (ContainerProbe* probe : probes)
        table.add(probe);

    // Copying from another hash table takes everything: buckets, hash function, growth, mode and
    // item order.
    CmHashTable copy(table);
    EXPECT_EQ(copy.total(), 7);
    EXPECT_EQ(copy.getHashFunction(), &byTens);
    EXPECT_TRUE(copy.hasAutomaticGrowth());
    EXPECT_EQ(copy.getOwnership(), 2);
    EXPECT_EQ(keysOf(copy), keysOf(table));

    CmLinkedList list;
    list.add(probes[0]);
    list.add(probes[1]);
    // A container of another kind has no buckets to take over, so the table is made with as many
    // as there are items and without a hash function.
    CmHashTable fromList(list);
    EXPECT_EQ(fromList.total(), 2);
    EXPECT_EQ(fromList.count(), 2);
    EXPECT_EQ(fromList.getHashFunction(), nullptr);

    CmHashTable assigned(50);
    assigned = table;
    EXPECT_EQ(assigned.total(), 7);
    EXPECT_EQ(assigned.getHashFunction(), &byTens);
    // Assignment takes the buckets and the hash function but leaves the growth setting of the
    // target as it was, unlike the copy constructor.
    EXPECT_FALSE(assigned.hasAutomaticGrowth());
    EXPECT_EQ(assigned.count(), 3);
    // One reference from creation and one each from table, copy and assigned, all in mode 2; the
    // list and the table made from it add none.
    EXPECT_EQ(probes[0]->getRefCount(), 4);
    // Assigning a table to itself must not clear the items before they are copied.
    assigned = std::as_const(assigned);
    EXPECT_EQ(assigned.count(), 3);

    assigned.removeAll();
    copy.removeAll();
    table.removeAll();
    list.removeAll();
    releaseAll(probes);
}

// The items of the table in iteration order, as (key, tag).
std::vector<std::pair<int32_t, int32_t>> iterated(const CmHashTable& table)
{
    std::vector<std::pair<int32_t, int32_t>> items;
    std::unique_ptr<CmIterator> iterator(table.newIterator());
    while (iterator && !iterator->done())
        if (const ContainerProbe* probe = ContainerProbe::cast(iterator->next()))
            items.emplace_back(probe->key, probe->tag);
    return items;
}

TEST(CmHashTable, RandomAddsRemovalsAndRehashesKeepEveryItemFindableInItsOrder)
{
    // The fixed seed makes a failure repeatable: std::mt19937 yields the same numbers everywhere,
    // and the traces name the round and step.
    std::mt19937 random(4816);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        CmHashTable table(1 + int32_t(random() % 7));
        table.setOwnership(CmContainer::kTakesOver);
        table.setAutomaticGrowth(random() % 2 == 0);
        if (random() % 3 == 0)
            table.setHashFunction(byTens);
        // The items in the order they were added, as (key, tag).
        std::vector<std::pair<int32_t, int32_t>> plain;
        // The tags number the adds, so that items with the same key can be told apart in the
        // model.
        int32_t tags = 0;
        for (int step = 0; step < 300; ++step) {
            SCOPED_TRACE(step);
            // Only 60 keys over 300 steps make equal items common, which the order checks depend
            // on.
            const int32_t key = int32_t(random() % 60);
            IPtr<HashedProbe> probe = IPtr<HashedProbe>::adopt(new HashedProbe(key));
            // Two of the six draws add, and one each removes by key, removes by index and
            // rehashes. The last changes nothing and only runs the checks below.
            switch (random() % 6) {
            case 0:
            case 1:
                ASSERT_TRUE(table.add(new HashedProbe(key, ++tags)));
                plain.emplace_back(key, tags);
                break;
            case 2: {
                // Removal by key must take the earliest added of the equal items, which is the
                // first match in the model.
                const auto first = std::find_if(plain.begin(), plain.end(), [key](const auto& item) { return item.first == key; });
                ASSERT_EQ(table.remove(probe), first != plain.end());
                if (first != plain.end())
                    plain.erase(first);
                break;
            }
            case 3: {
                if (plain.empty())
                    break;
                // The index counts in the table's order, while the model is in the order of
                // adding. The order is therefore read before the removal, and the item is found in
                // the model by its unique key and tag.
                const std::vector<std::pair<int32_t, int32_t>> order = iterated(table);
                const size_t index = random() % order.size();
                ASSERT_TRUE(table.removeAt(int32_t(index)));
                plain.erase(std::find(plain.begin(), plain.end(), order[index]));
                break;
            }
            case 4:
                // The drawn counts run from 0 to 39, so the case of zero becoming one bucket is
                // met too.
                ASSERT_TRUE(table.rehash(int32_t(random() % 40)));
                break;
            default:
                break;
            }
            ASSERT_EQ(table.count(), int32_t(plain.size()));
            const int32_t equal = int32_t(std::count_if(plain.begin(), plain.end(), [key](const auto& item) { return item.first == key; }));
            EXPECT_EQ(table.countEqual(probe), equal);
            EXPECT_EQ(table.contains(probe), equal > 0);
            const ContainerProbe* found = ContainerProbe::cast(table.find(probe));
            const auto first = std::find_if(plain.begin(), plain.end(), [key](const auto& item) { return item.first == key; });
            ASSERT_EQ(found != nullptr, first != plain.end());
            if (found) {
                EXPECT_EQ(found->tag, first->second) << "the earliest added of the equal items";
            }
            // Every item once, in the order of its bucket and, within one, of its adding.
            std::vector<std::pair<int32_t, int32_t>> order = iterated(table);
            ASSERT_EQ(order.size(), plain.size());
            for (size_t i = 0; i < order.size(); ++i) {
                // Access by index has to agree with the iterator, so this comparison comes before
                // the order is sorted below.
                const ContainerProbe* at = ContainerProbe::cast(table.at(int32_t(i)));
                ASSERT_NE(at, nullptr);
                EXPECT_EQ(std::make_pair(at->key, at->tag), order[i]) << "item " << i;
            }
            // The model is in order of adding, the table in order of buckets. Sorting both leaves
            // the question whether they hold the same items.
            std::vector<std::pair<int32_t, int32_t>> sorted = plain;
            std::sort(order.begin(), order.end());
            std::sort(sorted.begin(), sorted.end());
            ASSERT_EQ(order, sorted);
        }
    }
}

} // namespace
} // namespace vorn
