// The three ways a user triggers a command, driven headless end to end: a menu item bound to
// the command, its key, and a macro that holds it; each reaches the application's Undo on the
// current history.
#include "graphed/gactionprocessor.h"
#include "graphed/gapp.h"
#include "collect/fmessage.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/gmacrocommand.h"
#include "gui/menus/tests/actiontesting.h"
#include "gui/menus/umenu.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using actiontest::Document;

// Interprets "CommandPathTest"/"Mark" by counting.
class MarkHandler : public CmObject
{
public:
    // Returns 0 for an action of another category, or for a message that carries none, so Undo
    // passes by uncounted. Every message about a CommandPathTest action gets 1, but only
    // "Interpret" raises the count, so other messages about the same action leave marks alone.
    int64_t notify(FMessage* message) override
    {
        auto* action = static_cast<GAction*>(message->getObject("Action"));
        if (!action || String(action->getCategory()).compare(ConstString("CommandPathTest")) != 0)
            return 0;
        if (message->isId("Interpret"))
            ++marks;
        return 1;
    }
    int marks = 0;
};

// The command manager is reached through instance() and outlasts a test, so what a test binds or
// switches there has to be put back.
class CommandPaths : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = GCommandManager::instance();
        ASSERT_NE(manager, nullptr);
        undo = manager->addCommand("Edit", "Undo", ConstString(), UKeyCode());
        // Frees the combination first, so a binding left in the shared manager can't stand in the
        // way of the assignment asserted next.
        manager->unassignKey(kUndoKey);
        ASSERT_TRUE(manager->assignKey("Edit", "Undo", kUndoKey));
        // Value n goes into cell n - 1, so cells ends as {1, 2, 3, 4} with one edit per cell. The
        // clock moves on before each edit, so no two fall at the same time, and each undo below
        // should clear exactly one cell.
        for (int value : {1, 2, 3, 4}) {
            clock.advance(1000);
            IPtr<GAction> edit = IPtr<GAction>::adopt(actiontest::newCellAction(cells, value - 1, value));
            ASSERT_TRUE(application->getCurrentProcessor()->performAction(edit));
        }
    }
    void TearDown() override { manager->unassignKey(kUndoKey); }

    static constexpr UKeyCode kUndoKey{u'z', 0, UModifier::kCtrl | UModifier::kAlt | UModifier::kShift};
    // Declared before the application, so it is built first and destroyed last.
    actiontest::InstalledClock clock;
    IPtr<GApplication> application = IPtr<GApplication>::adopt(new GApplication());
    GCommandManager* manager = nullptr;
    GCommand* undo = nullptr;
    Document cells{};
};

TEST_F(CommandPaths, MenuItemKeyAndMacroEachRunTheCommand)
{
    IPtr<UMenu> menu = IPtr<UMenu>::adopt(new UMenu(ConstString("Edit")));
    UMenuItem* item = menu->appendCommand("Edit", "Undo", u"Undo", -1, 8);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getTarget(), undo);
    EXPECT_TRUE(item->select());
    EXPECT_EQ(cells, (Document{1, 2, 3, 0})) << "the menu item undid the last edit";

    // The key was bound with a lower-case z and is pressed here as a capital Z, so the lookup has
    // to match across case.
    EXPECT_TRUE(manager->performKey(UKeyCode(u'Z', 0, UModifier::kCtrl | UModifier::kAlt | UModifier::kShift)));
    EXPECT_EQ(cells, (Document{1, 2, 0, 0})) << "the key undid the next";

    const bool macrosWere = manager->areMacrosEnabled();
    manager->setMacrosEnabled(true);
    MarkHandler handler;
    manager->addCommandHandler(&handler);
    GCommand* mark = manager->addCommand("CommandPathTest", "Mark", ConstString(), UKeyCode());
    GMacroCommand* twice = manager->createMacro("Mark Twice", ConstString());
    ASSERT_NE(twice, nullptr);
    // The same command is added twice on purpose: a count of 2 shows that the macro keeps
    // duplicates as separate steps.
    twice->appendCommand(mark);
    twice->appendCommand(mark);
    EXPECT_EQ(twice->execute(), 1);
    EXPECT_EQ(handler.marks, 2) << "the macro ran both of its commands";
    manager->removeCommand("Macro", "Mark Twice");
    // The manager was given a pointer to a local, which must be withdrawn before handler goes out
    // of scope.
    manager->removeCommandHandler(&handler);
    manager->setMacrosEnabled(macrosWere);
    // Four edits less one for the menu and one for the key; the macro held only Mark, so it took
    // nothing from the history.
    EXPECT_TRUE(undo->canExecute()) << "two edits are left to undo";
}

} // namespace
} // namespace vorn
