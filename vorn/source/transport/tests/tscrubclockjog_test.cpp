// Tests of the jog wheel as a source of the scrub clock: the transport's task polls the
// transport device's "jog" value, its turns (wrapped around the wheel) become smoothed speeds
// limited by the editor zoom, a wheel that stops turning requests speed 0 after 0.05 s, the
// poll ends with the device's deactivation and with the clock, and turning the wheel in jog
// mode moves the shown position. The value's changes reach the poll through the GUI's deferred
// updates: a poll on the clock's thread never reads the value.
#include "transport/tscrubclockprovider.h"

#include "base/updatehandler.h"
#include "collect/fmessage.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/uvalue.h"
#include "transport/tests/transportfixture.h"
#include "transport/transportdevice.h"
#include "transport/ttime.h"
#include "vstprocessor/tests/rootratetesting.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstprocessroot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vorn {
namespace {

constexpr int64_t kMs = 1000000;
constexpr int32_t kBlock = 256;
// Polls 1/16 s apart: each tick runs the 0.04 s task once, at 16 polls per second.
constexpr double kStep = 0.0625;
// A turn of 0.1 of the wheel: 0.58 x 0.1 x 16 polls per second x smoothing 0.4.
constexpr double kTenth = 0.58 * 0.1 * 16 * 0.4;

// The time of the scrub clock's requests and blocks.
int64_t gNow = 0;
int64_t testTime()
{
    return gNow;
}

struct JogFixture : testing::TransportFixture
{
    IPtr<VstProcessRoot> root = IPtr<VstProcessRoot>::adopt(new VstProcessRoot());
    IPtr<VstDeck> engine = IPtr<VstDeck>::adopt(new VstDeck(root.get()));
    // The engine's blocks run at the hardware's rate, the project's.
    testing::RootPlayingAt playing{*root, engine->getSampleRate()};
    TransportDevice* device = nullptr;
    IPtr<TScrubClockProvider> clock;
    // The transport's real-time clock of the last poll.
    double pollTime = 1.0;

    void SetUp() override
    {
        TransportFixture::SetUp();
        gNow = 1000 * kMs;
        ASSERT_TRUE(TransportDevice::startUp());
        device = TransportDevice::instance();
        ASSERT_NE(device, nullptr);
        clock = IPtr<TScrubClockProvider>::adopt(new TScrubClockProvider(engine.get(), &testTime));
        device->setShuttleClockProvider(clock.get());
        // The first poll only notes its time.
        tickAt(pollTime);
    }
    void TearDown() override
    {
        device->setShuttleClockProvider(nullptr);
        TransportDevice::shutDown();
        clock = nullptr;
        TransportFixture::TearDown();
    }
    // The GUI's idle pass: the deferred updates (the jog value's changes reach the clock with
    // them), then the transport's tick.
    void poll(double after = kStep)
    {
        UpdateHandler::instance()->triggerDeferedUpdates();
        pollTime += after;
        gNow += int64_t(after * 1e9);
        tickAt(pollTime);
    }
    UValue* jog() { return device->getValue("jog"); }
    // The speed last requested of the clock, once its ramp from the one before has passed.
    double requested() { return clock->speedAt(gNow + 100 * kMs); }
};

TEST_F(JogFixture, ATurnOfTheWheelIsRequestedAsASpeedWrappedAroundTheWheel)
{
    // At most 1 either way.
    struct Case
    {
        int32_t from;
        int32_t to;
        double speed;
    } cases[] = {{500, 600, kTenth}, {950, 50, kTenth}, {50, 950, -kTenth}, {500, 400, -kTenth},
                 {500, 700, 2 * kTenth}, {500, 900, 1.0}, {500, 100, -1.0}};
    for (const Case& c : cases) {
        jog()->setInt(c.from);
        // Standing still long enough that the stop of the last case has been requested.
        for (int32_t i = 0; i < 3; ++i)
            poll();
        ASSERT_EQ(requested(), 0.0) << c.from;
        jog()->setInt(c.to);
        poll();
        EXPECT_NEAR(requested(), c.speed, 1e-6) << c.from << " to " << c.to;
    }
}

TEST_F(JogFixture, AWheelThatStopsTurningSlowsAndRequestsSpeedZeroAfterFiftyMilliseconds)
{
    jog()->setInt(600);
    poll();
    ASSERT_NEAR(requested(), kTenth, 1e-6);
    poll();
    EXPECT_NEAR(requested(), 0.6 * kTenth, 1e-6) << "the smoothed speed decays while the stop is pending";
    poll(0.045);
    EXPECT_NEAR(requested(), 0.6 * 0.6 * kTenth, 1e-6) << "45 ms after the wheel stood still: still pending";
    poll();
    EXPECT_EQ(requested(), 0.0) << "over 50 ms after";
    jog()->setInt(700);
    poll();
    EXPECT_NEAR(requested(), kTenth, 1e-6) << "the next turn starts from rest";
}

TEST_F(JogFixture, TheEditorZoomLimitsTheSpeed)
{
    // Gain 3500 times the seconds per pixel, at most 1.
    device->setZoom(1e-5);
    jog()->setInt(600);
    poll();
    EXPECT_NEAR(requested(), kTenth * 0.035, 1e-6);
    device->setZoom(0.01);
    for (int32_t i = 0; i < 3; ++i)
        poll();
    jog()->setInt(700);
    poll();
    EXPECT_NEAR(requested(), kTenth, 1e-6);
}

TEST_F(JogFixture, ThePollEndsWithTheDevicesDeactivationAndWithTheClock)
{
    device->deactivate();
    jog()->setInt(600);
    poll();
    EXPECT_EQ(requested(), 0.0) << "detached: the wheel is no longer read";

    // A clock released while its poll runs takes its task with it: the next tick would call
    // a freed clock otherwise.
    IPtr<TScrubClockProvider> other =
        IPtr<TScrubClockProvider>::adopt(new TScrubClockProvider(engine.get(), &testTime));
    other->attachJogValue(jog());
    poll();
    jog()->setInt(700);
    poll();
    EXPECT_NEAR(other->speedAt(gNow + 100 * kMs), kTenth, 1e-6) << "polled";
    jog()->setInt(800);
    other = nullptr;
    poll();
    EXPECT_EQ(requested(), 0.0);
}

TEST_F(JogFixture, TurningTheWheelInJogModeMovesTheShownPositionBothWays)
{
    device->locate(seconds(10.0));
    tickAt(pollTime + 0.01);
    ASSERT_DOUBLE_EQ(transport->getPositionSeconds(), 10.0);
    // Blocks of the engine, the clock of the requests moving with them.
    const auto blocks = [&](int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            clock->process(kBlock, gNow);
            gNow += int64_t(double(kBlock) / engine->getSampleRate() * 1e9);
        }
    };
    const auto shown = [&] {
        FMessage idle("Idle");
        device->notify(&idle);
        TTime at;
        device->getDisplayPosition(at);
        return at.getSeconds();
    };
    device->getValue("jogRight")->editInt(1);
    ASSERT_EQ(transport->state, kTransportJog);
    poll();
    blocks(20);
    const double forward = shown();
    EXPECT_GT(forward, 10.0) << "turned right";
    EXPECT_EQ(transport->state, kTransportJog) << "the clock runs, so jog mode stays";
    for (int32_t i = 0; i < 3; ++i) {
        device->getValue("jogLeft")->editInt(1);
        poll();
        blocks(20);
    }
    EXPECT_LT(shown(), forward) << "turned left";
}

// A jog value that counts the reads made off the thread that made it.
class ThreadCheckedValue : public UIntValue
{
public:
    ThreadCheckedValue() : UIntValue(0, 1000), owner_(std::this_thread::get_id()) {}
    float getNormalized() override
    {
        if (std::this_thread::get_id() != owner_)
            ++foreignReads;
        return UIntValue::getNormalized();
    }
    std::atomic<int32_t> foreignReads{0};

private:
    const std::thread::id owner_;
};

TEST_F(JogFixture, APollOnTheClockThreadTakesTheTurnTheGuiHandedOverAndNeverReadsTheValue)
{
    auto value = IPtr<ThreadCheckedValue>::adopt(new ThreadCheckedValue);
    value->setInt(500);
    auto other = IPtr<TScrubClockProvider>::adopt(new TScrubClockProvider(engine.get(), &testTime));
    other->attachJogValue(value.get());
    const auto pollOnClockThread = [&](double time) { std::thread([&] { other->wakeup(0, time); }).join(); };
    pollOnClockThread(1.0);
    value->setInt(600);
    pollOnClockThread(1.0 + kStep);
    EXPECT_EQ(other->speedAt(gNow + 100 * kMs), 0.0) << "the change is not handed over before the GUI delivers it";
    UpdateHandler::instance()->triggerDeferedUpdates();
    pollOnClockThread(1.0 + 2 * kStep);
    EXPECT_NEAR(other->speedAt(gNow + 100 * kMs), kTenth, 1e-6) << "a tenth of the wheel";
    EXPECT_EQ(value->foreignReads.load(), 0) << "the clock thread never reads the value";
}

} // namespace
} // namespace vorn
