// VstProcessChannel: the insert slots' patchers in the chain, their on switches and their plug-ins'
// bus changes.
#include "vstprocessor/vstprocesschannel.h"

#include "vstprocessor/vstopfreezeplayer.h"

#include "vstmixer/vstchannel.h"

#include "aoperator/apluginslot.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstoppatcher.h"
#include "vstprocessor/vstprocessroot.h"

namespace vorn {

namespace {

bool isSideChained(VstOperator* op)
{
    for (int32_t s = 0; op && s < op->countSideChains(); ++s)
        if (VstOpBus* bus = op->getSideChain(s))
            if (bus->countSources() > 0)
                return true;
    return false;
}

} // namespace

void VstProcessChannel::onInsertChanged(APluginSlot* slot, int32_t message)
{
    switch (message) {
    case APluginSlot::kMsgPluginSet:
    case APluginSlot::kMsgPluginRemoving:
        placeInsert(slot, message == APluginSlot::kMsgPluginRemoving);
        break;
    case APluginSlot::kMsgOnChanging:
        setInsertEnabled(slot);
        break;
    case APluginSlot::kMsgOnChanged:
        checkLatency();
        break;
    case APluginSlot::kMsgBusesChanging:
        detachInsertPlugin(slot);
        break;
    case APluginSlot::kMsgBusesChanged:
        attachInsertPlugin(slot);
        break;
    case APluginSlot::kMsgPluginChanged:
        updateInsert(slot);
        break;
    default:
        break;
    }
}

void VstProcessChannel::installInsertOperator(APluginSlot* slot)
{
    VstOpPatcher* patcher = slot->getPatcher();
    patcher->setRequestedArrangements(&slot->getRequestedInput(), &slot->getRequestedOutput());
    patcher->setOperator(slot->getPluginOperator(), slot->getWidening() != 0, true);
}

void VstProcessChannel::placeInsert(APluginSlot* slot, bool removing)
{
    if (!inserts_ || !slot || !slot->getPatcher() || inserts_->indexOfSlot(slot) < 0)
        return;
    // A plug-in put into a playing chain, or taken out of it, is heard as a dip, as a switch is.
    if (!suspendFadedForChange())
        return;
    VstOpPatcher* patcher = slot->getPatcher();
    const int32_t latencyBefore = getLatencySamples();
    bool placed = false;
    bool sideChained = false;
    if (!slot->getPluginOperator() || removing) {
        removePatcher(patcher);
        removeChild(patcher);
    } else {
        // The slot's on state decides whether the chain runs through the plug-in or around it.
        patcher->setEnabled(slot->isOn());
        VstOpPatcher* anchor = insertAnchorFor(inserts_->indexOfSlot(slot));
        if (anchor) {
            movePatcher(patcher, anchor, static_cast<VstOpPatcher*>(anchor->getNext()), false);
            addChild(patcher);
            installInsertOperator(slot);
            sideChained = isSideChained(slot->getPluginOperator());
            placed = true;
        }
    }
    countActivePlugins(removing ? slot : nullptr);
    prepareBuffers();
    const int32_t latency = getLatencySamples();
    const bool latencyChanged = latency != latencyBefore;
    if (!latencyChanged && !sideChained && placed)
        propagateOffsets();
    resumeAfterChange();
    if (sideChained || latencyChanged) {
        latencySamples_ = latency;
        requestReplan();
    }
    endChangeFade();
}

void VstProcessChannel::setInsertEnabled(APluginSlot* slot)
{
    if (!slot || !inserts_ || inserts_->indexOfSlot(slot) < 0)
        return;
    VstOpPatcher* patcher = slot->getPatcher();
    // The slot announces this before it switches: the patcher takes the state it is going to.
    const bool on = !slot->isOn();
    if (!patcher || patcher->isEnabled() == on)
        return;
    // The switch relinks the chain under a hold: a playing channel fades out first, and in again
    // once 1010 releases it, instead of jumping from one path to the other through silence.
    if (!suspendFadedForChange())
        return;
    patcher->setEnabled(on);
    patcher->rebuild();
    prepareBuffers();
}

void VstProcessChannel::checkLatency()
{
    countActivePlugins();
    resumeAfterChange();
    const int32_t latency = getLatencySamples();
    if (latency != latencySamples_) {
        latencySamples_ = latency;
        requestReplan();
    }
    // After the replan's stop and restart, which the channel thus passes silent.
    endChangeFade();
}

void VstProcessChannel::detachInsertPlugin(APluginSlot* slot)
{
    if (!slot || !inserts_ || inserts_->indexOfSlot(slot) < 0 || !slot->getPatcher())
        return;
    // Blocks that come while the plug-in changes its busses are not played: a playing channel
    // fades out first, and in again once 1013 released it.
    if (suspendFadedForChange())
        slot->getPatcher()->setOperator(nullptr, false, true);
}

void VstProcessChannel::attachInsertPlugin(APluginSlot* slot)
{
    // Without the hold of the bus change the unit runs on: the change is skipped.
    if (!slot || !inserts_ || inserts_->indexOfSlot(slot) < 0 || !slot->getPatcher() || !isHeldForChange())
        return;
    if (slot->getPluginOperator())
        installInsertOperator(slot);
    prepareBuffers();
    const int32_t latency = getLatencySamples();
    // A restart of the root while the plug-in was out, for a change of its side chain, made the
    // order without the units that feed it.
    const bool sourcesChanged = getOrderedSourceCount() >= 0 && getOrderedSourceCount() != countSources();
    const bool replan = latency != latencySamples_ || sourcesChanged;
    // The new order is made under the stop the channel resumes in, so that its first block runs
    // after its senders' and with its new compensation: resumed first, it would run blocks
    // ahead of them in the old order, and the replan's stop would fade it out again.
    {
        VstScopedRootStop change(replan ? getRoot() : nullptr, VstScopedRootStop::Wait::kUntilLeft);
        resumeAfterChange();
        if (replan) {
            latencySamples_ = latency;
            requestReplan();
        }
    }
    // Once the root runs again, so that the channel passes its restart silent.
    endChangeFade();
}

void VstProcessChannel::updateInsert(APluginSlot* slot)
{
    if (slot && inserts_ && inserts_->indexOfSlot(slot) >= 0)
        applyPatcherChange(slot->getPatcher());
}

void VstProcessChannel::applyPatcherChange(VstOpPatcher* patcher)
{
    // A block that comes during the hold is not played: a playing channel dips around it.
    if (!patcher || !suspendFadedForChange())
        return;
    patcher->rebuild();
    prepareBuffers();
    resumeAfterChange();
    endChangeFade();
}

int32_t VstProcessChannel::countActivePlugins(const APluginSlot* leaving)
{
    int32_t count = 0;
    for (int32_t i = 0; inserts_ && i < inserts_->countSlots(); ++i) {
        ASlot* slot = inserts_->getSlot(i);
        if (slot && slot != leaving && slot->isTypeOf("APluginSlot") &&
            static_cast<APluginSlot*>(slot)->isOnWithPlugin())
            ++count;
    }
    activePluginCount_ = count;
    return count;
}

bool VstProcessChannel::hasExternalEffect()
{
    for (int32_t i = 0; inserts_ && i < inserts_->countSlots(); ++i) {
        ASlot* slot = inserts_->getSlot(i);
        if (!slot || !slot->isTypeOf("APluginSlot"))
            continue;
        auto* insert = static_cast<APluginSlot*>(slot);
        if (insert->isOnWithPlugin() && insert->getPluginOperator()->isExternalEffect())
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// The freeze point

void VstProcessChannel::createFreezePatcher()
{
    if (freezePatcher_)
        dropLink(freezePatcher_);
    freezePatcher_ = new VstOpPatcher("freeze patcher");
    addChild(freezePatcher_);
    ASlot* slot = inserts_ ? inserts_->getSlot(freezePosition_) : nullptr;
    VstOpPatcher* anchor = nullptr;
    if (slot && slot->isTypeOf("APluginSlot") && slot->getPatcher() && slot->getPatcher()->getOperator())
        anchor = slot->getPatcher();
    else
        anchor = insertAnchorFor(freezePosition_);
    // A channel without an insert folder freezes where its inserts would begin.
    if (!anchor && inputSplitterPatcher_)
        anchor = getInsertAnchor();
    // Without an anchor the patcher stays unlinked.
    if (anchor)
        movePatcher(freezePatcher_, anchor, static_cast<VstOpPatcher*>(anchor->getNext()), false);
}

void VstProcessChannel::setFreezeExporter(VstOperator* exporter)
{
    // The exporter silences the path behind the freeze point, and taking it off brings the sound
    // back: a playing channel fades out before the hold and in after it.
    if (!inputSplitter_ || (!exporter && !freezePatcher_) || !suspendFadedForChange())
        return;
    if (exporter) {
        createFreezePatcher();
        freezePatcher_->setOperator(exporter, false, true);
    } else {
        dropLink(freezePatcher_);
    }
    prepareBuffers();
    resumeAfterChange();
    endChangeFade();
}

VstOpFreezePlayer* VstProcessChannel::getFreezePlayer() const
{
    VstOperator* op = freezePatcher_ ? freezePatcher_->getOperator() : nullptr;
    return op && op->isTypeOf("VstOpFreezePlayer") ? static_cast<VstOpFreezePlayer*>(op) : nullptr;
}

void VstProcessChannel::setFreezePlayer(VstOpFreezePlayer* player)
{
    if (!inputSplitter_ || (!player && !frozen_))
        return;
    // The stop of the root below skips the blocks the channel plays meanwhile, heard as a jump to
    // silence and back: a playing channel fades out before it and in once the root runs again.
    fadeOutForChange();
    replaceFreezePlayer(player);
    endChangeFade();
}

void VstProcessChannel::replaceFreezePlayer(VstOpFreezePlayer* player)
{
    // Freezing changes which units feed this one: the running root restarts with a new order.
    VstScopedRootStop change(getRoot(), VstScopedRootStop::Wait::kUntilLeft);
    if (!suspendForChange())
        return;
    VstOpFreezePlayer* previous = freezePlayer_;
    if (player) {
        frozen_ = true;
        player->addRef();
        freezePlayer_ = player;
        player->startStreaming();
        if (!freezePatcher_)
            createFreezePatcher();
        freezePatcher_->setOperator(player, false, true);
    } else {
        frozen_ = false;
        freezePlayer_ = nullptr;
        dropLink(freezePatcher_);
    }
    if (previous) {
        if (previous != player)
            VstOpFreezePlayer::stopStreaming(previous);
        previous->release();
    }
    if (mixerChannel_) {
        setMeterPosition(meterPositionFor(mixerChannel_->getMeterPosition()));
        setListenPreFader(mixerChannel_->getListenPosition() == 0);
    } else {
        setMeterPosition(meterPosition_);
        setListenPreFader(listenPreFader_);
    }
    prepareBuffers();
    resumeAfterChange();
    requestReplan();
}

} // namespace vorn
