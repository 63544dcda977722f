// Tests of the radio groups: a group of switches clicked by the user, adoption of members that
// are already on, the respect-value rule, and the string-list control's own radio buttons.
#include "gui/controls/uradiogroup.h"

#include "gui/controls/tests/controltesting.h"
#include "gui/controls/uoptionmenu.h"
#include "gui/controls/uoptiontoggle.h"
#include "gui/controls/uswitch.h"
#include "gui/controls/uswitchvariants.h"
#include "gui/controls/utextdisplay.h"
#include "gui/controls/utextedit.h"
#include "gui/controls/uvaluebox.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace vorn {

namespace {

using controltest::ControlTest;
using controltest::EditRecorder;

// Builds switches and reads a group's state as a list. Each switch has its own value, so a test
// can tell the group's choice from the state of its members.
class RadioGroupTest : public ControlTest
{
protected:
    // A switch of its own on/off value at (0, 20 * index), 40 x 16, with a two-frame strip.
    USwitch* makeSwitch(int32_t index, int32_t on = 0)
    {
        // The local reference ends with this function, so the switch's own reference keeps the
        // value alive for the tests that read it later.
        IPtr<UIntValue> value = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
        value->setValue(on);
        // Rows 0 to 15 are black and rows 16 to 31 white, which makes two frames of 40 x 16, the
        // size of the switch.
        IPtr<UDIBitmap> strip = controltest::makeBitmap(40, 32, [](int32_t, int32_t y) { return y < 16 ? 0x000000u : 0xFFFFFFu; });
        // The switch is returned without a smart pointer because the view it is added to takes it
        // over; no test releases one.
        return new USwitch(URect(0, 20 * index, 40, 20 * index + 16), value.get(), strip.get(), USwitchBase::kOnOff);
    }
    // Values are listed in member order, so the position of the 1 is the index the group's value
    // should hold.
    std::vector<int32_t> memberValues(URadioGroup& group)
    {
        std::vector<int32_t> values;
        for (int32_t i = 0; i < group.countMembers(); ++i)
            values.push_back(group.getMember(i)->getInt());
        return values;
    }
};

} // namespace

TEST_F(RadioGroupTest, ClickingAMemberOnSelectsItAsOneEditAndTurnsTheOthersOff)
{
    IPtr<EditRecorder> recorder = IPtr<EditRecorder>::adopt(new EditRecorder);
    IPtr<UIntValue> choice = IPtr<UIntValue>::adopt(new UIntValue(0, 2));
    // The controller is set before the group is made, because it decides who leads: here the
    // group's value of 0 turns a member on, while a group value without a controller takes its
    // index from the members.
    choice->setController(recorder.get(), 1, false);
    auto* group = new URadioGroup(URect(10, 10, 110, 110), ConstString("modes"), choice.get(), 0, -1);
    std::vector<USwitch*> switches;
    for (int32_t i = 0; i < 3; ++i) {
        switches.push_back(makeSwitch(i));
        group->addView(switches.back());
    }
    show(group);
    // Value changes reach their listeners deferred, so the members are compared after a flush.
    controller().flushDeferred();
    ASSERT_EQ(group->countMembers(), 3);
    EXPECT_EQ(memberValues(*group), (std::vector<int32_t>{1, 0, 0})) << "the group value 0 turns member 0 on";

    // The point is in the switch's own coordinates, inside its 40 x 16 area. The click moves the
    // choice from 0 to 2 and the members from {1, 0, 0} to {0, 0, 1}. The recorder is attached to
    // the group's value alone, so the members' own changes do not show in its list.
    press(switches[2], UPoint(5, 5));
    EXPECT_EQ(choice->getInt(), 2);
    EXPECT_EQ(memberValues(*group), (std::vector<int32_t>{0, 0, 1}));
    EXPECT_EQ(recorder->edits, (std::vector<int32_t>{2})) << "one edit of the group value";
    EXPECT_EQ(group->getControl(1), switches[1]);
    // Three members have the indices 0 to 2, so 3 is the first index past the end and gives null.
    EXPECT_EQ(group->getControl(3), nullptr);

    // This is the opposite direction to the click: the program sets the group's value and the
    // members follow after the flush.
    choice->setValue(1);
    controller().flushDeferred();
    EXPECT_EQ(memberValues(*group), (std::vector<int32_t>{0, 1, 0})) << "the group value turns its member on";

    // The enabled state also passes from the group's value to its members, and also after a flush.
    choice->setEnabled(false);
    controller().flushDeferred();
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FALSE(group->getMember(i)->isEnabled()) << i;
}

TEST_F(RadioGroupTest, AGroupWithoutControllerTakesTheIndexOfAMemberThatIsOn)
{
    // The maximum of 10 is larger than the group needs, so the checks can see it drop to 0 first
    // and then grow with the members.
    IPtr<UIntValue> choice = IPtr<UIntValue>::adopt(new UIntValue(0, 10));
    IPtr<URadioGroup> group =
        IPtr<URadioGroup>::adopt(new URadioGroup(URect(0, 0, 100, 100), ConstString(""), choice.get(), 0, -1));
    EXPECT_EQ(choice->getMax(), 0) << "without a controller the maximum starts at 0";
    group->addView(makeSwitch(0));
    // This switch is on when it is added as the second member, so the group's value becomes 1. The
    // third member is off and raises only the maximum.
    group->addView(makeSwitch(1, 1));
    group->addView(makeSwitch(2));
    EXPECT_EQ(choice->getInt(), 1);
    EXPECT_EQ(choice->getMax(), 2) << "raised to the last index";
    auto* label = new UView(URect(0, 80, 10, 90), ConstString("label"));
    group->addView(label);
    EXPECT_EQ(group->countMembers(), 3) << "only controls are adopted";
}

// A label beside the switches is a text display: a control that shows and is not operated, so
// it joins no choice and the switches keep the indices 0 and 1.
TEST_F(RadioGroupTest, ControlsThatAreNotOperatedJoinNoChoice)
{
    IPtr<UIntValue> choice = IPtr<UIntValue>::adopt(new UIntValue(0, 10));
    IPtr<URadioGroup> group =
        IPtr<URadioGroup>::adopt(new URadioGroup(URect(0, 0, 100, 100), ConstString(""), choice.get(), 0, -1));
    IPtr<UStringValue> text = IPtr<UStringValue>::adopt(new UStringValue("Mode"));
    auto* label = new UTextDisplay(URect(0, 80, 40, 96), 0, text.get(), ConstString(""), -1);
    // The label and the drag-transparent switch are added before the others. If either were
    // counted, the switches would not start at index 0 and the checks by index would fail.
    group->addView(label);
    IPtr<UIntValue> draggedValue = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    auto* dragged = new USwitch(URect(50, 80, 90, 96), draggedValue.get(), nullptr,
                                USwitchBase::kOnOff | USwitchBase::kDragTransparent);
    group->addView(dragged);
    USwitch* first = makeSwitch(0);
    group->addView(first);
    USwitch* second = makeSwitch(1, 1);
    group->addView(second);
    IPtr<UIntValue> toggled = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    auto* toggle = new UOptionToggle(URect(0, 60, 40, 76), 0, toggled.get(), ConstString(""), -1);
    group->addView(toggle);
    // Five controls were added and three joined: the two plain switches and the toggle. The
    // maximum is therefore 2.
    ASSERT_EQ(group->countMembers(), 3);
    EXPECT_EQ(group->getMember(0), first->getValue());
    EXPECT_EQ(group->getMember(1), second->getValue());
    EXPECT_EQ(group->getMember(2), toggled.get()) << "a toggle is clicked, so it joins";
    EXPECT_EQ(choice->getInt(), 1) << "the switch that is on is the second member";
    EXPECT_EQ(choice->getMax(), 2);
    // A member that is not chosen is turned off through its value, so an unchanged text shows that
    // the group never wrote to the label.
    String shown;
    text->toString(shown);
    EXPECT_STREQ(shown.text8(), "Mode") << "the label's value is left alone";
}

// A "dragtransparent" button joins only when it shows something to click: a bitmap, a title,
// or it is drawn elsewhere ("nodraw"). The editing kinds of text display join.
TEST_F(RadioGroupTest, WhichControlsJoinAChoice)
{
    const uint32_t transparent = USwitchBase::kOnOff | USwitchBase::kDragTransparent;
    // The bitmap is made outside the table because a lambda in it refers to this variable when the
    // loop runs.
    IPtr<UDIBitmap> icon = controltest::makeBitmap(8, 8, [](int32_t, int32_t) { return 0x000000u; });
    const struct
    {
        const char* what;
        // The value is passed in so that each control gets the one its own loop pass created,
        // which the pass then compares with member 0.
        std::function<UControl*(UValue*)> make;
        bool joins;
    } cases[] = {
        {"a bare dragtransparent button",
         [&](UValue* v) { return new UTransparentButton(URect(0, 0, 20, 16), v, nullptr, transparent, ConstString("")); },
         false},
        {"a dragtransparent button with a title",
         [&](UValue* v) { return new UTransparentButton(URect(0, 0, 20, 16), v, nullptr, transparent, ConstString("Go")); },
         true},
        {"a dragtransparent button with a bitmap",
         [&](UValue* v) { return new UTransparentButton(URect(0, 0, 20, 16), v, icon.get(), transparent, ConstString("")); },
         true},
        {"a dragtransparent button drawn elsewhere",
         [&](UValue* v) {
             return new UTransparentButton(URect(0, 0, 20, 16), v, nullptr, transparent | USwitchBase::kNoDraw, ConstString(""));
         },
         true},
        {"a plain bare button",
         [&](UValue* v) { return new UTransparentButton(URect(0, 0, 20, 16), v, nullptr, USwitchBase::kOnOff, ConstString("")); },
         true},
        {"a text edit", [&](UValue* v) { return new UTextEdit(URect(0, 0, 40, 16), 0, v, ConstString(""), -1); }, true},
        {"a value box", [&](UValue* v) { return new UValueBox(URect(0, 0, 40, 16), 0, v, ConstString(""), -1); }, true},
        {"an option menu", [&](UValue* v) { return new UOptionMenu(URect(0, 0, 40, 16), 0, v, ConstString(""), -1); }, true},
    };
    // Every case has a new group, so the member count is 0 or 1 and depends on that one control.
    for (const auto& c : cases) {
        IPtr<UIntValue> choice = IPtr<UIntValue>::adopt(new UIntValue(0, 10));
        IPtr<URadioGroup> group =
            IPtr<URadioGroup>::adopt(new URadioGroup(URect(0, 0, 100, 100), ConstString(""), choice.get(), 0, -1));
        IPtr<UIntValue> member = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
        group->addView(c.make(member.get()));
        // This stops the test on a wrong count, so member 0 is read only when it exists.
        ASSERT_EQ(group->countMembers(), c.joins ? 1 : 0) << c.what;
        if (c.joins) {
            EXPECT_EQ(group->getMember(0), member.get()) << c.what;
        }
    }
}

TEST_F(RadioGroupTest, NestedControlsJoinInTheOrderTheViewsStand)
{
    IPtr<UIntValue> choice = IPtr<UIntValue>::adopt(new UIntValue(0, 10));
    IPtr<URadioGroup> group =
        IPtr<URadioGroup>::adopt(new URadioGroup(URect(0, 0, 100, 100), ConstString(""), choice.get(), 0, -1));
    auto* box = new UView(URect(0, 0, 50, 50), ConstString("box"));
    USwitch* first = makeSwitch(0);
    box->addView(first);
    // The box is a plain view and does not join when added, and neither does the switch inside it.
    // The second switch is a direct child, so it holds index 0 until the nested controls are
    // joined.
    group->addView(box);
    USwitch* second = makeSwitch(1, 1);
    group->addView(second);
    auto* outer = new UView(URect(0, 50, 50, 100), ConstString("outer"));
    auto* inner = new UView(URect(0, 0, 50, 20), ConstString("inner"));
    USwitch* third = makeSwitch(0);
    inner->addView(third);
    outer->addView(inner);
    USwitch* fourth = makeSwitch(1);
    outer->addView(fourth);
    group->addView(outer);

    // Members are numbered depth first in view order: the box's switch, the direct switch, the one
    // in "inner", then the one beside "inner". The switch that is on moves from index 0 to 1, and
    // the group's value has to move with it.
    group->joinNestedControls();
    ASSERT_EQ(group->countMembers(), 4);
    EXPECT_EQ(group->getMember(0), first->getValue());
    EXPECT_EQ(group->getMember(1), second->getValue());
    EXPECT_EQ(group->getMember(2), third->getValue());
    EXPECT_EQ(group->getMember(3), fourth->getValue());
    EXPECT_EQ(choice->getInt(), 1) << "the group's value is the new index of the member that is on";
    EXPECT_EQ(choice->getMax(), 3);
    // The new numbering must also work from member to group: turning on the third switch sets the
    // choice to 2 and turns the second off.
    third->getValue()->setValue(1);
    controller().flushDeferred();
    EXPECT_EQ(choice->getInt(), 2) << "the third member found answers to index 2";
    EXPECT_EQ(memberValues(*group), (std::vector<int32_t>{0, 0, 1, 0}));
}

TEST_F(RadioGroupTest, RespectingTheValueKeepsItsMaximumUntilTheGroupIsAttached)
{
    // The range 0..9 allows more than five members need. The maximum stays 9 while they are added
    // and falls to 4, the last index, once the group is shown.
    IPtr<UIntValue> choice = IPtr<UIntValue>::adopt(new UIntValue(0, 9));
    auto* group = new URadioGroup(URect(0, 0, 100, 120), ConstString(""), choice.get(),
                                  URadioGroup::kRespectValue | URowColumnLayout::kVertical, -1);
    for (int32_t i = 0; i < 5; ++i)
        group->addView(makeSwitch(0));
    EXPECT_EQ(choice->getMax(), 9);
    show(group);
    EXPECT_EQ(choice->getMax(), 4);
    EXPECT_GT(group->getControl(4)->getFrameRect().top, group->getControl(0)->getFrameRect().top)
        << "the vertical layout stacks the members";
}

TEST_F(RadioGroupTest, AStringListControlMakesOneRadioButtonPerEntryInEqualCells)
{
    // The null pointer ends the list. Four entries in a control 100 pixels high give cells of 25
    // pixels.
    const char* const entries[] = {"One", "Two", "Three", "Four", nullptr};
    IPtr<UStringListValue> list = IPtr<UStringListValue>::adopt(new UStringListValue(entries));
    auto* control = new URadioGroupControl(URect(0, 0, 80, 100), URadioGroupControl::kVertical, list.get(), nullptr);
    show(control);
    controller().flushDeferred();
    ASSERT_EQ(control->countSubViews(), 4);
    // The control is only a container view; the buttons inside it are the controls that carry
    // values.
    EXPECT_FALSE(control->isTypeOf("UControl"));
    EXPECT_TRUE(control->isTypeOf("UView"));
    int32_t top = 0;
    std::vector<UControl*> buttons;
    // The expected top advances with the child: 0, 25, 50 and 75.
    for (UView* child = control->getFirstSubView(); child; child = control->getNextSubView(child), top += 25) {
        EXPECT_EQ(child->getFrameRect().left, 0);
        EXPECT_EQ(child->getFrameRect().top, top);
        EXPECT_EQ(child->getFrameRect().getHeight(), 25) << "the scheme's button keeps the cell's height";
        // The type is checked before the cast, since the scheme decides which class of button is
        // made.
        ASSERT_TRUE(child->isTypeOf("UControl")) << child->className();
        buttons.push_back(static_cast<UControl*>(child));
    }
    // On and off are compared with the button's own maximum and minimum, so the test does not
    // depend on the range the button uses.
    EXPECT_EQ(buttons[0]->getInt(), buttons[0]->getMax()) << "the entry of the value is on";
    EXPECT_EQ(list->getInt(), 0) << "the value is set back after the entries are made";

    // The third button is turned on through its value. After the flush the list follows to 2 and
    // the first button goes back to its minimum.
    buttons[2]->getValue()->setValue(buttons[2]->getValue()->getMax());
    controller().flushDeferred();
    EXPECT_EQ(list->getInt(), 2);
    EXPECT_EQ(buttons[0]->getInt(), buttons[0]->getMin());

    // Four entries allow the values 0 to 3, so 7 ends at 3.
    list->setValue(7);
    controller().flushDeferred();
    EXPECT_EQ(list->getInt(), 3) << "the list keeps its value to its entries";
}

TEST_F(RadioGroupTest, SideBySideEntriesShareTheWidth)
{
    const char* const entries[] = {"L", "R", nullptr};
    IPtr<UStringListValue> list = IPtr<UStringListValue>::adopt(new UStringListValue(entries));
    // The control is never shown here, so its entries must be made and placed by the constructor.
    // Two entries in 100 pixels get 50 each, which puts the second at x = 50.
    IPtr<URadioGroupControl> control = IPtr<URadioGroupControl>::adopt(
        new URadioGroupControl(URect(0, 0, 100, 20), URadioGroupControl::kHorizontal, list.get(), nullptr));
    ASSERT_EQ(control->countSubViews(), 2);
    const URect& left = control->getFirstSubView()->getFrameRect();
    const URect& right = control->getNextSubView(control->getFirstSubView())->getFrameRect();
    EXPECT_EQ(left.left, 0);
    EXPECT_EQ(right.left, 50);
    EXPECT_EQ(left.getHeight(), 20);
    EXPECT_EQ(right.top, 0);
}

TEST_F(RadioGroupTest, AValueWithMoreStepsThanTheControlHasPixelsMakesNoEntries)
{
    // The range has 2147483648 steps, one more than int32 can hold, so the limit must work without
    // counting them in 32 bits. The control is only 100 pixels wide.
    IPtr<UIntValue> wide = IPtr<UIntValue>::adopt(new UIntValue(0, 2147483647));
    IPtr<URadioGroupControl> control = IPtr<URadioGroupControl>::adopt(
        new URadioGroupControl(URect(0, 0, 100, 20), URadioGroupControl::kHorizontal, wide.get(), nullptr));
    EXPECT_EQ(control->countSubViews(), 0);
    // An empty list is the other extreme: there is no entry to divide the width by, and no button
    // is made.
    IPtr<UStringListValue> empty = IPtr<UStringListValue>::adopt(new UStringListValue);
    IPtr<URadioGroupControl> none = IPtr<URadioGroupControl>::adopt(
        new URadioGroupControl(URect(0, 0, 100, 20), URadioGroupControl::kHorizontal, empty.get(), nullptr));
    EXPECT_EQ(none->countSubViews(), 0);
}

TEST_F(RadioGroupTest, AValueGroupNamesItsMembersAndKeepsOneOfThemOn)
{
    IPtr<URadioValueGroup> group = IPtr<URadioValueGroup>::adopt(new URadioValueGroup);
    IPtr<EditRecorder> recorder = IPtr<EditRecorder>::adopt(new EditRecorder);
    std::vector<IPtr<UIntValue>> members;
    // A member added with an empty name is named after its index, so the three become "0", "b" and
    // "2".
    for (const char* name : {"", "b", ""}) {
        members.push_back(IPtr<UIntValue>::adopt(new UIntValue(0, 1)));
        // All three members share one recorder, so its list shows every edit made through any of
        // them.
        members.back()->setController(recorder.get(), 1, false);
        EXPECT_EQ(group->addValue(members.back().get(), ConstString(name)), members.back().get());
    }
    UStringListValue* selection = group->getSelection();
    ASSERT_EQ(selection->count(), 3);
    EXPECT_EQ(String(selection->getString(0)), ConstString(u"0"));
    EXPECT_EQ(String(selection->getString(1)), ConstString(u"b"));
    EXPECT_EQ(String(selection->getString(2)), ConstString(u"2"));
    // The name "index" is answered with the selection and other names are looked up among the
    // members. "3" is one past the last index and "x" was never given, so both yield null.
    EXPECT_EQ(group->getValue("index"), selection);
    EXPECT_EQ(group->getValue("2"), members[2].get());
    EXPECT_EQ(group->getValue("3"), nullptr);
    EXPECT_EQ(group->getValue("x"), nullptr);

    // Two members are turned on by the program, which records no edit. This gives the selection
    // two members to turn off in the next step.
    members[0]->setValue(1);
    members[2]->setValue(1);
    controller().flushDeferred();
    selection->setValue(1);
    // The selection already stands at 1 when it is edited. The flush turns member 1 on as an edit,
    // while members 0 and 2 go off without one, so the recorder holds a single 1.
    selection->edit(1);
    controller().flushDeferred();
    EXPECT_EQ(members[1]->getInt(), 1);
    EXPECT_EQ(members[0]->getInt(), 0);
    EXPECT_EQ(members[2]->getInt(), 0);
    EXPECT_EQ(recorder->edits, (std::vector<int32_t>{1})) << "one edit: the member turned on";

    // Now the edit starts at a member: the selection moves to 2 and the member chosen before goes
    // off.
    members[2]->edit(1);
    controller().flushDeferred();
    EXPECT_EQ(selection->getInt(), 2);
    EXPECT_EQ(members[1]->getInt(), 0);
}

} // namespace vorn
