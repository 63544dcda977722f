// Tests of the value box driven as a user drives it: wheel notches, held clicks and arrows with
// their repeat times, vertical drags, the middle button, keys, the popup slider and the value bar,
// the pixels of the arrows and the bar, and typed text that must read as a number in range.
#include "gui/controls/uvaluebox.h"

#include "collect/fmessage.h"
#include "gui/app/cmobjectfilters.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/controls/uslider.h"
#include "gui/os/win/tests/nativecontroltesting.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/tests/valuetesting.h"
#include "gui/values/urationalvalue.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace vorn {
namespace {

using controltest::ControlTest;

// A parent that gives its children a scheme of their own, so that a test can set skin colours.
class SchemeView : public UView
{
public:
    explicit SchemeView(const URect& frame) : UView(frame, ConstString(""))
    {
        // The view works on a clone, so the colours a test sets do not reach the default scheme
        // that other views use. The clone belongs to this view, whose destructor releases it.
        scheme_ = static_cast<UScheme*>(UDelegatingScheme::getDefaultScheme()->clone());
    }
    UScheme* getScheme() const override { return scheme_; }
    UScheme& scheme() { return *scheme_; }

protected:
    ~SchemeView() override { scheme_->release(); }

private:
    UScheme* scheme_ = nullptr;
};

class ValueBoxTest : public ControlTest
{
protected:
    void TearDown() override
    {
        // Both modes are static and apply to every box and slider, so a test that changes one
        // would otherwise alter the tests that run after it.
        UValueBox::setMouseMode(UValueBox::kTextInputOnClick);
        USlider::setSliderMode(USlider::kModeJump);
        ControlTest::TearDown();
    }
    // A box of 100 x 20 at (20, 20) on a value 0 to max at start.
    UValueBox* makeBox(uint32_t style = 0, int32_t max = 100, int32_t start = 50, int32_t height = 20)
    {
        value_ = IPtr<UIntValue>::adopt(new UIntValue(0, max));
        value_->setImmediate(true);
        value_->setValue(start);
        UValueBox* box = new UValueBox(URect(20, 20, 120, 20 + height), style, value_, ConstString(""), -1);
        show(box);
        return box;
    }
    // As ControlTest::press, with any button.
    void pressWith(uint32_t button, UView* view, const UPoint& local, std::vector<std::function<void()>> steps = {})
    {
        // The release is queued behind the caller's steps, so everything in steps happens while
        // the button is down. The press may use up the steps itself while it tracks the mouse.
        const Point at = toScreen(view, local);
        steps_.assign(steps.begin(), steps.end());
        // The position is read when the step runs, so the button goes up wherever earlier steps
        // have moved the mouse.
        steps_.push_back([this, button] { display().injectMouseButton(display().mousePosition(), button, false); });
        display().injectMouseMove(at);
        controller().setModifiers(modifiers_);
        display().injectMouseButton(at, button, true);
        // Runs the steps the press did not use up, so the release is sent even when the view did
        // not track the mouse.
        while (!steps_.empty())
            runStep();
        controller().flushDeferred();
    }
    std::function<void()> record(std::vector<int32_t>& seen)
    {
        // Holds a reference to the caller's vector, which must live until the steps have run. The
        // value is read when the step runs, not when it is queued.
        return [this, &seen] { seen.push_back(value_->getInt()); };
    }
    std::function<void()> moveBy(int32_t dx, int32_t dy)
    {
        // The move is relative to where the mouse is at that moment, so several moves in a row add
        // up.
        return [this, dx, dy] {
            const Point p = display().mousePosition();
            display().injectMouseMove(Point(p.x + dx, p.y + dy));
        };
    }
    bool popupIsOpen()
    {
        // The popup is found by its class name among the desktop's windows. Tests call this from a
        // step, because the popup is open only while the button is held.
        CmTypeFilter filter("UPopupSlider");
        return UDesktop::instance()->findWindow(filter) != nullptr;
    }
    uint32_t pixel(int32_t x, int32_t y) { return painttest::windowPixel(window_, x, y); }

    IPtr<UIntValue> value_;
};

TEST_F(ValueBoxTest, WheelMovesAWideRangeByOnePercentAndANarrowOneByOneStep)
{
    struct Case
    {
        int32_t max;
        int32_t delta;
        int32_t expected;
    };
    // A delta of 120 is one notch. One percent of 1000 is 10, so 500 becomes 510 or 490; on a
    // range of 100 the notch is a single step, from 50 to 51 or 49.
    const Case cases[] = {{1000, 120, 510}, {1000, -120, 490}, {100, 120, 51}, {100, -120, 49}};
    for (const Case& c : cases) {
        UValueBox* box = makeBox(0, c.max, c.max / 2);
        display().injectWheel(toScreen(box, UPoint(30, 10)), c.delta);
        EXPECT_EQ(value_->getInt(), c.expected) << c.max << " " << c.delta;
        EXPECT_FALSE(value_->isEditing());
        // Clears the place for the next case's box, which goes to the same rectangle.
        window_->removeView(box);
        box->release();
    }
}

TEST_F(ValueBoxTest, WheelIsIgnoredForADisabledValueAHorizontalAxisOrATinyDistance)
{
    UValueBox* box = makeBox();
    // In all three cases notify still answers 1: the message counts as handled although the value
    // stays at 50.
    FMessage horizontal("Wheel");
    horizontal.setInt("Axis", 2);
    horizontal.setFloat("Distance", 1.0);
    EXPECT_EQ(box->notify(&horizontal), 1);
    FMessage tiny("Wheel");
    tiny.setFloat("Distance", 0.000001);
    EXPECT_EQ(box->notify(&tiny), 1);
    EXPECT_EQ(value_->getInt(), 50);
    value_->enable(false);
    // This message would move an enabled value by a step; a missing Axis does not stop it. Only
    // the disabled value does so here.
    FMessage notch("Wheel");
    notch.setFloat("Distance", 1.0);
    EXPECT_EQ(box->notify(&notch), 1);
    EXPECT_EQ(value_->getInt(), 50);
}

TEST_F(ValueBoxTest, InvertedHintsReverseTheWheelAndTheArrows)
{
    UValueBox* box = makeBox();
    // With this style a notch of +1 takes 50 to 49, and the upper arrow goes on to 48.
    value_->setStyle(4);
    FMessage notch("Wheel");
    notch.setFloat("Distance", 1.0);
    box->notify(&notch);
    EXPECT_EQ(value_->getInt(), 49);
    // getWidth is the field without the arrows, so an x just past it hits them. In a box 20 high,
    // y 3 is in the upper one.
    pressWith(OsButton::kLeft, box, UPoint(box->getWidth() + 2, 3));
    EXPECT_EQ(value_->getInt(), 48);
}

TEST_F(ValueBoxTest, HeldClickStepsAtZeroThreeHundredFourHundredThenEveryThirty)
{
    UValueBox::setMouseMode(UValueBox::kStepOnClick);
    UValueBox* box = makeBox();
    std::vector<int32_t> seen;
    // The right button steps up. By time held: 51 at 0 ms, still 51 at 299, 52 at 300, still 52 at
    // 399, 53 at 400, then 54 at 430 and 55 at 460.
    pressWith(OsButton::kRight, box, UPoint(30, 10),
              {record(seen), wait(299), record(seen), wait(1), record(seen), wait(99), record(seen), wait(1),
               record(seen), wait(30), record(seen), wait(30), record(seen)});
    EXPECT_EQ(seen, (std::vector<int32_t>{51, 51, 52, 52, 53, 54, 55}));
    EXPECT_FALSE(value_->isEditing());
    // Released at once, so it makes one step: 55 to 54.
    pressWith(OsButton::kLeft, box, UPoint(30, 10));
    EXPECT_EQ(value_->getInt(), 54) << "the left button steps down";
    EXPECT_FALSE(box->hasFocus()) << "a click in this mode does not focus";
}

TEST_F(ValueBoxTest, DoubleClickInAStepModeStartsTyping)
{
    UValueBox::setMouseMode(UValueBox::kStepOnClick);
    UValueBox* box = makeBox();
    const Point at = toScreen(box, UPoint(30, 10));
    loop().mouse = at;
    // The order is press, release, second press, and then the release that pressWith adds. No wait
    // comes between them, so the two presses count as a double click. The value must end at 50,
    // with no step of the first press left in it.
    pressWith(OsButton::kLeft, box, UPoint(30, 10),
              {[&] { display().injectMouseButton(at, OsButton::kLeft, false); },
               [&] { display().injectMouseButton(at, OsButton::kLeft, true); }});
    EXPECT_TRUE(box->isEditing());
    EXPECT_EQ(value_->getInt(), 50);
}

TEST_F(ValueBoxTest, VerticalDragStepsAtTheFirstPixelThenEveryThreePixels)
{
    UValueBox::setMouseMode(UValueBox::kStepOnDrag);
    UValueBox* box = makeBox();
    std::vector<int32_t> seen;
    // The first pixel gives a step at once, 51. After that a step falls at 3 pixels, 52, and at 6
    // pixels, 53. Moving sideways does nothing. Going 6 pixels back down undoes two steps only, so
    // the mouse is at its starting height with 51, not 50: the step of the first pixel stays.
    pressWith(OsButton::kLeft, box, UPoint(30, 10),
              {moveBy(0, -1), record(seen), moveBy(0, -1), record(seen), moveBy(0, -1), record(seen), moveBy(0, -3),
               record(seen), moveBy(5, 0), record(seen), moveBy(0, 6), record(seen)});
    EXPECT_EQ(seen, (std::vector<int32_t>{51, 51, 52, 53, 53, 51}));
    EXPECT_FALSE(value_->isEditing());
}

// A wheel turn during a vertical drag joins the drag's edit: the value's edit begins at the
// press and ends at the release, once each.
TEST_F(ValueBoxTest, AWheelTurnDuringAVerticalDragLeavesTheDragsEditOpen)
{
    UValueBox::setMouseMode(UValueBox::kStepOnDrag);
    UValueBox* box = makeBox();
    // The recorder's message list is what proves the single edit. A second BeginEdit, or an
    // EndEdit sent by the wheel, would show up there.
    value_->setFlagBits(UValue::kWantsEditMessages, true);
    auto recorder = IPtr<controltest::EditRecorder>::adopt(new controltest::EditRecorder());
    value_->setController(recorder, 1, false);
    bool editingAfterTheTurn = false;
    pressWith(OsButton::kLeft, box, UPoint(30, 10),
              {moveBy(0, -1), [&] {
                   // The wheel message is handed to the box directly, between two moves of the
                   // same drag.
                   FMessage wheel("Wheel");
                   wheel.setInt("Axis", 1);
                   wheel.setFloat("Distance", 1.0);
                   EXPECT_EQ(box->notify(&wheel), 1);
                   // Has to be read inside the step, because after the release the edit is over in
                   // any case.
                   editingAfterTheTurn = value_->isEditing();
               },
               moveBy(0, -3)});
    EXPECT_TRUE(editingAfterTheTurn);
    EXPECT_EQ(recorder->messages, (std::vector<std::string>{"BeginEdit", "EndEdit"}));
    EXPECT_FALSE(value_->isEditing());
}

TEST_F(ValueBoxTest, RightClickInDragModeStartsTyping)
{
    UValueBox::setMouseMode(UValueBox::kStepOnDrag);
    UValueBox* box = makeBox();
    // In kStepOnClick this button steps up; here it opens the text field and leaves the value
    // alone.
    pressWith(OsButton::kRight, box, UPoint(30, 10));
    EXPECT_TRUE(box->isEditing());
    EXPECT_EQ(value_->getInt(), 50);
}

TEST_F(ValueBoxTest, MiddleButtonStepsTowardsTheMouseAndTwiceWithShift)
{
    UValueBox* box = makeBox();
    std::vector<int32_t> seen;
    // Nothing moves between the two records, so the second can be higher only if the box steps by
    // itself while the button is held. The exact number is left open.
    pressWith(OsButton::kMiddle, box, UPoint(30, 10), {moveBy(0, -5), record(seen), record(seen)});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], 51);
    EXPECT_GT(seen[1], seen[0]) << "stepping goes on while the button is held";
    seen.clear();
    value_->setValue(50);
    pressWith(OsButton::kMiddle, box, UPoint(30, 10), {moveBy(0, 5), record(seen)});
    EXPECT_EQ(seen, (std::vector<int32_t>{49}));
    value_->setValue(50);
    seen.clear();
    // The same move as the first one gave 51 there. With Shift the first step counts twice, 50 to
    // 52.
    holdModifiers(UModifier::kShift);
    pressWith(OsButton::kMiddle, box, UPoint(30, 10), {moveBy(0, -5), record(seen)});
    holdModifiers(0);
    EXPECT_EQ(seen, (std::vector<int32_t>{52}));
    EXPECT_FALSE(value_->isEditing());
}

TEST_F(ValueBoxTest, HeldArrowStepsAtZeroTwoHundredThenEveryFiftyAndPausesOffTheArrow)
{
    UValueBox* box = makeBox();
    const int32_t arrowX = box->getWidth() + 2;
    std::vector<int32_t> seen;
    std::vector<int32_t> pressed;
    auto notePressed = [&] { pressed.push_back(box->getPressedArrow()); };
    // By time held: 51 at 0 ms, still 51 at 199, 52 at 200, 53 at 250. Off the arrow, 100 ms pass
    // without a step. Coming back steps at once, to 54, with no new press.
    pressWith(OsButton::kLeft, box, UPoint(arrowX, 3),
              {record(seen), wait(199), record(seen), wait(1), record(seen), wait(50), record(seen),
               moveTo(box, UPoint(30, 3)), wait(100), record(seen), notePressed, moveTo(box, UPoint(arrowX, 3)),
               record(seen), notePressed});
    EXPECT_EQ(seen, (std::vector<int32_t>{51, 51, 52, 53, 53, 54}));
    // getPressedArrow follows the mouse, not just the button: 0 while the mouse is off the arrow,
    // 1 when it is back on the upper one.
    EXPECT_EQ(pressed, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(box->getPressedArrow(), 0);
    // y 15 lies in the lower half of the 20 pixel height.
    pressWith(OsButton::kLeft, box, UPoint(arrowX, 15));
    EXPECT_EQ(value_->getInt(), 53) << "the lower arrow steps down";
}

// A value bound to the box while a stepping gesture holds the mouse ends the gesture: the value it
// began on ends its edit, and the new one is neither stepped nor given an edit it never began.
TEST_F(ValueBoxTest, AValueBoundDuringAHeldGestureEndsItOnTheValueItBeganOn)
{
    // One row for each gesture. before runs ahead of the new value and must leave the old one
    // changed and in an edit; after is what would step the value if the gesture were still alive.
    struct Case
    {
        const char* what;
        int32_t mouseMode;
        uint32_t button;
        bool onArrow;
        std::function<void()> before;
        std::function<void()> after;
    };
    // Each after is large enough to step: 9 pixels are three drag steps, and 400 ms is past the
    // first repeat of a held click, 300 ms, and of an arrow, 200 ms.
    const Case cases[] = {
        {"a vertical drag", UValueBox::kStepOnDrag, OsButton::kLeft, false, moveBy(0, -1), moveBy(0, -9)},
        {"a held click", UValueBox::kStepOnClick, OsButton::kRight, false, wait(1), wait(400)},
        {"the middle button", UValueBox::kTextInputOnClick, OsButton::kMiddle, false, moveBy(0, -5), moveBy(0, -5)},
        {"a held arrow", UValueBox::kStepOnClick, OsButton::kLeft, true, wait(1), wait(400)},
    };
    for (const Case& c : cases) {
        UValueBox::setMouseMode(c.mouseMode);
        UValueBox* box = makeBox();
        IPtr<UIntValue> first = value_;
        first->setAutomatable(true);
        auto second = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
        second->setAutomatable(true);
        // Set to the same 50 the first value starts from, so that any step the gesture still made
        // would show.
        second->setValue(50);
        bool editingWhileHeld = false;
        bool bound = false;
        const UPoint at = c.onArrow ? UPoint(box->getWidth() + 2, 3) : UPoint(30, 10);
        pressWith(c.button, box, at,
                  {c.before, [&] { editingWhileHeld = first->isEditing(); },
                   [&] {
                       box->setValue(second.get());
                       // Checked within the step, which proves the new value is in place while the
                       // button is still down and not only after the release.
                       bound = box->getValue() == second.get();
                   },
                   c.after, c.after});
        EXPECT_TRUE(editingWhileHeld) << c.what;
        EXPECT_TRUE(bound) << c.what;
        // Without this check the case could pass with a gesture that never started.
        EXPECT_NE(first->getInt(), 50) << c.what << ": stepped before the new value came";
        EXPECT_FALSE(first->isEditing()) << c.what << ": the edit the gesture began is over";
        EXPECT_EQ(second->getInt(), 50) << c.what;
        EXPECT_FALSE(second->isEditing()) << c.what;
        ASSERT_TRUE(window_->removeView(box));
        box->release();
    }
}

TEST_F(ValueBoxTest, NoUpDownLeavesTheFieldItsFullWidthAndHasNoArrows)
{
    UValueBox* arrows = makeBox();
    // In a box 100 wide the arrows take 10 pixels and the field keeps 90.
    EXPECT_EQ(arrows->getWidth(), 90);
    // The null value is deliberate: the box then creates a UIntValue with a maximum of 100.
    UValueBox* plain = new UValueBox(URect(20, 60, 120, 80), UValueBox::kNoUpDown, nullptr, ConstString(""), -1);
    show(plain);
    EXPECT_EQ(plain->getWidth(), 100);
    EXPECT_EQ(plain->getArrowWidth(), 0);
    EXPECT_TRUE(plain->getValue()->isTypeOf("UIntValue", false)) << "a box without a value makes its own";
    EXPECT_EQ(plain->getValue()->getMax(), 100);
}

TEST_F(ValueBoxTest, KeysStepTheValueAndCtrlPlusIncrements)
{
    UValueBox* box = makeBox();
    struct Case
    {
        UKeyCode key;
        int32_t expected;
    };
    // The arrow keys and Ctrl with plus or minus move by one, the page keys by ten. Shift held
    // along with Ctrl makes no difference to minus. Each case starts again from 50.
    const Case cases[] = {
        {UKeyCode(0, UKeyType::kUp, 0), 51},
        {UKeyCode(0, UKeyType::kDown, 0), 49},
        {UKeyCode(0, UKeyType::kPageUp, 0), 60},
        {UKeyCode(0, UKeyType::kPageDown, 0), 40},
        {UKeyCode(u'+', 0, UModifier::kCtrl), 51},
        {UKeyCode(u'-', 0, UModifier::kCtrl | UModifier::kShift), 49},
    };
    for (const Case& c : cases) {
        value_->setValue(50);
        EXPECT_TRUE(box->keyDown(c.key));
        EXPECT_EQ(value_->getInt(), c.expected) << int(c.key.type) << " " << char(c.key.character);
        EXPECT_FALSE(value_->isEditing());
    }
    value_->setValue(50);
    // A plain plus belongs to typed text, where an entry such as "10+" adds to the value.
    box->keyDown(UKeyCode(u'+', 0, 0));
    EXPECT_EQ(value_->getInt(), 50) << "\"+\" without Ctrl is text";
}

TEST_F(ValueBoxTest, StepsOfFloatAndRationalValuesUseTheirOwnSteps)
{
    auto number = IPtr<UFloatValue>::adopt(new UFloatValue(0.0f, 10.0f));
    number->setStep(0.5f);
    auto box = IPtr<UValueBox>::adopt(new UValueBox(URect(0, 0, 100, 20), 0, number, ConstString(""), -1));
    // Four steps of 0.5 from 0 make 2.0.
    box->step(4);
    EXPECT_FLOAT_EQ(number->getFloat(), 2.0f);
    box->step(-1);
    EXPECT_LT(number->getFloat(), 2.0f);
    auto wide = IPtr<UIntValue>::adopt(new UIntValue(0, 1000));
    wide->setFineStep(true);
    auto fine = IPtr<UValueBox>::adopt(new UValueBox(URect(0, 0, 100, 20), 0, wide, ConstString(""), -1));
    // One fine step is 0.0005 * 1000 = 0.5, less than the smallest change of an integer. Twenty
    // together make 10, so the fractions must not be rounded away one by one.
    fine->step(20);
    EXPECT_EQ(wide->getInt(), 10) << "fine steps are 0.05% of the range";
    wide->setStepped(true);
    fine->step(3);
    // Stepped wins over fine: three units from 10 make 13, where fine steps would add only 1.5.
    EXPECT_EQ(wide->getInt(), 13) << "a stepped value moves by units";
}

// A rational value moves by the whole count in one edit, where the single steps would end.
TEST_F(ValueBoxTest, ARationalValueMovesByTheWholeCountInOneEdit)
{
    auto fraction = IPtr<URationalValue>::adopt(new URationalValue(-2, 4));
    auto controller = IPtr<valuetest::RecordingController>::adopt(new valuetest::RecordingController);
    // The recording controller keeps the 8 given here for each edit, so the length of its list is
    // the number of edits.
    fraction->setController(controller, 8, false);
    auto box = IPtr<UValueBox>::adopt(new UValueBox(URect(0, 0, 100, 20), 0, fraction, ConstString(""), -1));
    // Zero is passed over as a numerator, so five steps from -2 end at 4, not at 3.
    box->step(5);
    EXPECT_EQ(fraction->getNumerator(), 4) << "-1, then 1 in place of 0, 2, 3, 4";
    EXPECT_EQ(fraction->getDenominator(), 4);
    ASSERT_EQ(controller->edits, (std::vector<int32_t>{8})) << "one edit, not one a step";
    // The lowest int32_t has no positive counterpart, so code that negates the count would
    // overflow. The value ends at 1, not at a negative numerator, and the whole move is again one
    // edit.
    box->step(std::numeric_limits<int32_t>::min());
    EXPECT_EQ(fraction->getNumerator(), 1);
    EXPECT_EQ(controller->edits.size(), 2u);
}

// A stepped value over all of int32 stops at its ends however far a step reaches.
TEST_F(ValueBoxTest, StepsPastTheEndsOfAFullIntegerRangeStopThere)
{
    constexpr int32_t kLowest = std::numeric_limits<int32_t>::min();
    constexpr int32_t kHighest = std::numeric_limits<int32_t>::max();
    auto full = IPtr<UIntValue>::adopt(new UIntValue(kLowest, kHighest));
    full->setStepped(true);
    auto box = IPtr<UValueBox>::adopt(new UValueBox(URect(0, 0, 100, 20), 0, full, ConstString(""), -1));
    // One below the top, a step of 3 would go past what an int32_t holds. The result has to be the
    // end of the range, not a number wrapped round to the other side. The lower end is tested the
    // same way.
    full->setInt(kHighest - 1);
    box->step(3);
    EXPECT_EQ(full->getInt(), kHighest);
    full->setInt(kLowest + 1);
    box->step(-3);
    EXPECT_EQ(full->getInt(), kLowest);
}

TEST_F(ValueBoxTest, ClickTypesAndAltOpensThePopupSliderUnlessNoSlider)
{
    UValueBox* box = makeBox();
    pressWith(OsButton::kLeft, box, UPoint(30, 10));
    EXPECT_TRUE(box->isEditing());
    EXPECT_TRUE(box->hasFocus());
    // Ends the typing so that the Alt press below meets a box that is not being edited.
    box->endEdit(false, UTextEdit::kCommitOther);
    bool open = false;
    holdModifiers(UModifier::kAlt);
    // open is set while the button is down. After the release popupIsOpen must be false, so the
    // popup lives only as long as the press.
    pressWith(OsButton::kLeft, box, UPoint(30, 10), {[&] { open = popupIsOpen(); }});
    EXPECT_TRUE(open);
    EXPECT_FALSE(popupIsOpen());
    // Alt is still held here, so the style alone keeps the popup from opening.
    box->setStyle(UValueBox::kNoSlider);
    open = false;
    pressWith(OsButton::kLeft, box, UPoint(30, 10), {[&] { open = popupIsOpen(); }});
    holdModifiers(0);
    EXPECT_FALSE(open);
}

TEST_F(ValueBoxTest, PopupStyleOpensTheSliderAndAltTypesInstead)
{
    // This style swaps the two clicks: the plain one opens the slider and Alt starts typing. Such
    // a box also takes no focus.
    UValueBox* box = makeBox(UValueBox::kPopupSliderStyle);
    EXPECT_FALSE(box->wantsFocus());
    bool open = false;
    pressWith(OsButton::kLeft, box, UPoint(30, 10), {[&] { open = popupIsOpen(); }});
    EXPECT_TRUE(open);
    EXPECT_FALSE(box->isEditing());
    holdModifiers(UModifier::kAlt);
    pressWith(OsButton::kLeft, box, UPoint(30, 10));
    holdModifiers(0);
    EXPECT_TRUE(box->isEditing());
}

TEST_F(ValueBoxTest, ValueBarClickOpensThePopupExceptBesideTheHandleInTouchMode)
{
    // The value 0 puts the handle at the left end of the bar, so a point 50 pixels along is well
    // clear of it.
    UValueBox* box = makeBox(UValueBox::kHorizValueBar, 100, 0, 30);
    const URect bar = box->getValueBarRect();
    ASSERT_FALSE(bar.isEmpty());
    // Own coordinates of the bar in client coordinates of the press.
    const UPoint besideHandle(bar.left + 50 - box->getSizeRect().left, bar.top + 1 - box->getSizeRect().top);
    const UPoint onHandle(bar.left + 1 - box->getSizeRect().left, besideHandle.y);
    bool open = false;
    pressWith(OsButton::kLeft, box, besideHandle, {[&] { open = popupIsOpen(); }});
    EXPECT_TRUE(open);
    // In touch mode a press opens the popup only on the handle. The same point beside it that
    // opened the popup above must now do nothing.
    USlider::setSliderMode(USlider::kModeTouch);
    open = false;
    pressWith(OsButton::kLeft, box, besideHandle, {[&] { open = popupIsOpen(); }});
    EXPECT_FALSE(open);
    pressWith(OsButton::kLeft, box, onHandle, {[&] { open = popupIsOpen(); }});
    EXPECT_TRUE(open);
}

TEST_F(ValueBoxTest, DisabledValueSwallowsClicks)
{
    UValueBox::setMouseMode(UValueBox::kStepOnClick);
    UValueBox* box = makeBox();
    value_->enable(false);
    // Both calls return true, so the press is taken even though it does nothing. The first goes to
    // the field, the second to the arrow in the frame.
    EXPECT_TRUE(box->mouseDown(UPoint(30, 10)));
    EXPECT_TRUE(box->mouseDownInFrame(UPoint(box->getWidth() + 2, 3)));
    EXPECT_EQ(value_->getInt(), 50);
}

TEST_F(ValueBoxTest, CloseAfterChangeClosesTheWindowAfterAStep)
{
    UValueBox* box = makeBox(UValueBox::kCloseAfterChange);
    box->keyDown(UKeyCode(0, UKeyType::kUp, 0));
    controller().flushDeferred();
    loop().script = nullptr;
    // A limited number of passes, so that a window that stays open fails the check below instead
    // of hanging the test.
    for (int i = 0; i < 5 && window_->isOpen(); ++i)
        controller().yieldStep();
    EXPECT_EQ(value_->getInt(), 51);
    EXPECT_FALSE(window_->isOpen());
}

TEST_F(ValueBoxTest, ArrowsAreDrawnBlackAndGreyWhenDisabled)
{
    UValueBox* box = makeBox();
    window_->redraw();
    // The arrows lie at window x 110..120; the widest line of the upper arrow is 5 pixels at its
    // centre, one row below the middle of the upper half.
    const int32_t centreX = 20 + box->getWidth() + 5;
    const int32_t upperRow = 20 + 5 + 1;
    for (int32_t dx = -2; dx <= 2; ++dx)
        EXPECT_EQ(pixel(centreX + dx, upperRow), 0x000000u) << dx;
    // The arrow covers rows 24 to 26, so row 23 is already clear. On row 24 only the centre pixel
    // is black.
    EXPECT_NE(pixel(centreX, upperRow - 3), 0x000000u) << "the tip is a single pixel";
    EXPECT_EQ(pixel(centreX, upperRow - 2), 0x000000u);
    EXPECT_NE(pixel(centreX + 1, upperRow - 2), 0x000000u);
    value_->enable(false);
    window_->redraw();
    // Only the change away from black is checked, not the exact grey.
    EXPECT_NE(pixel(centreX, upperRow), 0x000000u);
}

TEST_F(ValueBoxTest, ValueBarShowsTheValueInTheSkinColours)
{
    // Three pure colours, so each pixel read below tells which part of the bar was drawn there.
    constexpr uint32_t kBack = 0x00FF00u, kBar = 0xFF0000u, kHandle = 0x0000FFu;
    auto* holder = new SchemeView(URect(0, 0, 300, 200));
    holder->scheme().setSkinColor("valuebarback", UColor(kBack));
    holder->scheme().setSkinColor("valuebar", UColor(kBar));
    holder->scheme().setSkinColor("valuebarhandle", UColor(kHandle));
    show(holder);
    for (const uint32_t style : {uint32_t(UValueBox::kHorizValueBar), uint32_t(UValueBox::kHorizValueBar | UValueBox::kBilinear)}) {
        value_ = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
        value_->setImmediate(true);
        value_->setValue(50);
        auto* box = new UValueBox(URect(20, 20, 120, 50), style, value_, ConstString(""), -1);
        holder->addView(box);
        window_->redraw();
        const URect bar = box->getValueBarRect();
        // The holder sits at the window's origin, so adding the box's own position of 20 is enough
        // to reach window pixels.
        const int32_t y = 20 + bar.top + 3;
        const int32_t handle = 20 + box->getValueBarHandle();
        EXPECT_EQ(pixel(handle + 1, y), kHandle);
        EXPECT_EQ(pixel(20 + bar.right - 2, y), kBack);
        // At 50 in a range of 0 to 100 the plain bar fills from the left end up to the handle. The
        // bilinear one grows from the middle, so there is nothing to fill and the left end shows
        // the background.
        if (style & UValueBox::kBilinear)
            EXPECT_EQ(pixel(20 + bar.left + 2, y), kBack) << "no bar at the middle value";
        else
            EXPECT_EQ(pixel(20 + bar.left + 2, y), kBar);
        // No redraw call follows, unlike above: the change of value alone has to bring the handle
        // to the right end.
        value_->setValue(100);
        EXPECT_EQ(pixel(20 + bar.right - 2, y), kHandle) << "the change redraws the bar at once";
        holder->removeView(box);
        box->release();
    }
}

// Typing into the box through the edit field.
class ValueBoxTypingTest : public nativetest::NativeControlTest
{
protected:
    static constexpr uint8_t kReturnKey = 0x0D;
    static constexpr uint8_t kEscapeKey = 0x1B;

    // Takes over the caller's reference. The box holds the value from here on, so the caller's
    // plain pointer stays good only while the box keeps it.
    void place(UValue* value)
    {
        value->setImmediate(true);
        box = new UValueBox(URect(20, 20, 120, 44), 0, value, ConstString(""), -1);
        value->release();
        window->addView(box);
    }
    void type(const char* text, uint8_t end = kReturnKey)
    {
        // The point is inside the box's rectangle, and in the default mouse mode a click there
        // starts typing. A failing ASSERT leaves only this helper, so the calling test goes on to
        // its own checks.
        clickAt(Point(50, 32));
        ASSERT_TRUE(box->isEditing());
        typeText(text);
        typeKey(end);
        EXPECT_FALSE(box->isEditing());
    }
    UValueBox* box = nullptr;
};

TEST_F(ValueBoxTypingTest, OnlyNumbersWithinTheRangeReachTheValue)
{
    auto* value = new UIntValue(0, 100);
    value->setValue(50);
    place(value);
    struct Case
    {
        const char* text;
        int32_t expected;
    };
    // The cases run in order on one value, and each starts from the result of the last. Refused
    // text leaves 75 standing; "10+" then adds 10 for 85, and "20-" takes 20 off for 65. The ends
    // 100 and 0 are within the range.
    const Case cases[] = {{"75", 75}, {"abc", 75}, {"500", 75}, {"-3", 75}, {"", 75},
                          {"7x", 75}, {"10+", 85}, {"20-", 65}, {"100", 100}, {"0", 0}};
    for (const Case& c : cases) {
        type(c.text);
        EXPECT_EQ(box->getValue()->getInt(), c.expected) << c.text;
    }
    // 42 is a valid entry that Return would have stored, so the 0 left from the last case shows
    // that Escape dropped it.
    type("42", kEscapeKey);
    EXPECT_EQ(box->getValue()->getInt(), 0) << "Escape commits nothing";
}

TEST_F(ValueBoxTypingTest, FloatTextTakesACommaAndRespectsTheRange)
{
    auto* value = new UFloatValue(0.0f, 1.0f);
    place(value);
    // The comma is read as the decimal separator.
    type("0,5");
    EXPECT_FLOAT_EQ(value->getFloat(), 0.5f);
    type("1.5");
    EXPECT_FLOAT_EQ(value->getFloat(), 0.5f);
    // Not-a-number compares false with both ends of the range, so a check that only asks whether
    // the number is too small or too large would let it in.
    type("nan");
    EXPECT_FLOAT_EQ(value->getFloat(), 0.5f);
}

TEST_F(ValueBoxTypingTest, ValuesWithTextOfTheirOwnParseIt)
{
    auto* value = new URationalValue();
    place(value);
    String before;
    value->toString(before);
    // An integer value refuses text with a foreign character, such as "7x". Here the value's own
    // parser must take the slash. The test compares only the text before and after, not the
    // fraction itself.
    type("3/4");
    String after;
    value->toString(after);
    EXPECT_NE(std::u16string(after.text16()), std::u16string(before.text16()));
}

} // namespace
} // namespace vorn
