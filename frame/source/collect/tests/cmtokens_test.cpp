// Tests of CmTokens: the token loop, separator runs, copies, comparison and the class record.
#include "collect/cmtokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// Splits text with CmTokens in the usual loop: call nextToken with a set of separator characters,
// read lastSeparator, and go on until that is 0. A token ends in front of its separator, and the
// next call skips the whole run of separators before it looks for a token, so position and
// separator are state carried from call to call. Copies, comparison and hash are tested against
// that state as well.
struct Step
{
    std::u16string token;
    char16_t separator;
};

// Runs the usual loop and records every token with the last separator after it.
std::vector<Step> tokenize(const char16_t* text, const char16_t* separators)
{
    // A text sets the last separator to a newline at first, which is not 0, so the loop runs at
    // least once even for an empty text.
    CmTokens tokens(text);
    std::vector<Step> steps;
    // The limit of 100 steps ends the test should the separator fail to become 0.
    while (tokens.lastSeparator() != 0 && steps.size() < 100) {
        // The step copies the token into its own string, so it does not depend on the pointer
        // after the next call.
        const char16_t* token = tokens.nextToken(separators);
        steps.push_back({token, tokens.lastSeparator()});
    }
    return steps;
}

std::string describe(const std::vector<Step>& steps)
{
    std::string out;
    for (const Step& step : steps) {
        out += "[";
        for (char16_t c : step.token)
            out += char(c);
        out += "]";
        // The end is written as the digit 0 to be visible in the expected text; a newline here is
        // the start value left unchanged.
        out += step.separator ? char(step.separator) : '0';
    }
    return out;
}

TEST(CmTokens, LoopSplitsAtAnySeparatorAndSkipsRuns)
{
    // If only separators remain, the end takes two calls: the first gives an empty token and keeps
    // the last separator, the second gives another empty token and 0. So "a,b," ends in "[],[]0".
    // A minus inside the set is an ordinary character, not a range, and a null or empty set leaves
    // the text whole.
    struct Case
    {
        const char16_t* text;
        const char16_t* separators;
        const char* expected;
    } cases[] = {
        {u"a,b", u",", "[a],[b]0"},
        {u",a,,b", u",", "[a],[b]0"},
        {u"a,b,", u",", "[a],[b],[],[]0"},
        {u"", u",", "[]0"},
        {u",,,", u",", "[]\n[]0"},
        {u"1+2*3-4", u"+-*/", "[1]+[2]*[3]-[4]0"},
        {u"x;y-z", u",;-:.", "[x];[y]-[z]0"},
        {u"whole text", u",", "[whole text]0"},
        {u"a,b", nullptr, "[a,b]0"},
        {u"a,b", u"", "[a,b]0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(tokenize(c.text, c.separators)), c.expected) << c.expected;
}

TEST(CmTokens, ConstructionSetsTheStartState)
{
    CmTokens fromText(u"abc");
    EXPECT_EQ(fromText.lastSeparator(), u'\n');
    EXPECT_EQ(fromText.getPosition(), 0);
    // Without a text the last separator is 0 from the start, so the usual loop would not run at
    // all.
    CmTokens empty;
    EXPECT_EQ(empty.lastSeparator(), 0);
    EXPECT_EQ(std::u16string(empty.nextToken(u",")), u"");
    // A null text behaves like an empty one and reaches 0 with the first call.
    CmTokens null(nullptr);
    EXPECT_EQ(std::u16string(null.nextToken(u",")), u"");
    EXPECT_EQ(null.lastSeparator(), 0);
}

TEST(CmTokens, SeparatorIsNotConsumedAndResetStartsAgain)
{
    CmTokens tokens(u"ab;cd");
    EXPECT_EQ(std::u16string(tokens.nextToken(u";")), u"ab");
    // Position 2 is the semicolon itself; skipping it is left to the next call.
    EXPECT_EQ(tokens.getPosition(), 2);
    // Another separator set at the same place: ';' is now part of the token.
    EXPECT_EQ(std::u16string(tokens.nextToken(u",")), u";cd");
    EXPECT_EQ(tokens.lastSeparator(), 0);
    tokens.reset();
    EXPECT_EQ(tokens.getPosition(), 0);
    EXPECT_EQ(std::u16string(tokens.nextToken(u";")), u"ab");
}

TEST(CmTokens, CopyOfAHalfConsumedTokenizerStartsAtTheBeginning)
{
    CmTokens tokens(u"one two three");
    tokens.nextToken(u" ");
    tokens.nextToken(u" ");
    CmTokens copy(tokens);
    EXPECT_EQ(copy.getPosition(), 0);
    // The copy starts at position 0 but keeps the last separator, here a space rather than the
    // newline of a new tokenizer.
    EXPECT_EQ(copy.lastSeparator(), u' ');
    EXPECT_EQ(std::u16string(copy.nextToken(u" ")), u"one");

    CmTokens assigned(u"other");
    assigned = tokens;
    EXPECT_EQ(assigned.getPosition(), 0);
    EXPECT_EQ(std::u16string(assigned.nextToken(u" ")), u"one");
    // Copying does not disturb the source, which goes on with its third token.
    EXPECT_EQ(std::u16string(tokens.nextToken(u" ")), u"three");
}

TEST(CmTokens, SpanHelpers)
{
    // Counts the leading characters that belong to the set and stops at the first other one, so
    // the comma after the letter is not counted.
    EXPECT_EQ(CmTokens::spanIn(u",,;a,", u",;"), 3);
    EXPECT_EQ(CmTokens::spanIn(u"abc", u","), 0);
    EXPECT_EQ(CmTokens::spanIn(u"", u","), 0);
    EXPECT_EQ(CmTokens::spanIn(nullptr, u","), 0);
    // The text is kept in one variable because findAny returns a pointer into it, or null if
    // nothing matches.
    const char16_t* text = u"abc;d";
    EXPECT_EQ(CmTokens::findAny(text, u";,"), text + 3);
    EXPECT_EQ(CmTokens::findAny(text, u"xyz"), nullptr);
    EXPECT_EQ(CmTokens::findAny(text, nullptr), nullptr);
}

TEST(CmTokens, ComparesByTextAndRegistersItsClass)
{
    IPtr<CmTokens> a = IPtr<CmTokens>::adopt(new CmTokens(u"a,b"));
    IPtr<CmTokens> same = IPtr<CmTokens>::adopt(new CmTokens(u"a,b"));
    IPtr<CmTokens> later = IPtr<CmTokens>::adopt(new CmTokens(u"b"));
    IPtr<CmTokens> upper = IPtr<CmTokens>::adopt(new CmTokens(u"A,B"));
    // One tokenizer is moved on before comparing: equality, order and hash look at the text, not
    // at the position.
    same->nextToken(u",");
    EXPECT_TRUE(a->isEqual(same));
    // Equality is case-sensitive.
    EXPECT_FALSE(a->isEqual(upper));
    EXPECT_EQ(a->compare(same), 0);
    EXPECT_EQ(a->compare(later), -1);
    EXPECT_EQ(later->compare(a), 1);
    EXPECT_EQ(a->hash(50), same->hash(50));
    // The hash must be the one ConstString gives for the same text and table size.
    EXPECT_EQ(a->hash(50), ConstString::hash16(u"a,b", 50));
    IPtr<CmObject> plain = IPtr<CmObject>::adopt(new CmObject);
    EXPECT_FALSE(a->isEqual(plain));

    IPtr<CmObject> copy = IPtr<CmObject>::adopt(a->clone());
    EXPECT_TRUE(copy->isTypeOf("CmTokens"));
    EXPECT_TRUE(copy->isEqual(a));

    IPtr<FUnknown> made = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstanceByName("CmTokens"));
    CmObject* object = toCmObject(made);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->className(), "CmTokens");
    EXPECT_TRUE(object->isTypeOf("CmObject"));
    EXPECT_TRUE(object->isTypeOf("FObject"));
    EXPECT_EQ(CmTokens::metaClass.base, &CmObject::metaClass);
}

} // namespace
} // namespace vorn
