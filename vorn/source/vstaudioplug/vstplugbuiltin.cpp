// VstPlugGain and VstPlugTone, the built-in processing plug-ins, and their registration.
#include "vstaudioplug/vstplugbuiltin.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/fstreamer.h"
#include "base/onetimeprocedure.h"
#include "storage/fcomponentregistry.h"

#include <cmath>
#include <cstring>

namespace vorn {

namespace {

// Implements two small plug-ins over shared bus lists: a gain with a delay line and a sine source.
// The base class answers the bus, activation and set-up calls, and the two subclasses add their
// layouts and their block processing. For the gain, setupProcessing has to follow a change of
// arrangement, since it makes one delay line for each main output channel and process silences
// channels that have none. Its parameter changes are applied at the start of process and hold for
// the whole block. A start procedure registers both classes.
const FUID kGainId = FUID::fromInts(0x32623C92, 0x7E66471F, 0xA9605C35, 0xC7C7204A);
const FUID kToneId = FUID::fromInts(0x493DFCB4, 0x08FB45BB, 0x88FBAA23, 0x455C3C75);

Vst::SpeakerArrangement maskOfType(int32_t type)
{
    ASpeakerArrangement arrangement(type);
    return arrangement.getSpeakerMask();
}

// Each speaker is one bit of the mask, so the count of set bits is the channel count: 0x3 gives 2,
// an empty mask 0.
int32_t channelsOf(Vst::SpeakerArrangement mask)
{
    return __builtin_popcountll(mask);
}

CmObject* createGain(CmObject*, FComponentDescription*)
{
    return new VstPlugGain();
}

CmObject* createTone(CmObject*, FComponentDescription*)
{
    return new VstPlugTone();
}

bool startBuiltInPlugins()
{
    registerBuiltInPlugins();
    return true;
}

OneTimeProcedure gStart(true, &startBuiltInPlugins, "VstPlugBuiltIn", 50);

} // namespace

// Can be called again: a class whose identifier is already in the registry is left alone and
// counts as success.
bool registerBuiltInPlugins()
{
    FComponentRegistry& registry = FComponentRegistry::instance();
    bool done = true;
    if (!registry.findByID(kGainId))
        done = registry.registerClass(Vst::kAudioModuleClass, "Vorn Gain", kManyInstances, &createGain, &kGainId);
    // The registration stands before "&& done", so the tone is still registered when the gain was
    // refused.
    if (!registry.findByID(kToneId))
        done = registry.registerClass(Vst::kAudioModuleClass, "Vorn Tone", kManyInstances, &createTone, &kToneId) &&
               done;
    return done;
}

// ---------------------------------------------------------------------------------------------
// VstPlugBuiltIn

tresult VstPlugBuiltIn::queryInterface(const uint8_t* iid, void** obj)
{
    // The two audio interfaces are tried first; a null obj skips them and is left to the base
    // class.
    if (obj && (answerInterface<Vst::IComponent>(this, iid, obj) || answerInterface<Vst::IAudioProcessor>(this, iid, obj)))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

// Only audio busses exist, so another media type has none. sideOf takes every direction other than
// kInput as the output side.
int32_t VstPlugBuiltIn::getBusCount(int32_t mediaType, int32_t direction)
{
    if (mediaType != Vst::kAudio)
        return 0;
    return static_cast<int32_t>(sideOf(direction).size());
}

tresult VstPlugBuiltIn::getBusInfo(int32_t mediaType, int32_t direction, int32_t index, Vst::BusInfo& info)
{
    const std::vector<Bus>& side = sideOf(direction);
    if (mediaType != Vst::kAudio || index < 0 || index >= static_cast<int32_t>(side.size()))
        return kInvalidArgument;
    const Bus& bus = side[static_cast<size_t>(index)];
    info = Vst::BusInfo();
    info.mediaType = mediaType;
    info.direction = direction;
    info.channelCount = channelsOf(bus.arrangement);
    info.busType = bus.busType;
    info.flags = bus.busType == Vst::kMain ? 1u : 0u;
    const char* name = bus.busType == Vst::kAux ? "Side Chain" : (direction == Vst::kInput ? "In" : "Out");
    // Stops one element short of the array's size, so the last element keeps what the fresh
    // BusInfo gave it, however long the name.
    for (size_t i = 0; name[i] && i + 1 < sizeof(info.name) / sizeof(info.name[0]); ++i)
        info.name[i] = static_cast<char16_t>(name[i]);
    return kResultOk;
}

tresult VstPlugBuiltIn::activateBus(int32_t mediaType, int32_t direction, int32_t index, bool state)
{
    std::vector<Bus>& side = sideOf(direction);
    if (mediaType != Vst::kAudio || index < 0 || index >= static_cast<int32_t>(side.size()))
        return kInvalidArgument;
    side[static_cast<size_t>(index)].active = state;
    return kResultOk;
}

bool VstPlugBuiltIn::isBusActive(int32_t direction, int32_t index) const
{
    const std::vector<Bus>& side = sideOf(direction);
    return index >= 0 && index < static_cast<int32_t>(side.size()) && side[static_cast<size_t>(index)].active;
}

tresult VstPlugBuiltIn::setActive(bool state)
{
    // Counts changes from off to on, not calls: true, true, false, true adds 2.
    if (state && !active_)
        ++activations_;
    active_ = state;
    return kResultOk;
}

tresult VstPlugBuiltIn::getBusArrangement(int32_t direction, int32_t index, Vst::SpeakerArrangement& arrangement)
{
    const std::vector<Bus>& side = sideOf(direction);
    if (index < 0 || index >= static_cast<int32_t>(side.size()))
        return kInvalidArgument;
    arrangement = side[static_cast<size_t>(index)].arrangement;
    return kResultOk;
}

tresult VstPlugBuiltIn::setupProcessing(const Vst::ProcessSetup& setup)
{
    // process reads and writes 32-bit buffers only. A refused set-up leaves the earlier one in
    // place.
    if (setup.symbolicSampleSize != Vst::kSample32)
        return kResultFalse;
    setup_ = setup;
    return kResultOk;
}

tresult VstPlugBuiltIn::setProcessing(bool state)
{
    processing_ = state;
    return kResultOk;
}

// ---------------------------------------------------------------------------------------------
// VstPlugGain

const FUID& VstPlugGain::classId()
{
    return kGainId;
}

// A negative latency becomes 0, because it is reported as an unsigned number and subtracted from
// the write position. The auxiliary input starts switched off, so it is not heard until
// activateBus turns on input bus 1.
VstPlugGain::VstPlugGain(float gain, int32_t latency, bool sideChainInput) : gain_(gain), latency_(latency > 0 ? latency : 0)
{
    const Vst::SpeakerArrangement stereo = maskOfType(ASpeakerArrangement::kStereo);
    inputs_.push_back({stereo, Vst::kMain, true});
    if (sideChainInput)
        inputs_.push_back({stereo, Vst::kAux, false});
    outputs_.push_back({stereo, Vst::kMain, true});
}

tresult VstPlugGain::setBusArrangements(Vst::SpeakerArrangement* inputs, int32_t numIns,
                                        Vst::SpeakerArrangement* outputs, int32_t numOuts)
{
    // The pointers are tested before the first masks are read, and a refusal comes before anything
    // is written, so both busses keep their arrangements.
    if (refusing_ || numIns < 1 || numOuts != 1 || !inputs || !outputs || inputs[0] != outputs[0] ||
        channelsOf(inputs[0]) == 0)
        return kResultFalse;
    // Only the main busses change. The delay lines keep their old number until the next
    // setupProcessing.
    inputs_[0].arrangement = inputs[0];
    outputs_[0].arrangement = outputs[0];
    return kResultOk;
}

tresult VstPlugGain::setupProcessing(const Vst::ProcessSetup& setup)
{
    const tresult result = VstPlugBuiltIn::setupProcessing(setup);
    if (result != kResultOk)
        return result;
    // The delay line holds the latency plus one block, so that a block never overtakes it.
    const size_t length = size_t(latency_) + size_t(setup.maxSamplesPerBlock > 0 ? setup.maxSamplesPerBlock : 1024);
    // With a latency of 100 and blocks of 512, a stereo output gets two lines of 612 samples. This
    // allocates, which is why it happens at set-up and process only uses the lines.
    lines_.assign(size_t(channelsOf(outputs_[0].arrangement)), std::vector<float>(length, 0.0f));
    // Goes together with the zeroed lines: the count starts over, so the first latency_ samples
    // that follow are silence again.
    written_ = 0;
    return kResultOk;
}

tresult VstPlugGain::getState(IBStream* stream)
{
    if (!stream)
        return kInvalidArgument;
    IBStreamer streamer(stream);
    return streamer.writeFloat(getGain()) ? kResultOk : kResultFalse;
}

tresult VstPlugGain::setState(IBStream* stream)
{
    if (!stream)
        return kInvalidArgument;
    IBStreamer streamer(stream);
    float gain = 0.0f;
    if (!streamer.readFloat(gain) || !std::isfinite(gain) || gain < 0.0f)
        return kResultFalse;
    setGain(gain);
    return kResultOk;
}

// Takes the last point of each matching queue and ignores its offset, so the value holds from the
// block's first sample. An empty queue asks for point -1, which VstParamValueQueue refuses, and is
// skipped. When two queues carry the parameter, the later one wins.
void VstPlugGain::applyParameters(Vst::ProcessData& data)
{
    Vst::IParameterChanges* changes = data.inputParameterChanges;
    for (int32_t q = 0; changes && q < changes->getParameterCount(); ++q) {
        Vst::IParamValueQueue* queue = changes->getParameterData(q);
        int32_t offset = 0;
        Vst::ParamValue value = 0.0;
        if (!queue || queue->getParameterId() != kGainParameter ||
            queue->getPoint(queue->getPointCount() - 1, offset, value) != kResultOk)
            continue;
        gain_.store(static_cast<float>(value), std::memory_order_relaxed);
        int32_t index = 0;
        // The host may pass no output record, or one with no queue left; the gain is already set
        // by then and just goes unreported.
        if (Vst::IParamValueQueue* out =
                data.outputParameterChanges ? data.outputParameterChanges->addParameterData(kGainParameter, index) : nullptr)
            out->addPoint(0, value, index);
    }
}

tresult VstPlugGain::process(Vst::ProcessData& data)
{
    // Comes before the tests on samples and busses, so that a call made only to deliver parameters
    // still takes effect.
    applyParameters(data);
    if (data.numSamples == 0)
        ++parameterCalls_;
    if (data.numSamples <= 0 || data.numInputs < 1 || data.numOutputs < 1 || !data.inputs || !data.outputs)
        return kResultOk;
    countProcessCall();
    const Vst::AudioBusBuffers& in = data.inputs[0];
    Vst::AudioBusBuffers& out = data.outputs[0];
    seenSilence_[0] = in.silenceFlags;
    seenSilence_[1] = data.numInputs > 1 ? data.inputs[1].silenceFlags : 0;
    seenLastInput_ = in.numChannels > 0 ? in.channelBuffers32[0][data.numSamples - 1] : 0.0f;
    // The side chain is mixed in only when the host passed a second bus, the plug-in was made with
    // one, and that bus is active.
    const Vst::AudioBusBuffers* side = data.numInputs > 1 && inputs_.size() > 1 && inputs_[1].active ? &data.inputs[1] : nullptr;
    // Read once, so the whole block uses one gain even if the control thread calls setGain
    // meanwhile.
    const float gain = gain_.load(std::memory_order_relaxed);
    const int32_t channels = std::min(out.numChannels, static_cast<int32_t>(lines_.size()));
    for (int32_t c = 0; c < out.numChannels; ++c) {
        float* dst = out.channelBuffers32[c];
        if (c >= channels) {
            std::memset(dst, 0, sizeof(float) * size_t(data.numSamples));
            continue;
        }
        // An input channel the host did not pass counts as silence, but its line keeps running, so
        // samples still in the delay come out.
        const float* src = c < in.numChannels ? in.channelBuffers32[c] : nullptr;
        const float* extra = side && c < side->numChannels ? side->channelBuffers32[c] : nullptr;
        std::vector<float>& line = lines_[size_t(c)];
        const int64_t length = static_cast<int64_t>(line.size());
        for (int32_t i = 0; i < data.numSamples; ++i) {
            const float x = (src ? src[i] : 0.0f) + (extra ? extra[i] : 0.0f);
            // The write comes before the read, so with latency 0 the sample just stored is the one
            // played. The gain is stored with the sample, so a new gain is heard latency_ samples
            // later.
            line[size_t((written_ + i) % length)] = x * gain;
            // With latency 3 and written_ 0, samples 0 to 2 give -3 to -1 and play silence, and
            // sample 3 reads line[0].
            const int64_t from = written_ + i - latency_;
            dst[i] = from < 0 ? 0.0f : line[size_t(from % length)];
        }
    }
    // Moved on only after the last channel, because every channel of the block counts from the
    // same start.
    written_ += data.numSamples;
    if (overrideLast_ && out.numChannels > 0)
        out.channelBuffers32[0][data.numSamples - 1] = overrideValue_;
    return kResultOk;
}

// ---------------------------------------------------------------------------------------------
// VstPlugTone

const FUID& VstPlugTone::classId()
{
    return kToneId;
}

// There is at least one output: a count of 0 or less still makes the stereo main bus.
VstPlugTone::VstPlugTone(int32_t outputBusses)
{
    const Vst::SpeakerArrangement stereo = maskOfType(ASpeakerArrangement::kStereo);
    const Vst::SpeakerArrangement mono = maskOfType(ASpeakerArrangement::kMono);
    for (int32_t k = 0; k < (outputBusses > 0 ? outputBusses : 1); ++k)
        outputs_.push_back({k == 0 ? stereo : mono, k == 0 ? Vst::kMain : Vst::kAux, k == 0});
}

// Taking the frame modulo 64 keeps the sine's argument small, so precision does not fade as the
// count grows. Frame 16 is the peak: 0.25 on bus 0, 0.5 on bus 1.
float VstPlugTone::sampleAt(int32_t bus, int64_t frame)
{
    return static_cast<float>(0.25 * (bus + 1) * std::sin(2.0 * M_PI * double(frame % 64) / 64.0));
}

tresult VstPlugTone::setBusArrangements(Vst::SpeakerArrangement*, int32_t numIns, Vst::SpeakerArrangement* outputs,
                                        int32_t numOuts)
{
    if (numIns != 0 || numOuts != static_cast<int32_t>(outputs_.size()) || !outputs)
        return kResultFalse;
    // All outputs are checked before any is changed, so a refusal at a later bus leaves the
    // earlier ones as they were. Only the counts are compared: other speakers in the same number
    // are taken.
    for (int32_t k = 0; k < numOuts; ++k)
        if (channelsOf(outputs[k]) != channelsOf(outputs_[size_t(k)].arrangement))
            return kResultFalse;
    for (int32_t k = 0; k < numOuts; ++k)
        outputs_[size_t(k)].arrangement = outputs[k];
    return kResultOk;
}

tresult VstPlugTone::setProcessing(bool state)
{
    // Has to look at processing_ before the base class overwrites it. A second start without a
    // stop in between does not restart the sine.
    if (state && !processing_)
        played_ = 0;
    return VstPlugBuiltIn::setProcessing(state);
}

// Each sample follows from the bus and the running count alone, so all channels of a bus are
// alike. The busses share played_, which therefore moves on once, after all of them; a call
// without samples leaves the phase where it is.
tresult VstPlugTone::process(Vst::ProcessData& data)
{
    if (data.numSamples <= 0 || !data.outputs)
        return kResultOk;
    countProcessCall();
    for (int32_t b = 0; b < data.numOutputs; ++b) {
        Vst::AudioBusBuffers& bus = data.outputs[b];
        for (int32_t c = 0; c < bus.numChannels; ++c)
            for (int32_t i = 0; i < data.numSamples; ++i)
                bus.channelBuffers32[c][i] = sampleAt(b, played_ + i);
    }
    played_ += data.numSamples;
    return kResultOk;
}

} // namespace vorn
