// The blocking and radix-pass kernels of the cache-blocked transforms: the checked copy, row
// gathers and scatters between a large array and a SplitQuad work block, radix-2/4/8 passes on
// such blocks, the constant multiplier and the radix-2 block combining. Internal to the variant
// unit that includes it (through realfft.h, after the pass code it reuses).
#pragma once

#include <complex>
#include <cstdint>
#include <cstring>

namespace {

SignalStatus copyChecked(const void* src, void* dst, int32_t count)
{
    return copyItemsChecked(static_cast<const unsigned char*>(src), static_cast<unsigned char*>(dst), count);
}

// The vector width of the pass kernels on SplitQuad blocks: one block of four.
#if VORN_SIG_VECTOR
using QuadLanes = Vec4;
#else
using QuadLanes = float;
#endif

// f groups of R g points (g a multiple of 4) from src to dst (which may be src), the twiddles of
// each run of four positions as R - 1 SplitQuads.
template <bool Inverse, int R>
void quadPass(const float* src, float* dst, int64_t g, int64_t groups, const float* twiddles)
{
    radixPass<Inverse, R, QuadLanes, PassOutput::work>(QuadBlocks{const_cast<float*>(src)}, QuadBlocks{dst}, groups * R * g, g,
                                            twiddles, 4, PassTarget{nullptr, nullptr});
}

void radix2Pass(const float* src, float* dst, int64_t g, int64_t groups, const float* twiddles)
{
    quadPass<false, 2>(src, dst, g, groups, twiddles);
}

void radix4Pass(const float* src, float* dst, int64_t g, int64_t groups, const float* twiddles)
{
    quadPass<false, 4>(src, dst, g, groups, twiddles);
}

// In place on block; the second argument is not read.
void radix8Pass(float* block, float*, int64_t g, int64_t groups, const float* twiddles)
{
    quadPass<false, 8>(block, block, g, groups, twiddles);
}

void radix2PassInverse(const float* src, float* dst, int64_t g, int64_t groups, const float* twiddles)
{
    quadPass<true, 2>(src, dst, g, groups, twiddles);
}

void radix4PassInverse(const float* src, float* dst, int64_t g, int64_t groups, const float* twiddles)
{
    quadPass<true, 4>(src, dst, g, groups, twiddles);
}

void radix8PassInverse(float* block, float*, int64_t g, int64_t groups, const float* twiddles)
{
    quadPass<true, 8>(block, block, g, groups, twiddles);
}

// Row r of `rows` rows of `width` points (a multiple of 8) at src + r stride into the block, one
// row after the other, unchanged.
void gatherRows(const float* src, float* block, int64_t stride, int64_t rows, int64_t width)
{
    for (int64_t r = 0; r < rows; ++r)
        std::memcpy(block + 2 * r * width, src + 2 * r * stride, sizeof(float) * size_t(2 * width));
}

// The reverse of gatherRows; with interleave 1 each SplitQuad becomes four interleaved values.
void scatterRows(float* dst, const float* block, int64_t stride, int64_t rows, int64_t width, int32_t interleave)
{
    for (int64_t r = 0; r < rows; ++r) {
        const float* from = block + 2 * r * width;
        float* to = dst + 2 * r * stride;
        if (interleave != 1) {
            std::memcpy(to, from, sizeof(float) * size_t(2 * width));
            continue;
        }
        for (int64_t q = 0; q < width; q += 4, from += 8, to += 8) {
#if VORN_SIG_VECTOR
            storeInterleaved(to, loadV<Vec4>(from), loadV<Vec4>(from + 4));
#else
            for (int32_t i = 0; i < 4; ++i)
                storeInterleaved(to + 2 * i, from[i], from[4 + i]);
#endif
        }
    }
}

// As gatherRows from separate real and imaginary arrays (stride in floats), each four points
// becoming one SplitQuad.
void gatherRowsSplit(const float* re, const float* im, float* block, int64_t stride, int64_t rows, int64_t width)
{
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t q = 0; q < width; q += 4) {
            float* to = block + 2 * (r * width + q);
            std::memcpy(to, re + r * stride + q, 16);
            std::memcpy(to + 4, im + r * stride + q, 16);
        }
}

void scatterRowsSplit(float* re, float* im, const float* block, int64_t stride, int64_t rows, int64_t width)
{
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t q = 0; q < width; q += 4) {
            const float* from = block + 2 * (r * width + q);
            std::memcpy(re + r * stride + q, from, 16);
            std::memcpy(im + r * stride + q, from + 4, 16);
        }
}

// data[i] times factor in place.
void multiplyByConstant(float factor, float* data, int64_t count)
{
    scaleFloatsKernel(data, factor, data, int32_t(count));
}

// Joins the n / blockLength blocks of data (n interleaved values, each block the transform of its
// part of a bit-reversed sequence) pairwise by radix-2 stages until one block is left; table
// holds exp(-2 pi i k / n) for k below n / 4. Each stage runs over its half blocks in runs of
// run / 2 points, every block pair for one run before the next.
void combineBlocks(float* data, int64_t n, int64_t blockLength, const float* table, int32_t, int64_t run)
{
    using C = std::complex<float>;
    auto* points = reinterpret_cast<C*>(data);
    const auto* w = reinterpret_cast<const C*>(table);
    for (int64_t length = blockLength, blocks = n / blockLength; blocks >= 2; length *= 2, blocks /= 2) {
        const int64_t step = blocks / 2;
        for (int64_t p0 = 0; p0 < length; p0 += run / 2)
            for (int64_t pair = 0; pair < blocks; pair += 2) {
                C* a = points + pair * length;
                C* b = a + length;
                for (int64_t p = p0; p < p0 + run / 2 && p < length; ++p) {
                    const C factor = p < length / 2 ? w[p * step] : C(0.0f, -1.0f) * w[(p - length / 2) * step];
                    const C v = b[p] * factor;
                    const C top = a[p];
                    a[p] = top + v;
                    b[p] = top - v;
                }
            }
    }
}

} // namespace
