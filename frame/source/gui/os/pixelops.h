// Pixel code that Cairo lacks: raster operations, colour-keyed copies, halftone stretching, alpha blending.
#pragma once

#include "base/rect.h"
#include "gui/os/osregion.h"

#include <cstddef>
#include <cstdint>

namespace vorn {

// A colour as the drawing layer takes it: 0x00BBGGRR (red in the low byte).
using OsColorRef = uint32_t;

// A 32-bit pixel, 0xAARRGGBB in a native-endian word: in memory blue, green, red, alpha, the
// colour premultiplied by alpha.
using OsPixel = uint32_t;

constexpr OsColorRef osRgb(uint8_t r, uint8_t g, uint8_t b)
{
    return OsColorRef(r) | (OsColorRef(g) << 8) | (OsColorRef(b) << 16);
}
constexpr uint8_t osRed(OsColorRef c) { return uint8_t(c); }
constexpr uint8_t osGreen(OsColorRef c) { return uint8_t(c >> 8); }
constexpr uint8_t osBlue(OsColorRef c) { return uint8_t(c >> 16); }

// The opaque pixel of a colour.
constexpr OsPixel osPixelOf(OsColorRef c)
{
    return 0xFF000000u | (OsPixel(osRed(c)) << 16) | (OsPixel(osGreen(c)) << 8) | osBlue(c);
}
// The colour bytes of a pixel as they are stored (premultiplied when alpha is below 255).
constexpr OsColorRef osColorOf(OsPixel p)
{
    return osRgb(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p));
}
constexpr uint8_t osAlphaOf(OsPixel p) { return uint8_t(p >> 24); }
// A pixel from straight (not premultiplied) colour and alpha.
OsPixel osPremultiplied(OsColorRef c, uint8_t alpha);

// Raster operations on three operands (pattern, source, destination), as the ternary code in
// bits 16 to 23: result bit = bit (P << 2 | S << 1 | D) of that code.
namespace OsRop {
constexpr uint32_t kSrcCopy = 0x00CC0020;
constexpr uint32_t kSrcPaint = 0x00EE0086;  // S | D
constexpr uint32_t kSrcAnd = 0x008800C6;    // S & D
constexpr uint32_t kSrcInvert = 0x00660046; // S ^ D
constexpr uint32_t kNotSrcXor = 0x00990066; // ~(S ^ D)
constexpr uint32_t kNotSrcCopy = 0x00330008;
constexpr uint32_t kDstInvert = 0x00550009;
constexpr uint32_t kPatCopy = 0x00F00021;
constexpr uint32_t kPatInvert = 0x005A0049; // P ^ D
constexpr uint32_t kBlackness = 0x00000042;
constexpr uint32_t kWhiteness = 0x00FF0062;
} // namespace OsRop

// Raster operations on two operands (pen, destination) used by lines and shapes, numbered 1 to 16:
// result bit = bit (P << 1 | D) of (code - 1).
namespace OsRop2 {
constexpr int32_t kBlack = 1;
constexpr int32_t kNot = 6;
constexpr int32_t kXorPen = 7;
constexpr int32_t kNotXorPen = 10;
constexpr int32_t kNop = 11;
constexpr int32_t kCopyPen = 13;
constexpr int32_t kMergePen = 15;
constexpr int32_t kWhite = 16;
} // namespace OsRop2

// A view of 32-bit pixel rows; the memory belongs to someone else.
struct OsPixels
{
    uint8_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0; // bytes from one row to the next

    bool isValid() const { return data && width > 0 && height > 0; }
    Rect bounds() const { return Rect(0, 0, width, height); }
    OsPixel* row(int32_t y) const { return reinterpret_cast<OsPixel*>(data + std::ptrdiff_t(y) * stride); }
    OsPixel& at(int32_t x, int32_t y) const { return row(y)[x]; }
};

// Ways of resampling a stretched transfer.
enum class OsStretchMode
{
    nearest,  // one source pixel per destination pixel (colour on colour)
    halftone, // every destination pixel the area-weighted average of the source pixels it covers
};

// Every operation below writes only destination pixels inside the destination's bounds and, with a
// clip region, inside that region. Source pixels outside the source's bounds are never read: the
// destination pixels they would produce are left alone.

// One ternary raster operation per pixel. Source and destination may be the same pixels
// (overlapping scrolls work). The colour bytes take the operation's result; with kSrcCopy the
// pixel is copied whole, operations that ignore the destination (kPatCopy, kBlackness, ...) paint
// opaque, and the others keep the destination's alpha. src may be null for operations that do not
// read it.
void osRasterBlit(const OsPixels& dst, const Rect& dstRect, const OsPixels* src, Point srcOrigin, OsPixel pattern,
                  uint32_t rop, const OsRegion* clip);

// The binary raster operation of pen and destination on one pixel: kCopyPen writes the pen pixel
// whole, operations that ignore the destination paint opaque, the others keep its alpha.
OsPixel osApplyRop2(OsPixel pen, OsPixel dst, int32_t rop2);

// Stretches srcRect onto dstRect; with a rop other than kSrcCopy the stretched pixels are combined
// with the destination by that operation.
void osStretchBlit(const OsPixels& dst, const Rect& dstRect, const OsPixels& src, const Rect& srcRect,
                   OsStretchMode mode, uint32_t rop, OsPixel pattern, const OsRegion* clip);

// Copies srcRect onto dstRect (nearest-pixel stretching), leaving out source pixels whose colour
// bytes equal key.
void osColorKeyBlit(const OsPixels& dst, const Rect& dstRect, const OsPixels& src, const Rect& srcRect, OsColorRef key,
                    const OsRegion* clip);

// Composites srcRect over dstRect: d = s * a + d * (1 - sa * a), a = constantAlpha / 255 and sa
// the source pixel's alpha, or 255 without perPixelAlpha. Sizes that differ are stretched with
// halftone first.
void osAlphaBlend(const OsPixels& dst, const Rect& dstRect, const OsPixels& src, const Rect& srcRect,
                  uint8_t constantAlpha, bool perPixelAlpha, const OsRegion* clip);

// The pixel format of a true-colour screen: each 8-bit channel level scaled to the width of its
// mask and put in the mask's place, looked up by table since a window's every shown pixel passes.
class OsVisualLevels
{
public:
    OsVisualLevels() = default;
    OsVisualLevels(unsigned long redMask, unsigned long greenMask, unsigned long blueMask);

    // The screen's pixel of a pixel's colour bytes; its alpha is left out.
    uint32_t pixelOf(OsPixel p) const
    {
        return levels_[0][(p >> 16) & 0xFF] | levels_[1][(p >> 8) & 0xFF] | levels_[2][p & 0xFF];
    }
    // Converts count pixels into a row of the screen's pixels of 8, 16 or 32 bits in the host's
    // byte order; answers false, writing nothing, for any other size.
    bool convertRow(const OsPixel* from, int32_t count, void* to, int32_t bitsPerPixel) const;

private:
    uint32_t levels_[3][256] = {};
    // Each channel's mask as a width (its value at full level) and a place, and whether every
    // mask fits 16 bits with at most 8 bits of width, where whole groups of pixels are computed
    // at once in place of the table.
    uint32_t tops_[3] = {};
    int shifts_[3] = {};
    bool narrow_ = false;
};

// Calls fn for each part of rect that lies inside bounds and the clip region.
template <class Fn>
void osForEachClipped(const Rect& rect, const Rect& bounds, const OsRegion* clip, Fn&& fn)
{
    Rect r;
    if (!Rect::getIntersection(rect, bounds, r) || r.isEmpty())
        return;
    if (!clip) {
        fn(r);
        return;
    }
    for (const Rect& c : clip->rects()) {
        Rect part;
        if (Rect::getIntersection(r, c, part) && !part.isEmpty())
            fn(part);
    }
}

} // namespace vorn
