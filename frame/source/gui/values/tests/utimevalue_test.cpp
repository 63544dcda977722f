// Tests of the time-of-day and date values: texts both ways, the date range and stepping.
#include "gui/values/utimevalue.h"

#include "collect/cmdate.h"
#include "gui/values/tests/valuetesting.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {

namespace {

using valuetest::make;
using valuetest::textOf;

// The integer counts seconds since midnight: 3725 is 1 * 3600 + 2 * 60 + 5, shown as 1:02:05.
TEST(USecondsValue, ShowsAndReadsTheTimeOfDay)
{
    auto value = make(new USecondsValue);
    value->setInt(3725);
    EXPECT_EQ(textOf(*value), u"1:02:05 AM");
    // A whole day of 86400 seconds more shows the same time, since full days do not appear in the
    // text.
    value->setInt(86400 + 3725);
    EXPECT_EQ(textOf(*value), u"1:02:05 AM");
    value->fromString(u"2:05:09 PM");
    EXPECT_EQ(value->getInt(), 14 * 3600 + 5 * 60 + 9);
    // Text that is no time leaves the integer at 50709, the 14:05:09 read before.
    value->fromString(u"no time");
    EXPECT_EQ(value->getInt(), 14 * 3600 + 5 * 60 + 9);
}

// The integer is a Julian day number, so one step of 1 is the next day.
TEST(UDateValue, StartsTodayAndStepsByDays)
{
    auto value = make(new UDateValue(0));
    CmDate today;
    today.setToday();
    EXPECT_EQ(value->getInt(), int32_t(today.getJulian()));
    EXPECT_TRUE(value->isStepByUnit());
    String expected;
    ASSERT_TRUE(today.format(expected, 0));
    EXPECT_EQ(textOf(*value), std::u16string(expected.text16()));
    value->increment();
    EXPECT_EQ(value->getInt(), int32_t(today.getJulian()) + 1);
    EXPECT_EQ(value->getMin(), int32_t(CmDate::toJulian(1, 1, 1601)));
}

TEST(UDateValue, ReadsDatesAndIgnoresOtherTexts)
{
    auto value = make(new UDateValue(0));
    value->fromString(u"3/14/2024");
    // The text puts the month first, while toJulian() takes day, month and year.
    EXPECT_EQ(value->getInt(), int32_t(CmDate::toJulian(14, 3, 2024)));
    value->fromString(u"nothing");
    EXPECT_EQ(value->getInt(), int32_t(CmDate::toJulian(14, 3, 2024)));
    auto recorder = make(new valuetest::Recorder);
    value->addDependent(recorder);
    value->setImmediate(true);
    // Format 0 is in use already, so nothing is announced. Format 1 changes the text, and
    // dependents hear of it although the date stays the same.
    value->setFormat(0);
    EXPECT_EQ(recorder->changes, 0);
    value->setFormat(1);
    EXPECT_EQ(recorder->changes, 1);
}

} // namespace

} // namespace vorn
