// Tests of the text edit as a user drives it: a click opens the edit field, typing and Return
// commit, Escape and an unchanged text commit nothing, "immediate" reaches the value at every key.
#include "gui/controls/utextedit.h"

#include "gui/controls/utextbutton.h"
#include "gui/os/win/tests/nativecontroltesting.h"
#include "gui/values/tests/valuetesting.h"
#include "gui/values/ustringvalue.h"

#include <gtest/gtest.h>

namespace vorn {

namespace {

using nativetest::NativeControlTest;
using valuetest::RecordingController;

constexpr uint8_t kReturnKey = 0x0D;
constexpr uint8_t kEscapeKey = 0x1B;

// Each test calls place() itself, because the style differs from test to test. Until then value,
// edit and other are null, and TearDown has to cope with that.
class TextEditUserTest : public NativeControlTest
{
protected:
    void SetUp() override
    {
        NativeControlTest::SetUp();
        controller = IPtr<RecordingController>::adopt(new RecordingController);
    }
    void TearDown() override
    {
        // This runs before the base TearDown, while the edit still keeps the value alive, since
        // the fixture holds no reference of its own. A null value means that place() never ran or
        // that the test has given the value away.
        if (value)
            value->setController(nullptr, 0, false);
        NativeControlTest::TearDown();
    }

    // A text edit at (20, 20), 200 x 24, on a string value "abc" whose edits the controller
    // records, and a button that can take the focus away.
    void place(uint32_t style)
    {
        value = new UStringValue(u"abc");
        value->setImmediate(true);
        value->setController(controller.get(), 5, false);
        edit = new UTextEdit(URect(20, 20, 220, 44), style, value, ConstString(""), -1);
        // The edit holds its own reference, so the one from new is dropped here. The raw pointer
        // stays good only as long as the edit keeps this value.
        value->release();
        window->addView(edit);
        other = new UTextButton(URect(20, 100, 120, 125), nullptr, ConstString("Other"), 0);
        window->addView(other);
    }
    std::u16string valueText() const { return valuetest::textOf(*value); }
    // Reads what the edit shows, while valueText() reads what the value holds. Between typing and
    // commit the two differ, and the tests compare them to see when a text goes through.
    std::u16string fieldText() const
    {
        String text;
        edit->getText(text);
        return std::u16string(text.text16());
    }

    IPtr<RecordingController> controller;
    UStringValue* value = nullptr;
    UTextEdit* edit = nullptr;
    UTextButton* other = nullptr;
};

TEST_F(TextEditUserTest, ClickOpensTheFieldAndTypingWithReturnCommits)
{
    place(0);
    EXPECT_FALSE(edit->isEditing());
    // The point lies inside the edit (x 20 to 220, y 20 to 44) and well above the button, which
    // starts at y 100.
    clickAt(Point(100, 32));
    ASSERT_TRUE(edit->isEditing());
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(fieldText(), u"abc");
    typeText("tempo");
    EXPECT_EQ(fieldText(), u"tempo") << "the whole text was selected, so typing replaced it";
    EXPECT_EQ(valueText(), u"abc") << "nothing reaches the value before the commit";
    typeKey(kReturnKey);
    EXPECT_FALSE(edit->isEditing());
    EXPECT_EQ(valueText(), u"tempo");
    // Five typed letters give a single record, because without the immediate style the text goes
    // to the value as a whole on Return.
    EXPECT_EQ(controller->edits.size(), 1u);
    // The reason is static, so one edit would pass it on to the next if it were not reset.
    EXPECT_EQ(UTextEdit::getCommitReason(), UTextEdit::kCommitOther) << "reset after the commit";
}

TEST_F(TextEditUserTest, ReturnCommitsAnUnchangedTextButTheFocusLossDoesNot)
{
    place(0);
    clickAt(Point(100, 32));
    typeKey(kReturnKey);
    EXPECT_EQ(controller->edits.size(), 1u) << "Return commits even an unchanged text";
    // The second round opens the field on the same text but leaves by focus loss. The count stays
    // at the 1 that Return made.
    clickAt(Point(100, 32));
    ASSERT_TRUE(edit->isEditing());
    other->takeFocus();
    EXPECT_FALSE(edit->isEditing());
    EXPECT_EQ(controller->edits.size(), 1u);
}

TEST_F(TextEditUserTest, FocusLossCommitsAChangedText)
{
    place(0);
    clickAt(Point(100, 32));
    typeText("xy");
    other->takeFocus();
    EXPECT_FALSE(edit->isEditing());
    EXPECT_EQ(valueText(), u"xy");
}

TEST_F(TextEditUserTest, EscapeLeavesTheValueUntouched)
{
    place(0);
    clickAt(Point(100, 32));
    typeText("zz");
    typeKey(kEscapeKey);
    EXPECT_FALSE(edit->isEditing());
    EXPECT_EQ(valueText(), u"abc");
    EXPECT_TRUE(controller->edits.empty());
}

TEST_F(TextEditUserTest, ImmediateEditSendsEveryKeyAndReturnOnlyAChange)
{
    // With this style "a" and "ab" each reach the value, which gives two records. Return then
    // finds "ab" there already and adds none, unlike the style 0 case, where Return commits an
    // unchanged text as well.
    place(UTextEdit::kImmediate);
    clickAt(Point(100, 32));
    typeText("ab");
    EXPECT_EQ(valueText(), u"ab");
    EXPECT_EQ(controller->edits.size(), 2u);
    typeKey(kReturnKey);
    EXPECT_EQ(controller->edits.size(), 2u) << "the value holds the text already";
}

TEST_F(TextEditUserTest, SetValueIsRefusedWhileEditing)
{
    place(0);
    clickAt(Point(100, 32));
    // The test keeps its own reference until the end, so the pointer stays valid through the
    // refused call and the accepted one.
    auto* replacement = new UStringValue(u"other");
    edit->setValue(replacement);
    EXPECT_EQ(edit->getValue(), value);
    // Escape ends the edit without a commit, and the same setValue call is then accepted.
    typeKey(kEscapeKey);
    edit->setValue(replacement);
    EXPECT_EQ(edit->getValue(), replacement);
    replacement->release();
    // The edit has let go of the first value, so TearDown must not reach for it through this
    // pointer.
    value = nullptr;
}

TEST(UTextEdit, UpAndDownStepValuesThatAskForItElseGoToTheParent)
{
    auto* number = new UIntValue(0, 10);
    number->setInt(5);
    IPtr<UTextEdit> edit = IPtr<UTextEdit>::adopt(new UTextEdit(URect(0, 0, 50, 20), 0, number, ConstString(""), -1));
    number->release();
    // The value's style, not the edit's, decides whether the arrow keys step it. With 0 the key
    // goes unused and the number stays 5; with 2 it runs from 5 to 6 and then down to 4.
    number->setStyle(0);
    EXPECT_FALSE(edit->keyDown(UKeyCode(0, UKeyType::kUp, 0))) << "no parent takes it";
    EXPECT_EQ(number->getInt(), 5);
    number->setStyle(2);
    EXPECT_TRUE(edit->keyDown(UKeyCode(0, UKeyType::kUp, 0)));
    EXPECT_EQ(number->getInt(), 6);
    EXPECT_TRUE(edit->keyDown(UKeyCode(0, UKeyType::kDown, 0)));
    EXPECT_TRUE(edit->keyDown(UKeyCode(0, UKeyType::kDown, 0)));
    EXPECT_EQ(number->getInt(), 4);
}

TEST(UTextEdit, StyleDecidesTheFocusWishAndTheRightClickFlag)
{
    const struct
    {
        uint32_t style;
        bool focus;
        bool rightFlag;
    } cases[] = {{0, true, false},
                 {UTextDisplay::kDoubleClick, false, false},
                 {UTextDisplay::kRightClick, false, true}};
    for (const auto& c : cases) {
        IPtr<UTextEdit> edit = IPtr<UTextEdit>::adopt(new UTextEdit(URect(0, 0, 50, 20), c.style, "x", ConstString(""), -1));
        EXPECT_EQ(edit->wantsFocus(), c.focus) << c.style;
        EXPECT_EQ((edit->getFlags() & UView::kSecondaryMouseDown) != 0, c.rightFlag) << c.style;
        // Going back to style 0 brings the focus wish back in the rows that had lost it, so
        // setStyle must work it out again and not leave it to the constructor.
        edit->setStyle(0);
        EXPECT_TRUE(edit->wantsFocus());
    }
}

} // namespace

} // namespace vorn
