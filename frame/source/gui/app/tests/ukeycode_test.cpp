// Tests of the key record: normal form, equality, packing, text forms and the keyboard grid.
#include "gui/app/ukeycode.h"

#include "base/fstring.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// Writes with the English names, not the translated ones. With modifiersOnly the key itself is
// left out of the text.
std::u16string textOf(const UKeyCode& key, bool modifiersOnly = false)
{
    String out;
    key.toString(out, false, modifiersOnly);
    return std::u16string(out.text16());
}

UKeyCode parse(const char16_t* text)
{
    // All three fields start with values, so a field that reading fails to set would show up as a
    // leftover in the comparison.
    UKeyCode key(u'x', 3, 7);
    key.fromString(ConstString(text), false);
    return key;
}

TEST(UKeyCode, EnglishTextsReadAsTheirRecords)
{
    struct Case
    {
        const char16_t* text;
        UKeyCode expected;
    };
    // The flags are Shift 1, Alt 2, Ctrl 4 and Meta 8, so Ctrl+Shift is 5. Letters and digits have
    // the type 0x80 plus their distance from '0': 'A' gives 0x80 + 0x11 = 0x91 and '7' gives 0x87.
    // A lower-case "a" has the same type but keeps its own character. Key names depend on case, so
    // "esc" reads as no key, and an unknown name still keeps the modifiers before it.
    const Case cases[] = {
        {u"Ctrl+Shift+A", UKeyCode(u'A', 0x91, 0x5)},
        {u"Ctrl++", UKeyCode(u'+', 0, 0x4)},
        {u"+", UKeyCode(u'+', 0, 0)},
        {u"Shift", UKeyCode(0, UKeyType::kShiftKey, 0)},
        {u"Next", UKeyCode(0, UKeyType::kNext, 0)},
        {u"Esc", UKeyCode(0, UKeyType::kEscape, 0)},
        {u"esc", UKeyCode(0, 0, 0)},
        {u"Space", UKeyCode(u' ', UKeyType::kSpace, 0)},
        {u"Ctrl+Alt+Shift+F5", UKeyCode(0, 44, 0x7)},
        {u"Meta+Pad /", UKeyCode(0, 39, 0x8)},
        {u"a", UKeyCode(u'a', 0x81 + 0x10, 0)},
        {u"7", UKeyCode(u'7', 0x87, 0)},
        {u"", UKeyCode(0, 0, 0)},
        {u"Ctrl+Nothing", UKeyCode(0, 0, 0x4)},
    };
    for (const Case& c : cases) {
        const UKeyCode key = parse(c.text);
        EXPECT_EQ(key, c.expected) << std::string(ConstString(c.text).text8());
    }
    // An 8-bit text reads the same as its 16-bit form.
    UKeyCode narrow;
    narrow.fromString(ConstString("Ctrl+Shift+A"), false);
    EXPECT_EQ(narrow, UKeyCode(u'A', 0x91, 0x5));
}

TEST(UKeyCode, RecordsWriteTheirEnglishTexts)
{
    struct Case
    {
        UKeyCode key;
        const char16_t* text;
    };
    // Letters are written as capitals, and modifiers come in the order Ctrl, Meta, Alt, Shift. For
    // '!' the Shift is left out, since the character already implies it. Type 72 has no name, so
    // only "Alt+" remains.
    const Case cases[] = {
        {UKeyCode(u's', 0, UModifier::kCtrl), u"Ctrl+S"},
        {UKeyCode(0, 44, UModifier::kCtrl | UModifier::kAlt | UModifier::kShift), u"Ctrl+Alt+Shift+F5"},
        {UKeyCode(u'+', 0, UModifier::kCtrl), u"Ctrl++"},
        {UKeyCode(u'!', 0, UModifier::kShift), u"!"},
        {UKeyCode(0, 62, 0), u"Next"},
        {UKeyCode(0, 0x91, UModifier::kMeta | UModifier::kCtrl), u"Ctrl+Meta+A"},
        {UKeyCode(0, 72, UModifier::kAlt), u"Alt+"},
        {UKeyCode(0, 0xC0, 0), u""},
        {UKeyCode(u' ', 0, 0), u"Space"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textOf(c.key), std::u16string(c.text));
    // Without the key the joining plus goes as well: "Ctrl+Shift", not "Ctrl+Shift+".
    EXPECT_EQ(textOf(UKeyCode(0, 44, UModifier::kCtrl | UModifier::kShift), true), u"Ctrl+Shift");
}

TEST(UKeyCode, TextRoundTripsKeepTheRecord)
{
    // These texts already have the modifier order that writing uses; in another order they would
    // read correctly but not come back the same.
    const char16_t* texts[] = {u"Ctrl+Shift+A", u"Ctrl++", u"Alt+Del", u"Ctrl+Meta+Alt+Shift+F19", u"Pad +"};
    for (const char16_t* text : texts) {
        UKeyCode key = parse(text);
        EXPECT_EQ(textOf(key), std::u16string(text));
    }
    UKeyCode next(0, 62, 0);
    EXPECT_EQ(parse(textOf(next).c_str()).type, UKeyType::kNext);
}

TEST(UKeyCode, ModifierKeyHeldWithOtherModifiersReadsBackAsWritten)
{
    // Here the key is itself a modifier, so the last name in the text must be read as the key and
    // not as one more flag.
    const UKeyCode keys[] = {
        UKeyCode(0, UKeyType::kAltKey, UModifier::kCtrl),
        UKeyCode(0, UKeyType::kShiftKey, UModifier::kCtrl | UModifier::kAlt),
        UKeyCode(0, UKeyType::kControlKey, UModifier::kShift),
        UKeyCode(0, UKeyType::kAltKey, UModifier::kAlt),
    };
    for (const UKeyCode& key : keys) {
        for (const bool translated : {false, true}) {
            String text;
            // Writing and reading take the same translated flag, so both use the same names.
            key.toString(text, translated, false);
            UKeyCode back;
            back.fromString(text, translated);
            EXPECT_EQ(back, key) << std::string(text.text8()) << (translated ? " translated" : "");
        }
    }
}

TEST(UKeyCode, NormalFormAndEquality)
{
    UKeyCode key(u'a', 0, UModifier::kCtrl);
    key.normalize();
    // Normal form moves a letter from the character into the type: 'a' becomes character 0 with
    // type 0x91, the type of 'A'.
    EXPECT_EQ(key, UKeyCode(0, 0x91, UModifier::kCtrl));

    UKeyCode space(u' ', 0, 0);
    space.normalize();
    EXPECT_EQ(space, UKeyCode(0, UKeyType::kSpace, 0));

    // Shift is ignored when comparing '!' but counts for a letter key, where it makes a different
    // shortcut.
    EXPECT_TRUE(UKeyCode(u'!', 0, UModifier::kShift).isEqual(UKeyCode(u'!', 0, 0)));
    EXPECT_FALSE(UKeyCode(0, 0x91, UModifier::kShift).isEqual(UKeyCode(0, 0x91, 0)));
    EXPECT_TRUE(UKeyCode(0, 0x91, UModifier::kShift).isNotEqual(UKeyCode(0, 0x91, 0)));
    // 'Q' - '0' is 33, so the type is 0xA1; a record holding the character equals one holding the
    // type.
    EXPECT_TRUE(UKeyCode(u'q', 0, UModifier::kCtrl).isEqual(UKeyCode(0, 0x80 + ('Q' - '0'), UModifier::kCtrl)));
    // Comparing leaves both records as they were.
    UKeyCode a(u'a', 0, 0);
    EXPECT_TRUE(a.isEqual(UKeyCode(u'A', 0, 0)));
    EXPECT_EQ(a, UKeyCode(u'a', 0, 0));
}

TEST(UKeyCode, PackedFormHoldsTheThreeFields)
{
    const UKeyCode ctrlF1(0, UKeyType::kF1, UModifier::kCtrl);
    // The modifiers take the top byte (0x04), the type the next one (0x28, which is 40 for F1) and
    // the character the low 16 bits.
    EXPECT_EQ(ctrlF1.pack(), 0x04280000u);
    UKeyCode back;
    back.unpack(0x04280000u);
    EXPECT_EQ(back, ctrlF1);
    back.unpack(0x0F00FFFEu);
    EXPECT_EQ(back, UKeyCode(0xFFFE, 0, 0x0F));
}

TEST(UKeyCode, TranslatedTablesStartEnglishAndTrimTheMarker)
{
    ASSERT_TRUE(UKeyCode::initTranslatedNames());
    EXPECT_EQ(std::u16string(UKeyCode::getTranslatedKeyName(UKeyType::kEscape)), u"Esc");
    EXPECT_EQ(std::u16string(UKeyCode::getTranslatedModifierName(0)), u"Ctrl");
    EXPECT_EQ(std::u16string(UKeyCode::getTranslatedModifierName(3)), u"Shift");
    // Types without a name give null, and so does modifier index 4, as the valid ones run from 0
    // to 3. Callers have to check before using the pointer.
    EXPECT_EQ(UKeyCode::getTranslatedKeyName(0), nullptr);
    EXPECT_EQ(UKeyCode::getTranslatedKeyName(72), nullptr);
    EXPECT_EQ(UKeyCode::getTranslatedModifierName(4), nullptr);
    UKeyCode key;
    key.fromString(ConstString(u"Ctrl+Up Arrow"), true);
    EXPECT_EQ(key, UKeyCode(0, UKeyType::kUp, UModifier::kCtrl));
    String out;
    key.toString(out, true, false);
    EXPECT_EQ(std::u16string(out.text16()), u"Ctrl+Up Arrow");
}

TEST(UKeyCode, KeyboardGridGivesScanCodesAndLabels)
{
    EXPECT_EQ(UKeyCode::getScanCode(0, 1), 86);
    EXPECT_EQ(UKeyCode::getScanCode(3, 12), 28);
    // Arguments are row, then column. A place without a key and a place outside the grid, negative
    // ones included, both answer 0.
    EXPECT_EQ(UKeyCode::getScanCode(0, 0), 0);
    EXPECT_EQ(UKeyCode::getScanCode(-1, 3), 0);
    EXPECT_EQ(UKeyCode::getScanCode(5, 0), 0);
    EXPECT_EQ(UKeyCode::getScanCode(2, 18), 0);
    EXPECT_EQ(UKeyCode::getKeyCharacter(2, 1), u'q');
    EXPECT_EQ(UKeyCode::getKeyCharacter(1, 1), u'1');
    EXPECT_EQ(UKeyCode::getKeyCharacter(9, 9), 0);
    EXPECT_EQ(std::u16string(UKeyCode::getKeyLabel(3, 1)), u"A");
    // A place without a key has an empty label, not a null one, so it can go straight into a
    // string.
    EXPECT_EQ(std::u16string(UKeyCode::getKeyLabel(0, 0)), u"");
}

} // namespace
} // namespace vorn
