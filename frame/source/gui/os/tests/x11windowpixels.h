// A test helper: the pixels of a window read back from its X server, with each pixel's colour as
// 8 bits a channel through the window's visual, whatever the screen's depth.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstdint>

namespace vorn {

// One channel of a pixel as 8 bits, from the visual's mask: exact for no level and the full one.
inline int channelOf(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const unsigned long top = mask >> shift;
    return int(((pixel & mask) >> shift) * 255 / top);
}

class X11WindowPixels
{
public:
    // Reads the window's rectangle from (0, 0) of the size; isRead() tells whether it could.
    X11WindowPixels(Display* dpy, Window window, unsigned width, unsigned height)
    {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(dpy, window, &attributes))
            return;
        visual_ = attributes.visual;
        image_ = XGetImage(dpy, window, 0, 0, width, height, AllPlanes, ZPixmap);
    }
    ~X11WindowPixels()
    {
        if (image_)
            XDestroyImage(image_);
    }
    X11WindowPixels(const X11WindowPixels&) = delete;
    X11WindowPixels& operator=(const X11WindowPixels&) = delete;

    bool isRead() const { return image_ != nullptr; }
    // The pixel as the server holds it.
    unsigned long pixel(int x, int y) const { return XGetPixel(image_, x, y); }
    const Visual& visual() const { return *visual_; }
    // The pixel's colour as 0xRRGGBB.
    uint32_t rgb(int x, int y) const
    {
        const unsigned long p = pixel(x, y);
        return uint32_t(channelOf(p, visual_->red_mask)) << 16 | uint32_t(channelOf(p, visual_->green_mask)) << 8 |
               uint32_t(channelOf(p, visual_->blue_mask));
    }

private:
    const Visual* visual_ = nullptr;
    XImage* image_ = nullptr;
};

} // namespace vorn
