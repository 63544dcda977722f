// Tests of CmTime: the 1901 epoch, the machine's time zone and daylight saving, texts,
// persistence and the time interface.
#include "collect/cmtime.h"

#include "collect/cmrational.h"
#include "collect/fattributes.h"
#include "collect/formattedvalue.h"
#include "collect/tests/streamprobe.h"
#include "collect/tests/timezoneguard.h"

#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <string>

namespace vorn {
namespace {

// Pins down how CmTime turns local calendar times into unsigned 32-bit seconds counted from 1
// January 1901 universal time, and back. Constructing, reading, parsing and formatting depend on
// the zone, so those tests set up a TimeZoneGuard before making any time. Expected values come
// mostly from utc, which does plain calendar arithmetic without a zone. A time of day without a
// date lies on the first day of the range and takes only the standard offset, while a dated time
// can also be corrected for daylight saving. Later tests cover storage, comparison, the class
// registry and durations.
std::string narrow(const String& text)
{
    std::string out;
    // The cast keeps one char per 16-bit unit, which is enough because the texts compared here are
    // plain ASCII.
    for (const char16_t* p = text.text16(); *p; ++p)
        out += char(*p);
    return out;
}

// The universal time of a calendar moment given in universal time.
uint32_t utc(int32_t day, int32_t month, int32_t year, int32_t hour, int32_t minute = 0, int32_t second = 0)
{
    // Whole days since 1 January 1901 times 86400, plus the time of day. The product needs 64
    // bits: utc(1, 7, 2000, 10) is 36341 days and 36000 seconds, 3139898400, which no longer fits
    // a signed 32-bit integer.
    return uint32_t((int64_t(CmDate::toJulian(day, month, year)) - CmDate::kJulian1901) * 86400 + hour * 3600
                    + minute * 60 + second);
}

TEST(CmTime, EpochsAndRangeInUniversalTime)
{
    TimeZoneGuard zone(kZoneUtc);
    EXPECT_EQ(CmTime::getZoneOffset(), 0);
    EXPECT_EQ(CmTime(CmDate(1, 1, 1901), 0, 0, 0).getSeconds(), 0u);
    // 1970 begins 25202 days after 1901, so the constant must be 25202 * 86400 = 2177452800.
    EXPECT_EQ(int64_t(CmTime(CmDate(1, 1, 1970), 0, 0, 0).getSeconds()), CmTime::kUnixEpoch);
    // UINT32_MAX is 49710 whole days and 23295 seconds; the rest is 06:28:15, the last moment the
    // count can hold.
    EXPECT_EQ(CmTime(CmDate(6, 2, 2037), 6, 28, 15).getSeconds(), UINT32_MAX);
    // One second later wraps around to the start of the range.
    EXPECT_EQ(CmTime(CmDate(6, 2, 2037), 6, 28, 16).getSeconds(), 0u);

    // A day after noon on 29 February must be 1 March, so the conversion from seconds to a date
    // has to know the leap day.
    const CmTime leapDay(CmDate(29, 2, 2024), 12, 0, 0);
    EXPECT_EQ(leapDay.getDate().getJulian(), CmDate(29, 2, 2024).getJulian());
    EXPECT_EQ(CmTime(leapDay.getSeconds() + 86400).getDate().getJulian(), CmDate(1, 3, 2024).getJulian());
    EXPECT_EQ(CmTime(UINT32_MAX).getDate().getJulian(), CmDate(6, 2, 2037).getJulian());
}

TEST(CmTime, TimeOfDayAddsTheZoneOffsetWithoutDaylightSaving)
{
    TimeZoneGuard zone(kZonePlusOneNoDaylight);
    // The offset is what is added to local time to get universal time, so it is negative east of
    // Greenwich: 12:00 is 43200 - 3600 = 39600 seconds, or 11:00.
    EXPECT_EQ(CmTime::getZoneOffset(), -3600);
    IPtr<CmTime> noon = IPtr<CmTime>::adopt(new CmTime(12, 0, 0));
    EXPECT_EQ(noon->getSeconds(), 39600u);
    IPtr<ITime> time = queryInterface<ITime>(static_cast<FObject*>(noon.get()));
    ASSERT_TRUE(time);
    // -1 is no valid hour, minute or second, so a getter that reports success without writing its
    // result is noticed.
    int32_t hour = -1, minute = -1, second = -1;
    EXPECT_EQ(time->getHour(&hour), kResultOk);
    EXPECT_EQ(time->getMinute(&minute), kResultOk);
    EXPECT_EQ(time->getSecond(&second), kResultOk);
    EXPECT_EQ(hour, 12);
    EXPECT_EQ(minute, 0);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(time->getHour(nullptr), kInvalidArgument);
    EXPECT_EQ(noon->getUniversalHour(), 11);

    // Midnight lies before the range in universal time: the value wraps, the hour stays 0.
    const CmTime midnight(0, 0, 0);
    // 0 - 3600 in unsigned 32-bit arithmetic is 4294963696, which is UINT32_MAX - 3599.
    EXPECT_EQ(midnight.getSeconds(), UINT32_MAX - 3599);
    EXPECT_EQ(midnight.getHour(), 0);
    // A July moment in a zone without summer rules: the season alone must not switch daylight
    // saving on.
    EXPECT_FALSE(CmTime::isDaylightSaving(utc(1, 7, 2000, 12)));
}

TEST(CmTime, CorrectionMovesSummerTimesBackByTheShift)
{
    TimeZoneGuard zone(kZoneCentralEurope);
    const CmDate july(1, 7, 2000);
    // Without the flag only the standard offset of one hour is taken off, so noon in July is
    // stored as 11:00 universal time. With it the summer hour goes too, giving 10:00.
    const CmTime standard(july, 12, 0, 0);
    const CmTime corrected(july, 12, 0, 0, CmTime::kCorrectDaylightSaving);
    EXPECT_EQ(standard.getSeconds() - corrected.getSeconds(), 3600u);
    EXPECT_EQ(corrected.getSeconds(), utc(1, 7, 2000, 10));
    // Reading back adds the summer hour again, so hour and date come out as they were given.
    EXPECT_EQ(corrected.getHour(), 12);
    EXPECT_EQ(corrected.getDate().getJulian(), july.getJulian());

    // Winter times need no correction.
    const CmDate january(15, 1, 2000);
    EXPECT_EQ(CmTime(january, 12, 0, 0, CmTime::kCorrectDaylightSaving).getSeconds(),
              CmTime(january, 12, 0, 0).getSeconds());

    // The date with another time's local time of day.
    const CmTime combined(july, CmTime(january, 8, 30, 5, CmTime::kCorrectDaylightSaving));
    // The clock reading is carried over, not the universal time: 8:30:05 is 07:30:05 universal
    // time in January but 06:30:05 in July.
    EXPECT_EQ(combined.getSeconds(), utc(1, 7, 2000, 6, 30, 5));
    EXPECT_EQ(combined.getHour(), 8);
}

TEST(CmTime, ADateTakesATimeOfDayAloneAsItWasMade)
{
    // East of Greenwich a morning time of day alone wraps to the end of the range, and the zone's
    // rules put daylight saving both there and on 1 January 1901: the hour must not move with it.
    TimeZoneGuard zone(kZoneSydney);
    // January dates fall in Sydney's summer and July dates in its winter. At ten hours east, the
    // times before 10:00 wrap below zero, while 14:05:09 and 23:00 stay on the first day, so both
    // sides of the wrap meet a date.
    struct Case
    {
        CmDate date;
        int32_t hour;
        int32_t minute;
        int32_t second;
    } cases[] = {
        {CmDate(15, 1, 2005), 0, 30, 15},
        {CmDate(15, 1, 2005), 8, 0, 0},
        {CmDate(15, 1, 2005), 14, 5, 9},
        {CmDate(1, 7, 2005), 9, 59, 59},
        {CmDate(1, 7, 2005), 23, 0, 0},
    };
    for (const Case& c : cases) {
        const CmTime timeOfDay(c.hour, c.minute, c.second);
        int32_t hour = -1, minute = -1, second = -1;
        timeOfDay.getTimeOfDay(hour, minute, second);
        // Comparing the sum in seconds checks hour, minute and second at once.
        EXPECT_EQ(hour * 3600 + minute * 60 + second, c.hour * 3600 + c.minute * 60 + c.second) << c.hour;
        const CmTime combined(c.date, timeOfDay);
        // The expected value is built straight from the date and clock reading with the
        // correction, so both ways of making a dated time must agree to the second.
        EXPECT_EQ(combined.getSeconds(),
                  CmTime(c.date, c.hour, c.minute, c.second, CmTime::kCorrectDaylightSaving).getSeconds())
            << c.hour;
        EXPECT_EQ(combined.getHour(), c.hour);
    }
    // A time with a date gives its local time of day, daylight saving included.
    const CmTime summer(CmDate(15, 1, 2005), 8, 0, 0, CmTime::kCorrectDaylightSaving);
    // 8:00 in January is eleven hours ahead, 21:00 universal time of the day before. Put on 1 July
    // it becomes 22:00, yet the hour read from the clock is 8 both times.
    int32_t hour = -1, minute = -1, second = -1;
    summer.getTimeOfDay(hour, minute, second);
    EXPECT_EQ(hour, 8);
    EXPECT_EQ(CmTime(CmDate(1, 7, 2005), summer).getHour(), 8);
}

TEST(CmTime, DaylightSavingFollowsTheZoneRules)
{
    // The cases sit close around the changes: the starting second already counts as daylight
    // saving, the ending second no longer does. Half past midnight universal time on 27 October is
    // 02:30 in Central Europe, a clock reading that occurs twice that night; the universal time
    // tells which one is meant.
    struct Case
    {
        const char* zone;
        uint32_t t;
        bool daylight;
    } cases[] = {
        // Central Europe, 2024: from 31 March 01:00 to 27 October 01:00 universal time.
        {kZoneCentralEurope, utc(31, 3, 2024, 0, 59, 59), false},
        {kZoneCentralEurope, utc(31, 3, 2024, 1), true},
        {kZoneCentralEurope, utc(31, 3, 2024, 2), true},
        {kZoneCentralEurope, utc(27, 10, 2024, 0, 30), true},
        {kZoneCentralEurope, utc(27, 10, 2024, 1), false},
        {kZoneCentralEurope, utc(1, 1, 1901, 12), false},
        // US Eastern, 2024: from 10 March 07:00 to 3 November 06:00 universal time.
        {kZoneUsEastern, utc(10, 3, 2024, 6, 59, 59), false},
        {kZoneUsEastern, utc(10, 3, 2024, 7), true},
        {kZoneUsEastern, utc(27, 10, 2024, 6, 30), true},
        {kZoneUsEastern, utc(3, 11, 2024, 5, 59, 59), true},
        {kZoneUsEastern, utc(3, 11, 2024, 6), false},
        // Sydney: summer at the turn of the year.
        {kZoneSydney, utc(15, 1, 2024, 0), true},
        {kZoneSydney, utc(15, 7, 2024, 0), false},
        {kZoneUtc, utc(15, 7, 2024, 0), false},
    };
    for (const Case& c : cases) {
        TimeZoneGuard zone(c.zone);
        EXPECT_EQ(CmTime::isDaylightSaving(c.t), c.daylight) << c.zone << " " << c.t;
    }
}

TEST(CmTime, DaylightSavingStartAndEndAreTheZoneChanges)
{
    // South of the equator the end comes before the start within one calendar year, as for Sydney:
    // April against October. A zone without daylight saving gives 0 for both, and so do 1900 and
    // 2040, which lie outside the range of the count.
    struct Case
    {
        const char* zone;
        int32_t year;
        uint32_t start, end;
    } cases[] = {
        {kZoneCentralEurope, 2024, utc(31, 3, 2024, 1), utc(27, 10, 2024, 1)},
        {kZoneCentralEurope, 2010, utc(28, 3, 2010, 1), utc(31, 10, 2010, 1)},
        {kZoneUsEastern, 2024, utc(10, 3, 2024, 7), utc(3, 11, 2024, 6)},
        {kZoneSydney, 2024, utc(5, 10, 2024, 16), utc(6, 4, 2024, 16)},
        {kZoneCentralEurope, 2036, utc(30, 3, 2036, 1), utc(26, 10, 2036, 1)},
        {kZoneUtc, 2024, 0, 0},
        {kZoneCentralEurope, 1900, 0, 0},
        {kZoneCentralEurope, 2040, 0, 0},
    };
    for (const Case& c : cases) {
        TimeZoneGuard zone(c.zone);
        EXPECT_EQ(CmTime::daylightSavingStart(c.year).getSeconds(), c.start) << c.zone << " " << c.year;
        EXPECT_EQ(CmTime::daylightSavingEnd(c.year).getSeconds(), c.end) << c.zone << " " << c.year;
    }
}

TEST(CmTime, LocalDateAndTimeAcrossMidnight)
{
    TimeZoneGuard zone(kZoneUsEastern);
    // The offset is the standard one, five hours, and positive west of Greenwich; the summer hour
    // is not part of it.
    EXPECT_EQ(CmTime::getZoneOffset(), 5 * 3600);
    // 03:00 universal time is 23:00 of the day before in summer (UTC-4) and 22:00 in winter.
    const CmTime summer(utc(15, 3, 2024, 3));
    EXPECT_EQ(summer.getDate().getJulian(), CmDate(14, 3, 2024).getJulian());
    EXPECT_EQ(summer.getHour(), 23);
    // The result of getLocalTime is a shifted count: read as universal time it shows the local
    // clock, here 23:00 on 14 March. It must not be converted to local time a second time.
    EXPECT_EQ(summer.getLocalTime().getSeconds(), utc(14, 3, 2024, 23));
    const CmTime winter(utc(15, 1, 2024, 3));
    EXPECT_EQ(winter.getDate().getJulian(), CmDate(14, 1, 2024).getJulian());
    EXPECT_EQ(winter.getHour(), 22);
    EXPECT_EQ(winter.getMinute(), 0);
    EXPECT_EQ(winter.getUniversalHour(), 3);
}

TEST(CmTime, NowIsTheLocalTimeOfDayOnTheFirstDay)
{
    TimeZoneGuard zone(kZoneUtc);
    // The clock is read before and after setNow, so the stored value has to lie between the two
    // readings.
    const std::time_t before = std::time(nullptr);
    CmTime now;
    now.setNow();
    const std::time_t after = std::time(nullptr);
    EXPECT_LT(now.getSeconds(), 86400u);
    // Days in time_t begin at midnight universal time, so the remainder by 86400 is the time of
    // day.
    const uint32_t earliest = uint32_t(before % 86400);
    const uint32_t latest = uint32_t(after % 86400);
    // If midnight passes between the readings, the earliest value is larger than the latest and
    // the bounds mean nothing, so they are skipped.
    if (earliest <= latest) {
        EXPECT_GE(now.getSeconds(), earliest);
        EXPECT_LE(now.getSeconds(), latest);
    }
    EXPECT_EQ(now.getDate().getJulian(), CmDate::kJulian1901);

    TimeZoneGuard east(kZonePlusOneNoDaylight);
    const std::time_t eastBefore = std::time(nullptr);
    now.setNow();
    const std::time_t eastAfter = std::time(nullptr);
    // Adding 3600 moves the reading to the local clock one hour east, and the remainder takes
    // 23:30 universal time to 00:30.
    const int32_t hourBefore = int32_t((eastBefore + 3600) % 86400 / 3600);
    const int32_t hourAfter = int32_t((eastAfter + 3600) % 86400 / 3600);
    // The hour may change between the readings, so either one is accepted.
    EXPECT_TRUE(now.getHour() == hourBefore || now.getHour() == hourAfter) << now.getHour();
    // The local time of day lies on the first day of the range.
    EXPECT_EQ(now.getLocalTime().getSeconds() / 3600, uint32_t(now.getHour()));
}

TEST(CmTime, FormatsTheLocalTimeOfDay)
{
    TimeZoneGuard zone(kZoneUtc);
    String out;
    // The second argument decides whether seconds are shown. Hour 0 is written as 12 AM on the
    // twelve-hour clock.
    ASSERT_TRUE(CmTime(0u).format(out, false));
    EXPECT_EQ(narrow(out), "12:00 AM");
    ASSERT_TRUE(CmTime(0u).format(out, true));
    EXPECT_EQ(narrow(out), "12:00:00 AM");

    TimeZoneGuard europe(kZoneCentralEurope);
    const CmTime summer(CmDate(1, 7, 2000), 13, 5, 9, CmTime::kCorrectDaylightSaving);
    ASSERT_TRUE(summer.format(out, true));
    // 13 becomes 1 PM without a leading zero, while minutes and seconds keep two digits.
    EXPECT_EQ(narrow(out), "1:05:09 PM");
    ASSERT_TRUE(summer.format(out, false));
    EXPECT_EQ(narrow(out), "1:05 PM");
}

TEST(CmTime, ParsesTimesOfDayAndDatesWithTimes)
{
    TimeZoneGuard zone(kZoneCentralEurope);
    CmTime time;
    ASSERT_TRUE(time.parse(u"14:30"));
    // A time without a date takes only the standard offset: 52200 - 3600 = 48600.
    EXPECT_EQ(time.getSeconds(), uint32_t(14 * 3600 + 30 * 60 - 3600));
    EXPECT_EQ(time.getDate().getJulian(), CmDate::kJulian1901);
    EXPECT_EQ(time.getHour(), 14);

    // Dates are read as month, day, year. Mid-March is still winter time in Central Europe, so
    // 14:30 is 13:30 universal time; in July, below, two hours are taken off.
    ASSERT_TRUE(time.parse("3/14/2024 2:30 PM"));
    EXPECT_EQ(time.getSeconds(), utc(14, 3, 2024, 13, 30));
    ASSERT_TRUE(time.parse("7/1/2000 12:00"));
    EXPECT_EQ(time.getSeconds(), utc(1, 7, 2000, 10));
    EXPECT_EQ(time.getHour(), 12);
    // A date alone means local midnight, which in summer is 22:00 universal time of the day
    // before.
    ASSERT_TRUE(time.parse("7/1/2000"));
    EXPECT_EQ(time.getSeconds(), utc(30, 6, 2000, 22));

    // A failed parse must leave the old value, whether the text is no time, has an impossible
    // hour, lies outside the range or is empty.
    const uint32_t kept = time.getSeconds();
    EXPECT_FALSE(time.parse("half past two"));
    EXPECT_FALSE(time.parse("25:00"));
    EXPECT_FALSE(time.parse("1/1/1850 12:00"));
    EXPECT_FALSE(time.parse("1/1/2040 12:00"));
    EXPECT_FALSE(time.parse(""));
    EXPECT_EQ(time.getSeconds(), kept);
}

TEST(CmTime, InterfaceGivesTheLocalDateOnlyToADate)
{
    TimeZoneGuard zone(kZoneUsEastern);
    IPtr<CmTime> time = IPtr<CmTime>::adopt(new CmTime(utc(15, 3, 2024, 3)));
    IPtr<ITime> face = queryInterface<ITime>(static_cast<FObject*>(time.get()));
    ASSERT_TRUE(face);
    // The object can be found again from its interface pointer, and it is the same one, not a
    // copy.
    EXPECT_EQ(toCmObject(face.get()), time.get());

    IPtr<CmDate> date = IPtr<CmDate>::adopt(new CmDate);
    EXPECT_EQ(face->getDate(static_cast<FObject*>(date.get())), kResultOk);
    EXPECT_EQ(date->getJulian(), CmDate(14, 3, 2024).getJulian());

    // Through the date's own interface as well.
    date->setJulian(0);
    IPtr<IDate> dateFace = queryInterface<IDate>(static_cast<FObject*>(date.get()));
    EXPECT_EQ(face->getDate(dateFace.get()), kResultOk);
    EXPECT_EQ(date->getJulian(), CmDate(14, 3, 2024).getJulian());

    // An object of a class other than CmDate cannot take the date and is refused, like a null
    // pointer.
    IPtr<CmRational> other = IPtr<CmRational>::adopt(new CmRational);
    EXPECT_EQ(face->getDate(static_cast<FObject*>(other.get())), kInvalidArgument);
    EXPECT_EQ(face->getDate(nullptr), kInvalidArgument);

    EXPECT_EQ(face->setNow(), kResultOk);
    // The local time of day lies on the first day, and in universal time it is five hours later,
    // so the value can pass 86400 but stays below 86400 + 18000.
    EXPECT_LT(time->getSeconds(), 86400u + 5 * 3600);
}

TEST(CmTime, ComparesAsUnsignedAndClones)
{
    IPtr<CmTime> early = IPtr<CmTime>::adopt(new CmTime(5u));
    // The top bit is set, so a signed comparison would take this time for a negative number and
    // sort it before 5.
    IPtr<CmTime> late = IPtr<CmTime>::adopt(new CmTime(0x80000000u));
    IPtr<CmTime> same = IPtr<CmTime>::adopt(new CmTime(5u));
    EXPECT_EQ(early->compare(late), -1);
    EXPECT_EQ(late->compare(early), 1);
    EXPECT_EQ(early->compare(same), 0);
    EXPECT_TRUE(early->isEqual(same));
    EXPECT_FALSE(early->isEqual(late));
    // A date made from the same number 5 is still not equal, because the class has to match too.
    IPtr<CmDate> date = IPtr<CmDate>::adopt(new CmDate(5u));
    EXPECT_FALSE(early->isEqual(date));
    // The hash is the seconds modulo the table size: 2147483648 % 1000 = 648.
    EXPECT_EQ(late->hash(1000), 0x80000000u % 1000);
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(late->clone());
    EXPECT_TRUE(copy->isTypeOf("CmTime"));
    EXPECT_TRUE(copy->isEqual(late));
    EXPECT_STREQ(late->className(), "CmTime");
    EXPECT_TRUE(late->isTypeOf("FObject"));
}

TEST(CmTime, BinaryAndAttributeForms)
{
    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        // The writer lives in its own block, so it is gone before the stream is rewound and read.
        PlainStreamContext writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(CmTime(0x01020304u).writeBinary(writer));
    }
    ASSERT_EQ(stream->getSize(), 4);
    // The lowest byte comes first in the stream, so 0x01020304 begins with 0x04.
    EXPECT_EQ(stream->getData()[0], 0x04);
    EXPECT_EQ(stream->getData()[3], 0x01);
    stream->rewind();
    PlainStreamContext reader(*stream, CmStreamContext::kReading);
    CmTime read;
    ASSERT_TRUE(read.readBinary(reader));
    EXPECT_EQ(read.getSeconds(), 0x01020304u);
    // The four bytes are used up, so the second read fails and must leave the value from the
    // first.
    EXPECT_FALSE(read.readBinary(reader));
    EXPECT_EQ(read.getSeconds(), 0x01020304u);

    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(CmTime(UINT32_MAX).store(*attributes));
    // The attribute holds the unsigned value 4294967295 in 64 bits; sign extension would have
    // turned it into -1.
    EXPECT_EQ(attributes->getIntValue("Seconds"), int64_t(UINT32_MAX));
    CmTime restored;
    ASSERT_TRUE(restored.restore(*attributes));
    EXPECT_EQ(restored.getSeconds(), UINT32_MAX);
    IPtr<FAttributes> empty = IPtr<FAttributes>::adopt(new FAttributes);
    // Without a Seconds attribute restoring fails and the time stays as it was.
    EXPECT_FALSE(restored.restore(*empty));
    EXPECT_EQ(restored.getSeconds(), UINT32_MAX);
}

TEST(CmTime, RegistryCreatesByNameAndIdentifier)
{
    ClassFactory* factory = ClassFactory::instance();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->findByName("CmTime"), &CmTime::metaClass);
    IPtr<FUnknown> byName = IPtr<FUnknown>::adopt(factory->createInstanceByName("CmTime"));
    CmObject* object = toCmObject(byName);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->className(), "CmTime");

    // The same call also accepts the class identifier written as 32 hexadecimal digits.
    IPtr<FUnknown> byId = IPtr<FUnknown>::adopt(factory->createInstanceByName("AB108A084C06492AB99ED67943466024"));
    ASSERT_TRUE(byId);
    IPtr<ITime> face = queryInterface<ITime>(byId);
    ASSERT_TRUE(face);
    // Equal addresses show that the object made by the identifier is handed out through its ITime
    // interface already.
    EXPECT_EQ(static_cast<void*>(face.get()), static_cast<void*>(byId.get()));
    EXPECT_EQ(static_cast<CmTime*>(toCmObject(byId))->getSeconds(), 0u);
}

} // namespace
} // namespace vorn

namespace vorn {
namespace {

// A duration is the bare count of seconds, so no zone is set up here. 3725 is 1 hour, 2 minutes
// and 5 seconds.
TEST(CmTime, DurationSpellsTheSecondsCount)
{
    IPtr<CmTime> time = IPtr<CmTime>::adopt(new CmTime);
    time->setSeconds(3725);
    String expected;
    FormattedValueTexts::formatDuration(expected, 3725, true);
    String out("old");
    time->formatDuration(out, true);
    EXPECT_EQ(out.compare(expected), 0);
    // The output started as "old"; it has to be replaced, not left alone.
    EXPECT_NE(out.compare(ConstString("old")), 0);
    String fine;
    time->formatDuration(fine, false);
    EXPECT_GT(fine.length(), out.length()) << "the fine form adds the seconds";
}

} // namespace
} // namespace vorn
