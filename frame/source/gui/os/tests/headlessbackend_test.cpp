// Tests of the headless display: painting of invalidated areas, activation and focus, injected
// mouse and keys, shapes, colour keys, scrolling, window states and size limits.
#include "gui/os/headlessbackend.h"

#include "gui/os/keytable.h"
#include "gui/os/osgraphics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace vorn {

namespace {

// Drives a headless display through its windows and checks what their listeners hear and what
// lands on their surfaces. A typical test makes a display, creates and shows windows that report
// to a recording listener, then injects or posts input and compares the recorded events with the
// display's active, focus and capture windows. Injected input reaches the listener within the
// call, while posted input waits for a yield or for event processing, and painting waits for event
// processing or an explicit update. Listeners are passed as raw pointers, so each test declares
// them before the windows that use them and they outlive those windows.
struct Recorder : OsWindowListener
{
    OsColorRef color = osRgb(255, 0, 0);
    std::vector<Rect> paints;
    std::vector<OsMouseEvent> mouse;
    std::vector<OsKeyEvent> keys;
    std::vector<bool> focus;
    std::vector<bool> activation;
    int frames = 0;
    int closes = 0;

    void onPaint(OsWindow&, OsGraphics& g, const Rect& area) override
    {
        paints.push_back(area);
        OsBrush b;
        b.color = color;
        // Fills far beyond the window and ignores the area on purpose: pixels outside the
        // invalidated area keep their old value only if the graphics clip the drawing, and that is
        // what the paint test looks at.
        g.fillRect(Rect(0, 0, 10000, 10000), b);
    }
    void onMouse(OsWindow&, const OsMouseEvent& e) override { mouse.push_back(e); }
    bool onKey(OsWindow&, const OsKeyEvent& e) override
    {
        keys.push_back(e);
        return true;
    }
    void onFocus(OsWindow&, bool gained) override { focus.push_back(gained); }
    void onActivate(OsWindow&, bool active) override { activation.push_back(active); }
    void onFrameChanged(OsWindow&) override { ++frames; }
    void onCloseRequest(OsWindow&) override { ++closes; }
};

// The rectangle is the client area on the screen, and the frame goes around it. With the default
// style a client of (50, 50, 100, 100) has the outer rectangle (44, 21, 106, 106), so windows
// placed close together can overlap by their frames.
OsWindowParams topLevel(Rect r, uint32_t style = OsWindowStyle::kCaption | OsWindowStyle::kThickFrame)
{
    OsWindowParams p;
    p.clientRect = r;
    p.style = style;
    return p;
}

// Owns both windows. The tests unpack it with structured bindings, whose names stand for these
// very members, so the address of a binding can be given to a listener that resets the window
// through it.
struct WindowPair
{
    std::unique_ptr<OsWindow> first;
    std::unique_ptr<OsWindow> second;
};

// Makes two top-level windows in turn, then shows the first and, after it, the second as told.
WindowPair shownPair(HeadlessDisplay& display, const OsWindowParams& firstParams, OsWindowListener& first,
                     const OsWindowParams& secondParams, OsWindowListener& second, OsShowCommand secondShow)
{
    // Braced initialisers run from left to right, so the first window is certain to be created
    // before the second.
    WindowPair pair{display.createWindow(firstParams, &first), display.createWindow(secondParams, &second)};
    pair.first->show(OsShowCommand::show);
    // Shown last, the second window lies above the first where they overlap. With showNoActivate
    // the activation stays with the first.
    pair.second->show(secondShow);
    return pair;
}

// The rectangle is in the parent's client coordinates: (20, 30, 70, 80) in a parent whose client
// begins at (100, 100) puts the child's origin at (120, 130) on the screen. The parent is only
// pointed to, not owned.
OsWindowParams childOf(OsWindow* parent, Rect r)
{
    OsWindowParams p;
    p.clientRect = r;
    p.style = OsWindowStyle::kChild;
    p.parent = parent;
    return p;
}

} // namespace

TEST(HeadlessDisplay, PaintsOnlyTheInvalidatedArea)
{
    HeadlessDisplay display;
    Recorder rec;
    auto w = display.createWindow(topLevel(Rect(100, 100, 140, 130)), &rec);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(display.processEvents(0)); // hidden windows do not paint
    w->show(OsShowCommand::show);
    EXPECT_TRUE(display.processEvents(0));
    ASSERT_EQ(rec.paints.size(), 1u);
    // The area is in client coordinates: the first paint covers the whole 40 by 30 client from (0,
    // 0), although the window stands at (100, 100).
    EXPECT_EQ(rec.paints[0], Rect(0, 0, 40, 30));

    // Wipes the result of the first paint with black, so that any pixel in the recorder's colour
    // must come from the second one.
    w->surface().fill(0xFF000000u);
    w->invalidate(Rect(5, 5, 10, 8));
    // Paints at once, without processEvents, and uses up the pending area, which is why the last
    // check of the test finds nothing left to do.
    w->update();
    ASSERT_EQ(rec.paints.size(), 2u);
    EXPECT_EQ(rec.paints[1], Rect(5, 5, 10, 8));
    EXPECT_EQ(w->surface().pixelAt(5, 5), osPixelOf(rec.color));
    // Right and bottom edges are exclusive: of (5, 5, 10, 8) the pixel (9, 7) is the last one
    // painted, while (10, 7) and (9, 8) are the first ones outside.
    EXPECT_EQ(w->surface().pixelAt(9, 7), osPixelOf(rec.color));
    EXPECT_EQ(w->surface().pixelAt(10, 7), 0xFF000000u);
    EXPECT_EQ(w->surface().pixelAt(9, 8), 0xFF000000u);
    EXPECT_FALSE(display.processEvents(0));
}

TEST(HeadlessDisplay, ShowingActivatesUnlessAskedNotTo)
{
    HeadlessDisplay display;
    Recorder a, b, c;
    auto first = display.createWindow(topLevel(Rect(0, 0, 50, 50)), &a);
    auto second = display.createWindow(topLevel(Rect(60, 0, 110, 50)), &b);
    auto third = display.createWindow(
        topLevel(Rect(120, 0, 170, 50), OsWindowStyle::kPopup | OsWindowStyle::kNoActivate), &c);
    first->show(OsShowCommand::show);
    EXPECT_EQ(display.activeWindow(), first.get());
    EXPECT_EQ(display.focusWindow(), first.get());
    second->show(OsShowCommand::showNoActivate);
    EXPECT_EQ(display.activeWindow(), first.get());
    // The plain show command would activate, but the window's kNoActivate style wins: the first
    // window stays active and the third listener hears no activation at all.
    third->show(OsShowCommand::show);
    EXPECT_EQ(display.activeWindow(), first.get());
    // Unlike showNoActivate, raising a window activates it, so the first listener hears its loss
    // here and the second its only gain.
    second->toFront();
    EXPECT_EQ(display.activeWindow(), second.get());
    EXPECT_EQ(a.activation, (std::vector<bool>{true, false}));
    EXPECT_EQ(b.activation, (std::vector<bool>{true}));
    EXPECT_TRUE(c.activation.empty());
    // Hiding the active window leaves nothing active or focused. The activation does not fall back
    // to the first window, although that one is still visible.
    second->show(OsShowCommand::hide);
    EXPECT_EQ(display.activeWindow(), nullptr);
    EXPECT_EQ(display.focusWindow(), nullptr);
}

TEST(HeadlessDisplay, TheFocusRevertsToTheParentWhenTheFocusedChildGoesAway)
{
    // As X11's RevertToParent: keys go on reaching the parent after its edit child closes.
    const struct
    {
        const char* how;
        bool destroy;
    } cases[] = {{"destroyed", true}, {"hidden", false}};
    for (const auto& c : cases) {
        HeadlessDisplay display;
        Recorder parentRec, childRec;
        auto parent = display.createWindow(topLevel(Rect(100, 100, 300, 300)), &parentRec);
        auto child = display.createWindow(childOf(parent.get(), Rect(20, 30, 70, 80)), &childRec);
        parent->show(OsShowCommand::show);
        child->show(OsShowCommand::showNoActivate);
        child->setFocus();
        ASSERT_EQ(display.focusWindow(), child.get()) << c.how;
        // Drops what was recorded during the set-up, when the parent gained the focus and lost it
        // to the child, so that only the focus coming back is counted.
        parentRec.focus.clear();
        if (c.destroy)
            child.reset();
        else
            child->show(OsShowCommand::hide);
        EXPECT_EQ(display.focusWindow(), parent.get()) << c.how;
        EXPECT_EQ(parentRec.focus, (std::vector<bool>{true})) << c.how;
        display.injectKey(0x1B, true);
        EXPECT_EQ(parentRec.keys.size(), 1u) << c.how;
        EXPECT_TRUE(childRec.keys.empty()) << c.how;
    }
}

TEST(HeadlessDisplay, ClicksReachTheChildWindowInItsCoordinates)
{
    HeadlessDisplay display;
    Recorder parentRec, childRec;
    auto parent = display.createWindow(topLevel(Rect(100, 100, 300, 300)), &parentRec);
    auto child = display.createWindow(childOf(parent.get(), Rect(20, 30, 70, 80)), &childRec);
    parent->show(OsShowCommand::showNoActivate);
    child->show(OsShowCommand::show);
    EXPECT_EQ(child->clientToScreen(Point(0, 0)), Point(120, 130));
    EXPECT_EQ(display.windowAt(Point(125, 135)), child.get());
    EXPECT_EQ(display.windowAt(Point(110, 110)), parent.get());

    display.injectMouseButton(Point(125, 135), OsButton::kLeft, true);
    ASSERT_EQ(childRec.mouse.size(), 1u);
    EXPECT_EQ(childRec.mouse[0].type, OsMouseEventType::down);
    // The point is relative to the child's client: (125, 135) less its origin (120, 130) is (5,
    // 5).
    EXPECT_EQ(childRec.mouse[0].point, Point(5, 5));
    // Mouse events carry the buttons after the change: the press already includes kLeft, and the
    // release further down has none. Key events do the opposite with modifiers and carry the state
    // before the key.
    EXPECT_EQ(childRec.mouse[0].buttons, OsButton::kLeft);
    EXPECT_TRUE(parentRec.mouse.empty());
    EXPECT_EQ(display.activeWindow(), parent.get()); // the click activates the top-level window

    // A captured mouse keeps reporting to the capturing window, wherever it goes.
    child->setMouseCapture(true);
    display.injectMouseMove(Point(250, 250));
    display.injectMouseButton(Point(250, 250), OsButton::kLeft, false);
    ASSERT_EQ(childRec.mouse.size(), 3u);
    // (250, 250) less the origin (120, 130). The result lies outside the 50 by 50 child, because
    // captured coordinates are not clamped to the client.
    EXPECT_EQ(childRec.mouse[1].point, Point(130, 120));
    EXPECT_EQ(childRec.mouse[2].type, OsMouseEventType::up);
    EXPECT_EQ(childRec.mouse[2].buttons, 0u);
    child->setMouseCapture(false);
    // Without the capture, this one move outside the child tells two windows: the child that the
    // pointer left, and the parent that it moved there.
    display.injectMouseMove(Point(260, 260));
    EXPECT_EQ(childRec.mouse.back().type, OsMouseEventType::left);
    // The leave carries the point the pointer went to, on the screen and in the child's client.
    EXPECT_EQ(childRec.mouse.back().screen, Point(260, 260));
    EXPECT_EQ(childRec.mouse.back().point, Point(140, 130));
    EXPECT_EQ(parentRec.mouse.back().type, OsMouseEventType::moved);
}

TEST(HeadlessDisplay, FrameAndDisabledWindowsSwallowClicks)
{
    HeadlessDisplay display;
    Recorder front, back;
    // The window created first lies below and reports to back; the one created second lies above
    // it and reports to front.
    auto [below, above] = shownPair(display, topLevel(Rect(0, 0, 200, 200)), back, topLevel(Rect(50, 50, 100, 100)),
                                    front, OsShowCommand::show);
    Rect outer = above->outerRect();
    // The thick frame takes 6 on each side and the caption 23 more on top.
    EXPECT_EQ(outer, Rect(50 - 6, 50 - 6 - 23, 100 + 6, 100 + 6));
    // x = 48 is left of the client edge at 50 but inside the outer rectangle, which begins at 44.
    // The frame therefore takes the click, and it does not fall through to the window below.
    display.injectMouseButton(Point(48, 60), OsButton::kLeft, true); // on the frame
    EXPECT_TRUE(front.mouse.empty());
    EXPECT_TRUE(back.mouse.empty());
    // A disabled window hears no clicks but still covers what is behind it, so the click inside
    // its client reaches neither listener.
    above->setEnabled(false);
    display.injectMouseButton(Point(60, 60), OsButton::kRight, true);
    EXPECT_TRUE(front.mouse.empty());
    EXPECT_EQ(display.activeWindow(), above.get());
}

TEST(HeadlessDisplay, ShapesAndColourKeysLetClicksThrough)
{
    HeadlessDisplay display;
    Recorder front, back;
    // Style 0 has no frame, so the outer and client rectangles are the same and a hit depends on
    // the shape and the colour key alone.
    auto [below, above] = shownPair(display, topLevel(Rect(0, 0, 200, 200), 0), back, topLevel(Rect(0, 0, 100, 100), 0),
                                    front, OsShowCommand::show);
    // The windows must be painted before the colour key is tried, since the key is matched against
    // the pixels on the surface and these get front.color only from the paint.
    display.processEvents(0);
    // Covers the left half of the upper window: x = 10 is inside and hits it, x = 60 is outside
    // and reaches the window below.
    OsRegion shape(Rect(0, 0, 50, 100));
    above->setShape(&shape);
    EXPECT_EQ(display.windowAt(Point(10, 10)), above.get());
    EXPECT_EQ(display.windowAt(Point(60, 10)), below.get());
    // A null shape gives the window its full rectangle back.
    above->setShape(nullptr);
    EXPECT_EQ(display.windowAt(Point(60, 10)), above.get());
    // The upper window is painted in this one colour, so keying it out opens the window to clicks
    // at the tested point, until nullopt ends the key.
    above->setColorKey(front.color);
    EXPECT_EQ(display.windowAt(Point(60, 10)), below.get());
    above->setColorKey(std::nullopt);
    EXPECT_EQ(display.windowAt(Point(60, 10)), above.get());
}

TEST(HeadlessDisplay, KeysGoToTheFocusWindowWithModifiers)
{
    HeadlessDisplay display;
    Recorder a, b;
    auto [first, second] = shownPair(display, topLevel(Rect(0, 0, 50, 50)), a, topLevel(Rect(60, 0, 110, 50)), b,
                                     OsShowCommand::showNoActivate);
    display.injectKey(OsVirtualKey::kShift, true);
    display.injectKey('A', true, U'A');
    display.injectKey('A', true, U'A');
    display.injectKey('A', false);
    display.injectKey(OsVirtualKey::kShift, false);
    ASSERT_EQ(a.keys.size(), 5u);
    EXPECT_TRUE(b.keys.empty());
    EXPECT_EQ(a.keys[0].modifiers, 0u); // the state before the key's own change
    EXPECT_EQ(a.keys[1].modifiers, OsModifier::kShift);
    EXPECT_EQ(a.keys[1].character, U'A');
    EXPECT_FALSE(a.keys[1].repeat);
    // The second press of A comes with no release in between, and this alone makes it a repeat;
    // the first press is not one.
    EXPECT_TRUE(a.keys[2].repeat);
    EXPECT_FALSE(a.keys[3].down);
    EXPECT_EQ(display.modifiers(), 0u);

    // Giving the focus to a window of another top level also activates it, and the first window
    // hears that it lost the focus.
    second->setFocus();
    display.injectKey(0x70, true);
    EXPECT_EQ(b.keys.size(), 1u);
    EXPECT_EQ(display.activeWindow(), second.get());
    EXPECT_EQ(a.focus, (std::vector<bool>{true, false}));
}

TEST(HeadlessDisplay, TheWheelTurnsTheWindowUnderThePointerNotTheFocusWindow)
{
    HeadlessDisplay display;
    Recorder a, b;
    auto [first, second] = shownPair(display, topLevel(Rect(0, 0, 50, 50)), a, topLevel(Rect(60, 0, 110, 50)), b,
                                     OsShowCommand::showNoActivate);
    ASSERT_EQ(display.focusWindow(), first.get());
    // Both wheel directions take the same route. The records are cleared in each round, so exactly
    // one event of the round's own type is expected.
    for (const OsMouseEventType wheel : {OsMouseEventType::wheel, OsMouseEventType::horizontalWheel}) {
        a.mouse.clear();
        b.mouse.clear();
        display.injectWheel(Point(80, 20), -120, wheel);
        EXPECT_TRUE(a.mouse.empty());
        ASSERT_EQ(b.mouse.size(), 1u);
        EXPECT_EQ(b.mouse[0].type, wheel);
        EXPECT_EQ(b.mouse[0].wheelDelta, -120);
        // (80, 20) on the screen less the client origin (60, 0) of the second window.
        EXPECT_EQ(b.mouse[0].point, Point(20, 20));
    }
}

TEST(HeadlessDisplay, PostedInputWaitsAndAYieldLeavesKeysAndReleasesQueued)
{
    HeadlessDisplay display;
    Recorder a;
    auto window = display.createWindow(topLevel(Rect(0, 0, 100, 100)), &a);
    window->show(OsShowCommand::show);
    display.postMouseMove(Point(10, 10));
    display.postMouseButton(Point(10, 10), OsButton::kLeft, true);
    display.postKey('Q', true, U'q');
    display.postMouseButton(Point(10, 10), OsButton::kLeft, false);
    display.postMouseButton(Point(12, 10), OsButton::kLeft, true);
    EXPECT_TRUE(a.mouse.empty()) << "posted input waits";
    // The second press was posted after the release, so the button counts as held even though none
    // of the events has been delivered yet.
    EXPECT_EQ(display.mouseButtons(), OsButton::kLeft) << "the state is the user's now";
    EXPECT_TRUE(display.isKeyHeld('Q'));
    EXPECT_FALSE(display.isKeyHeld('W'));
    EXPECT_TRUE(display.hasPendingEvents());

    // Delivers the move and both presses in the order they were posted and passes over the key and
    // the release. The second press thus overtakes the release that was posted before it.
    EXPECT_TRUE(display.yieldEvents());
    ASSERT_EQ(a.mouse.size(), 3u);
    EXPECT_EQ(a.mouse[0].type, OsMouseEventType::moved);
    EXPECT_EQ(a.mouse[1].type, OsMouseEventType::down);
    EXPECT_EQ(a.mouse[2].type, OsMouseEventType::down);
    EXPECT_EQ(a.mouse[2].point, Point(12, 10));
    EXPECT_TRUE(a.keys.empty());
    // Five events were posted and three delivered; the press of Q and the button release remain
    // for processEvents.
    EXPECT_EQ(display.countPendingEvents(), 2);
    EXPECT_FALSE(display.yieldEvents()) << "a second yield finds nothing of its kinds";
    EXPECT_EQ(a.mouse.size(), 3u);

    display.processEvents(0);
    ASSERT_EQ(a.keys.size(), 1u);
    EXPECT_EQ(a.keys[0].character, U'q');
    ASSERT_EQ(a.mouse.size(), 4u);
    EXPECT_EQ(a.mouse[3].type, OsMouseEventType::up);
    // The button is held again by the time this release is delivered, yet the event says 0,
    // because its buttons were fixed when it was posted.
    EXPECT_EQ(a.mouse[3].buttons, 0u) << "each event carries the buttons of its own time";
    EXPECT_FALSE(display.hasPendingEvents());
}

TEST(HeadlessDisplay, TellsTheCaptureWindowAndTheDoubleClickTime)
{
    HeadlessDisplay display;
    Recorder a;
    auto window = display.createWindow(topLevel(Rect(0, 0, 100, 100)), &a);
    EXPECT_EQ(display.captureWindow(), nullptr);
    // The capture is set on the window and told by the display, which answers null while no window
    // holds it.
    window->setMouseCapture(true);
    EXPECT_EQ(display.captureWindow(), window.get());
    window->setMouseCapture(false);
    EXPECT_EQ(display.captureWindow(), nullptr);
    EXPECT_EQ(display.doubleClickTime(), 500u);
    display.setDoubleClickTime(250);
    EXPECT_EQ(display.doubleClickTime(), 250u);
}

TEST(HeadlessDisplay, ScrollMovesPixelsAndRepaintsWhatWasUncovered)
{
    HeadlessDisplay display;
    Recorder rec;
    auto w = display.createWindow(topLevel(Rect(0, 0, 10, 10)), &rec);
    w->show(OsShowCommand::show);
    display.processEvents(0);
    const OsPixels& px = w->surface().pixels();
    // Gives each row its own number in the low byte, so that after the scroll a pixel tells which
    // row it came from.
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x)
            px.at(x, y) = 0xFF000000u | uint32_t(y);
    // The pixels were written directly and not drawn through the surface's graphics, so the change
    // is reported by hand.
    w->surface().markDirty();
    // Moves the content down by three: row 0 lands on row 3 and row 6 on row 9, rows 7 to 9 drop
    // out, and rows 0 to 2 are uncovered and wait for a repaint.
    w->scroll(Rect(0, 0, 10, 10), Point(0, 3));
    auto* headless = static_cast<HeadlessWindow*>(w.get());
    EXPECT_EQ(headless->pendingUpdate(), OsRegion(Rect(0, 0, 10, 3)));
    EXPECT_EQ(w->surface().pixelAt(4, 3) & 0xFF, 0u);
    EXPECT_EQ(w->surface().pixelAt(4, 9) & 0xFF, 6u);
    display.processEvents(0);
    EXPECT_EQ(rec.paints.back(), Rect(0, 0, 10, 3));
}

TEST(HeadlessDisplay, ScrollFurtherThanTheAreaRepaintsAllOfItAndKeepsThePendingUpdateOutside)
{
    // The extremes of int32_t are values at which negating the delta or adding it to a coordinate
    // would overflow. The last two are ordinary moves that exceed the 8 by 8 area, so there too no
    // pixel of it stays inside.
    const Point deltas[] = {
        Point(0, INT32_MIN), Point(0, INT32_MAX), Point(INT32_MIN, 0), Point(INT32_MAX, 0),
        Point(INT32_MAX, INT32_MIN), Point(0, 10), Point(-10, 0),
    };
    for (const Point& delta : deltas) {
        HeadlessDisplay display;
        Recorder rec;
        auto w = display.createWindow(topLevel(Rect(0, 0, 10, 10)), &rec);
        w->show(OsShowCommand::show);
        display.processEvents(0);
        auto* headless = static_cast<HeadlessWindow*>(w.get());
        // Touches the scrolled area only at its corner and shares no pixel with it, so this
        // pending update must neither move nor get lost.
        w->invalidate(Rect(0, 0, 2, 2));
        w->scroll(Rect(2, 2, 10, 10), delta);
        OsRegion expected(Rect(0, 0, 2, 2));
        // The whole scrolled area has to be repainted, together with the update that was pending
        // outside it.
        expected.combine(OsRegion(Rect(2, 2, 10, 10)), OsRegionOp::unite);
        EXPECT_EQ(headless->pendingUpdate(), expected) << delta.x << ", " << delta.y;
    }
}

TEST(HeadlessDisplay, MaximisingFillsThePrimaryWorkAreaAndRestoringReturns)
{
    HeadlessDisplay display;
    // The primary monitor is the second in the list, and its work area is 40 shorter than its
    // rectangle. Taking the first monitor or the full rectangle by mistake would therefore show in
    // the result.
    OsMonitor left, right;
    left.rect = Rect(0, 0, 1000, 800);
    left.workArea = left.rect;
    right.rect = Rect(1000, 0, 2000, 800);
    right.workArea = Rect(1000, 0, 2000, 760);
    right.primary = true;
    display.setMonitors({left, right});
    EXPECT_EQ(display.virtualScreen(), Rect(0, 0, 2000, 800));
    Recorder rec;
    // The window begins on the left monitor, yet maximising takes it to the primary one.
    auto w = display.createWindow(topLevel(Rect(10, 40, 110, 140)), &rec);
    w->show(OsShowCommand::showMaximized);
    EXPECT_EQ(w->sizeState(), OsSizeState::maximized);
    // It is the outer rectangle, frame included, that fills the work area; the client is smaller
    // by the frame, and the surface follows the client's size.
    EXPECT_EQ(w->outerRect(), right.workArea);
    // The client rectangle from before is kept while the window is maximised, and restoring goes
    // back to exactly this one.
    EXPECT_EQ(w->restoredRect(), Rect(10, 40, 110, 140));
    EXPECT_EQ(w->surface().width(), w->clientRect().getWidth());
    w->setSizeState(OsSizeState::restored);
    EXPECT_EQ(w->clientRect(), Rect(10, 40, 110, 140));
    // At least one frame change for maximising and one for restoring; further ones are allowed.
    EXPECT_GE(rec.frames, 2);
}

TEST(HeadlessDisplay, AWindowRecordsTheSizeLimitsItIsMadeWithAndGiven)
{
    HeadlessDisplay display;
    OsWindowParams params = topLevel(Rect(0, 0, 200, 100));
    params.sizeLimits = OsSizeLimits{80, 20, 10000, 10000};
    auto w = display.createWindow(params, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->sizeLimits(), (OsSizeLimits{80, 20, 10000, 10000}));
    // Replaces the whole set of limits, not just the values that differ. They are read back
    // unchanged, including the 0 for no minimum height.
    w->setSizeLimits(OsSizeLimits{150, 0, 400, 300});
    EXPECT_EQ(w->sizeLimits(), (OsSizeLimits{150, 0, 400, 300}));
    auto plain = display.createWindow(topLevel(Rect(0, 0, 50, 50)), nullptr);
    EXPECT_EQ(plain->sizeLimits(), OsSizeLimits{});
}

TEST(HeadlessDisplay, DestroyedParentLeavesItsChildHiddenAndSafe)
{
    HeadlessDisplay display;
    Recorder rec;
    auto parent = display.createWindow(topLevel(Rect(0, 0, 100, 100)), &rec);
    auto child = display.createWindow(childOf(parent.get(), Rect(0, 0, 10, 10)), &rec);
    child->show(OsShowCommand::show);
    // The child is owned by the test and not by its parent, so it survives, but it is detached and
    // hidden.
    parent.reset();
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_FALSE(child->isVisible());
    // Painting and event handling must cope with a child that has no parent any more. The display
    // still finds it by its native handle, as it stays registered until it is itself destroyed.
    child->invalidateAll();
    display.processEvents(0);
    EXPECT_EQ(display.findWindow(child->nativeHandle()), child.get());
}

TEST(HeadlessDisplay, AWindowDestroyedByTheCallbacksBeforeItsMouseEventHearsNothingAndNothingBreaks)
{
    // The first window, active and under the pointer, destroys the second when it loses the
    // activation or the pointer; the pointer then moves onto the second window or clicks it.
    struct Destroyer : Recorder
    {
        void onActivate(OsWindow& window, bool active) override
        {
            // Records before destroying, so the event that led to the destruction is in the list
            // as well.
            Recorder::onActivate(window, active);
            if (!active && onActivation)
                victim->reset();
        }
        void onMouse(OsWindow& window, const OsMouseEvent& e) override
        {
            Recorder::onMouse(window, e);
            if (e.type == OsMouseEventType::left && !onActivation)
                victim->reset();
        }
        // Points to the unique_ptr held by the test: resetting it destroys the window and leaves
        // the test's own variable null, which is how the test sees that it happened.
        std::unique_ptr<OsWindow>* victim = nullptr;
        bool onActivation = false;
    };
    struct Case
    {
        const char* name;
        bool onActivation; // and a click, else when the pointer leaves, on a move
    };
    const Case cases[] = {
        {"a click after the activation is lost", true},
        {"a move after the pointer left", false},
    };
    for (const Case& c : cases) {
        HeadlessDisplay display;
        Destroyer first;
        Recorder second;
        auto [a, b] = shownPair(display, topLevel(Rect(0, 0, 100, 100)), first, topLevel(Rect(200, 0, 300, 100)),
                                second, OsShowCommand::showNoActivate);
        // Puts the pointer over the first window and makes sure that it is active; otherwise it
        // would have no leave or deactivation to react to.
        display.injectMouseMove(Point(50, 50));
        display.injectMouseButton(Point(50, 50), OsButton::kLeft, true);
        display.injectMouseButton(Point(50, 50), OsButton::kLeft, false);
        ASSERT_EQ(display.activeWindow(), a.get()) << c.name;
        // Set only now, because the listener uses the pointer without testing it. Up to here the
        // first window must not lose the pointer.
        first.victim = &b;
        first.onActivation = c.onActivation;
        // Kept for comparing addresses only. The window is gone by then, so it must not be
        // dereferenced.
        const OsWindow* gone = b.get();
        if (c.onActivation)
            display.injectMouseButton(Point(250, 50), OsButton::kLeft, true);
        else
            display.injectMouseMove(Point(250, 50));
        EXPECT_EQ(b, nullptr) << c.name;
        EXPECT_TRUE(second.mouse.empty()) << c.name;
        EXPECT_NE(display.activeWindow(), gone) << c.name;
        EXPECT_NE(display.focusWindow(), gone) << c.name;
        // The pointer goes on to the window that is left.
        display.injectMouseButton(Point(250, 50), OsButton::kLeft, false);
        // Would go wrong if the display still remembered the destroyed window as the one under the
        // pointer.
        display.injectMouseMove(Point(50, 50));
        EXPECT_EQ(first.mouse.back().type, OsMouseEventType::moved) << c.name;
    }
}

TEST(HeadlessDisplay, AWindowDestroyedByTheCallbacksBeforeItGainsTheFocusHearsNothingAndNothingBreaks)
{
    // The first window holds the focus and the activation; the focus is given to a second
    // window, which the first destroys as it loses the focus or the activation.
    struct Destroyer : Recorder
    {
        void onFocus(OsWindow& window, bool gained) override
        {
            Recorder::onFocus(window, gained);
            if (!gained && !onActivation)
                victim->reset();
        }
        void onActivate(OsWindow& window, bool active) override
        {
            Recorder::onActivate(window, active);
            if (!active && onActivation)
                victim->reset();
        }
        std::unique_ptr<OsWindow>* victim = nullptr;
        bool onActivation = false;
    };
    struct Case
    {
        const char* name;
        bool onActivation; // the second in another top-level window, else a child of the first
    };
    const Case cases[] = {
        {"a child of the first, destroyed as the first loses the focus", false},
        {"another top-level window, destroyed as the first loses the activation", true},
    };
    for (const Case& c : cases) {
        HeadlessDisplay display;
        Destroyer first;
        Recorder second;
        auto a = display.createWindow(topLevel(Rect(0, 0, 100, 100)), &first);
        // The kind of second window decides what the first one loses: a child in the same
        // top-level window takes only the focus, another top-level window takes the activation
        // too.
        auto b = c.onActivation ? display.createWindow(topLevel(Rect(200, 0, 300, 100)), &second)
                                : display.createWindow(childOf(a.get(), Rect(50, 10, 90, 40)), &second);
        a->show(OsShowCommand::show);
        b->show(OsShowCommand::showNoActivate);
        a->setFocus();
        ASSERT_EQ(display.focusWindow(), a.get()) << c.name;
        ASSERT_EQ(display.activeWindow(), a.get()) << c.name;
        first.victim = &b;
        first.onActivation = c.onActivation;
        const OsWindow* gone = b.get();
        // The callback destroys the window while its own setFocus is still running, so nothing
        // after the callback may touch the window without checking that it still exists.
        b->setFocus();
        EXPECT_EQ(b, nullptr) << c.name;
        EXPECT_TRUE(second.focus.empty()) << c.name;
        EXPECT_NE(display.focusWindow(), gone) << c.name;
        EXPECT_NE(display.activeWindow(), gone) << c.name;
        // The keys reach no window that is gone.
        display.injectKey(0x41, true, U'a');
        EXPECT_TRUE(second.keys.empty()) << c.name;
    }
}

TEST(HeadlessDisplay, TheFocusLeavesAWindowWhoseActivationWentToAWindowTheCallbacksDestroyed)
{
    // As X11 has it: the window that loses the activation loses the focus with it, and nothing
    // holds the focus once the window activated is gone (its owner's deactivation closing the
    // floating window the user went to, or that window closing itself as it comes up).
    struct Closer : Recorder
    {
        void onActivate(OsWindow& window, bool active) override
        {
            Recorder::onActivate(window, active);
            // With onGain false the window losing the activation closes the victim; with true the
            // window gaining it closes itself. Only one of the two listeners is given a victim,
            // hence the null test.
            if (active == onGain && victim)
                victim->reset();
        }
        std::unique_ptr<OsWindow>* victim = nullptr;
        bool onGain = false;
    };
    for (const bool byItself : {false, true}) {
        SCOPED_TRACE(byItself ? "closed by itself as it is activated" : "closed by the window deactivated");
        HeadlessDisplay display;
        Closer first, second;
        auto [a, b] = shownPair(display, topLevel(Rect(0, 0, 100, 100)), first, topLevel(Rect(200, 0, 300, 100)),
                                second, OsShowCommand::showNoActivate);
        a->setFocus();
        ASSERT_EQ(display.focusWindow(), a.get());
        ASSERT_EQ(display.activeWindow(), a.get());
        first.focus.clear();
        Closer& closer = byItself ? second : first;
        closer.victim = &b;
        closer.onGain = byItself;
        b->setFocus();
        ASSERT_EQ(b, nullptr);
        EXPECT_EQ(display.activeWindow(), nullptr);
        EXPECT_EQ(display.focusWindow(), nullptr);
        // Exactly one loss and no gain: the focus does not return to the first window, so the key
        // injected next reaches nobody.
        EXPECT_EQ(first.focus, (std::vector<bool>{false}));
        display.injectKey(0x41, true, U'a');
        EXPECT_TRUE(first.keys.empty());
    }
}

TEST(HeadlessDisplay, RefusesAChildWithoutParent)
{
    HeadlessDisplay display;
    OsWindowParams p;
    p.style = OsWindowStyle::kChild;
    // The refusal is a null window, so callers have to test the result.
    EXPECT_EQ(display.createWindow(p, nullptr), nullptr);
}

TEST(OsFrameInsets, FollowTheStyle)
{
    using namespace OsWindowStyle;
    EXPECT_EQ(osFrameInsets(0), Rect());
    EXPECT_EQ(osFrameInsets(kChild | kCaption | kThickFrame), Rect());
    // The order is left, top, right, bottom. A caption adds 23 to the top of the frame, so a
    // border of 1 gives 24 and a thick frame of 6 gives 29. A tool window's caption adds only 17,
    // which gives 20 with a dialog frame of 3. A child has no insets, whatever else its style
    // says.
    EXPECT_EQ(osFrameInsets(kCaption | kBorder), Rect(1, 24, 1, 1));
    EXPECT_EQ(osFrameInsets(kCaption | kThickFrame), Rect(6, 29, 6, 6));
    EXPECT_EQ(osFrameInsets(kCaption | kToolWindow | kDialogFrame), Rect(3, 20, 3, 3));
}

} // namespace vorn
