// Tests of the object arrays: growth and capacity, ownership, index operations, sorted insertion,
// merging, sorting, the ordered array's search, the iterator, copies and the binary form.
#include "collect/cmarray.h"

#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/tests/containerprobe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using containertest::AcceptAllKey;
using containertest::bytesOf;
using containertest::ContainerProbe;
using containertest::keysOf;
using containertest::newMemoryStream;
using containertest::TestArchive;

// Ordered by key like a probe, but equal to nothing.
class CompareOnlyProbe : public ContainerProbe
{
public:
    using ContainerProbe::ContainerProbe;
    // The probe tells lookups apart: one that asks isEqual misses it, one that goes by compare
    // finds it.
    VORN_DECLARE_TYPE(CompareOnlyProbe, ContainerProbe)
    bool isEqual(const CmObject*) const override { return false; }
};

// {key, tag} of each item in order.
std::vector<std::pair<int32_t, int32_t>> itemsOf(const CmArrayBase& array)
{
    std::vector<std::pair<int32_t, int32_t>> items;
    for (int32_t i = 0; i < array.count(); ++i) {
        const ContainerProbe* probe = ContainerProbe::cast(array.at(i));
        // An item that is not a ContainerProbe shows up as {-1, -1}, so a wrong item fails the
        // comparison in the test instead of being dereferenced.
        items.emplace_back(probe ? probe->key : -1, probe ? probe->tag : -1);
    }
    return items;
}

// Appends new probes with the keys, tagged base, base + 1, ...; the array's mode decides who owns them.
void appendProbes(CmArrayBase& array, const std::vector<int32_t>& keys, int32_t base = 0)
{
    // The tags record the order of insertion, which is what tells items with equal keys apart in
    // the tests of placement and stability.
    int32_t tag = base;
    for (int32_t key : keys) {
        ContainerProbe* probe = new ContainerProbe(key, tag++);
        // A failed assertion leaves only this helper, not the test that called it; the test then
        // goes on with fewer items and its later checks fail.
        ASSERT_TRUE(array.add(probe));
    }
}

// An array of mode 1 with probes of the keys in the given order (not sorted by add).
std::unique_ptr<CmArray> ownedArray(const std::vector<int32_t>& keys)
{
    auto array = std::make_unique<CmArray>();
    // Mode 1 must be set before the probes go in: the array then takes over the one reference each
    // probe is born with, and the tests need not release them.
    array->setOwnership(1);
    appendProbes(*array, keys);
    return array;
}

TEST(CmArray, ClassRecordsCreateEmptyArrays)
{
    for (const char* name : {"CmArray", "CmOrderedArray"}) {
        SCOPED_TRACE(name);
        FUnknown* created = ClassFactory::instance()->createInstanceByName(name);
        ASSERT_NE(created, nullptr);
        CmObject* object = toCmObject(created);
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->className(), name);
        ASSERT_TRUE(object->isTypeOf("CmContainer"));
        // This cast holds because both names belong to classes derived from CmArrayBase; the
        // assertion above proves only CmContainer, so a name added to the loop must keep to that.
        CmArrayBase* array = static_cast<CmArrayBase*>(object);
        EXPECT_EQ(array->total(), 0);
        EXPECT_EQ(array->count(), 0);
        EXPECT_EQ(array->getGrowth(), 10);
        EXPECT_EQ(array->getOwnership(), 0);
        EXPECT_EQ(object->getMetaClass()->base, &CmContainer::metaClass);
        // The object and array pointers are views of the same instance, so only the reference from
        // the factory is given back.
        created->release();
    }
}

// The ordered array and the plain one are siblings: both answer to the shared bases, but neither
// answers to the other's name.
TEST(CmArray, TypeTestsFollowTheirOwnChains)
{
    CmArray array;
    CmOrderedArray ordered;
    for (const char* name : {"CmContainer", "CmObject", "FObject"}) {
        EXPECT_TRUE(array.isTypeOf(name));
        EXPECT_TRUE(ordered.isTypeOf(name));
        // With false as second argument the test asks for the exact class and ignores the bases.
        EXPECT_FALSE(array.isTypeOf(name, false));
    }
    EXPECT_TRUE(array.isTypeOf("CmArray", false));
    EXPECT_TRUE(ordered.isTypeOf("CmOrderedArray", false));
    EXPECT_FALSE(ordered.isTypeOf("CmArray"));
    EXPECT_FALSE(array.isTypeOf("CmOrderedArray"));
}

// A positive growth step adds that many slots when the block is full, and -1 doubles it. With 5
// the 11th add takes the capacity from 10 to 15; with -1 the first add makes 10 slots, the 11th
// takes them to 20 and the 21st to 40.
TEST(CmArray, GrowthStepDecidesTheNewCapacity)
{
    struct Case
    {
        int32_t growth;
        std::vector<int32_t> capacities; // total() after each of the adds
    };
    std::vector<int32_t> byFive(11);
    for (int32_t i = 0; i < 11; ++i)
        byFive[size_t(i)] = i < 5 ? 5 : i < 10 ? 10 : 15;
    std::vector<int32_t> doubling(21);
    for (int32_t i = 0; i < 21; ++i)
        doubling[size_t(i)] = i < 10 ? 10 : i < 20 ? 20 : 40;
    const Case cases[] = {{5, byFive}, {-1, doubling}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.growth);
        CmArray array(0, c.growth);
        // The probes are made inside the loop and no pointer to them is kept, so the array has to
        // own them.
        array.setOwnership(1);
        for (int32_t capacity : c.capacities) {
            ASSERT_TRUE(array.add(new ContainerProbe));
            EXPECT_EQ(array.total(), capacity);
        }
        EXPECT_EQ(array.count(), int32_t(c.capacities.size()));
    }
}

// Growth step 0 fixes the capacity: an array made with 0 slots never takes an item, and one made
// with 2 refuses the third. The constructor's first argument is the capacity at the start, not a
// count of items.
TEST(CmArray, FixedArrayRefusesAddsBeyondItsCapacity)
{
    ContainerProbe* probe = new ContainerProbe;
    CmArray empty(0, 0);
    EXPECT_FALSE(empty.add(probe));
    EXPECT_FALSE(empty.insertAt(0, probe));
    EXPECT_EQ(empty.total(), 0);

    CmArray fixed(2, 0);
    EXPECT_EQ(fixed.total(), 2);
    // The same pointer may stand in the array twice. Mode 0 takes no reference for it, so the
    // probe's count stays at 1 and the single release at the end is enough.
    EXPECT_TRUE(fixed.add(probe));
    EXPECT_TRUE(fixed.add(probe));
    EXPECT_FALSE(fixed.add(probe));
    EXPECT_FALSE(fixed.ensureSpace());
    EXPECT_EQ(fixed.count(), 2);
    fixed.removeAll();
    probe->release();
}

// In mode 2 each probe has two references, the test's and the array's. Cutting to 2 slots must
// release exactly the items with keys 2, 3 and 4, which shows as a count of 1 for them and still 2
// for keys 0 and 1.
TEST(CmArray, SetCapacityBelowTheCountReleasesTheItemsCutOff)
{
    std::vector<ContainerProbe*> probes;
    CmArray array;
    array.setOwnership(2);
    for (int32_t key = 0; key < 5; ++key) {
        probes.push_back(new ContainerProbe(key));
        array.add(probes.back());
    }
    ASSERT_TRUE(array.setCapacity(2));
    EXPECT_EQ(array.total(), 2);
    EXPECT_EQ(keysOf(array), (std::vector<int32_t>{0, 1}));
    for (int32_t key = 0; key < 5; ++key)
        EXPECT_EQ(probes[size_t(key)]->getRefCount(), key < 2 ? 2 : 1);

    // A negative capacity is refused and changes nothing.
    EXPECT_FALSE(array.setCapacity(-1));
    EXPECT_EQ(array.total(), 2);
    ASSERT_TRUE(array.setCapacity(8));
    EXPECT_EQ(array.total(), 8);
    EXPECT_EQ(keysOf(array), (std::vector<int32_t>{0, 1}));
    // Capacity 0 is allowed and empties the array, so the last two probes fall back to the test's
    // own reference as well.
    ASSERT_TRUE(array.setCapacity(0));
    EXPECT_EQ(array.total(), 0);
    EXPECT_TRUE(array.isEmpty());
    for (ContainerProbe* probe : probes) {
        EXPECT_EQ(probe->getRefCount(), 1);
        probe->release();
    }
}

TEST(CmArray, RemoveAllKeepsTheCapacity)
{
    auto array = ownedArray({1, 2, 3});
    // The counter keeps running over all tests of the process, so each test takes its value
    // beforehand and compares the difference.
    const int destroyedBefore = ContainerProbe::destroyed();
    const int32_t capacity = array->total();
    array->removeAll();
    EXPECT_EQ(ContainerProbe::destroyed() - destroyedBefore, 3);
    EXPECT_EQ(array->count(), 0);
    EXPECT_EQ(array->total(), capacity);
    // The add after the clearing must reuse the block that was kept: the capacity checked next has
    // not changed.
    ASSERT_TRUE(array->add(new ContainerProbe(4)));
    EXPECT_EQ(array->total(), capacity);
}

enum class Operation
{
    RemoveAt,
    Remove,
    RemoveAtIterator,
    RemoveAll,
    ReplaceAt,
    Destruction,
};

// Runs every way an item can leave the array against the three ownership modes. Mode 0 keeps plain
// pointers, mode 1 takes over the caller's reference and mode 2 adds one of its own, so after the
// removal the probe is either destroyed (mode 1) or back at the test's single reference. A new way
// of removing items belongs in this list.
TEST(CmArray, EveryRemovalReleasesByTheMode)
{
    const Operation operations[] = {Operation::RemoveAt,  Operation::Remove,    Operation::RemoveAtIterator,
                                    Operation::RemoveAll, Operation::ReplaceAt, Operation::Destruction};
    for (uint16_t mode : {uint16_t(0), uint16_t(1), uint16_t(2)})
        for (Operation operation : operations) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", operation " << int(operation));
            ContainerProbe* probe = new ContainerProbe(1);
            ContainerProbe* replacement = new ContainerProbe(2);
            auto array = std::make_unique<CmArray>();
            array->setOwnership(mode);
            ASSERT_TRUE(array->insertAt(0, probe));
            EXPECT_EQ(probe->getRefCount(), mode == 2 ? 2 : 1);
            // Taken after the insertion and before the operation, so the difference counts only
            // what the operation itself destroyed.
            const int destroyedBefore = ContainerProbe::destroyed();
            switch (operation) {
            case Operation::RemoveAt:
                EXPECT_TRUE(array->removeAt(0));
                break;
            case Operation::Remove:
                // In mode 1 this call ends the probe, so its pointer must not be used afterwards;
                // the checks below look at the probe only in the other modes.
                EXPECT_TRUE(array->remove(probe));
                break;
            case Operation::RemoveAtIterator: {
                std::unique_ptr<CmIterator> it(array->newIterator());
                EXPECT_TRUE(array->removeAtIterator(*it));
                break;
            }
            case Operation::RemoveAll:
                array->removeAll();
                break;
            case Operation::ReplaceAt:
                EXPECT_TRUE(array->replaceAt(0, replacement));
                EXPECT_EQ(array->at(0), replacement);
                // The replacement is retained by the same rule as an inserted item: mode 2 adds a
                // reference, modes 0 and 1 leave the count at 1.
                EXPECT_EQ(replacement->getRefCount(), mode == 2 ? 2 : 1);
                break;
            case Operation::Destruction:
                array.reset();
                break;
            }
            if (mode == 1) {
                EXPECT_EQ(ContainerProbe::destroyed() - destroyedBefore, 1);
            } else {
                EXPECT_EQ(ContainerProbe::destroyed() - destroyedBefore, 0);
                EXPECT_EQ(probe->getRefCount(), 1);
                probe->release();
            }
            // In mode 1 the array took over the replacement's only reference.
            if (operation != Operation::ReplaceAt || mode != 1)
                replacement->release();
        }
}

// Replacing has to take the new reference before it gives up the old one. Here both belong to the
// same probe, whose count is 1: releasing first would take it to 0 and destroy the item that is
// about to be stored.
TEST(CmArray, ReplacingAnItemByItselfKeepsItAlive)
{
    ContainerProbe* probe = new ContainerProbe(1);
    CmArray array;
    array.setOwnership(2);
    array.add(probe);
    probe->release(); // the array holds the only reference
    const int destroyedBefore = ContainerProbe::destroyed();
    EXPECT_TRUE(array.replaceAt(0, probe));
    EXPECT_EQ(ContainerProbe::destroyed() - destroyedBefore, 0);
    EXPECT_EQ(probe->getRefCount(), 1);
    array.removeAll();
    EXPECT_EQ(ContainerProbe::destroyed() - destroyedBefore, 1);
}

// An insertion index may equal the count, which appends, while replacing and removing need an
// existing item. With three items, insertAt(4) fails and insertAt(3) succeeds, but replaceAt(3)
// and removeAt(3) fail.
TEST(CmArray, IndexOperationsRefuseOutOfRangeAndNull)
{
    auto array = ownedArray({1, 2, 3});
    ContainerProbe* probe = new ContainerProbe(9);
    EXPECT_FALSE(array->insertAt(-1, probe));
    EXPECT_FALSE(array->insertAt(4, probe));
    EXPECT_FALSE(array->insertAt(0, nullptr));
    EXPECT_FALSE(array->replaceAt(3, probe));
    EXPECT_FALSE(array->replaceAt(-1, probe));
    EXPECT_FALSE(array->replaceAt(0, nullptr));
    EXPECT_FALSE(array->removeAt(3));
    EXPECT_FALSE(array->removeAt(-1));
    EXPECT_FALSE(array->add(nullptr));
    EXPECT_EQ(array->at(3), nullptr);
    EXPECT_EQ(array->at(-1), nullptr);
    // The refused calls left the array as it was, and they did not take over the probe either: it
    // is still alive and is inserted next.
    EXPECT_EQ(keysOf(*array), (std::vector<int32_t>{1, 2, 3}));

    ASSERT_TRUE(array->insertAt(3, probe));
    EXPECT_EQ(keysOf(*array), (std::vector<int32_t>{1, 2, 3, 9}));
    ASSERT_TRUE(array->insertAt(1, new ContainerProbe(5)));
    EXPECT_EQ(keysOf(*array), (std::vector<int32_t>{1, 5, 2, 3, 9}));
    ASSERT_TRUE(array->removeAt(0));
    EXPECT_EQ(keysOf(*array), (std::vector<int32_t>{5, 2, 3, 9}));
    EXPECT_EQ(array->at(array->count()), nullptr);

    // Removal from a full block moves only the items behind the index.
    CmArray full(3, 0);
    full.setOwnership(1);
    appendProbes(full, {1, 2, 3});
    // The block must have no spare slot for this check to mean something. Removing index 0 of
    // three moves two items; moving three would read past the end of the block.
    ASSERT_EQ(full.total(), full.count());
    ASSERT_TRUE(full.removeAt(0));
    EXPECT_EQ(keysOf(full), (std::vector<int32_t>{2, 3}));
    // The count went down with the removal, so the slot that fell free is out of range and gives
    // null.
    EXPECT_EQ(full.at(2), nullptr);
}

TEST(CmArray, SwapChecksBothIndexes)
{
    auto array = ownedArray({1, 2, 3});
    // Equal indexes count as a success that changes nothing, while an index outside the items
    // fails and leaves the order alone.
    EXPECT_TRUE(array->swap(1, 1));
    EXPECT_EQ(keysOf(*array), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_FALSE(array->swap(0, 3));
    EXPECT_FALSE(array->swap(-1, 0));
    EXPECT_TRUE(array->swap(2, 0));
    EXPECT_EQ(keysOf(*array), (std::vector<int32_t>{3, 2, 1}));
}

// Two kinds of lookup are kept apart. indexOf, find, contains and countEqual go by equality, so a
// separate probe with key 4 matches the items at 0 and 2; indexOfObject, containsObject and remove
// go by pointer, so that same probe is not found.
TEST(CmArray, LookupsAskTheItemsAndFindByIdentity)
{
    auto array = ownedArray({4, 5, 4});
    ContainerProbe* four = new ContainerProbe(4);
    AcceptAllKey* acceptAll = new AcceptAllKey;
    EXPECT_EQ(array->indexOf(four), 0);
    EXPECT_EQ(array->find(four), array->at(0));
    EXPECT_TRUE(array->contains(four));
    EXPECT_EQ(array->countEqual(four), 2);
    EXPECT_FALSE(array->containsObject(four));
    // The item at 2 equals the one at 0, so an answer of 2 proves that pointers were compared and
    // not keys.
    EXPECT_EQ(array->indexOfObject(array->at(2)), 2);
    EXPECT_FALSE(array->remove(four)); // removal goes by pointer

    // The items' isEqual refuses the accept-all key.
    EXPECT_EQ(array->indexOf(acceptAll), -1);
    EXPECT_EQ(array->find(acceptAll), nullptr);
    EXPECT_EQ(array->countEqual(acceptAll), 0);

    // A null key matches nothing: the searches answer -1, null or 0 and ask no item.
    EXPECT_EQ(array->indexOf(nullptr), -1);
    EXPECT_EQ(array->find(nullptr), nullptr);
    EXPECT_EQ(array->countEqual(nullptr), 0);
    EXPECT_EQ(array->indexOfObject(nullptr), -1);

    std::unique_ptr<CmIterator> it(array->newIterator());
    it->skipForward(1);
    EXPECT_EQ(array->indexOfIterator(*it), 1);
    // From index 1 a skip of 5 runs past the last of three items. The iterator then stands on no
    // item, so it has no index and nothing can be removed through it.
    it->skipForward(5);
    EXPECT_EQ(array->indexOfIterator(*it), -1);
    EXPECT_FALSE(array->removeAtIterator(*it));
    four->release();
    acceptAll->release();
}

// Old items carry their position as tag and the new one carries 100, so the pairs show on which
// side of equal keys it lands. The rule is uneven: an item equal to the first goes in front of it,
// while one equal to any later item goes behind the run of equals.
TEST(CmArray, AddSortedPlacesEqualItemsAsSpecified)
{
    struct Case
    {
        std::vector<int32_t> keys;
        int32_t key;
        std::vector<std::pair<int32_t, int32_t>> expected; // the new item has tag 100
    };
    const Case cases[] = {
        {{}, 5, {{5, 100}}},
        {{2, 4, 6}, 2, {{2, 100}, {2, 0}, {4, 1}, {6, 2}}},        // equal to the first: in front
        {{2, 4, 6}, 6, {{2, 0}, {4, 1}, {6, 2}, {6, 100}}},        // equal to the last: behind
        {{2, 4, 4, 6}, 4, {{2, 0}, {4, 1}, {4, 2}, {4, 100}, {6, 3}}}, // behind the equal ones
        {{2, 4, 6}, 5, {{2, 0}, {4, 1}, {5, 100}, {6, 2}}},
        {{2, 4, 6}, 1, {{1, 100}, {2, 0}, {4, 1}, {6, 2}}},
        {{2, 4, 6}, 9, {{2, 0}, {4, 1}, {6, 2}, {9, 100}}},
    };
    for (const Case& c : cases) {
        auto array = ownedArray(c.keys);
        ASSERT_TRUE(array->addSorted(new ContainerProbe(c.key, 100)));
        EXPECT_EQ(itemsOf(*array), c.expected);
    }
    CmArray array;
    EXPECT_FALSE(array.addSorted(nullptr));
}

// Only the keys are checked for order. Items equal to the first one are put in front, so the order
// of insertion among equal keys is not kept and must not be expected here.
TEST(CmArray, AddSortedKeepsAnyInsertionSequenceSorted)
{
    // The seed is fixed, so a failing round comes back on every run. A round may also draw 0
    // items, which covers the empty array.
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        CmArray array;
        array.setOwnership(1);
        const int32_t n = int32_t(random() % 40);
        for (int32_t i = 0; i < n; ++i)
            ASSERT_TRUE(array.addSorted(new ContainerProbe(int32_t(random() % 10), i)));
        std::vector<int32_t> keys = keysOf(array);
        EXPECT_EQ(int32_t(keys.size()), n);
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    }
}

// The second and third arguments bound the search. A last index of 0 lets it run to the end of the
// array: key 60 gives 5 with (0, 0), the place behind all five items.
TEST(CmArray, InsertPositionSearchesWithinTheWindow)
{
    auto array = ownedArray({10, 20, 30, 40, 50});
    ContainerProbe* key = new ContainerProbe(35);
    EXPECT_EQ(array->insertPosition(nullptr, 0, 0), -1);
    EXPECT_EQ(array->insertPosition(key, 0, 0), 3);
    EXPECT_EQ(array->insertPosition(key, 0, 4), 3);
    // The window 2 to 3 holds the keys 30 and 40, and 35 belongs between them, at index 3 of the
    // whole array; positions are not counted from the start of the window.
    EXPECT_EQ(array->insertPosition(key, 2, 3), 3);
    key->key = 60;
    EXPECT_EQ(array->insertPosition(key, 0, 0), 5);
    key->key = 50;
    EXPECT_EQ(array->insertPosition(key, 0, 0), 5);
    key->key = 10;
    // Key 10 equals the first item and goes in front of it, at 0. When the window starts at 1 the
    // answer cannot lie before it, so the next line expects 1.
    EXPECT_EQ(array->insertPosition(key, 0, 0), 0);
    EXPECT_EQ(array->insertPosition(key, 1, 0), 1);
    key->key = 20;
    // Key 20 equals an item inside the array, so its place is behind that item: 2, not 1.
    EXPECT_EQ(array->insertPosition(key, 0, 0), 2);
    CmArray empty;
    EXPECT_EQ(empty.insertPosition(key, 0, 0), 0);
    key->release();
}

// Where the merge puts each new item against the old ones: the rule of addSorted.
std::vector<std::pair<int32_t, int32_t>> referenceMerge(const std::vector<int32_t>& old,
                                                        const std::vector<int32_t>& incoming)
{
    std::vector<std::pair<int32_t, int32_t>> result;
    std::vector<size_t> positions;
    // Each new key is placed against the old items alone, never against other new ones. For old
    // {2, 4, 4, 8} and new {2, 4, 9} the positions are 0, 3 and 4.
    for (int32_t key : incoming) {
        size_t p;
        // The test against the last item comes first. When all old items are equal, an equal key
        // meets both conditions and has to go behind them.
        if (old.empty() || key >= old.back())
            p = old.size();
        else if (key <= old.front())
            p = 0;
        else
            p = size_t(std::upper_bound(old.begin(), old.end(), key) - old.begin());
        positions.push_back(p);
    }
    size_t k = 0;
    // The loop runs one step past the last old item, since a position equal to the old count means
    // append; stopping earlier would lose those items.
    for (size_t j = 0; j <= old.size(); ++j) {
        // Needs positions that never fall, which holds for sorted incoming keys. If one fell below
        // j, the loop would wait for it for good and drop the rest.
        while (k < incoming.size() && positions[k] == j) {
            result.emplace_back(incoming[k], int32_t(100 + k));
            ++k;
        }
        if (j < old.size())
            result.emplace_back(old[j], int32_t(j));
    }
    return result;
}

// The merge must give what adding each new item against the untouched old array would give, with
// the new items kept in their own order. Fixed cases cover the edges and 100 random ones the
// mixtures; either side may be empty.
TEST(CmArray, AddAllSortedMergesAsAddSortedWouldAgainstTheOldItems)
{
    struct Case
    {
        std::vector<int32_t> old;
        std::vector<int32_t> incoming;
    };
    std::vector<Case> cases = {
        {{}, {1, 2, 3}},
        {{1, 2}, {}},
        {{1, 2}, {2, 3}},          // appended
        {{5, 6}, {1, 5}},          // in front, the equal one too
        {{2, 4, 6, 8}, {3, 5, 7}}, // interleaved
        {{2, 4, 4, 8}, {2, 4, 9}},
        {{1, 3, 5}, {3, 3, 3}},
        {{1, 9}, {2, 3, 4, 5, 6}},
    };
    std::mt19937 random(11);
    for (int round = 0; round < 100; ++round) {
        Case c;
        for (uint32_t i = random() % 12; i > 0; --i)
            c.old.push_back(int32_t(random() % 20));
        for (uint32_t i = random() % 12; i > 0; --i)
            c.incoming.push_back(int32_t(random() % 20));
        // The merge is specified for two sorted inputs, and the reference above relies on them
        // too, so both random lists are sorted before use.
        std::sort(c.old.begin(), c.old.end());
        std::sort(c.incoming.begin(), c.incoming.end());
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.old.size() << " old, " << c.incoming.size() << " new");
        // Fixed and full: the merge must make the room itself.
        auto array = std::make_unique<CmArray>(int32_t(c.old.size()), 0);
        array->setOwnership(1);
        appendProbes(*array, c.old);
        CmArray other;
        other.setOwnership(1);
        // Tags from 100 upwards match those the reference gives to the incoming items, so old and
        // new ones with equal keys stay distinguishable.
        appendProbes(other, c.incoming, 100);
        ASSERT_TRUE(array->addAllSorted(other));
        EXPECT_EQ(itemsOf(*array), referenceMerge(c.old, c.incoming));
        // Both arrays are in mode 1 and hold the same pointers after the merge. Dropping other's
        // ownership keeps its destructor from releasing the probes a second time.
        other.setOwnership(0); // the merged array owns them now
    }
}

// For a batch that is not sorted no order is promised, only that nothing is lost or doubled. The
// keys are therefore sorted before they are compared with 1 to 9.
TEST(CmArray, AddAllSortedOfAnUnsortedBatchKeepsEveryItem)
{
    auto array = ownedArray({2, 4, 6, 8});
    CmArray other;
    other.setOwnership(1);
    appendProbes(other, {5, 1, 9, 3, 7}, 100);
    ASSERT_TRUE(array->addAllSorted(other));
    other.setOwnership(0);
    std::vector<int32_t> keys = keysOf(*array);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(CmArray, AddAllSortedRetainsByTheMode)
{
    ContainerProbe* a = new ContainerProbe(1);
    ContainerProbe* b = new ContainerProbe(3);
    CmArray other;
    // The source stays in mode 0, so the probes' counts start at 1 and whatever is added later
    // comes from the merging array.
    other.add(a);
    other.add(b);
    CmArray array;
    array.setOwnership(2);
    array.add(new ContainerProbe(2));
    array.at(0)->release(); // the array holds the only reference
    ASSERT_TRUE(array.addAllSorted(other));
    EXPECT_EQ(keysOf(array), (std::vector<int32_t>{1, 2, 3}));
    // Mode 2 makes the target take a reference to each merged item, on top of the test's own: 1 +
    // 1 = 2.
    EXPECT_EQ(a->getRefCount(), 2);
    EXPECT_EQ(b->getRefCount(), 2);
    // Merging an array with itself reads the items while the same block is being filled. Every
    // item must come out exactly twice, each place with a reference of its own.
    ASSERT_TRUE(array.addAllSorted(array));
    EXPECT_EQ(keysOf(array), (std::vector<int32_t>{1, 1, 2, 2, 3, 3}));
    array.removeAll();
    // Probe a stood in two places and had a count of 3; clearing gives both references back and
    // leaves the test's.
    EXPECT_EQ(a->getRefCount(), 1);
    a->release();
    b->release();
}

// The sort is not required to be stable. The keys are compared with a sorted list, and the tags,
// sorted on their own, must be 0, 1, 2 and so on, which proves that no item was lost or stored
// twice.
TEST(CmArray, SortOrdersByCompare)
{
    std::mt19937 random(3);
    for (int round = 0; round < 30; ++round) {
        std::vector<int32_t> keys;
        for (uint32_t i = random() % 50; i > 0; --i)
            keys.push_back(int32_t(random() % 8));
        auto array = ownedArray(keys);
        array->sort();
        std::vector<std::pair<int32_t, int32_t>> items = itemsOf(*array);
        std::vector<int32_t> sortedKeys;
        std::vector<int32_t> tags;
        for (const auto& item : items) {
            sortedKeys.push_back(item.first);
            tags.push_back(item.second);
        }
        std::vector<int32_t> expected = keys;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sortedKeys, expected);
        std::sort(tags.begin(), tags.end());
        for (size_t i = 0; i < tags.size(); ++i)
            EXPECT_EQ(tags[i], int32_t(i)); // every item is still there once
    }
}

// Covers the copy constructor, clone and assignment in the three modes. The copies take over mode,
// growth step and capacity; mode 1 needs clones, since two arrays cannot both own one reference.
TEST(CmArray, CopiesHoldClonesInModeOneAndTheSameObjectsOtherwise)
{
    for (uint16_t mode : {uint16_t(0), uint16_t(1), uint16_t(2)}) {
        SCOPED_TRACE(mode);
        std::vector<ContainerProbe*> probes = {new ContainerProbe(1), new ContainerProbe(2)};
        CmArray source(4, 7);
        source.setOwnership(mode);
        source.add(probes[0]);
        source.add(probes[1]);

        CmArray copy(source);
        EXPECT_EQ(copy.getOwnership(), mode);
        EXPECT_EQ(copy.getGrowth(), 7);
        EXPECT_EQ(copy.total(), 4);
        CmObject* cloned = source.clone();
        ASSERT_NE(cloned, nullptr);
        EXPECT_STREQ(cloned->className(), "CmArray");
        CmArray& clone = *static_cast<CmArray*>(cloned);
        CmArray assigned;
        assigned.add(new ContainerProbe(9)); // mode 0: the test keeps no pointer, released below
        // The pointer is fetched before the assignment because a mode 0 array does not release
        // what it drops; without it the old probe could no longer be released.
        CmObject* dropped = assigned.at(0);
        assigned = source;
        dropped->release();
        EXPECT_EQ(assigned.getGrowth(), 7);
        EXPECT_EQ(assigned.total(), 4);

        for (CmArray* array : {&copy, &clone, &assigned}) {
            EXPECT_EQ(keysOf(*array), (std::vector<int32_t>{1, 2}));
            // Equal keys alone would not tell a clone from the original, so the pointer is
            // compared: the same object in modes 0 and 2, another one in mode 1.
            EXPECT_EQ(array->at(0) == probes[0], mode != 1);
        }
        // In mode 2 five holders have a reference: the test, the source, the copy, the clone and
        // the assigned array. In the other modes only the original reference exists.
        EXPECT_EQ(probes[0]->getRefCount(), mode == 2 ? 5 : 1);
        if (mode == 1) {
            // Changing the clone must not reach the source, which still has key 1 afterwards.
            static_cast<ContainerProbe*>(copy.at(0))->key = 50;
            EXPECT_EQ(probes[0]->key, 1);
        }
        // Assigning an array to itself must keep its items; clearing the target before reading the
        // source would leave nothing to copy.
        assigned = std::as_const(assigned);
        EXPECT_EQ(keysOf(assigned), (std::vector<int32_t>{1, 2}));
        cloned->release();
        // In mode 1 the source owns the probes and releases them itself, so a release here would
        // be one too many.
        if (mode != 1)
            for (ContainerProbe* probe : probes)
                probe->release();
    }
}

// An ordered array is not a CmArray, so this goes through the constructor for any container. That
// one takes the ownership mode and the items but not the block settings: capacity 3 and growth
// step 10, not the source's 30 and 3.
TEST(CmArray, ConstructionFromAnyContainerSizesToItsCount)
{
    CmOrderedArray ordered(30, 3);
    ordered.setOwnership(1);
    appendProbes(ordered, {3, 1, 2});
    CmArray array(ordered);
    EXPECT_EQ(array.total(), 3);
    EXPECT_EQ(array.getGrowth(), 10);
    EXPECT_EQ(array.getOwnership(), 1);
    EXPECT_EQ(keysOf(array), (std::vector<int32_t>{1, 2, 3}));
    // The source is in mode 1, so the new array holds clones here too.
    EXPECT_NE(array.at(0), ordered.at(0));
}

// The iterator has a place beyond the items at which done() is true and current() is null. Walking
// off either end reaches such a state, and last(), first() or setTo() brings it back to an item.
TEST(CmArrayIterator, WalksBothWaysAndSkipsDirectly)
{
    auto array = ownedArray({1, 2, 3, 4, 5});
    std::unique_ptr<CmIterator> it(array->newIterator());
    std::vector<int32_t> forward;
    while (!it->done())
        forward.push_back(ContainerProbe::cast(it->next())->key);
    EXPECT_EQ(forward, (std::vector<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(it->next(), nullptr);
    EXPECT_EQ(it->current(), nullptr);

    it->last();
    std::vector<int32_t> backward;
    while (!it->done())
        backward.push_back(ContainerProbe::cast(it->previous())->key);
    EXPECT_EQ(backward, (std::vector<int32_t>{5, 4, 3, 2, 1}));
    EXPECT_EQ(it->previous(), nullptr);

    it->first();
    EXPECT_EQ(it->skipForward(3), array->at(3));
    EXPECT_EQ(it->skipBack(2), array->at(1));
    EXPECT_EQ(it->skipForward(0), array->at(1));
    // A skip by zero or by a negative number does not move: skipBack(-4) stays at index 1 and does
    // not go forward to 5.
    EXPECT_EQ(it->skipBack(-4), array->at(1));
    EXPECT_EQ(it->skipForward(100), nullptr);
    EXPECT_TRUE(it->done());
    // Past the end the iterator stands just behind the last item however far the skip was, so one
    // step back gives index 4.
    EXPECT_EQ(it->skipBack(1), array->at(4));
    EXPECT_EQ(it->skipBack(100), nullptr);
    EXPECT_TRUE(it->setTo(array->at(2)));
    EXPECT_EQ(it->current(), array->at(2));

    // Removal through the iterator leaves it on the item that moved into the place.
    EXPECT_TRUE(array->removeAtIterator(*it));
    // The item with key 3 left index 2 and key 4 moved into it. A loop that removes through the
    // iterator must therefore not step on after a removal, or it would pass over that item.
    EXPECT_EQ(it->current(), array->at(2));
    EXPECT_EQ(keysOf(*array), (std::vector<int32_t>{1, 2, 4, 5}));

    CmArray empty;
    std::unique_ptr<CmIterator> none(empty.newIterator());
    EXPECT_TRUE(none->done());
    // On an empty array last() finds no item to stand on, and the iterator stays done.
    none->last();
    EXPECT_TRUE(none->done());
}

// The form opens with the growth step in four bytes, the mode in two and the item count in four,
// each with the low byte first. A step of -1 is written as 10, so a doubling array comes back as
// one that grows by 10.
TEST(CmArray, BinaryFormStartsWithTheGrowthStep)
{
    struct Case
    {
        int32_t growth;
        uint8_t written;
    };
    const Case cases[] = {{-1, 10}, {0, 0}, {4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.growth);
        CmArray source(5, c.growth);
        source.setOwnership(1);
        appendProbes(source, {1, 2, 3, 4, 5});

        IPtr<FMemoryStream> stream = newMemoryStream();
        TestArchive writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(source.writeBinary(writer));
        std::vector<uint8_t> bytes = bytesOf(*stream);
        ASSERT_GE(bytes.size(), 10u);
        // For a step of 4 the ten bytes are 4 0 0 0, then 1 0 for mode 1, then 5 0 0 0 for five
        // items.
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 10),
                  (std::vector<uint8_t>{c.written, 0, 0, 0, 1, 0, 5, 0, 0, 0}));

        stream->rewind();
        CmArray copy;
        TestArchive reader(*stream, CmStreamContext::kReading);
        ASSERT_TRUE(copy.readBinary(reader));
        EXPECT_EQ(copy.getGrowth(), int32_t(c.written));
        EXPECT_EQ(copy.getOwnership(), 1);
        // This also holds for step 0: the array read back has its five items, although a fixed
        // array refuses to grow when something is added.
        EXPECT_EQ(keysOf(copy), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    }
}

// Reading must report failure at any point where the data ends early, be it in the head or inside
// an item.
TEST(CmArray, DamagedBinaryFormFailsCleanly)
{
    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        // The source lives only in this block, so what is read later can come from the bytes
        // alone.
        auto source = ownedArray({1, 2, 3});
        TestArchive writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(source->writeBinary(writer));
    }
    const std::vector<uint8_t> bytes = bytesOf(*stream);
    // Every cut short of the full form fails; the items read before the cut stay.
    for (size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(length));
        IPtr<FMemoryStream> damaged = newMemoryStream();
        damaged->writeRaw(cut.data(), int64_t(cut.size()));
        damaged->rewind();
        CmArray copy;
        TestArchive reader(*damaged, CmStreamContext::kReading);
        EXPECT_FALSE(copy.readBinary(reader));
        // The third item is never complete in a cut form, so at most the first two can be present.
        EXPECT_LE(copy.count(), 2);
        // Set whatever mode the failed read left behind, so that the items read before the cut are
        // released together with the array.
        copy.setOwnership(1);
    }
}

// Here an equal item always goes behind its equals, also at the front, unlike with addSorted of
// the plain array. The three items with key 5 therefore keep their tags in the order 0, 2, 6.
TEST(CmOrderedArray, AddKeepsCompareOrderAndEqualItemsInInsertionOrder)
{
    CmOrderedArray array;
    array.setOwnership(1);
    const std::vector<std::pair<int32_t, int32_t>> added = {{5, 0}, {3, 1}, {5, 2}, {3, 3}, {9, 4}, {1, 5}, {5, 6}};
    for (const auto& item : added)
        ASSERT_TRUE(array.add(new ContainerProbe(item.first, item.second)));
    EXPECT_EQ(itemsOf(array), (std::vector<std::pair<int32_t, int32_t>>{
                                  {1, 5}, {3, 1}, {3, 3}, {5, 0}, {5, 2}, {5, 6}, {9, 4}}));
    // Equal to the first item: behind every equal item.
    ASSERT_TRUE(array.add(new ContainerProbe(1, 7)));
    // Index 0 still holds {1, 5}; the new item with the same key follows directly behind it.
    EXPECT_EQ(itemsOf(array)[1], (std::pair<int32_t, int32_t>{1, 7}));
    EXPECT_FALSE(array.add(nullptr));
}

TEST(CmOrderedArray, AddKeepsAnySequenceSortedAndStable)
{
    std::mt19937 random(5);
    for (int round = 0; round < 50; ++round) {
        CmOrderedArray array;
        array.setOwnership(1);
        std::vector<std::pair<int32_t, int32_t>> expected;
        // The tags count down, so an array that ordered equal keys by tag instead of by insertion
        // would fail the comparison.
        for (int32_t i = int32_t(random() % 60); i > 0; --i) {
            const int32_t key = int32_t(random() % 12);
            ASSERT_TRUE(array.add(new ContainerProbe(key, i)));
            expected.emplace_back(key, i);
        }
        // A stable sort of the insertion list is exactly the order the array has to keep, so keys
        // and tags can be compared in one go.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        EXPECT_EQ(itemsOf(array), expected);
    }
}

// insertIndex also answers whether there is room. Key 4 belongs at index 1 between 2 and 6, but
// both slots are taken and the step is 0, so the answer is -1 and add refuses.
TEST(CmOrderedArray, InsertIndexRefusesNullAndAFullArray)
{
    CmOrderedArray array(2, 0);
    array.setOwnership(1);
    ContainerProbe* probe = new ContainerProbe(4);
    EXPECT_EQ(array.insertIndex(nullptr), -1);
    EXPECT_EQ(array.insertIndex(probe), 0);
    appendProbes(array, {2, 6});
    EXPECT_EQ(array.insertIndex(probe), -1);
    EXPECT_FALSE(array.add(probe));
    EXPECT_EQ(array.count(), 2);
    // The refused add did not take over the probe, so the test still has to release it.
    probe->release();
}

TEST(CmOrderedArray, IndexOfFindsTheFirstOfTheEqualRun)
{
    CmOrderedArray three;
    three.setOwnership(1);
    appendProbes(three, {7, 7, 7});
    ContainerProbe* key = new ContainerProbe(7);
    // With three equal items a binary search that starts in the middle meets index 1 first; it has
    // to go on to the start of the run.
    EXPECT_EQ(three.indexOf(key), 0);

    CmOrderedArray array;
    array.setOwnership(1);
    appendProbes(array, {1, 2, 4, 4, 4, 4, 6, 8, 8, 9});
    // Each pair is a key and the index expected for it. Runs of four and of two equal keys must
    // give their first place, 2 and 7, and keys below, between and above the items give -1.
    const std::pair<int32_t, int32_t> lookups[] = {{1, 0}, {2, 1}, {4, 2}, {6, 6}, {8, 7}, {9, 9}, {0, -1}, {5, -1},
                                                   {10, -1}};
    for (const auto& lookup : lookups) {
        key->key = lookup.first;
        EXPECT_EQ(array.indexOf(key), lookup.second) << lookup.first;
        EXPECT_EQ(array.contains(key), lookup.second >= 0);
        // For a missing key this compares null with at(-1), which is null as well, so one line
        // covers hits and misses.
        EXPECT_EQ(array.find(key), array.at(lookup.second));
    }
    EXPECT_EQ(array.indexOf(nullptr), -1);
    CmOrderedArray empty;
    EXPECT_EQ(empty.indexOf(key), -1);

    // Up to two items the items' own isEqual decides, beyond that compare.
    key->key = 5;
    for (int32_t items = 1; items <= 3; ++items) {
        CmOrderedArray array;
        array.setOwnership(1);
        for (int32_t i = 0; i < items; ++i)
            array.add(new CompareOnlyProbe(3 + 2 * i));
        // The items have the keys 3, 5 and 7. With two of them key 5 is present, yet isEqual
        // denies it and the answer is -1; with three, compare finds it at index 1.
        EXPECT_EQ(array.indexOf(key), items == 3 ? 1 : -1) << items;
    }
    CmOrderedArray two;
    two.setOwnership(1);
    appendProbes(two, {3, 5});
    // Probes with the normal isEqual are found in an array of two, so the misses above come from
    // the override and not from the short array.
    EXPECT_EQ(two.indexOf(key), 1);
    key->release();
}

// remove goes by equality and takes the first match, while removeIdentical goes by pointer and can
// take an item from the middle of an equal run. Mode 2 makes the effect visible: the count of a
// removed probe falls from 2 to 1.
TEST(CmOrderedArray, RemoveTakesTheFirstEqualItemAndRemoveIdenticalThatVeryOne)
{
    CmOrderedArray array;
    array.setOwnership(2);
    std::vector<ContainerProbe*> probes;
    for (int32_t tag = 0; tag < 4; ++tag) {
        probes.push_back(new ContainerProbe(tag < 3 ? 5 : 8, tag));
        array.add(probes.back());
    }
    ContainerProbe* key = new ContainerProbe(5);
    EXPECT_TRUE(array.removeIdentical(probes[1]));
    EXPECT_EQ(probes[1]->getRefCount(), 1);
    EXPECT_FALSE(array.removeIdentical(probes[1]));
    // The key equals items in the array but is not one of them, so nothing is removed.
    EXPECT_FALSE(array.removeIdentical(key));
    EXPECT_TRUE(array.remove(key));
    EXPECT_EQ(probes[0]->getRefCount(), 1);
    EXPECT_EQ(itemsOf(array), (std::vector<std::pair<int32_t, int32_t>>{{5, 2}, {8, 3}}));
    key->key = 6;
    EXPECT_FALSE(array.remove(key));
    EXPECT_FALSE(array.remove(nullptr));

    std::unique_ptr<CmIterator> it(array.newIterator());
    // One step takes the iterator from index 0 to index 1, the item with key 8.
    it->next();
    EXPECT_TRUE(array.removeAtIterator(*it));
    EXPECT_EQ(itemsOf(array), (std::vector<std::pair<int32_t, int32_t>>{{5, 2}}));
    array.removeAll();
    for (ContainerProbe* probe : probes) {
        EXPECT_EQ(probe->getRefCount(), 1);
        probe->release();
    }
    key->release();
}

TEST(CmOrderedArray, CopiesAndSortAfterKeysChanged)
{
    CmArray unsorted;
    unsorted.setOwnership(1);
    appendProbes(unsorted, {4, 1, 3});
    // Building from an unsorted container has to sort: 4, 1, 3 becomes 1, 3, 4. Searches in this
    // class depend on that order.
    CmOrderedArray ordered(unsorted);
    EXPECT_EQ(keysOf(ordered), (std::vector<int32_t>{1, 3, 4}));
    EXPECT_EQ(ordered.getOwnership(), 1);

    CmOrderedArray copy(ordered);
    CmObject* cloned = ordered.clone();
    ASSERT_NE(cloned, nullptr);
    EXPECT_STREQ(cloned->className(), "CmOrderedArray");
    CmOrderedArray assigned;
    assigned = ordered;
    for (const CmOrderedArray* array : {&copy, static_cast<CmOrderedArray*>(cloned), &assigned}) {
        EXPECT_EQ(keysOf(*array), (std::vector<int32_t>{1, 3, 4}));
        EXPECT_NE(array->at(0), ordered.at(0));
    }
    cloned->release();

    // Changing the key of a stored item does not move it, so the array is out of order until
    // sort() is called, and lookups must not be made in between.
    static_cast<ContainerProbe*>(ordered.at(0))->key = 10;
    ordered.sort();
    EXPECT_EQ(keysOf(ordered), (std::vector<int32_t>{3, 4, 10}));
}

// Unlike the plain array, this class writes no growth step: the form starts with two bytes for the
// mode and four for the count, here 1 0 and 3 0 0 0.
TEST(CmOrderedArray, BinaryFormIsTheContainersAndReadsBackSorted)
{
    CmOrderedArray source;
    source.setOwnership(1);
    appendProbes(source, {2, 1, 2});
    IPtr<FMemoryStream> stream = newMemoryStream();
    TestArchive writer(*stream, CmStreamContext::kWriting);
    ASSERT_TRUE(source.writeBinary(writer));
    std::vector<uint8_t> bytes = bytesOf(*stream);
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6), (std::vector<uint8_t>{1, 0, 3, 0, 0, 0}));

    stream->rewind();
    CmOrderedArray copy;
    TestArchive reader(*stream, CmStreamContext::kReading);
    ASSERT_TRUE(copy.readBinary(reader));
    // The comparison includes the tags, so the two items with key 2 must come back in their old
    // order, tag 0 before tag 2.
    EXPECT_EQ(itemsOf(copy), itemsOf(source));
}

} // namespace
} // namespace vorn

namespace vorn {
namespace {

using containertest::ContainerProbe;

TEST(CmContainer, AttributeFormKeepsOrderModeAndReferences)
{
    // References each probe has after the restore: the test's own (modes 0 and 2), the source
    // array's (modes 1 and 2) and the one the restored array was handed by the set. A restored
    // array of plain pointers holds what it was handed as references (mode 2).
    struct Case
    {
        uint16_t mode;
        uint16_t restoredMode;
        int32_t afterRestore;
        int32_t testReleases;
    } cases[] = {{0, 2, 2, 1}, {1, 1, 2, 0}, {2, 2, 3, 1}};
    // The case for mode 2 adds up to 3 references: the test's, the source's and the restored
    // array's. Mode 0 lacks the source's and mode 1 the test's, so both come to 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        std::vector<ContainerProbe*> probes;
        auto source = std::make_unique<CmArray>();
        source->setOwnership(c.mode);
        for (int32_t key : {3, 1, 2}) {
            probes.push_back(new ContainerProbe(key));
            ASSERT_TRUE(source->add(probes.back()));
        }
        IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
        ASSERT_TRUE(source->store(*attributes));
        int64_t storedMode = -1;
        // The mode is stored only when it is not 0; a set without the value stands for plain
        // pointers.
        EXPECT_EQ(attributes->getInt64("ownership", storedMode), c.mode != 0);
        if (c.mode != 0) {
            EXPECT_EQ(storedMode, c.mode);
        }
        EXPECT_EQ(attributes->getListCount("obj"), 3);

        auto restored = std::make_unique<CmArray>();
        ASSERT_TRUE(restored->restore(*attributes));
        EXPECT_EQ(restored->getOwnership(), c.restoredMode);
        ASSERT_EQ(restored->count(), 3);
        for (int32_t i = 0; i < 3; ++i) {
            // The set carries the objects themselves and not copies, so the restored array holds
            // the very same pointers in the same order.
            EXPECT_EQ(restored->at(i), probes[size_t(i)]);
            EXPECT_EQ(probes[size_t(i)]->getRefCount(), c.afterRestore);
        }

        const int destroyedBefore = ContainerProbe::destroyed();
        restored.reset();
        source.reset();
        attributes.reset();
        for (ContainerProbe* probe : probes)
            for (int32_t r = 0; r < c.testReleases; ++r)
                probe->release();
        // Once every holder is gone each probe must have been destroyed exactly once: a reference
        // left over gives fewer than 3.
        EXPECT_EQ(ContainerProbe::destroyed() - destroyedBefore, 3);
    }
}

TEST(CmArray, ACopyCopiesEachItemOnceHoweverOftenTheGraphHoldsIt)
{
    // Each level holding the array below twice, as archived arrays whose records refer back to
    // earlier ones read: the copy made 2^depth copies. An array holding itself recurred until the
    // stack ran out.
    constexpr int32_t kDepth = 12;
    auto below = IPtr<CmArray>::adopt(new CmArray);
    below->setOwnership(CmContainer::kTakesOver);
    ASSERT_TRUE(below->add(new CmString("leaf")));
    for (int32_t k = 0; k < kDepth; ++k) {
        auto array = IPtr<CmArray>::adopt(new CmArray);
        array->setOwnership(CmContainer::kTakesOver);
        // One reference for each place the owning array holds it.
        below->addRef();
        // The array above takes over one reference per place and releases one per place, so the
        // two places need two references besides the one that the variable holds.
        below->addRef();
        ASSERT_TRUE(array->add(below.get()) && array->add(below.get()));
        // The assignment drops the variable's own reference to the lower array; the two left
        // belong to its places in the array above.
        below = array;
    }
    auto copy = IPtr<CmArray>::adopt(static_cast<CmArray*>(below->clone()));
    ASSERT_TRUE(copy);
    const CmArray* level = copy.get();
    const CmArray* original = below.get();
    for (int32_t k = 0; k < kDepth; ++k) {
        ASSERT_EQ(level->count(), 2) << k;
        // Both places of the copy must hold one and the same new array. Copying per place would
        // double the work at each level and make 4096 leaves at depth 12.
        EXPECT_EQ(level->at(0), level->at(1)) << k;
        EXPECT_NE(level->at(0), original->at(0)) << k;
        level = static_cast<const CmArray*>(level->at(0));
        original = static_cast<const CmArray*>(original->at(0));
    }
    // After 12 levels the walk reaches the innermost array, which holds just the leaf.
    ASSERT_EQ(level->count(), 1);
    EXPECT_NE(level->at(0), original->at(0));
    EXPECT_TRUE(level->at(0)->isEqual(original->at(0)));

    auto holder = IPtr<CmArray>::adopt(new CmArray);
    holder->setOwnership(CmContainer::kTakesOver);
    ASSERT_TRUE(holder->add(new CmString("kept")));
    // The holder's own place takes over a reference too, so one is added first; otherwise the
    // holder and the variable would share a single one.
    holder->addRef();
    ASSERT_TRUE(holder->add(holder.get()));
    // The copy holds a copy of the array once, without the array inside that copy.
    auto holderCopy = IPtr<CmArray>::adopt(static_cast<CmArray*>(holder->clone()));
    ASSERT_TRUE(holderCopy);
    ASSERT_EQ(holderCopy->count(), 2);
    EXPECT_TRUE(holderCopy->at(0)->isEqual(holder->at(0)));
    ASSERT_TRUE(holderCopy->at(1)->isTypeOf("CmArray", true));
    const auto* inner = static_cast<const CmArray*>(holderCopy->at(1));
    ASSERT_EQ(inner->count(), 1);
    // The text is copied once for the whole run, so the outer copy and the inner one hold the same
    // new object.
    EXPECT_EQ(inner->at(0), holderCopy->at(0));
    // Its reference to itself would keep it alive.
    EXPECT_TRUE(holder->remove(holder.get()));
}

} // namespace
} // namespace vorn
