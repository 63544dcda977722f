// Tests of the sample-rate, pull-factor, tuning and tempo helpers.
#include "audio/numeric/sampleratehelpers.h"

#include "base/fstring.h"
#include "collect/utranslator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorn {
namespace {

// Checks the lookup tables, pitch conversions and tempo functions, mostly through rows of inputs
// with expected results. Exact comparison is used where the code returns table entries, integers
// or snapped ratios, and a tolerance where products accumulate rounding. Out-of-range indexes,
// unusable ratios, extreme counts and refused arguments have their own checks. Output variables
// often start at values the functions would not produce, so that a write, or its absence, shows.
TEST(SampleRateHelpers, SampleRatesByIndex)
{
    const float rates[] = {11025, 22050, 32000, 44100, 48000, 64000, 88200, 96000, 176400, 192000, 352800, 384000};
    ASSERT_EQ(countSampleRates(), 12);
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ(getSampleRate(i), rates[i]) << i;
    EXPECT_EQ(getSampleRate(-1), 0.0f);
    EXPECT_EQ(getSampleRate(12), 0.0f);
}

TEST(SampleRateHelpers, PullFactorsByIndex)
{
    // Recomputes the factors from 25/24, 0.96 and 1.001 as a check on the typed literals; 1e-15
    // allows a difference of only a few units in the last place.
    const double factors[] = {25.0 / 24.0 * 1.001, 25.0 / 24.0, 25.0 / 24.0 / 1.001, 1.001, 1.0,
                              1.0 / 1.001,         0.96 * 1.001, 0.96,                0.96 / 1.001};
    for (int32_t i = 0; i < 9; ++i)
        EXPECT_NEAR(getPullFactor(i), factors[i], 1e-15) << i;
    // No pull has to be exactly 1, not merely within the tolerance above.
    EXPECT_EQ(getPullFactor(4), 1.0);
    EXPECT_EQ(getPullFactor(-1), 0.0);
    EXPECT_EQ(getPullFactor(9), 0.0);
}

TEST(SampleRateHelpers, PullFactorNames)
{
    struct Case { double factor; const char16_t* name; };
    // Factor 1.0 is missing because its name depends on the language; the next test covers it. The
    // last two rows match no entry and so get the name of index 0.
    const Case cases[] = {
        {1.0427083333333333, u"+4.1667% +0.1%"}, {1.0416666666666667, u"+4.1667%"},
        {1.0406260406260408, u"+4.1667% -0.1%"}, {1.001, u"+0.1%"},
        {0.999000999000999, u"-0.1%"},            {0.9609599999999998, u"-4% +0.1%"},
        {0.96, u"-4%"},                           {0.959040959040959, u"-4% -0.1%"},
        {1.5, u"+4.1667% +0.1%"},                 {0.0, u"+4.1667% +0.1%"},
    };
    for (const Case& c : cases) {
        String name;
        getPullFactorName(c.factor, name);
        EXPECT_TRUE(name == ConstString(c.name)) << c.factor;
    }
}

TEST(SampleRateHelpers, NoPullIsOffInTheCurrentLanguage)
{
    // The expected text comes from the translator itself, so the test doesn't depend on which
    // language is set.
    const ConstString off(UTranslator::translateText(u"Off"));
    // 5e-7 to either side lies inside the lookup tolerance of 1e-6, while the 2e-6 used further
    // down lies outside and falls back to the first name.
    for (double factor : {1.0, 1.0000005, 0.9999995}) {
        String name;
        getPullFactorName(factor, name);
        EXPECT_TRUE(name == off) << factor;
    }
    String outside;
    getPullFactorName(1.000002, outside);
    EXPECT_FALSE(outside == off);
}

TEST(SampleRateHelpers, AlmostEqual)
{
    // Passes through the equality test alone, since a difference of 0 is not below a tolerance of
    // 0.
    EXPECT_TRUE(almostEqual(1.0, 1.0, 0.0));
    EXPECT_TRUE(almostEqual(1.0, 1.0000005, 1e-6));
    EXPECT_FALSE(almostEqual(1.0, 1.0000011, 1e-6));
    EXPECT_TRUE(almostEqual(-2.0, -2.0000001, 1e-6));
}

TEST(SampleRateHelpers, RatioToSemitonesAndCents)
{
    struct Case { double ratio; int32_t semitones; int32_t cents; };
    // 1.0297 and 1.03 lie on either side of the band top, about 1.02973: the first, at 50.7 cents,
    // stays at 0 semitones and rounds to 51 cents, the second becomes 1 semitone less 49 cents.
    // 0.972 lies just above the band bottom.
    const Case cases[] = {
        {1.0, 0, 0},      {2.0, 12, 0},   {0.5, -12, 0},  {4.0, 24, 0},
        {1.0297, 0, 51},  {1.03, 1, -49}, {0.972, 0, -49}, {1.0594630943592953, 1, 0},
        {1.5, 7, 2},      {0.75, -5, 2},  {1.0006, 0, 1},  {0.9994, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ratioToSemitones(c.ratio), c.semitones) << c.ratio;
        EXPECT_EQ(ratioToCents(c.ratio), c.cents) << c.ratio;
    }
}

TEST(SampleRateHelpers, RatiosThatAreNoPositiveNumberGiveZeroInsteadOfLoopingForEver)
{
    // Without the check at the start, 0 and the infinities would keep the step loops running, so a
    // failure here could show as a hang rather than a wrong number.
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                       -std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(ratioToSemitones(bad), 0) << bad;
        EXPECT_EQ(ratioToCents(bad), 0) << bad;
    }
}

TEST(SampleRateHelpers, SemitonesAndCentsToRatio)
{
    // Whole octaves can be compared exactly because semitonesToRatio snaps to the nearest whole
    // number before it takes a reciprocal; centsToRatio doesn't, so 1200 cents need a tolerance.
    EXPECT_EQ(semitonesToRatio(12), 2.0);
    EXPECT_EQ(semitonesToRatio(-12), 0.5);
    EXPECT_EQ(semitonesToRatio(24), 4.0);
    EXPECT_EQ(semitonesToRatio(0), 1.0);
    EXPECT_NEAR(semitonesToRatio(7), std::pow(2.0, 7.0 / 12.0), 1e-14);
    EXPECT_NEAR(semitonesToRatio(-5), std::pow(2.0, -5.0 / 12.0), 1e-14);
    EXPECT_NEAR(centsToRatio(1200), 2.0, 1e-12);
    EXPECT_NEAR(centsToRatio(-1200), 0.5, 1e-12);
    EXPECT_NEAR(centsToRatio(13), std::pow(2.0, 13.0 / 1200.0), 1e-14);
    EXPECT_EQ(centsToRatio(0), 1.0);
    // Three semitones up and 300 cents down cancel out, so cents beyond a single semitone are
    // accepted.
    EXPECT_NEAR(semitonesAndCentsToRatio(3, -300), 1.0, 1e-12);
    EXPECT_NEAR(semitonesAndCentsToRatio(1, 50), std::pow(2.0, 150.0 / 1200.0), 1e-13);
}

TEST(SampleRateHelpers, ExtremeCountsEndInZeroOrInfinity)
{
    // Not compared with 0: the product shrinks to a denormal that a further factor rounds back to
    // itself, and the loop stops there.
    EXPECT_LT(centsToRatio(std::numeric_limits<int32_t>::min()), 1e-300);
    EXPECT_TRUE(std::isinf(centsToRatio(std::numeric_limits<int32_t>::max())));
    // Exactly 0 here, because the positive power overflows to infinity and its reciprocal is taken
    // last.
    EXPECT_EQ(semitonesToRatio(std::numeric_limits<int32_t>::min()), 0.0);
    EXPECT_EQ(powerOf(2.0, std::numeric_limits<int32_t>::min()), 0.0);
}

TEST(SampleRateHelpers, PowerOf)
{
    struct Case { double x; int32_t n; double result; };
    // Exact comparison works because these products and reciprocals are all representable in a
    // double. The rows include an exponent of 0 and a negative base with an odd exponent, which
    // keeps its sign.
    const Case cases[] = {{2.0, 10, 1024.0}, {2.0, -2, 0.25}, {3.0, 0, 1.0}, {0.5, 3, 0.125}, {-2.0, 3, -8.0}, {10.0, 1, 10.0}};
    for (const Case& c : cases)
        EXPECT_EQ(powerOf(c.x, c.n), c.result) << c.x << "^" << c.n;
}

TEST(SampleRateHelpers, TempoFromTicksAndBeats)
{
    EXPECT_DOUBLE_EQ(tempoFromTicks(960.0, 1.0), 120.0);
    // One quarter in two seconds is 30 a minute.
    EXPECT_DOUBLE_EQ(tempoFromTicks(480.0, 2.0), 30.0);
    EXPECT_EQ(tempoFromTicks(0.0, 1.0), -1.0);
    EXPECT_EQ(tempoFromTicks(480.0, 0.0), -1.0);
    EXPECT_EQ(tempoFromTicks(480.0, -1.0), -1.0);
    // 88200 samples at 44100 Hz last two seconds, and four beats in that time make 120 a minute.
    EXPECT_DOUBLE_EQ(tempoFromBeats(44100.0, 88200, 4.0), 120.0);
    EXPECT_DOUBLE_EQ(tempoFromBeats(48000.0, 48000, 3.0), 180.0);
    EXPECT_EQ(tempoFromBeats(44100.0, 0, 4.0), 120.0);
    EXPECT_EQ(tempoFromBeats(44100.0, -5, 4.0), 120.0);
}

TEST(SampleRateHelpers, BeatsInLength)
{
    EXPECT_EQ(beatsInLength(44100.0, 176400, 120.0), 8);
    // Four seconds at 200 hold 13.33 beats, rounded down to 13; at 127.5 they hold 8.5, and the
    // half goes up to 9.
    EXPECT_EQ(beatsInLength(44100.0, 176400, 200.0), 13);
    EXPECT_EQ(beatsInLength(44100.0, 176400, 127.5), 9);
    EXPECT_EQ(beatsInLength(0.0, 176400, 120.0), 0);
    EXPECT_EQ(beatsInLength(-1.0, 176400, 120.0), 0);
    // The quotient overflows to infinity, which must be clamped before the conversion to an
    // integer; the NaN tempo below gives 0 in the same place.
    EXPECT_EQ(beatsInLength(1e-300, std::numeric_limits<int64_t>::max(), 300.0), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(beatsInLength(44100.0, 176400, std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(SampleRateHelpers, QuartersAndBars)
{
    // Two bars of three beats and one more make 7 quarters. In 6/8 a bar is six eighths, or 3
    // quarters, and in 4/2 the 14 half notes make 28.
    EXPECT_EQ(quartersFromBars(2, 1, 3, 4), 7);
    EXPECT_EQ(quartersFromBars(1, 0, 6, 8), 3);
    EXPECT_EQ(quartersFromBars(3, 2, 4, 2), 28);
    EXPECT_EQ(quartersFromBars(1, 1, 4, 0), 0);
    EXPECT_EQ(quartersFromBars(1, 1, 4, -4), 0);

    int32_t bars = -1;
    int32_t beat = -1;
    ASSERT_TRUE(barsFromQuarters(7, 3, 4, bars, beat));
    EXPECT_EQ(bars, 2);
    EXPECT_EQ(beat, 1);
    ASSERT_TRUE(barsFromQuarters(3, 6, 8, bars, beat));
    EXPECT_EQ(bars, 1);
    EXPECT_EQ(beat, 0);
    for (const auto& [numerator, denominator] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{-3, 4}}) {
        // Reset for each signature, so that the zeros checked below come from this call and not
        // from an earlier one.
        bars = beat = -1;
        EXPECT_FALSE(barsFromQuarters(5, numerator, denominator, bars, beat));
        EXPECT_EQ(bars, 0);
        EXPECT_EQ(beat, 0);
    }
}

TEST(SampleRateHelpers, EstimateLoopTempo)
{
    struct Case {
        double sampleRate; int64_t length; int32_t numerator; int32_t denominator; double tempoIn;
        bool found; int32_t bars; double tempo;
    };
    const Case cases[] = {
        // Four seconds with no tempo: 8 beats at 120, 2 bars; 2 bars (120) beat 4 bars (240).
        {44100.0, 176400, 4, 4, 0.0, true, 2, 120.0},
        // Given 200: 13 beats, 3 bars; 3 bars (180) is nearer to 200 than 4 bars (240).
        {44100.0, 176400, 4, 4, 200.0, true, 3, 180.0},
        // Six seconds free: 3 bars become 2 (80) against 4 (160), equally far from 120.
        {44100.0, 264600, 4, 4, -1.0, true, 4, 160.0},
        // 1200 seconds at 0.9: 4 bars (0.8) is too slow, 5 bars (1.0) is taken.
        {100.0, 120000, 4, 4, 0.9, true, 5, 1.0},
        // A 6/8 loop of two seconds, free: 4 beats, 1 bar of 3 quarters (90) against 2 (180).
        {48000.0, 96000, 6, 8, 0.0, true, 1, 90.0},
        // Too short for any usable tempo.
        {44100.0, 100, 4, 4, 0.0, false, 0, 120.0},
    };
    for (const Case& c : cases) {
        // No case expects -7, so a call that leaves bars unwritten fails the check.
        int32_t bars = -7;
        double tempo = c.tempoIn;
        EXPECT_EQ(estimateLoopTempo(c.sampleRate, c.length, c.numerator, c.denominator, bars, tempo), c.found)
            << c.length << " at " << c.tempoIn;
        // Checked after a failure too: 100 samples round to 0 beats and 0 bars, and the candidates
        // of 1 and 2 bars, at 105840 and 211680 beats a minute, are both too fast.
        EXPECT_EQ(bars, c.bars) << c.length << " at " << c.tempoIn;
        EXPECT_NEAR(tempo, c.tempo, 1e-9) << c.length << " at " << c.tempoIn;
    }
}

TEST(SampleRateHelpers, EstimateLoopTempoRefusesEmptyArguments)
{
    struct Case { double sampleRate; int64_t length; int32_t numerator; int32_t denominator; };
    // Each row spoils one argument and keeps the others usable, so every condition of the check is
    // met on its own.
    const Case cases[] = {{0.0, 1000, 4, 4}, {44100.0, 0, 4, 4}, {44100.0, 1000, 0, 4}, {44100.0, 1000, 4, -1}};
    for (const Case& c : cases) {
        int32_t bars = -7;
        double tempo = 99.0;
        EXPECT_FALSE(estimateLoopTempo(c.sampleRate, c.length, c.numerator, c.denominator, bars, tempo));
        // The arguments are refused before anything is written, so both variables keep their
        // starting values.
        EXPECT_EQ(bars, -7);
        EXPECT_EQ(tempo, 99.0);
    }
}

} // namespace
} // namespace vorn
