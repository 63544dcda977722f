// Tests of the filter state's set-up pieces in every variant the processor runs: the checked
// copies and clears, the normalised taps and the look-ahead weights against the recursion.
#include "iirstate.h"
#include "tests/variantprobe.h"
#include "variantroutines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace vorn::sig {
namespace {

// Runs each supported variant's set-up routines and compares what they leave behind with values
// written out by hand or computed by the plain recursion. A variant number leads through
// routinesOf to its table of routines. The later tests go through StateInBlock, which asks for the
// size, allocates a filled block and then sets the state up, in that order. They read taps,
// numeratorPairs and lookAheadTable straight from the finished state. Variant 0 is left out where
// numeratorPairs or lookAheadTable is read. Comparisons are exact except for the recursion, which
// has a tolerance of 1e-12.
TEST(IirSetUpPieces, CheckedCopiesAndClearsTestPointersBeforeCounts)
{
    forEachSupportedVariant([](int32_t variant) {
        const TransformKernelTable* pieces = routinesOf(variant).transforms;
        std::vector<double> doubles = {1.5, -2.0, 3.0, 4.0};
        const std::vector<double> source = {7.0, 8.0, 9.0};
        // Both the pointer and the count are bad here, so the status shows which test comes first.
        EXPECT_EQ(pieces->copyDoublesChecked(nullptr, doubles.data(), 0), statusNullPointer);
        EXPECT_EQ(pieces->copyDoublesChecked(source.data(), nullptr, 3), statusNullPointer);
        EXPECT_EQ(pieces->copyDoublesChecked(source.data(), doubles.data(), 0), statusBadLength);
        EXPECT_EQ(pieces->zeroDoublesChecked(nullptr, 0), statusNullPointer);
        EXPECT_EQ(pieces->zeroDoublesChecked(doubles.data(), 0), statusBadLength);
        // The refused calls above must have left the destination as it was.
        EXPECT_EQ(doubles, (std::vector<double>{1.5, -2.0, 3.0, 4.0}));
        EXPECT_EQ(pieces->copyDoublesChecked(source.data(), doubles.data(), 3), statusOk);
        EXPECT_EQ(doubles, (std::vector<double>{7.0, 8.0, 9.0, 4.0}));
        EXPECT_EQ(pieces->zeroDoublesChecked(doubles.data() + 1, 2), statusOk);
        EXPECT_EQ(doubles, (std::vector<double>{7.0, 0.0, 0.0, 4.0}));

        std::vector<float> floats = {-0.0f, 1.0f, 2.0f};
        EXPECT_EQ(pieces->zeroFloats(nullptr, -1), statusNullPointer);
        EXPECT_EQ(pieces->zeroFloats(floats.data(), -1), statusBadLength);
        EXPECT_EQ(pieces->zeroFloats(floats.data(), 2), statusOk);
        // Minus zero compares equal to zero, so only the sign bit shows that the element was
        // really overwritten.
        EXPECT_FALSE(std::signbit(floats[0]));
        EXPECT_EQ(floats, (std::vector<float>{0.0f, 0.0f, 2.0f}));

        // Any alignment and length touches exactly the bytes asked for.
        for (int32_t offset = 0; offset < 4; ++offset)
            for (int32_t length = 1; length <= 40; ++length) {
                // The longest run ends at 3 + 40 = 43, so at least five filler bytes remain behind
                // it to show an overrun.
                std::vector<unsigned char> bytes(48, 0xEE);
                ASSERT_EQ(pieces->zeroBytesChecked(bytes.data() + offset, length), statusOk);
                for (int32_t i = 0; i < 48; ++i)
                    ASSERT_EQ(bytes[size_t(i)], i >= offset && i < offset + length ? 0 : 0xEE) << offset << " " << i;
            }
        EXPECT_EQ(pieces->zeroBytesChecked(nullptr, 4), statusNullPointer);
        unsigned char one = 5;
        EXPECT_EQ(pieces->zeroBytesChecked(&one, 0), statusBadLength);
        EXPECT_EQ(one, 5);
    });
}

// A state of the order set up by the variant in a block of its size.
struct StateInBlock
{
    // Owns the memory that state points into. The state is usable only while this block lives and
    // keeps its buffer, and a copy of the struct would still point into the first one's block.
    std::vector<char> block;
    IirState* state = nullptr;
    SignalStatus status = statusOk;

    StateInBlock(int32_t variant, const std::vector<double>& taps, int32_t order)
    {
        int32_t size = 0;
        // The size depends on order and kind, so both calls get the same two. A constructor cannot
        // use the ASSERT forms, which return from the function.
        EXPECT_EQ(routinesOf(variant).iirStateSize(order, &size, iirKindArbitraryOrder), statusOk);
        // The 0x11 filler lets a test recognise bytes that set-up did not write.
        block.assign(size_t(size), char(0x11));
        // The status is kept rather than checked, because some tests expect a refusal.
        status = routinesOf(variant).iirStateSetUp(&state, taps.data(), order, nullptr, block.data(),
                                                   iirKindArbitraryOrder);
    }
};

TEST(IirSetUpPieces, ZeroLeadTapIsRefusedAndTwoHalvesEveryTap)
{
    forEachSupportedVariant([](int32_t variant) {
        for (double zero : {0.0, -0.0}) {
            // The layout is order + 1 numerator taps, then the lead tap at index order + 1, then
            // the feedback taps. For order 2 the lead is at index 3.
            StateInBlock own(variant, {1.0, 2.0, 3.0, zero, 4.0, 5.0}, 2);
            EXPECT_EQ(own.status, statusZeroLeadCoefficient);
            // The state pointer has to be set even on refusal, since the next lines read through
            // it.
            ASSERT_NE(own.state, nullptr);
            // Nothing of the taps was written.
            unsigned char first[8];
            std::memcpy(first, own.state->taps, 8);
            for (unsigned char byte : first)
                EXPECT_EQ(byte, 0x11);
        }
        const std::vector<double> taps = {3.0, -5.0, 1.25, 2.0, 0.75, -0.125};
        StateInBlock own(variant, taps, 2);
        ASSERT_EQ(own.status, statusOk);
        // The lead tap 2.0 divides the rest and is not stored, so six taps become five: 3.0 / 2 =
        // 1.5 and, after the gap, 0.75 / 2 = 0.375. These halves are exact in binary, which
        // permits comparing for equality.
        const double want[5] = {1.5, -2.5, 0.625, 0.375, -0.0625};
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_EQ(own.state->taps[i], want[i]) << i;
        if (variant != 0)
            for (int32_t i = 0; i < 3; ++i) {
                // The vector variants hold each numerator tap twice, side by side.
                EXPECT_EQ(own.state->numeratorPairs[2 * i], want[i]);
                EXPECT_EQ(own.state->numeratorPairs[2 * i + 1], want[i]);
            }
        // A NaN lead tap is taken; the taps then hold NaN.
        StateInBlock nan(variant, {1.0, 1.0, std::nan(""), 1.0}, 1);
        // NaN compares unequal to zero, so a test for a zero lead does not catch it.
        EXPECT_EQ(nan.status, statusOk);
        EXPECT_TRUE(std::isnan(nan.state->taps[0]));
    });
}

TEST(IirSetUpPieces, FirstOrderWeightsArePowersOfTheFeedback)
{
    forEachSupportedVariant([](int32_t variant) {
        if (variant == 0)
            return;
        StateInBlock own(variant, {1.0, 0.5, 1.0, -0.3}, 1);
        ASSERT_EQ(own.status, statusOk);
        // The lead tap is 1, so the recursion is y[t] = u[t] + 0.3 y[t-1]. The comparison is bit
        // for bit, so the powers are built as c * c2 and c * c3; another grouping could round
        // differently.
        const double c = (0.0 - 1.0) * -0.3;
        const double c2 = c * c, c3 = c * c2, c4 = c * c3;
        // Four columns of four outputs: the weights of y[t-1], then of u[t], u[t+1] and u[t+2].
        // Output 2 reads entries 2, 6, 10 and 14, giving c3 y[t-1] + c2 u[t] + c u[t+1] + u[t+2].
        const double want[16] = {c, c2, c3, c4, 1.0, c, c2, c3, 0.0, 1.0, c, c2, 0.0, 0.0, 1.0, c};
        for (int32_t i = 0; i < 16; ++i)
            EXPECT_EQ(own.state->lookAheadTable[i], want[i]) << i;
    });
}

// The rows reproduce the recursion y[t] = u[t] + sum c_j y[t - 1 - j] four outputs ahead, and
// every vector variant holds the same bits.
TEST(IirSetUpPieces, LookAheadWeightsFollowTheRecursion)
{
    std::mt19937 random(17);
    std::uniform_real_distribution<double> uniform(-0.4, 0.4);
    for (int32_t n : {1, 2, 3, 4, 5, 9}) {
        SCOPED_TRACE(n);
        std::vector<double> taps(static_cast<size_t>(2 * n + 2));
        for (double& t : taps)
            t = uniform(random);
        // Replaces the drawn lead tap, which could be close to zero. With 1.25 the feedback
        // factors stay within 0.4 / 1.25 = 0.32, so four steps keep the values moderate.
        taps[size_t(n + 1)] = 1.25;
        std::vector<double> past(static_cast<size_t>(n)), u(4);
        for (double& v : past)
            v = uniform(random);
        for (double& v : u)
            v = uniform(random);
        // y[t + k] by the recursion from the outputs y[t - 1 - j] = past[j] and the inputs u.
        std::vector<double> c(static_cast<size_t>(n));
        for (int32_t j = 0; j < n; ++j)
            c[size_t(j)] = -taps[size_t(n + 2 + j)] / 1.25;
        // Stored oldest first, so past[0] ends up last and each new output can be appended. Output
        // k then sits at index n + k.
        std::vector<double> history(past.rbegin(), past.rend());
        for (int32_t k = 0; k < 4; ++k) {
            double y = u[size_t(k)];
            for (int32_t j = 0; j < n; ++j)
                y += c[size_t(j)] * history[history.size() - 1 - size_t(j)];
            history.push_back(y);
        }
        std::vector<double> first;
        forEachSupportedVariant([&](int32_t variant) {
            if (variant == 0)
                return;
            StateInBlock own(variant, taps, n);
            ASSERT_EQ(own.status, statusOk);
            const double* rows = own.state->lookAheadTable;
            for (int32_t k = 0; k < 4; ++k) {
                // The table has columns for three inputs only. The fourth input affects just the
                // last output, with weight one, so it is added here.
                double y = k == 3 ? u[3] : 0.0;
                for (int32_t j = 0; j < n; ++j)
                    y += rows[4 * j + k] * past[size_t(j)];
                for (int32_t m = 0; m < 3; ++m)
                    y += rows[4 * (n + m) + k] * u[size_t(m)];
                EXPECT_NEAR(y, history[size_t(n + k)], 1e-12) << k;
            }
            // There are n columns for past outputs and three for inputs, four entries each: 20
            // doubles for n = 2. The first vector variant's copy becomes the standard, and memcmp
            // also tells 0.0 from -0.0.
            std::vector<double> table(rows, rows + 4 * n + 12);
            if (first.empty())
                first = table;
            else
                EXPECT_EQ(0, std::memcmp(first.data(), table.data(), sizeof(double) * table.size()));
        });
    }
}

} // namespace
} // namespace vorn::sig
