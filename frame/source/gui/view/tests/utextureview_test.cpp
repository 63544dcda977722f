// Tests of the texture views: seamless tiles across siblings, tiles from the view's own corner,
// tiles in screen coordinates, the scaled part under a view, the image once, the alpha scope, and the
// reference offsets and sizes.
#include "gui/view/utextureview.h"

#include "gui/controls/tests/controltesting.h"
#include "gui/graphics/udibitmap.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using controltest::ControlTest;

// A pattern whose every pixel tells its place: red = x, green = y.
IPtr<UDIBitmap> pattern(int32_t width, int32_t height)
{
    return controltest::makeBitmap(width, height,
                                   [](int32_t x, int32_t y) { return (uint32_t(x) << 16) | (uint32_t(y) << 8) | 0x40u; });
}

class TextureTest : public ControlTest
{
protected:
    uint32_t pixel(int32_t x, int32_t y) { return painttest::windowPixel(window_, x, y); }
    static uint32_t patternAt(int32_t x, int32_t y) { return (uint32_t(x) << 16) | (uint32_t(y) << 8) | 0x40u; }
};

TEST_F(TextureTest, SiblingsTiledByTheirParentJoinSeamlessly)
{
    IPtr<UDIBitmap> tile = pattern(23, 17);
    auto* parent = new UView(URect(10, 10, 210, 110), ConstString(""));
    parent->addView(new UTextureTiledView(URect(0, 0, 37, 60), tile, UTextureViewBase::kParent, 255));
    parent->addView(new UTextureTiledView(URect(37, 0, 150, 60), tile, UTextureViewBase::kParent, 255));
    show(parent);
    window_->redraw();
    int32_t wrong = 0;
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 150; ++x)
            wrong += pixel(10 + x, 10 + y) != patternAt(x % 23, y % 17) ? 1 : 0;
    EXPECT_EQ(wrong, 0);
}

TEST_F(TextureTest, ClientReferenceStartsAWholeTileAndGlobalTilesFollowTheScreen)
{
    IPtr<UDIBitmap> tile = pattern(20, 20);
    auto* own = new UTextureTiledView(URect(13, 7, 63, 47), tile, UTextureViewBase::kClient, 255);
    show(own);
    // The window lies at screen (100, 200).
    auto* global = new UTextureTiledView(URect(70, 60, 130, 100), tile, UTextureViewBase::kGlobal, 255);
    show(global);
    window_->redraw();
    EXPECT_EQ(pixel(13, 7), patternAt(0, 0));
    EXPECT_EQ(pixel(13 + 25, 7 + 3), patternAt(5, 3));
    UPoint offset(0, 0);
    ASSERT_TRUE(global->getReferenceOffset(offset));
    EXPECT_EQ(offset, UPoint(170, 260));
    EXPECT_EQ(pixel(70, 60), patternAt(170 % 20, 260 % 20));
    EXPECT_EQ(pixel(129, 99), patternAt((170 + 59) % 20, (260 + 39) % 20));
}

TEST_F(TextureTest, ATiledViewAsLargeAsTheRangeTilesWhatIsRedrawn)
{
    // The tiles were walked over the whole view: about 2^31 / 23 a row, the last step past the
    // range's end overflowing.
    IPtr<UDIBitmap> tile = pattern(23, 17);
    auto* huge = new UTextureTiledView(URect(0, 0, INT32_MAX, INT32_MAX), tile, UTextureViewBase::kClient, 255);
    show(huge);
    window_->redraw();
    int32_t wrong = 0;
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 300; ++x)
            wrong += pixel(x, y) != patternAt(x % 23, y % 17) ? 1 : 0;
    EXPECT_EQ(wrong, 0);
    // A part redrawn alone gets the tiles of its place.
    EXPECT_TRUE(huge->draw(URect(100, 50, 130, 60)));
    EXPECT_EQ(pixel(129, 59), patternAt(129 % 23, 59 % 17));
}

TEST_F(TextureTest, ScaledViewShowsItsPartOfTheStretchedBitmap)
{
    IPtr<UDIBitmap> image = pattern(100, 50);
    auto* parent = new UView(URect(0, 0, 200, 100), ConstString(""));
    auto* right = new UTextureScaleView(URect(100, 0, 200, 100), image, UTextureViewBase::kParent, 255);
    parent->addView(right);
    show(parent);
    window_->redraw();
    // The parent is twice the bitmap: the right half of the bitmap, doubled.
    EXPECT_EQ(pixel(100, 0), patternAt(50, 0));
    EXPECT_EQ(pixel(198, 98), patternAt(99, 49));
    UPoint size;
    ASSERT_TRUE(right->getReferenceSize(size));
    EXPECT_EQ(size, UPoint(200, 100));
}

TEST_F(TextureTest, ImageViewDrawsTheBitmapOnceAndAlphaIsScoped)
{
    IPtr<UDIBitmap> image = pattern(30, 20);
    image->setOpacity(200);
    auto* backdrop = new controltest::BackdropView(URect(0, 0, 300, 200));
    auto* view = new UTextureImageView(URect(10, 10, 110, 60), image, 255);
    backdrop->addView(view);
    show(backdrop);
    window_->redraw();
    EXPECT_EQ(pixel(10 + 29, 10 + 19), patternAt(29, 19));
    EXPECT_EQ(pixel(10 + 50, 10 + 30), controltest::BackdropView::kBackdrop) << "the rest shows what lies beneath";
    EXPECT_EQ(image->getOpacity(), 200) << "the bitmap's own opacity comes back";
    EXPECT_TRUE(view->draw(URect(50, 30, 60, 40))) << "outside the bitmap nothing is drawn";
}

TEST_F(TextureTest, UnknownReferencesDrawNothingAndCopiesShareTheSource)
{
    IPtr<UDIBitmap> tile = pattern(10, 10);
    auto bad = IPtr<UTextureTiledView>::adopt(new UTextureTiledView(URect(0, 0, 20, 20), tile, 12, 255));
    UPoint point(0, 0);
    EXPECT_FALSE(bad->getReferenceOffset(point));
    EXPECT_FALSE(bad->getReferenceSize(point));
    EXPECT_FALSE(bad->draw(URect(0, 0, 20, 20)));
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(bad->clone());
    EXPECT_EQ(static_cast<UTextureTiledView*>(copy.get())->getSource(), tile.get());
    EXPECT_TRUE(copy->isTypeOf("UTextureViewBase"));
    EXPECT_FALSE(copy->isTypeOf("UTextureScaleView"));
    auto lone = IPtr<UTextureScaleView>::adopt(new UTextureScaleView(URect(0, 0, 20, 20), tile, UTextureViewBase::kParent, 255));
    UPoint size(5, 5);
    ASSERT_TRUE(lone->getReferenceSize(size));
    EXPECT_EQ(size, UPoint(0, 0)) << "no parent: 0 by 0";
}

} // namespace
} // namespace vorn
