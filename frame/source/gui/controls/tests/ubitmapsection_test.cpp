// Tests of the delegated bitmap and the bitmap section: forwarding, section bounds, drawing from
// the section's rectangle, copies and references.
#include "gui/controls/ubitmapsection.h"

#include "gui/graphics/udibitmap.h"
#include "gui/skin/tests/schemetesting.h"

#include <gtest/gtest.h>

namespace vorn {

namespace {

// A 32-bit bitmap whose pixel (x, y) is 0x10YYXX (never black).
IPtr<UDIBitmap> patternBitmap(int32_t width, int32_t height)
{
    // Pixels are written opaque (alpha 0xFF). adopt takes over the reference that new created, so
    // the returned IPtr is the sole owner.
    auto bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(width, height), 32));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            bitmap->setPixel(Point(x, y), 0xFF100000u | (uint32_t(y) << 8) | uint32_t(x + 1));
    return bitmap;
}

// Repeats the formula of patternBitmap without the alpha byte, because the tests compare plain
// RGB. The low byte is x + 1, so pixel (3, 4) gives 0x100404. A change to one formula has to be
// made in the other.
uint32_t patternAt(int32_t x, int32_t y)
{
    return 0x100000u | (uint32_t(y) << 8) | uint32_t(x + 1);
}

} // namespace

TEST(UDelegatedBitmap, ForwardsSizeTransparencyAndDrawing)
{
    auto sheet = patternBitmap(12, 10);
    auto alias = IPtr<UDelegatedBitmap>::adopt(new UDelegatedBitmap(sheet));
    EXPECT_EQ(alias->getWidth(), 12);
    EXPECT_EQ(alias->getHeight(), 10);
    EXPECT_EQ(alias->getBounds(), Rect(0, 0, 12, 10));
    EXPECT_EQ(alias->getBitsPerPixel(), 32);
    EXPECT_EQ(alias->getHandle(), sheet->getHandle());
    alias->setTransparentColor(UColor(0x00FF00u));
    // The colour set through the alias has to arrive in the sheet. This assert comes first because
    // the next comparison would also pass with two null pointers.
    ASSERT_NE(sheet->getTransparentColor(), nullptr);
    EXPECT_EQ(alias->getTransparentColor(), sheet->getTransparentColor());
    alias->makeOpaque();
    EXPECT_EQ(sheet->getTransparentColor(), nullptr);

    BitmapInfo info;
    // getInfo answers 0 for success; a null target gives 1.
    EXPECT_EQ(alias->getInfo(nullptr), 1);
    ASSERT_EQ(alias->getInfo(&info), 0);
    EXPECT_EQ(info.width, 12);
    EXPECT_EQ(info.height, 10);
    EXPECT_EQ(info.bitsPerPixel, 32);
    EXPECT_EQ(info.handle, sheet->getHandle());
    EXPECT_EQ(info.stride, -1);

    DrawingCanvas canvas(12, 10);
    UDrawPort port(canvas.view);
    port.drawBitmap(alias, URect(0, 0, 12, 10), URect(0, 0, 12, 10), UDrawDevice::kTransferCopy);
    EXPECT_EQ(canvas.rgb(3, 4), patternAt(3, 4));
    EXPECT_TRUE(alias->isTypeOf("UDelegatedBitmap"));
    EXPECT_TRUE(alias->isTypeOf("UBitmap"));
}

TEST(UDelegatedBitmap, WithoutDelegateIsEmpty)
{
    auto empty = IPtr<UDelegatedBitmap>::adopt(new UDelegatedBitmap(nullptr));
    EXPECT_EQ(empty->getWidth(), 0);
    EXPECT_EQ(empty->getHandle(), nullptr);
    EXPECT_EQ(empty->copyRect(Rect(0, 0, 2, 2)), nullptr);
    EXPECT_FALSE(empty->hasTransparency());
}

TEST(UBitmapSection, DrawsAndCopiesFromItsRectangle)
{
    auto sheet = patternBitmap(20, 20);
    // The right and bottom edges are exclusive: 13 - 5 = 8 wide and 10 - 6 = 4 high. The section's
    // own bounds start at (0, 0), wherever it lies in the sheet.
    auto section = IPtr<UBitmapSection>::adopt(new UBitmapSection(sheet, Rect(5, 6, 13, 10)));
    EXPECT_EQ(section->getWidth(), 8);
    EXPECT_EQ(section->getHeight(), 4);
    EXPECT_EQ(section->getBounds(), Rect(0, 0, 8, 4));

    DrawingCanvas canvas(30, 30);
    UDrawPort port(canvas.view);
    port.drawBitmap(section, URect(0, 0, 8, 4), URect(10, 10, 18, 14), UDrawDevice::kTransferCopy);
    EXPECT_EQ(canvas.rgb(10, 10), patternAt(5, 6));
    // The last pixel drawn: canvas (17, 13) is (7, 3) within the section, and adding its origin
    // (5, 6) gives sheet pixel (12, 9). Column 18 is the exclusive edge and stays unpainted.
    EXPECT_EQ(canvas.rgb(17, 13), patternAt(12, 9));
    EXPECT_EQ(canvas.rgb(18, 10), 0u);

    // copyRect takes coordinates relative to the section, so (1, 1) reads sheet pixel (6, 7). The
    // caller owns the result.
    auto copy = IPtr<UBitmap>::adopt(section->copyRect(Rect(1, 1, 3, 3)));
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->getWidth(), 2);
    auto* pixels = static_cast<UDIBitmap*>(copy.get());
    ASSERT_TRUE(copy->isTypeOf("UDIBitmap"));
    uint32_t value = 0;
    ASSERT_TRUE(pixels->getPixel(Point(0, 0), value));
    EXPECT_EQ(value & 0xFFFFFFu, patternAt(6, 7));

    EXPECT_TRUE(section->isTypeOf("UBitmapSection"));
    EXPECT_TRUE(section->isTypeOf("UDelegatedBitmap"));
}

TEST(UBitmapSection, CloneKeepsTheRectangleAndItsOwnReference)
{
    auto sheet = patternBitmap(20, 20);
    UBitmapSection* raw = new UBitmapSection(sheet, Rect(2, 3, 6, 9));
    auto clone = IPtr<UBitmapSection>::adopt(static_cast<UBitmapSection*>(raw->clone()));
    // From here on only the clone may keep the sheet alive: the original section goes first, then
    // the test's own reference. sheetPointer is kept for comparison and holds no reference.
    raw->release();
    UBitmap* sheetPointer = sheet.get();
    sheet.reset();
    EXPECT_EQ(clone->getDelegate(), sheetPointer);
    EXPECT_EQ(clone->getSection(), Rect(2, 3, 6, 9));
    EXPECT_EQ(clone->getDelegate()->getWidth(), 20);
    EXPECT_EQ(clone->getWidth(), 4);
}

TEST(UBitmapSection, AnInvertedRectangleIsEmpty)
{
    auto sheet = patternBitmap(20, 20);
    // The right edge lies left of the left edge, so plain subtraction would give 4 - 10 = -6. The
    // size has to come out as 0, drawing must paint nothing and copyRect must return null.
    auto section = IPtr<UBitmapSection>::adopt(new UBitmapSection(sheet, Rect(10, 10, 4, 4)));
    EXPECT_EQ(section->getWidth(), 0);
    EXPECT_EQ(section->getHeight(), 0);
    DrawingCanvas canvas(10, 10);
    UDrawPort port(canvas.view);
    port.drawBitmap(section, URect(0, 0, 4, 4), URect(0, 0, 4, 4), UDrawDevice::kTransferCopy);
    EXPECT_EQ(canvas.countPainted(Rect(0, 0, 10, 10)), 0);
    EXPECT_EQ(section->copyRect(Rect(0, 0, 2, 2)), nullptr);
}

} // namespace vorn
