// WatchedSplitter, a stand-in for the process-wide channel splitter that forwards every call to
// the installed one, counting the fused two-gain passes and making one write of a test's before
// the next call, as a control thread may make it while a block runs.
#pragma once

#include "audio/primitives/optchannelsplitter.h"

#include <cstdint>
#include <functional>

namespace vorn::testing {

class WatchedSplitter final : public OptChannelSplitter
{
public:
    // inner stays owned by the caller.
    explicit WatchedSplitter(OptChannelSplitter* inner) : inner_(inner) {}
    void release() override { delete this; }
    int32_t processorLevel() const override { return inner_->processorLevel(); }
    int32_t split(int32_t count, int32_t rampLength, const float* src, float* const* dsts, const float* gains,
                  const float* increments, int32_t n) override
    {
        writeOnce();
        return inner_->split(count, rampLength, src, dsts, gains, increments, n);
    }
    int32_t splitWithGain(int32_t count, int32_t rampLength, const float* src, float* dst, float* const* dsts,
                          const float* gains, const float* increments, int32_t n, float gain, float increment) override
    {
        writeOnce();
        return inner_->splitWithGain(count, rampLength, src, dst, dsts, gains, increments, n, gain, increment);
    }
    int32_t splitWithPeak(int32_t count, int32_t rampLength, const float* src, float* dst, float* const* dsts,
                          const float* gains, const float* increments, int32_t n, float& peak) override
    {
        writeOnce();
        return inner_->splitWithPeak(count, rampLength, src, dst, dsts, gains, increments, n, peak);
    }
    int32_t splitWithTwoGains(int32_t count, const float* src, float* dst, float* const* dsts, const float* gains,
                              int32_t n, float gain, float postGain, float* peak) override
    {
        writeOnce();
        ++twoGainCalls;
        return inner_->splitWithTwoGains(count, src, dst, dsts, gains, n, gain, postGain, peak);
    }

    int32_t twoGainCalls = 0;
    // Run before the next call, then dropped.
    std::function<void()> write;

private:
    ~WatchedSplitter() override = default;
    void writeOnce()
    {
        if (write)
            write();
        write = nullptr;
    }
    OptChannelSplitter* inner_;
};

} // namespace vorn::testing
