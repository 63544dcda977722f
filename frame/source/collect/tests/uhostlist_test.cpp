// Tests of UHostList: references held per item, creation through the class registry by name
// and by identifier, comparison item by item, and clones.
#include "collect/uhostlist.h"

#include "base/classfactory.h"
#include "collect/cmstring.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Builds lists from string objects and watches them through reference counts, positions and
// pointer identity. text() and listOf() return pointers that adopt the reference made by new, so
// no stray reference disturbs the counts the tests read. Lists take raw item pointers, so a test
// keeps its own IPtr to an item for as long as it compares against it.
IPtr<CmObject> text(const char16_t* value) { return IPtr<CmObject>::adopt(new CmString(ConstString(value))); }

IPtr<UHostList> listOf(std::initializer_list<CmObject*> items)
{
    auto list = IPtr<UHostList>::adopt(new UHostList);
    for (CmObject* item : items)
        list->add(item);
    return list;
}

TEST(UHostList, HoldsOneReferencePerItemAndIgnoresNull)
{
    IPtr<CmObject> a = text(u"a");
    // Later counts are checked relative to this one, so the test does not depend on how many
    // references a new object starts with.
    const int32_t before = a->getRefCount();
    {
        IPtr<UHostList> list = listOf({a.get()});
        list->add(nullptr);
        EXPECT_EQ(list->count(), 1);
        EXPECT_EQ(a->getRefCount(), before + 1);
        list->remove(a.get());
        EXPECT_EQ(list->count(), 0);
        EXPECT_EQ(a->getRefCount(), before);
        // Adding the item again gives the list a reference to drop when it dies at the brace
        // below; with an empty list the last check would prove nothing.
        list->add(a.get());
    }
    EXPECT_EQ(a->getRefCount(), before);
}

TEST(UHostList, AtAnswersNullOutsideTheRangeAndRemoveLeavesUnknownItems)
{
    IPtr<CmObject> a = text(u"a");
    IPtr<CmObject> b = text(u"b");
    IPtr<UHostList> list = listOf({a.get()});
    list->remove(b.get());
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->at(-1), nullptr);
    EXPECT_EQ(list->at(1), nullptr);
    EXPECT_EQ(toCmObject(list->at(0)), a.get());
}

TEST(UHostList, RegistryAnswersTheInterfaceByIdentifierAndTheObjectByName)
{
    FUnknown* byId = ClassFactory::instance()->createInstance(IHostList::iid().data());
    ASSERT_NE(byId, nullptr);
    // The cast needs no query because the instance was asked for by this very interface
    // identifier.
    auto* list = static_cast<IHostList*>(byId);
    EXPECT_EQ(list->count(), 0);
    IPtr<CmObject> a = text(u"a");
    list->add(a.get());
    EXPECT_EQ(list->count(), 1);
    CmObject* object = toCmObject(list);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->isTypeOf("UHostList"));
    EXPECT_EQ(UHostList::fromCmObject(object), list);
    // The registry hands out a raw pointer whose reference belongs to the caller; object is only
    // borrowed from it and must not be used after this.
    list->release();

    FUnknown* byName = ClassFactory::instance()->createInstanceByName("UHostList");
    ASSERT_NE(byName, nullptr);
    CmObject* named = toCmObject(byName);
    ASSERT_NE(named, nullptr);
    EXPECT_TRUE(named->isTypeOf("CmObject"));
    EXPECT_NE(UHostList::fromCmObject(named), nullptr);
    EXPECT_EQ(UHostList::fromCmObject(a.get()), nullptr);
    byName->release();
}

TEST(UHostList, ComparesItemByItemAndAnEmptyListEqualsAnyList)
{
    IPtr<CmObject> a = text(u"a");
    IPtr<CmObject> b = text(u"b");
    IPtr<CmObject> c = text(u"c");
    IPtr<UHostList> ab = listOf({a.get(), b.get()});
    IPtr<UHostList> ac = listOf({a.get(), c.get()});
    IPtr<UHostList> empty = listOf({});
    IPtr<UHostList> justA = listOf({a.get()});
    // The first items are equal, so the result is that of the second pair, b against c.
    EXPECT_EQ(ab->compare(ac.get()), b->compare(c.get()));
    EXPECT_NE(ab->compare(ac.get()), 0);
    // Only the receiver's items are walked: none here, and one equal item for justA. The reverse,
    // ab against justA, has an item left over and gives 1, so the comparison is not symmetric.
    EXPECT_EQ(empty->compare(ab.get()), 0);
    EXPECT_EQ(justA->compare(ab.get()), 0);
    EXPECT_EQ(ab->compare(justA.get()), 1);
    EXPECT_EQ(ab->compare(a.get()), 1);
    EXPECT_EQ(ab->compare(nullptr), 1);
}

TEST(UHostList, CloneHoldsItsOwnReferencesInOrder)
{
    IPtr<CmObject> a = text(u"a");
    IPtr<CmObject> b = text(u"b");
    IPtr<UHostList> list = listOf({a.get(), b.get()});
    auto copy = IPtr<CmObject>::adopt(list->clone());
    // Dropping the original first shows that the clone's references are its own. The pointers
    // below stay the same, so the items are shared, not copied.
    list = nullptr;
    auto* cloned = static_cast<UHostList*>(copy.get());
    ASSERT_EQ(cloned->count(), 2);
    EXPECT_EQ(toCmObject(cloned->at(0)), a.get());
    EXPECT_EQ(toCmObject(cloned->at(1)), b.get());
}

} // namespace
} // namespace vorn
