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

// A complete transform of 2^C values held in registers: bit-reversed loads, then radix-2
// butterflies with the constants of their size.
template <int C, bool Inverse>
struct SmallTransform
{
    static constexpr int32_t kCount = 1 << C;
    float re[kCount > 0 ? kCount : 1];
    float im[kCount > 0 ? kCount : 1];

    static constexpr int32_t reversed(int32_t i)
    {
        int32_t out = 0;
        for (int32_t b = 0; b < C; ++b)
            out |= ((i >> b) & 1) << (C - 1 - b);
        return out;
    }

    void run()
    {
        for (int32_t length = 2; length <= kCount; length *= 2) {
            const int32_t step = 32 / length;
            for (int32_t base = 0; base < kCount; base += length)
                for (int32_t k = 0; k < length / 2; ++k) {
                    const float c = cosOf32(k * step);
                    const float s = Inverse ? cosOf32(k * step - 8) : -cosOf32(k * step - 8);
                    const int32_t a = base + k, b = a + length / 2;
                    const float tr = re[b] * c - im[b] * s, ti = re[b] * s + im[b] * c;
                    re[b] = re[a] - tr;
                    im[b] = im[a] - ti;
                    re[a] += tr;
                    im[a] += ti;
                }
        }
    }
};

// The complex transform of 2^C interleaved values from src to dst (which may be src), times
// factor when Scaled.
template <int C, bool Inverse, bool Scaled>
void complexSmall(const float* src, float* dst, float factor)
{
    SmallTransform<C, Inverse> t;
#pragma GCC unroll 32
    for (int32_t i = 0; i < t.kCount; ++i) {
        t.re[t.reversed(i)] = src[2 * i];
        t.im[t.reversed(i)] = src[2 * i + 1];
    }
    t.run();
#pragma GCC unroll 32
    for (int32_t i = 0; i < t.kCount; ++i) {
        dst[2 * i] = Scaled ? t.re[i] * factor : t.re[i];
        dst[2 * i + 1] = Scaled ? t.im[i] * factor : t.im[i];
    }
}

// The forward real transform of 2^C floats into the packed spectrum, times factor when Scaled.
template <int C, bool Scaled>
void realSmall(const float* src, float* dst, float factor)
{
    SmallTransform<C, false> t;
#pragma GCC unroll 32
    for (int32_t i = 0; i < t.kCount; ++i) {
        t.re[t.reversed(i)] = src[i];
        t.im[t.reversed(i)] = 0.0f;
    }
    t.run();
    auto put = [&](int32_t at, float v) { dst[at] = Scaled ? v * factor : v; };
    put(0, t.re[0]);
    if (t.kCount == 1)
        return;
    put(1, t.re[t.kCount / 2]);
#pragma GCC unroll 16
    for (int32_t k = 1; k < t.kCount / 2; ++k) {
        put(2 * k, t.re[k]);
        put(2 * k + 1, t.im[k]);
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
