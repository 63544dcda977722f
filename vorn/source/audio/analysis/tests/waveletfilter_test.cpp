// Tests of the Daubechies filter pairs and the wavelet analyses.
#include "audio/analysis/waveletfilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vorn {
namespace {

// Checks the properties that define the filter pairs, the exact four-tap values, and the analyses
// built on them. The filters are tested through sums and products over their taps, which need no
// table of reference values. The analyses are tested with a constant and a slow sine, whose split
// between the bands and total energy are known beforehand.
TEST(waveletFilter, FiltersAreOrthonormalWithTheirVanishingMoments)
{
    for (uint32_t type : {2u, 4u, 6u, 8u, 10u, 20u, 30u, 40u, 50u, 60u, 70u}) {
        auto filter = IPtr<waveletFilter>::adopt(new waveletFilter(type));
        const int32_t n = filter->getTapCount();
        ASSERT_EQ(n, int32_t(type));
        const double* h = filter->getLowPass();
        EXPECT_EQ(h[0], 0.0);
        double sum = 0.0;
        for (int32_t k = 1; k <= n; ++k)
            sum += h[k];
        EXPECT_NEAR(sum, std::sqrt(2.0), 1e-9) << type;
        // Shifted by an even number of taps the filter must be orthogonal to itself, and unshifted
        // its squares sum to 1; this is what lets the decimated transform keep energy.
        for (int32_t shift = 0; shift < n / 2; ++shift) {
            double dot = 0.0;
            for (int32_t k = 1; k + 2 * shift <= n; ++k)
                dot += h[k] * h[k + 2 * shift];
            EXPECT_NEAR(dot, shift == 0 ? 1.0 : 0.0, 1e-8) << type << " shift " << shift;
        }
        // The high-pass filter is blind to polynomials below degree n / 2 (checked to degree 3).
        const double* g = filter->getHighPass();
        for (int32_t m = 0; m < std::min(n / 2, 4); ++m) {
            double moment = 0.0, scale = 0.0;
            for (int32_t k = 1; k <= n; ++k) {
                moment += g[k] * std::pow(double(k), m);
                // The moment is divided by the sum of its absolute terms, so that one tolerance
                // serves 2 and 70 taps although the powers of k grow quickly.
                scale += std::fabs(g[k]) * std::pow(double(k), m);
            }
            EXPECT_NEAR(moment / scale, 0.0, 1e-8) << type << " moment " << m;
        }
    }
}

TEST(waveletFilter, TheFourTapPairHasItsTextbookValuesAndOtherTypesTakeThirty)
{
    auto filter = IPtr<waveletFilter>::adopt(new waveletFilter(4));
    const double* h = filter->getLowPass();
    const double expected[4] = {0.48296291314453416, 0.8365163037378079, 0.2241438680420134, -0.12940952255126037};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(h[k + 1], expected[k], 1e-15) << k;
    const double* g = filter->getHighPass();
    // The low-pass taps backwards with alternating signs: the last entry is the first low-pass tap
    // negated.
    const double mirror[4] = {-0.12940952255126037, -0.2241438680420134, 0.8365163037378079, -0.48296291314453416};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(g[k + 1], mirror[k], 1e-15) << k;
    auto odd = IPtr<waveletFilter>::adopt(new waveletFilter(7));
    EXPECT_EQ(odd->getTapCount(), 30);
    auto copy = IPtr<waveletFilter>::adopt(static_cast<waveletFilter*>(odd->clone()));
    // Equal pointers show that a copy shares the tables instead of duplicating them.
    EXPECT_EQ(copy->getLowPass(), odd->getLowPass());
}

TEST(waveletFilter, AnalysisSplitsSmoothSignalsIntoTheLowBand)
{
    auto filter = IPtr<waveletFilter>::adopt(new waveletFilter(8));
    std::vector<float> constant(64, 2.0f);
    filter->analyzeLevel(constant.data(), 64);
    for (int i = 0; i < 32; ++i) {
        EXPECT_NEAR(constant[size_t(i)], 0.0f, 1e-5f) << i;
        // The low-pass taps sum to the root of 2, which scales a constant 2 to about 2.83, while
        // the high-pass taps sum to 0.
        EXPECT_NEAR(constant[size_t(32 + i)], 2.0f * std::sqrt(2.0f), 1e-5f) << i;
    }
    std::vector<float> tiny = {1, 2, 3};
    filter->analyzeLevel(tiny.data(), 3);
    // Three values are below the minimum of four, so the array stays as it was.
    EXPECT_EQ(tiny[2], 3.0f);

    std::vector<float> signal(128);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = float(std::sin(2.0 * M_PI * double(i) / 128.0));
    double energy = 0.0;
    for (float v : signal)
        energy += double(v) * v;
    std::vector<float> decimated = signal;
    filter->decomposeDecimated(decimated.data(), 128, 3);
    double after = 0.0;
    for (float v : decimated)
        after += double(v) * v;
    // Three levels split lengths 128, 64 and 32; an orthonormal transform only redistributes the
    // sum of squares.
    EXPECT_NEAR(after, energy, 1e-3 * energy);

    std::vector<std::vector<float>> bands(2, std::vector<float>(128));
    float* outputs[2] = {bands[0].data(), bands[1].data()};
    filter->decomposeUndecimated(signal.data(), outputs, 128, 2);
    double highEnergy = 0.0;
    for (float v : bands[0])
        highEnergy += double(v) * v;
    // The first level's high band: one sine period over 128 samples is close to a low-degree
    // polynomial across eight taps, which the high-pass filter cancels.
    EXPECT_LT(highEnergy, 1e-4 * energy);
}

} // namespace
} // namespace vorn
