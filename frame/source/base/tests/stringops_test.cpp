// Tests of the string editing, searching, comparing and hashing operations.
#include "base/fstring.h"

#include "base/tests/stringtesting.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace vorn {
namespace {

using testing::is16;
using testing::is8;

// Reduces a comparison result to -1, 0 or 1, for checks that depend on the order alone.
int sign(int32_t value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

TEST(StringEdit, AppendFollowsTheWidthRules)
{
    // A 16-bit text stays 16-bit and widens what is appended; the count 2 takes just "ab" from
    // "abc".
    String s(u"x");
    EXPECT_TRUE(is16(s.append8("abc", 2), u"xab"));
    EXPECT_TRUE(is16(s.append8("\xE9"), u"xab\u00E9"));
    String narrow("caf");
    EXPECT_TRUE(is8(narrow.append8("\xE9!", 1), "caf\xE9"));
    // Appending 16-bit text turns the 8-bit text into a 16-bit one, and the byte 0xE9 already in
    // it becomes U+00E9.
    EXPECT_TRUE(is16(narrow.append16(u"\u4E2D"), u"caf\u00E9\u4E2D"));
    String empty;
    EXPECT_TRUE(is8(empty.append8("ab"), "ab")); // an empty string takes the text as it comes
    String none("ab");
    // A null text and a count of 0 both leave the text and its width as they are.
    EXPECT_TRUE(is8(none.append8(nullptr), "ab"));
    EXPECT_TRUE(is8(none.append8("cd", 0), "ab"));
    EXPECT_TRUE(is8(none.append(ConstString("cd")), "abcd"));
    EXPECT_TRUE(is16(none.append(ConstString(u"!")), u"abcd!"));
}

TEST(StringEdit, AppendOfOwnTextIsSafe)
{
    String s("abc");
    EXPECT_TRUE(is8(s.append8(s.text8()), "abc")); // the own buffer: nothing
    // The source lies inside the buffer that the append may move or overwrite. "bc" has to be read
    // as it stood before the call, which gives "abcbc".
    EXPECT_TRUE(is8(s.append8(s.text8() + 1), "abcbc"));
    String w(u"abc");
    // ConstString(w, 2) is the text of w from index 2, here "c". Each following line works on the
    // result of the one before: "c" from index 3 goes to the front, then "abcc" from index 1
    // replaces the leading "ca".
    EXPECT_TRUE(is16(w.append(ConstString(w, 2)), u"abcc"));
    EXPECT_TRUE(is16(w.insertAt(0, ConstString(w, 3)), u"cabcc"));
    EXPECT_TRUE(is16(w.replace(0, 2, ConstString(w, 1)), u"abcc" u"bcc"));
}

TEST(StringEdit, AppendCharacters)
{
    String s("a");
    EXPECT_TRUE(is8(s.appendChar8('b'), "ab"));
    EXPECT_TRUE(is8(s.appendChar8('c', 3), "abccc"));
    // Counts of zero and below append nothing.
    EXPECT_TRUE(is8(s.appendChar8('d', 0), "abccc"));
    EXPECT_TRUE(is8(s.appendChar8('d', -2), "abccc"));
    // A 16-bit character widens the whole text, and the 8-bit one appended next is widened to
    // match.
    EXPECT_TRUE(is16(s.appendChar16(u'\u20AC', 2), u"abccc\u20AC\u20AC"));
    EXPECT_TRUE(is16(s.appendChar8('\xE9'), u"abccc\u20AC\u20AC\u00E9"));
}

TEST(StringEdit, TextsBuiltOneCharacterAtATimeStayIntact)
{
    String wide(u"");
    String narrow("");
    std::u16string expectedWide;
    std::string expectedNarrow;
    // Thousands of single appends make the buffers grow again and again, while the standard
    // strings get the same edits and serve as the reference.
    for (int i = 0; i < 5000; ++i) {
        // The units run from 0x4E00 to 0x4F2B, so none is a terminator. The periods of 300 and 26
        // let a lost or shifted character show up in the final comparison.
        const char16_t unit = char16_t(0x4E00 + i % 300);
        const char byte = char('a' + i % 26);
        wide.appendChar16(unit);
        narrow.appendChar8(byte);
        expectedWide.push_back(unit);
        expectedNarrow.push_back(byte);
        // True at i = 999, 1999 and so on up to 4999, five times in all. Appending goes on after
        // the first four edits, so it must pick up the new length each time.
        if (i % 1000 == 999) {
            // Shortening and inserting in between keep the text whole.
            wide.remove(0, 10);
            expectedWide.erase(0, 10);
            narrow.insertAt8(3, "xyz");
            expectedNarrow.insert(3, "xyz");
        }
    }
    EXPECT_TRUE(is16(wide, expectedWide));
    EXPECT_TRUE(is8(narrow, expectedNarrow));
    // Appending a terminator appends nothing, as before.
    EXPECT_TRUE(is8(narrow.appendChar8('\0'), expectedNarrow));
    EXPECT_TRUE(is16(wide.appendChar16(u'\0'), expectedWide));
    // A text handed out and taken back keeps working.
    String taken;
    // take is given just the address and the width flag, so the length has to come from the text
    // itself, and the append that follows must make its own room.
    taken.take(wide.detachBuffer(), true);
    EXPECT_TRUE(is16(taken.append16(u"!!"), expectedWide + u"!!"));
}

TEST(StringEdit, InsertAt)
{
    const struct
    {
        // An index equal to the length appends; a negative index or one past the length leaves the
        // text unchanged.
        int32_t index;
        const char* text;
        // A count of -1 takes the whole inserted text and 0 takes nothing.
        int32_t n;
        const char* result;
    } cases[] = {
        {0, "xy", -1, "xyabc"}, {1, "xy", -1, "axybc"}, {3, "xy", -1, "abcxy"}, {4, "xy", -1, "abc"},
        {-1, "xy", -1, "abc"},  {1, "xy", 1, "axbc"},   {1, "", -1, "abc"},     {1, "xy", 0, "abc"},
    };
    for (const auto& c : cases) {
        String s("abc");
        EXPECT_TRUE(is8(s.insertAt8(c.index, c.text, c.n), c.result)) << c.index << " " << c.text;
    }
    String s("abc");
    EXPECT_TRUE(is16(s.insertAt16(1, u"\u4E2D"), u"a\u4E2Dbc"));
    // The byte 0x80 is widened through the code page and becomes U+20AC, not U+0080.
    EXPECT_TRUE(is16(s.insertAt8(0, "\x80"), u"\u20ACa\u4E2Dbc"));
}

TEST(StringEdit, Replace)
{
    const struct
    {
        // Unlike insertAt, an index equal to the length is refused here: index 6 in "abcdef"
        // changes nothing.
        int32_t index;
        // A count of -1 reaches to the end, and one that is too large is cut there: index 4 with
        // count 9 replaces "ef". A count of 0 does nothing, so replace cannot serve as an insert.
        int32_t count;
        const char* text;
        // Limits the replacement, not the replaced part: 2 takes "XY" from "XYZ".
        int32_t n;
        const char* result;
    } cases[] = {
        {1, 2, "XYZ", -1, "aXYZdef"}, {1, 2, "X", -1, "aXdef"},   {1, -1, "X", -1, "aX"},
        {4, 9, "XY", -1, "abcdXY"},   {2, 0, "X", -1, "abcdef"}, {6, 1, "X", -1, "abcdef"},
        {7, 1, "X", -1, "abcdef"},    {0, 6, "", -1, ""},         {0, 1, "XYZ", 2, "XYbcdef"},
    };
    for (const auto& c : cases) {
        String s("abcdef");
        EXPECT_TRUE(is8(s.replace8(c.index, c.count, c.text, c.n), c.result)) << c.index << " " << c.count;
    }
    String s("abcdef");
    // A null replacement leaves the text alone, whereas an empty one, as in the table, removes the
    // replaced part.
    EXPECT_TRUE(is8(s.replace8(0, 1, nullptr), "abcdef"));
    EXPECT_TRUE(is16(s.replace16(0, 1, u"\u00C4"), u"\u00C4bcdef"));
    // Five characters give way to one, and the 8-bit replacement is widened because the text is
    // 16-bit by now.
    EXPECT_TRUE(is16(s.replace8(1, 5, "\xE9"), u"\u00C4\u00E9"));
}

TEST(StringEdit, Remove)
{
    const struct
    {
        // An index outside the text, including one equal to the length, removes nothing.
        int32_t index;
        // A count of -1 removes up to the end, and a larger count than there are characters is
        // cut: index 4 with count 10 leaves "abcd".
        int32_t n;
        const char* result;
    } cases[] = {
        {0, 2, "cdef"}, {2, -1, "ab"}, {4, 10, "abcd"}, {6, 1, "abcdef"}, {-1, 1, "abcdef"}, {1, 0, "abcdef"},
        {0, -1, ""},
    };
    for (const auto& c : cases) {
        String s("abcdef");
        EXPECT_TRUE(is8(s.remove(c.index, c.n), c.result)) << c.index << " " << c.n;
    }
    String w(u"\u4E2Dxy");
    EXPECT_TRUE(is16(w.remove(0, 1), u"xy"));
}

TEST(StringEdit, TrimByClass)
{
    const struct
    {
        const char* text;
        // The class names the characters to strip, so kNotAlpha keeps letters at the edges. The
        // row with 7 shows that a value outside the named classes trims nothing.
        int32_t charClass;
        const char* result;
        // The value trim should return: true when it shortened the text.
        bool changed;
    } cases[] = {
        {"  a b  ", ConstString::kWhiteSpace, "a b", true},
        {"ab", ConstString::kWhiteSpace, "ab", false},
        {"--x1--", ConstString::kNotAlphaNum, "x1", true},
        {"12ab34", ConstString::kNotAlpha, "ab", true},
        {"   ", ConstString::kWhiteSpace, "", true},
        {" a ", 7, " a ", false},
        {"\xE9t\xE9!", ConstString::kNotAlpha, "\xE9t\xE9", true}, // letters of the code page stay
        {"\xA0x\xA0", ConstString::kWhiteSpace, "x", true},
    };
    for (const auto& c : cases) {
        String s(c.text);
        EXPECT_EQ(s.trim(c.charClass), c.changed) << c.text;
        EXPECT_TRUE(is8(s, c.result)) << c.text;
        String w(c.text);
        // The row is run again on a 16-bit copy, since character classes are judged for each
        // width. The expected text is widened as well, so that both sides of the comparison have
        // the same width.
        ASSERT_TRUE(w.toWideString());
        String expected(c.result);
        ASSERT_TRUE(expected.toWideString());
        EXPECT_EQ(w.trim(c.charClass), c.changed) << c.text;
        EXPECT_EQ(w.compare(expected), 0) << c.text;
    }
    // U+3000 and U+2003 are Unicode spaces outside the code page; trim without an argument strips
    // them too.
    String spaces(u"\u3000\u4E2D\u2003");
    EXPECT_TRUE(spaces.trim());
    EXPECT_TRUE(is16(spaces, u"\u4E2D"));
    EXPECT_FALSE(String().trim());
}

TEST(StringEdit, RemoveCharsOfClass)
{
    // Unlike trim, this also takes matching characters out of the middle, here the blank and the
    // tab between the letters.
    String s(" a b\tc ");
    EXPECT_TRUE(is8(s.removeCharsOfClass(ConstString::kWhiteSpace), "abc"));
    String t("a-1_\xE9");
    EXPECT_TRUE(is8(t.removeCharsOfClass(ConstString::kNotAlphaNum), "a1\xE9"));
    // Digits are not letters, so the 1 goes along with the hyphen and the blank, while the Greek
    // letters stay.
    String w(u"\u03B1-\u03B2 1");
    EXPECT_TRUE(is16(w.removeCharsOfClass(ConstString::kNotAlpha), u"\u03B1\u03B2"));
}

TEST(StringEdit, ReplaceAndRemoveCharacterSets)
{
    String s("a/b\\c");
    // Each character of the set is looked for on its own, so '/' and '\\' are both replaced by the
    // single '_'.
    EXPECT_TRUE(s.replaceChars8("/\\", '_'));
    EXPECT_TRUE(is8(s, "a_b_c"));
    // The result is false when no character of the set occurs in the text.
    EXPECT_FALSE(s.replaceChars8("/", '_'));
    // A replacement of 0 puts in a blank; a stored zero would end the text at that point.
    EXPECT_TRUE(s.replaceChars8("_", 0));
    EXPECT_TRUE(is8(s, "a b c"));

    String w(u"x\u00E9y");
    // On a 16-bit text the set and the replacement are both widened through the code page: 0xE9
    // finds U+00E9, and 0x80 is stored as U+20AC.
    EXPECT_TRUE(w.replaceChars8("\xE9", '\x80'));
    EXPECT_TRUE(is16(w, u"x\u20ACy"));

    // A set of several characters also works on an 8-bit text; characters without an 8-bit form
    // cannot occur in it.
    String n("a:b;c");
    EXPECT_TRUE(n.replaceChars16(u":;\u4E2D", u'-'));
    EXPECT_TRUE(is8(n, "a-b-c"));
    EXPECT_FALSE(n.replaceChars16(u"-", u'\u4E2D')); // the replacement has no 8-bit form
    EXPECT_TRUE(is8(n, "a-b-c"));
    EXPECT_FALSE(String("").replaceChars8("a", 'b'));

    String r("a1b2c3");
    EXPECT_TRUE(r.removeChars8("123"));
    EXPECT_TRUE(is8(r, "abc"));
    // Here the result is true although nothing was removed, so it cannot be used to learn whether
    // the text changed, as the result of replaceChars8 can.
    EXPECT_TRUE(r.removeChars8("xyz"));
    EXPECT_TRUE(is8(r, "abc"));
    // U+4E2D cannot occur in an 8-bit text, yet it does not stop the rest of the set from working,
    // and 'b' is removed.
    EXPECT_TRUE(r.removeChars16(u"b\u4E2D"));
    EXPECT_TRUE(is8(r, "ac"));
    String rw(u"a\u4E2Db");
    EXPECT_TRUE(rw.removeChars8("a"));
    EXPECT_TRUE(is16(rw, u"\u4E2Db"));
}

TEST(StringEdit, ReplaceText)
{
    const struct
    {
        const char* text;
        const char* find;
        const char* replacement;
        // When false, the search ends after the first replacement.
        bool all;
        // The number of replacements, which replaceText8 returns. For "aaaa" with "aa" replaced by
        // "a", matches at 0 and 2 give 2; the "aa" that results is not replaced again.
        int32_t count;
        const char* result;
    } cases[] = {
        {"aaaa", "aa", "a", true, 2, "aa"},
        {"aaaa", "aa", "a", false, 1, "aaa"},
        {"aa", "a", "aa", true, 2, "aaaa"}, // the replacement is never searched again
        {"a.b.c", ".", "", true, 2, "abc"},
        {"abc", "", "x", true, 0, "abc"},
        {"abc", "x", "y", true, 0, "abc"},
        {"Abc", "a", "x", true, 0, "Abc"}, // case-sensitive
    };
    for (const auto& c : cases) {
        String s(c.text);
        EXPECT_EQ(s.replaceText8(c.find, c.replacement, c.all), c.count) << c.text << " " << c.find;
        EXPECT_TRUE(is8(s, c.result)) << c.text << " " << c.find;
    }
    String s("abc");
    // A null search text or a null replacement counts as nothing to do: the result is 0 and the
    // text stays "abc" for the next calls.
    EXPECT_EQ(s.replaceText8(nullptr, "x"), 0);
    EXPECT_EQ(s.replaceText8("a", nullptr), 0);
    // The replacement has no 8-bit form, so the whole text becomes 16-bit. The 8-bit search text
    // and replacement in the next call are then widened to fit it.
    EXPECT_EQ(s.replaceText16(u"b", u"\u4E2D"), 1);
    EXPECT_TRUE(is16(s, u"a\u4E2Dc"));
    EXPECT_EQ(s.replaceText8("c", "\xE9"), 1);
    EXPECT_TRUE(is16(s, u"a\u4E2D\u00E9"));
}

TEST(StringEdit, RemoveText)
{
    String s("abcabc");
    EXPECT_TRUE(s.removeText(ConstString("b")));
    EXPECT_TRUE(is8(s, "acac"));
    EXPECT_FALSE(s.removeText(ConstString("x")));
    // An empty search text matches nowhere, so the result is false.
    EXPECT_FALSE(s.removeText(ConstString("")));
    String nested("aabb");
    // Taking "ab" out of the middle of "aabb" leaves "ab", which is removed in turn. replaceText,
    // in contrast, does not look again at what it has produced.
    EXPECT_TRUE(nested.removeText(ConstString("ab"))); // removal joins a new occurrence
    EXPECT_TRUE(is8(nested, ""));
    String w(u"x\u00E9x");
    EXPECT_TRUE(w.removeText(ConstString("\xE9")));
    EXPECT_TRUE(is16(w, u"xx"));
}

TEST(StringEdit, CaseOfWholeTexts)
{
    // The literal is split before the 1 because a hexadecimal escape would otherwise take that
    // digit in.
    String s("Ab\xC9\xFF" "1");
    EXPECT_TRUE(is8(s.toLower(), "ab\xE9\xFF" "1"));
    // The capital of 0xFF is 0x9F in this code page, so case mapping goes by character and not by
    // a fixed distance of 32.
    EXPECT_TRUE(is8(s.toUpper(), "AB\xC9\x9F" "1"));
    String w(u"\u0391b\u0416");
    EXPECT_TRUE(is16(w.toLower(), u"\u03B1b\u0436"));
    EXPECT_TRUE(is16(w.toUpper(), u"\u0391B\u0416"));
}

TEST(StringSearch, FindNext)
{
    const ConstString text("abcABCabc");
    // The arguments are the start, the text to find, how many of its characters count, whether
    // case is ignored, and the last position allowed.
    EXPECT_EQ(text.findNext(0, ConstString("bc")), 1);
    // Starting at 2 passes over the match at 1, and "BC" at 4 does not count while case matters,
    // which leaves 7. Two lines down, ignoring case makes 4 the answer.
    EXPECT_EQ(text.findNext(2, ConstString("bc")), 7);
    // A negative start searches from the beginning.
    EXPECT_EQ(text.findNext(-5, ConstString("ab")), 0);
    EXPECT_EQ(text.findNext(1, ConstString("bc"), -1, true), 1);
    EXPECT_EQ(text.findNext(2, ConstString("bc"), -1, true), 4);
    EXPECT_EQ(text.findNext(0, ConstString("bcx"), 2), 1); // only the first n characters
    EXPECT_EQ(text.findNext(0, ConstString("bc"), 0), -1);
    EXPECT_EQ(text.findNext(0, ConstString("")), -1);
    EXPECT_EQ(text.findNext(0, ConstString("xyz")), -1);
    EXPECT_EQ(text.findNext(0, ConstString("abcABCabcX")), -1);
    EXPECT_EQ(text.findNext(2, ConstString("bc"), -1, false, 6), -1); // no position past end
    // The end limits where a match may begin, not where it stops: the one at 7 runs to index 8 and
    // is still accepted with end 7.
    EXPECT_EQ(text.findNext(2, ConstString("bc"), -1, false, 7), 7);
    EXPECT_EQ(text.findNext(20, ConstString("bc")), -1);
    EXPECT_EQ(ConstString().findNext(0, ConstString("a")), -1);
    // Mixed widths search the widened texts; case folding is ASCII only.
    EXPECT_EQ(ConstString(u"x\u00E9t\u00E9").findNext(0, ConstString("\xE9t")), 1);
    EXPECT_EQ(ConstString("x\xE9t").findNext(0, ConstString(u"\u00E9")), 1);
    // A capital and a small e with an acute accent stay different even when case is ignored,
    // because they are not ASCII letters.
    EXPECT_EQ(ConstString(u"\u00C9").findNext(0, ConstString(u"\u00E9"), -1, true), -1);
}

// True when the m characters of other stand at index i of text (ASCII letters folded on request).
template <class Char>
bool standsAt(const std::basic_string<Char>& text, const std::basic_string<Char>& other, int32_t i, int32_t m,
              bool ignoreCase)
{
    // Only 'A'-'Z' move up by 32 to 'a'-'z'. A byte such as 0xE9 falls outside that range whether
    // char is signed or not, so it is left alone.
    auto fold = [ignoreCase](Char c) { return ignoreCase && c >= 'A' && c <= 'Z' ? Char(c + 32) : c; };
    // There is no range check here; the callers make sure that i is not negative and i + m stays
    // within the text.
    for (int32_t k = 0; k < m; ++k)
        if (fold(text[size_t(i + k)]) != fold(other[size_t(k)]))
            return false;
    return true;
}

// The search as defined: the first position from start (below end + 1 when end >= 0) where the
// first n characters of the other text stand.
template <class Char>
int32_t plainFindNext(const std::basic_string<Char>& text, const std::basic_string<Char>& other, int32_t start,
                      int32_t n, bool ignoreCase, int32_t end)
{
    const int32_t length = int32_t(text.size());
    // A count of n only ever shortens the other text; a negative n, or one beyond its length,
    // means all of it.
    const int32_t m = n >= 0 && n < int32_t(other.size()) ? n : int32_t(other.size());
    if (m <= 0 || length == 0)
        return -1;
    // The end is inclusive, so the limit is one past it. A negative end, or one at or past the
    // length, sets no limit.
    const int32_t limit = (end >= 0 && end < length) ? end + 1 : length;
    // The second condition stops where the other text no longer fits: with 5 characters and m = 2,
    // the last position tried is 3.
    for (int32_t i = start < 0 ? 0 : start; i < limit && i + m <= length; ++i)
        if (standsAt(text, other, i, m, ignoreCase))
            return i;
    return -1;
}

// The backward search as defined: the last position at or before start where the whole other text
// stands, or -1.
template <class Char>
int32_t plainFindPrev(const std::basic_string<Char>& text, const std::basic_string<Char>& other, int32_t start,
                      bool ignoreCase)
{
    const int32_t length = int32_t(text.size());
    const int32_t m = int32_t(other.size());
    if (m == 0 || length == 0)
        return -1;
    // A start outside the text means its last character. In "abcabc" a search for "bc" from -1
    // begins at 5 and is then lowered to 4, the last place where two characters fit.
    if (start < 0 || start >= length)
        start = length - 1;
    // When the other text is longer than the text, start turns negative here, and the loop below
    // does not run.
    if (start > length - m)
        start = length - m;
    for (int32_t i = start; i >= 0; --i)
        if (standsAt(text, other, i, m, ignoreCase))
            return i;
    return -1;
}

// Texts over a small alphabet, so that partial matches, overlaps and matches at both edges occur;
// every start, end, count and case mode is tried in both widths.
TEST(StringSearch, FindAgreesWithThePlainSearchAtEveryPosition)
{
    // The fixed seed gives the same texts on each run, so a failing round can be repeated.
    uint32_t state = 1;
    auto next = [&state](uint32_t range) {
        state = state * 1664525u + 1013904223u;
        // The upper bits are used because the low bits of a generator of this kind repeat after
        // short periods. The result lies from 0 to range - 1.
        return (state >> 16) % range;
    };
    const char alphabet[] = {'a', 'b', 'A', '\xE9'};
    for (int round = 0; round < 60; ++round) {
        std::string text;
        // Lengths run from 0 to 23, so empty texts are searched as well. Even rounds draw from 'a'
        // and 'b' alone, which makes overlapping matches frequent; odd rounds add 'A' and a byte
        // beyond ASCII.
        const uint32_t length = next(24);
        for (uint32_t i = 0; i < length; ++i)
            text.push_back(alphabet[next(round % 2 ? 4 : 2)]);
        std::string other;
        const uint32_t m = 1 + next(4);
        for (uint32_t i = 0; i < m; ++i)
            other.push_back(alphabet[next(round % 2 ? 4 : 2)]);
        if (round % 3 == 0 && length >= m)
            other = text.substr(length - m); // a match at the very end
        const std::u16string text16(text.begin(), text.end());
        const std::u16string other16(other.begin(), other.end());
        // The 16-bit copies hold the bytes as units 0-255, as the system code page widens them.
        const String s8(text.c_str(), int32_t(text.size()), false);
        const String o8(other.c_str(), int32_t(other.size()), false);
        const String s16(text16.c_str(), int32_t(text16.size()), false);
        const String o16(other16.c_str(), int32_t(other16.size()), false);
        for (bool ignoreCase : {false, true}) {
            // Starts from -1 to one past the length cover the values out of range on both sides;
            // the loop over end does the same.
            for (int32_t start = -1; start <= int32_t(length) + 1; ++start) {
                for (int32_t end = -1; end <= int32_t(length) + 1; ++end) {
                    // -1 takes the whole other text. 2 may exceed its length, which can be as
                    // little as 1, and then also means all of it.
                    for (int32_t n : {-1, 1, 2}) {
                        const int32_t expected = plainFindNext(text, other, start, n, ignoreCase, end);
                        // An assertion that ends the test at the first difference is used here,
                        // since one wrong position could otherwise repeat through thousands of
                        // combinations.
                        ASSERT_EQ(s8.findNext(start, o8, n, ignoreCase, end), expected)
                            << text << " / " << other << " start " << start << " end " << end << " n " << n;
                        ASSERT_EQ(s16.findNext(start, o16, n, ignoreCase, end),
                                  plainFindNext(text16, other16, start, n, ignoreCase, end));
                    }
                }
                // findPrev takes no end and is called with the whole other text, so one check for
                // each start is enough.
                ASSERT_EQ(s8.findPrev(start, o8, -1, ignoreCase), plainFindPrev(text, other, start, ignoreCase))
                    << text << " / " << other << " start " << start;
                ASSERT_EQ(s16.findPrev(start, o16, -1, ignoreCase),
                          plainFindPrev(text16, other16, start, ignoreCase));
            }
        }
    }
}

TEST(StringSearch, FindPrev)
{
    const ConstString text("abcabc");
    // A start of -1 searches back from the end, and so does one past the end, such as 100 below.
    EXPECT_EQ(text.findPrev(-1, ConstString("bc")), 4);
    // The start limits where the match begins: "bc" at 4 lies after 3, so the one at 1 is found.
    EXPECT_EQ(text.findPrev(3, ConstString("bc")), 1);
    EXPECT_EQ(text.findPrev(100, ConstString("abc")), 3);
    EXPECT_EQ(text.findPrev(-1, ConstString("BC"), -1, true), 4);
    EXPECT_EQ(text.findPrev(0, ConstString("bc")), -1);
    EXPECT_EQ(text.findPrev(-1, ConstString("")), -1);
    EXPECT_EQ(ConstString(u"a\u00E9a\u00E9").findPrev(-1, ConstString("\xE9")), 3);
}

TEST(StringSearch, FindCharacters)
{
    // The literal is split because 'b' is a hexadecimal digit and would join the escape. The
    // characters stand at 0 to 3: a, 0xE4, b, 0xC4.
    const ConstString text("a\xE4" "b\xC4");
    EXPECT_EQ(text.findNextChar8(0, '\xC4'), 3);
    EXPECT_EQ(text.findNextChar8(0, '\xC4', true), 1); // single-character folding knows umlauts
    // The last argument is the last index looked at, and 'b' stands at 2, one past it.
    EXPECT_EQ(text.findNextChar8(0, 'b', false, 1), -1);
    EXPECT_EQ(text.findNextChar16(0, u'\u00E4'), 1);
    // A character without an 8-bit form cannot occur in an 8-bit text, so the answer is simply not
    // found.
    EXPECT_EQ(text.findNextChar16(0, u'\u4E2D'), -1);
    EXPECT_EQ(text.findPrevChar8(-1, 'a'), 0);
    EXPECT_EQ(text.findPrevChar8(2, '\xC4'), -1);
    // Searching back from 2 does not reach 0xC4 at 3, but with case ignored the small form at 1
    // matches.
    EXPECT_EQ(text.findPrevChar8(2, '\xC4', true), 1);
    EXPECT_EQ(ConstString("").findPrevChar8(-1, 'a'), -1);
    const ConstString wide(u"\u4E2Dx\u4E2D");
    EXPECT_EQ(wide.findNextChar16(1, u'\u4E2D'), 2);
    EXPECT_EQ(wide.findPrevChar16(1, u'\u4E2D'), 0);
    EXPECT_EQ(wide.findNextChar8(0, 'x'), 1);
    EXPECT_EQ(wide.findNextChar8(-3, 'X', true), 1);
    // A substring search ignoring case does not fold umlauts.
    EXPECT_EQ(text.findNext(0, ConstString("\xC4"), -1, true), 3);
}

TEST(StringSearch, CountCharacters)
{
    EXPECT_EQ(ConstString("a,b,,c").countChar8(','), 3);
    // The second argument is the start: of the commas at 1, 3 and 4, just the last one counts from
    // 4 on.
    EXPECT_EQ(ConstString("a,b,,c").countChar8(',', 4), 1);
    EXPECT_EQ(ConstString("aAa").countChar8('a', 0, true), 3);
    EXPECT_EQ(ConstString(u"\u4E2D\u4E2D").countChar16(u'\u4E2D'), 2);
    // A character that has no 8-bit form gives -1, not 0, on an 8-bit text. Callers that add up
    // counts have to test for it.
    EXPECT_EQ(ConstString("abc").countChar16(u'\u4E2D'), -1);
    EXPECT_EQ(ConstString("").countChar8('a'), 0);
}

TEST(StringCompare, CompareTableOfCases)
{
    const struct
    {
        ConstString a;
        ConstString b;
        // -1 compares the whole texts, 0 makes two texts equal whatever they hold, and other
        // values compare at most that many characters. With 3, "ab" still sorts before "abc",
        // because its end comes within the count.
        int32_t n;
        bool ignoreCase;
        // Just the sign is checked. A text that is the beginning of the other sorts first, and a
        // ConstString without a text equals an empty one.
        int expected;
    } cases[] = {
        {"abc", "abd", -1, false, -1},
        {"abc", "abc", -1, false, 0},
        {"abd", "abc", -1, false, 1},
        {"ab", "abc", -1, false, -1},
        {"abc", "ab", -1, false, 1},
        {"", "a", -1, false, -1},
        {"a", "", -1, false, 1},
        {"", "", -1, false, 0},
        {ConstString(), "", -1, false, 0},
        {"abc", "xyz", 0, false, 0},
        {"abcX", "abcY", 3, false, 0},
        {"ab", "abc", 3, false, -1},
        {"ABC", "abc", -1, true, 0},
        {"ABC", "abd", -1, true, -1},
        {"\xC4", "\xE4", -1, true, -1}, // only ASCII letters fold
        {"\xE9", "z", -1, false, 1},    // bytes compare unsigned
        {u"\u00E9", u"z", -1, false, 1},
        {u"abc", "abd", -1, false, -1}, // mixed widths
        {"ab\xE9", u"ab\u00E9", -1, false, 0},
        {u"ABC", "abc", -1, true, 0},
        {u"\u4E2D", "\xFF", -1, false, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sign(c.a.compareN(c.b, c.n, c.ignoreCase)), c.expected)
            << c.a.text8() << " / " << c.b.text8() << " n=" << c.n;
        // compare takes no count, so it is held against the rows that compare whole texts.
        if (c.n < 0) {
            EXPECT_EQ(sign(c.a.compare(c.b, c.ignoreCase)), c.expected);
        }
    }
}

TEST(StringCompare, SignsFollowTheUnitsOfEachWidth)
{
    const struct
    {
        ConstString a;
        ConstString b;
        int32_t n;
        // The same byte can sort differently by pairing: 0x80 is below 0xFF among 8-bit texts, but
        // above U+00FF in a 16-bit text, because it widens to U+20AC.
        int expected;
    } cases[] = {
        // One width: bytes by their value, so 0x80 sorts before 0x81 and 0xFF after both.
        {"\x80", "\x81", -1, -1},
        {"\xFF", "\x80", -1, 1},
        {"abc\x80", "abc\x7F", -1, 1},
        // Mixed widths: the byte widened first, so 0x80 (U+20AC) sorts after U+00FF.
        {"\x80", u"\u00FF", -1, 1},
        {u"\u00FF", "\x80", -1, -1},
        {"\x81", u"\u0081", -1, 0},
        {"ab\x80", u"ab\u20AC", -1, 0},
        {"ab\x80x", u"ab\u20ACy", 3, 0},
        {"ab\x80x", u"ab\u20ACy", 4, -1},
        {u"\u8000", u"\u7FFF", -1, 1}, // 16-bit units compare unsigned
        {u"\uFFFF", u"\u0001", -1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sign(c.a.compareN(c.b, c.n)), c.expected) << c.a.text8() << " n=" << c.n;
        // Swapping the sides must turn the sign around, which also runs each mixed row with the
        // widths exchanged.
        EXPECT_EQ(sign(c.b.compareN(c.a, c.n)), -c.expected) << c.b.text8() << " n=" << c.n;
    }
    // Long texts equal up to their last character, in every pairing of widths.
    const std::string base(300, 'q');
    const std::u16string base16(base.begin(), base.end());
    const String a8((base + "a").c_str());
    const String b8((base + "b").c_str());
    const String a16((base16 + u"a").c_str());
    const String b16((base16 + u"b").c_str());
    for (const String* a : {&a8, &a16}) {
        for (const String* b : {&b8, &b16}) {
            EXPECT_EQ(sign(a->compare(*b)), -1);
            EXPECT_EQ(sign(b->compare(*a)), 1);
            // The count stops just before the differing last character at index 300.
            EXPECT_EQ(a->compareN(*b, 300), 0);
            // Index 1 of one text is set against index 0 of the other; 299 characters from there
            // are all 'q', so the shift does not show.
            EXPECT_EQ(a->compareAt(1, *b, 299), 0);
        }
        EXPECT_EQ(a->compare(a8), 0);
    }
}

TEST(StringCompare, EightBitFormsAnswerWhatCompareAtAnswers)
{
    const ConstString texts[] = {ConstString(), "", "a", "ab", "abc", "abd", "ABC", "\xE9", "ab\x80"};
    for (const ConstString& a : texts) {
        for (const ConstString& b : texts) {
            // 5 is more than the longest text holds, so it must act like a comparison of the whole
            // texts.
            for (const int32_t n : {-1, 0, 1, 2, 3, 5}) {
                for (const bool ignoreCase : {false, true}) {
                    // compareAt takes no in-line path.
                    const int32_t expected = a.compareAt(0, b, n, ignoreCase);
                    // The exact values -1, 0 and 1 are required here, which is why the checks
                    // below compare results directly, without sign.
                    EXPECT_TRUE(expected >= -1 && expected <= 1);
                    EXPECT_EQ(a.compareN(b, n, ignoreCase), expected)
                        << a.text8() << " / " << b.text8() << " n=" << n << " ignoreCase=" << ignoreCase;
                    if (n < 0) {
                        EXPECT_EQ(a.compare(b, ignoreCase), expected) << a.text8() << " / " << b.text8();
                    }
                }
            }
        }
    }
}

TEST(StringCompare, MixedWidthsAnswerAsTheWidenedTextAtEveryPosition)
{
    // Every length around the 16-, 32- and 64-character blocks, a difference at every position, with and
    // without a byte that widens through the code page before it.
    for (int length = 1; length <= 140; ++length) {
        for (int differ = 0; differ < length; ++differ) {
            // -1 stands for no such byte; otherwise it goes first, halfway to the difference, or
            // last. Where it falls on the differing position itself, the replacement below
            // overwrites its wide form.
            for (const int nonAscii : {-1, 0, differ / 2, length - 1}) {
                std::string narrow(size_t(length), 'm');
                if (nonAscii >= 0)
                    narrow[size_t(nonAscii)] = '\x80';
                String widened(narrow.c_str());
                // text16 converts widened to 16 bits in place, so the reference comparison below
                // runs between two 16-bit texts.
                std::u16string wide(widened.text16());
                // 'm' becomes 'n' and the widened 0x80 becomes 'l', so the two texts always differ
                // here, and both signs occur.
                wide[size_t(differ)] = wide[size_t(differ)] == u'm' ? u'n' : u'l';
                const String a(narrow.c_str());
                const String b(wide.c_str());
                ASSERT_FALSE(a.isWide());
                ASSERT_TRUE(b.isWide());
                const int32_t expected = widened.compare(b);
                ASSERT_NE(expected, 0);
                EXPECT_EQ(a.compare(b), expected) << "length " << length << " differ " << differ;
                EXPECT_EQ(b.compare(a), -expected) << "length " << length << " differ " << differ;
                // The count ends just before the difference; for differ = 0 it is 0, which also
                // compares equal.
                EXPECT_EQ(a.compareN(b, differ), 0) << "length " << length << " differ " << differ;
            }
        }
    }
}

// The order ignoring case, as the folded units compare: 'A'-'Z' fold to 'a'-'z', nothing else.
int32_t foldedOrder(const std::u16string& a, const std::u16string& b)
{
    const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (fold(a[i]) != fold(b[i]))
            return fold(a[i]) < fold(b[i]) ? -1 : 1;
    }
    // With no difference in the shared part, the shorter text sorts first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Texts of the given length, 'k' on the left and 'K' on the right but for the pair at position at.
std::pair<std::string, std::string> casePair(int length, int at, const char (&pair)[2])
{
    // 'k' and 'K' are equal once folded, so the pair alone decides the order. A comparison that
    // failed to fold some position would differ there first. The position must lie below length.
    std::string left(size_t(length), 'k');
    std::string right(size_t(length), 'K');
    left[size_t(at)] = pair[0];
    right[size_t(at)] = pair[1];
    return {left, right};
}

TEST(StringCompare, IgnoringCaseFoldsOnlyAsciiLettersAtEveryPositionInBothWidths)
{
    // Lengths around the 8- and 16-character blocks; at each position a pair that folds alike,
    // the neighbours of 'A'-'Z' and 'a'-'z', and bytes beyond ASCII, which never fold.
    const char pairs[][2] = {{'a', 'A'}, {'Z', 'z'}, {'@', '`'}, {'[', '{'}, {'A', 'B'}, {'z', 'Y'},
                             {'\xC0', '\xE0'}, {'\xDE', '\xFE'}, {'m', 'M'}};
    for (int length = 1; length <= 40; ++length) {
        for (int at = 0; at < length; ++at) {
            // '@' and '`', like '[' and '{', lie 32 apart just as letters do but must stay
            // different. They catch folding that flips the case bit without checking for a letter.
            for (const auto& pair : pairs) {
                const auto [left, right] = casePair(length, at, pair);
                std::u16string wideLeft, wideRight;
                for (size_t i = 0; i < left.size(); ++i) {
                    // Going through unsigned char keeps 0xE0 as U+00E0; a signed char would be
                    // extended to 0xFFE0.
                    wideLeft.push_back(char16_t(static_cast<unsigned char>(left[i])));
                    wideRight.push_back(char16_t(static_cast<unsigned char>(right[i])));
                }
                const int32_t expected = foldedOrder(wideLeft, wideRight);
                EXPECT_EQ(String(left.c_str()).compare(String(right.c_str()), true), expected)
                    << "8-bit length " << length << " at " << at << " " << pair[0] << pair[1];
                EXPECT_EQ(String(wideLeft.c_str()).compare(String(wideRight.c_str()), true), expected)
                    << "16-bit length " << length << " at " << at << " " << pair[0] << pair[1];
                // The first at characters are 'k' against 'K', so they must be equal whatever the
                // pair is.
                EXPECT_EQ(String(left.c_str()).compareN(String(right.c_str()), at, true), 0) << length << " " << at;
            }
        }
    }
}

TEST(StringCompare, IgnoringCaseAnswersAsTheFoldedWidenedTextsInEveryPairOfWidths)
{
    // Lengths over several 32-byte blocks; at each position a pair that folds alike, neighbours
    // of the letters, bytes that widen through the code page and the 16-bit characters that do
    // not fold, in every pair of widths.
    const char pairs[][2] = {{'a', 'A'}, {'Z', 'z'}, {'@', '`'}, {'[', '{'}, {'A', 'B'}, {'\x80', '\x80'},
                             {'\xC0', '\xE0'}, {'\x9F', 'x'}, {'m', '\x8A'}};
    // Lengths go up one at a time to 72 and then by 21, to 93, 114 and 135, which keeps the number
    // of combinations down.
    for (int length = 1; length <= 136; length += length < 72 ? 1 : 21) {
        for (int at = 0; at < length; ++at) {
            for (const auto& pair : pairs) {
                const auto [left, right] = casePair(length, at, pair);
                const String left8(left.c_str());
                const String right8(right.c_str());
                // These two are not const because text16 below converts them in place. left8 and
                // right8 keep the 8-bit form.
                String left16(left.c_str());
                String right16(right.c_str());
                const std::u16string wideLeft(left16.text16());
                const std::u16string wideRight(right16.text16());
                ASSERT_TRUE(left16.isWide() && right16.isWide() && !left8.isWide() && !right8.isWide());
                // One expected value serves all four pairings, so a pair added to the table must
                // sort alike as bytes and as widened characters. 0x80 against 0xFF would not: the
                // byte is smaller, but U+20AC is greater than U+00FF.
                const int32_t expected = foldedOrder(wideLeft, wideRight);
                EXPECT_EQ(left8.compare(right8, true), expected) << "8/8 length " << length << " at " << at;
                EXPECT_EQ(left16.compare(right16, true), expected) << "16/16 length " << length << " at " << at;
                EXPECT_EQ(left8.compare(right16, true), expected) << "8/16 length " << length << " at " << at;
                EXPECT_EQ(left16.compare(right8, true), expected) << "16/8 length " << length << " at " << at;
                EXPECT_EQ(left8.compareN(right16, at, true), 0) << "8/16 length " << length << " at " << at;
            }
        }
    }
}

TEST(StringCompare, MixedWidthsWidenThroughTheCodePageNotByValue)
{
    // Byte 0x80 is the euro sign; a 16-bit text holding U+0080 there differs from it, though
    // the byte's own value matches.
    for (int length = 1; length <= 140; ++length) {
        for (int at = 0; at < length; ++at) {
            std::string narrow(size_t(length), 'm');
            narrow[size_t(at)] = '\x80';
            std::u16string wide(size_t(length), u'm');
            // U+0080 has the same number as the byte but is another character. Widening the byte
            // by value alone would make the texts equal.
            wide[size_t(at)] = u'\u0080';
            const String a(narrow.c_str());
            const String b(wide.c_str());
            // The byte stands for U+20AC, which is greater than U+0080, so the 8-bit text sorts
            // after.
            EXPECT_EQ(a.compare(b), 1) << "length " << length << " at " << at;
            EXPECT_EQ(b.compare(a), -1) << "length " << length << " at " << at;
        }
    }
}

TEST(StringCompare, CompareAt)
{
    const ConstString text("hello world");
    EXPECT_EQ(text.compareAt(6, ConstString("world")), 0);
    EXPECT_EQ(text.compareAt(6, ConstString("wor"), 3), 0);
    // Without a count, the rest of the text from index 6 is compared in full, and "world" is
    // longer than "wor".
    EXPECT_EQ(sign(text.compareAt(6, ConstString("wor"))), 1);
    EXPECT_EQ(text.compareAt(6, ConstString("WORLD"), -1, true), 0);
    // Index 11 is the length, so an empty rest is compared and sorts before "x". A negative index
    // gives -1 as well.
    EXPECT_EQ(text.compareAt(11, ConstString("x")), -1);
    EXPECT_EQ(text.compareAt(-1, ConstString("x")), -1);
    EXPECT_EQ(text.compareAt(6, ConstString(u"world")), 0);
    EXPECT_EQ(ConstString(u"caf\u00E9").compareAt(3, ConstString("\xE9")), 0);
}

TEST(StringCompare, NaturalOrder)
{
    const struct
    {
        ConstString a;
        ConstString b;
        bool ignoreCase;
        int expected;
    } cases[] = {
        {"a2", "a10", false, -1},
        {"a10", "a2", false, 1},
        {"a07", "a7", false, 1},
        {"a7", "a07", false, -1},
        {"abc", "ABC", true, 0},
        {"File 9", "file 10", true, -1},
        {"x10y2", "x10y10", false, -1},
        {"x", "x1", false, -1},
        {"0", "00", false, -1},
        {"a", "", false, 1},
        {"", "a", false, -1},
        {"", "", false, 0},
        {u"Take 12", "Take 9", false, 1},
        {"12345678901234567890", "9", false, 1},
    };
    // Runs of digits compare as numbers, so "a2" comes before "a10". Equal numbers are ordered by
    // their leading zeros, fewer first: "a7" before "a07" and "0" before "00". The twenty-digit
    // row exceeds a signed 64-bit integer and must still sort after 9.
    for (const auto& c : cases)
        EXPECT_EQ(sign(c.a.compareNatural(c.b, c.ignoreCase)), c.expected) << c.a.text8() << " / " << c.b.text8();
}

// Every letter's case ignored, in either width and across widths: 8-bit texts hold the system
// code page ("\xE9" is a small e with an acute accent, "\xC9" its capital).
TEST(StringCompare, NaturalOrderIgnoringTheCaseOfEveryLetter)
{
    const struct
    {
        ConstString a;
        ConstString b;
        int expected;
    } cases[] = {
        {u"\u00E9clair", u"\u00C9CLAIR", 0},
        {u"\u00E9clair", u"\u00C9clairage", -1},
        {u"\u0436\u0443\u043A 10", u"\u0416\u0423\u041A 9", 1},
        {"\xE9tude 2", "\xC9TUDE 10", -1},
        {"\xE9tude", u"\u00C9TUDE", 0},
        {u"\u00C9tude 10", "\xE9TUDE 9", 1},
        {"Take 7", "take 07", -1},
        {"", u"a", -1},
    };
    for (const auto& c : cases) {
        // Accented, Greek and Cyrillic letters fold here, unlike in compare, which folds ASCII
        // letters alone. Numbers still count by value, so "tude 2" precedes "TUDE 10", and leading
        // zeros still break a tie.
        EXPECT_EQ(sign(compareNaturalIgnoringCase(c.a, c.b)), c.expected) << c.a.text8() << " / " << c.b.text8();
        EXPECT_EQ(sign(compareNaturalIgnoringCase(c.b, c.a)), -c.expected) << c.b.text8() << " / " << c.a.text8();
    }
}

TEST(StringCompare, MismatchIndex)
{
    // -1 means that no difference was found; otherwise the result is the index of the first one.
    EXPECT_EQ(ConstString("abc").mismatchIndex(ConstString("abc")), -1);
    EXPECT_EQ(ConstString("abc").mismatchIndex(ConstString("abd")), 2);
    // When one text is the beginning of the other, the index is the length of the shorter one,
    // here 2.
    EXPECT_EQ(ConstString("ab").mismatchIndex(ConstString("abc")), 2);
    EXPECT_EQ(ConstString("abc").mismatchIndex(ConstString("")), 0);
    EXPECT_EQ(ConstString("").mismatchIndex(ConstString("")), -1);
    // Ignoring case reaches beyond ASCII here, so this can report no mismatch for texts that
    // compare still tells apart.
    EXPECT_EQ(ConstString("\xC4" "b").mismatchIndex(ConstString("\xE4" "B"), true), -1);
    EXPECT_EQ(ConstString(u"\u0391").mismatchIndex(ConstString(u"\u03B1"), true), -1);
    EXPECT_EQ(ConstString(u"x\u00E9").mismatchIndex(ConstString("x\xE9")), -1);
    EXPECT_EQ(ConstString("x\xE9").mismatchIndex(ConstString(u"x\u00E8")), 1);
}

TEST(StringCompare, Hashes)
{
    // Each step multiplies by 64 and adds the next character: 97 * 64 + 98 = 6306, which leaves
    // 306 for a table of 1000.
    EXPECT_EQ(ConstString::hash8("ab", 1000), (97u * 64 + 98) % 1000);
    EXPECT_EQ(ConstString::hash8("\xE9", 1000), 0xFFFFFFE9u % 1000); // sign-extended
    // The 8-bit form of this character gives 273 and the 16-bit form 233. Beyond ASCII the two
    // widths hash differently, so one table must not mix them.
    EXPECT_EQ(ConstString::hash16(u"\u00E9", 1000), 0xE9u);
    EXPECT_EQ(ConstString::hash16(u"ab", 1000), (97u * 64 + 98) % 1000);
    EXPECT_EQ(ConstString::hash8(nullptr, 10), 0u);
    // A table size of 0 gives 0, where taking a remainder would divide by zero. A null text gives
    // 0 too.
    EXPECT_EQ(ConstString::hash16(u"abc", 0), 0u);
    // The result stays below the table size, so it can serve directly as an index.
    EXPECT_LT(ConstString::hash8("a long key for a small table", 13), 13u);
}

} // namespace
} // namespace vorn
