// Tests of the table-driven real transform and its complex kernels.
#include "audio/transform/pfftriscalgorithm.h"
#include "audio/transform/tests/transformprobe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vorn {
namespace {

// Checks the real transform on a unit impulse, a sine and noise, and then the complex kernels on
// their own. Real data is transformed in place, so the input and output pointers are the same in
// the calls that must succeed. Results use a packed layout: slot 0 holds bin 0, slot 1 holds bin
// n/2, and slots 2k and 2k+1 hold the real and imaginary part of bin k. Expected values come from
// known spectra, from the slow direct DFT in transformprobe.h, or from a forward and inverse round
// trip.
TEST(PFftRiscAlgorithm, ImpulseAndSineGiveTheTextbookSpectra)
{
    PFftRiscAlgorithm fft(16);
    ASSERT_TRUE(fft.isReady());
    std::vector<float> x(16, 0.0f);
    x[0] = 1.0f;
    ASSERT_TRUE(fft.transform(true, x.data(), x.data(), 16));
    EXPECT_NEAR(x[0], 1.0f, 1e-6);
    EXPECT_NEAR(x[1], 1.0f, 1e-6);
    for (size_t k = 1; k < 8; ++k) {
        EXPECT_NEAR(x[2 * k], 1.0f, 1e-6) << k;
        EXPECT_NEAR(x[2 * k + 1], 0.0f, 1e-6) << k;
    }
    std::vector<float> s(16);
    // One full cycle puts all energy in bin 1 as -i times n/2, so only slot 2 * 1 + 1 = 3 is
    // nonzero, with -16 / 2 = -8.
    for (int j = 0; j < 16; ++j)
        s[size_t(j)] = float(std::sin(2 * M_PI * j / 16));
    ASSERT_TRUE(fft.transform(true, s.data(), s.data(), 16));
    for (size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(s[i], i == 3 ? -8.0f : 0.0f, 1e-5) << i;
}

TEST(PFftRiscAlgorithm, MatchesTheDirectTransformWithTheNegativeExponent)
{
    for (size_t n : {size_t(8), size_t(32), size_t(512), size_t(2048)}) {
        PFftRiscAlgorithm fft(static_cast<int32_t>(n));
        const std::vector<float> x = noise(n, uint32_t(n) + 3u);
        const std::vector<double> reference = directPackedDft(x, -1);
        std::vector<float> data = x;
        ASSERT_TRUE(fft.transform(true, data.data(), data.data(), int32_t(n)));
        // The tolerance grows with the square root of the length, about 0.0006 for 8 values and
        // 0.009 for 2048.
        for (size_t i = 0; i < n; ++i)
            ASSERT_NEAR(data[i], reference[i], 2e-4 * std::sqrt(double(n))) << n << " at " << i;
    }
}

TEST(PFftRiscAlgorithm, InverseRestoresTheInputAtTheSmallestAndLargestLengths)
{
    for (int32_t n : {8, 64, 4096, 524288}) {
        PFftRiscAlgorithm fft(n);
        const std::vector<float> x = noise(size_t(n), 11u);
        std::vector<float> data = x;
        ASSERT_TRUE(fft.transform(true, data.data(), data.data(), n));
        // No scaling follows here, so the inverse itself has to divide by the length.
        ASSERT_TRUE(fft.transform(false, data.data(), data.data(), n));
        double worst = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
            worst = std::fmax(worst, std::fabs(double(data[i]) - x[i]));
        EXPECT_LT(worst, 1e-5 * std::log2(double(n))) << n;
    }
}

TEST(PFftRiscAlgorithm, RefusedLengthsAndBuffersLeaveTheDataAlone)
{
    PFftRiscAlgorithm fft;
    EXPECT_EQ(fft.getSize(), 1024);
    // The buffer has room for 1048576 values, so that length is refused for its size alone.
    std::vector<float> data(1 << 20, 1.0f);
    for (int32_t n : {1000, 4, 1048576, 0, -8}) {
        EXPECT_FALSE(fft.transform(true, data.data(), data.data(), n)) << n;
        EXPECT_EQ(fft.getSize(), 0);
        EXPECT_FALSE(fft.isReady());
    }
    EXPECT_EQ(data[0], 1.0f);
    EXPECT_EQ(data[3], 1.0f);
    std::vector<float> other(1024);
    EXPECT_FALSE(fft.transform(true, data.data(), other.data(), 1024));
    // A valid length makes the object usable again after the refusals; bin 0 of 1024 ones is their
    // sum, 1024.
    EXPECT_TRUE(fft.transform(true, data.data(), data.data(), 1024));
    EXPECT_EQ(fft.getSize(), 1024);
    EXPECT_NEAR(data[0], 1024.0f, 1e-3);
}

TEST(PFftRiscAlgorithm, ComplexKernelsTransformAndUndo)
{
    // The table takes a quarter of the length plus one entry: 3 for 8 values, 17 for 64.
    std::vector<float> table(8 / 4 + 1);
    PFftRiscAlgorithm::fillCosineTable(table.data(), 8);
    std::vector<float> z(16, 0.0f);
    z[0] = 1.0f;
    // The 3 is the base-2 logarithm of the 8 complex values and the 1 is the block count; the
    // result 16 equals the number of floats.
    EXPECT_EQ(PFftRiscAlgorithm::complexForward(z.data(), 3, 1, table.data()), 16);
    for (size_t k = 0; k < 8; ++k) {
        EXPECT_NEAR(z[2 * k], 1.0f, 1e-6);
        EXPECT_NEAR(z[2 * k + 1], 0.0f, 1e-6);
    }
    EXPECT_EQ(PFftRiscAlgorithm::complexInverse(z.data(), 3, 1, table.data()), 16);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(z[i], i == 0 ? 1.0f : 0.0f, 1e-6);

    // Two blocks of 64 complex values: the second is the first shifted by one sample.
    std::vector<float> tableOf64(17);
    PFftRiscAlgorithm::fillCosineTable(tableOf64.data(), 64);
    std::vector<float> blocks(256, 0.0f);
    blocks[0] = 1.0f;
    // The second block starts at float 128, and 2 more floats reach the real part of its sample 1.
    blocks[128 + 2] = 1.0f;
    PFftRiscAlgorithm::complexForward(blocks.data(), 6, 2, tableOf64.data());
    for (size_t k = 0; k < 64; ++k) {
        EXPECT_NEAR(blocks[128 + 2 * k], std::cos(2 * M_PI * double(k) / 64), 1e-5) << k;
        EXPECT_NEAR(blocks[128 + 2 * k + 1], -std::sin(2 * M_PI * double(k) / 64), 1e-5) << k;
    }
}

} // namespace
} // namespace vorn
