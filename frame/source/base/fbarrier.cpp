// Thread barriers, the arrival gate, the bounded spin and the monotonic nanosecond clock.
#include "base/fbarrier.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>

namespace vorn {

namespace {

int32_t usableProcessors()
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) != 0)
        return 0;
    return CPU_COUNT(&mask);
}

int32_t atLeastOne(int32_t count) { return count < 1 ? 1 : count; }

} // namespace

int64_t getNanosecondClock()
{
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return 0;
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool spinUntilZero(const std::atomic<int32_t>& flag, int32_t limitMicroseconds)
{
    // The clock is read once per round of pauses, not after every one: a read costs as much as
    // several pauses and would delay the spinner's sight of the flag.
    constexpr uint32_t kPausesPerClockRead = 16;
    const int64_t start = getNanosecondClock();
    const int64_t end = start + int64_t(limitMicroseconds) * 1000;
    uint32_t pauses = 0;
    while (flag.load(std::memory_order_acquire) != 0) {
        if (limitMicroseconds >= 0 && ++pauses % kPausesPerClockRead == 0 && getNanosecondClock() > end)
            return flag.load(std::memory_order_acquire) == 0;
        cpuPauseHint();
    }
    return true;
}

// ThreadBarrier

ThreadBarrier::ThreadBarrier(int32_t count) : count_(atLeastOne(count)) {}

ThreadBarrier::~ThreadBarrier() = default;

void ThreadBarrier::setCount(int32_t count) { count_ = atLeastOne(count); }

bool ThreadBarrier::switchPhase(int32_t p)
{
    int32_t expected = p;
    return phase_.compare_exchange_strong(expected, 1 - p);
}

// BlockingBarrier

bool BlockingBarrier::wait()
{
    const int32_t p = phase_.load();
    const int32_t before = arrived_.fetch_add(1);
    if (before == count_ - 1) {
        arrived_.store(0);
        if (count_ > 1)
            semaphores_[p].release(count_ - 1);
    } else {
        semaphores_[p].wait(-1);
    }
    return switchPhase(p);
}

// SpinningBarrierBase

SpinningBarrierBase::SpinningBarrierBase(int32_t count, int32_t blockCount)
    : ThreadBarrier(count), blockCount_(blockCount), spinLimit_(getSpinLimit())
{
    for (int32_t p = 0; p < 2; ++p) {
        remaining_[p].store(count_ - 1);
        sleepers_[p].store(0);
        gate_[p].store(1);
        blockQuota_[p].store(blockCount);
    }
}

int32_t SpinningBarrierBase::getSpinLimit()
{
    static const int32_t limit = std::max(2, usableProcessors() / 2) * 25;
    return limit;
}

void SpinningBarrierBase::setBlockCount(int32_t blockCount)
{
    blockCount_ = blockCount;
    blockQuota_[0].store(blockCount);
    blockQuota_[1].store(blockCount);
}

void SpinningBarrierBase::signal(int32_t phase, bool release)
{
    if (!release) {
        semaphores_[phase].wait(-1);
        return;
    }
    const int32_t sleepers = sleepers_[phase].exchange(0);
    if (sleepers > 0)
        semaphores_[phase].release(sleepers);
}

// SpinningBarrier

void SpinningBarrier::setCount(int32_t count)
{
    ThreadBarrier::setCount(count);
    remaining_[0].store(count_ - 1);
    remaining_[1].store(count_ - 1);
}

bool SpinningBarrier::wait()
{
    const int32_t p = phase_.load();
    const int32_t before = arrived_.fetch_add(1);
    if (before < count_ - 1) {
        const bool sleepAtOnce = blockQuota_[p].fetch_sub(1) > 0;
        if (!sleepAtOnce && spinUntilZero(gate_[p], spinLimit_)) {
            remaining_[p].fetch_sub(1);
        } else {
            // Counted as sleeper before leaving the remaining count, so that the last thread,
            // which waits for that count to reach 0, sees every sleeper.
            sleepers_[p].fetch_add(1);
            remaining_[p].fetch_sub(1);
            signal(p, false);
        }
    } else {
        arrived_.store(0);
        gate_[p].store(0);
        spinUntilZero(remaining_[p], -1);
        gate_[p].store(1);
        remaining_[p].store(count_ - 1);
        blockQuota_[p].store(blockCount_);
        signal(p, true);
    }
    return switchPhase(p);
}

// CounterGate

CounterGate::CounterGate(int32_t count, int32_t blockCount)
    : SpinningBarrierBase(count, blockCount), progress_(new (std::nothrow) ProgressLine)
{
    remaining_[0].store(0);
}

CounterGate::~CounterGate() { delete progress_; }

void CounterGate::setCount(int32_t count) { ThreadBarrier::setCount(count); }

bool CounterGate::wait()
{
    if (!progress_)
        return false;
    while (progress_->value.load() < threshold_.load()) {
        const bool sleepAtOnce = blockQuota_[0].fetch_sub(1) > 0;
        if (!sleepAtOnce && spinUntilZero(gate_[0], spinLimit_))
            continue;
        // Joins the sleepers before it looks whether the gate was opened: an opener that has
        // not yet counted the sleepers counts this one. Once the gate is open, a place that is
        // still counted is taken back; when none is left, the opener has counted this thread
        // and its wake-up is on the way.
        sleepers_[0].fetch_add(1);
        if (released_.load() != 0 && takeBackSleeper())
            continue;
        signal(0, false);
    }

    // The opener does not wait for the spinning threads: they see the open gate on their own,
    // and the last thread to leave closes it again.
    int32_t expected = 0;
    if (released_.compare_exchange_strong(expected, 1)) {
        gate_[0].store(0);
        signal(0, true);
    }

    if (arrived_.fetch_add(1) + 1 == count_) {
        reset();
        return true;
    }
    return false;
}

bool CounterGate::takeBackSleeper()
{
    int32_t sleepers = sleepers_[0].load();
    while (sleepers > 0) {
        if (sleepers_[0].compare_exchange_weak(sleepers, sleepers - 1))
            return true;
    }
    return false;
}

void CounterGate::reset()
{
    arrived_.store(0);
    gate_[0].store(1);
    blockQuota_[0].store(blockCount_);
    released_.store(0);
}

// ArrivalGate

namespace {

constexpr uint64_t announcement(uint32_t cycle, int32_t work)
{
    return uint64_t(cycle) << 32 | uint32_t(work);
}

// How old a thread's line may grow before the thread renews it. Lines are then at most this
// many cycles behind, and the threads far fewer apart, so that every line's distance from a
// thread's cycle stays well within the signed 32 bits it is compared in.
constexpr uint32_t kRenewalCycles = 1u << 30;

uint32_t cycleOf(uint64_t announced) { return static_cast<uint32_t>(announced >> 32); }
int32_t workOf(uint64_t announced) { return static_cast<int32_t>(static_cast<uint32_t>(announced)); }

} // namespace

ArrivalGate::ArrivalGate(int32_t count, int32_t blockCount)
    : count_(atLeastOne(count)), blockCount_(blockCount), spinLimit_(SpinningBarrierBase::getSpinLimit()),
      lines_(new (std::nothrow) Line[static_cast<size_t>(count_)]),
      own_(new (std::nothrow) Own[static_cast<size_t>(count_)])
{
    if (!own_) {
        delete[] lines_;
        lines_ = nullptr;
    }
}

ArrivalGate::~ArrivalGate()
{
    delete[] lines_;
    delete[] own_;
}

bool ArrivalGate::isComplete(uint32_t cycle) const
{
    if (opened_.load() != 0)
        return true;
    int32_t work = 0;
    for (int32_t i = 0; i < count_; ++i) {
        const uint64_t announced = lines_[i].announced.load();
        // A thread in a later cycle has passed this one (numbers compared across the wrap).
        const auto ahead = static_cast<int32_t>(cycleOf(announced) - cycle);
        if (ahead > 0)
            return true;
        if (ahead == 0)
            work += workOf(announced);
    }
    return work >= threshold_;
}

uint32_t ArrivalGate::arriveWith(int32_t index, int32_t work)
{
    Own& own = own_[index];
    if (!own.inside)
        ++own.cycle;
    own.inside = false;
    // Sequentially consistent, as are the reads of the lines and the sleepers' count: of a
    // thread that announces and then looks for sleepers, and a sleeper that counts itself and
    // then looks at the announcements, at least one sees the other. The last announcement in
    // that order sees all the others.
    if (work > 0) {
        lines_[index].announced.store(announcement(own.cycle, work));
        own.lineCycle = own.cycle;
    } else {
        renewIfOld(index);
    }
    return own.cycle;
}

void ArrivalGate::renewIfOld(int32_t index)
{
    // Without work the line is left alone, off the waiters' cache lines, unless it has grown
    // old: renewed without work it cannot be read as a later cycle once the numbers wrap.
    Own& own = own_[index];
    const uint32_t age = own.cycle - own.lineCycle;
    if (age < kRenewalCycles)
        return;
    own.lineCycle = own.cycle - age % kRenewalCycles;
    lines_[index].announced.store(announcement(own.lineCycle, 0));
}

bool ArrivalGate::spinFor(uint32_t cycle, int32_t microseconds) const
{
    constexpr uint32_t kPausesPerClockRead = 16;
    const int64_t spinEnd = getNanosecondClock() + int64_t(microseconds) * 1000;
    for (uint32_t pauses = 1;; ++pauses) {
        cpuPauseHint();
        if (isComplete(cycle))
            return true;
        if (pauses % kPausesPerClockRead == 0 && getNanosecondClock() > spinEnd)
            return false;
    }
}

bool ArrivalGate::pass(int32_t index, int32_t work, int32_t milliseconds)
{
    if (!lines_ || index < 0 || index >= count_)
        return false;
    const uint32_t cycle = arriveWith(index, work);
    const int64_t deadline = milliseconds < 0 ? -1 : getNanosecondClock() + int64_t(milliseconds) * 1000 * 1000;
    const bool passed = isComplete(cycle) || (index < count_ - blockCount_ && spinFor(cycle, spinLimit_)) ||
                        sleepUntilComplete(cycle, deadline);
    if (!passed)
        return false;
    wakeSleepers();
    return true;
}

bool ArrivalGate::tryPass(int32_t index, int32_t work, int32_t spinMicroseconds)
{
    if (!lines_ || index < 0 || index >= count_)
        return false;
    const uint32_t cycle = arriveWith(index, work);
    const bool passed = isComplete(cycle) || (index < count_ - blockCount_ && spinFor(cycle, spinMicroseconds));
    if (!passed) {
        own_[index].inside = true;
        return false;
    }
    wakeSleepers();
    return true;
}

bool ArrivalGate::leave(int32_t index, int32_t work)
{
    if (!lines_ || index < 0 || index >= count_)
        return false;
    arriveWith(index, work);
    // Without a look at the other lines: a sleeper counts itself before it looks at them, so
    // either it sees this announcement or this sees its count; one woken before its cycle is
    // complete sleeps again.
    wakeSleepers();
    return true;
}

bool ArrivalGate::sleepUntilComplete(uint32_t cycle, int64_t deadlineNs)
{
    for (;;) {
        // The word is read before the thread counts itself a sleeper and looks at the cycle: a
        // waker that took the count moves the word on after, so the sleep below either sees the
        // new word and returns at once or is under way when the waker wakes every sleeper.
        const uint32_t word = wake_.word.load();
        wake_.sleepers.fetch_add(1);
        // A count left behind by a thread that did not sleep costs a later waker one system call
        // that wakes nobody; taking it back could take another sleeper's count instead.
        if (isComplete(cycle))
            return true;
        timespec left{};
        if (deadlineNs >= 0) {
            const int64_t ns = deadlineNs - getNanosecondClock();
            if (ns <= 0)
                return false;
            left.tv_sec = static_cast<time_t>(ns / 1000000000);
            left.tv_nsec = static_cast<long>(ns % 1000000000);
        }
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&wake_.word), FUTEX_WAIT_PRIVATE, word,
                deadlineNs >= 0 ? &left : nullptr, nullptr, 0);
        // Woken for another thread's cycle, by an opening, or at the deadline: looked at again.
        if (isComplete(cycle))
            return true;
    }
}

void ArrivalGate::wakeSleepers()
{
    if (wake_.sleepers.load() == 0 || wake_.sleepers.exchange(0) == 0)
        return;
    wake_.word.fetch_add(1);
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&wake_.word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

void ArrivalGate::open()
{
    opened_.store(1);
    wakeSleepers();
}

int32_t ArrivalGate::countWork() const
{
    if (!lines_)
        return 0;
    bool any = false;
    uint32_t latest = 0;
    int32_t work = 0;
    for (int32_t i = 0; i < count_; ++i) {
        const uint64_t announced = lines_[i].announced.load();
        // Lines never written and lines renewed without work hold no units.
        if (workOf(announced) == 0)
            continue;
        const uint32_t cycle = cycleOf(announced);
        if (!any || static_cast<int32_t>(cycle - latest) > 0) {
            any = true;
            latest = cycle;
            work = 0;
        }
        if (cycle == latest)
            work += workOf(announced);
    }
    return work;
}

void ArrivalGate::skipCycles(uint32_t cycles)
{
    if (!lines_)
        return;
    for (int32_t i = 0; i < count_; ++i)
        own_[i].cycle += cycles;
}

} // namespace vorn
