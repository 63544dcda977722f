// Tests of the option menu driven as a user does, headless: a click pops the entries up and a
// choice sets the value, Escape closes it without a change, the wheel and the keys step the
// value, a command menu keeps its caption, and the field shows the chosen entry's text.
#include "gui/controls/uoptionmenu.h"

#include "collect/fmessage.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/controls/upopupselector.h"
#include "gui/menus/umenu.h"
#include "gui/skin/tests/globalskintesting.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uscheme.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/app/udesktop.h"
#include "gui/os/win/osmenu.h"
#include "gui/values/umenuvalue.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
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

// The tag menu "Modes": Off 10, Slow 20 and Fast 30, their items aimed at target.
IPtr<UMenu> makeModes(CmObject* target = nullptr)
{
    auto items = IPtr<UMenu>::adopt(new UMenu(ConstString("Modes")));
    items->appendItem(u"Off", 10, target);
    items->appendItem(u"Slow", 20, target);
    items->appendItem(u"Fast", 30, target);
    return items;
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
    // Over a backdrop, two menus of the title with 150 pixels of display each: the upper one
    // across the window, the lower one below it, with its style, up to the right edge given.
    void showUpperAndLower(const char* title, uint32_t lowerStyle, int32_t lowerRight, UOptionMenu*& upper,
                           UOptionMenu*& lower)
    {
        show(new controltest::BackdropView(URect(0, 0, 400, 200)));
        constexpr int32_t kDisplayWidth = 150;
        upper = new UOptionMenu(URect(10, 10, 390, 30), UTextDisplay::kBorder, value_, ConstString(title), kDisplayWidth);
        lower = new UOptionMenu(URect(10, 40, lowerRight, 60), lowerStyle, value_, ConstString(title), kDisplayWidth);
        show(upper);
        show(lower);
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

// A value bound to the control while its menu is open: the entry chosen is one of the value the
// menu shows, which takes it; the new value is left as it was.
TEST_F(OptionMenuTest, AValueBoundWhileTheMenuIsOpenLeavesTheChoiceToTheValueItShows)
{
    UOptionMenu* menu = makeMenu(0, value_);
    auto other = IPtr<UIntValue>::adopt(new UIntValue(0, 9));
    other->setValue(7);
    const uint8_t keys[] = {kVkDown, kVkDown, kVkReturn};
    size_t next = 0;
    osSetMenuIdleHandler([&] {
        if (next == 0)
            menu->setValue(other);
        const uint8_t vk = next < std::size(keys) ? keys[next++] : kVkEscape;
        display().injectKey(vk, true);
        display().injectKey(vk, false);
    });
    press(menu, UPoint(5, 5));
    ASSERT_EQ(menu->getValue(), other.get()) << "bound while the menu was open";
    EXPECT_EQ(value_->getInt(), 4) << "the second entry of 3 to 5";
    EXPECT_EQ(recorder_->edits, (std::vector<int32_t>{4}));
    EXPECT_FALSE(value_->isEditing());
    EXPECT_EQ(other->getInt(), 7);
    EXPECT_FALSE(other->isEditing());
}

// The drop-down button and the title lie beside the field: a click on either opens the entries
// as a click on the field does.
TEST_F(OptionMenuTest, AClickOnTheDropDownButtonOrTheTitleOpensTheEntries)
{
    UOptionMenu* menu = makeMenu(0, value_, "Mode");
    const URect& field = menu->getSizeRect();
    const int32_t button = field.getWidth() + menu->getDropDownWidth() / 2;
    const int32_t title = field.getWidth() + menu->getDropDownWidth() + 4;
    ASSERT_LT(title, menu->getFrameRect().getWidth()) << "the title lies inside the frame";
    for (const int32_t x : {button, title}) {
        value_->setInt(3);
        recorder_->edits.clear();
        menuPasses_ = 0;
        answerMenuWith({kVkDown, kVkDown, kVkReturn}, menu);
        press(menu, UPoint(x, 5));
        EXPECT_GT(menuPasses_, 0) << "a click at " << x << " opened a menu";
        EXPECT_EQ(value_->getInt(), 4) << x;
        EXPECT_EQ(recorder_->edits, (std::vector<int32_t>{4})) << x;
    }
}

TEST_F(OptionMenuTest, TheEntriesOpenBelowTheControlOrWithUseMouseCoordsAtTheMouse)
{
    for (const uint32_t style : {0u, uint32_t(UOptionMenu::kUseMouseCoords)}) {
        UOptionMenu* menu = makeMenu(style, value_);
        Rect shownAt;
        osSetMenuIdleHandler([&] {
            shownAt = display().focusWindow()->clientRect();
            display().injectKey(kVkEscape, true);
            display().injectKey(kVkEscape, false);
        });
        const UPoint click(30, 5);
        press(menu, click);
        UPoint expected = style ? click : UPoint(0, menu->getHeight());
        menu->localToScreen(expected);
        EXPECT_EQ(shownAt.left, expected.x) << style;
        EXPECT_EQ(shownAt.top, expected.y) << style;
        EXPECT_EQ(value_->getInt(), 3);
    }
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

TEST_F(OptionMenuTest, TheReleaseOfTheOpeningClickChoosesNothingWhereTheMenuOpensOverTheControl)
{
    // Near the bottom of the work area the entries open upwards, over the field the click hit.
    window_->setPosition(UPoint(kWindowLeft, 1040 - 200));
    auto* menu = new UOptionMenu(URect(10, 170, 130, 190), 0, value_, ConstString(""), -1);
    show(menu);
    int32_t passes = 0;
    int32_t passesAfterRelease = 0;
    osSetMenuIdleHandler([&] {
        ++passes;
        if (passes == 1) {
            // The button comes up where it went down, without a move in between.
            display().injectMouseButton(display().mousePosition(), OsButton::kLeft, false);
            return;
        }
        ++passesAfterRelease;
        display().injectKey(kVkEscape, true);
        display().injectKey(kVkEscape, false);
    });
    press(menu, UPoint(5, 5), {}, false);
    EXPECT_GT(passesAfterRelease, 0) << "the menu stays open after the release";
    EXPECT_EQ(value_->getInt(), 3);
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
    auto items = makeModes();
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

// Items may come after the menu was given to the value: the menu path takes the range from the
// menu as it is when it opens, so a later item can be chosen.
TEST_F(OptionMenuTest, AnItemAppendedAfterTheMenuWasSetCanBeChosen)
{
    auto items = IPtr<UMenu>::adopt(new UMenu(ConstString("Modes")));
    items->appendItem(u"A", 0, nullptr);
    items->appendItem(u"B", 0, nullptr);
    auto choice = IPtr<UMenuValue>::adopt(new UMenuValue(items, false));
    items->appendItem(u"C", 0, nullptr);
    UOptionMenu* menu = makeMenu(0, choice);
    answerMenuWith({kVkDown, kVkDown, kVkDown, kVkReturn}, menu);
    press(menu, UPoint(5, 5));
    EXPECT_EQ(choice->getInt(), 2);
    EXPECT_EQ(textOf(*menu), u"C");
}

// Answers whether a menu item may be chosen: every tag but the refused one.
class SelectableTarget : public CmObject
{
public:
    explicit SelectableTarget(int32_t refused) : refused_(refused) {}
    int64_t notify(FMessage* message) override
    {
        if (message->isId("MenuCanSelect"))
            return message->getInt("Tag") == refused_ ? 0 : 1;
        return 0;
    }

private:
    int32_t refused_;
};

// With the item-state style the menu asks the items' targets before it opens, so a refused item
// is disabled and Return on it chooses nothing.
TEST_F(OptionMenuTest, TheItemStateStyleDisablesRefusedItemsBeforeTheMenuOpens)
{
    for (const uint32_t style : {0u, uint32_t(UOptionMenu::kUpdateItemStates)}) {
        SCOPED_TRACE(style);
        auto target = IPtr<SelectableTarget>::adopt(new SelectableTarget(20));
        auto items = makeModes(target);
        auto choice = IPtr<UMenuValue>::adopt(new UMenuValue(items, true));
        choice->setInt(10);
        UOptionMenu* menu = makeMenu(style, choice);
        answerMenuWith({kVkDown, kVkDown, kVkReturn, kVkDown, kVkReturn}, menu);
        press(menu, UPoint(5, 5));
        EXPECT_EQ(choice->getInt(), style ? 30 : 20);
        EXPECT_EQ(items->getItem(1)->isEnabled(), style == 0);
    }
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

// A rollover menu shows only its text until the mouse comes over it; then its frame and its
// drop-down button too, until the mouse leaves. A click anywhere on it opens the entries.
TEST_F(OptionMenuTest, RolloverShowsTheButtonOnlyWhileTheMouseIsOver)
{
    auto* backdrop = new controltest::BackdropView(URect(0, 0, 300, 200));
    show(backdrop);
    auto* menu = new UOptionMenu(URect(10, 10, 130, 30), UOptionMenu::kRollover, value_, ConstString(""), -1);
    show(menu);
    EXPECT_EQ(menu->getSizeRect(), URect(0, 0, 120, 20)) << "the field spans the whole control";
    const URect button(10 + 100, 10, 130, 30);
    const URect text(10, 10, 10 + 60, 30);
    window_->redraw();
    EXPECT_EQ(countOf(window_, button, controltest::BackdropView::kBackdrop), button.getWidth() * button.getHeight())
        << "no button before the mouse comes";
    EXPECT_GT(inkIn(window_, text, controltest::BackdropView::kBackdrop), 5) << "the text is drawn";

    display().injectMouseMove(toScreen(menu, UPoint(50, 5)));
    window_->redraw();
    EXPECT_NE(menu->getFlags() & UView::kMouseOver, 0u);
    EXPECT_GT(darkIn(window_, button), 3) << "the arrow while the mouse is over";

    display().injectMouseMove(toScreen(backdrop, UPoint(200, 150)));
    window_->redraw();
    EXPECT_EQ(countOf(window_, button, controltest::BackdropView::kBackdrop), button.getWidth() * button.getHeight())
        << "no button after the mouse left";

    answerMenuWith({kVkDown, kVkDown, kVkReturn}, menu);
    press(menu, UPoint(115, 5));
    EXPECT_EQ(value_->getInt(), 4);
}

// Of the menu 20 pixels high at y 10 and the one at y 40, the pixels from the column to 390 in
// which the upper differs from the lower.
int32_t pixelsUnlikeTheMenuBelow(OsSurface& surface, int32_t left)
{
    int32_t differing = 0;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = left; x < 390; ++x)
            differing += surface.pixelAt(x, 10 + y) != surface.pixelAt(x, 40 + y) ? 1 : 0;
    return differing;
}

TEST_F(OptionMenuTest, TheTitleStandsBesideTheDropDownButton)
{
    // Of two menus with the same title and display width, the one with a drop-down button shows
    // its title where the one without shows it: the button takes its room from the field.
    UOptionMenu* withButton = nullptr;
    UOptionMenu* without = nullptr;
    showUpperAndLower("Language", uint32_t(UTextDisplay::kBorder) | UOptionMenu::kNoDropDown, 390, withButton, without);
    window_->redraw();
    const int32_t titleLeft = 10 + without->getSizeRect().right + withButton->getBorderWidth();
    ASSERT_EQ(withButton->getSizeRect().right + withButton->getDropDownWidth(), without->getSizeRect().right);
    OsSurface& surface = window_->getNativeWindow()->surface();
    std::vector<uint32_t> colours;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = titleLeft; x < 390; ++x)
            if (std::find(colours.begin(), colours.end(), surface.pixelAt(x, 10 + y)) == colours.end())
                colours.push_back(surface.pixelAt(x, 10 + y));
    EXPECT_GT(colours.size(), 2u) << "the title is drawn";
    EXPECT_EQ(pixelsUnlikeTheMenuBelow(surface, titleLeft), 0);
}

TEST_F(OptionMenuTest, AFittedMenuShowsItsWholeTitleBesideTheDropDownButton)
{
    // A menu fitted to its title shows the title as one with room to spare shows it: nothing of
    // the title is cut off at the frame's right edge.
    UOptionMenu* roomy = nullptr;
    UOptionMenu* fitted = nullptr;
    showUpperAndLower("Language Wide", UTextDisplay::kBorder, 200, roomy, fitted);
    fitted->sizeToFit();
    window_->redraw();
    EXPECT_LT(fitted->getFrameRect().right, 390);
    EXPECT_EQ(fitted->getFrameRect().getWidth(), fitted->getFittedWidth());
    EXPECT_EQ(pixelsUnlikeTheMenuBelow(window_->getNativeWindow()->surface(), 10), 0)
        << "the fitted menu's title is cut off";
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

// A menu value that shows its own pop-up list and records where.
class SelfShowingMenuValue : public UMenuValue, public IMenuPopupSelector
{
public:
    explicit SelfShowingMenuValue(UMenu* menu) : UMenuValue(menu, true) {}
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (obj && answerInterface<IMenuPopupSelector>(this, iid, obj))
            return kResultOk;
        return UMenuValue::queryInterface(iid, obj);
    }
    uint32_t addRef() override { return UMenuValue::addRef(); }
    uint32_t release() override { return UMenuValue::release(); }
    void popup(const UPoint& where, UControl* control) override
    {
        shownAt.push_back(where);
        shownFor = control;
    }
    std::vector<UPoint> shownAt;
    UControl* shownFor = nullptr;
};

class OptionMenuListTest : public OptionMenuTest
{
protected:
    void SetUp() override
    {
        OptionMenuTest::SetUp();
        stepper_.step = [this] { runStep(); };
        controller().addIdleClient(&stepper_);
    }
    void TearDown() override
    {
        controller().removeIdleClient(&stepper_);
        OptionMenuTest::TearDown();
    }
    // Clicks the control; the steps run while the pop-up list is open, Escape closes it after
    // them. Records the pop-up window's frame.
    void clickAndAnswer(UOptionMenu* menu, std::vector<std::function<void()>> steps)
    {
        steps.insert(steps.begin(), [this] {
            if (USelectorPopupWindow* open = UMatrixPopupSelector::getOpenPopup())
                popupFrame_ = open->getFrameRect();
        });
        steps.push_back(key(kVkEscape));
        press(menu, UPoint(5, 5), steps, false);
        display().injectMouseButton(display().mousePosition(), OsButton::kLeft, false);
        controller().flushDeferred();
    }
    URect popupFrame_;
    controltest::IdleStepper stepper_;
};

TEST_F(OptionMenuListTest, PopupSelectShowsTheRangeAsAListAndTheChosenRowSetsTheValue)
{
    UOptionMenu* menu = makeMenu(UOptionMenu::kPopupSelect, value_);
    menu->setPopupRect(URect(5, 7, 205, 57));
    clickAndAnswer(menu, {key(kVkDown), key(kVkReturn)});
    EXPECT_EQ(value_->getInt(), 4);
    EXPECT_EQ(recorder_->edits, (std::vector<int32_t>{4}));
    EXPECT_EQ(menuPasses_, 0) << "no menu opened";
    UPoint corner(0, menu->getHeight());
    menu->localToScreen(corner);
    const int32_t scroll = UDelegatingScheme::getDefaultScheme()->getMetric(UScheme::kScrollBarWidth);
    EXPECT_EQ(popupFrame_.left, corner.x + 5);
    EXPECT_EQ(popupFrame_.top, corner.y + 7);
    EXPECT_EQ(popupFrame_.getWidth(), 200 + scroll);
    // The list keeps to whole rows of its height.
    EXPECT_GT(popupFrame_.getHeight(), 40);
    EXPECT_LE(popupFrame_.getHeight(), 50);
    EXPECT_EQ(UMatrixPopupSelector::getOpenPopup(), nullptr);
}

TEST_F(OptionMenuListTest, AValueBoundWhileTheListIsOpenLeavesTheChoiceToTheValueItShows)
{
    UOptionMenu* menu = makeMenu(UOptionMenu::kPopupSelect, value_);
    auto other = IPtr<UIntValue>::adopt(new UIntValue(0, 9));
    other->setValue(7);
    bool bound = false;
    clickAndAnswer(menu, {[&] {
                              menu->setValue(other);
                              bound = menu->getValue() == other.get();
                          },
                          key(kVkDown), key(kVkReturn)});
    ASSERT_TRUE(bound);
    EXPECT_EQ(value_->getInt(), 4) << "the second row of 3 to 5";
    EXPECT_EQ(recorder_->edits, (std::vector<int32_t>{4}));
    EXPECT_EQ(other->getInt(), 7);
    EXPECT_FALSE(other->isEditing());
}

TEST_F(OptionMenuListTest, APopUpListWidensToItsLongestEntryAndNeverPastTheScreen)
{
    const std::u16string longText = u"An entry far longer than the control that opens it";
    std::u16string tooLong;
    for (int copy = 0; copy < 12; ++copy)
        tooLong += longText;
    const int32_t scroll = UDelegatingScheme::getDefaultScheme()->getMetric(UScheme::kScrollBarWidth);
    const UFont& font = UDelegatingScheme::getDefaultScheme()->getFont(11);
    const auto widthOf = [&font](const std::u16string& text) {
        URect size;
        measureStringWithFont(font, text.c_str(), size);
        return size.getWidth();
    };
    ASSERT_GT(widthOf(longText), 200);
    URect screen;
    ASSERT_TRUE(UDesktop::instance()->getMonitorRect(0, false, screen));
    ASSERT_GT(widthOf(tooLong), screen.getWidth());
    // A width the skin gives the list, narrower than the long entry.
    const int32_t skinWidth = widthOf(longText) / 2;
    struct Case
    {
        std::u16string entry;
        int32_t skinWidth; // of the pop-up rectangle; 0 for none
        int32_t width;     // of the pop-up list; 0 for the control's and the scroll bar's
    };
    const Case cases[] = {
        {u"Short", 0, 0},                              // the control's width, as without long entries
        {longText, 0, widthOf(longText) + 6 + scroll}, // the text and its insets beside the scroll bar
        {tooLong, 0, screen.getWidth() - 16},          // 8 pixels inside the screen on either side
        {u"Short", skinWidth, skinWidth + scroll},     // the skin's width
        {longText, skinWidth, widthOf(longText) + 6 + scroll}, // the skin's width widened too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(String(c.entry.c_str()).text8()) + " in a list " + std::to_string(c.skinWidth) + " wide");
        IPtr<UStringListValue> list = IPtr<UStringListValue>::adopt(new UStringListValue());
        list->add(u"One");
        list->add(c.entry.c_str());
        UOptionMenu* menu = makeMenu(UOptionMenu::kPopupSelect, list);
        ASSERT_LT(menu->getWidth() + scroll, widthOf(longText));
        if (c.skinWidth > 0)
            menu->setPopupRect(URect(0, 0, c.skinWidth, 0));
        clickAndAnswer(menu, {});
        EXPECT_EQ(popupFrame_.getWidth(), c.width > 0 ? c.width : menu->getWidth() + scroll);
    }
}

TEST_F(OptionMenuListTest, AListOfATagMenuSetsTheTagOfTheChosenItemAndEscapeChangesNothing)
{
    auto items = makeModes();
    auto choice = IPtr<UMenuValue>::adopt(new UMenuValue(items, true));
    choice->setInt(20);
    UOptionMenu* menu = makeMenu(UOptionMenu::kPopupSelect, choice);
    clickAndAnswer(menu, {});
    EXPECT_EQ(choice->getInt(), 20) << "Escape";
    EXPECT_GT(popupFrame_.getHeight(), 90) << "the default height";
    EXPECT_LE(popupFrame_.getHeight(), 100);
    clickAndAnswer(menu, {key(kVkDown), key(kVkReturn)});
    EXPECT_EQ(choice->getInt(), 30) << "the list opened on Slow";
    EXPECT_EQ(menuPasses_, 0);
}

// Idle work may give a tag menu value another menu while its list is open: the list's row
// belongs to the menu the value no longer has, so it sets nothing.
TEST_F(OptionMenuListTest, ARowOfAMenuReplacedWhileTheListIsOpenSetsNothing)
{
    // The value holds the only reference to its first menu.
    auto choice = IPtr<UMenuValue>::adopt(new UMenuValue(makeModes(), true));
    choice->setInt(20);
    UOptionMenu* menu = makeMenu(UOptionMenu::kPopupSelect, choice);
    clickAndAnswer(menu, {[&choice] { choice->setMenu(makeModes()); }, key(kVkDown), key(kVkReturn)});
    EXPECT_EQ(choice->getInt(), 20);
}

TEST_F(OptionMenuListTest, ACommandMenuKeepsItsMenuAndAMenuValueMayShowItsOwnList)
{
    auto items = IPtr<UMenu>::adopt(new UMenu(ConstString("Modes")));
    items->appendItem(u"Off", 10, nullptr);
    items->appendItem(u"Slow", 20, nullptr);
    auto command = IPtr<UMenuValue>::adopt(new UMenuValue(items, true));
    UOptionMenu* menu = makeMenu(UOptionMenu::kPopupSelect | UOptionMenu::kCommandMenu, command);
    answerMenuWith({}, menu);
    press(menu, UPoint(5, 5));
    EXPECT_GT(menuPasses_, 0) << "the menu opened";

    auto own = IPtr<SelfShowingMenuValue>::adopt(new SelfShowingMenuValue(items));
    UOptionMenu* self = new UOptionMenu(URect(10, 60, 130, 80), UOptionMenu::kPopupSelect, own, ConstString(""), -1);
    show(self);
    press(self, UPoint(5, 5));
    ASSERT_EQ(own->shownAt.size(), 1u);
    UPoint corner(0, self->getHeight());
    self->localToScreen(corner);
    EXPECT_EQ(own->shownAt[0], corner);
    EXPECT_EQ(own->shownFor, self);
    EXPECT_EQ(UMatrixPopupSelector::getOpenPopup(), nullptr) << "no list of its own";
}

TEST_F(OptionMenuListTest, TheSkinsPopupSizeBecomesThePopupRectangle)
{
    const char* skin = R"(<skin><templates><template name="MenuHost" size="0,0,200,100">
  <optmenu name="choice" size="10,10,100,20" style="popupselect" popup-size="5,7,200,50"/>
</template></templates></skin>)";
    GlobalSkin global(skin);
    ASSERT_TRUE(global.installed());
    IPtr<UView> top = IPtr<UView>::adopt(UIWizard::getGlobal()->createView("MenuHost", nullptr));
    ASSERT_TRUE(top);
    UView* built = top->getFirstSubView();
    ASSERT_TRUE(built && built->isTypeOf("UOptionMenu", true));
    auto* menu = static_cast<UOptionMenu*>(built);
    EXPECT_EQ(menu->getPopupRect(), URect(5, 7, 205, 57));
    EXPECT_NE(menu->getStyle() & UOptionMenu::kPopupSelect, 0u);
}

} // namespace
} // namespace vorn

