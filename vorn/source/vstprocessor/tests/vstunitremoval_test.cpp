// Tests of units that leave or change while the engine runs them: a unit leaves a running root's
// order when it is removed or destroyed, and a unit's hold for a change (suspendForChange) is
// given only once no thread is inside the unit's block.
#include "vstprocessor/vstprocessroot.h"

#include "vstprocessor/tests/graphtestunits.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstprocessbus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using testing::BlockHold;
using testing::HeldUnit;
using testing::TestRoot;
using testing::TestUnit;

// A unit that starts its blocks as the product's units do (beginBlock) and, on a worker, stays
// inside the block until the test lets it go (at most 5 s).
class WorkerHeldUnit : public HeldUnit
{
public:
    WorkerHeldUnit() : HeldUnit(true) {}
    bool process() override { return beginBlock() && HeldUnit::process(); }
};

// What a control thread's suspendForChange met while a block was held inside the unit.
struct HoldOutcome
{
    bool returnedWhileHeld = false;
    bool suspended = false;
    bool insideAtReturn = true;
};

// Asks for the unit's hold on a control thread while a block is inside it, lets the block go
// after a while and answers what the hold did.
HoldOutcome holdWhileInside(VstProcessUnit* unit, const std::function<bool()>& inside, const std::function<void()>& letGo)
{
    std::mutex mutex;
    std::condition_variable done;
    bool returned = false;
    HoldOutcome outcome;
    std::thread control([&] {
        const bool result = unit->suspendForChange();
        const bool insideNow = inside();
        std::lock_guard<std::mutex> lock(mutex);
        returned = true;
        outcome.suspended = result;
        outcome.insideAtReturn = insideNow;
        done.notify_all();
    });
    {
        // A hold that does not wait returns at once; one that waits has not after this time.
        std::unique_lock<std::mutex> lock(mutex);
        outcome.returnedWhileHeld = done.wait_for(lock, std::chrono::milliseconds(300), [&] { return returned; });
    }
    letGo();
    control.join();
    return outcome;
}

TEST(VstUnitHold, AHoldWaitsForAWorkerInsideTheUnit)
{
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    root->setSampleRate(44100.0);
    root->setBlockSize(64, VstProcessRoot::computeRampFrames(64, 44100.0));
    // One level of two units; the one added first is the driver thread's, and it waits until the
    // worker is inside the other, so that the driver cannot take that one instead.
    auto held = IPtr<WorkerHeldUnit>::adopt(new WorkerHeldUnit());
    auto first = IPtr<TestUnit>::adopt(new TestUnit());
    first->onProcess = [&held](TestUnit&) { held->waitUntilInside(); };
    root->addChild(first);
    root->addChild(held);
    root->createWorkers({1});
    root->requestRestart();
    root->processPendingRestarts();
    ASSERT_FALSE(root->isStopped());
    root->setDriverProcessing(false);

    std::thread driver([&] { root->processBuffer(0, 0); });
    ASSERT_TRUE(held->waitUntilInside()) << "a worker runs the held unit";

    const HoldOutcome outcome = holdWhileInside(held.get(), [&] { return held->isInside(); }, [&] { held->letGo(); });
    driver.join();

    EXPECT_FALSE(outcome.returnedWhileHeld) << "the hold was given while a worker was inside the unit";
    EXPECT_TRUE(outcome.suspended) << "the hold is given once the worker has left";
    EXPECT_FALSE(outcome.insideAtReturn);
    held->resumeAfterChange();
    root->stopProcessing();
    EXPECT_TRUE(root->hasLeftOrder());
}

// The root as the driver finds it after a restart: running, with the units in its order.
IPtr<TestRoot> runningRoot(const std::vector<VstProcessUnit*>& units)
{
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    root->setSampleRate(44100.0);
    root->setBlockSize(64, VstProcessRoot::computeRampFrames(64, 44100.0));
    for (VstProcessUnit* unit : units)
        root->addChild(unit);
    root->requestRestart();
    root->processPendingRestarts();
    root->setDriverProcessing(false);
    return root;
}

TEST(VstUnitRemoval, AUnitRemovedFromARunningRootIsNoLongerRun)
{
    auto kept = IPtr<TestUnit>::adopt(new TestUnit("kept"));
    auto removed = IPtr<TestUnit>::adopt(new TestUnit("removed"));
    IPtr<TestRoot> root = runningRoot({kept.get(), removed.get()});
    ASSERT_FALSE(root->isStopped());
    root->processBuffer(0, 0);
    ASSERT_EQ(removed->processCount.load(), 1);

    root->removeChild(removed);
    EXPECT_EQ(removed->getParent(), nullptr);
    EXPECT_FALSE(root->isStopped()) << "the root runs on after the removal";
    const auto& order = root->getSingleOrder();
    EXPECT_EQ(std::find(order.begin(), order.end(), removed.get()), order.end());
    root->processBuffer(0, 64);
    EXPECT_EQ(removed->processCount.load(), 1);
    EXPECT_EQ(kept->processCount.load(), 2);
    root->stopProcessing();
}

TEST(VstUnitRemoval, AUnitDestroyedWhileInARunningRootLeavesItsOrder)
{
    auto kept = IPtr<TestUnit>::adopt(new TestUnit("kept"));
    auto* destroyed = new TestUnit("destroyed");
    IPtr<TestRoot> root = runningRoot({kept.get(), destroyed});
    root->processBuffer(0, 0);
    ASSERT_EQ(destroyed->processCount.load(), 1);

    // The last reference goes while the unit is still the root's child; the next block must not
    // find it in the order.
    destroyed->release();
    EXPECT_EQ(root->countChildren(), 1);
    EXPECT_EQ(root->getSingleOrder().size(), 1u);
    root->processBuffer(0, 64);
    EXPECT_EQ(kept->processCount.load(), 2);
    EXPECT_FALSE(root->isStopped());
    root->stopProcessing();
}

TEST(VstUnitRemoval, ARemovalFromAStoppedRootLeavesItStopped)
{
    auto unit = IPtr<TestUnit>::adopt(new TestUnit());
    IPtr<TestRoot> root = runningRoot({unit.get()});
    root->stopProcessing();
    root->removeChild(unit);
    EXPECT_TRUE(root->isStopped());
    EXPECT_EQ(root->countChildren(), 0);
    root->resumeProcessing();
    EXPECT_FALSE(root->isStopped()) << "one resume ends the one stop";
    EXPECT_TRUE(root->getSingleOrder().empty());
    root->stopProcessing();
}

TEST(VstUnitRemoval, UnitsPrepareTheirBuffersAgainWhenTheGraphReopensForANewBlockSize)
{
    auto unit = IPtr<TestUnit>::adopt(new TestUnit());
    IPtr<TestRoot> root = runningRoot({unit.get()});
    root->setBlockSize(128, VstProcessRoot::computeRampFrames(128, 44100.0));
    const size_t prepared = unit->preparedSlots.size();

    // Without a driver front end the graph reopens at 64 frames.
    root->closeGraph();
    EXPECT_EQ(unit->preparedSlots.size(), prepared) << "nothing is prepared while the graph is closed";
    ASSERT_TRUE(root->reopenGraph());
    EXPECT_FALSE(root->isStopped());
    EXPECT_EQ(unit->getBlockFrames(), 64);
    EXPECT_EQ(unit->preparedSlots.size(), prepared + static_cast<size_t>(unit->getSlotCount()))
        << "every slot is prepared again for the new block size";
    root->stopProcessing();
}

// A bus operator whose block stays inside process until the test lets it go.
class HeldBus : public VstOpBus
{
public:
    HeldBus() : VstOpBus("held") {}
    bool process() override
    {
        blocks.fetch_add(1);
        hold.enter();
        return true;
    }

    BlockHold hold;
    std::atomic<int32_t> blocks{0};
};

TEST(VstUnitHold, AHoldOfABusUnitWaitsForTheBlockInsideItsOperatorAndKeepsItsBlocksOff)
{
    auto bus = IPtr<HeldBus>::adopt(new HeldBus());
    auto unit = IPtr<VstProcessBus>::adopt(new VstProcessBus("group"));
    unit->setOperator(bus);
    IPtr<TestRoot> root = runningRoot({unit.get()});
    ASSERT_FALSE(root->isStopped());

    std::thread driver([&] { root->processBuffer(0, 0); });
    ASSERT_TRUE(bus->hold.waitUntilInside()) << "the driver runs the bus";
    const HoldOutcome outcome = holdWhileInside(unit.get(), [&] { return bus->hold.isInside(); }, [&] { bus->hold.letGo(); });
    driver.join();
    EXPECT_FALSE(outcome.returnedWhileHeld) << "the hold was given while the driver was inside the bus";
    EXPECT_TRUE(outcome.suspended);
    EXPECT_FALSE(outcome.insideAtReturn);

    // Held for the change, the unit's blocks leave the operator alone; after it they run it again.
    ASSERT_EQ(bus->blocks.load(), 1);
    EXPECT_FALSE(unit->process());
    EXPECT_EQ(bus->blocks.load(), 1);
    unit->resumeAfterChange();
    root->processBuffer(0, 0);
    EXPECT_EQ(bus->blocks.load(), 2);
    root->stopProcessing();
    unit->setOperator(nullptr);
}

} // namespace
} // namespace vorn
