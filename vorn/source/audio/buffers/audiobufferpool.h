// AudioBuffer, a block of aligned sample memory; AudioBufferCache, the locked cache that recycles
// blocks; and AudioBufferPool, the process-wide cache the work buffers of the audio algorithms
// come from and go back to.
#pragma once

#include "base/flock.h"
#include "base/fobject.h"
#include "collect/cmarray.h"

#include <cstdint>

namespace vorn {

// A zeroed block on a 16-byte boundary, owned by the buffer, with the bytes it holds (capacity)
// and the bytes its filler marked valid (filled, reset to 0 whenever the block changes). One
// owner at a time; not locked.
class AudioBuffer : public CmObject
{
public:
    VORN_DECLARE_TYPE(AudioBuffer, CmObject)

    // A zeroed block of the size (none for 0); capacity 0 when the allocation fails.
    explicit AudioBuffer(uint32_t size = 0);
    // A block of its own with the same capacity, contents and fill.
    AudioBuffer(const AudioBuffer& other);
    AudioBuffer& operator=(const AudioBuffer&) = delete;
    ~AudioBuffer() override;

    CmObject* clone() const override { return new AudioBuffer(*this); }

    // Keeps the block (and its contents and fill) when it holds the size already; else a new
    // zeroed block of exactly the size, contents not kept (capacity 0 when that fails).
    void reserve(uint32_t size);
    // Frees this block and takes the other's, leaving the other empty; both fills become 0.
    void takeBlock(AudioBuffer& other);
    // Frees the block.
    void clear();

    float* floats() const { return static_cast<float*>(data); }

    void* data = nullptr;
    uint32_t capacity = 0;
    int32_t filled = 0;
};

// Blocks move between the callers' buffers and the cache by pointer, under the cache's lock;
// any thread (not the real-time one: a miss allocates).
class AudioBufferCache
{
public:
    // A maximum of 0 or less is no limit.
    explicit AudioBufferCache(int32_t maxCount = 0);
    AudioBufferCache(const AudioBufferCache&) = delete;
    AudioBufferCache& operator=(const AudioBufferCache&) = delete;
    ~AudioBufferCache();

    // For a buffer without a block, the most recently cached block of at least the size; when
    // the buffer then still holds less, a new zeroed block of the size (capacity 0 on failure:
    // callers compare the capacity with their need). A size of 0 does nothing.
    void acquire(AudioBuffer& buffer, uint32_t size);
    // Moves the buffer's block into the cache and leaves the buffer empty; over the maximum the
    // smallest cached block is freed.
    void giveBack(AudioBuffer& buffer);
    // Adds zeroed blocks of the size until the cache holds count; false when memory ran out.
    bool preallocate(int32_t count, uint32_t size);
    // Frees cached blocks from the back until at most count remain; a negative count does nothing.
    void trim(int32_t count);
    int32_t count() const;

private:
    mutable FLock lock_{"AudioBufferCache"};
    CmArray buffers_{0, 16};
    int32_t maxCount_;
};

class AudioBufferPool
{
public:
    // AudioBufferCache::acquire on the process-wide cache; a request above 4 GB fails (the
    // buffer is emptied, capacity 0).
    static void obtain(AudioBuffer& buffer, int64_t bytes);
    static void giveBack(AudioBuffer& buffer);
    // Frees every pooled block.
    static void purge();
    static int32_t countPooled();

    static constexpr int32_t kMaxPooled = 16;
};

} // namespace vorn
