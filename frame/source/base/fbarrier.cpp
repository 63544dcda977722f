// Thread barriers, the bounded spin and the monotonic nanosecond clock.
#include "base/fbarrier.h"

#include <sched.h>
#include <time.h>

#include <algorithm>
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
    return pass(-1) == Passage::kPassedLast;
}

bool CounterGate::waitFor(int32_t milliseconds)
{
    const int64_t deadline = milliseconds < 0 ? -1 : getNanosecondClock() + int64_t(milliseconds) * 1000 * 1000;
    return pass(deadline) != Passage::kFailed;
}

CounterGate::Passage CounterGate::pass(int64_t deadlineNs)
{
    if (!progress_)
        return Passage::kFailed;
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
        if (!sleepUntil(deadlineNs))
            return Passage::kFailed;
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
        return Passage::kPassedLast;
    }
    return Passage::kPassed;
}

bool CounterGate::sleepUntil(int64_t deadlineNs)
{
    if (deadlineNs < 0) {
        signal(0, false);
        return true;
    }
    const int64_t left = std::max<int64_t>(deadlineNs - getNanosecondClock(), 0);
    const auto milliseconds = static_cast<int32_t>(std::min<int64_t>((left + 999999) / 1000000, INT32_MAX));
    if (semaphores_[0].wait(milliseconds))
        return true;
    if (takeBackSleeper())
        return false;
    // The opener counted this thread after all: its wake-up is on the way.
    signal(0, false);
    return true;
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

} // namespace vorn
