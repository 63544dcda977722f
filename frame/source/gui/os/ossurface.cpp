// OsSurface: a 32-bit premultiplied pixel surface over a Cairo image surface.
#include "gui/os/ossurface.h"

#include "gui/os/osregion.h"
#include "storage/ffilestream.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <cairo.h>

#include <cstdlib>

namespace vorn {

std::unique_ptr<OsSurface> OsSurface::create(int32_t width, int32_t height)
{
    if (width < 1 || height < 1)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::unique_ptr<OsSurface>(new OsSurface(surface));
}

std::unique_ptr<OsSurface> OsSurface::wrap(uint8_t* data, int32_t width, int32_t height, int32_t stride)
{
    if (!data || width < 1 || height < 1 || int64_t(stride) < int64_t(width) * 4 || stride % 4 != 0)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width, height, stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::unique_ptr<OsSurface>(new OsSurface(surface));
}

OsSurface::OsSurface(cairo_surface_t* surface) : surface_(surface)
{
    pixels_.data = cairo_image_surface_get_data(surface);
    pixels_.width = cairo_image_surface_get_width(surface);
    pixels_.height = cairo_image_surface_get_height(surface);
    pixels_.stride = cairo_image_surface_get_stride(surface);
}

OsSurface::~OsSurface()
{
    cairo_surface_destroy(surface_);
}

const OsPixels& OsSurface::pixels()
{
    cairo_surface_flush(surface_);
    return pixels_;
}

void OsSurface::markDirty()
{
    cairo_surface_mark_dirty(surface_);
}

OsPixel OsSurface::pixelAt(int32_t x, int32_t y)
{
    if (x < 0 || y < 0 || x >= pixels_.width || y >= pixels_.height)
        return 0;
    return pixels().at(x, y);
}

void OsSurface::fill(OsPixel pixel)
{
    const OsPixels& p = pixels();
    for (int32_t y = 0; y < p.height; ++y) {
        OsPixel* row = p.row(y);
        for (int32_t x = 0; x < p.width; ++x)
            row[x] = pixel;
    }
    markDirty();
}

namespace {

cairo_status_t writeToStream(void* closure, const unsigned char* data, unsigned int length)
{
    return static_cast<FStream*>(closure)->writeRaw(data, length) == int64_t(length) ? CAIRO_STATUS_SUCCESS
                                                                                      : CAIRO_STATUS_WRITE_ERROR;
}

} // namespace

bool OsSurface::writePng(const char* path)
{
    cairo_surface_flush(surface_);
    String text;
    FNFileSystem::nativeToText(path, text);
    FNPath target(text, kFile);
    FNPath folder(target);
    FNFileSystem& files = FNFileSystem::instance();
    // The file goes only into a folder that is there; none is made for it.
    if (!folder.ascend() || !files.folderExists(&folder))
        return false;
    // Written beside and put in place when whole: the name never holds part of a picture.
    FStream* stream = files.createStream(&target, kStreamWrite, nullptr);
    if (!stream)
        return false;
    const bool written = cairo_surface_write_to_png_stream(surface_, writeToStream, stream) == CAIRO_STATUS_SUCCESS;
    if (!written && stream->isTypeOf("FFileStream", true))
        static_cast<FFileStream*>(stream)->discard();
    const bool closed = files.closeStream(stream);
    return written && closed;
}

Rect osScrollSurface(OsSurface& surface, OsRegion& update, int32_t width, int32_t height, const Rect& rect,
                     Point delta)
{
    Rect area;
    if (!Rect::getIntersection(rect, Rect(0, 0, width, height), area) || area.isEmpty())
        return Rect();
    // A move by the area's size or more keeps no pixel, and the whole area is uncovered; it is
    // told in 64 bits, so that the sums below stay inside the area's range and cannot overflow.
    if (std::abs(int64_t(delta.x)) >= area.getWidth() || std::abs(int64_t(delta.y)) >= area.getHeight()) {
        update.combine(OsRegion(area), OsRegionOp::unite);
        return Rect();
    }
    const Rect moved(area.left + delta.x, area.top + delta.y, area.right + delta.x, area.bottom + delta.y);
    Rect kept;
    Rect::getIntersection(moved, area, kept);
    const OsPixels& px = surface.pixels();
    osRasterBlit(px, kept, &px, Point(kept.left - delta.x, kept.top - delta.y), 0, OsRop::kSrcCopy, nullptr);
    surface.markDirty();
    // The pending update inside the area moves with the pixels.
    OsRegion inside = update;
    inside.combine(OsRegion(area), OsRegionOp::intersect);
    update.combine(OsRegion(area), OsRegionOp::subtract);
    inside.offset(delta.x, delta.y);
    inside.combine(OsRegion(area), OsRegionOp::intersect);
    update.combine(inside, OsRegionOp::unite);

    OsRegion uncovered(area);
    uncovered.combine(OsRegion(kept), OsRegionOp::subtract);
    update.combine(uncovered, OsRegionOp::unite);
    return kept;
}

} // namespace vorn
