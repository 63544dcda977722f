// Tests of hover pads as the mouse moves over them: the delays, switching on and off through the
// window's poller, pads sharing a value, the modifier style, resets when the application or the
// window goes inactive, removal, and the skin element.
#include "gui/view/uhoverpad.h"

#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/utimer.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/skin/tests/globalskintesting.h"
#include "gui/controls/utextedit.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/fcontroller.h"
#include "gui/values/unumericvalue.h"

#include <cstring>
#include <vector>

namespace vorn {
namespace {

using controltest::EditRecorder;

// Long enough that no pending switch fires by itself while a case runs: the cases deliver the
// timers' messages themselves.
constexpr int32_t kLongDelay = 600000;

// Each case drives the pads by hand. A mouse move is injected, the window's hover handler polls
// and starts a pad's show or hide timer, and the case then delivers that timer's message to the
// pad itself. The pads write their setting or zero to value_, and recorder_ keeps the edits in
// order, so a case can check both the final value and how many changes led to it.
class HoverPadTest : public controltest::ControlTest
{
protected:
    void SetUp() override
    {
        controltest::ControlTest::SetUp();
        value_ = IPtr<UIntValue>::adopt(new UIntValue(0, 5));
        value_->setController(&recorder_, 0, false);
        // A backdrop so that the window has something under the mouse everywhere.
        show(new controltest::BackdropView(URect(0, 0, 300, 200)));
        // The desktop is process-wide: an earlier case may have left the application inactive.
        UDesktop::instance()->windowActivated(true);
    }
    // Adds kHesitate and kPersist to whatever style a case passes, so that a pad made here waits
    // in both directions. A null value stands for the fixture's value_, which is how two pads come
    // to share one value. The setting is what the pad writes when it switches on, 3 unless a case
    // gives another.
    UHoverPad* addPad(const URect& frame, uint32_t style, UIntValue* value = nullptr, int32_t setting = 3)
    {
        auto* pad = new UHoverPad(frame, value ? value : value_.get(), style | UHoverPad::kHesitate | UHoverPad::kPersist,
                                  kLongDelay, kLongDelay, setting);
        show(pad);
        return pad;
    }
    // Moves the mouse to the window point and lets the window's poller look.
    void hoverAt(int32_t x, int32_t y)
    {
        // Cases speak in window points while the display takes screen points, so the window's
        // origin is added.
        display().injectMouseMove(Point(kWindowLeft + x, kWindowTop + y));
        // Deferred work has to run before the poll, so that the poll looks at the new mouse
        // position and not the one before it.
        controller().flushDeferred();
        UHoverPad::getHoverHandler(window_)->poll();
    }
    // Hands the pad the message its timer would send, with the timer itself attached so that the
    // pad can tell a show from a hide. The assertion inside this helper only leaves the helper: a
    // null timer fails the case, but the case goes on with its next line.
    static void fire(UHoverPad* pad, UTimer* timer)
    {
        ASSERT_NE(timer, nullptr);
        FMessage message("Timer");
        message.setObject("Timer", timer, false);
        EXPECT_EQ(pad->notify(&message), 1);
    }

    IPtr<UIntValue> value_;
    EditRecorder recorder_;
};

// In these rows a delay of zero or less gives way to a default chosen by the style: 75 to show
// with kHesitate, 500 to hide with kPersist, and 1 where the flag is absent. Positive delays are
// kept, as 40 and 900 are in the last row.
TEST_F(HoverPadTest, DelaysFollowTheStyle)
{
    struct Case
    {
        uint32_t style;
        int32_t show;
        int32_t hide;
        int32_t expectedShow;
        int32_t expectedHide;
    };
    const Case cases[] = {
        {0, -1, -1, 1, 1},
        {UHoverPad::kHesitate, -1, -1, 75, 1},
        {UHoverPad::kPersist, 0, 0, 1, 500},
        {UHoverPad::kHesitate | UHoverPad::kPersist, 40, 900, 40, 900},
    };
    for (const Case& c : cases) {
        // The pad never enters a window here, so the delays must be settled by the constructor
        // alone.
        IPtr<UHoverPad> pad = IPtr<UHoverPad>::adopt(new UHoverPad(URect(0, 0, 10, 10), value_, c.style, c.show, c.hide, 1));
        EXPECT_EQ(pad->getShowDelay(), c.expectedShow) << c.style;
        EXPECT_EQ(pad->getHideDelay(), c.expectedHide) << c.style;
    }
}

TEST_F(HoverPadTest, RestingOverThePadSwitchesOnAndLeavingSwitchesOff)
{
    UHoverPad* pad = addPad(URect(20, 20, 60, 60), 0);
    hoverAt(5, 5);
    EXPECT_FALSE(pad->isSwitchOnPending());
    hoverAt(30, 30);
    ASSERT_TRUE(pad->isSwitchOnPending());
    EXPECT_EQ(pad->getShowTimer()->getInterval(), kLongDelay);
    // The poll only starts the timer. The value stays at 0 until the timer's message arrives.
    EXPECT_EQ(value_->getInt(), 0);
    fire(pad, pad->getShowTimer());
    EXPECT_EQ(value_->getInt(), 3);
    EXPECT_EQ(recorder_.edits, (std::vector<int32_t>{3}));

    // Leaving works the same way round: the poll starts the hide timer, and the value keeps its 3
    // until that one fires.
    hoverAt(100, 100);
    ASSERT_TRUE(pad->isSwitchOffPending());
    EXPECT_EQ(value_->getInt(), 3);
    fire(pad, pad->getHideTimer());
    EXPECT_EQ(value_->getInt(), 0);
    EXPECT_EQ(recorder_.edits, (std::vector<int32_t>{3, 0}));
}

// Covers the gap between two polls: the mouse has gone but no poll has noticed, so the show timer
// is still running. The pad has to check the mouse again when the timer fires, or it would switch
// on under nothing.
TEST_F(HoverPadTest, ASwitchOnThatFiresAfterTheMouseLeftChangesNothing)
{
    UHoverPad* pad = addPad(URect(20, 20, 60, 60), 0);
    hoverAt(30, 30);
    ASSERT_TRUE(pad->isSwitchOnPending());
    UTimer* timer = pad->getShowTimer();
    // An extra reference keeps the timer alive while its message is handled, even if the pad drops
    // its own reference in doing so.
    IPtr<UTimer> keep(timer);
    // The move is injected without hoverAt, because the poll in there would notice the mouse
    // leaving before the timer fires.
    display().injectMouseMove(Point(kWindowLeft + 150, kWindowTop + 150));
    controller().flushDeferred();
    fire(pad, timer);
    EXPECT_EQ(value_->getInt(), 0);
    EXPECT_TRUE(recorder_.edits.empty());
}

// The two pads touch at x = 60 and share value_. The mouse goes from one to the other, out of both
// and back, and the value must stay on throughout with a single recorded edit.
TEST_F(HoverPadTest, PadsSharingAValueActAsOneArea)
{
    UHoverPad* left = addPad(URect(20, 20, 60, 60), 0);
    UHoverPad* right = addPad(URect(60, 20, 100, 60), 0);
    hoverAt(30, 30);
    fire(left, left->getShowTimer());
    ASSERT_EQ(value_->getInt(), 3);
    // The point (70, 30) is outside the left pad but inside the right one, so for the shared value
    // the mouse has not left.
    hoverAt(70, 30);
    EXPECT_FALSE(left->isSwitchOffPending());
    EXPECT_FALSE(right->isSwitchOnPending()) << "the shared value is on already";
    hoverAt(150, 150);
    // Once the mouse is outside both, each pad starts its own switch-off, so a return has to
    // cancel both of them and not just the one under the mouse.
    EXPECT_TRUE(left->isSwitchOffPending());
    EXPECT_TRUE(right->isSwitchOffPending());

    // Coming back before the switch-off is due, over either pad, keeps the value on: the
    // pending switch-off would otherwise hide what lies under the mouse.
    hoverAt(90, 30);
    EXPECT_FALSE(left->isSwitchOffPending()) << "over the other pad of the value";
    EXPECT_FALSE(right->isSwitchOffPending());
    hoverAt(150, 150);
    ASSERT_TRUE(left->isSwitchOffPending());
    hoverAt(30, 30);
    EXPECT_FALSE(left->isSwitchOffPending()) << "back over the same pad";
    EXPECT_FALSE(right->isSwitchOffPending());
    EXPECT_EQ(value_->getInt(), 3);
    EXPECT_EQ(recorder_.edits, (std::vector<int32_t>{3}));
}

TEST_F(HoverPadTest, ModifiedPadsWaitForAModifierKey)
{
    UHoverPad* pad = addPad(URect(20, 20, 60, 60), UHoverPad::kModified);
    hoverAt(30, 30);
    EXPECT_FALSE(pad->isSwitchOnPending());
    holdModifiers(0x1);
    // The mouse is still inside the pad, so the held modifier is the difference that lets this
    // poll start the timer.
    hoverAt(31, 30);
    EXPECT_TRUE(pad->isSwitchOnPending());
    // Lets the modifier go so that it does not stay held after the case.
    holdModifiers(0);
}

// Both resets are found by the poll, which is why each state change is followed by one. The value
// drops to 0 at that poll, without waiting for the hide timer.
TEST_F(HoverPadTest, DeactivationAndMinimizingResetEveryPad)
{
    UHoverPad* pad = addPad(URect(20, 20, 60, 60), 0);
    hoverAt(30, 30);
    fire(pad, pad->getShowTimer());
    ASSERT_EQ(value_->getInt(), 3);
    UDesktop::instance()->windowActivated(false);
    UHoverPad::getHoverHandler(window_)->poll();
    // The second half hovers again and needs an active application. The checks after this line
    // also show that the value stays cleared once the application is back.
    UDesktop::instance()->windowActivated(true);
    EXPECT_EQ(value_->getInt(), 0);
    EXPECT_FALSE(pad->isSwitchOnPending());

    hoverAt(31, 31);
    fire(pad, pad->getShowTimer());
    ASSERT_EQ(value_->getInt(), 3);
    ASSERT_TRUE(window_->setMinimized(true));
    UHoverPad::getHoverHandler(window_)->poll();
    EXPECT_EQ(value_->getInt(), 0);
}

// Unlike the application's state, the window's own deactivation must act without a poll: none runs
// between windowActivated(false) and the checks.
TEST_F(HoverPadTest, DeactivatingTheWindowResetsThePadAtOnce)
{
    UHoverPad* pad = addPad(URect(20, 20, 60, 60), 0);
    hoverAt(30, 30);
    fire(pad, pad->getShowTimer());
    ASSERT_EQ(value_->getInt(), 3);
    IPtr<UIntValue> other = IPtr<UIntValue>::adopt(new UIntValue(0, 5));
    // The second pad has its own value, so that one reset meets both kinds of pending switch. At
    // (110, 30) the mouse is inside this pad, which waits to switch on, and outside the first,
    // which waits to switch off.
    UHoverPad* pending = addPad(URect(100, 20, 140, 60), 0, other, 4);
    hoverAt(110, 30);
    ASSERT_TRUE(pending->isSwitchOnPending());
    ASSERT_TRUE(pad->isSwitchOffPending());
    window_->windowActivated(false);
    EXPECT_EQ(value_->getInt(), 0);
    EXPECT_FALSE(pad->isSwitchOnPending() || pad->isSwitchOffPending());
    EXPECT_FALSE(pending->isSwitchOnPending() || pending->isSwitchOffPending());
    EXPECT_EQ(recorder_.edits, (std::vector<int32_t>{3, 0}));
    window_->windowActivated(true);
}

TEST_F(HoverPadTest, WhileATextIsTypedThePadsKeepTheirState)
{
    UHoverPad* pad = addPad(URect(20, 20, 60, 60), 0);
    auto* edit = new UTextEdit(URect(150, 150, 250, 170), 0, "text", ConstString(""), -1);
    show(edit);
    hoverAt(30, 30);
    fire(pad, pad->getShowTimer());
    ASSERT_EQ(value_->getInt(), 3);
    // From here until endEdit the polls must leave the pads alone, even though the mouse moves off
    // the pad.
    ASSERT_TRUE(edit->startEdit());
    hoverAt(100, 100);
    EXPECT_FALSE(pad->isSwitchOffPending()) << "the field owns the input";
    edit->endEdit(false, UTextEdit::kCommitOther);
    // The first poll after the edit catches up: the mouse is still outside, so the switch-off
    // starts now.
    hoverAt(101, 101);
    EXPECT_TRUE(pad->isSwitchOffPending());
}

TEST_F(HoverPadTest, WhileAMenuRunsThePadsKeepTheirState)
{
    UHoverPad* pad = addPad(URect(20, 20, 60, 60), 0);
    hoverAt(30, 30);
    fire(pad, pad->getShowTimer());
    ASSERT_EQ(value_->getInt(), 3);
    controller().setMenuTracking(true);
    hoverAt(150, 150);
    // Deactivation would normally reset the pad at the next poll. With the menu flag set that poll
    // has to do nothing, so the value keeps its 3.
    UDesktop::instance()->windowActivated(false);
    UHoverPad::getHoverHandler(window_)->poll();
    UDesktop::instance()->windowActivated(true);
    controller().setMenuTracking(false);
    EXPECT_EQ(value_->getInt(), 3);
    EXPECT_FALSE(pad->isSwitchOffPending());
    // The application is active and the menu is over by now, so this poll finds just the mouse
    // outside the pad and starts the ordinary switch-off.
    UHoverPad::getHoverHandler(window_)->poll();
    EXPECT_TRUE(pad->isSwitchOffPending());
}

TEST_F(HoverPadTest, OffOnRemoveClearsTheValueWhenThePadLeaves)
{
    UHoverPad* pad = addPad(URect(20, 20, 60, 60), UHoverPad::kOffOnRemove);
    HoverHandler* handler = UHoverPad::getHoverHandler(window_);
    EXPECT_EQ(handler->countPads(), 1);
    hoverAt(30, 30);
    fire(pad, pad->getShowTimer());
    ASSERT_EQ(value_->getInt(), 3);
    // Removal takes the pad off the window but leaves the case a reference, so the pad can still
    // be asked about its timers below and is released by hand afterwards.
    ASSERT_TRUE(window_->removeView(pad));
    EXPECT_EQ(value_->getInt(), 0);
    EXPECT_EQ(handler->countPads(), 0);
    EXPECT_FALSE(pad->isSwitchOnPending());
    pad->release();
    // The handler stays with the window even when its last pad has gone, so the pointer taken at
    // the start is still the current one.
    EXPECT_EQ(UHoverPad::getHoverHandler(window_), handler) << "one handler per window";
}

// The original is waiting to switch on when it is cloned. The copy takes over the setting but not
// the running timer, which belongs to the original.
TEST_F(HoverPadTest, CopiesStartWithoutAPendingSwitch)
{
    UHoverPad* pad = addPad(URect(20, 20, 60, 60), 0);
    hoverAt(30, 30);
    ASSERT_TRUE(pad->isSwitchOnPending());
    IPtr<UHoverPad> copy = IPtr<UHoverPad>::adopt(static_cast<UHoverPad*>(pad->clone()));
    EXPECT_FALSE(copy->isSwitchOnPending());
    EXPECT_EQ(copy->getSetting(), 3);
    EXPECT_STREQ(copy->className(), "UHoverPad");
    EXPECT_TRUE(copy->isTypeOf("UControl", true));
    FMessage wheel("Wheel");
    // An answer of 0 means the pad leaves the wheel unhandled.
    EXPECT_EQ(copy->notify(&wheel), 0);
}

TEST_F(HoverPadTest, TheSkinElementBuildsAPad)
{
    const char* skin = R"(<skin><templates><template name="HoverHost" size="0,0,100,100">
  <hoverpad name="shown" size="10,10,40,40" style="hesitate modified" show-delay="250" setting="4"/>
</template></templates></skin>)";
    GlobalSkin global(skin);
    ASSERT_TRUE(global.installed());
    IPtr<UView> top = IPtr<UView>::adopt(UIWizard::getGlobal()->createView("HoverHost", nullptr));
    ASSERT_TRUE(top);
    UView* built = top->getFirstSubView();
    ASSERT_NE(built, nullptr);
    ASSERT_TRUE(built->isTypeOf("UHoverPad", true));
    auto* pad = static_cast<UHoverPad*>(built);
    EXPECT_EQ(pad->getShowDelay(), 250);
    // The element gives no hide-delay and its style lacks persist, so the hide delay falls back to
    // 1.
    EXPECT_EQ(pad->getHideDelay(), 1);
    EXPECT_EQ(pad->getSetting(), 4);
    EXPECT_EQ(pad->getStyle(), UHoverPad::kHesitate | UHoverPad::kModified);
}

} // namespace
} // namespace vorn
