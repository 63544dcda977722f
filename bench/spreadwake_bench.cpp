// Benchmarks of waking the workers for a spread block: the driver opens a slot gate to workers
// asleep at it, each runs its share and arrives at the end gate, which the driver waits at, as
// the processing root's block does, and the root's own block over sleeping workers; against the
// same threads woken by one plain futex wake-all and joined by a counter, and against two
// std::barrier rounds.
#include "rootbench.h"

#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocessunit.h"

#include "base/fbarrier.h"
#include "base/flock.h"

#include <benchmark/benchmark.h>

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using Clock = std::chrono::steady_clock;

void pinCallingThread(int32_t processor)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(processor, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

// A thread's share of the block: one write to a line of its own.
struct alignas(kCacheLineBytes) Share
{
    std::atomic<int64_t> touched{0};

    void run() { touched.store(touched.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
};

// Threads pinned to processors 1 to n, each running the loop with its place until the crew ends;
// the share of place 0 is the driver's.
class Crew
{
public:
    explicit Crew(int32_t threads) : shares_(static_cast<size_t>(threads) + 1) {}
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;

    // Once the state the loop uses is ready.
    void start(const std::function<void(int32_t)>& loop)
    {
        for (int32_t i = 1; i < static_cast<int32_t>(shares_.size()); ++i) {
            threads_.emplace_back([loop, i] {
                pinCallingThread(i);
                loop(i);
            });
        }
    }

    void join()
    {
        for (std::thread& thread : threads_)
            thread.join();
    }
    Share& share(int32_t place) { return shares_[static_cast<size_t>(place)]; }

    std::atomic<bool> ending{false};

private:
    std::vector<Share> shares_;
    std::vector<std::thread> threads_;
};

// The root's way: a slot gate of threshold 1 that the driver leaves with its one unit, and an
// end gate that every thread arrives at with its unit, the workers without waiting.
class GateBlock
{
public:
    explicit GateBlock(int32_t workers)
        : slot_(workers + 1), end_(workers + 1), crew_(workers)
    {
        slot_.setThreshold(1);
        end_.setThreshold(workers + 1);
        crew_.start([this](int32_t place) { loop(place); });
    }
    GateBlock(const GateBlock&) = delete;
    GateBlock& operator=(const GateBlock&) = delete;
    ~GateBlock()
    {
        crew_.ending.store(true);
        slot_.open();
        crew_.join();
    }

    // One block; the time until the slot's gate was open and its sleepers woken goes to openNs.
    void run(double& openNs)
    {
        const auto start = Clock::now();
        slot_.leave(0, 1);
        openNs = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        crew_.share(0).run();
        end_.pass(0, 1);
    }

private:
    void loop(int32_t place)
    {
        for (;;) {
            slot_.pass(place, 0);
            if (crew_.ending.load())
                return;
            crew_.share(place).run();
            end_.leave(place, 1);
        }
    }

    ArrivalGate slot_;
    ArrivalGate end_;
    Crew crew_;
};

// Threads asleep on one futex word; the waker moves the word on and wakes them all with one
// system call, and each adds itself to a counter that the waker spins on.
class FutexBlock
{
public:
    explicit FutexBlock(int32_t workers)
        : workers_(workers), crew_(workers)
    {
        crew_.start([this](int32_t place) { loop(place); });
    }
    FutexBlock(const FutexBlock&) = delete;
    FutexBlock& operator=(const FutexBlock&) = delete;
    ~FutexBlock()
    {
        crew_.ending.store(true);
        wakeAll();
        crew_.join();
    }

    void run()
    {
        const int32_t target = done_.load() + workers_;
        wakeAll();
        crew_.share(0).run();
        while (done_.load() != target)
            cpuPauseHint();
    }

private:
    void loop(int32_t place)
    {
        uint32_t seen = 0;
        for (;;) {
            while (word_.load() == seen)
                syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word_), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
            seen = word_.load();
            if (crew_.ending.load())
                return;
            crew_.share(place).run();
            done_.fetch_add(1);
        }
    }

    void wakeAll()
    {
        word_.fetch_add(1);
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word_), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    }

    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
    alignas(kCacheLineBytes) std::atomic<uint32_t> word_{0};
    alignas(kCacheLineBytes) std::atomic<int32_t> done_{0};
    int32_t workers_;
    Crew crew_;
};

// Two rounds of std::barrier per block: the start and the end.
class StdBarrierBlock
{
public:
    explicit StdBarrierBlock(int32_t workers)
        : start_(workers + 1), end_(workers + 1), crew_(workers)
    {
        crew_.start([this](int32_t place) { loop(place); });
    }
    StdBarrierBlock(const StdBarrierBlock&) = delete;
    StdBarrierBlock& operator=(const StdBarrierBlock&) = delete;
    ~StdBarrierBlock()
    {
        crew_.ending.store(true);
        start_.arrive_and_wait();
        crew_.join();
    }

    void run()
    {
        start_.arrive_and_wait();
        crew_.share(0).run();
        end_.arrive_and_wait();
    }

private:
    void loop(int32_t place)
    {
        for (;;) {
            start_.arrive_and_wait();
            if (crew_.ending.load())
                return;
            crew_.share(place).run();
            end_.arrive_and_wait();
        }
    }

    std::barrier<> start_;
    std::barrier<> end_;
    Crew crew_;
};

double median(std::vector<double>& times)
{
    if (times.empty())
        return 0.0;
    const auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
    std::nth_element(times.begin(), middle, times.end());
    return *middle;
}

template <class Run>
double timed(Run&& run)
{
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// One block over that many workers, each way in turn, the driver thread asleep before each for
// longer than the gates' spin so that every block wakes sleeping workers. "ns" is the median
// time of the gates' block, "openNs" of its opening alone (the driver's waking of the workers),
// "refNs" of the futex wake-all and join, "barrierNs" of the two std::barrier rounds; "ratio" is
// ns / refNs.
void BM_SpreadBlockWakeAndJoin(benchmark::State& state)
{
    const auto workers = static_cast<int32_t>(state.range(0));
    pinCallingThread(0);
    GateBlock gates(workers);
    FutexBlock futex(workers);
    StdBarrierBlock barrier(workers);
    const auto asleep = std::chrono::microseconds(2 * SpinningBarrierBase::getSpinLimit() + 500);
    std::vector<double> gateNs;
    std::vector<double> openNs;
    std::vector<double> futexNs;
    std::vector<double> barrierNs;
    for (auto _ : state) {
        double opened = 0.0;
        std::this_thread::sleep_for(asleep);
        gateNs.push_back(timed([&] { gates.run(opened); }));
        openNs.push_back(opened);
        std::this_thread::sleep_for(asleep);
        futexNs.push_back(timed([&] { futex.run(); }));
        std::this_thread::sleep_for(asleep);
        barrierNs.push_back(timed([&] { barrier.run(); }));
    }
    const double ns = median(gateNs);
    const double reference = median(futexNs);
    state.counters["ns"] = ns;
    state.counters["openNs"] = median(openNs);
    state.counters["refNs"] = reference;
    state.counters["barrierNs"] = median(barrierNs);
    state.counters["ratio"] = reference > 0 ? ns / reference : 0;
}

BENCHMARK(BM_SpreadBlockWakeAndJoin)->Arg(1)->Arg(4)->Arg(14)->Iterations(300)->UseRealTime();

// A unit with next to no work: each thread's share of the root's block is one.
class TouchUnit : public VstProcessUnit
{
public:
    bool process() override
    {
        share_.run();
        return true;
    }

private:
    Share share_;
};

// The root's block of 64 frames spread over that many workers asleep at their slot gates, one
// unit for each thread, from the driver's call until every worker is back at the next slot,
// against the futex wake-all and join of as many threads, in turn, the driver thread asleep
// before each for longer than the slot gates' spin. "ns" and "refNs" are the median times,
// "ratio" their quotient.
void BM_RootSpreadBlockWakeAndJoin(benchmark::State& state)
{
    constexpr int32_t kFrames = 64;
    constexpr double kRate = 48000.0;
    const auto workers = static_cast<int32_t>(state.range(0));
    pinCallingThread(0);
    auto root = IPtr<bench::BenchRoot>::adopt(new bench::BenchRoot());
    root->setSampleRate(kRate);
    root->setBlockSize(kFrames, VstProcessRoot::computeRampFrames(kFrames, kRate));
    std::vector<IPtr<TouchUnit>> units;
    for (int32_t i = 0; i <= workers; ++i) {
        units.push_back(IPtr<TouchUnit>::adopt(new TouchUnit()));
        root->addChild(units.back());
    }
    bench::startOverThreads(*root, workers + 1, VstProcessRoot::BlockSpread::kAlways);
    FutexBlock futex(workers);
    const auto asleep = std::chrono::microseconds(2 * VstProcessRoot::computeSlotSpinMicroseconds(kFrames, kRate) + 500);
    std::vector<double> rootNs;
    std::vector<double> futexNs;
    int64_t position = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(asleep);
        rootNs.push_back(timed([&] { bench::runRootBlock(*root, position); }));
        std::this_thread::sleep_for(asleep);
        futexNs.push_back(timed([&] { futex.run(); }));
    }
    root->stopProcessing();
    const double ns = median(rootNs);
    const double reference = median(futexNs);
    state.counters["ns"] = ns;
    state.counters["refNs"] = reference;
    state.counters["ratio"] = reference > 0 ? ns / reference : 0;
}

BENCHMARK(BM_RootSpreadBlockWakeAndJoin)->Arg(1)->Arg(4)->Arg(14)->Iterations(300)->UseRealTime();

} // namespace
} // namespace vorn
