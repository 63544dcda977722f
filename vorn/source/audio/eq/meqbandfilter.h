// MEqBandFilter, one band of the channel equaliser: its parameters, coefficients, response for
// the display and block filtering; MEqComplex, the complex numbers of the response.
#pragma once

#include "audio/eq/eqdesigns.h"

#include <cstdint>
#include <memory>

namespace vorn {

struct MEqComplex
{
    double re = 0.0;
    double im = 0.0;

    MEqComplex() = default;
    MEqComplex(double re, double im) : re(re), im(im) {}
    // The unit vector at the angle.
    static MEqComplex fromAngle(double angle);

    MEqComplex operator+(const MEqComplex& other) const { return {re + other.re, im + other.im}; }
    MEqComplex operator*(const MEqComplex& other) const
    {
        return {re * other.re - im * other.im, re * other.im + im * other.re};
    }
    // A zero divisor answers the largest float in both parts.
    MEqComplex operator/(const MEqComplex& other) const;
    double squaredMagnitude() const { return re * re + im * im; }
    double magnitude() const;
};

// One band. The setters only mark the band dirty; update computes the coefficients once per
// change. No locks: each user serialises its own calls (the engine's band in the audio thread,
// the display's in the GUI thread). processBlock allocates nothing.
class MEqBandFilter
{
public:
    // Filter types with a name in the mixer; 15 to 22 come only from the band-edge constructor.
    enum Type : int32_t
    {
        kNone = -1,
        kResonator = 0,
        kParametric1 = 1,
        kHighShelf1 = 2,
        kLowShelf1 = 3,
        kHighPass1 = 4,
        kLowPass1 = 5,
        kHighPass2 = 6,
        kLowPass2 = 7,
        kParametric2 = 8,
        kHighShelf2 = 9,
        kLowShelf4 = 14,
        kLinearPhaseLowPass = 15,
    };
    enum ProcessingMode : int32_t
    {
        kFir = 0,
        kIir = 1,
    };

    // The engine and the display use orders 2 and 2.
    MEqBandFilter(int32_t numeratorOrder, int32_t denominatorOrder);
    // A band-edge band between f1 and f2 at fs; type 15 is a linear-phase low-pass of taps taps.
    MEqBandFilter(int32_t type, double f1, double f2, double fs, int32_t taps);
    MEqBandFilter(const MEqBandFilter&) = delete;
    MEqBandFilter& operator=(const MEqBandFilter&) = delete;

    // Numerator and denominator of n doubles, an input history of n floats and an output
    // history of n - 1 floats, all zero; false when n is below 1 or memory is short. The tap
    // count and the orders are set apart from the arrays: whatever uses them does nothing (or
    // answers false) when they reach beyond the arrays.
    bool allocate(int32_t n);

    void setType(int32_t value);
    // Stores at most fs / 2 - 50.
    void setFrequency(double value);
    void setQ(double value);
    void setGain(double value);
    void setEnabled(bool value);
    void setAll(int32_t type, float frequency, float gain, float q);
    // Recomputes the coefficients when dirty.
    void update();

    // The response at count frequencies spaced logarithmically from fLow to fHigh, with the
    // smallest and largest magnitude; nothing for count < 2, a sample rate of 0 or less, no out.
    void computeResponse(MEqComplex* out, double fLow, double fHigh, int32_t count, double& minimum, double& maximum);
    // Filters in place by the processing mode; false for another mode or a count or array the
    // band cannot take (nothing changed then). The first samples of each block stay as they are.
    bool processBlock(float* values, int32_t count);
    // Fills the input history with the block's start mirrored about its first sample; the input
    // holds at least tapCount / 2 + 1 samples.
    void fillMirroredHistory(const float* input);
    // Copy order + 1 coefficients; nothing when the array is shorter.
    void setNumerator(const double* values);
    void setDenominator(const double* values);

    int32_t getTapCount() const { return tapCount; }
    void setTapCount(int32_t value) { tapCount = value; }
    int32_t getType() const { return type; }
    int32_t getNumeratorOrder() const { return numeratorOrder; }
    void setNumeratorOrder(int32_t value) { numeratorOrder = value; }
    int32_t getDenominatorOrder() const { return denominatorOrder; }
    void setDenominatorOrder(int32_t value) { denominatorOrder = value; }
    int32_t getProcessingMode() const { return processingMode; }
    void setProcessingMode(int32_t value) { processingMode = value; }
    void setSampleRate(double value) { sampleRate = value; }

    double getSampleRate() const { return sampleRate; }
    float getFrequency() const { return frequency; }
    float getQ() const { return qValue; }
    float getGain() const { return gain; }
    bool isEnabled() const { return enabled; }
    bool isDirty() const { return dirty; }
    bool isActive() const { return active; }
    // The coefficient arrays, null before they are made.
    const double* getNumerator() const { return numerator.get(); }
    const double* getDenominator() const { return denominator.get(); }
    // tapCount samples, oldest first; null before it is made.
    const float* getInputHistory() const { return inputHistory.get(); }

private:
    void updateActive();
    void storeBiquad(const EqBiquad& biquad);

    std::unique_ptr<double[]> numerator;
    std::unique_ptr<double[]> denominator;
    double sampleRate = 44100.0;
    EqBandLimits limits;
    double minGain = -24.0;
    double maxGain = 24.0;
    float frequency = 0.0f;
    float qValue = 0.0f;
    float gain = 0.0f;
    int32_t tapCount = 0;
    int32_t numeratorOrder = 0;
    int32_t denominatorOrder = 0;
    int32_t type = kNone;
    int32_t processingMode = kIir;
    std::unique_ptr<float[]> inputHistory;
    std::unique_ptr<float[]> outputHistory;
    std::unique_ptr<MEqComplex[]> complexDenominator;
    std::unique_ptr<MEqComplex[]> complexNumerator;
    // The lengths of the arrays above.
    int32_t numeratorSize = 0;
    int32_t denominatorSize = 0;
    int32_t inputSize = 0;
    int32_t outputSize = 0;
    int32_t complexNumeratorSize = 0;
    int32_t complexDenominatorSize = 0;
    bool enabled = false;
    bool dirty = true;
    bool active = false;
};

} // namespace vorn
