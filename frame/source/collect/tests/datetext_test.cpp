// Tests of the date and time texts: English formats and the reader's accepted and refused forms.
#include "collect/datetext.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// Keeps only the low byte of each character, which is exact for the ASCII texts the formatters
// produce. Other characters come out garbled, which matters only in failure messages.
std::string narrow(const String& text)
{
    std::string out;
    for (const char16_t* p = text.text16(); *p; ++p)
        out += char(*p);
    return out;
}

TEST(DateText, FormatsShortAndLongDates)
{
    String out;
    // The arguments run day, month, year, while the text puts the month first: 14, 3, 2024 becomes
    // 3/14/2024.
    ASSERT_TRUE(formatDateText(out, 14, 3, 2024, DateTextStyle::kShort));
    EXPECT_EQ(narrow(out), "3/14/2024");
    ASSERT_TRUE(formatDateText(out, 1, 1, 1970, DateTextStyle::kLong));
    EXPECT_EQ(narrow(out), "Thursday, January 1, 1970");
    ASSERT_TRUE(formatDateText(out, 5, 6, 1601, DateTextStyle::kShort));
    EXPECT_EQ(narrow(out), "6/5/1601");

    // A marker that shows whether a refused call touches its output. The years 1600 and 10000 lie
    // just outside the accepted range, while February 30 fails although its year is fine.
    out.assign16(u"kept");
    EXPECT_FALSE(formatDateText(out, 31, 12, 1600, DateTextStyle::kShort));
    EXPECT_FALSE(formatDateText(out, 1, 1, 10000, DateTextStyle::kLong));
    EXPECT_FALSE(formatDateText(out, 30, 2, 2024, DateTextStyle::kLong));
    EXPECT_EQ(narrow(out), "kept");
}

TEST(DateText, FormatsTimesInTwelveHours)
{
    // Hours 0 and 12 are both written as 12 and differ only in AM and PM, and 13 becomes 1.
    // Minutes and seconds are padded to two digits, the hour is not.
    struct Case
    {
        int32_t h, m, s;
        const char* withoutSeconds;
        const char* withSeconds;
    } cases[] = {
        {0, 0, 0, "12:00 AM", "12:00:00 AM"},
        {12, 0, 0, "12:00 PM", "12:00:00 PM"},
        {13, 5, 9, "1:05 PM", "1:05:09 PM"},
        {23, 59, 59, "11:59 PM", "11:59:59 PM"},
        {9, 30, 0, "9:30 AM", "9:30:00 AM"},
    };
    for (const Case& c : cases) {
        String out;
        ASSERT_TRUE(formatTimeText(out, c.h, c.m, c.s, false));
        EXPECT_EQ(narrow(out), c.withoutSeconds);
        ASSERT_TRUE(formatTimeText(out, c.h, c.m, c.s, true));
        EXPECT_EQ(narrow(out), c.withSeconds);
    }
    String out;
    // Hour 24 is refused and not taken as midnight of the next day.
    EXPECT_FALSE(formatTimeText(out, 24, 0, 0, true));
    EXPECT_FALSE(formatTimeText(out, 0, -1, 0, true));
}

TEST(DateText, ReadsDatesAndTimesInTheAcceptedForms)
{
    // A part missing from the text is expected as 0, and hasDate tells a time alone from a date. A
    // leading four-digit number is read as the year, otherwise a numeric date starts with the
    // month. Two-digit years split between 29, read as 2029, and 30, read as 1930.
    struct Case
    {
        const char16_t* text;
        bool hasDate;
        int32_t day, month, year, hour, minute, second;
    } cases[] = {
        {u"3/14/2024", true, 14, 3, 2024, 0, 0, 0},
        {u" 3-14-2024 ", true, 14, 3, 2024, 0, 0, 0},
        {u"3.14.2024", true, 14, 3, 2024, 0, 0, 0},
        {u"2024-03-14", true, 14, 3, 2024, 0, 0, 0},
        {u"March 14, 2024", true, 14, 3, 2024, 0, 0, 0},
        {u"Thursday, March 14, 2024", true, 14, 3, 2024, 0, 0, 0},
        {u"14 mar 2024", true, 14, 3, 2024, 0, 0, 0},
        {u"14-Mar-2024", true, 14, 3, 2024, 0, 0, 0},
        {u"2/29/2000", true, 29, 2, 2000, 0, 0, 0},
        {u"3/14/24", true, 14, 3, 2024, 0, 0, 0},
        {u"3/14/29", true, 14, 3, 2029, 0, 0, 0},
        {u"3/14/30", true, 14, 3, 1930, 0, 0, 0},
        {u"14:30", false, 0, 0, 0, 14, 30, 0},
        {u"14:30:15", false, 0, 0, 0, 14, 30, 15},
        {u"2:30 PM", false, 0, 0, 0, 14, 30, 0},
        {u"12 AM", false, 0, 0, 0, 0, 0, 0},
        {u"12 pm", false, 0, 0, 0, 12, 0, 0},
        {u"3/14/2024 2:30:05 PM", true, 14, 3, 2024, 14, 30, 5},
        {u"14:30 3/14/2024", true, 14, 3, 2024, 14, 30, 0},
        {u"March 14, 2024 9 AM", true, 14, 3, 2024, 9, 0, 0},
    };
    for (const Case& c : cases) {
        // Fresh parts for each text, so no value can carry over from the one before.
        DateTimeParts parts;
        ASSERT_TRUE(readDateTimeText(c.text, parts)) << narrow(String(c.text));
        EXPECT_EQ(parts.hasDate, c.hasDate) << narrow(String(c.text));
        EXPECT_EQ(parts.day, c.day) << narrow(String(c.text));
        EXPECT_EQ(parts.month, c.month) << narrow(String(c.text));
        EXPECT_EQ(parts.year, c.year) << narrow(String(c.text));
        EXPECT_EQ(parts.hour, c.hour) << narrow(String(c.text));
        EXPECT_EQ(parts.minute, c.minute) << narrow(String(c.text));
        EXPECT_EQ(parts.second, c.second) << narrow(String(c.text));
    }
}

TEST(DateText, RefusesMalformedAndImpossibleTexts)
{
    // Covers impossible values, missing or surplus parts, and misspelt words. 1900 was not a leap
    // year, while 2/29/2000 is accepted above. Month names count only in full or as three letters,
    // so "Marc" and "Sept" fail. A full-width digit is not taken for a number, and the last two
    // texts try very many parts and a very long word.
    const char16_t* texts[] = {
        u"",
        u"   ",
        u"hello",
        u"Monday",
        u"13/1/2024",
        u"2/30/2024",
        u"2/29/1900",
        u"0/1/2024",
        u"1/0/2024",
        u"3/14",
        u"1/2/3/4",
        u"1/1/099",
        u"1/1/0099",
        u"1/1/12345",
        u"99999999999999999999/1/2024",
        u"Foo 1 2024",
        u"Marc 14 2024",
        u"Sept 14 2024",
        u"25:00",
        u"12:60",
        u"12:30:60",
        u"0 PM",
        u"13 PM",
        u"10:00 11:00",
        u"10::30",
        u"10:",
        u"12:345",
        u"2024:10",
        u"3/14/2024 #",
        u"\uFF13/14/2024",
        u"March 14 2024 March",
        u"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26",
        u"Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa 1 2024",
    };
    for (const char16_t* text : texts) {
        DateTimeParts parts;
        // No date has day 77, so finding it unchanged shows that a refused text did not write the
        // day.
        parts.day = 77;
        EXPECT_FALSE(readDateTimeText(text, parts)) << narrow(String(text));
        EXPECT_EQ(parts.day, 77);
    }
    DateTimeParts parts;
    // A null text is refused like an empty one.
    EXPECT_FALSE(readDateTimeText(nullptr, parts));
}

} // namespace
} // namespace vorn
