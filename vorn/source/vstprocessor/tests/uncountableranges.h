// Freeze ranges the sample count cannot hold, shared by the channel and instrument freeze tests:
// a start, length or tail end that is not a number or lies beyond what 64 bits of samples reach.
#pragma once

#include <limits>
#include <vector>

namespace vorn::testing {

struct FreezeRange
{
    double start;
    double length;
    double tailEnd;
};

inline std::vector<FreezeRange> uncountableFreezeRanges()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    return {{nan, 0.05, 0.1},    {0.0, nan, 0.1},   {1e300, 0.05, 0.0},
            {-1e300, 0.05, 0.0}, {0.0, 1e300, 0.0}, {0.0, 0.05, infinity}};
}

} // namespace vorn::testing
