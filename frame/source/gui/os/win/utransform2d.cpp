// UTransform2D: the integer offset-and-scale mapping of draw ports.
#include "gui/os/win/utransform2d.h"

#include "base/classfactory.h"
#include "base/saturatedcoordinate.h"

#include <cstdint>

namespace vorn {

namespace {

FUnknown* createTransform()
{
    return new UTransform2D();
}

// Coordinates wrap around instead of overflowing, as the rectangle arithmetic does.
int32_t wrap(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

} // namespace

MetaClass UTransform2D::metaClass("UTransform2D", &createTransform, nullptr, &CmObject::metaClass);

UTransform2D::UTransform2D(const Point& offset) : offsetX(offset.x), offsetY(offset.y)
{
}

UTransform2D::UTransform2D(const UTransform2D& other)
    : CmObject(other), offsetX(other.offsetX), offsetY(other.offsetY), scaleX(other.scaleX), scaleY(other.scaleY)
{
}

UTransform2D& UTransform2D::operator=(const UTransform2D& other)
{
    offsetX = other.offsetX;
    offsetY = other.offsetY;
    scaleX = other.scaleX;
    scaleY = other.scaleY;
    return *this;
}

CmObject* UTransform2D::clone() const
{
    return new UTransform2D(*this);
}

void UTransform2D::transform(Point& p) const
{
    // A mapped coordinate beyond the range is held at its end: a wrapped one would lie at the
    // other end, so that a rectangle reaching past the range (drawn to the end of a far scrolled
    // view) lost its visible part or was drawn backwards across the view.
    int64_t x = 0;
    int64_t y = 0;
    transformWide(p, x, y);
    p.x = saturatedCoordinate(x);
    p.y = saturatedCoordinate(y);
}

void UTransform2D::transformWide(const Point& p, int64_t& x, int64_t& y) const
{
    x = (scaleX != 1 ? int64_t(p.x) * scaleX : p.x) + offsetX;
    y = (scaleY != 1 ? int64_t(p.y) * scaleY : p.y) + offsetY;
}

void UTransform2D::transformRect(Rect& r) const
{
    Point topLeft(r.left, r.top);
    Point bottomRight(r.right, r.bottom);
    transform(topLeft);
    transform(bottomRight);
    r = Rect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

void UTransform2D::inverseTransform(Point& p) const
{
    // A zero factor, or -1 against the smallest coordinate, has no defined quotient; such an axis
    // is left unscaled.
    auto divide = [](int32_t v, int32_t s) {
        if (s == 1 || s == 0 || (s == -1 && v == INT32_MIN))
            return v;
        return v / s;
    };
    p.x = wrap(int64_t(divide(p.x, scaleX)) - offsetX);
    p.y = wrap(int64_t(divide(p.y, scaleY)) - offsetY);
}

void UTransform2D::inverseTransformRect(Rect& r) const
{
    Point topLeft(r.left, r.top);
    Point bottomRight(r.right, r.bottom);
    inverseTransform(topLeft);
    inverseTransform(bottomRight);
    r = Rect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

void UTransform2D::translate(const Point& p)
{
    offsetX = wrap(int64_t(offsetX) + p.x);
    offsetY = wrap(int64_t(offsetY) + p.y);
}

void UTransform2D::scaleBy(const Point& factors)
{
    scaleX = wrap(int64_t(scaleX) * factors.x);
    scaleY = wrap(int64_t(scaleY) * factors.y);
}

void UTransform2D::reset()
{
    offsetX = 0;
    offsetY = 0;
    scaleX = 1;
    scaleY = 1;
}

} // namespace vorn
