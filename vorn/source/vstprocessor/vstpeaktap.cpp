// VSTPeakTap: peaks raised on the real-time thread and taken by the meter passes.
#include "vstprocessor/vstpeaktap.h"

#include <cmath>

namespace vorn {

// Reduces each block to its largest magnitude and merges it into one atomic cell per channel,
// which the meter side empties by swapping in 0.
VSTPeakTap::VSTPeakTap()
{
    clear();
}

void VSTPeakTap::feed(int32_t channel, const float* samples, int32_t frames)
{
    if (!samples)
        return;
    float loudest = 0.0f;
    for (int32_t i = 0; i < frames; ++i) {
        const float magnitude = std::fabs(samples[i]);
        // A comparison with NaN is false, so such a sample is passed over; -0.5 and 0.25 give 0.5.
        if (magnitude > loudest)
            loudest = magnitude;
    }
    raise(channel, loudest);
}

float VSTPeakTap::take(int32_t channel)
{
    return channel >= 0 && channel < kMaxChannels ? peaks_[channel].exchange(0.0f, std::memory_order_relaxed) : 0.0f;
}

float VSTPeakTap::peek(int32_t channel) const
{
    return channel >= 0 && channel < kMaxChannels ? peaks_[channel].load(std::memory_order_relaxed) : 0.0f;
}

void VSTPeakTap::clear()
{
    for (std::atomic<float>& peak : peaks_)
        peak.store(0.0f, std::memory_order_relaxed);
}

} // namespace vorn
