// Tests of VstProcessUnit: preparation, start and stop, the hold for changes and the fades it
// keeps out, the processing order and its levels, and the level barrier.
#include "vstprocessor/vstprocessunit.h"

#include "vstprocessor/tests/graphtestunits.h"
#include "vstprocessor/vstmpbarrierprocess.h"

#include "base/classfactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace vorn {
namespace {

using testing::TestRoot;
using testing::TestUnit;

// Fixture with one root and the units a test hangs under it. The units become children of root_ in
// the order they are made, so a unit's child index is its place in that order; the level test
// relies on this to find the barriers behind its five units.
class VstProcessUnitTest : public ::testing::Test
{
protected:
    // The returned pointer is borrowed. units_ keeps a reference until the fixture goes, so it
    // stays valid for the whole test even if the root lets the child go.
    TestUnit* unit(const char* name)
    {
        units_.push_back(IPtr<TestUnit>::adopt(new TestUnit(name)));
        root_->addChild(units_.back());
        return units_.back();
    }

    // The level of every unit of the order: the number of barrier groups before it.
    std::map<VstProcessUnit*, int32_t> levelsOf(const std::vector<VstProcessUnit*>& order)
    {
        // With several threads the order names a barrier once per thread, one entry after the
        // other. For c, a, b0, b0, e, b, b1, b1, d this gives c and a level 0, e and b level 1,
        // and d level 2.
        std::map<VstProcessUnit*, int32_t> levels;
        int32_t level = 0;
        VstProcessUnit* lastBarrier = nullptr;
        for (VstProcessUnit* entry : order) {
            if (entry->isTypeOf("VstMpBarrierProcess", false)) {
                // The second entry of the same barrier belongs to the group already counted and
                // must not raise the level again.
                if (entry != lastBarrier)
                    ++level;
                lastBarrier = entry;
            } else {
                // A unit ends the group, so the same barrier met after it would count as a new
                // level.
                lastBarrier = nullptr;
                levels[entry] = level;
            }
        }
        return levels;
    }

    // Declared before units_ and so destroyed after it: the fixture drops its own references to
    // the units while the root still stands.
    IPtr<TestRoot> root_ = IPtr<TestRoot>::adopt(new TestRoot());
    std::vector<IPtr<TestUnit>> units_;
};

TEST_F(VstProcessUnitTest, StartAndStopActOnlyOnAChange)
{
    TestUnit* u = unit("u");
    auto inner = IPtr<TestUnit>::adopt(new TestUnit("inner"));
    u->addChild(inner);
    EXPECT_TRUE(u->isStopped());
    u->start();
    EXPECT_FALSE(u->isStopped());
    EXPECT_FALSE(inner->isStopped());
    // Stops only the child, so u still counts as started. The start that follows finds no change
    // in u and has to return before it reaches the children, or inner would run again.
    inner->stop();
    u->start();
    EXPECT_TRUE(inner->isStopped()) << "a started unit passes no second start on";
    u->stop();
    inner->start();
    u->stop();
    EXPECT_FALSE(inner->isStopped()) << "a stopped unit passes no second stop on";
}

// A resume under a stopped root only marks the preparation as pending. The start made once the
// root runs carries it out, for each of the 4 slots in turn, and leaves slot 0 as the current one.
TEST_F(VstProcessUnitTest, PreparationWaitsForARunningRoot)
{
    TestUnit* u = unit("u");
    u->setSlotCount(4);
    u->resume();
    EXPECT_TRUE(u->isPreparePending());
    EXPECT_TRUE(u->preparedSlots.empty());

    root_->setStopped(false);
    u->start();
    EXPECT_FALSE(u->isPreparePending());
    EXPECT_EQ(u->preparedSlots, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(u->getCurrentSlot(), 0);
}

// Neither resume nor start can prepare a unit that finds no root above it, so the request stays
// pending instead of being dropped.
TEST_F(VstProcessUnitTest, UnitOutsideTheRootStaysPending)
{
    auto loose = IPtr<TestUnit>::adopt(new TestUnit("loose"));
    loose->resume();
    loose->start();
    EXPECT_TRUE(loose->isPreparePending());
    EXPECT_TRUE(loose->preparedSlots.empty());
    EXPECT_EQ(loose->getRoot(), nullptr);
}

TEST_F(VstProcessUnitTest, ChangedLatencyOnResumeAsksForARebuild)
{
    TestUnit* u = unit("u");
    u->resume();
    EXPECT_FALSE(root_->isGraphChanged()) << "the latency did not change";
    // Only a latency that differs from the one the root last knew marks the graph as changed. The
    // resume above, with the latency untouched, is the counterpart.
    u->latency = 32;
    u->resume();
    EXPECT_TRUE(root_->isGraphChanged()) << "a stopped root rebuilds at its own restart";
    EXPECT_TRUE(root_->isStopped());
    EXPECT_EQ(root_->getPendingRestarts(), 0);

    // Starting the root rebuilds the order and thereby clears the mark. The second half needs this
    // clean state to tell a mark set by the next resume from one left over.
    root_->resumeProcessing();
    ASSERT_FALSE(root_->isStopped());
    EXPECT_FALSE(root_->isGraphChanged());
    u->latency = 64;
    // On a running root the resume returns only after the restart is through: the root runs, no
    // restart is pending and the mark is gone again.
    u->resume();
    EXPECT_FALSE(root_->isStopped()) << "a running root runs again with the new order";
    EXPECT_EQ(root_->getPendingRestarts(), 0);
    EXPECT_FALSE(root_->isGraphChanged()) << "the restart ran the latency pass";
    // Running one block shows that the rebuilt order still holds the unit, and holds it once: a
    // unit missing from it would add 0 to the count, one listed twice would add 2.
    const int32_t before = u->processCount.load();
    root_->processBuffer(0, 0);
    EXPECT_EQ(u->processCount.load(), before + 1);
    root_->stopProcessing();
}

TEST_F(VstProcessUnitTest, SuspendForChangeStopsAUnitBetweenBlocks)
{
    TestUnit* u = unit("u");
    root_->setStopped(false);
    u->start();
    // The busy flag alone does not hold the change up. The root is not inside a block here, so the
    // suspend succeeds although nothing ever clears the flag; the next test adds the block and
    // gets the refusal.
    u->setBusy(true);
    EXPECT_TRUE(u->suspendForChange());
    EXPECT_TRUE(u->isStopped());
    EXPECT_TRUE(u->isStopRequested());
    // The stop request stays up for as long as the change holds the unit. The resume takes it back
    // and starts the unit again.
    u->resumeAfterChange();
    EXPECT_FALSE(u->isStopped());
    EXPECT_FALSE(u->isStopRequested());
}

TEST_F(VstProcessUnitTest, SuspendForChangeGivesUpOnAUnitThatStaysBusy)
{
    TestUnit* u = unit("u");
    root_->setStopped(false);
    u->start();
    u->setBusy(true);
    // With the root inside a block the busy unit may really be at work, so it must not be stopped
    // under the change. Nothing here ends the block, so the suspend has to give up by itself, and
    // it must withdraw its stop request or the unit would stay barred with no one to resume it.
    root_->setInProcess(true);
    EXPECT_FALSE(u->suspendForChange());
    EXPECT_FALSE(u->isStopped());
    EXPECT_FALSE(u->isStopRequested());
}

// A child node that counts the fades that reach it.
class FadeCounter : public VstProcessNode
{
public:
    // Both directions count into the same total, so a fade-in followed by a fade-out adds 2. The
    // base call keeps the node's own fade state moving as it would without the counter.
    void fadeIn() override
    {
        ++fades;
        VstProcessNode::fadeIn();
    }
    void fadeOut() override
    {
        ++fades;
        VstProcessNode::fadeOut();
    }
    int32_t fades = 0;
};

TEST_F(VstProcessUnitTest, TheRootsFadesReachAUnitsChildrenOnlyWhileNoChangeHoldsIt)
{
    TestUnit* u = unit("u");
    auto counter = IPtr<FadeCounter>::adopt(new FadeCounter());
    u->addChild(counter);
    root_->setStopped(false);
    u->start();
    // The third pass repeats the first after a hold, to show that the hold leaves nothing behind
    // that would keep later fades from the children.
    for (const bool held : {false, true, false}) {
        SCOPED_TRACE(held ? "held" : "running");
        if (held) {
            ASSERT_TRUE(u->suspendForChange());
        }
        const int32_t before = counter->fades;
        root_->fadeIn();
        root_->fadeOut();
        EXPECT_EQ(counter->fades - before, held ? 0 : 2);
        if (held)
            u->resumeAfterChange();
        // The fade-out after the fade-in leaves nothing to make up.
        EXPECT_EQ(counter->fades - before, held ? 0 : 2);
    }
    // A fade-in the held unit missed reaches it when the change resumes it.
    ASSERT_TRUE(u->suspendForChange());
    // Here no fade-out follows the fade-in, so the held unit owes its children one. They get it
    // from resumeAfterChange, exactly once.
    const int32_t before = counter->fades;
    root_->fadeIn();
    EXPECT_EQ(counter->fades, before);
    u->resumeAfterChange();
    EXPECT_EQ(counter->fades, before + 1);
    u->removeChild(counter);
}

// The links form a diamond: a feeds b and c, and both feed out. a is reached twice but listed
// once, ahead of both, and sources come in the order they were linked. No workers were created, so
// no barriers stand in the order.
TEST_F(VstProcessUnitTest, SingleOrderPutsSourcesFirstOnceEach)
{
    TestUnit* a = unit("a");
    TestUnit* b = unit("b");
    TestUnit* c = unit("c");
    TestUnit* out = unit("out");
    b->feedFrom(a);
    c->feedFrom(a);
    out->feedFrom(b);
    out->feedFrom(c);
    std::vector<VstProcessUnit*> order;
    std::vector<VstProcessUnit*> secondary;
    out->collectProcessOrder(order, secondary);
    // A second walk into the same list finds every unit already there and adds nothing. This is
    // what lets several end units be collected into one order.
    out->collectProcessOrder(order, secondary);
    EXPECT_EQ(order, (std::vector<VstProcessUnit*>{a, b, c, out}));
    EXPECT_TRUE(secondary.empty());
}

// Leaving a unit out does not stop the walk at the unit it feeds: out is still listed, only
// without its source.
TEST_F(VstProcessUnitTest, DisabledUnitIsLeftOutOfTheOrder)
{
    TestUnit* a = unit("a");
    TestUnit* out = unit("out");
    out->feedFrom(a);
    a->setEnabled(false);
    std::vector<VstProcessUnit*> order;
    std::vector<VstProcessUnit*> secondary;
    out->collectProcessOrder(order, secondary);
    EXPECT_EQ(order, std::vector<VstProcessUnit*>{out});
}

// A unit must stand at least one barrier behind each of its sources. Here a and c have none and
// take level 0, b and e need a and take level 1, and d needs b and takes level 2. Three levels
// need two barriers.
TEST_F(VstProcessUnitTest, LevelsSeparateUnitsFromTheirSources)
{
    root_->createWorkers({1});
    TestUnit* a = unit("a");
    TestUnit* b = unit("b");
    TestUnit* c = unit("c");
    TestUnit* d = unit("d");
    TestUnit* e = unit("e");
    b->feedFrom(a);
    d->feedFrom(b);
    d->feedFrom(c);
    e->feedFrom(a);
    std::vector<VstProcessUnit*> order;
    std::vector<VstProcessUnit*> secondary;
    d->collectProcessOrder(order, secondary);
    // The second walk joins an order that already has its barriers. e has to be placed into the
    // existing level behind a, not appended behind d, and no third barrier may appear.
    e->collectProcessOrder(order, secondary);

    ASSERT_EQ(root_->countBarriers(), 2);
    // The walk hangs each barrier it needs under the root. Children 0 to 4 are the five units, so
    // the barriers are 5 and 6.
    VstProcessUnit* b0 = static_cast<VstProcessUnit*>(root_->getChild(5));
    VstProcessUnit* b1 = static_cast<VstProcessUnit*>(root_->getChild(6));
    EXPECT_STREQ(b0->getName().text8(), "barrier 0");
    EXPECT_STREQ(b1->getName().text8(), "barrier 1");
    EXPECT_EQ(order, (std::vector<VstProcessUnit*>{c, a, b0, b0, e, b, b1, b1, d}));

    auto levels = levelsOf(order);
    for (TestUnit* u : {a, b, c, d, e}) {
        // A source on the same level could run at the same time as the unit that reads it, hence
        // strictly greater.
        for (VstProcessUnit* source : u->sources)
            EXPECT_GT(levels[u], levels[source]) << u->getName().text8();
    }
}

// Dependence passes through units in between, here from c by way of b to a, and a unit counts as
// depending on itself. The two collections likewise start with the unit they are asked of and go
// outwards, the nearest first.
TEST_F(VstProcessUnitTest, DependenciesAndReachFollowTheLinks)
{
    TestUnit* a = unit("a");
    TestUnit* b = unit("b");
    TestUnit* c = unit("c");
    TestUnit* lone = unit("lone");
    b->feedFrom(a);
    c->feedFrom(b);
    EXPECT_TRUE(c->dependsOn(a));
    EXPECT_TRUE(c->dependsOn(c));
    EXPECT_FALSE(a->dependsOn(c));
    EXPECT_FALSE(c->dependsOn(lone));

    std::vector<VstProcessUnit*> up;
    c->collectUpstream(up);
    EXPECT_EQ(up, (std::vector<VstProcessUnit*>{c, b, a}));
    std::vector<VstProcessUnit*> down;
    a->collectDownstream(down);
    EXPECT_EQ(down, (std::vector<VstProcessUnit*>{a, b, c}));
}

TEST_F(VstProcessUnitTest, ARoutingCycleEndsTheWalksInsteadOfRecursingWithoutEnd)
{
    TestUnit* a = unit("a");
    TestUnit* b = unit("b");
    TestUnit* c = unit("c");
    TestUnit* lone = unit("lone");
    b->feedFrom(a);
    c->feedFrom(b);
    a->feedFrom(c);
    EXPECT_TRUE(c->dependsOn(a));
    EXPECT_TRUE(a->dependsOn(c));
    // This negative answer is the hard case: no early find ends the search, so it has to go round
    // the whole cycle and must recognise the units it has already visited.
    EXPECT_FALSE(c->dependsOn(lone));

    std::vector<VstProcessUnit*> order;
    std::vector<VstProcessUnit*> secondary;
    c->collectProcessOrder(order, secondary);
    // From c the walk goes down to a, whose source c is already under way and is not entered
    // again. So a is listed first and the link from c to a is the one the order cannot honour.
    EXPECT_EQ(order, (std::vector<VstProcessUnit*>{a, b, c}));
    c->collectProcessOrder(order, secondary);
    EXPECT_EQ(order.size(), 3u);
}

TEST(VstProcessUnitPerformance, TheRecordsLabelIsTheUnitsNameCutTo31BytesOrNoLabel)
{
    struct Case { const char* name; const char* label; };
    const Case cases[] = {
        {"", "NO LABEL"},
        {"Audio 01", "Audio 01"},
        {"A name that runs far past thirty-one bytes", "A name that runs far past thirt"},
        // The 31st byte begins a two-byte character: the label ends before it.
        {"123456789012345678901234567890\xC3\xA9x", "123456789012345678901234567890"},
    };
    for (const Case& c : cases) {
        auto unit = IPtr<VstProcessUnit>::adopt(new VstProcessUnit());
        // A unit without a name already has the substitute label, before any call to setName. The
        // empty name in the first case has to bring the same text back.
        EXPECT_STREQ(unit->getPerformanceRecord().label, "NO LABEL");
        unit->setName(c.name);
        EXPECT_STREQ(unit->getPerformanceRecord().label, c.label) << c.name;
        auto copy = IPtr<CmObject>::adopt(unit->clone());
        EXPECT_STREQ(static_cast<VstProcessUnit*>(copy.get())->getPerformanceRecord().label, c.label);
        // The copy has to own its record. Sharing one would mix the measurements of two units and
        // leave the copy pointing at a record that goes away with the original.
        EXPECT_NE(&static_cast<VstProcessUnit*>(copy.get())->getPerformanceRecord(), &unit->getPerformanceRecord());
    }
    // A name handed to the constructor has to reach the label too, without a call to setName.
    auto named = IPtr<TestUnit>::adopt(new TestUnit("channel unit"));
    EXPECT_STREQ(named->getPerformanceRecord().label, "channel unit");
}

TEST(VstMpBarrierProcess, ClonesCarryTheSettingsAndJoinTheRoot)
{
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    VstMpBarrierProcess* barrier = root->createBarrier(3);
    barrier->setThreshold(5);
    barrier->setEarlySleepers(1);
    barrier->makeClones(2);
    // The 3 given to createBarrier is the number of participants, which each clone takes over; it
    // is not an index. The name's "barrier 0" comes from this being the root's first barrier, and
    // clones are numbered from 0 behind it.
    ASSERT_EQ(barrier->countClones(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        VstMpBarrierProcess* clone = barrier->getClone(i);
        EXPECT_EQ(clone->getParticipants(), 3);
        EXPECT_EQ(clone->getThreshold(), 5);
        EXPECT_EQ(clone->getEarlySleepers(), 1);
        EXPECT_EQ(clone->getParent(), root.get());
    }
    EXPECT_STREQ(barrier->getClone(1)->getName().text8(), "barrier 0 clone 1");
    EXPECT_EQ(barrier->getClone(2), nullptr);
    // The barrier and its two clones are all children of the root, and releaseBarriers has to take
    // off all three.
    EXPECT_EQ(root->countChildren(), 3);
    root->releaseBarriers();
    EXPECT_EQ(root->countChildren(), 0);
}

TEST(VstMpBarrierProcess, OneParticipantPassesAtOnceAndSeveralCountTheirUnits)
{
    auto barrier = IPtr<VstMpBarrierProcess>::adopt(new VstMpBarrierProcess("b", 1));
    barrier->setThreshold(100);
    EXPECT_TRUE(barrier->process());
    // Place 7 does not exist and one unit is far below the threshold of 100, yet the call passes:
    // with a single participant neither is looked at.
    EXPECT_TRUE(barrier->arrive(7, 1, 0)) << "one participant never waits";
    barrier->setParticipants(2);
    EXPECT_EQ(barrier->getParticipants(), 2);
    EXPECT_EQ(barrier->getThreshold(), 100);
    barrier->setThreshold(3);
    // Two participants have the places 0 and 1. Place 0 brings 1 unit, which is short of 3. Place
    // 2 is refused and its 2 units are not counted, or the progress would end at 5. Place 1 then
    // brings 2, and 1 + 2 = 3 meets the threshold.
    EXPECT_FALSE(barrier->arrive(0, 1, 0)) << "one unit of three";
    EXPECT_FALSE(barrier->arrive(2, 2, 0)) << "no such place";
    EXPECT_TRUE(barrier->arrive(1, 2, 0));
    EXPECT_EQ(barrier->getProgress(), 3);
}

// A copy of a barrier is a barrier of its own: the same name and settings, its own count of
// arrivals and no clones. The class registry makes one by name, as it does every unit.
TEST(VstMpBarrierProcess, ACopyIsABarrierOfItsOwnWithTheSameSettings)
{
    auto barrier = IPtr<VstMpBarrierProcess>::adopt(new VstMpBarrierProcess("level", 3));
    barrier->setThreshold(4);
    barrier->setEarlySleepers(2);
    barrier->makeClones(1);
    auto copied = IPtr<CmObject>::adopt(barrier->clone());
    ASSERT_NE(copied, nullptr);
    // Must hold before the cast below, which does not check the type itself.
    ASSERT_TRUE(copied->isTypeOf("VstMpBarrierProcess", false));
    auto* copy = static_cast<VstMpBarrierProcess*>(copied.get());
    EXPECT_STREQ(copy->getName().text8(), "level");
    EXPECT_EQ(copy->getParticipants(), 3);
    EXPECT_EQ(copy->getThreshold(), 4);
    EXPECT_EQ(copy->getEarlySleepers(), 2);
    EXPECT_EQ(copy->countClones(), 0);
    // Place 0 leaves with 3 units, which the copy counts although its threshold is 4. The original
    // must still stand at 0, which shows that the two share no counter.
    EXPECT_TRUE(copy->leave(0, 3));
    EXPECT_EQ(copy->getProgress(), 3);
    EXPECT_EQ(barrier->getProgress(), 0) << "the copy counts its own arrivals";

    // The registry hands out a bare reference that no smart pointer adopts here, so the test has
    // to release it at the end.
    FUnknown* made = ClassFactory::instance()->createInstanceByName("VstMpBarrierProcess");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(toCmObject(made)->isTypeOf("VstMpBarrierProcess", false));
    made->release();
}

// As every unit's copy, a barrier's copy takes the node's and the unit's fields: the rate, the
// block, the enabled state, the thread that ran it last (and whether that thread prefetches) and
// whether it is started.
TEST(VstMpBarrierProcess, ACopyTakesTheFieldsOfTheNodeAndTheUnit)
{
    auto barrier = IPtr<VstMpBarrierProcess>::adopt(new VstMpBarrierProcess("level", 3));
    barrier->setSampleRate(48000.0);
    barrier->setBlockSize(256, 64);
    barrier->setSlotCount(8);
    barrier->setThreadIndex(2, true);
    barrier->start();
    // Disabling comes after the start and does not stop the barrier. The source is then started
    // and disabled at once, so a copy that derived one state from the other would fail.
    barrier->setEnabled(false);
    ASSERT_FALSE(barrier->isStopped());

    auto copied = IPtr<CmObject>::adopt(barrier->clone());
    ASSERT_TRUE(copied && copied->isTypeOf("VstMpBarrierProcess", false));
    auto* copy = static_cast<VstMpBarrierProcess*>(copied.get());
    EXPECT_DOUBLE_EQ(copy->getSampleRate(), 48000.0);
    EXPECT_EQ(copy->getBlockFrames(), 256);
    EXPECT_EQ(copy->getRampFrames(), 64);
    EXPECT_EQ(copy->getSlotCount(), 8);
    EXPECT_EQ(copy->getThreadIndex(), 2);
    EXPECT_TRUE(copy->isThreadPrefetching());
    EXPECT_FALSE(copy->isStopped());
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_STREQ(copy->getPerformanceRecord().label, "level");
}

// A unit whose list of hot memory the test fills itself.
class ListingUnit : public TestUnit
{
public:
    using VstProcessUnit::addHotMemory;
    using VstProcessUnit::clearHotMemory;
};

TEST(VstProcessUnitHotMemory, ListsEachCacheLineOfARangeOnceUpToTheLimit)
{
    // The buffer is aligned to a line, so offsets count from a line's start, and it is 8 lines
    // longer than the list can hold.
    constexpr size_t kLine = VstProcessUnit::kHotLineBytes;
    alignas(kLine) static char memory[(VstProcessUnit::kMaxHotLines + 8) * kLine];
    struct Case
    {
        size_t offset;
        size_t bytes;
        int32_t lines;
    };
    const Case cases[] = {
        {0, 0, 0}, {5, 1, 1}, {0, kLine, 1}, {0, 2 * kLine, 2}, {kLine / 2, 2 * kLine, 3}, {kLine - 1, 2, 2},
    };
    auto unit = IPtr<ListingUnit>::adopt(new ListingUnit());
    for (const Case& c : cases) {
        unit->clearHotMemory();
        unit->addHotMemory(memory + c.offset, c.bytes);
        EXPECT_EQ(unit->countHotLines(), c.lines) << "offset " << c.offset << ", " << c.bytes << " bytes";
        // The same range again, and a range inside it, add no line.
        unit->addHotMemory(memory + c.offset, c.bytes);
        unit->addHotMemory(memory + c.offset, c.bytes / 2);
        EXPECT_EQ(unit->countHotLines(), c.lines) << "offset " << c.offset << ", " << c.bytes << " bytes again";
    }
    unit->clearHotMemory();
    unit->addHotMemory(nullptr, kLine);
    EXPECT_EQ(unit->countHotLines(), 0);
    // A range too long for the list is cut at the limit instead of being refused as a whole.
    unit->addHotMemory(memory, sizeof memory);
    EXPECT_EQ(unit->countHotLines(), VstProcessUnit::kMaxHotLines);
    // A full list takes no more.
    unit->addHotMemory(memory + sizeof memory - 1, 1);
    EXPECT_EQ(unit->countHotLines(), VstProcessUnit::kMaxHotLines);
}

// Lines that follow each other are kept as one run, as long as no other range came between them;
// a run holds at most 64 lines, and a list of as many runs as it holds takes no new run.
TEST(VstProcessUnitHotMemory, KeepsFollowingLinesAsOneRun)
{
    constexpr size_t kLine = VstProcessUnit::kHotLineBytes;
    alignas(kLine) static char memory[4 * VstProcessUnit::kMaxHotLines * kLine];
    auto unit = IPtr<ListingUnit>::adopt(new ListingUnit());
    struct Range
    {
        size_t offset;
        size_t bytes;
    };
    struct Case
    {
        std::vector<Range> ranges;
        int32_t lines;
        int32_t runs;
    };
    const Case cases[] = {
        {{{0, 3 * kLine}}, 3, 1},
        {{{0, kLine}, {kLine, kLine}, {2 * kLine, 2 * kLine}}, 4, 1},
        {{{kLine / 2, kLine}, {2 * kLine, kLine}}, 3, 1},
        {{{0, kLine}, {2 * kLine, kLine}}, 2, 2},
        {{{0, kLine}, {10 * kLine, kLine}, {kLine, kLine}}, 3, 3},
        {{{0, 2 * kLine}, {kLine, 3 * kLine}}, 4, 1},
        {{{0, 64 * kLine}, {64 * kLine, 8 * kLine}}, 72, 2},
    };
    for (const Case& c : cases) {
        unit->clearHotMemory();
        for (const Range& range : c.ranges)
            unit->addHotMemory(memory + range.offset, range.bytes);
        EXPECT_EQ(unit->countHotLines(), c.lines) << "case with " << c.ranges.size() << " ranges, " << c.lines << " lines";
        EXPECT_EQ(unit->countHotRuns(), c.runs) << "case with " << c.ranges.size() << " ranges, " << c.lines << " lines";
    }
    // Every other line: each is a run of its own, until the runs are used up.
    unit->clearHotMemory();
    // Offers four ranges more than there are runs. The gaps keep any from joining, so the last
    // four find no run and add no line.
    for (size_t line = 0; line < 2 * static_cast<size_t>(VstProcessUnit::kMaxHotRuns) + 8; line += 2)
        unit->addHotMemory(memory + line * kLine, 1);
    EXPECT_EQ(unit->countHotRuns(), VstProcessUnit::kMaxHotRuns);
    EXPECT_EQ(unit->countHotLines(), VstProcessUnit::kMaxHotRuns);
    // A line that lengthens the last run still fits.
    unit->addHotMemory(memory + (2 * static_cast<size_t>(VstProcessUnit::kMaxHotRuns) - 1) * kLine, 1);
    EXPECT_EQ(unit->countHotRuns(), VstProcessUnit::kMaxHotRuns);
    EXPECT_EQ(unit->countHotLines(), VstProcessUnit::kMaxHotRuns + 1);
}

// A unit that lists its own head, and tells which lines its list holds.
class HeadListingUnit : public TestUnit
{
public:
    using VstProcessUnit::addHotHead;
    using VstProcessUnit::clearHotMemory;

    // Each run is one word: the address of its first line, with the number of lines after that one
    // in the low bits, which are zero in a line's address. A run of one line holds 0 there, so the
    // comparison includes the upper end. The same mask rounds the given address down to its line.
    bool listsLineOf(const void* address) const
    {
        const auto line = reinterpret_cast<uintptr_t>(address) & ~kRunLengthMask;
        for (int32_t r = 0; r < countHotRuns(); ++r) {
            const uintptr_t run = hotList_.runs[static_cast<size_t>(r)].load();
            const uintptr_t first = run & ~kRunLengthMask;
            if (line >= first && line <= first + (run & kRunLengthMask) * kHotLineBytes)
                return true;
        }
        return false;
    }
    // What a block reads of the unit before its own work: its thread's record and its busy and
    // stop flags.
    std::vector<std::pair<const char*, const void*>> blockFields() const
    {
        return {{"thread index", &threadIndex_},
                {"thread prefetches", &threadPrefetches_},
                {"busy", &busy_},
                {"stop requested", &stopRequested_}};
    }
    const void* listStart() const { return &hotList_; }
    // The last byte that belongs to the list, not the one past it, which could already lie on the
    // next line.
    const void* listEnd() const { return reinterpret_cast<const char*>(&hotList_ + 1) - 1; }
};

// The unit's head lists the node's and the unit's fields and the fields every block reads, but
// none of the list's own lines: a thread reads the list before it asks for the lines it holds.
TEST(VstProcessUnitHotMemory, TheHeadListsWhatEveryBlockReadsButNotTheList)
{
    auto unit = IPtr<HeadListingUnit>::adopt(new HeadListingUnit());
    // Drops whatever the list holds already, so that the checks see only what addHotHead puts in.
    unit->clearHotMemory();
    unit->addHotHead();
    EXPECT_TRUE(unit->listsLineOf(unit.get())) << "the node's first line";
    for (const auto& [name, field] : unit->blockFields())
        EXPECT_TRUE(unit->listsLineOf(field)) << name;
    // This holds only while no listed field shares a cache line with either end of the list. A
    // field moved next to the list can break it without any change to addHotHead.
    EXPECT_FALSE(unit->listsLineOf(unit->listStart())) << "the list's first line";
    EXPECT_FALSE(unit->listsLineOf(unit->listEnd())) << "the list's last line";
    // The bytes from the start of the unit to the start of its list. A remainder takes a line of
    // its own, so with lines of 64 bytes a head of 200 bytes covers 4, and the limit is 200 / 64 +
    // 2 = 5 with the one line of block fields.
    const auto headBytes = static_cast<size_t>(static_cast<const char*>(unit->listStart()) -
                                               reinterpret_cast<const char*>(unit.get()));
    EXPECT_LE(unit->countHotLines(), static_cast<int32_t>(headBytes / VstProcessUnit::kHotLineBytes) + 2)
        << "the head's lines and one line of block fields";
}

} // namespace
} // namespace vorn
