// Tests of the fraction and colour values: texts both ways, validation, the packed integer form,
// stepping and copying.
#include "gui/values/urationalvalue.h"

#include "gui/graphics/ucolor.h"
#include "gui/values/tests/valuetesting.h"
#include "gui/values/ucolorvalue.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace vorn {

namespace {

using valuetest::make;
using valuetest::textOf;
using valuetest::RecordingController;

// Each case starts from 1/1. Without options a sign ends up on the numerator, a 0 in either place
// becomes 1, and nothing is reduced, so 6/8 stays 6/8. Reading a number stops at the first
// character that does not fit: "7,9/2" gives 7, then 2 after the slash.
TEST(URationalValue, TextsReadAndPrintTheFraction)
{
    const struct
    {
        const char16_t* text;
        int32_t options;
        const char16_t* shown;
    } cases[] = {{u"3/4", 0, u"3/4"},   {u"6/8", 0, u"6/8"},   {u"5", 0, u"5/1"},       {u"3/0", 0, u"3/1"},
                 {u"0/4", 0, u"1/4"},   {u"-3/4", 0, u"-3/4"}, {u"3/-4", 0, u"-3/4"},   {u"-3/-4", 0, u"3/4"},
                 {u"-3/4", 1, u"1/4"},  {u"3/-4", 1, u"3/1"},  {u"-3/-4", 1, u"-3/1"},  {u"7,9/2", 0, u"7/2"},
                 {u"x", 0, u"1/1"},     {u"3/", 0, u"3/1"}};
    for (const auto& c : cases) {
        auto value = make(new URationalValue(1, 1, c.options));
        value->fromString(c.text);
        EXPECT_EQ(textOf(*value), c.shown) << std::string(c.text, c.text + std::u16string(c.text).size());
    }
}

TEST(URationalValue, IntegerFormPacksBothNumbers)
{
    auto value = make(new URationalValue);
    // The numerator sits above the lower 16 bits and the denominator in them: 3 * 65536 + 4 is
    // 0x30004.
    value->setInt(0x30004);
    EXPECT_EQ(value->getNumerator(), 3);
    EXPECT_EQ(value->getDenominator(), 4);
    EXPECT_EQ(value->getInt(), 0x30004);
    EXPECT_EQ(value->getMin(), 0);
    EXPECT_EQ(value->getMax(), 100);
    // The range is fixed, so setMax has no effect. It is no limit on the packed form either, which
    // at 0x30004 lies far above 100.
    value->setMax(5);
    EXPECT_EQ(value->getMax(), 100);
}

TEST(URationalValue, IncrementStepsTheNumeratorAsAnEdit)
{
    auto controller = make(new RecordingController);
    auto value = make(new URationalValue(3, 4));
    value->setController(controller, 8, false);
    value->increment();
    EXPECT_EQ(textOf(*value), u"4/4");
    // Checked before the decrement, which is an edit as well and would add a second entry.
    EXPECT_EQ(controller->edits, (std::vector<int32_t>{8}));
    value->decrement();
    EXPECT_EQ(textOf(*value), u"3/4");
}

// Keeps the numerator from 1 to 64, as a time signature does.
class ClampedRational : public URationalValue
{
public:
    ClampedRational(int32_t numerator, int32_t denominator) : URationalValue(numerator, denominator) {}
    void validate(int32_t& numerator, int32_t& denominator) const override
    {
        // The base rules run first and the clamp last, so whatever they make of the numerator, the
        // result lies from 1 to 64.
        URationalValue::validate(numerator, denominator);
        numerator = std::clamp(numerator, 1, 64);
    }
};

// Moving by a count ends where that many single steps end, in one edit.
TEST(URationalValue, MovingTheNumeratorEndsWhereTheSingleStepsEnd)
{
    constexpr int32_t kLowest = std::numeric_limits<int32_t>::min();
    constexpr int32_t kHighest = std::numeric_limits<int32_t>::max();
    // The starts lie on both sides of 0, just below the clamp at 64 and two from either end of the
    // range, so that the counts cross or hit each of these borders.
    const int32_t starts[] = {-7, -3, -1, 1, 2, 5, 60, kLowest + 2, kHighest - 2};
    const int32_t counts[] = {-9, -5, -4, -3, -2, -1, 1, 2, 3, 4, 5, 9};
    for (const int32_t options : {0, int32_t(URationalValue::kPositiveOnly)}) {
        for (const bool clamped : {false, true}) {
            for (const int32_t start : starts) {
                for (const int32_t count : counts) {
                    SCOPED_TRACE(testing::Message() << "options " << options << " clamped " << clamped << " from "
                                                    << start << " by " << count);
                    auto create = [&]() -> IPtr<URationalValue> {
                        auto value = make(clamped ? new ClampedRational(start, 3) : new URationalValue(start, 3));
                        value->setOptions(options);
                        // A constructor of the base class cannot reach the override of validate,
                        // and the options were not set yet. Setting the numbers again puts the
                        // start through the rules under test.
                        value->setRational(start, 3);
                        return value;
                    };
                    IPtr<URationalValue> stepped = create();
                    for (int32_t i = 0; i < std::abs(count); ++i) {
                        if (count > 0)
                            stepped->increment();
                        else
                            stepped->decrement();
                    }
                    IPtr<URationalValue> moved = create();
                    // The controller joins after create(), so setting up the start is not among
                    // the edits. One edit is expected even where the number stays, as from 1 by
                    // -1.
                    auto controller = make(new RecordingController);
                    moved->setController(controller, 8, false);
                    // A plain sum would be wrong across 0, which is no valid numerator. From -3 by
                    // 5 without options the steps give -2, -1, 1, 2, 3, while the sum is 2.
                    moved->moveNumerator(count);
                    EXPECT_EQ(moved->getNumerator(), stepped->getNumerator());
                    EXPECT_EQ(moved->getDenominator(), 3);
                    EXPECT_EQ(controller->edits, (std::vector<int32_t>{8})) << "one edit";
                }
            }
        }
    }
    auto far = make(new URationalValue(5, 4));
    // 5 plus the highest number does not fit into 32 bits and must stop at the end of the range
    // instead of wrapping to a negative one.
    far->moveNumerator(kHighest);
    EXPECT_EQ(far->getNumerator(), kHighest);
    far->moveNumerator(kLowest);
    EXPECT_EQ(far->getNumerator(), 1) << "down from above 0 it stays at 1";
    auto negative = make(new URationalValue(-5, 4));
    // From below 0 nothing stops the way down, so this ends at the lowest number.
    negative->moveNumerator(kLowest);
    EXPECT_EQ(negative->getNumerator(), kLowest);
}

TEST(URationalValue, CopiesAndFloatValuesTakeTheQuotient)
{
    auto source = make(new URationalValue(7, 2));
    auto target = make(new URationalValue);
    target->copyFrom(*source);
    EXPECT_EQ(textOf(*target), u"7/2");
    auto number = make(new UFloatValue(0.0f, 10.0f));
    number->copyFrom(*source);
    // The quotient is that of whole numbers: 7/2 gives 3, not 3.5.
    EXPECT_FLOAT_EQ(number->getFloat(), 3.0f);
    // The quotient would be 2147483648, one more than an int32_t holds. It has to arrive as a
    // large positive number, which the float value then cuts to its maximum of 10.
    auto extreme = make(new URationalValue(INT32_MIN, -1));
    number->copyFrom(*extreme);
    EXPECT_FLOAT_EQ(number->getFloat(), 10.0f);
}

TEST(UColorValue, TextsAreHashHexOrDecimal)
{
    auto value = make(new UColorValue);
    value->setInt(0xFF8800);
    EXPECT_EQ(textOf(*value), u"#FF8800");
    value->fromString(u"#00ff00");
    EXPECT_EQ(value->getInt(), 0x00FF00);
    value->fromString(u"255");
    EXPECT_EQ(value->getInt(), 255);
    // Texts that give no colour leave the 255 set above: a negative number, nothing, a hash
    // without digits, a word, and a hex number wider than the six digits of a colour.
    for (const char16_t* unchanged : {u"-1", u"", u"#", u"none", u"#FFFFFFFF"}) {
        value->fromString(unchanged);
        EXPECT_EQ(value->getInt(), 255);
    }
    EXPECT_STREQ(value->className(), "UColorValue");
    EXPECT_TRUE(value->isTypeOf("UIntValue", true));
}

TEST(UColorValue, ConvertsToAndFromColours)
{
    auto value = make(new UColorValue);
    // Each part of a colour has 16 bits, of which the value keeps the upper 8: 0x1200 becomes
    // 0x12. The way back fills the lower 8 with 0, so these parts, whose lower bits are 0, return
    // unchanged.
    UColor color(0x1200, 0x3400, 0x5600);
    value->setFromColor(color);
    EXPECT_EQ(value->getInt(), 0x123456);
    UColor out;
    EXPECT_TRUE(value->getColor(out));
    EXPECT_EQ(out.red, 0x1200);
    EXPECT_EQ(out.green, 0x3400);
    EXPECT_EQ(out.blue, 0x5600);
}

} // namespace

} // namespace vorn
