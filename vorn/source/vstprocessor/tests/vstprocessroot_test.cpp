// Tests of VstProcessRoot on the driver thread alone: fade lengths, the stop nesting, fades at
// restart and stop, the processing order with its latency pass, and offline blocks.
#include "vstprocessor/vstprocessroot.h"

#include "vstprocessor/tests/graphtestunits.h"
#include "vstprocessor/vstprocesstimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using testing::TestRoot;
using testing::TestUnit;

// Records, in the processing thread, the fades and blocks it sees.
class EventUnit : public TestUnit
{
public:
    explicit EventUnit(const char* name, std::vector<std::string>* log) : TestUnit(name), log_(log) {}

    void fadeIn() override { log_->push_back("in"); }
    void fadeOut() override { log_->push_back("out"); }
    bool process() override
    {
        log_->push_back(getName().text8());
        return TestUnit::process();
    }
    void getUnitLatency(int32_t& value, VstOpOutputPatcher*) override { value = latency; }

private:
    std::vector<std::string>* log_;
};

class VstProcessRootTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root_->setSampleRate(44100.0);
        root_->setBlockSize(64, VstProcessRoot::computeRampFrames(64, 44100.0));
    }

    EventUnit* unit(const char* name)
    {
        units_.push_back(IPtr<EventUnit>::adopt(new EventUnit(name, &log_)));
        root_->addChild(units_.back());
        return units_.back();
    }
    void startRoot()
    {
        root_->requestRestart();
        root_->processPendingRestarts();
    }

    IPtr<TestRoot> root_ = IPtr<TestRoot>::adopt(new TestRoot());
    std::vector<IPtr<EventUnit>> units_;
    std::vector<std::string> log_;
};

TEST(VstProcessRootRamp, FadeLengthIsTheBlockOrFiveMillisecondsInFours)
{
    struct Case
    {
        int32_t block;
        double rate;
        int32_t ramp;
    };
    const Case cases[] = {{480, 48000.0, 240}, {64, 44100.0, 64}, {130, 44100.0, 128}, {0, 44100.0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(VstProcessRoot::computeRampFrames(c.block, c.rate), c.ramp) << c.block;
}

TEST(VstProcessRootSlotSpin, WorkersSpinAnEighthOfTheBlockPeriodBetweenTheBarriersLimitAndTheCap)
{
    // On 40 processors or more the barriers' own limit reaches the cap and stands for every case.
    const int32_t barrier = SpinningBarrierBase::getSpinLimit();
    struct Case
    {
        int32_t block;
        double rate;
        int32_t eighthPeriodUs; // 0: the barriers' limit
    };
    const Case cases[] = {{64, 48000.0, 166},  {32, 48000.0, 83},   {128, 48000.0, 333}, {192, 48000.0, 500},
                          {193, 48000.0, 500}, {256, 44100.0, 500}, {4096, 48000.0, 500}, {4, 48000.0, 10},
                          {0, 48000.0, 0},     {64, 0.0, 0}};
    for (const Case& c : cases) {
        const int32_t expected = std::max(barrier, c.eighthPeriodUs);
        EXPECT_EQ(VstProcessRoot::computeSlotSpinMicroseconds(c.block, c.rate), expected) << c.block << " at " << c.rate;
    }
}

// Driver and workers over many blocks, each worker moving on by a random number of slots up to
// maxStep (kRing: always up to the driver's), never past the driver's: the watch gives the
// verdict of reading every slot for every block, and reads a slot only where the ring may be full.
TEST(VstRingWatch, FindsAFullRingAsReadingEverySlotWouldWithFarFewerReads)
{
    constexpr int32_t kRing = 8;
    constexpr size_t kWorkers = 3;
    for (const int32_t maxStep : {0, 1, 2, 8}) {
        SCOPED_TRACE(maxStep);
        std::mt19937 random(static_cast<uint32_t>(maxStep) + 1);
        VstRingWatch watch;
        watch.reset(kWorkers);
        int32_t driver = 0;
        int32_t slots[kWorkers] = {};
        int32_t reads = 0;
        int32_t blocks = 0;
        int32_t fulls = 0;
        int32_t wrong = 0;
        for (; blocks < 2000; ++blocks) {
            const int32_t next = (driver + 1) % kRing;
            bool full = false;
            for (size_t w = 0; w < kWorkers; ++w) {
                const bool found = watch.fills(w, next, [&] {
                    ++reads;
                    return slots[w];
                });
                wrong += found != (slots[w] == next) ? 1 : 0;
                full = full || found;
            }
            if (full) {
                // A full ring stalls processing; the restart that follows starts all at slot 0.
                ++fulls;
                driver = 0;
                std::fill(std::begin(slots), std::end(slots), 0);
                watch.reset(kWorkers);
                continue;
            }
            driver = next;
            for (int32_t& slot : slots) {
                const int32_t behind = (driver - slot + kRing) % kRing;
                const auto step = static_cast<int32_t>(random() % (static_cast<uint32_t>(maxStep) + 1));
                slot = (slot + (maxStep == kRing ? behind : std::min(behind, step))) % kRing;
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_LT(reads, blocks * static_cast<int32_t>(kWorkers));
        if (maxStep == 0) {
            EXPECT_GT(fulls, 0) << "workers that never move on fill the ring";
        }
        if (maxStep == 8) {
            EXPECT_EQ(fulls, 0) << "workers that keep up never fill it";
            EXPECT_LE(reads, blocks * static_cast<int32_t>(kWorkers) / (kRing - 1) + static_cast<int32_t>(kWorkers))
                << "one read per worker for every seven blocks";
        }
    }
}

// The ways the next blocks take after the times recorded, for four threads and a budget.
struct SpreadCase
{
    const char* what;
    int64_t aloneNs;  // 0: no block alone recorded
    int64_t spreadNs; // 0: no spread block recorded
    int64_t budgetNs;
    std::string ways; // 'a' alone, 's' spread
};

std::string waysOver(VstBlockSpreadChoice& choice, int64_t budgetNs, size_t blocks)
{
    std::string ways;
    for (size_t b = 0; b < blocks; ++b)
        ways += choice.nextRunsAlone(4, budgetNs) ? 'a' : 's';
    return ways;
}

TEST(VstBlockSpreadChoice, RunsTheCheaperWayAndProbesTheOtherAfterEachInterval)
{
    constexpr uint32_t kInterval = VstBlockSpreadChoice::kShortestInterval;
    constexpr uint32_t kRun = VstBlockSpreadChoice::kProbeRun;
    const std::string aloneThenProbe = std::string(kInterval, 'a') + std::string(kRun, 's') + "a";
    const std::string spreadThenProbe = std::string(kInterval, 's') + std::string(kRun, 'a') + "s";
    const std::string spreadOnly(kInterval + kRun + 1, 's');
    const SpreadCase cases[] = {
        {"nothing measured: spread first", 0, 0, 1000000, spreadOnly},
        {"spread measured: alone next", 0, 1000, 1000000, "a"},
        {"spread over all threads past half the budget: never alone", 0, 200000, 1000000, "s"},
        {"alone cheaper", 1000, 2000, 1000000, aloneThenProbe},
        {"alone cheaper, but spread over all threads past half the budget", 1000, 200000, 1000000, spreadOnly},
        {"spread cheaper", 3000, 1000, 1000000, spreadThenProbe},
        {"spread cheaper, alone would pass the budget", 900000, 200000, 1000000, spreadOnly},
        {"spread cheaper, no budget", 900000, 200000, -1, spreadThenProbe},
        {"as cheap both ways: the first way, spread, kept", 1000, 1000, 1000000, spreadThenProbe},
        {"alone 10% cheaper: spread kept", 900, 1000, 1000000, spreadThenProbe},
        {"alone 20% cheaper: alone taken", 800, 1000, 1000000, aloneThenProbe},
    };
    for (const SpreadCase& c : cases) {
        VstBlockSpreadChoice choice;
        if (c.aloneNs > 0)
            choice.record(true, c.aloneNs);
        if (c.spreadNs > 0)
            choice.record(false, c.spreadNs);
        EXPECT_EQ(choice.getAloneNs(), c.aloneNs) << c.what;
        EXPECT_EQ(choice.getSpreadNs(), c.spreadNs) << c.what;
        EXPECT_EQ(waysOver(choice, c.budgetNs, c.ways.size()), c.ways) << c.what;
    }
}

struct WakeCase
{
    const char* what;
    int64_t spreadNs;
    int64_t wakeNs;
    std::string ways; // 'a' alone, 's' spread
};

// Waking workers that slept is part of what a spread block costs the driver thread, but a block
// run alone makes no such calls: only the rest of the spread block, over all threads, has to fit
// half the budget for a block to run alone.
TEST(VstBlockSpreadChoice, ASpreadBlocksWakingOfWorkersCountsInItsTimeButNotInWhetherABlockAloneFits)
{
    constexpr int64_t kBudgetNs = 1000000;
    const WakeCase cases[] = {
        {"spread block mostly waking: alone next", 200000, 190000, "a"},
        {"spread block without waking past half the budget over all threads: never alone", 200000, 0, "ss"},
        {"spread block past half the budget over all threads without its waking: never alone", 300000, 100000, "ss"},
        {"woken workers and work within half the budget over all threads: alone next", 300000, 180000, "a"},
    };
    for (const WakeCase& c : cases) {
        VstBlockSpreadChoice choice;
        choice.record(false, c.spreadNs, c.wakeNs);
        EXPECT_EQ(choice.getSpreadNs(), c.spreadNs) << c.what;
        EXPECT_EQ(choice.getSpreadWorkNs(), c.spreadNs - c.wakeNs) << c.what;
        EXPECT_EQ(waysOver(choice, kBudgetNs, c.ways.size()), c.ways) << c.what;
    }
    // Once both ways are measured, the times with the waking decide between them.
    VstBlockSpreadChoice choice;
    choice.record(false, 200000, 190000);
    ASSERT_TRUE(choice.nextRunsAlone(4, kBudgetNs));
    choice.record(true, 20000);
    EXPECT_EQ(waysOver(choice, kBudgetNs, VstBlockSpreadChoice::kShortestInterval),
              std::string(VstBlockSpreadChoice::kShortestInterval, 'a'));
}

// A graph that grows heavier while its blocks run alone spreads them once the time of a block
// alone passes half the budget, though waking the workers keeps the spread blocks dearer and the
// kept time alone is still within half.
TEST(VstBlockSpreadChoice, BlocksAloneWhoseTimePassesHalfTheBudgetSpread)
{
    constexpr int64_t kBudgetNs = 1000000;
    VstBlockSpreadChoice choice;
    choice.record(false, 2000000, 1990000);
    ASSERT_TRUE(choice.nextRunsAlone(4, kBudgetNs));
    choice.record(true, 400000);
    EXPECT_TRUE(choice.nextRunsAlone(4, kBudgetNs)) << "alone within half the budget";
    choice.record(true, 600000);
    EXPECT_EQ(choice.getAloneNs(), 450000);
    EXPECT_FALSE(choice.nextRunsAlone(4, kBudgetNs)) << "the last block alone past half the budget";
    EXPECT_EQ(choice.getInterval(), VstBlockSpreadChoice::kShortestInterval);
    // Offline no budget bounds a block.
    choice.reset();
    choice.record(false, 2000000, 1990000);
    ASSERT_TRUE(choice.nextRunsAlone(4, -1));
    choice.record(true, 800000);
    EXPECT_TRUE(choice.nextRunsAlone(4, -1));
}

// What the blocks of a graph take, alone and spread, and the driver thread's work of a spread
// block.
struct GraphTimes
{
    int64_t aloneNs;
    int64_t spreadNs;
    int64_t spreadWorkNs;
};

// Runs blocks through the choice as the root does, for four threads and a budget: the timed
// blocks take their way's time, and of a spread block what is not work goes into waking.
std::string runBudgeted(VstBlockSpreadChoice& choice, size_t blocks, int64_t budgetNs, GraphTimes graph)
{
    std::string ways;
    for (size_t b = 0; b < blocks; ++b) {
        const bool alone = choice.nextRunsAlone(4, budgetNs);
        if (choice.timesChosenBlock()) {
            if (alone)
                choice.record(true, graph.aloneNs);
            else
                choice.record(false, graph.spreadNs, graph.spreadNs - graph.spreadWorkNs);
        }
        ways += alone ? 'a' : 's';
    }
    return ways;
}

size_t countAlone(const std::string& ways)
{
    return static_cast<size_t>(std::count(ways.begin(), ways.end(), 'a'));
}

constexpr uint32_t kProbeCycle = VstBlockSpreadChoice::kLongestInterval + VstBlockSpreadChoice::kProbeRun;

// Spreading is the way, as waking the workers makes a spread block cheaper than one alone only
// a little, but a block alone takes more than half the budget: once a probe has measured it
// again (the first block alone may only have lost its processor), no probe runs alone, until
// the spread work falls so far that the time alone, scaled by it, fits.
TEST(VstBlockSpreadChoice, AKnownTimeAloneOverHalfTheBudgetKeepsProbesSpreadWhileSpreadingIsTheWay)
{
    constexpr int64_t kBudgetNs = 1000000;
    constexpr uint32_t kRun = VstBlockSpreadChoice::kProbeRun;
    VstBlockSpreadChoice choice;
    const std::string heavy = runBudgeted(choice, kRun + 1 + 4 * kProbeCycle, kBudgetNs, {700000, 600000, 10000});
    EXPECT_EQ(heavy.substr(0, kRun + 1), std::string(kRun, 's') + "a") << "alone once, to measure it";
    constexpr uint32_t kInterval = VstBlockSpreadChoice::kShortestInterval;
    EXPECT_EQ(heavy.substr(kRun + 1, kInterval + kRun), std::string(kInterval, 's') + std::string(kRun, 'a'))
        << "a probe measures it again";
    EXPECT_EQ(countAlone(heavy), 1u + kRun) << heavy;
    EXPECT_EQ(choice.getAloneNs(), 700000);
    const std::string lighter = runBudgeted(choice, 2 * kProbeCycle, kBudgetNs, {280000, 594000, 4000});
    EXPECT_NE(lighter.find(std::string(VstBlockSpreadChoice::kShortestInterval, 'a')), std::string::npos) << lighter;
    EXPECT_EQ(choice.getAloneNs(), 280000);
}

// The same, when the driver's work falls only because its thread loses its processor while it
// wakes the workers, who do its share: the work over all threads stays, and so does the time
// alone that it scales, and no probe runs alone.
TEST(VstBlockSpreadChoice, AKnownTimeAloneOverHalfTheBudgetIsScaledByTheWorkOverAllThreads)
{
    constexpr int64_t kBudgetNs = 1000000;
    constexpr int64_t kAloneNs = 700000;
    VstBlockSpreadChoice choice;
    const auto run = [&choice](size_t blocks, int64_t workNs, int64_t workersNs) {
        std::string ways;
        for (size_t b = 0; b < blocks; ++b) {
            const bool alone = choice.nextRunsAlone(4, kBudgetNs);
            if (choice.timesChosenBlock()) {
                if (alone)
                    choice.record(true, kAloneNs);
                else
                    choice.record(false, 600000, 600000 - workNs, workersNs);
            }
            ways += alone ? 'a' : 's';
        }
        return ways;
    };
    const std::string heavy = run(VstBlockSpreadChoice::kProbeRun + 1 + 2 * kProbeCycle, 10000, 30000);
    ASSERT_EQ(countAlone(heavy), 1u + VstBlockSpreadChoice::kProbeRun) << heavy;
    const std::string disturbed = run(2 * kProbeCycle, 4000, 36000);
    EXPECT_EQ(countAlone(disturbed), 0u) << disturbed;
    EXPECT_EQ(choice.getAloneNs(), kAloneNs);
}

// A graph that suddenly grows heavier while its blocks run alone: the first timed block alone
// that passes half the budget spreads the blocks, not the kept time, which moves slowly.
TEST(VstBlockSpreadChoice, AGraphThatSuddenlyGrowsHeavierSpreadsAtItsFirstTimedBlockAlone)
{
    constexpr int64_t kBudgetNs = 1000000;
    constexpr uint32_t kRun = VstBlockSpreadChoice::kProbeRun;
    constexpr uint32_t kInterval = VstBlockSpreadChoice::kShortestInterval;
    VstBlockSpreadChoice choice;
    // Alone is the way; a spread probe has passed and the next interval begun.
    const std::string light = runBudgeted(choice, kRun + 1 + kInterval + kRun + 4, kBudgetNs, {100000, 200000, 10000});
    ASSERT_EQ(light.substr(light.size() - 4), "aaaa");
    const std::string heavy = runBudgeted(choice, 3 * kProbeCycle, kBudgetNs, {900000, 400000, 250000});
    EXPECT_LE(countAlone(heavy), VstBlockSpreadChoice::kAloneTimingStride) << heavy;
}

// A heavy passage whose blocks alone pass half the budget, while waking the workers keeps a
// spread block about as dear as one alone: once the graph is light again, a probe measures
// alone and it becomes the way again.
TEST(VstBlockSpreadChoice, AfterAHeavyPassageThatSpreadTheBlocksALightGraphRunsAloneAgain)
{
    constexpr int64_t kBudgetNs = 1000000;
    constexpr uint32_t kRun = VstBlockSpreadChoice::kProbeRun;
    constexpr uint32_t kInterval = VstBlockSpreadChoice::kShortestInterval;
    const GraphTimes light = {100000, 800000, 10000};
    VstBlockSpreadChoice choice;
    ASSERT_EQ(countAlone(runBudgeted(choice, kRun + 1 + kInterval, kBudgetNs, light)), kInterval + 1);
    const std::string heavy = runBudgeted(choice, 2 * kProbeCycle, kBudgetNs, {900000, 900000, 250000});
    EXPECT_LE(countAlone(heavy), VstBlockSpreadChoice::kAloneTimingStride) << heavy;
    const std::string lightAgain = runBudgeted(choice, 2 * kProbeCycle, kBudgetNs, light);
    EXPECT_NE(lightAgain.find(std::string(kInterval, 'a')), std::string::npos) << lightAgain;
    EXPECT_EQ(choice.getAloneNs(), light.aloneNs);
}

struct FirstProbeCase
{
    const char* what;
    int64_t firstWakeNs; // of the first block after the reset, of 5 ms
    int64_t spreadNs;    // the later spread blocks
    int64_t wakeNs;
    std::string ways; // 'a' alone, 's' spread
};

// The first spread blocks after a reset count as a probe, of which the quickest gives the spread
// time and work: a first block whose driver thread lost its processor while waking the workers
// does most of its work in them, and would let a heavy graph's next block run alone.
TEST(VstBlockSpreadChoice, TheFirstBlocksAfterAResetSpreadAsAProbe)
{
    constexpr int64_t kBudgetNs = 1000000;
    constexpr uint32_t kRun = VstBlockSpreadChoice::kProbeRun;
    const FirstProbeCase cases[] = {
        {"a heavy graph", 4999000, 300000, 50000, std::string(kRun + 1, 's')},
        {"a light graph", 4999000, 300000, 290000, std::string(kRun, 's') + "a"},
    };
    for (const FirstProbeCase& c : cases) {
        VstBlockSpreadChoice choice;
        std::string ways;
        for (size_t b = 0; b < c.ways.size(); ++b) {
            const bool alone = choice.nextRunsAlone(4, kBudgetNs);
            ASSERT_TRUE(choice.timesChosenBlock()) << c.what << ": block " << b;
            if (alone)
                choice.record(true, 1000);
            else
                choice.record(false, b == 0 ? 5000000 : c.spreadNs, b == 0 ? c.firstWakeNs : c.wakeNs);
            ways += alone ? 'a' : 's';
        }
        EXPECT_EQ(ways, c.ways) << c.what;
        EXPECT_EQ(choice.getSpreadNs(), c.spreadNs) << c.what;
        EXPECT_EQ(choice.getSpreadWorkNs(), c.spreadNs - c.wakeNs) << c.what;
    }
}

struct DisturbedProbeCase
{
    const char* what;
    int64_t workersNs;   // the workers' work in every spread block
    int64_t usualWakeNs; // the waking of the blocks other than the quickest, of 1 ms each
    std::string ways;    // 'a' alone, 's' spread
};

// A driver thread that loses its processor while it wakes the workers finds their work done when
// it comes back, and its own seems tiny: when that block is the probe's quickest, the work of the
// workers, measured on their own threads, still shows a heavy graph, which never runs a block
// alone. A light graph, whose workers have as little to do as the driver, still runs alone.
TEST(VstBlockSpreadChoice, AProbesQuickestBlockWhoseWorkersDidTheWorkWhileTheDriverWokeThemKeepsAHeavyGraphSpread)
{
    constexpr int32_t kThreads = 15;
    constexpr int64_t kBudgetNs = 1333333;
    constexpr int64_t kQuickestNs = 950000;
    constexpr int64_t kQuickestWakeNs = 945000;
    constexpr uint32_t kRun = VstBlockSpreadChoice::kProbeRun;
    const DisturbedProbeCase cases[] = {
        {"heavy graph", 11200000, 100000, std::string(kRun + 4, 's')},
        {"light graph", 30000, 990000, std::string(kRun, 's') + "a"},
    };
    for (const DisturbedProbeCase& c : cases) {
        VstBlockSpreadChoice choice;
        std::string ways;
        for (size_t b = 0; b < c.ways.size(); ++b) {
            const bool alone = choice.nextRunsAlone(kThreads, kBudgetNs);
            if (alone)
                choice.record(true, 20000);
            else if (b == 3)
                choice.record(false, kQuickestNs, kQuickestWakeNs, c.workersNs);
            else
                choice.record(false, 1000000, c.usualWakeNs, c.workersNs);
            ways += alone ? 'a' : 's';
            if (b + 1 == kRun) {
                EXPECT_EQ(choice.getSpreadNs(), kQuickestNs) << c.what;
                EXPECT_EQ(choice.getSpreadWorkNs(), kQuickestNs - kQuickestWakeNs) << c.what;
                EXPECT_EQ(choice.getSpreadThreadsWorkNs(), kQuickestNs - kQuickestWakeNs + c.workersNs) << c.what;
            }
        }
        EXPECT_EQ(ways, c.ways) << c.what;
    }
}

TEST(VstBlockSpreadChoice, KeepsTheSpreadWorkAsItsTimeAndAProbesQuickestBlockGivesItsWork)
{
    constexpr uint32_t kInterval = VstBlockSpreadChoice::kShortestInterval;
    VstBlockSpreadChoice choice;
    choice.record(false, 1000, 600);
    EXPECT_EQ(choice.getSpreadWorkNs(), 400);
    choice.record(false, 100000, 0);
    EXPECT_EQ(choice.getSpreadWorkNs(), 500) << "a quarter of the way to twice 400";
    choice.record(true, 100000);
    EXPECT_EQ(choice.getSpreadWorkNs(), 500) << "a block alone leaves the spread work";
    choice.record(false, 1000, 900);
    EXPECT_EQ(choice.getSpreadWorkNs(), 400) << "a quarter of the way to 100";
    choice.reset();
    EXPECT_EQ(choice.getSpreadWorkNs(), 0);
    // Alone becomes the way; after the interval a probe spreads.
    choice.record(false, 10000, 9000);
    ASSERT_TRUE(choice.nextRunsAlone(4, -1));
    choice.record(true, 2000);
    for (uint32_t b = 0; b < kInterval; ++b) {
        ASSERT_TRUE(choice.nextRunsAlone(4, -1)) << b;
        if (choice.timesChosenBlock())
            choice.record(true, 2000);
    }
    // The probe's blocks as time and waking: the quickest one's work counts, not the least work,
    // which a block whose driver thread lost its processor while waking the workers shows.
    const std::pair<int64_t, int64_t> probe[VstBlockSpreadChoice::kProbeRun] = {
        {1700, 1000}, {1300, 1000}, {5000, 4950}, {1200, 1000}, {1600, 1000}, {1400, 1000}, {1800, 1000}, {1500, 1000}};
    for (const auto& [ns, wakeNs] : probe) {
        ASSERT_FALSE(choice.nextRunsAlone(4, -1));
        EXPECT_EQ(choice.getSpreadWorkNs(), 1000) << "a probe's blocks count at its end";
        choice.record(false, ns, wakeNs);
    }
    EXPECT_EQ(choice.getSpreadWorkNs(), 200);
    EXPECT_EQ(choice.getSpreadNs(), 1200);
}

// Runs blocks through the choice as the root does, each taking the time of its way.
std::string runBlocks(VstBlockSpreadChoice& choice, size_t blocks, int64_t aloneNs, int64_t spreadNs)
{
    std::string ways;
    for (size_t b = 0; b < blocks; ++b) {
        const bool alone = choice.nextRunsAlone(4, -1);
        choice.record(alone, alone ? aloneNs : spreadNs);
        ways += alone ? 'a' : 's';
    }
    return ways;
}

// A probe's time is the quickest of its blocks, so the kept way is weighed by the quickest of
// its own latest blocks too, not by its smoothed time, which the blocks that lost their
// processor raise: a spread way whose blocks take 20 us, every other one 100 us, stays spread
// against a probe alone of 30 us, though its smoothed time settles past 50 us, more than 30 us
// over the switch share.
TEST(VstBlockSpreadChoice, AKeptWayIsWeighedByItsQuickestLatestBlocksAgainstAProbe)
{
    constexpr uint32_t kRun = VstBlockSpreadChoice::kProbeRun;
    VstBlockSpreadChoice choice;
    std::string ways;
    uint32_t spreadBlocks = 0;
    for (uint32_t b = 0; b < 8 * VstBlockSpreadChoice::kLongestInterval; ++b) {
        const bool alone = choice.nextRunsAlone(4, -1);
        if (choice.timesChosenBlock())
            choice.record(alone, alone ? 30000 : (++spreadBlocks % 2 == 0 ? 100000 : 20000));
        ways += alone ? 'a' : 's';
    }
    ASSERT_GT(choice.getSpreadNs(), 30000 / VstBlockSpreadChoice::kSwitchShare) << "a smoothed time that loses";
    // Only the probes, of kRun blocks each, and the first block alone after the first probe.
    EXPECT_LE(countAlone(ways), 1 + kRun * (ways.size() / VstBlockSpreadChoice::kShortestInterval)) << ways;
    EXPECT_EQ(ways.find(std::string(kRun + 1, 'a')), std::string::npos) << ways;
}

TEST(VstBlockSpreadChoice, AProbesQuickestBlockReplacesTheWaysTimeAndAKeptWayDoublesTheInterval)
{
    constexpr uint32_t kInterval = VstBlockSpreadChoice::kShortestInterval;
    constexpr uint32_t kRun = VstBlockSpreadChoice::kProbeRun;
    VstBlockSpreadChoice choice;
    EXPECT_EQ(runBlocks(choice, kRun + 1, 1000, 2000), std::string(kRun, 's') + "a");
    EXPECT_EQ(runBlocks(choice, kInterval, 1000, 2000), std::string(kInterval, 'a'));
    // The probe's blocks count once, at its end, with the quickest of them: the first ones wake
    // the workers.
    EXPECT_EQ(runBlocks(choice, 1, 1000, 50000), "s");
    EXPECT_EQ(runBlocks(choice, kRun - 2, 1000, 2400), std::string(kRun - 2, 's'));
    EXPECT_EQ(choice.getSpreadNs(), 2000);
    EXPECT_EQ(runBlocks(choice, 1, 1000, 3000), "s");
    EXPECT_EQ(choice.getSpreadNs(), 2400) << "the probe's quickest block";
    EXPECT_EQ(choice.getInterval(), 2 * kInterval) << "the probe kept the way";
    EXPECT_EQ(runBlocks(choice, 2 * kInterval, 1000, 2000), std::string(2 * kInterval, 'a'));
    EXPECT_EQ(runBlocks(choice, kRun, 1000, 2000), std::string(kRun, 's'));
    EXPECT_EQ(choice.getInterval(), 4 * kInterval);
    for (int32_t probe = 0; probe < 8; ++probe)
        runBlocks(choice, choice.getInterval() + kRun, 1000, 2000);
    EXPECT_EQ(choice.getInterval(), VstBlockSpreadChoice::kLongestInterval);
    // Spreading became cheap: the next probe finds it and changes the way.
    EXPECT_EQ(runBlocks(choice, choice.getInterval(), 1000, 100), std::string(VstBlockSpreadChoice::kLongestInterval, 'a'));
    EXPECT_EQ(runBlocks(choice, kRun, 1000, 100), std::string(kRun, 's'));
    EXPECT_EQ(choice.getSpreadNs(), 100);
    EXPECT_EQ(choice.getInterval(), kInterval) << "the probe changed the way";
    EXPECT_EQ(runBlocks(choice, kInterval, 1000, 100), std::string(kInterval, 's'));
    EXPECT_EQ(runBlocks(choice, kRun, 1000, 100), std::string(kRun, 'a')) << "the lone way probed in turn";
}

struct ProbeCase
{
    const char* what;
    int64_t probeSpreadNs;
    uint32_t interval;
    std::string waysAfter;
};

TEST(VstBlockSpreadChoice, AProbeChangesTheWayOnlyWhenTheOtherOneIsCheaperByTheMargin)
{
    constexpr uint32_t kInterval = VstBlockSpreadChoice::kShortestInterval;
    constexpr uint32_t kRun = VstBlockSpreadChoice::kProbeRun;
    const ProbeCase cases[] = {
        {"spread as quick as alone: alone kept", 1000, 2 * kInterval, std::string(2 * kInterval, 'a')},
        {"spread 10% quicker: alone kept", 900, 2 * kInterval, std::string(2 * kInterval, 'a')},
        {"spread 20% quicker: spread taken", 800, kInterval, std::string(kInterval, 's') + std::string(kRun, 'a')},
    };
    for (const ProbeCase& c : cases) {
        VstBlockSpreadChoice choice;
        EXPECT_EQ(runBlocks(choice, kRun + 1 + kInterval, 1000, 2000), std::string(kRun, 's') + "a" + std::string(kInterval, 'a'))
            << c.what;
        EXPECT_EQ(runBlocks(choice, kRun, 1000, c.probeSpreadNs), std::string(kRun, 's')) << c.what;
        EXPECT_EQ(choice.getSpreadNs(), c.probeSpreadNs) << c.what;
        EXPECT_EQ(choice.getInterval(), c.interval) << c.what;
        EXPECT_EQ(runBlocks(choice, c.waysAfter.size(), 1000, c.probeSpreadNs), c.waysAfter) << c.what;
    }
}

TEST(VstBlockSpreadChoice, TimesEverySpreadAndProbeBlockButOnlyEveryFewthBlockAloneBetweenProbes)
{
    constexpr uint32_t kInterval = VstBlockSpreadChoice::kShortestInterval;
    constexpr uint32_t kRun = VstBlockSpreadChoice::kProbeRun;
    constexpr uint32_t kStride = VstBlockSpreadChoice::kAloneTimingStride;
    struct Case
    {
        const char* what;
        int64_t aloneNs;
        int64_t spreadNs;
        uint32_t timedBetweenProbes;
    };
    const Case cases[] = {{"alone kept", 1000, 2000, kInterval / kStride}, {"spread kept", 3000, 1000, kInterval}};
    for (const Case& c : cases) {
        VstBlockSpreadChoice choice;
        uint32_t timed = 0;
        // The first blocks, the spread probe after the reset and one alone, are timed: each way's
        // first time.
        for (uint32_t b = 0; b < kRun + 1; ++b) {
            const bool alone = choice.nextRunsAlone(4, -1);
            EXPECT_TRUE(choice.timesChosenBlock()) << c.what;
            choice.record(alone, alone ? c.aloneNs : c.spreadNs);
        }
        for (uint32_t b = 0; b < kInterval; ++b) {
            const bool alone = choice.nextRunsAlone(4, -1);
            if (choice.timesChosenBlock()) {
                ++timed;
                choice.record(alone, alone ? c.aloneNs : c.spreadNs);
            }
        }
        EXPECT_EQ(timed, c.timedBetweenProbes) << c.what;
        for (uint32_t b = 0; b < kRun; ++b) {
            const bool alone = choice.nextRunsAlone(4, -1);
            EXPECT_TRUE(choice.timesChosenBlock()) << c.what << ": probe block " << b;
            choice.record(alone, alone ? c.aloneNs : c.spreadNs);
        }
    }
}

TEST(VstBlockSpreadChoice, KeepsAMovingTimeWhereAnOutlierCountsAsTwiceTheKeptOne)
{
    VstBlockSpreadChoice choice;
    choice.record(false, 1000);
    choice.record(false, 1000000);
    EXPECT_EQ(choice.getSpreadNs(), 1250) << "a quarter of the way to twice 1000";
    choice.record(false, 250);
    EXPECT_EQ(choice.getSpreadNs(), 1000);
    choice.record(true, 0);
    EXPECT_EQ(choice.getAloneNs(), 1) << "a block measured at 0 counts as measured";
    EXPECT_TRUE(choice.nextRunsAlone(4, -1));
    choice.reset();
    EXPECT_EQ(choice.getAloneNs(), 0);
    EXPECT_EQ(choice.getSpreadNs(), 0);
    EXPECT_FALSE(choice.nextRunsAlone(4, -1));
}

TEST_F(VstProcessRootTest, OnlyTheLastOutstandingStopRestarts)
{
    startRoot();
    ASSERT_FALSE(root_->isStopped());
    root_->stopProcessing();
    root_->stopProcessing();
    root_->requestRestart();
    root_->requestRestart();
    root_->processPendingRestarts();
    EXPECT_FALSE(root_->isStopped());
    EXPECT_EQ(root_->getPendingRestarts(), 0);

    root_->stopProcessing();
    root_->stopProcessing();
    root_->stopProcessing();
    root_->requestRestart();
    root_->processPendingRestarts();
    EXPECT_TRUE(root_->isStopped());
}

TEST_F(VstProcessRootTest, AUnitAddedWhileTheRootRunsPlaysFromTheNextBlock)
{
    unit("a");
    startRoot();
    root_->processBuffer(0, 0);
    unit("b");
    EXPECT_FALSE(root_->isStopped());
    log_.clear();
    root_->processBuffer(0, 64);
    EXPECT_NE(std::find(log_.begin(), log_.end(), "b"), log_.end());
    EXPECT_NE(std::find(log_.begin(), log_.end(), "a"), log_.end());
}

TEST(VstProcessRootSlices, ARestartWithoutASampleRateMapsThroughTheProjectStartsSlices)
{
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    ASSERT_FALSE(root->getProcessContext().hasSlices());
    root->requestRestart();
    root->processPendingRestarts();
    EXPECT_FALSE(root->isStopped());
    EXPECT_TRUE(root->getProcessContext().hasSlices());
    root->stopProcessing();
}

TEST_F(VstProcessRootTest, UnitsRunSourcesFirstOnTheDriverThread)
{
    EventUnit* out = unit("out");
    EventUnit* a = unit("a");
    EventUnit* b = unit("b");
    out->feedFrom(a);
    out->feedFrom(b);
    startRoot();
    ASSERT_EQ(root_->getSingleOrder(), (std::vector<VstProcessUnit*>{a, b, out}));
    log_.clear();
    root_->processBuffer(0, 0);
    root_->processBuffer(0, 64);
    EXPECT_EQ(log_, (std::vector<std::string>{"in", "in", "in", "a", "b", "out", "a", "b", "out"}));
    EXPECT_EQ(root_->getPosition(), 128);
    EXPECT_EQ(a->getThreadIndex(), 0);
    EXPECT_FALSE(out->isStopped());
}

TEST_F(VstProcessRootTest, RestartFadesInAlsoAfterAStopTheDriverDidNotFadeOut)
{
    unit("a");
    startRoot();
    root_->processBuffer(0, 0);
    // The driver is not processing: the stop does not wait for a fade-out block.
    root_->setDriverProcessing(false);
    root_->stopProcessing();
    startRoot();
    log_.clear();
    root_->processBuffer(0, 64);
    EXPECT_EQ(log_, (std::vector<std::string>{"in", "a"}));
}

TEST_F(VstProcessRootTest, StoppedRootProcessesNothingButTheClockRuns)
{
    unit("a");
    int64_t before = VstProcessTimer::getInstance()->getSamplePosition();
    root_->processBuffer(0, 0);
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(VstProcessTimer::getInstance()->getSamplePosition(), before + 64);
}

TEST_F(VstProcessRootTest, BlockDuringAStopRequestFadesOutAndIsTheLast)
{
    unit("a");
    startRoot();
    root_->setDriverProcessing(true);
    root_->processBuffer(0, 0);
    std::atomic<bool> stopped{false};
    std::thread control([&] {
        root_->stopProcessing();
        stopped.store(true);
    });
    // The driver side keeps calling until the stop has been acknowledged.
    int64_t driverPosition = 64;
    while (!root_->isStopAcknowledged()) {
        root_->processBuffer(0, driverPosition);
        driverPosition += 64;
        std::this_thread::yield();
    }
    control.join();
    size_t processed = log_.size();
    root_->processBuffer(0, driverPosition);
    ASSERT_TRUE(stopped.load());
    ASSERT_GE(log_.size(), 4u);
    EXPECT_EQ(log_.front(), "in");
    EXPECT_EQ(log_[log_.size() - 2], "out");
    EXPECT_EQ(log_.back(), "a");
    EXPECT_EQ(log_.size(), processed) << "nothing after the fade-out block";
    EXPECT_TRUE(root_->isStopped());
}

// A root at 44100 Hz over the unit, restarted: it runs blocks of the frames.
IPtr<TestRoot> restartedRoot(TestUnit* unit, int32_t frames)
{
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    root->setSampleRate(44100.0);
    root->setBlockSize(frames, VstProcessRoot::computeRampFrames(frames, 44100.0));
    root->addChild(unit);
    root->requestRestart();
    root->processPendingRestarts();
    return root;
}

// A driver thread runs small blocks in step with the clock while another thread asks whether
// the blocks lag it: however the asking thread is delayed between its reads, never.
TEST(VstProcessRootLag, BlocksInStepWithTheClockNeverLagItWhileAnotherThreadAsks)
{
    constexpr int32_t kFrames = 8;
    constexpr int64_t kBlocks = 100000;
    testing::TestClock clock;
    auto unit = IPtr<TestUnit>::adopt(new TestUnit());
    IPtr<TestRoot> root = restartedRoot(unit, kFrames);
    VstProcessTimer* timer = clock.arm();
    root->processBuffer(0, 0);
    ASSERT_TRUE(timer->isRunning());

    std::atomic<bool> done{false};
    std::thread driver([&] {
        for (int64_t b = 1; b <= kBlocks; ++b)
            root->processBuffer(0, b * kFrames);
        done.store(true);
    });
    int64_t asked = 0;
    int64_t lagging = 0;
    while (!done.load()) {
        lagging += root->lagsTimer() ? 1 : 0;
        ++asked;
    }
    driver.join();
    EXPECT_TRUE(timer->isRunning()) << "every buffer followed the last";
    EXPECT_EQ(unit->processCount.load(), kBlocks + 1);
    EXPECT_GT(asked, 0);
    EXPECT_EQ(lagging, 0) << "of " << asked;
}

// Blocks run from 0 in step with the clock, then a locate stops the clock and arms it to start
// from the located position; the driver's buffers go on, each with or without a block. Only
// the blocks of the clock's current run count: after a locate back the blocks before end past
// the clock, after one forward behind it. A run lags once its clock has gone a block past its
// start with no block of its own.
TEST(VstProcessRootLag, OnlyTheBlocksOfTheClocksCurrentRunCount)
{
    constexpr int32_t kFrames = 64;
    struct Buffer
    {
        bool block;
        int64_t clock;
        bool lags;
    };
    const struct
    {
        const char* name;
        int64_t blocksBefore;
        double locateSeconds;
        std::vector<Buffer> buffers;
    } cases[] = {
        {"located back, stalled",
         20,
         0.0,
         {{false, 0, false}, {false, kFrames, true}, {true, 2 * kFrames, false}, {false, 3 * kFrames, false},
          {false, 4 * kFrames, true}}},
        {"located forward",
         2,
         1.0,
         {{false, 44100, false}, {true, 44100 + kFrames, false}, {false, 44100 + 2 * kFrames, false},
          {false, 44100 + 3 * kFrames, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TestClock clock;
        auto unit = IPtr<TestUnit>::adopt(new TestUnit());
        IPtr<TestRoot> root = restartedRoot(unit, kFrames);
        VstProcessTimer* timer = clock.arm();
        int64_t driver = 0;
        for (; driver < c.blocksBefore; ++driver)
            root->processBuffer(0, driver * kFrames);
        ASSERT_TRUE(timer->isRunning());
        EXPECT_FALSE(root->lagsTimer());
        const auto located = static_cast<int64_t>(c.locateSeconds * 44100.0);
        timer->stopAt(located);
        timer->setSamplePosition(located);
        timer->setReference(0.0, c.locateSeconds);
        int64_t blocks = c.blocksBefore;
        for (const Buffer& buffer : c.buffers) {
            if (buffer.block)
                root->processBuffer(0, driver * kFrames);
            else
                timer->advance(0, driver * kFrames, kFrames);
            ++driver;
            blocks += buffer.block ? 1 : 0;
            ASSERT_TRUE(timer->isRunning());
            ASSERT_EQ(timer->getSamplePosition(), buffer.clock);
            ASSERT_EQ(unit->processCount.load(), blocks);
            EXPECT_EQ(root->lagsTimer(), buffer.lags) << "at " << buffer.clock;
        }
        root->stopProcessing();
    }
}

// What a unit reads of the engine clock during its block.
struct ClockSeen
{
    int64_t position = -1;
    int64_t timerPosition = -1;
    bool running = false;

    bool operator==(const ClockSeen&) const = default;
};

void PrintTo(const ClockSeen& seen, std::ostream* out)
{
    *out << "position " << seen.position << ", timer position " << seen.timerPosition << ", "
         << (seen.running ? "running" : "stopped");
}

ClockSeen seenBy(const VstProcessRoot& root)
{
    return {root.getProjectSamplePosition(false), root.getProjectSamplePosition(true), root.isClockRunning()};
}

// A locate, a stop or a new start position from another thread lands while a block runs: here a
// unit in the middle of the order makes it, so that it lands there every time. The units before
// it and after it read the clock as the block began, one position and one playing state, and the
// next block reads the change.
TEST(VstProcessRootBlockClock, EveryUnitOfABlockReadsTheClockAsTheBlockBegan)
{
    constexpr int32_t kFrames = 64;
    constexpr int64_t kLocated = 44100;
    constexpr int64_t kStoppedAt = 1000;
    // Blocks from 0 with the clock running (its first buffer starts it), or with the clock
    // stopped at kStoppedAt while it counts the buffers; the third block meets the change.
    const ClockSeen playing{2 * kFrames, 2 * kFrames, true};
    const ClockSeen stopped{kStoppedAt, 3 * kFrames, false};
    const struct
    {
        const char* name;
        bool running;
        std::function<void(VstProcessTimer&)> change;
        ClockSeen began;
        ClockSeen next;
    } cases[] = {
        {"a locate while playing", true,
         [](VstProcessTimer& timer) {
             timer.stopAt(kLocated);
             timer.setSamplePosition(kLocated);
         },
         playing, {kLocated, kLocated + kFrames, false}},
        {"a stop while playing", true,
         [](VstProcessTimer& timer) {
             timer.reset();
             timer.setSamplePosition(0);
         },
         playing, {0, kFrames, false}},
        {"a start armed at another position while stopped", false,
         [](VstProcessTimer& timer) { timer.setReference(0.0, 2.0); },
         stopped, {2 * kLocated, 2 * kLocated, true}},
    };
    // On the driver thread alone, and with workers, to which the block's clock goes with the
    // slot.
    const std::vector<std::vector<int32_t>> workerSets{{}, {1, 2}};
    for (const auto& c : cases) {
        for (const std::vector<int32_t>& workers : workerSets) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(workers.empty() ? "driver thread alone" : "with workers");
            testing::TestClock clock;
            auto before = IPtr<TestUnit>::adopt(new TestUnit("before"));
            auto changing = IPtr<TestUnit>::adopt(new TestUnit("changing"));
            auto after = IPtr<TestUnit>::adopt(new TestUnit("after"));
            changing->feedFrom(before);
            after->feedFrom(changing);
            IPtr<TestRoot> root = restartedRoot(after, kFrames);
            root->addChild(before);
            root->addChild(changing);
            if (workers.empty()) {
                ASSERT_EQ(root->getSingleOrder(), (std::vector<VstProcessUnit*>{before, changing, after}));
            } else {
                root->stopProcessing();
                root->createWorkers(workers);
                root->resumeProcessing();
                ASSERT_TRUE(root->isMultiprocessing());
            }
            VstProcessTimer* timer = VstProcessTimer::getInstance();
            if (c.running)
                clock.arm();
            else
                timer->stopAt(kStoppedAt);
            root->processBuffer(0, 0);
            root->processBuffer(0, kFrames);
            ASSERT_EQ(timer->isRunning(), c.running);

            std::vector<ClockSeen> seenBefore;
            std::vector<ClockSeen> seenAfter;
            seenBefore.reserve(2);
            seenAfter.reserve(2);
            before->onProcess = [&](TestUnit&) { seenBefore.push_back(seenBy(*root)); };
            after->onProcess = [&](TestUnit&) { seenAfter.push_back(seenBy(*root)); };
            bool changed = false;
            changing->onProcess = [&](TestUnit&) {
                if (!std::exchange(changed, true))
                    c.change(*timer);
            };
            root->processBuffer(0, 2 * kFrames);
            root->processBuffer(0, 3 * kFrames);
            ASSERT_EQ(seenBefore.size(), 2u);
            ASSERT_EQ(seenAfter.size(), 2u);
            EXPECT_EQ(seenBefore[0], c.began);
            EXPECT_EQ(seenAfter[0], c.began) << "after the change, in the same block";
            EXPECT_EQ(seenBefore[1], c.next);
            EXPECT_EQ(seenAfter[1], c.next);
            root->stopProcessing();
        }
    }
}

TEST_F(VstProcessRootTest, LatencyPassFindsTheLargestTopUnitLatency)
{
    EventUnit* a = unit("a");
    EventUnit* b = unit("b");
    a->latency = 32;
    b->latency = 480;
    root_->requestRebuild();
    EXPECT_TRUE(root_->isGraphChanged());
    startRoot();
    EXPECT_EQ(root_->getTotalLatency(), 480);
    EXPECT_FALSE(root_->isGraphChanged());
}

TEST_F(VstProcessRootTest, OfflineBlocksAdvanceTheOfflinePosition)
{
    unit("a");
    startRoot();
    root_->setOfflineMode(true);
    root_->processPendingRestarts();
    ASSERT_FALSE(root_->isStopped());
    log_.clear();
    root_->processBuffer(0, 0);
    EXPECT_TRUE(log_.empty()) << "offline, the driver's calls process nothing";
    root_->processOffline();
    root_->processOffline();
    EXPECT_EQ(log_, (std::vector<std::string>{"a", "a"}));
    EXPECT_EQ(root_->getOfflinePosition(), 128);
    EXPECT_EQ(root_->getProjectSamplePosition(false), 128);
    EXPECT_TRUE(root_->isClockRunning());
}

} // namespace
} // namespace vorn
