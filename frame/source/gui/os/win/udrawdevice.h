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

// Geometry is in int32 device units; right and bottom edges are exclusive. Texts are UTF-16 and
// may be null (nothing is drawn). Every device belongs to the GUI thread.
class UDrawDevice : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UDrawDevice, CmObject)

    virtual void lineTo(const UPoint& point) = 0;
    virtual void moveTo(const UPoint& point) = 0;
    virtual void moveBy(const UPoint& distance) = 0;
    // values holds x1, y1, x2, y2 per segment; count is the number of int32 values (4 per segment).
    virtual void drawLines(int32_t* values, int32_t count) = 0;
    virtual void eraseRect(const URect& rect) = 0;
    virtual void frameRect(const URect& rect) = 0;
    virtual void fillRect(const URect& rect) = 0;
    virtual void drawRoundRect(const URect& rect, int32_t cornerSize) = 0;
    virtual void invertRect(const URect& rect) = 0;
    // fill true fills each rectangle, false frames each.
    virtual void drawRectList(TContainer<URect*>& rects, bool fill) = 0;
    // Angles in radians: 0 points right, angles grow clockwise on screen.
    virtual void frameArc(const URect& box, float startAngle, float sweepAngle) = 0;
    virtual void fillArc(const URect& box, float startAngle, float sweepAngle) = 0;
    virtual void framePolygon(const UPolygon& polygon) = 0;
    virtual void fillPolygon(const UPolygon& polygon) = 0;
    virtual void drawPolyline(const UPolygon& polygon) = 0;
    virtual void resetPen() = 0;
    virtual void setPen(const UPen& pen) = 0;
    virtual UPen getPen() = 0;
    virtual void resetBrush() = 0;
    virtual void setBrush(const UBrush& brush) = 0;
    virtual UBrush getBrush() = 0;
    virtual void setFont(const UFont& font) = 0;
    virtual UFont getFont() = 0;
    // point is the start of the baseline.
    virtual void drawStringAt(const char16_t* text, const UPoint& point) = 0;
    virtual void drawString(const char16_t* text, const URect& rect, uint32_t alignment, int32_t margin) = 0;
    virtual void drawCharAt(char16_t character, const UPoint& point) = 0;
    virtual int32_t getStringWidth(const char16_t* text) = 0;
    // out becomes (0, 0, width, height).
    virtual void measureString(const char16_t* text, URect& out) = 0;
    virtual void getFontMetrics(int32_t& height, int32_t& ascent, int32_t& descent, int32_t& leading) = 0;
    virtual void drawBitmap(UBitmap* bitmap, const URect& source, const URect& destination, int32_t mode) = 0;
    virtual void drawBitmapAt(UBitmap* bitmap, const UPoint& point, int32_t mode) = 0;
    // alpha 0 draws nothing.
    virtual void drawBitmapAlpha(UBitmap* bitmap, const URect& source, const URect& destination, uint8_t alpha,
                                 int32_t mode) = 0;
    virtual void strokePath(UPath* path, bool emit) = 0;
    virtual void fillPath(UPath* path, bool emit) = 0;
    // No device of the program gives it an effect; ports forward it unchanged.
    virtual void pathHook(UPath* path, void* argument1, void* argument2) = 0;
    virtual void clipToPath(UPath* path) = 0;
    virtual void setClipRect(const URect& rect) = 0;
    virtual void getClipRect(URect& out) = 0;
};

} // namespace vorn
