// The float scale and zero helpers shared by the filter and transform kernels of a variant unit.
// Internal to the unit that includes it.
#pragma once

#include "sigstatus.h"

#include <cstdint>
#include <cstring>
#include <xmmintrin.h>

namespace {

using namespace vorn::sig;

void multiplyByConstant(const float* src, float c, float* dst, int32_t count)
{
    const __m128 vc = _mm_set1_ps(c);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps(dst + i, _mm_mul_ps(_mm_loadu_ps(src + i), vc));
    for (; i < count; ++i)
        dst[i] = src[i] * c;
}

SignalStatus zeroFloats(float* dst, int32_t count)
{
    if (!dst)
        return statusNullPointer;
    if (count <= 0)
        return statusBadLength;
    std::memset(dst, 0, size_t(count) * sizeof(float));
    return statusOk;
}

} // namespace
