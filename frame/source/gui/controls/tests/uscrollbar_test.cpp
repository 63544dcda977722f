// Tests of the scroll bar: its thickness from the scheme, the steps of its scroll value, the
// wheel, and a user dragging the thumb, clicking and holding the arrows of the native bar.
#include "gui/controls/uscrollbar.h"

#include "collect/fmessage.h"
#include "gui/app/ueventloop.h"
#include "gui/os/win/msscrollbar.h"
#include "gui/os/win/tests/nativecontroltesting.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "gui/view/uscrollvalue.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vorn {

namespace {

using nativetest::NativeControlTest;

// Reads the bar width from the current scheme. The tests measure against this result instead of a
// fixed number, so they hold for any width the scheme chooses.
int32_t schemeWidth()
{
    return UDelegatingScheme::getCurrent(UDelegatingScheme::getDefaultScheme())->getMetric(UScheme::kScrollBarWidth);
}

// A scroll value over 0..maximum at the position, with a visible size of 20, line step 3 and
// page step 18.
UScrollValue* makeScrollValue(int32_t maximum, int32_t position)
{
    // The caller gets the reference from new and must release it once a bar has taken the value.
    auto* value = new UScrollValue;
    value->setVisibleSize(20);
    value->setMax(maximum);
    value->setLineStep(3);
    value->setPageStep(18);
    // The position follows the maximum, so that it is set against the final range.
    value->setInt(position);
    // Immediate changes reach the bar without a flush of deferred reports, so a test can read the
    // native bar right after setInt.
    value->setImmediate(true);
    return value;
}

// Sends one wheel message straight to the bar. Axis 1 is the vertical wheel and 2 the horizontal
// one; a positive distance lowers the value of a vertical bar and raises that of a horizontal one.
// The result is 1 even when the value does not move.
int64_t wheel(UScrollBar* bar, int64_t axis, double distance)
{
    FMessage message("Wheel");
    message.setInt("Axis", axis);
    message.setFloat("Distance", distance);
    return bar->notify(&message);
}

TEST(UScrollBar, ThicknessBecomesTheSchemesScrollBarWidth)
{
    const int32_t width = schemeWidth();
    ASSERT_GT(width, 0);
    // Both bars get the same 200 by 50 rectangle. Only the size across the bar is replaced: the
    // vertical one keeps its height of 50, the horizontal one its length of 200, and the top left
    // corner stays.
    IPtr<UScrollBar> vertical = IPtr<UScrollBar>::adopt(new UScrollBar(URect(0, 0, 200, 50), 1, nullptr));
    EXPECT_TRUE(vertical->getFrameRect().equals(Rect(0, 0, width, 50)));
    IPtr<UScrollBar> horizontal = IPtr<UScrollBar>::adopt(new UScrollBar(URect(0, 0, 200, 50), 0, nullptr));
    EXPECT_TRUE(horizontal->getFrameRect().equals(Rect(0, 0, 200, width)));
    EXPECT_TRUE(vertical->getValue()->isTypeOf("UScrollValue")) << "a bar made without a value has its own";
    EXPECT_TRUE(vertical->isTypeOf("UPlatformControl", true));
}

TEST(UScrollBar, StepsComeFromTheScrollValueElseFixedOnes)
{
    UScrollValue* scroll = makeScrollValue(100, 0);
    IPtr<UScrollBar> bar = IPtr<UScrollBar>::adopt(new UScrollBar(URect(0, 0, 17, 100), 1, scroll));
    scroll->release();
    EXPECT_EQ(bar->getLineStep(), 3);
    EXPECT_EQ(bar->getPageStep(), 18);
    EXPECT_EQ(bar->getPageSize(), 20);
    // A plain integer value has no steps of its own, so the bar falls back to line step 1, page
    // step 5 and page size 1.
    auto* plain = new UIntValue(0, 100);
    IPtr<UScrollBar> plainBar = IPtr<UScrollBar>::adopt(new UScrollBar(URect(0, 0, 17, 100), 1, plain));
    plain->release();
    EXPECT_EQ(plainBar->getLineStep(), 1);
    EXPECT_EQ(plainBar->getPageStep(), 5);
    EXPECT_EQ(plainBar->getPageSize(), 1);
}

TEST(UScrollBar, WheelMovesByTheRangeOrBySteps)
{
    struct Case
    {
        uint32_t style;
        int32_t maximum;
        int64_t axis;
        double distance;
        int32_t expected;
    };
    // Each case starts in the middle of its range. With maximum 1000 one notch is 1000 / 100 = 10,
    // so 500 becomes 490. With maximum 100 a notch is a single step, so 50 becomes 49. A distance
    // of -80 would lead to 500 + 800 = 1300 and is held at 1000.
    const Case cases[] = {
        {1, 1000, 1, 1.0, 490},  // vertical, wide range: a hundredth of the range, upwards
        {1, 100, 1, 1.0, 49},    // narrow range: one step
        {0, 1000, 2, 1.0, 510},  // horizontal bar
        {0, 1000, 1, 1.0, 500},  // a vertical wheel on a horizontal bar does nothing
        {1, 1000, 2, 1.0, 500},  // a horizontal wheel on a vertical bar does nothing
        {1, 1000, 1, -80.0, 1000}, // passing the end stops at the maximum
    };
    for (const Case& c : cases) {
        auto* value = new UIntValue(0, c.maximum);
        value->setInt(c.maximum / 2);
        IPtr<UScrollBar> bar = IPtr<UScrollBar>::adopt(new UScrollBar(URect(0, 0, 17, 100), c.style, value));
        // The bar's reference keeps the value alive, so the raw pointer stays usable until the bar
        // goes at the end of the pass.
        value->release();
        EXPECT_EQ(wheel(bar.get(), c.axis, c.distance), 1);
        EXPECT_EQ(value->getInt(), c.expected) << "style " << c.style << " max " << c.maximum << " axis " << c.axis;
    }
}

TEST(UScrollBar, DisabledValueSwallowsTheWheel)
{
    auto* value = new UIntValue(0, 1000);
    value->setInt(500);
    IPtr<UScrollBar> bar = IPtr<UScrollBar>::adopt(new UScrollBar(URect(0, 0, 17, 100), 1, value));
    value->release();
    value->enable(false);
    // The message still counts as handled, although the value stays at 500.
    EXPECT_EQ(wheel(bar.get(), 1, 1.0), 1);
    EXPECT_EQ(value->getInt(), 500);
}

// A vertical bar at (10, 20), 200 long, on a scroll value 0..100 with a page of 20.
class ScrollBarUserTest : public NativeControlTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the window used below belongs to it.
        NativeControlTest::SetUp();
        value = makeScrollValue(100, 40);
        bar = new UScrollBar(URect(10, 20, 27, 220), 1, value);
        // From here the bar alone keeps the value alive; the fixture's pointers hold no
        // references.
        value->release();
        window->addView(bar);
        native = static_cast<MsScrollBar*>(static_cast<MsControl*>(bar->getPlatformControl()));
        // A fatal failure in SetUp keeps the test body from running, so the tests use the native
        // bar without checking it again.
        ASSERT_NE(native, nullptr);
    }
    // Turns a point inside the bar into a window point by adding the bar's origin: (8, 3) becomes
    // (18, 23).
    static Point at(int32_t x, int32_t y) { return Point(10 + x, 20 + y); }

    // Runs the GUI loop until the condition holds or five seconds passed.
    template <class Condition>
    static bool pumpUntil(Condition condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The condition is tested before the time, so one that came true during the last dispatch
        // still counts.
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            UEventLoop::instance().dispatchOne();
        }
        return true;
    }

    UScrollValue* value = nullptr;
    UScrollBar* bar = nullptr;
    MsScrollBar* native = nullptr;
};

TEST_F(ScrollBarUserTest, NativeBarShowsTheScrollValuesPage)
{
    const MsScrollBar::ScrollInfo& info = native->getScrollInfo();
    EXPECT_EQ(info.minimum, 0);
    // The native range includes the page: the highest position is maximum - page + 1, so 100 + 20
    // - 1 = 119 lets the thumb reach 100.
    EXPECT_EQ(info.maximum, 119);
    EXPECT_EQ(info.page, 20);
    EXPECT_EQ(info.position, 40);
    value->setInt(60);
    EXPECT_EQ(native->getScrollInfo().position, 60);
}

TEST_F(ScrollBarUserTest, ArrowsAndPageAreasStepByTheValuesSteps)
{
    // The bar is 200 long, so y = 3 hits the upper arrow and y = 197 the lower one. The value goes
    // 40 - 3 = 37, then twice 3 up to 43, then a page of 18 to 61.
    clickAt(at(8, 3));
    EXPECT_EQ(value->getInt(), 37);
    clickAt(at(8, 197));
    clickAt(at(8, 197));
    EXPECT_EQ(value->getInt(), 43);
    // Read only after the arrow clicks, since the thumb moves with the value and the click must
    // land just below it.
    const Rect thumb = native->thumbRect();
    clickAt(at(8, thumb.bottom + 5));
    EXPECT_EQ(value->getInt(), 61);
    EXPECT_FALSE(native->isRepeating());
}

TEST_F(ScrollBarUserTest, DraggingTheThumbMovesTheValueToItsTrackPosition)
{
    value->setInt(0);
    const Rect thumb = native->thumbRect();
    ASSERT_FALSE(thumb.isEmpty());
    const int32_t arrow = schemeWidth();
    // The pixels the thumb can move: the bar's length less both arrows and the thumb itself. They
    // stand for the values 0 to 100.
    const int32_t travel = 200 - 2 * arrow - thumb.getHeight();
    const int32_t grab = (thumb.top + thumb.bottom) / 2;
    pressAt(at(8, grab));
    moveTo(at(8, grab + 35));
    EXPECT_TRUE(native->isTracking());
    // Adding half the travel rounds to the nearest value. If the travel were 130, 35 pixels would
    // give (3500 + 65) / 130 = 27.
    EXPECT_EQ(value->getInt(), (35 * 100 + travel / 2) / travel) << "the value follows while dragging";
    // Both moves count from the point of the press, so this is 70 pixels in total and not 35 plus
    // 70.
    moveTo(at(8, grab + 70));
    releaseAt(at(8, grab + 70));
    EXPECT_EQ(value->getInt(), (70 * 100 + travel / 2) / travel);
    EXPECT_FALSE(native->isTracking());
    EXPECT_EQ(native->getScrollInfo().position, value->getInt());
}

TEST_F(ScrollBarUserTest, HeldArrowRepeatsUntilReleased)
{
    pressAt(at(8, 197));
    EXPECT_EQ(value->getInt(), 43) << "the press steps once at once";
    EXPECT_TRUE(native->isRepeating());
    // Three repeats of 3 lead from 43 to 52. The wait is for a value and not for a time, as the
    // pace of the repeats may vary.
    ASSERT_TRUE(pumpUntil([&] { return value->getInt() >= 52; }));
    releaseAt(at(8, 197));
    EXPECT_FALSE(native->isRepeating());
    const int32_t released = value->getInt();
    // The loop keeps dispatching after the release so that a timer still running would get its
    // chance to step.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < end)
        UEventLoop::instance().dispatchOne();
    EXPECT_EQ(value->getInt(), released) << "no step after the release";
}

TEST_F(ScrollBarUserTest, HeldArrowPausesWhileTheMouseIsOffIt)
{
    pressAt(at(8, 197));
    // Halfway down the bar the mouse is off the arrow, but the button stays down, so returning to
    // the arrow needs no new press.
    moveTo(at(8, 100));
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    while (std::chrono::steady_clock::now() < end)
        UEventLoop::instance().dispatchOne();
    EXPECT_EQ(value->getInt(), 43);
    moveTo(at(8, 197));
    EXPECT_TRUE(pumpUntil([&] { return value->getInt() > 43; }));
    releaseAt(at(8, 197));
}

} // namespace

} // namespace vorn
