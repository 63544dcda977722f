// Tests of the fill and line bitmaps, their skin variants and the colourized bitmap cache.
#include "gui/skin/uskinbitmapfill.h"

#include "base/updatehandler.h"
#include "gui/graphics/udibitmap.h"
#include "gui/skin/tests/skinparsetesting.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Reads one raw pixel with alpha in its top byte. A failed read is reported as a test failure and
// returns 0, so the calling test goes on with a defined value.
uint32_t pixelOf(UDIBitmap& bitmap, int32_t x, int32_t y)
{
    uint32_t value = 0;
    EXPECT_TRUE(bitmap.getPixel(Point(x, y), value));
    return value;
}

// Counts the change messages of one object.
class ChangeCounter : public CmObject
{
public:
    // Only message 1 counts as a change; the comparison adds 0 for any other message.
    void onChanged(CmObject*, int32_t message) override { changes += message == 1; }
    int32_t changes = 0;

protected:
    // Protected, so a counter cannot be deleted directly or put on the stack; it goes through its
    // reference count, here held by an IPtr.
    ~ChangeCounter() override = default;
};

TEST(UBitmapFill, OpacityBecomesAClampedConstantAlpha)
{
    struct Case
    {
        float opacity;
        int16_t alpha;
    };
    // 0.5 * 255 = 127.5 is cut to 127, not rounded up. Values outside 0 to 1 end at 0 or 255.
    for (const Case& c : {Case{0.5f, 127}, Case{1.2f, 255}, Case{-0.1f, 0}}) {
        IPtr<UBitmapFill> fill = IPtr<UBitmapFill>::adopt(new UBitmapFill(Point(2, 2), UColor(uint32_t(0x112233)), c.opacity));
        EXPECT_EQ(fill->getOpacity(), c.alpha) << c.opacity;
        fill->setOpacity(1.0f);
        EXPECT_EQ(fill->getOpacity(), 255);
    }
}

TEST(UBitmapFill, TheSameColourAgainChangesNothing)
{
    IPtr<UBitmapFill> fill = IPtr<UBitmapFill>::adopt(new UBitmapFill(Point(2, 2), UColor(uint32_t(0x112233)), 1.0f));
    IPtr<ChangeCounter> counter = IPtr<ChangeCounter>::adopt(new ChangeCounter);
    UpdateHandler::instance(true);
    // Registered before the first setColor, so an unwanted message for the unchanged colour would
    // be counted.
    FObject::addDependent(static_cast<IDependent*>(fill.get()), counter.get());
    fill->setColor(UColor(uint32_t(0x112233)));
    EXPECT_EQ(counter->changes, 0);
    fill->setColor(UColor(uint32_t(0x445566)));
    EXPECT_EQ(pixelOf(*fill, 1, 1), 0xFF445566u);
    EXPECT_EQ(counter->changes, 1);
    // Taken off again while both objects still exist.
    FObject::removeDependent(static_cast<IDependent*>(fill.get()), counter.get());
}

TEST(UBitmapLine, PatternBitsFollowXOrForVerticalLinesY)
{
    // Every even bit is set, so bit 0 is on, bit 1 off and bit 2 on.
    const uint64_t alternate = 0x5555555555555555ull;
    IPtr<UBitmapLine> horizontal = IPtr<UBitmapLine>::adopt(
        new UBitmapLine(Point(10, 1), alternate, UColor(uint32_t(0xFF0000)), UColor(uint32_t(0x0000FF)), 1.0f, 1.0f));
    EXPECT_EQ(pixelOf(*horizontal, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(pixelOf(*horizontal, 1, 0), 0xFF0000FFu);
    EXPECT_EQ(pixelOf(*horizontal, 2, 0), 0xFFFF0000u);

    IPtr<UBitmapLine> vertical = IPtr<UBitmapLine>::adopt(
        new UBitmapLine(Point(1, 10), alternate, UColor(uint32_t(0xFF0000)), UColor(uint32_t(0x0000FF)), 1.0f, 1.0f));
    EXPECT_EQ(pixelOf(*vertical, 0, 0), 0xFF0000FFu) << "row 0 takes bit 1";
    // A vertical line is shifted by one against a horizontal one: row y takes bit y + 1. Row 1
    // reads bit 2, which is set, and gets the on colour.
    EXPECT_EQ(pixelOf(*vertical, 0, 1), 0xFFFF0000u);
    EXPECT_EQ(pixelOf(*vertical, 0, 2), 0xFF0000FFu);

    IPtr<UBitmapLine> half = IPtr<UBitmapLine>::adopt(
        new UBitmapLine(Point(4, 1), ~0ull, UColor(uint32_t(0xFF0000)), UColor(uint32_t(0)), 0.5f, 0.0f));
    // All bits are on, so the first pixel has the on colour at opacity 0.5. Alpha becomes 127, or
    // 0x7F, and red is stored already multiplied by it: 0x7F instead of 0xFF.
    EXPECT_EQ(pixelOf(*half, 0, 0), 0x7F7F0000u);
}

TEST(USkinBitmapFill, ColoursComeFromTheSkinElseTheTextElseTheDefault)
{
    skintest::ParsedSkin skin;
    skintest::parseSkin(R"(<skin><scheme><color name="Shade" value="#204060"/></scheme></skin>)", skin);
    ASSERT_TRUE(skin.ok);
    UIWizard* wizard = UIWizard::getGlobal();
    ASSERT_NE(wizard, nullptr);
    // Set before the bitmaps are made, because they look up their colours when they are
    // constructed.
    wizard->setDescription(skin.description);

    // The default differs from the skin's shade, so the result tells which source was used.
    IPtr<USkinBitmapFill> named = IPtr<USkinBitmapFill>::adopt(new USkinBitmapFill(Point(2, 2), "Shade", 0x010101, 1.0f));
    EXPECT_EQ(named->getColor().getRGB(), 0x204060u);
    // No skin colour has this name, so the name itself is read as a colour text.
    IPtr<USkinBitmapFill> text = IPtr<USkinBitmapFill>::adopt(new USkinBitmapFill(Point(2, 2), "#A0B0C0", 0x010101, 1.0f));
    EXPECT_EQ(text->getColor().getRGB(), 0xA0B0C0u);
    IPtr<USkinBitmapFill> unknown =
        IPtr<USkinBitmapFill>::adopt(new USkinBitmapFill(Point(2, 2), "NoSuchColourAnywhere", 0x010203, 1.0f));
    EXPECT_EQ(unknown->getColor().getRGB(), 0x010203u);
    IPtr<USkinBitmapLine> line = IPtr<USkinBitmapLine>::adopt(
        new USkinBitmapLine(Point(4, 1), 1, "NoSuchColourAnywhere", "Shade", 1.0f, 1.0f));
    EXPECT_EQ(line->getOnColor().getRGB(), 0x000000u) << "black by default";
    EXPECT_EQ(line->getOffColor().getRGB(), 0x204060u);

    // A new skin with another shade: the skin change takes it and refills.
    skintest::ParsedSkin other;
    skintest::parseSkin(R"(<skin><scheme><color name="Shade" value="#0A0B0C"/></scheme></skin>)", other);
    ASSERT_TRUE(other.ok);
    wizard->setDescription(other.description);
    // Called directly on this one object rather than through the wizard, so the test does not
    // depend on registration.
    named->skinChanged();
    EXPECT_EQ(named->getColor().getRGB(), 0x0A0B0Cu);
    // The stored colour alone is not enough; the pixels have to be filled again as well.
    EXPECT_EQ(pixelOf(*named, 0, 0), 0xFF0A0B0Cu);
    // Leaves the global wizard without this test's description.
    wizard->setDescription(nullptr);
}

TEST(UColorizedBitmapCache, OneVariantPerBitmapAndColourUntilTheSkinChanges)
{
    IPtr<UDIBitmap> icon = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(2, 1), 32));
    // Half-transparent white and opaque black: the first pixel shows the tint scaled by alpha.
    icon->setPixel(Point(0, 0), 0x80FFFFFFu);
    icon->setPixel(Point(1, 0), 0xFF000000u);
    icon->setOpacity(255);
    UColorizedBitmapCache cache;
    const UColor red(uint32_t(0xFF0000));
    UDIBitmap* first = cache.getVariant(icon.get(), red);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, icon.get());
    // The colour is a separate object with the same value, so variants are matched by value and
    // the first one is reused.
    EXPECT_EQ(cache.getVariant(icon.get(), UColor(uint32_t(0xFF0000))), first);
    EXPECT_EQ(pixelOf(*first, 0, 0), 0x807F0000u) << "red times alpha 128, blue and green 0";
    UDIBitmap* green = cache.getVariant(icon.get(), UColor(uint32_t(0x00FF00)));
    ASSERT_NE(green, nullptr);
    EXPECT_NE(green, first);
    // Two colours of one icon count as one source, as sources are counted and not variants.
    EXPECT_EQ(cache.countSources(), 1);
    EXPECT_EQ(pixelOf(*icon, 0, 0), 0x80FFFFFFu) << "the source keeps its pixels";

    IPtr<UDIBitmap> deep = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(2, 1), 24));
    // A 24-bit bitmap has no alpha to tint by, so the cache hands out a copy at the same depth
    // instead of null.
    UDIBitmap* plain = cache.getVariant(deep.get(), red);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getBitsPerPixel(), 24) << "an uncoloured copy";

    // Empties the cache. The variants obtained above are not used after this point; a new request
    // builds one again.
    cache.skinChanged();
    EXPECT_EQ(cache.countSources(), 0);
    EXPECT_NE(cache.getVariant(icon.get(), red), nullptr);
    EXPECT_EQ(cache.getVariant(nullptr, red), nullptr);
}

} // namespace
} // namespace vorn
