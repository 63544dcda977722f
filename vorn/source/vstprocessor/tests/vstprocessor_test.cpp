// Tests of VstProcessor: level-by-level running of a block slot, skipped levels, stealing and its
// conditions, a run over real threads whose order is checked at every unit and that allocates
// nothing, and thieves racing the owner for its last units.
#include "vstprocessor/vstprocessor.h"

#include "vstprocessor/tests/graphtestunits.h"
#include "vstprocessor/tests/realtimeallocationguard.h"
#include "vstprocessor/vstmpbarrierprocess.h"

#include "base/fbarrier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vorn {
namespace {

using testing::RealtimeAllocationGuard;
using testing::TestUnit;

TEST(RealtimeAllocationGuard, CountsOnlyWhatMarkedThreadsAllocate)
{
    // Direct calls of the allocator: a new-expression whose result goes unused may be left out.
    const auto allocateOnce = [] { ::operator delete(::operator new(sizeof(int))); };
    RealtimeAllocationGuard::reset();
    allocateOnce();
    EXPECT_EQ(RealtimeAllocationGuard::count(), 0);
    {
        RealtimeAllocationGuard guard;
        allocateOnce();
    }
    EXPECT_EQ(RealtimeAllocationGuard::count(), 1);
}

class VstProcessorTest : public ::testing::Test
{
protected:
    TestUnit* unit(std::vector<TestUnit*>* ran = nullptr)
    {
        units_.push_back(IPtr<TestUnit>::adopt(new TestUnit()));
        if (ran)
            units_.back()->onProcess = [ran](TestUnit& u) { ran->push_back(&u); };
        return units_.back();
    }
    VstMpBarrierProcess* barrier(int32_t participants, int32_t threshold)
    {
        barriers_.push_back(IPtr<VstMpBarrierProcess>::adopt(new VstMpBarrierProcess("b", participants)));
        barriers_.back()->setThreshold(threshold);
        return barriers_.back();
    }
    IPtr<VstProcessor> processor(int32_t index) { return IPtr<VstProcessor>::adopt(new VstProcessor(index)); }
    // One steal of room 1: the unit given, or null.
    static VstProcessUnit* stealOne(VstProcessor& victim, int64_t thiefPosition, int32_t level)
    {
        VstProcessUnit* given = nullptr;
        return victim.stealFrom(thiefPosition, level, &given, 1) == 1 ? given : nullptr;
    }
    // A unit of the level that counts itself done there and a violation when it runs before
    // every one of the perLevel units of the level before it is done.
    // A unit takes *spinNs (none: no time) to run.
    TestUnit* levelUnit(int32_t level, std::atomic<int32_t>* done, int32_t perLevel, std::atomic<int32_t>& violations,
                        const std::atomic<int64_t>* spinNs = nullptr)
    {
        TestUnit* u = unit();
        u->onProcess = [done, level, perLevel, &violations, spinNs](TestUnit&) {
            if (level > 0 && done[level - 1].load() != perLevel)
                violations.fetch_add(1);
            if (spinNs) {
                const int64_t until = getNanosecondClock() + spinNs->load();
                while (getNanosecondClock() < until)
                    cpuPauseHint();
            }
            done[level].fetch_add(1);
        };
        return u;
    }
    // The units in the processors' stacks, over the levels.
    static int32_t countKept(const std::vector<IPtr<VstProcessor>>& processors, int32_t levels)
    {
        int32_t kept = 0;
        for (const IPtr<VstProcessor>& p : processors) {
            for (int32_t level = 0; level < levels; ++level)
                kept += p->countUnits(level);
        }
        return kept;
    }

    std::vector<IPtr<TestUnit>> units_;
    std::vector<IPtr<VstMpBarrierProcess>> barriers_;
};

TEST_F(VstProcessorTest, RunsItsLevelsInOrderAndCountsEachUnitAtItsBarrier)
{
    std::vector<TestUnit*> ran;
    auto p = processor(3);
    p->setupLevels(2);
    TestUnit* a = unit(&ran);
    TestUnit* b = unit(&ran);
    TestUnit* c = unit(&ran);
    p->pushUnit(0, a);
    p->pushUnit(0, b);
    p->pushUnit(1, c);
    // Two places, of which this thread has the first: it completes each level alone.
    p->setArrivalPlace(0);
    VstMpBarrierProcess* first = barrier(2, 2);
    VstMpBarrierProcess* second = barrier(2, 1);
    p->setGridColumn(0, first);
    p->setGridColumn(1, second);
    ASSERT_TRUE(p->runSlot(0, 0, 5000));

    EXPECT_EQ(ran, (std::vector<TestUnit*>{a, b, c}));
    EXPECT_EQ(first->getProgress(), 2);
    EXPECT_EQ(second->getProgress(), 1);
    for (TestUnit* u : {a, b, c})
        EXPECT_EQ(u->getThreadIndex(), 3);
    // The next block of the row is counted anew, not on top of the last one.
    ASSERT_TRUE(p->runSlot(0, 64, 5000));
    EXPECT_EQ(first->getProgress(), 2);
    EXPECT_EQ(second->getProgress(), 1);
    EXPECT_EQ(ran.size(), 6u);
}

// A worker tells the time it spent on a slot for the slot's position only; a new order counts
// its positions from 0 again, and a worker with no share of it tells nothing there: what it
// told of the last order's slot at the same position is not the new slot's.
TEST_F(VstProcessorTest, AWorkersBusyTimeOfAnEarlierOrderIsNotTheNextOrdersAtTheSamePosition)
{
    constexpr int64_t kPosition = 64;
    auto p = processor(1);
    p->setupLevels(1);
    TestUnit* busy = unit();
    busy->onProcess = [](TestUnit&) {
        const int64_t until = getNanosecondClock() + 20000;
        while (getNanosecondClock() < until)
            cpuPauseHint();
    };
    p->pushUnit(0, busy);
    p->setGridColumn(0, barrier(1, 1));
    ASSERT_TRUE(p->runSlot(0, kPosition, 5000, VstProcessor::SlotEnd::kLeave));
    ASSERT_GT(p->getSlotBusyNs(kPosition), 0);

    p->clear();
    p->setupLevels(1);
    for (int64_t position = 0; position <= kPosition; position += kPosition)
        ASSERT_TRUE(p->runSlot(0, position, 5000, VstProcessor::SlotEnd::kLeave));
    EXPECT_EQ(busy->processCount.load(), 1);
    EXPECT_EQ(p->getSlotBusyNs(kPosition), 0);
}

// A worker's busy time is what it spent on units, not its waits at the level barriers: the
// measured choice of running alone or spread, and the work over all threads it weighs, would
// otherwise take a worker that waits for a slow peer for one with as much work. The worker here
// runs a unit of kWorkNs at each of two levels and waits at the first barrier until the test,
// standing for the slow peer, arrives at least kStretch after the worker's first unit.
TEST_F(VstProcessorTest, AWorkersBusyTimeLeavesOutItsWaitAtABarrier)
{
    constexpr int64_t kPosition = 128;
    constexpr int64_t kWorkNs = 200 * 1000;
    constexpr auto kStretch = std::chrono::milliseconds(100);
    auto p = processor(1);
    p->setupLevels(2);
    std::atomic<int64_t> firstDoneAt{0};
    const auto work = [&firstDoneAt](TestUnit&) {
        const int64_t until = getNanosecondClock() + kWorkNs;
        while (getNanosecondClock() < until)
            cpuPauseHint();
        int64_t none = 0;
        firstDoneAt.compare_exchange_strong(none, getNanosecondClock());
    };
    TestUnit* first = unit();
    TestUnit* second = unit();
    first->onProcess = work;
    second->onProcess = work;
    p->pushUnit(0, first);
    p->pushUnit(1, second);
    // The first level's two units: the worker's, and one the peer completes under place 1.
    VstMpBarrierProcess* peerLevel = barrier(2, 2);
    p->setGridColumn(0, peerLevel);
    p->setGridColumn(1, barrier(2, 1));
    p->setArrivalPlace(0);
    bool ran = false;
    std::thread worker([&] { ran = p->runSlot(0, kPosition, 5000, VstProcessor::SlotEnd::kLeave); });
    while (firstDoneAt.load() == 0)
        std::this_thread::yield();
    std::this_thread::sleep_for(kStretch);
    const int64_t waited = getNanosecondClock() - firstDoneAt.load();
    EXPECT_TRUE(peerLevel->arrive(1, 1, 5000));
    worker.join();
    ASSERT_TRUE(ran);
    ASSERT_EQ(second->processCount.load(), 1);
    const int64_t busy = p->getSlotBusyNs(kPosition);
    EXPECT_GE(busy, 2 * kWorkNs) << "both units' work";
    EXPECT_LT(busy, waited / 2) << "waited " << waited << " ns at the barrier";
}

TEST_F(VstProcessorTest, AThreadGivesUpABarrierThatIsNotCompleteInTime)
{
    auto p = processor(0);
    p->setupLevels(2);
    p->pushUnit(0, unit());
    TestUnit* later = unit();
    p->pushUnit(1, later);
    // Two units at the first level, of which this thread has only one.
    p->setGridColumn(0, barrier(2, 2));
    p->setGridColumn(1, barrier(2, 1));
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(p->runSlot(0, 0, 30));
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(30));
    EXPECT_EQ(later->processCount.load(), 0) << "nothing after the barrier ran";
}

TEST_F(VstProcessorTest, LevelWithoutABarrierIsSkippedAndTheNextStillRuns)
{
    std::vector<TestUnit*> ran;
    auto p = processor(0);
    p->setupLevels(3);
    TestUnit* later = unit(&ran);
    p->pushUnit(2, later);
    p->setGridColumn(2, barrier(1, 1));
    p->runSlot(0, 0);
    EXPECT_EQ(ran, std::vector<TestUnit*>{later});
}

TEST_F(VstProcessorTest, NoBarrierEntriesRunNothing)
{
    std::vector<TestUnit*> ran;
    auto p = processor(0);
    p->setupLevels(2);
    p->pushUnit(0, unit(&ran));
    p->runSlot(0, 0);
    EXPECT_TRUE(ran.empty());
}

TEST_F(VstProcessorTest, GridRowsUseTheBarrierClones)
{
    auto p = processor(0);
    p->setupLevels(1);
    VstMpBarrierProcess* b = barrier(2, 1);
    b->makeClones(VstProcessor::kRowCount - 1);
    p->setGridColumn(0, b);
    EXPECT_EQ(p->getGridEntry(0, 0), b);
    EXPECT_EQ(p->getGridEntry(1, 0), b->getClone(0));
    EXPECT_EQ(p->getGridEntry(7, 0), b->getClone(6));
    EXPECT_EQ(p->getGridEntry(8, 0), nullptr);

    TestUnit* u = unit();
    p->pushUnit(0, u);
    ASSERT_TRUE(p->runSlot(3, 0, 5000));
    EXPECT_EQ(b->getClone(2)->getProgress(), 1);
    EXPECT_EQ(b->getProgress(), 0);
}

TEST_F(VstProcessorTest, IdleThreadStealsFromTheBackAndKeepsWhatItStole)
{
    std::vector<TestUnit*> ran;
    auto victim = processor(0);
    auto thief = processor(1);
    for (VstProcessor* p : {victim.get(), thief.get()}) {
        p->setupLevels(1);
        p->allocateStack(0, 3);
        p->setGridColumn(0, barrier(1, 3));
    }
    thief->setPeers({victim.get(), nullptr});
    TestUnit* a = unit(&ran);
    TestUnit* b = unit(&ran);
    TestUnit* c = unit(&ran);
    for (TestUnit* u : {a, b, c})
        victim->pushUnit(0, u);
    thief->runSlot(0, 0);

    EXPECT_EQ(ran, (std::vector<TestUnit*>{c, b, a}));
    EXPECT_EQ(victim->countUnits(0), 0);
    EXPECT_EQ(thief->countUnits(0), 3);
    EXPECT_EQ(thief->getUnit(0, 0), c);
    EXPECT_EQ(a->getThreadIndex(), 1);
}

TEST_F(VstProcessorTest, StealingDependsOnTheBlockPositions)
{
    struct Case
    {
        int64_t thiefPosition;
        bool gives;
    };
    // The victim has run the block at 100 to its end, with one unit of level 0 left in its stack.
    const Case cases[] = {{50, false}, {100, false}, {200, true}};
    for (const Case& c : cases) {
        auto victim = processor(0);
        victim->setupLevels(1);
        victim->pushUnit(0, unit());
        victim->runSlot(0, 100);
        ASSERT_EQ(victim->countUnits(0), 1);
        EXPECT_EQ(stealOne(*victim, c.thiefPosition, 0) != nullptr, c.gives) << c.thiefPosition;
        EXPECT_EQ(stealOne(*victim, c.thiefPosition, 5), nullptr);
    }
}

TEST_F(VstProcessorTest, VictimAtTheThiefsLevelGivesOnlyWhatItHasNotTaken)
{
    // The victim's first unit, while it runs, lets the thief ask at the same position and level.
    auto victim = processor(0);
    victim->setupLevels(1);
    victim->setGridColumn(0, barrier(1, 2));
    TestUnit* first = unit();
    TestUnit* second = unit();
    victim->pushUnit(0, first);
    victim->pushUnit(0, second);
    VstProcessUnit* givenFirst = nullptr;
    VstProcessUnit* givenSecond = reinterpret_cast<VstProcessUnit*>(1);
    first->onProcess = [&](TestUnit&) {
        givenFirst = stealOne(*victim, 0, 0);
        givenSecond = stealOne(*victim, 0, 0);
    };
    victim->runSlot(0, 0);
    EXPECT_EQ(givenFirst, second);
    EXPECT_EQ(givenSecond, nullptr);
    EXPECT_EQ(second->processCount.load(), 0);
}

TEST_F(VstProcessorTest, TheOwnerClaimsRunsOfHalfItsUnitsAndAStealTakesAboutHalfOfTheRest)
{
    // The victim claims the first three of its six units as one run and runs the first;
    // meanwhile thieves ask, with room for 8, then 1, then 8: the 3 unclaimed give 2 from the
    // back, then 1, then nothing. The victim runs the rest of its run and finds nothing left.
    auto victim = processor(0);
    victim->setupLevels(1);
    victim->setGridColumn(0, barrier(1, 6));
    std::vector<TestUnit*> stack;
    for (int32_t i = 0; i < 6; ++i) {
        stack.push_back(unit());
        victim->pushUnit(0, stack.back());
    }
    struct Steal
    {
        int32_t room;
        std::vector<int32_t> given; // indexes into the victim's stack, in the order given
    };
    const Steal steals[] = {{8, {5, 4}}, {1, {3}}, {8, {}}};
    std::vector<std::vector<VstProcessUnit*>> got;
    stack[0]->onProcess = [&](TestUnit&) {
        for (const Steal& steal : steals) {
            VstProcessUnit* units[8] = {};
            const int32_t n = victim->stealFrom(0, 0, units, steal.room);
            got.emplace_back(units, units + std::max(n, 0));
        }
    };
    victim->runSlot(0, 0);
    ASSERT_EQ(got.size(), std::size(steals));
    for (size_t s = 0; s < got.size(); ++s) {
        std::vector<VstProcessUnit*> expected;
        for (int32_t index : steals[s].given)
            expected.push_back(stack[static_cast<size_t>(index)]);
        EXPECT_EQ(got[s], expected) << "steal " << s;
    }
    for (size_t i = 0; i < stack.size(); ++i)
        EXPECT_EQ(stack[i]->processCount.load(), i < 3 ? 1 : 0) << "run by the victim only within its run: " << i;
    EXPECT_EQ(victim->countUnits(0), 3);
}

TEST_F(VstProcessorTest, AThiefWhoseLevelStaysOpenPastItsGraceStealsAndCountsWhatItStole)
{
    // The victim has not begun the block; the thief, with nothing of its own, waits its grace
    // at the barrier of two, then takes the victim's units half by half and passes once its
    // total completes the level.
    std::vector<TestUnit*> ran;
    auto victim = processor(0);
    auto thief = processor(1);
    VstMpBarrierProcess* level = barrier(2, 4);
    for (VstProcessor* p : {victim.get(), thief.get()}) {
        p->setupLevels(1);
        p->allocateStack(0, 4);
        p->setGridColumn(0, level);
    }
    victim->setArrivalPlace(0);
    thief->setArrivalPlace(1);
    thief->setPeers({victim.get()});
    std::vector<TestUnit*> stack;
    for (int32_t i = 0; i < 4; ++i) {
        stack.push_back(unit(&ran));
        victim->pushUnit(0, stack.back());
    }
    ASSERT_TRUE(thief->runSlot(0, 0, 5000));
    EXPECT_EQ(ran, (std::vector<TestUnit*>{stack[3], stack[2], stack[1], stack[0]}));
    EXPECT_EQ(level->getProgress(), 4);
    EXPECT_EQ(victim->countUnits(0), 0);
    EXPECT_EQ(thief->countUnits(0), 4);
}

// Four threads run three levels of units dealt unevenly; every unit checks on entry that the
// level before it is complete, and every unit runs once per block.
TEST_F(VstProcessorTest, ThreadsMeetAtEveryLevelAndRunEachUnitOnce)
{
    constexpr int32_t kThreads = 4;
    constexpr int32_t kLevels = 3;
    constexpr int32_t kPerLevel = 12;
    constexpr int32_t kBlocks = 40;
    std::atomic<int32_t> done[kLevels] = {};
    std::atomic<int32_t> violations{0};

    std::vector<IPtr<VstProcessor>> processors;
    std::vector<CmObject*> all;
    for (int32_t t = 0; t < kThreads; ++t) {
        processors.push_back(processor(t));
        all.push_back(processors.back());
    }
    std::vector<VstMpBarrierProcess*> levelBarriers;
    for (int32_t level = 0; level < kLevels; ++level)
        levelBarriers.push_back(barrier(kThreads, kPerLevel));
    for (int32_t t = 0; t < kThreads; ++t) {
        std::vector<CmObject*> peers;
        for (int32_t k = 1; k < kThreads; ++k)
            peers.push_back(all[static_cast<size_t>((t + k) % kThreads)]);
        processors[static_cast<size_t>(t)]->setPeers(peers);
        processors[static_cast<size_t>(t)]->setupLevels(kLevels);
        for (int32_t level = 0; level < kLevels; ++level) {
            processors[static_cast<size_t>(t)]->allocateStack(level, kPerLevel);
            processors[static_cast<size_t>(t)]->setGridColumn(level, levelBarriers[static_cast<size_t>(level)]);
        }
    }
    for (int32_t level = 0; level < kLevels; ++level) {
        for (int32_t i = 0; i < kPerLevel; ++i) {
            TestUnit* u = levelUnit(level, done, kPerLevel, violations);
            // Most of the work on the first thread, so that the others must steal.
            int32_t owner = i < kPerLevel - 2 ? 0 : 1 + i % (kThreads - 1);
            processors[static_cast<size_t>(owner)]->pushUnit(level, u);
        }
    }

    RealtimeAllocationGuard::reset();
    for (int32_t block = 0; block < kBlocks; ++block) {
        for (int32_t level = 0; level < kLevels; ++level)
            done[level].store(0);
        std::vector<std::thread> threads;
        for (int32_t t = 0; t < kThreads; ++t) {
            VstProcessor* p = processors[static_cast<size_t>(t)];
            threads.emplace_back([p, block] {
                RealtimeAllocationGuard guard;
                p->runSlot(0, block * 64);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        for (int32_t level = 0; level < kLevels; ++level)
            ASSERT_EQ(done[level].load(), kPerLevel) << "block " << block;
    }
    EXPECT_EQ(violations.load(), 0);
    EXPECT_EQ(RealtimeAllocationGuard::count(), 0) << "the scheduling path allocated";
    for (const IPtr<TestUnit>& u : units_)
        EXPECT_EQ(u->processCount.load(), kBlocks);
    EXPECT_EQ(countKept(processors, kLevels), kLevels * kPerLevel);
}

// The owner takes from the front of its stack without a lock while two thieves take from the
// back; every block deals all units to the owner anew and starts the three threads together, and
// the units' length changes from block to block around the thieves' grace, so that they meet at
// the owner's claims of its last units. Each unit runs exactly once per block, no level starts
// before the one before it is complete, and the stacks keep every unit once.
TEST_F(VstProcessorTest, ThievesRacingTheOwnerForItsLastUnitsTakeEachOnce)
{
    constexpr int32_t kThreads = 3;
    constexpr int32_t kLevels = 2;
    constexpr int32_t kPerLevel = 4;
    constexpr int32_t kBlocks = 1500;
    std::atomic<int32_t> done[kLevels] = {};
    std::atomic<int32_t> violations{0};

    std::vector<IPtr<VstProcessor>> processors;
    for (int32_t t = 0; t < kThreads; ++t)
        processors.push_back(processor(t));
    for (int32_t t = 1; t < kThreads; ++t) {
        std::vector<CmObject*> peers{processors[0].get()};
        for (int32_t k = 1; k < kThreads; ++k) {
            if (k != t)
                peers.push_back(processors[static_cast<size_t>(k)].get());
        }
        processors[static_cast<size_t>(t)]->setPeers(peers);
    }
    std::vector<VstMpBarrierProcess*> levelBarriers;
    std::vector<std::vector<TestUnit*>> levelUnits(kLevels);
    std::atomic<int64_t> spinNs{0};
    for (int32_t level = 0; level < kLevels; ++level) {
        levelBarriers.push_back(barrier(kThreads, kPerLevel));
        for (int32_t i = 0; i < kPerLevel; ++i)
            levelUnits[static_cast<size_t>(level)].push_back(levelUnit(level, done, kPerLevel, violations, &spinNs));
    }

    RealtimeAllocationGuard::reset();
    for (int32_t block = 0; block < kBlocks; ++block) {
        spinNs.store(block % 5 * 400);
        for (const IPtr<VstProcessor>& p : processors) {
            p->setupLevels(kLevels);
            for (int32_t level = 0; level < kLevels; ++level) {
                p->allocateStack(level, kPerLevel);
                p->setGridColumn(level, levelBarriers[static_cast<size_t>(level)]);
            }
        }
        for (int32_t level = 0; level < kLevels; ++level) {
            done[level].store(0);
            for (TestUnit* u : levelUnits[static_cast<size_t>(level)])
                processors[0]->pushUnit(level, u);
        }
        std::atomic<bool> go{false};
        std::atomic<int32_t> finished{0};
        std::vector<std::thread> threads;
        for (int32_t t = 0; t < kThreads; ++t) {
            VstProcessor* p = processors[static_cast<size_t>(t)];
            threads.emplace_back([p, block, &go, &finished] {
                RealtimeAllocationGuard guard;
                while (!go.load())
                    cpuPauseHint();
                // A unit that no thread took would hold its level's barrier shut: after the
                // bound the threads leave, and the counts below fail.
                if (p->runSlot(0, block * 64, 10000))
                    finished.fetch_add(1);
            });
        }
        go.store(true);
        for (std::thread& thread : threads)
            thread.join();
        ASSERT_EQ(finished.load(), kThreads) << "block " << block;
        ASSERT_EQ(countKept(processors, kLevels), kLevels * kPerLevel) << "block " << block;
        for (const IPtr<TestUnit>& u : units_)
            ASSERT_EQ(u->processCount.load(), block + 1) << "block " << block;
    }
    EXPECT_EQ(violations.load(), 0);
    EXPECT_EQ(RealtimeAllocationGuard::count(), 0) << "the scheduling path allocated";
}

} // namespace
} // namespace vorn
