// HeapPeak, the peak of the heap bytes in use while a test runs, counted through the sanitizer's
// allocation hooks.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// The sanitizer's allocation hooks; absent (null) in a build without it.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*onAllocate)(const volatile void*, size_t),
                                              void (*onFree)(const volatile void*)) __attribute__((weak));
size_t __sanitizer_get_allocated_size(const volatile void* block) __attribute__((weak));
}

namespace vorn {

// The peak of the heap bytes allocated, from every thread, since the last start().
class HeapPeak
{
public:
    // False without the sanitizer's hooks.
    static bool start()
    {
        static const bool installed = __sanitizer_install_malloc_and_free_hooks && __sanitizer_get_allocated_size
                                      && __sanitizer_install_malloc_and_free_hooks(&allocated, &freed) != 0;
        inUse_ = 0;
        peak_ = 0;
        return installed;
    }
    static int64_t peak() { return peak_; }

private:
    static void allocated(const volatile void*, size_t size)
    {
        const int64_t now = inUse_.fetch_add(int64_t(size)) + int64_t(size);
        int64_t seen = peak_.load();
        while (now > seen && !peak_.compare_exchange_weak(seen, now)) {
        }
    }
    static void freed(const volatile void* block) { inUse_.fetch_sub(int64_t(__sanitizer_get_allocated_size(block))); }

    static inline std::atomic<int64_t> inUse_{0};
    static inline std::atomic<int64_t> peak_{0};
};

} // namespace vorn
