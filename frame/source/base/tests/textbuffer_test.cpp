// Tests of FixedString16 and the bounded copies: capacity limits, terminators, numbers.
#include "base/textbuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vorn {
namespace {

// FixedString16 works in an array that the caller supplies, and its capacity counts the
// terminator's slot. Most tests fill such an array with marker letters, run one operation and
// compare the raw units, so that cut text, terminators and untouched slots all show. This helper
// copies by count and does not stop at a zero, which makes the slots behind a terminator visible.
// The last tests print numbers into the array and scan them back out of text.
std::u16string text16(const char16_t* buffer, int32_t count)
{
    return std::u16string(buffer, buffer + count);
}

TEST(FixedString16, AssignCutsToCapacityAndTerminatesTheLastSlot)
{
    char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
    FixedString16 text(buffer, 4);
    text.assign(u"abcdef");
    EXPECT_EQ(text16(buffer, 4), std::u16string(u"abc\0", 4));
    EXPECT_EQ(text.getLength(), 3);
}

TEST(FixedString16, AssignWithACountCopiesOnlyThatMany)
{
    char16_t buffer[8] = {u'x', u'y', u'z', u'x', u'y', u'z', 0, u'q'};
    FixedString16 text(buffer, 8);
    // With a count, no terminator follows the copied units: only slot 0 changes, and the last
    // slot, which held q, is set to zero.
    text.assign(u"ab", 1);
    EXPECT_EQ(text16(buffer, 8), std::u16string(u"ayzxyz\0\0", 8));
    // Without a count the terminator is copied too, so slot 2 becomes zero while slot 3 keeps its
    // old x.
    text.assign(u"ab");
    EXPECT_EQ(text16(buffer, 4), std::u16string(u"ab\0x", 4));
    text.assign(nullptr);
    EXPECT_EQ(text.getLength(), 2);
}

TEST(FixedString16, LengthIsBoundedByTheCapacity)
{
    char16_t full[3] = {u'a', u'b', u'c'};
    EXPECT_EQ(fixedLength16(full, 3), 3);
    EXPECT_EQ(fixedLength16(full, 2), 2);
    EXPECT_EQ(fixedLength16(full, 0), 0);
    // A negative capacity means no bound, so the text must be terminated.
    EXPECT_EQ(fixedLength16(u"abcdef", -1), 6);
    EXPECT_EQ(fixedLength16(nullptr, 5), 0);
}

TEST(FixedString16, AppendFillsUpToTheCapacity)
{
    char16_t buffer[6] = {};
    FixedString16 text(buffer, 6);
    text.assign(u"ab");
    text.append(u"cd");
    EXPECT_EQ(text16(buffer, 5), std::u16string(u"abcd\0", 5));
    // Four units are in use and one slot is kept for the terminator, so only the e fits.
    text.append(u"efgh");
    EXPECT_EQ(text16(buffer, 6), std::u16string(u"abcde\0", 6));
    text.append(u"z");
    EXPECT_EQ(text16(buffer, 6), std::u16string(u"abcde\0", 6));

    // An unterminated array of full length takes nothing more and is terminated.
    char16_t unterminated[3] = {u'a', u'b', u'c'};
    // The terminator replaces the c, so an array that is full without one loses its last unit.
    FixedString16(unterminated, 3).append(u"d");
    EXPECT_EQ(text16(unterminated, 3), std::u16string(u"ab\0", 3));
}

TEST(FixedString16, CopiesIntoSmallerArraysTerminateThem)
{
    char16_t source[8] = {};
    FixedString16 text(source, 8);
    text.assign(u"abcdefg");
    char16_t small[4] = {u'x', u'x', u'x', u'x'};
    text.copyTo(small, 4);
    EXPECT_EQ(text16(small, 4), std::u16string(u"abc\0", 4));
    char narrow[5];
    std::memset(narrow, 'x', sizeof(narrow));
    text.toAscii(narrow, 5);
    EXPECT_EQ(std::string(narrow, 5), std::string("abcd\0", 5));
    // A null target or a capacity of 0 writes nothing, so small still begins with a.
    text.copyTo(nullptr, 4);
    text.copyTo(small, 0);
    EXPECT_EQ(small[0], u'a');
}

TEST(FixedString16, ConversionsSignExtendAndKeepTheLowByte)
{
    char16_t buffer[4] = {};
    FixedString16 text(buffer, 4);
    // The literal is split because a hex escape takes every hex digit that follows and would
    // swallow the A.
    text.fromAscii("\xE9" "A");
    EXPECT_EQ(buffer[0], char16_t(0xFFE9));
    EXPECT_EQ(buffer[1], u'A');
    EXPECT_EQ(buffer[2], 0);

    // Narrowing drops the high byte: 0x0141 becomes 0x41, and 0xFFE9 becomes 0xE9, the byte that
    // fromAscii() had sign-extended.
    buffer[0] = char16_t(0x0141);
    buffer[1] = char16_t(0xFFE9);
    char narrow[4];
    text.toAscii(narrow, 4);
    EXPECT_EQ(narrow[0], '\x41');
    EXPECT_EQ(narrow[1], '\xE9');

    char16_t wide[3];
    fixedWiden(wide, 3, "abc");
    EXPECT_EQ(text16(wide, 3), std::u16string(u"ab\0", 3));
    char bytes[2];
    fixedNarrow(bytes, 2, u"xyz");
    EXPECT_EQ(std::string(bytes, 2), std::string("x\0", 2));
}

TEST(FixedString16, PrintsNumbersWithinTheCapacity)
{
    char16_t buffer[16];
    FixedString16 text(buffer, 16);
    text.printFloat(2.5, 2);
    EXPECT_EQ(std::u16string(buffer), u"2.50");
    text.printInt(-7);
    EXPECT_EQ(std::u16string(buffer), u"-7");
    // A negative precision gives the six decimals that printf uses by default.
    text.printFloat(1.0 / 3.0, -1);
    EXPECT_EQ(std::u16string(buffer), u"0.333333");
    // The full number has 20 characters; 15 fit in 16 slots, so the sign and the first 14 digits
    // remain.
    text.printInt(INT64_MIN);
    EXPECT_EQ(std::u16string(buffer), u"-92233720368547");
    text.printFloat(1e300, 1000000);
    EXPECT_EQ(fixedLength16(buffer, 16), 15);
    EXPECT_EQ(buffer[0], u'1');

    char16_t tiny[1] = {u'x'};
    FixedString16(tiny, 1).printInt(5);
    EXPECT_EQ(tiny[0], 0);
}

TEST(FixedString16, ScansOneNumberAndRefusesOverflow)
{
    struct Case
    {
        const char16_t* text;
        bool ok;
        int64_t value;
    } ints[] = {
        {u"42", true, 42},
        {u"  -17 apples", true, -17},
        {u"9223372036854775807", true, INT64_MAX},
        {u"9223372036854775808", false, 0},
        {u"-99999999999999999999", false, 0},
        {u"abc", false, 0},
        {u"", false, 0},
        {u"\u0661", false, 0},
    };
    for (const Case& c : ints) {
        char16_t buffer[32];
        FixedString16 text(buffer, 32);
        text.assign(c.text);
        // A marker value shows that a refused scan leaves the caller's variable alone.
        int64_t value = 1234;
        EXPECT_EQ(text.scanInt(value), c.ok) << std::string(c.text, c.text + fixedLength16(c.text, -1));
        EXPECT_EQ(value, c.ok ? c.value : 1234);
    }

    char16_t buffer[32];
    FixedString16 text(buffer, 32);
    double value = 0;
    // Leading spaces are skipped and the scan stops at the x, so 2.75e2 is read as 275.
    text.assign(u" 2.75e2x");
    EXPECT_TRUE(text.scanFloat(value));
    EXPECT_DOUBLE_EQ(value, 275.0);
    text.assign(u"1e999");
    value = 3;
    EXPECT_FALSE(text.scanFloat(value));
    EXPECT_EQ(value, 3);
    text.assign(u"x1");
    EXPECT_FALSE(text.scanFloat(value));
}

} // namespace
} // namespace vorn
