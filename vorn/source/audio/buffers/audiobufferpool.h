// AudioBuffer, a block of sample memory, and AudioBufferPool, the process-wide pool the work
// buffers of the audio algorithms come from and go back to.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorn {

// A block of 16-byte aligned sample memory; empty when it holds no data. Owned by whoever holds
// it until given back to the pool.
struct AudioBuffer
{
    void* data = nullptr;
    int64_t capacity = 0; // bytes

    AudioBuffer() = default;
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;
    // Frees what is still held.
    ~AudioBuffer();

    float* floats() const { return static_cast<float*>(data); }
};

// Thread-safe: the pool's list is guarded by its own lock. Not for the audio thread.
class AudioBufferPool
{
public:
    // The most recently returned block of at least bytes when the buffer is empty; when it is
    // then still smaller, a new zeroed block. A failed allocation leaves the capacity 0: callers
    // compare the capacity with their need.
    static void obtain(AudioBuffer& buffer, int64_t bytes);
    // Moves the buffer's memory into the pool (a bounded number of blocks) and empties it.
    static void giveBack(AudioBuffer& buffer);
    // Frees every pooled block.
    static void purge();
    static int32_t countPooled();

    static constexpr int32_t kMaxPooled = 16;
};

} // namespace vorn
