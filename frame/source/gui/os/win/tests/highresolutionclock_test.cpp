// Tests of the nanosecond clocks: calibration against the counter, the fallbacks, and the
// platform's clocks tracking the monotonic clock.
#include "gui/os/win/highresolutionclock.h"

#include "base/fbarrier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vorn {
namespace {

// A scripted counter: each read advances it by a step (a larger one for the first reads when
// the test holds the measuring thread up); the time-stamp counter runs at a fixed multiple of it.
struct ScriptedCounters
{
    int64_t frequency = 1000000; // microsecond ticks
    bool counterWorks = true;
    int64_t step = 100;          // counter ticks per read
    int64_t heldUpStep = 0;      // step of the reads while heldUpReads are left
    int32_t heldUpReads = 0;
    uint64_t ticksPerCount = 3000; // time-stamp ticks per counter tick
    std::atomic<int64_t> counter{0};
    std::atomic<int32_t> frequencyQueries{0};
};

ScriptedCounters* scripted = nullptr;

bool scriptedFrequency(int64_t* ticksPerSecond)
{
    ++scripted->frequencyQueries;
    *ticksPerSecond = scripted->counterWorks ? scripted->frequency : 0;
    return scripted->counterWorks;
}

bool scriptedCounter(int64_t* ticks)
{
    if (!scripted->counterWorks)
        return false;
    const bool heldUp = scripted->heldUpReads > 0;
    if (heldUp)
        --scripted->heldUpReads;
    *ticks = scripted->counter += heldUp ? scripted->heldUpStep : scripted->step;
    return true;
}

uint64_t scriptedTimeStampCounter()
{
    return uint64_t(scripted->counter.load()) * scripted->ticksPerCount;
}

int64_t scriptedMilliseconds()
{
    return scripted->counter.load() / 1000;
}

const ClockCounters scriptedClockCounters = {scriptedFrequency, scriptedCounter, scriptedTimeStampCounter,
                                             scriptedMilliseconds};

// Installs the scripted counters for one test and the platform's again after it.
class ScriptedClock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scripted = &counters;
        setClockCounters(&scriptedClockCounters);
    }
    void TearDown() override
    {
        setClockCounters(nullptr);
        scripted = nullptr;
    }
    ScriptedCounters counters;
};

TEST_F(ScriptedClock, SecondCallDoesNotMeasureAgain)
{
    const int64_t first = preciseNanoseconds();
    ASSERT_GT(counters.frequencyQueries.load(), 0);
    const int32_t queries = counters.frequencyQueries.load();
    const int64_t counterBefore = counters.counter.load();
    const int64_t second = preciseNanoseconds();
    EXPECT_EQ(counters.frequencyQueries.load(), queries);
    EXPECT_EQ(counters.counter.load(), counterBefore) << "the second call read only the time-stamp counter";
    EXPECT_EQ(second, first);
    EXPECT_TRUE(calibrateClock());
    EXPECT_EQ(counters.frequencyQueries.load(), queries);
}

TEST_F(ScriptedClock, FactorComesFromTheMeasuredInterval)
{
    // The counter's reads advance it by these steps while the measuring thread is held up; the
    // factor must come out the same, one nanosecond per 3 time-stamp ticks.
    struct Case
    {
        int64_t heldUpStep;
        int32_t heldUpReads;
        int32_t measurements;
    };
    const Case cases[] = {
        {0, 0, 1},      // an undisturbed wait of 5 ms
        {40000, 2, 1},  // held up to 80 ms: kept, scaled by the 80 ms really waited
        {600000, 2, 2}, // held up beyond half a second: measured again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heldUpStep);
        setClockCounters(&scriptedClockCounters);
        counters.counter = 0;
        counters.frequencyQueries = 0;
        counters.heldUpStep = c.heldUpStep;
        counters.heldUpReads = c.heldUpReads;
        ASSERT_TRUE(calibrateClock());
        EXPECT_EQ(counters.frequencyQueries.load(), c.measurements);
        const int64_t counterNow = counters.counter.load();
        const int64_t expected = counterNow * 1000; // microsecond ticks in nanoseconds
        EXPECT_NEAR(double(preciseNanoseconds()), double(expected), 1.0);
    }
}

TEST_F(ScriptedClock, StalledTimeStampCounterFallsBackToTheCounter)
{
    counters.ticksPerCount = 0;
    ASSERT_TRUE(calibrateClock());
    const int32_t queries = counters.frequencyQueries.load();
    const int64_t now = preciseNanoseconds();
    EXPECT_EQ(now, counters.counter.load() * 1000);
    EXPECT_GT(now, 0);
    const int64_t later = preciseNanoseconds();
    EXPECT_EQ(later - now, counters.step * 1000);
    EXPECT_EQ(counters.frequencyQueries.load(), queries + 1) << "the counter's frequency is asked once";
}

TEST_F(ScriptedClock, WithoutUsableCounterPreciseClockIsZero)
{
    counters.counterWorks = false;
    EXPECT_FALSE(calibrateClock());
    EXPECT_EQ(preciseNanoseconds(), 0);
    counters.counterWorks = true;
    EXPECT_TRUE(calibrateClock()) << "a failed measurement is tried again";
    EXPECT_GT(preciseNanoseconds(), 0);
}

TEST_F(ScriptedClock, CoarseClockIsWholeMillisecondsInNanoseconds)
{
    counters.counter = 12345678;
    EXPECT_EQ(coarseNanoseconds(), int64_t(12345) * 1000000);
}

TEST_F(ScriptedClock, HugeTimeStampsAreHeldToTheRange)
{
    counters.ticksPerCount = 1; // one time-stamp tick per microsecond: 1,000 ns each
    ASSERT_TRUE(calibrateClock());
    counters.counter = INT64_MAX / 2;
    EXPECT_EQ(preciseNanoseconds(), INT64_MAX);
}

// The platform's clocks, measured against the monotonic clock over a short busy wait.
TEST(HighResolutionClock, PlatformClocksTrackTheMonotonicClock)
{
    setClockCounters(nullptr);
    const int64_t preciseStart = preciseNanoseconds();
    const int64_t coarseStart = coarseNanoseconds();
    const int64_t monotonicStart = getNanosecondClock();
    ASSERT_GT(preciseStart, 0);
    ASSERT_GT(coarseStart, 0);
    EXPECT_EQ(coarseStart % 1000000, 0);
    int64_t monotonicEnd = monotonicStart;
    while (monotonicEnd - monotonicStart < 30000000)
        monotonicEnd = getNanosecondClock();
    const int64_t preciseEnd = preciseNanoseconds();
    const int64_t coarseEnd = coarseNanoseconds();
    const double elapsed = double(monotonicEnd - monotonicStart);
    EXPECT_NEAR(double(preciseEnd - preciseStart), elapsed, elapsed * 0.1);
    EXPECT_NEAR(double(coarseEnd - coarseStart), elapsed, 2000000.0);
}

TEST(HighResolutionClock, ThreadsMeasuringTogetherAllGetATime)
{
    setClockCounters(nullptr);
    std::vector<int64_t> times(4, 0);
    std::vector<std::thread> threads;
    for (int64_t& time : times)
        threads.emplace_back([&time] { time = preciseNanoseconds(); });
    for (std::thread& thread : threads)
        thread.join();
    for (int64_t time : times)
        EXPECT_GT(time, 0);
    EXPECT_TRUE(calibrateClock());
}

} // namespace
} // namespace vorn
