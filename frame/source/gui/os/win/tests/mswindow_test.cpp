// Tests of MsWindow and the regions: native windows made from kinds and styles, shown, moved,
// sized, made layered and shaped, modal states, and mouse events reaching the right window.
#include "gui/os/win/mswindow.h"

#include "collect/fmessage.h"
#include "gui/app/udesktop.h"
#include "gui/graphics/udibitmap.h"
#include "gui/os/ossurface.h"
#include "gui/os/win/msregion.h"
#include "gui/view/uscrollview.h"
#include "gui/view/tests/viewtesting.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {

namespace {

using viewtest::HeadlessTest;
using viewtest::ProbeView;

// One call of onMouseEvent, copied so that a test can check the order and content of events after
// injecting them. Modifiers are not kept.
struct MouseRecord
{
    int32_t kind;
    Point point;
    uint32_t buttons;
};

// A window of a chosen kind that records the mouse events reaching it.
class TestWindow : public UWindow
{
public:
    TestWindow(const URect& frame, uint32_t style, int32_t kind = 0)
        : UWindow(frame, style, ConstString("test")), kind_(kind)
    {
    }
    // The kind counts only once construction is over: while the UWindow constructor runs, a
    // virtual call does not reach this override and kind_ is not yet set. Tests therefore rely on
    // the kind being read when the window is opened.
    int32_t getWindowKind() const override { return kind_; }
    // Records first and passes on second, so an event that the base class sets off in turn stands
    // after the one that caused it. Tests index into the list and depend on that order.
    void onMouseEvent(int32_t kind, const UPoint& point, uint32_t buttons, uint32_t modifiers) override
    {
        events.push_back({kind, point, buttons});
        UWindow::onMouseEvent(kind, point, buttons, modifiers);
    }

    std::vector<MouseRecord> events;

private:
    int32_t kind_;
};

// Base of the tests below. It holds one reference to each window made, so that a test which stops
// at a failed ASSERT still has its windows released in TearDown.
class MsWindowTest : public HeadlessTest
{
protected:
    // The windows here are made without an application frame; a frame recorded by an earlier
    // test (an MDI client among it) would make a document window its child.
    void SetUp() override
    {
        HeadlessTest::SetUp();
        MsWindow::setApplicationFrame(0, 0, 0);
    }
    // Releases the windows while the headless base is still set up, then clears the list so that
    // no released pointer stays behind. The frame handles are reset here too, because a test may
    // have registered a frame that dies with it.
    void TearDown() override
    {
        for (UWindow* w : windows)
            w->release();
        windows.clear();
        MsWindow::setApplicationFrame(0, 0, 0);
        HeadlessTest::TearDown();
    }

    // Makes, lists and opens a window. It goes into the list before open(), so it is released even
    // when opening fails. The caller gets a borrowed pointer and must not release it. The check is
    // an EXPECT because a gtest ASSERT can only be used in a function returning void.
    TestWindow* openWindow(const URect& frame, uint32_t style, int32_t kind = 0)
    {
        auto* w = new TestWindow(frame, style, kind);
        windows.push_back(w);
        EXPECT_TRUE(w->open());
        return w;
    }

    // Gives access to the inject functions, through which the tests play the part of the user. The
    // cast is unchecked, so it holds only while the display instance is a HeadlessDisplay.
    HeadlessDisplay& display() { return static_cast<HeadlessDisplay&>(OsDisplay::instance()); }

    // Each entry owns the reference that came with new. A test that makes a window itself, to
    // prepare it before open(), must add it here.
    std::vector<UWindow*> windows;
};

TEST_F(MsWindowTest, NativeStyleFollowsKindAndStyleFlags)
{
    using namespace OsWindowStyle;
    struct Case
    {
        int32_t kind;
        uint32_t flags;
        // All bits of present must be set and all bits of absent must be clear; a style bit named
        // in neither is not checked.
        uint32_t present;
        uint32_t absent;
    };
    // Rows are best read in pairs. With the same resizable and maximizable flags, kind 0 gets a
    // maximize box, while kind 2 becomes a popup without the box and without the app window bit.
    // For kind 0 a frame without a caption turns into a dialog frame, and no flags at all give a
    // popup.
    const Case cases[] = {
        {0, UWindow::kFramed | UWindow::kCaption, kCaption | kBorder | kAppWindow, kPopup | kSystemMenu | kDialogFrame},
        {0, UWindow::kFramed | UWindow::kMinimizeCaption, kCaption | kSystemMenu | kMinimizeBox, kPopup},
        {0, UWindow::kFramed, kDialogFrame | kAppWindow, kCaption | kPopup},
        {0, 0, kPopup | kAppWindow, kCaption},
        {0, UWindow::kResizable | UWindow::kMaximizable, kThickFrame | kMaximizeBox | kSystemMenu, 0},
        {2, UWindow::kResizable | UWindow::kMaximizable, kThickFrame | kPopup, kMaximizeBox | kAppWindow},
        {1, UWindow::kFramed | UWindow::kCaption, kToolWindow | kPopup | kCaption, kAppWindow},
        {3, 0, kToolWindow | kPopup, 0},
        {6, UWindow::kTopmost | UWindow::kNeverActivate, kPopup | kTopmost | kNoActivate, 0},
    };
    for (const Case& c : cases) {
        TestWindow* w = openWindow(URect(100, 100, 300, 200), c.flags, c.kind);
        OsWindow* native = w->getNativeWindow();
        ASSERT_NE(native, nullptr);
        // Comparing with the whole mask demands every bit; a test for non-zero would pass with
        // just one of them set.
        EXPECT_EQ(native->style() & c.present, c.present) << "kind " << c.kind << " flags " << c.flags;
        EXPECT_EQ(native->style() & c.absent, 0u) << "kind " << c.kind << " flags " << c.flags;
        // The frame is the client area, whatever the border.
        EXPECT_EQ(native->clientRect(), Rect(100, 100, 300, 200));
        EXPECT_EQ(w->getNativeHandle(), native->nativeHandle());
    }
}

// Checks the ways from an interface or a native window back to the MsWindow, and that an object of
// another class is told apart.
TEST_F(MsWindowTest, PlatformObjectIsFoundBackFromItsInterfaceAndNativeWindow)
{
    TestWindow* w = openWindow(URect(0, 0, 50, 50), 0);
    MsWindow* ms = MsWindow::toMsWindow(w->getPlatformWindow());
    ASSERT_NE(ms, nullptr);
    EXPECT_EQ(ms->getWindow(), w);
    EXPECT_EQ(MsWindow::fromNative(w->getNativeWindow()), ms);
    void* tooltipFace = nullptr;
    ASSERT_EQ(ms->queryInterface(IPlatformWindow::tooltipIid().data(), &tooltipFace), kResultOk);
    // The result is an untyped pointer, so it is compared with the IPlatformWindow base of the
    // object. A class with several bases can have a different address for each, and the plain
    // object pointer need not match.
    EXPECT_EQ(tooltipFace, static_cast<IPlatformWindow*>(ms));
    // Gives back the reference taken by the successful queryInterface. The pointer from toMsWindow
    // is only borrowed, so there is no second release.
    ms->release();
    IPtr<MsRegion> region = IPtr<MsRegion>::adopt(new MsRegion());
    // A region is a platform object too, but not a window: the lookup answers null instead of
    // returning a wrongly typed pointer.
    EXPECT_EQ(MsWindow::toMsWindow(static_cast<IPlatformRegion*>(region.get())), nullptr);
}

TEST_F(MsWindowTest, PaintFillsTheBackgroundThenDrawsTheViews)
{
    TestWindow* w = openWindow(URect(100, 200, 200, 260), UWindow::kFramed | UWindow::kCaption);
    w->setBackgroundBrush(UBrush(UColor(uint32_t(viewtest::kGreen))));
    w->addView(new ProbeView(URect(10, 10, 30, 20), viewtest::kRed));
    w->invalidRect(URect(0, 0, 100, 60));
    // invalidRect only marks the area; the painting is done while events are processed, so the
    // pixels can be read only after this call.
    OsDisplay::instance().processEvents(0);
    OsSurface& surface = w->getNativeWindow()->surface();
    // The mask drops the top byte, so only the colour is compared. Point (15, 15) lies inside the
    // view at 10..30 by 10..20, and (50, 40) lies outside it, where only the background was drawn.
    EXPECT_EQ(surface.pixelAt(15, 15) & 0xFFFFFFu, viewtest::kRed);
    EXPECT_EQ(surface.pixelAt(50, 40) & 0xFFFFFFu, viewtest::kGreen);
}

TEST_F(MsWindowTest, MovesAndSizesGoBothWays)
{
    TestWindow* w = openWindow(URect(100, 100, 300, 200), UWindow::kResizable);
    // The right edge is 10 short of the 200 wide client area. Attached to the right, the view must
    // keep that distance when the width changes.
    auto* right = new ProbeView(URect(150, 10, 190, 30), viewtest::kBlue);
    right->setAttachment(UView::kAttachRight);
    w->addView(right);

    // The framework moves the native window.
    w->setFrame(URect(50, 60, 250, 160), false);
    EXPECT_EQ(w->getNativeWindow()->clientRect(), Rect(50, 60, 250, 160));
    // The user sizes the native window: the frame follows and attached views move.
    display().injectResize(*w->getNativeWindow(), 300, 120);
    // The top left corner stays at (50, 60), so a size of 300 by 120 ends at (350, 180). The
    // window grew by 100 in width, which moves the view from 150 to 250; its own width and its
    // vertical place are unchanged.
    EXPECT_EQ(w->getFrameRect(), URect(50, 60, 350, 180));
    EXPECT_EQ(w->getSizeRect(), URect(0, 0, 300, 120));
    EXPECT_EQ(right->getFrameRect(), URect(250, 10, 290, 30));
}

TEST_F(MsWindowTest, UserResizeIsHeldInsideTheSizeLimits)
{
    TestWindow* w = openWindow(URect(0, 0, 200, 100), UWindow::kResizable);
    // The rectangle is used as four limits: least width and height in left and top, greatest width
    // and height in right and bottom.
    w->setSizeLimits(URect(150, 80, 400, 300));
    struct Case
    {
        int32_t width, height, expectedWidth, expectedHeight;
    };
    // One size between the limits is taken as it is, one below both is raised to 150 by 80, and
    // one above both is cut to 400 by 300.
    const Case cases[] = {{250, 120, 250, 120}, {100, 50, 150, 80}, {900, 900, 400, 300}};
    for (const Case& c : cases) {
        display().injectResize(*w->getNativeWindow(), c.width, c.height);
        EXPECT_EQ(w->getWidth(), c.expectedWidth);
        EXPECT_EQ(w->getHeight(), c.expectedHeight);
    }
}

TEST_F(MsWindowTest, TheSizeGripIsDrawnAndSizesTheWindowWithinItsLimitsWhenDragged)
{
    TestWindow* w = openWindow(URect(100, 100, 300, 200), UWindow::kResizable | UWindow::kSizeGrip);
    w->setSizeLimits(URect(150, 80, 260, 300));
    OsDisplay::instance().processEvents(0);
    // The grip fills the bottom right corner.
    const Point corner = w->getNativeWindow()->clientToScreen(Point(195, 95));
    // The grip is a native window of its own on top of the client area. Finding the main window
    // here would mean that no grip was made, hence the check that the two differ.
    OsWindow* grip = OsDisplay::instance().windowAt(corner);
    ASSERT_NE(grip, nullptr);
    ASSERT_NE(grip, w->getNativeWindow());
    const int32_t side = OsMetric::kScrollBar;
    // The grip's rectangle is relative to the client area of its parent, not to the screen: a
    // square with the side of a scroll bar, ending at (200, 100).
    EXPECT_EQ(grip->clientRect(), Rect(200 - side, 100 - side, 200, 100));
    // Drawn on the face colour, not left as unpainted (black) pixels.
    OsSurface& surface = grip->surface();
    EXPECT_EQ(surface.pixelAt(1, 1) & 0xFFFFFFu, 0xF0F0F0u);
    // Counts pixels of the exact shade used for the ridges. Any number above zero will do, so the
    // pattern may change without breaking the test.
    int32_t shaded = 0;
    for (int32_t x = 0; x < side; ++x)
        for (int32_t y = 0; y < side; ++y)
            shaded += (surface.pixelAt(x, y) & 0xFFFFFFu) == 0xA0A0A0u;
    EXPECT_GT(shaded, 0) << "the ridges are drawn";

    display().injectMouseButton(corner, OsButton::kLeft, true);
    // The size follows the distance from the press: 200 + 40 and 100 + 30 give 240 by 130.
    display().injectMouseMove(Point(corner.x + 40, corner.y + 30));
    EXPECT_EQ(w->getWidth(), 240);
    EXPECT_EQ(w->getHeight(), 130);
    EXPECT_EQ(w->getNativeWindow()->clientRect().left, 100) << "the top left corner stays";
    // Measured from the press again, this asks for 600 by 10. The width is held at its upper limit
    // and the height at its lower one, each on its own.
    display().injectMouseMove(Point(corner.x + 400, corner.y - 90));
    EXPECT_EQ(w->getWidth(), 260) << "held inside the size limits";
    EXPECT_EQ(w->getHeight(), 80);
    display().injectMouseButton(Point(corner.x + 400, corner.y - 90), OsButton::kLeft, false);
    // A drag still going on would make the width 210 here, so an unchanged 260 shows that the
    // release ended it.
    display().injectMouseMove(Point(corner.x + 10, corner.y + 10));
    EXPECT_EQ(w->getWidth(), 260) << "the drag ended with the button";
}

TEST_F(MsWindowTest, TheSizeGripFollowsTheScreenPointsOfMotionsQueuedBeforeItMoved)
{
    TestWindow* w = openWindow(URect(100, 100, 300, 200), UWindow::kResizable | UWindow::kSizeGrip);
    OsDisplay::instance().processEvents(0);
    const Point corner = w->getNativeWindow()->clientToScreen(Point(195, 95));
    OsWindow* grip = OsDisplay::instance().windowAt(corner);
    ASSERT_NE(grip, nullptr);
    ASSERT_NE(grip, w->getNativeWindow());
    ASSERT_NE(grip->listener(), nullptr);
    // As a server delivers them: each event's window point is where the pointer was over the grip
    // when the event was made, and the grip has moved with the corner since the first one.
    const Point pressed = grip->screenToClient(corner);
    // Builds an event whose window point is the press point plus the pointer's travel, as if the
    // grip had not moved, while the screen point is the true one. The buttons field holds what is
    // down after the event, so it is zero for the release; a motion names no changed button.
    auto event = [&](OsMouseEventType type, Point screen) {
        OsMouseEvent e;
        e.type = type;
        e.point = Point(pressed.x + screen.x - corner.x, pressed.y + screen.y - corner.y);
        e.screen = screen;
        e.button = type == OsMouseEventType::moved ? 0 : OsButton::kLeft;
        e.buttons = type == OsMouseEventType::up ? 0 : OsButton::kLeft;
        return e;
    };
    // The listener is called directly so that the test can choose the window point and the screen
    // point separately.
    grip->listener()->onMouse(*grip, event(OsMouseEventType::down, corner));
    // The steps go out, further out, and back past the start. If the window point were converted
    // with the grip's present place, the earlier growth would count twice: after the first step of
    // 40, the second would read as 90 instead of 50.
    const Point steps[] = {Point(corner.x + 40, corner.y + 30), Point(corner.x + 50, corner.y + 45),
                           Point(corner.x - 20, corner.y + 10)};
    for (const Point& step : steps)
        grip->listener()->onMouse(*grip, event(OsMouseEventType::moved, step));
    // Only the last step counts, measured from the press: 20 narrower and 10 higher than at the
    // start.
    EXPECT_EQ(w->getWidth(), 200 - 20);
    EXPECT_EQ(w->getHeight(), 100 + 10);
    grip->listener()->onMouse(*grip, event(OsMouseEventType::up, steps[2]));
    EXPECT_EQ(w->getNativeWindow()->clientRect().left, 100) << "the top left corner stays";
}

TEST_F(MsWindowTest, NativeWindowTakesTheSizeLimitsWhenMadeAndWhenTheyChange)
{
    struct Case
    {
        int32_t kind;
        uint32_t flags;
        OsSizeLimits made;    // what the native window has once the window is open
        URect set;            // then given to setSizeLimits
        OsSizeLimits changed; // what the native window has after it
    };
    const Case cases[] = {
        // A resizable desktop window starts with the default limits; set values replace them.
        {0, UWindow::kResizable, {80, 20, 10000, 10000}, URect(150, 0, 400, 0), {150, 20, 400, 10000}},
        {2, UWindow::kResizable, {80, 20, 10000, 10000}, URect(0, 90, 0, 500), {80, 90, 10000, 500}},
        // A window without default limits has open bounds until some are set.
        {0, 0, {0, 0, 0, 0}, URect(100, 50, 300, 200), {100, 50, 300, 200}},
        {3, UWindow::kResizable, {0, 0, 0, 0}, URect(0, 0, 500, 0), {0, 0, 500, 0}},
    };
    for (const Case& c : cases) {
        TestWindow* w = openWindow(URect(100, 100, 300, 200), c.flags, c.kind);
        ASSERT_NE(w->getNativeWindow(), nullptr);
        EXPECT_EQ(w->getNativeWindow()->sizeLimits(), c.made) << "kind " << c.kind << " flags " << c.flags;
        // A zero leaves that limit as it was. In the first row 150 and 400 replace the width
        // limits, while the least height of 20 and the greatest of 10000 remain. Where there are
        // no defaults, the zero itself stays and means an open bound.
        w->setSizeLimits(c.set);
        EXPECT_EQ(w->getNativeWindow()->sizeLimits(), c.changed) << "kind " << c.kind << " flags " << c.flags;
    }
}

TEST_F(MsWindowTest, SizeStateIsTakenFromTheNativeWindow)
{
    TestWindow* w = openWindow(URect(100, 100, 300, 200), UWindow::kResizable | UWindow::kMaximizable);
    w->setSizeState(UWindow::kMaximized);
    EXPECT_EQ(w->getNativeWindow()->sizeState(), OsSizeState::maximized);
    EXPECT_TRUE(w->isMaximized());
    // The full size comes from the display, so only a lower bound is checked; the window was 200
    // wide before.
    EXPECT_GT(w->getWidth(), 1000);
    // This time the change starts at the native window, and the framework's size state and frame
    // must follow it.
    w->getNativeWindow()->setSizeState(OsSizeState::restored);
    EXPECT_EQ(w->getSizeState(), UWindow::kRestored);
    EXPECT_EQ(w->getFrameRect(), URect(100, 100, 300, 200));
    URect restored;
    ASSERT_TRUE(w->getPlatformWindow()->getRestoredRect(restored));
    EXPECT_EQ(restored, URect(100, 100, 300, 200));
}

TEST_F(MsWindowTest, ShowingADisabledWindowDoesNotActivateIt)
{
    TestWindow* first = openWindow(URect(0, 0, 100, 100), 0);
    TestWindow* second = openWindow(URect(200, 0, 300, 100), 0);
    // The window opened last is the active one. This is the starting point that showing the first
    // window again must not disturb.
    EXPECT_EQ(OsDisplay::instance().activeWindow(), second->getNativeWindow());
    // Disabled before it is hidden, so that the later show() meets a window that cannot take
    // input.
    first->setEnabled(false);
    first->hide();
    EXPECT_FALSE(first->getNativeWindow()->isVisible());
    first->show();
    EXPECT_TRUE(first->getNativeWindow()->isVisible());
    EXPECT_EQ(OsDisplay::instance().activeWindow(), second->getNativeWindow());
    EXPECT_TRUE(second->isActive());
    EXPECT_FALSE(first->isActive());
}

TEST_F(MsWindowTest, AlphaMakesTheWindowLayeredAndOneRemovesIt)
{
    TestWindow* w = openWindow(URect(0, 0, 100, 100), 0);
    OsWindow* native = w->getNativeWindow();
    w->setOpacity(0.5f);
    // Half of 255 is 127.5, and the fraction is cut off, not rounded up.
    EXPECT_EQ(native->opacity(), 127);
    // A layered window keeps its key: the colour is not taken.
    w->getPlatformWindow()->setTransparentColor(UColor(uint32_t(viewtest::kRed)));
    EXPECT_FALSE(native->colorKey().has_value());
    w->setOpacity(1.0f);
    EXPECT_EQ(native->opacity(), 255);
    // The same call that was ignored above now takes effect, since full opacity has ended the
    // layered state.
    w->getPlatformWindow()->setTransparentColor(UColor(uint32_t(viewtest::kRed)));
    ASSERT_TRUE(native->colorKey().has_value());
    EXPECT_EQ(*native->colorKey(), osRgb(0xFF, 0, 0));
    // White removes the key.
    w->getPlatformWindow()->setTransparentColor(UColor(uint32_t(viewtest::kWhite)));
    EXPECT_FALSE(native->colorKey().has_value());
}

TEST_F(MsWindowTest, ColourKeyFromAttributesLetsClicksThroughKeyedPixels)
{
    TestWindow* below = openWindow(URect(0, 0, 200, 200), 0);
    // Made by hand instead of through openWindow, because the colour attribute must be in place
    // before open() reads it. The attribute list takes over the UColor, so it is not deleted here.
    auto* above = new TestWindow(URect(0, 0, 200, 200), 0);
    windows.push_back(above);
    above->setObject(ConstString("transparencyColor"), new UColor(uint32_t(viewtest::kRed)), FAttributeList::kTakeOver);
    above->setBackgroundBrush(UBrush(UColor(uint32_t(viewtest::kRed))));
    // The blue view covers the left half; the right half shows the red background, which is the
    // key colour.
    above->addView(new ProbeView(URect(0, 0, 100, 200), viewtest::kBlue));
    ASSERT_TRUE(above->open());
    // Which pixels let a click through depends on what has been painted, so painting must come
    // before the clicks.
    OsDisplay::instance().processEvents(0);
    ASSERT_TRUE(above->getNativeWindow()->colorKey().has_value());

    // Both windows cover both points. At (50, 50) the upper one is blue and takes the press; at
    // (150, 50) it has the key colour and the press falls to the window below.
    display().injectMouseButton(Point(50, 50), OsButton::kLeft, true);
    display().injectMouseButton(Point(150, 50), OsButton::kLeft, true);
    // Picks out the presses, because the lists also hold other events, such as the one for the
    // mouse leaving.
    auto pressesOf = [](TestWindow* w) {
        std::vector<MouseRecord> presses;
        for (const MouseRecord& e : w->events)
            if (e.kind == UWindow::kMouseDown)
                presses.push_back(e);
        return presses;
    };
    ASSERT_EQ(pressesOf(above).size(), 1u);
    EXPECT_EQ(pressesOf(above)[0].point, Point(50, 50));
    ASSERT_EQ(pressesOf(below).size(), 1u);
    EXPECT_EQ(pressesOf(below)[0].point, Point(150, 50));
    EXPECT_EQ(above->events.back().kind, UWindow::kMouseLeft) << "the window the mouse left hears it";
}

TEST_F(MsWindowTest, MouseEventsReachTheWindowUnderThePointerInClientCoordinates)
{
    TestWindow* left = openWindow(URect(100, 100, 300, 200), UWindow::kFramed | UWindow::kCaption);
    TestWindow* right = openWindow(URect(400, 100, 600, 200), 0);
    // The left window's client area starts at (100, 100), so (150, 120) arrives as (50, 20).
    // Pressing and releasing at the same point adds no further motion, which leaves the first
    // three events as moved, down and up.
    display().injectMouseMove(Point(150, 120));
    display().injectMouseButton(Point(150, 120), OsButton::kLeft, true);
    display().injectMouseButton(Point(150, 120), OsButton::kLeft, false);
    // Crossing to the other window ends the left one's list with a leave event, and the right
    // window gets the motion relative to its own origin: 450 - 400 and 130 - 100.
    display().injectMouseMove(Point(450, 130));
    ASSERT_GE(left->events.size(), 3u);
    EXPECT_EQ(left->events[0].kind, UWindow::kMouseMoved);
    EXPECT_EQ(left->events[0].point, Point(50, 20));
    EXPECT_EQ(left->events[1].kind, UWindow::kMouseDown);
    EXPECT_EQ(left->events[1].buttons, OsButton::kLeft);
    EXPECT_EQ(left->events[2].kind, UWindow::kMouseUp);
    EXPECT_EQ(left->events.back().kind, UWindow::kMouseLeft);
    ASSERT_FALSE(right->events.empty());
    EXPECT_EQ(right->events.back().point, Point(50, 30));
}

TEST_F(MsWindowTest, PressesWhileAWindowsKeyIsHeldDoNotReachTheFramework)
{
    TestWindow* w = openWindow(URect(0, 0, 100, 100), 0);
    display().injectKey(0x5B, true);
    display().injectMouseButton(Point(10, 10), OsButton::kLeft, true);
    display().injectMouseButton(Point(10, 10), OsButton::kLeft, false);
    display().injectKey(0x5B, false);
    // A different button marks the one press that may get through. If a left press made while the
    // key was held slipped past, both the count and the button check would show it.
    display().injectMouseButton(Point(10, 10), OsButton::kRight, true);
    int downs = 0;
    for (const MouseRecord& e : w->events)
        if (e.kind == UWindow::kMouseDown) {
            ++downs;
            EXPECT_EQ(e.buttons, OsButton::kRight);
        }
    EXPECT_EQ(downs, 1);
}

// A view that takes wheel turns and records their distance.
class WheelView : public ProbeView
{
public:
    explicit WheelView(const URect& frame) : ProbeView(frame, viewtest::kBlue) {}
    // Keeps wheel messages and returns 1 to mark them as handled; everything else, a null message
    // included, goes to ProbeView. Each wheel message adds one entry to both lists, so equal
    // indexes belong to the same turn.
    int64_t notify(FMessage* message) override
    {
        if (!message || !message->isId("Wheel"))
            return ProbeView::notify(message);
        distances.push_back(message->getFloat("Distance"));
        axes.push_back(message->getInt("Axis"));
        return 1;
    }
    std::vector<double> distances;
    std::vector<int64_t> axes;
};

TEST_F(MsWindowTest, WheelTurnsReachTheViewUnderThePointer)
{
    TestWindow* w = openWindow(URect(100, 100, 300, 200), 0);
    auto* left = new WheelView(URect(0, 0, 100, 100));
    auto* right = new WheelView(URect(100, 0, 200, 100));
    w->addView(left);
    w->addView(right);
    // One notch is 120, so -240 is a distance of -2 in a single message. The screen point (250,
    // 150) is (150, 50) in the window, inside the right view.
    display().injectWheel(Point(250, 150), -240);
    EXPECT_TRUE(left->distances.empty());
    ASSERT_EQ(right->distances.size(), 1u);
    EXPECT_DOUBLE_EQ(right->distances[0], -2.0);
}

TEST_F(MsWindowTest, SidewaysTurnsReachTheViewUnderThePointerAsTurnsOfTheHorizontalAxis)
{
    TestWindow* w = openWindow(URect(100, 100, 300, 200), 0);
    auto* view = new WheelView(URect(0, 0, 200, 100));
    w->addView(view);
    // Two notches to the right; half a notch to the right, dropped by a notch and a half to the
    // left, whose half waits through a vertical notch for the next half to the left.
    display().injectWheel(Point(150, 150), 240, OsMouseEventType::horizontalWheel);
    display().injectWheel(Point(150, 150), 60, OsMouseEventType::horizontalWheel);
    display().injectWheel(Point(150, 150), -180, OsMouseEventType::horizontalWheel);
    display().injectWheel(Point(150, 150), 120);
    display().injectWheel(Point(150, 150), -60, OsMouseEventType::horizontalWheel);
    // The second injection sends nothing, so five injections give four messages. The last entry
    // proves that the half turn to the right was dropped: had it been kept, 60 - 180 would be
    // exactly one notch with no rest, and the final -60 would fall short of a notch and send
    // nothing.
    const std::vector<double> distances = {2.0, -1.0, 1.0, -1.0};
    const std::vector<int64_t> axes = {2, 2, 1, 2};
    EXPECT_EQ(view->distances, distances);
    EXPECT_EQ(view->axes, axes);
}

TEST_F(MsWindowTest, SmallTurnsOfAFineWheelAddUpToWholeNotches)
{
    TestWindow* w = openWindow(URect(100, 100, 300, 200), 0);
    auto* probe = new WheelView(URect(0, 0, 100, 100));
    w->addView(probe);
    // Rows of 7 pixels, three rows a notch.
    auto* scroll = new UScrollView(URect(100, 0, 200, 100), 0, new ProbeView(URect(0, 0, 100, 1000), viewtest::kRed), 0);
    scroll->setScrollSteps(-1, 7);
    scroll->setWheelSteps(-1, 21);
    w->addView(scroll);
    struct Case
    {
        Point at;
        int32_t delta;
        int turns;
    };
    // An eighth of a notch at a time, each way, and a notch and a half in thirds.
    const Case cases[] = {{Point(150, 150), 15, 8}, {Point(150, 150), -15, 8}, {Point(250, 150), -15, 8},
                          {Point(250, 150), 15, 8}, {Point(150, 150), 60, 3}};
    // Starting away from the top leaves room to scroll either way without being stopped at the
    // end.
    scroll->setVerticalPosition(10);
    for (const Case& c : cases) {
        probe->distances.clear();
        const int32_t before = scroll->getVerticalPosition();
        for (int i = 0; i < c.turns; ++i)
            display().injectWheel(c.at, c.delta);
        // Integer division drops the unfinished part, whichever the direction: 180 / 120 is 1.
        const int32_t notches = c.delta * c.turns / 120;
        if (c.at.x < 200) {
            EXPECT_EQ(probe->distances.size(), size_t(std::abs(notches))) << "a turn for each whole notch, " << c.delta;
            for (double distance : probe->distances)
                EXPECT_DOUBLE_EQ(distance, notches < 0 ? -1.0 : 1.0) << c.delta;
        } else {
            // The position counts rows, and a wheel step of 21 pixels is three rows of 7. Turning
            // down gives a negative number of notches and raises the position, here from 10 to 13,
            // and the next row brings it back.
            EXPECT_EQ(scroll->getVerticalPosition(), before - 3 * notches) << "one notch scrolls three rows, " << c.delta;
        }
    }
}

TEST_F(MsWindowTest, CloseBoxClosesTheWindow)
{
    TestWindow* w = openWindow(URect(0, 0, 100, 100), UWindow::kFramed | UWindow::kSystemCaption);
    display().injectCloseRequest(*w->getNativeWindow());
    EXPECT_FALSE(w->isOpen());
    // Closing hides the native window but does not destroy it while the fixture holds its
    // reference, so it can still be asked.
    EXPECT_FALSE(w->getNativeWindow()->isVisible());
}

TEST_F(MsWindowTest, SecondModalWindowDisablesOnlyTheFirst)
{
    TestWindow* document = openWindow(URect(0, 0, 100, 100), 0);
    TestWindow* first = openWindow(URect(200, 0, 300, 100), 0, 2);
    TestWindow* second = openWindow(URect(400, 0, 500, 100), 0, 2);
    auto enabled = [](UWindow* w) { return w->getNativeWindow()->isEnabled(); };

    // The desktop is shared between tests, so the count is compared with its value at the start
    // and not with zero.
    const int32_t count = UDesktop::instance()->getNativeModalCount();
    // kModalNoLoop enters the modal state and returns at once, which lets the test look at the
    // windows in between. Every other window is disabled, the later dialog included.
    first->getPlatformWindow()->setModalState(MsWindow::kModalNoLoop);
    EXPECT_EQ(UDesktop::instance()->getNativeModalCount(), count + 1);
    EXPECT_FALSE(enabled(document));
    EXPECT_FALSE(enabled(second));
    EXPECT_TRUE(enabled(first));
    EXPECT_EQ(MsWindow::getModalRootWindow(), first);

    // The first modal window disabled this one, so it has to be enabled again before it becomes
    // modal itself.
    second->getNativeWindow()->setEnabled(true);
    second->getPlatformWindow()->setModalState(MsWindow::kModalNoLoop);
    EXPECT_FALSE(enabled(first));
    EXPECT_TRUE(enabled(second));
    EXPECT_EQ(MsWindow::getModalRootWindow(), second);

    // Modal states end in the reverse order of their start. Only the first dialog gets its input
    // back and becomes active; the document stays disabled because the first dialog is still
    // modal.
    second->getPlatformWindow()->setModalState(MsWindow::kNotModal);
    EXPECT_TRUE(enabled(first));
    EXPECT_FALSE(enabled(document));
    EXPECT_EQ(MsWindow::getModalRootWindow(), first);
    EXPECT_EQ(OsDisplay::instance().activeWindow(), first->getNativeWindow());

    // With the last modal state gone, the document is enabled again and there is no modal root.
    first->getPlatformWindow()->setModalState(MsWindow::kNotModal);
    EXPECT_EQ(UDesktop::instance()->getNativeModalCount(), count);
    EXPECT_TRUE(enabled(document));
    EXPECT_EQ(MsWindow::getModalRootWindow(), nullptr);
    EXPECT_EQ(first->getPlatformWindow()->getModalState(), MsWindow::kNotModal);
}

// A view that ends its window's modal loop from the paint pass the loop runs.
class EndModalView : public UView
{
public:
    explicit EndModalView(const URect& frame) : UView(frame, ConstString("end")) {}
    // Runs inside the setModalState call that started the loop, and changes the state on the same
    // window. The loop must notice this once the paint pass returns.
    bool drawContent(const URect&) override
    {
        ++paints;
        getWindow()->getPlatformWindow()->setModalState(MsWindow::kNotModal);
        return true;
    }
    int paints = 0;
};

TEST_F(MsWindowTest, ModalLoopRunsUntilTheStateLeavesIt)
{
    TestWindow* other = openWindow(URect(0, 0, 100, 100), 0);
    TestWindow* dialog = openWindow(URect(200, 0, 300, 100), 0, 2);
    auto* view = new EndModalView(URect(0, 0, 100, 100));
    dialog->addView(view);
    // The paint that ends the loop must be pending before the loop starts; the test makes no other
    // request that would bring the view to draw.
    dialog->invalidRect(URect(0, 0, 100, 100));
    // Does not return until the state has left kModalLoop, so the checks below see the window
    // after the loop. Exactly one paint shows that the loop did not go on for another pass.
    dialog->getPlatformWindow()->setModalState(MsWindow::kModalLoop);
    EXPECT_EQ(view->paints, 1);
    EXPECT_EQ(dialog->getPlatformWindow()->getModalState(), MsWindow::kNotModal);
    EXPECT_TRUE(other->getNativeWindow()->isEnabled());
}

TEST_F(MsWindowTest, DocumentWindowWithFixedWidthHasNoMaximiseBoxInTheMdiClient)
{
    OsWindowParams frameParams;
    frameParams.clientRect = Rect(0, 0, 800, 600);
    // The two native windows belong to this function and are destroyed at its end, the MDI client
    // first. Windows parented to them must be gone by then.
    std::unique_ptr<OsWindow> frame = OsDisplay::instance().createWindow(frameParams, nullptr);
    OsWindowParams clientParams;
    clientParams.style = OsWindowStyle::kChild;
    clientParams.parent = frame.get();
    clientParams.clientRect = Rect(0, 0, 800, 600);
    std::unique_ptr<OsWindow> mdiClient = OsDisplay::instance().createWindow(clientParams, nullptr);
    frame->show(OsShowCommand::show);
    mdiClient->show(OsShowCommand::showNoActivate);
    // From here on a document window of kind 0 is made as a child of the MDI client; TearDown
    // clears the handles again.
    MsWindow::setApplicationFrame(0, frame->nativeHandle(), mdiClient->nativeHandle());

    const uint32_t flags = UWindow::kResizable | UWindow::kMaximizable | UWindow::kFramed | UWindow::kCaption;
    auto* fixed = new TestWindow(URect(10, 10, 210, 110), flags);
    windows.push_back(fixed);
    // Least and greatest width are both 200, which makes the width fixed, while the height may run
    // from 50 to 500. The limits are set before open(), since the native style is decided there.
    fixed->setSizeLimits(URect(200, 50, 200, 500));
    ASSERT_TRUE(fixed->open());
    // The flag is removed from the window itself as well as from the native style, so the two
    // agree.
    EXPECT_EQ(fixed->getStyleFlags() & UWindow::kMaximizable, 0u);
    EXPECT_EQ(fixed->getNativeWindow()->style() & OsWindowStyle::kMaximizeBox, 0u);
    EXPECT_EQ(fixed->getNativeWindow()->parent(), mdiClient.get());

    // The same flags without the limits keep the maximize box, so it is the fixed width that
    // removes it.
    TestWindow* free = openWindow(URect(10, 10, 210, 110), flags);
    EXPECT_NE(free->getNativeWindow()->style() & OsWindowStyle::kMaximizeBox, 0u);
    // Released here and not in TearDown, because the MDI client that is their parent is destroyed
    // when this function returns. Clearing the list keeps TearDown from releasing them a second
    // time.
    for (UWindow* w : windows)
        w->release();
    windows.clear();
}

TEST_F(MsWindowTest, TooltipsAreKeptPerViewInWindowCoordinates)
{
    TestWindow* w = openWindow(URect(0, 0, 300, 200), 0);
    auto* holder = new UView(URect(20, 30, 220, 130), ConstString("holder"));
    auto* tipped = new UView(URect(5, 6, 45, 26), ConstString("tipped"));
    holder->addView(tipped);
    w->addView(holder);
    MsWindow* ms = MsWindow::toMsWindow(w->getPlatformWindow());
    ASSERT_TRUE(ms->addTooltip(tipped, ConstString("Hello")));
    // A second tooltip for the same view does not add an entry: there is at most one for each
    // view.
    ASSERT_TRUE(ms->addTooltip(tipped, ConstString("Again")));
    ASSERT_EQ(ms->getTooltips().size(), 1u);
    // The view's place is added to that of its holder: 20 + 5 and 30 + 6 give (25, 36), and the
    // size of 40 by 20 gives the other corner.
    EXPECT_EQ(ms->getTooltips()[0].rect, Rect(25, 36, 65, 56));
    EXPECT_EQ(ms->getTooltips()[0].maxWidth, 960);
    EXPECT_TRUE(ms->removeTooltip(tipped));
    EXPECT_TRUE(ms->getTooltips().empty());
}

TEST_F(MsWindowTest, RegionShapesTheWindowAndRemovingItRestoresTheRectangle)
{
    TestWindow* w = openWindow(URect(0, 0, 100, 100), 0);
    // adopt takes over the reference that comes with new, so no release is needed.
    IPtr<MsRegion> region = IPtr<MsRegion>::adopt(new MsRegion(URect(0, 0, 100, 100)));
    IPtr<MsRegion> hole = IPtr<MsRegion>::adopt(new MsRegion(URect(40, 40, 60, 60)));
    region->combine(*hole, MsRegion::kDifference);
    region->combine(*hole, 7); // unknown modes change nothing
    w->setShape(region);
    const OsRegion* shape = w->getNativeWindow()->shape();
    ASSERT_NE(shape, nullptr);
    EXPECT_FALSE(shape->contains(Point(50, 50)));
    EXPECT_TRUE(shape->contains(Point(10, 10)));
    // The shape read above belongs to the native window, so it is asked for again after this call
    // and the old pointer is not used.
    w->setShape(nullptr);
    EXPECT_EQ(w->getNativeWindow()->shape(), nullptr);
}

TEST_F(MsWindowTest, RegionFromBitmapCoversThePixelsThatDifferFromTheKey)
{
    IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(4, 3), 32));
    ASSERT_TRUE(bitmap->hasPixels());
    bitmap->fill(UColor(uint32_t(viewtest::kWhite)));
    OsSurface* surface = bitmap->getHandle();
    ASSERT_NE(surface, nullptr);
    const OsPixels& px = surface->pixels();
    // These writes go straight to the pixel memory, past the drawing functions. markDirty below
    // tells the surface that its pixels have changed.
    px.row(1)[2] = osPixelOf(osRgb(0xFF, 0, 0));
    px.row(0)[0] = osPixelOf(osRgb(0xFF, 0, 0));
    surface->markDirty();
    IPtr<MsRegion> region = IPtr<MsRegion>::adopt(new MsRegion(bitmap, UColor(uint32_t(viewtest::kRed))));
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(region->contains(UPoint(x, y)), !((x == 2 && y == 1) || (x == 0 && y == 0))) << x << "," << y;
    // Leaving out the corner pixel does not shrink the bounds: row 0 still has pixels 1 to 3, and
    // column 0 still has rows 1 and 2.
    EXPECT_EQ(region->getBounds(), URect(0, 0, 4, 3));
    // Without a bitmap there is nothing to trace, and the region is left without a handle.
    EXPECT_FALSE(IPtr<MsRegion>::adopt(new MsRegion(nullptr, UColor(uint32_t(0))))->hasHandle());
}

TEST_F(MsWindowTest, ShapePartsAttachedToTheRightKeepTheirCutOutsWhenResized)
{
    TestWindow* w = openWindow(URect(0, 0, 200, 150), UWindow::kResizable);
    // A 20 x 20 corner piece whose top-right quarter is transparent.
    IPtr<MsRegion> corner = IPtr<MsRegion>::adopt(new MsRegion(URect(0, 0, 20, 20)));
    IPtr<MsRegion> cut = IPtr<MsRegion>::adopt(new MsRegion(URect(10, 0, 20, 10)));
    corner->combine(*cut, MsRegion::kDifference);
    IPtr<MsWindowShape> shape = IPtr<MsWindowShape>::adopt(new MsWindowShape());
    // Attached to the right and the top, the piece keeps its size and its distance from the right
    // edge. At a width of 200 it covers 180 to 200, and at 320 it covers 300 to 320.
    shape->addPart(corner, UView::kAttachRight | UView::kAttachTop, nullptr);
    w->setShape(shape);

    // The first turn checks the window as it was opened, the second after a resize.
    for (int32_t width : {200, 320}) {
        if (width != w->getWidth())
            display().injectResize(*w->getNativeWindow(), width, 150);
        // Fetched anew in each turn, because a resize gives the native window a new shape and an
        // older pointer may no longer hold.
        const OsRegion* region = w->getNativeWindow()->shape();
        ASSERT_NE(region, nullptr);
        // Around the cut-out at 10 pixels from the right edge and the top: the first point is
        // inside it, the next is in the left half of the piece, and the third is below the cut.
        // Point (5, 5) is outside the piece, where the window stays solid.
        EXPECT_FALSE(region->contains(Point(width - 5, 5))) << width;
        EXPECT_TRUE(region->contains(Point(width - 15, 5))) << width;
        EXPECT_TRUE(region->contains(Point(width - 5, 15))) << width;
        EXPECT_TRUE(region->contains(Point(5, 5))) << width;
        // Clicks at the cut-out miss the window.
        EXPECT_NE(display().windowAt(Point(width - 5, 5)), w->getNativeWindow()) << width;
    }
}

} // namespace

} // namespace vorn
