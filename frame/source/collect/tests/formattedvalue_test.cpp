// Tests of the formatted-value texts: the format kinds, sizes, durations, clocks, doubles,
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
    const UTranslatedString word(key);
    return word.text();
}

std::u16string textOf(const String& s) { return s.text16(); }

TEST(UFormatedValue, FormatsEachKind)
{
    struct Case
    {
        int64_t value;
        int32_t kind;
        std::u16string expected;
    };
    const Case cases[] = {
        {-5, UFormatedValue::kPlain, u"-5"},
        {int64_t(1) << 40, UFormatedValue::kPlain, u"1099511627776"},
        {44100, UFormatedValue::kSampleRate, u"44.100 kHz"},
        {1, UFormatedValue::kChannels, tr("Mono")},
        {2, UFormatedValue::kChannels, tr("Stereo")},
        {6, UFormatedValue::kChannels, u"6 " + tr("Channels")},
        {24, UFormatedValue::kBitDepth, u"24 bit"},
        {32, UFormatedValue::kBitDepth, u"32 bit float"},
        {320000, UFormatedValue::kBitRate, u"320 kBit/s"},
        {128999, UFormatedValue::kBitRate, u"128 kBit/s"},
        {1024, UFormatedValue::kSize, u"1024 " + tr("Bytes")},
        {1025, UFormatedValue::kSize, u"1.00 " + tr("KB")},
        {1536, UFormatedValue::kSize, u"1.50 " + tr("KB")},
        {int64_t(3) << 20, UFormatedValue::kSize, u"3.00 " + tr("MB")},
        {int64_t(3) << 30, UFormatedValue::kSize, u"3.00 " + tr("GB")},
        {int64_t(5) << 40, UFormatedValue::kSize, u"5120.00 " + tr("GB")},
        {3725, UFormatedValue::kDuration, u"1 " + tr("hour") + u" 2 " + tr("minutes")},
        {255, UFormatedValue::kHexadecimal, u"FF"},
        {-1, UFormatedValue::kHexadecimal, u"FFFFFFFF"},
    };
    for (const Case& c : cases) {
        String out;
        UFormatedValue::formatValue(out, c.value, c.kind);
        EXPECT_EQ(textOf(out), c.expected) << int(&c - cases);
    }

    String untouched("kept");
    UFormatedValue::formatValue(untouched, 1, 99);
    EXPECT_EQ(textOf(untouched), u"kept");
}

TEST(UFormatedValue, FormatsDateAndTimeInLocalTime)
{
    TimeZoneGuard zone(kZoneUtc);
    const CmDate date(14, 3, 2024);
    const CmTime time(date, 14, 5, 9);
    String expectedDate;
    ASSERT_TRUE(date.format(expectedDate, 0));
    String expectedTime;
    ASSERT_TRUE(time.format(expectedTime, true));

    String out;
    UFormatedValue::formatValue(out, time.getSeconds(), UFormatedValue::kDateTime);
    EXPECT_EQ(textOf(out), textOf(expectedDate) + u" " + textOf(expectedTime));
}

TEST(UFormatedValue, FormatsDurations)
{
    struct Case
    {
        uint32_t seconds;
        bool coarse;
        std::u16string expected;
    };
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
        String out("old");
        UFormatedValue::formatDuration(out, c.seconds, c.coarse);
        EXPECT_EQ(textOf(out), c.expected) << c.seconds << (c.coarse ? " coarse" : "");
    }
}

TEST(UFormatedValue, ParsesSizes)
{
    struct Case
    {
        const char16_t* text;
        bool ok;
        int64_t bytes;
    };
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
        int64_t out = -7;
        EXPECT_EQ(UFormatedValue::parseSize(ConstString(c.text), out), c.ok) << int(&c - cases);
        EXPECT_EQ(out, c.ok ? c.bytes : -7) << int(&c - cases);
    }

    int64_t out = 0;
    EXPECT_TRUE(UFormatedValue::parseValue(ConstString("2 MB"), out, UFormatedValue::kSize));
    EXPECT_EQ(out, 2097152);
    EXPECT_TRUE(UFormatedValue::parseValue(ConstString("rate 48000 Hz"), out, UFormatedValue::kSampleRate));
    EXPECT_EQ(out, 48000);
    EXPECT_FALSE(UFormatedValue::parseValue(ConstString("none"), out, UFormatedValue::kPlain));
    EXPECT_EQ(out, 48000);
}

TEST(UFormatedValue, ParsesDateAndTime)
{
    TimeZoneGuard zone(kZoneCentralEurope);
    const CmDate date(14, 3, 2024);
    int64_t out = 0;
    ASSERT_TRUE(UFormatedValue::parseDateTime(ConstString(u"3/14/2024 2:05:09 PM"), out));
    EXPECT_EQ(out, int64_t(CmTime(date, CmTime(14, 5, 9)).getSeconds()));
    ASSERT_TRUE(UFormatedValue::parseValue(ConstString("3/14/2024"), out, UFormatedValue::kDateTime));
    EXPECT_EQ(out, int64_t(CmTime(date, CmTime(0, 0, 0)).getSeconds()));

    out = -1;
    EXPECT_FALSE(UFormatedValue::parseDateTime(ConstString(u"not a date"), out));
    EXPECT_FALSE(UFormatedValue::parseDateTime(ConstString(u"3/14/2024 25:99"), out));
    EXPECT_FALSE(UFormatedValue::parseDateTime(ConstString(u"3/14/2024 "), out));
    EXPECT_EQ(out, -1);
}

TEST(UFormatedValue, FormatsDoubles)
{
    struct Case
    {
        double x;
        int32_t decimals;
        const char16_t* expected;
    };
    const Case cases[] = {
        {-0.001, 2, u"0.00"}, {-0.0, 1, u"0.0"},   {-0.006, 2, u"-0.01"}, {1.23456, 3, u"1.235"},
        {7.0, 0, u"7"},       {2.5, -1, u"2.5"},   {3.0, -1, u"3."},      {3.14, -1, u"3.14"},
        {-1.5, -1, u"-1.5"},  {100.0, -1, u"100."},
    };
    for (const Case& c : cases) {
        String out;
        UFormatedValue::formatDouble(out, c.x, c.decimals);
        EXPECT_EQ(textOf(out), c.expected) << c.x << " " << c.decimals;
    }
}

TEST(UFormatedValue, CopyNamesCountUp)
{
    const std::u16string copy = tr("Copy{{Noun}}");
    String name("Take");
    UFormatedValue::makeCopyName(name);
    EXPECT_EQ(textOf(name), u"Take " + copy);
    UFormatedValue::makeCopyName(name);
    EXPECT_EQ(textOf(name), u"Take " + copy + u" 2");
    UFormatedValue::makeCopyName(name);
    EXPECT_EQ(textOf(name), u"Take " + copy + u" 3");
}

TEST(UFormatedValue, FormatsClocks)
{
    struct Case
    {
        uint32_t seconds;
        bool padded;
        UFormatedValue::ClockUnit unit;
        std::u16string expected;
    };
    const Case cases[] = {
        {3725, false, UFormatedValue::kNoUnit, u"1:02:05"},
        {3725, true, UFormatedValue::kNoUnit, u"01:02:05"},
        {125, false, UFormatedValue::kNoUnit, u"2:05"},
        {125, true, UFormatedValue::kNoUnit, u"02:05"},
        {5, false, UFormatedValue::kNoUnit, u"5"},
        {5, true, UFormatedValue::kNoUnit, u"05"},
        {3725, false, UFormatedValue::kUnitLetter, u"1:02:05 h"},
        {125, false, UFormatedValue::kUnitLetter, u"2:05 m"},
        {5, false, UFormatedValue::kUnitLetter, u"5 s"},
        {65, false, UFormatedValue::kUnitWord, u"1:05 " + tr("minute")},
        {7300, false, UFormatedValue::kUnitWord, u"2:01:40 " + tr("hours")},
        {1, false, UFormatedValue::kUnitWord, u"1 " + tr("second")},
    };
    for (const Case& c : cases) {
        String out;
        UFormatedValue::formatClock(out, c.seconds, c.padded, c.unit);
        EXPECT_EQ(textOf(out), c.expected) << int(&c - cases);
    }

    String hms;
    UFormatedValue::formatHms(hms, 5, false);
    EXPECT_EQ(textOf(hms), u"0:00:05");
    UFormatedValue::formatHms(hms, 5, true);
    EXPECT_EQ(textOf(hms), u"00:00:05");

    EXPECT_DOUBLE_EQ(UFormatedValue::hoursOf(5400), 1.5);
    EXPECT_EQ(UFormatedValue::daysOf(2 * 86400 + 5), 2u);
    EXPECT_EQ(UFormatedValue::hourOfDay(86400 + 3 * 3600 + 61), 3);
    EXPECT_EQ(UFormatedValue::minuteOfHour(3 * 3600 + 61), 1);
    EXPECT_EQ(UFormatedValue::secondOfMinute(61), 1);
}

TEST(UFormatedValue, SizesOfHostileDoublesStayDefined)
{
    String out;
    UFormatedValue::formatSize(out, -1e30);
    EXPECT_EQ(textOf(out), u"-2147483648 " + tr("Bytes"));
    UFormatedValue::formatSize(out, std::nan(""));
    EXPECT_EQ(textOf(out), u"0 " + tr("Bytes"));
}

} // namespace
} // namespace vorn
