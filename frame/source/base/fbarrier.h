// Thread barriers: the blocking and the spinning barrier, the counter gate, the bounded spin
// they share and the monotonic nanosecond clock it measures with.
#pragma once

#include "base/flock.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vorn {

// The size of a processor cache line: state written by one thread and read by others in a
// tight loop keeps to a line of its own, so that unrelated writes do not move it between cores.
constexpr size_t kCacheLineBytes = 64;

// A monotonic time in nanoseconds; 0 when the system has no monotonic clock. Any thread.
int64_t getNanosecondClock();

// Spins with a processor pause while the flag is not 0. True as soon as it reads 0; false once
// limitMicroseconds have passed. A negative limit spins without end.
bool spinUntilZero(const std::atomic<int32_t>& flag, int32_t limitMicroseconds);

// Makes n threads wait for each other, cycle after cycle. The barrier alternates between two
// sets of state (phases) so that a thread leaving one cycle is not confused with one entering
// the next. The owner sets the count (and a block count) before the threads use the barrier and
// does not change it during a cycle; exactly n threads take part in each cycle.
class ThreadBarrier
{
public:
    // A count below 1 is taken as 1.
    explicit ThreadBarrier(int32_t count);
    ThreadBarrier(const ThreadBarrier&) = delete;
    ThreadBarrier& operator=(const ThreadBarrier&) = delete;
    virtual ~ThreadBarrier();

    // Only between cycles. A count below 1 is taken as 1.
    virtual void setCount(int32_t count);
    // Returns once all threads of the cycle have arrived. Exactly one thread of each cycle
    // answers true (the one that switched the phase, or for the counter gate the one that
    // reset it).
    virtual bool wait() = 0;

    int32_t getCount() const { return count_; }

protected:
    // Switches the phase from p to the other one; true for the one thread that did it.
    bool switchPhase(int32_t p);

    int32_t count_;
    std::atomic<int32_t> arrived_{0};
    std::atomic<int32_t> phase_{0};
    FSemaphore semaphores_[2];
};

// Every thread but the last sleeps on the phase's semaphore; the last one releases them.
class BlockingBarrier : public ThreadBarrier
{
public:
    explicit BlockingBarrier(int32_t count) : ThreadBarrier(count) {}

    bool wait() override;
};

// The state of the barriers that spin for a short, bounded time before they sleep: at audio
// block rates a sleep and wake-up costs more than the wait itself.
class SpinningBarrierBase : public ThreadBarrier
{
public:
    // blockCount: how many waiting threads of each cycle sleep at once instead of spinning.
    SpinningBarrierBase(int32_t count, int32_t blockCount);

    // Only between cycles.
    void setBlockCount(int32_t blockCount);
    int32_t getBlockCount() const { return blockCount_; }

    // The process-wide spin limit in microseconds: max(2, usable processors / 2) × 25, computed
    // when the first spinning barrier is made.
    static int32_t getSpinLimit();

protected:
    // release false: sleeps on the phase's semaphore; true: wakes the phase's recorded sleepers
    // and clears their count.
    void signal(int32_t phase, bool release);

    std::atomic<int32_t> remaining_[2];  // waiting threads not yet let through (inside the gate)
    std::atomic<int32_t> sleepers_[2];   // threads asleep on the phase's semaphore
    std::atomic<int32_t> gate_[2];       // 1 closed, 0 open; spinning threads wait for 0
    std::atomic<int32_t> blockQuota_[2]; // arriving threads that will still sleep at once
    int32_t blockCount_;
    int32_t spinLimit_;
};

// Waiting threads spin on a gate that the last thread opens; those whose spin runs out (and the
// first blockCount ones of each cycle) sleep and are woken by the last thread.
class SpinningBarrier : public SpinningBarrierBase
{
public:
    SpinningBarrier(int32_t count, int32_t blockCount = 0) : SpinningBarrierBase(count, blockCount) {}

    void setCount(int32_t count) override;
    bool wait() override;
};

// Lets n threads through once a shared progress counter has reached a threshold. The threads
// that wait are the ones that drive the counter: the gate is opened by the first thread that
// enters after the counter reached the threshold, so at least one thread must enter after the
// last increment. The opener wakes the sleeping threads but waits for none of them, nor for the
// spinning ones. The n-th thread to leave closes and resets the gate for the next cycle; the
// owner resets the counter itself between cycles, and no thread enters the next cycle before
// the n-th of the current one has left.
class CounterGate : public SpinningBarrierBase
{
public:
    CounterGate(int32_t count, int32_t blockCount = 0);
    ~CounterGate() override;

    // Only between cycles.
    void setCount(int32_t count) override;
    // Does nothing and answers false when the gate has no progress counter.
    bool wait() override;
    // Waits as wait does, at most the time given (negative: without limit); true once the thread
    // has passed. False when the limit ran out first, or without a progress counter: then the
    // thread has not arrived, and the gate cannot complete this cycle nor serve another.
    bool waitFor(int32_t milliseconds);
    // Clears the cycle's state; called by the n-th thread to leave.
    virtual void reset();

    // The shared counter, owned by the gate, written by the producers of the work; null when it
    // could not be allocated.
    std::atomic<int32_t>* getProgressCounter() const { return progress_ ? &progress_->value : nullptr; }
    // Only between cycles.
    void setThreshold(int32_t threshold) { threshold_.store(threshold); }
    int32_t getThreshold() const { return threshold_.load(); }

protected:
    enum class Passage
    {
        kPassed,
        kPassedLast, // passed and reset the gate
        kFailed,     // the limit ran out, or the gate has no counter
    };

    // The wait with a deadline on the nanosecond clock (negative: none).
    Passage pass(int64_t deadlineNs);
    // Sleeps for the opener's wake-up until the deadline; false when it ran out first and the
    // thread took its sleeper's place back.
    bool sleepUntil(int64_t deadlineNs);
    // Takes one sleeper's place back from the count; false when the opener took them all.
    bool takeBackSleeper();

    // The counter on a line of its own: the producers add to it while the waiting threads spin
    // on the gate, and the gates of neighbouring slots are reset and opened meanwhile.
    struct alignas(kCacheLineBytes) ProgressLine
    {
        std::atomic<int32_t> value{0};
    };

    std::atomic<int32_t> released_{0};
    std::atomic<int32_t> threshold_{0};
    ProgressLine* progress_;
};

} // namespace vorn
