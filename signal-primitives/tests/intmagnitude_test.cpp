// Tests of the scaled integer magnitudes of the vector variants: the listed edge cases, every
// exponent against magnitudes rounded in extended precision, the split form against the
// interleaved one at every alignment, the 32-bit kernel under a foreign rounding mode.
#include "tests/variantprobe.h"
#include "variantroutines.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace vorn::sig {
namespace {

// Checks the magnitude kernels that each vector variant offers through its integerMagnitudes
// table. forEachMagnitudeUnit hands every such table to a lambda, which calls s16, splitS16 or s32
// on prepared pairs. The 16-bit results are held against listed values or expectedMagnitude, the
// 32-bit ones against listed values or a double-precision formula. Output buffers carry negative
// filler, which no magnitude can equal, so missing or excess writes show. The computed references
// use nearbyint and therefore need the round-to-nearest mode, which the 32-bit test restores after
// changing it.
template <class Check>
void forEachMagnitudeUnit(Check check)
{
    forEachVectorTable(&VariantRoutines::integerMagnitudes,
                       [&](const IntegerMagnitudeTable& table, int32_t) { check(table); });
}

// |re + i im| 2^-e rounded to nearest, halves to even, limited to the largest value.
int64_t expectedMagnitude(int64_t re, int64_t im, int32_t exponent, int64_t largest)
{
    // For 16-bit parts the sum of squares is at most 2^31, so it is exact in 64 bits. The pair (5,
    // 0) at exponent 1 gives 2.5 here and rounds to the even 2, while (3, 0) gives 1.5 and also
    // rounds to 2.
    const long double r = std::ldexp(std::sqrt((long double)(re * re + im * im)), -exponent);
    // Limiting before the conversion keeps the value within the integer's range at strongly
    // negative exponents. The limit is one above the largest value, and the final min takes that
    // last step off.
    const long double rounded = std::nearbyint(std::fmin(r, (long double)largest + 1.0L));
    return std::min<int64_t>(int64_t(rounded), largest);
}

int16_t magnitude16(const IntegerMagnitudeTable& table, int16_t re, int16_t im, int32_t exponent)
{
    const int16_t pair[2] = {re, im};
    // Starts at a value no magnitude can have, so a kernel that writes nothing fails the
    // comparison.
    int16_t out = -1;
    table.s16(pair, &out, 1, exponent);
    return out;
}

TEST(IntegerMagnitudes, SixteenBitEdgeCases)
{
    struct Case
    {
        // The result is the magnitude times 2^-exponent, so a negative exponent scales up.
        int16_t re, im;
        int32_t exponent;
        int16_t want;
    };
    // At exponent 16, (0, -32768) is exactly one half and goes to the even 0, while (32767, 32767)
    // is about 0.707 and goes to 1. Zero has to stay zero at any scale, including INT32_MIN, whose
    // negation does not fit in 32 bits.
    const Case cases[] = {
        {3, 4, 0, 5},        {0, 0, 0, 0},           {-32768, -32768, 0, 32767}, {181, 0, 0, 181},
        {1, 0, 1, 0},        {3, 0, 1, 2},           {5, 0, 1, 2},               {7, 0, 1, 4},
        {3, 4, 1, 2},        {3, 4, -1, 10},         {16384, 0, -1, 32767},      {0, 32767, 16, 0},
        {0, -32768, 16, 0},  {32767, 32767, 16, 1},  {-32768, -32768, 17, 0},    {0, 1, -16, 32767},
        {32767, 32767, -16, 32767}, {0, 0, -16, 0},  {0, 0, -40, 0},             {1, 1, 1000, 0},
        {2, 0, -2000000000, 32767}, {0, 0, INT32_MIN, 0}, {5, 5, INT32_MAX, 0},
    };
    forEachMagnitudeUnit([&](const IntegerMagnitudeTable& table) {
        for (const Case& c : cases)
            EXPECT_EQ(magnitude16(table, c.re, c.im, c.exponent), c.want)
                << c.re << " " << c.im << " e " << c.exponent;
    });
}

TEST(IntegerMagnitudes, SixteenBitResultsAreCorrectlyRoundedAtEveryExponent)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> any(-32768, 32767);
    std::vector<int16_t> pairs;
    for (int32_t v : {0, 1, 2, 3, 5, 7, 181, 16384, 32767, -1, -32767, -32768})
        for (int32_t w : {0, 1, -1, 4, 32767, -32768}) {
            pairs.push_back(int16_t(v));
            pairs.push_back(int16_t(w));
        }
    // Exact halves at the exponents 1 ... 4: s = 4^(e-1) (2q + 1)^2.
    for (int32_t e = 1; e <= 4; ++e)
        for (int32_t q : {0, 1, 2, 3, 100, 101})
            if (((2 * q + 1) << (e - 1)) <= 32767) {
                // With a zero imaginary part the scaled magnitude is exactly q + 1/2. For e = 2
                // and q = 3 the value is 14, and 14 / 4 = 3.5 rounds to 4; q = 2 gives 2.5 and
                // rounds to 2.
                pairs.push_back(int16_t((2 * q + 1) << (e - 1)));
                pairs.push_back(0);
            }
    // An odd count of 1003 pairs leaves a remainder after groups of 4, 8 or 16, so the ends of the
    // loops are covered too.
    while (pairs.size() < 2 * 1003) {
        pairs.push_back(int16_t(any(random)));
        pairs.push_back(int16_t(any(random)));
    }
    const int32_t count = int32_t(pairs.size() / 2);
    forEachMagnitudeUnit([&](const IntegerMagnitudeTable& table) {
        // The range runs past both ends: at -18 even a magnitude of 1 exceeds 32767, and at 19 the
        // largest, about 46341, scales to 0.09 and rounds to 0.
        for (int32_t e = -18; e <= 19; ++e) {
            std::vector<int16_t> out(size_t(count) + 1, -7);
            table.s16(pairs.data(), out.data(), count, e);
            EXPECT_EQ(out[size_t(count)], -7);
            for (int32_t i = 0; i < count; ++i)
                ASSERT_EQ(out[size_t(i)], expectedMagnitude(pairs[2 * i], pairs[2 * i + 1], e, 32767))
                    << pairs[2 * i] << " " << pairs[2 * i + 1] << " e " << e;
        }
    });
}

TEST(IntegerMagnitudes, SplitFormAgreesAtEveryAlignmentAndWritesExactlyTheCount)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int32_t> any(-32768, 32767);
    forEachMagnitudeUnit([&](const IntegerMagnitudeTable& table) {
        for (int32_t count = 1; count <= 40; ++count)
            for (size_t offsetRe : {0, 1, 2, 3})
                for (size_t offsetIm : {0, 1, 5})
                    for (size_t offsetOut : {0, 1, 3}) {
                        // The eight spare elements cover the largest offset, 5, and leave filler
                        // behind the results.
                        std::vector<int16_t> re(size_t(count) + 8), im(size_t(count) + 8), pairs(2 * size_t(count));
                        for (int32_t i = 0; i < count; ++i) {
                            re[offsetRe + size_t(i)] = int16_t(any(random));
                            im[offsetIm + size_t(i)] = int16_t(any(random));
                            pairs[2 * size_t(i)] = re[offsetRe + size_t(i)];
                            pairs[2 * size_t(i) + 1] = im[offsetIm + size_t(i)];
                        }
                        for (int32_t e : {-3, 0, 2}) {
                            // Both outputs start from the same filler, so comparing whole vectors
                            // also compares what lies outside the results.
                            std::vector<int16_t> split(size_t(count) + 8, -5), joined(size_t(count) + 8, -5);
                            table.splitS16(re.data() + offsetRe, im.data() + offsetIm, split.data() + offsetOut,
                                           count, e);
                            table.s16(pairs.data(), joined.data() + offsetOut, count, e);
                            ASSERT_EQ(split, joined) << count << " " << offsetRe << offsetIm << offsetOut;
                            EXPECT_EQ(split[offsetOut + size_t(count)], -5);
                            // At offset 0 there is no element in front to look at.
                            if (offsetOut > 0) {
                                EXPECT_EQ(split[offsetOut - 1], -5);
                            }
                            // Agreement of the two forms alone would let a shared error pass, so
                            // the values are also checked independently.
                            for (int32_t i = 0; i < count; ++i)
                                ASSERT_EQ(joined[offsetOut + size_t(i)],
                                          expectedMagnitude(pairs[2 * size_t(i)], pairs[2 * size_t(i) + 1], e, 32767));
                        }
                    }
    });
}

TEST(IntegerMagnitudes, ThirtyTwoBitKernelRoundsToNearestAndKeepsTheCallersMode)
{
    const int32_t lowest = INT32_MIN;
    struct Case
    {
        int32_t re, im, exponent, want;
    };
    // Both parts at -2^31 have magnitude 2^31 sqrt(2), which is too large at exponent 0. Exponent
    // 1 halves it to about 1518500250, which fits.
    const int32_t root2Scaled = int32_t(std::nearbyint(std::ldexp(std::sqrt(2.0), 30)));
    const Case cases[] = {
        {3, 4, 0, 5},      {lowest, lowest, 0, INT32_MAX}, {lowest, lowest, 1, root2Scaled},
        {1, 0, 1, 0},      {3, 0, 1, 2},                   {5, 0, 1, 2},
        {3, 4, -1, 10},    {1 << 20, 0, -11, INT32_MAX},   {0, 0, -5000, 0},
        {7, 7, 5000, 0},   {46341, 0, -16, INT32_MAX},     {INT32_MAX, 0, 0, INT32_MAX},
    };
    forEachMagnitudeUnit([&](const IntegerMagnitudeTable& table) {
        // The wanted values are the same in each mode. Under upward rounding 5 at exponent 1 would
        // become 3, and toward zero 3 at exponent 1 would become 1, but 2 is expected for both.
        for (int mode : {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD}) {
            ASSERT_EQ(std::fesetround(mode), 0);
            for (const Case& c : cases) {
                const int32_t pair[2] = {c.re, c.im};
                int32_t out[2] = {-1, -9};
                table.s32(pair, out, 1, c.exponent);
                EXPECT_EQ(out[0], c.want) << c.re << " " << c.im << " e " << c.exponent << " mode " << mode;
                EXPECT_EQ(out[1], -9);
            }
            // The mode is read before the test resets it, to show that the kernel gave back the
            // one it was called with.
            EXPECT_EQ(std::fegetround(), mode);
            // The nearbyint calls below and in other tests depend on this mode.
            std::fesetround(FE_TONEAREST);
        }
        // Many values against the rounded double-precision magnitude.
        std::mt19937 random(3);
        std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
        std::vector<int32_t> pairs(2 * 101), out(101);
        // Shifting by 0 to 23 bits mixes full-range values with ones of about eight bits, so at
        // exponent -8 some results saturate and others do not.
        for (int32_t& v : pairs)
            v = any(random) >> (random() % 24);
        for (int32_t e : {-8, 0, 3}) {
            table.s32(pairs.data(), out.data(), 101, e);
            for (size_t i = 0; i < out.size(); ++i) {
                const double re = pairs[2 * i], im = pairs[2 * i + 1];
                // The limit comes before the conversion because a double above INT32_MAX has no
                // defined int32_t value.
                const double r = std::fmin(std::ldexp(std::sqrt(re * re + im * im), -e), 2147483647.0);
                ASSERT_EQ(out[i], int32_t(std::nearbyint(r))) << i << " e " << e;
            }
        }
    });
}

} // namespace
} // namespace vorn::sig
