// Test helper of the algorithm tests: an algorithm input over channels held in memory, and a
// spectrum-peak finder for test tones.
#pragma once

#include "audio/algorithms/iaudioalgorithm.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vorn {

// All channels share one read position, and the first channel sets the length, so the others must
// be at least as long.
class MemoryInput : public FObject, public IAudioAlgorithmInput
{
public:
    MemoryInput(std::vector<std::vector<float>> channels, double sampleRate)
        : channels(std::move(channels)), sampleRate(sampleRate)
    {
    }

    // Both bases bring in the FUnknown methods. The input interface is answered here, anything
    // else by FObject, and both share FObject's reference count.
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (obj && answerInterface<IAudioAlgorithmInput>(this, iid, obj))
            return kResultOk;
        return FObject::queryInterface(iid, obj);
    }
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }

    tresult read(int64_t frames, float** out, int64_t& framesRead) override
    {
        // With 100 frames and the position at 90, a request for 50 gives 10; a negative request
        // gives 0.
        framesRead = std::max<int64_t>(0, std::min<int64_t>(frames, getLength() - position));
        for (size_t c = 0; c < channels.size() && framesRead > 0; ++c)
            std::memcpy(out[c], channels[c].data() + position, size_t(framesRead) * sizeof(float));
        position += framesRead;
        ++reads;
        // A short read still succeeds; 1 comes back only when no frame was delivered.
        return framesRead > 0 ? 0 : 1;
    }
    tresult seek(int64_t frame, int64_t& actual) override
    {
        // A target outside the input still moves the position: with 100 frames, seeking 150 lands
        // on 100 and answers 1.
        position = std::clamp<int64_t>(frame, 0, getLength());
        actual = position;
        return actual == frame ? 0 : 1;
    }
    int64_t getPosition() override { return position; }
    int32_t getChannelCount() override { return int32_t(channels.size()); }
    int64_t getStartOffset() override { return 0; }
    double getSampleRate() override { return sampleRate; }
    int64_t getLength() override { return channels.empty() ? 0 : int64_t(channels[0].size()); }

    // Counts calls, including those that deliver nothing.
    int reads = 0;

private:
    std::vector<std::vector<float>> channels;
    double sampleRate;
    // Stays between 0 and the length, since both read and seek clamp it.
    int64_t position = 0;
};

// The phase starts at zero, so the first sample is 0.
inline std::vector<float> sineTone(double frequency, double sampleRate, int64_t frames, double amplitude = 0.5)
{
    std::vector<float> tone(static_cast<size_t>(frames));
    for (int64_t i = 0; i < frames; ++i)
        tone[size_t(i)] = float(amplitude * std::sin(2.0 * 3.141592653589793 * frequency * double(i) / sampleRate));
    return tone;
}

// The frequency of the largest DFT magnitude between lo and hi in steps, over a Hann-windowed
// stretch of the signal.
inline double spectrumPeak(const std::vector<float>& signal, size_t from, size_t count, double sampleRate, double lo,
                           double hi, double step)
{
    // A silent signal gives magnitude 0 at the first step, which beats -1, so the result is lo.
    double bestFrequency = lo;
    double bestMagnitude = -1.0;
    for (double f = lo; f <= hi; f += step) {
        const double w = 2.0 * 3.141592653589793 * f / sampleRate;
        double re = 0.0, im = 0.0;
        for (size_t i = 0; i < count; ++i) {
            // The window falls to zero at both ends to limit leakage between frequencies. It
            // divides by count - 1, so count must be at least 2, and from + count must stay within
            // the signal.
            const double hann = 0.5 - 0.5 * std::cos(2.0 * 3.141592653589793 * double(i) / double(count - 1));
            re += hann * signal[from + i] * std::cos(w * double(i));
            im -= hann * signal[from + i] * std::sin(w * double(i));
        }
        // The squared magnitude has its maximum at the same frequency, so no root is needed.
        const double magnitude = re * re + im * im;
        if (magnitude > bestMagnitude) {
            bestMagnitude = magnitude;
            bestFrequency = f;
        }
    }
    return bestFrequency;
}

} // namespace vorn
