// Tests of the native controls' wrappers and buttons: which wrapper a control gets, its child
// window, clicks of push buttons, check boxes and radio buttons by mouse and space bar, the
// check mark's pixels, frames, visibility, focus and the progress bar.
#include "gui/os/win/msbutton.h"

#include "gui/app/udesktop.h"
#include "gui/controls/uplatformcheckbox.h"
#include "gui/os/win/msprogressbar.h"
#include "gui/os/win/msscrollbar.h"
#include "gui/os/win/tests/nativecontroltesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace vorn {

namespace {

using nativetest::NamedControl;
using nativetest::NativeControlTest;

// Virtual key code of the space bar. It equals the character code of a space, yet injectKey gets
// the two separately: the key here and U' ' as the character of the press.
constexpr uint8_t kSpace = 0x20;

// A value whose normalised position is the one given, as a value with a broken range may answer.
class FixedNormalValue : public UIntValue
{
public:
    // The range 0 to 8 only serves the base class, so that setInt still works and announces
    // changes. The normalised answer ignores it and stays what the test gave.
    explicit FixedNormalValue(float normal) : UIntValue(0, 8), normal_(normal) {}
    float getNormalized() override { return normal_; }

private:
    float normal_;
};

// Dark pixels inside the check box's mark (its border left out).
int32_t darkPixelsInMark(OsWindow* native)
{
    // The surface is read directly, so whatever painting is pending has to be done first, or the
    // count would describe the state before the last change.
    native->update();
    const int32_t height = native->clientRect().getHeight();
    // The mark is a square of 13 pixels centred in the height. A box 25 high has it at (25 - 13) /
    // 2 = 6, so rows 6 to 18 and columns 0 to 12.
    const int32_t top = (height - 13) / 2;
    int32_t dark = 0;
    // Leaving out the border line on each side gives 11 by 11, so 121 pixels at most. The mask
    // drops the top byte, and only pure black counts, so shades of grey in the box do not.
    for (int32_t y = top + 1; y < top + 12; ++y)
        for (int32_t x = 1; x < 12; ++x)
            if ((native->surface().pixelAt(x, y) & 0xFFFFFFu) == 0)
                ++dark;
    return dark;
}

// Runs the same checks for each of the five classes that have a wrapper. Each control is removed
// and released before the next one is added, as they all use the same frame.
TEST_F(NativeControlTest, EachControlClassGetsItsWrapperInAChildWindow)
{
    struct Case
    {
        const char* frameworkClass;
        const char* wrapperClass;
    };
    const Case cases[] = {
        {"UTextButton", "MsTextButton"},         {"UPlatformCheckBox", "MsCheckBox"},
        {"UPlatformRadioButton", "MsRadioButton"}, {"UScrollBar", "MsScrollBar"},
        {"UPlatformProgressBar", "MsProgressBar"},
    };
    for (const Case& c : cases) {
        NamedControl* control = add(c.frameworkClass, URect(10, 20, 110, 45), new UIntValue(0, 1));
        auto* wrapper = control->wrapper<MsControl>();
        ASSERT_NE(wrapper, nullptr) << c.frameworkClass;
        EXPECT_STREQ(wrapper->className(), c.wrapperClass);
        EXPECT_TRUE(wrapper->isTypeOf("MsControl", true));
        EXPECT_TRUE(wrapper->isTypeOf("CmObject", true));
        // The child sits directly in the window's own native window, with the control's frame as
        // its rectangle. Its user data points back to the wrapper, which links a native window to
        // its object.
        OsWindow* native = wrapper->getNativeWindow();
        ASSERT_NE(native, nullptr);
        EXPECT_EQ(native->parent(), window->getNativeWindow());
        EXPECT_EQ(native->clientRect(), Rect(10, 20, 110, 45));
        EXPECT_TRUE(native->isVisible());
        EXPECT_EQ(native->userData(), wrapper);
        EXPECT_EQ(native->title(), "Title");
        window->removeView(control);
        control->release();
    }
}

// A wrapper needs both a known class and a window to put the child into. The first control lacks
// the class, the second lacks the window, and a null control gets a null answer too.
TEST_F(NativeControlTest, OtherClassesAndControlsOutsideAWindowGetNoWrapper)
{
    NamedControl* plain = add("UPlatformControl", URect(10, 20, 110, 45), new UIntValue(0, 1));
    EXPECT_EQ(plain->getPlatformControl(), nullptr);
    // This control is never added to a view, so the test holds its only reference and has to
    // release it itself.
    auto* loose = new NamedControl("UTextButton", URect(0, 0, 10, 10), ConstString("x"), nullptr, 0);
    EXPECT_EQ(MsControl::createFor(loose, URect(0, 0, 10, 10)), nullptr);
    EXPECT_EQ(MsControl::createFor(nullptr, URect(0, 0, 10, 10)), nullptr);
    loose->release();
}

TEST_F(NativeControlTest, RemovingTheControlDestroysTheChildWindow)
{
    NamedControl* control = add("UTextButton", URect(10, 20, 110, 45), new UIntValue(0, 1));
    // Only the handle is kept, as a number. The native window is gone after the removal, so a
    // pointer to it could not be used to ask, while a lookup by handle can simply find nothing.
    const uintptr_t handle = control->wrapper<MsControl>()->getNativeWindow()->nativeHandle();
    ASSERT_NE(display().findWindow(handle), nullptr);
    window->removeView(control);
    control->release();
    EXPECT_EQ(display().findWindow(handle), nullptr);
}

// A click sets the value from 0 to its maximum of 1, and it needs both the press and the release
// over the button.
TEST_F(NativeControlTest, PushButtonFiresOnReleaseInsideOnly)
{
    auto* value = new UIntValue(0, 1);
    add("UTextButton", URect(10, 20, 110, 45), value);
    pressAt(Point(50, 30));
    EXPECT_EQ(value->getInt(), 0) << "a press alone does nothing";
    releaseAt(Point(50, 30));
    EXPECT_EQ(value->getInt(), 1);

    // Back to 0 first, since a value already at 1 could not show a second click. The point (200,
    // 200) is outside the button, which spans 10 to 110 across and 20 to 45 down.
    value->setInt(0);
    pressAt(Point(50, 30));
    moveTo(Point(200, 200));
    releaseAt(Point(200, 200));
    EXPECT_EQ(value->getInt(), 0) << "released outside: no click";
}

// The pressed state follows the mouse while the button is held: it goes up when the mouse leaves
// and down again when it returns. Pixel (5, 5) is in the child window's own coordinates and shows
// whether the face was redrawn too.
TEST_F(NativeControlTest, PushButtonShowsThePressWhileHeld)
{
    NamedControl* control = add("UTextButton", URect(10, 20, 110, 45), new UIntValue(0, 1));
    auto* button = control->wrapper<MsButton>();
    const uint32_t released = pixelOf(button->getNativeWindow(), 5, 5);
    pressAt(Point(50, 30));
    EXPECT_TRUE(button->isPressed());
    EXPECT_NE(pixelOf(button->getNativeWindow(), 5, 5), released);
    moveTo(Point(300, 200));
    EXPECT_FALSE(button->isPressed()) << "dragged off the button";
    moveTo(Point(50, 30));
    EXPECT_TRUE(button->isPressed());
    releaseAt(Point(50, 30));
    EXPECT_FALSE(button->isPressed());
    EXPECT_EQ(pixelOf(button->getNativeWindow(), 5, 5), released);
}

// Guards against a press that outlives its gesture. If the button still counted itself as held
// after the window came back, a mere move would show it pressed and a release over it would click.
TEST_F(NativeControlTest, APressWhoseWindowHidBeforeTheReleaseEndsUnclicked)
{
    auto* value = new UIntValue(0, 1);
    NamedControl* control = add("UTextButton", URect(10, 20, 110, 45), value);
    auto* button = control->wrapper<MsButton>();
    pressAt(Point(50, 30));
    ASSERT_TRUE(button->isPressed());
    // The window hides while the button is held: the window system ends its capture and the
    // release goes elsewhere.
    ASSERT_TRUE(window->hide());
    releaseAt(Point(50, 30));
    ASSERT_TRUE(window->show());
    moveTo(Point(60, 30));
    EXPECT_FALSE(button->isPressed()) << "the mouse over it, no button held";
    // A press beside the button released over it is no click of the button.
    pressAt(Point(200, 200));
    // The press went to the window beside the button, so the button has no press of its own that
    // this release could complete.
    moveTo(Point(50, 30));
    releaseAt(Point(50, 30));
    EXPECT_EQ(value->getInt(), 0);
    clickAt(Point(50, 30));
    EXPECT_EQ(value->getInt(), 1) << "the next click clicks";
}

// Two kinds of focus have to agree: the desktop's focus view is the framework control, and the
// native focus is in its child window. The control must want the focus before the click.
TEST_F(NativeControlTest, ClickedButtonTakesTheKeyboardFocus)
{
    NamedControl* control = add("UTextButton", URect(10, 20, 110, 45), new UIntValue(0, 1));
    control->setWantsFocus(true);
    clickAt(Point(50, 30));
    EXPECT_EQ(UDesktop::instance()->getFocusView(), control);
    EXPECT_TRUE(control->wrapper<MsControl>()->hasNativeFocus());
}

// The keyboard works like the mouse: the key going down only shows the press, and the key going up
// clicks. The button gets the native focus first, because key events go to the focused window.
TEST_F(NativeControlTest, SpaceBarClicksTheFocusedButtonOnRelease)
{
    auto* value = new UIntValue(0, 1);
    NamedControl* control = add("UTextButton", URect(10, 20, 110, 45), value);
    control->wrapper<MsControl>()->setFocus();
    display().injectKey(kSpace, true, U' ');
    EXPECT_EQ(value->getInt(), 0);
    EXPECT_TRUE(control->wrapper<MsButton>()->isPressed());
    display().injectKey(kSpace, false);
    EXPECT_EQ(value->getInt(), 1);
}

TEST_F(NativeControlTest, ASpaceBarPressWhoseFocusWentElsewhereEndsUnclicked)
{
    // The focus moves on while the space bar holds the button down (a modal window opening, a
    // click in another control): its release reaches another window, and the button is up.
    auto* value = new UIntValue(0, 1);
    NamedControl* held = add("UTextButton", URect(10, 20, 110, 45), value);
    NamedControl* other = add("UTextButton", URect(10, 60, 110, 85), new UIntValue(0, 1));
    auto* button = held->wrapper<MsButton>();
    button->setFocus();
    display().injectKey(kSpace, true, U' ');
    ASSERT_TRUE(button->isPressed());
    // Moving the focus ends the press at once, without waiting for the key. The release that
    // follows goes to the other button, which had no press either.
    other->wrapper<MsControl>()->setFocus();
    EXPECT_FALSE(button->isPressed()) << "the button shows no press it will not end";
    display().injectKey(kSpace, false);
    button->setFocus();
    // With the focus back on the button, this release does reach it. It must find no press left
    // over from before, or the value would become 1.
    display().injectKey(kSpace, false);
    EXPECT_EQ(value->getInt(), 0) << "a release without its press is no click";
    display().injectKey(kSpace, true, U' ');
    display().injectKey(kSpace, false);
    EXPECT_EQ(value->getInt(), 1) << "the next press clicks";
}

// The wrapper is disabled directly here. The same click at (50, 30) would set an enabled button's
// value to 1.
TEST_F(NativeControlTest, DisabledButtonIgnoresClicks)
{
    auto* value = new UIntValue(0, 1);
    NamedControl* control = add("UTextButton", URect(10, 20, 110, 45), value);
    control->wrapper<MsControl>()->setEnabled(false);
    clickAt(Point(50, 30));
    EXPECT_EQ(value->getInt(), 0);
}

// The rule is that a value at its minimum goes to the maximum and any other value goes to the
// minimum. With the range 0 to 3 that gives 0 to 3, 3 to 0, and also 2 to 0, so a value in between
// counts as checked.
TEST_F(NativeControlTest, CheckBoxClickTogglesBetweenMinimumAndMaximum)
{
    auto* value = new UIntValue(0, 3);
    add("UPlatformCheckBox", URect(10, 20, 110, 45), value);
    clickAt(Point(15, 32));
    EXPECT_EQ(value->getInt(), 3) << "at the minimum: the maximum";
    clickAt(Point(15, 32));
    EXPECT_EQ(value->getInt(), 0) << "at the maximum: the minimum";
    value->setInt(2);
    clickAt(Point(15, 32));
    EXPECT_EQ(value->getInt(), 0) << "above the minimum: the minimum";
}

// The mark is checked twice, as the wrapper's state and as pixels, so a state that changes without
// a repaint fails. More than 8 of the 121 inner pixels must be black when checked and none when
// not.
TEST_F(NativeControlTest, CheckMarkAppearsWhenCheckedAndFollowsTheValue)
{
    auto* value = new UIntValue(0, 1);
    NamedControl* control = add("UPlatformCheckBox", URect(10, 20, 110, 45), value);
    auto* box = control->wrapper<MsButton>();
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(darkPixelsInMark(box->getNativeWindow()), 0);
    clickAt(Point(15, 32));
    EXPECT_TRUE(box->isChecked());
    EXPECT_GT(darkPixelsInMark(box->getNativeWindow()), 8);
    // Changed from outside, without a click: the box has to take its mark from the value and
    // repaint.
    value->setInt(0);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(darkPixelsInMark(box->getNativeWindow()), 0);
}

TEST_F(NativeControlTest, CheckMarkFollowsAValueThatRefusesTheChange)
{
    // Minimum and maximum are both 0, so a click has nowhere to go. The box must then show the
    // unchanged value and stay unchecked.
    auto* value = new UIntValue(0, 0);
    NamedControl* control = add("UPlatformCheckBox", URect(10, 20, 110, 45), value);
    clickAt(Point(15, 32));
    EXPECT_EQ(value->getInt(), 0);
    EXPECT_FALSE(control->wrapper<MsButton>()->isChecked()) << "the mark shows the value, not the native toggle";
}

// A click on a radio button sets its value to 1 whatever it was, so a second click leaves it
// there. Each button has its own value: clicks on the first do not check the second, which follows
// only the change of its own value.
TEST_F(NativeControlTest, RadioButtonClickSetsOneAndShowsTheMark)
{
    auto* first = new UIntValue(0, 1);
    auto* second = new UIntValue(0, 1);
    NamedControl* a = add("UPlatformRadioButton", URect(10, 20, 110, 40), first);
    NamedControl* b = add("UPlatformRadioButton", URect(10, 50, 110, 70), second);
    clickAt(Point(15, 30));
    EXPECT_EQ(first->getInt(), 1);
    EXPECT_TRUE(a->wrapper<MsButton>()->isChecked());
    clickAt(Point(15, 30));
    EXPECT_EQ(first->getInt(), 1) << "a radio button does not toggle off";
    EXPECT_FALSE(b->wrapper<MsButton>()->isChecked());
    second->setInt(1);
    EXPECT_TRUE(b->wrapper<MsButton>()->isChecked());
}

// The default look is taken over by updateStyle, which is called after each change of the control.
// Pixel (1, 10) lies one column in from the left edge, where the default button has an additional
// border.
TEST_F(NativeControlTest, DefaultButtonStyleFollowsTheDefaultControl)
{
    NamedControl* control = add("UTextButton", URect(10, 20, 110, 45), new UIntValue(0, 1));
    auto* button = control->wrapper<MsTextButton>();
    EXPECT_FALSE(button->isDefaultStyle());
    const uint32_t plainBorder = pixelOf(button->getNativeWindow(), 1, 10);
    control->setDefaultControl(true);
    ASSERT_TRUE(control->isDefaultControl());
    button->updateStyle();
    EXPECT_TRUE(button->isDefaultStyle());
    EXPECT_NE(pixelOf(button->getNativeWindow(), 1, 10), plainBorder) << "the default button's inner border";
    control->setDefaultControl(false);
    button->updateStyle();
    EXPECT_FALSE(button->isDefaultStyle());
}

// Changes are made on the framework control and must arrive both in the wrapper and in the native
// window. The wrapper gives its text as UTF-16, the window its title as a narrow string.
TEST_F(NativeControlTest, TextAndEnabledStateReachTheChildWindow)
{
    NamedControl* control = add("UTextButton", URect(10, 20, 110, 45), new UIntValue(0, 1));
    auto* button = control->wrapper<MsControl>();
    control->setName(ConstString("Renamed"));
    EXPECT_EQ(button->getText(), u"Renamed");
    EXPECT_EQ(button->getNativeWindow()->title(), "Renamed");
    control->setEnabled(false);
    EXPECT_FALSE(button->isNativeEnabled());
    EXPECT_FALSE(button->getNativeWindow()->isEnabled());
}

TEST_F(NativeControlTest, BoundsMoveTheChildWindowAndHideItOutsideTheWindow)
{
    NamedControl* control = add("UTextButton", URect(10, 20, 110, 45), new UIntValue(0, 1));
    OsWindow* native = control->wrapper<MsControl>()->getNativeWindow();
    control->wrapper<MsControl>()->setBounds(URect(30, 40, 80, 60));
    EXPECT_EQ(native->clientRect(), Rect(30, 40, 80, 60));
    EXPECT_TRUE(native->isVisible());
    // A frame starting at x = 500 lies wholly beyond the window's right edge, so the child is
    // hidden. The next one starts at 390 and still reaches into the window, which is enough to
    // show it again.
    control->wrapper<MsControl>()->setBounds(URect(500, 40, 550, 60));
    EXPECT_FALSE(native->isVisible()) << "nothing of it inside the window";
    control->wrapper<MsControl>()->setBounds(URect(390, 40, 450, 60));
    EXPECT_TRUE(native->isVisible());
}

// Giving up the focus hands it to the window that holds the control, so that key events still have
// a receiver there.
TEST_F(NativeControlTest, ReleaseFocusGivesTheFocusToTheWindow)
{
    NamedControl* control = add("UTextButton", URect(10, 20, 110, 45), new UIntValue(0, 1));
    auto* button = control->wrapper<MsControl>();
    button->setFocus();
    ASSERT_TRUE(button->hasNativeFocus());
    button->killFocus();
    EXPECT_FALSE(button->hasNativeFocus());
    EXPECT_EQ(display().focusWindow(), window->getNativeWindow());
}

// A window that loses the activation to another (a pop-up menu opening over a dialog whose
// button has the focus) lets its control's focus go without taking the activation back.
TEST_F(NativeControlTest, AWindowLosingTheActivationDoesNotTakeItBackForItsFocusedControl)
{
    NamedControl* control = add("UTextButton", URect(10, 20, 110, 45), new UIntValue(0, 1));
    control->setWantsFocus(true);
    clickAt(Point(50, 30));
    ASSERT_TRUE(control->wrapper<MsControl>()->hasNativeFocus());
    // Opening a second window activates it while the button in the first has the focus. If the
    // first window answered the loss by focusing itself, it would become active again and the
    // check of the active window would fail.
    UWindow* other = makeWindow(200, 100);
    ASSERT_TRUE(other->open());
    EXPECT_EQ(display().activeWindow(), other->getNativeWindow());
    EXPECT_NE(UDesktop::instance()->getFocusView(), control);
    other->release();
}

// Both controls have the same title, so its width cancels out and the difference of 5 comes from
// the margins alone. The height is fixed by the kind: 25 for a push button and 20 for a check box.
TEST_F(NativeControlTest, MeasureButtonTitleAddsTheMarginsOfTheKind)
{
    NamedControl* button = add("UTextButton", URect(10, 20, 110, 45), new UIntValue(0, 1), 0, "OK");
    NamedControl* box = add("UPlatformCheckBox", URect(10, 50, 110, 70), new UIntValue(0, 1), 0, "OK");
    NamedControl* bar = add("UScrollBar", URect(10, 80, 110, 97), new UIntValue(0, 1));
    // Left and top are the input that must be kept, and right and bottom are filled in. From the
    // top at 6 the bottoms become 31 and 26.
    URect forButton(5, 6, 0, 0);
    URect forBox(5, 6, 0, 0);
    ASSERT_TRUE(measureButtonTitle(button, forButton));
    ASSERT_TRUE(measureButtonTitle(box, forBox));
    EXPECT_EQ(forButton.getWidth() - forBox.getWidth(), 5);
    EXPECT_GT(forBox.getWidth(), 20) << "the title has a width";
    EXPECT_EQ(forButton.top, 6);
    EXPECT_EQ(forButton.bottom, 6 + 25);
    EXPECT_EQ(forBox.bottom, 6 + 20);
    // A scroll bar has no button title. The function answers false and must leave the caller's
    // rectangle exactly as it was.
    URect untouched(1, 2, 3, 4);
    EXPECT_FALSE(measureButtonTitle(bar, untouched));
    EXPECT_EQ(untouched, URect(1, 2, 3, 4));
}

TEST_F(NativeControlTest, CheckBoxAndRadioTitlesFitTheWidthTheyAreMeasuredFor)
{
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind);
        // The row is in the window before the control is added to it, so the control gets its
        // wrapper and child window as soon as it joins the row.
        auto* row = new UView(URect(10, 20, 310, 60), ConstString());
        window->addView(row);
        // The adopting pointer takes over the reference from new without adding one, so the test's
        // share of the value goes at the end of each pass.
        IPtr<UValue> value = IPtr<UValue>::adopt(new UIntValue(0, 1));
        const ConstString title("Adjust to Zoom, Workspace Presets (in Project)");
        const URect frame(0, 0, 280, 20);
        UPlatformControl* control = kind == 0 ? static_cast<UPlatformControl*>(new UPlatformCheckBox(frame, value, title))
                                              : new UPlatformRadioButton(frame, value, title);
        row->addView(control);
        auto* wrapper = static_cast<MsControl*>(control->getPlatformControl());
        ASSERT_NE(wrapper, nullptr);
        OsWindow* native = wrapper->getNativeWindow();
        ASSERT_NE(native, nullptr);
        const int32_t width = native->clientRect().getWidth();
        ASSERT_EQ(width, control->getWidth());
        native->update();
        // Stays -1 if no ink is found, which then fails the check that something reaches past the
        // middle.
        int32_t lastInk = -1;
        // Looks for the rightmost dark pixel, starting at column 14 to skip the mark in columns 0
        // to 12. A low byte below 0x60 counts as ink, which leaves out the faint edges of smoothed
        // letters.
        for (int32_t y = 0; y < native->clientRect().getHeight(); ++y)
            for (int32_t x = 14; x < width; ++x)
                if ((native->surface().pixelAt(x, y) & 0xFFu) < 0x60)
                    lastInk = std::max(lastInk, x);
        // The width holds the mark (13), its gap (4) and the title as measured: a title drawn
        // in another face runs past it and is cut at the edge.
        EXPECT_GT(lastInk, width / 2) << "the title is drawn";
        // The last three columns must be free of ink. A title too long for its window would be cut
        // and leave ink right up to the edge.
        EXPECT_LT(lastInk, width - 3) << "within the width it was measured for";
        window->removeView(row);
        row->release();
    }
}

// The position is the normalised value in percent, rounded: 1 of 8 is 12.5 and gives 13.
TEST_F(NativeControlTest, ProgressBarFollowsTheNormalisedValue)
{
    auto* value = new UIntValue(0, 8);
    // The frame is 102 by 12, so inside a border of one pixel there are 100 by 10 pixels. One
    // percent is one column, and a full bar covers 1 to 101.
    NamedControl* control = add("UPlatformProgressBar", URect(10, 20, 112, 32), value);
    auto* bar = control->wrapper<MsProgressBar>();
    EXPECT_EQ(bar->getPosition(), 0);
    value->setInt(1);
    EXPECT_EQ(bar->getPosition(), 13) << "12.5 rounds up";
    value->setInt(8);
    EXPECT_EQ(bar->getPosition(), 100);
    EXPECT_EQ(bar->filledRect(), Rect(1, 1, 101, 11));
    // Column 90 is filled only at a high position, so its colour must change once the value is
    // back at 0.
    const uint32_t filled = pixelOf(bar->getNativeWindow(), 90, 5);
    value->setInt(0);
    EXPECT_NE(pixelOf(bar->getNativeWindow(), 90, 5), filled);
}

// Comparisons with a NaN are false, so a plain clamp can let it through, and turning it into an
// integer is undefined in C++. Both signs must give an empty bar, while the infinities go to the
// nearest end.
TEST_F(NativeControlTest, ProgressBarTakesANormalisedPositionThatIsNoNumberAsEmpty)
{
    const struct
    {
        float normal;
        int32_t position;
    } cases[] = {{std::nanf(""), 0}, {-std::nanf(""), 0}, {INFINITY, 100}, {-INFINITY, 0}, {0.5f, 50}};
    for (const auto& c : cases) {
        auto* value = new FixedNormalValue(c.normal);
        NamedControl* control = add("UPlatformProgressBar", URect(10, 20, 112, 32), value);
        auto* bar = control->wrapper<MsProgressBar>();
        // The number 3 does not matter. The change makes the bar ask for the normalised value
        // again, and that one is fixed.
        value->setInt(3);
        EXPECT_EQ(bar->getPosition(), c.position) << c.normal;
        // The filled part starts at column 1 and is as wide as the position, so 0.5 gives 1 to 51
        // and 0 gives a rectangle without width.
        EXPECT_EQ(bar->filledRect(), Rect(1, 1, 1 + c.position, 11)) << c.normal;
        window->removeView(control);
        control->release();
    }
}

// In this style a value change is only a sign of life: it moves the marquee on by one step and
// leaves the position at 0. The step wraps round at kMarqueeSteps, hence the remainder in the
// check.
TEST_F(NativeControlTest, IndeterminateProgressBarStepsInsteadOfMoving)
{
    auto* value = new UIntValue(0, 100);
    NamedControl* control = add("UPlatformProgressBar", URect(10, 20, 112, 32), value, MsProgressBar::kIndeterminateStyle);
    auto* bar = control->wrapper<MsProgressBar>();
    ASSERT_TRUE(bar->isIndeterminate());
    const int32_t step = bar->getMarqueeStep();
    value->setInt(50);
    EXPECT_EQ(bar->getPosition(), 0);
    EXPECT_EQ(bar->getMarqueeStep(), (step + 1) % MsProgressBar::kMarqueeSteps);
    // Taking the style away needs updateStyle to reach the bar. The next value change then sets a
    // position again, 25 of 100 here.
    control->setStyle(0);
    bar->updateStyle();
    EXPECT_FALSE(bar->isIndeterminate());
    value->setInt(25);
    EXPECT_EQ(bar->getPosition(), 25);
}

} // namespace

} // namespace vorn
