// VstProcessControlChannel, the processing unit of a control-room channel: a channel graph
// without sends, equaliser and listen taps, with a merger that mixes listen and talkback signals
// into it and an optional downmix at one of three places of its chain.
#pragma once

#include "vstprocessor/vstprocesschannel.h"

#include <cstdint>

namespace vorn {

class ASpeakerArrangement;
class VstOpChannelMerger;

// The chain runs input splitter, input splitter patcher, "merger patcher" (the merger), the
// pre-fader inserts, pre splitter patcher, the post-fader inserts, post splitter patcher, main
// output patcher, with the "downmix patcher" behind the input splitter patcher (position 0),
// the merger patcher (1) or the post splitter patcher (2). Threads as for the channel graph.
class VstProcessControlChannel : public VstProcessChannel
{
public:
    VORN_DECLARE_CMCLASS(VstProcessControlChannel, VstProcessChannel)

    // Downmix positions.
    static constexpr int32_t kDownmixBehindInput = 0;
    static constexpr int32_t kDownmixBehindMerger = 1;
    static constexpr int32_t kDownmixBehindFader = 2;

    // The registry's creation makes an empty unit without chain.
    VstProcessControlChannel();
    // The channel graph with those folders (each may be null), no sends, equaliser, listen or
    // record tap; the merger patcher directly behind the input splitter patcher.
    VstProcessControlChannel(VSTChannel* mixerChannel, ASlotFolder* inserts, VstOperator* panner, ASlotFolder* outputs,
                             ASlotFolder* foldbacks);

    // The merger's click switch and click gains.
    void setClickEnabled(int32_t enabled) override;
    void setClickGains(float left, float right) override;
    // A control-room channel keeps its meters as they are.
    void setMeterPosition(int32_t position) override {}
    // As the channel's, then always processing while the merger exists: it never sleeps.
    void updateTail() override;
    // The downmix patcher behind the merger, else the merger patcher.
    VstOpPatcher* getInsertAnchor() const override;

    // With an operator (not owned): the downmix patcher is made when missing, placed at the
    // position (another position leaves it where it is), takes the arrangement as its own and
    // the operator. Without: the downmix patcher goes. Skipped when the unit stays busy. While
    // the driver plays the room the change is heard as a dip, as an insert's is.
    void setDownmix(VstOperator* downmixOperator, const ASpeakerArrangement* arrangement, int32_t position);
    // Fades the channel's main path (and its running sends) out while the driver plays it, waits
    // for the fade's blocks to pass the chain (as every held change does), then takes the plug-in
    // out of the downmix patcher; the unit stays held until attachDownmixPlugin. Nothing without
    // downmix patcher; when the hold is refused the fade is lifted again. GUI thread.
    void detachDownmixPlugin();
    // Gives the downmix patcher the operator (not owned) in the operator's output arrangement,
    // releases the hold of detachDownmixPlugin, lifts its fade and sets the fader's mute to the
    // mixer channel's (on while it is muted). Nothing without downmix patcher or operator; only
    // the mute is set when detachDownmixPlugin could not hold the unit.
    void attachDownmixPlugin(VstOperator* op);

    VstOpChannelMerger* getMerger() const { return merger_; }
    VstOpPatcher* getMergerPatcher() const { return mergerPatcher_; }
    VstOpPatcher* getDownmixPatcher() const { return downmixPatcher_; }
    int32_t getDownmixPosition() const { return downmixPosition_; }

protected:
    // The merger and downmix patchers leave the chain and go, then the merger.
    ~VstProcessControlChannel() override;
    // The pre splitter's fade follows the mixer channel's mute (off without mixer channel).
    void followMute();

    VstOpChannelMerger* merger_ = nullptr;
    VstOpPatcher* mergerPatcher_ = nullptr;
    VstOpPatcher* downmixPatcher_ = nullptr;
    int32_t downmixPosition_ = 0;
};

} // namespace vorn
