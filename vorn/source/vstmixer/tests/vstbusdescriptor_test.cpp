// Tests of Vst::BusDescriptor: pins from masks and arrangements, bound objects and their
// references, children, clones and the two interface identifiers.
#include "vstmixer/vstbusdescriptor.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/classfactory.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn::Vst {
namespace {

// The reference count of an object, read without changing it.
uint32_t referencesOf(FUnknown* object)
{
    // The count returned by release is the one that remains, so the pair cancels out. The object
    // must still be alive, as the call touches it.
    object->addRef();
    return object->release();
}

// The arrangement serves here mainly as a counted object to bind to pins. Both members start with
// one reference owned by the test, so any count above 1 comes from a pin or a query.
struct BusDescriptorTest : ::testing::Test
{
    ~BusDescriptorTest() override
    {
        // The descriptor goes first so that its pins let go of the object before the test gives up
        // its own reference.
        descriptor->release();
        object->release();
    }
    BusDescriptor* descriptor = new BusDescriptor();
    ASpeakerArrangement* object = new ASpeakerArrangement();
};

TEST_F(BusDescriptorTest, SetPinsMakesOnePinPerBitLowestFirst)
{
    // The mask 0x30 has bits 4 and 5 set and gives the pins 0x10 and 0x20; the case with bit 63
    // covers the full 64-bit width.
    struct Case { uint64_t mask; std::vector<uint64_t> pins; };
    const Case cases[] = {
        {0x0, {}},
        {0x7, {1, 2, 4}},
        {0x80000, {0x80000}},
        {0x8000000000000001ull, {1, 0x8000000000000000ull}},
        {0x30, {0x10, 0x20}},
    };
    for (const Case& c : cases) {
        // One descriptor runs through all the cases, so each call must replace the earlier pins:
        // the third case goes from three pins down to one.
        EXPECT_EQ(descriptor->setPins(c.mask), kResultOk);
        ASSERT_EQ(descriptor->countPins(), static_cast<int32_t>(c.pins.size())) << c.mask;
        for (size_t i = 0; i < c.pins.size(); ++i) {
            EXPECT_EQ(descriptor->getPinMask(static_cast<int32_t>(i)), c.pins[i]);
            EXPECT_EQ(descriptor->getPinObject(static_cast<int32_t>(i)), nullptr);
        }
    }
}

TEST_F(BusDescriptorTest, IndexesPastThePinsAreRefused)
{
    descriptor->setPins(0x3);
    EXPECT_EQ(descriptor->getPinMask(2), 0u);
    EXPECT_EQ(descriptor->getPinMask(-1), 0u);
    EXPECT_EQ(descriptor->setPinObject(2, object), kInvalidArgument);
    EXPECT_EQ(descriptor->getPinObject(2), nullptr);
    // A refused binding must not take a reference.
    EXPECT_EQ(referencesOf(object), 1u);
}

TEST_F(BusDescriptorTest, BoundObjectsAreCountedAndReleased)
{
    descriptor->setPins(0x3);
    ASSERT_EQ(descriptor->setPinObject(0, object), kResultOk);
    ASSERT_EQ(descriptor->setPinObject(1, object), kResultOk);
    EXPECT_EQ(descriptor->getPinObject(0), object);
    // One reference of the test and one for each of the two pins.
    EXPECT_EQ(referencesOf(object), 3u);
    auto* other = new ASpeakerArrangement();
    // Rebinding pin 1 releases its old object, 3 down to 2, and takes a reference on the new one,
    // 1 up to 2. Binding null afterwards only releases.
    descriptor->setPinObject(1, other);
    EXPECT_EQ(referencesOf(object), 2u);
    EXPECT_EQ(referencesOf(other), 2u);
    descriptor->setPinObject(1, nullptr);
    EXPECT_EQ(referencesOf(other), 1u);
    other->release();
    // Pins set again drop their objects.
    descriptor->setPins(0x1);
    EXPECT_EQ(referencesOf(object), 1u);
}

TEST_F(BusDescriptorTest, ClearEmptiesPinsAndChildren)
{
    descriptor->setPins(0x7);
    // The child is handed over with its first reference; the test keeps no pointer and does not
    // release it.
    descriptor->addChild(new BusDescriptor());
    EXPECT_EQ(descriptor->countChildren(), 1);
    EXPECT_EQ(descriptor->clear(), kResultOk);
    EXPECT_EQ(descriptor->countPins(), 0);
    EXPECT_EQ(descriptor->countChildren(), 0);
}

TEST_F(BusDescriptorTest, PinsFollowAnArrangementAndGiveItBack)
{
    for (int32_t type : {ASpeakerArrangement::kMono, ASpeakerArrangement::kStereo, ASpeakerArrangement::k51,
                         ASpeakerArrangement::k71Cine}) {
        const ASpeakerArrangement layout(type);
        // Each pass replaces the pins of the previous layout, then rebuilds an arrangement from
        // them. Stereo, for instance, gives two pins and must come back with the same mask and
        // speakers.
        descriptor->setPinsFromArrangement(layout);
        EXPECT_EQ(descriptor->countPins(), layout.countSpeakers()) << type;
        ASpeakerArrangement back;
        descriptor->getArrangement(back);
        EXPECT_EQ(back.getSpeakerMask(), layout.getSpeakerMask()) << type;
        EXPECT_TRUE(back.hasSameSpeakers(layout)) << type;
    }
}

TEST_F(BusDescriptorTest, ObjectsBindToThePinOfASpeaker)
{
    descriptor->setPinsFromArrangement(ASpeakerArrangement(ASpeakerArrangement::kStereo));
    // Right (type 2) is the second pin; Centre (3) has none.
    EXPECT_TRUE(descriptor->setPinObjectForSpeaker(2, object));
    EXPECT_EQ(descriptor->getPinObject(1), object);
    EXPECT_EQ(descriptor->getPinObject(0), nullptr);
    EXPECT_FALSE(descriptor->setPinObjectForSpeaker(3, object));
    // Only the successful call took a reference: one of the test, one of the second pin.
    EXPECT_EQ(referencesOf(object), 2u);
}

TEST_F(BusDescriptorTest, ChildrenAreReachedThroughTheSecondInterface)
{
    auto* child = new BusDescriptor();
    child->setBusId(77);
    child->setPins(0x1);
    descriptor->addChild(child);
    // A null child is ignored, so the count stays 1.
    descriptor->addChild(nullptr);
    ASSERT_EQ(descriptor->countChildren(), 1);
    IBusDescriptor2* reached = descriptor->getChild(0);
    // The expected pointer is cast to the interface that getChild returns, so that like is
    // compared with like.
    ASSERT_EQ(reached, static_cast<IBusDescriptor2*>(child));
    EXPECT_EQ(reached->getPinMask(0), 1u);
    EXPECT_EQ(descriptor->getChild(1), nullptr);
    EXPECT_EQ(descriptor->getChild(-1), nullptr);
}

TEST_F(BusDescriptorTest, AClonesPinsChildrenAndIdAreCopies)
{
    descriptor->setBusId(12);
    descriptor->setPins(0x3);
    descriptor->setPinObject(0, object);
    auto* child = new BusDescriptor();
    child->setBusId(13);
    descriptor->addChild(child);
    auto* copy = static_cast<BusDescriptor*>(descriptor->clone());
    EXPECT_EQ(copy->getBusId(), 12u);
    EXPECT_EQ(copy->countPins(), 2);
    EXPECT_EQ(copy->getPinObject(0), object);
    // The bound object is shared, not copied: one reference of the test, one of the original's
    // pin, one of the copy's. Children are cloned instead, so the copy's child is another object
    // with the same id, 13.
    EXPECT_EQ(referencesOf(object), 3u);
    ASSERT_EQ(copy->countChildren(), 1);
    EXPECT_NE(copy->getChild(0), descriptor->getChild(0));
    EXPECT_EQ(static_cast<BusDescriptor*>(copy->getChild(0))->getBusId(), 13u);
    copy->release();
    EXPECT_EQ(referencesOf(object), 2u);
}

TEST_F(BusDescriptorTest, BothInterfacesAnswerWithTheSamePointer)
{
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(descriptor->queryInterface(IBusDescriptor::iid().data(), &first), kResultOk);
    ASSERT_EQ(descriptor->queryInterface(IBusDescriptor2::iid().data(), &second), kResultOk);
    // Both identifiers lead to the IBusDescriptor2 pointer, so a caller may use the untyped result
    // as either interface.
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, static_cast<void*>(static_cast<IBusDescriptor2*>(descriptor)));
    // Each successful query adds a reference, 1 + 2 = 3. Both are given back below, which leaves
    // the fixture's release as the last one.
    EXPECT_EQ(referencesOf(static_cast<IBusDescriptor*>(descriptor)), 3u);
    static_cast<IBusDescriptor*>(first)->release();
    static_cast<IBusDescriptor2*>(second)->release();
    EXPECT_TRUE(descriptor->isA("Vst::BusDescriptor"));
    EXPECT_TRUE(descriptor->isTypeOf("CmObject"));
}

TEST(BusDescriptorClasses, TheRegistryMakesADescriptorUnderEitherIdentifier)
{
    for (const FUID* id : {&IBusDescriptor::iid(), &IBusDescriptor2::iid()}) {
        FUnknown* made = ClassFactory::instance()->createInstance(id->data());
        ASSERT_NE(made, nullptr);
        // The cast is applied whichever identifier was asked for, and relies on both giving the
        // same interface pointer.
        auto* descriptor = static_cast<IBusDescriptor2*>(made);
        EXPECT_EQ(descriptor->setPins(0x3), kResultOk);
        EXPECT_EQ(descriptor->countPins(), 2);
        EXPECT_EQ(descriptor->countChildren(), 0);
        descriptor->release();
    }
}

} // namespace
} // namespace vorn::Vst
