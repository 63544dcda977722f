// Tests of VstProcessRoot's stop handshake: once a stop returns, no thread is inside a block of
// the order, whether the driver is processing, stalled or offline, held in a block directly and
// under a running null device.
#include "vstprocessor/vstprocessroot.h"

#include "velkor/tests/velkortesting.h"
#include "vstaudioplug/vstaudiocomponent.h"
#include "vstaudioplug/vstplugbuiltin.h"
#include "vstmixer/tests/nulldevicemixertesting.h"
#include "vstprocessor/tests/graphtestunits.h"
#include "vstprocessor/vstmpbarrierprocess.h"
#include "vstprocessor/vstopeffect.h"
#include "vstprocessor/vstrealtimethread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using testing::HeldUnit;
using testing::ResetWatchingHeldUnit;
using testing::TestRoot;
using testing::TestUnit;

using Clock = std::chrono::steady_clock;

class StallableRoot : public TestRoot
{
public:
    // As the driver's own block does when it finds a worker a ring behind.
    void markStalled() { stalled_.store(true); }
};

struct HeldCase
{
    const char* name;
    bool driverProcessing;
    bool stalled;
    bool offline;
};

TEST(VstProcessRootStop, AStopReturnsOnlyOnceTheHeldBlockHasLeftInEveryState)
{
    const HeldCase cases[] = {
        {"driver stopped", false, false, false},
        {"driver stalled", true, true, false},
        {"offline render", true, false, true},
    };
    for (const HeldCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = IPtr<StallableRoot>::adopt(new StallableRoot());
        root->setSampleRate(44100.0);
        root->setBlockSize(64, VstProcessRoot::computeRampFrames(64, 44100.0));
        auto unit = IPtr<HeldUnit>::adopt(new HeldUnit());
        root->addChild(unit);
        if (c.offline)
            root->setOfflineMode(true);
        root->requestRestart();
        root->processPendingRestarts();
        ASSERT_FALSE(root->isStopped());
        root->setDriverProcessing(c.driverProcessing);

        std::thread block([&] {
            if (c.offline)
                root->processOffline();
            else
                root->processBuffer(0, 0);
        });
        ASSERT_TRUE(unit->waitUntilInside());
        if (c.stalled)
            root->markStalled();

        std::mutex mutex;
        std::condition_variable done;
        bool returned = false;
        bool insideAtReturn = true;
        std::thread control([&] {
            root->stopProcessing();
            const bool inside = unit->isInside();
            {
                std::lock_guard<std::mutex> lock(mutex);
                returned = true;
                insideAtReturn = inside;
            }
            done.notify_all();
            root->resumeProcessing();
        });
        bool returnedWhileHeld = false;
        {
            // A stop that does not wait returns at once; one that waits has not after this time.
            std::unique_lock<std::mutex> lock(mutex);
            returnedWhileHeld = done.wait_for(lock, std::chrono::milliseconds(150), [&] { return returned; });
        }
        unit->letGo();
        block.join();
        control.join();

        EXPECT_FALSE(returnedWhileHeld);
        EXPECT_TRUE(returned);
        EXPECT_FALSE(insideAtReturn);
        EXPECT_TRUE(root->hasLeftOrder());
        EXPECT_FALSE(root->isStopped()) << "the restart after the stop ran";
        root->setDriverProcessing(false);
        root->stopProcessing();
    }
}

TEST(VstProcessRootStop, ABlockThatDoesNotLeaveInTimeKeepsProcessingStoppedUntilItHas)
{
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    root->setSampleRate(44100.0);
    root->setBlockSize(64, VstProcessRoot::computeRampFrames(64, 44100.0));
    root->setLeaveLimit(50);
    auto unit = IPtr<HeldUnit>::adopt(new HeldUnit());
    root->addChild(unit);
    root->requestRestart();
    root->processPendingRestarts();
    root->setDriverProcessing(false);
    std::thread block([&] { root->processBuffer(0, 0); });
    ASSERT_TRUE(unit->waitUntilInside());

    root->stopProcessing();
    EXPECT_FALSE(root->hasLeftOrder());
    root->resumeProcessing();
    EXPECT_TRUE(root->isStopped()) << "no restart releases an order a block is still inside";
    EXPECT_EQ(root->getPendingRestarts(), 1) << "the restart stays owed";
    // A stop and restart round, as the mixer gives a stalled engine, while the block is held.
    root->stopProcessing();
    root->resumeProcessing();
    EXPECT_TRUE(root->isStopped());

    unit->letGo();
    block.join();
    root->stopProcessing();
    root->resumeProcessing();
    EXPECT_TRUE(root->hasLeftOrder());
    EXPECT_FALSE(root->isStopped());
    EXPECT_EQ(root->getPendingRestarts(), 0);
    root->stopProcessing();
}

// A reset asked for while a block stays inside past the leave limit is not made but owed: the
// restart that finds the block inside resets nothing and stays owed; the one that finds it left
// resets the units once, before it starts them. One asked for with the order left is made at
// once, and no restart makes it again.
TEST(VstProcessRootStop, AResetWhileABlockStaysInsideIsOwedToTheRestartThatFindsItLeft)
{
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    root->setSampleRate(44100.0);
    root->setBlockSize(64, VstProcessRoot::computeRampFrames(64, 44100.0));
    root->setLeaveLimit(50);
    auto unit = IPtr<ResetWatchingHeldUnit>::adopt(new ResetWatchingHeldUnit(false));
    root->addChild(unit);
    root->requestRestart();
    root->processPendingRestarts();
    root->setDriverProcessing(false);
    std::thread block([&] { root->processBuffer(0, 0); });
    ASSERT_TRUE(unit->waitUntilInside());

    root->stopProcessing();
    EXPECT_FALSE(root->resetWhenOrderLeft());
    root->resumeProcessingWithoutWait();
    EXPECT_TRUE(root->isStopped());
    EXPECT_TRUE(root->isRestartOwed());
    EXPECT_EQ(unit->resets.load(), 0);

    unit->letGo();
    block.join();
    root->processPendingRestarts();
    EXPECT_FALSE(root->isStopped());
    EXPECT_FALSE(root->isRestartOwed());
    EXPECT_EQ(unit->resets.load(), 1);
    EXPECT_EQ(unit->resetsAtStart.load(), 1) << "the units are reset before they start";
    EXPECT_EQ(unit->resetsWhileInside.load(), 0);

    root->stopProcessing();
    EXPECT_TRUE(root->resetWhenOrderLeft());
    EXPECT_EQ(unit->resets.load(), 2);
    root->resumeProcessing();
    EXPECT_FALSE(root->isStopped());
    EXPECT_EQ(unit->resets.load(), 2);
    EXPECT_EQ(unit->resetsAtStart.load(), 2);
    root->stopProcessing();
}

// A routing change's stop, and a replan, while a block stays inside a running root past the
// leave limit: neither waits for the block. The stop tells that it does not hold, and processing
// stays stopped with the restart owed; the replan of the root so stopped only marks the rebuild,
// which the restart that runs once the block has left makes.
TEST(VstProcessRootStop, AScopedStopAndAReplanGiveUpOnABlockThatStaysInside)
{
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    root->setSampleRate(44100.0);
    root->setBlockSize(64, VstProcessRoot::computeRampFrames(64, 44100.0));
    root->setLeaveLimit(20);
    auto unit = IPtr<HeldUnit>::adopt(new HeldUnit());
    root->addChild(unit);
    root->requestRestart();
    root->processPendingRestarts();
    root->setDriverProcessing(false);
    ASSERT_FALSE(root->isGraphChanged());
    testing::GatedThreads threads([&] { unit->letGo(); });
    threads.start([&] { root->processBuffer(0, 0); });
    ASSERT_TRUE(unit->waitUntilInside());

    ::testing::internal::CaptureStderr();
    bool held = true;
    bool stoppedMeanwhile = false;
    const bool stopReturned = threads.returnsWithin(
        [&] {
            VstScopedRootStop change(root.get(), VstScopedRootStop::Wait::kLeaveLimit);
            held = change.isHeld();
            stoppedMeanwhile = root->isStopped();
        },
        std::chrono::milliseconds(2000));
    ASSERT_TRUE(stopReturned) << "the stop waited for the block";
    EXPECT_FALSE(held);
    EXPECT_TRUE(stoppedMeanwhile);
    EXPECT_TRUE(root->isStopped()) << "no restart runs the order the block is inside";
    EXPECT_TRUE(root->isRestartOwed());
    const std::string stopSaid = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(stopSaid.find("processing stays stopped until it has"), std::string::npos) << stopSaid;
    // The replan of the stopped root only marks the rebuild: it does not wait for the block even
    // once the leave limit is far longer than the test waits, and says nothing.
    root->setLeaveLimit(60000);
    ::testing::internal::CaptureStderr();
    const bool replanReturned = threads.returnsWithin([&] { unit->requestReplan(); }, std::chrono::milliseconds(2000));
    const std::string replanSaid = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(replanReturned) << "the replan waited for the block";
    EXPECT_EQ(replanSaid, "");
    EXPECT_TRUE(root->isGraphChanged());
    EXPECT_TRUE(root->isStopped());
    EXPECT_TRUE(unit->isInside());

    threads.openAndJoin();
    root->processPendingRestarts();
    EXPECT_TRUE(root->hasLeftOrder());
    EXPECT_FALSE(root->isStopped());
    EXPECT_FALSE(root->isGraphChanged()) << "the restart rebuilt the order with the latency pass";
    {
        VstScopedRootStop change(root.get(), VstScopedRootStop::Wait::kLeaveLimit);
        EXPECT_TRUE(change.isHeld());
        EXPECT_TRUE(root->isStopped());
    }
    EXPECT_FALSE(root->isStopped());
    root->stopProcessing();
}

// A held unit that counts its stops, apart those that came while a block was inside it.
class StopCountingHeldUnit : public HeldUnit
{
public:
    StopCountingHeldUnit(std::atomic<int32_t>& inside, std::atomic<int32_t>& outside)
        : inside_(inside), outside_(outside)
    {
    }
    void stop() override
    {
        (isInside() ? inside_ : outside_).fetch_add(1);
        HeldUnit::stop();
    }

private:
    std::atomic<int32_t>& inside_;
    std::atomic<int32_t>& outside_;
};

TEST(VstProcessRootStop, ARemovalUnderAStopThatDidNotLeaveTheOrderWaitsUntilItHas)
{
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    root->setSampleRate(44100.0);
    root->setBlockSize(64, VstProcessRoot::computeRampFrames(64, 44100.0));
    root->setLeaveLimit(20);
    std::atomic<int32_t> stopsInside{0};
    std::atomic<int32_t> stopsOutside{0};
    auto* unit = new StopCountingHeldUnit(stopsInside, stopsOutside);
    root->addChild(unit);
    root->requestRestart();
    root->processPendingRestarts();
    root->setDriverProcessing(false);
    stopsOutside.store(0);
    std::thread block([&] { root->processBuffer(0, 0); });
    ASSERT_TRUE(unit->waitUntilInside());

    // Lets the block go only once a stop has given up waiting for it.
    std::thread opener([&] {
        while (root->hasLeftOrder())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        unit->letGo();
    });
    root->removeChild(unit);
    const bool insideAtReturn = unit->isInside();
    opener.join();
    EXPECT_FALSE(insideAtReturn);
    EXPECT_EQ(root->countChildren(), 0);
    EXPECT_EQ(stopsInside.load(), 0);
    EXPECT_EQ(stopsOutside.load(), 1) << "the stop owed is made once the block has left";
    unit->release();
    block.join();
    EXPECT_TRUE(root->hasLeftOrder());
    EXPECT_FALSE(root->isStopped());
    root->stopProcessing();
}

// A gain plug-in that logs its switching and set-up calls, each with whether the held unit had a
// block inside it at the time.
class LoggingGain : public VstPlugGain
{
public:
    explicit LoggingGain(HeldUnit& held) : held_(held) {}

    tresult setActive(bool state) override
    {
        note(state ? "active" : "inactive");
        return VstPlugGain::setActive(state);
    }
    tresult setupProcessing(const Vst::ProcessSetup& setup) override
    {
        note("setup");
        return VstPlugGain::setupProcessing(setup);
    }
    tresult setProcessing(bool state) override
    {
        note(state ? "processing" : "not processing");
        return VstPlugGain::setProcessing(state);
    }

    struct Call
    {
        std::string name;
        bool blockInside;
    };
    std::vector<Call> takeCalls()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(calls_, {});
    }
    bool hasCalls()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return !calls_.empty();
    }

private:
    void note(const char* name)
    {
        const bool inside = held_.isInside();
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back({name, inside});
    }

    HeldUnit& held_;
    std::mutex mutex_;
    std::vector<Call> calls_;
};

// A running root whose one unit holds a gain plug-in that logs its calls.
struct LoggedPluginGraph
{
    LoggedPluginGraph()
    {
        root->setSampleRate(44100.0);
        root->setBlockSize(64, VstProcessRoot::computeRampFrames(64, 44100.0));
        root->setLeaveLimit(20);
        auto component = IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(plugin.get())));
        effect->setAudioComponent(component);
        effect->setDeactivateOnSuspend(true);
        unit->addChild(effect);
        root->addChild(unit);
        effect->setEnabled(true);
        root->requestRestart();
        root->processPendingRestarts();
        root->setDriverProcessing(false);
    }
    ~LoggedPluginGraph() { root->removeChild(unit); }

    IPtr<TestRoot> root = IPtr<TestRoot>::adopt(new TestRoot());
    IPtr<HeldUnit> unit = IPtr<HeldUnit>::adopt(new HeldUnit());
    IPtr<LoggingGain> plugin = IPtr<LoggingGain>::adopt(new LoggingGain(*unit));
    IPtr<VstOpEffect> effect = IPtr<VstOpEffect>::adopt(new VstOpEffect("Gain"));
};

// The offline switch while a block stays inside past the leave limit gives up rather than hang
// its caller (an export's start): it says so, keeps the mode, nothing reaches the plug-in, and
// the restart owed keeps processing stopped until the block has left. Then the switch goes
// through: the plug-in is told to stop processing before it is switched off and set up again.
TEST(VstProcessRootStop, OfflineSwitchGivesUpOnABlockThatStaysInside)
{
    LoggedPluginGraph graph;
    ASSERT_FALSE(graph.root->isStopped());
    ASSERT_TRUE(graph.plugin->isProcessing());
    graph.plugin->takeCalls();
    std::thread block([&] { graph.root->processBuffer(0, 0); });
    ASSERT_TRUE(graph.unit->waitUntilInside());

    // Lets the block go after a minute at most, should the switch wait for it.
    std::atomic<bool> done{false};
    std::thread opener([&] {
        for (int32_t i = 0; i < 600 && !done.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        graph.unit->letGo();
    });
    ::testing::internal::CaptureStderr();
    const bool changed = graph.root->setOfflineMode(true);
    const std::string reported = ::testing::internal::GetCapturedStderr();
    const bool insideAtReturn = graph.unit->isInside();
    graph.root->processPendingRestarts();
    const bool owedWhileInside = graph.root->isRestartOwed() && graph.root->isStopped();
    const bool calledWhileInside = graph.plugin->hasCalls();
    done.store(true);
    opener.join();
    block.join();

    EXPECT_TRUE(insideAtReturn) << "the switch waited for the block";
    EXPECT_FALSE(changed);
    EXPECT_NE(reported.find("the offline mode stays as it was"), std::string::npos) << reported;
    EXPECT_FALSE(graph.root->isOffline());
    EXPECT_TRUE(owedWhileInside);
    EXPECT_FALSE(calledWhileInside);
    // The block has left: the restart owed runs the order again, and the switch goes through.
    EXPECT_TRUE(graph.root->pollOrderLeft());
    graph.root->processPendingRestarts();
    ASSERT_FALSE(graph.root->isStopped());
    EXPECT_EQ(graph.root->getPendingRestarts(), 0);
    graph.plugin->takeCalls();
    EXPECT_TRUE(graph.root->setOfflineMode(true));
    EXPECT_TRUE(graph.root->isOffline());
    std::vector<std::string> names;
    for (const LoggingGain::Call& call : graph.plugin->takeCalls())
        names.push_back(call.name);
    EXPECT_EQ(names, (std::vector<std::string>{"not processing", "inactive", "setup", "active"}));
    graph.root->processPendingRestarts();
    EXPECT_TRUE(graph.root->processOffline());
    EXPECT_EQ(graph.unit->processCount.load(), 2);
}

// The way back to real time after an offline run (an export's end) while an offline block stays
// inside: it gives up and keeps the mode, and the restart that runs once the block has left
// takes it, so that the driver's blocks are not turned away for good.
TEST(VstProcessRootStop, AWayBackToRealTimeThatGaveUpIsTakenOnceTheBlockHasLeft)
{
    LoggedPluginGraph graph;
    ASSERT_TRUE(graph.root->setOfflineMode(true));
    graph.root->processPendingRestarts();
    ASSERT_FALSE(graph.root->isStopped());
    std::thread block([&] { graph.root->processOffline(); });
    ASSERT_TRUE(graph.unit->waitUntilInside());

    ::testing::internal::CaptureStderr();
    const bool changed = graph.root->setOfflineMode(false);
    ::testing::internal::GetCapturedStderr();
    graph.root->processPendingRestarts();
    const bool offlineWhileInside = graph.root->isOffline();
    graph.unit->letGo();
    block.join();

    EXPECT_FALSE(changed);
    EXPECT_TRUE(offlineWhileInside) << "the mode stays while the block is inside";
    EXPECT_TRUE(graph.root->pollOrderLeft());
    graph.root->processPendingRestarts();
    ASSERT_FALSE(graph.root->isStopped());
    EXPECT_FALSE(graph.root->isOffline()) << "the restart took the owed way back";
    graph.root->processBuffer(0, 0);
    EXPECT_EQ(graph.unit->processCount.load(), 2) << "a driver block runs again";
}

// Closing the graph while a block stays inside past the leave limit (a unit that does not
// return) gives up rather than hang its caller: the graph stays open, nothing reaches the
// plug-in, and processing stays stopped until the block has left and a close and reopening
// make the graph anew.
// The same, nested in a stop that already gave up.
TEST(VstProcessRootStop, ClosingTheGraphGivesUpOnABlockThatStaysInside)
{
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "nested in a stop" : "first stop");
        LoggedPluginGraph graph;
        ASSERT_FALSE(graph.root->isStopped());
        graph.plugin->takeCalls();
        std::thread block([&] { graph.root->processBuffer(0, 0); });
        ASSERT_TRUE(graph.unit->waitUntilInside());
        // Lets the block go after a minute at most, should the close wait for it.
        std::atomic<bool> done{false};
        std::thread opener([&] {
            for (int32_t i = 0; i < 600 && !done.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            graph.unit->letGo();
        });
        if (nested)
            graph.root->stopProcessing();
        ::testing::internal::CaptureStderr();
        const bool closed = graph.root->closeGraph();
        const std::string reported = ::testing::internal::GetCapturedStderr();
        const bool insideAtReturn = graph.unit->isInside();
        done.store(true);
        opener.join();
        block.join();

        EXPECT_TRUE(insideAtReturn) << "the close waited for the block";
        EXPECT_FALSE(closed);
        EXPECT_FALSE(graph.root->isGraphClosed());
        EXPECT_TRUE(graph.plugin->takeCalls().empty()) << "the plug-in was switched while the block was inside";
        EXPECT_NE(reported.find("the graph stays open"), std::string::npos) << reported;
        EXPECT_TRUE(graph.root->isStopped());
        EXPECT_TRUE(graph.root->isReopenOwed());
        // The block has left: still no restart runs the graph that was not made anew.
        graph.root->stopProcessing();
        graph.root->resumeProcessing();
        EXPECT_TRUE(graph.root->isStopped());
        // Nor does a restart asked for without a stop of its own, which would take the close's.
        graph.root->requestRestart();
        graph.root->processPendingRestarts();
        EXPECT_TRUE(graph.root->isStopped());
        EXPECT_TRUE(graph.root->isReopenOwed());
        EXPECT_TRUE(graph.root->pollOrderLeft());
        // The next close takes over the stop of the one that gave up.
        EXPECT_TRUE(graph.root->closeGraph());
        EXPECT_FALSE(graph.root->isReopenOwed());
        EXPECT_TRUE(graph.root->reopenGraph());
        if (nested)
            graph.root->resumeProcessing();
        EXPECT_FALSE(graph.root->isStopped()) << "the reopening owed ran once the block had left";
        EXPECT_EQ(graph.root->getPendingRestarts(), 0);
        graph.root->stopProcessing();
    }
}

// Multiprocessing switched off, and a processor reserved, while the driver thread is held in
// its share of a spread block past the leave limit: the switch gives up instead of waiting for
// the block, says so and keeps the workers, which no block runs on then. Once the block has
// left, the restart owed runs the order again with them, and the switch goes through. The
// driver thread's unit is the one joined first; the worker's waits until the driver thread is
// inside it, so that the worker cannot take it instead.
TEST(VstProcessRootStop, MultiprocessingSwitchGivesUpOnABlockThatStaysInside)
{
    const struct
    {
        const char* name;
        std::function<bool(VstProcessRoot&)> change;
    } cases[] = {{"switched off", [](VstProcessRoot& root) { return root.setMultiprocessing(false); }},
                 {"processor reserved", [](VstProcessRoot& root) { return root.setReserveProcessor(true); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = IPtr<TestRoot>::adopt(new TestRoot());
        root->setSampleRate(44100.0);
        root->setBlockSize(64, VstProcessRoot::computeRampFrames(64, 44100.0));
        auto held = IPtr<HeldUnit>::adopt(new HeldUnit());
        auto second = IPtr<TestUnit>::adopt(new TestUnit());
        second->onProcess = [unit = held.get()](TestUnit&) { unit->waitUntilInside(); };
        root->addChild(held);
        root->addChild(second);
        root->createWorkers({1});
        root->requestRestart();
        root->processPendingRestarts();
        ASSERT_FALSE(root->isStopped());
        ASSERT_TRUE(root->isMultiprocessing());
        root->setLeaveLimit(20);
        root->setDriverProcessing(false);
        std::thread block([&] { root->processBuffer(0, 0); });
        ASSERT_TRUE(held->waitUntilInside());

        // Lets the block go after a minute at most, should the switch wait for it.
        std::atomic<bool> done{false};
        std::thread opener([&] {
            for (int32_t i = 0; i < 600 && !done.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            held->letGo();
        });
        ::testing::internal::CaptureStderr();
        const bool changed = c.change(*root);
        const std::string reported = ::testing::internal::GetCapturedStderr();
        const bool insideAtReturn = held->isInside();
        const int32_t workersAtReturn = root->countWorkers();
        // A round of restarts while the block is inside keeps the restart owed.
        root->processPendingRestarts();
        const bool owedWhileInside = root->isRestartOwed() && root->isStopped();
        done.store(true);
        opener.join();
        block.join();

        EXPECT_TRUE(insideAtReturn) << "the switch waited for the block";
        EXPECT_FALSE(changed);
        EXPECT_NE(reported.find("multiprocessing stays as it was"), std::string::npos) << reported;
        EXPECT_EQ(workersAtReturn, 1);
        EXPECT_TRUE(root->isMultiprocessing());
        EXPECT_FALSE(root->isReserveProcessor());
        EXPECT_TRUE(root->isStopped());
        EXPECT_EQ(held->processCount.load(), 1);
        EXPECT_EQ(second->processCount.load(), 1);
        EXPECT_TRUE(owedWhileInside);
        // The block has left: the restart owed runs the order again, on the workers kept.
        second->onProcess = nullptr;
        EXPECT_TRUE(root->pollOrderLeft());
        root->processPendingRestarts();
        ASSERT_FALSE(root->isStopped());
        EXPECT_FALSE(root->isRestartOwed());
        EXPECT_EQ(root->getPendingRestarts(), 0);
        EXPECT_TRUE(root->isMultiprocessing());
        root->processBuffer(0, 0);
        root->stopProcessing();
        EXPECT_EQ(held->processCount.load() + second->processCount.load(), 4);
        // Now nothing is inside: the switch goes through.
        EXPECT_TRUE(root->setMultiprocessing(false));
        EXPECT_EQ(root->countWorkers(), 0);
    }
}

TEST(VstProcessRootStop, AStoppedRootRendersNoOfflineBlock)
{
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    root->setBlockSize(64, 64);
    auto unit = IPtr<TestUnit>::adopt(new TestUnit());
    root->addChild(unit);
    root->setOfflineMode(true);
    root->requestRestart();
    root->processPendingRestarts();
    ASSERT_TRUE(root->processOffline());
    root->stopProcessing();
    EXPECT_FALSE(root->processOffline());
    EXPECT_EQ(unit->processCount.load(), 1);
    EXPECT_EQ(root->getOfflinePosition(), 64);
}

// A started root with one worker over one level of two units, the second held whenever the
// worker runs it. A level's units keep the order they joined the root in, so the one added first
// is the driver thread's; it waits until the worker is inside the held one, so that the driver
// cannot take that instead.
struct HeldWorkerGraph
{
    explicit HeldWorkerGraph(bool offline)
    {
        root->setSampleRate(44100.0);
        root->setBlockSize(64, VstProcessRoot::computeRampFrames(64, 44100.0));
        first->onProcess = [held = held.get()](TestUnit&) { held->waitUntilInside(); };
        root->addChild(first);
        root->addChild(held);
        root->createWorkers({1});
        if (offline)
            root->setOfflineMode(true);
        root->requestRestart();
        root->processPendingRestarts();
    }

    IPtr<TestRoot> root = IPtr<TestRoot>::adopt(new TestRoot());
    IPtr<HeldUnit> held = IPtr<HeldUnit>::adopt(new HeldUnit(true));
    IPtr<TestUnit> first = IPtr<TestUnit>::adopt(new TestUnit());
};

TEST(VstProcessRootStop, AnOfflineBlockAWorkerDoesNotFinishInTimeIsNotReportedAsRendered)
{
    HeldWorkerGraph graph(true);
    IPtr<TestRoot>& root = graph.root;
    IPtr<HeldUnit>& held = graph.held;
    IPtr<TestUnit>& first = graph.first;
    ASSERT_FALSE(root->isStopped());
    root->setLeaveLimit(100);

    std::mutex mutex;
    std::condition_variable done;
    bool returned = false;
    bool rendered = true;
    std::thread block([&] {
        const bool result = root->processOffline();
        std::lock_guard<std::mutex> lock(mutex);
        returned = true;
        rendered = result;
        done.notify_all();
    });
    ASSERT_TRUE(held->waitUntilInside()) << "a worker runs the held unit";
    bool returnedWhileHeld = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        returnedWhileHeld = done.wait_for(lock, std::chrono::seconds(3), [&] { return returned; });
    }
    const bool insideAtReturn = held->isInside();
    const bool nextRendered = returnedWhileHeld && root->processOffline();
    const int64_t positionWhileHeld = root->getOfflinePosition();
    held->letGo();
    block.join();

    EXPECT_TRUE(returnedWhileHeld) << "the rendering thread gives up on the worker";
    EXPECT_TRUE(insideAtReturn);
    EXPECT_FALSE(rendered);
    EXPECT_FALSE(nextRendered) << "no block runs on the order that was given up";
    EXPECT_EQ(positionWhileHeld, 0);
    EXPECT_TRUE(root->isStalled());

    // A stop and restart build the order again, and the blocks render whole.
    root->setLeaveLimit(5000);
    root->stopProcessing();
    first->onProcess = nullptr;
    root->resumeProcessing();
    EXPECT_TRUE(root->hasLeftOrder());
    EXPECT_FALSE(root->isStalled());
    EXPECT_TRUE(root->processOffline());
    EXPECT_EQ(root->getOfflinePosition(), 64);
    EXPECT_EQ(first->processCount.load(), 2);
    EXPECT_EQ(held->processCount.load(), 2);
    root->stopProcessing();
}

// A block the full ring turns away does not run: from the next buffer on the blocks are behind
// the running clock. The ring fills behind a worker that has ended, its slot left where it was,
// while the driver thread runs the blocks alone.
TEST(VstProcessRootStop, ABlockTheFullRingTurnsAwayLeavesTheBlocksBehindTheClock)
{
    constexpr int32_t kFrames = 64;
    testing::TestClock clock;
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    root->setSampleRate(44100.0);
    root->setBlockSize(kFrames, VstProcessRoot::computeRampFrames(kFrames, 44100.0));
    auto first = IPtr<TestUnit>::adopt(new TestUnit());
    auto second = IPtr<TestUnit>::adopt(new TestUnit());
    root->addChild(first);
    root->addChild(second);
    root->createWorkers({1});
    root->requestRestart();
    root->processPendingRestarts();
    ASSERT_FALSE(root->isStopped());
    ASSERT_EQ(root->countWorkers(), 1);
    root->getWorker(0)->requestEnd();
    VstProcessTimer* timer = clock.arm();

    int64_t buffer = 0;
    for (; buffer <= 2 * VstRealtimeThread::kRingSize && !root->isStalled(); ++buffer) {
        root->processBuffer(0, buffer * kFrames);
        EXPECT_FALSE(root->lagsTimer()) << buffer;
    }
    ASSERT_TRUE(root->isStalled());
    EXPECT_EQ(first->processCount.load(), buffer - 1) << "the block that found the ring full did not run";
    root->processBuffer(0, buffer * kFrames);
    EXPECT_TRUE(timer->isRunning());
    EXPECT_TRUE(root->lagsTimer());
    root->stopProcessing();
}

// How many threads of the process carry the workers' name.
int32_t countWorkerThreads()
{
    int32_t found = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        found += name.rfind("VST Realtime", 0) == 0 ? 1 : 0;
    }
    return found;
}

// A root released while a worker is held in a block past the leave limit, after an offline block
// that gave up on it or while the driver's block waits for it: the worker runs on in the order,
// its gates and its own state, so the release returns only once it has left. A release that went
// on after the limit freed them under the worker, which the address checks catch once it moves.
// The release of a running root leaves no worker behind: the order's barriers leave the root as
// its children, and the restart that brings started the workers again.
TEST(VstProcessRootStop, ARootReleasedWhileAWorkerIsHeldPastTheLimitWaitsUntilItHasLeft)
{
    for (const bool offline : {true, false}) {
        SCOPED_TRACE(offline ? "offline block given up" : "driver's block waiting");
        const int32_t threadsBefore = countWorkerThreads();
        HeldWorkerGraph graph(offline);
        IPtr<TestRoot>& root = graph.root;
        IPtr<HeldUnit>& held = graph.held;
        ASSERT_FALSE(root->isStopped());
        root->setLeaveLimit(50);

        TestRoot* driven = root.get();
        std::thread block([driven, offline] {
            if (offline)
                driven->processOffline();
            else
                driven->processBuffer(0, 0);
        });
        ASSERT_TRUE(held->waitUntilInside()) << "a worker runs the held unit";
        if (offline)
            block.join();
        std::atomic<bool> released{false};
        std::thread release([&] {
            root.reset();
            released.store(true);
        });
        // Many times the limit, for a release that does not wait to have gone on.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        const bool releasedWhileHeld = released.load();
        held->letGo();
        release.join();
        if (!offline)
            block.join();

        EXPECT_FALSE(releasedWhileHeld);
        EXPECT_TRUE(released.load());
        EXPECT_EQ(held->processCount.load(), 1);
        EXPECT_EQ(countWorkerThreads(), threadsBefore);
    }
}

// A root released while its threads sleep at a level barrier that nothing will wake them from,
// as after a lost wake-up: the level between the sources and their targets asks for more work
// than the block has, so it never completes. Past the leave limit the release says so and opens
// the order's barriers; the threads leave and the release ends. Should it not, the root and its
// units are kept to the process's end rather than freed under the threads.
TEST(VstProcessRootStop, ARootReleasedWhileItsThreadsSleepAtALevelBarrierForGoodOpensItAndEnds)
{
    const int32_t threadsBefore = countWorkerThreads();
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    std::vector<IPtr<TestUnit>> sources;
    std::vector<IPtr<TestUnit>> targets;
    for (int32_t i = 0; i < 2; ++i) {
        sources.push_back(IPtr<TestUnit>::adopt(new TestUnit()));
        targets.push_back(IPtr<TestUnit>::adopt(new TestUnit()));
    }
    for (const auto& target : targets) {
        for (const auto& source : sources)
            target->feedFrom(source.get());
    }
    root->setSampleRate(44100.0);
    root->setBlockSize(64, VstProcessRoot::computeRampFrames(64, 44100.0));
    for (const auto& unit : sources)
        root->addChild(unit);
    for (const auto& unit : targets)
        root->addChild(unit);
    root->createWorkers({1});
    root->requestRestart();
    root->processPendingRestarts();
    ASSERT_FALSE(root->isStopped());
    ASSERT_EQ(root->countWorkers(), 1);
    int32_t raised = 0;
    for (int32_t i = 0; i < root->countChildren(); ++i) {
        VstProcessNode* child = root->getChild(i);
        const std::string name = child->getName().text8();
        if (!child->isTypeOf("VstMpBarrierProcess", false) || name.rfind("barrier ", 0) != 0 ||
            name.find(" clone ") != std::string::npos)
            continue;
        auto* barrier = static_cast<VstMpBarrierProcess*>(child);
        const int32_t unreachable = barrier->getThreshold() + 1000;
        barrier->setThreshold(unreachable);
        for (int32_t c = 0; c < barrier->countClones(); ++c)
            barrier->getClone(c)->setThreshold(unreachable);
        ++raised;
    }
    ASSERT_EQ(raised, 1);
    root->setLeaveLimit(50);

    TestRoot* driven = root.get();
    std::thread block([driven] { driven->processBuffer(0, 0); });
    const auto limit = Clock::now() + std::chrono::seconds(5);
    while (sources[0]->processCount.load() + sources[1]->processCount.load() < 2 && Clock::now() < limit)
        std::this_thread::yield();
    ASSERT_EQ(sources[0]->processCount.load() + sources[1]->processCount.load(), 2);
    // Time for the threads to spin out at the barrier and sleep there.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int32_t targetsBeforeRelease = targets[0]->processCount.load() + targets[1]->processCount.load();

    std::mutex mutex;
    std::condition_variable done;
    bool released = false;
    ::testing::internal::CaptureStderr();
    std::thread release([&mutex, &done, &released, held = root.detach()] {
        held->release();
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        done.notify_all();
    });
    bool releasedInTime = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        releasedInTime = done.wait_for(lock, std::chrono::seconds(5), [&] { return released; });
    }
    const std::string reported = ::testing::internal::GetCapturedStderr();
    if (releasedInTime) {
        release.join();
        block.join();
    } else {
        release.detach();
        block.detach();
        for (auto& unit : sources)
            unit.detach();
        for (auto& unit : targets)
            unit.detach();
    }
    EXPECT_EQ(targetsBeforeRelease, 0) << "no thread got past the barrier before the release";
    ASSERT_TRUE(releasedInTime) << "the release waits for the sleeping threads for ever";
    EXPECT_NE(reported.find("has not left the order 50 ms after the stop"), std::string::npos) << reported;
    EXPECT_EQ(countWorkerThreads(), threadsBefore);
}

// Counts the threads inside it; each block spins a while so that the driver is often inside one
// when a stop comes.
class BusyUnit : public TestUnit
{
public:
    bool process() override
    {
        inside.fetch_add(1);
        const auto until = Clock::now() + std::chrono::microseconds(300);
        while (Clock::now() < until)
            std::this_thread::yield();
        inside.fetch_sub(1);
        return TestUnit::process();
    }

    std::atomic<int32_t> inside{0};
};

int32_t stressRounds()
{
    const char* value = std::getenv("VORN_STOP_STRESS_ROUNDS");
    const int32_t rounds = value ? std::atoi(value) : 0;
    return rounds > 0 ? rounds : 90;
}

TEST(VstProcessRootStop, StopsAndRestartsUnderARunningNullDeviceLeaveNoThreadInside)
{
    testing::NullDeviceMixer engine(1);
    ASSERT_NE(engine.hardware, nullptr);
    VstProcessRoot* root = engine.root.get();
    std::vector<IPtr<BusyUnit>> units;
    // However the checks end, the units leave the root under a stop before they go: a unit freed
    // while it is still in the order is run by the device's next block.
    struct Teardown
    {
        VstProcessRoot* root;
        std::vector<IPtr<BusyUnit>>& units;
        ~Teardown()
        {
            VstScopedRootStop stop(root, VstScopedRootStop::Wait::kUntilLeft);
            for (const auto& unit : units)
                root->removeChild(unit);
        }
    } teardown{root, units};
    {
        VstScopedRootStop stop(root, VstScopedRootStop::Wait::kUntilLeft);
        for (int32_t i = 0; i < 4; ++i) {
            units.push_back(IPtr<BusyUnit>::adopt(new BusyUnit()));
            root->addChild(units.back());
        }
    }
    const auto inside = [&] {
        int32_t threads = 0;
        for (const auto& unit : units)
            threads += unit->inside.load();
        return threads;
    };
    // Each stop comes while a block is inside a unit, as far as the device lets it. Without one
    // for a while the messages are delivered: a busy machine may have the driver's watchdog stop
    // the device, and the engine device starts it again when it is told.
    const auto awaitBlock = [&] {
        const auto limit = Clock::now() + std::chrono::milliseconds(100);
        while (inside() == 0 && Clock::now() < limit)
            std::this_thread::yield();
        return inside() > 0 || engine.runUntil([&] { return inside() > 0; });
    };
    ASSERT_TRUE(awaitBlock()) << "the device runs the units";

    const int32_t rounds = stressRounds();
    int32_t insideAfterStop = 0;
    int32_t stopsDuringABlock = 0;
    for (int32_t round = 0; round < rounds; ++round) {
        const bool calling = awaitBlock();
        stopsDuringABlock += calling ? 1 : 0;
        // The driver's state as the engine device reports it: not processing (as while it is
        // deactivated), processing (only while it calls back), and offline.
        root->setDriverProcessing(round % 3 == 1 && calling);
        if (round % 3 == 2)
            root->setOfflineMode(true);
        root->stopProcessing();
        insideAfterStop += inside();
        if (round % 3 == 2)
            root->setOfflineMode(false);
        root->resumeProcessing();
        ASSERT_FALSE(root->isStopped()) << round;
    }
    EXPECT_GT(stopsDuringABlock, rounds / 2);
    EXPECT_EQ(insideAfterStop, 0);
    EXPECT_TRUE(root->hasLeftOrder());
}

} // namespace
} // namespace vorn
