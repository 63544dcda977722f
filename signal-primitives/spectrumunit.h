// The spectrum routines of one variant unit: packed-spectrum expansion, complex magnitudes and
// the in-place product, in the scalar form (VORN_SIG_VECTOR 0) or the SSE3 form (1). Internal
// to the unit that includes it; the unit defines VORN_SIG_VECTOR first.
#pragma once

#include "sigstatus.h"

#include <cmath>
#include <cstring>

#if VORN_SIG_VECTOR
#include "copykernels.h"

#include <pmmintrin.h>
#endif

namespace {

using namespace vorn::sig;

#if VORN_SIG_VECTOR

// The count complex values ending at src + count, last first, each conjugated.
void mirrorConjugates(const float* src, float* dst, int32_t count)
{
    const uint32_t signBit = 0x80000000u;
    for (int32_t i = 0; i < count; ++i) {
        const float* from = src + 2 * (count - 1 - i);
        uint32_t im = 0;
        std::memcpy(&im, from + 1, 4);
        im ^= signBit;
        dst[2 * i] = from[0];
        std::memcpy(dst + 2 * i + 1, &im, 4);
    }
}

// Exact in double for values whose single-precision square would overflow.
float wideMagnitude(float re, float im)
{
    return float(std::sqrt(double(re) * re + double(im) * im));
}

void complexMagnitudeKernel(const float* src, float* dst, int32_t count)
{
    const __m128 smallest = _mm_set1_ps(1.17549435e-38f);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 threeHalves = _mm_set1_ps(1.5f);
    const __m128 largest = _mm_set1_ps(3.40282347e38f);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128 a = _mm_loadu_ps(src + 2 * i);
        const __m128 b = _mm_loadu_ps(src + 2 * i + 4);
        const __m128 sq0 = _mm_mul_ps(a, a);
        const __m128 sq1 = _mm_mul_ps(b, b);
        const __m128 sum = _mm_hadd_ps(sq0, sq1);
        const __m128 r = _mm_rsqrt_ps(sum);
        // One Newton step: r (1.5 - 0.5 s r^2), then s r.
        const __m128 refined = _mm_mul_ps(r, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(half, sum), _mm_mul_ps(r, r))));
        const __m128 estimate = _mm_mul_ps(sum, refined);
        const __m128 exact = _mm_sqrt_ps(sum);
        const __m128 useEstimate = _mm_and_ps(_mm_cmpge_ps(sum, smallest), _mm_cmple_ps(sum, largest));
        __m128 result = _mm_or_ps(_mm_and_ps(useEstimate, estimate), _mm_andnot_ps(useEstimate, exact));
        float out[4];
        _mm_storeu_ps(out, result);
        for (int32_t k = 0; k < 4; ++k) {
            // A sum that overflowed, from finite parts, is taken again in double.
            if (std::isinf(out[k]) && std::isfinite(src[2 * (i + k)]) && std::isfinite(src[2 * (i + k) + 1]))
                out[k] = wideMagnitude(src[2 * (i + k)], src[2 * (i + k) + 1]);
        }
        std::memcpy(dst + i, out, sizeof(out));
    }
    for (; i < count; ++i) {
        const float re = src[2 * i], im = src[2 * i + 1];
        const float sum = re * re + im * im;
        if (std::isinf(sum) && std::isfinite(re) && std::isfinite(im)) {
            dst[i] = wideMagnitude(re, im);
        } else if (sum >= 1.17549435e-38f && sum <= 3.40282347e38f) {
            const float r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(sum)));
            dst[i] = sum * (r * (1.5f - 0.5f * sum * r * r));
        } else {
            dst[i] = std::sqrt(sum);
        }
    }
}

void multiplyInPlaceKernel(const float* src, float* srcDst, int32_t count)
{
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128 a0 = _mm_loadu_ps(src + i);
        const __m128 a1 = _mm_loadu_ps(src + i + 4);
        _mm_storeu_ps(srcDst + i, _mm_mul_ps(_mm_loadu_ps(srcDst + i), a0));
        _mm_storeu_ps(srcDst + i + 4, _mm_mul_ps(_mm_loadu_ps(srcDst + i + 4), a1));
    }
    for (; i < count; ++i)
        srcDst[i] = src[i] * srcDst[i];
}

#endif

SignalStatus unitExpandPackedSpectrum(const float* src, float* dst, int32_t n)
{
    if (!src || !dst)
        return statusNullPointer;
    if (n <= 0)
        return statusBadLength;
    dst[0] = src[0];
    dst[1] = 0.0f;
#if VORN_SIG_VECTOR
    if (n % 2 == 0) {
        dst[n] = src[1];
        dst[n + 1] = 0.0f;
        if (n / 2 > 1) {
            copyBytes(src + 2, dst + 2, int32_t(sizeof(float)) * 2 * (n / 2 - 1));
            mirrorConjugates(src + 2, dst + 2 * (n / 2 + 1), n / 2 - 1);
        }
    } else if (n > 1) {
        copyBytes(src + 1, dst + 2, int32_t(sizeof(float)) * 2 * ((n - 1) / 2));
        mirrorConjugates(src + 1, dst + 2 * ((n + 1) / 2), (n - 1) / 2);
    }
#else
    if (n % 2 == 0) {
        dst[n] = src[1];
        dst[n + 1] = 0.0f;
        for (int32_t k = n / 2 - 1; k >= 1; --k) {
            dst[2 * k] = src[2 * k];
            dst[2 * k + 1] = src[2 * k + 1];
            dst[2 * (n - k)] = src[2 * k];
            dst[2 * (n - k) + 1] = -src[2 * k + 1];
        }
    } else {
        for (int32_t k = (n - 1) / 2; k >= 1; --k) {
            dst[2 * k] = src[2 * k - 1];
            dst[2 * k + 1] = src[2 * k];
            dst[2 * (n - k)] = src[2 * k - 1];
            dst[2 * (n - k) + 1] = -src[2 * k];
        }
    }
#endif
    return statusOk;
}

SignalStatus unitComplexMagnitude(const float* src, float* dst, int32_t count)
{
    if (!src || !dst)
        return statusNullPointer;
    if (count <= 0)
        return statusBadLength;
#if VORN_SIG_VECTOR
    complexMagnitudeKernel(src, dst, count);
#else
    for (int32_t i = 0; i < count; ++i) {
        const double re = src[2 * i], im = src[2 * i + 1];
        dst[i] = float(std::sqrt(re * re + im * im));
    }
#endif
    return statusOk;
}

SignalStatus unitMultiplyInPlace(const float* src, float* srcDst, int32_t count)
{
    if (!src || !srcDst)
        return statusNullPointer;
    if (count <= 0)
        return statusBadLength;
#if VORN_SIG_VECTOR
    multiplyInPlaceKernel(src, srcDst, count);
#else
    for (int32_t i = 0; i < count; ++i)
        srcDst[i] = src[i] * srcDst[i];
#endif
    return statusOk;
}

} // namespace
