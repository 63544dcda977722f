// getMicroseconds: the high-resolution clock in microseconds, for timing code.
#pragma once

#include <cstdint>

namespace vorn {

// The monotonic high-resolution clock in microseconds (from an unspecified start). The clock is
// probed once; false for good when the platform has none. Any thread; no lock, no allocation.
bool getMicroseconds(int64_t& microseconds);

} // namespace vorn
