// VstOpChannelSplitter and its variants: sends with their patchers, link tables, ramps and
// tails, the ramped volume and the peak meters.
#include "vstprocessor/vstopchannelsplitter.h"

#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopoutputpatcher.h"
#include "vstprocessor/vstoppatcher.h"

#include "audio/primitives/optaudioprimitives.h"
#include "audio/primitives/optchannelsplitter.h"
#include "base/classfactory.h"

#include <algorithm>

namespace vorn {

namespace {

FUnknown* createSplitter()
{
    return new VstOpChannelSplitter();
}

FUnknown* createVolumeSplitter()
{
    return new VstOpChannelVolumeSplitter();
}

FUnknown* createVuSplitter()
{
    return new VstOpChannelVuSplitter();
}

FUnknown* createVuVolumeSplitter()
{
    return new VstOpChannelVuVolumeSplitter();
}

} // namespace

MetaClass VstOpChannelSplitter::metaClass("VstOpChannelSplitter", &createSplitter, nullptr, &VstOperator::metaClass);
MetaClass VstOpChannelVolumeSplitter::metaClass("VstOpChannelVolumeSplitter", &createVolumeSplitter, nullptr,
                                                &VstOpChannelSplitter::metaClass);
MetaClass VstOpChannelVuSplitter::metaClass("VstOpChannelVuSplitter", &createVuSplitter, nullptr,
                                            &VstOpChannelSplitter::metaClass);
MetaClass VstOpChannelVuVolumeSplitter::metaClass("VstOpChannelVuVolumeSplitter", &createVuVolumeSplitter, nullptr,
                                                  &VstOpChannelVuSplitter::metaClass);

VstOpChannelSplitter::VstOpChannelSplitter(const char* name, int32_t sendCount)
    : sendCount_(std::max(sendCount, 0))
{
    setName(name);
    setOutputBusCount(sendCount_ + 1);
    const auto n = static_cast<size_t>(sendCount_);
    sourcePatchers_.assign(n, nullptr);
    outputPatchers_.assign(n, nullptr);
    sendGain_.assign(n, 1.0f);
    sendLevel_.assign(n, 1.0f);
    sendTail_.assign(n, 0);
    sendOn_.assign(n, 0);
    sendRequested_.assign(n, 0);
    sendStopped_.assign(n, 1);
    sendBuffers_.assign(n, nullptr);
    sendStartGains_.assign(n, 1.0f);
    sendSteps_.assign(n, 0.0f);
    sendStart_.assign(n, 0.0f);
    sendStep_.assign(n, 0.0f);
    sendFed_.assign(n, 0);
}

VstOpChannelSplitter::VstOpChannelSplitter(const VstOpChannelSplitter& other)
    : VstOperator(other), inverseBlockFrames_(other.inverseBlockFrames_), sendCount_(other.sendCount_),
      changeCount_(other.changeCount_.load()), appliedCount_(other.appliedCount_), sendGain_(other.sendGain_),
      sendLevel_(other.sendLevel_), sendTail_(other.sendTail_.size(), 0), sendOn_(other.sendOn_.size(), 0),
      sendRequested_(other.sendRequested_.size(), 0), sendStopped_(other.sendStopped_.size(), 1),
      tailBlocks_(other.tailBlocks_), sendBuffers_(other.sendBuffers_.size(), nullptr),
      sendStartGains_(other.sendStartGains_.size(), 1.0f), sendSteps_(other.sendSteps_.size(), 0.0f),
      sendStart_(other.sendStart_.size(), 0.0f), sendStep_(other.sendStep_.size(), 0.0f),
      sendFed_(other.sendFed_.size(), 0), silenceCheckArmed_(other.silenceCheckArmed_)
{
    // The node copy lists the original's patchers: the clone's sends have none.
    children_.clear();
    sourcePatchers_.assign(other.sourcePatchers_.size(), nullptr);
    outputPatchers_.assign(other.outputPatchers_.size(), nullptr);
}

VstOpChannelSplitter::~VstOpChannelSplitter()
{
    for (int32_t s = 0; s < sendCount_; ++s) {
        if (VstOpOutputPatcher* patcher = outputPatchers_[static_cast<size_t>(s)]) {
            patcher->detach();
            removeChild(patcher);
            patcher->changed(kMsgChanged);
            patcher->release();
        }
        if (VstOpPatcher* source = sourcePatchers_[static_cast<size_t>(s)]) {
            removeChild(source);
            source->release();
        }
    }
}

void VstOpChannelSplitter::setBlockSize(int32_t blockFrames, int32_t rampFrames)
{
    inverseBlockFrames_ = blockFrames > 0 ? 1.0 / blockFrames : 0.0;
    VstOperator::setBlockSize(blockFrames, rampFrames);
}

// ---------------------------------------------------------------------------------------------
// Arrangements and link tables

bool VstOpChannelSplitter::setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output)
{
    ASpeakerArrangement united;
    ASpeakerArrangement::uniteOf(input, output, united);
    ASpeakerArrangement* current = getInputArrangement(0);
    if (current && united.hasSameSpeakers(*current) && !channelLinks_.empty())
        return true;
    channelLinks_.clear();
    setInputArrangement(0, &united);
    for (int32_t bus = 0; bus < countOutputBusses(); ++bus)
        setOutputArrangement(bus, &united);
    channelLinks_.resize(static_cast<size_t>(getInputChannels()));
    for (ChannelLink& link : channelLinks_)
        link.linkSends.assign(static_cast<size_t>(sendCount_), 0);
    allocateBuffers();
    selectFirstSlot();
    for (int32_t s = 0; s < sendCount_; ++s) {
        if (VstOpPatcher* source = sourcePatchers_[static_cast<size_t>(s)]) {
            source->setArrangement(&united, false);
            refreshSourcePatcher(s);
        }
    }
    return true;
}

void VstOpChannelSplitter::allocateBuffers()
{
    VstOperator::allocateBuffers();
    if (sendCount_ <= 0)
        return;
    for (ChannelLink& link : channelLinks_) {
        if (link.ring.empty())
            link.ring.assign(static_cast<size_t>(std::max(slotCount_, 1)),
                             std::vector<float*>(static_cast<size_t>(sendCount_), nullptr));
    }
}

void VstOpChannelSplitter::releaseBuffers()
{
    VstOperator::releaseBuffers();
    for (ChannelLink& link : channelLinks_) {
        link.ring.clear();
        link.linkBuffers = nullptr;
        link.linkCount = 0;
    }
}

void VstOpChannelSplitter::selectFirstSlot()
{
    VstOperator::selectFirstSlot();
    for (ChannelLink& link : channelLinks_)
        link.linkBuffers = link.ring.empty() ? nullptr : &link.ring[0];
}

void VstOpChannelSplitter::setCurrentSlot(int32_t slot)
{
    VstOperator::setCurrentSlot(slot);
    for (ChannelLink& link : channelLinks_)
        link.linkBuffers = slot >= 0 && static_cast<size_t>(slot) < link.ring.size() ? &link.ring[static_cast<size_t>(slot)]
                                                                                   : nullptr;
}

bool VstOpChannelSplitter::prepareBuffers(ABufferPool* pool)
{
    VstOperator::prepareBuffers(pool);
    ASpeakerArrangement* arrangement = getInputArrangement(0);
    for (int32_t c = 0; arrangement && c < arrangement->countSpeakers() && static_cast<size_t>(c) < channelLinks_.size();
         ++c) {
        ChannelLink& link = channelLinks_[static_cast<size_t>(c)];
        link.linkCount = 0;
        if (!link.linkBuffers)
            continue;
        const int32_t speaker = arrangement->getSpeakerType(c);
        for (int32_t s = 0; s < sendCount_; ++s) {
            float* const* outputs = getOutputs(s + 1);
            if (!outputs || !askTargetInputActive(s + 1, speaker))
                continue;
            (*link.linkBuffers)[static_cast<size_t>(link.linkCount)] = outputs[c];
            link.linkSends[static_cast<size_t>(link.linkCount)] = s;
            ++link.linkCount;
        }
    }
    for (int32_t s = 0; s < sendCount_; ++s) {
        if (VstOpPatcher* source = sourcePatchers_[static_cast<size_t>(s)])
            source->prepareBuffers(pool);
        if (VstOpOutputPatcher* patcher = outputPatchers_[static_cast<size_t>(s)])
            patcher->prepareBuffers(pool);
    }
    return true;
}

bool VstOpChannelSplitter::checkSilent(int32_t bus)
{
    bool armed = silenceCheckArmed_;
    silenceCheckArmed_ = false;
    return armed;
}

bool VstOpChannelSplitter::isInputActive(int32_t bus, int32_t speaker)
{
    for (int32_t b = 0; b < countOutputBusses(); ++b) {
        if (askTargetInputActive(b, speaker))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Send management

void VstOpChannelSplitter::joinSend(int32_t index, VstOpOutputPatcher* outputPatcher, VstOpBus* target)
{
    VstOpPatcher* source = sourcePatchers_[static_cast<size_t>(index)];
    source->setNext(outputPatcher);
    outputPatcher->setPrevious(source);
    outputPatcher->setDestination(target);
    // Held while installed: the send slot that owns the patcher may release it first.
    VstOpOutputPatcher*& held = outputPatchers_[static_cast<size_t>(index)];
    if (held != outputPatcher) {
        outputPatcher->addRef();
        if (held)
            held->release();
        held = outputPatcher;
    }
    addChild(outputPatcher);
    outputPatcher->rebuild();
    outputPatcher->changed(kMsgChanged);
}

void VstOpChannelSplitter::setSend(int32_t index, VstOpOutputPatcher* outputPatcher, VstOpBus* target)
{
    if (!validSend(index))
        return;
    const auto i = static_cast<size_t>(index);
    if (!target || !outputPatcher) {
        if (VstOpOutputPatcher* patcher = outputPatchers_[i] ? outputPatchers_[i] : outputPatcher) {
            patcher->detach();
            removeChild(patcher);
            patcher->changed(kMsgChanged);
        }
        if (outputPatchers_[i])
            outputPatchers_[i]->release();
        if (VstOpPatcher* source = sourcePatchers_[i]) {
            removeChild(source);
            source->release();
        }
        sourcePatchers_[i] = nullptr;
        outputPatchers_[i] = nullptr;
        refreshSourcePatcher(index);
        sendRequested_[i] = 0;
        sendOn_[i] = 0;
        sendTail_[i] = 0;
        return;
    }
    const bool made = !sourcePatchers_[i];
    if (made) {
        auto* source = new VstOpPatcher("send source patcher");
        addChild(source);
        source->setArrangement(getInputArrangement(0), false);
        sourcePatchers_[i] = source;
    }
    joinSend(index, outputPatcher, target);
    if (made)
        refreshSourcePatcher(index);
}

void VstOpChannelSplitter::moveSend(int32_t index, VstOpChannelSplitter* other)
{
    if (!validSend(index) || !other || !other->validSend(index))
        return;
    const auto i = static_cast<size_t>(index);
    VstOpPatcher* source = sourcePatchers_[i];
    VstOpOutputPatcher* patcher = outputPatchers_[i];
    if (source) {
        removeChild(source);
        other->addChild(source);
        source->setArrangement(other->getInputArrangement(0), false);
    }
    if (patcher) {
        removeChild(patcher);
        other->addChild(patcher);
        patcher->addRef();
    }
    if (other->outputPatchers_[i])
        other->outputPatchers_[i]->release();
    other->sourcePatchers_[i] = source;
    other->outputPatchers_[i] = patcher;
    other->sendGain_[i] = sendGain_[i];
    other->sendLevel_[i] = sendLevel_[i];
    other->refreshSourcePatcher(index);
    if (other->sourcePatchers_[i] && other->sendRequested_[i] != sendRequested_[i]) {
        other->sendRequested_[i] = sendRequested_[i];
        other->changeCount_.fetch_add(1);
    }
    clearSend(index);
}

void VstOpChannelSplitter::clearSend(int32_t index)
{
    if (!validSend(index))
        return;
    const auto i = static_cast<size_t>(index);
    sourcePatchers_[i] = nullptr;
    if (outputPatchers_[i])
        outputPatchers_[i]->release();
    outputPatchers_[i] = nullptr;
    refreshSourcePatcher(index);
    sendRequested_[i] = 0;
    sendOn_[i] = 0;
    sendTail_[i] = 0;
}

void VstOpChannelSplitter::refreshSourcePatcher(int32_t index)
{
    if (validSend(index)) {
        if (VstOpPatcher* source = sourcePatchers_[static_cast<size_t>(index)]) {
            // Rebuilding first: a link's rebuild drops the connections into its input.
            source->rebuild();
            const ASpeakerArrangement& arrangement = source->getArrangement();
            for (int32_t k = 0; k < arrangement.countSpeakers(); ++k) {
                const int32_t speaker = arrangement.getSpeakerType(k);
                source->connectInput(this, index + 1, speaker, 0, speaker);
            }
        }
    }
    hasSourcePatchers_ = std::any_of(sourcePatchers_.begin(), sourcePatchers_.end(), [](VstOpPatcher* p) { return p; });
}

void VstOpChannelSplitter::setSendEnabled(int32_t index, bool on)
{
    if (!validSend(index) || !sourcePatchers_[static_cast<size_t>(index)])
        return;
    const uint8_t value = on ? 1 : 0;
    if (sendRequested_[static_cast<size_t>(index)] == value)
        return;
    sendRequested_[static_cast<size_t>(index)] = value;
    changeCount_.fetch_add(1, std::memory_order_release);
}

bool VstOpChannelSplitter::isLastSendEnabled() const
{
    return sendCount_ > 0 && sourcePatchers_.back() && sendRequested_.back();
}

VstOpBus* VstOpChannelSplitter::getSendBus(int32_t index) const
{
    VstOpOutputPatcher* patcher = getSendPatcher(index);
    return patcher ? patcher->getDestination() : nullptr;
}

VstOpOutputPatcher* VstOpChannelSplitter::getSendPatcher(int32_t index) const
{
    return validSend(index) ? outputPatchers_[static_cast<size_t>(index)] : nullptr;
}

int32_t VstOpChannelSplitter::getSendLatency(int32_t index) const
{
    if (!validSend(index))
        return 0;
    VstOpPatcher* source = sourcePatchers_[static_cast<size_t>(index)];
    VstOpOutputPatcher* patcher = outputPatchers_[static_cast<size_t>(index)];
    return (source ? source->getLatencySamples() : 0) + (patcher ? patcher->getLatencySamples() : 0);
}

int32_t VstOpChannelSplitter::getSendOutputLatency(int32_t index) const
{
    VstOpOutputPatcher* patcher = getSendPatcher(index);
    return patcher ? patcher->getOutputDelay() : 0;
}

void VstOpChannelSplitter::setSendLevel(int32_t index, float level)
{
    if (validSend(index))
        sendLevel_[static_cast<size_t>(index)] = level;
}

int32_t VstOpChannelSplitter::getSendTail(int32_t index) const
{
    return validSend(index) ? sendTail_[static_cast<size_t>(index)] : 0;
}

float VstOpChannelSplitter::getSendGain(int32_t index) const
{
    return validSend(index) ? sendGain_[static_cast<size_t>(index)] : 0.0f;
}

bool VstOpChannelSplitter::isSendStopped(int32_t index) const
{
    return !validSend(index) || sendStopped_[static_cast<size_t>(index)] != 0;
}

// ---------------------------------------------------------------------------------------------
// Start, stop, tails

void VstOpChannelSplitter::updateTailLength()
{
    tailBlocks_ = 2;
    int32_t longest = 0;
    for (VstOpOutputPatcher* patcher : outputPatchers_) {
        if (patcher)
            longest = std::max(longest, patcher->getOutputDelay());
    }
    if (sendCount_ > 0 && longest > 0)
        tailBlocks_ += static_cast<int32_t>(longest * inverseBlockFrames_ + 1.0);
}

void VstOpChannelSplitter::start()
{
    if (!isEnabled())
        return;
    sendGain_ = sendLevel_;
    updateTailLength();
}

void VstOpChannelSplitter::stop()
{
    if (!isEnabled())
        return;
    for (int32_t s = 0; s < sendCount_; ++s) {
        VstOpOutputPatcher* patcher = outputPatchers_[static_cast<size_t>(s)];
        if (patcher && !sendStopped_[static_cast<size_t>(s)])
            patcher->stop();
        sendStopped_[static_cast<size_t>(s)] = 1;
    }
}

bool VstOpChannelSplitter::beginSends()
{
    const int32_t count = changeCount_.load(std::memory_order_acquire);
    // Every other write of the requested states writes the applied ones with them: only a
    // counted change needs the copy, not each block a tail runs.
    if (count != appliedCount_) {
        sendOn_ = sendRequested_;
        appliedCount_ = count;
        touching_ = true;
    } else {
        touching_ = anyTail_;
    }
    return touching_;
}

void VstOpChannelSplitter::prepareSendGains(bool runningOnly, bool toSilence)
{
    const auto r = static_cast<float>(rampInverse_);
    bool every = true;
    for (int32_t s = 0; s < sendCount_; ++s) {
        const auto i = static_cast<size_t>(s);
        float start = 0.0f;
        float step = 0.0f;
        bool fed = true;
        if (sendTail_[i] >= 1) {
            start = sendGain_[i];
            step = sendOn_[i] && !toSilence ? (sendLevel_[i] - sendGain_[i]) * r : -sendGain_[i] * r;
        } else if (sendOn_[i] && !runningOnly) {
            step = sendLevel_[i] * r;
        } else {
            fed = false;
        }
        sendStart_[i] = start;
        sendStep_[i] = step;
        sendFed_[i] = fed ? 1 : 0;
        every = every && fed;
    }
    everySendFed_ = every;
}

VstOpChannelSplitter::SendList VstOpChannelSplitter::sendListOf(int32_t c)
{
    if (static_cast<size_t>(c) >= channelLinks_.size())
        return {};
    const ChannelLink& link = channelLinks_[static_cast<size_t>(c)];
    if (!link.linkBuffers)
        return {};
    // Links are made in send order, one per send at most: as many links as sends means link k
    // feeds send k, so the link table and the per-send gains are the list as they stand.
    if (everySendFed_ && link.linkCount == sendCount_)
        return {link.linkBuffers->data(), sendStart_.data(), sendStep_.data(), link.linkCount};
    int32_t count = 0;
    for (int32_t k = 0; k < link.linkCount; ++k) {
        const auto s = static_cast<size_t>(link.linkSends[static_cast<size_t>(k)]);
        if (!sendFed_[s])
            continue;
        sendBuffers_[static_cast<size_t>(count)] = (*link.linkBuffers)[static_cast<size_t>(k)];
        sendStartGains_[static_cast<size_t>(count)] = sendStart_[s];
        sendSteps_[static_cast<size_t>(count)] = sendStep_[s];
        ++count;
    }
    return {sendBuffers_.data(), sendStartGains_.data(), sendSteps_.data(), count};
}

void VstOpChannelSplitter::runSendTails()
{
    bool any = false;
    for (int32_t s = 0; s < sendCount_; ++s) {
        const auto i = static_cast<size_t>(s);
        if (sendTail_[i] <= 0)
            continue;
        VstOpOutputPatcher* patcher = outputPatchers_[i];
        if (patcher && sendStopped_[i]) {
            patcher->start();
            sendStopped_[i] = 0;
        }
        if (patcher)
            patcher->process();
        if (--sendTail_[i] == 0) {
            if (patcher)
                patcher->stop();
            sendStopped_[i] = 1;
        }
        any = any || sendTail_[i] > 0;
    }
    anyTail_ = any;
}

void VstOpChannelSplitter::finishSends()
{
    for (int32_t s = 0; s < sendCount_; ++s) {
        const auto i = static_cast<size_t>(s);
        if (sendOn_[i]) {
            sendTail_[i] = tailBlocks_;
            sendGain_[i] = sendLevel_[i];
        } else {
            sendGain_[i] = 0.0f;
        }
    }
    runSendTails();
}

void VstOpChannelSplitter::silenceChannel(int32_t c, const SendList& list)
{
    float* const* inputs = getInputs(0);
    float* const* outputs = getOutputs(0);
    const uint8_t* outActive = getOutputActivity(0);
    if (outputs && outActive && outActive[c] && (!inputs || outputs[c] != inputs[c]))
        gOptAudioprimitives->fill(blockFrames_, outputs[c], 0.0f);
    for (int32_t k = 0; k < list.count; ++k)
        gOptAudioprimitives->fill(blockFrames_, list.buffers[k], 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Volume

void VstOpChannelVolumeSplitter::resume()
{
    VstOpChannelSplitter::resume();
    currentVolume_ = targetVolume;
}

void VstOpChannelVolumeSplitter::start()
{
    if (!isEnabled())
        return;
    VstOpChannelSplitter::start();
    currentVolume_ = targetVolume;
    if (muteRamp) {
        currentVolume_ = 0.0f;
        if (fadeSendsOnMute)
            std::fill(sendGain_.begin(), sendGain_.end(), 0.0f);
    }
}

bool VstOpChannelVolumeSplitter::process()
{
    float* const* inputs = getInputs(0);
    float* const* outputs = getOutputs(0);
    const uint8_t* inActive = getInputActivity(0);
    const uint8_t* outActive = getOutputActivity(0);
    if (!inputs || !outputs || !inActive || !outActive)
        return true;
    const bool touches = beginSends();
    const bool fadeSends = muteRamp && fadeSendsOnMute;
    const float target = muteRamp ? 0.0f : targetVolume;
    const auto r = static_cast<float>(rampInverse_);
    const bool lists = touches || fadeSends;
    if (lists)
        prepareSendGains(fadeSends, fadeSends);
    for (int32_t c = 0; c < getInputChannels(); ++c) {
        const SendList list = lists ? sendListOf(c) : SendList();
        if (!inActive[c]) {
            silenceChannel(c, list);
            continue;
        }
        if (outActive[c] || list.count > 0)
            gOptChannelSplitter->splitWithGain(blockFrames_, rampFrames_, inputs[c], outputs[c], list.buffers,
                                               list.startGains, list.steps, list.count, currentVolume_,
                                               (target - currentVolume_) * r);
    }
    currentVolume_ = target;
    if (fadeSends) {
        runSendTails();
        for (int32_t s = 0; s < sendCount_; ++s) {
            if (sendOn_[static_cast<size_t>(s)])
                sendTail_[static_cast<size_t>(s)] = tailBlocks_;
        }
        std::fill(sendGain_.begin(), sendGain_.end(), 0.0f);
        anyTail_ = std::any_of(sendTail_.begin(), sendTail_.end(), [](int32_t tail) { return tail > 0; });
    } else if (touches) {
        finishSends();
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Meter

VstOpChannelVuSplitter::VstOpChannelVuSplitter(const VstOpChannelVuSplitter& other)
    : VstOpChannelSplitter(other), metering_(other.isMetering())
{
}

bool VstOpChannelVuSplitter::setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output)
{
    const int32_t old = getInputChannels();
    const bool hadLinks = !channelLinks_.empty();
    VstOpChannelSplitter::setArrangements(input, output);
    if (!hadLinks || old != getInputChannels())
        peakCells_.clear();
    return true;
}

void VstOpChannelVuSplitter::setMetering(bool on)
{
    peakCells_.clear();
    metering_.store(on, std::memory_order_relaxed);
}

void VstOpChannelVuSplitter::splitMetered(int32_t c, float* input, float* output, const SendList& list)
{
    float peak = 0.0f;
    gOptChannelSplitter->splitWithPeak(blockFrames_, rampFrames_, input, output, list.buffers, list.startGains,
                                       list.steps, list.count, peak);
    peakCells_.raise(c, peak);
}

bool VstOpChannelVuSplitter::process()
{
    float* const* inputs = getInputs(0);
    float* const* outputs = getOutputs(0);
    const uint8_t* inActive = getInputActivity(0);
    const uint8_t* outActive = getOutputActivity(0);
    if (!inputs || !outputs || !inActive || !outActive)
        return true;
    const bool touches = beginSends();
    if (touches)
        prepareSendGains();
    const bool metering = isMetering();
    for (int32_t c = 0; c < getInputChannels(); ++c) {
        const SendList list = touches ? sendListOf(c) : SendList();
        if (!inActive[c]) {
            silenceChannel(c, list);
            continue;
        }
        if (metering) {
            splitMetered(c, inputs[c], outputs[c], list);
        } else if (list.count > 0) {
            if (outputs[c] == inputs[c])
                gOptChannelSplitter->split(blockFrames_, rampFrames_, inputs[c], list.buffers, list.startGains,
                                           list.steps, list.count);
            else
                gOptChannelSplitter->splitWithGain(blockFrames_, rampFrames_, inputs[c], outputs[c], list.buffers,
                                                   list.startGains, list.steps, list.count, 1.0f, 0.0f);
        } else if (outActive[c] && outputs[c] != inputs[c]) {
            gOptAudioprimitives->copy(blockFrames_, inputs[c], outputs[c]);
        }
    }
    if (touches)
        finishSends();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Meter and volume

void VstOpChannelVuVolumeSplitter::resume()
{
    VstOpChannelVuSplitter::resume();
    currentVolume_ = targetVolume;
}

void VstOpChannelVuVolumeSplitter::start()
{
    if (!isEnabled())
        return;
    VstOpChannelVuSplitter::start();
    currentVolume_ = targetVolume;
}

bool VstOpChannelVuVolumeSplitter::process()
{
    float* const* inputs = getInputs(0);
    float* const* outputs = getOutputs(0);
    const uint8_t* inActive = getInputActivity(0);
    const uint8_t* outActive = getOutputActivity(0);
    if (!inputs || !outputs || !inActive || !outActive)
        return true;
    const bool touches = beginSends();
    const bool ramps = targetVolume != 1.0f || currentVolume_ != 1.0f;
    const float step = (targetVolume - currentVolume_) * static_cast<float>(rampInverse_);
    if (touches)
        prepareSendGains();
    const bool metering = isMetering();
    for (int32_t c = 0; c < getInputChannels(); ++c) {
        const SendList list = touches ? sendListOf(c) : SendList();
        if (!inActive[c]) {
            silenceChannel(c, list);
            continue;
        }
        if (metering)
            splitMetered(c, inputs[c], inputs[c], SendList());
        if (ramps || list.count > 0 || (outActive[c] && outputs[c] != inputs[c]))
            gOptChannelSplitter->splitWithGain(blockFrames_, rampFrames_, inputs[c], outputs[c], list.buffers,
                                               list.startGains, list.steps, list.count, currentVolume_, step);
    }
    currentVolume_ = targetVolume;
    if (touches)
        finishSends();
    return true;
}

} // namespace vorn
