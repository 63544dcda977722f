// Pixel code that Cairo lacks: raster operations, colour-keyed copies, halftone stretching, alpha blending.
#include "gui/os/pixelops.h"

#include "base/saturatedcoordinate.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorn {

namespace {

constexpr OsPixel kColorMask = 0x00FFFFFFu;

uint32_t mulDiv255(uint32_t value, uint32_t alpha)
{
    return (value * alpha + 127) / 255;
}

#if defined(__SSE2__)
// mulDiv255 in each 16-bit lane, for values and factors up to 255: (p + 128) * 257 >> 16 is
// (p + 127) / 255 for every product p up to 255 x 255.
__m128i mulDiv255(__m128i values, __m128i factors)
{
    const __m128i product = _mm_add_epi16(_mm_mullo_epi16(values, factors), _mm_set1_epi16(128));
    return _mm_mulhi_epu16(product, _mm_set1_epi16(257));
}
#endif

// The ternary operation's bitwise result over whole words.
uint32_t ternary(uint8_t code, uint32_t p, uint32_t s, uint32_t d)
{
    uint32_t result = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(code & (1u << i)))
            continue;
        uint32_t term = (i & 4 ? p : ~p) & (i & 2 ? s : ~s) & (i & 1 ? d : ~d);
        result |= term;
    }
    return result;
}

// True when the operation's result depends on the destination.
bool readsDestination(uint8_t code)
{
    for (int i = 0; i < 8; i += 2)
        if (((code >> i) & 1) != ((code >> (i + 1)) & 1))
            return true;
    return false;
}

// A ternary operation decoded once for a whole transfer with its pattern, so that the per-pixel
// work is only the bitwise result: the pattern is the same for every pixel, so each bit's result
// is that of the pattern's bit in the table for the four pairs of source and destination bits.
struct DecodedRop3
{
    DecodedRop3(uint32_t rop, OsPixel pattern)
        : rop(rop), code(uint8_t(rop >> 16)), keepsAlpha(readsDestination(code)),
          withBoth(ternary(code, pattern, ~0u, ~0u)), sourceOnly(ternary(code, pattern, ~0u, 0)),
          destinationOnly(ternary(code, pattern, 0, ~0u)), neither(ternary(code, pattern, 0, 0))
    {
    }
    OsPixel apply(OsPixel s, OsPixel d) const
    {
        if (rop == OsRop::kSrcCopy)
            return s;
        const OsPixel alpha = keepsAlpha ? (d & ~kColorMask) : ~kColorMask;
        const uint32_t bits =
            (s & d & withBoth) | (s & ~d & sourceOnly) | (~s & d & destinationOnly) | (~s & ~d & neither);
        return (bits & kColorMask) | alpha;
    }

    uint32_t rop;
    uint8_t code;
    bool keepsAlpha;
    // The result bits for source and destination bits both set, only the source's, only the
    // destination's and neither.
    uint32_t withBoth;
    uint32_t sourceOnly;
    uint32_t destinationOnly;
    uint32_t neither;
};

bool readsSource(uint32_t rop)
{
    uint8_t code = uint8_t(rop >> 16);
    // The result depends on S when swapping S changes some minterm pair.
    for (int i = 0; i < 8; ++i)
        if (!(i & 2) && (((code >> i) & 1) != ((code >> (i | 2)) & 1)))
            return true;
    return false;
}

bool overlaps(const OsPixels& a, const OsPixels& b)
{
    const uint8_t* aEnd = a.data + ptrdiff_t(a.height) * a.stride;
    const uint8_t* bEnd = b.data + ptrdiff_t(b.height) * b.stride;
    return a.data < bEnd && b.data < aEnd;
}

// A private copy of a pixel area, used when source and destination share memory.
struct PixelBuffer
{
    std::vector<OsPixel> pixels;
    OsPixels view;

    PixelBuffer(int32_t width, int32_t height) : pixels(size_t(width) * size_t(height))
    {
        view.data = reinterpret_cast<uint8_t*>(pixels.data());
        view.width = width;
        view.height = height;
        view.stride = width * 4;
    }
};

// The largest weight total along one axis kept exact: two such totals multiplied stay below
// 2^24, so that a pixel's weighted sum fits 32 bits and its rounding divides exactly.
constexpr int64_t kExactTotal = 4095;

// A weighted sum n of levels over a total t below 2^24 is rounded as (n + t / 2) / t: n + t / 2 is
// below 256 t, so multiplying by 2^56 / t + 1 and shifting gives that quotient exactly (the excess
// stays below 1 / t) within 64 bits.
constexpr int kReciprocalShift = 56;

// The pixel whose channels are four weighted sums over their total, each rounded to the nearest
// level. The totals of a row change only at the source's edges, so the last reciprocal is kept.
struct RoundedAverage
{
    uint32_t divisor = 0;
    uint64_t reciprocal = 0;

    OsPixel operator()(const uint32_t* sum, uint32_t total)
    {
        if (total != divisor) {
            divisor = total;
            reciprocal = (uint64_t(1) << kReciprocalShift) / total + 1;
        }
        const auto level = [&](int c) {
            return OsPixel((uint64_t(sum[c] + total / 2) * reciprocal) >> kReciprocalShift) << (8 * c);
        };
        return level(0) | level(1) | level(2) | level(3);
    }
};

// For destination indices first .. first + count - 1 of dstCount along one axis, the source
// indices each covers and their weights, for an area-averaging stretch, in one flat buffer: the
// taps of index n lie at begin[n] .. begin[n + 1] - 1 and weigh total[n] together. A weight is the
// overlap of the destination's place and the source pixel in units of gcd / dstCount of a source
// pixel, a whole number; where a total could pass kExactTotal the weights are scaled down to it
// by their ends' places, so that tiny weights still add up to the whole they share.
struct AreaTaps
{
    std::vector<int32_t> begin;
    std::vector<int32_t> index;
    std::vector<uint32_t> weight;
    std::vector<uint32_t> total;

    AreaTaps(int32_t srcStart, int32_t srcCount, int32_t dstCount, int32_t srcLimit, int32_t first, int32_t count)
        : begin(size_t(count) + 1, 0), total(size_t(count), 0)
    {
        const int64_t common = std::gcd(int64_t(srcCount), int64_t(dstCount));
        // In those units destination index i spans [origin + i * across, origin + (i + 1) * across)
        // and source index s spans [s * along, (s + 1) * along).
        const int64_t across = srcCount / common;
        const int64_t along = dstCount / common;
        const int64_t origin = int64_t(srcStart) * along;
        for (int32_t n = 0; n < count; ++n) {
            const int64_t a = origin + (int64_t(first) + n) * across;
            const int64_t b = a + across;
            // Only the indices inside the source are walked: a rectangle far beyond it would
            // otherwise walk indices nothing takes.
            const int64_t from = std::max<int64_t>(floorDivide(a, along), 0);
            const int64_t to = std::min<int64_t>(floorDivide(b - 1, along) + 1, srcLimit);
            const size_t taken = index.size();
            for (int64_t s = from; s < to; ++s) {
                const int64_t low = std::max(a, s * along) - a;
                const int64_t high = std::min(b, (s + 1) * along) - a;
                const int64_t w = across > kExactTotal ? high * kExactTotal / across - low * kExactTotal / across
                                                       : high - low;
                if (w > 0) {
                    index.push_back(int32_t(s));
                    weight.push_back(uint32_t(w));
                    total[size_t(n)] += uint32_t(w);
                }
            }
            // A place that overlaps the source only by slivers the scaling took to nothing still
            // shows the source: its first covered pixel at the least weight.
            if (from < to && index.size() == taken) {
                index.push_back(int32_t(from));
                weight.push_back(1);
                total[size_t(n)] = 1;
            }
            begin[size_t(n) + 1] = int32_t(index.size());
        }
    }

    static int64_t floorDivide(int64_t a, int64_t b) { return a / b - (a % b != 0 && a < 0); }
};

int32_t nearestIndex(int32_t i, int32_t srcStart, int32_t srcCount, int32_t dstCount)
{
    return srcStart + int32_t(((int64_t(2) * i + 1) * srcCount) / (int64_t(2) * dstCount));
}

} // namespace

OsPixel osPremultiplied(OsColorRef c, uint8_t alpha)
{
    return (OsPixel(alpha) << 24) | (mulDiv255(osRed(c), alpha) << 16) | (mulDiv255(osGreen(c), alpha) << 8) |
           mulDiv255(osBlue(c), alpha);
}

OsPixel osApplyRop2(OsPixel pen, OsPixel dst, int32_t rop2)
{
    if (rop2 == OsRop2::kCopyPen)
        return pen;
    uint32_t code = uint32_t(rop2 - 1) & 0xF;
    uint32_t result = 0;
    for (int i = 0; i < 4; ++i) {
        if (!(code & (1u << i)))
            continue;
        result |= (i & 2 ? pen : ~pen) & (i & 1 ? dst : ~dst);
    }
    // Operations that ignore the destination (black, white, the pen or its inverse) paint opaque.
    bool readsDst = ((code & 1) != ((code >> 1) & 1)) || (((code >> 2) & 1) != ((code >> 3) & 1));
    return (result & kColorMask) | (readsDst ? (dst & ~kColorMask) : ~kColorMask);
}

void osRasterBlit(const OsPixels& dst, const Rect& dstRect, const OsPixels* src, Point srcOrigin, OsPixel pattern,
                  uint32_t rop, const OsRegion* clip)
{
    if (!dst.isValid())
        return;
    bool needsSource = readsSource(rop);
    if (needsSource && (!src || !src->isValid()))
        return;

    // The source pixel of x is row[x + offsetX] (y likewise), told in 64 bits so that origins
    // far apart give no overflow. The destination is limited to what the source can supply, the
    // source's place held to the int32 range the destination rectangle is in.
    int64_t offsetX = int64_t(srcOrigin.x) - dstRect.left;
    int64_t offsetY = int64_t(srcOrigin.y) - dstRect.top;
    Rect area = dstRect;
    if (needsSource) {
        const Rect fromSource(saturatedCoordinate(-offsetX), saturatedCoordinate(-offsetY),
                              saturatedCoordinate(src->width - offsetX), saturatedCoordinate(src->height - offsetY));
        if (!Rect::getIntersection(area, fromSource, area) || area.isEmpty())
            return;
    }

    // A copy within one bitmap, as a scroll makes, moves the rows in the order that reads each
    // before it is written over (memmove minds a row's own overlap), without a private copy.
    if (rop == OsRop::kSrcCopy && !clip && src->data == dst.data && src->stride == dst.stride) {
        Rect r;
        if (!Rect::getIntersection(area, dst.bounds(), r) || r.isEmpty())
            return;
        const bool fromAbove = offsetY < 0;
        for (int32_t i = 0; i < r.getHeight(); ++i) {
            const int32_t y = fromAbove ? r.bottom - 1 - i : r.top + i;
            std::memmove(dst.row(y) + r.left, src->row(int32_t(y + offsetY)) + (r.left + offsetX),
                         size_t(r.getWidth()) * 4);
        }
        return;
    }

    std::unique_ptr<PixelBuffer> copy;
    OsPixels source = src ? *src : OsPixels();
    if (needsSource && overlaps(dst, *src)) {
        const int32_t srcLeft = int32_t(area.left + offsetX);
        const int32_t srcTop = int32_t(area.top + offsetY);
        copy = std::make_unique<PixelBuffer>(area.getWidth(), area.getHeight());
        for (int32_t y = 0; y < area.getHeight(); ++y)
            std::memcpy(copy->view.row(y), src->row(srcTop + y) + srcLeft, size_t(area.getWidth()) * 4);
        source = copy->view;
        offsetX -= srcLeft;
        offsetY -= srcTop;
    }

    const DecodedRop3 op(rop, pattern);
    // An operation that reads neither source nor destination paints one opaque value.
    if (!needsSource && !op.keepsAlpha) {
        const OsPixel value = op.apply(0, 0);
        osForEachClipped(area, dst.bounds(), clip, [&](const Rect& r) {
            for (int32_t y = r.top; y < r.bottom; ++y)
                std::fill_n(dst.row(y) + r.left, r.getWidth(), value);
        });
        return;
    }

    osForEachClipped(area, dst.bounds(), clip, [&](const Rect& r) {
        for (int32_t y = r.top; y < r.bottom; ++y) {
            OsPixel* d = dst.row(y);
            const OsPixel* s = needsSource ? source.row(int32_t(y + offsetY)) : nullptr;
            if (rop == OsRop::kSrcCopy) {
                std::memcpy(d + r.left, s + (r.left + offsetX), size_t(r.getWidth()) * 4);
                continue;
            }
            for (int32_t x = r.left; x < r.right; ++x)
                d[x] = op.apply(s ? s[x + offsetX] : 0, d[x]);
        }
    });
}

namespace {

// The first and one past the last of the indices 0 .. count - 1 that hold: the indices a
// stretch can fill along an axis are one run, as the source index moves one way along it.
template <class Holds>
std::pair<int32_t, int32_t> heldRun(int32_t count, Holds holds)
{
    int32_t first = 0;
    while (first < count && !holds(first))
        ++first;
    int32_t end = count;
    while (end > first && !holds(end - 1))
        --end;
    return {first, end};
}

// Resamples srcRect to the size of dstRect and keeps the part that lies at part (inside dstRect)
// in out, which has part's size. Answers the rectangle of the destination the source could supply
// (inside part, maybe empty): out's pixels outside it are not written. Only the part is computed,
// so that a huge target clipped to a small one costs the small one's pixels.
Rect stretchInto(const OsPixels& out, const OsPixels& src, const Rect& srcRect, const Rect& dstRect, const Rect& part,
                 OsStretchMode mode)
{
    const int32_t dw = dstRect.getWidth();
    const int32_t dh = dstRect.getHeight();
    const int32_t pw = out.width;
    const int32_t ph = out.height;
    const int32_t px = part.left - dstRect.left;
    const int32_t py = part.top - dstRect.top;
    const int32_t sw = srcRect.getWidth();
    const int32_t sh = srcRect.getHeight();
    const auto shown = [&](std::pair<int32_t, int32_t> across, std::pair<int32_t, int32_t> down) {
        if (across.first >= across.second || down.first >= down.second)
            return Rect();
        return Rect(part.left + across.first, part.top + down.first, part.left + across.second,
                    part.top + down.second);
    };
    if (mode == OsStretchMode::nearest || (dw == sw && dh == sh)) {
        // The source column of each column, the same on every row, is worked out once.
        std::vector<int32_t> columns(size_t(pw), 0);
        for (int32_t x = 0; x < pw; ++x)
            columns[size_t(x)] = nearestIndex(px + x, srcRect.left, sw, dw);
        const int32_t* const column = columns.data();
        const auto across = heldRun(pw, [&](int32_t x) { return column[x] >= 0 && column[x] < src.width; });
        const auto down = heldRun(ph, [&](int32_t y) {
            const int32_t sy = nearestIndex(py + y, srcRect.top, sh, dh);
            return sy >= 0 && sy < src.height;
        });
        int32_t previous = -1;
        for (int32_t y = down.first; y < down.second; ++y) {
            const int32_t sy = nearestIndex(py + y, srcRect.top, sh, dh);
            OsPixel* const to = out.row(y);
            // A row from the same source row as the one above is that row again.
            if (sy == previous) {
                const OsPixel* const above = out.row(y - 1);
                std::copy(above + across.first, above + across.second, to + across.first);
                continue;
            }
            previous = sy;
            const OsPixel* const from = src.row(sy);
            for (int32_t x = across.first; x < across.second; ++x)
                to[x] = from[column[x]];
        }
        return shown(across, down);
    }
    if (sw <= 0 || dw <= 0 || sh <= 0 || dh <= 0)
        return Rect();
    const AreaTaps columns(srcRect.left, sw, dw, src.width, px, pw);
    const AreaTaps rows(srcRect.top, sh, dh, src.height, py, ph);
    const auto across = heldRun(pw, [&](int32_t x) { return columns.total[size_t(x)] > 0; });
    const auto down = heldRun(ph, [&](int32_t y) { return rows.total[size_t(y)] > 0; });
    // A source row averaged across: the weighted sums of the four channels of a column.
    const auto columnSums = [&](const OsPixel* from, int32_t x, uint32_t* sum) {
        uint32_t blue = 0, green = 0, red = 0, alpha = 0;
        for (int32_t t = columns.begin[size_t(x)]; t < columns.begin[size_t(x) + 1]; ++t) {
            const OsPixel p = from[columns.index[size_t(t)]];
            const uint32_t w = columns.weight[size_t(t)];
            blue += w * (p & 0xFF);
            green += w * ((p >> 8) & 0xFF);
            red += w * ((p >> 16) & 0xFF);
            alpha += w * (p >> 24);
        }
        sum[0] = blue;
        sum[1] = green;
        sum[2] = red;
        sum[3] = alpha;
    };
    // A destination row within one source row is that row averaged across and rounded, where a
    // column of one tap is its source pixel as it is; other rows sum the source rows' sums down.
    // Each keeps the last two source rows it took, as rows next to each other share them.
    const size_t channels = size_t(pw) * 4;
    std::vector<uint32_t> heldSums(channels * 2);
    std::vector<OsPixel> heldPixels(size_t(pw) * 2);
    int32_t sumsOf[2] = {-1, -1};
    int32_t pixelsOf[2] = {-1, -1};
    const auto sumsAcross = [&](int32_t sy) -> const uint32_t* {
        uint32_t* const sums = heldSums.data() + channels * size_t(sy & 1);
        if (sumsOf[sy & 1] != sy) {
            sumsOf[sy & 1] = sy;
            const OsPixel* const from = src.row(sy);
            for (int32_t x = across.first; x < across.second; ++x)
                columnSums(from, x, sums + size_t(x) * 4);
        }
        return sums;
    };
    const auto pixelsAcross = [&](int32_t sy) -> const OsPixel* {
        OsPixel* const pixels = heldPixels.data() + size_t(pw) * size_t(sy & 1);
        if (pixelsOf[sy & 1] != sy) {
            pixelsOf[sy & 1] = sy;
            const OsPixel* const from = src.row(sy);
            RoundedAverage average;
            for (int32_t x = across.first; x < across.second; ++x) {
                const int32_t t = columns.begin[size_t(x)];
                if (columns.begin[size_t(x) + 1] - t == 1) {
                    pixels[x] = from[columns.index[size_t(t)]];
                    continue;
                }
                uint32_t sum[4];
                columnSums(from, x, sum);
                pixels[x] = average(sum, columns.total[size_t(x)]);
            }
        }
        return pixels;
    };
    std::vector<uint32_t> summedDown(channels);
    uint32_t* const sums = summedDown.data();
    const size_t firstChannel = size_t(across.first) * 4;
    const size_t endChannel = size_t(across.second) * 4;
    for (int32_t y = down.first; y < down.second; ++y) {
        const int32_t firstTap = rows.begin[size_t(y)];
        const int32_t endTap = rows.begin[size_t(y) + 1];
        OsPixel* const to = out.row(y);
        if (endTap - firstTap == 1) {
            const OsPixel* const pixels = pixelsAcross(rows.index[size_t(firstTap)]);
            std::copy(pixels + across.first, pixels + across.second, to + across.first);
            continue;
        }
        {
            const uint32_t* const first = sumsAcross(rows.index[size_t(firstTap)]);
            const uint32_t w = rows.weight[size_t(firstTap)];
            for (size_t i = firstChannel; i < endChannel; ++i)
                sums[i] = w * first[i];
        }
        for (int32_t t = firstTap + 1; t < endTap; ++t) {
            const uint32_t* const next = sumsAcross(rows.index[size_t(t)]);
            const uint32_t w = rows.weight[size_t(t)];
            for (size_t i = firstChannel; i < endChannel; ++i)
                sums[i] += w * next[i];
        }
        const uint32_t rowTotal = rows.total[size_t(y)];
        RoundedAverage average;
        for (int32_t x = across.first; x < across.second; ++x)
            to[x] = average(sums + size_t(x) * 4, columns.total[size_t(x)] * rowTotal);
    }
    return shown(across, down);
}

} // namespace

void osStretchBlit(const OsPixels& dst, const Rect& dstRect, const OsPixels& src, const Rect& srcRect,
                   OsStretchMode mode, uint32_t rop, OsPixel pattern, const OsRegion* clip)
{
    if (!dst.isValid() || !src.isValid() || dstRect.isEmpty() || srcRect.isEmpty())
        return;
    Rect part;
    if (!Rect::getIntersection(dstRect, dst.bounds(), part) || part.isEmpty())
        return;
    // A plain copy from other memory is stretched straight into each clipped part of the target.
    if (rop == OsRop::kSrcCopy && !overlaps(dst, src)) {
        osForEachClipped(part, dst.bounds(), clip, [&](const Rect& r) {
            OsPixels into = dst;
            into.data = reinterpret_cast<uint8_t*>(dst.row(r.top) + r.left);
            into.width = r.getWidth();
            into.height = r.getHeight();
            stretchInto(into, src, srcRect, dstRect, r, mode);
        });
        return;
    }
    // Otherwise the stretched picture first, so source and destination may share memory.
    PixelBuffer stretched(part.getWidth(), part.getHeight());
    const Rect shown = stretchInto(stretched.view, src, srcRect, dstRect, part, mode);
    if (shown.isEmpty())
        return;
    const DecodedRop3 op(rop, pattern);
    osForEachClipped(shown, dst.bounds(), clip, [&](const Rect& r) {
        const int32_t width = r.getWidth();
        for (int32_t y = r.top; y < r.bottom; ++y) {
            OsPixel* const d = dst.row(y) + r.left;
            const OsPixel* const s = stretched.view.row(y - part.top) + (r.left - part.left);
            if (rop == OsRop::kSrcCopy) {
                std::copy(s, s + width, d);
                continue;
            }
            for (int32_t x = 0; x < width; ++x)
                d[x] = op.apply(s[x], d[x]);
        }
    });
}

namespace {

// The rows of a transfer at the source's size: for each destination row inside the clip and the
// source, its pixels, the source row and the columns [left, right) that both hold. The source
// pixel of column x is sourceRow[x + offsetX]: the row's start moved by the offset may lie
// outside the row, so no such pointer is formed.
template <class RowFn>
void forEachUnscaledRow(const OsPixels& dst, const Rect& dstRect, const OsPixels& source, const Rect& srcRect,
                        const OsRegion* clip, RowFn&& row)
{
    // In 64 bits, so that rectangles far apart give no overflow; the columns and rows walked lie
    // inside both.
    const int64_t offsetX = int64_t(srcRect.left) - dstRect.left;
    const int64_t offsetY = int64_t(srcRect.top) - dstRect.top;
    osForEachClipped(dstRect, dst.bounds(), clip, [&](const Rect& r) {
        const int64_t left = std::max<int64_t>(r.left, -offsetX);
        const int64_t right = std::min<int64_t>(r.right, source.width - offsetX);
        const int64_t bottom = std::min<int64_t>(r.bottom, source.height - offsetY);
        // With no column in both, left may lie beyond the int32 range.
        if (left >= right)
            return;
        for (int64_t y = std::max<int64_t>(r.top, -offsetY); y < bottom; ++y)
            row(dst.row(int32_t(y)), source.row(int32_t(y + offsetY)), int32_t(left), int32_t(right), offsetX);
    });
}

} // namespace

void osColorKeyBlit(const OsPixels& dst, const Rect& dstRect, const OsPixels& src, const Rect& srcRect, OsColorRef key,
                    const OsRegion* clip)
{
    if (!dst.isValid() || !src.isValid() || dstRect.isEmpty() || srcRect.isEmpty())
        return;
    OsPixel keyPixel = osPixelOf(key) & kColorMask;
    int32_t dw = dstRect.getWidth();
    int32_t dh = dstRect.getHeight();
    bool shared = overlaps(dst, src);
    std::unique_ptr<PixelBuffer> copy;
    OsPixels source = src;
    if (shared) {
        copy = std::make_unique<PixelBuffer>(src.width, src.height);
        for (int32_t y = 0; y < src.height; ++y)
            std::memcpy(copy->view.row(y), src.row(y), size_t(src.width) * 4);
        source = copy->view;
    }
    if (dw == srcRect.getWidth() && dh == srcRect.getHeight()) {
        // Unscaled: the nearest source pixel is the one at the same offset, so the rows are
        // walked directly instead of dividing for each pixel.
        forEachUnscaledRow(dst, dstRect, source, srcRect, clip,
                           [&](OsPixel* d, const OsPixel* s, int32_t left, int32_t right, int64_t offsetX) {
            int32_t x = left;
#if defined(__SSE2__)
            // Four pixels at a time: a key pixel keeps the target's pixel.
            const __m128i mask = _mm_set1_epi32(int32_t(kColorMask));
            const __m128i keys = _mm_set1_epi32(int32_t(keyPixel));
            for (; x + 4 <= right; x += 4) {
                const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + (x + offsetX)));
                const __m128i to = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
                const __m128i key = _mm_cmpeq_epi32(_mm_and_si128(from, mask), keys);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x),
                                 _mm_or_si128(_mm_and_si128(key, to), _mm_andnot_si128(key, from)));
            }
#endif
            for (; x < right; ++x) {
                if ((s[x + offsetX] & kColorMask) != keyPixel)
                    d[x] = s[x + offsetX];
            }
        });
        return;
    }
    osForEachClipped(dstRect, dst.bounds(), clip, [&](const Rect& r) {
        for (int32_t y = r.top; y < r.bottom; ++y) {
            int32_t sy = nearestIndex(y - dstRect.top, srcRect.top, srcRect.getHeight(), dh);
            if (sy < 0 || sy >= source.height)
                continue;
            OsPixel* d = dst.row(y);
            const OsPixel* s = source.row(sy);
            for (int32_t x = r.left; x < r.right; ++x) {
                int32_t sx = nearestIndex(x - dstRect.left, srcRect.left, srcRect.getWidth(), dw);
                if (sx < 0 || sx >= source.width || (s[sx] & kColorMask) == keyPixel)
                    continue;
                d[x] = s[sx];
            }
        }
    });
}

namespace {

// One source pixel composited over one destination pixel. At full constant alpha the source's
// bytes pass unscaled (mulDiv255 by 255 gives the value back) and an opaque source pixel is the
// result; those shortcuts give the same bytes as the general formula.
inline OsPixel blendPixel(OsPixel sp, OsPixel dp, uint8_t constantAlpha, bool perPixelAlpha)
{
    if (!perPixelAlpha)
        sp |= 0xFF000000u;
    if (constantAlpha == 255) {
        const uint32_t inv = 255 - osAlphaOf(sp);
        if (inv == 0)
            return sp;
        // One channel at a constant shift, so that the four are unrolled.
        const auto channel = [sp, dp, inv](int shift) {
            const uint32_t sc = (sp >> shift) & 0xFF;
            const uint32_t dc = (dp >> shift) & 0xFF;
            return std::min<uint32_t>(255, sc + mulDiv255(dc, inv)) << shift;
        };
        return channel(0) | channel(8) | channel(16) | channel(24);
    }
    const uint32_t sa = mulDiv255(osAlphaOf(sp), constantAlpha);
    const uint32_t inv = 255 - sa;
    OsPixel out = 0;
    for (int c = 0; c < 4; ++c) {
        const uint32_t sc = c == 3 ? sa : mulDiv255((sp >> (8 * c)) & 0xFF, constantAlpha);
        const uint32_t dc = (dp >> (8 * c)) & 0xFF;
        out |= std::min<uint32_t>(255, sc + mulDiv255(dc, inv)) << (8 * c);
    }
    return out;
}

#if defined(__SSE2__)
// blendPixel at full constant alpha, four pixels at a time; answers how many of the n pixels it
// composited (a multiple of four), the rest being the caller's. The bytes are blendPixel's, the
// saturating pack being the clamp at 255. load(i) gives the four source pixels for destination
// pixels i to i + 3.
template <class Load>
int32_t blendFullAlphaRun(OsPixel* d, int32_t n, bool perPixelAlpha, Load load)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i opaque = _mm_set1_epi32(perPixelAlpha ? 0 : int32_t(0xFF000000u));
    // Composites two pixels widened to 16-bit channels.
    const auto two = [&](__m128i source, __m128i destination) {
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(source, 0xFF), 0xFF);
        return _mm_add_epi16(source, mulDiv255(destination, _mm_sub_epi16(full, alpha)));
    };
    int32_t x = 0;
    for (; x + 4 <= n; x += 4) {
        const __m128i source = _mm_or_si128(load(x), opaque);
        const __m128i destination = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
        const __m128i low = two(_mm_unpacklo_epi8(source, zero), _mm_unpacklo_epi8(destination, zero));
        const __m128i high = two(_mm_unpackhi_epi8(source, zero), _mm_unpackhi_epi8(destination, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(low, high));
    }
    return x;
}
#endif

} // namespace

void osAlphaBlend(const OsPixels& dst, const Rect& dstRect, const OsPixels& src, const Rect& srcRect,
                  uint8_t constantAlpha, bool perPixelAlpha, const OsRegion* clip)
{
    if (!dst.isValid() || !src.isValid() || dstRect.isEmpty() || srcRect.isEmpty() || constantAlpha == 0)
        return;
    if (srcRect.getWidth() == 1 && srcRect.getHeight() == 1) {
        // One source pixel stretched over the target is that pixel everywhere: it is taken once
        // (before any shared memory changes) and blended in place, without a stretched copy.
        // Scaled by the constant alpha first (blended over zero), it composites at full alpha to
        // the bytes of the constant-alpha form.
        if (srcRect.left < 0 || srcRect.top < 0 || srcRect.left >= src.width || srcRect.top >= src.height)
            return;
        const OsPixel scaled = blendPixel(src.at(srcRect.left, srcRect.top), 0, constantAlpha, perPixelAlpha);
        osForEachClipped(dstRect, dst.bounds(), clip, [&](const Rect& r) {
            for (int32_t y = r.top; y < r.bottom; ++y) {
                OsPixel* d = dst.row(y);
                int32_t x = r.left;
#if defined(__SSE2__)
                const __m128i four = _mm_set1_epi32(int32_t(scaled));
                x += blendFullAlphaRun(d + x, r.right - x, true, [four](int32_t) { return four; });
#endif
                for (; x < r.right; ++x)
                    d[x] = blendPixel(scaled, d[x], 255, true);
            }
        });
        return;
    }
    int32_t dw = dstRect.getWidth();
    if (dw == srcRect.getWidth() && dstRect.getHeight() == srcRect.getHeight() && !overlaps(dst, src)) {
        // Unscaled from separate memory: each pixel straight from the source, which the stretch
        // would only copy.
        forEachUnscaledRow(dst, dstRect, src, srcRect, clip,
                           [&](OsPixel* d, const OsPixel* s, int32_t left, int32_t right, int64_t offsetX) {
            int32_t x = left;
#if defined(__SSE2__)
            if (constantAlpha == 255 && x < right)
                x += blendFullAlphaRun(d + x, right - x, perPixelAlpha, [run = s + (x + offsetX)](int32_t i) {
                    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(run + i));
                });
#endif
            for (; x < right; ++x)
                d[x] = blendPixel(s[x + offsetX], d[x], constantAlpha, perPixelAlpha);
        });
        return;
    }
    // The source at the destination's size, out of any memory it shares with the destination.
    Rect part;
    if (!Rect::getIntersection(dstRect, dst.bounds(), part) || part.isEmpty())
        return;
    PixelBuffer scaled(part.getWidth(), part.getHeight());
    const Rect shown = stretchInto(scaled.view, src, srcRect, dstRect, part, OsStretchMode::halftone);
    if (shown.isEmpty())
        return;
    osForEachClipped(shown, dst.bounds(), clip, [&](const Rect& r) {
        for (int32_t y = r.top; y < r.bottom; ++y) {
            OsPixel* d = dst.row(y);
            const OsPixel* s = scaled.view.row(y - part.top);
            for (int32_t x = r.left; x < r.right; ++x)
                d[x] = blendPixel(s[x - part.left], d[x], constantAlpha, perPixelAlpha);
        }
    });
}

namespace {

// A channel's 8-bit level scaled to the width of its mask, in the mask's place.
uint32_t channelLevel(uint32_t level, unsigned long mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const unsigned long top = mask >> shift;
    return uint32_t(((level * top + 127) / 255) << shift);
}

template <class Out>
void convertInto(const OsVisualLevels& levels, const OsPixel* from, int32_t begin, int32_t count, Out* to)
{
    for (int32_t x = begin; x < count; ++x)
        to[x] = Out(levels.pixelOf(from[x]));
}

#if defined(__SSE2__)
// Converts the pixels of whole groups of eight into 16-bit (or, narrowed, 8-bit) screen pixels,
// each channel rounded as channelLevel rounds it, for tops of at most 255. Answers the pixels
// converted.
int32_t convertGroups(const OsPixel* from, int32_t count, void* to, bool bytes, const uint32_t (&tops)[3],
                      const int (&shifts)[3])
{
    const __m128i byte = _mm_set1_epi32(0xFF);
    __m128i top[3];
    __m128i shift[3];
    for (int c = 0; c < 3; ++c) {
        top[c] = _mm_set1_epi16(int16_t(tops[c]));
        shift[c] = _mm_cvtsi32_si128(shifts[c]);
    }
    const int32_t groups = count / 8 * 8;
    for (int32_t x = 0; x < groups; x += 8) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x + 4));
        const auto channel = [&](int shiftWithin, int c) {
            const __m128i levels = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(low, shiftWithin), byte),
                                                   _mm_and_si128(_mm_srli_epi32(high, shiftWithin), byte));
            return _mm_sll_epi16(mulDiv255(levels, top[c]), shift[c]);
        };
        const __m128i out = _mm_or_si128(_mm_or_si128(channel(16, 0), channel(8, 1)), channel(0, 2));
        if (bytes)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(static_cast<uint8_t*>(to) + x), _mm_packus_epi16(out, out));
        else
            _mm_storeu_si128(reinterpret_cast<__m128i*>(static_cast<uint16_t*>(to) + x), out);
    }
    return groups;
}
#endif

} // namespace

OsVisualLevels::OsVisualLevels(unsigned long redMask, unsigned long greenMask, unsigned long blueMask)
{
    const unsigned long masks[3] = {redMask, greenMask, blueMask};
    narrow_ = true;
    for (int channel = 0; channel < 3; ++channel) {
        for (uint32_t level = 0; level < 256; ++level)
            levels_[channel][level] = channelLevel(level, masks[channel]);
        const unsigned long mask = masks[channel];
        shifts_[channel] = mask == 0 ? 0 : std::countr_zero(mask);
        tops_[channel] = uint32_t(std::min<unsigned long>(mask >> shifts_[channel], 0xFFFFFFFFul));
        narrow_ = narrow_ && mask <= 0xFFFF && tops_[channel] <= 255;
    }
}

bool OsVisualLevels::convertRow(const OsPixel* from, int32_t count, void* to, int32_t bitsPerPixel) const
{
    if (bitsPerPixel == 32) {
        convertInto(*this, from, 0, count, static_cast<uint32_t*>(to));
        return true;
    }
    if (bitsPerPixel != 16 && bitsPerPixel != 8)
        return false;
    int32_t done = 0;
#if defined(__SSE2__)
    if (narrow_)
        done = convertGroups(from, count, to, bitsPerPixel == 8, tops_, shifts_);
#endif
    if (bitsPerPixel == 16)
        convertInto(*this, from, done, count, static_cast<uint16_t*>(to));
    else
        convertInto(*this, from, done, count, static_cast<uint8_t*>(to));
    return true;
}

} // namespace vorn
