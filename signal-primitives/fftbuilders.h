// The table builders of the real transform's set-up and the pass plan they share with the
// kernels. Internal to the variant unit that includes it (through realfft.h): each unit builds
// the tables its own kernels read.
#pragma once

#include "bitreversal.h"
#include "fftspec.h"
#include "quartersine.h"

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The radix choice after the kernels' first pass, which does two levels without twiddles.
enum class PassPlan
{
    eightsInside,     // the SSE3 variant: radix 8 inside, by a fixed pattern at the start
    eightsWhereThree, // radix 8 whenever the bits left are a multiple of three, so radix 4 first
    eightsAfterSpan4, // the AVX variant: radix 4 from span 4, radix 8 while more than four bits remain
};

#if !VORN_SIG_VECTOR
constexpr PassPlan kPassPlan = PassPlan::eightsWhereThree;
#elif defined(__AVX__)
constexpr PassPlan kPassPlan = PassPlan::eightsAfterSpan4;
#elif defined(__SSSE3__)
constexpr PassPlan kPassPlan = PassPlan::eightsWhereThree;
#else
constexpr PassPlan kPassPlan = PassPlan::eightsInside;
#endif

char* align32(char* at)
{
    return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(at) + 31) & ~uintptr_t(31));
}

int64_t align32(int64_t bytes)
{
    return (bytes + 31) & ~int64_t(31);
}

// log2 of the radix of the pass that follows `done` levels of a transform of 2^a points.
int32_t passRadixLog(int32_t a, int32_t done)
{
    const int32_t remaining = a - done;
    switch (kPassPlan) {
    case PassPlan::eightsInside:
        return remaining == 3 || (remaining > 4 && done > 2) || (done == 2 && ((0x6C80 >> a) & 1)) ? 3 : 2;
    case PassPlan::eightsWhereThree:
        return remaining % 3 == 0 ? 3 : 2;
    case PassPlan::eightsAfterSpan4:
        return remaining == 3 || (remaining > 4 && done > 2) ? 3 : 2;
    }
    return 2;
}

// Calls pass(g, radixLog) for each pass after the first of a transform of 2^a points (a >= 4),
// in order; g is the span the pass starts from.
template <class Pass>
void forEachPass(int32_t a, Pass pass)
{
    for (int32_t done = 2; done < a;) {
        const int32_t radixLog = passRadixLog(a, done);
        pass(int64_t(1) << done, radixLog);
        done += radixLog;
    }
}

// Positions per twiddle record of a pass of span g: eight for the AVX passes from span 16 on.
int64_t recordLanes(int64_t g)
{
    return kPassPlan == PassPlan::eightsAfterSpan4 && g >= 8 ? 8 : 4;
}

// 0 - x in single precision, so that a zero is stored as +0.
float negated(float x)
{
    return 0.0f - x;
}

// cos(2 pi p / e) and -sin(2 pi p / e) (0 <= p < e, e <= 2^s) copied from the quarter sine
// table of order s by quadrant.
void twiddlePair(int64_t p, int64_t e, const float* sine, int32_t s, float& c, float& minusSin)
{
    const int64_t t = (int64_t(1) << s) / e;
    const int64_t quarter = e / 4;
    if (p <= quarter) {
        c = sine[(quarter - p) * t];
        minusSin = negated(sine[p * t]);
    } else if (p <= 2 * quarter) {
        c = negated(sine[(p - quarter) * t]);
        minusSin = negated(sine[(2 * quarter - p) * t]);
    } else if (p <= 3 * quarter) {
        c = negated(sine[(3 * quarter - p) * t]);
        minusSin = sine[(p - 2 * quarter) * t];
    } else {
        c = sine[(p - 3 * quarter) * t];
        minusSin = sine[(e - p) * t];
    }
}

// sin(2 pi k / 2^s) for k = 0 ... 2^s / 4 at out; from the built-in table up to order 10.
char* buildQuarterSineTable(int32_t s, char* out)
{
    auto* table = reinterpret_cast<float*>(out);
    const int64_t quarter = (int64_t(1) << s) / 4;
    if (s <= vorn::sig::kQuarterSineOrder10) {
        const int64_t stride = int64_t(1) << (vorn::sig::kQuarterSineOrder10 - s);
        for (int64_t k = 0; k < quarter; ++k)
            table[k] = vorn::sig::kQuarterSineTable10[k * stride];
        table[quarter] = 1.0f;
    } else {
        const double step = 6.283185307179586 / double(int64_t(1) << s);
        for (int64_t k = 0; k <= quarter / 2; ++k)
            table[k] = float(std::sin(double(k) * step));
        for (int64_t k = quarter / 2 + 1; k <= quarter; ++k)
            table[k] = float(std::cos(double(quarter - k) * step));
    }
    return align32(out + 4 * (quarter + 1));
}

// The split factors of 2^order points: first(cos theta, sin theta) and second(...) for
// theta = 2 pi k / N, as pairs for k = 0 ... N / 4 - 1 (the scalar variant, and the others up to
// N = 8), else in groups of four from k = 1 to N / 4.
template <class First, class Second>
char* buildSplitFactors(int32_t order, const float* sine, int32_t s, char* out, First first, Second second)
{
    auto* table = reinterpret_cast<float*>(out);
    const int64_t n = int64_t(1) << order;
    const int64_t t = (int64_t(1) << s) / n;
    if (!VORN_SIG_VECTOR || n <= 8) {
        for (int64_t k = 0; k < n / 4; ++k) {
            table[2 * k] = first(sine[(n / 4 - k) * t], sine[k * t]);
            table[2 * k + 1] = second(sine[(n / 4 - k) * t], sine[k * t]);
        }
        return align32(out + (VORN_SIG_VECTOR ? 16 : 8 * std::max<int64_t>(1, n / 4)));
    }
    for (int64_t k = 1; k <= n / 4; ++k) {
        float* group = table + 8 * ((k - 1) / 4) + (k - 1) % 4;
        group[0] = first(sine[(n / 4 - k) * t], sine[k * t]);
        group[4] = second(sine[(n / 4 - k) * t], sine[k * t]);
    }
    return align32(out + 2 * n);
}

// cos(theta) / 2 and (1 - sin theta) / 2, the factors of the forward split.
char* buildSplitTable(int32_t order, const float* sine, int32_t s, char* out)
{
    return buildSplitFactors(
        order, sine, s, out, [](float c, float) { return c * 0.5f; },
        [](float, float sn) { return float(0.5 - 0.5 * double(sn)); });
}

// cos(theta) and -sin(theta), the factors of the inverse split.
char* buildUnsplitTable(int32_t order, const float* sine, int32_t s, char* out)
{
    return buildSplitFactors(
        order, sine, s, out, [](float c, float) { return c; }, [](float, float sn) { return negated(sn); });
}

// Advances d (= rev(k - 1) over log2 half + 1 bits) to rev(k) by the reversed increment.
int64_t reversedIncrement(int64_t d, int64_t half)
{
    int64_t h = half;
    while (h > 0 && h <= d) {
        d -= h;
        h /= 2;
    }
    return d + h;
}

// The pairs of mutually reversed middle-bit indexes of 2^b points, a 0, the self-reversed ones
// from the back, a closing 0; each entry twice the index of the point it names.
char* buildSwapList(int32_t b, char* out)
{
    if (b < 2)
        return out;
    auto* list = reinterpret_cast<int32_t*>(out);
    const int64_t count = int64_t(1) << (b - 2);
    int64_t front = 0, back = count - 1, d = 0;
    for (int64_t k = 1; k < count; ++k) {
        d = reversedIncrement(d, count / 2);
        if (k < d) {
            list[front++] = int32_t(4 * k);
            list[front++] = int32_t(4 * d);
        } else if (k == d) {
            list[back--] = int32_t(4 * k);
        }
    }
    list[front] = 0;
    list[count] = 0;
    return align32(out + 4 * (count + 1));
}

// T[0] = 0, T[i] = 2 rev(i) over b - 2 bits, T[2^(b-2)] = 0.
char* buildBlockBitReversalTable(int32_t b, char* out)
{
    if (b < 2)
        return out;
    auto* table = reinterpret_cast<int32_t*>(out);
    const int64_t count = int64_t(1) << (b - 2);
    table[0] = 0;
    int64_t d = 0;
    for (int64_t i = 1; i < count; ++i) {
        d = reversedIncrement(d, count / 2);
        table[i] = int32_t(2 * d);
    }
    table[count] = 0;
    return align32(out + 4 * (count + 1));
}

// The twiddles of the passes after the first of a transform of 2^a points, one segment per pass
// in the order they run; nothing for a <= 3.
char* buildKernelTwiddleTable(int32_t a, const float* sine, int32_t s, char* out)
{
    if (a <= 3)
        return out;
    auto* w = reinterpret_cast<float*>(out);
    forEachPass(a, [&](int64_t g, int32_t radixLog) {
        const int64_t radix = int64_t(1) << radixLog;
        const int64_t lanes = recordLanes(g);
        for (int64_t j0 = 0; j0 < g; j0 += lanes)
            for (int64_t e = 1; e < radix; ++e, w += 2 * lanes)
                for (int64_t lane = 0; lane < lanes; ++lane)
                    twiddlePair(e * (j0 + lane), radix * g, sine, s, w[lane], w[lanes + lane]);
    });
    return align32(out + 8 * (int64_t(1) << a));
}

// The largest complex order one kernel twiddle table serves; above it the transform is cut into
// levels. The scalar variant reads its own radix-4 tables up to 2^10 points.
constexpr int32_t kSingleTableLimit = !VORN_SIG_VECTOR ? 10 : kPassPlan == PassPlan::eightsInside ? 16 : 17;
// Real orders up to this one run whole in the fixed-size kernels.
constexpr int32_t kSmallOrderLimit = VORN_SIG_VECTOR ? 4 : 5;

struct LevelSizes
{
    int64_t spec = 0, setUp = 0, work = 0;
};

#if VORN_SIG_VECTOR
// From this complex order on the permutation is blocked in 64 x 64 tiles.
constexpr int32_t kBlockedPermOrder = kPassPlan == PassPlan::eightsInside ? 20 : 19;

// The SSE3 and SSSE3 variants cut their levels alike; the SSE4.1 and AVX ones have their own cuts.
#if VORN_SIG_VECTOR && !defined(__SSE4_1__)
constexpr bool kEarlyLevelCuts = true;
#else
constexpr bool kEarlyLevelCuts = false;
#endif

// The outer order x and the block order z of a level of complex order m (17 ... 26).
int32_t outerLevelOf(int32_t m)
{
    constexpr int32_t early[10] = {3, 4, 4, 4, 5, 8, 8, 8, 8, 8};
    constexpr int32_t late[10] = {0, 4, 4, 6, 6, 6, 8, 8, 8, 8};
    return kEarlyLevelCuts ? early[m - 17] : late[m - 17];
}

int32_t blockOrderOf(int32_t m)
{
    constexpr int32_t early[10] = {9, 10, 10, 10, 13, 15, 15, 15, 15, 15};
    constexpr int32_t late[10] = {0, 10, 10, 13, 13, 13, 14, 14, 14, 14};
    return kEarlyLevelCuts ? early[m - 17] : late[m - 17];
}

// log2 of the radix of the next combining pass with `left` outer bits still to do.
int32_t levelRadixLog(int32_t left)
{
    return left == 2 || left == 4 ? 2 : 3;
}

// The spec and work bytes of the level tables of complex order m above the single-table limit.
LevelSizes levelSizesOf(int32_t m, int32_t depth)
{
    const int32_t r = m - outerLevelOf(m);
    LevelSizes inner;
    if (r <= kSingleTableLimit) {
        inner.spec = align32(8 * (int64_t(1) << r) + 8);
        inner.work = align32(8 * (int64_t(1) << r));
    } else {
        inner = levelSizesOf(r, depth + 1);
    }
    LevelSizes sizes;
    sizes.spec = inner.spec + 8 * (int64_t(1) << m);
    sizes.work = std::max(inner.work, 8 * (int64_t(1) << blockOrderOf(m)));
    if (depth == 0 && m >= kBlockedPermOrder && sizes.work < 65536)
        sizes.work = 65536;
    return sizes;
}

// 2^(m - 2 half) tile partner offsets rev(i) 2^half, then the swap list of order 2 half.
char* buildBlockedPermTable(int32_t m, int32_t half, char* out)
{
    auto* table = reinterpret_cast<int32_t*>(out);
    const int32_t bits = m - 2 * half;
    const int64_t count = int64_t(1) << bits;
    int64_t d = 0;
    table[0] = 0;
    for (int64_t i = 1; i < count; ++i) {
        d = reversedIncrement(d, count / 2);
        table[i] = int32_t(d << half);
    }
    return buildSwapList(2 * half, out + 4 * count);
}

// The tables of a level of complex order m at depth: the inner kernel twiddle table (or inner
// level) first, then this level's pass table, in the order the driver reads it.
char* buildPassTable(vorn::sig::RealFftSpec* spec, int32_t m, const float* sine, int32_t s, int32_t depth, char* area)
{
    const int32_t x = outerLevelOf(m), r = m - x;
    const int64_t columns = int64_t(1) << r;
    const int64_t width = int64_t(1) << (blockOrderOf(m) - x);
    char* end = nullptr;
    if (r <= kSingleTableLimit) {
        spec->twiddleTable = reinterpret_cast<float*>(area);
        end = buildKernelTwiddleTable(r, sine, s, area);
        spec->workBytes = std::max(spec->workBytes, int32_t(align32(8 * columns)));
    } else {
        end = buildPassTable(spec, r, sine, s, depth + 1, area);
    }
    spec->passTables[depth] = reinterpret_cast<float*>(end);
    float* w = spec->passTables[depth];
    for (int64_t block = 0; block < columns / width; ++block) {
        int64_t count = 1;
        for (int32_t c = r; c < m;) {
            const int32_t radixLog = levelRadixLog(m - c);
            c += radixLog;
            const int64_t radix = int64_t(1) << radixLog, period = int64_t(1) << c;
            for (int64_t i = 0; i < count; ++i)
                for (int64_t g = 0; g < width / 4; ++g)
                    for (int64_t e = 1; e < radix; ++e, w += 8)
                        for (int64_t u = 0; u < 4; ++u)
                            twiddlePair(e * (block * width + i * columns + 4 * g + u), period, sine, s, w[u], w[4 + u]);
            count *= radix;
        }
    }
    spec->workBytes = std::max(spec->workBytes, int32_t(8 * (int64_t(1) << blockOrderOf(m))));
    return end + 8 * (int64_t(1) << m);
}

// The permutation table and all level tables of complex order m above the single-table limit,
// the level tables from area; answers where the split table starts. The set-up scratch is the
// scalar variant's only.
char* buildLargeOrderTables(vorn::sig::RealFftSpec* spec, int32_t m, const float* sine, int32_t s, char* area,
                            char*)
{
    char* perm = reinterpret_cast<char*>(spec->permTable);
    if (m >= kBlockedPermOrder)
        buildBlockedPermTable(m, 6, perm);
    else
        buildBlockBitReversalTable(m, perm);
    char* end = buildPassTable(spec, m, sine, s, 0, area);
    if (m >= kBlockedPermOrder && spec->workBytes < 65536)
        spec->workBytes = 65536;
    return end;
}

#else
// The outer order x of a four-step level of complex order m (11 ... 30): 2^x rows of 2^(m - x)
// points; 0 for 2^11 and 2^12 points, which run as 1024-point blocks and combining passes.
int32_t outerLevelOf(int32_t m)
{
    constexpr int32_t outer[20] = {0, 0, 5, 6, 7, 8, 8, 8, 10, 10, 10, 10, 8, 8, 10, 10, 10, 10, 10, 10};
    return outer[m - 11];
}

constexpr int32_t kBlockOrder = 10;

// The radix-4 twiddle table of 2^a points: for l = 0 ... 2^a / 4 the three pairs (cos, -sin) of
// w^l, w^2l and w^3l, w = exp(-2 pi i / 2^a).
char* buildRadix4Table(int32_t a, const float* sine, int32_t s, char* out)
{
    auto* w = reinterpret_cast<float*>(out);
    const int64_t e = int64_t(1) << a, quarter = e / 4;
    for (int64_t l = 0; l <= quarter; ++l, w += 6)
        for (int64_t q = 1; q <= 3; ++q)
            twiddlePair(q * l, e, sine, s, w[2 * q - 2], w[2 * q - 1]);
    return align32(out + 24 * (quarter + 1));
}

// The bytes the block-and-combine form of 2^c points reserves: the combining list and the
// allowance of a 1024-point radix-4 table.
int64_t blockCombineBytes(int32_t c)
{
    return align32(8 * ((int64_t(1) << c) / 4)) + align32(8 * 1024 + 8);
}

// The spec, set-up and work bytes of the levels of complex order m (11 ... 26). Each level counts
// its own scratch rows although the levels use the same scratch one after the other.
LevelSizes levelSizesOf(int32_t m, int32_t depth)
{
    const int32_t x = outerLevelOf(m);
    LevelSizes sizes;
    if (x == 0) {
        sizes.spec = blockCombineBytes(m);
        return sizes;
    }
    const int32_t r = m - x;
    const int64_t outer = int64_t(1) << x;
    LevelSizes inner;
    if (r <= kSingleTableLimit)
        inner.spec = align32(8 * (int64_t(1) << r) + 8);
    else
        inner = levelSizesOf(r, depth + 1);
    sizes.spec = inner.spec + 8 * (int64_t(1) << m) + align32(8 * outer + 8);
    sizes.setUp = inner.setUp + align32(outer + 4) + 32 * outer;
    sizes.work = std::max(inner.work, 32 * outer);
    return sizes;
}

// The 1024-point radix-4 table and the combining list of 2^c points (w^i, i < 2^c / 4) at area.
char* buildBlockCombineTables(vorn::sig::RealFftSpec* spec, int32_t c, const float* sine, int32_t s, char* area)
{
    spec->twiddleTable = reinterpret_cast<float*>(area);
    char* list = buildRadix4Table(kBlockOrder, sine, s, area);
    spec->blockCombineTable = reinterpret_cast<float*>(list);
    auto* w = reinterpret_cast<float*>(list);
    const int64_t e = int64_t(1) << c;
    for (int64_t i = 0; i < e / 4; ++i)
        twiddlePair(i, e, sine, s, w[2 * i], w[2 * i + 1]);
    return align32(list + 2 * e);
}

// The tables of a level of complex order m at depth: the inner tables first, then the radix-4
// table of the 2^x-point column transforms (factorTables) and the factors between rows and
// columns (passTables): for column groups g, rows l and the four columns 4g + j,
// w^((4g + j) rev(l)), w = exp(-2 pi i / 2^m). The rows are formed in the scratch, bit-reversed
// there and written out interleaved.
char* buildPassTable(vorn::sig::RealFftSpec* spec, int32_t m, const float* sine, int32_t s, int32_t depth,
                     char* area, char* scratch)
{
    const int32_t x = outerLevelOf(m), r = m - x;
    const int64_t outer = int64_t(1) << x, columns = int64_t(1) << r;
    char* end = nullptr;
    if (r <= kSingleTableLimit) {
        spec->twiddleTable = reinterpret_cast<float*>(area);
        end = buildRadix4Table(r, sine, s, area);
    } else if (outerLevelOf(r) == 0) {
        end = buildBlockCombineTables(spec, r, sine, s, area);
    } else {
        end = buildPassTable(spec, r, sine, s, depth + 1, area, scratch);
    }
    spec->factorTables[depth] = reinterpret_cast<float*>(end);
    char* factors = buildRadix4Table(x, sine, s, end);
    spec->passTables[depth] = reinterpret_cast<float*>(factors);
    auto* rows = reinterpret_cast<float*>(scratch);
    const auto* list = reinterpret_cast<const int32_t*>(scratch + 32 * outer);
    buildSwapList(x, scratch + 32 * outer);
    const int64_t e = int64_t(1) << m;
    auto* w = reinterpret_cast<float*>(factors);
    for (int64_t g = 0; g < columns / 4; ++g) {
        for (int64_t j = 0; j < 4; ++j) {
            float* row = rows + 2 * outer * j;
            for (int64_t l = 0; l < outer; ++l)
                twiddlePair((4 * g + j) * l, e, sine, s, row[2 * l], row[2 * l + 1]);
            kBitReversals.swapInPlace64(row, outer, list);
        }
        for (int64_t l = 0; l < outer; ++l)
            for (int64_t j = 0; j < 4; ++j, w += 2) {
                w[0] = rows[2 * outer * j + 2 * l];
                w[1] = rows[2 * outer * j + 2 * l + 1];
            }
    }
    spec->workBytes = std::max(spec->workBytes, int32_t(32 * outer));
    return factors + 8 * e;
}

// The swap list of complex order m (11 ... 26) and its level tables from area; answers where the
// split table starts. scratch holds the rows of the factor tables.
char* buildLargeOrderTables(vorn::sig::RealFftSpec* spec, int32_t m, const float* sine, int32_t s, char* area,
                            char* scratch)
{
    buildSwapList(m, reinterpret_cast<char*>(spec->permTable));
    if (outerLevelOf(m) == 0)
        return buildBlockCombineTables(spec, m, sine, s, area);
    return buildPassTable(spec, m, sine, s, 0, area, scratch);
}

#endif

} // namespace
