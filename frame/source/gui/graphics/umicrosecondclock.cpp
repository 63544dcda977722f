// The microsecond clock over the monotonic clock of the platform.
#include "gui/graphics/umicrosecondclock.h"

#include <atomic>
#include <ctime>

namespace vorn {

namespace {

// -1 not yet probed, 0 unavailable, 1 available.
std::atomic<int16_t> gState{-1};

} // namespace

bool getMicroseconds(int64_t& microseconds)
{
    if (gState.load(std::memory_order_relaxed) < 0) {
        timespec resolution{};
        gState.store(::clock_getres(CLOCK_MONOTONIC, &resolution) == 0 ? 1 : 0, std::memory_order_relaxed);
    }
    if (gState.load(std::memory_order_relaxed) == 0)
        return false;
    timespec now{};
    if (::clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return false;
    microseconds = int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    return true;
}

} // namespace vorn
