// The float and byte helpers shared by the filter and transform code of a variant unit: scaling
// by a constant with its alignment paths, and the checked clear and copy, which run through the
// byte kernels in the vector units. Internal to the unit that includes it; the unit defines
// VORN_SIG_VECTOR first.
#pragma once

#if VORN_SIG_VECTOR
#include "copykernels.h"
#endif
#include "sigstatus.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <xmmintrin.h>

namespace {

using namespace vorn::sig;

// The byte clear of the unit: the vector units' kernel, which counts in 32 bits, where it can.
inline void clearBytes(void* dst, size_t bytes)
{
#if VORN_SIG_VECTOR
    if (bytes <= size_t(INT32_MAX)) {
        zeroBytes(dst, int32_t(bytes));
        return;
    }
#endif
    std::memset(dst, 0, bytes);
}

// The byte copy of the unit between arrays that do not overlap.
inline void copySeparateBytes(const void* src, void* dst, size_t bytes)
{
#if VORN_SIG_VECTOR
    if (bytes <= size_t(INT32_MAX)) {
        copyBytes(src, dst, int32_t(bytes));
        return;
    }
#endif
    std::memcpy(dst, src, bytes);
}

// One value, at any address.
[[gnu::always_inline]] inline void scaleOne(const float* src, float c, float* dst)
{
    float v;
    std::memcpy(&v, src, sizeof(v));
    v *= c;
    std::memcpy(dst, &v, sizeof(v));
}

// dst[i] = src[i] * c; dst may be src. Outputs of 16-byte aligned steps stream past the caches
// when src sits elsewhere within 16 bytes, or when there are more than 16384 steps of eight.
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

// The checked clear and copy of count items: -8 for a null pointer before -6 for a count below
// 1. The copy takes arrays that do not overlap.
template <class T>
SignalStatus clearItemsChecked(T* dst, int32_t count)
{
    if (!dst)
        return statusNullPointer;
    if (count < 1)
        return statusBadLength;
    clearBytes(dst, size_t(count) * sizeof(T));
    return statusOk;
}

template <class T>
SignalStatus copyItemsChecked(const T* src, T* dst, int32_t count)
{
    if (!src || !dst)
        return statusNullPointer;
    if (count < 1)
        return statusBadLength;
    copySeparateBytes(src, dst, size_t(count) * sizeof(T));
    return statusOk;
}

SignalStatus zeroFloats(float* dst, int32_t count)
{
    return clearItemsChecked(dst, count);
}

#if VORN_SIG_VECTOR
SignalStatus copyFloats(const float* src, float* dst, int32_t count)
{
    if (!src || !dst)
        return statusNullPointer;
    if (count < 1)
        return statusBadLength;
    const size_t bytes = size_t(count) * sizeof(float);
    // The copy kernel takes no overlap; a filter run in place ends here with src equal to dst.
    if (src == dst)
        return statusOk;
    const uintptr_t from = reinterpret_cast<uintptr_t>(src), to = reinterpret_cast<uintptr_t>(dst);
    if (to < from + bytes && from < to + bytes)
        std::memmove(dst, src, bytes);
    else
        copySeparateBytes(src, dst, bytes);
    return statusOk;
}
#endif

} // namespace
