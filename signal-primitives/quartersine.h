// The built-in quarter-wave sine table of the transform set-up.
#pragma once

#include <cstdint>

namespace vorn::sig {

constexpr int32_t kQuarterSineOrder10 = 10;
constexpr int32_t kQuarterSineCount10 = 257;

extern const float kQuarterSineTable10[kQuarterSineCount10];

} // namespace vorn::sig
