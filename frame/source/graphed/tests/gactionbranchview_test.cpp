// Tests of the branch view's layout and choice: a chain is one row, a fork adds a row below the
// blob it leaves, filtered actions leave their successor marked as skipping them, and clicks and
// keys select and activate branches.
#include "graphed/gactionbranchview.h"

#include "base/updatehandler.h"
#include "graphed/gactioneditor.h"
#include "graphed/gactionprocessor.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/graphics/udibitmap.h"
#include "gui/menus/tests/actiontesting.h"
#include "gui/os/oswindow.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/skin/uiwizard.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace vorn {
namespace {

using actiontest::CellStep;
using actiontest::Document;

// Passes steps of cells other than number 2, which is the third, as cells count from 0. Whatever
// is not a CellStep, a whole action included, does not pass.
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
        // Without the option an action recorded after an undo would leave no second branch to lay
        // out. TearDown switches it off again, since it is shared beyond this fixture.
        setUndoBranches(true);
    }
    void TearDown() override { setUndoBranches(false); }
    // The result is a plain pointer whose action is kept alive by the history; the tests use it as
    // the key for findBlob.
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
    // The view is in no window here, so the test asks for the layout itself before looking up rows
    // and blobs.
    view->buildLayout();
    ASSERT_EQ(view->countRows(), 1);
    EXPECT_EQ(view->getRowPosition(0), 0);
    // One chain fills row 0; a row past the last one has no position.
    EXPECT_EQ(view->getRowPosition(1), GActionBranchView::kNoPosition);
    ASSERT_NE(view->findBlob(c), nullptr);
    EXPECT_EQ(view->findBlob(a)->column, 0);
    EXPECT_EQ(view->findBlob(c)->column, 2);
    EXPECT_EQ(view->getLargestColumn(), 2);
    // Columns are 33 wide, so column 2 runs from 66 to 99; row 1 is 20 high and runs from 40 to
    // 60. The rectangle depends on row and column alone, not on the layout, which has no row 1
    // here.
    EXPECT_EQ(GActionBranchView::cellRect(1, 2), URect(66, 40, 99, 60));
}

// b keeps row 0 as the older branch and d gets row 1. Both follow a in column 0, so both stand in
// column 1.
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
    // A selected position of -1 stands for the current branch, here row 1, rather than for no
    // selection.
    ASSERT_TRUE(view->selectAt(UPoint(5, 500), false));
    EXPECT_EQ(controller->getSelectedPosition(), -1) << "below the last row is the last row: the current branch";
    // With true the click also activates: d is undone and b redone, and branch 0 becomes current.
    view->selectAt(UPoint(5, 5), true);
    EXPECT_EQ(history->getUndoAction(), b);
    EXPECT_EQ(history->getCurrentPosition(), 0);
}

// The selection starts at -1, the current branch on row 1. A key that cannot move it further is
// still reported as handled, and the history stays at d until Return.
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

// The action of cell 2 gets no column, so c moves up from column 2 to column 1 and carries the
// mark that something before it was left out.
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

// A history far deeper than the stack allows for one frame per action: the layout walks it and
// lets it go without recursing along the chain, also where filtered actions take no place.
TEST_F(BranchView, AVeryLongHistoryIsLaidOutAndReleased)
{
    // The length is odd so that the last index, 200000, is even: odd indexes hold cell 2 and even
    // ones cell 0, and the last action directly follows a filtered one.
    constexpr int kLength = 200001;
    GAction* first = record(0);
    for (int i = 1; i < kLength - 1; ++i)
        record(i % 2 == 1 ? 2 : 0);
    GAction* last = record(0);
    {
        // The block ends the first view and controller before the filtered pair is built, so
        // letting go of a long layout is exercised here as well.
        IPtr<GActionProcessorController> controller =
            IPtr<GActionProcessorController>::adopt(new GActionProcessorController(history));
        IPtr<GActionBranchView> view = IPtr<GActionBranchView>::adopt(new GActionBranchView(controller));
        view->buildLayout();
        EXPECT_EQ(view->countRows(), 1);
        ASSERT_NE(view->findBlob(last), nullptr);
        EXPECT_EQ(view->findBlob(first)->column, 0);
        EXPECT_EQ(view->findBlob(last)->column, kLength - 1);
        EXPECT_EQ(view->getLargestColumn(), kLength - 1);
    }
    SecondCellOut filter;
    IPtr<GActionProcessorController> controller =
        IPtr<GActionProcessorController>::adopt(new GActionProcessorController(history, &filter));
    IPtr<GActionBranchView> view = IPtr<GActionBranchView>::adopt(new GActionBranchView(controller));
    view->buildLayout();
    ASSERT_NE(view->findBlob(last), nullptr);
    // 100000 of the 200001 actions are filtered out. The 100001 left fill columns 0 to 100000, and
    // (200001 - 1) / 2 gives that last column.
    EXPECT_EQ(view->findBlob(last)->column, (kLength - 1) / 2) << "every action of cell 2 takes no place";
    EXPECT_TRUE(view->findBlob(last)->skipped);
    EXPECT_FALSE(view->findBlob(first)->skipped);
}

// The four blob pictures, each one plain colour.
class BlobPictures : public ISkinResources
{
public:
    // Each picture has its own colour, so one pixel tells which was drawn. The blobs are 22 wide
    // in a cell of 33, which leaves room on the left for the incoming line and the 7 by 7 square.
    BlobPictures()
    {
        add("bmExecutedActionBlob", 0xC00000, 22, 18);
        add("bmUndoneActionBlob", 0x0000C0, 22, 18);
        add("bmExecutedSkippedActionBlob", 0x00C000, 7, 7);
        add("bmUndoneSkippedActionBlob", 0xC0C000, 7, 7);
    }
    // The bitmap stays owned by the map; a name that is absent, or was erased by a test, gives
    // null.
    UBitmap* findBitmap(const char* name) override
    {
        auto it = pictures.find(name);
        return it == pictures.end() ? nullptr : it->second.get();
    }
    UBitmapCollection* findBitmapCollection(const char*) override { return nullptr; }

    std::map<std::string, IPtr<UDIBitmap>> pictures;

private:
    void add(const char* name, uint32_t colour, int32_t width, int32_t height)
    {
        IPtr<UDIBitmap> picture = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(width, height), 32));
        picture->fill(UColor(colour));
        pictures[name] = picture;
    }
};

// These must match the colours given to the pictures above. kLine has no picture behind it: it is
// the colour expected of the lines the view draws itself.
constexpr uint32_t kExecuted = 0xC00000;
constexpr uint32_t kUndone = 0x0000C0;
constexpr uint32_t kExecutedSkipped = 0x00C000;
constexpr uint32_t kLine = 0x404040;

class BranchViewDrawing : public shelltest::ShellTest
{
protected:
    void SetUp() override
    {
        UpdateHandler::instance();
        setUndoBranches(true);
        UIWizard::getGlobal()->setSkinResources(&pictures);
    }
    void TearDown() override
    {
        // The wizard is global while the pictures are a member of the fixture, so it must let go
        // of them before the fixture ends.
        UIWizard::getGlobal()->setSkinResources(nullptr);
        // Null when the test ended without calling show.
        if (window_)
            window_->cancel();
        setUndoBranches(false);
    }
    GAction* record(int cell = 0)
    {
        clock.advance(1000);
        IPtr<GAction> action = IPtr<GAction>::adopt(actiontest::newCellAction(document, cell, ++counter));
        EXPECT_TRUE(history->performAction(action));
        return action;
    }
    // The branch view of the history in a window of its own.
    GActionBranchView* show(CmObjectFilter* filter = nullptr)
    {
        // The fixture holds its own reference to the controller, while view and window are kept as
        // plain pointers and the window is cancelled in TearDown.
        controller_ = IPtr<GActionProcessorController>::adopt(new GActionProcessorController(history, filter));
        view_ = new GActionBranchView(controller_);
        window_ = new UWindow(URect(100, 100, 400, 300), ConstString("Branches"));
        window_->addView(view_);
        EXPECT_TRUE(window_->open());
        return view_;
    }
    uint32_t pixelAt(int32_t x, int32_t y)
    {
        // Pending work is carried out first and the window is then redrawn, so the pixel shows the
        // state after the latest change and not an earlier picture. The function called here is
        // not the member controller_.
        controller().flushDeferred();
        window_->redraw();
        return painttest::viewPixel(view_, x, y);
    }
    // A corner of the blob picture of the cell, away from its number.
    uint32_t pictureAt(int32_t row, int32_t column)
    {
        const URect cell = GActionBranchView::cellRect(row, column);
        return pixelAt(cell.right - 2, cell.top + 2);
    }

    BlobPictures pictures;
    actiontest::InstalledClock clock;
    IPtr<GActionProcessor> history = IPtr<GActionProcessor>::adopt(new GActionProcessor());
    Document document{};
    int counter = 0;
    IPtr<GActionProcessorController> controller_;
    GActionBranchView* view_ = nullptr;
    UWindow* window_ = nullptr;
};

TEST_F(BranchViewDrawing, AChainIsOneRowOfDoneAndUndoneBlobsJoinedByLines)
{
    record();
    record();
    record();
    ASSERT_TRUE(history->undo());
    show();
    EXPECT_EQ(pictureAt(0, 0), kExecuted);
    EXPECT_EQ(pictureAt(0, 1), kExecuted);
    EXPECT_EQ(pictureAt(0, 2), kUndone);
    const URect second = GActionBranchView::cellRect(0, 1);
    // Three pixels into the cell lies left of the blob, and ten down is the middle of the cell's
    // height of 20, where the line from the blob before arrives.
    EXPECT_EQ(pixelAt(second.left + 3, second.top + 10), kLine) << "the incoming line";
}

TEST_F(BranchViewDrawing, AForkRunsItsLineDownFromTheBlobItLeaves)
{
    record();
    record();
    ASSERT_TRUE(history->undo());
    record();
    show();
    EXPECT_EQ(pictureAt(0, 1), kUndone) << "b, undone";
    EXPECT_EQ(pictureAt(1, 1), kExecuted) << "d, below b's column";
    const URect first = GActionBranchView::cellRect(0, 0);
    // Half the picture's width of 22 in from the right edge is 11, so the line is expected below
    // the middle of a's blob. Height 30 is above row 1, which starts at 40.
    EXPECT_EQ(pixelAt(first.right - 11, 30), kLine) << "down from a's blob between the rows";
    const URect d = GActionBranchView::cellRect(1, 1);
    EXPECT_EQ(pixelAt(d.left + 3, d.top + 10), kLine) << "then right to d";

    // The current branch's row is marked; a selected other branch gets its own colour.
    EXPECT_EQ(pixelAt(200, d.top - 2), 0xC8D8F0u);
    // At x 200 the probe is far right of the two columns, which end at 66, so it meets just the
    // row's background. The current row's colour begins above its cell, at 38, and must stay when
    // another branch is selected.
    controller_->setSelectedPosition(0);
    EXPECT_EQ(pixelAt(200, first.top + 1), 0xE8E0B0u);
    EXPECT_EQ(pixelAt(200, d.top - 2), 0xC8D8F0u);
}

TEST_F(BranchViewDrawing, ASkippedActionLeavesASquareBeforeItsSuccessor)
{
    record(0);
    record(2);
    record(1);
    SecondCellOut filter;
    show(&filter);
    EXPECT_EQ(pictureAt(0, 1), kExecuted);
    const URect c = GActionBranchView::cellRect(0, 1);
    // The 7 by 7 square sits in the strip left of c's blob. Its colour follows the state of the
    // action left out, not that of c.
    EXPECT_EQ(pixelAt(c.left + 5, c.top + 9), kExecutedSkipped) << "the filtered action before was done";
}

TEST_F(BranchViewDrawing, WithoutTheSkinPicturesNothingIsDrawn)
{
    record();
    show();
    const uint32_t drawn = pictureAt(0, 0);
    // Makes sure the blob is drawn while the four pictures are there; otherwise the last check
    // would pass without proving anything.
    ASSERT_EQ(drawn, kExecuted);
    // The erased picture is one this history has no use for, with its single done action, yet its
    // absence must stop the drawing altogether.
    pictures.pictures.erase("bmUndoneSkippedActionBlob");
    // Erasing from the map tells the view nothing, so it has to be marked for drawing by hand.
    view_->invalidate();
    EXPECT_NE(pictureAt(0, 0), kExecuted);
}

} // namespace
} // namespace vorn
