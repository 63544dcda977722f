// Tests of the colour wheel and the lightness bar as a user drags them: margins from the cursor
// bitmaps, the wheel's centre and rim, the bar's bottom row, and what they draw.
#include "gui/controls/ucolorhslcontrols.h"

#include "gui/controls/tests/controltesting.h"
#include "gui/controls/usprite.h"
#include "gui/graphics/ucolor.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using controltest::ControlTest;
using controltest::makeBitmap;

// Binds a hue and saturation wheel and a lightness bar to one packed RGB value and checks that
// dragging either one keeps the parts of the colour the other one sets. Positions are reckoned
// from the margin a control reports, since it depends on the cursor bitmap. Expected colours take
// the same path through UColor's HSL conversion as the controls' results, so rounding does not
// upset the comparison. The wheel's odd size gives it an exact middle pixel, 20 in from either
// side.
constexpr int32_t kWheelSize = 41;

int32_t packed(int32_t hue, int32_t saturation, int32_t lightness)
{
    UColor colour;
    colour.setHSL(hue, saturation, lightness);
    return int32_t(colour.getRGB());
}

class ColorHslTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        value_ = IPtr<UIntValue>::adopt(new UIntValue(0, 0xFFFFFF));
        // Starts from a colour with clear hue and saturation and a middling lightness, so a part
        // that gets lost shows up.
        value_->setInt(packed(20, 200, 120));
        value_->setController(recorder_.get(), 1, false);
        // The pattern changes from pixel to pixel along both axes, so a wheel drawn one step off
        // in x or y does not match.
        wheel_ = makeBitmap(kWheelSize, kWheelSize, [](int32_t x, int32_t y) { return uint32_t(0x010203 * ((x + y) % 50)); });
    }
    void TearDown() override
    {
        value_->setController(nullptr, 0, false);
        ControlTest::TearDown();
    }

    IPtr<UIntValue> value_;
    // Created with the fixture, so it already exists when SetUp makes it the controller.
    IPtr<controltest::EditRecorder> recorder_ = IPtr<controltest::EditRecorder>::adopt(new controltest::EditRecorder());
    IPtr<UDIBitmap> wheel_;
};

TEST_F(ColorHslTest, MarginsFollowTheCursorBitmaps)
{
    auto wide = makeBitmap(15, 15, [](int32_t, int32_t) { return 0xFFFFFFu; });
    auto tall = makeBitmap(9, 20, [](int32_t, int32_t) { return 0xFFFFFFu; });
    auto withCursor = IPtr<UColorHueSatControl>::adopt(new UColorHueSatControl(URect(5, 6, 10, 10), value_, wheel_, wide));
    auto plain = IPtr<UColorHueSatControl>::adopt(new UColorHueSatControl(URect(5, 6, 10, 10), value_, wheel_, nullptr));
    // Half the cursor's width, 15 / 2 = 7; without a cursor bitmap the margin is 6.
    EXPECT_EQ(withCursor->getMargin(), 7);
    EXPECT_EQ(plain->getMargin(), 6);
    // The size passed in is ignored: the wheel's 41 pixels plus a margin of 7 on both sides make
    // 55.
    EXPECT_EQ(withCursor->getFrameRect(), URect(5, 6, 5 + kWheelSize + 14, 6 + kWheelSize + 14));
    auto bar = IPtr<UColorLumControl>::adopt(new UColorLumControl(URect(0, 0, 30, 100), value_, tall));
    auto plainBar = IPtr<UColorLumControl>::adopt(new UColorLumControl(URect(0, 0, 30, 100), value_, nullptr));
    // For the bar the cursor's height counts: 20 / 2 = 10.
    EXPECT_EQ(bar->getMargin(), 10);
    EXPECT_EQ(plainBar->getMargin(), 1);
    EXPECT_EQ(bar->getFrameRect(), URect(0, 0, 9, 100)) << "the bar takes the cursor's width";
    EXPECT_EQ(plainBar->getFrameRect().getWidth(), 30);
}

TEST_F(ColorHslTest, WheelGeometryPutsHueZeroAboveAndAQuarterTurnLeft)
{
    auto wheel = IPtr<UColorHueSatControl>::adopt(new UColorHueSatControl(URect(0, 0, 1, 1), value_, wheel_, nullptr));
    const int32_t m = wheel->getMargin();
    const int32_t centre = m + kWheelSize / 2;
    EXPECT_EQ(wheel->pointFromHueSat(0, 255), UPoint(centre, m));
    // Hue runs from 0 to 255, so 64 is a quarter turn; it lies level with the centre and to its
    // left.
    EXPECT_EQ(wheel->pointFromHueSat(64, 255).y, centre);
    EXPECT_LT(wheel->pointFromHueSat(64, 255).x, centre - kWheelSize / 2 + 2);
    int32_t hue = -1;
    int32_t saturation = -1;
    EXPECT_TRUE(wheel->hueSatFromPoint(UPoint(centre, centre), hue, saturation));
    // The centre has no direction, so a fixed hue of 191 goes with saturation 0.
    EXPECT_EQ(hue, 191);
    EXPECT_EQ(saturation, 0);
    // Outside the wheel the result is false, yet both outputs are still set: the hue of the
    // direction and full saturation. The drag relies on this.
    EXPECT_FALSE(wheel->hueSatFromPoint(UPoint(centre, centre + 100), hue, saturation));
    EXPECT_EQ(hue, 127);
    EXPECT_EQ(saturation, 255);
}

TEST_F(ColorHslTest, PressOnTheCentreGivesGreyAndADragOutsideStaysOnTheRim)
{
    auto* wheel = new UColorHueSatControl(URect(20, 20, 21, 21), value_, wheel_, nullptr);
    show(wheel);
    const int32_t m = wheel->getMargin();
    const int32_t centre = m + kWheelSize / 2;
    int32_t hue = 0, saturation = 0, lightness = 0;
    // Reads the lightness before the press, because both expected colours must keep it.
    UColor(uint32_t(value_->getInt())).getHSL(hue, saturation, lightness);
    press(wheel, UPoint(centre, centre));
    EXPECT_EQ(value_->getInt(), packed(191, 0, lightness)) << "the first turn updates without a move";
    EXPECT_FALSE(recorder_->edits.empty()) << "set as a user edit";

    // The point is 200 left of the centre, far off the wheel. Reading back gives hue 63 there, one
    // less than the 64 that pointFromHueSat places on the left.
    press(wheel, UPoint(centre, centre), {moveTo(wheel, UPoint(centre - 200, centre))});
    EXPECT_EQ(value_->getInt(), packed(63, 255, lightness)) << "left of the centre, on the rim";
    ASSERT_NE(wheel->getCursor(), nullptr);
    const URect cursor = wheel->getCursor()->getRect();
    const UPoint rim = wheel->pointFromHueSat(63, 255);
    EXPECT_EQ((cursor.left + cursor.right) / 2, rim.x) << "the cursor stays on the rim";
    EXPECT_EQ((cursor.top + cursor.bottom) / 2, rim.y);
}

TEST_F(ColorHslTest, DraggingTheBarToTheBottomKeepsLightnessAboveZero)
{
    auto* bar = new UColorLumControl(URect(150, 20, 170, 120), value_, nullptr);
    show(bar);
    int32_t hue = 0, saturation = 0, lightness = 0;
    UColor(uint32_t(value_->getInt())).getHSL(hue, saturation, lightness);
    // Row 500 is far below the bar's 100 rows, and the lightness stops at 1: at 0 the packed
    // colour would be black, with no hue left to read back.
    press(bar, UPoint(10, 50), {moveTo(bar, UPoint(10, 500))});
    EXPECT_EQ(value_->getInt(), packed(hue, saturation, 1));
    EXPECT_NE(value_->getInt(), 0) << "hue and saturation survive in the packed colour";
    EXPECT_EQ(bar->lumFromRow(bar->getMargin()), 252);
    EXPECT_EQ(bar->rowFromLum(255), 0);
    // With a margin of 1, lightness 0 lies on row 99, the last one.
    EXPECT_EQ(bar->rowFromLum(0), 100 - bar->getMargin());
}

TEST_F(ColorHslTest, TheWheelAndTheBarDrawTheirPixels)
{
    auto* wheel = new UColorHueSatControl(URect(10, 10, 11, 11), value_, wheel_, nullptr);
    auto* bar = new UColorLumControl(URect(150, 10, 170, 110), value_, nullptr);
    show(wheel);
    show(bar);
    window_->redraw();
    OsSurface& surface = window_->getNativeWindow()->surface();
    const int32_t m = wheel->getMargin();
    uint32_t expected = 0;
    ASSERT_TRUE(wheel_->getPixel(Point(3, 1), expected));
    // The wheel's pixel (3, 1) appears shifted by the control's position 10 and the margin. Its
    // pattern value is 4 * 0x010203 = 0x04080C.
    EXPECT_EQ(surface.pixelAt(10 + m + 3, 10 + m + 1) & 0xFFFFFFu, expected & 0xFFFFFFu);
    UColor top;
    int32_t hue = 0, saturation = 0, lightness = 0;
    UColor(uint32_t(value_->getInt())).getHSL(hue, saturation, lightness);
    // Row 5 of the bar is window row 15, as the bar starts at 10; row 95 is likewise 105.
    top.setHSL(hue, saturation, bar->lumFromRow(5));
    UColor bottom;
    bottom.setHSL(hue, saturation, bar->lumFromRow(95));
    EXPECT_EQ(surface.pixelAt(155, 15) & 0xFFFFFFu, top.getRGB());
    EXPECT_EQ(surface.pixelAt(155, 105) & 0xFFFFFFu, bottom.getRGB());
    EXPECT_NE(top.getRGB(), bottom.getRGB());
}

} // namespace
} // namespace vorn
