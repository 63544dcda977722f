// Tests of the equaliser band designs against their analytic responses at a table of
// frequencies, qualities, gains and sample rates.
#include "audio/eq/eqdesigns.h"
#include "audio/eq/tests/eqprobe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace vorn {
namespace {

// Runs the equaliser design functions and judges the coefficients they return by frequency
// response. The table supplies combinations of sample rate, frequency, quality and gain; a design
// call fills an EqBiquad, biquadMagnitude evaluates it, and the result is held against an analog
// prototype or against known points such as DC and the centre. The linear-phase taps are checked
// directly for symmetry, sum and stopband. The expected formulas are written out again here, so a
// change to a quality or gain mapping in a design needs the same change in its test.
struct Band
{
    double fs;
    float f;
    // Quality on a 0 to 1 scale; the tests map it to 0.5 to 10, by a fourth power for types 6 and
    // 7 and linearly for types 9 to 14.
    float qn;
    float g;
};

// The full product of the lists, 2 * 5 * 3 * 6 = 180 bands, with each frequency below half of both
// sample rates.
std::vector<Band> bandTable()
{
    std::vector<Band> bands;
    for (double fs : {44100.0, 96000.0})
        for (float f : {40.0f, 200.0f, 1000.0f, 6000.0f, 15000.0f})
            for (float qn : {0.0f, 0.35f, 1.0f})
                for (float g : {-18.0f, -6.0f, -1.5f, 2.0f, 9.0f, 24.0f})
                    bands.push_back({fs, f, qn, g});
    return bands;
}

// Multiples of the band's own frequency, so 1.0 probes the corner itself. Users must skip products
// at or above fs / 2: 15000 Hz * 2 is dropped at 44100 but kept at 96000.
const double kProbeRatios[] = {0.02, 0.1, 0.5, 0.9, 1.0, 1.1, 2.0, 5.0};

TEST(EqDesigns, PassFiltersTwoMatchTheAnalogSecondOrderSections)
{
    for (const Band& band : bandTable()) {
        for (int32_t type : {6, 7}) {
            EqBiquad biquad;
            ASSERT_TRUE(designEqBand(type, band.fs, band.f, band.qn, band.g, EqBandLimits(), biquad));
            // qn 0, 0.35 and 1 give q of 0.5, about 0.643 and 10. The gain is passed to the design
            // but has no part in the expected response.
            const double q = std::pow(double(band.qn), 4.0) * 9.5 + 0.5;
            for (double ratio : kProbeRatios) {
                const double f = band.f * ratio;
                if (f >= band.fs / 2.0)
                    continue;
                // Prewarping at the corner makes the bilinear transform exact, which allows the
                // 1e-9 tolerance. At ratio 1, s is j, so s * s + 1 vanishes and the magnitude
                // equals q for both types.
                const Complex s = warped(f, band.f, band.fs);
                const Complex denominator = s * s + s / q + 1.0;
                const double analytic = std::abs((type == 7 ? Complex(1.0) : s * s) / denominator);
                EXPECT_NEAR(biquadMagnitude(biquad.b, biquad.a, f, band.fs), analytic, 1e-9 * (1.0 + analytic))
                    << "type " << type << " f " << band.f << " qn " << band.qn << " at " << f;
            }
        }
    }
}

TEST(EqDesigns, ShelvesTwoToFourMatchTheAnalogShelvesWithTheirQualities)
{
    for (const Band& band : bandTable()) {
        for (int32_t type = 9; type <= 14; ++type) {
            EqBiquad biquad;
            ASSERT_TRUE(designEqBand(type, band.fs, band.f, band.qn, band.g, EqBandLimits(), biquad));
            // Linear here, unlike the pass filters: qn 0.35 gives q = 3.825.
            const double q = double(band.qn) * 9.5 + 0.5;
            const double g = band.g;
            // Damping falls as quality and gain size grow. With q = 3.825 and g = -6 it is 1 -
            // 0.12 * 3.325 * 0.5, about 0.80; with q = 10 and g = 24 the formula goes below zero
            // and the floor of 0.1 holds.
            const double k = q > 0.5 ? std::max(0.1, 1.0 - 0.12 * (q - 0.5) * std::sqrt(std::fabs(g) / 24.0)) : 1.0;
            // Types 9 and 12 apply the quality to k1, 10 and 13 to k2, 11 and 14 to both.
            const int32_t variant = (type - 9) % 3;
            const double k1 = variant == 1 ? 1.0 : k;
            const double k2 = variant == 0 ? 1.0 : k;
            // p damps the numerator and r the denominator. Swapping them for a cut makes the
            // reference the exact reciprocal of the boost of equal size, since a also turns into 1
            // / a.
            const double p = g > 0.0 ? k1 : k2;
            const double r = g > 0.0 ? k2 : k1;
            const double a = std::pow(10.0, g / 40.0);
            const double sa = std::sqrt(a);
            for (double ratio : kProbeRatios) {
                const double f = band.f * ratio;
                if (f >= band.fs / 2.0)
                    continue;
                const Complex s = warped(f, band.f, band.fs);
                // Audio EQ Cookbook shelves, 1 / Q = 2 P on top and 2 R below.
                Complex h;
                // Types 12 to 14 are low shelves: s = 0 gives a * a, the full gain, and a large s
                // gives 1. Types 9 to 11 are the mirror image.
                if (type >= 12)
                    h = a * (s * s + 2.0 * p * sa * s + a) / (a * s * s + 2.0 * r * sa * s + 1.0);
                else
                    h = a * (a * s * s + 2.0 * p * sa * s + 1.0) / (s * s + 2.0 * r * sa * s + a);
                // The raw coefficients are rounded to single precision; the rounding shows in
                // the response in proportion to fs / f.
                const double tolerance = 2e-3 + 4e-4 * band.fs / band.f;
                // Compared in decibels, with a bound from about 0.003 dB for 15 kHz at 44100 to
                // about 0.96 dB for 40 Hz at 96000.
                const double measured = decibels(biquadMagnitude(biquad.b, biquad.a, f, band.fs));
                EXPECT_NEAR(measured, decibels(std::abs(h)), tolerance)
                    << "type " << type << " f " << band.f << " qn " << band.qn << " g " << g << " at " << f;
            }
        }
    }
}

TEST(EqDesigns, BandEdgePassFiltersMatchTheirAnalogSectionsAtTheCentre)
{
    for (double fs : {44100.0, 48000.0}) {
        for (auto [f1, f2] : {std::pair{100.0, 900.0}, std::pair{2000.0, 6000.0}, std::pair{500.0, 12000.0}}) {
            for (int32_t type : {4, 5, 17, 18}) {
                EqBiquad biquad;
                ASSERT_TRUE(designBandEdge(type, f1, f2, fs, biquad));
                // The centre is the arithmetic mean of the edges: 100 and 900 Hz give 500 Hz.
                const double f0 = (f1 + f2) / 2.0;
                const double w0 = 2.0 * kTestPi * f0 / fs;
                const double bw = 2.0 * kTestPi * (f2 - f1) / fs;
                const double alpha = std::sin(w0) * std::sinh(std::log(2.0) * bw * w0 / (2.0 * std::sin(w0)));
                const double q = std::sin(w0) / (2.0 * alpha);
                // Types 5 and 17 share the low-pass reference, 4 and 18 the high-pass one.
                const bool lowPass = type == 5 || type == 17;
                for (double ratio : kProbeRatios) {
                    const double f = f0 * ratio;
                    if (f >= fs / 2.0)
                        continue;
                    const Complex s = warped(f, f0, fs);
                    const double analytic = std::abs((lowPass ? Complex(1.0) : s * s) / (s * s + s / q + 1.0));
                    EXPECT_NEAR(biquadMagnitude(biquad.b, biquad.a, f, fs), analytic, 1e-9 * (1.0 + analytic));
                }
            }
        }
    }
    // A type the function does not design must answer false and leave the output alone; the 7.0
    // would reveal a write.
    EqBiquad untouched;
    untouched.b[1] = 7.0;
    EXPECT_FALSE(designBandEdge(3, 100.0, 200.0, 44100.0, untouched));
    EXPECT_EQ(untouched.b[1], 7.0);
}

TEST(EqDesigns, OtherBandEdgeDesignsHaveTheirTextbookShapes)
{
    const double fs = 48000.0;
    EqBiquad bandPass;
    ASSERT_TRUE(designBandEdge(19, 1000.0, 3000.0, fs, bandPass));
    // At 0 Hz the magnitude is just the sum of b over the sum of a, so a zero at DC can be held to
    // 1e-12.
    EXPECT_NEAR(biquadMagnitude(bandPass.b, bandPass.a, 0.0, fs), 0.0, 1e-12);
    EXPECT_NEAR(biquadMagnitude(bandPass.b, bandPass.a, 2000.0, fs), 1.0, 1e-9);
    EXPECT_LT(biquadMagnitude(bandPass.b, bandPass.a, 8000.0, fs), 0.5);
    EqBiquad notch;
    ASSERT_TRUE(designBandEdge(21, 1000.0, 3000.0, fs, notch));
    EXPECT_NEAR(biquadMagnitude(notch.b, notch.a, 2000.0, fs), 0.0, 1e-9);
    EXPECT_NEAR(biquadMagnitude(notch.b, notch.a, 0.0, fs), 1.0, 1e-12);
    EqBiquad resonance;
    ASSERT_TRUE(designBandEdge(22, 1000.0, 3000.0, fs, resonance));
    EXPECT_NEAR(biquadMagnitude(resonance.b, resonance.a, 2000.0, fs), 1.0, 1e-9);
    EXPECT_NEAR(biquadMagnitude(resonance.b, resonance.a, 0.0, fs), 0.0, 1e-12);
    EqBiquad twoEdges;
    ASSERT_TRUE(designBandEdge(20, 1000.0, 3000.0, fs, twoEdges));
    EXPECT_NEAR(biquadMagnitude(twoEdges.b, twoEdges.a, 0.0, fs), 0.0, 1e-12);
    // Type 16 is checked only for being accepted, not for its shape.
    for (int32_t type : {16, 20})
        ASSERT_TRUE(designBandEdge(type, 1000.0, 3000.0, fs, twoEdges)) << type;
}

TEST(EqDesigns, ParametricOnePeaksAtItsGainAndCutIsTheExactInverse)
{
    for (const Band& band : bandTable()) {
        // Type 1 is flat below 0.8 dB and could not reach such a gain. The smallest gain in the
        // table is 1.5 dB, so this matters only when smaller ones are added.
        if (std::fabs(band.g) < 0.8f)
            continue;
        EqBiquad boost;
        EqBiquad cut;
        ASSERT_TRUE(designEqBand(1, band.fs, band.f, band.qn, std::fabs(band.g), EqBandLimits(), boost));
        ASSERT_TRUE(designEqBand(1, band.fs, band.f, band.qn, -std::fabs(band.g), EqBandLimits(), cut));
        EXPECT_NEAR(decibels(biquadMagnitude(boost.b, boost.a, band.f, band.fs)), std::fabs(band.g), 1e-6);
        EXPECT_NEAR(decibels(biquadMagnitude(boost.b, boost.a, 0.0, band.fs)), 0.0, 1e-9);
        EXPECT_NEAR(decibels(biquadMagnitude(boost.b, boost.a, band.fs / 2.0, band.fs)), 0.0, 1e-6);
        for (double ratio : kProbeRatios) {
            const double f = band.f * ratio;
            if (f >= band.fs / 2.0)
                continue;
            // Boost times cut must be 1 away from the centre too, which holds only if the two swap
            // numerator and denominator shapes, not merely peak heights.
            EXPECT_NEAR(biquadMagnitude(boost.b, boost.a, f, band.fs) * biquadMagnitude(cut.b, cut.a, f, band.fs), 1.0,
                        1e-9);
        }
    }
}

TEST(EqDesigns, ParametricTwoReachesItsGainAtTheCentreAndUnityAtDc)
{
    for (const Band& band : bandTable()) {
        EqBiquad biquad;
        ASSERT_TRUE(designEqBand(8, band.fs, band.f, band.qn, band.g, EqBandLimits(), biquad));
        // Above 0.3 fs only acceptance of the design is tested. In the table this drops 15 kHz at
        // 44100, where the limit is 13230 Hz.
        if (band.f > band.fs * 0.3)
            continue;
        // The stored coefficients are single-precision values; their rounding shows in the
        // response in proportion to fs / f.
        const double tolerance = 2e-3 + 4e-4 * band.fs / band.f;
        EXPECT_NEAR(decibels(biquadMagnitude(biquad.b, biquad.a, band.f, band.fs)), band.g, tolerance)
            << "f " << band.f << " qn " << band.qn << " g " << band.g << " fs " << band.fs;
        EXPECT_NEAR(decibels(biquadMagnitude(biquad.b, biquad.a, 0.0, band.fs)), 0.0, tolerance);
    }
    EqBiquad flatBand;
    // A nonzero start value proves that a gain of 0 writes the pass-through coefficients instead
    // of leaving the output untouched.
    flatBand.b[0] = 5.0;
    ASSERT_TRUE(designEqBand(8, 44100.0, 1000.0f, 0.5f, 0.0f, EqBandLimits(), flatBand));
    EXPECT_EQ(flatBand.b[0], 1.0);
    EXPECT_EQ(flatBand.a[1], 0.0);
}

TEST(EqDesigns, ShelvesOneReachTheirGainBeyondTheCorner)
{
    // The allowance is 5 percent of the gain: 0.6 dB at 12 dB, 0.1 dB at 2 dB.
    for (float g : {-12.0f, -2.0f, 2.0f, 12.0f}) {
        EqBiquad low;
        ASSERT_TRUE(designEqBand(3, 44100.0, 1000.0f, 0.0f, g, EqBandLimits(), low));
        EXPECT_NEAR(decibels(biquadMagnitude(low.b, low.a, 0.0, 44100.0)), g, 0.05 * std::fabs(g)) << g;
        EXPECT_NEAR(decibels(biquadMagnitude(low.b, low.a, 20000.0, 44100.0)), 0.0, 0.05 * std::fabs(g)) << g;
        EqBiquad high;
        ASSERT_TRUE(designEqBand(2, 44100.0, 200.0f, 0.0f, g, EqBandLimits(), high));
        EXPECT_NEAR(decibels(biquadMagnitude(high.b, high.a, 0.0, 44100.0)), 0.0, 0.05 * std::fabs(g)) << g;
        EXPECT_NEAR(decibels(biquadMagnitude(high.b, high.a, 20000.0, 44100.0)), g, 0.05 * std::fabs(g)) << g;
    }
    // Under the default limits type 2 treats 20 Hz as 50 Hz, so both designs must agree to the
    // last bit.
    EqBiquad at20;
    EqBiquad at50;
    designEqBand(2, 44100.0, 20.0f, 0.0f, 6.0f, EqBandLimits(), at20);
    designEqBand(2, 44100.0, 50.0f, 0.0f, 6.0f, EqBandLimits(), at50);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(at20.b[k], at50.b[k]);
        EXPECT_EQ(at20.a[k], at50.a[k]);
    }
}

TEST(EqDesigns, SmallGainsGiveFlatFilters)
{
    struct Case { int32_t type; float g; bool flat; };
    // The cases sit on either side of the thresholds: type 1 turns flat below 0.8 dB and types 2
    // and 3 below 0.3 dB, while the value itself still filters.
    const Case cases[] = {{1, 0.5f, true}, {1, -0.79f, true}, {1, 0.8f, false}, {2, 0.29f, true},
                          {3, -0.29f, true}, {3, 0.3f, false}, {9, 0.0f, true}, {12, 0.0f, true}};
    for (const Case& c : cases) {
        EqBiquad biquad;
        ASSERT_TRUE(designEqBand(c.type, 44100.0, 1000.0f, 0.0f, c.g, EqBandLimits(), biquad));
        // Flat means that numerator and denominator cancel, not that the coefficients are 1, 0, 0.
        const bool isFlat = std::fabs(biquad.b[0] - 1.0) < 1e-7 && std::fabs(biquad.b[1] - biquad.a[1]) < 1e-7 &&
                            std::fabs(biquad.b[2] - biquad.a[2]) < 1e-7;
        EXPECT_EQ(isFlat, c.flat) << "type " << c.type << " g " << c.g;
    }
    EqBiquad none;
    // Type 15 is made of taps by designLinearPhaseLowPass, and type 4 is covered by
    // designBandEdge; neither is taken here.
    EXPECT_FALSE(designEqBand(15, 44100.0, 1000.0f, 0.0f, 6.0f, EqBandLimits(), none));
    EXPECT_FALSE(designEqBand(4, 44100.0, 1000.0f, 0.0f, 6.0f, EqBandLimits(), none));
}

TEST(EqDesigns, LinearPhaseLowPassIsSymmetricSumsToOneAndStops)
{
    // Odd lengths have a middle tap that pairs with itself, 64 has none; both must be symmetric.
    for (int32_t n : {5, 31, 64}) {
        std::vector<double> taps(static_cast<size_t>(n));
        designLinearPhaseLowPass(taps.data(), n, 0.1, 0.5);
        double sum = 0.0;
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_DOUBLE_EQ(taps[size_t(i)], taps[size_t(n - 1 - i)]);
            sum += taps[size_t(i)];
        }
        EXPECT_NEAR(sum, 1.0, 1e-12);
        // The stopband is probed at 0.35 cycles per sample, where the magnitude must be under
        // 0.01, or -40 dB. The 5-tap filter is left out of this check.
        if (n >= 31) {
            Complex response = 0.0;
            for (int32_t i = 0; i < n; ++i)
                response += taps[size_t(i)] * std::polar(1.0, -2.0 * kTestPi * 0.35 * i);
            EXPECT_LT(std::abs(response), 0.01) << n;
        }
    }
}

} // namespace
} // namespace vorn
