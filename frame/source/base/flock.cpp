// Locks and events.
#include "base/flock.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace vorn {

// FSpinLock

void FSpinLock::lock()
{
    // Pure spinning: a holder that runs releases within microseconds, and a real-time waiter
    // must not wait in the kernel. As a last resort only, a waiter that has spun for longer than
    // any block may take sleeps for a moment between spins: a holder that lost its processor to
    // real-time waiters that outnumber the processors they may use gets it back only once they
    // give it up. The clock is read every few hundred pauses, through the vDSO without a system
    // call where the system offers it, and first once the waiter has spun a while.
    constexpr uint32_t kPausesPerClockRead = 256;
    constexpr int64_t kGiveBackAfterNs = 2 * 1000 * 1000;
    constexpr timespec kSleep{0, 50 * 1000};
    int64_t firstReadNs = -1;
    for (uint32_t pauses = 0;;) {
        // Spin on a plain read so that waiting threads do not fight over the cache line.
        while (flag_.load(std::memory_order_relaxed) == 1) {
            cpuPauseHint();
            if (++pauses % kPausesPerClockRead != 0)
                continue;
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const int64_t nowNs = int64_t(now.tv_sec) * 1000 * 1000 * 1000 + now.tv_nsec;
            if (firstReadNs < 0)
                firstReadNs = nowNs;
            else if (nowNs - firstReadNs >= kGiveBackAfterNs)
                nanosleep(&kSleep, nullptr);
        }
        int32_t expected = 0;
        if (flag_.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
            return;
    }
}

bool FSpinLock::tryLock()
{
    int32_t expected = 0;
    return flag_.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
}

// FRwLock

bool FRwLock::heldByOtherWriter() const
{
    return writeDepth_ > 0 && writer_ != std::this_thread::get_id();
}

void FRwLock::lockRead()
{
    std::unique_lock<std::mutex> guard(mutex_);
    changed_.wait(guard, [this] { return !heldByOtherWriter(); });
    ++readers_;
}

void FRwLock::unlockRead()
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (readers_ == 0)
        return;
    if (--readers_ == 0)
        changed_.notify_all();
}

void FRwLock::lockWrite()
{
    std::unique_lock<std::mutex> guard(mutex_);
    // Both conditions at once: a waiting writer holds nothing, so arriving readers still get in.
    changed_.wait(guard, [this] { return !heldByOtherWriter() && readers_ == 0; });
    writer_ = std::this_thread::get_id();
    ++writeDepth_;
}

void FRwLock::unlockWrite()
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (writeDepth_ == 0 || writer_ != std::this_thread::get_id())
        return;
    if (--writeDepth_ == 0) {
        writer_ = std::thread::id();
        changed_.notify_all();
    }
}

// FAutoEvent

bool FAutoEvent::releaseWaiter()
{
    Waiter* waiter = firstWaiter_;
    if (!waiter)
        return false;
    unlinkWaiter(*waiter);
    waiter->released = true;
    // Waiters share one condition; each checks its own record.
    released_.notify_all();
    return true;
}

void FAutoEvent::unlinkWaiter(Waiter& waiter)
{
    Waiter* previous = nullptr;
    for (Waiter* w = firstWaiter_; w; previous = w, w = w->next) {
        if (w != &waiter)
            continue;
        if (previous)
            previous->next = w->next;
        else
            firstWaiter_ = w->next;
        if (lastWaiter_ == w)
            lastWaiter_ = previous;
        w->next = nullptr;
        return;
    }
}

void FAutoEvent::signal()
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (!releaseWaiter())
        signalled_ = true;
}

void FAutoEvent::signalOnce()
{
    std::lock_guard<std::mutex> guard(mutex_);
    releaseWaiter();
}

void FAutoEvent::wait()
{
    std::unique_lock<std::mutex> guard(mutex_);
    if (signalled_) {
        signalled_ = false;
        return;
    }
    Waiter self;
    if (lastWaiter_)
        lastWaiter_->next = &self;
    else
        firstWaiter_ = &self;
    lastWaiter_ = &self;
    released_.wait(guard, [&self] { return self.released; });
}

bool FAutoEvent::waitFor(uint32_t milliseconds)
{
    if (milliseconds == kWaitForever) {
        wait();
        return true;
    }
    std::unique_lock<std::mutex> guard(mutex_);
    if (signalled_) {
        signalled_ = false;
        return true;
    }
    if (milliseconds == 0)
        return false;
    Waiter self;
    if (lastWaiter_)
        lastWaiter_->next = &self;
    else
        firstWaiter_ = &self;
    lastWaiter_ = &self;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    if (released_.wait_until(guard, deadline, [&self] { return self.released; }))
        return true;
    unlinkWaiter(self);
    return false;
}

void FAutoEvent::reset()
{
    std::lock_guard<std::mutex> guard(mutex_);
    signalled_ = false;
}

// FSemaphore

// The kernel sleeps on the count's own word.
static_assert(std::atomic<int32_t>::is_always_lock_free && sizeof(std::atomic<int32_t>) == sizeof(int32_t));

FSemaphore::FSemaphore(int32_t initialCount)
{
    if (initialCount < 0)
        valid_ = false;
    else
        count_.store(initialCount);
}

bool FSemaphore::tryTake()
{
    int32_t count = count_.load();
    while (count > 0) {
        if (count_.compare_exchange_weak(count, count - 1))
            return true;
    }
    return false;
}

bool FSemaphore::wait(int32_t milliseconds)
{
    if (!valid_)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    for (;;) {
        if (tryTake())
            return true;
        timespec left{};
        if (milliseconds >= 0) {
            const auto remaining = deadline - std::chrono::steady_clock::now();
            if (remaining <= std::chrono::nanoseconds(0))
                return false;
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(remaining).count();
            left.tv_sec = static_cast<time_t>(ns / 1000000000);
            left.tv_nsec = static_cast<long>(ns % 1000000000);
        }
        // Counted before the kernel looks at the count, and a release counts its units before it
        // looks at the sleepers: either the kernel sees the units and does not sleep, or the
        // release sees this thread and wakes it.
        sleepers_.fetch_add(1);
        syscall(SYS_futex, reinterpret_cast<int32_t*>(&count_), FUTEX_WAIT_PRIVATE, 0, milliseconds >= 0 ? &left : nullptr,
                nullptr, 0);
        sleepers_.fetch_sub(1);
    }
}

bool FSemaphore::release(int32_t n)
{
    if (!valid_ || n < 1)
        return false;
    int32_t count = count_.load();
    do {
        if (count > kMaximum - n)
            return false;
    } while (!count_.compare_exchange_weak(count, count + n));
    if (sleepers_.load() > 0)
        syscall(SYS_futex, reinterpret_cast<int32_t*>(&count_), FUTEX_WAKE_PRIVATE, n, nullptr, nullptr, 0);
    return true;
}

// Atomic helpers

int32_t atomicIncrement(int32_t* counter)
{
    if (!counter)
        return 0;
    return std::atomic_ref<int32_t>(*counter).fetch_add(1, std::memory_order_acq_rel);
}

int32_t atomicDecrement(int32_t* counter)
{
    if (!counter)
        return 0;
    return std::atomic_ref<int32_t>(*counter).fetch_sub(1, std::memory_order_acq_rel);
}

bool compareAndSwap(int32_t* counter, int32_t expected, int32_t value)
{
    if (!counter)
        return false;
    return std::atomic_ref<int32_t>(*counter).compare_exchange_strong(expected, value, std::memory_order_acq_rel);
}

} // namespace vorn
