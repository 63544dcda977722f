// The fixed-size transform kernels of orders 0 to 5 and their table: forward real transforms into
// the packed spectrum and complex transforms, each unscaled and scaled. Internal to the variant
// unit that includes it (through realfft.h).
#pragma once

#include "fftbutterflies.h"

#include <bit>
#include <cstdint>

namespace {

// cos(2 pi j / 32) for j = 0 ... 8, the nearest floats; every kernel constant is one of them.
constexpr float kCos32[9] = {
    1.0f,
    std::bit_cast<float>(uint32_t(0x3F7B14BE)), // cos(pi / 16)
    std::bit_cast<float>(uint32_t(0x3F6C835E)), // cos(pi / 8)
    std::bit_cast<float>(uint32_t(0x3F54DB31)), // cos(3 pi / 16)
    std::bit_cast<float>(uint32_t(0x3F3504F3)), // sqrt(1 / 2)
    std::bit_cast<float>(uint32_t(0x3F0E39DA)), // sin(3 pi / 16)
    std::bit_cast<float>(uint32_t(0x3EC3EF15)), // sin(pi / 8)
    std::bit_cast<float>(uint32_t(0x3E47C5C2)), // sin(pi / 16)
    0.0f,
};

// cos(2 pi j / 32) for any j, by the symmetries of the circle.
constexpr float cosOf32(int32_t j)
{
    j &= 31;
    if (j <= 8)
        return kCos32[j];
    if (j <= 16)
        return -kCos32[16 - j];
    if (j <= 24)
        return -kCos32[j - 16];
    return kCos32[32 - j];
}

// cos and sin of 2 pi k / 2^c for k below 2^c / 2, the constants of one butterfly stage.
template <int C>
struct StageConstants
{
    float cosines[(1 << C) / 2 > 0 ? (1 << C) / 2 : 1] = {};
    float sines[(1 << C) / 2 > 0 ? (1 << C) / 2 : 1] = {};

    constexpr StageConstants()
    {
        for (int32_t k = 0; k < (1 << C) / 2; ++k) {
            cosines[k] = cosOf32(k * (32 >> C));
            sines[k] = cosOf32(k * (32 >> C) - 8);
        }
    }
};

template <int C>
constexpr StageConstants<C> kStage{};

// The butterflies of stage S (length 2^S) over 2^C split values in bit-reversed order.
template <int C, int S, bool Inverse>
[[gnu::always_inline]] inline void smallStage(float* re, float* im)
{
    if constexpr (S <= C) {
        constexpr int32_t half = 1 << (S - 1);
#pragma GCC unroll 32
        for (int32_t base = 0; base < (1 << C); base += 2 * half)
#pragma GCC unroll 16
            for (int32_t k = 0; k < half; ++k) {
                const float c = kStage<S>.cosines[k];
                const float s = Inverse ? kStage<S>.sines[k] : -kStage<S>.sines[k];
                const int32_t a = base + k, b = a + half;
                const float tr = re[b] * c - im[b] * s, ti = re[b] * s + im[b] * c;
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
        smallStage<C, S + 1, Inverse>(re, im);
    }
}

constexpr int32_t reversedIndex(int32_t i, int32_t bits)
{
    int32_t out = 0;
    for (int32_t b = 0; b < bits; ++b)
        out |= ((i >> b) & 1) << (bits - 1 - b);
    return out;
}

// The transform of 2^C interleaved complex values at src into split arrays, natural order.
template <int C, bool Inverse>
[[gnu::always_inline]] inline void smallTransform(const float* src, float* re, float* im)
{
#pragma GCC unroll 32
    for (int32_t i = 0; i < (1 << C); ++i) {
        re[reversedIndex(i, C)] = src[2 * i];
        im[reversedIndex(i, C)] = src[2 * i + 1];
    }
    smallStage<C, 1, Inverse>(re, im);
}

#if VORN_SIG_VECTOR
// The factors w^(b k1) (w = exp(-2 pi i / 2^C)) of lane b for each k1 below 2^C / 4.
template <int C>
struct LaneTwiddles
{
    float re[(1 << C) / 4][4] = {};
    float im[(1 << C) / 4][4] = {};

    constexpr LaneTwiddles()
    {
        for (int32_t k1 = 0; k1 < (1 << C) / 4; ++k1)
            for (int32_t b = 0; b < 4; ++b) {
                re[k1][b] = cosOf32(b * k1 * (32 >> C));
                im[k1][b] = -cosOf32(b * k1 * (32 >> C) - 8);
            }
    }
};

template <int C>
constexpr LaneTwiddles<C> kLaneTwiddles{};

// 16 or 32 points as A = 2^C / 4 rows of four lanes: transforms of A points down the lanes,
// the factors w^(b k1), then four-point transforms across the lanes after a transpose, whose
// results land in groups of four consecutive bins.
template <int C, bool Inverse, bool Scaled>
[[gnu::always_inline]] inline void complexSmallVector(const float* src, float* dst, float factor)
{
    constexpr int32_t rows = (1 << C) / 4;
    Cx<Vec4> u[rows], y[rows];
#pragma GCC unroll 8
    for (int32_t a = 0; a < rows; ++a) {
        const Vec4 low = loadV<Vec4>(src + 8 * a), high = loadV<Vec4>(src + 8 * a + 4);
        u[a] = {__builtin_shufflevector(low, high, 0, 2, 4, 6), __builtin_shufflevector(low, high, 1, 3, 5, 7)};
    }
    if constexpr (rows == 4)
        dft4<Inverse>(u, y);
    else
        dft8<Inverse, Vec4, kNearestHalfRoot>(u, y);
#pragma GCC unroll 8
    for (int32_t k1 = 1; k1 < rows; ++k1) {
        const Vec4 wr = loadV<Vec4>(kLaneTwiddles<C>.re[k1]), wi = loadV<Vec4>(kLaneTwiddles<C>.im[k1]);
        y[k1] = times(y[k1], wr, Inverse ? -wi : wi);
    }
    Cx<Vec4> out[rows];
#pragma GCC unroll 2
    for (int32_t k0 = 0; k0 < rows; k0 += 4) {
        Cx<Vec4> lanes[4] = {y[k0], y[k0 + 1], y[k0 + 2], y[k0 + 3]};
        transpose4(lanes[0].re, lanes[1].re, lanes[2].re, lanes[3].re);
        transpose4(lanes[0].im, lanes[1].im, lanes[2].im, lanes[3].im);
        Cx<Vec4> across[4];
        dft4<Inverse>(lanes, across);
#pragma GCC unroll 4
        for (int32_t k2 = 0; k2 < 4; ++k2)
            out[k2 * rows / 4 + k0 / 4] = across[k2];
    }
    const Vec4 scale = Vec4{} + (Scaled ? factor : 1.0f);
#pragma GCC unroll 8
    for (int32_t i = 0; i < rows; ++i) {
        const Cx<Vec4> v = Scaled ? Cx<Vec4>{out[i].re * scale, out[i].im * scale} : out[i];
        storeInterleaved(dst + 8 * i, v.re, v.im);
    }
}
#endif

// The complex transform of 2^C interleaved values from src to dst (which may be src), times
// factor when Scaled.
template <int C, bool Inverse, bool Scaled>
void complexSmall(const float* src, float* dst, float factor)
{
#if VORN_SIG_VECTOR
    if constexpr (C == 4 || C == 5) {
        complexSmallVector<C, Inverse, Scaled>(src, dst, factor);
        return;
    }
#endif
    float re[1 << C], im[1 << C];
    smallTransform<C, Inverse>(src, re, im);
#pragma GCC unroll 32
    for (int32_t i = 0; i < (1 << C); ++i) {
        dst[2 * i] = Scaled ? re[i] * factor : re[i];
        dst[2 * i + 1] = Scaled ? im[i] * factor : im[i];
    }
}

// The forward real transform of 2^C floats into the packed spectrum, times factor when Scaled:
// the complex transform of the 2^(C-1) pairs, then the split with the constants of 2^C points.
template <int C, bool Scaled>
void realSmall(const float* src, float* dst, float factor)
{
    const float scale = Scaled ? factor : 1.0f;
    if constexpr (C == 0) {
        dst[0] = src[0] * scale;
    } else {
        constexpr int32_t m = 1 << (C - 1);
        float re[m], im[m];
        smallTransform<C - 1, false>(src, re, im);
        float out[2 * m];
        out[0] = re[0] + im[0];
        out[1] = re[0] - im[0];
#pragma GCC unroll 16
        for (int32_t k = 1; k <= m / 2; ++k) {
            // X_k = E + w^k O, X_(m-k) = conj(E - w^k O), E and O the halves' spectra.
            const float er = 0.5f * (re[k] + re[m - k]), ei = 0.5f * (im[k] - im[m - k]);
            const float orr = 0.5f * (im[k] + im[m - k]), oi = 0.5f * (re[m - k] - re[k]);
            const float c = kStage<C>.cosines[k], s = -kStage<C>.sines[k];
            const float tr = orr * c - oi * s, ti = orr * s + oi * c;
            out[2 * k] = er + tr;
            out[2 * k + 1] = ei + ti;
            if (k != m - k) {
                out[2 * (m - k)] = er - tr;
                out[2 * (m - k) + 1] = ti - ei;
            }
        }
#pragma GCC unroll 32
        for (int32_t i = 0; i < 2 * m; ++i)
            dst[i] = Scaled ? out[i] * scale : out[i];
    }
}

template <int C>
void realFftOrder(const float* src, float* dst)
{
    realSmall<C, false>(src, dst, 1.0f);
}

template <int C>
void realFftOrderScaled(const float* src, float* dst, float factor)
{
    realSmall<C, true>(src, dst, factor);
}

template <int C>
void complexFftOrder(const float* src, float* dst)
{
    complexSmall<C, false, false>(src, dst, 1.0f);
}

template <int C>
void complexFftOrderScaled(const float* src, float* dst, float factor)
{
    complexSmall<C, false, true>(src, dst, factor);
}

template <int C>
void complexFftOrderInverse(const float* src, float* dst)
{
    complexSmall<C, true, false>(src, dst, 1.0f);
}

const vorn::sig::SmallOrderKernelTable kSmallOrderKernels = {
    {realFftOrder<0>, realFftOrder<1>, realFftOrder<2>, realFftOrder<3>, realFftOrder<4>, realFftOrder<5>},
    {realFftOrderScaled<0>, realFftOrderScaled<1>, realFftOrderScaled<2>, realFftOrderScaled<3>,
     realFftOrderScaled<4>, realFftOrderScaled<5>},
    {complexFftOrder<0>, complexFftOrder<1>, complexFftOrder<2>, complexFftOrder<3>, complexFftOrder<4>,
     complexFftOrder<5>},
    {complexFftOrderScaled<0>, complexFftOrderScaled<1>, complexFftOrderScaled<2>, complexFftOrderScaled<3>,
     complexFftOrderScaled<4>, complexFftOrderScaled<5>},
};

// The inverse twins the complex transforms of the variant use below 64 points.
void (*const kSmallInverse[6])(const float*, float*) = {
    complexFftOrderInverse<0>, complexFftOrderInverse<1>, complexFftOrderInverse<2>,
    complexFftOrderInverse<3>, complexFftOrderInverse<4>, complexFftOrderInverse<5>,
};

} // namespace
