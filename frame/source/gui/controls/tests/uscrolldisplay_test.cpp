// Tests of the scroll display: the layout of its two items, the ticks that run and wrap the
// line, the pass per start, the modes of the mode value, "only-if-hidden", clicks and drags, a
// change of the text, the plain item factory's measure and the line drawn moving on screen.
#include "gui/controls/uscrolldisplay.h"

#include "collect/fmessage.h"
#include "gui/app/utimer.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/controls/utextdisplay.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"
#include "gui/view/uhoverpad.h"
#include "gui/view/uscrollview.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using controltest::BackdropView;
using controltest::ControlTest;

// Items of a chosen width, so that the layout does not depend on the fonts of the machine.
class FixedWidthDef : public UScrollDisplayDef
{
public:
    explicit FixedWidthDef(int32_t width) : width_(width) {}
    // The view is ignored: each item gets the same width, whatever it shows.
    int32_t measureItem(UView*) override { return width_; }

private:
    int32_t width_;
};

class ScrollDisplayTest : public ControlTest
{
protected:
    // A display of the width with items of the text width, added to the window when shown.
    UScrollDisplay* make(int32_t width, int32_t textWidth, uint32_t style, UValue* mode = nullptr, bool shown = true)
    {
        auto def = IPtr<UScrollDisplayDef>::adopt(new FixedWidthDef(textWidth));
        auto* display = new UScrollDisplay(URect(10, 10, 10 + width, 30), nullptr, 0, def, mode, ConstString(""), style);
        if (shown)
            show(display);
        // A display made with shown false belongs to the caller, who must release it.
        return display;
    }
    // Timer ticks, then the deferred change reports of the values as the message loop sends them.
    void tick(UScrollDisplay* display, int32_t count = 1)
    {
        for (int32_t i = 0; i < count; ++i) {
            FMessage timer("Timer");
            EXPECT_EQ(display->notify(&timer), 1);
        }
        // Without this flush the position would have advanced but the content would not have
        // followed it yet.
        controller().flushDeferred();
    }
    // A mode value reports its change deferred, so the display would still be in its old mode
    // without the flush.
    void set(UValue* value, int32_t number)
    {
        value->setInt(number);
        controller().flushDeferred();
    }
};

TEST_F(ScrollDisplayTest, SecondItemFollowsTheTextAtLeastOneDisplayWidthOn)
{
    struct Case
    {
        int32_t textWidth;
        int32_t secondLeft;
    };
    // The second item starts at the larger of the display width and the text width plus a gap of
    // 10. For 60 and 90 the width of 100 wins; 95 gives 105 and 300 gives 310.
    const Case cases[] = {{60, 100}, {300, 310}, {90, 100}, {95, 105}};
    for (const Case& c : cases) {
        UScrollDisplay* display = make(100, c.textWidth, 0, nullptr, false);
        EXPECT_EQ(display->getItem(0)->getFrameRect(), URect(0, 0, c.textWidth, 20)) << c.textWidth;
        EXPECT_EQ(display->getItem(1)->getFrameRect(), URect(c.secondLeft, 0, c.secondLeft + c.textWidth, 20))
            << c.textWidth;
        // The content ends with the second item: for a text of 60 that is 100 + 60 = 160.
        EXPECT_EQ(display->getScroller()->getContent()->getWidth(), c.secondLeft + c.textWidth);
        EXPECT_EQ(display->getScroller()->getHorizontalValue()->getMax(), c.secondLeft + c.textWidth);
        display->release();
    }
}

TEST_F(ScrollDisplayTest, LineRunsToTheSecondItemWrapsAndStopsAfterOnePass)
{
    UScrollDisplay* display = make(100, 60, 0);
    ASSERT_TRUE(display->isRunning());
    ASSERT_NE(display->getTimer(), nullptr);
    EXPECT_EQ(display->getTimer()->getInterval(), 40);
    // The second item starts at 100 and each tick moves one pixel, so tick 99 is the last before
    // the wrap. At 100 the second item would stand exactly where the first one began, so going
    // back to 0 does not show.
    tick(display, 99);
    EXPECT_EQ(display->getPosition(), 99);
    EXPECT_EQ(display->getScroller()->getContent()->getFrameRect().left, -99) << "the content follows";
    tick(display);
    EXPECT_EQ(display->getPosition(), 0);
    EXPECT_FALSE(display->isRunning()) << "one pass per start";
    // A stopped display keeps no timer, so the timer must be fetched anew after each start.
    EXPECT_EQ(display->getTimer(), nullptr);

    press(display, UPoint(5, 5));
    EXPECT_TRUE(display->isRunning()) << "a click starts it again";
    press(display, UPoint(5, 5));
    EXPECT_FALSE(display->isRunning()) << "and a second one stops it";
}

TEST_F(ScrollDisplayTest, OnlyIfHiddenRunsOnlyATextWiderThanTheDisplay)
{
    UScrollDisplay* fits = make(100, 60, UScrollDisplay::kOnlyIfHidden);
    EXPECT_FALSE(fits->needsScrolling());
    EXPECT_FALSE(fits->isRunning());
    EXPECT_EQ(fits->getTimer(), nullptr);
    press(fits, UPoint(5, 5));
    EXPECT_FALSE(fits->isRunning()) << "not even a click starts it";
    // The text of 160 is wider than the display's 100, while the 60 above fits.
    UScrollDisplay* wide = make(100, 160, UScrollDisplay::kOnlyIfHidden);
    EXPECT_TRUE(wide->needsScrolling());
    EXPECT_TRUE(wide->isRunning());
}

TEST_F(ScrollDisplayTest, ViaModeValueRunsWhileTheValueIsOnAndGoesBackWhenItDrops)
{
    auto mode = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    UScrollDisplay* display = make(100, 160, UScrollDisplay::kScrollViaModeValue, mode);
    EXPECT_EQ(display->getMode(), UScrollDisplay::kStopped);
    EXPECT_FALSE(display->isRunning());
    set(mode, 1);
    EXPECT_EQ(display->getMode(), UScrollDisplay::kNormal);
    ASSERT_TRUE(display->isRunning());
    tick(display, 7);
    EXPECT_EQ(display->getPosition(), 7);
    // With a text of 160 the second item starts at 170. Ticks 7 + 200 = 207 pass that point once,
    // which would have ended a display limited to one pass.
    tick(display, 200);
    EXPECT_TRUE(display->isRunning()) << "no pass limit while the value is on";
    set(mode, 0);
    EXPECT_EQ(display->getPosition(), 0);
    EXPECT_FALSE(display->isRunning());

    // The hover style alone turns on the mode value style, and the display waits stopped although
    // no mode value was passed.
    UScrollDisplay* hover = make(100, 160, UScrollDisplay::kScrollOnHover);
    EXPECT_TRUE(hover->getStyle() & UScrollDisplay::kScrollViaModeValue);
    EXPECT_FALSE(hover->isRunning());
}

// The hover pad over the display holds the mode value at 1 while the mouse rests on it: the text
// runs then and goes back to the start when the mouse leaves.
TEST_F(ScrollDisplayTest, ScrollOnHoverRunsWhileTheMouseRestsOverTheDisplay)
{
    UScrollDisplay* display = make(100, 160, UScrollDisplay::kScrollOnHover);
    UHoverPad* pad = nullptr;
    // The pad is a child of the display without an accessor of its own, so it is looked up by
    // type.
    for (UView* child = display->getFirstSubView(); child; child = display->getNextSubView(child))
        if (child->isTypeOf("UHoverPad", true))
            pad = static_cast<UHoverPad*>(child);
    ASSERT_NE(pad, nullptr) << "a hover pad over the display";
    EXPECT_EQ(pad->getFrameRect(), URect(0, 0, 100, 20));
    EXPECT_EQ(pad->getValue(), display->getModeValue());
    EXPECT_EQ(pad->getShowDelay(), 300);

    // Delivers a timer message by hand, so the test need not wait for the delay. Both of the pad's
    // timers report through the same notify, so the message names the one meant. The assertion
    // inside leaves only the lambda, not the test.
    auto fire = [pad](UTimer* timer) {
        ASSERT_NE(timer, nullptr);
        FMessage message("Timer");
        message.setObject("Timer", timer, false);
        pad->notify(&message);
    };
    auto hoverAt = [this](const Point& screen) {
        // Needs this-> because the local scroll display hides the fixture's display() of the same
        // name.
        this->display().injectMouseMove(screen);
        controller().flushDeferred();
        // Polling by hand makes the hover handler look at the new mouse position at once.
        UHoverPad::getHoverHandler(window_)->poll();
    };
    hoverAt(toScreen(display, UPoint(50, 10)));
    ASSERT_TRUE(pad->isSwitchOnPending());
    fire(pad->getShowTimer());
    // The pad has only changed the mode value so far; the flush brings that change to the display,
    // which then starts.
    controller().flushDeferred();
    EXPECT_EQ(display->getModeValue()->getInt(), 1);
    EXPECT_TRUE(display->isRunning());
    tick(display, 5);
    EXPECT_EQ(display->getPosition(), 5);

    // The display is 20 high, so y = 100 is well outside it.
    hoverAt(toScreen(display, UPoint(50, 100)));
    ASSERT_TRUE(pad->isSwitchOffPending());
    fire(pad->getHideTimer());
    controller().flushDeferred();
    EXPECT_FALSE(display->isRunning());
    EXPECT_EQ(display->getPosition(), 0);
}

TEST_F(ScrollDisplayTest, FastModeTicksTenTimesAsOftenWithThreeSteps)
{
    auto mode = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    // Without the mode value style, 1 selects the fast mode, and at 0 the display already runs at
    // its normal interval.
    UScrollDisplay* display = make(100, 300, 0, mode);
    ASSERT_EQ(display->getTimer()->getInterval(), 40);
    set(mode, 1);
    EXPECT_EQ(display->getMode(), UScrollDisplay::kFast);
    // The jump to 210 puts the right edge of the display at 310, exactly where the second item
    // begins.
    EXPECT_EQ(display->getPosition(), 10 + 300 - 100) << "one distance past the first item's end";
    ASSERT_NE(display->getTimer(), nullptr);
    EXPECT_EQ(display->getTimer()->getInterval(), 4);
    tick(display);
    EXPECT_EQ(display->getPosition(), 213);
    // Steps of 3 lead from 213 to 213 + 96 = 309. The next would be 312, beyond the wrap at 310,
    // and the position becomes 0 and not the remainder 2.
    tick(display, 32);
    EXPECT_EQ(display->getPosition(), 309);
    tick(display);
    EXPECT_EQ(display->getPosition(), 0);
    EXPECT_TRUE(display->isRunning()) << "fast mode keeps running";
}

TEST_F(ScrollDisplayTest, DragMovesTheLineWrappedAndResumesTheMovement)
{
    UScrollDisplay* display = make(100, 100, 0);
    tick(display, 10);
    ASSERT_EQ(display->getPosition(), 10);
    // With display and text both 100 wide, the second item starts at 110, which is the length all
    // wrapping below uses.
    ASSERT_EQ(display->getItem(1)->getFrameRect().left, 110);
    bool stoppedWhileDragging = true;
    // Dragging 30 pixels to the right lowers the position. The running state is sampled between
    // the two moves, while the button is still down, because the movement has resumed by the time
    // press returns.
    press(display, UPoint(20, 5),
          {moveTo(display, UPoint(35, 5)), [&] { stoppedWhileDragging = !display->isRunning(); },
           moveTo(display, UPoint(50, 5))});
    EXPECT_TRUE(stoppedWhileDragging);
    // 10 - 30 = -20 has one length of 110 added. A bare remainder in C++ would stay negative.
    EXPECT_EQ(display->getPosition(), 90) << "10 - 30 wraps to 90";
    EXPECT_TRUE(display->isRunning()) << "running again as before the drag";

    press(display, UPoint(20, 5), {moveTo(display, UPoint(20 - 250, 5))});
    // Dragging left raises the position, here by more than two lengths: 90 + 250 = 340, which
    // leaves 10.
    EXPECT_EQ(display->getPosition(), (90 + 250) % 110);
    EXPECT_TRUE(display->isRunning());
}

TEST_F(ScrollDisplayTest, NoDragClicksToggleAndClickThroughLeavesTheClick)
{
    UScrollDisplay* display = make(100, 60, UScrollDisplay::kNoDrag);
    ASSERT_TRUE(display->isRunning());
    // Without dragging the click acts on the mouse down itself, so no release is needed between
    // the two calls.
    EXPECT_TRUE(display->mouseDown(UPoint(5, 5)));
    EXPECT_FALSE(display->isRunning());
    EXPECT_TRUE(display->mouseDown(UPoint(5, 5)));
    EXPECT_TRUE(display->isRunning());
    UScrollDisplay* through = make(100, 60, UScrollDisplay::kClickThrough);
    // False leaves the click to others, and the movement goes on untouched.
    EXPECT_FALSE(through->mouseDown(UPoint(5, 5)));
    EXPECT_TRUE(through->isRunning());
}

TEST_F(ScrollDisplayTest, RemovedDisplayStopsAndAShownOneStarts)
{
    UScrollDisplay* display = make(100, 60, 0, nullptr, false);
    EXPECT_FALSE(display->isRunning()) << "a display not shown has no timer";
    show(display);
    EXPECT_TRUE(display->isRunning());
    window_->removeView(display);
    EXPECT_FALSE(display->isRunning());
    EXPECT_EQ(display->getTimer(), nullptr);
    // Removing the view leaves its reference with the test, which is why the display could still
    // be asked above and must be released here.
    display->release();
}

TEST_F(ScrollDisplayTest, NewTextIsMeasuredAndStartsFromTheLeft)
{
    auto text = IPtr<UStringValue>::adopt(new UStringValue(u"Short"));
    // No item definition is passed, so the display uses its plain one, which makes text displays
    // on the given value.
    auto* display = new UScrollDisplay(URect(0, 0, 100, 20), text, 0, nullptr, nullptr, ConstString(""), 0);
    show(display);
    auto* item = static_cast<UTextDisplay*>(display->getItem(0));
    ASSERT_TRUE(item->isTypeOf("UTextDisplay"));
    EXPECT_TRUE(item->hasStyle(UTextDisplay::kTransparent));
    EXPECT_FALSE(item->hasTitle());
    EXPECT_EQ(item->getValue(), text.get());
    const int32_t shortWidth = display->getItem(0)->getWidth();
    // The item is exactly as wide as its text in its own font, with no margin added.
    EXPECT_EQ(shortWidth, getStringWidthWithFont(item->getTextFont(), u"Short"));
    // Moves off 0 first, so that the position of 0 after the new text shows a real return to the
    // start.
    tick(display, 5);
    text->fromString(u"A much longer text than the display can hold");
    // The new text is measured when the deferred change arrives, so the widths are read only after
    // the flush.
    controller().flushDeferred();
    const int32_t longWidth = display->getItem(0)->getWidth();
    EXPECT_GT(longWidth, 100);
    EXPECT_EQ(display->getItem(1)->getFrameRect().left, longWidth + 10);
    EXPECT_EQ(display->getPosition(), 0);
    EXPECT_TRUE(display->isRunning());
}

// The rightmost column of the rectangle with a clearly red pixel; -1 without one.
int32_t rightmostRed(UWindow* window, const URect& r)
{
    OsSurface& surface = window->getNativeWindow()->surface();
    // Columns are searched from the right, so the first hit is the answer. Right and bottom edges
    // are not part of the rectangle.
    for (int32_t x = r.right - 1; x >= r.left; --x)
        for (int32_t y = r.top; y < r.bottom; ++y) {
            const uint32_t p = surface.pixelAt(x, y);
            const uint32_t red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
            // Red must be strong and lead green and blue by more than 64. White and grey fail,
            // while an edge pixel half blended with white, such as 255, 128, 128, still passes.
            if (red > 0x90 && green + 0x40 < red && blue + 0x40 < red)
                return x;
        }
    return -1;
}

TEST_F(ScrollDisplayTest, DrawnLineMovesLeftByTheTicks)
{
    auto* backdrop = new BackdropView(URect(0, 0, 300, 200));
    show(backdrop);
    auto text = IPtr<UStringValue>::adopt(new UStringValue(u"MMMM"));
    auto* display = new UScrollDisplay(URect(20, 20, 220, 40), text, 0, nullptr, nullptr, ConstString(""), 0);
    display->setItemColor(UColor(0xFF0000u));
    backdrop->addView(display);
    ASSERT_TRUE(display->isRunning());
    window_->redraw();
    // Only the left half of the display is searched. The second item starts at least 200 pixels
    // into the display, at x = 220, and after six ticks at 214, so it cannot be mistaken for the
    // first.
    const int32_t before = rightmostRed(window_, URect(20, 20, 120, 40));
    ASSERT_GT(before, 25) << "the text is drawn in its colour";
    tick(display, 6);
    // The ticks only move the content; the surface shows it after a redraw.
    window_->redraw();
    EXPECT_EQ(rightmostRed(window_, URect(20, 20, 120, 40)), before - 6);
    // After six ticks the first item begins at x = 14, left of the display's edge at 20, so this
    // strip stays free of red only if the drawing is clipped.
    EXPECT_EQ(rightmostRed(window_, URect(0, 0, 20, 60)), -1) << "nothing drawn outside the display";
}

} // namespace
} // namespace vorn
