// FBufferPool: a locked pool of released byte buffers whose memory is handed to new buffers.
#pragma once

#include "base/flock.h"
#include "collect/cmarray.h"

namespace vorn {

class Buffer;
class CmBuffer;

// Any thread may use it. The pooled CmBuffer objects are held with one reference each.
class FBufferPool
{
public:
    FBufferPool();
    // The process-wide pool, made on first use; the XML writers take their line buffers from it.
    static FBufferPool& global();
    FBufferPool(const FBufferPool&) = delete;
    FBufferPool& operator=(const FBufferPool&) = delete;
    ~FBufferPool();

    // Gives a buffer without memory the memory of the first pooled entry of at least size bytes;
    // otherwise (or when the buffer has memory) grows the buffer to size the ordinary way.
    // False only when that growth fails.
    bool acquire(Buffer& buffer, uint32_t size);
    // Moves the buffer's memory into the pool, leaving the buffer empty.
    void release(Buffer& buffer);
    // The first pooled entry of at least size bytes, else a new one of that size; the caller
    // owns the answered reference. Null when a new buffer cannot be had.
    CmBuffer* acquireObject(uint32_t size);
    // Takes over the caller's reference: an entry with memory is pooled, one without is released.
    void releaseObject(CmBuffer* buffer);
    // Releases pooled entries from the end until at most count are left.
    void trim(int32_t count);
    int32_t total() const;

private:
    // The index of the first entry of at least size bytes, or -1. Call with the lock held.
    int32_t findFit(uint32_t size) const;

    CmArray pool_;
    mutable FLock lock_{"FLock"};
};

} // namespace vorn
