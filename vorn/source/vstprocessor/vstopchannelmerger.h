// VstOpChannelMerger, the operator that adds what other channels route into a channel (through
// its own "merger bus") to the channel's signal, with a ramped gain and the audio click.
#pragma once

#include "vstprocessor/vstaudioclick.h"
#include "vstprocessor/vstoperator.h"

#include <cstdint>

namespace vorn {

class VstOpBus;

// Input bus 0 is the channel's signal, input bus 1 the merger bus's sum; output bus 0 carries
// both. The owner writes the gain target and the click settings between blocks; arrangements
// change while the owning unit is held; process runs on the unit's real-time thread, processes
// the merger bus from inside it and allocates nothing.
class VstOpChannelMerger : public VstOperator
{
public:
    VORN_DECLARE_CMCLASS(VstOpChannelMerger, VstOperator)

    // Two input busses; the merger bus "merger bus" (type 1), a child node holding one
    // reference.
    explicit VstOpChannelMerger(const char* name = "");

    // The operator state, the gains and click settings, and a merger bus of its own shaped like
    // the original's, wired to input bus 1 but fed by no source.
    CmObject* clone() const override { return new VstOpChannelMerger(*this); }

    // Every bus, the merger bus too, takes the union of both proposals (same speakers in another
    // order change nothing); the merger bus is wired to input bus 1 again. True.
    bool setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output) override;
    // The merger bus's buffers, then the operator's: input bus 1 reads the merger bus.
    bool prepareBuffers(ABufferPool* pool) override;
    // For any bus: whether the consumer of the output uses the speaker. The output is active as
    // the operator's is: it carries the merger bus's sum and the click also while input bus 0
    // carries nothing.
    bool isInputActive(int32_t bus, int32_t speaker) override { return askTargetInputActive(0, speaker); }
    // The channel reaches the merger bus through its one side chain.
    int32_t countSideChains() override { return 1; }
    VstOpBus* getSideChain(int32_t index) override { return mergerBus_; }
    // Passes input bus 0 on, adds the merger bus's sum ramped to the gain target, then the
    // click. True.
    bool process() override;

    void reconnectMergerBus();
    VstOpBus* getMergerBus() const { return mergerBus_; }

    // Written by the owner between blocks; a new gain target is ramped over the next block.
    float busGainTarget = 1.0f;
    float clickGainLeft = 1.0f;
    float clickGainRight = 1.0f;
    bool clickEnabled = false;
    float getBusGainCurrent() const { return busGainCurrent_; }

protected:
    VstOpChannelMerger(const VstOpChannelMerger& other);
    // The merger bus leaves the node and is released.
    ~VstOpChannelMerger() override;

    void renderClick(float* const* outputs, int32_t channels);

    VstOpBus* mergerBus_ = nullptr;
    float busGainCurrent_ = 1.0f;
    // The merger's own place in the click's queues; a clone starts afresh.
    VstAudioClick::Reader clickReader_;
};

} // namespace vorn
