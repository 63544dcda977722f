// MEnvelopeFollower with its absolute and RMS variants, and MRunningMedian, the sliding scaled
// median of the hitpoint detection.
#pragma once

#include "base/fobject.h"

#include <cstdint>
#include <memory>

namespace vorn {

// Tracks a level with separate attack and release; one thread at a time.
class MEnvelopeFollower : public CmObject
{
public:
    VORN_DECLARE_TYPE(MEnvelopeFollower, CmObject)

    MEnvelopeFollower() = default;
    MEnvelopeFollower(const MEnvelopeFollower& other)
        : CmObject(), attackCoefficient(other.attackCoefficient), releaseCoefficient(other.releaseCoefficient),
          envelope(other.envelope)
    {
    }

    // Coefficients that cover 99 % of a step in the given numbers of samples.
    void setTimes(int32_t attackSamples, int32_t releaseSamples);
    virtual float process(float sample) = 0;

    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float envelope = 0.0f;

protected:
    ~MEnvelopeFollower() override = default;
    // e = (e - v) * factor + v, attack while v rises above e.
    float follow(float v);
};

class MAbsEnvelopeFollower : public MEnvelopeFollower
{
public:
    VORN_DECLARE_TYPE(MAbsEnvelopeFollower, MEnvelopeFollower)

    MAbsEnvelopeFollower() = default;
    MAbsEnvelopeFollower(const MAbsEnvelopeFollower& other) = default;
    CmObject* clone() const override { return new MAbsEnvelopeFollower(*this); }
    // Follows |sample|; the envelope is read from the field.
    float process(float sample) override;
};

class MRmsEnvelopeFollower : public MEnvelopeFollower
{
public:
    VORN_DECLARE_TYPE(MRmsEnvelopeFollower, MEnvelopeFollower)

    MRmsEnvelopeFollower() = default;
    MRmsEnvelopeFollower(const MRmsEnvelopeFollower& other) = default;
    CmObject* clone() const override { return new MRmsEnvelopeFollower(*this); }
    // Follows the square of the sample (no root) and answers the new envelope.
    float process(float sample) override;
};

// Replaces each sample by the scaled median of the last windowLength samples and collects the
// results in an output buffer that the caller drains with consume. A window of less than one
// sample or an output of no room gives a median that collects nothing.
class MRunningMedian
{
public:
    MRunningMedian(int32_t windowLength, int32_t outputLength, float scale);
    MRunningMedian(const MRunningMedian&) = delete;
    MRunningMedian& operator=(const MRunningMedian&) = delete;

    // Answers 0.
    int32_t process(const float* input, int32_t count);
    // Drops the first count results; a count above the results there are changes nothing.
    void consume(int32_t count);

    int32_t getMedianIndex() const { return medianIndex; }
    int32_t getWritePosition() const { return writePosition; }
    int32_t getArrayLength() const { return arrayLength; }
    const float* getOutput() const { return output.get(); }

    static int compareFloats(const void* a, const void* b);
    static void sortFloats(float* values, int32_t count);

private:
    int32_t medianIndex;
    int32_t windowLength;
    int32_t writePosition = 0;
    int32_t outputLength;
    int32_t arrayLength;
    float scale;
    std::unique_ptr<float[]> window;
    std::unique_ptr<float[]> sorted;
    std::unique_ptr<float[]> output;
};

} // namespace vorn
