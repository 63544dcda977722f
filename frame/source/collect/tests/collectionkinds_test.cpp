// Tests shared by the object collection kinds made through the class registry: class records,
// ownership modes on every removal, copies, the binary form, walking both ways and removal
// through an iterator that goes on walking.
#include "collect/cmbtree.h"
#include "collect/cmdlinkedlist.h"
#include "collect/cmhashtable.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmstack.h"
#include "collect/fattributes.h"

#include "collect/tests/probeset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace vorn {
namespace {

using containertest::AcceptAllKey;
using containertest::bytesOf;
using containertest::ContainerProbe;
using containertest::HashedProbe;
using containertest::keysOf;
using containertest::makeProbes;
using containertest::newMemoryStream;
using containertest::releaseAll;
using containertest::TestArchive;

// One row describes a registered class. The name is what the factory is asked for, and the two
// flags pick which iteration order a test may expect. With both flags false, items come back in
// the order of adding.
struct Kind
{
    // Also used as the suffix of the test names, so it has to be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    // The direct base in the class record, not just some ancestor: CmStack names CmLinkedList,
    // while CmLinkedList itself names CmContainer.
    const char* base;
    // Iteration follows the keys rather than the order of adding.
    bool sorted;
    // Iteration order is neither.
    bool hashed;
};

// No row sets both flags. The stack and the queue are expected to iterate in the order of adding,
// just like the plain list they derive from.
const Kind kKinds[] = {
    {"CmLinkedList", "CmContainer", false, false}, {"CmStack", "CmLinkedList", false, false},
    {"CmQueue", "CmLinkedList", false, false},     {"CmDLinkedList", "CmContainer", false, false},
    {"CmHashTable", "CmContainer", false, true},   {"CmBTree", "CmContainer", true, false},
};

// Releases the container when the test ends.
struct ContainerHolder
{
    // Gives back one reference instead of deleting, because the containers are reference counted.
    // A test that needs the container gone earlier calls reset(), which ends up here too.
    void operator()(CmContainer* container) const
    {
        if (container)
            container->release();
    }
};
using ContainerPtr = std::unique_ptr<CmContainer, ContainerHolder>;

class CollectionKind : public testing::TestWithParam<Kind>
{
protected:
    // Returns an empty pointer when the class is unknown or is not a container, so callers assert
    // on the result before using it.
    ContainerPtr make() const
    {
        // The new instance comes with one reference, which passes to the ContainerPtr on success.
        FUnknown* created = ClassFactory::instance()->createInstanceByName(GetParam().name);
        CmObject* object = toCmObject(created);
        // Without the second argument isTypeOf also accepts derived classes. The static_cast below
        // depends on this check.
        if (!object || !object->isTypeOf("CmContainer")) {
            // Nobody else holds the rejected instance, so its reference has to be dropped here or
            // it would leak.
            if (created)
                created->release();
            return ContainerPtr();
        }
        return ContainerPtr(static_cast<CmContainer*>(object));
    }

    // The keys in the order the kind keeps them when they were added in this order.
    std::vector<int32_t> expectedOrder(std::vector<int32_t> keys) const
    {
        // Keys added as 3, 1, 2 are expected as 1, 2, 3 from the tree and unchanged from the
        // lists. The hash table has no predictable order, so its tests must not rely on this
        // result.
        if (GetParam().sorted)
            std::stable_sort(keys.begin(), keys.end());
        return keys;
    }

    // Makes the contents comparable when the iteration order cannot be predicted, as with the hash
    // table.
    static std::vector<int32_t> sortedKeysOf(const CmContainer& container)
    {
        std::vector<int32_t> keys = keysOf(container);
        std::sort(keys.begin(), keys.end());
        return keys;
    }
};

// Tells probes with equal keys apart, which keysOf cannot do.
std::vector<int32_t> tagsOf(const CmContainer& container)
{
    std::vector<int32_t> tags;
    std::unique_ptr<CmIterator> it(container.newIterator());
    // next() returns the current item and then advances. Calling it inside the condition keeps the
    // walk moving even past an item that is not a probe.
    while (it && !it->done())
        if (const ContainerProbe* probe = ContainerProbe::cast(it->next()))
            tags.push_back(probe->tag);
    return tags;
}

TEST_P(CollectionKind, ClassRecordMakesAnEmptyContainerOfItsClass)
{
    const Kind& kind = GetParam();
    ContainerPtr container = make();
    ASSERT_NE(container, nullptr);
    EXPECT_STREQ(container->className(), kind.name);
    // Passing false asks for exactly this class. That is why CmContainer is refused on the next
    // line yet accepted in the loop, where base classes count.
    EXPECT_TRUE(container->isTypeOf(kind.name, false));
    EXPECT_FALSE(container->isTypeOf("CmContainer", false));
    for (const char* name : {"CmContainer", "CmObject", "FObject", kind.base})
        EXPECT_TRUE(container->isTypeOf(name)) << name;
    const MetaClass* record = container->getMetaClass();
    ASSERT_NE(record, nullptr);
    // Compares addresses: the object must point at the very record the registry holds, not at an
    // equal one.
    EXPECT_EQ(record, ClassFactory::instance()->findByName(kind.name));
    ASSERT_NE(record->base, nullptr);
    EXPECT_STREQ(record->base->className, kind.base);
    EXPECT_EQ(container->count(), 0);
    EXPECT_TRUE(container->isEmpty());
    EXPECT_EQ(container->getOwnership(), 0);
    // The hash table reports a total of 10 while its count is 0, so total() must not be used as
    // the number of items.
    EXPECT_EQ(container->total(), kind.hashed ? 10 : 0);
}

// The ways an item can leave a container. Destruction differs from the rest in that no container
// remains to be questioned afterwards.
enum class Removal
{
    Remove,
    RemoveAt,
    RemoveAtIterator,
    RemoveAll,
    Destruction,
};

// Runs three modes against five removals. Mode 0 stores the pointer without touching the count,
// mode 1 takes over the caller's reference, and mode 2 adds a reference of its own and gives it
// back on removal.
TEST_P(CollectionKind, OwnershipModesGovernReferencesOnAddAndEveryRemoval)
{
    const Removal removals[] = {Removal::Remove, Removal::RemoveAt, Removal::RemoveAtIterator, Removal::RemoveAll,
                                Removal::Destruction};
    for (uint16_t mode : {uint16_t(0), uint16_t(1), uint16_t(2)})
        for (Removal removal : removals) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", removal " << int(removal));
            std::vector<ContainerProbe*> probes = makeProbes({4, 5, 6});
            // The middle probe, with key 5, has a neighbour on either side in the lists and in key
            // order.
            ContainerProbe* target = probes[1];
            ContainerPtr container = make();
            ASSERT_NE(container, nullptr);
            // Set while the container is still empty, so that all three adds follow the same mode.
            container->setOwnership(mode);
            for (ContainerProbe* probe : probes)
                ASSERT_TRUE(container->add(probe));
            EXPECT_EQ(container->count(), 3);
            EXPECT_EQ(target->getRefCount(), mode == 2 ? 2 : 1);

            // The counter runs for the whole process, so only differences from this starting value
            // mean anything.
            const int destroyedBefore = ContainerProbe::destroyed();
            int32_t removed = 1;
            switch (removal) {
            case Removal::Remove:
                EXPECT_TRUE(container->remove(target));
                break;
            case Removal::RemoveAt: {
                // The position is looked up, not assumed to be 1, because the hash table may keep
                // key 5 anywhere.
                std::vector<int32_t> keys = keysOf(*container);
                const auto position = std::find(keys.begin(), keys.end(), 5) - keys.begin();
                EXPECT_TRUE(container->removeAt(int32_t(position)));
                break;
            }
            case Removal::RemoveAtIterator: {
                std::unique_ptr<CmIterator> it(container->newIterator());
                it->setTo(target);
                ASSERT_EQ(it->current(), target);
                EXPECT_TRUE(container->removeAtIterator(*it));
                break;
            }
            case Removal::RemoveAll:
                container->removeAll();
                removed = 3;
                break;
            case Removal::Destruction:
                // Releases the only reference and leaves the pointer null, which the check after
                // the switch relies on.
                container.reset();
                removed = 3;
                break;
            }
            if (container) {
                EXPECT_EQ(container->count(), 3 - removed);
                // In mode 1 the target is gone: the hash table would ask its hash.
                if (mode != 1) {
                    EXPECT_FALSE(container->containsObject(target));
                }
            }
            // In mode 1 the removed probes are already destroyed and their pointers dangle. Only
            // probes[0] may still be read, and only after a single removal, since the target was
            // probes[1].
            if (mode == 1) {
                EXPECT_EQ(ContainerProbe::destroyed() - destroyedBefore, removed);
                if (removed == 1) {
                    EXPECT_EQ(probes[0]->getRefCount(), 1);
                }
            } else {
                EXPECT_EQ(ContainerProbe::destroyed() - destroyedBefore, 0);
                EXPECT_EQ(target->getRefCount(), 1);
                // The test still owns its references here. The container goes first because in
                // mode 0 it holds bare pointers, which would dangle if the probes were released
                // before it.
                container.reset();
                releaseAll(probes);
            }
        }
}

// A clone follows the ownership mode of its source: it shares the items in modes 0 and 2, and
// makes its own copies in mode 1, where two containers could not both own one reference.
TEST_P(CollectionKind, CloneHoldsClonesInModeOneAndTheSameObjectsOtherwise)
{
    for (uint16_t mode : {uint16_t(0), uint16_t(1), uint16_t(2)}) {
        SCOPED_TRACE(mode);
        std::vector<HashedProbe*> probes = makeProbes<HashedProbe>({2, 1, 3});
        ContainerPtr source = make();
        ASSERT_NE(source, nullptr);
        source->setOwnership(mode);
        for (HashedProbe* probe : probes)
            ASSERT_TRUE(source->add(probe));
        CmObject* copy = source->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_STREQ(copy->className(), GetParam().name);
        ContainerPtr clone(static_cast<CmContainer*>(copy));
        EXPECT_EQ(clone->getOwnership(), mode);
        EXPECT_EQ(keysOf(*clone), keysOf(*source));
        for (HashedProbe* probe : probes) {
            EXPECT_EQ(clone->containsObject(probe), mode != 1);
            // In mode 2 the three references belong to the test, the source and the clone. In mode
            // 0 only the test holds one, and in mode 1 only the source.
            EXPECT_EQ(probe->getRefCount(), mode == 2 ? 3 : 1);
        }
        if (mode == 1) {
            // The tag takes no part in equality or order, so changing it does not disturb the
            // container. If the clone shared its items, one of the originals would now show 99.
            static_cast<ContainerProbe*>(clone->at(0))->tag = 99;
            EXPECT_EQ(std::count(probes.begin(), probes.end(), clone->at(0)), 0);
            for (HashedProbe* probe : probes)
                EXPECT_NE(probe->tag, 99);
        }
        clone.reset();
        source.reset();
        // In mode 1 the source owned the probes and has destroyed them, so releasing them again
        // would touch freed memory.
        if (mode != 1)
            releaseAll(probes);
    }
}

TEST_P(CollectionKind, BinaryRoundTripKeepsModeAndItems)
{
    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        ContainerPtr source = make();
        ASSERT_NE(source, nullptr);
        // Mode 1 lets the probes be created inline below: the container owns them and destroys
        // them at the end of this block.
        source->setOwnership(1);
        for (ContainerProbe* probe : makeProbes({3, 1, 2}))
            ASSERT_TRUE(source->add(probe));
        TestArchive writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(source->writeBinary(writer));
        EXPECT_EQ(writer.objectsWritten, 3);
    }
    // Writing left the position at the end of the data, and the reader has to start at the
    // beginning.
    stream->rewind();
    // Taken after the source's block has ended, so its three probes are not counted, only those
    // the reader creates.
    const int destroyedBefore = ContainerProbe::destroyed();
    {
        ContainerPtr copy = make();
        ASSERT_NE(copy, nullptr);
        TestArchive reader(*stream, CmStreamContext::kReading);
        ASSERT_TRUE(copy->readBinary(reader));
        // A new container starts in mode 0, so the 1 can only have come from the stream.
        EXPECT_EQ(copy->getOwnership(), 1);
        EXPECT_EQ(copy->count(), 3);
        if (GetParam().hashed)
            EXPECT_EQ(sortedKeysOf(*copy), (std::vector<int32_t>{1, 2, 3}));
        else
            EXPECT_EQ(keysOf(*copy), expectedOrder({3, 1, 2}));
    }
    // The items that were read belong to the copy alone. Fewer than 3 would mean a reference left
    // over from reading.
    EXPECT_EQ(ContainerProbe::destroyed() - destroyedBefore, 3);
}

// Unlike the binary form, attributes hand back the same objects, not new ones, which the test
// proves by identity and by reference counts.
TEST_P(CollectionKind, AttributeRoundTripKeepsModeAndItems)
{
    std::vector<HashedProbe*> probes = makeProbes<HashedProbe>({3, 1, 2});
    ContainerPtr source = make();
    ASSERT_NE(source, nullptr);
    source->setOwnership(2);
    for (HashedProbe* probe : probes)
        ASSERT_TRUE(source->add(probe));
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(source->store(*attributes));
    {
        ContainerPtr restored = make();
        ASSERT_NE(restored, nullptr);
        ASSERT_TRUE(restored->restore(*attributes));
        EXPECT_EQ(restored->getOwnership(), 2);
        EXPECT_EQ(keysOf(*restored), keysOf(*source));
        for (HashedProbe* probe : probes) {
            EXPECT_TRUE(restored->containsObject(probe));
            // One reference each for the test, the source and the restored container.
            EXPECT_EQ(probe->getRefCount(), 3);
        }
    }
    source.reset();
    attributes.reset();
    // Once both containers and the attributes are gone, only the test's own reference may remain.
    for (HashedProbe* probe : probes)
        EXPECT_EQ(probe->getRefCount(), 1);
    releaseAll(probes);
}

// A failed read reports false but does not roll back: the items completed before the break stay in
// the container and are destroyed with it.
TEST_P(CollectionKind, TruncatedArchiveFailsAndKeepsWhatWasRead)
{
    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        ContainerPtr source = make();
        ASSERT_NE(source, nullptr);
        source->setOwnership(2);
        std::vector<ContainerProbe*> probes = makeProbes({1, 2, 3});
        for (ContainerProbe* probe : probes)
            ASSERT_TRUE(source->add(probe));
        TestArchive writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(source->writeBinary(writer));
        source.reset();
        releaseAll(probes);
    }
    // Three records make 6 + 3 * 31 = 99 bytes. In each record 4 bytes are the flag, 19 the class
    // name, and 4 each the key and the tag.
    std::vector<uint8_t> bytes = bytesOf(*stream);
    // A record is 31 bytes behind the 6 of the header.
    struct Case
    {
        size_t kept;
        int32_t items;
        int destroyed; // items read, and a third one made but not completed
    };
    // Five bytes end inside the header. 47 bytes hold one record and break off in the second one's
    // class name, before an object is made. 96 bytes cut the third tag short, so that probe exists
    // but is released by the archive: two items, three destructions.
    const Case cases[] = {{5, 0, 0}, {6 + 31 + 10, 1, 1}, {bytes.size() - 3, 2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept);
        IPtr<FMemoryStream> truncated = IPtr<FMemoryStream>::adopt(new FMemoryStream(bytes.data(), int32_t(c.kept)));
        const int destroyedBefore = ContainerProbe::destroyed();
        {
            ContainerPtr copy = make();
            ASSERT_NE(copy, nullptr);
            TestArchive reader(*truncated, CmStreamContext::kReading);
            EXPECT_FALSE(copy->readBinary(reader));
            EXPECT_EQ(copy->count(), c.items);
        }
        // The stored mode is 2, where the container adds a reference of its own. The numbers match
        // only if the reference from creation was given up as well.
        EXPECT_EQ(ContainerProbe::destroyed() - destroyedBefore, c.destroyed);
    }
}

TEST_P(CollectionKind, BackwardWalkMirrorsTheForwardWalk)
{
    std::vector<int32_t> keys;
    // 17 and 23 share no factor, so the first 23 keys are all different and scattered (0, 17, 11,
    // 5, 22 and so on). The other 17 repeat earlier ones, which brings in equal keys.
    for (int32_t i = 0; i < 40; ++i)
        keys.push_back((i * 17) % 23);
    ContainerPtr container = make();
    ASSERT_NE(container, nullptr);
    container->setOwnership(1);
    for (HashedProbe* probe : makeProbes<HashedProbe>(keys))
        ASSERT_TRUE(container->add(probe));

    std::vector<CmObject*> forward;
    std::unique_ptr<CmIterator> it(container->newIterator());
    while (!it->done())
        forward.push_back(it->next());
    // Going on past the end gives null and does not wrap round to the first item.
    EXPECT_EQ(it->next(), nullptr);
    ASSERT_EQ(forward.size(), keys.size());
    // Index and iterator must agree for every kind, including the hash table.
    for (size_t i = 0; i < forward.size(); ++i)
        EXPECT_EQ(container->at(int32_t(i)), forward[i]);
    if (!GetParam().hashed) {
        EXPECT_EQ(keysOf(*container), expectedOrder(keys));
    }

    std::vector<CmObject*> backward;
    // Puts the finished iterator back to use at the other end.
    it->last();
    while (!it->done())
        backward.push_back(it->previous());
    EXPECT_EQ(it->previous(), nullptr);
    std::reverse(backward.begin(), backward.end());
    // Compares the objects, not their keys, so items with equal keys must come back in mirrored
    // order too.
    EXPECT_EQ(backward, forward);

    it->first();
    EXPECT_EQ(it->current(), forward.front());
    // Stepping back from the first item runs off the front, which counts as done just like running
    // off the end.
    it->previous();
    EXPECT_TRUE(it->done());
}

TEST_P(CollectionKind, RemovingThroughTheIteratorLetsTheWalkGoOn)
{
    // Equal keys side by side: the iterator must go on from the item after the removed one,
    // never from a freed node.
    std::vector<int32_t> keys;
    // Nine different keys over 60 items: keys 0 to 5 occur seven times and keys 6 to 8 six times.
    for (int32_t i = 0; i < 60; ++i)
        keys.push_back(i % 9);
    ContainerPtr container = make();
    ASSERT_NE(container, nullptr);
    container->setOwnership(1);
    for (HashedProbe* probe : makeProbes<HashedProbe>(keys))
        ASSERT_TRUE(container->add(probe));

    std::vector<int32_t> visited;
    std::unique_ptr<CmIterator> it(container->newIterator());
    while (!it->done()) {
        const ContainerProbe* probe = ContainerProbe::cast(it->current());
        ASSERT_NE(probe, nullptr);
        // Recorded before the removal, which destroys the probe in mode 1.
        visited.push_back(probe->tag);
        // Removal itself moves the iterator to the following item, so next() is called only when
        // the item stays; calling both would skip one. As 9 is a multiple of 3, tag % 3 equals key
        // % 3, so whole runs of equal keys vanish and keys 0, 3 and 6 remain with 7 + 7 + 6 = 20
        // items.
        if (probe->tag % 3 != 0)
            ASSERT_TRUE(container->removeAtIterator(*it));
        else
            it->next();
    }
    // The order of visits depends on the kind. Once sorted, the list must be exactly 0 to 59, so a
    // skipped item or a second visit would show.
    std::sort(visited.begin(), visited.end());
    std::vector<int32_t> all(60);
    for (int32_t i = 0; i < 60; ++i)
        all[size_t(i)] = i;
    EXPECT_EQ(visited, all);
    std::vector<int32_t> left = tagsOf(*container);
    std::sort(left.begin(), left.end());
    std::vector<int32_t> kept;
    for (int32_t i = 0; i < 60; i += 3)
        kept.push_back(i);
    EXPECT_EQ(left, kept);
    EXPECT_EQ(container->count(), 20);

    // And until nothing is left.
    it->first();
    while (!it->done())
        ASSERT_TRUE(container->removeAtIterator(*it));
    EXPECT_TRUE(container->isEmpty());
    // With no current item there is nothing to remove, and the call says so by returning false.
    EXPECT_FALSE(container->removeAtIterator(*it));
}

TEST_P(CollectionKind, NullItemsKeysAndIndexesOutOfRangeFindNothing)
{
    std::vector<HashedProbe*> probes = makeProbes<HashedProbe>({1, 2});
    ContainerPtr container = make();
    ASSERT_NE(container, nullptr);
    // The null is refused, not stored, so the count below is 2 and not 3.
    EXPECT_FALSE(container->add(nullptr));
    for (HashedProbe* probe : probes)
        container->add(probe);
    EXPECT_EQ(container->count(), 2);
    EXPECT_EQ(container->find(nullptr), nullptr);
    EXPECT_FALSE(container->contains(nullptr));
    EXPECT_EQ(container->countEqual(nullptr), 0);
    EXPECT_EQ(container->indexOf(nullptr), -1);
    EXPECT_FALSE(container->containsObject(nullptr));
    EXPECT_FALSE(container->remove(nullptr));
    // One index below the range, the first one past the two items, and one far outside.
    for (int32_t index : {-1, 2, 1000}) {
        EXPECT_EQ(container->at(index), nullptr) << index;
        EXPECT_FALSE(container->removeAt(index)) << index;
    }
    std::unique_ptr<CmIterator> it(container->newIterator());
    // Two steps over two items leave the iterator just past the end, without a current item.
    it->skipForward(2);
    ASSERT_TRUE(it->done());
    EXPECT_FALSE(container->removeAtIterator(*it));
    EXPECT_EQ(container->count(), 2);
    container.reset();
    releaseAll(probes);
}

TEST_P(CollectionKind, LookupsFindAStoredItemEqualToTheKey)
{
    // Two stored probes share key 7. The ownership mode stays 0, so the test releases all three at
    // the end.
    std::vector<HashedProbe*> probes = makeProbes<HashedProbe>({7, 8, 7});
    ContainerPtr container = make();
    ASSERT_NE(container, nullptr);
    for (HashedProbe* probe : probes)
        container->add(probe);
    // These keys are never added. They separate equality, which find, contains and countEqual use,
    // from identity, which containsObject uses.
    HashedProbe* seven = new HashedProbe(7);
    HashedProbe* nine = new HashedProbe(9);
    const CmObject* found = container->find(seven);
    // Which of the two equal items is returned is left to the kind.
    EXPECT_TRUE(found == probes[0] || found == probes[2]);
    EXPECT_TRUE(container->contains(seven));
    EXPECT_EQ(container->countEqual(seven), 2);
    EXPECT_FALSE(container->containsObject(seven));
    EXPECT_EQ(container->find(nine), nullptr);
    EXPECT_FALSE(container->contains(nine));
    EXPECT_EQ(container->countEqual(nine), 0);
    seven->release();
    nine->release();
    container.reset();
    releaseAll(probes);
}

// Runs each test once per row and names it after the class, so a failure shows the kind and not an
// index.
INSTANTIATE_TEST_SUITE_P(Kinds, CollectionKind, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

// The list, stack, queue and hash table ask each item's isEqual with the key; the tree asks the
// key's compare.
TEST(CollectionKinds, EqualityLookupsAskTheItem)
{
    // The tree is left out because its lookups go through compare, which the key used here does
    // not override.
    for (const char* name : {"CmLinkedList", "CmDLinkedList", "CmHashTable", "CmStack"}) {
        SCOPED_TRACE(name);
        FUnknown* created = ClassFactory::instance()->createInstanceByName(name);
        ASSERT_NE(created, nullptr);
        CmContainer* container = static_cast<CmContainer*>(toCmObject(created));
        container->setOwnership(1);
        container->add(new HashedProbe(0));
        AcceptAllKey* key = new AcceptAllKey;
        // The key calls itself equal to every object while the probe rejects it. Finding nothing
        // therefore proves that the item was asked; with the sides swapped, the probe would be
        // found.
        EXPECT_EQ(container->find(key), nullptr);
        EXPECT_FALSE(container->contains(key));
        EXPECT_EQ(container->countEqual(key), 0);
        key->release();
        container->release();
    }
}

} // namespace
} // namespace vorn
