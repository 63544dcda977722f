// Tests of the channel strip's switches, fader and gain knob driven as a user does, headless:
// talkback clicks and holds, the gain knob with and without a modifier, the remote indicator, the
// fader handle that follows its state value and the solo button's solo-defeat look.
#include "vstmixer/vstchannelcontrols.h"

#include "gui/app/ukeycode.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace vorn {
namespace {

using controltest::ControlTest;
using controltest::EditRecorder;
using controltest::makeBitmap;

class ChannelControlsTest : public ControlTest
{
protected:
    IPtr<UIntValue> onOff()
    {
        auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
        value->setController(recorder_, 1, false);
        values_.push_back(value);
        return value;
    }
    void TearDown() override
    {
        for (auto& value : values_)
            value->setController(nullptr, 0, false);
        ControlTest::TearDown();
    }
    // A film strip of two 20 x 20 frames.
    IPtr<UDIBitmap> strip() { return makeBitmap(20, 40, [](int32_t, int32_t y) { return y < 20 ? 0x202020u : 0xE0E0E0u; }); }

    IPtr<EditRecorder> recorder_ = IPtr<EditRecorder>::adopt(new EditRecorder());
    std::vector<IPtr<UIntValue>> values_;
};

TEST_F(ChannelControlsTest, TalkbackLatchesOnAShortClickAndFollowsALongPress)
{
    struct Case
    {
        int32_t initial;
        uint32_t holdMs;
        int32_t expected;
    };
    const Case cases[] = {{0, 200, 1}, {0, 700, 0}, {1, 200, 0}, {1, 700, 0}};
    auto bitmap = strip();
    for (const Case& c : cases) {
        IPtr<UIntValue> value = onOff();
        value->setInt(c.initial);
        auto* talkback = new VstTalkbackControl(URect(10, 10, 30, 30), value, bitmap);
        show(talkback);
        press(talkback, UPoint(5, 5), {wait(c.holdMs)});
        EXPECT_EQ(value->getInt(), c.expected) << c.initial << " held " << c.holdMs;
    }
}

// Every tick count marks a press, the last before the count wraps too: a short click there
// latches and a long press there lets go.
TEST_F(ChannelControlsTest, TalkbackPressedAtTheLastTickBeforeTheWrapIsTimed)
{
    const std::pair<uint32_t, int32_t> cases[] = {{200, 1}, {700, 0}};
    auto bitmap = strip();
    for (const auto& [holdMs, expected] : cases) {
        IPtr<UIntValue> value = onOff();
        auto* talkback = new VstTalkbackControl(URect(10, 10, 30, 30), value, bitmap);
        show(talkback);
        loop().now = 0xFFFFFFFFu;
        press(talkback, UPoint(5, 5), {wait(holdMs)});
        EXPECT_EQ(value->getInt(), expected) << "held " << holdMs;
    }
}

// A release whose press went elsewhere (to the strip's background, to another window) and
// that comes up over a switched-on talkback leaves it on: only its own presses switch it off.
TEST_F(ChannelControlsTest, ATalkbackLeftOnStaysOnAtAReleaseItNeverHadThePressOf)
{
    auto bitmap = strip();
    IPtr<UIntValue> value = onOff();
    value->setInt(1);
    auto* talkback = new VstTalkbackControl(URect(10, 10, 30, 30), value, bitmap);
    show(talkback);
    auto* other = new UWindow(URect(600, 200, 800, 400), ConstString("other"));
    ASSERT_TRUE(other->open());
    const std::pair<const char*, Point> presses[] = {{"the strip's background", toScreen(talkback, UPoint(200, 100))},
                                                     {"another window", Point(700, 300)}};
    for (const auto& [where, at] : presses) {
        display().injectMouseMove(at);
        display().injectMouseButton(at, OsButton::kLeft, true);
        const Point over = toScreen(talkback, UPoint(5, 5));
        display().injectMouseMove(over);
        display().injectMouseButton(over, OsButton::kLeft, false);
        controller().flushDeferred();
        EXPECT_EQ(value->getInt(), 1) << "pressed on " << where;
    }
    other->close();
    other->release();
    press(talkback, UPoint(5, 5), {wait(200)});
    EXPECT_EQ(value->getInt(), 0) << "its own click switches it off";
}

// A press whose release never reached the talkback (its window was hidden while it was held)
// is over: a later release that comes up over it, after a press on the strip's background,
// leaves the talkback on however long ago that press began.
TEST_F(ChannelControlsTest, ATalkbackWhosePressLostItsReleaseTakesNoLaterReleaseForIt)
{
    auto bitmap = strip();
    IPtr<UIntValue> value = onOff();
    auto* talkback = new VstTalkbackControl(URect(10, 10, 30, 30), value, bitmap);
    show(talkback);
    press(talkback, UPoint(5, 5), {[this] { window_->hide(); }});
    ASSERT_EQ(value->getInt(), 1) << "the press switched it on";
    window_->show();
    loop().now += 700;
    const Point away = toScreen(talkback, UPoint(200, 100));
    display().injectMouseMove(away);
    display().injectMouseButton(away, OsButton::kLeft, true);
    const Point over = toScreen(talkback, UPoint(5, 5));
    display().injectMouseMove(over);
    display().injectMouseButton(over, OsButton::kLeft, false);
    controller().flushDeferred();
    EXPECT_EQ(value->getInt(), 1);
    press(talkback, UPoint(5, 5), {wait(200)});
    EXPECT_EQ(value->getInt(), 0) << "its own click switches it off";
}

TEST_F(ChannelControlsTest, TheGainKnobMovesOnlyWithAModifier)
{
    auto handle = makeBitmap(6, 6, [](int32_t, int32_t) { return 0xFFFFFFu; });
    auto background = makeBitmap(40, 40, [](int32_t, int32_t) { return 0x101010u; });
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    value->setInt(50);
    auto* knob = new VSTInputGain(URect(10, 10, 50, 50), value, handle, background, UPoint(0, 0));
    show(knob);
    press(knob, UPoint(20, 20), {moveTo(knob, UPoint(20, 0)), moveTo(knob, UPoint(38, 2))});
    EXPECT_EQ(value->getInt(), 50);
    EXPECT_FALSE(knob->mouseDown(UPoint(20, 20)));
    holdModifiers(UModifier::kCtrl);
    press(knob, UPoint(20, 20), {moveTo(knob, UPoint(20, 0)), moveTo(knob, UPoint(38, 2))});
    EXPECT_NE(value->getInt(), 50);
    holdModifiers(0);
}

TEST_F(ChannelControlsTest, TheRemoteIndicatorDrawsOnlyWhileOnAndIgnoresClicks)
{
    IPtr<UIntValue> value = onOff();
    auto* indicator = new VstChanRemotedControl(URect(0, 0, 40, 20), value);
    show(indicator);
    EXPECT_FALSE(indicator->drawContent(URect(0, 0, 40, 20)));
    value->setInt(1);
    EXPECT_TRUE(indicator->drawContent(URect(0, 0, 40, 20)));
    press(indicator, UPoint(5, 5));
    EXPECT_EQ(value->getInt(), 1);
    EXPECT_TRUE(recorder_->edits.empty());
}

TEST_F(ChannelControlsTest, TheFaderHandleFollowsTheStateValue)
{
    auto normal = makeBitmap(20, 8, [](int32_t, int32_t) { return 0x808080u; });
    auto alternate = makeBitmap(20, 8, [](int32_t, int32_t) { return 0xFF0000u; });
    auto level = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    auto state = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    state->setImmediate(true);
    auto* fader = new VstChanFaderControl(URect(0, 0, 20, 120), USlider::kVertical, level, state, normal, alternate,
                                          nullptr, UPoint(0, 0));
    show(fader);
    EXPECT_EQ(fader->getHandleBitmap(), normal.get());
    state->setInt(1);
    EXPECT_EQ(fader->getHandleBitmap(), alternate.get());
    state->setInt(0);
    EXPECT_EQ(fader->getHandleBitmap(), normal.get());
    // Without an alternate handle the normal one stays.
    auto otherState = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    otherState->setImmediate(true);
    auto* plain = new VstChanFaderControl(URect(30, 0, 50, 120), USlider::kVertical, level, otherState, normal, nullptr,
                                          nullptr, UPoint(0, 0));
    show(plain);
    otherState->setInt(1);
    EXPECT_EQ(plain->getHandleBitmap(), normal.get());
    // A destroyed state value is forgotten.
    state = nullptr;
    EXPECT_EQ(fader->getStateValue(), nullptr);
    EXPECT_TRUE(fader->isTypeOf("UBitmapSlider"));
}

TEST_F(ChannelControlsTest, TheSoloButtonShowsTheSoloDefeatAsItsHighlight)
{
    IPtr<UIntValue> solo = onOff();
    auto defeat = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    auto* control = new VSTSoloControl(URect(10, 10, 30, 30), solo, defeat, strip());
    show(control);
    control->drawContent(URect(0, 0, 20, 20));
    EXPECT_EQ(control->getFlags() & UView::kHighlight, 0u);
    defeat->setInt(1);
    control->drawContent(URect(0, 0, 20, 20));
    EXPECT_NE(control->getFlags() & UView::kHighlight, 0u);
    press(control, UPoint(5, 5));
    EXPECT_EQ(solo->getInt(), 1);
    defeat = nullptr;
    EXPECT_EQ(control->getSoloDefeat(), nullptr);
    control->drawContent(URect(0, 0, 20, 20));
    EXPECT_EQ(control->getFlags() & UView::kHighlight, 0u);
    EXPECT_TRUE(control->isTypeOf("USwitchBase"));
}

} // namespace
} // namespace vorn
