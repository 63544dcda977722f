// Rings of pointers between one producer and one consumer.
#include "base/fringbuffer.h"

#include <new>

namespace vorn {

FRingBuffer::FRingBuffer(int32_t capacity) : ownsStorage_(true) { resize(capacity); }

FRingBuffer::FRingBuffer(void** slots, int32_t capacity)
    : items_(slots), capacity_(slots && capacity > 0 ? capacity : 0), ownsStorage_(false)
{
}

FRingBuffer::~FRingBuffer()
{
    if (ownsStorage_)
        delete[] items_;
}

bool FRingBuffer::resize(int32_t capacity)
{
    if (!ownsStorage_)
        return false;
    delete[] items_;
    items_ = nullptr;
    capacity_ = 0;
    write_.store(0, std::memory_order_relaxed);
    read_.store(0, std::memory_order_relaxed);
    if (capacity <= 0)
        return capacity == 0;
    items_ = new (std::nothrow) void*[capacity]();
    if (!items_)
        return false;
    capacity_ = capacity;
    return true;
}

bool FRingBuffer::push(void* item)
{
    if (capacity_ == 0)
        return false;
    const int32_t write = write_.load(std::memory_order_relaxed);
    const int32_t next = following(write);
    if (next == read_.load(std::memory_order_acquire))
        return false;
    items_[write] = item;
    // Publishes the item: the consumer sees the slot filled once it sees the new position.
    write_.store(next, std::memory_order_release);
    return true;
}

int32_t FRingBuffer::pop(void** out, int32_t n)
{
    if (!out || capacity_ == 0)
        return 0;
    int32_t read = read_.load(std::memory_order_relaxed);
    const int32_t write = write_.load(std::memory_order_acquire);
    int32_t count = 0;
    while (count < n && read != write) {
        out[count++] = items_[read];
        read = following(read);
        // Frees the slot for the producer after each item, as soon as it has been copied.
        read_.store(read, std::memory_order_release);
    }
    return count;
}

void** FRingBuffer::front()
{
    return capacity_ == 0 ? nullptr : &items_[read_.load(std::memory_order_relaxed)];
}

bool FRingBuffer::isEmpty() const
{
    return read_.load(std::memory_order_acquire) == write_.load(std::memory_order_acquire);
}

void FDisposingRing::drain()
{
    void* item = nullptr;
    while (popOne(item) && item) {
        if (disposer_)
            disposer_(item);
    }
}

} // namespace vorn
