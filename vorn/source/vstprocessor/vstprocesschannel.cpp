// VstProcessChannel: the chain of a mixer channel, its block processing and its latency pass.
#include "vstprocessor/vstprocesschannel.h"

#include "vstmixer/vstchannel.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstopoutputpatcher.h"
#include "vstprocessor/vstoprecorder.h"
#include "vstprocessor/vstoptrack.h"
#include "vstprocessor/vstopvelkorbus.h"
#include "vstprocessor/vstprocessroot.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/classfactory.h"
#include "base/onetimeprocedure.h"
#include "collect/utranslatedstring.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/values/uvalue.h"

#include <algorithm>

namespace vorn {

namespace {

FUnknown* createProcessChannel()
{
    return new VstProcessChannel();
}

template <class T>
void releaseOperator(T*& op)
{
    if (op) {
        op->release();
        op = nullptr;
    }
}

const UTranslatedString kVstFolder("VST");
const UTranslatedString kPluginsFolder("Plug-ins");
const UTranslatedString kSilenceFlagsTitle("Activate Silence Flags");

void silenceFlagsChanged(UValue* value, int32_t reason)
{
    if (!value)
        return;
    if (reason == GPreferenceValue::kShowSetting)
        value->setInt(VstProcessChannel::areSilenceFlagsActive() ? 1 : 0);
    else
        VstProcessChannel::setSilenceFlagsActive(value->getInt() != 0);
}

bool startChannel()
{
    if (GPreferenceManager* preferences = GPreferenceManager::global())
        addChannelPreferences(*preferences);
    return true;
}

OneTimeProcedure gStart(true, &startChannel, "VstProcessChannel", 50);

} // namespace

bool addChannelPreferences(GPreferenceManager& manager)
{
    const char16_t* path[] = {kVstFolder.text(), kPluginsFolder.text(), nullptr};
    auto* preference =
        new GPreferenceValue(GPreferenceValue::kCheckBox, kSilenceFlagsTitle.text(), &silenceFlagsChanged, 0, nullptr);
    preference->bind("VST", "ActivateSilenceFlags");
    return manager.addPreference(preference, path, nullptr, false);
}

MetaClass VstProcessChannel::metaClass("VstProcessChannel", &createProcessChannel, nullptr, &VstProcessUnit::metaClass);

std::atomic<bool> VstProcessChannel::silenceFlagsActive_{true};

void VstProcessChannel::setSilenceFlagsActive(bool on)
{
    silenceFlagsActive_.store(on, std::memory_order_relaxed);
}

bool VstProcessChannel::areSilenceFlagsActive()
{
    return silenceFlagsActive_.load(std::memory_order_relaxed);
}

VstProcessChannel::VstProcessChannel() = default;

VstProcessChannel::VstProcessChannel(VSTChannel* mixerChannel, int32_t sendCount, VstOperator* panner,
                                     int32_t outputCount)
    : mixerChannel_(mixerChannel)
{
    if (mixerChannel)
        setName(mixerChannel->getName());
    const int32_t sends = std::max(sendCount, 0);
    const int32_t outputs = std::max(outputCount, 0);

    inputSplitter_ = new VstOpChannelVuVolumeSplitter("input splitter", 0);
    addChild(inputSplitter_);
    inputSplitterPatcher_ = new VstOpPatcher("input splitter patcher");
    addChild(inputSplitterPatcher_);
    preSplitter_ = new VstOpChannelVolumeSplitter("pre splitter", sends);
    preSplitterPatcher_ = new VstOpPatcher("pre splitter patcher");
    addChild(preSplitterPatcher_);
    postSplitter_ = new VstOpChannelVuSplitter("post splitter", sends);
    postSplitterPatcher_ = new VstOpPatcher("post splitter patcher");
    addChild(postSplitterPatcher_);
    outputSplitter_ = new VstOpChannelVuSplitter("output splitter", outputs);
    mainOutputPatcher_ = new VstOpOutputSplitterPatcher("main output patcher");
    addChild(mainOutputPatcher_);

    inputSplitterPatcher_->setNext(preSplitterPatcher_);
    preSplitterPatcher_->setPrevious(inputSplitterPatcher_);
    preSplitterPatcher_->setNext(postSplitterPatcher_);
    postSplitterPatcher_->setPrevious(preSplitterPatcher_);
    postSplitterPatcher_->setNext(mainOutputPatcher_);
    mainOutputPatcher_->setPrevious(postSplitterPatcher_);
    preSplitterPatcher_->setOperator(preSplitter_, false, true);
    postSplitterPatcher_->setOperator(postSplitter_, false, true);
    mainOutputPatcher_->attachSplitter(outputSplitter_);
    if (panner)
        mainOutputPatcher_->setOperator(panner, false, true);

    setMeterPosition(kMeterOutput);
    inputLatency_ = kLatencyUnknown;
    setEnabled(true);
}

VstProcessChannel::~VstProcessChannel()
{
    removeAllChildren();
    for (VstOpPatcher* link : {inputSplitterPatcher_, preSplitterPatcher_, postSplitterPatcher_,
                               static_cast<VstOpPatcher*>(mainOutputPatcher_)}) {
        if (link) {
            link->detach();
            link->release();
        }
    }
    releaseOperator(inputSplitter_);
    releaseOperator(preSplitter_);
    releaseOperator(postSplitter_);
    releaseOperator(outputSplitter_);
    if (VstProcessRoot* root = getRoot())
        root->requestRebuild();
}

VstOperator* VstProcessChannel::firstLinkAfterInput() const
{
    return inputSplitterPatcher_ ? inputSplitterPatcher_->getNext() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Structure

void VstProcessChannel::setSource(VstOpBus* source)
{
    if (!inputSplitter_)
        return;
    if (source_)
        removeChild(source_);
    source_ = source;
    if (source_) {
        addChild(source_);
        ASpeakerArrangement* arrangement = source_->getOutputArrangement(0);
        ASpeakerArrangement empty;
        ASpeakerArrangement* used = arrangement ? arrangement : &empty;
        inputSplitter_->setArrangements(used, used);
        inputSplitterPatcher_->setArrangement(used, true);
        for (int32_t i = 0; i < used->countSpeakers(); ++i) {
            const int32_t speaker = used->getSpeakerType(i);
            if (VstOpPatcher::RouteList* routes = inputSplitterPatcher_->getInputRoutes(speaker))
                routes->clear();
            inputSplitterPatcher_->addInputRoute(speaker, inputSplitter_, 0, speaker);
            inputSplitter_->connectInput(source_, 0, speaker, 0, speaker);
        }
    } else {
        ASpeakerArrangement empty;
        inputSplitter_->setArrangements(&empty, &empty);
        inputSplitterPatcher_->setArrangement(&empty, true);
    }
    inputSplitterPatcher_->rebuild();
    prepareBuffers();
    if (VstProcessRoot* root = getRoot())
        root->requestRebuild();
}

void VstProcessChannel::setOutputBus(VstOpBus* bus)
{
    if (!mainOutputPatcher_)
        return;
    mainOutputPatcher_->setDestination(bus);
    mainOutputPatcher_->rebuild();
    mainOutputPatcher_->changed(kMsgChanged);
    rebuildConnectedOutputs();
    prepareBuffers();
    if (VstProcessRoot* root = getRoot())
        root->requestRebuild();
}

VstOpBus* VstProcessChannel::getOutputBus() const
{
    return mainOutputPatcher_ ? mainOutputPatcher_->getDestination() : nullptr;
}

void VstProcessChannel::rebuildConnectedOutputs()
{
    std::vector<VstOpOutputPatcher*> list;
    auto add = [&list](VstOpOutputPatcher* patcher) {
        if (patcher && patcher->getDestination())
            list.push_back(patcher);
    };
    add(mainOutputPatcher_);
    if (preSplitter_ && postSplitter_) {
        for (int32_t i = 0; i < preSplitter_->getSendCount(); ++i) {
            add(preSplitter_->getSendPatcher(i));
            add(postSplitter_->getSendPatcher(i));
        }
    }
    if (outputSplitter_) {
        for (int32_t i = 0; i < outputSplitter_->getSendCount(); ++i)
            add(outputSplitter_->getSendPatcher(i));
    }
    connectedOutputs_.swap(list);
}

void VstProcessChannel::setMeterPosition(int32_t position)
{
    if (position < kMeterOff || position > kMeterOutput || !inputSplitter_)
        return;
    meterPosition_ = position;
    inputSplitter_->setMetering(position == kMeterInput);
    postSplitter_->setMetering(position == kMeterPostFader);
    outputSplitter_->setMetering(position == kMeterOutput);
}

double VstProcessChannel::getMeterTimeOffset() const
{
    switch (meterPosition_) {
    case kMeterInput:
        return inputSplitter_ ? inputSplitter_->getTimeOffset() : 0.0;
    case kMeterPostFader:
        return postSplitter_ ? postSplitter_->getTimeOffset() : 0.0;
    case kMeterOutput:
        return outputSplitter_ ? outputSplitter_->getTimeOffset() : 0.0;
    default:
        return 0.0;
    }
}

VstOpVelkorOutputBus* VstProcessChannel::getDeviceOutput() const
{
    VstOpBus* bus = getOutputBus();
    return bus && bus->isTypeOf("VstOpVelkorOutputBus") ? static_cast<VstOpVelkorOutputBus*>(bus) : nullptr;
}

void VstProcessChannel::setClickEnabled(int32_t enabled)
{
    if (VstOpVelkorOutputBus* bus = getDeviceOutput())
        bus->setClickEnabled(enabled != 0);
}

void VstProcessChannel::setClickGains(float left, float right)
{
    if (VstOpVelkorOutputBus* bus = getDeviceOutput())
        bus->setClickGains(left, right);
}

void VstProcessChannel::setVolume(float volume)
{
    if (preSplitter_)
        preSplitter_->targetVolume = volume;
}

// ---------------------------------------------------------------------------------------------
// Queries of the unit

int32_t VstProcessChannel::countSources()
{
    int32_t count = source_ ? source_->countSources() : 0;
    if (source_ && source_->isTypeOf("VstOpTrack"))
        count = std::max(count, static_cast<VstOpTrack*>(source_)->getRecorder() ? 1 : 0);
    for (VstOperator* link = firstLinkAfterInput(); link; link = static_cast<VstOpPatcher*>(link)->getNext()) {
        for (int32_t s = 0; s < link->countSideChains(); ++s)
            if (VstOpBus* bus = link->getSideChain(s))
                count += bus->countSources();
    }
    return count;
}

VstProcessUnit* VstProcessChannel::getSource(int32_t index)
{
    if (index < 0)
        return nullptr;
    auto fromBus = [&index](VstOpBus* bus) -> VstProcessUnit* {
        const int32_t count = bus->countSources();
        if (index < count) {
            VstOperator* op = bus->getSourceAt(index);
            return op ? op->getOwnerUnit() : nullptr;
        }
        index -= count;
        return nullptr;
    };
    if (source_) {
        if (source_->isTypeOf("VstOpTrack")) {
            VstOpRecorder* recorder = static_cast<VstOpTrack*>(source_)->getRecorder();
            if (recorder) {
                if (index == 0)
                    return recorder->getOwnerUnit();
                index -= 1;
            }
        } else if (VstProcessUnit* unit = fromBus(source_)) {
            return unit;
        }
    }
    for (VstOperator* link = firstLinkAfterInput(); link; link = static_cast<VstOpPatcher*>(link)->getNext()) {
        for (int32_t s = 0; s < link->countSideChains(); ++s) {
            if (VstOpBus* bus = link->getSideChain(s))
                if (VstProcessUnit* unit = fromBus(bus))
                    return unit;
        }
    }
    return nullptr;
}

VstProcessUnit* VstProcessChannel::getTarget(int32_t index)
{
    if (index < 0 || index >= countTargets())
        return nullptr;
    VstOpBus* destination = connectedOutputs_[static_cast<size_t>(index)]->getDestination();
    return destination ? destination->getOwnerUnit() : nullptr;
}

bool VstProcessChannel::prepareSlotBuffers(ABufferPool* pool)
{
    if (source_)
        source_->prepareBuffers(pool);
    if (inputSplitter_)
        inputSplitter_->prepareBuffers(pool);
    for (VstOperator* link = inputSplitterPatcher_; link; link = static_cast<VstOpPatcher*>(link)->getNext())
        link->prepareBuffers(pool);
    return true;
}

bool VstProcessChannel::syncSlots()
{
    bool drained = true;
    for (VstOpOutputPatcher* output : connectedOutputs_)
        drained = output->isRingDrained() && drained;
    return drained;
}

bool VstProcessChannel::isInSync()
{
    for (VstOpOutputPatcher* output : connectedOutputs_)
        if (output->getWriteCount() != output->getReadCount())
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Block processing

bool VstProcessChannel::process()
{
    if (!inputSplitter_)
        return false;
    if (stopRequested_.load()) {
        if (busy_.load() && syncSlots())
            busy_.store(false);
        return false;
    }
    busy_.store(true);
    if (!syncSlots())
        setCurrentSlot((currentSlot_ + 1) & (slotCount_ - 1));

    const bool signal = source_ && source_->process() && source_->hasSignalAbove(kSilenceThreshold);
    if (signal) {
        silentBlocks_ = 0;
    } else {
        if (!alwaysProcess_ && silentBlocks_ >= tailBlocks_) {
            if (!sleeping_)
                sleep();
            return false;
        }
        if (source_)
            source_->clearOutputs();
        if (silentBlocks_ < tailBlocks_)
            ++silentBlocks_;
    }
    bool silenceFlags = !signal && areSilenceFlagsActive();
    if (sleeping_)
        wake();
    inputSplitter_->process();
    for (VstOperator* link = firstLinkAfterInput(); link; link = static_cast<VstOpPatcher*>(link)->getNext()) {
        if (!link->isEnabled())
            continue;
        if (silenceFlags)
            link->armSilenceCheck(0);
        link->process();
        silenceFlags = silenceFlags && link->checkSilent(0);
    }
    return true;
}

void VstProcessChannel::start()
{
    if (!stopped_)
        return;
    if (preparePending_)
        prepareBuffers();
    if (enabled_) {
        if (source_)
            source_->start();
        if (sleeping_)
            wake();
        updateTail();
    }
    stopped_ = false;
}

void VstProcessChannel::stop()
{
    if (stopped_)
        return;
    if (enabled_) {
        if (source_)
            source_->stop();
        if (!sleeping_)
            sleep();
    }
    stopped_ = true;
}

void VstProcessChannel::wake()
{
    if (inputSplitter_) {
        inputSplitter_->start();
        for (VstOperator* link = inputSplitterPatcher_; link; link = static_cast<VstOpPatcher*>(link)->getNext())
            link->start();
    }
    sleeping_ = false;
}

void VstProcessChannel::sleep()
{
    if (inputSplitter_) {
        inputSplitter_->stop();
        for (VstOperator* link = inputSplitterPatcher_; link; link = static_cast<VstOpPatcher*>(link)->getNext())
            link->stop();
    }
    sleeping_ = true;
}

void VstProcessChannel::updateTail()
{
    alwaysProcess_ = false;
    tailBlocks_ = 0;
    if (!inputSplitter_)
        return;
    VstOperator* panner = mainOutputPatcher_->getOperator();
    if (panner && panner->isAlwaysProcessWanted())
        alwaysProcess_ = true;
    int32_t tail = 0;
    for (VstOpChannelSplitter* splitter : {static_cast<VstOpChannelSplitter*>(inputSplitter_),
                                           static_cast<VstOpChannelSplitter*>(preSplitter_),
                                           static_cast<VstOpChannelSplitter*>(postSplitter_),
                                           static_cast<VstOpChannelSplitter*>(outputSplitter_)})
        tail = std::max(tail, splitter->getExtraTailBlocks());
    // Whatever sits in the output delay, or is still inside a latent operator of the chain,
    // must come out before the channel may sleep.
    auto blocksFor = [this](int32_t samples) { return samples > 0 && blockFrames_ > 0 ? samples / blockFrames_ + 1 : 0; };
    const int32_t compensation = blocksFor(mainOutputPatcher_->getOutputDelay());
    const int32_t chain = blocksFor(getLatencySamples());
    tailBlocks_ = std::max({tail, compensation, chain});
}

// ---------------------------------------------------------------------------------------------
// Latency

int32_t VstProcessChannel::getLatencySamples()
{
    int32_t value = 0;
    computeLatency(value, nullptr);
    return value;
}

void VstProcessChannel::computeLatency(int32_t& value, VstOpOutputPatcher* output)
{
    value = 0;
    if (latencyIgnored_ || !inputSplitter_)
        return;
    // The host link of a send's output patcher: the walk stops before it and adds the send.
    VstOperator* host = nullptr;
    VstOpChannelSplitter* hostSplitter = nullptr;
    int32_t hostIndex = -1;
    for (int32_t i = 0; output && i < preSplitter_->getSendCount() && !host; ++i) {
        if (preSplitter_->getSendPatcher(i) == output) {
            host = preSplitterPatcher_;
            hostSplitter = preSplitter_;
            hostIndex = i;
        } else if (postSplitter_->getSendPatcher(i) == output) {
            host = postSplitterPatcher_;
            hostSplitter = postSplitter_;
            hostIndex = i;
        }
    }
    value = inputSplitter_->getLatencySamples();
    for (VstOperator* link = firstLinkAfterInput(); link && link != host;
         link = static_cast<VstOpPatcher*>(link)->getNext())
        value += link->getLatencySamples();
    if (hostSplitter) {
        value += hostSplitter->getSendLatency(hostIndex);
        return;
    }
    for (int32_t j = 0; output && j < outputSplitter_->getSendCount(); ++j) {
        if (outputSplitter_->getSendPatcher(j) == output) {
            value += outputSplitter_->getSendLatency(j);
            return;
        }
    }
}

void VstProcessChannel::getUnitLatency(int32_t& value, VstOpOutputPatcher* output)
{
    if (inputLatency_ == kLatencyUnknown) {
        int32_t latency = source_ ? source_->getInputLatency() : 0;
        for (VstOperator* link = firstLinkAfterInput(); link; link = static_cast<VstOpPatcher*>(link)->getNext()) {
            for (int32_t s = 0; s < link->countSideChains(); ++s)
                if (VstOpBus* bus = link->getSideChain(s))
                    latency = std::max(latency, bus->getInputLatency());
        }
        inputLatency_ = std::max(latency, 0);
    }
    value = inputLatency_;
}

void VstProcessChannel::endLatencyPass()
{
    clearOffsets();
    if (source_)
        source_->resetDelayCompensation();
    for (VstOperator* link = firstLinkAfterInput(); link; link = static_cast<VstOpPatcher*>(link)->getNext()) {
        for (int32_t s = 0; s < link->countSideChains(); ++s)
            if (VstOpBus* bus = link->getSideChain(s))
                bus->resetDelayCompensation();
    }
    for (VstOpOutputPatcher* output : connectedOutputs_)
        output->resetDelayCompensation();
    startOffset_ = 0;
    requestCount_ = 0;
    inputLatency_ = kLatencyUnknown;
}

void VstProcessChannel::beginLatencyPass(VstLatencyPassContext& context, VstOpOutputPatcher* output)
{
    if (!source_)
        return;
    requestCount_ += 1;
    startOffset_ = std::max(startOffset_, context.startOffset);
    if (requestCount_ < countTargets())
        return;
    for (VstOpOutputPatcher* patcher : connectedOutputs_)
        patcher->setCompensatingDelay(startOffset_);
    // The inputs must meet the largest offset any destination asked for; a side chain meets
    // what is left of it after the links before its own.
    context.startOffset = startOffset_;
    source_->compensateDelay(context);
    int32_t done = 0;
    for (VstOperator* link = firstLinkAfterInput(); link; link = static_cast<VstOpPatcher*>(link)->getNext()) {
        for (int32_t s = 0; s < link->countSideChains(); ++s) {
            if (VstOpBus* bus = link->getSideChain(s)) {
                context.startOffset = std::max(startOffset_ - done, 0);
                bus->compensateDelay(context);
            }
        }
        done += link->getLatencySamples();
    }
    propagateOffsets();
}

void VstProcessChannel::propagateOffsets()
{
    if (!inputSplitter_)
        return;
    if (latencyIgnored_)
        clearOffsets();
    int32_t offset = startOffset_;
    inputSplitter_->setTimeOffset(offset);
    offset += inputSplitter_->getLatencySamples();
    for (VstOperator* link = inputSplitterPatcher_; link; link = static_cast<VstOpPatcher*>(link)->getNext()) {
        link->setTimeOffset(offset);
        offset += link->getLatencySamples();
    }
}

void VstProcessChannel::clearOffsets()
{
    if (!inputSplitter_)
        return;
    inputSplitter_->setTimeOffset(0);
    for (VstOperator* link = inputSplitterPatcher_; link; link = static_cast<VstOpPatcher*>(link)->getNext())
        link->setTimeOffset(0);
}

} // namespace vorn
