// The buffer pool.
#include "collect/fbufferpool.h"

#include "collect/cmbuffer.h"

#include <new>

namespace vorn {

// Keeps released byte buffers as CmBuffer objects in one locked array, so that their memory can
// serve again. acquire and release move memory out of and into a caller's Buffer, while
// acquireObject and releaseObject hand over whole entries together with their reference. The lock
// guards the array alone; moving and growing memory happens outside it.
FBufferPool::FBufferPool() : pool_(0, 10) {}

FBufferPool::~FBufferPool() { trim(0); }

FBufferPool& FBufferPool::global()
{
    static FBufferPool pool;
    return pool;
}

int32_t FBufferPool::findFit(uint32_t size) const
{
    // The first entry that fits wins, not the closest: with entries of 64, 4096 and 256 bytes, a
    // request for 200 takes the 4096. A size of 0 fits the first entry there is.
    for (int32_t i = 0; i < pool_.count(); ++i)
        if (static_cast<CmBuffer*>(pool_.at(i))->getSize() >= size)
            return i;
    return -1;
}

bool FBufferPool::acquire(Buffer& buffer, uint32_t size)
{
    if (!buffer.getData()) {
        CmBuffer* entry = nullptr;
        {
            FScopedLock guard(lock_);
            const int32_t index = findFit(size);
            if (index >= 0) {
                entry = static_cast<CmBuffer*>(pool_.at(index));
                pool_.removeAt(index);
            }
        }
        if (entry) {
            buffer.takeFrom(*entry);
            entry->release();
            return true;
        }
    }
    return buffer.getSize() >= size || buffer.grow(size);
}

void FBufferPool::release(Buffer& buffer)
{
    if (!buffer.getData())
        return;
    CmBuffer* entry = new (std::nothrow) CmBuffer;
    if (!entry)
        return;
    // The memory moves before the lock is taken, so when the array cannot take the entry,
    // releasing it drops the memory too and the buffer is empty all the same.
    entry->takeFrom(buffer);
    FScopedLock guard(lock_);
    if (!pool_.add(entry))
        entry->release();
}

CmBuffer* FBufferPool::acquireObject(uint32_t size)
{
    {
        FScopedLock guard(lock_);
        const int32_t index = findFit(size);
        if (index >= 0) {
            CmBuffer* entry = static_cast<CmBuffer*>(pool_.at(index));
            pool_.removeAt(index);
            return entry;
        }
    }
    CmBuffer* fresh = new (std::nothrow) CmBuffer;
    if (fresh && size > 0 && !fresh->setSize(size)) {
        fresh->release();
        return nullptr;
    }
    return fresh;
}

void FBufferPool::releaseObject(CmBuffer* buffer)
{
    if (!buffer)
        return;
    if (!buffer->getData()) {
        buffer->release();
        return;
    }
    FScopedLock guard(lock_);
    if (!pool_.add(buffer))
        buffer->release();
}

void FBufferPool::trim(int32_t count)
{
    FScopedLock guard(lock_);
    while (pool_.count() > count && pool_.count() > 0) {
        const int32_t last = pool_.count() - 1;
        CmObject* entry = pool_.at(last);
        pool_.removeAt(last);
        entry->release();
    }
}

int32_t FBufferPool::total() const
{
    FScopedLock guard(lock_);
    return pool_.count();
}

} // namespace vorn
