// Tests of the label: its text, fitting its frame to the text by its alignment, its redraws, what it
// draws, and the blinking label.
#include "gui/view/ulabel.h"

#include "collect/fmessage.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/view/tests/viewtesting.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using viewtest::HeadlessTest;

// Cases about the frame need just a bare label, since fitting to the text is arithmetic on its
// font and rectangle. Only the drawing cases open a window and count its pixels. Expected sizes
// are measured with the label's own font, so they do not depend on which font is in use.
class LabelTest : public HeadlessTest
{
protected:
    // An open window of the size showing "WWW" in red in a label of the frame; null when the
    // window does not open.
    static UWindow* showRedLabel(const URect& frame, uint32_t alignment, int32_t width, int32_t height)
    {
        UWindow* window = makeWindow(width, height);
        auto* label = new ULabel(frame, ConstString("WWW"), UView::kVisible, ULabel::kKeepFrame, alignment);
        // The font is a copy, so the new colour takes effect only once the font is set back on the
        // label.
        UFont font = label->getFont();
        font.setColor(UColor(uint32_t(0xFF0000)));
        label->setFont(font);
        window->addView(label);
        // The caller gets a window it must release, or null. On failure the window is released
        // here, so the caller has nothing to clean up.
        if (!window->open()) {
            window->release();
            return nullptr;
        }
        window->redraw();
        return window;
    }
};

TEST_F(LabelTest, SizesItselfToItsTextWhenAsked)
{
    IPtr<ULabel> label = IPtr<ULabel>::adopt(new ULabel(URect(5, 6, 300, 100), ConstString("Standard Colors"),
                                                        UView::kVisible, ULabel::kAutoBoth));
    URect text;
    measureStringWithFont(label->getFont(), u"Standard Colors", text);
    ASSERT_GT(text.getWidth(), 0);
    // The top-left corner stays and the text decides the rest: a text of 90 by 14 would give (5,
    // 6, 95, 20).
    EXPECT_EQ(label->getFrameRect(), URect(5, 6, 5 + text.getWidth(), 6 + text.getHeight()));
    IPtr<ULabel> kept = IPtr<ULabel>::adopt(new ULabel(URect(5, 6, 300, 100), ConstString("Red"), 0, ULabel::kKeepFrame));
    EXPECT_EQ(kept->getFrameRect(), URect(5, 6, 300, 100));
    EXPECT_FALSE(kept->isVisible()) << "the flags replace the view's";
    EXPECT_STREQ(label->className(), "ULabel");
}

TEST_F(LabelTest, DrawsItsTextInTheLabelColourAtTheTopLeft)
{
    UWindow* window = showRedLabel(URect(10, 10, 190, 50), ULabel::kAlignTopLeft, 200, 60);
    ASSERT_NE(window, nullptr);
    int32_t red = 0, elsewhere = 0;
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 200; ++x) {
            const uint32_t p = pixel(window, x, y);
            // The corner is a box of 50 by 25 at the label's origin, far smaller than the label's
            // 180 by 40, so text that was centred or right-aligned would fall outside it.
            const bool inCorner = x >= 10 && x < 60 && y >= 10 && y < 35;
            // Red must be strong while green and blue, compared as one 16-bit number, stay low.
            // Pure red gives 0x0000 there and passes, whereas white gives 0xFFFF and does not.
            if (inCorner && (p >> 16) > 0xC0 && (p & 0xFFFF) < 0x4040)
                ++red;
            else if (!inCorner && p != 0xFFFFFFu)
                ++elsewhere;
        }
    EXPECT_GT(red, 10);
    EXPECT_EQ(elsewhere, 0) << "the text stays at the top-left corner";
    window->release();
}

int32_t textWidth(const ULabel& label, const char16_t* text)
{
    URect bounds;
    measureStringWithFont(label.getFont(), text, bounds);
    return bounds.getWidth();
}

// Counts its own redraw requests.
class CountingLabel : public ULabel
{
public:
    using ULabel::ULabel;
    // Counts the request and does not pass it on, so the label needs no window. Requests made
    // inside the base constructor are not counted, because this override is not in force until
    // that constructor has finished.
    bool invalidRect(const URect& rect) override
    {
        ++redraws;
        return true;
    }
    int redraws = 0;
};

TEST_F(LabelTest, AutoWidthKeepsTheAlignedEdgeOrTheCentre)
{
    IPtr<ULabel> empty = IPtr<ULabel>::adopt(
        new ULabel(URect(10, 0, 110, 20), ConstString(""), UView::kVisible, ULabel::kAutoBoth, 0));
    EXPECT_EQ(empty->getFrameRect(), URect(10, 0, 110, 20)) << "an empty text keeps the frame";

    IPtr<ULabel> right = IPtr<ULabel>::adopt(
        new ULabel(URect(10, 0, 200, 20), ConstString("Hi"), UView::kVisible, ULabel::kAutoWidth, ULabel::kAlignRight));
    const int32_t before = textWidth(*right, u"Hi");
    // A right-aligned label grows and shrinks at its left edge. If "Hi" is 12 wide the frame runs
    // from 188 to 200, and a longer text moves only the 188.
    EXPECT_EQ(right->getFrameRect(), URect(200 - before, 0, 200, 20));
    right->setName(ConstString("Hi there"));
    const int32_t after = textWidth(*right, u"Hi there");
    ASSERT_GT(after, before);
    EXPECT_EQ(right->getFrameRect(), URect(200 - after, 0, 200, 20)) << "the right edge stays";

    IPtr<ULabel> centred = IPtr<ULabel>::adopt(
        new ULabel(URect(10, 0, 110, 20), ConstString("Mid"), UView::kVisible, ULabel::kAutoWidth, 0));
    // An alignment of 0 means centred, so the spare width is split in two. A width of 30 leaves
    // 70, which puts the frame from 45 to 75. An odd remainder is rounded down, so a width of 31
    // starts at 10 + 34 = 44.
    const int32_t width = textWidth(*centred, u"Mid");
    ASSERT_LT(width, 100);
    EXPECT_EQ(centred->getFrameRect(), URect(10 + (100 - width) / 2, 0, 10 + (100 - width) / 2 + width, 20));
}

// Setting the same text again must cause neither a redraw nor a new fit. A change of size asks for
// a redraw only when it moves the text within the frame.
TEST_F(LabelTest, SameTextChangesNothingAndOnlyDependentSizesRedraw)
{
    IPtr<CountingLabel> label = IPtr<CountingLabel>::adopt(
        new CountingLabel(URect(0, 0, 50, 20), ConstString("Same"), UView::kVisible, ULabel::kAutoWidth));
    const URect frame = label->getFrameRect();
    label->redraws = 0;
    label->setName(ConstString("Same"));
    EXPECT_EQ(label->redraws, 0);
    EXPECT_EQ(label->getFrameRect(), frame);

    struct Case
    {
        uint32_t alignment;
        URect frame;
        bool redrawn;
    };
    // Each label starts at 60 by 20. Without a left flag the text moves with the width, and
    // without a top flag it moves with the height. So kAlignTop alone redraws when the width goes
    // to 80, kAlignLeft alone redraws when the height goes to 40, and the two together never do.
    const Case cases[] = {
        {ULabel::kAlignTopLeft, URect(0, 0, 80, 40), false},
        {0, URect(0, 0, 80, 20), true},
        {ULabel::kAlignRight | ULabel::kAlignTop, URect(0, 0, 80, 20), true},
        {ULabel::kAlignTop, URect(0, 0, 80, 20), true},
        {ULabel::kAlignLeft, URect(0, 0, 60, 40), true},
        {ULabel::kAlignLeft | ULabel::kAlignBottom, URect(0, 0, 60, 40), true},
        {ULabel::kAlignLeft | ULabel::kAlignTop, URect(0, 0, 60, 40), false},
    };
    for (const Case& c : cases) {
        IPtr<CountingLabel> sized = IPtr<CountingLabel>::adopt(
            new CountingLabel(URect(0, 0, 60, 20), ConstString("Text"), UView::kVisible, ULabel::kKeepFrame, c.alignment));
        sized->setFrame(c.frame, false);
        EXPECT_EQ(sized->redraws > 0, c.redrawn) << "alignment " << c.alignment;
    }
}

TEST_F(LabelTest, DrawsRightAlignedTextAtTheRightEdge)
{
    // The label covers the whole window, so text drawn from the wrong edge would show up in the
    // left half.
    UWindow* window = showRedLabel(URect(0, 0, 200, 40), ULabel::kAlignRight | ULabel::kAlignTop, 200, 40);
    ASSERT_NE(window, nullptr);
    int32_t left = 0, right = 0;
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 200; ++x)
            if (pixel(window, x, y) != 0xFFFFFFu)
                ++(x < 100 ? left : right);
    EXPECT_EQ(left, 0);
    EXPECT_GT(right, 10);
    window->release();
}

using BlinkingLabelTest = controllertest::ScriptedControllerTest;

// The phase is the tick count modulo the period of 500. At 1000 and 1250 the remainders are 0 and
// 250 and the label is hidden, at 1251 and 1499 they are 251 and 499 and it is shown, and 1500
// starts the next period hidden.
TEST_F(BlinkingLabelTest, HiddenForTheFirstHalfOfEachPeriodAndShownWhenStopped)
{
    IPtr<UBlinkingLabel> label = IPtr<UBlinkingLabel>::adopt(
        new UBlinkingLabel(URect(0, 0, 50, 20), ConstString("Rec"), UView::kVisible, ULabel::kKeepFrame));
    EXPECT_EQ(label->getBlinkPeriod(), 500u);
    label->setBlinking(true);
    FMessage idle("Idle");
    struct Case
    {
        uint32_t ticks;
        bool shown;
    };
    for (const Case& c : {Case{1000, false}, Case{1250, false}, Case{1251, true}, Case{1499, true}, Case{1500, false}}) {
        // The scripted loop supplies the time, and the label acts on it when it receives an Idle
        // message.
        loop().now = c.ticks;
        EXPECT_EQ(label->notify(&idle), 1);
        EXPECT_EQ(label->isVisible(), c.shown) << c.ticks;
    }
    // Puts the label into its hidden phase first, since a label that happened to be visible would
    // prove nothing. Stopping has to show it directly, with no further Idle message.
    loop().now = 1000;
    label->notify(&idle);
    ASSERT_FALSE(label->isVisible());
    label->setBlinking(false);
    EXPECT_TRUE(label->isVisible()) << "switching blinking off shows it";
}

} // namespace
} // namespace vorn
