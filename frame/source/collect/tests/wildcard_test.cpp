// Tests of the wildcard name filter: matching, plain-text patterns, escapes, bounded work on
// hostile patterns, and the archive and attribute forms.
#include "collect/wildcard.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "collect/tests/attributetest.h"
#include "collect/tests/streamprobe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

IPtr<CmRegularExpression> expression(const char16_t* pattern, bool caseSensitive = true)
{
    return IPtr<CmRegularExpression>::adopt(new CmRegularExpression(pattern, caseSensitive));
}

struct MatchCase
{
    const char16_t* pattern;
    bool caseSensitive;
    const char16_t* text;
    bool matches;
};

const MatchCase kMatchCases[] = {
    {u"*.wav", true, u"take1.wav", true},
    {u"*.wav", true, u".wav", true},
    {u"*.wav", true, u"TAKE1.WAV", false},
    {u"*.wav", false, u"TAKE1.WAV", true},
    {u"*.wav", true, u"take1.wav.bak", false},
    {u"?.wav", true, u"a.wav", true},
    {u"?.wav", true, u".wav", true},
    {u"?.wav", true, u"ab.wav", false},
    {u"*", true, u"anything", true},
    {u"*", true, u"", true},
    {u"*", true, nullptr, true},
    {u"", true, u"", true},
    {u"", true, nullptr, true},
    {u"", true, u"x", false},
    {u"?", true, u"", true},
    {u"?", true, u"a", true},
    {u"?", true, u"ab", false},
    {u"a*?", true, u"a", false}, // the text ends at the star, which is not the last character
    {u"a*?", true, u"ab", true},
    {u"a*", true, u"a", true},
    {u"a*b*c", true, u"aXXbYYc", true},
    {u"a*b*c", true, u"aXXbYY", false},
    {u"a**b", true, u"a**b", true}, // a doubled star compares as plain text
    {u"a**b", true, u"aXb", false},
    {u"A**B", false, u"a**b", true},
    {u"**", true, u"**", true},
    {u"**", true, u"x", false},
    {u"a\\**", true, u"a*", true}, // an escaped star before the second: wildcards
    {u"a\\**", true, u"a*tail", true},
    {u"a\\**", true, u"ab", false},
    {u"a\\*", true, u"a*", true},
    {u"a\\*", true, u"ab", false},
    {u"a\\*", true, u"a*b", false},
    {u"\\?", true, u"?", true},
    {u"\\?", true, u"x", false},
    {u"a\\\\", true, u"a\\", true},
    {u"a\\", true, u"a", true}, // a trailing backslash matches only at the end
    {u"a\\", true, u"ab", false},
    {u"a?c", false, u"ABC", true},
    {u"a?c", true, u"ABC", false},
    {u"\u00e4*", false, u"\u00c4rger", true},
    {u"*a\\", true, u"ba", true}, // the trailing backslash, the pattern's last step, marks the end
    {u"*a\\", true, u"ab", false},
    {u"*take*.wav", true, u"drums_take_8.wav", true},
    {u"*take*.wav", true, u"drums_loop_8.wav", false},
    {u"*take*.wav", true, u"drums_take_8.aif", false},
    {u"*TAKE*.wav", false, u"drums_take_8.WAV", true},
    {u"*ab*abc", true, u"abababc", true}, // a star takes more where the literals after it fail
    {u"*aab", true, u"aaab", true},
    {u"a*a*a", true, u"aa", false},
    {u"a*a*a", true, u"aaa", true},
    {u"*a*", true, u"", false},
    {u"*a*", true, u"xax", true},
    {u"*x", true, u"xyxyxz", false},
    {u"\\**\\*", true, u"*ab*", true},
    {u"\\**\\*", true, u"*ab", false},
    {u"*AB*c", false, u"xaBxabC", true},
    {u"a\\\\**", true, u"a\\", false}, // two stars after an escaped backslash: the first one
    {u"a\\\\**", true, u"a\\x", true}, // is not the last step, so it does not match at the end
};

TEST(CmRegularExpression, MatchesTheTable)
{
    for (const MatchCase& c : kMatchCases) {
        IPtr<CmRegularExpression> e = expression(c.pattern, c.caseSensitive);
        EXPECT_EQ(e->match(c.text), c.matches) << int(&c - kMatchCases);
    }
}

// The rule written out on ASCII texts: a pattern holding a doubled star that usesWildcards
// finds is plain text ('A'-'Z' folded without case); otherwise, from the pattern's last step
// back, can[t] tells whether the steps from there match the text from t on.
bool ruleMatches(const std::u16string& pattern, const std::u16string& text, bool caseSensitive)
{
    const auto fold = [caseSensitive](char16_t c) {
        return !caseSensitive && c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    };
    const auto same = [&fold](const std::u16string& a, const std::u16string& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (fold(a[i]) != fold(b[i]))
                return false;
        return true;
    };
    if (!CmRegularExpression::usesWildcards(pattern.c_str()))
        return same(pattern, text);
    const size_t length = text.size();
    std::vector<bool> can(length + 1, false);
    can[length] = true;
    for (size_t j = pattern.size(); j-- > 0;) {
        // The step that ends at j: an escaped unit, a trailing backslash, or the unit itself.
        size_t start = j;
        while (start > 0 && pattern[start - 1] == u'\\')
            --start;
        const size_t backslashes = j - start;
        const bool escaped = backslashes % 2 == 1;
        const char16_t c = pattern[j];
        const bool last = j + 1 == pattern.size();
        std::vector<bool> next = can;
        if (escaped) {
            for (size_t t = 0; t < length; ++t)
                can[t] = next[t + 1] && fold(text[t]) == fold(c);
            can[length] = false;
            --j; // the backslash belongs to this step
        } else if (c == u'\\' && last) {
            std::fill(can.begin(), can.end(), false);
            can[length] = true;
        } else if (c == u'?') {
            for (size_t t = 0; t < length; ++t)
                can[t] = next[t] || next[t + 1];
        } else if (c == u'*') {
            bool anyLater = next[length];
            for (size_t t = length; t-- > 0;) {
                anyLater = anyLater || next[t];
                can[t] = anyLater;
            }
            can[length] = last;
        } else {
            for (size_t t = 0; t < length; ++t)
                can[t] = next[t + 1] && fold(text[t]) == fold(c);
            can[length] = false;
        }
    }
    return can[0];
}

// Every pattern of up to five units of a, '*', '?' and backslash against every text of up to
// three units of a, A, '*' and backslash, in both cases.
TEST(CmRegularExpression, MatchesAsTheRuleForEverySmallPatternAndText)
{
    const char16_t alphabet[] = {u'a', u'*', u'?', u'\\'};
    const char16_t textAlphabet[] = {u'a', u'A', u'*', u'\\'};
    const auto all = [](const char16_t* units, size_t longest) {
        std::vector<std::u16string> words{u""};
        for (size_t from = 0; words.back().size() < longest;) {
            const size_t to = words.size();
            for (size_t w = from; w < to; ++w)
                for (size_t u = 0; u < 4; ++u)
                    words.push_back(words[w] + units[u]);
            from = to;
        }
        return words;
    };
    const std::vector<std::u16string> patterns = all(alphabet, 5);
    const std::vector<std::u16string> texts = all(textAlphabet, 3);
    for (const bool caseSensitive : {true, false}) {
        for (const std::u16string& pattern : patterns) {
            IPtr<CmRegularExpression> e = expression(pattern.c_str(), caseSensitive);
            for (const std::u16string& text : texts) {
                ASSERT_EQ(e->match(text.c_str()), ruleMatches(pattern, text, caseSensitive))
                    << std::string(pattern.begin(), pattern.end()) << " on "
                    << std::string(text.begin(), text.end()) << (caseSensitive ? "" : " ignoring case");
            }
        }
    }
}

TEST(CmRegularExpression, UsesWildcardsUnlessAnUnescapedDoubleStar)
{
    EXPECT_TRUE(CmRegularExpression::usesWildcards(u"*.wav"));
    EXPECT_TRUE(CmRegularExpression::usesWildcards(u"*"));
    EXPECT_TRUE(CmRegularExpression::usesWildcards(u""));
    EXPECT_TRUE(CmRegularExpression::usesWildcards(nullptr));
    EXPECT_TRUE(CmRegularExpression::usesWildcards(u"a\\**"));
    EXPECT_FALSE(CmRegularExpression::usesWildcards(u"**"));
    EXPECT_FALSE(CmRegularExpression::usesWildcards(u"a**b"));
    EXPECT_FALSE(CmRegularExpression::usesWildcards(u"a\\***"));
}

TEST(CmRegularExpression, HostilePatternsFinishWithoutDeepRecursion)
{
    // Many stars against a long text that almost matches: a naive backtracking matcher takes
    // exponential time here, and a long run of wildcards recurses once per wildcard.
    std::u16string stars;
    for (int i = 0; i < 40; ++i)
        stars += u"a*";
    stars += u"b";
    const std::u16string text(2000, u'a');
    EXPECT_FALSE(expression(stars.c_str())->match(text.c_str()));
    EXPECT_TRUE(expression(stars.c_str())->match((text + u"b").c_str()));

    const std::u16string questions(5000, u'?');
    EXPECT_TRUE(expression(questions.c_str())->match(u"short"));
    const std::u16string many(5000, u'x');
    EXPECT_TRUE(expression(questions.c_str())->match(many.c_str()));
    EXPECT_FALSE(expression(questions.c_str())->match((many + u"x").c_str()));
}

TEST(CmRegularExpression, MatchingLeavesTheExpressionUnchanged)
{
    IPtr<CmRegularExpression> e = expression(u"t?ke*", false);
    EXPECT_TRUE(e->match(u"TAKE 1"));
    EXPECT_FALSE(e->match(u"mix"));
    EXPECT_TRUE(e->match(u"tke"));
    EXPECT_EQ(e->getPattern().compare(ConstString(u"t?ke*")), 0);
    EXPECT_FALSE(e->isCaseSensitive());
}

TEST(CmRegularExpression, OneExpressionMatchesOnSeveralThreadsAtOnce)
{
    IPtr<CmRegularExpression> e = expression(u"take?*.wav", false);
    std::atomic<int32_t> wrong{0};
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int32_t i = 0; i < 2000; ++i) {
                if (!e->match(u"TAKE12.WAV") || e->match(u"mix.wav"))
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(CmRegularExpression, ArchiveFormRoundTrips)
{
    IPtr<FMemoryStream> stream = newMemoryStream();
    IPtr<CmRegularExpression> original = expression(u"*.w\u00e4v", false);
    {
        PlainStreamContext writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(original->writeBinary(writer));
    }
    stream->rewind();
    IPtr<CmRegularExpression> copy = IPtr<CmRegularExpression>::adopt(new CmRegularExpression);
    PlainStreamContext reader(*stream, CmStreamContext::kReading);
    ASSERT_TRUE(copy->readBinary(reader));
    EXPECT_EQ(copy->getPattern().compare(original->getPattern()), 0);
    EXPECT_FALSE(copy->isCaseSensitive());
    EXPECT_TRUE(copy->match(u"TAKE.W\u00c4V"));
}

TEST(CmRegularExpression, DamagedArchivesAreRefused)
{
    const std::vector<std::vector<uint8_t>> streams = {
        {},                                 // nothing
        {3, 0, 0},                          // a short count
        {5, 0, 0, 0, 'a', 'b'},             // fewer bytes than counted
        {0x51, 0xC3, 0, 0, 'a'},            // a count above 50000
        {2, 0, 0, 0, 'a', 0},               // the flag missing
    };
    for (const auto& bytes : streams) {
        IPtr<FMemoryStream> stream = test::streamOf(bytes);
        IPtr<CmRegularExpression> e = expression(u"kept", true);
        PlainStreamContext reader(*stream, CmStreamContext::kReading);
        EXPECT_FALSE(e->readBinary(reader)) << bytes.size();
        EXPECT_EQ(e->getPattern().compare(ConstString(u"kept")), 0);
    }
}

TEST(CmRegularExpression, AttributeForm)
{
    IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes);
    IPtr<CmRegularExpression> original = expression(u"a?c", false);
    ASSERT_TRUE(original->store(*set));
    EXPECT_EQ(set->getIntValue("CaseSensitive"), 0);
    EXPECT_EQ(ConstString(set->getString16("Expression")).compare(ConstString(u"a?c")), 0);

    IPtr<CmRegularExpression> copy = expression(u"other", true);
    ASSERT_TRUE(copy->restore(*set));
    EXPECT_FALSE(copy->isCaseSensitive());
    EXPECT_TRUE(copy->match(u"ABC"));

    IPtr<FAttributes> empty = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(copy->restore(*empty));
    EXPECT_TRUE(copy->getPattern().isEmpty());
    EXPECT_FALSE(copy->isCaseSensitive()); // unchanged without "CaseSensitive"
    EXPECT_TRUE(copy->match(u""));
    EXPECT_FALSE(copy->match(u"x"));
}

TEST(CmRegularExpression, CatalogedWithCaseSensitiveDefaultAndClones)
{
    FUnknown* made = ClassFactory::instance()->createInstanceByName("CmRegularExpression");
    ASSERT_NE(made, nullptr);
    auto* e = static_cast<CmRegularExpression*>(toCmObject(made));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->isCaseSensitive());
    EXPECT_TRUE(e->match(u""));
    made->release();

    IPtr<CmRegularExpression> original = expression(u"x*", false);
    CmObject* copy = original->clone();
    ASSERT_TRUE(copy->isTypeOf("CmRegularExpression"));
    EXPECT_TRUE(static_cast<CmRegularExpression*>(copy)->match(u"XY"));
    copy->release();
}

} // namespace
} // namespace vorn
