// OptChannelSplitter: the scalar and SSE splitters over one shared description of the gains, and
// the choice and process-wide instance of the family.
#include "audio/primitives/optchannelsplitter.h"

#include <cmath>
#include <emmintrin.h>

namespace vorn {

OptChannelSplitter* gOptChannelSplitter = nullptr;

namespace {

// One gain of a block: constant, or start + min(i + 1, ramp) x increment.
struct GainRamp
{
    // Unset: a pass sets the gains it uses.
    GainRamp() = default;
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

// At most this many scaled outputs share one pass over the source; more take further passes.
constexpr int32_t kFusedOutputs = 8;

// The outputs of one pass: out[k] = src x gain k; in a pass that takes the peak, the source is
// copied to peakOut unless that is the source itself. Only the first count entries are set.
struct Pass
{
    float* out[kFusedOutputs];
    GainRamp gain[kFusedOutputs];
    int32_t count = 0;
    float* peakOut = nullptr;
};

// The vector steps from i up to whole with every gain of the pass held: M outputs known when the
// code is made (their gains stay in registers), or the pass's count for M < 0; Copies: the source
// is also copied to peakOut. Answers where the steps ended.
template <bool Peaks, bool Copies, int32_t M>
int32_t heldSteps(int32_t i, int32_t whole, const float* src, const Pass& pass, const __m128* held, __m128& highs)
{
    const int32_t m = M < 0 ? pass.count : M;
    // Kept aside, so that the stores, which may alias the pass, do not make each step read the
    // output pointers again.
    float* out[kFusedOutputs];
    for (int32_t k = 0; k < m; ++k)
        out[k] = pass.out[k];
    float* const copy = pass.peakOut;
    const __m128 sign = _mm_set1_ps(-0.0f);
    for (; i < whole; i += 4) {
        const __m128 x = _mm_loadu_ps(src + i);
        for (int32_t k = 0; k < m; ++k)
            _mm_storeu_ps(out[k] + i, _mm_mul_ps(x, held[k]));
        if (Copies)
            _mm_storeu_ps(copy + i, x);
        if (Peaks)
            highs = _mm_max_ps(_mm_andnot_ps(sign, x), highs);
    }
    return i;
}

// heldSteps for the pass's count; the copy is decided once for the pass, not in every step.
template <bool Peaks, bool Copies>
int32_t heldStepsOf(int32_t i, int32_t whole, const float* src, const Pass& pass, const __m128* held, __m128& highs)
{
    switch (pass.count) {
    case 0:
        return heldSteps<Peaks, Copies, 0>(i, whole, src, pass, held, highs);
    case 1:
        return heldSteps<Peaks, Copies, 1>(i, whole, src, pass, held, highs);
    case 2:
        return heldSteps<Peaks, Copies, 2>(i, whole, src, pass, held, highs);
    case 3:
        return heldSteps<Peaks, Copies, 3>(i, whole, src, pass, held, highs);
    default:
        return heldSteps<Peaks, Copies, -1>(i, whole, src, pass, held, highs);
    }
}

// The largest of the four lanes.
float largestLane(__m128 highs)
{
    highs = _mm_max_ps(highs, _mm_movehl_ps(highs, highs));
    highs = _mm_max_ss(highs, _mm_shuffle_ps(highs, highs, 1));
    return _mm_cvtss_f32(highs);
}

// One pass over the source: each step loads the source samples once and writes every output of
// the pass from them, so an output may be the source itself. Each sample's gain is built by the
// same rule as before, once per step while a gain of the pass ramps and once for the rest of the
// block after it: sample i of output k is still source x (start + min(i + 1, ramp) x
// increment). The peak is |x| first, so a NaN sample never replaces it.
template <bool Vector, bool Peaks>
void runPass(int32_t count, int32_t ramp, const float* src, const Pass& pass, float* peak)
{
    const int32_t m = pass.count;
    const bool copies = Peaks && pass.peakOut != src;
    float high = Peaks ? *peak : 0.0f;
    int32_t i = 0;
    if (Vector) {
        const __m128 sign = _mm_set1_ps(-0.0f);
        __m128 highs = _mm_set1_ps(high);
        const int32_t whole = count & ~3;
        bool ramps = false;
        for (int32_t k = 0; k < m; ++k)
            ramps = ramps || pass.gain[k].ramps;
        for (; ramps && i < whole && i + 1 < ramp; i += 4) {
            const __m128 x = _mm_loadu_ps(src + i);
            for (int32_t k = 0; k < m; ++k)
                _mm_storeu_ps(pass.out[k] + i, _mm_mul_ps(x, pass.gain[k].at4(i)));
            if (copies)
                _mm_storeu_ps(pass.peakOut + i, x);
            if (Peaks)
                highs = _mm_max_ps(_mm_andnot_ps(sign, x), highs);
        }
        __m128 held[kFusedOutputs];
        for (int32_t k = 0; k < m; ++k)
            held[k] = pass.gain[k].at4(i);
        if constexpr (Peaks)
            i = copies ? heldStepsOf<true, true>(i, whole, src, pass, held, highs)
                       : heldStepsOf<true, false>(i, whole, src, pass, held, highs);
        else
            i = heldStepsOf<false, false>(i, whole, src, pass, held, highs);
        high = largestLane(highs);
    }
    for (; i < count; ++i) {
        const float x = src[i];
        for (int32_t k = 0; k < m; ++k)
            pass.out[k][i] = x * pass.gain[k].at(i);
        if (copies)
            pass.peakOut[i] = x;
        if (Peaks && std::fabs(x) > high)
            high = std::fabs(x);
    }
    if (Peaks)
        *peak = high;
}

// The loop of the held passes: step4 at every whole group of four samples, two groups a turn (the
// loop's own count and test once per eight samples), then done4, then step1 at each sample left;
// the scalar variant takes step1 for every sample.
template <bool Vector, class Step4, class Done4, class Step1>
void heldLoop(int32_t count, const Step4& step4, const Done4& done4, const Step1& step1)
{
    int32_t i = 0;
    if (Vector) {
        const int32_t whole = count & ~3;
        for (; i + 8 <= whole; i += 8) {
            step4(i);
            step4(i + 4);
        }
        if (i < whole) {
            step4(i);
            i += 4;
        }
        done4();
    }
    for (; i < count; ++i)
        step1(i);
}

// |x| as x without its sign bit, the same bits as clearing it with the sign mask.
__m128 magnitudeOf(__m128 x)
{
    return _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
}

// A pass whose gains all hold: N destinations, and the own output dst. With Gains dst = src x
// gain, then that x postGain with Post (the two products in that order, as a separate gain stage
// behind the split would take them); with Copies dst = src; with Peaks the peak of what dst
// receives (the source itself when dst is the source). The counts are known when the code is
// made, so that every pointer and gain stays in a register: what runPass gives for held gains,
// sample for sample, without its ramp bookkeeping, for the shapes a channel's block calls.
template <bool Vector, int32_t N, bool Gains, bool Post, bool Peaks, bool Copies>
void heldPass(int32_t count, const float* src, float* dst, float* const* dsts, const float* gains, float gain,
              float postGain, float* peak)
{
    constexpr bool writes = Gains || Copies;
    float* out[N + 1];
    float held[N + 1];
    for (int32_t k = 0; k < N; ++k) {
        out[k] = dsts[k];
        held[k] = gains[k];
    }
    float high = Peaks ? *peak : 0.0f;
    __m128 held4[N + 1];
    for (int32_t k = 0; Vector && k < N; ++k)
        held4[k] = _mm_set1_ps(held[k]);
    const __m128 gain4 = _mm_set1_ps(gain);
    const __m128 post4 = _mm_set1_ps(postGain);
    __m128 highs = _mm_set1_ps(high);
    heldLoop<Vector>(
        count,
        [&](int32_t at) {
            const __m128 x = _mm_loadu_ps(src + at);
            for (int32_t k = 0; k < N; ++k)
                _mm_storeu_ps(out[k] + at, _mm_mul_ps(x, held4[k]));
            __m128 y = x;
            if (Gains)
                y = _mm_mul_ps(y, gain4);
            if (Post)
                y = _mm_mul_ps(y, post4);
            if (writes)
                _mm_storeu_ps(dst + at, y);
            if (Peaks)
                highs = _mm_max_ps(magnitudeOf(y), highs);
        },
        [&] {
            if (Peaks)
                high = largestLane(highs);
        },
        [&](int32_t at) {
            const float x = src[at];
            for (int32_t k = 0; k < N; ++k)
                out[k][at] = x * held[k];
            float y = x;
            if (Gains)
                y = y * gain;
            if (Post)
                y = y * postGain;
            if (writes)
                dst[at] = y;
            if (Peaks && std::fabs(y) > high)
                high = std::fabs(y);
        });
    if (Peaks)
        *peak = high;
}

// heldPass for n destinations, up to OptChannelSplitter::kMaxHeldDestinations; answers false
// for more.
template <bool Vector, bool Gains, bool Post, bool Peaks, bool Copies>
bool heldPassFor(int32_t n, int32_t count, const float* src, float* dst, float* const* dsts, const float* gains,
                 float gain, float postGain, float* peak)
{
    // One held pass per destination count up to the limit.
    static_assert(OptChannelSplitter::kMaxHeldDestinations == 3);
    switch (n) {
    case 0:
        heldPass<Vector, 0, Gains, Post, Peaks, Copies>(count, src, dst, dsts, gains, gain, postGain, peak);
        return true;
    case 1:
        heldPass<Vector, 1, Gains, Post, Peaks, Copies>(count, src, dst, dsts, gains, gain, postGain, peak);
        return true;
    case 2:
        heldPass<Vector, 2, Gains, Post, Peaks, Copies>(count, src, dst, dsts, gains, gain, postGain, peak);
        return true;
    case 3:
        heldPass<Vector, 3, Gains, Post, Peaks, Copies>(count, src, dst, dsts, gains, gain, postGain, peak);
        return true;
    default:
        return false;
    }
}

// A call whose gains all hold, with up to three destinations (the shapes of a channel's
// splitters), goes to its heldPass; answers false, writing nothing, for any other call.
template <bool Vector>
bool feedHeld(int32_t count, const float* src, float* dst, float* const* dsts, const float* gains,
              const float* increments, int32_t n, Own own, float gain, float increment, float* peak)
{
    for (int32_t k = 0; k < n; ++k)
        if (!(increments[k] == 0.0f))
            return false;
    switch (own) {
    case Own::kNone:
        // Without any output the source is not read.
        return n == 0 ||
               heldPassFor<Vector, false, false, false, false>(n, count, src, dst, dsts, gains, gain, 1.0f, peak);
    case Own::kGain:
        return increment == 0.0f &&
               heldPassFor<Vector, true, false, false, false>(n, count, src, dst, dsts, gains, gain, 1.0f, peak);
    case Own::kPeak:
        return dst != src
                   ? heldPassFor<Vector, false, false, true, true>(n, count, src, dst, dsts, gains, gain, 1.0f, peak)
                   : heldPassFor<Vector, false, false, true, false>(n, count, src, dst, dsts, gains, gain, 1.0f, peak);
    }
    return false;
}

// The held split with a second gain on the own output, which is left out when it is exactly 1.
template <bool Vector>
int32_t splitTwoGains(int32_t count, const float* src, float* dst, float* const* dsts, const float* gains, int32_t n,
                      float gain, float postGain, float* peak)
{
    if (count <= 0)
        return n <= OptChannelSplitter::kMaxHeldDestinations ? 1 : 0;
    const bool post = !(postGain == 1.0f);
    bool done = false;
    if (peak && post)
        done = heldPassFor<Vector, true, true, true, false>(n, count, src, dst, dsts, gains, gain, postGain, peak);
    else if (peak)
        done = heldPassFor<Vector, true, false, true, false>(n, count, src, dst, dsts, gains, gain, postGain, peak);
    else if (post)
        done = heldPassFor<Vector, true, true, false, false>(n, count, src, dst, dsts, gains, gain, postGain, peak);
    else
        done = heldPassFor<Vector, true, false, false, false>(n, count, src, dst, dsts, gains, gain, postGain, peak);
    return done ? 1 : 0;
}

// Feeds the destinations and the own output (which may be the source itself) in passes of up to
// kFusedOutputs outputs, the own output in the last pass, four samples per step or sample by
// sample.
template <bool Vector>
void feed(int32_t count, int32_t rampLength, const float* src, float* dst, float* const* dsts, const float* gains,
          const float* increments, int32_t n, Own own, float gain, float increment, float* peak)
{
    if (count <= 0 || feedHeld<Vector>(count, src, dst, dsts, gains, increments, n, own, gain, increment, peak))
        return;
    const int32_t ramp = heldRamp(rampLength, count);
    int32_t k = 0;
    for (;;) {
        Pass pass;
        for (; k < n && pass.count < kFusedOutputs; ++k, ++pass.count) {
            pass.out[pass.count] = dsts[k];
            pass.gain[pass.count] = GainRamp(gains[k], increments[k], ramp);
        }
        if (k < n || (own == Own::kGain && pass.count == kFusedOutputs)) {
            runPass<Vector, false>(count, ramp, src, pass, nullptr);
            if (k < n)
                continue;
            pass = Pass();
        }
        if (own == Own::kPeak) {
            pass.peakOut = dst;
            runPass<Vector, true>(count, ramp, src, pass, peak);
            return;
        }
        if (own == Own::kGain) {
            pass.out[pass.count] = dst;
            pass.gain[pass.count] = GainRamp(gain, increment, ramp);
            ++pass.count;
        }
        if (pass.count > 0)
            runPass<Vector, false>(count, ramp, src, pass, nullptr);
        return;
    }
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

int32_t OptChannelSplitterGeneric::splitWithTwoGains(int32_t count, const float* src, float* dst, float* const* dsts,
                                                     const float* gains, int32_t n, float gain, float postGain,
                                                     float* peak)
{
    return splitTwoGains<false>(count, src, dst, dsts, gains, n, gain, postGain, peak);
}

int32_t OptChannelSplitterPIII::splitWithTwoGains(int32_t count, const float* src, float* dst, float* const* dsts,
                                                  const float* gains, int32_t n, float gain, float postGain,
                                                  float* peak)
{
    return splitTwoGains<true>(count, src, dst, dsts, gains, n, gain, postGain, peak);
}

} // namespace vorn
