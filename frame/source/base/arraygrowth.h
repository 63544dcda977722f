// grownCapacity, the capacity a growable array moves to when an add finds it full.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vorn {

// The capacity a full array of this capacity grows to by its growth step: a positive step adds
// that many slots, a negative one doubles the capacity (10 slots from 0), 0 keeps it. Computed
// in 64 bits and held to INT32_MAX, so that a huge array stops growing there instead of
// overflowing; the capacity itself when it cannot grow.
inline int32_t grownCapacity(int32_t capacity, int32_t growth)
{
    if (growth == 0)
        return capacity;
    const int64_t grown = growth > 0 ? int64_t(capacity) + growth : (capacity <= 0 ? 10 : int64_t(capacity) * 2);
    return int32_t(std::min<int64_t>(grown, std::numeric_limits<int32_t>::max()));
}

} // namespace vorn
