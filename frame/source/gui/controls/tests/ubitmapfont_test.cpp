// Tests of the bitmap font: cells of the character sets, widths at a height, alignment, the
// fallback font and the wrapped layout.
#include "gui/controls/ubitmapfont.h"

#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/skin/tests/schemetesting.h"
#include "gui/skin/utextlayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {

namespace {

// A 32-bit bitmap whose pixel (x, y) is 0x10YYXX (never black).
IPtr<UDIBitmap> patternBitmap(int32_t width, int32_t height)
{
    auto bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(width, height), 32));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            bitmap->setPixel(Point(x, y), 0xFF100000u | (uint32_t(y) << 8) | uint32_t(x + 1));
    return bitmap;
}

// Records the bitmap parts the port is asked to draw, and draws them.
class RecordingPort : public UDrawPort
{
public:
    using UDrawPort::UDrawPort;
    void drawBitmap(UBitmap* bitmap, const URect& source, const URect& destination, int16_t mode) override
    {
        sources.push_back(source);
        destinations.push_back(destination);
        modes.push_back(mode);
        UDrawPort::drawBitmap(bitmap, source, destination, mode);
    }
    std::vector<URect> sources;
    std::vector<URect> destinations;
    std::vector<int16_t> modes;
};

UFont fallbackFont()
{
    UFont font(34, u"Microsoft Sans Serif", 11, 0, 0, 1.0f);
    font.setColor(UColor(0xFFFFFFu));
    return font;
}

} // namespace

TEST(UBitmapFont, CapitalsInTenColumnsFindTheirCells)
{
    auto bitmap = patternBitmap(200, 60);
    UBitmapFont font(bitmap, u"capitals", 10, 0);
    EXPECT_EQ(font.getCellWidth(), 20);
    EXPECT_EQ(font.getCellHeight(), 20);
    EXPECT_EQ(font.getCellIndex(u'C'), 2);
    EXPECT_EQ(font.getCellIndex(u'Z'), 25);
    EXPECT_EQ(font.getCellIndex(u'a'), UBitmapFont::kNoCell);

    DrawingCanvas canvas(60, 30);
    RecordingPort port(canvas.view);
    font.drawAt(u"Z", port, UPoint(0, 0), UDrawDevice::kTransferCopy);
    ASSERT_EQ(port.sources.size(), 1u);
    EXPECT_EQ(port.sources[0], URect(100, 40, 120, 60));
    EXPECT_EQ(port.destinations[0], URect(0, 0, 20, 20));
    // The cell's own pixels arrive at the destination.
    EXPECT_EQ(canvas.rgb(0, 0), 0x102800u | 101u);
    EXPECT_EQ(canvas.rgb(19, 19), 0x103B00u | 120u);
}

TEST(UBitmapFont, CharacterSetsResolveByExactName)
{
    EXPECT_EQ(resolveCharacterSet(u"standard").size(), 95u);
    EXPECT_EQ(resolveCharacterSet(u"standard").front(), u' ');
    EXPECT_EQ(resolveCharacterSet(u"standard").back(), u'~');
    EXPECT_EQ(resolveCharacterSet(u"capitals"), u"ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(resolveCharacterSet(u"Capitals"), u"Capitals");
    EXPECT_EQ(resolveCharacterSet(u"0123456789:"), u"0123456789:");
    const std::u16string extended = resolveCharacterSet(u"extended");
    ASSERT_GT(extended.size(), 95u);
    EXPECT_EQ(extended.substr(0, 95), resolveCharacterSet(u"standard"));
    EXPECT_EQ(extended[95], char16_t(0xC4));
    EXPECT_EQ(extended.back(), char16_t(0xFB));
}

TEST(UBitmapFont, ALaterCharacterWithTheSameLowByteTakesTheCell)
{
    auto bitmap = patternBitmap(160, 160);
    UBitmapFont font(bitmap, u"extended", 16, 0);
    const std::u16string set = resolveCharacterSet(u"extended");
    EXPECT_EQ(font.getCellIndex(u'?'), int16_t(set.rfind(u'?')));
    EXPECT_GT(font.getCellIndex(u'?'), 95);
    EXPECT_EQ(font.getCellIndex(char16_t(0x2122)), font.getCellIndex(u'"'));
    EXPECT_EQ(font.getCellIndex(u'A'), 33);

    UBitmapFont own(bitmap, u"abca", 4, 0);
    EXPECT_EQ(own.getCellIndex(u'a'), 3);
}

TEST(UBitmapFont, AGivenWidthAdvancesAndScalesWithTheHeight)
{
    auto bitmap = patternBitmap(200, 60);
    UBitmapFont font(bitmap, u"capitals", 10, 12);
    EXPECT_EQ(font.getTextWidth(u"ABC"), 36);
    {
        DrawingCanvas canvas(100, 60);
        RecordingPort port(canvas.view);
        font.drawAt(u"AB", port, UPoint(5, 0), UDrawDevice::kTransferCopy);
        ASSERT_EQ(port.destinations.size(), 2u);
        EXPECT_EQ(port.destinations[0], URect(5, 0, 17, 20));
        EXPECT_EQ(port.destinations[1], URect(17, 0, 29, 20));
        EXPECT_EQ(port.sources[1], URect(20, 0, 32, 20));
    }
    font.setHeight(40);
    EXPECT_EQ(font.getHeight(), 40);
    EXPECT_EQ(font.getScaledWidth(), 40);
    EXPECT_EQ(font.getTextWidth(u"ABC"), 72);
    DrawingCanvas canvas(100, 60);
    RecordingPort port(canvas.view);
    font.drawAt(u"AB", port, UPoint(0, 0), UDrawDevice::kTransferCopy);
    ASSERT_EQ(port.destinations.size(), 2u);
    EXPECT_EQ(port.destinations[1], URect(24, 0, 48, 40));
}

TEST(UBitmapFont, CharacterWidthsAndBlankCells)
{
    auto bitmap = patternBitmap(200, 60);
    UBitmapFont font(bitmap, u"capitals", 10, 0);
    font.setCharWidthFactor(u'I', 0.5f);
    EXPECT_EQ(font.getCharWidth(u'I'), 10);
    font.setCharWidth(u'M', 26);
    EXPECT_EQ(font.getTextWidth(u"IM"), 36);

    DrawingCanvas canvas(100, 30);
    RecordingPort port(canvas.view);
    // The lower-case letter has no cell: one scaled cell of blank space.
    font.drawAt(u"IaI", port, UPoint(0, 0), UDrawDevice::kTransferCopy);
    ASSERT_EQ(port.destinations.size(), 2u);
    EXPECT_EQ(port.destinations[1].left, 30);
    EXPECT_EQ(canvas.countPainted(Rect(10, 0, 30, 20)), 0);
}

TEST(UBitmapFont, CharactersOutsideTheClipAreNotDrawn)
{
    auto bitmap = patternBitmap(200, 60);
    UBitmapFont font(bitmap, u"capitals", 10, 0);
    DrawingCanvas canvas(30, 30);
    RecordingPort port(canvas.view);
    port.setClipRect(URect(0, 0, 30, 30));
    font.drawAt(u"ABCD", port, UPoint(0, 0), UDrawDevice::kTransferCopy);
    EXPECT_EQ(port.destinations.size(), 2u);
}

TEST(UBitmapFont, AlignmentPlacesTheTextInTheRectangle)
{
    auto bitmap = patternBitmap(200, 60);
    UBitmapFont font(bitmap, u"capitals", 10, 0);
    ASSERT_EQ(font.getTextWidth(u"AB"), 40);
    struct Case
    {
        int32_t flags;
        int32_t x;
        int32_t y;
    };
    const Case cases[] = {
        {2, 57, 15},    // right, with the margin of 3
        {0, 30, 15},    // centred both ways
        {1, 3, 15},     // left
        {0x11, 3, 0},   // left, top
        {0x22, 57, 30}, // right, bottom
    };
    for (const Case& c : cases) {
        DrawingCanvas canvas(120, 60);
        RecordingPort port(canvas.view);
        font.draw(u"AB", port, URect(0, 0, 100, 50), c.flags, 3, UDrawDevice::kTransferCopy);
        ASSERT_EQ(port.destinations.size(), 2u) << c.flags;
        EXPECT_EQ(port.destinations[0].left, c.x) << c.flags;
        EXPECT_EQ(port.destinations[0].top, c.y) << c.flags;
        EXPECT_EQ(port.modes[0], UDrawDevice::kTransferCopy);
    }
}

TEST(UBitmapFont, WideCharactersGoToTheFallbackFontWhenThereIsOne)
{
    auto bitmap = patternBitmap(160, 160);
    UBitmapFont font(bitmap, u"extended", 16, 0);
    const char16_t* text = u"5 \u20AC";
    {
        // Without a fallback the euro sign is the cell of its low byte.
        DrawingCanvas canvas(200, 40);
        RecordingPort port(canvas.view);
        font.drawAt(text, port, UPoint(0, 0), UDrawDevice::kTransferCopy);
        ASSERT_EQ(port.sources.size(), 3u);
        const int32_t cell = font.getCellIndex(char16_t(0xAC));
        ASSERT_NE(cell, UBitmapFont::kNoCell);
        EXPECT_EQ(port.sources[2].left, (cell % 16) * 10);
        EXPECT_EQ(port.sources[2].top, (cell / 16) * font.getCellHeight());
    }
    const UFont fallback = fallbackFont();
    font.setFallback(fallback);
    EXPECT_EQ(font.getTextWidth(text), getStringWidthWithFont(fallback, text));
    EXPECT_EQ(font.getTextWidth(u"55"), 20);
    DrawingCanvas canvas(200, 40);
    RecordingPort port(canvas.view);
    font.draw(text, port, URect(0, 0, 200, 40), 1, 0, UDrawDevice::kTransferCopy);
    EXPECT_TRUE(port.sources.empty());
    EXPECT_GT(canvas.countPainted(Rect(0, 0, 200, 40)), 0);
}

TEST(UBitmapFont, WrappedTextIsMeasuredAndDrawnLineByLine)
{
    auto bitmap = patternBitmap(200, 60);
    UBitmapFont font(bitmap, u"capitals", 10, 0);
    // Line height: the font's height plus one.
    URect rect(0, 0, 90, 0);
    font.measureText(u"AB CD EF", rect, UBitmapFont::kWordWrap);
    EXPECT_EQ(rect.bottom, 3 * 21);
    URect single(5, 5, 0, 0);
    font.measureText(u"AB CD EF", single, 0);
    EXPECT_EQ(single, URect(5, 5, 5 + 160, 25));
    URect wrapped(2, 3, 0, 0);
    font.measureWrapped(u"ABC\nD", wrapped);
    EXPECT_EQ(wrapped, URect(2, 3, 62, 3 + 2 * 21));

    DrawingCanvas canvas(100, 80);
    RecordingPort port(canvas.view);
    font.draw(u"AB CD EF", port, URect(0, 0, 90, 80), UBitmapFont::kWordWrap | 1, 0, UDrawDevice::kTransferCopy);
    ASSERT_EQ(port.destinations.size(), 6u);
    EXPECT_EQ(port.destinations[2].top - port.destinations[0].top, 21);
    EXPECT_EQ(port.modes[0], UDrawDevice::kTransferCopy);
}

TEST(UBitmapFont, CloneCopiesTablesFallbackAndHoldsTheBitmap)
{
    auto bitmap = patternBitmap(200, 60);
    auto font = IPtr<UBitmapFont>::adopt(createBitmapFont(bitmap, u"capitals", 10, 0));
    ASSERT_TRUE(font);
    EXPECT_EQ(createBitmapFont(nullptr, u"capitals", 10, 0), nullptr);
    font->setCharWidth(u'Q', 7);
    font->setHeight(30);
    font->setFallback(fallbackFont());
    auto copy = IPtr<UBitmapFont>::adopt(static_cast<UBitmapFont*>(font->clone()));
    font.reset();
    bitmap.reset();
    ASSERT_TRUE(copy->getBitmap());
    EXPECT_EQ(copy->getBitmap()->getWidth(), 200);
    EXPECT_EQ(copy->getCharWidth(u'Q'), 7);
    EXPECT_EQ(copy->getHeight(), 30);
    EXPECT_EQ(copy->getCellIndex(u'Q'), 16);
    ASSERT_TRUE(copy->getFallback());
    EXPECT_TRUE(copy->isTypeOf("UBitmapFont"));
    EXPECT_TRUE(copy->isTypeOf("CmObject"));
}

TEST(UBitmapFont, AFontWithoutBitmapOrColumnsDrawsNothing)
{
    UBitmapFont empty;
    DrawingCanvas canvas(40, 40);
    RecordingPort port(canvas.view);
    empty.draw(u"AB", port, URect(0, 0, 40, 40), 0, 0, UDrawDevice::kTransferCopy);
    EXPECT_TRUE(port.sources.empty());
    EXPECT_EQ(empty.getTextWidth(u"AB"), 0);

    auto bitmap = patternBitmap(40, 40);
    UBitmapFont noColumns(bitmap, u"AB", 0, 0);
    EXPECT_EQ(noColumns.getColumns(), 1);
    EXPECT_EQ(noColumns.getCellWidth(), 40);
    EXPECT_EQ(noColumns.getCellHeight(), 20);
}

} // namespace vorn
