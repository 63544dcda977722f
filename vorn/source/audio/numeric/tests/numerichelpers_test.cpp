// Tests of the numeric helpers: rounding, gain and level conversion, nearer-of, lines, logarithms.
#include "audio/numeric/numerichelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace vorn {
namespace {

// Checks the numeric helpers against values worked out by hand, with exact comparison where the
// arithmetic leaves no rounding error and a tolerance where it goes through logarithms, powers or
// a sine. The edge inputs are halves, silent and NaN gains, ties and the ends of the integer
// ranges.
TEST(NumericHelpers, RoundingSendsHalvesTowardsPositiveInfinity)
{
    struct Case { double x; double rounded; };
    const Case cases[] = {{2.5, 3.0}, {-2.5, -2.0}, {-0.5, 0.0}, {0.49999, 0.0}, {-1.2, -1.0}, {7.0, 7.0}};
    for (const Case& c : cases)
        EXPECT_EQ(roundToNearest(c.x), c.rounded) << c.x;
    EXPECT_EQ(roundToNearestFloat(1.5f), 2.0f);
    EXPECT_EQ(roundToNearestFloat(-1.5f), -1.0f);
}

TEST(NumericHelpers, GainsBecomeDecibelsWithAFloorForSilence)
{
    EXPECT_EQ(gainToDecibels(0.0), -1000.0);
    EXPECT_EQ(gainToDecibels(-1.0), -1000.0);
    // NaN takes the silence branch instead of coming back as NaN.
    EXPECT_EQ(gainToDecibels(std::nan("")), -1000.0);
    EXPECT_DOUBLE_EQ(gainToDecibels(1.0), 0.0);
    EXPECT_DOUBLE_EQ(gainToDecibels(10.0), 20.0);
    EXPECT_DOUBLE_EQ(decibelsToGain(0.0), 1.0);
    EXPECT_NEAR(decibelsToGain(-6.0), 0.501187, 1e-6);
    EXPECT_DOUBLE_EQ(decibelsToGain(-1000.0), 1e-50);
    // The tolerance scales with the gain, as the rounding error of the round trip does.
    for (double gain : {0.001, 0.25, 1.0, 3.5, 100.0})
        EXPECT_NEAR(decibelsToGain(gainToDecibels(gain)), gain, gain * 1e-12);
}

TEST(NumericHelpers, NearerOfKeepsTheFirstOnATie)
{
    EXPECT_EQ(nearerOf(1.0, 3.0, 2.0), 1.0);
    EXPECT_EQ(nearerOf(1.0, 2.5, 2.0), 2.5);
    EXPECT_EQ(nearerOfInt(5, -5, 0), 5);
    EXPECT_EQ(nearerOfInt(4, -3, 0), -3);
    // The distances are 6 and 4, at values that 32 bits couldn't hold.
    EXPECT_EQ(nearerOfInt64(int64_t(1) << 40, (int64_t(1) << 40) + 10, (int64_t(1) << 40) + 6),
              (int64_t(1) << 40) + 10);
}

TEST(NumericHelpers, NearerOfIntegersAtTheEndsOfTheRangeIsDefined)
{
    const int32_t lo = std::numeric_limits<int32_t>::min();
    const int32_t hi = std::numeric_limits<int32_t>::max();
    // The distance of lo from 0 has the magnitude 2^31, which must count as large and not as
    // negative.
    EXPECT_EQ(nearerOfInt(lo, 0, 0), 0);
    // The distance from lo to hi wraps to 1, which still loses to the 0 of hi itself.
    EXPECT_EQ(nearerOfInt(hi, lo, hi), hi);
    const int64_t lo64 = std::numeric_limits<int64_t>::min();
    EXPECT_EQ(nearerOfInt64(lo64, 1, 0), 1);
}

TEST(NumericHelpers, LinesThroughTwoPointsExtendBeyondThem)
{
    double slope = 0.0;
    double offset = 0.0;
    lineThroughPoints(0.0, 1.0, 2.0, 5.0, slope, offset);
    EXPECT_EQ(slope, 2.0);
    EXPECT_EQ(offset, 1.0);
    // The slope is (5 - 1) / 2 = 2 and the offset 1, so x = 3 gives 7.
    EXPECT_EQ(valueOnLine(3.0, 0.0, 1.0, 2.0, 5.0), 7.0);
    EXPECT_EQ(valueOnLine(-1.0, 0.0, 1.0, 2.0, 5.0), -1.0);
}

TEST(NumericHelpers, LogarithmsAndSingleFunctions)
{
    EXPECT_NEAR(log2Float(8.0f), 3.0f, 1e-6f);
    EXPECT_EQ(log2Double(1.0), 0.0);
    EXPECT_NEAR(log2Double(1024.0), 10.0, 1e-12);
    EXPECT_FLOAT_EQ(squareRootFloat(2.25f), 1.5f);
    EXPECT_NEAR(sineFloat(1.5707964f), 1.0f, 1e-7f);
}

} // namespace
} // namespace vorn
