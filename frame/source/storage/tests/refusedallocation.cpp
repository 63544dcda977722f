// The storage test binary's malloc and realloc: they pass requests on to the sanitizer's, else to
// the next definitions in the link order, and refuse the one size a thread has named. The
// sanitizers' start-up calls malloc before their own state exists, so these functions are not
// instrumented by them and take no guard of a function-local static (the thread sanitizer
// intercepts those too).
#include "storage/tests/refusedallocation.h"
#include "nextdefinition.h"

#include <cerrno>
#include <cstdlib>

namespace vorn::testing {

namespace {

// Plain values in the binary's own thread storage: reading them allocates nothing.
thread_local size_t tRefusedSize = 0;
thread_local int32_t tRefusals = 0;

__attribute__((no_sanitize("address", "thread"))) bool refuses(size_t size)
{
    if (tRefusedSize == 0 || size != tRefusedSize)
        return false;
    ++tRefusals;
    errno = ENOMEM;
    return true;
}

// The sanitizers' allocators by their own names (null without a sanitizer): a runtime linked
// into the binary has its malloc replaced by this one, which must still reach it.
extern "C" void* __interceptor_malloc(size_t size) __attribute__((weak));
extern "C" void* __interceptor_realloc(void* block, size_t size) __attribute__((weak));

using Malloc = void* (*)(size_t);
using Realloc = void* (*)(void*, size_t);
Malloc gNextMalloc = nullptr;
Realloc gNextRealloc = nullptr;

} // namespace

RefusedAllocation::RefusedAllocation(size_t size)
{
    tRefusedSize = size;
    tRefusals = 0;
}

RefusedAllocation::~RefusedAllocation() { tRefusedSize = 0; }

int32_t RefusedAllocation::refusals() const { return tRefusals; }

} // namespace vorn::testing

extern "C" __attribute__((no_sanitize("address", "thread"))) void* malloc(size_t size) noexcept
{
    using namespace vorn::testing;
    return refuses(size) ? nullptr : nextDefinition(gNextMalloc, "malloc", &__interceptor_malloc)(size);
}

extern "C" __attribute__((no_sanitize("address", "thread"))) void* realloc(void* block, size_t size) noexcept
{
    using namespace vorn::testing;
    return refuses(size) ? nullptr : nextDefinition(gNextRealloc, "realloc", &__interceptor_realloc)(block, size);
}
