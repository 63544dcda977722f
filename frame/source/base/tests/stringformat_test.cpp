// Tests of string formatting, number reading, copying out, variants and concatenation.
#include "base/fstring.h"

#include "base/fuid.h"
#include "base/tests/stringtesting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vorn {
namespace {

using testing::is16;
using testing::is8;

TEST(StringFormat, Printf8)
{
    // Starts wide to show that printf8 replaces the old text and also turns the string into an
    // 8-bit one; printf16 below does the reverse.
    String s(u"wide before");
    EXPECT_TRUE(is8(s.printf8("%d-%s-%c|%5.2f|%-3s|", 42, "x", 'y', 3.14159, "ab"), "42-x-y| 3.14|ab |"));
    // The I64 size prefix is no part of standard C, so it needs support of its own, here at both
    // ends of the 64-bit range.
    EXPECT_TRUE(is8(s.printf8("%I64d %I64u %%", static_cast<long long>(INT64_MIN), 18446744073709551615ull),
                    "-9223372036854775808 18446744073709551615 %"));
    // Output is cut at 4095 characters. The 1 is right-aligned in 5000 columns and falls away,
    // leaving only spaces.
    EXPECT_TRUE(is8(s.printf8("%5000d", 1), std::string(4095, ' ')));
    EXPECT_TRUE(is8(s.printf8(nullptr), ""));
}

TEST(StringFormat, Printf16)
{
    String s("narrow before");
    // In a wide format %s and %c take 16-bit text, while %S and %C take 8-bit text, which is
    // converted: the byte E9 comes out as U+00E9.
    EXPECT_TRUE(is16(s.printf16(u"%d %s %S %c %C|%5.2f|%-4s|%4s|", 42, u"\u4E2D", "caf\xE9", u'\u00FC', 'x', 2.5,
                                u"ab", u"cd"),
                     u"42 \u4E2D caf\u00E9 \u00FC x| 2.50|ab  |  cd|"));
    // Each * takes its width from the arguments: 4 and 7 give three spaces and a 7, then 3 and 8
    // give an 8 padded on the right.
    EXPECT_TRUE(is16(s.printf16(u"%I64d|%I64u|%x|%X|%05d|%*d|%-*d|%%", static_cast<long long>(-5),
                                static_cast<unsigned long long>(1) << 40, 255u, 255u, 42, 4, 7, 3, 8),
                     u"-5|1099511627776|ff|FF|00042|   7|8  |%"));
    // The prefixes h and l fix the width of the text argument, whatever the width of the format.
    EXPECT_TRUE(is16(s.printf16(u"%.2s|%hs|%ls|%lld|%zu", u"abc", "narrow", u"wide", -7ll, size_t(9)),
                     u"ab|narrow|wide|-7|9"));
    EXPECT_TRUE(is16(s.printf16(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)"));
    EXPECT_TRUE(is16(s.printf16(u"%5000d", 1), std::u16string(4095, u' ')));
    // A lone percent sign at the end is dropped.
    EXPECT_TRUE(is16(s.printf16(u"100%"), u"100"));
}

TEST(StringFormat, FromInt64KeepsTheWidth)
{
    // An empty string has a width too: String("") is 8-bit and a default String is wide, and the
    // number is written in that width.
    String s("");
    EXPECT_TRUE(is8(s.fromInt64(-1234567890123ll), "-1234567890123"));
    String w;
    EXPECT_TRUE(is16(w.fromInt64(INT64_MAX), u"9223372036854775807"));
}

// The value is rounded to six decimals and trailing zeros are removed, except for one after the
// point: 0.1234567 gives 0.123457 and 2.0 keeps its 0.
TEST(StringFormat, FromDoubleKeepsOneDecimal)
{
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        {1.5, "1.5"}, {2.0, "2.0"}, {0.000001, "0.000001"}, {-0.25, "-0.25"}, {100.0, "100.0"}, {0.1234567, "0.123457"},
    };
    for (const auto& c : cases) {
        String s("");
        EXPECT_TRUE(is8(s.fromDouble(c.value), c.text)) << c.value;
        String w;
        ASSERT_TRUE(w.isWide());
        w.fromDouble(c.value);
        EXPECT_TRUE(w.isWide());
        // compare accepts operands of different widths, so the 8-bit expectation serves for the
        // wide string as well.
        EXPECT_EQ(w.compare(ConstString(c.text)), 0) << c.value;
    }
}

TEST(StringFormat, FromVariant)
{
    FVariant v;
    String s;
    v.setInt(-3);
    EXPECT_TRUE(s.fromVariant(v));
    // The numbers are checked with compare, which leaves the width open; for text the string has
    // to take on the variant's own width.
    EXPECT_EQ(s.compare(ConstString("-3")), 0);
    v.setFloat(0.5);
    EXPECT_TRUE(s.fromVariant(v));
    EXPECT_EQ(s.compare(ConstString("0.5")), 0);
    v.setString8("eight");
    EXPECT_TRUE(s.fromVariant(v));
    EXPECT_TRUE(is8(s, "eight"));
    v.setString16(u"sixteen");
    EXPECT_TRUE(s.fromVariant(v));
    EXPECT_TRUE(is16(s, u"sixteen"));
    v.empty();
    // An empty variant gives false and also clears the string, which still held the previous text.
    EXPECT_FALSE(s.fromVariant(v));
    EXPECT_TRUE(s.isEmpty());
    v.setString8("built");
    const String built(v);
    EXPECT_TRUE(is8(built, "built"));
}

// A missing number counts as 0, and the result is the next number or the minimum, whichever is
// larger: "Audio" with minimum 5 gives 5, "Audio 9" with minimum 3 gives 10. The width pads with
// zeros, so 09 becomes 10 and an absent number 01. The separator goes in only between text and
// number, so "7" becomes "8" and an empty text "001"; a separator of 0 adds none.
TEST(StringFormat, IncrementTrailingNumber)
{
    const struct
    {
        const char* text;
        uint32_t width;
        char16_t separator;
        int64_t minimum;
        const char* result;
    } cases[] = {
        {"Audio", 0, u' ', 0, "Audio 1"},   {"Audio 1", 0, u' ', 0, "Audio 2"}, {"Take-09", 2, u'-', 0, "Take-10"},
        {"Take", 2, u'-', 0, "Take-01"},    {"Audio", 0, u' ', 5, "Audio 5"},   {"Audio 9", 0, u' ', 3, "Audio 10"},
        {"x9", 0, 0, 0, "x10"},             {"7", 0, u' ', 0, "8"},             {"", 3, u' ', 0, "001"},
        {"Take 099", 0, u'-', 0, "Take -100"}, // the separator was not there: it is added
    };
    for (const auto& c : cases) {
        String s(c.text);
        EXPECT_TRUE(s.incrementTrailingNumber(c.width, c.separator, c.minimum)) << c.text;
        EXPECT_TRUE(is8(s, c.result)) << c.text;
    }
    String wide(u"Spur\u00E9 3");
    EXPECT_TRUE(wide.incrementTrailingNumber());
    EXPECT_TRUE(is16(wide, u"Spur\u00E9 4"));
    String unicodeSeparator("Take");
    EXPECT_TRUE(unicodeSeparator.incrementTrailingNumber(0, u'\u2192')); // no 8-bit form: widens
    EXPECT_TRUE(is16(unicodeSeparator, u"Take\u21921"));
    String tooWide("Take");
    // A width of 33 is refused, and the text stays as it was.
    EXPECT_FALSE(tooWide.incrementTrailingNumber(33));
    EXPECT_TRUE(is8(tooWide, "Take"));
}

TEST(StringScan, Integers)
{
    int64_t value = 99;
    EXPECT_TRUE(ConstString("abc -42x").scanInt64(value));
    EXPECT_EQ(value, -42);
    // Reset to a value that the text does not hold, to show that a failed scan leaves its output
    // alone.
    value = 99;
    // The last argument turns off the search for a number further on, so the scan has to succeed
    // at the index itself; index 4 below is where -42 begins.
    EXPECT_FALSE(ConstString("abc -42x").scanInt64(value, 0, false));
    EXPECT_EQ(value, 99);
    EXPECT_TRUE(ConstString("abc -42x").scanInt64(value, 4, false));
    EXPECT_EQ(value, -42);
    // Leading white space and a plus sign belong to the number, so they pass without the search
    // too.
    EXPECT_TRUE(ConstString("  +7").scanInt64(value, 0, false));
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(ConstString("abc").scanInt64(value));
    // An index equal to the length leaves nothing to read and is refused, as a negative one is.
    EXPECT_FALSE(ConstString("12").scanInt64(value, 2));
    EXPECT_FALSE(ConstString("12").scanInt64(value, -1));
    EXPECT_FALSE(ConstString("").scanInt64(value));
    EXPECT_FALSE(ConstString().scanInt64(value));
    EXPECT_TRUE(ConstString(u"\u4E2D 123").scanInt64(value));
    EXPECT_EQ(value, 123);

    uint64_t unsignedValue = 0;
    EXPECT_TRUE(ConstString("18446744073709551615").scanUInt64(unsignedValue));
    EXPECT_EQ(unsignedValue, UINT64_MAX);
    int32_t low = 0;
    EXPECT_TRUE(ConstString("4294967297").scanInt32(low)); // 2^32 + 1 keeps its low 32 bits
    EXPECT_EQ(low, 1);
    uint32_t lowUnsigned = 0;
    EXPECT_TRUE(ConstString("x 4294967295").scanUInt32(lowUnsigned));
    EXPECT_EQ(lowUnsigned, 4294967295u);
    uint8_t byte = 0;
    // The letters zz are no hex digits and are skipped; 1ff is 511, of which the low 8 bits, FF,
    // are kept.
    EXPECT_TRUE(ConstString("zz 1ff").scanHexByte(byte));
    EXPECT_EQ(byte, 0xFF);
    EXPECT_TRUE(ConstString("7f").scanHexByte(byte, 0, false));
    EXPECT_EQ(byte, 0x7F);
}

TEST(StringScan, FloatsAcceptADecimalComma)
{
    double value = 0;
    EXPECT_TRUE(ConstString("x 3,5").scanFloat(value));
    EXPECT_DOUBLE_EQ(value, 3.5);
    value = -1;
    // Without the search the x at index 0 ends the scan, so value keeps its -1.
    EXPECT_FALSE(ConstString("x 3,5").scanFloat(value, 0, false));
    EXPECT_DOUBLE_EQ(value, -1);
    EXPECT_TRUE(ConstString(u"-0.25").scanFloat(value, 0, false));
    EXPECT_DOUBLE_EQ(value, -0.25);
    // Index 4 is just past the semicolon, so the second number is read.
    EXPECT_TRUE(ConstString("1,5;2,5").scanFloat(value, 4));
    EXPECT_DOUBLE_EQ(value, 2.5);
    EXPECT_FALSE(ConstString("none").scanFloat(value));
}

// Texts at the edges of the C library's decimal readers: white space, signs, leading zeros,
// the 19th and 20th digit, the ends of both 64-bit ranges and beyond them, and the superscript
// digits of the system code page, which are no digits to them.
const char* const kIntegerTexts[] = {
    "42", "  \t\n\v\f\r-7", "+0", "-0", "00012", "12x", "0x1A", "+-3", "- 3", "-", "", "x1",
    "1234567890123456789", "12345678901234567890", "9223372036854775807", "9223372036854775808",
    "-9223372036854775808", "-9223372036854775809", "18446744073709551615", "18446744073709551616",
    "-18446744073709551615", "-18446744073709551616", "99999999999999999999999", "-99999999999999999999999",
    "-1", "\xb2", "7\xb3", "-\xb9",
};

// Copies each char into one 16-bit unit without any code page conversion, which gives the same
// characters for 7-bit text.
std::u16string widenedAscii(const char* text)
{
    std::u16string wide;
    for (const char* c = text; *c; ++c)
        wide.push_back(char16_t(*c));
    return wide;
}

TEST(StringScan, IntegersReadAsTheCLibraryReadsThem)
{
    for (const char* text : kIntegerTexts) {
        char* end = nullptr;
        // strtoll stops at the ends of its range, so 9223372036854775808 reads as INT64_MAX. It
        // leaves end at text when it finds no number, which is how a miss is told from a real 0.
        const long long expected = std::strtoll(text, &end, 10);
        const bool found = end != text;
        char* unsignedEnd = nullptr;
        // strtoull accepts a minus sign and negates in 64 bits: "-1" reads as
        // 18446744073709551615, and scanUInt64 has to agree.
        const unsigned long long expectedUnsigned = std::strtoull(text, &unsignedEnd, 10);
        const std::u16string wide = widenedAscii(text);
        // The 8-bit and 16-bit forms have to give the same answers.
        for (const ConstString& view : {ConstString(text), ConstString(wide.c_str())}) {
            int64_t value = 77;
            EXPECT_EQ(view.scanInt64(value, 0, false), found && *text) << text;
            EXPECT_EQ(value, found && *text ? expected : 77) << text;
            uint64_t unsignedValue = 77;
            EXPECT_EQ(view.scanUInt64(unsignedValue, 0, false), unsignedEnd != text && *text) << text;
            EXPECT_EQ(unsignedValue, unsignedEnd != text && *text ? expectedUnsigned : 77u) << text;
        }
    }
}

TEST(StringScan, FloatsReadAsTheCLibraryReadsThem)
{
    const char* const texts[] = {
        "3.25", " \t-0", "-0.0", "+1e10", "1e400", "-1e400", "1e-400", "4.9e-324", "2.2250738585072011e-308",
        "0x1p3", "-0X1.8p1", "inf", "-Infinity", "nan", "-nan", ".5", "-.5", ".", "-.", "1.e5", "1e+", "1e-", "12abc",
        "+.e1", "123456789012345678901234567890", "0.1", "9007199254740993", "-", "+-1", "1-2", "00.0100",
        "1.7976931348623157e308", "1.7976931348623159e308", "e5", "nan(123)", "-nan(0x7ff)",
    };
    for (const char* text : texts) {
        char* end = nullptr;
        // strtod also reads hex floats, infinities and NaN, turns 1e400 into infinity, and stops
        // before an incomplete exponent, so "1e+" reads as 1.
        const double expected = std::strtod(text, &end);
        const bool found = end != text;
        const std::u16string wide = widenedAscii(text);
        for (const ConstString& view : {ConstString(text), ConstString(wide.c_str())}) {
            double value = 77.0;
            EXPECT_EQ(view.scanFloat(value, 0, false), found) << text;
            // After a miss the output has to keep the 77 it started with.
            const double shown = found ? expected : 77.0;
            // Bit for bit, so that the sign of zero and NaN count too.
            EXPECT_EQ(std::memcmp(&value, &shown, sizeof value), 0) << text << ": " << value << " against " << shown;
        }
    }
}

// A number followed by more text, and texts where the number starts later: each scan from every
// index, with and without skipping, reads what strtod reads at the first position where strtod
// finds a number (at the index only, without skipping).
TEST(StringScan, FloatsFollowedByTextReadAsTheCLibraryReadsThem)
{
    const char* const texts[] = {
        "1.5e3x", "2.5 3.5", "1e5e5", "1.2.3", "-1e-5-2", "7e+", "3.", "5e-x", "1.5E+2+3", "+.5.5", "8-9",
        "x-2.5e1y", "ab 0.125", "  -.75e1 rest", "1e400 more", "0x1p4y", "inf5", "-nan!", "4.9e-324e",
        "12345678901234567890.5x", "..5", "-", "e-1",
    };
    for (const char* text : texts) {
        const int32_t length = int32_t(std::strlen(text));
        const std::u16string wide = widenedAscii(text);
        for (int32_t index = 0; index < length; ++index) {
            for (const bool skip : {false, true}) {
                bool found = false;
                double expected = 0;
                // Builds the expectation by trying strtod at one position after another; without
                // skipping only the index itself is tried. For "x-2.5e1y" from index 0, position 0
                // fails and position 1 gives -25, so only the skipping scan finds it. An index
                // inside a number counts as a start of its own: "1.2.3" from 1 reads .2.
                for (int32_t at = index; at < length && !found && (skip || at == index); ++at) {
                    char* end = nullptr;
                    expected = std::strtod(text + at, &end);
                    found = end != text + at;
                }
                for (const ConstString& view : {ConstString(text), ConstString(wide.c_str())}) {
                    double value = 77.0;
                    EXPECT_EQ(view.scanFloat(value, index, skip), found) << text << " at " << index;
                    const double shown = found ? expected : 77.0;
                    EXPECT_EQ(std::memcmp(&value, &shown, sizeof value), 0)
                        << text << " at " << index << ": " << value << " against " << shown;
                }
            }
        }
    }
}

// The length given is the whole text's: the number at its start reads to its last digit, as strtod
// reads it, also before a long tail.
TEST(StringScan, ParseDoubleOfAGivenLengthReadsAsTheCLibraryReads)
{
    // The space ends the number in front of it, and the 5000 characters after it must not change
    // what is read.
    const std::string tail = " " + std::string(5000, 'x');
    const std::string texts[] = {
        "3.25", "-0", " \t+1e10", "1e400", "4.9e-324", "0x1p3", "-Infinity", "nan(123)", ".5", ".", "12abc", "",
        "x1", "0.1" + tail, "-2.5e-3" + tail, "123456789012345678901234567890" + tail, "1e" + tail, tail,
    };
    for (const std::string& text : texts) {
        char* end = nullptr;
        const double expected = std::strtod(text.c_str(), &end);
        const bool found = end != text.c_str();
        double value = 77.0;
        // The length leaves out the terminating zero.
        EXPECT_EQ(parseDouble(text.c_str(), int32_t(text.size()), value), found) << text.substr(0, 40);
        // Unlike scanFloat, parseDouble overwrites its output when it finds no number: the 77 has
        // to become 0.
        const double shown = found ? expected : 0.0;
        EXPECT_EQ(std::memcmp(&value, &shown, sizeof value), 0) << text.substr(0, 40) << ": " << value;
    }
}

TEST(StringScan, ReadingLeavesTheTextAsItWas)
{
    // Reading the comma as a decimal point must not write a point into the string.
    String comma("x 3,5");
    double value = 0;
    EXPECT_TRUE(comma.scanFloat(value));
    EXPECT_DOUBLE_EQ(value, 3.5);
    EXPECT_TRUE(is8(comma, "x 3,5"));
    String wide(u"-12 and more");
    int64_t number = 0;
    EXPECT_TRUE(wide.scanInt64(number));
    EXPECT_EQ(number, -12);
    EXPECT_TRUE(is16(wide, u"-12 and more"));
}

TEST(StringFormat, FromInt64WritesEveryDigitInBothWidths)
{
    // Covers zero, the step from one digit to two, and INT64_MIN, whose magnitude does not fit
    // into a positive int64_t.
    const int64_t values[] = {0, 7, -7, 10, -10, 1234567890123, INT64_MAX, INT64_MIN};
    for (const int64_t value : values) {
        const std::string digits = std::to_string(value);
        String narrow("previous text");
        EXPECT_TRUE(is8(narrow.fromInt64(value), digits)) << digits;
        String wide(u"previous text");
        // The digits and the sign are 7-bit characters, so copying them one by one gives the wide
        // form.
        EXPECT_TRUE(is16(wide.fromInt64(value), std::u16string(digits.begin(), digits.end()))) << digits;
    }
}

TEST(StringValues, ToVariantStoresNotOwnedText)
{
    FVariant v;
    ConstString("abc").toVariant(v);
    // The whole type is compared, so this also shows that the kOwner flag is not set.
    EXPECT_EQ(v.getType(), FVariant::kString8);
    EXPECT_STREQ(v.getString8(), "abc");
    ConstString(u"abc").toVariant(v);
    EXPECT_EQ(v.getType(), FVariant::kString16);
    // A string without a buffer still yields a readable empty text here, while bufferToVariant
    // below passes on the null pointer itself.
    ConstString().toVariant(v);
    ASSERT_NE(v.getString8(), nullptr);
    EXPECT_EQ(v.getString8()[0], 0);
    ConstString().bufferToVariant(v);
    EXPECT_EQ(v.getString8(), nullptr);
}

TEST(StringValues, PassToVariantHandsOverTheText)
{
    FVariant v;
    String s("abc");
    s.passToVariant(v);
    EXPECT_EQ(v.getType(), FVariant::kString8 | FVariant::kOwner);
    EXPECT_STREQ(v.getString8(), "abc");
    // The text has moved to the variant, as kOwner shows; s is empty afterwards but keeps its
    // width, and so does w below.
    EXPECT_TRUE(is8(s, ""));
    String w(u"\u4E2D");
    // The variant still owns "abc" at this point, and the new text takes its place.
    w.passToVariant(v);
    EXPECT_EQ(v.getType(), FVariant::kString16 | FVariant::kOwner);
    EXPECT_EQ(v.getString16()[0], u'\u4E2D');
    EXPECT_TRUE(is16(w, u""));
    String empty;
    empty.passToVariant(v);
    // There was no text to hand over, so the variant gets a readable empty text without the kOwner
    // flag.
    EXPECT_EQ(v.getType(), FVariant::kString16);
    ASSERT_NE(v.getString16(), nullptr);
    EXPECT_EQ(v.getString16()[0], 0);
}

TEST(StringValues, Extract)
{
    const ConstString text("abcdef");
    String part;
    EXPECT_TRUE(text.extract(part, 2, 3));
    EXPECT_TRUE(is8(part, "cde"));
    // Without a count the rest of the text is taken; a count that reaches past the end, such as
    // 100, is cut to the same 2 characters.
    EXPECT_TRUE(text.extract(part, 4));
    EXPECT_TRUE(is8(part, "ef"));
    EXPECT_TRUE(text.extract(part, 4, 100));
    EXPECT_TRUE(is8(part, "ef"));
    // Index 6 is the length, so nothing is left to extract and the answer is false.
    EXPECT_FALSE(text.extract(part, 6));
    EXPECT_FALSE(ConstString("").extract(part, 0));
    // The part takes on the width of its source.
    EXPECT_TRUE(ConstString(u"\u4E2Dxy").extract(part, 0, 2));
    EXPECT_TRUE(is16(part, u"\u4E2Dx"));
    String self("abcdef");
    // Source and destination may be the same string, so the part has to be read before the old
    // text goes.
    EXPECT_TRUE(self.extract(self, 1, 3));
    EXPECT_TRUE(is8(self, "bcd"));
}

TEST(StringValues, CopyOut)
{
    char bytes[16];
    // Arguments are the start index and the count; the result counts the characters without the
    // terminating zero that follows them.
    EXPECT_EQ(ConstString("abcdef").copyTo8(bytes, 2, 3), 3);
    EXPECT_STREQ(bytes, "cde");
    EXPECT_EQ(ConstString("abcdef").copyTo8(bytes, 4), 2);
    EXPECT_STREQ(bytes, "ef");
    // Even when nothing is copied the zero is written, so the buffer never keeps the previous
    // "ef".
    EXPECT_EQ(ConstString("abc").copyTo8(bytes, 3), 0);
    EXPECT_STREQ(bytes, "");
    // U+4E2D has no 8-bit form and becomes a question mark, which still counts as one character.
    EXPECT_EQ(ConstString(u"\u00E9\u4E2D!").copyTo8(bytes), 3);
    EXPECT_STREQ(bytes, "\xE9?!");
    char16_t units[16];
    // The byte 80 becomes the euro sign, so this is a code page conversion and not a plain
    // widening.
    EXPECT_EQ(ConstString("\x80x").copyTo16(units), 2);
    EXPECT_EQ(std::u16string(units), u"\u20ACx");
    EXPECT_EQ(ConstString(u"abc").copyTo16(units, 1, 1), 1);
    EXPECT_EQ(std::u16string(units), u"b");
    EXPECT_EQ(ConstString(u"abc").copyTo16(units, -1), 0);
    EXPECT_EQ(units[0], 0);
}

TEST(StringValues, PascalStrings)
{
    // Room for the length byte and 256 bytes after it.
    uint8_t out[257];
    ConstString("abc").toPascalString(out);
    EXPECT_EQ(out[0], 3);
    // Works because a zero follows a short text; with 300 characters the last byte of out holds
    // text instead.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1)), "abc");
    const String longText(std::string(300, 'x').c_str());
    longText.toPascalString(out);
    // The length byte cannot exceed 255, so a longer text reports 255.
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[255], 'x');
    EXPECT_EQ(out[256], 'x'); // characters 0 to 255
    ConstString("").toPascalString(out);
    EXPECT_EQ(out[0], 0);
    ConstString(u"\u00E9").toPascalString(out);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 0xE9);
    String back;
    ConstString("round trip").toPascalString(out);
    // back was wide by default and becomes 8-bit, the form of a Pascal string.
    EXPECT_TRUE(is8(back.fromPascalString(out), "round trip"));
}

TEST(StringConcat, WidensWhenEitherSideIsWide)
{
    const String ab("ab");
    EXPECT_TRUE(is16(concatStrings(ab, ConstString(u"c")), u"abc"));
    EXPECT_TRUE(is8(concatStrings(ab, ConstString("c")), "abc"));
    EXPECT_TRUE(is8(concatStringText8(ab, "cd"), "abcd"));
    // The 8-bit part is converted to fit the wide one: the byte E9 becomes U+00E9.
    EXPECT_TRUE(is16(concatStringText8(ConstString(u"x"), "\xE9"), u"x\u00E9"));
    EXPECT_TRUE(is8(ab + "!", "ab!"));
    EXPECT_TRUE(is16(ab + ConstString(u"\u4E2D"), u"ab\u4E2D"));
    // The operators build a new string, so the left operand is still 8-bit and unchanged.
    EXPECT_TRUE(is8(ab, "ab"));
}

} // namespace
} // namespace vorn
