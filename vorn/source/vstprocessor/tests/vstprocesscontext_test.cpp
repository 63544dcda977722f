// Tests of the process context: the block snapshot of the transport (positions, tempo, cycle,
// signature, timecode, MIDI clock), shifted copies for plug-ins, and the playback-slice ring.
#include "vstprocessor/vstprocesscontext.h"

#include "vstprocessor/tests/realtimeallocationguard.h"
#include "vstprocessor/vstprocesstimer.h"

#include "tempobeat/tsimplesignaturetrack.h"
#include "tempobeat/tsingletempotrack.h"
#include "transport/tests/transportfixture.h"
#include "transport/transportdevice.h"
#include "vstmixer/tests/nulldevicemixertesting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace vorn {
namespace {

using Context = Vst::ProcessContext;

constexpr double kRate = 48000.0;
constexpr double kInverse = 1.0 / kRate;

struct ProcessContextTest : testing::TransportFixture
{
    void SetUp() override
    {
        testing::TransportFixture::SetUp();
        useSignature(4, 4);
        VstProcessTimer::getInstance()->setSampleRate(kRate);
        VstProcessTimer::getInstance()->stopAt(0);
    }
    void TearDown() override
    {
        transport->setState(kTransportOwnClock);
        testing::TransportFixture::TearDown();
    }
    void useSignature(int32_t numerator, int32_t denominator, float tempo = 120.0f)
    {
        auto tempoTrack = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack(tempo));
        auto signature = IPtr<TSimpleSignatureTrack>::adopt(new TSimpleSignatureTrack(numerator, denominator));
        ASSERT_TRUE(transport->setTracks(tempoTrack.get(), signature.get()));
    }
    void setCycle(double left, double right)
    {
        transport->setLocators(seconds(left), seconds(right));
        transport->setCycleOn(true);
    }
    static int64_t samples(double s) { return static_cast<int64_t>(s * kRate); }

    VstProcessContext context;
};

constexpr uint32_t kAlwaysValid = Context::kSystemTimeValid | Context::kProjectTimeMusicValid | Context::kTempoValid
                                  | Context::kCycleValid | Context::kBarPositionValid | Context::kTimeSigValid
                                  | Context::kSmpteValid | Context::kClockValid;

TEST_F(ProcessContextTest, UpdateFillsPositionTempoLocatorsAndSignatureOfTheBlock)
{
    useSignature(3, 4, 90.0f);
    transport->setLocators(seconds(2.0), seconds(6.0));
    // 90 bpm: 1.5 quarters per second; 5 s is quarter 7.5, in the third bar of 3/4.
    ASSERT_TRUE(context.update(kRate, kInverse, true, 123456789, samples(5.0)));
    const Context& c = context.get();
    EXPECT_EQ(c.state, Context::kPlaying | kAlwaysValid);
    EXPECT_EQ(c.sampleRate, kRate);
    EXPECT_EQ(c.systemTime, 123456789);
    EXPECT_EQ(c.projectTimeSamples, samples(5.0));
    EXPECT_EQ(c.continuousTimeSamples, 0);
    EXPECT_NEAR(c.projectTimeMusic, 7.5, 1e-9);
    EXPECT_DOUBLE_EQ(c.tempo, 90.0);
    EXPECT_NEAR(c.cycleStartMusic, 3.0, 1e-9);
    EXPECT_NEAR(c.cycleEndMusic, 9.0, 1e-9);
    EXPECT_DOUBLE_EQ(context.getCycleSeconds(), 4.0);
    EXPECT_EQ(c.timeSigNumerator, 3);
    EXPECT_EQ(c.timeSigDenominator, 4);
    EXPECT_NEAR(c.barPositionMusic, 6.0, 1e-9);
    EXPECT_EQ(c.frameRate.framesPerSecond, 25u);
    EXPECT_EQ(c.frameRate.flags, 0u);
}

// The GUI thread moves the locators while the engine's thread fills its blocks' contexts: each
// block's cycle is one the locators were set to, never a left locator of one setting with the
// right locator of another.
TEST_F(ProcessContextTest, LocatorsMovedWhileTheEngineFillsItsBlocksReachEachBlockAsOnePair)
{
    constexpr int kMoves = 2000;
    std::atomic<bool> moving{true};
    std::atomic<int> torn{0};
    // The first pair is set before the engine's thread starts, so that it never reads the
    // locators of the fixture, which are no setting of this test.
    transport->setLocators(seconds(0.0), seconds(4.0));
    std::thread engine([&] {
        VstProcessContext blocks;
        while (moving.load()) {
            if (blocks.update(kRate, kInverse, true, 0, samples(1.0)) && blocks.getCycleSeconds() != 4.0)
                torn.fetch_add(1);
        }
    });
    for (int k = 1; k < kMoves; ++k)
        transport->setLocators(seconds(0.25 * k), seconds(0.25 * k + 4.0));
    moving.store(false);
    engine.join();
    EXPECT_EQ(torn.load(), 0);
}

TEST_F(ProcessContextTest, PlayingAndCycleFlagsFollowTheTransport)
{
    ASSERT_TRUE(context.update(kRate, kInverse, false, 0, 0));
    EXPECT_EQ(context.get().state, kAlwaysValid);
    setCycle(1.0, 2.0);
    ASSERT_TRUE(context.update(kRate, kInverse, true, 0, 0));
    EXPECT_EQ(context.get().state, Context::kPlaying | Context::kCycleActive | kAlwaysValid);
}

TEST_F(ProcessContextTest, DropAndPulldownTimecodeRatesAreFlagged)
{
    const struct
    {
        int32_t kind;
        uint32_t frames;
        uint32_t flags;
    } cases[] = {{kTime24, 24, 0},
                 {kTime2997, 30, Vst::FrameRate::kPullDownRate},
                 {kTime2997Drop, 30, Vst::FrameRate::kPullDownRate | Vst::FrameRate::kDropRate},
                 {kTime30Drop, 30, Vst::FrameRate::kDropRate}};
    for (const auto& c : cases) {
        ASSERT_TRUE(transport->setFrameRateKind(c.kind));
        ASSERT_TRUE(context.update(kRate, kInverse, true, 0, 0));
        EXPECT_EQ(context.get().frameRate.framesPerSecond, c.frames) << c.kind;
        EXPECT_EQ(context.get().frameRate.flags, c.flags) << c.kind;
    }
}

TEST_F(ProcessContextTest, SamplesToNextClockIsZeroOnAClockAndNegativeBetween)
{
    // 120 bpm at 48 kHz: a MIDI clock (20 ticks) every 1000 samples.
    const struct
    {
        int64_t position;
        int32_t expected;
    } cases[] = {{5000, 0}, {5300, -300}, {5999, -999}, {0, 0}, {-300, -700}};
    for (const auto& c : cases) {
        ASSERT_TRUE(context.update(kRate, kInverse, true, 0, c.position));
        EXPECT_EQ(context.get().samplesToNextClock, c.expected) << c.position;
    }
}

TEST_F(ProcessContextTest, OfflineTheContextPlaysAndDoesNotMapThroughSlices)
{
    setCycle(1.0, 2.0);
    context.refreshSlices(2.5);
    transport->setState(kTransportOffline);
    ASSERT_TRUE(context.update(kRate, kInverse, false, 0, samples(2.5)));
    EXPECT_NE(context.get().state & Context::kPlaying, 0u);
    EXPECT_EQ(context.get().state & Context::kCycleActive, 0u);
    EXPECT_EQ(context.get().projectTimeSamples, samples(2.5));
}

TEST_F(ProcessContextTest, CyclePlaybackMapsTheEnginePositionBackIntoTheLoop)
{
    setCycle(1.0, 2.0);
    context.refreshSlices(2.5);
    ASSERT_TRUE(context.hasSlices());
    EXPECT_DOUBLE_EQ(context.mapTime(2.5), 1.5);
    EXPECT_DOUBLE_EQ(context.mapTime(0.5), 0.5);
    // Outside the slices' reach a position stays as it is.
    EXPECT_DOUBLE_EQ(context.mapTime(9.0), 9.0);
    ASSERT_TRUE(context.update(kRate, kInverse, true, 0, samples(2.5)));
    EXPECT_EQ(context.get().projectTimeSamples, samples(1.5));
    EXPECT_NEAR(context.get().projectTimeMusic, 3.0, 1e-9);
    EXPECT_TRUE(context.isDiscontinuous(1.9, 2.1));
    EXPECT_FALSE(context.isDiscontinuous(2.1, 2.3));
}

TEST_F(ProcessContextTest, ABlockOnTheCycleEndStartsTheNextPass)
{
    // Cycle 1 s to 2 s: engine 2 s and 3 s are where a pass ends and the next begins at 1 s.
    setCycle(1.0, 2.0);
    context.refreshSlices(2.5);
    ASSERT_TRUE(context.hasSlices());
    struct Case
    {
        int64_t engine;
        int64_t project;
    };
    const Case cases[] = {
        {samples(1.0), samples(1.0)},
        {samples(2.0) - 1, samples(2.0) - 1},
        {samples(2.0), samples(1.0)},
        {samples(3.0), samples(1.0)},
        {samples(4.0), samples(1.0)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(context.update(kRate, kInverse, true, 0, c.engine));
        EXPECT_EQ(context.get().projectTimeSamples, c.project) << "engine sample " << c.engine;
    }
}

// Where the locators lie on a tempo's beats, a pass's end summed in seconds lands a rounding
// beside the engine's sample there: a block that starts on it still plays from the left locator,
// whatever play position the slices were cut around.
TEST_F(ProcessContextTest, ABlockWhereAPassBeginsStandsAtTheLeftLocator)
{
    const struct
    {
        double rate;
        double bpm;
        int32_t leftBeat;
        int32_t beats;
    } cases[] = {{44100.0, 90.0, 5, 1}, {48000.0, 90.0, 5, 1}, {44100.0, 112.0, 16, 8}, {44100.0, 150.0, 4, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.bpm << " bpm, beat " << c.leftBeat << " for "
                                          << c.beats);
        const double beat = 60.0 / c.bpm;
        setCycle(c.leftBeat * beat, (c.leftBeat + c.beats) * beat);
        const int64_t left = std::llround(c.leftBeat * beat * c.rate);
        const int64_t length = std::llround(c.beats * beat * c.rate);
        int32_t wrong = 0;
        for (int64_t pass = 1; pass <= 12; ++pass) {
            const int64_t engine = left + pass * length;
            for (const double behind : {0.0, 0.7, 1.4, 2.1, 2.8}) {
                VstProcessContext blocks;
                blocks.refreshSlices(std::max(double(engine) / c.rate - behind, 0.0));
                ASSERT_TRUE(blocks.update(c.rate, 1.0 / c.rate, true, 0, engine));
                if (blocks.get().projectTimeSamples != left && ++wrong <= 3)
                    ADD_FAILURE() << "pass " << pass << " with slices cut " << behind << " s behind stood at "
                                  << blocks.get().projectTimeSamples;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(ProcessContextTest, EverySampleOfALaterPassMapsToItsOwnSample)
{
    // Cycle 1 s to 2 s: the second pass is the engine's third second less one, the third pass
    // its fourth less two.
    setCycle(1.0, 2.0);
    context.refreshSlices(2.5);
    ASSERT_TRUE(context.hasSlices());
    int32_t wrong = 0;
    for (const int64_t pass : {1, 2}) {
        const int64_t begin = samples(1.0 + pass);
        for (int64_t engine = begin; engine < begin + samples(1.0); engine += 7) {
            ASSERT_TRUE(context.update(kRate, kInverse, true, 0, engine));
            if (context.get().projectTimeSamples != engine - pass * samples(1.0) && ++wrong <= 3)
                ADD_FAILURE() << "engine sample " << engine << " gave " << context.get().projectTimeSamples;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// A pass moves every position by the same whole count of samples, also where the cycle is a
// whole number of samples and a half (a beat at 160 bpm and 44.1 kHz): its blocks never see a
// sample twice or skip one, while the slices are refilled as the play position moves on.
TEST_F(ProcessContextTest, EveryPassMovesItsPositionsByOneCountOfSamples)
{
    const struct
    {
        double rate;
        double left;
        double right;
    } cases[] = {
        {44100.0, 1.0, 1.375}, {44100.0, 0.5, 1.625}, {48000.0, 1.0, 2.0}, {48000.0, 1.0, 1.5 + 1.5 / 48000.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, cycle " << c.left << " s to " << c.right << " s");
        setCycle(c.left, c.right);
        const double left = c.left * c.rate;
        const double length = (c.right - c.left) * c.rate;
        VstProcessContext blocks;
        int64_t pass = -1;
        int64_t moved = 0;
        int32_t wrong = 0;
        for (auto engine = static_cast<int64_t>(c.right * c.rate) + 1; engine < int64_t(7.0 * c.rate); engine += 7) {
            blocks.refreshSlices(double(engine) / c.rate);
            ASSERT_TRUE(blocks.update(c.rate, 1.0 / c.rate, true, 0, engine));
            const int64_t by = engine - blocks.get().projectTimeSamples;
            const auto passOf = static_cast<int64_t>(std::floor((double(engine) - left) / length));
            if (passOf != pass) {
                pass = passOf;
                moved = by;
                EXPECT_LE(std::fabs(double(by) - double(pass) * length), 0.5 + 1e-6) << "pass " << pass << " at engine sample " << engine << " moved by " << by;
            } else if (by != moved && ++wrong <= 3) {
                ADD_FAILURE() << "pass " << pass << ": engine sample " << engine << " moved by " << by << ", not "
                              << moved;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}
TEST_F(ProcessContextTest, RefreshWithinOneAndAHalfSecondsOfTheLastAndNoSliceChangeRefillsOnce)
{
    context.refreshSlices(4.0);
    const TProjectSlices* first = context.getCurrentSlices();
    ASSERT_NE(first, nullptr);
    context.refreshSlices(5.0);
    EXPECT_EQ(context.getCurrentSlices(), first);
    context.refreshSlices(5.6);
    const TProjectSlices* second = context.getCurrentSlices();
    EXPECT_NE(second, first);
    // A change of the slices refills at once.
    setCycle(1.0, 2.0);
    context.refreshSlices(5.6);
    EXPECT_NE(context.getCurrentSlices(), second);
    EXPECT_DOUBLE_EQ(context.mapTime(5.5), 1.5);
}

TEST_F(ProcessContextTest, TheRingOfFiveListsComesRound)
{
    const TProjectSlices* lists[6] = {};
    for (int32_t i = 0; i < 6; ++i) {
        context.refreshSlices(10.0 * (i + 1));
        lists[i] = context.getCurrentSlices();
    }
    for (int32_t i = 1; i < 5; ++i)
        EXPECT_NE(lists[i], lists[i - 1]);
    EXPECT_EQ(lists[5], lists[0]);
}

TEST_F(ProcessContextTest, ShiftMovesPositionsAndBarsInSixEight)
{
    useSignature(6, 8);
    // 1.25 s at 120 bpm: quarter 2.5 in the first bar of 3 quarters.
    ASSERT_TRUE(context.update(kRate, kInverse, true, 0, samples(1.25)));
    ASSERT_NEAR(context.get().barPositionMusic, 0.0, 1e-9);
    Context out;
    // One second forward: quarter 4.5, one bar on.
    ASSERT_TRUE(context.copyShifted(out, 1.0));
    EXPECT_NEAR(out.projectTimeMusic, 4.5, 1e-9);
    EXPECT_EQ(out.projectTimeSamples, samples(2.25));
    EXPECT_NEAR(out.barPositionMusic, 3.0, 1e-9);
    // Two seconds back: quarter -1.5, one bar before.
    ASSERT_TRUE(context.copyShifted(out, -2.0));
    EXPECT_NEAR(out.projectTimeMusic, -1.5, 1e-9);
    EXPECT_NEAR(out.barPositionMusic, -3.0, 1e-9);
    // Within the bar it stays.
    ASSERT_TRUE(context.copyShifted(out, 0.1));
    EXPECT_NEAR(out.barPositionMusic, 0.0, 1e-9);
}

TEST_F(ProcessContextTest, AShiftOfWholeSamplesMovesThePositionByThemAtEveryRate)
{
    // An operator's time offset of n samples comes as n times the rate's inverse in seconds.
    for (const double rate : {8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0}) {
        const auto start = static_cast<int64_t>(rate);
        ASSERT_TRUE(context.update(rate, 1.0 / rate, true, 0, start));
        int32_t wrong = 0;
        Context out;
        for (int32_t n = 1; n <= 5000; ++n) {
            ASSERT_TRUE(context.copyShifted(out, n * (1.0 / rate)));
            if (out.projectTimeSamples != start + n && ++wrong <= 2)
                ADD_FAILURE() << n << " samples at " << rate << " Hz moved to " << out.projectTimeSamples - start;
        }
        EXPECT_EQ(wrong, 0) << rate << " Hz";
    }
}

TEST_F(ProcessContextTest, ShiftPastTheCycleEndWrapsIntoTheLoop)
{
    setCycle(1.0, 2.0);
    ASSERT_TRUE(context.update(kRate, kInverse, true, 0, samples(1.75)));
    Context out;
    ASSERT_TRUE(context.copyShifted(out, 0.5));
    // 2.25 s lies past the right locator: a loop of 1 s earlier, 1.25 s.
    EXPECT_NEAR(out.projectTimeMusic, 2.5, 1e-9);
    EXPECT_EQ(out.projectTimeSamples, samples(1.25));
}

// A locate on another thread while the block runs moves the clock's start past the cycle: the
// plug-ins of that block still shift as the block began, every one the same way.
TEST_F(ProcessContextTest, AShiftWithinABlockWrapsByTheClockAsTheBlockBegan)
{
    setCycle(1.0, 2.0);
    VstProcessContext::BlockClock began;
    began.timer.running = true;
    began.timer.samplePosition = samples(1.75);
    context.holdBlockClock(began);
    ASSERT_TRUE(context.update(kRate, kInverse, true, 0, samples(1.75)));
    VstProcessTimer::getInstance()->stopAt(samples(3.0));
    Context out;
    ASSERT_TRUE(context.copyShifted(out, 0.5));
    EXPECT_EQ(out.projectTimeSamples, samples(1.25));
    EXPECT_NEAR(out.projectTimeMusic, 2.5, 1e-9);
}

// A piece of a block whose first sample is the right locator's plays the loop start: the
// shift lands it there whatever way the seconds and quarters of the shift round.
TEST_F(ProcessContextTest, AShiftOntoTheCycleEndLandsOnTheCycleStart)
{
    setCycle(1.0, 2.0);
    for (const int64_t before : {1, 32, 64, 256, 1000, 777}) {
        ASSERT_TRUE(context.update(kRate, kInverse, true, 0, samples(2.0) - before)) << before;
        Context out;
        ASSERT_TRUE(context.copyShifted(out, double(before) * kInverse)) << before;
        EXPECT_EQ(out.projectTimeSamples, samples(1.0)) << before;
        EXPECT_NEAR(out.projectTimeMusic, 2.0, 1e-9) << before;
    }
}

TEST_F(ProcessContextTest, ShiftWhileStoppedOrByNothingIsAPlainCopy)
{
    ASSERT_TRUE(context.update(kRate, kInverse, false, 0, samples(1.0)));
    Context out;
    ASSERT_TRUE(context.copyShifted(out, 0.5));
    EXPECT_EQ(out.projectTimeSamples, samples(1.0));
    EXPECT_NEAR(out.projectTimeMusic, 2.0, 1e-9);
    ASSERT_TRUE(context.update(kRate, kInverse, true, 0, samples(1.0)));
    ASSERT_TRUE(context.copyShifted(out, 0.0));
    EXPECT_EQ(out.projectTimeSamples, samples(1.0));
}

TEST_F(ProcessContextTest, UpdateMapAndShiftNeverAllocate)
{
    setCycle(1.0, 2.0);
    context.refreshSlices(2.5);
    testing::RealtimeAllocationGuard::reset();
    {
        testing::RealtimeAllocationGuard realtime;
        Context out;
        for (int64_t block = 0; block < 100; ++block) {
            context.update(kRate, kInverse, true, block, samples(2.0) + block * 64);
            context.copyShifted(out, 0.01);
        }
    }
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
}

TEST_F(ProcessContextTest, TheTimecodeOffsetIsTheOneDevicesTimecodeStartSetOnTheGuiThread)
{
    ASSERT_TRUE(TransportDevice::startUp());
    TransportDevice* one = TransportDevice::instance();
    ASSERT_NE(one, nullptr);
    // Another device's project start is not the one the engine shows.
    IPtr<TransportDevice> other = IPtr<TransportDevice>::adopt(new TransportDevice());
    const struct
    {
        double start;
        double displayOffset;
        double otherStart;
    } cases[] = {{3600.0, 2.0, 7200.0}, {10.0, 12.5, 1.0}, {0.0, 0.0, 3600.0}};
    for (const auto& c : cases) {
        one->setProjectStart(seconds(c.start));
        one->setDisplayOffset(seconds(c.displayOffset));
        other->setProjectStart(seconds(c.otherStart));
        EXPECT_DOUBLE_EQ(TransportDevice::getPublishedTimecodeStartSeconds(), c.start - c.displayOffset);
        // The driver's thread reads it without allocating, 80 subframes to a frame at 25 fps.
        testing::RealtimeAllocationGuard::reset();
        std::thread driver([&] {
            testing::RealtimeAllocationGuard realtime;
            context.update(kRate, kInverse, true, 0, samples(1.0));
        });
        driver.join();
        EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
        EXPECT_EQ(context.get().smpteOffsetSubframes, static_cast<int32_t>((c.start - c.displayOffset) * 25.0 * 80.0))
            << c.start;
        EXPECT_DOUBLE_EQ(TransportDevice::timecodeToProjectSeconds(c.start - c.displayOffset + 1.0, 86400.0), 1.0);
    }
    one->setProjectStart(seconds(5.0));
    TransportDevice::shutDown();
    EXPECT_DOUBLE_EQ(TransportDevice::getPublishedTimecodeStartSeconds(), 0.0);
    ASSERT_TRUE(context.update(kRate, kInverse, true, 0, samples(1.0)));
    EXPECT_EQ(context.get().smpteOffsetSubframes, 0);
}

TEST_F(ProcessContextTest, ATimecodeStartBeyondTheOffsetsRangeGivesTheNearestOffset)
{
    ASSERT_TRUE(TransportDevice::startUp());
    TransportDevice* one = TransportDevice::instance();
    ASSERT_NE(one, nullptr);
    // At 25 fps 2^31 subframes are a little over twelve days.
    const struct
    {
        double start;
        int32_t subframes;
    } cases[] = {{1073741.0, 2147482000},
                 {1.2e6, INT32_MAX},
                 {-1.2e6, INT32_MIN},
                 {1e300, INT32_MAX},
                 {-1e300, INT32_MIN},
                 {std::nan(""), 0}};
    for (const auto& c : cases) {
        one->setProjectStart(seconds(c.start));
        one->setDisplayOffset(seconds(0.0));
        ASSERT_TRUE(context.update(kRate, kInverse, true, 0, samples(1.0)));
        EXPECT_EQ(context.get().smpteOffsetSubframes, c.subframes) << c.start;
    }
    TransportDevice::shutDown();
}

TEST_F(ProcessContextTest, WaitForSlicesGivesUpAfterTheTimeout)
{
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(context.waitForSlices(30));
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(30));
    context.refreshSlices(0.0);
    EXPECT_TRUE(context.waitForSlices(30));
}

TEST_F(ProcessContextTest, ARefillLeftOutWhileATickRunsMakesTheWaitWaitForTheNextRefill)
{
    context.refreshSlices(4.0);
    const TProjectSlices* old = context.getCurrentSlices();
    ASSERT_NE(old, nullptr);
    // Another thread holds the transport's task lock, as a tick does.
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread tick([&] {
        transport->lock();
        held.store(true);
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        transport->unlock();
    });
    while (!held.load())
        std::this_thread::yield();
    context.refreshSlices(20.0);
    EXPECT_EQ(context.getCurrentSlices(), old);
    // The list there is for another position: the wait does not take it.
    EXPECT_FALSE(context.waitForSlices(30));
    release.store(true);
    tick.join();
    context.refreshSlices(20.0);
    EXPECT_NE(context.getCurrentSlices(), old);
    EXPECT_TRUE(context.waitForSlices(30));
}

TEST_F(ProcessContextTest, ARefillLeftOutWhileATickRunsIsTriedAgainUntilItRuns)
{
    context.refreshSlices(4.0);
    const TProjectSlices* old = context.getCurrentSlices();
    ASSERT_NE(old, nullptr);
    // A tick holds the transport's task lock for a while; nothing else refills (no preloader,
    // as while rendering offline).
    std::atomic<bool> held{false};
    std::thread tick([&] {
        transport->lock();
        held.store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        transport->unlock();
    });
    while (!held.load())
        std::this_thread::yield();
    EXPECT_TRUE(context.refreshAndWait(20.0, 10000));
    tick.join();
    EXPECT_NE(context.getCurrentSlices(), old);
}

TEST(ProcessContext, WithoutATransportNothingChanges)
{
    ASSERT_EQ(TGTransport::instance(), nullptr);
    VstProcessContext context;
    EXPECT_FALSE(context.update(kRate, kInverse, true, 5, 4800));
    EXPECT_EQ(context.get().state, 0u);
    EXPECT_EQ(context.get().projectTimeSamples, 0);
    EXPECT_EQ(context.get().sampleRate, 0.0);
}

// The tracks change on the GUI thread while the engine's blocks read them through the
// transport: each replaced pair, whose last reference the transport holds, goes while no block
// runs, and the engine runs on after each change.
TEST_F(ProcessContextTest, TracksReplacedWhileTheEngineRunsGoOutsideItsBlocks)
{
    testing::NullDeviceMixer engine(0);
    ASSERT_NE(engine.hardware, nullptr);
    VstProcessRoot* root = engine.root.get();
    for (int32_t i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        useSignature(3 + i % 2, 4, 100.0f + float(i));
        EXPECT_EQ(transport->getTempo(0.0), 100.0f + float(i));
        const int64_t buffers = root->countDriverBuffers();
        ASSERT_TRUE(engine.runUntil([&] { return root->countDriverBuffers() > buffers + 2; }));
        EXPECT_FALSE(root->isStopped());
    }
}

} // namespace
} // namespace vorn
