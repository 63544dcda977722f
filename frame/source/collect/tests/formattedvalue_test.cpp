// Tests of the texts of formatted values: the format kinds, sizes, durations, clocks, doubles,
// copy names, and reading sizes and dates back.
#include "collect/formattedvalue.h"

#include "collect/cmdate.h"
#include "collect/cmtime.h"
#include "collect/utranslatedstring.h"
#include "timezoneguard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vorn {
namespace {

// The translation of a unit word, as the helpers look it up.
std::u16string tr(const char* key)
{
    // Expected texts are built from the same lookup as the formatted ones, so the cases hold in
    // whichever language is loaded.
    const UTranslatedString word(key);
    return word.text();
}

// UTF-16 on both sides lets a result be compared directly with u"" literals and with the words
// from tr().
std::u16string textOf(const String& s) { return s.text16(); }

TEST(FormattedValueTexts, FormatsEachKind)
{
    struct Case
    {
        int64_t value;
        int32_t kind;
        std::u16string expected;
    };
    // The pairs sit on the edges of each rule. A size stays in bytes up to and including 1024, and
    // 1025 / 1024 = 1.0009 shows as "1.00". GB is the largest unit, so 5 << 40 gives 5120 GB and
    // no higher word. A bit rate is cut, not rounded: 128999 gives 128. The duration kind is the
    // coarse form, which drops the 5 seconds of 3725. Hexadecimal shows the low 32 bits, so -1
    // gives eight digits.
    const Case cases[] = {
        {-5, FormattedValueTexts::kPlain, u"-5"},
        {int64_t(1) << 40, FormattedValueTexts::kPlain, u"1099511627776"},
        {44100, FormattedValueTexts::kSampleRate, u"44.100 kHz"},
        {1, FormattedValueTexts::kChannels, tr("Mono")},
        {2, FormattedValueTexts::kChannels, tr("Stereo")},
        {6, FormattedValueTexts::kChannels, u"6 " + tr("Channels")},
        {24, FormattedValueTexts::kBitDepth, u"24 bit"},
        {32, FormattedValueTexts::kBitDepth, u"32 bit float"},
        {320000, FormattedValueTexts::kBitRate, u"320 kBit/s"},
        {128999, FormattedValueTexts::kBitRate, u"128 kBit/s"},
        {1024, FormattedValueTexts::kSize, u"1024 " + tr("Bytes")},
        {1025, FormattedValueTexts::kSize, u"1.00 " + tr("KB")},
        {1536, FormattedValueTexts::kSize, u"1.50 " + tr("KB")},
        {int64_t(3) << 20, FormattedValueTexts::kSize, u"3.00 " + tr("MB")},
        {int64_t(3) << 30, FormattedValueTexts::kSize, u"3.00 " + tr("GB")},
        {int64_t(5) << 40, FormattedValueTexts::kSize, u"5120.00 " + tr("GB")},
        {3725, FormattedValueTexts::kDuration, u"1 " + tr("hour") + u" 2 " + tr("minutes")},
        {255, FormattedValueTexts::kHexadecimal, u"FF"},
        {-1, FormattedValueTexts::kHexadecimal, u"FFFFFFFF"},
    };
    for (const Case& c : cases) {
        // A fresh string per case keeps one result from hiding the failure of the next; the number
        // printed on failure is the index in the table.
        String out;
        FormattedValueTexts::formatValue(out, c.value, c.kind);
        EXPECT_EQ(textOf(out), c.expected) << int(&c - cases);
    }

    // A kind outside the known ones must leave the caller's text as it was, neither emptied nor
    // replaced.
    String untouched("kept");
    FormattedValueTexts::formatValue(untouched, 1, 99);
    EXPECT_EQ(textOf(untouched), u"kept");
}

TEST(FormattedValueTexts, FormatsDateAndTimeInLocalTime)
{
    // Must stand before the first conversion: the seconds are counted in universal time, and the
    // text is made in the zone in force.
    TimeZoneGuard zone(kZoneUtc);
    const CmDate date(14, 3, 2024);
    const CmTime time(date, 14, 5, 9);
    // The expected halves come from the date's and the time's own format(), so the test fixes the
    // order and the single space between them, not the layout of either half.
    String expectedDate;
    ASSERT_TRUE(date.format(expectedDate, 0));
    String expectedTime;
    ASSERT_TRUE(time.format(expectedTime, true));

    String out;
    FormattedValueTexts::formatValue(out, time.getSeconds(), FormattedValueTexts::kDateTime);
    EXPECT_EQ(textOf(out), textOf(expectedDate) + u" " + textOf(expectedTime));
}

TEST(FormattedValueTexts, FormatsDurations)
{
    struct Case
    {
        uint32_t seconds;
        bool coarse;
        std::u16string expected;
    };
    // A larger unit starts only once its count passes the limit: 60 stays "60 seconds" and 61
    // becomes a minute and a second. Days follow whole hours, so 86405 is still 24 hours and 5
    // seconds, while 90061 = 86400 + 3600 + 60 + 1 has 25 hours and starts with a day. Parts that
    // are zero are left out, except when the whole duration is zero. Coarse keeps the leading unit
    // and the one just below it: two days and two minutes become "2 days", as the hours between
    // are zero.
    const Case cases[] = {
        {0, false, u"0 " + tr("seconds")},
        {1, false, u"1 " + tr("second")},
        {60, false, u"60 " + tr("seconds")},
        {61, false, u"1 " + tr("minute") + u" 1 " + tr("second")},
        {3725, false, u"1 " + tr("hour") + u" 2 " + tr("minutes") + u" 5 " + tr("seconds")},
        {3725, true, u"1 " + tr("hour") + u" 2 " + tr("minutes")},
        {90061, false, u"1 " + tr("day") + u" 1 " + tr("hour") + u" 1 " + tr("minute") + u" 1 " + tr("second")},
        {90061, true, u"1 " + tr("day") + u" 1 " + tr("hour")},
        {86400, false, u"24 " + tr("hours")},
        {86405, false, u"24 " + tr("hours") + u" 5 " + tr("seconds")},
        {86405, true, u"24 " + tr("hours")},
        {2 * 86400 + 120, false, u"2 " + tr("days") + u" 2 " + tr("minutes")},
        {2 * 86400 + 120, true, u"2 " + tr("days")},
        {7200, true, u"2 " + tr("hours")},
    };
    for (const Case& c : cases) {
        // The old text must be replaced; an implementation that appends would give "old0 seconds".
        String out("old");
        FormattedValueTexts::formatDuration(out, c.seconds, c.coarse);
        EXPECT_EQ(textOf(out), c.expected) << c.seconds << (c.coarse ? " coarse" : "");
    }
}

TEST(FormattedValueTexts, ParsesSizes)
{
    struct Case
    {
        const char16_t* text;
        bool ok;
        int64_t bytes;
    };
    // Comma and point both mark decimals, the unit may be one letter in either case, and words
    // before the number are skipped. Units are powers of 1024: 1.5 * 1048576 = 1572864. The 3 GB
    // case passes 32 bits, so the result has to be 64 bits wide throughout. The last two cases
    // name amounts above the largest int64_t, about 9.2e18, and are refused rather than wrapped or
    // cut.
    const Case cases[] = {
        {u"1,5 MB", true, 1572864},
        {u"300", true, 300},
        {u"2k", true, 2048},
        {u"0.5 KB", true, 512},
        {u"1 GB", true, 1073741824},
        {u"size: 3 gb", true, 3221225472},
        {u"abc", false, 0},
        {u"", false, 0},
        {u"1e300 G", false, 0},
        {u"99999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        // No case yields -7, so finding it again after a refusal proves that the output was not
        // written.
        int64_t out = -7;
        EXPECT_EQ(FormattedValueTexts::parseSize(ConstString(c.text), out), c.ok) << int(&c - cases);
        EXPECT_EQ(out, c.ok ? c.bytes : -7) << int(&c - cases);
    }

    // One variable runs through the next three calls on purpose: the refused "none" must leave the
    // 48000 of the call before it.
    int64_t out = 0;
    EXPECT_TRUE(FormattedValueTexts::parseValue(ConstString("2 MB"), out, FormattedValueTexts::kSize));
    EXPECT_EQ(out, 2097152);
    // A sample rate is read as the plain number in the text, without scaling by its unit.
    EXPECT_TRUE(FormattedValueTexts::parseValue(ConstString("rate 48000 Hz"), out, FormattedValueTexts::kSampleRate));
    EXPECT_EQ(out, 48000);
    EXPECT_FALSE(FormattedValueTexts::parseValue(ConstString("none"), out, FormattedValueTexts::kPlain));
    EXPECT_EQ(out, 48000);
}

TEST(FormattedValueTexts, ParsesDateAndTime)
{
    // A zone other than universal time makes a forgotten conversion visible as a wrong number of
    // seconds.
    TimeZoneGuard zone(kZoneCentralEurope);
    const CmDate date(14, 3, 2024);
    int64_t out = 0;
    ASSERT_TRUE(FormattedValueTexts::parseDateTime(ConstString(u"3/14/2024 2:05:09 PM"), out));
    // The afternoon mark adds twelve hours: 2:05:09 PM is compared with 14:05:09.
    EXPECT_EQ(out, int64_t(CmTime(date, CmTime(14, 5, 9)).getSeconds()));
    // A date without a time stands for local midnight at its start.
    ASSERT_TRUE(FormattedValueTexts::parseValue(ConstString("3/14/2024"), out, FormattedValueTexts::kDateTime));
    EXPECT_EQ(out, int64_t(CmTime(date, CmTime(0, 0, 0)).getSeconds()));

    // Three ways to fail: no date at all, a time out of range, and a date followed by a space with
    // no time after it. The -1 has to survive the three calls.
    out = -1;
    EXPECT_FALSE(FormattedValueTexts::parseDateTime(ConstString(u"not a date"), out));
    EXPECT_FALSE(FormattedValueTexts::parseDateTime(ConstString(u"3/14/2024 25:99"), out));
    EXPECT_FALSE(FormattedValueTexts::parseDateTime(ConstString(u"3/14/2024 "), out));
    EXPECT_EQ(out, -1);
}

TEST(FormattedValueTexts, DatesOutsideTheRangeOfTimesAreRefused)
{
    // Times count unsigned 32-bit seconds from 1 January 1901, 00:00 universal time to 6 February
    // 2037, 06:28:15: a date beyond either end has no time, rather than one wrapped into the range.
    TimeZoneGuard zone(kZoneUtc);
    // The 64-bit column is needed for both ends: 4294967295 does not fit a signed 32-bit number,
    // and -1 has to stay distinct from it.
    struct Case
    {
        const char16_t* text;
        bool read;
        int64_t seconds;
    } cases[] = {
        {u"1/1/1901", true, 0},
        {u"2/6/2037 6:28:15", true, 4294967295},
        {u"12/31/1900 11:59 PM", false, -1},
        {u"2/6/2037 6:28:16", false, -1},
        {u"1/1/2040", false, -1},
        {u"3/14/2200 2:05 PM", false, -1},
    };
    for (const Case& c : cases) {
        // Zero is a valid result here, the first second of the range, so a refusal is recognised
        // by an untouched -1. One second past the end would be 4294967296, which wraps to 0 in 32
        // bits.
        int64_t out = -1;
        EXPECT_EQ(FormattedValueTexts::parseDateTime(ConstString(c.text), out), c.read) << ConstString(c.text).text8();
        EXPECT_EQ(out, c.seconds) << ConstString(c.text).text8();
        // Set back before the second call, or a value left by the first would pass for a result of
        // parseValue, which must refuse the same texts.
        out = -1;
        EXPECT_EQ(FormattedValueTexts::parseValue(ConstString(c.text), out, FormattedValueTexts::kDateTime), c.read);
        EXPECT_EQ(out, c.seconds);
    }
}

TEST(FormattedValueTexts, ADateAndTimeThatDaylightSavingMovesBeforeTheRangeIsRefused)
{
    // The zone's rules put 1 January 1901 into daylight saving: taking off its hour must not
    // wrap the first hour of the range round to its end.
    TimeZoneGuard zone(kZoneSydney);
    // Sydney is ten hours ahead of universal time, eleven with daylight saving. 9:30 AM lies
    // before the range either way. 10:10 AM is ten minutes into it by the standard offset but
    // fifty minutes before it once the extra hour is taken off. 11:00 AM is exactly second 0, so
    // 10:59:59 is the last time refused.
    struct Case
    {
        const char16_t* text;
        bool read;
    } cases[] = {{u"1/1/1901 9:30 AM", false},
                 {u"1/1/1901 10:10 AM", false},
                 {u"1/1/1901 10:59:59 AM", false},
                 {u"1/1/1901 11:00 AM", true},
                 {u"1/1/1901 11:10 AM", true}};
    for (const Case& c : cases) {
        int64_t out = -1;
        EXPECT_EQ(FormattedValueTexts::parseDateTime(ConstString(c.text), out), c.read) << ConstString(c.text).text8();
        // Accepted times must fall in the first day of the range: 11:10 AM gives 600. A wrapped
        // value would be near 4294967295 and fail the upper bound, while a refusal leaves -1 and
        // fails the lower one, matching read == false.
        EXPECT_EQ(out >= 0 && out < 86400, c.read) << ConstString(c.text).text8() << " " << out;
    }
}

TEST(FormattedValueTexts, MorningTimesEastOfGreenwichReadAsWritten)
{
    // East of Greenwich a time of day before the zone's offset lies before 1 January 1901 on its
    // own and wraps to the end of the range, where this zone keeps daylight saving: the date and
    // time read must still take the hour as written, in summer and in winter.
    TimeZoneGuard zone(kZoneSydney);
    // 9:00 and 11:00 in July lie on either side of the ten-hour offset, so the second is the
    // control that never wraps. The January time is in daylight saving, and so is 1:13:53 on 27
    // March 2005, the morning on which it ends.
    struct Case
    {
        const char16_t* text;
        CmDate date;
        int32_t hour;
        int32_t minute;
        int32_t second;
    } cases[] = {
        {u"7/1/2005 9:00:00 AM", CmDate(1, 7, 2005), 9, 0, 0},
        {u"1/15/2005 12:30:15 AM", CmDate(15, 1, 2005), 0, 30, 15},
        {u"3/27/2005 1:13:53 AM", CmDate(27, 3, 2005), 1, 13, 53},
        {u"7/1/2005 11:00:00 AM", CmDate(1, 7, 2005), 11, 0, 0},
    };
    for (const Case& c : cases) {
        // The reference builds date and time in one step, with the daylight saving correction
        // asked for, and so does not pass through a time of day on its own.
        const int64_t expected =
            CmTime(c.date, c.hour, c.minute, c.second, CmTime::kCorrectDaylightSaving).getSeconds();
        int64_t out = -1;
        ASSERT_TRUE(FormattedValueTexts::parseDateTime(ConstString(c.text), out)) << ConstString(c.text).text8();
        EXPECT_EQ(out, expected) << ConstString(c.text).text8();
        String text;
        // The way back must give the very text that was read; an hour gained or lost while reading
        // would show here as a different hour.
        FormattedValueTexts::formatDateTime(text, out);
        EXPECT_EQ(text.compare(ConstString(c.text)), 0) << ConstString(c.text).text8() << " gave " << text.text8();
    }
}

TEST(FormattedValueTexts, FormatsDoubles)
{
    struct Case
    {
        double x;
        int32_t decimals;
        const char16_t* expected;
    };
    // A value that rounds to zero loses its minus sign: -0.001 at two decimals is "0.00", but
    // -0.006 rounds to -0.01 and keeps it. With -1 decimals the digits needed are written and the
    // point stays even when nothing follows it, so 3.0 gives "3." and 100.0 gives "100.". Zero
    // decimals drop the point.
    const Case cases[] = {
        {-0.001, 2, u"0.00"}, {-0.0, 1, u"0.0"},   {-0.006, 2, u"-0.01"}, {1.23456, 3, u"1.235"},
        {7.0, 0, u"7"},       {2.5, -1, u"2.5"},   {3.0, -1, u"3."},      {3.14, -1, u"3.14"},
        {-1.5, -1, u"-1.5"},  {100.0, -1, u"100."},
    };
    for (const Case& c : cases) {
        String out;
        FormattedValueTexts::formatDouble(out, c.x, c.decimals);
        EXPECT_EQ(textOf(out), c.expected) << c.x << " " << c.decimals;
    }
}

TEST(FormattedValueTexts, CopyNamesCountUp)
{
    // The name is changed in place, so each call works on the result of the one before. The first
    // copy carries no number; the second call adds 2, and the third replaces it with 3 instead of
    // adding another word.
    const std::u16string copy = tr("Copy{{Noun}}");
    String name("Take");
    FormattedValueTexts::makeCopyName(name);
    EXPECT_EQ(textOf(name), u"Take " + copy);
    FormattedValueTexts::makeCopyName(name);
    EXPECT_EQ(textOf(name), u"Take " + copy + u" 2");
    FormattedValueTexts::makeCopyName(name);
    EXPECT_EQ(textOf(name), u"Take " + copy + u" 3");
}

TEST(FormattedValueTexts, FormatsClocks)
{
    struct Case
    {
        uint32_t seconds;
        bool padded;
        FormattedValueTexts::ClockUnit unit;
        std::u16string expected;
    };
    // Leading parts that are zero are dropped, and later parts have two digits: 125 is 2:05.
    // Padding touches the leading part alone. The unit names the leading part too, and its number
    // picks singular or plural: 65 gives "1:05 minute", 7300 = 2 * 3600 + 60 + 40 gives "2:01:40
    // hours".
    const Case cases[] = {
        {3725, false, FormattedValueTexts::kNoUnit, u"1:02:05"},
        {3725, true, FormattedValueTexts::kNoUnit, u"01:02:05"},
        {125, false, FormattedValueTexts::kNoUnit, u"2:05"},
        {125, true, FormattedValueTexts::kNoUnit, u"02:05"},
        {5, false, FormattedValueTexts::kNoUnit, u"5"},
        {5, true, FormattedValueTexts::kNoUnit, u"05"},
        {3725, false, FormattedValueTexts::kUnitLetter, u"1:02:05 h"},
        {125, false, FormattedValueTexts::kUnitLetter, u"2:05 m"},
        {5, false, FormattedValueTexts::kUnitLetter, u"5 s"},
        {65, false, FormattedValueTexts::kUnitWord, u"1:05 " + tr("minute")},
        {7300, false, FormattedValueTexts::kUnitWord, u"2:01:40 " + tr("hours")},
        {1, false, FormattedValueTexts::kUnitWord, u"1 " + tr("second")},
    };
    for (const Case& c : cases) {
        String out;
        FormattedValueTexts::formatClock(out, c.seconds, c.padded, c.unit);
        EXPECT_EQ(textOf(out), c.expected) << int(&c - cases);
    }

    // Unlike formatClock, this form shows hours, minutes and seconds even when they are zero; the
    // flag widens just the hours. The string is reused, so the second call must replace the first
    // text.
    String hms;
    FormattedValueTexts::formatHms(hms, 5, false);
    EXPECT_EQ(textOf(hms), u"0:00:05");
    FormattedValueTexts::formatHms(hms, 5, true);
    EXPECT_EQ(textOf(hms), u"00:00:05");

    EXPECT_DOUBLE_EQ(FormattedValueTexts::hoursOf(5400), 1.5);
    EXPECT_EQ(FormattedValueTexts::daysOf(2 * 86400 + 5), 2u);
    // Whole days are taken off first: 86400 + 10800 + 61 seconds is 3 o'clock on the second day,
    // and the odd 61 seconds do not move the hour.
    EXPECT_EQ(FormattedValueTexts::hourOfDay(86400 + 3 * 3600 + 61), 3);
    EXPECT_EQ(FormattedValueTexts::minuteOfHour(3 * 3600 + 61), 1);
    EXPECT_EQ(FormattedValueTexts::secondOfMinute(61), 1);
}

TEST(FormattedValueTexts, SizesOfHostileDoublesStayDefined)
{
    // Converting a double that is outside an integer type's range, or not a number, is undefined
    // in C++, so the value has to be limited first. -1e30 ends at the lowest 32-bit integer and
    // NaN counts as 0.
    String out;
    FormattedValueTexts::formatSize(out, -1e30);
    EXPECT_EQ(textOf(out), u"-2147483648 " + tr("Bytes"));
    FormattedValueTexts::formatSize(out, std::nan(""));
    EXPECT_EQ(textOf(out), u"0 " + tr("Bytes"));
}

} // namespace
} // namespace vorn
