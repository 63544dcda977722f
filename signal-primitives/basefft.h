// The baseline transform core of the scalar variant: the radix-4 transform of bit-reversed data,
// the transforms of 2^11 points and more by 1024-point blocks merged in radix-2 passes or by
// four-step levels of rows and columns, and the half-length transforms of the real transform.
// Internal to the scalar unit (through realfft.h, after the kernels it calls).
#pragma once

#include <bit>
#include <cstdint>

namespace {

using Point = Cx<float>;

[[gnu::always_inline]] inline Point pointAt(const float* data, int64_t i)
{
    return {data[2 * i], data[2 * i + 1]};
}

[[gnu::always_inline]] inline void putPoint(float* data, int64_t i, Point v)
{
    data[2 * i] = v.re;
    data[2 * i + 1] = v.im;
}

// The four points at base + j + q quarter (q = 0 ... 3), the last three already multiplied by
// their twiddles, through one radix-4 butterfly: the quarters hold the sub-transforms of the
// residues 0, 2, 1, 3.
[[gnu::always_inline]] inline void radix4Butterfly(float* data, int64_t at, int64_t quarter, Point a, Point b,
                                                   Point c, Point d)
{
    const Point u[4] = {a, c, b, d};
    Point y[4];
    dft4<false>(u, y);
#pragma GCC unroll 4
    for (int64_t q = 0; q < 4; ++q)
        putPoint(data, at + q * quarter, y[q]);
}

// The forward transform of `count` points (4 ... 4096) in bit-reversed order into natural order
// in place, with the radix-4 twiddle table built for count points: a 4-point first pass, a
// radix-2 pass when the order is odd, then radix-4 passes. Kernel: checks nothing.
void cfftBaseInPlace(float* data, int64_t count, const float* table)
{
    for (int64_t t = 0; t < count; t += 4)
        radix4Butterfly(data, t, 1, pointAt(data, t), pointAt(data, t + 1), pointAt(data, t + 2),
                        pointAt(data, t + 3));
    int64_t length = 16;
    if (std::countr_zero(uint64_t(count)) & 1) {
        // The upper half of each group of eight times w8^q: 1, (w, -w), -i, (-w, -w).
        const float w = table[6 * (count / 8)], minusW = table[6 * (count / 8) + 1];
        for (int64_t t = 0; t < count; t += 8) {
            const Point odd[4] = {pointAt(data, t + 4), times(pointAt(data, t + 5), w, minusW),
                                  rotate<false>(pointAt(data, t + 6)), times(pointAt(data, t + 7), minusW, minusW)};
#pragma GCC unroll 4
            for (int64_t q = 0; q < 4; ++q) {
                const Point even = pointAt(data, t + q);
                putPoint(data, t + q, even + odd[q]);
                putPoint(data, t + 4 + q, even - odd[q]);
            }
        }
        length = 32;
    }
    for (; length <= count; length *= 4) {
        const int64_t quarter = length / 4, stride = count / length;
        for (int64_t base = 0; base < count; base += length) {
            radix4Butterfly(data, base, quarter, pointAt(data, base), pointAt(data, base + quarter),
                            pointAt(data, base + 2 * quarter), pointAt(data, base + 3 * quarter));
            for (int64_t j = 1; j < quarter; ++j) {
                const float* w = table + 6 * j * stride;
                const int64_t at = base + j;
                radix4Butterfly(data, at, quarter, pointAt(data, at), times(pointAt(data, at + quarter), w[2], w[3]),
                                times(pointAt(data, at + 2 * quarter), w[0], w[1]),
                                times(pointAt(data, at + 3 * quarter), w[4], w[5]));
            }
        }
    }
}

// 2^11 or 2^12 bit-reversed points: the 1024-point blocks from the last to the first, each
// scaled as the record asks, then the combining passes.
void cfftBaseBlocks(const RealFftSpec* spec, float* data, int64_t count)
{
    constexpr int64_t block = int64_t(1) << kBlockOrder;
    for (int64_t b = count / block; b-- > 0;) {
        float* at = data + 2 * block * b;
        cfftBaseInPlace(at, block, spec->twiddleTable);
        if (spec->scaleForward == 1)
            scaleInPlace(spec->scaleFactor, at, int32_t(2 * block));
    }
    combineBlocks(data, count, block, spec->blockCombineTable, 1, 256);
}

// One four-step level of 2^m bit-reversed points in place: 2^x rows of 2^r points (by the
// radix-4 kernel, the blocks or one level deeper; scaled as the record asks), then the columns
// four at a time through the work area: times their factors, 2^x-point transforms, back in
// natural order. Kernel: checks nothing.
void cfftBaseLevel(const RealFftSpec* spec, float* data, int32_t m, int32_t depth, float* work)
{
    const int32_t x = outerLevelOf(m), r = m - x;
    const int64_t rows = int64_t(1) << x, length = int64_t(1) << r;
    for (int64_t j = 0; j < rows; ++j) {
        float* row = data + 2 * j * length;
        if (r <= kSingleTableLimit) {
            cfftBaseInPlace(row, length, spec->twiddleTable);
            if (spec->scaleForward == 1)
                scaleInPlace(spec->scaleFactor, row, int32_t(2 * length));
        } else if (outerLevelOf(r) == 0) {
            cfftBaseBlocks(spec, row, length);
        } else {
            cfftBaseLevel(spec, row, r, depth + 1, work);
        }
    }
    const float* factor = spec->passTables[depth];
    const float* columnTable = spec->factorTables[depth];
    for (int64_t g = 0; g < length; g += 4) {
        for (int64_t j = 0; j < rows; ++j)
#pragma GCC unroll 4
            for (int64_t q = 0; q < 4; ++q, factor += 2)
                putPoint(work, q * rows + j, times(pointAt(data, j * length + g + q), factor[0], factor[1]));
        for (int64_t q = 0; q < 4; ++q)
            cfftBaseInPlace(work + 2 * q * rows, rows, columnTable);
        for (int64_t j = 0; j < rows; ++j)
#pragma GCC unroll 4
            for (int64_t q = 0; q < 4; ++q)
                putPoint(data, j * length + g + q, pointAt(work, q * rows + j));
    }
}

// The 2^m points of src (m of 11 or more) into dst (which may be src) in natural order, scaled
// as the record asks: the swap-list permutation, then the blocks or the levels. work holds the
// record's work bytes from its first 32-byte boundary. Kernel: checks nothing.
void cfftBaseLarge(const RealFftSpec* spec, const float* src, float* dst, int32_t m, void* work)
{
    const int64_t count = int64_t(1) << m;
    if (src == dst)
        kBitReversals.swapInPlace64(dst, count, spec->permTable);
    else
        kBitReversals.swapCopy64(src, dst, count, spec->permTable);
    if (outerLevelOf(m) == 0)
        cfftBaseBlocks(spec, dst, count);
    else
        cfftBaseLevel(spec, dst, m, 0, alignedWork(work));
}

// The record's half length of 64 points and more from src into dst (which may be src): directly
// up to 2^10 points (unscaled), through the blocks or levels above (scaled as the record asks).
void cfftBaseForward(const RealFftSpec* spec, const float* src, float* dst, int32_t m, void* work)
{
    if (m > kSingleTableLimit) {
        cfftBaseLarge(spec, src, dst, m, work);
        return;
    }
    const int64_t count = int64_t(1) << m;
    if (src == dst)
        kBitReversals.swapInPlace64(dst, count, spec->permTable);
    else
        kBitReversals.swapCopy64(src, dst, count, spec->permTable);
    cfftBaseInPlace(dst, count, spec->twiddleTable);
}

} // namespace
