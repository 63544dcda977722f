// Tests of the scrub clock's mouse scrubbing: moves read through the pointer capture become
// requested speeds at most 25 times a second, a source's movement is smoothed and clamped, a
// source that stops moving requests speed 0 after 50 ms, and mouse input that rests for 0.1 s
// requests speed 0 at the next idle pass.
#include "transport/tscrubclockprovider.h"

#include "gui/app/upointercapture.h"
#include "gui/controls/tests/controltesting.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstprocessroot.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

constexpr int64_t kMs = 1000000;

int64_t gMouseNow = 0;
int64_t mouseTime()
{
    return gMouseNow;
}

// A view in the test window (screen (100, 200) to (400, 400)) and a clock on an engine of its
// own, whose requests read the test's time. The headless main monitor is 1920 by 1080.
class ScrubClockMouseTest : public controltest::ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        gMouseNow = 5000 * kMs;
        view_ = new UView(URect(0, 0, 300, 200), ConstString("waveform"));
        show(view_);
        clock_ = IPtr<TScrubClockProvider>::adopt(new TScrubClockProvider(engine_.get(), &mouseTime));
        clock_->onTransportStop(true);
        display().injectMouseMove(Point(200, 300));
    }
    void TearDown() override
    {
        clock_ = nullptr;
        ControlTest::TearDown();
    }
    // Moves the pointer by dx and tells the clock, at the time now plus the milliseconds.
    void mouseMove(int32_t dx, int64_t atMs)
    {
        const Point at = display().mousePosition();
        display().injectMouseMove(Point(at.x + dx, at.y));
        gMouseNow = start_ + atMs * kMs;
        clock_->onMouseMove();
    }

    IPtr<VstProcessRoot> root_ = IPtr<VstProcessRoot>::adopt(new VstProcessRoot());
    IPtr<VstDeck> engine_ = IPtr<VstDeck>::adopt(new VstDeck(root_.get()));
    IPtr<TScrubClockProvider> clock_;
    UView* view_ = nullptr;
    const int64_t start_ = 5000 * kMs;
};

TEST_F(ScrubClockMouseTest, MovesAreAppliedAtMost25TimesASecond)
{
    clock_->beginMouseCapture(view_);
    ASSERT_TRUE(clock_->isMouseCaptured());
    mouseMove(4, 0);
    EXPECT_EQ(clock_->getState(), 1) << "a first move only records the time";
    EXPECT_EQ(display().mousePosition(), Point(204, 300)) << "nothing was read";
    mouseMove(4, 20);
    EXPECT_EQ(clock_->getState(), 1) << "50 readings a second are too many";
    EXPECT_EQ(display().mousePosition(), Point(208, 300));
    mouseMove(-20, 50);
    EXPECT_EQ(clock_->getState(), 0) << "20 a second: the speed is requested";
    EXPECT_EQ(display().mousePosition(), Point(960, 540)) << "the movement was read and the pointer parked";
    // -12 pixels at 20 readings a second: (0.2 x 0 + -12 x 20 x 0.8) clamped.
    EXPECT_DOUBLE_EQ(clock_->speedAt(gMouseNow + 60 * kMs), -1.0) << "once the request has ramped in";
    clock_->endMouseCapture();
    EXPECT_FALSE(clock_->isMouseCaptured());
    EXPECT_FALSE(UMouseHandlers::exists());
}

TEST_F(ScrubClockMouseTest, ASourcesMovementIsSmoothedScaledAndClamped)
{
    struct Case
    {
        double movement;
        double rate;
        double smoothing;
        double gain;
        double speed;
    };
    // Without a transport device no zoom limits the speed, whatever the gain.
    for (const Case& c : {Case{0.01, 20.0, 0.8, 1.0, 0.16}, Case{0.01, 10.0, 0.5, 0.5, 0.05},
                          Case{0.3, 10.0, 1.0, 1.0, 1.0}, Case{-0.2, 10.0, 1.0, 1.0, -1.0}}) {
        IPtr<TScrubClockProvider> clock = IPtr<TScrubClockProvider>::adopt(new TScrubClockProvider(engine_.get(), &mouseTime));
        EXPECT_NEAR(clock->applySourceMovement(c.movement, 5.0, c.rate, TScrubClockProvider::kMouseSource, c.smoothing,
                                               c.gain, 1.0),
                    c.speed, 1e-12)
            << c.movement << " at " << c.rate;
        EXPECT_EQ(clock->getState(), 0);
    }
    // The previous smoothed speed carries over: 0.2 x 0.16 + 0.01 x 20 x 0.8.
    EXPECT_NEAR(clock_->applySourceMovement(0.01, 5.0, 20.0, TScrubClockProvider::kMouseSource, 0.8, 1.0, 1.0), 0.16, 1e-12);
    EXPECT_NEAR(clock_->applySourceMovement(0.01, 5.04, 20.0, TScrubClockProvider::kMouseSource, 0.8, 1.0, 1.0),
                0.032 + 0.16, 1e-12);
}

TEST_F(ScrubClockMouseTest, ASourceThatStopsMovingRequestsSpeedZeroAfter50Milliseconds)
{
    const auto apply = [this](double movement, double seconds) {
        return clock_->applySourceMovement(movement, seconds, 20.0, TScrubClockProvider::kMouseSource, 0.8, 1.0, 1.0);
    };
    EXPECT_GT(apply(0.01, 5.0), 0.0);
    // Stopped: the last speed is requested again until the pending stop is due.
    EXPECT_GT(apply(0.0, 5.03), 0.0);
    EXPECT_GT(clock_->speedAt(int64_t(5.03e9)), 0.0);
    EXPECT_GT(apply(0.0, 5.07), 0.0) << "50 ms after the stop is not yet past it";
    EXPECT_EQ(apply(0.0, 5.09), 0.0);
    EXPECT_EQ(clock_->speedAt(int64_t(5.2e9)), 0.0) << "speed 0 was requested";
    EXPECT_EQ(apply(0.0, 5.2), 0.0) << "nothing more to request";
}

TEST_F(ScrubClockMouseTest, NoMouseInputForATenthOfASecondRequestsSpeedZeroAtTheIdlePass)
{
    clock_->attach();
    clock_->beginMouseCapture(view_);
    mouseMove(2, 0);
    mouseMove(3, 50);
    ASSERT_EQ(clock_->getState(), 0);
    ASSERT_EQ(clock_->speedAt(gMouseNow + 60 * kMs), 1.0);
    gMouseNow = start_ + 149 * kMs;
    controller().idle(false);
    EXPECT_EQ(clock_->speedAt(gMouseNow + 60 * kMs), 1.0) << "99 ms of rest is not enough";
    gMouseNow = start_ + 150 * kMs;
    controller().idle(false);
    EXPECT_EQ(clock_->speedAt(gMouseNow + 60 * kMs), 0.0) << "the idle pass requested speed 0";
    EXPECT_DOUBLE_EQ(clock_->applySourceMovement(0.0, 5.2, 20.0, TScrubClockProvider::kMouseSource, 0.8, 1.0, 1.0), 0.0)
        << "the reset forgot the mouse's movement";
    clock_->detach();
    clock_->endMouseCapture();
}

} // namespace
} // namespace vorn
