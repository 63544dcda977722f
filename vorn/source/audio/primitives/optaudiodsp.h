// OptAudioDSP, the biquad section of the channel EQ (direct form I with an alternating offset
// against denormals), in a scalar, an SSE and an SSE2 variant.
#pragma once

#include "audio/primitives/basemodule.h"

#include <cstdint>

namespace vorn {

// Stateless: the caller keeps each band's state (x1, x2, y1, y2) between blocks.
class OptAudioDSP : public BaseModule
{
public:
    // The offset added at even and subtracted at odd output indexes (bit pattern 0x3089705F).
    static constexpr float kOffset = 1e-9f;

    void release() override { delete this; }
    int32_t processorLevel() const override { return kLevelGeneric; }
    int32_t reserved() const override { return 0; }
    ~OptAudioDSP() override = default;

    // y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2 per sample, plus the offset; src may be dst. The
    // state is read at the start and written back at the end (untouched for a count of 0).
    virtual int32_t biquad(int32_t count, const float* src, float* dst, float b0, float b1, float b2, float a1,
                           float a2, float& x1, float& x2, float& y1, float& y2) = 0;

    // A new instance of the variant the processor calls for, owned by the caller.
    static OptAudioDSP* create();
    static OptAudioDSP* createFor(const CpuInfo& info);
    static OptAudioDSP* createFor(const CpuInfo& info, uint32_t mxcsr);
};

class OptAudioDSPGeneric : public OptAudioDSP
{
public:
    int32_t biquad(int32_t count, const float* src, float* dst, float b0, float b1, float b2, float a1, float a2,
                   float& x1, float& x2, float& y1, float& y2) override;
};

// The same recursion as the generic one (the recursion leaves nothing to vectorise).
class OptAudioDSPPIII : public OptAudioDSP
{
public:
    // Takes over the generic instance.
    explicit OptAudioDSPPIII(OptAudioDSPGeneric* generic) : generic_(generic) {}
    ~OptAudioDSPPIII() override;

    int32_t processorLevel() const override { return kLevelPIII; }
    int32_t biquad(int32_t count, const float* src, float* dst, float b0, float b1, float b2, float a1, float a2,
                   float& x1, float& x2, float& y1, float& y2) override;

private:
    OptAudioDSPGeneric* generic_;
};

// The recursion without the offset (its state holds the unbiased outputs), then the offset in a
// second vector pass; the outputs differ from the others' only through the offset's absence
// from the feedback.
class OptAudioDSPPIV : public OptAudioDSPPIII
{
public:
    explicit OptAudioDSPPIV(OptAudioDSPGeneric* generic) : OptAudioDSPPIII(generic) {}

    int32_t processorLevel() const override { return kLevelPIV; }
    int32_t biquad(int32_t count, const float* src, float* dst, float b0, float b1, float b2, float a1, float a2,
                   float& x1, float& x2, float& y1, float& y2) override;
};

// The process-wide instance: null before installOptAudioDSP and after the release.
extern OptAudioDSP* gOptAudioDSP;
void installOptAudioDSP();
void releaseOptAudioDSP();

} // namespace vorn
