// Tests of the number input pop-up driven by typed keys and its time-outs: digits of the main
// keyboard and the keypad, erasing, accepting, cancelling, the empty start and the top of the
// range.
#include "gui/dialogs/upopupinput.h"

#include "gui/app/udesktop.h"
#include "gui/controls/upopupwindow.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// Windows virtual keys.
constexpr uint8_t kVkBack = 0x08;
constexpr uint8_t kVkReturn = 0x0D;
constexpr uint8_t kVkEscape = 0x1B;
constexpr uint8_t kVkDelete = 0x2E;
constexpr uint8_t kVkNumpad0 = 0x60;
// Long enough never to end a keyed case; it only bounds a case whose keys went astray.
constexpr int32_t kSafetyTimeout = 3000;

class PopupInput : public shelltest::ShellTest
{
protected:
    // The virtual key of a main keyboard digit equals its ASCII code, so one value serves as both
    // key and character: '1' gives key 0x31 and character 0x31.
    void typeDigit(char digit) { pressKey(uint8_t(digit), char32_t(digit)); }
    // The keypad keys run upwards from kVkNumpad0, so digit 2 is 0x62. No character goes with the
    // key, so the input has to tell the digit from the key code alone.
    void typePad(int digit) { pressKey(uint8_t(kVkNumpad0 + digit)); }
    // Goes through the windows of the desktop and counts the pop-ups, so a case can show that its
    // pop-up has left the desktop.
    int countPopups()
    {
        int count = 0;
        for (UWindow* window : UDesktop::instance()->getWindows())
            count += window->isTypeOf("UPopupWindow", true) ? 1 : 0;
        return count;
    }
};

TEST_F(PopupInput, TypedKeysGiveTheNumber)
{
    enum Key { kOne, kTwo, kPadOne, kPadTwo, kBack, kDelete, kReturn, kEscape };
    const struct
    {
        const char* name;
        std::vector<Key> keys;
        // A lone Return is refused with kEmptyStart but accepted as 0 with no flags, so the flag
        // alone decides whether an untouched 0 is an answer.
        int32_t flags;
        bool accepted;
        // Compared only in accepted cases; a refused case must leave the caller's number as it
        // was.
        int32_t number;
    } cases[] = {
        {"digits and Return", {kOne, kTwo, kReturn}, UPopupInput::kEmptyStart, true, 12},
        {"keypad digits", {kPadOne, kPadTwo, kReturn}, UPopupInput::kEmptyStart, true, 12},
        {"Escape", {kOne, kEscape}, UPopupInput::kEmptyStart, false, 0},
        {"Return before a digit", {kReturn}, UPopupInput::kEmptyStart, false, 0},
        {"0 is an answer without the empty start", {kReturn}, 0, true, 0},
        {"Back to empty", {kOne, kBack, kReturn}, UPopupInput::kEmptyStart, false, 0},
        {"Delete erases the last digit", {kOne, kTwo, kDelete, kReturn}, UPopupInput::kEmptyStart, true, 1},
    };
    for (const auto& c : cases) {
        // The keys go in before inputNumber is called, because the call returns only once the
        // input has ended.
        for (Key key : c.keys) {
            switch (key) {
            case kOne: typeDigit('1'); break;
            case kTwo: typeDigit('2'); break;
            case kPadOne: typePad(1); break;
            case kPadTwo: typePad(2); break;
            case kBack: pressKey(kVkBack); break;
            case kDelete: pressKey(kVkDelete); break;
            case kReturn: pressKey(kVkReturn); break;
            case kEscape: pressKey(kVkEscape); break;
            }
        }
        // Typed digits cannot make -1, so finding it afterwards shows that the call wrote nothing.
        int32_t number = -1;
        EXPECT_EQ(UPopupInput::inputNumber(number, u"Activate Workspace:", c.flags, kSafetyTimeout, kSafetyTimeout),
                  c.accepted)
            << c.name;
        if (c.accepted)
            EXPECT_EQ(number, c.number) << c.name;
        else
            EXPECT_EQ(number, -1) << "nothing written: " << c.name;
        EXPECT_EQ(countPopups(), 0) << c.name;
    }
}

TEST_F(PopupInput, TheInputEndsWhenTheTypingStops)
{
    typeDigit('1');
    typeDigit('2');
    int32_t number = -1;
    // No Return was typed and the first time-out is long, so only the short second one, 30, can
    // end this input.
    EXPECT_TRUE(UPopupInput::inputNumber(number, u"Activate Workspace:", UPopupInput::kEmptyStart, kSafetyTimeout, 30));
    EXPECT_EQ(number, 12) << "the next time-out after the last digit accepts";

    number = -1;
    // The short time-out is now the first one, and no key was typed, so the second never comes
    // into play.
    EXPECT_FALSE(UPopupInput::inputNumber(number, nullptr, UPopupInput::kEmptyStart, 30, kSafetyTimeout))
        << "no digit within the first time-out answers nothing";
    EXPECT_EQ(number, -1);
}

TEST_F(PopupInput, ANumberPastTheTopStaysAtTheTop)
{
    // Twelve nines make 999999999999, far more than an int32_t can hold, so the extra digits must
    // neither wrap the number nor turn it negative.
    for (int i = 0; i < 12; ++i)
        typeDigit('9');
    pressKey(kVkReturn);
    int32_t number = -1;
    EXPECT_TRUE(UPopupInput::inputNumber(number, nullptr, UPopupInput::kEmptyStart, kSafetyTimeout, kSafetyTimeout));
    EXPECT_EQ(number, 2147483647);
}

TEST_F(PopupInput, TheEmptyStartShowsNothingUntilADigit)
{
    IPtr<UValue> value = IPtr<UValue>::adopt(new UIntValue(0, 100));
    UPopupWindow* popup = UPopupInput::makeNumberPopup(value.get(), u"Number:", 65);
    ASSERT_NE(popup, nullptr);
    // This test calls the input object directly instead of running inputNumber, so it can look at
    // the value after each single digit.
    IPtr<UPopupInput::NumberInput> input = IPtr<UPopupInput::NumberInput>::adopt(
        new UPopupInput::NumberInput(value.get(), popup, UPopupInput::kEmptyStart, 0, 0));
    EXPECT_STREQ(input->className(), "UPopupInput::NumberInput");
    // The enabled state of the value is what tells "nothing typed" from a typed 0, as the number
    // is 0 in both.
    EXPECT_FALSE(value->isEnabled()) << "0 is no input yet";
    input->appendDigit(3);
    EXPECT_TRUE(value->isEnabled());
    EXPECT_EQ(value->getInt(), 3);
    // A new digit moves the earlier ones up one place: 3 * 10 + 4 = 34.
    input->appendDigit(4);
    EXPECT_EQ(value->getInt(), 34);
    // The first erase takes 34 back to 3, the second takes 3 to 0 and disables the value again, as
    // at the start.
    input->eraseDigit();
    input->eraseDigit();
    EXPECT_EQ(value->getInt(), 0);
    EXPECT_FALSE(value->isEnabled());
    // No inputNumber call is running that would end the pop-up, so the test has to cancel it
    // itself.
    popup->cancel();
}

} // namespace
} // namespace vorn
