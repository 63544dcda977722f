// ChangingTone, the tone plug-in of the tests whose outputs change as its controller asks and
// whose outputs play ramps that differ from block to block.
#pragma once

#include "vstaudioplug/vstplugbuiltin.h"

#include <cstdint>

namespace vorn::testing {

// The tone plug-in whose outputs change as its controller asks: each output added has the main
// output's speakers (stereo). Output k plays a ramp over 4096 frames of all it processed, so that
// a block lost, repeated or read from an old buffer differs from the one expected.
class ChangingTone : public VstPlugTone
{
public:
    explicit ChangingTone(int32_t outputs) : VstPlugTone(outputs) {}
    void setOutputCount(int32_t count)
    {
        const Bus main = outputs_.front();
        outputs_.resize(size_t(count), Bus{main.arrangement, Vst::kAux, true});
    }
    // The sample of output bus `bus` at the plug-in's running sample count `frame`; never 0.
    static float rampAt(int32_t bus, int64_t frame)
    {
        return 0.25f * float(bus + 1) + float(frame % 4096) / 8192.0f;
    }
    // The count goes on when the busses' change restarts processing: every block the unit ran
    // holds the frames after those of the block before.
    tresult setProcessing(bool state) override { return VstPlugBuiltIn::setProcessing(state); }
    tresult process(Vst::ProcessData& data) override
    {
        if (data.numSamples <= 0 || !data.outputs)
            return kResultOk;
        for (int32_t b = 0; b < data.numOutputs; ++b)
            for (int32_t c = 0; c < data.outputs[b].numChannels; ++c)
                for (int32_t i = 0; i < data.numSamples; ++i)
                    data.outputs[b].channelBuffers32[c][i] = sampleOf(b, c, played_ + i);
        played_ += data.numSamples;
        return kResultOk;
    }

protected:
    ~ChangingTone() override = default;
    // What side c of output bus `bus` plays at the running sample count `frame`.
    virtual float sampleOf(int32_t bus, int32_t, int64_t frame) const { return rampAt(bus, frame); }
};

} // namespace vorn::testing
