// Tests of the bitmap sliders: handle sizes, the split, tiled, scaled and segmented backgrounds
// and light strips in pixels, the veil of a disabled value, the ribbon's frame, handles chosen
// by selectors, the repaint of what lies behind, and a drag of a bitmap slider.
#include "gui/controls/ubitmapslider.h"

#include "gui/controls/tests/controltesting.h"
#include "gui/controls/ucontrolscheme.h"
#include "gui/controls/ufilmstrip.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"
#include "gui/values/unumericvalue.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

namespace vorn {
namespace {

using controltest::BackdropView;
using controltest::ControlTest;
using controltest::makeBitmap;

// The tests compare pixels for exact equality, so these three must stay different from one
// another.
constexpr uint32_t kUnlit = 0x0000C0u;
constexpr uint32_t kLit = 0xC00000u;
constexpr uint32_t kHandle = 0x00C000u;

// Builds a slider on a fresh value in the test window and reads back what was painted. Sliders
// placed at the window's origin have the same coordinates as the window, so pixel() can be given
// slider positions directly.
class BitmapSliderTest : public ControlTest
{
protected:
    uint32_t pixel(int32_t x, int32_t y) { return painttest::windowPixel(window_, x, y); }
    // A slider at the window's (0, 0) on a value 0 to 100 at start; the window holds it.
    template <class Slider, class... Args>
    Slider* place(int32_t start, Args&&... args)
    {
        // Must run before the slider is constructed. Tests pass value_ itself, which args holds by
        // reference, so the constructor sees the value assigned here. Passing value_.get() instead
        // would hand over the pointer from before this assignment.
        value_ = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
        value_->setImmediate(true);
        value_->setValue(start);
        auto* slider = new Slider(std::forward<Args>(args)...);
        show(slider);
        window_->redraw();
        return slider;
    }
    // The columns of row y from x0 to x1 (exclusive) that have the colour.
    int32_t countRow(int32_t y, int32_t x0, int32_t x1, uint32_t colour)
    {
        // Exact matches only; a blended or neighbouring colour counts as a miss. The result equals
        // x1 - x0 when the whole span has the colour.
        int32_t n = 0;
        for (int32_t x = x0; x < x1; ++x)
            n += pixel(x, y) == colour ? 1 : 0;
        return n;
    }

    IPtr<UIntValue> value_;
};

TEST_F(BitmapSliderTest, HandleSizeIsTheHandleBitmapsLengthOrRoomForTheValueText)
{
    IPtr<UDIBitmap> handle = makeBitmap(12, 20, [](int32_t, int32_t) { return kHandle; });
    auto vertical = IPtr<UBitmapSlider>::adopt(
        new UBitmapSlider(URect(0, 0, 20, 200), USlider::kVertical, nullptr, handle, nullptr, UPoint()));
    // The same 12 x 20 bitmap serves both directions: its height counts along a vertical slider,
    // its width along a horizontal one. Without a bitmap the size is 1.
    EXPECT_EQ(vertical->getHandleSize(), 20);
    auto horizontal = IPtr<UBitmapSlider>::adopt(
        new UBitmapSlider(URect(0, 0, 200, 20), USlider::kHorizontal, nullptr, handle, nullptr, UPoint()));
    EXPECT_EQ(horizontal->getHandleSize(), 12);
    auto none = IPtr<UBitmapSlider>::adopt(
        new UBitmapSlider(URect(0, 0, 200, 20), USlider::kHorizontal, nullptr, nullptr, nullptr, UPoint()));
    EXPECT_EQ(none->getHandleSize(), 1);
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    auto shown = IPtr<UBitmapSlider>::adopt(new UBitmapSlider(
        URect(0, 0, 200, 20), USlider::kHorizontal | UBitmapSlider::kShowValue, value, handle, nullptr, UPoint()));
    UFont font(getControlScheme(shown.get()).getFont(UScheme::kSmallDataFont));
    // With the value shown, the handle must hold the wider of the texts for the two ends of the
    // range, plus 12 pixels. The remainder by 8 is then added: a w of 30 would give 36.
    const int32_t w = std::max(getStringWidthWithFont(font, u"0"), getStringWidthWithFont(font, u"100")) + 12;
    EXPECT_EQ(shown->getHandleSize(), w + w % 8);
    EXPECT_EQ(shown->getStyle() & UBitmapSlider::kNoBackground, 0u);
}

TEST_F(BitmapSliderTest, SplitBackgroundLightsOneSideOfTheValue)
{
    // The upper half of the bitmap is the unlit picture and the lower half the lit one. The slider
    // is 10 high, so it shows one half or the other in each column.
    IPtr<UDIBitmap> background = makeBitmap(200, 20, [](int32_t, int32_t y) { return y < 10 ? kUnlit : kLit; });
    struct Case
    {
        uint32_t style;
        int32_t litFrom;
        int32_t litTo;
    };
    // Value 25 of 100 lies at column 50 of 200. The plain split lights what is before it and the
    // reversed one what is after it. The centred split runs between the value and the middle at
    // 100, reaching 3 columns further on both sides: 50 - 3 = 47 to 100 + 3 = 103.
    const Case cases[] = {
        {0, 0, 50},
        {UBitmapSlider::kSplitReversed, 50, 200},
        {UBitmapSlider::kSplitCentered, 47, 103},
    };
    for (const Case& c : cases) {
        UBitmapSlider* slider = place<UBitmapSlider>(25, URect(0, 0, 200, 10),
                                                     USlider::kHorizontal | UBitmapSlider::kSplit | c.style, value_,
                                                     nullptr, background, UPoint());
        EXPECT_EQ(countRow(5, c.litFrom, c.litTo, kLit), c.litTo - c.litFrom) << c.style;
        // Counting unlit columns over the full width shows that nothing outside the lit span is
        // lit and that no third colour appears. For the centred case that is 200 - 56 = 144.
        EXPECT_EQ(countRow(5, 0, 200, kUnlit), 200 - (c.litTo - c.litFrom)) << c.style;
        // The slider leaves the window before its reference is dropped, which also clears the spot
        // for the next case.
        window_->removeView(slider);
        slider->release();
    }
}

TEST_F(BitmapSliderTest, TiledBackgroundRepeatsItsMiddleBetweenTheCaps)
{
    // Row r of the background has the colour r, so each drawn row tells its source row.
    IPtr<UDIBitmap> background = makeBitmap(10, 60, [](int32_t, int32_t y) { return uint32_t(y + 1); });
    IPtr<UDIBitmap> handle = makeBitmap(10, 20, [](int32_t, int32_t) { return kHandle; });
    place<UBitmapSlider>(50, URect(0, 0, 10, 200), USlider::kVertical | UBitmapSlider::kTiled, value_, handle,
                         background, UPoint());
    // Source row for a drawn row. The first and last 10 rows are caps, taken from rows 0 to 9 and
    // 50 to 59; the 40 rows between them repeat. Row 55 gives 10 + 45 % 40 = 15, and row 190 gives
    // 50.
    auto expectedRow = [](int32_t y) -> int32_t {
        if (y < 10)
            return y;
        if (y >= 190)
            return 50 + (y - 190);
        return 10 + (y - 10) % 40;
    };
    int32_t wrong = 0;
    for (int32_t y = 0; y < 200; ++y) {
        // At value 50 the 20 high handle has (200 - 20) / 2 = 90 rows above it, so it covers rows
        // 90 to 109.
        if (y >= 90 && y < 110)
            continue; // the handle
        wrong += pixel(5, y) != uint32_t(expectedRow(y) + 1) ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(pixel(5, 100), kHandle);
}

TEST_F(BitmapSliderTest, SegmentsShowTheLitHalfUpToTheValue)
{
    IPtr<UDIBitmap> background = makeBitmap(100, 20, [](int32_t, int32_t y) { return y < 10 ? kUnlit : kLit; });
    place<UBitmapSlider>(30, URect(0, 0, 100, 10), USlider::kHorizontal | UBitmapSlider::kSegments, value_, nullptr,
                         background, UPoint());
    // Value 30 of 100 on a 100 wide slider puts the change from lit to unlit at column 30.
    EXPECT_EQ(countRow(5, 0, 30, kLit), 30);
    EXPECT_EQ(countRow(5, 30, 100, kUnlit), 70);
}

// The plain background comes from the offset's place in the bitmap; an offset from a skin far
// outside the bitmap shows nothing of it.
TEST_F(BitmapSliderTest, PlainBackgroundComesFromTheOffsetAndAFarOffsetShowsNothing)
{
    // The colour changes at column 50 of the bitmap. With an offset of 30 the slider's column 0
    // shows bitmap column 30, so the change appears at 50 - 30 = 20.
    IPtr<UDIBitmap> background = makeBitmap(100, 20, [](int32_t x, int32_t) { return x < 50 ? kUnlit : kLit; });
    place<UBitmapSlider>(0, URect(0, 0, 40, 10), USlider::kHorizontal, value_, nullptr, background, UPoint(30, 0));
    EXPECT_EQ(countRow(5, 0, 20, kUnlit), 20);
    EXPECT_EQ(countRow(5, 20, 40, kLit), 20);
    // The offset plus the slider's width of 40 exceeds the int32_t range, so a source rectangle
    // computed by plain addition would overflow. The slider sits at y = 50, clear of the first
    // one, whose colours would otherwise be counted.
    auto* far = new UBitmapSlider(URect(0, 50, 40, 60), USlider::kHorizontal, value_, nullptr, background,
                                  UPoint(std::numeric_limits<int32_t>::max() - 10, 0));
    show(far);
    window_->redraw();
    EXPECT_EQ(countRow(55, 0, 40, kUnlit) + countRow(55, 0, 40, kLit), 0);
}

TEST_F(BitmapSliderTest, LightStripRunsFromTheStartToTheHandle)
{
    IPtr<UDIBitmap> background = makeBitmap(100, 20, [](int32_t, int32_t) { return kUnlit; });
    // Built by hand instead of through place(), because the strip colour and the value are set
    // between construction and showing.
    UBitmapSlider* slider = new UBitmapSlider(URect(0, 0, 100, 20), USlider::kHorizontal | UBitmapSlider::kLightStripLinear,
                                              nullptr, nullptr, background, UPoint());
    slider->setStripColor(UColor(kLit));
    value_ = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    value_->setImmediate(true);
    value_->setValue(50);
    slider->setValue(value_);
    show(slider);
    window_->redraw();
    URect handle;
    // 0.5 is the normalized position of value 50 in 0 to 100. Asking the slider for the rectangle
    // keeps the test independent of how wide the handle is without a bitmap.
    slider->computeHandleRect(handle, 0.5f, nullptr);
    EXPECT_EQ(countRow(10, 0, handle.left, kLit), handle.left);
    EXPECT_EQ(countRow(10, handle.left, 100, kLit), 0);
    EXPECT_EQ(pixel(10, 1), kUnlit) << "inset by 2 at the top";
    EXPECT_EQ(pixel(10, 2), kLit);
}

TEST_F(BitmapSliderTest, DisabledValueDarkensTheBackgroundAndHidesTheHandle)
{
    IPtr<UDIBitmap> background = makeBitmap(100, 20, [](int32_t, int32_t) { return 0xFFFFFFu; });
    IPtr<UDIBitmap> handle = makeBitmap(10, 20, [](int32_t, int32_t) { return kHandle; });
    place<UBitmapSlider>(0, URect(0, 0, 100, 20), USlider::kHorizontal | UBitmapSlider::kScale, value_, handle,
                         background, UPoint());
    EXPECT_EQ(pixel(5, 10), kHandle);
    value_->enable(false);
    window_->redraw();
    const uint32_t veiled = pixel(50, 10);
    // Checks the three colour bytes in turn. White has to be darkened to roughly between half and
    // two thirds; the range leaves room for rounding and small changes of the veil.
    for (int shift : {0, 8, 16}) {
        const uint32_t channel = (veiled >> shift) & 0xFF;
        EXPECT_GT(channel, 0x80u) << shift;
        EXPECT_LT(channel, 0xB0u) << shift;
    }
    // The background is uniformly white, so equal colours here and at column 50 mean that no
    // handle was painted on top.
    EXPECT_EQ(pixel(5, 10), veiled) << "no handle";
}

TEST_F(BitmapSliderTest, MovingHandleOverNoBackgroundLeavesTheParentBehind)
{
    auto* backdrop = new BackdropView(URect(0, 0, 300, 200));
    show(backdrop);
    IPtr<UDIBitmap> handle = makeBitmap(10, 20, [](int32_t, int32_t) { return kHandle; });
    value_ = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    value_->setImmediate(true);
    // Its parent is the backdrop, not the window, so what reappears behind the handle can be told
    // apart. The 10 wide handle covers window columns 10 to 19 at value 0 and 100 to 109 at value
    // 100.
    auto* slider = new UBitmapSlider(URect(10, 10, 110, 30), USlider::kHorizontal, value_, handle, nullptr, UPoint());
    backdrop->addView(slider);
    window_->redraw();
    EXPECT_EQ(pixel(15, 20), kHandle);
    // No redraw() follows: the change of the value alone has to bring about the repaint at both
    // the old and the new place of the handle.
    value_->setValue(100);
    EXPECT_EQ(pixel(15, 20), BackdropView::kBackdrop);
    EXPECT_EQ(pixel(105, 20), kHandle);
}

TEST_F(BitmapSliderTest, DragMovesTheValueAsAPlainSlider)
{
    IPtr<UDIBitmap> handle = makeBitmap(10, 20, [](int32_t, int32_t) { return kHandle; });
    // 110 wide less the 10 wide handle leaves 100 pixels of travel, one for each step of the
    // value. Pressing at the handle's centre, x = 5, and moving to 55 therefore gives 50.
    UBitmapSlider* slider = place<UBitmapSlider>(0, URect(0, 0, 110, 20), USlider::kHorizontal | USlider::kJump,
                                                 value_, handle, nullptr, UPoint());
    press(slider, UPoint(5, 10), {moveTo(slider, UPoint(55, 10))});
    EXPECT_EQ(value_->getInt(), 50);
    EXPECT_FALSE(value_->isEditing());
}

TEST_F(BitmapSliderTest, RibbonShowsTheFrameOfTheRepeatedPosition)
{
    // Five 10 x 10 frames side by side, frame f in colour f + 1.
    IPtr<UDIBitmap> strip = makeBitmap(50, 10, [](int32_t x, int32_t) { return uint32_t(x / 10 + 1); });
    auto ribbon = IPtr<UFilmStrip>::adopt(new UFilmStrip(strip, 5, 1, 0, 0));
    struct Case
    {
        int32_t repeats;
        int32_t value;
        uint32_t frame;
    };
    // 0.9 once: frame 4; four times: 0.6, frame 2.
    const Case cases[] = {{0, 90, 4}, {4, 90, 2}, {4, 30, 1}};
    // The last case wraps too: 0.3 four times is 1.2, which leaves position 0.2 and frame 1. A
    // repeat count of 0 acts like a single pass.
    for (const Case& c : cases) {
        URibbonSlider* slider =
            place<URibbonSlider>(c.value, URect(0, 0, 10, 10), USlider::kHorizontal, value_, ribbon, c.repeats, nullptr);
        EXPECT_EQ(pixel(5, 5), c.frame + 1) << c.repeats << " " << c.value;
        window_->removeView(slider);
        slider->release();
    }
    value_->setValue(30);
    auto four = IPtr<URibbonSlider>::adopt(new URibbonSlider(URect(0, 0, 10, 10), USlider::kHorizontal, value_, ribbon, 4, nullptr));
    // Needs no window or drawing. The tolerance is there because the fraction left of 1.2 is not
    // exact in floating point.
    EXPECT_NEAR(four->ribbonPosition(), 0.2f, 1e-5);
}

TEST_F(BitmapSliderTest, SelectorsChooseTheHandle)
{
    IPtr<UDIBitmap> first = makeBitmap(10, 20, [](int32_t, int32_t) { return 1u; });
    IPtr<UDIBitmap> second = makeBitmap(10, 20, [](int32_t, int32_t) { return 2u; });
    IPtr<UDIBitmap> third = makeBitmap(10, 20, [](int32_t, int32_t) { return 3u; });
    // The handle given to the constructor becomes entry 0, and added ones follow in order. A null
    // bitmap is not counted, so the entries end at index 2.
    auto slider = IPtr<UMultiHandleBitmapSlider>::adopt(new UMultiHandleBitmapSlider(
        URect(0, 0, 100, 20), USlider::kHorizontal, nullptr, first, nullptr, UPoint()));
    slider->addHandleBitmap(second);
    slider->addHandleBitmap(third);
    slider->addHandleBitmap(nullptr);
    EXPECT_EQ(slider->countHandles(), 3);
    auto a = IPtr<UIntValue>::adopt(new UIntValue(-5, 5));
    auto b = IPtr<UIntValue>::adopt(new UIntValue(-5, 5));
    auto c = IPtr<UIntValue>::adopt(new UIntValue(-5, 5));
    a->setImmediate(true);
    b->setImmediate(true);
    c->setImmediate(true);
    b->setValue(3);
    c->setValue(-1);
    slider->addSelector(a);
    EXPECT_EQ(slider->getHandleBitmap(), first.get()) << "one selector at 0: entry 0";
    slider->addSelector(b);
    slider->addSelector(c);
    // Selector i sets bit i when its value is above zero. Here a is 0 and c is -1, so only b's 3
    // counts: binary 010 is 2, the third bitmap. A negative value does not count as set.
    EXPECT_EQ(slider->computeHandleIndex(), 0b010);
    EXPECT_EQ(slider->getHandleBitmap(), third.get());
    a->setValue(1);
    EXPECT_EQ(slider->computeHandleIndex(), 0b011);
    EXPECT_EQ(slider->getHandleBitmap(), third.get()) << "index 3 has no bitmap: unchanged";
    // Clearing b leaves binary 001, an index with a bitmap again, so the handle changes after
    // having stayed put at index 3.
    b->setValue(0);
    EXPECT_EQ(slider->getHandleBitmap(), second.get());
}

TEST_F(BitmapSliderTest, VolumeSliderHasTheFixedStyle)
{
    auto slider = IPtr<UVolumeSlider>::adopt(new UVolumeSlider(URect(0, 0, 60, 12), nullptr));
    // Compares the whole style word, so a flag added to or dropped from the constructor's fixed
    // style fails here.
    EXPECT_EQ(slider->getStyle(), 0x1098u);
    EXPECT_TRUE(slider->isTypeOf("USlider"));
}

} // namespace
} // namespace vorn
