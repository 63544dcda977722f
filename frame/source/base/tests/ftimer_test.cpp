// Tests of the window-less timers: firing from the thread's dispatch, stopping, the timer list,
// suspension, and callbacks that end their own timer.
#include "base/ftimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

namespace vorn {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Counts its calls and remembers the timer, then hands over to an optional action through which a
// test stops or releases the timer, throws, or runs a nested loop. The tests declare it ahead of
// the pointer that holds the timer, so the timer is released before its callback goes.
class CountingCallback : public ITimerCallback
{
public:
    void onTimer(Timer* timer) override
    {
        // Counted before the action runs: an action that reads calls finds 1 during the first
        // call, and a call whose action throws is counted too.
        ++calls;
        lastTimer = timer;
        if (action)
            action(timer);
    }

    int32_t calls = 0;
    Timer* lastTimer = nullptr;
    std::function<void(Timer*)> action;
};

// The thread's message loop: dispatches its timers until the condition holds; false after a
// generous deadline.
bool dispatchUntil(const std::function<bool()>& condition)
{
    // The deadline is looked at between dispatches only, so a callback that does not return is not
    // cut short by it.
    const auto deadline = Clock::now() + 10s;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        const int32_t delay = getThreadTimerDelay();
        // A delay of -1 means that the thread has no timer; the loop then sleeps 1 ms instead of
        // passing on a negative time. Long delays are cut to 20 ms, so with a period of 50 ms the
        // condition is still looked at several times per period.
        std::this_thread::sleep_for(std::chrono::milliseconds(delay < 0 ? 1 : std::min(delay, 20)));
        dispatchThreadTimers();
    }
    return true;
}

// The cast is unchecked and relies on Timer::create making a WinPlatformTimer, which
// HasItsClassNames confirms.
WinPlatformTimer* platformTimer(Timer* timer) { return static_cast<WinPlatformTimer*>(timer); }

TEST(Timer, FiresRepeatedlyWhileTheThreadDispatches)
{
    CountingCallback callback;
    // create hands its caller one reference. adopt takes that one over without adding another, so
    // the end of the IPtr releases the timer.
    IPtr<Timer> timer = IPtr<Timer>::adopt(Timer::create(&callback, 10));
    ASSERT_TRUE(timer);
    EXPECT_TRUE(platformTimer(timer)->isRunning());
    // Three calls rather than one, to show that the timer goes on after it has fired.
    ASSERT_TRUE(dispatchUntil([&] { return callback.calls >= 3; }));
    EXPECT_EQ(callback.lastTimer, timer.get());
}

TEST(Timer, DoesNotFireWhileTheThreadIsBusyAndFiresOnceAfterwards)
{
    CountingCallback callback;
    IPtr<Timer> timer = IPtr<Timer>::adopt(Timer::create(&callback, 10));
    ASSERT_TRUE(timer);
    // About six periods pass with no dispatch. Nothing may call the callback in between, as timers
    // fire from the dispatch alone.
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(callback.calls, 0);
    // The periods that passed meanwhile give one call, not one each.
    EXPECT_EQ(dispatchThreadTimers(), 1);
    EXPECT_EQ(callback.calls, 1);
}

TEST(Timer, StopTwiceKillsOnceAndTheListGoesWithItsLastEntry)
{
    CountingCallback callback;
    // Holds only if the tests that ran before in this process have given up their timers; one left
    // over would show up here.
    ASSERT_EQ(WinPlatformTimer::getTimerList(), nullptr);
    IPtr<Timer> timer = IPtr<Timer>::adopt(Timer::create(&callback, 10));
    ASSERT_TRUE(timer);
    ASSERT_NE(WinPlatformTimer::getTimerList(), nullptr);
    EXPECT_EQ(WinPlatformTimer::getTimerList()->total(), 1);
    EXPECT_GE(getThreadTimerDelay(), 0);

    timer->stop();
    EXPECT_FALSE(platformTimer(timer)->isRunning());
    // The list is gone although the stopped timer object still lives, held by the IPtr.
    EXPECT_EQ(WinPlatformTimer::getTimerList(), nullptr);
    EXPECT_EQ(getThreadTimerDelay(), -1);
    timer->stop();
    EXPECT_EQ(getThreadTimerDelay(), -1);
    // Two periods, so a timer that was still set would be due and would be counted by the dispatch
    // below.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(dispatchThreadTimers(), 0);
    EXPECT_EQ(callback.calls, 0);

    // The next create makes a new list.
    IPtr<Timer> next = IPtr<Timer>::adopt(Timer::create(&callback, 10));
    ASSERT_NE(WinPlatformTimer::getTimerList(), nullptr);
    EXPECT_EQ(WinPlatformTimer::getTimerList()->total(), 1);
}

TEST(Timer, ReleasingTheLastReferenceStopsTheTimer)
{
    CountingCallback first, second;
    IPtr<Timer> kept = IPtr<Timer>::adopt(Timer::create(&first, 10));
    // Held by a bare pointer so that the test can give up the single reference itself; the pointer
    // must not be used after the release.
    Timer* dropped = Timer::create(&second, 10);
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(WinPlatformTimer::getTimerList()->total(), 2);
    dropped->release();
    EXPECT_EQ(WinPlatformTimer::getTimerList()->total(), 1);
    // Both timers have the same period, so two calls of the first leave the dropped one time
    // enough to fire if it were still listed.
    ASSERT_TRUE(dispatchUntil([&] { return first.calls >= 2; }));
    EXPECT_EQ(second.calls, 0);
}

TEST(Timer, SuspendedTimersDropTheirEventsAndFireAgainAfterRestore)
{
    CountingCallback callback;
    IPtr<Timer> timer = IPtr<Timer>::adopt(Timer::create(&callback, 50));
    bool saved = false;
    // The argument reports whether this call made the change: true for the outer suspension, false
    // for one made while timers are already suspended. The same value goes back to restoreTimers.
    suspendTimers(saved);
    EXPECT_TRUE(saved);
    std::this_thread::sleep_for(60ms);
    // The due timer counts as dispatched although its callback is held back, so the event is used
    // up and not kept for later.
    EXPECT_EQ(dispatchThreadTimers(), 1);
    EXPECT_EQ(callback.calls, 0);

    // A nested suspension restores to "still suspended".
    bool inner = true;
    // inner starts as true, so the false checked below must have been written by the call.
    suspendTimers(inner);
    EXPECT_FALSE(inner);
    restoreTimers(inner);
    std::this_thread::sleep_for(60ms);
    // Read before the dispatch, so that the time measured from here is never shorter than the time
    // since the timer was last dispatched.
    const auto lastDispatch = Clock::now();
    dispatchThreadTimers();
    EXPECT_EQ(callback.calls, 0);

    restoreTimers(saved);
    // The dropped event is not delivered late: the timer fires at its next period, a period
    // after the last dispatch at the earliest. A thread held that long meanwhile (a loaded
    // machine) rightly finds the timer due.
    const int32_t calls = dispatchThreadTimers();
    // Read after the dispatch, which makes the check strict: with less than 50 ms over the whole
    // stretch no new period can have ended. After a stall of 70 ms, say, a call is allowed and
    // nothing is checked.
    if (Clock::now() - lastDispatch < 50ms) {
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(callback.calls, 0);
    }
    ASSERT_TRUE(dispatchUntil([&] { return callback.calls >= 1; }));
}

TEST(Timer, CallbackMayStopItsOwnTimer)
{
    CountingCallback stopping, other;
    stopping.action = [](Timer* timer) { timer->stop(); };
    IPtr<Timer> first = IPtr<Timer>::adopt(Timer::create(&stopping, 10));
    IPtr<Timer> second = IPtr<Timer>::adopt(Timer::create(&other, 10));
    // Two calls of the other timer give the stopped one time for a second period, and show that
    // dispatching survives an entry leaving the list from within a callback.
    ASSERT_TRUE(dispatchUntil([&] { return stopping.calls >= 1 && other.calls >= 2; }));
    EXPECT_EQ(stopping.calls, 1);
    EXPECT_FALSE(platformTimer(first)->isRunning());
}

TEST(Timer, CallbackMayReleaseItsOwnTimer)
{
    CountingCallback callback;
    Timer* timer = Timer::create(&callback, 10);
    ASSERT_NE(timer, nullptr);
    // Gives up the only reference from inside the timer's own call. Neither the action nor the
    // test may touch the timer after this.
    callback.action = [](Timer* own) { own->release(); };
    ASSERT_TRUE(dispatchUntil([&] { return callback.calls >= 1; }));
    EXPECT_EQ(WinPlatformTimer::getTimerList(), nullptr);
    std::this_thread::sleep_for(20ms);
    dispatchThreadTimers();
    EXPECT_EQ(callback.calls, 1);
}

TEST(Timer, CallbackInANestedLoopIsNotCalledAgainUnderItselfWhileOtherTimersFire)
{
    // The first call runs a nested message loop, as an alert or modal dialog opened from a
    // timer's handler does, until the other timer has fired several times.
    CountingCallback nesting, other;
    // depth is the number of calls in progress and deepest its highest value; 2 would mean that
    // the callback was entered again under itself.
    int32_t depth = 0;
    int32_t deepest = 0;
    nesting.action = [&](Timer*) {
        ++depth;
        deepest = std::max(deepest, depth);
        // Only the first call nests. Later ones return at once, so the test can go on to see the
        // timer fire normally.
        if (nesting.calls == 1) {
            // Five periods of the other timer are also about five periods of this one, so it falls
            // due repeatedly while its own call is still open.
            EXPECT_TRUE(dispatchUntil([&] { return other.calls >= 5; }));
        }
        --depth;
    };
    IPtr<Timer> first = IPtr<Timer>::adopt(Timer::create(&nesting, 10));
    IPtr<Timer> second = IPtr<Timer>::adopt(Timer::create(&other, 10));
    ASSERT_TRUE(dispatchUntil([&] { return nesting.calls >= 1 && depth == 0; }));
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(nesting.calls, 1);
    // Once the call has returned the timer goes on at its period.
    ASSERT_TRUE(dispatchUntil([&] { return nesting.calls >= 2; }));
    EXPECT_EQ(deepest, 1);
    EXPECT_TRUE(platformTimer(first)->isRunning());
}

TEST(Timer, CallbackMayReleaseItsOwnTimerInsideANestedLoop)
{
    CountingCallback callback, other;
    Timer* timer = Timer::create(&callback, 10);
    ASSERT_NE(timer, nullptr);
    IPtr<Timer> second = IPtr<Timer>::adopt(Timer::create(&other, 10));
    callback.action = [&](Timer* own) {
        // The test's only reference goes before the nested loop starts, so the loop dispatches
        // while the outer dispatch is still inside this timer's callback.
        own->release();
        EXPECT_TRUE(dispatchUntil([&] { return other.calls >= 3; }));
    };
    ASSERT_TRUE(dispatchUntil([&] { return callback.calls >= 1; }));
    EXPECT_EQ(WinPlatformTimer::getTimerList()->total(), 1);
    std::this_thread::sleep_for(20ms);
    dispatchThreadTimers();
    EXPECT_EQ(callback.calls, 1);
}

TEST(Timer, ACallbackThatThrowsIsCalledAgainAtItsNextPeriod)
{
    // The message loop reports an exception out of a handler and goes on dispatching.
    CountingCallback callback;
    callback.action = [&](Timer*) {
        if (callback.calls == 1)
            throw std::runtime_error("handler failed");
    };
    IPtr<Timer> timer = IPtr<Timer>::adopt(Timer::create(&callback, 10));
    ASSERT_TRUE(timer);
    bool thrown = false;
    const auto deadline = Clock::now() + 10s;
    // Dispatches by hand, since an exception would leave dispatchUntil and end the test. The catch
    // below plays the part of the message loop.
    while (callback.calls < 2 && Clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
        try {
            dispatchThreadTimers();
        } catch (const std::runtime_error&) {
            thrown = true;
        }
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(callback.calls, 2) << "the timer fell silent after the exception";
}

TEST(Timer, TimerWithoutCallbackRunsQuietly)
{
    IPtr<Timer> timer = IPtr<Timer>::adopt(Timer::create(nullptr, 10));
    ASSERT_TRUE(timer);
    std::this_thread::sleep_for(15ms);
    // The timer is counted as dispatched even with nobody to call.
    EXPECT_EQ(dispatchThreadTimers(), 1);
}

TEST(Timer, HasItsClassNames)
{
    IPtr<Timer> timer = IPtr<Timer>::adopt(Timer::create(nullptr, 100));
    EXPECT_STREQ(timer->className(), "WinPlatformTimer");
    EXPECT_TRUE(timer->isTypeOf("Timer"));
    EXPECT_TRUE(timer->isTypeOf("FObject"));
}

// A thread timer's procedure is a plain function that gets nothing but the id, so what it saw has
// to be kept in globals.
int32_t procedureCalls = 0;
uintptr_t lastProcedureId = 0;
void countingProcedure(uintptr_t id)
{
    ++procedureCalls;
    lastProcedureId = id;
}

TEST(ThreadTimer, ShortPeriodIsRaisedToTenMilliseconds)
{
    // Taken before the timer is set, so that the time held is never underestimated.
    const auto before = Clock::now();
    const uintptr_t id = setThreadTimer(0, &countingProcedure);
    ASSERT_NE(id, 0u);
    const int32_t delay = getThreadTimerDelay();
    // Ten milliseconds from the set, less the time a loaded machine held the thread since.
    const auto held = std::chrono::ceil<std::chrono::milliseconds>(Clock::now() - before).count();
    // The time held is rounded up: after 3.2 ms it is 4, and a delay down to 6 is accepted.
    EXPECT_GE(delay, 10 - held);
    EXPECT_LE(delay, 10);
    EXPECT_TRUE(killThreadTimer(id));
    EXPECT_FALSE(killThreadTimer(id));
    // Without a procedure no timer is set, and 0 is the id that says so.
    EXPECT_EQ(setThreadTimer(10, nullptr), 0u);
}

TEST(ThreadTimer, TimersBelongToTheThreadThatSetThem)
{
    procedureCalls = 0;
    uintptr_t foreign = 0;
    std::thread other([&] { foreign = setThreadTimer(10, &countingProcedure); });
    // The join makes the id written by the other thread readable here, and that thread has ended
    // before its timer is tried.
    other.join();
    ASSERT_NE(foreign, 0u);
    EXPECT_FALSE(killThreadTimer(foreign));
    const uintptr_t own = setThreadTimer(10, &countingProcedure);
    std::this_thread::sleep_for(20ms);
    // One call, not two: the timer of the other thread has the same period but is not dispatched
    // here.
    EXPECT_EQ(dispatchThreadTimers(), 1);
    EXPECT_EQ(lastProcedureId, own);
    EXPECT_EQ(procedureCalls, 1);
    // The timer repeats, so it is removed before the next test on this thread.
    killThreadTimer(own);
}

} // namespace
} // namespace vorn
