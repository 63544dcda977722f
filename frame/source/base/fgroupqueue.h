// FGroupQueue: a fixed queue of items from several producer threads to one consumer thread,
// without a lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

namespace vorn {

// Holds at least capacity items (the capacity is rounded up to a power of two) and no fewer than
// kMinCapacity; a capacity above kMaxCapacity gets kMaxCapacity, and getCapacity answers what the
// queue holds: 0 when its slots could not be allocated, and then push and pop answer false. After
// the constructor nothing allocates or locks: push may be called from any number of threads at
// once, real-time ones included, and never waits; pop and isEmpty belong to one consumer thread at
// a time. An item is copied in and out whole, so a producer that must keep several values together
// pushes them as one item. A producer that has claimed a slot but not yet filled it holds back the
// items behind it until it has: pop answers false meanwhile rather than waiting. Every item has the
// position it took in the queue, counted from 0 up (wrapping after 2^32 items), which tells the
// order of items of different producers.
template <typename T>
class FGroupQueue
{
    static_assert(std::is_trivially_copyable_v<T>, "items are copied between threads as bytes");

public:
    static constexpr int32_t kMinCapacity = 2;
    // Positions and sequences are compared as signed 32-bit distances: a queue must stay well
    // below 2^31 slots.
    static constexpr int32_t kMaxCapacity = 1 << 30;

    explicit FGroupQueue(int32_t capacity)
    {
        int32_t size = kMinCapacity;
        while (size < capacity && size < kMaxCapacity)
            size <<= 1;
        slots_.reset(new (std::nothrow) Slot[static_cast<size_t>(size)]);
        if (!slots_)
            return;
        mask_ = static_cast<uint32_t>(size) - 1;
        for (uint32_t i = 0; i <= mask_; i++)
            slots_[i].sequence.store(i, std::memory_order_relaxed);
    }
    FGroupQueue(const FGroupQueue&) = delete;
    FGroupQueue& operator=(const FGroupQueue&) = delete;

    // Any thread. False, and nothing queued, when the queue is full; otherwise the item's position
    // goes to position when one is given.
    bool push(const T& item, uint32_t* position = nullptr)
    {
        if (!slots_)
            return false;
        uint32_t at = head_.load(std::memory_order_relaxed);
        for (;;) {
            Slot& slot = slots_[at & mask_];
            const uint32_t sequence = slot.sequence.load(std::memory_order_acquire);
            const int32_t lag = static_cast<int32_t>(sequence - at);
            if (lag == 0) {
                if (head_.compare_exchange_weak(at, at + 1, std::memory_order_relaxed)) {
                    slot.item = item;
                    slot.sequence.store(at + 1, std::memory_order_release);
                    if (position)
                        *position = at;
                    return true;
                }
            } else if (lag < 0) {
                return false;
            } else {
                at = head_.load(std::memory_order_relaxed);
            }
        }
    }

    // The consumer thread: the oldest item, removed, and its position when asked for; false when
    // there is none ready.
    bool pop(T& item, uint32_t* position = nullptr)
    {
        if (!slots_)
            return false;
        const uint32_t at = tail_.load(std::memory_order_relaxed);
        Slot& slot = slots_[at & mask_];
        if (slot.sequence.load(std::memory_order_acquire) != at + 1)
            return false;
        item = slot.item;
        if (position)
            *position = at;
        slot.sequence.store(at + mask_ + 1, std::memory_order_release);
        tail_.store(at + 1, std::memory_order_release);
        return true;
    }

    // Any thread, without waiting: false also while an item is claimed but not yet filled in.
    bool isEmpty() const
    {
        return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire);
    }

    int32_t getCapacity() const { return slots_ ? static_cast<int32_t>(mask_ + 1) : 0; }

private:
    struct Slot
    {
        std::atomic<uint32_t> sequence{0};
        T item{};
    };

    std::unique_ptr<Slot[]> slots_;
    uint32_t mask_ = 0;
    alignas(64) std::atomic<uint32_t> head_{0};
    alignas(64) std::atomic<uint32_t> tail_{0};
};

} // namespace vorn
