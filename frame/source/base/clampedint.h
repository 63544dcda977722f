// truncateToInt32 and truncateToInt64: a double clamped into the 32- or 64-bit integer range and
// truncated toward zero.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace vorn {

// Shared by the numeric values and the number texts: clamps a double into the 32-bit range and
// truncates toward zero; NaN gives 0. Any thread.
inline int32_t truncateToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (value >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return int32_t(value);
}

// The same for 64 bits (lengths in frames from factors that may be damaged).
inline int64_t truncateToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= double(std::numeric_limits<int64_t>::min()))
        return std::numeric_limits<int64_t>::min();
    if (value >= double(std::numeric_limits<int64_t>::max()))
        return std::numeric_limits<int64_t>::max();
    return int64_t(value);
}

} // namespace vorn
