// The storage test binary's malloc and realloc: they pass requests on to the next definitions in
// the link order and refuse the one size a thread has named. The sanitizers' start-up calls
// malloc before their own state exists, so these functions are not instrumented by them and take
// no guard of a function-local static (the thread sanitizer intercepts those too).
#include "storage/tests/refusedallocation.h"

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>

namespace vorn::testing {

namespace {

// Plain values in the binary's own thread storage: reading them allocates nothing.
thread_local size_t tRefusedSize = 0;
thread_local int32_t tRefusals = 0;

[[gnu::no_sanitize("address", "thread")]] bool refuses(size_t size)
{
    if (tRefusedSize == 0 || size != tRefusedSize)
        return false;
    ++tRefusals;
    errno = ENOMEM;
    return true;
}

// The definition after this binary's in the link order, looked up once; threads that look it up
// at the same time find the same one. The compiler's atomic built-ins stand in for std::atomic,
// whose member functions are instrumented out-of-line calls.
template <class Function>
[[gnu::no_sanitize("address", "thread")]] Function next(Function& found, const char* name)
{
    Function function = __atomic_load_n(&found, __ATOMIC_RELAXED);
    if (!function) {
        function = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
        __atomic_store_n(&found, function, __ATOMIC_RELAXED);
    }
    return function;
}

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

extern "C" [[gnu::no_sanitize("address", "thread")]] void* malloc(size_t size) noexcept
{
    using namespace vorn::testing;
    return refuses(size) ? nullptr : next(gNextMalloc, "malloc")(size);
}

extern "C" [[gnu::no_sanitize("address", "thread")]] void* realloc(void* block, size_t size) noexcept
{
    using namespace vorn::testing;
    return refuses(size) ? nullptr : next(gNextRealloc, "realloc")(block, size);
}
