// Tests of the option toggle as a user clicks it: stepping forwards, backwards and to the last
// entry, a value of its own, disabled values, the edit gesture held while the button is, and the
// skin's "opttoggle".
#include "gui/controls/uoptiontoggle.h"

#include "gui/app/tests/controllertesting.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/fcontroller.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/uvalue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {

namespace {

using controllertest::ScriptedControllerTest;

constexpr int32_t kLeft = 100;
constexpr int32_t kTop = 200;

// Counts the edit gestures a value's controller hears begin and end.
class GestureRecorder : public CmObject
{
public:
    // Every message is noted, whatever its id, so an empty list means that nothing at all reached
    // the controller.
    int64_t notify(FMessage* message) override
    {
        heard.push_back(message->getId().text8());
        return 1;
    }
    std::vector<std::string> heard;
};

class OptionToggleClicks : public ScriptedControllerTest
{
protected:
    void TearDown() override
    {
        // A test that closes and releases its window itself must set window_ to null, or the
        // window would be released twice here.
        if (window_) {
            window_->close();
            window_->release();
        }
    }

    // A shown window holding the toggle at (10, 10); the window keeps the toggle.
    UOptionToggle* show(UOptionToggle* toggle)
    {
        window_ = new UWindow(URect(kLeft, kTop, kLeft + 200, kTop + 100), ConstString("toggle"));
        // Replaces the frame the toggle was constructed with. click() relies on this position.
        toggle->setFrame(URect(10, 10, 90, 30), false);
        window_->addView(toggle);
        // An EXPECT, since the ASSERT macros return without a value and so can't be used in a
        // method that returns one.
        EXPECT_TRUE(window_->open());
        return toggle;
    }

    // A press and release of the left button over the toggle, as the user makes them.
    void click()
    {
        // This is 20 into the window and so 10 into the toggle, well inside its 80 by 20 area.
        const Point at(kLeft + 20, kTop + 20);
        display().injectMouseMove(at);
        display().injectMouseButton(at, OsButton::kLeft, true);
        display().injectMouseButton(at, OsButton::kLeft, false);
    }

    UWindow* window_ = nullptr;
};

// Hands out one value under "mode".
class ModeController : public FController
{
public:
    explicit ModeController(UValue* value) : value_(value) {}
    // A null name is turned into an empty one first, because constructing a std::string from a
    // null pointer is undefined.
    UValue* getValue(const char* name) override { return std::string(name ? name : "") == "mode" ? value_ : nullptr; }

private:
    // A plain pointer that holds no reference: the test's own IPtr is declared before the
    // controller and so outlives it.
    UValue* value_;
};

} // namespace

TEST_F(OptionToggleClicks, EachClickStepsAndWrapsAtTheEnds)
{
    struct Case
    {
        const char* name;
        uint32_t style;
        int32_t minimum;
        int32_t maximum;
        // Set as the style of the value, not of the control; the control's own style is the field
        // above.
        int32_t kind;
        int32_t start;
        std::vector<int32_t> after;
    };
    // Stepping forwards over 0 to 2 gives 1, 2 and then 0 again, while backwards the first click
    // already wraps from 0 to 2. With kind 1 a click anywhere below the maximum goes straight to
    // it, 2 to 5, and from there to the minimum. The negative range shows that wrapping returns to
    // the minimum, -2, and not to 0.
    const Case cases[] = {
        {"forwards", 0, 0, 2, 0, 0, {1, 2, 0, 1}},
        {"backwards", UOptionToggle::kStepBackwards, 0, 2, 0, 0, {2, 1, 0, 2}},
        {"kind 1 jumps to the last", 0, 0, 5, 1, 2, {5, 0, 5}},
        {"negative range", 0, -2, -1, 0, -2, {-1, -2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* value = new UIntValue(c.minimum, c.maximum);
        value->setStyle(c.kind);
        value->setInt(c.start);
        UOptionToggle* toggle = show(new UOptionToggle(URect(0, 0, 80, 20), c.style, value, ConstString(), 0));
        // The toggle holds its own reference by now, which keeps the value alive for the clicks
        // below.
        value->release();
        std::vector<int32_t> seen;
        for (size_t i = 0; i < c.after.size(); ++i) {
            click();
            seen.push_back(toggle->getValue()->getInt());
        }
        EXPECT_EQ(seen, c.after);
        // show() overwrites window_ without releasing what it held, so each row has to clean up
        // its own window before the next one starts.
        window_->close();
        window_->release();
        window_ = nullptr;
    }
}

TEST_F(OptionToggleClicks, WithoutAValueItSwitchesAPlainValueOfItsOwn)
{
    UOptionToggle* toggle = show(new UOptionToggle(URect(0, 0, 80, 20), 0, nullptr, ConstString(), 0));
    // Borrowed from the toggle, so it is valid only as long as the window keeps the toggle.
    UValue* value = toggle->getValue();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->getMin(), 0);
    EXPECT_EQ(value->getMax(), 1);
    // With only the entries 0 and 1, jumping to the last and stepping by one come to the same, so
    // the clicks simply alternate.
    EXPECT_EQ(value->getStyle(), 1);
    EXPECT_EQ(value->getRefCount(), 1) << "the control holds the only reference";
    std::vector<int32_t> seen;
    for (int i = 0; i < 3; ++i) {
        click();
        seen.push_back(value->getInt());
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 0, 1}));
    EXPECT_TRUE(toggle->isEditable(UPoint(0, 0))) << "plug-in targets and radio groups may take its value";
}

TEST_F(OptionToggleClicks, DisabledValueIgnoresTheClickButTakesIt)
{
    auto* value = new UIntValue(0, 3);
    value->setAutomatable(true);
    auto* recorder = new GestureRecorder;
    value->setController(recorder, 1, false);
    value->setFlagBits(UValue::kWantsEditMessages, true);
    value->enable(false);
    UOptionToggle* toggle = show(new UOptionToggle(URect(0, 0, 80, 20), 0, value, ConstString(), 0));
    // Called directly to see the answer: the press counts as handled although nothing changes. The
    // click() after it takes the same press through the window.
    EXPECT_TRUE(toggle->mouseDown(UPoint(5, 5)));
    click();
    EXPECT_EQ(value->getInt(), 0);
    EXPECT_FALSE(value->isEditing());
    EXPECT_TRUE(recorder->heard.empty()) << "no gesture began";
    // The order matters: the toggle goes with its window, then the test gives up its reference to
    // the value, and the recorder, which the value has as its controller, goes last.
    window_->close();
    window_->release();
    window_ = nullptr;
    value->release();
    recorder->release();
}

TEST_F(OptionToggleClicks, GestureEndsOnlyOnceTheButtonIsReleased)
{
    auto* value = new UIntValue(0, 3);
    value->setAutomatable(true);
    UOptionToggle* toggle = show(new UOptionToggle(URect(0, 0, 80, 20), 0, value, ConstString(), 0));
    const Point at(kLeft + 20, kTop + 20);
    display().injectMouseMove(at);
    int pumps = 0;
    // Starts true and can only turn false, so one bad pump is enough to fail the test. It would
    // also stay true if the script never ran, which the check of pumps rules out.
    bool editingWhileHeld = true;
    // Called by the event loop while the toggle waits for the button. The value must already be 1
    // at the first call, which shows that the step happens on the press and not on the release.
    loop().script = [&](uint32_t) {
        ++pumps;
        editingWhileHeld = editingWhileHeld && value->isEditing() && value->getInt() == 1;
        // Two pumps pass with the button still down before the third posts the release that ends
        // the wait.
        if (pumps == 3)
            display().postMouseButton(at, OsButton::kLeft, false);
    };
    // This call returns only after the toggle has seen the release, so the script must be in place
    // before it.
    display().injectMouseButton(at, OsButton::kLeft, true);
    // The script refers to local variables of this test and must not be called after they are
    // gone.
    loop().script = nullptr;
    EXPECT_EQ(pumps, 3) << "the toggle waited for the release, letting events run";
    EXPECT_TRUE(editingWhileHeld) << "the step came first and the gesture stayed open while held";
    EXPECT_FALSE(value->isEditing());
    EXPECT_EQ(toggle->getValue()->getInt(), 1);
    value->release();
}

TEST_F(OptionToggleClicks, SkinsMakeItFromOpttoggleWithTheDecrementStyle)
{
    skintest::ParsedSkin skin;
    skintest::parseSkin(R"(<skin><templates><template name="Modes" size="0,0,200,40">)"
                        R"(<opttoggle name="mode" size="10,10,80,20" style="decrement"/>)"
                        "</template></templates></skin>",
                        skin);
    ASSERT_TRUE(skin.ok);
    UIWizard* global = UIWizard::getGlobal();
    ASSERT_NE(global, nullptr);
    // The wizard is shared by the whole process, while the skin is local to this test. That is why
    // the description is taken out again at the end.
    global->setDescription(skin.description);
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 2));
    auto controller = IPtr<ModeController>::adopt(new ModeController(value.get()));
    auto top = IPtr<UView>::adopt(global->createView("Modes", controller->asController()));
    ASSERT_TRUE(top);
    UView* built = top->getFirstSubView();
    ASSERT_NE(built, nullptr);
    // The static_cast below checks nothing itself, so the type has to be certain before it.
    ASSERT_TRUE(built->isTypeOf("UOptionToggle")) << built->className();
    auto* toggle = static_cast<UOptionToggle*>(built);
    EXPECT_EQ(toggle->getValue(), value.get());
    EXPECT_NE(toggle->getStyle() & UOptionToggle::kStepBackwards, 0u);
    EXPECT_TRUE(toggle->mouseDown(UPoint(1, 1)));
    EXPECT_EQ(value->getInt(), 2) << "stepping back from the first entry wraps to the last";
    // The views are let go while the description they were built from is still set.
    top.reset();
    global->setDescription(nullptr);
}

} // namespace vorn
