// The checked float helpers of the vector variants: scaling by a constant with its alignment
// paths, and the clear and the copy through the byte kernels. Internal to the vector unit that
// includes it.
#pragma once

#include "copykernels.h"
#include "sigstatus.h"

#include <cstdint>
#include <cstring>
#include <pmmintrin.h>

namespace {

using namespace vorn::sig;

// One value, at any address.
[[gnu::always_inline]] inline void scaleOne(const float* src, float c, float* dst)
{
    float v;
    std::memcpy(&v, src, sizeof(v));
    v *= c;
    std::memcpy(dst, &v, sizeof(v));
}

// dst[i] = src[i] * c. Outputs of 16-byte aligned steps stream past the caches when src sits
// elsewhere within 16 bytes, or when there are more than 16384 steps of eight.
void scaleFloatsKernel(const float* src, float c, float* dst, int32_t count)
{
    int32_t i = 0;
    if (count < 11) {
        for (; i < count; ++i)
            scaleOne(src + i, c, dst + i);
        return;
    }
    const __m128 vc = _mm_set1_ps(c);
    if (reinterpret_cast<uintptr_t>(dst) & 3) {
        for (; i + 8 <= count; i += 8) {
            _mm_storeu_ps(dst + i, _mm_mul_ps(_mm_loadu_ps(src + i), vc));
            _mm_storeu_ps(dst + i + 4, _mm_mul_ps(_mm_loadu_ps(src + i + 4), vc));
        }
    } else {
        for (; reinterpret_cast<uintptr_t>(dst + i) & 15; ++i)
            scaleOne(src + i, c, dst + i);
        const int32_t steps = (count - i) / 8;
        const bool srcAligned = (reinterpret_cast<uintptr_t>(src + i) & 15) == 0;
        if (!srcAligned || steps > 0x4000) {
            for (int32_t step = 0; step < steps; ++step, i += 8) {
                const __m128 a = srcAligned ? _mm_load_ps(src + i) : _mm_loadu_ps(src + i);
                const __m128 b = srcAligned ? _mm_load_ps(src + i + 4) : _mm_loadu_ps(src + i + 4);
                _mm_stream_ps(dst + i, _mm_mul_ps(a, vc));
                _mm_stream_ps(dst + i + 4, _mm_mul_ps(b, vc));
            }
            // The streamed stores are ordered before whatever the caller stores next.
            _mm_sfence();
        } else {
            for (int32_t step = 0; step < steps; ++step, i += 8) {
                _mm_store_ps(dst + i, _mm_mul_ps(_mm_load_ps(src + i), vc));
                _mm_store_ps(dst + i + 4, _mm_mul_ps(_mm_load_ps(src + i + 4), vc));
            }
        }
    }
    for (; i < count; ++i)
        scaleOne(src + i, c, dst + i);
}

SignalStatus zeroFloats(float* dst, int32_t count)
{
    if (!dst)
        return statusNullPointer;
    if (count <= 0)
        return statusBadLength;
    // The byte clear counts in 32 bits.
    const size_t bytes = size_t(count) * sizeof(float);
    if (bytes > size_t(INT32_MAX))
        std::memset(dst, 0, bytes);
    else
        zeroBytes(dst, int32_t(bytes));
    return statusOk;
}

SignalStatus copyFloats(const float* src, float* dst, int32_t count)
{
    if (!src || !dst)
        return statusNullPointer;
    if (count < 1)
        return statusBadLength;
    const size_t bytes = size_t(count) * sizeof(float);
    // The copy kernel takes neither overlap nor a count of 2^31 bytes or more; a filter run in
    // place ends here with src equal to dst.
    if (src == dst)
        return statusOk;
    const uintptr_t from = reinterpret_cast<uintptr_t>(src), to = reinterpret_cast<uintptr_t>(dst);
    if ((to < from + bytes && from < to + bytes) || bytes > size_t(INT32_MAX))
        std::memmove(dst, src, bytes);
    else
        copyBytes(src, dst, int32_t(bytes));
    return statusOk;
}

} // namespace
