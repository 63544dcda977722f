// Tests of drawing through the view tree in a headless window: paint order, clipping to parents,
// hidden views, the update region, immediate and collected updates, and snapshots.
#include "gui/view/uview.h"

#include "collect/fmessenger.h"
#include "gui/app/udesktop.h"
#include "gui/graphics/udibitmap.h"
#include "gui/view/tests/viewtesting.h"

#include <gtest/gtest.h>

namespace vorn {

namespace {

using viewtest::HeadlessTest;
using viewtest::InsetView;
using viewtest::kBlue;
using viewtest::kGreen;
using viewtest::kRed;
using viewtest::kWhite;
using viewtest::ProbeView;

// What a pixel holds when nothing has painted it; the tests avoid this colour for their views.
constexpr uint32_t kUnpainted = 0x000000;

// Gives each test a closed window with a background, so that trees can be built before or after
// opening. Tests add their views to the background, and releasing the window in TearDown releases
// them all.
class ViewDrawing : public HeadlessTest
{
protected:
    // A 100 x 80 window with a white background view over the whole client area.
    void SetUp() override
    {
        HeadlessTest::SetUp();
        window = makeWindow(100, 80);
        background = new ProbeView(URect(0, 0, 100, 80), kWhite);
        window->addView(background);
    }
    void TearDown() override
    {
        window->release();
        // A redraw posted to the desktop would reach the windows of later tests.
        EXPECT_FALSE(FMessenger::instance()->hasMessages(UDesktop::instance(), "redrawWindow"));
        HeadlessTest::TearDown();
    }
    // A failed ASSERT in here leaves just this helper; the calling test goes on.
    void openAndPaint()
    {
        ASSERT_TRUE(window->open());
        // Paints the area that opening made pending, so tests start from an empty update region.
        window->redraw();
    }
    // The area still waiting to be painted, in window coordinates. Invalidation adds to it and
    // redraw empties it.
    const OsRegion& pending() { return nativeOf(window)->pendingUpdate(); }

    UWindow* window = nullptr;
    ProbeView* background = nullptr;
};

struct PixelCase
{
    int32_t x, y;
    uint32_t colour;
};

} // namespace

TEST_F(ViewDrawing, ChildrenAreClippedToTheirParentWithHalfOpenEdges)
{
    ProbeView* parent = new ProbeView(URect(10, 10, 60, 50), kRed);
    // In the window it covers 40..90 by 30..70. The parent ends at 60 and 50, so 40..60 by 30..50
    // remains. Left and top edges belong to a view, right and bottom edges do not: (59,49) is
    // blue, (60,49) is white.
    ProbeView* child = new ProbeView(URect(30, 20, 80, 60), kBlue); // reaches beyond the parent
    background->addView(parent);
    parent->addView(child);
    openAndPaint();
    const PixelCase cases[] = {
        {9, 9, kWhite},   {10, 10, kRed},  {39, 29, kRed},   {40, 30, kBlue},
        {59, 49, kBlue},  {60, 49, kWhite}, {59, 50, kWhite}, {70, 35, kWhite},
    };
    for (const PixelCase& c : cases)
        EXPECT_EQ(pixel(window, c.x, c.y), c.colour) << c.x << "," << c.y;
    URect visible;
    ASSERT_TRUE(child->getVisibleRect(visible));
    // The same 20 by 20 remainder, measured from the child's own corner. Without a border the
    // client area and the frame give the same answer.
    EXPECT_TRUE(visible.equals(Rect(0, 0, 20, 20)));
    ASSERT_TRUE(child->getVisibleFrame(visible));
    EXPECT_TRUE(visible.equals(Rect(0, 0, 20, 20)));
}

TEST_F(ViewDrawing, HiddenViewsAndTheirChildrenAreNotDrawn)
{
    ProbeView* hidden = new ProbeView(URect(10, 10, 40, 40), kRed);
    ProbeView* inside = new ProbeView(URect(0, 0, 10, 10), kBlue);
    background->addView(hidden);
    hidden->addView(inside);
    // Just the parent is hidden. The child keeps its own visible state but is not shown, so it
    // neither draws nor accepts invalidation.
    hidden->hide();
    openAndPaint();
    EXPECT_EQ(pixel(window, 15, 15), kWhite);
    EXPECT_EQ(pixel(window, 11, 11), kWhite);
    EXPECT_TRUE(hidden->contentRects.empty());
    EXPECT_TRUE(inside->contentRects.empty());
    EXPECT_FALSE(inside->invalidate());

    hidden->show();
    // Showing invalidates the view's frame, and one redraw then paints both it and the child that
    // entered with it.
    EXPECT_EQ(pending().bounds(), Rect(10, 10, 40, 40));
    window->redraw();
    EXPECT_EQ(pixel(window, 15, 15), kBlue);
    EXPECT_EQ(pixel(window, 25, 25), kRed);
}

TEST_F(ViewDrawing, LaterChildPaintsOverEarlierUntilMovedToTheBack)
{
    ProbeView* first = new ProbeView(URect(10, 10, 50, 50), kRed);
    ProbeView* second = new ProbeView(URect(30, 30, 70, 70), kGreen);
    background->addView(first);
    background->addView(second);
    openAndPaint();
    EXPECT_EQ(pixel(window, 40, 40), kGreen);
    // The views overlap in 30..50 both ways. Children are painted in list order, so the first in
    // the list ends up underneath. At (60,60) the second lies alone and stays green.
    background->moveToBack(second);
    background->invalidate();
    window->redraw();
    EXPECT_EQ(pixel(window, 40, 40), kRed);
    EXPECT_EQ(pixel(window, 60, 60), kGreen);
}

TEST_F(ViewDrawing, InvalidatedAreaIsTheOnlyOneRepainted)
{
    ProbeView* view = new ProbeView(URect(20, 10, 60, 40), kRed);
    background->addView(view);
    openAndPaint();
    // The new colour marks what gets repainted: pixels outside the update area keep the old red.
    view->setColour(kBlue);
    ASSERT_TRUE(view->invalidRect(URect(5, 5, 10, 10)));
    // The view sits at (20, 10), so its rectangle 5..10 becomes 25..30 across and 15..20 down.
    EXPECT_EQ(pending().bounds(), Rect(25, 15, 30, 20));
    window->redraw();
    EXPECT_TRUE(pending().isEmpty());
    EXPECT_EQ(pixel(window, 25, 15), kBlue);
    EXPECT_EQ(pixel(window, 29, 19), kBlue);
    EXPECT_EQ(pixel(window, 30, 19), kRed);
    EXPECT_EQ(pixel(window, 24, 15), kRed);
    ASSERT_FALSE(view->contentRects.empty());
    // The view is handed the update area in its own coordinates, not the window's and not its
    // whole frame.
    EXPECT_TRUE(view->contentRects.back().equals(Rect(5, 5, 10, 10)));
}

TEST_F(ViewDrawing, ChildThatOnlyTouchesTheUpdateRectangleIsNotDrawn)
{
    ProbeView* left = new ProbeView(URect(0, 0, 30, 30), kRed);
    // Starts at x = 30, where the left view ends. With half-open edges they share no pixel, so
    // repainting one must not call the other.
    ProbeView* right = new ProbeView(URect(30, 0, 60, 30), kGreen);
    background->addView(left);
    background->addView(right);
    openAndPaint();
    size_t before = right->contentRects.size();
    left->invalidate();
    window->redraw();
    EXPECT_EQ(right->contentRects.size(), before);
    // One call from the first paint and one from this redraw.
    EXPECT_EQ(left->contentRects.size(), 2u);
}

TEST_F(ViewDrawing, InvalidatingAViewOutsideItsParentAsksTheWindowWithAnEmptyRectangle)
{
    ProbeView* parent = new ProbeView(URect(0, 0, 50, 50), kRed);
    ProbeView* outside = new ProbeView(URect(60, 60, 80, 80), kBlue);
    background->addView(parent);
    parent->addView(outside);
    openAndPaint();
    URect visible;
    EXPECT_FALSE(outside->getVisibleRect(visible));
    // The view is attached, so the request is accepted and answers true, but clipping to the
    // parent leaves nothing to add to the update region.
    EXPECT_TRUE(outside->invalidate());
    EXPECT_TRUE(pending().isEmpty());
    EXPECT_TRUE(outside->contentRects.empty());
}

// Views a skin places at the ends of the coordinate range, with children beyond them: their
// offsets stop at the range's ends, nothing of them is visible and the window paints as before.
TEST_F(ViewDrawing, ViewsBeyondTheEndsOfTheCoordinateRangeStopThere)
{
    const struct
    {
        URect outer, inner;
        int32_t windowX, localX; // of the inner view's origin and of the window's
    } cases[] = {
        {URect(2147483000, 0, INT32_MAX, 40), URect(1000, 0, 1010, 10), INT32_MAX, -INT32_MAX},
        {URect(INT32_MIN, 0, -2147483000, 40), URect(-1000, 0, -990, 10), INT32_MIN, INT32_MAX},
    };
    for (const auto& c : cases) {
        ProbeView* outer = new ProbeView(c.outer, kRed);
        ProbeView* inner = new ProbeView(c.inner, kBlue);
        background->addView(outer);
        outer->addView(inner);
        // On the second pass the window is open already, and open() has to answer true for that
        // too.
        openAndPaint();
        URect visible;
        EXPECT_FALSE(inner->getVisibleRect(visible)) << c.windowX;
        EXPECT_FALSE(inner->getVisibleFrame(visible)) << c.windowX;
        UPoint origin(0, 0);
        inner->localToWindow(origin);
        EXPECT_EQ(origin.x, c.windowX);
        EXPECT_EQ(origin.y, 0);
        UPoint back(0, 0);
        inner->windowToLocal(back);
        EXPECT_EQ(back.x, c.localX) << c.windowX;
        EXPECT_TRUE(inner->invalidate());
        EXPECT_TRUE(pending().isEmpty()) << c.windowX;
        EXPECT_EQ(pixel(window, 5, 5), kWhite);
        // Leaves just the background for the next case. removeView hands the reference back, so it
        // is released here.
        background->removeView(outer);
        outer->release();
    }
}

TEST_F(ViewDrawing, UpdateRectPaintsAtOnceUnlessTheWindowCollects)
{
    ProbeView* view = new ProbeView(URect(10, 10, 30, 30), kRed);
    background->addView(view);
    openAndPaint();
    view->setColour(kBlue);
    // collectUpdates returns the previous setting: false here, true when collecting is switched
    // off again below.
    EXPECT_FALSE(window->collectUpdates(true));
    EXPECT_TRUE(view->isCollectingUpdates());
    // While the window collects, the area is added to the update region and the pixels stay as
    // they were.
    EXPECT_TRUE(view->updateRect(URect(0, 0, 20, 20)));
    EXPECT_EQ(pending().bounds(), Rect(10, 10, 30, 30));
    EXPECT_EQ(pixel(window, 15, 15), kRed);
    EXPECT_TRUE(window->collectUpdates(false));
    view->setColour(kGreen);
    // Without collecting, the paint happens inside the call. It also covers the area left pending
    // from before, so the region ends up empty.
    EXPECT_TRUE(view->updateNow());
    EXPECT_TRUE(pending().isEmpty());
    EXPECT_EQ(pixel(window, 15, 15), kGreen);
}

TEST_F(ViewDrawing, AViewOutsideAnOpenWindowNeitherInvalidatesNorUpdates)
{
    ProbeView* view = new ProbeView(URect(10, 10, 30, 30), kRed);
    background->addView(view);
    EXPECT_FALSE(view->invalidate());
    // The two calls answer differently: updateRect returns true even though there is no open
    // window to paint in.
    EXPECT_TRUE(view->updateRect(URect(0, 0, 5, 5)));
    UView* loose = new UView(URect(0, 0, 10, 10), ConstString(""));
    EXPECT_FALSE(loose->invalidate());
    EXPECT_FALSE(loose->invalidateFrame());
    // With no window to paint at once, a loose view counts as collecting.
    EXPECT_TRUE(loose->isCollectingUpdates());
    loose->release();
}

TEST_F(ViewDrawing, OnlyTheMarkedWindowTakesInvalidation)
{
    UWindow* other = makeWindow(50, 50);
    ASSERT_TRUE(other->open());
    openAndPaint();
    // The mark is shared by all windows, so it has to be cleared again before the test ends or
    // later tests would have their invalidation refused.
    UWindow::setOnlyRepaintWindow(other);
    EXPECT_FALSE(background->invalidate());
    EXPECT_TRUE(pending().isEmpty());
    EXPECT_TRUE(other->invalidate());
    UWindow::setOnlyRepaintWindow(nullptr);
    EXPECT_TRUE(background->invalidate());
    EXPECT_TRUE(FMessenger::instance()->hasMessages(UDesktop::instance(), "redrawWindow")) << "the refused windows redraw";
    // TearDown expects no posted redraw, and no message loop runs here to deliver it.
    FMessenger::instance()->cancelMessages(UDesktop::instance());
    other->release();
}

TEST_F(ViewDrawing, DrawHandsTheClientPartToDrawSubViews)
{
    InsetView* framed = new InsetView(URect(0, 0, 100, 50), 2, 2, 2, 2, kRed);
    // Called directly, with no window. The rectangle is in frame coordinates, while the children's
    // part is in client coordinates: 100 - 2 - 2 = 96 and 50 - 2 - 2 = 46.
    framed->draw(URect(0, 0, 100, 50));
    ASSERT_EQ(framed->subViewRects.size(), 1u);
    EXPECT_TRUE(framed->subViewRects[0].equals(Rect(0, 0, 96, 46)));
    // An update rectangle beside the client area keeps its position and becomes empty.
    framed->draw(URect(0, 0, 1, 50));
    EXPECT_TRUE(framed->subViewRects[1].equals(Rect(0, 0, 0, 46)));
    framed->release();
}

TEST_F(ViewDrawing, ChildrenOfAnInsetViewDrawInsideTheBorder)
{
    InsetView* framed = new InsetView(URect(10, 10, 60, 60), 5, 5, 5, 5, kRed);
    // Reaches past the client area on all four sides, so the border stays clear through clipping
    // alone. The client area is 15..55 in the window.
    ProbeView* fill = new ProbeView(URect(-10, -10, 100, 100), kBlue);
    background->addView(framed);
    framed->addView(fill);
    openAndPaint();
    // Ports draw in client coordinates, so nothing reaches the border but the background.
    EXPECT_EQ(pixel(window, 14, 14), kWhite);
    EXPECT_EQ(pixel(window, 15, 15), kBlue);
    EXPECT_EQ(pixel(window, 54, 54), kBlue);
    EXPECT_EQ(pixel(window, 55, 55), kWhite);
    URect visible;
    ASSERT_TRUE(fill->getVisibleRect(visible));
    // The fill starts at 15 - 10 = 5 in the window, so the visible 15..55 is 10..50 in its own
    // coordinates.
    EXPECT_TRUE(visible.equals(Rect(10, 10, 50, 50)));
    ASSERT_TRUE(framed->getVisibleRect(visible));
    // getVisibleRect measures the client area, 50 - 5 - 5 = 40, and getVisibleFrame the whole
    // frame with its border.
    EXPECT_TRUE(visible.equals(Rect(0, 0, 40, 40)));
    ASSERT_TRUE(framed->getVisibleFrame(visible));
    EXPECT_TRUE(visible.equals(Rect(0, 0, 50, 50)));
}

TEST_F(ViewDrawing, SnapshotOfAChildIsTheWindowPixelsAtItsPlace)
{
    ProbeView* view = new ProbeView(URect(10, 10, 40, 30), kRed);
    ProbeView* above = new ProbeView(URect(30, 20, 60, 50), kGreen); // a later sibling over it
    background->addView(view);
    background->addView(above);
    openAndPaint();
    // A view in an open window is copied from what the window shows, including anything painted
    // over it.
    UBitmap* shot = view->createSnapshot(false, 1, 1);
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(shot->getWidth(), 30);
    ASSERT_EQ(shot->getHeight(), 20);
    UDIBitmap* dib = static_cast<UDIBitmap*>(shot);
    uint32_t value = 0;
    ASSERT_TRUE(dib->getPixel(Point(0, 0), value));
    EXPECT_EQ(value & 0xFFFFFFu, kRed);
    // (25, 15) in the view is (35, 25) in the window, where the later sibling lies on top.
    ASSERT_TRUE(dib->getPixel(Point(25, 15), value));
    // The mask drops the top byte, which is not part of the colour being compared.
    EXPECT_EQ(value & 0xFFFFFFu, kGreen);
    shot->release();
}

TEST_F(ViewDrawing, SnapshotOfALooseViewDrawsItsTreeIntoTheBitmap)
{
    ProbeView* loose = new ProbeView(URect(50, 50, 90, 70), kRed);
    ProbeView* child = new ProbeView(URect(10, 5, 20, 15), kBlue);
    loose->addView(child);
    // With no window to copy from, the tree is drawn into a new bitmap of the view's size, 40 by
    // 20. The view's position of (50, 50) plays no part.
    UBitmap* shot = loose->createSnapshot(false, 1, 1);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->getWidth(), 40);
    UDIBitmap* dib = static_cast<UDIBitmap*>(shot);
    uint32_t value = 0;
    ASSERT_TRUE(dib->getPixel(Point(12, 7), value));
    EXPECT_EQ(value & 0xFFFFFFu, kBlue);
    // One pixel outside the child's corner at (10, 5), so blue here would mean the child was
    // misplaced.
    ASSERT_TRUE(dib->getPixel(Point(9, 4), value));
    EXPECT_NE(value & 0xFFFFFFu, kBlue) << "the view's own content is drawn only with its frame";
    shot->release();
    loose->release();
}

TEST_F(ViewDrawing, WindowPaintsEverythingWhenOpened)
{
    openAndPaint();
    EXPECT_EQ(pixel(window, 0, 0), kWhite);
    // The last pixel of the 100 by 80 client area; the right and bottom edges are excluded.
    EXPECT_EQ(pixel(window, 99, 79), kWhite);
    // Opening and redrawing together cause a single paint, not one each.
    EXPECT_EQ(background->contentRects.size(), 1u);
    EXPECT_NE(pixel(window, 0, 0), kUnpainted);
}

} // namespace vorn
