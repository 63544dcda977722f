// Tests of VSTBusCollection: kinds and masks, the driver lists in the user's order, finding
// busses and child busses by id and name, references and clones.
#include "vstmixer/vstbuscollection.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/classfactory.h"
#include "base/fstring.h"
#include "vstprocessor/vstopbus.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

// Each test starts with an empty collection and its own list of the busses it made. The list keeps
// one reference per bus, so a bus pointer stays valid after the collection has let go of it.
class VSTBusCollectionTest : public ::testing::Test
{
protected:
    ~VSTBusCollectionTest() override
    {
        // The collection goes first and drops its references while the list still holds every bus
        // made here; the loop then gives up the test's own.
        collection->release();
        for (VstOpBus* bus : made)
            bus->release();
    }

    // The bus is recorded for release but not added, which lets a test hold a bus that the
    // collection does not know.
    VstOpBus* makeBus(const char* name, int32_t kind)
    {
        auto* bus = new VstOpBus(name, kind);
        made.push_back(bus);
        return bus;
    }

    // Afterwards the bus has two references, one of the list and one of the collection.
    VstOpBus* addBus(const char* name, int32_t kind)
    {
        VstOpBus* bus = makeBus(name, kind);
        collection->addBus(bus);
        return bus;
    }

    // The cast gives the UID the unsigned type that getBusId returns and findBus takes.
    static uint32_t idOf(const VstOpBus* bus) { return static_cast<uint32_t>(bus->getBusUid()); }

    VSTBusCollection* collection = new VSTBusCollection();
    std::vector<VstOpBus*> made;
};

TEST(VSTBusKindMask, IsOneBitPerKindModulo32)
{
    EXPECT_EQ(busKindMask(kVstBusDefault), 0x2u);
    EXPECT_EQ(busKindMask(kVstBusDeviceInput), 0x400u);
    EXPECT_EQ(busKindMask(kVstBusDeviceOutput), 0x800u);
    EXPECT_EQ(busKindMask(kVstBusRecorder), 0x1000u);
    EXPECT_EQ(busKindMask(kVstBusGroup), 0x4000u);
    EXPECT_EQ(busKindMask(kVstBusFxChannel), 0x20000u);
    EXPECT_EQ(busKindMask(kVstBusOutputChannel), 0x40000u);
    EXPECT_EQ(busKindMask(kVstBusSideChain), 0x80000u);
    EXPECT_EQ(busKindMask(kVstBusUnitRecorder), 0x100000u);
    // Kind 46 leaves 14 modulo 32 and so shares bit 14, 0x4000, with kVstBusGroup: a mask alone
    // cannot tell the two kinds apart.
    EXPECT_EQ(busKindMask(32 + 14), 0x4000u);
}

TEST_F(VSTBusCollectionTest, CountsBussesByKindMask)
{
    addBus("Group 1", kVstBusGroup);
    addBus("FX 1", kVstBusFxChannel);
    addBus("Group 2", kVstBusGroup);
    addBus("Stereo Out", kVstBusOutputChannel);
    EXPECT_EQ(collection->countBusses(0), 0);
    EXPECT_EQ(collection->countBusses(0x4000), 2);
    // Bits combine as a union: two groups and one FX channel make 3.
    EXPECT_EQ(collection->countBusses(0x4000 | 0x20000), 3);
    EXPECT_EQ(collection->countBusses(0x80000 | 0x10000), 0);
    EXPECT_EQ(collection->countBusses(0xFFFFFFFF), 4);
}

TEST_F(VSTBusCollectionTest, NthBusOfAMaskFollowsTheOrderOfAddition)
{
    VstOpBus* group1 = addBus("Group 1", kVstBusGroup);
    VstOpBus* fx = addBus("FX 1", kVstBusFxChannel);
    VstOpBus* group2 = addBus("Group 2", kVstBusGroup);
    EXPECT_EQ(collection->getBusId(0x4000, 0), idOf(group1));
    EXPECT_EQ(collection->getBusId(0x4000, 1), idOf(group2));
    // An index outside the matches gives id 0, or a null pointer from getBus, for negative values
    // as well as those past the end.
    EXPECT_EQ(collection->getBusId(0x4000, 2), 0u);
    EXPECT_EQ(collection->getBusId(0x4000, -1), 0u);
    // The index counts only matching busses. With both bits set the sequence is Group 1, FX 1,
    // Group 2, so index 1 is the FX channel.
    EXPECT_EQ(collection->getBus(0x4000 | 0x20000, 1), fx);
    EXPECT_EQ(collection->getBus(0x4000, 5), nullptr);
    EXPECT_EQ(collection->indexInKind(group1), 0);
    EXPECT_EQ(collection->indexInKind(group2), 1);
    // The FX channel was added second but is the first of its own kind, hence 0.
    EXPECT_EQ(collection->indexInKind(fx), 0);
}

TEST_F(VSTBusCollectionTest, DriverMasksFollowTheUsersOrderWhileIdsFollowAddition)
{
    VstOpBus* in1 = addBus("In 1", kVstBusDeviceInput);
    VstOpBus* in2 = addBus("In 2", kVstBusDeviceInput);
    VstOpBus* in3 = addBus("In 3", kVstBusDeviceInput);
    addBus("Out 1", kVstBusDeviceOutput);
    // The user's order becomes In 3, In 1, In 2, while the order of addition stays In 1, In 2, In
    // 3.
    ASSERT_TRUE(collection->moveBus(in3, 0));
    EXPECT_EQ(collection->countBusses(kDriverInputBusMask), 3);
    EXPECT_EQ(collection->countBusses(kDriverOutputBusMask), 1);
    EXPECT_EQ(collection->getBus(kDriverInputBusMask, 0), in3);
    EXPECT_EQ(collection->getBus(kDriverInputBusMask, 1), in1);
    EXPECT_EQ(collection->getBus(kDriverInputBusMask, 2), in2);
    // With the same mask and index, getBus gives In 3 but getBusId gives the id of In 1, so the
    // two calls must not be mixed to reach one bus.
    EXPECT_EQ(collection->getBusId(kDriverInputBusMask, 0), idOf(in1));
    EXPECT_EQ(collection->indexInKind(in3), 0);
    EXPECT_EQ(collection->indexInKind(in2), 2);
    // The driver mask with another bit is a plain mask.
    EXPECT_EQ(collection->getBus(kDriverInputBusMask | 0x2, 0), in1);

    // A target past the end is accepted and puts the bus last, which restores In 1, In 2, In 3.
    ASSERT_TRUE(collection->moveBus(in3, 99));
    EXPECT_EQ(collection->getBus(kDriverInputBusMask, 2), in3);
    CmIterator* iterator = collection->newDriverInputIterator();
    ASSERT_NE(iterator, nullptr);
    std::vector<CmObject*> order;
    // The iterator is set to its start before the loop, and next answers null once the list is
    // exhausted. The caller deletes the iterator.
    iterator->first();
    while (CmObject* item = iterator->next())
        order.push_back(item);
    delete iterator;
    EXPECT_EQ(order, (std::vector<CmObject*>{in1, in2, in3}));
}

TEST_F(VSTBusCollectionTest, MoveBusRefusesBussesOfOtherKinds)
{
    VstOpBus* group = addBus("Group 1", kVstBusGroup);
    addBus("Group 2", kVstBusGroup);
    // This bus has a driver kind but was never added, so moveBus has no list entry to move; the
    // last check shows that the refused call did not add it either.
    VstOpBus* stranger = makeBus("In 9", kVstBusDeviceInput);
    EXPECT_FALSE(collection->moveBus(group, 1));
    EXPECT_FALSE(collection->moveBus(stranger, 0));
    EXPECT_FALSE(collection->moveBus(nullptr, 0));
    EXPECT_EQ(collection->getBus(0x4000, 0), group);
    EXPECT_EQ(collection->countBusses(kDriverInputBusMask), 0);
}

TEST_F(VSTBusCollectionTest, FindBusSearchesEachBusThenItsChildren)
{
    VstOpBus* first = addBus("Group 1", kVstBusGroup);
    VstOpBus* second = addBus("Stereo Out", kVstBusOutputChannel);
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    ASSERT_TRUE(second->setArrangements(&stereo, &stereo));
    ASpeakerArrangement left;
    left.addSpeaker(1);
    // The child is made by its parent and never passed to addBus, so findBus can reach it only by
    // looking through the children of Stereo Out.
    VstOpBus* child = second->createChildBus("Left", &left);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(collection->findBus(idOf(first)), first);
    EXPECT_EQ(collection->findBus(idOf(second)), second);
    EXPECT_EQ(collection->findBus(idOf(child)), child);
    EXPECT_EQ(collection->findBus(0xFFFFFFF0u), nullptr);
    String name(u"unchanged");
    collection->getBusName(idOf(child), name);
    EXPECT_TRUE(name == ConstString("Left"));
    // An unknown id leaves the string as it was, so it still holds the name from the call before.
    collection->getBusName(0xFFFFFFF0u, name);
    EXPECT_TRUE(name == ConstString("Left"));
}

TEST_F(VSTBusCollectionTest, ABusWithTheIdZeroIsReachedByIndexAndName)
{
    // The process's first bus has the UID 0, the id getBusId answers for "none".
    VstOpBus* first = addBus("Stereo Out", kVstBusOutputChannel);
    // The UID is set to 0 after the bus was added. Because getBus and findBusByName return
    // pointers, they can still tell this bus from no bus at all, which an id of 0 cannot.
    first->setBusUid(0);
    VstOpBus* second = addBus("Stereo Out 2", kVstBusOutputChannel);
    EXPECT_EQ(collection->getBus(0x40000, 0), first);
    EXPECT_EQ(collection->getBus(0x40000, 1), second);
    EXPECT_EQ(collection->getBus(0x40000, -1), nullptr);
    EXPECT_EQ(collection->findBusByName(0x40000, "Stereo Out"), first);
}

TEST_F(VSTBusCollectionTest, FindBusByNameComparesTheTextExactly)
{
    addBus("Group 1", kVstBusGroup);
    VstOpBus* fx = addBus("FX 1", kVstBusFxChannel);
    VstOpBus* in = addBus("In 1", kVstBusDeviceInput);
    EXPECT_EQ(collection->findBusByName(0x20000, "FX 1"), fx);
    // Case counts, so "fx 1" does not match. The mask is applied too: the right name under the
    // group mask finds nothing, and a null name gives null.
    EXPECT_EQ(collection->findBusByName(0x20000, "fx 1"), nullptr);
    EXPECT_EQ(collection->findBusByName(0x4000, "FX 1"), nullptr);
    EXPECT_EQ(collection->findBusByName(kDriverInputBusMask, "In 1"), in);
    EXPECT_EQ(collection->findBusByName(0x20000, nullptr), nullptr);
}

TEST_F(VSTBusCollectionTest, TheCollectionHoldsAReferenceUntilRemoval)
{
    VstOpBus* bus = addBus("In 1", kVstBusDeviceInput);
    // A second add is ignored: one reference of the test, one of the collection.
    collection->addBus(bus);
    // Since release returns the count that remains, the pair reads it without changing it: 2, then
    // 3, then 2 again.
    bus->addRef();
    EXPECT_EQ(bus->release(), 2u);
    EXPECT_EQ(collection->countBusses(0xFFFFFFFF), 1);
    EXPECT_EQ(collection->countBusses(kDriverInputBusMask), 1);
    // Removal by id takes the bus out of the general list and the driver list and drops the
    // collection's reference. The test's own remains, so the bus can still be read below.
    collection->removeBusById(idOf(bus));
    EXPECT_EQ(collection->countBusses(0xFFFFFFFF), 0);
    EXPECT_EQ(collection->countBusses(kDriverInputBusMask), 0);
    bus->addRef();
    EXPECT_EQ(bus->release(), 1u);
    // Removing null has to be harmless; the test only needs the call to return.
    collection->removeBus(nullptr);
}

TEST_F(VSTBusCollectionTest, ClearEmptiesEveryList)
{
    addBus("In 1", kVstBusDeviceInput);
    addBus("Out 1", kVstBusDeviceOutput);
    addBus("Group 1", kVstBusGroup);
    collection->clear();
    EXPECT_EQ(collection->countBusses(0xFFFFFFFF), 0);
    EXPECT_EQ(collection->countBusses(kDriverInputBusMask), 0);
    EXPECT_EQ(collection->countBusses(kDriverOutputBusMask), 0);
}

TEST_F(VSTBusCollectionTest, AClonesListsAreItsOwn)
{
    VstOpBus* in1 = addBus("In 1", kVstBusDeviceInput);
    VstOpBus* in2 = addBus("In 2", kVstBusDeviceInput);
    ASSERT_TRUE(collection->moveBus(in2, 0));
    // The clone lists the same bus objects rather than copies of them, and it takes over the
    // user's order: In 2, then In 1.
    auto* copy = static_cast<VSTBusCollection*>(collection->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getBus(kDriverInputBusMask, 0), in2);
    // Removal from the original leaves the copy with both busses, In 1 still at index 1.
    collection->removeBus(in2);
    EXPECT_EQ(copy->countBusses(0xFFFFFFFF), 2);
    EXPECT_EQ(copy->getBus(kDriverInputBusMask, 1), in1);
    copy->release();
}

TEST_F(VSTBusCollectionTest, IsMadeByTheClassRegistryUnderItsName)
{
    FUnknown* made = ClassFactory::instance()->createInstanceByName("VSTBusCollection");
    ASSERT_NE(made, nullptr);
    auto* object = static_cast<FObject*>(made);
    EXPECT_TRUE(object->isA("VSTBusCollection"));
    // With true the question extends to base classes; with false only the object's own class
    // counts, so CmObject is denied.
    EXPECT_TRUE(object->isTypeOf("CmObject", true));
    EXPECT_FALSE(object->isTypeOf("CmObject", false));
    // The created object comes with a reference that belongs to the caller, and the fixture knows
    // nothing of it.
    object->release();
}

} // namespace
} // namespace vorn
