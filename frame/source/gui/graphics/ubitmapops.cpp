// UDIBitmap pixel operations: colorize, hue-saturation-lightness, flips, turns, free rotation,
// resampling, scaling by halving, opaque bounds and pattern fills.
#include "gui/graphics/udibitmap.h"

#include "gui/graphics/ucolor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vorn {

namespace {

// Changes the pixels of a bitmap in place or fills it from another one. The methods that write
// rows themselves call beginPixelAccess before they fetch row pointers and pixelsChanged when
// done; a depth they cannot handle makes them return with nothing changed. A 32-bit pixel lies in
// memory as blue, green, red, alpha. The exact turns and mirrors share turnInto and differ in the
// coordinate rule they pass, while scaleFrom halves through temporary bitmaps and leaves the last
// step to resampleFrom.
constexpr double kWr = 0.349, kWg = 0.537, kWb = 0.114;

uint8_t toByte(double v)
{
    return uint8_t(std::clamp(std::floor(v), 0.0, 255.0));
}

// Takes one pixel to hue, saturation and lightness, changes the three and converts back. curve
// maps lightness in 256 steps to 0 to 1, factor multiplies the saturation, and hueShift is in
// degrees.
void adjustPixelHsl(uint8_t* p, const double* curve, double factor, double hueShift)
{
    const double r = p[2] / 255.0, g = p[1] / 255.0, b = p[0] / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    double l = (mx + mn) / 2;
    double s = 0, h = 0;
    if (mx != mn) {
        const double delta = mx - mn;
        s = l <= 0.5 ? delta / (mx + mn) : delta / (2 - mx - mn);
        if (r == mx)
            h = (g - b) / delta;
        else if (g == mx)
            h = 2 + (b - r) / delta;
        else
            h = 4 + (r - g) / delta;
        h *= 60;
    }
    l = curve[std::clamp(int32_t(std::floor(l * 255)), 0, 255)];
    s = std::clamp(s * factor, 0.0, 1.0);
    h += hueShift;
    double nr, ng, nb;
    if (s == 0) {
        nr = ng = nb = l;
    } else {
        // m2 is the highest and m1 the lowest channel level, evenly spaced around l: l 0.5 and s
        // 0.5 give 0.75 and 0.25.
        const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
        const double m1 = 2 * l - m2;
        nr = hlsValue(m1, m2, h + 120);
        ng = hlsValue(m1, m2, h);
        nb = hlsValue(m1, m2, h - 120);
    }
    p[2] = toByte(nr * 255);
    p[1] = toByte(ng * 255);
    p[0] = toByte(nb * 255);
    // In a premultiplied pixel no channel may exceed alpha. Lightening could break that, so alpha
    // is raised to the largest channel where needed.
    p[3] = std::max({p[3], p[0], p[1], p[2]});
}

} // namespace

// Gives each pixel the colour at the pixel's own brightness, then mixes that with the old pixel by
// amount, 0 to 1. A channel that would leave the range is cut at its limit, and the brightness it
// lost is passed on to channels that are still free. Alpha is not touched.
void UDIBitmap::colorize(const UColor& colour, float amount)
{
    const double r = (colour.red >> 8) / 255.0, g = (colour.green >> 8) / 255.0, b = (colour.blue >> 8) / 255.0;
    const double yc = kWr * r + kWg * g + kWb * b;
    // A black colour has no hue to share out: it counts as grey.
    const double sR = yc > 0 ? kWr * r / yc : kWr;
    const double sG = yc > 0 ? kWg * g / yc : kWg;
    const double sB = yc > 0 ? kWb * b / yc : kWb;
    const double k = amount;
    forEachPixel32([&](uint8_t* p) {
        const double y = kWr * p[2] / 255.0 + kWg * p[1] / 255.0 + kWb * p[0] / 255.0;
        const double d = y - yc;
        bool cR = false, cG = false, cB = false;
        double dG = d * sG, dB = d * sB, dR = 0, eG = 0, eB = 0;

        // For a colour other than black this equals r * y / yc: unclipped channels are scaled by
        // the same ratio, which keeps the hue. A pixel with half the colour's brightness gets half
        // of each channel.
        double nr = r + d * sR / kWr;
        if (nr > 1 || nr < 0) {
            // 0.651 is 1 - kWr, the weight of green and blue together, so the two receive exactly
            // the brightness that was cut. A red excess of 0.2 holds 0.0698, of which green takes
            // 0.0576 and blue 0.0122.
            const double x = (nr > 1 ? nr - 1 : nr) * kWr / 0.651;
            dB += x * kWb;
            dG += x * kWg;
            nr = nr > 1 ? 1 : 0;
            cR = true;
        }
        double ng = g + dG / kWg;
        if (ng > 1) {
            const double x = (ng - 1) * kWg / 0.463;
            // With red already at its limit blue is the sole taker, so 0.463, which is 1 - kWg,
            // cancels out and the whole excess moves over.
            if (cR) {
                dB += x * 0.463;
            } else {
                dB += x * kWb;
                dR = x * kWr;
            }
            ng = 1;
            cG = true;
        } else if (ng < 0) {
            const double x = ng * kWg / 0.463;
            if (cR) {
                dB += x * 0.463;
                ng = 0;
            } else {
                dB += x * kWb;
                dR = x * kWr;
                ng = 0;
                cG = true;
            }
        }
        double nb = b + dB / kWb;
        if (nb > 1 || nb < 0) {
            const double x = (nb > 1 ? nb - 1 : nb) * kWb / 0.886;
            nb = nb > 1 ? 1 : 0;
            cB = true;
            // Blue hands back to whichever of red and green is still free: to one of them in full,
            // to both by weight.
            if (cR && !cG) {
                eG = x * 0.886;
            } else if (!cR && cG) {
                dR += x * 0.886;
            } else if (!cR && !cG) {
                dR += x * kWr;
                eG = x * kWg;
            }
            if (eG != 0) {
                ng += eG / kWg;
                eG = 0;
                if (ng > 1) {
                    if (!cR)
                        dR += (ng - 1) * kWg;
                    ng = 1;
                    cG = true;
                } else if (ng < 0) {
                    if (!cR)
                        dR += ng * kWg;
                    ng = 0;
                    cG = true;
                }
            }
        }
        // dR is filled just while red is unclipped, so a red that was cut earlier is not moved off
        // its limit.
        if (dR != 0) {
            nr += dR / kWr;
            if (nr > 1 || nr < 0) {
                const double x = (nr > 1 ? nr - 1 : nr) * kWr / 0.651;
                nr = nr > 1 ? 1 : 0;
                if (cG && !cB) {
                    eB = x * 0.651;
                } else if (!cG && cB) {
                    eG += x * 0.651;
                } else if (!cG && !cB) {
                    eG += x * kWg;
                    eB = x * kWb;
                }
            }
        }
        if (eG != 0) {
            ng += eG / kWg;
            if (ng > 1) {
                if (!cB)
                    eB += (ng - 1) * kWg;
                ng = 1;
            } else if (ng < 0) {
                if (!cB)
                    eB += ng * kWg;
                ng = 0;
            }
        }
        // Blue comes last, with no channel left to take an excess, so the clamp drops what does
        // not fit.
        if (eB != 0)
            nb = std::clamp(nb + eB / kWb, 0.0, 1.0);

        p[2] = toByte(nr * k * 255 + (1 - k) * p[2]);
        p[1] = toByte(ng * k * 255 + (1 - k) * p[1]);
        p[0] = toByte(nb * k * 255 + (1 - k) * p[0]);
        if (p[0] == 0)
            p[0] = 1;
    });
}

// The remainder leaves 0 to 100 as they are; beyond that it starts over, so 101 acts as 0 and 150
// as 49.
void UDIBitmap::colorizePercent(const UColor& colour, int32_t percent)
{
    colorize(colour, float(percent % 101) / 100.0f);
}

void UDIBitmap::adjustHsl(float hueShift, float saturation, float lightness)
{
    if (hueShift == 0 && saturation == 0 && lightness == 0)
        return;
    // -100 gives 0, which makes greys, 0 gives 1 and 100 gives 2.
    const double factor = 1 + std::clamp(saturation / 100.0, -1.0, 1.0);
    const double q = 1 + 0.5 * std::clamp(std::fabs(lightness) / 100.0, 0.0, 1.0);
    const double w = q * q;
    double curve[256];
    for (int32_t i = 0; i < 256; ++i) {
        const double v = i / 255.0;
        if (lightness >= 0) {
            const double a = 1 - v;
            // v + a is 1, so this is 1 minus a to the power w: black and white stay put and the
            // middle rises. At lightness 100 w is 2.25, and v 0.5 becomes about 0.79.
            curve[i] = v + a - std::pow(a, w);
        } else {
            // The 0.1 keeps a above 0 at white, which otherwise would not darken. At lightness
            // -100 white falls to about 0.74 and 0.5 to about 0.28, while black stays 0.
            const double a = (1 - v) * 0.9 + 0.1;
            curve[i] = v + a - std::pow(a, 1 / w);
        }
    }
    forEachPixel32([&](uint8_t* p) { adjustPixelHsl(p, curve, factor, hueShift); });
}

void UDIBitmap::flip(bool horizontal, bool vertical)
{
    if (!is32())
        return;
    beginPixelAccess();
    const int32_t w = size_.x, h = size_.y;
    if (horizontal) {
        for (int32_t y = 0; y < h; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(getRow(y));
            std::reverse(row, row + w);
        }
    }
    if (vertical) {
        const size_t bytes = size_t(w) * 4;
        std::vector<uint8_t> buffer(bytes);
        // Swapping stops at the middle: of 5 rows, 0 and 4, then 1 and 3 change places and row 2
        // stays.
        for (int32_t i = 0; i < h / 2; ++i) {
            uint8_t* a = getRow(i);
            uint8_t* b = getRow(h - 1 - i);
            std::memcpy(buffer.data(), a, bytes);
            std::memcpy(a, b, bytes);
            std::memcpy(b, buffer.data(), bytes);
        }
    }
    pixelsChanged();
}

namespace {

// Copies every source pixel to where place puts it; rows and columns missing in either bitmap
// are skipped.
template <class Place>
void turnInto(UDIBitmap& target, UDIBitmap& source, Place place)
{
    if (target.getBitsPerPixel() != 32 || source.getBitsPerPixel() != 32)
        return;
    const int32_t w = source.getWidth(), h = source.getHeight();
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = source.getRow(y);
        if (!row)
            continue;
        for (int32_t x = 0; x < w; ++x) {
            // place gets the source's size, so the picture lands in the target's top left corner
            // whatever the target's size, and what sticks out is cut.
            const Point d = place(x, y, w, h);
            uint8_t* out = target.getRow(d.y);
            if (!out || d.x < 0 || d.x >= target.getWidth())
                continue;
            std::memcpy(out + d.x * 4, row + x * 4, 4);
        }
    }
}

} // namespace

// A quarter turn anticlockwise: in a source 3 wide, pixel (2, 0) goes to (0, 0) and (0, 0) to (0,
// 2). To hold the whole picture the target needs width and height exchanged.
void UDIBitmap::rotateLeftFrom(UDIBitmap& source)
{
    if (!is32())
        return;
    beginPixelAccess();
    turnInto(*this, source, [](int32_t x, int32_t y, int32_t w, int32_t) { return Point(y, w - 1 - x); });
    pixelsChanged();
}

// A quarter turn clockwise: in a source 2 high, (0, 1) goes to (0, 0) and (0, 0) to (1, 0).
void UDIBitmap::rotateRightFrom(UDIBitmap& source)
{
    if (!is32())
        return;
    beginPixelAccess();
    turnInto(*this, source, [](int32_t x, int32_t y, int32_t, int32_t h) { return Point(h - 1 - y, x); });
    pixelsChanged();
}

void UDIBitmap::rotateHalfFrom(UDIBitmap& source)
{
    if (!is32())
        return;
    beginPixelAccess();
    turnInto(*this, source, [](int32_t x, int32_t y, int32_t w, int32_t h) { return Point(w - 1 - x, h - 1 - y); });
    pixelsChanged();
}

void UDIBitmap::mirrorHorizontalFrom(UDIBitmap& source)
{
    if (!is32())
        return;
    beginPixelAccess();
    turnInto(*this, source, [](int32_t x, int32_t y, int32_t w, int32_t) { return Point(w - 1 - x, y); });
    pixelsChanged();
}

void UDIBitmap::mirrorVerticalFrom(UDIBitmap& source)
{
    if (!is32())
        return;
    beginPixelAccess();
    turnInto(*this, source, [](int32_t x, int32_t y, int32_t, int32_t h) { return Point(x, h - 1 - y); });
    pixelsChanged();
}

// Turns by an angle in radians about the centres of both bitmaps. It walks the target and fetches
// one source pixel for each place, without blending, so the result has no holes. Target pixels
// whose source point lies outside keep their old contents.
void UDIBitmap::rotateFrom(UDIBitmap& source, double angle)
{
    const int32_t bits = getBitsPerPixel();
    if (!hasPixels() || !source.hasPixels() || bits != source.getBitsPerPixel() || (bits != 8 && bits != 24 && bits != 32))
        return;
    beginPixelAccess();
    const int32_t step = bits / 8;
    const int32_t cx = size_.x / 2, cy = size_.y / 2;
    const int32_t sx = source.getWidth() / 2, sy = source.getHeight() / 2;
    const double c = std::cos(angle), s = std::sin(angle);
    for (int32_t y = 0; y < size_.y; ++y) {
        uint8_t* out = getRow(y);
        for (int32_t x = 0; x < size_.x; ++x) {
            const double dx = x - cx, dy = y - cy;
            // This is the inverse rotation. At a quarter turn the target pixel just right of the
            // centre reads the source pixel just above it, so a positive angle turns clockwise.
            const double fx = dx * c + dy * s + sx + 0.5;
            const double fy = dy * c - dx * s + sy + 0.5;
            // Tested before the conversion, since a double outside the int32_t range has no
            // defined result there; the negated form rejects NaN as well.
            if (!(fx > -1 && fx < source.getWidth() && fy > -1 && fy < source.getHeight()))
                continue;
            const int32_t col = int32_t(fx), row = int32_t(fy);
            if (col < 0 || row < 0 || col >= source.getWidth() || row >= source.getHeight())
                continue;
            std::memcpy(out + x * step, source.getRow(row) + col * step, size_t(step));
        }
    }
    pixelsChanged();
}

// Scales the source area with bilinear blending and keeps its proportions: the direction with the
// larger ratio spans the target, the other covers a centred band. Pixels outside the band are not
// touched.
void UDIBitmap::resampleFrom(UDIBitmap& source, const Rect* sourceRect)
{
    const int32_t bits = getBitsPerPixel();
    if (!hasPixels() || !source.hasPixels() || bits != source.getBitsPerPixel() || (bits != 24 && bits != 32))
        return;
    Rect sr = source.getBounds();
    if (sourceRect && (!Rect::getIntersection(*sourceRect, source.getBounds(), sr) || sr.isEmpty()))
        return;
    beginPixelAccess();
    const int32_t step = bits / 8;
    // Spans between the first and last coordinates (inclusive ends).
    const double sSpanX = sr.getWidth() - 1, sSpanY = sr.getHeight() - 1;
    const double dSpanX = std::max(size_.x - 1, 1), dSpanY = std::max(size_.y - 1, 1);
    double rx = sSpanX / dSpanX, ry = sSpanY / dSpanY;
    double offX = 0, offY = 0;
    // When shrinking, pixel counts replace the spans and the samples move to the middle of each
    // step. From 8 to 4 pixels the step is 2 and the offset 0.5, so pixel 0 averages source pixels
    // 0 and 1, and pixel 3 averages 6 and 7.
    if (rx > 1) {
        rx = (sSpanX + 1) / (dSpanX + 1);
        offX = (rx - 1) / 2;
    }
    if (ry > 1) {
        ry = (sSpanY + 1) / (dSpanY + 1);
        offY = (ry - 1) / 2;
    }
    int32_t firstX = 0, lastX = size_.x - 1, firstY = 0, lastY = size_.y - 1;
    // The larger ratio rules; the other direction covers a centred band.
    auto band = [](double ratio, double sSpan, double dSpan, int32_t& first, int32_t& last, double& r, double& off) {
        // The length of the band at the ruling ratio. For 8 by 4 pixels into 4 by 4 the ratio is 2
        // and needed is 1.5, so first is 1 and last is 2.
        const double needed = sSpan / ratio;
        first = int32_t(std::ceil((dSpan - needed) / 2 + 1e-7));
        last = int32_t(std::floor((dSpan + needed) / 2));
        // Spreads the whole source span over the band; rounding down to six decimals keeps the
        // last sample from passing the span's end.
        r = last > first ? std::floor(sSpan / (last - first) * 1e6) / 1e6 : 0;
        off = 0;
    };
    if (rx > ry)
        band(rx, sSpanY, dSpanY, firstY, lastY, ry, offY);
    else if (ry > rx)
        band(ry, sSpanX, dSpanX, firstX, lastX, rx, offX);
    firstX = std::max(firstX, 0);
    firstY = std::max(firstY, 0);
    lastX = std::min(lastX, size_.x - 1);
    lastY = std::min(lastY, size_.y - 1);
    const int32_t maxX = sr.right - 1, maxY = sr.bottom - 1;
    for (int32_t y = firstY; y <= lastY; ++y) {
        const double fy = (y - firstY) * ry + offY;
        const int32_t iy = std::clamp(sr.top + int32_t(std::floor(fy)), sr.top, maxY);
        // At the last row the neighbour is the row itself, so no read leaves the area; ix1 does
        // the same for columns.
        const int32_t iy1 = std::min(iy + 1, maxY);
        const double wy = fy - std::floor(fy);
        const uint8_t* row0 = source.getRow(iy);
        const uint8_t* row1 = source.getRow(iy1);
        uint8_t* out = getRow(y);
        for (int32_t x = firstX; x <= lastX; ++x) {
            const double fx = (x - firstX) * rx + offX;
            const int32_t ix = std::clamp(sr.left + int32_t(std::floor(fx)), sr.left, maxX);
            const int32_t ix1 = std::min(ix + 1, maxX);
            const double wx = fx - std::floor(fx);
            for (int32_t c = 0; c < step; ++c) {
                const double v = (1 - wx) * (1 - wy) * row0[ix * step + c] + wx * (1 - wy) * row0[ix1 * step + c] +
                                 (1 - wx) * wy * row1[ix * step + c] + wx * wy * row1[ix1 * step + c];
                out[x * step + c] = toByte(v);
            }
        }
    }
    pixelsChanged();
}

// With smooth set, the source is halved into temporary bitmaps until another halving would be
// smaller than the target both ways, because resampleFrom blends at most four source pixels and
// would skip detail in a strong reduction. From 100 to 20 pixels the widths run 100, 50, 25, 20.
void UDIBitmap::scaleFrom(UDIBitmap& source, bool smooth, const Rect* sourceRect)
{
    const Rect sr = sourceRect ? *sourceRect : source.getBounds();
    if (size_.x < 2 || size_.y < 2 || sr.getWidth() < 2 || sr.getHeight() < 2 || !source.getBounds().contains(sr))
        return;
    if (smooth) {
        const Point half((sr.getWidth() + 1) / 2, (sr.getHeight() + 1) / 2);
        if (half.x >= size_.x || half.y >= size_.y) {
            std::unique_ptr<UDibPalette> palette(source.getPalette());
            UDIBitmap* intermediate = new UDIBitmap(half, source.getBitsPerPixel(), palette.get());
            if (intermediate->hasPixels()) {
                intermediate->resampleFrom(source, &sr);
                scaleFrom(*intermediate, smooth, nullptr);
            }
            intermediate->release();
            return;
        }
    }
    // Must come before the resampling, which may write just a centred band and leaves the rest as
    // it finds it.
    setAlpha(0);
    resampleFrom(source, &sr);
}

// Shrinks rect to the pixels whose alpha times factor exceeds 255: a factor of 2 gives threshold
// 127, so alpha 128 counts. A factor of 1 or less finds nothing, and rect then stays as it was.
void UDIBitmap::findOpaqueBounds(Rect& rect, float factor)
{
    if (!is32())
        return;
    Rect area;
    if (!Rect::getIntersection(rect, getBounds(), area) || area.isEmpty())
        return;
    const double limit = factor > 0 ? std::floor(255.0 / factor) : 255.0;
    const int32_t threshold = int32_t(std::min(limit, 255.0));
    beginPixelAccess();
    Rect found;
    bool any = false;
    for (int32_t y = area.top; y < area.bottom; ++y) {
        const uint8_t* row = getRow(y);
        for (int32_t x = area.left; x < area.right; ++x) {
            if (row[x * 4 + 3] <= threshold)
                continue;
            if (!any) {
                found = Rect(x, y, x + 1, y + 1);
                any = true;
            } else {
                found.left = std::min(found.left, x);
                found.top = std::min(found.top, y);
                found.right = std::max(found.right, x + 1);
                found.bottom = std::max(found.bottom, y + 1);
            }
        }
    }
    if (any)
        rect = found;
}

void UDIBitmap::fillPattern(uint64_t pattern, const UColor& a, const UColor& b, float opacityA, float opacityB)
{
    if (!is32())
        return;
    auto pixelOf = [](const UColor& c, float opacity) {
        // Premultiplies with the fractions cut: opacity 0.5 gives alpha 127, and a full red
        // channel becomes 127 as well.
        const double o = std::clamp(double(opacity), 0.0, 1.0);
        const uint32_t alpha = uint32_t(255 * o);
        const uint32_t r = uint32_t((c.red >> 8) * o), g = uint32_t((c.green >> 8) * o), bl = uint32_t((c.blue >> 8) * o);
        return (alpha << 24) | (r << 16) | (g << 8) | bl;
    };
    const uint32_t pa = pixelOf(a, opacityA), pb = pixelOf(b, opacityB);
    const bool alongRows = size_.x >= size_.y;
    beginPixelAccess();
    for (int32_t y = 0; y < size_.y; ++y) {
        uint8_t* row = getRow(y);
        for (int32_t x = 0; x < size_.x; ++x) {
            // Down a column the pattern starts one bit on: row 0 takes bit 1, row 62 bit 63 and
            // row 63 bit 0.
            const int32_t bit = alongRows ? x % 64 : (y + 1) % 64;
            const uint32_t value = ((pattern >> bit) & 1) ? pa : pb;
            std::memcpy(row + x * 4, &value, 4);
        }
    }
    pixelsChanged();
}

} // namespace vorn
