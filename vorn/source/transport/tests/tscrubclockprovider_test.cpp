// Tests of the scrub and shuttle speed clock: requested speeds ramp in over blocks and settle,
// a stop request ramps out and comes to rest, requests interpolate over their interval, the
// position advances by chunks at the ramping speed, and a block allocates nothing.
#include "transport/tscrubclockprovider.h"

#include "transport/ttime.h"
#include "vstprocessor/tests/realtimeallocationguard.h"
#include "vstprocessor/tests/rootratetesting.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstprocessroot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace vorn {
namespace {

constexpr int64_t kMs = 1000000;
constexpr int32_t kBlock = 256;

// The time of the requests and of the blocks.
int64_t gNow = 0;
int64_t testTime()
{
    return gNow;
}

struct ScrubClockFixture : ::testing::Test
{
    IPtr<VstProcessRoot> root = IPtr<VstProcessRoot>::adopt(new VstProcessRoot());
    IPtr<VstDeck> engine = IPtr<VstDeck>::adopt(new VstDeck(root.get()));
    // The engine's blocks run at the hardware's rate, the project's.
    testing::RootPlayingAt playing{*root, engine->getSampleRate()};
    IPtr<TScrubClockProvider> clock = IPtr<TScrubClockProvider>::adopt(new TScrubClockProvider(engine.get(), &testTime));
    int64_t& now = gNow;

    void SetUp() override { gNow = 1000 * kMs; }

    double rate() const { return engine->getSampleRate(); }
    // Blocks of the engine, the clock of the requests moving with them.
    void run(int32_t blocks)
    {
        for (int32_t i = 0; i < blocks; ++i) {
            clock->process(kBlock, now);
            now += int64_t(double(kBlock) / rate() * 1e9);
        }
    }
};

TEST_F(ScrubClockFixture, RequestedSpeedRampsInAndTheClockFollowsIt)
{
    ASSERT_GT(rate(), 0.0);
    clock->onTransportStop(true);
    clock->start(2.0, true, 0.5, double(now));
    EXPECT_EQ(clock->getState(), 0) << "no longer at rest";
    EXPECT_DOUBLE_EQ(clock->getPosition(), 2.0);
    EXPECT_EQ(clock->getSpeed(), 0.0) << "the speed comes with the blocks";
    // The first block still sees the rest the request ramps up from.
    run(1);
    EXPECT_EQ(clock->getRampState(), TScrubClockProvider::kRest);
    run(1);
    EXPECT_EQ(clock->getRampState(), TScrubClockProvider::kStarting);
    run(200);
    EXPECT_EQ(clock->getRampState(), TScrubClockProvider::kFollowing);
    EXPECT_NEAR(clock->getSpeed(), 0.5, 0.01);
    EXPECT_GT(clock->getPosition(), 2.0);
    const double before = clock->getPositionSamples();
    run(10);
    EXPECT_NEAR(clock->getPositionSamples() - before, 10 * kBlock * 0.5, 10 * kBlock * 0.02) << "half speed";
}

// An engine that catches up after a stall runs its blocks back to back: several fall into the
// millisecond of the request, which still ramps from rest there. They do not end the start.
TEST_F(ScrubClockFixture, BlocksInTheRequestsMillisecondDoNotEndTheStart)
{
    clock->onTransportStop(true);
    clock->start(0.0, true, 1.0, double(now));
    for (int32_t i = 0; i < 12; ++i)
        clock->process(kBlock, now);
    EXPECT_EQ(clock->getState(), 0) << "stopped before the request took effect";
    run(200);
    EXPECT_EQ(clock->getRampState(), TScrubClockProvider::kFollowing);
    EXPECT_NEAR(clock->getSpeed(), 1.0, 0.01);
    EXPECT_GT(clock->getPositionSamples(), 100.0 * kBlock);
    // Without a start waiting, blocks at rest still count down to stopped.
    clock->stop(false);
    int32_t blocks = 0;
    while (clock->getState() != 1 && blocks < 1000) {
        run(1);
        ++blocks;
    }
    EXPECT_EQ(clock->getState(), 1) << "at rest after " << blocks << " blocks";
}

TEST_F(ScrubClockFixture, StopRequestRampsOutAndComesToRest)
{
    clock->onTransportStop(true);
    clock->start(1.0, true, -1.0, double(now));
    run(100);
    ASSERT_NEAR(clock->getSpeed(), -1.0, 0.01);
    clock->setHolding(true);
    EXPECT_TRUE(clock->isHolding());
    int32_t blocks = 0;
    while (clock->getState() != 1 && blocks < 1000) {
        run(1);
        ++blocks;
    }
    EXPECT_EQ(clock->getState(), 1) << "at rest after " << blocks << " blocks";
    EXPECT_EQ(clock->getSpeed(), 0.0);
    EXPECT_LT(clock->getPosition(), 1.0) << "it ran backwards";
    EXPECT_GE(clock->getPositionSamples(), 0.0);
    // While stopped the position can be set.
    clock->locate(TTime(TTimeDomain::secondsDomain(), 3.0), false);
    EXPECT_DOUBLE_EQ(clock->getPosition(), 3.0);
}

// The GUI thread requests while the engine's thread runs blocks and reads the clock; afterwards
// the clock stops, locates and follows a request as a fresh one does.
TEST_F(ScrubClockFixture, RequestsWhileTheEngineRunsBlocksLeaveAWorkingClock)
{
    clock->onTransportStop(true);
    const int64_t at = now;
    std::atomic<int32_t> blocks{0};
    std::atomic<bool> done{false};
    std::thread gui([&] {
        for (int32_t i = 0; blocks.load() < 2000; i++) {
            clock->start(1.0 + i % 3, true, i % 2 == 0 ? 0.5 : -0.5, double(at));
            clock->setHolding(i % 5 == 0);
            clock->locate(TTime(TTimeDomain::secondsDomain(), 1.5), i % 4 == 0);
            if (i % 7 == 0)
                clock->stop(i % 14 == 0);
        }
        done.store(true);
    });
    int32_t outside = 0;
    while (!done.load()) {
        clock->process(kBlock, at);
        outside += clock->getPositionSamples() < 0.0 || clock->advancePosition(kBlock) < 0.0 ? 1 : 0;
        outside += std::fabs(clock->getSpeed()) > 1.0 ? 1 : 0;
        clock->cancelStart();
        blocks.fetch_add(1);
    }
    gui.join();
    EXPECT_EQ(outside, 0) << "positions below 0 or speeds beyond 1";

    clock->setHolding(false);
    clock->stop(true);
    EXPECT_EQ(clock->getState(), 1);
    EXPECT_EQ(clock->getRampState(), TScrubClockProvider::kRest);
    clock->locate(TTime(TTimeDomain::secondsDomain(), 3.0), false);
    EXPECT_DOUBLE_EQ(clock->getPosition(), 3.0);
    clock->start(2.0, true, 0.5, double(now));
    run(300);
    EXPECT_EQ(clock->getRampState(), TScrubClockProvider::kFollowing);
    EXPECT_NEAR(clock->getSpeed(), 0.5, 0.01);
    EXPECT_GT(clock->getPosition(), 2.0);
}

TEST_F(ScrubClockFixture, RequestsInterpolateOverTheirInterval)
{
    clock->start(0.0, true, 0.2, double(now));
    clock->start(0.0, true, 1.0, double(now + 20 * kMs));
    EXPECT_DOUBLE_EQ(clock->speedAt(now - kMs), 0.0) << "no request that old";
    EXPECT_NEAR(clock->speedAt(now + 10 * kMs), 0.04, 1e-9) << "ramping up from rest over at most 50 ms";
    EXPECT_NEAR(clock->speedAt(now + 30 * kMs), 0.6, 1e-9) << "halfway through the 20 ms interval";
    EXPECT_DOUBLE_EQ(clock->speedAt(now + 45 * kMs), 1.0);
}

TEST_F(ScrubClockFixture, PositionAdvancesByChunksAtTheRampingSpeed)
{
    clock->start(0.0, true, 0.5, double(now));
    clock->setSpeed(0.0);
    clock->setSpeed(1.0);
    struct Case
    {
        int32_t length;
        double advance;
        int32_t chunk;
        double first;
        double increment;
    } cases[] = {{16, 16.0, 16, 1.0, 0.0}, {32, 32.0, 32, 1.0, 0.0}, {64, 32 * 0.5 + 32 * 1.0, 32, 0.5, 0.5},
                 {80, 32 * (1.0 / 3) + 32 * (2.0 / 3) + 16 * 1.0, 32, 1.0 / 3, 1.0 / 3}};
    for (const Case& c : cases) {
        EXPECT_NEAR(clock->advancePosition(c.length) - clock->getPositionSamples(), c.advance, 1e-9) << c.length;
        int32_t chunk = 0;
        double first = 0.0;
        EXPECT_NEAR(clock->getSpeedRamp(c.length, chunk, first), c.increment, 1e-12) << c.length;
        EXPECT_EQ(chunk, c.chunk);
        EXPECT_NEAR(first, c.first, 1e-12);
    }
    clock->setSpeed(-1000.0);
    EXPECT_EQ(clock->advancePosition(kBlock), 0.0) << "never before the start";
}

TEST_F(ScrubClockFixture, BlocksAllocateNothingAndNeedAnEngine)
{
    clock->onTransportStop(true);
    clock->start(0.0, true, 0.8, double(now));
    testing::RealtimeAllocationGuard::reset();
    {
        testing::RealtimeAllocationGuard guard;
        run(300);
    }
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);

    IPtr<TScrubClockProvider> alone = IPtr<TScrubClockProvider>::adopt(new TScrubClockProvider(nullptr));
    if (!VstDeck::getEngineDevice()) {
        alone->onTransportStop(true);
        alone->start(1.0, true, 1.0, double(now));
        alone->process(kBlock, now);
        EXPECT_EQ(alone->getPosition(), 0.0) << "no engine, no rate";
        EXPECT_EQ(alone->getSpeed(), 0.0);
    }
}

// The engine's blocks run at the rate its root plays at, the hardware's: the rate times the pull
// factor where the hardware runs pulled, the hardware's own rate where it refused the project's
// pull factor. The clock counts its samples at that rate, so that a second located is the
// second's samples of the engine's blocks, and a scrub at normal speed moves on a second with
// each second of blocks.
TEST_F(ScrubClockFixture, PositionCountsSamplesAtTheRateTheEnginesRootPlaysAt)
{
    struct Case
    {
        double rate;
        double pull;
        double played;
        const char* what;
    } cases[] = {
        {48000.0, 1.001, 48000.0 * 1.001, "the hardware runs pulled"},
        {44100.0, 1.001, 44100.0, "the hardware refused the pull factor"},
    };
    constexpr int32_t kBlocks = 1000;
    for (const Case& c : cases) {
        engine->setSampleRate(c.rate, c.pull, false);
        ASSERT_EQ(engine->getPullFactor(), c.pull);
        // The root opened again for the new rate plays at the hardware's.
        testing::RootPlayingAt hardware(*root, c.played);
        clock->onTransportStop(true);
        clock->locate(TTime(TTimeDomain::secondsDomain(), 600.0), true);
        const double samples = clock->getPositionSamples();
        const double seconds = clock->getPosition();
        clock->setSpeed(1.0);
        for (int32_t block = 0; block < kBlocks; ++block)
            clock->process(kBlock, now);
        const double moved = clock->getPosition() - seconds;
        clock->setSpeed(0.0);
        engine->setSampleRate(44100.0, 1.0, false);
        EXPECT_DOUBLE_EQ(samples, 600.0 * c.played) << c.what;
        EXPECT_DOUBLE_EQ(seconds, 600.0) << c.what;
        EXPECT_NEAR(moved, kBlocks * kBlock / c.played, 1e-9) << c.what;
    }
}

} // namespace
} // namespace vorn
