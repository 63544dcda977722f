// Tests of the numeric values: ranges and their setters, normalized positions, typed texts,
// stepping, wrapping floats, defaults, transforms and storage.
#include "gui/values/unumericvalue.h"

#include "collect/fattributes.h"
#include "collect/tests/streamprobe.h"
#include "gui/values/tests/valuetesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vorn {

namespace {

using valuetest::flushChanges;
using valuetest::make;
using valuetest::textOf;
using valuetest::Recorder;
using valuetest::RecordingController;

// Maps 0..1 onto 20..20000 linearly.
class RangeTransform : public FObject, public IValueTransform
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (answerInterface<IValueTransform>(this, iid, obj))
            return kResultOk;
        return FObject::queryInterface(iid, obj);
    }
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }
    // The exact inverse of fromNormalized: 10010 gives (10010 - 20) / 19980 = 0.5. Both directions
    // must agree, or a position read back would differ from the one set.
    double toNormalized(double plain) override { return (plain - 20.0) / 19980.0; }
    double fromNormalized(double normalized) override { return 20.0 + normalized * 19980.0; }
};

TEST(UIntValue, TypedTextsApplyTheirOperator)
{
    // Each text meets a value of 50 in 0..100. An operator after the number applies it to the
    // current value: 4/ gives 12.5, cut to 12, and 0,5* gives 25, so the operand keeps its
    // fraction. Dividing by 0 leaves 50. A comma is a decimal sign, and leading letters are
    // skipped. A minus in front is a sign, so -3 clamps to 0, while 5- subtracts and gives 45.
    const struct
    {
        const char16_t* text;
        int32_t result;
    } cases[] = {{u"10+", 60}, {u"2*", 100}, {u"4/", 12}, {u"0/", 50}, {u"7,9", 7}, {u"10", 10},
                 {u"-3", 0},   {u"5-", 45},  {u"abc", 0}, {u"0,5*", 25}, {u"x 30", 30}};
    for (const auto& c : cases) {
        auto value = make(new UIntValue(0, 100));
        value->setInt(50);
        value->fromString(c.text);
        EXPECT_EQ(value->getInt(), c.result) << std::string(c.text, c.text + std::u16string(c.text).size());
    }
    // With a range that reaches below zero the same text keeps its sign and is not clamped.
    auto negative = make(new UIntValue(-10, 10));
    negative->fromString(u"-3");
    EXPECT_EQ(negative->getInt(), -3);
    auto bounded = make(new UIntValue(1, 10));
    bounded->setInt(5);
    // A text without a number reads as 0 and is then clamped, so the result is the minimum 1 and
    // not the earlier 5.
    bounded->fromString(u"none");
    EXPECT_EQ(bounded->getInt(), 1);
}

TEST(UIntValue, TypedTextIsReportedAsAnEdit)
{
    auto controller = make(new RecordingController);
    auto value = make(new UIntValue(0, 100));
    value->setController(controller, 4, false);
    value->fromString(u"33");
    EXPECT_EQ(controller->edits.size(), 1u);
}

TEST(UIntValue, RaisingTheMinimumAboveTheMaximumMovesBoth)
{
    auto value = make(new UIntValue(1, 10));
    // The new minimum 20 lies above the maximum 10, so the maximum follows to 20 and the value is
    // lifted with them.
    value->setMin(20);
    EXPECT_EQ(value->getMin(), 20);
    EXPECT_EQ(value->getMax(), 20);
    EXPECT_EQ(value->getInt(), 20);
    // The other direction is not symmetric: the minimum stays at 20 although the maximum is now 0,
    // and the value goes to the maximum. Code that reads the range cannot rely on the minimum
    // being the smaller number.
    value->setMax(0);
    EXPECT_EQ(value->getMax(), 0);
    EXPECT_EQ(value->getMin(), 20);
    EXPECT_EQ(value->getInt(), 0);
}

TEST(UIntValue, RangeChangeWithoutMoveStillAnnounces)
{
    auto value = make(new UIntValue(0, 10));
    auto recorder = make(new Recorder);
    value->addDependent(recorder);
    // Changes are then announced at once, so the counter can be checked directly after each call.
    value->setImmediate(true);
    value->setMax(20);
    EXPECT_EQ(recorder->changes, 1);
    // Setting the bound it already has is no change and is not announced.
    value->setMax(20);
    EXPECT_EQ(recorder->changes, 1);
}

TEST(UIntValue, NormalizedPositionsRound)
{
    auto value = make(new UIntValue(0, 10));
    // 0.45 of 0..10 is 4.5 and goes up to 5, 0.44 is 4.4 and goes down to 4. The position read
    // back is that of the stored integer, 0.4, and not the 0.44 that was set.
    value->setNormalized(0.45f);
    EXPECT_EQ(value->getInt(), 5);
    value->setNormalized(0.44f);
    EXPECT_EQ(value->getInt(), 4);
    EXPECT_FLOAT_EQ(value->getNormalized(), 0.4f);
    // A range without width has no positions to divide by; the answer is 0, not NaN.
    auto empty = make(new UIntValue(3, 3));
    EXPECT_EQ(empty->getNormalized(), 0.0f);
}

TEST(UIntValue, SteppingClampsAtTheEnds)
{
    auto value = make(new UIntValue(0, 2));
    value->increment();
    value->increment();
    value->increment();
    EXPECT_EQ(value->getInt(), 2);
    value->decrement();
    EXPECT_EQ(value->getInt(), 1);
    // At the lowest integer a plain subtraction would overflow, so the step has to stop before it
    // calculates.
    auto extreme = make(new UIntValue(INT32_MIN, INT32_MAX));
    extreme->decrement();
    EXPECT_EQ(extreme->getInt(), INT32_MIN);
}

TEST(UIntDefValue, DefaultIsKeptQuietly)
{
    auto value = make(new UIntDefValue(0, 10, 3));
    auto recorder = make(new Recorder);
    value->addDependent(recorder);
    value->setImmediate(true);
    int32_t def = 0;
    EXPECT_TRUE(value->getDefault(def));
    EXPECT_EQ(def, 3);
    EXPECT_TRUE(value->setDefault(6));
    // The default is only a number kept beside the value; changing it does not move the value, so
    // dependents hear nothing.
    EXPECT_EQ(recorder->changes, 0);
    float f = 0.0f;
    // The float access is reached through the IValue2 interface and works on the same integer
    // default: it reads 6 as 6.0, and 2.6 is stored as 3.
    EXPECT_TRUE(static_cast<IValue2*>(value.get())->getDefaultFloat(f));
    EXPECT_EQ(f, 6.0f);
    EXPECT_TRUE(static_cast<IValue2*>(value.get())->setDefaultFloat(2.6f));
    EXPECT_TRUE(value->getDefault(def));
    EXPECT_EQ(def, 3);
}

TEST(UIntDefValue, FloatDefaultsRoundToTheNearestInteger)
{
    struct Case {
        float given;
        int32_t expected;
    };
    // Negative numbers need care: adding a half and cutting off would turn -4.6 into -4 instead of
    // -5.
    const Case cases[] = {{2.6f, 3}, {2.4f, 2}, {2.5f, 3}, {-5.0f, -5}, {-4.6f, -5}, {-4.4f, -4}, {-0.2f, 0}};
    for (const Case& c : cases) {
        auto value = make(new UIntDefValue(-10, 10, 0));
        EXPECT_TRUE(static_cast<IValue2*>(value.get())->setDefaultFloat(c.given));
        // 99 lies outside the range, so a getDefault that wrote nothing would not pass by chance.
        int32_t def = 99;
        EXPECT_TRUE(value->getDefault(def));
        EXPECT_EQ(def, c.expected) << c.given;
    }
}

TEST(UFloatValue, IncrementUsesTheStep)
{
    auto value = make(new UFloatValue(0.0f, 1.0f));
    // No step is set yet, so it follows from the precision: four decimals give 0.0001.
    value->increment();
    EXPECT_FLOAT_EQ(value->getFloat(), 0.0001f);
    value->setFloat(0.0f);
    value->setStep(0.25f);
    value->increment();
    EXPECT_FLOAT_EQ(value->getFloat(), 0.25f);
    value->setPrecision(0);
    // A step of 0 means the step comes from the precision again, and with no decimals that is 1.
    value->setStep(0.0f);
    EXPECT_EQ(value->getStep(), 1.0f);
}

TEST(UFloatValue, TextHasPrecisionDecimalsAndNoNegativeZero)
{
    auto value = make(new UFloatValue(-1.0f, 1.0f));
    // Rounded to four decimals this is zero, and the minus sign must not remain in front of it.
    value->setFloat(-0.00001f);
    EXPECT_EQ(textOf(*value), u"0.0000");
    value->setFloat(0.5f);
    value->setPrecision(2);
    EXPECT_EQ(textOf(*value), u"0.50");
    // The comma is read as a decimal sign, and the operator of the next text works on the current
    // value: 0.25 * 2 = 0.5.
    value->fromString(u"0,25");
    EXPECT_FLOAT_EQ(value->getFloat(), 0.25f);
    value->fromString(u"2*");
    EXPECT_FLOAT_EQ(value->getFloat(), 0.5f);
}

TEST(UFloatValue, WrappingFloatWrapsOverTheRange)
{
    auto value = make(new UFloatValue(0.0f, 360.0f));
    // The range has a width of 360, so 370 becomes 370 - 360 = 10 and -10 becomes -10 + 360 = 350.
    value->setWrapping(true);
    value->setFloat(350.0f);
    value->setFloat(370.0f);
    EXPECT_FLOAT_EQ(value->getFloat(), 10.0f);
    value->setFloat(-10.0f);
    EXPECT_FLOAT_EQ(value->getFloat(), 350.0f);
}

// Numbers beyond the float range arrive as infinities; on a wrapping range they have no
// remainder, so they clamp to the end they run towards as on a plain range.
TEST(UFloatValue, InfiniteInputsClampToTheRange)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas below may capture nothing and spell out
        // infinity themselves.
        void (*apply)(UFloatValue&);
        float expected;
    };
    // Every way into the value is covered. 1e39 is above the largest float, about 3.4e38, and the
    // double 1e300 from the attributes does not fit a float either.
    const Case cases[] = {
        {"text above", [](UFloatValue& v) { v.fromString(u"1e39"); }, 360.0f},
        {"text below", [](UFloatValue& v) { v.fromString(u"-1e39"); }, 0.0f},
        {"setFloat", [](UFloatValue& v) { v.setFloat(std::numeric_limits<float>::infinity()); }, 360.0f},
        {"restore",
         [](UFloatValue& v) {
             auto attributes = make(new FAttributes);
             attributes->setFloat("Value", 1e300);
             v.restore(*attributes);
         },
         360.0f},
        {"readBinary",
         [](UFloatValue& v) {
             IPtr<FMemoryStream> stream = newMemoryStream();
             {
                 // The writer gets its own block, so it is gone before the stream is rewound and
                 // read.
                 PlainStreamContext writer(*stream, CmStreamContext::kWriting);
                 writer.getStreamer().writeFloat(-std::numeric_limits<float>::infinity());
             }
             stream->rewind();
             PlainStreamContext reader(*stream, CmStreamContext::kReading);
             v.readBinary(reader);
         },
         0.0f},
    };
    // Both modes must give the same results, since an infinite input has no place on the circle.
    for (const bool wrapping : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (wrapping ? " wrapping" : " clamping"));
            auto value = make(new UFloatValue(0.0f, 360.0f));
            value->setWrapping(wrapping);
            // 90 is neither end of the range, so an input that was ignored would be noticed.
            value->setFloat(90.0f);
            c.apply(*value);
            EXPECT_FLOAT_EQ(value->getFloat(), c.expected);
        }
    }
    auto unbounded = make(new UFloatValue(0.0f, 360.0f));
    unbounded->setWrapping(true);
    // An infinite end leaves no width to wrap over, so 400 clamps to 360; on the range 0..360 it
    // would have become 40.
    unbounded->setMinFloat(-inf);
    unbounded->setFloat(400.0f);
    EXPECT_FLOAT_EQ(unbounded->getFloat(), 360.0f);
}

// A NaN bound is no bound; an endless one is kept at the largest float, so that positions in the
// range and conversions of a clamped value stay finite.
TEST(UFloatValue, BoundsRefuseNaNAndKeepEndlessEndsFinite)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::nanf("");
    const float lowest = std::numeric_limits<float>::lowest();
    const float highest = std::numeric_limits<float>::max();
    // A NaN bound leaves the range and the value as they were. An infinite minimum becomes the
    // largest float and takes the maximum and the value along. An infinitely low maximum moves the
    // value but leaves the minimum at 0, so that range runs downwards.
    const struct
    {
        const char* name;
        bool minimum; // else the maximum is set
        float bound;
        float expectedMin;
        float expectedMax;
        float expectedValue;
    } cases[] = {
        {"NaN minimum", true, nan, 0.0f, 360.0f, 90.0f},
        {"NaN maximum", false, nan, 0.0f, 360.0f, 90.0f},
        {"endless minimum", true, -inf, lowest, 360.0f, 90.0f},
        {"endless maximum", false, inf, 0.0f, highest, 90.0f},
        {"minimum beyond everything", true, inf, highest, highest, highest},
        {"maximum below everything", false, -inf, 0.0f, lowest, lowest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto value = make(new UFloatValue(0.0f, 360.0f));
        value->setFloat(90.0f);
        if (c.minimum)
            value->setMinFloat(c.bound);
        else
            value->setMaxFloat(c.bound);
        EXPECT_EQ(value->getMinFloat(), c.expectedMin);
        EXPECT_EQ(value->getMaxFloat(), c.expectedMax);
        EXPECT_EQ(value->getFloat(), c.expectedValue);
        // With one end at the largest float the width is still finite, but the calculation must
        // not overflow on the way.
        const float position = value->getNormalized();
        EXPECT_TRUE(std::isfinite(position)) << position;
        for (const float x : {0.0f, 0.5f, 1.0f}) {
            value->setNormalized(x);
            EXPECT_TRUE(std::isfinite(value->getFloat())) << x;
            // The smaller of the two bounds is the lower limit, because the maximum can lie below
            // the minimum.
            EXPECT_GE(value->getFloat(), std::min(value->getMinFloat(), value->getMaxFloat())) << x;
        }
        value->setNormalized(0.0f);
        const float start = value->getFloat();
        value->setNormalized(1.0f);
        // Equality is allowed, since in one case both ends are the largest float and the two
        // positions give the same value.
        EXPECT_GE(value->getFloat(), start) << "the positions run from one end to the other";
        value->setWrapping(true);
        // Wrapping is tried with a number far outside most of these ranges; finding the remainder
        // must not produce NaN or infinity.
        value->setFloat(-1e30f);
        EXPECT_TRUE(std::isfinite(value->getFloat()));
    }
}

// Only an end set infinite makes a wrapping value clamp: finite ends at the largest floats wrap.
TEST(UFloatValue, AWrappingValueClampsOnlyAtEndsSetInfinite)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float lowest = std::numeric_limits<float>::lowest();
    const float highest = std::numeric_limits<float>::max();
    // An infinite end is stored as the largest float, so the bound alone cannot tell the two cases
    // apart and the value has to remember which one it was. Next to numbers of that size small
    // ones vanish: -1 wraps to the maximum less 1, which is the maximum again as a float. Likewise
    // 400 on lowest..360 wraps to lowest + 40, which is lowest, while clamping would give 360. The
    // last case shows that a finite bound set later brings the wrapping back.
    const struct
    {
        const char* name;
        float minimum;
        float maximum;
        float setMinimum; // NaN: the minimum is not set afterwards
        float setMaximum; // NaN: the maximum is not set afterwards
        float input;
        float expected;
    } cases[] = {
        {"finite maximum at the largest float", 0.0f, highest, NAN, NAN, -1.0f, highest},
        {"finite minimum at the lowest float", lowest, 0.0f, NAN, NAN, 1.0f, lowest},
        {"minimum set to the lowest float", 0.0f, 360.0f, lowest, NAN, 400.0f, lowest},
        {"minimum set infinite", 0.0f, 360.0f, -inf, NAN, 400.0f, 360.0f},
        {"maximum set infinite", 0.0f, 360.0f, NAN, inf, -1.0f, 0.0f},
        {"made with an infinite maximum", 0.0f, inf, NAN, NAN, -1.0f, 0.0f},
        {"made with an infinite minimum", -inf, 360.0f, NAN, NAN, 400.0f, 360.0f},
        {"made endless, minimum set finite", -inf, 360.0f, lowest, NAN, 400.0f, lowest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto value = make(new UFloatValue(c.minimum, c.maximum));
        // Wrapping is switched on before the bounds change, so the setters have to update the
        // choice between wrapping and clamping.
        value->setWrapping(true);
        // NaN marks a bound to leave alone, and since it is not equal even to itself only isnan
        // can detect it.
        if (!std::isnan(c.setMinimum))
            value->setMinFloat(c.setMinimum);
        if (!std::isnan(c.setMaximum))
            value->setMaxFloat(c.setMaximum);
        value->setFloat(c.input);
        EXPECT_EQ(value->getFloat(), c.expected);
    }
}

// The constructor keeps its bounds as setMinFloat and setMaxFloat do.
TEST(UFloatValue, ConstructedBoundsFollowTheBoundRules)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::nanf("");
    const float lowest = std::numeric_limits<float>::lowest();
    const float highest = std::numeric_limits<float>::max();
    // A bound given as NaN is replaced by a default of its own, 0 for the minimum and 1 for the
    // maximum, and the other bound is not affected: NaN and 5 give 0..5.
    const struct
    {
        float minimum;
        float maximum;
        float expectedMin;
        float expectedMax;
    } cases[] = {
        {-inf, inf, lowest, highest},
        {nan, nan, 0.0f, 1.0f},
        {nan, 5.0f, 0.0f, 5.0f},
        {-2.0f, inf, -2.0f, highest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.minimum) + " " + std::to_string(c.maximum));
        auto value = make(new UFloatValue(c.minimum, c.maximum));
        EXPECT_EQ(value->getMinFloat(), c.expectedMin);
        EXPECT_EQ(value->getMaxFloat(), c.expectedMax);
        EXPECT_EQ(value->getFloat(), c.expectedMin) << "it starts at the minimum";
        // This must hold for the range from lowest to highest too, whose width does not fit a
        // float.
        EXPECT_EQ(value->getNormalized(), 0.0f);
        value->setNormalized(1.0f);
        EXPECT_EQ(value->getFloat(), c.expectedMax);
    }
}

TEST(UFloatValue, NaNIsRefused)
{
    auto value = make(new UFloatValue(0.0f, 1.0f));
    value->setFloat(0.5f);
    // NaN compares false with both bounds, so clamping alone would not stop it; the earlier 0.5
    // stays.
    value->setFloat(std::nanf(""));
    EXPECT_FLOAT_EQ(value->getFloat(), 0.5f);
}

TEST(UFloatValue, IntegerFacesTruncate)
{
    auto value = make(new UFloatValue(-10.0f, 10.0f));
    value->setFloat(-2.7f);
    // The fraction is cut towards zero, so -2.7 gives -2 and not -3.
    EXPECT_EQ(value->getInt(), -2);
    value->setInt(3);
    EXPECT_FLOAT_EQ(value->getFloat(), 3.0f);
    // The integer setter moves the same bound the float access uses. The range is then -10..5 with
    // a width of 15, and the position 0.75 gives -10 + 11.25 = 1.25.
    value->setMax(5);
    EXPECT_FLOAT_EQ(value->getMaxFloat(), 5.0f);
    value->setNormalized(0.75f);
    EXPECT_FLOAT_EQ(value->getFloat(), 1.25f);
    EXPECT_FLOAT_EQ(value->getNormalized(), 0.75f);
}

TEST(UFloatValue, FormattingKeepsTheFloatExactly)
{
    auto value = make(new UFloatValue(0.0f, 10.0f));
    value->setFloat(2.5f);
    String text;
    // The number is formatted as this value would show it, with its four decimals, but 2.5 must
    // survive unchanged, fraction included.
    value->formatInt(7, text);
    EXPECT_EQ(std::u16string(text.text16()), u"7.0000");
    EXPECT_FLOAT_EQ(value->getFloat(), 2.5f);
    // The position 1 stands for the maximum, so the text is that of 10.
    value->formatNormalized(1.0f, text);
    EXPECT_EQ(std::u16string(text.text16()), u"10.0000");
    EXPECT_FLOAT_EQ(value->getFloat(), 2.5f);
}

TEST(UFloatDefValue, ResetAtTheDefaultAnnouncesNothing)
{
    auto controller = make(new RecordingController);
    auto value = make(new UFloatDefValue(0.0f, 1.0f, 0.5f));
    value->setController(controller, 1, false);
    // Set before the recorder is attached, so only what the reset does is counted. setFloat itself
    // is no user edit, as the empty list of edits shows.
    value->setFloat(0.5f);
    auto recorder = make(new Recorder);
    value->addDependent(recorder);
    value->setImmediate(true);
    EXPECT_TRUE(value->resetToDefault());
    EXPECT_EQ(recorder->changes, 0);
    EXPECT_TRUE(controller->edits.empty());
    value->setFloat(0.9f);
    // This time the reset moves the value from 0.9 to 0.5, and the controller hears of it as one
    // edit.
    EXPECT_TRUE(value->resetToDefault());
    EXPECT_FLOAT_EQ(value->getFloat(), 0.5f);
    EXPECT_EQ(controller->edits.size(), 1u);
    // A value of the plain class has no default to return to and reports that with false.
    auto plain = make(new UFloatValue(0.0f, 1.0f));
    EXPECT_FALSE(plain->resetToDefault());
}

TEST(UFloatTransformValue, TransformGivesTheRangeAndThePositions)
{
    RangeTransform* transform = new RangeTransform;
    auto value = make(new UFloatTransformValue(transform));
    // The test gives up its reference once the value has the transform. The raw pointer is still
    // compared further down, which is valid only because the value keeps the object alive.
    transform->release();
    // The bounds are what the transform gives for the positions 0 and 1, and the middle is 20 +
    // 0.5 * 19980 = 10010.
    EXPECT_FLOAT_EQ(value->getMinFloat(), 20.0f);
    EXPECT_FLOAT_EQ(value->getMaxFloat(), 20000.0f);
    value->setNormalized(0.5f);
    EXPECT_FLOAT_EQ(value->getFloat(), 10010.0f);
    EXPECT_FLOAT_EQ(value->getNormalized(), 0.5f);
    IPtr<IValueTransformTarget> target = vorn::queryInterface<IValueTransformTarget>(static_cast<CmObject*>(value.get()));
    ASSERT_TRUE(target);
    EXPECT_EQ(target->getTransform(), static_cast<IValueTransform*>(transform));
    auto copy = IPtr<CmObject>::adopt(value->clone());
    EXPECT_TRUE(copy->isTypeOf("UFloatDefValue", true));
    // The clone must be of the full class; a copy made by a base class would lose the transform.
    EXPECT_STREQ(copy->className(), "UFloatTransformValue");
}

TEST(UFloatValue, StoresOnlyItsValueAndRestoresItAsAnEdit)
{
    auto value = make(new UFloatValue(0.0f, 10.0f));
    value->setFloat(2.25f);
    auto attributes = make(new FAttributes);
    ASSERT_TRUE(value->store(*attributes));
    // The range is not stored, so whoever restores a value has to create it with the right bounds
    // first, as the copy below is.
    EXPECT_FALSE(attributes->hasAttribute("Min"));
    auto controller = make(new RecordingController);
    auto copy = make(new UFloatValue(0.0f, 10.0f));
    copy->setController(controller, 1, false);
    ASSERT_TRUE(copy->restore(*attributes));
    EXPECT_FLOAT_EQ(copy->getFloat(), 2.25f);
    // Restoring goes through the controller like an input by the user, so it is reported once.
    EXPECT_EQ(controller->edits.size(), 1u);

    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        // As with the attributes only the value is written; the block ends the writer before the
        // stream is rewound.
        PlainStreamContext writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(value->writeBinary(writer));
    }
    stream->rewind();
    auto read = make(new UFloatValue(0.0f, 10.0f));
    PlainStreamContext reader(*stream, CmStreamContext::kReading);
    ASSERT_TRUE(read->readBinary(reader));
    EXPECT_FLOAT_EQ(read->getFloat(), 2.25f);
}

TEST(UFloatValue, CopyFromTakesTheFloatOfAFloatValue)
{
    auto source = make(new UFloatValue(0.0f, 10.0f));
    source->setFloat(3.75f);
    auto target = make(new UFloatValue(0.0f, 10.0f));
    // Between float values the fraction is kept. Copying by way of the integer access would give
    // 3.
    target->copyFrom(*source);
    EXPECT_FLOAT_EQ(target->getFloat(), 3.75f);
    auto integer = make(new UIntValue(0, 10));
    integer->setInt(6);
    // A source that is no float value hands over its integer, here 6.
    target->copyFrom(*integer);
    EXPECT_FLOAT_EQ(target->getFloat(), 6.0f);
    auto clone = IPtr<CmObject>::adopt(source->clone());
    EXPECT_FLOAT_EQ(static_cast<UFloatValue*>(clone.get())->getFloat(), 3.75f);
}

} // namespace

} // namespace vorn
