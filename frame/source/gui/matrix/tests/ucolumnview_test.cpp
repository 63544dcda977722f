// Tests of UColumnView as a user drives it: resizing by the right edge, sorting by clicks,
// moving by dragging, hover zones, the show/hide menu and the header's painting.
#include "gui/matrix/tests/matrixtesting.h"

#include "collect/fmessage.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/matrix/ucolumnview.h"
#include "gui/menus/umenu.h"
#include "gui/skin/uscheme.h"
#include "storage/fdefaultpool.h"

namespace vorn::matrixtest {
namespace {

// Drives a list's header with simulated mouse input and menu messages and checks the column list
// behind it. makeHeader() builds a new list whose three columns of 60 put the right edges at x =
// 60, 120 and 180, and the steps handed to press() run while the press is being handled, so a test
// can look at the state in the middle of a drag. columns() reads through view_, so after a second
// makeHeader() it answers for the newer list.
class ColumnView : public MatrixTest
{
protected:
    UColumnView* makeHeader(uint16_t listFlags, std::initializer_list<int32_t> widths = {60, 60, 60})
    {
        makeView(UMatrixView::kRowSelection | UScrollView::kHeader, 5, widths, 0, listFlags);
        return view_->getColumnView();
    }
    UColumnList* columns() const { return view_->getColumnList(); }
    // The middle height of the header at x.
    static UPoint at(int32_t x) { return UPoint(x, 10); }
};

constexpr uint16_t kResizable = UColumnList::kResizable;

// The drag starts on the right edge of column 0, whose left is 0, so its width simply follows the
// pointer's x: 90, then 95.
TEST_F(ColumnView, DraggingTheRightEdgeResizesLiveAndKeepsTheMinimum)
{
    UColumnView* header = makeHeader(kResizable);
    ASSERT_NE(header, nullptr);
    columns()->getColumn(0)->setMinWidth(40);
    int32_t widthDuringDrag = 0;
    // The middle step reads the width between two moves, which tells a live resize from one
    // applied at the release.
    press(header, at(60),
          {moveTo(header, at(90)), [&] { widthDuringDrag = columns()->getColumn(0)->getWidth(); },
           moveTo(header, at(95))});
    EXPECT_EQ(widthDuringDrag, 90);
    EXPECT_EQ(columns()->getColumn(0)->getWidth(), 95);
    EXPECT_EQ(columns()->getColumn(1)->getWidth(), 60);
    URect cell;
    ASSERT_TRUE(client()->getCellRect(1, 0, cell));
    EXPECT_EQ(cell.left, 95) << "the list follows";
    press(header, at(95), {moveTo(header, at(10)), moveTo(header, at(10))});
    EXPECT_EQ(columns()->getColumn(0)->getWidth(), 40) << "never below the minimum";
}

TEST_F(ColumnView, FixedWidthColumnsAndListsThatDoNotResizeHaveNoResizeZone)
{
    UColumnView* header = makeHeader(kResizable);
    // x = 61 lies in column 1, yet the zone reaches over the edge and names column 0, the column
    // left of it.
    header->mouseMoved(at(61));
    EXPECT_EQ(header->getResizeColumn(), columns()->getColumn(0));
    columns()->getColumn(0)->setFlag(UColumn::kFixedWidth, true);
    header->mouseMoved(at(61));
    EXPECT_EQ(header->getResizeColumn(), nullptr);
    header->mouseExited(at(61));
    EXPECT_EQ(header->getHoverColumn(), nullptr);

    UColumnView* plain = makeHeader(0);
    press(plain, at(60), {moveTo(plain, at(90)), moveTo(plain, at(90))});
    EXPECT_EQ(columns()->getColumn(0)->getWidth(), 60);
}

TEST_F(ColumnView, DoubleClickOnTheEdgeFitsToTheWidthProviderOnly)
{
    UColumnView* header = makeHeader(kResizable);
    columns()->getColumn(0)->setMinWidth(10);
    // The release and the second press come as steps inside the first press, so the header finds
    // them waiting while it still handles the first click.
    auto doubleClick = [&] {
        // The controller's double-click test reads the loop's pointer.
        loop().mouse = toScreen(header, at(60));
        press(header, at(60),
              {[&] { display().injectMouseButton(display().mousePosition(), OsButton::kLeft, false); },
               [&] { display().injectMouseButton(display().mousePosition(), OsButton::kLeft, true); }});
    };
    doubleClick();
    EXPECT_EQ(columns()->getColumn(0)->getWidth(), 60) << "no width provider: nothing";
    struct Provider : IColumnWidth
    {
        // Column 0 gives 30 + 0; the header adds the scheme's margin on both sides, hence 30 + 2 *
        // margin below.
        int32_t getPreferredWidth(int32_t number) override { return 30 + number; }
    } provider;
    columns()->setWidthProvider(&provider);
    // The clock moves on so that the next press starts a new double click instead of joining the
    // clicks before it.
    loop().now += 1000;
    doubleClick();
    const int32_t margin = header->getScheme()->getMetric(UScheme::kMargin);
    EXPECT_EQ(columns()->getColumn(0)->getWidth(), 30 + 2 * margin);
    // The provider is a local of this test while the list lives on in the fixture, so the list
    // must let go of the pointer here.
    columns()->setWidthProvider(nullptr);
}

TEST_F(ColumnView, ClickingSortsAndClickingAgainReverses)
{
    UColumnView* header = makeHeader(UColumnList::kSortable);
    press(header, at(90));
    EXPECT_EQ(columns()->getSortingColumn(), 1);
    EXPECT_FALSE(columns()->isDescending());
    ASSERT_FALSE(def_->sortChanges.empty()) << "the definition re-sorts";
    EXPECT_EQ(def_->sortChanges.back(), 1);
    press(header, at(90));
    EXPECT_TRUE(columns()->isDescending());
    press(header, at(90));
    EXPECT_FALSE(columns()->isDescending()) << "twice returns to ascending";
    // This click leaves column 1 descending, so the ascending order of column 2 below cannot be
    // the old direction carried over.
    press(header, at(90));
    press(header, at(150));
    EXPECT_EQ(columns()->getSortingColumn(), 2);
    EXPECT_FALSE(columns()->isDescending()) << "another column starts ascending";
    EXPECT_FALSE(columns()->hasFlag(UColumnList::kSortChanged)) << "cleared once delivered";
}

TEST_F(ColumnView, APressThatBecomesADragMovesTheColumnInsteadOfSorting)
{
    UColumnView* header = makeHeader(UColumnList::kSortable | UColumnList::kMovable);
    // The controller's drag test reads the loop's pointer and buttons.
    auto moveBoth = [&](int32_t x) {
        return [this, header, x] {
            loop().mouse = toScreen(header, at(x));
            display().injectMouseMove(loop().mouse);
        };
    };
    // Pointer and button state must be in place before the press, because the header decides
    // between click and drag while it handles it.
    loop().mouse = toScreen(header, at(30));
    loop().buttons = 1;
    press(header, at(30), {moveBoth(60), moveBoth(160), moveBoth(160), [this] { loop().buttons = 0; }});
    EXPECT_EQ(columns()->getSortingColumn(), 0) << "not sorted by the drag";
    // getColumn() goes by place and getNumber() by the number a column keeps when it moves: the
    // dragged column 0 now stands second, after column 1.
    EXPECT_EQ(columns()->getColumn(0)->getNumber(), 1);
    EXPECT_EQ(columns()->getColumn(1)->getNumber(), 0);
}

// A window that held the capture before a resize or a move and closes while it runs (closed by
// an idle pass or a timer) is neither used once gone nor given the capture back.
TEST_F(ColumnView, AWindowThatHeldTheCaptureAndClosesDuringADragDoesNotGetItBack)
{
    const struct
    {
        const char* what;
        uint16_t flags;
        int32_t from;
        int32_t to;
    } cases[] = {{"a resize", kResizable, 60, 90}, {"a move", UColumnList::kMovable, 30, 160}};
    for (const auto& c : cases) {
        UColumnView* header = makeHeader(c.flags);
        ASSERT_NE(header, nullptr) << c.what;
        IPtr<UWindow> other(new UWindow(URect(300, 300, 400, 400), ConstString("Other")));
        ASSERT_TRUE(other->show()) << c.what;
        UDesktop::instance()->setCaptureWindow(other.get());
        auto closeOther = [&] {
            ASSERT_TRUE(other->close(false));
            other->cancel();
            other = nullptr;
        };
        auto moveBoth = [&](int32_t x) {
            return [this, header, x] {
                loop().mouse = toScreen(header, at(x));
                display().injectMouseMove(loop().mouse);
            };
        };
        // The header is pressed while the other window holds the capture.
        const Point start = toScreen(header, at(c.from));
        loop().mouse = start;
        loop().buttons = 1;
        display().postMouseButton(start, OsButton::kLeft, true);
        // The second move comes after the window is gone, so the drag has to go on without it
        // before the release ends it.
        steps_ = {moveBoth(c.to), closeOther, moveBoth(c.to), [this] {
                      loop().buttons = 0;
                      display().postMouseButton(display().mousePosition(), OsButton::kLeft, false);
                  }};
        header->mouseDown(at(c.from));
        // An empty queue shows that the drag took all four steps, the close among them.
        EXPECT_TRUE(steps_.empty()) << c.what;
        EXPECT_EQ(other, nullptr) << c.what;
        EXPECT_EQ(UDesktop::instance()->getCaptureWindow(), nullptr) << c.what;
    }
}

TEST_F(ColumnView, HideMenuListsHideableColumnsAndAppliesTheChoice)
{
    UColumnView* header = makeHeader(UColumnList::kHideable | UColumnList::kHideMenu);
    columns()->getColumn(2)->setFlag(UColumn::kHideable, false);
    auto menu = IPtr<UMenu>::adopt(new UMenu(ConstString(), 0));
    FMessage context("ContextMenu");
    context.setObject("Menu", menu, false);
    EXPECT_EQ(header->notify(&context), 1);
    // Two column items, separator, Show All, Hide All, separator, More...
    ASSERT_EQ(menu->countItems(), 7);
    // 103 is the tag of column 0, as its selection further down shows by hiding that column.
    EXPECT_EQ(menu->getItem(0)->getTag(), 103);
    EXPECT_TRUE(menu->getItem(0)->isChecked());
    EXPECT_EQ(menu->getItem(4)->getTag(), UColumnView::kHideAllTag);

    FMessage select("MenuSelect");
    // The item stays the same for all the calls that follow; only the tag changes, and the tag
    // decides what happens.
    select.setObject("MenuItem", menu->getItem(0), false);
    select.setInt("Tag", 103);
    EXPECT_EQ(header->notify(&select), 1);
    EXPECT_FALSE(columns()->getColumn(0)->isVisible());
    select.setInt("Tag", UColumnView::kHideAllTag);
    EXPECT_EQ(header->notify(&select), 1);
    EXPECT_EQ(columns()->countVisible(), 1) << "the column that cannot be hidden stays";
    select.setInt("Tag", UColumnView::kShowAllTag);
    header->notify(&select);
    EXPECT_EQ(columns()->countVisible(), 3);
    select.setInt("Tag", 99);
    EXPECT_EQ(header->notify(&select), 0);
}

TEST_F(ColumnView, OneHideableColumnGetsOnlyItsItemAndNoMenuFlagAnswersNothing)
{
    UColumnView* header = makeHeader(UColumnList::kHideMenu);
    columns()->getColumn(1)->setFlag(UColumn::kHideable, true);
    auto menu = IPtr<UMenu>::adopt(new UMenu(ConstString(), 0));
    FMessage context("ContextMenu");
    context.setObject("Menu", menu, false);
    EXPECT_EQ(header->notify(&context), 1);
    EXPECT_EQ(menu->countItems(), 1);
    // With the menu flag but no hideable column the answer is 2, apart from the 0 of a list
    // without the menu flag.
    columns()->getColumn(1)->setFlag(UColumn::kHideable, false);
    auto empty = IPtr<UMenu>::adopt(new UMenu(ConstString(), 0));
    context.setObject("Menu", empty, false);
    EXPECT_EQ(header->notify(&context), 2);
    UColumnView* noMenu = makeHeader(UColumnList::kHideable);
    EXPECT_EQ(noMenu->notify(&context), 0);
}

TEST_F(ColumnView, HiddenColumnsTakeNoSpaceAndTheSortMarkNeedsASortableList)
{
    UColumnView* header = makeHeader(UColumnList::kHideable | UColumnList::kSortable);
    ASSERT_TRUE(columns()->setColumnVisible(0, false));
    // With column 0 hidden, column 1 covers x = 0 to 59 and column 2 covers 60 to 119, so 130 is
    // past the last column.
    EXPECT_EQ(header->columnAt(at(10)), columns()->getColumn(1));
    EXPECT_EQ(header->columnAt(at(70)), columns()->getColumn(2));
    EXPECT_EQ(header->columnAt(at(130)), nullptr);
    // A fresh list sorts by column 0; hiding it hands the sorting to the next visible column.
    EXPECT_EQ(columns()->getSortingColumn(), 1);
    // Without titles only the mark can differ.
    for (int32_t i = 0; i < columns()->getColumnCount(); ++i)
        columns()->getColumn(i)->setTitle(ConstString());
    // Samples a square of 16 by 16 pixels near the left of the first visible cell, where the mark
    // is painted.
    auto square = [&] {
        std::vector<uint32_t> pixels;
        for (int32_t y = 2; y < 18; ++y) {
            for (int32_t x = 2; x < 18; ++x)
                pixels.push_back(pixelAt(header, x, y));
        }
        return pixels;
    };
    const std::vector<uint32_t> marked = square();
    const uint32_t face = header->getScheme()->getColor(UScheme::kWindowBack).getRGB();
    EXPECT_EQ(pixelAt(header, 56, 10), face) << "the cell's face";
    columns()->setFlag(UColumnList::kSortable, false);
    header->invalidate();
    EXPECT_NE(square(), marked) << "no sort mark in a list that does not sort";
}

TEST_F(ColumnView, SavesTheSetupWhenDestroyed)
{
    makeHeader(UColumnList::kMovable);
    // The name is the key under which the order is stored when the list goes and found again by
    // the fresh list below.
    columns()->setSetupName(ConstString("HeaderSetupTest"));
    ASSERT_TRUE(columns()->moveColumn(2, 0));
    window_->removeView(view_);
    view_->release();
    view_ = nullptr;
    auto fresh = IPtr<UColumnList>::adopt(new UColumnList(UColumnList::kMovable));
    for (int32_t i = 0; i < 3; ++i)
        fresh->addColumn(60, ConstString("col"));
    // The columns are added first, in their plain order, and naming the list then applies the
    // stored order: column 2 comes first.
    fresh->setSetupName(ConstString("HeaderSetupTest"));
    EXPECT_EQ(fresh->getColumn(0)->getNumber(), 2);
    // The pool is shared by the process, so the entry is taken out before another test can find
    // it.
    FDefaultPool::instance().removeSection("HeaderSetupTest", 0);
}

} // namespace
} // namespace vorn::matrixtest
