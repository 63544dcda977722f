// A test helper for the binaries that put their own definitions of C library functions in front
// of the library's: the definition they pass the call on to.
#pragma once

#include <dlfcn.h>

namespace vorn::testing {

// The definition after this binary's in the link order, looked up once and kept in found; threads
// that look it up at the same time find the same one. A sanitizer runtime linked into the binary
// itself (as clang links its own) lies before that definition, not after it: the caller names the
// runtime's interceptor by a weak reference, null without one, and it is taken first. The
// compiler's atomic built-ins stand in for std::atomic, whose member functions are instrumented
// out-of-line calls, and the sanitizers leave it alone: their start-up calls these functions before
// their own state exists.
template <class Function>
__attribute__((no_sanitize("address", "thread"))) Function nextDefinition(Function& found, const char* name, Function interceptor = nullptr)
{
    Function function = __atomic_load_n(&found, __ATOMIC_RELAXED);
    if (!function) {
        function = interceptor ? interceptor : reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
        __atomic_store_n(&found, function, __ATOMIC_RELAXED);
    }
    return function;
}

} // namespace vorn::testing
