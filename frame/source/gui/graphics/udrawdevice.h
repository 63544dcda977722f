// UDrawDevice: the abstract drawing interface that draw ports, screen devices, offscreens and
// printers implement, in its fixed order of operations.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

class UBitmap;
class UBrush;
class UFont;
class UPath;
class UPen;
class UPoint;
class UPolygon;
class URect;
template <class T>
class TContainer;

// Text metrics of the current font, in device units.
struct UFontMetrics
{
    int32_t height = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t leading = 0; // external leading
};

// Geometry is in int32 device units; right and bottom edges are exclusive. Texts are UTF-16 and
// may be null (nothing is drawn). Every device belongs to the GUI thread.
class UDrawDevice : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UDrawDevice, CmObject)

    // Text placement bits of drawString.
    enum Alignment : uint32_t
    {
        kAlignLeft = 0x1,
        kAlignRight = 0x2,
        kAlignTop = 0x10,
        kAlignBottom = 0x20,
        // Any other horizontal or vertical value centres.
    };

    // Transfer modes of the bitmap operations.
    enum TransferMode : int16_t
    {
        kTransferColorKey = 3, // pixels of the bitmap's colour key are left out
        kTransferCopy = 4,
        kTransferDisabled = 5,       // the greyed, faded look of a disabled control
        kTransferDisabledKeyed = 8,  // the same, always leaving out the colour key's pixels
    };

    // Draws from the pen position to the point and moves the pen there (also when nothing can be
    // drawn).
    virtual void lineTo(const UPoint& point) = 0;
    virtual void moveTo(const UPoint& point) = 0;
    virtual void moveBy(const UPoint& distance) = 0;
    // values holds x1, y1, x2, y2 per segment; count is the number of int32 values (4 per
    // segment). The pen position does not change.
    virtual void drawLines(int32_t* values, int32_t count) = 0;
    // Fills with white.
    virtual void eraseRect(const URect& rect) = 0;
    // A one-pixel outline just inside the rectangle.
    virtual void frameRect(const URect& rect) = 0;
    virtual void fillRect(const URect& rect) = 0;
    virtual void drawRoundRect(const URect& rect, int32_t cornerSize) = 0;
    virtual void invertRect(const URect& rect) = 0;
    // fill true fills each rectangle, false frames each.
    virtual void drawRects(TContainer<URect*>& rects, bool fill) = 0;
    // Angles in radians: 0 points right, angles grow clockwise on screen.
    virtual void drawArc(const URect& box, float startAngle, float sweepAngle) = 0;
    virtual void fillPie(const URect& box, float startAngle, float sweepAngle) = 0;
    virtual void framePolygon(const UPolygon& polygon) = 0;
    virtual void fillPolygon(const UPolygon& polygon) = 0;
    virtual void drawPolyline(const UPolygon& polygon) = 0;
    // Pen: the standard colour, width 1, mode 0, solid; opacity and antialias stay.
    virtual void setPenColor(int32_t standardIndex) = 0;
    virtual void setPen(const UPen& pen) = 0;
    virtual const UPen& getPen() = 0;
    // Brush: the standard colour, mode 0, pattern 1, no pattern bitmap; opacity and antialias stay.
    virtual void setBrushColor(int32_t standardIndex) = 0;
    virtual void setBrush(const UBrush& brush) = 0;
    virtual const UBrush& getBrush() = 0;
    virtual void setFont(const UFont& font) = 0;
    virtual const UFont& getFont() = 0;
    // point is the start of the baseline.
    virtual void drawStringAt(const char16_t* text, const UPoint& point) = 0;
    // Placed inside the rectangle by the alignment bits, inset from the aligned edge; not clipped
    // to the rectangle.
    virtual void drawString(const char16_t* text, const URect& rect, uint32_t alignment, int32_t inset) = 0;
    virtual void drawCharAt(char16_t character, const UPoint& point) = 0;
    virtual int32_t getStringWidth(const char16_t* text) = 0;
    // out becomes (0, 0, width, font height).
    virtual void measureString(const char16_t* text, URect& out) = 0;
    virtual void getFontMetrics(UFontMetrics& out) = 0;
    virtual void drawBitmap(UBitmap* bitmap, const URect& source, const URect& destination, int16_t mode) = 0;
    virtual void drawBitmapAt(UBitmap* bitmap, const UPoint& point, int16_t mode) = 0;
    // opacity 0 draws nothing.
    virtual void drawBitmapAlpha(UBitmap* bitmap, const URect& source, const URect& destination, uint8_t opacity,
                                 int16_t flags) = 0;
    // With emit the path builds itself on the device first; else the device's current path is used.
    virtual void strokePath(UPath* path, bool emit) = 0;
    virtual void fillPath(UPath* path, bool emit) = 0;
    // No device of the program gives it an effect; ports forward it unchanged.
    virtual void pathHook(UPath* path, void* argument1, void* argument2) = 0;
    virtual void clipToPath(UPath* path) = 0;
    // Takes effect at the next drawing call; an inverted rectangle becomes empty at its right or
    // bottom edge.
    virtual void setClipRect(const URect& rect) = 0;
    virtual void getClipRect(URect& out) = 0;

    // While on, fillPie outlines with the current pen instead of the brush colour. GUI thread.
    static void setKeepPiePen(bool keep);
    static bool getKeepPiePen();
};

} // namespace vorn
