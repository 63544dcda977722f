// UPolygon, an outline of integer points that keeps its bounding rectangle and can be stored.
#pragma once

#include "base/fobject.h"
#include "base/rect.h"

#include <cstdint>
#include <vector>

namespace vorn {

class UPolygon : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UPolygon, CmObject)

    // Room for capacity values (two per point); the bounds start inverted so that the first
    // point sets them.
    explicit UPolygon(int16_t capacity = 48);
    UPolygon(const UPolygon& other);
    UPolygon& operator=(const UPolygon& other);
    ~UPolygon() override = default;

    CmObject* clone() const override { return new UPolygon(*this); }

    // Restarts the outline at the point; the bounds only widen.
    void moveTo(const Point& point);
    // Appends, growing the room by 512 values when it is full; the bounds widen.
    void addPoint(const Point& point) { addPoint(point.x, point.y); }
    void addPoint(int32_t x, int32_t y);
    // The closed outline of five points around the rectangle.
    void setRect(const Rect& rect);
    // No points; the bounds stay.
    void clear() { values_.clear(); }
    // Moves every point; the bounds stay.
    void offset(int32_t dx, int32_t dy);
    void offset(const Point& distance) { offset(distance.x, distance.y); }
    const Rect& getBounds() const { return bounds_; }
    void setBounds(const Rect& bounds) { bounds_ = bounds; }

    // The number of values, twice the number of points.
    int32_t count() const { return int32_t(values_.size()); }
    int32_t countPoints() const { return count() / 2; }
    int32_t capacity() const { return int32_t(values_.capacity()); }
    Point pointAt(int32_t index) const { return Point(values_[size_t(index) * 2], values_[size_t(index) * 2 + 1]); }
    void setPointAt(int32_t index, const Point& point);

    // The value count (32 bits) and the values. Reading refuses a negative count and a record
    // that ends early (the points read so far stay).
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

private:
    void widenBounds(int32_t x, int32_t y);

    std::vector<int32_t> values_; // x0, y0, x1, y1, ...
    Rect bounds_;
};

} // namespace vorn
