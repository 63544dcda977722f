// The filter kernels of one vector variant unit: the one-sample kernels of the arbitrary-order
// real filter, the numerator and recursive block kernels and the order-0 gain, in the sample
// types float, double and 32- and 16-bit integers. Internal to the unit that includes it; the
// kernels check nothing (the entry points do).
#pragma once

#include "floathelpers.h"
#include "iirstate.h"
#include "sigstatus.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <pmmintrin.h>

namespace {

using namespace vorn::sig;

// ---- sample types: exact widening and the conversion of a finished output

inline double widen(float x) { return double(x); }
inline double widen(double x) { return x; }
inline double widen(int32_t x) { return double(x); }
inline double widen(int16_t x) { return double(x); }

// 2^-s formed exactly from the exponent of 1.0.
inline double scaleOf(int32_t s)
{
    // A positive s scales down and a negative one up: s = 3 gives 0.125, s = -2 gives 4, and s = 0
    // leaves the output as it is.
    return std::ldexp(1.0, -s);
}

// Declared without a body, so a sample type works only if it has a specialisation below. The scale
// is a parameter for every type so that the kernel templates can call all of them alike.
template <class T>
T narrow(double y, double scale);

// The scale is ignored here and for double: floating outputs are not scaled, and the wrappers of
// those types pass s = 0.
template <>
inline float narrow<float>(double y, double)
{
    return float(y);
}

template <>
inline double narrow<double>(double y, double)
{
    return y;
}

// The range check is done in double because converting an out-of-range double to an integer type
// is undefined. For int16_t with s = 1, y = 5 becomes 2.5 and then 2, while y = 80000 becomes
// 40000 and is held at 32767.
template <class I>
inline I narrowInteger(double y, double scale, double lo, double hi)
{
    double v = y * scale;
    // Clamped before the conversion; a NaN becomes 0.
    if (!(v >= lo))
        v = std::isnan(v) ? 0.0 : lo;
    // Both limits are whole numbers, so the rounding that follows cannot carry a clamped value out
    // of range again: 32767.4 is cut to 32767 before it is rounded.
    if (v > hi)
        v = hi;
    // nearbyint follows the current rounding mode. In the default mode halves go to the even
    // neighbour, so 2.5 gives 2 and 3.5 gives 4.
    return I(std::nearbyint(v));
}

// A double holds both 32-bit limits exactly, so the clamp does not shift the end values.
template <>
inline int32_t narrow<int32_t>(double y, double scale)
{
    return narrowInteger<int32_t>(y, scale, -2147483648.0, 2147483647.0);
}

template <>
inline int16_t narrow<int16_t>(double y, double scale)
{
    return narrowInteger<int16_t>(y, scale, -32768.0, 32767.0);
}

// ---- one-sample kernels

// y = b0 x + d0; d_k = b_(k+1) x - a_(k+1) y + d_(k+1), two delay values per vector step.
inline double stepArbitrary(double x, IirState* state)
{
    // The delay line must hold order + 1 values. The update reads d[order] but does not write it,
    // so it has to be 0 from the set-up on and then stays 0.
    const int32_t n = state->order;
    const double* b = state->taps;
    // At order 0 the filter is a plain gain, and the delay line is neither read nor written.
    if (n == 0)
        return b[0] * x;
    // The taps are b0 ... bN followed directly by a1 ... aN, with no place for a0. Hence a[k] is
    // a_(k+1), and the recursion takes a0 as 1.
    const double* a = b + n + 1;
    double* d = state->delayLine;
    // The output is formed before the loop because the loop overwrites d[0] and every delay update
    // needs the finished y.
    const double y = b[0] * x + d[0];
    const __m128d vx = _mm_set1_pd(x);
    const __m128d vy = _mm_set1_pd(y);
    int32_t k = 0;
    for (; k + 2 <= n; k += 2) {
        const __m128d bk = _mm_loadu_pd(b + k + 1);
        const __m128d ak = _mm_loadu_pd(a + k);
        // These two old values overlap the pair stored below by one place, so they must be loaded
        // first. The store ends at d[k + 1], which leaves d[k + 2] old for the next step.
        const __m128d next = _mm_loadu_pd(d + k + 1);
        _mm_storeu_pd(d + k, _mm_add_pd(_mm_sub_pd(_mm_mul_pd(bk, vx), _mm_mul_pd(ak, vy)), next));
    }
    // Takes the last value of an odd order. For n = 3 the vector step writes d[0] and d[1], then
    // this loop writes d[2] from the constant zero in d[3].
    for (; k < n; ++k)
        d[k] = b[k + 1] * x - a[k] * y + d[k + 1];
    return y;
}

// Scaling, rounding and saturation touch only the stored sample. The state advances on the
// unscaled double y, so a clipped output does not feed back into the filter.
template <class T>
inline void stepSample(const T* in, T* out, IirState* state, int32_t s)
{
    *out = narrow<T>(stepArbitrary(widen(*in), state), scaleOf(s));
}

// Also hands out y before scaling and conversion, for a caller that needs the unrounded output as
// well as the sample.
template <class T>
inline void stepSampleKeep(const T* in, T* out, double* exact, IirState* state, int32_t s)
{
    const double y = stepArbitrary(widen(*in), state);
    *exact = y;
    *out = narrow<T>(y, scaleOf(s));
}

// The wrappers bind the templates to one sample type each under a fixed name. The floating ones
// take no scale argument and pass s = 0.
inline void iirStepSampleFloat(const float* in, float* out, IirState* state) { stepSample(in, out, state, 0); }
inline void iirStepSampleKeepFloat(const float* in, float* out, double* exact, IirState* state)
{
    stepSampleKeep(in, out, exact, state, 0);
}
inline void iirStepSampleDouble(const double* in, double* out, IirState* state) { stepSample(in, out, state, 0); }
inline void iirStepSampleInt32(const int32_t* in, int32_t* out, IirState* state, int32_t s) { stepSample(in, out, state, s); }
inline void iirStepSampleKeepInt32(const int32_t* in, int32_t* out, double* exact, IirState* state, int32_t s)
{
    stepSampleKeep(in, out, exact, state, s);
}
inline void iirStepSampleInt16(const int16_t* in, int16_t* out, IirState* state, int32_t s) { stepSample(in, out, state, s); }
inline void iirStepSampleKeepInt16(const int16_t* in, int16_t* out, double* exact, IirState* state, int32_t s)
{
    stepSampleKeep(in, out, exact, state, s);
}

// ---- biquad cascades: stepTable per section (b0, b0), (b1, b2), (A1, A2); two delay values each

template <class T>
inline void stepBiquad(const T* in, T* out, IirState* state, int32_t s)
{
    // A1 and A2 are added below, whereas stepArbitrary subtracts its a taps. The table must
    // therefore hold the feedback coefficients with the opposite sign.
    const double* table = static_cast<const double*>(state->stepTable);
    double* z = state->delayLine;
    double v = widen(*in);
    // Each section covers two orders, so order 4 runs two sections. The sections run in series,
    // and every one must finish before the next has its input.
    for (int32_t section = 0; section < state->order / 2; ++section) {
        const double* k = table + 6 * section;
        double* d = z + 2 * section;
        // Both lanes get the same b0 v + d[0], because the pair is (b0, b0). The low lane serves
        // as the section's output, and the full pair multiplies (A1, A2) without another
        // broadcast.
        const __m128d u = _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(k), _mm_set1_pd(v)), _mm_set1_pd(d[0]));
        // The low lane is b1 v + A1 u + d[1], the new d[0]; the high lane is b2 v + A2 u, the new
        // d[1]. From a zero state with b = (1, 2, 1), A1 = 0.5, A2 = 0 and v = 1, u is 1 and the
        // delay pair becomes (2.5, 1).
        const __m128d next = _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_loadu_pd(k + 2), _mm_set1_pd(v)),
                                                   _mm_mul_pd(_mm_loadu_pd(k + 4), u)),
                                        _mm_set_pd(0.0, d[1]));
        // Stored only after both old delay values have been read, since the new d[0] depends on
        // the old d[1].
        _mm_storeu_pd(d, next);
        v = _mm_cvtsd_f64(u);
    }
    *out = narrow<T>(v, scaleOf(s));
}

inline void iirStepBiquadFloat(const float* in, float* out, IirState* state) { stepBiquad(in, out, state, 0); }
inline void iirStepBiquadDouble(const double* in, double* out, IirState* state) { stepBiquad(in, out, state, 0); }
inline void iirStepBiquadInt32(const int32_t* in, int32_t* out, IirState* state, int32_t s) { stepBiquad(in, out, state, s); }
inline void iirStepBiquadInt16(const int16_t* in, int16_t* out, IirState* state, int32_t s) { stepBiquad(in, out, state, s); }

// ---- complex arbitrary order: stepTable (B0, B0 swapped), then per k = 1 ... N the pairs B_k,
// B_k swapped, A_k, A_k swapped; the delay line holds N + 1 complex values, the last 0

// c x from the coefficient's pair and swapped pair: (re x re c - im x im c, re x im c + im x re c).
inline __m128d complexProduct(const double* pair, __m128d x)
{
    // For c = 2 + 3i and x = 4 + 5i the real part of x gives (8, 12) and its imaginary part times
    // the swapped pair gives (15, 10). The final step subtracts in the low lane and adds in the
    // high one: (-7, 22).
    const __m128d re = _mm_unpacklo_pd(x, x);
    const __m128d im = _mm_unpackhi_pd(x, x);
    return _mm_addsub_pd(_mm_mul_pd(re, _mm_loadu_pd(pair)), _mm_mul_pd(im, _mm_loadu_pd(pair + 2)));
}

template <class T>
inline __m128d widenComplex(const T* x)
{
    // _mm_set_pd takes the high lane first, so the real part lands in the low lane, as
    // complexProduct expects.
    return _mm_set_pd(widen(x[1]), widen(x[0]));
}

// The two parts are rounded and clamped independently. When one saturates, the other keeps its
// value, so the angle of the output may change.
template <class T>
inline void storeComplex(__m128d y, T* out, double scale)
{
    double parts[2];
    _mm_storeu_pd(parts, y);
    out[0] = narrow<T>(parts[0], scale);
    out[1] = narrow<T>(parts[1], scale);
}

inline __m128d stepComplexArbitrary(__m128d x, IirState* state)
{
    // The same recursion as stepArbitrary, with one complex value per vector. Here the feedback
    // products are added, so the table holds the A_k with the sign already turned.
    const int32_t n = state->order;
    const double* table = static_cast<const double*>(state->stepTable);
    double* z = state->delayLine;
    __m128d y = complexProduct(table, x);
    // An order-0 state is not asked for a delay value; its output is B0 x alone.
    if (n >= 1)
        y = _mm_add_pd(y, _mm_loadu_pd(z));
    for (int32_t k = 0; k < n; ++k) {
        // B0 and its swapped pair take the first 4 doubles and each later k takes 8, with B at the
        // row's start and A four doubles on. The row for k = 2 in this loop, holding B_3 and A_3,
        // starts at double 20.
        const double* row = table + 4 + 8 * k;
        // Rising k keeps this value old, because the entry at k + 1 is rewritten only in the next
        // round. The last round reads the closing zero.
        const __m128d next = _mm_loadu_pd(z + 2 * (k + 1));
        _mm_storeu_pd(z + 2 * k, _mm_add_pd(next, _mm_add_pd(complexProduct(row, x), complexProduct(row + 4, y))));
    }
    return y;
}

template <class T>
inline void stepSampleComplex(const T* in, T* out, IirState* state, int32_t s)
{
    storeComplex<T>(stepComplexArbitrary(widenComplex(in), state), out, scaleOf(s));
}

// exact must have room for two doubles, the real and then the imaginary part, both unscaled.
template <class T>
inline void stepSampleKeepComplex(const T* in, T* out, double* exact, IirState* state, int32_t s)
{
    const __m128d y = stepComplexArbitrary(widenComplex(in), state);
    _mm_storeu_pd(exact, y);
    storeComplex<T>(y, out, scaleOf(s));
}

inline void iirStepSampleComplexFloat(const float* in, float* out, IirState* state) { stepSampleComplex(in, out, state, 0); }
inline void iirStepSampleComplexDouble(const double* in, double* out, IirState* state) { stepSampleComplex(in, out, state, 0); }
inline void iirStepSampleComplexInt32(const int32_t* in, int32_t* out, IirState* state, int32_t s)
{
    stepSampleComplex(in, out, state, s);
}
inline void iirStepSampleComplexInt16(const int16_t* in, int16_t* out, IirState* state, int32_t s)
{
    stepSampleComplex(in, out, state, s);
}
inline void iirStepSampleKeepComplexFloat(const float* in, float* out, double* exact, IirState* state)
{
    stepSampleKeepComplex(in, out, exact, state, 0);
}
inline void iirStepSampleKeepComplexInt32(const int32_t* in, int32_t* out, double* exact, IirState* state, int32_t s)
{
    stepSampleKeepComplex(in, out, exact, state, s);
}
inline void iirStepSampleKeepComplexInt16(const int16_t* in, int16_t* out, double* exact, IirState* state, int32_t s)
{
    stepSampleKeepComplex(in, out, exact, state, s);
}

// ---- complex biquad cascades: stepTable per section the pairs and swapped pairs of b0, b1,
// b2, A1 and A2; two complex delay values per section, counted by sectionCount

template <class T>
inline void stepBiquadComplex(const T* in, T* out, IirState* state, int32_t s)
{
    // A section takes 20 doubles, four for each coefficient: b0 at 0, b1 at 4, b2 at 8, A1 at 12
    // and A2 at 16. Its two delay values take 4 doubles.
    const double* table = static_cast<const double*>(state->stepTable);
    double* z = state->delayLine;
    __m128d v = widenComplex(in);
    for (int32_t section = 0; section < state->sectionCount; ++section) {
        const double* k = table + 20 * section;
        double* d = z + 4 * section;
        const __m128d u = _mm_add_pd(complexProduct(k, v), _mm_loadu_pd(d));
        // Uses the second delay value from the previous sample, so z0 and z1 are both computed
        // before either is stored.
        const __m128d z0 = _mm_add_pd(_mm_add_pd(complexProduct(k + 12, u), _mm_loadu_pd(d + 2)), complexProduct(k + 4, v));
        const __m128d z1 = _mm_add_pd(complexProduct(k + 16, u), complexProduct(k + 8, v));
        _mm_storeu_pd(d, z0);
        _mm_storeu_pd(d + 2, z1);
        // The unconverted output goes on to the next section; rounding and saturation happen once,
        // after the last section.
        v = u;
    }
    storeComplex<T>(v, out, scaleOf(s));
}

inline void iirStepBiquadComplexFloat(const float* in, float* out, IirState* state) { stepBiquadComplex(in, out, state, 0); }
inline void iirStepBiquadComplexDouble(const double* in, double* out, IirState* state)
{
    stepBiquadComplex(in, out, state, 0);
}
inline void iirStepBiquadComplexInt32(const int32_t* in, int32_t* out, IirState* state, int32_t s)
{
    stepBiquadComplex(in, out, state, s);
}
inline void iirStepBiquadComplexInt16(const int16_t* in, int16_t* out, IirState* state, int32_t s)
{
    stepBiquadComplex(in, out, state, s);
}

// ---- single-precision kinds: taps, delay line and arithmetic in floats; 16-bit outputs are
// converted first and saturated after

inline float scaleOfSingle(int32_t s)
{
    return std::ldexp(1.0f, -s);
}

// Only float and int16_t have a specialisation, so the single-precision kernels cannot be used
// with 32-bit integer samples.
template <class T>
T narrowSingle(float y, float scale);

template <>
inline float narrowSingle<float>(float y, float)
{
    return y;
}

template <>
inline int16_t narrowSingle<int16_t>(float y, float scale)
{
    const float v = y * scale;
    // A NaN would fail both comparisons below and reach lrint, whose result for it is unspecified,
    // so it is turned into 0 first.
    if (std::isnan(v))
        return 0;
    // long may have only 32 bits, so values outside that range must not reach lrint. As a float,
    // 2147483647 rounds up to 2147483648, and the largest float below that is 2147483520, which
    // still fits. The lower limit is written as a difference because 2147483648 itself does not
    // fit a 32-bit long.
    const long rounded = v >= 2147483647.0f ? 2147483647L : v <= -2147483648.0f ? -2147483647L - 1 : std::lrint(v);
    // The 16-bit limit is applied to the rounded integer: 40000.75 becomes 40001 and then 32767.
    return int16_t(rounded > 32767 ? 32767 : rounded < -32768 ? -32768 : rounded);
}

inline float widenSingle(float x) { return x; }
inline float widenSingle(int16_t x) { return float(x); }

// Arbitrary order in floats: taps b0 ... bN, a1 ... aN; delay N + 1 floats, the last 0.
inline float stepSingle(float x, IirState* state)
{
    const int32_t n = state->order;
    // The state's pointers are used here as float arrays, and every index counts floats. A state
    // filled for the double kernels must not be passed to the single-precision ones, nor the other
    // way round.
    const float* b = reinterpret_cast<const float*>(state->taps);
    if (n == 0)
        return b[0] * x;
    const float* a = b + n + 1;
    float* d = reinterpret_cast<float*>(state->delayLine);
    const float y = b[0] * x + d[0];
    // k must rise: d[k] needs the value d[k + 1] had before this sample, and a falling loop would
    // have replaced it already.
    for (int32_t k = 0; k < n; ++k)
        d[k] = b[k + 1] * x - a[k] * y + d[k + 1];
    return y;
}

inline void iirStepSampleSingleFloat(const float* in, float* out, IirState* state)
{
    *out = stepSingle(*in, state);
}
inline void iirStepSampleSingleInt16(const int16_t* in, int16_t* out, IirState* state, int32_t s)
{
    *out = narrowSingle<int16_t>(stepSingle(widenSingle(*in), state), scaleOfSingle(s));
}
// The unrounded output is handed out as a float here, not as the double that the other keep
// kernels write.
inline void iirStepSampleKeepSingleInt16(const int16_t* in, int16_t* out, float* exact, IirState* state, int32_t s)
{
    const float y = stepSingle(widenSingle(*in), state);
    *exact = y;
    *out = narrowSingle<int16_t>(y, scaleOfSingle(s));
}

// Biquad cascades in floats: per section the groups (b0, b1, b2, -) and (A1, A2, -, -).
template <class T>
inline void stepBiquadSingle(const T* in, T* out, IirState* state, int32_t s)
{
    // Each section is padded to 8 floats, of which those at 3, 6 and 7 are not read. The delay
    // line is not padded and has 2 floats per section.
    const float* table = static_cast<const float*>(state->stepTable);
    float* z = reinterpret_cast<float*>(state->delayLine);
    float v = widenSingle(*in);
    for (int32_t section = 0; section < state->sectionCount; ++section) {
        const float* k = table + 8 * section;
        float* d = z + 2 * section;
        const float u = k[0] * v + d[0];
        // d[0] is updated first because it takes the old d[1], which the next line overwrites. The
        // feedback terms are added, so k[4] and k[5] carry the turned sign.
        d[0] = k[1] * v + k[4] * u + d[1];
        d[1] = k[2] * v + k[5] * u;
        v = u;
    }
    *out = narrowSingle<T>(v, scaleOfSingle(s));
}

inline void iirStepBiquadSingleFloat(const float* in, float* out, IirState* state) { stepBiquadSingle(in, out, state, 0); }
inline void iirStepBiquadSingleInt16(const int16_t* in, int16_t* out, IirState* state, int32_t s)
{
    stepBiquadSingle(in, out, state, s);
}

// Complex kinds in floats through the plain complex taps (one path for every order): arbitrary
// order b0 ... bN, a1 ... aN; biquads b0, b1, b2, a1, a2 per section. Complex delay values.
using ComplexSingle = std::complex<float>;

template <class T>
inline ComplexSingle loadComplexSingle(const T* x)
{
    return ComplexSingle(widenSingle(x[0]), widenSingle(x[1]));
}

template <class T>
inline void storeComplexSingle(ComplexSingle y, T* out, float scale)
{
    out[0] = narrowSingle<T>(y.real(), scale);
    out[1] = narrowSingle<T>(y.imag(), scale);
}

inline ComplexSingle stepSingleComplex(ComplexSingle x, IirState* state)
{
    const int32_t n = state->order;
    // These are the plain taps, not the step table, so no swapped pairs are stored and the
    // feedback product is subtracted below.
    const auto* b = reinterpret_cast<const ComplexSingle*>(state->taps);
    const ComplexSingle* a = b + n + 1;
    auto* d = reinterpret_cast<ComplexSingle*>(state->delayLine);
    ComplexSingle y = b[0] * x;
    // At order 0 neither this line nor the loop touches the delay line.
    if (n >= 1)
        y += d[0];
    for (int32_t k = 0; k < n; ++k)
        d[k] = b[k + 1] * x - a[k] * y + d[k + 1];
    return y;
}

template <class T>
inline void stepSampleSingleComplex(const T* in, T* out, IirState* state, int32_t s)
{
    storeComplexSingle<T>(stepSingleComplex(loadComplexSingle(in), state), out, scaleOfSingle(s));
}

inline void iirStepSampleSingleComplexFloat(const float* in, float* out, IirState* state)
{
    stepSampleSingleComplex(in, out, state, 0);
}
inline void iirStepSampleSingleComplexInt16(const int16_t* in, int16_t* out, IirState* state, int32_t s)
{
    stepSampleSingleComplex(in, out, state, s);
}
inline void iirStepSampleKeepSingleComplexInt16(const int16_t* in, int16_t* out, float* exact, IirState* state,
                                                int32_t s)
{
    const ComplexSingle y = stepSingleComplex(loadComplexSingle(in), state);
    // The two parts are stored unscaled, as floats, before the conversion to 16 bits.
    exact[0] = y.real();
    exact[1] = y.imag();
    storeComplexSingle<int16_t>(y, out, scaleOfSingle(s));
}

template <class T>
inline void stepBiquadSingleComplex(const T* in, T* out, IirState* state, int32_t s)
{
    const auto* taps = reinterpret_cast<const ComplexSingle*>(state->taps);
    auto* z = reinterpret_cast<ComplexSingle*>(state->delayLine);
    ComplexSingle v = loadComplexSingle(in);
    for (int32_t section = 0; section < state->sectionCount; ++section) {
        // Five complex taps per section, read from the taps and not from stepTable. k[3] and k[4]
        // are therefore a1 and a2 with their own sign and are subtracted, unlike the A1 and A2 of
        // stepBiquadSingle.
        const ComplexSingle* k = taps + 5 * section;
        ComplexSingle* d = z + 2 * section;
        const ComplexSingle u = k[0] * v + d[0];
        d[0] = k[1] * v - k[3] * u + d[1];
        d[1] = k[2] * v - k[4] * u;
        v = u;
    }
    storeComplexSingle<T>(v, out, scaleOfSingle(s));
}

inline void iirStepBiquadSingleComplexFloat(const float* in, float* out, IirState* state)
{
    stepBiquadSingleComplex(in, out, state, 0);
}
inline void iirStepBiquadSingleComplexInt16(const int16_t* in, int16_t* out, IirState* state, int32_t s)
{
    stepBiquadSingleComplex(in, out, state, s);
}

// ---- numerator block kernels

template <class T>
inline __m128d loadPair(const T* x)
{
    return _mm_set_pd(widen(x[1]), widen(x[0]));
}

template <>
inline __m128d loadPair<float>(const float* x)
{
    // Copies exactly two floats, with no alignment needed and nothing read beyond them; loading a
    // full vector of four could run past the end of the input.
    double two = 0.0;
    std::memcpy(&two, x, sizeof(two));
    return _mm_cvtps_pd(_mm_castpd_ps(_mm_set_sd(two)));
}

template <>
inline __m128d loadPair<double>(const double* x)
{
    return _mm_loadu_pd(x);
}

// w[j] = b0 x[j+N] + ... + bN x[j], two neighbouring results per multiplication.
template <class T>
inline void numeratorBlock(const T* x, double* w, int64_t count, const double* pairs, int32_t n)
{
    // x holds count + n samples, the first n being the ones before the block, so x[j + n] is the
    // current sample of result j. For n = 2, w[0] = b0 x[2] + b1 x[1] + b2 x[0], and w[1] uses the
    // same taps one sample later.
    int64_t j = 0;
    for (; j + 2 <= count; j += 2) {
        __m128d acc = _mm_setzero_pd();
        for (int32_t k = 0; k <= n; ++k)
            acc = _mm_add_pd(acc, _mm_mul_pd(_mm_loadu_pd(pairs + 2 * k), loadPair(x + j + n - k)));
        _mm_storeu_pd(w + j, acc);
    }
    // Handles the last result of an odd count, taking one copy of each doubled tap.
    for (; j < count; ++j) {
        double sum = 0.0;
        for (int32_t k = 0; k <= n; ++k)
            sum += pairs[2 * k] * widen(x[j + n - k]);
        w[j] = sum;
    }
}

inline void iirNumeratorBlockFloat(const float* x, double* w, int64_t count, const double* pairs, int32_t n)
{
    numeratorBlock(x, w, count, pairs, n);
}
inline void iirNumeratorBlockDouble(const double* x, double* w, int64_t count, const double* pairs, int32_t n)
{
    numeratorBlock(x, w, count, pairs, n);
}
inline void iirNumeratorBlockInt32(const int32_t* x, double* w, int64_t count, const double* pairs, int32_t n)
{
    numeratorBlock(x, w, count, pairs, n);
}
inline void iirNumeratorBlockInt16(const int16_t* x, double* w, int64_t count, const double* pairs, int32_t n)
{
    numeratorBlock(x, w, count, pairs, n);
}

// ---- recursive block kernels

// y[N+j] = w[j] + A1 y[N+j-1] + ... + AN y[j]: four outputs per step from the look-ahead rows,
// the rest one at a time from column 0. Every exact output is stored into y; out (when given)
// receives each converted output.
template <class T>
inline void recursiveBlock(const double* w, double* y, int64_t count, const double* table, int32_t n, T* out,
                           int32_t s)
{
    const double scale = scaleOf(s);
    // The table has n rows of four weights, row k for the output k + 1 places back, and then the
    // row (1, h1, h2, h3). With n = 1 and A1 = 0.5 these are (0.5, 0.25, 0.125, 0.0625) and (1,
    // 0.5, 0.25, 0.125).
    const double* impulse = table + 4 * n;
    int64_t j = 0;
    for (; j + 4 <= count; j += 4) {
        // The first n values of y must be the outputs before the block. All feedback reads lie
        // before now, so the four new outputs do not wait for one another. In the example above, a
        // past output of 8 and w = (1, 0, 0, 0) give 5, 2.5, 1.25 and 0.625.
        double* now = y + n + j;
        __m128d lo = _mm_setzero_pd();
        __m128d hi = _mm_setzero_pd();
        for (int32_t k = 0; k < n; ++k) {
            const __m128d past = _mm_loaddup_pd(now - 1 - k);
            lo = _mm_add_pd(lo, _mm_mul_pd(_mm_loadu_pd(table + 4 * k), past));
            hi = _mm_add_pd(hi, _mm_mul_pd(_mm_loadu_pd(table + 4 * k + 2), past));
        }
        // The numerator terms enter only the outputs at and after their own position: the zero
        // weights of the shifted rows are never multiplied, so that a NaN or an infinity does
        // not reach the outputs before it.
        const __m128d rising = _mm_loadu_pd(impulse);         // (1, h1)
        const __m128d later = _mm_loadu_pd(impulse + 2);      // (h2, h3)
        // This works only for n of at least 1; with n = 0 the impulse row would stand in this
        // place.
        const __m128d shifted = _mm_loadu_pd(table);          // row 0 begins (h1, h2)
        const __m128d w0 = _mm_loaddup_pd(w + j);
        const __m128d w1 = _mm_loaddup_pd(w + j + 1);
        const __m128d w2 = _mm_loaddup_pd(w + j + 2);
        // Adds w0 to the first output and h1 w0 + w1 to the second.
        lo = _mm_add_pd(lo, _mm_add_pd(_mm_mul_pd(rising, w0), _mm_set_pd(w[j + 1], 0.0)));
        // With the next line, the third output gains h2 w0 + h1 w1 + w2 and the fourth h3 w0 + h2
        // w1 + h1 w2 + w3.
        hi = _mm_add_pd(hi, _mm_add_pd(_mm_mul_pd(later, w0), _mm_mul_pd(shifted, w1)));
        hi = _mm_add_pd(hi, _mm_add_pd(_mm_mul_pd(rising, w2), _mm_set_pd(w[j + 3], 0.0)));
        _mm_storeu_pd(now, lo);
        _mm_storeu_pd(now + 2, hi);
        // out uses the same offset n as y, so its first n places are left untouched.
        if (out)
            for (int32_t i = 0; i < 4; ++i)
                out[n + j + i] = narrow<T>(now[i], scale);
    }
    // At most three outputs remain. Column 0 of each row is the plain coefficient A_(k+1), so this
    // is the recursion without look-ahead, reading the outputs just stored.
    for (; j < count; ++j) {
        double sum = w[j];
        for (int32_t k = 0; k < n; ++k)
            sum += table[4 * k] * y[n + j - 1 - k];
        // The unscaled sum is kept as history even when out is given, so integer rounding does not
        // enter later outputs.
        y[n + j] = sum;
        if (out)
            out[n + j] = narrow<T>(sum, scale);
    }
}

inline void iirRecursiveBlockFloat(const double* w, double* y, int64_t count, const double* table, int32_t n, float* out)
{
    recursiveBlock(w, y, count, table, n, out, 0);
}
// For double samples y already is the output, so no second array is written. The type is named
// because it cannot be deduced from nullptr.
inline void iirRecursiveBlockDouble(const double* w, double* y, int64_t count, const double* table, int32_t n)
{
    recursiveBlock<double>(w, y, count, table, n, nullptr, 0);
}
inline void iirRecursiveBlockInt32(const double* w, double* y, int64_t count, const double* table, int32_t n,
                                   int32_t* out, int32_t s)
{
    recursiveBlock(w, y, count, table, n, out, s);
}
inline void iirRecursiveBlockInt16(const double* w, double* y, int64_t count, const double* table, int32_t n,
                                   int16_t* out, int32_t s)
{
    recursiveBlock(w, y, count, table, n, out, s);
}

// ---- complex block kernels: the numerator table holds per k = 0 ... N the pair and swapped pair
// of b_k; the look-ahead table per lag k = 1 ... N the pair and swapped pair of A_k, then of
// A_1 A_k + A_(k+1), whose first weight of lag 1 is h1 = A_1

template <class T>
inline void numeratorBlockComplex(const T* x, double* w, int64_t count, const double* table, int32_t n)
{
    // j, n and count are in complex values and become array offsets by doubling. As in the real
    // kernel, x starts with the n samples before the block.
    for (int64_t j = 0; j < count; ++j) {
        __m128d sum = _mm_setzero_pd();
        for (int32_t k = 0; k <= n; ++k)
            sum = _mm_add_pd(sum, complexProduct(table + 4 * k, widenComplex(x + 2 * (j + n - k))));
        _mm_storeu_pd(w + 2 * j, sum);
    }
}

// Two outputs per step from the look-ahead weights, an odd last one by the plain recursion.
template <class T>
inline void recursiveBlockComplex(const double* w, double* y, int64_t count, const double* table, int32_t n, T* out,
                                  int32_t s)
{
    const double scale = scaleOf(s);
    int64_t j = 0;
    for (; j + 2 <= count; j += 2) {
        double* now = y + 2 * (n + j);
        __m128d first = _mm_loadu_pd(w + 2 * j);
        // The second output contains A_1 times the first, so w_j enters it with the weight A_1,
        // which the table begins with. This read requires n to be at least 1.
        __m128d second = _mm_add_pd(_mm_loadu_pd(w + 2 * j + 2), complexProduct(table, _mm_loadu_pd(w + 2 * j)));
        for (int32_t k = 1; k <= n; ++k) {
            const __m128d past = _mm_loadu_pd(now - 2 * k);
            const double* lag = table + 8 * (k - 1);
            first = _mm_add_pd(first, complexProduct(lag, past));
            // Putting the first output into the second gives lag k the weight A_1 A_k + A_(k+1),
            // with A_(N+1) = 0. For A = (0.5, 0.25) the weights are 0.5 and 0.125; past outputs 4
            // and 8 with zero w then give 4 and 3, as the plain recursion does.
            second = _mm_add_pd(second, complexProduct(lag + 4, past));
        }
        // y receives both exact outputs, since the next step reads them as its lags 2 and 1.
        _mm_storeu_pd(now, first);
        _mm_storeu_pd(now + 2, second);
        if (out) {
            storeComplex<T>(first, out + 2 * (n + j), scale);
            storeComplex<T>(second, out + 2 * (n + j + 1), scale);
        }
    }
    for (; j < count; ++j) {
        double* now = y + 2 * (n + j);
        __m128d sum = _mm_loadu_pd(w + 2 * j);
        for (int32_t k = 1; k <= n; ++k)
            sum = _mm_add_pd(sum, complexProduct(table + 8 * (k - 1), _mm_loadu_pd(now - 2 * k)));
        _mm_storeu_pd(now, sum);
        if (out)
            storeComplex<T>(sum, out + 2 * (n + j), scale);
    }
}

inline void iirNumeratorBlockComplexFloat(const float* x, double* w, int64_t count, const double* table, int32_t n)
{
    numeratorBlockComplex(x, w, count, table, n);
}
inline void iirNumeratorBlockComplexDouble(const double* x, double* w, int64_t count, const double* table, int32_t n)
{
    numeratorBlockComplex(x, w, count, table, n);
}
inline void iirNumeratorBlockComplexInt32(const int32_t* x, double* w, int64_t count, const double* table, int32_t n)
{
    numeratorBlockComplex(x, w, count, table, n);
}
inline void iirNumeratorBlockComplexInt16(const int16_t* x, double* w, int64_t count, const double* table, int32_t n)
{
    numeratorBlockComplex(x, w, count, table, n);
}
inline void iirRecursiveBlockComplexFloat(const double* w, double* y, int64_t count, const double* table, int32_t n,
                                          float* out)
{
    recursiveBlockComplex(w, y, count, table, n, out, 0);
}
// As for real double samples, the exact outputs in y are the result and no converted copy is made.
inline void iirRecursiveBlockComplexDouble(const double* w, double* y, int64_t count, const double* table, int32_t n)
{
    recursiveBlockComplex<double>(w, y, count, table, n, nullptr, 0);
}
inline void iirRecursiveBlockComplexInt32(const double* w, double* y, int64_t count, const double* table, int32_t n,
                                          int32_t* out, int32_t s)
{
    recursiveBlockComplex(w, y, count, table, n, out, s);
}
inline void iirRecursiveBlockComplexInt16(const double* w, double* y, int64_t count, const double* table, int32_t n,
                                          int16_t* out, int32_t s)
{
    recursiveBlockComplex(w, y, count, table, n, out, s);
}

// ---- one second-order section: the pairs of its three numerator coefficients, and its rows 0,
// 1 and (1, h1, h2, h3)

template <class T>
inline void order2Numerator(const T* x, double* w, int64_t count, const double* pairs)
{
    numeratorBlock(x, w, count, pairs, 2);
}

// rows holds 12 doubles; with n = 2 recursiveBlock finds the impulse row at double 8. The first
// two values of y must be the section's previous outputs.
template <class T>
inline void order2Recursive(const double* w, double* y, int64_t count, const double* rows, T* out, int32_t s)
{
    recursiveBlock(w, y, count, rows, 2, out, s);
}

inline void iirOrder2NumeratorBlockFloat(const float* x, double* w, int64_t count, const double* pairs)
{
    order2Numerator(x, w, count, pairs);
}
inline void iirOrder2NumeratorBlockDouble(const double* x, double* w, int64_t count, const double* pairs)
{
    order2Numerator(x, w, count, pairs);
}
inline void iirOrder2NumeratorBlockInt32(const int32_t* x, double* w, int64_t count, const double* pairs)
{
    order2Numerator(x, w, count, pairs);
}
inline void iirOrder2NumeratorBlockInt16(const int16_t* x, double* w, int64_t count, const double* pairs)
{
    order2Numerator(x, w, count, pairs);
}
inline void iirOrder2RecursiveBlockFloat(const double* w, double* y, int64_t count, const double* rows, float* out)
{
    order2Recursive(w, y, count, rows, out, 0);
}
// y is the output itself, so there is no converted copy and no scale.
inline void iirOrder2RecursiveBlockDouble(const double* w, double* y, int64_t count, const double* rows)
{
    order2Recursive<double>(w, y, count, rows, nullptr, 0);
}
inline void iirOrder2RecursiveBlockInt32(const double* w, double* y, int64_t count, const double* rows, int32_t* out,
                                         int32_t s)
{
    order2Recursive(w, y, count, rows, out, s);
}
inline void iirOrder2RecursiveBlockInt16(const double* w, double* y, int64_t count, const double* rows, int16_t* out,
                                         int32_t s)
{
    order2Recursive(w, y, count, rows, out, s);
}

// ---- the order-0 filter and the vector routines it uses

SignalStatus copyFloats(const float* src, float* dst, int32_t count)
{
    if (!src || !dst)
        return statusNullPointer;
    if (count < 1)
        return statusBadLength;
    // memmove allows src and dst to overlap, including a copy onto itself.
    std::memmove(dst, src, size_t(count) * sizeof(float));
    return statusOk;
}

SignalStatus iirGainBlock(const float* src, float gain, float* dst, int32_t length)
{
    // The pointers are tested before the length, so a call wrong in both ways reports the null
    // pointer.
    if (!src || !dst)
        return statusNullPointer;
    if (length <= 0)
        return statusBadLength;
    // A gain of exactly 1 is copied without arithmetic.
    if (gain == 1.0f)
        return copyFloats(src, dst, length);
    // Negative zero compares equal and also comes here. The input values are not used, so an
    // infinity or a NaN in src cannot become a NaN in the output, as it would in the
    // multiplication.
    if (gain == 0.0f)
        return zeroFloats(dst, length);
    multiplyByConstant(src, gain, dst, length);
    return statusOk;
}

} // namespace
