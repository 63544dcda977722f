// Test helpers for equaliser tests: a band section's response computed from its coefficients,
// and a biquad primitive that records what each call of a block was given.
#pragma once

#include "audio/eq/meqbandfilter.h"
#include "audio/primitives/optaudiodsp.h"

#include <array>
#include <atomic>
#include <complex>
#include <cstdint>

namespace vorn::testing {

// |H(e^jw)| of the band's section at the frequency, from its coefficients.
inline double analyticMagnitude(const MEqBandFilter& band, double frequency)
{
    constexpr double kPi = 3.14159265358979323846;
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * frequency / band.getSampleRate());
    const double* b = band.getNumerator();
    const double* a = band.getDenominator();
    return std::abs((b[0] + b[1] * z1 + b[2] * z1 * z1) / (1.0 + a[1] * z1 + a[2] * z1 * z1));
}

// One biquad call: the section's coefficients and the memory (x1, x2, y1, y2) it started from.
struct BiquadCall
{
    std::array<float, 5> coefficients{};
    std::array<float, 4> memory{};
};

// The coefficients of a band's section as a block hands them to the primitive.
inline std::array<float, 5> sectionOf(const MEqBandFilter& band)
{
    const double* b = band.getNumerator();
    const double* a = band.getDenominator();
    return {float(b[0]), float(b[1]), float(b[2]), float(a[1]), float(a[2])};
}

// The scalar biquad, recording the first kCapacity calls since the last clear; allocates nothing,
// so it runs on a real-time thread. Installed as the primitive for its life.
class RecordingDSP : public OptAudioDSPGeneric
{
public:
    static constexpr int32_t kCapacity = 64;

    RecordingDSP() : before_(gOptAudioDSP) { gOptAudioDSP = this; }
    ~RecordingDSP() { gOptAudioDSP = before_; }
    RecordingDSP(const RecordingDSP&) = delete;
    RecordingDSP& operator=(const RecordingDSP&) = delete;

    int32_t biquad(int32_t count, const float* src, float* dst, float b0, float b1, float b2, float a1, float a2,
                   float& x1, float& x2, float& y1, float& y2) override
    {
        const int32_t n = count_.load(std::memory_order_relaxed);
        if (n < kCapacity)
            calls_[static_cast<size_t>(n)] = {{b0, b1, b2, a1, a2}, {x1, x2, y1, y2}};
        count_.store(n + 1, std::memory_order_relaxed);
        return OptAudioDSPGeneric::biquad(count, src, dst, b0, b1, b2, a1, a2, x1, x2, y1, y2);
    }
    void clear() { count_.store(0, std::memory_order_relaxed); }
    int32_t count() const { return count_.load(std::memory_order_relaxed); }
    // Null past the recorded calls.
    const BiquadCall* call(int32_t index) const
    {
        return index >= 0 && index < count() && index < kCapacity ? &calls_[static_cast<size_t>(index)] : nullptr;
    }

private:
    OptAudioDSP* before_;
    std::atomic<int32_t> count_{0};
    std::array<BiquadCall, kCapacity> calls_{};
};

} // namespace vorn::testing
