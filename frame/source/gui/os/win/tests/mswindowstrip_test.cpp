// Tests of the strip a window keeps above its client area for a menu bar: the client area shrinks
// below it while the frame stays, views are drawn and hit below it, and the strip's handler draws
// it and hears the mouse over it.
#include "gui/os/win/mswindow.h"

#include "gui/app/uwindow.h"
#include "gui/os/osgraphics.h"
#include "gui/view/tests/viewtesting.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {

namespace {

using viewtest::HeadlessTest;
using viewtest::ProbeView;

// Fills the strip with one colour and records its calls.
struct StripRecorder : IMenuStripHandler
{
    void drawMenuStrip(OsGraphics& g, const Rect& area, int32_t width) override
    {
        areas.push_back(area);
        widths.push_back(width);
        OsBrush brush;
        brush.color = osRgb(0, 0, 255);
        // The fill is far taller than the strip on purpose: the views below must keep their own
        // pixels all the same.
        g.fillRect(Rect(0, 0, width, 1000), brush);
    }
    void onMenuStripMouse(const OsMouseEvent& event) override { events.push_back(event); }

    std::vector<Rect> areas;
    std::vector<int32_t> widths;
    std::vector<OsMouseEvent> events;
};

// Records the presses that reach it.
class ClickView : public ProbeView
{
public:
    explicit ClickView(const URect& frame) : ProbeView(frame, 0xFF0000) {}
    // Answering true marks the press as handled by this view.
    bool mouseDown(const UPoint& point) override
    {
        presses.push_back(point);
        return true;
    }
    std::vector<UPoint> presses;
};

// Holds the reference to the window. The view belongs to the window and the platform pointer is
// borrowed, so neither is released here.
class MenuStripTest : public HeadlessTest
{
protected:
    void TearDown() override
    {
        // The window is still null if a test stops before making one. It is closed before the last
        // reference is given up.
        if (window) {
            window->close(false);
            window->release();
        }
        HeadlessTest::TearDown();
    }

    // Gives a client area of 300 x 200 at (100, 100) on the screen, white except for a red 50 x 30
    // view in its top-left corner. The platform window can be fetched only after open() has made
    // the native one.
    void open()
    {
        window = new UWindow(URect(100, 100, 400, 300), UWindow::kFramed | UWindow::kCaption, ConstString("strip"));
        window->setBackgroundBrush(UBrush(UColor(viewtest::kWhite)));
        view = new ClickView(URect(0, 0, 50, 30));
        window->addView(view);
        ASSERT_TRUE(window->open());
        window->show();
        platform = MsWindow::fromNative(window->getNativeWindow());
        ASSERT_NE(platform, nullptr);
    }

    HeadlessDisplay& display() { return static_cast<HeadlessDisplay&>(OsDisplay::instance()); }

    UWindow* window = nullptr;
    ClickView* view = nullptr;
    MsWindow* platform = nullptr;
};

} // namespace

TEST_F(MenuStripTest, TheStripTakesItsHeightFromTheClientAreaAndTheFrameStays)
{
    open();
    OsWindow* native = window->getNativeWindow();
    // Taken before the strip is set, as the measure for both setting and removing it.
    const Rect outer = native->outerRect();
    StripRecorder strip;
    ASSERT_TRUE(platform->setMenuStrip(20, &strip));
    EXPECT_EQ(platform->getMenuStripHeight(), 20);
    EXPECT_EQ(native->outerRect(), outer) << "the frame stays";
    // The top moves from 100 to 120 while the other edges stay, so the height falls from 200 to
    // 180.
    EXPECT_EQ(native->clientRect(), Rect(100, 120, 400, 300));
    EXPECT_TRUE(window->getFrameRect().equals(URect(100, 120, 400, 300)))
        << "the window's own frame is the smaller client area";
    EXPECT_EQ(window->getHeight(), 180);
    EXPECT_EQ(window->clientToScreen(Point(0, 0)), Point(100, 120));
    // Strip coordinates start where the client area began without the strip: (100 + 3, 100 + 4).
    EXPECT_EQ(platform->menuStripToScreen(Point(3, 4)), Point(103, 104));

    // A height of zero removes the strip, and then no handler is needed.
    ASSERT_TRUE(platform->setMenuStrip(0, nullptr));
    EXPECT_EQ(native->clientRect(), Rect(100, 100, 400, 300));
    EXPECT_EQ(native->outerRect(), outer);
    EXPECT_EQ(window->getHeight(), 200);
    EXPECT_EQ(native->menuBandSurface(), nullptr);
}

TEST_F(MenuStripTest, TheHandlerDrawsTheStripAndTheViewsDrawBelowIt)
{
    open();
    StripRecorder strip;
    ASSERT_TRUE(platform->setMenuStrip(20, &strip));
    // Painting is deferred, so pending events have to be processed before the handler has drawn
    // anything.
    display().processEvents(0);
    ASSERT_FALSE(strip.areas.empty());
    EXPECT_EQ(strip.widths.back(), 300);
    OsSurface* pixels = window->getNativeWindow()->menuBandSurface();
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels->width(), 300);
    EXPECT_EQ(pixels->height(), 20);
    EXPECT_EQ(pixels->pixelAt(150, 10) & 0xFFFFFFu, 0x0000FFu);
    // The view at the client's top-left is whole, below the strip.
    EXPECT_EQ(pixel(window, 0, 0), 0xFF0000u);
    // (49, 29) is the last pixel of the 50 x 30 view and (50, 30) the first beyond it, so the view
    // is neither cut off nor shifted by the strip.
    EXPECT_EQ(pixel(window, 49, 29), 0xFF0000u);
    EXPECT_EQ(pixel(window, 50, 30), 0xFFFFFFu);

    const size_t painted = strip.areas.size();
    // Invalidating the strip must lead to exactly one more drawing, of its whole area in strip
    // coordinates.
    platform->invalidateMenuStrip();
    display().processEvents(0);
    EXPECT_EQ(strip.areas.size(), painted + 1);
    EXPECT_EQ(strip.areas.back(), Rect(0, 0, 300, 20));
}

TEST_F(MenuStripTest, TheMouseOverTheStripGoesToTheHandlerAndBelowItToTheViews)
{
    open();
    StripRecorder strip;
    ASSERT_TRUE(platform->setMenuStrip(20, &strip));
    // The strip covers the screen rows from 100 up to 120, so (110, 105) lies in it and arrives as
    // (10, 5).
    display().injectMouseButton(Point(110, 105), OsButton::kLeft, true);
    display().injectMouseButton(Point(110, 105), OsButton::kLeft, false);
    // The check is fatal because the entries are read by index below.
    ASSERT_EQ(strip.events.size(), 2u);
    EXPECT_EQ(strip.events[0].type, OsMouseEventType::down);
    EXPECT_EQ(strip.events[0].point, Point(10, 5));
    EXPECT_EQ(strip.events[1].type, OsMouseEventType::up);
    EXPECT_TRUE(view->presses.empty()) << "the strip covers no view";

    // The client area now starts at y = 120, so (105, 125) becomes (5, 5) in the view.
    display().injectMouseButton(Point(105, 125), OsButton::kLeft, true);
    display().injectMouseButton(Point(105, 125), OsButton::kLeft, false);
    ASSERT_EQ(view->presses.size(), 1u);
    EXPECT_EQ(view->presses[0], UPoint(5, 5)) << "view coordinates start below the strip";
    EXPECT_EQ(strip.events.size(), 2u);

    // Moving from the strip into the client area tells the strip that the pointer left it.
    display().injectMouseMove(Point(150, 110));
    display().injectMouseMove(Point(150, 150));
    // Two events are left from the click; the move over the strip and the notice of leaving bring
    // the count to at least four.
    ASSERT_GE(strip.events.size(), 4u);
    EXPECT_EQ(strip.events[2].type, OsMouseEventType::moved);
    EXPECT_EQ(strip.events.back().type, OsMouseEventType::left);
}

TEST_F(MenuStripTest, BadRequestsChangeNothing)
{
    open();
    StripRecorder strip;
    EXPECT_FALSE(platform->setMenuStrip(-1, &strip));
    EXPECT_FALSE(platform->setMenuStrip(20, nullptr)) << "a strip needs a handler";
    // The refused calls must leave no trace: neither a height nor a smaller client area.
    EXPECT_EQ(platform->getMenuStripHeight(), 0);
    EXPECT_EQ(window->getNativeWindow()->clientRect(), Rect(100, 100, 400, 300));

    OsWindowParams params;
    params.style = OsWindowStyle::kChild;
    params.parent = window->getNativeWindow();
    params.clientRect = Rect(0, 0, 10, 10);
    std::unique_ptr<OsWindow> child = display().createWindow(params, nullptr);
    EXPECT_FALSE(child->setMenuBand(20, nullptr)) << "child windows have no menu bar";
    EXPECT_EQ(child->menuBandHeight(), 0);
}

TEST_F(MenuStripTest, AMaximisedWindowKeepsItsStripBelowTheFrame)
{
    // The window is made here and not by open(), because it needs the resizable and maximisable
    // flags. It has no view, and TearDown releases it as usual.
    window = new UWindow(URect(100, 100, 400, 300), UWindow::kFramed | UWindow::kCaption | UWindow::kResizable |
                                                        UWindow::kMaximizable,
                         ConstString("strip"));
    ASSERT_TRUE(window->open());
    window->show();
    platform = MsWindow::fromNative(window->getNativeWindow());
    StripRecorder strip;
    ASSERT_TRUE(platform->setMenuStrip(20, &strip));
    OsWindow* native = window->getNativeWindow();
    native->setSizeState(OsSizeState::maximized);
    const Rect insets = osFrameInsets(native->style());
    // Maximised, the outer frame starts at 0, so the client area begins below the frame's top
    // inset and the 20 pixels of the strip.
    EXPECT_EQ(native->clientRect().top, insets.top + 20);
    EXPECT_EQ(native->outerRect().top, 0);
    native->setSizeState(OsSizeState::restored);
    // Restoring brings back the client area as reduced by the strip, with its top at 120 and not
    // 100, so the strip has survived both changes of size.
    EXPECT_EQ(native->clientRect(), Rect(100, 120, 400, 300));
}

} // namespace vorn
