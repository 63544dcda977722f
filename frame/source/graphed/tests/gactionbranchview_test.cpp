// Tests of the branch view's layout and choice: a chain is one row, a fork adds a row below the
// blob it leaves, filtered actions leave their successor marked as skipping them, and clicks and
// keys select and activate branches.
#include "graphed/gactionbranchview.h"

#include "base/updatehandler.h"
#include "graphed/gactioneditor.h"
#include "graphed/gactionprocessor.h"
#include "gui/app/ukeycode.h"
#include "gui/menus/tests/actiontesting.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

using actiontest::CellStep;
using actiontest::Document;

class SecondCellOut : public CmObjectFilter
{
public:
    bool test(CmObject* item) override
    {
        auto* step = dynamic_cast<CellStep*>(item);
        return step && step->cell() != 2;
    }
};

class BranchView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UpdateHandler::instance();
        setUndoBranches(true);
    }
    void TearDown() override { setUndoBranches(false); }
    GAction* record(int cell = 0)
    {
        clock.advance(1000);
        IPtr<GAction> action = IPtr<GAction>::adopt(actiontest::newCellAction(document, cell, ++counter));
        EXPECT_TRUE(history->performAction(action));
        return action;
    }

    actiontest::InstalledClock clock;
    IPtr<GActionProcessor> history = IPtr<GActionProcessor>::adopt(new GActionProcessor());
    Document document{};
    int counter = 0;
};

TEST_F(BranchView, ChainIsOneRowOfConsecutiveColumns)
{
    GAction* a = record();
    record();
    GAction* c = record();
    IPtr<GActionProcessorController> controller =
        IPtr<GActionProcessorController>::adopt(new GActionProcessorController(history));
    IPtr<GActionBranchView> view = IPtr<GActionBranchView>::adopt(new GActionBranchView(controller));
    view->buildLayout();
    ASSERT_EQ(view->countRows(), 1);
    EXPECT_EQ(view->getRowPosition(0), 0);
    EXPECT_EQ(view->getRowPosition(1), GActionBranchView::kNoPosition);
    ASSERT_NE(view->findBlob(c), nullptr);
    EXPECT_EQ(view->findBlob(a)->column, 0);
    EXPECT_EQ(view->findBlob(c)->column, 2);
    EXPECT_EQ(view->getLargestColumn(), 2);
    EXPECT_EQ(GActionBranchView::cellRect(1, 2), URect(66, 40, 99, 60));
}

TEST_F(BranchView, ForkAddsARowBelowAndClicksSelectAndActivate)
{
    record();
    GAction* b = record();
    history->undo();
    GAction* d = record();
    IPtr<GActionProcessorController> controller =
        IPtr<GActionProcessorController>::adopt(new GActionProcessorController(history));
    IPtr<GActionBranchView> view = IPtr<GActionBranchView>::adopt(new GActionBranchView(controller));
    view->buildLayout();
    ASSERT_EQ(view->countRows(), 2);
    EXPECT_EQ(view->findBlob(b)->row, 0);
    EXPECT_EQ(view->findBlob(d)->row, 1);
    EXPECT_EQ(view->findBlob(d)->column, 1);
    EXPECT_EQ(view->getRowPosition(1), 1);
    EXPECT_EQ(history->getCurrentPosition(), 1);

    ASSERT_TRUE(view->selectAt(UPoint(5, 5), false));
    EXPECT_EQ(controller->getSelectedPosition(), 0);
    EXPECT_EQ(history->getUndoAction(), d) << "a single click does not move the history";
    ASSERT_TRUE(view->selectAt(UPoint(5, 500), false));
    EXPECT_EQ(controller->getSelectedPosition(), -1) << "below the last row is the last row: the current branch";
    view->selectAt(UPoint(5, 5), true);
    EXPECT_EQ(history->getUndoAction(), b);
    EXPECT_EQ(history->getCurrentPosition(), 0);
}

TEST_F(BranchView, ArrowKeysMoveTheSelectionAndReturnActivatesIt)
{
    record();
    record();
    history->undo();
    GAction* d = record();
    IPtr<GActionProcessorController> controller =
        IPtr<GActionProcessorController>::adopt(new GActionProcessorController(history));
    IPtr<GActionBranchView> view = IPtr<GActionBranchView>::adopt(new GActionBranchView(controller));
    view->buildLayout();
    EXPECT_TRUE(view->keyDown(UKeyCode(0, UKeyType::kDown, 0)));
    EXPECT_EQ(controller->getSelectedPosition(), -1) << "no row below the last";
    EXPECT_TRUE(view->keyDown(UKeyCode(0, UKeyType::kUp, 0)));
    EXPECT_EQ(controller->getSelectedPosition(), 0);
    EXPECT_TRUE(view->keyDown(UKeyCode(0, UKeyType::kUp, 0)));
    EXPECT_EQ(controller->getSelectedPosition(), 0) << "Up on the first row keeps it";
    EXPECT_EQ(history->getUndoAction(), d);
    EXPECT_TRUE(view->keyDown(UKeyCode(0, UKeyType::kReturn, 0)));
    EXPECT_EQ(history->getCurrentPosition(), 0);
}

TEST_F(BranchView, FilteredActionsTakeNoPlaceAndMarkTheirSuccessor)
{
    GAction* a = record(0);
    record(2);
    GAction* c = record(1);
    SecondCellOut filter;
    IPtr<GActionProcessorController> controller =
        IPtr<GActionProcessorController>::adopt(new GActionProcessorController(history, &filter));
    IPtr<GActionBranchView> view = IPtr<GActionBranchView>::adopt(new GActionBranchView(controller));
    view->buildLayout();
    ASSERT_NE(view->findBlob(c), nullptr);
    EXPECT_EQ(view->findBlob(a)->column, 0);
    EXPECT_EQ(view->findBlob(c)->column, 1);
    EXPECT_TRUE(view->findBlob(c)->skipped);
    EXPECT_FALSE(view->findBlob(a)->skipped);
}

} // namespace
} // namespace vorn
