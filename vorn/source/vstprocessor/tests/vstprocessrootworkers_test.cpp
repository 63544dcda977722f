// Tests of VstProcessRoot with real-time workers: the same graph rendered on the driver thread
// alone and spread over workers gives bit-identical blocks, allocation-free, and a stop ends the
// workers.
#include "vstprocessor/vstprocessroot.h"

#include "velkor/pvelkormanager.h"
#include "velkor/tests/velkortesting.h"
#include "vstprocessor/tests/boundeddriver.h"
#include "vstprocessor/tests/graphtestunits.h"
#include "vstprocessor/tests/realtimeallocationguard.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstmpbarrierprocess.h"
#include "vstprocessor/vstprocessor.h"
#include "vstprocessor/vstrealtimethread.h"

#include "base/fthread.h"

#include "addressspacelimit.h"
#include "freshprocess.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using testing::BoundedDriver;
using testing::RealtimeAllocationGuard;
using testing::TestRoot;
using testing::TestUnit;

constexpr int32_t kFrames = 64;

// A real driver calls once per buffer period; a test that calls at once waits until every worker
// waits at the slot of the next block, so that none falls a ring behind. False after 5 s.
bool awaitWorkers(const VstProcessRoot& root)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int32_t w = 0; w < root.countWorkers(); ++w) {
        while (root.getWorker(w)->getSlot() != root.getRingSlot()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            std::this_thread::yield();
        }
    }
    return true;
}

// Runs a root's buffers on a driver thread that the test waits for a bounded time, and the
// workers' return after each. Should either not come back, as after a lost wake-up, the failure
// is recorded and no later buffer runs; once the test is done with the root, a root with a thread
// still inside its order is kept to the process's end rather than released under that thread.
// Made after the root, so that it goes first.
template <class Root>
class RootDriver
{
public:
    explicit RootDriver(IPtr<Root>& root) : root_(root) {}
    RootDriver(const RootDriver&) = delete;
    RootDriver& operator=(const RootDriver&) = delete;
    ~RootDriver()
    {
        if (!failed_)
            return;
        // A stop would wait on the driver thread, which may still be inside processBuffer.
        if (driver_.isGivenUp()) {
            root_.detach();
            return;
        }
        root_->stopProcessing();
        if (!root_->hasLeftOrder())
            root_.detach();
    }

    // One buffer at the position, with real-time allocations counted when guarded; false when
    // the buffer or a worker did not come back, or an earlier one did not.
    bool runBlock(int64_t position, bool guarded = false)
    {
        if (failed_)
            return false;
        Root* driven = root_.get();
        const bool returned = driver_.run([driven, position, guarded] {
            if (guarded) {
                RealtimeAllocationGuard guard;
                driven->processBuffer(0, position);
            } else {
                driven->processBuffer(0, position);
            }
        });
        failed_ = !returned || !awaitWorkers(*root_);
        if (failed_)
            ADD_FAILURE() << (returned ? "a worker did not come back after the block at "
                                       : "the driver's block did not return: the block at ")
                          << position;
        return !failed_;
    }
    bool hasFailed() const { return failed_; }

private:
    IPtr<Root>& root_;
    BoundedDriver driver_;
    bool failed_ = false;
};

// Sources make a signal of their own; the others sum their sources with a gain.
class MixUnit : public TestUnit
{
public:
    MixUnit(int32_t seed, float gain) : seed_(seed), gain_(gain) {}

    bool process() override
    {
        if (sources.empty()) {
            for (int32_t i = 0; i < kFrames; ++i)
                samples[static_cast<size_t>(i)] = static_cast<float>((blocks_ * kFrames + i) % 97) * 0.01f * seed_;
        } else {
            samples.fill(0.0f);
            for (VstProcessUnit* source : sources) {
                const auto& in = static_cast<MixUnit*>(source)->samples;
                for (size_t i = 0; i < samples.size(); ++i)
                    samples[i] += in[i] * gain_;
            }
        }
        ++blocks_;
        return TestUnit::process();
    }

    std::array<float, kFrames> samples{};

private:
    int32_t seed_;
    float gain_;
    int64_t blocks_ = 0;
};

// 32 sources, 8 submixes of 4, 2 groups of 4 submixes, 1 output: four levels.
std::vector<std::array<float, kFrames>> render(const std::vector<int32_t>& workers, int32_t blocks,
                                               int64_t* allocations,
                                               VstProcessRoot::BlockSpread spread = VstProcessRoot::BlockSpread::kAlways)
{
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    root->setBlockSpread(spread);
    root->setSampleRate(48000.0);
    root->setBlockSize(kFrames, VstProcessRoot::computeRampFrames(kFrames, 48000.0));
    std::vector<IPtr<MixUnit>> units;
    auto make = [&](int32_t seed, float gain) {
        units.push_back(IPtr<MixUnit>::adopt(new MixUnit(seed, gain)));
        root->addChild(units.back());
        return units.back().get();
    };
    MixUnit* out = make(0, 0.5f);
    std::vector<MixUnit*> groups{make(0, 0.25f), make(0, 0.75f)};
    for (int32_t s = 0; s < 8; ++s) {
        MixUnit* sub = make(0, 0.125f * (s + 1));
        for (int32_t k = 0; k < 4; ++k)
            sub->feedFrom(make(s * 4 + k + 1, 1.0f));
        groups[static_cast<size_t>(s % 2)]->feedFrom(sub);
    }
    for (MixUnit* group : groups)
        out->feedFrom(group);
    root->createWorkers(workers);
    root->requestRestart();
    root->processPendingRestarts();

    std::vector<std::array<float, kFrames>> rendered;
    rendered.reserve(static_cast<size_t>(blocks));
    RealtimeAllocationGuard::reset();
    RootDriver driver(root);
    for (int32_t b = 0; b < blocks; ++b) {
        if (!driver.runBlock(int64_t(b) * kFrames, true))
            return rendered;
        rendered.push_back(out->samples);
    }
    root->stopProcessing();
    *allocations = RealtimeAllocationGuard::count();
    for (int32_t w = 0; w < root->countWorkers(); ++w)
        EXPECT_FALSE(root->getWorker(w)->isRunning()) << w;
    for (const IPtr<MixUnit>& unit : units)
        EXPECT_EQ(unit->processCount.load(), blocks);
    return rendered;
}

TEST(VstProcessRootWorkers, WorkersRenderTheSameBitsAsTheDriverThreadAlone)
{
    constexpr int32_t kBlocks = 60;
    int64_t singleAllocations = -1;
    int64_t spreadAllocations = -1;
    auto single = render({}, kBlocks, &singleAllocations);
    auto spread = render({1, 2, 3, 4, 5, 6, 7}, kBlocks, &spreadAllocations);
    ASSERT_EQ(single.size(), spread.size());
    for (size_t b = 0; b < single.size(); ++b)
        ASSERT_EQ(single[b], spread[b]) << "block " << b;
    EXPECT_NE(single[10][5], 0.0f);
    EXPECT_EQ(singleAllocations, 0);
    EXPECT_EQ(spreadAllocations, 0);
}

TEST(VstProcessRootWorkers, BlocksRunAloneOrAsMeasuredRenderTheSameBitsAsSpreadOnes)
{
    constexpr int32_t kBlocks = 60;
    int64_t spreadAllocations = -1;
    auto spread = render({1, 2, 3}, kBlocks, &spreadAllocations);
    for (VstProcessRoot::BlockSpread way : {VstProcessRoot::BlockSpread::kNever, VstProcessRoot::BlockSpread::kMeasured}) {
        int64_t allocations = -1;
        auto other = render({1, 2, 3}, kBlocks, &allocations, way);
        ASSERT_EQ(other.size(), spread.size());
        for (size_t b = 0; b < spread.size(); ++b)
            ASSERT_EQ(other[b], spread[b]) << "block " << b << ", way " << int(way);
        EXPECT_EQ(allocations, 0) << int(way);
    }
    EXPECT_NE(spread[10][5], 0.0f);
}

TEST(VstProcessRootWorkers, WorkersAreNamedAfterTheirProcessorsAndCappedAt31)
{
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    std::vector<int32_t> forty;
    for (int32_t i = 1; i <= 40; ++i)
        forty.push_back(i);
    root->createWorkers(forty);
    EXPECT_EQ(root->countWorkers(), 31);
    EXPECT_EQ(root->getThreadCount(), 32);
    EXPECT_TRUE(root->isMultiprocessing());
    root->createWorkers({});
    EXPECT_FALSE(root->isMultiprocessing());
    EXPECT_EQ(root->getThreadCount(), 1);
}

// The processor indexes the workers run on.
std::vector<int32_t> workerProcessors(const VstProcessRoot& root)
{
    std::vector<int32_t> indexes;
    for (int32_t i = 0; i < root.countWorkers(); ++i)
        indexes.push_back(root.getWorker(i)->getProcessorIndex());
    return indexes;
}

TEST(VstProcessRootWorkers, ReservingAProcessorLeavesTheLastOneWithoutWorker)
{
    const ProcessorInfo processors;
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    EXPECT_EQ(root->getUsableProcessorCount(), processors.processorCount);
    // Without multiprocessing the reserve only changes the count.
    root->setReserveProcessor(true);
    EXPECT_TRUE(root->isReserveProcessor());
    EXPECT_EQ(root->getUsableProcessorCount(), processors.processorCount - 1);
    EXPECT_EQ(root->countWorkers(), 0);
    EXPECT_EQ(root->canUseMultiprocessing(), processors.processorCount > 2);
    root->setReserveProcessor(false);
    // The reserve takes one worker of at least two: a process confined to fewer processors than
    // three keeps none, and multiprocessing rightly goes off.
    if (processors.processorCount < 3 || processors.processorCount > 32 || processors.available.size() < 3)
        GTEST_SKIP() << "needs 3 to 32 processors, 3 of them the process's, has " << processors.processorCount
                     << " of which " << processors.available.size() << " the process's";
    root->setMultiprocessing(true);
    const std::vector<int32_t> all = workerProcessors(*root);
    ASSERT_FALSE(all.empty());
    // The last processor the process may use: the machine's last where it may use them all.
    ASSERT_FALSE(processors.available.empty());
    const int32_t last = processors.available.back();
    std::vector<int32_t> expected;
    for (int32_t index : all) {
        if (index != last)
            expected.push_back(index);
    }
    const int32_t restarts = root->getPendingRestarts();
    root->setReserveProcessor(true);
    EXPECT_TRUE(root->isMultiprocessing());
    EXPECT_EQ(workerProcessors(*root), expected);
    EXPECT_GT(root->getPendingRestarts(), restarts);
    root->setReserveProcessor(false);
    EXPECT_EQ(workerProcessors(*root), all);
    // The workers made again run blocks once the root starts.
    root->setSampleRate(44100.0);
    root->setBlockSize(kFrames, kFrames);
    root->requestRestart();
    root->processPendingRestarts();
    ASSERT_FALSE(root->isStopped());
    for (int32_t b = 0; b < 4; ++b) {
        root->processBuffer(0, int64_t(b) * kFrames);
        awaitWorkers(*root);
    }
    EXPECT_EQ(root->getPosition(), 4 * kFrames);
    root->stopProcessing();
    root->setMultiprocessing(false);
}

// With processors offline the online count is not the highest processor number: a machine with
// 4 to 7 offline has eight processors online, numbered 0 to 3 and 8 to 11. Workers go to the
// processors of the process's set, whatever their numbers, and the reserve keeps the set's last.
TEST(VstProcessRootWorkers, WorkersGoToTheProcesssProcessorsNumberedAtOrAboveTheOnlineCount)
{
    struct Case
    {
        ProcessorInfo processors;
        bool reserve;
        int32_t most;
        int32_t driver;
        std::vector<int32_t> workers;
    };
    const Case cases[] = {
        {ProcessorInfo(8, {0, 1, 2, 3, 8, 9, 10, 11}), false, 31, 0, {1, 2, 3, 8, 9, 10, 11}},
        {ProcessorInfo(8, {0, 1, 2, 3, 8, 9, 10, 11}), true, 31, 0, {1, 2, 3, 8, 9, 10}},
        {ProcessorInfo(8, {0, 1, 2, 3, 8, 9, 10, 11}), false, 4, 0, {1, 2, 3, 8}},
        // A process kept off the processors below the count's: the driver thread takes the first.
        {ProcessorInfo(4, {5, 6, 7}), false, 31, 5, {6, 7}},
        {ProcessorInfo(4, {5, 6, 7}), true, 31, 5, {6}},
        {ProcessorInfo(2, {3}), true, 31, 3, {}},
    };
    for (const Case& c : cases) {
        const std::string name = ::testing::PrintToString(c.processors.available) + (c.reserve ? " reserved" : "");
        EXPECT_EQ(VstProcessRoot::getDriverProcessor(c.processors), c.driver) << name;
        EXPECT_EQ(VstProcessRoot::listWorkerProcessors(c.most, c.reserve, c.processors), c.workers) << name;
    }
}

// Runs blocks until every worker applied the level or two seconds passed; true when they did.
bool blocksUntilApplied(VstProcessRoot& root, const std::vector<int32_t>& levels)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (int64_t b = 0; std::chrono::steady_clock::now() < deadline; ++b) {
        bool applied = true;
        for (int32_t w = 0; w < root.countWorkers(); ++w)
            applied = applied && root.getWorker(w)->getAppliedPriority() == levels[size_t(w)];
        if (applied)
            return true;
        root.processBuffer(0, root.getPosition());
        awaitWorkers(root);
    }
    return false;
}

TEST(VstProcessRootWorkers, WorkersTakeTheLevelAskedForBetweenTheirBlocks)
{
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    root->setSampleRate(44100.0);
    root->setBlockSize(kFrames, kFrames);
    root->createWorkers({1, 2});
    EXPECT_EQ(root->getWorker(0)->getAppliedPriority(), 0) << "not started";
    root->requestRestart();
    root->processPendingRestarts();
    EXPECT_TRUE(blocksUntilApplied(*root, {4, 4})) << "the highest ordinary level from the start";
    root->getWorker(1)->requestPriority(true);
    EXPECT_TRUE(blocksUntilApplied(*root, {4, 5}));
    // Without a driver front end there is no positive priority value.
    root->updateWorkerPriority();
    EXPECT_TRUE(blocksUntilApplied(*root, {4, 4}));
    EXPECT_FALSE(root->isStalled());
    root->stopProcessing();
}

// Switching the engine's audio boost re-applies the running workers' level: time-critical while
// the driver front end reports a boost, the highest ordinary level again without it.
TEST(VstProcessRootWorkers, AudioBoostOfTheEngineDeviceTakesTheWorkersToTheBoostedLevelAndBack)
{
    testing::VelkorComponent component;
    ASSERT_NE(component.get(), nullptr);
    auto manager = IPtr<PVelkorManager>::adopt(new PVelkorManager(component.get()));
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    root->setSampleRate(44100.0);
    root->setBlockSize(kFrames, kFrames);
    root->createWorkers({1, 2});
    root->requestRestart();
    root->processPendingRestarts();
    ASSERT_TRUE(blocksUntilApplied(*root, {4, 4}));
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(root.get()));
    deck->setAudioBoost(true);
    ASSERT_EQ(manager->getProcessLevel(), 1);
    EXPECT_TRUE(blocksUntilApplied(*root, {5, 5}));
    deck->setAudioBoost(false);
    EXPECT_TRUE(blocksUntilApplied(*root, {4, 4}));
    root->stopProcessing();
}

TEST(VstProcessRootWorkers, TheDriverThreadPinsItselfToTheFirstProcessorAfterARestart)
{
    if (!ProcessorInfo().isAvailable(0))
        GTEST_SKIP() << "processor 0 is not the process's";
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    root->setSampleRate(44100.0);
    root->setBlockSize(kFrames, kFrames);
    root->createWorkers({1, 2});
    EXPECT_FALSE(root->isDriverPinPending());
    root->requestRestart();
    root->processPendingRestarts();
    EXPECT_TRUE(root->isDriverPinPending());
    int32_t processors = 0;
    bool onFirst = false;
    std::thread driver([&] {
        root->processBuffer(0, 0);
        cpu_set_t mask;
        if (sched_getaffinity(0, sizeof(mask), &mask) == 0) {
            processors = CPU_COUNT(&mask);
            onFirst = CPU_ISSET(0, &mask);
        }
    });
    driver.join();
    awaitWorkers(*root);
    EXPECT_EQ(processors, 1);
    EXPECT_TRUE(onFirst);
    EXPECT_FALSE(root->isDriverPinPending());
    root->stopProcessing();
}

// The processors the calling thread may run on.
std::vector<int32_t> callingThreadProcessors()
{
    std::vector<int32_t> processors;
    cpu_set_t mask;
    if (sched_getaffinity(0, sizeof(mask), &mask) != 0)
        return processors;
    for (int32_t p = 0; p < CPU_SETSIZE; ++p) {
        if (CPU_ISSET(p, &mask))
            processors.push_back(p);
    }
    return processors;
}

// Keeps the calling thread on the processors, as a mask the process is started under (a cpuset,
// taskset): a fresh process (runInFreshProcess) starts with them; the keeper gives the test's
// own processors back after the test. False when the system refuses.
bool keepCallingThreadOn(const std::vector<int32_t>& processors)
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    for (int32_t p : processors)
        CPU_SET(p, &mask);
    return sched_setaffinity(0, sizeof(mask), &mask) == 0;
}

// A process kept off processor 0 (a cpuset, taskset) cannot pin its driver thread there: the
// thread would stay free to share a processor with a worker, which runs above it and spins at its
// slot gate, and wait behind it. The driver thread takes the first processor the process may use
// instead, and no worker is made for that one.
TEST(VstProcessRootWorkers, AProcessWithoutProcessorZeroPinsTheDriverThreadToItsFirstProcessorAndNoWorkerThere)
{
    std::vector<int32_t> allowed = callingThreadProcessors();
    allowed.erase(std::remove(allowed.begin(), allowed.end(), 0), allowed.end());
    if (allowed.size() < 3)
        GTEST_SKIP() << "needs three processors besides processor 0";
    ASSERT_TRUE(keepCallingThreadOn(allowed));
    runInFreshProcess([first = allowed.front()] {
        ASSERT_FALSE(ProcessorInfo().isAvailable(0));
        auto root = IPtr<TestRoot>::adopt(new TestRoot());
        root->setSampleRate(44100.0);
        root->setBlockSize(kFrames, kFrames);
        auto unit = IPtr<TestUnit>::adopt(new TestUnit());
        root->addChild(unit);
        ASSERT_TRUE(root->setMultiprocessing(true));
        // The restart setMultiprocessing asks for, and the one that ends the stop a root starts in.
        root->requestRestart();
        root->processPendingRestarts();
        ASSERT_GT(root->countWorkers(), 0);
        for (int32_t w = 0; w < root->countWorkers(); ++w)
            EXPECT_NE(root->getWorker(w)->getProcessorIndex(), first) << "worker " << w;
        std::vector<int32_t> driverProcessors;
        std::thread driver([&] {
            root->processBuffer(0, 0);
            driverProcessors = callingThreadProcessors();
        });
        driver.join();
        EXPECT_TRUE(awaitWorkers(*root));
        ASSERT_EQ(unit->processCount.load(), 1);
        EXPECT_EQ(driverProcessors, std::vector<int32_t>{first});
        root->stopProcessing();
    });
}

// A process kept off the machine's last processor (a cpuset, taskset) has it to keep free
// already: the reserve option keeps the last processor the process may use free instead, so that
// the process does leave one of its processors to the rest of the system.
TEST(VstProcessRootWorkers, ReservingAProcessorUnderAMaskKeepsTheProcesssLastProcessorWithoutWorker)
{
    const int32_t machineLast = ProcessorInfo().processorCount - 1;
    std::vector<int32_t> allowed = callingThreadProcessors();
    allowed.erase(std::remove(allowed.begin(), allowed.end(), machineLast), allowed.end());
    if (allowed.size() < 3)
        GTEST_SKIP() << "needs three processors besides the machine's last";
    // The driver thread's processor, one for a worker and the one to keep free.
    allowed.resize(3);
    ASSERT_TRUE(keepCallingThreadOn(allowed));
    runInFreshProcess([allowed] {
        auto root = IPtr<TestRoot>::adopt(new TestRoot());
        root->setReserveProcessor(true);
        ASSERT_TRUE(root->setMultiprocessing(true));
        EXPECT_EQ(workerProcessors(*root), std::vector<int32_t>{allowed[1]});
        root->setReserveProcessor(false);
        EXPECT_EQ(workerProcessors(*root), (std::vector<int32_t>{allowed[1], allowed[2]}));
        root->setMultiprocessing(false);
    });
}

TEST(VstProcessRootWorkers, TheDriverThreadGetsItsProcessorsBackWhenMultiprocessingGoesOff)
{
    const std::vector<int32_t> earlier = callingThreadProcessors();
    if (!ProcessorInfo().isAvailable(0) || earlier.size() < 2)
        GTEST_SKIP() << "needs processor 0 and another one";
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    root->setSampleRate(44100.0);
    root->setBlockSize(kFrames, kFrames);
    auto unit = IPtr<TestUnit>::adopt(new TestUnit());
    root->addChild(unit);
    root->createWorkers({1, 2});
    root->requestRestart();
    root->processPendingRestarts();

    // One driver thread for both blocks, as a driver's callback thread stays the same.
    std::promise<std::vector<int32_t>> pinned;
    std::promise<void> switchedOff;
    std::promise<std::vector<int32_t>> after;
    std::thread driver([&] {
        root->processBuffer(0, 0);
        pinned.set_value(callingThreadProcessors());
        if (switchedOff.get_future().wait_for(std::chrono::seconds(5)) != std::future_status::ready)
            return after.set_value({});
        root->processBuffer(0, kFrames);
        after.set_value(callingThreadProcessors());
    });
    auto pinnedFuture = pinned.get_future();
    ASSERT_EQ(pinnedFuture.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const std::vector<int32_t> whilePinned = pinnedFuture.get();
    ASSERT_TRUE(awaitWorkers(*root));
    root->stopProcessing();
    root->createWorkers({});
    EXPECT_TRUE(root->isDriverUnpinPending());
    root->resumeProcessing();
    switchedOff.set_value();
    auto afterFuture = after.get_future();
    const bool ran = afterFuture.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    driver.join();
    ASSERT_TRUE(ran);

    EXPECT_EQ(whilePinned, std::vector<int32_t>{0});
    EXPECT_EQ(afterFuture.get(), earlier) << "the processors the thread had before the pin";
    EXPECT_FALSE(root->isDriverUnpinPending());
    EXPECT_EQ(unit->processCount.load(), 2);
    root->stopProcessing();
}

// Notes where in the run of a block it started and ended; a slow unit takes spinNs to run.
class SequencedUnit : public TestUnit
{
public:
    explicit SequencedUnit(std::atomic<int64_t>& clock, int64_t spinNs = 0) : clock_(clock), spinNs_(spinNs) {}

    bool process() override
    {
        started.store(clock_.fetch_add(1));
        const int64_t until = getNanosecondClock() + spinNs_;
        while (getNanosecondClock() < until) {
        }
        ended.store(clock_.fetch_add(1));
        return TestUnit::process();
    }

    std::atomic<int64_t> started{0};
    std::atomic<int64_t> ended{0};

private:
    std::atomic<int64_t>& clock_;
    int64_t spinNs_;
};

TEST(VstProcessRootWorkers, ThreadsWithoutWorkAroundABarrierLeaveItOrSleepThereAtOnce)
{
    // Levels of 4, 1, 1, 4 and 1 units on four threads; the single unit of the second level is
    // slow, so that the threads without work there reach the third level long before it ends.
    std::atomic<int64_t> clock{0};
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    root->setSampleRate(48000.0);
    root->setBlockSize(kFrames, kFrames);
    std::vector<IPtr<SequencedUnit>> units;
    auto make = [&](int64_t spinNs = 0) {
        units.push_back(IPtr<SequencedUnit>::adopt(new SequencedUnit(clock, spinNs)));
        root->addChild(units.back());
        return units.back().get();
    };
    SequencedUnit* out = make();
    SequencedUnit* narrow = make(2000000);
    SequencedUnit* middle = make();
    middle->feedFrom(narrow);
    std::vector<SequencedUnit*> sources;
    std::vector<SequencedUnit*> wide;
    for (int32_t i = 0; i < 4; ++i) {
        sources.push_back(make());
        narrow->feedFrom(sources.back());
        wide.push_back(make());
        wide.back()->feedFrom(middle);
        out->feedFrom(wide.back());
    }
    root->createWorkers({1, 2, 3});
    root->requestRestart();
    root->processPendingRestarts();
    ASSERT_EQ(root->countBarriers(), 4);

    // The barrier ending the second level keeps the one thread with work there; the one ending
    // the third keeps all four, three of them sleeping at once; the first keeps all.
    struct Expected { int32_t participants; int32_t sleepers; };
    const Expected expected[] = {{4, 0}, {1, 0}, {4, 3}, {4, 0}};
    std::vector<VstMpBarrierProcess*> barriers;
    for (int32_t i = 0; i < root->countChildren(); ++i) {
        VstProcessNode* child = root->getChild(i);
        const std::string name = child->getName().text8();
        if (child->isTypeOf("VstMpBarrierProcess", false) && name.rfind("barrier ", 0) == 0 &&
            name.find(" clone ") == std::string::npos)
            barriers.push_back(static_cast<VstMpBarrierProcess*>(child));
    }
    ASSERT_EQ(barriers.size(), 4u);
    for (size_t b = 0; b < barriers.size(); ++b) {
        EXPECT_EQ(barriers[b]->getParticipants(), expected[b].participants) << b;
        EXPECT_EQ(barriers[b]->getEarlySleepers(), expected[b].sleepers) << b;
        ASSERT_EQ(barriers[b]->countClones(), VstProcessor::kRowCount - 1);
        EXPECT_EQ(barriers[b]->getClone(0)->getParticipants(), expected[b].participants);
    }
    for (int32_t w = 0; w < root->countWorkers(); ++w) {
        EXPECT_EQ(root->getWorker(w)->getProcessor()->getGridEntry(0, 1), nullptr) << w;
        EXPECT_EQ(root->getWorker(w)->getProcessor()->getGridEntry(0, 2), barriers[2]) << w;
    }

    constexpr int32_t kBlocks = 6;
    RootDriver driver(root);
    for (int32_t b = 0; b < kBlocks; ++b) {
        ASSERT_TRUE(driver.runBlock(int64_t(b) * kFrames));
        for (SequencedUnit* source : sources)
            EXPECT_GT(narrow->started.load(), source->ended.load());
        EXPECT_GT(middle->started.load(), narrow->ended.load()) << "block " << b;
        for (SequencedUnit* unit : wide) {
            EXPECT_GT(unit->started.load(), middle->ended.load());
            EXPECT_GT(out->started.load(), unit->ended.load());
        }
    }
    for (const IPtr<SequencedUnit>& unit : units)
        EXPECT_EQ(unit->processCount.load(), kBlocks);
    EXPECT_FALSE(root->isStalled());
    root->stopProcessing();
}

// Checks on entry that each of its sources has run the block, and none of its targets has yet;
// takes a time of its own that changes from block to block, so that the threads' shares of a
// level differ and they steal from each other.
class OrderedUnit : public TestUnit
{
public:
    OrderedUnit(int32_t index, std::atomic<int32_t>& violations) : index_(index), violations_(violations) {}

    bool process() override
    {
        const int32_t block = processCount.load();
        for (VstProcessUnit* source : sources) {
            if (static_cast<TestUnit*>(source)->processCount.load() != block + 1)
                violations_.fetch_add(1);
        }
        for (VstProcessUnit* target : targets) {
            if (static_cast<TestUnit*>(target)->processCount.load() != block)
                violations_.fetch_add(1);
        }
        const int64_t until = getNanosecondClock() + (index_ * 7 + block) % 5 * 3000;
        while (getNanosecondClock() < until)
            cpuPauseHint();
        return TestUnit::process();
    }

private:
    int32_t index_;
    std::atomic<int32_t>& violations_;
};

// Runs the OrderedUnit graph of 24 sources, 6 submixes, 2 groups and an output over the driver
// thread and the workers for blocks blocks, each run alone or spread as chosen for it, and hands
// the root to inspect before it stops; answers the dependency faults. With pauseEvery, the driver
// waits before every such block, and before the stop, until the workers sleep at their slot gate.
// beforeBlock, where given, sees the root before each block, while every worker waits at its gate.
// A block that does not return, or after which a worker does not come back, fails the run at
// once (see RootDriver).
int32_t runOrderedGraph(int32_t blocks, const std::function<VstProcessRoot::BlockSpread(int32_t)>& wayOf,
                        const std::function<void(TestRoot&)>& inspect = {},
                        const std::vector<int32_t>& workers = {1, 2, 3}, int32_t pauseEvery = 0,
                        const std::function<void(int32_t, TestRoot&)>& beforeBlock = {})
{
    auto violations = std::make_unique<std::atomic<int32_t>>(0);
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    root->setSampleRate(48000.0);
    root->setBlockSize(kFrames, kFrames);
    std::vector<IPtr<OrderedUnit>> units;
    auto make = [&] {
        units.push_back(IPtr<OrderedUnit>::adopt(new OrderedUnit(static_cast<int32_t>(units.size()), *violations)));
        root->addChild(units.back());
        return units.back().get();
    };
    OrderedUnit* out = make();
    OrderedUnit* groups[] = {make(), make()};
    for (int32_t s = 0; s < 6; ++s) {
        OrderedUnit* sub = make();
        for (int32_t k = 0; k < 4; ++k)
            sub->feedFrom(make());
        groups[s % 2]->feedFrom(sub);
    }
    for (OrderedUnit* group : groups)
        out->feedFrom(group);
    root->createWorkers(workers);
    root->requestRestart();
    root->processPendingRestarts();
    // Twice the slot gates' spin.
    const auto asleep = std::chrono::microseconds(2 * VstProcessRoot::computeSlotSpinMicroseconds(kFrames, 48000.0));
    RealtimeAllocationGuard::reset();
    RootDriver driver(root);
    for (int32_t b = 0; b < blocks; ++b) {
        if (pauseEvery > 0 && b % pauseEvery == 0)
            std::this_thread::sleep_for(asleep);
        if (beforeBlock)
            beforeBlock(b, *root);
        root->setBlockSpread(wayOf(b));
        if (!driver.runBlock(int64_t(b) * kFrames, true)) {
            // Its units count into it on threads that may still run.
            violations.release();
            return -1;
        }
        EXPECT_EQ(out->processCount.load(), b + 1) << "the output ran in block " << b;
    }
    EXPECT_EQ(RealtimeAllocationGuard::count(), 0);
    for (const IPtr<OrderedUnit>& unit : units)
        EXPECT_EQ(unit->processCount.load(), blocks);
    if (inspect)
        inspect(*root);
    if (pauseEvery > 0)
        std::this_thread::sleep_for(asleep);
    root->stopProcessing();
    EXPECT_TRUE(root->hasLeftOrder());
    for (int32_t w = 0; w < root->countWorkers(); ++w)
        EXPECT_FALSE(root->getWorker(w)->isRunning()) << w;
    for (const IPtr<OrderedUnit>& unit : units)
        EXPECT_EQ(unit->processCount.load(), blocks) << "no block ran after the stop";
    return violations->load();
}

TEST(VstProcessRootWorkers, OverManyBlocksEveryUnitRunsOnceAfterAllItsSources)
{
    bool inspected = false;
    EXPECT_EQ(runOrderedGraph(300, [](int32_t) { return VstProcessRoot::BlockSpread::kAlways; },
                              [&inspected](TestRoot& root) {
                                  inspected = true;
                                  EXPECT_EQ(root.countBarriers(), 3);
                                  EXPECT_FALSE(root.isStalled());
                              }),
              0);
    EXPECT_TRUE(inspected);
}

// The main processor and the workers' processors, in the order of their places.
std::vector<VstProcessor*> placedProcessors(TestRoot& root)
{
    std::vector<VstProcessor*> processors{root.getMainProcessor()};
    for (int32_t w = 0; w < root.countWorkers(); ++w)
        processors.push_back(root.getWorker(w)->getProcessor());
    return processors;
}

// Makes the threads steal in one spread block, however evenly the machine runs them, as long as
// each has a processor of its own: the first unit of the fullest stack of level 0 keeps its thread
// until the stack's last unit has run. An owner claims at most half of its units at once and a
// steal takes the back first, so only a thief can run that unit, and from a stack of six or more
// the steal that takes it takes one more with it, in reverse order: units out of their run until
// the next deal. The held unit lets go after 5 s at most, and the steal counts as missed.
class ForcedSteal
{
public:
    // Before the block, while no thread runs the order.
    void arm(TestRoot& root)
    {
        VstProcessor* fullest = nullptr;
        for (VstProcessor* processor : placedProcessors(root)) {
            if (!fullest || processor->countUnits(0) > fullest->countUnits(0))
                fullest = processor;
        }
        ASSERT_GE(fullest->countUnits(0), 6) << "24 sources over four threads";
        held_ = static_cast<TestUnit*>(fullest->getUnit(0, 0));
        auto* last = static_cast<TestUnit*>(fullest->getUnit(0, fullest->countUnits(0) - 1));
        held_->onProcess = [last, stolen = &stolen_](TestUnit& held) {
            const int32_t block = held.processCount.load();
            const int64_t limit = getNanosecondClock() + int64_t(5) * 1000 * 1000 * 1000;
            while (last->processCount.load() < block && getNanosecondClock() < limit)
                std::this_thread::yield();
            stolen->store(last->processCount.load() >= block);
        };
    }
    // After the block, while no thread runs the order: whether a thief ran the last unit while
    // the first one kept its thread.
    bool disarm()
    {
        if (held_)
            held_->onProcess = nullptr;
        held_ = nullptr;
        return stolen_.load();
    }

private:
    TestUnit* held_ = nullptr;
    std::atomic<bool> stolen_{false};
};

// Units the threads steal from each other over many spread blocks stay in the thieves' counts,
// but a block that finds the workers at their gate deals each level again in the order of its
// units: processor 0's stack holds the first ones, each worker's the next, every thread's units
// neighbours, as they were before the first steal. The last spread block steals for certain.
TEST(VstProcessRootWorkers, StolenUnitsAreDealtAgainAsRunsOfNeighbouringUnits)
{
    // The held unit's thread spins until a thief has run its stack's last unit: at a worker's
    // real-time priority it keeps a thread that shares its processor off it, so that no steal
    // comes. Each of the four threads needs the processor it is pinned to: 0 for the driver's,
    // 1 to 3 for the workers'.
    const ProcessorInfo processors;
    for (int32_t p = 0; p < 4; ++p) {
        if (!processors.isAvailable(p))
            GTEST_SKIP() << "needs processors 0 to 3, the process's";
    }
    constexpr int32_t kBlocks = 300;
    constexpr int32_t kStealing = kBlocks - 2;
    const auto way = [](int32_t b) {
        return b + 1 < kBlocks ? VstProcessRoot::BlockSpread::kAlways : VstProcessRoot::BlockSpread::kNever;
    };
    ForcedSteal forced;
    bool forcedStole = false;
    // Each processor's count of units at each level before the block alone, which deals them.
    std::vector<std::vector<int32_t>> counts;
    const auto beforeBlock = [&](int32_t b, TestRoot& root) {
        if (b == kStealing)
            forced.arm(root);
        if (b != kBlocks - 1)
            return;
        forcedStole = forced.disarm();
        for (VstProcessor* processor : placedProcessors(root)) {
            counts.emplace_back();
            for (int32_t level = 0; level < processor->getLevelCount(); ++level)
                counts.back().push_back(processor->countUnits(level));
        }
    };
    bool inspected = false;
    EXPECT_EQ(runOrderedGraph(kBlocks, way,
                              [&](TestRoot& root) {
                                  inspected = true;
                                  const std::vector<VstProcessor*> processors = placedProcessors(root);
                                  int64_t stolen = 0;
                                  for (VstProcessor* processor : processors)
                                      stolen += processor->countStolen();
                                  EXPECT_TRUE(forcedStole) << "a thief ran the held thread's last unit";
                                  ASSERT_GT(stolen, 0);
                                  const auto rank = [&root](const VstProcessUnit* unit) {
                                      for (int32_t i = 0; i < root.countChildren(); ++i) {
                                          if (root.getChild(i) == unit)
                                              return i;
                                      }
                                      return -1;
                                  };
                                  ASSERT_EQ(counts.size(), processors.size());
                                  for (int32_t level = 0; level < processors[0]->getLevelCount(); ++level) {
                                      int32_t last = -1;
                                      for (size_t p = 0; p < processors.size(); ++p) {
                                          ASSERT_LT(size_t(level), counts[p].size());
                                          EXPECT_EQ(processors[p]->countUnits(level), counts[p][size_t(level)])
                                              << "the steals' counts stay: level " << level << ", processor " << p;
                                          for (int32_t i = 0; i < processors[p]->countUnits(level); ++i) {
                                              const int32_t at = rank(processors[p]->getUnit(level, i));
                                              EXPECT_GT(at, last) << "level " << level << ", processor " << p << ", unit " << i;
                                              last = at;
                                          }
                                      }
                                  }
                              },
                              {1, 2, 3}, 0, beforeBlock),
              0);
    EXPECT_TRUE(inspected);
}

// A thread that runs out of units steals from the places nearest its own first, of two at the
// same distance the one before it: the back of that run neighbours the thief's own front, so the
// deal after the steal moves one boundary only and the stolen units stay with their thief.
TEST(VstProcessRootWorkers, ThreadsStealFromTheNearestPlacesFirstTheOneBeforeFirst)
{
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    root->createWorkers({1, 2, 3, 4});
    ASSERT_EQ(root->countWorkers(), 4);
    const std::vector<VstProcessor*> processors = placedProcessors(*root);
    const std::vector<std::vector<int32_t>> expected{
        {1, 2, 3, 4}, {0, 2, 3, 4}, {1, 3, 0, 4}, {2, 4, 1, 0}, {3, 2, 1, 0}};
    for (size_t place = 0; place < processors.size(); ++place) {
        std::vector<int32_t> peers;
        for (int32_t i = 0; i < processors[place]->countPeers(); ++i) {
            const auto found = std::find(processors.begin(), processors.end(), processors[place]->getPeer(i));
            peers.push_back(static_cast<int32_t>(found - processors.begin()));
        }
        EXPECT_EQ(peers, expected[place]) << "place " << place;
    }
}

// Blocks that come while the workers spin at their slot gate and blocks that wake them from
// sleep, for one worker, a few and as many as a 15-processor machine has: every worker passes
// each opened slot once and runs its share of that block, and a stop while they sleep ends them.
TEST(VstProcessRootWorkers, WorkersOfEveryCountWokenOrSpinningRunEachBlockOnceInOrder)
{
    const char* value = std::getenv("VORN_SPREAD_WAKE_BLOCKS");
    const int32_t requested = value ? std::atoi(value) : 0;
    const int32_t blocks = requested > 0 ? requested : 120;
    for (const int32_t workerCount : {1, 4, 14}) {
        SCOPED_TRACE(::testing::Message() << workerCount << " workers");
        std::vector<int32_t> workers;
        for (int32_t w = 1; w <= workerCount; ++w)
            workers.push_back(w);
        bool inspected = false;
        EXPECT_EQ(runOrderedGraph(blocks, [](int32_t) { return VstProcessRoot::BlockSpread::kAlways; },
                                  [&](TestRoot& root) {
                                      inspected = true;
                                      EXPECT_EQ(root.countWorkers(), workerCount);
                                      EXPECT_FALSE(root.isStalled());
                                  },
                                  workers, 3),
                  0);
        EXPECT_TRUE(inspected);
    }
}

TEST(VstProcessRootWorkers, BlocksRunAloneBetweenSpreadOnesKeepTheDependencyOrder)
{
    constexpr int32_t kBlocks = 200;
    // Runs of blocks alone of changing length between spread ones, and the measured choice.
    const auto mixed = [](int32_t b) {
        return (b * 7) % 11 < 4 ? VstProcessRoot::BlockSpread::kAlways : VstProcessRoot::BlockSpread::kNever;
    };
    EXPECT_EQ(runOrderedGraph(kBlocks, mixed), 0);
    EXPECT_EQ(runOrderedGraph(kBlocks, [](int32_t) { return VstProcessRoot::BlockSpread::kMeasured; }), 0);
}

TEST(VstProcessRootWorkers, BlocksRunAloneTakeNoSlotAndTheNextSpreadOneRunsAtItsOwnPosition)
{
    static constexpr int32_t kAlone = 5;
    const auto way = [](int32_t b) {
        return b < kAlone ? VstProcessRoot::BlockSpread::kNever : VstProcessRoot::BlockSpread::kAlways;
    };
    bool inspected = false;
    EXPECT_EQ(runOrderedGraph(kAlone + 1, way,
                              [&inspected](TestRoot& root) {
                                  inspected = true;
                                  EXPECT_EQ(root.countBlocksRunAlone(), kAlone);
                                  EXPECT_EQ(root.getRingSlot(), 1) << "only the spread block took a slot";
                                  ASSERT_EQ(root.countWorkers(), 3);
                                  for (int32_t w = 0; w < root.countWorkers(); ++w) {
                                      EXPECT_EQ(root.getWorker(w)->getSlot(), 1) << w;
                                      EXPECT_EQ(root.getWorker(w)->getProcessor()->getPosition(),
                                                int64_t(kAlone) * kFrames)
                                          << w;
                                  }
                              }),
              0);
    EXPECT_TRUE(inspected);
}

// A root that shows its slot gates.
class GateRoot : public TestRoot
{
public:
    // Null outside the ring or while no order with workers is built.
    const ArrivalGate* getSlotGate(int32_t slot) const
    {
        return slot >= 0 && slot < VstRealtimeThread::kRingSize ? gatePointers_[slot] : nullptr;
    }
};

TEST(VstProcessRootWorkers, WorkersSpinAtTheSlotGatesBeforeTheySleep)
{
    auto root = IPtr<GateRoot>::adopt(new GateRoot());
    root->setSampleRate(48000.0);
    root->setBlockSize(kFrames, kFrames);
    root->createWorkers({1, 2, 3});
    EXPECT_EQ(root->getSlotGate(0), nullptr) << "no order built yet";
    root->requestRestart();
    root->processPendingRestarts();
    // One gate per slot for every thread; the driver's arrival opens it; no arrival is made to
    // sleep at once, and a worker spins for the root's slot spin before it sleeps.
    const int32_t spin = VstProcessRoot::computeSlotSpinMicroseconds(kFrames, 48000.0);
    for (int32_t slot = 0; slot < VstRealtimeThread::kRingSize; ++slot) {
        const ArrivalGate* gate = root->getSlotGate(slot);
        ASSERT_NE(gate, nullptr) << slot;
        EXPECT_EQ(gate->getCount(), root->getThreadCount()) << slot;
        EXPECT_EQ(gate->getThreshold(), 1) << slot;
        EXPECT_EQ(gate->getBlockCount(), 0) << slot;
        EXPECT_EQ(gate->getSpinLimit(), spin) << slot;
    }
    EXPECT_EQ(root->getSlotGate(-1), nullptr);
    EXPECT_EQ(root->getSlotGate(VstRealtimeThread::kRingSize), nullptr);
    // Blocks run back to back pass the spinning gates in every slot of the ring, twice round.
    RootDriver driver(root);
    for (int32_t b = 0; b < 2 * VstRealtimeThread::kRingSize; ++b) {
        ASSERT_TRUE(driver.runBlock(int64_t(b) * kFrames)) << "block " << b;
    }
    EXPECT_EQ(root->getPosition(), 2 * VstRealtimeThread::kRingSize * kFrames);
    EXPECT_FALSE(root->isStalled());
    root->stopProcessing();
    for (int32_t w = 0; w < root->countWorkers(); ++w)
        EXPECT_FALSE(root->getWorker(w)->isRunning()) << w;
}

// A file of the thread of the process in the system's process tree; empty when it cannot be read.
std::string readTaskFile(const std::string& task, const char* file)
{
    std::ifstream in("/proc/self/task/" + task + "/" + file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text;
}

// The threads of the process that the workers' name begins, by thread number.
std::vector<std::string> findWorkerThreads()
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        const std::string task = entry.path().filename().string();
        if (readTaskFile(task, "comm").rfind("VST Realtime", 0) == 0)
            found.push_back(task);
    }
    return found;
}

// How many times the thread gave up its processor of its own accord, as when it sleeps on a
// semaphore; -1 when it cannot be read.
int64_t countVoluntarySwitches(const std::string& task)
{
    const std::string status = readTaskFile(task, "status");
    const std::string key = "\nvoluntary_ctxt_switches:";
    const size_t at = status.find(key);
    return at == std::string::npos ? -1 : std::stoll(status.substr(at + key.size()));
}

// A driver calls once per buffer period: a worker whose share ends early sleeps through the rest
// of the buffer instead of spinning on its processor until the next one, here for buffers of
// 5.8 ms. The driver here waits a whole period after each block (longer waits under load only
// make the sleep surer); each worker is to sleep in most of those waits.
TEST(VstProcessRootWorkers, WorkersSleepThroughTheRestOfTheirBufferPeriod)
{
    constexpr int32_t kBlock = 256;
    constexpr double kRate = 44100.0;
    constexpr int32_t kWaits = 20;
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    root->setSampleRate(kRate);
    root->setBlockSize(kBlock, VstProcessRoot::computeRampFrames(kBlock, kRate));
    std::vector<IPtr<TestUnit>> units;
    for (int32_t u = 0; u < 4; ++u) {
        units.push_back(IPtr<TestUnit>::adopt(new TestUnit()));
        root->addChild(units.back());
    }
    root->createWorkers({1, 2, 3});
    root->requestRestart();
    root->processPendingRestarts();
    const std::vector<std::string> workers = findWorkerThreads();
    ASSERT_EQ(workers.size(), 3u);
    std::vector<int64_t> before;
    for (const std::string& task : workers)
        before.push_back(countVoluntarySwitches(task));
    const auto period = std::chrono::microseconds(static_cast<int64_t>(1e6 * kBlock / kRate));
    RootDriver driver(root);
    for (int32_t b = 0; b < kWaits; ++b) {
        ASSERT_TRUE(driver.runBlock(int64_t(b) * kBlock)) << "block " << b;
        std::this_thread::sleep_for(period);
    }
    for (size_t k = 0; k < workers.size(); ++k) {
        ASSERT_GE(before[k], 0) << workers[k];
        EXPECT_GE(countVoluntarySwitches(workers[k]) - before[k], kWaits / 2) << "worker thread " << workers[k];
    }
    EXPECT_FALSE(root->isStalled());
    root->stopProcessing();
}

// Workers for every processor after the first that the process may use, at most 31, as
// multiprocessing makes them.
std::vector<int32_t> everyWorkerProcessor()
{
    const ProcessorInfo processors;
    std::vector<int32_t> indices;
    for (int32_t i = 1; i < processors.processorCount && indices.size() < 31; ++i) {
        if (processors.isAvailable(i))
            indices.push_back(i);
    }
    return indices;
}

struct PacedSpreadCase
{
    const char* what;
    int32_t units;
    bool perThread; // units for each thread, or in all
    int32_t unitMicroseconds; // how long each unit keeps its thread busy
    bool settlesAlone;
};

// A driver calls once per buffer period of 64 frames at 48 kHz, and the workers, over every
// processor, sleep at their slot gates between the buffers: waking them costs the driver thread
// several microseconds each, over all threads more than half the buffer on a machine with many
// processors, yet a graph with little to do settles on running alone and leaves them asleep. A
// graph whose work over the threads passes half the buffer keeps spreading, and never risks a
// block alone.
TEST(VstProcessRootWorkers, AtSmallBuffersALightGraphSettlesOnRunningAloneAndAHeavyOneSpreads)
{
    constexpr double kRate = 48000.0;
    constexpr int32_t kBlocks = 200;
    const std::vector<int32_t> workers = everyWorkerProcessor();
    if (workers.empty())
        GTEST_SKIP() << "needs a second processor";
    const auto threads = static_cast<int32_t>(workers.size()) + 1;
    const PacedSpreadCase cases[] = {
        {"no units", 0, false, 0, true},
        {"four units that do nothing", 4, false, 0, true},
        {"four units per thread of 200 us each", 4, true, 200, false},
    };
    const auto period = std::chrono::nanoseconds(static_cast<int64_t>(1e9 * kFrames / kRate));
    for (const PacedSpreadCase& c : cases) {
        auto root = IPtr<TestRoot>::adopt(new TestRoot());
        root->setBlockSpread(VstProcessRoot::BlockSpread::kMeasured);
        root->setSampleRate(kRate);
        root->setBlockSize(kFrames, VstProcessRoot::computeRampFrames(kFrames, kRate));
        std::vector<IPtr<TestUnit>> units;
        for (int32_t u = 0; u < (c.perThread ? c.units * threads : c.units); ++u) {
            units.push_back(IPtr<TestUnit>::adopt(new TestUnit()));
            const auto busy = std::chrono::microseconds(c.unitMicroseconds);
            units.back()->onProcess = [busy](TestUnit&) {
                const auto end = std::chrono::steady_clock::now() + busy;
                while (std::chrono::steady_clock::now() < end)
                    cpuPauseHint();
            };
            root->addChild(units.back());
        }
        root->createWorkers(workers);
        root->requestRestart();
        root->processPendingRestarts();
        RootDriver driver(root);
        auto next = std::chrono::steady_clock::now();
        for (int32_t b = 0; b < kBlocks; ++b) {
            next += period;
            std::this_thread::sleep_until(next);
            ASSERT_TRUE(driver.runBlock(int64_t(b) * kFrames)) << c.what << ": block " << b;
        }
        root->stopProcessing();
        // A probe of the spread way now and then may find the workers still awake, and its
        // blocks cheaper for a while: the blocks alone are counted loosely, what the times say
        // exactly.
        const VstBlockSpreadChoice& choice = root->getSpreadChoice();
        const int64_t budgetNs = period.count();
        const std::string what = std::string(c.what) + " over " + std::to_string(threads) + " threads";
        EXPECT_EQ(choice.fitsAlone(threads, budgetNs), c.settlesAlone) << what << ", spread work "
            << choice.getSpreadWorkNs() << " ns of spread blocks of " << choice.getSpreadNs() << " ns";
        if (c.settlesAlone)
            EXPECT_GE(root->countBlocksRunAlone(), kBlocks / 2) << what;
        else
            EXPECT_EQ(root->countBlocksRunAlone(), 0) << what;
        EXPECT_FALSE(root->isStalled()) << what;
        for (const IPtr<TestUnit>& unit : units)
            EXPECT_EQ(unit->processCount.load(), kBlocks) << c.what;
    }
}

// Each worker tells the time it spent on a spread block before it tells the barrier which units
// it completed, so once the block is complete the block's work over all threads holds every unit
// of it, whichever thread ran it and however late a worker leaves the last level: the kept work
// is at least the units' time. Without the workers' times the driver's share would be a quarter.
TEST(VstProcessRootWorkers, ASpreadBlocksWorkOverAllThreadsHoldsEveryUnitTheWorkersRan)
{
    constexpr double kRate = 48000.0;
    constexpr int32_t kBusyUnits = 8;
    constexpr int64_t kUnitUs = 150;
    const std::vector<int32_t> workers = {1, 2, 3};
    struct Case
    {
        const char* what;
        bool lastLevel; // a quick unit fed by the busy ones, a level of its own
    };
    for (const Case& c : {Case{"one level", false}, Case{"busy units before a last level", true}}) {
        auto root = IPtr<TestRoot>::adopt(new TestRoot());
        root->setBlockSpread(VstProcessRoot::BlockSpread::kMeasured);
        root->setSampleRate(kRate);
        root->setBlockSize(kFrames, VstProcessRoot::computeRampFrames(kFrames, kRate));
        std::vector<IPtr<TestUnit>> units;
        auto out = IPtr<TestUnit>::adopt(new TestUnit("out"));
        for (int32_t u = 0; u < kBusyUnits; ++u) {
            units.push_back(IPtr<TestUnit>::adopt(new TestUnit()));
            units.back()->onProcess = [busy = std::chrono::microseconds(kUnitUs)](TestUnit&) {
                const auto end = std::chrono::steady_clock::now() + busy;
                while (std::chrono::steady_clock::now() < end)
                    cpuPauseHint();
            };
            if (c.lastLevel)
                out->feedFrom(units.back().get());
            root->addChild(units.back());
        }
        if (c.lastLevel)
            root->addChild(out);
        root->createWorkers(workers);
        root->requestRestart();
        root->processPendingRestarts();
        RootDriver driver(root);
        for (int32_t b = 0; b < 24; ++b) {
            ASSERT_TRUE(driver.runBlock(int64_t(b) * kFrames)) << c.what << ": block " << b;
        }
        root->stopProcessing();
        const VstBlockSpreadChoice& choice = root->getSpreadChoice();
        EXPECT_GE(choice.getSpreadThreadsWorkNs(), kBusyUnits * kUnitUs * 1000) << c.what << ", the driver's share "
            << choice.getSpreadWorkNs() << " ns";
    }
}

TEST(VstProcessRootWorkers, EmptyGraphWithWorkersCompletesItsBlocks)
{
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    root->setBlockSize(kFrames, kFrames);
    root->createWorkers({1, 2});
    root->requestRestart();
    root->processPendingRestarts();
    RootDriver driver(root);
    for (int32_t b = 0; b < 20; ++b) {
        ASSERT_TRUE(driver.runBlock(int64_t(b) * kFrames)) << "block " << b;
    }
    EXPECT_EQ(root->getPosition(), 20 * kFrames);
    EXPECT_EQ(root->countBarriers(), 0);
    EXPECT_FALSE(root->isStalled());
    root->stopProcessing();
}

// Workers whose threads the system refuses (the thread limit reached, no room for their stacks)
// would leave their shares of the order undone: the restart builds the order for the threads it
// has, the driver thread alone here, and the blocks still render. A later restart, with threads
// to be had again, makes the workers again and spreads the blocks over them.
TEST(VstProcessRootWorkers, WorkersTheSystemRefusesAreLeftOutOfTheOrderAndTriedAgainAtTheNextRestart)
{
    vorn::testing::runWhereThreadsCanBeRefused([] {
        auto root = IPtr<TestRoot>::adopt(new TestRoot());
        root->setSampleRate(48000.0);
        root->setBlockSize(kFrames, VstProcessRoot::computeRampFrames(kFrames, 48000.0));
        auto source = IPtr<MixUnit>::adopt(new MixUnit(3, 1.0f));
        auto out = IPtr<MixUnit>::adopt(new MixUnit(0, 0.5f));
        root->addChild(source);
        root->addChild(out);
        out->feedFrom(source.get());
        root->createWorkers({1, 2});
        {
            const vorn::testing::AddressSpaceLimit limit(uint64_t(2) << 20);
            ASSERT_TRUE(limit.isSet());
            root->requestRestart();
            root->processPendingRestarts();
        }
        EXPECT_EQ(root->countWorkers(), 0);
        EXPECT_FALSE(root->isMultiprocessing());
        EXPECT_TRUE(root->isMultiprocessingChosen()) << "the choice stays, to be stored and shown";
        RootDriver driver(root);
        for (int32_t b = 0; b < 10; ++b)
            ASSERT_TRUE(driver.runBlock(int64_t(b) * kFrames)) << "block " << b;
        EXPECT_EQ(out->processCount.load(), 10);
        EXPECT_NE(out->samples[5], 0.0f);

        root->stopProcessing();
        root->requestRestart();
        root->processPendingRestarts();
        ASSERT_EQ(root->countWorkers(), 2);
        EXPECT_TRUE(root->isMultiprocessing());
        for (int32_t w = 0; w < root->countWorkers(); ++w)
            EXPECT_TRUE(root->getWorker(w)->isRunning()) << w;
        for (int32_t b = 10; b < 20; ++b)
            ASSERT_TRUE(driver.runBlock(int64_t(b) * kFrames)) << "block " << b;
        EXPECT_EQ(out->processCount.load(), 20);
        root->stopProcessing();
    });
}

} // namespace
} // namespace vorn
