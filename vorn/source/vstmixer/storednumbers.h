// Checks of the numbers a stored attribute set holds, for the restores of the mixer's objects
// that refuse a damaged entry before they take any of it.
#pragma once

#include "collect/fattributes.h"

#include <cmath>
#include <cstdint>

namespace vorn {

// A number under the key, when there is one, is an integer from low to high.
inline bool isIntegerIn(const FAttributes& attributes, const char* key, int64_t low, int64_t high)
{
    int64_t number = 0;
    return !attributes.hasAttribute(key) || (attributes.getInt64(key, number) && number >= low && number <= high);
}

// A number under the key, when there is one, is finite.
inline bool isFiniteIn(const FAttributes& attributes, const char* key)
{
    double number = 0.0;
    return !attributes.hasAttribute(key) || (attributes.getDouble(key, number) && std::isfinite(number));
}

} // namespace vorn
