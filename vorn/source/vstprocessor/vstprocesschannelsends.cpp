// VstProcessChannel: its sends, foldbacks, direct outputs, listen and record taps, and the slot
// notifications that change them.
#include "vstprocessor/vstprocesschannel.h"

#include "aoperator/apluginslot.h"
#include "aoperator/aslot.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstopeffect.h"
#include "vstprocessor/vstopoutputpatcher.h"
#include "vstprocessor/vstprocessbus.h"
#include "vstprocessor/vstprocessroot.h"

#include <algorithm>

namespace vorn {

namespace {

// The listen tap sits in the last send of the input and output splitters, so its index follows
// their send count instead of being stored. A splitter with no sends would give -1; callers check
// hasListen_ first.
int32_t lastSend(const VstOpChannelSplitter* splitter)
{
    return splitter->getSendCount() - 1;
}

} // namespace

bool VstProcessChannel::isDirectOutput(const ASendSlot* slot) const
{
    return slot && outputs_ && slot->getFolder() == outputs_;
}

// The check of preSplitter_ stands for both fader splitters: callers that pass this test go on to
// use preSplitter_ and postSplitter_ without checking them again.
bool VstProcessChannel::isSendOrFoldback(const ASendSlot* slot) const
{
    if (!slot || !preSplitter_)
        return false;
    return (sends_ && slot->getFolder() == sends_) || (foldbacks_ && slot->getFolder() == foldbacks_);
}

// Foldbacks share the splitters' numbering with the sends and come after them: with 8 sends, the
// foldback slot at index 2 is send 10. A slot of any other folder gives -1.
int32_t VstProcessChannel::sendIndex(const ASendSlot* slot) const
{
    if (!isSendOrFoldback(slot))
        return -1;
    return slot->getIndex() + (slot->getFolder() == foldbacks_ ? countFolder(sends_) : 0);
}

// Goes by the slot's present pre/post state, not by where the send is linked. While a switch is
// pending this names the splitter the send is moving to. The slot must not be null.
VstOpChannelSplitter* VstProcessChannel::splitterFor(const ASendSlot* slot) const
{
    if (slot->isPreFader())
        return preSplitter_;
    return postSplitter_;
}

// Callers take this before and after a change and ask for a replan only if the two values differ.
// A null patcher counts as 0.
int32_t VstProcessChannel::latencyUpTo(VstOpOutputPatcher* patcher)
{
    int32_t value = 0;
    if (patcher)
        computeLatency(value, patcher);
    return value;
}

// The old operator is switched off while it is still in the patcher, and the new one is switched
// on only once it is in. A null operator just empties the patcher.
void VstProcessChannel::replaceOutputOperator(VstOpOutputPatcher* patcher, VstOperator* op)
{
    if (VstOperator* old = patcher->getOperator())
        old->setEnabled(false);
    patcher->setOperator(op, false, true);
    if (op)
        op->setEnabled(true);
}

// Links a send or foldback to its slot's destination while the root is stopped. The solo links are
// withdrawn first, because they are found through the bus that the splitter still holds; after
// setSend the old target could no longer be looked up. For the same reason the new links are made
// last.
void VstProcessChannel::connectSend(ASendSlot* slot)
{
    if (!isSendOrFoldback(slot))
        return;
    VstScopedRootStop change(getRoot(), VstScopedRootStop::Wait::kUntilLeft);
    // A send switched off since it linked withdraws its links too.
    if (slot->hasSoloFeeds())
        updateSoloFeeds(slot, false);
    VstOpOutputPatcher* patcher = slot->getOutputPatcher();
    const int32_t index = sendIndex(slot);
    VstOpChannelSplitter* target = splitterFor(slot);
    VstOpChannelSplitter* other = target == preSplitter_ ? static_cast<VstOpChannelSplitter*>(postSplitter_)
                                                         : static_cast<VstOpChannelSplitter*>(preSplitter_);
    if (VstOperator* old = patcher->getOperator())
        old->setEnabled(false);
    // A send still held by the other splitter is moved over first, so that it does not end up
    // linked both before and after the fader.
    if (other->getSendBus(index))
        switchSendPrePost(slot);
    target->setSend(index, patcher, slot->getDestination());
    target->setSendLevel(index, slot->getLevel());
    target->setSendEnabled(index, slot->isOn());
    attachSlotOutput(slot, patcher);
    if (slot->isOn())
        updateSoloFeeds(slot, true);
}

// Gathers the channels a send reaches, judged by the bus linked in the splitter and not by the
// slot's destination. Foldbacks and direct outputs are turned down, as are buses other than
// groups, effect channels and output channels. On false, fed is left as it was.
bool VstProcessChannel::collectSoloFed(const ASendSlot* slot, std::vector<VSTChannel*>& fed) const
{
    if (!slot || !sends_ || slot->getFolder() != sends_ || !mixerChannel_ || !mixerChannel_->getMixer())
        return false;
    const int32_t index = slot->getIndex();
    // A linked send is held by one of the two splitters, so the second is asked only when the
    // first has no bus at this index.
    VstOpBus* bus = preSplitter_->getSendBus(index);
    if (!bus)
        bus = postSplitter_->getSendBus(index);
    if (!bus)
        return false;
    const int32_t type = bus->getBusType();
    if (type != kVstBusGroup && type != kVstBusFxChannel && type != kVstBusOutputChannel)
        return false;
    mixerChannel_->getMixer()->collectChannelsFedBy(bus, fed);
    return true;
}

// Adds this channel as a solo source to the channels the send feeds, or takes it away again. The
// slot's flag records that links were made, and callers test it before withdrawing. If nothing can
// be collected, the flag stays unchanged.
void VstProcessChannel::updateSoloFeeds(ASendSlot* slot, bool on)
{
    std::vector<VSTChannel*> fed;
    if (!collectSoloFed(slot, fed))
        return;
    // Another linked send of this channel to a channel keeps the link of both.
    std::vector<VSTChannel*> kept;
    // Runs only when links are withdrawn. If sends 0 and 3 both feed one group and send 0 goes,
    // the group is found in kept through send 3 and keeps this channel as a source.
    for (int32_t i = 0; !on && i < sends_->countSlots(); ++i) {
        auto* other = static_cast<ASendSlot*>(sends_->getSlot(i));
        if (other && other != slot && other->hasSoloFeeds())
            collectSoloFed(other, kept);
    }
    for (VSTChannel* channel : fed) {
        if (on)
            channel->getSoloHandler().addSource(&mixerChannel_->getSoloHandler());
        else if (std::find(kept.begin(), kept.end(), channel) == kept.end())
            channel->getSoloHandler().removeSource(&mixerChannel_->getSoloHandler());
    }
    slot->setSoloFeeds(on);
}

// Undoes the links of a slot that is leaving. It must run while the slot still reports its folder
// and index, since both are needed to find its send.
void VstProcessChannel::releaseSendSlot(ASendSlot* slot)
{
    const bool direct = isDirectOutput(slot);
    if (!direct && !isSendOrFoldback(slot))
        return;
    VstScopedRootStop change(getRoot(), VstScopedRootStop::Wait::kUntilLeft);
    if (!direct && slot->hasSoloFeeds())
        updateSoloFeeds(slot, false);
    VstOpOutputPatcher* patcher = slot->getOutputPatcher();
    const int32_t index = direct ? slot->getIndex() : sendIndex(slot);
    // The comparison with direct picks the output splitter for a direct output and the two fader
    // splitters for the rest. The patcher test keeps a send that merely has the same index in the
    // other splitter from being cleared.
    for (VstOpChannelSplitter* splitter : {static_cast<VstOpChannelSplitter*>(preSplitter_),
                                           static_cast<VstOpChannelSplitter*>(postSplitter_),
                                           static_cast<VstOpChannelSplitter*>(outputSplitter_)})
        if (splitter && ((splitter == outputSplitter_) == direct) && splitter->getSendPatcher(index) == patcher)
            splitter->setSend(index, patcher, nullptr);
    replaceOutputOperator(patcher, nullptr);
    removeDependent(slot, this);
    // A slot that already belongs to another unit keeps that one.
    if (slot->getChannelUnit() == this)
        slot->setChannelUnit(nullptr);
    // From here on onChanged passes over insert and send messages, because their indexes could
    // address the wrong send; panner messages still get through.
    slotsChanged_ = true;
    rebuildConnectedOutputs();
    prepareBuffers();
    requestReplan();
}

// Last step of connecting, shared by sends and direct outputs. Callers have stopped the root,
// switched off the old operator and set the splitter's send. Without a destination the patcher
// keeps that switched-off operator and the slot loses its unit.
void VstProcessChannel::attachSlotOutput(ASendSlot* slot, VstOpOutputPatcher* patcher)
{
    rebuildConnectedOutputs();
    if (slot->getDestination()) {
        replaceOutputOperator(patcher, slot->getDestinationOperator());
        slot->setChannelUnit(this);
    } else {
        slot->setChannelUnit(nullptr);
    }
    prepareBuffers();
    requestReplan();
}

// The counterpart of connectSend for direct outputs: they have one possible splitter, so there is
// no move between pre and post, and neither level nor solo links are set.
void VstProcessChannel::connectDirectOutput(ASendSlot* slot)
{
    if (!isDirectOutput(slot) || !outputSplitter_)
        return;
    VstScopedRootStop change(getRoot(), VstScopedRootStop::Wait::kUntilLeft);
    VstOpOutputPatcher* patcher = slot->getOutputPatcher();
    const int32_t index = slot->getIndex();
    if (VstOperator* old = patcher->getOperator())
        old->setEnabled(false);
    outputSplitter_->setSend(index, patcher, slot->getDestination());
    outputSplitter_->setSendEnabled(index, slot->isOn());
    attachSlotOutput(slot, patcher);
}

// Exchanges only the operator behind the send; the bus in the splitter stays. That is why a hold
// of this channel is enough, and the root is replanned only if the latency up to the patcher
// changed, say from 0 to 64 samples.
void VstProcessChannel::setSendTarget(ASendSlot* slot)
{
    if (!isSendOrFoldback(slot) && !isDirectOutput(slot))
        return;
    VstOpOutputPatcher* patcher = slot->getOutputPatcher();
    // Must be read before the exchange, while the patcher still holds the old operator.
    const int32_t before = latencyUpTo(patcher);
    // The hold relinks the send and may take blocks of every output: a playing channel dips.
    if (!suspendFadedForChange())
        return;
    replaceOutputOperator(patcher, slot->getDestinationOperator());
    prepareBuffers();
    resumeAfterChange();
    if (latencyUpTo(patcher) != before)
        requestReplan();
    endChangeFade();
}

// setSendTarget takes sends, foldbacks and direct outputs alike; this entry lets only the last
// kind through.
void VstProcessChannel::setDirectOutputTarget(ASendSlot* slot)
{
    if (isDirectOutput(slot))
        setSendTarget(slot);
}

// Moves a linked send to the splitter that the slot's state now asks for. The slot must therefore
// have switched already when this is called.
void VstProcessChannel::switchSendPrePost(ASendSlot* slot)
{
    if (!isSendOrFoldback(slot))
        return;
    const int32_t index = sendIndex(slot);
    VstOpChannelSplitter* target = splitterFor(slot);
    VstOpChannelSplitter* other = target == preSplitter_ ? static_cast<VstOpChannelSplitter*>(postSplitter_)
                                                         : static_cast<VstOpChannelSplitter*>(preSplitter_);
    // Nothing to move if the send is already in place or was never linked, so a repeated call does
    // no harm and causes no dip.
    if (target->getSendBus(index) || !other->getSendBus(index))
        return;
    VstOpOutputPatcher* patcher = slot->getOutputPatcher();
    const int32_t before = latencyUpTo(patcher);
    // The old splitter drops the send at once and the hold may take blocks of the channel's
    // outputs: a playing channel dips around the move instead.
    if (!suspendFadedForChange())
        return;
    other->moveSend(index, target);
    prepareBuffers();
    resumeAfterChange();
    if (latencyUpTo(patcher) != before)
        requestReplan();
    endChangeFade();
}

// Only flips the send in its splitter, without a hold or a replan. The state comes from the caller
// and is not read from the slot.
void VstProcessChannel::setSendEnabled(ASendSlot* slot, bool on)
{
    if (isDirectOutput(slot))
        outputSplitter_->setSendEnabled(slot->getIndex(), on);
    else if (isSendOrFoldback(slot))
        splitterFor(slot)->setSendEnabled(sendIndex(slot), on);
}

// Direct outputs are passed over, as only sends and foldbacks get a level here.
void VstProcessChannel::setSendLevel(ASendSlot* slot)
{
    if (isSendOrFoldback(slot))
        splitterFor(slot)->setSendLevel(sendIndex(slot), slot->getLevel());
}

// Both taps are linked to the same bus, and their enabled states decide which one is heard. Moving
// listen between pre and post fader thus needs no relinking.
void VstProcessChannel::setListenTarget(VstOpBus* bus)
{
    if (!hasListen_ || !inputSplitter_)
        return;
    VstScopedRootStop change(getRoot(), VstScopedRootStop::Wait::kUntilLeft);
    inputSplitter_->setSend(lastSend(inputSplitter_), preListenPatcher_, bus);
    outputSplitter_->setSend(lastSend(outputSplitter_), postListenPatcher_, bus);
    rebuildConnectedOutputs();
    prepareBuffers();
    requestReplan();
}

void VstProcessChannel::setListenEffects(VstOperator* preEffect, VstOperator* postEffect)
{
    if (!hasListen_ || !inputSplitter_)
        return;
    // Each tap has its own path and so its own latency; a change in either one is reason for a
    // single replan.
    const int32_t preBefore = latencyUpTo(preListenPatcher_);
    const int32_t postBefore = latencyUpTo(postListenPatcher_);
    // The hold relinks the taps and may take blocks of every output: a playing channel dips.
    if (!suspendFadedForChange())
        return;
    replaceOutputOperator(preListenPatcher_, preEffect);
    replaceOutputOperator(postListenPatcher_, postEffect);
    prepareBuffers();
    resumeAfterChange();
    if (latencyUpTo(preListenPatcher_) != preBefore || latencyUpTo(postListenPatcher_) != postBefore)
        requestReplan();
    endChangeFade();
}

// At most one tap is on: with listenPreFader_ set, on enables the input splitter's tap and
// disables the output splitter's. Off disables both.
void VstProcessChannel::setListenEnabled(bool on)
{
    if (!hasListen_ || !inputSplitter_)
        return;
    inputSplitter_->setSendEnabled(lastSend(inputSplitter_), listenPreFader_ && on);
    outputSplitter_->setSendEnabled(lastSend(outputSplitter_), !listenPreFader_ && on);
}

// A frozen channel is held to post fader whatever is asked. replaceFreezePlayer sets frozen_
// before it calls this, so freezing moves a pre-fader listen over.
void VstProcessChannel::setListenPreFader(bool pre)
{
    if (frozen_)
        pre = false;
    if (!hasListen_ || !inputSplitter_ || pre == listenPreFader_)
        return;
    listenPreFader_ = pre;
    VstOpChannelSplitter* carrying = pre ? static_cast<VstOpChannelSplitter*>(inputSplitter_)
                                         : static_cast<VstOpChannelSplitter*>(outputSplitter_);
    VstOpChannelSplitter* other = pre ? static_cast<VstOpChannelSplitter*>(outputSplitter_)
                                      : static_cast<VstOpChannelSplitter*>(inputSplitter_);
    // The new tap takes over the old one's state before that one is switched off; in the reverse
    // order it would read false and listening would stop.
    carrying->setSendEnabled(lastSend(carrying), other->isLastSendEnabled());
    other->setSendEnabled(lastSend(other), false);
}

// The record tap follows the direct outputs in the output splitter: with two outputs at 0 and 1 it
// is send 2.
void VstProcessChannel::setRecordTapEnabled(bool on)
{
    if (hasRecordTap_ && outputSplitter_)
        outputSplitter_->setSendEnabled(countFolder(outputs_), on);
}

void VstProcessChannel::setRecordTapTarget(VstOpBus* bus)
{
    if (!recordTapPatcher_ || !outputSplitter_)
        return;
    VstScopedRootStop change(getRoot(), VstScopedRootStop::Wait::kUntilLeft);
    const int32_t tap = countFolder(outputs_);
    outputSplitter_->setSend(tap, recordTapPatcher_, bus);
    // A recorder that records already hears the tap at once; any other target waits for the
    // recorder's first recording.
    outputSplitter_->setSendEnabled(tap, VstProcessBusRecorder::isRecordingInto(bus));
    rebuildConnectedOutputs();
    prepareBuffers();
    requestReplan();
}

// The index counts sends first and foldbacks after them, as in sendIndex. The result is null if
// neither splitter has a bus there.
VstOpBus* VstProcessChannel::getSendTarget(int32_t index) const
{
    if (!preSplitter_)
        return nullptr;
    VstOpBus* bus = preSplitter_->getSendBus(index);
    return bus ? bus : postSplitter_->getSendBus(index);
}

// Negative indexes are caught before the offset is added: with 8 sends, -1 would otherwise become
// 7 and return the last send's target.
VstOpBus* VstProcessChannel::getFoldbackTarget(int32_t index) const
{
    return index < 0 ? nullptr : getSendTarget(index + countFolder(sends_));
}

VstOpBus* VstProcessChannel::getPostListenTarget() const
{
    return hasListen_ && outputSplitter_ ? outputSplitter_->getSendBus(lastSend(outputSplitter_)) : nullptr;
}

// Panner messages are handled ahead of the slotsChanged_ test because they do not depend on slot
// indexes. The rest is sorted by the sender's type, which also makes the casts below valid.
void VstProcessChannel::onChanged(CmObject* changedObject, int32_t message)
{
    if (message == kMsgPannerRemoved) {
        setPanner(nullptr);
        return;
    }
    if (message == kMsgPannerChanged) {
        if (VstOpEffect::isEffect(changedObject)) {
            // The sender may be the panner already in place, so it is taken out first and then set
            // anew.
            setPanner(nullptr);
            setPanner(static_cast<VstOperator*>(changedObject));
        }
        return;
    }
    // Slot places no longer match the unit's sends once a slot left.
    if (slotsChanged_)
        return;
    if (changedObject && changedObject->isTypeOf("APluginSlot")) {
        onInsertChanged(static_cast<APluginSlot*>(changedObject), message);
        return;
    }
    if (!changedObject || !changedObject->isTypeOf("ASendSlot"))
        return;
    auto* slot = static_cast<ASendSlot*>(changedObject);
    // Handled apart from the switch because releaseSendSlot tells direct outputs from sends
    // itself.
    if (message == ASlot::kMsgLeavingFolder) {
        releaseSendSlot(slot);
        return;
    }
    const bool direct = isDirectOutput(slot);
    switch (message) {
    case ASendSlot::kMsgDestinationChanged:
        if (direct)
            connectDirectOutput(slot);
        else
            connectSend(slot);
        if (mixerChannel_)
            mixerChannel_->requestRoutingUpdate();
        break;
    case ASendSlot::kMsgDestinationOperatorChanged:
        if (direct)
            setDirectOutputTarget(slot);
        else
            setSendTarget(slot);
        break;
    // For a direct output switchSendPrePost returns at once, but the routing update is still
    // requested if the slot has a destination.
    case ASendSlot::kMsgPrePostChanged:
        switchSendPrePost(slot);
        if (mixerChannel_ && slot->getDestination())
            mixerChannel_->requestRoutingUpdate();
        break;
    case ASendSlot::kMsgSwitchedOn:
    case ASendSlot::kMsgSwitchedOff: {
        const bool on = message == ASendSlot::kMsgSwitchedOn;
        setSendEnabled(slot, on);
        // A send switched on after its target was chosen feeds the target's solo as one
        // connected while on does. Switched off, it keeps its link until it is removed or sent
        // elsewhere.
        if (on && !direct && !slot->hasSoloFeeds())
            updateSoloFeeds(slot, true);
        break;
    }
    case ASendSlot::kMsgLevelChanged:
        if (!direct)
            setSendLevel(slot);
        break;
    default:
        break;
    }
}

} // namespace vorn
