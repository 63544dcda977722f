// Tests of the key records that the self-drawn native controls make of native key events.
#include "gui/os/win/mscontrol.h"

#include "gui/app/ukeycode.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Makes an event with just the fields that these tests vary. The others, the keypad flag among
// them, keep the defaults of OsKeyEvent.
OsKeyEvent keyEvent(uint8_t vk, char32_t character, uint32_t modifiers = 0)
{
    OsKeyEvent event;
    event.virtualKey = vk;
    event.character = character;
    event.modifiers = modifiers;
    return event;
}

// With Ctrl held there may be no character, so the key itself must be told by its type. Digits
// count up from 0x80 and letters from 0x91: 'S' is 18 after 'A', so 0x91 + 0x12 = 0xA3.
TEST(MsControlKeys, LetterAndDigitKeysWithoutACharacterGetTheirKeyType)
{
    struct Case
    {
        uint8_t vk;
        uint8_t type;
    } cases[] = {{'0', 0x80}, {'9', 0x89}, {'A', 0x91}, {'S', 0xA3}, {'Z', 0xAA}};
    for (const Case& c : cases) {
        const UKeyCode key = MsControl::keyCodeFor(keyEvent(c.vk, 0, UModifier::kCtrl));
        EXPECT_EQ(key.type, c.type) << char(c.vk);
        EXPECT_EQ(key.character, 0) << char(c.vk);
        EXPECT_EQ(key.modifiers, UModifier::kCtrl) << char(c.vk);
    }
}

// A shortcut only works if the record of the pressed key equals the one parsed from its text,
// modifiers included.
TEST(MsControlKeys, TheRecordOfALetterKeyMatchesTheParsedShortcut)
{
    UKeyCode parsed;
    parsed.fromString(ConstString(u"Ctrl+A"), false);
    ASSERT_EQ(parsed.type, 0x91);
    const UKeyCode key = MsControl::keyCodeFor(keyEvent('A', 0, UModifier::kCtrl));
    EXPECT_TRUE(key.isEqual(parsed));
}

// A character takes precedence: the type stays 0 although the virtual key is a letter.
TEST(MsControlKeys, KeysWithACharacterKeepIt)
{
    const UKeyCode key = MsControl::keyCodeFor(keyEvent('A', U'a'));
    EXPECT_EQ(key.type, 0);
    EXPECT_EQ(key.character, u'a');
}

// The virtual key alone is ambiguous here. For example 0x24 is Home, but with the keypad flag it
// is the keypad's 7.
TEST(MsControlKeys, KeypadKeysGiveTheirOwnTypesWhereTheyShareAVirtualKeyWithAnotherKey)
{
    struct Case
    {
        uint8_t vk;
        bool keypad;
        uint8_t expected;
    } cases[] = {
        {0x0D, true, UKeyType::kEnter},           {0x0D, false, UKeyType::kReturn},
        {0x24, true, uint8_t(UKeyType::kPad0 + 7)}, {0x24, false, UKeyType::kHome},
        {0x2E, true, UKeyType::kPadDecimal},      {0x2E, false, 22}, // Del
    };
    for (const Case& c : cases) {
        OsKeyEvent event = keyEvent(c.vk, 0);
        event.keypad = c.keypad;
        EXPECT_EQ(MsControl::keyCodeFor(event).type, c.expected) << int(c.vk) << (c.keypad ? " on the keypad" : "");
    }
}

} // namespace
} // namespace vorn
