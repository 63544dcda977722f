// Daubechies filter pairs by spectral factorisation, and the wavelet analyses on them.
#include "audio/analysis/waveletfilter.h"

#include <cmath>
#include <complex>
#include <mutex>
#include <vector>

namespace vorn {

namespace {

using Complex = std::complex<long double>;

// Computes Daubechies low-pass and high-pass taps from polynomial roots and applies them as
// circular wavelet analyses. A constructor maps its type to an index, and pairFor designs that
// pair once per process and keeps it in static storage, so filter objects hold borrowed pointers
// only. The decimated decomposition repeats the one-level analysis on a shrinking front part of
// the array. The undecimated one keeps full length and widens the tap spacing instead.
constexpr uint32_t kTypes[] = {2, 4, 6, 8, 10, 20, 30, 40, 50, 60, 70};
constexpr int32_t kTypeCount = 11;

// Slot 0 is a zero filler, so n taps take n + 1 entries and loops from 0 read entry k + 1.
struct FilterPair
{
    std::vector<double> lowPass;  // 1-based
    std::vector<double> highPass; // 1-based
};

// The roots of the polynomial with the given coefficients (ascending powers, leading last) by
// the Durand-Kerner iteration, polished by Newton steps.
std::vector<Complex> polynomialRoots(const std::vector<long double>& coefficients)
{
    const size_t degree = coefficients.size() - 1;
    std::vector<Complex> monic(coefficients.size());
    for (size_t i = 0; i <= degree; ++i)
        monic[i] = coefficients[i] / coefficients[degree];
    // Horner evaluation that starts from the leading 1 of the monic polynomial, which is why the
    // loop begins below the degree.
    auto value = [&](Complex x) {
        Complex v = 1.0L;
        for (size_t i = degree; i-- > 0;)
            v = v * x + monic[i];
        return v;
    };
    std::vector<Complex> roots(degree);
    const Complex seed(0.4L, 0.9L);
    // Powers of a complex number off the axes give distinct starting points; two equal ones would
    // make a denominator below zero.
    for (size_t i = 0; i < degree; ++i)
        roots[i] = std::pow(seed, (long double)i) * 1.5L;
    for (int iteration = 0; iteration < 2000; ++iteration) {
        long double change = 0.0L;
        for (size_t i = 0; i < degree; ++i) {
            Complex denominator = 1.0L;
            for (size_t j = 0; j < degree; ++j)
                if (j != i)
                    denominator *= roots[i] - roots[j];
            const Complex step = value(roots[i]) / denominator;
            // The new value is used at once for the roots after it in the same round.
            roots[i] -= step;
            change = std::max(change, std::abs(step));
        }
        if (change < 1e-30L)
            break;
    }
    return roots;
}

// The extremal-phase Daubechies scaling filter of n taps: (1 + z)^p times the factors whose
// zeros lie inside the unit circle, scaled to sum to sqrt 2.
std::vector<double> daubechies(int32_t n)
{
    // Half the taps come from zeros at -1 and the other p - 1 factors from the roots: for n = 4,
    // (1 + z)^2 times one factor gives the four coefficients.
    const int32_t p = n / 2;
    std::vector<Complex> polynomial = {Complex(1.0L)};
    auto multiply = [&](Complex a, Complex b) { // by (a + b z)
        std::vector<Complex> next(polynomial.size() + 1, Complex(0.0L));
        for (size_t i = 0; i < polynomial.size(); ++i) {
            next[i] += polynomial[i] * a;
            next[i + 1] += polynomial[i] * b;
        }
        polynomial = next;
    };
    for (int32_t i = 0; i < p; ++i)
        multiply(1.0L, 1.0L);
    // With two taps the polynomial P is the constant 1 and has no roots to add.
    if (p > 1) {
        // P(y) = sum C(p - 1 + k, k) y^k; y = (2 - z - 1/z) / 4.
        std::vector<long double> bezout(static_cast<size_t>(p));
        long double binomial = 1.0L;
        for (int32_t k = 0; k < p; ++k) {
            bezout[size_t(k)] = binomial;
            // Steps from one binomial to the next: for p = 2 the values are 1 and 2, so P(y) = 1 +
            // 2y with root -0.5.
            binomial = binomial * (long double)(p + k) / (long double)(k + 1);
        }
        for (const Complex& y : polynomialRoots(bezout)) {
            // z + 1/z = 2 - 4y: the root inside the unit circle.
            const Complex s = 2.0L - 4.0L * y;
            const Complex d = std::sqrt(s * s - 4.0L);
            Complex z = (s - d) / 2.0L;
            // The two candidates multiply to 1, so when one lies outside the circle the other lies
            // inside. For y = -0.5, s is 4 and the root kept is 2 - sqrt 3, about 0.268.
            if (std::abs(z) > 1.0L)
                z = (s + d) / 2.0L;
            multiply(-z, 1.0L);
        }
    }
    long double sum = 0.0L;
    // Complex roots come in conjugate pairs, so the imaginary parts of the product cancel up to
    // rounding and the real parts suffice.
    for (const Complex& c : polynomial)
        sum += c.real();
    const long double scale = std::sqrt(2.0L) / sum;
    std::vector<double> filter(static_cast<size_t>(n));
    // The coefficient of z^k is h[n - 1 - k]: the filter starts with its largest early taps.
    for (int32_t k = 0; k < n; ++k)
        filter[size_t(n - 1 - k)] = double(polynomial[size_t(k)].real() * scale);
    return filter;
}

// The index must be from 0 to kTypeCount - 1. The returned reference stays valid because the array
// is static and its vectors are filled only once.
const FilterPair& pairFor(int32_t index)
{
    static FilterPair pairs[kTypeCount];
    static std::once_flag made[kTypeCount];
    // Threads that ask for the same type at the same time wait for one design run; other types
    // have flags of their own.
    std::call_once(made[index], [index] {
        const int32_t n = int32_t(kTypes[index]);
        const std::vector<double> h = daubechies(n);
        FilterPair& pair = pairs[index];
        pair.lowPass.assign(size_t(n) + 1, 0.0);
        pair.highPass.assign(size_t(n) + 1, 0.0);
        for (int32_t k = 1; k <= n; ++k)
            pair.lowPass[size_t(k)] = h[size_t(k - 1)];
        // Reversing the taps with alternating signs makes the high-pass filter orthogonal to the
        // low-pass one: for n = 4, entry 4 is minus tap 1 and entry 3 is plus tap 2.
        for (int32_t k = 1; k <= n; ++k)
            pair.highPass[size_t(n + 1 - k)] = (k % 2 == 0 ? 1.0 : -1.0) * pair.lowPass[size_t(k)];
    });
    return pairs[index];
}

int32_t indexOfType(uint32_t type)
{
    for (int32_t i = 0; i < kTypeCount; ++i)
        if (kTypes[i] == type)
            return i;
    return 6; // 30 taps
}

} // namespace

waveletFilter::waveletFilter(uint32_t type)
{
    const int32_t index = indexOfType(type);
    const FilterPair& pair = pairFor(index);
    tapCount = int32_t(kTypes[index]);
    // These point into the static tables, so the object frees nothing and copying it can copy the
    // pointers.
    lowPass = pair.lowPass.data();
    highPass = pair.highPass.data();
}

waveletFilter::waveletFilter(const waveletFilter& other)
    : CmObject(), tapCount(other.tapCount), highPass(other.highPass), lowPass(other.lowPass)
{
}

void waveletFilter::analyzeLevel(float* values, uint32_t count, uint32_t step)
{
    if (!values || count < 4)
        return;
    const uint32_t spacing = step == 0 ? 1 : step;
    const uint32_t half = count / 2;
    // Results are collected apart because later outputs still read the inputs, including the first
    // ones when the taps wrap round.
    std::vector<float> out(size_t(2) * half);
    for (uint32_t i = 0; i < half; ++i) {
        double hi = 0.0, lo = 0.0;
        for (int32_t k = 0; k < tapCount; ++k) {
            // Outputs advance by two inputs: with 8 values and spacing 1, output 3 reads 6, 7, 0,
            // 1 and so on.
            const double x = values[(2u * i + uint32_t(k) * spacing) % count];
            hi += highPass[k + 1] * x;
            lo += lowPass[k + 1] * x;
        }
        out[i] = float(hi);
        out[half + i] = float(lo);
    }
    // With an odd count the last value is read by the filter but left in its place: of 5 values,
    // slots 0 to 3 are replaced.
    for (uint32_t i = 0; i < 2 * half; ++i)
        values[i] = out[i];
}

void waveletFilter::decomposeUndecimated(const float* input, float** outputs, uint32_t count, int32_t levels)
{
    if (!input || !outputs || count < 4 || levels < 1)
        return;
    // The levels run on a copy, so the input stays unchanged.
    std::vector<float> work(input, input + count);
    std::vector<float> low(count);
    for (int32_t level = 1; level <= levels; ++level) {
        float* band = outputs[level - 1];
        // A null entry ends the decomposition; the bands written before it remain.
        if (!band)
            return;
        for (uint32_t i = 0; i < count; ++i) {
            double hi = 0.0, lo = 0.0;
            for (int32_t k = 0; k < tapCount; ++k) {
                // The spacing equals the level number, so it grows 1, 2, 3 and does not double.
                const double x = work[(i + uint32_t(k) * uint32_t(level)) % count];
                hi += highPass[k + 1] * x;
                lo += lowPass[k + 1] * x;
            }
            band[i] = float(hi);
            low[i] = float(lo);
        }
        // The low band becomes the next level's input and the old buffer is overwritten in turn;
        // the last low band is not handed out.
        work.swap(low);
    }
}

void waveletFilter::decomposeDecimated(float* values, uint32_t count, int32_t levels)
{
    uint32_t length = count;
    // Stops early once fewer than 4 values are left: 16 values allow three levels, on 16, 8 and 4.
    for (int32_t level = 0; level < levels && length >= 4; ++level) {
        analyzeLevel(values, length, 1);
        // The low band, in the second half, is split next: move it to the front of the rest.
        std::vector<float> bands(values, values + length);
        const uint32_t half = length / 2;
        for (uint32_t i = 0; i < half; ++i) {
            // After two levels on 16 values the low band is in slots 0 to 3, the second high band
            // in 4 to 7 and the first in 8 to 15.
            values[i] = bands[half + i];
            values[half + i] = bands[i];
        }
        length = half;
    }
}

} // namespace vorn
