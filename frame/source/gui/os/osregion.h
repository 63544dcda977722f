// OsRegion: an area of whole pixels kept as disjoint rectangles, for clipping, window shapes and updates.
#pragma once

#include "base/rect.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vorn {

// How combine joins two regions.
enum class OsRegionOp
{
    unite,
    intersect,
    exclusiveOr,
    subtract, // this minus the other
};

// The rectangles are half-open, disjoint and kept in bands: sorted by top, then left, every band a
// run of rectangles with the same top and bottom, no two in a band touching. Equal areas therefore
// have equal rectangle lists.
class OsRegion
{
public:
    OsRegion() = default;
    // An empty rectangle gives an empty region.
    explicit OsRegion(const Rect& rect);

    // The pixels (x, y) of a width x height raster for which inside(x, y) holds.
    static OsRegion fromPredicate(int32_t width, int32_t height, const std::function<bool(int32_t, int32_t)>& inside);

    bool isEmpty() const { return rects_.empty(); }
    const std::vector<Rect>& rects() const { return rects_; }
    // The smallest rectangle holding the region; (0, 0, 0, 0) when empty.
    Rect bounds() const;
    bool contains(const Point& p) const;

    void combine(const OsRegion& other, OsRegionOp op);
    void offset(int32_t dx, int32_t dy);
    void clear() { rects_.clear(); }

    bool operator==(const OsRegion& other) const;
    bool operator!=(const OsRegion& other) const { return !(*this == other); }

private:
    std::vector<Rect> rects_;
};

} // namespace vorn
