// Tests of the progress bars and the progress value: the amount and text shown, pixels of plain,
// framed and pulsing bars, the pump throttle of the value and the native bar's timer.
#include "gui/controls/ucustomprogressbar.h"
#include "gui/controls/uplatformprogressbar.h"
#include "gui/controls/uprogressintvalue.h"

#include "collect/fmessage.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/utimer.h"
#include "gui/app/uwindow.h"
#include "gui/skin/uanimationclock.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/values/unumericvalue.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vorn {

namespace {

using controllertest::ControllerTest;
using controllertest::ScriptedControllerTest;

// The default scheme's look of a bar: the track (colour 12), the lit part (standard colour 18),
// a bar without amount (colour 17), the groove's top-left (pen 8) and bottom-right (pen 7) edges.
uint32_t schemeColour(int32_t index) { return UDelegatingScheme::getDefaultScheme()->getColor(index).getRGB(); }
uint32_t track() { return schemeColour(UScheme::kDataFieldBack); }
uint32_t lit() { return UColor(int32_t(18)).getRGB(); }
uint32_t noAmount() { return schemeColour(UScheme::kWindowBack); }
uint32_t grooveTopLeft() { return schemeColour(UScheme::kFrameBottom); }
uint32_t grooveBottomRight() { return schemeColour(UScheme::kFrameTop); }

class ProgressBarTest : public ControllerTest
{
protected:
    ~ProgressBarTest() override
    {
        if (window)
            window->release();
        if (value)
            value->release();
    }

    // A 200 x 40 window with the bar at (0, 0, 200, 20) on a value 0 to 100.
    UCustomProgressBar* openBar(uint32_t style)
    {
        value = new UIntValue(0, 100);
        window = new UWindow(URect(100, 100, 300, 140), ConstString("bar"));
        UCustomProgressBar* bar = new UCustomProgressBar(URect(0, 0, 200, 20), value, style);
        window->addView(bar);
        EXPECT_TRUE(window->open());
        return bar;
    }
    void paint()
    {
        controller().flushDeferred();
        painttest::repaint(window);
    }
    uint32_t pixel(int32_t x, int32_t y) const { return painttest::windowPixel(window, x, y); }

    UWindow* window = nullptr;
    UIntValue* value = nullptr;
};

} // namespace

TEST(UProgressIntValue, StartsAtZeroOfZeroToOneAndAnswersItsClass)
{
    UProgressIntValue* value = new UProgressIntValue;
    EXPECT_EQ(value->getMin(), 0);
    EXPECT_EQ(value->getMax(), 1);
    EXPECT_EQ(value->getValue(), 0);
    EXPECT_STREQ(value->className(), "UProgressIntValue");
    EXPECT_TRUE(value->isTypeOf("UIntValue", true));
    value->setMax(10);
    value->setValue(14);
    EXPECT_EQ(value->getValue(), 10);
    CmObject* copy = value->clone();
    EXPECT_STREQ(copy->className(), "UProgressIntValue");
    EXPECT_EQ(static_cast<UValue*>(copy)->getValue(), 10);
    copy->release();
    value->release();
}

class ProgressValuePump : public ScriptedControllerTest
{
};

TEST_F(ProgressValuePump, TwoSettingsTenMillisecondsApartRunThePumpOnce)
{
    UProgressIntValue* value = new UProgressIntValue;
    value->setMax(100);
    loop().now = 5000;
    value->setValue(1);
    const int pumps = loop().yieldPumps + loop().dispatches;
    EXPECT_GT(pumps, 0);
    loop().now = 5010;
    value->setValue(2);
    EXPECT_EQ(loop().yieldPumps + loop().dispatches, pumps);
    loop().now = 5060;
    value->setValue(3);
    EXPECT_GT(loop().yieldPumps + loop().dispatches, pumps);
    EXPECT_EQ(value->getValue(), 3);
    value->release();
}

TEST(UCustomProgressBar, AmountAndTextFollowTheValue)
{
    struct Case
    {
        int32_t minimum, maximum, current;
        uint32_t style;
        float amount;
        const char* text;
    };
    const Case cases[] = {
        {0, 50, 21, 0, 0.42f, "42 %"},
        {0, 50, 21, UCustomProgressBar::kNoText, 0.42f, ""},
        {0, 0, 0, 0, -1.0f, ""},
        {10, 20, 20, UCustomProgressBar::kFramed, 1.0f, "100 %"},
    };
    for (const Case& c : cases) {
        UIntValue* value = new UIntValue(c.minimum, c.maximum);
        value->setValue(c.current);
        UCustomProgressBar* bar = new UCustomProgressBar(URect(0, 0, 100, 20), value, c.style);
        EXPECT_FLOAT_EQ(bar->getBarAmount(), c.amount) << c.current;
        String text;
        bar->getBarText(text);
        EXPECT_EQ(std::string(text.text8()), std::string(c.text)) << c.current;
        bar->release();
        value->release();
    }
}

// A value whose normalized form is not a number, as a damaged range may give.
class NotANumberValue : public UFloatValue
{
public:
    float getNormalized() override { return std::nanf(""); }
};

TEST(UCustomProgressBar, AnAmountThatIsNotANumberReadsAsNone)
{
    UFloatValue* value = new NotANumberValue;
    UCustomProgressBar* bar = new UCustomProgressBar(URect(0, 0, 100, 20), value, 0);
    String text;
    bar->getBarText(text);
    EXPECT_EQ(std::string(text.text8()), "0 %");
    bar->release();
    value->release();
}

TEST(UCustomProgressBar, DisabledValueShowsNoAmount)
{
    UIntValue* value = new UIntValue(0, 10);
    value->setValue(5);
    value->enable(false);
    UCustomProgressBar* bar = new UCustomProgressBar(URect(0, 0, 100, 20), value, 0);
    EXPECT_FLOAT_EQ(bar->getBarAmount(), -1.0f);
    bar->release();
    value->release();
}

TEST(UCustomProgressBar, FramedStyleInsetsTheBarByTwo)
{
    UCustomProgressBar* bar = new UCustomProgressBar(URect(5, 5, 105, 25), nullptr, UCustomProgressBar::kFramed);
    EXPECT_EQ(bar->getBarRect(), URect(2, 2, 98, 18));
    bar->setStyle(0);
    EXPECT_EQ(bar->getBarRect(), URect(0, 0, 100, 20));
    EXPECT_FALSE(bar->isOperable());
    bar->release();
}

TEST_F(ProgressBarTest, BarLightsTheFractionOfItsWidth)
{
    openBar(UCustomProgressBar::kNoText);
    const int32_t values[] = {0, 25, 50, 100};
    for (int32_t v : values) {
        value->setValue(v);
        paint();
        const int32_t edge = 200 * v / 100;
        if (edge > 0) {
            EXPECT_EQ(pixel(edge - 1, 10), lit()) << v;
        }
        if (edge < 200) {
            EXPECT_EQ(pixel(edge, 10), track()) << v;
        }
        EXPECT_EQ(pixel(0, 10), v > 0 ? lit() : track()) << v;
    }
}

TEST_F(ProgressBarTest, FramedBarDrawsTheGrooveOverTheWholeControl)
{
    openBar(UCustomProgressBar::kFramed | UCustomProgressBar::kNoText);
    value->setValue(50);
    paint();
    EXPECT_EQ(pixel(0, 0), grooveTopLeft());
    EXPECT_EQ(pixel(0, 10), grooveTopLeft());
    EXPECT_EQ(pixel(199, 19), grooveBottomRight());
    EXPECT_EQ(pixel(100, 19), grooveBottomRight());
    EXPECT_EQ(pixel(2, 10), lit());
    EXPECT_EQ(pixel(99, 10), lit());   // 2 + 196 / 2 - 1
    EXPECT_EQ(pixel(100, 10), track());
    EXPECT_EQ(pixel(197, 10), track());
}

TEST_F(ProgressBarTest, BarWithoutRangeShowsOnlyTheTrack)
{
    UCustomProgressBar* bar = openBar(UCustomProgressBar::kNoText);
    UIntValue* empty = new UIntValue(0, 0);
    bar->setValue(empty);
    empty->release();
    paint();
    EXPECT_EQ(pixel(0, 10), noAmount());
    EXPECT_EQ(pixel(199, 10), noAmount());
}

TEST_F(ProgressBarTest, PulseRisesAndFallsAndStopsWithTheStyle)
{
    UAnimationClock& clock = UAnimationClock::instance();
    clock.removeAll();
    UCustomProgressBar* bar = openBar(UCustomProgressBar::kNoText);
    value->setValue(30);
    EXPECT_EQ(bar->getAnimation(), nullptr);
    bar->addStyle(UCustomProgressBar::kIndeterminate);
    UPulseAnimation* pulse = bar->getAnimation();
    ASSERT_NE(pulse, nullptr);
    EXPECT_TRUE(pulse->isTypeOf("UAnimation", false));
    EXPECT_STREQ(pulse->className(), "UAnimation");
    EXPECT_TRUE(pulse->isRunning());
    EXPECT_TRUE(clock.isScheduled(pulse));
    EXPECT_EQ(pulse->getInterval(), UPulseAnimation::kPeriod);
    EXPECT_FLOAT_EQ(pulse->getLevel(), 0.0f);

    // The clock steps it once per 40 ms period, not between.
    int32_t now = 1000;
    clock.tick(now);
    EXPECT_NEAR(pulse->getLevel(), 0.03f, 1e-6);
    clock.tick(now + 20);
    EXPECT_NEAR(pulse->getLevel(), 0.03f, 1e-6);
    now += 40;
    clock.tick(now);
    EXPECT_NEAR(pulse->getLevel(), 0.06f, 1e-6);
    int periods = 2;
    while (pulse->isRising()) {
        now += 40;
        clock.tick(now);
        ++periods;
    }
    EXPECT_FLOAT_EQ(pulse->getLevel(), 1.0f);
    while (!pulse->isRising()) {
        now += 40;
        clock.tick(now);
        ++periods;
    }
    EXPECT_FLOAT_EQ(pulse->getLevel(), 0.0f);
    EXPECT_EQ(periods, 68);
    EXPECT_TRUE(pulse->isRunning()) << "the pulse keeps running";

    // At level 0 the moving block, a quarter of the width, waits just before the left edge.
    paint();
    EXPECT_EQ(pixel(0, 10), track());
    EXPECT_EQ(pixel(100, 10), track());
    // Half-way it covers 250 * 0.5 - 50 = 75 to 125; a step repaints the window at once.
    for (int i = 0; i < 17; ++i)
        pulse->step();
    EXPECT_NEAR(pulse->getLevel(), 0.51f, 1e-5);
    EXPECT_EQ(pixel(70, 10), track());
    EXPECT_EQ(pixel(100, 10), lit());
    EXPECT_EQ(pixel(130, 10), track());

    bar->removeStyle(UCustomProgressBar::kIndeterminate);
    EXPECT_EQ(bar->getAnimation(), nullptr);
    EXPECT_EQ(clock.countTasks(), 0) << "the stopped pulse left the clock";
    paint();
    EXPECT_EQ(pixel(59, 10), lit()); // the value again: 30 % of 200
    EXPECT_EQ(pixel(60, 10), track());
}

TEST(UCustomProgressBar, DestroyingTheBarTakesItsPulseOffTheClock)
{
    UAnimationClock& clock = UAnimationClock::instance();
    clock.removeAll();
    UCustomProgressBar* bar = new UCustomProgressBar(URect(0, 0, 100, 20), nullptr, UCustomProgressBar::kIndeterminate);
    ASSERT_NE(bar->getAnimation(), nullptr);
    EXPECT_EQ(clock.countTasks(), 1);
    bar->release();
    EXPECT_EQ(clock.countTasks(), 0);
    clock.tick(5000);
}

TEST(UCustomProgressBar, CloneHasItsOwnAnimation)
{
    UCustomProgressBar* bar = new UCustomProgressBar(URect(0, 0, 100, 20), nullptr, UCustomProgressBar::kIndeterminate);
    UCustomProgressBar* copy = static_cast<UCustomProgressBar*>(bar->clone());
    ASSERT_NE(copy->getAnimation(), nullptr);
    EXPECT_NE(copy->getAnimation(), bar->getAnimation());
    EXPECT_EQ(copy->getValue(), bar->getValue());
    EXPECT_STREQ(copy->className(), "UCustomProgressBar");
    EXPECT_TRUE(copy->isTypeOf("UControl", true));
    copy->release();
    bar->release();
}

namespace {

// A native bar that counts what it is told.
class FakeNativeBar : public FObject, public IPlatformControl
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override { return FObject::queryInterface(iid, obj); }
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }
    void setText(const char16_t*) override {}
    void setEnabled(bool) override {}
    void setValue(UValue* value) override
    {
        ++updates;
        last = value ? value->getValue() : -1;
    }
    void setBounds(const URect&) override {}
    void invalidate(const URect&) override {}
    void setFocus() override {}
    void killFocus() override {}

    int updates = 0;
    int32_t last = -1;
};

class NativeBar : public UPlatformProgressBar
{
public:
    NativeBar(UValue* value, uint32_t style) : UPlatformProgressBar(URect(0, 0, 100, 20), value, style) {}

    FakeNativeBar* native = nullptr;

protected:
    IPlatformControl* createPlatformControl(const URect&) override
    {
        native = new FakeNativeBar;
        return native;
    }
};

} // namespace

TEST_F(ProgressBarTest, NativeBarIgnoresValueChangesWhileIndeterminate)
{
    value = new UIntValue(0, 100);
    window = new UWindow(URect(100, 100, 300, 140), ConstString("bar"));
    NativeBar* bar = new NativeBar(value, UPlatformProgressBar::kIndeterminate);
    window->addView(bar);
    ASSERT_TRUE(window->open());
    ASSERT_NE(bar->native, nullptr);
    ASSERT_NE(bar->getTimer(), nullptr);
    EXPECT_EQ(bar->getTimer()->getInterval(), 50);
    const int afterAttach = bar->native->updates;

    value->setValue(40);
    controller().flushDeferred();
    EXPECT_EQ(bar->native->updates, afterAttach);

    FMessage timer("Timer");
    EXPECT_EQ(bar->notify(&timer), 1);
    EXPECT_EQ(bar->native->updates, afterAttach + 1);

    bar->removeStyle(UPlatformProgressBar::kIndeterminate);
    EXPECT_EQ(bar->getTimer(), nullptr);
    value->setValue(70);
    controller().flushDeferred();
    EXPECT_EQ(bar->native->last, 70);
    EXPECT_STREQ(bar->className(), "UPlatformProgressBar");
}

TEST(UPlatformProgressBar, WithoutNativeControlTimerTicksDoNothing)
{
    UPlatformProgressBar* bar = new UPlatformProgressBar(URect(0, 0, 50, 10), nullptr, UPlatformProgressBar::kIndeterminate);
    FMessage timer("Timer");
    EXPECT_EQ(bar->notify(&timer), 1);
    EXPECT_EQ(bar->getPlatformControl(), nullptr);
    EXPECT_TRUE(bar->isTypeOf("UPlatformControl", true));
    UPlatformProgressBar* copy = static_cast<UPlatformProgressBar*>(bar->clone());
    ASSERT_NE(copy->getTimer(), nullptr);
    EXPECT_NE(copy->getTimer(), bar->getTimer());
    copy->release();
    bar->release();
}

} // namespace vorn
