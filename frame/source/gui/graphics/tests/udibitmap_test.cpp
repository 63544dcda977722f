// Tests of UDIBitmap: strides, rows, colour keys, alpha helpers, copies and drawing.
#include "gui/graphics/udibitmap.h"

#include "base/classfactory.h"
#include "gui/graphics/tests/canvas.h"
#include "gui/graphics/ubitmapfill.h"

#include <gtest/gtest.h>

namespace vorn {

namespace {

// Pins down how UDIBitmap and UBitmapFill lay out, change, copy and draw pixels, using bitmaps
// small enough to work out each expected value by hand. The helpers create a bitmap and write
// separate channels; the tests then read packed values back through getPixel, or draw onto a new
// white Canvas and read its colours. Opacity runs through many of the cases: -1 leaves the pixels'
// own alpha in charge, while 0 to 255 applies to the whole picture. A bitmap that cannot get its
// pixels still exists as an object, so hasPixels has to be asked before its rows are used.
IPtr<UDIBitmap> newBitmap(int32_t w, int32_t h, int32_t bits = 32, const UDibPalette* palette = nullptr)
{
    return IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(w, h), bits, palette));
}

void setBytes(UDIBitmap& b, Point p, uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha)
{
    // Blue is the lowest byte and alpha the highest, so 0x30, 0x20, 0x10, 0x80 packs to
    // 0x80102030. Each byte is widened before its shift, because a uint8_t would promote to int
    // and an alpha of 0x80 or more would run into the sign bit.
    b.setPixel(p, uint32_t(blue) | (uint32_t(green) << 8) | (uint32_t(red) << 16) | (uint32_t(alpha) << 24));
}

} // namespace

TEST(UDIBitmap, StridesFollowTheRowRule)
{
    UDibPalette palette(256);
    const int32_t depths[] = {1, 4, 8, 24, 32};
    // Rows are padded to whole 32-bit units. 33 pixels at 1 bit are 33 bits, rounded up to 64, or
    // 8 bytes; at 24 bits they are 99 bytes, rounded up to 100. The odd width makes each depth
    // below 32 need padding.
    const int32_t strides[] = {8, 20, 36, 100, 132};
    for (int32_t i = 0; i < 5; ++i) {
        IPtr<UDIBitmap> b = newBitmap(33, 2, depths[i], &palette);
        ASSERT_TRUE(b->hasPixels()) << depths[i];
        EXPECT_EQ(b->getStride(), strides[i]) << depths[i];
        EXPECT_EQ(b->getBitsPerPixel(), depths[i]);
    }
}

TEST(UDIBitmap, RefusesUnusableSectionsCleanly)
{
    EXPECT_FALSE(newBitmap(4, 4, 8)->hasPixels()); // no palette
    EXPECT_FALSE(newBitmap(0, 4)->hasPixels());
    EXPECT_FALSE(newBitmap(4, 0)->hasPixels());
    EXPECT_FALSE(newBitmap(4, 4, 7)->hasPixels());
    EXPECT_FALSE(newBitmap(1 << 20, 1 << 20)->hasPixels()); // beyond the memory limit
    // Sides whose byte count passes even 64 bits are refused as well.
    EXPECT_FALSE(newBitmap(INT32_MAX, INT32_MAX)->hasPixels());
    // A negative height asks for a top-down bitmap, so the size check has to work on its
    // magnitude. At 4 bytes a pixel these sides come to almost 2^64 bytes, about twice what a
    // signed 64-bit count can hold.
    EXPECT_FALSE(newBitmap(INT32_MAX, -INT32_MAX)->hasPixels());
    // A refused bitmap must still answer calls: rows and copies come back null, and getPixel
    // returns false.
    IPtr<UDIBitmap> none = newBitmap(4, 4, 8);
    EXPECT_EQ(none->getRow(0), nullptr);
    EXPECT_EQ(none->copyRect(Rect(0, 0, 2, 2)), nullptr);
    uint32_t value = 0;
    EXPECT_FALSE(none->getPixel(Point(0, 0), value));
}

TEST(UDIBitmap, RowsRunFromTheTopAndStopAtTheEdges)
{
    IPtr<UDIBitmap> b = newBitmap(3, 4);
    EXPECT_EQ(b->getRow(-1), nullptr);
    EXPECT_EQ(b->getRow(4), nullptr);
    ASSERT_NE(b->getRow(0), nullptr);
    // Row 1 lies one stride after row 0 in memory, although the header height checked next is
    // positive.
    EXPECT_EQ(b->getRow(1) - b->getRow(0), b->getStride());
    EXPECT_EQ(b->getHeader()->height, 4);
    IPtr<UDIBitmap> topDown = newBitmap(3, -4);
    // getHeight gives the magnitude, while the header keeps the sign that marks the top-down
    // order.
    EXPECT_EQ(topDown->getHeight(), 4);
    EXPECT_EQ(topDown->getHeader()->height, -4);
    uint32_t value = 0;
    // Three 4-byte pixels fill the 12-byte stride exactly, so an unchecked column 3 of row 0 would
    // overwrite pixel (0, 1).
    EXPECT_FALSE(b->setPixel(Point(3, 0), 1)); // columns are checked too
    EXPECT_TRUE(b->setPixel(Point(2, 3), 0x11223344));
    EXPECT_TRUE(b->getPixel(Point(2, 3), value));
    EXPECT_EQ(value, 0x11223344u);
    BitmapInfo info;
    // The result is a status code, not a truth value: 0 means the info was filled in, 1 that there
    // was nowhere to put it.
    EXPECT_EQ(b->getInfo(nullptr), 1);
    EXPECT_EQ(b->getInfo(&info), 0);
    EXPECT_EQ(info.width, 3);
    EXPECT_EQ(info.bitsPerPixel, 32);
    EXPECT_NE(info.handle, nullptr);
}

TEST(UDIBitmap, ColourKeyRewritesAlphaOnlyWithAnOpacity)
{
    for (int16_t opacity : {int16_t(-1), int16_t(255)}) {
        IPtr<UDIBitmap> b = newBitmap(2, 1);
        b->setOpacity(opacity);
        setBytes(*b, Point(0, 0), 0x30, 0x20, 0x10, 0x80);
        // Differs from the key 0x102030 by one step of blue, which shows that the match is exact.
        setBytes(*b, Point(1, 0), 0x31, 0x20, 0x10, 0x80);
        b->setTransparentColor(UColor(uint32_t(0x102030)));
        ASSERT_NE(b->getTransparentColor(), nullptr);
        uint32_t keyed = 0, other = 0;
        b->getPixel(Point(0, 0), keyed);
        b->getPixel(Point(1, 0), other);
        if (opacity < 0) {
            EXPECT_EQ(keyed >> 24, 0x80u);
        } else {
            // The key pixel loses its colour as well as its alpha, which keeps it valid as a
            // premultiplied pixel. The other pixel keeps its colour and goes from alpha 0x80 to
            // fully opaque.
            EXPECT_EQ(keyed, 0u);
            EXPECT_EQ(other, 0xFF102031u);
        }
    }
}

TEST(UDIBitmap, PremultiplyAndItsInverse)
{
    IPtr<UDIBitmap> b = newBitmap(2, 1);
    setBytes(*b, Point(0, 0), 10, 20, 30, 0);
    setBytes(*b, Point(1, 0), 100, 100, 100, 128);
    b->premultiplyAlpha();
    uint32_t v = 0;
    b->getPixel(Point(0, 0), v);
    EXPECT_EQ(v, 0u);
    b->getPixel(Point(1, 0), v);
    // 100 * 128 / 255 is 50.2, stored as 50 (0x32) in each colour channel; alpha itself stays 128.
    EXPECT_EQ(v, 0x80323232u);
    b->unpremultiplyAlpha();
    b->getPixel(Point(1, 0), v);
    // 50 * 255 / 128 is 99.6, so the inverse has to round up to get back to 100 (0x64); cutting
    // off the fraction would give 0x63.
    EXPECT_EQ(v, 0x80646464u);
    b->raiseAlpha(200);
    b->getPixel(Point(0, 0), v);
    EXPECT_EQ(v >> 24, 200u);
    b->raiseAlpha(255);
    b->getPixel(Point(1, 0), v);
    EXPECT_EQ(v >> 24, 255u);
}

TEST(UDIBitmap, CopyRectIsClampedToTheBitmap)
{
    IPtr<UDIBitmap> b = newBitmap(4, 4);
    b->fill(UColor(uint32_t(0x336699)));
    b->setOpacity(-1);
    // copyRect hands its caller a new object to own, hence adopt. The rectangle reaches past all
    // four sides and is cut to 0..4 both ways, giving a 4 x 4 copy.
    IPtr<UBitmap> copy = IPtr<UBitmap>::adopt(b->copyRect(Rect(-5, -5, 10, 10)));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getWidth(), 4);
    EXPECT_EQ(copy->getHeight(), 4);
    uint32_t v = 0;
    static_cast<UDIBitmap*>(copy.get())->getPixel(Point(3, 3), v);
    EXPECT_EQ(v, 0xFF336699u);
    EXPECT_EQ(static_cast<UDIBitmap*>(copy.get())->getOpacity(), -1);
    // Starting at 5, beyond the 4 x 4 area, nothing is left after clamping, and the result is null
    // rather than an empty bitmap.
    EXPECT_EQ(b->copyRect(Rect(5, 5, 9, 9)), nullptr);
    IPtr<CmObject> clone = IPtr<CmObject>::adopt(b->clone());
    EXPECT_TRUE(clone->isA("UDIBitmap"));
}

TEST(UDIBitmap, PaletteRoundTrip)
{
    UDibPalette palette(4);
    palette.set(2, 0x123456);
    // Index 9 is past the four entries: the write is ignored and reading it back gives 0.
    palette.set(9, 0xFFFFFF);
    EXPECT_EQ(palette.get(9), 0u);
    EXPECT_EQ(palette.indexOf(0x123456), 2);
    EXPECT_EQ(palette.indexOf(0x777777), -1);
    UColor c;
    EXPECT_FALSE(palette.getColor(4, c));
    EXPECT_TRUE(palette.getColor(2, c));
    EXPECT_EQ(c.getRGB(), 0x123456u);
    IPtr<UDIBitmap> b = newBitmap(3, 3, 8, &palette);
    EXPECT_EQ(b->getColorCount(), 4);
    // getPalette returns a palette that the caller must delete; a 32-bit bitmap has none and
    // returns null.
    std::unique_ptr<UDibPalette> back(b->getPalette());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->get(2), 0x123456u);
    EXPECT_EQ(newBitmap(3, 3)->getPalette(), nullptr);
}

TEST(UDIBitmap, DrawsOpaqueBlendedOrNothingByOpacity)
{
    struct Case
    {
        int16_t opacity;
        uint32_t expected;
    };
    // A half-covered red source over white.
    const Case cases[] = {{-1, 0xFF0000}, {300, 0xFF0000}, {255, 0xFF0000}, {0, 0xFFFFFF}};
    for (const Case& c : cases) {
        Canvas canvas(4, 4);
        IPtr<UDIBitmap> red = newBitmap(2, 2);
        red->fill(UColor(uint32_t(0xFF0000)));
        red->setOpacity(c.opacity);
        // The 2 x 2 picture covers (1, 1) to (2, 2), so (0, 0) and (3, 3) are the nearest diagonal
        // neighbours that must stay white.
        canvas.device->drawBitmapAt(red.get(), UPoint(1, 1), UDrawDevice::kTransferCopy);
        EXPECT_EQ(canvas.rgb(1, 1), c.expected) << c.opacity;
        EXPECT_EQ(canvas.rgb(2, 2), c.expected) << c.opacity;
        EXPECT_EQ(canvas.rgb(3, 3), 0xFFFFFFu) << c.opacity;
        EXPECT_EQ(canvas.rgb(0, 0), 0xFFFFFFu) << c.opacity;
    }
}

TEST(UDIBitmap, ColourKeyedTransferLeavesKeyPixels)
{
    Canvas canvas(2, 1);
    IPtr<UDIBitmap> b = newBitmap(2, 1);
    // With no opacity, setting the key leaves the alpha bytes alone, so the key pixel can only be
    // left out by the transfer mode itself.
    b->setOpacity(-1);
    b->fill(UColor(uint32_t(0x00FF00)));
    b->setPixel(Point(1, 0), 0xFF0000FF);
    b->setTransparentColor(UColor(uint32_t(0x0000FF)));
    canvas.device->drawBitmapAt(b.get(), UPoint(0, 0), UDrawDevice::kTransferColorKey);
    EXPECT_EQ(canvas.rgb(0, 0), 0x00FF00u);
    EXPECT_EQ(canvas.rgb(1, 0), 0xFFFFFFu);
}

TEST(UDIBitmap, BitmapsOfOtherDepthsDrawThroughTheirColours)
{
    UDibPalette palette(2);
    palette.set(1, 0x0000FF);
    IPtr<UDIBitmap> mono = newBitmap(8, 1, 1, &palette);
    mono->setOpacity(-1);
    // In a 1-bit row the highest bit is the leftmost pixel. The other seven bits are 0 and select
    // entry 0, which was never set and draws black.
    mono->getRow(0)[0] = 0x80; // leftmost pixel uses entry 1
    Canvas canvas(8, 1);
    canvas.device->drawBitmapAt(mono.get(), UPoint(0, 0), UDrawDevice::kTransferCopy);
    EXPECT_EQ(canvas.rgb(0, 0), 0x0000FFu);
    EXPECT_EQ(canvas.rgb(1, 0), 0x000000u);
    IPtr<UDIBitmap> rgb = newBitmap(1, 1, 24);
    rgb->setOpacity(-1);
    rgb->fill(UColor(uint32_t(0xABCDEF)));
    canvas.device->drawBitmapAt(rgb.get(), UPoint(7, 0), UDrawDevice::kTransferCopy);
    EXPECT_EQ(canvas.rgb(7, 0), 0xABCDEFu);
}

TEST(UDIBitmap, DisabledModesDrawAFadedGreyCopy)
{
    // A two-pixel picture over white: a key-coloured (blue) pixel, then a green one (sum 255).
    // Without a key the grey is sum / 11 at a quarter of the opacity; with one (or mode 8) the
    // key pixel is left out and the grey is sum / 33, premultiplied, at a quarter of a 32-bit
    // picture's opacity or 80 for a picture of fewer bits.
    struct Case
    {
        int32_t bits;
        bool keyed;
        int16_t mode;
        uint32_t left;
        uint32_t right;
    };
    // Gives the colour of a premultiplied grey level over white: the level plus the white that
    // shows through. grey(23, 63) is 23 + 192 = 215. The level must not exceed alpha, or the sum
    // would pass 255 and carry into the next channel.
    auto grey = [](uint32_t level, uint32_t alpha) {
        const uint32_t v = level + (255 * (255 - alpha) + 127) / 255;
        return (v << 16) | (v << 8) | v;
    };
    // The pixel sum 255 gives 255 / 11 = 23 or 255 / 33 = 7, and a quarter of 255 is 63.
    // Premultiplied, 7 * 63 >> 8 is 1 and 7 * 80 >> 8 is 2, so the results over white are 193 and
    // 177.
    const Case cases[] = {
        {32, false, 5, grey(23, 63), grey(23, 63)},
        {32, false, 8, grey(7 * 63 >> 8, 63), grey(7 * 63 >> 8, 63)},
        {32, true, 5, 0xFFFFFF, grey(7 * 63 >> 8, 63)},
        {24, false, 5, grey(7 * 80 >> 8, 80), grey(7 * 80 >> 8, 80)},
        {24, true, 8, 0xFFFFFF, grey(7 * 80 >> 8, 80)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, key " << c.keyed << ", mode " << c.mode);
        IPtr<UDIBitmap> picture = newBitmap(2, 1, c.bits);
        picture->setOpacity(-1);
        picture->fill(UColor(uint32_t(0x00FF00)));
        uint8_t* first = picture->getRow(0);
        // Only three bytes are written, which suits both depths; in the 32-bit picture the fourth
        // byte keeps the opaque alpha from fill.
        first[0] = 0xFF; // blue, green, red
        first[1] = 0;
        first[2] = 0;
        // Writing through the row pointer bypasses the bitmap's own methods, so the change has to
        // be reported by hand.
        picture->markModified();
        if (c.keyed)
            picture->setTransparentColor(UColor(uint32_t(0x0000FF)));
        Canvas canvas(3, 1);
        canvas.device->drawBitmapAt(picture.get(), UPoint(0, 0), c.mode);
        for (int32_t x = 0; x < 2; ++x) {
            const uint32_t expected = x == 0 ? c.left : c.right;
            const uint32_t got = canvas.rgb(x, 0);
            // Channels are compared one at a time, since a rounding difference of 1 in red would
            // be 65536 in the packed value.
            for (int shift : {0, 8, 16})
                EXPECT_NEAR(int((got >> shift) & 0xFF), int((expected >> shift) & 0xFF), 2) << "x " << x;
        }
        EXPECT_EQ(canvas.rgb(2, 0), 0xFFFFFFu);
    }
}

TEST(UDIBitmap, PixelChangesMarkModifiedAndRegistryMakesAnEmptyBitmap)
{
    IPtr<UDIBitmap> b = newBitmap(2, 2);
    // Cleared first, so that the flag seen below can only come from fill.
    b->clearModified();
    b->fill(UColor(int32_t(0)));
    EXPECT_TRUE(b->isModified());
    FUnknown* made = ClassFactory::instance()->createInstanceByName("UDIBitmap");
    ASSERT_NE(made, nullptr);
    UDIBitmap* empty = static_cast<UDIBitmap*>(toCmObject(made));
    // The empty bitmap reports a width of 1, not 0, so its size does not tell that it has no
    // pixels.
    EXPECT_EQ(empty->getWidth(), 1);
    EXPECT_FALSE(empty->hasPixels());
    EXPECT_EQ(empty->getOpacity(), -1);
    // The registry hands over a reference with the object; this gives it back, and empty must not
    // be used afterwards.
    made->release();
}

TEST(UBitmapFill, OpacityIsClampedAndZeroDrawsNothing)
{
    struct Case
    {
        float opacity;
        int16_t stored;
    };
    // 0.5 * 255 is 127.5, cut to 127; 1.2 and -0.1 fall outside the range and end at 255 and 0.
    const Case cases[] = {{0.5f, 127}, {1.2f, 255}, {-0.1f, 0}};
    for (const Case& c : cases) {
        IPtr<UBitmapFill> fill = IPtr<UBitmapFill>::adopt(new UBitmapFill(Point(2, 2), UColor(uint32_t(0)), c.opacity));
        EXPECT_EQ(fill->getOpacity(), c.stored);
        Canvas canvas(2, 2);
        canvas.device->drawBitmapAt(fill.get(), UPoint(0, 0), UDrawDevice::kTransferCopy);
        // Black at 127 of 255 leaves 128 of the white, which is 0x80; the tolerance of 1 allows
        // for rounding in the blend.
        const uint32_t expected = c.stored == 0 ? 0xFFFFFF : (c.stored == 255 ? 0 : 0x808080);
        EXPECT_NEAR(double(canvas.rgb(0, 0) & 0xFF), double(expected & 0xFF), 1.0) << c.opacity;
    }
}

TEST(UBitmapFill, CloneIsIndependentAndTypeTests)
{
    IPtr<UBitmapFill> fill = IPtr<UBitmapFill>::adopt(new UBitmapFill(Point(3, 2), UColor(uint32_t(0x204060)), 0.5f));
    IPtr<CmObject> cloned = IPtr<CmObject>::adopt(fill->clone());
    UBitmapFill* copy = static_cast<UBitmapFill*>(cloned.get());
    EXPECT_EQ(copy->getWidth(), 3);
    EXPECT_EQ(copy->getOpacity(), 127);
    EXPECT_EQ(copy->getColor().getRGB(), 0x204060u);
    uint32_t v = 0;
    copy->getPixel(Point(2, 1), v);
    // The pixels are stored opaque although the opacity is 127: the opacity is kept beside them,
    // not worked into them.
    EXPECT_EQ(v, 0xFF204060u);
    copy->fill(UColor(int32_t(1)));
    fill->getPixel(Point(2, 1), v);
    EXPECT_EQ(v, 0xFF204060u);
    // Filling changes the pixels only; getColor still reports the colour given at construction.
    EXPECT_EQ(copy->getColor().getRGB(), 0x204060u);
    // With true the base classes count as well; with false only the object's own class name
    // matches.
    EXPECT_TRUE(fill->isTypeOf("UDIBitmap", true));
    EXPECT_TRUE(fill->isTypeOf("UBitmapFill", false));
    EXPECT_FALSE(fill->isTypeOf("UDIBitmap", false));
    EXPECT_EQ(fill->getMetaClass(), &UDIBitmap::metaClass);
}

} // namespace vorn
