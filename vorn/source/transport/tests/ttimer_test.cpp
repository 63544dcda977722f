// Tests of TTimer and TClock, driven by a stepped timer source: tick sequences, start and stop,
// periods, idle ticks and the stamped tick time.
#include "transport/ttimer.h"

#include "collect/fmessage.h"
#include "transport/tclock.h"
#include "transport/tests/timersource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace vorn {
namespace {

using testing::SteppedTimerSource;

// A clock whose only work is to count its ticks, so a test can compare the count with the number
// of waits the source has let through.
class CountingClock : public TClock
{
public:
    // The period is in seconds. The source matters only when the clock makes its own timer in
    // start(); the tests that pass a timer leave it null.
    explicit CountingClock(double period, ITimerSource* source = nullptr) : TClock(period, false, source) {}
    void tick() override { ticks++; }
    // Atomic because the timer's thread adds to it while the test's thread reads it.
    std::atomic<int64_t> ticks{0};

protected:
    // Stops here, not just in the base class, since a tick arriving later would find the counter
    // and this tick() already gone. Being protected, the destructor keeps the clock off the stack
    // and leaves its end to the reference count.
    ~CountingClock() override { stop(); }
};

// Members are destroyed in reverse order, so the timer goes first, then the clock it ticks, and
// last the source its thread waits on.
struct TimerFixture : ::testing::Test
{
    SteppedTimerSource source;
    IPtr<CountingClock> clock = IPtr<CountingClock>::adopt(new CountingClock(0.01));
    IPtr<TTimer> timer = IPtr<TTimer>::adopt(new TTimer(clock.get(), 0.01, &source));

    // The source must be opened first: stop() waits for the thread to end, and a thread held in a
    // wait of the stepped source could not leave it.
    void stopTimer()
    {
        source.open();
        timer->stop();
    }
    void TearDown() override { stopTimer(); }
};

TEST_F(TimerFixture, TicksOncePerFinishedWait)
{
    ASSERT_TRUE(timer->start());
    // Once the first wait is entered, the thread is known to be held there. A tick follows a
    // finished wait, so none has happened yet.
    source.awaitWaits(1);
    EXPECT_EQ(clock->ticks.load(), 0);
    // 0.01 s is asked of the source as 10 ms.
    EXPECT_EQ(source.lastWait(), 10);
    source.step(3);
    // The fourth wait begins only after the third tick is done, so the count can be read without a
    // race. Waiting for one more than the steps given is the pattern throughout these tests.
    source.awaitWaits(4);
    EXPECT_EQ(clock->ticks.load(), 3);
    source.step(2);
    source.awaitWaits(6);
    EXPECT_EQ(clock->ticks.load(), 5);
}

TEST_F(TimerFixture, StartTwiceMakesOneThread)
{
    ASSERT_TRUE(timer->start());
    // Starting a running timer succeeds and changes nothing.
    ASSERT_TRUE(timer->start());
    source.step(4);
    source.awaitWaits(5);
    EXPECT_EQ(source.threadCount(), 1u);
    EXPECT_EQ(clock->ticks.load(), 4);
}

TEST_F(TimerFixture, NoTickAfterStopAlsoFromIdle)
{
    ASSERT_TRUE(timer->start());
    source.step(1);
    source.awaitWaits(2);
    stopTimer();
    EXPECT_FALSE(timer->isRunning());
    // Both counts are kept after the stop, so that a tick or a wait caused by the idle message
    // would show.
    const int64_t ticks = clock->ticks.load();
    const int64_t waits = source.waits();
    IPtr<FMessage> idle = IPtr<FMessage>::adopt(new FMessage("Idle"));
    EXPECT_EQ(timer->notify(idle.get()), 1);
    EXPECT_EQ(clock->ticks.load(), ticks);
    EXPECT_EQ(source.waits(), waits);
    // Stopping a stopped timer answers true, which also lets TearDown stop it once more.
    EXPECT_TRUE(timer->stop());
}

TEST_F(TimerFixture, IdleTicksTheCurrentTimerAndStampsTheTime)
{
    EXPECT_EQ(TTimer::current(), timer.get());
    ASSERT_TRUE(timer->start());
    // The thread is held in its first wait, so the tick counted below can only come from the idle
    // message.
    source.awaitWaits(1);
    source.setMilliseconds(5000.0);
    IPtr<FMessage> idle = IPtr<FMessage>::adopt(new FMessage("Idle"));
    EXPECT_EQ(timer->notify(idle.get()), 1);
    EXPECT_EQ(clock->ticks.load(), 1);
    // The tick stamps the source's time in seconds: 5000 ms gives 5.0.
    EXPECT_DOUBLE_EQ(TTimer::getSystemTime(), 5.0);
    IPtr<FMessage> other = IPtr<FMessage>::adopt(new FMessage("Other"));
    // Another message is answered with 1 as well, but does not tick.
    EXPECT_EQ(timer->notify(other.get()), 1);
    EXPECT_EQ(clock->ticks.load(), 1);

    // The time is set before the step, so the tick on the thread stamps 7.0 as the idle tick
    // stamped 5.0.
    source.setMilliseconds(7000.0);
    source.step(1);
    source.awaitWaits(2);
    EXPECT_DOUBLE_EQ(TTimer::getSystemTime(), 7.0);
}

TEST_F(TimerFixture, ADestroyedTimerIsNoLongerCurrent)
{
    {
        IPtr<TTimer> newer = IPtr<TTimer>::adopt(new TTimer(clock.get(), 0.01, &source));
        EXPECT_EQ(TTimer::current(), newer.get());
    }
    // The newest timer becomes the current one. When it goes, the place stays empty and does not
    // fall back to the fixture's timer.
    EXPECT_EQ(TTimer::current(), nullptr);
}

TEST_F(TimerFixture, PeriodsBelowAMillisecondWaitZero)
{
    struct Case
    {
        double period;
        int32_t waitMs;
    };
    // Milliseconds are cut, not rounded: 25.9 gives 25 and 0.5 gives 0. A negative period also
    // waits 0.
    for (const Case c : {Case{0.0005, 0}, Case{0.01, 10}, Case{0.0259, 25}, Case{-1.0, 0}}) {
        // A source for each case keeps lastWait() free of other timers, and being declared before
        // the timer it outlives it.
        SteppedTimerSource own;
        IPtr<TTimer> t = IPtr<TTimer>::adopt(new TTimer(clock.get(), c.period, &own));
        t->start();
        own.awaitWaits(1);
        EXPECT_EQ(own.lastWait(), c.waitMs) << c.period;
        own.open();
        t->stop();
    }
}

TEST_F(TimerFixture, SetPeriodWhileStoppedOnlyStoresIt)
{
    ASSERT_TRUE(timer->setPeriod(0.02));
    EXPECT_FALSE(timer->isRunning());
    EXPECT_EQ(source.waits(), 0);
    EXPECT_EQ(timer->getPeriod(), 0.02);
}

TEST_F(TimerFixture, SetPeriodWhileRunningRestartsWithTheNewPeriod)
{
    ASSERT_TRUE(timer->start());
    source.awaitWaits(1);
    // A base time other than zero makes it visible that the restart sets it back to 0.
    timer->setBaseTime(3.0);
    // setPeriod() ends the old thread before it starts the new one, so the source must be open by
    // then.
    source.open();
    ASSERT_TRUE(timer->setPeriod(0.04));
    EXPECT_TRUE(timer->isRunning());
    EXPECT_EQ(timer->getBaseTime(), 0.0);
    // The old thread has ended: every wait from now on is the new thread's.
    source.awaitWaits(source.waits() + 1);
    timer->stop();
    EXPECT_EQ(source.lastWait(), 40);
}

TEST_F(TimerFixture, CloneIsAStoppedCopy)
{
    timer->setBaseTime(2.5);
    // Setting the value already held answers false.
    EXPECT_FALSE(timer->setBaseTime(2.5));
    ASSERT_TRUE(timer->start());
    // The original is running, yet the copy takes over only clock and period, not the running
    // state.
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(timer->clone());
    TTimer& other = static_cast<TTimer&>(*copy);
    EXPECT_FALSE(other.isRunning());
    EXPECT_EQ(other.getClock(), clock.get());
    EXPECT_EQ(other.getPeriod(), 0.01);
}

TEST(TClock, StartMakesATimerWithTheClocksPeriod)
{
    SteppedTimerSource source;
    // The clock hands this source to the timer it makes in start(); until then it has no timer.
    IPtr<CountingClock> clock = IPtr<CountingClock>::adopt(new CountingClock(0.005, &source));
    EXPECT_EQ(clock->getTimer(), nullptr);
    ASSERT_TRUE(clock->start());
    ASSERT_NE(clock->getTimer(), nullptr);
    EXPECT_EQ(clock->getTimer()->getClock(), clock.get());
    source.step(2);
    source.awaitWaits(3);
    EXPECT_EQ(source.lastWait(), 5);
    EXPECT_EQ(clock->ticks.load(), 2);
    source.open();
    ASSERT_TRUE(clock->stop());
    EXPECT_FALSE(clock->getTimer()->isRunning());
}

TEST(TClock, UsesTheTimerItWasGiven)
{
    SteppedTimerSource source;
    // Made without a clock and with a period of 1 s, so that both must come from startWithTimer().
    IPtr<TTimer> timer = IPtr<TTimer>::adopt(new TTimer(nullptr, 1.0, &source));
    IPtr<CountingClock> clock = IPtr<CountingClock>::adopt(new CountingClock(0.002));
    ASSERT_TRUE(clock->startWithTimer(clock.get(), timer.get()));
    EXPECT_EQ(clock->getTimer(), timer.get());
    EXPECT_EQ(timer->getPeriod(), 0.002);
    // The new period restarts the thread: the old one must be able to leave its wait.
    source.awaitWaits(1);
    source.open();
    ASSERT_TRUE(clock->setInterval(0.003));
    EXPECT_EQ(timer->getPeriod(), 0.003);
    // The old thread has ended: every wait from now on is the new thread's.
    source.awaitWaits(source.waits() + 1);
    clock->stop();
    EXPECT_EQ(source.lastWait(), 3);
}

TEST(TClock, ChildClocksAreOrderedByPriority)
{
    // Higher priorities come first and equal ones keep the order they were added in, so 5, 3, 4, 4
    // gives the indexes 0, 2, 3, 1.
    const int32_t priorities[] = {5, 3, 4, 4};
    IPtr<CountingClock> root = IPtr<CountingClock>::adopt(new CountingClock(0.01));
    root->setPriority(10);
    std::vector<IPtr<CountingClock>> clocks;
    for (int32_t priority : priorities) {
        clocks.push_back(IPtr<CountingClock>::adopt(new CountingClock(0.01)));
        clocks.back()->setPriority(priority);
        ASSERT_TRUE(root->addChildClock(clocks.back().get()));
    }
    std::vector<TClock*> order;
    for (TClock* at = root->getNextClock(); at; at = at->getNextClock())
        order.push_back(at);
    const std::vector<TClock*> expected{clocks[0].get(), clocks[2].get(), clocks[3].get(), clocks[1].get()};
    EXPECT_EQ(order, expected);
    // Releasing the last reference takes the clock out of the chain, and its neighbours are
    // joined. The raw pointer to it in order must not be followed after this.
    clocks[2].reset();
    EXPECT_EQ(clocks[0]->getNextClock(), clocks[3].get());
}

TEST(TClock, TimeWithoutTimerIsZeroAndPeriodIsKeptInSeconds)
{
    IPtr<CountingClock> clock = IPtr<CountingClock>::adopt(new CountingClock(0.01));
    EXPECT_EQ(clock->getTime(), 0.0);
    // One frame at 25 fps is 1 / 25 = 0.04 s. The period is read back as seconds, not as frames.
    clock->setPeriod(TTime(kTime25, 0, 1.0));
    EXPECT_DOUBLE_EQ(clock->getInterval(), 0.04);
    TTime period;
    ASSERT_TRUE(clock->getPeriod(period));
    EXPECT_EQ(period.getKind(), kTimeSeconds);
    EXPECT_DOUBLE_EQ(period.getValue(), 0.04);
    // The false answer does not mean that nothing happened: the clock counts as running right
    // after it.
    EXPECT_FALSE(clock->setRunning(true));
    EXPECT_TRUE(clock->isRunning());
}

} // namespace
} // namespace vorn
