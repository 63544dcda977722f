// Tests of the text display: the field beside the title, text and unit by value state, the
// default colour, tooltips, redraws after size changes, clicks and text input, and the field's
// pixels.
#include "gui/controls/utextdisplay.h"

#include "collect/fmessage.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using controltest::ControlTest;
using controltest::EditRecorder;

std::u16string textOf(const UTextDisplay& display)
{
    String text;
    display.getText(text);
    return std::u16string(text.text16());
}

// Counts the invalidations of a display.
class CountingDisplay : public UTextDisplay
{
public:
    using UTextDisplay::UTextDisplay;
    bool invalidRect(const URect& rect) override
    {
        ++invalidations;
        return UTextDisplay::invalidRect(rect);
    }
    int invalidations = 0;
};

using TextDisplayTest = ControlTest;

TEST_F(TextDisplayTest, TitledFieldIsLeftAlignedAndAHundredWide)
{
    auto display = IPtr<UTextDisplay>::adopt(new UTextDisplay(URect(0, 0, 200, 20), 0, nullptr, ConstString("Gain"), -1));
    EXPECT_EQ(display->getSizeRect(), URect(0, 0, 100, 20));
    EXPECT_EQ(display->getAlignment(), UTextDisplay::kAlignLeft);
    auto narrow = IPtr<UTextDisplay>::adopt(new UTextDisplay(URect(0, 0, 80, 20), 0, nullptr, ConstString("Gain"), -1));
    EXPECT_EQ(narrow->getSizeRect(), URect(0, 0, 60, 20));
    auto right = IPtr<UTextDisplay>::adopt(
        new UTextDisplay(URect(0, 0, 200, 20), UTextDisplay::kTitleRight, nullptr, ConstString("Gain"), -1));
    EXPECT_EQ(right->getSizeRect(), URect(100, 0, 200, 20));
    auto untitled = IPtr<UTextDisplay>::adopt(
        new UTextDisplay(URect(0, 0, 200, 20), UTextDisplay::kBorder, nullptr, ConstString(""), -1));
    EXPECT_EQ(untitled->getSizeRect(), URect(2, 2, 198, 18));
    EXPECT_EQ(untitled->getAlignment(), 0);
    EXPECT_EQ(untitled->getValueWidth(), -1);
}

TEST_F(TextDisplayTest, SizeDisplayFieldFollowsTheFrameWidth)
{
    auto display = IPtr<UTextDisplay>::adopt(
        new UTextDisplay(URect(0, 0, 200, 20), UTextDisplay::kSizeDisplay, nullptr, ConstString("Gain"), -1));
    const int32_t width = display->getValueWidth();
    EXPECT_EQ(width, 200 - display->getTitleWidth() - UTextDisplay::kTitleGap);
    display->setFrame(URect(0, 0, 250, 20), false);
    EXPECT_EQ(display->getValueWidth(), width + 50);
    EXPECT_EQ(display->getSizeRect().getWidth(), width + 50);
}

TEST_F(TextDisplayTest, HideInactiveDropsTextAndUnit)
{
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    value->setValue(42);
    auto display = IPtr<UTextDisplay>::adopt(
        new UTextDisplay(URect(0, 0, 100, 20), UTextDisplay::kHideInactive, value, ConstString(""), -1));
    display->setUnit(ConstString("dB"));
    EXPECT_EQ(textOf(*display), u"42");
    value->enable(false);
    EXPECT_EQ(textOf(*display), u"");
}

TEST_F(TextDisplayTest, WithoutAValueItShowsAPlainText)
{
    auto display = IPtr<UTextDisplay>::adopt(new UTextDisplay(URect(0, 0, 100, 20), 0, nullptr, ConstString(""), -1));
    ASSERT_TRUE(display->getValue()->isTypeOf("UStringValue"));
    display->setText(ConstString("hello"));
    EXPECT_EQ(textOf(*display), u"hello");
    display->getValue()->enable(false);
    display->setText(ConstString("other"));
    EXPECT_EQ(textOf(*display), u"hello");
}

TEST_F(TextDisplayTest, SetTextParsesIntoTheValueAsAnEdit)
{
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    auto recorder = IPtr<EditRecorder>::adopt(new EditRecorder());
    value->setController(recorder, 3, false);
    auto display = IPtr<UTextDisplay>::adopt(new UTextDisplay(URect(0, 0, 100, 20), 0, value, ConstString(""), -1));
    display->setText(ConstString("17"));
    EXPECT_EQ(value->getInt(), 17);
    EXPECT_EQ(recorder->edits, (std::vector<int32_t>{17}));
    value->setController(nullptr, 0, false);
}

TEST_F(TextDisplayTest, ShowDefaultColoursTheTextExactlyAtTheDefault)
{
    auto value = IPtr<UIntDefValue>::adopt(new UIntDefValue(0, 10, 5));
    auto display = IPtr<UTextDisplay>::adopt(
        new UTextDisplay(URect(0, 0, 100, 20), UTextDisplay::kShowDefault, value, ConstString(""), -1));
    value->setValue(5);
    const UColor atDefault = display->getTextFont().color;
    value->setValue(6);
    const UColor elsewhere = display->getTextFont().color;
    EXPECT_EQ(atDefault.getRGB(), 0xFFFFFFu);
    EXPECT_NE(elsewhere.getRGB(), atDefault.getRGB());
}

TEST_F(TextDisplayTest, AutoTooltipShowsTheValueText)
{
    auto value = IPtr<UStringValue>::adopt(new UStringValue(u"Bass"));
    auto display = IPtr<UTextDisplay>::adopt(
        new UTextDisplay(URect(0, 0, 100, 20), UTextDisplay::kAutoTooltip, value, ConstString(""), -1));
    EXPECT_TRUE(display->hasTooltip());
    String tip;
    display->getTooltip(tip, UPoint(1, 1));
    EXPECT_EQ(std::u16string(tip.text16()), u"Bass");
    display->setTooltip(ConstString("Track"));
    display->getTooltip(tip, UPoint(1, 1));
    EXPECT_EQ(std::u16string(tip.text16()), u"Bass - Track");
}

TEST_F(TextDisplayTest, CentredTextRedrawsOnEverySizeChangeLeftOnlyOnHeight)
{
    CountingDisplay* centred = new CountingDisplay(URect(10, 10, 110, 30), 0, nullptr, ConstString(""), -1);
    CountingDisplay* left = new CountingDisplay(URect(10, 40, 110, 60), 0, nullptr, ConstString(""), -1);
    left->setAlignment(UTextDisplay::kAlignLeft);
    show(centred);
    show(left);
    centred->invalidations = left->invalidations = 0;
    centred->setFrame(URect(10, 10, 130, 30), false);
    left->setFrame(URect(10, 40, 130, 60), false);
    EXPECT_GT(centred->invalidations, 0);
    EXPECT_EQ(left->invalidations, 0);
    left->setFrame(URect(10, 40, 130, 70), false);
    EXPECT_GT(left->invalidations, 0);
}

TEST_F(TextDisplayTest, ClickAsksTheControllerAndWheelIsNotTaken)
{
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    auto recorder = IPtr<EditRecorder>::adopt(new EditRecorder());
    UTextDisplay* display = new UTextDisplay(URect(10, 10, 110, 30), 0, value, ConstString(""), -1);
    show(display);
    EXPECT_FALSE(display->mouseDown(UPoint(5, 5)));
    value->setController(recorder, 9, false);
    EXPECT_TRUE(display->mouseDown(UPoint(5, 5)));
    recorder->answer = 0;
    EXPECT_FALSE(display->mouseDown(UPoint(5, 5)));
    EXPECT_EQ(recorder->messages, (std::vector<std::string>{"TD Mouse Down", "TD Mouse Down"}));
    FMessage wheel("Wheel");
    wheel.setInt("Distance", 1);
    EXPECT_EQ(display->notify(&wheel), 0);
    EXPECT_EQ(value->getInt(), 0);
    value->setController(nullptr, 0, false);
}

TEST_F(TextDisplayTest, FieldIsFilledWithItsBrushUnlessTransparent)
{
    UTextDisplay* filled = new UTextDisplay(URect(10, 10, 110, 30), 0, nullptr, ConstString(""), -1);
    filled->setBackgroundBrush(UBrush(UColor(0x00FF00u)));
    UTextDisplay* clear = new UTextDisplay(URect(10, 40, 110, 60), UTextDisplay::kTransparent, nullptr, ConstString(""), -1);
    clear->setBackgroundBrush(UBrush(UColor(0x00FF00u)));
    show(filled);
    show(clear);
    window_->redraw();
    OsSurface& surface = window_->getNativeWindow()->surface();
    EXPECT_EQ(surface.pixelAt(12, 12) & 0xFFFFFFu, 0x00FF00u);
    EXPECT_NE(surface.pixelAt(12, 42) & 0xFFFFFFu, 0x00FF00u);
}

} // namespace
} // namespace vorn
