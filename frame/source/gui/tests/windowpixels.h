// Test helpers that read what a window painted: the colour of a client pixel or of a view's point
// as last painted, a fresh paint of the whole window, and counts of pixels of one colour.
#pragma once

#include "gui/app/uwindow.h"
#include "gui/os/ossurface.h"
#include "gui/os/oswindow.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vorn::painttest {

// The colour (0xRRGGBB) of the window's client pixel as last painted (0 outside the window). A
// window without native window fails the test and answers 0.
inline uint32_t windowPixel(const UWindow* window, int32_t x, int32_t y)
{
    OsWindow* native = window ? window->getNativeWindow() : nullptr;
    if (!native) {
        ADD_FAILURE() << "the window has no native window to read";
        return 0;
    }
    return native->surface().pixelAt(x, y) & 0xFFFFFFu;
}

// The colour (0xRRGGBB) of the view's point (its own coordinates) in its window as last painted.
inline uint32_t viewPixel(const UView* view, int32_t x, int32_t y)
{
    UPoint at(x, y);
    view->localToWindow(at);
    return windowPixel(view->getWindow(), at.x, at.y);
}

// Marks the whole window invalid and paints it now.
inline void repaint(UWindow* window)
{
    window->invalidate();
    window->redraw();
}

// How many client pixels of the rectangle have the colour (0xRRGGBB), as last painted.
inline int32_t countPixels(const UWindow* window, const URect& rect, uint32_t rgb)
{
    int32_t count = 0;
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x)
            if (windowPixel(window, x, y) == rgb)
                ++count;
    return count;
}

} // namespace vorn::painttest
