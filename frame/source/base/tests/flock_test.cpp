// Tests of the locks, events, semaphores and atomic helpers, with real threads.
#include "base/flock.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using namespace std::chrono_literals;

// Long enough for a blocked thread to have got through if it were not blocked; the tests never
// depend on a thread being fast, only on a blocked one staying blocked.
constexpr auto kSettle = 30ms;

bool tryLockOnOtherThread(ILock& lock)
{
    bool taken = false;
    std::thread other([&] {
        taken = lock.tryLock();
        if (taken)
            lock.unlock();
    });
    other.join();
    return taken;
}

TEST(FLock, OwnerLocksAgainAndMustUnlockAsOften)
{
    FLock lock;
    lock.lock();
    EXPECT_TRUE(lock.tryLock());
    lock.lock();
    EXPECT_FALSE(tryLockOnOtherThread(lock));
    lock.unlock();
    lock.unlock();
    EXPECT_FALSE(tryLockOnOtherThread(lock));
    lock.unlock();
    EXPECT_TRUE(tryLockOnOtherThread(lock));
}

TEST(FSpinLock, TryLockOnTakenLockAnswersFalseAndAnyThreadMayUnlock)
{
    FSpinLock lock;
    EXPECT_TRUE(lock.tryLock());
    EXPECT_FALSE(lock.tryLock());
    EXPECT_FALSE(tryLockOnOtherThread(lock));
    std::thread([&] { lock.unlock(); }).join();
    EXPECT_TRUE(lock.tryLock());
    lock.unlock();
}

TEST(FSpinLock, LockWaitsUntilTheHolderUnlocks)
{
    FSpinLock lock;
    lock.lock();
    std::atomic<bool> entered{false};
    std::thread waiter([&] {
        lock.lock();
        entered = true;
        lock.unlock();
    });
    std::this_thread::sleep_for(kSettle);
    EXPECT_FALSE(entered);
    lock.unlock();
    waiter.join();
    EXPECT_TRUE(entered);
}

void pinCallingThread(int processor)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(processor, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

// The processors the process may run on; none when they cannot be told.
cpu_set_t allowedProcessors()
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    EXPECT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
    return mask;
}

// Makes the calling thread real-time where the system allows it, so that the machine's other
// threads cannot take its processor from it; where refused it stays as it was.
void tryRealTime()
{
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

// The voluntary context switches of the calling thread so far: each time it gave its processor
// up to wait.
long voluntarySwitches()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// A holder that keeps the lock for half a millisecond on another processor, as one held up by an
// interrupt may, costs its waiter no wait in the kernel: the waiter spins through it. A trial in
// which the machine's load stretched the wait past 2 ms, where a waiter may give its processor
// back, shows nothing and is not counted. Busy threads on the same processors can take the
// holder's processor inside its hold, trial after trial: the holder and the timed wait run
// real-time where the system allows it, and there are trials enough for a burst of load to pass.
// The waiter starts first, so that the real-time holder never keeps the main thread from starting
// it.
TEST(FSpinLock, AWaiterSpinsThroughAHoldOfHalfAMillisecondWithoutSleeping)
{
    const cpu_set_t mask = allowedProcessors();
    if (CPU_COUNT(&mask) < 2)
        GTEST_SKIP() << "needs two processors";
    int processors[2] = {-1, -1};
    for (int p = 0, found = 0; p < CPU_SETSIZE && found < 2; ++p) {
        if (CPU_ISSET(p, &mask))
            processors[found++] = p;
    }
    constexpr auto kHold = 500us;
    constexpr auto kGiveBackAfter = 2ms;
    int counted = 0;
    for (int trial = 0; trial < 100 && counted < 3; ++trial) {
        FSpinLock lock;
        std::atomic<bool> held{false};
        std::atomic<bool> waiting{false};
        long switches = 0;
        std::chrono::steady_clock::duration waited{};
        std::thread waiter([&] {
            pinCallingThread(processors[1]);
            while (!held)
                cpuPauseHint();
            tryRealTime();
            const long before = voluntarySwitches();
            const auto begin = std::chrono::steady_clock::now();
            waiting = true;
            lock.lock();
            waited = std::chrono::steady_clock::now() - begin;
            switches = voluntarySwitches() - before;
            lock.unlock();
        });
        std::thread holder([&] {
            pinCallingThread(processors[0]);
            tryRealTime();
            lock.lock();
            held = true;
            while (!waiting)
                cpuPauseHint();
            const auto end = std::chrono::steady_clock::now() + kHold;
            while (std::chrono::steady_clock::now() < end)
                cpuPauseHint();
            lock.unlock();
        });
        waiter.join();
        holder.join();
        ASSERT_GE(waited, kHold);
        if (waited >= kGiveBackAfter)
            continue;
        ++counted;
        EXPECT_EQ(switches, 0) << "trial " << trial << ", waited "
                               << std::chrono::duration_cast<std::chrono::microseconds>(waited).count() << " us";
    }
    EXPECT_GT(counted, 0) << "no trial's wait stayed under the give-back bound";
}

// A holder that lost its processor to a real-time waiter spinning on that processor gets it
// back: the waiter gives the processor up after a bounded spin. The system's real-time limit, where
// one is set, hands an ordinary thread the processor only after most of a second; the holder has
// to be through well before. Needs two processors and the right to make a thread real-time.
TEST(FSpinLock, ARealTimeWaiterGivesItsProcessorBackToTheHolderThatLostIt)
{
    const cpu_set_t mask = allowedProcessors();
    if (CPU_COUNT(&mask) < 2)
        GTEST_SKIP() << "needs two processors";
    int shared = CPU_SETSIZE - 1;
    while (!CPU_ISSET(shared, &mask))
        --shared;
    FSpinLock lock;
    std::atomic<bool> held{false};
    std::atomic<bool> spinning{false};
    std::atomic<bool> refused{false};
    std::atomic<bool> entered{false};
    std::thread holder([&] {
        pinCallingThread(shared);
        lock.lock();
        held = true;
        while (!spinning)
            std::this_thread::yield();
        // The waiter spins on the processor meanwhile; the holder needs it back to unlock.
        std::this_thread::sleep_for(kSettle);
        lock.unlock();
    });
    while (!held)
        std::this_thread::yield();
    std::thread waiter([&] {
        pinCallingThread(shared);
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO);
        refused = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) != 0;
        spinning = true;
        if (refused)
            return;
        lock.lock();
        entered = true;
        lock.unlock();
    });
    const auto limit = std::chrono::steady_clock::now() + 500ms;
    while (!entered && !refused && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(1ms);
    const bool enteredInTime = entered;
    // A waiter that kept the holder off its processor gets the lock from here, so that it ends.
    if (!enteredInTime && !refused)
        lock.unlock();
    waiter.join();
    holder.join();
    if (refused)
        GTEST_SKIP() << "the system refuses real-time threads";
    EXPECT_TRUE(enteredInTime);
}

TEST(ILock, ConcurrentSectionsExcludeEachOther)
{
    FLock flock;
    FSpinLock spinLock;
    ILock* const locks[] = {&flock, &spinLock};
    for (ILock* lock : locks) {
        constexpr int kThreads = 8;
        constexpr int kRounds = 20000;
        int64_t counter = 0;
        int32_t inside = 0;
        bool overlapped = false;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < kRounds; ++i) {
                    FScopedLock guard(*lock);
                    if (++inside != 1)
                        overlapped = true;
                    ++counter;
                    --inside;
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(counter, int64_t(kThreads) * kRounds);
        EXPECT_FALSE(overlapped);
    }
}

TEST(FScopedLock, HoldsTheLockForItsLifetime)
{
    FLock lock;
    {
        FScopedLock guard(&lock);
        EXPECT_FALSE(tryLockOnOtherThread(lock));
    }
    EXPECT_TRUE(tryLockOnOtherThread(lock));
    FScopedLock nothing(static_cast<ILock*>(nullptr));
}

TEST(FRwLock, TwoReadersHoldItAtOnce)
{
    FRwLock lock;
    ASSERT_TRUE(lock.isValid());
    lock.lockRead();
    auto second = std::async(std::launch::async, [&] {
        lock.lockRead();
        lock.unlockRead();
    });
    EXPECT_EQ(second.wait_for(5s), std::future_status::ready);
    lock.unlockRead();
}

TEST(FRwLock, WriterWaitsUntilEveryReaderHasUnlocked)
{
    FRwLock lock;
    FAutoEvent firstRead, secondRead, releaseFirst, releaseSecond;
    std::thread reader1([&] {
        lock.lockRead();
        firstRead.signal();
        releaseFirst.wait();
        lock.unlockRead();
    });
    std::thread reader2([&] {
        lock.lockRead();
        secondRead.signal();
        releaseSecond.wait();
        lock.unlockRead();
    });
    firstRead.wait();
    secondRead.wait();

    std::atomic<bool> written{false};
    std::thread writer([&] {
        lock.lockWrite();
        written = true;
        lock.unlockWrite();
    });
    std::this_thread::sleep_for(kSettle);
    EXPECT_FALSE(written);
    releaseFirst.signal();
    reader1.join();
    std::this_thread::sleep_for(kSettle);
    EXPECT_FALSE(written);
    releaseSecond.signal();
    reader2.join();
    writer.join();
    EXPECT_TRUE(written);
}

TEST(FRwLock, ReadersWaitWhileAWriterHoldsIt)
{
    FRwLock lock;
    lock.lockWrite();
    std::atomic<bool> read{false};
    std::thread reader([&] {
        lock.lockRead();
        read = true;
        lock.unlockRead();
    });
    std::this_thread::sleep_for(kSettle);
    EXPECT_FALSE(read);
    lock.unlockWrite();
    reader.join();
    EXPECT_TRUE(read);
}

TEST(FRwLock, WriterMayLockAgainAndTakeReadLocks)
{
    FRwLock lock;
    lock.lockWrite();
    lock.lockWrite();
    lock.lockRead();
    lock.unlockRead();
    lock.unlockWrite();
    auto other = std::async(std::launch::async, [&] {
        lock.lockWrite();
        lock.unlockWrite();
    });
    EXPECT_EQ(other.wait_for(kSettle), std::future_status::timeout);
    lock.unlockWrite();
    EXPECT_EQ(other.wait_for(5s), std::future_status::ready);
}

TEST(FRwLock, UnmatchedUnlocksAreIgnored)
{
    FRwLock lock;
    lock.unlockRead();
    lock.lockRead();
    lock.unlockRead();
    lock.unlockRead();
    // The reader count did not go below zero: a writer gets in at once.
    auto writer = std::async(std::launch::async, [&] {
        lock.lockWrite();
        lock.unlockWrite();
    });
    EXPECT_EQ(writer.wait_for(5s), std::future_status::ready);

    // A thread that does not hold the write lock cannot release it.
    lock.lockWrite();
    std::thread([&] { lock.unlockWrite(); }).join();
    auto reader = std::async(std::launch::async, [&] {
        lock.lockRead();
        lock.unlockRead();
    });
    EXPECT_EQ(reader.wait_for(kSettle), std::future_status::timeout);
    lock.unlockWrite();
    EXPECT_EQ(reader.wait_for(5s), std::future_status::ready);
}

TEST(FRwLock, ReadersAndWritersNeverOverlapWithWriters)
{
    FRwLock lock;
    std::atomic<int32_t> readers{0};
    std::atomic<int32_t> writers{0};
    std::atomic<bool> violated{false};
    int64_t value = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 3000; ++i) {
                if ((i + t) % 4 == 0) {
                    lock.lockWrite();
                    if (writers.fetch_add(1) != 0 || readers.load() != 0)
                        violated = true;
                    ++value;
                    writers.fetch_sub(1);
                    lock.unlockWrite();
                } else {
                    lock.lockRead();
                    readers.fetch_add(1);
                    if (writers.load() != 0)
                        violated = true;
                    volatile int64_t seen = value;
                    (void)seen;
                    readers.fetch_sub(1);
                    lock.unlockRead();
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(violated);
    EXPECT_EQ(value, 6 * 3000 / 4);
}

TEST(FAutoEvent, WaitOnUnsetEventAnswersFalse)
{
    FAutoEvent event;
    EXPECT_FALSE(event.waitFor(0));
    EXPECT_FALSE(event.waitFor(20));
}

TEST(FAutoEvent, SignalReleasesTheFirstWaitAndResetsItself)
{
    FAutoEvent event;
    event.signal();
    event.signal();
    EXPECT_TRUE(event.waitFor(0));
    EXPECT_FALSE(event.waitFor(0));
    event.signal();
    event.wait();
    EXPECT_FALSE(event.waitFor(0));
}

TEST(FAutoEvent, ResetClearsASignal)
{
    FAutoEvent event("named");
    event.signal();
    event.reset();
    EXPECT_FALSE(event.waitFor(0));
}

TEST(FAutoEvent, EachSignalReleasesOneWaitingThread)
{
    FAutoEvent event;
    std::atomic<int32_t> started{0};
    std::atomic<int32_t> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            ++started;
            event.wait();
            ++released;
        });
    // A busy machine may start the threads late: two back-to-back signals before two of them
    // wait would leave one signal for both, and a waiter for ever.
    while (started < 3)
        std::this_thread::yield();
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(released, 0);
    event.signal();
    while (released < 1)
        std::this_thread::yield();
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(released, 1);
    event.signal();
    event.signal();
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(released, 3);
    EXPECT_FALSE(event.waitFor(0));
}

TEST(FAutoEvent, SignalOnceReleasesOnlyAWaitingThread)
{
    FAutoEvent event;
    event.signalOnce();
    EXPECT_FALSE(event.waitFor(0));

    std::atomic<bool> released{false};
    std::thread waiter([&] {
        event.wait();
        released = true;
    });
    // The pulse is lost until the waiter has begun to wait.
    while (!released) {
        event.signalOnce();
        std::this_thread::sleep_for(1ms);
    }
    waiter.join();
    EXPECT_FALSE(event.waitFor(0));
}

TEST(FAutoEvent, TimedOutWaiterDoesNotConsumeALaterSignal)
{
    FAutoEvent event;
    EXPECT_FALSE(event.waitFor(10));
    event.signal();
    EXPECT_TRUE(event.waitFor(0));
}

TEST(FAutoEvent, TimedWaitIsReleasedBySignalFromAnotherThread)
{
    for (uint32_t limit : {10000u, FAutoEvent::kWaitForever}) {
        FAutoEvent event;
        std::thread signaller([&] {
            std::this_thread::sleep_for(10ms);
            event.signal();
        });
        EXPECT_TRUE(event.waitFor(limit)) << limit;
        signaller.join();
        EXPECT_FALSE(event.waitFor(0));
    }
}

TEST(FSemaphore, InitialUnitsAreTakenThenWaitsTimeOut)
{
    FSemaphore semaphore(2);
    ASSERT_TRUE(semaphore.isValid());
    EXPECT_TRUE(semaphore.wait(0));
    EXPECT_TRUE(semaphore.wait(0));
    EXPECT_FALSE(semaphore.wait(0));
    EXPECT_FALSE(semaphore.wait(20));
}

TEST(FSemaphore, ReleaseOfNUnitsLetsNWaitersThrough)
{
    FSemaphore semaphore(0);
    std::atomic<int32_t> through{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            if (semaphore.wait(-1))
                ++through;
        });
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(through, 0);
    EXPECT_TRUE(semaphore.release(3));
    while (through < 3)
        std::this_thread::yield();
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(through, 3);
    EXPECT_TRUE(semaphore.release(1));
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(through, 4);
    EXPECT_FALSE(semaphore.wait(0));
}

TEST(FSemaphore, UnitsReleasedAndTakenByManyThreadsAtOnceAreEachTakenOnce)
{
    // Waiters that sleep, with and without a limit, against releasers of one and of two units:
    // no unit is lost (every waiter gets its share in time) and none is taken twice.
    constexpr int32_t kThreads = 4;
    constexpr int32_t kUnitsEach = 2000;
    FSemaphore semaphore(0);
    std::atomic<int32_t> taken{0};
    std::atomic<int32_t> timedOut{0};
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int32_t i = 0; i < kUnitsEach; ++i) {
                if (semaphore.wait(t % 2 == 0 ? -1 : 10000))
                    ++taken;
                else
                    ++timedOut;
            }
        });
        threads.emplace_back([&, t] {
            for (int32_t i = 0; i < kUnitsEach; i += t % 2 + 1)
                semaphore.release(t % 2 + 1);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(timedOut.load(), 0);
    EXPECT_EQ(taken.load(), kThreads * kUnitsEach);
    EXPECT_FALSE(semaphore.wait(0));
}

TEST(FSemaphore, RefusesBadCountsAndTheMaximum)
{
    FSemaphore invalid(-1);
    EXPECT_FALSE(invalid.isValid());
    EXPECT_FALSE(invalid.wait(0));
    EXPECT_FALSE(invalid.release(1));

    FSemaphore semaphore(FSemaphore::kMaximum - 1);
    EXPECT_FALSE(semaphore.release(0));
    EXPECT_FALSE(semaphore.release(-3));
    EXPECT_FALSE(semaphore.release(2));
    EXPECT_TRUE(semaphore.release(1));
    EXPECT_FALSE(semaphore.release(1));
    EXPECT_TRUE(semaphore.wait(0));
    EXPECT_TRUE(semaphore.release(1));
}

TEST(Atomics, IncrementAndDecrementAnswerThePreviousValue)
{
    int32_t counter = 5;
    EXPECT_EQ(atomicIncrement(&counter), 5);
    EXPECT_EQ(counter, 6);
    EXPECT_EQ(atomicDecrement(&counter), 6);
    EXPECT_EQ(atomicDecrement(&counter), 5);
    EXPECT_EQ(counter, 4);
    EXPECT_EQ(atomicIncrement(nullptr), 0);
    EXPECT_EQ(atomicDecrement(nullptr), 0);
}

TEST(Atomics, CompareAndSwapStoresOnlyOnMatch)
{
    struct Case
    {
        int32_t start, expected, value;
        bool swapped;
        int32_t after;
    };
    const Case cases[] = {
        {7, 7, 9, true, 9},
        {7, 8, 9, false, 7},
        {-1, -1, 0, true, 0},
        {0, 1, 1, false, 0},
    };
    for (const Case& c : cases) {
        int32_t counter = c.start;
        EXPECT_EQ(compareAndSwap(&counter, c.expected, c.value), c.swapped) << c.start << " " << c.expected;
        EXPECT_EQ(counter, c.after);
    }
    EXPECT_FALSE(compareAndSwap(nullptr, 0, 1));
}

TEST(Atomics, ConcurrentChangesAreNotLost)
{
    int32_t counter = 0;
    int32_t claims = 0;
    std::atomic<int32_t> winners{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                atomicIncrement(&counter);
                atomicIncrement(&counter);
                atomicDecrement(&counter);
            }
            if (compareAndSwap(&claims, 0, 1))
                ++winners;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 8 * 10000);
    EXPECT_EQ(winners, 1);
}

} // namespace
} // namespace vorn
