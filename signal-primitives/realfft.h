// The real forward transform of the signal primitives, compiled into every variant unit: the
// specification sizes, its set-up with all tables, the complex transforms of the half length
// (a first pass from bit-reversed offsets into split arrays, then radix-8 and radix-4 passes in
// place) and the real split into the packed spectrum. Internal to the unit that includes it; the unit
// defines VORN_SIG_VECTOR first (0: one value per step, 1: vectors of the unit's width).
#pragma once

#include "fftbutterflies.h"
#include "fftspec.h"
#include "signalmemory.h"
#include "sigstatus.h"
#include "smallfft.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

using namespace vorn::sig;

constexpr int32_t kMaxFftOrder = 27;
constexpr int32_t kSpecHeader = 64;
static_assert(sizeof(FftSpec) <= size_t(kSpecHeader), "the header outgrew its room");

#if !VORN_SIG_VECTOR
constexpr int32_t kLanes = 1;
#elif defined(__AVX__)
constexpr int32_t kLanes = 8;
#else
constexpr int32_t kLanes = 4;
#endif

bool isScalingFlag(int32_t flag)
{
    return flag == 1 || flag == 2 || flag == 4 || flag == 8;
}

int64_t align32(int64_t bytes)
{
    return (bytes + 31) & ~int64_t(31);
}

// The pass plan of the half-length order m >= 2: a first pass of radix 8 (of radix 4 for m = 2
// and 4), radix-8 passes, then the radix-4 passes that make up the bits left, so that every pass
// after the first has a span of 8 or more and fills the widest vectors. Above 4096 points the
// two widest radix-8 passes become three radix-4 ones (sixteen streams that far apart collide in
// the caches).
int32_t firstRadixLog(int32_t m)
{
    return m == 2 || m == 4 ? 2 : 3;
}

// Calls pass(g, radixLog) for the passes after the first, in order; g is the pass's span.
template <class Pass>
void forEachPass(int32_t m, Pass pass)
{
    const int32_t left = m - firstRadixLog(m);
    int32_t fours = (3 - left % 3) % 3;
    int32_t eights = (left - 2 * fours) / 3;
    if (m > 12 && eights >= 2) {
        eights -= 2;
        fours += 3;
    }
    int64_t g = int64_t(1) << firstRadixLog(m);
    for (int32_t i = 0; i < eights; ++i, g *= 8)
        pass(g, 3);
    for (int32_t i = 0; i < fours; ++i, g *= 4)
        pass(g, 2);
}

// The layout of a specification's tables for the half-length order m >= 2.
struct FftLayout
{
    int32_t firstRadixLog = 0; // 2 or 3
    int64_t permCount = 0;
    int64_t twiddleFloats = 0;
    int64_t splitCount = 0;
};

// Vector width of the pass of span g.
int64_t passLanes(int64_t g)
{
    // Spans are at least 4; only the eight-wide unit meets a narrower one, at m = 4.
    return g >= kLanes ? kLanes : 4;
}

FftLayout layoutFor(int32_t m)
{
    FftLayout layout;
    const int64_t count = int64_t(1) << m;
    layout.firstRadixLog = firstRadixLog(m);
    layout.permCount = count >> layout.firstRadixLog;
    // radix - 1 twiddles of two floats per position.
    forEachPass(m, [&](int64_t g, int32_t radixLog) { layout.twiddleFloats += 2 * ((1 << radixLog) - 1) * g; });
    // Whole vectors from k = 1 up past M / 2, and the same for a scalar tail.
    layout.splitCount = ((count / 2 + 2 * kLanes) / kLanes) * kLanes;
    return layout;
}

int64_t specBytes(int32_t order)
{
    if (order < 3)
        return kSpecHeader + 32;
    const FftLayout layout = layoutFor(order - 1);
    return kSpecHeader + align32(layout.permCount * 4) + align32(layout.twiddleFloats * 4) +
           align32(layout.splitCount * 8) + 32;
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
    if (order > kMaxFftOrder)
        return statusBadTransformOrder;
    const int64_t spec = specBytes(order);
    const int64_t work = order >= 3 ? (int64_t(1) << order) * int64_t(sizeof(float)) : 0;
    if (spec > INT32_MAX - 64 || work > INT32_MAX - 64)
        return statusOutOfMemory;
    *specSize = int32_t(spec);
    *setUpSize = 0;
    *workSize = work > 0 ? int32_t(work + 32) : 0;
    return statusOk;
}

// cos and sin of 2 pi j / length in double, exact at the quarter points.
void unitRoot(int64_t j, int64_t length, double& c, double& s)
{
    j %= length;
    if (j == 0) {
        c = 1.0;
        s = 0.0;
    } else if (4 * j == length) {
        c = 0.0;
        s = 1.0;
    } else if (2 * j == length) {
        c = -1.0;
        s = 0.0;
    } else if (4 * j == 3 * length) {
        c = 0.0;
        s = -1.0;
    } else {
        const double angle = 2.0 * 3.14159265358979323846 * double(j) / double(length);
        c = std::cos(angle);
        s = std::sin(angle);
    }
}

int32_t reverseBits(int64_t value, int32_t bits)
{
    int64_t out = 0;
    for (int32_t b = 0; b < bits; ++b)
        out |= ((value >> b) & 1) << (bits - 1 - b);
    return int32_t(out);
}

void buildTables(FftSpec* spec, int32_t m, char* at)
{
    const FftLayout layout = layoutFor(m);
    const int64_t count = int64_t(1) << m;
    const int32_t permBits = m - layout.firstRadixLog;
    spec->perm = reinterpret_cast<int32_t*>(at);
    for (int64_t t = 0; t < layout.permCount; ++t)
        spec->perm[t] = reverseBits(t, permBits);
    at += align32(layout.permCount * 4);
    spec->twiddles = reinterpret_cast<float*>(at);
    float* w = spec->twiddles;
    forEachPass(m, [&](int64_t g, int32_t radixLog) {
        const int64_t lanes = passLanes(g);
        const int64_t radix = int64_t(1) << radixLog;
        for (int64_t k0 = 0; k0 < g; k0 += lanes)
            for (int64_t power = 1; power < radix; ++power) {
                for (int64_t lane = 0; lane < lanes; ++lane) {
                    double c = 0.0, s = 0.0;
                    unitRoot(power * (k0 + lane), radix * g, c, s);
                    w[lane] = float(c);
                    w[lanes + lane] = float(-s);
                }
                w += 2 * lanes;
            }
    });
    at += align32(layout.twiddleFloats * 4);
    spec->splitTwiddles = reinterpret_cast<float*>(at);
    spec->splitCount = int32_t(layout.splitCount);
    for (int64_t k = 0; k < layout.splitCount; ++k) {
        double c = 0.0, s = 0.0;
        unitRoot(k, 2 * count, c, s);
        spec->splitTwiddles[k] = float(c);
        spec->splitTwiddles[layout.splitCount + k] = float(-s);
    }
}

SignalStatus unitFftSpecSetUp(FftSpec** place, int32_t order, int32_t flag, int32_t hint, void* block,
                              void* setUpBuffer)
{
    (void)setUpBuffer;
    if (!place)
        return statusNullPointer;
    if (order < 0 || order > kMaxFftOrder)
        return statusBadTransformOrder;
    if (!block)
        return statusNullPointer;
    if (!isScalingFlag(flag))
        return statusBadScaling;
    const uintptr_t at = (reinterpret_cast<uintptr_t>(block) + 31) & ~uintptr_t(31);
    auto* spec = reinterpret_cast<FftSpec*>(at);
    std::memset(spec, 0, sizeof(FftSpec));
    spec->id = kFftSpecId;
    spec->order = order;
    spec->hint = hint;
    spec->scalingFlag = flag;
    const double n = double(int64_t(1) << order);
    spec->forwardScale = flag == 1 ? 1.0f / float(n) : flag == 4 ? float(1.0 / std::sqrt(n)) : 1.0f;
    spec->lanes = kLanes;
    if (order >= 3) {
        spec->workSize = int32_t((int64_t(1) << order) * int64_t(sizeof(float)));
        buildTables(spec, order - 1, reinterpret_cast<char*>(at + kSpecHeader));
    }
    *place = spec;
    return statusOk;
}

// The first pass: M / R transforms of R points from the bit-reversed offsets of the interleaved
// source into split real and imaginary arrays, in the order the later passes read.
template <bool Inverse, int R>
void firstPass(const float* src, float* re, float* im, int64_t count, const int32_t* perm)
{
    const int64_t groups = count / R;
    const int64_t stride = 2 * groups;
    for (int64_t t = 0; t < groups; ++t) {
        const float* from = src + 2 * int64_t(perm[t]);
        Cx<float> u[R], y[R];
#pragma GCC unroll 8
        for (int j = 0; j < R; ++j)
            u[j] = {from[j * stride], from[j * stride + 1]};
        dftOf<Inverse, R>(u, y);
#pragma GCC unroll 8
        for (int q = 0; q < R; ++q) {
            re[R * t + q] = y[q].re;
            im[R * t + q] = y[q].im;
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
template <bool Inverse, int R>
void firstPassVector(const float* src, float* re, float* im, int64_t count, const int32_t* perm)
{
    const int64_t groups = count / R;
    const int64_t quarter = count / 4;
    const int64_t stride = 2 * groups;
    for (int64_t t = 0; t < groups / 4; ++t) {
        const float* from = src + 2 * int64_t(perm[t]);
        Cx<Vec4> u[R], y[R];
        // Unrolled, so that u and y stay in registers.
#pragma GCC unroll 8
        for (int j = 0; j < R; ++j) {
            const Vec4 low = loadV<Vec4>(from + j * stride), high = loadV<Vec4>(from + j * stride + 4);
            u[j] = {__builtin_shufflevector(low, high, 0, 4, 2, 6), __builtin_shufflevector(low, high, 1, 5, 3, 7)};
        }
        dftOf<Inverse, R>(u, y);
#pragma GCC unroll 2
        for (int q0 = 0; q0 < R; q0 += 4) {
            Vec4 r0 = y[q0].re, r1 = y[q0 + 1].re, r2 = y[q0 + 2].re, r3 = y[q0 + 3].re;
            Vec4 i0 = y[q0].im, i1 = y[q0 + 1].im, i2 = y[q0 + 2].im, i3 = y[q0 + 3].im;
            transpose4(r0, r1, r2, r3);
            transpose4(i0, i1, i2, i3);
            float* to = re + R * t + q0;
            float* toIm = im + R * t + q0;
            storeV(to, r0);
            storeV(to + quarter, r1);
            storeV(to + 2 * quarter, r2);
            storeV(to + 3 * quarter, r3);
            storeV(toIm, i0);
            storeV(toIm + quarter, i1);
            storeV(toIm + 2 * quarter, i2);
            storeV(toIm + 3 * quarter, i3);
        }
    }
}
#endif

// One radix-R (4 or 8) decimation-in-time pass of span g on split arrays, in place. Block b of a
// group holds the transforms of residue rev(b) (the bits of b reversed), which the twiddle
// w^(rev(b) k) belongs to.
template <bool Inverse, int R, class V>
void radixPass(float* re, float* im, int64_t count, int64_t g, const float* w)
{
    constexpr int64_t lanes = int64_t(sizeof(V) / sizeof(float));
    constexpr int32_t reversed8[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int64_t base = 0; base < count; base += R * g) {
        const float* f = w;
        for (int64_t k = base; k < base + g; k += lanes, f += 2 * (R - 1) * lanes) {
            Cx<V> u[R], y[R];
            u[0] = {loadV<V>(re + k), loadV<V>(im + k)};
#pragma GCC unroll 8
            for (int32_t block = 1; block < R; ++block) {
                const int32_t residue = R == 4 ? reversed8[block] / 2 : reversed8[block];
                const Cx<V> x = {loadV<V>(re + k + block * g), loadV<V>(im + k + block * g)};
                const float* factor = f + 2 * (residue - 1) * lanes;
                u[residue] = times(x, loadV<V>(factor), twiddleIm<Inverse>(loadV<V>(factor + lanes)));
            }
            dftOf<Inverse, R>(u, y);
#pragma GCC unroll 8
            for (int32_t q = 0; q < R; ++q) {
                storeV(re + k + q * g, y[q].re);
                storeV(im + k + q * g, y[q].im);
            }
        }
    }
}

template <bool Inverse, int R>
void runFirstPass(const float* src, float* re, float* im, int64_t count, const int32_t* perm)
{
#if VORN_SIG_VECTOR
    if (count / R >= 4) {
        firstPassVector<Inverse, R>(src, re, im, count, perm);
        return;
    }
#endif
    firstPass<Inverse, R>(src, re, im, count, perm);
}

template <bool Inverse, class V>
void runPassOf(float* re, float* im, int64_t count, int64_t g, int32_t radixLog, const float* w)
{
    if (radixLog == 2)
        radixPass<Inverse, 4, V>(re, im, count, g, w);
    else
        radixPass<Inverse, 8, V>(re, im, count, g, w);
}

template <bool Inverse>
void runPass(float* re, float* im, int64_t count, int64_t g, int32_t radixLog, const float* w)
{
#if VORN_SIG_VECTOR
#if defined(__AVX__)
    if (g >= 8) {
        runPassOf<Inverse, Vec8>(re, im, count, g, radixLog, w);
        return;
    }
#endif
    runPassOf<Inverse, Vec4>(re, im, count, g, radixLog, w);
#else
    runPassOf<Inverse, float>(re, im, count, g, radixLog, w);
#endif
}

// The unscaled transform of the set-up's M = N / 2 interleaved complex values into split arrays.
template <bool Inverse>
void complexToSplit(const float* src, float* re, float* im, const FftSpec* spec)
{
    const int32_t m = spec->order - 1;
    const int64_t count = int64_t(1) << m;
    if (firstRadixLog(m) == 2)
        runFirstPass<Inverse, 4>(src, re, im, count, spec->perm);
    else
        runFirstPass<Inverse, 8>(src, re, im, count, spec->perm);
    const float* w = spec->twiddles;
    forEachPass(m, [&](int64_t g, int32_t radixLog) {
        runPass<Inverse>(re, im, count, g, radixLog, w);
        w += 2 * ((1 << radixLog) - 1) * g;
    });
}

float* alignedWork(void* work)
{
    return reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(work) + 31) & ~uintptr_t(31));
}

// The set-up's M = N / 2 complex values from src (interleaved) to dst (interleaved; may be src),
// unscaled; the work buffer holds the set-up's work size. Kernel: checks nothing.
template <bool Inverse>
void unitComplexTransform(const float* src, float* dst, const FftSpec* spec, void* work)
{
    const int64_t count = int64_t(1) << (spec->order - 1);
    float* re = alignedWork(work);
    float* im = re + count;
    complexToSplit<Inverse>(src, re, im, spec);
    int64_t i = 0;
#if VORN_SIG_VECTOR
    for (; i + 4 <= count; i += 4)
        storeInterleaved(dst + 2 * i, loadV<Vec4>(re + i), loadV<Vec4>(im + i));
#endif
    for (; i < count; ++i)
        storeInterleaved(dst + 2 * i, re[i], im[i]);
}

void unitComplexForward(const float* src, float* dst, const FftSpec* spec, void* work)
{
    unitComplexTransform<false>(src, dst, spec, work);
}

void unitComplexInverse(const float* src, float* dst, const FftSpec* spec, void* work)
{
    unitComplexTransform<true>(src, dst, spec, work);
}

// Bins k ... k + V - 1 and their mirrors M - k ... of the packed spectrum from the split
// half-length spectrum, scaled: X_k = E + w^k O and X_(M-k) = conj(E - w^k O) with
// E = (Z_k + conj Z_(M-k)) / 2, O = (Z_k - conj Z_(M-k)) / 2i.
template <class V>
[[gnu::always_inline]] inline void splitBins(const float* re, const float* im, float* dst, int64_t count, int64_t k,
                                             const float* cosines, const float* sines, float scale)
{
    constexpr int64_t lanes = int64_t(sizeof(V) / sizeof(float));
    const int64_t mirror = count - k - (lanes - 1);
    const V zr = loadV<V>(re + k), zi = loadV<V>(im + k);
    const V yr = reverseLanes(loadV<V>(re + mirror)), yi = reverseLanes(loadV<V>(im + mirror));
    const V half = V{} + 0.5f * scale;
    const V er = (zr + yr) * half, ei = (zi - yi) * half;
    const V orr = (zi + yi) * half, oi = (yr - zr) * half;
    const V wr = loadV<V>(cosines + k), wi = loadV<V>(sines + k);
    const V tr = orr * wr - oi * wi, ti = orr * wi + oi * wr;
    storeInterleaved(dst + 2 * k, er + tr, ei + ti);
    storeInterleaved(dst + 2 * mirror, reverseLanes(er - tr), reverseLanes(ti - ei));
}

// The orders up to which the straight-line real kinds run the whole transform; the complex kinds
// take the half-length transform up to order 6.
#if VORN_SIG_VECTOR
constexpr int32_t kSmallRealOrder = 4;
#else
constexpr int32_t kSmallRealOrder = 5;
#endif
constexpr int32_t kSmallComplexOrder = 6;

SignalStatus unitFftForwardReal(const float* src, float* dst, FftSpec* spec, void* work)
{
    if (!spec)
        return statusNullPointer;
    if (spec->id != kFftSpecId)
        return statusWrongKind;
    if (!src || !dst)
        return statusNullPointer;
    // Only forward scaling leaves a factor other than 1.
    const float scale = spec->forwardScale;
    const bool scaled = scale != 1.0f;
    if (spec->order <= kSmallRealOrder) {
        if (scaled)
            kSmallOrderKernels.realScaled[spec->order](src, dst, scale);
        else
            kSmallOrderKernels.real[spec->order](src, dst);
        return statusOk;
    }
    void* owned = nullptr;
    if (!work) {
        owned = signalAlloc(spec->workSize + 32);
        if (!owned)
            return statusOutOfMemory;
        work = owned;
    }
    const int64_t count = int64_t(1) << (spec->order - 1);
    float* re = alignedWork(work);
    float* im = re + count;
    // The split scales what the complex transform left unscaled.
    float splitScale = scale;
    if (spec->order <= kSmallComplexOrder) {
        // The complex kernel reads all of src before it writes dst.
        if (scaled)
            kSmallOrderKernels.complexScaled[spec->order - 1](src, dst, scale);
        else
            kSmallOrderKernels.complex[spec->order - 1](src, dst);
        splitScale = 1.0f;
        for (int64_t i = 0; i < count; ++i) {
            re[i] = dst[2 * i];
            im[i] = dst[2 * i + 1];
        }
    } else {
        // The source is read whole into the work buffer before dst is written, so src may be dst.
        complexToSplit<false>(src, re, im, spec);
    }
    const float* cosines = spec->splitTwiddles;
    const float* sines = cosines + spec->splitCount;
    int64_t k = 1;
#if VORN_SIG_VECTOR
    // Whole vectors run up to and past M / 2; a bin reached twice gets the same value twice.
    if (count / 2 >= kLanes) {
        for (; k <= count / 2; k += kLanes) {
#if defined(__AVX__)
            splitBins<Vec8>(re, im, dst, count, k, cosines, sines, splitScale);
#else
            splitBins<Vec4>(re, im, dst, count, k, cosines, sines, splitScale);
#endif
        }
    }
#endif
    for (; k <= count / 2; ++k)
        splitBins<float>(re, im, dst, count, k, cosines, sines, splitScale);
    dst[0] = (re[0] + im[0]) * splitScale;
    dst[1] = (re[0] - im[0]) * splitScale;
    signalFree(owned);
    return statusOk;
}

} // namespace
