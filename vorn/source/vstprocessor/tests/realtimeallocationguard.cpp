// The test binary's allocation functions, and its mutex lock and file functions in front of the
// C library's: they count what threads marked real-time allocate, wait for and access, and hand
// reads at an offset to a test's hook first. The opens and writes are counted from the hooks of
// the failing-calls helper, whose definitions of them this binary uses.
#include "vstprocessor/tests/realtimeallocationguard.h"

#include "failingcalls.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <new>

#include <dlfcn.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn::testing {

namespace {

thread_local bool tRealtime = false;
std::atomic<int64_t> gRealtimeAllocations{0};
std::atomic<int64_t> gLockWaits{0};
std::atomic<int64_t> gFileAccesses{0};
std::atomic<void (*)(int)> gReadAtHook{nullptr};

// The prefix of the names of guarded threads; empty guards none by name.
constexpr size_t kNameBytes = 16;
std::array<std::atomic<char>, kNameBytes> gNamePrefix{};

bool isGuarded()
{
    if (tRealtime)
        return true;
    if (gNamePrefix[0].load(std::memory_order_relaxed) == 0)
        return false;
    char name[kNameBytes] = {};
    if (::prctl(PR_GET_NAME, name, 0, 0, 0) != 0)
        return false;
    for (size_t i = 0; i < kNameBytes; ++i) {
        const char wanted = gNamePrefix[i].load(std::memory_order_relaxed);
        if (wanted == 0)
            return true;
        if (name[i] != wanted)
            return false;
    }
    return true;
}

// A C library function this binary stands in front of: its name and the library's own definition,
// found once.
struct NextFunction
{
    const char* name;
    std::atomic<void*> address{nullptr};
};

NextFunction gMutexLock{"pthread_mutex_lock"};
NextFunction gFileOpen{"fopen"};
NextFunction gFileOpen64{"fopen64"};
NextFunction gRead{"read"};
NextFunction gReadAt{"pread"};

void* find(NextFunction& function)
{
    void* address = function.address.load(std::memory_order_acquire);
    if (!address) {
        address = ::dlsym(RTLD_NEXT, function.name);
        function.address.store(address, std::memory_order_release);
    }
    return address;
}

// Found before main, so that a guarded thread never looks one up.
[[maybe_unused]] const bool gNextFound = [] {
    for (NextFunction* function :
         {&gMutexLock, &gFileOpen, &gFileOpen64, &gRead, &gReadAt})
        find(*function);
    return true;
}();

// Calls the library's own definition, of the type given.
template <typename Result, typename... Parameters, typename... Arguments>
Result callNext(NextFunction& function, Arguments... arguments)
{
    return reinterpret_cast<Result (*)(Parameters...)>(find(function))(arguments...);
}

void countOpen()
{
    if (isGuarded())
        gFileAccesses.fetch_add(1, std::memory_order_relaxed);
}

// Reads and writes of pipes, sockets and devices are left to the code's own review: only those
// of regular files count.
void countTransfer(int descriptor)
{
    struct stat status;
    if (isGuarded() && ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode))
        gFileAccesses.fetch_add(1, std::memory_order_relaxed);
}

void* allocate(std::size_t size, std::size_t alignment)
{
    if (isGuarded())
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

int64_t RealtimeAllocationGuard::countLockWaits()
{
    return gLockWaits.load();
}

int64_t RealtimeAllocationGuard::countFileAccesses()
{
    return gFileAccesses.load();
}

void RealtimeAllocationGuard::reset()
{
    gRealtimeAllocations.store(0);
    gLockWaits.store(0);
    gFileAccesses.store(0);
}

void RealtimeAllocationGuard::guardThreadsNamed(const char* prefix)
{
    size_t i = 0;
    for (; prefix && prefix[i] && i + 1 < kNameBytes; ++i)
        gNamePrefix[i].store(prefix[i], std::memory_order_relaxed);
    for (size_t j = i; j < kNameBytes; ++j)
        gNamePrefix[j].store(0, std::memory_order_relaxed);
}

void RealtimeAllocationGuard::setReadAtHook(void (*hook)(int descriptor))
{
    gReadAtHook.store(hook);
}

} // namespace vorn::testing

void vorn::failing_calls::beforeOpen()
{
    vorn::testing::countOpen();
}

void vorn::failing_calls::beforeWrite(int fd)
{
    vorn::testing::countTransfer(fd);
}

using vorn::testing::allocate;
using vorn::testing::allocateOrThrow;
using vorn::testing::callNext;
using vorn::testing::countOpen;
using vorn::testing::countTransfer;
using vorn::testing::isGuarded;

extern "C" {

// A guarded thread that finds the mutex taken counts one wait and then waits as the library does.
int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    if (isGuarded()) {
        if (::pthread_mutex_trylock(mutex) == 0)
            return 0;
        vorn::testing::gLockWaits.fetch_add(1, std::memory_order_relaxed);
    }
    return callNext<int, pthread_mutex_t*>(vorn::testing::gMutexLock, mutex);
}

FILE* fopen(const char* path, const char* mode)
{
    countOpen();
    return callNext<FILE*, const char*, const char*>(vorn::testing::gFileOpen, path, mode);
}

FILE* fopen64(const char* path, const char* mode)
{
    countOpen();
    return callNext<FILE*, const char*, const char*>(vorn::testing::gFileOpen64, path, mode);
}

ssize_t read(int descriptor, void* bytes, size_t count)
{
    countTransfer(descriptor);
    return callNext<ssize_t, int, void*, size_t>(vorn::testing::gRead, descriptor, bytes, count);
}

ssize_t pread(int descriptor, void* bytes, size_t count, off_t offset)
{
    if (void (*hook)(int) = vorn::testing::gReadAtHook.load())
        hook(descriptor);
    countTransfer(descriptor);
    return callNext<ssize_t, int, void*, size_t, off_t>(vorn::testing::gReadAt, descriptor, bytes, count, offset);
}

} // extern "C"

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
