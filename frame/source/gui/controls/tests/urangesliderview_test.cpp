// Tests of the range slider view driven as a user drives it: the bar's frames in pixels, the
// wheel on the nearer end, dragging and widening the range, the jump of the nearer end, the
// "no-reverse" rule, disabled values and rebinding the ends.
#include "gui/controls/urangesliderview.h"

#include "collect/fmessage.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/controls/ubitmapslider.h"
#include "gui/controls/uslider.h"
#include "gui/graphics/udibitmap.h"
#include "gui/values/unumericvalue.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using controltest::ControlTest;

constexpr uint32_t kFrameColours[5] = {0x101010u, 0x202080u, 0x20A020u, 0xA02020u, 0x808020u};

class RangeSliderTest : public ControlTest
{
protected:
    // A horizontal view at the window's (0, 0), width by 20, on two values of 0..1000.
    URangeSliderView* place(uint32_t style, int32_t low, int32_t high, int32_t width = 200, bool withBar = true,
                            const UPoint& offset = UPoint(0, 0))
    {
        low_ = IPtr<UIntValue>::adopt(new UIntValue(0, 1000));
        high_ = IPtr<UIntValue>::adopt(new UIntValue(0, 1000));
        for (UIntValue* v : {low_.get(), high_.get()})
            v->setImmediate(true);
        low_->setValue(low);
        high_->setValue(high);
        IPtr<UDIBitmap> bar;
        if (withBar) {
            bar = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(width, -100), 32));
            for (int32_t y = 0; y < 100; ++y)
                for (int32_t x = 0; x < width; ++x)
                    bar->setPixel(Point(x, y), 0xFF000000u | kFrameColours[y / 20]);
        }
        auto* view = new URangeSliderView(URect(0, 0, width, 20), URangeSliderView::kHorizontal | style, low_, nullptr,
                                          bar, high_, nullptr, offset);
        show(view);
        window_->redraw();
        return view;
    }
    uint32_t pixel(int32_t x, int32_t y) { return painttest::windowPixel(window_, x, y); }

    IPtr<UIntValue> low_;
    IPtr<UIntValue> high_;
};

TEST_F(RangeSliderTest, BarShowsTrackRangeAndTrackInItsFrames)
{
    URangeSliderView* view = place(0, 250, 750);
    // The default handles (20 x 20) lie at 45..65 and 135..155.
    EXPECT_EQ(pixel(20, 10), kFrameColours[1]);
    EXPECT_EQ(pixel(100, 10), kFrameColours[2]);
    EXPECT_EQ(pixel(180, 10), kFrameColours[4]);
    low_->setValue(750);
    high_->setValue(250);
    window_->redraw();
    EXPECT_EQ(pixel(100, 10), kFrameColours[3]) << "crossed ends";
    EXPECT_TRUE(view->getLowSlider()->isTypeOf("UBitmapSlider"));
    EXPECT_NE(view->getLowSlider()->getStyle() & USlider::kMouseTransparent, 0u);
}

// An offset from a skin beyond the view leaves no room for the track: only the background shows.
TEST_F(RangeSliderTest, AnOffsetBeyondTheViewShowsOnlyTheBackground)
{
    const UPoint offsets[] = {UPoint(1 << 30, 0), UPoint(std::numeric_limits<int32_t>::max(), 0)};
    for (const UPoint& offset : offsets) {
        place(0, 250, 750, 200, true, offset);
        for (int32_t x : {20, 100, 180})
            EXPECT_EQ(pixel(x, 10), kFrameColours[0]) << offset.x << " at " << x;
        UView* shown = window_->getFirstSubView();
        window_->removeView(shown);
        shown->release();
    }
}

// A view a skin sizes too large for its default strip and handles: their sides stop at the ends
// of int32 and, too large for a bitmap, they are refused and left unpainted.
TEST(RangeSliderView, DefaultBitmapsOfAHugeViewAreRefused)
{
    const struct
    {
        uint32_t style;
        URect frame;
        int32_t barWidth;
    } cases[] = {
        {URangeSliderView::kVertical, URect(0, 0, 1 << 29, 20), INT32_MAX},
        {URangeSliderView::kHorizontal, URect(0, 0, 20, 1 << 29), 20},
    };
    for (const auto& c : cases) {
        auto low = IPtr<UIntValue>::adopt(new UIntValue(0, 1000));
        auto high = IPtr<UIntValue>::adopt(new UIntValue(0, 1000));
        auto view = IPtr<URangeSliderView>::adopt(
            new URangeSliderView(c.frame, c.style, low, nullptr, nullptr, high, nullptr, UPoint(0, 0)));
        ASSERT_NE(view->getBarBitmap(), nullptr);
        ASSERT_TRUE(view->getBarBitmap()->isTypeOf("UDIBitmap"));
        auto* bar = static_cast<UDIBitmap*>(view->getBarBitmap());
        EXPECT_FALSE(bar->hasPixels()) << c.style;
        EXPECT_EQ(bar->getWidth(), c.barWidth) << c.style;
    }
}

// Fitting a strip to the height of a view a skin sizes too large gives a strip too large for a
// bitmap: the given strip is kept.
TEST(RangeSliderView, AStripFittedToAHugeHeightKeepsTheGivenStrip)
{
    auto low = IPtr<UIntValue>::adopt(new UIntValue(0, 1000));
    auto high = IPtr<UIntValue>::adopt(new UIntValue(0, 1000));
    auto bar = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(20, -100), 32));
    auto view = IPtr<URangeSliderView>::adopt(
        new URangeSliderView(URect(0, 0, 20, 1 << 29), URangeSliderView::kHorizontal | URangeSliderView::kRespectHeight,
                             low, nullptr, bar, high, nullptr, UPoint(0, 0)));
    EXPECT_EQ(view->getBarBitmap(), bar.get());
}

TEST_F(RangeSliderTest, WheelMovesTheNearerEndTheOtherWay)
{
    URangeSliderView* view = place(0, 250, 750);
    display().injectWheel(toScreen(view, UPoint(180, 10)), 120);
    EXPECT_EQ(high_->getInt(), 740);
    EXPECT_EQ(low_->getInt(), 250);
    display().injectWheel(toScreen(view, UPoint(20, 10)), -120);
    EXPECT_EQ(low_->getInt(), 260);
    FMessage wheel("Wheel");
    wheel.setFloat("Distance", 1.0);
    low_->enable(false);
    EXPECT_EQ(view->getOverlay()->notify(&wheel), 1);
    EXPECT_EQ(low_->getInt(), 260);
    EXPECT_EQ(high_->getInt(), 740);
}

// The sideways wheel (a tilt wheel, a touchpad's sideways swipe) moves neither end: the slider
// reads the wheel's turns only.
TEST_F(RangeSliderTest, ASidewaysTurnMovesNoEnd)
{
    URangeSliderView* view = place(0, 250, 750);
    display().injectWheel(toScreen(view, UPoint(180, 10)), 120, OsMouseEventType::horizontalWheel);
    display().injectWheel(toScreen(view, UPoint(20, 10)), -120, OsMouseEventType::horizontalWheel);
    EXPECT_EQ(low_->getInt(), 250);
    EXPECT_EQ(high_->getInt(), 750);
}

TEST_F(RangeSliderTest, NoReverseKeepsCrossedEndsFromTheWheel)
{
    URangeSliderView* view = place(URangeSliderView::kNoReverse, 600, 400);
    display().injectWheel(toScreen(view, UPoint(180, 10)), 120);
    EXPECT_EQ(low_->getInt(), 600);
    EXPECT_EQ(high_->getInt(), 400);
}

TEST_F(RangeSliderTest, NearerEndIsOnTheMousesSideOfTheMidpoint)
{
    URangeSliderView* view = place(0, 200, 800);
    EXPECT_TRUE(view->isLowNearer(60.0f));
    EXPECT_FALSE(view->isLowNearer(140.0f));
    low_->setValue(800);
    high_->setValue(200);
    EXPECT_FALSE(view->isLowNearer(60.0f)) << "crossed: the high end lies on the left";
}

TEST_F(RangeSliderTest, DraggingInsideShiftsAndAcrossWidensTheRange)
{
    // Travel 200: width 220 minus the handle.
    URangeSliderView* view = place(0, 250, 750, 220);
    int32_t lowAfterShift = -1;
    int32_t highAfterShift = -1;
    press(view, UPoint(110, 10),
          {moveTo(view, UPoint(130, 10)), [&] {
               lowAfterShift = low_->getInt();
               highAfterShift = high_->getInt();
           },
           moveTo(view, UPoint(130, 50))});
    EXPECT_EQ(lowAfterShift, 350);
    EXPECT_EQ(highAfterShift, 850);
    EXPECT_EQ(low_->getInt(), 300) << "40 pixels down widen by 0.05 at each end";
    EXPECT_EQ(high_->getInt(), 900);
    EXPECT_FALSE(low_->isEditing());
    EXPECT_FALSE(high_->isEditing());
}

// A wheel turn during a drag of the range joins the drag's edits: each end's edit begins at the
// press and ends at the release, once each, and the drag goes on after the turn.
TEST_F(RangeSliderTest, AWheelTurnDuringADragLeavesTheDragsEditsOpen)
{
    URangeSliderView* view = place(0, 250, 750, 220);
    std::vector<IPtr<controltest::EditRecorder>> recorders;
    for (UIntValue* value : {low_.get(), high_.get()}) {
        value->setFlagBits(UValue::kWantsEditMessages, true);
        recorders.push_back(IPtr<controltest::EditRecorder>::adopt(new controltest::EditRecorder()));
        value->setController(recorders.back(), 1, false);
    }
    bool editingAfterTheTurn = false;
    press(view, UPoint(110, 10),
          {moveTo(view, UPoint(130, 10)), [&] {
               FMessage wheel("Wheel");
               wheel.setInt("Axis", 1);
               wheel.setFloat("Distance", 1.0);
               EXPECT_EQ(view->getOverlay()->notify(&wheel), 1);
               editingAfterTheTurn = low_->isEditing() && high_->isEditing();
           },
           moveTo(view, UPoint(140, 10))});
    EXPECT_TRUE(editingAfterTheTurn);
    for (const auto& recorder : recorders)
        EXPECT_EQ(recorder->messages, (std::vector<std::string>{"BeginEdit", "EndEdit"}));
    EXPECT_FALSE(low_->isEditing());
    EXPECT_FALSE(high_->isEditing());
}

TEST_F(RangeSliderTest, NoReverseNarrowingPastTheMiddleMeetsAtTheMean)
{
    URangeSliderView* view = place(URangeSliderView::kNoReverse, 350, 650, 220);
    // 140 pixels up narrow each end by 0.175: the ends would cross.
    press(view, UPoint(110, 10), {moveTo(view, UPoint(110, -130))});
    EXPECT_EQ(low_->getInt(), 500);
    EXPECT_EQ(high_->getInt(), 500);
}

TEST_F(RangeSliderTest, ClickBesideTheRangeJumpsTheNearerEndUnlessRelative)
{
    URangeSliderView* view = place(0, 250, 750, 220);
    press(view, UPoint(20, 10));
    EXPECT_EQ(low_->getInt(), 50);
    EXPECT_EQ(high_->getInt(), 750);
    view->removeView(view->getOverlay());
    view->getOverlay()->release();
    window_->removeView(view);
    view->release();
    URangeSliderView* relative = place(URangeSliderView::kRelative, 250, 750, 220);
    press(relative, UPoint(20, 10));
    EXPECT_EQ(low_->getInt(), 250) << "a relative range drags instead, and the mouse did not move";
}

// Binds the view to the other values at the first user edit of the low end, as an owner that
// follows the edited range to another object does.
class RebindAtFirstEdit : public CmObject
{
public:
    void onChanged(CmObject*, int32_t) override
    {
        if (view && low && high)
            view->setValues(std::exchange(low, nullptr), std::exchange(high, nullptr));
    }
    URangeSliderView* view = nullptr;
    UValue* low = nullptr;
    UValue* high = nullptr;
};

// A press whose own edit binds other values to the view goes on with none of them: a drag ends,
// the values it began on end their edits, and the new values keep theirs with no edit.
TEST_F(RangeSliderTest, APressWhoseEditBindsOtherValuesLeavesThemAlone)
{
    const struct
    {
        const char* what;
        UPoint at;
        int32_t low;
        int32_t high;
    } cases[] = {{"a drag inside the range", UPoint(110, 10), 350, 850},
                 {"a jump beside it", UPoint(20, 10), 50, 750}};
    for (const auto& c : cases) {
        URangeSliderView* view = place(0, 250, 750, 220);
        IPtr<UIntValue> low = low_;
        IPtr<UIntValue> high = high_;
        auto otherLow = IPtr<UIntValue>::adopt(new UIntValue(0, 1000));
        auto otherHigh = IPtr<UIntValue>::adopt(new UIntValue(0, 1000));
        otherLow->setValue(900);
        otherHigh->setValue(950);
        auto rebinding = IPtr<RebindAtFirstEdit>::adopt(new RebindAtFirstEdit());
        rebinding->view = view;
        rebinding->low = otherLow.get();
        rebinding->high = otherHigh.get();
        low->setController(rebinding.get(), 1, false);
        press(view, c.at, {moveTo(view, UPoint(c.at.x + 20, 10)), moveTo(view, UPoint(c.at.x + 60, 10))});
        low->setController(nullptr, 0, false);
        ASSERT_EQ(view->getLow(), otherLow.get()) << c.what;
        EXPECT_EQ(low->getInt(), c.low) << c.what << ": moved until the other values came";
        EXPECT_EQ(high->getInt(), c.high) << c.what;
        EXPECT_FALSE(low->isEditing()) << c.what;
        EXPECT_FALSE(high->isEditing()) << c.what;
        EXPECT_EQ(otherLow->getInt(), 900) << c.what;
        EXPECT_EQ(otherHigh->getInt(), 950) << c.what;
        EXPECT_FALSE(otherLow->isEditing()) << c.what;
        EXPECT_FALSE(otherHigh->isEditing()) << c.what;
        view->removeView(view->getOverlay());
        view->getOverlay()->release();
        window_->removeView(view);
        view->release();
    }
}

TEST_F(RangeSliderTest, DisabledValuesIgnoreClicks)
{
    URangeSliderView* view = place(0, 250, 750, 220);
    low_->enable(false);
    high_->enable(false);
    window_->redraw();
    press(view, UPoint(20, 10));
    EXPECT_EQ(low_->getInt(), 250);
    const uint32_t veiled = pixel(100, 10);
    EXPECT_NE(veiled, kFrameColours[2]) << "two disabled values veil the bar";
}

TEST_F(RangeSliderTest, SetValuesRebindsBothEnds)
{
    URangeSliderView* view = place(0, 250, 750);
    auto low = IPtr<UIntValue>::adopt(new UIntValue(0, 10));
    auto high = IPtr<UIntValue>::adopt(new UIntValue(0, 10));
    EXPECT_FALSE(view->setValues(low, nullptr));
    EXPECT_EQ(view->getLow(), low_.get());
    ASSERT_TRUE(view->setValues(low, high));
    EXPECT_EQ(view->getLow(), low.get());
    EXPECT_EQ(view->getLowSlider()->getValue(), low.get());
    EXPECT_EQ(view->getHighSlider()->getValue(), high.get());
    EXPECT_EQ(low_->getRefCount(), 1) << "the old value is released";
}

TEST_F(RangeSliderTest, DefaultBarAndHandleTakeTheViewsSize)
{
    URangeSliderView* view = place(0, 250, 750, 200, false);
    ASSERT_NE(view->getBarBitmap(), nullptr);
    EXPECT_EQ(view->getBarBitmap()->getWidth(), 200);
    EXPECT_EQ(view->getBarBitmap()->getHeight(), 100);
    EXPECT_EQ(view->getLowSlider()->getHandleSize(), 20);
}

TEST_F(RangeSliderTest, RespectWidthFitsTheBarInThreePieces)
{
    auto bar = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(50, -100), 32));
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 50; ++x)
            bar->setPixel(Point(x, y), 0xFF000000u | uint32_t(x + 1));
    low_ = IPtr<UIntValue>::adopt(new UIntValue(0, 1000));
    high_ = IPtr<UIntValue>::adopt(new UIntValue(0, 1000));
    auto view = IPtr<URangeSliderView>::adopt(new URangeSliderView(
        URect(0, 0, 200, 20), URangeSliderView::kHorizontal | URangeSliderView::kRespectWidth, low_, nullptr, bar, high_,
        nullptr, UPoint(0, 0)));
    auto* fitted = static_cast<UDIBitmap*>(view->getBarBitmap());
    ASSERT_EQ(fitted->getWidth(), 200);
    EXPECT_EQ(fitted->getHeight(), 100);
    // Caps of 16 columns, the 18-column middle repeated.
    const struct
    {
        int32_t x;
        uint32_t sourceColumn;
    } cases[] = {{0, 0}, {15, 15}, {16, 16}, {33, 33}, {34, 16}, {199, 49}, {184, 34}};
    for (const auto& c : cases) {
        uint32_t value = 0;
        ASSERT_TRUE(fitted->getPixel(Point(c.x, 5), value));
        EXPECT_EQ(value & 0xFFFFFFu, c.sourceColumn + 1) << c.x;
    }
}

} // namespace
} // namespace vorn
