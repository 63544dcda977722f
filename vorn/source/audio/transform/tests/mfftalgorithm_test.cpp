// Tests of the recurrence transform, the Hartley transform, magnitudes, bins and band levels.
#include "audio/transform/mfftalgorithm.h"
#include "audio/transform/tests/transformprobe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vorn {
namespace {

// Small cases with known answers pin down the packed layout, the sign of the exponent and the
// scale of the inverse.
TEST(PFfcAlgorithm, ImpulseAndToneGiveTheTextbookSpectraWithAPositiveExponent)
{
    PFfcAlgorithm fft;
    std::vector<float> x = {1, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(fft.transform(true, x.data(), x.data(), 8));
    // An impulse at sample 0 has the value 1 in every bin. Entries 0 and 1 are the real bins 0 and
    // 4, and the later pairs are 1 and 0.
    const std::vector<float> expected = {1, 1, 1, 0, 1, 0, 1, 0};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(x[i], expected[i], 1e-6) << i;
    ASSERT_TRUE(fft.transform(false, x.data(), x.data(), 8));
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(x[i], i == 0 ? 1.0f : 0.0f, 1e-6) << i;

    // One cycle over 8 samples falls into bin 1, at entries 2 and 3, with the size n / 2 = 4. The
    // sine shows the sign: a negative exponent would give -4 in entry 3.
    std::vector<float> c(8), s(8);
    for (int j = 0; j < 8; ++j) {
        c[size_t(j)] = float(std::cos(2 * M_PI * j / 8));
        s[size_t(j)] = float(std::sin(2 * M_PI * j / 8));
    }
    fft.transform(true, c.data(), c.data(), 8);
    fft.transform(true, s.data(), s.data(), 8);
    EXPECT_NEAR(c[2], 4.0f, 1e-5);
    EXPECT_NEAR(c[3], 0.0f, 1e-5);
    EXPECT_NEAR(s[2], 0.0f, 1e-5);
    EXPECT_NEAR(s[3], 4.0f, 1e-5);

    // Separate buffers are refused, since this transform works in place.
    std::vector<float> other(8);
    EXPECT_FALSE(fft.transform(true, x.data(), other.data(), 8));
}

TEST(PFfcAlgorithm, MatchesTheDirectTransformAndInvertsExactly)
{
    PFfcAlgorithm fft;
    // Lengths 2 and 4 are the edge cases in which the loop of the split pass does not run.
    for (size_t n : {size_t(2), size_t(4), size_t(16), size_t(256), size_t(2048)}) {
        const std::vector<float> x = noise(n, uint32_t(n));
        const std::vector<double> reference = directPackedDft(x, +1);
        std::vector<float> data = x;
        ASSERT_TRUE(fft.transform(true, data.data(), data.data(), int32_t(n)));
        // The allowed error grows with the root of n, as the size of a noise spectrum does.
        for (size_t i = 0; i < n; ++i)
            ASSERT_NEAR(data[i], reference[i], 2e-4 * std::sqrt(double(n))) << n << " at " << i;
        ASSERT_TRUE(fft.transform(false, data.data(), data.data(), int32_t(n)));
        for (size_t i = 0; i < n; ++i)
            ASSERT_NEAR(data[i], x[i], 2e-5) << n << " at " << i;
    }
}

// H[k] = sum x[j] (cos + sin)(2 pi j k / n).
std::vector<double> directHartley(const std::vector<float>& x)
{
    const size_t n = x.size();
    std::vector<double> h(n);
    for (size_t k = 0; k < n; ++k)
        for (size_t j = 0; j < n; ++j) {
            // Reducing j * k modulo n keeps the angle within one turn, where the sine and cosine
            // of the reference lose no digits to a large argument.
            const double angle = 2.0 * M_PI * double(j * k % n) / double(n);
            h[k] += x[j] * (std::cos(angle) + std::sin(angle));
        }
    return h;
}

TEST(PFhtAlgorithm, MatchesTheDirectHartleyTransformInAndOutOfPlace)
{
    PFhtAlgorithm fht;
    std::vector<float> x = {1, 2, 3, 4};
    std::vector<float> out(4);
    // The separate output leaves x intact, so it can serve below as the reference for the inverse.
    ASSERT_TRUE(fht.transform(true, x.data(), out.data(), 4));
    // For k = 1 the factors cos + sin are 1, 1, -1, -1, so the sum is 1 + 2 - 3 - 4 = -4; for k =
    // 3 they are 1, -1, -1, 1, which gives 0.
    const std::vector<float> expected = {10, -4, -2, 0};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(out[i], expected[i], 1e-6);
    ASSERT_TRUE(fht.transform(false, out.data(), out.data(), 4));
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(out[i], x[i], 1e-6);

    for (size_t n : {size_t(8), size_t(64), size_t(1024)}) {
        const std::vector<float> signal = noise(n, 5u);
        const std::vector<double> reference = directHartley(signal);
        std::vector<float> data = signal;
        ASSERT_TRUE(fht.transform(true, data.data(), data.data(), int32_t(n)));
        // The transform records its length, which getBin and setBin rely on.
        EXPECT_EQ(fht.getSize(), int32_t(n));
        for (size_t k = 0; k < n; ++k)
            ASSERT_NEAR(data[k], reference[k], 2e-4 * std::sqrt(double(n))) << n << " at " << k;
    }
}

// Lengths that are no power of two would take butterflies past the end of the block.
TEST(MFftAlgorithm, LengthsThatAreNoPowerOfTwoAreRefusedAndLeaveTheDataAlone)
{
    PFfcAlgorithm fft;
    PFhtAlgorithm fht;
    for (int32_t n : {3, 5, 6, 7, 12, 1000}) {
        // One guard value past the block shows a write beyond it.
        const std::vector<float> original = noise(size_t(n) + 1, uint32_t(n));
        std::vector<float> data = original;
        EXPECT_FALSE(fft.transform(true, data.data(), data.data(), n)) << n;
        EXPECT_FALSE(fft.transform(false, data.data(), data.data(), n)) << n;
        EXPECT_EQ(data, original) << n;
        // The output starts as zeros, so even the copy that precedes the Hartley passes would show
        // if it ran for a refused length.
        std::vector<float> out(size_t(n) + 1, 0.0f);
        EXPECT_FALSE(fht.transform(true, data.data(), out.data(), n)) << n;
        EXPECT_FALSE(fht.transform(false, data.data(), data.data(), n)) << n;
        EXPECT_EQ(data, original) << n;
        EXPECT_EQ(out, std::vector<float>(size_t(n) + 1, 0.0f)) << n;
    }
}

TEST(MFftAlgorithm, MagnitudesSkipBinZeroAndTheHartleyOnesAreRootTwoLarger)
{
    PFfcAlgorithm fft;
    // With two values there is no bin between 0 and n/2: the answer is the seed of the maximum,
    // bin 0 keeps its sign and m2[1] keeps its 9.
    float two[2] = {-3.0f, 1.0f};
    float m2[2] = {9.0f, 9.0f};
    EXPECT_EQ(fft.magnitudes(two, m2, 2), -3.4028235e38f);
    EXPECT_EQ(m2[0], -3.0f);
    EXPECT_EQ(m2[1], 9.0f);
    // Bin 1 is the pair 3, 4 with the magnitude 5. The 2 in entry 1 is bin n/2 and must not enter.
    float four[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    float m4[4] = {};
    EXPECT_EQ(fft.magnitudes(four, m4, 4), 5.0f);
    EXPECT_EQ(m4[1], 5.0f);

    const std::vector<float> signal = noise(64, 9u);
    std::vector<float> packed = signal;
    std::vector<float> hartley = signal;
    PFhtAlgorithm fht;
    fft.transform(true, packed.data(), packed.data(), 64);
    fht.transform(true, hartley.data(), hartley.data(), 64);
    std::vector<float> mp(32), mh(32);
    fft.magnitudes(packed.data(), mp.data(), 64);
    fht.magnitudes(hartley.data(), mh.data(), 64);
    // The Hartley pair is the sum and the difference of the real and imaginary parts, and their
    // squares add up to twice the squared magnitude.
    for (size_t k = 1; k < 32; ++k)
        EXPECT_NEAR(mh[k], std::sqrt(2.0f) * mp[k], 1e-3 * (1.0 + mp[k])) << k;
    std::vector<float> levels(32);
    const float top = fft.logMagnitudes(packed.data(), levels.data(), 64);
    for (size_t k = 1; k < 32; ++k) {
        EXPECT_NEAR(levels[k], 20.0f * std::log(mp[k]), 1e-3);
        EXPECT_LE(levels[k], top);
    }
}

TEST(MFftAlgorithm, BinsOfBothLayouts)
{
    PFhtAlgorithm fht;
    std::vector<float> h = {1, 2, 3, 4, 5, 6, 7, 8};
    // No transform has run on this object, so the size that locates the partner entries is set by
    // hand.
    fht.setSize(8);
    double a = 0.0, b = 0.0;
    fht.getBin(h.data(), 0, &a, &b);
    EXPECT_EQ(a, 1.0);
    EXPECT_EQ(b, 0.0);
    // Index 4 is half of 8, so the partner 8 - 4 is the same entry and both values are 5.
    fht.getBin(h.data(), 4, &a, &b);
    EXPECT_EQ(a, 5.0);
    EXPECT_EQ(b, 5.0);
    // The partner of index 2 is 8 - 2 = 6.
    fht.setBin(h.data(), 2, 10.0, 20.0);
    EXPECT_EQ(h[2], 10.0f);
    EXPECT_EQ(h[6], 20.0f);
    PFfcAlgorithm fft;
    // In the packed layout index 1 means entries 2 and 3. Both values are exact in float, which
    // permits the exact comparison.
    fft.setBin(h.data(), 1, 0.25, -0.5);
    fft.getBin(h.data(), 1, &a, &b);
    EXPECT_EQ(a, 0.25);
    EXPECT_EQ(b, -0.5);
    double magnitude = 0.0, phase = 0.0;
    // Equal parts make the difference 0, so the angle comes out as 360 and is reduced to 0; the
    // magnitude is 2.828427125 * sqrt(2), about 4.
    float bin[4] = {0, 0, 1.0f, 1.0f};
    fft.getMagnitudeAndPhase(bin, 1, &magnitude, &phase);
    EXPECT_NEAR(magnitude, 2.828427125 * std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(phase, 0.0, 1e-9);
}

TEST(MFftAlgorithm, BandLevelsCollectTheBinsAroundEachCentre)
{
    // 512 is the half of n = 1024 that bandLevels reads. Levels start at 1 so that an entry left
    // unwritten would fail.
    std::vector<float> magnitudes(512, 0.0f);
    std::vector<float> levels(8, 1.0f);
    MFftAlgorithm::bandLevels(magnitudes.data(), 1024, levels.data(), 8, 44100.0);
    for (float level : levels)
        EXPECT_EQ(level, -160.0f);
    // Bin 4 (172 Hz) belongs to the first band, bin 5 (215 Hz) to the second.
    magnitudes[4] = 1.0f;
    // Bins are 44100 / 1024 = 43.07 Hz apart, and the edge between the centres 125 and 250 is
    // 176.8 Hz, so it falls between these two bins.
    magnitudes[5] = 0.5f;
    MFftAlgorithm::bandLevels(magnitudes.data(), 1024, levels.data(), 8, 44100.0);
    EXPECT_NEAR(levels[0], 0.0f, 1e-6);
    EXPECT_NEAR(levels[1], 20.0f * std::log(0.5f), 1e-5);
    // With 32 bands and a coarse grid, narrow bands receive no bin and repeat the level before.
    std::vector<float> fine(32);
    std::vector<float> coarse(64, 0.0f);
    // Bins are now 344.5 Hz apart, so bin 1 is the first to reach a band, the one centred on 315
    // Hz with its edge at 355 Hz. The bands below it stay at -160, and those at 400 and 500 Hz
    // repeat its level.
    coarse[1] = 0.25f;
    MFftAlgorithm::bandLevels(coarse.data(), 128, fine.data(), 31, 44100.0);
    EXPECT_EQ(fine[0], -160.0f);
    bool repeated = false;
    for (size_t i = 1; i < 31; ++i)
        repeated = repeated || fine[i] == fine[i - 1];
    EXPECT_TRUE(repeated);
    // The last index is the extra entry that closes the table, not the centre of a fifteenth band.
    EXPECT_EQ(MFftAlgorithm::getBandTable(15)[15], 22500.0f);
    EXPECT_EQ(MFftAlgorithm::getBandTable(8)[0], 125.0f);
    EXPECT_EQ(MFftAlgorithm::getBandTable(31)[5], 65.0f);
}

TEST(PFhtAlgorithm, ClearOutsideBinsKeepsTheBandAndItsMirror)
{
    struct Case { uint32_t low; uint32_t high; std::vector<int> kept; };
    // Of 16 entries, bin k also occupies 16 - k, so bins 2 to 5 keep 11 to 14 as well. Entry 8 is
    // its own mirror and goes when the high bound is below 8, as in the first two cases.
    const Case cases[] = {
        {2, 5, {2, 3, 4, 5, 11, 12, 13, 14}},
        {0, 7, {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15}},
        // Bounds beyond the 32-bit signed range: every bin below the low one goes.
        {0x80000000u, 20, {8}},
        {6, 0xFFFFFFFFu, {6, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        // All entries start at 1, so each zero afterwards was written by the call.
        std::vector<float> spectrum(16, 1.0f);
        PFhtAlgorithm::clearOutsideBins(c.low, c.high, 16, spectrum.data());
        std::vector<int> kept;
        for (int i = 0; i < 16; ++i)
            if (spectrum[size_t(i)] != 0.0f)
                kept.push_back(i);
        EXPECT_EQ(kept, c.kept) << c.low << " ... " << c.high;
    }
}

// A spectrum of no entries has none to clear: the block is read through a pointer into its
// middle, so a write before or at it shows.
TEST(PFhtAlgorithm, ClearOutsideBinsOfAnEmptyOrNegativeSizeWritesNothing)
{
    for (int32_t size : {0, -1, -4, -16}) {
        std::vector<float> block(32, 1.0f);
        // Low bound 1 and high bound 0 would clear every bin of a real spectrum, so these bounds
        // leave the size check as the reason nothing is written.
        PFhtAlgorithm::clearOutsideBins(1, 0, size, block.data() + 16);
        EXPECT_EQ(block, std::vector<float>(32, 1.0f)) << size;
    }
}

} // namespace
} // namespace vorn
