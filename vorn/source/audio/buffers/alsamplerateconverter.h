// ALSampleRateConverter, the sample-rate converter of blocks of samples.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

// Converts blocks from an input rate to an output rate. Quality 0 is the plain conversion:
// linear interpolation between neighbouring input frames, each block on its own (every call
// starts at the block's first frame), so the channels of one block convert alike.
class ALSampleRateConverter : public FObject
{
public:
    enum SampleType : int32_t
    {
        kFloat32 = 1,
    };

    // The ratio of input rate to output rate must lie within 0.01 to 100, else the converter
    // produces nothing. Every quality converts by the plain method.
    ALSampleRateConverter(int32_t channelCount, double inputRate, double outputRate, int32_t quality);

    // Converts inputFrames frames of one channel; the output holds at least
    // trunc(inputFrames / ratio + 1) frames. Answers the frames produced, 0 for an unsupported
    // ratio, sample type or argument.
    int64_t convert(const void* input, void* output, int64_t inputFrames, int32_t sampleType, int32_t flags);

    double getRatio() const { return ratio; }
    bool isUsable() const { return usable; }

protected:
    ~ALSampleRateConverter() override = default;

private:
    double ratio;
    bool usable;
};

} // namespace vorn
