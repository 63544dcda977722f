// VstAudioComponent: bus queries, buffers, set-up, activation and the processing calls of a hosted
// plug-in.
#include "vstaudioplug/vstaudiocomponent.h"

#include "vstprocessor/vstprocessroot.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "storage/fcomponentregistry.h"

#include <algorithm>
#include <cstring>

namespace vorn {

namespace Vst {

namespace {
// A plug-in is asked for its parts by these ids through queryInterface. They have to match the
// plug-in's own ids exactly, or take comes back null and the wrapper goes without that part.
const FUID kComponentId = FUID::fromInts(0xDE0A3F3B, 0x6AED411A, 0xBA837A6A, 0x8C6AAB34);
const FUID kAudioProcessorId = FUID::fromInts(0xB049C2EE, 0x2A944962, 0x84893548, 0xBAEC2F5D);
const FUID kPresentationLatencyId = FUID::fromInts(0x9FD33059, 0xA0B34FCC, 0xB6FB863A, 0x5A9C4523);
const FUID kOfflineProcessorId = FUID::fromInts(0x4D85536F, 0xDEEF4F90, 0xAB452E05, 0x07A8C16B);
} // namespace

const FUID& IOfflineProcessor::iid()
{
    return kOfflineProcessorId;
}

const FUID& IComponent::iid()
{
    return kComponentId;
}

const FUID& IAudioProcessor::iid()
{
    return kAudioProcessorId;
}

const FUID& IAudioPresentationLatency::iid()
{
    return kPresentationLatencyId;
}

} // namespace Vst

namespace {

const FUID kOnDemandFlushId = FUID::fromInts(0xD7296A84, 0x23B1419C, 0xAAD0FAA3, 0x53BB16B7);

// A successful queryInterface hands over a reference, so a non-null result has to be released
// once; the wrapper does that through drop. A null plug-in and a refused interface both give null.
template <class I>
I* take(FUnknown* plugin)
{
    void* obj = nullptr;
    if (!plugin || plugin->queryInterface(I::iid().data(), &obj) != kResultOk)
        return nullptr;
    return static_cast<I*>(obj);
}

// Takes the pointer by reference and leaves it null, so dropping the same member twice releases it
// once.
template <class I>
void drop(I*& held)
{
    if (held)
        held->release();
    held = nullptr;
}

// The type is checked before the downcast. Null or foreign entries give the empty mask rather than
// being skipped, which keeps the later busses at their own index.
Vst::SpeakerArrangement maskOf(CmObject* entry)
{
    if (entry && entry->isTypeOf("ASpeakerArrangement"))
        return static_cast<ASpeakerArrangement*>(entry)->getSpeakerMask();
    return 0;
}

// An arrangement has one bit per speaker, so the set bits are the channel count: mask 0x3 gives 2.
int32_t countBits(uint64_t mask)
{
    return __builtin_popcountll(mask);
}

// A sample count the plug-in answers, held to the largest an int32 holds.
int32_t heldSamples(uint32_t samples)
{
    // The limit is applied while the value is still unsigned. 0xFFFFFFFF becomes 2147483647; cast
    // directly it would be -1, which latency_ uses for "not asked yet".
    return static_cast<int32_t>(std::min<uint32_t>(samples, INT32_MAX));
}

} // namespace

const FUID& VstAudioComponent::onDemandFlushIid()
{
    return kOnDemandFlushId;
}

// The wrapper keeps the interface references it took and not the plugin pointer, so the caller
// still owns its own reference afterwards.
VstAudioComponent::VstAudioComponent(FUnknown* plugin, const char* category)
    : component_(take<Vst::IComponent>(plugin)),
      processor_(take<Vst::IAudioProcessor>(plugin)),
      presentation_(take<Vst::IAudioPresentationLatency>(plugin)),
      offline_(take<Vst::IOfflineProcessor>(plugin)),
      category_(category ? category : "")
{
    // Only the fact that the plug-in answers is kept. The reference gained by asking is given back
    // at once.
    void* flush = nullptr;
    if (plugin && plugin->queryInterface(kOnDemandFlushId.data(), &flush) == kResultOk && flush) {
        onDemandFlush_ = true;
        static_cast<FUnknown*>(flush)->release();
    }
}

VstAudioComponent::~VstAudioComponent()
{
    drop(offline_);
    drop(presentation_);
    drop(processor_);
    drop(component_);
}

VstAudioComponent* VstAudioComponent::createFromRegistry(const FUID& classId)
{
    FComponentRegistry& registry = FComponentRegistry::instance();
    FComponentDescription* description = registry.findByID(classId);
    if (!description)
        return nullptr;
    FUnknown* plugin = registry.createInstanceByID(classId, false);
    if (!plugin)
        return nullptr;
    auto* wrapper = new VstAudioComponent(plugin, description->getSubCategories().text8());
    // The wrapper holds its own references by now, so the one from creation is given back. Kept,
    // it would leave the instance alive after the wrapper is gone.
    plugin->release();
    // Releasing the wrapper's only reference also lets go of whatever other interfaces it had
    // taken.
    if (!wrapper->hasProcessor()) {
        wrapper->release();
        return nullptr;
    }
    return wrapper;
}

int32_t VstAudioComponent::getBusCount(int32_t mediaType, int32_t direction)
{
    const int32_t count = component_ ? component_->getBusCount(mediaType, direction) : 0;
    return count >= 0 && count <= kMaxBusses ? count : 0;
}

bool VstAudioComponent::getBusInfo(int32_t mediaType, int32_t direction, int32_t index, Vst::BusInfo& info)
{
    return component_ && component_->getBusInfo(mediaType, direction, index, info) == kResultOk;
}

bool VstAudioComponent::getBusArrangement(int32_t direction, int32_t index, ASpeakerArrangement& arrangement)
{
    Vst::SpeakerArrangement mask = 0;
    if (!processor_ || processor_->getBusArrangement(direction, index, mask) != kResultOk)
        return false;
    arrangement.setSpeakerMask(mask);
    return true;
}

bool VstAudioComponent::activateBus(int32_t mediaType, int32_t direction, int32_t index, bool on)
{
    return component_ && component_->activateBus(mediaType, direction, index, on) == kResultOk;
}

bool VstAudioComponent::getState(IBStream& stream)
{
    return component_ && component_->getState(&stream) == kResultOk;
}

bool VstAudioComponent::setState(IBStream& stream)
{
    return component_ && component_->setState(&stream) == kResultOk;
}

bool VstAudioComponent::setBusArrangements(const std::vector<CmObject*>& inputs, const std::vector<CmObject*>& outputs)
{
    if (!processor_)
        return false;
    // The masks are passed by position: entry i of each list describes bus i of that direction.
    std::vector<Vst::SpeakerArrangement> in;
    std::vector<Vst::SpeakerArrangement> out;
    for (CmObject* entry : inputs)
        in.push_back(maskOf(entry));
    for (CmObject* entry : outputs)
        out.push_back(maskOf(entry));
    return processor_->setBusArrangements(in.data(), static_cast<int32_t>(in.size()), out.data(),
                                          static_cast<int32_t>(out.size())) == kResultOk;
}

// Uses processor_ unchecked, so the caller has to make sure there is one, as setBusBuffers does.
bool VstAudioComponent::makeSide(BusSide& side, int32_t direction, float* initial, const ChannelTables* tables)
{
    // The component is asked directly because getBusCount would turn 1025 busses into 0, and the
    // refusal below would pass for a plug-in without busses.
    const int32_t count = component_ ? component_->getBusCount(Vst::kAudio, direction) : 0;
    if (count > kMaxBusses)
        return false;
    side.busses.assign(static_cast<size_t>(count > 0 ? count : 0), Vst::AudioBusBuffers());
    side.channels.assign(side.busses.size(), {});
    side.shifted.assign(side.busses.size(), {});
    for (size_t b = 0; b < side.busses.size(); ++b) {
        Vst::SpeakerArrangement mask = 0;
        int32_t channels = 0;
        // The channel count comes from the current arrangement, so mask 0x3F gives 6. The count in
        // the bus info is only the fallback when the processor does not answer.
        if (processor_->getBusArrangement(direction, static_cast<int32_t>(b), mask) == kResultOk) {
            channels = countBits(mask);
        } else {
            Vst::BusInfo info;
            if (getBusInfo(Vst::kAudio, direction, static_cast<int32_t>(b), info))
                channels = info.channelCount;
        }
        // A 64-bit mask cannot exceed this bound; it guards the count taken from the bus info.
        if (channels > kMaxBusChannels)
            return false;
        std::vector<float*>& pointers = side.channels[b];
        pointers.assign(static_cast<size_t>(channels > 0 ? channels : 0), initial);
        // Sized here so that shiftRecords can fill it during processing without allocating.
        side.shifted[b].assign(pointers.size(), initial);
        side.busses[b].numChannels = static_cast<int32_t>(pointers.size());
        // The record points into the vector's own storage. Resizing that vector later would leave
        // the record with a dangling pointer until renewRecords runs.
        side.busses[b].channelBuffers32 = pointers.empty() ? nullptr : pointers.data();
        side.busses[b].silenceFlags = 0;
    }
    pointSide(side, initial, tables);
    return true;
}

// Overwrites the pointers in place without resizing, so bus records that refer to these arrays
// stay valid.
void VstAudioComponent::pointSide(BusSide& side, float* initial, const ChannelTables* tables)
{
    for (size_t b = 0; b < side.channels.size(); ++b) {
        std::vector<float*>& pointers = side.channels[b];
        const std::vector<float*>* given = tables && b < tables->size() ? &(*tables)[b] : nullptr;
        // A missing bus, a missing channel and a null pointer all fall back to initial. With one
        // given channel for a two-channel bus, channel 0 gets the operator's buffer and channel 1
        // gets initial.
        for (size_t c = 0; c < pointers.size(); ++c)
            pointers[c] = given && c < given->size() && (*given)[c] ? (*given)[c] : initial;
    }
}

// Takes the sizes of channels as the truth, not what the record says. It also undoes the shifted
// pointers left by an earlier call with an offset.
void VstAudioComponent::renewRecords(BusSide& side)
{
    for (size_t b = 0; b < side.busses.size(); ++b) {
        std::vector<float*>& pointers = side.channels[b];
        side.busses[b].numChannels = static_cast<int32_t>(pointers.size());
        side.busses[b].channelBuffers32 = pointers.empty() ? nullptr : pointers.data();
    }
}

void VstAudioComponent::shiftRecords(BusSide& side, int32_t offset)
{
    // The shared buffers are handed from their start: their samples are alike everywhere
    // (silence) or never read (scratch), and they may be shorter than the block.
    const float* silence = VstProcessRoot::getSilenceBuffer();
    const float* scratch = VstProcessRoot::getScratchBuffer();
    for (size_t b = 0; b < side.busses.size(); ++b) {
        const std::vector<float*>& from = side.channels[b];
        std::vector<float*>& to = side.shifted[b];
        // The result goes into the separate shifted table and channels keeps the block's start, so
        // offsets do not add up: calls at 64 and then 128 read from samples 64 and 128, not 192.
        for (size_t c = 0; c < from.size(); ++c)
            to[c] = from[c] && from[c] != silence && from[c] != scratch ? from[c] + offset : from[c];
        side.busses[b].channelBuffers32 = to.empty() ? nullptr : to.data();
    }
}

// Works on the shape made by setBusBuffers. Before that, or after it has failed, both sides are
// empty and nothing happens.
void VstAudioComponent::rebindBusBuffers(const ChannelTables* inputs, const ChannelTables* outputs)
{
    pointSide(inputs_, VstProcessRoot::getSilenceBuffer(), inputs);
    pointSide(outputs_, VstProcessRoot::getScratchBuffer(), outputs);
}

bool VstAudioComponent::setBusBuffers(const ChannelTables* inputs, const ChannelTables* outputs)
{
    if (!processor_)
        return false;
    if (makeSide(inputs_, Vst::kInput, VstProcessRoot::getSilenceBuffer(), inputs) &&
        makeSide(outputs_, Vst::kOutput, VstProcessRoot::getScratchBuffer(), outputs))
        return true;
    // makeSide may stop halfway, so both sides are emptied, including one that succeeded. A later
    // process call then hands over no busses instead of half-made ones.
    inputs_ = BusSide();
    outputs_ = BusSide();
    return false;
}

bool VstAudioComponent::setupProcessing(const Vst::ProcessSetup& setup)
{
    // Remembered whatever the plug-in answers; process, processParametersOnly and processSingleBus
    // send this mode with their calls.
    processMode_ = setup.processMode;
    latency_ = -1;
    return processor_ && processor_->setupProcessing(setup) == kResultOk;
}

void VstAudioComponent::setActive(bool on)
{
    // Cleared before the early return, so even a call that repeats the current state makes the
    // next latency query ask the plug-in again.
    latency_ = -1;
    if (!component_ || on == active_)
        return;
    active_ = on;
    component_->setActive(on);
}

void VstAudioComponent::setProcessing(bool on)
{
    if (processor_)
        processor_->setProcessing(on);
}

int32_t VstAudioComponent::getLatencySamples()
{
    if (!processor_)
        return 0;
    // heldSamples never gives a negative number, so any answer, 0 included, ends the -1 state and
    // is kept.
    if (latency_ < 0)
        latency_ = heldSamples(processor_->getLatencySamples());
    return latency_;
}

int32_t VstAudioComponent::getTailSamples()
{
    return processor_ ? heldSamples(processor_->getTailSamples()) : 0;
}

bool VstAudioComponent::process(EffectProcessBlock& block, int32_t offset)
{
    if (!processor_)
        return false;
    // The records are the host's: a plug-in may have left other silence flags, another channel
    // count or its own pointers in them at its last call, and would be handed those ever after.
    for (size_t b = 0; b < inputs_.busses.size(); ++b) {
        // The block has one bit per bus, the record one bit per channel. Block flags of 2 give bus
        // 1 all ones and bus 0 none. Busses from 32 on have no bit and count as not silent.
        const bool silent = b < 32 && ((block.inputSilenceFlags >> b) & 1) != 0;
        inputs_.busses[b].silenceFlags = silent ? ~uint64_t(0) : 0;
    }
    // Cleared before the call, so an output bus counts as silent only if the plug-in marks it
    // during this call.
    for (Vst::AudioBusBuffers& bus : outputs_.busses)
        bus.silenceFlags = 0;
    renewRecords(inputs_);
    renewRecords(outputs_);
    // Has to follow renewRecords, which would point the records back at the unshifted arrays.
    if (offset > 0) {
        shiftRecords(inputs_, offset);
        shiftRecords(outputs_, offset);
    }
    Vst::ProcessData data;
    data.processMode = processMode_;
    data.numSamples = block.numSamples;
    data.numInputs = static_cast<int32_t>(inputs_.busses.size());
    data.numOutputs = static_cast<int32_t>(outputs_.busses.size());
    data.inputs = inputs_.busses.empty() ? nullptr : inputs_.busses.data();
    data.outputs = outputs_.busses.empty() ? nullptr : outputs_.busses.data();
    data.inputParameterChanges = block.inputParameterChanges;
    data.outputParameterChanges = block.outputParameterChanges;
    data.inputEvents = block.inputEvents;
    data.outputEvents = block.outputEvents;
    data.processContext = block.processContext;
    const bool done = processor_->process(data) == kResultOk;
    int32_t silent = 0;
    for (size_t b = 0; b < outputs_.busses.size() && b < 32; ++b) {
        // The channel count is the host's own, since the plug-in may have changed numChannels in
        // the record. A two-channel bus needs both low bits set: flags 3 is silent, flags 1 is
        // not.
        if (isBusSilent(outputs_.busses[b].silenceFlags, static_cast<int32_t>(outputs_.channels[b].size())))
            silent |= 1 << b;
    }
    // Written even when the plug-in reports failure, so the block does not keep flags from an
    // earlier call.
    block.outputSilenceFlags = silent;
    return done;
}

bool VstAudioComponent::processParametersOnly(EffectProcessBlock& block, bool withOutputs)
{
    if (!processor_)
        return false;
    Vst::ProcessData data;
    data.processMode = processMode_;
    data.inputParameterChanges = block.inputParameterChanges;
    data.processContext = block.processContext;
    // Without outputs the input events stay behind too, so this call does not deliver them.
    if (withOutputs) {
        data.outputParameterChanges = block.outputParameterChanges;
        data.inputEvents = block.inputEvents;
        data.outputEvents = block.outputEvents;
    }
    const bool done = processor_->process(data) == kResultOk;
    // No audio bus took part in the call, so every output is reported silent, whether or not the
    // plug-in accepted it.
    block.outputSilenceFlags = ~0;
    return done;
}

namespace {

// A call record with bus 0 of each side only, over the given buffers.
void fillSingleBus(Vst::ProcessData& data, Vst::AudioBusBuffers& in, Vst::AudioBusBuffers& out, float** inputs,
                   int32_t inputChannels, float** outputs, int32_t outputChannels, const EffectProcessBlock& block)
{
    in.numChannels = inputs ? inputChannels : 0;
    in.channelBuffers32 = inputs;
    out.numChannels = outputs ? outputChannels : 0;
    out.channelBuffers32 = outputs;
    // A null pointer array or a channel count of 0 or less leaves that side with no bus, although
    // data still points at its record.
    data.numInputs = in.numChannels > 0 ? 1 : 0;
    data.numOutputs = out.numChannels > 0 ? 1 : 0;
    // data only borrows the two records, so they have to live until the plug-in's call returns.
    data.inputs = &in;
    data.outputs = &out;
    // The block's event lists are not handed over on this path.
    data.inputParameterChanges = block.inputParameterChanges;
    data.outputParameterChanges = block.outputParameterChanges;
    data.processContext = block.processContext;
}

} // namespace

bool VstAudioComponent::processSingleBus(float** inputs, int32_t inputChannels, float** outputs, int32_t outputChannels,
                                         int32_t numSamples, EffectProcessBlock& block)
{
    if (!processor_)
        return false;
    // Local records keep this call away from inputs_ and outputs_, so the tables of setBusBuffers
    // stay as they are. The block's output silence flags are not updated either.
    Vst::AudioBusBuffers in;
    Vst::AudioBusBuffers out;
    Vst::ProcessData data;
    data.processMode = processMode_;
    data.numSamples = numSamples;
    fillSingleBus(data, in, out, inputs, inputChannels, outputs, outputChannels, block);
    return processor_->process(data) == kResultOk;
}

float VstAudioComponent::getOfflineRatio()
{
    return offline_ ? offline_->getOfflineRatio() : -1.0f;
}

bool VstAudioComponent::setOfflineSampleCount(int32_t count)
{
    return offline_ && offline_->setOfflineSampleCount(count) == kResultOk;
}

bool VstAudioComponent::processOfflineVariable(Vst::OfflineVariableRequest& request, int32_t inputChannels,
                                               int32_t outputChannels, EffectProcessBlock& block)
{
    if (!offline_)
        return false;
    Vst::AudioBusBuffers in;
    Vst::AudioBusBuffers out;
    Vst::ProcessData data;
    // Fixed to offline, whatever mode the last set-up named.
    data.processMode = Vst::kOffline;
    data.numSamples = request.inputSamples;
    fillSingleBus(data, in, out, request.inputs, inputChannels, request.outputs, outputChannels, block);
    const bool done = offline_->processVariable(data, request) == kResultOk;
    // The plug-in's counts are held to what it was fed and the room it was given.
    request.consumed = std::clamp(request.consumed, 0, std::max(request.inputSamples, 0));
    // std::clamp needs an upper bound no lower than 0, hence the max for a negative capacity. With
    // a capacity of 512, an answer of 600 becomes 512 and -1 becomes 0. The counts are limited
    // after a failed call as well.
    request.produced = std::clamp(request.produced, 0, std::max(request.outputCapacity, 0));
    return done;
}

bool VstAudioComponent::queryFlag(const char* name) const
{
    if (!name || std::strcmp(name, "isExternalEffect") != 0)
        return false;
    const char* text = category_.text8();
    // A case-sensitive search for part of the text, so a category such as "Fx|OnlyRT" matches.
    return text && (std::strstr(text, "OnlyRT") || std::strstr(text, "External") || std::strstr(text, "DSPBased"));
}

bool VstAudioComponent::setAudioPresentationLatencySamples(int32_t direction, int32_t bus, uint32_t samples)
{
    return presentation_ && presentation_->setAudioPresentationLatencySamples(direction, bus, samples) == kResultOk;
}

} // namespace vorn
