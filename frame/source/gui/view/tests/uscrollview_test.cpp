// Tests of UScrollView, UScrollClient and UScroller: geometry, automatic bars, ranges, scrolling
// by values with the pixel shift, wheel, keys, hand scrolling, scrolling into view, the throttle
// and the auto-scroller, in headless windows with injected input.
#include "gui/view/uscrollview.h"

#include "base/updatehandler.h"
#include "collect/fattributevalue.h"
#include "collect/fmessage.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/ucursor.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/ucontrol.h"
#include "gui/controls/uplatformcontrol.h"
#include "gui/skin/uanimationclock.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/values/unumericvalue.h"
#include "gui/view/tests/viewtesting.h"
#include "gui/view/uscrollvalue.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

namespace {

using viewtest::kBlue;
using viewtest::kGreen;
using viewtest::kRed;
using viewtest::kWhite;
using viewtest::ProbeView;
using controllertest::RecordingWindow;

class ScrollViewTest : public controllertest::ScriptedControllerTest
{
protected:
    // Releases the window, and with it the views it holds. A test that releases the window itself
    // has to set the pointer to null afterwards, or the window would be released twice.
    ~ScrollViewTest() override
    {
        if (window)
            window->release();
    }

    // Taken from the scheme so that the expected rectangles follow the metric and hold no fixed
    // bar width.
    static int32_t barSize() { return UDelegatingScheme::getDefaultScheme()->getMetric(UScheme::kScrollBarWidth); }
    // Delivers pending value changes. Setting a position changes the value at once, but the
    // content moves only on delivery, so tests flush before they read the content's frame or
    // pixels.
    static void flush() { UpdateHandler::instance()->triggerDeferedUpdates(); }

    // A scroll view over a red probe content of the frame; the caller owns it.
    static UScrollView* make(const URect& frame, int32_t style, const URect& contentFrame)
    {
        // The last argument is the header height; 0 leaves no room for a header.
        return new UScrollView(frame, style, new ProbeView(contentFrame, kRed), 0);
    }

    // A 200 x 200 window at screen (100, 200) holding the view; opened and painted.
    void showInWindow(UView* view, uint32_t windowStyle = 0)
    {
        // The origin gives the conversion for injected input: screen point (150, 250) is (50, 50)
        // in the window. Pixels are read in window coordinates, mouse events are injected in
        // screen coordinates.
        window = new RecordingWindow(URect(100, 200, 300, 400), windowStyle, ConstString("scroll"));
        window->addView(view);
        // ASSERT_TRUE needs a function that returns void, and on failure it leaves only this
        // helper.
        ASSERT_TRUE(window->open());
        window->redraw();
    }
    uint32_t pixel(int32_t x, int32_t y) { return painttest::windowPixel(window, x, y); }

    // Owned by the fixture once showInWindow has run; null in tests that need no window.
    RecordingWindow* window = nullptr;
};

// An unchecked cast, valid only while the scroll view holds a UScrollValue. A test that installs a
// plain UIntValue must not pass it through here.
UScrollValue* scrollValue(UValue* value)
{
    return static_cast<UScrollValue*>(value);
}

// Hands the view a wheel message directly, without the display. Axis 1 is the vertical wheel and 2
// the horizontal one. The result is the view's answer: 1 when it took the message, 0 when it did
// not.
int64_t sendWheel(UView* view, int32_t axis, double distance)
{
    FMessage wheel("Wheel");
    wheel.setInt("Axis", axis);
    wheel.setFloat("Distance", distance);
    return view->notify(&wheel);
}

} // namespace

// ---- geometry

TEST_F(ScrollViewTest, BorderAndFrameInsetTheClientArea)
{
    // The last case shows that the two styles do not add up: with both set the inset stays 2, not
    // 3.
    const struct
    {
        int32_t style;
        int32_t border;
    } cases[] = {{0, 0}, {UScrollView::kBorder, 1}, {UScrollView::kSunkenFrame, 2},
                 {UScrollView::kSunkenFrame | UScrollView::kBorder, 2}};
    for (const auto& c : cases) {
        IPtr<UScrollView> scroll = IPtr<UScrollView>::adopt(make(URect(10, 10, 110, 90), c.style, URect(0, 0, 50, 50)));
        // The inset counts from the view's own origin: for a border of 2, the 100 x 80 view leaves
        // (2, 2, 98, 78). The client's frame below is relative to that area and therefore starts
        // at 0 and is 96 x 76.
        EXPECT_EQ(scroll->getSizeRect(), Rect(c.border, c.border, 100 - c.border, 80 - c.border)) << c.style;
        EXPECT_EQ(scroll->getClient()->getFrameRect(), Rect(0, 0, 100 - 2 * c.border, 80 - 2 * c.border));
    }
}

TEST_F(ScrollViewTest, ClientRectLeavesRoomForHeaderGapAndBars)
{
    const int32_t bs = barSize();
    const int32_t style = UScrollView::kHeader | UScrollView::kHeaderGap | UScrollView::kHorizontalBar
                          | UScrollView::kVerticalBar;
    // The header takes 20 pixels and the gap 2, so the client starts at 22. Each bar takes its
    // width from the opposite edge, and the corner where they would meet belongs to neither.
    IPtr<UScrollView> scroll = IPtr<UScrollView>::adopt(
        new UScrollView(URect(0, 0, 200, 150), style, new ProbeView(URect(0, 0, 400, 400), kRed), 20));
    EXPECT_EQ(scroll->getClientRect(), Rect(0, 22, 200 - bs, 150 - bs));
    ASSERT_NE(scroll->getHorizontalBar(), nullptr);
    ASSERT_NE(scroll->getVerticalBar(), nullptr);
    EXPECT_EQ(scroll->getHorizontalBar()->getFrameRect(), Rect(0, 150 - bs, 200 - bs, 150));
    EXPECT_EQ(scroll->getVerticalBar()->getFrameRect(), Rect(200 - bs, 22, 200, 150 - bs));
    EXPECT_TRUE(scroll->getVerticalBar()->isTypeOf("UScrollBar"));
    // 30 for the header plus the unchanged gap of 2 moves both the client and the vertical bar
    // down to 32.
    scroll->setHeaderHeight(30);
    EXPECT_EQ(scroll->getClient()->getFrameRect(), Rect(0, 32, 200 - bs, 150 - bs));
    EXPECT_EQ(scroll->getVerticalBar()->getFrameRect().top, 32);
}

TEST_F(ScrollViewTest, HeaderHeightMinusOneTakesTheSchemeHeaderHeight)
{
    // A null content is accepted here; the header height does not depend on it.
    IPtr<UScrollView> scroll =
        IPtr<UScrollView>::adopt(new UScrollView(URect(0, 0, 100, 100), UScrollView::kHeader, nullptr, -1));
    EXPECT_EQ(scroll->getHeaderHeight(),
              UDelegatingScheme::getDefaultScheme()->getMetric(UScheme::kColumnHeaderHeight));
}

TEST_F(ScrollViewTest, FrameOfWidthMinusOneFollowsTheContent)
{
    const int32_t bs = barSize();
    // A right edge of 9 against a left edge of 10 is a width of -1, and likewise for the height.
    // Each side is then computed from the content plus the bar beside it, so the whole content is
    // visible.
    IPtr<UScrollView> scroll = IPtr<UScrollView>::adopt(
        make(URect(10, 20, 9, 19), UScrollView::kHorizontalBar | UScrollView::kVerticalBar, URect(0, 0, 200, 300)));
    EXPECT_EQ(scroll->getFrameRect(), Rect(10, 20, 10 + 200 + bs, 20 + 300 + bs));
    EXPECT_EQ(scroll->getVisibleWidth(), 200);
    EXPECT_EQ(scroll->getVisibleHeight(), 300);
}

TEST_F(ScrollViewTest, BarInsetsShortenTheBarsAndMinusTwoKeepsTheOldInset)
{
    const int32_t bs = barSize();
    IPtr<UScrollView> scroll = IPtr<UScrollView>::adopt(make(
        URect(0, 0, 200, 200), UScrollView::kHorizontalBar | UScrollView::kVerticalBar, URect(0, 0, 400, 400)));
    // The right inset is counted from where the bar would end anyway, in front of the vertical
    // bar: 200 - bs - 20.
    scroll->setHorizontalBarInsets(30, 20);
    EXPECT_EQ(scroll->getHorizontalBar()->getFrameRect(), Rect(30, 200 - bs, 200 - bs - 20, 200));
    // -2 leaves the left inset at 30, while -1 is stored as it is and brings back the automatic
    // end at the vertical bar.
    scroll->setHorizontalBarInsets(-2, -1);
    EXPECT_EQ(scroll->getBarInsets().left, 30);
    EXPECT_EQ(scroll->getBarInsets().right, -1);
    EXPECT_EQ(scroll->getHorizontalBar()->getFrameRect(), Rect(30, 200 - bs, 200 - bs, 200));
    scroll->setVerticalBarInsets(10, 15);
    EXPECT_EQ(scroll->getVerticalBar()->getFrameRect(), Rect(200 - bs, 10, 200, 200 - bs - 15));
}

TEST_F(ScrollViewTest, SizeGripCornerIsLeftFreeByTheBar)
{
    const int32_t bs = barSize();
    // With no vertical bar the horizontal one would run to 200. It stops a bar width earlier only
    // because this corner is also the corner of a resizable window with a size grip.
    UScrollView* scroll = make(URect(0, 0, 200, 200), UScrollView::kHorizontalBar, URect(0, 0, 400, 100));
    showInWindow(scroll, UWindow::kResizable | UWindow::kSizeGrip);
    EXPECT_TRUE(scroll->isCornerReserved());
    EXPECT_EQ(scroll->getHorizontalBar()->getFrameRect(), Rect(0, 200 - bs, 200 - bs, 200));
}

TEST_F(ScrollViewTest, CornerIsNotReservedAwayFromTheWindowCorner)
{
    // Ends at 150 in a window of 200, so the grip lies elsewhere and the bar uses the full width.
    UScrollView* scroll = make(URect(0, 0, 150, 150), UScrollView::kHorizontalBar, URect(0, 0, 400, 100));
    showInWindow(scroll, UWindow::kResizable | UWindow::kSizeGrip);
    EXPECT_FALSE(scroll->isCornerReserved());
    EXPECT_EQ(scroll->getHorizontalBar()->getFrameRect().right, 150);
}

TEST_F(ScrollViewTest, AccessoriesBesideAShortBarAreHiddenAndTheBarTakesTheirPlace)
{
    const int32_t bs = barSize();
    // The two insets of 30 set below leave only 40 of the 100 pixels for the bar, which is too
    // short. At a width of 200 they leave 140, and the accessory has its place again.
    IPtr<UScrollView> scroll = IPtr<UScrollView>::adopt(make(
        URect(0, 0, 100, 100), UScrollView::kHorizontalBar | UScrollView::kHideAccessories, URect(0, 0, 400, 50)));
    UView* accessory = new UView(URect(0, 100 - bs, 30, 100), ConstString("zoom"));
    scroll->addView(accessory);
    scroll->setHorizontalBarInsets(30, 30);
    // False because the bar exists already; the call still lays the bars out anew and decides
    // about the accessories.
    EXPECT_FALSE(scroll->addScrollBars(UScrollView::kHideAccessories));
    EXPECT_FALSE(accessory->isVisible());
    EXPECT_EQ(scroll->getHorizontalBar()->getFrameRect(), Rect(0, 100 - bs, 100, 100));
    scroll->setFrame(URect(0, 0, 200, 100), false);
    scroll->addScrollBars(UScrollView::kHideAccessories);
    EXPECT_TRUE(accessory->isVisible());
    EXPECT_EQ(scroll->getHorizontalBar()->getFrameRect(), Rect(30, 100 - bs, 170, 100));
}

TEST_F(ScrollViewTest, BorderIsDrawnOutsideTheClientArea)
{
    UScrollView* scroll = make(URect(10, 10, 110, 110), UScrollView::kBorder, URect(0, 0, 500, 500));
    showInWindow(scroll);
    const uint32_t frame = UDelegatingScheme::getDefaultScheme()->getColor(UScheme::kFrame).getRGB();
    // The view covers 10 to 110 with the far edge excluded, so 10 is its first column and 109 its
    // last row.
    EXPECT_EQ(pixel(10, 50), frame);
    EXPECT_EQ(pixel(60, 109), frame);
    EXPECT_EQ(pixel(60, 60), kRed);
}

TEST_F(ScrollViewTest, TheBarsArrowScrollsTheContent)
{
    const int32_t bs = barSize();
    // Content far higher than the view gives the bar a range to scroll through.
    UScrollView* scroll = make(URect(0, 0, 100, 100), UScrollView::kVerticalBar, URect(0, 0, 50, 1000));
    showInWindow(scroll);
    auto* bar = static_cast<UPlatformControl*>(scroll->getVerticalBar());
    ASSERT_NE(bar->getPlatformControl(), nullptr) << "the native scroll bar fronts it";
    // Half a bar width in from the view's lower right corner, which is the middle of the lower
    // arrow. The window's origin (100, 200) is added to get screen coordinates.
    const Point arrow(100 + 100 - bs / 2, 200 + 100 - bs / 2);
    display().injectMouseButton(arrow, 1, true);
    display().injectMouseButton(arrow, 1, false);
    // The bar changes the value; the content follows when that change is delivered.
    flush();
    // How far one click scrolls is left open. What counts is that the view moved and that the
    // content sits at exactly the negated position.
    EXPECT_GT(scroll->getVerticalPosition(), 0);
    EXPECT_EQ(scroll->getContent()->getFrameRect().top, -scroll->getVerticalPosition());
}

// ---- bars and ranges

TEST_F(ScrollViewTest, AutomaticBarComesBeyondSixteenPixelsAndGoesOnlyWhenAllFits)
{
    // The client is 100 wide. A missing bar appears only when the content exceeds that by more
    // than 16 pixels, while an existing bar stays until the content fits entirely. The gap keeps
    // the bar from flickering in and out around one width.
    IPtr<UScrollView> scroll =
        IPtr<UScrollView>::adopt(make(URect(0, 0, 100, 100), UScrollView::kAutoHorizontalBar, URect(0, 0, 100, 50)));
    // The order matters, since each step starts from the bar state the previous one left: 110 has
    // no bar on the way up, yet 105 keeps its bar on the way down.
    const struct
    {
        int32_t contentWidth;
        bool bar;
    } steps[] = {{110, false}, {116, false}, {117, true}, {105, true}, {101, true}, {100, false}};
    for (const auto& s : steps) {
        scroll->getClient()->setChildFrame(scroll->getContent(), URect(0, 0, s.contentWidth, 50), false);
        EXPECT_EQ(scroll->getHorizontalBar() != nullptr, s.bar) << s.contentWidth;
        EXPECT_EQ((scroll->getStyle() & UScrollView::kHorizontalBar) != 0, s.bar) << s.contentWidth;
        // The bar takes its height from the client, and gives it back when it goes.
        EXPECT_EQ(scroll->getVisibleHeight(), s.bar ? 100 - barSize() : 100) << s.contentWidth;
    }
}

TEST_F(ScrollViewTest, RangesInUnitsAndInPixels)
{
    IPtr<UScrollView> scroll = IPtr<UScrollView>::adopt(make(URect(0, 0, 50, 100), 0, URect(0, 0, 95, 300)));
    // A horizontal step of 20 makes the horizontal value count units, while -1 keeps the vertical
    // one in pixels.
    EXPECT_TRUE(scroll->setScrollSteps(20, -1));
    UScrollValue* h = scrollValue(scroll->getHorizontalValue());
    // Two whole units of 20 fit into 50 pixels. The 45 hidden pixels need three steps, so the
    // range is rounded up and the end stays reachable.
    EXPECT_EQ(h->getVisibleSize(), 2);
    EXPECT_EQ(h->getMax(), 3);
    EXPECT_EQ(h->getLineStep(), 1);
    EXPECT_EQ(h->getPageStep(), 2);
    UScrollValue* v = scrollValue(scroll->getVerticalValue());
    EXPECT_EQ(v->getVisibleSize(), 100);
    // 300 - 100 pixels are hidden. A page moves 90 of the 100 visible pixels, so 10 remain in view
    // as context.
    EXPECT_EQ(v->getMax(), 200);
    EXPECT_EQ(v->getLineStep(), 20);
    EXPECT_EQ(v->getPageStep(), 90);
}

TEST_F(ScrollViewTest, RangesManagedOutsideAreLeftAlone)
{
    // The content exceeds the client by 400 in both directions, but with these styles the view
    // leaves both values as they were made.
    IPtr<UScrollView> scroll = IPtr<UScrollView>::adopt(make(
        URect(0, 0, 100, 100), UScrollView::kVerticalRangeOutside | UScrollView::kHorizontalRangeOutside,
        URect(0, 0, 500, 500)));
    EXPECT_EQ(scroll->getVerticalValue()->getMax(), 0);
    EXPECT_EQ(scroll->getHorizontalValue()->getMax(), 0);
}

TEST_F(ScrollViewTest, ContentSmallerThanTheClientHasAnEmptyRange)
{
    IPtr<UScrollView> scroll = IPtr<UScrollView>::adopt(make(URect(0, 0, 100, 100), 0, URect(0, 0, 40, 30)));
    EXPECT_EQ(scroll->getVerticalValue()->getMax(), 0);
    // The visible size is limited by the content's height of 30 and does not report the client's
    // 100.
    EXPECT_EQ(scrollValue(scroll->getVerticalValue())->getVisibleSize(), 30);
}

TEST_F(ScrollViewTest, RemovingTheHorizontalBarScrollsBackToTheStart)
{
    IPtr<UScrollView> scroll =
        IPtr<UScrollView>::adopt(make(URect(0, 0, 100, 100), UScrollView::kHorizontalBar, URect(0, 0, 300, 50)));
    // Scrolled away from the start first, so that the removal has something to undo.
    scroll->setHorizontalPosition(50);
    flush();
    ASSERT_EQ(scroll->getContent()->getFrameRect().left, -50);
    EXPECT_TRUE(scroll->removeScrollBars(UScrollView::kHorizontalBar));
    EXPECT_EQ(scroll->getHorizontalBar(), nullptr);
    EXPECT_EQ(scroll->getHorizontalPosition(), 0);
    // Already back in place before any flush: removing the bar moves the content itself.
    EXPECT_EQ(scroll->getContent()->getFrameRect(), Rect(0, 0, 300, 50));
    EXPECT_EQ(scroll->getVisibleHeight(), 100);
    // The value changed from 50 to 0 as well. Its delivery must not shift the content a second
    // time.
    flush();
    EXPECT_EQ(scroll->getContent()->getFrameRect().left, 0);
    // There is no bar left to remove, so the answer is false.
    EXPECT_FALSE(scroll->removeScrollBars(UScrollView::kHorizontalBar));
}

TEST_F(ScrollViewTest, AddingABarShrinksTheClientAndAnswersWhetherOneWasMade)
{
    IPtr<UScrollView> scroll = IPtr<UScrollView>::adopt(make(URect(0, 0, 100, 100), 0, URect(0, 0, 300, 300)));
    // True means that a bar was made; the same request again finds one and answers false.
    EXPECT_TRUE(scroll->addScrollBars(UScrollView::kVerticalBar));
    EXPECT_NE(scroll->getVerticalBar(), nullptr);
    EXPECT_EQ(scroll->getVisibleWidth(), 100 - barSize());
    EXPECT_FALSE(scroll->addScrollBars(UScrollView::kVerticalBar));
}

// ---- values

TEST_F(ScrollViewTest, ReplacingAValueRebindsTheBarAndTheCopyHoldsItsOwnReferences)
{
    IPtr<UScrollView> scroll =
        IPtr<UScrollView>::adopt(make(URect(0, 0, 100, 100), UScrollView::kVerticalBar, URect(0, 0, 100, 400)));
    IPtr<UScrollValue> shared = IPtr<UScrollValue>::adopt(new UScrollValue());
    // The new value receives the range of the current content, 400 - 100, and the bar switches to
    // it too, so that the view and its bar cannot drift apart.
    scroll->setVerticalValue(shared.get());
    EXPECT_EQ(scroll->getVerticalValue(), shared.get());
    EXPECT_EQ(static_cast<UControl*>(scroll->getVerticalBar())->getValue(), shared.get());
    EXPECT_EQ(shared->getMax(), 300);
    // Taken with the view and its bar already holding the value, so any increase below comes from
    // the copy alone. After the copy is gone the count has to be back exactly, or a reference was
    // lost or leaked.
    const int32_t held = shared->getRefCount();
    IPtr<UScrollView> copy = IPtr<UScrollView>::adopt(static_cast<UScrollView*>(scroll->clone()));
    EXPECT_EQ(copy->getVerticalValue(), shared.get());
    EXPECT_GT(shared->getRefCount(), held);
    copy.reset();
    EXPECT_EQ(shared->getRefCount(), held);
    scroll->setVerticalPosition(120);
    flush();
    EXPECT_EQ(scroll->getContent()->getFrameRect().top, -120);
}

TEST_F(ScrollViewTest, SetContentSwapsTheContentWithoutReleasingTheOldOne)
{
    IPtr<UScrollView> scroll = IPtr<UScrollView>::adopt(make(URect(0, 0, 100, 100), 0, URect(0, 0, 100, 400)));
    // This constructor adds a reference, unlike adopt, so the old content survives the swap
    // independently of the client.
    IPtr<UView> old(scroll->getContent());
    UView* next = new UView(URect(0, 0, 100, 700), ConstString("next"));
    EXPECT_TRUE(scroll->setContent(next));
    EXPECT_EQ(old->getParent(), nullptr);
    EXPECT_EQ(old->getRefCount(), 2) << "the client's reference passed back, not released";
    // setContent hands the client's former reference to the caller, who has to give it up here.
    // The smart pointer then holds the last one.
    old->release();
    EXPECT_EQ(next->getParent(), scroll->getClient());
    // The range is computed again for the new content: 700 - 100.
    EXPECT_EQ(scroll->getVerticalValue()->getMax(), 600);
}

TEST_F(ScrollViewTest, HeaderNeedsTheHeaderStyle)
{
    IPtr<UScrollView> plain = IPtr<UScrollView>::adopt(make(URect(0, 0, 100, 100), 0, URect(0, 0, 100, 100)));
    IPtr<UView> header = IPtr<UView>::adopt(new UView(URect(0, 0, 100, 20), ConstString("header")));
    // Refused without the header style: the header gets no parent, and its reference stays with
    // the caller.
    EXPECT_FALSE(plain->setHeader(header.get()));
    EXPECT_EQ(header->getParent(), nullptr);
    IPtr<UScrollView> titled = IPtr<UScrollView>::adopt(
        new UScrollView(URect(0, 0, 100, 100), UScrollView::kHeader, new UView(URect(0, 0, 10, 10), ConstString()), 20));
    // An accepted header passes a reference to the scroll view. The smart pointer keeps its own,
    // so one more is added for the view to take.
    header->addRef();
    EXPECT_TRUE(titled->setHeader(header.get()));
    EXPECT_EQ(header->getParent(), titled.get());
    const int32_t held = header->getRefCount();
    // Setting the same header again consumes the extra reference too, and the count returns to
    // what it was. Otherwise each repeated call would leak one.
    header->addRef();
    EXPECT_TRUE(titled->setHeader(header.get())) << "the same header again";
    EXPECT_EQ(header->getParent(), titled.get());
    EXPECT_EQ(header->getRefCount(), held);
}

// ---- scrolling

TEST_F(ScrollViewTest, ValueChangeShiftsThePixelsAndRepaintsOnlyTheUncoveredStrip)
{
    UView* content = new UView(URect(0, 0, 100, 300), ConstString("content"));
    // The probes record the rectangles they are asked to paint. Once the first paint is cleared
    // from the records, they show what the scroll itself repainted.
    ProbeView* top = new ProbeView(URect(0, 0, 100, 50), kRed);
    ProbeView* rest = new ProbeView(URect(0, 50, 100, 300), kGreen);
    content->addView(top);
    content->addView(rest);
    UScrollView* scroll = new UScrollView(URect(0, 0, 100, 100), 0, content, 0);
    showInWindow(scroll);
    ASSERT_EQ(pixel(5, 45), kRed);
    ASSERT_EQ(pixel(5, 55), kGreen);
    top->contentRects.clear();
    rest->contentRects.clear();
    scroll->setVerticalPosition(30);
    flush();
    EXPECT_EQ(content->getFrameRect().top, -30);
    // After the shift by 30 the red view reaches from -30 to 20, so 15 is still red and 25 already
    // green.
    EXPECT_EQ(pixel(5, 15), kRed);
    EXPECT_EQ(pixel(5, 25), kGreen);
    EXPECT_EQ(pixel(5, 95), kGreen);
    EXPECT_TRUE(top->contentRects.empty()) << "shifted, not repainted";
    // Client rows 70 to 100 were uncovered. They are content rows 100 to 130, which begin at 50
    // within the lower view, as that view starts at 50.
    ASSERT_FALSE(rest->contentRects.empty());
    for (const URect& r : rest->contentRects)
        EXPECT_GE(r.top, 50) << "only the strip uncovered at the bottom";
}

TEST_F(ScrollViewTest, JumpOfAWholePageRepaintsTheClient)
{
    UView* content = new UView(URect(0, 0, 100, 400), ConstString("content"));
    ProbeView* top = new ProbeView(URect(0, 0, 100, 150), kRed);
    ProbeView* rest = new ProbeView(URect(0, 150, 100, 400), kGreen);
    content->addView(top);
    content->addView(rest);
    UScrollView* scroll = new UScrollView(URect(0, 0, 100, 100), 0, content, 0);
    showInWindow(scroll);
    // 120 exceeds the client height of 100, so none of the old pixels can be reused. The red view
    // ends at 150 - 120 = 30, hence red at 5 and green at 35.
    scroll->setVerticalPosition(120);
    flush();
    EXPECT_EQ(pixel(5, 5), kRed);
    EXPECT_EQ(pixel(5, 35), kGreen);
}

// The content is as wide as the coordinate type allows, so any sum of offset and width that is not
// limited would overflow and show up as wrong pixels or a wrong frame.
TEST_F(ScrollViewTest, ContentAsWideAsTheRangeShowsItsEndWhenScrolledThere)
{
    // The content paints itself blue; a red view at its start and a green one over its last 50
    // pixels.
    ProbeView* content = new ProbeView(URect(0, 0, INT32_MAX, 100), kBlue);
    content->addView(new ProbeView(URect(0, 0, 1000, 100), kRed));
    content->addView(new ProbeView(URect(INT32_MAX - 50, 0, INT32_MAX, 100), kGreen));
    UScrollView* scroll = new UScrollView(URect(0, 0, 100, 100), 0, content, 0);
    showInWindow(scroll);
    ASSERT_EQ(pixel(5, 5), kRed);
    const int32_t end = scroll->getHorizontalValue()->getMax();
    // Widest range possible: the content width less the 100 visible pixels.
    ASSERT_EQ(end, INT32_MAX - 100);
    // A jump to the end, then a step back and the last step forward again.
    for (const int32_t position : {end, end - 30, end}) {
        // The first round jumps further than a page and repaints everything; the two steps of 30
        // are small enough to shift pixels.
        scroll->setHorizontalPosition(position);
        flush();
        EXPECT_EQ(content->getFrameRect().left, -position);
        // At the end the green strip starts at 100 - 50 = 50, and 30 pixels earlier it starts at
        // 80. Both leave column 99 green.
        const int32_t greenFrom = INT32_MAX - 50 - position;
        EXPECT_EQ(pixel(greenFrom - 1, 50), kBlue) << position;
        EXPECT_EQ(pixel(greenFrom, 50), kGreen) << position;
        EXPECT_EQ(pixel(99, 50), kGreen) << position;
    }
    // Drawn at once, outside a paint, as feedback is: the content's last pixels show.
    {
        UDrawPort port(content);
        port.setBrush(UBrush(UColor(kWhite)));
        port.fillRect(URect(INT32_MAX - 10, 0, INT32_MAX, 10));
    }
    EXPECT_EQ(pixel(90, 5), kWhite);
    EXPECT_EQ(pixel(99, 9), kWhite);
    // The white square covers the last 10 columns, 90 to 99 in the window, so the column before it
    // keeps its colour.
    EXPECT_EQ(pixel(89, 5), kGreen);
}

TEST_F(ScrollViewTest, HeaderFollowsHorizontalScrolling)
{
    const int32_t style = UScrollView::kHeader | UScrollView::kHeaderFollowsScroll | UScrollView::kHorizontalBar;
    IPtr<UScrollView> scroll = IPtr<UScrollView>::adopt(
        new UScrollView(URect(0, 0, 100, 120), style, new UView(URect(0, 0, 300, 100), ConstString()), 20));
    UView* header = new UView(URect(0, 0, 300, 20), ConstString("header"));
    ASSERT_TRUE(scroll->setHeader(header));
    scroll->setHorizontalPosition(40);
    flush();
    // Only the left edge moves, to -40. The right edge stays at 300, which makes the header 340
    // wide.
    EXPECT_EQ(header->getFrameRect(), Rect(-40, 0, 300, 20));
    EXPECT_EQ(scroll->getContent()->getFrameRect().left, -40);
    // Removing the bar resets the horizontal position, and the header has to return with the
    // content.
    scroll->removeScrollBars(UScrollView::kHorizontalBar);
    EXPECT_EQ(header->getFrameRect().left, 0) << "moved back by what was scrolled";
}

// Both styles run through the same steps. The edit ends when the scroll is delivered, so the flush
// comes before the check.
TEST_F(ScrollViewTest, ScrollingEndsAnInlineEditInsideUnlessTheStyleKeepsIt)
{
    for (int32_t style : {0, int32_t(UScrollView::kKeepInlineEdit)}) {
        UScrollView* scroll = make(URect(0, 0, 100, 100), style, URect(0, 0, 100, 400));
        showInWindow(scroll);
        UView* edit = new UView(URect(0, 0, 50, 20), ConstString("edit"));
        scroll->getContent()->addView(edit);
        UDesktop::instance()->setInlineEdit(edit);
        scroll->setVerticalPosition(10);
        flush();
        EXPECT_EQ(UDesktop::instance()->getInlineEdit() == nullptr, style == 0) << style;
        // In the round that keeps the edit, the desktop still points to it. It is cleared before
        // the window and its views are released.
        UDesktop::instance()->setInlineEdit(nullptr);
        window->release();
        // Tells the fixture's destructor, and the next round, that this window is gone.
        window = nullptr;
    }
}

// Positions are read without a flush because stepping changes the value directly. The path is 0 +
// 20 = 20, a page of 90 to 110, then a line back to 90.
TEST_F(ScrollViewTest, ScrollByLineAndPageStepTheScrollValue)
{
    IPtr<UScrollView> scroll = IPtr<UScrollView>::adopt(make(URect(0, 0, 100, 100), 0, URect(0, 0, 500, 1000)));
    EXPECT_TRUE(scroll->scrollByLine(UScrollView::kDown));
    EXPECT_EQ(scroll->getVerticalPosition(), 20);
    EXPECT_TRUE(scroll->scrollByPage(UScrollView::kDown));
    EXPECT_EQ(scroll->getVerticalPosition(), 110);
    EXPECT_TRUE(scroll->scrollByLine(UScrollView::kUp));
    EXPECT_EQ(scroll->getVerticalPosition(), 90);
    EXPECT_TRUE(scroll->scrollByPage(UScrollView::kRight));
    EXPECT_EQ(scroll->getHorizontalPosition(), 90);
    EXPECT_TRUE(scroll->scrollByPage(UScrollView::kLeft));
    EXPECT_EQ(scroll->getHorizontalPosition(), 0);
    // Neither 3 nor 0 is accepted as a direction, so the position stays and the answer is false.
    EXPECT_FALSE(scroll->scrollByLine(3));
    EXPECT_FALSE(scroll->scrollByLine(0));
    // A plain integer value has no page step to scroll by, so the call is refused and the value is
    // left untouched.
    IPtr<UIntValue> plain = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    scroll->setVerticalValue(plain.get());
    EXPECT_FALSE(scroll->scrollByPage(UScrollView::kDown));
    EXPECT_EQ(plain->getInt(), 0);
}

TEST_F(ScrollViewTest, PageKeysPageTheEnclosingScrollView)
{
    UScrollView* scroll = make(URect(0, 0, 100, 100), 0, URect(0, 0, 100, 1000));
    showInWindow(scroll);
    UView* focus = new UView(URect(0, 0, 10, 10), ConstString("focus"));
    scroll->getContent()->addView(focus);
    // The key is given to a view deep in the content and finds its way up to the scroll view,
    // which moves by one page of 90.
    EXPECT_TRUE(focus->keyDown(UKeyCode(0, UKeyType::kPageDown, 0)));
    EXPECT_EQ(scroll->getVerticalPosition(), 90);
    // With Shift held the key is not taken and remains free for others; the same holds for the
    // arrow key below.
    EXPECT_FALSE(focus->keyDown(UKeyCode(0, UKeyType::kPageDown, uint8_t(UModifier::kShift))));
    EXPECT_EQ(scroll->getVerticalPosition(), 90);
    EXPECT_TRUE(focus->keyDown(UKeyCode(0, UKeyType::kPageUp, 0)));
    EXPECT_EQ(scroll->getVerticalPosition(), 0);
    EXPECT_FALSE(focus->keyDown(UKeyCode(0, UKeyType::kDown, 0)));
}

// One target rectangle in content coordinates, with the answer and the vertical position expected
// from a start at 20.
struct IntoViewCase
{
    const char* what;
    URect target;
    bool changed;
    int32_t position;
};

TEST_F(ScrollViewTest, ScrollRectIntoViewAlignsTheNearerEdge)
{
    // Rows 20 to 120 are visible at the start. For a bottom edge at 130 the position becomes 130 -
    // 100 = 30. A target of 200 rows cannot fit, so its top at 50 counts. The last target would
    // need 1600 - 100 = 1500, which is limited to the end at 900.
    const IntoViewCase cases[] = {
        {"partly below aligns the bottom", URect(0, 90, 10, 130), true, 30},
        {"taller than the visible area aligns the top", URect(0, 50, 10, 250), true, 50},
        {"fully visible changes nothing", URect(0, 30, 10, 110), false, 20},
        {"partly above aligns the top", URect(0, 10, 10, 30), true, 10},
        {"larger on both sides changes nothing", URect(0, 0, 10, 500), false, 20},
        {"beyond the end is constrained", URect(0, 1500, 10, 1600), true, 900},
    };
    for (const IntoViewCase& c : cases) {
        // A fresh view for each case, so that every one starts from position 20 and none depends
        // on the case before.
        IPtr<UScrollView> scroll = IPtr<UScrollView>::adopt(make(URect(0, 0, 100, 100), 0, URect(0, 0, 100, 1000)));
        scroll->setVerticalPosition(20);
        flush();
        EXPECT_EQ(scroll->scrollRectIntoView(c.target, 0), c.changed) << c.what;
        EXPECT_EQ(scroll->getVerticalPosition(), c.position) << c.what;
        EXPECT_EQ(scroll->getHorizontalPosition(), 0) << c.what;
    }
}

TEST_F(ScrollViewTest, ScrollRectIntoViewInUnitsDividesByTheStep)
{
    IPtr<UScrollView> scroll = IPtr<UScrollView>::adopt(make(URect(0, 0, 100, 100), 0, URect(0, 0, 100, 1000)));
    // With a step of 10 the position counts units, so the expected 22 is an offset of 220 pixels.
    scroll->setScrollSteps(-1, 10);
    EXPECT_TRUE(scroll->scrollRectIntoView(URect(0, 300, 10, 325), 0));
    EXPECT_EQ(scroll->getVerticalPosition(), 22) << "(325 - 100) / 10, truncated";
}

TEST_F(ScrollViewTest, SnappedTargetDoesNotFallBehindWhenScrollingForward)
{
    // Rounds down in every mode but kAbove, unlike a grid that takes the nearest stop. This is
    // what could pull a forward scroll back.
    class Rows : public IScrollSnapper
    {
    public:
        int32_t snap(int32_t position, int32_t mode) override
        {
            const int32_t below = position - position % 50;
            return mode == kAbove ? below + 50 : below;
        }
    } rows;
    IPtr<UScrollView> scroll = IPtr<UScrollView>::adopt(make(URect(0, 0, 100, 100), 0, URect(0, 0, 100, 1000)));
    scrollValue(scroll->getVerticalValue())->setSnapper(&rows);
    // The target's bottom edge asks for 120 - 100 = 20. Snapped down to 0, the target would stay
    // out of sight; at the stop above, rows 50 to 150 are visible and contain it.
    EXPECT_TRUE(scroll->scrollRectIntoView(URect(0, 100, 10, 120), 0));
    EXPECT_EQ(scroll->getVerticalPosition(), 50) << "20 snaps down to 0, so the next row is taken";
    // The value only points to this local snapper, so it is detached before the snapper's scope
    // ends.
    scrollValue(scroll->getVerticalValue())->setSnapper(nullptr);
}

TEST_F(ScrollViewTest, MakeRectVisibleFromDeepInsideTheContent)
{
    IPtr<UScrollView> scroll = IPtr<UScrollView>::adopt(make(URect(0, 0, 100, 100), 0, URect(0, 0, 100, 1000)));
    UView* row = new UView(URect(0, 500, 100, 520), ConstString("row"));
    UView* cell = new UView(URect(10, 0, 40, 20), ConstString("cell"));
    scroll->getContent()->addView(row);
    row->addView(cell);
    // Each parent adds its offset on the way up: row 20 of the cell is row 520 of the content, and
    // 520 - 100 gives 420.
    EXPECT_TRUE(cell->makeRectVisible(URect(0, 0, 30, 20), 0));
    EXPECT_EQ(scroll->getVerticalPosition(), 420);
    // The content's frame has to move first, as the next call asks where the cell now lies.
    flush();
    EXPECT_FALSE(cell->scrollIntoView(UPoint(5, 5), 0)) << "visible already";
    UView* loose = new UView(URect(0, 0, 10, 10), ConstString("loose"));
    IPtr<UView> holder = IPtr<UView>::adopt(loose);
    // No scroll view encloses this one, so there is nobody to answer the request.
    EXPECT_FALSE(loose->makeRectVisible(URect(0, 0, 5, 5), 0));
}

// A rectangle at the far end of the coordinates, handed up past a view's offset, scrolls to the
// content's end.
TEST_F(ScrollViewTest, MakeRectVisibleAtTheHighestCoordinatesScrollsToTheEnd)
{
    IPtr<UScrollView> scroll = IPtr<UScrollView>::adopt(make(URect(0, 0, 100, 100), 0, URect(0, 0, 1000, 1000)));
    UView* row = new UView(URect(0, 500, 1000, 520), ConstString("row"));
    UView* cell = new UView(URect(10, 0, 40, 20), ConstString("cell"));
    scroll->getContent()->addView(row);
    row->addView(cell);
    UView* inner = new UView(URect(5, 5, 20, 15), ConstString("inner"));
    cell->addView(inner);
    // The offsets of the parents are added on the way up, 505 vertically and 15 horizontally. A
    // sum that wrapped would turn negative and scroll to the start; the expected 900 is the end in
    // both directions.
    EXPECT_TRUE(inner->makeRectVisible(URect(INT32_MAX - 10, INT32_MAX - 10, INT32_MAX, INT32_MAX), 0));
    EXPECT_EQ(scroll->getVerticalPosition(), 900);
    EXPECT_EQ(scroll->getHorizontalPosition(), 900);
}

TEST_F(ScrollViewTest, ScrollToWindowPositionBringsTheViewToThePoint)
{
    UScrollView* scroll = make(URect(0, 0, 100, 100), 0, URect(0, 0, 1000, 1000));
    showInWindow(scroll);
    UView* row = new UView(URect(0, 300, 100, 320), ConstString("row"));
    scroll->getContent()->addView(row);
    // -1 leaves the horizontal direction alone. The row lies at 300 and should appear at 10, so
    // the position becomes 290.
    EXPECT_TRUE(row->scrollToWindowPosition(UPoint(-1, 10)));
    EXPECT_EQ(scroll->getVerticalPosition(), 290);
    EXPECT_EQ(scroll->getHorizontalPosition(), 0);
    flush();
    UPoint origin(0, 0);
    row->localToWindow(origin);
    EXPECT_EQ(origin.y, 10);
    // The row is at that place already, and false reports that nothing changed.
    EXPECT_FALSE(row->scrollToWindowPosition(UPoint(-1, 10)));
}

TEST_F(ScrollViewTest, ThrottleKeepsFortyMillisecondsBetweenTwoScrolls)
{
    IPtr<UView> view = IPtr<UView>::adopt(new UView(URect(0, 0, 10, 10), ConstString("v")));
    const auto start = std::chrono::steady_clock::now();
    // The time of the last scroll is kept as an attribute on the view itself; the first call
    // creates it.
    UScrollView::throttleScroll(view.get(), 0);
    FStringIDAttribute* last = view->find(ConstString("lastScroll"));
    ASSERT_NE(last, nullptr);
    const int64_t first = last->getInt();
    // Called again without delay, so this call has to wait until 40 ms have passed since the
    // recorded time.
    UScrollView::throttleScroll(view.get(), 0);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Subtracting as unsigned 32-bit numbers keeps the difference right even when the millisecond
    // counter wraps between the two calls.
    EXPECT_GE(int64_t(uint32_t(view->find(ConstString("lastScroll"))->getInt()) - uint32_t(first)), 40);
    // Measured with a different clock than the attribute, so 5 ms of tolerance are left.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 35);
}

// ---- animated scrolling

TEST_F(ScrollViewTest, AnimatedScrollEasesToTheTargetOnTheClock)
{
    IPtr<UScrollView> scroll = IPtr<UScrollView>::adopt(make(URect(0, 0, 100, 100), 0, URect(0, 0, 1000, 1000)));
    // The target position is (520 - 100, 400 - 100), that is 420 across and 300 down.
    EXPECT_TRUE(scroll->scrollRectIntoView(URect(500, 300, 520, 400), UScrollView::kAnimate));
    EXPECT_TRUE(UAnimationService::isRunning(scroll.get()));
    EXPECT_EQ(scroll->getVerticalPosition(), 0) << "nothing moves before the clock ticks";
    UAnimationClock& clock = UAnimationClock::instance();
    // The first tick only marks the start time. Later ticks are measured from it, which lets the
    // test choose the moments and wait for nothing.
    clock.tick(1000);
    clock.tick(1000 + 175);
    // Part of the way only: the exact figure depends on the easing curve, so just the bounds are
    // checked.
    const int32_t middle = scroll->getVerticalPosition();
    EXPECT_GT(middle, 0);
    EXPECT_LT(middle, 300);
    EXPECT_GT(scroll->getHorizontalPosition(), 0);
    // Past the end of the animation, the position must equal the target exactly and the animation
    // must have removed itself.
    clock.tick(1000 + 400);
    EXPECT_EQ(scroll->getVerticalPosition(), 300);
    EXPECT_EQ(scroll->getHorizontalPosition(), 420);
    EXPECT_FALSE(UAnimationService::isRunning(scroll.get()));
}

TEST_F(ScrollViewTest, AnimatedScrollToTheCurrentPositionStartsNoAnimation)
{
    IPtr<UScrollView> scroll = IPtr<UScrollView>::adopt(make(URect(0, 0, 100, 100), 0, URect(0, 0, 1000, 1000)));
    // The target is visible already. The animated call still answers true, while the plain one
    // answers false when nothing changes.
    EXPECT_TRUE(scroll->scrollRectIntoView(URect(10, 10, 20, 20), UScrollView::kAnimate));
    EXPECT_FALSE(UAnimationService::isRunning(scroll.get()));
}

TEST_F(ScrollViewTest, WithTheAnimationSwitchOffTheScrollJumpsAtOnce)
{
    IPtr<UScrollView> scroll = IPtr<UScrollView>::adopt(make(URect(0, 0, 100, 100), 0, URect(0, 0, 1000, 1000)));
    // The setter answers the previous state, which is put back at the end so that the switch does
    // not stay off.
    const bool previous = controller().setAnimationsEnabled(false);
    EXPECT_TRUE(previous) << "animations are on at first";
    EXPECT_TRUE(scroll->scrollRectIntoView(URect(500, 300, 520, 400), UScrollView::kAnimate));
    EXPECT_FALSE(UAnimationService::isRunning(scroll.get()));
    // Reached without any clock tick: the same target as in the animated case, only without the
    // steps between.
    EXPECT_EQ(scroll->getVerticalPosition(), 300);
    EXPECT_EQ(scroll->getHorizontalPosition(), 420);
    EXPECT_FALSE(controller().setAnimationsEnabled(previous));
    EXPECT_TRUE(controller().areAnimationsEnabled());
}

TEST_F(ScrollViewTest, LeavingTheWindowStopsTheAnimation)
{
    UScrollView* scroll = make(URect(0, 0, 100, 100), 0, URect(0, 0, 1000, 1000));
    showInWindow(scroll);
    // The scroll view has to be in a window here, because the test is about leaving it while the
    // animation still runs.
    ASSERT_TRUE(scroll->scrollRectIntoView(URect(0, 600, 10, 700), UScrollView::kAnimate));
    ASSERT_TRUE(UAnimationService::isRunning(scroll));
    scroll->hide();
    EXPECT_FALSE(UAnimationService::isRunning(scroll));
    // A late tick must not reach the view any more. It was hidden before the first step, so the
    // position is still 0.
    UAnimationClock::instance().tick(5000);
    EXPECT_EQ(scroll->getVerticalPosition(), 0);
}

// ---- wheel

TEST_F(ScrollViewTest, WheelScrollsByAFifthOfTheClientOrTheWheelStep)
{
    IPtr<UScrollView> scroll = IPtr<UScrollView>::adopt(make(URect(0, 0, 100, 100), 0, URect(0, 0, 1000, 1000)));
    // Starts at 50 in both directions, so that movement either way is visible and not cut off at
    // 0.
    scroll->setVerticalPosition(50);
    scroll->setHorizontalPosition(50);
    // The vertical step is a fifth of the client's 100 pixels. A distance of 1 scrolls back by 20
    // to 30, and -2 forward by 40 to 70.
    EXPECT_EQ(sendWheel(scroll.get(), 1, 1.0), 1);
    EXPECT_EQ(scroll->getVerticalPosition(), 30);
    EXPECT_EQ(sendWheel(scroll.get(), 1, -2.0), 1);
    EXPECT_EQ(scroll->getVerticalPosition(), 70);
    // Horizontally one notch is 10 pixels, and a positive distance moves forward: 50 to 60.
    EXPECT_EQ(sendWheel(scroll.get(), 2, 1.0), 1);
    EXPECT_EQ(scroll->getHorizontalPosition(), 60) << "the automatic horizontal step runs the other way";
    // An explicit step replaces the automatic one: 70 - 7 = 63. The -1 leaves the horizontal step
    // automatic.
    scroll->setWheelSteps(-1, 7);
    EXPECT_EQ(sendWheel(scroll.get(), 1, 1.0), 1);
    EXPECT_EQ(scroll->getVerticalPosition(), 63);
    // From here on the vertical value counts units of 7 pixels, so the wheel step in pixels has to
    // be converted: 21 / 7 = 3, and 10 - 3 = 7.
    scroll->setScrollSteps(-1, 7);
    scroll->setWheelSteps(-1, 21);
    scroll->setVerticalPosition(10);
    EXPECT_EQ(sendWheel(scroll.get(), 1, 1.0), 1);
    EXPECT_EQ(scroll->getVerticalPosition(), 7) << "21 pixels are 3 units of 7";
}

TEST_F(ScrollViewTest, ShiftOrTheStyleTurnsTheWheelHorizontal)
{
    IPtr<UScrollView> scroll = IPtr<UScrollView>::adopt(make(URect(0, 0, 100, 100), 0, URect(0, 0, 1000, 1000)));
    controller().setModifiers(UModifier::kShift);
    // The message counts as taken even though the position cannot go below 0.
    EXPECT_EQ(sendWheel(scroll.get(), 1, -1.0), 1);
    EXPECT_EQ(scroll->getHorizontalPosition(), 0) << "at the start already";
    EXPECT_EQ(sendWheel(scroll.get(), 1, 1.0), 1);
    EXPECT_EQ(scroll->getHorizontalPosition(), 10);
    EXPECT_EQ(scroll->getVerticalPosition(), 0);
    scroll->setHorizontalValue(nullptr);
    // Shift still claims the wheel for the horizontal direction; it does not fall back to
    // scrolling vertically.
    EXPECT_EQ(sendWheel(scroll.get(), 1, 1.0), 1) << "taken without a horizontal value";
    EXPECT_EQ(scroll->getVerticalPosition(), 0);
    // The modifiers belong to the test's controller, so Shift is let go before the style is tried
    // on its own.
    controller().setModifiers(0);
    IPtr<UScrollView> sideways = IPtr<UScrollView>::adopt(
        make(URect(0, 0, 100, 100), UScrollView::kWheelHorizontal, URect(0, 0, 1000, 1000)));
    // Two notches of 10 pixels, redirected by the style without any key.
    EXPECT_EQ(sendWheel(sideways.get(), 1, 2.0), 1);
    EXPECT_EQ(sideways->getHorizontalPosition(), 20);
}

TEST_F(ScrollViewTest, WheelOnAnEmptyRangeIsNotHandled)
{
    // The content fits, so both ranges are empty. Answering 0 leaves the wheel message to somebody
    // else.
    IPtr<UScrollView> scroll = IPtr<UScrollView>::adopt(make(URect(0, 0, 100, 100), 0, URect(0, 0, 50, 50)));
    EXPECT_EQ(sendWheel(scroll.get(), 1, 1.0), 0);
    EXPECT_EQ(sendWheel(scroll.get(), 2, 1.0), 0);
    FMessage menu("ContextMenu");
    EXPECT_EQ(scroll->notify(&menu), 0);
}

// ---- hand scrolling and the auto-scroller

TEST_F(ScrollViewTest, MiddleButtonDragScrollsByHand)
{
    UScrollView* scroll = make(URect(0, 0, 100, 100), 0, URect(0, 0, 1000, 1000));
    showInWindow(scroll);
    std::string cursorDuringDrag;
    int step = 0;
    // Runs in each turn of the event loop that the drag keeps going. The first turn moves the
    // pointer and records the cursor shown, and the third lets the button go, which ends the drag.
    loop().script = [&](uint32_t) {
        ++step;
        if (step == 1) {
            display().warpPointer(Point(140, 220));
            if (UCursor* cursor = UDesktop::instance()->getCurrentCursor())
                cursorDuringDrag = cursor == UCursor::getNamed("movehand") ? "movehand" : "other";
        } else if (step == 3) {
            loop().buttons = 0;
        }
    };
    // Set before the press, since the drag goes on only as long as the loop reports a button as
    // held.
    loop().buttons = 2;
    // Returns after the drag is over, because the drag runs its own loop inside this call.
    display().injectMouseButton(Point(150, 250), 2, true);
    // The script refers to local variables, so it must not stay installed beyond this test.
    loop().script = nullptr;
    display().injectMouseButton(Point(140, 220), 2, false);
    // The pointer went from (150, 250) to (140, 220). The content follows the hand 10 left and 30
    // up, so both positions grow by that much.
    EXPECT_EQ(scroll->getVerticalPosition(), 30);
    EXPECT_EQ(scroll->getHorizontalPosition(), 10);
    EXPECT_EQ(scroll->getContent()->getFrameRect().top, -30) << "the content followed during the drag";
    EXPECT_EQ(cursorDuringDrag, "movehand");
    EXPECT_NE(UDesktop::instance()->getCurrentCursor(), UCursor::getNamed("movehand"));
    // The window is told before the first movement and again after the last one; the indices
    // compared below prove that order.
    const auto will = std::find(window->messages.begin(), window->messages.end(), "WillScroll");
    const auto done = std::find(window->messages.begin(), window->messages.end(), "ScrollDone");
    EXPECT_NE(will, window->messages.end());
    EXPECT_NE(done, window->messages.end());
    EXPECT_LT(will - window->messages.begin(), done - window->messages.begin());
}

TEST_F(ScrollViewTest, PrimaryClickIsRoutedToTheContent)
{
    class ClickView : public UView
    {
    public:
        using UView::UView;
        // Claims the click by answering true and keeps the point in the view's own coordinates.
        bool mouseDown(const UPoint& point) override
        {
            clicked = point;
            return true;
        }
        UPoint clicked = UPoint(-1, -1);
    };
    ClickView* content = new ClickView(URect(0, 0, 1000, 1000), ConstString("content"));
    UScrollView* scroll = new UScrollView(URect(0, 0, 100, 100), 0, content, 0);
    showInWindow(scroll);
    scroll->setVerticalPosition(40);
    // The click is located by the content's frame, which has to be in its scrolled place first.
    flush();
    display().injectMouseButton(Point(110, 210), 1, true);
    display().injectMouseButton(Point(110, 210), 1, false);
    // Screen (110, 210) is (10, 10) in the window, and the 40 scrolled rows make that row 50 of
    // the content.
    EXPECT_EQ(content->clicked, UPoint(10, 50));
    EXPECT_EQ(scroll->getVerticalPosition(), 40);
}

TEST_F(ScrollViewTest, ScrollerFollowsTheMouseNearTheEdge)
{
    UScrollView* scroll = make(URect(0, 0, 100, 100), 0, URect(0, 0, 100, 1000));
    showInWindow(scroll);
    IPtr<UScroller> scroller = IPtr<UScroller>::adopt(new UScroller(20));
    // At row 95 of the window the pointer is 5 pixels above the client's lower edge, within the
    // scroller's distance of 20.
    display().injectMouseMove(Point(150, 295));
    // track only determines the scroll view and the speed; nothing moves until scroll is called.
    ASSERT_TRUE(scroller->track(scroll->getContent()));
    EXPECT_EQ(scroller->getScrollView(), scroll);
    EXPECT_EQ(scroller->getDy(), 16);
    EXPECT_EQ(scroller->getDx(), 0);
    scroller->scroll();
    EXPECT_EQ(scroll->getVerticalPosition(), 16);
    // No flush is needed: the scroller delivers the change itself, so a drag sees the content move
    // at every step.
    EXPECT_EQ(scroll->getContent()->getFrameRect().top, -16) << "delivered at once";
    // The attribute shows that the scroller goes through the throttle.
    EXPECT_NE(scroll->find(ConstString("lastScroll")), nullptr);
    // The middle of the client is more than 20 pixels from every edge, so there is no reason to
    // scroll.
    display().injectMouseMove(Point(150, 250));
    EXPECT_FALSE(scroller->track(scroll->getContent()));
    scroller->reset();
    EXPECT_EQ(scroller->getScrollView(), nullptr);
    IPtr<UView> loose = IPtr<UView>::adopt(new UView(URect(0, 0, 10, 10), ConstString()));
    EXPECT_FALSE(scroller->track(loose.get()));
}

// A scroll view of a class of its own, as the matrix view is.
class DerivedScrollView : public UScrollView
{
public:
    // Gives the class its own type name, so a search for the exact class UScrollView would pass it
    // by.
    VORN_DECLARE_TYPE(DerivedScrollView, UScrollView)
    using UScrollView::UScrollView;
};

// The scroller has to accept derived classes when it looks for the enclosing scroll view; the
// result must equal that of a plain one.
TEST_F(ScrollViewTest, ScrollerFindsAScrollViewOfADerivedClass)
{
    UView* content = new UView(URect(0, 0, 100, 1000), ConstString("content"));
    UScrollView* scroll = new DerivedScrollView(URect(0, 0, 100, 100), 0, content, 0);
    showInWindow(scroll);
    IPtr<UScroller> scroller = IPtr<UScroller>::adopt(new UScroller(20));
    display().injectMouseMove(Point(150, 295));
    ASSERT_TRUE(scroller->track(content));
    EXPECT_EQ(scroller->getScrollView(), scroll);
    EXPECT_EQ(scroller->getDy(), 16);
}

// ---- the client

TEST_F(ScrollViewTest, ClientPaintsItsBackgroundAsTheStyleSays)
{
    // The content covers 50 x 50 of the 100 x 100 client. The blue background may show only beyond
    // it, and with the last style not at all.
    const struct
    {
        int32_t style;
        bool outside;
    } cases[] = {{0, true}, {UScrollView::kBackgroundAroundContent, true}, {UScrollView::kNoClientBackground, false}};
    for (const auto& c : cases) {
        UScrollView* scroll = make(URect(0, 0, 100, 100), c.style, URect(0, 0, 50, 50));
        scroll->setClientBackground(UBrush(UColor(kBlue)));
        EXPECT_EQ(scroll->getClientBackgroundBrush().getColor().getRGB(), kBlue);
        showInWindow(scroll);
        // Within the content the probe's red must win under every style.
        EXPECT_EQ(pixel(25, 25), kRed) << c.style;
        EXPECT_EQ(pixel(75, 75) == kBlue, c.outside) << c.style;
        EXPECT_EQ(pixel(75, 25) == kBlue, c.outside) << c.style;
        window->release();
        window = nullptr;
    }
}

TEST_F(ScrollViewTest, ClientSizeChangeTellsTheContentAndStretchesItWhenAsked)
{
    class SizeListener : public UView
    {
    public:
        using UView::UView;
        int64_t notify(FMessage* message) override
        {
            if (message->isId("UpdateSize")) {
                // The rectangle is copied out at once, as the message only lends its object for
                // the duration of the call.
                auto* newSize = static_cast<URect*>(message->getObject("NewSize"));
                heard = newSize ? *newSize : URect();
            }
            return 0;
        }
        URect heard;
    };
    SizeListener* content = new SizeListener(URect(0, 0, 50, 500), ConstString("content"));
    IPtr<UScrollView> scroll = IPtr<UScrollView>::adopt(
        new UScrollView(URect(0, 0, 100, 100), UScrollView::kContentFollowsWidth, content, 0));
    // The client widens from 100 to 140. The content hears the new client size, not its own, and
    // is then 140 wide with its height of 500 unchanged.
    scroll->setFrame(URect(0, 0, 140, 100), false);
    EXPECT_EQ(content->heard, Rect(0, 0, 140, 100));
    EXPECT_EQ(content->getFrameRect().getWidth(), 140);
    EXPECT_EQ(content->getFrameRect().getHeight(), 500);
}

TEST_F(ScrollViewTest, ContextMenuOnTheClientGoesToTheContent)
{
    class MenuListener : public UView
    {
    public:
        using UView::UView;
        // 7 is an answer the scroll client would not give by itself, so seeing it proves that the
        // content's own result comes back.
        int64_t notify(FMessage* message) override { return message->isId("ContextMenu") ? 7 : 0; }
    };
    IPtr<UScrollView> scroll = IPtr<UScrollView>::adopt(
        new UScrollView(URect(0, 0, 100, 100), 0, new MenuListener(URect(0, 0, 10, 10), ConstString()), 0));
    FMessage menu("ContextMenu");
    // The menu is forwarded only when the client itself is the base view. With the scroll view as
    // base, or with another message, the client answers 0 and the content is not asked.
    menu.setObject("BaseView", scroll->getClient(), false);
    EXPECT_EQ(scroll->getClient()->notify(&menu), 7);
    menu.setObject("BaseView", scroll.get(), false);
    EXPECT_EQ(scroll->getClient()->notify(&menu), 0);
    FMessage other("Other");
    EXPECT_EQ(scroll->getClient()->notify(&other), 0);
}

TEST_F(ScrollViewTest, TypeTestsAndClassNames)
{
    IPtr<UScrollView> scroll = IPtr<UScrollView>::adopt(make(URect(0, 0, 100, 100), 0, URect(0, 0, 10, 10)));
    EXPECT_STREQ(scroll->className(), "UScrollView");
    EXPECT_TRUE(scroll->isTypeOf("UView"));
    EXPECT_FALSE(scroll->isTypeOf("UView", false));
    EXPECT_STREQ(scroll->getClient()->className(), "UScrollClient");
    EXPECT_TRUE(scroll->getClient()->isTypeOf("FObject"));
    IPtr<UScroller> scroller = IPtr<UScroller>::adopt(new UScroller(20));
    EXPECT_STREQ(scroller->className(), "UScroller");
    // The clone starts with a reference of its own and keeps the edge distance.
    IPtr<UScroller> copy = IPtr<UScroller>::adopt(static_cast<UScroller*>(scroller->clone()));
    EXPECT_EQ(copy->getDistance(), 20);
}

} // namespace vorn
