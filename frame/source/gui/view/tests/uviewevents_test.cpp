// Tests of view events: clicks routed to the topmost view under the point, focus moved by clicks,
// secondary clicks, border clicks, mouse capture and position, keys, activation and the cursor.
#include "gui/view/uview.h"

#include "gui/app/tests/controllertesting.h"
#include "gui/app/ucursor.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {

namespace {

// Records the clicks that reach its own handling; answers as told.
class ClickProbe : public UView
{
public:
    // A null log is allowed: clicks then go only into the vectors. Probes that share one log show
    // the order in which different views were reached, which their separate vectors cannot.
    ClickProbe(const URect& frame, const char* name, std::vector<std::string>* log)
        : UView(frame, ConstString(name)), log_(log)
    {
    }

    // The press is recorded before it is answered, so a refused press still leaves a trace. With
    // takesDown set, the short circuit skips the base handling altogether; with it cleared, the
    // base decides, and that is how a press gets on to the probe's own children.
    bool mouseDown(const UPoint& point) override
    {
        downs.push_back(point);
        if (log_)
            log_->push_back(std::string(getName().text8()) + " down");
        // Captures even when the press is refused afterwards, because the answer is worked out
        // last.
        if (captureOnDown)
            captureMouse();
        return takesDown || UView::mouseDown(point);
    }
    // Same pattern as mouseDown: record first, then either take the release or leave the answer to
    // the base class.
    bool mouseUp(const UPoint& point) override
    {
        ups.push_back(point);
        if (log_)
            log_->push_back(std::string(getName().text8()) + " up");
        return takesUp || UView::mouseUp(point);
    }
    // Border presses are kept out of the log and out of downs, so a test can tell them from
    // presses in the client area.
    bool mouseDownInFrame(const UPoint& point) override
    {
        frameDowns.push_back(point);
        return true;
    }
    bool mouseMoved(const UPoint& point) override
    {
        moves.push_back(point);
        return true;
    }
    bool mouseExited(const UPoint& point) override
    {
        ++exits;
        return true;
    }
    // Logs before calling the base class, which passes the notice on to the children. A parent's
    // entry therefore stands before those of its children.
    bool windowActivated(bool active) override
    {
        if (log_)
            log_->push_back(std::string(getName().text8()) + (active ? " active" : " inactive"));
        return UView::windowActivated(active);
    }
    // Leaves the frame alone and shrinks the client rectangle by inset on each side, in
    // coordinates that start at the frame's corner. A 100 by 100 frame with inset 4 gets the
    // client rectangle (4, 4, 96, 96).
    void updateSizeFromFrame() override
    {
        const URect& f = getFrameRect();
        setRects(f, URect(inset, inset, f.getWidth() - inset, f.getHeight() - inset));
    }
    // Only adds bits and calls no setter, so nothing else reacts to the change.
    void setFlagBits(uint32_t bits) { flags_ |= bits; }
    // The client rectangle is derived from inset, so it must be worked out again here; setting the
    // field alone would leave the old border in place.
    void setInset(int32_t value)
    {
        inset = value;
        updateSizeFromFrame();
    }

    bool takesDown = true;
    bool takesUp = true;
    bool captureOnDown = false;
    int32_t inset = 0;
    std::vector<UPoint> downs;
    std::vector<UPoint> ups;
    std::vector<UPoint> frameDowns;
    std::vector<UPoint> moves;
    int exits = 0;

private:
    // Not owned, and may be null.
    std::vector<std::string>* log_;
};

URect rect(int32_t l, int32_t t, int32_t r, int32_t b)
{
    return URect(l, t, r, b);
}

// Gives each test a fresh window of 300 by 200 that is not yet open. Tests add their views first
// and open the window themselves where they need it.
class ViewEvents : public controllertest::ControllerTest
{
protected:
    void SetUp() override
    {
        // The frame is in screen coordinates. Tests that inject display events add this origin:
        // window point (30, 30) is screen point (130, 230).
        window = new UWindow(URect(100, 200, 400, 400), ConstString("events"));
    }
    // Views still in the window are not released by the tests; a view taken out of it, or never
    // added, has to be released by hand.
    void TearDown() override { window->release(); }

    // What the window's mouse dispatch does with a press: the controller records it, then the
    // window routes it down its tree.
    bool click(const UPoint& point, uint32_t buttons = 1)
    {
        // mouseDown gets only the point, so the buttons can reach the views only through the
        // controller. Without this step a press would be judged by the buttons of an earlier one.
        // The tests use 1 for a primary and 4 for a secondary click.
        controller().setLastClick(point, buttons);
        return window->mouseDown(point);
    }

    UWindow* window = nullptr;
};

} // namespace

TEST_F(ViewEvents, ClickReachesTheTopmostViewUnderThePointAndFallsThroughWhenRefused)
{
    std::vector<std::string> log;
    ClickProbe* lower = new ClickProbe(rect(0, 0, 60, 60), "lower", &log);
    ClickProbe* upper = new ClickProbe(rect(40, 40, 100, 100), "upper", &log);
    window->addView(lower);
    window->addView(upper);
    ASSERT_TRUE(window->open());

    // (50, 50) lies in both frames. The view added last is on top, so upper is asked first, and
    // its origin (40, 40) turns the point into (10, 10).
    EXPECT_TRUE(click(UPoint(50, 50)));
    EXPECT_EQ(log, (std::vector<std::string>{"upper down"}));
    ASSERT_EQ(upper->downs.size(), 1u);
    EXPECT_EQ(upper->downs[0], UPoint(10, 10));

    log.clear();
    upper->takesDown = false;
    // Upper hears the press and refuses it, so the window goes on to lower, whose origin is (0, 0)
    // and which therefore sees (50, 50).
    EXPECT_TRUE(click(UPoint(50, 50)));
    EXPECT_EQ(log, (std::vector<std::string>{"upper down", "lower down"}));
    EXPECT_EQ(lower->downs.back(), UPoint(50, 50));

    // Right and bottom edges are exclusive; nobody takes a click beside the views.
    log.clear();
    EXPECT_FALSE(click(UPoint(100, 50)));
    EXPECT_TRUE(log.empty());

    // Disabled and hidden views get no clicks.
    upper->takesDown = true;
    upper->setEnabled(false);
    log.clear();
    click(UPoint(50, 50));
    EXPECT_EQ(log, (std::vector<std::string>{"lower down"}));
    // Enabled again before it is hidden, so that hiding alone must account for the missing "upper
    // down" in the next log.
    upper->setEnabled(true);
    upper->hide();
    log.clear();
    click(UPoint(50, 50));
    EXPECT_EQ(log, (std::vector<std::string>{"lower down"}));
}

// Removes and releases another view when it is clicked, and lets the click fall through.
class Closer : public UView
{
public:
    // The victim is held as a plain pointer without a reference of its own; it stays valid because
    // the parent keeps the view until mouseDown takes it out.
    Closer(const URect& frame, UView* victim) : UView(frame, ConstString("closer")), victim_(victim) {}
    bool mouseDown(const UPoint& point) override
    {
        // A successful removeView leaves the parent's reference to the caller, so it is released
        // here. Clearing the pointer keeps a second click from touching the destroyed view.
        if (victim_ && victim_->getParent() && victim_->getParent()->removeView(victim_)) {
            victim_->release();
            victim_ = nullptr;
        }
        // Refusing the click makes the dispatch go on to the next view below, which is the very
        // one that has just been destroyed.
        return false;
    }

private:
    UView* victim_;
};

// Both views cover the same area and closer is on top, so lower is next in line when closer
// removes it. Routing must not use a sibling it looked up before the call.
TEST_F(ViewEvents, AClickThatDestroysASiblingBelowEndsSafely)
{
    ClickProbe* lower = new ClickProbe(rect(0, 0, 60, 60), "lower", nullptr);
    Closer* closer = new Closer(rect(0, 0, 60, 60), lower);
    window->addView(lower);
    window->addView(closer);
    ASSERT_TRUE(window->open());
    // False because closer refused and no other view was left to take the click.
    EXPECT_FALSE(click(UPoint(10, 10)));
    EXPECT_EQ(window->countSubViews(), 1);
}

TEST_F(ViewEvents, ClickGoesDownTheTreeInClientCoordinates)
{
    ClickProbe* outer = new ClickProbe(rect(10, 20, 210, 170), "outer", nullptr);
    // The inset adds to the frame offset when a point is converted: 60 - 10 - 5 = 45 across and 80
    // - 20 - 5 = 55 down. Inner has no inset, so only its origin (30, 40) comes off, which leaves
    // (15, 15).
    outer->setInset(5);
    // Outer must refuse, or its probe would answer without calling the base class and inner would
    // never be asked.
    outer->takesDown = false;
    ClickProbe* inner = new ClickProbe(rect(30, 40, 80, 90), "inner", nullptr);
    window->addView(outer);
    outer->addView(inner);
    ASSERT_TRUE(window->open());
    // Window (60, 80) -> outer client (45, 55) -> inner client (15, 15).
    EXPECT_TRUE(click(UPoint(60, 80)));
    ASSERT_EQ(outer->downs.size(), 1u);
    EXPECT_EQ(outer->downs[0], UPoint(45, 55));
    ASSERT_EQ(inner->downs.size(), 1u);
    EXPECT_EQ(inner->downs[0], UPoint(15, 15));
}

TEST_F(ViewEvents, ClickOnTheBorderGoesToMouseDownInFrame)
{
    ClickProbe* framed = new ClickProbe(rect(10, 10, 110, 110), "framed", nullptr);
    // The client area now covers 14 to 106 in window coordinates, with a border of 4 around it.
    framed->setInset(4);
    window->addView(framed);
    ASSERT_TRUE(window->open());
    // x = 12 is inside the frame, which starts at 10, but left of the client area, which starts at
    // 14, so this is a border click.
    EXPECT_TRUE(click(UPoint(12, 50)));
    EXPECT_TRUE(framed->downs.empty());
    ASSERT_EQ(framed->frameDowns.size(), 1u);
    // Own coordinates: from the frame's top-left corner.
    EXPECT_EQ(framed->frameDowns[0], UPoint(2, 40));
    EXPECT_TRUE(click(UPoint(20, 50)));
    EXPECT_EQ(framed->downs.size(), 1u);
}

TEST_F(ViewEvents, SecondaryClickSkipsTheOwnHandlingOfViewsWithoutBit3)
{
    std::vector<std::string> log;
    ClickProbe* control = new ClickProbe(rect(0, 0, 100, 100), "control", &log);
    ClickProbe* part = new ClickProbe(rect(10, 10, 50, 50), "part", &log);
    // The inset gives control a border, so that the click at x = 1 further down can test border
    // handling as well.
    control->setInset(2);
    part->setFlagBits(UView::kSecondaryMouseDown);
    window->addView(control);
    control->addView(part);
    ASSERT_TRUE(window->open());

    // The control's children still get the click; the control's own handling does not.
    EXPECT_TRUE(click(UPoint(20, 20), 4));
    EXPECT_EQ(log, (std::vector<std::string>{"part down"}));
    log.clear();
    // (80, 80) is (78, 78) in control's client area, outside part, which ends at 50. Control is
    // the only candidate left, and without the bit it is passed over.
    EXPECT_FALSE(click(UPoint(80, 80), 4));
    EXPECT_TRUE(log.empty());
    // Nor its border handling.
    EXPECT_FALSE(click(UPoint(1, 80), 4));
    EXPECT_TRUE(control->frameDowns.empty());

    control->setFlagBits(UView::kSecondaryMouseDown);
    // The same click as before is now taken, so the flag alone makes the difference.
    EXPECT_TRUE(click(UPoint(80, 80), 4));
    EXPECT_EQ(log, (std::vector<std::string>{"control down"}));
}

TEST_F(ViewEvents, PrimaryClickMovesTheFocusToAFocusableChild)
{
    ClickProbe* field = new ClickProbe(rect(0, 0, 50, 20), "field", nullptr);
    ClickProbe* label = new ClickProbe(rect(0, 30, 50, 50), "label", nullptr);
    field->setWantsFocus(true);
    window->addView(field);
    window->addView(label);
    ASSERT_TRUE(window->open());
    UDesktop* desktop = UDesktop::instance();

    // Label takes the click but does not want the focus, so taking a click is not enough to
    // receive it.
    click(UPoint(5, 35));
    EXPECT_EQ(desktop->getFocusView(), nullptr);
    // A secondary click on the focusable field leaves the focus alone too; only the primary click
    // below moves it.
    click(UPoint(5, 5), 4);
    EXPECT_EQ(desktop->getFocusView(), nullptr);
    click(UPoint(5, 5));
    EXPECT_EQ(desktop->getFocusView(), field);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_FALSE(label->hasFocus());

    // A click elsewhere leaves the focus where it is.
    click(UPoint(5, 35));
    EXPECT_EQ(desktop->getFocusView(), field);
}

TEST_F(ViewEvents, ClickOnAFocusableContainerKeepsTheFocusOnTheDescendantUnderIt)
{
    ClickProbe* container = new ClickProbe(rect(10, 10, 210, 110), "container", nullptr);
    container->setWantsFocus(true);
    // Container, box and field all refuse the click, so it travels the whole chain and each level
    // gets the chance to change the focus wrongly.
    container->takesDown = false;
    ClickProbe* box = new ClickProbe(rect(10, 10, 110, 60), "box", nullptr);
    box->takesDown = false;
    ClickProbe* field = new ClickProbe(rect(5, 5, 55, 25), "field", nullptr);
    field->setWantsFocus(true);
    field->takesDown = false;
    window->addView(container);
    container->addView(box);
    box->addView(field);
    ASSERT_TRUE(window->open());
    // The field gets the focus directly, not by a click, so that the clicks below start from a
    // known state.
    ASSERT_TRUE(field->takeFocus());
    UDesktop* desktop = UDesktop::instance();
    ASSERT_EQ(desktop->getFocusView(), field);

    // Window (30, 30) is field (5, 5) in its own client coordinates: the focus stays.
    click(UPoint(30, 30));
    EXPECT_EQ(desktop->getFocusView(), field);
    // Outside the focused field but inside the container: the container takes the focus.
    click(UPoint(150, 90));
    // (150, 90) is (140, 80) in the container, beyond the box that ends at (110, 60), so the
    // focused field is not under the point.
    EXPECT_EQ(desktop->getFocusView(), container);
}

// A window that keeps its keyboard focus itself.
class OffscreenKindWindow : public UWindow
{
public:
    using UWindow::UWindow;
    // This value is the only difference from UWindow, so the focus results in the next test depend
    // on it.
    int32_t getWindowKind() const override { return 8; }
};

TEST_F(ViewEvents, AViewInAnOffscreenWindowHasTheFocusThatWindowRemembers)
{
    OffscreenKindWindow* offscreen = new OffscreenKindWindow(URect(0, 0, 50, 50), ConstString("offscreen"));
    UView* inside = new UView(rect(0, 0, 10, 10), ConstString("inside"));
    UView* other = new UView(rect(0, 0, 10, 10), ConstString("other"));
    offscreen->addView(inside);
    window->addView(other);
    // Focus on the desktop does not count for a view in such a window: hasFocus stays false until
    // the window itself remembers the view.
    UDesktop::instance()->setFocusView(inside);
    EXPECT_FALSE(inside->hasFocus());
    offscreen->setFocusView(inside);
    EXPECT_TRUE(inside->hasFocus());
    // The two records are independent, so both views report the focus at the same time, each
    // through its own holder.
    UDesktop::instance()->setFocusView(other);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_TRUE(inside->hasFocus());
    // Cleared so that the desktop does not go on naming other after the test's window is gone.
    UDesktop::instance()->setFocusView(nullptr);
    offscreen->release();
}

TEST_F(ViewEvents, MouseUpGoesToTheTopmostViewWhoseClientAreaHoldsThePoint)
{
    std::vector<std::string> log;
    UView* panel = new UView(rect(0, 0, 200, 200), ConstString("panel"));
    ClickProbe* lower = new ClickProbe(rect(0, 0, 60, 60), "lower", &log);
    ClickProbe* upper = new ClickProbe(rect(40, 40, 100, 100), "upper", &log);
    upper->setInset(3);
    window->addView(panel);
    panel->addView(lower);
    panel->addView(upper);
    ASSERT_TRUE(window->open());
    // Upper's client area starts at 40 + 3 = 43, so the release arrives as 50 - 43 = 7 on both
    // axes.
    EXPECT_TRUE(window->mouseUp(UPoint(50, 50)));
    EXPECT_EQ(log, (std::vector<std::string>{"upper up"}));
    EXPECT_EQ(upper->ups.back(), UPoint(7, 7));
    // On upper's border (outside its client area) the release falls through to lower.
    log.clear();
    // x = 41 falls into upper's border, 40 to 43. Unlike a press, a release has no border handler,
    // so the search goes on to lower.
    EXPECT_TRUE(window->mouseUp(UPoint(41, 50)));
    EXPECT_EQ(log, (std::vector<std::string>{"lower up"}));
    // Disabling the panel cuts off the whole subtree, although lower and upper themselves are
    // still enabled.
    panel->setEnabled(false);
    log.clear();
    EXPECT_FALSE(window->mouseUp(UPoint(50, 50)));
    EXPECT_TRUE(log.empty());
}

TEST_F(ViewEvents, CaptureMakesTheViewTheTrackingViewAndThePreviousOneHearsTheExit)
{
    ClickProbe* first = new ClickProbe(rect(0, 0, 50, 50), "first", nullptr);
    ClickProbe* second = new ClickProbe(rect(60, 0, 110, 50), "second", nullptr);
    first->captureOnDown = true;
    second->captureOnDown = true;
    window->addView(first);
    window->addView(second);
    ASSERT_TRUE(window->open());
    click(UPoint(10, 10));
    EXPECT_EQ(window->getTrackingView(), first);
    // Second captures during its own press and so replaces first as the tracking view; first hears
    // of this through one mouseExited call.
    click(UPoint(70, 10));
    EXPECT_EQ(window->getTrackingView(), second);
    EXPECT_EQ(first->exits, 1);
}

TEST_F(ViewEvents, CaptureHoldsDuringADragOutsideTheView)
{
    ClickProbe* knob = new ClickProbe(rect(20, 20, 60, 60), "knob", nullptr);
    knob->captureOnDown = true;
    window->addView(knob);
    ASSERT_TRUE(window->open());
    HeadlessDisplay& screen = display();
    // Screen = window client + (100, 200).
    screen.injectMouseMove(Point(130, 230));
    // Called directly at the spot where the display's pointer already is, so the capture and the
    // pointer position agree before the drag starts.
    click(UPoint(30, 30));
    ASSERT_EQ(window->getTrackingView(), knob);
    // The pointer leaves the knob while the button is held: the knob still hears the moves.
    screen.injectMouseButton(Point(130, 230), OsButton::kLeft, true);
    // Screen (350, 380) is window (250, 180) and knob (230, 160), far outside its 40 by 40 frame.
    // Only the capture can bring this move to the knob.
    screen.injectMouseMove(Point(350, 380));
    UPoint position;
    ASSERT_TRUE(knob->getMousePosition(position));
    EXPECT_EQ(position, UPoint(230, 160));
    ASSERT_FALSE(knob->moves.empty());
    EXPECT_EQ(knob->moves.back(), UPoint(230, 160));
    EXPECT_EQ(window->getTrackingView(), knob);
}

TEST_F(ViewEvents, InjectedPressReachesTheTopmostViewAndTheReleaseTheCapturingOne)
{
    ClickProbe* lower = new ClickProbe(rect(0, 0, 200, 150), "lower", nullptr);
    ClickProbe* upper = new ClickProbe(rect(40, 40, 100, 100), "upper", nullptr);
    upper->captureOnDown = true;
    window->addView(lower);
    window->addView(upper);
    ASSERT_TRUE(window->open());
    HeadlessDisplay& screen = display();
    // Screen = window client + (100, 200).
    screen.injectMouseMove(Point(150, 250));
    // Goes through the display and the native window instead of the click helper. Screen (150,
    // 250) is window (50, 50) and so (10, 10) in upper.
    screen.injectMouseButton(Point(150, 250), OsButton::kLeft, true);
    ASSERT_EQ(upper->downs.size(), 1u);
    EXPECT_EQ(upper->downs[0], UPoint(10, 10));
    EXPECT_TRUE(lower->downs.empty());
    // Released over lower: the capturing view hears it first and takes it.
    screen.injectMouseMove(Point(260, 330));
    // Screen (260, 330) is window (160, 130), inside lower and outside upper. By position lower
    // would get the release; the capture gives it to upper as (120, 90).
    screen.injectMouseButton(Point(260, 330), OsButton::kLeft, false);
    ASSERT_EQ(upper->ups.size(), 1u);
    EXPECT_EQ(upper->ups[0], UPoint(120, 90));
    EXPECT_TRUE(lower->ups.empty());
}

TEST_F(ViewEvents, MouseOverRedrawsTheFrameOnlyWhenItChanges)
{
    ClickProbe* view = new ClickProbe(rect(10, 20, 40, 50), "hover", nullptr);
    window->addView(view);
    ASSERT_TRUE(window->open());
    // Opening leaves the window to be drawn, so it is drawn once here; otherwise the pending area
    // would not show what setMouseOver adds.
    window->redraw();
    auto* native = static_cast<HeadlessWindow*>(window->getNativeWindow());
    ASSERT_TRUE(native->pendingUpdate().isEmpty());
    view->setMouseOver(true);
    EXPECT_NE(view->getFlags() & UView::kMouseOver, 0u);
    EXPECT_EQ(native->pendingUpdate().bounds(), Rect(10, 20, 40, 50));
    window->redraw();
    // The state is already set, so the call must add nothing to the area that has just been drawn.
    view->setMouseOver(true);
    EXPECT_TRUE(native->pendingUpdate().isEmpty());
    view->setMouseOver(false);
    EXPECT_EQ(view->getFlags() & UView::kMouseOver, 0u);
    EXPECT_EQ(native->pendingUpdate().bounds(), Rect(10, 20, 40, 50));
}

TEST_F(ViewEvents, MousePositionNeedsAWindow)
{
    // Never added to a window, so the test owns it and releases it at the end.
    ClickProbe* loose = new ClickProbe(rect(0, 0, 10, 10), "loose", nullptr);
    UPoint position(7, 7);
    EXPECT_FALSE(loose->getMousePosition(position));
    // On failure the caller's point keeps its old value.
    EXPECT_EQ(position, UPoint(7, 7));
    EXPECT_EQ(loose->getMouseButtons(), 0u);
    // Nothing is checked afterwards: the call passes if it simply returns for a view without a
    // window.
    loose->captureMouse();
    loose->release();
}

TEST_F(ViewEvents, WindowActivationReachesEnabledViewsLastChildFirst)
{
    std::vector<std::string> log;
    ClickProbe* a = new ClickProbe(rect(0, 0, 10, 10), "a", &log);
    ClickProbe* b = new ClickProbe(rect(0, 0, 10, 10), "b", &log);
    ClickProbe* b1 = new ClickProbe(rect(0, 0, 5, 5), "b1", &log);
    ClickProbe* c = new ClickProbe(rect(0, 0, 10, 10), "c", &log);
    ClickProbe* c1 = new ClickProbe(rect(0, 0, 5, 5), "c1", &log);
    window->addView(a);
    window->addView(b);
    window->addView(c);
    b->addView(b1);
    c->addView(c1);
    c->setEnabled(false);
    // Called directly on the two branches first: the enabled one answers true, the disabled one
    // false. The entries this leaves are cleared before the order is checked.
    EXPECT_TRUE(b->windowActivated(true));
    EXPECT_FALSE(c->windowActivated(true));
    log.clear();
    // The qualified call runs the base version on the window object, bypassing any override in
    // UWindow, so only the relaying to the children is tested.
    window->UView::windowActivated(false);
    // c logs because the probe records before the base class refuses for a disabled view, and c1
    // is never told. b comes before b1 since a parent logs first.
    EXPECT_EQ(log, (std::vector<std::string>{"c inactive", "b inactive", "b1 inactive", "a inactive"}));
}

TEST_F(ViewEvents, PageKeysWithModifiersOrWithoutScrollViewAreNotHandled)
{
    UView* view = new UView(rect(0, 0, 10, 10), ConstString("v"));
    window->addView(view);
    // The first entry has no modifier, so it fails only for want of a scroll view around the
    // target; the next two carry a modifier, and the last is an ordinary character.
    const UKeyCode keys[] = {
        {0, UKeyType::kPageDown, 0},
        {0, UKeyType::kPageDown, uint8_t(UModifier::kShift)},
        {0, UKeyType::kPageUp, uint8_t(UModifier::kCtrl)},
        {u'a', UKeyType::kNone, 0},
    };
    for (const UKeyCode& key : keys) {
        EXPECT_FALSE(view->keyDown(key));
        EXPECT_FALSE(view->keyUp(key));
    }
}

TEST_F(ViewEvents, SetCursorKeepsTheOwnerWhenTheCursorIsCurrentAlready)
{
    UView* first = new UView(rect(0, 0, 10, 10), ConstString("first"));
    UView* second = new UView(rect(0, 0, 10, 10), ConstString("second"));
    window->addView(first);
    window->addView(second);
    ASSERT_TRUE(window->open());
    UDesktop* desktop = UDesktop::instance();
    ASSERT_TRUE(first->setCursor("beam"));
    EXPECT_EQ(desktop->getCurrentCursor(), UCursor::getNamed("beam"));
    EXPECT_EQ(desktop->getCursorOwner(), first);
    // Succeeds without changing the owner, because the cursor asked for is already showing.
    // Ownership moves only together with a change of cursor, as the next call shows.
    EXPECT_TRUE(second->setCursor(UCursor::getNamed("beam")));
    EXPECT_EQ(desktop->getCursorOwner(), first);
    EXPECT_TRUE(second->setCursor("pointhand"));
    EXPECT_EQ(desktop->getCursorOwner(), second);
    // Second is the owner at this point, and its reset clears both the cursor and the owner.
    second->resetCursor();
    EXPECT_EQ(desktop->getCurrentCursor(), nullptr);
    EXPECT_EQ(desktop->getCursorOwner(), nullptr);
}

TEST_F(ViewEvents, DragAndDropDefaultsRefuseDrops)
{
    UView* view = new UView(rect(0, 0, 10, 10), ConstString("v"));
    window->addView(view);
    // The default answers are not uniform: enter and leave refuse while over answers true, and
    // mouseEntered refuses while mouseMoved and mouseExited answer true. A subclass that overrides
    // only one of them inherits the rest as they are here.
    EXPECT_FALSE(view->dragEnter(UPoint(1, 1), nullptr));
    EXPECT_TRUE(view->dragOver(UPoint(1, 1), nullptr));
    EXPECT_FALSE(view->dragLeave(UPoint(1, 1), nullptr));
    EXPECT_EQ(view->drop(UPoint(1, 1), nullptr), 0);
    EXPECT_FALSE(view->mouseEntered(UPoint(1, 1)));
    EXPECT_TRUE(view->mouseMoved(UPoint(1, 1)));
    EXPECT_TRUE(view->mouseExited(UPoint(1, 1)));
}

} // namespace vorn
