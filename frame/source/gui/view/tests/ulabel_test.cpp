// Tests of the label: its text, its size to the text and what it draws.
#include "gui/view/ulabel.h"

#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/view/tests/viewtesting.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using viewtest::HeadlessTest;

using LabelTest = HeadlessTest;

TEST_F(LabelTest, SizesItselfToItsTextWhenAsked)
{
    IPtr<ULabel> label = IPtr<ULabel>::adopt(new ULabel(URect(5, 6, 300, 100), ConstString("Standard Colors"),
                                                        UView::kVisible, ULabel::kSizeToText));
    URect text;
    measureStringWithFont(label->getFont(), u"Standard Colors", text);
    ASSERT_GT(text.getWidth(), 0);
    EXPECT_EQ(label->getFrameRect(), URect(5, 6, 5 + text.getWidth(), 6 + text.getHeight()));
    IPtr<ULabel> kept = IPtr<ULabel>::adopt(new ULabel(URect(5, 6, 300, 100), ConstString("Red"), 0, ULabel::kKeepFrame));
    EXPECT_EQ(kept->getFrameRect(), URect(5, 6, 300, 100));
    EXPECT_FALSE(kept->isVisible()) << "the flags replace the view's";
    EXPECT_STREQ(label->className(), "ULabel");
}

TEST_F(LabelTest, DrawsItsTextInTheLabelColourAtTheTopLeft)
{
    UWindow* window = makeWindow(200, 60);
    auto* label = new ULabel(URect(10, 10, 190, 50), ConstString("WWW"), UView::kVisible, ULabel::kKeepFrame);
    UFont font = label->getFont();
    font.setColor(UColor(uint32_t(0xFF0000)));
    label->setFont(font);
    window->addView(label);
    ASSERT_TRUE(window->open());
    window->redraw();
    int32_t red = 0, elsewhere = 0;
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 200; ++x) {
            const uint32_t p = pixel(window, x, y);
            const bool inCorner = x >= 10 && x < 60 && y >= 10 && y < 35;
            if (inCorner && (p >> 16) > 0xC0 && (p & 0xFFFF) < 0x4040)
                ++red;
            else if (!inCorner && p != 0xFFFFFFu)
                ++elsewhere;
        }
    EXPECT_GT(red, 10);
    EXPECT_EQ(elsewhere, 0) << "the text stays at the top-left corner";
    window->release();
}

} // namespace
} // namespace vorn
