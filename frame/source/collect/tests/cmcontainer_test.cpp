// Tests of the container base: ownership modes, generic lookups and algorithms, copying, the
// binary form, the iterator's default moves and the single-pointer container.
#include "collect/cmcontainer.h"

#include "collect/cmlinkedlist.h"
#include "collect/cmstring.h"
#include "collect/tests/attributetest.h"
#include "collect/tests/containerprobe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

using containertest::AcceptAllKey;
using containertest::bytesOf;
using containertest::ContainerProbe;
using containertest::keysOf;
using containertest::newMemoryStream;
using containertest::TestArchive;

// The smallest container: a vector, the base's lookups and algorithms left as they are.
class VectorContainer : public CmContainer
{
public:
    VORN_DECLARE_TYPE(VectorContainer, CmContainer)

    VectorContainer() = default;
    VectorContainer(const VectorContainer& other) : CmContainer(other) { copyItemsFrom(other); }
    ~VectorContainer() override { removeAll(); }

    bool add(CmObject* item) override
    {
        if (!item || int32_t(items.size()) >= limit)
            return false;
        items.push_back(item);
        count_ = int32_t(items.size());
        retainItem(item);
        return true;
    }
    bool removeAtIterator(CmIterator& iterator) override { return remove(iterator.current()); }
    bool remove(CmObject* item) override
    {
        auto found = std::find(items.begin(), items.end(), item);
        return found != items.end() && removeAt(int32_t(found - items.begin()));
    }
    bool removeAt(int32_t index) override
    {
        if (index < 0 || index >= int32_t(items.size()))
            return false;
        CmObject* item = items[size_t(index)];
        items.erase(items.begin() + index);
        count_ = int32_t(items.size());
        releaseItem(item);
        return true;
    }
    void removeAll() override
    {
        std::vector<CmObject*> removed;
        removed.swap(items);
        count_ = 0;
        for (CmObject* item : removed)
            releaseItem(item);
    }
    CmIterator* newIterator() const override;
    CmObject* clone() const override { return new VectorContainer(*this); }

    std::vector<CmObject*> items;
    // Adds beyond this many items are refused.
    int32_t limit = 1000;
};

// Leaves setTo, skipForward and skipBack to the base.
class VectorIterator : public CmIterator
{
public:
    explicit VectorIterator(const VectorContainer* container) : CmIterator(container), vector_(container) {}
    bool done() const override { return index_ < 0 || index_ >= int32_t(vector_->items.size()); }
    CmObject* next() override
    {
        CmObject* item = current();
        if (!done())
            ++index_;
        return item;
    }
    CmObject* previous() override
    {
        CmObject* item = current();
        if (!done())
            --index_;
        return item;
    }
    CmObject* current() const override { return done() ? nullptr : vector_->items[size_t(index_)]; }
    void first() override { index_ = 0; }
    void last() override { index_ = int32_t(vector_->items.size()) - 1; }

private:
    const VectorContainer* vector_;
    int32_t index_ = 0;
};

CmIterator* VectorContainer::newIterator() const { return new VectorIterator(this); }

// A probe whose binary form cannot be written.
class UnwritableProbe : public ContainerProbe
{
public:
    using ContainerProbe::ContainerProbe;
    VORN_DECLARE_TYPE(UnwritableProbe, ContainerProbe)
    bool writeBinary(CmStreamContext&) const override { return false; }
};

// New probes with the given keys; each holds the creator's reference.
std::vector<ContainerProbe*> makeProbes(std::initializer_list<int32_t> keys)
{
    std::vector<ContainerProbe*> probes;
    int32_t tag = 0;
    for (int32_t key : keys)
        probes.push_back(new ContainerProbe(key, tag++));
    return probes;
}

// Drops every reference still held on the probes.
void releaseAll(const std::vector<ContainerProbe*>& probes)
{
    for (ContainerProbe* probe : probes)
        for (int32_t n = probe->getRefCount(); n > 0; --n)
            probe->release();
}

void fill(CmContainer& container, const std::vector<ContainerProbe*>& probes)
{
    for (ContainerProbe* probe : probes)
        ASSERT_TRUE(container.add(probe));
}

enum class Removal
{
    Remove,
    RemoveAt,
    RemoveAtIterator,
    RemoveAll,
    Destruction,
};

TEST(CmContainer, OwnershipModesGovernReferencesOnAddAndEveryRemoval)
{
    struct Case
    {
        uint16_t mode;
        int32_t countAfterAdd;
        int32_t countAfterRemoval; // 0: destroyed
    };
    const Case cases[] = {{0, 1, 1}, {1, 1, 0}, {2, 2, 1}};
    const Removal removals[] = {Removal::Remove, Removal::RemoveAt, Removal::RemoveAtIterator, Removal::RemoveAll,
                                Removal::Destruction};
    for (const Case& c : cases)
        for (Removal removal : removals) {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", removal " << int(removal));
            const int destroyedBefore = ContainerProbe::destroyed();
            ContainerProbe* probe = new ContainerProbe(7);
            auto container = std::make_unique<VectorContainer>();
            container->setOwnership(c.mode);
            ASSERT_TRUE(container->add(probe));
            EXPECT_EQ(probe->getRefCount(), c.countAfterAdd);
            switch (removal) {
            case Removal::Remove:
                EXPECT_TRUE(container->remove(probe));
                break;
            case Removal::RemoveAt:
                EXPECT_TRUE(container->removeAt(0));
                break;
            case Removal::RemoveAtIterator: {
                std::unique_ptr<CmIterator> it(container->newIterator());
                EXPECT_TRUE(container->removeAtIterator(*it));
                break;
            }
            case Removal::RemoveAll:
                container->removeAll();
                break;
            case Removal::Destruction:
                container.reset();
                break;
            }
            if (c.countAfterRemoval == 0) {
                EXPECT_EQ(ContainerProbe::destroyed() - destroyedBefore, 1);
            } else {
                EXPECT_EQ(ContainerProbe::destroyed() - destroyedBefore, 0);
                EXPECT_EQ(probe->getRefCount(), c.countAfterRemoval);
                probe->release();
            }
        }
}

TEST(CmContainer, CopyItemsFromTakesTheSourceModeAndClonesInModeOne)
{
    const int destroyedBefore = ContainerProbe::destroyed();
    {
        VectorContainer source;
        source.setOwnership(1);
        fill(source, makeProbes({1, 2, 3}));
        VectorContainer target;
        target.setOwnership(2);
        target.copyItemsFrom(source);
        EXPECT_EQ(target.getOwnership(), 1);
        ASSERT_EQ(target.items.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_NE(target.items[i], source.items[i]);
            EXPECT_EQ(target.items[i]->getRefCount(), 1);
        }
        EXPECT_EQ(keysOf(target), (std::vector<int32_t>{1, 2, 3}));
        static_cast<ContainerProbe*>(target.items[0])->key = 99;
        EXPECT_EQ(keysOf(source), (std::vector<int32_t>{1, 2, 3}));
    }
    EXPECT_EQ(ContainerProbe::destroyed() - destroyedBefore, 6);
}

TEST(CmContainer, CopiesOfModesZeroAndTwoHoldTheSameObjects)
{
    for (uint16_t mode : {uint16_t(0), uint16_t(2)}) {
        SCOPED_TRACE(mode);
        std::vector<ContainerProbe*> probes = makeProbes({1, 2});
        VectorContainer source;
        source.setOwnership(mode);
        fill(source, probes);
        {
            VectorContainer copy(source);
            EXPECT_EQ(copy.getOwnership(), mode);
            ASSERT_EQ(copy.items.size(), 2u);
            EXPECT_EQ(copy.items[0], probes[0]);
            EXPECT_EQ(copy.items[1], probes[1]);
            EXPECT_EQ(probes[0]->getRefCount(), mode == 2 ? 3 : 1);
        }
        EXPECT_EQ(probes[0]->getRefCount(), mode == 2 ? 2 : 1);
        source.removeAll();
        releaseAll(probes);
    }
}

TEST(CmContainer, CopyItemsFromKeepsItemsAlreadyPresent)
{
    std::vector<ContainerProbe*> probes = makeProbes({1, 2, 3});
    VectorContainer source;
    source.add(probes[1]);
    source.add(probes[2]);
    VectorContainer target;
    target.add(probes[0]);
    target.copyItemsFrom(source);
    EXPECT_EQ(keysOf(target), (std::vector<int32_t>{1, 2, 3}));
    releaseAll(probes);
}

TEST(CmContainer, CopyingItselfAddsEachItemOnce)
{
    std::vector<ContainerProbe*> probes = makeProbes({1, 2});
    VectorContainer container;
    fill(container, probes);
    container.copyItemsFrom(container);
    EXPECT_EQ(keysOf(container), (std::vector<int32_t>{1, 2, 1, 2}));
    releaseAll(probes);
}

TEST(CmContainer, AppendAllKeepsTheOwnMode)
{
    std::vector<ContainerProbe*> probes = makeProbes({1, 2});
    VectorContainer source;
    source.setOwnership(2);
    fill(source, probes);

    VectorContainer cloning;
    cloning.setOwnership(1);
    EXPECT_TRUE(cloning.appendAll(source));
    EXPECT_EQ(cloning.getOwnership(), 1);
    ASSERT_EQ(cloning.items.size(), 2u);
    EXPECT_NE(cloning.items[0], probes[0]);
    EXPECT_EQ(keysOf(cloning), (std::vector<int32_t>{1, 2}));

    VectorContainer plain;
    EXPECT_TRUE(plain.appendAll(source));
    EXPECT_EQ(plain.getOwnership(), 0);
    EXPECT_EQ(plain.items[0], probes[0]);
    EXPECT_EQ(probes[0]->getRefCount(), 2);

    plain.removeAll();
    source.removeAll();
    releaseAll(probes);
}

TEST(CmContainer, AddAllHandsReferencesOverOrKeepsThem)
{
    struct Case
    {
        uint16_t mode;
        bool keepReferences;
        int32_t countAfter;
    };
    const Case cases[] = {{0, false, 1}, {0, true, 2}, {1, false, 1}, {1, true, 2}, {2, false, 1}, {2, true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", keep " << c.keepReferences);
        std::vector<ContainerProbe*> probes = makeProbes({1, 2});
        VectorContainer source;
        fill(source, probes);
        VectorContainer target;
        target.setOwnership(c.mode);
        EXPECT_TRUE(target.addAll(source, c.keepReferences));
        EXPECT_EQ(target.items.size(), 2u);
        EXPECT_EQ(target.items[0], probes[0]);
        for (ContainerProbe* probe : probes)
            EXPECT_EQ(probe->getRefCount(), c.countAfter);
        target.setOwnership(0);
        releaseAll(probes);
    }
}

TEST(CmContainer, AddAllHandsNothingOverForARefusedItem)
{
    std::vector<ContainerProbe*> probes = makeProbes({1, 2});
    VectorContainer source;
    fill(source, probes);
    VectorContainer target;
    target.setOwnership(2);
    target.limit = 1;
    EXPECT_TRUE(target.addAll(source, false));
    EXPECT_EQ(target.items.size(), 1u);
    EXPECT_EQ(probes[0]->getRefCount(), 1);
    EXPECT_EQ(probes[1]->getRefCount(), 1);
    target.setOwnership(0);
    releaseAll(probes);
}

TEST(CmContainer, AddEachAddsTheItemsThemselvesEvenInModeOne)
{
    std::vector<ContainerProbe*> probes = makeProbes({1, 2});
    VectorContainer source;
    fill(source, probes);
    const int destroyedBefore = ContainerProbe::destroyed();
    {
        VectorContainer target;
        target.setOwnership(1);
        EXPECT_TRUE(target.addEach(source));
        ASSERT_EQ(target.items.size(), 2u);
        EXPECT_EQ(target.items[0], probes[0]);
        EXPECT_EQ(target.items[1], probes[1]);
        source.removeAll();
    }
    // The mode-1 target took over the creator's references.
    EXPECT_EQ(ContainerProbe::destroyed() - destroyedBefore, 2);
}

TEST(CmContainer, RemoveAllOfRemovesTheOthersItems)
{
    std::vector<ContainerProbe*> probes = makeProbes({1, 2, 3, 4});
    VectorContainer container;
    fill(container, probes);
    VectorContainer removed;
    removed.add(probes[1]);
    removed.add(probes[3]);
    EXPECT_TRUE(container.removeAllOf(removed));
    EXPECT_EQ(keysOf(container), (std::vector<int32_t>{1, 3}));
    EXPECT_TRUE(container.removeAllOf(container));
    EXPECT_TRUE(container.isEmpty());
    releaseAll(probes);
}

TEST(CmContainer, GenericLookupsAskTheKey)
{
    std::vector<ContainerProbe*> probes = makeProbes({5, 6, 5});
    VectorContainer container;
    fill(container, probes);
    AcceptAllKey* acceptAll = new AcceptAllKey;
    ContainerProbe* five = new ContainerProbe(5);
    ContainerProbe* nine = new ContainerProbe(9);

    EXPECT_EQ(container.find(acceptAll), probes[0]);
    EXPECT_TRUE(container.contains(acceptAll));
    EXPECT_EQ(container.countEqual(acceptAll), 3);
    EXPECT_EQ(container.indexOf(acceptAll), 0);

    EXPECT_EQ(container.find(five), probes[0]);
    EXPECT_EQ(container.countEqual(five), 2);
    EXPECT_EQ(container.indexOf(probes[1]), 1);
    EXPECT_EQ(container.find(nine), nullptr);
    EXPECT_FALSE(container.contains(nine));
    EXPECT_EQ(container.countEqual(nine), 0);
    EXPECT_EQ(container.indexOf(nine), -1);

    EXPECT_EQ(container.find(nullptr), nullptr);
    EXPECT_FALSE(container.contains(nullptr));
    EXPECT_EQ(container.countEqual(nullptr), 0);
    EXPECT_EQ(container.indexOf(nullptr), -1);

    EXPECT_TRUE(container.containsObject(probes[2]));
    EXPECT_FALSE(container.containsObject(five));
    EXPECT_FALSE(container.containsObject(nullptr));

    EXPECT_EQ(container.at(1), probes[1]);
    EXPECT_EQ(container.at(2), probes[2]);
    EXPECT_EQ(container.at(3), nullptr);
    EXPECT_EQ(container.at(-1), nullptr);

    acceptAll->release();
    five->release();
    nine->release();
    releaseAll(probes);
}

// Accepts keys from a set; counts its calls.
class KeyFilter : public CmObjectFilter
{
public:
    explicit KeyFilter(std::vector<int32_t> keys) : keys_(std::move(keys)) {}
    bool test(CmObject* item) override
    {
        ++calls;
        const ContainerProbe* probe = ContainerProbe::cast(item);
        return probe && std::find(keys_.begin(), keys_.end(), probe->key) != keys_.end();
    }
    int calls = 0;

private:
    std::vector<int32_t> keys_;
};

TEST(CmContainer, FilterAlgorithmsWalkInOrderAndStopWhereTheySay)
{
    std::vector<ContainerProbe*> probes = makeProbes({1, 2, 3, 2, 4});
    VectorContainer container;
    fill(container, probes);

    KeyFilter visitor({1, 2});
    container.forEach(visitor);
    EXPECT_EQ(visitor.calls, 3); // stops at the first item it refuses

    KeyFilter twos({2});
    EXPECT_EQ(container.findFirst(twos), probes[1]);
    EXPECT_EQ(container.findLast(twos), probes[3]);
    KeyFilter none({9});
    EXPECT_EQ(container.findFirst(none), nullptr);
    EXPECT_EQ(container.findLast(none), nullptr);

    VectorContainer target;
    EXPECT_TRUE(container.collect(twos, target));
    EXPECT_EQ(target.items, (std::vector<CmObject*>{probes[1], probes[3]}));
    VectorContainer empty;
    EXPECT_FALSE(container.collect(none, empty));
    EXPECT_TRUE(empty.isEmpty());
    releaseAll(probes);
}

TEST(CmContainer, SelectEqualGivesANewPlainLinkedListOfTheItemsThatAcceptTheKey)
{
    std::vector<ContainerProbe*> probes = makeProbes({5, 6, 5});
    VectorContainer container;
    container.setOwnership(2);
    fill(container, probes);
    ContainerProbe* key = new ContainerProbe(5);
    CmContainer* selection = container.selectEqual(key);
    if (!ClassFactory::instance()->findByName("CmLinkedList")) {
        EXPECT_EQ(selection, nullptr);
    } else {
        ASSERT_NE(selection, nullptr);
        EXPECT_STREQ(selection->className(), "CmLinkedList");
        EXPECT_EQ(selection->getOwnership(), 0);
        EXPECT_EQ(selection->count(), 2);
        EXPECT_EQ(selection->at(0), probes[0]);
        EXPECT_EQ(selection->at(1), probes[2]);
        EXPECT_EQ(probes[0]->getRefCount(), 2);
        selection->release();
    }
    key->release();
    container.removeAll();
    releaseAll(probes);
}

TEST(CmIterator, DefaultMovesFollowNextAndPrevious)
{
    std::vector<ContainerProbe*> probes = makeProbes({1, 2, 3, 4});
    VectorContainer container;
    fill(container, probes);
    std::unique_ptr<CmIterator> it(container.newIterator());
    EXPECT_EQ(it->getContainer(), &container);

    EXPECT_TRUE(it->setTo(probes[2]));
    EXPECT_EQ(it->current(), probes[2]);
    EXPECT_EQ(it->skipBack(2), probes[0]);
    EXPECT_EQ(it->skipForward(0), probes[0]);
    EXPECT_EQ(it->skipForward(-3), probes[0]);
    EXPECT_EQ(it->skipForward(3), probes[3]);
    EXPECT_EQ(it->skipForward(1), nullptr);
    EXPECT_TRUE(it->done());

    ContainerProbe* absent = new ContainerProbe(2);
    EXPECT_TRUE(it->setTo(absent));
    EXPECT_TRUE(it->done());
    absent->release();
    releaseAll(probes);
}

TEST(CmContainer, BinaryFormIsModeCountAndObjectRecords)
{
    std::vector<ContainerProbe*> probes = makeProbes({10, 20});
    VectorContainer container;
    container.setOwnership(2);
    fill(container, probes);
    IPtr<FMemoryStream> stream = newMemoryStream();
    TestArchive writer(*stream, CmStreamContext::kWriting);
    ASSERT_TRUE(container.writeBinary(writer));

    std::vector<uint8_t> expected = {0x02, 0x00, 0x02, 0x00, 0x00, 0x00};
    for (const ContainerProbe* probe : probes) {
        const uint8_t record[] = {1, 0, 0, 0, 15, 0, 0, 0};
        expected.insert(expected.end(), record, record + sizeof(record));
        const char* name = "ContainerProbe";
        expected.insert(expected.end(), name, name + std::strlen(name) + 1);
        const uint8_t fields[] = {uint8_t(probe->key), 0, 0, 0, uint8_t(probe->tag), 0, 0, 0};
        expected.insert(expected.end(), fields, fields + sizeof(fields));
    }
    EXPECT_EQ(bytesOf(*stream), expected);
    container.removeAll();
    releaseAll(probes);
}

TEST(CmContainer, BinaryRoundTripKeepsModeCountAndItemClasses)
{
    for (uint16_t mode : {uint16_t(1), uint16_t(2)}) {
        SCOPED_TRACE(mode);
        IPtr<FMemoryStream> stream = newMemoryStream();
        {
            VectorContainer source;
            source.setOwnership(1);
            fill(source, makeProbes({3, 1, 2}));
            source.setOwnership(mode);
            TestArchive writer(*stream, CmStreamContext::kWriting);
            ASSERT_TRUE(source.writeBinary(writer));
            source.setOwnership(1);
        }
        stream->rewind();
        const int destroyedBefore = ContainerProbe::destroyed();
        {
            VectorContainer copy;
            TestArchive reader(*stream, CmStreamContext::kReading);
            ASSERT_TRUE(copy.readBinary(reader));
            EXPECT_EQ(copy.getOwnership(), mode);
            EXPECT_EQ(copy.count(), 3);
            EXPECT_EQ(keysOf(copy), (std::vector<int32_t>{3, 1, 2}));
            for (CmObject* item : copy.items) {
                EXPECT_STREQ(item->className(), "ContainerProbe");
                EXPECT_EQ(item->getRefCount(), 1);
            }
        }
        // The container kept the archive's references and released them by the mode read.
        EXPECT_EQ(ContainerProbe::destroyed() - destroyedBefore, 3);
    }
}

TEST(CmContainer, EmptyContainerWritesItsHeaderOnly)
{
    VectorContainer container;
    container.setOwnership(1);
    IPtr<FMemoryStream> stream = newMemoryStream();
    TestArchive writer(*stream, CmStreamContext::kWriting);
    EXPECT_TRUE(container.writeBinary(writer));
    EXPECT_EQ(bytesOf(*stream), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0}));
}

TEST(CmContainer, ArchiveEndingEarlyKeepsTheItemsReadSoFar)
{
    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        VectorContainer source;
        source.setOwnership(1);
        fill(source, makeProbes({1, 2, 3}));
        TestArchive writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(source.writeBinary(writer));
    }
    std::vector<uint8_t> bytes = bytesOf(*stream);
    // Cut inside the third record.
    IPtr<FMemoryStream> truncated =
        IPtr<FMemoryStream>::adopt(new FMemoryStream(bytes.data(), int32_t(bytes.size() - 5)));
    const int destroyedBefore = ContainerProbe::destroyed();
    {
        VectorContainer copy;
        TestArchive reader(*truncated, CmStreamContext::kReading);
        EXPECT_FALSE(copy.readBinary(reader));
        EXPECT_EQ(keysOf(copy), (std::vector<int32_t>{1, 2}));
        EXPECT_EQ(copy.getOwnership(), 1);
    }
    // The two read and the half-read third are all gone again.
    EXPECT_EQ(ContainerProbe::destroyed() - destroyedBefore, 3);
}

TEST(CmContainer, ReadingStopsAtTheFirstItemTheContainerRefuses)
{
    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        VectorContainer source;
        source.setOwnership(2);
        std::vector<ContainerProbe*> probes = makeProbes({1, 2, 3});
        fill(source, probes);
        TestArchive writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(source.writeBinary(writer));
        source.removeAll();
        releaseAll(probes);
    }
    stream->rewind();
    const int destroyedBefore = ContainerProbe::destroyed();
    {
        VectorContainer copy;
        copy.limit = 2;
        TestArchive reader(*stream, CmStreamContext::kReading);
        EXPECT_FALSE(copy.readBinary(reader));
        EXPECT_EQ(keysOf(copy), (std::vector<int32_t>{1, 2}));
        // The refused third item was released at once.
        EXPECT_EQ(ContainerProbe::destroyed() - destroyedBefore, 1);
        EXPECT_EQ(copy.getOwnership(), 2);
    }
    EXPECT_EQ(ContainerProbe::destroyed() - destroyedBefore, 3);
}

TEST(CmContainer, DamagedHeaderIsRefusedBeforeAnyItem)
{
    const std::vector<std::vector<uint8_t>> headers = {
        {},                                  // nothing
        {1, 0},                              // mode only
        {1, 0, 2, 0},                        // count cut short
        {3, 0, 0, 0, 0, 0},                  // mode 3 does not exist
        {0xFF, 0xFF, 1, 0, 0, 0},            // nor does 65535
        {1, 0, 0xFF, 0xFF, 0xFF, 0xFF},      // negative count
    };
    for (const std::vector<uint8_t>& header : headers) {
        SCOPED_TRACE(header.size());
        std::vector<uint8_t> bytes = header;
        IPtr<FMemoryStream> stream = newMemoryStream();
        stream->writeRaw(bytes.data(), int64_t(bytes.size()));
        stream->rewind();
        VectorContainer container;
        container.setOwnership(2);
        TestArchive reader(*stream, CmStreamContext::kReading);
        EXPECT_FALSE(container.readBinary(reader));
        EXPECT_TRUE(container.isEmpty());
        EXPECT_EQ(container.getOwnership(), 2);
    }
}

TEST(CmContainer, WritingStopsAtTheFirstItemThatFails)
{
    std::vector<ContainerProbe*> probes = {new ContainerProbe(1), new UnwritableProbe(2), new ContainerProbe(3)};
    VectorContainer container;
    container.setOwnership(1);
    fill(container, probes);
    IPtr<FMemoryStream> stream = newMemoryStream();
    TestArchive writer(*stream, CmStreamContext::kWriting);
    EXPECT_FALSE(container.writeBinary(writer));
    EXPECT_EQ(writer.objectsWritten, 2);
}

TEST(CmContainer, RestorePassesOverAStoredItemThatCannotBeMadeAndKeepsTheRest)
{
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(attributes->setInt("ownership", CmContainer::kTakesOver));
    ASSERT_TRUE(test::addStoredTextsAroundAnUnknownClass(*attributes, "obj"));

    CmLinkedList restored;
    ASSERT_TRUE(restored.restore(*attributes));
    EXPECT_EQ(restored.getOwnership(), CmContainer::kTakesOver);
    ASSERT_EQ(restored.count(), 2);
    std::vector<std::string> texts;
    for (int32_t i = 0; i < restored.count(); ++i) {
        ASSERT_TRUE(restored.at(i)->isTypeOf("CmString", true));
        texts.emplace_back(static_cast<CmString*>(restored.at(i))->text8());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"first", "third"}));
}

TEST(CmContainer, ClassRecordHasNoCreateFunction)
{
    const MetaClass* record = ClassFactory::instance()->findByName("CmContainer");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record, &CmContainer::metaClass);
    EXPECT_EQ(record->create, nullptr);
    EXPECT_EQ(record->base, &CmObject::metaClass);
    EXPECT_EQ(ClassFactory::instance()->createInstanceByName("CmContainer"), nullptr);

    VectorContainer container;
    EXPECT_TRUE(container.isTypeOf("CmContainer"));
    EXPECT_TRUE(container.isTypeOf("CmObject"));
    EXPECT_TRUE(container.isTypeOf("FObject"));
    EXPECT_FALSE(container.isTypeOf("CmContainer", false));
    EXPECT_EQ(container.getMetaClass(), &CmContainer::metaClass);
}

TEST(CmPtrContainer, HoldsOnePlainPointer)
{
    ContainerProbe* first = new ContainerProbe(1);
    ContainerProbe* second = new ContainerProbe(2);
    CmPtrContainer container;
    container.setOwnership(2);
    EXPECT_FALSE(container.add(nullptr));
    EXPECT_TRUE(container.add(first));
    EXPECT_TRUE(container.add(second));
    EXPECT_EQ(container.getPointer(), second);
    EXPECT_EQ(container.count(), 1);
    EXPECT_EQ(first->getRefCount(), 1);
    EXPECT_EQ(second->getRefCount(), 1);

    // Without an iterator the walking operations find nothing.
    EXPECT_EQ(container.newIterator(), nullptr);
    EXPECT_EQ(container.clone(), nullptr);
    EXPECT_EQ(container.at(0), nullptr);
    EXPECT_EQ(container.find(second), nullptr);
    EXPECT_FALSE(container.contains(second));
    EXPECT_FALSE(container.containsObject(second));
    EXPECT_EQ(container.countEqual(second), 0);
    EXPECT_EQ(container.indexOf(second), -1);
    EXPECT_STREQ(container.className(), "CmContainer");
    EXPECT_TRUE(container.isTypeOf("CmContainer", false));

    EXPECT_TRUE(container.remove(first));
    EXPECT_EQ(container.getPointer(), nullptr);
    EXPECT_TRUE(container.isEmpty());
    EXPECT_EQ(second->getRefCount(), 1);
    first->release();
    second->release();
}

TEST(CmPtrContainer, EveryRemovalEmptiesIt)
{
    ContainerProbe* probe = new ContainerProbe(1);
    VectorContainer other;
    std::unique_ptr<CmIterator> it(other.newIterator());
    for (int removal = 0; removal < 4; ++removal) {
        SCOPED_TRACE(removal);
        CmPtrContainer container;
        container.add(probe);
        switch (removal) {
        case 0:
            EXPECT_TRUE(container.remove(nullptr));
            break;
        case 1:
            EXPECT_TRUE(container.removeAt(5));
            break;
        case 2:
            EXPECT_TRUE(container.removeAtIterator(*it));
            break;
        case 3:
            container.removeAll();
            break;
        }
        EXPECT_EQ(container.getPointer(), nullptr);
        EXPECT_EQ(container.count(), 0);
    }
    EXPECT_EQ(probe->getRefCount(), 1);
    probe->release();
}

TEST(CmPtrContainer, BinaryFormHoldsNoItems)
{
    ContainerProbe* probe = new ContainerProbe(1);
    CmPtrContainer container;
    container.add(probe);
    IPtr<FMemoryStream> stream = newMemoryStream();
    TestArchive writer(*stream, CmStreamContext::kWriting);
    EXPECT_TRUE(container.writeBinary(writer));
    EXPECT_EQ(bytesOf(*stream), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0}));
    probe->release();
}

} // namespace
} // namespace vorn
