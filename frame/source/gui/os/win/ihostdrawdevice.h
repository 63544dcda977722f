// The drawing interfaces offered to editors of other modules: a draw device, an offscreen to draw
// into and read back, and a point list for the polygon operations.
#pragma once

#include "base/fobject.h"
#include "base/rect.h"

namespace vorn {

class UBitmap;

// Colours are 0x00RRGGBB, texts UTF-16. An object argument (font, polygon, bitmap) must be a
// framework object of the named class; any other object makes the operation do nothing and
// answer 1. Every operation answers 0 when it reached a device, 1 when there was none. GUI
// thread only; a device handed to an editor for one drawing call must not be kept.
class IHostDrawDevice : public FUnknown
{
public:
    // {C2E0503B-2162-487B-AE0B-1DEF5C41B8B8}
    static const FUID& iid();

    virtual tresult setPen(uint32_t colour, int32_t width, float opacity) = 0;
    virtual tresult setBrush(uint32_t colour, float opacity) = 0;
    // The installed font of the face, or with no or an empty face the device's current font, at
    // the size with the option flags and opacity.
    virtual tresult setFont(const char16_t* face, int32_t size, int32_t flags, float opacity) = 0;
    // A "UFont" object.
    virtual tresult setFontObject(FUnknown* font) = 0;
    virtual tresult setFontColor(uint32_t colour) = 0;
    virtual tresult drawLine(const Point& from, const Point& to) = 0;
    // Mode 0 outlines, 1 fills, 2 fills then outlines; other modes draw nothing.
    virtual tresult drawRect(const Rect& rect, int32_t mode) = 0;
    virtual tresult drawEllipse(const Rect& rect, int32_t mode) = 0;
    // A "UHostPolygon".
    virtual tresult drawPolygon(FUnknown* polygon, int32_t mode) = 0;
    virtual tresult drawPolyline(FUnknown* polygon) = 0;
    virtual tresult drawString(const char16_t* text, const Rect& rect, uint32_t alignment, int32_t margin) = 0;
    virtual tresult getStringWidth(const char16_t* text, int32_t& width) = 0;
    // A "UBitmap".
    virtual tresult drawBitmap(FUnknown* bitmap, const Rect& source, const Rect& destination) = 0;
    virtual tresult drawBitmapAt(FUnknown* bitmap, const Point& point) = 0;
    virtual tresult setClipRect(const Rect& rect) = 0;
    // Leaves rect unchanged without a device.
    virtual tresult getClipRect(Rect& rect) = 0;
    // Scrolls the native window's pixels; only for a view's draw port in a window with one.
    virtual tresult scrollRect(const Rect& rect, const Point& delta) = 0;
    virtual tresult drawBitmapAlpha(FUnknown* bitmap, const Rect& source, const Rect& destination, uint8_t alpha) = 0;
};

class IHostOffscreen : public FUnknown
{
public:
    // {23E02587-E555-4F77-9886-9E82D7FEB4E9}, also the class id that creates a HostOffscreen.
    static const FUID& iid();

    // Draws into the "UBitmap" object from now on; 1 when a bitmap is held already or the object
    // is none.
    virtual tresult createFromBitmap(FUnknown* bitmap) = 0;
    // Draws into a new 32-bit bitmap of the size; 1 when a bitmap is held already or the size
    // cannot be had.
    virtual tresult create(int32_t width, int32_t height) = 0;
    // The bitmap drawn into, no reference for the caller; 1 without one.
    virtual tresult getBitmap(UBitmap*& bitmap) = 0;
};

class IHostPolygon : public FUnknown
{
public:
    // {5C208435-B786-4DC6-BD23-ED67324F04E1}, also the class id that creates a UHostPolygon.
    static const FUID& iid();

    virtual tresult addPoint(const Point& point) = 0;
    virtual tresult clear() = 0;
};

} // namespace vorn
