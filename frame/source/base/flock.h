// Locks and events: ILock with FLock and FSpinLock, FScopedLock, FRwLock, FAutoEvent, FSemaphore
// and the atomic integer helpers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace vorn {

// Tells the processor that the caller spins, so a sibling hardware thread can run meanwhile.
inline void cpuPauseHint()
{
#if defined(__x86_64__) || defined(__i386__)
    // The compiler's builtin: the intrinsics header would add 60,000 lines to every file.
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

// The lock interface. Not deleted through this interface: the holder owns the concrete lock.
class ILock
{
public:
    virtual void lock() = 0;
    virtual void unlock() = 0;
    // True when the lock was taken without waiting.
    virtual bool tryLock() = 0;

protected:
    ~ILock() = default;
};

// A re-entrant lock: the owning thread may lock again and must unlock as often. Waits in the
// kernel, so never taken on a real-time thread.
class FLock final : public ILock
{
public:
    // The name is for the reader of the code only; it is not kept.
    explicit FLock(const char* name = "FLock") {}
    FLock(const FLock&) = delete;
    FLock& operator=(const FLock&) = delete;

    void lock() override { mutex_.lock(); }
    // Only the owning thread unlocks.
    void unlock() override { mutex_.unlock(); }
    bool tryLock() override { return mutex_.try_lock(); }

private:
    std::recursive_mutex mutex_;
};

// A busy-waiting lock for short sections on real-time threads: a waiter spins with a pause hint
// and does not wait in the kernel. Only a waiter that has spun for 2 ms, longer than a working graph
// holds any lock, sleeps 50 us between its spins from then on, so that a holder that lost its
// processor to spinning real-time waiters gets it back. Not re-entrant: locking it twice on one
// thread spins for ever. Any thread may unlock it.
class FSpinLock final : public ILock
{
public:
    explicit FSpinLock(const char* name = "FSpinLock") {}
    FSpinLock(const FSpinLock&) = delete;
    FSpinLock& operator=(const FSpinLock&) = delete;

    void lock() override;
    void unlock() override { flag_.store(0, std::memory_order_release); }
    bool tryLock() override;

private:
    std::atomic<int32_t> flag_{0};
};

// Holds a lock from construction to destruction; a null lock holds nothing.
class FScopedLock
{
public:
    explicit FScopedLock(ILock& lock) : lock_(&lock) { lock_->lock(); }
    explicit FScopedLock(ILock* lock) : lock_(lock)
    {
        if (lock_)
            lock_->lock();
    }
    FScopedLock(const FScopedLock&) = delete;
    FScopedLock& operator=(const FScopedLock&) = delete;
    ~FScopedLock()
    {
        if (lock_)
            lock_->unlock();
    }

private:
    ILock* lock_;
};

// A reader/writer lock that prefers readers: readers share it, a writer waits until no reader
// holds it and then keeps new readers out until unlockWrite. A steady stream of readers delays
// a writer. The writer may lock for writing again and may take read locks itself; a thread that
// holds a read lock must not ask for the write lock (it would wait for its own read lock).
class FRwLock
{
public:
    explicit FRwLock(const char* name = "FRwLock") {}
    FRwLock(const FRwLock&) = delete;
    FRwLock& operator=(const FRwLock&) = delete;

    // Always true here: the lock needs no system objects that could fail to exist.
    bool isValid() const { return true; }

    void lockRead();
    // An unlockRead without a matching lockRead is ignored.
    void unlockRead();
    void lockWrite();
    // Ignored when the calling thread does not hold the write lock.
    void unlockWrite();

private:
    bool heldByOtherWriter() const;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread::id writer_;
    int32_t writeDepth_ = 0;
    int32_t readers_ = 0;
};

// An auto-reset event, created not signalled: a signal releases one waiting thread, or the next
// one to wait when none is waiting. Waiting threads are released in order of arrival.
class FAutoEvent
{
public:
    static constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

    // The name is accepted for the callers' sake; events are not shared by name here.
    explicit FAutoEvent(const char* name = nullptr) {}
    FAutoEvent(const FAutoEvent&) = delete;
    FAutoEvent& operator=(const FAutoEvent&) = delete;

    void signal();
    // Releases one thread that is waiting already; without a waiting thread nothing happens.
    void signalOnce();
    void wait();
    // False only when the wait timed out; 0 tests without waiting, kWaitForever has no limit.
    bool waitFor(uint32_t milliseconds);
    void reset();

private:
    struct Waiter
    {
        Waiter* next = nullptr;
        bool released = false;
    };

    // Releases the first waiter; false when none waits. The mutex is held.
    bool releaseWaiter();
    void unlinkWaiter(Waiter& waiter);

    std::mutex mutex_;
    std::condition_variable released_;
    Waiter* firstWaiter_ = nullptr;
    Waiter* lastWaiter_ = nullptr;
    bool signalled_ = false;
};

// A counting semaphore with a maximum of 0x7FFFFFFF units. Neither wait nor release takes a lock:
// the count is an atomic word that waiting threads sleep on in the kernel, so that a real-time
// thread may release (and wake) a waiter without waiting for a thread that holds a lock.
class FSemaphore
{
public:
    static constexpr int32_t kMaximum = 0x7FFFFFFF;

    // An initial count below 0 makes the semaphore invalid.
    explicit FSemaphore(int32_t initialCount = 0);
    FSemaphore(const FSemaphore&) = delete;
    FSemaphore& operator=(const FSemaphore&) = delete;

    bool isValid() const { return valid_; }
    // True when a unit was taken; a negative time waits without limit. False on an invalid one.
    bool wait(int32_t milliseconds = -1);
    // Adds n units; false (and nothing added) for n < 1, on an invalid semaphore, or when the
    // count would pass the maximum.
    bool release(int32_t n = 1);

private:
    // Takes a unit when there is one.
    bool tryTake();

    std::atomic<int32_t> count_{0};
    // Threads between their look at the count and the end of their sleep: release makes the
    // system call that wakes them only when there are any.
    std::atomic<int32_t> sleepers_{0};
    bool valid_ = true;
};

// Atomic changes of a signed 32-bit counter (4-byte aligned), safe against any other thread
// using these helpers on it. Both answer the previous value; a null address answers 0.
int32_t atomicIncrement(int32_t* counter);
int32_t atomicDecrement(int32_t* counter);
// Stores value when the counter equals expected; true when it did. False for a null address.
bool compareAndSwap(int32_t* counter, int32_t expected, int32_t value);

} // namespace vorn
