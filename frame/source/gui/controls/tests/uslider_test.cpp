// Tests of the slider driven as a user drives it: the handle's place for a value, jump, touch,
// relative and ramp drags with injected mouse events, the snap to the default, fine movement,
// the reset click, the wheel, the keys, the popup slider and the handle's pixels.
#include "gui/controls/uslider.h"

#include "collect/fmessage.h"
#include "gui/app/cmobjectfilters.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/controls/upopupslider.h"
#include "gui/skin/uscheme.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace vorn {
namespace {

using controltest::ControlTest;
using controltest::EditRecorder;

class SliderTest : public ControlTest
{
protected:
    void TearDown() override
    {
        USlider::setSliderMode(USlider::kModeJump);
        ControlTest::TearDown();
    }
    // A horizontal slider at (10, 10) of width 116 (travel 100) on a value 0 to maximum.
    USlider* makeHorizontal(uint32_t style, int32_t maximum = 100, int32_t width = 116)
    {
        value_ = IPtr<UIntValue>::adopt(new UIntValue(0, maximum));
        USlider* slider = new USlider(URect(10, 10, 10 + width, 30), style | USlider::kHorizontal, value_);
        show(slider);
        return slider;
    }
    USlider* makeVertical(uint32_t style, UIntValue* value, int32_t height = 100)
    {
        USlider* slider = new USlider(URect(10, 10, 30, 10 + height), style | USlider::kVertical, value);
        show(slider);
        return slider;
    }

    // A drag from 50 that binds another value at 60 and goes on to 90: the old value keeps
    // what the drag gave it and its edit ends, the new one is neither dragged nor edited.
    USlider* dragReplacingTheValue(uint32_t style)
    {
        USlider* slider = makeHorizontal(style);
        auto other = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
        other->setValue(20);
        bool editingBefore = false;
        press(slider, UPoint(57, 10),
              {moveTo(slider, UPoint(67, 10)), [&] {
                   editingBefore = value_->isEditing();
                   slider->setValue(other);
               },
               moveTo(slider, UPoint(97, 10))});
        EXPECT_TRUE(editingBefore);
        EXPECT_EQ(value_->getInt(), 60) << "the old value keeps what the drag gave it";
        EXPECT_FALSE(value_->isEditing()) << "the old value's edit ended";
        EXPECT_EQ(other->getInt(), 20) << "the new value is not dragged by a drag it did not start";
        EXPECT_FALSE(other->isEditing());
        return slider;
    }

    IPtr<UIntValue> value_;
};

// A wheel turn during a drag leaves the drag's edit open: the value's edit begins at the press
// and ends at the release, once each, and the drag goes on after the turn.
TEST_F(SliderTest, AWheelTurnDuringADragLeavesTheDragsEditOpen)
{
    USlider* slider = makeHorizontal(0);
    value_->setFlagBits(UValue::kWantsEditMessages, true);
    auto recorder = IPtr<EditRecorder>::adopt(new EditRecorder());
    value_->setController(recorder, 1, false);
    bool editingAfterTheTurn = false;
    press(slider, UPoint(57, 10),
          {moveTo(slider, UPoint(67, 10)), [&] {
               FMessage wheel("Wheel");
               wheel.setInt("Axis", 1);
               wheel.setFloat("Distance", 1.0);
               EXPECT_EQ(slider->notify(&wheel), 1);
               editingAfterTheTurn = value_->isEditing();
           },
           moveTo(slider, UPoint(77, 10))});
    EXPECT_TRUE(editingAfterTheTurn);
    EXPECT_EQ(recorder->messages, (std::vector<std::string>{"BeginEdit", "EndEdit"}));
    EXPECT_FALSE(value_->isEditing());
    EXPECT_EQ(value_->getInt(), 70);
}

TEST_F(SliderTest, HandlePlaceFollowsTheValueAndTheStyle)
{
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    value->setValue(25);
    auto slider = IPtr<USlider>::adopt(new USlider(URect(0, 0, 20, 100), USlider::kVertical, value));
    URect handle;
    int32_t travel = 0;
    slider->computeHandleRect(handle, 0.25f, &travel);
    EXPECT_EQ(travel, 84);
    EXPECT_EQ(handle, URect(0, 63, 20, 79));

    auto reversed = IPtr<USlider>::adopt(new USlider(URect(0, 0, 20, 100), USlider::kVerticalSmallReversed, value));
    EXPECT_EQ(reversed->getHandleSize(), 10);
    reversed->computeHandleRect(handle, 0.25f, &travel);
    EXPECT_EQ(travel, 90);
    EXPECT_EQ(handle.top, 22);

    auto ramp = IPtr<USlider>::adopt(new USlider(URect(0, 0, 110, 20), USlider::kRamp | USlider::kHorizontalSmall, value));
    ramp->computeHandleRect(handle, 0.0f, &travel);
    EXPECT_EQ(travel, 110 - 10 - 24);
    EXPECT_EQ(handle.left, 12);
    auto noArrows =
        IPtr<USlider>::adopt(new USlider(URect(0, 0, 110, 20), USlider::kRamp | USlider::kHorizontalSmallReversed, value));
    noArrows->computeHandleRect(handle, 1.0f, &travel);
    EXPECT_EQ(travel, 100);
    EXPECT_EQ(handle.left, 0);
}

TEST_F(SliderTest, InvertedHintPutsTheMaximumLeftUnlessNoReverse)
{
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    value->setStyle(USlider::kInvertedHint);
    auto inverted = IPtr<USlider>::adopt(new USlider(URect(0, 0, 116, 20), USlider::kHorizontal, value));
    auto plain = IPtr<USlider>::adopt(new USlider(URect(0, 0, 116, 20), USlider::kHorizontal | USlider::kNoReverse, value));
    URect handle;
    inverted->computeHandleRect(handle, 1.0f, nullptr);
    EXPECT_EQ(handle.left, 0);
    plain->computeHandleRect(handle, 1.0f, nullptr);
    EXPECT_EQ(handle.left, 100);
}

TEST_F(SliderTest, JumpDragMovesTheValueToTheMouseAsOneEdit)
{
    USlider* slider = makeHorizontal(0);
    bool editing = false;
    int32_t afterClick = -1;
    // Handle at 0..16; the click at x 57 grabs the handle's centre minus one.
    press(slider, UPoint(57, 10),
          {[&] { afterClick = value_->getInt(); }, moveTo(slider, UPoint(87, 10)), [&] { editing = value_->isEditing(); }});
    EXPECT_EQ(afterClick, 50);
    EXPECT_TRUE(editing);
    EXPECT_EQ(value_->getInt(), 80);
    EXPECT_FALSE(value_->isEditing());
    EXPECT_FALSE(slider->isTracking());
}

TEST_F(SliderTest, AValueReplacedDuringTheDragEndsTheDragsEditOfTheOldOne)
{
    USlider* slider = dragReplacingTheValue(0);
    EXPECT_FALSE(slider->isTracking());
}

TEST_F(SliderTest, AValueReplacedDuringAMessageLoopDragEndsTheDragOnTheOldOne)
{
    dragReplacingTheValue(USlider::kMessageLoop);
}

TEST_F(SliderTest, TouchModeIgnoresClicksBesideTheHandleUnlessAltIsHeld)
{
    USlider* slider = makeHorizontal(USlider::kTouch);
    press(slider, UPoint(57, 10), {moveTo(slider, UPoint(87, 10))});
    EXPECT_EQ(value_->getInt(), 0);
    holdModifiers(UModifier::kAlt);
    press(slider, UPoint(57, 10));
    EXPECT_EQ(value_->getInt(), 50);
    holdModifiers(0);
    // A grab on the handle drags it from where it is.
    press(slider, UPoint(58, 10), {moveTo(slider, UPoint(68, 10))});
    EXPECT_EQ(value_->getInt(), 60);
}

TEST_F(SliderTest, RelativeModeKeepsTheValueUntilTheMouseMoves)
{
    USlider* slider = makeHorizontal(USlider::kRelative);
    value_->setValue(20);
    int32_t afterClick = -1;
    press(slider, UPoint(80, 10), {[&] { afterClick = value_->getInt(); }, moveTo(slider, UPoint(90, 10))});
    EXPECT_EQ(afterClick, 20);
    // Ten pixels more; beside the handle of a horizontal slider the grab sits one pixel left of
    // its centre.
    EXPECT_EQ(value_->getInt(), 31);
}

TEST_F(SliderTest, ProcessWideModeIsReadAtEveryPress)
{
    USlider* slider = makeHorizontal(0);
    USlider::setSliderMode(USlider::kModeTouch);
    press(slider, UPoint(57, 10));
    EXPECT_EQ(value_->getInt(), 0);
    USlider::setSliderMode(USlider::kModeJump);
    press(slider, UPoint(57, 10));
    EXPECT_EQ(value_->getInt(), 50);
}

TEST_F(SliderTest, DragAcrossTheDefaultStopsOnIt)
{
    auto value = IPtr<UIntDefValue>::adopt(new UIntDefValue(0, 1000, 500));
    // Width 217: travel 201, so the pixel before the default lies between two units.
    USlider* slider = new USlider(URect(10, 10, 227, 30), USlider::kHorizontal, value);
    show(slider);
    press(slider, UPoint(40, 10), {moveTo(slider, UPoint(107, 10))});
    EXPECT_EQ(value->getInt(), 500);
    press(slider, UPoint(40, 10), {moveTo(slider, UPoint(106, 10))});
    EXPECT_EQ(value->getInt(), 493);
}

// A value over all of int32: the drag reaches both ends and the middle of the track.
TEST_F(SliderTest, AFullIntegerRangeDragsToBothEnds)
{
    constexpr int32_t kLowest = std::numeric_limits<int32_t>::min();
    constexpr int32_t kHighest = std::numeric_limits<int32_t>::max();
    USlider* slider = makeHorizontal(0);
    value_->setMin(kLowest);
    value_->setMax(kHighest);
    press(slider, UPoint(20, 10), {moveTo(slider, UPoint(200, 10))});
    EXPECT_EQ(value_->getInt(), kHighest);
    press(slider, UPoint(20, 10), {moveTo(slider, UPoint(-50, 10))});
    EXPECT_EQ(value_->getInt(), kLowest);
    press(slider, UPoint(20, 10), {moveTo(slider, UPoint(57, 10))});
    EXPECT_LE(std::abs(int64_t(value_->getInt())), 1) << "half of the range above the minimum";
}

TEST_F(SliderTest, ShiftSlowsTheDragToATenthFromTheValueReached)
{
    USlider* slider = makeHorizontal(0, 1000);
    press(slider, UPoint(57, 10),
          {[&] { holdModifiers(UModifier::kShift); }, moveTo(slider, UPoint(77, 10))});
    holdModifiers(0);
    // 500 at the click, then 20 pixels at a tenth: 20 units.
    EXPECT_EQ(value_->getInt(), 520);
}

TEST_F(SliderTest, ResetClickRestoresTheDefault)
{
    auto value = IPtr<UIntDefValue>::adopt(new UIntDefValue(0, 100, 40));
    value->setValue(90);
    USlider* slider = new USlider(URect(10, 10, 126, 30), USlider::kHorizontal, value);
    show(slider);
    holdModifiers(UModifier::kCtrl);
    press(slider, UPoint(10, 10), {moveTo(slider, UPoint(30, 10))});
    holdModifiers(0);
    EXPECT_EQ(value->getInt(), 40);
}

TEST_F(SliderTest, RampStepsTowardsTheMouseTimedByTheClock)
{
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 1000));
    USlider* slider = makeVertical(USlider::kRamp | USlider::kMessageLoop, value);
    std::vector<std::pair<uint32_t, int32_t>> seen;
    std::vector<std::function<void()>> steps;
    for (int i = 0; i < 100; ++i)
        steps.push_back([&] {
            loop().now += 10;
            seen.emplace_back(loop().now, value->getInt());
        });
    const uint32_t start = loop().now;
    press(slider, UPoint(10, 5), steps);
    ASSERT_FALSE(seen.empty());
    // The first step at the click: 0.01 of the range.
    EXPECT_EQ(seen.front().second, 10);
    std::vector<uint32_t> stepTimes;
    for (size_t i = 1; i < seen.size(); ++i)
        if (seen[i].second != seen[i - 1].second)
            stepTimes.push_back(seen[i].first - start);
    ASSERT_GE(stepTimes.size(), 3u);
    EXPECT_GE(stepTimes[0], 500u);
    EXPECT_LE(stepTimes[0], 530u);
    for (size_t i = 1; i < stepTimes.size(); ++i) {
        EXPECT_GE(stepTimes[i] - stepTimes[i - 1], 50u);
        EXPECT_LE(stepTimes[i] - stepTimes[i - 1], 60u);
    }
    EXPECT_EQ(seen.back().second, 10 * int32_t(stepTimes.size() + 1));
    EXPECT_FALSE(value->isEditing());
}

// The reversed styles put the maximum at the bottom or at the left: a click on the maximum's
// side of the handle ramps the value up, one on the other side down, and the ramp stops where
// the handle reaches the mouse. The inverted hint does not reverse such a slider a second time.
TEST_F(SliderTest, RampOnAReversedSliderStepsTowardsTheMouse)
{
    struct Case {
        const char* name;
        uint32_t style;
        bool inverted;
        URect frame;
        UPoint click;
        bool up;
    };
    const URect tall(10, 10, 30, 110);
    const URect wide(10, 10, 110, 30);
    const Case cases[] = {
        {"vertical-small-reversed, below the handle", USlider::kVerticalSmallReversed, false, tall, UPoint(10, 90), true},
        {"vertical-small-reversed, above the handle", USlider::kVerticalSmallReversed, false, tall, UPoint(10, 25), false},
        {"horizontal-small-reversed, left of the handle", USlider::kHorizontalSmallReversed, false, wide, UPoint(10, 10), true},
        {"horizontal-small-reversed, right of the handle", USlider::kHorizontalSmallReversed, false, wide, UPoint(75, 10), false},
        {"vertical-small-reversed and inverted, below the handle", USlider::kVerticalSmallReversed, true, tall, UPoint(10, 90), true},
        {"horizontal-small-reversed and inverted, left of the handle", USlider::kHorizontalSmallReversed, true, wide, UPoint(10, 10), true},
    };
    USlider::setSliderMode(USlider::kModeRamp);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 1000));
        value->setValue(500);
        if (c.inverted)
            value->setStyle(USlider::kInvertedHint);
        auto* slider = new USlider(c.frame, c.style | USlider::kMessageLoop, value);
        show(slider);
        std::vector<int32_t> seen;
        std::vector<std::function<void()>> steps;
        for (int i = 0; i < 400; ++i)
            steps.push_back([&] {
                loop().now += 10;
                seen.push_back(value->getInt());
            });
        press(slider, c.click, steps);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front(), c.up ? 510 : 490) << "the first step goes towards the mouse";
        if (c.up) {
            EXPECT_GT(value->getInt(), 900) << "the handle came to the mouse";
            EXPECT_LT(value->getInt(), 1000) << "and stopped there";
        } else {
            EXPECT_LT(value->getInt(), 300) << "the handle came to the mouse";
            EXPECT_GT(value->getInt(), 0) << "and stopped there";
        }
        EXPECT_FALSE(value->isEditing());
        window_->removeView(slider);
        slider->release();
    }
}

TEST_F(SliderTest, RampOnASmallIntegerRangeStepsByOneUnit)
{
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 10));
    USlider* slider = makeVertical(USlider::kRamp | USlider::kMessageLoop, value);
    holdModifiers(UModifier::kShift);
    press(slider, UPoint(10, 5), {[&] { loop().now += 10; }});
    holdModifiers(0);
    EXPECT_EQ(value->getInt(), 1);
}

TEST_F(SliderTest, WheelFollowsOrientationAndReversal)
{
    USlider* slider = makeHorizontal(0);
    value_->setValue(50);
    FMessage horizontal("Wheel");
    horizontal.setInt("Axis", 2);
    horizontal.setFloat("Distance", 1.0);
    EXPECT_EQ(slider->notify(&horizontal), 1);
    EXPECT_EQ(value_->getInt(), 51);
    slider->setStyle(USlider::kHorizontalSmallReversed);
    FMessage vertical("Wheel");
    vertical.setInt("Axis", 1);
    vertical.setFloat("Distance", 1.0);
    EXPECT_EQ(slider->notify(&vertical), 1);
    EXPECT_EQ(value_->getInt(), 50);
}

TEST_F(SliderTest, KeysStepResetAndGoToTheEnds)
{
    auto value = IPtr<UIntDefValue>::adopt(new UIntDefValue(0, 100, 30));
    value->setStyle(USlider::kInvertedHint);
    USlider* slider = makeVertical(0, value);
    EXPECT_FALSE(slider->keyDown(UKeyCode(0, UKeyType::kHome, 0)));
    slider->setWantsFocus(true);
    struct Case
    {
        uint8_t key;
        int32_t expected;
    };
    const Case cases[] = {{UKeyType::kHome, 100}, {UKeyType::kDown, 99}, {UKeyType::kPageDown, 89},
                          {UKeyType::kUp, 90},    {UKeyType::kEnd, 0},   {UKeyType::kPageUp, 10},
                          {UKeyType::kRight, 11}, {UKeyType::kLeft, 10}, {UKeyType::kSpace, 30}};
    for (const Case& c : cases) {
        EXPECT_TRUE(slider->keyDown(UKeyCode(0, c.key, 0)));
        EXPECT_EQ(value->getInt(), c.expected) << int(c.key);
    }
    EXPECT_FALSE(slider->keyDown(UKeyCode(0, UKeyType::kHome, UModifier::kShift)));
    EXPECT_FALSE(slider->keyDown(UKeyCode(0, UKeyType::kEscape, 0)));
    value->enable(false);
    EXPECT_TRUE(slider->keyDown(UKeyCode(0, UKeyType::kEscape, 0)));
}

TEST_F(SliderTest, HandleIsDrawnWhereTheValueSays)
{
    // A white window, so that the handle's face stands out from what is around it.
    window_->setBackgroundBrush(UBrush(UColor(uint32_t(0xFFFFFF))));
    USlider* slider = makeHorizontal(0);
    value_->setValue(100);
    controller().flushDeferred();
    window_->redraw();
    OsSurface& surface = window_->getNativeWindow()->surface();
    // The handle's face between its grip lines.
    const uint32_t handleColour = surface.pixelAt(10 + 104, 10 + 10) & 0xFFFFFFu;
    EXPECT_EQ(handleColour, slider->getScheme()->getColor(UScheme::kButtonFace).getRGB());
    EXPECT_NE(surface.pixelAt(10 + 4, 10 + 10) & 0xFFFFFFu, handleColour);
    value_->setValue(0);
    controller().flushDeferred();
    window_->redraw();
    EXPECT_EQ(surface.pixelAt(10 + 4, 10 + 10) & 0xFFFFFFu, handleColour);
    EXPECT_NE(surface.pixelAt(10 + 104, 10 + 10) & 0xFFFFFFu, handleColour);
}

TEST_F(SliderTest, PopupSliderOpensFollowsTheDragAndCloses)
{
    USlider* slider = makeHorizontal(USlider::kPopup);
    value_->setValue(50);
    bool popupOpen = false;
    CmTypeFilter filter("UPopupSlider");
    Point onHandle;
    press(slider, UPoint(50, 10),
          {[&] {
               popupOpen = UDesktop::instance()->findWindow(filter) != nullptr;
               onHandle = display().mousePosition();
           },
           [&] {
               // Right by 32 pixels: a quarter of the popup slider's travel of 128.
               Point mouse = display().mousePosition();
               display().injectMouseMove(Point(mouse.x + 32, mouse.y));
           }});
    EXPECT_TRUE(popupOpen);
    EXPECT_EQ(value_->getInt(), 75);
    EXPECT_EQ(UDesktop::instance()->findWindow(filter), nullptr);
    // The pointer was put on the handle's centre (less one) of the popup centred below the
    // slider: x = popup left + 3 + 64 + 8 - 1; then it came back to the press.
    const Point pressed = toScreen(slider, UPoint(50, 10));
    const int32_t popupLeft = toScreen(slider, UPoint(slider->getWidth() / 2, 0)).x - 75;
    EXPECT_EQ(onHandle.x, popupLeft + 3 + 64 + 8 - 1);
    EXPECT_EQ(display().mousePosition(), pressed);
}

// A popup slider cancelled while its drag runs (by its close control, Escape or another popup)
// ends the drag and is gone; the value keeps what the drag set.
TEST_F(SliderTest, PopupSliderCancelledDuringItsDragEndsIt)
{
    USlider* slider = makeHorizontal(USlider::kPopup);
    value_->setValue(50);
    CmTypeFilter filter("UPopupSlider");
    UDesktop* desktop = UDesktop::instance();
    bool cancelled = false;
    press(slider, UPoint(50, 10),
          {[&] {
               Point mouse = display().mousePosition();
               display().injectMouseMove(Point(mouse.x + 32, mouse.y));
           },
           [&] { cancelled = desktop->cancelWindows(filter); }});
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(desktop->findWindow(filter), nullptr);
    EXPECT_EQ(value_->getInt(), 75);
    EXPECT_FALSE(value_->isEditing());
}

TEST_F(SliderTest, PopupSliderIsTheActiveWindowDuringItsDrag)
{
    USlider* slider = makeHorizontal(USlider::kPopup);
    CmTypeFilter filter("UPopupSlider");
    UDesktop* desktop = UDesktop::instance();
    bool popupActive = false;
    bool windowActive = true;
    press(slider, UPoint(50, 10), {[&] {
              UWindow* popup = desktop->findWindow(filter);
              popupActive = popup && popup->isActive();
              windowActive = window_->isActive();
          }});
    EXPECT_TRUE(popupActive);
    EXPECT_FALSE(windowActive);
    EXPECT_EQ(desktop->findWindow(filter), nullptr);
}

TEST_F(SliderTest, PopupSliderStaysOnTheScreenAlongItsAxis)
{
    const Rect screen(0, 0, 1920, 1080);
    EXPECT_EQ(UPopupSlider::placeAt(URect(0, 0, 20, 150), UPoint(300, 1070), UPopupSlider::kVertical, screen),
              URect(300, 930, 320, 1080));
    EXPECT_EQ(UPopupSlider::placeAt(URect(0, 0, 20, 150), UPoint(300, 20), UPopupSlider::kVertical, screen),
              URect(300, 0, 320, 150));
    EXPECT_EQ(UPopupSlider::placeAt(URect(0, 0, 150, 20), UPoint(500, 40), UPopupSlider::kHorizontal, screen),
              URect(425, 40, 575, 60));
}

TEST_F(SliderTest, RampArrowsSitAtBothEndsOfASmallRampSlider)
{
    USlider* ramp = makeHorizontal(USlider::kRamp | USlider::kHorizontalSmall, 100, 110);
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    USlider* plain = new USlider(URect(10, 40, 120, 60), USlider::kRamp | USlider::kHorizontalSmallReversed, value);
    show(plain);
    window_->redraw();
    OsSurface& surface = window_->getNativeWindow()->surface();
    const bool bright = ramp->getBackgroundBrush().getColor().isBrighterThan(0.5f);
    const uint32_t ink = bright ? 0x000000u : 0xFFFFFFu;
    const uint32_t behind = ramp->getBackgroundBrush().getColor().getRGB();
    // m = 20 / 5 = 4: the left arrow from x 3 to 7, the right one ending 4 before the edge,
    // both around y 9.
    EXPECT_EQ(surface.pixelAt(10 + 6, 10 + 9) & 0xFFFFFFu, ink);
    EXPECT_EQ(surface.pixelAt(10 + 103, 10 + 9) & 0xFFFFFFu, ink);
    EXPECT_EQ(surface.pixelAt(10 + 1, 10 + 9) & 0xFFFFFFu, behind);
    EXPECT_EQ(surface.pixelAt(10 + 6, 40 + 6) & 0xFFFFFFu, behind) << "\"horizontal-small-reversed\" has no arrows";
    EXPECT_EQ(surface.pixelAt(10 + 6, 10 + 6) & 0xFFFFFFu, ink);
}

TEST_F(SliderTest, BorderFramesTheWholeSliderAroundTheInsetTrack)
{
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    USlider* slider = makeVertical(USlider::kBorder, value);
    EXPECT_EQ(slider->getSizeRect(), URect(2, 2, 18, 98));
    window_->redraw();
    OsSurface& surface = window_->getNativeWindow()->surface();
    const uint32_t behind = slider->getBackgroundBrush().getColor().getRGB();
    for (const UPoint& p : {UPoint(0, 0), UPoint(0, 50), UPoint(10, 0), UPoint(1, 50), UPoint(18, 50)})
        EXPECT_NE(surface.pixelAt(10 + p.x, 10 + p.y) & 0xFFFFFFu, behind) << p.x << "," << p.y;
    // The handle of value 0 at the bottom of the inset track.
    URect handle;
    slider->computeHandleRect(handle, 0.0f, nullptr);
    EXPECT_EQ(handle, URect(0, 80, 16, 96));
}

} // namespace
} // namespace vorn
