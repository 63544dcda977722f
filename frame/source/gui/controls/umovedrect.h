// movedRect: a rectangle moved by an offset read from a skin, its edges kept coordinates.
#pragma once

#include "base/saturatedcoordinate.h"
#include "gui/graphics/urect.h"

#include <cstdint>

namespace vorn {

// The rectangle moved by the offset, its edges held at the ends of int32: a skin's offset may be
// any number.
inline URect movedRect(const URect& r, const UPoint& offset)
{
    return URect(saturatedCoordinate(int64_t(r.left) + offset.x), saturatedCoordinate(int64_t(r.top) + offset.y),
                 saturatedCoordinate(int64_t(r.right) + offset.x), saturatedCoordinate(int64_t(r.bottom) + offset.y));
}

} // namespace vorn
