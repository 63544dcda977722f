// The test binary's allocation functions, and its mutex lock and file functions in front of the
// C library's: they count what threads marked real-time allocate, wait for and access.
#include "vstprocessor/tests/realtimeallocationguard.h"

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <dlfcn.h>
#include <fcntl.h>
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

// The next definition of a C library function after this binary's own, found once.
template <typename Function>
Function next(std::atomic<void*>& slot, const char* name)
{
    void* function = slot.load(std::memory_order_acquire);
    if (!function) {
        function = ::dlsym(RTLD_NEXT, name);
        slot.store(function, std::memory_order_release);
    }
    return reinterpret_cast<Function>(function);
}

using MutexLock = int (*)(pthread_mutex_t*);
using Open = int (*)(const char*, int, ...);
using OpenAt = int (*)(int, const char*, int, ...);
using FileOpen = FILE* (*)(const char*, const char*);
using Read = ssize_t (*)(int, void*, size_t);
using Write = ssize_t (*)(int, const void*, size_t);
using ReadAt = ssize_t (*)(int, void*, size_t, off_t);
using WriteAt = ssize_t (*)(int, const void*, size_t, off_t);

std::atomic<void*> gMutexLock{nullptr};
std::atomic<void*> gOpen{nullptr};
std::atomic<void*> gOpen64{nullptr};
std::atomic<void*> gOpenAt{nullptr};
std::atomic<void*> gOpenAt64{nullptr};
std::atomic<void*> gFileOpen{nullptr};
std::atomic<void*> gFileOpen64{nullptr};
std::atomic<void*> gRead{nullptr};
std::atomic<void*> gWrite{nullptr};
std::atomic<void*> gReadAt{nullptr};
std::atomic<void*> gWriteAt{nullptr};
std::atomic<void*> gReadAt64{nullptr};
std::atomic<void*> gWriteAt64{nullptr};

// Found before main, so that a guarded thread never looks one up.
[[maybe_unused]] const bool gNextFound = [] {
    next<MutexLock>(gMutexLock, "pthread_mutex_lock");
    next<Open>(gOpen, "open");
    next<Open>(gOpen64, "open64");
    next<OpenAt>(gOpenAt, "openat");
    next<OpenAt>(gOpenAt64, "openat64");
    next<FileOpen>(gFileOpen, "fopen");
    next<FileOpen>(gFileOpen64, "fopen64");
    next<Read>(gRead, "read");
    next<Write>(gWrite, "write");
    next<ReadAt>(gReadAt, "pread");
    next<WriteAt>(gWriteAt, "pwrite");
    next<ReadAt>(gReadAt64, "pread64");
    next<WriteAt>(gWriteAt64, "pwrite64");
    return true;
}();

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

// The mode argument of an open that creates.
mode_t modeOf(int flags, va_list arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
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

} // namespace vorn::testing

using vorn::testing::allocate;
using vorn::testing::allocateOrThrow;
using vorn::testing::countOpen;
using vorn::testing::countTransfer;
using vorn::testing::FileOpen;
using vorn::testing::isGuarded;
using vorn::testing::modeOf;
using vorn::testing::MutexLock;
using vorn::testing::next;
using vorn::testing::Open;
using vorn::testing::OpenAt;
using vorn::testing::Read;
using vorn::testing::ReadAt;
using vorn::testing::Write;
using vorn::testing::WriteAt;

extern "C" {

// A guarded thread that finds the mutex taken counts one wait and then waits as the library does.
int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    if (isGuarded()) {
        if (::pthread_mutex_trylock(mutex) == 0)
            return 0;
        vorn::testing::gLockWaits.fetch_add(1, std::memory_order_relaxed);
    }
    return next<MutexLock>(vorn::testing::gMutexLock, "pthread_mutex_lock")(mutex);
}

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    countOpen();
    return next<Open>(vorn::testing::gOpen, "open")(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    countOpen();
    return next<Open>(vorn::testing::gOpen64, "open64")(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    countOpen();
    return next<OpenAt>(vorn::testing::gOpenAt, "openat")(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    countOpen();
    return next<OpenAt>(vorn::testing::gOpenAt64, "openat64")(folder, path, flags, mode);
}

FILE* fopen(const char* path, const char* mode)
{
    countOpen();
    return next<FileOpen>(vorn::testing::gFileOpen, "fopen")(path, mode);
}

FILE* fopen64(const char* path, const char* mode)
{
    countOpen();
    return next<FileOpen>(vorn::testing::gFileOpen64, "fopen64")(path, mode);
}

ssize_t read(int descriptor, void* bytes, size_t count)
{
    countTransfer(descriptor);
    return next<Read>(vorn::testing::gRead, "read")(descriptor, bytes, count);
}

ssize_t write(int descriptor, const void* bytes, size_t count)
{
    countTransfer(descriptor);
    return next<Write>(vorn::testing::gWrite, "write")(descriptor, bytes, count);
}

ssize_t pread(int descriptor, void* bytes, size_t count, off_t offset)
{
    countTransfer(descriptor);
    return next<ReadAt>(vorn::testing::gReadAt, "pread")(descriptor, bytes, count, offset);
}

ssize_t pwrite(int descriptor, const void* bytes, size_t count, off_t offset)
{
    countTransfer(descriptor);
    return next<WriteAt>(vorn::testing::gWriteAt, "pwrite")(descriptor, bytes, count, offset);
}

ssize_t pread64(int descriptor, void* bytes, size_t count, off_t offset)
{
    countTransfer(descriptor);
    return next<ReadAt>(vorn::testing::gReadAt64, "pread64")(descriptor, bytes, count, offset);
}

ssize_t pwrite64(int descriptor, const void* bytes, size_t count, off_t offset)
{
    countTransfer(descriptor);
    return next<WriteAt>(vorn::testing::gWriteAt64, "pwrite64")(descriptor, bytes, count, offset);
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
