// UPolygon: a list of integer points kept as x, y pairs, for the polygon operations of the draw
// devices.
#pragma once

#include <cstdint>
#include <vector>

namespace vorn {

class UPolygon
{
public:
    UPolygon() = default;

    void addPoint(int32_t x, int32_t y)
    {
        values.push_back(x);
        values.push_back(y);
    }
    // The number of int32 values, twice the number of points.
    int32_t count() const { return int32_t(values.size()); }
    int32_t countPoints() const { return count() / 2; }

    std::vector<int32_t> values; // x0, y0, x1, y1, ...
};

} // namespace vorn
