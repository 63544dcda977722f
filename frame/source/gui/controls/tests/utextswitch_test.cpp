// Tests of the text switch: its title drawn in its colour or the disabled one, sizing to the
// title by the attach bits, a new title with "autowidth", and the in-place rename.
#include "gui/controls/utextswitch.h"

#include "collect/fmessage.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/controls/utextedit.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"

#include <gtest/gtest.h>

namespace vorn {

namespace {

using controltest::ControlTest;

class TextSwitchTest : public ControlTest
{
protected:
    // Pixels of the colour (0xRRGGBB) inside the view's frame in the window.
    int32_t countColour(UView* view, uint32_t rgb)
    {
        controller().flushDeferred();
        window_->invalidate();
        window_->redraw();
        const URect& frame = view->getFrameRect();
        int32_t count = 0;
        for (int32_t y = frame.top; y < frame.bottom; ++y)
            for (int32_t x = frame.left; x < frame.right; ++x)
                if ((window_->getNativeWindow()->surface().pixelAt(x, y) & 0xFFFFFFu) == rgb)
                    ++count;
        return count;
    }
};

} // namespace

TEST_F(TextSwitchTest, TheTitleIsDrawnInItsFontsColourAndInTheDisabledColourWhenDisabled)
{
    IPtr<UIntValue> value = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    auto* text = new UTextSwitch(URect(10, 10, 110, 40), nullptr, ConstString("Record"), USwitchBase::kPush,
                                 value.get());
    UFont font(text->getTextFont());
    font.setColor(UColor(0xFF0000u));
    font.size = 16;
    text->setTextFont(font);
    show(text);
    EXPECT_GT(countColour(text, 0xFF0000u), 10) << "the title in red";
    value->enable(false);
    EXPECT_EQ(countColour(text, 0xFF0000u), 0) << "disabled: the scheme's colour 21";

    auto* hidden = new UTextSwitch(URect(10, 50, 110, 80), nullptr, ConstString("Hidden"),
                                   USwitchBase::kPush | USwitchBase::kHideInactive, value.get());
    hidden->setTextFont(font);
    show(hidden);
    value->enable(true);
    EXPECT_GT(countColour(hidden, 0xFF0000u), 10);
}

TEST_F(TextSwitchTest, SizingToTheTitleKeepsTheAttachedEdgeOrTheCentre)
{
    struct Case
    {
        uint16_t attach;
        int32_t justification;
        const char* what;
    };
    const Case cases[] = {
        {UView::kAttachLeft, 0, "left edge"},
        {UView::kAttachRight, 0, "right edge"},
        {0, 0, "centre"},
        {UView::kAttachLeft | UView::kAttachRight, UTextSwitch::kJustifyLeft, "centre, justified"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IPtr<UTextSwitch> text = IPtr<UTextSwitch>::adopt(
            new UTextSwitch(URect(100, 0, 110, 20), nullptr, ConstString("A longer title"), USwitchBase::kPush));
        text->setAttachment(c.attach);
        text->setJustification(c.justification);
        const int32_t width = text->getTitleWidth() + (c.justification == 0 ? 25 : 10);
        text->sizeToFit();
        const URect& frame = text->getFrameRect();
        EXPECT_EQ(frame.getWidth(), width);
        if (c.attach == UView::kAttachLeft)
            EXPECT_EQ(frame.left, 100);
        else if (c.attach == UView::kAttachRight)
            EXPECT_EQ(frame.right, 110);
        else
            EXPECT_EQ(frame.left, (210 - width) / 2);
        text->sizeToFit();
        EXPECT_EQ(text->getFrameRect().getWidth(), width) << "a wide enough frame stays";
    }
}

TEST_F(TextSwitchTest, AutoWidthFollowsANewTitleAndTheTitleWidthComesFromTheFont)
{
    IPtr<UTextSwitch> text = IPtr<UTextSwitch>::adopt(new UTextSwitch(
        URect(0, 0, 300, 20), nullptr, ConstString("Go"), USwitchBase::kPush | USwitchBase::kAutoWidth));
    EXPECT_EQ(text->getTitleWidth(), getStringWidthWithFont(text->getTextFont(), u"Go"));
    text->setName(ConstString("Stop recording"));
    EXPECT_TRUE(text->hasStyle(USwitchBase::kRespectWidth));
    EXPECT_EQ(text->getFrameRect().getWidth(), text->getTitleWidth() + 25) << "shrinks too with autowidth";
    EXPECT_STREQ(text->getName().text8(), "Stop recording");
}

TEST_F(TextSwitchTest, ADoubleClickOnAnEditSwitchRenamesItInPlace)
{
    IPtr<UIntValue> value = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    auto* text = new UTextSwitch(URect(10, 10, 110, 30), nullptr, ConstString("Take 1"),
                                 USwitchBase::kOnOff | UTextSwitch::kEdit, value.get());
    show(text);
    // The double-click wait asks the loop where the pointer is.
    loop().mouse = toScreen(text, UPoint(20, 10));
    press(text, UPoint(20, 10), {button(false), button(true)});
    ASSERT_NE(text->getEditControl(), nullptr) << "a double click opens the editor";
    EXPECT_EQ(text->getEditControl()->getParent(), text);
    EXPECT_EQ(value->getInt(), 0) << "the double click is no switch press";

    text->getTextValue()->setString(ConstString("Take 2"));
    FMessage remove("Remove EditControl");
    EXPECT_EQ(text->notify(&remove), 1);
    EXPECT_EQ(text->getEditControl(), nullptr);
    EXPECT_EQ(text->countSubViews(), 0);
    EXPECT_STREQ(text->getName().text8(), "Take 2");
}

} // namespace vorn
