// Tests of the application shell's entries in the class registry: the classes made by name, the
// objects made by class id (new ones or the one shared object), and the host menu service.
#include "base/classfactory.h"
#include "base/fobject.h"
#include "base/fuid.h"
#include "graphed/uhostmenubar.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// Asks the class registry for objects by class name and by class id and checks what comes back. A
// result arrives as an interface pointer with one reference for the caller; objectOf turns it into
// a held object, which the tests then ask for its type. Most ids give a new object on each
// request, while the messenger's id gives the one shared object, so that test compares the raw
// pointers.
ClassFactory& registry() { return *ClassFactory::instance(); }

// The object behind the answer, which holds the registry's reference for the caller.
IPtr<CmObject> objectOf(FUnknown* made)
{
    // A null answer stays null, so a test can assert on the result.
    CmObject* object = made ? toCmObject(made) : nullptr;
    // The new reference is taken before the registry's is released; in the other order an object
    // with a single reference would be gone before it could be held.
    IPtr<CmObject> held(object);
    if (made)
        made->release();
    return held;
}

TEST(ShellRegistrations, ClassesAreMadeByNameExceptTheAbstractContainer)
{
    const char* creatable[] = {"CmObject",   "CmLinkedList", "CmIDLink",   "CmIDLinkedList",
                               "CmBuffer",   "FMessage",     "FTree",      "FPath",
                               "GPreferenceManager", "UValueProxy", "UAliasValue", "NStream", "NUDPStream"};
    for (const char* name : creatable) {
        IPtr<CmObject> object = objectOf(registry().createInstanceByName(name));
        ASSERT_NE(object.get(), nullptr) << name;
        EXPECT_TRUE(object->isTypeOf(name, false)) << name;
    }
    EXPECT_EQ(registry().createInstanceByName("CmContainer"), nullptr) << "no create function";
}

TEST(ShellRegistrations, ClassIdsGiveNewObjectsOrTheOneSharedMessenger)
{
    const struct
    {
        FUID id;
        const char* className;
    } fresh[] = {
        {FUID::fromInts(0x9B3554AA, 0x04E94449, 0x9034D05B, 0x61F454F0), "FMessage"},
        {FUID::fromInts(0xBA8586DE, 0xFC4A4737, 0x9BAD0542, 0xC8E6B953), "FMessage"},
        {FUID::fromInts(0x96512EB9, 0x2DE84960, 0xB2684A13, 0x1CF7C5F8), "UStringValue"},
        {FUID::fromInts(0xA42A9119, 0x161E4547, 0x98A26FB7, 0x69140E24), "UHostMenuBar"},
    };
    for (const auto& c : fresh) {
        // Both objects are held at once. If the first were released early, the second could get
        // the same address and the comparison would prove nothing.
        IPtr<CmObject> first = objectOf(registry().createInstance(c.id.data()));
        IPtr<CmObject> second = objectOf(registry().createInstance(c.id.data()));
        ASSERT_NE(first.get(), nullptr) << c.className;
        ASSERT_NE(second.get(), nullptr) << c.className;
        EXPECT_NE(first.get(), second.get()) << "each request makes a new " << c.className;
        EXPECT_TRUE(first->isTypeOf(c.className, false)) << c.className;
    }

    const FUID messengerId = FUID::fromInts(0xC3BB1A7E, 0x4A0042AB, 0x95143F8E, 0x6042499D);
    FUnknown* first = registry().createInstance(messengerId.data());
    FUnknown* second = registry().createInstance(messengerId.data());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second) << "the one messenger";
    // Each request added its own reference to the shared object, so each is released, though both
    // pointers are equal.
    first->release();
    second->release();
}

TEST(ShellRegistrations, TheHostMenuServiceAnswersItsInterfaceAndIsCopiedAsANewOne)
{
    IPtr<CmObject> service = objectOf(registry().createInstance(IHostMenuBar::iid().data()));
    ASSERT_NE(service.get(), nullptr);
    EXPECT_STREQ(service->className(), "UHostMenuBar");
    void* face = nullptr;
    ASSERT_EQ(service->queryInterface(IHostMenuBar::iid().data(), &face), kResultOk);
    EXPECT_NE(face, nullptr);
    // A successful queryInterface adds a reference, which is given back here.
    static_cast<FUnknown*>(face)->release();
    // The clone comes with a reference for the caller, so it is adopted and not counted again.
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(service->clone());
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_NE(copy.get(), service.get());
    EXPECT_TRUE(copy->isTypeOf("UHostMenuBar", false));
}

} // namespace
} // namespace vorn
