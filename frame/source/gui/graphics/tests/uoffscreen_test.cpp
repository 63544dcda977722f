// Tests of UOffscreen: bitmap offscreens, view offscreens on the shared surface and copying out.
#include "gui/graphics/uoffscreen.h"

#include "gui/graphics/tests/canvas.h"
#include "gui/graphics/tests/offscreentesting.h"
#include "gui/os/osgraphics.h"

#include <gtest/gtest.h>

namespace vorn {

// The view tests share one fixture and work on rectangles of the single shared screen surface: a
// view is made with bounds, opened, painted in those same coordinates and copied to a canvas.
// Opening depends on two things, that the bounds lie within the surface and that no other view is
// alive, so the scopes here decide the results. The bitmap tests need no opening and look at
// limits, the modified mark and pixel transfers.
TEST_F(OffscreenTest, OpensWhenTheBoundsEndAtTheSharedSurfaceEdge)
{
    OsSurface* shared = UOffscreen::getSharedScreenBitmap();
    const int32_t w = shared->width(), h = shared->height();
    {
        // The inner scope destroys this view before the next is made. Two live views cannot open,
        // so without it the refusal of wider would say nothing about its bounds.
        UOffscreen fits(nullptr, Rect(w - 10, h - 10, w, h));
        EXPECT_TRUE(fits.open());
        EXPECT_NE(fits.getNativeContext(), nullptr);
    }
    UOffscreen wider(nullptr, Rect(w - 10, 0, w + 1, 10));
    EXPECT_FALSE(wider.open());
    UOffscreen lower(nullptr, Rect(0, h - 10, 10, h + 1));
    EXPECT_FALSE(lower.open());
}

TEST_F(OffscreenTest, NestingIsRefused)
{
    UOffscreen first(nullptr, Rect(0, 0, 10, 10));
    EXPECT_EQ(UOffscreen::countLive(), 1);
    {
        UOffscreen second(nullptr, Rect(0, 0, 10, 10));
        EXPECT_FALSE(first.open());
        EXPECT_FALSE(second.open());
    }
    EXPECT_TRUE(first.open());
}

TEST_F(OffscreenTest, CopyToCombinesWithNotXorForModeTwo)
{
    for (int16_t mode : {int16_t(0), int16_t(2)}) {
        // The bounds cover columns and rows 2 to 5, so the larger fill is cut to them. In the
        // target (2,2) and (5,5) change, while (1,1) and (6,6) stay green.
        UOffscreen view(nullptr, Rect(2, 2, 6, 6));
        ASSERT_TRUE(view.open());
        view.setBrushColor(12);
        view.fillRect(URect(0, 0, 10, 10));
        Canvas target(10, 10);
        target.bitmap->fill(UColor(uint32_t(0x00FF00)));
        EXPECT_TRUE(view.copyTo(target.device.get(), nullptr, mode));
        // not-xor of red and green is ~(FFFF00) = 0000FF.
        EXPECT_EQ(target.rgb(2, 2), mode == 2 ? 0x0000FFu : 0xFF0000u);
        EXPECT_EQ(target.rgb(5, 5), mode == 2 ? 0x0000FFu : 0xFF0000u);
        EXPECT_EQ(target.rgb(6, 6), 0x00FF00u);
        EXPECT_EQ(target.rgb(1, 1), 0x00FF00u);
    }
    UOffscreen view(nullptr, Rect(0, 0, 4, 4));
    EXPECT_FALSE(view.copyTo(nullptr, nullptr, 0));
    // Left equals right, so there is nothing to copy; that counts as success, unlike the null
    // device above.
    UOffscreen empty(nullptr, Rect(4, 4, 4, 8));
    Canvas target(2, 2);
    EXPECT_TRUE(empty.copyTo(target.device.get(), nullptr, 0));
}

TEST_F(OffscreenTest, CopyToHonoursTheClip)
{
    UOffscreen view(nullptr, Rect(0, 0, 8, 8));
    ASSERT_TRUE(view.open());
    view.setBrushColor(0);
    view.fillRect(URect(0, 0, 8, 8));
    Canvas target(8, 8);
    const Rect clip(0, 0, 4, 8);
    EXPECT_TRUE(view.copyTo(target.device.get(), &clip, 0));
    // The clip lets through 4 of the 8 columns over 8 rows, 32 of 64 pixels.
    EXPECT_EQ(target.countPainted(Rect(0, 0, 8, 8)), 32);
}

TEST(UOffscreen, BitmapOffscreenMarksItsBitmapAndHasItsLimits)
{
    IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(300, 200), 32));
    bitmap->clearModified();
    {
        UOffscreen offscreen(bitmap.get(), nullptr);
        // 310 is 10 above the width of 300, the bitmap's larger side.
        EXPECT_EQ(offscreen.getUpperLimit(), 310);
        EXPECT_EQ(offscreen.getLowerLimit(), -5);
        EXPECT_TRUE(offscreen.getBounds().equals(Rect(0, 0, 300, 200)));
        EXPECT_FALSE(bitmap->isModified());
    }
    // The mark is still clear while the offscreen lives and is set once it has been destroyed.
    EXPECT_TRUE(bitmap->isModified());
    EXPECT_TRUE(UOffscreen().isTypeOf("UPhysicalDrawDevice"));
    EXPECT_TRUE(UOffscreen().isTypeOf("UDrawDevice"));
}

TEST(UOffscreen, CopyFromBitmapAndFromDevice)
{
    Canvas source(4, 4);
    source.device->setBrushColor(18);
    source.device->fillRect(URect(0, 0, 2, 2));
    IPtr<UDIBitmap> grabbed = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(2, 2), 32));
    // Source (1,1) lands on (0,0) and is blue; source (2,2) lands on (1,1), just outside the
    // half-open fill, and is white.
    grabbed->copyFromDevice(*source.device, Rect(1, 1, 3, 3), Rect(0, 0, 2, 2));
    uint32_t v = 0;
    grabbed->getPixel(Point(0, 0), v);
    EXPECT_EQ(v & 0xFFFFFF, 0x0000FFu);
    grabbed->getPixel(Point(1, 1), v);
    EXPECT_EQ(v & 0xFFFFFF, 0xFFFFFFu);
    IPtr<UDIBitmap> copy = IPtr<UDIBitmap>::adopt(new UDIBitmap(grabbed.get()));
    copy->getPixel(Point(0, 0), v);
    EXPECT_EQ(v, 0xFF0000FFu);
}

} // namespace vorn
