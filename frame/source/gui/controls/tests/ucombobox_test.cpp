// Tests of the combo box as a user drives it headless: the arrow and the Down key open the list
// with the current entry selected, a picked row sets the list index and the text, the controller
// hears the text only when asked, a menu value pops up its menu, and the "combobox" control class
// of skins.
#include "gui/controls/ucombobox.h"

#include "gui/controls/tests/controltesting.h"
#include "gui/controls/ucontrolscheme.h"
#include "gui/app/udesktop.h"
#include "gui/controls/upopupselector.h"
#include "gui/controls/utextedit.h"
#include "gui/dialogs/uupdownbox.h"
#include "gui/matrix/ustringlist.h"
#include "gui/menus/umenu.h"
#include "gui/os/win/osmenu.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uscheme.h"
#include "gui/values/fcontroller.h"
#include "gui/values/umenuvalue.h"
#include "gui/values/ustringvalue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

using controltest::ControlTest;

// Windows virtual-key codes, the form in which the keys are injected here.
constexpr uint8_t kVkReturn = 0x0D;
constexpr uint8_t kVkEscape = 0x1B;
constexpr uint8_t kVkDown = 0x28;

// Gives the value's text form in 8 bits; a null text becomes an empty string.
std::string textOf(UValue& value)
{
    String text;
    value.toString(text);
    text.toMultiByte();
    return text.text8() ? std::string(text.text8()) : std::string();
}

// Records the text of every value it hears about as the values' controller.
class TextRecorder : public CmObject
{
public:
    // The type test accepts classes derived from UValue, so the cast is valid for a string value
    // too. Notifications from other objects are ignored.
    void onChanged(CmObject* changedObject, int32_t) override
    {
        if (changedObject && changedObject->isTypeOf("UValue", true))
            texts.push_back(textOf(*static_cast<UValue*>(changedObject)));
    }
    std::vector<std::string> texts;
};

// popup() returns only when the list has closed, so a test can't act on the open list from its own
// body. What the user does is queued in steps_, and the stepper plays it from the controller's
// idle passes while popup() waits.
class ComboBoxTest : public ControlTest
{
protected:
    void SetUp() override
    {
        // The window an earlier test closed leaves a reactivation pending, which would raise
        // this test's window over the open list at the first idle pass.
        UDesktop::instance()->onIdle();
        ControlTest::SetUp();
        stepper_.step = [this] { runStep(); };
        controller().addIdleClient(&stepper_);
        // The starting text equals none of the entries, so a picked text can be told from an
        // untouched one.
        text_ = IPtr<UStringValue>::adopt(new UStringValue("typed"));
        text_->setController(recorder_.get(), 7, false);
        // The null pointer ends the array; the value takes no count.
        const char* entries[] = {"Zero", "One", "Two", "Three", "Four", nullptr};
        list_ = IPtr<UStringListValue>::adopt(new UStringListValue(entries));
    }
    // Ends the hooks that outlive a test body. The menu idle handler goes first because the one
    // set by the menu test refers to that test's locals, which no longer exist here.
    void TearDown() override
    {
        osSetMenuIdleHandler({});
        // The controller was given a plain pointer to a member of this fixture, so it must be
        // taken back before the fixture is destroyed.
        controller().removeIdleClient(&stepper_);
        text_->setController(nullptr, 0, false);
        ControlTest::TearDown();
    }
    // The box is 120 wide and 20 high; the expected frames in the tests are worked out from that.
    UComboBox* makeBox()
    {
        auto* box = new UComboBox(URect(10, 10, 130, 30), 0, text_.get(), list_.get(), ConstString(""), 0);
        show(box);
        return box;
    }
    // The screen point in the middle of a row of the open list.
    static Point rowPoint(int32_t row)
    {
        USelectorPopupWindow* open = UMatrixPopupSelector::getOpenPopup();
        if (!open)
            return Point(-1, -1);
        // The list's rows start at the top of its client area. With a row height of 18, row 2 is
        // hit at 2 * 18 + 9 = 45 pixels below it. Without an open list the answer is (-1, -1).
        const Point origin = open->clientToScreen(Point(0, 0));
        const int32_t rowHeight = rowHeightOfLists();
        return Point(origin.x + 20, origin.y + row * rowHeight + rowHeight / 2);
    }
    // Uses the scheme's own metric, so that the clicks follow whatever row height the scheme
    // gives. The 18 serves only when there is no scheme.
    static int32_t rowHeightOfLists()
    {
        UScheme* scheme = UDelegatingScheme::getCurrent(UDelegatingScheme::getDefaultScheme());
        return scheme ? scheme->getMetric(UScheme::kListRowHeight) : 18;
    }
    // Moves over the row, presses and releases, one idle pass each.
    std::vector<std::function<void()>> clickRow(int32_t row)
    {
        // The point is worked out when the step runs and not when it is queued, because the list
        // is not open yet at that time.
        return {[this, row] { display().injectMouseMove(rowPoint(row)); }, button(true), button(false)};
    }
    // Notes what the open list shows: its window's frame and the selected row.
    std::function<void()> lookAtList()
    {
        // The result goes into members because the window is gone once popup() has returned. When
        // no list is open, only listOpened_ is written and the other two keep their former
        // contents.
        return [this] {
            USelectorPopupWindow* open = UMatrixPopupSelector::getOpenPopup();
            listOpened_ = open != nullptr;
            if (!open)
                return;
            listFrame_ = open->getFrameRect();
            if (auto* list = static_cast<UMatrixView*>(open->getFirstSubView()))
                selectedRow_ = list->getSelectedRow();
        };
    }
    // Runs popup with the steps played in its idle passes; a list still open after them is closed
    // by Escape so that a failing test ends.
    static std::vector<std::function<void()>> withFirst(std::function<void()> step,
                                                        std::vector<std::function<void()>> steps)
    {
        // Puts the look at the list before the click, since the pick closes the list and the
        // selection could no longer be read.
        steps.insert(steps.begin(), std::move(step));
        return steps;
    }
    // Returns popup()'s answer: the picked row, or -1 when nothing opened.
    int32_t popupWith(UComboBox* box, std::vector<std::function<void()>> steps)
    {
        steps_.assign(steps.begin(), steps.end());
        steps_.push_back(wait(0));
        steps_.push_back(wait(0));
        steps_.push_back(key(kVkEscape));
        const int32_t answer = box->popup();
        // When the list closes early, the spare steps are still queued. They are dropped so that
        // the Escape does not reach a later popup.
        steps_.clear();
        return answer;
    }

    controltest::IdleStepper stepper_;
    IPtr<TextRecorder> recorder_ = IPtr<TextRecorder>::adopt(new TextRecorder());
    IPtr<UStringValue> text_;
    IPtr<UStringListValue> list_;
    bool listOpened_ = false;
    URect listFrame_;
    // Starts at -2, so that a list which was never looked at differs from an open one without a
    // selected row, which gives -1.
    int32_t selectedRow_ = -2;
};

// The arrow takes the 13 pixels at the right, which leaves 120 - 13 = 107 for the field. The arrow
// ends one pixel above the field's lower edge, at 19 and not 20.
TEST_F(ComboBoxTest, EditFillsTheLeftAndTheArrowTheRightThirteenPixels)
{
    UComboBox* box = makeBox();
    ASSERT_NE(box->getEditView(), nullptr);
    ASSERT_NE(box->getArrowButton(), nullptr);
    EXPECT_TRUE(box->getEditView()->isTypeOf("UTextEdit", true));
    EXPECT_EQ(box->getEditView()->getFrameRect(), URect(0, 0, 107, 20));
    EXPECT_EQ(box->getArrowButton()->getFrameRect(), URect(107, 0, 120, 19));
    // The field is attached at both sides and so stretches; the arrow is attached at the right
    // alone and so moves without growing.
    EXPECT_EQ(box->getEditView()->getFlags() & UView::kAttachAll, uint32_t(UView::kAttachLeft | UView::kAttachRight));
    EXPECT_EQ(box->getArrowButton()->getFlags() & UView::kAttachAll, uint32_t(UView::kAttachRight));
    EXPECT_EQ(box->getValue(), text_.get());
    EXPECT_EQ(static_cast<UControl*>(box->getEditView())->getValue(), text_.get()) << "the field edits the text value";
    EXPECT_EQ(box->getListHeight(), 100);
    EXPECT_TRUE(box->isTargetUpdateOnSelect());
    EXPECT_STREQ(box->className(), "UComboBox");
    EXPECT_TRUE(box->isTypeOf("UControl", true));

    // The new width is 200, so the border between field and arrow moves to 200 - 13 = 187.
    box->setFrame(URect(10, 10, 210, 30), false);
    EXPECT_EQ(box->getArrowButton()->getFrameRect().left, 187) << "the arrow follows the right edge";
    EXPECT_EQ(box->getEditView()->getFrameRect().right, 187) << "the field stretches";
}

TEST_F(ComboBoxTest, ClickingTheArrowOpensTheListWithTheCurrentEntrySelected)
{
    list_->setInt(2);
    UComboBox* box = makeBox();
    UUpDownBox* arrow = box->getArrowButton();
    // Both steps run while the press is being handled, because the list is open during that time.
    press(arrow, UPoint(6, 8), {lookAtList(), key(kVkEscape)});
    ASSERT_TRUE(listOpened_);
    const int32_t rowHeight = rowHeightOfLists();
    ASSERT_GT(rowHeight, 0);
    // Only whole rows are shown: with a row height of 18, 100 - 100 % 18 = 90, which is five rows.
    EXPECT_EQ(listFrame_.getHeight(), 100 - 100 % rowHeight) << "the list height cut to whole rows";
    // The list is wider than the box by one scroll bar.
    EXPECT_EQ(listFrame_.getWidth(), 120 + getControlScheme(box).getMetric(UScheme::kScrollBarWidth));
    EXPECT_EQ(listFrame_.left, toScreen(box, UPoint(0, 0)).x);
    EXPECT_EQ(listFrame_.top, toScreen(box, UPoint(0, 20)).y) << "just below the box";
    EXPECT_EQ(selectedRow_, 2);
    // Escape leaves both the list value and the text alone; only a pick writes to them.
    EXPECT_EQ(list_->getInt(), 2) << "cancelled: nothing changes";
    EXPECT_EQ(textOf(*text_), "typed");
}

TEST_F(ComboBoxTest, EveryClickOnTheArrowOpensTheListAndTheArrowComesBackUp)
{
    UComboBox* box = makeBox();
    UUpDownBox* arrow = box->getArrowButton();
    for (int32_t click = 0; click < 3; ++click) {
        // Reset in each round, or a list opened by an earlier click would hide one that failed to
        // open.
        listOpened_ = false;
        press(arrow, UPoint(6, 8), {lookAtList(), key(kVkEscape)});
        EXPECT_TRUE(listOpened_) << "click " << click;
        // An arrow whose value stayed up after the list closed would look pressed; the minimum
        // means released.
        EXPECT_EQ(arrow->getValue()->getInt(), arrow->getValue()->getMin()) << "the arrow is up again";
    }
}

// Rows count from 0 and list values from the minimum. With minimum 1, value 1 is row 0, and
// clicking row 2 sets 1 + 2 = 3. popup() answers the row, 2, and the text is that row's entry,
// "Two".
TEST_F(ComboBoxTest, PickingTheThirdRowOfAListFromIndexOneSetsIndexThreeAndItsText)
{
    list_->setMin(1);
    list_->setInt(1);
    UComboBox* box = makeBox();
    EXPECT_EQ(popupWith(box, withFirst(lookAtList(), clickRow(2))), 2);
    EXPECT_EQ(selectedRow_, 0) << "the current entry is the first row";
    EXPECT_EQ(list_->getInt(), 3);
    EXPECT_EQ(textOf(*text_), "Two") << "the entries count from the list's minimum";
    // Comparing the whole vector also rules out a second notification for the same pick.
    EXPECT_EQ(recorder_->texts, std::vector<std::string>{"Two"}) << "the controller hears the picked text";
}

TEST_F(ComboBoxTest, WithoutTargetUpdateThePickedTextIsNotToldButTypingIs)
{
    UComboBox* box = makeBox();
    // This affects only the notification: the pick still changes the text, but the text's
    // controller does not hear of it.
    box->setTargetUpdateOnSelect(false);
    EXPECT_FALSE(box->isTargetUpdateOnSelect());
    EXPECT_EQ(popupWith(box, clickRow(4)), 4);
    EXPECT_EQ(textOf(*text_), "Four");
    EXPECT_TRUE(recorder_->texts.empty()) << "the pick is not told";

    auto* edit = static_cast<UTextEdit*>(box->getEditView());
    // An ASSERT, because the lines below continue this edit and make no sense without it.
    ASSERT_TRUE(edit->isEditing()) << "after the pick the focus went to the field, which edits";
    String shown;
    edit->getText(shown);
    EXPECT_EQ(std::u16string(shown.text16()), u"Four");
    // Stands in for typing: the text is replaced in the open edit and then committed as Return
    // would do it.
    edit->setText(ConstString(u"Fourteen"));
    edit->endEdit(true, UTextEdit::kCommitReturn);
    EXPECT_EQ(textOf(*text_), "Fourteen");
    // "Four" is missing from the record, so the earlier pick was not told late either.
    EXPECT_EQ(recorder_->texts, std::vector<std::string>{"Fourteen"}) << "typing still notifies";
}

// keyDown() returns true only after the list has been opened and closed again, so the steps must
// be queued before the call.
TEST_F(ComboBoxTest, DownArrowOpensTheListAndIsConsumedOtherKeysAreNot)
{
    UComboBox* box = makeBox();
    // The list opens on row 0, Down moves to row 1 and Return picks it, which gives "One".
    steps_.assign({lookAtList(), key(kVkDown), key(kVkReturn)});
    EXPECT_TRUE(box->keyDown(UKeyCode(0, UKeyType::kDown, 0)));
    steps_.clear();
    EXPECT_TRUE(listOpened_);
    EXPECT_EQ(list_->getInt(), 1) << "Down moved from the first row to the second, Return picked it";
    EXPECT_EQ(textOf(*text_), "One");

    listOpened_ = false;
    steps_.assign({lookAtList(), key(kVkEscape)});
    // F1 is not consumed. Had it opened a list, the queued look would have set listOpened_.
    EXPECT_FALSE(box->keyDown(UKeyCode(0, UKeyType::kF1, 0)));
    steps_.clear();
    EXPECT_FALSE(listOpened_);
}

TEST_F(ComboBoxTest, WithoutEntriesOrListValueNothingOpens)
{
    UComboBox* box = makeBox();
    // An empty list value and, further down, no list value at all are different cases with the
    // same answer, -1.
    list_->removeAll();
    EXPECT_EQ(popupWith(box, {lookAtList()}), -1);
    EXPECT_FALSE(listOpened_);
    box->setListValue(nullptr);
    EXPECT_EQ(popupWith(box, {lookAtList()}), -1);
    EXPECT_FALSE(listOpened_);
    EXPECT_EQ(textOf(*text_), "typed");
}

// The range spans 4,000,000,000 steps, more than a 32-bit int can count, so neither one row per
// number nor an int for the distance is possible. The rows start at the minimum: row 1 is
// -2000000000 + 1.
TEST_F(ComboBoxTest, AHugeIntegerRangeOffersABoundedListAndPicksFromIt)
{
    auto numbers = IPtr<UIntValue>::adopt(new UIntValue(-2000000000, 2000000000));
    numbers->setInt(-2000000000);
    UComboBox* box = makeBox();
    box->setListValue(numbers.get());
    EXPECT_EQ(popupWith(box, clickRow(1)), 1);
    EXPECT_EQ(numbers->getInt(), -1999999999);
    EXPECT_EQ(textOf(*text_), "-1999999999");
}

// A current value far past the bounded list, more than 31 bits from its start, selects no row.
TEST_F(ComboBoxTest, AHugeIntegerRangeAtItsTopSelectsNoRowAndPicksFromTheList)
{
    auto numbers = IPtr<UIntValue>::adopt(new UIntValue(-2000000000, 2000000000));
    // The distance from the minimum is 4,000,000,000, which cut to 32 bits would be a negative
    // number. It must lead to no selected row instead of a wrong one.
    numbers->setInt(2000000000);
    UComboBox* box = makeBox();
    box->setListValue(numbers.get());
    EXPECT_EQ(popupWith(box, withFirst(lookAtList(), clickRow(1))), 1);
    EXPECT_TRUE(listOpened_);
    EXPECT_EQ(selectedRow_, -1);
    // The missing selection does not disturb the pick: row 1 still counts from the minimum.
    EXPECT_EQ(numbers->getInt(), -1999999999);
}

// A menu runs a loop of its own, so the keys come from the menu idle handler and not from steps_.
// In tag mode the value takes the chosen item's tag, 30, while popup() answers the item's
// position, 2.
TEST_F(ComboBoxTest, AMenuValueInTagModePopsUpItsMenuAndTakesTheItemsTag)
{
    auto items = IPtr<UMenu>::adopt(new UMenu(ConstString("Modes")));
    items->appendItem(u"Off", 10, nullptr);
    items->appendItem(u"Slow", 20, nullptr);
    items->appendItem(u"Fast", 30, nullptr);
    auto choice = IPtr<UMenuValue>::adopt(new UMenuValue(items, true));
    choice->setInt(10);
    UComboBox* box = makeBox();
    box->setListValue(choice.get());
    // The three Downs step through "Off" and "Slow" to "Fast", and Return picks it.
    std::vector<uint8_t> keys = {kVkDown, kVkDown, kVkDown, kVkReturn};
    size_t next = 0;
    int32_t passes = 0;
    osSetMenuIdleHandler([&] {
        ++passes;
        // One key is sent per pass. When the four are used up, Escape follows, so a menu that is
        // still open gets closed and the test can end.
        const uint8_t vk = next < keys.size() ? keys[next++] : kVkEscape;
        display().injectKey(vk, true);
        display().injectKey(vk, false);
    });
    EXPECT_EQ(box->popup(), 2);
    // Without this check, a popup that never opened a menu would be harder to tell from one that
    // ignored the keys.
    EXPECT_GT(passes, 0) << "the menu was open";
    EXPECT_EQ(choice->getInt(), 30);
    EXPECT_EQ(textOf(*text_), "Fast");
    EXPECT_EQ(UMatrixPopupSelector::getOpenPopup(), nullptr);
}

// The copy builds its own subviews but shares the text and the list value with the original, so a
// pick in either box shows in both.
TEST_F(ComboBoxTest, ACopyHasItsOwnArrowAndFieldOverTheSameValues)
{
    UComboBox* box = makeBox();
    IPtr<UComboBox> copy = IPtr<UComboBox>::adopt(static_cast<UComboBox*>(box->clone()));
    ASSERT_NE(copy->getEditView(), nullptr);
    ASSERT_NE(copy->getArrowButton(), nullptr);
    EXPECT_NE(copy->getEditView(), box->getEditView());
    EXPECT_NE(copy->getArrowButton(), box->getArrowButton());
    EXPECT_EQ(copy->getEditView()->getParent(), copy.get());
    EXPECT_EQ(copy->getArrowButton()->getParent(), copy.get());
    EXPECT_EQ(copy->getListValue(), list_.get());
    EXPECT_EQ(copy->getValue(), text_.get());

    auto* replacement = new UTextEdit(URect(0, 0, 5, 5), 0, text_.get(), ConstString(""), 0);
    // The replacement is made with a frame of 5 by 5 and gets the field's place from the box. The
    // count of two afterwards shows that the former field was taken out.
    copy->setEditView(replacement);
    EXPECT_EQ(copy->getEditView(), replacement);
    EXPECT_EQ(replacement->getFrameRect(), URect(0, 0, 107, 20)) << "placed over the left part";
    EXPECT_EQ(copy->countSubViews(), 2);
}

// Hands out the text value as "answer" and the list as "choices".
class ChoiceController : public FController
{
public:
    // Holds plain pointers, so the values must outlive the controller. The test declares them
    // first, which means they are destroyed after it.
    ChoiceController(UValue* text, UValue* list) : text_(text), list_(list) {}
    UValue* getValue(const char* name) override
    {
        // A null name is treated as an empty one. Names other than the two known ones get null.
        const std::string asked(name ? name : "");
        return asked == "answer" ? text_ : asked == "choices" ? list_ : nullptr;
    }

private:
    UValue* text_;
    UValue* list_;
};

TEST(UComboBox, SkinsMakeItAsTheControlClassCombobox)
{
    // The start-up procedure registers the framework's control classes.
    ASSERT_TRUE(registerFrameworkControlClasses());
    ASSERT_NE(findControlClass("combobox"), nullptr);
    UScheme* scheme = UDelegatingScheme::getCurrent(UDelegatingScheme::getDefaultScheme());
    ASSERT_NE(scheme, nullptr);
    // The first row gives a size, the second a width and height of 0, for which the scheme's data
    // field metrics are used. The second also turns off the update on selection through its style.
    const struct
    {
        const char* element;
        int32_t width;
        int32_t height;
        bool updateOnSelect;
    } cases[] = {
        {R"(<control class="combobox" name="answer" menu="choices" size="10,10,120,22"/>)", 120, 22, true},
        {R"(<control class="combobox" name="answer" menu="choices" size="10,10,0,0" style="noTargetUpdateOnSelect"/>)",
         scheme->getMetric(UScheme::kDataFieldWidth), scheme->getMetric(UScheme::kDataFieldHeight), false},
    };
    for (const auto& row : cases) {
        skintest::ParsedSkin skin;
        const std::string xml = std::string(R"(<skin><templates><template name="Ask" size="0,0,300,60">)") +
                                row.element + "</template></templates></skin>";
        skintest::parseSkin(xml.c_str(), skin);
        ASSERT_TRUE(skin.ok);
        UIWizard* global = UIWizard::getGlobal();
        ASSERT_NE(global, nullptr);
        // The global wizard is given a description that belongs to this round's parsed skin, so it
        // is set back to null before the skin goes out of scope.
        global->setDescription(skin.description);
        IPtr<UStringValue> text = IPtr<UStringValue>::adopt(new UStringValue("x"));
        const char* entries[] = {"a", "b", nullptr};
        IPtr<UStringListValue> list = IPtr<UStringListValue>::adopt(new UStringListValue(entries));
        IPtr<ChoiceController> controller = IPtr<ChoiceController>::adopt(new ChoiceController(text.get(), list.get()));
        // Names are resolved through the controller: "answer" in the name attribute gives the text
        // value, "choices" in the menu attribute the list.
        IPtr<UView> top = IPtr<UView>::adopt(global->createView("Ask", controller->asController()));
        ASSERT_TRUE(top);
        UView* built = top->getFirstSubView();
        ASSERT_NE(built, nullptr);
        ASSERT_TRUE(built->isTypeOf("UComboBox")) << built->className();
        auto* box = static_cast<UComboBox*>(built);
        // The size attribute is left, top, width and height: "10,10,120,22" becomes a frame from
        // (10, 10) to (130, 32).
        EXPECT_EQ(box->getFrameRect(), Rect(10, 10, 10 + row.width, 10 + row.height)) << row.element;
        EXPECT_EQ(box->getValue(), text.get());
        EXPECT_EQ(box->getListValue(), list.get());
        EXPECT_EQ(box->isTargetUpdateOnSelect(), row.updateOnSelect) << row.element;
        // The views are released while the description they were built from is still set, and only
        // then is the wizard cleared.
        top.reset();
        global->setDescription(nullptr);
    }
}

} // namespace
} // namespace vorn
