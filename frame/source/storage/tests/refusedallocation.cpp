// The storage test binary's malloc and realloc: they pass requests on to the next definitions in
// the link order and refuse the one size a thread has named.
#include "storage/tests/refusedallocation.h"

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>

namespace vorn::testing {

namespace {

// Plain values in the binary's own thread storage: reading them allocates nothing.
thread_local size_t tRefusedSize = 0;
thread_local int32_t tRefusals = 0;

bool refuses(size_t size)
{
    if (tRefusedSize == 0 || size != tRefusedSize)
        return false;
    ++tRefusals;
    errno = ENOMEM;
    return true;
}

template <class Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

RefusedAllocation::RefusedAllocation(size_t size)
{
    tRefusedSize = size;
    tRefusals = 0;
}

RefusedAllocation::~RefusedAllocation() { tRefusedSize = 0; }

int32_t RefusedAllocation::refusals() const { return tRefusals; }

} // namespace vorn::testing

extern "C" void* malloc(size_t size) noexcept
{
    using Malloc = void* (*)(size_t);
    static const Malloc nextMalloc = vorn::testing::next<Malloc>("malloc");
    return vorn::testing::refuses(size) ? nullptr : nextMalloc(size);
}

extern "C" void* realloc(void* block, size_t size) noexcept
{
    using Realloc = void* (*)(void*, size_t);
    static const Realloc nextRealloc = vorn::testing::next<Realloc>("realloc");
    return vorn::testing::refuses(size) ? nullptr : nextRealloc(block, size);
}
