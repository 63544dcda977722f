// The coordinate sums held at the ends of the 32-bit range.
#include "base/saturatedcoordinate.h"

#include <algorithm>

namespace vorn {

int32_t saturatedCoordinate(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

Rect saturatedRect(const Point& position, int32_t width, int32_t height)
{
    return Rect(position.x, position.y, saturatedCoordinate(int64_t(position.x) + width),
                saturatedCoordinate(int64_t(position.y) + height));
}

} // namespace vorn
