// Tests of the stand-alone attribute list object and its interface.
#include "collect/fattributelistobject.h"

#include "attributetest.h"
#include "base/classfactory.h"
#include "collect/cmarray.h"
#include "collect/cmdelegatingunknown.h"
#include "collect/fattributevalue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vorn {
namespace {

using test::Probe;

// A new object starts with one reference, and adopt takes that one over without adding another, so
// the returned pointer is the list's sole owner. A non-null holder receives the array in which the
// list keeps its attributes.
IPtr<FAttributeListObject> newList(CmOrderedArray** holder = nullptr)
{
    return IPtr<FAttributeListObject>::adopt(new FAttributeListObject(holder));
}

// A foreign object that counts its references.
class Foreign : public FUnknown
{
public:
    tresult queryInterface(const uint8_t*, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    // The count starts at 1 and release deletes nothing, so the object can live on the stack and
    // its count can still be read after the last release.
    uint32_t addRef() override { return uint32_t(++count); }
    uint32_t release() override { return uint32_t(--count); }
    int32_t count = 1;
};

TEST(FAttributeListObject, ValuesByName)
{
    IPtr<FAttributeListObject> list = newList();
    EXPECT_TRUE(list->isEmpty());
    EXPECT_TRUE(list->setInt("count", 3));
    EXPECT_TRUE(list->setFloat("gain", 0.5));
    EXPECT_TRUE(list->setString("title", u"T\u00eatu"));
    EXPECT_FALSE(list->isEmpty());

    int64_t integer = 0;
    ASSERT_TRUE(list->getInt("count", integer));
    EXPECT_EQ(integer, 3);
    EXPECT_EQ(list->getInt("count"), 3);
    double real = 0;
    ASSERT_TRUE(list->getFloat("gain", real));
    EXPECT_EQ(real, 0.5);
    EXPECT_EQ(list->getFloat("gain"), 0.5);
    EXPECT_EQ(std::u16string(list->getString16("title")), u"T\u00eatu");

    // A failed getter leaves its out argument alone, so integer still holds the 3 read above. The
    // forms without an out argument answer 0 or null instead, which a caller can't tell from a
    // stored 0.
    EXPECT_FALSE(list->getInt("absent", integer));
    EXPECT_FALSE(list->getFloat("absent", real));
    EXPECT_EQ(integer, 3);
    EXPECT_EQ(list->getInt("absent"), 0);
    EXPECT_EQ(list->getString16("absent"), nullptr);
    EXPECT_FALSE(list->setString("title", nullptr));
}

TEST(FAttributeListObject, TextsReadAsNumbers)
{
    IPtr<FAttributeListObject> list = newList();
    list->setString("n", u"42");
    list->setString("f", u"2,25");
    // The text is parsed when it is read. A comma counts as the decimal separator, so "2,25" gives
    // 2.25 as a float, while the integer read stops at the comma and gives 2.
    EXPECT_EQ(list->getInt("n"), 42);
    EXPECT_EQ(list->getFloat("f"), 2.25);
    EXPECT_EQ(list->getInt("f"), 2);
}

TEST(FAttributeListObject, KeepsTheListSortedByName)
{
    CmOrderedArray* array = nullptr;
    IPtr<FAttributeListObject> list = newList(&array);
    // The names go in unsorted, so the order found below must come from the list. Setting "m" a
    // second time has to replace its value, which is why the count stays at 5.
    for (const char* name : {"m", "b", "z", "B", "a"})
        list->setInt(name, 1);
    list->setInt("m", 2);
    ASSERT_NE(array, nullptr);
    // The order follows character codes: 'B' is 0x42 and sorts before 'a', which is 0x61.
    const char* expected[] = {"B", "a", "b", "m", "z"};
    ASSERT_EQ(array->count(), 5);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_STREQ(static_cast<FStringIDAttribute*>(array->at(i))->getName().text8(), expected[i]);
    EXPECT_EQ(list->getInt("m"), 2);
    EXPECT_TRUE(list->hasAttribute("B"));
    EXPECT_TRUE(list->removeAttribute("b"));
    EXPECT_FALSE(list->removeAttribute("b"));
    EXPECT_EQ(array->count(), 4);
    // The holder was given a reference of its own, so the array outlives the list and has to be
    // released by hand at the end.
    list.reset();
    EXPECT_EQ(array->count(), 4);
    array->release();
}

TEST(FAttributeListObject, CopyToHandsOverNumbersAndTexts)
{
    IPtr<FAttributeListObject> source = newList();
    source->setInt("i", 7);
    source->setFloat("d", 1.25);
    source->setString("s", u"text");
    source->setBinary("b", "xy", 2);
    IPtr<FAttributeListObject> target = newList();
    source->copyTo(target);
    EXPECT_EQ(target->getInt("i"), 7);
    EXPECT_EQ(target->getFloat("d"), 1.25);
    EXPECT_EQ(std::u16string(target->getString16("s")), u"text");
    // The binary value is left out of the copy, unlike the integer, the float and the text.
    EXPECT_FALSE(target->hasAttribute("b"));
    source->copyTo(nullptr);
}

TEST(FAttributeListObject, BinaryValues)
{
    IPtr<FAttributeListObject> list = newList();
    const uint8_t bytes[] = {1, 2, 3, 4};
    // A null name, null data and a size of 0 are refused before an attribute is created, so the
    // list is still empty afterwards.
    EXPECT_FALSE(list->setBinary(nullptr, bytes, 4));
    EXPECT_FALSE(list->setBinary("b", nullptr, 4));
    EXPECT_FALSE(list->setBinary("b", bytes, 0));
    EXPECT_TRUE(list->isEmpty());
    ASSERT_TRUE(list->setBinary("b", bytes, 4));

    const void* data = list->getBinaryData("b", 4);
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data, static_cast<const void*>(bytes));
    EXPECT_EQ(std::memcmp(data, bytes, 4), 0);
    // The second argument is the size the caller needs. Four bytes are held, so asking for 5
    // answers null.
    EXPECT_EQ(list->getBinaryData("b", 5), nullptr);
    const void* out = nullptr;
    int32_t size = 0;
    ASSERT_TRUE(list->getBinary("b", &out, &size));
    EXPECT_EQ(out, data);
    EXPECT_EQ(size, 4);
    list->setInt("n", 1);
    EXPECT_FALSE(list->getBinary("n", &out, &size));
    EXPECT_EQ(list->getBinaryData("n", 0), nullptr);
}

TEST(FAttributeListObject, CatalogedObjectsAreKeptAsPlainPointers)
{
    auto* probe = new Probe;
    IPtr<FAttributeListObject> list = newList();
    ASSERT_TRUE(list->setObject("o", static_cast<IDependent*>(probe)));
    // The list takes no reference to an object of the library's own kind. The caller must keep it
    // alive while it is listed and release it afterwards.
    EXPECT_EQ(probe->getRefCount(), 1);
    EXPECT_EQ(toCmObject(list->getObject("o")), probe);
    list->setInt("n", 1);
    EXPECT_EQ(list->getObject("n"), nullptr);
    list.reset();
    EXPECT_EQ(probe->getRefCount(), 1);
    probe->release();
}

TEST(FAttributeListObject, ForeignObjectsAreWrappedAndTheCallersReferencePasses)
{
    Foreign foreign;
    // This second reference is the one the list takes over; the first stays with the test. The
    // count is therefore still 2 after setObject.
    foreign.addRef();
    IPtr<FAttributeListObject> list = newList();
    ASSERT_TRUE(list->setObject("f", &foreign));
    EXPECT_EQ(foreign.count, 2);
    FUnknown* held = list->getObject("f");
    ASSERT_NE(held, nullptr);
    CmObject* wrapper = static_cast<CmObject*>(static_cast<IDependent*>(held));
    ASSERT_TRUE(wrapper->isTypeOf("CmDelegatingUnknown"));
    EXPECT_EQ(static_cast<CmDelegatingUnknown*>(wrapper)->getObject(), &foreign);
    // Setting null removes the attribute. The wrapper goes with it and gives back the reference it
    // took over, from 2 to 1.
    ASSERT_TRUE(list->setObject("f", nullptr));
    EXPECT_FALSE(list->hasAttribute("f"));
    EXPECT_EQ(foreign.count, 1);
}

TEST(FAttributeListObject, AnswersBothIdentifiersWithOneInterface)
{
    IPtr<FAttributeListObject> list = newList();
    IPtr<IAttributeListObject> first = queryInterface<IAttributeListObject>(static_cast<CmObject*>(list.get()));
    ASSERT_TRUE(first);
    void* second = nullptr;
    ASSERT_EQ(first->queryInterface(IAttributeListObject::secondIid().data(), &second), kResultOk);
    EXPECT_EQ(second, static_cast<void*>(first.get()));
    // The three references are those of list, first and second. The last is a raw pointer and
    // needs its own release.
    EXPECT_EQ(list->getRefCount(), 3);
    static_cast<IAttributeListObject*>(second)->release();
    EXPECT_STREQ(list->className(), "CmObject");
    EXPECT_EQ(FUID(IAttributeListObject::iid()), FUID::fromInts(0xE72A95FB, 0xCBBC460E, 0xB8DEDE53, 0x82F79F25));
    EXPECT_EQ(FUID(IAttributeListObject::secondIid()), FUID::fromInts(0xDA76D0E4, 0x50CA4F1F, 0xB5CF917F, 0xC146583D));
}

TEST(FAttributeListObject, RegistryMakesItByEitherIdentifier)
{
    for (const FUID* id : {&IAttributeListObject::iid(), &IAttributeListObject::secondIid()}) {
        FUnknown* made = ClassFactory::instance()->createInstance(id->data());
        ASSERT_NE(made, nullptr);
        auto* list = static_cast<IAttributeListObject*>(made);
        EXPECT_TRUE(list->isEmpty());
        EXPECT_TRUE(list->setInt("x", 1));
        EXPECT_EQ(list->getInt("x"), 1);
        made->release();
    }
}

} // namespace
} // namespace vorn
