// Tests of GainCurve: the fader law, the decibel texts and the meter table, point by point.
#include "vstmixer/gaincurve.h"

#include "base/fstring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vorn {
namespace {

// Widens byte by byte, one char to one char16_t, which is right for ASCII only; the expected texts
// are signs, digits, a point and "-oo", so the tables can keep plain literals.
std::u16string toText(const char* text)
{
    std::u16string wide;
    for (; *text; ++text)
        wide.push_back(static_cast<char16_t>(*text));
    return wide;
}

// Up to 18688 the gain is 0.5 * (position / 18688)^2, so 9344 gives 0.125; from there to 25856 it
// rises linearly from 0.5 to 1, and above that by 1 for each 6911 positions. 40000 shows that the
// last piece runs on past the top of the fader, while a negative position gives 0. The cases at
// 18687, 18688, 25855 and 25857 catch a jump where two pieces meet.
TEST(GainCurve, PositionToGainFollowsTheThreePieces)
{
    const GainCurve curve;
    struct Case { double position; double gain; };
    const Case cases[] = {
        {0.0, 0.0},
        {1.0, 1.43167471e-09},
        {100.0, 1.43167471e-05},
        {9344.0, 0.12499999997280256},
        {18687.0, 0.49994649104892397},
        {18688.0, 0.49999999989463983},
        {20000.0, 0.5915178570299999},
        {25855.0, 0.9999302453893999},
        {25857.0, 1.00014469484},
        {30000.0, 1.59962378582},
        {32766.0, 1.9998553005799997},
        {40000.0, 3.04659238582},
        {-5.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(curve.positionToGain(c.position), c.gain, 1e-12) << "position " << c.position;
}

// Compared without a tolerance: a fader at unity must leave the signal unchanged, so a result
// merely close to 1 is a failure here.
TEST(GainCurve, UnityAndTopPositionsAreExact)
{
    const GainCurve curve;
    EXPECT_EQ(curve.positionToGain(25856.0), 1.0);
    EXPECT_EQ(curve.positionToGain(32767.0), 2.0);
}

// The clamp flag only matters above a gain of 2: a gain of 3 stops at 32767 when clamped and
// otherwise follows the last piece to 25856 + 2 * 6911 = 39678. A negative gain gives 0 even
// without the clamp.
TEST(GainCurve, GainToPositionFollowsTheInverseLaw)
{
    const GainCurve curve;
    struct Case { double gain; bool clamp; double position; };
    const Case cases[] = {
        {0.0, true, 0.0},
        {0.25, true, 13214.4115268142},
        {0.5, true, 18687.999999979518},
        {0.75, true, 22271.999999979518},
        {1.0, true, 25856.000000097978},
        {1.5, true, 29311.500000097978},
        {2.0, true, 32767.000000097978},
        {3.0, true, 32767.0},
        {3.0, false, 39678.00000009798},
        {-1.0, false, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(curve.gainToPosition(c.gain, c.clamp), c.position, 1e-6) << "gain " << c.gain;
}

// The step of 97 samples all three pieces, from position 1 to near the top, so a change to one
// direction of the law without the other fails here.
TEST(GainCurve, GainToPositionUndoesPositionToGain)
{
    const GainCurve curve;
    for (int32_t position = 1; position <= 32767; position += 97)
        EXPECT_NEAR(curve.gainToPosition(curve.positionToGain(position), true), position, 1e-3) << position;
}

TEST(GainCurve, PositionTextsInDecibels)
{
    const GainCurve curve;
    struct Case { double position; bool oneDecimal; const char* text; };
    const Case cases[] = {
        {25856.0, false, "0.00"},
        {25856.0, true, "0.0"},
        {0.0, false, "-oo"},
        {1.0, false, "-176.9"},
        {18688.0, false, "-6.02"},
        {18688.0, true, "-6.0"},
        {32767.0, false, "6.02"},
        {30000.0, false, "4.08"},
    };
    for (const Case& c : cases) {
        // Starts with an x so that a call that writes nothing cannot pass.
        char16_t buffer[16] = {u'x'};
        ASSERT_TRUE(curve.positionText(c.position, buffer, 16, c.oneDecimal));
        EXPECT_EQ(std::u16string(buffer), toText(c.text)) << "position " << c.position;
    }
}

// Two decimals are asked for in both calls, yet a gain below 0.01 (-40 dB) gets one: 0.005 is
// -46.02 dB and reads "-46.0", while 0.011 keeps "-39.17".
TEST(GainCurve, SmallGainsAreWrittenWithOneDecimal)
{
    const GainCurve curve;
    char16_t buffer[16] = {};
    ASSERT_TRUE(curve.gainText(0.005, 1.0, false, buffer, 16));
    EXPECT_EQ(std::u16string(buffer), u"-46.0");
    ASSERT_TRUE(curve.gainText(0.011, 1.0, false, buffer, 16));
    EXPECT_EQ(std::u16string(buffer), u"-39.17");
}

// The text is 20 * log10(gain / reference), so 1.0 against 0.5 is a ratio of 2, or 6.02 dB.
TEST(GainCurve, GainTextIsMeasuredAgainstTheReference)
{
    const GainCurve curve;
    char16_t buffer[16] = {};
    ASSERT_TRUE(curve.gainText(1.0, 0.5, false, buffer, 16));
    EXPECT_EQ(std::u16string(buffer), u"6.02");
}

TEST(GainCurve, GainTextIsCutToTheBufferAndTerminated)
{
    const GainCurve curve;
    char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
    // The size counts the terminator: of "-6.02" a size of 3 leaves two characters and the zero.
    // The fourth element lies beyond the size given and must keep its x.
    ASSERT_TRUE(curve.gainText(0.5, 1.0, false, buffer, 3));
    EXPECT_EQ(std::u16string(buffer), u"-6");
    EXPECT_EQ(buffer[3], u'x');
}

TEST(GainCurve, GainTextRefusesAMissingBufferOrABadReference)
{
    const GainCurve curve;
    char16_t buffer[8] = {u'x', 0};
    EXPECT_FALSE(curve.gainText(0.5, 1.0, false, nullptr, 8));
    EXPECT_FALSE(curve.gainText(0.5, 1.0, false, buffer, 0));
    EXPECT_FALSE(curve.gainText(0.5, 0.0, false, buffer, 8));
    EXPECT_FALSE(curve.gainText(0.5, -1.0, false, buffer, 8));
    // A refused call leaves the caller's buffer as it was.
    EXPECT_EQ(buffer[0], u'x');
}

TEST(GainCurve, ParsePositionReadsDecibelTexts)
{
    const GainCurve curve;
    struct Case { const char16_t* text; float position; };
    const Case cases[] = {
        {u"+7", 32767.0f},
        {u"-120", 0.0f},
        {u"-100", 0.0f},
        {u"-6", 18705.01953125f},
        {u"-6,0", 18705.01953125f},
        {u"-6.0 dB", 18705.01953125f},
        {u"0", 25856.0f},
        {u"3", 28707.046875f},
        {u"6", 32734.2578125f},
        {u"-20", 8357.52734375f},
        {u"-99", 88.52742004394531f},
        {u"-", 0.0f},
        {u"-oo", 0.0f},
        {u"loud", 25856.0f},
        {u"", 25856.0f},
        {u"nan", 25856.0f},
        {u"inf", 32767.0f},
        {u"-inf", 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(curve.parsePosition(ConstString(c.text)), c.position, 0.01f);
}

TEST(GainCurve, ParsePositionUndoesPositionText)
{
    const GainCurve curve;
    // Starts at 200, about -85 dB, because texts of -100 dB and below parse to 0 and cannot be
    // undone.
    for (int32_t position = 200; position <= 32767; position += 331) {
        char16_t buffer[16] = {};
        ASSERT_TRUE(curve.positionText(position, buffer, 16, false));
        const double back = curve.parsePosition(ConstString(buffer));
        // Half the last decimal: 0.005 dB is 0.06% of the gain, 0.05 dB (gains below 0.01) 0.6%.
        const double tolerance = curve.positionToGain(position) < 0.01 ? 6e-3 : 6e-4;
        // Compares gains as a ratio, since the rounding of a decibel text is a relative error in
        // gain.
        EXPECT_NEAR(curve.positionToGain(back) / curve.positionToGain(position), 1.0, tolerance) << position;
    }
}

// The amplitude that reads table entry i with the default maximum.
double amplitudeOfEntry(const GainCurve& curve, int32_t i)
{
    // The half aims at the middle of the entry, so rounding in the division cannot tip the lookup
    // into a neighbour.
    return (i + 0.5) / curve.getMeterScale();
}

// With this scale the knee is entry 22. Below it the bar is entry * 0.16666667 / 22, so entry 11
// is half of a sixth; above it the bar grows with the logarithm of the entry and nears 1 at the
// end.
TEST(GainCurve, MeterTableIsLinearBelowTheKneeAndLogarithmicAbove)
{
    const GainCurve curve;
    EXPECT_DOUBLE_EQ(curve.getMeterScale(), 706.3996864948766);
    struct Case { int32_t entry; double bar; };
    const Case cases[] = {
        {0, 0.0},
        {1, 0.007575757727272727},
        {11, 0.083333335},
        {21, 0.15909091227272726},
        {22, 0.1666666865348816},
        {23, 0.17637473877639864},
        {100, 0.4973449381627274},
        {500, 0.8488384769957618},
        {998, 0.9997812766818195},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(curve.meterPosition(amplitudeOfEntry(curve, c.entry)), c.bar, 1e-12) << "entry " << c.entry;
}

TEST(GainCurve, MinusThirtyDecibelsIsASixthOfTheBar)
{
    const GainCurve curve;
    // 0.0316 * 706.4 is 22.3, which reads entry 22, the knee.
    EXPECT_NEAR(curve.meterPosition(0.0316), 1.0 / 6.0, 1e-6);
}

// Infinity and NaN are covered because neither can be turned into a table index: infinity must
// read the top entry and NaN the bottom one.
TEST(GainCurve, AmplitudesOutsideTheRangeAreClamped)
{
    const GainCurve curve;
    const double top = curve.meterPosition(curve.getMeterMaximum());
    EXPECT_GT(top, 0.999);
    EXPECT_EQ(curve.meterPosition(2.0), top);
    EXPECT_EQ(curve.meterPosition(1e300), top);
    EXPECT_EQ(curve.meterPosition(std::numeric_limits<double>::infinity()), top);
    EXPECT_EQ(curve.meterPosition(-1.0), 0.0);
    EXPECT_EQ(curve.meterPosition(std::numeric_limits<double>::quiet_NaN()), 0.0);
}

TEST(GainCurve, SetMeterMaximumRebuildsTheTable)
{
    GainCurve curve;
    ASSERT_TRUE(curve.setMeterMaximum(1.0));
    EXPECT_DOUBLE_EQ(curve.getMeterScale(), 999.0);
    // The knee moves to entry 32 (-30 dB of a maximum of 1).
    EXPECT_NEAR(curve.meterPosition(32.5 / 999.0), 0.1666666865348816, 1e-9);
    // Entry 16 is halfway to the new knee, so the bar is half of a sixth.
    EXPECT_NEAR(curve.meterPosition(16.5 / 999.0), 16 * 0.16666667 / 32, 1e-12);
    EXPECT_NEAR(curve.meterPosition(1.0), std::log10(999.0 / 999.0) + 1.0, 1e-9);
}

// After each refusal the maximum and the table must both be the old ones, so the check has to come
// before anything is changed.
TEST(GainCurve, SetMeterMaximumRefusesAmplitudesThatAreNoPositiveNumber)
{
    GainCurve curve;
    const double before = curve.meterPosition(0.5);
    // The last two are so small that the meter scale, 999 over them, is beyond the doubles.
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                       1e-307, std::numeric_limits<double>::denorm_min()}) {
        EXPECT_FALSE(curve.setMeterMaximum(bad));
        EXPECT_EQ(curve.getMeterMaximum(), GainCurve::kDefaultMeterMaximum);
        EXPECT_EQ(curve.meterPosition(0.5), before);
    }
}

// An amplitude of 0.0316 lands at 0.0316 * 999 / maximum: far beyond the table for 1e-6, at 999
// for 0.0316, and below entry 1 for 100 and 1e9. With the knee at or past either end, one of the
// two pieces has no length, where a division by zero or a logarithm of zero would show up as a bar
// that is not finite.
TEST(GainCurve, ExtremeMaximaKeepTheTableFinite)
{
    for (double maximum : {1e-6, 0.0316, 100.0, 1e9}) {
        GainCurve curve;
        ASSERT_TRUE(curve.setMeterMaximum(maximum));
        for (int32_t i = 0; i < GainCurve::kMeterTableSize; ++i) {
            const double bar = curve.meterPosition((i + 0.5) / curve.getMeterScale());
            ASSERT_TRUE(std::isfinite(bar)) << "maximum " << maximum << " entry " << i;
        }
    }
}

// The tests that change the maximum do so on curves of their own, so the shared instance must
// still have its defaults whatever the order of the tests.
TEST(GainCurve, TheProcessWideInstanceHasTheDefaultRange)
{
    EXPECT_EQ(gGainCurve.getMeterMaximum(), GainCurve::kDefaultMeterMaximum);
    EXPECT_EQ(gGainCurve.getMeterMinimum(), 0.0);
}

} // namespace
} // namespace vorn
