// The alternating offset that keeps denormal numbers out of the signal path, on SSE vectors:
// shared by the buffer primitives and the biquad's second pass.
#pragma once

#include <cstdint>
#include <xmmintrin.h>

namespace vorn::primitives {

// buffer[i] += offset at even and -= offset at odd i, 8 samples per step with unaligned
// accesses, the rest one at a time. Subtracting the offset is adding its negation, so one vector
// add gives both signs with the scalar results.
inline void addAlternatingSse(int32_t count, float* buffer, float offset)
{
    const int32_t end = count > 0 ? count & ~7 : 0;
    const __m128 pattern = _mm_setr_ps(offset, -offset, offset, -offset);
    for (int32_t i = 0; i < end; i += 8) {
        _mm_storeu_ps(buffer + i, _mm_add_ps(_mm_loadu_ps(buffer + i), pattern));
        _mm_storeu_ps(buffer + i + 4, _mm_add_ps(_mm_loadu_ps(buffer + i + 4), pattern));
    }
    for (int32_t i = end; i < count; ++i)
        buffer[i] = (i & 1) ? buffer[i] - offset : buffer[i] + offset;
}

} // namespace vorn::primitives
