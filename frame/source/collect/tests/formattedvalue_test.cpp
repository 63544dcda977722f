// Tests of the formatted values and their texts: the value's range, copies and text input, the
// format kinds, sizes, durations, clocks, doubles, copy names, and reading sizes and dates back.
#include "collect/formattedvalue.h"

#include "collect/cmdate.h"
#include "collect/cmtime.h"
#include "collect/utranslatedstring.h"
#include "gui/values/tests/valuetesting.h"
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

IPtr<UFormatedValue> newFormated(int32_t kind, int32_t minimum, int32_t maximum)
{
    return IPtr<UFormatedValue>::adopt(new UFormatedValue(kind, minimum, maximum));
}

TEST(UFormatedValue, DateAndTimeValuesAlwaysTakeTheWhole32BitRange)
{
    struct Case
    {
        int32_t kind;
        int32_t minimum;
        int32_t maximum;
        int32_t expectedMinimum;
        int32_t expectedMaximum;
    };
    const Case cases[] = {
        {UFormatedValue::kDateTime, 0, 10, INT32_MIN, INT32_MAX},
        {UFormatedValue::kDateTime, -5, -1, INT32_MIN, INT32_MAX},
        {UFormatedValue::kSize, 0, 10, 0, 10},
        {UFormatedValue::kDuration, 60, 3600, 60, 3600},
        {UFormatedValue::kPlain, -3, 3, -3, 3},
    };
    for (const Case& c : cases) {
        IPtr<UFormatedValue> value = newFormated(c.kind, c.minimum, c.maximum);
        EXPECT_EQ(value->getMin(), c.expectedMinimum) << c.kind;
        EXPECT_EQ(value->getMax(), c.expectedMaximum) << c.kind;
        EXPECT_EQ(value->getInt(), c.expectedMinimum) << c.kind;
        EXPECT_EQ(value->getFormatKind(), c.kind);
    }
}

TEST(UFormatedValue, IsAnIntegerValueOfItsOwnClass)
{
    IPtr<UFormatedValue> value = newFormated(UFormatedValue::kBitRate, 0, 100);
    EXPECT_STREQ(value->className(), "UFormatedValue");
    for (const char* name : {"UFormatedValue", "UIntValue", "UValue", "CmObject"})
        EXPECT_TRUE(value->isTypeOf(name, true)) << name;
    EXPECT_FALSE(value->isTypeOf("UIntValue", false));
    EXPECT_FALSE(value->isTypeOf("UFloatValue", true));
}

TEST(UFormatedValue, CopiesAndClonesKeepTheKind)
{
    IPtr<UFormatedValue> value = newFormated(UFormatedValue::kHexadecimal, 0, 1000);
    value->setInt(255);
    IPtr<CmObject> clone = IPtr<CmObject>::adopt(value->clone());
    ASSERT_TRUE(clone->isA("UFormatedValue"));
    auto* copy = static_cast<UFormatedValue*>(clone.get());
    EXPECT_EQ(copy->getFormatKind(), UFormatedValue::kHexadecimal);
    EXPECT_EQ(copy->getInt(), 255);
    EXPECT_EQ(copy->getMax(), 1000);
    IPtr<UFormatedValue> constructed = IPtr<UFormatedValue>::adopt(new UFormatedValue(*copy));
    EXPECT_EQ(constructed->getFormatKind(), UFormatedValue::kHexadecimal);
    EXPECT_EQ(constructed->getInt(), 255);
}

TEST(UFormatedValue, TextInputReadsDatesForDateValuesAndNumbersOtherwise)
{
    TimeZoneGuard zone(kZoneUtc);
    const CmDate date(14, 3, 2024);
    const uint32_t start = CmTime(CmDate(1, 6, 2020), CmTime(8, 0, 0)).getSeconds();
    struct Case
    {
        int32_t kind;
        const char16_t* text;
        uint32_t expected; // the integer's 32 bits
    };
    const Case cases[] = {
        {UFormatedValue::kDateTime, u"3/14/2024 2:05:09 PM", CmTime(date, CmTime(14, 5, 9)).getSeconds()},
        {UFormatedValue::kDateTime, u"3/14/2024", CmTime(date, CmTime(0, 0, 0)).getSeconds()},
        {UFormatedValue::kDateTime, u"2:05:09 PM", CmTime(14, 5, 9).getSeconds()},
        {UFormatedValue::kDateTime, u"not a time", start},
        // Other kinds read the number as an integer value does: no units, no dates.
        {UFormatedValue::kSize, u"2 KB", 2},
        {UFormatedValue::kPlain, u"3/14/2024", 3},
        {UFormatedValue::kDuration, u"no number", 0},
    };
    for (const Case& c : cases) {
        IPtr<UFormatedValue> value = newFormated(c.kind, 0, INT32_MAX);
        value->setInt(c.kind == UFormatedValue::kDateTime ? int32_t(start) : 7);
        IPtr<valuetest::RecordingController> controller =
            IPtr<valuetest::RecordingController>::adopt(new valuetest::RecordingController);
        value->setController(controller.get(), 1, false);
        value->fromString(c.text);
        EXPECT_EQ(uint32_t(value->getInt()), c.expected) << std::string(ConstString(c.text).text8());
        EXPECT_EQ(controller->edits.size(), 1u) << "every text input is a user edit";
        value->setController(nullptr, 0, false);
    }
}

// Takes the text "now" over and sets 1.
class NowRepresentation : public FObject, public IStringRepresentation
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (answerInterface<IStringRepresentation>(this, iid, obj))
            return kResultOk;
        return FObject::queryInterface(iid, obj);
    }
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }
    tresult toString(IValue2*, IString*) override { return kResultFalse; }
    tresult fromString(IValue2* value, const char16_t* text) override
    {
        if (ConstString(text).compare(ConstString(u"now")) != 0)
            return kResultFalse;
        value->editInt(1);
        return kResultOk;
    }
};

TEST(UFormatedValue, DateValuesAskTheirRepresentationFirst)
{
    TimeZoneGuard zone(kZoneUtc);
    IPtr<UFormatedValue> value = newFormated(UFormatedValue::kDateTime, 0, 0);
    IPtr<NowRepresentation> representation = IPtr<NowRepresentation>::adopt(new NowRepresentation);
    value->setRepresentation(representation.get());
    value->fromString(u"now");
    EXPECT_EQ(value->getInt(), 1);
    value->fromString(u"1:00:00 AM");
    EXPECT_EQ(value->getInt(), 3600);
    value->fromString(nullptr);
    EXPECT_EQ(value->getInt(), 3600);
    value->setRepresentation(nullptr);
}

} // namespace
} // namespace vorn
