// Tests of the blocking and radix-pass kernels in every variant the processor runs: the checked
// copy, gathers and scatters, the radix passes on SplitQuad blocks against their definition,
// the constant multiplier and the block combining.
#include "spectrum.h"
#include "tests/variantprobe.h"
#include "variantroutines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

namespace vorn::sig {
namespace {

using Complex = std::complex<double>;

// Point k of a SplitQuad block.
Complex quadPoint(const std::vector<float>& block, int64_t k)
{
    // A block is eight floats, four real parts and then the four matching imaginary parts. Point 6
    // is in the second block at position 2, so its parts are at 10 and 14.
    const size_t at = size_t(8 * (k / 4) + k % 4);
    return {block[at], block[at + 4]};
}

// Reverses the lowest bits of value by appending them to out from the bottom up, so the first one
// read ends at the top. With three bits, 1 becomes 4 and 6 becomes 3. Higher bits are ignored.
int32_t reversedOf(int32_t value, int32_t bits)
{
    int32_t out = 0;
    for (int32_t b = 0; b < bits; ++b)
        out = 2 * out + ((value >> b) & 1);
    return out;
}

TEST(PassKernels, RadixPassesFollowTheirDefinitionBothWays)
{
    forEachSupportedVariant([](int32_t variant) {
        const TransformKernelTable* k = routinesOf(variant).transforms;
        for (int32_t radixLog : {1, 2, 3})
            for (int64_t g : {4, 8, 16}) {
                SCOPED_TRACE(testing::Message() << "radix " << (1 << radixLog) << " span " << g);
                const int32_t radix = 1 << radixLog;
                // Three groups, each of radix legs of g points. Radix 4 with g = 8 makes 96
                // points, or 192 floats.
                const int64_t groups = 3, count = groups * radix * g;
                const std::vector<float> input = awkwardSignal(size_t(2 * count), uint32_t(7 * radix + g), false);
                const std::vector<float> noise = awkwardSignal(size_t(2 * (radix - 1) * g), uint32_t(g), false);
                // Unit-length twiddles of arbitrary angle, in runs of four positions.
                std::vector<float> twiddles(noise.size());
                std::vector<Complex> factor(size_t((radix - 1) * g));
                for (int64_t j = 0; j < g; ++j)
                    for (int32_t q = 1; q < radix; ++q) {
                        const Complex w = std::polar(1.0, 3.0 * double(noise[size_t((q - 1) * g + j)]));
                        // The factor is rounded to float as the kernel's table is, so the expected
                        // values use the same twiddles and the rounding does not count as an error
                        // of the pass.
                        factor[size_t((q - 1) * g + j)] = Complex(float(w.real()), float(w.imag()));
                        // Each run of four positions holds radix - 1 blocks of eight floats, one
                        // for each q. For radix 4, j = 5 and q = 2 the real part is at 24 + 8 + 1
                        // = 33 and the imaginary part at 37.
                        const size_t at = size_t((j / 4) * 8 * (radix - 1) + 8 * (q - 1) + j % 4);
                        twiddles[at] = float(w.real());
                        twiddles[at + 4] = float(w.imag());
                    }
                for (bool inverse : {false, true}) {
                    // The radix-8 pass works in place, so it gets a copy of the input; the others
                    // write to out. The input itself must stay intact for the expected values.
                    std::vector<float> out(input.size(), -3.0f), block = input;
                    const double sign = inverse ? 1.0 : -1.0;
                    if (radixLog == 1)
                        (inverse ? k->radix2PassInverse : k->radix2Pass)(input.data(), out.data(), g, groups, twiddles.data());
                    else if (radixLog == 2)
                        (inverse ? k->radix4PassInverse : k->radix4Pass)(input.data(), out.data(), g, groups, twiddles.data());
                    else
                        (inverse ? k->radix8PassInverse : k->radix8Pass)(block.data(), nullptr, g, groups, twiddles.data());
                    const std::vector<float>& result = radixLog == 3 ? block : out;
                    double worst = 0.0;
                    for (int64_t f = 0; f < groups; ++f)
                        for (int64_t p = 0; p < g; ++p) {
                            Complex a[8];
                            for (int32_t leg = 0; leg < radix; ++leg) {
                                // The legs come in bit-reversed order: for radix 8, leg 1 holds
                                // the term q = 4 and leg 3 the term q = 6. The results below are
                                // in natural order.
                                const int32_t q = reversedOf(leg, radixLog);
                                Complex x = quadPoint(input, f * radix * g + p + leg * g);
                                // The term q = 0 has no twiddle, and q - 1 would fall outside the
                                // table.
                                if (q > 0) {
                                    const Complex w = factor[size_t((q - 1) * g + p)];
                                    // One twiddle table serves both directions, since the inverse
                                    // uses the conjugates.
                                    x *= inverse ? std::conj(w) : w;
                                }
                                a[q] = x;
                            }
                            for (int32_t out_k = 0; out_k < radix; ++out_k) {
                                // The expected value is the plain sum of the transform over the
                                // radix terms, worked in double precision with the sign of the
                                // direction.
                                Complex want = 0.0;
                                for (int32_t q = 0; q < radix; ++q)
                                    want += a[q] * std::polar(1.0, sign * 2.0 * M_PI * q * out_k / radix);
                                const Complex got = quadPoint(result, f * radix * g + p + out_k * g);
                                worst = std::max(worst, std::abs(got - want));
                            }
                        }
                    // The limit applies to the worst point of a whole pass, which gives one
                    // failure for each direction instead of one for each point.
                    EXPECT_LT(worst, 2e-6) << inverse;
                }
            }
    });
}

TEST(PassKernels, GathersAndScattersMoveRowsAndConvertTheLayout)
{
    forEachSupportedVariant([](int32_t variant) {
        const TransformKernelTable* k = routinesOf(variant).transforms;
        // These count complex points. Rows start 80 floats apart but only 32 are moved, which
        // leaves a gap of 48 that must not be touched.
        const int64_t stride = 40, rows = 3, width = 16;
        std::vector<float> large(size_t(2 * stride * rows) + 1);
        // Each float holds its own index, so a value taken from the wrong place shows itself.
        for (size_t i = 0; i < large.size(); ++i)
            large[i] = float(i);
        std::vector<float> block(size_t(2 * rows * width));
        // One float in: an 8-byte aligned large array.
        k->gatherRows(large.data() + 2, block.data(), stride, rows, width);
        // Rows lie strided in the large array and close together in the block: row 1 starts at
        // float 2 + 80 = 82 and lands at 32.
        for (int64_t r = 0; r < rows; ++r)
            for (int64_t i = 0; i < 2 * width; ++i)
                ASSERT_EQ(block[size_t(2 * r * width + i)], large[size_t(2 + 2 * r * stride + i)]);
        std::vector<float> back(large.size(), -1.0f);
        k->scatterRows(back.data() + 2, block.data(), stride, rows, width, 0);
        std::vector<float> again(block.size(), 0.0f);
        // Gathering from the scattered copy has to give the same block, so the two routines must
        // agree on the row positions.
        k->gatherRows(back.data() + 2, again.data(), stride, rows, width);
        EXPECT_EQ(again, block);
        // The floats just before the first row and just after its 32 values, at index 34, must
        // still hold the filler.
        EXPECT_EQ(back[1], -1.0f);
        EXPECT_EQ(back[size_t(2 + 2 * width)], -1.0f);
        // Interleaving: SplitQuad (r0 r1 r2 r3 i0 i1 i2 i3) to r0 i0 r1 i1 ...
        std::vector<float> interleaved(large.size(), -1.0f);
        // The last argument selects the interleaved layout; 0 above kept the blocks as they were.
        // The start at an odd float gives the destination just the alignment of a float.
        k->scatterRows(interleaved.data() + 1, block.data(), stride, rows, width, 1);
        for (int64_t r = 0; r < rows; ++r)
            for (int64_t p = 0; p < width; ++p) {
                // Row 1, point 6 has its real part at 32 + 8 + 2 = 42 and its imaginary part at
                // 46. They go next to each other, to 93 and 94.
                const size_t quad = size_t(2 * r * width + 8 * (p / 4) + p % 4);
                ASSERT_EQ(interleaved[size_t(1 + 2 * (r * stride + p))], block[quad]);
                ASSERT_EQ(interleaved[size_t(2 + 2 * (r * stride + p))], block[quad + 4]);
            }
        // Split arrays to SplitQuads and back.
        std::vector<float> re(size_t(stride * rows)), im(re.size()), quads(size_t(2 * rows * width));
        for (size_t i = 0; i < re.size(); ++i) {
            re[i] = float(i);
            // The opposite sign makes swapped real and imaginary arrays visible.
            im[i] = -float(i);
        }
        k->gatherRowsSplit(re.data(), im.data(), quads.data(), stride, rows, width);
        for (int64_t r = 0; r < rows; ++r)
            for (int64_t p = 0; p < width; ++p) {
                const size_t quad = size_t(2 * r * width + 8 * (p / 4) + p % 4);
                ASSERT_EQ(quads[quad], re[size_t(r * stride + p)]);
                ASSERT_EQ(quads[quad + 4], im[size_t(r * stride + p)]);
            }
        std::vector<float> re2(re.size(), 5.0f), im2(im.size(), 5.0f);
        k->scatterRowsSplit(re2.data(), im2.data(), quads.data(), stride, rows, width);
        for (int64_t r = 0; r < rows; ++r)
            for (int64_t p = 0; p < stride; ++p) {
                const size_t at = size_t(r * stride + p);
                ASSERT_EQ(re2[at], p < width ? re[at] : 5.0f);
                ASSERT_EQ(im2[at], p < width ? im[at] : 5.0f);
            }
    });
}

TEST(PassKernels, CheckedCopyAndConstantMultiplier)
{
    forEachSupportedVariant([](int32_t variant) {
        const TransformKernelTable* k = routinesOf(variant).transforms;
        const char from[5] = {1, 2, 3, 4, 5};
        char to[5] = {};
        // A null source together with a zero count has to report the pointer, which fixes the
        // order of the two tests.
        EXPECT_EQ(k->copyChecked(nullptr, to, 0), statusNullPointer);
        EXPECT_EQ(k->copyChecked(from, nullptr, 5), statusNullPointer);
        EXPECT_EQ(k->copyChecked(from, to, 0), statusBadLength);
        // A refused copy must not have written anything.
        EXPECT_EQ(to[0], 0);
        EXPECT_EQ(k->copyChecked(from, to, 5), statusOk);
        EXPECT_EQ(0, std::memcmp(from, to, 5));
        // Counts go from 1 to 12 one by one, then 19, 26, 33 and 40, so short runs and various
        // remainders are met at each of the four offsets.
        for (int32_t offset = 0; offset < 4; ++offset)
            for (int32_t count = 1; count <= 40; count += (count < 12 ? 1 : 7)) {
                // Six spare floats leave at least three behind the scaled range even at offset 3.
                std::vector<float> data(size_t(count + 6));
                for (size_t i = 0; i < data.size(); ++i)
                    data[i] = float(i) - 3.5f;
                const std::vector<float> before = data;
                k->multiplyByConstant(-1.5f, data.data() + offset, count);
                for (size_t i = 0; i < data.size(); ++i) {
                    const bool inside = i >= size_t(offset) && i < size_t(offset + count);
                    // The values are multiples of one half, so their products with -1.5 are exact
                    // and can be compared for equality.
                    ASSERT_EQ(data[i], inside ? before[i] * -1.5f : before[i]) << offset << " " << count << " " << i;
                }
            }
    });
}

TEST(PassKernels, CombiningBlocksOfABitReversedSequenceGivesItsTransform)
{
    forEachSupportedVariant([](int32_t variant) {
        const TransformKernelTable* k = routinesOf(variant).transforms;
        const int64_t n = 64;
        const std::vector<float> x = awkwardSignal(size_t(2 * n), 5u, false);
        // Holds n / 4 = 16 complex factors, cosine and negated sine in turn, which cover a quarter
        // of the circle. Entry 8 is at 45 degrees: about 0.7071 and -0.7071.
        std::vector<float> table(size_t(n / 2));
        for (int64_t i = 0; i < n / 4; ++i) {
            table[size_t(2 * i)] = float(std::cos(2.0 * M_PI * double(i) / double(n)));
            table[size_t(2 * i + 1)] = float(-std::sin(2.0 * M_PI * double(i) / double(n)));
        }
        for (int64_t blockLength : {4, 16, 64}) {
            SCOPED_TRACE(blockLength);
            // Blocks of the bit-reversed sequence, each transformed exactly.
            std::vector<Complex> reversed(static_cast<size_t>(n));
            for (int64_t i = 0; i < n; ++i) {
                // Six bits cover the 64 positions; position 1, for example, takes point 32.
                const int32_t from = reversedOf(int32_t(i), 6);
                reversed[size_t(i)] = Complex(x[size_t(2 * from)], x[size_t(2 * from + 1)]);
            }
            std::vector<float> data(size_t(2 * n));
            // This is log2 of the block length: for 16 there are 4 blocks, and 6 - 2 = 4.
            const int32_t bits = 6 - int32_t(std::log2(double(n / blockLength)));
            for (int64_t b = 0; b < n; b += blockLength)
                for (int64_t q = 0; q < blockLength; ++q) {
                    Complex sum = 0.0;
                    for (int64_t t = 0; t < blockLength; ++t) {
                        // Undoes the reversal inside the block, so the terms are summed in their
                        // time order. With length 4 the block at b = 4 holds points 8, 40, 24 and
                        // 56, and they are read as 8, 24, 40 and 56.
                        const int64_t within = reversedOf(int32_t(t), bits);
                        sum += reversed[size_t(b + within)] *
                               std::polar(1.0, -2.0 * M_PI * double(t * q) / double(blockLength));
                    }
                    // The spectrum of each block is stored in natural order, interleaved, which is
                    // the form combineBlocks is given.
                    data[size_t(2 * (b + q))] = float(sum.real());
                    data[size_t(2 * (b + q) + 1)] = float(sum.imag());
                }
            const std::vector<float> before = data;
            k->combineBlocks(data.data(), n, blockLength, table.data(), 0, 4);
            // One block that spans the whole length is already the finished transform, so the call
            // has to leave the data exactly as it was.
            if (blockLength == n) {
                EXPECT_EQ(data, before);
                continue;
            }
            for (int64_t q = 0; q < n; ++q) {
                // The expected value is summed directly from the input in its original order,
                // independent of the blocks. Taking t * q modulo n keeps the angle within one
                // turn, where the sine and cosine lose less precision.
                Complex want = 0.0;
                for (int64_t t = 0; t < n; ++t)
                    want += Complex(x[size_t(2 * t)], x[size_t(2 * t + 1)]) *
                            std::polar(1.0, -2.0 * M_PI * double(t * q % n) / double(n));
                // The blocks were rounded to float before combining, so an absolute tolerance is
                // used instead of equality.
                ASSERT_NEAR(data[size_t(2 * q)], want.real(), 2e-5) << q;
                ASSERT_NEAR(data[size_t(2 * q + 1)], want.imag(), 2e-5) << q;
            }
        }
    });
}

} // namespace
} // namespace vorn::sig
