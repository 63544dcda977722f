// Tests of the global transport: the command queue and its interpreter, the clock tick through
// the project slices, tasks, wake-ups, automatic stop and offline advance. The clock is driven by
// idle messages at times the test sets; the timer thread stays parked in its first wait.
#include "transport/tgtransport.h"

#include "transport/tcycletransformer.h"
#include "transport/teternaltransformer.h"
#include "transport/tests/transportfixture.h"
#include "base/fuid.h"
#include "tempobeat/mtempotrackevent.h"
#include "tempobeat/tsingletempotrack.h"
#include "transport/tests/testtracks.h"
#include "transport/treferenceclock.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using testing::Calls;
using testing::Listener;
using testing::TransportFixture;

// Two threads ask round by round, each once a round (ask has the thread, 0 or 1, and the round);
// once both have asked, step has the round, on this thread.
void askInRounds(int32_t rounds, const std::function<void(int32_t, int32_t)>& ask,
                 const std::function<void(int32_t)>& step)
{
    std::atomic<int32_t> round{-1};
    std::atomic<int32_t> ready{0};
    const auto asking = [&](int32_t thread) {
        for (int32_t k = 0; k < rounds; k++) {
            while (round.load() < k)
                std::this_thread::yield();
            ask(thread, k);
            ready.fetch_add(1);
        }
    };
    std::thread first(asking, 0);
    std::thread second(asking, 1);
    for (int32_t k = 0; k < rounds; k++) {
        round.store(k);
        while (ready.load() < 2 * (k + 1))
            std::this_thread::yield();
        step(k);
    }
    first.join();
    second.join();
}

TEST_F(TransportFixture, LeadTimeIsTheLargestListenerLatencyPlusATenthAtLeastAFifth)
{
    transport->start();
    EXPECT_DOUBLE_EQ(transport->getLatency(), 0.2);
    Listener slow(0.35);
    transport->addListener(&slow);
    transport->start();
    EXPECT_DOUBLE_EQ(transport->getLatency(), 0.45);
    transport->removeListener(&slow);
}

TEST_F(TransportFixture, LocateThenStartRunsFromThePositionAfterTheLeadTime)
{
    transport->locate(seconds(2.0));
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestLocate);
    EXPECT_TRUE(listener.log.empty());
    tickAt(10.0);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"prepare 2.000", "locate 2.000", "done"}));
    EXPECT_EQ(transport->getPhase(), TGTransport::kLocated);

    transport->start();
    tickAt(10.0);
    EXPECT_EQ(transport->getPhase(), TGTransport::kStarted);
    EXPECT_DOUBLE_EQ(transport->getStartTime(), 10.2);
    EXPECT_EQ(listener.log.back(), "start");
    tickAt(10.2);
    EXPECT_EQ(transport->getPhase(), TGTransport::kStarted);
    tickAt(10.25);
    EXPECT_EQ(transport->getPhase(), TGTransport::kRunning);
    EXPECT_NEAR(transport->getPosition().getValue(), 2.05, 1e-9);
    EXPECT_NEAR(transport->getEnginePosition().getValue(), 2.05, 1e-9);
    EXPECT_DOUBLE_EQ(transport->getEngineSeconds(), transport->getEnginePosition().getValue()) << "the copy for other threads";
    tickAt(11.2);
    EXPECT_NEAR(transport->getPosition().getValue(), 3.0, 1e-9);
}

TEST_F(TransportFixture, SecondsTasksRunAfterEachTenMillisecondStep)
{
    Calls task;
    ASSERT_NE(transport->addTask(&task, 7, 0.01, 1, false), nullptr);
    runFrom(0.0, 1.0);
    tickAt(1.035);
    ASSERT_EQ(task.calls.size(), 3u);
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(task.calls[i].code, 7);
        EXPECT_NEAR(task.calls[i].time, 0.01 * static_cast<double>(i + 1), 1e-9);
    }
    EXPECT_NEAR(transport->getEnginePosition().getValue(), 0.035, 1e-12);
    EXPECT_DOUBLE_EQ(transport->getEngineSeconds(), transport->getEnginePosition().getValue());
}

// Re-aligned to a position before 0, as in a pre-roll, a task is due at the next run as it is
// after 0, and then keeps its period.
TEST_F(TransportFixture, TasksLocatedBeforeZeroAreDueAtTheNextRun)
{
    Calls task;
    ASSERT_NE(transport->addTask(&task, 7, 1.0, 1, false), nullptr);
    runFrom(-1.5, 1.0);
    tickAt(1.035);
    ASSERT_EQ(task.calls.size(), 1u);
    EXPECT_NEAR(task.calls[0].time, -1.49, 1e-9);
    tickAt(2.0);
    EXPECT_EQ(task.calls.size(), 1u);
    tickAt(2.1);
    ASSERT_EQ(task.calls.size(), 2u);
    EXPECT_NEAR(task.calls[1].time, -0.49, 1e-9);
}

TEST_F(TransportFixture, OnlyTheLastOfABurstOfLocatesIsCarriedOut)
{
    transport->locate(seconds(1.0));
    transport->start();
    transport->locate(seconds(2.0));
    transport->locate(seconds(3.0));
    tickAt(5.0);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"prepare 3.000", "locate 3.000", "done"}));
    EXPECT_FALSE(transport->hasPendingCommands());
    EXPECT_EQ(transport->getPhase(), TGTransport::kLocated);
}

TEST_F(TransportFixture, LocatingToTheSamePlaceWhileLocatedBroadcastsNothing)
{
    transport->locate(seconds(1.0));
    tickAt(5.0);
    listener.log.clear();
    transport->locate(seconds(1.0));
    tickAt(5.01);
    EXPECT_TRUE(listener.log.empty());
    transport->relocate(nullptr);
    tickAt(5.02);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"prepare 1.000", "locate 1.000", "done"}));
}

TEST_F(TransportFixture, RelocateWithoutArgumentGoesToThePendingTarget)
{
    transport->locate(seconds(4.0));
    transport->relocate(nullptr);
    tickAt(1.0);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"prepare 4.000", "locate 4.000", "done"}));
    EXPECT_EQ(transport->getLocateTarget().getValue(), 4.0);
}

TEST_F(TransportFixture, StartWhileStartedRelocatesAndStartsAgain)
{
    runFrom(1.0, 3.0);
    transport->start();
    tickAt(3.0);
    EXPECT_EQ(listener.log,
              (std::vector<std::string>{"stop", "prepare 1.000", "locate 1.000", "done", "start"}));
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);
    // The commands run before the tick reads the clock: the start counts from the last tick.
    EXPECT_NEAR(transport->getStartTime(), 3.0, 1e-9);
}

// A start while running restarts from where the transport stands; with the record lock on the
// stop of that restart is refused, and the transport runs on rather than trying again for ever.
TEST_F(TransportFixture, StartWhileRunningRestartsUnlessTheRecordLockRefusesTheStop)
{
    struct Case
    {
        bool recordLock;
        std::vector<std::string> heard;
        int32_t phase;
    };
    const Case cases[] = {
        {false, {"stop", "prepare 1.050", "locate 1.050", "done", "start"}, TGTransport::kStarted},
        {true, {}, TGTransport::kRunning},
    };
    double clock = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recordLock ? "record lock on" : "record lock off");
        clock += 10.0;
        transport->stop();
        tickAt(clock);
        runFrom(1.0, clock + 1.0);
        tickAt(clock + 1.05);
        ASSERT_EQ(transport->getPhase(), TGTransport::kRunning);
        transport->setRecordLock(c.recordLock);
        transport->start();
        // Behind the start: what follows it in the queue is carried out in either case.
        transport->queueStartRecording();
        // The tick on a thread of its own, so that a run of the commands that never ends is seen
        // here rather than hanging the test.
        std::promise<void> ticked;
        std::future<void> done = ticked.get_future();
        std::thread ticker([&] {
            tickAt(clock + 1.05);
            ticked.set_value();
        });
        const bool ended = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        // Releasing the lock lets a stop go through, which ends a run that loops.
        transport->setRecordLock(false);
        ticker.join();
        ASSERT_TRUE(ended) << "the commands were still running";
        EXPECT_EQ(listener.log, c.heard);
        EXPECT_EQ(transport->getPhase(), c.phase);
        EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);
        EXPECT_FALSE(transport->hasPendingCommands());
        EXPECT_TRUE(transport->isRecording());
        listener.log.clear();
    }
}

TEST_F(TransportFixture, StartFromStoppedLocatesToThePositionFirst)
{
    tickAt(1.0);
    transport->start();
    tickAt(1.0);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"prepare 0.000", "locate 0.000", "done", "start"}));
    EXPECT_EQ(transport->getPhase(), TGTransport::kStarted);
}

TEST_F(TransportFixture, RecordLockRefusesStops)
{
    runFrom(0.0, 1.0);
    transport->stop();
    transport->setRecordLock(true);
    EXPECT_FALSE(transport->stop());
    tickAt(1.1);
    EXPECT_EQ(transport->getPhase(), TGTransport::kRunning);
    EXPECT_TRUE(listener.log.empty());
    transport->setRecordLock(false);
    EXPECT_TRUE(transport->stop());
    tickAt(1.2);
    EXPECT_EQ(transport->getPhase(), TGTransport::kStopped);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"stop"}));
}

TEST_F(TransportFixture, StartAtANegativePositionStartsAtZeroThatMuchLater)
{
    transport->startAt(20.0, seconds(-1.5));
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);
    tickAt(19.0);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"prepare 0.000", "locate 0.000", "done", "start"}));
    EXPECT_DOUBLE_EQ(transport->getStartTime(), 21.5);
    EXPECT_DOUBLE_EQ(transport->getReferenceClock()->systemToEngine(21.5), 0.0);
    tickAt(21.6);
    EXPECT_NEAR(transport->getPosition().getValue(), 0.1, 1e-9);
}

TEST_F(TransportFixture, AutoStopStopsInTheStepThatPassesItAndLocatesThere)
{
    Calls task;
    transport->addTask(&task, 1, 0.01, 1, false);
    runFrom(0.0, 1.0);
    transport->setAutoStop(0.025, true);
    tickAt(1.05);
    EXPECT_EQ(transport->getPhase(), TGTransport::kStopped);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"stop"}));
    EXPECT_NEAR(transport->getEnginePosition().getValue(), 0.03, 1e-9);
    EXPECT_EQ(task.calls.size(), 2u);
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestLocate);
    tickAt(1.06);
    EXPECT_EQ(transport->getPosition().getValue(), 0.025);
    EXPECT_EQ(transport->getPhase(), TGTransport::kLocated);
}

// The GUI thread moves the auto stop while the transport's thread ticks: a stop set beyond the
// ticks' reach, or none, never stops the transport, and one set after stops it where it passes.
TEST_F(TransportFixture, AnAutoStopSetWhileTheTransportsThreadTicksIsTakenWhole)
{
    runFrom(0.0, 1.0);
    constexpr int kTicks = 500;
    std::atomic<bool> done{false};
    std::thread timer([&] {
        for (int i = 1; i <= kTicks; ++i)
            tickAt(1.0 + i * 0.001);
        done.store(true);
    });
    for (int i = 0; !done.load(); ++i)
        transport->setAutoStop(i % 2 ? -1.0 : 1000.0, i % 3 == 0);
    timer.join();
    EXPECT_EQ(transport->getPhase(), TGTransport::kRunning);
    EXPECT_NEAR(transport->getPosition().getValue(), kTicks * 0.001, 1e-9);
    transport->setAutoStop(0.6, true);
    double t = 1.0 + kTicks * 0.001;
    while (transport->getPhase() != TGTransport::kStopped && t < 2.0)
        tickAt(t += 0.01);
    EXPECT_EQ(transport->getPhase(), TGTransport::kStopped);
    tickAt(t + 0.01);
    EXPECT_DOUBLE_EQ(transport->getPosition().getValue(), 0.6);
}

TEST_F(TransportFixture, TheAutoStopIsAProjectPositionAlsoWhileTheCycleLoops)
{
    // In the second pass of a 0.1 s cycle the engine time runs 0.1 s ahead of the project's.
    transport->setLocators(seconds(0.0), seconds(0.1));
    transport->setCycleOn(true);
    runFrom(0.0, 1.0);
    for (double t = 1.01; t <= 1.12 + 1e-9; t += 0.01)
        tickAt(t);
    ASSERT_GT(transport->getEnginePosition().getValue() - transport->getPosition().getValue(), 0.05);
    ASSERT_LT(transport->getPosition().getValue(), 0.05);
    transport->setAutoStop(0.055, true);
    tickAt(1.13);
    EXPECT_NE(transport->getPhase(), TGTransport::kStopped) << "the project position is not there yet";
    double t = 1.13;
    while (transport->getPhase() != TGTransport::kStopped && t < 1.3)
        tickAt(t += 0.01);
    EXPECT_EQ(transport->getPhase(), TGTransport::kStopped);
    EXPECT_NEAR(transport->getPosition().getValue(), 0.06, 1e-9);
    tickAt(t + 0.01);
    EXPECT_DOUBLE_EQ(transport->getPosition().getValue(), 0.055);
}

// The "Timer" thread's ticks play the position on, through the first ticks after a start, a
// short cycle's wraps and a locate while playing, without allocating, waiting for a lock another
// thread holds or touching a file.
TEST_F(TransportFixture, TheTicksOfAPlayingTransportAllocateNothing)
{
    using testing::RealtimeAllocationGuard;
    quietListener();
    for (const bool cycle : {false, true}) {
        transport->setLocators(seconds(0.0), seconds(0.1));
        transport->setCycleOn(cycle);
        transport->locate(seconds(0.0));
        tickAt(0.8);
        RealtimeAllocationGuard::reset();
        transport->start();
        double t = 0.8;
        for (int i = 0; i < 40; ++i)
            realtimeTickAt(t += 0.01);
        EXPECT_EQ(transport->getPhase(), TGTransport::kRunning) << cycle;
        // A locate while playing stops there, and the start goes on from it.
        transport->locate(seconds(0.05));
        transport->start();
        for (int i = 0; i < 40; ++i)
            realtimeTickAt(t += 0.01);
        EXPECT_EQ(transport->getPhase(), TGTransport::kRunning) << cycle;
        EXPECT_EQ(RealtimeAllocationGuard::count(), 0) << cycle;
        EXPECT_EQ(RealtimeAllocationGuard::countLockWaits(), 0) << cycle;
        EXPECT_EQ(RealtimeAllocationGuard::countFileAccesses(), 0) << cycle;
        transport->stop();
        tickAt(t + 0.01);
    }
    transport->setCycleOn(false);
}

TEST_F(TransportFixture, WakeupsFireOnceAfterTheSlicesUpToThePosition)
{
    Calls calls;
    transport->addWakeup(&calls, 2, 0.05, false);
    transport->addWakeup(&calls, 1, 0.02, true);
    transport->addWakeup(&calls, 3, 0.02, false);
    runFrom(0.0, 1.0);
    tickAt(1.02);
    ASSERT_EQ(calls.calls.size(), 2u);
    EXPECT_EQ(calls.calls[0].code, 1);
    EXPECT_EQ(calls.calls[1].code, 3);
    tickAt(1.04);
    EXPECT_EQ(calls.calls.size(), 2u);
    tickAt(1.05);
    ASSERT_EQ(calls.calls.size(), 3u);
    EXPECT_EQ(calls.calls[2].code, 2);
    EXPECT_EQ(calls.calls[2].time, 0.05);
    // The one-shot wake-up is gone; a locate lets the others fire again.
    transport->locate(seconds(0.0));
    transport->start();
    tickAt(2.0);
    tickAt(2.26);
    ASSERT_EQ(calls.calls.size(), 5u);
    EXPECT_EQ(calls.calls[3].code, 3);
    EXPECT_EQ(calls.calls[4].code, 2);
}

// Notes the codes of its wake-ups with the project and engine positions at which each came.
class PositionedCalls : public IWakeup
{
public:
    explicit PositionedCalls(TGTransport& transport) : transport_(transport) {}
    void wakeup(int32_t code, double) override
    {
        calls.push_back({code, transport_.getPositionSeconds(), transport_.getEnginePosition().getValue()});
    }
    struct Call
    {
        int32_t code;
        double position;
        double engine;
    };
    std::vector<Call> calls;

private:
    TGTransport& transport_;
};

// Wake-ups are at project times: while the cycle loops, the engine time runs ahead of the
// project's, and a wake-up comes when the position reaches it, in the pass that crosses it, also
// one just before the loop end in a tick that wraps; one past the loop never comes.
TEST_F(TransportFixture, WhileTheCycleLoopsWakeupsComeWhereThePositionReachesThem)
{
    PositionedCalls calls(*transport);
    transport->setLocators(seconds(0.0), seconds(0.1));
    transport->setCycleOn(true);
    transport->addWakeup(&calls, 1, 0.045, false);
    transport->addWakeup(&calls, 2, 0.095, false);
    transport->addWakeup(&calls, 3, 0.15, false);
    runFrom(0.0, 1.0);
    for (const double t : {1.04, 1.05, 1.08, 1.13})
        tickAt(t);
    // The tick to 1.13 s played to the loop end and on from the loop start.
    ASSERT_NEAR(transport->getPosition().getValue(), 0.03, 1e-9);
    ASSERT_EQ(calls.calls.size(), 2u);
    EXPECT_EQ(calls.calls[0].code, 1);
    EXPECT_NEAR(calls.calls[0].position, 0.05, 1e-9);
    EXPECT_EQ(calls.calls[1].code, 2);
    EXPECT_NEAR(calls.calls[1].position, 0.1, 1e-9) << "before the jump";
    // A wake-up added now starts the pass again from the position: each comes where the
    // position reaches it, not at once because the engine time is past it.
    transport->addWakeup(&calls, 4, 0.07, false);
    for (double t = 1.14; t <= 1.45 + 1e-9; t += 0.01)
        tickAt(t);
    ASSERT_GT(transport->getEnginePosition().getValue(), 0.4);
    // The codes with their times: each comes in the tick whose position reaches its time.
    const std::vector<std::pair<int32_t, double>> expected = {{1, 0.045}, {4, 0.07}, {2, 0.095}};
    ASSERT_EQ(calls.calls.size(), 2u + expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_EQ(calls.calls[2 + i].code, expected[i].first) << i;
        EXPECT_GE(calls.calls[2 + i].position, expected[i].second - 1e-9) << i;
        EXPECT_LE(calls.calls[2 + i].position, expected[i].second + 0.01 + 1e-9) << i;
    }
    transport->setCycleOn(false);
}

TEST_F(TransportFixture, RemovingTheCursorWakeupMovesTheCursorOn)
{
    Calls calls;
    TGTransport::TWakeup* first = transport->addWakeup(&calls, 1, 0.01, false);
    transport->addWakeup(&calls, 2, 0.02, false);
    EXPECT_TRUE(transport->removeWakeup(first));
    EXPECT_TRUE(transport->removeWakeup(first));
    runFrom(0.0, 1.0);
    tickAt(1.03);
    ASSERT_EQ(calls.calls.size(), 1u);
    EXPECT_EQ(calls.calls[0].code, 2);
}

// Does what it is given when it is first woken.
class OnceCalls : public Calls
{
public:
    void wakeup(int32_t code, double time) override
    {
        Calls::wakeup(code, time);
        if (std::function<void()> then = std::exchange(once, nullptr))
            then();
    }
    std::function<void()> once;
};

TEST_F(TransportFixture, AWakeupThatRemovesItselfOrTheNextWhileItFiresLetsTheRestFireOnce)
{
    struct Case
    {
        bool oneShot;
        bool itself;
    };
    for (const Case c : {Case{false, true}, Case{true, true}, Case{false, false}}) {
        OnceCalls calls;
        TGTransport::TWakeup* own = transport->addWakeup(&calls, 1, 0.01, c.oneShot);
        TGTransport::TWakeup* next = transport->addWakeup(&calls, 2, 0.01, false);
        TGTransport::TWakeup* last = transport->addWakeup(&calls, 3, 0.02, false);
        calls.once = [&] { EXPECT_TRUE(transport->removeWakeup(c.itself ? own : next)); };
        runFrom(0.0, 1.0);
        tickAt(1.03);
        std::vector<int32_t> codes;
        for (const Calls::Call& call : calls.calls)
            codes.push_back(call.code);
        EXPECT_EQ(codes, (c.itself ? std::vector<int32_t>{1, 2, 3} : std::vector<int32_t>{1, 3}))
            << c.oneShot << c.itself;
        transport->stop();
        tickAt(1.04);
        transport->removeWakeup(c.itself ? next : own);
        transport->removeWakeup(last);
    }
}

TEST_F(TransportFixture, AOneShotWakeupWhoseCallStopsAtOnceIsDroppedByTheStopAlone)
{
    OnceCalls calls;
    transport->addWakeup(&calls, 1, 0.01, true);
    TGTransport::TWakeup* later = transport->addWakeup(&calls, 2, 0.5, false);
    // The stop drops the one-shot wake-up while its call still runs.
    calls.once = [&] {
        transport->stop();
        transport->runCommands();
    };
    runFrom(0.0, 1.0);
    tickAt(1.03);
    EXPECT_EQ(transport->getPhase(), TGTransport::kStopped);
    transport->locate(seconds(0.0));
    transport->start();
    tickAt(2.0);
    tickAt(2.9);
    std::vector<int32_t> codes;
    for (const Calls::Call& call : calls.calls)
        codes.push_back(call.code);
    EXPECT_EQ(codes, (std::vector<int32_t>{1, 2}));
    transport->removeWakeup(later);
}

// A wake-up whose call runs the commands, fired by the tick, and a locate run on another thread,
// which moves the wake-ups' cursor: both take the transport's locks in one order (the sanitizer
// of lock order sees the two threads take them, one after the other).
TEST_F(TransportFixture, AWakeupThatRunsCommandsAndALocateRunOnAnotherThreadTakeTheLocksInOneOrder)
{
    OnceCalls calls;
    TGTransport::TWakeup* wakeup = transport->addWakeup(&calls, 1, 0.01, false);
    calls.once = [&] { transport->runCommands(); };
    runFrom(0.0, 1.0);
    tickAt(1.03);
    ASSERT_EQ(calls.calls.size(), 1u);
    std::thread other([&] {
        ASSERT_TRUE(transport->locate(seconds(3.0)));
        transport->runCommands();
    });
    other.join();
    EXPECT_NEAR(transport->getPosition().getValue(), 3.0, 1e-9);
    EXPECT_EQ(calls.calls.size(), 1u);
    transport->stop();
    tickAt(1.04);
    EXPECT_TRUE(transport->removeWakeup(wakeup));
}

TEST_F(TransportFixture, OneShotWakeupsGoAtEveryStop)
{
    Calls calls;
    transport->addWakeup(&calls, 1, 0.5, true);
    runFrom(0.0, 1.0);
    transport->stop();
    tickAt(1.01);
    transport->locate(seconds(0.0));
    transport->start();
    tickAt(2.0);
    tickAt(2.9);
    EXPECT_TRUE(calls.calls.empty());
}

TEST_F(TransportFixture, ClockTasksRunWhileStopped)
{
    Calls calls;
    tickAt(1.0);
    ASSERT_NE(transport->addTask(&calls, 9, 0.1, 1, true), nullptr);
    for (int32_t i = 1; i <= 25; i++)
        tickAt((1000.0 + 10.0 * i) / 1000.0);
    ASSERT_EQ(calls.calls.size(), 3u);
    EXPECT_NEAR(calls.calls[0].time, 1.01, 1e-9);
    // Each call is due a period after the last; rounding may put it on the tick after.
    for (size_t i = 1; i < calls.calls.size(); i++) {
        const double gap = calls.calls[i].time - calls.calls[i - 1].time;
        EXPECT_GE(gap, 0.1 - 1e-9);
        EXPECT_LE(gap, 0.11 + 1e-9);
    }
}

TEST_F(TransportFixture, ATaskThatRemovesItselfOrAnotherWhileItRunsLetsTheOthersRunOnce)
{
    for (bool itself : {true, false}) {
        OnceCalls first;
        Calls second;
        Calls third;
        tickAt(1.0);
        TGTransport::TTask* own = transport->addTask(&first, 1, 0.1, 1, true);
        TGTransport::TTask* next = transport->addTask(&second, 2, 0.1, 1, true);
        TGTransport::TTask* last = transport->addTask(&third, 3, 0.1, 1, true);
        first.once = [&] { EXPECT_TRUE(transport->removeTask(itself ? own : next)); };
        for (int32_t i = 1; i <= 25; i++)
            tickAt((1000.0 + 10.0 * i) / 1000.0);
        EXPECT_EQ(first.calls.size(), itself ? 1u : 3u) << itself;
        EXPECT_EQ(second.calls.size(), itself ? 3u : 0u) << itself;
        EXPECT_EQ(third.calls.size(), 3u) << itself;
        EXPECT_TRUE(transport->removeTask(itself ? next : own));
        EXPECT_TRUE(transport->removeTask(last));
    }
}

TEST_F(TransportFixture, TasksThatCannotRunAreRefused)
{
    Calls calls;
    EXPECT_EQ(transport->addTask(nullptr, 1, 0.1, 1, false), nullptr);
    EXPECT_EQ(transport->addTask(&calls, 1, 0.0, 1, false), nullptr);
    EXPECT_EQ(transport->addTask(&calls, 1, -1.0, 1, true), nullptr);
    EXPECT_FALSE(transport->removeTask(nullptr));
    TGTransport::TTask* task = transport->addTask(&calls, 1, 0.1, 1, true);
    EXPECT_TRUE(transport->removeTask(task));
}

TEST_F(TransportFixture, OfflineRunsCommandsAtOnceAndAdvancesOnlyOnRequest)
{
    Calls task;
    Calls wakeups;
    transport->addTask(&task, 1, 0.01, 1, false);
    transport->addWakeup(&wakeups, 5, 0.02, false);
    transport->setState(kTransportOffline);
    transport->locate(seconds(0.0));
    EXPECT_EQ(transport->getPhase(), TGTransport::kLocated);
    transport->start();
    EXPECT_EQ(transport->getPhase(), TGTransport::kStarted);
    tickAt(50.0);
    EXPECT_EQ(transport->getEnginePosition().getValue(), 0.0);
    transport->advanceOffline(0.02);
    EXPECT_NEAR(transport->getEnginePosition().getValue(), 0.02, 1e-12);
    EXPECT_EQ(task.calls.size(), 2u);
    EXPECT_TRUE(wakeups.calls.empty());
    transport->advanceOffline(0.025);
    EXPECT_EQ(wakeups.calls.size(), 1u);
    transport->startAt(60.0, seconds(1.0));
    EXPECT_FALSE(transport->hasPendingCommands());
}

// A stop that another thread only queues in the middle of an offline render is left to wait by
// the clock's ticks; the first tick once the transport is online carries it out.
TEST_F(TransportFixture, OfflineTheTickLeavesAQueuedStopUntilTheTransportIsOnline)
{
    renderOffline(1.0, 1.5);
    std::thread input([&] { transport->queueStop(); });
    input.join();
    tickAt(50.0);
    EXPECT_EQ(transport->getPhase(), TGTransport::kStarted);
    EXPECT_TRUE(listener.log.empty());
    EXPECT_TRUE(transport->hasPendingCommands());
    transport->advanceOffline(1.6);
    EXPECT_NEAR(transport->getPositionSeconds(), 1.6, 1e-9) << "the render goes on";
    transport->setState(kTransportOwnClock);
    tickAt(50.01);
    EXPECT_EQ(transport->getPhase(), TGTransport::kStopped);
    EXPECT_EQ(listener.log, std::vector<std::string>{"stop"});
    EXPECT_FALSE(transport->hasPendingCommands());
}

// Offline, a locate another thread only queues between the renderer's start and its wait for it:
// the wait ends once the start has been carried out, and the locate is left for the first tick
// online.
TEST_F(TransportFixture, OfflineWaitEndsWithTheStartAskedForNotWithARequestQueuedAfterIt)
{
    transport->setState(kTransportOffline);
    transport->locate(seconds(1.0));
    transport->start();
    std::thread input([&] { transport->queueLocate(seconds(6.0)); });
    input.join();
    ASSERT_TRUE(transport->hasPendingCommands());
    EXPECT_TRUE(transport->waitForCommands());
    EXPECT_EQ(transport->getPhase(), TGTransport::kStarted);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"prepare 1.000", "locate 1.000", "done", "start"}));
    EXPECT_EQ(transport->getPositionSeconds(), 1.0);
    transport->setState(kTransportOwnClock);
    tickAt(50.0);
    EXPECT_EQ(transport->getPositionSeconds(), 6.0);
    EXPECT_FALSE(transport->hasPendingCommands());
}

// Offline, a locate another thread queued before the renderer's own: carrying out the first of
// the burst carries out the newest, the renderer's, which ends the wait.
TEST_F(TransportFixture, OfflineWaitEndsWhenTheNewestLocateOfABurstStandsForTheOneAskedFor)
{
    transport->setState(kTransportOffline);
    std::thread input([&] { transport->queueLocate(seconds(6.0)); });
    input.join();
    transport->locate(seconds(2.0));
    EXPECT_TRUE(transport->waitForCommands());
    EXPECT_EQ(transport->getPositionSeconds(), 2.0);
    EXPECT_FALSE(transport->hasPendingCommands());
}

TEST_F(TransportFixture, RestartWhileRunningStandsAtThePositionPlusTheLeadTime)
{
    runFrom(1.0, 5.0);
    tickAt(5.5);
    const double position = transport->getPosition().getValue();
    const double engine = transport->getEnginePosition().getValue();
    const double system = transport->getReferenceClock()->engineToSystem(engine);
    transport->restart();
    tickAt(5.5);
    // The locate to the position and the one of the start collapse into the last.
    char target[16];
    snprintf(target, sizeof target, "%.3f", position + 0.2);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"stop", std::string("prepare ") + target,
                                                      std::string("locate ") + target, "done", "start"}));
    EXPECT_NEAR(transport->getStartTime(), system + 0.2, 1e-9);
    EXPECT_NEAR(transport->getReferenceClock()->systemToEngine(system + 0.2), position + 0.2, 1e-9);
}

// Loops project time [1, 2) from engine time 0 on: the slices of an engine interval.
class LoopTransformer : public CmObject, public IEternalTransformer
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (answerInterface<IEternalTransformer>(this, iid, obj))
            return kResultOk;
        return CmObject::queryInterface(iid, obj);
    }
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    void resync(bool) override { resyncs++; }
    int32_t getChangeCount() override { return changes; }
    bool getProjectSlices(double from, double to, const TTimeDomain&, TProjectSlices& slices) override
    {
        double e = from;
        while (e < to) {
            const double cycle = std::floor(e);
            const double end = std::min(to, cycle + 1.0);
            TProjectSlice slice(e - cycle + 1.0, end - cycle + 1.0, cycle - 1.0);
            if (e == cycle && cycle > 0.0)
                slice.flags |= TProjectSlice::kStartsAtLoopStart;
            if (end == cycle + 1.0)
                slice.flags |= TProjectSlice::kEndsAtLoopEnd;
            slices.add(slice);
            e = end;
        }
        return true;
    }
    double eternalToProject(double e, const TTimeDomain&) override { return e - std::floor(e) + 1.0; }
    void notifyLocateTarget(TTime&) override {}
    void notifyBoundaryPassed() override { boundaries++; }
    double getSegmentStart(const TTimeDomain&) override { return 1.0; }
    double getSegmentEnd(const TTimeDomain&) override { return 2.0; }
    void notifyJogPosition(TTime&) override {}
    void mapExternalTime(TTime&) override {}
    bool skipToNextSegment() override { return false; }

    int32_t resyncs = 0;
    int32_t boundaries = 0;
    int32_t changes = 4;
};

// Installed with the mapping's reference alone, a transformer installed again is kept, not freed
// before it is taken.
TEST_F(TransportFixture, InstallingTheInstalledTransformerAgainKeepsIt)
{
    TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance();
    LoopTransformer* installed = nullptr;
    {
        IPtr<LoopTransformer> loop = IPtr<LoopTransformer>::adopt(new LoopTransformer());
        mapping->setTransformer(loop.get());
        installed = loop.get();
    }
    ASSERT_EQ(installed->getRefCount(), 1);
    const int32_t resyncs = installed->resyncs;
    mapping->setTransformer(installed);
    EXPECT_EQ(installed->getRefCount(), 1);
    EXPECT_EQ(installed->resyncs, resyncs + 1);
    IEternalTransformer* current = mapping->getTransformer();
    EXPECT_EQ(current, static_cast<IEternalTransformer*>(installed));
    current->release();
    mapping->setTransformer(nullptr);
}

// Offline the same: a wake-up comes once the position has passed it, one at the loop end before
// the jump, one past the loop never, whatever the engine time; also when an advance ends at the
// loop end and the next one jumps.
TEST_F(TransportFixture, OfflineWhilePlaybackLoopsWakeupsComeOnceThePositionPassesThem)
{
    TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance();
    // Advances of 10 ms end at the loop end; those of 30 ms jump inside an advance.
    for (const double advance : {0.01, 0.03}) {
        SCOPED_TRACE(advance);
        PositionedCalls calls(*transport);
        TGTransport::TWakeup* wakeups[] = {transport->addWakeup(&calls, 2, 1.95, false),
                                           transport->addWakeup(&calls, 4, 2.0, false),
                                           transport->addWakeup(&calls, 3, 2.5, false)};
        transport->setState(kTransportOffline);
        transport->locate(seconds(1.0));
        transport->start();
        IPtr<LoopTransformer> loop = IPtr<LoopTransformer>::adopt(new LoopTransformer());
        mapping->setTransformer(loop.get());
        for (int32_t step = 1; step * advance <= 2.5 + 1e-9; step++)
            transport->advanceOffline(1.0 + step * advance);
        ASSERT_GT(transport->getEnginePosition().getValue(), 3.4);
        ASSERT_LT(transport->getPosition().getValue(), 2.0) << "playback loops";
        ASSERT_EQ(calls.calls.size(), 2u);
        EXPECT_EQ(calls.calls[0].code, 2);
        EXPECT_GT(calls.calls[0].position, 1.95);
        EXPECT_LE(calls.calls[0].position, 1.96 + 1e-9);
        EXPECT_EQ(calls.calls[1].code, 4);
        EXPECT_NEAR(calls.calls[1].position, 2.0, 1e-9);
        EXPECT_NEAR(calls.calls[1].engine, 2.0, 1e-9) << "before the first jump";
        mapping->setTransformer(nullptr);
        transport->stop();
        transport->setState(kTransportOwnClock);
        for (TGTransport::TWakeup* wakeup : wakeups)
            transport->removeWakeup(wakeup);
    }
}

// Plays project time as engine time up to 0.1 s and from there on 0.2 s later, as a play order
// that goes on at 0.3 s does: the slices of an engine interval.
class ForwardJump : public LoopTransformer
{
public:
    bool getProjectSlices(double from, double to, const TTimeDomain&, TProjectSlices& slices) override
    {
        if (from < 0.1) {
            const double end = std::min(to, 0.1);
            TProjectSlice slice(from, end, 0.0);
            if (end == 0.1)
                slice.flags |= TProjectSlice::kEndsAtLoopEnd;
            slices.add(slice);
            from = end;
        }
        if (from < to) {
            TProjectSlice slice(from + 0.2, to + 0.2, -0.2);
            if (from == 0.1)
                slice.flags |= TProjectSlice::kStartsAtLoopStart;
            slices.add(slice);
        }
        return true;
    }
    double eternalToProject(double e, const TTimeDomain&) override { return e < 0.1 ? e : e + 0.2; }
};

// Skipping from the right locator to the later left one, or jumping forward offline, the position
// never crosses what lies between: those wake-ups do not come in this pass; those before the jump
// and after it come once.
TEST_F(TransportFixture, AJumpForwardPassesOverTheWakeupsBetween)
{
    TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance();
    for (const bool offline : {false, true}) {
        SCOPED_TRACE(offline ? "offline" : "tick");
        PositionedCalls calls(*transport);
        TGTransport::TWakeup* wakeups[] = {transport->addWakeup(&calls, 1, 0.05, false),
                                           transport->addWakeup(&calls, 2, 0.2, false),
                                           transport->addWakeup(&calls, 3, 0.35, false)};
        IPtr<ForwardJump> jump = IPtr<ForwardJump>::adopt(new ForwardJump());
        // Offline the cycle is off: the jump is a play order's.
        if (offline) {
            renderOffline(0.0, 0.05);
            mapping->setTransformer(jump.get());
        } else {
            transport->setLocators(seconds(0.3), seconds(0.1));
            transport->setCycleOn(true);
            runFrom(0.0, 1.0);
            ASSERT_EQ(installedCycleMode(), TCycleTransformer::kSkip);
        }
        // Past the right locator and the jump to the left one.
        for (int32_t step = 6; step <= 30; step++) {
            if (offline)
                transport->advanceOffline(step * 0.01);
            else
                tickAt(1.0 + step * 0.01);
        }
        ASSERT_GT(transport->getPosition().getValue(), 0.45) << "jumped";
        ASSERT_EQ(calls.calls.size(), 2u);
        EXPECT_EQ(calls.calls[0].code, 1);
        EXPECT_LE(calls.calls[0].position, 0.1 + 1e-9);
        EXPECT_EQ(calls.calls[1].code, 3);
        EXPECT_GE(calls.calls[1].position, 0.35);
        mapping->setTransformer(nullptr);
        transport->stop();
        tickAt(1.4);
        transport->setState(kTransportOwnClock);
        transport->setCycleOn(false);
        for (TGTransport::TWakeup* wakeup : wakeups)
            transport->removeWakeup(wakeup);
    }
}

TEST_F(TransportFixture, PlaybackJumpsAtTheLoopStartOfTheNextSlice)
{
    IPtr<LoopTransformer> loop = IPtr<LoopTransformer>::adopt(new LoopTransformer());
    TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance();
    runFrom(1.9, 3.0);
    mapping->setTransformer(loop.get());
    EXPECT_EQ(loop->resyncs, 1);
    tickAt(3.05);
    EXPECT_NEAR(transport->getPosition().getValue(), 1.95, 1e-9);
    tickAt(3.15);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"jump"}));
    EXPECT_NEAR(transport->getPosition().getValue(), 1.05, 1e-9);
    EXPECT_NEAR(transport->getEnginePosition().getValue(), 2.05, 1e-9);
    // Told at the loop end and at the jump of the tick's first slice only once each.
    EXPECT_EQ(loop->boundaries, 1);
    mapping->setTransformer(nullptr);
}

// The same loop that removes itself at its first loop end, as a play order does at its last
// segment's end, and notes its destruction.
class SelfRemovingLoop : public LoopTransformer
{
public:
    explicit SelfRemovingLoop(bool& destroyed) : destroyed_(destroyed) {}
    ~SelfRemovingLoop() override { destroyed_ = true; }
    void notifyBoundaryPassed() override
    {
        TEternalToProjectTransformer::instance()->setTransformer(nullptr);
        boundaries++;
    }

private:
    bool& destroyed_;
};

TEST_F(TransportFixture, ATransformerRemovingItselfWhenToldOfTheLoopEndLivesUntilItsAnswer)
{
    // Installed with the mapping's reference alone, it removes itself inside the tick's call;
    // the call ends on a live object, which goes once it has answered.
    TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance();
    bool destroyed = false;
    runFrom(1.9, 3.0);
    {
        IPtr<SelfRemovingLoop> loop = IPtr<SelfRemovingLoop>::adopt(new SelfRemovingLoop(destroyed));
        mapping->setTransformer(loop.get());
    }
    tickAt(3.05);
    ASSERT_FALSE(destroyed);
    tickAt(3.15);
    EXPECT_TRUE(destroyed);
    // The transport's cycle transformer is back; the tick jumped to the loop start as planned.
    IPtr<IEternalTransformer> installed = IPtr<IEternalTransformer>::adopt(mapping->getTransformer());
    ASSERT_TRUE(installed);
    EXPECT_TRUE(toCmObject(installed.get())->isA("TCycleTransformer"));
    EXPECT_NEAR(transport->getPosition().getValue(), 1.05, 1e-9);
}

// The export switches the state on the GUI thread while the clock's tick reads it.
TEST_F(TransportFixture, TheStateChangesWhileTheClockTicks)
{
    source.open();
    for (int32_t i = 0; i < 200; i++)
        transport->setState(i % 2 == 0 ? kTransportOffline : kTransportOwnClock);
    ASSERT_EQ(transport->state, kTransportOwnClock);
    transport->locate(seconds(4.0));
    transport->waitForCommands();
    EXPECT_EQ(transport->getPhase(), TGTransport::kLocated);
    EXPECT_EQ(transport->getPosition().getValue(), 4.0);
}

// Shutting down while the clock carries out locates: the plain mapping takes the positions of
// the last locate, never one position from before it and one from after.
TEST_F(TransportFixture, ShutdownWhileTheClockLocatesLeavesTheMappingParallel)
{
    source.open();
    std::atomic<bool> done{false};
    std::thread locator([&] {
        for (int32_t i = 0; !done.load(); i++)
            transport->locate(seconds(i % 2 == 0 ? 3.0 : 7.0));
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (transport->getPhase() != TGTransport::kLocated && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    const bool located = transport->getPhase() == TGTransport::kLocated;
    if (located)
        transport->shutdown();
    done.store(true);
    locator.join();
    ASSERT_TRUE(located) << "the clock carried out a locate";
    EXPECT_EQ(TEternalToProjectTransformer::instance()->getOffset(), 0.0);
}

// The GUI thread reads the clock time while the clock's tick writes it: it sees the ticks' times
// in order, and the last one once the ticks are done.
TEST_F(TransportFixture, TheClockTimeIsReadWhileTheClockTicks)
{
    constexpr int32_t kTicks = 200;
    const int64_t begun = source.waits();
    std::atomic<bool> done{false};
    std::thread ticker([&] {
        for (int32_t i = 1; i <= kTicks; i++) {
            source.setMilliseconds(i * 10.0);
            source.step(1);
            source.awaitWaits(begun + i);
        }
        done.store(true);
    });
    double last = 0.0;
    bool ordered = true;
    while (!done.load()) {
        const double now = transport->getClockTime();
        ordered = ordered && now >= last;
        last = now;
    }
    ticker.join();
    EXPECT_TRUE(ordered);
    EXPECT_DOUBLE_EQ(transport->getClockTime(), kTicks * 0.01);
}

// The transport fixture outside a test of its own, so that a test can let its transport go.
struct Standalone
{
    virtual ~Standalone() = default;
    virtual void SetUp() {}
    virtual void TearDown() {}
};

TEST(TEternalToProjectTransformer, AnOffsetAGoneTransportLeftIsDroppedWhenTheMappingIsInstalledAgain)
{
    TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance();
    {
        testing::TransportFixtureOn<Standalone> rig;
        ASSERT_NO_FATAL_FAILURE(rig.SetUp());
        IPtr<LoopTransformer> loop = IPtr<LoopTransformer>::adopt(new LoopTransformer());
        ASSERT_NO_FATAL_FAILURE(rig.runFrom(1.9, 3.0));
        mapping->setTransformer(loop.get());
        rig.tickAt(3.15);
        // After the loop's jump the engine runs a second ahead of the project.
        mapping->setTransformer(nullptr);
        EXPECT_NEAR(mapping->getOffset(), 1.0, 1e-9);
        rig.TearDown();
    }
    ASSERT_EQ(TGTransport::instance(), nullptr);
    mapping->setTransformer(nullptr);
    EXPECT_EQ(mapping->getOffset(), 0.0);
    EXPECT_DOUBLE_EQ(mapping->eternalToProject(5.5, TTimeDomain::secondsDomain()), 5.5);
}

TEST(TEternalToProjectTransformer, RangesShorterThanTheToleranceGiveNoSlices)
{
    TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance();
    const TTimeDomain samples(kTimeSamples, 48000);
    struct Case
    {
        double from, to;
        const TTimeDomain* domain;
        bool valid;
    };
    const Case cases[] = {
        {1.0, 1.0, &TTimeDomain::secondsDomain(), false},   {2.0, 1.0, &TTimeDomain::secondsDomain(), false},
        {1.0, 1.000003, &TTimeDomain::secondsDomain(), false}, {1.0, 1.00001, &TTimeDomain::secondsDomain(), true},
        {100.0, 100.5, &samples, false},                     {100.0, 101.0, &samples, true},
    };
    for (const Case& c : cases) {
        TProjectSlices slices;
        EXPECT_EQ(mapping->getProjectSlices(c.from, c.to, *c.domain, slices), c.valid) << c.from << " " << c.to;
        EXPECT_EQ(slices.total(), c.valid ? 1 : 0);
    }
}

TEST_F(TransportFixture, PlainMappingKeepsTheOffsetOfTheLastLocate)
{
    runFrom(2.0, 1.0);
    tickAt(1.5);
    TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance();
    transport->locate(seconds(8.0));
    tickAt(1.6);
    // The engine stands at the new position after a locate: engine and project run parallel.
    EXPECT_EQ(mapping->getOffset(), 0.0);
    TProjectSlices slices;
    ASSERT_TRUE(mapping->getProjectSlices(10.0, 10.5, TTimeDomain::secondsDomain(), slices));
    EXPECT_EQ(slices[0].start, 10.0);
    EXPECT_EQ(slices[0].offset, 0.0);
}

TEST_F(TransportFixture, JogBypassesTheInstalledTransformer)
{
    IPtr<LoopTransformer> loop = IPtr<LoopTransformer>::adopt(new LoopTransformer());
    TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance();
    mapping->setTransformer(loop.get());
    EXPECT_DOUBLE_EQ(mapping->eternalToProject(5.5, TTimeDomain::secondsDomain()), 1.5);
    int32_t seen = 0;
    EXPECT_TRUE(mapping->hasChanged(seen));
    EXPECT_EQ(seen, 4);
    transport->setState(kTransportJog);
    EXPECT_DOUBLE_EQ(mapping->eternalToProject(5.5, TTimeDomain::secondsDomain()), 5.5 - mapping->getOffset());
    transport->setState(kTransportOwnClock);
    mapping->setTransformer(nullptr);
    // Back to the transport's cycle transformer.
    EXPECT_EQ(installedCycleMode(), TCycleTransformer::kPlain);
    IEternalTransformer* installed = mapping->getTransformer();
    ASSERT_NE(installed, nullptr);
    EXPECT_TRUE(toCmObject(installed)->isA("TCycleTransformer"));
    installed->release();
    source.open();
    transport->shutdown();
    EXPECT_EQ(mapping->getChangeCount(), -1);
    int32_t none = 0;
    EXPECT_TRUE(mapping->hasChanged(none));
    EXPECT_EQ(none, -1);
    EXPECT_FALSE(mapping->hasChanged(none));
}

TEST_F(TransportFixture, AClockTaskWithMusicalTimingNeverRuns)
{
    Calls calls;
    TGTransport::TTask* task = transport->addTask(&calls, 1, 0.01, 0, true);
    ASSERT_NE(task, nullptr);
    runFrom(0.0, 1.0);
    tickAt(1.5);
    EXPECT_TRUE(calls.calls.empty());
    EXPECT_TRUE(transport->removeTask(task));
}

TEST_F(TransportFixture, TheMusicalPositionAndMusicalTasksFollowTheTempoTrack)
{
    IPtr<TSingleTempoTrack> tempo = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack(120.0f));
    IPtr<testing::TestSignatureTrack> signature =
        IPtr<testing::TestSignatureTrack>::adopt(new testing::TestSignatureTrack());
    ASSERT_TRUE(transport->setTracks(tempo.get(), signature.get()));
    EXPECT_EQ(transport->getTempoTrack(), static_cast<ITempoTrack*>(tempo.get()));
    EXPECT_EQ(transport->getMusicalDomain().getKind(), kTimeTicks);
    EXPECT_EQ(transport->getTempo(3.0), 120.0f);
    EXPECT_EQ(transport->secondsToTicks(1.0), 960.0);
    int32_t numerator = 0;
    int32_t denominator = 0;
    ASSERT_TRUE(transport->getSignatureAtBar(2, numerator, denominator));
    EXPECT_EQ(numerator, 4);
    EXPECT_EQ(denominator, 4);

    Calls beats;
    ASSERT_NE(transport->addTask(&beats, 3, 480.0, 0, false), nullptr);
    runFrom(1.0, 2.0);
    EXPECT_EQ(transport->getMusicalPosition(), 960.0);
    tickAt(3.05);
    EXPECT_NEAR(transport->getMusicalPosition(), 2.05 * 960.0, 1e-6);
    // Due at 960 after the locate, then at every quarter note from the call on.
    ASSERT_EQ(beats.calls.size(), 3u);
    EXPECT_NEAR(beats.calls[0].time, 969.6, 1e-6);
    EXPECT_NEAR(beats.calls[1].time - beats.calls[0].time, 480.0, 9.61);
    transport->setTracks(nullptr, nullptr);
}

TEST_F(TransportFixture, WithoutTracksTheTransportCountsBarsOfFourFour)
{
    ASSERT_TRUE(transport->setTracks(nullptr, nullptr));
    ASSERT_NE(transport->getSignatureTrack(), nullptr);
    int32_t numerator = 0;
    int32_t denominator = 0;
    ASSERT_TRUE(transport->getSignatureAtBar(5, numerator, denominator));
    EXPECT_EQ(numerator, 4);
    EXPECT_EQ(denominator, 4);
    transport->setDisplayDomainKind(kTimeTicks);
    EXPECT_TRUE(transport->hasMusicalLocators());
    EXPECT_EQ(transport->getDisplayDomain().getKind(), kTimeTicks);
}

TEST_F(TransportFixture, MusicalLocatorsKeepTheirBarsWhenTheTempoChanges)
{
    IPtr<MTempoTrackEvent> tempo = IPtr<MTempoTrackEvent>::adopt(new MTempoTrackEvent(120.0f));
    IPtr<testing::TestSignatureTrack> signature =
        IPtr<testing::TestSignatureTrack>::adopt(new testing::TestSignatureTrack());
    ASSERT_TRUE(transport->setTracks(tempo.get(), signature.get()));
    transport->setLocators(TTime(TTimeDomain::secondsDomain(), 2.0), TTime(TTimeDomain::secondsDomain(), 4.0));
    ASSERT_TRUE(tempo->setTempoAt(0.0, 60.0f, 0));
    const auto seconds = [](const TTime& time) { return time.getValueIn(TTimeDomain::secondsDomain()); };
    // Locators shown in seconds stay where they are.
    transport->reapplyLocators();
    EXPECT_DOUBLE_EQ(seconds(transport->getLeftLocator()), 2.0);
    EXPECT_DOUBLE_EQ(seconds(transport->getRightLocator()), 4.0);
    // Musical ones keep their ticks: at half the tempo they lie twice as late.
    transport->setDisplayDomainKind(kTimeTicks);
    transport->reapplyLocators();
    EXPECT_DOUBLE_EQ(seconds(transport->getLeftLocator()), 4.0);
    EXPECT_DOUBLE_EQ(seconds(transport->getRightLocator()), 8.0);
    EXPECT_DOUBLE_EQ(seconds(transport->getPunchInTime()), 4.0);
    EXPECT_DOUBLE_EQ(seconds(transport->getPunchOutTime()), 8.0);
    transport->setTracks(nullptr, nullptr);
}

TEST_F(TransportFixture, DisplayDomainFollowsItsKindAndTheSampleRate)
{
    IPtr<TSingleTempoTrack> tempo = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack(90.0f));
    IPtr<testing::TestSignatureTrack> signature =
        IPtr<testing::TestSignatureTrack>::adopt(new testing::TestSignatureTrack());
    transport->setTracks(tempo.get(), signature.get());
    transport->setDisplayDomainKind(kTimeTicks);
    EXPECT_TRUE(transport->hasMusicalLocators());
    EXPECT_EQ(transport->getDisplayDomain().getTempoTrack(), static_cast<ITempoTrack*>(tempo.get()));
    transport->setDisplayDomainKind(kTimeSamples);
    EXPECT_FALSE(transport->hasMusicalLocators());
    EXPECT_EQ(transport->getDisplayDomain().getPeriod(), 1.0 / 44100.0);
    ASSERT_TRUE(transport->setSampleRate(48000.0));
    EXPECT_EQ(transport->getDisplayDomain().getPeriod(), 1.0 / 48000.0);
    EXPECT_FALSE(transport->setSampleRate(0.0));
    EXPECT_EQ(transport->getSampleRate(), 48000.0);
    transport->setSampleRateFactor(2.0);
    EXPECT_EQ(transport->getNominalSampleRate(), 24000.0);
    transport->setSampleRateFactor(1.0);
    transport->setDisplayDomainKind(kTime30);
    EXPECT_EQ(transport->getDisplayDomain().getKind(), kTime30);
    transport->setTracks(nullptr, nullptr);
}

TEST_F(TransportFixture, FrameRatesAndPositionsInOtherUnits)
{
    EXPECT_EQ(transport->getFrameRateKind(), kTime25);
    EXPECT_EQ(transport->getFrameRate(), 25.0);
    transport->setFrameRateKind(kTime2997);
    EXPECT_EQ(transport->getFrameRate(), 30000.0 / 1001.0);
    transport->locate(seconds(2.0));
    tickAt(1.0);
    EXPECT_EQ(transport->getPositionSeconds(), 2.0);
    EXPECT_EQ(transport->getPositionSamples(), 88200.0);
    EXPECT_EQ(transport->getPositionFrames(), 2.0 * 30000.0 / 1001.0);
}

// The project's setup changes the frame rate on the GUI thread while the engine's blocks read
// it: they see one of the rates set, never another value.
TEST_F(TransportFixture, TheFrameRateChangesWhileAnotherThreadReadsIt)
{
    std::atomic<bool> done{false};
    std::atomic<int32_t> strays{0};
    std::thread reader([&] {
        while (!done.load()) {
            const double rate = transport->getFrameRate();
            if (rate != 25.0 && rate != 30.0)
                strays.fetch_add(1);
        }
    });
    for (int32_t i = 0; i < 200; i++)
        transport->setFrameRateKind(i % 2 == 0 ? kTime30 : kTime25);
    done.store(true);
    reader.join();
    EXPECT_EQ(strays.load(), 0);
    EXPECT_EQ(transport->getFrameRateKind(), kTime25);
}

TEST_F(TransportFixture, ClockMappingIsTheIdentityWhileOffline)
{
    runFrom(1.0, 10.0);
    EXPECT_DOUBLE_EQ(transport->systemToEngineTime(10.5), 1.5);
    EXPECT_DOUBLE_EQ(transport->engineToSystemTime(1.5), 10.5);
    EXPECT_DOUBLE_EQ(transport->toSystemTime(TTime(kTime25, 0, 50.0)), 11.0);
    EXPECT_DOUBLE_EQ(transport->systemToProjectTime(10.5), 1.5);
    transport->stop();
    tickAt(10.1);
    transport->setState(kTransportOffline);
    EXPECT_EQ(transport->systemToEngineTime(10.5), 10.5);
    EXPECT_EQ(transport->engineToSystemTime(1.5), 1.5);
    EXPECT_EQ(transport->getClockTime(), transport->getEnginePosition().getValue());
    transport->setState(kTransportOwnClock);
}

TEST_F(TransportFixture, AReferenceClockIsAdoptedAndNullMakesAFreshOne)
{
    TReferenceClock* clock = new TReferenceClock();
    clock->setReference(50.0, 0.0);
    transport->setReferenceClock(clock);
    EXPECT_EQ(transport->getReferenceClock(), static_cast<IRefClock*>(clock));
    EXPECT_EQ(clock->getRefCount(), 1);
    EXPECT_DOUBLE_EQ(transport->systemToEngineTime(51.0), 1.0);
    transport->setReferenceClock(nullptr);
    EXPECT_NE(transport->getReferenceClock(), nullptr);
    EXPECT_DOUBLE_EQ(transport->systemToEngineTime(51.0), 51.0);
}

// The engine device swaps the reference clock on the GUI thread while the MIDI input and
// sender threads convert through it: a conversion never runs in a clock already released.
TEST_F(TransportFixture, AReferenceClockSwappedWhileAnotherThreadConvertsStaysAliveForIt)
{
    // Every clock swapped in maps engine time 0 to system time 50, the first one too.
    const auto installClock = [this] {
        TReferenceClock* clock = new TReferenceClock();
        clock->setReference(50.0, 0.0);
        transport->setReferenceClock(clock);
    };
    installClock();
    std::atomic<bool> done{false};
    std::atomic<int32_t> strays{0};
    std::atomic<int64_t> conversions{0};
    std::thread converter([&] {
        while (!done.load()) {
            if (transport->systemToEngineTime(51.0) != 1.0 || transport->engineToSystemTime(1.0) != 51.0)
                strays.fetch_add(1);
            conversions.fetch_add(1);
        }
    });
    for (int32_t i = 0; i < 2000; i++) {
        installClock();
        // Let the converter reach into this clock before it is swapped out.
        for (const int64_t seen = conversions.load(); conversions.load() == seen;)
            std::this_thread::yield();
    }
    done.store(true);
    converter.join();
    EXPECT_EQ(strays.load(), 0);
}

TEST(TReferenceClock, MapsThroughTheReferencePair)
{
    IPtr<TReferenceClock> clock = IPtr<TReferenceClock>::adopt(new TReferenceClock());
    EXPECT_EQ(clock->setReference(100.0, 5.0), 0);
    EXPECT_DOUBLE_EQ(clock->systemToEngine(100.25), 5.25);
    EXPECT_DOUBLE_EQ(clock->engineToSystem(5.25), 100.25);
    IPtr<IRefClock> face = queryInterface<IRefClock>(static_cast<CmObject*>(clock.get()));
    EXPECT_EQ(face.get(), static_cast<IRefClock*>(clock.get()));
    EXPECT_EQ(IRefClock::iid(), FUID::fromInts(0x166A7AC9, 0xD94A4E9F, 0xB2BCD30E, 0xFD5E1B13));
    EXPECT_EQ(IEternalTransformer::iid(), FUID::fromInts(0xC1F05945, 0xA34640A5, 0xADFB0EB3, 0x71FC7E6E));
    EXPECT_EQ(ITempoTrack::iid(), FUID::fromInts(0x0B690540, 0xC24D11D5, 0xBECC00A0, 0xC9A636BC));
}

// Ended by the test itself, so that it can look at the mapping once the transport is gone.
struct TransportGone : TransportFixture
{
    void TearDown() override
    {
        if (transport)
            TransportFixture::TearDown();
    }
};

TEST_F(TransportGone, AGoneTransportLeavesThePlainMappingWithoutItsOffset)
{
    // In the second pass of a 0.5 s cycle engine time runs 0.5 s ahead of the project's.
    transport->setLocators(seconds(1.0), seconds(1.5));
    transport->setCycleOn(true);
    runFrom(1.0, 10.0);
    for (double t = 10.0; t <= 10.8 + 1e-9; t += 0.01)
        tickAt(t);
    ASSERT_GT(transport->getEnginePosition().getValue() - transport->getPosition().getValue(), 0.4);
    TransportFixture::TearDown();
    transport = nullptr;
    ASSERT_EQ(TGTransport::instance(), nullptr);

    TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance();
    EXPECT_DOUBLE_EQ(mapping->getOffset(), 0.0);
    TProjectSlices slices;
    ASSERT_TRUE(mapping->getProjectSlices(10.0, 10.5, TTimeDomain::secondsDomain(), slices));
    ASSERT_EQ(slices.total(), 1);
    EXPECT_EQ(slices[0], TProjectSlice(10.0, 10.5, 0.0));
}

} // namespace
} // namespace vorn

namespace vorn {
namespace {

TEST_F(TransportFixture, AFullQueueDropsTheRequestsThatDoNotFitAndCountsThem)
{
    constexpr int32_t kExtra = 40;
    for (int32_t k = 0; k < TGTransport::kQueuedRequests + kExtra; k++)
        EXPECT_EQ(transport->queueLocate(seconds(k)), k < TGTransport::kQueuedRequests) << k;
    EXPECT_FALSE(transport->queueStop()) << "a dropped request is no success";
    EXPECT_FALSE(transport->queueStartRecording());
    EXPECT_EQ(transport->getDroppedCommands(), 2 * kExtra + 2) << "two commands a locate";
    tickAt(5.0);
    EXPECT_EQ(transport->getPositionSeconds(), double(TGTransport::kQueuedRequests - 1));
    EXPECT_FALSE(transport->hasPendingCommands());
    transport->queueLocate(seconds(3.5));
    tickAt(5.01);
    EXPECT_EQ(transport->getPositionSeconds(), 3.5) << "the queue takes requests again";
}

// A request that finds the queue full is dropped and answers so, for its caller to ask again
// once there is room; one that finds room answers that it was queued.
TEST_F(TransportFixture, RequestsAnswerWhetherTheyWereQueued)
{
    const std::vector<std::pair<const char*, std::function<bool()>>> requests = {
        {"locate", [&] { return transport->locate(seconds(2.0)); }},
        {"start", [&] { return transport->start(); }},
        {"stop", [&] { return transport->stop(); }},
        {"relocate", [&] { return transport->relocate(nullptr); }},
    };
    double clock = 5.0;
    for (const auto& [name, request] : requests) {
        std::thread input([&] {
            for (int32_t k = 0; k < TGTransport::kQueuedRequests; k++)
                transport->queueLocate(seconds(k));
        });
        input.join();
        const int64_t dropped = transport->getDroppedCommands();
        EXPECT_FALSE(request()) << name;
        const int64_t droppedNow = transport->getDroppedCommands();
        EXPECT_GT(droppedNow, dropped) << name;
        tickAt(clock += 0.01);
        ASSERT_FALSE(transport->hasPendingCommands()) << name;
        EXPECT_TRUE(request()) << name;
        EXPECT_EQ(transport->getDroppedCommands(), droppedNow) << name;
        tickAt(clock += 0.01);
        EXPECT_TRUE(transport->waitForCommands()) << name;
    }
}

// Another thread's request that the full queue dropped leaves the wait for one's own start alone:
// the start has been carried out, so the wait answers true, and nothing asks for a second start.
TEST_F(TransportFixture, AnotherThreadsDroppedRequestLeavesTheWaitForOnesOwnStartTrue)
{
    ASSERT_TRUE(transport->start());
    tickAt(5.0);
    ASSERT_TRUE(transport->isPlaying());
    bool stopQueued = true;
    std::thread other([&] {
        for (int32_t k = 0; k < TGTransport::kQueuedRequests; k++)
            transport->queueLocate(seconds(k));
        stopQueued = transport->stop();
    });
    other.join();
    EXPECT_FALSE(stopQueued);
    EXPECT_TRUE(transport->waitForCommands());
    EXPECT_EQ(std::count(listener.log.begin(), listener.log.end(), "start"), 1);
}

// Offline, one thread's locates run the commands on it while another locates at once under the
// task lock: both take the two locks in one order, so neither waits on the other for good.
TEST_F(TransportFixture, OfflineLocatesFromTwoThreadsNeverWaitOnEachOther)
{
    transport->setState(kTransportOffline);
    constexpr int32_t kRounds = 3000;
    std::atomic<int32_t> finished{0};
    std::thread queuing([&] {
        for (int32_t k = 0; k < kRounds; k++)
            transport->locate(seconds(k % 7));
        finished.fetch_add(1);
    });
    std::thread atOnce([&] {
        for (int32_t k = 0; k < kRounds; k++)
            transport->locateNow(seconds(k % 5));
        finished.fetch_add(1);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (finished.load() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (finished.load() < 2) {
        // Threads that wait on each other never end: the binary cannot go on past them.
        ADD_FAILURE() << "the locating threads wait on each other";
        std::fflush(stdout);
        std::_Exit(1);
    }
    queuing.join();
    atOnce.join();
    EXPECT_FALSE(transport->hasPendingCommands());
}

// Threads queue starts at positions while the clock runs them: each start that is carried out
// comes whole (its locate, then its start) and each thread's in the order queued.
TEST_F(TransportFixture, StartsQueuedByThreadsAtOnceRunWholeAndInOrder)
{
    constexpr int32_t kThreads = 4;
    constexpr int32_t kStarts = 40;
    static_assert(kThreads * kStarts < TGTransport::kQueuedRequests);
    std::atomic<int32_t> done{0};
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < kThreads; t++) {
        threads.emplace_back([&, t] {
            for (int32_t k = 0; k < kStarts; k++)
                transport->startAt(1000.0, seconds(t * 100 + k));
            done.fetch_add(1);
        });
    }
    double clock = 1.0;
    while (done.load() < kThreads || transport->hasPendingCommands()) {
        clock += 0.01;
        tickAt(clock);
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(transport->getDroppedCommands(), 0);
    std::vector<int32_t> next(kThreads, 0);
    std::string lastTarget;
    size_t at = 0;
    const std::vector<std::string>& log = listener.log;
    while (at < log.size()) {
        if (log[at] == "stop")
            at++;
        ASSERT_LT(at + 3, log.size()) << "a start cut short at " << at;
        const std::string target = log[at + 1].substr(std::string("locate ").size());
        EXPECT_EQ(log[at], "prepare " + target);
        EXPECT_EQ(log[at + 1], "locate " + target);
        EXPECT_EQ(log[at + 2], "done");
        EXPECT_EQ(log[at + 3], "start");
        const int32_t value = int32_t(std::lround(std::stod(target)));
        const int32_t thread = value / 100;
        ASSERT_GE(thread, 0);
        ASSERT_LT(thread, kThreads);
        EXPECT_GE(value % 100, next[thread]) << "thread " << thread << " out of order";
        next[thread] = value % 100 + 1;
        lastTarget = target;
        at += 4;
    }
    ASSERT_FALSE(lastTarget.empty());
    EXPECT_EQ(std::lround(std::stod(lastTarget)) % 100, kStarts - 1) << "the last start queued is carried out";
    EXPECT_EQ(transport->getPhase(), TGTransport::kStarted);
}

// A request the full queue drops leaves the requested state, the locate target and the start
// time as they were, whichever request it is and whichever thread asks.
TEST_F(TransportFixture, ADroppedRequestChangesNeitherTheRequestedStateNorTheTargets)
{
    transport->startAt(20.0, seconds(2.0));
    tickAt(19.0);
    ASSERT_EQ(transport->getPhase(), TGTransport::kStarted);
    std::thread filling([&] {
        while (transport->queueStartRecording()) {
        }
    });
    filling.join();
    ASSERT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);
    const struct
    {
        const char* name;
        std::function<void()> request;
    } requests[] = {
        {"locate", [&] { transport->locate(seconds(7.0)); }},
        {"queued locate", [&] { transport->queueLocate(seconds(8.0)); }},
        {"start at", [&] { transport->startAt(30.0, seconds(9.0)); }},
    };
    for (const auto& r : requests) {
        std::thread asking(r.request);
        asking.join();
        EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStart) << r.name;
    }
    tickAt(19.5);
    EXPECT_EQ(transport->getLocateTarget().getSeconds(), 2.0);
    EXPECT_EQ(transport->getStartTime(), 20.0);
    tickAt(20.05);
    EXPECT_EQ(transport->getPhase(), TGTransport::kRunning) << "the start runs at its own time";
}

// A locate asked for is the locate target as soon as it is queued; one another thread only
// queues becomes it when it is carried out, and then wins over an older one asked for.
TEST_F(TransportFixture, ALocateAskedForIsTheTargetAtOnceAQueuedOneWhenItRuns)
{
    tickAt(1.0);
    transport->locate(seconds(4.0));
    EXPECT_EQ(transport->getLocateTarget().getSeconds(), 4.0);
    EXPECT_TRUE(transport->hasPendingCommands());
    std::thread input([&] { transport->queueLocate(seconds(6.0)); });
    input.join();
    EXPECT_EQ(transport->getLocateTarget().getSeconds(), 4.0);
    tickAt(1.01);
    EXPECT_EQ(transport->getPositionSeconds(), 6.0);
    EXPECT_EQ(transport->getLocateTarget().getSeconds(), 6.0);
    transport->locate(seconds(2.0));
    EXPECT_EQ(transport->getLocateTarget().getSeconds(), 2.0);
    tickAt(1.02);
    EXPECT_EQ(transport->getPositionSeconds(), 2.0);
}

// Two threads ask for locates at once, each to targets of its own: the locate target is that
// of the locate queued last, the one carried out, both before and after the commands run.
TEST_F(TransportFixture, LocatesAskedForByTwoThreadsAtOnceLeaveTheTargetOfTheOneQueuedLast)
{
    double clock = 1.0;
    int32_t mismatches = 0;
    askInRounds(
        5000, [&](int32_t thread, int32_t k) { transport->locate(seconds(1000.0 * (thread + 1) + k)); },
        [&](int32_t) {
            const double asked = transport->getLocateTarget().getSeconds();
            clock += 0.01;
            tickAt(clock);
            mismatches += asked != transport->getPositionSeconds();
            mismatches += transport->getLocateTarget().getSeconds() != transport->getPositionSeconds();
        });
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(transport->getDroppedCommands(), 0);
}

// While a start waits for its time another thread asks for a start of its own, whose commands
// cannot be carried out (the record lock refuses its stop): the waiting start still runs at its
// own time, and each start that runs is referenced to its own position.
TEST_F(TransportFixture, AWaitingStartKeepsItsTimeWhenAnotherThreadAsksForAStart)
{
    transport->startAt(20.0, seconds(1.0));
    tickAt(19.0);
    ASSERT_EQ(transport->getPhase(), TGTransport::kStarted);
    transport->setRecordLock(true);
    std::thread other([&] { transport->startAt(30.0, seconds(5.0)); });
    other.join();
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);
    tickAt(19.5);
    EXPECT_EQ(transport->getStartTime(), 20.0);
    EXPECT_EQ(transport->getLocateTarget().getSeconds(), 1.0);
    tickAt(20.5);
    EXPECT_EQ(transport->getPhase(), TGTransport::kRunning);
    EXPECT_NEAR(transport->getPositionSeconds(), 1.5, 1e-9);
    transport->setRecordLock(false);
}

// Two threads ask at once, one for locates and one for starts, each with targets of its own. Once
// the commands have run, the requested state is that of the request the queue holds last: a
// located transport was last asked to locate, a started one to start.
TEST_F(TransportFixture, RequestsOfTwoThreadsAtOnceLeaveTheStateOfTheOneQueuedLast)
{
    double clock = 1.0;
    int32_t mismatches = 0;
    askInRounds(
        2000,
        [&](int32_t thread, int32_t k) {
            if (thread == 1)
                transport->startAt(100.0 + k, seconds(2000.0 + k));
            else
                transport->queueLocate(seconds(1000.0 + k));
        },
        [&](int32_t k) {
            clock += 0.01;
            tickAt(clock);
            const int32_t phase = transport->getPhase();
            const int32_t requested = transport->getRequestedState();
            const double target = transport->getLocateTarget().getSeconds();
            if (phase == TGTransport::kStarted) {
                mismatches += requested != TGTransport::kRequestStart;
                EXPECT_EQ(target, 2000.0 + k);
                EXPECT_EQ(transport->getStartTime(), 100.0 + k);
            } else {
                mismatches += requested != TGTransport::kRequestLocate;
                EXPECT_EQ(target, 1000.0 + k);
            }
        });
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(transport->getDroppedCommands(), 0);
}

} // namespace
} // namespace vorn
