// Tests of the mouse mode that value boxes and time controls share, chosen as the user chooses
// it: the preference "Value Box/Time Control Mode" picked in the preferences dialog, applied
// there, and read by the next click on a time control; kept in the user defaults and read back
// from them.
#include "graphed/gpreferenceeditor.h"

#include "gui/controls/ucontrol.h"
#include "gui/controls/uvaluebox.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/shell/udocwindow.h"
#include "gui/values/ustringvalue.h"
#include "storage/fdefaultpool.h"
#include "transport/ttimecontrol.h"
#include "transport/ttimevalue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// Drives one setting along its whole path: a preference is found by path in a manager, edited in
// the dialog as a copy, applied to the static mouse mode of UValueBox, and then read by a click on
// a time control. The mode and the default pool are shared by the whole process, so the fixture
// sets both before each test and resets them afterwards. Registration has to come after that
// setup, since it takes up the mode current at that moment. The path array ends in a null entry.
const char16_t* const kModePath[] = {u"Editing", u"Controls", u"Value Box/Time Control Mode", nullptr};

class TimeControlMode : public shelltest::ShellTest
{
protected:
    TimeControlMode()
    {
        // The section goes and the mode is set before registration, because the first test expects
        // both the preference and the pool to hold the mode current at registration.
        FDefaultPool::instance().removeSection("UValueBox", 0);
        UValueBox::setMouseMode(UValueBox::kStepOnDrag);
        UValueBox::registerMouseModePreference();
    }
    ~TimeControlMode() override
    {
        // The mode is static and would carry over into later tests, so it is put back here by
        // hand.
        UValueBox::setMouseMode(UValueBox::kTextInputOnClick);
        FDefaultPool::instance().removeSection("UValueBox", 0);
        FDefaultPool::instance().removeSection("PreferenceEditor", 0);
        // The name stays empty in tests that never open the dialog, and then there is no window
        // section to remove.
        if (!windowSection_.empty())
            FDefaultPool::instance().removeSection(windowSection_.c_str(), 0);
    }

    GPreferenceValue* preference() const
    {
        // The type is checked by name before the cast, so an object of another class at this path
        // gives null instead of a wrongly typed pointer.
        GPreference* found = manager_->findObject(kModePath);
        return found && found->isTypeOf("GPreferenceValue") ? static_cast<GPreferenceValue*>(found) : nullptr;
    }
    // The dialog, shown on the "Controls" page below "Editing".
    IPtr<GPreferenceEditor> openOnControls()
    {
        IPtr<GPreferenceEditor> editor(new GPreferenceEditor(manager_.get(), 1));
        EXPECT_TRUE(editor->show());
        // Kept now because the destructor needs the name after the dialog is gone.
        windowSection_ = editor->getWindowName().text8();
        return editor;
    }
    // The control of the shown page that edits the preference's copy.
    UControl* modeRow(GPreferenceEditor& editor) const
    {
        UView* page = editor.getCurrentPage();
        GPreferenceValue* mode = preference();
        if (!page || !mode || !mode->getEditValue())
            return nullptr;
        // The row is recognised by the identity of its value object, not by title or position.
        // Only direct subviews of the page are searched, so a control nested deeper would give
        // null.
        for (UView* row = page->getFirstSubView(); row; row = page->getNextSubView(row))
            if (row->isTypeOf("UControl") && static_cast<UControl*>(row)->getValue() == mode->getEditValue())
                return static_cast<UControl*>(row);
        return nullptr;
    }
    void pump()
    {
        // The bound ends the loop even if handling an event keeps posting new ones.
        for (int i = 0; i < 1000 && display().countPendingEvents() > 0; ++i)
            UEventLoop::instance().dispatchOne();
        controller().idle(true);
    }
    // A press and release of the primary button at the point of the view.
    void clickAt(UView* view, UPoint point)
    {
        // The point arrives by value and is converted in place, so a caller can pass the same
        // point again for a second click.
        view->localToWindow(point);
        const Point screen = view->getWindow()->clientToScreen(Point(point.x, point.y));
        display().postMouseMove(screen);
        // Press and release are both queued at one point before the loop runs, so the view sees a
        // click without any drag distance.
        display().postMouseButton(screen, OsButton::kLeft, true);
        display().postMouseButton(screen, OsButton::kLeft, false);
        pump();
    }

    IPtr<GPreferenceManager> manager_ = IPtr<GPreferenceManager>::adopt(new GPreferenceManager);
    std::string windowSection_;
};

TEST_F(TimeControlMode, TheThreeModesAreOfferedInTheirOrderAndTheShownOneIsTheProgramsMode)
{
    GPreferenceValue* mode = preference();
    ASSERT_NE(mode, nullptr) << "under Editing / Controls";
    EXPECT_EQ(mode->getKind(), GPreferenceValue::kOptionMenu);
    EXPECT_EQ(std::string(mode->getSection().text8()), "UValueBox");
    EXPECT_EQ(std::string(mode->getKey().text8()), "Mouse Mode");
    UValue* live = mode->getValue();
    ASSERT_TRUE(live->isTypeOf("UStringListValue"));
    auto* list = static_cast<UStringListValue*>(live);
    // The order matters, not just the texts: the list index is compared with the mode constants,
    // so entry and constant must agree.
    const std::vector<std::string> expected = {"Text Input on Left-Click", "Increment/Decrement on Left/Right-Click",
                                               "Increment/Decrement on Left-Click and Drag"};
    ASSERT_EQ(list->count(), int32_t(expected.size()));
    for (int32_t i = 0; i < list->count(); ++i)
        EXPECT_EQ(std::string(String(list->getString(i)).text8()), expected[size_t(i)]) << i;
    EXPECT_EQ(live->getInt(), UValueBox::kStepOnDrag) << "the program's mode at registration";
    int32_t stored = -1;
    ASSERT_TRUE(FDefaultPool::instance().getInt("UValueBox", "Mouse Mode", stored)) << "registered under its key";
    EXPECT_EQ(stored, UValueBox::kStepOnDrag);
}

TEST_F(TimeControlMode, AModeChosenInTheDialogAndAppliedChangesWhatAClickOnATimeControlDoes)
{
    // A seconds display of 10 s in a window of its own.
    IPtr<TTimeValue> value = IPtr<TTimeValue>::adopt(new TTimeValue(TTime(TTimeDomain::secondsDomain(), 10.0)));
    IPtr<UPanel> window = IPtr<UPanel>::adopt(new UPanel(URect(100, 500, 400, 540), 0, ConstString(u"Time")));
    auto* control = new TTimeControl(URect(0, 0, 280, 40), 0, value.get(), ConstString(), -1);
    window->addView(control);
    // Cancelling the panel gives up one reference of its own.
    window->addRef();
    ASSERT_TRUE(window->show());
    // Counts back from the right edge: the width less the field after the seconds and the seconds
    // field itself gives the left edge of the seconds, and 2 more lies inside it. A y of 2 in a
    // height of 40 is within the top quarter, 0 to 10.
    const UPoint topOfSeconds(control->getWidth() - control->fieldWidth(TTimeFields::kSecond + 1) -
                                  control->fieldWidth(TTimeFields::kSecond) + 2,
                              2);
    clickAt(control, topOfSeconds);
    EXPECT_DOUBLE_EQ(value->getTime().getSeconds(), 10.0) << "stepping by drag: a click alone steps nothing";

    IPtr<GPreferenceEditor> editor = openOnControls();
    UControl* row = modeRow(*editor);
    ASSERT_NE(row, nullptr) << "the page shows the preference";
    EXPECT_EQ(row->getValue()->getInt(), UValueBox::kStepOnDrag);
    // The option menu steps to the first entry with the Up key.
    row->keyDown(UKeyCode(0, UKeyType::kUp, 0));
    // Two presses are needed, since drag stepping is the third entry and text input the first.
    row->keyDown(UKeyCode(0, UKeyType::kUp, 0));
    EXPECT_EQ(row->getValue()->getInt(), UValueBox::kTextInputOnClick);
    EXPECT_EQ(UValueBox::getMouseMode(), UValueBox::kStepOnDrag) << "nothing changes before Apply";
    click(editor->findControlByTag(GPreferenceEditor::kApplyTag));
    pump();
    EXPECT_EQ(UValueBox::getMouseMode(), UValueBox::kTextInputOnClick);
    click(editor->findControlByTag(UModalDialog::kActionTag));
    pump();
    EXPECT_FALSE(editor->isOpen());
    // Cancelled only if OK has not done so already, then the reference is dropped before the pool
    // is read.
    if (!editor->isCanceled())
        editor->cancel();
    editor = nullptr;
    int32_t stored = -1;
    FDefaultPool::instance().getInt("UValueBox", "Mouse Mode", stored);
    EXPECT_EQ(stored, UValueBox::kTextInputOnClick) << "OK keeps the choice";

    clickAt(control, topOfSeconds);
    EXPECT_DOUBLE_EQ(value->getTime().getSeconds(), 11.0) << "text input: the top quarter steps the field up";
    window->cancel();
}

TEST_F(TimeControlMode, TheStoredChoiceIsAppliedWhenTheDefaultsAreRead)
{
    // Both choices differ from the mode in force before their load, so a load that applied nothing
    // would fail each time.
    for (const int32_t choice : {int32_t(UValueBox::kStepOnClick), int32_t(UValueBox::kTextInputOnClick)}) {
        FDefaultPool::instance().setInt("UValueBox", "Mouse Mode", choice);
        GPreferenceManager::loadAll();
        EXPECT_EQ(UValueBox::getMouseMode(), choice);
        EXPECT_EQ(preference()->getValue()->getInt(), choice);
    }
    // The loop left text input in force, so drag stepping can only come from this load, which
    // holds 7 to the last entry, 2.
    FDefaultPool::instance().setInt("UValueBox", "Mouse Mode", 7);
    GPreferenceManager::loadAll();
    EXPECT_EQ(UValueBox::getMouseMode(), UValueBox::kStepOnDrag) << "a stored number beyond the list is held to it";
}

} // namespace
} // namespace vorn
