// OptAudioprimitivesPIII and OptAudioprimitivesPrescott: the buffer primitives on SSE vectors,
// 8 samples per step (the mixes 32 first) with the remainder one at a time. Loads and stores are
// unaligned, so a buffer off the 16-byte grid gives the same results instead of a fault.
#include "audio/primitives/optaudioprimitives.h"

#include "audio/primitives/alternatingoffset.h"
#include "audio/primitives/delayline.h"

#include <cmath>
#include <cstring>
#include <pmmintrin.h>
#include <xmmintrin.h>

namespace vorn {

namespace {

// Runs the buffer primitives on vectors of four floats and finishes each buffer with scalar code
// that does the same arithmetic. wideEnd and vectorEnd cut a count into a part for 32-sample steps
// (mixes only), a part for 8-sample steps and a tail, and each loop starts at the index where the
// one before it stopped. Sums run from source 0 upward in all three parts, which keeps them
// bit-identical to the scalar variant. The SSE variant passes its delay line to the generic object
// it owns, while the SSE3 variant runs the shared delay-line routine with its own copy function.
inline __m128 magnitude(__m128 x)
{
    // -0.0f has only the sign bit set, so and-not clears that bit and leaves the rest of each lane
    // as it was.
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), x);
}

// The sum of sources 0 to n - 1 at index i, four samples, from source 0 upward.
inline __m128 sumAt(const float* const* srcs, int32_t n, int32_t i)
{
    __m128 sum = _mm_loadu_ps(srcs[0] + i);
    for (int32_t j = 1; j < n; ++j)
        sum = _mm_add_ps(sum, _mm_loadu_ps(srcs[j] + i));
    return sum;
}

// Must stay a power of two, since wideEnd masks with it, and must equal the eight vectors of four
// samples that WideSums holds and storeWide writes.
constexpr int32_t kWideStep = 32;

// The sums of sources 0 to n - 1 at the kWideStep samples from i, each from source 0 upward as
// sumAt adds them: the eight sums are independent chains, so their additions overlap where one
// chain would wait for each addition in turn. Spelled out, so that the sums stay in registers.
struct WideSums
{
    __m128 v0, v1, v2, v3, v4, v5, v6, v7;
};

inline WideSums sumWideAt(const float* const* srcs, int32_t n, int32_t i)
{
    const float* first = srcs[0] + i;
    WideSums s{_mm_loadu_ps(first),      _mm_loadu_ps(first + 4),  _mm_loadu_ps(first + 8),
               _mm_loadu_ps(first + 12), _mm_loadu_ps(first + 16), _mm_loadu_ps(first + 20),
               _mm_loadu_ps(first + 24), _mm_loadu_ps(first + 28)};
    for (int32_t j = 1; j < n; ++j) {
        const float* src = srcs[j] + i;
        s.v0 = _mm_add_ps(s.v0, _mm_loadu_ps(src));
        s.v1 = _mm_add_ps(s.v1, _mm_loadu_ps(src + 4));
        s.v2 = _mm_add_ps(s.v2, _mm_loadu_ps(src + 8));
        s.v3 = _mm_add_ps(s.v3, _mm_loadu_ps(src + 12));
        s.v4 = _mm_add_ps(s.v4, _mm_loadu_ps(src + 16));
        s.v5 = _mm_add_ps(s.v5, _mm_loadu_ps(src + 20));
        s.v6 = _mm_add_ps(s.v6, _mm_loadu_ps(src + 24));
        s.v7 = _mm_add_ps(s.v7, _mm_loadu_ps(src + 28));
    }
    return s;
}

// Stores the wide sums times the gain at dst, added to what dst holds when accumulate is set.
inline void storeWide(const WideSums& s, __m128 gain, float* dst, bool accumulate)
{
    const __m128 sums[] = {s.v0, s.v1, s.v2, s.v3, s.v4, s.v5, s.v6, s.v7};
    for (int32_t v = 0; v < 8; ++v) {
        const __m128 scaled = _mm_mul_ps(sums[v], gain);
        _mm_storeu_ps(dst + 4 * v, accumulate ? _mm_add_ps(scaled, _mm_loadu_ps(dst + 4 * v)) : scaled);
    }
}

// The samples covered by whole wide steps: a count of 77 gives 64. A negative count must give 0,
// because masking -5 would give -32 and the later loops would start in front of the buffer.
inline int32_t wideEnd(int32_t count)
{
    return count > 0 ? count & ~(kWideStep - 1) : 0;
}

// Adds in the same order as sumAt; float addition depends on order, so a different one could
// change the last bits of the tail samples.
inline float sumAtScalar(const float* const* srcs, int32_t n, int32_t i)
{
    float sum = srcs[0][i];
    for (int32_t j = 1; j < n; ++j)
        sum += srcs[j][i];
    return sum;
}

// The samples covered by steps of 8: a count of 77 gives 72, leaving 72 to 76 for the scalar tail.
// It is never below wideEnd, as a multiple of 32 is also a multiple of 8.
inline int32_t vectorEnd(int32_t count)
{
    return count > 0 ? count & ~7 : 0;
}

// The target attribute enables the SSE3 load for this function alone, so it may run only on a
// processor with SSE3; createFor ensures that by choosing the Prescott variant only after hasSse3.
__attribute__((target("sse3"))) void copySse3(int32_t count, const float* src, float* dst)
{
    if (count <= 0)
        return;
    const bool sourceAligned = (reinterpret_cast<uintptr_t>(src) & 15) == 0;
    const bool targetAligned = (reinterpret_cast<uintptr_t>(dst) & 15) == 0;
    // The vector loop is kept for an unaligned source with an aligned destination. The destination
    // test is a requirement, since _mm_store_si128 faults on an address off the 16-byte grid.
    if (sourceAligned || !targetAligned) {
        std::memmove(dst, src, size_t(count) * sizeof(float));
        return;
    }
    // Each block is 32 floats, or 128 bytes in eight 16-byte moves, so dst + i stays aligned. A
    // count of 77 moves 64 samples here and leaves 13 to the memmove.
    const int32_t blocks = count & ~31;
    for (int32_t i = 0; i < blocks; i += 32) {
        const auto* from = reinterpret_cast<const __m128i*>(src + i);
        auto* to = reinterpret_cast<__m128i*>(dst + i);
        for (int32_t k = 0; k < 8; ++k)
            _mm_store_si128(to + k, _mm_lddqu_si128(from + k));
    }
    if (count > blocks)
        std::memmove(dst + blocks, src + blocks, size_t(count - blocks) * sizeof(float));
}

} // namespace

// Ends the object's life, so it must not be used after this call. generic_ is null when the object
// is a Prescott variant, which passes null to this base.
void OptAudioprimitivesPIII::release()
{
    if (generic_)
        generic_->release();
    delete this;
}

int32_t OptAudioprimitivesPIII::scaleWithPeak(int32_t count, const float* src, float* dst, float& peak, float gain)
{
    const int32_t end = vectorEnd(count);
    float p = peak;
    if (end > 0) {
        const __m128 g = _mm_set1_ps(gain);
        __m128 high = _mm_setzero_ps();
        for (int32_t i = 0; i < end; i += 8) {
            const __m128 a = _mm_mul_ps(_mm_loadu_ps(src + i), g);
            const __m128 b = _mm_mul_ps(_mm_loadu_ps(src + i + 4), g);
            _mm_storeu_ps(dst + i, a);
            _mm_storeu_ps(dst + i + 4, b);
            // _mm_max_ps returns its second operand when either one is NaN, unlike the scalar
            // comparison; the peak therefore matches the scalar variant only for input without
            // NaN.
            high = _mm_max_ps(high, _mm_max_ps(magnitude(a), magnitude(b)));
        }
        // Folds four lanes into one: for 1, 4, 2, 3 the upper pair is laid over the lower, giving
        // 2 and 4 in the low lanes, then lane 1 is compared with lane 0 and leaves 4.
        high = _mm_max_ps(high, _mm_movehl_ps(high, high));
        high = _mm_max_ss(high, _mm_shuffle_ps(high, high, 1));
        const float blockPeak = _mm_cvtss_f32(high);
        // high started at 0 rather than at the caller's peak, so the two are compared here and an
        // earlier, larger peak survives.
        if (blockPeak > p)
            p = blockPeak;
    }
    for (int32_t i = end; i < count; ++i) {
        const float x = src[i] * gain;
        dst[i] = x;
        if (std::fabs(x) > p)
            p = std::fabs(x);
    }
    peak = p;
    return 1;
}

int32_t OptAudioprimitivesPIII::delayLine(int32_t count, const float* src, float* dst, float* ring, int32_t ringLength,
                                          int32_t writePos, int32_t readPos)
{
    // Needs a non-null generic_; the Prescott variant, whose base pointer is null, overrides this
    // method and does not come here.
    return generic_->delayLine(count, src, dst, ring, ringLength, writePos, readPos);
}

int32_t OptAudioprimitivesPIII::fill(int32_t count, float* dst, float value)
{
    if (count <= 0)
        return 1;
    if (value == 0.0f) {
        std::memset(dst, 0, size_t(count) * sizeof(float));
        return 1;
    }
    const int32_t end = vectorEnd(count);
    // Blocks start at multiples of 8, so lane 0 always falls on an even index and takes +value.
    // The tail tests the index itself and continues the pattern: with a count of 11, samples 8 to
    // 10 get +, -, +.
    const __m128 pattern = _mm_setr_ps(value, -value, value, -value);
    for (int32_t i = 0; i < end; i += 8) {
        _mm_storeu_ps(dst + i, pattern);
        _mm_storeu_ps(dst + i + 4, pattern);
    }
    for (int32_t i = end; i < count; ++i)
        dst[i] = (i & 1) ? -value : value;
    return 1;
}

int32_t OptAudioprimitivesPIII::copyWithGain(int32_t count, const float* src, float* dst, float gain)
{
    if (count <= 0)
        return 1;
    if (gain == 1.0f) {
        std::memmove(dst, src, size_t(count) * sizeof(float));
        return 1;
    }
    const int32_t end = vectorEnd(count);
    const __m128 g = _mm_set1_ps(gain);
    for (int32_t i = 0; i < end; i += 8) {
        // Both halves are loaded before either is stored, so scaling in place with src equal to
        // dst works.
        const __m128 a = _mm_mul_ps(_mm_loadu_ps(src + i), g);
        const __m128 b = _mm_mul_ps(_mm_loadu_ps(src + i + 4), g);
        _mm_storeu_ps(dst + i, a);
        _mm_storeu_ps(dst + i + 4, b);
    }
    for (int32_t i = end; i < count; ++i)
        dst[i] = src[i] * gain;
    return 1;
}

int32_t OptAudioprimitivesPIII::copyToMany(int32_t count, const float* src, float* const* dsts, int32_t n, float gain)
{
    if (n <= 0)
        return 1;
    // Handing over a single destination lets a gain of 1 take the memmove path; with more
    // destinations the samples are multiplied even by 1.
    if (n == 1)
        return copyWithGain(count, src, dsts[0], gain);
    const int32_t end = vectorEnd(count);
    const __m128 g = _mm_set1_ps(gain);
    for (int32_t i = 0; i < end; i += 8) {
        const __m128 a = _mm_mul_ps(_mm_loadu_ps(src + i), g);
        const __m128 b = _mm_mul_ps(_mm_loadu_ps(src + i + 4), g);
        for (int32_t j = 0; j < n; ++j) {
            _mm_storeu_ps(dsts[j] + i, a);
            _mm_storeu_ps(dsts[j] + i + 4, b);
        }
    }
    for (int32_t i = end; i < count; ++i) {
        const float x = src[i] * gain;
        for (int32_t j = 0; j < n; ++j)
            dsts[j][i] = x;
    }
    return 1;
}

int32_t OptAudioprimitivesPIII::mixToOne(int32_t count, const float* const* srcs, float* dst, int32_t n, float gain)
{
    if (n <= 1)
        return copyWithGain(count, srcs[0], dst, gain);
    const int32_t wide = wideEnd(count);
    const int32_t end = vectorEnd(count);
    const __m128 g = _mm_set1_ps(gain);
    // A count of 77 is split into 0 to 63 here, 64 to 71 in the 8-sample loop and 72 to 76 in the
    // scalar one.
    for (int32_t i = 0; i < wide; i += kWideStep)
        storeWide(sumWideAt(srcs, n, i), g, dst + i, false);
    for (int32_t i = wide; i < end; i += 8) {
        const __m128 a = _mm_mul_ps(sumAt(srcs, n, i), g);
        const __m128 b = _mm_mul_ps(sumAt(srcs, n, i + 4), g);
        _mm_storeu_ps(dst + i, a);
        _mm_storeu_ps(dst + i + 4, b);
    }
    for (int32_t i = end; i < count; ++i)
        dst[i] = sumAtScalar(srcs, n, i) * gain;
    return 1;
}

int32_t OptAudioprimitivesPIII::addWithGain(int32_t count, const float* src, float* dst, float gain)
{
    const int32_t end = vectorEnd(count);
    const __m128 g = _mm_set1_ps(gain);
    // No test of the count is needed: for 0 or less, end is 0 and neither loop runs.
    for (int32_t i = 0; i < end; i += 8) {
        const __m128 a = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(src + i), g), _mm_loadu_ps(dst + i));
        const __m128 b = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(src + i + 4), g), _mm_loadu_ps(dst + i + 4));
        _mm_storeu_ps(dst + i, a);
        _mm_storeu_ps(dst + i + 4, b);
    }
    for (int32_t i = end; i < count; ++i)
        dst[i] = src[i] * gain + dst[i];
    return 1;
}

int32_t OptAudioprimitivesPIII::addToMany(int32_t count, const float* src, float* const* dsts, int32_t n, float gain)
{
    if (n <= 0)
        return 1;
    if (n == 1)
        return addWithGain(count, src, dsts[0], gain);
    const int32_t end = vectorEnd(count);
    const __m128 g = _mm_set1_ps(gain);
    for (int32_t i = 0; i < end; i += 8) {
        const __m128 a = _mm_mul_ps(_mm_loadu_ps(src + i), g);
        const __m128 b = _mm_mul_ps(_mm_loadu_ps(src + i + 4), g);
        for (int32_t j = 0; j < n; ++j) {
            // The scaled source is already held in a and b, so a destination that is src itself
            // does not change what the later ones receive.
            _mm_storeu_ps(dsts[j] + i, _mm_add_ps(_mm_loadu_ps(dsts[j] + i), a));
            _mm_storeu_ps(dsts[j] + i + 4, _mm_add_ps(_mm_loadu_ps(dsts[j] + i + 4), b));
        }
    }
    for (int32_t i = end; i < count; ++i) {
        const float x = src[i] * gain;
        for (int32_t j = 0; j < n; ++j)
            dsts[j][i] = dsts[j][i] + x;
    }
    return 1;
}

int32_t OptAudioprimitivesPIII::addMixToOne(int32_t count, const float* const* srcs, float* dst, int32_t n, float gain)
{
    // Raised to 1 instead of returning, so source 0 is added even for n of 0 or less and srcs
    // needs a valid first entry.
    if (n < 1)
        n = 1;
    const int32_t wide = wideEnd(count);
    const int32_t end = vectorEnd(count);
    const __m128 g = _mm_set1_ps(gain);
    for (int32_t i = 0; i < wide; i += kWideStep)
        storeWide(sumWideAt(srcs, n, i), g, dst + i, true);
    for (int32_t i = wide; i < end; i += 8) {
        const __m128 a = _mm_add_ps(_mm_mul_ps(sumAt(srcs, n, i), g), _mm_loadu_ps(dst + i));
        const __m128 b = _mm_add_ps(_mm_mul_ps(sumAt(srcs, n, i + 4), g), _mm_loadu_ps(dst + i + 4));
        _mm_storeu_ps(dst + i, a);
        _mm_storeu_ps(dst + i + 4, b);
    }
    for (int32_t i = end; i < count; ++i)
        dst[i] = sumAtScalar(srcs, n, i) * gain + dst[i];
    return 1;
}

int32_t OptAudioprimitivesPIII::addAlternating(int32_t count, float* buffer, float offset)
{
    // An offset of 0 must skip the pass, as adding it would turn -0.0 samples into +0.0.
    if (offset != 0.0f)
        primitives::addAlternatingSse(count, buffer, offset);
    return 1;
}

int32_t OptAudioprimitivesPIII::exceeds(int32_t count, const float* buffer, float threshold)
{
    if (count <= 0)
        return 0;
    // A cheap early answer: the vector pass below looks at its whole range before it compares, so
    // a buffer that starts above the threshold is settled without it.
    if (std::fabs(buffer[0]) > threshold)
        return 1;
    const int32_t end = vectorEnd(count);
    if (end > 0) {
        __m128 high = _mm_setzero_ps();
        for (int32_t i = 0; i < end; i += 8)
            high = _mm_max_ps(high, _mm_max_ps(magnitude(_mm_loadu_ps(buffer + i)),
                                               magnitude(_mm_loadu_ps(buffer + i + 4))));
        high = _mm_max_ps(high, _mm_movehl_ps(high, high));
        high = _mm_max_ss(high, _mm_shuffle_ps(high, high, 1));
        // Strictly greater, as in the scalar tail: a largest magnitude of exactly 0.5 does not
        // exceed a threshold of 0.5.
        if (_mm_cvtss_f32(high) > threshold)
            return 1;
    }
    for (int32_t i = end; i < count; ++i)
        if (std::fabs(buffer[i]) > threshold)
            return 1;
    return 0;
}

int32_t OptAudioprimitivesPIII::copy(int32_t count, const float* src, float* dst)
{
    if (count > 0)
        std::memmove(dst, src, size_t(count) * sizeof(float));
    return 1;
}

// Frees its own generic object and does not call the base's release, which would itself delete
// this.
void OptAudioprimitivesPrescott::release()
{
    if (ownGeneric_)
        ownGeneric_->release();
    delete this;
}

int32_t OptAudioprimitivesPrescott::delayLine(int32_t count, const float* src, float* dst, float* ring,
                                              int32_t ringLength, int32_t writePos, int32_t readPos)
{
    // Only the copy function differs from the generic delay line; the handling of the ring
    // positions is the same shared routine.
    primitives::runDelayLine(count, src, dst, ring, ringLength, writePos, readPos, &copySse3);
    return 1;
}

int32_t OptAudioprimitivesPrescott::copy(int32_t count, const float* src, float* dst)
{
    copySse3(count, src, dst);
    return 1;
}

} // namespace vorn
