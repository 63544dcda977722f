// Tests that the class registry holds, from program load on, the classes and interface
// identifiers the attribute, message, tree, stream and translation units enter.
#include "base/classfactory.h"
#include "base/fobject.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Looks classes up in the process-wide factory by name and by identifier, has it make an object
// from what it finds, and checks that the object is of the type asked for. Nothing here registers
// a class, so a lookup succeeds only if registration ran before the tests. The made objects are
// adopted into smart pointers, which drop the creation's reference at the end of a scope. Names
// are checked against the base class as well, identifiers against the interface the object hands
// out.
TEST(StaticRegistrations, ClassesAreRegisteredWithTheirBasesAndMakeFreshObjects)
{
    struct Entry
    {
        const char* name;
        const char* base;
    };
    const Entry entries[] = {
        {"FAttributes", "CmObject"},
        {"FTree", "CmObject"},
        {"FNode", "CmObject"},
        {"FNodeID", "FMemoryStream"},
        {"CmString", "CmObject"},
        {"FAttributeValue", "CmObject"},
        {"FStringIDAttribute", "FAttributeValue"},
        {"FIntIDAttribute", "FAttributeValue"},
        {"FMemoryStream", "FStream"},
        {"FMessage", "CmObject"},
    };
    ClassFactory* factory = ClassFactory::instance();
    for (const Entry& entry : entries) {
        const MetaClass* record = factory->findByName(entry.name);
        // Asserted rather than expected, because the lines below read through the record and its
        // base.
        ASSERT_NE(record, nullptr) << entry.name;
        ASSERT_NE(record->base, nullptr) << entry.name;
        EXPECT_STREQ(record->base->className, entry.base) << entry.name;
        auto made = IPtr<FUnknown>::adopt(factory->createInstanceByName(entry.name));
        CmObject* object = toCmObject(made.get());
        ASSERT_NE(object, nullptr) << entry.name;
        // With false the object's own class must match; with true the question reaches up to its
        // bases, so an FNodeID also answers to FMemoryStream.
        EXPECT_TRUE(object->isTypeOf(entry.name, false)) << entry.name;
        EXPECT_TRUE(object->isTypeOf(entry.base, true)) << entry.name;
        // A count of 1 shows that creation hands over a single reference and that toCmObject
        // leaves none behind.
        EXPECT_EQ(object->getRefCount(), 1) << entry.name;
    }
}

// "Attributes" is a second name of the class: the object made by it still reports FAttributes as
// its own type.
TEST(StaticRegistrations, AttributeSetIsAlsoFoundAsAttributes)
{
    auto made = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstanceByName("Attributes"));
    CmObject* object = toCmObject(made.get());
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->isTypeOf("FAttributes", false));
}

TEST(StaticRegistrations, InterfaceIdentifiersMakeObjectsAnsweringThem)
{
    struct Entry
    {
        FUID id;
        bool mayBeAbsent; // the translator answers null while there is none
    };
    const Entry entries[] = {
        {FUID::fromInts(0xFA1E32F9, 0xCA6D46F5, 0xA982F956, 0xB1191B58), false},
        {FUID::fromInts(0x9B3554AA, 0x04E94449, 0x9034D05B, 0x61F454F0), false},
        {FUID::fromInts(0xBA8586DE, 0xFC4A4737, 0x9BAD0542, 0xC8E6B953), false},
        {FUID::fromInts(0xC3BB1A7E, 0x4A0042AB, 0x95143F8E, 0x6042499D), false},
        {FUID::fromInts(0xE72A95FB, 0xCBBC460E, 0xB8DEDE53, 0x82F79F25), false},
        {FUID::fromInts(0xDA76D0E4, 0x50CA4F1F, 0xB5CF917F, 0xC146583D), false},
        {FUID::fromInts(0xACA41C61, 0xEEA94EFE, 0x9C61A09F, 0xFC185D47), true},
        {FUID::fromInts(0x43634416, 0x41C14C3B, 0x85593DE8, 0xAA53E652), true},
        {FUID::fromInts(0x0E7533ED, 0x80DA4E2B, 0x9DC36529, 0xC304A5DF), false},
    };
    ClassFactory* factory = ClassFactory::instance();
    for (const Entry& entry : entries) {
        char text[40] = {};
        entry.id.toString(text);
        // The lookup must succeed even for the rows that may be absent; only making the object may
        // come back empty.
        ASSERT_NE(factory->findById(entry.id.data()), nullptr) << text;
        auto made = IPtr<FUnknown>::adopt(factory->createInstance(entry.id.data()));
        // Null passes only for a flagged row, and the loop moves on because there is no object to
        // query.
        if (!made) {
            EXPECT_TRUE(entry.mayBeAbsent) << text;
            continue;
        }
        void* face = nullptr;
        ASSERT_EQ(made->queryInterface(entry.id.data(), &face), kResultOk) << text;
        // The successful query gave out a reference of its own, dropped here; the one from the
        // creation goes with made.
        static_cast<FUnknown*>(face)->release();
    }
}

TEST(StaticRegistrations, MessagePosterIdentifierAnswersTheOneMessenger)
{
    const FUID poster = FUID::fromInts(0xC3BB1A7E, 0x4A0042AB, 0x95143F8E, 0x6042499D);
    auto first = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstance(poster.data()));
    auto second = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstance(poster.data()));
    // Rules out two nulls, which would compare equal below. Both references are still held there,
    // so equal addresses mean one shared object and not reused memory.
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
}

} // namespace
} // namespace vorn
