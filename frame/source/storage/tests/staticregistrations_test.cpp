// Tests that the class registry holds, from program load on, the classes and interface
// identifiers the component units enter.
#include "base/classfactory.h"
#include "base/fobject.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(StaticRegistrations, ViewComponentIsRegisteredWithItsBaseAndMakesFreshObjects)
{
    ClassFactory* factory = ClassFactory::instance();
    const MetaClass* record = factory->findByName("FViewComponent");
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->base, nullptr);
    EXPECT_STREQ(record->base->className, "CmObject");
    // The raw pointer arrives with one reference, and adopt takes that over without adding
    // another. This is why the count checked at the end is exactly 1: toCmObject gives a plain
    // pointer, and made is the single owner.
    auto made = IPtr<FUnknown>::adopt(factory->createInstanceByName("FViewComponent"));
    CmObject* object = toCmObject(made.get());
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->isTypeOf("FViewComponent", false));
    EXPECT_EQ(object->getRefCount(), 1);
}

TEST(StaticRegistrations, ComponentRegistryIdentifierMakesObjectsAnsweringIt)
{
    // The same 16 bytes serve twice here: first as the class to look up and create, then as the
    // interface asked of the new object.
    const FUID id = FUID::fromInts(0x7EA3DDA1, 0x07904977, 0x97A48588, 0xC1B71185);
    ClassFactory* factory = ClassFactory::instance();
    ASSERT_NE(factory->findById(id.data()), nullptr);
    auto made = IPtr<FUnknown>::adopt(factory->createInstance(id.data()));
    ASSERT_TRUE(made);
    void* face = nullptr;
    ASSERT_EQ(made->queryInterface(id.data(), &face), kResultOk);
    // A successful queryInterface gives its caller a reference of its own, which made knows
    // nothing about, so it is given back by hand.
    static_cast<FUnknown*>(face)->release();
}

} // namespace
} // namespace vorn
