// OsSurface: a 32-bit premultiplied pixel surface (a Cairo image surface) that windows, offscreens
// and bitmaps draw into.
#pragma once

#include "gui/os/pixelops.h"

#include <cstdint>
#include <memory>

typedef struct _cairo_surface cairo_surface_t;

namespace vorn {

class OsSurface
{
public:
    // A new surface of width x height pixels, all 0 (transparent black); null when either size is
    // below 1 or the memory cannot be had.
    static std::unique_ptr<OsSurface> create(int32_t width, int32_t height);
    // A surface over pixel memory that stays the caller's and must outlive the surface; stride in
    // bytes, at least width * 4 and a multiple of 4. Null for unusable arguments.
    static std::unique_ptr<OsSurface> wrap(uint8_t* data, int32_t width, int32_t height, int32_t stride);

    ~OsSurface();
    OsSurface(const OsSurface&) = delete;
    OsSurface& operator=(const OsSurface&) = delete;

    int32_t width() const { return pixels_.width; }
    int32_t height() const { return pixels_.height; }
    Rect bounds() const { return Rect(0, 0, pixels_.width, pixels_.height); }

    // The rows for direct reading and writing. Direct writes must be followed by markDirty before
    // Cairo draws on the surface again.
    const OsPixels& pixels();
    void markDirty();

    // The pixel at (x, y); 0 outside the surface.
    OsPixel pixelAt(int32_t x, int32_t y);
    void fill(OsPixel pixel);

    // Writes the surface as a PNG file (straight alpha, as PNG wants) beside the path and puts
    // it in place when whole; false when that fails (what the path held stays) or the folder is
    // missing.
    bool writePng(const char* path);

    cairo_surface_t* cairoSurface() const { return surface_; }

private:
    OsSurface(cairo_surface_t* surface);

    cairo_surface_t* surface_;
    OsPixels pixels_;
};

class OsRegion;

// A window's scroll on its surface: the pixels of rect (clipped to the client area of width x
// height) move by delta, the pending update inside the area moves with them and the part the
// move uncovers joins it. Answers the rectangle that received moved pixels, empty when none.
Rect osScrollSurface(OsSurface& surface, OsRegion& update, int32_t width, int32_t height, const Rect& rect,
                     Point delta);

} // namespace vorn
