// Tests of the read-out controls: the bitmap display's frames and overlays, the drawn scale's
// bar, segments, peak and mouse editing, and the bitmap scale's lit and unlit parts, by pixels.
#include "gui/controls/ubitmapdisplay.h"

#include "collect/fmessage.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/app/uwindow.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/udibitmap.h"
#include "gui/values/unumericvalue.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>

namespace vorn {

namespace {

using controllertest::ControllerTest;

// The colour in which UDrawnScale paints its lit part in these tests, as the pixel reader returns
// it; the unlit part reads as black.
constexpr uint32_t kLitGreen = 0x8CFF8C;

// A 32-bit opaque picture whose bands of equal size (rows, or columns when sideBySide) take the
// colours (0xRRGGBB) in turn.
IPtr<UDIBitmap> bands(int32_t width, int32_t height, std::initializer_list<uint32_t> colours, bool sideBySide)
{
    IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(width, height), 32));
    const int32_t count = int32_t(colours.size());
    // Needs at least one pixel for each colour, since a band of 0 would be divided by below.
    const int32_t band = (sideBySide ? width : height) / count;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // The limit gives pixels left over by the division to the last colour: 32 rows in 3
            // bands of 10 would put row 31 into a fourth band.
            const uint32_t rgb = *(colours.begin() + std::min((sideBySide ? x : y) / band, count - 1));
            uint8_t* p = bitmap->getRow(y) + x * 4;
            // The bytes lie in the order blue, green, red, alpha, so the red of 0xRRGGBB goes to
            // the third.
            p[0] = uint8_t(rgb & 0xFF);
            p[1] = uint8_t((rgb >> 8) & 0xFF);
            p[2] = uint8_t((rgb >> 16) & 0xFF);
            p[3] = 255;
        }
    // The loop writes straight into the rows, which the bitmap cannot notice, so it has to be told
    // once the pixels are complete.
    bitmap->markModified();
    return bitmap;
}

class DisplayTest : public ControllerTest
{
protected:
    ~DisplayTest() override
    {
        if (window)
            window->release();
    }
    // Puts the control into a new window, which then owns it, and returns it with its own type so
    // that a test can call its methods. A window already open is not released here; a test that
    // opens several has to do that between the calls.
    template <class T>
    T* open(T* control)
    {
        window = new UWindow(URect(100, 100, 220, 240), ConstString("displays"));
        window->addView(control);
        EXPECT_TRUE(window->open());
        return control;
    }
    void paint()
    {
        controller().flushDeferred();
        painttest::repaint(window);
    }
    uint32_t pixel(int32_t x, int32_t y) const { return painttest::windowPixel(window, x, y); }

    UWindow* window = nullptr;
};

} // namespace

TEST_F(DisplayTest, ABitmapDisplayShowsTheValuesFrameOfAStackedOrSideBySideStrip)
{
    struct Case
    {
        bool sideBySide;
        int32_t value;
        uint32_t expected;
    };
    // Each strip holds three frames of 10 pixels. Value 1 of the stacked one shows rows 10 to 19,
    // the green band; value 2 of the other shows columns 20 to 29, the blue one.
    const Case cases[] = {{false, 0, 0xFF0000}, {false, 1, 0x00FF00}, {false, 2, 0x0000FF},
                          {true, 0, 0xFF0000}, {true, 2, 0x0000FF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        IPtr<UDIBitmap> strip = c.sideBySide ? bands(30, 10, {0xFF0000, 0x00FF00, 0x0000FF}, true)
                                             : bands(10, 30, {0xFF0000, 0x00FF00, 0x0000FF}, false);
        IPtr<UIntValue> value = IPtr<UIntValue>::adopt(new UIntValue(0, 2));
        value->setValue(c.value);
        open(new UBitmapDisplay(URect(0, 0, 10, 10), value.get(), strip.get(),
                                c.sideBySide ? UBitmapDisplay::kHorizontal : 0u, nullptr, nullptr));
        paint();
        // Opposite corners are read, so a frame cut at the wrong place would bring in a
        // neighbour's colour at one of them.
        EXPECT_EQ(pixel(0, 0), c.expected);
        EXPECT_EQ(pixel(9, 9), c.expected);
        window->release();
        // Cleared because the fixture's destructor would otherwise release the last window a
        // second time.
        window = nullptr;
    }
}

TEST_F(DisplayTest, TheOnOverlayIsCentredAndMovedByTheOffsetAndTheOffOneShowsAtZero)
{
    // Two frames of 20 x 20: red for value 0 and green for value 1, which tells the frame apart
    // from the overlays, white for on and blue for off.
    IPtr<UDIBitmap> strip = bands(20, 40, {0xFF0000, 0x00FF00}, false);
    IPtr<UDIBitmap> on = bands(4, 4, {0xFFFFFF}, false);
    IPtr<UDIBitmap> off = bands(6, 6, {0x0000FF}, false);
    IPtr<UIntValue> value = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    value->setValue(1);
    UBitmapDisplay* display =
        open(new UBitmapDisplay(URect(0, 0, 20, 20), value.get(), strip.get(), 0, off.get(), on.get()));
    paint();
    EXPECT_EQ(pixel(8, 8), 0xFFFFFFu) << "centred: 8..11";
    EXPECT_EQ(pixel(11, 11), 0xFFFFFFu);
    EXPECT_EQ(pixel(7, 8), 0x00FF00u);
    EXPECT_EQ(pixel(12, 8), 0x00FF00u);

    // The 4 x 4 overlay moves from 8, 8 to 12, 6. Its new first pixel is white, and 8, 10, which
    // it covered before, is green again.
    display->setOverlayOffset(UPoint(4, -2));
    paint();
    EXPECT_EQ(pixel(12, 6), 0xFFFFFFu);
    EXPECT_EQ(pixel(8, 10), 0x00FF00u);

    value->setValue(0);
    paint();
    // 7 + 4 and 7 - 2 put the overlay at columns 11 to 16 and rows 5 to 10, so the checks read two
    // opposite corners and the pixel just left of it.
    EXPECT_EQ(pixel(11, 5), 0x0000FFu) << "the off overlay, 6 x 6 centred at 7..12 and moved by 4, -2";
    EXPECT_EQ(pixel(16, 10), 0x0000FFu);
    EXPECT_EQ(pixel(10, 5), 0xFF0000u);
    EXPECT_EQ(pixel(0, 0), 0xFF0000u);

    display->setOnBitmap(nullptr);
    value->setValue(1);
    paint();
    EXPECT_EQ(pixel(11, 5), 0x0000FFu) << "without an on overlay the off one shows";
}

TEST_F(DisplayTest, AnInactiveDisplayIsDrawnDimmedOrNotAtAll)
{
    IPtr<UDIBitmap> strip = bands(10, 10, {0xFF0000}, false);
    // A range from 0 to 0 has one step, so the whole strip is the single frame.
    IPtr<UIntValue> value = IPtr<UIntValue>::adopt(new UIntValue(0, 0));
    open(new UBitmapDisplay(URect(0, 0, 10, 10), value.get(), strip.get(), UBitmapDisplay::kInactiveNoDraw, nullptr,
                            nullptr));
    paint();
    EXPECT_EQ(pixel(5, 5), 0xFF0000u);
    // Read beside the display, which is 10 pixels wide, so the expected colour is whatever the
    // window itself paints and need not be written down here.
    const uint32_t background = pixel(15, 5);
    value->setEnabled(false);
    paint();
    EXPECT_EQ(pixel(5, 5), background) << "nothing drawn while disabled";
}

TEST_F(DisplayTest, ADrawnScaleLightsWholeSegmentsAndItsPeak)
{
    IPtr<UIntValue> level = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    IPtr<UIntValue> peak = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    level->setValue(37);
    UDrawnScale* scale = open(new UDrawnScale(URect(0, 0, 20, 100), level.get(), peak.get(), UDrawnScale::kVertical));
    // The level is cut down to whole segments: 37 pixels hold three of 10, so the bar covers rows
    // 70 to 99.
    scale->setSegmentSize(10);
    paint();
    EXPECT_EQ(pixel(10, 99), kLitGreen);
    EXPECT_EQ(pixel(10, 70), kLitGreen) << "37 rounds down to 30 pixels";
    EXPECT_EQ(pixel(10, 69), 0x000000u);
    // For a vertical scale the position is the row of the bar's top edge, counted from the top:
    // 100 - 30.
    EXPECT_EQ(scale->getLevelPosition(), 70);

    // 55 also rounds down, to 50 pixels. The peak lights one segment below that height, apart from
    // the bar, and leaves the rows from 60 to 69 dark.
    peak->setValue(55);
    paint();
    EXPECT_EQ(pixel(10, 50), kLitGreen) << "the peak segment 50..59";
    EXPECT_EQ(pixel(10, 59), kLitGreen);
    EXPECT_EQ(pixel(10, 49), 0x000000u);
    EXPECT_EQ(pixel(10, 60), 0x000000u);
    // The remembered peak is the value's own level, not the one rounded to segments.
    EXPECT_FLOAT_EQ(scale->getLastPeakLevel(), 0.55f);

    IPtr<UIntValue> across = IPtr<UIntValue>::adopt(new UIntValue(0, 10));
    across->setValue(5);
    auto* horizontal = new UDrawnScale(URect(30, 0, 70, 10), across.get(), 0);
    window->addView(horizontal);
    paint();
    EXPECT_EQ(pixel(30, 5), kLitGreen);
    EXPECT_EQ(pixel(49, 5), kLitGreen);
    EXPECT_EQ(pixel(50, 5), 0x000000u);
    // Half of the 40 pixels, counted from the scale's left edge; in the window the bar ends at 50.
    EXPECT_EQ(horizontal->getLevelPosition(), 20);
}

TEST_F(DisplayTest, APeakValueThatGoesIsForgotten)
{
    IPtr<UIntValue> level = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    auto* peak = new UIntValue(0, 100);
    UDrawnScale* scale = open(new UDrawnScale(URect(0, 0, 20, 100), level.get(), peak, UDrawnScale::kVertical));
    EXPECT_EQ(scale->getPeakValue(), peak);
    // The message is sent by hand while the peak is still alive, so it alone has to make the scale
    // drop its pointer. Only then is the value released, and the paint that follows must manage
    // without it.
    scale->onChanged(peak, kMsgDestroyed);
    EXPECT_EQ(scale->getPeakValue(), nullptr);
    peak->release();
    paint();
    EXPECT_EQ(pixel(10, 0), 0x000000u);
}

TEST_F(DisplayTest, ABitmapScaleCopiesItsLitAndUnlitPartsFromTheTwoBitmaps)
{
    IPtr<UDIBitmap> lit = bands(20, 100, {0xFF0000}, false);
    IPtr<UDIBitmap> unlit = bands(20, 200, {0x00FF00, 0x0000FF}, false);
    IPtr<UIntValue> level = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    level->setValue(50);
    // The offset says where the unlit part is taken from: row 49 of the scale comes from row 149
    // of the bitmap, in its blue half. Without the offset it would be green.
    UBitmapScale* scale = open(new UBitmapScale(URect(0, 0, 20, 100), level.get(), UDrawnScale::kVertical, lit.get(),
                                                unlit.get(), UPoint(0, 100)));
    paint();
    EXPECT_EQ(pixel(10, 99), 0xFF0000u);
    EXPECT_EQ(pixel(10, 50), 0xFF0000u);
    EXPECT_EQ(pixel(10, 49), 0x0000FFu) << "the unlit part from 100 pixels down the unlit bitmap";
    EXPECT_EQ(pixel(10, 0), 0x0000FFu);
    EXPECT_EQ(scale->getLevelPosition(), 50);
    EXPECT_TRUE(scale->isTypeOf("UDrawnScale"));
}

// Offsets from a skin far outside the bitmaps show nothing of them: the scale's unlit part and
// the display's overlay.
TEST_F(DisplayTest, OffsetsFarOutsideTheBitmapsShowNothingOfThem)
{
    // So close to the largest int32_t that adding 11 pixels already leaves the range. The controls
    // have to work out what is visible without such a sum wrapping round into the bitmap.
    constexpr int32_t kFar = std::numeric_limits<int32_t>::max() - 10;
    IPtr<UDIBitmap> lit = bands(20, 100, {0xFF0000}, false);
    IPtr<UDIBitmap> unlit = bands(20, 200, {0x00FF00, 0x0000FF}, false);
    IPtr<UIntValue> level = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    level->setValue(50);
    open(new UBitmapScale(URect(0, 0, 20, 100), level.get(), UDrawnScale::kVertical, lit.get(), unlit.get(),
                          UPoint(0, kFar)));
    IPtr<UDIBitmap> strip = bands(10, 10, {0x101010}, false);
    IPtr<UDIBitmap> off = bands(6, 6, {0xFFFF00}, false);
    auto* display = new UBitmapDisplay(URect(40, 0, 50, 10), level.get(), strip.get(), 0, off.get(), nullptr);
    display->setOverlayOffset(UPoint(kFar, kFar));
    window->addView(display);
    paint();
    EXPECT_EQ(pixel(10, 99), 0xFF0000u) << "the lit part";
    // Neither colour of the unlit bitmap may appear; what the scale shows there instead is left
    // open.
    EXPECT_NE(pixel(10, 20), 0x00FF00u);
    EXPECT_NE(pixel(10, 20), 0x0000FFu);
    EXPECT_EQ(pixel(45, 5), 0x101010u) << "the strip without the overlay";
}

TEST_F(DisplayTest, AValueRangeWiderThanTheStripDrawsItsFirstFrameWithoutOverflow)
{
    IPtr<UDIBitmap> strip = bands(10, 20, {0xFF0000, 0x00FF00}, false);
    // The range has 4000000001 steps, and the value lies 3900000000 above the minimum. Neither
    // number fits into int32_t, so frame height and frame index need wider arithmetic.
    IPtr<UIntValue> value = IPtr<UIntValue>::adopt(new UIntValue(-2000000000, 2000000000));
    value->setValue(1900000000);
    open(new UBitmapDisplay(URect(0, 0, 10, 10), value.get(), strip.get(), 0, nullptr, nullptr));
    paint();
    EXPECT_EQ(pixel(5, 5), 0xFF0000u) << "more steps than pixels: every frame is 0 pixels high";
}

TEST(UDrawnScale, MousePointsMapToPositionsByDirectionAndKind)
{
    struct Case
    {
        uint32_t style;
        int32_t x, y;
        int32_t expected;
    };
    // Positions count from the minimum. A vertical scale measures from the bottom, so y = 75 gives
    // 100 - 75 = 25, while a horizontal one takes x as it is. The far edge, 100 on a scale of 100
    // pixels, is still a valid point and reaches the end of the range.
    const Case cases[] = {
        {UDrawnScale::kVertical, 5, 0, 100},  {UDrawnScale::kVertical, 5, 100, 0},
        {UDrawnScale::kVertical, 5, 75, 25},  {0, 0, 5, 0},
        {0, 100, 5, 100},                     {0, 24, 5, 24},
    };
    IPtr<UIntValue> value = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << " " << c.x << "," << c.y);
        IPtr<UDrawnScale> scale = IPtr<UDrawnScale>::adopt(new UDrawnScale(URect(0, 0, 100, 100), value.get(), c.style));
        EXPECT_EQ(scale->positionAt(UPoint(c.x, c.y)), c.expected);
    }
    // A range that 32 bits cannot multiply by a pixel distance.
    IPtr<UIntValue> wide = IPtr<UIntValue>::adopt(new UIntValue(0, 2000000000));
    IPtr<UDrawnScale> tall = IPtr<UDrawnScale>::adopt(new UDrawnScale(URect(0, 0, 10, 100), wide.get(), UDrawnScale::kVertical));
    // 50 pixels times 2000000000 is 100000000000, which only a 64-bit product holds; divided by
    // the height of 100 it gives half the range.
    EXPECT_EQ(tall->positionAt(UPoint(5, 50)), 1000000000);
    EXPECT_EQ(tall->positionAt(UPoint(5, 0)), 2000000000);
}

TEST_F(DisplayTest, AnEditableScaleTakesTheClickedLevelAndShiftMovesATenth)
{
    IPtr<UIntValue> value = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    value->setValue(10);
    UDrawnScale* fixed = open(new UDrawnScale(URect(0, 0, 20, 100), value.get(), UDrawnScale::kVertical));
    // The click is reported as handled even though kEditable is missing, so the return value does
    // not tell whether anything was edited.
    EXPECT_TRUE(fixed->mouseDown(UPoint(5, 20)));
    EXPECT_EQ(value->getValue(), 10) << "not editable: the click is taken and ignored";

    // setStyle replaces the whole style, so kVertical has to be given again or the scale would
    // turn horizontal.
    fixed->setStyle(UDrawnScale::kVertical | UDrawnScale::kEditable);
    EXPECT_TRUE(fixed->isEditable(UPoint(0, 0)));
    EXPECT_TRUE(fixed->mouseDown(UPoint(5, 20)));
    EXPECT_EQ(value->getValue(), 80);

    controller().setModifiers(UModifier::kShift);
    // Row 80 stands for 20. With Shift the value goes only a tenth of the way there from its
    // present 80.
    EXPECT_TRUE(fixed->mouseDown(UPoint(5, 80)));
    EXPECT_EQ(value->getValue(), 74) << "80 + (20 - 80) / 10";
    // Put back so that the next click is a plain one.
    controller().setModifiers(0);

    value->setEnabled(false);
    // On an enabled value this click at the top would set 100, so the unchanged 74 shows that a
    // disabled value is not edited.
    EXPECT_TRUE(fixed->mouseDown(UPoint(5, 0)));
    EXPECT_EQ(value->getValue(), 74);
}

// A value over all of int32 is edited across its whole range: a click at the top reaches the
// maximum, one at the bottom the minimum, and Shift moves a tenth from where it was.
TEST_F(DisplayTest, AnEditableScaleOverAFullIntegerRangeReachesBothEnds)
{
    constexpr int32_t kLowest = std::numeric_limits<int32_t>::min();
    constexpr int32_t kHighest = std::numeric_limits<int32_t>::max();
    IPtr<UIntValue> value = IPtr<UIntValue>::adopt(new UIntValue(kLowest, kHighest));
    value->setValue(0);
    UDrawnScale* scale =
        open(new UDrawnScale(URect(0, 0, 20, 100), value.get(), UDrawnScale::kVertical | UDrawnScale::kEditable));
    // The position is the distance from the minimum, here 4294967295. One operand is widened
    // before the subtraction, which would overflow in int32_t.
    EXPECT_EQ(scale->positionAt(UPoint(5, 0)), int64_t(kHighest) - kLowest);
    EXPECT_TRUE(scale->mouseDown(UPoint(5, 0)));
    EXPECT_EQ(value->getValue(), kHighest);
    EXPECT_TRUE(scale->mouseDown(UPoint(5, 100)));
    EXPECT_EQ(value->getValue(), kLowest);
    // A point outside the scale is limited to the nearest end, so a drag may leave the control
    // without running past the range.
    EXPECT_TRUE(scale->mouseDown(UPoint(5, -400)));
    EXPECT_EQ(value->getValue(), kHighest) << "far above the top";
    controller().setModifiers(UModifier::kShift);
    // The middle lies at position 2147483647 and the value at 4294967295. A tenth of the
    // difference of -2147483648 is -214748364 after the fraction is cut off.
    EXPECT_TRUE(scale->mouseDown(UPoint(5, 50)));
    EXPECT_EQ(value->getValue(), kHighest - 214748364) << "a tenth of the way from the top to the middle";
    controller().setModifiers(0);
}

using ScaleDragTest = controltest::ControlTest;

// A value bound to an editable scale while it is dragged ends the drag: the value the drag began
// on ends its edit, and the new one is neither moved nor given an edit it never began.
TEST_F(ScaleDragTest, AValueBoundDuringADragEndsTheDragOnTheValueItBeganOn)
{
    IPtr<UIntValue> first = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    IPtr<UIntValue> second = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    first->setAutomatable(true);
    second->setAutomatable(true);
    // The moves during the drag stand for 10 and 30, so a second value moved by either of them
    // would no longer be 50.
    second->setValue(50);
    auto* scale = new UDrawnScale(URect(0, 0, 20, 100), first.get(), UDrawnScale::kVertical | UDrawnScale::kEditable);
    show(scale);
    bool editingWhileHeld = false;
    // The press at row 20 sets 80, and the steps then run in order while the button is held: note
    // whether the first value is being edited, bind the second, and move twice. The edit state has
    // to be read inside a step because the edit is over by the time press returns.
    press(scale, UPoint(5, 20),
          {[&] { editingWhileHeld = first->isEditing(); }, [&] { scale->setValue(second.get()); },
           moveTo(scale, UPoint(5, 90)), moveTo(scale, UPoint(5, 70))});
    EXPECT_TRUE(editingWhileHeld);
    EXPECT_EQ(first->getValue(), 80) << "the drag's level before the new value came";
    EXPECT_FALSE(first->isEditing()) << "the edit the drag began is over";
    EXPECT_EQ(second->getValue(), 50);
    EXPECT_FALSE(second->isEditing());
}

TEST(UBitmapDisplay, TheWheelIsSwallowedWithoutAChange)
{
    IPtr<UIntValue> value = IPtr<UIntValue>::adopt(new UIntValue(0, 10));
    value->setValue(4);
    // No strip and no window are needed, since the test sends a message and paints nothing.
    IPtr<UBitmapDisplay> display =
        IPtr<UBitmapDisplay>::adopt(new UBitmapDisplay(URect(0, 0, 10, 10), value.get(), nullptr, 0, nullptr, nullptr));
    IPtr<UDrawnScale> scale = IPtr<UDrawnScale>::adopt(new UDrawnScale(URect(0, 0, 10, 10), value.get(), 0));
    FMessage wheel("Wheel");
    wheel.setInt("Axis", 1);
    wheel.setInt("Distance", 3);
    // Both controls report the wheel as handled, and the value they share must still be 4 after
    // the two of them.
    EXPECT_EQ(display->notify(&wheel), 1);
    EXPECT_EQ(scale->notify(&wheel), 1);
    EXPECT_EQ(value->getValue(), 4);
    EXPECT_FALSE(display->isEditable(UPoint(0, 0)));
}

} // namespace vorn
