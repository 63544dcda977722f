// Tests of the knobs driven as a user drives them: the handle's place for a value, the value of a
// point, linear, circular and relative drags with injected mouse events, the jump guard, the
// popup slider, the reset click, the wheel, removal during a drag, the drawn, rotated and
// film-strip handles.
#include "gui/controls/uknob.h"

#include "collect/fmessage.h"
#include "gui/app/cmobjectfilters.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/controls/ufilmstrip.h"
#include "gui/graphics/udibitmap.h"
#include "gui/os/win/udrawport.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace vorn {
namespace {

using controltest::ControlTest;

// Fixture for the knob tests. Points handed to press and moveTo are in the knob's own coordinates,
// so (50, 50) is the centre of a 100 x 100 knob wherever it sits in the window, while pixels read
// back from the surface need the knob's offset of 50 added.
class KnobTest : public ControlTest
{
protected:
    void TearDown() override
    {
        // The knob mode is static and so shared by all knobs. Tests that switch to a circular mode
        // would otherwise pass it on to the next test, and the linear tests rely on finding the
        // linear mode.
        UKnob::setKnobMode(UKnob::kLinearMode);
        ControlTest::TearDown();
    }
    // A knob of 100 x 100 (radius 50) at (50, 50) on a value 0 to 1000.
    UKnob* makeKnob(uint32_t style = 0)
    {
        // value_ holds its own reference beside the knob's use of the value, so a test can still
        // read the value after the knob has left the window.
        value_ = IPtr<UIntValue>::adopt(new UIntValue(0, 1000));
        UKnob* knob = new UKnob(URect(50, 50, 150, 150), style, value_);
        show(knob);
        return knob;
    }

    IPtr<UIntValue> value_;
};

// The three points lie on the circle of radius 50 around (50, 50). At 45 degrees below the
// horizontal the offset is 50 * 0.707 = 35, which gives (15, 85) and (85, 85).
TEST_F(KnobTest, HandlePointSweepsTwoHundredSeventyDegrees)
{
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 1000));
    auto knob = IPtr<UKnob>::adopt(new UKnob(URect(0, 0, 100, 100), 0, value));
    struct Case
    {
        int32_t value;
        UPoint point;
    };
    // 0 at half past seven, 0.5 at twelve, 1 at half past four.
    const Case cases[] = {{0, UPoint(15, 85)}, {500, UPoint(50, 0)}, {1000, UPoint(85, 85)}};
    for (const Case& c : cases) {
        value->setValue(c.value);
        UPoint point;
        knob->valueToPoint(point);
        EXPECT_EQ(point, c.point) << c.value;
    }
    // The alpha dial uses the whole circle: 0 moves from half past seven down to six o'clock, the
    // point (50, 100).
    knob->setStyle(UKnob::kAlphaDial);
    value->setValue(0);
    UPoint point;
    knob->valueToPoint(point);
    EXPECT_EQ(point, UPoint(50, 100));
}

// The reverse of valueToPoint, asked without a value object, since the result is a fraction from 0
// to 1. Nine o'clock lies 45 degrees into the 270 degree sweep, hence 45 / 270 = 1/6.
TEST_F(KnobTest, PointsMapToValuesWithADeadZoneBelow)
{
    auto knob = IPtr<UKnob>::adopt(new UKnob(URect(0, 0, 100, 100), 0, nullptr));
    EXPECT_FLOAT_EQ(knob->pointToValue(UPoint(50, 0)), 0.5f);
    EXPECT_FLOAT_EQ(knob->pointToValue(UPoint(0, 50)), 1.0f / 6.0f);
    // Both points are in the 90 degree gap at the bottom. The gap is split at six o'clock: left of
    // it counts as 0, right of it as 1.
    EXPECT_FLOAT_EQ(knob->pointToValue(UPoint(45, 95)), 0.0f);
    EXPECT_FLOAT_EQ(knob->pointToValue(UPoint(55, 95)), 1.0f);
    knob->setStyle(UKnob::kAlphaDial);
    // With the full circle starting at six o'clock, three o'clock is three quarters of the way
    // round and twelve o'clock is half.
    EXPECT_NEAR(knob->pointToValue(UPoint(100, 50)), 0.75f, 1e-6);
    EXPECT_NEAR(knob->pointToValue(UPoint(50, 0)), 0.5f, 1e-6);
}

TEST_F(KnobTest, HitTestTakesOnlyTheCircle)
{
    auto knob = IPtr<UKnob>::adopt(new UKnob(URect(0, 0, 100, 100), 0, nullptr));
    EXPECT_TRUE(knob->hitTest(UPoint(50, 50)));
    EXPECT_TRUE(knob->hitTest(UPoint(50, 1)));
    // (3, 3) is inside the rectangle but about 66 pixels from the centre, beyond the radius of 50.
    EXPECT_FALSE(knob->hitTest(UPoint(3, 3)));
}

// Without a modifier this knob turns by 1/200 of its range per pixel, and both axes count. 100
// pixels up add 0.5, so 200 becomes 700.
TEST_F(KnobTest, LinearDragFollowsUpAndRightWithFineShift)
{
    UKnob* knob = makeKnob();
    value_->setValue(200);
    press(knob, UPoint(50, 50), {moveTo(knob, UPoint(50, -50))});
    EXPECT_EQ(value_->getInt(), 700);
    value_->setValue(200);
    // 50 pixels right; Shift is taken up at the next step without a jump, then 35 pixels more
    // at 1/350 per pixel.
    press(knob, UPoint(50, 50),
          {moveTo(knob, UPoint(100, 50)), [&] { holdModifiers(UModifier::kShift); }, moveTo(knob, UPoint(101, 50)),
           moveTo(knob, UPoint(136, 50))});
    // The modifiers stay held until they are cleared, so each test that sets them clears them
    // again after the press.
    holdModifiers(0);
    EXPECT_EQ(value_->getInt(), 550);
}

// Swapping the value in the middle of a drag must close the edit on the old value. Otherwise that
// value would stay in its editing state with no release left to end it.
TEST_F(KnobTest, AValueReplacedDuringTheDragEndsTheDragsEditOfTheOldOne)
{
    UKnob* knob = makeKnob();
    value_->setValue(200);
    auto other = IPtr<UIntValue>::adopt(new UIntValue(0, 1000));
    other->setValue(100);
    // The first move of 50 pixels up takes the old value from 200 to 450. The move after the swap,
    // which would add another 250, reaches neither value.
    press(knob, UPoint(50, 50), {moveTo(knob, UPoint(50, 0)), [&] { knob->setValue(other); }, moveTo(knob, UPoint(50, -50))});
    EXPECT_EQ(value_->getInt(), 450) << "the old value keeps what the drag gave it";
    EXPECT_FALSE(value_->isEditing()) << "the old value's edit ended";
    EXPECT_EQ(other->getInt(), 100) << "the new value is not turned by a drag it did not start";
    EXPECT_FALSE(other->isEditing());
    EXPECT_FALSE(knob->isDragging());
}

// A wheel turn during a drag leaves the drag's edit open: the value's edit begins at the press
// and ends at the release, once each, and the drag goes on after the turn.
TEST_F(KnobTest, AWheelTurnDuringADragLeavesTheDragsEditOpen)
{
    // The wheel message is handed straight to notify from within a drag step, while the button is
    // still down.
    UKnob* knob = makeKnob();
    value_->setValue(200);
    value_->setFlagBits(UValue::kWantsEditMessages, true);
    auto recorder = IPtr<controltest::EditRecorder>::adopt(new controltest::EditRecorder());
    // The recorder is the value's controller here and collects the edit messages by name, so a
    // begin or end added by the wheel turn would show up as an extra entry.
    value_->setController(recorder, 1, false);
    bool editingAfterTheTurn = false;
    press(knob, UPoint(50, 50),
          {moveTo(knob, UPoint(50, 0)), [&] {
               FMessage wheel("Wheel");
               wheel.setInt("Axis", 1);
               wheel.setFloat("Distance", 1.0);
               EXPECT_EQ(knob->notify(&wheel), 1);
               // Read inside the step, since after press returns the button is up and the edit has
               // ended anyway.
               editingAfterTheTurn = value_->isEditing();
           },
           moveTo(knob, UPoint(50, -50))});
    EXPECT_TRUE(editingAfterTheTurn);
    // Exactly one begin and one end are expected. If the wheel turn ended the edit itself, the
    // rest of the drag would run outside it.
    EXPECT_EQ(recorder->messages, (std::vector<std::string>{"BeginEdit", "EndEdit"}));
    EXPECT_FALSE(value_->isEditing());
    EXPECT_FALSE(knob->isDragging());
}

// The drag measures from where it started and not from the clamped value. 70 pixels right stand
// for 900 + 350 = 1250, and 30 back for 1100, still above the maximum of 1000. Measuring from the
// clamped value would give 850 instead.
TEST_F(KnobTest, LinearOvershootMustComeBackBeforeTheValueMoves)
{
    UKnob* knob = makeKnob();
    value_->setValue(900);
    // 20 pixels to the end, 50 past it, then 30 back.
    press(knob, UPoint(50, 50), {moveTo(knob, UPoint(120, 50)), moveTo(knob, UPoint(90, 50))});
    EXPECT_EQ(value_->getInt(), 1000);
    EXPECT_FALSE(knob->isDragging());
    EXPECT_FALSE(value_->isEditing());
}

// In circular mode a press sets the value from the angle at once. (50, 5) is twelve o'clock, the
// middle of the sweep, so the value goes from 0 to 500 without a move.
TEST_F(KnobTest, CircularDragJumpsToTheAngleAndGuardsTheEnds)
{
    UKnob::setKnobMode(UKnob::kCircular);
    UKnob* knob = makeKnob();
    press(knob, UPoint(50, 5));
    EXPECT_EQ(value_->getInt(), 500);
    // From 0.9 through the dead zone towards 0.1: held at 1.
    value_->setValue(900);
    // (55, 95) is in the right half of the gap and maps to 1. (20, 80) lies at the start of the
    // sweep and maps to 0, so without the guard a small move across the gap would throw the value
    // from one end to the other.
    press(knob, UPoint(85, 80), {moveTo(knob, UPoint(55, 95)), moveTo(knob, UPoint(20, 80))});
    EXPECT_EQ(value_->getInt(), 1000);
}

// In relative mode the press only notes the angle. Nine o'clock stands for 1/6, about 167 of 1000,
// yet the value must still be 500 when the first step looks at it.
TEST_F(KnobTest, RelativeDragStartsWithoutAJump)
{
    UKnob::setKnobMode(UKnob::kRelativeCircular);
    UKnob* knob = makeKnob();
    value_->setValue(500);
    int32_t afterFirstStep = -1;
    // The move from nine to twelve o'clock goes from 1/6 to 1/2. That difference of 1/3 is added
    // to 0.5, which gives about 833.
    press(knob, UPoint(0, 50), {[&] { afterFirstStep = value_->getInt(); }, moveTo(knob, UPoint(50, 0))});
    EXPECT_EQ(afterFirstStep, 500);
    // A quarter turn clockwise changes a 270-degree knob by a third.
    EXPECT_NEAR(value_->getInt(), 833, 2);
}

// Shift turns the circular mode into the relative one for this press. An absolute press at nine
// o'clock would have set about 167, so an unchanged 500 shows that the switch took place.
TEST_F(KnobTest, ShiftSwitchesBetweenTheCircularModes)
{
    UKnob::setKnobMode(UKnob::kCircular);
    UKnob* knob = makeKnob();
    value_->setValue(500);
    holdModifiers(UModifier::kShift);
    press(knob, UPoint(5, 50));
    holdModifiers(0);
    EXPECT_EQ(value_->getInt(), 500);
}

// With Alt the press opens a popup slider, which then follows the mouse in place of the knob. The
// window is looked up while the button is down, because the release closes it.
TEST_F(KnobTest, AltOpensThePopupSlider)
{
    UKnob* knob = makeKnob();
    value_->setValue(500);
    bool popupOpen = false;
    CmTypeFilter filter("UPopupSlider");
    holdModifiers(UModifier::kAlt);
    press(knob, UPoint(50, 50), {[&] { popupOpen = UDesktop::instance()->findWindow(filter) != nullptr; }, [&] {
                                     Point mouse = display().mousePosition();
                                     // The move is injected relative to the current mouse position
                                     // on the display, not through the knob's coordinates. 64
                                     // pixels up are enough to take the slider from 500 to its
                                     // maximum.
                                     display().injectMouseMove(Point(mouse.x, mouse.y - 64));
                                 }});
    holdModifiers(0);
    EXPECT_TRUE(popupOpen);
    EXPECT_EQ(value_->getInt(), 1000);
    EXPECT_EQ(UDesktop::instance()->findWindow(filter), nullptr);
}

// The third argument of UIntDefValue is the default, 25. The move after the click goes 30 pixels
// right and 30 up, which would raise the value in a linear drag, so ending at 25 shows that no
// drag was started.
TEST_F(KnobTest, CtrlClickResetsToTheDefault)
{
    auto value = IPtr<UIntDefValue>::adopt(new UIntDefValue(0, 100, 25));
    value->setValue(80);
    UKnob* knob = new UKnob(URect(50, 50, 150, 150), 0, value);
    show(knob);
    holdModifiers(UModifier::kCtrl);
    press(knob, UPoint(50, 50), {moveTo(knob, UPoint(80, 20))});
    holdModifiers(0);
    EXPECT_EQ(value->getInt(), 25);
    EXPECT_FALSE(knob->isDragging());
}

// With kInvert the position x is shown as 1 - x, so the maximum appears at half past seven, where
// 0 normally lies. Setting mirrors too: twelve o'clock gives 1 - 0.5 = 0.5.
TEST_F(KnobTest, InvertShowsAndSetsTheMirroredValue)
{
    UKnob::setKnobMode(UKnob::kCircular);
    UKnob* knob = makeKnob(UKnob::kInvert);
    value_->setValue(1000);
    UPoint point;
    knob->valueToPoint(point);
    EXPECT_EQ(point, UPoint(15, 85));
    press(knob, UPoint(50, 5));
    EXPECT_EQ(value_->getInt(), 500);
}

TEST_F(KnobTest, RemovingTheKnobDuringADragEndsTheEdit)
{
    UKnob* knob = makeKnob();
    // The last argument keeps the button down after the press, so the knob is removed while its
    // drag is still running.
    press(knob, UPoint(50, 50), {}, false);
    ASSERT_TRUE(knob->isDragging());
    EXPECT_TRUE(value_->isEditing());
    // The knob is still used after removeView, which hands its reference back to the test, and the
    // release below drops it.
    ASSERT_TRUE(window_->removeView(knob));
    EXPECT_FALSE(knob->isDragging());
    EXPECT_FALSE(value_->isEditing());
    knob->release();
    // Lets go of the button that press left down, so the display does not stay in a pressed state.
    display().injectMouseButton(display().mousePosition(), OsButton::kLeft, false);
}

// Axis 2 is the horizontal wheel, axis 1 the vertical one. A distance of 1.0 moves the value by a
// hundredth of its range, here from 500 to 510.
TEST_F(KnobTest, HorizontalWheelTurnsLikeTheVertical)
{
    UKnob* knob = makeKnob();
    value_->setValue(500);
    FMessage wheel("Wheel");
    wheel.setInt("Axis", 2);
    wheel.setFloat("Distance", 1.0);
    EXPECT_EQ(knob->notify(&wheel), 1);
    EXPECT_EQ(value_->getInt(), 510);
}

TEST_F(KnobTest, LineHandlePointsAtTheValue)
{
    UKnob* knob = makeKnob();
    value_->setValue(500);
    // The change of the value is reported later, not at once. The flush delivers it first, so that
    // the redraw paints the knob with the new position.
    controller().flushDeferred();
    window_->redraw();
    OsSurface& surface = window_->getNativeWindow()->surface();
    // A pixel left of the centre serves as the reference, as the handle does not cross it at this
    // value. The mask drops the top byte, so just the colour is compared.
    const uint32_t background = surface.pixelAt(50 + 20, 50 + 50) & 0xFFFFFFu;
    // The line from the centre up to twelve o'clock.
    EXPECT_NE(surface.pixelAt(50 + 50, 50 + 25) & 0xFFFFFFu, background);
    EXPECT_EQ(surface.pixelAt(50 + 75, 50 + 50) & 0xFFFFFFu, background);
    EXPECT_EQ(knob->getLastHandle(), UPoint(50, 0));
}

TEST_F(KnobTest, BitmapKnobPlacesItsHandleBitmapOnTheCircle)
{
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    auto handle = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(10, -10), 32));
    handle->fill(UColor(0xFF0000u));
    auto background = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(100, -100), 32));
    background->fill(UColor(0x0000FFu));
    UBitmapKnob* knob = new UBitmapKnob(URect(50, 50, 150, 150), 0, value, handle, background, UPoint(0, 0));
    // Half of the 10-pixel handle is taken off the radius of 50. The handle's centre then runs on
    // a circle of 45, and the bitmap stays inside the knob.
    EXPECT_EQ(knob->getRadius(), 45);
    show(knob);
    value->setValue(50);
    controller().flushDeferred();
    window_->redraw();
    OsSurface& surface = window_->getNativeWindow()->surface();
    // The handle's top-left at (45, 0): red there, blue elsewhere.
    EXPECT_EQ(surface.pixelAt(50 + 50, 50 + 5) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(surface.pixelAt(50 + 50, 50 + 60) & 0xFFFFFFu, 0x0000FFu);
}

// A 40 x 40 handle: white (left out) with a red bar at twelve o'clock.
IPtr<UDIBitmap> makePointerHandle()
{
    auto handle = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(40, -40), 32));
    handle->fill(UColor(0xFFFFFFu));
    // Rows count from the top, so rows 0 to 11 hold the bar, and columns 17 to 22 centre it on the
    // 40-pixel width.
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 17; x < 23; ++x)
            handle->setPixel(Point(x, y), 0xFFFF0000u);
    return handle;
}

// The handle covers the whole 40 x 40 knob, so blue at a point without the bar means the white
// there was left out. The bar's middle is 14 pixels from the centre; turned by 135 degrees it
// moves about 10 pixels sideways and 10 down, to (10, 30) or (30, 30).
TEST_F(KnobTest, RotatedHandleTurnsWithTheValueOverTheBackground)
{
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    auto background = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(40, -40), 32));
    background->fill(UColor(0x0000FFu));
    // The temporary from makePointerHandle is gone after this statement. The knob draws the handle
    // later, so it has to hold a reference of its own.
    UBitmapKnob* knob = new UBitmapKnob(URect(50, 50, 90, 90), UKnob::kRotateHandle, value, makePointerHandle(),
                                        background, UPoint(0, 0));
    show(knob);
    OsSurface& surface = window_->getNativeWindow()->surface();
    auto at = [&surface](int32_t x, int32_t y) { return surface.pixelAt(50 + x, 50 + y) & 0xFFFFFFu; };
    struct Case
    {
        int32_t value;
        UPoint red;      // where the pointer lies
        UPoint notRed;   // where it does not
    };
    // 0 at half past seven, 50 at twelve (no turn), 100 at half past four.
    const Case cases[] = {{0, UPoint(10, 30), UPoint(20, 4)},
                          {50, UPoint(20, 4), UPoint(10, 30)},
                          {100, UPoint(30, 30), UPoint(10, 30)}};
    for (const Case& c : cases) {
        value->setValue(c.value);
        controller().flushDeferred();
        window_->redraw();
        EXPECT_EQ(at(c.red.x, c.red.y), 0xFF0000u) << c.value;
        EXPECT_EQ(at(c.notRed.x, c.notRed.y), 0x0000FFu) << c.value << ": white is left out";
    }
    double angle = 0.0;
    ASSERT_TRUE(knob->getHandleAngle(angle));
    // The angle runs clockwise from twelve o'clock and is not wrapped at a full turn. It starts at
    // 225 degrees and adds up to 270, so the maximum gives 495 degrees, the same direction as 135.
    EXPECT_NEAR(angle, 5.0 * std::numbers::pi / 4.0 + 3.0 * std::numbers::pi / 2.0, 1e-6);
}

// A background offset from a skin far outside the bitmap shows nothing of it, drawn or erased.
TEST_F(KnobTest, ABackgroundOffsetFarOutsideTheBitmapShowsNothingOfIt)
{
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    auto background = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(40, -40), 32));
    background->fill(UColor(0x0000FFu));
    UBitmapKnob* knob = new UBitmapKnob(URect(50, 50, 90, 90), 0, value, makePointerHandle(), background,
                                        UPoint(std::numeric_limits<int32_t>::max() - 20, 0));
    show(knob);
    window_->redraw();
    OsSurface& surface = window_->getNativeWindow()->surface();
    EXPECT_NE(surface.pixelAt(50 + 30, 50 + 30) & 0xFFFFFFu, 0x0000FFu);
    {
        // Erasing is called directly, as it takes the background by a path of its own. The block
        // ends the port's life before the pixel is read.
        UDrawPort port(knob);
        knob->eraseHandle(port, true);
    }
    EXPECT_NE(surface.pixelAt(50 + 30, 50 + 30) & 0xFFFFFFu, 0x0000FFu);
}

// A turned handle follows the plain value: with kInvert, 0 still gives the start angle of 225
// degrees. A range of 0 to 0 has no position to compute, so getHandleAngle returns false.
TEST_F(KnobTest, RotatedHandleIgnoresInvertAndStaysUnturnedWithoutRange)
{
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    value->setValue(0);
    auto knob = IPtr<UBitmapKnob>::adopt(new UBitmapKnob(URect(0, 0, 40, 40), UKnob::kRotateHandle | UKnob::kInvert,
                                                         value, makePointerHandle(), nullptr, UPoint(0, 0)));
    double angle = 0.0;
    ASSERT_TRUE(knob->getHandleAngle(angle));
    EXPECT_NEAR(angle, 5.0 * std::numbers::pi / 4.0, 1e-6);
    auto flat = IPtr<UIntValue>::adopt(new UIntValue(0, 0));
    auto still = IPtr<UBitmapKnob>::adopt(
        new UBitmapKnob(URect(0, 0, 40, 40), UKnob::kRotateHandle, flat, makePointerHandle(), nullptr, UPoint(0, 0)));
    EXPECT_FALSE(still->getHandleAngle(angle));
}

// A value over all of int32 turns the handle through the whole sweep from end to end.
TEST_F(KnobTest, RotatedHandleSweepsAFullIntegerRange)
{
    constexpr double kPi = std::numbers::pi;
    constexpr int32_t kLowest = std::numeric_limits<int32_t>::min();
    constexpr int32_t kHighest = std::numeric_limits<int32_t>::max();
    auto value = IPtr<UIntValue>::adopt(new UIntValue(kLowest, kHighest));
    auto knob = IPtr<UBitmapKnob>::adopt(
        new UBitmapKnob(URect(0, 0, 40, 40), UKnob::kRotateHandle, value, makePointerHandle(), nullptr, UPoint(0, 0)));
    const struct
    {
        int32_t value;
        double angle;
    } cases[] = {{kLowest, 5.0 * kPi / 4.0}, {0, 5.0 * kPi / 4.0 + 3.0 * kPi / 4.0},
                 {kHighest, 5.0 * kPi / 4.0 + 3.0 * kPi / 2.0}};
    for (const auto& c : cases) {
        value->setValue(c.value);
        double angle = 0.0;
        ASSERT_TRUE(knob->getHandleAngle(angle)) << c.value;
        EXPECT_NEAR(angle, c.angle, 1e-6) << c.value;
    }
}

TEST_F(KnobTest, AnimatedKnobShowsTheFilmStripFrameOfTheValue)
{
    constexpr uint32_t colours[] = {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFF00u};
    auto strip = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(160, -40), 32));
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 160; ++x)
            strip->setPixel(Point(x, y), 0xFF000000u | colours[x / 40]);
    auto film = IPtr<UFilmStrip>::adopt(new UFilmStrip(strip, 4, 1, 0, 0));
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    UAnimatedKnob* knob = new UAnimatedKnob(URect(50, 50, 90, 90), UKnob::kInvert, value, film);
    EXPECT_EQ(knob->getRadius(), 20);
    EXPECT_TRUE(knob->isTypeOf("UKnob", true));
    show(knob);
    OsSurface& surface = window_->getNativeWindow()->surface();
    // "invert" shows 1 - x: the frame of int(3 * (1 - x) + 0.5).
    const struct
    {
        int32_t value;
        uint32_t colour;
    } cases[] = {{0, colours[3]}, {34, colours[2]}, {66, colours[1]}, {100, colours[0]}};
    // Worked frames: 34 gives int(3 * 0.66 + 0.5) = int(2.48) = 2, and 66 gives int(1.52) = 1. The
    // two pixels checked are opposite corners, so the frame must fill the whole knob.
    for (const auto& c : cases) {
        value->setValue(c.value);
        controller().flushDeferred();
        window_->redraw();
        EXPECT_EQ(surface.pixelAt(50, 50) & 0xFFFFFFu, c.colour) << c.value;
        EXPECT_EQ(surface.pixelAt(89, 89) & 0xFFFFFFu, c.colour) << c.value;
    }
    auto copy = IPtr<UAnimatedKnob>::adopt(static_cast<UAnimatedKnob*>(knob->clone()));
    // A copy refers to the same film strip object and does not duplicate the bitmap.
    EXPECT_EQ(copy->getFilmStrip(), film.get());
}

} // namespace
} // namespace vorn
