// Tests of the Edit History window's logic driven as a user would: the buttons and switches of
// its values, the branch question, the list rows with the execution line moved by clicks and
// keys, a selected branch shown without the line, filters, and edited details.
#include "graphed/gactioneditor.h"

#include "base/updatehandler.h"
#include "collect/fmessage.h"
#include "graphed/gactionprocessor.h"
#include "gui/menus/tests/actiontesting.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/values/uvalue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

using actiontest::CellStep;
using actiontest::Document;
using shelltest::kVkEscape;
using shelltest::kVkReturn;

// Collects the message codes in the order they arrive, so a test can compare the whole vector and
// notice a missing, doubled or misplaced message, not just the presence of one.
class ChangeListener : public CmObject
{
public:
    void onChanged(CmObject*, int32_t message) override { codes.push_back(message); }
    std::vector<int32_t> codes;
};

// Passes only steps that edit cell 0. An object of another type makes the cast give null and is
// turned down, so the filter can be asked about whatever the history hands it.
class FirstCell : public CmObjectFilter
{
public:
    bool test(CmObject* item) override
    {
        auto* step = dynamic_cast<CellStep*>(item);
        return step && step->cell() == 0;
    }
};

// The branch option belongs to no single history: it is set by a free function and outlives a
// test. It is therefore switched off both before and after each test, or a test that turns it on
// would change the next one.
class EditHistory : public shelltest::ShellTest
{
protected:
    void SetUp() override
    {
        UpdateHandler::instance();
        setUndoBranches(false);
    }
    void TearDown() override { setUndoBranches(false); }
    // Each call writes the next counter value into the cell, so the document tells which record
    // was the last one done: three calls with the default cell leave document[1] at 3. A failed
    // assertion in here ends only this helper, and the calling test runs on.
    void record(const char* title, int cell = 1)
    {
        // The gap keeps successive edits of one cell apart. Edits of the same cell that follow
        // quickly are merged into one step, and the row counts below rely on one step per call.
        clock.advance(1000);
        IPtr<GAction> action = IPtr<GAction>::adopt(actiontest::newCellAction(document, cell, ++counter));
        ASSERT_TRUE(history->performAction(action, String(title).text16()));
    }
    // A user pressing the button or switch of the value.
    void press(GActionProcessorController& controller, int32_t tag, int32_t value = 1)
    {
        // A value can be absent, as the filter list is while no filter is registered. The
        // assertion then leaves before the null pointer is used.
        UValue* button = controller.findValue(tag);
        ASSERT_NE(button, nullptr);
        button->setInt(value, true);
    }
    // Takes the column before the row. The tests read the number in column 0, the title in 1, the
    // state in 3 and the details in 4.
    std::string cell(GActionProcessorDef& rows, int32_t column, int32_t row)
    {
        String text;
        rows.getCellText(column, row, text);
        return text.text8();
    }

    // Members are built in this order, so the clock is in place before the history exists and goes
    // only after it.
    actiontest::InstalledClock clock;
    IPtr<GActionProcessor> history = IPtr<GActionProcessor>::adopt(new GActionProcessor());
    Document document{};
    int counter = 0;
};

TEST_F(EditHistory, ClickingRowsMovesTheLineStepByStep)
{
    record("a");
    record("b");
    record("c");
    IPtr<GActionProcessorController> controller =
        IPtr<GActionProcessorController>::adopt(new GActionProcessorController(history));
    IPtr<GActionProcessorDef> rows = IPtr<GActionProcessorDef>::adopt(new GActionProcessorDef(controller));
    // Three actions give four rows. The extra last row is the place to click when everything is to
    // be done, since a click puts the line above the clicked row.
    ASSERT_EQ(rows->countRows(), 4);
    // The execution row is the index of the last done action: 2 with all three done, -1 with none.
    EXPECT_EQ(rows->getExecutionRow(), 2);
    EXPECT_EQ(cell(*rows, 0, 0), "1");
    EXPECT_EQ(cell(*rows, 1, 1), "b");
    EXPECT_EQ(cell(*rows, 3, 2), "Executed");

    rows->cellHit(0, 1, true);
    EXPECT_EQ(history->getUndoAction(), nullptr);
    EXPECT_EQ(rows->getExecutionRow(), -1);
    EXPECT_EQ(cell(*rows, 3, 0), "Undone");
    EXPECT_EQ(document, (Document{}));
    // Row 3 lies below the last action, so the line moves from -1 to 2 and all three steps are
    // redone. The third record wrote 3, which is what cell 1 holds again.
    rows->cellHit(3, 1, true);
    EXPECT_EQ(rows->getExecutionRow(), 2);
    EXPECT_EQ(document[1], 3);
    EXPECT_FALSE(rows->moveExecutionLineTo(3)) << "the row below the line does nothing";
    rows->cellHit(1, 1, false);
    EXPECT_EQ(rows->getExecutionRow(), 2) << "a cell activated from the keyboard does not move the line";
}

// The key handler and the controller's buttons work on one history, so the row read from the list
// follows both. Two Up keys take the line from 1 to 0 to -1, and two redo presses bring it back to
// 1.
TEST_F(EditHistory, ArrowKeysAndButtonsUndoAndRedoOneStep)
{
    record("a");
    record("b");
    IPtr<GActionProcessorController> controller =
        IPtr<GActionProcessorController>::adopt(new GActionProcessorController(history));
    IPtr<GActionProcessorDef> rows = IPtr<GActionProcessorDef>::adopt(new GActionProcessorDef(controller));
    EXPECT_TRUE(rows->handleKey(UKeyCode(0, UKeyType::kUp, 0)));
    EXPECT_EQ(rows->getExecutionRow(), 0);
    EXPECT_TRUE(rows->handleKey(UKeyCode(0, UKeyType::kUp, 0)));
    EXPECT_EQ(rows->getExecutionRow(), -1);
    press(*controller, GActionProcessorController::kPerformRedo);
    EXPECT_EQ(rows->getExecutionRow(), 0);
    press(*controller, GActionProcessorController::kPerformRedo);
    EXPECT_EQ(rows->getExecutionRow(), 1);
    // The line is back at 1, so there is a step to undo. Only the Shift modifier makes the key go
    // unhandled.
    EXPECT_FALSE(rows->handleKey(UKeyCode(0, UKeyType::kUp, UModifier::kShift)));
}

TEST_F(EditHistory, SelectedBranchIsShownWithoutTheLineUntilActivated)
{
    setUndoBranches(true);
    record("a");
    record("b");
    // Undoing b before recording c makes two branches that share a: position 0 is a, b and
    // position 1 is a, c, the current one. Row 0 is where they part, hence the "Br: 2" in its
    // state.
    history->undo();
    record("c");
    IPtr<GActionProcessorController> controller =
        IPtr<GActionProcessorController>::adopt(new GActionProcessorController(history));
    IPtr<GActionProcessorDef> rows = IPtr<GActionProcessorDef>::adopt(new GActionProcessorDef(controller));
    IPtr<ChangeListener> listener = IPtr<ChangeListener>::adopt(new ChangeListener());
    FObject::addDependent(static_cast<FObject*>(controller.get()), listener.get());
    EXPECT_EQ(cell(*rows, 3, 0), "Executed - Br: 2");
    EXPECT_FALSE(controller->findValue(GActionProcessorController::kActivateSelected)->isEnabled());
    // Selecting only changes what the list shows. Row 1 now reads b, which is still undone, and
    // the line can't be moved until the selection is activated or dropped.
    controller->setSelectedPosition(0);
    EXPECT_EQ(listener->codes, (std::vector<int32_t>{GActionProcessorController::kSelectionChanged}));
    EXPECT_TRUE(controller->findValue(GActionProcessorController::kActivateSelected)->isEnabled());
    EXPECT_EQ(cell(*rows, 1, 1), "b");
    EXPECT_EQ(cell(*rows, 3, 1), "Undone");
    EXPECT_FALSE(controller->isLinePositionable());
    EXPECT_FALSE(rows->moveExecutionLineTo(0));
    // Activating makes the selected branch the current one and carries it out to its end, so b is
    // the action to undo. The selection then returns to -1, meaning that none is pending.
    press(*controller, GActionProcessorController::kActivateSelected);
    EXPECT_EQ(controller->getSelectedPosition(), -1);
    EXPECT_EQ(history->getCurrentPosition(), 0);
    EXPECT_EQ(String(history->getUndoAction()->getTitle()).text8(), std::string("b"));
    // The listener is declared last and so released first. The dependency is ended here while both
    // objects still exist.
    FObject::removeDependent(static_cast<FObject*>(controller.get()), listener.get());
}

// Branch numbers are given again after a removal from the history: a selection kept as a number
// would name another branch, or none, and block the execution line.
TEST_F(EditHistory, PendingSelectionIsDroppedWhenTheHistoryLosesSteps)
{
    setUndoBranches(true);
    record("a");
    // Each undo goes back to the empty start, so a, b, c and d become four branches of one step
    // each, at positions 0 to 3, with d current. Only b edits cell 0, which lets the filter below
    // remove exactly that one.
    history->undo();
    record("b", 0);
    history->undo();
    record("c");
    history->undo();
    record("d");
    IPtr<GActionProcessorController> controller =
        IPtr<GActionProcessorController>::adopt(new GActionProcessorController(history));
    ASSERT_EQ(history->countPositions(), 4);
    ASSERT_EQ(history->getCurrentPosition(), 3);
    controller->setSelectedPosition(1);
    ASSERT_FALSE(controller->isLinePositionable());

    FirstCell stepsOfB;
    ASSERT_TRUE(history->removeTargets(&stepsOfB));
    ASSERT_EQ(history->countPositions(), 3);
    // With b gone, position 1 belongs to c. A selection still holding 1 would make the press below
    // activate c instead of leaving d in place.
    EXPECT_EQ(controller->getSelectedPosition(), -1) << "the selected branch is gone";
    EXPECT_TRUE(controller->isLinePositionable());
    EXPECT_FALSE(controller->findValue(GActionProcessorController::kActivateSelected)->isEnabled());
    press(*controller, GActionProcessorController::kActivateSelected);
    EXPECT_EQ(String(history->getUndoAction()->getTitle()).text8(), std::string("d"))
        << "no other branch was activated in its place";
}

TEST_F(EditHistory, SwitchingBranchesOffAsksAndCancelKeepsThemOn)
{
    setUndoBranches(true);
    record("a");
    history->undo();
    record("b");
    IPtr<GActionProcessorController> controller =
        IPtr<GActionProcessorController>::adopt(new GActionProcessorController(history));
    EXPECT_EQ(controller->findValue(GActionProcessorController::kBranchesEnabled)->getInt(), 1);
    EXPECT_TRUE(controller->findValue(GActionProcessorController::kRemoveInactive)->isEnabled());
    // The key is queued before the press because the question takes its answer while the press is
    // still running. An empty queue afterwards shows that the key was used up.
    pressKey(kVkEscape);
    press(*controller, GActionProcessorController::kBranchesEnabled, 0);
    EXPECT_EQ(display().countPendingEvents(), 0) << "the question was asked";
    EXPECT_TRUE(getUndoBranches());
    // The press wrote 0 into the value, so reading 1 shows that cancelling also puts the switch
    // itself back.
    EXPECT_EQ(controller->findValue(GActionProcessorController::kBranchesEnabled)->getInt(), 1);
    EXPECT_EQ(history->countPositions(), 2);

    pressKey(kVkReturn);
    press(*controller, GActionProcessorController::kRemoveInactive);
    EXPECT_EQ(history->countPositions(), 1);
    EXPECT_FALSE(controller->findValue(GActionProcessorController::kRemoveInactive)->isEnabled());
    press(*controller, GActionProcessorController::kRemoveInactive);
    EXPECT_EQ(display().countPendingEvents(), 0) << "one branch: no question was waiting for a key";
    press(*controller, GActionProcessorController::kBranchesEnabled, 0);
    EXPECT_FALSE(getUndoBranches()) << "without branches anywhere it switches off at once";
}

TEST_F(EditHistory, FiltersAreOfferedOnlyWhenRegisteredAndRestrictTheRows)
{
    IPtr<GActionProcessorController> plain =
        IPtr<GActionProcessorController>::adopt(new GActionProcessorController(history));
    // Registered filters are shared by the whole program and this test adds one that stays, so the
    // first check compares with the count instead of expecting none.
    const bool hadFilters = countActionFilters() > 0;
    EXPECT_EQ(plain->testCondition("hasFilters"), hadFilters);
    if (!hadFilters) {
        EXPECT_EQ(plain->findValue(GActionProcessorController::kFilterList), nullptr);
    }

    record("x", 0);
    record("y", 1);
    record("z", 0);
    // Declared before the controller that is given its address, so it outlives it. A controller
    // made with a fixed filter offers no choice of filters, whatever is registered.
    FirstCell fixed;
    IPtr<GActionProcessorController> controller =
        IPtr<GActionProcessorController>::adopt(new GActionProcessorController(history, &fixed));
    EXPECT_FALSE(controller->testCondition("hasFilters"));
    IPtr<GActionProcessorDef> rows = IPtr<GActionProcessorDef>::adopt(new GActionProcessorDef(controller));
    // Only x and z edit cell 0, which makes two rows and the extra last one.
    ASSERT_EQ(rows->countRows(), 3);
    EXPECT_EQ(cell(*rows, 1, 1), "z");
    // The newest step z passes the filter, so it alone is undone. The hidden y stays done and is
    // next to undo.
    press(*controller, GActionProcessorController::kPerformUndo);
    EXPECT_EQ(String(history->getUndoAction()->getTitle()).text8(), std::string("y"));

    registerActionFilter(new FirstCell(), true, ConstString("First cell"));
    IPtr<GActionProcessorController> offering =
        IPtr<GActionProcessorController>::adopt(new GActionProcessorController(history));
    EXPECT_TRUE(offering->testCondition("hasFilters"));
    UValue* list = offering->findValue(GActionProcessorController::kFilterList);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(offering->getActiveFilter(), nullptr);
    list->setInt(countActionFilters(), true);
    EXPECT_NE(offering->getActiveFilter(), nullptr);
}

TEST_F(EditHistory, EditedDetailsBecomeTheDescription)
{
    record("a");
    IPtr<GActionProcessorController> controller =
        IPtr<GActionProcessorController>::adopt(new GActionProcessorController(history));
    IPtr<GActionProcessorDef> rows = IPtr<GActionProcessorDef>::adopt(new GActionProcessorDef(controller));
    EXPECT_EQ(cell(*rows, 4, 0), "cell 1 = 1");
    rows->setRowDetails(0, u"my note");
    EXPECT_EQ(cell(*rows, 4, 0), "my note");
    // An empty text removes the note, and the text made from the step itself shows again: cell 1,
    // value 1.
    rows->setRowDetails(0, u"");
    EXPECT_EQ(cell(*rows, 4, 0), "cell 1 = 1");
    FMessage compare("ModelCompare");
    compare.setObject("Model", history, false);
    EXPECT_EQ(controller->notify(&compare), 1);
}

} // namespace
} // namespace vorn
