// Tests of the key records that the self-drawn native controls make of native key events.
#include "gui/os/win/mscontrol.h"

#include "gui/app/ukeycode.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

OsKeyEvent keyEvent(uint8_t vk, char32_t character, uint32_t modifiers = 0)
{
    OsKeyEvent event;
    event.virtualKey = vk;
    event.character = character;
    event.modifiers = modifiers;
    return event;
}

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

TEST(MsControlKeys, TheRecordOfALetterKeyMatchesTheParsedShortcut)
{
    UKeyCode parsed;
    parsed.fromString(ConstString(u"Ctrl+A"), false);
    ASSERT_EQ(parsed.type, 0x91);
    const UKeyCode key = MsControl::keyCodeFor(keyEvent('A', 0, UModifier::kCtrl));
    EXPECT_TRUE(key.isEqual(parsed));
}

TEST(MsControlKeys, KeysWithACharacterKeepIt)
{
    const UKeyCode key = MsControl::keyCodeFor(keyEvent('A', U'a'));
    EXPECT_EQ(key.type, 0);
    EXPECT_EQ(key.character, u'a');
}

} // namespace
} // namespace vorn
