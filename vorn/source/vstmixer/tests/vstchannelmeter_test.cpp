// Tests of the channel meters: peaks handed over from a real-time thread without locks, the
// pass rate, fall-off, display delay, held maxima, the peak and the clip rule, and resets.
#include "vstmixer/vstchannelmeter.h"

#include "vstprocessor/tests/realtimeallocationguard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace vorn {
namespace {

// Drives a peak tap and the meter that reads it with made-up clock values, so each timing rule is
// checked without waiting. Levels go into the tap first; an update of the meter then takes them,
// works out level, peak, maxima and clip, and shows them at once or, given a latency, through a
// later deliver. Times are in nanoseconds and must move forward between passes, because both the
// pass rate and the fall-off depend on the time since the last accepted pass.
constexpr int64_t kMs = 1000000;

void feedLevel(VSTPeakTap& tap, int32_t channel, float level)
{
    // The loudest sample is negative and neither first nor last, so the level comes back only if
    // the tap compares magnitudes over the whole block.
    const float block[4] = {level * 0.5f, -level, level * 0.25f, 0.0f};
    tap.feed(channel, block, 4);
}

TEST(VSTPeakTap, KeepsTheLargestMagnitudeUntilTaken)
{
    VSTPeakTap tap;
    feedLevel(tap, 0, 0.5f);
    feedLevel(tap, 0, 0.25f);
    feedLevel(tap, 1, 0.75f);
    EXPECT_EQ(tap.peek(0), 0.5f);
    EXPECT_EQ(tap.take(0), 0.5f);
    // Taking a peak also empties its cell, while channel 1 below keeps its own.
    EXPECT_EQ(tap.take(0), 0.0f);
    EXPECT_EQ(tap.peek(1), 0.75f);
    // The NaN comes first: if it were stored as the peak, the valid 0.125 after it could not win a
    // comparison.
    const float nan[2] = {std::numeric_limits<float>::quiet_NaN(), 0.125f};
    tap.feed(2, nan, 2);
    EXPECT_EQ(tap.peek(2), 0.125f);
    // Channel numbers outside 0 to kMaxChannels - 1 are ignored when feeding and read as 0 when
    // taking.
    tap.feed(-1, nan, 2);
    tap.feed(VSTPeakTap::kMaxChannels, nan, 2);
    EXPECT_EQ(tap.take(VSTPeakTap::kMaxChannels), 0.0f);
}

TEST(VSTPeakTap, ARaisedLevelKeepsTheLargerOneAndClearStartsAllAgain)
{
    VSTPeakTap tap;
    tap.raise(0, 0.5f);
    tap.raise(0, 0.25f);
    tap.raise(0, std::numeric_limits<float>::quiet_NaN());
    tap.raise(VSTPeakTap::kMaxChannels, 1.0f);
    tap.raise(3, 0.75f);
    EXPECT_EQ(tap.peek(0), 0.5f);
    EXPECT_EQ(tap.peek(3), 0.75f);
    tap.clear();
    EXPECT_EQ(tap.peek(0), 0.0f);
    EXPECT_EQ(tap.peek(3), 0.0f);
}

TEST(VSTPeakTap, TheRealTimeFeedNeitherAllocatesNorLosesTheLoudestBlock)
{
    VSTPeakTap tap;
    std::atomic<bool> done{false};
    testing::RealtimeAllocationGuard::reset();
    std::thread audio([&] {
        std::vector<float> block(64, 0.0f);
        // The guard starts after the vector has its memory, so that allocation is not counted
        // against the feed.
        testing::RealtimeAllocationGuard realtime;
        for (int32_t n = 0; n < 20000; ++n) {
            // Block 12345 puts -0.9 at index 57, where it stays until block 12409 overwrites it
            // with 0.1; the reader must see it however its takes interleave with the feeds.
            block[n % 64] = (n == 12345) ? -0.9f : 0.1f;
            tap.feed(0, block.data(), 64);
        }
        done = true;
    });
    float loudest = 0.0f;
    while (!done.load())
        loudest = std::max(loudest, tap.take(0));
    audio.join();
    // Peaks fed between the loop's last take and the end of the thread are still in the tap.
    loudest = std::max(loudest, tap.take(0));
    EXPECT_EQ(loudest, 0.9f);
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
}

struct VSTChannelMeterTest : ::testing::Test
{
    VSTChannelMeterTest() { meter.setCount(2); }

    // A plain pass empties the tap, has no display latency and no block duration, and counts the
    // engine as keeping up.
    bool pass(int64_t now, bool hold = false) { return meter.update(now, hold, tap, true, 0.0, 0, false); }

    VSTPeakTap tap;
    VSTChannelMeter meter;
};

TEST_F(VSTChannelMeterTest, APassShowsTheTapsPeaks)
{
    feedLevel(tap, 0, 0.5f);
    feedLevel(tap, 1, 0.25f);
    ASSERT_TRUE(pass(100 * kMs));
    EXPECT_EQ(meter.getLevel(0), 0.5f);
    EXPECT_EQ(meter.getLevel(1), 0.25f);
    EXPECT_EQ(meter.getAllLevel(), 0.5f);
    EXPECT_EQ(meter.getPeak(), 0.5f);
    EXPECT_EQ(tap.peek(0), 0.0f);
    // A channel beyond the meter's count of 2 reads as 0.
    EXPECT_EQ(meter.getLevel(2), 0.0f);
}

TEST_F(VSTChannelMeterTest, ASecondPassWithin25MsOrOneBlockChangesNothing)
{
    feedLevel(tap, 0, 0.5f);
    ASSERT_TRUE(pass(100 * kMs));
    feedLevel(tap, 0, 0.9f);
    EXPECT_FALSE(pass(120 * kMs));
    EXPECT_EQ(meter.getLevel(0), 0.5f);
    // 60 ms have gone by, enough for the 25 ms limit, but the block lasts 100 ms and the longer of
    // the two applies.
    EXPECT_FALSE(meter.update(160 * kMs, false, tap, true, 0.0, 100 * kMs, false));
    // Accepted 26 ms after the pass at 100 ms: the refused calls neither moved the time of the
    // last pass nor took the 0.9 from the tap.
    EXPECT_TRUE(pass(126 * kMs));
    EXPECT_EQ(meter.getLevel(0), 0.9f);
}

TEST_F(VSTChannelMeterTest, SilenceLetsTheLevelFallOffAndSnapToZero)
{
    feedLevel(tap, 0, 1.0f);
    ASSERT_TRUE(pass(1000 * kMs));
    ASSERT_TRUE(pass(1100 * kMs));
    EXPECT_NEAR(meter.getLevel(0), 1.0f - 2.0f * 0.1f, 1e-6f);
    ASSERT_TRUE(pass(1200 * kMs));
    // The fall-off multiplies what is left, so a second 100 ms gives 0.64 and not 0.6.
    EXPECT_NEAR(meter.getLevel(0), 0.8f * 0.8f, 1e-6f);
    // A pass of half a second lets it fall to nothing.
    ASSERT_TRUE(pass(1700 * kMs));
    // At 2.0 per second, half a second makes the factor 1 - 2.0 x 0.5 = 0.
    EXPECT_EQ(meter.getLevel(0), 0.0f);
    meter.setFallOff(4.0f);
    feedLevel(tap, 1, 1.0f);
    ASSERT_TRUE(pass(1800 * kMs));
    ASSERT_TRUE(pass(1900 * kMs));
    EXPECT_NEAR(meter.getLevel(1), 0.6f, 1e-6f);
}

TEST_F(VSTChannelMeterTest, TheDisplayFollowsTheLatency)
{
    feedLevel(tap, 0, 0.5f);
    // The latency is in seconds: measured at 100 ms, the level is due at 150 ms.
    ASSERT_TRUE(meter.update(100 * kMs, false, tap, true, 0.05, 0, false));
    EXPECT_EQ(meter.getLevel(0), 0.0f);
    meter.deliver(149 * kMs, false, false);
    EXPECT_EQ(meter.getLevel(0), 0.0f);
    meter.deliver(150 * kMs, false, false);
    EXPECT_EQ(meter.getLevel(0), 0.5f);
}

TEST_F(VSTChannelMeterTest, WhileTheEngineLagsItsTimerEveryLevelShowsZero)
{
    feedLevel(tap, 0, 1.0f);
    feedLevel(tap, 1, 0.5f);
    ASSERT_TRUE(meter.update(100 * kMs, false, tap, true, 0.0, 0, true));
    EXPECT_EQ(meter.getLevel(0), 0.0f);
    EXPECT_EQ(meter.getLevel(1), 0.0f);
    EXPECT_EQ(meter.getAllLevel(), 0.0f);
    EXPECT_EQ(meter.getPeak(), 0.0f);
    // A queued level due while the engine lags shows 0 as well, and stays so until the next pass.
    feedLevel(tap, 0, 0.9f);
    ASSERT_TRUE(meter.update(200 * kMs, false, tap, true, 0.05, 0, false));
    // Delivering while lagging uses up the queued 0.9, so the deliver at 260 ms has nothing left
    // to show.
    meter.deliver(250 * kMs, false, true);
    EXPECT_EQ(meter.getLevel(0), 0.0f);
    meter.deliver(260 * kMs, false, false);
    EXPECT_EQ(meter.getLevel(0), 0.0f);
    // Caught up, the next pass shows what is measured.
    feedLevel(tap, 0, 0.75f);
    // By now the 0.9 measured at 200 ms has fallen to 0.72, so the fresh 0.75 is the larger and is
    // shown.
    ASSERT_TRUE(pass(300 * kMs));
    EXPECT_EQ(meter.getLevel(0), 0.75f);
    EXPECT_EQ(meter.getPeak(), 0.75f);
}

TEST_F(VSTChannelMeterTest, MaximaOnlyRiseWithHoldAndClearOnChangeWithout)
{
    feedLevel(tap, 0, 0.5f);
    ASSERT_TRUE(pass(100 * kMs, true));
    feedLevel(tap, 0, 0.3f);
    ASSERT_TRUE(pass(200 * kMs, true));
    EXPECT_EQ(meter.getMaximum(0), 0.5f);
    EXPECT_EQ(meter.getAllMaximum(), 0.5f);
    feedLevel(tap, 0, 0.7f);
    ASSERT_TRUE(pass(300 * kMs, true));
    EXPECT_EQ(meter.getMaximum(0), 0.7f);
    feedLevel(tap, 0, 0.2f);
    // Without hold, the level's change from 0.7 to the fallen 0.56 clears the maxima.
    ASSERT_TRUE(pass(400 * kMs, false));
    EXPECT_EQ(meter.getMaximum(0), 0.0f);
    EXPECT_EQ(meter.getAllMaximum(), 0.0f);
}

TEST(VSTChannelMeter, InputChannelsClipAtFullScaleAndOthersAboveIt)
{
    for (bool input : {true, false}) {
        VSTPeakTap tap;
        VSTChannelMeter meter(input);
        meter.setCount(1);
        feedLevel(tap, 0, 1.0f);
        ASSERT_TRUE(meter.update(100 * kMs, false, tap, true, 0.0, 0, false));
        // Exactly 1.0 clips just the meter built as an input; 1.01 below clips both kinds.
        EXPECT_EQ(meter.isClipped(), input);
        feedLevel(tap, 0, 1.01f);
        ASSERT_TRUE(meter.update(200 * kMs, false, tap, true, 0.0, 0, false));
        EXPECT_TRUE(meter.isClipped());
    }
}

TEST_F(VSTChannelMeterTest, AfterAPeakResetThePeakStaysZeroFor250Ms)
{
    feedLevel(tap, 0, 0.5f);
    ASSERT_TRUE(pass(100 * kMs, true));
    // Resets the peak and the maxima but leaves the level, the reverse of the call at the end of
    // this test.
    meter.reset(false, true, 100 * kMs);
    EXPECT_EQ(meter.getPeak(), 0.0f);
    EXPECT_EQ(meter.getMaximum(0), 0.0f);
    EXPECT_EQ(meter.getLevel(0), 0.5f);
    feedLevel(tap, 0, 0.9f);
    ASSERT_TRUE(pass(200 * kMs));
    EXPECT_EQ(meter.getPeak(), 0.0f);
    feedLevel(tap, 0, 0.95f);
    // Exactly 250 ms after the reset the peak is taken up again; at 200 ms it was still held at 0.
    ASSERT_TRUE(pass(350 * kMs));
    EXPECT_EQ(meter.getPeak(), 0.95f);
    meter.reset(true, false, 400 * kMs);
    EXPECT_EQ(meter.getLevel(0), 0.0f);
    EXPECT_EQ(meter.getPeak(), 0.95f);
}

// A reset of the levels shows 0 at once, but the next pass falls off from the last measured level:
// 0.8, and 30 ms later 0.8 x (1 - 2.0 x 0.03).
TEST_F(VSTChannelMeterTest, AfterALevelResetTheNextPassFallsOffFromTheLastMeasuredLevel)
{
    feedLevel(tap, 0, 0.8f);
    ASSERT_TRUE(pass(1000 * kMs));
    meter.reset(true, false, 1000 * kMs);
    EXPECT_EQ(meter.getLevel(0), 0.0f);
    // 30 ms is long enough for the pass to be accepted and short enough that most of the level
    // remains.
    ASSERT_TRUE(pass(1030 * kMs));
    EXPECT_NEAR(meter.getLevel(0), 0.8f * 0.94f, 1e-6f);
}

// An infinite sample shows just over full scale, clipped; after a reset it falls off as such a
// level does, never infinite, and reaches nothing.
TEST(VSTChannelMeter, AnInfiniteSampleShowsOverFullScaleAndFallsToNothingAfterAReset)
{
    VSTPeakTap tap;
    VSTChannelMeter meter;
    meter.setCount(1);
    tap.raise(0, std::numeric_limits<float>::infinity());
    int64_t now = 1000 * kMs;
    ASSERT_TRUE(meter.update(now, false, tap, true, 0.0, 0, false));
    EXPECT_EQ(meter.getLevel(0), VSTChannelMeter::kOverFullScale);
    EXPECT_EQ(meter.getPeak(), VSTChannelMeter::kOverFullScale);
    EXPECT_TRUE(meter.isClipped());
    meter.reset(true, true, now);
    EXPECT_EQ(meter.getLevel(0), 0.0f);
    float before = VSTChannelMeter::kOverFullScale;
    // A hundred factors of 0.8 leave about 2e-10 of the start, so an exact 0 at the end shows that
    // tiny levels snap to zero.
    for (int32_t pass = 1; pass <= 100; ++pass) {
        SCOPED_TRACE(pass);
        // Each pass of 100 ms leaves 0.8 of the level before.
        now += 100 * kMs;
        ASSERT_TRUE(meter.update(now, false, tap, true, 0.0, 0, false));
        const float level = meter.getLevel(0);
        ASSERT_TRUE(std::isfinite(level));
        // Once at 0 the level can't fall further, so equality is allowed there alone.
        EXPECT_TRUE(level < before || level == 0.0f);
        before = level;
    }
    EXPECT_EQ(meter.getLevel(0), 0.0f);
    EXPECT_FALSE(meter.isClipped());
}

TEST_F(VSTChannelMeterTest, TheTapIsLeftAsItIsWhenNotClearing)
{
    feedLevel(tap, 0, 0.5f);
    // With clearing off, the pass reads the peaks without taking them, so another reader can still
    // get them.
    ASSERT_TRUE(meter.update(100 * kMs, false, tap, false, 0.0, 0, false));
    EXPECT_EQ(tap.peek(0), 0.5f);
    VSTChannelMeter empty;
    // A meter without channels refuses the pass and leaves the tap alone, even though clearing is
    // on.
    EXPECT_FALSE(empty.update(100 * kMs, false, tap, true, 0.0, 0, false));
    EXPECT_EQ(tap.peek(0), 0.5f);
}

} // namespace
} // namespace vorn
