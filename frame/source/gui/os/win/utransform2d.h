// UTransform2D: the integer offset-and-scale mapping from a draw port's coordinates to its device's.
#pragma once

#include "base/fobject.h"
#include "base/rect.h"

#include <cstdint>

namespace vorn {

class UTransform2D : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UTransform2D, CmObject)

    // Offset = the point, scale 1, 1.
    explicit UTransform2D(const Point& offset = Point());
    UTransform2D(const UTransform2D& other);
    UTransform2D& operator=(const UTransform2D& other);

    CmObject* clone() const override;

    // Multiplies by the scale where it is not 1, then adds the offset; a result beyond the 32-bit
    // range is held at its end.
    void transform(Point& p) const;
    // The mapped coordinates in 64 bits, where the product of two int32 values and an int32
    // offset always fit, before they are held at the range's ends.
    void transformWide(const Point& p, int64_t& x, int64_t& y) const;
    // Corner by corner.
    void transformRect(Rect& r) const;
    // Divides by the scale (integer division) where it is not 1, then subtracts the offset; with a
    // scale other than 1 this is not the exact inverse of transform.
    void inverseTransform(Point& p) const;
    void inverseTransformRect(Rect& r) const;

    void translate(const Point& p);
    void scaleBy(const Point& factors);
    void reset();

    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int32_t scaleX = 1;
    int32_t scaleY = 1;
};

} // namespace vorn
