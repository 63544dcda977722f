// RealtimeAllocationGuard: marks a test thread as real-time so that the test binary counts every
// allocation, every wait for a mutex another thread holds and every file access (an open, or a
// read or write of a regular file) the thread makes while marked.
#pragma once

#include <cstdint>

namespace vorn::testing {

// The calling thread is real-time from construction to destruction.
class RealtimeAllocationGuard
{
public:
    RealtimeAllocationGuard();
    RealtimeAllocationGuard(const RealtimeAllocationGuard&) = delete;
    RealtimeAllocationGuard& operator=(const RealtimeAllocationGuard&) = delete;
    ~RealtimeAllocationGuard();

    // Allocations made on marked threads since the last reset, over all threads.
    static int64_t count();
    // Locks of a mutex (or a read-write lock) that marked threads found taken and waited for.
    static int64_t countLockWaits();
    // Files opened, and reads and writes of regular files, on marked threads.
    static int64_t countFileAccesses();
    // Sets all three counts back to 0.
    static void reset();
    // Until called again with null, a thread whose system name starts with the prefix (at most
    // 15 bytes) counts as marked too: the engine's own threads, which a test cannot mark itself.
    static void guardThreadsNamed(const char* prefix);
    // Until called again with null, every read of a file at an offset (pread), on any thread,
    // first runs the hook with the descriptor on the reading thread, which waits for it: a test
    // can hold such a read (a copy of a file) while it looks at other threads.
    static void setReadAtHook(void (*hook)(int descriptor));
};

} // namespace vorn::testing
