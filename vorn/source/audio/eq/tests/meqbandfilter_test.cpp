// Tests of the equaliser band: parameters, activity, clamping, the response for the display and
// block filtering.
#include "audio/eq/meqbandfilter.h"
#include "audio/eq/tests/eqprobe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace vorn {
namespace {

// Drives MEqBandFilter through its public calls and compares the outcome with direct calculations.
// Parameters go in through the setters and become coefficients, which computeResponse evaluates
// for the display and processBlock applies to samples in place. Activity, the dirty mark, the
// orders, the tap count and the array sizes are separate pieces of state, and several tests set
// them against each other to pin down when a call must refuse. A value of -7 in minimum and
// maximum serves as the sign that a refused call wrote nothing.
TEST(MEqBandFilter, ANewBandHasNoTypeAndComputesNothing)
{
    MEqBandFilter band(2, 2);
    EXPECT_EQ(band.getType(), -1);
    EXPECT_TRUE(band.isDirty());
    EXPECT_FALSE(band.isActive());
    band.update();
    EXPECT_FALSE(band.isDirty());
    EXPECT_EQ(band.getTapCount(), 3);
    EXPECT_EQ(band.getProcessingMode(), 1);
}

TEST(MEqBandFilter, FrequencyIsClampedBelowNyquistAndTypeFiveBelowTwelveKilohertz)
{
    MEqBandFilter band(2, 2);
    // The default rate of 44100 gives a ceiling of 22050 - 50 = 22000 Hz.
    band.setFrequency(30000.0);
    EXPECT_EQ(band.getFrequency(), 22000.0f);
    band.setFrequency(20.0);
    EXPECT_EQ(band.getFrequency(), 20.0f);
    // 15000 Hz passes the ceiling of the sample rate, so the 12000 comes from the limit of type 5.
    // Type 4 likewise lifts 20 Hz to 50, although setFrequency kept 20 while the band had no type.
    band.setAll(5, 15000.0f, 0.0f, 0.5f);
    EXPECT_EQ(band.getFrequency(), 12000.0f);
    band.setAll(4, 20.0f, 0.0f, 0.5f);
    EXPECT_EQ(band.getFrequency(), 50.0f);
}

TEST(MEqBandFilter, ActivityFollowsTypeEnableAndGain)
{
    MEqBandFilter band(2, 2);
    band.setEnabled(true);
    // A pass filter is active even at a gain of 0 dB, because it shapes the signal without one.
    band.setAll(4, 1000.0f, 0.0f, 0.5f);
    EXPECT_TRUE(band.isActive());
    const double before = band.getNumerator()[0];
    // The gain scales type 4 as well, so the numerator must differ after the update.
    band.setGain(12.0);
    EXPECT_TRUE(band.isDirty());
    band.update();
    EXPECT_TRUE(band.isActive());
    EXPECT_NE(band.getNumerator()[0], before);

    band.setType(1);
    // A parametric band at 0 dB would change nothing and counts as inactive. The activity follows
    // the setter at once, before any update.
    band.setGain(0.0);
    EXPECT_FALSE(band.isActive());
    band.setGain(3.0);
    EXPECT_TRUE(band.isActive());
    band.update();
    // Switching the band off changes its activity but not its coefficients, so it stays clean.
    band.setEnabled(false);
    EXPECT_FALSE(band.isActive());
    EXPECT_FALSE(band.isDirty());
    // A new sample rate does not mark the band dirty: the coefficients stay those of the old rate
    // until another change does.
    band.setSampleRate(96000.0);
    EXPECT_FALSE(band.isDirty());
}

TEST(MEqBandFilter, ResponseOfAFlatBandIsOneAndMatchesTheGridEnds)
{
    MEqBandFilter band(2, 2);
    const double flatNumerator[3] = {1.0, 0.0, 0.0};
    const double flatDenominator[3] = {1.0, 0.0, 0.0};
    band.setNumerator(flatNumerator);
    band.setDenominator(flatDenominator);
    MEqComplex out[16];
    double minimum = 0.0;
    double maximum = 0.0;
    band.computeResponse(out, 20.0, 20000.0, 16, minimum, maximum);
    EXPECT_DOUBLE_EQ(minimum, 1.0);
    EXPECT_DOUBLE_EQ(maximum, 1.0);

    // One point cannot span a grid and a null output has no room; both calls must leave the two
    // results as they were.
    minimum = maximum = -7.0;
    band.computeResponse(out, 20.0, 20000.0, 1, minimum, maximum);
    band.computeResponse(nullptr, 20.0, 20000.0, 16, minimum, maximum);
    EXPECT_EQ(minimum, -7.0);

    band.setEnabled(true);
    band.setAll(1, 1000.0f, 9.0f, 0.4f);
    // With two points the grid is just its ends, so out[0] lies on the band's centre and out[1] at
    // 20 kHz, where the boost has fallen off. The maximum is therefore the first point.
    band.computeResponse(out, 1000.0, 20000.0, 2, minimum, maximum);
    EXPECT_NEAR(decibels(out[0].magnitude()), 9.0, 1e-3);
    EXPECT_NEAR(out[1].magnitude(),
                biquadMagnitude(band.getNumerator(), band.getDenominator(), 20000.0, 44100.0), 1e-4);
    EXPECT_NEAR(maximum, out[0].magnitude(), 1e-12);
}

TEST(MEqComplex, DivisionByZeroAnswersTheLargestFloat)
{
    MEqComplex q = MEqComplex(1.0, 2.0) / MEqComplex();
    // Both parts are finite, so a response with a zero denominator does not spread infinities or
    // NaN.
    EXPECT_EQ(q.re, 3.4028234663852886e38);
    EXPECT_EQ(q.im, 3.4028234663852886e38);
    // (1 + 2i) / i = 2 - i, which tells a true complex division from one made part by part.
    MEqComplex r = MEqComplex(1.0, 2.0) / MEqComplex(0.0, 1.0);
    EXPECT_DOUBLE_EQ(r.re, 2.0);
    EXPECT_DOUBLE_EQ(r.im, -1.0);
    EXPECT_DOUBLE_EQ(MEqComplex(3.0, 4.0).magnitude(), 5.0);
}

TEST(MEqBandFilter, IirBlocksFilterLikeADirectFormBiquadAfterTheirFirstSamples)
{
    MEqBandFilter band(8, 1000.0, 3000.0, 48000.0, 3);
    band.setType(1);
    band.setEnabled(true);
    band.setAll(1, 2000.0f, 9.0f, 0.3f);
    const double* b = band.getNumerator();
    const double* a = band.getDenominator();
    // With unequal outer coefficients, a filter that ran the numerator backwards would fail the
    // comparison below.
    ASSERT_NE(b[0], b[2]);
    std::vector<float> block(64);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = float(std::sin(0.3 * double(i)) + 0.25 * std::cos(1.7 * double(i)));
    std::vector<float> input = block;
    ASSERT_TRUE(band.processBlock(block.data(), int32_t(block.size())));
    // Three taps need two earlier inputs, so the first two samples pass unfiltered.
    EXPECT_EQ(block[0], input[0]);
    EXPECT_EQ(block[1], input[1]);
    // The recursion starts from zero outputs; the two samples passed through do not count as
    // earlier outputs.
    double y1 = 0.0, y2 = 0.0;
    for (size_t i = 2; i < block.size(); ++i) {
        const double y = b[0] * input[i] + b[1] * input[i - 1] + b[2] * input[i - 2] - a[1] * y1 - a[2] * y2;
        EXPECT_NEAR(block[i], y, 1e-5) << i;
        y2 = y1;
        // Feeding back the band's own float output keeps rounding differences from building up in
        // the reference.
        y1 = block[i];
    }
    band.setProcessingMode(2);
    EXPECT_FALSE(band.processBlock(block.data(), int32_t(block.size())));
    band.setProcessingMode(1);
    // Two samples are fewer than the three taps.
    EXPECT_FALSE(band.processBlock(block.data(), 2));
    EXPECT_FALSE(band.processBlock(nullptr, 10));
    // The constructor that takes orders makes coefficients but not the histories that filtering
    // needs; allocate must come first.
    MEqBandFilter unallocated(2, 2);
    EXPECT_FALSE(unallocated.processBlock(block.data(), 10));
}

// allocate makes an output history of every order the band then takes: each earlier output
// weighs in with its own denominator coefficient, whatever the order.
TEST(MEqBandFilter, IirBlocksOfEveryAllocatedOrderFollowTheDirectForm)
{
    // The values differ from one another, so a coefficient applied to the wrong delay shows. The
    // setters copy order + 1 of them, which lets one array serve each order.
    const double numerator[5] = {0.5, 0.2, -0.1, 0.05, 0.025};
    const double denominator[5] = {1.0, -0.3, 0.2, -0.1, 0.05};
    for (int32_t order = 1; order <= 4; ++order) {
        MEqBandFilter band(order, order);
        ASSERT_TRUE(band.allocate(order + 1));
        band.setNumerator(numerator);
        band.setDenominator(denominator);
        std::vector<float> block(48);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = float(std::sin(0.4 * double(i)) + 0.5 * std::cos(1.3 * double(i)));
        const std::vector<float> input = block;
        ASSERT_TRUE(band.processBlock(block.data(), int32_t(block.size()))) << order;
        std::vector<double> outputs; // the outputs computed so far, newest last
        for (size_t i = size_t(order); i < block.size(); ++i) {
            double y = 0.0;
            for (int32_t k = 0; k <= order; ++k)
                y += numerator[k] * input[i - size_t(k)];
            // Outputs before the first filtered sample count as zero. For order 3, sample 3
            // subtracts nothing and sample 4 only denominator[1] times the output of sample 3.
            for (int32_t k = 1; k <= order && size_t(k) <= outputs.size(); ++k)
                y -= denominator[k] * outputs[outputs.size() - size_t(k)];
            EXPECT_NEAR(block[i], y, 1e-5) << "order " << order << ", sample " << i;
            outputs.push_back(block[i]);
        }
    }
}

// The tap count and the orders are set apart from the arrays: beyond them the band does nothing
// until allocate has made arrays that hold them.
TEST(MEqBandFilter, CountsBeyondTheArraysAreRefusedUntilAllocated)
{
    MEqBandFilter band(4, 0.0, 1000.0, 44100.0, 0);
    const std::vector<double> designed(band.getNumerator(), band.getNumerator() + 3);
    MEqComplex out[4];
    double minimum = 0.0;
    double maximum = 0.0;
    band.computeResponse(out, 20.0, 20000.0, 4, minimum, maximum);

    std::vector<float> block(64);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = float(std::sin(0.2 * double(i)));
    const std::vector<float> input = block;
    band.setTapCount(8);
    EXPECT_FALSE(band.processBlock(block.data(), 64));
    EXPECT_EQ(block, input);
    // There is no result to check here: with 8 taps set, the call must return without writing past
    // the shorter history.
    band.fillMirroredHistory(input.data());

    // Order 5 needs six coefficients. The copy is all or nothing, so the designed three must
    // survive instead of being partly replaced.
    band.setNumeratorOrder(5);
    const double six[6] = {0.5, 0.25, 0.125, 0.0625, 0.03125, 0.015625};
    band.setNumerator(six);
    EXPECT_EQ(std::vector<double>(band.getNumerator(), band.getNumerator() + 3), designed);
    minimum = maximum = -7.0;
    band.computeResponse(out, 20.0, 20000.0, 4, minimum, maximum);
    EXPECT_EQ(minimum, -7.0);
    band.setDenominatorOrder(3);
    const double four[4] = {1.0, 0.0, 0.0, 0.0};
    band.setDenominator(four);
    EXPECT_EQ(band.getDenominator()[0], 1.0);

    // Eight entries fit the tap count of 8 and leave room for the six coefficients of order 5.
    ASSERT_TRUE(band.allocate(8));
    band.setNumerator(six);
    band.setDenominatorOrder(2);
    // A denominator of 1, 0, 0 removes the feedback, so the recursive mode reduces to a plain sum
    // over six inputs.
    band.setDenominator(four);
    EXPECT_TRUE(band.processBlock(block.data(), 64));
    // Filtering starts at tapCount - 1 = 7, although the numerator reaches back only five samples.
    for (size_t i = 7; i < block.size(); ++i) {
        double expected = 0.0;
        for (size_t k = 0; k < 6; ++k)
            expected += six[k] * input[i - k];
        EXPECT_NEAR(block[i], expected, 1e-5) << i;
    }
    band.computeResponse(out, 20.0, 20000.0, 4, minimum, maximum);
    const std::complex<double> z = std::polar(1.0, 2.0 * M_PI * 20.0 / 44100.0);
    std::complex<double> expected = 0.0;
    // Horner's scheme sums six[k] times z to the power k, with z at the positive angle. The band
    // answers the negative of this sum; the sign does not affect the magnitude.
    for (int k = 5; k >= 0; --k)
        expected = expected * z + six[k];
    EXPECT_NEAR(out[0].re, -expected.real(), 1e-9);
    EXPECT_NEAR(out[0].im, -expected.imag(), 1e-9);
}

// The largest order has no array length an int32 holds: the band makes no array for it, and its
// tap count stays at that order, beyond every array.
TEST(MEqBandFilter, TheLargestOrderMakesNoArrayAndIsRefused)
{
    // The array length is order + 1, which would overflow an int32 here.
    constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();
    const struct
    {
        int32_t numeratorOrder;
        int32_t denominatorOrder;
    } cases[] = {{kLargest, kLargest}, {kLargest, 2}, {2, kLargest}};
    for (const auto& c : cases) {
        MEqBandFilter band(c.numeratorOrder, c.denominatorOrder);
        // An ordinary order of 2 gives 3 taps.
        EXPECT_EQ(band.getTapCount(), c.numeratorOrder == kLargest ? kLargest : 3);
        // The two arrays are made independently: one refused order leaves the other array in
        // place, yet filtering and response must still refuse.
        EXPECT_EQ(band.getNumerator() == nullptr, c.numeratorOrder == kLargest);
        EXPECT_EQ(band.getDenominator() == nullptr, c.denominatorOrder == kLargest);
        std::vector<float> block(64, 0.5f);
        EXPECT_FALSE(band.processBlock(block.data(), 64));
        EXPECT_EQ(block, std::vector<float>(64, 0.5f));
        MEqComplex out[4];
        double minimum = -7.0;
        double maximum = -7.0;
        band.computeResponse(out, 20.0, 20000.0, 4, minimum, maximum);
        EXPECT_EQ(minimum, -7.0);
        EXPECT_EQ(maximum, -7.0);
    }
}

TEST(MEqBandFilter, LinearPhaseBandsConvolveTheMiddleOfEachBlock)
{
    MEqBandFilter band(15, 0.0, 4000.0, 44100.0, 7);
    EXPECT_EQ(band.getProcessingMode(), 0);
    EXPECT_EQ(band.getTapCount(), 7);
    EXPECT_EQ(band.getNumeratorOrder(), 6);
    EXPECT_EQ(band.getDenominator()[0], 1.0);
    std::vector<float> block(40);
    // 7919 leaves 2 when divided by 13, so the samples run -6, -4, -2, 0, 2, 4, 6, -5 and so on:
    // whole numbers that stay within -6 and 6.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = float((i * 7919) % 13) - 6.0f;
    std::vector<float> input = block;
    ASSERT_TRUE(band.processBlock(block.data(), int32_t(block.size())));
    const double* taps = band.getNumerator();
    for (int32_t i = 0; i < 40; ++i) {
        // 7 / 2 = 3 samples at each end lack neighbours on one side and keep their input; 3 to 36
        // are filtered.
        if (i < 3 || i >= 37) {
            EXPECT_EQ(block[size_t(i)], input[size_t(i)]) << i;
            continue;
        }
        double expected = 0.0;
        // The window runs from i - 3 to i + 3, centred on the sample, so the filtered block is not
        // delayed.
        for (int32_t k = 0; k < 7; ++k)
            expected += taps[k] * input[size_t(i - 3 + k)];
        EXPECT_NEAR(block[size_t(i)], expected, 1e-5) << i;
    }
}

TEST(MEqBandFilter, MirroredHistoryReflectsTheBlockStart)
{
    struct Case { int32_t taps; std::vector<float> history; };
    const Case cases[] = {
        {5, {12, 11, 10, 11, 12}},
        {7, {13, 12, 11, 10, 11, 12, 13}},
        {4, {12, 11, 10, 12}},
    };
    // The first sample, 10, lands at index taps / 2. The widest case, 7 taps, reads 7 / 2 + 1 = 4
    // samples, which the five here cover.
    const float input[5] = {10.0f, 11.0f, 12.0f, 13.0f, 14.0f};
    for (const Case& c : cases) {
        MEqBandFilter band(15, 0.0, 4000.0, 44100.0, c.taps);
        band.fillMirroredHistory(input);
        ASSERT_NE(band.getInputHistory(), nullptr);
        std::vector<float> history(band.getInputHistory(), band.getInputHistory() + c.taps);
        EXPECT_EQ(history, c.history) << c.taps;
    }
}

} // namespace
} // namespace vorn
