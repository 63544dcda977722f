// A test helper: a 32-bit bitmap with an offscreen drawing into it, and pixel reading.
#pragma once

#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uoffscreen.h"

#include <memory>

namespace vorn {

class Canvas
{
public:
    // width x height, every pixel opaque white.
    Canvas(int32_t width, int32_t height)
        : bitmap(IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(width, height), 32)))
    {
        bitmap->fill(UColor(int32_t(1)));
        device = std::make_unique<UOffscreen>(bitmap.get(), nullptr);
    }

    // 0x00RRGGBB of the pixel; 0xFFFFFFFF outside.
    uint32_t rgb(int32_t x, int32_t y)
    {
        uint32_t value = 0;
        if (x < 0 || y < 0 || x >= bitmap->getWidth() || !bitmap->getPixel(Point(x, y), value))
            return 0xFFFFFFFFu;
        return value & 0xFFFFFFu;
    }
    uint32_t argb(int32_t x, int32_t y)
    {
        uint32_t value = 0;
        bitmap->getPixel(Point(x, y), value);
        return value;
    }
    // The painted (not white) pixels inside the rectangle.
    int32_t countPainted(const Rect& r)
    {
        int32_t n = 0;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                n += rgb(x, y) != 0xFFFFFF;
        return n;
    }

    IPtr<UDIBitmap> bitmap;
    std::unique_ptr<UOffscreen> device;
};

} // namespace vorn
