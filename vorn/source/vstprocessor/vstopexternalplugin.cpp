// The external plug-in operator: sends and returns from the plug-in's negotiated busses, the
// round trip through the audio device, its latency and the bypass while nothing is connected.
#include "vstprocessor/vstopexternalplugin.h"

#include "vstprocessor/vstopdelay.h"
#include "vstprocessor/vstprocessroot.h"

#include "vstaudioplug/vstctrlinternaleffect.h"

#include "audio/primitives/optaudioprimitives.h"
#include "base/classfactory.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// The operator's announcement of a changed latency.
constexpr int32_t kMsgDeviceDelayChanged = 10000;

FUnknown* createExternalPlugin()
{
    return new VstOpExternalPlugin();
}

ASpeakerArrangement* arrangementOf(CmObject* entry)
{
    return entry && entry->isTypeOf("ASpeakerArrangement") ? static_cast<ASpeakerArrangement*>(entry) : nullptr;
}

} // namespace

MetaClass VstOpExternalPlugin::metaClass("VstOpExternalPlugin", &createExternalPlugin, nullptr, &VstOpEffect::metaClass);

VstOpExternalPlugin::VstOpExternalPlugin(const char* name) : VstOpEffect(name), busSet_(this) {}

VstOpExternalPlugin::VstOpExternalPlugin(const VstOpExternalPlugin& other)
    : VstOpEffect(other), busSet_(other.busSet_, this), deviceDelay_(other.deviceDelay_),
      returnInputOffset_(other.returnInputOffset_), sendOutputOffset_(other.sendOutputOffset_),
      returnGain_(other.returnGain_.load()), bypassed_(other.bypassed_.load())
{
    // The copied node list names the original's busses and bypass, which stay its children.
    children_.clear();
    // A bypass follows the operator it was made for and reads its latency: sharing the
    // original's would leave the clone with one that reads a destroyed operator.
    if (other.bypassOperator_)
        rebuildBypass();
}

VstOpExternalPlugin::~VstOpExternalPlugin()
{
    releaseBypass();
    // A clone's copied connections name the shared busses, which do not name the clone: they
    // are dropped before the last reference to a bus can go.
    for (int32_t bus = 0; bus < countInputBusses(); ++bus)
        disconnectInputBus(bus);
    for (int32_t bus = 0; bus < countOutputBusses(); ++bus)
        disconnectOutputBus(bus);
    busSet_.removeAllDispatchers();
    busSet_.removeAllReceivers();
}

void VstOpExternalPlugin::releaseBypass()
{
    if (!bypassOperator_)
        return;
    if (bypassOperator_->getParent() == this)
        removeChild(bypassOperator_);
    bypassOperator_->release();
    bypassOperator_ = nullptr;
}

void VstOpExternalPlugin::rebuildBypass()
{
    releaseBypass();
    bypassOperator_ = new VstOpBypass("external device bypass", this);
    addChild(bypassOperator_);
    bypassOperator_->setSlotCount(slotCount_);
    bypassStopped_ = true;
}

void VstOpExternalPlugin::setSampleRate(double rate)
{
    if (rate == sampleRate_ && !std::isnan(rate) && !std::isnan(sampleRate_))
        return;
    VstOperator::setSampleRate(rate);
    rebuildBypass();
}

void VstOpExternalPlugin::setDeviceDelay(double seconds)
{
    deviceDelay_ = seconds;
    rebuildBypass();
    changed(kMsgDeviceDelayChanged);
}

void VstOpExternalPlugin::arrangeExternalBusses()
{
    int32_t inputs = 0;
    int32_t outputs = 0;
    busSet_.countExternalBusses(&inputs, &outputs, &returnInputOffset_, &sendOutputOffset_);
    setInputBusCount(inputs);
    setOutputBusCount(outputs);
    for (int32_t i = 0; i < busSet_.countDispatchers(); ++i) {
        ASpeakerArrangement* speakers = busSet_.getDispatcher(i)->getInputArrangement(0);
        setInputArrangement(i, speakers);
        setOutputArrangement(sendOutputOffset_ + i, speakers);
    }
    for (int32_t i = 0; i < busSet_.countReceivers(); ++i) {
        ASpeakerArrangement* speakers = busSet_.getReceiver(i)->getOutputArrangement(0);
        setInputArrangement(returnInputOffset_ + i, speakers);
        setOutputArrangement(i, speakers);
    }
    allocateBuffers();
}

void VstOpExternalPlugin::rebuildExternalBusses()
{
    arrangeExternalBusses();
    busSet_.connectExternalBusses();
    rebuildBypass();
}

bool VstOpExternalPlugin::applyBusArrangements(const std::vector<CmObject*>& inputs,
                                               const std::vector<CmObject*>& outputs)
{
    // A second negotiation replaces the busses of the first: keeping them would add sends.
    busSet_.removeAllDispatchers();
    busSet_.removeAllReceivers();
    for (size_t i = 0; i < inputs.size(); ++i)
        busSet_.createDispatcherBus(static_cast<int32_t>(i), arrangementOf(inputs[i]), true);
    for (size_t i = 0; i < outputs.size(); ++i)
        busSet_.createReceiverBus(static_cast<int32_t>(i), arrangementOf(outputs[i]), true);
    rebuildExternalBusses();
    return true;
}

void VstOpExternalPlugin::setExternalPorts(Vst::IBusDescriptor* const* sends, int32_t sendCount,
                                           Vst::IBusDescriptor* const* returns, int32_t returnCount)
{
    auto apply = [](VstOpVelkorBus* bus, Vst::IBusDescriptor* descriptor) {
        if (!bus)
            return;
        if (descriptor)
            bus->applyBusDescriptor(descriptor);
        else
            bus->disconnectAllPins();
    };
    for (int32_t i = 0; i < sendCount; ++i)
        apply(busSet_.getDispatcher(i), sends ? sends[i] : nullptr);
    for (int32_t i = 0; i < returnCount; ++i)
        apply(busSet_.getReceiver(i), returns ? returns[i] : nullptr);
    followConnectedPins();
}

void VstOpExternalPlugin::followConnectedPins()
{
    bypassed_.store(!busSet_.anyPinConnected(), std::memory_order_relaxed);
}

void VstOpExternalPlugin::setAudioComponent(VstAudioComponent* component)
{
    VstOpEffect::setAudioComponent(component);
    if (component)
        component->setBusBuffers(nullptr, nullptr);
}

void VstOpExternalPlugin::flushParameters()
{
    VstOpEffect::flushParameters();
    outputSilence_ = 0;
}

bool VstOpExternalPlugin::prepareBuffers(ABufferPool* pool)
{
    bool all = busSet_.prepareReceivers(pool);
    all = VstOperator::prepareBuffers(pool) && all;
    if (bypassOperator_)
        all = bypassOperator_->prepareBuffers(pool) && all;
    all = busSet_.prepareDispatchers(pool) && all;
    return all;
}

int32_t VstOpExternalPlugin::getLatencySamples()
{
    // While the bypass stands in, the output lags by what the bypass delays it: a delay it
    // could not have is not compensated for a signal that passes undelayed.
    if (bypassed_.load(std::memory_order_relaxed) && bypassOperator_ && bypassOperator_->isDelayRefused())
        return bypassOperator_->getLatencySamples();
    // A damaged or huge device delay (negative, not a number, beyond the bound) is bounded
    // before it becomes a count: the conversion of a double out of range, and the sum with the
    // plug-in's own latency, would overflow.
    const double device = deviceDelay_ * sampleRate_ + busSet_.getExternalLatency();
    const int32_t deviceSamples =
        std::isnan(device) ? 0 : static_cast<int32_t>(std::clamp(device, 0.0, double(kMaxLatencySamples)));
    return addLatencies(deviceSamples, VstOpEffect::getLatencySamples());
}

void VstOpExternalPlugin::setTimeOffset(int32_t samples)
{
    // The sends leave the block at its own time; the plug-in is not shifted by presentation
    // latencies, it processes no audio.
    VstOperator::setTimeOffset(samples);
}

void VstOpExternalPlugin::processPluginParameters()
{
    if (!audioComponent_)
        return;
    flushDone_.store(flushRequest_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    Vst::ProcessContext context;
    fillContext(context);
    processBlock_.processContext = &context;
    if (controller_) {
        const double t = parameterTime(context);
        const double length = sampleRate_ > 0.0 ? blockFrames_ / sampleRate_ : 0.0;
        const bool playing = (context.state & Vst::ProcessContext::kPlaying) != 0;
        processBlock_.inputEvents = controller_->collectInputEvents(t, t + length, context.systemTime, timeOffset_);
        processBlock_.outputEvents = controller_->getOutputEventList();
        processBlock_.inputParameterChanges = controller_->collectParameterChanges(t, t + length, playing);
        processBlock_.outputParameterChanges = controller_->getOutputParameterQueue();
    }
    processBlock_.inputSilenceFlags = ~0;
    audioComponent_->processParametersOnly(processBlock_, true);
    if (controller_)
        controller_->dispatchOutput(context.projectTimeSamples, context.systemTime, timeOffset_,
                                    sampleRate_ > 0.0 ? 1.0 / sampleRate_ : 0.0);
    processBlock_.processContext = nullptr;
}

bool VstOpExternalPlugin::process()
{
    processPluginParameters();
    pendingInputSilence_ = 0;
    if (bypassed_.load(std::memory_order_relaxed)) {
        if (!bypassOperator_)
            return true;
        if (bypassStopped_) {
            bypassOperator_->start();
            bypassStopped_ = false;
        }
        return bypassOperator_->process();
    }
    if (!bypassStopped_ && bypassOperator_) {
        bypassOperator_->stop();
        bypassStopped_ = true;
    }
    busSet_.processReceivers();
    const float gain = returnGain_.load(std::memory_order_relaxed);
    auto pass = [this](int32_t from, int32_t to, float scale) {
        float* const* inputs = getInputs(from);
        float* const* outputs = getOutputs(to);
        const uint8_t* inActive = getInputActivity(from);
        const uint8_t* outActive = getOutputActivity(to);
        VstConnectionArrangement* bus = getInputBus(from);
        const int32_t channels = bus && bus->getArrangement() ? bus->getArrangement()->countSpeakers() : 0;
        for (int32_t j = 0; inputs && outputs && inActive && outActive && j < channels; ++j) {
            if (!outActive[j])
                continue;
            if (inActive[j])
                gOptAudioprimitives->copyWithGain(blockFrames_, inputs[j], outputs[j], scale);
            else
                gOptAudioprimitives->fill(blockFrames_, outputs[j], 0.0f);
        }
    };
    for (int32_t i = 0; i < busSet_.countDispatchers(); ++i)
        pass(i, sendOutputOffset_ + i, 1.0f);
    for (int32_t i = 0; i < busSet_.countReceivers(); ++i)
        pass(returnInputOffset_ + i, i, gain);
    busSet_.processDispatchers();
    return true;
}

} // namespace vorn
