// Tests of the pieces of an 8K-point transform split by decimation in time, in every variant
// the processor runs: the first-stage chunks against the permuting kernel, the composition
// against a double-precision transform, and the combine's positions, layouts and aliasing.
#include "tests/variantprobe.h"
#include "variantroutines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

namespace vorn::sig {
namespace {

constexpr double kFloatEps = 1.1920929e-7;

// Floats from a 16-byte boundary, at an offset of `shift` floats past it.
struct FloatArea
{
    std::vector<float> storage;
    float* p = nullptr;

    FloatArea(size_t count, float fill, size_t shift = 0) : storage(count + 8 + shift, fill)
    {
        auto at = (reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t(15);
        p = reinterpret_cast<float*>(at) + shift;
    }
};

// The tables of the composition for K = 2^l points per chunk: the block bit-reversal table of K
// points, the kernel twiddle tables of K and of 8K points, and the combining records. Where the
// variant's pass plan for 8K points ends in a radix-8 pass of span K over four-lane records
// (variants 0, 2 and 3), its table serves the first stage and holds the records; the SSE3 and
// AVX plans do not, so their first stage reads the table of K points and the records are made
// here.
struct DecimationTables
{
    FloatArea sine, twiddlesK, twiddles8K, records;
    std::vector<int32_t> perm;

    DecimationTables(const TransformKernelTable* k, int32_t l, int32_t variant)
        : sine((size_t(1) << std::max(8, l + 1)) + 1, 0.0f), twiddlesK(size_t(2) << l, 0.0f),
          twiddles8K(size_t(16) << l, 0.0f), records(size_t(14) << l, 0.0f), perm((size_t(1) << (l - 2)) + 9, 0)
    {
        const int32_t s = std::max(10, l + 3);
        k->buildQuarterSineTable(s, reinterpret_cast<char*>(sine.p));
        auto* permAt = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(perm.data()) + 31) & ~uintptr_t(31));
        k->buildBlockBitReversalTable(l, permAt);
        permTable = reinterpret_cast<const int32_t*>(permAt);
        k->buildKernelTwiddleTable(l, sine.p, s, reinterpret_cast<char*>(twiddlesK.p));
        k->buildKernelTwiddleTable(l + 3, sine.p, s, reinterpret_cast<char*>(twiddles8K.p));
        const int64_t count = int64_t(1) << l;
        eightsLast = variant == 0 || variant == 2 || variant == 3;
        stage = eightsLast ? twiddles8K.p : twiddlesK.p;
        if (eightsLast) {
            // The last segment of the four-lane table of 8K points: the radix-8 pass of span K.
            std::memcpy(records.p, twiddles8K.p + 2 * (count - 4), size_t(56 * (count / 4)) * sizeof(float));
            return;
        }
        for (int64_t b = 0; b < count / 4; ++b)
            for (int64_t e = 1; e < 8; ++e)
                for (int64_t lane = 0; lane < 4; ++lane) {
                    const long double angle = 2.0L * M_PIl * (long double)(e * (4 * b + lane)) / (long double)(8 * count);
                    records.p[56 * b + 8 * (e - 1) + lane] = float(cosl(angle));
                    records.p[56 * b + 8 * (e - 1) + 4 + lane] = float(-sinl(angle));
                }
    }

    const int32_t* permTable = nullptr;
    const float* stage = nullptr;
    bool eightsLast = false;
};

std::vector<float> testSignal(size_t floats, uint32_t seed)
{
    std::vector<float> x(floats);
    uint32_t state = seed;
    for (float& v : x) {
        state = state * 1664525u + 1013904223u;
        v = float(int32_t(state >> 8) - (1 << 23)) / float(1 << 23);
    }
    return x;
}

// Interleaved points into SplitQuads.
std::vector<float> asQuads(const std::vector<float>& interleaved)
{
    std::vector<float> quads(interleaved.size());
    for (size_t i = 0; i < interleaved.size() / 2; ++i) {
        quads[8 * (i / 4) + i % 4] = interleaved[2 * i];
        quads[8 * (i / 4) + 4 + i % 4] = interleaved[2 * i + 1];
    }
    return quads;
}

// Chunks 0 ... 3 of each call are, bit for bit, the permuting kernel's K-point transforms of the
// decimated sequences as SplitQuads, whichever twiddle table, alignment, aliasing or form.
TEST(DecimatedFft, FirstStageChunksAreThePermutingKernelsTransforms)
{
    forEachSupportedVariant([](int32_t variant) {
        const TransformKernelTable* k = routinesOf(variant).transforms;
        for (int32_t l : {6, 7, 10, 12}) {
            SCOPED_TRACE(l);
            const int64_t count = int64_t(1) << l;
            DecimationTables tables(k, l, variant);
            const std::vector<float> x = testSignal(size_t(16 * count), 7u + uint32_t(l));
            for (bool inverse : {false, true}) {
                SCOPED_TRACE(inverse);
                auto permuting = inverse ? k->complexFftPermuteInverse : k->complexFftPermuteForward;
                auto firstStage = inverse ? k->complexFftDecimated8Inverse : k->complexFftDecimated8Forward;
                auto splitStage = inverse ? k->splitComplexFftDecimated8Inverse : k->splitComplexFftDecimated8Forward;
                std::vector<std::vector<float>> want(8);
                FloatArea work(size_t(8 * count), 0.0f);
                for (int64_t r = 0; r < 8; ++r) {
                    std::vector<float> sequence(size_t(2 * count)), out(size_t(2 * count));
                    for (int64_t t = 0; t < count; ++t) {
                        sequence[size_t(2 * t)] = x[size_t(2 * (8 * t + r))];
                        sequence[size_t(2 * t + 1)] = x[size_t(2 * (8 * t + r) + 1)];
                    }
                    permuting(sequence.data(), out.data(), uint64_t(count), tables.twiddlesK.p, tables.permTable,
                              work.p);
                    want[size_t(r)] = asQuads(out);
                }
                auto expectChunks = [&](const float* got, int64_t firstResidue) {
                    for (int64_t r = 0; r < 4; ++r)
                        ASSERT_EQ(0, std::memcmp(got + 2 * count * r, want[size_t(firstResidue + r)].data(),
                                                 sizeof(float) * size_t(2 * count)))
                            << "residue " << firstResidue + r;
                };
                FloatArea source(x.size(), 0.0f, 1);
                std::copy(x.begin(), x.end(), source.p);
                for (int64_t half : {0, 1}) {
                    // Aligned and apart: the destination is the work area, none is given.
                    FloatArea aligned(size_t(8 * count), 0.0f);
                    firstStage(source.p + 8 * half, aligned.p, uint64_t(count), tables.stage, tables.permTable,
                               nullptr);
                    expectChunks(aligned.p, 4 * half);
                    // Misaligned, through the work area, with the table of K points.
                    FloatArea shifted(size_t(8 * count), 0.0f, 2);
                    firstStage(source.p + 8 * half, shifted.p, uint64_t(count), tables.twiddlesK.p, tables.permTable,
                               work.p);
                    expectChunks(shifted.p, 4 * half);
                    // Split arrays.
                    std::vector<float> re(size_t(8 * count) + 1), im(size_t(8 * count) + 1);
                    for (int64_t i = 0; i < 8 * count; ++i) {
                        re[size_t(i + 1)] = x[size_t(2 * i)];
                        im[size_t(i + 1)] = x[size_t(2 * i + 1)];
                    }
                    FloatArea split(size_t(8 * count), 0.0f);
                    splitStage(re.data() + 1 + 4 * half, im.data() + 1 + 4 * half, split.p, uint64_t(count),
                               tables.stage, tables.permTable);
                    expectChunks(split.p, 4 * half);
                }
                // In place: every source point is read before the chunks overwrite them.
                std::vector<float> same = x;
                firstStage(same.data(), same.data(), uint64_t(count), tables.stage, tables.permTable, work.p);
                expectChunks(same.data(), 0);
            }
        }
    });
}

// The composition of two first-stage calls and the combine is the 8K-point transform, forward
// and inverse, interleaved and split alike, in place or apart; an impulse gives all ones.
TEST(DecimatedFft, CompositionIsThe8KPointTransform)
{
    forEachSupportedVariant([](int32_t variant) {
        const TransformKernelTable* k = routinesOf(variant).transforms;
        for (int32_t l : {6, 7}) {
            SCOPED_TRACE(l);
            const int64_t count = int64_t(1) << l, n = 8 * count;
            DecimationTables tables(k, l, variant);
            const std::vector<float> x = testSignal(size_t(2 * n), 50u + uint32_t(l));
            for (bool inverse : {false, true}) {
                SCOPED_TRACE(inverse);
                auto firstStage = inverse ? k->complexFftDecimated8Inverse : k->complexFftDecimated8Forward;
                auto combine = inverse ? k->complexFftRadix8CombineInverse : k->complexFftRadix8CombineForward;
                auto splitCombine =
                    inverse ? k->splitComplexFftRadix8CombineInverse : k->splitComplexFftRadix8CombineForward;
                auto transform = [&](const std::vector<float>& in, float* out) {
                    FloatArea middle(size_t(2 * n), 0.0f);
                    firstStage(in.data(), middle.p, uint64_t(count), tables.stage, tables.permTable, nullptr);
                    firstStage(in.data() + 8, middle.p + 8 * count, uint64_t(count), tables.stage, tables.permTable,
                               nullptr);
                    combine(middle.p, out, uint64_t(count), count, tables.records.p);
                    // In place and into split arrays: the same bits.
                    std::vector<float> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
                    splitCombine(middle.p, re.data(), im.data(), uint64_t(count), int32_t(count), tables.records.p);
                    combine(middle.p, middle.p, uint64_t(count), count, tables.records.p);
                    EXPECT_EQ(0, std::memcmp(middle.p, out, sizeof(float) * size_t(2 * n)));
                    for (int64_t i = 0; i < n; ++i) {
                        ASSERT_EQ(re[size_t(i)], out[2 * i]) << i;
                        ASSERT_EQ(im[size_t(i)], out[2 * i + 1]) << i;
                    }
                };
                std::vector<float> out(size_t(2 * n));
                transform(x, out.data());
                std::vector<std::complex<double>> roots(static_cast<size_t>(n));
                for (int64_t t = 0; t < n; ++t)
                    roots[size_t(t)] = std::polar(1.0, (inverse ? 2.0 : -2.0) * M_PI * double(t) / double(n));
                double error = 0.0, energy = 0.0;
                for (int64_t q = 0; q < n; ++q) {
                    std::complex<double> sum = 0.0;
                    for (int64_t t = 0; t < n; ++t)
                        sum += std::complex<double>(x[size_t(2 * t)], x[size_t(2 * t + 1)]) * roots[size_t(t * q % n)];
                    error += std::norm(std::complex<double>(out[size_t(2 * q)], out[size_t(2 * q + 1)]) - sum);
                    energy += std::norm(sum);
                }
                EXPECT_LE(std::sqrt(error / energy), 4.0 * kFloatEps * double(l + 3));
                std::vector<float> impulse(size_t(2 * n), 0.0f);
                impulse[0] = 1.0f;
                transform(impulse, out.data());
                for (int64_t q = 0; q < n; ++q) {
                    ASSERT_NEAR(out[size_t(2 * q)], 1.0f, 1e-6f) << q;
                    ASSERT_NEAR(out[size_t(2 * q + 1)], 0.0f, 1e-6f) << q;
                }
            }
        }
    });
}

// A combine of count 5 writes positions 0 ... 7 of every eighth, of count 0 or less positions
// 0 ... 3; everything else stays as it was.
TEST(DecimatedFft, CombineCountRoundsUpToFourPositions)
{
    forEachSupportedVariant([](int32_t variant) {
        const TransformKernelTable* k = routinesOf(variant).transforms;
        const int32_t l = 6;
        const int64_t count = int64_t(1) << l, n = 8 * count;
        DecimationTables tables(k, l, variant);
        FloatArea middle(size_t(2 * n), 0.0f);
        const std::vector<float> x = testSignal(size_t(2 * n), 3u);
        std::copy(x.begin(), x.end(), middle.p);
        struct Case
        {
            int64_t count, written;
        };
        for (const Case c : {Case{5, 8}, Case{0, 4}, Case{-3, 4}, Case{4, 4}}) {
            SCOPED_TRACE(c.count);
            std::vector<float> out(size_t(2 * n), -9.0f), re(size_t(n), -9.0f), im(size_t(n), -9.0f);
            k->complexFftRadix8CombineForward(middle.p, out.data(), uint64_t(count), c.count, tables.records.p);
            k->splitComplexFftRadix8CombineForward(middle.p, re.data(), im.data(), uint64_t(count), int32_t(c.count),
                                                   tables.records.p);
            for (int64_t i = 0; i < n; ++i) {
                const bool written = i % count < c.written;
                ASSERT_EQ(out[size_t(2 * i)] != -9.0f, written) << i;
                ASSERT_EQ(out[size_t(2 * i + 1)] != -9.0f, written) << i;
                ASSERT_EQ(re[size_t(i)] != -9.0f, written) << i;
                ASSERT_EQ(im[size_t(i)] != -9.0f, written) << i;
            }
        }
    });
}

} // namespace
} // namespace vorn::sig
