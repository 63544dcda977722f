// Counts the C heap of a benchmark executable: bytes in use, their peak and the allocations made,
// by standing in for malloc and its relatives over glibc's own. Include in one source file of an
// executable only; single-threaded measurements.
#pragma once

#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" {
void* __libc_malloc(size_t size) noexcept;
void* __libc_calloc(size_t count, size_t size) noexcept;
void* __libc_realloc(void* block, size_t size) noexcept;
void* __libc_memalign(size_t alignment, size_t size) noexcept;
void __libc_free(void* block) noexcept;
}

namespace heapcounter {

struct Counts
{
    int64_t inUse = 0;
    int64_t peak = 0;
    int64_t allocations = 0;
};

inline Counts gCounts;

inline void added(void* block)
{
    if (!block)
        return;
    gCounts.inUse += int64_t(malloc_usable_size(block));
    gCounts.allocations += 1;
    if (gCounts.inUse > gCounts.peak)
        gCounts.peak = gCounts.inUse;
}

inline void removed(void* block)
{
    if (block)
        gCounts.inUse -= int64_t(malloc_usable_size(block));
}

// Starts a measurement: the peak and the allocation count start from here.
inline void restart()
{
    gCounts.peak = gCounts.inUse;
    gCounts.allocations = 0;
}

// The peak above the bytes in use when the measurement started.
inline int64_t peakSince(int64_t start) { return gCounts.peak - start; }

} // namespace heapcounter

extern "C" {

void* malloc(size_t size) noexcept
{
    void* block = __libc_malloc(size);
    heapcounter::added(block);
    return block;
}

void* calloc(size_t count, size_t size) noexcept
{
    void* block = __libc_calloc(count, size);
    heapcounter::added(block);
    return block;
}

void* realloc(void* block, size_t size) noexcept
{
    const int64_t before = block ? int64_t(malloc_usable_size(block)) : 0;
    void* moved = __libc_realloc(block, size);
    if (moved || size == 0) {
        heapcounter::gCounts.inUse -= before;
        if (moved)
            heapcounter::added(moved);
    }
    return moved;
}

void* memalign(size_t alignment, size_t size) noexcept
{
    void* block = __libc_memalign(alignment, size);
    heapcounter::added(block);
    return block;
}

void* aligned_alloc(size_t alignment, size_t size) noexcept { return memalign(alignment, size); }

int posix_memalign(void** out, size_t alignment, size_t size) noexcept
{
    void* block = memalign(alignment, size);
    if (!block)
        return 12; // ENOMEM
    *out = block;
    return 0;
}

void free(void* block) noexcept
{
    heapcounter::removed(block);
    __libc_free(block);
}
}
