// RealtimeAllocationGuard: marks a test thread as real-time so that the test binary counts every
// allocation the thread makes while marked.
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
    static void reset();
};

} // namespace vorn::testing
