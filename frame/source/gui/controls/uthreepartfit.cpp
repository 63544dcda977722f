// fitInThreeParts: drawing a source in three parts into a new bitmap through an offscreen port.
#include "gui/controls/uthreepartfit.h"

#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uoffscreen.h"
#include "gui/os/win/udrawport.h"

namespace vorn {

// Draws the source into a new bitmap through a port on an offscreen, then hands the bitmap and its
// reference to the caller. Stacked frames are drawn one at a time, while the horizontal case is a
// single call that uses frames only in the check for a positive count.
UDIBitmap* fitInThreeParts(UBitmap* source, const Point& size, int32_t frames, bool vertical, int32_t cap)
{
    if (!source || frames <= 0)
        return nullptr;
    auto* fitted = new UDIBitmap(Point(size.x, -size.y), 32);
    if (!fitted->hasPixels()) {
        fitted->release();
        return nullptr;
    }
    auto offscreen = IPtr<UOffscreen>::adopt(new UOffscreen(fitted, nullptr));
    {
        // This scope destroys the port before the offscreen it draws into.
        const URect all(0, 0, size.x, size.y);
        UDrawPort port(nullptr, offscreen, all);
        if (vertical) {
            const int32_t sourceFrame = source->getHeight() / frames;
            const int32_t frame = size.y / frames;
            for (int32_t i = 0; i < frames; ++i)
                port.drawThreePartVertical(URect(0, i * frame, size.x, (i + 1) * frame), all, source,
                                           URect(0, cap, 0, cap), i * sourceFrame, sourceFrame);
        } else {
            port.drawThreePartHorizontal(all, all, source, URect(cap, 0, cap, 0), 0, -1);
        }
    }
    return fitted;
}

} // namespace vorn
