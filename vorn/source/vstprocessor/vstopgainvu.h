// The plain operators of the channel graphs: VstOpGainVu (gain with peak meters), VstOpSplitter
// (one mono input to several outputs) and VstOpMerger (several inputs summed into one output).
#pragma once

#include "vstprocessor/vstoperator.h"

#include <cstdint>
#include <vector>

namespace vorn {

// Configured in control threads while the owning unit is held; process runs on its real-time
// thread. Outputs that are the input buffer are never copied; inactive outputs never touched.
class VstOpGainVu : public VstOperator
{
public:
    VORN_DECLARE_CMCLASS(VstOpGainVu, VstOperator)

    explicit VstOpGainVu(const char* name = "");

    // The gain and metering; peaks of its own.
    CmObject* clone() const override { return new VstOpGainVu(*this); }

    // Input and output become the union of both speaker sets; peaks start again at 0.
    bool setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output) override;
    // The consumer of the own output of that speaker; false when unconnected.
    bool isInputActive(int32_t bus, int32_t speaker) override;
    // The producer of the own input of that speaker; false when unconnected.
    bool isOutputActive(int32_t bus, int32_t speaker) override;
    // Output = input x gain (copy only at exactly 1.0), with peaks while metering; true.
    bool process() override;

    // Zeros the peaks.
    void setMetering(bool on);
    bool isMetering() const { return metering_; }
    // Written by the owner while the unit is held.
    float gain = 1.0f;
    // The largest magnitude written per channel since the peaks were zeroed; null before the
    // arrangement is set.
    const float* getPeaks() const { return peaks_.empty() ? nullptr : peaks_.data(); }

protected:
    VstOpGainVu(const VstOpGainVu& other);
    ~VstOpGainVu() override = default;

    std::vector<float> peaks_;
    bool metering_ = false;
};

class VstOpSplitter : public VstOperator
{
public:
    VORN_DECLARE_CMCLASS(VstOpSplitter, VstOperator)

    // One generic input speaker, two generic output speakers.
    explicit VstOpSplitter(const char* name = "");
    // One generic input speaker, the output of the arrangement.
    VstOpSplitter(const char* name, const ASpeakerArrangement* output);

    CmObject* clone() const override { return new VstOpSplitter(*this); }

    // The output becomes the arrangement; the input is kept. True.
    bool setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output) override;
    // True when the consumer of any output speaker takes it.
    bool isInputActive(int32_t bus, int32_t speaker) override;
    // The activity of input channel 0 of that bus.
    bool isOutputActive(int32_t bus, int32_t speaker) override;
    // Copies the input into every active output, or clears them for an inactive input; true.
    bool process() override;

protected:
    VstOpSplitter(const VstOpSplitter& other) = default;
    ~VstOpSplitter() override = default;
};

class VstOpMerger : public VstOperator
{
public:
    VORN_DECLARE_CMCLASS(VstOpMerger, VstOperator)

    // Two generic input speakers, one generic output speaker.
    explicit VstOpMerger(const char* name = "");
    // The input of the arrangement, one generic output speaker.
    VstOpMerger(const char* name, const ASpeakerArrangement* input);

    CmObject* clone() const override { return new VstOpMerger(*this); }

    // The input becomes the arrangement; the output is kept. True.
    bool setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output) override;
    // The consumer of the first output speaker.
    bool isInputActive(int32_t bus, int32_t speaker) override;
    // True when the producer of any input speaker delivers.
    bool isOutputActive(int32_t bus, int32_t speaker) override;
    // Output = the sum of the inputs, or zeros when none is active; true.
    bool process() override;

protected:
    VstOpMerger(const VstOpMerger& other) = default;
    ~VstOpMerger() override = default;
};

} // namespace vorn
