// The built-in processing plug-ins: VstPlugGain, an effect that scales and optionally delays its
// input, and VstPlugTone, an instrument that plays a sine on each of its outputs.
#pragma once

#include "vstaudioplug/vstprocessinterfaces.h"

#include "base/fobject.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace vorn {

// What the two plug-ins share: the component and audio-processor interfaces over a list of
// audio busses. Set-up calls come from a control thread while the plug-in is not processed;
// process runs on one real-time thread and allocates nothing.
class VstPlugBuiltIn : public CmObject, public Vst::IComponent, public Vst::IAudioProcessor
{
public:
    VORN_DECLARE_TYPE(VstPlugBuiltIn, CmObject)

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    int32_t getBusCount(int32_t mediaType, int32_t direction) override;
    tresult getBusInfo(int32_t mediaType, int32_t direction, int32_t index, Vst::BusInfo& info) override;
    tresult activateBus(int32_t mediaType, int32_t direction, int32_t index, bool state) override;
    tresult setActive(bool state) override;
    tresult getBusArrangement(int32_t direction, int32_t index, Vst::SpeakerArrangement& arrangement) override;
    tresult setupProcessing(const Vst::ProcessSetup& setup) override;
    tresult setProcessing(bool state) override;
    uint32_t getLatencySamples() override { return 0; }
    uint32_t getTailSamples() override { return 0; }
    // No state by default (the tone keeps none; the gain keeps its gain).
    tresult setState(IBStream*) override { return kNotImplemented; }
    tresult getState(IBStream*) override { return kNotImplemented; }

    bool isActive() const { return active_; }
    bool isProcessing() const { return processing_; }
    int32_t countActivations() const { return activations_; }
    const Vst::ProcessSetup& getSetup() const { return setup_; }
    // Whether the audio bus is switched on; false for a bus that does not exist.
    bool isBusActive(int32_t direction, int32_t index) const;
    // The number of processing calls that carried audio samples.
    int32_t countProcessCalls() const { return processCalls_.load(std::memory_order_relaxed); }

protected:
    struct Bus
    {
        Vst::SpeakerArrangement arrangement;
        int32_t busType;
        bool active;
    };
    ~VstPlugBuiltIn() override = default;
    std::vector<Bus>& sideOf(int32_t direction) { return direction == Vst::kInput ? inputs_ : outputs_; }
    const std::vector<Bus>& sideOf(int32_t direction) const { return direction == Vst::kInput ? inputs_ : outputs_; }
    // process is never called on two threads at once, so its thread is the count's only writer:
    // a plain load and store, not a locked read-modify-write in every block.
    void countProcessCall()
    {
        processCalls_.store(processCalls_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }

    std::vector<Bus> inputs_;
    std::vector<Bus> outputs_;
    Vst::ProcessSetup setup_;
    std::atomic<int32_t> processCalls_{0};
    int32_t activations_ = 0;
    bool active_ = false;
    bool processing_ = false;
};

// "Vorn Gain": one main input and one main output bus of the same arrangement (stereo at first),
// optionally a stereo auxiliary input. The output is the input times the gain, delayed by the
// latency; input bus 1, when it exists and is active, is added times the gain. Parameter
// kGainParameter sets the gain (its last point in a call); each call that changed it reports the
// gain as the output parameter kGainParameter.
class VstPlugGain : public VstPlugBuiltIn
{
public:
    VORN_DECLARE_TYPE(VstPlugGain, VstPlugBuiltIn)

    static const FUID& classId();
    static constexpr Vst::ParamID kGainParameter = 0;

    explicit VstPlugGain(float gain = 0.5f, int32_t latency = 0, bool sideChainInput = false);

    // Takes one input and one output bus of the same non-empty arrangement (the auxiliary
    // input keeps its own); refuses everything while refusing is set.
    tresult setBusArrangements(Vst::SpeakerArrangement* inputs, int32_t numIns, Vst::SpeakerArrangement* outputs,
                               int32_t numOuts) override;
    uint32_t getLatencySamples() override { return static_cast<uint32_t>(latency_); }
    tresult setupProcessing(const Vst::ProcessSetup& setup) override;
    tresult process(Vst::ProcessData& data) override;
    // The state is the gain, a 32-bit little-endian float; a state that holds no finite gain
    // of at least 0 is refused (kResultFalse) and the gain stays.
    tresult getState(IBStream* stream) override;
    tresult setState(IBStream* stream) override;

    // Control thread; the next block uses the new gain.
    void setGain(float gain) { gain_.store(gain, std::memory_order_relaxed); }
    float getGain() const { return gain_.load(std::memory_order_relaxed); }
    void setRefusing(bool refusing) { refusing_ = refusing; }
    // Writes this value into output channel 0's last sample after processing (a faulty
    // plug-in), while set.
    void setLastSampleOverride(bool on, float value)
    {
        overrideValue_ = value;
        overrideLast_ = on;
    }
    // The input silence flags of bus 0 and 1 seen by the last call.
    uint64_t getSeenInputSilence(int32_t bus) const { return bus == 0 ? seenSilence_[0] : seenSilence_[1]; }
    // The last sample of input bus 0's channel 0 seen by the last call.
    float getSeenLastInput() const { return seenLastInput_; }
    // The calls without samples (parameters only).
    int32_t countParameterCalls() const { return parameterCalls_; }

protected:
    ~VstPlugGain() override = default;

    void applyParameters(Vst::ProcessData& data);

    std::atomic<float> gain_;
    int32_t latency_;
    std::vector<std::vector<float>> lines_;
    int64_t written_ = 0;
    uint64_t seenSilence_[2] = {};
    float seenLastInput_ = 0.0f;
    int32_t parameterCalls_ = 0;
    float overrideValue_ = 0.0f;
    bool overrideLast_ = false;
    bool refusing_ = false;
};

// "Vorn Tone": no inputs; output bus k (the first stereo, the others mono) plays a sine of
// amplitude 0.25 × (k + 1) at 1/64 of the sample rate, continuing from call to call.
class VstPlugTone : public VstPlugBuiltIn
{
public:
    VORN_DECLARE_TYPE(VstPlugTone, VstPlugBuiltIn)

    static const FUID& classId();

    explicit VstPlugTone(int32_t outputBusses = 1);

    // The sample of output bus `bus` at the plug-in's running sample count `frame`.
    static float sampleAt(int32_t bus, int64_t frame);

    // Takes no input bus and as many outputs as it has; each output keeps its channel count.
    tresult setBusArrangements(Vst::SpeakerArrangement* inputs, int32_t numIns, Vst::SpeakerArrangement* outputs,
                               int32_t numOuts) override;
    tresult setProcessing(bool state) override;
    tresult process(Vst::ProcessData& data) override;

protected:
    ~VstPlugTone() override = default;

    int64_t played_ = 0;
};

// Registers both under "Audio Module Class" in the program's component registry ("Vorn Gain",
// "Vorn Tone"); the start procedure "VstPlugBuiltIn" (priority 50) calls it. False when the
// registry refused one.
bool registerBuiltInPlugins();

} // namespace vorn
