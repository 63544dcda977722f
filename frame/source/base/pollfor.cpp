// A poll whose time limit holds however often signals interrupt it.
#include "base/pollfor.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace vorn {

int pollFor(pollfd* descriptors, nfds_t count, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    int waitMs = timeoutMs;
    for (;;) {
        const int ready = ::poll(descriptors, count, waitMs);
        if (ready >= 0 || errno != EINTR)
            return ready;
        if (timeoutMs > 0) {
            // Rounded up, so that the last wait does not end just before the limit.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            waitMs = int(std::max<decltype(left)>(left, 0));
        }
    }
}

} // namespace vorn
