// URect and UPoint: the catalogued rectangle and point, Rect and Point as objects that go into
// containers, attribute sets and object archives.
#pragma once

#include "base/fobject.h"
#include "base/rect.h"

namespace vorn {

class FStreamer;

// Half-open and not normalised, as Rect. Catalogued equality is identity: compare coordinates
// with Rect::equals.
class URect : public CmObject, public Rect
{
public:
    VORN_DECLARE_CMCLASS(URect, CmObject)

    URect() = default;
    URect(int32_t left, int32_t top, int32_t right, int32_t bottom) : Rect(left, top, right, bottom) {}
    URect(int32_t width, int32_t height) : Rect(0, 0, width, height) {}
    URect(const Point& origin, int32_t width, int32_t height);
    URect(const Rect& rect) : Rect(rect) {}
    URect(const URect& other) : CmObject(other), Rect(other) {}
    URect& operator=(const URect& other)
    {
        Rect::operator=(other);
        return *this;
    }
    URect& operator=(const Rect& other)
    {
        Rect::operator=(other);
        return *this;
    }
    ~URect() override = default;

    CmObject* clone() const override { return new URect(*this); }

    // Splits this rectangle against other, of the same size and moved by some distance: stripA
    // (across this rectangle's whole width) and stripB (beside other, within its rows) are the
    // parts of this rectangle outside other, overlap their common part. Either strip may be
    // empty; when the two do not intersect or share their top-left corner both strips are
    // (0, 0, 0, 0) and overlap is this rectangle.
    void splitMove(const Rect& other, Rect& stripA, Rect& stripB, Rect& overlap) const;
    // Swaps left and right when left > right, top and bottom when top > bottom.
    void normalize();
    void setCorners(const Point& topLeft, const Point& bottomRight);

    // "L", "T", "R", "B"; restore leaves a coordinate whose attribute is missing. Both answer true.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // Top, left, bottom, right as 32-bit integers; true when the archive reports no error.
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;
};

class UPoint : public CmObject, public Point
{
public:
    VORN_DECLARE_CMCLASS(UPoint, CmObject)

    UPoint() = default;
    UPoint(int32_t x, int32_t y) : Point(x, y) {}
    UPoint(const Point& point) : Point(point) {}
    UPoint(const UPoint& other) : CmObject(other), Point(other) {}
    UPoint& operator=(const UPoint& other)
    {
        Point::operator=(other);
        return *this;
    }
    UPoint& operator=(const Point& other)
    {
        Point::operator=(other);
        return *this;
    }
    ~UPoint() override = default;

    CmObject* clone() const override { return new UPoint(*this); }
    // "H" (x) and "V" (y); restore leaves a coordinate whose attribute is missing. Both answer true.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // x, y as 32-bit integers; true when the archive reports no error.
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;
    // The same on a plain streamer; always true.
    bool readFrom(FStreamer& streamer);
    bool writeTo(FStreamer& streamer) const;
};

} // namespace vorn
