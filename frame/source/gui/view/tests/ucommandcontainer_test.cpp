// Tests of the command container: values found by command, stepped with wrap, values of real
// commands left to them, and the keys appended to a control's tooltip.
#include "gui/view/ucommandcontainer.h"

#include "gui/app/ukeycode.h"
#include "gui/controls/ucontrol.h"
#include "gui/menus/gcommand.h"
#include "gui/os/win/uwindowsplatformmenu.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vorn {
namespace {

// Exercises a list of values keyed by a category and a name, where executing a command advances
// the entered value. The tests enter values with addCommand, look them up with findCommand and
// step them with executeCommand, whose result tells whether a value was stepped. The tooltip test
// also goes through the global GCommandManager, since the keys belong to the commands registered
// there. text8 converts strings for the comparisons and turns a null text into an empty one,
// because std::string must not be built from null.
std::string text8(String text)
{
    text.toMultiByte();
    return text.text8() ? text.text8() : "";
}

// Serves as a value's controller and counts onChanged calls whatever their message, which shows
// whether a step reaches the controller.
class EditCounter : public CmObject
{
public:
    void onChanged(CmObject*, int32_t) override { ++edits; }
    int edits = 0;
};

TEST(UCommandContainer, ExecutingStepsTheValueAndWrapsAtTheMaximum)
{
    IPtr<UCommandContainer> container = IPtr<UCommandContainer>::adopt(new UCommandContainer());
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 2));
    IPtr<EditCounter> counter = IPtr<EditCounter>::adopt(new EditCounter());
    value->setController(counter.get(), 0, false);
    EXPECT_EQ(container->addCommand(value.get(), "Panel", "Mode", 4), value.get());
    // One reference is the test's and the other the container's, so an entry keeps its value
    // alive.
    EXPECT_EQ(value->getRefCount(), 2);
    // Starts at a number neither lookup yields, which proves that findCommand writes flags both
    // ways: 4 from the entry, 0 on a miss.
    int32_t flags = -1;
    EXPECT_EQ(container->findCommand("Panel", "Mode", flags), value.get());
    EXPECT_EQ(flags, 4);
    EXPECT_EQ(container->findCommand("Panel", "mode", flags), nullptr) << "case counts";
    EXPECT_EQ(flags, 0);
    // The range is 0 to 2, so the steps go 1, 2, wrap to 0 and carry on with 1.
    const int32_t expected[] = {1, 2, 0, 1};
    for (int32_t v : expected) {
        EXPECT_EQ(container->executeCommand("Panel", "Mode"), 1);
        EXPECT_EQ(value->getInt(), v);
    }
    EXPECT_EQ(counter->edits, 4) << "each step is a user edit";
    EXPECT_EQ(container->executeCommand("Panel", "Other"), 0);
    String category, name;
    ASSERT_TRUE(container->getCommand(value.get(), category, name));
    EXPECT_EQ(text8(category), "Panel");
    EXPECT_EQ(text8(name), "Mode");
    // The counter is declared last and goes first at the end of the test, while the container
    // still holds the value, so the link is cut here.
    value->setController(nullptr, 0, false);
}

TEST(UCommandContainer, ExecutingAtTheLargestIntegerWrapsToTheMinimum)
{
    IPtr<UCommandContainer> container = IPtr<UCommandContainer>::adopt(new UCommandContainer());
    auto value = IPtr<UIntValue>::adopt(new UIntValue(INT32_MAX - 1, INT32_MAX));
    container->addCommand(value.get(), "Panel", "Edge", 0);
    // Adding one to INT32_MAX would overflow, so the maximum has to be recognised before the step;
    // the value then returns to its minimum, INT32_MAX - 1.
    const int32_t expected[] = {INT32_MAX, INT32_MAX - 1, INT32_MAX};
    for (int32_t v : expected) {
        EXPECT_EQ(container->executeCommand("Panel", "Edge"), 1);
        EXPECT_EQ(value->getInt(), v);
    }
}

TEST(UCommandContainer, FirstEntryOfACommandWins)
{
    IPtr<UCommandContainer> container = IPtr<UCommandContainer>::adopt(new UCommandContainer());
    auto first = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    auto second = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    container->addCommand(first.get(), "Panel", "Same", 0);
    container->addCommand(second.get(), "Panel", "Same", 0);
    int32_t flags = 0;
    EXPECT_EQ(container->findCommand("Panel", "Same", flags), first.get());
    // A duplicate is kept as an entry of its own; the lookup merely stops at the earlier one.
    EXPECT_EQ(container->countEntries(), 2);
}

TEST(UCommandContainer, ValueOfARealCommandIsEnteredUnderItAndLeftToIt)
{
    IPtr<UCommandContainer> container = IPtr<UCommandContainer>::adopt(new UCommandContainer());
    IPtr<GCommand> command = IPtr<GCommand>::adopt(new GCommand("Edit", "Undo"));
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    // Must come before addCommand, which then takes category and name from the command and ignores
    // the "Panel" and "Given" passed to it.
    value->setController(command.get(), 0, false);
    container->addCommand(value.get(), "Panel", "Given", 0);
    int32_t flags = 0;
    EXPECT_EQ(container->findCommand("Panel", "Given", flags), nullptr);
    EXPECT_EQ(container->findCommand("Edit", "Undo", flags), value.get());
    EXPECT_EQ(flags, UCommandContainer::kFromCommand);
    // The entry exists, yet the result is 0 and the value stays put, as stepping it is the
    // command's business.
    EXPECT_EQ(container->executeCommand("Edit", "Undo"), 0);
    EXPECT_EQ(value->getInt(), 0);
    value->setController(nullptr, 0, false);
}

TEST(UCommandContainer, KeysFollowTheTooltipAfterFourSpaces)
{
    GCommandManager* manager = GCommandManager::instance();
    ASSERT_NE(manager, nullptr);
    UKeyCode key;
    key.character = u'J';
    key.modifiers = UModifier::kCtrl;
    // The manager is global and the test leaves both commands in it, so the category must not be
    // one that other tests count on.
    manager->addCommand("ContainerTips", "Keyed", ConstString("Keyed"), key);
    manager->addCommand("ContainerTips", "Bare", ConstString("Bare"), UKeyCode());
    IPtr<UCommandContainer> container = IPtr<UCommandContainer>::adopt(new UCommandContainer());
    IPtr<UControl> keyed = IPtr<UControl>::adopt(new UControl(URect(0, 0, 10, 10), ConstString("k"), nullptr, 0));
    IPtr<UControl> bare = IPtr<UControl>::adopt(new UControl(URect(0, 0, 10, 10), ConstString("b"), nullptr, 0));
    IPtr<UControl> unknown = IPtr<UControl>::adopt(new UControl(URect(0, 0, 10, 10), ConstString("u"), nullptr, 0));
    keyed->setTooltip(ConstString("Jump"));
    bare->setTooltip(ConstString("Stay"));
    container->addCommand(keyed->getValue(), "ContainerTips", "Keyed", 0);
    container->addCommand(bare->getValue(), "ContainerTips", "Bare", 0);
    container->addCommand(unknown->getValue(), "ContainerTips", "NotRegistered", 0);
    String text;
    ASSERT_TRUE(container->appendKeysToTooltip(keyed.get(), text));
    String keyText;
    // The key text comes from the platform menu, so the test fixes the four spaces and the
    // brackets but not how a key is spelled.
    keyText.append16(UWindowsPlatformMenu::keyText(key).c_str());
    EXPECT_EQ(text8(text), "Jump    (" + text8(keyText) + ")");
    ASSERT_TRUE(container->appendKeysToTooltip(bare.get(), text));
    // A registered command without a key still succeeds and gets an exclamation mark in place of
    // the bracketed keys.
    EXPECT_EQ(text8(text), "Stay    !");
    EXPECT_FALSE(container->appendKeysToTooltip(unknown.get(), text)) << "a command the manager does not know";
    IPtr<UControl> none = IPtr<UControl>::adopt(new UControl(URect(0, 0, 10, 10), ConstString("n"), nullptr, 0));
    // This control's value was not entered in the container, so there is no command to look up.
    EXPECT_FALSE(container->appendKeysToTooltip(none.get(), text));
}

} // namespace
} // namespace vorn
