// Tests of the option menu driven as a user does, headless: a click pops the entries up and a
// choice sets the value, Escape closes it without a change, the wheel and the keys step the
// value, a command menu keeps its caption, and the field shows the chosen entry's text.
#include "gui/controls/uoptionmenu.h"

#include "collect/fmessage.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/menus/umenu.h"
#include "gui/os/win/osmenu.h"
#include "gui/values/umenuvalue.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

using controltest::ControlTest;
using controltest::EditRecorder;

constexpr uint8_t kVkReturn = 0x0D;
constexpr uint8_t kVkEscape = 0x1B;
constexpr uint8_t kVkDown = 0x28;

std::u16string textOf(const UTextDisplay& display)
{
    String text;
    display.getText(text);
    return std::u16string(text.text16());
}

class OptionMenuTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        value_ = IPtr<UIntValue>::adopt(new UIntValue(3, 5));
        value_->setController(recorder_, 1, false);
    }
    void TearDown() override
    {
        osSetMenuIdleHandler({});
        value_->setController(nullptr, 0, false);
        ControlTest::TearDown();
    }
    // While a menu is open, presses the keys one per idle pass, then Escape; records whether the
    // menu was open with the control's pressed look.
    void answerMenuWith(std::vector<uint8_t> keys, UView* control)
    {
        keys_ = std::move(keys);
        next_ = 0;
        osSetMenuIdleHandler([this, control] {
            if (control)
                pressedWhileOpen_ = (control->getFlags() & UView::kHighlight) != 0;
            ++menuPasses_;
            const uint8_t vk = next_ < keys_.size() ? keys_[next_++] : kVkEscape;
            display().injectKey(vk, true);
            display().injectKey(vk, false);
        });
    }
    UOptionMenu* makeMenu(uint32_t style, UValue* value, const char* name = "")
    {
        auto* menu = new UOptionMenu(URect(10, 10, 130, 30), style, value, ConstString(name), -1);
        show(menu);
        return menu;
    }
    static int64_t wheel(UView* view, double distance, int32_t axis = 1)
    {
        FMessage message("Wheel");
        message.setFloat("Distance", distance);
        message.setInt("Axis", axis);
        return view->notify(&message);
    }

    IPtr<UIntValue> value_;
    IPtr<EditRecorder> recorder_ = IPtr<EditRecorder>::adopt(new EditRecorder());
    std::vector<uint8_t> keys_;
    size_t next_ = 0;
    int32_t menuPasses_ = 0;
    bool pressedWhileOpen_ = false;
};

TEST_F(OptionMenuTest, ClickOpensTheRangeAndTheSecondEntrySetsFour)
{
    UOptionMenu* menu = makeMenu(0, value_);
    answerMenuWith({kVkDown, kVkDown, kVkReturn}, menu);
    press(menu, UPoint(5, 5));
    EXPECT_GT(menuPasses_, 0) << "the click opened a menu";
    EXPECT_TRUE(pressedWhileOpen_);
    EXPECT_EQ(menu->getFlags() & UView::kHighlight, 0u);
    EXPECT_EQ(value_->getInt(), 4);
    EXPECT_EQ(recorder_->edits, (std::vector<int32_t>{4}));
}

TEST_F(OptionMenuTest, EscapeClosesWithoutAChange)
{
    value_->setInt(4);
    UOptionMenu* menu = makeMenu(0, value_);
    answerMenuWith({kVkDown}, menu);
    press(menu, UPoint(5, 5));
    EXPECT_GT(menuPasses_, 0);
    EXPECT_EQ(value_->getInt(), 4);
    EXPECT_TRUE(recorder_->edits.empty());
}

TEST_F(OptionMenuTest, ChoosingTheCurrentEntryChangesNothingUnlessAlwaysNotify)
{
    struct Case
    {
        uint32_t style;
        size_t edits;
    };
    for (const Case& c : {Case{0, 0}, Case{UOptionMenu::kAlwaysNotify, 1}, Case{UOptionMenu::kCommandMenu, 1}}) {
        recorder_->edits.clear();
        value_->setInt(3);
        UOptionMenu* menu = makeMenu(c.style, value_);
        answerMenuWith({kVkDown, kVkReturn}, nullptr);
        press(menu, UPoint(5, 5));
        EXPECT_EQ(value_->getInt(), 3) << c.style;
        EXPECT_EQ(recorder_->edits.size(), c.edits) << c.style;
    }
}

TEST_F(OptionMenuTest, DisabledValueOpensNothing)
{
    value_->setEnabled(false);
    UOptionMenu* menu = makeMenu(0, value_);
    answerMenuWith({kVkReturn}, nullptr);
    press(menu, UPoint(5, 5));
    EXPECT_EQ(menuPasses_, 0);
    EXPECT_EQ(value_->getInt(), 3);
}

TEST_F(OptionMenuTest, MenuValueChoiceSetsTheChosenItem)
{
    auto items = IPtr<UMenu>::adopt(new UMenu(ConstString("Modes")));
    items->appendItem(u"Off", 10, nullptr);
    items->appendItem(u"Slow", 20, nullptr);
    items->appendItem(u"Fast", 30, nullptr);
    auto choice = IPtr<UMenuValue>::adopt(new UMenuValue(items, true));
    choice->setInt(10);
    UOptionMenu* menu = makeMenu(0, choice);
    EXPECT_EQ(menu->getMenuValue(), choice.get());
    EXPECT_EQ(textOf(*menu), u"Off");
    answerMenuWith({kVkDown, kVkDown, kVkDown, kVkReturn}, menu);
    press(menu, UPoint(5, 5));
    EXPECT_EQ(choice->getInt(), 30);
    EXPECT_EQ(textOf(*menu), u"Fast");
}

TEST_F(OptionMenuTest, WheelStepsAndSkipsOneSeparator)
{
    auto items = IPtr<UMenu>::adopt(new UMenu(ConstString("")));
    items->appendItem(u"One", 0, nullptr);
    items->appendSeparator();
    items->appendItem(u"Two", 0, nullptr);
    auto choice = IPtr<UMenuValue>::adopt(new UMenuValue(items, false));
    choice->setInt(0);
    UOptionMenu* menu = makeMenu(0, choice);
    EXPECT_EQ(wheel(menu, -1.0), 1);
    EXPECT_EQ(choice->getInt(), 2) << "towards the user: the next entry, past the separator";
    EXPECT_EQ(textOf(*menu), u"Two");
    EXPECT_EQ(wheel(menu, 1.0), 1);
    EXPECT_EQ(choice->getInt(), 0);
    EXPECT_EQ(wheel(menu, -1.0, 2), 1);
    EXPECT_EQ(choice->getInt(), 0) << "the horizontal axis does nothing";
}

TEST_F(OptionMenuTest, WheelIsIgnoredWithNoWheelCommandMenuOrDisabled)
{
    UOptionMenu* noWheel = makeMenu(UOptionMenu::kNoWheel, value_);
    UOptionMenu* command = makeMenu(UOptionMenu::kCommandMenu, value_);
    EXPECT_EQ(wheel(noWheel, -1.0), 1);
    EXPECT_EQ(wheel(command, -1.0), 1);
    EXPECT_EQ(value_->getInt(), 3);
    UOptionMenu* plain = makeMenu(0, value_);
    value_->setEnabled(false);
    EXPECT_EQ(wheel(plain, -1.0), 1);
    EXPECT_EQ(value_->getInt(), 3);
    value_->setEnabled(true);
    EXPECT_EQ(wheel(plain, -1.0), 1);
    EXPECT_EQ(value_->getInt(), 4);
}

TEST_F(OptionMenuTest, KeysStepWithinTheRange)
{
    UOptionMenu* menu = makeMenu(0, value_);
    struct Case
    {
        uint8_t type;
        uint8_t modifiers;
        bool handled;
        int32_t after;
    };
    const Case cases[] = {
        {UKeyType::kUp, 0, true, 3},          // at the minimum: no change
        {UKeyType::kDown, 0, true, 4},        {UKeyType::kPadAdd, 0, true, 5},
        {UKeyType::kPageDown, 0, true, 5},    // at the maximum: no change
        {UKeyType::kPadSubtract, 0, true, 4}, {UKeyType::kHome, 0, true, 3},
        {UKeyType::kEnd, 0, true, 5},         {UKeyType::kPageUp, 0, true, 4},
        {UKeyType::kDown, UModifier::kShift, false, 4}, {UKeyType::kLeft, 0, false, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(menu->keyDown(UKeyCode(0, c.type, c.modifiers)), c.handled) << int(c.type);
        EXPECT_EQ(value_->getInt(), c.after) << int(c.type);
    }
    EXPECT_EQ(recorder_->edits, (std::vector<int32_t>{4, 5, 4, 3, 5, 4}));
}

TEST_F(OptionMenuTest, SpaceOpensTheMenuOnlyWhenTheControlTakesFocus)
{
    UOptionMenu* untitled = makeMenu(0, value_);
    EXPECT_FALSE(untitled->wantsFocus());
    EXPECT_FALSE(untitled->keyDown(UKeyCode(u' ', UKeyType::kSpace, 0)));
    UOptionMenu* titled = makeMenu(0, value_, "Mode");
    EXPECT_TRUE(titled->wantsFocus());
    answerMenuWith({kVkDown, kVkDown, kVkDown, kVkReturn}, titled);
    EXPECT_TRUE(titled->keyDown(UKeyCode(u' ', UKeyType::kSpace, 0)));
    EXPECT_GT(menuPasses_, 0);
    EXPECT_EQ(value_->getInt(), 5);
}

TEST_F(OptionMenuTest, CommandMenuShowsItsCaptionAndIgnoresKeys)
{
    auto items = IPtr<UMenu>::adopt(new UMenu(ConstString("Actions")));
    items->appendItem(u"Copy", 0, nullptr);
    items->appendItem(u"Paste", 0, nullptr);
    auto choice = IPtr<UMenuValue>::adopt(new UMenuValue(items, false));
    UOptionMenu* titled = makeMenu(UOptionMenu::kCommandMenu, choice, "Edit");
    EXPECT_EQ(textOf(*titled), u"Actions");
    choice->setInt(1);
    EXPECT_EQ(textOf(*titled), u"Actions");
    items->setTitle(ConstString(""));
    EXPECT_EQ(textOf(*titled), u"Edit");
    EXPECT_FALSE(titled->keyDown(UKeyCode(0, UKeyType::kDown, 0)));
    EXPECT_EQ(choice->getInt(), 1);
}

TEST_F(OptionMenuTest, SetMenuKeepsTheControllerAndTagOfTheReplacedValue)
{
    value_->setController(recorder_, 7, false);
    UOptionMenu* menu = makeMenu(0, value_);
    EXPECT_EQ(menu->getMenu(), nullptr);
    auto items = IPtr<UMenu>::adopt(new UMenu(ConstString("")));
    items->appendItem(u"A", 0, nullptr);
    items->appendItem(u"B", 0, nullptr);
    menu->setMenu(items);
    EXPECT_EQ(menu->getMenu(), items.get());
    UValue* bound = menu->getValue();
    ASSERT_NE(bound, value_.get());
    EXPECT_EQ(bound->getControllerObject(), recorder_.get());
    EXPECT_EQ(bound->getTag(), 7);
    EXPECT_TRUE(menu->keyDown(UKeyCode(0, UKeyType::kDown, 0)));
    EXPECT_EQ(textOf(*menu), u"B");
    bound->setController(nullptr, 0, false);
}

TEST_F(OptionMenuTest, FieldLeavesRoomForTheDropDownButton)
{
    UOptionMenu* plain = makeMenu(0, value_);
    UOptionMenu* led = makeMenu(UTextDisplay::kLed, value_);
    UOptionMenu* none = makeMenu(UOptionMenu::kNoDropDown, value_);
    EXPECT_EQ(plain->getSizeRect().getWidth(), 120 - 12);
    EXPECT_EQ(led->getSizeRect().getWidth(), 120 - 7);
    EXPECT_EQ(none->getSizeRect().getWidth(), 120);
}

// The pixels of the rectangle that have the colour.
int32_t countOf(UWindow* window, const URect& r, uint32_t colour)
{
    OsSurface& surface = window->getNativeWindow()->surface();
    int32_t n = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x)
            n += (surface.pixelAt(x, y) & 0xFFFFFFu) == colour ? 1 : 0;
    return n;
}

// The pixels of the field that differ from its fill colour.
int32_t inkIn(UWindow* window, const URect& r, uint32_t fill)
{
    OsSurface& surface = window->getNativeWindow()->surface();
    int32_t n = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x)
            n += (surface.pixelAt(x, y) & 0xFFFFFFu) != fill ? 1 : 0;
    return n;
}

TEST_F(OptionMenuTest, FieldDrawsTheTitleOfTheChosenEntry)
{
    constexpr uint32_t kFill = 0xFFFFFFu;
    auto items = IPtr<UMenu>::adopt(new UMenu(ConstString("")));
    items->appendItem(u"", 0, nullptr);
    items->appendItem(u"WWWWWWWW", 0, nullptr);
    auto choice = IPtr<UMenuValue>::adopt(new UMenuValue(items, false));
    choice->setInt(0);
    UOptionMenu* menu = makeMenu(0, choice);
    menu->setBackgroundBrush(UBrush(UColor(kFill)));
    const URect field(10, 10, 10 + menu->getSizeRect().getWidth(), 30);
    window_->redraw();
    EXPECT_EQ(inkIn(window_, field, kFill), 0) << "an empty entry draws no text";
    answerMenuWith({kVkDown, kVkDown, kVkReturn}, menu);
    press(menu, UPoint(5, 5));
    ASSERT_EQ(choice->getInt(), 1);
    window_->redraw();
    EXPECT_GT(inkIn(window_, field, kFill), 20) << "the chosen entry's title is drawn";
}

// The pixels of the rectangle that are nearly black (the arrow and the text).
int32_t darkIn(UWindow* window, const URect& r)
{
    OsSurface& surface = window->getNativeWindow()->surface();
    int32_t n = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) {
            const uint32_t p = surface.pixelAt(x, y);
            n += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 0x30 ? 1 : 0;
        }
    return n;
}

TEST_F(OptionMenuTest, DropDownButtonShowsAnArrowUnlessNoDropDown)
{
    auto* backdrop = new controltest::BackdropView(URect(0, 0, 300, 200));
    show(backdrop);
    auto* withButton = new UOptionMenu(URect(10, 10, 130, 30), 0, value_, ConstString(""), -1);
    auto* without = new UOptionMenu(URect(10, 40, 130, 60), UOptionMenu::kNoDropDown, value_, ConstString(""), -1);
    show(withButton);
    show(without);
    window_->redraw();
    EXPECT_GT(darkIn(window_, URect(10 + 108, 10, 130, 30)), 3) << "the arrow in the button";
    EXPECT_EQ(countOf(window_, URect(10 + 108, 10, 130, 30), controltest::BackdropView::kBackdrop), 0);
    EXPECT_EQ(darkIn(window_, URect(10 + 108, 40, 130, 60)), 0);
}

TEST_F(OptionMenuTest, InvisibleDrawsNothingAndHideFirstOnlyTheFieldAtTheMinimum)
{
    auto* backdrop = new controltest::BackdropView(URect(0, 0, 300, 200));
    show(backdrop);
    UOptionMenu* invisible = makeMenu(UOptionMenu::kInvisible, value_);
    auto* hidden = new UOptionMenu(URect(10, 40, 130, 60), UOptionMenu::kHideFirst, value_, ConstString(""), -1);
    hidden->setBackgroundBrush(UBrush(UColor(0xFFFFFFu)));
    show(hidden);
    window_->redraw();
    const URect invisibleArea(10, 10, 130, 30);
    const URect hiddenInside(11, 41, 129, 59);
    const URect hiddenField(11, 41, 10 + 108, 59);
    EXPECT_EQ(countOf(window_, invisibleArea, controltest::BackdropView::kBackdrop), 120 * 20);
    EXPECT_EQ(inkIn(window_, hiddenField, 0xFFFFFFu), 0) << "at the minimum: only the field's fill";
    EXPECT_EQ(darkIn(window_, hiddenInside), 0) << "and no arrow";
    value_->setInt(4);
    window_->redraw();
    EXPECT_GT(inkIn(window_, hiddenInside, 0xFFFFFFu), 20) << "above the minimum: the text and the arrow";
    EXPECT_EQ(countOf(window_, invisibleArea, controltest::BackdropView::kBackdrop), 120 * 20);
    EXPECT_NE(invisible, nullptr);
}

} // namespace
} // namespace vorn
