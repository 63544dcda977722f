// Thread barriers: the blocking and the spinning barrier, the counter gate, the arrival gate,
// the bounded spin they share and the monotonic nanosecond clock it measures with.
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
    // Clears the cycle's state; called by the n-th thread to leave.
    virtual void reset();

    // The shared counter, owned by the gate, written by the producers of the work; null when it
    // could not be allocated.
    std::atomic<int32_t>* getProgressCounter() const { return progress_ ? &progress_->value : nullptr; }
    // Only between cycles.
    void setThreshold(int32_t threshold) { threshold_.store(threshold); }
    int32_t getThreshold() const { return threshold_.load(); }

protected:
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

// Lets the threads of a cycle through once the work they count for it reaches the threshold. Thread
// i of the gate (0 to count - 1) announces its arrival, with the units of work it completed in the
// cycle, on a cache line of its own, and the waiters add the lines up: no line is written by two
// threads and nothing is reset between cycles. Each thread numbers its own cycles, so an
// announcement is told from an older one by its number; one from a later cycle means that thread
// has passed this one, which is then complete. A thread with no work announces nothing, except that
// it renews its line, without work, once the line is 2^30 of its cycles old: numbers 2^31 apart
// would no longer tell an older cycle from a later one. Waiting threads spin for the bounded time
// (the last blockCount indexes not at all) and then sleep on one word of the gate; any thread that
// finds its cycle complete, or leaves it, wakes every sleeper with one system call when there are
// any, and one woken for another cycle than its own sleeps again. A woken thread owes no wake-up to
// another. The waker that took the sleepers' count owes them theirs until it has moved the wake
// word on and made the call: should it lose its processor in between, the sleepers wait until it
// runs again, since any other waker meanwhile finds the count taken.
// Every thread of the count passes every cycle of its own in order (a thread that does work for
// a cycle arrives in it), and no thread arrives at cycle c + 1 before the cycle c is complete.
class ArrivalGate
{
public:
    // A count below 1 is taken as 1.
    explicit ArrivalGate(int32_t count, int32_t blockCount = 0);
    ArrivalGate(const ArrivalGate&) = delete;
    ArrivalGate& operator=(const ArrivalGate&) = delete;
    ~ArrivalGate();

    // False when the lines could not be allocated: then every pass answers false at once.
    bool isValid() const { return lines_ != nullptr; }
    int32_t getCount() const { return count_; }
    // Only between cycles.
    void setThreshold(int32_t threshold) { threshold_ = threshold; }
    int32_t getThreshold() const { return threshold_; }
    void setBlockCount(int32_t blockCount) { blockCount_ = blockCount; }
    int32_t getBlockCount() const { return blockCount_; }
    // How long a pass spins before it sleeps, in microseconds: the spinning barriers' limit
    // unless set; a negative one is taken as 0. Only between cycles.
    void setSpinLimit(int32_t microseconds) { spinLimit_ = microseconds < 0 ? 0 : microseconds; }
    int32_t getSpinLimit() const { return spinLimit_; }
    // Moves every thread's cycle number on by cycles and leaves the lines as they are: lets tests
    // reach the wrap of the numbers without running them. A thread renews an old line only when
    // it next arrives, so skips that add up to 2^31 cycles or more between two arrivals of a
    // thread leave a line that reads as a later cycle. Only between cycles.
    void skipCycles(uint32_t cycles);

    // Thread index arrives at its next cycle with the units of work it completed for it, and
    // waits until the cycle's work has reached the threshold or the gate was opened for good,
    // at most the time given (negative: without limit). True once it may go on. False when the
    // limit ran out first (its work still counts), for an index outside the count, or on an
    // invalid gate. Real-time threads: no allocation, and no lock: sleepers wait on the gate's
    // word in the kernel, which takes none.
    bool pass(int32_t index, int32_t work, int32_t milliseconds = -1);
    // Thread index arrives at its next cycle, or is still in the one it arrived at before, with
    // the units of work it has completed for it in all, and spins at most spinMicroseconds
    // (once only for the last blockCount indexes); it never sleeps. True once the cycle is
    // complete: the thread has passed it. False: the thread stays in the cycle, may complete
    // more work for it, and passes it with a later tryPass or pass that announces its new total;
    // also false for an index outside the count or on an invalid gate, where pass fails too.
    // Real-time threads: no allocation.
    bool tryPass(int32_t index, int32_t work, int32_t spinMicroseconds);
    // Thread index arrives at its next cycle, or the one a tryPass left it in, with the units of
    // work it has completed for it in all, and goes on at once: it has passed the cycle without
    // waiting for it to complete. For a thread that nothing after the cycle waits for; it still
    // arrives at its later cycles only once this one is complete. Wakes the sleepers, whose
    // cycle this arrival may have completed. False for an index outside the count or on an
    // invalid gate. Real-time threads: no allocation, no lock.
    bool leave(int32_t index, int32_t work);
    // Lets every waiting and every later thread through, for good. Any thread.
    void open();
    // The units announced for the latest cycle that a thread arrived at with work; 0 before
    // any, or none in the last 2^30 cycles. Any thread, between cycles.
    int32_t countWork() const;

private:
    // A thread's announcement: its cycle number in the upper half, its units in the lower.
    struct alignas(kCacheLineBytes) Line
    {
        std::atomic<uint64_t> announced{0};
    };
    // What only the thread itself reads and writes: the number of its current cycle, the cycle
    // its line was last written in, and whether a tryPass left it inside its current cycle.
    struct alignas(kCacheLineBytes) Own
    {
        uint32_t cycle = 0;
        uint32_t lineCycle = 0;
        bool inside = false;
    };
    // The thread's cycle, entering the next one unless it is inside one, with its work
    // announced.
    uint32_t arriveWith(int32_t index, int32_t work);
    // Rewrites the thread's line without work once it is 2^30 cycles old, as of the last cycle
    // a renewal every 2^30 cycles would have rewritten it in.
    void renewIfOld(int32_t index);
    // Spins until the cycle is complete, at most the time given; true when it is. The caller has
    // looked once already, so the spin begins with a pause.
    bool spinFor(uint32_t cycle, int32_t microseconds) const;
    // Whether the cycle of that number is complete.
    bool isComplete(uint32_t cycle) const;
    // Sleeps on the wake word until the cycle is complete (true) or the deadline (negative:
    // none) has passed (false).
    bool sleepUntilComplete(uint32_t cycle, int64_t deadlineNs);
    // Wakes every sleeper with one system call, when any counted itself since the last wake.
    void wakeSleepers();

    // What the sleepers and their wakers share: the word the sleepers wait on, which every wake
    // moves on, and how many counted themselves sleepers since the last wake.
    struct alignas(kCacheLineBytes) WakeLine
    {
        std::atomic<uint32_t> word{0};
        std::atomic<int32_t> sleepers{0};
    };
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "the kernel waits on the word itself");

    int32_t count_;
    int32_t blockCount_;
    int32_t threshold_ = 0;
    int32_t spinLimit_;
    Line* lines_;
    Own* own_;
    WakeLine wake_;
    alignas(kCacheLineBytes) std::atomic<int32_t> opened_{0};
};

} // namespace vorn
