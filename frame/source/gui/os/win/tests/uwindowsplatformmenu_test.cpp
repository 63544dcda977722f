// Tests of the platform menu: native item texts, states and column breaks, and popups driven
// headless by injected keys and clicks, with the drawn rows read back from the menu windows.
#include "gui/os/win/uwindowsplatformmenu.h"

#include "collect/fmessage.h"
#include "collect/uilanguagetable.h"
#include "gui/graphics/urect.h"
#include "gui/menus/umenu.h"
#include "gui/os/headlessbackend.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Windows virtual-key codes, in the form that injectKey takes them.
constexpr uint8_t kVkReturn = 0x0D;
constexpr uint8_t kVkEscape = 0x1B;
constexpr uint8_t kVkUp = 0x26;
constexpr uint8_t kVkRight = 0x27;
constexpr uint8_t kVkDown = 0x28;

// Switches the user interface language for one scope. The settings are copied in the initialiser,
// before the body changes the index, and the destructor writes the whole copy back through the
// reference that getLanguageSettings returns. Later tests therefore see the settings they would
// have seen without it.
class LanguageScope
{
public:
    explicit LanguageScope(int32_t index) : saved_(UserInterfaceLanguageTable::getLanguageSettings())
    {
        UserInterfaceLanguageTable::setUserLanguageIndex(index);
    }
    ~LanguageScope() { UserInterfaceLanguageTable::getLanguageSettings() = saved_; }

private:
    LanguageSettings saved_;
};

// Records the tag of each MenuSelect message in order of arrival, so a test can tell which items
// were really selected and that a cancelled popup selected none.
class SelectTarget : public CmObject
{
public:
    int64_t notify(FMessage* message) override
    {
        if (message->isId("MenuSelect"))
            selected.push_back(int32_t(message->getInt("Tag")));
        return 1;
    }
    std::vector<int32_t> selected;
};

// The menu needs a native menu when this is called, so tests call it after realise or from a
// script step while a popup is running. The result refers to the live item list, so a later change
// to an item shows up in it.
const std::vector<OsMenuItem>& nativeItems(UMenu* menu)
{
    return static_cast<UWindowsPlatformMenu*>(menu->getPlatformMenu())->getNativeMenu()->items();
}

// An ampersand in the title is doubled so that it stays literal, and a single one then marks the
// access letter: Save&Exit with E becomes Save&&&Exit. In Japanese and Korean the letter follows
// the title in brackets instead, still ahead of the tab and shortcut. A letter that the title
// lacks marks nothing, and the search is case-sensitive, so P finds no match in Open.
TEST(UWindowsPlatformMenu, ItemTextMarksTheAccessLetterAndAppendsTheShortcut)
{
    struct Case
    {
        const char16_t* title;
        char16_t mnemonic;
        int32_t language;
        bool shortcut;
        std::u16string expected;
    } cases[] = {
        {u"Save&Exit", u'E', 0, true, u"Save&&&Exit\tCtrl+S"},
        {u"Save&Exit", u'E', UserInterfaceLanguageTable::kJapanese, true, u"Save&&Exit(&E)\tCtrl+S"},
        {u"Save&Exit", u'E', UserInterfaceLanguageTable::kKorean, false, u"Save&&Exit(&E)"},
        {u"Open", u'Z', 0, false, u"Open"},
        {u"Open", u'p', 0, false, u"O&pen"},
        {u"Open", u'P', 0, false, u"Open"},
    };
    for (const Case& c : cases) {
        LanguageScope language(c.language);
        IPtr<UMenu> menu = IPtr<UMenu>::adopt(new UMenu());
        UCommandMenuItem* item = menu->appendItem(c.title, 0, nullptr);
        item->setMnemonic(c.mnemonic);
        if (c.shortcut)
            item->setShortcut(UKeyCode{u's', 0, UModifier::kCtrl});
        EXPECT_EQ(UWindowsPlatformMenu::buildItemText(item), c.expected) << int(c.mnemonic) << c.language;
    }
}

TEST(UWindowsPlatformMenu, NoMnemonicMenusShowNoAccessLetter)
{
    IPtr<UMenu> menu = IPtr<UMenu>::adopt(new UMenu(ConstString(), UMenuItemFlag::kNoMnemonic));
    UCommandMenuItem* item = menu->appendItem(u"Open", 0, nullptr);
    // Clearing the flag on the item itself leaves the menu's own flag as the reason why no letter
    // is marked.
    item->setFlags(UMenuItemFlag::kNoMnemonic, false);
    item->setMnemonic(u'O');
    EXPECT_EQ(UWindowsPlatformMenu::buildItemText(item), u"Open");
}

// Shift is named before Ctrl, and a character key is shown in upper case.
TEST(UWindowsPlatformMenu, KeyTextJoinsModifierNamesAndTheKey)
{
    EXPECT_EQ(UWindowsPlatformMenu::keyText(UKeyCode{u'z', 0, UModifier::kShift | UModifier::kCtrl}), u"Shift+Ctrl+Z");
    EXPECT_EQ(UWindowsPlatformMenu::keyText(UKeyCode{0, UKeyType::kReturn, 0}), u"Return");
    EXPECT_EQ(UWindowsPlatformMenu::keyText(UKeyCode{0, UKeyType::kPageDown, UModifier::kAlt}), u"Alt+Page Down");
}

// Keypad and function keys are numbered from the first key of their run, so kPad0 + 3 reads Pad3,
// while kF1 + 4 reads F5 because that run starts at one.
TEST(UWindowsPlatformMenu, KeyTextNamesTheKeypadAndFunctionKeys)
{
    const struct
    {
        UKeyCode key;
        const char16_t* text;
    } cases[] = {
        {UKeyCode{0, UKeyType::kPad0, UModifier::kAlt}, u"Alt+Pad0"},
        {UKeyCode{0, uint8_t(UKeyType::kPad0 + 3), UModifier::kCtrl}, u"Ctrl+Pad3"},
        {UKeyCode{0, uint8_t(UKeyType::kF1 + 4), 0}, u"F5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UWindowsPlatformMenu::keyText(c.key), c.text);
}

// An item with both an icon and a check is first inserted as the default item, which is drawn
// bold, with no check mark. A later change of its checked state replaces the bold with a real
// check. The item without an icon gets its check from the start.
TEST(UWindowsPlatformMenu, CheckedItemWithAnIconIsInsertedBoldAndLaterShowsItsCheck)
{
    IPtr<UMenu> menu = IPtr<UMenu>::adopt(new UMenu());
    IPtr<UPoint> icon = IPtr<UPoint>::adopt(new UPoint(1, 1));
    UCommandMenuItem* item = menu->appendItem(u"Pic", 1, nullptr, icon, UMenuItemFlag::kChecked);
    UCommandMenuItem* plain = menu->appendItem(u"Plain", 2, nullptr, nullptr, UMenuItemFlag::kChecked);
    menu->realise();
    ASSERT_EQ(nativeItems(menu).size(), 2u);
    EXPECT_TRUE(nativeItems(menu)[0].isDefault);
    EXPECT_FALSE(nativeItems(menu)[0].checked);
    EXPECT_EQ(nativeItems(menu)[0].picture, icon.get());
    EXPECT_TRUE(nativeItems(menu)[1].checked);
    // The item was created checked, so it is cleared first to make the next call a real change of
    // state.
    item->setChecked(false);
    item->setChecked(true);
    EXPECT_TRUE(nativeItems(menu)[0].checked);
    EXPECT_FALSE(nativeItems(menu)[0].isDefault);
    EXPECT_FALSE(plain->updatePlatformItem(UMenuChange::kVisibility)) << "visibility is refused";
}

TEST(UWindowsPlatformMenu, ItemsPerColumnComeFromTheSmallestWorkArea)
{
    auto display = std::make_unique<HeadlessDisplay>();
    OsMonitor small;
    small.rect = Rect(0, 0, 1600, 1040);
    small.workArea = Rect(0, 0, 1600, 1000);
    OsMonitor tiny;
    tiny.rect = Rect(1600, 0, 1700, 100);
    tiny.workArea = tiny.rect;
    OsMonitor big;
    big.rect = Rect(1700, 0, 3700, 1400);
    big.workArea = big.rect;
    // The monitor that decides the result comes last, so taking the first one would fail. The big
    // monitor alone would give 1400 / 20 = 70, and the tiny one 5.
    display->setMonitors({big, tiny, small});
    std::unique_ptr<OsDisplay> previous = OsDisplay::install(std::move(display));
    EXPECT_EQ(UWindowsPlatformMenu::measureItemsPerColumn(), 50) << "1000 / 20; the 100-pixel monitor is left out";
    // The earlier display has to go back, since the installed display is shared by all tests in
    // the process.
    OsDisplay::install(std::move(previous));
}

// A menu that carries kColumnBreak itself breaks at each multiple of the column size and ignores
// the flags of its items, here the one on item 1. With 50 items per column there would be 101
// items and breaks at 50 and 100. A menu without the flag breaks just where an item asks for it.
TEST(UWindowsPlatformMenu, ColumnBreaksFollowTheMenuKind)
{
    const int32_t perColumn = UWindowsPlatformMenu::maxItemsPerColumn();
    ASSERT_GT(perColumn, 0);
    IPtr<UMenu> automatic = IPtr<UMenu>::adopt(new UMenu(ConstString(), UMenuItemFlag::kColumnBreak));
    for (int32_t i = 0; i < 2 * perColumn + 1; ++i)
        automatic->appendItem(u"x", i, nullptr, nullptr, i == 1 ? UMenuItemFlag::kColumnBreak : 0);
    automatic->realise();
    const std::vector<OsMenuItem>& items = nativeItems(automatic);
    for (int32_t i = 0; i < int32_t(items.size()); ++i)
        EXPECT_EQ(items[size_t(i)].columnBreak, i > 0 && i % perColumn == 0) << i;

    IPtr<UMenu> manual = IPtr<UMenu>::adopt(new UMenu());
    manual->appendItem(u"a", 0, nullptr);
    manual->appendItem(u"b", 1, nullptr, nullptr, UMenuItemFlag::kColumnBreak);
    manual->realise();
    EXPECT_FALSE(nativeItems(manual)[0].columnBreak);
    EXPECT_TRUE(nativeItems(manual)[1].columnBreak);
}

// A fresh headless display, and popups driven by a script: one step per idle pass of the menu
// loop. Once the steps are used up, Escape is pressed so that a faulty loop cannot hang.
class MenuPopupTest : public ::testing::Test
{
protected:
    // The raw pointer is taken before ownership moves to OsDisplay, because the tests go on
    // injecting input through it. It stays valid until TearDown puts the previous display back.
    void SetUp() override
    {
        auto display = std::make_unique<HeadlessDisplay>();
        display_ = display.get();
        previous_ = OsDisplay::install(std::move(display));
        target_ = IPtr<SelectTarget>::adopt(new SelectTarget());
        menu_ = IPtr<UMenu>::adopt(new UMenu());
    }
    // The idle handler captures this fixture, so it is removed first. The menu is released while
    // the headless display is still installed.
    void TearDown() override
    {
        osSetMenuIdleHandler({});
        menu_.reset();
        OsDisplay::install(std::move(previous_));
    }

    // Starts again from the first step, so one test can script several popups in turn. The overrun
    // count is not reset and covers all of them; zero at the end means that no popup needed the
    // rescue by Escape. Steps that capture locals by reference need those locals to outlive the
    // popup call.
    void script(std::vector<std::function<void()>> steps)
    {
        steps_ = std::move(steps);
        next_ = 0;
        osSetMenuIdleHandler([this] {
            if (next_ < steps_.size()) {
                steps_[next_++]();
            } else {
                ++overruns_;
                press(kVkEscape);
            }
        });
    }
    // Nothing is pressed here: the returned step injects the key when the menu loop reaches it.
    std::function<void()> key(uint8_t vk, char32_t character = 0)
    {
        return [this, vk, character] { press(vk, character); };
    }
    void press(uint8_t vk, char32_t character = 0)
    {
        display_->injectKey(vk, true, character);
        display_->injectKey(vk, false, character);
    }
    void click(Point screen)
    {
        display_->injectMouseMove(screen);
        display_->injectMouseButton(screen, OsButton::kLeft, true);
        display_->injectMouseButton(screen, OsButton::kLeft, false);
    }
    // The centre of row i of a menu window whose rows have no separators before it.
    static Point rowCentre(const Rect& window, int32_t row)
    {
        return Point(window.left + 40, window.top + OsMenuMetric::kFrame + row * OsMenuMetric::kItemHeight + 10);
    }
    // The colour is masked to 24 bits, so the value returned when no window lies at the point
    // can't equal a real pixel.
    uint32_t pixelAt(Point screen)
    {
        OsWindow* window = display_->windowAt(screen);
        if (!window)
            return 0xFFFFFFFFu;
        Point client = window->screenToClient(screen);
        return window->surface().pixelAt(client.x, client.y) & 0xFFFFFFu;
    }
    // True when a black pixel lies in the check column of the row.
    bool checkMarkShown(const Rect& window, int32_t row)
    {
        // Any pixel in the text colour counts as a mark, so the scan keeps to 15 columns starting
        // 5 pixels inside the frame and leaves out 3 pixels at the top and bottom of the row.
        int32_t top = window.top + OsMenuMetric::kFrame + row * OsMenuMetric::kItemHeight;
        for (int32_t y = top + 3; y < top + OsMenuMetric::kItemHeight - 3; ++y)
            for (int32_t x = window.left + OsMenuMetric::kFrame + 5; x < window.left + OsMenuMetric::kFrame + 20; ++x)
                if (pixelAt(Point(x, y)) == OsMenuColor::kText)
                    return true;
        return false;
    }
    // Usable only from a step while a popup is shown, because there is no focus window afterwards.
    // The focus stays with the first-level window even when a submenu is open, so this gives the
    // rectangle of the top menu, which callers use as screen coordinates.
    Rect menuWindow() const { return display_->focusWindow()->clientRect(); }

    HeadlessDisplay* display_ = nullptr;
    std::unique_ptr<OsDisplay> previous_;
    IPtr<SelectTarget> target_;
    IPtr<UMenu> menu_;
    std::vector<std::function<void()>> steps_;
    size_t next_ = 0;
    int32_t overruns_ = 0;
};

// The result counts the separator: Alpha is 0, the separator 1, Beta 2 and Gamma 3. Choosing the
// disabled Beta would have given 2 and tag 20.
TEST_F(MenuPopupTest, ArrowsSkipSeparatorsAndEnterChoosesOnlyEnabledItems)
{
    menu_->appendItem(u"Alpha", 10, target_);
    menu_->appendSeparator();
    menu_->appendItem(u"Beta", 20, target_)->setEnabled(false);
    menu_->appendItem(u"Gamma", 30, target_);
    script({key(kVkDown), key(kVkDown), key(kVkReturn), key(kVkDown), key(kVkUp), key(kVkDown), key(kVkReturn)});
    int32_t tag = 0;
    EXPECT_EQ(menu_->popup(UPoint(400, 300), -1, &tag), 3);
    EXPECT_EQ(tag, 30);
    EXPECT_EQ(target_->selected, std::vector<int32_t>{30});
    EXPECT_EQ(overruns_, 0);
    EXPECT_FALSE(menu_->isRealised()) << "realised only for the popup";
    EXPECT_EQ(display_->focusWindow(), nullptr) << "the menu windows are gone";
}

// No mnemonics are set by hand. Save As can't have the S that Save already uses, so it gets A, and
// that key alone chooses it. Passing a pointer for the chosen item replaces the MenuSelect message
// to the target.
TEST_F(MenuPopupTest, AccessLettersChooseAndTheItemCanBeHandedOut)
{
    menu_->appendItem(u"Open", 1, target_);
    menu_->appendItem(u"Save", 2, target_);
    menu_->appendItem(u"Save As", 3, target_);
    script({key('A', U'a')});
    UMenuItem* chosen = nullptr;
    EXPECT_EQ(menu_->popup(UPoint(400, 300), -1, nullptr, UMenu::kNoPreselect, &chosen), 2);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->getTag(), 3) << "Save As got the mnemonic A";
    EXPECT_TRUE(target_->selected.empty()) << "an item handed out is not selected";
    EXPECT_EQ(overruns_, 0);
}

// The result numbers the items of submenus in place of the submenu itself: New is 0, Close 1 and
// Quit 2. Escape in the submenu returns to the top menu, where Down and Up go to Quit and back to
// File. Opening File again highlights New, so one Down reaches Close.
TEST_F(MenuPopupTest, SubmenusOpenWithRightAndEscapeClosesOneLevel)
{
    auto* file = new UMenu(ConstString("File"));
    file->appendItem(u"New", 1, target_);
    file->appendItem(u"Close", 2, target_);
    menu_->addItemObject(file);
    menu_->appendItem(u"Quit", 3, target_);
    Rect level0;
    int32_t windowsWithSubmenu = 0;
    script({key(kVkDown), key(kVkRight),
            [&] {
                level0 = menuWindow();
                // rowCentre reads only the left and top of the rectangle. The point lies 38 pixels
                // to the right of the top menu, so a window found there is the submenu.
                Point inSubmenu = rowCentre(Rect(level0.right - 2, level0.top, level0.right + 100, level0.bottom), 0);
                windowsWithSubmenu = display_->windowAt(inSubmenu) != nullptr ? 1 : 0;
                press(kVkDown);
            },
            key(kVkEscape), key(kVkDown), key(kVkUp), key(kVkRight), key(kVkDown), key(kVkReturn)});
    int32_t tag = 0;
    EXPECT_EQ(menu_->popup(UPoint(400, 300), -1, &tag), 1);
    EXPECT_EQ(tag, 2);
    EXPECT_EQ(windowsWithSubmenu, 1);
    EXPECT_EQ(target_->selected, std::vector<int32_t>{2});
    EXPECT_EQ(overruns_, 0);
}

TEST_F(MenuPopupTest, EscapeAndOutsideClicksCancel)
{
    menu_->appendItem(u"Alpha", 10, target_);
    script({key(kVkDown), key(kVkEscape)});
    EXPECT_EQ(menu_->popup(UPoint(400, 300)), -1);
    // The point is far from the popup at 400, 300, so the click lands outside the menu.
    script({[&] { click(Point(50, 50)); }});
    EXPECT_EQ(menu_->popup(UPoint(400, 300)), -1);
    EXPECT_TRUE(target_->selected.empty());
    EXPECT_EQ(overruns_, 0);
}

// More is not counted in the results, but its items are: Alpha is 0, Inner 1, Other 2 and Gamma 3.
// That is why a click on row 2 of the top window returns 3, and one on the first row of the
// submenu returns 1.
TEST_F(MenuPopupTest, ClicksChooseLeavesAndHoverOpensSubmenus)
{
    menu_->appendItem(u"Alpha", 10, target_);
    auto* more = new UMenu(ConstString("More"));
    more->appendItem(u"Inner", 40, target_);
    more->appendItem(u"Other", 50, target_, nullptr, UMenuItemFlag::kManualState);
    menu_->addItemObject(more);
    menu_->appendItem(u"Gamma", 30, target_);

    script({[&] { click(rowCentre(menuWindow(), 2)); }});
    EXPECT_EQ(menu_->popup(UPoint(400, 300)), 3);

    // The mouse move is a step of its own, so the menu loop can open the submenu before the next
    // step clicks in it. The click on the disabled row must leave the menu open, or the last step
    // would have nothing to click.
    script({[&] { display_->injectMouseMove(rowCentre(menuWindow(), 1)); },
            [&] {
                Rect level0 = menuWindow();
                // The submenu overlaps the top menu by one frame width and starts one row down,
                // level with More in row 1. Right and bottom stay zero because rowCentre does not
                // read them.
                Rect sub(level0.right - OsMenuMetric::kFrame, level0.top + OsMenuMetric::kItemHeight, 0, 0);
                click(rowCentre(sub, 1)); // disabled: nothing happens
            },
            [&] {
                Rect level0 = menuWindow();
                Rect sub(level0.right - OsMenuMetric::kFrame, level0.top + OsMenuMetric::kItemHeight, 0, 0);
                click(rowCentre(sub, 0));
            }});
    int32_t tag = 0;
    EXPECT_EQ(menu_->popup(UPoint(400, 300), -1, &tag), 1);
    EXPECT_EQ(tag, 40);
    EXPECT_EQ(target_->selected, (std::vector<int32_t>{30, 40}));
    EXPECT_EQ(overruns_, 0);
}

TEST_F(MenuPopupTest, HighlightedRowAndCheckMarkAreDrawn)
{
    menu_->appendItem(u"Alpha", 10, target_);
    menu_->appendItem(u"Beta", 20, target_);
    menu_->appendItem(u"Gamma", 30, target_);
    uint32_t highlighted = 0, plain = 0;
    // The starting values are the opposite of what is expected, so the test also fails if the step
    // never runs.
    bool checkOnBeta = false, checkOnGamma = true;
    script({key(kVkDown), [&] {
                Rect w = menuWindow();
                // Two pixels inside the frame lies in the row's background, clear of the check
                // mark and the text.
                Point inRow0(w.left + OsMenuMetric::kFrame + 2, w.top + OsMenuMetric::kFrame + 2);
                highlighted = pixelAt(inRow0);
                plain = pixelAt(Point(inRow0.x, inRow0.y + OsMenuMetric::kItemHeight));
                checkOnBeta = checkMarkShown(w, 1);
                checkOnGamma = checkMarkShown(w, 2);
                press(kVkEscape);
            }});
    EXPECT_EQ(menu_->popup(UPoint(400, 300), 1), -1);
    EXPECT_EQ(highlighted, OsMenuColor::kHighlight);
    EXPECT_EQ(plain, OsMenuColor::kBackground);
    EXPECT_TRUE(checkOnBeta) << "the index to check is checked";
    EXPECT_FALSE(checkOnGamma);
    // The check is set on the item itself and stays after the popup is cancelled.
    EXPECT_TRUE(menu_->getItem(1)->isChecked());
}

// The preselected index 2 uses the same numbering as popup's result: Zero is 0, One 1 and Two 2.
// The submenu that holds Two becomes a default item as well, which marks the way to it.
TEST_F(MenuPopupTest, PreselectedItemAndItsMenusBecomeDefaultItems)
{
    auto* sub = new UMenu(ConstString("Sub"));
    sub->appendItem(u"One", 1, target_);
    sub->appendItem(u"Two", 2, target_);
    menu_->appendItem(u"Zero", 0, target_);
    menu_->addItemObject(sub);
    bool subDefault = false, twoDefault = false, zeroDefault = true;
    // The flags are read during the popup, since the menu is realised only for that time. The
    // submenu has its native items even though it was never opened.
    script({[&] {
        subDefault = nativeItems(menu_)[1].isDefault;
        zeroDefault = nativeItems(menu_)[0].isDefault;
        twoDefault = nativeItems(sub)[1].isDefault;
        press(kVkEscape);
    }});
    menu_->popup(UPoint(400, 300), -1, nullptr, 2);
    EXPECT_TRUE(subDefault);
    EXPECT_TRUE(twoDefault);
    EXPECT_FALSE(zeroDefault);
}

// A popup undoes only a realise of its own, so a menu that was realised beforehand keeps its
// native menu.
TEST_F(MenuPopupTest, AnInstalledMenuStaysRealisedAfterAPopup)
{
    menu_->appendItem(u"Alpha", 10, target_);
    menu_->realise();
    script({key(kVkEscape)});
    EXPECT_EQ(menu_->popup(UPoint(400, 300)), -1);
    EXPECT_TRUE(menu_->isRealised());
}

// A choice is looked up again when it is made. Once the highlighted Beta is removed, Return ends
// the popup as a cancel. Unrealising the menu takes no item away, so in the second popup Return
// still chooses Alpha.
TEST_F(MenuPopupTest, ChangesWhileTheMenuIsShownAreSurvived)
{
    menu_->appendItem(u"Alpha", 10, target_);
    UCommandMenuItem* beta = menu_->appendItem(u"Beta", 20, target_);
    script({key(kVkDown), key(kVkDown), [&] {
                menu_->removeItem(beta);
                press(kVkReturn);
            }});
    EXPECT_EQ(menu_->popup(UPoint(400, 300)), -1) << "the chosen item has gone";
    EXPECT_TRUE(target_->selected.empty());

    script({key(kVkDown), [&] {
                menu_->unrealise();
                press(kVkReturn);
            }});
    int32_t tag = 0;
    EXPECT_EQ(menu_->popup(UPoint(400, 300), -1, &tag), 0);
    EXPECT_EQ(tag, 10);
    EXPECT_FALSE(menu_->isRealised());
    EXPECT_EQ(overruns_, 0);
}

// SetUp installs no idle handler. With no input queued and nothing to supply more, the popup
// returns -1 instead of waiting for ever.
TEST_F(MenuPopupTest, WithoutAnIdleHandlerAHeadlessPopupCancels)
{
    menu_->appendItem(u"Alpha", 10, target_);
    EXPECT_EQ(menu_->popup(UPoint(400, 300)), -1);
    EXPECT_TRUE(target_->selected.empty());
}

TEST_F(MenuPopupTest, PopupNearTheScreenEdgeStaysOnTheWorkArea)
{
    menu_->appendItem(u"Alpha", 10, target_);
    Rect shown;
    script({[&] {
        shown = menuWindow();
        press(kVkEscape);
    }});
    // Only 5 pixels are left to the right and below this point on the 1920 by 1040 work area, so
    // the window has to be moved to fit.
    menu_->popup(UPoint(1915, 1035));
    EXPECT_LE(shown.right, 1920);
    EXPECT_LE(shown.bottom, 1040);
    // An empty rectangle would pass both checks above, so the width shows that a real window was
    // measured.
    EXPECT_GT(shown.getWidth(), OsMenuMetric::kCheckColumn);
}

} // namespace
} // namespace vorn
