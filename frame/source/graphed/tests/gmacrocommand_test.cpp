// Tests of macro commands over the undo history: the commands a macro runs become one undo
// entry with the macro's title, and a refused command stops the macro with the group closed.
#include "gui/menus/gmacrocommand.h"

#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "graphed/gactionprocessor.h"
#include "gui/menus/tests/actiontesting.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using actiontest::Document;

// Interprets "MacroTest"/"Set N" by setting cell N to 1 through the global history, refuses
// "MacroTest"/"Refuse", and "MacroTest"/"Drop 2" takes the command "Set 2" out of the table.
class CellHandler : public CmObject
{
public:
    explicit CellHandler(Document& document) : document_(document) {}
    // Messages without an action, or with one of another category, get 0. "CanInterpret" gets 1
    // for any name in the category, "Refuse" included, so a refusal shows up no earlier than
    // "Interpret". There 1 means the command was carried out and -1 that it was refused.
    int64_t notify(FMessage* message) override
    {
        auto* action = static_cast<GAction*>(message->getObject("Action"));
        if (!action || String(action->getCategory()).compare(ConstString("MacroTest")) != 0)
            return 0;
        if (message->isId("CanInterpret"))
            return 1;
        if (!message->isId("Interpret"))
            return 0;
        const std::string name = String(action->getName()).text8();
        // Noted before the outcome is known, so a refused command and a dropping one appear in the
        // list too. A name that is absent was therefore never handed to this handler.
        ran.push_back(name);
        // A test need not create a controller. Without one the entry is false, which keeps this
        // vector as long as the list of names.
        busyDuring.push_back(UController::instance() && UController::instance()->isBusy());
        if (name == "Refuse")
            return -1;
        if (name == "Drop 2") {
            // This runs while the macro is still executing, so the macro's list of steps changes
            // under the walk over it.
            GCommandManager::instance()->removeCommand("MacroTest", "Set 2");
            return 1;
        }
        // The last character is the cell number: "Set 2" gives '2' - '0' = 2. The scheme works for
        // one digit, and the document has four cells, so names must end in 0 to 3.
        const int cell = name.back() - '0';
        IPtr<GAction> edit = IPtr<GAction>::adopt(actiontest::newCellAction(document_, cell, 1));
        // The edit goes through the global processor, which the fixture has pointed at its own
        // history. That is how the step becomes part of the group the macro has open. An edit the
        // processor turns down is reported as a refusal.
        return getGlobalProcessor()->performAction(edit, String(name.c_str()).text16()) ? 1 : -1;
    }
    std::vector<std::string> ran;
    std::vector<bool> busyDuring;

private:
    Document& document_;
};

// Connects a handler and a private undo history to the shared command manager for the length of
// one test.
class MacroTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = GCommandManager::instance();
        // The manager is shared by the whole process, so the macro switch is remembered here and
        // put back in TearDown. Otherwise one test's setting would leak into the next.
        wasEnabled_ = manager->areMacrosEnabled();
        manager->setMacrosEnabled(true);
        manager->addCommandHandler(&handler);
        setGlobalProcessor(history);
        // "Drop 2" is left out because one test alone needs it and adds it itself. Registering the
        // names before each test also brings "Set 2" back after the test that takes it out.
        for (const char* name : {"Set 0", "Set 1", "Refuse", "Set 2"})
            manager->addCommand("MacroTest", name, ConstString(), UKeyCode());
    }
    // Runs before the fixture's members are destroyed, so the global processor and the manager
    // stop using the history and the handler while both still exist.
    void TearDown() override
    {
        setGlobalProcessor(nullptr);
        manager->removeCommandHandler(&handler);
        manager->setMacrosEnabled(wasEnabled_);
    }
    // Steps are looked up in the "MacroTest" category, so they must be registered first, and a
    // macro cannot be named as a step here. The new macro is filed under "Macro", where it stays
    // until the test removes it by name.
    GMacroCommand* macroOf(const char* name, std::initializer_list<const char*> steps)
    {
        GMacroCommand* macro = manager->createMacro(name, ConstString());
        EXPECT_NE(macro, nullptr);
        for (const char* step : steps)
            macro->appendCommand(manager->findCommand("MacroTest", step));
        return macro;
    }

    actiontest::InstalledClock clock;
    GCommandManager* manager = nullptr;
    IPtr<GActionProcessor> history = IPtr<GActionProcessor>::adopt(new GActionProcessor());
    // Declared before the handler, which keeps a reference to it: members are built in this order
    // and destroyed in reverse.
    Document document{};
    CellHandler handler{document};

private:
    bool wasEnabled_ = false;
};

TEST_F(MacroTest, CommandsOfAMacroBecomeOneUndoEntry)
{
    GMacroCommand* macro = macroOf("Two Cells", {"Set 0", "Set 1"});
    EXPECT_TRUE(macro->canExecute());
    EXPECT_EQ(macro->execute(), 1);
    EXPECT_EQ(document, (Document{1, 1, 0, 0}));
    ASSERT_NE(history->getUndoAction(), nullptr);
    EXPECT_EQ(String(history->getUndoAction()->getTitle()).text8(), std::string("Two Cells"));
    // No earlier entry means the two edits were not recorded one by one, so the single undo below
    // has to clear both cells.
    EXPECT_EQ(history->getUndoAction()->getPreviousAction(), nullptr);
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(document, (Document{}));
    manager->removeCommand("Macro", "Two Cells");
}

TEST_F(MacroTest, TheControllerIsBusyWhileTheMacroRunsAndAsBeforeAfterwards)
{
    UController controller;
    GMacroCommand* macro = macroOf("Busy", {"Set 0", "Set 1"});
    ASSERT_FALSE(controller.isBusy());
    EXPECT_EQ(macro->execute(), 1);
    EXPECT_EQ(handler.busyDuring, (std::vector<bool>{true, true}));
    EXPECT_FALSE(controller.isBusy());
    // Second round with the flag already set: a macro that simply cleared it at the end would pass
    // the first round and fail here.
    controller.setBusy(true);
    EXPECT_EQ(macro->execute(), 1);
    EXPECT_TRUE(controller.isBusy()) << "the previous state comes back";
    controller.setBusy(false);
    manager->removeCommand("Macro", "Busy");
}

TEST_F(MacroTest, RefusedCommandStopsTheMacroAndTheGroupStillCloses)
{
    GMacroCommand* macro = macroOf("Stops", {"Set 0", "Refuse", "Set 2"});
    // The result is still 1 although the second step was refused, and the edit made by "Set 0" is
    // kept rather than rolled back.
    EXPECT_EQ(macro->execute(), 1);
    EXPECT_EQ(handler.ran, (std::vector<std::string>{"Set 0", "Refuse"}));
    EXPECT_EQ(document, (Document{1, 0, 0, 0}));
    ASSERT_NE(history->getUndoAction(), nullptr);
    EXPECT_EQ(String(history->getUndoAction()->getTitle()).text8(), std::string("Stops"));
    // With the group left open, later edits would go on being collected into this macro's entry.
    EXPECT_FALSE(history->isGroupOpen());
    manager->removeCommand("Macro", "Stops");
}

TEST_F(MacroTest, AStepThatAnEarlierStepRemovedDoesNotRun)
{
    manager->addCommand("MacroTest", "Drop 2", ConstString(), UKeyCode());
    GMacroCommand* macro = macroOf("Drops", {"Set 0", "Drop 2", "Set 2", "Set 1"});
    ASSERT_EQ(macro->countCommands(), 4);
    EXPECT_EQ(macro->execute(), 1);
    // Once "Drop 2" has run, the list shrinks from four steps to three and "Set 1" moves from
    // index 3 to index 2. The walk must neither skip it nor rely on the count taken at the start.
    EXPECT_EQ(handler.ran, (std::vector<std::string>{"Set 0", "Drop 2", "Set 1"}));
    EXPECT_EQ(document, (Document{1, 1, 0, 0}));
    EXPECT_EQ(macro->countCommands(), 3);
    manager->removeCommand("Macro", "Drops");
    manager->removeCommand("MacroTest", "Drop 2");
}

TEST_F(MacroTest, EmptyMacroRunsNothing)
{
    GMacroCommand* macro = macroOf("Empty", {});
    // 0 tells that nothing ran, whereas the macro stopped halfway by a refusal answers 1. No empty
    // entry may appear in the history either.
    EXPECT_EQ(macro->execute(), 0);
    EXPECT_FALSE(macro->canExecute());
    EXPECT_EQ(history->getUndoAction(), nullptr);
    manager->removeCommand("Macro", "Empty");
}

TEST_F(MacroTest, AMacroReachedAgainWhileItRunsRunsNothingTheSecondTime)
{
    // A key-commands file can list a macro among its own steps; the dialog can add one macro to
    // another both ways. Each went round without end until the stack overflowed.
    IPtr<FAttributes> file = IPtr<FAttributes>::adopt(new FAttributes());
    auto* entry = new FAttributes();
    entry->setString(ConstString("Name"), ConstString("Loop"), true);
    // The macro comes first and the plain command second, so "Set 0" is reached only if the inner
    // call to "Loop" returns without stopping the outer run.
    const std::pair<const char*, const char*> steps[] = {{"Macro", "Loop"}, {"MacroTest", "Set 0"}};
    for (const auto& [category, name] : steps) {
        auto* command = new FAttributes();
        command->setString(ConstString("Category"), ConstString(category), true);
        command->setString(ConstString("Name"), ConstString(name), true);
        entry->addSubAttributes(ConstString("Commands"), command);
    }
    file->addSubAttributes(ConstString("Macros"), entry);
    ASSERT_TRUE(manager->restoreMacros(*file));
    auto* loop = static_cast<GMacroCommand*>(manager->findCommand("Macro", "Loop"));
    ASSERT_NE(loop, nullptr);
    // Makes sure the restored step really is the same object, otherwise the checks below would not
    // exercise the loop.
    ASSERT_EQ(loop->getCommandAt(0), loop);
    EXPECT_FALSE(loop->canExecute()) << "its first step is the macro itself";
    EXPECT_EQ(loop->execute(), 1);
    EXPECT_EQ(handler.ran, (std::vector<std::string>{"Set 0"}));

    // The names are cleared but the document is not, so cell 0 stays 1 from the run of "Loop" and
    // shows up in the final comparison.
    handler.ran.clear();
    GMacroCommand* ping = macroOf("Ping", {"Set 1"});
    GMacroCommand* pong = macroOf("Pong", {});
    ping->appendCommand(pong);
    pong->appendCommand(ping);
    pong->appendCommand(manager->findCommand("MacroTest", "Set 2"));
    // Unlike "Loop", whose first step is itself, "Pong" starts with "Ping", and that starts with a
    // plain command which can run.
    EXPECT_TRUE(pong->canExecute());
    // Ping runs "Set 1", then Pong. Pong reaches Ping, which is already running and does nothing,
    // and goes on to "Set 2". So each cell command is run once.
    EXPECT_EQ(ping->execute(), 1);
    EXPECT_EQ(handler.ran, (std::vector<std::string>{"Set 1", "Set 2"}));
    EXPECT_EQ(document, (Document{1, 1, 1, 0}));
    for (const char* name : {"Loop", "Ping", "Pong"})
        manager->removeCommand("Macro", name);
}

} // namespace
} // namespace vorn
