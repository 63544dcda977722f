// Tests of the push button, check box and radio button on their native buttons: clicks, keys,
// the default-button look, the shortcut key and fitting the title.
#include "gui/controls/uplatformcheckbox.h"
#include "gui/controls/utextbutton.h"

#include "collect/fmessage.h"
#include "gui/os/win/msbutton.h"
#include "gui/os/win/tests/nativecontroltesting.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"

#include <gtest/gtest.h>

namespace vorn {

namespace {

using nativetest::NativeControlTest;

// Expected sizes are taken from the metrics of the scheme in force, so the tests hold for whatever
// sizes it sets.
UScheme* scheme()
{
    return UDelegatingScheme::getCurrent(UDelegatingScheme::getDefaultScheme());
}

// The casts are unchecked, so the control must be one whose native side is an MsButton. A null
// platform control stays null through them, which lets callers test the result.
MsButton* buttonOf(UPlatformControl* control)
{
    return static_cast<MsButton*>(static_cast<MsControl*>(control->getPlatformControl()));
}

class ButtonTest : public NativeControlTest
{
protected:
    // The control joins the window, which holds it.
    template <class Control>
    Control* place(Control* control)
    {
        // Makes the value immediate so that a click or key shows in it at once. This also works
        // for controls made with a null value, because they then have a value of their own.
        control->getValue()->setImmediate(true);
        window->addView(control);
        return control;
    }
    static Point centreOf(UView* view)
    {
        // The frame is in the parent's coordinates, which suit clickAt because the controls here
        // are direct children of the window. Halves round down: 20..45 gives 32.
        const URect& frame = view->getFrameRect();
        return Point((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
    }
};

TEST_F(ButtonTest, ClickOnTheTextButtonSetsItsValueToOne)
{
    auto* value = new UIntValue(0, 1);
    auto* button = place(new UTextButton(URect(20, 20, 120, 45), value, ConstString("OK"), 0));
    // The button keeps its own reference, so the test can drop the one from new and still read the
    // value through the plain pointer while the button lives.
    value->release();
    ASSERT_NE(buttonOf(button), nullptr);
    EXPECT_TRUE(buttonOf(button)->isTypeOf("MsTextButton"));
    clickAt(centreOf(button));
    EXPECT_EQ(value->getInt(), 1);
    EXPECT_TRUE(button->hasFocus()) << "a button that takes the focus gets it from the click";
}

TEST_F(ButtonTest, ReturnAndEnterPressTheButtonOtherKeysDoNot)
{
    // The maximum is 7, not 1, to show that a key press sets the value's maximum.
    auto* value = new UIntValue(0, 7);
    // This button never joins the window, so keyDown is tested on the control itself without a
    // native button taking part.
    IPtr<UTextButton> button = IPtr<UTextButton>::adopt(new UTextButton(URect(0, 0, 80, 20), value, ConstString("Go"), 0));
    value->release();
    EXPECT_FALSE(button->keyDown(UKeyCode(u'A', 0, 0)));
    EXPECT_EQ(value->getInt(), 0);
    for (uint8_t type : {UKeyType::kReturn, UKeyType::kEnter}) {
        // Resetting to 0 makes each of the two keys prove itself, since the first leaves the value
        // at 7.
        value->setInt(0);
        EXPECT_TRUE(button->keyDown(UKeyCode(0, type, 0)));
        EXPECT_EQ(value->getInt(), 7) << int(type);
    }
}

TEST_F(ButtonTest, DefaultLookReachesTheNativeButtonAtOnce)
{
    auto* button = place(new UTextButton(URect(20, 20, 120, 45), nullptr, ConstString("OK"), 0));
    // The native style is read directly after each change, with no redraw or idle pass between,
    // because the look has to be passed on within setDefaultLook.
    EXPECT_FALSE(buttonOf(button)->isDefaultStyle());
    button->setDefaultLook(true);
    EXPECT_TRUE(button->hasDefaultLook());
    EXPECT_TRUE(buttonOf(button)->isDefaultStyle());
    button->setDefaultLook(false);
    EXPECT_FALSE(buttonOf(button)->isDefaultStyle());
}

TEST_F(ButtonTest, TheDialogFocusMarkIsTheDefaultLook)
{
    auto* button = place(new UTextButton(URect(20, 20, 120, 45), nullptr, ConstString("OK"), 0));
    EXPECT_TRUE(button->acceptsDialogFocus());
    EXPECT_FALSE(button->hasDialogFocus());
    // The focus mark has no state of its own to draw: setting it must turn on the default look and
    // reach the native button, and clearing it must undo that.
    button->setDialogFocus(true);
    EXPECT_TRUE(button->hasDialogFocus());
    EXPECT_TRUE(button->hasDefaultLook());
    EXPECT_TRUE(buttonOf(button)->isDefaultStyle());
    button->setDialogFocus(false);
    EXPECT_FALSE(button->hasDialogFocus());
    EXPECT_FALSE(buttonOf(button)->isDefaultStyle());
}

TEST_F(ButtonTest, ShortcutKeyIsKeptAndWheelIsNotHandled)
{
    IPtr<UTextButton> button = IPtr<UTextButton>::adopt(new UTextButton(URect(0, 0, 80, 20), nullptr, ConstString("Go"), 0));
    // The key is an output argument. It starts as X so that the test can see whether a failed
    // lookup writes to it.
    UKeyCode key(u'X', 0, 0);
    EXPECT_FALSE(button->getShortcutKey(key));
    EXPECT_EQ(key.character, u'X') << "untouched without a shortcut";
    ASSERT_TRUE(button->setShortcutKey(UKeyCode(u'G', 0, 4)));
    ASSERT_TRUE(button->getShortcutKey(key));
    EXPECT_EQ(key, UKeyCode(u'G', 0, 4));
    FMessage wheel("Wheel");
    wheel.setInt("Axis", 1);
    wheel.setFloat("Distance", 1.0);
    // A result of 0 means the message was not handled, which leaves the wheel to others.
    EXPECT_EQ(button->notify(&wheel), 0);
    EXPECT_TRUE(button->wantsFocus());
}

TEST_F(ButtonTest, ButtonMadeWithAnEmptyFrameFitsItsTitle)
{
    // An empty frame asks the constructor to choose the size itself.
    IPtr<UTextButton> button =
        IPtr<UTextButton>::adopt(new UTextButton(URect(), nullptr, ConstString("A rather long button title"), 0));
    URect measured(0, 0, 0, 0);
    ASSERT_TRUE(measureButtonTitle(button.get(), measured));
    // The title's measured width counts only when it exceeds the scheme's button width, which is
    // the minimum. The height comes from the scheme alone, whatever the title measures.
    const int32_t width = std::max(measured.getWidth(), scheme()->getMetric(UScheme::kButtonWidth));
    EXPECT_EQ(button->getWidth(), width);
    EXPECT_EQ(button->getHeight(), scheme()->getMetric(UScheme::kButtonHeight));
}

TEST_F(ButtonTest, FittingKeepsTheEdgeTheButtonIsAttachedTo)
{
    struct Case
    {
        uint16_t attach;
        const char* keeps;
    };
    // The frame starts as 100..400. One attached side keeps its edge, while none or both keep the
    // centre, where left + right is 500.
    const Case cases[] = {{UView::kAttachLeft, "left"}, {UView::kAttachRight, "right"}, {0, "centre"},
                          {UView::kAttachLeft | UView::kAttachRight, "centre"}};
    for (const Case& c : cases) {
        IPtr<UTextButton> button = IPtr<UTextButton>::adopt(
            new UTextButton(URect(100, 10, 400, 40), nullptr, ConstString("A rather long button title"), 0));
        button->setAttachment(c.attach);
        button->sizeToFit();
        const URect& frame = button->getFrameRect();
        // The button has to become narrower than its original 300, since at the same width both
        // edges and the centre would be kept without any choice being made.
        ASSERT_LT(frame.getWidth(), 300);
        // The strings are compared as std::string because == on two const char pointers would
        // compare addresses.
        if (std::string(c.keeps) == "left")
            EXPECT_EQ(frame.left, 100);
        else if (std::string(c.keeps) == "right")
            EXPECT_EQ(frame.right, 400);
        else
            EXPECT_NEAR(frame.left + frame.right, 500, 1) << c.attach;
        EXPECT_EQ(frame.top, 10);
    }
}

TEST_F(ButtonTest, CheckBoxClickTogglesBetweenMinimumAndMaximum)
{
    // With a maximum of 3 the test can tell "set to the maximum" from "set to 1".
    auto* value = new UIntValue(0, 3);
    auto* box = place(new UPlatformCheckBox(URect(20, 60, 200, 80), value, ConstString("Loop")));
    value->release();
    ASSERT_NE(buttonOf(box), nullptr);
    EXPECT_TRUE(buttonOf(box)->isTypeOf("MsCheckBox"));
    // The width of a check box follows its title, so the click is aimed from the actual left edge,
    // 6 pixels in, at half the height of 60..80.
    const Point where(box->getFrameRect().left + 6, 70);
    clickAt(where);
    EXPECT_EQ(value->getInt(), 3);
    EXPECT_TRUE(buttonOf(box)->isChecked());
    clickAt(where);
    EXPECT_EQ(value->getInt(), 0);
    EXPECT_FALSE(buttonOf(box)->isChecked());
}

TEST_F(ButtonTest, CheckBoxLeavesTheSpaceKeyToTheNativeBoxOutsideModalDialogs)
{
    auto* box = place(new UPlatformCheckBox(URect(20, 60, 200, 80), nullptr, ConstString("Loop")));
    // Returning false with the value unchanged leaves the key to the native box. If both handled
    // it, two toggles would cancel out and the value would end where it began.
    EXPECT_FALSE(box->keyDown(UKeyCode(u' ', UKeyType::kSpace, 0)));
    EXPECT_EQ(box->getValue()->getInt(), 0);
    // The typed key goes to the focused native control, so the box needs the focus first.
    box->takeFocus();
    typeKey(0x20, U' ');
    EXPECT_EQ(box->getValue()->getInt(), 1) << "the native box toggles on the space bar";
}

TEST_F(ButtonTest, RadioButtonClickAndSpaceSetTheMaximum)
{
    // The range 0..2 separates the two ways in: the native click sets 1, while the space key,
    // handled by the control itself, sets the maximum of 2. That key is taken here, unlike in the
    // check box.
    auto* value = new UIntValue(0, 2);
    auto* radio = place(new UPlatformRadioButton(URect(20, 90, 200, 110), value, ConstString("Mono")));
    value->release();
    EXPECT_EQ(radio->getStyle(), UPlatformRadioButton::kRadioStyle);
    ASSERT_TRUE(buttonOf(radio)->isTypeOf("MsRadioButton"));
    clickAt(Point(radio->getFrameRect().left + 6, 100));
    EXPECT_EQ(value->getInt(), 1) << "the native radio button clicks with 1";
    EXPECT_TRUE(buttonOf(radio)->isChecked());
    EXPECT_TRUE(radio->keyDown(UKeyCode(u' ', UKeyType::kSpace, 0)));
    EXPECT_EQ(value->getInt(), 2);
}

TEST_F(ButtonTest, CheckBoxGrowsToTheRightWithALongerTitleAndAnEmptyTitleKeepsItsSize)
{
    IPtr<UPlatformCheckBox> box =
        IPtr<UPlatformCheckBox>::adopt(new UPlatformCheckBox(URect(50, 0, 60, 20), nullptr, ConstString("A")));
    // The given frame is just 10 wide. The width is read after construction, so the later
    // comparison is between two fitted titles.
    const int32_t narrow = box->getWidth();
    EXPECT_EQ(box->getFrameRect().left, 50);
    box->setName(ConstString("A much longer title"));
    EXPECT_EQ(box->getFrameRect().left, 50);
    EXPECT_GT(box->getWidth(), narrow);
    // With no title there is nothing to fit, so the frame stays exactly as given, even at this
    // width.
    IPtr<UPlatformCheckBox> untitled =
        IPtr<UPlatformCheckBox>::adopt(new UPlatformCheckBox(URect(50, 0, 60, 20), nullptr, ConstString("")));
    EXPECT_TRUE(untitled->getFrameRect().equals(Rect(50, 0, 60, 20)));
}

TEST_F(ButtonTest, RadioButtonAttachedToBothSidesKeepsItsCentre)
{
    IPtr<UPlatformRadioButton> radio =
        IPtr<UPlatformRadioButton>::adopt(new UPlatformRadioButton(URect(100, 0, 400, 20), nullptr, ConstString("")));
    // The attachment must be set before the name, because setName is what refits the frame and it
    // uses the attachment to choose the fixed point.
    radio->setAttachment(UView::kAttachLeft | UView::kAttachRight);
    radio->setName(ConstString("Stereo"));
    const URect& frame = radio->getFrameRect();
    EXPECT_LT(frame.getWidth(), 300);
    // left + right is twice the centre. One unit of tolerance is needed for an odd width: 151 wide
    // gives 174..325 or 175..326, with sums of 499 and 501.
    EXPECT_NEAR(frame.left + frame.right, 500, 1);
}

} // namespace

} // namespace vorn
