// VstProcessControlChannel: the merger patcher, the downmix placement and the control room's
// own answers to the channel's virtual operations.
#include "vstprocessor/vstprocesscontrolchannel.h"

#include "vstprocessor/vstopchannelmerger.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstopoutputpatcher.h"
#include "vstprocessor/vstprocessroot.h"

#include "vstmixer/vstchannel.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/classfactory.h"

namespace vorn {

namespace {

FUnknown* createControlChannel()
{
    return new VstProcessControlChannel();
}

} // namespace

MetaClass VstProcessControlChannel::metaClass("VstProcessControlChannel", &createControlChannel, nullptr,
                                              &VstProcessChannel::metaClass);

VstProcessControlChannel::VstProcessControlChannel() = default;

VstProcessControlChannel::VstProcessControlChannel(VSTChannel* mixerChannel, ASlotFolder* inserts,
                                                   VstOperator* panner, ASlotFolder* outputs, ASlotFolder* foldbacks)
    : VstProcessChannel(mixerChannel, inserts, nullptr, nullptr, panner, false, false, outputs, foldbacks)
{
    merger_ = new VstOpChannelMerger("listen/talkback merger");
    mergerPatcher_ = new VstOpPatcher("merger patcher");
    addChild(mergerPatcher_);
    movePatcher(mergerPatcher_, inputSplitterPatcher_, static_cast<VstOpPatcher*>(inputSplitterPatcher_->getNext()),
                false);
    mergerPatcher_->setOperator(merger_, false, true);
}

VstProcessControlChannel::~VstProcessControlChannel()
{
    dropLink(mergerPatcher_);
    dropLink(downmixPatcher_);
    if (merger_)
        merger_->release();
}

void VstProcessControlChannel::setClickEnabled(int32_t enabled)
{
    if (merger_)
        merger_->clickEnabled = enabled != 0;
}

void VstProcessControlChannel::setClickGains(float left, float right)
{
    if (!merger_)
        return;
    merger_->clickGainLeft = left;
    merger_->clickGainRight = right;
}

void VstProcessControlChannel::updateTail()
{
    VstProcessChannel::updateTail();
    if (!alwaysProcess_ && merger_)
        alwaysProcess_ = true;
}

VstOpPatcher* VstProcessControlChannel::getInsertAnchor() const
{
    if (downmixPatcher_ && downmixPosition_ == kDownmixBehindMerger)
        return downmixPatcher_;
    return mergerPatcher_;
}

void VstProcessControlChannel::setDownmix(VstOperator* downmixOperator, const ASpeakerArrangement* arrangement,
                                          int32_t position)
{
    if (!mergerPatcher_)
        return;
    const int32_t latencyBefore = getLatencySamples();
    // A block that comes during the hold is not played: a playing room dips around the change.
    if (!suspendFadedForChange())
        return;
    if (downmixOperator) {
        if (!downmixPatcher_) {
            downmixPatcher_ = new VstOpDownmixPatcher("downmix patcher");
            addChild(downmixPatcher_);
        }
        downmixPosition_ = position;
        VstOpPatcher* anchor = position == kDownmixBehindInput    ? inputSplitterPatcher_
                               : position == kDownmixBehindMerger ? mergerPatcher_
                               : position == kDownmixBehindFader  ? postSplitterPatcher_
                                                                  : nullptr;
        if (anchor)
            movePatcher(downmixPatcher_, anchor, static_cast<VstOpPatcher*>(anchor->getNext()), false);
        // The downmix patcher refuses every arrangement the chain proposes; its own comes from
        // here, through the link's own setting.
        downmixPatcher_->VstOpPatcher::setArrangement(arrangement, true);
        downmixPatcher_->setOperator(downmixOperator, false, true);
    } else {
        dropLink(downmixPatcher_);
    }
    prepareBuffers();
    const bool same = getLatencySamples() == latencyBefore;
    if (same && downmixOperator)
        propagateOffsets();
    resumeAfterChange();
    if (!same)
        requestReplan();
    endChangeFade();
}

void VstProcessControlChannel::detachDownmixPlugin()
{
    if (!downmixPatcher_)
        return;
    if (suspendFadedForChange())
        downmixPatcher_->setOperator(nullptr, false, true);
}

void VstProcessControlChannel::attachDownmixPlugin(VstOperator* op)
{
    if (!downmixPatcher_ || !op)
        return;
    // Without the hold of the detach the unit ran on with its operator: the change is skipped.
    if (!isHeldForChange()) {
        followMute();
        return;
    }
    downmixPatcher_->VstOpPatcher::setArrangement(op->getOutputArrangement(0), true);
    downmixPatcher_->setOperator(op, false, true);
    prepareBuffers();
    resumeAfterChange();
    const int32_t latency = getLatencySamples();
    if (latency != latencySamples_) {
        requestReplan();
        latencySamples_ = latency;
    }
    endChangeFade();
    followMute();
}

void VstProcessControlChannel::followMute()
{
    // The fader's mute follows the mixer channel's again: silent while it is muted, with the
    // sends before the fader as the mixer's setting says.
    preSplitter_->muteRamp = mixerChannel_ && mixerChannel_->isMuted();
    preSplitter_->fadeSendsOnMute = !mixerChannel_ || mixerChannel_->isMutePreSend();
}

} // namespace vorn
