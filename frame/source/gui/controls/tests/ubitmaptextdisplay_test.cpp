// Tests of the bitmap text displays: only glyphs over what lies behind unless it has a brush, the
// middle ellipsis measured with the bitmap font, the text of a display without a value, sizing to
// the font, and the turned text of the rotating kind.
#include "gui/controls/ubitmaptextdisplay.h"

#include "base/updatehandler.h"
#include "gui/controls/ubitmapfont.h"
#include "gui/graphics/udibitmap.h"
#include "gui/values/uvalue.h"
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

// The cut around the ellipsis never keeps half of a character, one beyond 16 bits or a letter with
// its combining accent: a head that would end, or a tail that would start, inside it leaves it out.
TEST_F(BitmapTextDisplay, FitStringLeavesNoHalfCharacter)
{
    IPtr<UBitmapFont> font = capitalsFont();
    IPtr<UBitmapTextDisplay> display = IPtr<UBitmapTextDisplay>::adopt(
        new UBitmapTextDisplay(URect(0, 0, 100, 20), UTextDisplay::kFitString, nullptr, font.get(), ConstString(""), -1));
    const std::u16string note = u"\U0001F3B5";
    const struct
    {
        std::u16string text;
        std::u16string fitted;
    } cases[] = {
        {u"AB" + note + u"EFGHIJ", u"AB...HIJ"},   // i = 2, b = 3: the head ends inside the note
        {u"ABCDEF" + note + u"IJ", u"ABC...IJ"},   // the tail starts inside it
        {u"ABC" + note + u"FGHIJ", u"ABC...HIJ"},  // the note lies between the halves
        {u"ABE\u0301EFGHIJ", u"AB...HIJ"},         // the head ends between the letter and its accent
        {u"ABCDEFG\u0301IJ", u"ABC...IJ"},         // the tail starts there
    };
    for (const auto& c : cases) {
        String text(c.text.c_str());
        EXPECT_TRUE(display->fitBitmapText(text, URect(0, 0, 190, 20)));
        text.toWideString();
        EXPECT_EQ(std::u16string(text.text16()), c.fitted) << c.text.size();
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

namespace {

// Delivers the deferred change reports, as the controller's idle flush does.
void flushChanges()
{
    if (IPtr<IUpdateManager> manager = queryInterface<IUpdateManager>(FObject::getUpdateHandler()))
        manager->triggerDeferedUpdates();
}

// Whether the pixel of the bitmap holds anything drawn.
bool drawnAt(UDIBitmap* bitmap, int32_t x, int32_t y)
{
    uint32_t value = 0;
    return bitmap->getPixel(Point(x, y), value) && (value & 0xFFFFFF) != 0;
}

} // namespace

TEST_F(BitmapTextDisplay, RotatedTextIsRenderedTurnedIntoTheViewsSize)
{
    IPtr<UBitmapFont> font = capitalsFont();
    UWindow* window = makeWindow(200, 200);
    // "A" at the left of the unturned 100 x 20 text, so turned left it lies at the bottom.
    auto* turned = new UBitmapRotateTextDisplay(URect(0, 0, 20, 100), UBitmapRotateTextDisplay::kRotate90, nullptr,
                                                font.get(), ConstString("A"), -1);
    turned->setAlignment(UTextDisplay::kAlignLeft | UTextDisplay::kAlignTop);
    auto* plain = new UBitmapRotateTextDisplay(URect(50, 0, 150, 20), UBitmapRotateTextDisplay::kRotate360, nullptr,
                                               font.get(), ConstString("A"), -1);
    plain->setAlignment(UTextDisplay::kAlignLeft | UTextDisplay::kAlignTop);
    EXPECT_EQ(turned->getRotatedBitmap(), nullptr);
    window->addView(turned);
    window->addView(plain);
    ASSERT_TRUE(window->open());
    UDIBitmap* bitmap = turned->getRotatedBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->getWidth(), 20);
    EXPECT_EQ(bitmap->getHeight(), 100);
    EXPECT_TRUE(drawnAt(bitmap, 10, 90));
    EXPECT_FALSE(drawnAt(bitmap, 10, 10));
    // Unturned: the glyph stays at the left.
    ASSERT_NE(plain->getRotatedBitmap(), nullptr);
    EXPECT_TRUE(drawnAt(plain->getRotatedBitmap(), 10, 10));
    EXPECT_FALSE(drawnAt(plain->getRotatedBitmap(), 90, 10));
    // A new text is rendered again.
    plain->getValue()->setString(u"", false);
    turned->getValue()->setString(u"", false);
    flushChanges();
    EXPECT_FALSE(drawnAt(plain->getRotatedBitmap(), 10, 10));
    EXPECT_FALSE(drawnAt(bitmap, 10, 90));
    turned->getValue()->setString(u"A", false);
    flushChanges();
    window->redraw();
    EXPECT_NE(pixel(window, 10, 90), viewtest::kWhite);
    EXPECT_TRUE(turned->isTypeOf("UBitmapTextDisplay"));
    window->close();
    window->release();
}

} // namespace vorn
