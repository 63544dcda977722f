// SignalStatus, the result of every signal primitive, and its codes.
#pragma once

#include <cstdint>

namespace vorn::sig {

// 0 is success, negative values are errors. A failed check writes nothing: no output, no state,
// no handle. Checks run pointers first, then counts and orders, then the identifier word.
using SignalStatus = int32_t;

constexpr SignalStatus statusOk = 0;
constexpr SignalStatus statusBadLength = -6;
constexpr SignalStatus statusNullPointer = -8;
constexpr SignalStatus statusOutOfMemory = -9;
constexpr SignalStatus statusZeroLeadCoefficient = -10;
constexpr SignalStatus statusBadTransformOrder = -15;
constexpr SignalStatus statusBadScaling = -16;
constexpr SignalStatus statusWrongKind = -17;
constexpr SignalStatus statusBadFilterOrder = -25;

} // namespace vorn::sig
