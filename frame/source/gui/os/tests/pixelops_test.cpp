// Tests of the own pixel code: raster operations, clipped and overlapping transfers, colour keys,
// halftone and nearest stretching and premultiplied alpha blending.
#include "gui/os/pixelops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace vorn {

namespace {

struct Pixels
{
    std::vector<OsPixel> memory;
    OsPixels view;

    Pixels(int32_t w, int32_t h, OsPixel fill = 0xFF000000u) : memory(size_t(w * h), fill)
    {
        view.data = reinterpret_cast<uint8_t*>(memory.data());
        view.width = w;
        view.height = h;
        view.stride = w * 4;
    }
    OsPixel at(int32_t x, int32_t y) const { return view.at(x, y); }
};

// Pseudo-random pixels from the seed.
Pixels noise(int32_t w, int32_t h, uint32_t seed)
{
    Pixels pixels(w, h);
    for (OsPixel& p : pixels.memory) {
        seed = seed * 1664525u + 1013904223u;
        p = seed;
    }
    return pixels;
}

// A clip of two rectangles of a 40 x 20 area, the upper left and the lower right.
OsRegion twoRectangles()
{
    OsRegion clip(Rect(0, 0, 30, 9));
    clip.combine(OsRegion(Rect(24, 11, 40, 20)), OsRegionOp::unite);
    return clip;
}

} // namespace

TEST(PixelOps, TernaryRasterOperationsFollowTheirCodes)
{
    struct Case
    {
        uint32_t rop;
        OsPixel expected;
    };
    const OsPixel p = 0xFF0F0F0Fu, s = 0xFF3C3C3Cu, d = 0xFF5A5A5Au;
    const Case cases[] = {
        {OsRop::kSrcCopy, s},
        {OsRop::kSrcPaint, 0xFF7E7E7Eu},  // S | D
        {OsRop::kSrcAnd, 0xFF181818u},    // S & D
        {OsRop::kSrcInvert, 0xFF666666u}, // S ^ D
        {OsRop::kNotSrcXor, 0xFF999999u}, // ~(S ^ D)
        {OsRop::kNotSrcCopy, 0xFFC3C3C3u},
        {OsRop::kDstInvert, 0xFFA5A5A5u},
        {OsRop::kPatCopy, p},
        {OsRop::kPatInvert, 0xFF555555u}, // P ^ D
        {OsRop::kBlackness, 0xFF000000u},
        {OsRop::kWhiteness, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        Pixels src(1, 1, s), dst(1, 1, d);
        osRasterBlit(dst.view, Rect(0, 0, 1, 1), &src.view, Point(), p, c.rop, nullptr);
        EXPECT_EQ(dst.at(0, 0), c.expected) << std::hex << c.rop;
    }
}

// Every one of the 256 ternary operations, on a row of pseudo-random pixels with a pattern, in
// plain and stretched transfers: each colour bit is the bit (P << 2 | S << 1 | D) of the code, and
// the alpha is the destination's where the result depends on it, else opaque.
TEST(PixelOps, EveryTernaryOperationGivesEachBitByItsCode)
{
    constexpr int32_t kW = 16;
    const Pixels src = noise(kW, 1, 5);
    for (uint32_t code = 0; code < 256; ++code) {
        SCOPED_TRACE(testing::Message() << std::hex << code);
        bool readsDestination = false;
        for (uint32_t i = 0; i < 8; i += 2)
            readsDestination = readsDestination || ((code >> i) & 1) != ((code >> (i + 1)) & 1);
        const OsPixel pattern = 0x5A000000u | (code * 0x010307u);
        for (const bool stretched : {false, true}) {
            Pixels dst = noise(kW, 1, 17 + code);
            const std::vector<OsPixel> before = dst.memory;
            if (stretched)
                osStretchBlit(dst.view, Rect(0, 0, kW, 1), src.view, Rect(0, 0, kW, 1), OsStretchMode::nearest,
                              code << 16, pattern, nullptr);
            else
                osRasterBlit(dst.view, Rect(0, 0, kW, 1), &src.view, Point(), pattern, code << 16, nullptr);
            for (int32_t x = 0; x < kW; ++x) {
                const OsPixel s = src.at(x, 0);
                const OsPixel d = before[size_t(x)];
                uint32_t bits = 0;
                for (uint32_t b = 0; b < 24; ++b) {
                    const uint32_t index = ((pattern >> b) & 1) << 2 | ((s >> b) & 1) << 1 | ((d >> b) & 1);
                    bits |= ((code >> index) & 1) << b;
                }
                const OsPixel expected = bits | (readsDestination ? d & 0xFF000000u : 0xFF000000u);
                ASSERT_EQ(dst.at(x, 0), expected) << x << (stretched ? " stretched" : "");
            }
        }
    }
}

TEST(PixelOps, RasterOperationsOtherThanCopyKeepTheDestinationAlpha)
{
    Pixels src(1, 1, 0x80102030u), dst(1, 1, 0x40000000u);
    osRasterBlit(dst.view, Rect(0, 0, 1, 1), &src.view, Point(), 0, OsRop::kSrcInvert, nullptr);
    EXPECT_EQ(dst.at(0, 0), 0x40102030u);
    osRasterBlit(dst.view, Rect(0, 0, 1, 1), &src.view, Point(), 0, OsRop::kSrcCopy, nullptr);
    EXPECT_EQ(dst.at(0, 0), 0x80102030u);
}

TEST(PixelOps, OperationsThatIgnoreTheDestinationPaintOpaque)
{
    for (uint32_t rop : {OsRop::kPatCopy, OsRop::kBlackness, OsRop::kWhiteness, OsRop::kNotSrcCopy}) {
        Pixels src(1, 1, 0xFF102030u), dst(1, 1, 0u);
        osRasterBlit(dst.view, Rect(0, 0, 1, 1), &src.view, Point(), 0xFF405060u, rop, nullptr);
        EXPECT_EQ(dst.at(0, 0) >> 24, 0xFFu) << std::hex << rop;
    }
    Pixels dst(1, 1, 0u);
    osRasterBlit(dst.view, Rect(0, 0, 1, 1), nullptr, Point(), 0xFF405060u, OsRop::kDstInvert, nullptr);
    EXPECT_EQ(dst.at(0, 0), 0x00FFFFFFu);
    EXPECT_EQ(osApplyRop2(0xFF123456u, 0u, OsRop2::kBlack), 0xFF000000u);
    EXPECT_EQ(osApplyRop2(0xFF123456u, 0u, OsRop2::kNotXorPen) >> 24, 0u);
}

TEST(PixelOps, BinaryRasterOperationsFollowTheirCodes)
{
    struct Case
    {
        int32_t rop2;
        OsPixel expected;
    };
    const OsPixel pen = 0xFF3C3C3Cu, d = 0xFF5A5A5Au;
    const Case cases[] = {
        {OsRop2::kCopyPen, pen},           {OsRop2::kNotXorPen, 0xFF999999u}, {OsRop2::kXorPen, 0xFF666666u},
        {OsRop2::kMergePen, 0xFF7E7E7Eu},  {OsRop2::kNot, 0xFFA5A5A5u},       {OsRop2::kNop, d},
        {OsRop2::kBlack, 0xFF000000u},     {OsRop2::kWhite, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(osApplyRop2(pen, d, c.rop2), c.expected) << c.rop2;
}

TEST(PixelOps, BlitStaysInsideDestinationBoundsAndClip)
{
    Pixels src(10, 10, 0xFFFFFFFFu), dst(10, 10);
    OsRegion clip(Rect(2, 2, 6, 6));
    osRasterBlit(dst.view, Rect(-5, -5, 20, 20), &src.view, Point(-5, -5), 0, OsRop::kSrcCopy, &clip);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x)
            EXPECT_EQ(dst.at(x, y), (x >= 2 && x < 6 && y >= 2 && y < 6) ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
}

TEST(PixelOps, SolidFillsPaintExactlyTheClippedPixels)
{
    struct Case
    {
        uint32_t rop;
        OsPixel painted; // over a destination of 0x405A5A5A
    };
    const OsPixel pattern = 0xFF0F0F0Fu;
    const Case cases[] = {
        {OsRop::kPatCopy, 0xFF0F0F0Fu},
        {OsRop::kBlackness, 0xFF000000u},
        {OsRop::kWhiteness, 0xFFFFFFFFu},
        {OsRop::kPatInvert, 0x40555555u}, // reads the destination: keeps its alpha
        {OsRop::kDstInvert, 0x40A5A5A5u},
    };
    OsRegion clip(Rect(1, 1, 5, 4));
    clip.combine(OsRegion(Rect(7, 6, 11, 12)), OsRegionOp::unite);
    for (const Case& c : cases) {
        Pixels dst(12, 12, 0x405A5A5Au);
        osRasterBlit(dst.view, Rect(-3, 2, 10, 40), nullptr, Point(), pattern, c.rop, &clip);
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 12; ++x) {
                const bool inside = clip.contains(Point(x, y)) && x < 10 && y >= 2;
                ASSERT_EQ(dst.at(x, y), inside ? c.painted : 0x405A5A5Au) << std::hex << c.rop << " " << x << "," << y;
            }
    }
}

TEST(PixelOps, PixelsTheSourceCannotSupplyAreLeftAlone)
{
    Pixels src(2, 2, 0xFFFFFFFFu), dst(4, 4);
    osRasterBlit(dst.view, Rect(0, 0, 4, 4), &src.view, Point(0, 0), 0, OsRop::kSrcCopy, nullptr);
    EXPECT_EQ(dst.at(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(dst.at(2, 1), 0xFF000000u);
    EXPECT_EQ(dst.at(1, 2), 0xFF000000u);
}

TEST(PixelOps, ABlitPlacedNearTheEndsOfTheCoordinateRangeCopiesWhatLandsInsideAndNoMore)
{
    struct Case
    {
        Rect dst;
        Point origin;
        // The columns 0 .. copiedWidth - 1 of rows 0 and 1 take the white source (copied or
        // inverted over black, both white).
        int32_t copiedWidth;
    };
    const Case cases[] = {
        {Rect(INT32_MIN, 0, INT32_MIN + 10, 4), Point(5, 0), 0},
        {Rect(INT32_MIN, 0, INT32_MAX, 4), Point(0, 0), 0},
        {Rect(10, 0, 14, 4), Point(INT32_MIN, 0), 0},
        {Rect(0, INT32_MAX - 4, 4, INT32_MAX), Point(0, INT32_MIN), 0},
        {Rect(INT32_MIN, 0, INT32_MAX, 4), Point(INT32_MIN, 0), 2},
        {Rect(0, 0, 4, 4), Point(0, 0), 2},
    };
    for (const uint32_t rop : {OsRop::kSrcCopy, OsRop::kSrcInvert}) {
        for (const Case& c : cases) {
            Pixels src(2, 2, 0xFFFFFFFFu), dst(4, 4);
            osRasterBlit(dst.view, c.dst, &src.view, c.origin, 0, rop, nullptr);
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 4; ++x)
                    EXPECT_EQ(dst.at(x, y), y < 2 && x < c.copiedWidth ? 0xFFFFFFFFu : 0xFF000000u)
                        << c.dst.left << ", " << c.origin.x << ", " << c.origin.y << " at " << x << ", " << y;
        }
    }
}

TEST(PixelOps, AnOverlappingBlitPlacedNearTheStartOfTheCoordinateRangeMovesPixelsIntact)
{
    Pixels buf(4, 1);
    for (int32_t x = 0; x < 4; ++x)
        buf.view.at(x, 0) = OsPixel(0xFF000000u | uint32_t(x));
    // Right by two columns: the destination's left edge maps to the source's column 0.
    osRasterBlit(buf.view, Rect(INT32_MIN + 2, 0, INT32_MAX, 1), &buf.view, Point(INT32_MIN, 0), 0, OsRop::kSrcCopy,
                 nullptr);
    const OsPixel expected[] = {0xFF000000u, 0xFF000001u, 0xFF000000u, 0xFF000001u};
    for (int32_t x = 0; x < 4; ++x)
        EXPECT_EQ(buf.at(x, 0), expected[x]) << x;
}

TEST(PixelOps, OverlappingBlitWithinOneBufferMovesPixelsIntact)
{
    Pixels buf(1, 6);
    for (int32_t y = 0; y < 6; ++y)
        buf.view.at(0, y) = OsPixel(0xFF000000u | uint32_t(y));
    // Scroll down by two rows.
    osRasterBlit(buf.view, Rect(0, 2, 1, 6), &buf.view, Point(0, 0), 0, OsRop::kSrcCopy, nullptr);
    for (int32_t y = 2; y < 6; ++y)
        EXPECT_EQ(buf.at(0, y) & 0xFF, uint32_t(y - 2));
}

// A transfer of one bitmap's pixels onto themselves moved by every step up to three pixels each
// way, over the whole bitmap or part of it, unclipped or clipped, and between two views of one
// memory that start on other rows: every pixel takes the one the move brings, read before any
// was written, and the others stay.
TEST(PixelOps, OverlappingCopiesInEveryDirectionReadEachPixelBeforeItIsWritten)
{
    constexpr int32_t kW = 13;
    constexpr int32_t kH = 9;
    OsRegion clip(Rect(0, 0, 6, 4));
    clip.combine(OsRegion(Rect(7, 5, 13, 9)), OsRegionOp::unite);
    for (int32_t dy = -3; dy <= 3; ++dy)
        for (int32_t dx = -3; dx <= 3; ++dx)
            for (const bool clipped : {false, true})
                for (const Rect& area : {Rect(0, 0, kW, kH), Rect(2, 1, 11, 8)}) {
                    SCOPED_TRACE(testing::Message() << dx << ", " << dy << (clipped ? " clipped" : "") << " in "
                                                    << area.getWidth() << " x " << area.getHeight());
                    Pixels buf = noise(kW, kH, uint32_t(7 + dx * 31 + dy));
                    const std::vector<OsPixel> before = buf.memory;
                    const Rect moved(area.left + dx, area.top + dy, area.right + dx, area.bottom + dy);
                    osRasterBlit(buf.view, moved, &buf.view, Point(area.left, area.top), 0, OsRop::kSrcCopy,
                                 clipped ? &clip : nullptr);
                    for (int32_t y = 0; y < kH; ++y)
                        for (int32_t x = 0; x < kW; ++x) {
                            const bool written = x >= moved.left && x < moved.right && y >= moved.top &&
                                                 y < moved.bottom && x - dx >= 0 && x - dx < kW && y - dy >= 0 &&
                                                 y - dy < kH && (!clipped || clip.contains(Point(x, y)));
                            const OsPixel expected = written ? before[size_t((y - dy) * kW + x - dx)]
                                                             : before[size_t(y * kW + x)];
                            ASSERT_EQ(buf.at(x, y), expected) << x << ", " << y;
                        }
                }
    // The lower view starts two rows further into the same memory: its row 0 is the upper view's
    // row 2, so a copy from the upper view to the lower moves every pixel down by two rows.
    Pixels buf = noise(kW, kH, 99);
    const std::vector<OsPixel> before = buf.memory;
    OsPixels lower = buf.view;
    lower.data += 2 * lower.stride;
    lower.height -= 2;
    osRasterBlit(lower, Rect(0, 0, kW, kH - 2), &buf.view, Point(), 0, OsRop::kSrcCopy, nullptr);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            ASSERT_EQ(buf.at(x, y), before[size_t((y < 2 ? y : y - 2) * kW + x)]) << x << ", " << y;
}

TEST(PixelOps, ColorKeyBlitLeavesOutKeyPixels)
{
    Pixels src(2, 1), dst(2, 1, 0xFF0000FFu);
    src.view.at(0, 0) = osPixelOf(osRgb(255, 0, 255));
    src.view.at(1, 0) = osPixelOf(osRgb(0, 255, 0));
    osColorKeyBlit(dst.view, Rect(0, 0, 2, 1), src.view, Rect(0, 0, 2, 1), osRgb(255, 0, 255), nullptr);
    EXPECT_EQ(dst.at(0, 0), 0xFF0000FFu);
    EXPECT_EQ(dst.at(1, 0), osPixelOf(osRgb(0, 255, 0)));
}

TEST(PixelOps, UnscaledKeyedAndBlendedTransfersFarApartInTheCoordinateRangeCopyWhatLandsInsideAndNoMore)
{
    struct Case
    {
        Rect dst;
        Rect src;
        int32_t firstColumn; // the columns firstColumn .. lastColumn - 1 of rows 0 and 1 take the source
        int32_t lastColumn;
    };
    const Case cases[] = {
        {Rect(INT32_MIN, 0, INT32_MIN + 2, 2), Rect(5, 0, 7, 2), 0, 0},
        {Rect(2, 0, 4, 2), Rect(INT32_MIN, 0, INT32_MIN + 2, 2), 0, 0},
        {Rect(0, INT32_MAX - 2, 2, INT32_MAX), Rect(0, INT32_MIN, 2, INT32_MIN + 2), 0, 0},
        {Rect(0, 0, 2, 2), Rect(0, 0, 2, 2), 0, 2},
        {Rect(2, 0, 4, 2), Rect(0, 0, 2, 2), 2, 4},
    };
    for (const bool keyed : {true, false}) {
        for (const Case& c : cases) {
            Pixels src(2, 2, 0xFFFFFFFFu), dst(4, 4);
            if (keyed)
                osColorKeyBlit(dst.view, c.dst, src.view, c.src, osRgb(1, 2, 3), nullptr);
            else
                osAlphaBlend(dst.view, c.dst, src.view, c.src, 255, false, nullptr);
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 4; ++x)
                    EXPECT_EQ(dst.at(x, y),
                              y < 2 && x >= c.firstColumn && x < c.lastColumn ? 0xFFFFFFFFu : 0xFF000000u)
                        << keyed << ": " << c.dst.left << ", " << c.src.left << " at " << x << ", " << y;
        }
    }
}

TEST(PixelOps, AnUnscaledColorKeyBlitCopiesEachPixelNotOfTheKeyFromTheSameOffset)
{
    // Every third source pixel is the key, its alpha byte whatever it is; the target pixels get
    // the source pixel at their offset where it exists, is no key and lies inside the clip.
    const OsColorRef key = osRgb(255, 0, 255);
    Pixels original = noise(40, 20, 9);
    for (size_t i = 0; i < original.memory.size(); i += 3)
        original.memory[i] = (original.memory[i] & 0xFF000000u) | osPixelOf(key);
    const OsRegion clip = twoRectangles();
    const std::pair<Rect, Rect> transfers[] = {
        {Rect(-3, 2, 15, 14), Rect(26, 5, 44, 17)},
        {Rect(30, 10, 48, 24), Rect(2, 1, 20, 15)},
        {Rect(5, -4, 20, 8), Rect(20, 10, 35, 22)},
        {Rect(0, 0, 40, 20), Rect(-7, 3, 33, 23)},
    };
    const OsRegion* const regions[] = {nullptr, &clip};
    for (const auto& [source, target] : transfers) {
        for (const OsRegion* region : regions) {
            for (const bool shared : {false, true}) {
                Pixels into = shared ? original : noise(40, 20, 13);
                Pixels from = original;
                into.view.data = reinterpret_cast<uint8_t*>(into.memory.data());
                from.view.data = reinterpret_cast<uint8_t*>(from.memory.data());
                Pixels expected = into;
                for (int32_t y = std::max(0, target.top); y < std::min(20, target.bottom); ++y) {
                    for (int32_t x = std::max(0, target.left); x < std::min(40, target.right); ++x) {
                        const int32_t sx = x - target.left + source.left;
                        const int32_t sy = y - target.top + source.top;
                        if (region && !region->contains(Point(x, y)))
                            continue;
                        if (sx < 0 || sx >= 40 || sy < 0 || sy >= 20)
                            continue;
                        const OsPixel pixel = original.at(sx, sy);
                        if ((pixel & 0x00FFFFFFu) != (osPixelOf(key) & 0x00FFFFFFu))
                            expected.memory[size_t(y) * 40 + size_t(x)] = pixel;
                    }
                }
                osColorKeyBlit(into.view, target, shared ? into.view : from.view, source, key, region);
                EXPECT_EQ(into.memory, expected.memory)
                    << source.left << "," << source.top << " " << (region != nullptr) << " " << shared;
            }
        }
    }
}

TEST(PixelOps, HalftoneAveragesAndNearestPicks)
{
    // A 4 x 4 checkerboard of black and white.
    Pixels src(4, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            src.view.at(x, y) = ((x + y) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
    Pixels half(2, 2), near(2, 2);
    osStretchBlit(half.view, Rect(0, 0, 2, 2), src.view, Rect(0, 0, 4, 4), OsStretchMode::halftone, OsRop::kSrcCopy,
                  0, nullptr);
    osStretchBlit(near.view, Rect(0, 0, 2, 2), src.view, Rect(0, 0, 4, 4), OsStretchMode::nearest, OsRop::kSrcCopy,
                  0, nullptr);
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 2; ++x) {
            uint32_t grey = half.at(x, y) & 0xFF;
            EXPECT_GE(grey, 127u);
            EXPECT_LE(grey, 128u);
            EXPECT_EQ(half.at(x, y) >> 24, 0xFFu);
            uint32_t picked = near.at(x, y) & 0xFF;
            EXPECT_TRUE(picked == 0 || picked == 255);
        }
    }
}

// A nearest-pixel stretch puts at each destination pixel the source pixel at the centre of its
// place, where the source has one and the clip and the destination's bounds let it through,
// combined with the destination by the operation; the other pixels stay.
TEST(PixelOps, NearestStretchTakesTheSourcePixelAtEachPlacesCentre)
{
    struct Case
    {
        Rect target;
        Rect source; // may reach past the 7 x 5 source
        bool clipped;
        uint32_t rop;
    };
    const Case cases[] = {
        {Rect(0, 0, 20, 12), Rect(0, 0, 7, 5), false, OsRop::kSrcCopy},
        {Rect(-3, 2, 15, 9), Rect(-2, -1, 9, 5), false, OsRop::kSrcCopy},
        {Rect(1, 1, 4, 3), Rect(0, 0, 7, 5), true, OsRop::kSrcCopy},
        {Rect(-5, -4, 25, 16), Rect(3, 1, 6, 7), true, OsRop::kSrcInvert},
        {Rect(2, 0, 18, 12), Rect(0, 0, 7, 5), false, OsRop::kSrcInvert},
    };
    OsRegion clip(Rect(0, 0, 9, 6));
    clip.combine(OsRegion(Rect(11, 7, 20, 12)), OsRegionOp::unite);
    const Pixels src = noise(7, 5, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target.left << ", " << c.target.top << " from " << c.source.left << ", "
                                        << c.source.top << (c.clipped ? " clipped" : ""));
        Pixels dst = noise(20, 12, 11);
        const std::vector<OsPixel> before = dst.memory;
        osStretchBlit(dst.view, c.target, src.view, c.source, OsStretchMode::nearest, c.rop, 0,
                      c.clipped ? &clip : nullptr);
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 20; ++x) {
                const int64_t i = x - c.target.left;
                const int64_t j = y - c.target.top;
                const int64_t sx = c.source.left + (2 * i + 1) * c.source.getWidth() / (2 * int64_t(c.target.getWidth()));
                const int64_t sy = c.source.top + (2 * j + 1) * c.source.getHeight() / (2 * int64_t(c.target.getHeight()));
                const bool inside = i >= 0 && i < c.target.getWidth() && j >= 0 && j < c.target.getHeight();
                const bool written = inside && sx >= 0 && sx < 7 && sy >= 0 && sy < 5 &&
                                     (!c.clipped || clip.contains(Point(x, y)));
                const OsPixel d = before[size_t(y * 20 + x)];
                OsPixel expected = d;
                if (written) {
                    const OsPixel s = src.at(int32_t(sx), int32_t(sy));
                    expected = c.rop == OsRop::kSrcCopy ? s : (((s ^ d) & 0x00FFFFFFu) | (d & 0xFF000000u));
                }
                ASSERT_EQ(dst.at(x, y), expected) << x << ", " << y;
            }
    }
}

TEST(PixelOps, UpscalingRepeatsSourcePixels)
{
    Pixels src(2, 1);
    src.view.at(0, 0) = 0xFF000000u;
    src.view.at(1, 0) = 0xFFFFFFFFu;
    for (OsStretchMode mode : {OsStretchMode::nearest, OsStretchMode::halftone}) {
        Pixels dst(4, 1, 0xFF808080u);
        osStretchBlit(dst.view, Rect(0, 0, 4, 1), src.view, Rect(0, 0, 2, 1), mode, OsRop::kSrcCopy, 0, nullptr);
        EXPECT_EQ(dst.at(0, 0), 0xFF000000u);
        EXPECT_EQ(dst.at(1, 0), 0xFF000000u);
        EXPECT_EQ(dst.at(2, 0), 0xFFFFFFFFu);
        EXPECT_EQ(dst.at(3, 0), 0xFFFFFFFFu);
    }
}

TEST(PixelOps, StretchingOntoAHugeTargetWorksOnTheVisiblePartOnly)
{
    Pixels src(2, 2);
    src.view.at(0, 0) = 0xFF110000u;
    src.view.at(1, 0) = 0xFF002200u;
    src.view.at(0, 1) = 0xFF000033u;
    src.view.at(1, 1) = 0xFF444444u;
    constexpr int32_t kHuge = 1 << 30;
    // Only the corner nearest the 8 x 8 destination shows: the target's first or last pixels.
    const struct
    {
        Rect target;
        OsPixel shown;
    } cases[] = {
        {Rect(0, 0, kHuge, kHuge), 0xFF110000u},
        {Rect(8 - kHuge, 8 - kHuge, 8, 8), 0xFF444444u},
        {Rect(0, 8 - kHuge, kHuge, 8), 0xFF000033u},
    };
    for (const auto& c : cases) {
        for (int kind = 0; kind < 3; ++kind) {
            Pixels dst(8, 8, 0xFF808080u);
            if (kind == 2)
                osAlphaBlend(dst.view, c.target, src.view, Rect(0, 0, 2, 2), 255, true, nullptr);
            else
                osStretchBlit(dst.view, c.target, src.view, Rect(0, 0, 2, 2),
                              kind == 0 ? OsStretchMode::nearest : OsStretchMode::halftone, OsRop::kSrcCopy, 0,
                              nullptr);
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t x = 0; x < 8; ++x)
                    ASSERT_EQ(dst.at(x, y), c.shown) << "kind " << kind << " at " << x << ", " << y;
        }
    }
}

// The area-weighted average of the source's pixels under destination pixel (x, y) of a stretch
// of source onto target, each channel rounded to the nearest level, worked out pixel by pixel in
// whole units of area; false where no source pixel lies under it.
bool areaAverage(const Pixels& src, const Rect& source, const Rect& target, int32_t x, int32_t y, OsPixel& pixel)
{
    // The overlap of destination index i and source index s along one axis, in units of one part
    // in the destination's count of a source pixel.
    const auto overlap = [](int64_t i, int64_t s, int64_t srcCount, int64_t dstCount) {
        return std::max<int64_t>(0, std::min((i + 1) * srcCount, (s + 1) * dstCount) - std::max(i * srcCount, s * dstCount));
    };
    uint64_t sum[4] = {0, 0, 0, 0};
    uint64_t total = 0;
    for (int32_t sy = 0; sy < src.view.height; ++sy) {
        const int64_t down = overlap(y - target.top, sy - source.top, source.getHeight(), target.getHeight());
        for (int32_t sx = 0; down > 0 && sx < src.view.width; ++sx) {
            const auto w =
                uint64_t(overlap(x - target.left, sx - source.left, source.getWidth(), target.getWidth()) * down);
            for (int ch = 0; ch < 4; ++ch)
                sum[ch] += w * ((src.at(sx, sy) >> (8 * ch)) & 0xFF);
            total += w;
        }
    }
    if (total == 0)
        return false;
    pixel = 0;
    for (int ch = 0; ch < 4; ++ch)
        pixel |= OsPixel((2 * sum[ch] + total) / (2 * total)) << (8 * ch);
    return true;
}

// Each averaged pixel is the source's pixels under its place, each weighted by the area it
// covers, rounded to the nearest level: for stretches up and down, by whole and broken factors,
// clipped by the destination, by a clip region and by the source's edges.
TEST(PixelOps, HalftoneGivesEachPixelTheAreaWeightedAverageOfTheSourceUnderIt)
{
    const struct
    {
        Rect source;
        Rect target;
    } cases[] = {
        {Rect(16, 0, 32, 16), Rect(0, 0, 168, 88)},  {Rect(0, 0, 48, 48), Rect(3, 5, 203, 125)},
        {Rect(0, 0, 48, 48), Rect(0, 0, 7, 11)},     {Rect(5, 7, 12, 10), Rect(0, 0, 3, 7)},
        {Rect(0, 0, 3, 3), Rect(0, 0, 40, 40)},      {Rect(10, 2, 40, 33), Rect(-17, -9, 143, 90)},
        {Rect(0, 0, 48, 1), Rect(0, 0, 13, 60)},     {Rect(0, 0, 17, 48), Rect(0, 0, 17, 19)},
        {Rect(-6, -4, 20, 30), Rect(2, 1, 61, 47)},  {Rect(40, 30, 60, 70), Rect(0, 0, 33, 29)},
    };
    const Pixels src = noise(48, 48, 7);
    OsRegion clip(Rect(0, 0, 70, 40));
    clip.combine(OsRegion(Rect(50, 45, 120, 90)), OsRegionOp::unite);
    for (const auto& c : cases) {
        for (const OsRegion* region : {static_cast<const OsRegion*>(nullptr), static_cast<const OsRegion*>(&clip)}) {
            Pixels dst = noise(120, 90, 11);
            Pixels expected = noise(120, 90, 11);
            for (int32_t y = 0; y < 90; ++y)
                for (int32_t x = 0; x < 120; ++x)
                    if (c.target.pointInside(Point(x, y)) && (!region || region->contains(Point(x, y))))
                        areaAverage(src, c.source, c.target, x, y, expected.view.at(x, y));
            osStretchBlit(dst.view, c.target, src.view, c.source, OsStretchMode::halftone, OsRop::kSrcCopy, 0,
                          region);
            for (int32_t y = 0; y < 90; ++y)
                for (int32_t x = 0; x < 120; ++x)
                    ASSERT_EQ(dst.at(x, y), expected.at(x, y))
                        << c.source.left << "," << c.source.top << " to " << c.target.left << "," << c.target.top
                        << " clipped " << (region != nullptr) << " at " << x << ", " << y;
        }
    }
}

// A source rectangle too wide for whole-number weights still averages each pixel to within a
// level, and a pixel that covers the source only by a sliver still shows the pixel under it.
TEST(PixelOps, HalftoneFromAVeryWideSourceStaysWithinALevelOfTheAverage)
{
    const Pixels src = noise(5000, 2, 3);
    // The second puts pixel 3 over the source by one seventh of a source pixel.
    const Rect sources[] = {Rect(0, 0, 5000, 2), Rect(-2857, 0, 2143, 2)};
    for (const Rect& source : sources) {
        Pixels dst(7, 1, 0xFF808080u);
        osStretchBlit(dst.view, Rect(0, 0, 7, 1), src.view, source, OsStretchMode::halftone, OsRop::kSrcCopy, 0,
                      nullptr);
        for (int32_t x = 0; x < 7; ++x) {
            OsPixel average = 0xFF808080u;
            areaAverage(src, source, Rect(0, 0, 7, 1), x, 0, average);
            for (int ch = 0; ch < 4; ++ch) {
                const int got = int((dst.at(x, 0) >> (8 * ch)) & 0xFF);
                const int want = int((average >> (8 * ch)) & 0xFF);
                EXPECT_LE(std::abs(got - want), 1) << source.left << " at " << x << " channel " << ch;
            }
        }
    }
}

// A pixel over more source pixels than the whole-number weights can count still averages all of
// them, not only the first: on a smooth source the result lies within a level of the average.
TEST(PixelOps, HalftoneShrinkingBeyondTheWeightsCountStillAveragesTheWholeSource)
{
    const struct
    {
        int32_t sourceWidth;
        int32_t targetWidth;
    } cases[] = {{10000, 1}, {8192, 2}, {9001, 2}, {4096, 1}, {30000, 3}};
    for (const auto& c : cases) {
        Pixels src(c.sourceWidth, 1);
        for (int32_t x = 0; x < c.sourceWidth; ++x) {
            const auto level = OsPixel(int64_t(x) * 256 / c.sourceWidth);
            src.view.at(x, 0) = 0xFF400000u | (255 - level) << 8 | level;
        }
        Pixels dst(c.targetWidth, 1, 0xFF808080u);
        const Rect target(0, 0, c.targetWidth, 1);
        osStretchBlit(dst.view, target, src.view, Rect(0, 0, c.sourceWidth, 1), OsStretchMode::halftone,
                      OsRop::kSrcCopy, 0, nullptr);
        for (int32_t x = 0; x < c.targetWidth; ++x) {
            OsPixel average = 0;
            ASSERT_TRUE(areaAverage(src, Rect(0, 0, c.sourceWidth, 1), target, x, 0, average));
            for (int ch = 0; ch < 4; ++ch) {
                const int got = int((dst.at(x, 0) >> (8 * ch)) & 0xFF);
                const int want = int((average >> (8 * ch)) & 0xFF);
                EXPECT_LE(std::abs(got - want), 1)
                    << c.sourceWidth << " to " << c.targetWidth << " at " << x << " channel " << ch;
            }
        }
    }
}

// The averaging walks only source indices inside the source: a source rectangle wider than the
// coordinates hold (its width wraps) gives no taps and leaves the destination, as one far
// outside the source does.
TEST(PixelOps, AveragingFromASourceRectangleBeyondTheCoordinatesWalksOnlyTheSource)
{
    Pixels src(4, 4, 0xFFFFFFFFu);
    const Rect sources[] = {
        Rect(-2000000000, 0, 2000000000, 4),
        Rect(0, -2000000000, 4, 2000000000),
        Rect(-2000000000, -2000000000, 2000000000, 2000000000),
    };
    for (const Rect& source : sources) {
        Pixels dst(10, 6, 0xFF808080u);
        osStretchBlit(dst.view, Rect(0, 0, 10, 6), src.view, source, OsStretchMode::halftone, OsRop::kSrcCopy, 0,
                      nullptr);
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 10; ++x)
                ASSERT_EQ(dst.at(x, y), 0xFF808080u) << source.left << "," << source.top << " at " << x << ", " << y;
    }
}

TEST(PixelOps, AlphaBlendUsesPremultipliedSourceAlpha)
{
    struct Case
    {
        OsPixel source;
        uint8_t constant;
        bool perPixel;
        OsPixel expected;
    };
    const OsPixel dstColor = 0xFF0000FFu; // opaque blue
    const Case cases[] = {
        {0xFFFF0000u, 255, true, 0xFFFF0000u},  // opaque source replaces
        {0x00000000u, 255, true, dstColor},     // transparent source leaves the destination
        {0x80800000u, 255, true, 0xFF80007Fu},  // half-transparent red over blue
        {0xFFFF0000u, 0, true, dstColor},       // constant alpha 0 draws nothing
        {0x00FF0000u, 255, false, 0xFFFF0000u}, // without per-pixel alpha the source counts as opaque
        {0xFFFF0000u, 51, false, 0xFF3300CCu},  // constant alpha 20 %
    };
    for (const Case& c : cases) {
        Pixels src(1, 1, c.source), dst(1, 1, dstColor);
        osAlphaBlend(dst.view, Rect(0, 0, 1, 1), src.view, Rect(0, 0, 1, 1), c.constant, c.perPixel, nullptr);
        EXPECT_EQ(dst.at(0, 0), c.expected) << std::hex << c.source << " " << int(c.constant);
    }
}

TEST(PixelOps, UnscaledAlphaBlendFromOtherMemoryGivesTheSamePixelsAsFromSharedMemory)
{
    // Shared memory goes through the private stretched copy, other memory is read directly:
    // both must composite alike, also where the source reaches past its edge and under a clip.
    const Pixels original = noise(40, 20, 5);
    const OsRegion clip = twoRectangles();
    // Sources past the left, the right and bottom, and the top edge, onto targets partly outside.
    const std::pair<Rect, Rect> transfers[] = {
        {Rect(-3, 2, 15, 14), Rect(26, 5, 44, 17)},
        {Rect(30, 10, 48, 24), Rect(2, 1, 20, 15)},
        {Rect(5, -4, 20, 8), Rect(20, 10, 35, 22)},
    };
    const OsRegion* const regions[] = {nullptr, &clip};
    for (const auto& [source, target] : transfers) {
        for (const uint8_t constant : {uint8_t(255), uint8_t(128)}) {
            for (const bool perPixel : {true, false}) {
                for (const OsRegion* region : regions) {
                    Pixels shared = original, separate = original, copy = original;
                    shared.view.data = reinterpret_cast<uint8_t*>(shared.memory.data());
                    separate.view.data = reinterpret_cast<uint8_t*>(separate.memory.data());
                    copy.view.data = reinterpret_cast<uint8_t*>(copy.memory.data());
                    osAlphaBlend(shared.view, target, shared.view, source, constant, perPixel, region);
                    osAlphaBlend(separate.view, target, copy.view, source, constant, perPixel, region);
                    EXPECT_EQ(shared.memory, separate.memory)
                        << source.left << " " << int(constant) << " " << perPixel << " " << (region != nullptr);
                    EXPECT_NE(shared.memory, original.memory);
                }
            }
        }
    }
}

TEST(PixelOps, AOnePixelSourceBlendsOverTheTargetAsAStretchedPlainSourceDoes)
{
    // The one pixel is blended in place; the reference is a plain 3 x 3 source of the same pixel,
    // which goes through the stretched copy.
    const Pixels original = noise(40, 20, 11);
    const OsRegion clip = twoRectangles();
    const Rect targets[] = {Rect(3, 2, 21, 14), Rect(-5, -3, 12, 8), Rect(30, 12, 46, 25), Rect(0, 0, 40, 20)};
    const OsRegion* const regions[] = {nullptr, &clip};
    for (const OsPixel colour : {0xFF3366CCu, 0x80402010u}) {
        const Pixels one(1, 1, colour);
        const Pixels plain(3, 3, colour);
        for (const Rect& target : targets) {
            for (const uint8_t constant : {uint8_t(1), uint8_t(64), uint8_t(128), uint8_t(200), uint8_t(255)}) {
                for (const bool perPixel : {false, true}) {
                    for (const OsRegion* region : regions) {
                        Pixels blended = original, expected = original;
                        blended.view.data = reinterpret_cast<uint8_t*>(blended.memory.data());
                        expected.view.data = reinterpret_cast<uint8_t*>(expected.memory.data());
                        osAlphaBlend(blended.view, target, one.view, Rect(0, 0, 1, 1), constant, perPixel, region);
                        osAlphaBlend(expected.view, target, plain.view, Rect(0, 0, 3, 3), constant, perPixel, region);
                        EXPECT_EQ(blended.memory, expected.memory)
                            << std::hex << colour << std::dec << " " << target.left << " " << int(constant) << " "
                            << perPixel << " " << (region != nullptr);
                        EXPECT_NE(blended.memory, original.memory);
                    }
                }
            }
        }
    }
    // A pixel outside its source draws nothing.
    Pixels untouched = original;
    untouched.view.data = reinterpret_cast<uint8_t*>(untouched.memory.data());
    const Pixels one(1, 1, 0xFF3366CCu);
    osAlphaBlend(untouched.view, Rect(0, 0, 10, 10), one.view, Rect(1, 0, 2, 1), 128, false, nullptr);
    EXPECT_EQ(untouched.memory, original.memory);
}

TEST(PixelOps, AOnePixelSourceInsideTheTargetIsTakenBeforeTheTargetChanges)
{
    // The source pixel lies in the target of its own surface: every target pixel gets the
    // pixel as it was, as through a stretched copy.
    Pixels shared(8, 8, 0xFF808080u);
    shared.memory[size_t(3 * 8 + 3)] = 0xFF2040C0u;
    Pixels reference = shared;
    reference.view.data = reinterpret_cast<uint8_t*>(reference.memory.data());
    const Pixels plain(2, 2, 0xFF2040C0u);
    osAlphaBlend(shared.view, Rect(0, 0, 8, 8), shared.view, Rect(3, 3, 4, 4), 100, false, nullptr);
    osAlphaBlend(reference.view, Rect(0, 0, 8, 8), plain.view, Rect(0, 0, 2, 2), 100, false, nullptr);
    EXPECT_EQ(shared.memory, reference.memory);
}

TEST(PixelOps, PremultiplyScalesColourByAlpha)
{
    EXPECT_EQ(osPremultiplied(osRgb(255, 128, 0), 128), 0x80804000u);
    EXPECT_EQ(osPremultiplied(osRgb(10, 20, 30), 0), 0u);
    EXPECT_EQ(osPremultiplied(osRgb(10, 20, 30), 255), osPixelOf(osRgb(10, 20, 30)));
}

struct VisualCase
{
    const char* name;
    unsigned long masks[3];
    int32_t bitsPerPixel;
    uint32_t white, mid; // mid: red 128, green 64, blue 32
};

TEST(PixelOps, ScreenPixelsTakeEachChannelScaledIntoItsMaskWithoutAlpha)
{
    const VisualCase cases[] = {
        {"5-6-5", {0xF800, 0x07E0, 0x001F}, 16, 0xFFFF, 0x8204},
        {"10 bits a channel", {0x3FF00000, 0x000FFC00, 0x000003FF}, 32, 0x3FFFFFFF, 0x20240480},
        {"3-3-2", {0xE0, 0x1C, 0x03}, 8, 0xFF, 0x88},
        {"blue in the top byte", {0x0000FF, 0x00FF00, 0xFF0000}, 32, 0xFFFFFF, 0x204080},
    };
    const OsPixel row[] = {0xFFFFFFFFu, 0x00FFFFFFu, 0xFF000000u, 0xFF804020u, 0x80804020u};
    for (const VisualCase& c : cases) {
        SCOPED_TRACE(c.name);
        const OsVisualLevels levels(c.masks[0], c.masks[1], c.masks[2]);
        std::vector<uint32_t> expected = {c.white, c.white, 0, c.mid, c.mid};
        std::vector<uint8_t> out(sizeof(row) * 2, 0xAB);
        ASSERT_TRUE(levels.convertRow(row, 5, out.data(), c.bitsPerPixel));
        const size_t bytes = size_t(c.bitsPerPixel / 8);
        for (size_t x = 0; x < 5; ++x) {
            uint32_t shown = 0;
            std::memcpy(&shown, out.data() + x * bytes, bytes);
            EXPECT_EQ(shown, expected[x]) << "pixel " << x;
            EXPECT_EQ(levels.pixelOf(row[x]), expected[x]) << "pixel " << x;
        }
        EXPECT_EQ(out[5 * bytes], 0xAB) << "a pixel past the row was written";
    }
}

TEST(PixelOps, ARowConvertedWholeGivesEachPixelAsConvertedAlone)
{
    // Rows long enough for the groups converted at once, with a rest after them.
    const VisualCase cases[] = {
        {"5-6-5", {0xF800, 0x07E0, 0x001F}, 16, 0, 0},
        {"5-5-5 in 16 bits", {0x7C00, 0x03E0, 0x001F}, 16, 0, 0},
        {"3-3-2", {0xE0, 0x1C, 0x03}, 8, 0, 0},
        {"blue on top in 16 bits", {0x001F, 0x07E0, 0xF800}, 16, 0, 0},
        {"8 bits of red in 16", {0xFF00, 0x00F0, 0x000F}, 16, 0, 0},
    };
    const Pixels row = noise(37, 1, 99);
    for (const VisualCase& c : cases) {
        SCOPED_TRACE(c.name);
        const OsVisualLevels levels(c.masks[0], c.masks[1], c.masks[2]);
        std::vector<uint16_t> out(row.memory.size());
        ASSERT_TRUE(levels.convertRow(row.memory.data(), 37, out.data(), c.bitsPerPixel));
        const auto* bytes = reinterpret_cast<const uint8_t*>(out.data());
        for (size_t x = 0; x < row.memory.size(); ++x) {
            const uint32_t shown = c.bitsPerPixel == 8 ? bytes[x] : out[x];
            EXPECT_EQ(shown, levels.pixelOf(row.memory[x])) << "pixel " << x;
        }
    }
}

TEST(PixelOps, ARowOfAnotherPixelSizeIsLeftToTheCaller)
{
    const OsVisualLevels levels(0xFF0000, 0x00FF00, 0x0000FF);
    const OsPixel row[] = {0xFF123456u};
    uint8_t out[4] = {1, 2, 3, 4};
    EXPECT_FALSE(levels.convertRow(row, 1, out, 24));
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[3], 4);
}

} // namespace vorn
