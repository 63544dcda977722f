// Tests of the command value and of command values made by a value container.
#include "gui/values/gcommandvalue.h"

#include "gui/menus/gcommand.h"
#include "gui/values/tests/valuetesting.h"
#include "gui/values/uvaluecontainer.h"

#include <gtest/gtest.h>

namespace vorn {

namespace {

// Counts the edits a command hears.
class CountingCommand : public GCommand
{
public:
    CountingCommand() : GCommand("Test", "Count", ConstString("Count")) {}
    // Counts whatever the message is, so an expected count of 1 also shows that binding the
    // command announced nothing to it.
    void onChanged(CmObject* changedObject, int32_t message) override { ++edits; }
    int edits = 0;
};

struct Listener : UValueEditListener
{
    // The listener is set through a static call, so the destructor clears it even when a failed
    // ASSERT leaves the test early; otherwise later edits would reach a dead object.
    Listener() { UValue::setEditListener(this); }
    ~Listener() override { UValue::setEditListener(nullptr); }
    void valueEdited(UValue*) override { ++heard; }
    int heard = 0;
};

TEST(GCommandValue, EditsReachTheCommand)
{
    // Declared before the values, so it is destroyed after them: they point at the command without
    // retaining it.
    auto command = IPtr<CountingCommand>::adopt(new CountingCommand);
    auto value = IPtr<GCommandValue>::adopt(new GCommandValue(command));
    EXPECT_EQ(value->getCommand(), command.get());
    EXPECT_EQ(value->getTag(), 0);
    value->editInt(1);
    EXPECT_EQ(command->edits, 1);
    auto copy = IPtr<CmObject>::adopt(value->clone());
    // The copy is bound to the same command, not to a copy of it.
    EXPECT_EQ(static_cast<GCommandValue*>(copy.get())->getCommand(), command.get());
    EXPECT_STREQ(copy->className(), "GCommandValue");
}

TEST(GCommandValue, UnknownCommandLeavesNoControllerButEditsAreStillHeard)
{
    Listener listener;
    auto value = IPtr<GCommandValue>::adopt(new GCommandValue("No Such Category", "No Such Command"));
    EXPECT_EQ(value->getCommand(), nullptr);
    EXPECT_EQ(value->getControllerObject(), nullptr);
    value->editInt(1);
    // The edit listener hears the edit although there is no controller to tell.
    EXPECT_EQ(listener.heard, 1);
    auto container = IPtr<UValueContainer>::adopt(new UValueContainer);
    UValue* plain = container->newCommandValue("No Such Category", "No Such Command", "cmd");
    // The container still makes and registers a value under "cmd" when the command is unknown;
    // just its controller is missing.
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getControllerObject(), nullptr);
    EXPECT_EQ(container->getValueByName("cmd"), plain);
}

TEST(GCommandValue, ContainerBindsAKnownCommand)
{
    GCommandManager* manager = GCommandManager::instance();
    ASSERT_NE(manager, nullptr);
    // Registered before the value is made, because GCommandValue looks the name up once, in its
    // constructor.
    GCommand* command = manager->addCommand("Value Tests", "Known", ConstString("Known"), UKeyCode());
    ASSERT_NE(command, nullptr);
    auto by = IPtr<GCommandValue>::adopt(new GCommandValue("Value Tests", "Known"));
    EXPECT_EQ(by->getCommand(), command);
    auto container = IPtr<UValueContainer>::adopt(new UValueContainer);
    UValue* value = container->newCommandValue("Value Tests", "Known", "known");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->getControllerObject(), command);
    // The container builds a plain UValue with the command as controller, so code must not cast
    // such a value to GCommandValue.
    EXPECT_STREQ(value->className(), "UValue");
}

} // namespace

} // namespace vorn
