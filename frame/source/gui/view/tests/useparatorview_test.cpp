// Tests of the separator view: its place between touching, overlapping and looked panes, drags
// with live update and with the feedback sprite and their limits, the minimums kept on a parent
// resize, the stored position and its reset, and linked separators moving the stack above.
#include "gui/view/useparatorview.h"

#include "collect/fattributes.h"
#include "gui/controls/tests/controltesting.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using controltest::ControlTest;

// Builds two panes with a separator between them and checks the frames that result. place() fills
// parent_, a_ and b_ and shows the tree, so a test calls it first and then moves the separator by
// simulated drags, moveBy() or a stored position. Positions count from the separator's leading
// edge: between touching panes with style 0 it covers 98 to 102, so a drag of 30 puts a_'s right
// edge at 128 and b_'s left edge at 132. The linked test needs three panes and builds its own
// tree.
class SeparatorViewTest : public ControlTest
{
protected:
    // A 200 x 100 parent at the window's (0, 0) with two panes side by side (or stacked).
    USeparatorView* place(const URect& first, const URect& second, int32_t style, UBitmap* look = nullptr)
    {
        // A second call overwrites the members, so a test that places twice has to remove and
        // release the earlier parent first.
        parent_ = new UView(URect(0, 0, 200, 100), ConstString(""));
        a_ = new UView(first, ConstString(""));
        b_ = new UView(second, ConstString(""));
        parent_->addView(a_);
        parent_->addView(b_);
        auto* separator = new USeparatorView(a_, b_, style, look);
        parent_->addView(separator);
        show(parent_);
        return separator;
    }

    UView* parent_ = nullptr;
    UView* a_ = nullptr;
    UView* b_ = nullptr;
};

// The gap is taken half from each pane: four pixels around x = 100 give 98 and 102, and with
// kSimple two pixels around y = 50 give 49 and 51.
TEST_F(SeparatorViewTest, TouchingPanesGetAGapCentredOnTheirBorder)
{
    USeparatorView* separator = place(URect(0, 0, 100, 100), URect(100, 0, 200, 100), 0);
    EXPECT_EQ(a_->getFrameRect(), URect(0, 0, 98, 100));
    EXPECT_EQ(b_->getFrameRect(), URect(102, 0, 200, 100));
    EXPECT_EQ(separator->getFrameRect(), URect(98, 0, 102, 100));
    window_->removeView(parent_);
    parent_->release();
    USeparatorView* simple = place(URect(0, 0, 200, 50), URect(0, 50, 200, 100), USeparatorView::kVertical | USeparatorView::kSimple);
    EXPECT_EQ(a_->getFrameRect(), URect(0, 0, 200, 49));
    EXPECT_EQ(b_->getFrameRect(), URect(0, 51, 200, 100));
    EXPECT_EQ(simple->getFrameRect(), URect(0, 49, 200, 51));
}

// The panes overlap by 20 pixels. b_ stays at 100 and a_ alone gives way, from 120 to 95, which
// leaves five pixels for the separator.
TEST_F(SeparatorViewTest, OverlapWithKeepBottomRightPullsTheStartPaneBack)
{
    place(URect(0, 0, 120, 100), URect(100, 0, 200, 100), USeparatorView::kKeepBottomRight);
    EXPECT_EQ(a_->getFrameRect(), URect(0, 0, 95, 100));
    EXPECT_EQ(b_->getFrameRect(), URect(100, 0, 200, 100));
}

// The panes leave five pixels and the bitmap is seven wide; the missing two are split, so 100
// becomes 99 and 105 becomes 106.
TEST_F(SeparatorViewTest, ALookWiderThanTheGapTakesAPixelFromEachPane)
{
    IPtr<UDIBitmap> look = controltest::makeBitmap(7, 10, [](int32_t, int32_t) { return 0x808080u; });
    USeparatorView* separator = place(URect(0, 0, 100, 100), URect(105, 0, 200, 100), 0, look);
    EXPECT_EQ(a_->getFrameRect().right, 99);
    EXPECT_EQ(b_->getFrameRect().left, 106);
    EXPECT_EQ(separator->getFrameRect().getWidth(), 7);
}

TEST_F(SeparatorViewTest, LiveDragMovesTheBorderWithinTheMinimums)
{
    USeparatorView* separator = place(URect(0, 0, 100, 100), URect(100, 0, 200, 100), USeparatorView::kUpdate);
    int32_t during = 0;
    // Points are local to the separator: pressing at 2 and moving to 32 is a shift of 30. The
    // lambda reads the frame before the button is released, which tells a live drag from one
    // applied at the end.
    press(separator, UPoint(2, 50), {moveTo(separator, UPoint(32, 50)), [&] { during = a_->getFrameRect().right; }});
    EXPECT_EQ(during, 128);
    EXPECT_EQ(b_->getFrameRect().left, 132);
    press(separator, UPoint(2, 50), {moveTo(separator, UPoint(-300, 50))});
    EXPECT_EQ(separator->getPosition(), 35) << "stops at the start pane's minimum";
    EXPECT_EQ(a_->getFrameRect().right, 35);
    press(separator, UPoint(2, 50), {moveTo(separator, UPoint(300, 50))});
    // The end limit is also measured to the separator's leading edge: 200 - 35 = 165.
    EXPECT_EQ(separator->getPosition(), 200 - 35);
    EXPECT_EQ(separator->getStyle() & USeparatorView::kAdjusting, 0);
}

TEST_F(SeparatorViewTest, FeedbackDragMovesThePanesOnceAtTheEnd)
{
    USeparatorView* separator = place(URect(0, 0, 100, 100), URect(100, 0, 200, 100), 0);
    int32_t during = 0;
    // From 2 to 22 is a shift of 20, so 98 becomes 118, but not before the release.
    press(separator, UPoint(2, 50), {moveTo(separator, UPoint(22, 50)), [&] { during = a_->getFrameRect().right; }});
    EXPECT_EQ(during, 98) << "only the feedback moves during the drag";
    EXPECT_EQ(a_->getFrameRect().right, 118);
    EXPECT_EQ(separator->getFrameRect(), URect(118, 0, 122, 100));
}

TEST_F(SeparatorViewTest, StoredPositionIsRestoredAndReset)
{
    USeparatorView* separator = place(URect(0, 0, 100, 100), URect(100, 0, 200, 100), USeparatorView::kResetDoubleClick);
    EXPECT_EQ(separator->getHomePosition(), 98);
    auto attributes = IPtr<FAttributes>::adopt(new FAttributes);
    // 98 - 40 = 58 is what gets stored; the reset then moves the separator away, so that restore()
    // has something to bring back.
    separator->moveBy(-40, true);
    ASSERT_TRUE(separator->store(*attributes));
    separator->resetPosition();
    EXPECT_EQ(separator->getPosition(), 98);
    ASSERT_TRUE(separator->restore(*attributes));
    EXPECT_EQ(separator->getPosition(), 58);
    EXPECT_EQ(a_->getFrameRect().right, 58);
    separator->moveBy(-40, true);
    EXPECT_EQ(separator->getPosition(), 18) << "moveBy does not clamp";
    // The width stays 200 and the height grows by one pixel, so it is the minimum that lifts 18 to
    // 35, not a wider parent.
    parent_->setFrame(URect(0, 0, 200, 101), true);
    EXPECT_EQ(separator->getPosition(), 35) << "the next size change restores the minimum";
}

// A pane at the end of the coordinate range: the separator lies before it, and moves and a
// restored position far off keep every edge held at the range's ends.
TEST_F(SeparatorViewTest, APaneAtTheEndOfTheCoordinateRangeKeepsTheEdgesThere)
{
    // Simple: the separator draws nothing, so only the geometry is exercised.
    USeparatorView* separator = place(URect(0, 0, 100, 100), URect(2147483000, 0, INT32_MAX, 100),
                                      USeparatorView::kResetDoubleClick | USeparatorView::kSimple);
    EXPECT_EQ(a_->getFrameRect(), URect(0, 0, 100, 100));
    EXPECT_EQ(b_->getFrameRect(), URect(2147483000, 0, INT32_MAX, 100));
    EXPECT_EQ(separator->getFrameRect(), URect(100, 0, 2147483000, 100));
    // Both edges can make this move without leaving the range: 100 goes to -2147483548 and
    // 2147483000 to -648.
    separator->moveBy(INT32_MIN, true);
    EXPECT_EQ(separator->getPosition(), INT32_MIN + 100);
    EXPECT_EQ(b_->getFrameRect().left, 2147483000 + INT32_MIN);
    auto attributes = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(separator->store(*attributes));
    // The first move brings the separator from -2147483548 to 99; the second would reach
    // 2147483746 and is held at INT32_MAX. b_'s left edge is held there too, so b_ ends with no
    // width.
    separator->moveBy(INT32_MAX, true);
    separator->moveBy(INT32_MAX, true);
    EXPECT_EQ(separator->getPosition(), INT32_MAX);
    EXPECT_EQ(a_->getFrameRect().right, INT32_MAX);
    EXPECT_EQ(b_->getFrameRect(), URect(INT32_MAX, 0, INT32_MAX, 100));
    // The way back is 4294967195 pixels, more than one int32_t move can carry, so the largest
    // possible is made: INT32_MAX + INT32_MIN = -1.
    ASSERT_TRUE(separator->restore(*attributes));
    EXPECT_EQ(separator->getPosition(), -1) << "moved by INT32_MIN, the nearest to the stored place";
    separator->resetPosition();
    EXPECT_EQ(separator->getPosition(), 100);
}

TEST_F(SeparatorViewTest, LinkedSeparatorsMoveTheWholeStackAbove)
{
    const int32_t style = USeparatorView::kVertical | USeparatorView::kMultiple;
    auto* parent = new UView(URect(0, 0, 200, 150), ConstString(""));
    auto* top = new UView(URect(0, 0, 200, 50), ConstString(""));
    auto* middle = new UView(URect(0, 50, 200, 100), ConstString(""));
    auto* bottom = new UView(URect(0, 100, 200, 150), ConstString(""));
    parent->addView(top);
    parent->addView(middle);
    parent->addView(bottom);
    // The two separators are linked through middle, which lies after upper and before lower.
    auto* upper = new USeparatorView(top, middle, style, nullptr);
    parent->addView(upper);
    auto* lower = new USeparatorView(middle, bottom, style, nullptr);
    parent->addView(lower);
    show(parent);
    ASSERT_EQ(middle->getFrameRect(), URect(0, 52, 200, 98));
    // Moving lower takes middle and upper along: upper goes from 48 to 58, so top grows by ten
    // while bottom shrinks.
    lower->moveBy(10, true);
    EXPECT_EQ(middle->getFrameRect(), URect(0, 62, 200, 108)) << "the pane between keeps its height";
    EXPECT_EQ(top->getFrameRect(), URect(0, 0, 200, 58));
    EXPECT_EQ(bottom->getFrameRect(), URect(0, 112, 200, 150));
    lower->moveBy(-20, true);
    EXPECT_EQ(middle->getFrameRect(), URect(0, 42, 200, 88));
    // Moving upper does not reach downwards: middle loses five pixels at its top and its bottom
    // edge stays at 88.
    upper->moveBy(5, true);
    EXPECT_EQ(top->getFrameRect(), URect(0, 0, 200, 43)) << "the topmost separator has nothing above it";
    EXPECT_EQ(middle->getFrameRect(), URect(0, 47, 200, 88));
}

TEST_F(SeparatorViewTest, NoTouchRefusesClicksAndMembersAreListed)
{
    USeparatorView* separator = place(URect(0, 0, 100, 100), URect(100, 0, 200, 100), USeparatorView::kNoTouch);
    EXPECT_FALSE(separator->mouseDown(UPoint(2, 50)));
    EXPECT_FALSE(separator->mouseEntered(UPoint(2, 50)));
    EXPECT_TRUE(separator->isMember(a_));
    EXPECT_EQ(separator->afterViewAt(0), b_);
    EXPECT_EQ(separator->afterViewAt(1), nullptr);
    auto* extra = new UView(URect(0, 0, 10, 10), ConstString(""));
    parent_->addView(extra);
    // A moved view is shifted whole, both edges by five, where the panes beside the separator
    // change size. kNoTouch stops the mouse but not moveBy().
    separator->addMovedView(extra);
    separator->moveBy(5, true);
    EXPECT_EQ(extra->getFrameRect(), URect(5, 0, 15, 10));
    separator->removeMember(extra);
    EXPECT_FALSE(separator->isMember(extra));
}

} // namespace
} // namespace vorn
