// Tests of the thread barriers: rounds with several real threads, who sleeps and who spins, the
// counter gate, the arrival gate's cycles, and the bounded spin.
#include "base/fbarrier.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using namespace std::chrono_literals;

// Exposes the barriers' state to the tests.
template <class Barrier>
class Probe : public Barrier
{
public:
    using Barrier::Barrier;
    int32_t phase() const { return this->phase_.load(); }
    int32_t arrived() const { return this->arrived_.load(); }
};

template <class Barrier>
class SpinningProbe : public Probe<Barrier>
{
public:
    using Probe<Barrier>::Probe;
    int32_t sleepers(int32_t p) const { return this->sleepers_[p].load(); }
    int32_t remaining(int32_t p) const { return this->remaining_[p].load(); }
    int32_t blockQuota(int32_t p) const { return this->blockQuota_[p].load(); }
    int32_t gate(int32_t p) const { return this->gate_[p].load(); }
    int32_t released() const;
    void setSpinLimit(int32_t microseconds) { this->spinLimit_ = microseconds; }
};

template <>
int32_t SpinningProbe<CounterGate>::released() const
{
    return released_.load();
}

// Polls until the condition holds; false after a generous deadline.
bool eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Runs rounds of the barrier on threads; after each wait every thread of the round must have
// arrived, and exactly one thread per round answers true.
void expectRounds(ThreadBarrier& barrier, int32_t threads, int32_t rounds)
{
    std::unique_ptr<std::atomic<int32_t>[]> arrivals(new std::atomic<int32_t>[rounds]());
    std::unique_ptr<std::atomic<int32_t>[]> firsts(new std::atomic<int32_t>[rounds]());
    std::atomic<int32_t> early{0};
    std::vector<std::thread> workers;
    for (int32_t t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int32_t r = 0; r < rounds; ++r) {
                arrivals[r].fetch_add(1);
                if (barrier.wait())
                    firsts[r].fetch_add(1);
                if (arrivals[r].load() != threads)
                    early.fetch_add(1);
            }
        });
    }
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(early.load(), 0);
    int32_t wrongFirsts = 0;
    for (int32_t r = 0; r < rounds; ++r)
        wrongFirsts += firsts[r].load() != 1;
    EXPECT_EQ(wrongFirsts, 0);
}

TEST(BlockingBarrier, ThreadsMeetInEveryRound)
{
    for (int32_t threads : {2, 3, 8}) {
        BlockingBarrier barrier(threads);
        expectRounds(barrier, threads, 300);
    }
}

TEST(SpinningBarrier, ThreadsMeetInEveryRoundWhateverTheBlockCount)
{
    struct Case
    {
        int32_t threads;
        int32_t blockCount;
    };
    // 24 threads oversubscribe small machines, so spins run out and threads sleep.
    const Case cases[] = {{2, 0}, {4, 0}, {4, 1}, {4, 3}, {8, 2}, {24, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, block count " << c.blockCount);
        SpinningBarrier barrier(c.threads, c.blockCount);
        expectRounds(barrier, c.threads, 300);
    }
}

TEST(BlockingBarrier, ThirdArrivalReleasesTheTwoWaitingAndSwitchesPhase)
{
    Probe<BlockingBarrier> barrier(3);
    std::atomic<int32_t> passed{0};
    std::atomic<int32_t> firsts{0};
    std::vector<std::thread> waiting;
    for (int32_t i = 0; i < 2; ++i) {
        waiting.emplace_back([&] {
            firsts += barrier.wait() ? 1 : 0;
            ++passed;
        });
    }
    ASSERT_TRUE(eventually([&] { return barrier.arrived() == 2; }));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(passed.load(), 0);
    EXPECT_EQ(barrier.phase(), 0);

    firsts += barrier.wait() ? 1 : 0;
    for (auto& thread : waiting)
        thread.join();
    EXPECT_EQ(passed.load(), 2);
    EXPECT_EQ(firsts.load(), 1);
    EXPECT_EQ(barrier.arrived(), 0);
    // The next cycle runs on the other phase.
    EXPECT_EQ(barrier.phase(), 1);
}

TEST(BlockingBarrier, SingleThreadPassesAtOnceAndAlternatesPhase)
{
    for (int32_t count : {1, 0, -3}) {
        Probe<BlockingBarrier> barrier(count);
        EXPECT_EQ(barrier.getCount(), 1);
        EXPECT_TRUE(barrier.wait());
        EXPECT_EQ(barrier.phase(), 1);
        EXPECT_TRUE(barrier.wait());
        EXPECT_EQ(barrier.phase(), 0);
    }
}

TEST(SpinningBarrier, WithBlockCountOneTheFirstArrivalSleepsAtOnce)
{
    SpinningProbe<SpinningBarrier> barrier(2, 1);
    for (int32_t cycle = 0; cycle < 2; ++cycle) {
        const int32_t p = barrier.phase();
        std::thread first([&] { barrier.wait(); });
        // The first arrival took the quota and sleeps without spinning.
        ASSERT_TRUE(eventually([&] { return barrier.sleepers(p) == 1; }));
        EXPECT_EQ(barrier.blockQuota(p), 0);
        EXPECT_EQ(barrier.remaining(p), 0);
        barrier.wait();
        first.join();
        EXPECT_EQ(barrier.sleepers(p), 0);
        EXPECT_EQ(barrier.blockQuota(p), 1);
        EXPECT_EQ(barrier.remaining(p), 1);
        EXPECT_EQ(barrier.gate(p), 1);
        EXPECT_EQ(barrier.phase(), 1 - p);
    }
}

TEST(SpinningBarrier, WaiterWhoseSpinRunsOutSleepsAndIsReleased)
{
    SpinningProbe<SpinningBarrier> barrier(2, 0);
    std::atomic<bool> passed{false};
    std::thread waiter([&] {
        barrier.wait();
        passed = true;
    });
    // Without quota the waiter spins first; the spin limit is well below the deadline.
    ASSERT_TRUE(eventually([&] { return barrier.sleepers(0) == 1; }));
    EXPECT_EQ(barrier.blockQuota(0), -1);
    EXPECT_FALSE(passed.load());
    barrier.wait();
    waiter.join();
    EXPECT_TRUE(passed.load());
    EXPECT_EQ(barrier.sleepers(0), 0);
    EXPECT_EQ(barrier.blockQuota(0), 0);
}

TEST(SpinningBarrier, SetCountPreparesBothPhases)
{
    SpinningProbe<SpinningBarrier> barrier(2, 0);
    barrier.setCount(5);
    EXPECT_EQ(barrier.remaining(0), 4);
    EXPECT_EQ(barrier.remaining(1), 4);
    barrier.setBlockCount(2);
    EXPECT_EQ(barrier.blockQuota(0), 2);
    EXPECT_EQ(barrier.blockQuota(1), 2);
    expectRounds(barrier, 5, 100);
}

TEST(SpinningBarrier, SpinLimitScalesWithTheUsableProcessors)
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
    const int32_t usable = CPU_COUNT(&mask);
    EXPECT_EQ(SpinningBarrierBase::getSpinLimit(), std::max(2, usable / 2) * 25);
}

// The gates of neighbouring slots are reset and counted by different threads at once: each
// counter starts a cache line of its own, and no two share one.
TEST(CounterGate, EachProgressCounterHasACacheLineOfItsOwn)
{
    std::vector<std::unique_ptr<CounterGate>> gates;
    for (int32_t i = 0; i < 8; ++i)
        gates.push_back(std::make_unique<CounterGate>(2));
    std::vector<uintptr_t> lines;
    for (const auto& gate : gates) {
        const auto address = reinterpret_cast<uintptr_t>(gate->getProgressCounter());
        ASSERT_NE(address, 0u);
        EXPECT_EQ(address % kCacheLineBytes, 0u);
        lines.push_back(address / kCacheLineBytes);
    }
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(std::adjacent_find(lines.begin(), lines.end()), lines.end());
}

TEST(CounterGate, CounterAtThresholdLetsEveryThreadThroughAndResets)
{
    SpinningProbe<CounterGate> gate(3, 0);
    ASSERT_NE(gate.getProgressCounter(), nullptr);
    gate.setThreshold(5);
    gate.getProgressCounter()->store(5);
    for (int32_t cycle = 0; cycle < 3; ++cycle) {
        std::atomic<int32_t> lasts{0};
        std::vector<std::thread> threads;
        for (int32_t i = 0; i < 3; ++i)
            threads.emplace_back([&] { lasts += gate.wait() ? 1 : 0; });
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(lasts.load(), 1);
        EXPECT_EQ(gate.arrived(), 0);
        EXPECT_EQ(gate.released(), 0);
        EXPECT_EQ(gate.remaining(0), 0);
        EXPECT_EQ(gate.blockQuota(0), 0);
    }
}

TEST(CounterGate, WaitersAreReleasedByTheThreadThatCompletesTheCounter)
{
    SpinningProbe<CounterGate> gate(3, 1);
    gate.setThreshold(1);
    std::atomic<int32_t> passed{0};
    std::atomic<int32_t> lasts{0};
    std::vector<std::thread> waiting;
    for (int32_t i = 0; i < 2; ++i) {
        waiting.emplace_back([&] {
            lasts += gate.wait() ? 1 : 0;
            ++passed;
        });
    }
    // One sleeps at once (quota 1), the other once its spin has run out.
    ASSERT_TRUE(eventually([&] { return gate.sleepers(0) == 2; }));
    EXPECT_EQ(passed.load(), 0);
    gate.getProgressCounter()->fetch_add(1);
    lasts += gate.wait() ? 1 : 0;
    for (auto& thread : waiting)
        thread.join();
    EXPECT_EQ(passed.load(), 2);
    EXPECT_EQ(lasts.load(), 1);
    EXPECT_EQ(gate.sleepers(0), 0);
    EXPECT_EQ(gate.arrived(), 0);
}

TEST(CounterGate, WorkersMeetOnceTheirWorkIsCountedRoundAfterRound)
{
    for (int32_t blockCount : {0, 1, 3}) {
        SCOPED_TRACE(blockCount);
        constexpr int32_t kThreads = 4;
        constexpr int32_t kRounds = 200;
        CounterGate gate(kThreads, blockCount);
        gate.setThreshold(kThreads * 3);
        std::atomic<int32_t>& progress = *gate.getProgressCounter();
        BlockingBarrier left(kThreads);
        BlockingBarrier reset(kThreads);
        std::atomic<int32_t> early{0};
        std::atomic<int32_t> lasts{0};
        std::vector<std::thread> workers;
        for (int32_t t = 0; t < kThreads; ++t) {
            workers.emplace_back([&] {
                for (int32_t r = 0; r < kRounds; ++r) {
                    for (int32_t piece = 0; piece < 3; ++piece)
                        progress.fetch_add(1);
                    lasts += gate.wait() ? 1 : 0;
                    if (progress.load() < kThreads * 3)
                        ++early;
                    // The owner's reset of the counter between cycles.
                    if (left.wait())
                        progress.store(0);
                    reset.wait();
                }
            });
        }
        for (auto& worker : workers)
            worker.join();
        EXPECT_EQ(early.load(), 0);
        EXPECT_EQ(lasts.load(), kRounds);
    }
}

// A thread that the system has taken off its processor, here held in a signal handler.
std::atomic<bool> heldInHandler{false};
std::atomic<bool> letGo{false};

void holdThread(int)
{
    heldInHandler.store(true);
    while (!letGo.load()) {
    }
}

TEST(CounterGate, TheOpenerDoesNotWaitForAThreadHeldWhileItSpins)
{
    struct sigaction hold = {};
    hold.sa_handler = holdThread;
    sigemptyset(&hold.sa_mask);
    struct sigaction previous = {};
    ASSERT_EQ(sigaction(SIGUSR1, &hold, &previous), 0);

    // The spinner spins for up to ten seconds rather than the barriers' few tens of microseconds,
    // which a loaded machine's delay of the signal outlasts, so that the signal finds it spinning.
    heldInHandler.store(false);
    letGo.store(false);
    SpinningProbe<CounterGate> gate(2, 0);
    gate.setThreshold(1);
    gate.setSpinLimit(10 * 1000 * 1000);
    std::atomic<int32_t> lasts{0};
    std::thread spinner([&] { lasts += gate.wait() ? 1 : 0; });
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (gate.blockQuota(0) >= 0 && std::chrono::steady_clock::now() < limit) {
    }
    EXPECT_LT(gate.blockQuota(0), 0);
    pthread_kill(spinner.native_handle(), SIGUSR1);
    EXPECT_TRUE(eventually([] { return heldInHandler.load(); }));
    EXPECT_EQ(gate.sleepers(0), 0) << "held while it spun";

    std::atomic<bool> opened{false};
    std::thread opener([&] {
        gate.getProgressCounter()->fetch_add(1);
        lasts += gate.wait() ? 1 : 0;
        opened.store(true);
    });
    const auto openLimit = std::chrono::steady_clock::now() + 2s;
    while (!opened.load() && std::chrono::steady_clock::now() < openLimit)
        std::this_thread::yield();
    const bool openedWhileHeld = opened.load();
    letGo.store(true);
    opener.join();
    spinner.join();
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_TRUE(openedWhileHeld);
    EXPECT_EQ(lasts.load(), 1);
    EXPECT_EQ(gate.arrived(), 0);
    EXPECT_EQ(gate.sleepers(0), 0);
    EXPECT_EQ(gate.gate(0), 1) << "closed again for the next cycle";
}

// Rounds of the arrival gate on real threads: in each round every thread does a share of the
// round's units (some none), counts them and passes; no thread may pass before every unit of
// its round is done, each passes each round once, and no wait may run out. A thread without
// units in a round may still be in it while the others pass the next.
struct ArrivalRun
{
    int32_t threads;
    int32_t blockCount;
    int32_t rounds;
    // A thread with more than one unit announces its first one with a short try, which cannot
    // pass, before it does the others (as a thief would) and passes with its total.
    bool tryFirst;
};

TEST(ArrivalGate, EveryThreadPassesEveryCycleOnceAndNoneBeforeItsWorkIsDone)
{
    // Twelve threads, half or all of which sleep at once.
    const ArrivalRun runs[] = {{2, 0, 4000, false}, {4, 0, 4000, false}, {4, 2, 1500, false},
                               {5, 5, 1000, false}, {12, 12, 400, false}, {12, 6, 400, true},
                               {2, 0, 3000, true},  {4, 0, 3000, true},   {4, 2, 1500, true}};
    for (const ArrivalRun& run : runs) {
        SCOPED_TRACE(::testing::Message() << run.threads << " threads, " << run.blockCount << " sleeping at once"
                                          << (run.tryFirst ? ", trying first" : ""));
        const int32_t units = run.threads * 2;
        ArrivalGate gate(run.threads, run.blockCount);
        ASSERT_TRUE(gate.isValid());
        gate.setThreshold(units);
        std::unique_ptr<std::atomic<int32_t>[]> done(new std::atomic<int32_t>[run.rounds]());
        std::unique_ptr<std::atomic<int32_t>[]> passes(new std::atomic<int32_t>[run.rounds]());
        std::atomic<int32_t> early{0};
        std::atomic<int32_t> ranOut{0};
        std::vector<std::thread> workers;
        for (int32_t t = 0; t < run.threads; ++t) {
            workers.emplace_back([&, t] {
                for (int32_t r = 0; r < run.rounds; ++r) {
                    // The round's units go to the threads in turn from a place that moves on
                    // with the round, so that the threads' shares differ from round to round.
                    int32_t mine = 0;
                    for (int32_t u = 0; u < units; ++u)
                        mine += (u * (r % 3 + 1) + r) % run.threads == t ? 1 : 0;
                    const int32_t first = run.tryFirst && mine > 1 ? 1 : mine;
                    done[r].fetch_add(first);
                    if (first < mine) {
                        if (gate.tryPass(t, first, (r + t) % 3)) {
                            early.fetch_add(1);
                            return;
                        }
                        done[r].fetch_add(mine - first);
                    }
                    if (!gate.pass(t, mine, 10000)) {
                        ranOut.fetch_add(1);
                        return;
                    }
                    if (done[r].load() != units)
                        early.fetch_add(1);
                    passes[r].fetch_add(1);
                }
            });
        }
        for (auto& worker : workers)
            worker.join();
        EXPECT_EQ(ranOut.load(), 0);
        EXPECT_EQ(early.load(), 0);
        int32_t wrongPasses = 0;
        for (int32_t r = 0; r < run.rounds; ++r)
            wrongPasses += passes[r].load() != run.threads;
        EXPECT_EQ(wrongPasses, 0);
        EXPECT_EQ(gate.countWork(), units) << "the last cycle's units";
    }
}

TEST(ArrivalGate, ATimedPassGivesUpAfterItsLimitAndItsWorkStillCounts)
{
    for (int32_t blockCount : {0, 2}) {
        SCOPED_TRACE(blockCount);
        ArrivalGate gate(2, blockCount);
        gate.setThreshold(3);
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_FALSE(gate.pass(0, 1, 40));
        EXPECT_GE(std::chrono::steady_clock::now() - begin, 40ms);
        EXPECT_EQ(gate.countWork(), 1);
        EXPECT_TRUE(gate.pass(1, 2, 0)) << "the first thread's unit and these two complete the cycle";
        EXPECT_EQ(gate.countWork(), 3);
    }
}

TEST(ArrivalGate, ASleeperIsWokenByTheArrivalThatCompletesItsCycle)
{
    ArrivalGate gate(3, 1);
    gate.setThreshold(2);
    std::atomic<bool> passed{false};
    // Place 2 is among the last blockCount places: it sleeps at once.
    std::thread sleeper([&] {
        EXPECT_TRUE(gate.pass(2, 0, 10000));
        passed.store(true);
    });
    EXPECT_TRUE(gate.pass(0, 1, 0) == false) << "one unit of two: the limit of 0 runs out";
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(passed.load());
    EXPECT_TRUE(gate.pass(1, 1, 10000));
    sleeper.join();
    EXPECT_TRUE(passed.load());
}

// The system's state of a thread of this process: 'R' while it runs or waits for a processor,
// 'S' while it sleeps.
char threadState(pid_t thread)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t end = line.rfind(')');
    return end == std::string::npos || end + 2 >= line.size() ? '?' : line[end + 2];
}

// One, a few or many threads asleep at the gate all wake, within their limit, when a leaving
// thread completes the cycle or the gate is opened.
TEST(ArrivalGate, EverySleeperWakesWhenTheCycleCompletesOrTheGateOpens)
{
    struct Case
    {
        int32_t sleepers;
        bool byOpening;
    };
    for (const Case run : {Case{1, false}, Case{1, true}, Case{4, false}, Case{14, false}, Case{14, true}}) {
        SCOPED_TRACE(::testing::Message() << run.sleepers << (run.byOpening ? " sleepers, opened" : " sleepers, completed"));
        ArrivalGate gate(run.sleepers + 1, run.sleepers + 1);
        gate.setThreshold(1);
        std::atomic<int32_t> passed{0};
        std::atomic<int32_t> ranOut{0};
        std::unique_ptr<std::atomic<pid_t>[]> tids(new std::atomic<pid_t>[run.sleepers]());
        std::vector<std::thread> sleepers;
        for (int32_t i = 0; i < run.sleepers; ++i) {
            sleepers.emplace_back([&, i] {
                tids[i].store(static_cast<pid_t>(gettid()));
                (gate.pass(i, 0, 10000) ? passed : ranOut).fetch_add(1);
            });
        }
        // Every one asleep at the gate before the cycle completes.
        EXPECT_TRUE(eventually([&] {
            for (int32_t i = 0; i < run.sleepers; ++i) {
                if (tids[i].load() == 0 || threadState(tids[i].load()) != 'S')
                    return false;
            }
            return true;
        }));
        EXPECT_EQ(passed.load(), 0);
        if (run.byOpening)
            gate.open();
        else
            EXPECT_TRUE(gate.leave(run.sleepers, 1));
        for (auto& sleeper : sleepers)
            sleeper.join();
        EXPECT_EQ(passed.load(), run.sleepers);
        EXPECT_EQ(ranOut.load(), 0);
    }
}

int32_t spreadRounds()
{
    const char* value = std::getenv("VORN_GATE_ROUNDS");
    const int32_t rounds = value ? std::atoi(value) : 0;
    return rounds > 0 ? rounds : 400;
}

// Blocks spread as the processing root spreads them: the opener publishes the block, leaves a
// slot gate of threshold 1 with its unit and waits at an end gate; each worker passes the slot
// gate, runs the block it finds published and arrives at the end gate without waiting. Every few
// blocks the opener pauses until the workers sleep at the slot gate; in between they spin, or
// have not arrived yet when it opens. A lost wake-up runs a pass out; a worker let through twice
// for one opening, or before it, finds the block before its own.
TEST(ArrivalGate, EveryWorkerOfAnyNumberPassesEachOpeningOnceAndRunsTheOpenedBlock)
{
    struct Case
    {
        int32_t workers;
        bool sleepAtOnce; // a spin limit of 0, else the barriers' limit
    };
    const Case cases[] = {{1, true}, {4, true}, {14, true}, {1, false}, {4, false}, {14, false}};
    const int32_t rounds = spreadRounds();
    for (const Case& run : cases) {
        SCOPED_TRACE(::testing::Message() << run.workers << " workers" << (run.sleepAtOnce ? ", sleeping at once" : ""));
        ArrivalGate slot(run.workers + 1);
        slot.setThreshold(1);
        if (run.sleepAtOnce)
            slot.setSpinLimit(0);
        ArrivalGate end(run.workers + 1);
        end.setThreshold(run.workers + 1);
        const auto asleep = std::chrono::microseconds(2 * slot.getSpinLimit() + 500);
        std::atomic<int32_t> published{-1};
        std::unique_ptr<std::atomic<int32_t>[]> ran(new std::atomic<int32_t>[rounds]());
        std::atomic<int32_t> stale{0};
        std::atomic<int32_t> ranOut{0};
        std::vector<std::thread> workers;
        for (int32_t w = 1; w <= run.workers; ++w) {
            workers.emplace_back([&, w] {
                for (int32_t r = 0; r < rounds; ++r) {
                    if (!slot.pass(w, 0, 10000)) {
                        ranOut.fetch_add(1);
                        return;
                    }
                    const int32_t block = published.load();
                    if (block != r)
                        stale.fetch_add(1);
                    else
                        ran[r].fetch_add(1);
                    end.leave(w, 1);
                }
            });
        }
        bool joined = true;
        for (int32_t r = 0; r < rounds && joined; ++r) {
            if (r % 8 == 0)
                std::this_thread::sleep_for(asleep);
            published.store(r);
            EXPECT_TRUE(slot.leave(0, 1));
            joined = end.pass(0, 1, 10000);
        }
        // Lets workers still waiting through, should a wake-up have been lost.
        if (!joined)
            slot.open();
        for (auto& worker : workers)
            worker.join();
        EXPECT_TRUE(joined);
        EXPECT_EQ(ranOut.load(), 0);
        EXPECT_EQ(stale.load(), 0);
        int32_t wrongRuns = 0;
        for (int32_t r = 0; r < rounds; ++r)
            wrongRuns += ran[r].load() != run.workers;
        EXPECT_EQ(wrongRuns, 0);
    }
}

TEST(ArrivalGate, AnOpenedGateLetsWaitingAndLaterThreadsThrough)
{
    ArrivalGate gate(2, 2);
    gate.setThreshold(1);
    std::atomic<int32_t> passed{0};
    std::thread waiter([&] {
        for (int32_t cycle = 0; cycle < 3; ++cycle)
            passed += gate.pass(1, 0, 10000) ? 1 : 0;
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(passed.load(), 0);
    gate.open();
    waiter.join();
    EXPECT_EQ(passed.load(), 3);
    EXPECT_TRUE(gate.pass(0, 0, 0));
}

TEST(ArrivalGate, ATryPassStaysInItsCycleUntilTheTotalsComplete)
{
    ArrivalGate gate(2);
    gate.setThreshold(3);
    EXPECT_FALSE(gate.tryPass(0, 1, 0));
    EXPECT_FALSE(gate.tryPass(0, 2, 0)) << "a new total of the same cycle, not a second arrival";
    EXPECT_EQ(gate.countWork(), 2);
    EXPECT_TRUE(gate.tryPass(1, 1, 0)) << "2 and 1 complete the cycle";
    EXPECT_TRUE(gate.pass(0, 2, 0)) << "the first thread passes the cycle it stayed in";
    // The next cycle counts anew.
    EXPECT_FALSE(gate.tryPass(0, 0, 0));
    EXPECT_TRUE(gate.pass(1, 3, 0));
    EXPECT_TRUE(gate.tryPass(0, 0, 0));
    EXPECT_EQ(gate.countWork(), 3);
    EXPECT_FALSE(gate.tryPass(2, 5, 0));
    EXPECT_FALSE(gate.tryPass(-1, 5, 0));
}

TEST(ArrivalGate, ALeavingThreadCountsItsWorkWithoutWaitingAndWakesTheSleeper)
{
    ArrivalGate gate(3, 1);
    gate.setThreshold(3);
    std::atomic<bool> passed{false};
    // Place 2 sleeps at once, until the units of the other two complete its cycle.
    std::thread sleeper([&] {
        EXPECT_TRUE(gate.pass(2, 0, 10000));
        passed.store(true);
    });
    EXPECT_FALSE(gate.tryPass(0, 1, 0));
    EXPECT_TRUE(gate.leave(0, 2)) << "the new total of the cycle it stayed in; the cycle is still open";
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(passed.load()) << "2 of 3 units";
    EXPECT_EQ(gate.countWork(), 2);
    EXPECT_TRUE(gate.leave(1, 1));
    sleeper.join();
    EXPECT_TRUE(passed.load()) << "the leaving arrival completed the sleeper's cycle";
    EXPECT_EQ(gate.countWork(), 3);
    // The next cycle: the units a leaving thread announced complete it for the others.
    EXPECT_TRUE(gate.leave(0, 3));
    EXPECT_TRUE(gate.pass(2, 0, 0));
    EXPECT_FALSE(gate.leave(3, 1));
    EXPECT_FALSE(gate.leave(-1, 1));
}

TEST(ArrivalGate, APassSpinsForTheSetLimitBeforeItSleeps)
{
    ArrivalGate gate(2);
    EXPECT_EQ(gate.getSpinLimit(), SpinningBarrierBase::getSpinLimit()) << "the barriers' limit unless set";
    gate.setSpinLimit(-5);
    EXPECT_EQ(gate.getSpinLimit(), 0);
    gate.setThreshold(1);
    // The barriers' limit runs out long before the look; a minute does not.
    for (const int32_t limit : {SpinningBarrierBase::getSpinLimit(), 60 * 1000 * 1000}) {
        SCOPED_TRACE(limit);
        gate.setSpinLimit(limit);
        std::atomic<pid_t> waiter{0};
        std::atomic<bool> passed{false};
        std::thread thread([&] {
            waiter.store(static_cast<pid_t>(gettid()));
            passed.store(gate.pass(1, 0, 10000));
        });
        ASSERT_TRUE(eventually([&] { return waiter.load() != 0; }));
        const bool spins = limit > 1000 * 1000;
        if (spins) {
            std::this_thread::sleep_for(50ms);
            EXPECT_EQ(threadState(waiter.load()), 'R') << "still spinning";
        } else {
            EXPECT_TRUE(eventually([&] { return threadState(waiter.load()) == 'S'; })) << "asleep";
        }
        EXPECT_FALSE(passed.load());
        EXPECT_TRUE(gate.leave(0, 1));
        thread.join();
        EXPECT_TRUE(passed.load());
    }
}

// Moves the gate on by cycles without work as a long run would: skips of fewer than 2^30 cycles,
// each followed by a cycle every thread arrives in, so that each renews its line when it is old.
void runIdleCycles(ArrivalGate& gate, uint32_t cycles)
{
    const int32_t threshold = gate.getThreshold();
    gate.setThreshold(0);
    while (cycles > 0) {
        const uint32_t skipped = std::min(cycles - 1, (1u << 30) - 1);
        gate.skipCycles(skipped);
        for (int32_t i = 0; i < gate.getCount(); ++i)
            EXPECT_TRUE(gate.pass(i, 0, 0));
        cycles -= skipped + 1;
    }
    gate.setThreshold(threshold);
}

// Thread 0 does each cycle's unit, thread 1 never has work: in every cycle, also once the cycle
// numbers have passed 2^31 or wrapped through 0, thread 1 stays in the cycle until thread 0 has
// done its unit. Skipping cycles stands in for the long runs that get there.
TEST(ArrivalGate, AThreadWithoutWorkWaitsForTheCycleAfterTheNumbersWrap)
{
    const struct
    {
        uint32_t skipped;
        bool idleThreadWorksFirst; // its line then holds an old cycle instead of none
    } cases[] = {{0, false},
                 {(1u << 31) - 3, false},
                 {(1u << 31) - 3, true},
                 {0xFFFFFFFDu, false},
                 {0xFFFFFFFDu, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.skipped << " cycles skipped"
                                          << (c.idleThreadWorksFirst ? ", after work" : ""));
        ArrivalGate gate(2);
        gate.setThreshold(1);
        if (c.idleThreadWorksFirst) {
            ASSERT_TRUE(gate.pass(1, 1, 0));
            ASSERT_TRUE(gate.pass(0, 0, 0));
        }
        runIdleCycles(gate, c.skipped);
        for (int32_t cycle = 0; cycle < 8; ++cycle) {
            SCOPED_TRACE(cycle);
            EXPECT_FALSE(gate.tryPass(1, 0, 0)) << "thread 0 has not done the cycle's unit";
            EXPECT_TRUE(gate.pass(0, 1, 0));
            EXPECT_TRUE(gate.tryPass(1, 0, 0));
            EXPECT_EQ(gate.countWork(), 1) << "the cycle's unit, also in the cycle numbered 0";
        }
        gate.setThreshold(2);
        EXPECT_FALSE(gate.tryPass(1, 0, 0));
        EXPECT_FALSE(gate.tryPass(0, 1, 0)) << "one unit of two";
        EXPECT_TRUE(gate.pass(0, 2, 0));
        EXPECT_TRUE(gate.tryPass(1, 0, 0));
        EXPECT_EQ(gate.countWork(), 2);
    }
}

// Thread 1 has no work; its line, never written, is 2^30 cycles old as it arrives at the second
// cycle after the first skip and is renewed then. The second skip leaves the line 2^30 + 2^29
// cycles behind: never renewed, it would be more than 2^31 behind and read as a later cycle.
TEST(ArrivalGate, AnIdleThreadRenewsItsLineWhenItArrivesAtIts2To30thCycle)
{
    ArrivalGate gate(2);
    gate.setThreshold(1);
    gate.skipCycles((1u << 30) - 1);
    for (int32_t cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        EXPECT_TRUE(gate.pass(0, 1, 0));
        EXPECT_TRUE(gate.tryPass(1, 0, 0));
    }
    gate.skipCycles((1u << 30) + (1u << 29));
    EXPECT_FALSE(gate.tryPass(1, 0, 0)) << "thread 0 has not done the cycle's unit";
    EXPECT_TRUE(gate.pass(0, 1, 0));
    EXPECT_TRUE(gate.tryPass(1, 0, 0));
}

// The units of a line renewed without work no longer count: thread 1 worked once, then neither
// thread works until thread 1's line is 2^30 cycles old.
TEST(ArrivalGate, CountWorkForgetsUnitsOnce2To30CyclesWentByWithoutWork)
{
    ArrivalGate gate(2);
    gate.setThreshold(0);
    ASSERT_TRUE(gate.pass(1, 1, 0));
    ASSERT_TRUE(gate.pass(0, 0, 0));
    ASSERT_EQ(gate.countWork(), 1);
    gate.skipCycles((1u << 30) - 2);
    const int32_t expected[] = {1, 0}; // after the line's 2^30 - 1st and its 2^30th cycle
    for (const int32_t work : expected) {
        EXPECT_TRUE(gate.pass(0, 0, 0));
        EXPECT_TRUE(gate.pass(1, 0, 0));
        EXPECT_EQ(gate.countWork(), work);
    }
}

TEST(ArrivalGate, APlaceOutsideTheCountDoesNotPass)
{
    ArrivalGate gate(2);
    gate.setThreshold(0);
    EXPECT_TRUE(gate.pass(1, 0));
    EXPECT_FALSE(gate.pass(2, 0));
    EXPECT_FALSE(gate.pass(-1, 0));
    EXPECT_EQ(ArrivalGate(0).getCount(), 1);
}

TEST(SpinUntilZero, AnswersTrueForAClearFlagAndFalseWhenTheLimitPasses)
{
    std::atomic<int32_t> flag{0};
    EXPECT_TRUE(spinUntilZero(flag, 0));
    flag = 1;
    EXPECT_FALSE(spinUntilZero(flag, 0));
    EXPECT_FALSE(spinUntilZero(flag, 200));
}

TEST(SpinUntilZero, NegativeLimitSpinsUntilAnotherThreadClearsTheFlag)
{
    std::atomic<int32_t> flag{1};
    std::thread clearer([&] {
        std::this_thread::sleep_for(20ms);
        flag = 0;
    });
    EXPECT_TRUE(spinUntilZero(flag, -1));
    clearer.join();
}

TEST(NanosecondClock, IsMonotonicAndCountsNanoseconds)
{
    const int64_t first = getNanosecondClock();
    std::this_thread::sleep_for(5ms);
    const int64_t second = getNanosecondClock();
    EXPECT_GT(first, 0);
    EXPECT_GE(second - first, 5000000);
}

} // namespace
} // namespace vorn
