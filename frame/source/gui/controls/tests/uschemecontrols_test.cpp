// Tests of the standard controls the base and system schemes make: push button, check box, radio
// button and scroll bar.
#include "gui/skin/uscheme.h"

#include "gui/controls/ucontrol.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

namespace vorn {

namespace {

// Seven cases cover both schemes. A check box and a radio button differ by scheme, while the
// scroll bar has the same class in both.
TEST(USchemeControls, KindsZeroToFourAreButtonCheckBoxRadioButtonAndScrollBar)
{
    IPtr<UScheme> plain = IPtr<UScheme>::adopt(new UScheme);
    IPtr<UScheme> system = IPtr<UScheme>::adopt(new USystemScheme);
    plain->initDefaultFonts();
    system->initDefaultFonts();
    const struct
    {
        // Borrowed pointer: the two smart pointers above own the schemes and outlive the table.
        UScheme* scheme;
        int32_t kind;
        const char* className;
    } cases[] = {{plain, UScheme::kTextButtonControl, "UTextButton"},
                 {plain, UScheme::kCheckBoxControl, "UCustomCheckBox"},
                 {plain, UScheme::kRadioButtonControl, "UCustomRadioButton"},
                 {plain, UScheme::kScrollBarControl, "UScrollBar"},
                 {system, UScheme::kCheckBoxControl, "UPlatformCheckBox"},
                 {system, UScheme::kRadioButtonControl, "UPlatformRadioButton"},
                 {system, UScheme::kScrollBarControl, "UScrollBar"}};
    for (const auto& c : cases) {
        UScheme* scheme = c.scheme;
        // The value is new for each case, so the pointer comparison below cannot match one left
        // over from an earlier case.
        auto* value = new UIntValue(0, 1);
        UControl* control = scheme->createControl(c.kind, URect(0, 0, 100, 40), 0, value, u"Title");
        // A null control ends the whole test here, because the next lines call through the
        // pointer.
        ASSERT_NE(control, nullptr) << c.kind;
        EXPECT_STREQ(control->className(), c.className);
        EXPECT_EQ(control->getValue(), value) << "the control works on the given value";
        // The control goes first. The test's own reference keeps the value alive until the control
        // is done with it.
        control->release();
        value->release();
    }
}

TEST(USchemeControls, ButtonCarriesTheTitleAndBarsWithoutValueMakeTheirOwn)
{
    IPtr<UScheme> scheme = IPtr<UScheme>::adopt(new UScheme);
    scheme->initDefaultFonts();
    UControl* button = scheme->createControl(UScheme::kTextButtonControl, URect(0, 0, 100, 40), 0, nullptr, u"Apply");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(String(button->getName()).compare(ConstString("Apply")), 0);
    button->release();
    UControl* bar = scheme->createControl(UScheme::kScrollBarControl, URect(0, 0, 100, 40), 1, nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    // No value was passed in, so whatever the bar returns here it made itself.
    EXPECT_TRUE(bar->getValue()->isTypeOf("UScrollValue"));
    // The style given to the scheme must reach the bar unchanged; 1 makes it vertical.
    EXPECT_EQ(bar->getStyle(), 1u);
    bar->release();
}

} // namespace

} // namespace vorn
