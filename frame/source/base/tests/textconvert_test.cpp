// Tests of the code-page conversions, case mapping, classification and precomposed folding.
#include "base/textconvert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

// Asks for the unit count with no output first, then converts into a string of exactly that size
// and expects the same count back. A count of zero skips the second call, so a failed conversion
// and an empty input both come back as an empty string.
std::u16string decode(uint32_t codePage, const std::string& bytes)
{
    // An exact-size heap copy without terminator, so that reading past the end is caught.
    std::vector<char> input(bytes.begin(), bytes.end());
    // data() of an empty vector may be null, and null input is a failure case of its own, so an
    // empty literal takes its place.
    const char* text = input.empty() ? "" : input.data();
    const int32_t n = multiByteToWide(codePage, text, int32_t(input.size()), nullptr, 0);
    std::u16string out(size_t(n), u'\0');
    if (n > 0) {
        EXPECT_EQ(multiByteToWide(codePage, text, int32_t(input.size()), out.data(), n), n);
    }
    return out;
}

// The counterpart of decode. usedDefault goes only to the second call, so the caller's flag keeps
// its old value when the count is zero.
std::string encode(uint32_t codePage, const std::u16string& units, bool* usedDefault = nullptr)
{
    std::vector<char16_t> input(units.begin(), units.end());
    const char16_t* text = input.empty() ? u"" : input.data();
    const int32_t n = wideToMultiByte(codePage, text, int32_t(input.size()), nullptr, 0);
    std::string out(size_t(n), '\0');
    if (n > 0) {
        EXPECT_EQ(wideToMultiByte(codePage, text, int32_t(input.size()), out.data(), n, usedDefault), n);
    }
    return out;
}

struct DecodeCase
{
    uint32_t codePage;
    std::string bytes;
    std::u16string units;
};

TEST(TextConvert, DecodesTableOfCases)
{
    // Literals are split where a hex digit follows an escape, since \x takes every hex digit after
    // it. In UTF-8 a well-formed start that breaks off gives one U+FFFD, so E2 82 gives one. Where
    // a byte cannot continue its lead, each byte is replaced by itself: E0 80 80 gives three,
    // because 80 may not follow E0.
    const DecodeCase cases[] = {
        {kCodePageSystem, "Hello, 09", u"Hello, 09"},
        {kCodePageSystem, "\x80\x8A\x99\x9F", u"\u20AC\u0160\u2122\u0178"},
        {kCodePageSystem, "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
        {kCodePageSystem, "caf\xE9 \xA0\xFF", u"caf\u00E9 \u00A0\u00FF"},
        {kCodePageWindows1252, "\x80", u"\u20AC"},
        {kCodePageSystem, "", u""},
        {kCodePageUtf8, "A\xC3\xA9\xE2\x82\xAC", u"A\u00E9\u20AC"},
        {kCodePageUtf8, "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {kCodePageUtf8, "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF", u"\u07FF\u0800\uFFFF"},
        {kCodePageUtf8, "\xC3", u"\uFFFD"},                                  // truncated at the end
        {kCodePageUtf8, "\xE2\x82", u"\uFFFD"},                              // truncated at the end
        {kCodePageUtf8, "\xE2\x82" "A", u"\uFFFD" "A"},                      // broken by a new character
        {kCodePageUtf8, "\xC0\xAF", u"\uFFFD\uFFFD"},                        // overlong
        {kCodePageUtf8, "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},              // overlong
        {kCodePageUtf8, "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},              // encoded surrogate
        {kCodePageUtf8, "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},    // above U+10FFFF
        {kCodePageUtf8, "\xFF\x80" "b", u"\uFFFD\uFFFD" "b"},
        {kCodePageUtf8, "", u""},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(decode(c.codePage, c.bytes), c.units);
    }
}

struct EncodeCase
{
    uint32_t codePage;
    std::u16string units;
    std::string bytes;
    // What the conversion should report about substitution. The UTF-8 rows expect false even where
    // a lone surrogate becomes EF BF BD.
    bool usedDefault;
};

TEST(TextConvert, EncodesTableOfCases)
{
    const EncodeCase cases[] = {
        {kCodePageSystem, u"Hello", "Hello", false},
        {kCodePageSystem, u"\u20AC\u0160\u2122\u0178\u00E9", "\x80\x8A\x99\x9F\xE9", false},
        {kCodePageSystem, u"\u0081\u009D", "\x81\x9D", false},
        {kCodePageSystem, u"a\u0100b", "a?b", true},             // not in the code page
        {kCodePageSystem, u"\u4E2D", "?", true},
        {kCodePageSystem, u"\u0080", "?", true},                  // 0x80 is the euro sign
        {kCodePageSystem, u"x\xD83D\xDE00y", "x?y", true},        // a pair is one character
        {kCodePageSystem, u"\xD800", "?", true},                  // lone surrogate
        {kCodePageUtf8, u"A\u00E9\u20AC", "A\xC3\xA9\xE2\x82\xAC", false},
        {kCodePageUtf8, u"\xD83D\xDE00", "\xF0\x9F\x98\x80", false},
        {kCodePageUtf8, u"\u07FF\u0800\uFFFF", "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF", false},
        {kCodePageUtf8, u"\xD800" "a", "\xEF\xBF\xBD" "a", false},
        {kCodePageUtf8, u"\xDC00", "\xEF\xBF\xBD", false},
        {kCodePageUtf8, u"", "", false},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        // Starts as the opposite of the expected value, so a conversion that never sets the flag
        // fails the comparison below.
        bool usedDefault = !c.usedDefault;
        EXPECT_EQ(encode(c.codePage, c.units, &usedDefault), c.bytes);
        // With no units encode makes no second call, and the flag still holds its starting value.
        if (!c.units.empty()) {
            EXPECT_EQ(usedDefault, c.usedDefault);
        }
    }
}

// Widening must keep all 256 bytes apart, or narrowing could not bring each one back. The round
// trip alone would also accept a table that is consistently wrong, so two known characters are
// pinned after the loop.
TEST(TextConvert, EveryByteOfTheSystemCodePageRoundTrips)
{
    for (int b = 0; b < 256; ++b) {
        // For b from 128 on the value is negative where char is signed. Only char is compared with
        // char, so the signedness does not matter.
        const char byte = static_cast<char>(b);
        char back = 0;
        ASSERT_TRUE(narrowSystemChar(widenSystemChar(byte), back)) << b;
        EXPECT_EQ(back, byte) << b;
    }
    EXPECT_EQ(widenSystemChar('\x80'), u'\u20AC');
    EXPECT_EQ(widenSystemChar('\xE9'), u'\u00E9');
    char out = 0;
    EXPECT_FALSE(narrowSystemChar(u'\u0100', out));
}

// A length of -1 means the input runs up to its terminating zero, which is converted and counted
// too: C3 A9 gives one unit, z another and the zero a third, so 3. An empty string therefore
// counts 1, and the euro sign's three bytes count 4.
TEST(TextConvert, TerminatedInputCountsTheTerminator)
{
    EXPECT_EQ(multiByteToWide(kCodePageUtf8, "\xC3\xA9z", -1, nullptr, 0), 3);
    // Filled with ones, so the zero found at the end must have been written by the call.
    char16_t out[3] = {1, 1, 1};
    ASSERT_EQ(multiByteToWide(kCodePageUtf8, "\xC3\xA9z", -1, out, 3), 3);
    EXPECT_EQ(out[0], u'\u00E9');
    EXPECT_EQ(out[1], u'z');
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(multiByteToWide(kCodePageSystem, "", -1, nullptr, 0), 1);
    EXPECT_EQ(wideToMultiByte(kCodePageUtf8, u"\u20AC", -1, nullptr, 0), 4);
}

// Moves a sequence through every offset from 0 to 20, with tails just short of, on and past 8
// units, so a decoder that takes ASCII several bytes at a time would meet it at each place in such
// a block.
TEST(TextConvert, AsciiRunsOfEveryLengthAroundOtherCharactersDecode)
{
    const struct
    {
        std::string bytes;
        std::u16string units;
    } middles[] = {
        {"\xC3\xA9", u"\u00E9"},
        {"\xE4\xB8\xAD", u"\u4E2D"},
        {"\xF0\x9F\x8E\xB5", u"\xD83C\xDFB5"},
        {"\xE4\xB8", u"\uFFFD"}, // a sequence broken by the following ASCII
    };
    for (const auto& middle : middles) {
        for (size_t before = 0; before <= 20; ++before) {
            for (size_t after : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(9), size_t(17)}) {
                std::string bytes;
                std::u16string units;
                for (size_t i = 0; i < before; ++i) {
                    bytes.push_back(char('a' + i % 26));
                    units.push_back(char16_t(u'a' + i % 26));
                }
                bytes += middle.bytes;
                units += middle.units;
                for (size_t i = 0; i < after; ++i) {
                    bytes.push_back(char('0' + i % 10));
                    units.push_back(char16_t(u'0' + i % 10));
                }
                SCOPED_TRACE(bytes);
                EXPECT_EQ(decode(kCodePageUtf8, bytes), units);
                // One unit of room too few fails (no room at all only counts), and nothing is
                // written beyond the room given.
                std::vector<char16_t> out(units.size() + 1, u'#');
                // One unit less than the result needs. For a one-unit middle with nothing around
                // it this is 0, which asks for the count and answers 1. For U+1F3B5 alone it is 1,
                // too small for the surrogate pair, and the answer is 0.
                const int32_t room = int32_t(units.size()) - 1;
                EXPECT_EQ(multiByteToWide(kCodePageUtf8, bytes.data(), int32_t(bytes.size()), out.data(), room),
                          room == 0 ? int32_t(units.size()) : 0);
                // The last two elements of out lie outside the room given. Those inside it are not
                // checked, so a failed call may leave part of its output there.
                EXPECT_EQ(out[units.size() - 1], u'#');
                EXPECT_EQ(out[units.size()], u'#');
            }
        }
    }
}

TEST(TextConvert, RoomForEveryByteDecodesAsTheExactRoomAndWritesNothingBeyond)
{
    // ASCII runs around the 16- and 48-byte marks before and after runs of each kind of
    // sequence, well-formed and not. With room for as many units as bytes the decoder checks no
    // room; the exact room (fewer units than bytes) takes the checked way, the reference here.
    const std::string pieces[] = {"\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x8E\xB5", "\xE4\xB8", "\xFF",
                                  "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80", "\xC3\xA9\xE4\xB8\xAD" "a"};
    const size_t runs[] = {0, 1, 15, 16, 17, 31, 47, 48, 49, 64, 80};
    for (const std::string& piece : pieces) {
        for (const size_t repeats : {size_t(1), size_t(3), size_t(20)}) {
            for (const size_t before : runs) {
                for (const size_t after : runs) {
                    std::string bytes;
                    for (size_t i = 0; i < before; ++i)
                        bytes.push_back(char('a' + i % 26));
                    for (size_t r = 0; r < repeats; ++r)
                        bytes += piece;
                    bytes += "\xC3\xA9"; // fewer units than bytes, whatever the piece
                    for (size_t i = 0; i < after; ++i)
                        bytes.push_back(char('0' + i % 10));
                    SCOPED_TRACE(bytes);
                    const std::vector<char> input(bytes.begin(), bytes.end());
                    const int32_t length = int32_t(input.size());
                    const int32_t n = multiByteToWide(kCodePageUtf8, input.data(), length, nullptr, 0);
                    ASSERT_GT(n, 0);
                    // The byte FF gives one unit per byte, so only the appended two-byte character
                    // makes n smaller: FF C3 A9 is 3 bytes and 2 units. If n equalled the length,
                    // the exact room would take the unchecked way too, and the comparison would
                    // prove nothing.
                    ASSERT_LT(n, length);
                    std::vector<char16_t> exact(size_t(n), u'#');
                    ASSERT_EQ(multiByteToWide(kCodePageUtf8, input.data(), length, exact.data(), n), n);
                    for (const int32_t extra : {0, 3}) {
                        const int32_t room = length + extra;
                        std::vector<char16_t> roomy(size_t(room), u'#');
                        ASSERT_EQ(multiByteToWide(kCodePageUtf8, input.data(), length, roomy.data(), room), n);
                        EXPECT_TRUE(std::equal(exact.begin(), exact.end(), roomy.begin()));
                        // Stricter than a bounds check: units inside the room but past the result
                        // must stay untouched too.
                        EXPECT_TRUE(std::all_of(roomy.begin() + n, roomy.end(), [](char16_t c) { return c == u'#'; }));
                    }
                }
            }
        }
    }
}

TEST(TextConvert, Utf8OutputFitsOrAnswersZeroAtEveryCapacity)
{
    // ASCII runs around each kind of sequence, a lone surrogate among them.
    const std::u16string text = u"ab\u00E9cd\u20ACe\U0001F600f\xD800gh";
    const std::string expected = "ab\xC3\xA9" "cd\xE2\x82\xAC" "e\xF0\x9F\x98\x80" "f\xEF\xBF\xBD" "gh";
    ASSERT_EQ(wideToMultiByte(kCodePageUtf8, text.data(), int32_t(text.size()), nullptr, 0), int32_t(expected.size()));
    // Starts at 1 because a capacity of 0 only counts. The expected text has 20 bytes, so
    // capacities 1 to 19 must answer 0 rather than a shortened text, and 20 to 22 must answer 20.
    for (size_t capacity = 1; capacity <= expected.size() + 2; ++capacity) {
        std::string out(capacity, '\0');
        const int32_t n = wideToMultiByte(kCodePageUtf8, text.data(), int32_t(text.size()), out.data(), int32_t(capacity));
        if (capacity < expected.size()) {
            EXPECT_EQ(n, 0) << "capacity " << capacity;
        } else {
            ASSERT_EQ(n, int32_t(expected.size())) << "capacity " << capacity;
            EXPECT_EQ(out.substr(0, size_t(n)), expected);
        }
    }
}

// Zero stands for failure, but an empty input with an explicit length answers it as well, so the
// count alone does not tell the two apart.
TEST(TextConvert, FailuresAnswerZero)
{
    char16_t small[2];
    EXPECT_EQ(multiByteToWide(kCodePageSystem, "abc", 3, small, 2), 0);   // output too small
    EXPECT_EQ(multiByteToWide(kCodePageSystem, nullptr, -1, nullptr, 0), 0);
    EXPECT_EQ(multiByteToWide(932, "abc", 3, nullptr, 0), 0);             // unknown code page
    EXPECT_EQ(multiByteToWide(kCodePageSystem, "abc", 0, nullptr, 0), 0); // nothing to convert
    char bytes[2];
    EXPECT_EQ(wideToMultiByte(kCodePageUtf8, u"\u20AC", 1, bytes, 2), 0);
    EXPECT_EQ(wideToMultiByte(kCodePageSystem, nullptr, -1, nullptr, 0), 0);
    EXPECT_EQ(wideToMultiByte(437, u"a", 1, nullptr, 0), 0);
    EXPECT_TRUE(isSupportedCodePage(0));
    EXPECT_TRUE(isSupportedCodePage(1252));
    EXPECT_TRUE(isSupportedCodePage(65001));
    EXPECT_FALSE(isSupportedCodePage(850));
}

// Each pair must map both ways, and a unit already in the wanted case must map to itself. U+00FF
// and U+0178 lie far apart, so one fixed distance between the cases would not do for every pair.
TEST(TextConvert, CaseMappingOfUnits)
{
    const struct
    {
        char16_t upper;
        char16_t lower;
    } pairs[] = {
        {u'A', u'a'}, {u'Z', u'z'}, {u'\u00C9', u'\u00E9'}, {u'\u0178', u'\u00FF'}, {u'\u0160', u'\u0161'},
        {u'\u0100', u'\u0101'}, {u'\u0391', u'\u03B1'}, {u'\u0410', u'\u0430'}, {u'\uFF21', u'\uFF41'},
    };
    for (const auto& p : pairs) {
        EXPECT_EQ(toLowerUnit(p.upper), p.lower) << int(p.upper);
        EXPECT_EQ(toUpperUnit(p.lower), p.upper) << int(p.lower);
        EXPECT_EQ(toLowerUnit(p.lower), p.lower);
        EXPECT_EQ(toUpperUnit(p.upper), p.upper);
    }
    // Characters without a one-unit mapping that maps back stay.
    for (char16_t unit : {u'1', u'-', u'\u00DF', u'\u00B5', u'\u0131', u'\u4E2D', u'\xD800'}) {
        // The sharp s U+00DF has SS as its full upper form, which is two units. The micro sign
        // U+00B5 has the Greek capital mu, whose lower form is U+03BC instead, and the dotless i
        // U+0131 has I, which goes back to i.
        EXPECT_EQ(toLowerUnit(unit), unit) << int(unit);
        EXPECT_EQ(toUpperUnit(unit), unit) << int(unit);
    }
}

TEST(TextConvert, CaseMappingOfSystemBytes)
{
    // The byte results agree with going through units: FF widens to U+00FF, whose upper form
    // U+0178 narrows to 9F.
    EXPECT_EQ(toLowerSystemChar('\xC9'), '\xE9');
    EXPECT_EQ(toUpperSystemChar('\xE9'), '\xC9');
    EXPECT_EQ(toUpperSystemChar('\xFF'), '\x9F'); // y with diaeresis: U+0178 is 0x9F
    EXPECT_EQ(toUpperSystemChar('\x9A'), '\x8A'); // s with caron
    EXPECT_EQ(toLowerSystemChar('\x8C'), '\x9C'); // ligature OE
    EXPECT_EQ(toUpperSystemChar('\xB5'), '\xB5'); // micro sign: no 8-bit upper form
    EXPECT_EQ(toUpperSystemChar('\xDF'), '\xDF');
}

TEST(TextConvert, ClassifiesUnits)
{
    for (char16_t unit : {u'a', u'Z', u'\u00E9', u'\u03B1', u'\u0416', u'\u4E2D', u'\u00AA'})
        EXPECT_TRUE(isLetterUnit(unit)) << int(unit);
    // U+00D7, the multiplication sign, sits among the accented Latin letters, so a plain range
    // test over them would let it through.
    for (char16_t unit : {u'1', u'-', u' ', u'\u00D7', u'\u2013', u'\u0301'})
        EXPECT_FALSE(isLetterUnit(unit)) << int(unit);
    for (char16_t unit : {u' ', u'\t', u'\n', u'\u00A0', u'\u2003', u'\u3000', u'\u2029'})
        EXPECT_TRUE(isWhiteSpaceUnit(unit)) << int(unit);
    for (char16_t unit : {u'a', u'\u200B', u'\uFEFF', u'0'})
        EXPECT_FALSE(isWhiteSpaceUnit(unit)) << int(unit);
    EXPECT_TRUE(isDigitUnit(u'7'));
    EXPECT_FALSE(isDigitUnit(u'\u0663'));
}

// The places in a text where a cut leaves every character whole, and the count of characters, as
// a list of its characters shows them; a mark after a line break, or at the start, begins a
// character of its own. Regional indicators pair into flags from the first of a run on: an odd
// one left over is a character of its own.
TEST(TextConvert, CutsSplitOnlyBetweenCharacters)
{
    // Each inner list is one text taken apart into the characters expected of it. The woman,
    // joiner and laptop of the second list are five units that must stay together. In the last
    // list the lone indicator before the letter a must not pair with the flag after it.
    const std::vector<std::u16string> texts[] = {
        {u"a", u"e\u0301", u"\u304B\u3099", u"n\u0303\u0301", u"\u0416", u"\u65E5", u"\u672C"},
        {u"\U0001F3B8", u"\U0001F44D\U0001F3FD", u"\u2764\uFE0F", u"\U0001F469\u200D\U0001F4BB", u"x"},
        {u"\u0301", u"\n", u"\u0301", u"a\u0308", u"\r", u"\u0915\u093F"},
        {u"\U0001F1E9\U0001F1EA", u"\U0001F1EB\U0001F1F7", u"\U0001F1EF", u"a", u"\U0001F1EE\U0001F1F9", u"\n",
         u"\U0001F1EC\U0001F1E7", u"\U0001F1FA"},
    };
    for (const std::vector<std::u16string>& characters : texts) {
        std::u16string text;
        std::vector<size_t> bounds = {0};
        for (const std::u16string& character : characters) {
            text += character;
            bounds.push_back(text.size());
        }
        EXPECT_EQ(countCharacters16(text.data(), text.size()), characters.size());
        for (size_t at = 0; at <= text.size(); ++at) {
            const bool bound = std::find(bounds.begin(), bounds.end(), at) != bounds.end();
            EXPECT_EQ(splitsCharacter16(text.data(), text.size(), at), !bound) << at;
            // The first bound at or after this place, which always exists because the text's
            // length is the last bound. In the first list the bounds begin 0, 1, 3: at place 2 the
            // search forward gives 3 and the search back gives 1.
            const auto after = std::lower_bound(bounds.begin(), bounds.end(), at);
            EXPECT_EQ(characterBound16(text.data(), text.size(), at, true), *after) << at;
            EXPECT_EQ(characterBound16(text.data(), text.size(), at), bound ? at : *(after - 1)) << at;
        }
    }
}

// A run of regional indicators is as many flags as it has pairs, and one more character for an
// odd one left over, wherever the run stands; the count agrees with the cuts at every place.
TEST(TextConvert, RunsOfRegionalIndicatorsCountAsTheirFlags)
{
    const std::u16string indicator = u"\U0001F1E9";
    for (const std::u16string before : {u"", u"x", u"\n", u"\U0001F44D\U0001F3FD"}) {
        const size_t charactersBefore = before.empty() ? 0 : 1;
        for (size_t indicators = 0; indicators <= 9; ++indicators) {
            std::u16string text = before;
            for (size_t i = 0; i < indicators; ++i)
                text += indicator;
            text += u"a";
            SCOPED_TRACE(testing::Message() << charactersBefore << " before, " << indicators << " indicators");
            // Rounding up gives an odd indicator its own character: 9 indicators make 5, and with
            // a prefix and the closing letter the text has 7.
            const size_t expected = charactersBefore + (indicators + 1) / 2 + 1;
            EXPECT_EQ(countCharacters16(text.data(), text.size()), expected);
            size_t places = 1;
            for (size_t at = 1; at < text.size(); ++at)
                places += splitsCharacter16(text.data(), text.size(), at) ? 0 : 1;
            EXPECT_EQ(places, expected);
        }
    }
    EXPECT_EQ(countCharacters16(nullptr, 4), 0u);
    EXPECT_EQ(countCharacters16(u"ab", 0), 0u);
}

TEST(TextConvert, FoldsToPrecomposedCharacters)
{
    // The third case folds three units into one: U+0061 with U+0308 gives U+00E4, and that with
    // U+0304 gives U+01DF, so the result of one step must be the base of the next.
    const struct
    {
        std::u16string in;
        std::u16string out;
    } cases[] = {
        {u"e\u0301", u"\u00E9"},
        {u"A\u030A", u"\u00C5"},
        {u"a\u0308\u0304", u"\u01DF"}, // two marks in turn
        {u"x\u0301", u"x\u0301"},      // no precomposed form
        {u"\u00E9", u"\u00E9"},
        {u"Cafe\u0301!", u"Caf\u00E9!"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        const int32_t n = foldPrecomposed(c.in.data(), int32_t(c.in.size()), nullptr, 0);
        std::u16string out(size_t(n), u'\0');
        if (n > 0) {
            ASSERT_EQ(foldPrecomposed(c.in.data(), int32_t(c.in.size()), out.data(), n), n);
        }
        EXPECT_EQ(out, c.out);
    }
    char16_t tooSmall[1];
    EXPECT_EQ(foldPrecomposed(u"ab", 2, tooSmall, 1), 0);
}

} // namespace
// Tries the characters just outside each digit range, such as the slash before 0 and the colon
// after 9, and the fullwidth zero U+FF10. Character 0 answers -1, so it cannot be taken for the
// digit 0, whose value is 0.
TEST(TextConvert, HexDigitsHaveTheirValuesAndEverythingElseMinusOne)
{
    const std::pair<char32_t, int32_t> cases[] = {{U'0', 0},  {U'9', 9},  {U'A', 10}, {U'F', 15}, {U'a', 10},
                                                  {U'f', 15}, {U'G', -1}, {U'g', -1}, {U'/', -1}, {U':', -1},
                                                  {U'@', -1}, {U'`', -1}, {0xFF10, -1}, {0, -1}};
    for (const auto& [c, value] : cases)
        EXPECT_EQ(hexDigitValue(c), value) << uint32_t(c);
}

} // namespace vorn
