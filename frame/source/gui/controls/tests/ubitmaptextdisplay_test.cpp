// Tests of the bitmap text display: only glyphs over what lies behind unless it has a brush, the
// middle ellipsis measured with the bitmap font, the text of a display without a value, and sizing
// to the font.
#include "gui/controls/ubitmaptextdisplay.h"

#include "gui/controls/ubitmapfont.h"
#include "gui/graphics/udibitmap.h"
#include "gui/view/tests/viewtesting.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {

namespace {

using viewtest::HeadlessTest;

// Capitals in 20 x 20 cells, every pixel a colour that is neither white nor green.
IPtr<UBitmapFont> capitalsFont()
{
    auto bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(200, 60), 32));
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 200; ++x)
            bitmap->setPixel(Point(x, y), 0xFF400000u | (uint32_t(y) << 8) | uint32_t(x));
    return IPtr<UBitmapFont>::adopt(new UBitmapFont(bitmap, u"capitals", 10, 0));
}

std::string textOf(UTextDisplay* display)
{
    String text;
    display->getText(text);
    return text.text8();
}

} // namespace

class BitmapTextDisplay : public HeadlessTest
{
};

TEST_F(BitmapTextDisplay, DrawsOnlyGlyphsUnlessItHasABrushOfItsOwn)
{
    IPtr<UBitmapFont> font = capitalsFont();
    UWindow* window = makeWindow(200, 100);
    auto* display = new UBitmapTextDisplay(URect(0, 0, 100, 20), 0, nullptr, font.get(), ConstString("A"), -1);
    display->setAlignment(UTextDisplay::kAlignLeft);
    window->addView(display);
    ASSERT_TRUE(window->open());
    window->redraw();
    EXPECT_EQ(pixel(window, 90, 10), viewtest::kWhite) << "the window shows through beside the glyph";
    EXPECT_NE(pixel(window, 10, 10), viewtest::kWhite);
    display->setBackgroundBrush(UBrush(UColor(viewtest::kGreen)));
    display->invalidate();
    window->redraw();
    EXPECT_EQ(pixel(window, 90, 10), viewtest::kGreen);
    EXPECT_NE(pixel(window, 10, 10), viewtest::kGreen);
    window->close();
    window->release();
}

TEST_F(BitmapTextDisplay, FitStringShortensLongTextsInTheMiddle)
{
    IPtr<UBitmapFont> font = capitalsFont();
    IPtr<UBitmapTextDisplay> display = IPtr<UBitmapTextDisplay>::adopt(
        new UBitmapTextDisplay(URect(0, 0, 100, 20), UTextDisplay::kFitString, nullptr, font.get(), ConstString(""), -1));
    const struct
    {
        const char* text;
        int32_t width;
        bool answer;
        const char* fitted;
    } cases[] = {
        {"ABCDEFG", 100, false, "ABCDEFG"},     // 7 characters stay, however wide
        {"ABCDEFGHIJ", 190, true, "ABC...HIJ"}, // 200 wide: i = 2, b = 3
        {"ABCDEFGHIJ", 200, true, "ABCDEFGHIJ"},
        {"ABCDEFGHIJ", 30, true, "ABCDEFGHIJ"}, // nothing fits: unchanged
    };
    for (const auto& c : cases) {
        String text(c.text);
        EXPECT_EQ(display->fitBitmapText(text, URect(0, 0, c.width, 20)), c.answer) << c.text << " " << c.width;
        EXPECT_EQ(std::string(text.text8()), c.fitted) << c.text << " " << c.width;
    }
}

TEST_F(BitmapTextDisplay, WithoutAValueShowsItsTextAndSizesToTheFont)
{
    IPtr<UBitmapFont> font = capitalsFont();
    UView* parent = new UView(URect(0, 0, 300, 300), ConstString(""));
    auto* display = new UBitmapTextDisplay(URect(5, 6, 100, 50), 0, nullptr, font.get(), ConstString("AB"), -1);
    parent->addView(display);
    EXPECT_EQ(textOf(display), "AB");
    EXPECT_EQ(display->getSizeRect(), URect(0, 0, 95, 44));
    display->sizeToFit();
    EXPECT_EQ(display->getFrameRect(), URect(5, 6, 45, 26));
    IPtr<UBitmapFont> other = capitalsFont();
    display->setBitmapFont(other.get());
    EXPECT_EQ(display->getBitmapFont(), other.get());
    IPtr<UBitmapTextDisplay> copy = IPtr<UBitmapTextDisplay>::adopt(static_cast<UBitmapTextDisplay*>(display->clone()));
    EXPECT_EQ(copy->getBitmapFont(), other.get());
    EXPECT_TRUE(copy->isTypeOf("UTextDisplay"));
    parent->release();
}

} // namespace vorn
