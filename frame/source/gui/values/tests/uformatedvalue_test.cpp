// Tests of the formatted value: its range, copies and text input.
#include "gui/values/uformatedvalue.h"

#include "collect/cmdate.h"
#include "collect/cmtime.h"
#include "collect/tests/timezoneguard.h"
#include "gui/values/tests/valuetesting.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

IPtr<UFormatedValue> newFormated(int32_t kind, int32_t minimum, int32_t maximum)
{
    return IPtr<UFormatedValue>::adopt(new UFormatedValue(kind, minimum, maximum));
}

// The bounds given for a date are ignored, even a range like -5..-1 that excludes zero, while the
// other kinds keep theirs. A new value starts at its effective minimum, which for dates is
// INT32_MIN and not the minimum passed in.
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
    // With false only the exact class name matches; with true the base classes count as well,
    // which is why the same name passes in the loop above.
    EXPECT_FALSE(value->isTypeOf("UIntValue", false));
    EXPECT_FALSE(value->isTypeOf("UFloatValue", true));
}

TEST(UFormatedValue, CopiesAndClonesKeepTheKind)
{
    IPtr<UFormatedValue> value = newFormated(UFormatedValue::kHexadecimal, 0, 1000);
    value->setInt(255);
    // The clone arrives with a reference for the caller, so it is adopted and not counted again.
    IPtr<CmObject> clone = IPtr<CmObject>::adopt(value->clone());
    // This has to be an ASSERT: the static_cast below is only valid if the clone really is a
    // UFormatedValue.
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
    // The zone is fixed for the whole test because the expected seconds and the parsed texts both
    // depend on it.
    TimeZoneGuard zone(kZoneUtc);
    // The constructor takes day, month, year, while the texts below put the month first: 3/14/2024
    // is this date.
    const CmDate date(14, 3, 2024);
    // A date value is set to this before parsing, so a text that is no date must leave exactly
    // these seconds.
    const uint32_t start = CmTime(CmDate(1, 6, 2020), CmTime(8, 0, 0)).getSeconds();
    struct Case
    {
        int32_t kind;
        const char16_t* text;
        uint32_t expected; // the integer's 32 bits
    };
    // A date without a time means midnight, and a time without a date gives only the seconds of
    // the day: 14:05:09 is 14 * 3600 + 5 * 60 + 9 = 50709. For the other kinds reading stops after
    // the leading number, and a text without one gives 0.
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
        // The 7 matches none of the results expected for the other kinds, so a value that was
        // simply left alone would be noticed.
        value->setInt(c.kind == UFormatedValue::kDateTime ? int32_t(start) : 7);
        IPtr<valuetest::RecordingController> controller =
            IPtr<valuetest::RecordingController>::adopt(new valuetest::RecordingController);
        // The controller is attached after setInt, so its list holds only what fromString reports.
        value->setController(controller.get(), 1, false);
        value->fromString(c.text);
        // Compared unsigned, since date values use all 32 bits and later dates would be negative
        // as int32_t.
        EXPECT_EQ(uint32_t(value->getInt()), c.expected) << std::string(ConstString(c.text).text8());
        EXPECT_EQ(controller->edits.size(), 1u) << "every text input is a user edit";
        // The controller is declared after the value and its pointer is released first, so the
        // link is cut before that.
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
        // Any text other than exactly "now" is declined, which leaves the parsing to the value
        // itself.
        if (ConstString(text).compare(ConstString(u"now")) != 0)
            return kResultFalse;
        value->editInt(1);
        return kResultOk;
    }
};

TEST(UFormatedValue, DateValuesAskTheirRepresentationFirst)
{
    TimeZoneGuard zone(kZoneUtc);
    // The range 0..0 would allow nothing but 0 for another kind; a date value replaces it with the
    // full range, so 1 and 3600 fit.
    IPtr<UFormatedValue> value = newFormated(UFormatedValue::kDateTime, 0, 0);
    IPtr<NowRepresentation> representation = IPtr<NowRepresentation>::adopt(new NowRepresentation);
    value->setRepresentation(representation.get());
    value->fromString(u"now");
    EXPECT_EQ(value->getInt(), 1);
    // The representation declines this text, so the value parses it as a time: one hour is 3600
    // seconds.
    value->fromString(u"1:00:00 AM");
    EXPECT_EQ(value->getInt(), 3600);
    // A null text changes nothing, and the earlier 3600 stays.
    value->fromString(nullptr);
    EXPECT_EQ(value->getInt(), 3600);
    value->setRepresentation(nullptr);
}

} // namespace
} // namespace vorn
