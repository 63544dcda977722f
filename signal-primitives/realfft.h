// The forward real transform of the signal primitives, compiled into every variant unit: the
// specification sizes and set-up, the routing by order, the complex transforms of the half
// length (a radix-4 first pass from bit-reversed offsets into SplitQuad or SplitOctet blocks,
// then radix-4 and radix-8 passes in place; the scalar variant runs its own core instead), the
// real-spectrum split and the scaling. Internal to the unit that includes it; the unit defines
// VORN_SIG_VECTOR first (0: one value per step, 1: vectors of the unit's width).
#pragma once

#include "bitreversal.h"
#include "fftbuilders.h"
#include "fftbutterflies.h"
#include "fftspec.h"
#include "floathelpers.h"
#include "iirsetup.h"
#include "signalmemory.h"
#include "sigstatus.h"
#include "variantroutines.h"
#include "smallfft.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

using namespace vorn::sig;

// 2^order must stay below 2^28; orders 28 to 30 pass the first range test and are refused after.
constexpr int64_t kLargestFftLength = 268435455;

bool isScalingFlag(int32_t flag)
{
    return flag == 1 || flag == 2 || flag == 4 || flag == 8;
}

bool isAcceptedOrder(int32_t order)
{
    return order >= 0 && order <= 30 && (int64_t(1) << order) <= kLargestFftLength;
}

struct SpecSizes
{
    int64_t spec = 0, setUp = 0, work = 0;
};

SpecSizes specSizesOf(int32_t order)
{
    const int64_t n = int64_t(1) << order, m = n / 2;
    SpecSizes sizes;
    if (order <= kSmallOrderLimit) {
        sizes.spec = 168;
    } else if (order <= 6) {
        sizes.spec = 192 + 2 * align32(2 * n);
    } else {
        sizes.setUp = order <= 10 ? 0 : align32(n + 4) + 32;
        if (order - 1 <= kSingleTableLimit) {
            sizes.spec = 192 + align32(m + 4) + align32(8 * m + 8) + 2 * align32(2 * n);
            sizes.work = VORN_SIG_VECTOR ? align32(8 * m) + 32 : 0;
        } else {
            const LevelSizes levels = levelSizesOf(order - 1, 0);
            sizes.spec = 192 + align32(m + 4) + levels.spec + 2 * align32(2 * n);
            sizes.setUp += levels.setUp;
            sizes.work = levels.work > 0 ? levels.work + 32 : 0;
        }
    }
    return sizes;
}

SignalStatus unitFftSpecSize(int32_t order, int32_t flag, int32_t hint, int32_t* specSize, int32_t* setUpSize,
                             int32_t* workSize)
{
    (void)hint;
    if (order < 0 || order > 30)
        return statusBadTransformOrder;
    if (!specSize || !setUpSize || !workSize)
        return statusNullPointer;
    if (!isScalingFlag(flag))
        return statusBadScaling;
    if (!isAcceptedOrder(order))
        return statusBadTransformOrder;
    const SpecSizes sizes = specSizesOf(order);
    *specSize = int32_t(sizes.spec);
    *setUpSize = int32_t(sizes.setUp);
    *workSize = int32_t(sizes.work);
    return statusOk;
}

// Clears n bytes at p; the set-up's header clear.
SignalStatus zeroBytesChecked(void* p, int32_t n)
{
    return clearItemsChecked(static_cast<unsigned char*>(p), n);
}

SignalStatus unitFftSpecSetUp(RealFftSpec** place, int32_t order, int32_t flag, int32_t hint, void* block,
                              void* setUpBuffer)
{
    if (!place)
        return statusNullPointer;
    if (!isAcceptedOrder(order))
        return statusBadTransformOrder;
    if (!block)
        return statusNullPointer;
    char* at = align32(static_cast<char*>(block));
    auto* spec = reinterpret_cast<RealFftSpec*>(at);
    zeroBytesChecked(spec, kRealFftHeaderBytes);
    spec->order = order;
    spec->hint = hint;
    if (!isScalingFlag(flag))
        return statusBadScaling;
    // A record without its tables must not look valid: the kind is set once they can be built.
    if (order >= 11 && !setUpBuffer)
        return statusNullPointer;
    spec->kind = kRealFftSpecKind;
    spec->scaleForward = flag == 1 || flag == 4 ? 1 : 0;
    spec->scaleInverse = flag == 2 || flag == 4 ? 1 : 0;
    const int64_t n = int64_t(1) << order;
    spec->scaleFactor = flag == 1 || flag == 2 ? 1.0f / float(n) : flag == 4 ? float(1.0 / std::sqrt(double(n))) : 0.0f;
    if (order > kSmallOrderLimit) {
        const float* sine = vorn::sig::kQuarterSineTable10;
        int32_t s = vorn::sig::kQuarterSineOrder10;
        char* scratch = nullptr;
        if (order >= 11) {
            char* table = align32(static_cast<char*>(setUpBuffer));
            scratch = buildQuarterSineTable(order, table);
            sine = reinterpret_cast<const float*>(table);
            s = order;
        }
        const int32_t m = order - 1;
        char* split = at + 160;
        if (order >= 7) {
            char* perm = at + kRealFftHeaderBytes;
            spec->permTable = reinterpret_cast<int32_t*>(perm);
            if (m <= kSingleTableLimit) {
#if VORN_SIG_VECTOR
                char* twiddles = buildBlockBitReversalTable(m, perm);
                spec->twiddleTable = reinterpret_cast<float*>(twiddles);
                split = buildKernelTwiddleTable(m, sine, s, twiddles);
                spec->workBytes = int32_t(align32(8 * (n / 2)));
#else
                char* twiddles = buildSwapList(m, perm);
                spec->twiddleTable = reinterpret_cast<float*>(twiddles);
                split = buildRadix4Table(m, sine, s, twiddles);
#endif
            } else {
                split = buildLargeOrderTables(spec, m, sine, s, align32(perm + align32(n / 2 + 4)), scratch);
            }
        }
        spec->splitTable = reinterpret_cast<float*>(split);
        char* unsplit = buildSplitTable(order, sine, s, split);
        spec->unsplitTable = reinterpret_cast<float*>(unsplit);
        buildUnsplitTable(order, sine, s, unsplit);
    }
    *place = spec;
    return statusOk;
}

// The points a first pass reads: interleaved values, or a real and an imaginary array. four()
// gives the points i ... i + 3 in the lanes, crossed() the points i, i + 2, i + 1, i + 3.
struct InterleavedSource
{
    const float* p;

    [[gnu::always_inline]] Cx<float> point(int64_t i) const { return {p[2 * i], p[2 * i + 1]}; }
#if VORN_SIG_VECTOR
    [[gnu::always_inline]] Cx<Vec4> four(int64_t i) const
    {
        const Vec4 low = loadV<Vec4>(p + 2 * i), high = loadV<Vec4>(p + 2 * i + 4);
        return {__builtin_shufflevector(low, high, 0, 2, 4, 6), __builtin_shufflevector(low, high, 1, 3, 5, 7)};
    }
    [[gnu::always_inline]] Cx<Vec4> crossed(int64_t i) const
    {
        const Vec4 low = loadV<Vec4>(p + 2 * i), high = loadV<Vec4>(p + 2 * i + 4);
        return {__builtin_shufflevector(low, high, 0, 4, 2, 6), __builtin_shufflevector(low, high, 1, 5, 3, 7)};
    }
#endif
};

struct SplitSource
{
    const float* re;
    const float* im;

    [[gnu::always_inline]] Cx<float> point(int64_t i) const { return {re[i], im[i]}; }
#if VORN_SIG_VECTOR
    [[gnu::always_inline]] Cx<Vec4> four(int64_t i) const { return {loadV<Vec4>(re + i), loadV<Vec4>(im + i)}; }
    [[gnu::always_inline]] Cx<Vec4> crossed(int64_t i) const
    {
        const Vec4 r = loadV<Vec4>(re + i), m = loadV<Vec4>(im + i);
        return {__builtin_shufflevector(r, r, 0, 2, 1, 3), __builtin_shufflevector(m, m, 0, 2, 1, 3)};
    }
#endif
};

// Where the points of a work area live: SplitQuad blocks of four real parts then four imaginary
// parts, or SplitOctet blocks of eight and eight. Vector loads stay inside one block.
struct QuadBlocks
{
    static constexpr int64_t kBlock = 4;
    float* base;

    float* reAt(int64_t k) const { return base + 8 * (k >> 2) + (k & 3); }
    float* imAt(int64_t k) const { return reAt(k) + 4; }
};

struct OctetBlocks
{
    static constexpr int64_t kBlock = 8;
    float* base;

    float* reAt(int64_t k) const { return base + 16 * (k >> 3) + (k & 7); }
    float* imAt(int64_t k) const { return reAt(k) + 8; }
};

// The real parts of the `lanes` points from k (a multiple of lanes) in the layout; a vector as
// wide as the layout's blocks starts a block, so the address is plain.
template <int64_t Lanes, class Layout>
[[gnu::always_inline]] inline float* lanesAt(Layout layout, int64_t k)
{
    if constexpr (Lanes == Layout::kBlock)
        return layout.base + 2 * k;
    else
        return layout.reAt(k);
}

// The work area of the complex kernels between their passes: SplitOctets where the passes run
// eight lanes, else SplitQuads. A vector unit's destination serves as the work area when it is
// aligned to its blocks and is not the source: each butterfly of the final pass writes exactly
// the bytes it has read, in every layout.
#if VORN_SIG_VECTOR && defined(__AVX__)
using WorkBlocks = OctetBlocks;
constexpr uintptr_t kWorkAlignment = 32;
#else
using WorkBlocks = QuadBlocks;
constexpr uintptr_t kWorkAlignment = 16;
#endif

bool servesAsWork(const float* area)
{
    return VORN_SIG_VECTOR && reinterpret_cast<uintptr_t>(area) % kWorkAlignment == 0;
}

// The first pass: M / R transforms of R points from the bit-reversed offsets of the source
// (entries of the block bit-reversal table, twice the point index) into the work layout, in the
// order the later passes read.
template <bool Inverse, int R, class Source, class Layout>
void firstPass(Source src, Layout out, int64_t count, const int32_t* perm)
{
    const int64_t groups = count / R;
    for (int64_t t = 0; t < groups; ++t) {
        const int64_t from = perm[t] / 2;
        Cx<float> u[R], y[R];
#pragma GCC unroll 8
        for (int j = 0; j < R; ++j)
            u[j] = src.point(from + j * groups);
        dftOf<Inverse, R>(u, y);
#pragma GCC unroll 8
        for (int q = 0; q < R; ++q) {
            *out.reAt(R * t + q) = y[q].re;
            *out.imAt(R * t + q) = y[q].im;
        }
    }
}

// The inverse reads the forward tables conjugated.
template <bool Inverse, class V>
[[gnu::always_inline]] inline V twiddleIm(V wi)
{
    if constexpr (Inverse)
        return -wi;
    else
        return wi;
}

#if VORN_SIG_VECTOR
// The first pass four groups at a time: groups t' + s G / 4 (s = 0 ... 3, G groups) start at the
// four neighbouring offsets 4 rev(t') + (0, 2, 1, 3), so one load of four complex values feeds
// the four lanes, and each lane's R results are contiguous after a transpose. Needs G >= 4.
template <bool Inverse, int R, class Source, class Layout>
void firstPassVector(Source src, Layout out, int64_t count, const int32_t* perm)
{
    const int64_t groups = count / R;
    const int64_t quarter = count / 4;
    for (int64_t t = 0; t < groups / 4; ++t) {
        const int64_t from = perm[t] / 2;
        Cx<Vec4> u[R], y[R];
        // Unrolled, so that u and y stay in registers.
#pragma GCC unroll 8
        for (int j = 0; j < R; ++j)
            u[j] = src.crossed(from + j * groups);
        dftOf<Inverse, R>(u, y);
#pragma GCC unroll 2
        for (int q0 = 0; q0 < R; q0 += 4) {
            Vec4 r0 = y[q0].re, r1 = y[q0 + 1].re, r2 = y[q0 + 2].re, r3 = y[q0 + 3].re;
            Vec4 i0 = y[q0].im, i1 = y[q0 + 1].im, i2 = y[q0 + 2].im, i3 = y[q0 + 3].im;
            transpose4(r0, r1, r2, r3);
            transpose4(i0, i1, i2, i3);
            const int64_t at = R * t + q0;
            storeV(out.reAt(at), r0);
            storeV(out.reAt(at + quarter), r1);
            storeV(out.reAt(at + 2 * quarter), r2);
            storeV(out.reAt(at + 3 * quarter), r3);
            storeV(out.imAt(at), i0);
            storeV(out.imAt(at + quarter), i1);
            storeV(out.imAt(at + 2 * quarter), i2);
            storeV(out.imAt(at + 3 * quarter), i3);
        }
    }
}
#endif

// One radix-R (2, 4 or 8) decimation-in-time pass of span g over count points from `in` to `out`
// (which may be in). The leg at offset b g of a group holds the input of index rev(b) (the bits
// of b reversed), which the twiddle w^(rev(b) k) belongs to; the twiddles come in records of
// `record` positions. The final pass writes to dst instead, interleaved or as SplitQuads.
enum class PassOutput
{
    work,
    interleaved,
    quads,
    split,
};

// Where the final pass writes: one interleaved or SplitQuad array, or a real and an imaginary one.
struct PassTarget
{
    float* first;
    float* second;
};

// Stores V values of the points k ... at their SplitQuad places.
template <class V>
[[gnu::always_inline]] inline void storeQuadLanes(float* dst, int64_t k, V re, V im)
{
    const QuadBlocks out{dst};
    if constexpr (sizeof(V) == sizeof(float)) {
        *out.reAt(k) = re;
        *out.imAt(k) = im;
    }
#if VORN_SIG_VECTOR
    else if constexpr (sizeof(V) == 16) {
        storeV(out.reAt(k), re);
        storeV(out.imAt(k), im);
    }
#if defined(__AVX__)
    else {
        storeV(out.reAt(k), __builtin_shufflevector(re, re, 0, 1, 2, 3));
        storeV(out.imAt(k), __builtin_shufflevector(im, im, 0, 1, 2, 3));
        storeV(out.reAt(k + 4), __builtin_shufflevector(re, re, 4, 5, 6, 7));
        storeV(out.imAt(k + 4), __builtin_shufflevector(im, im, 4, 5, 6, 7));
    }
#endif
#endif
}

template <bool Inverse, int R, class V, PassOutput Output, class Layout>
void radixPass(Layout in, Layout out, int64_t count, int64_t g, const float* w, int64_t record, PassTarget dst)
{
    constexpr int64_t lanes = int64_t(sizeof(V) / sizeof(float));
    constexpr int32_t reversed8[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    constexpr int32_t shift = R == 2 ? 2 : R == 4 ? 1 : 0;
    for (int64_t base = 0; base < count; base += R * g) {
        for (int64_t j = 0; j < g; j += lanes) {
            const float* f = w + (j / record) * 2 * (R - 1) * record + j % record;
            const int64_t k = base + j;
            Cx<V> u[R], y[R];
            const float* first = lanesAt<lanes>(in, k);
            u[0] = {loadV<V>(first), loadV<V>(first + Layout::kBlock)};
#pragma GCC unroll 8
            for (int32_t block = 1; block < R; ++block) {
                const int32_t residue = reversed8[block] >> shift;
                const float* leg = lanesAt<lanes>(in, k + block * g);
                const Cx<V> x = {loadV<V>(leg), loadV<V>(leg + Layout::kBlock)};
                const float* factor = f + 2 * (residue - 1) * record;
                u[residue] = times(x, loadV<V>(factor), twiddleIm<Inverse>(loadV<V>(factor + record)));
            }
            dftOf<Inverse, R>(u, y);
#pragma GCC unroll 8
            for (int32_t q = 0; q < R; ++q) {
                if constexpr (Output == PassOutput::interleaved) {
                    storeInterleaved(dst.first + 2 * (k + q * g), y[q].re, y[q].im);
                } else if constexpr (Output == PassOutput::quads) {
                    storeQuadLanes(dst.first, k + q * g, y[q].re, y[q].im);
                } else if constexpr (Output == PassOutput::split) {
                    storeV(dst.first + k + q * g, y[q].re);
                    storeV(dst.second + k + q * g, y[q].im);
                } else {
                    float* to = lanesAt<lanes>(out, k + q * g);
                    storeV(to, y[q].re);
                    storeV(to + Layout::kBlock, y[q].im);
                }
            }
        }
    }
}

// The first pass on data already in bit-reversed order: group t is the four consecutive values
// 4t ... 4t + 3, which hold its points 0, 2, 1, 3.
template <bool Inverse, class Source, class Layout>
void firstPassReversed(Source data, Layout out, int64_t count)
{
    int64_t t = 0;
#if VORN_SIG_VECTOR
    // Four groups at a time: a transpose turns their rows into the lanes of the four points.
    for (; 4 * t + 16 <= count; t += 4) {
        Cx<Vec4> u[4], y[4];
#pragma GCC unroll 4
        for (int32_t l = 0; l < 4; ++l)
            u[l] = data.four(4 * (t + l));
        transpose4(u[0].re, u[1].re, u[2].re, u[3].re);
        transpose4(u[0].im, u[1].im, u[2].im, u[3].im);
        const Cx<Vec4> points[4] = {u[0], u[2], u[1], u[3]};
        dft4<Inverse>(points, y);
        transpose4(y[0].re, y[1].re, y[2].re, y[3].re);
        transpose4(y[0].im, y[1].im, y[2].im, y[3].im);
#pragma GCC unroll 4
        for (int32_t l = 0; l < 4; ++l) {
            storeV(out.reAt(4 * (t + l)), y[l].re);
            storeV(out.imAt(4 * (t + l)), y[l].im);
        }
    }
#endif
    for (; 4 * t < count; ++t) {
        const Cx<float> points[4] = {data.point(4 * t), data.point(4 * t + 2), data.point(4 * t + 1),
                                     data.point(4 * t + 3)};
        Cx<float> y[4];
        dft4<Inverse>(points, y);
#pragma GCC unroll 4
        for (int32_t q = 0; q < 4; ++q) {
            *out.reAt(4 * t + q) = y[q].re;
            *out.imAt(4 * t + q) = y[q].im;
        }
    }
}

template <bool Inverse, int R, class Source, class Layout>
void runFirstPass(Source src, Layout out, int64_t count, const int32_t* perm)
{
#if VORN_SIG_VECTOR
    if (count / R >= 4) {
        firstPassVector<Inverse, R>(src, out, count, perm);
        return;
    }
#endif
    firstPass<Inverse, R>(src, out, count, perm);
}

template <bool Inverse, class V, PassOutput Output, class Layout>
void runPassOf(Layout area, int64_t count, int64_t g, int32_t radixLog, const float* w, int64_t record,
               PassTarget dst)
{
    if (radixLog == 2)
        radixPass<Inverse, 4, V, Output>(area, area, count, g, w, record, dst);
    else
        radixPass<Inverse, 8, V, Output>(area, area, count, g, w, record, dst);
}

template <bool Inverse, PassOutput Output, class Layout>
void runPass(Layout area, int64_t count, int64_t g, int32_t radixLog, const float* w, PassTarget dst)
{
    const int64_t record = recordLanes(g);
#if VORN_SIG_VECTOR
#if defined(__AVX__)
    if (g >= 8) {
        runPassOf<Inverse, Vec8, Output>(area, count, g, radixLog, w, record, dst);
        return;
    }
#endif
    runPassOf<Inverse, Vec4, Output>(area, count, g, radixLog, w, record, dst);
#else
    runPassOf<Inverse, float, Output>(area, count, g, radixLog, w, record, dst);
#endif
}

float* alignedWork(void* work)
{
    return reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(work) + 31) & ~uintptr_t(31));
}

// The passes after the first on the count values of the work area; the last, whose groups span
// the whole transform, writes the result to dst, interleaved, as SplitQuads or split.
template <bool Inverse, PassOutput Output = PassOutput::interleaved>
void runLaterPasses(WorkBlocks area, int64_t count, const float* twiddles, PassTarget dst)
{
    const float* w = twiddles;
    forEachPass(std::countr_zero(uint64_t(count)), [&](int64_t g, int32_t radixLog) {
        if ((g << radixLog) == count)
            runPass<Inverse, Output>(area, count, g, radixLog, w, dst);
        else
            runPass<Inverse, PassOutput::work>(area, count, g, radixLog, w, dst);
        w += 2 * ((1 << radixLog) - 1) * g;
    });
}

// The unscaled transform of n = 2^L interleaved complex values (L = 3, or 4 <= L <= 17) from src
// to dst (which may be src) through the work layout, with the kernel twiddle table and the block
// bit-reversal table built for n; n = 8 straight from the constants, reading neither table nor
// work area. The passes run in dst when it is aligned to the work blocks and is not src, else in
// the 32-byte aligned work area of 2n floats. Kernel: checks nothing.
template <bool Inverse>
void complexFftPermute(const float* src, float* dst, uint64_t n, const float* twiddles, const int32_t* perm,
                       float* work)
{
    if (n == 8) {
        Cx<float> x[8], y[8];
        for (int32_t i = 0; i < 8; ++i)
            x[i] = {src[2 * i], src[2 * i + 1]};
        directEight<Inverse>(x, y);
        for (int32_t i = 0; i < 8; ++i)
            storeInterleaved(dst + 2 * i, y[i].re, y[i].im);
        return;
    }
    const int64_t count = int64_t(n);
    const WorkBlocks area{dst != src && servesAsWork(dst) ? dst : work};
    runFirstPass<Inverse, 4>(InterleavedSource{src}, area, count, perm);
    runLaterPasses<Inverse>(area, count, twiddles, PassTarget{dst, nullptr});
}

// The unscaled transform of n = 2^L interleaved complex values (6 <= L <= 17) in bit-reversed
// order (data[i] = x[rev(i)]) into natural order in place, interleaved, through the work layout
// in data when it is aligned to the work blocks, else in the 32-byte aligned work area of 2n
// floats, with the kernel twiddle table built for n; the same values as complexFftPermute on
// the natural-order data. Kernel: checks nothing.
template <bool Inverse, PassOutput Output = PassOutput::interleaved>
void complexFftInPlace(float* data, uint64_t n, const float* twiddles, float* work)
{
    const int64_t count = int64_t(n);
    const WorkBlocks area{servesAsWork(data) ? data : work};
    firstPassReversed<Inverse>(InterleavedSource{data}, area, count);
    runLaterPasses<Inverse, Output>(area, count, twiddles, PassTarget{data, nullptr});
}

// interleaveOutput 1: interleaved values; any other: SplitQuad blocks in the same bytes.
template <bool Inverse>
void complexFftInPlaceTo(float* data, uint64_t n, const float* twiddles, void* work, int32_t interleaveOutput)
{
    if (interleaveOutput == 1)
        complexFftInPlace<Inverse, PassOutput::interleaved>(data, n, twiddles, alignedWork(work));
    else
        complexFftInPlace<Inverse, PassOutput::quads>(data, n, twiddles, alignedWork(work));
}

void complexFftInPlaceForward(float* data, uint64_t n, const float* twiddles, void* work, int32_t interleaveOutput)
{
    complexFftInPlaceTo<false>(data, n, twiddles, work, interleaveOutput);
}

void complexFftInPlaceInverse(float* data, uint64_t n, const float* twiddles, void* work, int32_t interleaveOutput)
{
    complexFftInPlaceTo<true>(data, n, twiddles, work, interleaveOutput);
}

void complexFftPermuteForward(const float* src, float* dst, uint64_t n, const float* twiddles, const int32_t* perm,
                              void* work)
{
    complexFftPermute<false>(src, dst, n, twiddles, perm, alignedWork(work));
}

void complexFftPermuteInverse(const float* src, float* dst, uint64_t n, const float* twiddles, const int32_t* perm,
                              void* work)
{
    complexFftPermute<true>(src, dst, n, twiddles, perm, alignedWork(work));
}

// The transforms of n = 2^L points held as a real and an imaginary array, with the tables of
// the interleaved kernels. The permuting ones read natural order from the sources (which may be
// the destinations) and take n = 8 directly; the in-place ones read bit-reversed order.
template <bool Inverse>
void splitComplexFftPermute(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, int32_t n,
                            const float* twiddles, const int32_t* perm, void* work)
{
    if (n == 8) {
        Cx<float> x[8], y[8];
        for (int32_t i = 0; i < 8; ++i)
            x[i] = {srcRe[i], srcIm[i]};
        directEight<Inverse>(x, y);
        for (int32_t i = 0; i < 8; ++i) {
            dstRe[i] = y[i].re;
            dstIm[i] = y[i].im;
        }
        return;
    }
    const WorkBlocks area{alignedWork(work)};
    runFirstPass<Inverse, 4>(SplitSource{srcRe, srcIm}, area, n, perm);
    runLaterPasses<Inverse, PassOutput::split>(area, n, twiddles, PassTarget{dstRe, dstIm});
}

void splitComplexFftPermuteForward(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, int32_t n,
                                   const float* twiddles, const int32_t* perm, void* work)
{
    splitComplexFftPermute<false>(srcRe, srcIm, dstRe, dstIm, n, twiddles, perm, work);
}

void splitComplexFftPermuteInverse(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, int32_t n,
                                   const float* twiddles, const int32_t* perm, void* work)
{
    splitComplexFftPermute<true>(srcRe, srcIm, dstRe, dstIm, n, twiddles, perm, work);
}

template <bool Inverse>
void splitComplexFftInPlace(float* re, float* im, uint64_t n, const float* twiddles, void* work)
{
    const int64_t count = int64_t(n);
    const WorkBlocks area{alignedWork(work)};
    firstPassReversed<Inverse>(SplitSource{re, im}, area, count);
    runLaterPasses<Inverse, PassOutput::split>(area, count, twiddles, PassTarget{re, im});
}

void splitComplexFftInPlaceForward(float* re, float* im, uint64_t n, const float* twiddles, void* work)
{
    splitComplexFftInPlace<false>(re, im, n, twiddles, work);
}

void splitComplexFftInPlaceInverse(float* re, float* im, uint64_t n, const float* twiddles, void* work)
{
    splitComplexFftInPlace<true>(re, im, n, twiddles, work);
}

// data times factor in place; a factor of 1 changes nothing, one of 0 leaves +0 everywhere.
SignalStatus scaleInPlace(float factor, float* data, int32_t count)
{
    if (!data)
        return statusNullPointer;
    if (count <= 0)
        return statusBadLength;
    if (factor == 1.0f)
        return statusOk;
    if (factor == 0.0f)
        return zeroFloats(data, count);
#if VORN_SIG_VECTOR
    scaleFloatsKernel(data, factor, data, count);
#else
    // The scalar variant's own loop, one value at a time from the first.
    for (int32_t i = 0; i < count; ++i)
        data[i] *= factor;
#endif
    return statusOk;
}

} // namespace

// The pass kernels of the blocked transforms run the radix passes above on SplitQuad blocks;
// the large-order driver runs them with the in-place kernel and the scaling. The scalar variant
// runs its own core instead.
#include "passkernels.h"
#include "decimatedfft.h"
#if VORN_SIG_VECTOR
#include "largefft.h"
#else
#include "basefft.h"
#endif

namespace {

// The large-order transform of the unit: the scalar core's or the level driver's.
constexpr auto largeForwardKernel()
{
#if VORN_SIG_VECTOR
    return complexFftLargeForward;
#else
    return cfftBaseLarge;
#endif
}

// The set-up's M = N / 2 complex values from src to dst, unscaled: the fixed-size kernels below
// 64 points, the table-driven ones from there; above the largest direct size (2^10 points in the
// scalar variant) the large-order transform, scaled as the record asks, as that core is. Kernel:
// checks nothing.
void unitComplexForward(const float* src, float* dst, const RealFftSpec* spec, void* work)
{
    const int32_t m = spec->order - 1;
    if (m <= 5)
        kSmallOrderKernels.complex[m](src, dst);
    else if (m > kSingleTableLimit)
        largeForwardKernel()(spec, src, dst, m, work);
    else
#if VORN_SIG_VECTOR
        complexFftPermuteForward(src, dst, uint64_t(1) << m, spec->twiddleTable, spec->permTable, work);
#else
        cfftBaseForward(spec, src, dst, m, work);
#endif
}

void unitComplexInverse(const float* src, float* dst, const RealFftSpec* spec, void* work)
{
    const int32_t m = spec->order - 1;
    if (m <= 5) {
        kSmallInverse[m](src, dst);
        return;
    }
    const int64_t count = int64_t(1) << m;
#if VORN_SIG_VECTOR
    if (m <= kSingleTableLimit) {
        complexFftPermuteInverse(src, dst, uint64_t(count), spec->twiddleTable, spec->permTable, work);
        return;
    }
#endif
    // The scalar core and the large-order transform run forward only: the inverse is the
    // conjugate of the forward transform of the conjugate.
    for (int64_t i = 0; i < count; ++i) {
        dst[2 * i] = src[2 * i];
        dst[2 * i + 1] = negated(src[2 * i + 1]);
    }
    unitComplexForward(dst, dst, spec, work);
    for (int64_t i = 0; i < count; ++i)
        dst[2 * i + 1] = negated(dst[2 * i + 1]);
}

// One step of the forward split on the bins k (a) and M - k (b) with the factors (c, s) of k:
// bin k becomes X_k, bin M - k becomes X_(M-k).
template <class V>
[[gnu::always_inline]] inline void splitBins(V ar, V ai, V br, V bi, V c, V s, V& xr, V& xi, V& yr, V& yi)
{
    const V sum = ai + bi, difference = ar - br;
    const V u = s * difference + c * sum, v = s * sum - c * difference;
    xr = br + u;
    xi = v - bi;
    yr = ar - u;
    yi = v - ai;
}

#if VORN_SIG_VECTOR
// Lane i of the four complex values at p: re[i], im[i].
[[gnu::always_inline]] inline void loadQuad(const float* p, Vec4& re, Vec4& im)
{
    const Vec4 low = loadV<Vec4>(p), high = loadV<Vec4>(p + 4);
    re = __builtin_shufflevector(low, high, 0, 2, 4, 6);
    im = __builtin_shufflevector(low, high, 1, 3, 5, 7);
}

// The forward split of a half-length spectrum of M complex values in place (M a multiple of 8):
// slots 1 ... M - 1 from Z_k to X_k; slot 0, which holds the folded X_0 and X_(N/2), stays.
// Four bins from each end per step; the middle bin, reached by both ends of the last step,
// gets conj Z_(M/2) from its zero factors.
void realSplitForward(float* spectrum, int64_t count, const float* table)
{
    for (int64_t k = 1; k <= count / 2; k += 4, table += 8) {
        Vec4 ar, ai, br, bi;
        loadQuad(spectrum + 2 * k, ar, ai);
        loadQuad(spectrum + 2 * (count - k - 3), br, bi);
        Vec4 xr, xi, yr, yi;
        splitBins(ar, ai, reverseLanes(br), reverseLanes(bi), loadV<Vec4>(table), loadV<Vec4>(table + 4), xr, xi, yr,
                  yi);
        storeInterleaved(spectrum + 2 * k, xr, xi);
        storeInterleaved(spectrum + 2 * (count - k - 3), reverseLanes(yr), reverseLanes(yi));
    }
}

// The factor pair of bin k (1 ... M / 2 - 1) in the split tables' groups of four.
[[gnu::always_inline]] inline void splitFactorsOf(const float* table, int64_t k, float& first, float& second)
{
    const float* group = table + 8 * ((k - 1) / 4) + (k - 1) % 4;
    first = group[0];
    second = group[4];
}
#else
// The forward split of a half-length spectrum of M complex values in place, one bin at a time
// with the split table's pairs: slots 1 ... M - 1 from Z_k to X_k; slot 0, which holds the
// folded X_0 and X_(N/2), stays; the middle bin is conjugated.
void realSplitForward(float* spectrum, int64_t count, const float* table)
{
    for (int64_t k = 1; k < count / 2; ++k) {
        float* a = spectrum + 2 * k;
        float* b = spectrum + 2 * (count - k);
        splitBins(a[0], a[1], b[0], b[1], table[2 * k], table[2 * k + 1], a[0], a[1], b[0], b[1]);
    }
    if (count >= 2)
        spectrum[count + 1] = negated(spectrum[count + 1]);
}

// The factor pair of bin k in the split tables' pairs.
[[gnu::always_inline]] inline void splitFactorsOf(const float* table, int64_t k, float& first, float& second)
{
    first = table[2 * k];
    second = table[2 * k + 1];
}
#endif

// The inverse split from the packed spectrum src to dst (distinct): dst slots 1 ... M - 1 receive
// twice the half-length spectrum; slot 0 is left to the caller.
void realSplitInverse(const float* src, float* dst, int64_t count, const float* table)
{
    const int64_t middle = count / 2;
    dst[2 * middle] = src[2 * middle] * 2.0f;
    dst[2 * middle + 1] = src[2 * middle + 1] * -2.0f;
    for (int64_t k = 1; k < middle; ++k) {
        float c = 0.0f, minusSin = 0.0f;
        splitFactorsOf(table, k, c, minusSin);
        const float ar = src[2 * k], ai = src[2 * k + 1];
        const float br = src[2 * (count - k)], bi = src[2 * (count - k) + 1];
        const float sr = ar + br, si = ai - bi, dr = ar - br, di = ai + bi;
        const float q = minusSin * dr - c * di, p = minusSin * di + c * dr;
        dst[2 * k] = sr + q;
        dst[2 * k + 1] = si + p;
        dst[2 * (count - k)] = sr - q;
        dst[2 * (count - k) + 1] = p - si;
    }
}

// The record's half-length transform of 64 points and more from src into dst (which may be
// src), scaled as the record asks. Kernel: checks nothing.
void halfLengthForward(const RealFftSpec* spec, const float* src, float* dst, int32_t m, void* work)
{
    const int64_t count = int64_t(1) << m;
#if VORN_SIG_VECTOR
    if (m > kSingleTableLimit) {
        complexFftLargeForward(spec, src, dst, m, work);
        return;
    }
    if (m == kSingleTableLimit) {
        // The largest direct size: bit reversal first, in place or into the destination, then
        // the in-place kernel.
        if (src == dst)
            kBitReversals.blockInPlace64(dst, count, spec->permTable);
        else
            kBitReversals.blockCopy64(src, dst, count, spec->permTable);
        complexFftInPlaceForward(dst, uint64_t(count), spec->twiddleTable, work, 1);
    } else {
        // The kernel reads the whole source into the work area first, so src may be dst.
        complexFftPermuteForward(src, dst, uint64_t(count), spec->twiddleTable, spec->permTable, work);
    }
#else
    if (m > kSingleTableLimit) {
        cfftBaseLarge(spec, src, dst, m, work);
        return;
    }
    cfftBaseForward(spec, src, dst, m, work);
#endif
    if (spec->scaleForward == 1)
        scaleInPlace(spec->scaleFactor, dst, int32_t(2 * count));
}

SignalStatus unitFftForwardReal(const float* src, float* dst, RealFftSpec* spec, void* work)
{
    if (!spec)
        return statusNullPointer;
    if (spec->kind != kRealFftSpecKind)
        return statusWrongKind;
    if (!src || !dst)
        return statusNullPointer;
    const int32_t order = spec->order;
    const bool scaled = spec->scaleForward == 1;
    if (order <= kSmallOrderLimit) {
        if (scaled)
            kSmallOrderKernels.realScaled[order](src, dst, spec->scaleFactor);
        else
            kSmallOrderKernels.real[order](src, dst);
        return statusOk;
    }
    void* owned = nullptr;
    if (spec->workBytes > 0 && !work) {
        owned = signalAlloc(spec->workBytes);
        if (!owned)
            return statusOutOfMemory;
        work = owned;
    }
    const int32_t m = order - 1;
    const int64_t count = int64_t(1) << m;
    if (order <= 6) {
        if (scaled)
            kSmallOrderKernels.complexScaled[m](src, dst, spec->scaleFactor);
        else
            kSmallOrderKernels.complex[m](src, dst);
    } else {
        halfLengthForward(spec, src, dst, m, work);
    }
    const float re0 = dst[0], im0 = dst[1];
    dst[0] = re0 + im0;
    dst[1] = re0 - im0;
    realSplitForward(dst, count, spec->splitTable);
    signalFree(owned);
    return statusOk;
}

// The radix-4 twiddle tables are the scalar variant's alone.
constexpr auto radix4TableBuilder()
{
#if VORN_SIG_VECTOR
    return static_cast<char* (*)(int32_t, const float*, int32_t, char*)>(nullptr);
#else
    return buildRadix4Table;
#endif
}

// The kernels, splits and builders of the unit, reached for tests and benchmarks.
constexpr vorn::sig::TransformKernelTable transformKernels()
{
    return {unitComplexForward,      unitComplexInverse,     complexFftPermuteForward, complexFftPermuteInverse,
            complexFftInPlaceForward, complexFftInPlaceInverse, largeForwardKernel(), splitComplexFftPermuteForward,
            splitComplexFftPermuteInverse, splitComplexFftInPlaceForward, splitComplexFftInPlaceInverse,
            realSplitForward,        realSplitInverse,       scaleInPlace,             &kSmallOrderKernels,
            buildQuarterSineTable,   buildSplitTable,        buildUnsplitTable,        buildSwapList,
            buildBlockBitReversalTable, buildKernelTwiddleTable, radix4TableBuilder(), copyDoublesChecked,
            zeroDoublesChecked,
            zeroFloats,              zeroBytesChecked,       copyChecked,              radix2Pass,
            radix4Pass,              radix8Pass,             radix2PassInverse,        radix4PassInverse,
            radix8PassInverse,       gatherRows,             scatterRows,              gatherRowsSplit,
            scatterRowsSplit,        multiplyByConstant,     combineBlocks,            complexFftDecimated8Forward,
            complexFftDecimated8Inverse, splitComplexFftDecimated8Forward, splitComplexFftDecimated8Inverse,
            complexFftRadix8CombineForward, complexFftRadix8CombineInverse, splitComplexFftRadix8CombineForward,
            splitComplexFftRadix8CombineInverse};
}

} // namespace
