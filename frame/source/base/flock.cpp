// Locks and events.
#include "base/flock.h"

#include <chrono>

namespace vorn {

// FSpinLock

void FSpinLock::lock()
{
    for (;;) {
        // Spin on a plain read so that waiting threads do not fight over the cache line.
        while (flag_.load(std::memory_order_relaxed) == 1)
            cpuPauseHint();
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

FSemaphore::FSemaphore(int32_t initialCount)
{
    if (initialCount < 0)
        valid_ = false;
    else
        count_ = initialCount;
}

bool FSemaphore::wait(int32_t milliseconds)
{
    if (!valid_)
        return false;
    std::unique_lock<std::mutex> guard(mutex_);
    const auto hasUnit = [this] { return count_ > 0; };
    if (milliseconds < 0) {
        available_.wait(guard, hasUnit);
    } else {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        if (!available_.wait_until(guard, deadline, hasUnit))
            return false;
    }
    --count_;
    return true;
}

bool FSemaphore::release(int32_t n)
{
    if (!valid_ || n < 1)
        return false;
    std::lock_guard<std::mutex> guard(mutex_);
    if (count_ > kMaximum - n)
        return false;
    count_ += n;
    if (n == 1)
        available_.notify_one();
    else
        available_.notify_all();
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
