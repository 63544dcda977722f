// VstProcessSynth and VstProcessRewire: the instrument's outputs, their block processing and the
// units' part in the latency pass.
#include "vstprocessor/vstprocesssynth.h"

#include "vstprocessor/vstopfreezeplayer.h"

#include "aoperator/apluginslot.h"
#include "vstprocessor/vstmpbarrierprocess.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopoutputpatcher.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstprocessroot.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/classfactory.h"

#include <algorithm>

namespace vorn {

namespace {

FUnknown* createSynth()
{
    return new VstProcessSynth();
}

FUnknown* createRewireUnit()
{
    return new VstProcessRewire();
}

// The same speaker types in the same order.
bool sameSpeakers(const ASpeakerArrangement& a, const ASpeakerArrangement& b)
{
    if (a.countSpeakers() != b.countSpeakers())
        return false;
    for (int32_t s = 0; s < a.countSpeakers(); ++s)
        if (a.getSpeakerType(s) != b.getSpeakerType(s))
            return false;
    return true;
}

} // namespace

MetaClass VstProcessSynth::metaClass("VstProcessSynth", &createSynth, nullptr, &VstProcessUnit::metaClass);
MetaClass VstProcessRewire::metaClass("VstProcessRewire", &createRewireUnit, nullptr, &VstProcessSynth::metaClass);

VstProcessSynth::VstProcessSynth() = default;

VstProcessSynth::VstProcessSynth(const char* name, VstOperator* instrument) : instrument_(instrument)
{
    setName(name);
    if (instrument_) {
        addChild(instrument_);
        for (int32_t i = 0; i < instrument_->countOutputBusses(); ++i) {
            sourcePatchers_.push_back(new VstOpPatcher("synth output source patcher"));
            outputPatchers_.push_back(new VstOpOutputPatcher("synth output patcher"));
        }
    }
    inputLatency_ = kLatencyUnknown;
}

VstProcessSynth::~VstProcessSynth()
{
    if (instrument_)
        removeChild(instrument_);
    connectedOutputs_.clear();
    for (size_t i = 0; i < outputPatchers_.size(); ++i) {
        removeChild(outputPatchers_[i]);
        removeChild(sourcePatchers_[i]);
        outputPatchers_[i]->detach();
        sourcePatchers_[i]->detach();
        outputPatchers_[i]->release();
        sourcePatchers_[i]->release();
    }
    for (VstOpFreezePlayer* player : freezePlayers_) {
        if (player)
            player->release();
    }
    endTargetFades();
    if (VstProcessRoot* root = getRoot())
        root->requestRebuild();
}

VstOpPatcher* VstProcessSynth::getSourcePatcher(int32_t index) const
{
    return index >= 0 && index < countOutputs() ? sourcePatchers_[size_t(index)] : nullptr;
}

VstOpOutputPatcher* VstProcessSynth::getOutputPatcher(int32_t index) const
{
    return index >= 0 && index < countOutputs() ? outputPatchers_[size_t(index)] : nullptr;
}

ASpeakerArrangement* VstProcessSynth::getInstrumentOutputArrangement(int32_t index) const
{
    return instrument_ ? instrument_->getOutputArrangement(index) : nullptr;
}

VstOpBus* VstProcessSynth::getOutputDestination(int32_t index) const
{
    VstOpOutputPatcher* patcher = getOutputPatcher(index);
    return patcher ? patcher->getDestination() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Outputs

void VstProcessSynth::connectInstrumentOutput(int32_t index, VstOpBus* bus)
{
    // The pair joins or leaves the unit and the bus under one stop of the running root: the
    // bus's own stop for its new source would restart the root before the pair is a child of
    // the unit, and the replan would stop it again.
    VstScopedRootStop change(getRoot() ? getRoot() : bus ? bus->getProcessRoot() : nullptr, VstScopedRootStop::Wait::kUntilLeft);
    // An instrument whose busses are changing may have an output the unit has no pair for yet.
    // Pairs that went or were linked again need their buffers and a new order too, whether or
    // not the index still has a pair.
    const bool matched = instrument_ && instrument_->countOutputBusses() != countOutputs();
    if (matched)
        matchInstrumentOutputs();
    const bool linked = index >= 0 && index < countOutputs();
    if (linked)
        linkOutput(index, bus);
    if (!matched && !linked)
        return;
    prepareBuffers();
    requestReplan();
}

void VstProcessSynth::routeSource(int32_t index)
{
    VstOpPatcher* source = sourcePatchers_[size_t(index)];
    source->clearInputRoutes();
    ASpeakerArrangement empty;
    ASpeakerArrangement* arrangement = getInstrumentOutputArrangement(index);
    const ASpeakerArrangement& used = arrangement ? *arrangement : empty;
    source->setArrangement(&used, true);
    for (int32_t s = 0; s < used.countSpeakers(); ++s) {
        const int32_t speaker = used.getSpeakerType(s);
        source->addInputRoute(speaker, instrument_, index, speaker);
    }
}

bool VstProcessSynth::pairsMatchInstrument() const
{
    if ((instrument_ ? instrument_->countOutputBusses() : 0) != countOutputs())
        return false;
    for (int32_t i = 0; i < countOutputs(); ++i) {
        if (!getOutputDestination(i))
            continue;
        const ASpeakerArrangement empty;
        const ASpeakerArrangement* arrangement = getInstrumentOutputArrangement(i);
        if (!sameSpeakers(sourcePatchers_[size_t(i)]->getArrangement(), arrangement ? *arrangement : empty))
            return false;
    }
    return true;
}

void VstProcessSynth::linkOutput(int32_t index, VstOpBus* bus)
{
    VstOpPatcher* source = sourcePatchers_[size_t(index)];
    VstOpOutputPatcher* output = outputPatchers_[size_t(index)];
    if (bus) {
        output->setPrevious(source);
        source->setNext(output);
        routeSource(index);
        output->setDestination(bus);
        addChild(source);
        addChild(output);
    } else {
        output->detach();
        source->detach();
        removeChild(output);
        removeChild(source);
    }
    rebuildConnectedOutputs();
    source->rebuild();
    source->changed(kMsgChanged);
    output->rebuild();
    output->changed(kMsgChanged);
}

void VstProcessSynth::rebuildConnectedOutputs()
{
    std::vector<VstOpOutputPatcher*> list;
    for (VstOpOutputPatcher* patcher : outputPatchers_)
        if (patcher->getDestination())
            list.push_back(patcher);
    connectedOutputs_.swap(list);
}

void VstProcessSynth::setOutputOperator(int32_t index, VstOperator* op)
{
    // An exporter recorded for an output that has gone since has no pair left to leave.
    VstOpOutputPatcher* output = getOutputPatcher(index);
    if (!output)
        return;
    if (output->getDestination())
        output->setOperator(op, false, true);
    prepareBuffers();
}

void VstProcessSynth::setFreezeExporter(int32_t index, VstOperator* exporter)
{
    // The output's operator changes under the unit's hold; the exporter silences the output and
    // taking it off brings the sound back, heard through the channels it feeds as a dip.
    fadeTargetsForChange();
    const bool held = suspendForChange();
    {
        // A unit that cannot be held changes under the root's stop: the freeze needs its exporter.
        VstScopedRootStop change(held ? nullptr : getRoot(), VstScopedRootStop::Wait::kUntilLeft);
        setOutputOperator(index, exporter ? exporter : getFreezePlayer(index));
    }
    if (held)
        resumeAfterChange();
    endTargetFades();
}

VstOpFreezePlayer* VstProcessSynth::freezePlayerOf(const VstOpOutputPatcher* output)
{
    VstOperator* op = output ? output->getOperator() : nullptr;
    return op && op->isTypeOf("VstOpFreezePlayer") ? static_cast<VstOpFreezePlayer*>(op) : nullptr;
}

void VstProcessSynth::setFreezePlayer(int32_t index, VstOpFreezePlayer* player)
{
    // The output's operator changes and with it what the unit depends on: not while it runs.
    VstScopedRootStop change(getRoot(), VstScopedRootStop::Wait::kUntilLeft);
    VstOpOutputPatcher* output = outputPatchers_[size_t(index)];
    if (freezePlayers_.size() < outputPatchers_.size())
        freezePlayers_.resize(outputPatchers_.size(), nullptr);
    VstOpFreezePlayer* previous = freezePlayers_[size_t(index)];
    if (player) {
        player->addRef();
        player->startStreaming();
    }
    freezePlayers_[size_t(index)] = player;
    frozen_ = std::any_of(freezePlayers_.begin(), freezePlayers_.end(), [](VstOpFreezePlayer* p) { return p != nullptr; });
    if (output->getDestination()) {
        output->setOperator(player, false, true);
        prepareBuffers();
    }
    if (previous) {
        if (previous != player)
            VstOpFreezePlayer::stopStreaming(previous);
        previous->release();
    }
    requestReplan();
}

// ---------------------------------------------------------------------------------------------
// Queries of the unit

VstProcessUnit* VstProcessSynth::getTarget(int32_t index)
{
    if (index < 0 || index >= countTargets())
        return nullptr;
    VstOpBus* destination = connectedOutputs_[size_t(index)]->getDestination();
    return destination ? destination->getOwnerUnit() : nullptr;
}

bool VstProcessSynth::hasExternalEffect()
{
    return instrument_ && instrument_->isEnabled() && instrument_->isExternalEffect();
}

bool VstProcessSynth::prepareSlotBuffers(ABufferPool* pool)
{
    if (instrument_)
        instrument_->prepareBuffers(pool);
    for (VstOpOutputPatcher* output : connectedOutputs_) {
        if (VstOperator* previous = output->getPrevious())
            previous->prepareBuffers(pool);
        output->prepareBuffers(pool);
    }
    return true;
}

bool VstProcessSynth::syncSlots()
{
    return areRingsDrained(connectedOutputs_);
}

bool VstProcessSynth::isInSync()
{
    return areRingsInSync(connectedOutputs_);
}

// ---------------------------------------------------------------------------------------------
// Block processing

bool VstProcessSynth::process()
{
    if (!beginBlock())
        return false;
    if (!syncSlots())
        setCurrentSlot((currentSlot_ + 1) & (slotCount_ - 1));
    const bool enabled = instrument_ && instrument_->isEnabled();
    if (enabled)
        instrument_->process();
    else if (!frozen_)
        return true;
    // Frozen outputs keep playing their files while the instrument is off.
    for (VstOpOutputPatcher* output : connectedOutputs_)
        output->process();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Latency

int32_t VstProcessSynth::getLatencySamples()
{
    return instrument_ && instrument_->isEnabled() ? boundLatency(instrument_->getLatencySamples()) : 0;
}

void VstProcessSynth::computeLatency(int32_t& value, VstOpOutputPatcher* output)
{
    value = addLatencies(getLatencySamples(), output ? output->getLatencySamples() : 0);
}

void VstProcessSynth::beginLatencyPass(VstLatencyPassContext& context, VstOpOutputPatcher* output)
{
    // A frozen output's patcher does not delay, and the instrument is not on its path: its
    // player reads as far ahead as the destination's blocks stand and the patcher lags (the
    // offset asked at most), so that its file meets the destination where the other sources,
    // started further ahead and delayed, do. The instrument's outputs meet the largest offset
    // their destinations asked for, once all have asked.
    if (VstOpFreezePlayer* player = frozen_ ? freezePlayerOf(output) : nullptr) {
        const int32_t ahead = addLatencies(output->getLatencySamples(), output->getDestinationDelay());
        VstLatencyPassContext own{std::min(context.startOffset, ahead)};
        player->compensateDelay(own);
        propagateOffsets();
        return;
    }
    const auto fedByInstrument = [this](VstOpOutputPatcher* patcher) { return !frozen_ || !freezePlayerOf(patcher); };
    requestCount_ += 1;
    startOffset_ = std::max(startOffset_, context.startOffset);
    if (requestCount_ < std::count_if(connectedOutputs_.begin(), connectedOutputs_.end(), fedByInstrument))
        return;
    for (VstOpOutputPatcher* patcher : connectedOutputs_)
        if (fedByInstrument(patcher))
            patcher->setCompensatingDelay(startOffset_);
    propagateOffsets();
}

void VstProcessSynth::propagateOffsets()
{
    int32_t offset = startOffset_;
    int32_t latency = 0;
    if (instrument_) {
        instrument_->setTimeOffset(offset);
        latency = instrument_->getLatencySamples();
        offset = addLatencies(offset, latency);
    }
    for (VstOpOutputPatcher* patcher : connectedOutputs_) {
        // A frozen output plays its file as early as its player's delay asks.
        VstOpFreezePlayer* player = frozen_ ? freezePlayerOf(patcher) : nullptr;
        patcher->setTimeOffset(player ? player->getDelayValue() : offset);
        // A freeze export bus files each block at the project sample it holds: the instrument
        // starts startOffset ahead and has delayed it by its latency since.
        VstOperator* exporter = player ? nullptr : patcher->getOperator();
        if (exporter && exporter->isTypeOf("VstOpFreezeExporter"))
            exporter->setTimeOffset(std::max(startOffset_ - std::max(latency, 0), 0));
    }
}

void VstProcessSynth::getUnitLatency(int32_t& value, VstOpOutputPatcher* output)
{
    if (frozen_) {
        VstOpFreezePlayer* player = freezePlayerOf(output);
        value = player ? player->getInputLatency() : 0;
        return;
    }
    if (inputLatency_ == kLatencyUnknown)
        inputLatency_ = startOffset_;
    value = inputLatency_;
}

void VstProcessSynth::endLatencyPass()
{
    if (instrument_)
        instrument_->setTimeOffset(0);
    for (VstOpOutputPatcher* patcher : connectedOutputs_) {
        patcher->setTimeOffset(0);
        if (VstOpFreezePlayer* player = frozen_ ? freezePlayerOf(patcher) : nullptr)
            player->resetDelayCompensation();
        patcher->resetDelayCompensation();
    }
    startOffset_ = 0;
    requestCount_ = 0;
    inputLatency_ = kLatencyUnknown;
}

// ---------------------------------------------------------------------------------------------
// Notifications of the instrument slot

void VstProcessSynth::releaseAfterChange()
{
    // Without a hold the unit runs on: its buffers are not touched under it.
    if (isHeldForChange()) {
        prepareBuffers();
        resumeAfterChange();
    }
    const int32_t latency = getLatencySamples();
    if (latency != latencySamples_) {
        latencySamples_ = latency;
        requestReplan();
    }
}

void VstProcessSynth::fadeTargetsForChange()
{
    // Every fade starts before the first wait: the channels fade together, and the wait is the
    // slowest fade's rather than the sum of them.
    const size_t started = fadedTargets_.size();
    for (int32_t i = 0; i < countTargets(); ++i) {
        VstProcessUnit* target = getTarget(i);
        if (!target || !target->isTypeOf("VstProcessChannel"))
            continue;
        auto* channel = static_cast<VstProcessChannel*>(target);
        if (std::find(fadedTargets_.begin(), fadedTargets_.end(), channel) != fadedTargets_.end() ||
            !channel->startFadeOutForSourceChange())
            continue;
        channel->addRef();
        fadedTargets_.push_back(channel);
    }
    for (size_t i = started; i < fadedTargets_.size(); ++i)
        fadedTargets_[i]->waitForFadeOutForChange();
}

void VstProcessSynth::endTargetFades()
{
    for (VstProcessChannel* channel : fadedTargets_)
        channel->startEndAfterPassage();
    for (VstProcessChannel* channel : fadedTargets_) {
        channel->finishEndAfterPassage();
        channel->release();
    }
    fadedTargets_.clear();
}

void VstProcessSynth::suspendFadedForChange()
{
    fadeTargetsForChange();
    if (!suspendForChange())
        endTargetFades();
}

void VstProcessSynth::releaseAfterBusChange()
{
    // The instrument's outputs were made again, and may have been added, removed or given other
    // speakers: the pairs follow them and the connected ones are linked to them again, under one
    // stop of the root that the unit resumes in with its new order. Resumed first, it would run
    // blocks in the old order and on links to the old buffers. A unit the change could not hold
    // runs on: it is relinked under the root's stop, whatever changed.
    if (isHeldForChange() && pairsMatchInstrument()) {
        // The same outputs with the same speakers: the connected pairs read the outputs made
        // again while the unit is still held, keep their rings and their places in their busses,
        // and the root runs on unless the latency changed.
        for (int32_t i = 0; i < countOutputs(); ++i) {
            if (!getOutputDestination(i))
                continue;
            routeSource(i);
            sourcePatchers_[size_t(i)]->rebuild();
            outputPatchers_[size_t(i)]->rebuild();
        }
        releaseAfterChange();
        return;
    }
    VstScopedRootStop change(getRoot(), VstScopedRootStop::Wait::kUntilLeft);
    matchInstrumentOutputs();
    prepareBuffers();
    resumeAfterChange();
    latencySamples_ = getLatencySamples();
    requestReplan();
}

void VstProcessSynth::matchInstrumentOutputs()
{
    const int32_t count = instrument_ ? instrument_->countOutputBusses() : 0;
    while (countOutputs() > count) {
        const int32_t last = countOutputs() - 1;
        if (getFreezePlayer(last))
            setFreezePlayer(last, nullptr);
        if (getOutputDestination(last))
            linkOutput(last, nullptr);
        sourcePatchers_.back()->release();
        outputPatchers_.back()->release();
        sourcePatchers_.pop_back();
        outputPatchers_.pop_back();
    }
    if (freezePlayers_.size() > outputPatchers_.size())
        freezePlayers_.resize(outputPatchers_.size());
    while (countOutputs() < count) {
        sourcePatchers_.push_back(new VstOpPatcher("synth output source patcher"));
        outputPatchers_.push_back(new VstOpOutputPatcher("synth output patcher"));
    }
    for (int32_t i = 0; i < count; ++i) {
        if (VstOpBus* destination = getOutputDestination(i))
            linkOutput(i, destination);
    }
}

void VstProcessSynth::onChanged(CmObject* changedObject, int32_t message)
{
    switch (message) {
    case APluginSlot::kMsgPluginRemoving:
        suspendForChange();
        break;
    case APluginSlot::kMsgBusesChanging:
        // The instrument's outputs go silent for the hold: heard through the channels they feed
        // as a dip rather than a cut.
        suspendFadedForChange();
        break;
    case APluginSlot::kMsgOnChanging:
        // The slot announces before it switches: it goes to the opposite of its state. The
        // channels fed fade out before the hold, and so to the silence of an instrument switched
        // off, and in after it.
        if (instrument_ && changedObject && changedObject->isTypeOf("APluginSlot") &&
            instrument_->isEnabled() != !static_cast<APluginSlot*>(changedObject)->isOn())
            suspendFadedForChange();
        break;
    case APluginSlot::kMsgOnChanged:
        releaseAfterChange();
        endTargetFades();
        break;
    case APluginSlot::kMsgBusesChanged:
        releaseAfterBusChange();
        // Once the unit runs again, after the root's restart when the outputs changed.
        endTargetFades();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// VstProcessRewire

VstProcessRewire::VstProcessRewire(const char* name, VstOperator* rewireOperator)
    : VstProcessSynth(name, rewireOperator)
{
    setEnabled(false);
}

void VstProcessRewire::collectProcessOrder(std::vector<VstProcessUnit*>& list, std::vector<VstProcessUnit*>& secondary)
{
    VstProcessRoot* root = getRoot();
    if (!root)
        return;
    if (!root->isMultiprocessing()) {
        VstProcessSynth::collectProcessOrder(list, secondary);
        return;
    }
    if (!enabled_ || std::find(list.begin(), list.end(), this) != list.end())
        return;
    const int32_t participants = root->getThreadCount();
    VstMpBarrierProcess* barrier = root->createBarrier(participants);
    list.insert(list.end(), static_cast<size_t>(participants), barrier);
    list.push_back(this);
}

} // namespace vorn
