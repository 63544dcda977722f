// Tests of the draw port's text fitting, tiled and three-part bitmap drawing, and the bitmap
// operations the look relies on.
#include "gui/skin/tests/schemetesting.h"

#include "gui/os/ossurface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {

namespace {

// A 32-bit bitmap whose pixel (x, y) is 0x10YYXX (never black, never white).
IPtr<UDIBitmap> patternBitmap(int32_t width, int32_t height)
{
    auto bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(width, height), 32));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            bitmap->setPixel(Point(x, y), 0xFF100000u | (uint32_t(y) << 8) | uint32_t(x + 1));
    return bitmap;
}

uint32_t patternAt(int32_t x, int32_t y)
{
    return 0x100000u | (uint32_t(y) << 8) | uint32_t(x + 1);
}

class FitTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        port = std::make_unique<UDrawPort>(canvas.view);
        port->setFont(UFont(34, u"Microsoft Sans Serif", 11, 0, 0, 1.0f));
    }
    int32_t width(const std::u16string& text) { return port->getStringWidth(text.c_str()); }
    // Fits text into a rectangle of the given width with the rule.
    std::u16string fit(const std::u16string& text, int32_t w, int32_t rule, bool* answer = nullptr)
    {
        String s(text.c_str());
        bool result = port->fitText(s, URect(0, 0, w, 20), rule);
        if (answer)
            *answer = result;
        return std::u16string(s.text16());
    }

    DrawingCanvas canvas{300, 40};
    std::unique_ptr<UDrawPort> port;
};

} // namespace

TEST_F(FitTextTest, ShortTextsAreNeverShortened)
{
    bool answer = true;
    EXPECT_EQ(fit(u"Seven c", 5, UDrawPort::kFitKeepEnd, &answer), u"Seven c");
    EXPECT_FALSE(answer);
    EXPECT_EQ(fit(u"Eight ch", 500, UDrawPort::kFitKeepEnd, &answer), u"Eight ch");
    EXPECT_TRUE(answer);
}

TEST_F(FitTextTest, KeepEndUsesTheLongestFittingHead)
{
    const std::u16string text = u"ABCDEFGHIJKLMNOPQRST";
    ASSERT_GT(width(text), 0);
    const std::u16string expected = u"ABCDEFG...ST";
    bool answer = false;
    std::u16string result = fit(text, width(expected) + 1, UDrawPort::kFitKeepEnd, &answer);
    EXPECT_TRUE(answer);
    EXPECT_EQ(result, expected);
    EXPECT_LT(width(result), width(expected) + 1);
    // The first candidate tried keeps n - 5 characters.
    EXPECT_EQ(fit(text, width(u"ABCDEFGHIJKLMNO...ST") + 1, UDrawPort::kFitKeepEnd), u"ABCDEFGHIJKLMNO...ST");
}

TEST_F(FitTextTest, SpacesGoFirstThenTheMiddle)
{
    const std::u16string text = u"one two three four";
    EXPECT_EQ(fit(text, width(u"onetwothreefour") + 1, UDrawPort::kFitSpacesThenMiddle), u"onetwothreefour");
    EXPECT_EQ(fit(text, width(u"one twothreefour") + 1, UDrawPort::kFitSpacesThenMiddle), u"one twothreefour");
    std::u16string cut = fit(text, width(u"onetwothreefour") - 1, UDrawPort::kFitSpacesThenMiddle);
    EXPECT_NE(cut.find(u"..."), std::u16string::npos);
    EXPECT_LT(width(cut), width(u"onetwothreefour") - 1);
    EXPECT_EQ(cut.substr(0, 2), u"on");
}

TEST_F(FitTextTest, PathsKeepTheirFirstAndLastParts)
{
    const std::u16string path = u"C:\\Music\\Projects\\Songs\\Drafts\\Takes\\Song.vorn";
    const std::u16string two = u"C:\\Music\\...\\Takes\\Song.vorn";
    EXPECT_EQ(fit(path, width(two) + 1, UDrawPort::kFitPath), two);
    const std::u16string three = u"C:\\Music\\...\\Drafts\\Takes\\Song.vorn";
    EXPECT_EQ(fit(path, width(three) + 1, UDrawPort::kFitPath), three);
    const std::u16string drive = u"C:\\...\\Song.vorn";
    EXPECT_EQ(fit(path, width(drive) + 1, UDrawPort::kFitPath), drive);
}

TEST_F(FitTextTest, AbbreviationDropsBlanksVowelsThenLetters)
{
    EXPECT_EQ(fit(u"Track Name Long", width(u"TrackNameLong") + 1, UDrawPort::kFitAbbreviate), u"TrackNameLong");
    EXPECT_EQ(fit(u"Track Name Long", width(u"TrckNmLng") + 1, UDrawPort::kFitAbbreviate), u"TrckNmLng");
}

TEST_F(FitTextTest, NarrowRectanglesAbbreviateWideOnesCutTheMiddle)
{
    const std::u16string text = u"Abcdefghijklmnopqrstuvwxyzabcdefghij0123";
    ASSERT_GT(width(text), 120);
    std::u16string narrow = fit(text, 89, UDrawPort::kFitAbbreviateNarrow);
    std::u16string wide = fit(text, 90, UDrawPort::kFitAbbreviateNarrow);
    EXPECT_EQ(narrow.find(u"..."), std::u16string::npos);
    EXPECT_LT(width(narrow), 89);
    EXPECT_NE(wide.find(u"..."), std::u16string::npos);
    EXPECT_LT(width(wide), 90);
}

// Whatever the rule and the room, a shortened text is made of the text's own characters and the
// dots of the ellipsis: no half of an emoji's pair, no combining mark torn from its letter or put
// on another, no skin tone or joined emoji split.
TEST_F(FitTextTest, ShorteningNeverSplitsACharacter)
{
    const std::vector<std::u16string> texts[] = {
        {u"C", u"a", u"f", u"e\u0301", u" ", u"d", u"e\u0301", u"j", u"a\u0300", u" ", u"v", u"u", u"e\u0301", u" ",
         u"n\u0303", u"o", u"a\u0300", u"e\u0301", u"i\u0308", u"y\u0301", u"u\u0308"},
        {u"T", u"a", u"k", u"e", u" ", u"\U0001F3B8", u"\U0001F3B8", u"\U0001F3B8", u" ", u"S", u"o", u"l", u"o",
         u" ", u"\U0001F44D\U0001F3FD", u"\u2764\uFE0F", u"\U0001F469\u200D\U0001F4BB", u"x", u"\U0001F3B5"},
        {u"\u30C8", u"\u30E9", u"\u30C3", u"\u30AF", u"\u304B\u3099", u"\u3072\u309A", u"\u65E5", u"\u672C",
         u"\u3057\u3099", u"\u30AB", u"\u304F\u3099"},
    };
    for (const std::vector<std::u16string>& characters : texts) {
        std::u16string text;
        for (const std::u16string& character : characters)
            text += character;
        // Splits a result into the text's characters, the longest first, and dots.
        const auto wholeCharacters = [&](const std::u16string& result) {
            for (size_t at = 0; at < result.size();) {
                size_t longest = result[at] == u'.' ? 1 : 0;
                for (const std::u16string& character : characters)
                    if (character.size() > longest && result.compare(at, character.size(), character) == 0)
                        longest = character.size();
                if (longest == 0)
                    return false;
                at += longest;
            }
            return true;
        };
        for (int32_t rule = UDrawPort::kFitKeepEnd; rule <= UDrawPort::kFitAbbreviateNarrow; ++rule) {
            for (int32_t w = 4; w <= width(text); ++w) {
                const std::u16string result = fit(text, w, rule);
                EXPECT_TRUE(wholeCharacters(result)) << "rule " << rule << ", width " << w << ": a character split";
            }
        }
    }
}

TEST(DrawPortTiling, TiledBitmapStartsAtTheClippedCorner)
{
    auto bitmap = patternBitmap(3, 2);
    DrawingCanvas canvas(20, 20);
    {
        UDrawPort port(canvas.view);
        port.drawBitmapTiled(bitmap.get(), URect(2, 2, 12, 9), URect(4, 3, 20, 20));
    }
    for (int32_t y = 0; y < 20; ++y) {
        for (int32_t x = 0; x < 20; ++x) {
            bool inside = x >= 4 && x < 12 && y >= 3 && y < 9;
            uint32_t expected = inside ? patternAt((x - 4) % 3, (y - 3) % 2) : 0u;
            ASSERT_EQ(canvas.rgb(x, y), expected) << x << "," << y;
        }
    }
}

TEST(DrawPortTiling, EmptyCutOrNoBitmapDrawsNothing)
{
    auto bitmap = patternBitmap(3, 2);
    DrawingCanvas canvas(20, 20);
    {
        UDrawPort port(canvas.view);
        port.drawBitmapTiled(bitmap.get(), URect(0, 0, 5, 5), URect(10, 10, 20, 20));
        port.drawBitmapTiled(nullptr, URect(0, 0, 5, 5), URect(0, 0, 20, 20));
        port.drawBitmapTiledHorizontally(nullptr, URect(0, 0, 5, 5), URect(0, 0, 20, 20));
    }
    EXPECT_EQ(canvas.countPainted(Rect(0, 0, 20, 20)), 0);
}

TEST(DrawPortTiling, OneDirectionTilingRepeatsFromTheRectanglesEdge)
{
    auto bitmap = patternBitmap(4, 3);
    DrawingCanvas canvas(20, 20);
    {
        UDrawPort port(canvas.view);
        port.drawBitmapTiledHorizontally(bitmap.get(), URect(1, 1, 11, 3), URect(0, 0, 8, 20));
        port.drawBitmapTiledVertically(bitmap.get(), URect(12, 5, 14, 15), URect(0, 0, 20, 20));
    }
    for (int32_t x = 1; x < 8; ++x) {
        EXPECT_EQ(canvas.rgb(x, 1), patternAt((x - 1) % 4, 0)) << x;
        EXPECT_EQ(canvas.rgb(x, 2), patternAt((x - 1) % 4, 1)) << x;
    }
    EXPECT_EQ(canvas.rgb(8, 1), 0u);
    EXPECT_EQ(canvas.rgb(3, 3), 0u);
    for (int32_t y = 5; y < 15; ++y) {
        EXPECT_EQ(canvas.rgb(12, y), patternAt(0, (y - 5) % 3)) << y;
        EXPECT_EQ(canvas.rgb(13, y), patternAt(1, (y - 5) % 3)) << y;
    }
    EXPECT_EQ(canvas.rgb(14, 6), 0u);
    EXPECT_EQ(canvas.rgb(12, 15), 0u);
}

TEST(DrawPortThreePart, HorizontalCapsAndRepeatedMiddle)
{
    auto bitmap = patternBitmap(10, 4);
    DrawingCanvas canvas(30, 10);
    {
        UDrawPort port(canvas.view);
        port.drawThreePartHorizontal(URect(0, 2, 21, 8), URect(0, 0, 30, 10), bitmap.get(), URect(2, 0, 3, 0), 0,
                                     -1);
    }
    // Caps 2 and 3, middle columns 2 to 6 repeated from 2 to 18 (the last repeat cut to 1).
    const int32_t expectedColumn[21] = {0, 1, 2, 3, 4, 5, 6, 2, 3, 4, 5, 6, 2, 3, 4, 5, 6, 2, 7, 8, 9};
    for (int32_t x = 0; x < 21; ++x) {
        EXPECT_EQ(canvas.rgb(x, 2), patternAt(expectedColumn[x], 0)) << x;
        EXPECT_EQ(canvas.rgb(x, 5), patternAt(expectedColumn[x], 3)) << x;
    }
    // Across the direction the bitmap keeps its own height.
    EXPECT_EQ(canvas.rgb(5, 6), 0u);
    EXPECT_EQ(canvas.rgb(21, 2), 0u);
}

TEST(DrawPortThreePart, VerticalBandOfAFrameAndTheClip)
{
    // Two frames of 6 rows stacked; the second frame's band is drawn.
    auto bitmap = patternBitmap(3, 12);
    DrawingCanvas canvas(10, 20);
    {
        UDrawPort port(canvas.view);
        port.drawThreePartVertical(URect(1, 0, 9, 14), URect(0, 0, 10, 11), bitmap.get(), URect(0, 1, 0, 2), 6, 6);
    }
    // Top cap row 6, middle rows 7 to 9 repeated from 1 to 12, bottom cap rows 10, 11 at 12, 13.
    const int32_t expectedRow[11] = {6, 7, 8, 9, 7, 8, 9, 7, 8, 9, 7};
    for (int32_t y = 0; y < 11; ++y)
        EXPECT_EQ(canvas.rgb(1, y), patternAt(0, expectedRow[y])) << y;
    // The bottom cap misses the clip.
    EXPECT_EQ(canvas.rgb(1, 12), 0u);
    EXPECT_EQ(canvas.rgb(1, 13), 0u);
    EXPECT_EQ(canvas.rgb(4, 3), 0u);
}

TEST(DrawPortThreePart, ZeroCapsRepeatTheWholeBand)
{
    auto bitmap = patternBitmap(4, 1);
    DrawingCanvas canvas(12, 2);
    {
        UDrawPort port(canvas.view);
        port.drawThreePartHorizontal(URect(0, 0, 10, 1), URect(0, 0, 12, 2), bitmap.get(), URect(0, 0, 0, 0), 0, -1);
    }
    for (int32_t x = 0; x < 10; ++x)
        EXPECT_EQ(canvas.rgb(x, 0), patternAt(x % 4, 0)) << x;
    EXPECT_EQ(canvas.rgb(10, 0), 0u);
}

TEST(UBitmapOperations, TransparencyComesFromAKeyOr32BitPixels)
{
    auto opaque = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(2, 2), 24));
    EXPECT_FALSE(opaque->hasTransparency());
    opaque->setTransparentColor(UColor(int32_t(15)));
    EXPECT_TRUE(opaque->hasTransparency());
    auto deep = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(2, 2), 32));
    EXPECT_TRUE(deep->hasTransparency());
    auto plain = IPtr<UBitmap>::adopt(new UBitmap(Point(3, 3)));
    EXPECT_FALSE(plain->hasTransparency());
}

TEST(UBitmapOperations, ScreenBitmapHasTheBitmapsSize)
{
    auto plain = IPtr<UBitmap>::adopt(new UBitmap(Point(5, 4)));
    ASSERT_TRUE(plain->createScreenBitmap());
    ASSERT_NE(plain->getHandle(), nullptr);
    EXPECT_EQ(plain->getHandle()->width(), 5);
    EXPECT_EQ(plain->getHandle()->height(), 4);
    EXPECT_TRUE(plain->createScreenBitmap());
    auto empty = IPtr<UBitmap>::adopt(new UBitmap(Point(0, 4)));
    EXPECT_FALSE(empty->createScreenBitmap());
    auto dib = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(3, 3), 32));
    EXPECT_TRUE(dib->createScreenBitmap());
}

TEST(UBitmapOperations, CopyFromBitmapDrawsThePartIntoThisOne)
{
    auto source = patternBitmap(4, 4);
    auto target = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(6, 6), 32));
    target->fill(UColor(uint32_t(0)));
    target->copyFromBitmap(source.get(), Rect(1, 1, 3, 3), Rect(2, 2, 4, 4), UDrawDevice::kTransferCopy);
    uint32_t value = 0;
    ASSERT_TRUE(target->getPixel(Point(2, 2), value));
    EXPECT_EQ(value & 0xFFFFFF, patternAt(1, 1));
    ASSERT_TRUE(target->getPixel(Point(3, 3), value));
    EXPECT_EQ(value & 0xFFFFFF, patternAt(2, 2));
    ASSERT_TRUE(target->getPixel(Point(1, 1), value));
    EXPECT_EQ(value & 0xFFFFFF, 0u);
}

} // namespace vorn
