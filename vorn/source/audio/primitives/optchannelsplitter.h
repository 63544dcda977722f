// OptChannelSplitter, one channel's block fed to several destinations, each with its own gain
// ramping linearly over the start of the block, in a scalar and an SSE variant.
#pragma once

#include "audio/primitives/basemodule.h"

#include <cstdint>

namespace vorn {

// Destination k receives src x gains[k]; when its increment is not 0 (NaN counts as not 0), the
// gain at sample i is gains[k] + min(i + 1, rampLength) x increments[k]. rampLength is held to 0
// to count. Up to eight outputs are written in one pass over the source, each step reading the
// source samples once before it writes them; dst comes in the last pass. So every output is
// computed from the source as it was on entry when dst is the source itself, and also when a
// destination is, as long as the call has at most eight outputs. Stateless; the arrays are never
// changed; both variants give the same bits at any alignment. A call whose increments are all 0
// with up to three destinations takes one pass without any ramp bookkeeping. Answers 1.
class OptChannelSplitter : public BaseModule
{
public:
    void release() override {}
    int32_t processorLevel() const override { return kLevelGeneric; }
    int32_t reserved() const override { return 0; }

    // The destinations only.
    virtual int32_t split(int32_t count, int32_t rampLength, const float* src, float* const* dsts, const float* gains,
                          const float* increments, int32_t n) = 0;
    // The destinations, and dst = src x gain by the same ramp rule with increment.
    virtual int32_t splitWithGain(int32_t count, int32_t rampLength, const float* src, float* dst, float* const* dsts,
                                  const float* gains, const float* increments, int32_t n, float gain,
                                  float increment) = 0;
    // The destinations, and dst = src (not written when dst is src); peak becomes the larger of
    // itself and the largest |src|.
    virtual int32_t splitWithPeak(int32_t count, int32_t rampLength, const float* src, float* dst, float* const* dsts,
                                  const float* gains, const float* increments, int32_t n, float& peak) = 0;

    // A gain stage behind a held split, in the same pass: the destinations (up to three, each
    // at its held gain) and dst = src x gain, then that x postGain unless postGain is exactly 1,
    // the two products in that order, so the bits are those of the split followed by a separate
    // scaling of dst; dst may be src. With peak, *peak becomes the larger of itself and the
    // largest |dst| as splitWithPeak takes it. Answers 0, writing nothing, for more than
    // kMaxHeldDestinations destinations.
    static constexpr int32_t kMaxHeldDestinations = 3;
    virtual int32_t splitWithTwoGains(int32_t count, const float* src, float* dst, float* const* dsts,
                                      const float* gains, int32_t n, float gain, float postGain, float* peak) = 0;

    static OptChannelSplitter* create();
    static OptChannelSplitter* createFor(const CpuInfo& info);
};

class OptChannelSplitterGeneric final : public OptChannelSplitter
{
public:
    void release() override { delete this; }

    int32_t split(int32_t count, int32_t rampLength, const float* src, float* const* dsts, const float* gains,
                  const float* increments, int32_t n) override;
    int32_t splitWithGain(int32_t count, int32_t rampLength, const float* src, float* dst, float* const* dsts,
                          const float* gains, const float* increments, int32_t n, float gain,
                          float increment) override;
    int32_t splitWithPeak(int32_t count, int32_t rampLength, const float* src, float* dst, float* const* dsts,
                          const float* gains, const float* increments, int32_t n, float& peak) override;
    int32_t splitWithTwoGains(int32_t count, const float* src, float* dst, float* const* dsts, const float* gains,
                              int32_t n, float gain, float postGain, float* peak) override;
};

// Four samples per step.
class OptChannelSplitterPIII final : public OptChannelSplitter
{
public:
    // Takes over the generic instance.
    explicit OptChannelSplitterPIII(OptChannelSplitterGeneric* generic) : generic_(generic) {}

    void release() override;
    int32_t processorLevel() const override { return kLevelPIII; }

    int32_t split(int32_t count, int32_t rampLength, const float* src, float* const* dsts, const float* gains,
                  const float* increments, int32_t n) override;
    int32_t splitWithGain(int32_t count, int32_t rampLength, const float* src, float* dst, float* const* dsts,
                          const float* gains, const float* increments, int32_t n, float gain,
                          float increment) override;
    int32_t splitWithPeak(int32_t count, int32_t rampLength, const float* src, float* dst, float* const* dsts,
                          const float* gains, const float* increments, int32_t n, float& peak) override;
    int32_t splitWithTwoGains(int32_t count, const float* src, float* dst, float* const* dsts, const float* gains,
                              int32_t n, float gain, float postGain, float* peak) override;

private:
    OptChannelSplitterGeneric* generic_;
};

extern OptChannelSplitter* gOptChannelSplitter;
void installOptChannelSplitter();
void releaseOptChannelSplitter();

} // namespace vorn
