// TRingBuffer, a ring of samples with one writer thread and one reader thread and no lock.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

namespace vorn {

// Only the writer moves the write index and only the reader the read index, each a single
// 32-bit store, so the two sides need no lock. A ring holds at most capacity - 1 values: it is
// empty when both indices are equal and full when the write index is one behind the read index.
// allocate and reset are for neither side's thread while the other side works on the ring.
template <typename T>
class TRingBuffer
{
public:
    TRingBuffer() = default;
    TRingBuffer(const TRingBuffer&) = delete;
    TRingBuffer& operator=(const TRingBuffer&) = delete;
    ~TRingBuffer() { freeStorage(); }

    // Replaces the storage by capacity values, both indices 0; false (no storage) when the
    // capacity is below 2 or the memory is not there.
    bool allocate(int32_t capacity)
    {
        freeStorage();
        if (capacity < 2)
            return false;
        // Left unset: a value is read only after it was put.
        data_ = new (std::nothrow) T[static_cast<size_t>(capacity)];
        if (!data_)
            return false;
        capacity_ = capacity;
        reset();
        return true;
    }

    void reset()
    {
        writeIndex_.store(0, std::memory_order_relaxed);
        readIndex_.store(0, std::memory_order_relaxed);
    }

    int32_t getCapacity() const { return capacity_; }
    bool isEmpty() const { return writeIndex() == readIndex(); }
    // Either side may ask; the answer is exact for the asking side and conservative for it.
    int32_t getFreeCount() const
    {
        const int32_t write = writeIndex();
        const int32_t read = readIndex();
        if (write == read)
            return capacity_;
        return write > read ? capacity_ - write + read : read - write;
    }
    int32_t getFillCount() const { return capacity_ - getFreeCount(); }

    // Writer side: stores the value; false (the value dropped) when the ring is full or has no
    // storage.
    bool put(T value)
    {
        if (capacity_ <= 0)
            return false;
        const int32_t write = writeIndex_.load(std::memory_order_relaxed);
        const int32_t next = write + 1 == capacity_ ? 0 : write + 1;
        if (next == readIndex_.load(std::memory_order_acquire))
            return false;
        data_[write] = value;
        writeIndex_.store(next, std::memory_order_release);
        return true;
    }

    // Reader side: moves up to count values into destination, oldest first; answers how many.
    int32_t get(int32_t count, T* destination)
    {
        const int32_t read = readIndex_.load(std::memory_order_relaxed);
        const int32_t taken = peek(count, destination);
        int32_t next = read + taken;
        if (next >= capacity_)
            next -= capacity_;
        readIndex_.store(next, std::memory_order_release);
        return taken;
    }

    // Reader side: copies up to count values into destination, oldest first, leaving them in the
    // ring; answers how many.
    int32_t peek(int32_t count, T* destination) const
    {
        const int32_t read = readIndex_.load(std::memory_order_relaxed);
        const int32_t write = writeIndex_.load(std::memory_order_acquire);
        const int32_t filled = write >= read ? write - read : capacity_ - read + write;
        const int32_t taken = std::max(0, std::min(count, filled));
        const int32_t room = capacity_ - read > 0 ? capacity_ - read : 0;
        const int32_t first = taken < room ? taken : room;
        if (first > 0)
            std::memcpy(destination, data_ + read, static_cast<size_t>(first) * sizeof(T));
        if (taken > first)
            std::memcpy(destination + first, data_, static_cast<size_t>(taken - first) * sizeof(T));
        return taken;
    }

private:
    int32_t writeIndex() const { return writeIndex_.load(std::memory_order_acquire); }
    int32_t readIndex() const { return readIndex_.load(std::memory_order_acquire); }
    void freeStorage()
    {
        delete[] data_;
        data_ = nullptr;
        capacity_ = 0;
        reset();
    }

    T* data_ = nullptr;
    int32_t capacity_ = 0;
    std::atomic<int32_t> writeIndex_{0};
    std::atomic<int32_t> readIndex_{0};
};

} // namespace vorn
