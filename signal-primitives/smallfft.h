// The fixed-size transform kernels of orders 0 to 5 and their table: forward real transforms into
// the packed spectrum and complex transforms, each unscaled and scaled. Internal to the variant
// unit that includes it (through realfft.h).
#pragma once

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

// The complex transform of 2^C interleaved values from src to dst (which may be src), times
// factor when Scaled.
template <int C, bool Inverse, bool Scaled>
void complexSmall(const float* src, float* dst, float factor)
{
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
