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

// Feeds the destinations (and the own output) sample by sample, or four samples per step.
template <bool Vector>
void feed(int32_t count, int32_t rampLength, const float* src, float* dst, float* const* dsts, const float* gains,
          const float* increments, int32_t n, Own own, float gain, float increment, float* peak)
{
    if (count <= 0)
        return;
    const int32_t ramp = heldRamp(rampLength, count);
    const GainRamp ownGain(gain, increment, ramp);
    float high = peak ? *peak : 0.0f;
    int32_t i = 0;
    if (Vector) {
        __m128 highs = _mm_set1_ps(high);
        for (; i + 4 <= count; i += 4) {
            const __m128 x = _mm_loadu_ps(src + i);
            for (int32_t k = 0; k < n; ++k)
                _mm_storeu_ps(dsts[k] + i, _mm_mul_ps(x, GainRamp(gains[k], increments[k], ramp).at4(i)));
            if (own == Own::kGain)
                _mm_storeu_ps(dst + i, _mm_mul_ps(x, ownGain.at4(i)));
            else if (own == Own::kPeak) {
                _mm_storeu_ps(dst + i, x);
                // |x| first: a NaN sample never replaces the peak.
                highs = _mm_max_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), x), highs);
            }
        }
        highs = _mm_max_ps(highs, _mm_movehl_ps(highs, highs));
        highs = _mm_max_ss(highs, _mm_shuffle_ps(highs, highs, 1));
        high = _mm_cvtss_f32(highs);
    }
    for (; i < count; ++i) {
        const float x = src[i];
        for (int32_t k = 0; k < n; ++k)
            dsts[k][i] = x * GainRamp(gains[k], increments[k], ramp).at(i);
        if (own == Own::kGain)
            dst[i] = x * ownGain.at(i);
        else if (own == Own::kPeak) {
            dst[i] = x;
            if (std::fabs(x) > high)
                high = std::fabs(x);
        }
    }
    if (peak)
        *peak = high;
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
