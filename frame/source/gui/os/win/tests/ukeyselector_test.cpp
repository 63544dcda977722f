// Tests of the key selector: typed letters jump through a list after the selected entry, a
// prefix grows while the typing goes on and starts again after a pause.
#include "gui/os/win/ukeyselector.h"

#include "collect/fmessage.h"
#include "gui/menus/tests/actiontesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// A small list plays the client of the key selector, and each test types characters into it while
// moving an installed clock by hand. A typed character goes to onKey, and its outcome is read in
// two places: the entry the list has selected and the prefix the selector keeps. The list's
// selected index links one search to the next, since a new search begins behind it. Time alone
// ends nothing here: a test first advances the clock and then delivers an Idle message.
class FruitList : public IKeySelectorClient
{
public:
    bool getCurrent(int32_t& index, int32_t& column, String& text) override
    {
        if (items.empty())
            return false;
        // With nothing selected, a negative index becomes 0, so the subscript below stays in
        // range.
        index = selected < 0 ? 0 : selected;
        column = 0;
        text.assignUtf8(items[size_t(index)].c_str());
        return true;
    }
    bool getNext(int32_t& index, int32_t column, String& text) override
    {
        if (items.empty())
            return false;
        // The walk wraps and reports no end: with three items, index 2 gives (2 + 1) % 3 = 0. A
        // caller has to notice by itself that it has come round.
        index = (index + 1) % int32_t(items.size());
        text.assignUtf8(items[size_t(index)].c_str());
        return true;
    }
    void select(int32_t index, int32_t column) override
    {
        // Counted before the range check, so a count of 0 proves that select was not called at
        // all.
        ++selections;
        if (index >= 0 && index < int32_t(items.size()))
            selected = index;
    }
    std::string selectedText() const { return selected < 0 ? "-" : items[size_t(selected)]; }

    std::vector<std::string> items{"Apple", "Banana", "Berry"}; // UTF-8
    int32_t selected = 0;
    int32_t selections = 0;
};

class KeySelector : public ::testing::Test
{
protected:
    bool type(char16_t c, uint8_t modifiers = 0) { return selector->onKey(UKeyCode(c, 0, modifiers)); }
    void idle()
    {
        FMessage message("Idle");
        selector->notify(&message);
    }

    // Members are built in this order and destroyed in reverse: the clock is in place before the
    // selector exists, and the list outlives the selector that was given its address.
    actiontest::InstalledClock clock;
    FruitList list;
    IPtr<UKeySelector> selector = IPtr<UKeySelector>::adopt(new UKeySelector(&list));
};

TEST_F(KeySelector, TypingJumpsAfterTheSelectedEntryAndGrowsThePrefix)
{
    EXPECT_TRUE(type(u'b'));
    EXPECT_EQ(list.selectedText(), "Banana");
    clock.advance(500);
    idle();
    // The prefix becomes "be", which rules out Banana and leaves Berry. The capital is kept in
    // lower case.
    EXPECT_TRUE(type(u'E'));
    EXPECT_EQ(list.selectedText(), "Berry");
    EXPECT_EQ(selector->getPrefix(), u"be");
}

TEST_F(KeySelector, CharacterThatMatchesNothingIsDropped)
{
    type(u'b');
    clock.advance(300);
    // "bb" begins no entry, so the second b leaves prefix and selection alone, yet the key still
    // counts as used.
    EXPECT_TRUE(type(u'b'));
    EXPECT_EQ(list.selectedText(), "Banana");
    EXPECT_EQ(selector->getPrefix(), u"b");
}

TEST_F(KeySelector, PauseStartsANewSearchAfterTheSelectedEntry)
{
    type(u'b');
    clock.advance(1001);
    idle();
    EXPECT_EQ(selector->getPrefix(), u"");
    // With the old prefix still there this would be "bb" and find nothing; as a new search it
    // starts behind Banana and finds Berry.
    type(u'b');
    EXPECT_EQ(list.selectedText(), "Berry");
}

TEST_F(KeySelector, PadKeysModifiersAndAFirstBlankAreNotUsed)
{
    EXPECT_FALSE(selector->onKey(UKeyCode(u'1', 25, 0)));
    EXPECT_FALSE(type(u'b', UModifier::kCtrl));
    EXPECT_FALSE(type(u'b', UModifier::kAlt));
    // A blank is refused only while the prefix is empty; the same key is taken further down, after
    // "big".
    EXPECT_FALSE(type(u' '));
    EXPECT_EQ(list.selectedText(), "Apple");
    list.items = {"Big Band", "Big Ben", "Bigger"};
    type(u'b');
    type(u'i');
    type(u'g');
    EXPECT_TRUE(type(u' ')) << "a blank after typed letters is part of the prefix";
    EXPECT_EQ(selector->getPrefix(), u"big ");
}

// Shift is how capitals are typed: a letter typed with it goes on with the search, and a
// modifier key pressed alone (on its way to such a letter) is passed over with the prefix kept.
// A command modifier still ends the prefix.
TEST_F(KeySelector, ShiftedLettersAndModifierKeysAloneGoOnWithThePrefix)
{
    list.items = {"Alpha", "beta", "Bravo", "Brown"};
    const auto letter = [](char16_t c, uint8_t modifiers) {
        // The key type comes from the upper-case character, so o and O carry the same type and
        // differ only in character and modifiers.
        return UKeyCode(c, UKeyCode::typeOfUpperCharacter(ConstString::toUpperChar16(c)), modifiers);
    };
    EXPECT_FALSE(selector->onKey(UKeyCode(0, UKeyType::kShiftKey, 0)));
    EXPECT_TRUE(selector->onKey(letter(u'B', UModifier::kShift)));
    EXPECT_EQ(list.selectedText(), "beta");
    for (const uint8_t alone : {UKeyType::kShiftKey, UKeyType::kControlKey, UKeyType::kAltKey}) {
        SCOPED_TRACE(int(alone));
        EXPECT_FALSE(selector->onKey(UKeyCode(0, alone, UModifier::kShift)));
        EXPECT_EQ(selector->getPrefix(), u"b");
    }
    EXPECT_TRUE(selector->onKey(letter(u'R', UModifier::kShift)));
    EXPECT_EQ(list.selectedText(), "Bravo");
    EXPECT_TRUE(selector->onKey(letter(u'o', 0)));
    EXPECT_TRUE(selector->onKey(letter(u'W', UModifier::kShift)));
    EXPECT_EQ(list.selectedText(), "Brown");
    EXPECT_EQ(selector->getPrefix(), u"brow");
    // Ctrl makes the key unused and clears the prefix, but the selection stays where the search
    // had left it.
    EXPECT_FALSE(selector->onKey(letter(u'n', UModifier::kShift | UModifier::kCtrl)));
    EXPECT_EQ(selector->getPrefix(), u"");
    EXPECT_EQ(list.selectedText(), "Brown");
}

TEST_F(KeySelector, TypedLettersWalkMixedCaseTextsAndStartAgainAfterAPause)
{
    list.items = {"Alpha", "beta", "Bravo"};
    EXPECT_TRUE(type(u'b'));
    EXPECT_EQ(list.selectedText(), "beta");
    clock.advance(900);
    idle();
    EXPECT_TRUE(type(u'r'));
    EXPECT_EQ(list.selectedText(), "Bravo");
    clock.advance(1001);
    idle();
    // From Bravo at index 2 the walk wraps to Alpha at 0 and then reaches beta at 1.
    EXPECT_TRUE(type(u'b'));
    EXPECT_EQ(list.selectedText(), "beta") << "a new search after the current item, wrapping";
}

TEST_F(KeySelector, OneItemListAndControlCharactersChangeNothing)
{
    list.items = {"Solo"};
    // The only entry is its own successor, so the key is used but nothing is selected and no
    // prefix begins.
    EXPECT_TRUE(type(u's')) << "a new search wraps back to the start";
    EXPECT_EQ(list.selections, 0);
    EXPECT_EQ(selector->getPrefix(), u"");
    // The last two values are the halves of a surrogate pair; each arrives alone and is no
    // character by itself.
    for (char16_t control : {char16_t(0x1B), char16_t(0x7F), char16_t(0x85), char16_t(0xD83D), char16_t(0xDE00)}) {
        SCOPED_TRACE(int(control));
        EXPECT_FALSE(type(control));
    }
    EXPECT_EQ(list.selections, 0);
}

TEST_F(KeySelector, EntriesBeginningBeyondLatin1AreFoundByTheirCharacters)
{
    list.items = {"Apple", "\u017Dlu\u0165ou\u010Dk\u00FD", "\u65E5\u672C", "\u017E\u00E1ba", "\u263A smile"};
    EXPECT_TRUE(type(u'\u017D'));
    EXPECT_EQ(list.selectedText(), list.items[1]);
    clock.advance(300);
    // The prefix is now the two lower-case letters, which the entry at index 1 fails on its second
    // letter and the one at index 3 meets.
    EXPECT_TRUE(type(u'\u00C1')) << "the prefix goes on in either case";
    EXPECT_EQ(list.selectedText(), list.items[3]);
    EXPECT_EQ(selector->getPrefix(), u"\u017E\u00E1");
    clock.advance(1001);
    idle();
    EXPECT_TRUE(type(u'\u65E5'));
    EXPECT_EQ(list.selectedText(), list.items[2]);
    clock.advance(1001);
    idle();
    EXPECT_TRUE(type(u'\u263A'));
    EXPECT_EQ(list.selectedText(), list.items[4]);
    clock.advance(300);
    EXPECT_TRUE(type(u'x'));
    EXPECT_EQ(list.selectedText(), list.items[4]) << "no entry begins with the two";
    EXPECT_EQ(selector->getPrefix(), u"\u263A");
}

TEST_F(KeySelector, CopyKeepsThePrefixAndEndsItOnItsOwnIdle)
{
    type(u'b');
    ASSERT_EQ(selector->getPrefix(), u"b");
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(selector->clone());
    ASSERT_TRUE(copy->isTypeOf("UKeySelector"));
    auto* other = static_cast<UKeySelector*>(copy.get());
    EXPECT_EQ(other->getPrefix(), u"b");
    EXPECT_TRUE(other->onKey(UKeyCode(u'e', 0, 0)));
    EXPECT_EQ(list.selectedText(), "Berry") << "the copy walks the same list";
    clock.advance(1001);
    FMessage message("Idle");
    // Only the copy hears the Idle message. The original keeps its prefix although the same clock
    // has moved on for both.
    EXPECT_EQ(other->notify(&message), 1);
    EXPECT_EQ(other->getPrefix(), u"");
    EXPECT_EQ(selector->getPrefix(), u"b");
    FMessage otherMessage("Other");
    EXPECT_EQ(selector->notify(&otherMessage), 0);
}

} // namespace
} // namespace vorn
