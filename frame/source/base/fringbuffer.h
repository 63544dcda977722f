// FRingBuffer and FDisposingRing: fixed rings of pointers between exactly one producer thread
// and one consumer thread, without a lock.
#pragma once

#include <atomic>
#include <cstdint>

namespace vorn {

// Holds at most capacity - 1 items. push belongs to the producer thread, pop/popOne/front to
// the consumer thread; after resize neither allocates nor locks, so both may be real-time.
class FRingBuffer
{
public:
    // Owns an array of capacity slots (none for 0).
    explicit FRingBuffer(int32_t capacity);
    // Uses the caller's array of capacity slots, which must outlive the ring; it cannot be resized.
    FRingBuffer(void** slots, int32_t capacity);
    FRingBuffer(const FRingBuffer&) = delete;
    FRingBuffer& operator=(const FRingBuffer&) = delete;
    virtual ~FRingBuffer();

    // Not thread-safe: replaces the array with an empty one of capacity slots. False when the
    // storage is the caller's or cannot be allocated (the ring then has no slots).
    bool resize(int32_t capacity);
    // False when full.
    bool push(void* item);
    // Copies up to n items out, oldest first; answers how many.
    int32_t pop(void** out, int32_t n);
    bool popOne(void*& item) { return pop(&item, 1) == 1; }
    // The slot at the read position (the oldest item when the ring is not empty); null
    // without slots.
    void** front();
    int32_t getCapacity() const { return capacity_; }
    bool isEmpty() const;

private:
    int32_t following(int32_t position) const { return position + 1 >= capacity_ ? 0 : position + 1; }

    void** items_ = nullptr;
    int32_t capacity_ = 0;
    std::atomic<int32_t> write_{0};
    std::atomic<int32_t> read_{0};
    bool ownsStorage_;
};

// A ring that hands the items still in it to a disposer when drained or destroyed.
class FDisposingRing : public FRingBuffer
{
public:
    using Disposer = void (*)(void* item);

    FDisposingRing(int32_t capacity, Disposer disposer) : FRingBuffer(capacity), disposer_(disposer) {}
    ~FDisposingRing() override { drain(); }

    // Consumer side: pops items one at a time into the disposer, until the ring is empty or a
    // null item was popped.
    void drain();

private:
    Disposer disposer_;
};

} // namespace vorn
