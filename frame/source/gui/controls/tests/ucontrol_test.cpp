// Tests of the control base: the bound value shown and followed, the wheel and focus-hit edits,
// the reset click, default-control marks, tooltips from commands and controllers, and the
// parameter lookup.
#include "gui/controls/ucontrol.h"

#include "collect/cmstring.h"
#include "collect/fmessage.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/ucolor.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/geditmodifiers.h"
#include "gui/os/win/udrawport.h"
#include "gui/os/win/uwindowsplatformmenu.h"
#include "gui/values/tests/valuetesting.h"
#include "gui/values/unumericvalue.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {

namespace {

// Both constants are compared directly with the value pixel() reads back from the window, so they
// must keep the channel order that windowPixel returns.
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;

// Draws green while its value is at the minimum, red otherwise, and counts its paints.
class ValueFace : public UControl
{
public:
    // A null value is allowed here: the base then binds its own integer value running from 0 to
    // 100, which the style and default-mark tests rely on.
    ValueFace(const URect& frame, UValue* value) : UControl(frame, ConstString("face"), value, 0) {}

    bool drawContent(const URect& rect) override
    {
        // Counted before any drawing, so a test can tell a repaint from an unchanged picture even
        // when the colour stays the same.
        ++paints;
        UDrawPort port(this);
        // The colour is worked out from the bound value at paint time. With a range of 0 to 10,
        // value 0 paints green and value 3 paints red, so one pixel tells whether the control has
        // caught up with its value.
        port.setBrush(UBrush(UColor(getInt() == getMin() ? kGreen : kRed)));
        // The rectangle is in the control's own coordinates and covers all of it, whatever part
        // was asked for, so a probe anywhere inside the frame sees the latest colour.
        port.fillRect(URect(0, 0, getWidth(), getHeight()));
        return true;
    }
    void setStyle(uint32_t style) override
    {
        // Style edits are expected to arrive through this virtual, which lets the count show
        // whether addStyle and removeStyle skipped a call that would change nothing.
        ++styleCalls;
        UControl::setStyle(style);
    }
    // This and isEditable answer from public fields, so a test can switch the answer while the
    // control is alive.
    bool canBeDefault() const override { return defaultable; }
    bool isEditable(const UPoint& point) const override { return editable; }

    int paints = 0;
    int styleCalls = 0;
    bool defaultable = false;
    bool editable = true;
};

// A value controller that also answers the trigger interface and the plug-target question.
class TriggerController : public valuetest::RecordingController, public IValueTriggerTarget, public IMessageReceiver
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        // The cast selects the subobject of the requested interface. With several bases their
        // addresses differ, so storing a plain this pointer would hand out the wrong table of
        // functions.
        if (IValueTriggerTarget::iid().equals(iid)) {
            // The reference is taken for the caller, who has to release the interface after use.
            addRef();
            *obj = static_cast<IValueTriggerTarget*>(this);
            return kResultOk;
        }
        if (IMessageReceiver::iid().equals(iid)) {
            addRef();
            *obj = static_cast<IMessageReceiver*>(this);
            return kResultOk;
        }
        // Anything else is left to FController, so the interfaces a value needs from its
        // controller keep working.
        return FController::queryInterface(iid, obj);
    }
    // Forwarding both calls to FController gives the object one reference count, whichever base
    // pointer the caller holds.
    uint32_t addRef() override { return FController::addRef(); }
    uint32_t release() override { return FController::release(); }

    void trigger(IValue2* value, uint32_t modifiers) override
    {
        // The tag is read during the call instead of keeping the value pointer, so the record
        // stays valid after the value is gone.
        triggeredTags.push_back(value->getTag());
        triggeredModifiers.push_back(modifiers);
    }
    // A field decides the answer, so the same controller can act as an ordinary owner (0, the
    // initial state) or as a plug target (1). Other messages get 0.
    int32_t receive(IMessageObject* message) override { return message->isMessageId("IsPlugTarget") ? plugTarget : 0; }

    int64_t notify(FMessage* message) override
    {
        // The asker supplies the string object and reads the name back from it; the return value 1
        // says the question was answered.
        if (message && message->isId("Get Value Name")) {
            if (CmObject* text = message->getObject("String"))
                static_cast<CmString*>(text)->assign(ConstString("From controller"));
            return 1;
        }
        // The rest must go to the recording base, or begin and end edit messages would no longer
        // be noted.
        return valuetest::RecordingController::notify(message);
    }

    std::vector<int32_t> triggeredTags;
    std::vector<uint32_t> triggeredModifiers;
    int32_t plugTarget = 0;

protected:
    // Protected so that the object ends through release() and not through a direct delete; tests
    // hold it in an IPtr that adopts the first reference.
    ~TriggerController() override = default;
};

// A window controller that answers "GetToolTip" and "MapPlugValue".
class WindowAnswers : public CmObject
{
public:
    int64_t notify(FMessage* message) override
    {
        if (message->isId("GetToolTip")) {
            // The question is recorded before the answer is decided, so a test can check what was
            // asked even when the tip is empty and the request is declined.
            asked = message->getObject("control");
            // The point is copied because the object in the message need not outlive the call.
            if (CmObject* where = message->getObject("where"))
                askedAt = *static_cast<UPoint*>(where);
            if (!tip.empty())
                static_cast<CmString*>(message->getObject("result"))->assign(ConstString(tip.c_str()));
            // Returning 0 for an empty tip makes the control fall back to its own tooltip; 1 makes
            // the text in "result" final.
            return tip.empty() ? 0 : 1;
        }
        // While no mapped value is set, the message falls through to 0 and counts as unanswered.
        if (message->isId("MapPlugValue") && mapped) {
            message->setObject("MappedValue", mapped, false);
            return 1;
        }
        return 0;
    }

    std::string tip;
    CmObject* asked = nullptr;
    UPoint askedAt;
    // A plain pointer without a reference: the test that sets it keeps ownership and releases the
    // value itself.
    UValue* mapped = nullptr;
};

std::string text8(const String& s)
{
    // A null text becomes an empty string, because building a std::string from a null pointer is
    // undefined.
    const char* t = s.text8();
    return t ? t : "";
}

// The inherited controller() supplies the modifier keys and the last click that the controls read,
// so tests set input state there instead of sending real input. Views added to the window belong
// to it and are not released by the tests.
class ControlTest : public controllertest::ControllerTest
{
protected:
    // The window starts closed. Tests that read pixels or focus have to open it first; the others
    // use it just as a parent or not at all.
    void SetUp() override { window = new UWindow(URect(100, 200, 300, 300), ConstString("controls")); }
    void TearDown() override
    {
        window->release();
        // Change reports are queued, so the queue is emptied after the window has gone; otherwise
        // a report from this test could be delivered during the next one.
        valuetest::flushChanges();
    }

    uint32_t pixel(int32_t x, int32_t y) { return painttest::windowPixel(window, x, y); }

    // A wheel message as the desktop's wheel routing sends it.
    static int64_t wheel(UControl* control, double distance, int64_t axis = 1)
    {
        FMessage message("Wheel");
        message.setInt("Axis", axis);
        message.setFloat("Distance", distance);
        // The message goes straight to the control, without hit testing. The result is 1 when the
        // control used the wheel and 0 when it left it to others.
        return control->notify(&message);
    }

    UWindow* window = nullptr;
};

} // namespace

TEST_F(ControlTest, ControlWithoutValueBindsAFreshIntegerValueFromZeroToHundred)
{
    UControl* plain = new UControl();
    UControl* framed = new UControl(URect(0, 0, 10, 10), ConstString("c"), nullptr, 7);
    // The default constructor and the full constructor with a null value must end in the same
    // fallback value.
    for (UControl* control : {plain, framed}) {
        ASSERT_NE(control->getValue(), nullptr);
        EXPECT_TRUE(control->getValue()->isTypeOf("UIntValue", true));
        EXPECT_EQ(control->getInt(), 0);
        EXPECT_EQ(control->getMin(), 0);
        EXPECT_EQ(control->getMax(), 100);
        EXPECT_TRUE(control->isEnabled());
    }
    EXPECT_EQ(framed->getStyle(), 7u);
    // The second argument decides whether base classes count: a control is a UView by inheritance,
    // but not exactly a UView.
    EXPECT_TRUE(framed->isTypeOf("UView", true));
    EXPECT_FALSE(framed->isTypeOf("UView", false));

    // The range 5 to 9 starts at its minimum, which makes this value easy to tell from the
    // fallback with its 0 and 100.
    UIntValue* value = new UIntValue(5, 9);
    framed->setValue(value);
    EXPECT_EQ(framed->getInt(), 5);
    framed->setValue(nullptr);
    EXPECT_NE(framed->getValue(), value);
    EXPECT_EQ(framed->getMax(), 100);
    // One remaining reference, the test's own, proves that unbinding gave back the control's
    // reference.
    EXPECT_EQ(value->getRefCount(), 1);
    value->release();
    plain->release();
    framed->release();
}

TEST_F(ControlTest, ControlShowsItsValueAndRedrawsAtOnceWhenTheValueChanges)
{
    UIntValue* value = new UIntValue(0, 10);
    ValueFace* face = new ValueFace(URect(10, 10, 50, 40), value);
    window->addView(face);
    ASSERT_TRUE(window->open());
    window->redraw();
    EXPECT_EQ(pixel(20, 20), kGreen);

    const int before = face->paints;
    value->setValue(3);
    // Setting the value just queues the report; flushing delivers it to the control.
    valuetest::flushChanges();
    // No paint of the window was asked for: the change report itself redrew the control.
    EXPECT_GT(face->paints, before);
    EXPECT_EQ(pixel(20, 20), kRed);

    // Rebinding an attached control shows the new value at once.
    UIntValue* other = new UIntValue(0, 10);
    face->setValue(other);
    // No flush comes before this check: setValue on an attached control has to repaint within the
    // call. The new value is at its minimum 0, hence green.
    EXPECT_EQ(pixel(20, 20), kGreen);
    other->release();
    value->release();
}

TEST_F(ControlTest, DisablingTheValueDisablesTheControlAndDropsTheWindowFocus)
{
    UIntValue* value = new UIntValue(0, 10);
    ValueFace* face = new ValueFace(URect(10, 10, 50, 40), value);
    window->addView(face);
    ASSERT_TRUE(window->open());
    // Focus is given while the control is enabled, so that its loss below can be put down to the
    // disabling.
    window->setFocusView(face);

    // The request goes to the value, and the control learns of it through the queued report, so
    // the flush must come before the checks.
    face->callValueInterface(false);
    valuetest::flushChanges();
    EXPECT_FALSE(face->isEnabled());
    EXPECT_FALSE(face->isValueEnabled());
    EXPECT_EQ(window->getFocusView(), nullptr);

    face->callValueInterface(true);
    valuetest::flushChanges();
    EXPECT_TRUE(face->isEnabled());

    // A control made for a disabled value starts disabled.
    value->setEnabled(false);
    UControl* late = new UControl(URect(0, 0, 5, 5), ConstString("late"), value, 0);
    EXPECT_FALSE(late->isEnabled());
    late->release();
    value->release();
}

TEST_F(ControlTest, ValueDestroyedWhileBoundIsReplacedAndTheControlKeepsWorking)
{
    UIntValue* value = new UIntValue(0, 10);
    ValueFace* face = new ValueFace(URect(10, 10, 50, 40), value);
    window->addView(face);
    ASSERT_TRUE(window->open());
    // The value's owner destroys it regardless of the control's reference.
    value->release();
    // The count was 2, one for the test and one for the control. This second release gives up the
    // control's reference and destroys the value while it is still bound.
    value->release();

    UValue* fresh = face->getValue();
    ASSERT_NE(fresh, nullptr);
    // A maximum of 100 instead of 10 shows that the fallback value has taken over.
    EXPECT_EQ(face->getMax(), 100);
    // 40 lies outside the old range of 0 to 10, so reading it back also shows that the edit went
    // to the replacement.
    face->setInt(40);
    EXPECT_EQ(face->getInt(), 40);
    valuetest::flushChanges();
    EXPECT_EQ(pixel(20, 20), kRed);
}

TEST_F(ControlTest, CloneSharesTheValueAndDestroyingItLeavesTheValueToTheFirst)
{
    UIntValue* value = new UIntValue(0, 10);
    UControl* control = new UControl(URect(0, 0, 10, 10), ConstString("c"), value, 3);
    UControl* copy = static_cast<UControl*>(control->clone());
    EXPECT_EQ(copy->getValue(), value);
    EXPECT_EQ(copy->getStyle(), 3u);
    // Three references: the test, the control and the copy. The clone takes its own reference to
    // the same value instead of duplicating it.
    EXPECT_EQ(value->getRefCount(), 3);
    copy->release();
    EXPECT_EQ(value->getRefCount(), 2);
    control->setInt(4);
    EXPECT_EQ(value->getValue(), 4);
    control->release();
    EXPECT_EQ(value->getRefCount(), 1);
    value->release();
}

TEST_F(ControlTest, WheelEditsTheValueByItsKindRules)
{
    struct Case
    {
        int32_t minimum, maximum, start;
        int32_t hints;
        bool stepped, wrapping;
        uint32_t modifiers;
        double distance;
        int64_t axis;
        int64_t handled;
        int32_t expected;
    };
    // In the 0 to 100 rows the distance gives just the direction: 3.0 moves one step to 51 and
    // -0.5 a full step to 49. For 0 to 1000, 1% is 10 per unit, so distance 2 adds 20; with Shift
    // 0.2% is 2 per unit, so distance 5 adds 10. Starting at 995, adding 20 would give 1015, which
    // is held at 1000.
    const Case cases[] = {
        {0, 100, 50, 0, false, false, 0, 3.0, 1, 1, 51},     // small range: one step up
        {0, 100, 50, 0, false, false, 0, -0.5, 1, 1, 49},    // one step down
        {0, 100, 50, 0, false, false, 0, 0.0, 1, 1, 50},     // no distance, no step
        {0, 1000, 500, 0, false, false, 0, 2.0, 1, 1, 520},  // 1% of the range per unit
        {0, 1000, 500, 0, false, false, 1, 5.0, 1, 1, 510},  // 0.2% with Shift
        {0, 1000, 500, 0, true, false, 0, 2.0, 1, 1, 501},   // stepped value: one step
        {0, 1000, 500, 4, false, false, 0, 2.0, 1, 1, 480},  // kind 4 reverses
        {0, 1000, 995, 0, false, false, 0, 2.0, 1, 1, 1000}, // clamped at the end
        {0, 1000, 500, 1, false, false, 0, 2.0, 1, 0, 500},  // kind 1 ignores the wheel
        {0, 100, 50, 0, false, false, 0, 2.0, 2, 0, 50},     // axis 2 is left to others
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " d=" << c.distance);
        UIntValue* value = new UIntValue(c.minimum, c.maximum);
        value->setValue(c.start);
        value->setStyle(c.hints);
        value->setStepped(c.stepped);
        value->setWrapping(c.wrapping);
        // Set on each pass, so the Shift of one row does not carry over into the next.
        controller().setModifiers(c.modifiers);
        UControl* control = new UControl(URect(0, 0, 10, 10), ConstString("c"), value, 0);
        EXPECT_EQ(wheel(control, c.distance, c.axis), c.handled);
        EXPECT_EQ(value->getValue(), c.expected);
        control->release();
        value->release();
    }
}

TEST_F(ControlTest, WheelOnDisabledValueIsLeftUnhandled)
{
    UIntValue* value = new UIntValue(0, 100);
    value->setEnabled(false);
    UControl* control = new UControl(URect(0, 0, 10, 10), ConstString("c"), value, 0);
    // The wheel is turned upward on purpose: the value sits at its minimum, so a downward turn
    // would leave 0 even if the edit were carried out.
    EXPECT_EQ(wheel(control, 1.0), 0);
    EXPECT_EQ(value->getValue(), 0);
    control->release();
    value->release();
}

TEST_F(ControlTest, WheelEditReachesTheControllerInsideBeginAndEndEdit)
{
    IPtr<valuetest::RecordingController> owner = IPtr<valuetest::RecordingController>::adopt(new valuetest::RecordingController);
    UIntValue* value = new UIntValue(0, 1000);
    // This flag makes the value announce the start and end of an edit to its controller.
    value->setFlagBits(UValue::kWantsEditMessages, true);
    UControl* control = new UControl(URect(0, 0, 10, 10), ConstString("c"), value, 0);
    // The tag is given to the value through the control, and the controller later sees edits under
    // that number.
    control->setController(owner.get(), 17);
    EXPECT_EQ(control->getTag(), 17);

    EXPECT_EQ(wheel(control, 1.0), 1);
    // Comparing the whole list also proves that one turn of the wheel opens and closes a single
    // edit.
    EXPECT_EQ(owner->messages, (std::vector<std::string>{"BeginEdit", "EndEdit"}));
    // An assertion that stops the test, because front() on an empty vector is undefined.
    ASSERT_FALSE(owner->edits.empty());
    EXPECT_EQ(owner->edits.front(), 17);
    // One unit on a range of 1000 is 1%, so the value goes from 0 to 10.
    EXPECT_EQ(value->getValue(), 10);
    control->release();
    value->release();
}

TEST_F(ControlTest, FocusHitTogglesBetweenMinimumAndMaximum)
{
    UIntValue* value = new UIntValue(0, 1);
    UControl* control = new UControl(URect(0, 0, 10, 10), ConstString("switch"), value, 0);
    FMessage hit("FocusHit");
    EXPECT_EQ(control->notify(&hit), 1);
    // The first hit finds the value at its minimum and sends it to the maximum; the second finds
    // it there and sends it back.
    EXPECT_EQ(value->getValue(), 1);
    EXPECT_EQ(control->notify(&hit), 1);
    EXPECT_EQ(value->getValue(), 0);

    value->setEnabled(false);
    // A disabled value is left as it is and the hit is reported as unhandled, just like the
    // unknown message below.
    EXPECT_EQ(control->notify(&hit), 0);
    EXPECT_EQ(value->getValue(), 0);
    FMessage other("Unknown");
    EXPECT_EQ(control->notify(&other), 0);
    control->release();
    value->release();
}

TEST_F(ControlTest, ResetClickTakesTheModifiersTheUserAssignedInTheEditModifierPool)
{
    GEditModifierPool* pool = GEditModifierPool::instance();
    ASSERT_NE(pool, nullptr);
    // The pool is shared by the whole process, so the category is added just once and may already
    // exist from elsewhere.
    if (!pool->findCategory(ConstString("Controls"))) {
        auto* controls = new GEditModifiers(ConstString("Controls"));
        controls->addAction(ConstString("Reset to Default Value"), UModifier::kCtrl);
        ASSERT_TRUE(pool->addCategory(controls));
    }
    GEditModifiers* controls = pool->findCategory(ConstString("Controls"));
    struct Case
    {
        uint32_t assigned;
        uint32_t held;
        bool reset;
    };
    // The third row shows that no assigned modifiers means no reset, not a reset on every plain
    // click. The last row has to stay last: it leaves Ctrl assigned in the shared pool, which the
    // following test expects.
    const Case cases[] = {{UModifier::kShift, UModifier::kShift, true},
                          {UModifier::kShift, UModifier::kCtrl, false},
                          {0, 0, false},
                          {UModifier::kCtrl, UModifier::kCtrl, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "assigned " << c.assigned << " held " << c.held);
        // Adding an action under an existing name replaces its modifiers, which is how each row
        // changes the assignment.
        controls->addAction(ConstString("Reset to Default Value"), c.assigned);
        // The third argument is the default. Starting from 70, a result of 30 can come just from
        // the reset.
        UIntDefValue* value = new UIntDefValue(0, 100, 30);
        value->setValue(70);
        UControl* control = new UControl(URect(0, 0, 10, 10), ConstString("slider"), value, 0);
        // checkResetToDefault takes no arguments; it judges the recorded click and the held
        // modifiers, so both must be set before the call.
        controller().setLastClick(UPoint(5, 5), 1);
        controller().setModifiers(c.held);
        EXPECT_EQ(control->checkResetToDefault(), c.reset);
        EXPECT_EQ(value->getValue(), c.reset ? 30 : 70);
        control->release();
        value->release();
    }
}

TEST_F(ControlTest, CtrlClickWithThePrimaryButtonAloneResetsToTheDefault)
{
    struct Case
    {
        uint32_t modifiers;
        uint32_t buttons;
        bool reset;
    };
    // Modifiers and buttons must match exactly. An added Shift, or another button held along with
    // the primary one, turns the reset off.
    const Case cases[] = {{UModifier::kCtrl, 1, true},
                          {UModifier::kCtrl | UModifier::kShift, 1, false},
                          {0, 1, false},
                          {UModifier::kCtrl, 4, false},
                          {UModifier::kCtrl, 1 | 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "modifiers " << c.modifiers << " buttons " << c.buttons);
        UIntDefValue* value = new UIntDefValue(0, 100, 30);
        value->setValue(70);
        UControl* control = new UControl(URect(0, 0, 10, 10), ConstString("slider"), value, 0);
        controller().setLastClick(UPoint(5, 5), c.buttons);
        controller().setModifiers(c.modifiers);
        EXPECT_EQ(control->checkResetToDefault(), c.reset);
        EXPECT_EQ(value->getValue(), c.reset ? 30 : 70);
        control->release();
        value->release();
    }

    // A value without a default is not reset.
    UIntValue* plain = new UIntValue(0, 100);
    plain->setValue(70);
    UControl* control = new UControl(URect(0, 0, 10, 10), ConstString("slider"), plain, 0);
    controller().setLastClick(UPoint(5, 5), 1);
    // The same click and modifier that reset the value in the first row, so the missing default is
    // the sole difference.
    controller().setModifiers(UModifier::kCtrl);
    EXPECT_FALSE(control->checkResetToDefault());
    EXPECT_EQ(plain->getValue(), 70);
    control->release();
    plain->release();
}

TEST_F(ControlTest, StyleChangesOnlyWhenBitsChange)
{
    ValueFace* face = new ValueFace(URect(0, 0, 10, 10), nullptr);
    face->addStyle(0x3);
    EXPECT_EQ(face->getStyle(), 0x3u);
    // Bit 0x1 is already set and 0x4 is already clear, so neither call changes the style and
    // setStyle is not reached again.
    face->addStyle(0x1);
    face->removeStyle(0x4);
    EXPECT_EQ(face->styleCalls, 1);
    // From 0x3, removing 0x6 clears 0x2 and ignores the absent 0x4, leaving 0x1 with one more
    // setStyle call.
    face->removeStyle(0x6);
    EXPECT_EQ(face->getStyle(), 0x1u);
    EXPECT_EQ(face->styleCalls, 2);
    face->release();
}

TEST_F(ControlTest, OnlyAControlThatCanBeDefaultIsMarkedAsDefault)
{
    ValueFace* face = new ValueFace(URect(0, 0, 10, 10), nullptr);
    // canBeDefault still answers false here, so the request is ignored without leaving a mark.
    face->setDefaultControl(true);
    EXPECT_FALSE(face->isDefaultControl());
    face->defaultable = true;
    face->setDefaultControl(true);
    EXPECT_TRUE(face->isDefaultControl());
    // The mark is kept as an attribute of the view, where other code can look it up by name.
    ASSERT_NE(face->find(UControl::kDefaultControlAttribute), nullptr);
    face->setDefaultControl(false);
    EXPECT_FALSE(face->isDefaultControl());
    face->release();
}

TEST_F(ControlTest, TriggerReachesTheValueOwnerWithTheModifiers)
{
    IPtr<TriggerController> owner = IPtr<TriggerController>::adopt(new TriggerController);
    UIntValue* value = new UIntValue(0, 1);
    UControl* control = new UControl(URect(0, 0, 10, 10), ConstString("switch"), value, 0);
    // Without a controller the trigger has nobody to reach and must do nothing. The lists compared
    // below hold one entry each, which confirms it.
    control->triggerValueOwner();
    control->setController(owner.get(), 5);
    controller().setModifiers(UModifier::kAlt);
    control->triggerValueOwner();
    EXPECT_EQ(owner->triggeredTags, (std::vector<int32_t>{5}));
    EXPECT_EQ(owner->triggeredModifiers, (std::vector<uint32_t>{UModifier::kAlt}));
    control->release();
    value->release();
}

TEST_F(ControlTest, TooltipOfACommandShowsItsTitleAndKeys)
{
    GCommandManager* manager = GCommandManager::instance();
    ASSERT_NE(manager, nullptr);
    UKeyCode key;
    key.character = u'K';
    key.modifiers = UModifier::kCtrl;
    // A key belongs to one command: another test may have given this one to its command.
    manager->unassignKey(key);
    manager->addCommand("ControlTips", "WithKey", ConstString("Do It"), key);
    manager->addCommand("ControlTips", "NoKey", ConstString("Other"), UKeyCode());

    UControl* control = new UControl(URect(0, 0, 10, 10), ConstString("c"), nullptr, 0);
    EXPECT_FALSE(control->hasTooltip());
    // The control is tied to its command by two attributes, the category and the name; both are
    // needed to find it.
    control->setString8("commandCategory", "ControlTips", true);
    control->setString8("commandName", "WithKey", true);
    EXPECT_TRUE(control->hasTooltip());
    String category, name;
    EXPECT_TRUE(control->getCommand(category, name));
    EXPECT_EQ(text8(category), "ControlTips");
    EXPECT_EQ(text8(name), "WithKey");

    String tip;
    control->getTooltip(tip, UPoint(1, 1));
    String keyText;
    // The expected key text is taken from the menu code instead of being written out, so the check
    // holds whatever the keys are called there.
    keyText.append16(UWindowsPlatformMenu::keyText(key).c_str());
    EXPECT_EQ(text8(tip), "Do It (" + text8(keyText) + ")");

    control->setTooltip(ConstString("Own text"));
    control->getTooltip(tip, UPoint(1, 1));
    // The control's own text takes the place of the command title, but the key is still appended.
    EXPECT_EQ(text8(tip), "Own text (" + text8(keyText) + ")");

    control->setTooltip(ConstString(""));
    control->setString8("commandName", "NoKey", true);
    // A command without a key does not count as a tooltip by itself, although getTooltip still
    // builds a text from its title.
    EXPECT_FALSE(control->hasTooltip());
    control->getTooltip(tip, UPoint(1, 1));
    EXPECT_EQ(text8(tip), "Other [!]");

    // An unknown command leaves the view's own tooltip.
    control->setString8("commandName", "Missing", true);
    control->setTooltip(ConstString("plain"));
    control->getTooltip(tip, UPoint(1, 1));
    EXPECT_EQ(text8(tip), "plain");
    control->release();
}

TEST_F(ControlTest, WindowControllerAnswersTheTooltipFirst)
{
    IPtr<WindowAnswers> answers = IPtr<WindowAnswers>::adopt(new WindowAnswers);
    answers->tip = "From window";
    // The control finds this controller through its parent window, so it has to be added to the
    // window before it is asked.
    window->setController(answers.get());
    UControl* control = new UControl(URect(10, 10, 30, 30), ConstString("c"), nullptr, 0);
    control->setTooltip(ConstString("own"));
    window->addView(control);
    String tip;
    control->getTooltip(tip, UPoint(3, 4));
    EXPECT_EQ(text8(tip), "From window");
    EXPECT_EQ(answers->asked, control);
    // The point arrives as it was given to the control, not shifted by the frame's origin at 10,
    // 10.
    EXPECT_EQ(answers->askedAt, UPoint(3, 4));

    answers->tip.clear();
    control->getTooltip(tip, UPoint(3, 4));
    EXPECT_EQ(text8(tip), "own");
}

TEST_F(ControlTest, ParameterAtPointNamesTheValueAndHonoursTheEditableTest)
{
    IPtr<TriggerController> owner = IPtr<TriggerController>::adopt(new TriggerController);
    IPtr<WindowAnswers> answers = IPtr<WindowAnswers>::adopt(new WindowAnswers);
    window->setController(answers.get());
    UIntValue* value = new UIntValue(0, 10);
    ValueFace* face = new ValueFace(URect(10, 10, 30, 30), value);
    window->addView(face);

    UValue* found = nullptr;
    String name;
    // The third argument and the fourth are results; passing true as the second makes the lookup
    // respect isEditable at that point.
    EXPECT_TRUE(face->getParameterAt(UPoint(1, 1), true, found, name));
    EXPECT_EQ(found, value);
    EXPECT_EQ(text8(name), "face");

    face->editable = false;
    found = nullptr;
    EXPECT_FALSE(face->getParameterAt(UPoint(1, 1), true, found, name));
    // With false, the same point on the same non-editable control is found again.
    EXPECT_TRUE(face->getParameterAt(UPoint(1, 1), false, found, name));

    // A plug-in target's value goes through the window's mapping; an unnamed control asks the
    // value's controller for the name.
    UIntValue* mapped = new UIntValue(0, 1);
    answers->mapped = mapped;
    // Answering "IsPlugTarget" with 1 is what leads the control to ask the window's controller for
    // "MapPlugValue".
    owner->plugTarget = 1;
    face->setController(owner.get(), 2);
    face->setName(ConstString(""));
    // The face is still marked as not editable, so the lookup has to pass false here to get as far
    // as the mapping and the name.
    EXPECT_TRUE(face->getParameterAt(UPoint(1, 1), false, found, name));
    EXPECT_EQ(found, mapped);
    EXPECT_EQ(text8(name), "From controller");
    mapped->release();
    value->release();
}

TEST_F(ControlTest, NotifyControlValuesSwitchesTheReportsOfEveryControlBelow)
{
    UView* root = new UView(URect(0, 0, 100, 100), ConstString("root"));
    UView* box = new UView(URect(0, 0, 50, 50), ConstString("box"));
    UControl* direct = new UControl(URect(60, 0, 70, 10), ConstString("direct"), nullptr, 0);
    UControl* nested = new UControl(URect(0, 0, 10, 10), ConstString("nested"), nullptr, 0);
    UControl* inner = new UControl(URect(0, 0, 5, 5), ConstString("inner"), nullptr, 0);
    // inner sits below another control, while nested sits below the plain view box. That
    // difference tells how deep the walk goes.
    nested->addView(inner);
    box->addView(nested);
    root->addView(box);
    root->addView(direct);

    // 0 suspends the reports and 1 resumes them. The walk passes through plain views, so nested is
    // reached inside box.
    root->notifyControlValues(0);
    EXPECT_TRUE(direct->getValue()->hasFlag(UValue::kNotifySuspended));
    EXPECT_TRUE(nested->getValue()->hasFlag(UValue::kNotifySuspended));
    // The search stops at a control.
    EXPECT_FALSE(inner->getValue()->hasFlag(UValue::kNotifySuspended));
    root->notifyControlValues(1);
    EXPECT_FALSE(direct->getValue()->hasFlag(UValue::kNotifySuspended));
    EXPECT_FALSE(nested->getValue()->hasFlag(UValue::kNotifySuspended));
    // Releasing the root is enough, since each view was handed to its parent by addView.
    root->release();
}

} // namespace vorn
