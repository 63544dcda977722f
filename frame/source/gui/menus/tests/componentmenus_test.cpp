// Tests of the component registry's views of a category: class menus and name lists.
#include "storage/fcomponentregistry.h"

#include "gui/menus/umenu.h"
#include "gui/values/ustringvalue.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Exercises the two views a component registry can build of one category, a menu and a list of
// names. Each test fills a registry of its own, so no registration reaches another test, then
// builds the view and adopts the one reference it comes with. The classes go in out of order
// beside similarly named categories, so the checks cover both sorting and exact category matching.
// The factory is only registered and no component is created through it.
class Thing : public CmObject
{
public:
    VORN_DECLARE_TYPE(Thing, CmObject)
};

CmObject* makeThing(CmObject*, FComponentDescription*) { return new Thing; }

TEST(FComponentRegistry, ClassMenusHoldTheCategoryInListOrder)
{
    FComponentRegistry registry;
    const FUID idB = FUID::fromInts(0x0A0B0C0D, 1, 2, 3);
    const FUID idA = FUID::fromInts(0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00);
    registry.registerClass("Menu", "Beta", 1, makeThing, &idB);
    registry.registerClass("Menu", "Alpha", 1, makeThing, &idA);
    registry.registerClass("Menu", "Gamma", 1, makeThing, nullptr);
    // "Menu2" begins with the wanted category and "Mena" differs in its last letter, so a prefix
    // match or a scan that overruns either end would add a fourth item.
    registry.registerClass("Menu2", "Other", 1, makeThing, nullptr);
    registry.registerClass("Mena", "Before", 1, makeThing, nullptr);
    IPtr<Thing> target = IPtr<Thing>::adopt(new Thing);
    // Taken before the menu is built, so that any reference held by an item shows up as a
    // difference at the end.
    const int32_t targetReferences = target->getRefCount();

    IPtr<UMenu> menu = IPtr<UMenu>::adopt(registry.buildClassMenu("Menu", target.get()));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->getRefCount(), 1);
    struct Expected
    {
        const char* title;
        const char* name;
    };
    // Names are the class ids as 32 upper-case hex digits, eight per integer with leading zeros:
    // 0x0A0B0C0D, 1, 2, 3 gives 0A0B0C0D 00000001 00000002 00000003. A class without an id gets
    // all zeros.
    const Expected expected[] = {
        {"Alpha", "112233445566778899AABBCCDDEEFF00"},
        {"Beta", "0A0B0C0D000000010000000200000003"},
        {"Gamma", "00000000000000000000000000000000"},
    };
    ASSERT_EQ(menu->countItems(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        UMenuItem* item = menu->getItem(i);
        ASSERT_NE(item, nullptr);
        EXPECT_STREQ(item->getTitle().text8(), expected[i].title) << i;
        // Tags follow the sorted position and not the registration order: Beta was registered
        // first but has tag 1.
        EXPECT_EQ(item->getTag(), i) << i;
        EXPECT_EQ(item->getTarget(), target.get()) << i;
        EXPECT_STREQ(item->getName().text8(), expected[i].name) << i;
    }
    EXPECT_EQ(target->getRefCount(), targetReferences) << "the items do not retain the target";
}

TEST(FComponentRegistry, ClassNameListsHoldTheCategorysNames)
{
    FComponentRegistry registry;
    registry.registerClass("List", "zeta", 1, makeThing, nullptr);
    registry.registerClass("List", "Eta", 1, makeThing, nullptr);
    registry.registerClass("Lisu", "after", 1, makeThing, nullptr);
    IPtr<UStringListValue> names = IPtr<UStringListValue>::adopt(registry.buildClassNameList("List"));
    ASSERT_TRUE(names);
    ASSERT_EQ(names->count(), 2);
    EXPECT_EQ(ConstString(names->getString(0)).compare(ConstString(u"Eta")), 0);
    EXPECT_EQ(ConstString(names->getString(1)).compare(ConstString(u"zeta")), 0);
    // The value's range is the valid indices, so two names give 0 to 1.
    EXPECT_EQ(names->getMin(), 0);
    EXPECT_EQ(names->getMax(), 1);
}

TEST(FComponentRegistry, MenusAndNameListsOfEmptyCategoriesAreNull)
{
    FComponentRegistry registry;
    registry.registerClass("Present", "one", 1, makeThing, nullptr);
    // Matching is exact in case and length, and a miss answers null, not an empty menu or list.
    for (const char* category : {"Absent", "present", "Presen", "Present ", ""}) {
        EXPECT_EQ(registry.buildClassMenu(category, nullptr), nullptr) << category;
        EXPECT_EQ(registry.buildClassNameList(category), nullptr) << category;
    }
    IPtr<UMenu> menu = IPtr<UMenu>::adopt(registry.buildClassMenu("Present", nullptr));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->getItem(0)->getTarget(), nullptr);
}

} // namespace
} // namespace vorn
