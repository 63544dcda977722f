// The scaled integer magnitudes of the vector variants: |z| 2^-e of complex 16-bit values
// (interleaved or as two arrays) rounded to the nearest integer, halves to even, and limited to
// 32767; and of complex 32-bit values in double precision, limited to 2^31 - 1. Internal to the
// vector unit that includes it; the kernels check nothing.
#pragma once

#include "variantroutines.h"

#include <cstdint>
#include <cstring>
#include <emmintrin.h>

namespace {

// The per-call constants of the 16-bit kernels.
struct ScaledMagnitude16
{
    int32_t exponent;
    __m128 half; // 0.5 2^-e
};

ScaledMagnitude16 scaledMagnitude16(int32_t exponent)
{
    float c = 0.5f;
    for (int64_t i = 0; i < exponent && c != 0.0f; ++i)
        c *= 0.5f;
    for (int64_t i = 0; i < -int64_t(exponent) && c < 3.0e38f; ++i)
        c *= 2.0f;
    return {exponent, _mm_set1_ps(c)};
}

// The correctly rounded, limited result of one lane from its exact sum of squares and the
// estimate truncated: the estimate is within a unit below the result, so one exact test on the
// sum settles it.
int16_t roundedMagnitude16(uint32_t sum, int32_t truncated, int32_t exponent)
{
    if (sum == 0 || exponent >= 17)
        return 0;
    if (exponent <= -16)
        return 32767;
    const uint64_t s = sum;
    uint64_t q = truncated < 0 ? 32767 : uint64_t(truncated);
    if (exponent == 0) {
        q = q > 32767 ? 32767 : q;
        if (s > q * (q + 1))
            ++q;
    } else if (exponent > 0) {
        // R > q + 1/2, or R = q + 1/2 with q odd: s + (q mod 2) > 4^e (q^2 + q) + 4^(e-1).
        const uint64_t power = uint64_t(1) << (2 * exponent);
        if (s + (q & 1) > power * (q * q + q) + power / 4)
            ++q;
    } else {
        q = q > 32767 ? 32767 : q;
        if ((s << (-2 * exponent)) > q * (q + 1))
            ++q;
    }
    return int16_t(q > 32767 ? 32767 : q);
}

// Four lanes of sums of squares (2^31 wrapped to the most negative value) to their results.
void magnitudeLanes16(__m128i sums, const ScaledMagnitude16& k, int16_t out[4])
{
    __m128 f = _mm_cvtepi32_ps(sums);
    __m128 estimateOf = f;
    if (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(_mm_set1_epi32(1), sums))) != 0) {
        // A zero or the wrapped 2^31: positive again, and a finite estimate for the zeros while
        // t is still formed from the zero itself.
        f = _mm_and_ps(f, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
        const __m128 zero = _mm_cmpeq_ps(f, _mm_setzero_ps());
        estimateOf = _mm_or_ps(_mm_andnot_ps(zero, f), _mm_and_ps(zero, _mm_set1_ps(3.0f)));
    }
    const __m128 y = _mm_rsqrt_ps(estimateOf);
    const __m128 t = _mm_mul_ps(f, y);
    const __m128 u = _mm_mul_ps(y, t);
    const __m128 e = _mm_mul_ps(t, _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(3.0f), u), k.half));
    int32_t truncated[4], sum[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(truncated), _mm_cvttps_epi32(e));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sum), sums);
    for (int32_t lane = 0; lane < 4; ++lane)
        out[lane] = roundedMagnitude16(uint32_t(sum[lane]), truncated[lane], k.exponent);
}

// Eight values a step, the last step short: pairsAt(i, left, low, high) gives the sums' operands,
// the interleaved (re, im) pairs of the up to eight values from i, four in each vector.
template <class PairsAt>
void magnitudeLoop16(int16_t* dst, int32_t count, int32_t exponent, PairsAt pairsAt)
{
    const ScaledMagnitude16 k = scaledMagnitude16(exponent);
    for (int32_t i = 0; i < count; i += 8) {
        const int32_t left = count - i < 8 ? count - i : 8;
        __m128i low, high;
        pairsAt(i, left, low, high);
        int16_t out[8];
        magnitudeLanes16(_mm_madd_epi16(low, low), k, out);
        if (left > 4)
            magnitudeLanes16(_mm_madd_epi16(high, high), k, out + 4);
        std::memcpy(dst + i, out, size_t(left) * sizeof(int16_t));
    }
}

// count interleaved (re, im) pairs of 16-bit integers to their scaled magnitudes.
void magnitudeS16Scaled(const int16_t* src, int16_t* dst, int32_t count, int32_t exponent)
{
    magnitudeLoop16(dst, count, exponent, [src](int32_t i, int32_t left, __m128i& low, __m128i& high) {
        if (left == 8) {
            low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
            high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i + 8));
            return;
        }
        int16_t pairs[16] = {};
        std::memcpy(pairs, src + 2 * i, size_t(left) * 4);
        low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs));
        high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs + 8));
    });
}

// The same from separate real-part and imaginary-part arrays.
void magnitudeSplitS16Scaled(const int16_t* re, const int16_t* im, int16_t* dst, int32_t count, int32_t exponent)
{
    magnitudeLoop16(dst, count, exponent, [re, im](int32_t i, int32_t left, __m128i& low, __m128i& high) {
        __m128i r, m;
        if (left == 8) {
            r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(re + i));
            m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(im + i));
        } else {
            int16_t realParts[8] = {}, imaginaryParts[8] = {};
            std::memcpy(realParts, re + i, size_t(left) * sizeof(int16_t));
            std::memcpy(imaginaryParts, im + i, size_t(left) * sizeof(int16_t));
            r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(realParts));
            m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(imaginaryParts));
        }
        low = _mm_unpacklo_epi16(r, m);
        high = _mm_unpackhi_epi16(r, m);
    });
}

// count interleaved (re, im) pairs of 32-bit integers to |z| 2^-e in double precision, limited
// to 2^31 - 1 and rounded to nearest, halves to even, whatever rounding mode the caller runs;
// the caller's mode is back on return.
void magnitudeS32Scaled(const int32_t* src, int32_t* dst, int32_t count, int32_t exponent)
{
    constexpr uint32_t roundingField = 0x6000;
    const uint32_t entry = _mm_getcsr();
    const bool changed = (entry & roundingField) != 0;
    if (changed)
        _mm_setcsr(entry & ~roundingField);
    const double limit = double(int32_t(0x7FFFFFFF));
    // 2^-e written into the exponent field; exponents beyond it act as the nearest one inside.
    const int32_t e = exponent < -1023 ? -1023 : exponent > 1022 ? 1022 : exponent;
    const uint64_t bits = uint64_t(1023 - e) << 52;
    double p = 0.0;
    std::memcpy(&p, &bits, sizeof(p));
    for (int32_t i = 0; i < count; ++i) {
        const double re = src[2 * i], im = src[2 * i + 1];
        double r = _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(re * re + im * im)));
        if (e != 0)
            r *= p;
        if (e <= 0 && r > limit)
            r = limit;
        dst[i] = _mm_cvtsd_si32(_mm_set_sd(r));
    }
    if (changed) {
        const uint32_t now = _mm_getcsr();
        _mm_setcsr((now & ~roundingField) | (entry & roundingField));
    }
}

const vorn::sig::IntegerMagnitudeTable kIntegerMagnitudes = {magnitudeS16Scaled, magnitudeSplitS16Scaled,
                                                            magnitudeS32Scaled};

} // namespace
