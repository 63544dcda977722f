// AudioBuffer, AudioBufferCache and the process-wide AudioBufferPool.
#include "audio/buffers/audiobufferpool.h"

#include "base/memorypool.h"

#include <cstring>
#include <mutex>

namespace vorn {

namespace {

// Recycles zero-initialised, 16-byte aligned sample blocks through a locked cache, so that
// repeated work buffers seldom reach the allocator. A block belongs to one AudioBuffer at a time
// and moves by pointer: giveBack shifts it into a small holder object kept in the array, and
// acquire shifts it out again and releases the holder. Only fresh blocks are zeroed; a recycled
// one still carries its previous user's samples. Failed allocations show up as capacity 0 rather
// than as an error. The static pool functions forward to one shared cache.
void* allocateZeroed(uint32_t bytes)
{
    if (bytes == 0)
        return nullptr;
    void* block = allocAligned(bytes, 16);
    if (block)
        std::memset(block, 0, bytes);
    return block;
}

AudioBufferCache& processCache()
{
    // Outlives every static buffer that gives back at exit.
    static AudioBufferCache* instance = new AudioBufferCache(AudioBufferPool::kMaxPooled);
    return *instance;
}

} // namespace

// capacity reads data, so data must stay declared before it in the class.
AudioBuffer::AudioBuffer(uint32_t size) : data(allocateZeroed(size)), capacity(data ? size : 0) {}

AudioBuffer::AudioBuffer(const AudioBuffer& other) : CmObject(), data(allocateZeroed(other.capacity))
{
    // When the allocation fails, the member defaults stand: null data, capacity 0, filled 0.
    if (data) {
        std::memcpy(data, other.data, other.capacity);
        capacity = other.capacity;
        filled = other.filled;
    }
}

AudioBuffer::~AudioBuffer()
{
    freeAligned(data);
}

void AudioBuffer::clear()
{
    freeAligned(data);
    data = nullptr;
    capacity = 0;
    filled = 0;
}

void AudioBuffer::reserve(uint32_t size)
{
    if (capacity >= size)
        return;
    // The old block goes before the new one is requested, so the two never coexist, but a failure
    // leaves the buffer empty.
    clear();
    data = allocateZeroed(size);
    capacity = data ? size : 0;
}

void AudioBuffer::takeBlock(AudioBuffer& other)
{
    // Without this test, clear would free the very block about to be taken.
    if (&other == this)
        return;
    clear();
    data = other.data;
    capacity = other.capacity;
    other.data = nullptr;
    other.capacity = 0;
    other.filled = 0;
}

AudioBufferCache::AudioBufferCache(int32_t maxCount) : maxCount_(maxCount)
{
    buffers_.setOwnership(CmContainer::kHoldsPlain);
}

AudioBufferCache::~AudioBufferCache()
{
    trim(0);
}

void AudioBufferCache::acquire(AudioBuffer& buffer, uint32_t size)
{
    if (size == 0)
        return;
    // A buffer that already has a block skips the cache; if that block is too small, reserve frees
    // it and allocates.
    if (!buffer.data) {
        std::lock_guard<FLock> guard(lock_);
        for (int32_t i = buffers_.count() - 1; i >= 0; --i) {
            auto* cached = static_cast<AudioBuffer*>(buffers_.at(i));
            // First fit from the back, not best fit: a request for 1000 bytes may take a block of
            // 1000000.
            if (cached->capacity >= size) {
                buffer.takeBlock(*cached);
                buffers_.removeAt(i);
                cached->release();
                break;
            }
        }
    }
    buffer.reserve(size);
}

void AudioBufferCache::giveBack(AudioBuffer& buffer)
{
    if (!buffer.data)
        return;
    auto* kept = new AudioBuffer;
    kept->takeBlock(buffer);
    AudioBuffer* dropped = nullptr;
    {
        std::lock_guard<FLock> guard(lock_);
        if (!buffers_.add(kept)) {
            // Released only after the guard's scope ends, so freeing the block does not hold up
            // other threads.
            dropped = kept;
        } else if (maxCount_ > 0 && buffers_.count() > maxCount_) {
            int32_t smallest = 0;
            // On equal capacities the lowest index goes; the block just added can itself be the
            // smallest.
            for (int32_t i = 1; i < buffers_.count(); ++i)
                if (static_cast<AudioBuffer*>(buffers_.at(i))->capacity <
                    static_cast<AudioBuffer*>(buffers_.at(smallest))->capacity)
                    smallest = i;
            dropped = static_cast<AudioBuffer*>(buffers_.at(smallest));
            buffers_.removeAt(smallest);
        }
    }
    if (dropped)
        dropped->release();
}

bool AudioBufferCache::preallocate(int32_t count, uint32_t size)
{
    std::lock_guard<FLock> guard(lock_);
    // Blocks already cached count towards the total whatever their capacity.
    while (buffers_.count() < count) {
        auto* fresh = new AudioBuffer(size);
        if (fresh->capacity < size || !buffers_.add(fresh)) {
            fresh->release();
            return false;
        }
    }
    return true;
}

void AudioBufferCache::trim(int32_t count)
{
    if (count < 0)
        return;
    std::lock_guard<FLock> guard(lock_);
    while (buffers_.count() > count) {
        const int32_t last = buffers_.count() - 1;
        auto* dropped = static_cast<AudioBuffer*>(buffers_.at(last));
        buffers_.removeAt(last);
        dropped->release();
    }
}

int32_t AudioBufferCache::count() const
{
    std::lock_guard<FLock> guard(lock_);
    return buffers_.count();
}

void AudioBufferPool::obtain(AudioBuffer& buffer, int64_t bytes)
{
    if (bytes <= 0)
        return;
    // The cast below would wrap: 4294967396 bytes would become a request for 100.
    if (bytes > int64_t(UINT32_MAX)) {
        buffer.clear();
        return;
    }
    processCache().acquire(buffer, uint32_t(bytes));
}

void AudioBufferPool::giveBack(AudioBuffer& buffer)
{
    processCache().giveBack(buffer);
}

void AudioBufferPool::purge()
{
    processCache().trim(0);
}

int32_t AudioBufferPool::countPooled()
{
    return processCache().count();
}

} // namespace vorn
