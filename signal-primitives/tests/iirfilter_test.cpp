// Tests of filter states and filtering in every variant the processor runs: creation checks and
// normalisation, the look-ahead tables, the block path against the per-sample recurrence, and
// every vector variant against the scalar one on awkward inputs.
#include "iirfilter.h"
#include "signalmemory.h"
#include "tests/variantprobe.h"
#include "variantroutines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

namespace vorn::sig {
namespace {

// A fourth-order low-pass (two cascaded Butterworth sections multiplied out) at fs/10.
const double kLowPass4[10] = {0.004824343357716228, 0.019297373430864913, 0.02894606014629737,
                              0.019297373430864913, 0.004824343357716228, 1.0, -2.369513007182038,
                              2.313988414415879, -1.054665405878568, 0.18737949236818502};

// Runs the whole input through one new state, so the history left by a piece has to carry into the
// next. The pieces may sum to at most the input size. Outputs start at -99, so a sample that no
// call writes shows up in the caller's comparison. The checks are EXPECT rather than ASSERT
// because a function that returns a value cannot use ASSERT.
std::vector<float> filterOnce(const std::vector<float>& input, const double* taps, int32_t order,
                              const std::vector<int32_t>& pieces)
{
    IirState* state = nullptr;
    EXPECT_EQ(iirCreate(&state, taps, order, nullptr), statusOk);
    std::vector<float> out(input.size(), -99.0f);
    size_t at = 0;
    for (int32_t piece : pieces) {
        EXPECT_EQ(iirFilter(input.data() + at, out.data() + at, piece, state), statusOk);
        at += size_t(piece);
    }
    iirFree(state);
    return out;
}

// The plain recurrence in double precision.
std::vector<double> reference(const std::vector<float>& input, const double* taps, int32_t order)
{
    std::vector<double> y(input.size());
    // The taps are laid out as b0 to b_order, then a0 to a_order, so a0 sits at order + 1. Here
    // the division by a0 happens at each use, independently of the normalised copy that iirCreate
    // stores.
    const double a0 = taps[order + 1];
    for (size_t i = 0; i < input.size(); ++i) {
        double sum = 0.0;
        // Terms from before the first sample are skipped, which is the same as starting from rest.
        // The test on i also keeps the unsigned index i - k from wrapping round.
        for (int32_t k = 0; k <= order; ++k)
            if (i >= size_t(k))
                sum += taps[k] / a0 * input[i - size_t(k)];
        for (int32_t k = 1; k <= order; ++k)
            if (i >= size_t(k))
                sum -= taps[order + 1 + k] / a0 * y[i - size_t(k)];
        y[i] = sum;
    }
    return y;
}

// The taps are b = (1, 1) and a = (2, 0.5). Dividing by a0 = 2 gives the stored 0.5, 0.5, 0.25;
// the leading coefficient becomes 1 and is not kept, so a1 follows directly after b1.
TEST(IirState, CreationNormalisesTheTapsAndChecksInOrder)
{
    forEachSupportedVariant([](int32_t variant) {
        const double taps[4] = {1.0, 1.0, 2.0, 0.5};
        IirState* state = nullptr;
        ASSERT_EQ(iirCreate(&state, taps, 1, nullptr), statusOk);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(state) % 32, 0u);
        EXPECT_EQ(state->kind, iirKindArbitraryOrder);
        EXPECT_EQ(state->ownsMemory, 1);
        EXPECT_EQ(state->taps[0], 0.5);
        EXPECT_EQ(state->taps[1], 0.5);
        EXPECT_EQ(state->taps[2], 0.25);
        EXPECT_EQ(state->delayLine[0], 0.0);
        EXPECT_EQ(state->delayLine[1], 0.0);
        // Variant 0 gets no look-ahead table. Code that uses the table has to allow for a null
        // pointer in a state created there.
        EXPECT_EQ(state->lookAheadTable != nullptr, variant != 0);
        if (variant != 0) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(state->numeratorPairs) % 16, 0u);
            // Each numerator coefficient is stored twice in a row, so entries 2 and 3 both hold b1
            // / a0 = 1 / 2.
            EXPECT_EQ(state->numeratorPairs[2], 0.5);
            EXPECT_EQ(state->numeratorPairs[3], 0.5);
        }
        EXPECT_EQ(iirFree(state), statusOk);

        // This made-up address is only compared, never read through. Finding it unchanged at the
        // end shows that a failed creation leaves the caller's pointer as it was.
        IirState* untouched = reinterpret_cast<IirState*>(uintptr_t(0x40));
        // Minus zero compares equal to zero, so it has to be refused as a leading coefficient just
        // like plus zero; dividing by it would give infinities.
        const double zeroLead[4] = {1.0, 1.0, -0.0, 0.5};
        EXPECT_EQ(iirCreate(&untouched, zeroLead, 1, nullptr), statusZeroLeadCoefficient);
        EXPECT_EQ(iirCreate(&untouched, taps, 0, nullptr), statusBadFilterOrder);
        // Both arguments are bad here, the null taps and the order 0. The expected status fixes
        // the order of the checks: pointers come before the order.
        EXPECT_EQ(iirCreate(&untouched, nullptr, 0, nullptr), statusNullPointer);
        EXPECT_EQ(iirCreate(nullptr, taps, 1, nullptr), statusNullPointer);
        EXPECT_EQ(untouched, reinterpret_cast<IirState*>(uintptr_t(0x40)));
        EXPECT_EQ(iirFree(nullptr), statusNullPointer);
        // This state lives on the stack yet says it owns its memory. iirFree must therefore look
        // at the kind before it releases anything.
        IirState other{};
        other.kind = 0x12345678u;
        other.ownsMemory = 1;
        EXPECT_EQ(iirFree(&other), statusWrongKind);

        // An initial delay line is taken over value by value. For order 4 the state holds five
        // entries, order + 1, and the extra last one has to start at zero.
        const double delay[4] = {0.25, -0.5, 1.0, 2.0};
        ASSERT_EQ(iirCreate(&state, kLowPass4, 4, delay), statusOk);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(state->delayLine[k], delay[k]);
        EXPECT_EQ(state->delayLine[4], 0.0);
        iirFree(state);
    });
}

// The table is read as rows of four doubles. The first row tells how the latest earlier output
// feeds the next four outputs. The rows from entry 16 on tell how each new numerator sum w feeds
// the four outputs, where w is the feed-forward part of the recurrence.
TEST(IirState, LookAheadRowsHoldTheImpulseResponseOfTheRecursion)
{
    forEachSupportedVariant([](int32_t variant) {
        if (variant == 0)
            return;
        IirState* state = nullptr;
        ASSERT_EQ(iirCreate(&state, kLowPass4, 4, nullptr), statusOk);
        // h from the recursion with A_k = -a_k.
        double h[5] = {1.0, 0.0, 0.0, 0.0, 0.0};
        // Feeding a unit impulse through the recursion alone gives h[j] as the sum of A_i * h[j -
        // i]. With a1 = -2.3695 and a2 = 2.3140, h[1] is 2.3695 and h[2] is 2.3695 * 2.3695 -
        // 2.3140, about 3.3006. No division is needed, since a0 is 1 in these taps.
        for (int j = 1; j < 5; ++j)
            for (int i = 1; i <= j && i <= 4; ++i)
                h[j] += -kLowPass4[5 + i] * h[j - i];
        const double* table = state->lookAheadTable;
        // One step after an output its weight is A_1 = h[1], two steps after it is A_1 * h[1] +
        // A_2 = h[2], and so on. That is why this row starts at h[1] and not at h[0].
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(table[j], h[j + 1], 1e-12) << j;
        // Four rows of four for the four earlier outputs fill entries 0 to 15, so the rows for w
        // start at 16. Each is the impulse response moved one place to the right: w of the second
        // output cannot affect the first, hence the leading zero in the second row.
        const double* rows = table + 16;
        const double expected[12] = {1, h[1], h[2], h[3], 0, 1, h[1], h[2], 0, 0, 1, h[1]};
        for (int i = 0; i < 12; ++i)
            EXPECT_NEAR(rows[i], expected[i], 1e-12) << i;
        iirFree(state);
    });
}

// The taps give y[i] = x[i] + 0.5 * y[i - 1], so a unit impulse yields 1, 0.5, 0.25 and so on.
// These are powers of two that float holds exactly, which allows a comparison without tolerance.
TEST(IirFilter, FirstOrderRecursionHalvesEachSample)
{
    forEachSupportedVariant([](int32_t) {
        const double taps[4] = {1.0, 0.0, 1.0, -0.5};
        std::vector<float> input(40, 0.0f);
        input[0] = 1.0f;
        // The same signal goes through in two calls and in one. In the split run the fifth output,
        // 0.0625, can only come from the 0.125 that the state remembers from the first call.
        for (const std::vector<int32_t>& pieces : {std::vector<int32_t>{4, 36}, std::vector<int32_t>{40}}) {
            const std::vector<float> out = filterOnce(input, taps, 1, pieces);
            for (int i = 0; i < 40; ++i)
                EXPECT_EQ(out[size_t(i)], std::ldexp(1.0f, -i)) << i;
        }
    });
}

// Compares the filter with the double-precision recurrence for several ways of cutting up the same
// 3000 samples. Each split has to sum to 3000, or the tail would keep the -99 fill. The last split
// begins with pieces of 1, 2 and 3 samples, fewer than the order 4, so the history is built up
// over several calls.
TEST(IirFilter, EveryPathFollowsThePlainRecurrence)
{
    forEachSupportedVariant([](int32_t) {
        const std::vector<float> input = awkwardSignal(3000, 17u, false);
        const std::vector<double> expected = reference(input, kLowPass4, 4);
        const std::vector<std::vector<int32_t>> splits = {{3000}, {16, 17, 1024, 1943}, {1, 2, 3, 994, 2000}};
        for (const auto& pieces : splits) {
            const std::vector<float> out = filterOnce(input, kLowPass4, 4, pieces);
            // The bound has an absolute and a relative part: outputs near zero may differ by about
            // 1e-6, larger ones in proportion to their size. This leaves room for the rounding of
            // each output to float.
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_NEAR(out[i], expected[i], 1e-6 * (1.0 + std::fabs(expected[i]))) << i;
        }
    });
}

// For each order, with and without NaN inputs, the outputs of variant 0 serve as the yardstick for
// the others. Every variant is also checked against itself in place and for writes outside its
// output range.
TEST(IirFilter, VectorVariantsMatchTheScalarVariantOnAwkwardInputs)
{
    for (int32_t order : {1, 2, 3, 4, 5, 7}) {
        std::vector<double> taps(static_cast<size_t>(2 * order + 2));
        for (int32_t k = 0; k <= order; ++k) {
            // The leading denominator 1.25 is not 1, so normalisation is part of what is compared.
            // For order 1 the feedback tap is -0.35 / 1.25 = -0.28.
            taps[size_t(k)] = 0.3 / (k + 1);
            taps[size_t(order + 1 + k)] = k == 0 ? 1.25 : std::pow(-0.35, k);
        }
        for (bool withNaN : {false, true}) {
            const std::vector<float> input = awkwardSignal(2 * 1024 + 333, 31u + uint32_t(order), withNaN);
            // Filled in the pass for variant 0 and read in the passes for the others, so
            // forEachSupportedVariant has to visit variant 0 first. Otherwise the comparison below
            // would index an empty vector.
            std::vector<float> scalar;
            forEachSupportedVariant([&](int32_t variant) {
                // Starting one sample later changes the count as well as the signal: 2381 samples
                // give 2380 outputs at offset 0 and 2379 at offset 1, so lengths that are and are
                // not a multiple of four are both run.
                for (size_t offset : {size_t(0), size_t(1)}) {
                    const std::vector<float> source(input.begin() + ptrdiff_t(offset), input.end());
                    const int32_t count = int32_t(source.size()) - 1;
                    IirState* state = nullptr;
                    ASSERT_EQ(iirCreate(&state, taps.data(), order, nullptr), statusOk);
                    // Room for one guard value on each side of the output. Writing from the second
                    // element on also moves the output one float away from the start of its
                    // allocation.
                    std::vector<float> out(source.size() + 1, 5.0f);
                    ASSERT_EQ(iirFilter(source.data(), out.data() + 1, count, state), statusOk);
                    EXPECT_EQ(out[0], 5.0f);
                    EXPECT_EQ(out[size_t(count) + 1], 5.0f);
                    // The in-place run needs a state of its own, because the first one now holds
                    // the history of the whole signal. Both runs start from rest and have to give
                    // the same values.
                    std::vector<float> inPlace(source.begin(), source.begin() + count);
                    IirState* twin = nullptr;
                    ASSERT_EQ(iirCreate(&twin, taps.data(), order, nullptr), statusOk);
                    ASSERT_EQ(iirFilter(inPlace.data(), inPlace.data(), count, twin), statusOk);
                    for (int32_t i = 0; i < count; ++i)
                        ASSERT_TRUE(closeOrBothNaN(inPlace[size_t(i)], out[size_t(i) + 1], 1e-12)) << i;
                    iirFree(state);
                    iirFree(twin);
                    // The yardstick holds the outputs for offset 0 only. The shifted signal gives
                    // different values, so that pass ends after the guard and in-place checks.
                    if (offset != 0)
                        continue;
                    std::vector<float> result(out.begin() + 1, out.begin() + 1 + count);
                    if (variant == 0) {
                        scalar = result;
                        continue;
                    }
                    // A NaN output feeds back into all later ones, since no feedback tap is zero,
                    // so a long run of NaN on both sides has to count as a match. Finite values
                    // may differ slightly because another order of operations rounds differently.
                    for (int32_t i = 0; i < count; ++i)
                        ASSERT_TRUE(closeOrBothNaN(result[size_t(i)], scalar[size_t(i)], 2e-6))
                            << "order " << order << " at " << i << ": " << result[size_t(i)] << " vs "
                            << scalar[size_t(i)];
                }
            });
        }
    }
}

// The first call has both a null source and a count of 0 and has to report the pointer. None of
// the refused calls may touch the output, which is filled with 7, or the delay line.
TEST(IirFilter, ChecksPointersBeforeCountsBeforeTheKindAndWritesNothing)
{
    forEachSupportedVariant([](int32_t) {
        IirState* state = nullptr;
        ASSERT_EQ(iirCreate(&state, kLowPass4, 4, nullptr), statusOk);
        float src[20] = {1.0f};
        float dst[20];
        std::fill(std::begin(dst), std::end(dst), 7.0f);
        EXPECT_EQ(iirFilter(nullptr, dst, 0, state), statusNullPointer);
        EXPECT_EQ(iirFilter(src, dst, 0, state), statusBadLength);
        EXPECT_EQ(iirFilter(src, dst, 20, nullptr), statusNullPointer);
        state->kind = 1;
        EXPECT_EQ(iirFilter(src, dst, 20, state), statusWrongKind);
        for (float v : dst)
            EXPECT_EQ(v, 7.0f);
        // The kind has to be put back before the state is released: iirFree refuses a state of
        // another kind, and its memory would then stay allocated.
        state->kind = iirKindArbitraryOrder;
        EXPECT_EQ(state->delayLine[0], 0.0);
        iirFree(state);
    });
}

// A state made under variant 0 has no look-ahead table, yet it has to filter correctly after the
// variant changes. The filter therefore cannot conclude from the current variant that the table
// exists.
TEST(IirFilter, AStateMadeByTheScalarVariantRunsUnderAVectorVariant)
{
    ASSERT_TRUE(forceProcessorVariant(0));
    IirState* state = nullptr;
    ASSERT_EQ(iirCreate(&state, kLowPass4, 4, nullptr), statusOk);
    // Ends the forced choice before filtering, which also keeps variant 0 from staying in force
    // for the tests that run after this one.
    selectProcessorVariant();
    const std::vector<float> input = awkwardSignal(500, 3u, false);
    const std::vector<double> expected = reference(input, kLowPass4, 4);
    std::vector<float> out(input.size());
    ASSERT_EQ(iirFilter(input.data(), out.data(), int32_t(input.size()), state), statusOk);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], expected[i], 1e-6) << i;
    iirFree(state);
}

// Checks how the recursive kernels turn exact results into integers. With b = (1, 0) and a = (1,
// 0) each output equals its w, so the expected integers follow directly from the numbers in w.
TEST(FilterKernels, IntegerOutputsScaleRoundToEvenAndSaturate)
{
    forEachSupportedVariant([](int32_t variant) {
        const FilterKernelTable* kernels = routinesOf(variant).kernels;
        if (variant == 0) {
            EXPECT_EQ(kernels, nullptr);
            return;
        }
        ASSERT_NE(kernels, nullptr);
        // An order-1 state with no feedback: the recursive kernel passes w straight through.
        const double taps[4] = {1.0, 0.0, 1.0, 0.0};
        IirState* state = nullptr;
        ASSERT_EQ(iirCreate(&state, taps, 1, nullptr), statusOk);
        // The first two values lie outside the 16-bit range and have to stick at its ends. The
        // other three are ties that go to the even neighbour: 2.5 to 2, 3.5 to 4, -2.5 to -2.
        const double w[5] = {40000.7, -40000.2, 2.5, 3.5, -2.5};
        double y[6] = {0.0};
        int16_t out16[6] = {};
        kernels->recursiveBlockInt16(w, y, 5, state->lookAheadTable, 1, out16, 0);
        const int16_t expected16[5] = {32767, -32768, 2, 4, -2};
        // The kernels write from index order on, because the entries before it belong to the
        // earlier outputs. With order 1, the result for w[i] is found at i + 1.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(out16[i + 1], expected16[i]) << i;
        int32_t out32[6] = {};
        // A scale of -2 multiplies by 4, and this happens before rounding: 40000.7 becomes
        // 160002.8 and then 160003. Rounding first would give 40001 * 4 = 160004.
        kernels->recursiveBlockInt32(w, y, 5, state->lookAheadTable, 1, out32, -2);
        EXPECT_EQ(out32[1], 160003);
        EXPECT_EQ(out32[3], 10);
        const double huge[1] = {1e300};
        kernels->recursiveBlockInt32(huge, y, 1, state->lookAheadTable, 1, out32, 0);
        EXPECT_EQ(out32[1], 2147483647);

        // Keep members store the exact value before the scale: s = 3 divides by 8 afterwards.
        const int32_t in = 100;
        int32_t result = 0;
        double exact = 0.0;
        kernels->stepSampleKeepInt32(&in, &result, &exact, state, 3);
        EXPECT_EQ(exact, 100.0);
        // 100 / 8 is 12.5, a tie that goes to the even 12, while the kept value stays at 100.
        EXPECT_EQ(result, 12);
        EXPECT_EQ(state->delayLine[1], 0.0);
        iirFree(state);
    });
}

// Computes the same filter in two ways: one sample at a time, and as a numerator pass followed by
// a recursive pass over a block. The two differ only by rounding, so the bound is 1e-9 relative to
// the size of the value.
TEST(FilterKernels, BlockKernelsInEveryTypeMatchTheOneSampleKernels)
{
    forEachKernelUnit([](const FilterKernelTable* kernels) {
        for (int32_t order : {1, 2, 3, 4, 5, 9}) {
            std::vector<double> taps(static_cast<size_t>(2 * order + 2));
            for (int32_t k = 0; k <= order; ++k) {
                taps[size_t(k)] = 0.5 / (k + 1);
                taps[size_t(order + 1 + k)] = k == 0 ? 1.0 : 0.4 * std::pow(-0.5, k);
            }
            // Makes n - order a multiple of four for each order in the list: order 5 gives 65 - 5
            // = 60 and order 9 gives 65 - 9 = 56.
            const int32_t n = 64 + order % 4;
            std::vector<double> x(static_cast<size_t>(n));
            // Whole numbers up to 1000 in size fit int16, int32 and float without loss. The
            // comparisons between input types further down rely on this to demand exact equality.
            for (int32_t i = 0; i < n; ++i)
                x[size_t(i)] = std::round(1000.0 * std::sin(0.37 * i));
            IirState* stepState = nullptr;
            IirState* blockState = nullptr;
            ASSERT_EQ(iirCreate(&stepState, taps.data(), order, nullptr), statusOk);
            ASSERT_EQ(iirCreate(&blockState, taps.data(), order, nullptr), statusOk);
            std::vector<double> stepped(static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i)
                kernels->stepSampleDouble(&x[size_t(i)], &stepped[size_t(i)], stepState);
            std::vector<double> w(static_cast<size_t>(n));
            std::vector<double> y(static_cast<size_t>(n));
            // Output j of the numerator pass belongs to sample j + order, the first one with a
            // full set of earlier inputs. The pass therefore yields n - order values, although w
            // has room for n.
            kernels->numeratorBlockDouble(x.data(), w.data(), n - order, blockState->numeratorPairs, order);
            // The recursive pass needs the first order outputs as its history. The one-sample
            // kernel puts them at the front of y, so this loop has to run before the recursive
            // call, which then fills y from index order on.
            for (int32_t i = 0; i < order; ++i)
                kernels->stepSampleDouble(&x[size_t(i)], &y[size_t(i)], blockState);
            kernels->recursiveBlockDouble(w.data(), y.data(), n - order, blockState->lookAheadTable, order);
            for (int32_t i = 0; i < n; ++i)
                EXPECT_NEAR(y[size_t(i)], stepped[size_t(i)], 1e-9 * (1.0 + std::fabs(stepped[size_t(i)])))
                    << "order " << order << " at " << i;

            std::vector<int16_t> x16(x.begin(), x.end());
            std::vector<int32_t> x32(x.begin(), x.end());
            std::vector<float> xf(x.begin(), x.end());
            std::vector<double> w16(static_cast<size_t>(n)), w32(static_cast<size_t>(n)), wf(static_cast<size_t>(n));
            kernels->numeratorBlockInt16(x16.data(), w16.data(), n - order, blockState->numeratorPairs, order);
            kernels->numeratorBlockInt32(x32.data(), w32.data(), n - order, blockState->numeratorPairs, order);
            kernels->numeratorBlockFloat(xf.data(), wf.data(), n - order, blockState->numeratorPairs, order);
            // The inputs are the same whole numbers in each type, so once widened to double they
            // have to give identical sums. A tolerance here would hide a lossy conversion.
            for (int32_t j = 0; j < n - order; ++j) {
                EXPECT_EQ(w16[size_t(j)], w[size_t(j)]);
                EXPECT_EQ(w32[size_t(j)], w[size_t(j)]);
                EXPECT_EQ(wf[size_t(j)], w[size_t(j)]);
            }
            iirFree(stepState);
            iirFree(blockState);
        }
    });
}

// A factor of zero has to clear rather than multiply, since infinity or NaN times zero would leave
// NaN in the output. The closing calls show that a null pointer is reported before a zero length.
TEST(FilterKernels, GainBlockCopiesZeroesOrScales)
{
    forEachKernelUnit([](const FilterKernelTable* kernels) {
        const float nan = std::nanf("");
        const float src[5] = {INFINITY, nan, 1.5f, -2.0f, 3.0f};
        float dst[5];
        ASSERT_EQ(kernels->gainBlock(src, 0.0f, dst, 5), statusOk);
        for (float v : dst) {
            EXPECT_EQ(v, 0.0f);
            EXPECT_FALSE(std::signbit(v));
        }
        ASSERT_EQ(kernels->gainBlock(src, -0.0f, dst, 5), statusOk);
        EXPECT_FALSE(std::signbit(dst[3]));
        ASSERT_EQ(kernels->gainBlock(src, 1.0f, dst, 5), statusOk);
        // Compares bytes because the source holds a NaN, which is unequal to itself in a float
        // comparison.
        EXPECT_EQ(0, std::memcmp(src, dst, sizeof(src)));
        ASSERT_EQ(kernels->gainBlock(src, 2.0f, dst, 5), statusOk);
        EXPECT_EQ(dst[2], 3.0f);
        EXPECT_EQ(dst[4], 6.0f);
        EXPECT_EQ(kernels->gainBlock(src, 2.0f, nullptr, 0), statusNullPointer);
        EXPECT_EQ(kernels->gainBlock(src, 2.0f, dst, 0), statusBadLength);
    });
}

} // namespace
} // namespace vorn::sig

namespace vorn::sig {
namespace {

// Filters in series multiply their transfer functions, so two second-order sections must act like
// one fourth-order filter. The cascade state is built by hand on the stack and points at local
// arrays; only the state from iirCreate is released.
TEST(FilterKernels, BiquadCascadeStepsMatchTheArbitraryOrderFilterOfTheirProduct)
{
    forEachKernelUnit([](const FilterKernelTable* kernels) {
        // Two sections; the cascade equals the fourth-order filter of the multiplied-out taps.
        const double s1[6] = {0.2, 0.3, 0.1, 1.0, -0.5, 0.2};
        const double s2[6] = {0.5, -0.2, 0.4, 1.0, 0.3, 0.1};
        std::vector<double> taps(10, 0.0);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // Multiplies the polynomials: each product of taps i and j adds to power i + j.
                // The first two numerator taps become 0.2 * 0.5 = 0.1 and 0.2 * -0.2 + 0.3 * 0.5 =
                // 0.11; a1 becomes 0.3 - 0.5 = -0.2.
                taps[size_t(i + j)] += s1[i] * s2[j];
                taps[size_t(5 + i + j)] += s1[3 + i] * s2[3 + j];
            }
        // Six doubles per section: b0 twice, b1, b2, then a1 and a2 with their signs turned, so
        // that the step only adds.
        const double table[12] = {s1[0], s1[0], s1[1], s1[2], -s1[4], -s1[5],
                                  s2[0], s2[0], s2[1], s2[2], -s2[4], -s2[5]};
        double delay[4] = {0.0, 0.0, 0.0, 0.0};
        IirState cascade{};
        cascade.order = 4;
        cascade.stepTable = const_cast<double*>(table);
        cascade.delayLine = delay;
        IirState* plain = nullptr;
        ASSERT_EQ(iirCreate(&plain, taps.data(), 4, nullptr), statusOk);
        for (int i = 0; i < 50; ++i) {
            const double x = std::sin(0.7 * i) * 1000.0;
            double viaCascade = 0.0, viaPlain = 0.0;
            kernels->stepBiquadDouble(&x, &viaCascade, &cascade);
            kernels->stepSampleDouble(&x, &viaPlain, plain);
            EXPECT_NEAR(viaCascade, viaPlain, 1e-9 * (1.0 + std::fabs(viaPlain))) << i;
        }
        const int16_t big = 32767;
        int16_t saturated = 0;
        // The cascade still holds the history of the sine. The new input alone contributes 32767 *
        // 0.1 = 3276.7, and the scale of -4 multiplies that by 16 to about 52427, beyond the
        // 16-bit limit.
        kernels->stepBiquadInt16(&big, &saturated, &cascade, -4);
        EXPECT_EQ(saturated, 32767);
        iirFree(plain);
    });
}

// Checks the one-sample complex kernel against the recurrence written out with the last two inputs
// and outputs. The state is assembled by hand, so the test also pins down the layout of the step
// table and the delay line.
TEST(FilterKernels, ComplexStepsFollowTheComplexRecurrence)
{
    forEachKernelUnit([](const FilterKernelTable* kernels) {
        using C = std::complex<double>;
        const C b[3] = {C(0.5, 0.1), C(-0.2, 0.3), C(0.1, -0.05)};
        const C a[3] = {C(1.0, 0.0), C(-0.4, 0.2), C(0.15, -0.1)};
        // The table of pairs and swapped pairs; A = -a.
        std::vector<double> table = {b[0].real(), b[0].imag(), b[0].imag(), b[0].real()};
        for (int k = 1; k <= 2; ++k) {
            const C ak = -a[k];
            for (double v : {b[k].real(), b[k].imag(), b[k].imag(), b[k].real(), ak.real(), ak.imag(), ak.imag(), ak.real()})
                table.push_back(v);
        }
        // Three complex slots for order 2, one more than the filter remembers. The last slot has
        // to be zero still after all the steps, which the end of the test checks.
        double delay[6] = {};
        IirState state{};
        state.order = 2;
        state.stepTable = table.data();
        state.delayLine = delay;
        C x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (int i = 0; i < 40; ++i) {
            const C x(std::cos(0.3 * i), std::sin(0.5 * i));
            const C expected = b[0] * x + b[1] * x1 + b[2] * x2 - a[1] * y1 - a[2] * y2;
            const double in[2] = {x.real(), x.imag()};
            double out[2] = {};
            kernels->stepSampleComplexDouble(in, out, &state);
            EXPECT_NEAR(out[0], expected.real(), 1e-12) << i;
            EXPECT_NEAR(out[1], expected.imag(), 1e-12) << i;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = expected;
        }
        EXPECT_EQ(delay[4], 0.0);
        EXPECT_EQ(delay[5], 0.0);
    });
}

} // namespace
} // namespace vorn::sig

namespace vorn::sig {
namespace {

// Runs the complex numerator and recursive kernels as a pair for orders 1 to 3, with 16-bit inputs
// and 32-bit outputs. The expected values come from the plain recurrence, which also supplies the
// first n outputs as history.
TEST(FilterKernels, ComplexBlockKernelsFollowTheComplexRecurrenceAtEveryCount)
{
    forEachKernelUnit([](const FilterKernelTable* kernels) {
        using C = std::complex<double>;
        for (int32_t n : {1, 2, 3}) {
            std::vector<C> b(size_t(n) + 1), a(size_t(n) + 2, C(0.0));
            for (int32_t k = 0; k <= n; ++k)
                b[size_t(k)] = C(0.4 / (k + 1), 0.1 * k);
            for (int32_t k = 1; k <= n; ++k)
                a[size_t(k)] = C(0.3 * std::pow(-0.6, k), 0.05 * k);
            auto pairs = [](std::vector<double>& table, C c) {
                for (double v : {c.real(), c.imag(), c.imag(), c.real()})
                    table.push_back(v);
            };
            std::vector<double> numerator, lookAhead;
            for (int32_t k = 0; k <= n; ++k)
                pairs(numerator, b[size_t(k)]);
            // Gives A_k = -a_k, and zero past the order, so that the last k can ask for A_(k + 1)
            // without leaving the array.
            const auto big = [&](int32_t k) { return k <= n ? -a[size_t(k)] : C(0.0); };
            for (int32_t k = 1; k <= n; ++k) {
                pairs(lookAhead, big(k));
                // Two outputs are predicted from the same history. Putting y[0] = w[0] + sum A_k *
                // y[-k] into y[1] gives y[-k] the weight A_1 * A_k + A_(k + 1). For n = 1, A_1 is
                // 0.18 - 0.05i and the second weight is its square, 0.0299 - 0.018i.
                pairs(lookAhead, big(1) * big(k) + big(k + 1));
            }
            // The table looks two outputs ahead, so the counts 1 and 7 leave a single output over
            // and 6 does not.
            for (int64_t count : {int64_t(1), int64_t(6), int64_t(7)}) {
                const int64_t total = count + n;
                std::vector<int16_t> x(static_cast<size_t>(2 * total));
                // Repeatable whole numbers from -100 to 99, small enough for int16: for i = 1,
                // 7919 % 200 is 119, which gives 19.
                for (size_t i = 0; i < x.size(); ++i)
                    x[i] = int16_t(int32_t((i * 7919) % 200) - 100);
                std::vector<double> w(static_cast<size_t>(2 * count));
                kernels->numeratorBlockComplexInt16(x.data(), w.data(), count, numerator.data(), n);
                std::vector<double> y(static_cast<size_t>(2 * total), 0.0);
                // Seeds: the first n outputs of the plain recursion from rest.
                std::vector<C> reference(static_cast<size_t>(total));
                for (int64_t i = 0; i < total; ++i) {
                    C sum = 0.0;
                    for (int32_t k = 0; k <= n; ++k)
                        if (i - k >= 0)
                            sum += b[size_t(k)] * C(x[size_t(2 * (i - k))], x[size_t(2 * (i - k) + 1)]);
                    for (int32_t k = 1; k <= n; ++k)
                        if (i - k >= 0)
                            sum -= a[size_t(k)] * reference[size_t(i - k)];
                    reference[size_t(i)] = sum;
                }
                for (int32_t i = 0; i < n; ++i) {
                    y[size_t(2 * i)] = reference[size_t(i)].real();
                    y[size_t(2 * i + 1)] = reference[size_t(i)].imag();
                }
                std::vector<int32_t> out(static_cast<size_t>(2 * total), 0);
                kernels->recursiveBlockComplexInt32(w.data(), y.data(), count, lookAhead.data(), n, out.data(), 0);
                // Starts at n because the outputs before it were put there as history. The
                // expected integer comes from nearbyint, which takes ties to even in the default
                // rounding mode, as the kernels do.
                for (int64_t i = n; i < total; ++i) {
                    EXPECT_NEAR(y[size_t(2 * i)], reference[size_t(i)].real(), 1e-9) << n << "/" << count << " at " << i;
                    EXPECT_NEAR(y[size_t(2 * i + 1)], reference[size_t(i)].imag(), 1e-9);
                    EXPECT_EQ(out[size_t(2 * i)], int32_t(std::nearbyint(reference[size_t(i)].real())));
                }
            }
        }
    });
}

} // namespace
} // namespace vorn::sig

namespace vorn::sig {
namespace {

// The kernels for order 2 have to give the same bits as the general ones called with order 2. They
// get private copies cut to the size they may use: twelve doubles of the look-ahead table and six
// of the numerator pairs.
TEST(FilterKernels, OrderTwoKernelsReadOnlyTheThreeRowsOfOneSection)
{
    forEachKernelUnit([](const FilterKernelTable* kernels) {
        const double taps[6] = {0.3, 0.2, 0.1, 1.0, -0.6, 0.25};
        IirState* state = nullptr;
        ASSERT_EQ(iirCreate(&state, taps, 2, nullptr), statusOk);
        // One section's three rows, copied out so that reading a fourth would leave the array.
        std::vector<double> rows(state->lookAheadTable, state->lookAheadTable + 8);
        rows.insert(rows.end(), state->lookAheadTable + 8, state->lookAheadTable + 12);
        std::vector<double> pairs(state->numeratorPairs, state->numeratorPairs + 6);
        // Thirteen is three groups of four and one more, so the values left over after whole rows
        // are compared too.
        const int64_t count = 13;
        std::vector<float> x(static_cast<size_t>(count + 2));
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = float(std::cos(0.4 * double(i)));
        std::vector<double> w2(static_cast<size_t>(count)), w(static_cast<size_t>(count));
        kernels->order2NumeratorBlockFloat(x.data(), w2.data(), count, pairs.data());
        kernels->numeratorBlockFloat(x.data(), w.data(), count, state->numeratorPairs, 2);
        EXPECT_EQ(w2, w);
        std::vector<double> y2(static_cast<size_t>(count + 2), 0.0), y(static_cast<size_t>(count + 2), 0.0);
        // Both runs need the same two earlier outputs, and the values are not zero, so the two
        // rows that weight them affect the first results.
        y2[0] = y[0] = 0.5;
        y2[1] = y[1] = -0.25;
        std::vector<float> out2(static_cast<size_t>(count + 2)), out(static_cast<size_t>(count + 2));
        kernels->order2RecursiveBlockFloat(w.data(), y2.data(), count, rows.data(), out2.data());
        kernels->recursiveBlockFloat(w.data(), y.data(), count, state->lookAheadTable, 2, out.data());
        // The first two entries of y are the given history, so the comparison starts at the first
        // computed output.
        for (int64_t i = 2; i < count + 2; ++i) {
            EXPECT_EQ(y2[size_t(i)], y[size_t(i)]) << i;
            EXPECT_EQ(out2[size_t(i)], out[size_t(i)]) << i;
        }
        iirFree(state);
    });
}

} // namespace
} // namespace vorn::sig

namespace vorn::sig {
namespace {

// Each section's output is the next section's input, and the expected value is computed in the
// same way. Five coefficients of four doubles make 20 per section, and the delay line holds two
// complex values per section.
TEST(FilterKernels, ComplexBiquadCascadesFollowTheirSections)
{
    forEachKernelUnit([](const FilterKernelTable* kernels) {
        using C = std::complex<double>;
        const C b[2][3] = {{C(0.3, 0.1), C(0.2, -0.1), C(0.1, 0.05)}, {C(0.5, 0.0), C(-0.1, 0.2), C(0.05, 0.0)}};
        const C a[2][2] = {{C(-0.5, 0.1), C(0.2, 0.0)}, {C(0.3, -0.2), C(0.1, 0.05)}};
        std::vector<double> table;
        auto pairs = [&](C c) {
            for (double v : {c.real(), c.imag(), c.imag(), c.real()})
                table.push_back(v);
        };
        for (int s = 0; s < 2; ++s) {
            pairs(b[s][0]);
            pairs(b[s][1]);
            pairs(b[s][2]);
            pairs(-a[s][0]);
            pairs(-a[s][1]);
        }
        double delay[8] = {};
        IirState state{};
        state.sectionCount = 2;
        state.stepTable = table.data();
        state.delayLine = delay;
        C mem[2][4] = {}; // x1, x2, y1, y2 per section
        for (int i = 0; i < 30; ++i) {
            C v(std::sin(0.2 * i), std::cos(0.9 * i));
            // The input has to be copied out before the loop over the sections, which overwrites v
            // with each section's output.
            const double in[2] = {v.real(), v.imag()};
            for (int s = 0; s < 2; ++s) {
                C* m = mem[s];
                const C y = b[s][0] * v + b[s][1] * m[0] + b[s][2] * m[1] - a[s][0] * m[2] - a[s][1] * m[3];
                // The older values move first; storing v in m[0] before this line would lose the
                // previous input.
                m[1] = m[0];
                m[0] = v;
                m[3] = m[2];
                m[2] = y;
                v = y;
            }
            double out[2] = {};
            kernels->stepBiquadComplexDouble(in, out, &state);
            EXPECT_NEAR(out[0], v.real(), 1e-12) << i;
            EXPECT_NEAR(out[1], v.imag(), 1e-12) << i;
        }
    });
}

} // namespace
} // namespace vorn::sig

namespace vorn::sig {
namespace {

// The single-precision kernels use the same state type, but with float data behind its pointers.
// Each hand-built state here gets float or complex float arrays through casts and must go only to
// kernels of the matching kind.
TEST(FilterKernels, SinglePrecisionKindsFollowTheDoubleRecurrenceWithinFloatRounding)
{
    forEachKernelUnit([](const FilterKernelTable* kernels) {
        // Real, order 2, and the same filter as one single-precision biquad section.
        const double taps[6] = {0.3, 0.2, 0.1, 1.0, -0.6, 0.25};
        // Holds b0, b1, b2, a1, a2 without the leading 1, and the feedback taps keep their signs.
        float singleTaps[5] = {0.3f, 0.2f, 0.1f, -0.6f, 0.25f};
        float singleDelay[3] = {};
        IirState single{};
        single.order = 2;
        single.taps = reinterpret_cast<double*>(singleTaps);
        single.delayLine = reinterpret_cast<double*>(singleDelay);
        // Two groups of four floats: the numerator padded with a zero, then the feedback taps with
        // their signs turned and two zeros.
        const float groups[8] = {0.3f, 0.2f, 0.1f, 0.0f, 0.6f, -0.25f, 0.0f, 0.0f};
        float biquadDelay[2] = {};
        IirState biquad{};
        biquad.sectionCount = 1;
        biquad.stepTable = const_cast<float*>(groups);
        biquad.delayLine = reinterpret_cast<double*>(biquadDelay);
        IirState* reference = nullptr;
        ASSERT_EQ(iirCreate(&reference, taps, 2, nullptr), statusOk);
        for (int i = 0; i < 40; ++i) {
            // The input is rounded to float first and widened for the reference afterwards, so all
            // three filters see the same number and only their arithmetic differs.
            const float x = float(std::sin(0.37 * i));
            double exact = 0.0;
            const double dx = x;
            kernels->stepSampleDouble(&dx, &exact, reference);
            float viaTaps = 0.0f, viaBiquad = 0.0f;
            kernels->stepSampleSingleFloat(&x, &viaTaps, &single);
            kernels->stepBiquadSingleFloat(&x, &viaBiquad, &biquad);
            EXPECT_NEAR(viaTaps, exact, 1e-5) << i;
            EXPECT_NEAR(viaBiquad, exact, 1e-5) << i;
        }
        EXPECT_EQ(singleDelay[2], 0.0f);
        iirFree(reference);

        // Sixteen-bit outputs are converted first and then saturated.
        float passTaps[1] = {1.0f};
        IirState gain{};
        // With order 0 there is just one tap and no history, so the delay line may stay null. A
        // factor of 1 makes the results depend on the scale alone: 30000 at scale -1 is 60000 and
        // sticks at 32767.
        gain.order = 0;
        gain.taps = reinterpret_cast<double*>(passTaps);
        const int16_t in = 30000;
        int16_t out = 0;
        kernels->stepSampleSingleInt16(&in, &out, &gain, -1);
        EXPECT_EQ(out, 32767);
        float exactSingle = 0.0f;
        const int16_t five = 5;
        // The kept value is taken before scaling and stays 5, while 5 / 2 = 2.5 goes to the even
        // 2.
        kernels->stepSampleKeepSingleInt16(&five, &out, &exactSingle, &gain, 1);
        EXPECT_EQ(exactSingle, 5.0f);
        EXPECT_EQ(out, 2);

        // Complex single precision, order 1, against the complex recurrence.
        using C = std::complex<float>;
        C complexTaps[3] = {C(0.5f, 0.1f), C(0.2f, -0.3f), C(-0.4f, 0.2f)};
        C complexDelay[2] = {};
        IirState complexState{};
        complexState.order = 1;
        complexState.taps = reinterpret_cast<double*>(complexTaps);
        complexState.delayLine = reinterpret_cast<double*>(complexDelay);
        C x1 = 0, y1 = 0;
        for (int i = 0; i < 20; ++i) {
            const C x(std::cos(0.3f * i), std::sin(0.7f * i));
            const C expected = complexTaps[0] * x + complexTaps[1] * x1 - complexTaps[2] * y1;
            const float inC[2] = {x.real(), x.imag()};
            float outC[2] = {};
            kernels->stepSampleSingleComplexFloat(inC, outC, &complexState);
            EXPECT_NEAR(outC[0], expected.real(), 1e-5f) << i;
            EXPECT_NEAR(outC[1], expected.imag(), 1e-5f) << i;
            x1 = x;
            y1 = expected;
        }

        // A complex single biquad with b = (b0, b1, 0) and a = (a1, 0) is the order-1 filter.
        C biquadTaps[5] = {complexTaps[0], complexTaps[1], C(0.0f), complexTaps[2], C(0.0f)};
        C biquadComplexDelay[2] = {};
        IirState complexBiquad{};
        complexBiquad.sectionCount = 1;
        complexBiquad.taps = reinterpret_cast<double*>(biquadTaps);
        complexBiquad.delayLine = reinterpret_cast<double*>(biquadComplexDelay);
        // The loop above left its history in the other delay line. Both filters have to start from
        // rest to agree, so the order-1 state gets a fresh one.
        C orderOneDelay[2] = {};
        complexState.delayLine = reinterpret_cast<double*>(orderOneDelay);
        for (int i = 0; i < 20; ++i) {
            const float inC[2] = {std::sin(0.2f * i), std::cos(0.5f * i)};
            float a[2] = {}, b[2] = {};
            kernels->stepBiquadSingleComplexFloat(inC, a, &complexBiquad);
            kernels->stepSampleSingleComplexFloat(inC, b, &complexState);
            EXPECT_NEAR(a[0], b[0], 1e-6f) << i;
            EXPECT_NEAR(a[1], b[1], 1e-6f) << i;
        }
    });
}

} // namespace
} // namespace vorn::sig
