// Tests of UMatrixClient as a user drives it: clicks with Shift and Control, drag selection, keys,
// the in-place editor walk, focus cells, messages, cell geometry and the painted rows.
#include "gui/matrix/tests/matrixtesting.h"

#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "gui/menus/gcommand.h"

namespace vorn::matrixtest {
namespace {

// Plays mouse, key and message input into the client of a list and compares the selection, the
// focus cell and the calls that RecordingDef, the list's definition, has logged. makeView() puts a
// new list behind view_, client() and def_; its rows are 18 high and the visible area is 200 wide,
// which is where the pixel positions in the tests come from. An editor that reports a change is
// removed through a posted message, so a test that expects it gone has to deliver the posted
// messages first.
class MatrixClient : public MatrixTest
{
protected:
    // Opens the first cell's editor with a click and lets it take its text, which asks for its
    // removal later; then leaves it with the step, which opens another cell's editor, given in
    // `second`: the first editor's removal must leave that one open.
    template <class Leave>
    void leaveAnEditorForTheNext(Leave leave, UView*& second)
    {
        makeView(UMatrixView::kFocusCell, 3);
        def_->editableColumns = {0, 1};
        def_->opensEditors = true;
        clickCell(0, 0);
        // The reference keeps the first editor's memory taken, so the second cannot be given the
        // same address and the comparison below stays valid.
        IPtr<UView> first(view_->getEditControl());
        ASSERT_NE(first.get(), nullptr);
        // The removal is only posted here; leave() therefore opens the second editor with the
        // removal of the first still waiting.
        first->changed(kMsgChanged);
        leave();
        second = view_->getEditControl();
        ASSERT_NE(second, nullptr);
        ASSERT_NE(second, first.get());
        FMessenger::instance()->deliverPostedMessages();
        EXPECT_EQ(view_->getEditControl(), second) << "the first editor's removal does not close the second";
    }
};

constexpr uint64_t kRows = UMatrixView::kRowSelection;

TEST_F(MatrixClient, ClickSelectsTheRowAfterTellingTheDefinition)
{
    makeView(kRows, 8);
    clickCell(1, 2);
    EXPECT_EQ(selectedRows(), (std::vector<int32_t>{2}));
    ASSERT_FALSE(def_->hits.empty());
    EXPECT_EQ(def_->hits[0].column, 1);
    EXPECT_EQ(def_->hits[0].row, 2);
    EXPECT_TRUE(def_->hits[0].flag);
    ASSERT_GE(def_->log.size(), 2u);
    EXPECT_EQ(def_->log[0], "hit") << "the definition hears the click before the selection changes";
    EXPECT_EQ(view_->getFocusColumn(), 1);
    EXPECT_EQ(view_->getFocusRow(), 2);
    clickCell(0, 5);
    EXPECT_EQ(selectedRows(), (std::vector<int32_t>{5}));
}

TEST_F(MatrixClient, ClickBelowTheRowsHitsNoCellAndClearsWithKeepStyle)
{
    makeView(kRows | UMatrixView::kKeepOnClick, 3);
    clickCell(0, 1);
    def_->hits.clear();
    // Three rows of 18 end at y = 54, so y = 150 hits no cell and is reported as column -1, row
    // -1.
    press(client(), UPoint(30, 150));
    ASSERT_EQ(def_->hits.size(), 1u);
    EXPECT_EQ(def_->hits[0].column, -1);
    EXPECT_EQ(def_->hits[0].row, -1);
    ASSERT_FALSE(def_->edits.empty());
    EXPECT_EQ(def_->edits.back().row, -1);
    EXPECT_TRUE(selectedRows().empty());
}

TEST_F(MatrixClient, ShiftClickSelectsFromTheAnchor)
{
    makeView(kRows, 12);
    withModifier(vk::kShift, UModifier::kShift, [&] { clickCell(0, 5); });
    EXPECT_EQ(selectedRows(), (std::vector<int32_t>{5})) << "without an anchor it is a plain click";
    // The plain click sets the anchor at row 3, and Shift clicks leave it there: 7 gives rows 3 to
    // 7, then 1 gives 1 to 3, with 4 to 7 let go.
    clickCell(0, 3);
    withModifier(vk::kShift, UModifier::kShift, [&] { clickCell(0, 7); });
    EXPECT_EQ(selectedRows(), (std::vector<int32_t>{3, 4, 5, 6, 7}));
    withModifier(vk::kShift, UModifier::kShift, [&] { clickCell(0, 1); });
    EXPECT_EQ(selectedRows(), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(MatrixClient, ControlClickTogglesRows)
{
    makeView(kRows, 6);
    clickCell(0, 1);
    withModifier(vk::kControl, UModifier::kCtrl, [&] { clickCell(0, 4); });
    EXPECT_EQ(selectedRows(), (std::vector<int32_t>{1, 4}));
    withModifier(vk::kControl, UModifier::kCtrl, [&] { clickCell(0, 1); });
    EXPECT_EQ(selectedRows(), (std::vector<int32_t>{4}));
}

TEST_F(MatrixClient, ControlClickKeepsTheOnlyRowOfANeverEmptySingleList)
{
    makeView(kRows | UMatrixView::kSingleSelection | UMatrixView::kNeverEmpty, 5);
    EXPECT_EQ(selectedRows(), (std::vector<int32_t>{0})) << "the first rows select row 0";
    // Toggling would empty the selection, which kNeverEmpty forbids, so row 0 stays; on row 3 the
    // same click moves the single selection instead.
    withModifier(vk::kControl, UModifier::kCtrl, [&] { clickCell(0, 0); });
    EXPECT_EQ(selectedRows(), (std::vector<int32_t>{0}));
    withModifier(vk::kControl, UModifier::kCtrl, [&] { clickCell(0, 3); });
    EXPECT_EQ(selectedRows(), (std::vector<int32_t>{3}));
}

TEST_F(MatrixClient, DraggingDownAndBackLeavesTheRowsFromThePress)
{
    makeView(kRows, 9);
    // The drag reaches row 6 and returns to row 4: the selection is the span from the press to the
    // pointer, so 5 and 6 are dropped again.
    press(client(), cellPoint(0, 2), {moveTo(client(), cellPoint(0, 6)), moveTo(client(), cellPoint(0, 6)),
                                      moveTo(client(), cellPoint(0, 4)), moveTo(client(), cellPoint(0, 4))});
    EXPECT_EQ(selectedRows(), (std::vector<int32_t>{2, 3, 4}));
    EXPECT_FALSE(view_->isTracking());
}

TEST_F(MatrixClient, DragSelectSurvivesRowsAddedWhileItRuns)
{
    makeView(kRows, 3);
    press(client(), cellPoint(0, 0),
          {[this] {
               // The list grows from 3 to 100 rows while the button is down, so the drag has to
               // cope with rows that were not there at the press.
               view_->setRowCount(100);
               view_->scrollCellIntoView(0, 70);
               // The screen point is worked out inside the step because it depends on the
               // scrolling just done.
               display().injectMouseMove(toScreen(client(), cellPoint(0, 70)));
           },
           moveTo(client(), cellPoint(0, 70)), moveTo(client(), cellPoint(0, 66)), moveTo(client(), cellPoint(0, 66))});
    std::vector<int32_t> expected;
    for (int32_t row = 0; row <= 66; ++row)
        expected.push_back(row);
    EXPECT_EQ(selectedRows(), expected) << "the rows the drag went back over are let go";
    EXPECT_FALSE(view_->isTracking());
}

TEST_F(MatrixClient, ClickSelectsOneStyleSelectsOnlyTheClickedRow)
{
    makeView(kRows | UMatrixView::kClickSelectsOne, 6);
    view_->selectRow(1);
    view_->selectRow(2);
    clickCell(0, 4);
    EXPECT_EQ(selectedRows(), (std::vector<int32_t>{4}));
}

TEST_F(MatrixClient, UpAndDownMoveRelativeToTheSelectionAndShiftExtends)
{
    // Rows 4 to 6 are selected, and the end away from the anchor is the one that moves. With the
    // anchor at 4 that end is 6, so Up gives 5 and Down gives 7; with the anchor at 6 it is 4, so
    // Up gives 3 and Down gives 5. With Shift the span from the anchor to the moved end stays
    // selected, here 4 to 5.
    const struct
    {
        int32_t anchor;
        uint8_t key;
        bool shift;
        std::vector<int32_t> after;
    } cases[] = {
        {4, vk::kUp, false, {5}},
        {6, vk::kUp, false, {3}},
        {4, vk::kDown, false, {7}},
        {6, vk::kDown, false, {5}},
        {4, vk::kUp, true, {4, 5}},
    };
    for (const auto& c : cases) {
        makeView(kRows, 10);
        client()->takeFocus();
        for (int32_t row = 4; row <= 6; ++row)
            view_->selectRow(row);
        client()->setAnchorRow(c.anchor);
        if (c.shift)
            withModifier(vk::kShift, UModifier::kShift, [&] { typeKey(c.key); });
        else
            typeKey(c.key);
        EXPECT_EQ(selectedRows(), c.after) << "anchor " << c.anchor << " key " << int(c.key);
        window_->removeView(view_);
        view_->release();
        def_->release();
        def_ = nullptr;
    }
}

TEST_F(MatrixClient, HomeEndAndKeysOnAnEmptyList)
{
    makeView(kRows, 10);
    client()->takeFocus();
    typeKey(vk::kDown);
    EXPECT_EQ(selectedRows(), (std::vector<int32_t>{0})) << "no selection: row 0";
    EXPECT_EQ(def_->previewed, (std::vector<int32_t>{0}));
    typeKey(vk::kEnd);
    EXPECT_EQ(selectedRows(), (std::vector<int32_t>{9}));
    typeKey(vk::kHome);
    EXPECT_EQ(selectedRows(), (std::vector<int32_t>{0}));
    view_->setRowCount(0);
    // On an empty list Down still counts as handled, while Tab is passed on by returning false.
    EXPECT_TRUE(client()->keyDown(UKeyCode(0, UKeyType::kDown, 0)));
    EXPECT_FALSE(client()->keyDown(UKeyCode(0, UKeyType::kTab, 0)));
}

TEST_F(MatrixClient, NavigateCommandsActLikeKeys)
{
    makeView(kRows, 5);
    view_->selectRow(2);
    // Back under Navigate acts as Up and goes from row 2 to row 1. The second action shows that
    // the category counts: Up under Edit is answered with 0.
    auto back = IPtr<GAction>::adopt(new GAction("Navigate", "Back"));
    FMessage interpret("Interpret");
    interpret.setObject("Action", back, false);
    EXPECT_EQ(client()->notify(&interpret), 1);
    EXPECT_EQ(selectedRows(), (std::vector<int32_t>{1}));
    auto other = IPtr<GAction>::adopt(new GAction("Edit", "Up"));
    interpret.setObject("Action", other, false);
    EXPECT_EQ(client()->notify(&interpret), 0);
}

TEST_F(MatrixClient, FocusRowModeTogglesWithControlSpaceAndClicks)
{
    makeView(kRows, 5, {60, 60, 60}, UMatrixView::kFocusRow | UMatrixView::kFocusRowSelectsOne);
    client()->takeFocus();
    withModifier(vk::kControl, UModifier::kCtrl, [&] { typeKey(vk::kSpace); });
    EXPECT_EQ(selectedRows(), (std::vector<int32_t>{0})) << "the focus row starts at row 0";
    withModifier(vk::kControl, UModifier::kCtrl, [&] { typeKey(vk::kSpace); });
    EXPECT_TRUE(selectedRows().empty());
    EXPECT_EQ(view_->getFocusRow(), 0) << "the focus row stays";
    // The selection is empty here, so row 3 is selected first and the click on row 1 replaces it;
    // only a click on the row already selected turns it off.
    clickCell(0, 3);
    clickCell(0, 1);
    EXPECT_EQ(selectedRows(), (std::vector<int32_t>{1})) << "a click selects one row";
    clickCell(0, 1);
    EXPECT_TRUE(selectedRows().empty()) << "and toggles it";
}

TEST_F(MatrixClient, FocusCellMovesWithArrowsSkippingRefusedCells)
{
    makeView(UMatrixView::kFocusCell, 4);
    EXPECT_EQ(view_->getFocusColumn(), 0);
    EXPECT_EQ(view_->getFocusRow(), 0);
    client()->takeFocus();
    // The pair is column and row: only column 1 of row 0 refuses the focus, so Right goes from
    // column 0 straight to column 2.
    def_->refusedCells.insert({1, 0});
    typeKey(vk::kRight);
    EXPECT_EQ(view_->getFocusColumn(), 2);
    typeKey(vk::kRight);
    EXPECT_EQ(view_->getFocusColumn(), 0) << "right at the last column wraps to the next row";
    EXPECT_EQ(view_->getFocusRow(), 1);
    typeKey(vk::kLeft);
    EXPECT_EQ(view_->getFocusColumn(), 2);
    EXPECT_EQ(view_->getFocusRow(), 0);
    typeKey(vk::kDown);
    typeKey(vk::kDown);
    EXPECT_EQ(view_->getFocusRow(), 2);
    clickCell(1, 3);
    EXPECT_EQ(view_->getFocusColumn(), 1);
    EXPECT_EQ(view_->getFocusRow(), 3);
}

TEST_F(MatrixClient, LeftAtTheFirstColumnLeavesAndTheNextListTakesTheRow)
{
    makeView(UMatrixView::kFocusCell, 6, {60, 60, 60}, UMatrixView::kLeaveLeft);
    auto* other = new UMatrixView(URect(220, 10, 290, 190), kRows, new RecordingDef(), nullptr, -1,
                                  UMatrixView::kLeaveRight);
    other->setRowHeight(kRowHeight);
    show(other);
    other->setRowCount(10);
    client()->takeFocus();
    view_->setFocusRowAndAnchor(3);
    // kLeaveLeft makes Left at column 0 give the key up instead of wrapping, and the row's height
    // on the screen is remembered for the list that takes the focus next.
    EXPECT_FALSE(client()->keyDown(UKeyCode(0, UKeyType::kLeft, 0)));
    EXPECT_GE(UMatrixClient::getRememberedPosition(), 0);
    other->getMatrixClient()->takeFocus();
    EXPECT_EQ(other->getSelectedRow(), 3) << "the row at the same screen height";
    // Taking the focus used up the remembered position, and -1 stands for none.
    EXPECT_EQ(UMatrixClient::getRememberedPosition(), -1);
}

TEST_F(MatrixClient, TabWalksEditorsAndSkipsCellsWithout)
{
    makeView(UMatrixView::kFocusCell, 3);
    def_->editableColumns = {0, 2};
    client()->takeFocus();
    // Return opens the editor of the focus cell.
    typeKey(vk::kReturn);
    ASSERT_EQ(def_->edits.size(), 1u);
    // The flag is false for an editor opened by Return and true, further down, for one reached by
    // Tab.
    EXPECT_FALSE(def_->edits[0].flag);
    // The definition only logs the request in this test, so an editor is put in by hand to make
    // isEditing() true before Tab.
    view_->setEditControl(new UView(URect(0, 0, 10, 10), ConstString()), false);
    ASSERT_TRUE(client()->isEditing());
    EXPECT_TRUE(client()->keyDown(UKeyCode(0, UKeyType::kTab, 0)));
    EXPECT_FALSE(client()->isEditing()) << "the editor closed";
    EXPECT_EQ(view_->getFocusColumn(), 2) << "column 1 has no editor";
    EXPECT_TRUE(def_->edits.back().flag);
    view_->setEditControl(new UView(URect(0, 0, 10, 10), ConstString()), false);
    EXPECT_TRUE(client()->keyDown(UKeyCode(0, UKeyType::kTab, 0)));
    EXPECT_EQ(view_->getFocusColumn(), 0);
    EXPECT_EQ(view_->getFocusRow(), 1) << "the last column continues in the next row";
    // Column 2 of row 2 is the last cell. Tab there is still taken, but no further editor is asked
    // for and the focus stays.
    view_->setFocusRowAndAnchor(2);
    view_->setFocusColumn(2);
    view_->setEditControl(new UView(URect(0, 0, 10, 10), ConstString()), false);
    const size_t before = def_->edits.size();
    EXPECT_TRUE(client()->keyDown(UKeyCode(0, UKeyType::kTab, 0)));
    EXPECT_EQ(def_->edits.size(), before) << "the very last cell opens nothing";
    EXPECT_EQ(view_->getFocusColumn(), 2);
    EXPECT_EQ(view_->getFocusRow(), 2);
}

TEST_F(MatrixClient, TheKeypadEnterOfAKeyCommandIsLeftToItAndOpensNoEditor)
{
    makeView(UMatrixView::kFocusCell, 3);
    def_->editableColumns = {0};
    client()->takeFocus();
    GCommandManager* manager = GCommandManager::instance();
    ASSERT_NE(manager, nullptr);
    const UKeyCode enter(0, UKeyType::kEnter, 0);
    ASSERT_EQ(manager->findKeyCommand(enter), nullptr) << "no command held the key before";
    EXPECT_TRUE(client()->keyDown(enter)) << "without a command the keypad Enter edits as Return does";
    ASSERT_EQ(def_->edits.size(), 1u);
    ASSERT_TRUE(manager->assignKey("Transport", "Start", enter));
    EXPECT_FALSE(client()->keyDown(enter)) << "the key goes on to its command";
    EXPECT_TRUE(client()->keyDown(UKeyCode(u'\r', UKeyType::kReturn, 0)));
    // The key is given back before the last check. The checks since assignKey() are not fatal, so
    // a failure there does not skip this line and leave the key assigned for other tests.
    manager->unassignKey(enter);
    EXPECT_EQ(def_->edits.size(), 2u) << "only Return opened a second editor";
}

TEST_F(MatrixClient, EditOnClickOnlyInSelectedRowsWithItsStyle)
{
    // kEditSelectedOnly keeps the first click on row 2 from editing, since the row is not yet
    // selected; kEditFirstColumnAtOnce lifts this for column 0, so one click on the unselected row
    // 3 is enough.
    makeView(kRows, 4, {60, 60, 60}, UMatrixView::kEditSelectedOnly | UMatrixView::kEditFirstColumnAtOnce);
    clickCell(1, 2);
    EXPECT_TRUE(def_->edits.empty()) << "the first click only selects";
    clickCell(1, 2);
    ASSERT_EQ(def_->edits.size(), 1u);
    EXPECT_EQ(def_->edits[0].column, 1);
    clickCell(0, 3);
    EXPECT_EQ(def_->edits.size(), 2u) << "column 0 edits at once";
}

TEST_F(MatrixClient, ChangedEditorIsRemovedThroughAPostedMessage)
{
    makeView(UMatrixView::kFocusCell, 3);
    auto* editor = new UView(URect(0, 0, 10, 10), ConstString());
    view_->setEditControl(editor, false);
    EXPECT_EQ(view_->getEditControl(), editor);
    // A size change is also sent through changed(), so the client must tell the two apart and not
    // take it for finished input.
    editor->changed(UView::kMsgSizeChanged);
    controller().flushDeferred();
    EXPECT_EQ(view_->getEditControl(), editor) << "a size change keeps it";
    // The editor is the sender and still at work inside changed(), so removing it there could
    // destroy it under its own call; the removal is posted instead.
    editor->changed(kMsgChanged);
    EXPECT_EQ(view_->getEditControl(), editor) << "not inside its own notification";
    FMessenger::instance()->deliverPostedMessages();
    EXPECT_EQ(view_->getEditControl(), nullptr);
}

TEST_F(MatrixClient, AnEditorOpenedByAClickOutlivesTheChangeOfTheEditorItReplaced)
{
    // The first editor takes its text as the click leaves it (its focus goes); the click then
    // opens the next cell's editor.
    UView* second = nullptr;
    // An ASSERT in the helper ends only the helper, so the wrapper is needed to stop this test
    // before it uses second, which may still be null.
    ASSERT_NO_FATAL_FAILURE(leaveAnEditorForTheNext([&] { ASSERT_TRUE(client()->mouseDown(cellPoint(1, 0))); }, second));
    second->changed(kMsgChanged);
    FMessenger::instance()->deliverPostedMessages();
    EXPECT_EQ(view_->getEditControl(), nullptr) << "its own change closes it";
}

// Tab from an editor: the editor takes its text as it is left, then Tab opens the next
// cell's editor, which that earlier removal leaves open.
TEST_F(MatrixClient, TabFromAnEditorKeepsTheNextCellsEditor)
{
    UView* second = nullptr;
    ASSERT_NO_FATAL_FAILURE(leaveAnEditorForTheNext(
        [&] {
            EXPECT_TRUE(client()->keyDown(UKeyCode(0, UKeyType::kTab, 0)));
            EXPECT_EQ(client()->getFocusColumn(), 1);
        },
        second));
}

TEST_F(MatrixClient, CellGeometryCutsAtTheVisibleEdgeAndMissesRightOfTheColumns)
{
    makeView(kRows, 3, {60, 60});
    int32_t column = -1;
    int32_t row = -1;
    URect cell;
    // x = 70 falls in column 1, from 60 to 119, and y = 20 in row 1, from 18 to 35; the
    // rectangle's right and bottom are one past these.
    EXPECT_TRUE(client()->cellAt(UPoint(70, 20), column, row, cell));
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(cell, URect(60, 18, 120, 36));
    // The columns end at 120. A miss returns false and sets column and row to 0, which look like a
    // real cell, so callers must go by the return value.
    EXPECT_FALSE(client()->cellAt(UPoint(150, 20), column, row, cell));
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 0);
    EXPECT_FALSE(client()->cellAt(UPoint(10, 100), column, row, cell)) << "below the rows";

    makeView(kRows, 3, {150, 150});
    // Column 1 would run from 150 to 300 but is cut at the visible width of 200. Column 2 does not
    // exist, so the call for it fails.
    ASSERT_TRUE(client()->getCellRect(1, 0, cell));
    EXPECT_EQ(cell, URect(150, 0, 200, 18)) << "cut at the visible right edge";
    EXPECT_FALSE(client()->getCellRect(2, 0, cell));

    makeView(kRows, 3, {50});
    ASSERT_TRUE(client()->getCellRect(0, 0, cell));
    EXPECT_EQ(cell.right, 200) << "one visible column fills the width";
}

TEST_F(MatrixClient, ScrollingDownBringsTheRowToTheTop)
{
    makeView(kRows | UScrollView::kVerticalBar, 100);
    view_->scrollCellIntoView(0, 50);
    // The position is checked only after the deferred work has run. Row 50 then has its top at 50
    // * 18 = 900.
    controller().flushDeferred();
    URect visible;
    ASSERT_TRUE(client()->getVisibleRect(visible));
    EXPECT_EQ(visible.top, 50 * kRowHeight);
    view_->scrollCellIntoView(0, 45);
    controller().flushDeferred();
    ASSERT_TRUE(client()->getVisibleRect(visible));
    EXPECT_EQ(visible.top, 45 * kRowHeight);
}

TEST_F(MatrixClient, PageKeysTheClientLeavesScrollTheList)
{
    const struct
    {
        const char* what;
        uint64_t style;
        int32_t style2;
    } cases[] = {
        {"a list that selects no rows", UScrollView::kVerticalBar, 0},
        {"a list with a focus row", kRows | UScrollView::kVerticalBar, UMatrixView::kFocusRow},
    };
    for (const auto& c : cases) {
        makeView(c.style, 100, {60, 60, 60}, c.style2);
        client()->takeFocus();
        ASSERT_EQ(view_->getVerticalPosition(), 0) << c.what;
        EXPECT_TRUE(client()->keyDown(UKeyCode(0, UKeyType::kPageDown, 0))) << c.what;
        EXPECT_GT(view_->getVerticalPosition(), 0) << c.what;
        const int32_t down = view_->getVerticalPosition();
        EXPECT_TRUE(client()->keyDown(UKeyCode(0, UKeyType::kPageUp, 0))) << c.what;
        EXPECT_LT(view_->getVerticalPosition(), down) << c.what;
    }
}

// A list whose rows all fit has nothing to page: the page keys go on to the scroll view it
// stands in, as for any other view there.
TEST_F(MatrixClient, PageKeysOfAListWithNothingToScrollPageTheScrollViewAroundIt)
{
    makeView(UScrollView::kVerticalBar, 3);
    window_->removeView(view_);
    // The panel is 1000 high inside a scroll view of 300, which gives the outer view room to page.
    UView* panel = new UView(URect(0, 0, 220, 1000), ConstString("panel"));
    panel->addView(view_);
    UScrollView* outer = new UScrollView(URect(0, 0, 240, 300), UScrollView::kVerticalBar, panel, 0);
    window_->addView(outer);
    client()->takeFocus();
    ASSERT_EQ(outer->getVerticalPosition(), 0);
    EXPECT_TRUE(client()->keyDown(UKeyCode(0, UKeyType::kPageDown, 0)));
    EXPECT_EQ(view_->getVerticalPosition(), 0) << "the list stays";
    EXPECT_GT(outer->getVerticalPosition(), 0) << "the scroll view around it pages down";
    const int32_t down = outer->getVerticalPosition();
    EXPECT_TRUE(client()->keyDown(UKeyCode(0, UKeyType::kPageUp, 0)));
    EXPECT_LT(outer->getVerticalPosition(), down);
}

TEST_F(MatrixClient, PaintsSelectionGridAndCellsOfTheUpdatedRowsOnly)
{
    makeView(kRows | UMatrixView::kHorizontalGrid | UMatrixView::kVerticalGrid, 3, {60, 60});
    view_->selectRow(1);
    const uint32_t selection = client()->getColor(UMatrixClient::kSelectionBack).getRGB();
    const uint32_t grid = client()->getColor(UMatrixClient::kGrid).getRGB();
    // With rows of 18, y = 23 is inside row 1, y = 17 is the last line of row 0, and x = 59 is the
    // last pixel of column 0; the grid lines lie inside the cells, not between them.
    EXPECT_EQ(pixelAt(client(), 30, kRowHeight + 5), selection);
    EXPECT_EQ(pixelAt(client(), 30, kRowHeight - 1), grid) << "the horizontal line at the row bottom";
    EXPECT_EQ(pixelAt(client(), 59, 5), grid) << "the vertical line at the column's right edge";
    EXPECT_NE(pixelAt(client(), 30, 5), selection);
    def_->fillCells = true;
    def_->drawn.clear();
    def_->endRows = 0;
    client()->invalidateRow(2);
    EXPECT_EQ(pixelAt(client(), 30, 2 * kRowHeight + 5), 0x00FF00u);
    // Rows 0, 1 and 2 are ended, although row 0 has no cell drawn: passing over a row still ends
    // it.
    EXPECT_EQ(def_->endRows, 3) << "rows above the update get their end too";
    ASSERT_FALSE(def_->drawn.empty());
    EXPECT_EQ(def_->drawn.back().second, 2);
    for (const auto& cell : def_->drawn)
        EXPECT_NE(cell.second, 0) << "a row above the update is not drawn";
}

TEST_F(MatrixClient, FocusCellIsDrawnOnlyWithoutAnEditor)
{
    makeView(UMatrixView::kFocusCell, 3, {60, 60}, UMatrixView::kFillFocus);
    client()->takeFocus();
    // The focus colour gives way to slot 8 where it equals the selection colour.
    const bool sameAsSelection =
        client()->getColor(UMatrixClient::kFocus).equals(client()->getColor(UMatrixClient::kSelectionBack));
    const uint32_t focus =
        client()->getColor(sameAsSelection ? UMatrixClient::kFocusOnSelection : UMatrixClient::kFocus).getRGB();
    EXPECT_EQ(pixelAt(client(), 30, 5), focus);
    // The editor sits at (100, 40), away from the tested pixel, so the pixel changes because the
    // focus cell is no longer painted and not because the editor covers it.
    view_->setEditControl(new UView(URect(100, 40, 110, 50), ConstString()), false);
    client()->invalidate();
    EXPECT_NE(pixelAt(client(), 30, 5), focus);
}

TEST_F(MatrixClient, DefinitionIsInitialisedOncePerClient)
{
    makeView(kRows, 3);
    EXPECT_EQ(def_->initialized, 1);
    window_->removeView(view_);
    window_->addView(view_);
    EXPECT_EQ(def_->initialized, 1);
}

TEST_F(MatrixClient, ContextMenuCarriesTheCell)
{
    makeView(kRows, 3);
    // Answers with 5, a value of its own, so the test can tell that the client passed the
    // definition's result on unchanged, and keeps the cell it was told.
    struct MenuDef : RecordingDef
    {
        int64_t notify(FMessage* message) override
        {
            column = int32_t(message->getInt("Column"));
            row = int32_t(message->getInt("Row"));
            return 5;
        }
        int32_t column = -1;
        int32_t row = -1;
    };
    auto* def = new MenuDef();
    view_->setDefinition(def);
    // x = 70 is in column 1 and y = 40 in row 2, which spans 36 to 53. The message refers to this
    // local point, so it has to live until notify() returns.
    UPoint where(70, 40);
    FMessage message("ContextMenu");
    message.setObject("Where", &where, false);
    EXPECT_EQ(client()->notify(&message), 5);
    EXPECT_EQ(def->column, 1);
    EXPECT_EQ(def->row, 2);
    UPoint outside(70, 170);
    message.setObject("Where", &outside, false);
    EXPECT_EQ(client()->notify(&message), 0);
}

// Tracks a row move from every edited cell.
struct MovingDef : RecordingDef
{
    // trackRowMove() runs the whole drag inside this call and returns when the button is released,
    // so press() ends with the result already in moved and target.
    bool editCell(const URect& rect, int32_t column, int32_t row, bool continued) override
    {
        moved = trackRowMove(rect, row, target);
        ++tracks;
        return true;
    }
    bool moved = false;
    int32_t target = -1;
    int32_t tracks = 0;
};

TEST_F(MatrixClient, RowMoveFollowsTheMouseUntilReleased)
{
    makeView(0, 6);
    auto* def = new MovingDef();
    view_->setDefinition(def);
    press(client(), cellPoint(0, 1), {moveTo(client(), cellPoint(0, 3)), moveTo(client(), cellPoint(0, 4))});
    ASSERT_EQ(def->tracks, 1);
    EXPECT_TRUE(def->moved);
    EXPECT_EQ(def->target, 4);
    // Released over its own row: no move is reported, but target is still set to 2, so the return
    // value decides whether target counts.
    press(client(), cellPoint(0, 2), {moveTo(client(), cellPoint(0, 2))});
    EXPECT_FALSE(def->moved) << "the same row is no move";
    EXPECT_EQ(def->target, 2);
    press(client(), cellPoint(0, 1), {moveTo(client(), UPoint(10, 170))});
    EXPECT_EQ(def->target, 5) << "limited to the last row";
}

// Answers "row N" for every row but 2.
struct SearchDef : RecordingDef
{
    // Appends to text without emptying it, so the caller has to pass an empty string if it wants
    // the row's text alone.
    bool getSearchText(int32_t row, String& text) override
    {
        if (row == 2)
            return false;
        text.append8("row ");
        text.append(String().printf8("%d", row));
        return true;
    }
};

// Names the rows for type-ahead search; takes the plain key a itself while takesA is set.
struct NamedRowsDef : RecordingDef
{
    bool getSearchText(int32_t row, String& text) override
    {
        static const char* const names[] = {"Kick", "Snare", "Hat", "Shaker", "Tom"};
        if (row < 0 || row >= 5)
            return false;
        text.append8(names[row]);
        return true;
    }
    bool handleKey(const UKeyCode& key) override { return key.character == u'a' && key.modifiers == 0 && takesA; }
    bool takesA = false;
};

TEST_F(MatrixClient, TypedLettersSelectTheRowWhoseTextStartsWithThem)
{
    makeView(kRows | UMatrixView::kTypeAhead, 5);
    auto* def = new NamedRowsDef();
    view_->setDefinition(def);
    ASSERT_NE(client()->getTypeAheadSearcher(), nullptr);
    // The first s matches Snare in row 1, ahead of Shaker in row 3. The h then extends the prefix
    // to sh, which Snare no longer fits.
    EXPECT_TRUE(client()->keyDown(UKeyCode(u's', 0, 0)));
    EXPECT_EQ(selectedRows(), (std::vector<int32_t>{1}));
    EXPECT_TRUE(client()->keyDown(UKeyCode(u'h', 0, 0)));
    EXPECT_EQ(selectedRows(), (std::vector<int32_t>{3})) << "the prefix \"sh\" goes on to Shaker";
    def->takesA = true;
    EXPECT_TRUE(client()->keyDown(UKeyCode(u'a', 0, 0)));
    // The prefix is checked rather than the selection: sha would match Shaker too, so the row
    // could not show whether the a was taken by the definition.
    EXPECT_EQ(client()->getTypeAheadSearcher()->getPrefix(), u"sh") << "the definition's key comes first";

    IPtr<CmObject> copy = IPtr<CmObject>::adopt(client()->clone());
    auto* copied = static_cast<UMatrixClient*>(copy.get());
    ASSERT_NE(copied->getTypeAheadSearcher(), nullptr);
    EXPECT_NE(copied->getTypeAheadSearcher(), client()->getTypeAheadSearcher()) << "a searcher of its own";

    makeView(kRows, 5);
    view_->setDefinition(new NamedRowsDef());
    EXPECT_EQ(client()->getTypeAheadSearcher(), nullptr);
    client()->keyDown(UKeyCode(u's', 0, 0));
    EXPECT_TRUE(selectedRows().empty()) << "no type-ahead without its style";
}

TEST_F(MatrixClient, SearchTargetWalksTheRowsAndSelectsTheFoundOne)
{
    makeView(kRows, 4);
    view_->setDefinition(new SearchDef());
    view_->selectRow(3);
    int32_t row = -1;
    String text;
    ASSERT_TRUE(client()->searchFirst(row, text));
    EXPECT_EQ(row, 3) << "from the first selected row";
    EXPECT_EQ(text.compare(ConstString("row 3")), 0);
    // SearchDef appends to the text, so what row 3 left in it is cleared first.
    text = String();
    ASSERT_TRUE(client()->searchNext(row, text));
    EXPECT_EQ(row, 0) << "wrapping after the last row";
    // Row 2 has no text. The call returns false but has moved row on to 2, so a search that
    // continues from there passes the gap instead of stopping at it.
    row = 1;
    EXPECT_FALSE(client()->searchNext(row, text));
    EXPECT_EQ(row, 2);
    client()->searchSelect(1);
    EXPECT_EQ(selectedRows(), (std::vector<int32_t>{1}));
    client()->searchSelect(9);
    EXPECT_EQ(selectedRows(), (std::vector<int32_t>{1}));
    view_->setRowCount(0);
    EXPECT_FALSE(client()->searchFirst(row, text));
}

} // namespace
} // namespace vorn::matrixtest
