// The straight-line transforms of the lowest orders: real transforms of 1 to 32 samples into the
// packed spectrum and complex transforms of 1 to 32 points, unscaled and scaled, the table
// through which the forward driver finds them, and the unscaled inverse complex transforms.
// Internal to the unit that includes it; the unit defines VORN_SIG_VECTOR first (0: scalar
// complex kernels, 1: two complex values per vector).
#pragma once

#include "fftbutterflies.h"
#include "variantroutines.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

struct SmallCx
{
    float re, im;
};

// cos(j pi / 16) for j = 0 ... 8, correctly rounded.
constexpr float kQuadrant[9] = {
    1.0f,
    std::bit_cast<float>(0x3F7B14BEu), // cos(pi/16)
    std::bit_cast<float>(0x3F6C835Eu), // cos(pi/8)
    std::bit_cast<float>(0x3F54DB31u), // cos(3pi/16)
    std::bit_cast<float>(0x3F3504F3u), // cos(pi/4)
    std::bit_cast<float>(0x3F0E39DAu), // sin(3pi/16)
    std::bit_cast<float>(0x3EC3EF15u), // sin(pi/8)
    std::bit_cast<float>(0x3E47C5C2u), // sin(pi/16)
    0.0f,
};

// cos(2 pi j / 32) through the quadrant symmetries, exact where the value is 0 or +-1.
constexpr float cos32(int32_t j)
{
    j &= 31;
    if (j <= 8)
        return kQuadrant[j];
    if (j <= 16)
        return -kQuadrant[16 - j];
    if (j <= 24)
        return -kQuadrant[j - 16];
    return kQuadrant[32 - j];
}

constexpr float sin32(int32_t j)
{
    return cos32(j + 24);
}

// z times exp(-2 pi i j / 32); j = 0 leaves z alone.
[[gnu::always_inline]] inline SmallCx rotate32(SmallCx z, int32_t j)
{
    if (j == 0)
        return z;
    const float c = cos32(j), s = sin32(j);
    return {z.re * c + z.im * s, z.im * c - z.re * s};
}

template <int M>
[[gnu::always_inline]] inline void smallComplexFromStage(const SmallCx* sums, const SmallCx* diffs, SmallCx* out);

// The M-point complex transform of z into out, split-radix decimation in frequency; the scaled
// form multiplies the first stage by the factor.
template <int M, bool Scaled = false>
[[gnu::always_inline]] inline void smallComplexDft(const SmallCx* z, SmallCx* out, float scale = 1.0f)
{
    if constexpr (M == 1) {
        out[0] = Scaled ? SmallCx{z[0].re * scale, z[0].im * scale} : z[0];
    } else {
        SmallCx sums[M / 2], diffs[M / 2];
#pragma GCC unroll 16
        for (int n = 0; n < M / 2; ++n) {
            sums[n] = {z[n].re + z[n + M / 2].re, z[n].im + z[n + M / 2].im};
            diffs[n] = {z[n].re - z[n + M / 2].re, z[n].im - z[n + M / 2].im};
            if constexpr (Scaled) {
                sums[n] = {sums[n].re * scale, sums[n].im * scale};
                diffs[n] = {diffs[n].re * scale, diffs[n].im * scale};
            }
        }
        smallComplexFromStage<M>(sums, diffs, out);
    }
}

// The rest of the M-point transform from its first stage: the even bins from the sums, the bins
// 4k + 1 and 4k + 3 from the differences.
template <int M>
[[gnu::always_inline]] inline void smallComplexFromStage(const SmallCx* sums, const SmallCx* diffs, SmallCx* out)
{
    if constexpr (M == 2) {
        out[0] = sums[0];
        out[1] = diffs[0];
    } else {
        SmallCx even[M / 2];
        smallComplexDft<M / 2>(sums, even);
        SmallCx u[M / 4], v[M / 4], oddU[M / 4], oddV[M / 4];
#pragma GCC unroll 8
        for (int n = 0; n < M / 4; ++n) {
            const SmallCx a = diffs[n], b = diffs[n + M / 4];
            // a - i b and a + i b.
            u[n] = rotate32({a.re + b.im, a.im - b.re}, n * (32 / M));
            v[n] = rotate32({a.re - b.im, a.im + b.re}, 3 * n * (32 / M));
        }
        smallComplexDft<M / 4>(u, oddU);
        smallComplexDft<M / 4>(v, oddV);
#pragma GCC unroll 16
        for (int k = 0; k < M / 2; ++k)
            out[2 * k] = even[k];
#pragma GCC unroll 8
        for (int k = 0; k < M / 4; ++k) {
            out[4 * k + 1] = oddU[k];
            out[4 * k + 3] = oddV[k];
        }
    }
}

// Bins 0 ... N/2 of N real samples from their first stage (N >= 2), split-radix in frequency;
// bins 0 and N/2 come out real.
template <int N>
[[gnu::always_inline]] inline void smallRealFromStage(const float* sums, const float* diffs, SmallCx* bins);

// The scaled form multiplies the first stage by the factor.
template <int N, bool Scaled = false>
[[gnu::always_inline]] inline void smallRealBins(const float* x, SmallCx* bins, float scale = 1.0f)
{
    float sums[N / 2], diffs[N / 2];
#pragma GCC unroll 16
    for (int n = 0; n < N / 2; ++n) {
        sums[n] = x[n] + x[n + N / 2];
        diffs[n] = x[n] - x[n + N / 2];
        if constexpr (Scaled) {
            sums[n] *= scale;
            diffs[n] *= scale;
        }
    }
    smallRealFromStage<N>(sums, diffs, bins);
}

template <int N>
[[gnu::always_inline]] inline void smallRealFromStage(const float* sums, const float* diffs, SmallCx* bins)
{
    if constexpr (N == 2) {
        bins[0] = {sums[0], 0.0f};
        bins[1] = {diffs[0], 0.0f};
    } else {
        SmallCx even[N / 4 + 1];
        smallRealBins<N / 2>(sums, even);
#pragma GCC unroll 8
        for (int k = 0; k <= N / 4; ++k)
            bins[2 * k] = even[k];
        // The odd bins of a real input: 4k + 1 from the N/4-point transform of
        // (d_n - i d_(n + N/4)) w^n, 4k + 3 below N/2 as the mirror conj(X_(N - 4k - 3)) of it.
        SmallCx u[N / 4], odd[N / 4];
#pragma GCC unroll 8
        for (int n = 0; n < N / 4; ++n)
            u[n] = rotate32({diffs[n], -diffs[n + N / 4]}, n * (32 / N));
        smallComplexDft<N / 4>(u, odd);
#pragma GCC unroll 8
        for (int k = 0; 4 * k + 1 < N / 2; ++k)
            bins[4 * k + 1] = odd[k];
#pragma GCC unroll 8
        for (int k = 0; 4 * k + 3 < N / 2; ++k)
            bins[4 * k + 3] = {odd[N / 4 - 1 - k].re, -odd[N / 4 - 1 - k].im};
    }
}

// The packed spectrum of N reals: bin 0, bin N/2, then the pairs of bins 1 ... N/2 - 1. The
// scaled kind multiplies the first stage by the factor. Reads all of src before writing dst.
template <int N, bool Scaled>
void smallRealDirect(const float* src, float* dst, float scale)
{
    if constexpr (N == 1) {
        dst[0] = Scaled ? src[0] * scale : src[0];
    } else {
        SmallCx bins[N / 2 + 1];
        smallRealBins<N, Scaled>(src, bins, scale);
        dst[0] = bins[0].re;
        dst[1] = bins[N / 2].re;
#pragma GCC unroll 16
        for (int k = 1; k < N / 2; ++k) {
            dst[2 * k] = bins[k].re;
            dst[2 * k + 1] = bins[k].im;
        }
    }
}

// The M-point complex transform of the interleaved values of src into dst, one value at a time;
// the scaled kind multiplies the first stage by the factor.
template <int M, bool Scaled>
void smallComplexScalar(const float* src, float* dst, float scale)
{
    SmallCx z[M], out[M];
    std::memcpy(z, src, sizeof(z));
    smallComplexDft<M, Scaled>(z, out, scale);
    std::memcpy(dst, out, sizeof(out));
}

#if VORN_SIG_VECTOR
// Two neighbouring complex values (re, im, re, im) per vector.
using SmallPair = float __attribute__((vector_size(16)));

[[gnu::always_inline]] inline SmallPair pairTimesMinusI(SmallPair v)
{
    return __builtin_shufflevector(v, -v, 1, 4, 3, 6);
}

// Both values times exp(-2 pi i j / 32) for their own j.
[[gnu::always_inline]] inline SmallPair pairRotate32(SmallPair v, int32_t j0, int32_t j1)
{
    const SmallPair c = {cos32(j0), cos32(j0), cos32(j1), cos32(j1)};
    const SmallPair s = {sin32(j0), -sin32(j0), sin32(j1), -sin32(j1)};
    return v * c + __builtin_shufflevector(v, v, 1, 0, 3, 2) * s;
}

// The M-point transform (M = 4 or 8) two values per vector: a radix-4 first stage in
// frequency over z_n, z_(n + M/4), z_(n + M/2), z_(n + 3M/4) whose output q is turned by
// w^(nq); the M/4-point transforms of each q finish it. The scaled kind scales the outputs.
template <int M, bool Scaled>
void smallComplexPacked(const float* src, float* dst, float scale)
{
    constexpr int quarter = M / 4;
    constexpr int pairs = quarter < 2 ? 1 : quarter / 2;
    constexpr int step = 32 / M;
    SmallCx stage[4][quarter];
    if constexpr (quarter == 1) {
        SmallCx z[4];
        std::memcpy(z, src, sizeof(z));
        // One value per lane pair: (z0, z1) and (z2, z3).
        const SmallPair low = {z[0].re, z[0].im, z[1].re, z[1].im};
        const SmallPair high = {z[2].re, z[2].im, z[3].re, z[3].im};
        const SmallPair a = low + high, b = low - high;
        // a = (z0 + z2, z1 + z3), b = (z0 - z2, z1 - z3).
        const SmallPair bTurned = __builtin_shufflevector(b, pairTimesMinusI(b), 0, 1, 6, 7);
        const SmallPair sumLow = __builtin_shufflevector(a, bTurned, 0, 1, 4, 5);
        const SmallPair sumHigh = __builtin_shufflevector(a, bTurned, 2, 3, 6, 7);
        const SmallPair plus = sumLow + sumHigh, minus = sumLow - sumHigh;
        stage[0][0] = {plus[0], plus[1]};
        stage[1][0] = {plus[2], plus[3]};
        stage[2][0] = {minus[0], minus[1]};
        stage[3][0] = {minus[2], minus[3]};
    } else {
        SmallPair in[4][pairs];
#pragma GCC unroll 4
        for (int r = 0; r < 4; ++r)
#pragma GCC unroll 4
            for (int p = 0; p < pairs; ++p)
                std::memcpy(&in[r][p], src + 2 * (r * quarter + 2 * p), sizeof(SmallPair));
#pragma GCC unroll 4
        for (int p = 0; p < pairs; ++p) {
            const SmallPair a = in[0][p] + in[2][p], b = in[0][p] - in[2][p];
            const SmallPair c = in[1][p] + in[3][p], d = pairTimesMinusI(in[1][p] - in[3][p]);
            const SmallPair y[4] = {a + c, b + d, a - c, b - d};
            const int n = 2 * p;
#pragma GCC unroll 4
            for (int q = 0; q < 4; ++q) {
                const SmallPair turned = q == 0 ? y[q] : pairRotate32(y[q], n * q * step, (n + 1) * q * step);
                stage[q][n] = {turned[0], turned[1]};
                stage[q][n + 1] = {turned[2], turned[3]};
            }
        }
    }
    SmallCx out[M];
#pragma GCC unroll 4
    for (int q = 0; q < 4; ++q) {
        SmallCx part[quarter];
        smallComplexDft<quarter>(stage[q], part);
#pragma GCC unroll 8
        for (int k = 0; k < quarter; ++k)
            out[4 * k + q] = Scaled ? SmallCx{part[k].re * scale, part[k].im * scale} : part[k];
    }
    std::memcpy(dst, out, sizeof(out));
}

// The M-point transform (M = 16 or 32, P = M / 4) four values per vector: the radix-4 first stage
// in frequency over z_n, z_(n + P), z_(n + 2P), z_(n + 3P) for four neighbouring n at once, its
// output q turned by w^(nq); a transpose puts the four q side by side, so that one P-point
// transform across the vectors finishes all four and leaves Z_(4k + q) in lane q of vector k.
template <int M, bool Scaled>
void smallComplexFourStep(const float* src, float* dst, float scale)
{
    constexpr int P = M / 4, J = P / 4, step = 32 / M;
    Cx<Vec4> in[4][J];
#pragma GCC unroll 4
    for (int r = 0; r < 4; ++r)
#pragma GCC unroll 2
        for (int j = 0; j < J; ++j) {
            const float* from = src + 2 * (r * P + 4 * j);
            const Vec4 low = loadV<Vec4>(from), high = loadV<Vec4>(from + 4);
            in[r][j] = {__builtin_shufflevector(low, high, 0, 2, 4, 6), __builtin_shufflevector(low, high, 1, 3, 5, 7)};
        }
    Cx<Vec4> columns[P];
#pragma GCC unroll 2
    for (int j = 0; j < J; ++j) {
        const Cx<Vec4> u[4] = {in[0][j], in[1][j], in[2][j], in[3][j]};
        Cx<Vec4> y[4];
        dft4<false>(u, y);
#pragma GCC unroll 3
        for (int q = 1; q < 4; ++q) {
            const int n = 4 * j;
            const Vec4 wr = {cos32(n * q * step), cos32((n + 1) * q * step), cos32((n + 2) * q * step),
                             cos32((n + 3) * q * step)};
            const Vec4 wi = {-sin32(n * q * step), -sin32((n + 1) * q * step), -sin32((n + 2) * q * step),
                             -sin32((n + 3) * q * step)};
            y[q] = times(y[q], wr, wi);
        }
        transpose4(y[0].re, y[1].re, y[2].re, y[3].re);
        transpose4(y[0].im, y[1].im, y[2].im, y[3].im);
#pragma GCC unroll 4
        for (int l = 0; l < 4; ++l)
            columns[4 * j + l] = y[l];
    }
    Cx<Vec4> out[P];
    if constexpr (P == 4)
        dft4<false>(columns, out);
    else
        dft8<false, Vec4, kNearestHalfRoot>(columns, out);
    const Vec4 factor = Vec4{} + scale;
#pragma GCC unroll 8
    for (int k = 0; k < P; ++k) {
        if constexpr (Scaled)
            storeInterleaved(dst + 8 * k, out[k].re * factor, out[k].im * factor);
        else
            storeInterleaved(dst + 8 * k, out[k].re, out[k].im);
    }
}
#endif

// Sizes 1 and 2 are scalar in every variant; the vector variants pair the values of 4 and 8
// points and run 16 and 32 points four values per vector.
template <int M, bool Scaled>
void smallComplexDirect(const float* src, float* dst, float scale)
{
#if VORN_SIG_VECTOR
    if constexpr (M >= 16) {
        smallComplexFourStep<M, Scaled>(src, dst, scale);
        return;
    } else if constexpr (M >= 4) {
        smallComplexPacked<M, Scaled>(src, dst, scale);
        return;
    }
#endif
    smallComplexScalar<M, Scaled>(src, dst, scale);
}

// An unscaled kind in the two-argument form of the table.
template <void (*Kernel)(const float*, float*, float)>
void unscaledKind(const float* src, float* dst)
{
    Kernel(src, dst, 1.0f);
}

const vorn::sig::SmallOrderKernelTable kSmallOrderKernels = {
    {unscaledKind<smallRealDirect<1, false>>, unscaledKind<smallRealDirect<2, false>>,
     unscaledKind<smallRealDirect<4, false>>, unscaledKind<smallRealDirect<8, false>>,
     unscaledKind<smallRealDirect<16, false>>, unscaledKind<smallRealDirect<32, false>>},
    {smallRealDirect<1, true>, smallRealDirect<2, true>, smallRealDirect<4, true>, smallRealDirect<8, true>,
     smallRealDirect<16, true>, smallRealDirect<32, true>},
    {unscaledKind<smallComplexDirect<1, false>>, unscaledKind<smallComplexDirect<2, false>>,
     unscaledKind<smallComplexDirect<4, false>>, unscaledKind<smallComplexDirect<8, false>>,
     unscaledKind<smallComplexDirect<16, false>>, unscaledKind<smallComplexDirect<32, false>>},
    {smallComplexDirect<1, true>, smallComplexDirect<2, true>, smallComplexDirect<4, true>,
     smallComplexDirect<8, true>, smallComplexDirect<16, true>, smallComplexDirect<32, true>},
};

// ---- the inverse complex transforms below 64 points, which the variant's complex inverse uses

// cos and sin of 2 pi k / 2^c for k below 2^c / 2, the constants of one butterfly stage.
template <int C>
struct StageConstants
{
    float cosines[(1 << C) / 2 > 0 ? (1 << C) / 2 : 1] = {};
    float sines[(1 << C) / 2 > 0 ? (1 << C) / 2 : 1] = {};

    constexpr StageConstants()
    {
        for (int32_t k = 0; k < (1 << C) / 2; ++k) {
            cosines[k] = cos32(k * (32 >> C));
            sines[k] = sin32(k * (32 >> C));
        }
    }
};

template <int C>
constexpr StageConstants<C> kStage{};

// The inverse butterflies of stage S (length 2^S) over 2^C split values in bit-reversed order.
template <int C, int S>
[[gnu::always_inline]] inline void inverseStage(float* re, float* im)
{
    if constexpr (S <= C) {
        constexpr int32_t half = 1 << (S - 1);
#pragma GCC unroll 32
        for (int32_t base = 0; base < (1 << C); base += 2 * half)
#pragma GCC unroll 16
            for (int32_t k = 0; k < half; ++k) {
                const float c = kStage<S>.cosines[k], s = kStage<S>.sines[k];
                const int32_t a = base + k, b = a + half;
                const float tr = re[b] * c - im[b] * s, ti = re[b] * s + im[b] * c;
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
        inverseStage<C, S + 1>(re, im);
    }
}

constexpr int32_t reversedIndex(int32_t i, int32_t bits)
{
    int32_t out = 0;
    for (int32_t b = 0; b < bits; ++b)
        out |= ((i >> b) & 1) << (bits - 1 - b);
    return out;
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
                re[k1][b] = cos32(b * k1 * (32 >> C));
                im[k1][b] = -sin32(b * k1 * (32 >> C));
            }
    }
};

template <int C>
constexpr LaneTwiddles<C> kLaneTwiddles{};

// 16 or 32 points as A = 2^C / 4 rows of four lanes: inverse transforms of A points down the
// lanes, the conjugate factors w^(-b k1), then four-point transforms across the lanes after a
// transpose, whose results land in groups of four consecutive bins.
template <int C>
[[gnu::always_inline]] inline void inverseSmallVector(const float* src, float* dst)
{
    constexpr int32_t rows = (1 << C) / 4;
    Cx<Vec4> u[rows], y[rows];
#pragma GCC unroll 8
    for (int32_t a = 0; a < rows; ++a) {
        const Vec4 low = loadV<Vec4>(src + 8 * a), high = loadV<Vec4>(src + 8 * a + 4);
        u[a] = {__builtin_shufflevector(low, high, 0, 2, 4, 6), __builtin_shufflevector(low, high, 1, 3, 5, 7)};
    }
    if constexpr (rows == 4)
        dft4<true>(u, y);
    else
        dft8<true, Vec4, kNearestHalfRoot>(u, y);
#pragma GCC unroll 8
    for (int32_t k1 = 1; k1 < rows; ++k1) {
        const Vec4 wr = loadV<Vec4>(kLaneTwiddles<C>.re[k1]), wi = loadV<Vec4>(kLaneTwiddles<C>.im[k1]);
        y[k1] = times(y[k1], wr, -wi);
    }
#pragma GCC unroll 2
    for (int32_t k0 = 0; k0 < rows; k0 += 4) {
        Cx<Vec4> lanes[4] = {y[k0], y[k0 + 1], y[k0 + 2], y[k0 + 3]};
        transpose4(lanes[0].re, lanes[1].re, lanes[2].re, lanes[3].re);
        transpose4(lanes[0].im, lanes[1].im, lanes[2].im, lanes[3].im);
        Cx<Vec4> across[4];
        dft4<true>(lanes, across);
#pragma GCC unroll 4
        for (int32_t k2 = 0; k2 < 4; ++k2)
            storeInterleaved(dst + 8 * (k2 * rows / 4 + k0 / 4), across[k2].re, across[k2].im);
    }
}
#endif

// The inverse transform of 2^C interleaved values from src to dst (which may be src).
template <int C>
void complexFftOrderInverse(const float* src, float* dst)
{
#if VORN_SIG_VECTOR
    if constexpr (C == 4 || C == 5) {
        inverseSmallVector<C>(src, dst);
        return;
    }
#endif
    float re[1 << C], im[1 << C];
#pragma GCC unroll 32
    for (int32_t i = 0; i < (1 << C); ++i) {
        re[reversedIndex(i, C)] = src[2 * i];
        im[reversedIndex(i, C)] = src[2 * i + 1];
    }
    inverseStage<C, 1>(re, im);
#pragma GCC unroll 32
    for (int32_t i = 0; i < (1 << C); ++i) {
        dst[2 * i] = re[i];
        dst[2 * i + 1] = im[i];
    }
}

void (*const kSmallInverse[6])(const float*, float*) = {
    complexFftOrderInverse<0>, complexFftOrderInverse<1>, complexFftOrderInverse<2>,
    complexFftOrderInverse<3>, complexFftOrderInverse<4>, complexFftOrderInverse<5>,
};

} // namespace
