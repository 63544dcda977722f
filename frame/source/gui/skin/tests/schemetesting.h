// Test helpers for the look: a view drawing into a black 32-bit bitmap, and a scheme whose 40
// colours are all different, so that pixels tell which index drew them.
#pragma once

#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uoffscreen.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"
#include "gui/view/uview.h"

namespace vorn {

// 0x00RRGGBB of colour index i in a marked scheme.
inline uint32_t markedRgb(int32_t index)
{
    return 0x200000u | (uint32_t(index) << 8) | uint32_t(index + 1);
}

// Gives every colour index its marked colour.
inline void markColors(UScheme& scheme)
{
    for (int32_t i = 0; i < UScheme::kColorCount; ++i)
        scheme.setColor(i, UColor(markedRgb(i)));
}

class DrawingCanvas
{
public:
    DrawingCanvas(int32_t width, int32_t height)
    {
        bitmap = new UDIBitmap(Point(width, height), 32);
        bitmap->fill(UColor(uint32_t(0)));
        offscreen = new UOffscreen(bitmap, nullptr);
        view = new UView(URect(0, 0, width, height), ConstString("canvas"));
        view->setOwnedDrawDevice(offscreen);
    }
    ~DrawingCanvas()
    {
        view->release();
        offscreen->release();
        bitmap->release();
    }
    DrawingCanvas(const DrawingCanvas&) = delete;
    DrawingCanvas& operator=(const DrawingCanvas&) = delete;

    // 0x00RRGGBB; 0xFFFFFFFF outside the bitmap.
    uint32_t rgb(int32_t x, int32_t y) const
    {
        uint32_t value = 0;
        if (x < 0 || y < 0 || x >= bitmap->getWidth() || y >= bitmap->getHeight() ||
            !bitmap->getPixel(Point(x, y), value))
            return 0xFFFFFFFFu;
        return value & 0xFFFFFFu;
    }
    // The pixels of the rectangle that are not black.
    int32_t countPainted(const Rect& r) const
    {
        int32_t n = 0;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                n += rgb(x, y) != 0;
        return n;
    }
    // The pixels of the whole bitmap with that colour.
    int32_t countColor(uint32_t colour) const
    {
        int32_t n = 0;
        for (int32_t y = 0; y < bitmap->getHeight(); ++y)
            for (int32_t x = 0; x < bitmap->getWidth(); ++x)
                n += rgb(x, y) == colour;
        return n;
    }

    UDIBitmap* bitmap = nullptr;
    UOffscreen* offscreen = nullptr;
    UView* view = nullptr;
};

} // namespace vorn
