// The one-colour fill bitmap and the pattern line bitmap.
#include "gui/graphics/ubitmapfill.h"

#include "gui/graphics/udrawdevice.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// Backs two 32-bit bitmaps whose pixels follow from a few stored parameters. The fill bitmap
// writes its colour into the pixels and keeps opacity apart as the constant alpha of its base
// class, so a new opacity leaves the pixels alone. The line bitmap instead works both opacities
// into the pixels, and a change of colours therefore paints them again from the stored pattern.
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
    // The source is const for the caller, so its opacity is saved here and put back after the
    // copy.
    const int16_t sourceOpacity = source.getOpacity();
    source.setOpacity(int16_t(-1));
    copyFromBitmap(&source, source.getBounds(), getBounds(), UDrawDevice::kTransferCopy);
    source.setOpacity(sourceOpacity);
    setOpacity(sourceOpacity);
}

void UBitmapFill::setColor(const UColor& colour)
{
    if (colour.red == color_.red && colour.green == color_.green && colour.blue == color_.blue)
        return;
    color_ = colour;
    fill(colour);
}

void UBitmapFill::setOpacity(float opacity)
{
    // The int16_t type matters: it picks the inherited overload below, where a float argument
    // would call this method again.
    const int16_t alpha = opacityOf(opacity);
    if (alpha != getOpacity())
        setOpacity(alpha);
}

UBitmapLine::UBitmapLine(const Point& size, uint64_t pattern, const UColor& on, const UColor& off, float onOpacity,
                         float offOpacity)
    : UDIBitmap(size, 32), pattern_(pattern), on_(on), off_(off), onOpacity_(onOpacity), offOpacity_(offOpacity)
{
    repaint();
}

UBitmapLine::UBitmapLine(const UBitmapLine& other)
    : UDIBitmap(Point(other.getWidth(), other.getHeight()), 32), pattern_(other.pattern_), on_(other.on_),
      off_(other.off_), onOpacity_(other.onOpacity_), offOpacity_(other.offOpacity_)
{
    repaint();
}

void UBitmapLine::setColors(const UColor& on, const UColor& off)
{
    on_ = on;
    off_ = off;
    repaint();
}

void UBitmapLine::repaint()
{
    fillPattern(pattern_, on_, off_, onOpacity_, offOpacity_);
}

} // namespace vorn
