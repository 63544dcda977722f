// Tests of UMatrixView: client geometry, row count and selection rules, the last column's
// stretching, the drag image, names and the select-all overlay.
#include "gui/matrix/tests/matrixtesting.h"

#include "collect/fmessage.h"
#include "gui/graphics/udibitmap.h"
#include "gui/matrix/ucolumnview.h"
#include "gui/matrix/uscale.h"
#include "gui/menus/umenu.h"

namespace vorn::matrixtest {
namespace {

using MatrixView = MatrixTest;

constexpr uint64_t kRows = UMatrixView::kRowSelection;

TEST_F(MatrixView, ClientIsNeverShorterThanTheVisibleAreaLessOneRow)
{
    // 180 high without bars or header: 180 - 18.
    makeView(kRows, 3, {60}, 0, 0, 0);
    EXPECT_EQ(client()->getHeight(), 162);
    // Thirty rows need 30 * 18 = 540, more than the 162 of the empty-space rule, so from here the
    // rows decide the height.
    view_->setRowCount(30);
    EXPECT_EQ(client()->getHeight(), 30 * kRowHeight);
    // The column is just 60 wide, yet the client fills the 200 of the view's width.
    EXPECT_EQ(client()->getWidth(), 200);
}

TEST_F(MatrixView, ClientRectLeavesTheBarAndTheHeader)
{
    // The two columns add up to 300 + 100 = 400, twice the visible width, and the two rows would
    // need only 36 of height.
    makeView(kRows | UScrollView::kVerticalBar | UScrollView::kHeader, 2, {300, 100});
    URect rect;
    ASSERT_TRUE(view_->getComputedClientRect(rect));
    EXPECT_EQ(rect.getWidth(), 400) << "the columns are wider than the visible width";
    // One row of 18 and a further 20 come off the 180, which leaves 142. That is more than the two
    // rows need, so the visible area decides.
    EXPECT_EQ(rect.getHeight(), 180 - kRowHeight - 20);
    EXPECT_NE(view_->getColumnView(), nullptr);
    // The style passed to makeView does not contain this flag, so it has been added while the view
    // was built.
    EXPECT_TRUE(view_->hasStyle(UScrollView::kHeaderFollowsScroll));
}

TEST_F(MatrixView, RowCountRulesForTheFirstAndTheLastRow)
{
    // Each case selects the rows of before in a list of from rows and then changes the count to
    // to. Going from 10 to 6 rows drops 7 and 8 but keeps 2. In the last case row 0 appears in the
    // result although the test selects only 4: the never-empty style supplied it, and 4 joined it
    // because several rows may be selected.
    const struct
    {
        uint64_t style;
        std::vector<int32_t> before;
        int32_t from;
        int32_t to;
        std::vector<int32_t> after;
    } cases[] = {
        {kRows | UMatrixView::kNeverEmpty, {}, 0, 5, {0}},
        {kRows, {}, 0, 5, {}},
        {kRows, {7, 8}, 10, 6, {}},
        {kRows, {2, 8}, 10, 6, {2}},
        {kRows | UMatrixView::kNeverEmpty, {4}, 10, 12, {0, 4}},
    };
    for (const auto& c : cases) {
        makeView(c.style, c.from);
        for (int32_t row : c.before)
            view_->selectRow(row);
        view_->setRowCount(c.to);
        EXPECT_EQ(selectedRows(), c.after) << c.from << "->" << c.to;
        // The selection set is resized with the row count, even where its contents stay the same.
        EXPECT_EQ(view_->getSelection().getSize(), uint32_t(c.to));
        // Each turn builds its own view, so the old one is taken out of the window and released
        // together with its definition first. After the loop def_ is null and view_ is released,
        // so code added there must call makeView again.
        window_->removeView(view_);
        view_->release();
        def_->release();
        def_ = nullptr;
    }
}

TEST_F(MatrixView, AListThatMustKeepASelectionSelectsItsNewLastRowWhenItsSelectionFallsOff)
{
    makeView(kRows | UMatrixView::kNeverEmpty, 10);
    // Clears what the never-empty style has selected by itself. A row 0 left in the selection
    // would survive the shrinking, and the case of a selection that falls off entirely would not
    // be reached.
    view_->deselectAll();
    view_->selectRow(7);
    view_->selectRow(8);
    // Rows 7 and 8 are both beyond the new end, so the new last row, 6 - 1 = 5, is selected in
    // their place.
    view_->setRowCount(6);
    EXPECT_EQ(selectedRows(), std::vector<int32_t>{5});
    view_->deselectAll();
    view_->selectRow(2);
    view_->selectRow(5);
    // Of rows 2 and 5 only 2 fits in four rows. One survivor is enough, so the new last row 3 is
    // not selected.
    view_->setRowCount(4);
    EXPECT_EQ(selectedRows(), std::vector<int32_t>{2}) << "a selection that stays keeps to itself";
}

TEST_F(MatrixView, FirstSelectedRowBecomesAnchorAndFocusAndDeselectingClearsTheFocus)
{
    makeView(kRows, 10);
    // The selection is empty here, which is what makes row 4 both anchor and focus. Selecting 6
    // afterwards adds to the selection and moves neither.
    view_->selectRow(4);
    EXPECT_EQ(client()->getAnchorRow(), 4);
    EXPECT_EQ(view_->getFocusRow(), 4);
    view_->selectRow(6);
    EXPECT_EQ(client()->getAnchorRow(), 4);
    EXPECT_EQ(view_->getFocusRow(), 4);
    // Row 4 is the focus row, so its deselection sets the focus to -1. The focus does not pass to
    // row 6, which is still selected.
    view_->deselectRow(4);
    EXPECT_EQ(view_->getFocusRow(), -1);
    // The rows are 0 to 9, so 10 is one past the end and -1 is before the start. Both calls are
    // ignored, and the selection stays at row 6.
    view_->selectRow(10);
    view_->selectRow(-1);
    EXPECT_EQ(selectedRows(), (std::vector<int32_t>{6}));
    view_->deselectAll();
    // Gives row 3 the focus without selecting it, so that the following deselectAll has a focus to
    // clear but no row to deselect.
    view_->setFocusRowAndAnchor(3);
    view_->deselectAll();
    EXPECT_EQ(view_->getFocusRow(), -1) << "even with nothing selected";
    // The entry comes from the first deselectAll. The second one had no selected row and therefore
    // told the definition nothing more.
    EXPECT_EQ(def_->log.back(), "deselect 6");
}

TEST_F(MatrixView, SingleSelectionDeselectsFirstAndSelectionChangesAreAnnounced)
{
    makeView(kRows | UMatrixView::kSingleSelection, 5);
    struct Counter : CmObject
    {
        void update(FUnknown*, int32_t message) override { messages.push_back(message); }
        std::vector<int32_t> messages;
    };
    auto counter = IPtr<Counter>::adopt(new Counter());
    // The view is cast to CmObject here and in removeDependent, so that both calls name the same
    // object.
    FObject::addDependent(static_cast<CmObject*>(view_), counter.get());
    view_->selectRow(1);
    // With single selection, row 1 has to leave before row 3 enters, which is why the final
    // selection is just 3.
    view_->selectRow(3);
    // Runs the work the controller has deferred, so that pending announcements have arrived before
    // the messages are read.
    controller().flushDeferred();
    EXPECT_EQ(selectedRows(), (std::vector<int32_t>{3}));
    ASSERT_FALSE(counter->messages.empty());
    EXPECT_EQ(counter->messages.front(), 1);
    // The counter dies with this test while the view lives on in the fixture, so it must be taken
    // off the view's dependents first.
    FObject::removeDependent(static_cast<CmObject*>(view_), counter.get());
}

TEST_F(MatrixView, DefinitionHeldSelectionAsksTheDefinition)
{
    makeView(kRows | UMatrixView::kDefinitionSelection, 6);
    view_->selectRow(2);
    EXPECT_TRUE(def_->held.count(2));
    EXPECT_TRUE(view_->isRowSelected(2));
    // Under this style the definition's held set is the selection. The view's own set stays empty,
    // so code that reads getSelection() directly sees no row here, while isRowSelected and
    // getSelectedRow do.
    EXPECT_TRUE(view_->getSelection().isEmpty());
    EXPECT_EQ(view_->getSelectedRow(), 2);
    view_->deselectRow(2);
    EXPECT_FALSE(view_->isRowSelected(2));
}

TEST_F(MatrixView, WideningWidensOnlyTheStretchedLastColumn)
{
    makeView(kRows | UScrollView::kHeader | UMatrixView::kStretchLastColumn, 3, {50, 60});
    UColumnList* columns = view_->getColumnList();
    // The frame is now 260 - 10 = 250 wide. The first column keeps its 50 and the last one takes
    // the other 200.
    view_->setFrame(URect(10, 10, 260, 190), false);
    EXPECT_EQ(columns->getColumn(0)->getWidth(), 50);
    EXPECT_EQ(columns->getColumn(1)->getWidth(), 200);
    columns->getColumn(1)->setMinWidth(190);
    // A frame 130 wide would leave 80 for the last column, so the minimum of 190 takes over and
    // the columns together become wider than the view.
    view_->setFrame(URect(10, 10, 140, 190), false);
    EXPECT_EQ(columns->getColumn(1)->getWidth(), 190) << "never below the minimum";
    columns->getColumn(1)->setFlag(UColumn::kFixedWidth, true);
    // At 290 wide there would be 240 for the last column, but the fixed-width flag wins over the
    // stretching.
    view_->setFrame(URect(10, 10, 300, 190), false);
    EXPECT_EQ(columns->getColumn(1)->getWidth(), 190) << "a fixed-width column keeps its width";
}

TEST_F(MatrixView, DragImageShowsAtMostTwentyRows)
{
    makeView(kRows, 30);
    // Without a selected row there is nothing to drag, and the answer is null.
    EXPECT_EQ(view_->createDragImage(), nullptr);
    for (int32_t i = 0; i < 25; ++i)
        view_->selectRow(i);
    // Drops the cells drawn so far, so that the log read below holds those of the drag image
    // alone.
    def_->drawn.clear();
    def_->fillCells = true;
    IPtr<UBitmap> image = IPtr<UBitmap>::adopt(view_->createDragImage());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getHeight(), 20 * kRowHeight);
    EXPECT_EQ(image->getWidth(), 200);
    ASSERT_EQ(def_->drawn.size(), 20u);
    // The pair is column and row: of the 25 selected rows, 0 to 19 are drawn and the last five are
    // left out.
    EXPECT_EQ(def_->drawn.back(), std::make_pair(0, 19));
    uint32_t value = 0;
    // 19 * 18 + 5 = 347 lies within the twentieth row, so the pixel shows that the last permitted
    // row is really painted. The mask below leaves out the top byte, which is no part of the
    // colour.
    ASSERT_TRUE(static_cast<UDIBitmap*>(image.get())->getPixel(Point(100, 19 * kRowHeight + 5), value));
    EXPECT_EQ(value & 0xFFFFFF, 0x00FF00u);
}

TEST_F(MatrixView, NameTitlesTheOnlyColumnOfAHeader)
{
    makeView(kRows | UScrollView::kHeader, 1, {80});
    view_->setName(ConstString("Files"));
    EXPECT_EQ(view_->getColumnList()->getColumn(0)->getTitle().compare(ConstString("Files")), 0);
    EXPECT_EQ(view_->getName().compare(ConstString("Files")), 0);
}

TEST_F(MatrixView, RowHeightAndScaleDriveTheGeometry)
{
    makeView(kRows, 40);
    view_->setRowHeight(10);
    EXPECT_EQ(view_->getRowHeight(), 10);
    EXPECT_EQ(client()->getHeight(), 400);
    auto scale = IPtr<UScale>::adopt(new UScale());
    view_->setRowScale(scale);
    EXPECT_EQ(view_->getRowScale(), scale.get());
    // One reference belongs to the pointer in this test and the other to the view.
    EXPECT_EQ(scale->getRefCount(), 2);
}

// A copy shares the original's definition, columns and row scale without references: what it is
// given in their place is its own, and the original's stay with the original.
TEST_F(MatrixView, ACopyGivenItsOwnDefinitionColumnsAndScaleLeavesTheOriginalsAlone)
{
    makeView(kRows, 4);
    // These two pointers hold references of their own, so they are in place before the counts are
    // taken as the baseline.
    IPtr<UScale> scale(view_->getRowScale());
    IPtr<UColumnList> columns(view_->getColumnList());
    const int32_t scaleReferences = scale->getRefCount();
    const int32_t columnReferences = columns->getRefCount();
    const int32_t definitionReferences = def_->getRefCount();
    auto ownScale = IPtr<UScale>::adopt(new UScale());
    auto ownDefinition = IPtr<RecordingDef>::adopt(new RecordingDef());
    auto ownColumns = IPtr<UColumnList>::adopt(new UColumnList(UColumnList::kMovable));
    ownColumns->addColumn(80, ConstString("own"));
    {
        // The inner block ends the copy's life before the last checks, which then show what its
        // destruction gave back.
        auto copy = IPtr<UMatrixView>::adopt(static_cast<UMatrixView*>(view_->clone()));
        copy->setRowScale(ownScale);
        // setDefinition and setColumnList take over one reference of the caller, so one is added
        // before each call. setRowScale adds its own and needs none. Without the extra references
        // the copy's destruction would release objects that the pointers here still own.
        ownDefinition->addRef();
        copy->setDefinition(ownDefinition);
        ownColumns->addRef();
        copy->setColumnList(ownColumns);
        EXPECT_EQ(copy->getRowScale(), ownScale.get());
        EXPECT_EQ(copy->getDefinition(), ownDefinition.get());
        EXPECT_EQ(copy->getColumnList(), ownColumns.get());
        EXPECT_EQ(ownDefinition->getMatrixView(), copy.get());
        EXPECT_EQ(scale->getRefCount(), scaleReferences);
        EXPECT_EQ(columns->getRefCount(), columnReferences);
        EXPECT_EQ(def_->getRefCount(), definitionReferences);
        EXPECT_EQ(def_->getMatrixView(), view_);
    }
    EXPECT_EQ(ownScale->getRefCount(), 1);
    EXPECT_EQ(ownDefinition->getRefCount(), 1);
    // When the copy goes, its definition no longer points back to it, although the definition
    // itself lives on.
    EXPECT_EQ(ownDefinition->getMatrixView(), nullptr);
    EXPECT_EQ(ownColumns->getRefCount(), 1);
    EXPECT_EQ(view_->getRowScale(), scale.get());
    EXPECT_EQ(view_->getDefinition(), def_);
    EXPECT_EQ(view_->getColumnList(), columns.get());
}

TEST_F(MatrixView, SelectAllNoneOverlayOffersAndAppliesItsCommands)
{
    makeView(kRows, 4);
    auto overlay = IPtr<USelectAllNoneView>::adopt(new USelectAllNoneView(view_, nullptr));
    EXPECT_EQ(overlay->getFrameRect(), URect(0, 0, 200, 180));
    auto menu = IPtr<UMenu>::adopt(new UMenu(ConstString(), 0));
    menu->appendItem(u"Other", 9, nullptr);
    UPoint where(5, 5);
    FMessage context("ContextMenu");
    context.setObject("Menu", menu, false);
    // Without a "Where" point the overlay answers -1, and the four items counted below show that
    // it added nothing to the menu at this call.
    EXPECT_EQ(overlay->notify(&context), -1) << "no point";
    context.setObject("Where", &where, false);
    EXPECT_EQ(overlay->notify(&context), 2);
    // Three entries have joined the one that was there. No row is selected, so entry 2 is enabled
    // and entry 3 is not.
    ASSERT_EQ(menu->countItems(), 4);
    EXPECT_TRUE(menu->getItem(2)->isEnabled());
    EXPECT_FALSE(menu->getItem(3)->isEnabled());

    FMessage select("MenuSelect");
    // Tag 0 selects all rows and tag 1 selects none.
    select.setInt("Tag", 0);
    EXPECT_EQ(overlay->notify(&select), 1);
    EXPECT_EQ(selectedRows(), (std::vector<int32_t>{0, 1, 2, 3}));
    select.setInt("Tag", 1);
    EXPECT_EQ(overlay->notify(&select), 1);
    EXPECT_TRUE(selectedRows().empty());

    // An overlay with a bit set of its own works on that set: its three bits are set, while the
    // view, which has four rows, keeps its empty selection.
    BitSet bits(3);
    auto ownBits = IPtr<USelectAllNoneView>::adopt(new USelectAllNoneView(view_, &bits));
    select.setInt("Tag", 0);
    ownBits->notify(&select);
    EXPECT_EQ(bits.countSet(), 3u);
    EXPECT_TRUE(selectedRows().empty());
    FMessage other("Other");
    EXPECT_EQ(ownBits->notify(&other), 0);
}

} // namespace
} // namespace vorn::matrixtest
