// Tests of the switch variants: the icon by value and its place, the blink switch's period,
// phase and conditions, the state texts, the transparent button's look, and the custom drawing.
#include "gui/controls/uswitchvariants.h"

#include "collect/fmessage.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/controls/ucontrolscheme.h"
#include "gui/graphics/udibitmap.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"
#include "gui/values/unumericvalue.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

#include <limits>

#include <functional>

namespace vorn {
namespace {

using controltest::BackdropView;
using controltest::ControlTest;
constexpr uint32_t kBackdrop = BackdropView::kBackdrop;

constexpr uint32_t kGrey = 0x808080u;
constexpr uint32_t kRed = 0xFF0000u;
constexpr uint32_t kBlue = 0x0000FFu;

// The generator ignores its coordinates, so the whole bitmap has one colour and a single pixel
// read back tells which bitmap was painted there.
IPtr<UDIBitmap> solid(int32_t width, int32_t height, uint32_t colour)
{
    return controltest::makeBitmap(width, height, [colour](int32_t, int32_t) { return colour; });
}

class SwitchVariantTest : public ControlTest
{
protected:
    // Reads the window as it was last painted, in window coordinates, so a change to a control
    // shows up here after a repaint.
    uint32_t pixel(int32_t x, int32_t y) { return painttest::windowPixel(window_, x, y); }
    // The value runs from 0 to max and starts at 0. It is made immediate because the tests look at
    // a control right after setValue, without flushing deferred notifications first.
    IPtr<UIntValue> makeValue(int32_t max = 1)
    {
        auto value = IPtr<UIntValue>::adopt(new UIntValue(0, max));
        value->setImmediate(true);
        return value;
    }
};

TEST_F(SwitchVariantTest, IconSwitchDrawsTheIconOfTheValueCentredAndMoved)
{
    IPtr<UIntValue> value = makeValue();
    // The strip is taller than the switch but has one colour throughout, so the background is grey
    // whichever part of it the switch draws.
    IPtr<UDIBitmap> strip = solid(30, 80, kGrey);
    IPtr<UDIBitmap> off = solid(10, 10, kRed);
    IPtr<UDIBitmap> on = solid(10, 10, kBlue);
    auto* control = new UIconSwitch(URect(0, 0, 30, 20), strip, off, on, USwitchBase::kOnOff, value);
    control->setIconOffset(UPoint(2, -1));
    show(control);
    window_->redraw();
    // Centring gives (30 - 10) / 2 = 10 and (20 - 10) / 2 = 5, and the offset (2, -1) moves that
    // to (12, 4). The 10 by 10 icon then covers 12..21 across and 4..13 down, so the next four
    // pixels test its first and last corner and points just outside them.
    EXPECT_EQ(control->getIconPosition(), UPoint(12, 4));
    EXPECT_EQ(pixel(12, 4), kRed);
    EXPECT_EQ(pixel(21, 13), kRed);
    EXPECT_EQ(pixel(11, 4), kGrey);
    EXPECT_EQ(pixel(22, 14), kGrey);
    value->setValue(1);
    window_->redraw();
    EXPECT_EQ(pixel(15, 8), kBlue);
    // The value is still 1 here, so red can come from the fallback to the first icon but not from
    // a return to the off state.
    control->setIcon2(nullptr);
    window_->redraw();
    EXPECT_EQ(pixel(15, 8), kRed) << "without a second icon the first shows always";
}

// An icon offset from a skin far beyond the switch puts the icon out of sight.
TEST_F(SwitchVariantTest, IconSwitchWithAnOffsetFarBeyondItShowsNoIcon)
{
    IPtr<UIntValue> value = makeValue();
    IPtr<UDIBitmap> strip = solid(30, 80, kGrey);
    IPtr<UDIBitmap> off = solid(10, 10, kRed);
    auto* control = new UIconSwitch(URect(0, 0, 30, 20), strip, off, nullptr, USwitchBase::kOnOff, value);
    // Adding the centring distance of 10 or 5 to this offset would overflow an int32_t. The
    // expected position is the largest int32_t itself, so the sum has to stop at the limit instead
    // of wrapping round to a place inside the switch.
    constexpr int32_t kFar = std::numeric_limits<int32_t>::max();
    control->setIconOffset(UPoint(kFar, kFar));
    show(control);
    window_->redraw();
    EXPECT_EQ(control->getIconPosition(), UPoint(kFar, kFar));
    // This is the middle of the switch, which the icon would cover if the offset were lost.
    EXPECT_EQ(pixel(15, 10), kGrey);
}

TEST_F(SwitchVariantTest, BlinkSwitchLightsInTheSecondHalfOfEachBeat)
{
    IPtr<UIntValue> own = makeValue();
    IPtr<UIntValue> blink = makeValue();
    IPtr<UIntValue> rate = makeValue(1000);
    // A rate of 120 beats a minute gives 60000 / 120 = 500 ms. The 60 passed to the constructor
    // would give 1000 ms, so the two sources of the rate can be told apart.
    rate->setValue(120);
    own->setValue(1);
    auto* control = new UBlinkSwitch(URect(0, 0, 20, 20), nullptr, own, blink, rate, 60);
    show(control);
    EXPECT_EQ(control->getStyle(), USwitchBase::kOnOff | USwitchBase::kImmediate);
    EXPECT_EQ(control->getPeriod(), 500u) << "the rate value overrides the given rate";
    ASSERT_TRUE(control->isBlinking());
    // The phase is the time modulo the period of 500 ms, and the switch is lit when it exceeds
    // 250. 2250 leaves exactly 250 and is still dark, 2251 leaves 251 and is lit, and 2500 starts
    // the next beat at 0.
    const struct
    {
        uint32_t now;
        bool lit;
    } phases[] = {{2000, false}, {2250, false}, {2251, true}, {2499, true}, {2500, false}};
    for (const auto& p : phases) {
        // The test sets the loop's clock by hand and then runs one idle pass, in which the switch
        // works out its phase again.
        loop().now = p.now;
        controller().idle(false);
        EXPECT_EQ(control->getPressState() == 1, p.lit) << p.now;
    }
    // 2300 leaves 300 of 500, so the switch is lit. It has to be lit before blinking stops, or the
    // check that the highlight goes off would prove nothing.
    loop().now = 2300;
    controller().idle(false);
    ASSERT_EQ(control->getPressState(), 1);
    blink->setValue(1);
    EXPECT_FALSE(control->isBlinking());
    EXPECT_EQ(control->getPressState(), 0) << "stops with the highlight off";
    blink->setValue(0);
    EXPECT_TRUE(control->isBlinking());
    own->setValue(0);
    EXPECT_FALSE(control->isBlinking());
    // Taking the blink value to 1 and back to 0 restarted the blinking above. With the own value
    // at 0 the same change must not.
    blink->setValue(1);
    blink->setValue(0);
    EXPECT_FALSE(control->isBlinking()) << "restarts only while the own value is on";
    // 60000 / rate has no result for a rate of 0, so the period is expected to fall to 1 and not
    // to 0.
    rate->setValue(0);
    EXPECT_EQ(control->getPeriod(), 1u);
}

TEST_F(SwitchVariantTest, BlinkSwitchForgetsAValueThatGoes)
{
    IPtr<UIntValue> own = makeValue();
    own->setValue(1);
    // Held by a plain pointer so that the test can give up its reference while the control is
    // still showing. After release() the pointer must not be used again.
    auto* blink = new UIntValue(0, 1);
    blink->setImmediate(true);
    auto* control = new UBlinkSwitch(URect(0, 0, 20, 20), nullptr, own, blink, nullptr, 120);
    show(control);
    ASSERT_TRUE(control->isBlinking());
    blink->release();
    EXPECT_FALSE(control->isBlinking());
    // Switching the own value off and on would start the blinking again if the control still had a
    // blink value.
    own->setValue(0);
    own->setValue(1);
    EXPECT_FALSE(control->isBlinking()) << "without a blink value it no longer blinks";
}

TEST_F(SwitchVariantTest, StateTextFollowsValueAndPress)
{
    IPtr<UIntValue> value = makeValue();
    auto* control = new UStateTextSwitch(URect(0, 0, 40, 20), nullptr, ConstString("Off"), ConstString("On"), value,
                                         USwitchBase::kOnOff);
    show(control);
    EXPECT_EQ(control->getTextRect(), URect(0, 0, 40, 20));
    bool any = false;
    // Both flags start at the opposite of the expected result, so a callback that never ran would
    // fail the test.
    bool pressedOff = false;
    bool pressedOn = true;
    EXPECT_FALSE(control->showsOnText(any));
    EXPECT_TRUE(any);
    // The callback runs while the button is held, before the release leaves the value at 1. The on
    // text shows when exactly one of "value on" and "pressed" holds: off and pressed shows it, on
    // and pressed does not.
    press(control, UPoint(10, 10), {[&] { pressedOff = control->showsOnText(any); }});
    EXPECT_TRUE(pressedOff) << "off and pressed";
    ASSERT_EQ(value->getInt(), 1);
    EXPECT_TRUE(control->showsOnText(any)) << "on and released";
    press(control, UPoint(10, 10), {[&] { pressedOn = control->showsOnText(any); }});
    EXPECT_FALSE(pressedOn) << "on and pressed";
    // With the increment style there is no on or off text to choose, which is reported through the
    // output argument. The return value is ignored here.
    control->setStyle(USwitchBase::kIncrement);
    control->showsOnText(any);
    EXPECT_FALSE(any);
}

TEST_F(SwitchVariantTest, TransparentRolloverButtonDrawsOnlyItsBitmapAndTitle)
{
    // The backdrop fills the area behind the button with a known colour, so a pixel that still has
    // it was left unpainted by the button.
    auto* backdrop = new BackdropView(URect(0, 0, 300, 200));
    show(backdrop);
    IPtr<UIntValue> value = makeValue();
    IPtr<UDIBitmap> icon = solid(16, 8, kRed);
    auto* button = new UTransparentButton(URect(10, 10, 110, 30), value, icon, USwitchBase::kRollover, ConstString("Go"));
    backdrop->addView(button);
    window_->redraw();
    // 22 is made up of the 3 pixels before the bitmap, its width of 16 and 3 more before the
    // title.
    EXPECT_EQ(button->getTextLeft(), 22);
    // The button starts at (10, 10) and is 20 high, so a bitmap 8 high begins (20 - 8) / 2 = 6
    // below its top.
    EXPECT_EQ(pixel(10 + 3, 10 + 6), kRed) << "the bitmap 3 pixels in, centred vertically";
    EXPECT_EQ(pixel(10, 10), kBackdrop) << "no bevel";
    EXPECT_EQ(pixel(10 + 90, 10 + 2), kBackdrop) << "no background";
    value->setValue(1);
    window_->redraw();
    // The expected colour is looked up in the button's own scheme, with UColor(3) when the scheme
    // does not define it, so the test does not depend on one skin.
    UColor lit;
    if (!getControlScheme(button).findColor("rolloverButton", lit))
        lit = UColor(3);
    EXPECT_EQ(pixel(10 + 90, 10 + 4), lit.getRGB()) << "active: the rollover colour behind";
}

TEST_F(SwitchVariantTest, TransparentButtonWithoutRolloverFillsWithTheFaceBrush)
{
    // There is no bitmap and the title is empty, so nothing covers the fill at the button's
    // middle, (60, 20).
    auto* button = new UTransparentButton(URect(10, 10, 110, 30), ConstString(""), USwitchBase::kPush);
    show(button);
    window_->redraw();
    const uint32_t face = getControlScheme(button).getBrush(0).getColor().getRGB();
    EXPECT_EQ(pixel(60, 20), face);
    EXPECT_FALSE(button->isTypeOf("USwitch"));
    EXPECT_TRUE(button->isTypeOf("USwitchBase"));
}

TEST_F(SwitchVariantTest, CustomSwitchDrawsThroughItsFunctionWithThePressState)
{
    IPtr<UIntValue> value = makeValue();
    std::vector<bool> pressedSeen;
    // The function checks that it gets the very value the control was made with, and it paints a
    // different colour for each press state so that the pixels show which state was passed.
    auto draw = [&](UDrawPort& port, const URect& bounds, bool pressed, UValue* drawn) {
        EXPECT_EQ(drawn, value.get());
        pressedSeen.push_back(pressed);
        port.setBrush(UBrush(UColor(pressed ? kBlue : kRed)));
        port.fillRect(bounds);
    };
    auto* control = new UCustomSwitch(URect(0, 0, 20, 20), value, draw, USwitchBase::kPush, nullptr);
    show(control);
    window_->redraw();
    EXPECT_EQ(pixel(10, 10), kRed);
    uint32_t during = 0;
    press(control, UPoint(10, 10), {[&] { during = pixel(10, 10); }});
    EXPECT_EQ(during, kBlue);
    // front() on an empty vector is undefined, so the test stops here if the function was never
    // called. The first entry comes from the redraw before the press.
    ASSERT_FALSE(pressedSeen.empty());
    EXPECT_FALSE(pressedSeen.front());
}

} // namespace
} // namespace vorn
