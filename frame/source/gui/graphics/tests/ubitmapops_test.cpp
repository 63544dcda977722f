// Tests of the UDIBitmap pixel operations.
#include "gui/graphics/udibitmap.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorn {

namespace {

// The pixel tests use 32-bit bitmaps only; the returned pointer owns the single reference.
IPtr<UDIBitmap> newBitmap(int32_t w, int32_t h)
{
    return IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(w, h), 32));
}

// Starts from zero, so a getPixel that writes nothing gives 0 and not a random value.
uint32_t pixel(UDIBitmap& b, int32_t x, int32_t y)
{
    uint32_t v = 0;
    b.getPixel(Point(x, y), v);
    return v;
}

// Every pixel gets its index as red and a fixed green, opaque.
void numberPixels(UDIBitmap& b)
{
    // In a 3 by 2 bitmap the last pixel has index 5 and becomes 0xFF054000. The index must stay
    // below 256, or it would run into the alpha bits.
    for (int32_t y = 0; y < b.getHeight(); ++y)
        for (int32_t x = 0; x < b.getWidth(); ++x)
            b.setPixel(Point(x, y), 0xFF000000u | (uint32_t(y * b.getWidth() + x) << 16) | 0x4000u);
}

} // namespace

// Even with amount 0 the call is not quite neutral: a blue of 0 becomes 1, while a pixel that has
// some blue stays as it is.
TEST(UDIBitmapOps, ColorizeWithAmountZeroOnlyLiftsBlackBlue)
{
    IPtr<UDIBitmap> b = newBitmap(2, 1);
    b->setPixel(Point(0, 0), 0xFF102000);
    b->setPixel(Point(1, 0), 0xFF405060);
    b->colorize(UColor(uint32_t(0xFF0000)), 0.0f);
    EXPECT_EQ(pixel(*b, 0, 0), 0xFF102001u);
    EXPECT_EQ(pixel(*b, 1, 0), 0xFF405060u);
}

// Full red alone brings only 0.349 * 255, about 89, of the luminance 128. Once red is clamped at
// 255, the other 39 or so must come from green and blue, so both have to be above zero.
TEST(UDIBitmapOps, ColorizeGreyWithRedKeepsLuminanceAcrossClampedChannels)
{
    IPtr<UDIBitmap> b = newBitmap(1, 1);
    b->setPixel(Point(0, 0), 0xFF808080);
    b->colorize(UColor(uint32_t(0xFF0000)), 1.0f);
    const uint32_t v = pixel(*b, 0, 0);
    EXPECT_EQ((v >> 16) & 0xFF, 255u);
    EXPECT_GT((v >> 8) & 0xFF, 0u);
    EXPECT_GT(v & 0xFF, 0u);
    EXPECT_EQ(v >> 24, 0xFFu);
    const double y = 0.349 * ((v >> 16) & 0xFF) + 0.537 * ((v >> 8) & 0xFF) + 0.114 * (v & 0xFF);
    EXPECT_NEAR(y, 128.0, 2.0);
}

// The percentage is reduced by 101, so 150 acts as 49 and must match a direct call with 0.49.
TEST(UDIBitmapOps, ColorizePercentWrapsAt101)
{
    IPtr<UDIBitmap> a = newBitmap(1, 1), b = newBitmap(1, 1);
    a->setPixel(Point(0, 0), 0xFF336699);
    b->setPixel(Point(0, 0), 0xFF336699);
    a->colorizePercent(UColor(uint32_t(0x00FF00)), 150);
    b->colorize(UColor(uint32_t(0x00FF00)), 0.49f);
    EXPECT_EQ(pixel(*a, 0, 0), pixel(*b, 0, 0));
    // Without this, two calls that both did nothing would pass as well.
    EXPECT_NE(pixel(*a, 0, 0), 0xFF336699u);
}

// The steps run one after another on the same bitmap, so each starts from the colours the one
// before left.
TEST(UDIBitmapOps, AdjustHsl)
{
    IPtr<UDIBitmap> b = newBitmap(2, 1);
    b->setPixel(Point(0, 0), 0xFFFF0000);
    b->setPixel(Point(1, 0), 0xFF2080C0);
    b->adjustHsl(0, 0, 0);
    EXPECT_EQ(pixel(*b, 0, 0), 0xFFFF0000u);
    // Half a turn of the hue takes red to cyan. The limit of 254 leaves room for one step of
    // rounding on the way through HSL and back.
    b->adjustHsl(180, 0, 0);
    const uint32_t cyan = pixel(*b, 0, 0);
    EXPECT_EQ((cyan >> 16) & 0xFF, 0u);
    EXPECT_GE((cyan >> 8) & 0xFF, 254u);
    EXPECT_GE(cyan & 0xFF, 254u);
    // Taking away all saturation must leave grey, that is three equal channels, whatever the
    // lightness.
    b->adjustHsl(0, -100, 0);
    for (int32_t x = 0; x < 2; ++x) {
        const uint32_t v = pixel(*b, x, 0);
        EXPECT_EQ((v >> 16) & 0xFF, (v >> 8) & 0xFF);
        EXPECT_EQ((v >> 8) & 0xFF, v & 0xFF);
    }
    IPtr<UDIBitmap> dark = newBitmap(1, 1);
    dark->setPixel(Point(0, 0), 0xFF808080);
    dark->adjustHsl(0, 0, -50);
    EXPECT_LT(pixel(*dark, 0, 0) & 0xFF, 0x80u);
}

// Each case follows one pixel from source to target. The quarter turns swap the sides, so a 3 by 2
// source needs a 2 by 3 target.
TEST(UDIBitmapOps, QuarterAndHalfTurns)
{
    IPtr<UDIBitmap> source = newBitmap(3, 2);
    numberPixels(*source);
    struct Case
    {
        // Picks the call in the switch below; 4, the mirror from top to bottom, is handled by
        // default.
        int32_t op;
        int32_t w, h;
        Point from; // source pixel
        Point to;   // where it lands
    };
    const Case cases[] = {
        {0, 2, 3, Point(2, 0), Point(0, 0)}, // left: top right to top left
        {0, 2, 3, Point(0, 0), Point(0, 2)},
        {1, 2, 3, Point(0, 0), Point(1, 0)}, // right
        {2, 3, 2, Point(0, 0), Point(2, 1)}, // half
        {3, 3, 2, Point(0, 1), Point(2, 1)}, // mirror horizontally
        {4, 3, 2, Point(2, 0), Point(2, 1)}, // mirror vertically
    };
    for (const Case& c : cases) {
        IPtr<UDIBitmap> d = newBitmap(c.w, c.h);
        switch (c.op) {
        case 0: d->rotateLeftFrom(*source); break;
        case 1: d->rotateRightFrom(*source); break;
        case 2: d->rotateHalfFrom(*source); break;
        case 3: d->mirrorHorizontalFrom(*source); break;
        default: d->mirrorVerticalFrom(*source); break;
        }
        EXPECT_EQ(pixel(*d, c.to.x, c.to.y), pixel(*source, c.from.x, c.from.y)) << c.op;
    }
}

// Flipping both ways equals half a turn, so the top left pixel of the 3 by 2 bitmap ends at (2,
// 1).
TEST(UDIBitmapOps, FlipAndFreeRotation)
{
    IPtr<UDIBitmap> b = newBitmap(3, 2);
    numberPixels(*b);
    const uint32_t topLeft = pixel(*b, 0, 0);
    b->flip(true, true);
    EXPECT_EQ(pixel(*b, 2, 1), topLeft);
    // With odd sides the centre falls on pixel (2, 2), which stays in place in half a turn while
    // (1, 2) and (3, 2) trade places. The direction of the turn does not matter at this angle.
    IPtr<UDIBitmap> source = newBitmap(5, 5);
    numberPixels(*source);
    IPtr<UDIBitmap> same = newBitmap(5, 5);
    same->rotateFrom(*source, 0.0);
    EXPECT_EQ(pixel(*same, 1, 3), pixel(*source, 1, 3));
    IPtr<UDIBitmap> turned = newBitmap(5, 5);
    turned->rotateFrom(*source, M_PI);
    EXPECT_EQ(pixel(*turned, 2, 2), pixel(*source, 2, 2));
    EXPECT_EQ(pixel(*turned, 1, 2), pixel(*source, 3, 2));
}

// The 200 by 100 source shrinks by half to 100 by 50, which leaves 25 rows above and below. The
// red band covers rows 25 to 74, and the green outside it must stay untouched.
TEST(UDIBitmapOps, ResamplingKeepsTheAspectInACentredBand)
{
    IPtr<UDIBitmap> source = newBitmap(200, 100);
    source->fill(UColor(uint32_t(0xFF0000)));
    IPtr<UDIBitmap> d = newBitmap(100, 100);
    d->fill(UColor(uint32_t(0x00FF00)));
    d->resampleFrom(*source);
    for (int32_t y : {0, 24, 75, 99})
        EXPECT_EQ(pixel(*d, 50, y), 0xFF00FF00u) << y;
    for (int32_t y : {25, 50, 74})
        EXPECT_EQ(pixel(*d, 50, y), 0xFFFF0000u) << y;
}

// The source is a fine black and white checkerboard, so a true average lies near 127, while
// picking single pixels would give 0 or 255. From 400 to 50 takes three halvings.
TEST(UDIBitmapOps, ScalingByHalvingAveragesDown)
{
    IPtr<UDIBitmap> source = newBitmap(400, 400);
    for (int32_t y = 0; y < 400; ++y)
        for (int32_t x = 0; x < 400; ++x)
            source->setPixel(Point(x, y), ((x + y) & 1) ? 0xFFFFFFFFu : 0xFF000000u);
    IPtr<UDIBitmap> d = newBitmap(50, 50);
    d->scaleFrom(*source, true);
    const uint32_t v = pixel(*d, 25, 25);
    EXPECT_NEAR(double(v & 0xFF), 127.0, 20.0);
    // A target of one pixel is left as it was when halving is asked for.
    IPtr<UDIBitmap> tiny = newBitmap(1, 1);
    tiny->setPixel(Point(0, 0), 0x12345678);
    tiny->scaleFrom(*source, true);
    EXPECT_EQ(pixel(*tiny, 0, 0), 0x12345678u);
    // The rectangle runs to 500, past the 400 pixels of the source, and the call is expected to
    // leave the target alone rather than scale a part.
    const Rect outside(300, 300, 500, 500);
    d->setPixel(Point(0, 0), 0x11111111);
    d->scaleFrom(*source, false, &outside);
    EXPECT_EQ(pixel(*d, 0, 0), 0x11111111u);
}

// The two pixels give left 3, top 2, right 7 and bottom 5, so the right and bottom edges lie one
// past the last pixel. Half-transparent pixels count too. This relies on a new bitmap being
// transparent.
TEST(UDIBitmapOps, OpaqueBounds)
{
    IPtr<UDIBitmap> b = newBitmap(10, 10);
    b->setPixel(Point(3, 4), 0xFF000000);
    b->setPixel(Point(6, 2), 0x80000000);
    Rect r(0, 0, 10, 10);
    // With 1.0 the rectangle comes back unchanged although most of it is empty; the search result
    // appears only in the call with 2.0.
    b->findOpaqueBounds(r, 1.0f);
    EXPECT_TRUE(r.equals(Rect(0, 0, 10, 10)));
    b->findOpaqueBounds(r, 2.0f);
    EXPECT_TRUE(r.equals(Rect(3, 2, 7, 5)));
}

// The same pattern number gives different pictures by shape: pattern 1 starts the wide bitmap with
// the first colour, but gives the left column of the tall one the second colour throughout.
TEST(UDIBitmapOps, PatternFillAlongRowsOrByRow)
{
    IPtr<UDIBitmap> wide = newBitmap(8, 2);
    wide->fillPattern(1, UColor(uint32_t(0xFF0000)), UColor(uint32_t(0x0000FF)), 1.0f, 0.5f);
    EXPECT_EQ(pixel(*wide, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(pixel(*wide, 0, 1), 0xFFFF0000u);
    // Alpha 0.5 becomes 127, and the stored blue is scaled by it as well, hence 0x7F in both
    // bytes.
    EXPECT_EQ(pixel(*wide, 1, 0), 0x7F00007Fu);
    IPtr<UDIBitmap> tall = newBitmap(2, 8);
    tall->fillPattern(1, UColor(uint32_t(0xFF0000)), UColor(uint32_t(0x0000FF)), 1.0f, 1.0f);
    for (int32_t y = 0; y < 8; ++y)
        EXPECT_EQ(pixel(*tall, 0, y), 0xFF0000FFu) << y;
    tall->fillPattern(2, UColor(uint32_t(0xFF0000)), UColor(uint32_t(0x0000FF)), 1.0f, 1.0f);
    EXPECT_EQ(pixel(*tall, 1, 0), 0xFFFF0000u);
}

} // namespace vorn
