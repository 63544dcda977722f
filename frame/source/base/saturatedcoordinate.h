// saturatedCoordinate and saturatedRect: sums of coordinates held at the ends of the 32-bit range.
#pragma once

#include "base/rect.h"

#include <cstdint>

namespace vorn {

// The value held at the ends of the 32-bit range: sums of coordinates read from files, which
// may hold any number, stay coordinates.
int32_t saturatedCoordinate(int64_t value);
// Position and size as a rectangle whose right and bottom edges are held at the range's ends.
Rect saturatedRect(const Point& position, int32_t width, int32_t height);

} // namespace vorn
