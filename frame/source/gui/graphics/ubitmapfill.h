// UBitmapFill, a 32-bit bitmap filled with one colour and drawn at a constant opacity, and
// UBitmapLine, a 32-bit bitmap painted from an on/off pattern in two colours.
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
    // Stores the colour and refills the pixels; nothing (no change message) for the same colour.
    void setColor(const UColor& colour);
    // Opacity 0 to 1 as the constant alpha (rounded down, clamped).
    using UDIBitmap::setOpacity;
    void setOpacity(float opacity);

private:
    UColor color_;
};

// Pixel x of every row (a vertical line: every pixel of row y) takes bit x % 64 ((y + 1) % 64)
// of the pattern: the on colour at the on opacity for 1, the off colour at the off opacity for 0,
// premultiplied.
class UBitmapLine : public UDIBitmap
{
public:
    VORN_DECLARE_TYPE(UBitmapLine, UDIBitmap)

    UBitmapLine(const Point& size, uint64_t pattern, const UColor& on, const UColor& off, float onOpacity,
                float offOpacity);
    UBitmapLine(const UBitmapLine& other);
    ~UBitmapLine() override = default;

    CmObject* clone() const override { return new UBitmapLine(*this); }

    // Both repaint the pixels.
    void setColors(const UColor& on, const UColor& off);
    void repaint();

    uint64_t getPattern() const { return pattern_; }
    const UColor& getOnColor() const { return on_; }
    const UColor& getOffColor() const { return off_; }

private:
    uint64_t pattern_;
    UColor on_;
    UColor off_;
    float onOpacity_;
    float offOpacity_;
};

} // namespace vorn
