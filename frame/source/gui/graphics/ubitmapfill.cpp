// UBitmapFill: construction and copying of the one-colour bitmap.
#include "gui/graphics/ubitmapfill.h"

#include "gui/graphics/udrawdevice.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

int16_t opacityOf(float opacity)
{
    return int16_t(std::clamp(std::floor(double(opacity) * 255), 0.0, 255.0));
}

} // namespace

UBitmapFill::UBitmapFill(const Point& size, const UColor& colour, float opacity)
    : UDIBitmap(size, 32), color_(colour)
{
    fill(colour);
    setOpacity(opacityOf(opacity));
}

UBitmapFill::UBitmapFill(const UBitmapFill& other)
    : UDIBitmap(Point(other.getWidth(), other.getHeight()), 32), color_(other.color_)
{
    // The other is drawn in as a plain copy, whatever its own opacity.
    UBitmapFill& source = const_cast<UBitmapFill&>(other);
    const int16_t sourceOpacity = source.getOpacity();
    source.setOpacity(-1);
    copyFromBitmap(&source, source.getBounds(), getBounds(), UDrawDevice::kTransferCopy);
    source.setOpacity(sourceOpacity);
    setOpacity(sourceOpacity);
}

} // namespace vorn
