// MEqBandFilter and MEqComplex.
#include "audio/eq/meqbandfilter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace vorn {

namespace {

// Turns a band's type, frequency, gain and quality into filter coefficients, evaluates their
// frequency response and runs them over sample blocks in place. The setters store values and mark
// the filter dirty; update then designs once and writes the result into the numerator and
// denominator arrays. Response and processing read the same arrays, so both compare orders with
// the recorded array sizes before starting and do nothing when an array is too short. Changed
// settings therefore reach the sound only after update has run.
constexpr double kLargestFloat = 3.4028234663852886e38;
constexpr double kTwoPi = 6.283185307179586;

template <class T>
std::unique_ptr<T[]> zeroedArray(int32_t count)
{
    if (count < 1)
        return nullptr;
    // The parentheses set all elements to zero, and the nothrow form answers null on lack of
    // memory instead of throwing.
    return std::unique_ptr<T[]>(new (std::nothrow) T[size_t(count)]());
}

// Makes array zeroed count long and records its length in size: 0 when it could not be made.
template <class T>
void makeArray(std::unique_ptr<T[]>& array, int32_t& size, int32_t count)
{
    array = zeroedArray<T>(count);
    size = array ? count : 0;
}

// The count of indices 0 to order, or atLargest for the largest order, whose count an int32
// cannot hold: an array gets no length then, the tap count stays at the largest int32.
int32_t countForOrder(int32_t order, int32_t atLargest)
{
    return order < std::numeric_limits<int32_t>::max() ? order + 1 : atLargest;
}

// Whether an array of size values holds indices 0 to order.
bool holdsOrder(int32_t size, int32_t order)
{
    return order >= 0 && order < size;
}

} // namespace

MEqComplex MEqComplex::fromAngle(double angle)
{
    return {std::cos(angle), std::sin(angle)};
}

MEqComplex MEqComplex::operator/(const MEqComplex& other) const
{
    const double d = other.squaredMagnitude();
    // A zero divisor gives a very large but finite value, so magnitudes stay comparable where the
    // denominator vanishes.
    if (d == 0.0)
        return {kLargestFloat, kLargestFloat};
    return {(re * other.re + im * other.im) / d, (im * other.re - re * other.im) / d};
}

double MEqComplex::magnitude() const
{
    return std::sqrt(squaredMagnitude());
}

MEqBandFilter::MEqBandFilter(int32_t numeratorOrder, int32_t denominatorOrder)
    : numeratorOrder(numeratorOrder), denominatorOrder(denominatorOrder)
{
    tapCount = countForOrder(numeratorOrder, std::numeric_limits<int32_t>::max());
    makeArray(numerator, numeratorSize, countForOrder(numeratorOrder, 0));
    makeArray(denominator, denominatorSize, countForOrder(denominatorOrder, 0));
}

MEqBandFilter::MEqBandFilter(int32_t bandType, double f1, double f2, double fs, int32_t taps) : sampleRate(fs)
{
    setType(bandType);
    if (bandType == kLinearPhaseLowPass) {
        processingMode = kFir;
        denominatorOrder = 0;
        tapCount = std::max(taps, 1);
        // With one numerator value per tap the order is one less: 5 taps mean order 4.
        numeratorOrder = tapCount - 1;
        makeArray(numerator, numeratorSize, tapCount);
        makeArray(inputHistory, inputSize, tapCount);
        makeArray(denominator, denominatorSize, 1);
        // Only the upper frequency f2 matters for this type; f1 is not used.
        if (numerator)
            designLinearPhaseLowPass(numerator.get(), tapCount, f2 / fs, 0.5);
        // An FIR has no feedback, but the response divides by this polynomial and processBlock
        // asks for at least one value.
        if (denominator)
            denominator[0] = 1.0;
        return;
    }
    tapCount = 3;
    processingMode = kIir;
    numeratorOrder = denominatorOrder = 2;
    allocate(3);
    EqBiquad biquad;
    if (designBandEdge(bandType, f1, f2, fs, biquad))
        storeBiquad(biquad);
}

bool MEqBandFilter::allocate(int32_t n)
{
    // All arrays are made before any member changes, so a failure leaves the old arrays and sizes
    // in place. Past outputs need one element less than inputs: n = 3 makes arrays of 3, 3, 3 and
    // 2, and n = 1 needs no output history at all.
    auto newNumerator = zeroedArray<double>(n);
    auto newDenominator = zeroedArray<double>(n);
    auto newInput = zeroedArray<float>(n);
    auto newOutput = n > 1 ? zeroedArray<float>(n - 1) : nullptr;
    if (!newNumerator || !newDenominator || !newInput || (n > 1 && !newOutput))
        return false;
    numerator = std::move(newNumerator);
    denominator = std::move(newDenominator);
    inputHistory = std::move(newInput);
    outputHistory = std::move(newOutput);
    numeratorSize = denominatorSize = inputSize = n;
    outputSize = n - 1;
    return true;
}

void MEqBandFilter::storeBiquad(const EqBiquad& biquad)
{
    if (!numerator || !denominator)
        return;
    // Bounded by the order, by the array and by the three values a biquad has, so a filter of
    // higher order keeps its remaining coefficients.
    for (int32_t k = 0; k <= std::min({numeratorOrder, numeratorSize - 1, 2}); ++k)
        numerator[k] = biquad.b[k];
    for (int32_t k = 0; k <= std::min({denominatorOrder, denominatorSize - 1, 2}); ++k)
        denominator[k] = biquad.a[k];
}

void MEqBandFilter::updateActive()
{
    // The pass filters shape the sound even at 0 dB, while other types count as idle there. The
    // range test depends on the order of the type constants.
    if (type >= kHighPass1 && type <= kLowPass2)
        active = enabled;
    else
        active = enabled && gain != 0.0f;
}

void MEqBandFilter::setType(int32_t value)
{
    if (value == type)
        return;
    type = value;
    updateActive();
    dirty = true;
}

void MEqBandFilter::setFrequency(double value)
{
    if (value == double(frequency))
        return;
    // Kept at least 50 Hz below half the sample rate: at 48000 Hz the highest value stored is
    // 23950.
    frequency = float(std::min(value, sampleRate / 2.0 - 50.0));
    dirty = true;
}

void MEqBandFilter::setQ(double value)
{
    if (value == double(qValue))
        return;
    qValue = float(value);
    dirty = true;
}

void MEqBandFilter::setGain(double value)
{
    if (value == double(gain))
        return;
    gain = float(value);
    updateActive();
    dirty = true;
}

void MEqBandFilter::setEnabled(bool value)
{
    // Switching a band on or off changes no coefficient, so the filter is not marked dirty.
    enabled = value;
    updateActive();
}

void MEqBandFilter::setAll(int32_t bandType, float bandFrequency, float bandGain, float q)
{
    // The setters only mark the filter, so four changes cost a single design in update.
    setType(bandType);
    setFrequency(bandFrequency);
    setGain(bandGain);
    setQ(q);
    update();
}

void MEqBandFilter::update()
{
    if (!dirty)
        return;
    dirty = false;
    const double fs = sampleRate;
    if (type == kHighPass1 || type == kLowPass1) {
        double f = frequency;
        if (f < 50.0)
            f = 50.0;
        else if (type == kLowPass1 && f > 12000.0)
            f = 12000.0;
        // Applied last so that it wins at low sample rates, where half the rate may lie below the
        // limits above.
        if (f > fs / 2.0 - 50.0)
            f = fs / 2.0 - 50.0;
        // The limited value is written back and read again, so the design uses exactly the
        // frequency the filter reports.
        frequency = float(f);
        f = frequency;
        // Half the distance between the band edges. At 44100 Hz it is 7600 for a gain midway
        // between the limits, 6100 at the maximum and 9100 at the minimum; a higher sample rate
        // widens it. The centre stays at f.
        const double d = (1.0 + (fs - 44100.0) * 0.8 / 44100.0) * 7600.0 -
                         ((double(gain) - minGain) / (maxGain - minGain) - 0.5) * 3000.0;
        EqBiquad biquad;
        if (designBandEdge(type, f - d, f + d, fs, biquad))
            storeBiquad(biquad);
        return;
    }
    EqBiquad biquad;
    if (designEqBand(type, fs, frequency, qValue, gain, limits, biquad))
        storeBiquad(biquad);
}

void MEqBandFilter::computeResponse(MEqComplex* out, double fLow, double fHigh, int32_t count, double& minimum,
                                    double& maximum)
{
    // At least two points are needed because the step divides by count - 1. The negated comparison
    // also turns away a NaN sample rate. On return here minimum and maximum keep the caller's
    // values.
    if (count < 2 || !(sampleRate > 0.0) || !out || !holdsOrder(numeratorSize, numeratorOrder) ||
        !holdsOrder(denominatorSize, denominatorOrder))
        return;
    // Points are spaced evenly in the logarithm, so fLow must be positive: 20 to 20000 in 4 points
    // gives 20, 200, 2000 and 20000.
    const double step = double(logf(float(fHigh / fLow))) / double(count - 1);
    const double base = double(logf(float(fLow)));
    // Made on the first evaluation and again after an order has grown beyond them.
    if (!holdsOrder(complexNumeratorSize, numeratorOrder))
        makeArray(complexNumerator, complexNumeratorSize, numeratorOrder + 1);
    if (!holdsOrder(complexDenominatorSize, denominatorOrder))
        makeArray(complexDenominator, complexDenominatorSize, denominatorOrder + 1);
    if (!complexNumerator || !complexDenominator)
        return;
    for (int32_t k = 0; k <= numeratorOrder; ++k)
        complexNumerator[k] = MEqComplex(numerator[k], 0.0);
    for (int32_t k = 0; k <= denominatorOrder; ++k)
        complexDenominator[k] = MEqComplex(-denominator[k], 0.0);
    // Starting at the opposite extremes lets the first point replace both.
    minimum = kLargestFloat;
    maximum = -kLargestFloat;
    for (int32_t k = 0; k < count; ++k) {
        const double f = std::exp(k * step + base);
        // The polynomials are evaluated in z where the filter itself has delays, its inverse. On
        // the unit circle with real coefficients this leaves the magnitude unchanged.
        const MEqComplex z = MEqComplex::fromAngle(f * kTwoPi / sampleRate);
        // Runs from the highest coefficient down, for order 2 as (b2 * z + b1) * z + b0, which
        // needs no powers of z.
        MEqComplex n = complexNumerator[numeratorOrder];
        for (int32_t i = numeratorOrder - 1; i >= 0; --i)
            n = n * z + complexNumerator[i];
        MEqComplex d = complexDenominator[denominatorOrder];
        for (int32_t i = denominatorOrder - 1; i >= 0; --i)
            d = d * z + complexDenominator[i];
        out[k] = n / d;
        const double m = out[k].magnitude();
        if (m > maximum)
            maximum = m;
        if (m < minimum)
            minimum = m;
    }
}

bool MEqBandFilter::processBlock(float* values, int32_t count)
{
    if (processingMode != kFir && processingMode != kIir)
        return false;
    const int32_t n = tapCount;
    // The input history is always made as long as the numerator, so the FIR taps are there too.
    if (!values || n < 1 || count < n || n > inputSize || !holdsOrder(numeratorSize, numeratorOrder) ||
        numeratorOrder >= n || denominatorSize < 1)
        return false;
    if (processingMode == kIir &&
        (!holdsOrder(denominatorSize, denominatorOrder) || denominatorOrder > n - 1 || denominatorOrder > outputSize))
        return false;
    // Filtering happens in place, so the inputs are kept apart in the history; it starts full,
    // which is why a block must have at least n samples.
    std::copy(values, values + n, inputHistory.get());
    float* history = inputHistory.get();
    if (processingMode == kFir) {
        const int32_t h = n / 2;
        // The window is centred on the sample, so the first and last h samples stay unfiltered.
        // With n = 5, sample 2 is made from samples 0 to 4, and the next one read is sample 5.
        for (int32_t i = h; i < count - h; ++i) {
            float acc = 0.0f;
            for (int32_t k = 0; k < n; ++k)
                acc = float(double(acc) + double(history[k]) * numerator[k]);
            std::copy(history + 1, history + n, history);
            const int32_t next = i + n - h;
            if (next < count)
                history[n - 1] = values[next];
            values[i] = acc;
        }
        return true;
    }
    float* outputs = outputHistory.get();
    // The first n - 1 samples only serve as past input and are left as they are; for a biquad
    // these are samples 0 and 1.
    for (int32_t i = n - 1; i < count; ++i) {
        // The history runs oldest first: numerator[0] weighs the newest sample, at its end.
        double sum = 0.0;
        for (int32_t k = 0; k <= numeratorOrder; ++k)
            sum += double(history[n - 1 - k]) * numerator[k];
        for (int32_t k = 0; k < denominatorOrder; ++k)
            sum -= double(outputs[k]) * denominator[k + 1];
        std::copy(history + 1, history + n, history);
        if (i + 1 < count)
            history[n - 1] = values[i + 1];
        // Dividing here allows a denominator that is not normalised, as long as its first value is
        // not 0.
        values[i] = float(sum / denominator[0]);
        // The output history runs newest first, as long as the denominator's order.
        for (int32_t k = denominatorOrder - 1; k > 0; --k)
            outputs[k] = outputs[k - 1];
        if (denominatorOrder > 0)
            outputs[0] = values[i];
    }
    return true;
}

// Fills the history as if the signal were reflected at its first sample: n = 5 gives input 2, 1,
// 0, 1, 2. The caller must supply h + 1 samples.
void MEqBandFilter::fillMirroredHistory(const float* input)
{
    if (!input || tapCount < 1 || tapCount > inputSize)
        return;
    const int32_t n = tapCount;
    const int32_t h = n / 2;
    for (int32_t j = 0; j < h; ++j) {
        inputHistory[j] = input[h - j];
        inputHistory[h + j] = input[j];
    }
    // For odd n the loop ends one place short, and this sets the last element.
    inputHistory[n - 1] = input[h];
}

// Reads numeratorOrder + 1 values from the caller. The dirty mark is left alone, so a later update
// that finds a design replaces them.
void MEqBandFilter::setNumerator(const double* values)
{
    if (values && holdsOrder(numeratorSize, numeratorOrder))
        std::copy(values, values + numeratorOrder + 1, numerator.get());
}

// Expects denominatorOrder + 1 values, beginning with the one processBlock divides by.
void MEqBandFilter::setDenominator(const double* values)
{
    if (values && holdsOrder(denominatorSize, denominatorOrder))
        std::copy(values, values + denominatorOrder + 1, denominator.get());
}

} // namespace vorn
