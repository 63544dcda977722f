// Tests of the stretched bitmap caches: rounding of the lengths (also at the top of the range),
// kept sides, entries reused and emptied, the stretched pixels, and a skin cache whose bitmap the
// skin lacks.
#include "gui/skin/ustretchedbitmapcache.h"

#include "gui/graphics/udibitmap.h"
#include "gui/graphics/urect.h"
#include "gui/skin/tests/schemetesting.h"

#include <gtest/gtest.h>

#include <climits>

namespace vorn {
namespace {

// Asks the caches for copies of small bitmaps by length and checks the size handed out, when two
// requests share one copy and when none is made. sourceOf makes the 32-bit source; each test holds
// it in an IPtr declared before the cache, so it outlives the cache that was given its plain
// pointer. The last test has no source at all, only a name the skin does not define.
IPtr<UDIBitmap> sourceOf(int32_t width, int32_t height)
{
    IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(width, height), 32));
    EXPECT_TRUE(bitmap->hasPixels());
    return bitmap;
}

TEST(UStretchedBitmapCache, LengthsRoundUpByTheStepAndKeptSidesComeFromTheSource)
{
    IPtr<UDIBitmap> source = sourceOf(20, 8);
    // The kept width is rounded like the length. Rounding goes to the next multiple of 32 above
    // the value: 20 becomes 32, 50 and 60 become 64, and 64 becomes 96.
    UStretchedBitmapCache cache(source.get(), UStretchedBitmapCache::kKeepWidth | UStretchedBitmapCache::kStep32);
    const URect any;
    UBitmap* fifty = cache.getStretched(50, any, any);
    ASSERT_NE(fifty, nullptr);
    EXPECT_EQ(fifty->getWidth(), 32);
    EXPECT_EQ(fifty->getHeight(), 64);
    // 60 rounds to 64 just as 50 does, so the same bitmap has to come back and no entry is added.
    EXPECT_EQ(cache.getStretched(60, any, any), fifty);
    UBitmap* sixtyFour = cache.getStretched(64, any, any);
    ASSERT_NE(sixtyFour, nullptr);
    EXPECT_NE(sixtyFour, fifty) << "a multiple of the step grows by a whole step";
    EXPECT_EQ(sixtyFour->getWidth(), 32);
    EXPECT_EQ(sixtyFour->getHeight(), 96);
    EXPECT_EQ(cache.countEntries(), 2);
}

TEST(UStretchedBitmapCache, WithoutAStepEveryLengthHasItsEntry)
{
    IPtr<UDIBitmap> source = sourceOf(4, 4);
    // With no flags neither side is kept and nothing is rounded: the length asked for goes to both
    // sides, and 50 and 51 share no entry.
    UStretchedBitmapCache cache(source.get(), 0);
    const URect any;
    UBitmap* first = cache.getStretched(50, any, any);
    UBitmap* second = cache.getStretched(51, any, any);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->getWidth(), 50);
    EXPECT_EQ(second->getHeight(), 51);
    EXPECT_EQ(cache.countEntries(), 2);
}

TEST(UStretchedBitmapCache, OnlyAnotherSourceEmptiesTheCache)
{
    IPtr<UDIBitmap> source = sourceOf(4, 4);
    IPtr<UDIBitmap> other = sourceOf(6, 6);
    UStretchedBitmapCache cache(source.get(), UStretchedBitmapCache::kKeepHeight | UStretchedBitmapCache::kStep32);
    const URect any;
    ASSERT_NE(cache.getStretched(10, any, any), nullptr);
    // Setting the source it already has must keep the entry; otherwise each repeated call would
    // throw the copies away.
    cache.setSource(source.get());
    EXPECT_EQ(cache.countEntries(), 1);
    cache.setSource(other.get());
    EXPECT_EQ(cache.countEntries(), 0);
    cache.setSource(nullptr);
    EXPECT_EQ(cache.getStretched(10, any, any), nullptr);
}

TEST(UStretchedBitmapCache, TheCopyHoldsTheWholeSourceStretched)
{
    IPtr<UDIBitmap> source = sourceOf(2, 1);
    source->setPixel(Point(0, 0), 0xFFFF0000u);
    source->setPixel(Point(1, 0), 0xFF0000FFu);
    // The kept height of 1 and the length of 10 both round up to 32, so a source of 2 by 1 pixels
    // becomes 32 by 32, red on the left and blue on the right.
    UStretchedBitmapCache cache(source.get(), UStretchedBitmapCache::kKeepHeight | UStretchedBitmapCache::kStep32);
    const URect any;
    UBitmap* stretched = cache.getStretched(10, any, any);
    ASSERT_NE(stretched, nullptr);
    // Checked before the cast below, which does no checking itself.
    ASSERT_TRUE(stretched->isTypeOf("UDIBitmap"));
    auto* pixels = static_cast<UDIBitmap*>(stretched);
    EXPECT_EQ(pixels->getWidth(), 32);
    EXPECT_EQ(pixels->getHeight(), 32);
    uint32_t left = 0;
    uint32_t right = 0;
    // Columns 3 and 28 lie near the outer edges, well away from column 16 where the two colours
    // meet.
    ASSERT_TRUE(pixels->getPixel(Point(3, 16), left));
    ASSERT_TRUE(pixels->getPixel(Point(28, 16), right));
    // The mask leaves the top byte out, so only the colour is compared.
    EXPECT_EQ(left & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(right & 0xFFFFFF, 0x0000FFu);
}

TEST(UStretchedBitmapCache, LengthsAtTheTopOfTheRangeStayInRangeAndMakeNoBitmap)
{
    IPtr<UDIBitmap> source = sourceOf(20, 8);
    // A wildcard side of a "vcachescale" image is INT32_MAX pixels long.
    UStretchedBitmapCache cache(source.get(), UStretchedBitmapCache::kKeepWidth | UStretchedBitmapCache::kStep32);
    // The last multiple of 32 in range is 2147483616. The value 2147483607 still rounds up to it,
    // but from there on the next step would be 2147483648, which overflows, so the result is held
    // at INT32_MAX.
    EXPECT_EQ(cache.roundLength(INT32_MAX), INT32_MAX);
    EXPECT_EQ(cache.roundLength(INT32_MAX - 10), INT32_MAX);
    EXPECT_EQ(cache.roundLength(2147483607), 2147483616);
    const URect any;
    EXPECT_EQ(cache.getStretched(INT32_MAX, any, any), nullptr);
    // A request that yields no bitmap must leave no entry either.
    EXPECT_EQ(cache.countEntries(), 0);

    DrawingCanvas canvas(20, 20);
    {
        UDrawPort port(canvas.view);
        // Drawing with such a length has to end without painting or adding an entry, as
        // getStretched did.
        cache.draw(port, URect(0, 0, 20, INT32_MAX), URect(0, 0, 20, 20));
    }
    EXPECT_EQ(canvas.countPainted(Rect(0, 0, 20, 20)), 0);
    EXPECT_EQ(cache.countEntries(), 0);
}

TEST(USkinStretchedBitmapCache, ABitmapTheSkinLacksGivesNothing)
{
    USkinStretchedBitmapCache cache("bmNoSuchShader", 10);
    EXPECT_EQ(cache.getSource(), nullptr);
    const URect any;
    EXPECT_EQ(cache.getStretched(40, any, any), nullptr);
    // The name is still undefined after the change, so the source has to stay null.
    cache.skinChanged();
    EXPECT_EQ(cache.getSource(), nullptr);
}

} // namespace
} // namespace vorn
