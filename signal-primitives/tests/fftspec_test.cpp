// Tests of the real transform's set-up record in every variant the processor runs: its header,
// the size query, the set-up's checks, the table builders against values computed here, the
// real-spectrum splits, the scaling and the fixed-size kernels.
#include "fftspec.h"
#include "quartersine.h"
#include "signalmemory.h"
#include "spectrum.h"
#include "tests/packedspectrum.h"
#include "tests/variantprobe.h"
#include "variantroutines.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace vorn::sig {
namespace {

// Held in long double so that reference angles carry more digits than the float tables under test;
// the rounding to double comes last, after the sine or cosine.
constexpr long double kPi = 3.14159265358979323846264338327950288L;

// Takes the lowest bit off value and appends it to out, once per bit: 3 in four bits runs through
// 1, 3, 6 and ends at 12 (0011 becomes 1100). Zero bits give 0, and bits of value above the given
// width are dropped. It shares no code with the builders, so it can serve as their reference.
int32_t reversedByCounting(int64_t value, int32_t bits)
{
    int64_t out = 0;
    for (int32_t b = 0; b < bits; ++b) {
        out = 2 * out + value % 2;
        value /= 2;
    }
    return int32_t(out);
}

// The 2^m interleaved complex values of src into dst in bit-reversed order.
void reversedCopy(const float* src, float* dst, int32_t m)
{
    // Reversal is its own inverse, so fetching item i from its reversed index equals sending it
    // there. src and dst must not overlap: an overwritten item would be read again at its
    // partner's turn.
    for (int64_t i = 0; i < (int64_t(1) << m); ++i) {
        const int64_t from = reversedByCounting(i, m);
        dst[2 * i] = src[2 * from];
        dst[2 * i + 1] = src[2 * from + 1];
    }
}

// A buffer whose data starts on a 32-byte boundary, as the builders' ends are rounded to one.
template <class T>
struct Aligned
{
    // p is a raw address inside storage, so storage must not be resized after construction, and a
    // copy of the struct would still point into the original's storage. size is the requested
    // count, without the padding.
    std::vector<T> storage;
    T* p = nullptr;
    size_t size = 0;

    // The extra 32 / sizeof(T) elements pay for the rounding, which skips at most 31 bytes. With
    // storage at 0x1010, p becomes 0x1020: four floats skipped out of the eight added, so count
    // elements still fit behind p. The padding gets the fill value too.
    Aligned(size_t count, T fill) : storage(count + 32 / sizeof(T), fill), size(count)
    {
        p = reinterpret_cast<T*>((reinterpret_cast<uintptr_t>(storage.data()) + 31) & ~uintptr_t(31));
    }
    T& operator[](size_t i) { return p[i]; }
    char* bytes() { return reinterpret_cast<char*>(p); }
    std::vector<T> head(size_t count) const { return std::vector<T>(p, p + count); }
};

// The block bit-reversal and kernel twiddle tables of 2^m points (6 <= m <= 17) from the
// variant's own builders, as the permuting and in-place kernels read them, and their work area.
struct KernelTables
{
    // The sizes follow the builders: 2^(s-2) + 1 sine values, 8 * 2^m bytes of twiddles and of
    // work area, and 2^(m-2) + 1 permutation entries. The sine length repeats the choice of s in
    // the constructor body, so the two must change together.
    Aligned<float> sine, twiddles, work;
    Aligned<int32_t> perm;

    KernelTables(const TransformKernelTable* kernels, int32_t m)
        : sine((size_t(1) << std::max(8, m - 1)) + 1, 0.0f), twiddles(size_t(2) << m, 0.0f),
          work(size_t(2) << m, 0.0f), perm((size_t(1) << (m - 2)) + 1, 0)
    {
        // The sine table's order is at least 10. For m = 6 this gives s = 10 and 257 values; for m
        // = 12, s = 13 and 2049 values. The sine table has to be built before the twiddle builder,
        // which reads it.
        const int32_t s = std::max(10, m + 1);
        kernels->buildQuarterSineTable(s, sine.bytes());
        kernels->buildBlockBitReversalTable(m, perm.bytes());
        kernels->buildKernelTwiddleTable(m, sine.p, s, twiddles.bytes());
    }
};

// A block with room for the aligned record, its set-up buffer and a work buffer.
struct SpecInBuffer
{
    // spec points into block, so the record lives only as long as this object. A failed size query
    // or set-up is kept in status for the test to judge, and after a failed query spec stays null.
    std::vector<char> block, setUp;
    RealFftSpec* spec = nullptr;
    SignalStatus status = statusOk;

    SpecInBuffer(int32_t variant, int32_t order, int32_t flag)
    {
        int32_t specBytes = 0, setUpBytes = 0, workBytes = 0;
        status = routinesOf(variant).realFftSpecSize(order, flag, 3, &specBytes, &setUpBytes, &workBytes);
        if (status != statusOk)
            return;
        // One byte in, so that the set-up has to align the start itself.
        block.assign(size_t(specBytes) + 1, char(0x5A));
        // The set-up buffer is handed over one byte in as well. The extra byte also keeps data() +
        // 1 a valid one-past-the-end pointer when the order asks for no set-up bytes. The block's
        // nonzero fill means that a header field found to be zero was written by the set-up and
        // not left over.
        setUp.assign(size_t(setUpBytes) + 1, 0);
        status = routinesOf(variant).realFftSpecInit(&spec, order, flag, 3, block.data() + 1, setUp.data() + 1);
    }
};

TEST(RealFftSpec, HeaderFieldsAndScalingFlags)
{
    struct Case
    {
        int32_t flag, forward, inverse;
        double factor;
    };
    // With N = 1024, flag 1 scales the forward direction by 1/N, flag 2 the inverse by 1/N, and
    // flag 4 both by 1/sqrt(N) = 1/32, so that a round trip gives 1/N in each case. Flag 8 scales
    // neither and stores a factor of 0. The nonzero factors are powers of two, so they are exact
    // in float and can be compared for equality.
    const Case cases[] = {{1, 1, 0, 1.0 / 1024}, {2, 0, 1, 1.0 / 1024}, {4, 1, 1, 1.0 / 32}, {8, 0, 0, 0.0}};
    forEachSupportedVariant([&](int32_t variant) {
        for (const Case& c : cases) {
            SpecInBuffer own(variant, 10, c.flag);
            ASSERT_EQ(own.status, statusOk);
            const RealFftSpec* spec = own.spec;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(spec) % 32, 0u);
            // Aligning the start may skip no more than 31 bytes from the address handed in, as the
            // size query allows for no more than that in front of the header.
            EXPECT_LE(reinterpret_cast<char*>(own.spec) - (own.block.data() + 1), 31);
            EXPECT_EQ(spec->kind, kRealFftSpecKind);
            EXPECT_EQ(spec->order, 10);
            EXPECT_EQ(spec->hint, 3);
            EXPECT_EQ(spec->scaleForward, c.forward);
            EXPECT_EQ(spec->scaleInverse, c.inverse);
            EXPECT_EQ(spec->scaleFactor, float(c.factor));
            EXPECT_EQ(spec->ownsBuffer, 0);
            EXPECT_EQ(spec->reserved0, 0u);
            EXPECT_EQ(spec->reserved1, nullptr);
            // The combine, factor and pass tables belong to large orders. At order 10 their
            // pointers must be written as null, since the block around them was filled with 0x5A.
            EXPECT_EQ(spec->blockCombineTable, nullptr);
            for (int32_t depth = 0; depth < 3; ++depth) {
                EXPECT_EQ(spec->factorTables[depth], nullptr);
                EXPECT_EQ(spec->passTables[depth], nullptr);
            }
            // The permutation table follows the header directly, the others on 32-byte boundaries.
            EXPECT_EQ(reinterpret_cast<const char*>(spec->permTable), reinterpret_cast<const char*>(spec) + 136);
            // The permutation table is left out of this loop because offset 136 from an aligned
            // header is only 8 bytes past a 32-byte boundary.
            for (const float* table : {spec->twiddleTable, spec->splitTable, spec->unsplitTable})
                EXPECT_EQ(reinterpret_cast<uintptr_t>(table) % 32, 0u);
            // The scalar variant's radix-4 core needs no work area below 2^13 points.
            EXPECT_EQ(spec->workBytes, variant == 0 ? 0 : 8 * 512);
        }
    });
}

TEST(RealFftSpec, SizeQueryFollowsTheOrder)
{
    struct Case
    {
        int32_t order, spec, setUp, work;
    };
    // The vector variants' work area is 4 * 2^order + 32 bytes from order 7 on, so order 7 gives
    // 512 + 32 = 544. The set-up buffer starts at order 11 and fits a sine table of 2^(order-2) +
    // 1 floats: at order 11 that is 513 * 4 = 2052 bytes, rounded up to 2080, plus 32 for aligning
    // the start, 2112 in all.
    const Case cases[] = {
        {0, 168, 0, 0},        {4, 168, 0, 0},           {5, 320, 0, 0},          {6, 448, 0, 0},
        {7, 1344, 0, 544},     {11, 17664, 2112, 8224},  {12, 35072, 4160, 16416}, {14, 139520, 16448, 65568},
        {18, 2228480, 262208, 1048608},
    };
    // The scalar variant: no tables up to order 5, no work area up to order 13, four-step
    // levels from order 12.
    const Case scalar[] = {
        {5, 168, 0, 0},          {6, 448, 0, 0},           {7, 1344, 0, 0},         {11, 17664, 2112, 0},
        {12, 30976, 4160, 0},    {13, 53504, 8256, 0},     {14, 141856, 17536, 1056},
    };
    for (const Case& c : scalar) {
        SCOPED_TRACE(testing::Message() << "variant 0 order " << c.order);
        // No valid answer is negative, so an output that the query forgot to write still shows -1
        // and fails.
        int32_t spec = -1, setUp = -1, work = -1;
        ASSERT_EQ(routinesOf(0).realFftSpecSize(c.order, 8, 0, &spec, &setUp, &work), statusOk);
        EXPECT_EQ(spec, c.spec);
        EXPECT_EQ(setUp, c.setUp);
        EXPECT_EQ(work, c.work);
    }
    // These loops go over the variant numbers directly and not through forEachSupportedVariant, so
    // the size query has to work on a processor that lacks the variant's instructions. It must
    // stay plain arithmetic.
    for (int32_t variant = 1; variant < kVariantCount; ++variant)
        for (const Case& c : cases) {
            // The SSE3 variant takes orders from 18 on through the large-order tables.
            if (variant == 1 && c.order >= 18)
                continue;
            SCOPED_TRACE(testing::Message() << "variant " << variant << " order " << c.order);
            int32_t spec = -1, setUp = -1, work = -1;
            ASSERT_EQ(routinesOf(variant).realFftSpecSize(c.order, 8, 0, &spec, &setUp, &work), statusOk);
            EXPECT_EQ(spec, c.spec);
            EXPECT_EQ(setUp, c.setUp);
            EXPECT_EQ(work, c.work);
        }
}

TEST(RealFftSpec, SizeQueryCountsTheLevelTablesOfLargeOrders)
{
    struct Case
    {
        int32_t variant, order, spec, setUp, work;
    };
    // The work areas no longer follow the order: variants 3 and 4 ask for 131072 + 32 bytes at
    // order 21 and at order 27 alike. The vector variants' set-up buffer keeps its rule, 2^25 + 1
    // floats at order 27, rounded up and with 32 bytes added, which makes 134217792.
    const Case cases[] = {
        {0, 24, 142873920, 16790016, 8224},    {0, 27, 1141387584, 134260096, 32800},
        {1, 18, 2359552, 262208, 131104},      {1, 21, 18350336, 2097216, 524320},
        {2, 21, 18350336, 2097216, 524320},    {3, 21, 17957120, 2097216, 131104},
        {4, 21, 17957120, 2097216, 131104},    {1, 27, 1143079168, 134217792, 262176},
        {2, 27, 1143079168, 134217792, 262176}, {3, 27, 1143079168, 134217792, 131104},
        {4, 27, 1143079168, 134217792, 131104},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "variant " << c.variant << " order " << c.order);
        int32_t spec = -1, setUp = -1, work = -1;
        ASSERT_EQ(routinesOf(c.variant).realFftSpecSize(c.order, 8, 0, &spec, &setUp, &work), statusOk);
        EXPECT_EQ(spec, c.spec);
        EXPECT_EQ(setUp, c.setUp);
        EXPECT_EQ(work, c.work);
    }
}

TEST(RealFftSpec, SizeQueryAndSetUpRefuseBadArguments)
{
    forEachSupportedVariant([](int32_t variant) {
        const VariantRoutines& routines = routinesOf(variant);
        // The refused calls share these outputs, and the checks for -1 further down show that none
        // of the failures wrote to a or b.
        int32_t a = -1, b = -1, c = -1;
        EXPECT_EQ(routines.realFftSpecSize(31, 8, 0, &a, &b, &c), statusBadTransformOrder);
        EXPECT_EQ(routines.realFftSpecSize(-1, 8, 0, &a, &b, &c), statusBadTransformOrder);
        EXPECT_EQ(routines.realFftSpecSize(5, 8, 0, &a, nullptr, &c), statusNullPointer);
        // Order 30 is refused for its order when the flag is valid, yet here the flag is reported.
        // So the flag check has to come before the upper limit on the order.
        EXPECT_EQ(routines.realFftSpecSize(30, 3, 0, &a, &b, &c), statusBadScaling);
        // The record of order 27 already takes 1143079168 bytes in the vector variants. The tables
        // double with each order, and twice that amount no longer fits the int32_t outputs.
        for (int32_t order : {28, 29, 30})
            EXPECT_EQ(routines.realFftSpecSize(order, 8, 0, &a, &b, &c), statusBadTransformOrder);
        EXPECT_EQ(a, -1);
        EXPECT_EQ(b, -1);
        ASSERT_EQ(routines.realFftSpecSize(27, 8, 0, &a, &b, &c), statusOk);
        EXPECT_GT(a, 0);

        std::vector<char> block(4096, char(0x77)), setUp(4096);
        // A recognisable non-null value that is never dereferenced. If a failing set-up stored
        // anything through the spec pointer, even null, the comparisons with 0x40 would notice.
        RealFftSpec* spec = reinterpret_cast<RealFftSpec*>(uintptr_t(0x40));
        EXPECT_EQ(routines.realFftSpecInit(nullptr, 5, 8, 0, block.data(), nullptr), statusNullPointer);
        EXPECT_EQ(routines.realFftSpecInit(&spec, 28, 8, 0, block.data(), nullptr), statusBadTransformOrder);
        EXPECT_EQ(routines.realFftSpecInit(&spec, 5, 8, 0, nullptr, nullptr), statusNullPointer);
        EXPECT_EQ(spec, reinterpret_cast<RealFftSpec*>(uintptr_t(0x40)));
        // A refused flag leaves a cleared header that every transform refuses.
        EXPECT_EQ(routines.realFftSpecInit(&spec, 5, 3, 0, block.data(), nullptr), statusBadScaling);
        EXPECT_EQ(spec, reinterpret_cast<RealFftSpec*>(uintptr_t(0x40)));
        // The failed set-up returned no record, so the test finds the place itself with the
        // rounding the set-up applies to the block's start. The block was filled with 0x77, so a
        // kind of 0 proves that the header was cleared there.
        auto* header = reinterpret_cast<RealFftSpec*>((reinterpret_cast<uintptr_t>(block.data()) + 31) & ~uintptr_t(31));
        EXPECT_EQ(header->kind, 0u);
        std::vector<float> data(32, 1.0f);
        EXPECT_EQ(routines.realFftForward(data.data(), data.data(), header, nullptr), statusWrongKind);
        // Orders from 11 on compute their sine table in the set-up buffer; without one the record
        // must not look valid either.
        std::vector<char> big(20000, char(0x77));
        // 20000 bytes are enough for order 11, which needs at most 17664, and the flag is valid.
        // The missing set-up buffer is thus the one thing left to refuse.
        EXPECT_EQ(routines.realFftSpecInit(&spec, 11, 8, 0, big.data(), nullptr), statusNullPointer);
        header = reinterpret_cast<RealFftSpec*>((reinterpret_cast<uintptr_t>(big.data()) + 31) & ~uintptr_t(31));
        EXPECT_EQ(header->kind, 0u);
        EXPECT_EQ(routines.realFftForward(data.data(), data.data(), header, nullptr), statusWrongKind);
    });
}

TEST(RealFftSpec, CreateFreeAndWorkSize)
{
    forEachSupportedVariant([](int32_t variant) {
        for (int32_t order : {0, 4, 5, 6, 7, 11, 14}) {
            SCOPED_TRACE(order);
            RealFftSpec* spec = nullptr;
            // Creation takes no variant number, so the expectations below depend on the variant
            // under test being the processor's current one while this body runs.
            ASSERT_EQ(fftCreateSpec(&spec, order, 1, 2), statusOk);
            EXPECT_EQ(spec->ownsBuffer, 1);
            int32_t size = -1;
            // The size must agree with what the size query reports for the same order: 544 bytes
            // at order 7 in the vector variants, and 32 * 32 + 32 = 1056 at order 14 in the scalar
            // one.
            ASSERT_EQ(fftGetWorkSize(spec, &size), statusOk);
            // The scalar variant's columns of 2^5 points at order 14 take four columns of work.
            if (variant == 0)
                EXPECT_EQ(size, order == 14 ? 32 * 32 + 32 : 0);
            else
                EXPECT_EQ(size, order >= 7 ? (4 << order) + 32 : 0);
            // This record owns its memory, so spec must not be read after the release. The record
            // further down lies in block, which outlives the release, and only there can the
            // cleared kind be checked.
            EXPECT_EQ(fftReleaseSpec(spec), statusOk);
        }
        // A record in a caller's buffer only loses its kind.
        std::vector<char> block(4096);
        RealFftSpec* spec = nullptr;
        // Order 6 needs no set-up buffer, so null is accepted here, and the 4096 bytes are well
        // above the 448 that the order asks for.
        ASSERT_EQ(routinesOf(currentProcessorVariant()).realFftSpecInit(&spec, 6, 8, 0, block.data(), nullptr), statusOk);
        EXPECT_EQ(fftReleaseSpec(spec), statusOk);
        EXPECT_EQ(spec->kind, 0u);
        // Releasing twice is reported as a wrong kind because the first release cleared the field;
        // for a record in a caller's buffer that makes the second call harmless.
        EXPECT_EQ(fftReleaseSpec(spec), statusWrongKind);
    });
}

TEST(FftBuilders, QuarterSineTables)
{
    forEachSupportedVariant([](int32_t variant) {
        const TransformKernelTable* kernels = routinesOf(variant).transforms;
        // The built-in table is what the builder's rule computes for order 10.
        Aligned<float> computed(300, -7.0f);
        char* out = computed.bytes();
        std::vector<float> rule(257);
        // Up to an eighth of the circle the value is a sine, beyond it the cosine of the
        // complement. At k = 256 the argument is then 0 and the result exactly 1. The work is done
        // in double and rounded once to float, which is what lets the comparison with the built-in
        // table be bit for bit.
        for (int32_t k = 0; k <= 256; ++k)
            rule[size_t(k)] = float(k <= 128 ? std::sin(double(k) * (6.283185307179586 / 1024.0))
                                             : std::cos(double(256 - k) * (6.283185307179586 / 1024.0)));
        EXPECT_EQ(0, std::memcmp(rule.data(), kQuarterSineTable10, sizeof(float) * 257));
        // Builders return the end of their table rounded up to 32 bytes, so that the next table
        // can start there: 257 floats are 1028 bytes, which become 1056.
        EXPECT_EQ(kernels->buildQuarterSineTable(10, out), out + 1056);
        EXPECT_EQ(0, std::memcmp(computed.p, kQuarterSineTable10, sizeof(float) * 257));
        // Lower orders read it with a stride.
        EXPECT_EQ(kernels->buildQuarterSineTable(8, out), out + 288);
        // Order 8 has 65 values, 260 bytes rounded up to 288. The step from one value to the next
        // is four steps of the order 10 table, hence the index 4 * k.
        for (int32_t k = 0; k <= 64; ++k)
            EXPECT_EQ(computed[size_t(k)], kQuarterSineTable10[4 * k]) << k;
        // Order 13 computed: sin(2 pi k / 8192) within half a float step, exactly 0 and 1 at the ends.
        Aligned<float> large(2049 + 8, -1.0f);
        char* at = large.bytes();
        EXPECT_EQ(kernels->buildQuarterSineTable(13, at), at + 8224);
        EXPECT_EQ(large[0], 0.0f);
        // A negative zero compares equal to 0.0f, so the sign needs a check of its own.
        EXPECT_FALSE(std::signbit(large[0]));
        EXPECT_EQ(large[2048], 1.0f);
        for (int32_t k = 0; k <= 2048; ++k) {
            const long double exact = sinl(2.0L * kPi * (long double)k / 8192.0L);
            // Half a float step is at most 2^-24, about 5.96e-8, of the value, which the factor
            // 6e-8 just covers. The added 1e-12 matters only at k = 0, where the relative part
            // vanishes.
            EXPECT_LE(std::fabs(double(large[size_t(k)]) - double(exact)), 6e-8 * double(exact) + 1e-12) << k;
        }
    });
}

TEST(FftBuilders, SwapListsAndBitReversalTables)
{
    forEachSupportedVariant([](int32_t variant) {
        const TransformKernelTable* kernels = routinesOf(variant).transforms;
        struct Case
        {
            int32_t order;
            std::vector<int32_t> list;
        };
        // Entries are four times an index of order - 2 bits. First come the pairs that trade
        // places, closed by a 0, then the indexes that are their own reversal in falling order,
        // down to index 0, whose entry ends the list. For order 5 the three-bit indexes 1 and 4
        // give 4, 16, indexes 3 and 6 give 12, 24, and the fixed ones 7, 5, 2, 0 give 28, 20, 8,
        // 0.
        const Case cases[] = {{2, {0, 0}},
                              {3, {0, 4, 0}},
                              {4, {4, 8, 0, 12, 0}},
                              {5, {4, 16, 12, 24, 0, 28, 20, 8, 0}}};
        for (const Case& c : cases) {
            Aligned<int32_t> out(16, -1);
            char* at = out.bytes();
            // The returned end is rounded up to 32 bytes, although only the list itself is
            // written: the nine entries of order 5 take 36 bytes and the end lies at 64. The entry
            // just behind the list must keep its -1.
            EXPECT_EQ(kernels->buildSwapList(c.order, at), at + (4 * c.list.size() + 31) / 32 * 32);
            EXPECT_EQ(out.head(c.list.size()), c.list) << c.order;
            EXPECT_EQ(out[c.list.size()], -1);
        }
        std::vector<int32_t> untouched(4, -1);
        auto* at = reinterpret_cast<char*>(untouched.data());
        EXPECT_EQ(kernels->buildSwapList(1, at), at);
        EXPECT_EQ(kernels->buildBlockBitReversalTable(1, at), at);
        EXPECT_EQ(untouched, std::vector<int32_t>(4, -1));
        // The table has 2^(b-2) entries and a closing 0. Entry i is twice the reversal of i in b -
        // 2 bits: for b = 5, entry 1 is 2 * 4 = 8 and entry 3 is 2 * 6 = 12. At b = 2 the inner
        // loop is empty and just the two zeros are checked.
        for (int32_t b = 2; b <= 12; ++b) {
            const int64_t count = int64_t(1) << (b - 2);
            Aligned<int32_t> table(size_t(count) + 16, -1);
            char* start = table.bytes();
            char* end = kernels->buildBlockBitReversalTable(b, start);
            EXPECT_EQ(end - start, (4 * (count + 1) + 31) / 32 * 32);
            EXPECT_EQ(table[0], 0);
            EXPECT_EQ(table[size_t(count)], 0);
            for (int64_t i = 1; i < count; ++i)
                ASSERT_EQ(table[size_t(i)], 2 * reversedByCounting(i, b - 2)) << b << " " << i;
        }
    });
}

// The passes after the first, as the spans E they produce with their radix, of a transform of
// 2^a points in the variant.
std::vector<std::pair<int64_t, int32_t>> passPlanOf(int32_t variant, int32_t a)
{
    // Variants 1 and 2/3 as tabulated; the AVX one by its rule.
    static const char* const sse3[] = {"16:4", "32:8", "16:4 64:4", "32:8 128:4", "16:4 64:4 256:4",
                                       "16:4 128:8 512:4", "32:8 256:8 1024:4", "32:8 256:8 2048:8",
                                       "16:4 128:8 1024:8 4096:4", "32:8 256:8 2048:8 8192:4",
                                       "32:8 256:8 2048:8 16384:8", "16:4 128:8 1024:8 8192:8 32768:4",
                                       "16:4 128:8 1024:8 8192:8 65536:8"};
    static const char* const ssse3[] = {"16:4", "32:8", "16:4 64:4", "16:4 128:8", "32:8 256:8",
                                        "16:4 64:4 512:8", "16:4 128:8 1024:8", "32:8 256:8 2048:8",
                                        "16:4 64:4 512:8 4096:8", "16:4 128:8 1024:8 8192:8",
                                        "32:8 256:8 2048:8 16384:8", "16:4 64:4 512:8 4096:8 32768:8",
                                        "16:4 128:8 1024:8 8192:8 65536:8", "32:8 256:8 2048:8 16384:8 131072:8"};
    std::vector<std::pair<int64_t, int32_t>> plan;
    if (variant == 4) {
        // x is the log of the span reached so far, starting at the 4 points of the first pass.
        // Radix 8 is taken when exactly three bits remain, or when more than four remain after the
        // first step here; otherwise radix 4. This never strands a single bit, so the last span is
        // exactly 2^a. For a = 9 the steps are 2, 3, 2 and the plan is 16:4 128:8 512:4.
        for (int32_t x = 2; x < a;) {
            const int32_t radixLog = a - x == 3 || (a - x > 4 && x > 2) ? 3 : 2;
            x += radixLog;
            plan.emplace_back(int64_t(1) << x, 1 << radixLog);
        }
        return plan;
    }
    // The scalar variant shares the second table with variants 2 and 3. Both tables start at a = 4
    // and end at a = 16 and a = 17, so a caller must keep a within them.
    const std::string text = variant == 1 ? sse3[a - 4] : ssse3[a - 4];
    size_t at = 0;
    // Reads items of the form span:radix. In "16:4 128:8" the first round takes the text before
    // the colon as 16 and the one character between colon and space as 4, then moves on to
    // position 5. The last item has no space after it, and npos makes substr take the rest of the
    // text.
    while (at < text.size()) {
        const size_t colon = text.find(':', at);
        const size_t space = text.find(' ', colon);
        plan.emplace_back(std::stoll(text.substr(at, colon - at)),
                          std::stoi(text.substr(colon + 1, space == std::string::npos ? space : space - colon - 1)));
        at = space == std::string::npos ? text.size() : space + 1;
    }
    return plan;
}

TEST(FftBuilders, KernelTwiddleTablesFollowThePassPlan)
{
    forEachSupportedVariant([](int32_t variant) {
        const TransformKernelTable* kernels = routinesOf(variant).transforms;
        // The limit is where the tabulated plans end: variant 1 has none for 2^17 points.
        const int32_t top = variant == 1 ? 16 : 17;
        for (int32_t a = 4; a <= top; ++a) {
            SCOPED_TRACE(a);
            const int32_t s = a + 1;
            Aligned<float> sine((size_t(1) << (s - 2)) + 1, 0.0f);
            kernels->buildQuarterSineTable(s, sine.bytes());
            Aligned<float> table((size_t(2) << a) + 16, -3.0f);
            char* start = table.bytes();
            EXPECT_EQ(kernels->buildKernelTwiddleTable(a, sine.p, s, start), start + (int64_t(8) << a));
            const float* w = table.p;
            for (auto [e, radix] : passPlanOf(variant, a)) {
                // g is the span of the pass before, or 4 for the first one listed. A pass stores 2
                // * (radix - 1) * g = 2 * (e - g) floats, so the sum over a plan telescopes to the
                // total checked below. For spans 16 and 64 that is 24 + 96 = 120 = 2 * (64 - 4).
                const int64_t g = e / radix;
                // A group holds the cosines of all lanes and then their negated sines, and w moves
                // on by both after each r. The AVX variant widens its groups to eight only when a
                // pass has at least eight columns; its first listed pass has four and keeps groups
                // of four.
                const int64_t lanes = variant == 4 && g >= 8 ? 8 : 4;
                for (int64_t j0 = 0; j0 < g; j0 += lanes)
                    for (int64_t r = 1; r < radix; ++r, w += 2 * lanes)
                        for (int64_t lane = 0; lane < lanes; ++lane) {
                            const int64_t p = r * (j0 + lane);
                            const long double angle = 2.0L * kPi * (long double)p / (long double)e;
                            ASSERT_NEAR(w[lane], double(cosl(angle)), 6e-8) << e << " " << p;
                            ASSERT_NEAR(w[lanes + lane], double(-sinl(angle)), 6e-8) << e << " " << p;
                            // A quarter turn, for instance r = 2 in lane 2 of span 16, where p =
                            // 4. Computing the cosine of a rounded pi/2 would leave a tiny
                            // remainder, so the builder must store an exact positive 0 and an
                            // exact -1.
                            if (4 * p == e) {
                                EXPECT_EQ(w[lane], 0.0f);
                                EXPECT_FALSE(std::signbit(w[lane]));
                                EXPECT_EQ(w[lanes + lane], -1.0f);
                            }
                            // Negating the sine of 0 would give -0.0f. The table has to hold a
                            // positive zero, which an ordinary comparison cannot tell apart.
                            if (p == 0) {
                                EXPECT_FALSE(std::signbit(w[lanes + lane]));
                            }
                        }
            }
            // The segments add up to 8 (2^a - 4) bytes; the rest of the allowance stays unwritten.
            EXPECT_EQ(w - table.p, 2 * ((int64_t(1) << a) - 4));
            // For a = 4 the table holds 24 floats while the returned end lies 32 floats in. The
            // gap, and the 16 guard floats after it, must still have the fill value.
            for (size_t i = size_t(w - table.p); i < table.size; ++i)
                ASSERT_EQ(table[i], -3.0f) << i;
        }
        std::vector<float> none(8, -3.0f);
        char* at = reinterpret_cast<char*>(none.data());
        // Eight points need no twiddles: the builder returns its start and writes nothing.
        EXPECT_EQ(kernels->buildKernelTwiddleTable(3, kQuarterSineTable10, 10, at), at);
        EXPECT_EQ(none, std::vector<float>(8, -3.0f));
    });
}

TEST(FftBuilders, SplitTables)
{
    forEachSupportedVariant([](int32_t variant) {
        const TransformKernelTable* kernels = routinesOf(variant).transforms;
        for (int32_t order : {4, 5, 8, 10, 12}) {
            SCOPED_TRACE(order);
            const int64_t n = int64_t(1) << order;
            // Smaller orders read the order 10 sine table with a stride; above that the table has
            // the transform's own order. The builders get s along with the table so that they can
            // derive the stride.
            const int32_t s = order <= 10 ? 10 : order;
            Aligned<float> sine((size_t(1) << (s - 2)) + 1, 0.0f);
            kernels->buildQuarterSineTable(s, sine.bytes());
            Aligned<float> split(size_t(n / 2) + 8, -3.0f), unsplit(size_t(n / 2) + 8, -3.0f);
            char* a = split.bytes();
            char* b = unsplit.bytes();
            EXPECT_EQ(kernels->buildSplitTable(order, sine.p, s, a), a + 2 * n);
            EXPECT_EQ(kernels->buildUnsplitTable(order, sine.p, s, b), b + 2 * n);
            // The scalar variant stores pairs from k = 0, the others groups of four from k = 1.
            const int64_t firstBin = variant == 0 ? 0 : 1;
            const size_t second = variant == 0 ? 1 : 4;
            // Gives the index of bin k's first value; its second value lies 1 or 4 floats further
            // on. In the grouped layout bin 6 is number 5 counted from bin 1, so it falls into
            // group 1, lane 1: index 9, with its partner at 13.
            auto placeOf = [&](int64_t k) {
                return variant == 0 ? size_t(2 * k) : size_t(8 * ((k - 1) / 4) + (k - 1) % 4);
            };
            for (int64_t k = firstBin; k < firstBin + n / 4; ++k) {
                const size_t at = placeOf(k);
                const long double theta = 2.0L * kPi * (long double)k / (long double)n;
                // The forward table holds cos/2 and (1 - sin)/2 with the halving built in. The
                // inverse table holds plain cos and -sin, which is why the inverse split returns
                // doubled values.
                EXPECT_NEAR(split[at], double(cosl(theta) / 2), 4e-8) << k;
                EXPECT_NEAR(split[at + second], double((1 - sinl(theta)) / 2), 4e-8) << k;
                EXPECT_NEAR(unsplit[at], double(cosl(theta)), 6e-8) << k;
                EXPECT_NEAR(unsplit[at + second], double(-sinl(theta)), 6e-8) << k;
            }
            if (variant == 0) {
                EXPECT_EQ(split[0], 0.5f);
                EXPECT_EQ(split[1], 0.5f);
                EXPECT_EQ(unsplit[0], 1.0f);
                EXPECT_EQ(unsplit[1], 0.0f);
                EXPECT_FALSE(std::signbit(unsplit[1]));
                EXPECT_EQ(split[size_t(n / 2)], -3.0f);
                continue;
            }
            // The last bin is a quarter turn, where the sine is 1 and the cosine 0. The forward
            // pair is exactly 0, 0 and the inverse pair exactly 0, -1, so no rounding remainder
            // may leak into the middle bin.
            const size_t last = placeOf(n / 4);
            EXPECT_EQ(split[last], 0.0f);
            EXPECT_EQ(split[last + 4], 0.0f);
            EXPECT_EQ(unsplit[last], 0.0f);
            EXPECT_EQ(unsplit[last + 4], -1.0f);
            EXPECT_EQ(split[size_t(n / 2)], -3.0f);
            if (order == 4) {
                // Bins 1 to 4 of 16 points: four values of cos/2, then four of (1 - sin)/2. Bin 1
                // at 22.5 degrees gives 0.92388 / 2 = 0.46194 and (1 - 0.38268) / 2 = 0.30866.
                const float first[8] = {0.46194f, 0.35355f, 0.19134f, 0.0f, 0.30866f, 0.14645f, 0.03806f, 0.0f};
                for (size_t i = 0; i < 8; ++i)
                    EXPECT_NEAR(split[i], first[i], 5e-6) << i;
            }
        }
        // Up to eight points: pairs from k = 0.
        Aligned<float> pairs(8, -3.0f);
        char* at = pairs.bytes();
        // Eight points fill two pairs, 16 bytes, and the returned end is rounded up to 32. Bin 1
        // at 45 degrees gives 0.70711 / 2 and (1 - 0.70711) / 2.
        EXPECT_EQ(kernels->buildSplitTable(3, kQuarterSineTable10, 10, at), at + 32);
        EXPECT_EQ(pairs[0], 0.5f);
        EXPECT_EQ(pairs[1], 0.5f);
        EXPECT_NEAR(pairs[2], 0.35355339, 1e-7);
        EXPECT_NEAR(pairs[3], 0.14644661, 1e-7);
        EXPECT_EQ(pairs[4], -3.0f);
    });
}

// The packed spectrum of 2^order real samples and its half-length complex spectrum, in double.
std::vector<std::complex<double>> directSpectrum(const std::vector<float>& x, bool halfLength)
{
    // With halfLength set, neighbouring samples become the real and imaginary part of one value,
    // so n is half the sample count. All n bins are returned, not just the lower half.
    const size_t step = halfLength ? 2 : 1;
    const size_t n = x.size() / step;
    std::vector<std::complex<double>> out(n);
    for (size_t k = 0; k < n; ++k)
        for (size_t t = 0; t < n; ++t) {
            const std::complex<double> value =
                halfLength ? std::complex<double>(x[2 * t], x[2 * t + 1]) : std::complex<double>(x[t], 0.0);
            // Taking t * k modulo n first keeps the angle below one turn, where double loses no
            // digits to a large argument. The double loop costs n squared steps, so it suits small
            // sizes only.
            out[k] += value * std::polar(1.0, -2.0 * M_PI * double(t * k % n) / double(n));
        }
    return out;
}

TEST(RealSplit, ForwardAndInverseSplitsMatchTheDirectSpectra)
{
    forEachSupportedVariant([](int32_t variant) {
        const TransformKernelTable* kernels = routinesOf(variant).transforms;
        for (int32_t order : {5, 6, 9}) {
            SCOPED_TRACE(order);
            const size_t n = size_t(1) << order, m = n / 2;
            const std::vector<float> x = awkwardSignal(n, 3u + uint32_t(order), false);
            const auto z = directSpectrum(x, true);
            const auto spectrum = directSpectrum(x, false);
            // 256 | 64 is 320, more than the 257 values of order 10. The split tables hold m
            // floats each, and the eight extra leave room behind them. These vectors are not
            // aligned on purpose, so the split kernels may not count on aligned tables.
            std::vector<float> sine(256 | 64), split(m + 8), unsplit(m + 8);
            kernels->buildQuarterSineTable(10, reinterpret_cast<char*>(sine.data()));
            kernels->buildSplitTable(order, sine.data(), 10, reinterpret_cast<char*>(split.data()));
            kernels->buildUnsplitTable(order, sine.data(), 10, reinterpret_cast<char*>(unsplit.data()));
            std::vector<float> data(n);
            for (size_t k = 0; k < m; ++k) {
                data[2 * k] = float(z[k].real());
                data[2 * k + 1] = float(z[k].imag());
            }
            // Bin 0 and the middle frequency share slot 0 and are the caller's business. The two
            // markers show that the forward split does not touch it.
            data[0] = 17.0f;
            data[1] = -4.0f;
            kernels->realSplitForward(data.data(), int64_t(m), split.data());
            EXPECT_EQ(data[0], 17.0f);
            EXPECT_EQ(data[1], -4.0f);
            double peak = 1.0;
            // Rounding errors grow with the largest bin, so the tolerance is relative to the peak,
            // with 1.0 as a floor.
            for (const auto& v : spectrum)
                peak = std::max(peak, std::abs(v));
            for (size_t k = 1; k < m; ++k) {
                EXPECT_NEAR(data[2 * k], spectrum[k].real(), 1e-5 * peak) << k;
                EXPECT_NEAR(data[2 * k + 1], spectrum[k].imag(), 1e-5 * peak) << k;
            }
            // Back: twice the half-length spectrum in slots 1 ... M - 1, slot 0 untouched.
            std::vector<float> back(n, -2.0f);
            // The inverse split starts from the forward split's float output, so its results carry
            // the rounding of both steps. They are twice the original spectrum, and the tolerance
            // is doubled along with them.
            kernels->realSplitInverse(data.data(), back.data(), int64_t(m), unsplit.data());
            EXPECT_EQ(back[0], -2.0f);
            EXPECT_EQ(back[1], -2.0f);
            for (size_t k = 1; k < m; ++k) {
                EXPECT_NEAR(back[2 * k], 2.0 * z[k].real(), 2e-5 * peak) << k;
                EXPECT_NEAR(back[2 * k + 1], 2.0 * z[k].imag(), 2e-5 * peak) << k;
            }
            // All zeros stay zeros both ways.
            std::vector<float> zeros(n, 0.0f), zerosBack(n, 0.0f);
            kernels->realSplitForward(zeros.data(), int64_t(m), split.data());
            kernels->realSplitInverse(zeros.data(), zerosBack.data(), int64_t(m), unsplit.data());
            EXPECT_EQ(zeros, std::vector<float>(n, 0.0f));
            EXPECT_EQ(zerosBack, std::vector<float>(n, 0.0f));
        }
    });
}

TEST(RealSplit, ScaleInPlaceCases)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    forEachSupportedVariant([&](int32_t variant) {
        const TransformKernelTable* kernels = routinesOf(variant).transforms;
        std::vector<float> data = {nan, inf, -0.0f, 3.0f, -2.5f, 7.0f};
        // The length is wrong here too, so the null check has to come before the length check.
        EXPECT_EQ(kernels->scaleInPlace(2.0f, nullptr, 0), statusNullPointer);
        EXPECT_EQ(kernels->scaleInPlace(2.0f, data.data(), 0), statusBadLength);
        EXPECT_EQ(kernels->scaleInPlace(1.0f, data.data(), 6), statusOk);
        EXPECT_TRUE(std::isnan(data[0]));
        EXPECT_EQ(data[1], inf);
        EXPECT_TRUE(std::signbit(data[2]));
        EXPECT_EQ(kernels->scaleInPlace(2.0f, data.data(), 6), statusOk);
        EXPECT_TRUE(std::isnan(data[0]));
        EXPECT_EQ(data[3], 6.0f);
        EXPECT_EQ(data[4], -5.0f);
        EXPECT_EQ(data[5], 14.0f);
        // Multiplying would keep the NaN at index 0 and turn the infinity at index 1 into a NaN. A
        // factor of zero of either sign must therefore store positive zeros instead. The length of
        // 5 leaves the sixth value as proof that the fill stops in time.
        EXPECT_EQ(kernels->scaleInPlace(-0.0f, data.data(), 5), statusOk);
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(data[i], 0.0f) << i;
            EXPECT_FALSE(std::signbit(data[i])) << i;
        }
        EXPECT_EQ(data[5], 14.0f);
        // A factor of 1 leaves every bit, NaN payloads included; a NaN factor takes no shortcut.
        std::vector<uint32_t> bits = {0x7FC01234u, 0xFFA00001u, 0x80000000u, 0x3F800001u};
        std::vector<float> payloads(bits.size());
        // The bit patterns go in and are compared through memcpy and memcmp because NaNs never
        // compare equal. 0xFFA00001 is a signalling NaN that a real multiplication by 1 would turn
        // quiet, so equal bits show that no arithmetic took place.
        std::memcpy(payloads.data(), bits.data(), bits.size() * sizeof(float));
        EXPECT_EQ(kernels->scaleInPlace(1.0f, payloads.data(), int32_t(payloads.size())), statusOk);
        EXPECT_EQ(0, std::memcmp(payloads.data(), bits.data(), bits.size() * sizeof(float)));
        std::vector<float> values = {0.0f, 1.0f, -3.0f};
        // A NaN compares unequal to 0 and to 1, so it has to reach the multiplication, where even
        // the 0.0f becomes NaN.
        EXPECT_EQ(kernels->scaleInPlace(nan, values.data(), 3), statusOk);
        for (float v : values)
            EXPECT_TRUE(std::isnan(v));
    });
}

TEST(SmallOrderKernels, EveryFamilyMatchesTheDirectTransform)
{
    forEachSupportedVariant([](int32_t variant) {
        const SmallOrderKernelTable* small = routinesOf(variant).transforms->smallOrder;
        ASSERT_NE(small, nullptr);
        // c is the log of the size and also the index into the kernel tables, so sizes 1 to 32 are
        // covered in four families: real and complex, each with and without a factor.
        for (int32_t c = 0; c <= 5; ++c) {
            SCOPED_TRACE(c);
            const size_t n = size_t(1) << c;
            const std::vector<float> x = awkwardSignal(2 * n, 50u + uint32_t(c), false);
            const std::vector<float> real(x.begin(), x.begin() + long(n));
            const auto spectrum = directSpectrum(real, false);
            const auto complexSpectrum = directSpectrum(x, true);
            const std::vector<double> packed = packedOf(spectrum);
            for (bool scaled : {false, true}) {
                // The unscaled kernels take no factor; the 1.0f serves only the expected values,
                // so that both branches share the same checks.
                const float factor = scaled ? 0.25f : 1.0f;
                // In place for the real kernels, apart with a guard for the complex ones.
                std::vector<float> out = real;
                if (scaled)
                    small->realScaled[c](out.data(), out.data(), factor);
                else
                    small->real[c](out.data(), out.data());
                for (size_t i = 0; i < n; ++i)
                    EXPECT_NEAR(out[i], packed[i] * factor, 1e-5 * double(n)) << i;
                // One float more than the 2n that the kernel may write, holding the guard value.
                std::vector<float> apart(2 * n + 1, -8.0f);
                if (scaled)
                    small->complexScaled[c](x.data(), apart.data(), factor);
                else
                    small->complex[c](x.data(), apart.data());
                EXPECT_EQ(apart[2 * n], -8.0f);
                for (size_t k = 0; k < n; ++k) {
                    EXPECT_NEAR(apart[2 * k], complexSpectrum[k].real() * factor, 1e-5 * double(n)) << k;
                    EXPECT_NEAR(apart[2 * k + 1], complexSpectrum[k].imag() * factor, 1e-5 * double(n)) << k;
                }
            }
        }
    });
}

TEST(BitReversal, InPlaceAndCopyPutEveryItemAtItsReversedIndex)
{
    forEachVectorTable(&VariantRoutines::bitReversals, [](const BitReversalTable& reversals, int32_t variant) {
        const TransformKernelTable* kernels = routinesOf(variant).transforms;
        for (int32_t k : {3, 4, 5, 6, 10, 13}) {
            SCOPED_TRACE(k);
            const int64_t n = int64_t(1) << k;
            Aligned<int32_t> table(size_t(n / 4) + 8, -1);
            kernels->buildBlockBitReversalTable(k, table.bytes());
            // Values that name their index, one float off any 8-byte boundary.
            std::vector<float> source(size_t(2 * n) + 1), copy(size_t(2 * n) + 3, -4.0f);
            for (int64_t i = 0; i < n; ++i) {
                // Item i is the pair i, -i, so a kernel that moved only half of an item, or mixed
                // two items, would be caught. The indexes stay far below 2^24 and are exact in
                // float.
                source[size_t(2 * i + 1)] = float(i);
                source[size_t(2 * i + 2)] = -float(i);
            }
            const std::vector<float> before = source;
            // The copy has to run before the in-place call, which destroys the natural order in
            // source. The guards at index 0 and 2n + 1 enclose the 2n floats that may be written.
            reversals.blockCopy64(source.data() + 1, copy.data() + 1, n, table.p);
            EXPECT_EQ(source, before);
            EXPECT_EQ(copy[0], -4.0f);
            EXPECT_EQ(copy[size_t(2 * n + 1)], -4.0f);
            reversals.blockInPlace64(source.data() + 1, n, table.p);
            for (int64_t i = 0; i < n; ++i) {
                const float want = float(reversedByCounting(i, k));
                ASSERT_EQ(copy[size_t(2 * i + 1)], want) << i;
                ASSERT_EQ(copy[size_t(2 * i + 2)], -want) << i;
                ASSERT_EQ(source[size_t(2 * i + 1)], want) << i;
                ASSERT_EQ(source[size_t(2 * i + 2)], -want) << i;
            }
        }
    });
}

// Over bit-reversed data the in-place kernel gives the out-of-place kernel's values bit for bit,
// both directions, on misaligned buffers.
TEST(BitReversal, InPlaceKernelMatchesThePermutingKernel)
{
    forEachSupportedVariant([](int32_t variant) {
        const TransformKernelTable* kernels = routinesOf(variant).transforms;
        for (int32_t m : {6, 7, 9, 12, 14}) {
            SCOPED_TRACE(m);
            KernelTables tables(kernels, m);
            // The work area is 8 * 2^m bytes plus 32 for aligning its start. The odd offsets 5 and
            // 3 below leave the kernels to find the aligned place themselves, and the added 5
            // bytes keep the full allowance behind the larger offset.
            std::vector<char> work((size_t(8) << m) + 32 + 5);
            const uint64_t n = uint64_t(1) << m;
            const std::vector<float> x = awkwardSignal(2 * n, 90u + uint32_t(m), false);
            for (bool inverse : {false, true}) {
                std::vector<float> natural(2 * n), reversed(2 * n + 1);
                (inverse ? kernels->complexFftPermuteInverse : kernels->complexFftPermuteForward)(
                    x.data(), natural.data(), n, tables.twiddles.p, tables.perm.p, work.data() + 5);
                reversedCopy(x.data(), reversed.data() + 1, m);
                (inverse ? kernels->complexFftInPlaceInverse : kernels->complexFftInPlaceForward)(
                    reversed.data() + 1, n, tables.twiddles.p, work.data() + 3, 1);
                // Comparing bytes is stricter than comparing within a tolerance. It holds only
                // while both kernels run the same passes in the same order and differ just in how
                // the data gets permuted.
                EXPECT_EQ(0, std::memcmp(natural.data(), reversed.data() + 1, sizeof(float) * 2 * n)) << inverse;
            }
        }
    });
}

// The vector variants' permuting kernel runs its passes in an aligned destination apart from the
// source and its in-place kernel in aligned data, leaving the work area alone; misaligned by 8
// bytes, or with the destination the source, the same bits come through the work area.
TEST(ComplexKernels, AlignedDestinationServesAsTheWorkArea)
{
    forEachSupportedVariant([](int32_t variant) {
        if (variant == 0)
            return;
        const TransformKernelTable* kernels = routinesOf(variant).transforms;
        for (int32_t m : {6, 7, 10, 13}) {
            SCOPED_TRACE(m);
            KernelTables tables(kernels, m);
            const uint64_t n = uint64_t(1) << m;
            const std::vector<float> x = awkwardSignal(2 * n, 500u + uint32_t(m), false);
            // shifted is used from its third float on, 8 bytes past an aligned address. The work
            // area is filled with -4 so that a write into it shows up.
            Aligned<float> work(2 * n, -4.0f), aligned(2 * n, 0.0f), shifted(2 * n + 2, 0.0f);
            auto untouched = [&] { return std::all_of(work.p, work.p + 2 * n, [](float v) { return v == -4.0f; }); };
            for (bool inverse : {false, true}) {
                SCOPED_TRACE(inverse);
                auto permuting = inverse ? kernels->complexFftPermuteInverse : kernels->complexFftPermuteForward;
                auto inPlace = inverse ? kernels->complexFftInPlaceInverse : kernels->complexFftInPlaceForward;
                permuting(x.data(), aligned.p, n, tables.twiddles.p, tables.perm.p, work.p);
                EXPECT_TRUE(untouched());
                // This call and the one with the source as destination may use the work area, so
                // it is refilled afterwards. Without the refill, the untouched checks in the loop
                // below would fail for the wrong reason.
                permuting(x.data(), shifted.p + 2, n, tables.twiddles.p, tables.perm.p, work.p);
                EXPECT_EQ(0, std::memcmp(aligned.p, shifted.p + 2, sizeof(float) * 2 * n));
                std::vector<float> same = x;
                permuting(same.data(), same.data(), n, tables.twiddles.p, tables.perm.p, work.p);
                EXPECT_EQ(0, std::memcmp(aligned.p, same.data(), sizeof(float) * 2 * n));
                std::fill(work.p, work.p + 2 * n, -4.0f);
                // Layout 1 gives interleaved output, which must equal the permuting kernel's
                // result. Layout 0 orders the same values differently, so there only the aligned
                // and the shifted run can be compared with each other.
                for (int32_t layout : {1, 0}) {
                    Aligned<float> data(2 * n, 0.0f), moved(2 * n + 2, 0.0f);
                    reversedCopy(x.data(), data.p, m);
                    reversedCopy(x.data(), moved.p + 2, m);
                    inPlace(data.p, n, tables.twiddles.p, work.p, layout);
                    EXPECT_TRUE(untouched());
                    inPlace(moved.p + 2, n, tables.twiddles.p, work.p, layout);
                    EXPECT_EQ(0, std::memcmp(data.p, moved.p + 2, sizeof(float) * 2 * n));
                    if (layout == 1) {
                        EXPECT_EQ(0, std::memcmp(data.p, aligned.p, sizeof(float) * 2 * n));
                    }
                    std::fill(work.p, work.p + 2 * n, -4.0f);
                }
            }
        }
    });
}

// Order 18 reverses before its kernel, in place or into the destination: both give the same
// spectrum.
TEST(BitReversal, OrderEighteenGivesTheSameSpectrumInPlaceAndApart)
{
    const int32_t order = 18;
    const size_t n = size_t(1) << order;
    const std::vector<float> x = awkwardSignal(n, 123u, false);
    forEachSupportedVariant([&](int32_t) {
        RealFftSpec* spec = nullptr;
        ASSERT_EQ(fftCreateSpec(&spec, order, 1, 0), statusOk);
        std::vector<float> inPlace = x, apart(n);
        // Both calls pass no work buffer, so the transforms must get by without one from the
        // caller, even at an order whose work area is large.
        ASSERT_EQ(fftForwardRealInPlace(inPlace.data(), spec, nullptr), statusOk);
        ASSERT_EQ(currentRoutines().realFftForward(x.data(), apart.data(), spec, nullptr), statusOk);
        EXPECT_EQ(0, std::memcmp(inPlace.data(), apart.data(), sizeof(float) * n));
        // Scaled by 1 / N: bin 0 is the mean.
        double mean = 0.0;
        for (float v : x)
            mean += v;
        EXPECT_NEAR(apart[0], mean / double(n), 1e-6);
        fftReleaseSpec(spec);
    });
}

TEST(BitReversal, SwapListsAndBlockedTablesReverseEveryIndex)
{
    forEachVectorTable(&VariantRoutines::bitReversals, [](const BitReversalTable& reversals, int32_t variant) {
        const TransformKernelTable* kernels = routinesOf(variant).transforms;
        for (int32_t k : {2, 3, 4, 5, 8, 12}) {
            SCOPED_TRACE(k);
            const int64_t n = int64_t(1) << k;
            Aligned<int32_t> list(size_t(n / 4) + 8, -1);
            kernels->buildSwapList(k, list.bytes());
            std::vector<float> data(size_t(2 * n) + 1);
            for (int64_t i = 0; i < n; ++i) {
                data[size_t(2 * i + 1)] = float(i);
                data[size_t(2 * i + 2)] = 0.5f;
            }
            reversals.swapInPlace64(data.data() + 1, n, list.p);
            for (int64_t i = 0; i < n; ++i)
                ASSERT_EQ(data[size_t(2 * i + 1)], float(reversedByCounting(i, k))) << i;
        }
        // Tile partners times 64, then the swap list of 4096 points.
        // The SSE3 variant blocks the permutation from complex order 20 on, the others from 19.
        const int32_t m = variant == 1 ? 20 : 19, tiles = 1 << (m - 12);
        // 4096 points give 2^10 + 1 = 1025 list entries, and the eight extra cover the rounding of
        // the end. The real transform of order m + 1 works on 2^m complex points, hence the order
        // passed to the creation below.
        Aligned<int32_t> swaps(1025 + 8, -1);
        RealFftSpec* spec = nullptr;
        ASSERT_EQ(fftCreateSpec(&spec, m + 1, 8, 0), statusOk);
        kernels->buildSwapList(12, swaps.bytes());
        for (int32_t b = 0; b < tiles; ++b)
            EXPECT_EQ(spec->permTable[b], 64 * reversedByCounting(b, m - 12)) << b;
        // The swap list has to follow the tile entries without a gap. Complex order 19 has 2^7 =
        // 128 tiles, so it starts at index 128; in the tile part, entry 1 is 64 * 64 = 4096.
        EXPECT_EQ(0, std::memcmp(spec->permTable + tiles, swaps.p, 1025 * sizeof(int32_t)));
        // The level tables come after the permutation region; one pass table per depth in use.
        EXPECT_NE(spec->passTables[0], nullptr);
        // Unused depths must be null. Two levels at most are enough for this size, so the third
        // stays empty.
        EXPECT_EQ(spec->passTables[2], nullptr);
        fftReleaseSpec(spec);
    });
}

TEST(BitReversal, InPlaceKernelWritesSplitQuadsOnRequest)
{
    forEachSupportedVariant([](int32_t variant) {
        const TransformKernelTable* kernels = routinesOf(variant).transforms;
        for (int32_t m : {6, 9, 13}) {
            SCOPED_TRACE(m);
            KernelTables tables(kernels, m);
            const uint64_t n = uint64_t(1) << m;
            const std::vector<float> x = awkwardSignal(2 * n, 40u + uint32_t(m), false);
            std::vector<float> interleaved(2 * n), quads(2 * n);
            reversedCopy(x.data(), interleaved.data(), m);
            // Both calls work in place, so the reversed input is duplicated before either kernel
            // overwrites it.
            quads = interleaved;
            kernels->complexFftInPlaceForward(interleaved.data(), n, tables.twiddles.p, tables.work.p, 1);
            kernels->complexFftInPlaceForward(quads.data(), n, tables.twiddles.p, tables.work.p, 0);
            for (uint64_t k = 0; k < n; ++k) {
                // With layout 0 four real parts are followed by their four imaginary parts. Value
                // 6 is in the second quad, lane 2: real part at 8 + 2 = 10, imaginary part at 14,
                // against 12 and 13 when interleaved.
                const size_t at = size_t(8 * (k / 4) + k % 4);
                ASSERT_EQ(quads[at], interleaved[size_t(2 * k)]) << k;
                ASSERT_EQ(quads[at + 4], interleaved[size_t(2 * k + 1)]) << k;
            }
        }
    });
}

// The split-array transforms give the interleaved kernels' values, from natural order (also in
// place) and from bit-reversed order, both ways, on misaligned arrays.
TEST(SplitTransforms, MatchTheInterleavedKernels)
{
    forEachSupportedVariant([](int32_t variant) {
        const TransformKernelTable* k = routinesOf(variant).transforms;
        for (int32_t l : {3, 4, 5, 6, 9, 12}) {
            SCOPED_TRACE(l);
            const int64_t n = int64_t(1) << l;
            // Order 10 is the smallest sine table used here; sizes up to 2^10 points share it. For
            // l = 3 the twiddle builder writes nothing, which fits the 8-point kernel getting no
            // table below.
            const int32_t s = std::max(l, 10);
            Aligned<float> sine((size_t(1) << (s - 2)) + 1, 0.0f), twiddles(size_t(2 * n) + 8, 0.0f);
            Aligned<int32_t> perm(size_t(n / 4) + 8, 0);
            Aligned<float> work(size_t(2 * n) + 8, 0.0f);
            k->buildQuarterSineTable(s, sine.bytes());
            k->buildKernelTwiddleTable(l, sine.p, s, twiddles.bytes());
            k->buildBlockBitReversalTable(l, perm.bytes());
            const std::vector<float> x = awkwardSignal(size_t(2 * n), 300u + uint32_t(l), false);
            for (bool inverse : {false, true}) {
                // The reference: the interleaved kernels, themselves checked against the direct
                // transform for the small sizes; n = 8 reads neither table nor work area.
                std::vector<double> want(size_t(2 * n));
                std::vector<float> out(size_t(2 * n));
                (inverse ? k->complexFftPermuteInverse : k->complexFftPermuteForward)(
                    x.data(), out.data(), uint64_t(n), l == 3 ? nullptr : twiddles.p, l == 3 ? nullptr : perm.p,
                    l == 3 ? nullptr : work.p);
                want.assign(out.begin(), out.end());
                // Up to 32 points the interleaved result is checked against a direct sum, and the
                // call is repeated in place with tables passed. Larger sizes skip the slow sum.
                // The inverse sum has no 1/n, so the kernels must not scale either.
                if (l < 6) {
                    std::vector<float> same = x;
                    (inverse ? k->complexFftPermuteInverse : k->complexFftPermuteForward)(
                        same.data(), same.data(), uint64_t(n), twiddles.p, perm.p, work.p);
                    EXPECT_EQ(same, out);
                    for (int64_t q = 0; q < n; ++q) {
                        std::complex<double> sum = 0.0;
                        for (int64_t t = 0; t < n; ++t)
                            sum += std::complex<double>(x[size_t(2 * t)], x[size_t(2 * t + 1)]) *
                                   std::polar(1.0, (inverse ? 2.0 : -2.0) * M_PI * double(t * q % n) / double(n));
                        ASSERT_NEAR(out[size_t(2 * q)], sum.real(), 1e-5 * double(n)) << q;
                        ASSERT_NEAR(out[size_t(2 * q + 1)], sum.imag(), 1e-5 * double(n)) << q;
                    }
                }
                // The parts start one float into their arrays, which puts them off any 8-byte
                // boundary. The same arrays are source and destination, so the split kernel has to
                // permute in place.
                std::vector<float> re(size_t(n) + 1), im(size_t(n) + 1);
                for (int64_t i = 0; i < n; ++i) {
                    re[size_t(i + 1)] = x[size_t(2 * i)];
                    im[size_t(i + 1)] = x[size_t(2 * i + 1)];
                }
                (inverse ? k->splitComplexFftPermuteInverse : k->splitComplexFftPermuteForward)(
                    re.data() + 1, im.data() + 1, re.data() + 1, im.data() + 1, int32_t(n), twiddles.p, perm.p,
                    work.p);
                for (int64_t i = 0; i < n; ++i) {
                    // want holds floats widened to double, so the cast back is exact and the
                    // equality test really demands the same float from both layouts.
                    ASSERT_EQ(re[size_t(i + 1)], float(want[size_t(2 * i)])) << i;
                    ASSERT_EQ(im[size_t(i + 1)], float(want[size_t(2 * i + 1)])) << i;
                }
                // The kernels for bit-reversed input are exercised from 64 points up, the same
                // lower limit that KernelTables has.
                if (l < 6)
                    continue;
                // Bit-reversed input in place.
                for (int64_t i = 0; i < n; ++i) {
                    // The transform above overwrote re and im, so the input is laid out again from
                    // x, now in bit-reversed order.
                    const int32_t from = reversedByCounting(i, l);
                    re[size_t(i + 1)] = x[size_t(2 * from)];
                    im[size_t(i + 1)] = x[size_t(2 * from + 1)];
                }
                (inverse ? k->splitComplexFftInPlaceInverse : k->splitComplexFftInPlaceForward)(
                    re.data() + 1, im.data() + 1, uint64_t(n), twiddles.p, work.p);
                for (int64_t i = 0; i < n; ++i) {
                    ASSERT_EQ(re[size_t(i + 1)], float(want[size_t(2 * i)])) << i;
                    ASSERT_EQ(im[size_t(i + 1)], float(want[size_t(2 * i + 1)])) << i;
                }
            }
        }
    });
}

// Every item size, by tiles and by swap lists, in place and into another buffer: each item lands
// at its reversed index and the bytes of each item travel together.
TEST(BitReversal, EveryItemSizeAndStrategyReversesTheIndexes)
{
    forEachVectorTable(&VariantRoutines::bitReversals, [](const BitReversalTable& r, int32_t variant) {
        const TransformKernelTable* k = routinesOf(variant).transforms;
        using InPlace = void (*)(void*, int64_t, const int32_t*);
        using Copy = void (*)(const void*, void*, int64_t, const int32_t*);
        // A case pairs kernels with the table they can read: swapList selects the builder below. A
        // swap kernel given a block table, or the reverse, would follow entries with another
        // meaning.
        struct Case
        {
            int32_t floatsPerItem;
            bool swapList;
            InPlace inPlace;
            Copy copy;
        };
        const Case cases[] = {
            {1, false, r.blockInPlace32, r.blockCopy32},
            {2, false, r.blockInPlace64, r.blockCopy64},
            {4, false, r.blockInPlace128, r.blockCopy128},
            {1, true, r.swapInPlace32, r.swapCopy32},
            {2, true, r.swapInPlace64, r.swapCopy64},
            {4, true, r.swapInPlace128, nullptr},
        };
        for (const Case& c : cases)
            for (int32_t bits : {2, 3, 4, 5, 7, 10}) {
                // The tile kernels start at 8 items, the swap lists already at 4.
                if (!c.swapList && bits < 3)
                    continue;
                SCOPED_TRACE(testing::Message() << c.floatsPerItem << " " << c.swapList << " " << bits);
                const int64_t n = int64_t(1) << bits;
                // Both kinds of table need n / 4 + 1 entries, so one allocation with a margin of
                // eight serves either builder.
                Aligned<int32_t> table(size_t(n / 4) + 8, -1);
                if (c.swapList)
                    k->buildSwapList(bits, table.bytes());
                else
                    k->buildBlockBitReversalTable(bits, table.bytes());
                const size_t floats = size_t(n * c.floatsPerItem);
                std::vector<float> source(floats + 1), copy(floats + 2, -6.0f);
                for (size_t i = 0; i < floats; ++i)
                    source[i + 1] = float(i);
                const std::vector<float> before = source;
                // The swap strategy has no copying kernel for 16-byte items, so its entry is null
                // and only the in-place result is checked. Where a copy exists it runs first,
                // while source is still in natural order.
                if (c.copy) {
                    c.copy(source.data() + 1, copy.data() + 1, n, table.p);
                    EXPECT_EQ(source, before);
                    EXPECT_EQ(copy[floats + 1], -6.0f);
                }
                c.inPlace(source.data() + 1, n, table.p);
                for (int64_t i = 0; i < n; ++i)
                    for (int32_t f = 0; f < c.floatsPerItem; ++f) {
                        // Floats are numbered through, so a value tells both its item and its
                        // place in the item. With two floats per item and three bits, item 1 must
                        // receive item 4, and its second float is 4 * 2 + 1 = 9.
                        const float want = float(reversedByCounting(i, bits) * c.floatsPerItem + f);
                        ASSERT_EQ(source[size_t(i * c.floatsPerItem + f + 1)], want) << i;
                        if (c.copy) {
                            ASSERT_EQ(copy[size_t(i * c.floatsPerItem + f + 1)], want) << i;
                        }
                    }
            }
    });
}

} // namespace
} // namespace vorn::sig
