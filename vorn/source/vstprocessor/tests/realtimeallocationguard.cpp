// The test binary's allocation functions: they count what threads marked real-time allocate.
#include "vstprocessor/tests/realtimeallocationguard.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace vorn::testing {

namespace {

thread_local bool tRealtime = false;
std::atomic<int64_t> gRealtimeAllocations{0};

void* allocate(std::size_t size, std::size_t alignment)
{
    if (tRealtime)
        gRealtimeAllocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0)
        size = 1;
    if (alignment <= alignof(std::max_align_t))
        return std::malloc(size);
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* allocateOrThrow(std::size_t size, std::size_t alignment)
{
    void* block = allocate(size, alignment);
    if (!block)
        throw std::bad_alloc();
    return block;
}

} // namespace

RealtimeAllocationGuard::RealtimeAllocationGuard()
{
    tRealtime = true;
}

RealtimeAllocationGuard::~RealtimeAllocationGuard()
{
    tRealtime = false;
}

int64_t RealtimeAllocationGuard::count()
{
    return gRealtimeAllocations.load();
}

void RealtimeAllocationGuard::reset()
{
    gRealtimeAllocations.store(0);
}

} // namespace vorn::testing

using vorn::testing::allocate;
using vorn::testing::allocateOrThrow;

void* operator new(std::size_t size)
{
    return allocateOrThrow(size, 0);
}
void* operator new[](std::size_t size)
{
    return allocateOrThrow(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete[](void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
