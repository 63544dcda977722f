// Tests of the switches driven as a user drives them: clicks tracked and immediate, releases
// outside, auto-repeat, stepping kinds, automatable gestures, click-through, keys, commands,
// messages, the skin events of switching on and off, the strip frames drawn for value, press
// and hover states, and strips fitted to the view's size.
#include "gui/controls/uswitch.h"

#include "collect/fattributevalue.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/controls/uieventcollection.h"
#include "gui/graphics/udibitmap.h"
#include "gui/menus/gcommand.h"
#include "gui/values/fcontroller.h"
#include "gui/values/unumericvalue.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

#include <utility>

namespace vorn {
namespace {

using controltest::ControlTest;
using controltest::EditRecorder;

// Each test works on a switch whose value reports to an EditRecorder. The recorder's list shows
// which edits were reported and in what order, while value_ shows where the value ended; the two
// can differ when a switch resets its value without a report.
class SwitchTest : public ControlTest
{
protected:
    void SetUp() override
    {
        // The recorder must exist before makeSwitch, which hands it to the new value.
        ControlTest::SetUp();
        recorder_ = IPtr<EditRecorder>::adopt(new EditRecorder());
    }
    // A switch of 40 x 20 on a new value of the range; the window holds it.
    USwitchBase* makeSwitch(uint32_t style, int32_t minimum = 0, int32_t maximum = 1)
    {
        // Replaces the value of an earlier call. The recorder is attached before the switch
        // exists, so no edit of the switch can be missed.
        value_ = IPtr<UIntValue>::adopt(new UIntValue(minimum, maximum));
        value_->setController(recorder_, 7, false);
        USwitchBase* control = new USwitchBase(URect(10, 10, 50, 30), value_, nullptr, style);
        show(control);
        return control;
    }

    IPtr<EditRecorder> recorder_;
    IPtr<UIntValue> value_;
};

TEST_F(SwitchTest, PushTrackedEditsMaximumAndMinimumAtRelease)
{
    // The function in the step list runs between button down and release, which is how a test
    // looks at the held state. Both edits, the maximum and then the minimum, belong to one click.
    USwitchBase* control = makeSwitch(USwitchBase::kPush);
    bool highlightedWhileHeld = false;
    press(control, UPoint(5, 5), {[&] { highlightedWhileHeld = (control->getFlags() & UView::kHighlight) != 0; }});
    EXPECT_TRUE(highlightedWhileHeld);
    EXPECT_EQ(recorder_->edits, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(control->getFlags() & UView::kHighlight, 0u);
}

TEST_F(SwitchTest, PushReleasedOutsideChangesNothing)
{
    USwitchBase* control = makeSwitch(USwitchBase::kPush);
    bool highlightLeft = true;
    // Points are relative to the switch, so (100, 100) is well outside its 40 x 20. The highlight
    // must go as the mouse leaves, and a release out there reports no edit.
    press(control, UPoint(5, 5),
          {moveTo(control, UPoint(100, 100)), [&] { highlightLeft = (control->getFlags() & UView::kHighlight) == 0; }});
    EXPECT_TRUE(highlightLeft);
    EXPECT_TRUE(recorder_->edits.empty());
    EXPECT_EQ(value_->getInt(), 0);
    EXPECT_EQ(control->getFlags() & UView::kHighlight, 0u);
}

// A switch taken out of its window while it is held (a command closing its panel) has no
// release over it: its press changes nothing.
TEST_F(SwitchTest, APushTakenOutOfItsWindowWhileHeldChangesNothing)
{
    USwitchBase* control = makeSwitch(USwitchBase::kPush);
    // The view goes away in the middle of its own mouse tracking, so the tracking code must cope
    // with a switch that has no window when it resumes.
    press(control, UPoint(5, 5), {[&] { ASSERT_TRUE(window_->removeView(control)); }});
    EXPECT_TRUE(recorder_->edits.empty());
    EXPECT_EQ(value_->getInt(), 0);
    EXPECT_EQ(control->getFlags() & UView::kHighlight, 0u);
    // After removeView the window no longer holds the switch, so the test gives up the remaining
    // reference itself.
    control->release();
}

TEST_F(SwitchTest, ImmediatePushHoldsMaximumWhileTheButtonIsDown)
{
    USwitchBase* control = makeSwitch(USwitchBase::kPush | USwitchBase::kImmediate);
    // -1 is outside the range 0..1, so a held step that never ran could not pass.
    int32_t heldValue = -1;
    press(control, UPoint(5, 5), {[&] { heldValue = value_->getInt(); }});
    EXPECT_EQ(heldValue, 1);
    EXPECT_EQ(recorder_->edits, (std::vector<int32_t>{1, 0}));
}

TEST_F(SwitchTest, AValueReplacedWhileThePushIsHeldIsLeftAloneAndTheOldOneComesBack)
{
    USwitchBase* control = makeSwitch(USwitchBase::kPush | USwitchBase::kImmediate);
    auto other = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    // Set to 1 so that a release wrongly applied to this value would show as a 0.
    other->setValue(1);
    // The press must remember the value it began on. It set value_ to 1, so the 0 at release
    // belongs to value_ as well, although the switch is bound to other by then.
    press(control, UPoint(5, 5), {[&] { control->setValue(other); }});
    EXPECT_EQ(value_->getInt(), 0) << "the pressed value comes back with the release";
    EXPECT_EQ(recorder_->edits, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(other->getInt(), 1) << "the new value is not released by a press it did not have";
}

TEST_F(SwitchTest, OnOffTogglesOnEachClick)
{
    // One edit per click: the first goes to 1 and the second back to 0, with nothing reported for
    // the releases.
    USwitchBase* control = makeSwitch(USwitchBase::kOnOff);
    press(control, UPoint(5, 5));
    EXPECT_EQ(value_->getInt(), 1);
    press(control, UPoint(5, 5));
    EXPECT_EQ(value_->getInt(), 0);
    EXPECT_EQ(recorder_->edits, (std::vector<int32_t>{1, 0}));
}

TEST_F(SwitchTest, OnOffWithAnAutomatableValueIsOneGesture)
{
    USwitchBase* control = makeSwitch(USwitchBase::kOnOff);
    // For an automatable value the edit stays open from button down to release, so the whole click
    // counts as one gesture. An edit left open would show in isEditing afterwards.
    value_->setAutomatable(true);
    bool editingWhileHeld = false;
    press(control, UPoint(5, 5), {[&] { editingWhileHeld = value_->isEditing(); }});
    EXPECT_TRUE(editingWhileHeld);
    EXPECT_FALSE(value_->isEditing());
    EXPECT_EQ(value_->getInt(), 1);
}

TEST_F(SwitchTest, AValueReplacedWhileAnOnOffSwitchIsHeldLeavesTheOldOnesEditClosed)
{
    USwitchBase* control = makeSwitch(USwitchBase::kOnOff);
    value_->setAutomatable(true);
    auto other = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    other->setAutomatable(true);
    // The edit was begun on value_, so it must end there. Ending it on other would leave value_ in
    // editing state and close an edit that other never opened.
    press(control, UPoint(5, 5), {[&] { control->setValue(other); }});
    EXPECT_EQ(value_->getInt(), 1);
    EXPECT_FALSE(value_->isEditing()) << "the pressed value's edit ends with the release";
    EXPECT_FALSE(other->isEditing());
    EXPECT_EQ(other->getInt(), 0);
}

TEST_F(SwitchTest, RepeatEditsAgainAfterTheDelayThenAtTheInterval)
{
    USwitchBase* control = makeSwitch(USwitchBase::kRepeat);
    // 16 waits of 50 ms hold the button for 800 ms, long enough to pass the first delay and reach
    // the shorter interval.
    std::vector<std::function<void()>> steps;
    for (int i = 0; i < 16; ++i)
        steps.push_back(wait(50));
    press(control, UPoint(5, 5), steps);
    // Press at 0, then held 800 ms: repeats once past 650 ms and every 50 ms after it.
    const size_t maximums = size_t(std::count(recorder_->edits.begin(), recorder_->edits.end(), 1));
    EXPECT_EQ(maximums, 3u);
    EXPECT_EQ(recorder_->edits.back(), 0);
}

TEST_F(SwitchTest, IncrementStepsAndWrapsToTheMinimum)
{
    USwitchBase* control = makeSwitch(USwitchBase::kIncrement, 0, 3);
    // Starts one below the maximum: the first click steps from 2 to 3, the second wraps from 3 to
    // 0.
    value_->setValue(2);
    press(control, UPoint(5, 5));
    EXPECT_EQ(value_->getInt(), 3);
    press(control, UPoint(5, 5));
    EXPECT_EQ(value_->getInt(), 0);
}

TEST_F(SwitchTest, ButtonResetsWithoutAnEditReport)
{
    USwitchBase* control = makeSwitch(USwitchBase::kButton);
    press(control, UPoint(5, 5));
    // The list holds the 1 alone although the value is back at 0: the reset is made without
    // telling the controller, unlike the reported 0 of a push switch.
    EXPECT_EQ(recorder_->edits, (std::vector<int32_t>{1}));
    EXPECT_EQ(value_->getInt(), 0);
}

TEST_F(SwitchTest, ClickThroughActsAtOnceAndPassesTheClickOn)
{
    USwitchBase* control = makeSwitch(USwitchBase::kOn | USwitchBase::kClickThrough);
    // mouseDown is called directly because its result matters: false hands the click on, yet the
    // value has already changed.
    EXPECT_FALSE(control->mouseDown(UPoint(5, 5)));
    EXPECT_EQ(value_->getInt(), 1);
    // With a modifier required and held, the same click is consumed in spite of kClickThrough.
    control->setStyle(USwitchBase::kOn | USwitchBase::kClickThrough | USwitchBase::kModifiedClick);
    holdModifiers(UModifier::kShift);
    EXPECT_TRUE(control->mouseDown(UPoint(5, 5)));
}

TEST_F(SwitchTest, ModifiedClickIgnoresPlainClicks)
{
    USwitchBase* control = makeSwitch(USwitchBase::kOn | USwitchBase::kModifiedClick);
    // No modifier is held, so the click is refused with false and stays available to others.
    EXPECT_FALSE(control->mouseDown(UPoint(5, 5)));
    EXPECT_EQ(value_->getInt(), 0);
}

TEST_F(SwitchTest, DisabledValueSwallowsClicksAndKeys)
{
    USwitchBase* control = makeSwitch(USwitchBase::kOn);
    value_->enable(false);
    // True with an unchanged value: the switch consumes the click and the key so that nothing
    // behind it reacts to them.
    EXPECT_TRUE(control->mouseDown(UPoint(5, 5)));
    EXPECT_TRUE(control->keyDown(UKeyCode(0, UKeyType::kReturn, 0)));
    EXPECT_EQ(value_->getInt(), 0);
}

TEST_F(SwitchTest, ReturnPressesMomentarilyAndLeavesSteppingKindsAlone)
{
    USwitchBase* control = makeSwitch(USwitchBase::kOn);
    // The clock is the test loop's own, so the time the key press holds the value can be compared
    // exactly.
    const uint32_t before = loop().now;
    EXPECT_TRUE(control->keyDown(UKeyCode(0, UKeyType::kReturn, 0)));
    EXPECT_EQ(recorder_->edits, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(loop().now - before, USwitchBase::kKeyPressHold);
    // A key the switch has no use for must be returned as unhandled, or others would not get it.
    EXPECT_FALSE(control->keyDown(UKeyCode(0, UKeyType::kEscape, 0)));

    recorder_->edits.clear();
    control->setStyle(USwitchBase::kIncrement);
    // Stepping kinds consume the key too, but it makes no edit.
    EXPECT_TRUE(control->keyDown(UKeyCode(0, UKeyType::kEnter, 0)));
    EXPECT_TRUE(recorder_->edits.empty());
}

// Binds the switch to another value at the first edit it hears, as an owner that follows the
// pressed switch to another channel does.
class RebindingController : public CmObject
{
public:
    void onChanged(CmObject*, int32_t) override
    {
        // std::exchange clears next before setValue runs, so later edits, such as the one that
        // ends the press, do not bind again.
        if (control && next)
            control->setValue(std::exchange(next, nullptr));
    }
    // Plain pointers set by the test, which keeps both objects alive while the controller may be
    // called.
    USwitchBase* control = nullptr;
    UValue* next = nullptr;
};

// Return presses a momentary switch on the value it began on, also when the press's own edit
// binds another value: that one is neither switched nor given an edit it never began.
TEST_F(SwitchTest, AValueBoundByItsOwnEditWhileReturnPressesIsLeftAloneAndTheOldOneComesBack)
{
    USwitchBase* control = makeSwitch(USwitchBase::kPush);
    value_->setAutomatable(true);
    auto other = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    other->setAutomatable(true);
    auto rebinding = IPtr<RebindingController>::adopt(new RebindingController());
    rebinding->control = control;
    rebinding->next = other.get();
    // Takes the recorder's place for this test, so the edits list stays empty here. The binding
    // happens inside the press's first edit, before the key press has ended.
    value_->setController(rebinding, 7, false);
    EXPECT_TRUE(control->keyDown(UKeyCode(0, UKeyType::kReturn, 0)));
    // value_ belongs to the fixture and outlives the local controller, so it is detached before
    // the test ends.
    value_->setController(nullptr, 0, false);
    // Proves that the binding took place; without it the checks below would say nothing about a
    // replaced value.
    ASSERT_EQ(control->getValue(), other.get());
    EXPECT_EQ(value_->getInt(), 0) << "the pressed value comes back";
    EXPECT_FALSE(value_->isEditing());
    EXPECT_EQ(other->getInt(), 0);
    EXPECT_FALSE(other->isEditing());
}

TEST_F(SwitchTest, NotifySendsTheSwitchMessageAndPostMessagePostsIt)
{
    USwitchBase* control = makeSwitch(USwitchBase::kNotify);
    press(control, UPoint(5, 5));
    // The message is already there without a flush, so kNotify delivers during the press.
    EXPECT_EQ(recorder_->messages, (std::vector<std::string>{"Switch Mouse Down"}));
    recorder_->messages.clear();
    control->setStyle(USwitchBase::kPostMessage);
    press(control, UPoint(5, 5));
    // A posted message waits in the queue until the deferred work runs, so the flush has to come
    // before the check.
    controller().flushDeferred();
    EXPECT_EQ(recorder_->messages, (std::vector<std::string>{"Switch Mouse Down"}));
    // With its value disabled the switch sends no message and says so with false.
    value_->enable(false);
    EXPECT_FALSE(control->sendSwitchMessage());
}

TEST_F(SwitchTest, AControllerGoneBeforeAPostedPressIsDeliveredIsNotReached)
{
    // A controller with a reference in the test, so that the test decides when it goes. The
    // recorder lives as long as the fixture and could not serve here.
    IPtr<FController> owner = IPtr<FController>::adopt(new FController);
    USwitchBase* control = makeSwitch(USwitchBase::kPostMessage);
    value_->setController(owner.get(), 7, false);
    // What a press of the switch does as the button goes down.
    ASSERT_TRUE(control->sendSwitchMessage());
    FMessenger* messenger = FMessenger::instance();
    // Holds no reference. It lets the messenger be asked about this controller after owner has
    // been cleared.
    CmObject* target = owner.get();
    // Shows that a message was queued; otherwise its absence later would prove nothing.
    ASSERT_TRUE(messenger->hasMessages(target, "Switch Mouse Down"));
    // The press closes the dialog, and its controller goes with it before the delivery pass.
    value_->setController(nullptr, 0, false);
    owner = nullptr;
    EXPECT_FALSE(messenger->hasMessages(target, "Switch Mouse Down")) << "the press stayed queued for the gone controller";
    controller().flushDeferred();
}

TEST_F(SwitchTest, FireCommandExecutesOnceAndFallsBackToZero)
{
    GCommandManager* manager = GCommandManager::instance();
    ASSERT_NE(manager, nullptr);
    GCommand* command = manager->addCommand("SwitchTest", "Fire", ConstString("Fire"), UKeyCode());
    ASSERT_NE(command, nullptr);
    USwitchBase* control = makeSwitch(USwitchBase::kPush | USwitchBase::kFireCommand);
    // Category and name must match the strings given to addCommand, as the switch finds its
    // command by them.
    control->setString8("commandCategory", "SwitchTest", true);
    control->setString8("commandName", "Fire", true);
    press(control, UPoint(5, 5));
    // A plain push switch reports 1 and then 0. With kFireCommand the return to 0 is not reported,
    // so the controller hears one edit per click.
    EXPECT_EQ(recorder_->edits, (std::vector<int32_t>{1}));
    EXPECT_EQ(value_->getInt(), 0);
}

TEST_F(SwitchTest, OffOnRemoveResetsWhenTheSwitchLeavesTheWindow)
{
    USwitchBase* control = makeSwitch(USwitchBase::kOnOff | USwitchBase::kOffOnRemove);
    // The value is switched on directly, so the 0 at the end can come only from the switch leaving
    // the window.
    value_->setValue(1);
    ASSERT_TRUE(window_->removeView(control));
    control->release();
    EXPECT_EQ(value_->getInt(), 0);
}

// Records the starts and cancels of the skin actions it stands for.
class EventLog : public UIEventHandler
{
public:
    // The log is kept by reference and the name as a bare pointer, so both must outlive every call
    // of execute or cancel. The tests pass a local vector and string literals.
    EventLog(std::vector<std::string>& log, const char* name) : log_(log), name_(name) {}
    void execute() override { log_.push_back(std::string("start ") + name_); }
    // The word in the log tells the two ways of ending apart: "stop" for an interruption, "end"
    // for a soft finish.
    void cancel(bool interrupt) override { log_.push_back(std::string(interrupt ? "stop " : "end ") + name_); }

private:
    std::vector<std::string>& log_;
    const char* name_;
};

// A new action for the collection, which takes over the reference; the pointer stays valid while
// the collection holds it.
EventLog* newLog(std::vector<std::string>& log, const char* name)
{
    // Returned with its first reference, which setHandler takes over. A caller that passes it
    // elsewhere has to release it.
    return new EventLog(log, name);
}

TEST_F(SwitchTest, SwitchingOnAndOffStartsTheSkinHandlers)
{
    std::vector<std::string> log;
    USwitchBase* toggle = makeSwitch(USwitchBase::kOnOff);
    EXPECT_FALSE(UIEventCollection::fireEvent(toggle, UIEventCollection::kSwitchOn)) << "no handlers yet";
    UIEventCollection& collection = UIEventCollection::instance();
    collection.setHandler(toggle, UIEventCollection::kSwitchOn, newLog(log, "on"));
    collection.setHandler(toggle, UIEventCollection::kSwitchOff, newLog(log, "off"));
    press(toggle, UPoint(5, 5));
    press(toggle, UPoint(5, 5));
    // The second click interrupts the running "on" action before it starts "off", so one view has
    // one action running at a time.
    EXPECT_EQ(log, (std::vector<std::string>{"start on", "stop on", "start off"}));
    EXPECT_TRUE(UIEventCollection::fireEvent(toggle, UIEventCollection::kNoEvent));
    EXPECT_EQ(log.back(), "end off") << "no action: the running one ends softly";
    EXPECT_TRUE(collection.hasEvents(toggle));

    log.clear();
    // Both switches share value_, which is 0 again after the two clicks above: the first press
    // sets it to 1, the second back to 0.
    USwitchBase* onOnly = new USwitchBase(URect(60, 10, 100, 30), value_, nullptr, USwitchBase::kOn);
    USwitchBase* offOnly = new USwitchBase(URect(110, 10, 150, 30), value_, nullptr, USwitchBase::kOff);
    show(onOnly);
    show(offOnly);
    collection.setHandler(onOnly, UIEventCollection::kSwitchOn, newLog(log, "on"));
    collection.setHandler(offOnly, UIEventCollection::kSwitchOff, newLog(log, "off"));
    press(onOnly, UPoint(5, 5));
    press(offOnly, UPoint(5, 5));
    // No "stop on" in between: the actions belong to different views, and starting one leaves the
    // other view's action running.
    EXPECT_EQ(log, (std::vector<std::string>{"start on", "start off"}));
}

TEST_F(SwitchTest, ADestroyedViewForgetsItsHandlersWithoutStoppingThem)
{
    std::vector<std::string> log;
    auto on = IPtr<EventLog>::adopt(new EventLog(log, "on"));
    USwitchBase* toggle = makeSwitch(USwitchBase::kOnOff);
    // setHandler takes over a reference, so one is added for it. The test keeps its own and can
    // still read the count after the view is gone.
    on->addRef();
    UIEventCollection::instance().setHandler(toggle, UIEventCollection::kSwitchOn, on);
    press(toggle, UPoint(5, 5));
    ASSERT_EQ(log, (std::vector<std::string>{"start on"}));
    // Read while the collection holds the handler, so destroying the view must lower it by exactly
    // one.
    const int32_t held = on->getRefCount();
    ASSERT_TRUE(window_->removeView(toggle));
    toggle->release();
    EXPECT_EQ(on->getRefCount(), held - 1);
    EXPECT_EQ(on->getOwner(), nullptr);
    EXPECT_FALSE(UIEventCollection::instance().hasEvents(toggle));
    // Still the single start: the handler is let go without cancel, so neither "stop on" nor "end
    // on" is logged.
    EXPECT_EQ(log, (std::vector<std::string>{"start on"}));
}

// A strip of frames each filled with its own grey, 40 wide, 10 high per frame.
IPtr<UDIBitmap> makeStrip(int32_t frames, bool transparentLeftHalf = false)
{
    // The height is passed as negative, the form of a top-down bitmap. Rows count from the top,
    // and frame f takes rows f * 10 to f * 10 + 9.
    auto strip = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(40, -10 * frames), 32));
    for (int32_t f = 0; f < frames; ++f)
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 40; ++x) {
                // The grey identifies the frame: 20 for frame 0, 60 for frame 2, 120 for frame 5.
                // It fits a byte for up to 12 frames.
                const uint32_t grey = uint32_t(20 * (f + 1));
                // Columns 0 to 19 keep their grey but get alpha 0, so a test can aim at a
                // see-through point such as x = 5 and an opaque one such as x = 30.
                const uint32_t alpha = (transparentLeftHalf && x < 20) ? 0 : 0xFF;
                strip->setPixel(Point(x, f * 10 + y), (alpha << 24) | (grey << 16) | (grey << 8) | grey);
            }
    return strip;
}

class StripSwitchTest : public SwitchTest
{
protected:
    USwitch* makeStripSwitch(uint32_t style, int32_t frames, bool shaped = false)
    {
        strip_ = makeStrip(frames, shaped);
        // Replaces the fixture's value by one without a controller, so edits of strip switches do
        // not reach the recorder.
        value_ = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
        // The given frame is empty: the switch takes its size from the strip.
        USwitch* control = new USwitch(URect(10, 10, 10, 10), value_, strip_, style);
        show(control);
        return control;
    }
    uint32_t shownGrey(USwitch* control)
    {
        // A value change reaches the view through deferred work, so that runs before the redraw;
        // otherwise the old frame would be read.
        controller().flushDeferred();
        window_->redraw();
        // Column 30 is in the right half, which is opaque in shaped strips too.
        const Point at(control->getFrameRect().left + 30, control->getFrameRect().top + 5);
        return pixel(at.x, at.y);
    }
    // The lowest byte is enough, as the three colour parts of a grey are equal.
    uint32_t pixel(int32_t x, int32_t y) { return window_->getNativeWindow()->surface().pixelAt(x, y) & 0xFF; }

    IPtr<UDIBitmap> strip_;
};

TEST_F(StripSwitchTest, SizesToOneFrameOfTheStrip)
{
    USwitch* control = makeStripSwitch(USwitchBase::kOnOff | USwitchBase::kRollover, 6);
    // The strip is 40 x 60 and holds 6 frames, so one frame is 40 x 10 and the switch ends at 50,
    // 20.
    EXPECT_EQ(control->getFrameRect(), URect(10, 10, 50, 20));
    EXPECT_EQ(control->getFrameHeight(), 10);
}

TEST_F(StripSwitchTest, RolloverOnOffStripHasSixFramesByValueAndState)
{
    USwitch* control = makeStripSwitch(USwitchBase::kOnOff | USwitchBase::kRollover, 6);
    // The index is three times the value index plus the state, with hover as state 2: value 1
    // under the mouse gives 3 + 2 = 5. The grey shown is 20 * (index + 1), here 120, which checks
    // the drawing apart from the index.
    EXPECT_EQ(control->getFrameIndex(), 0);
    EXPECT_EQ(shownGrey(control), 20u);
    control->mouseEntered(UPoint(1, 1));
    EXPECT_EQ(control->getFrameIndex(), 2);
    EXPECT_EQ(shownGrey(control), 60u);
    value_->setValue(1);
    EXPECT_EQ(control->getFrameIndex(), 5);
    EXPECT_EQ(shownGrey(control), 120u);
    control->mouseExited(UPoint(1, 1));
    EXPECT_EQ(control->getFrameIndex(), 3);
    EXPECT_EQ(shownGrey(control), 80u);
}

TEST_F(StripSwitchTest, InvertTakesTheOnImageFirst)
{
    USwitch* control = makeStripSwitch(USwitchBase::kOnOff | USwitchBase::kInvert, 4);
    // The order is turned round: value 0 takes image 1 and value 1 takes image 0.
    EXPECT_EQ(control->getValueIndex(), 1);
    value_->setValue(1);
    EXPECT_EQ(control->getValueIndex(), 0);
}

TEST_F(StripSwitchTest, ShapedSwitchIgnoresTransparentPixels)
{
    USwitch* control = makeStripSwitch(USwitchBase::kOnOff | USwitchBase::kShaped, 4, true);
    ASSERT_TRUE(control->isShaped());
    // (5, 5) is in the transparent half, so click, hover and tooltip all act as if the switch were
    // not there. At (30, 5) it reacts as usual.
    EXPECT_FALSE(control->mouseDown(UPoint(5, 5)));
    EXPECT_EQ(value_->getInt(), 0);
    EXPECT_FALSE(control->mouseEntered(UPoint(5, 5)));
    control->setTooltip(ConstString("tip"));
    String tip;
    control->getTooltip(tip, UPoint(5, 5));
    EXPECT_TRUE(tip.isEmpty());
    control->getTooltip(tip, UPoint(30, 5));
    EXPECT_FALSE(tip.isEmpty());
    press(control, UPoint(30, 5));
    EXPECT_EQ(value_->getInt(), 1);
}

TEST_F(StripSwitchTest, WheelIsRefusedAndOpticalRectFollowsAlpha)
{
    USwitch* control = makeStripSwitch(USwitchBase::kOnOff, 4, true);
    FMessage wheel("Wheel");
    wheel.setInt("Distance", 1);
    // 0 tells the sender that the wheel message was not handled.
    EXPECT_EQ(control->notify(&wheel), 0);
    FMessage optical("GetOpticalClientRect");
    optical.setFloat("Threshold", 2.0);
    EXPECT_EQ(control->notify(&optical), 1);
    CmObject* rect = optical.getObject("OpticalClient");
    ASSERT_NE(rect, nullptr);
    // The left 20 columns have alpha 0 and drop out. The rectangle is relative to the switch: its
    // left edge is 20, not the 30 it would have in the window.
    EXPECT_EQ(*static_cast<URect*>(rect), URect(20, 0, 40, 10));
}

// The pixels of one 40 x 10 frame of a strip made for fitting: its grey, with red caps (the first
// and last 2 columns), a blue first row and a green last row.
IPtr<UDIBitmap> makeCappedStrip(int32_t frames)
{
    auto strip = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(40, -10 * frames), 32));
    for (int32_t f = 0; f < frames; ++f)
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 40; ++x) {
                const uint32_t grey = uint32_t(20 * (f + 1));
                uint32_t rgb = (grey << 16) | (grey << 8) | grey;
                // The rows are tested before the columns, so the corners are blue or green and not
                // red. A check for the red caps therefore has to use a row between the first and
                // the last.
                if (y == 0)
                    rgb = 0x0000FFu;
                else if (y == 9)
                    rgb = 0x00FF00u;
                else if (x < 2 || x >= 38)
                    rgb = 0xFF0000u;
                strip->setPixel(Point(x, f * 10 + y), 0xFF000000u | rgb);
            }
    return strip;
}

uint32_t rgbAt(UBitmap* bitmap, int32_t x, int32_t y)
{
    uint32_t value = 0;
    // The cast relies on the bitmap being a UDIBitmap. A point that cannot be read fails the
    // expectation here, and the caller gets 0.
    EXPECT_TRUE(static_cast<UDIBitmap*>(bitmap)->getPixel(Point(x, y), value));
    return value & 0xFFFFFFu;
}

TEST_F(StripSwitchTest, RespectSizeRebuildsTheStripWithUnscaledCaps)
{
    auto strip = makeCappedStrip(4);
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    // The view is 100 x 30 while a frame of the strip is 40 x 10, so both directions have to be
    // fitted.
    USwitch* control = new USwitch(URect(10, 10, 110, 40), value, strip,
                                   USwitchBase::kOnOff | USwitchBase::kRespectWidth | USwitchBase::kRespectHeight);
    show(control);
    UBitmap* fitted = control->getBitmap();
    ASSERT_NE(fitted, strip.get());
    EXPECT_EQ(fitted->getWidth(), 100);
    // The height of the view applies to each frame, not to the whole strip: 4 frames of 30 rows
    // make 120.
    EXPECT_EQ(fitted->getHeight(), 4 * 30);
    EXPECT_EQ(control->getFrameRect(), URect(10, 10, 110, 40));
    EXPECT_EQ(control->getFrameHeight(), 30);
    // Frame 2 (on, normal): rows 60 to 89. Caps of 10 columns (a quarter of 40) and 2 rows (a
    // quarter of 10) stay unscaled; the middle repeats.
    EXPECT_EQ(rgbAt(fitted, 50, 60), 0x0000FFu);
    EXPECT_EQ(rgbAt(fitted, 50, 89), 0x00FF00u);
    EXPECT_EQ(rgbAt(fitted, 0, 75), 0xFF0000u);
    EXPECT_EQ(rgbAt(fitted, 1, 75), 0xFF0000u);
    // The red edge is still 2 columns wide, at 0 and 1 on the left and 98 and 99 on the right.
    // Stretched with the width from 40 to 100 it would have been 5. The grey 0x3C is 60, that of
    // frame 2.
    EXPECT_EQ(rgbAt(fitted, 2, 75), 0x3C3C3Cu);
    EXPECT_EQ(rgbAt(fitted, 98, 75), 0xFF0000u);
    EXPECT_EQ(rgbAt(fitted, 97, 75), 0x3C3C3Cu);
    EXPECT_EQ(rgbAt(fitted, 50, 75), 0x3C3C3Cu);
    // The strip as given stays under "Bitmap"; a later fit starts from it.
    FStringIDAttribute* stored = control->find(ConstString(USwitch::kUnfittedAttribute));
    ASSERT_NE(stored, nullptr);
    // The original has to be kept, because fitting an already fitted strip again would lose detail
    // with each change of size.
    EXPECT_EQ(stored->getObject(), strip.get());
    // Now 60 x 20, so frame 1 takes rows 20 to 39. Row 25 lies between its blue and green rows,
    // and column 58 is the first of the two red ones on the right.
    control->setFrame(URect(10, 10, 70, 30), false);
    control->fitBitmapToSize();
    EXPECT_EQ(control->getBitmap()->getWidth(), 60);
    EXPECT_EQ(control->getBitmap()->getHeight(), 4 * 20);
    EXPECT_EQ(rgbAt(control->getBitmap(), 58, 25), 0xFF0000u);
    // The view shows the fitted frame.
    value->setValue(1);
    controller().flushDeferred();
    window_->redraw();
    // Without rollover each value has two frames, so value 1 shows frame 2 with its grey of 60.
    // The point is 30, 10 from the switch's corner, in the repeated middle.
    EXPECT_EQ(painttest::windowPixel(window_, 10 + 30, 10 + 10), 0x3C3C3Cu);
}

TEST_F(StripSwitchTest, WithoutRespectTheStripStaysAsGiven)
{
    auto strip = makeCappedStrip(4);
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    auto control = IPtr<USwitch>::adopt(new USwitch(URect(10, 10, 110, 40), value, strip, USwitchBase::kOnOff));
    // Neither kRespectWidth nor kRespectHeight is set, so the call changes nothing: no new bitmap,
    // no stored original, and the switch itself shrinks from 100 x 30 to one frame of 40 x 10.
    control->fitBitmapToSize();
    EXPECT_EQ(control->getBitmap(), strip.get());
    EXPECT_EQ(control->find(ConstString(USwitch::kUnfittedAttribute)), nullptr);
    EXPECT_EQ(control->getFrameRect(), URect(10, 10, 50, 20));
}

// A multiple switch over a range a skin sets near the end of int32: more frames than the strip
// has rows give frames of no height, and the frame index stops at the end of int32.
TEST_F(StripSwitchTest, AMultipleSwitchOverAHugeRangeHoldsItsFrameIndex)
{
    auto strip = makeCappedStrip(4);
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 1 << 30));
    value->setValue(1 << 30);
    auto control =
        IPtr<USwitch>::adopt(new USwitch(URect(10, 10, 20, 20), value, strip, USwitchBase::kMultiple));
    EXPECT_EQ(control->getFrameHeight(), 0);
    // Each value has two frames, so the index is twice the value: 3 gives 6, but 2^30 would give
    // 2^31, one more than INT32_MAX, and is held there.
    EXPECT_EQ(control->getFrameIndex(), INT32_MAX);
    value->setValue(3);
    EXPECT_EQ(control->getFrameIndex(), 6);

    // From INT32_MIN to 10 is 2147483658 steps, more than an int32 can hold, so the inverted index
    // at the minimum is held at INT32_MAX instead of wrapping to a negative one.
    auto downward = IPtr<UIntValue>::adopt(new UIntValue(INT32_MIN, 10));
    downward->setValue(INT32_MIN);
    auto inverted = IPtr<USwitch>::adopt(
        new USwitch(URect(10, 10, 20, 20), downward, strip, USwitchBase::kMultiple | USwitchBase::kInvert));
    EXPECT_EQ(inverted->getValueIndex(), INT32_MAX);
    downward->setValue(4);
    EXPECT_EQ(inverted->getValueIndex(), 5);
}

// A strip switch a skin places near the end of the coordinate range takes the strip's size with
// its edges held at that end.
TEST_F(StripSwitchTest, AStripSwitchNearTheEndOfTheCoordinateRangeEndsThere)
{
    auto strip = makeCappedStrip(4);
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    // One frame is 40 x 10: 2147483620 + 40 and 2147483640 + 10 both pass INT32_MAX. Wrapped sums
    // would put the right and bottom edges before the left and top ones.
    auto control = IPtr<USwitch>::adopt(
        new USwitch(URect(2147483620, 2147483640, 2147483630, 2147483645), value, strip, USwitchBase::kOnOff));
    EXPECT_EQ(control->getFrameRect(), URect(2147483620, 2147483640, INT32_MAX, INT32_MAX));
    // The same strip away from the limit gets its full size, 10 + 40 = 50 on the right, so the
    // holding does not affect ordinary places.
    auto inRange = IPtr<USwitch>::adopt(new USwitch(URect(10, 10, 20, 20), value, strip, USwitchBase::kOnOff));
    EXPECT_EQ(inRange->getFrameRect(), URect(10, 10, 50, 10 + inRange->getFrameHeight()));
}

} // namespace
} // namespace vorn
