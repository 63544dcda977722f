// UBitmapFill: a 32-bit bitmap filled with one colour and drawn at a constant opacity.
#pragma once

#include "gui/graphics/udibitmap.h"

namespace vorn {

class UBitmapFill : public UDIBitmap
{
public:
    VORN_DECLARE_TYPE(UBitmapFill, UDIBitmap)

    // opacity 0 to 1 becomes 0 to 255 (rounded down, clamped); 0 draws nothing.
    UBitmapFill(const Point& size, const UColor& colour, float opacity);
    // A new bitmap of the same size with the other's pixels drawn in, its opacity and colour.
    UBitmapFill(const UBitmapFill& other);
    ~UBitmapFill() override = default;

    CmObject* clone() const override { return new UBitmapFill(*this); }

    // The fill colour; refilling the pixels with fill does not change it.
    const UColor& getColor() const { return color_; }

private:
    UColor color_;
};

} // namespace vorn
