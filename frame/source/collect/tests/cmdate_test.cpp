// Tests of CmDate: Julian day numbers, the calendar, names, arithmetic, texts, persistence and
// the date interfaces.
#include "collect/cmdate.h"

#include "collect/fattributes.h"
#include "collect/tests/streamprobe.h"
#include "collect/tests/timezoneguard.h"

#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <string>

namespace vorn {
namespace {

// Each UTF-16 unit is cut down to one char, which is right for the ASCII names and date texts
// compared here. A null pointer gives an empty string, so a missing name shows up as a failed
// comparison and not as a crash.
std::string narrow(const char16_t* text)
{
    std::string out;
    for (; text && *text; ++text)
        out += char(*text);
    return out;
}

// Parts that form no date must give day number 0, which doubles as the "no date" value. The table
// mixes known day numbers with parts that are out of range for their month or year.
TEST(CmDate, ToJulianMatchesTheStandardDayNumbers)
{
    struct Case
    {
        // Signed parts let the table hold a day of -1 and a year of INT32_MIN. The year 70 shares
        // the number of 1970 because a two-digit year counts from 1900. 1 January 1901 lies 365
        // days after 1 January 1900, as 1900 has no 29 February.
        int32_t day, month, year;
        uint32_t julian;
    } cases[] = {
        {1, 1, 1970, 2440588}, {1, 1, 70, 2440588},   {1, 1, 1901, 2415386}, {1, 1, 1900, 2415021},
        {1, 3, 2000, 2451605}, {29, 2, 2000, 2451604}, {31, 12, 1999, 2451544}, {15, 10, 1582, 2299161},
        {29, 2, 1900, 0},      {29, 2, 2023, 0},      {31, 4, 2024, 0},      {0, 1, 2000, 0},
        {1, 0, 2000, 0},       {1, 13, 2000, 0},      {32, 1, 2000, 0},      {-1, 1, 2000, 0},
        {1, 1, INT32_MAX, 0},  {1, 1, INT32_MIN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CmDate::toJulian(c.day, c.month, c.year), c.julian) << c.day << "." << c.month << "." << c.year;
    // 2440588 % 7 is 3, and with Monday at 0 that is Thursday, so the weekday follows from the day
    // number alone.
    EXPECT_EQ(narrow(CmDate(1, 1, 1970).getWeekdayName()), "Thursday");
    EXPECT_EQ(CmDate::kJulian1901, CmDate::toJulian(1, 1, 1901));
}

// Steps a hand-kept day, month and year alongside the day number, so the conversion is checked
// against plain counting instead of against its own inverse alone.
TEST(CmDate, DayNumbersConvertBackToTheirParts)
{
    // Every day from 1600 to 2400: consecutive day numbers, correct month lengths and leap days.
    const uint32_t first = CmDate::toJulian(1, 1, 1600);
    const uint32_t last = CmDate::toJulian(31, 12, 2400);
    int32_t day = 1, month = 1, year = 1600;
    // The range covers two full 400-year cycles of 146097 days plus the leap year 2400, 292560
    // days in total, so the century rules are met in both their forms.
    for (uint32_t julian = first; julian <= last; ++julian) {
        const CmDate date(julian);
        // The assertions stop at the first mismatch; with EXPECT, one wrong leap day could repeat
        // the failure for the rest of the range.
        ASSERT_EQ(date.getDay(), day) << julian;
        ASSERT_EQ(date.getMonth(), month) << julian;
        ASSERT_EQ(date.getYear(), year) << julian;
        ASSERT_EQ(CmDate::toJulian(day, month, year), julian);
        // The counter moves on after the checks: 28 February 1900 goes straight to 1 March, while
        // 28 February 2000 goes to the 29th first.
        if (++day > CmDate::daysInMonth(month, year)) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    // The step after 31 December 2400 has already carried the counter to 1 January 2401, which
    // shows that the loop ended on a year boundary.
    EXPECT_EQ(year, 2401);
}

TEST(CmDate, DayNumbersAtTheEndsOfTheRangeConvertBackToTheirParts)
{
    // Dates whose day numbers toJulian gives: the years of millions beyond the point where four
    // times the day number leaves 32 bits, and the last day number there is.
    struct Case
    {
        // Four times the day number leaves 32 bits from 1073741824 on. 1 January 2935000 is about
        // 34000 days below that and the other three dates are above it, so both sides of the limit
        // are tried. Year 4000000 divides by 400 and so has a 29 February.
        int32_t day, month, year;
    } cases[] = {{1, 1, 2935000}, {1, 1, 3000000}, {29, 2, 4000000}, {31, 12, 11000000}};
    for (const Case& c : cases) {
        const CmDate date(c.day, c.month, c.year);
        // Rejected parts would give day number 0, and the checks below would then report the parts
        // of day 0 rather than the real cause.
        ASSERT_NE(date.getJulian(), 0u) << c.year;
        EXPECT_EQ(date.getDay(), c.day) << c.year;
        EXPECT_EQ(date.getMonth(), c.month) << c.year;
        EXPECT_EQ(date.getYear(), c.year) << c.year;
    }
    const CmDate last(UINT32_MAX);
    // No literal date is needed for the largest day number: turning it into parts and back must
    // give the same 32-bit value.
    EXPECT_EQ(CmDate::toJulian(last.getDay(), last.getMonth(), last.getYear()), UINT32_MAX);
    CmDate moved(14, 3, 2024);
    // Changing the year goes through the parts and back to a day number, so a setter must cope
    // with the large years as well as the constructor.
    ASSERT_TRUE(moved.setYear(3000000));
    EXPECT_EQ(moved.getYear(), 3000000);
    EXPECT_EQ(moved.getMonth(), 3);
    EXPECT_EQ(moved.getDay(), 14);

    // Day numbers before the calendar's year 0 give the proleptic dates far before it: day 0 is
    // 24 November 4714 BC, the astronomical year -4713.
    const CmDate first(0u);
    EXPECT_EQ(first.getDay(), 24);
    EXPECT_EQ(first.getMonth(), 11);
    EXPECT_EQ(first.getYear(), -4713);
    // Day 1721119 is 29 February of year 0, the day before 1 March 0. Year 0 divides by 400, so it
    // is a leap year in this calendar.
    EXPECT_EQ(CmDate(1721119u).getDay(), 29);
    EXPECT_EQ(CmDate(1721119u).getMonth(), 2);
    EXPECT_EQ(CmDate(1721119u).getYear(), 0);
}

// The century years carry the weight here: 1900 and 2100 divide by 100 but not by 400 and are
// common years, while 1600, 2000 and 2400 are leap years.
TEST(CmDate, LeapYearsAndMonthLengths)
{
    struct Case
    {
        int32_t year;
        bool leap;
    } cases[] = {{1900, false}, {2000, true}, {2023, false}, {2024, true}, {2100, false}, {2400, true}, {1600, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(CmDate::isLeapYear(c.year), c.leap) << c.year;
        EXPECT_EQ(CmDate::daysInMonth(2, c.year), c.leap ? 29 : 28) << c.year;
        // The member without arguments takes the year from the date's own day number and must
        // agree with the static function.
        EXPECT_EQ(CmDate(1, 6, c.year).isLeapYear(), c.leap) << c.year;
    }
    EXPECT_EQ(CmDate::daysInMonth(4, 2024), 30);
    EXPECT_EQ(CmDate::daysInMonth(12, 2024), 31);
    // A month outside 1 to 12 has length 0, so no day can lie within it.
    EXPECT_EQ(CmDate::daysInMonth(0, 2024), 0);
    EXPECT_EQ(CmDate::daysInMonth(13, 2024), 0);
    EXPECT_TRUE(CmDate::isValid(29, 2, 2024));
    EXPECT_FALSE(CmDate::isValid(29, 2, 2023));
}

TEST(CmDate, DayOfYearAndMonthStarts)
{
    EXPECT_EQ(CmDate(1, 1, 2024).getDayOfYear(), 1);
    // 31 days of January, 29 of February and 1 make 61; in the common year below the same date is
    // day 60.
    EXPECT_EQ(CmDate(1, 3, 2024).getDayOfYear(), 61);
    EXPECT_EQ(CmDate(1, 3, 2023).getDayOfYear(), 60);
    EXPECT_EQ(CmDate(31, 12, 2024).getDayOfYear(), 366);
    EXPECT_EQ(CmDate(31, 12, 2023).getDayOfYear(), 365);
    // The object supplies just the year here; its own day and month have no part in the result.
    // December starts on day 366 - 31 + 1 = 336 in 2024.
    EXPECT_EQ(CmDate(1, 1, 2023).monthStartDayOfYear(3), 60);
    EXPECT_EQ(CmDate(1, 1, 2024).monthStartDayOfYear(3), 61);
    EXPECT_EQ(CmDate(1, 1, 2024).monthStartDayOfYear(2), 32);
    EXPECT_EQ(CmDate(1, 1, 2024).monthStartDayOfYear(12), 336);
    // Days of the year count from 1, so 0 is free to mean that there is no such month.
    EXPECT_EQ(CmDate(1, 1, 2024).monthStartDayOfYear(0), 0);
    EXPECT_EQ(CmDate(1, 1, 2024).monthStartDayOfYear(13), 0);
}

TEST(CmDate, OtherConstructors)
{
    EXPECT_EQ(CmDate().getJulian(), 0u);
    // With year 0 the first argument is an offset from 1 January 1901 and counts from 0, so 5
    // gives 6 January 1901. With another year it is a day of the year and counts from 1.
    EXPECT_EQ(CmDate(5, 0).getJulian(), CmDate::kJulian1901 + 5);
    // Day 60 of 2024 is 31 + 29, the leap day.
    EXPECT_EQ(CmDate(60, 2024).getJulian(), CmDate::toJulian(29, 2, 2024));
    EXPECT_EQ(CmDate(1, 24).getJulian(), CmDate::toJulian(1, 1, 1924));
    // The year 100 is also counted from 1900, so it means 2000 and not the year 100.
    EXPECT_EQ(CmDate(1, 100).getJulian(), CmDate::toJulian(1, 1, 2000));
    // A day of the year past the end runs on into the next year: 2023 has 365 days, so day 366 is
    // 1 January 2024.
    EXPECT_EQ(CmDate(366, 2023).getJulian(), CmDate::toJulian(1, 1, 2024));
    EXPECT_EQ(CmDate(1, INT32_MAX).getJulian(), 0u);
    EXPECT_EQ(CmDate(14, "march", 2024).getJulian(), CmDate::toJulian(14, 3, 2024));
    EXPECT_EQ(CmDate(14, u"MARCH", 2024).getJulian(), CmDate::toJulian(14, 3, 2024));
    // Month names match without regard to case but must be complete; an unknown name gives day
    // number 0 like other invalid parts.
    EXPECT_EQ(CmDate(14, "Mar", 2024).getJulian(), 0u);
    CmDate copy(CmDate(2, 2, 2002));
    EXPECT_EQ(copy.getJulian(), CmDate::toJulian(2, 2, 2002));
}

TEST(CmDate, NamesAndNameLookup)
{
    // Weekdays count from Monday as 1 to Sunday as 7, and numbers outside that give a null
    // pointer. Callers must test for it before they use the text.
    EXPECT_EQ(narrow(CmDate::getWeekdayName(1)), "Monday");
    EXPECT_EQ(narrow(CmDate::getWeekdayName(7)), "Sunday");
    EXPECT_EQ(CmDate::getWeekdayName(0), nullptr);
    EXPECT_EQ(CmDate::getWeekdayName(8), nullptr);
    EXPECT_EQ(narrow(CmDate::getMonthName(12)), "December");
    EXPECT_EQ(CmDate::getMonthName(13), nullptr);
    EXPECT_EQ(narrow(CmDate(14, 3, 2024).getMonthName()), "March");
    EXPECT_EQ(narrow(CmDate(14, 3, 2024).getWeekdayName()), "Thursday");

    EXPECT_EQ(CmDate::weekdayFromName("sunday"), 7);
    EXPECT_EQ(CmDate::weekdayFromName(u"Monday"), 1);
    // Lookups return 0 for no match, which works because weekdays and months are numbered from 1.
    // A shortened name, an empty one and one with an extra letter are all refused.
    EXPECT_EQ(CmDate::weekdayFromName("Sun"), 0);
    EXPECT_EQ(CmDate::weekdayFromName(""), 0);
    EXPECT_EQ(CmDate::monthFromName("Mar"), 0);
    EXPECT_EQ(CmDate::monthFromName("march"), 3);
    EXPECT_EQ(CmDate::monthFromName(u"DECEMBER"), 12);
    EXPECT_EQ(CmDate::monthFromName("Marchx"), 0);
}

// Asking for the weekday the date itself has goes back a full week instead of returning the same
// day, so the result lies 1 to 7 days earlier.
TEST(CmDate, PreviousWeekdayIsStrictlyBefore)
{
    const CmDate sunday(17, 3, 2024);
    const CmDate monday(18, 3, 2024);
    ASSERT_EQ(narrow(sunday.getWeekdayName()), "Sunday");
    EXPECT_EQ(sunday.previousWeekday(7).getJulian(), sunday.getJulian() - 7);
    EXPECT_EQ(monday.previousWeekday(7).getJulian(), sunday.getJulian());
    EXPECT_EQ(monday.previousWeekday(1).getJulian(), monday.getJulian() - 7);
    // Monday the 18th back to Friday is three days, the 15th; the name overload below must find
    // the same day.
    EXPECT_EQ(monday.previousWeekday(5).getJulian(), CmDate(15, 3, 2024).getJulian());
    EXPECT_EQ(monday.previousWeekday("friday").getJulian(), CmDate(15, 3, 2024).getJulian());
    // A weekday number or name that does not exist gives day number 0, so callers have to check
    // the result.
    EXPECT_EQ(monday.previousWeekday(0).getJulian(), 0u);
    EXPECT_EQ(monday.previousWeekday(8).getJulian(), 0u);
    EXPECT_EQ(monday.previousWeekday("Fri").getJulian(), 0u);
}

TEST(CmDate, ArithmeticOnDayNumbers)
{
    const CmDate date(28, 2, 2024);
    EXPECT_EQ(date.addDays(1).getJulian(), CmDate(29, 2, 2024).getJulian());
    EXPECT_EQ(date.addDays(2).getJulian(), CmDate(1, 3, 2024).getJulian());
    // 28 February is day 59 of the year, so going back 59 days lands on the last day of the year
    // before.
    EXPECT_EQ(date.addDays(-59).getJulian(), CmDate(31, 12, 2023).getJulian());
    // The result is a CmDate whose day number is the count of days, 366 across the leap year 2024.
    // Read it with getJulian; its day, month and year mean nothing here.
    EXPECT_EQ(CmDate(1, 1, 2025).difference(CmDate(1, 1, 2024)).getJulian(), 366u);
    EXPECT_TRUE(date.isSameOrAfter(date));
    EXPECT_TRUE(date.addDays(1).isSameOrAfter(date));
    EXPECT_FALSE(date.isSameOrAfter(date.addDays(1)));
    // Day numbers are unsigned and wrap around: one day before day 0 is the largest day number,
    // not an error.
    EXPECT_EQ(CmDate(0u).addDays(-1).getJulian(), UINT32_MAX);
}

TEST(CmDate, SettingOnePartRefusesInvalidDates)
{
    CmDate date(31, 1, 2024);
    // There is no 31 February. The setter refuses instead of moving to the 29th and leaves the
    // date unchanged, so the order in which parts are set matters.
    EXPECT_FALSE(date.setMonth(2));
    EXPECT_EQ(date.getJulian(), CmDate(31, 1, 2024).getJulian());
    EXPECT_FALSE(date.setMonth(13));
    EXPECT_TRUE(date.setMonth(3));
    EXPECT_EQ(date.getJulian(), CmDate(31, 3, 2024).getJulian());

    CmDate april(10, 4, 2024);
    EXPECT_FALSE(april.setDay(31));
    EXPECT_FALSE(april.setDay(0));
    EXPECT_TRUE(april.setDay(30));
    EXPECT_EQ(april.getDay(), 30);

    CmDate leapDay(29, 2, 2024);
    // 29 February can move only to another leap year, so 2023 is refused and 2028 accepted.
    EXPECT_FALSE(leapDay.setYear(2023));
    EXPECT_TRUE(leapDay.setYear(2028));
    EXPECT_EQ(leapDay.getYear(), 2028);
    // Setters expand two-digit years as well: 96 becomes 1996, a leap year, so the leap day
    // survives.
    EXPECT_TRUE(leapDay.setYear(96));
    EXPECT_EQ(leapDay.getYear(), 1996);
}

TEST(CmDate, TodayIsTheLocalDate)
{
    TimeZoneGuard zone(kZoneUtc);
    // The clock is read on both sides of setToday, so a midnight that falls between the calls
    // widens the allowed range instead of failing the test.
    const std::time_t before = std::time(nullptr);
    CmDate today;
    today.setToday();
    const std::time_t after = std::time(nullptr);
    // 1 January 1970 has day number 2440588 and a UTC day has 86400 seconds, so the quotient
    // counts the whole days since then.
    const uint32_t earliest = uint32_t(2440588 + before / 86400);
    const uint32_t latest = uint32_t(2440588 + after / 86400);
    EXPECT_GE(today.getJulian(), earliest);
    EXPECT_LE(today.getJulian(), latest);

    // Far east of Greenwich the local date is at most one day later.
    TimeZoneGuard east("XST-14");
    // In POSIX zone strings the offset is what must be added to local time to reach UTC, so -14
    // puts this zone 14 hours ahead.
    CmDate eastern;
    eastern.setToday();
    EXPECT_GE(eastern.getJulian(), earliest);
    EXPECT_LE(eastern.getJulian(), latest + 1);
}

TEST(CmDate, FormatsByStyle)
{
    const CmDate date(14, 3, 2024);
    String out;
    ASSERT_TRUE(date.format(out, 0));
    // Month and day are written without leading zeros, month first. Style 3 gives this same short
    // form, and styles 1 and 2 share the long one.
    EXPECT_EQ(narrow(out.text16()), "3/14/2024");
    ASSERT_TRUE(date.format(out, 1));
    EXPECT_EQ(narrow(out.text16()), "Thursday, March 14, 2024");
    ASSERT_TRUE(date.format(out, 2));
    EXPECT_EQ(narrow(out.text16()), "Thursday, March 14, 2024");
    ASSERT_TRUE(date.format(out, 3));
    EXPECT_EQ(narrow(out.text16()), "3/14/2024");
    EXPECT_FALSE(date.format(out, 4));
    EXPECT_FALSE(date.format(out, -1));
    // Day number 0 stands for no date and is refused like an unknown style. The last check shows
    // that the three refusals left the earlier text in place.
    EXPECT_FALSE(CmDate().format(out, 0));
    EXPECT_EQ(narrow(out.text16()), "3/14/2024");
}

TEST(CmDate, ParsesDatesAndKeepsTheDateOnFailure)
{
    CmDate date(1, 1, 2000);
    EXPECT_TRUE(date.parse(u"March 14, 2024"));
    EXPECT_EQ(date.getJulian(), CmDate(14, 3, 2024).getJulian());
    // A time after the date is accepted and dropped, while a time alone, as in the next parse, is
    // refused because it names no day.
    EXPECT_TRUE(date.parse("2/29/2000 10:15"));
    EXPECT_EQ(date.getJulian(), CmDate(29, 2, 2000).getJulian());
    EXPECT_FALSE(date.parse("14:30"));
    EXPECT_FALSE(date.parse("2/30/2000"));
    EXPECT_FALSE(date.parse("no date"));
    EXPECT_FALSE(date.parse(""));
    EXPECT_EQ(date.getJulian(), CmDate(29, 2, 2000).getJulian());
}

TEST(CmDate, ComparesHashesAndClones)
{
    IPtr<CmDate> a = IPtr<CmDate>::adopt(new CmDate(1, 1, 2024));
    IPtr<CmDate> same = IPtr<CmDate>::adopt(new CmDate(1, 1, 2024));
    IPtr<CmDate> later = IPtr<CmDate>::adopt(new CmDate(2, 1, 2024));
    // A plain base object shows that equality needs a matching class and not merely another
    // CmObject.
    IPtr<CmObject> plain = IPtr<CmObject>::adopt(new CmObject);
    EXPECT_TRUE(a->isEqual(same));
    EXPECT_FALSE(a->isEqual(later));
    EXPECT_FALSE(a->isEqual(plain));
    EXPECT_EQ(a->compare(same), 0);
    EXPECT_EQ(a->compare(later), -1);
    EXPECT_EQ(later->compare(a), 1);
    // The hash is the day number modulo the table size. A size of 0 must give 0, since the modulo
    // would divide by zero.
    EXPECT_EQ(a->hash(7), a->getJulian() % 7);
    EXPECT_EQ(a->hash(0), 0u);
    // clone returns an object whose reference belongs to the caller, so it is adopted and not
    // counted again.
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(a->clone());
    EXPECT_TRUE(copy->isTypeOf("CmDate"));
    EXPECT_TRUE(copy->isEqual(a));
    EXPECT_TRUE(a->isTypeOf("CmObject"));
    EXPECT_TRUE(a->isTypeOf("FObject"));
    EXPECT_STREQ(a->className(), "CmDate");
}

TEST(CmDate, BinaryFormIsTheDayNumber)
{
    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        PlainStreamContext writer(*stream, CmStreamContext::kWriting);
        // The persistent form is the bare 32-bit day number with no header, which is why the size
        // must be exactly 4.
        ASSERT_TRUE(CmDate(14, 3, 2024).writeBinary(writer));
    }
    ASSERT_EQ(stream->getSize(), 4);
    const uint32_t julian = CmDate::toJulian(14, 3, 2024);
    // The low byte comes first: 14 March 2024 is 2460384 or 0x00258AE0, so byte 0 is 0xE0 and byte
    // 3 is 0. Changing this order would make existing data unreadable.
    EXPECT_EQ(stream->getData()[0], uint8_t(julian));
    EXPECT_EQ(stream->getData()[3], uint8_t(julian >> 24));

    // Writing left the position at the end; without the rewind the first read would find no data.
    stream->rewind();
    PlainStreamContext reader(*stream, CmStreamContext::kReading);
    CmDate read;
    ASSERT_TRUE(read.readBinary(reader));
    EXPECT_EQ(read.getJulian(), julian);
    // The stream is used up: a second read fails and keeps the date.
    EXPECT_FALSE(read.readBinary(reader));
    EXPECT_EQ(read.getJulian(), julian);
}

TEST(CmDate, StoresAndRestoresTheDayNumber)
{
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
    CmDate date(14, 3, 2024);
    ASSERT_TRUE(date.store(*attributes));
    EXPECT_EQ(attributes->getIntValue("Julian"), int64_t(date.getJulian()));
    // Storing into a set that already holds the key replaces the value, so one set can be reused.
    ASSERT_TRUE(CmDate(1, 1, 2000).store(*attributes));
    EXPECT_EQ(attributes->getIntValue("Julian"), int64_t(CmDate::toJulian(1, 1, 2000)));

    CmDate restored;
    ASSERT_TRUE(restored.restore(*attributes));
    EXPECT_EQ(restored.getJulian(), CmDate::toJulian(1, 1, 2000));
    IPtr<FAttributes> empty = IPtr<FAttributes>::adopt(new FAttributes);
    // A set without the key makes restore fail, and the date keeps its earlier value.
    EXPECT_FALSE(restored.restore(*empty));
    EXPECT_EQ(restored.getJulian(), CmDate::toJulian(1, 1, 2000));
}

TEST(CmDate, InterfacesReadAndChangeTheDate)
{
    IPtr<CmDate> date = IPtr<CmDate>::adopt(new CmDate(31, 1, 2024));
    IPtr<IDateModifier> modifier = queryInterface<IDateModifier>(static_cast<FObject*>(date.get()));
    ASSERT_TRUE(modifier);
    IPtr<IDate> reader = queryInterface<IDate>(modifier.get());
    ASSERT_TRUE(reader);
    EXPECT_EQ(toCmObject(reader.get()), date.get());
    // The three references are those of date, modifier and reader. toCmObject above returned a
    // plain pointer and added none, so its result must not be released.
    EXPECT_EQ(date->getRefCount(), 3);

    int32_t day = 0, month = 0, year = 0;
    EXPECT_EQ(reader->getDay(&day), kResultOk);
    EXPECT_EQ(reader->getMonth(&month), kResultOk);
    EXPECT_EQ(reader->getYear(&year), kResultOk);
    EXPECT_EQ(day, 31);
    EXPECT_EQ(month, 1);
    EXPECT_EQ(year, 2024);
    EXPECT_EQ(reader->getDay(nullptr), kInvalidArgument);

    // A refused change is reported as kResultFalse, while a null pointer is kInvalidArgument. 31
    // January cannot become February, but after the day is set to 15 the same call succeeds.
    EXPECT_EQ(modifier->setMonth(2), kResultFalse);
    EXPECT_EQ(modifier->setDay(15), kResultOk);
    EXPECT_EQ(modifier->setMonth(2), kResultOk);
    EXPECT_EQ(modifier->setYear(2025), kResultOk);
    EXPECT_EQ(date->getJulian(), CmDate(15, 2, 2025).getJulian());

    // format receives a pointer without a length, so the caller must provide enough room; the long
    // text below takes 27 units and a terminator.
    char16_t buffer[128];
    EXPECT_EQ(reader->format(1, buffer), kResultOk);
    EXPECT_EQ(narrow(buffer), "Saturday, February 15, 2025");
    EXPECT_EQ(reader->format(9, buffer), kResultFalse);
    EXPECT_EQ(reader->format(0, nullptr), kInvalidArgument);

    TimeZoneGuard zone(kZoneUtc);
    EXPECT_EQ(reader->setToday(), kResultOk);
    EXPECT_GE(date->getYear(), 2024);
}

TEST(CmDate, RegistryCreatesByNameAndBothIdentifiers)
{
    ClassFactory* factory = ClassFactory::instance();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->findByName("CmDate"), &CmDate::metaClass);
    IPtr<FUnknown> byName = IPtr<FUnknown>::adopt(factory->createInstanceByName("CmDate"));
    CmObject* object = toCmObject(byName);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->className(), "CmDate");

    // Both interface identifiers are registered for the class, so either one creates a complete
    // CmDate.
    for (const FUID* id : {&IDate::iid(), &IDateModifier::iid()}) {
        IPtr<FUnknown> made = IPtr<FUnknown>::adopt(factory->createInstance(id->data()));
        ASSERT_TRUE(made);
        IPtr<IDate> date = queryInterface<IDate>(made);
        ASSERT_TRUE(date);
        // The created pointer already is the IDate interface, so the query must return the same
        // address and not a second object.
        EXPECT_EQ(static_cast<void*>(date.get()), static_cast<void*>(made.get()));
        CmObject* owner = toCmObject(made);
        ASSERT_NE(owner, nullptr);
        // A date made by the factory is in the default state, day number 0, until it is set or
        // loaded.
        EXPECT_EQ(static_cast<CmDate*>(owner)->getJulian(), 0u);
    }
    // 32 hexadecimal digits and the terminator.
    char text[33];
    IDate::iid().toString(text);
    EXPECT_STREQ(text, "4EB6B47120754DB3B0734209EC3F24C1");
}

} // namespace
} // namespace vorn
