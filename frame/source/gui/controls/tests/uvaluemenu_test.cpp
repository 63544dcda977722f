// Tests of the value menus: entries from a value's range, check marks, columns, and popups that
// set the value as a user edit, driven headless by injected keys.
#include "gui/controls/uvaluemenu.h"

#include "gui/graphics/urect.h"
#include "gui/menus/umenu.h"
#include "gui/os/headlessbackend.h"
#include "gui/os/win/osmenu.h"
#include "collect/fmessage.h"
#include "gui/values/umenuvalue.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

// Windows virtual-key codes, in the form injectKey() is given them below.
constexpr uint8_t kVkReturn = 0x0D;
constexpr uint8_t kVkEscape = 0x1B;
constexpr uint8_t kVkDown = 0x28;

// Counts the user edits the value reports and records the messages it is sent.
class EditCounter : public CmObject
{
public:
    // Each report counts, whatever its message or sender, so one edit may add more than one.
    void onChanged(CmObject* changedObject, int32_t message) override { ++edits; }
    int64_t notify(FMessage* message) override
    {
        // Ids are kept in order of arrival, so a test can compare the whole sequence at once.
        messages.push_back(message->getId().text8());
        return 0;
    }
    int32_t edits = 0;
    std::vector<std::string> messages;
};

class ValueMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto display = std::make_unique<HeadlessDisplay>();
        display_ = display.get();
        // install() takes the display over and gives back the previous one. The raw pointer taken
        // before the move stays usable for injecting keys until TearDown() installs the old
        // display again.
        previous_ = OsDisplay::install(std::move(display));
        // The range 3 to 6 makes four entries whose values differ from their positions, so a
        // mix-up of the two shows.
        value_ = IPtr<UIntValue>::adopt(new UIntValue(3, 6));
        counter_ = IPtr<EditCounter>::adopt(new EditCounter());
        value_->setController(counter_, 1, false);
    }
    void TearDown() override
    {
        // The handler captures the fixture, so it is cleared first. The controller is detached
        // while counter_ still exists, and the display goes last because the steps before may
        // still need one.
        osSetMenuIdleHandler({});
        value_->setController(nullptr, 0, false);
        OsDisplay::install(std::move(previous_));
    }
    // Presses the keys, one per idle pass of the menu loop, then Escape.
    void pressKeys(std::vector<uint8_t> keys)
    {
        keys_ = std::move(keys);
        next_ = 0;
        // The handler outlives this call, which is why the keys and the read position are members.
        // Once the list is used up, every further pass sends Escape, so a menu left open is closed
        // instead of looping forever: after Down, Down, Return, a fourth pass would send Escape.
        osSetMenuIdleHandler([this] {
            uint8_t vk = next_ < keys_.size() ? keys_[next_++] : kVkEscape;
            display_->injectKey(vk, true);
            display_->injectKey(vk, false);
        });
    }

    HeadlessDisplay* display_ = nullptr;
    std::unique_ptr<OsDisplay> previous_;
    IPtr<UIntValue> value_;
    IPtr<EditCounter> counter_;
    std::vector<uint8_t> keys_;
    size_t next_ = 0;
};

TEST_F(ValueMenuTest, EntriesCoverTheRangeAndTheCurrentValueIsChecked)
{
    value_->setInt(5);
    IPtr<UMenu> menu = IPtr<UMenu>::adopt(UValueMenu::createValueMenu(value_, counter_, 0, false));
    // Both ends of the range count: 6 - 3 + 1 = 4 entries.
    ASSERT_EQ(menu->countItems(), 4);
    EXPECT_TRUE(menu->hasFlag(UMenuItemFlag::kNoMnemonic));
    for (int32_t i = 0; i < 4; ++i) {
        UMenuItem* item = menu->getItem(i);
        EXPECT_EQ(item->getTag(), 3 + i);
        EXPECT_EQ(item->getTarget(), counter_.get());
        // The value 5 is entry 2, as 3 + 2 = 5.
        EXPECT_EQ(item->isChecked(), i == 2) << i;
        String expected;
        value_->formatInt(3 + i, expected);
        EXPECT_EQ(item->getTitle().compare(expected), 0) << i;
    }
    EXPECT_EQ(value_->getInt(), 5) << "the value is restored";
    // This covers the setInt(5) above as well as the building of the menu: neither may reach the
    // controller as an edit.
    EXPECT_EQ(counter_->edits, 0);
    EXPECT_FALSE(value_->hasFlag(UValue::kNotifySuspended));

    // The last argument turns check marks off, even for the entry that matches the value. A null
    // target is accepted too.
    IPtr<UMenu> unchecked = IPtr<UMenu>::adopt(UValueMenu::createValueMenu(value_, nullptr, 0, true));
    for (int32_t i = 0; i < unchecked->countItems(); ++i)
        EXPECT_FALSE(unchecked->getItem(i)->isChecked());
}

TEST_F(ValueMenuTest, ColumnsBreakTheMenu)
{
    IPtr<UIntValue> wide = IPtr<UIntValue>::adopt(new UIntValue(0, 6));
    IPtr<UMenu> every3 = IPtr<UMenu>::adopt(UValueMenu::createValueMenu(wide, nullptr, 3, false));
    // Seven entries in columns of three: 0 to 2, 3 to 5, and 6 alone, so the breaks are on entries
    // 3 and 6.
    for (int32_t i = 0; i < every3->countItems(); ++i)
        EXPECT_EQ(every3->getItem(i)->hasFlag(UMenuItemFlag::kColumnBreak), i == 3 || i == 6) << i;
    EXPECT_FALSE(every3->hasFlag(UMenuItemFlag::kColumnBreak));
    IPtr<UMenu> automatic = IPtr<UMenu>::adopt(UValueMenu::createValueMenu(wide, nullptr, 1, false));
    // A column argument of 1 does not mean one entry per column. The flag is on the menu itself
    // and entry 1 carries no break.
    EXPECT_TRUE(automatic->hasFlag(UMenuItemFlag::kColumnBreak));
    EXPECT_FALSE(automatic->getItem(1)->hasFlag(UMenuItemFlag::kColumnBreak));
}

TEST_F(ValueMenuTest, HugeRangesAreCut)
{
    // This range holds 2^32 values, more than an int32_t can count, so max - min + 1 must not be
    // worked out in 32 bits. The menu stops at kMaxEntries.
    IPtr<UIntValue> huge = IPtr<UIntValue>::adopt(new UIntValue(INT32_MIN, INT32_MAX));
    IPtr<UMenu> menu = IPtr<UMenu>::adopt(UValueMenu::createValueMenu(huge, nullptr, 0, true));
    EXPECT_EQ(menu->countItems(), UValueMenu::kMaxEntries);
}

TEST_F(ValueMenuTest, ChoosingTheSecondEntrySetsTheValueAsAnEdit)
{
    pressKeys({kVkDown, kVkDown, kVkReturn});
    // The second entry stands for 3 + 1 = 4. For a plain value the popup answers the chosen value,
    // not its position.
    EXPECT_EQ(UValueMenu::popupValueMenu(UPoint(200, 200), value_, 0, false), 4);
    EXPECT_EQ(value_->getInt(), 4);
    // A lower bound, since the counter takes in every report and the number per edit is not fixed
    // here.
    EXPECT_GE(counter_->edits, 1);
    EXPECT_FALSE(value_->hasFlag(UValue::kEditing));
}

TEST_F(ValueMenuTest, ClosingWithoutAChoiceLeavesTheValueAlone)
{
    value_->setInt(6);
    // Down moves the highlight only; without Return nothing may be stored.
    pressKeys({kVkDown, kVkEscape});
    EXPECT_EQ(UValueMenu::popupValueMenu(UPoint(200, 200), value_, 0, false), -1);
    EXPECT_EQ(value_->getInt(), 6);
    EXPECT_EQ(counter_->edits, 0);
    EXPECT_FALSE(value_->hasFlag(UValue::kEditing));
    // A null value gives the same -1 as a menu closed without a choice.
    EXPECT_EQ(UValueMenu::popupValueMenu(UPoint(200, 200), nullptr, 0, false), -1);
}

// A menu of three items tagged 10, 20 and 30.
IPtr<UMenu> makeTaggedMenu()
{
    // The tags differ from the positions 0 to 2, so a test can tell a stored tag from a stored
    // position.
    auto menu = IPtr<UMenu>::adopt(new UMenu(ConstString(), 0));
    menu->appendItem(u"Ten", 10, nullptr);
    menu->appendItem(u"Twenty", 20, nullptr);
    menu->appendItem(u"Thirty", 30, nullptr);
    return menu;
}

TEST_F(ValueMenuTest, MenuValuePopsUpItsOwnMenuAndAnnouncesIt)
{
    auto menu = makeTaggedMenu();
    auto choice = IPtr<UMenuValue>::adopt(new UMenuValue(menu, false));
    choice->setController(counter_, 2, false);
    bool checkedWhileOpen = false;
    pressKeys({kVkDown, kVkDown, kVkReturn});
    // Replaces the handler pressKeys() has just installed; that call still serves to load the keys
    // and reset next_. The mark is sampled before each key goes in and latched with ||, because it
    // is gone again once the menu closes.
    osSetMenuIdleHandler([this, &checkedWhileOpen, &menu] {
        checkedWhileOpen = checkedWhileOpen || menu->getItem(0)->isChecked();
        uint8_t vk = next_ < keys_.size() ? keys_[next_++] : kVkEscape;
        display_->injectKey(vk, true);
        display_->injectKey(vk, false);
    });
    EXPECT_EQ(UValueMenu::popupValueMenu(UPoint(200, 200), choice, 0, false), 1);
    EXPECT_EQ(choice->getInt(), 1) << "position mode: the chosen position";
    EXPECT_TRUE(checkedWhileOpen);
    EXPECT_FALSE(menu->getItem(0)->isChecked()) << "the mark goes with the menu";
    EXPECT_EQ(counter_->messages, (std::vector<std::string>{"BeforePopup", "AfterPopup"}));
    choice->setController(nullptr, 0, false);
}

TEST_F(ValueMenuTest, MenuValueInTagModeTakesTheChosenTagAndAnswersTheIndex)
{
    auto menu = makeTaggedMenu();
    auto choice = IPtr<UMenuValue>::adopt(new UMenuValue(menu, true));
    choice->setInt(30);
    pressKeys({kVkDown, kVkReturn});
    const int32_t index = UValueMenu::popupValueMenu(UPoint(200, 200), choice, 0, true);
    ASSERT_GE(index, 0);
    // The answer is an index while the value holds a tag: index 0 would go with the value 10.
    EXPECT_EQ(choice->getInt(), menu->getItem(index)->getTag());
    EXPECT_NE(choice->getInt(), 30) << "the menu opened on the current item and moved on";
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FALSE(menu->getItem(i)->isChecked()) << "no check mark with the no-check flag";

    pressKeys({kVkEscape});
    const int32_t before = choice->getInt();
    EXPECT_EQ(UValueMenu::popupValueMenu(UPoint(200, 200), choice, 0, false), -1);
    EXPECT_EQ(choice->getInt(), before);
}

// Idle work may rebuild a menu value's menu or give it another one while the menu is open: the
// marked item may be gone by then, and a choice from a menu the value no longer has is ignored.
TEST_F(ValueMenuTest, AMenuRebuiltWhileOpenKeepsThePopupSound)
{
    struct Case
    {
        const char* name;
        bool replace; // give the value a new menu, else rebuild its own
    };
    const Case cases[] = {{"rebuilt", false}, {"replaced", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The value holds the only references to its menu and its items.
        auto choice = IPtr<UMenuValue>::adopt(new UMenuValue(makeTaggedMenu(), false));
        ASSERT_EQ(choice->getInt(), 0);
        bool rebuilt = false;
        pressKeys({kVkDown, kVkDown, kVkReturn});
        // The menu changes once, on the first pass and before any key is injected, so all three
        // keys meet the changed state.
        osSetMenuIdleHandler([this, &c, &choice, &rebuilt] {
            if (!rebuilt) {
                rebuilt = true;
                if (c.replace) {
                    choice->setMenu(makeTaggedMenu());
                } else {
                    // Drops the last references to the old items, the marked one among them, while
                    // the popup is still running.
                    choice->getMenu()->removeAll();
                    choice->getMenu()->appendItem(u"One", 1, nullptr);
                    choice->getMenu()->appendItem(u"Two", 2, nullptr);
                }
            }
            uint8_t vk = next_ < keys_.size() ? keys_[next_++] : kVkEscape;
            display_->injectKey(vk, true);
            display_->injectKey(vk, false);
        });
        const int32_t answer = UValueMenu::popupValueMenu(UPoint(200, 200), choice, 0, false);
        EXPECT_TRUE(rebuilt);
        if (c.replace) {
            // Return still picks an item, but from a menu the value has let go, so the answer is
            // -1 and position 0 stays.
            EXPECT_EQ(answer, -1);
            EXPECT_EQ(choice->getInt(), 0);
        } else {
            // A leaf of the rebuilt menu, set as the value.
            EXPECT_GE(answer, 0);
            EXPECT_LE(answer, 1);
            EXPECT_EQ(choice->getInt(), answer);
        }
    }
}

} // namespace
} // namespace vorn
