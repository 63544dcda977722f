// OptChannelSplitter: the scalar and SSE splitters over one shared description of the gains, and
// the choice and process-wide instance of the family.
#include "audio/primitives/optchannelsplitter.h"

#include <cmath>
#include <xmmintrin.h>

namespace vorn {

OptChannelSplitter* gOptChannelSplitter = nullptr;

namespace {

// One gain of a block: constant, or start + min(i + 1, ramp) x increment.
struct GainRamp
{
    GainRamp(float start, float step, int32_t ramp) : start(start), step(step), ramp(ramp), ramps(!(step == 0.0f)) {}

    float at(int32_t i) const { return ramps ? start + float(i + 1 < ramp ? i + 1 : ramp) * step : start; }
    // The gains of samples i to i + 3.
    __m128 at4(int32_t i) const
    {
        if (!ramps)
            return _mm_set1_ps(start);
        const __m128 index = _mm_min_ps(_mm_add_ps(_mm_set1_ps(float(i + 1)), _mm_setr_ps(0, 1, 2, 3)),
                                        _mm_set1_ps(float(ramp)));
        return _mm_add_ps(_mm_set1_ps(start), _mm_mul_ps(index, _mm_set1_ps(step)));
    }

    float start;
    float step;
    int32_t ramp;
    bool ramps;
};

int32_t heldRamp(int32_t rampLength, int32_t count)
{
    return rampLength < 0 ? 0 : (rampLength > count ? count : rampLength);
}

// The own output of a splitter call.
enum class Own { kNone, kGain, kPeak };

// out = src x the gain, the gain built once per step while it ramps and once for the rest of
// the block after it: each sample is still source x start + min(i + 1, ramp) x increment.
template <bool Vector>
void scaleInto(int32_t count, int32_t ramp, const float* src, float* out, const GainRamp& gain)
{
    int32_t i = 0;
    if (Vector) {
        const int32_t whole = count & ~3;
        for (; i < whole && i + 1 < ramp; i += 4)
            _mm_storeu_ps(out + i, _mm_mul_ps(_mm_loadu_ps(src + i), gain.at4(i)));
        const __m128 held = gain.at4(i);
        for (; i < whole; i += 4)
            _mm_storeu_ps(out + i, _mm_mul_ps(_mm_loadu_ps(src + i), held));
    }
    for (; i < count; ++i)
        out[i] = src[i] * gain.at(i);
}

// out = src, answering the larger of high and the largest magnitude; |x| first, so a NaN sample
// never replaces the peak.
template <bool Vector>
float copyWithPeak(int32_t count, const float* src, float* out, float high)
{
    int32_t i = 0;
    if (Vector) {
        __m128 highs = _mm_set1_ps(high);
        for (; i + 4 <= count; i += 4) {
            const __m128 x = _mm_loadu_ps(src + i);
            _mm_storeu_ps(out + i, x);
            highs = _mm_max_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), x), highs);
        }
        highs = _mm_max_ps(highs, _mm_movehl_ps(highs, highs));
        highs = _mm_max_ss(highs, _mm_shuffle_ps(highs, highs, 1));
        high = _mm_cvtss_f32(highs);
    }
    for (; i < count; ++i) {
        const float x = src[i];
        out[i] = x;
        if (std::fabs(x) > high)
            high = std::fabs(x);
    }
    return high;
}

// Feeds the destinations one after the other, then the own output (which may be the source
// itself), four samples per step or sample by sample.
template <bool Vector>
void feed(int32_t count, int32_t rampLength, const float* src, float* dst, float* const* dsts, const float* gains,
          const float* increments, int32_t n, Own own, float gain, float increment, float* peak)
{
    if (count <= 0)
        return;
    const int32_t ramp = heldRamp(rampLength, count);
    for (int32_t k = 0; k < n; ++k)
        scaleInto<Vector>(count, ramp, src, dsts[k], GainRamp(gains[k], increments[k], ramp));
    if (own == Own::kGain)
        scaleInto<Vector>(count, ramp, src, dst, GainRamp(gain, increment, ramp));
    else if (own == Own::kPeak)
        *peak = copyWithPeak<Vector>(count, src, dst, *peak);
}

} // namespace

OptChannelSplitter* OptChannelSplitter::createFor(const CpuInfo& info)
{
    auto* generic = new OptChannelSplitterGeneric;
    if (info.hasSse())
        return new OptChannelSplitterPIII(generic);
    return generic;
}

OptChannelSplitter* OptChannelSplitter::create()
{
    return createFor(CpuInfo());
}

void installOptChannelSplitter()
{
    releaseOptChannelSplitter();
    gOptChannelSplitter = OptChannelSplitter::create();
}

void releaseOptChannelSplitter()
{
    if (gOptChannelSplitter)
        gOptChannelSplitter->release();
    gOptChannelSplitter = nullptr;
}

int32_t OptChannelSplitterGeneric::split(int32_t count, int32_t rampLength, const float* src, float* const* dsts,
                                         const float* gains, const float* increments, int32_t n)
{
    feed<false>(count, rampLength, src, nullptr, dsts, gains, increments, n, Own::kNone, 0.0f, 0.0f, nullptr);
    return 1;
}

int32_t OptChannelSplitterGeneric::splitWithGain(int32_t count, int32_t rampLength, const float* src, float* dst,
                                                 float* const* dsts, const float* gains, const float* increments,
                                                 int32_t n, float gain, float increment)
{
    feed<false>(count, rampLength, src, dst, dsts, gains, increments, n, Own::kGain, gain, increment, nullptr);
    return 1;
}

int32_t OptChannelSplitterGeneric::splitWithPeak(int32_t count, int32_t rampLength, const float* src, float* dst,
                                                 float* const* dsts, const float* gains, const float* increments,
                                                 int32_t n, float& peak)
{
    feed<false>(count, rampLength, src, dst, dsts, gains, increments, n, Own::kPeak, 0.0f, 0.0f, &peak);
    return 1;
}

void OptChannelSplitterPIII::release()
{
    generic_->release();
    delete this;
}

int32_t OptChannelSplitterPIII::split(int32_t count, int32_t rampLength, const float* src, float* const* dsts,
                                      const float* gains, const float* increments, int32_t n)
{
    feed<true>(count, rampLength, src, nullptr, dsts, gains, increments, n, Own::kNone, 0.0f, 0.0f, nullptr);
    return 1;
}

int32_t OptChannelSplitterPIII::splitWithGain(int32_t count, int32_t rampLength, const float* src, float* dst,
                                              float* const* dsts, const float* gains, const float* increments,
                                              int32_t n, float gain, float increment)
{
    feed<true>(count, rampLength, src, dst, dsts, gains, increments, n, Own::kGain, gain, increment, nullptr);
    return 1;
}

int32_t OptChannelSplitterPIII::splitWithPeak(int32_t count, int32_t rampLength, const float* src, float* dst,
                                              float* const* dsts, const float* gains, const float* increments,
                                              int32_t n, float& peak)
{
    feed<true>(count, rampLength, src, dst, dsts, gains, increments, n, Own::kPeak, 0.0f, 0.0f, &peak);
    return 1;
}

} // namespace vorn
