// VstOpDelay, which delays every channel by a number of samples, and VstOpBypass, which stands
// in for a bypassed effect and passes its inputs to its outputs with the effect's latency.
#pragma once

#include "vstprocessor/vstoperator.h"

#include <cstdint>
#include <vector>

namespace vorn {

// Configured in control threads while the owning unit is held; process runs on its real-time
// thread. The output of a channel lags its input by exactly the delay.
class VstOpDelay : public VstOperator
{
public:
    VORN_DECLARE_CMCLASS(VstOpDelay, VstOperator)

    VstOpDelay() = default;
    VstOpDelay(const char* name, const ASpeakerArrangement* arrangement, int32_t delaySamples, int32_t blockFrames);

    // The delay and channels; delay lines of its own, empty.
    CmObject* clone() const override { return new VstOpDelay(*this); }

    // Input and output become the union; new, empty lines when the speakers change. True.
    bool setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output) override;
    bool isInputActive(int32_t bus, int32_t speaker) override { return askTargetInputActive(bus, speaker); }
    bool isOutputActive(int32_t bus, int32_t speaker) override { return askSourceOutputActive(bus, speaker); }
    // New lines when the block size changes.
    void setBlockSize(int32_t blockFrames, int32_t rampFrames) override;
    // Clears every line; the children are not told.
    void stop() override;
    int32_t getLatencySamples() override { return delay_; }
    bool process() override;

    // New, empty lines when the delay changes; the same delay keeps their content. False when
    // the lines cannot be had (see reallocate); without lines, false for a delay above
    // kMaxLatencySamples, which leaves a delay of 0.
    bool setDelay(int32_t samples);
    int32_t getDelay() const { return delay_; }
    // Adds a channel on both sides; answers the speaker added to the output.
    int32_t addChannel();
    // Lines of block size + delay samples, cleared, with the positions at their start; false
    // while the arrangement is not set. A delay above kMaxLatencySamples, or lines the memory
    // cannot hold, also answer false and leave a delay of 0 that passes its input through.
    bool reallocate();

protected:
    VstOpDelay(const VstOpDelay& other);
    ~VstOpDelay() override = default;

    void newLines();
    // Empty lines and a delay of 0, after lines could not be had.
    void dropLines();

    int32_t writePosition_ = 0;
    int32_t readPosition_ = 0;
    int32_t delay_ = 0;
    int32_t lineLength_ = 0;
    std::vector<std::vector<float>> lines_;
    bool hasLines_ = false;
};

// Reads and writes exactly the buffers its effect would; the common channels of input and
// output bus 0 come first and in the same order, delayed by the effect's latency ("bypass
// delay", a child of the bypass) while it has one.
class VstOpBypass : public VstOperator
{
public:
    VORN_DECLARE_CMCLASS(VstOpBypass, VstOperator)

    VstOpBypass() = default;
    // As many input and output busses as the lists hold, with their arrangements.
    VstOpBypass(const char* name, const std::vector<const ASpeakerArrangement*>& inputs,
                const std::vector<const ASpeakerArrangement*>& outputs);
    // Mirrors the effect's busses and follows its latency; the effect is not owned and must
    // outlive the bypass.
    VstOpBypass(const char* name, VstOperator* effect);

    // The effect and the common channels; a delay of its own.
    CmObject* clone() const override { return new VstOpBypass(*this); }

    // With an effect: binds to the effect's buffers and takes the copy buffers from the pool.
    bool prepareBuffers(ABufferPool* pool) override;
    // With an effect: follows a changed latency, bounded as every latency of the graph.
    void resume() override;
    bool process() override;
    // The latency the common channels pass with: the delay held, 0 after one that could not be
    // had (its lines refused), and the one asked for without common channels, whose outputs are
    // silent.
    int32_t getLatencySamples() override { return latency_; }

    // Below 1 removes the delay; else creates it on the common speakers or changes its length.
    void setBypassDelay(int32_t latency);
    // Whether the last delay asked for could not be had, and the common channels pass with less.
    bool isDelayRefused() const { return refused_; }
    VstOpDelay* getDelayOperator() const { return delay_; }
    int32_t getCommonChannels() const { return commonChannels_; }

protected:
    VstOpBypass(const VstOpBypass& other);
    ~VstOpBypass() override;

    void releaseDelay();

    int32_t commonChannels_ = 0;
    int32_t latency_ = 0;
    bool refused_ = false;
    std::vector<float*> copies_;
    VstOperator* effect_ = nullptr;
    VstOpDelay* delay_ = nullptr;
};

} // namespace vorn
