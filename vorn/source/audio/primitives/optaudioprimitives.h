// OptAudioprimitives, the buffer primitives of the engine (fill, copy, gain, mix, fan-out,
// accumulate, delay line, peak, threshold), in a scalar and two vector variants.
#pragma once

#include "audio/primitives/basemodule.h"

#include <cstdint>

namespace vorn {

// Every operation works only on the caller's buffers, never allocates, locks or fails, and
// answers 1 (exceeds answers its result). A count of 0 or less processes nothing. The variants
// give bit-identical results for input without NaN samples, at any buffer alignment.
class OptAudioprimitives : public BaseModule
{
public:
    void release() override {}
    int32_t processorLevel() const override { return kLevelGeneric; }
    int32_t reserved() const override { return 0; }

    // dst = src * gain; peak becomes the larger of itself and the largest magnitude written.
    virtual int32_t scaleWithPeak(int32_t count, const float* src, float* dst, float& peak, float gain) = 0;
    // Writes src into the ring at writePos and reads the delayed signal from readPos into dst;
    // the caller advances both positions by count afterwards. Positions outside the ring, or
    // equal ones, give silence.
    virtual int32_t delayLine(int32_t count, const float* src, float* dst, float* ring, int32_t ringLength,
                              int32_t writePos, int32_t readPos) = 0;
    // Value 0 clears; any other value writes +value at even and -value at odd indexes.
    virtual int32_t fill(int32_t count, float* dst, float value) = 0;
    // A gain of exactly 1 copies bit for bit.
    virtual int32_t copyWithGain(int32_t count, const float* src, float* dst, float gain) = 0;
    // dsts[j] = src * gain for j < n; a destination may be the source itself.
    virtual int32_t copyToMany(int32_t count, const float* src, float* const* dsts, int32_t n, float gain) = 0;
    // dst = (srcs[0] + ... + srcs[n - 1]) * gain; n below 1 counts as 1.
    virtual int32_t mixToOne(int32_t count, const float* const* srcs, float* dst, int32_t n, float gain) = 0;
    // dst += src * gain.
    virtual int32_t addWithGain(int32_t count, const float* src, float* dst, float gain) = 0;
    // dsts[j] += src * gain for j < n.
    virtual int32_t addToMany(int32_t count, const float* src, float* const* dsts, int32_t n, float gain) = 0;
    // dst += (srcs[0] + ... + srcs[n - 1]) * gain; n below 1 counts as 1.
    virtual int32_t addMixToOne(int32_t count, const float* const* srcs, float* dst, int32_t n, float gain) = 0;
    // Offset 0 leaves the buffer untouched; else +offset at even and -offset at odd indexes.
    virtual int32_t addAlternating(int32_t count, float* buffer, float offset) = 0;
    // 1 when some sample's magnitude is greater than the threshold, else 0.
    virtual int32_t exceeds(int32_t count, const float* buffer, float threshold) = 0;
    virtual int32_t copy(int32_t count, const float* src, float* dst) = 0;

    // A new instance of the variant the processor calls for, owned by the caller.
    static OptAudioprimitives* create();
    // The same for the given feature record.
    static OptAudioprimitives* createFor(const CpuInfo& info);
};

// One sample at a time.
class OptAudioprimitivesGeneric : public OptAudioprimitives
{
public:
    void release() override { delete this; }

    int32_t scaleWithPeak(int32_t count, const float* src, float* dst, float& peak, float gain) override;
    int32_t delayLine(int32_t count, const float* src, float* dst, float* ring, int32_t ringLength, int32_t writePos,
                      int32_t readPos) override;
    int32_t fill(int32_t count, float* dst, float value) override;
    int32_t copyWithGain(int32_t count, const float* src, float* dst, float gain) override;
    int32_t copyToMany(int32_t count, const float* src, float* const* dsts, int32_t n, float gain) override;
    int32_t mixToOne(int32_t count, const float* const* srcs, float* dst, int32_t n, float gain) override;
    int32_t addWithGain(int32_t count, const float* src, float* dst, float gain) override;
    int32_t addToMany(int32_t count, const float* src, float* const* dsts, int32_t n, float gain) override;
    int32_t addMixToOne(int32_t count, const float* const* srcs, float* dst, int32_t n, float gain) override;
    int32_t addAlternating(int32_t count, float* buffer, float offset) override;
    int32_t exceeds(int32_t count, const float* buffer, float threshold) override;
    int32_t copy(int32_t count, const float* src, float* dst) override;
};

// SSE: blocks of 8 samples (the mixes 32 at a time first), the rest one at a time; the delay
// line is the generic one's.
class OptAudioprimitivesPIII : public OptAudioprimitives
{
public:
    // Takes over the generic instance (null for a derived variant that holds its own).
    explicit OptAudioprimitivesPIII(OptAudioprimitivesGeneric* generic) : generic_(generic) {}

    void release() override;
    int32_t processorLevel() const override { return kLevelPIII; }

    int32_t scaleWithPeak(int32_t count, const float* src, float* dst, float& peak, float gain) override;
    int32_t delayLine(int32_t count, const float* src, float* dst, float* ring, int32_t ringLength, int32_t writePos,
                      int32_t readPos) override;
    int32_t fill(int32_t count, float* dst, float value) override;
    int32_t copyWithGain(int32_t count, const float* src, float* dst, float gain) override;
    int32_t copyToMany(int32_t count, const float* src, float* const* dsts, int32_t n, float gain) override;
    int32_t mixToOne(int32_t count, const float* const* srcs, float* dst, int32_t n, float gain) override;
    int32_t addWithGain(int32_t count, const float* src, float* dst, float gain) override;
    int32_t addToMany(int32_t count, const float* src, float* const* dsts, int32_t n, float gain) override;
    int32_t addMixToOne(int32_t count, const float* const* srcs, float* dst, int32_t n, float gain) override;
    int32_t addAlternating(int32_t count, float* buffer, float offset) override;
    int32_t exceeds(int32_t count, const float* buffer, float threshold) override;
    int32_t copy(int32_t count, const float* src, float* dst) override;

protected:
    ~OptAudioprimitivesPIII() override = default;

private:
    OptAudioprimitivesGeneric* generic_;
};

// SSE3: as the SSE variant, with its own delay line and a copy that reads an unaligned source
// into an aligned destination with the SSE3 load.
class OptAudioprimitivesPrescott : public OptAudioprimitivesPIII
{
public:
    explicit OptAudioprimitivesPrescott(OptAudioprimitivesGeneric* generic)
        : OptAudioprimitivesPIII(nullptr), ownGeneric_(generic)
    {
    }

    void release() override;
    int32_t processorLevel() const override { return kLevelPIV; }

    int32_t delayLine(int32_t count, const float* src, float* dst, float* ring, int32_t ringLength, int32_t writePos,
                      int32_t readPos) override;
    int32_t copy(int32_t count, const float* src, float* dst) override;

protected:
    ~OptAudioprimitivesPrescott() override = default;

private:
    OptAudioprimitivesGeneric* ownGeneric_;
};

// The process-wide instance: null before installOptAudioprimitives and after the release.
// Callers on any thread call through it without a test and without a lock.
extern OptAudioprimitives* gOptAudioprimitives;
// Releases the instance held, then stores a new one of the chosen variant. Start-up thread.
void installOptAudioprimitives();
// Releases the instance held, if any, and clears the pointer. Shut-down thread.
void releaseOptAudioprimitives();

} // namespace vorn
