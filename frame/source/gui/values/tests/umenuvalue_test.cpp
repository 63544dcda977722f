// Tests of the menu value: positions over flattened submenus, tag mode, stepping over separators,
// texts and the popup scope's messages.
#include "gui/values/umenuvalue.h"

#include "gui/menus/umenu.h"
#include "gui/values/tests/valuetesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {

namespace {

using valuetest::make;
using valuetest::textOf;
using valuetest::RecordingController;

// A, separator, B.
IPtr<UMenu> plainMenu()
{
    // The positions are 0, 1 and 2 with the separator at 1, while the tags are 10 and 30. Position
    // and tag thus never coincide for the two items, and a test can tell which one a value uses.
    auto menu = make(new UMenu);
    menu->appendItem(u"A", 10, nullptr);
    menu->appendSeparator();
    menu->appendItem(u"B", 30, nullptr);
    return menu;
}

TEST(UMenuValue, PositionModeStepsOverSeparators)
{
    auto menu = plainMenu();
    auto value = make(new UMenuValue(menu, false));
    EXPECT_EQ(value->getMin(), 0);
    EXPECT_EQ(value->getMax(), 2);
    EXPECT_EQ(textOf(*value), u"A");
    // Stepping passes over the separator at 1: from 0 to 2, then no further at the end, and back
    // from 2 to 0.
    value->increment();
    EXPECT_EQ(value->getInt(), 2);
    value->increment();
    EXPECT_EQ(value->getInt(), 2);
    value->decrement();
    EXPECT_EQ(value->getInt(), 0);
    // Only stepping avoids separators. Setting the position directly can land on one, and the text
    // is then the separator's placeholder.
    value->setInt(1);
    EXPECT_EQ(textOf(*value), u" - ");
    EXPECT_TRUE(menu->hasFlag(UMenuItemFlag::kNoMnemonic));
}

TEST(UMenuValue, SubmenusStandForTheirItems)
{
    auto menu = make(new UMenu);
    menu->appendItem(u"First", 1, nullptr);
    // The new submenu is handed to the parent by addItemObject and is not released here.
    UMenu* sub = new UMenu(ConstString(u"More"));
    sub->appendItem(u"Inner", 2, nullptr);
    sub->appendItem(u"Deep", 7, nullptr);
    menu->addItemObject(sub);
    menu->appendItem(u"Last", -4, nullptr);
    auto value = make(new UMenuValue(menu, false));
    // The submenu takes no position of its own: First is 0, Inner 1, Deep 2 and Last 3.
    EXPECT_EQ(value->getMax(), 3);
    value->fromString(u"Deep");
    EXPECT_EQ(value->getInt(), 2);
    value->setTagMode(true);
    // The range still has to be brought in line with the new mode; afterwards it runs over the
    // tags, from -4 of Last to 7 of Deep.
    value->updateRange();
    EXPECT_EQ(value->getMin(), -4);
    EXPECT_EQ(value->getMax(), 7);
    value->setInt(2);
    EXPECT_EQ(textOf(*value), u"Inner");
    // The step goes from tag 2 to 7, the tag of the next leaf, and not to 3, which no item
    // carries.
    value->increment();
    EXPECT_EQ(value->getInt(), 7);
    // In tag mode a number outside the range -4..7 is kept and not clamped; only the text shows
    // that no item belongs to it.
    value->setInt(1000);
    EXPECT_EQ(value->getInt(), 1000);
    EXPECT_EQ(textOf(*value), u" - ");
}

// In tag mode the text is the title of the first leaf with the tag that is no separator, inside
// submenus too; a tag only separators carry (theirs is 0) or none has shows " - ".
TEST(UMenuValue, TagModeShowsTheFirstLeafWithTheTagThatIsNoSeparator)
{
    auto menu = make(new UMenu);
    menu->appendSeparator();
    menu->appendItem(u"Five", 5, nullptr);
    UMenu* sub = new UMenu(ConstString(u"More"));
    sub->appendSeparator();
    sub->appendItem(u"Zero", 0, nullptr);
    sub->appendItem(u"Five again", 5, nullptr);
    sub->appendItem(u"Nine", 9, nullptr);
    menu->addItemObject(sub);
    menu->appendItem(u"Second zero", 0, nullptr);
    auto value = make(new UMenuValue(menu, true));
    // Tag 0 passes both separators and finds Zero inside the submenu before Second zero, which
    // comes later at the top. Tag 5 finds the top item before the one in the submenu.
    const struct
    {
        int32_t tag;
        std::u16string text;
    } cases[] = {{5, u"Five"}, {0, u"Zero"}, {9, u"Nine"}, {3, u" - "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        value->setInt(c.tag);
        EXPECT_EQ(textOf(*value), c.text);
    }
    auto separators = make(new UMenu);
    separators->appendItem(u"One", 1, nullptr);
    separators->appendSeparator();
    auto onlySeparator = make(new UMenuValue(separators, true));
    onlySeparator->setInt(0);
    EXPECT_EQ(textOf(*onlySeparator), u" - ");
}

TEST(UMenuValue, TagModeSelectsByTitleWithTheTag)
{
    auto controller = make(new RecordingController);
    auto value = make(new UMenuValue(plainMenu(), true));
    value->setController(controller, 6, false);
    // The title selects the item's tag 30, not its position 2.
    value->fromString(u"B");
    EXPECT_EQ(value->getInt(), 30);
    value->fromString(u"b");
    EXPECT_EQ(value->getInt(), 30);
    // The list holds the controller tag 6 once: the second text left the value at 30 and reported
    // no further edit.
    EXPECT_EQ(controller->edits, (std::vector<int32_t>{6}));
}

TEST(UMenuValue, WithoutAMenuItMakesAnEmptyOne)
{
    auto value = make(new UMenuValue);
    ASSERT_NE(value->getMenu(), nullptr);
    // The highest position is the number of leaves less one, so an empty menu gives the range
    // 0..-1. In tag mode an empty menu gives 0..0 instead.
    EXPECT_EQ(value->getMax(), -1);
    value->fromString(u"x");
    EXPECT_EQ(textOf(*value), u" - ");
    auto tagged = make(new UMenuValue(nullptr, true));
    EXPECT_EQ(tagged->getMin(), 0);
    EXPECT_EQ(tagged->getMax(), 0);
}

TEST(UMenuValue, PopupScopeTellsTheController)
{
    auto controller = make(new RecordingController);
    auto value = make(new UMenuValue(plainMenu(), false));
    value->setController(controller, 3, false);
    {
        // The scope's constructor sends the first message and its destructor the second, so the
        // inner block decides when the popup counts as closed.
        UMenuValuePopupScope scope(*value);
        EXPECT_EQ(controller->messages, (std::vector<std::string>{"BeforePopup"}));
    }
    EXPECT_EQ(controller->messages, (std::vector<std::string>{"BeforePopup", "AfterPopup"}));
}

TEST(UMenuValue, CopiesShareTheMenu)
{
    auto menu = plainMenu();
    auto value = make(new UMenuValue(menu, true));
    auto copy = IPtr<CmObject>::adopt(value->clone());
    UMenuValue* other = static_cast<UMenuValue*>(copy.get());
    // The clone points to the same menu object, so a change to the menu shows in both values.
    EXPECT_EQ(other->getMenu(), menu.get());
    EXPECT_TRUE(other->isTagMode());
    IPtr<IOptionMenu> option = vorn::queryInterface<IOptionMenu>(static_cast<CmObject*>(other));
    ASSERT_TRUE(option);
    // The item list counts the separator too: A, separator, B.
    EXPECT_EQ(option->getMenuItems()->count(), 3);
}

TEST(UMenuValue, TagRangeSpansTheTagsOfEveryLeafAndEmptySubmenusAddNone)
{
    // Where the empty submenu stands: -1 none, else before that item of the top menu.
    const struct
    {
        int32_t emptyAt;
        int32_t lowest;
        int32_t highest;
    } cases[] = {{-1, 2, 12}, {2, 2, 12}, {3, 2, 12}, {0, 2, 12}};
    // The leaves carry 5, 9, 2 and 12, so the range is 2..12 with both ends inside the submenu. An
    // empty submenu that counted as 0 would pull the lowest tag down to 0. Position 3 equals the
    // number of items and puts it last.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.emptyAt);
        auto menu = make(new UMenu);
        menu->appendItem(u"Five", 5, nullptr);
        menu->appendItem(u"Nine", 9, nullptr);
        UMenu* sub = new UMenu(ConstString(u"Sub"));
        sub->appendItem(u"Two", 2, nullptr);
        sub->appendItem(u"Twelve", 12, nullptr);
        menu->addItemObject(sub);
        if (c.emptyAt >= 0)
            menu->insertItemObject(new UMenu(ConstString(u"Empty")), c.emptyAt);
        auto value = make(new UMenuValue(menu, true));
        EXPECT_EQ(value->getMin(), c.lowest);
        EXPECT_EQ(value->getMax(), c.highest);
        value->setInt(12);
        EXPECT_EQ(textOf(*value), u"Twelve") << "every tag of the menu lies in the range";
    }
}

TEST(UMenuValue, ParsingATitleTwiceInTheMenuChoosesTheFirstLeaf)
{
    auto menu = make(new UMenu);
    UMenu* sub = new UMenu(ConstString(u"Sub"));
    sub->appendItem(u"Same", 40, nullptr);
    menu->addItemObject(sub);
    menu->appendItem(u"Same", 50, nullptr);
    for (bool tags : {false, true}) {
        auto value = make(new UMenuValue(menu, tags));
        // The value starts on the second leaf named Same, so choosing the first is a visible
        // change: tag 50 becomes 40, position 1 becomes 0.
        value->setInt(tags ? 50 : 1);
        value->fromString(u"Same");
        EXPECT_EQ(value->getInt(), tags ? 40 : 0);
    }
}

} // namespace

} // namespace vorn
