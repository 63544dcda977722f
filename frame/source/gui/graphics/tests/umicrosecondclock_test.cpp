// Tests of the microsecond clock: it runs forward and agrees with the standard steady clock.
#include "gui/graphics/umicrosecondclock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vorn {
namespace {

TEST(MicrosecondClock, RunsForwardAtTheRateOfTheSteadyClock)
{
    int64_t first = 0;
    ASSERT_TRUE(getMicroseconds(first));
    const auto start = std::chrono::steady_clock::now();
    // Busy until the steady clock has moved 2 ms: no sleep, the clocks are compared directly.
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(2)) {
    }
    int64_t second = 0;
    ASSERT_TRUE(getMicroseconds(second));
    const int64_t steady = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(second - first, 2000);
    EXPECT_LE(second - first, steady + 1000);
}

} // namespace
} // namespace vorn
