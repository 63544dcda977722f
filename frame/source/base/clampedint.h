// truncateToInt32 and truncateToInt64: a double clamped into the 32- or 64-bit integer range and
// truncated toward zero.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace vorn {

// Clamps a double into the range of Int and truncates toward zero; NaN gives 0. Any thread.
template <class Int>
inline Int truncateToInteger(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= double(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    if (value >= double(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    return Int(value);
}

// Shared by the numeric values and the number texts.
inline int32_t truncateToInt32(double value) { return truncateToInteger<int32_t>(value); }

// Lengths in frames from factors that may be damaged.
inline int64_t truncateToInt64(double value) { return truncateToInteger<int64_t>(value); }

} // namespace vorn
