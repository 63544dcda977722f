// The windowed-sinc resampling strategy.
#include "audio/resample/vsresamplesinc.h"

#include <immintrin.h>

#include <cmath>
#include <limits>
#include <new>

namespace vorn::Tarvolund {

namespace {

// Chebyshev coefficients of exp(-x) I0(x) on [0, 8] and of exp(-x) sqrt(x) I0(x) on (8, inf),
// as in the Cephes library's i0.
const double kI0Low[30] = {
    -4.41534164647933937950e-18, 3.33079451882223809783e-17,  -2.43127984654795469359e-16,
    1.71539128555513303061e-15,  -1.16853328779934516808e-14, 7.67618549860493561688e-14,
    -4.85644678311192946090e-13, 2.95505266312963983461e-12,  -1.72682629144155570723e-11,
    9.67580903537323691224e-11,  -5.18979560163526290666e-10, 2.65982372468238665035e-9,
    -1.30002500998624804212e-8,  6.04699502254191894932e-8,   -2.67079385394061173391e-7,
    1.11738753912010371815e-6,   -4.41673835845875056359e-6,  1.64484480707288970893e-5,
    -5.75419501008210370398e-5,  1.88502885095841655729e-4,   -5.76375574538582365885e-4,
    1.63947561694133579842e-3,   -4.32430999505057594430e-3,  1.05464603945949983183e-2,
    -2.37374148058994688156e-2,  4.93052842396707084878e-2,   -9.49010970480476444210e-2,
    1.71620901522208775349e-1,   -3.04682672343198398683e-1,  6.76795274409476084995e-1};
const double kI0High[25] = {
    -7.23318048787475395456e-18, -4.83050448594418207126e-18, 4.46562142029675999901e-17,
    3.46122286769746109310e-17,  -2.82762398051658348494e-16, -3.42548561967721913462e-16,
    1.77256013305652638360e-15,  3.81168066935262242075e-15,  -9.55484669882830764870e-15,
    -4.15056934728722208663e-14, 1.54008621752140982691e-14,  3.85277838274214270114e-13,
    7.18012445138366623367e-13,  -1.79417853150680611778e-12, -1.32158118404477131188e-11,
    -3.14991652796324136454e-11, 1.18891471078464383424e-11,  4.94060238822496958910e-10,
    3.39623202570838634515e-9,   2.26666899049817806459e-8,   2.04891858946906374183e-7,
    2.89137052083475648297e-6,   6.88975834691682398426e-5,   3.36911647825569408990e-3,
    8.04490411014108831608e-1};

template <class T>
T chebyshev(T x, const double* coefficients, int32_t n)
{
    T b0 = T(coefficients[0]);
    T b1 = 0;
    T b2 = 0;
    for (int32_t i = 1; i < n; ++i) {
        b2 = b1;
        b1 = b0;
        b0 = x * b1 - b2 + T(coefficients[i]);
    }
    return T(0.5) * (b0 - b2);
}

} // namespace

template <class T>
VsResampleSinc<T>::VsResampleSinc() : VsIResampleStrategy<T>(5, 17), pi(T(std::acos(-1.0)))
{
    this->order = 16;
    buildWindowTable(512, kKaiser, T(8));
}

template <class T>
T VsResampleSinc<T>::besselI0(T x)
{
    const T a = std::fabs(x);
    if (a <= T(8))
        return std::exp(a) * chebyshev<T>(a / T(2) - T(2), kI0Low, 30);
    return std::exp(a) * chebyshev<T>(T(32) / a - T(2), kI0High, 25) / std::sqrt(a);
}

template <class T>
T VsResampleSinc<T>::windowValue(T x, int32_t windowType, T beta) const
{
    const int32_t l = this->length;
    if (x >= T(l >> 1))
        return 0;
    const T m = T(l - 1);
    const T e = T((0.5 * double(m) + double(x)) / double(m));
    switch (windowType) {
    case kBlackman:
        return T(0.42 - 0.5 * double(std::cos(T(2) * pi * e)) + 0.08 * double(std::cos(T(4) * pi * e)));
    case kHamming:
        return T(0.54 - 0.46 * double(std::cos(T(2) * pi * e)));
    case kHann:
        return T(0.5 * (1.0 - double(std::cos(T(2) * pi * e))));
    case kKaiser: {
        const T t = T(2) * x / m;
        return besselI0(beta * std::sqrt(T(1) - t * t)) / besselI0(beta);
    }
    default:
        return 0;
    }
}

template <class T>
bool VsResampleSinc<T>::buildWindowTable(int32_t resolution, int32_t windowType, T beta)
{
    // The table holds resolution + 2 entries, counted in int32.
    if (resolution < 1 || resolution > std::numeric_limits<int32_t>::max() - 2)
        return false;
    std::unique_ptr<Entry[]> table(new (std::nothrow) Entry[size_t(resolution) + 2]);
    if (!table)
        return false;
    tableResolution = resolution;
    tableStep = T(double((this->order >> 1) + 1) / double(resolution));
    tableScale = T(1.0 / double(tableStep));
    T x = 0;
    for (int32_t i = 0; i <= resolution + 1; ++i) {
        table[size_t(i)].value = windowValue(x, windowType, beta);
        table[size_t(i)].delta = 0;
        if (i > 0)
            table[size_t(i - 1)].delta = table[size_t(i)].value - table[size_t(i - 1)].value;
        x += tableStep;
    }
    windowTable = std::move(table);
    return true;
}

template <class T>
void VsResampleSinc<T>::setKernel(int32_t order, int32_t windowType, T beta)
{
    // An odd or non-positive order would reach beyond the window; a table of 32 entries a frame
    // must be countable in int32.
    if (order <= 0 || order % 2 != 0 || order > (std::numeric_limits<int32_t>::max() - 2) / 32)
        return;
    // The table is built for the new order; when it cannot be, the old kernel stays whole.
    const int32_t oldOrder = this->order, oldLength = this->length;
    this->order = order;
    this->length = order + 1;
    if (!buildWindowTable(32 * order, windowType, beta)) {
        this->order = oldOrder;
        this->length = oldLength;
    }
}

template <class T>
typename VsResampleSinc<T>::Band VsResampleSinc<T>::bandOf(T step) const
{
    const T inverse = T(1.0 / double(step));
    const T band = inverse < T(1) ? inverse : T(1);
    return Band{band, pi * band};
}

template <class T>
T VsResampleSinc<T>::windowAt(T u) const
{
    const T p = std::fabs(u) * tableScale;
    const int32_t i = int32_t(p);
    if (i > tableResolution)
        return 0;
    // The double kind rounds the fraction and the looked-up value to single precision.
    const T fraction = T(float(p - T(i)));
    const Entry& entry = windowTable[size_t(i)];
    return T(float(entry.value + fraction * entry.delta));
}

template <class T>
T VsResampleSinc<T>::weight(T u, const Band& band) const
{
    const T s = std::fabs(u) > T(1e-8) ? std::sin(band.piBand * u) / (pi * u) : band.band;
    return s * windowAt(u);
}

template <class T>
void VsResampleSinc<T>::chunkWeights(float phase, int32_t first, int32_t pairs, const Band& band, T* out) const
{
    for (int32_t j = 0; j < pairs; ++j) {
        const float k = float(first + j);
        out[2 * j] = weight(T(phase - k), band);
        out[2 * j + 1] = weight(T(phase + k), band);
    }
}

namespace {

// sin(a) in double for two single-precision arguments a held in double, within a few units in
// the last place of a double, so that rounded to single precision it is the correctly rounded
// sine: a less the nearest multiple n of pi, pi in four parts of which the first three times any
// n below 2^31 are exact, then the odd Taylor series to the 21st power on [-pi/2, pi/2], its sign
// flipped for an odd n.
[[gnu::always_inline]] inline __m128d sineOfSingles(__m128d a)
{
    const __m128d shifter = _mm_set1_pd(6755399441055744.0); // 1.5 * 2^52: adding it rounds to a whole number
    const __m128d shifted = _mm_add_pd(_mm_mul_pd(a, _mm_set1_pd(0.31830988618379067154)), shifter);
    const __m128d n = _mm_sub_pd(shifted, shifter);
    __m128d r = _mm_sub_pd(a, _mm_mul_pd(n, _mm_set1_pd(0x1.921fb0p+1)));
    r = _mm_sub_pd(r, _mm_mul_pd(n, _mm_set1_pd(0x1.5110b0p-21)));
    r = _mm_sub_pd(r, _mm_mul_pd(n, _mm_set1_pd(0x1.184698p-43)));
    r = _mm_sub_pd(r, _mm_mul_pd(n, _mm_set1_pd(0x1.3198a2e037073p-68)));
    // The terms (-1)^m r^(2m) / (2m+1)! for m = 1 to 10, two by two, then in pairs of pairs, so
    // that few steps wait on one another.
    const __m128d z = _mm_mul_pd(r, r);
    const __m128d z2 = _mm_mul_pd(z, z);
    const __m128d z4 = _mm_mul_pd(z2, z2);
    const __m128d z8 = _mm_mul_pd(z4, z4);
    auto pair = [z](double low, double high) {
        return _mm_add_pd(_mm_set1_pd(low), _mm_mul_pd(z, _mm_set1_pd(high)));
    };
    const __m128d terms12 = pair(-1.0 / 6.0, 1.0 / 120.0);
    const __m128d terms34 = pair(-1.0 / 5040.0, 1.0 / 362880.0);
    const __m128d terms56 = pair(-1.0 / 39916800.0, 1.0 / 6227020800.0);
    const __m128d terms78 = pair(-1.0 / 1307674368000.0, 1.0 / 355687428096000.0);
    const __m128d terms910 = pair(-1.0 / 121645100408832000.0, 1.0 / 51090942171709440000.0);
    const __m128d terms14 = _mm_add_pd(terms12, _mm_mul_pd(z2, terms34));
    const __m128d terms58 = _mm_add_pd(terms56, _mm_mul_pd(z2, terms78));
    const __m128d poly = _mm_add_pd(_mm_add_pd(terms14, _mm_mul_pd(z4, terms58)), _mm_mul_pd(z8, terms910));
    const __m128d sine = _mm_add_pd(r, _mm_mul_pd(_mm_mul_pd(poly, z), r));
    // The lowest bit of the shifted sum is n's parity; moved to the sign bit it flips the sine.
    const __m128d odd = _mm_castsi128_pd(_mm_slli_epi64(_mm_castpd_si128(shifted), 63));
    return _mm_xor_pd(sine, odd);
}

} // namespace

// Four single-precision weights at a time, two frame pairs, each as the scalar weight makes it:
// the distances, the sinc's argument and division and the window's interpolation in single
// precision; the sine is evaluated in double and rounded to single precision.
template <>
void VsResampleSinc<float>::chunkWeights(float phase, int32_t first, int32_t pairs, const Band& band,
                                         float* out) const
{
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 scale = _mm_set1_ps(tableScale);
    const __m128i last = _mm_set1_epi32(tableResolution);
    const __m128 piTimes = _mm_set1_ps(pi);
    const __m128 piBand = _mm_set1_ps(band.piBand);
    const __m128 tiny = _mm_set1_ps(1e-8f);
    const __m128 height = _mm_set1_ps(band.band);
    const __m128 x = _mm_set1_ps(phase);
    const __m128 advance = _mm_setr_ps(-2.0f, 2.0f, -2.0f, 2.0f);
    const float f = float(first);
    // phase + (-k) is phase - k to the last bit.
    __m128 offsets = _mm_setr_ps(-f, f, -(f + 1.0f), f + 1.0f);
    const Entry* table = windowTable.get();
    for (int32_t i = 0; i < 2 * pairs; i += 4) {
        const __m128 distance = _mm_add_ps(x, offsets);
        offsets = _mm_add_ps(offsets, advance);
        const __m128 magnitude = _mm_andnot_ps(sign, distance);
        const __m128 p = _mm_mul_ps(magnitude, scale);
        __m128i index = _mm_cvttps_epi32(p);
        // Past the table, or past the integer range where the conversion answers INT_MIN, the
        // window is 0; entry 0 is read in its place.
        const __m128i outside =
            _mm_or_si128(_mm_cmpgt_epi32(index, last), _mm_cmplt_epi32(index, _mm_setzero_si128()));
        index = _mm_andnot_si128(outside, index);
        alignas(16) int32_t at[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(at), index);
        // Each entry is a (value, delta) pair: four pairs make the values and the deltas.
        const __m128 e0 = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + at[0])));
        const __m128 e1 = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + at[1])));
        const __m128 e2 = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + at[2])));
        const __m128 e3 = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + at[3])));
        const __m128 low = _mm_unpacklo_ps(e0, e1);
        const __m128 high = _mm_unpacklo_ps(e2, e3);
        const __m128 value = _mm_movelh_ps(low, high);
        const __m128 delta = _mm_movehl_ps(high, low);
        const __m128 fraction = _mm_sub_ps(p, _mm_cvtepi32_ps(index));
        const __m128 window =
            _mm_andnot_ps(_mm_castsi128_ps(outside), _mm_add_ps(value, _mm_mul_ps(fraction, delta)));
        const __m128 argument = _mm_mul_ps(piBand, distance);
        const __m128 lowSines = _mm_cvtpd_ps(sineOfSingles(_mm_cvtps_pd(argument)));
        const __m128 highSines = _mm_cvtpd_ps(sineOfSingles(_mm_cvtps_pd(_mm_movehl_ps(argument, argument))));
        const __m128 numerator = _mm_movelh_ps(lowSines, highSines);
        const __m128 near = _mm_cmple_ps(magnitude, tiny);
        const __m128 sinc = _mm_div_ps(numerator, _mm_mul_ps(piTimes, distance));
        const __m128 s = _mm_or_ps(_mm_and_ps(near, height), _mm_andnot_ps(near, sinc));
        _mm_store_ps(out + i, _mm_mul_ps(s, window));
    }
}

template <class T>
void VsResampleSinc<T>::sum(const T* window, T* out, int32_t channels, float phase, const Band& band) const
{
    const int32_t c = this->length >> 1;
    const T* centreFrame = window + int64_t(c) * channels;
    const T centreWeight = weight(T(phase), band);
    for (int32_t channel = 0; channel < channels; ++channel)
        out[channel] = centreWeight * centreFrame[channel];
    alignas(16) T w[2 * kChunk];
    for (int32_t first = 1; first <= c; first += kChunk) {
        const int32_t n = c - first + 1 < kChunk ? c - first + 1 : kChunk;
        chunkWeights(phase, first, n, band, w);
        // Each channel adds the frame after the centre, then the one before, k by k.
        for (int32_t channel = 0; channel < channels; ++channel) {
            const T* y = centreFrame + channel;
            T total = out[channel];
            for (int32_t j = 0; j < n; ++j) {
                const int64_t offset = int64_t(first + j) * channels;
                total += w[2 * j] * y[offset];
                total += w[2 * j + 1] * y[-offset];
            }
            out[channel] = total;
        }
    }
}

template <class T>
void VsResampleSinc<T>::interpolateMono(const T* window, T* out, float phase)
{
    sum(window, out, 1, phase, bandOf(currentStep));
}

template <class T>
void VsResampleSinc<T>::interpolateStereo(const T* window, T* out, float phase)
{
    sum(window, out, 2, phase, bandOf(currentStep));
}

template <class T>
void VsResampleSinc<T>::interpolateChannels(const T* window, T* out, int32_t channels, float phase)
{
    sum(window, out, channels, phase, bandOf(currentStep));
}

// The block operations sum inline, with the band made once per block.
template <class T>
void VsResampleSinc<T>::resampleMono(const T* src, T* dst, float phase, float step, int32_t count)
{
    currentStep = T(step);
    const Band band = bandOf(currentStep);
    this->runBlock(src, dst, 1, phase, step, count, [this, &band](const T* w, T* o, float x) { sum(w, o, 1, x, band); });
}

template <class T>
void VsResampleSinc<T>::resampleStereo(const T* src, T* dst, float phase, float step, int32_t count)
{
    currentStep = T(step);
    const Band band = bandOf(currentStep);
    this->runBlock(src, dst, 2, phase, step, count, [this, &band](const T* w, T* o, float x) { sum(w, o, 2, x, band); });
}

template <class T>
void VsResampleSinc<T>::resampleChannels(const T* src, T* dst, int32_t channels, float phase, float step,
                                         int32_t count)
{
    currentStep = T(step);
    if (channels <= 0)
        return;
    const Band band = bandOf(currentStep);
    this->runBlock(src, dst, channels, phase, step, count,
                   [this, channels, &band](const T* w, T* o, float x) { sum(w, o, channels, x, band); });
}

template class VsResampleSinc<float>;
template class VsResampleSinc<double>;

} // namespace vorn::Tarvolund
