// VstAudioComponent, the host's wrapper of a plug-in's component and audio processor, and
// EffectProcessBlock, what an effect operator hands it for every processing call.
#pragma once

#include "vstaudioplug/vstprocessinterfaces.h"

#include "base/fobject.h"
#include "base/fstring.h"

#include <cstdint>
#include <vector>

namespace vorn {

class ASpeakerArrangement;

// The operator-side image of one processing call.
struct EffectProcessBlock
{
    int32_t numSamples = 0;
    Vst::ProcessContext* processContext = nullptr;
    Vst::IParameterChanges* inputParameterChanges = nullptr;
    Vst::IParameterChanges* outputParameterChanges = nullptr;
    Vst::IEventList* inputEvents = nullptr;
    Vst::IEventList* outputEvents = nullptr;
    int32_t inputSilenceFlags = 0;
    int32_t outputSilenceFlags = 0;
};

// Every operation answers false or 0 when the plug-in part it needs is absent. process and
// processParametersOnly run on the real-time thread of the owning unit and allocate nothing;
// everything else runs in a control thread while the plug-in is not processed.
class VstAudioComponent : public CmObject
{
public:
    VORN_DECLARE_TYPE(VstAudioComponent, CmObject)

    // The on-demand parameter flush interface a component may answer.
    static const FUID& onDemandFlushIid();

    // Holds a reference to each interface the plug-in answers; none gives an empty wrapper.
    // The category text decides the flag "isExternalEffect".
    explicit VstAudioComponent(FUnknown* plugin, const char* category = "");
    VstAudioComponent(const VstAudioComponent&) = delete;

    // A new wrapper (one reference) of a new instance of the registered class of the category
    // "Audio Module Class"; null when the class is unknown or is no audio processor.
    static VstAudioComponent* createFromRegistry(const FUID& classId);

    bool hasProcessor() const { return processor_ != nullptr; }
    Vst::IAudioProcessor* getProcessor() const { return processor_; }

    // The most busses of one direction a plug-in may have (far more than any has; the buffer
    // tables stay small) and the most channels of one bus (a bus's speaker arrangement names at
    // most 64 speakers). A plug-in that names more is damaged.
    static constexpr int32_t kMaxBusses = 1024;
    static constexpr int32_t kMaxBusChannels = 64;

    // 0 when the plug-in answers a negative count or one above kMaxBusses.
    int32_t getBusCount(int32_t mediaType, int32_t direction);
    bool getBusInfo(int32_t mediaType, int32_t direction, int32_t index, Vst::BusInfo& info);
    // The plug-in's arrangement of that audio bus; false (arrangement untouched) when it does
    // not answer.
    bool getBusArrangement(int32_t direction, int32_t index, ASpeakerArrangement& arrangement);
    bool activateBus(int32_t mediaType, int32_t direction, int32_t index, bool on);
    // The component's own state into or out of the stream (from its position); false when the
    // component refuses or keeps none. Control thread, while the plug-in is not processed.
    bool getState(IBStream& stream);
    bool setState(IBStream& stream);
    // Entries that are no ASpeakerArrangement count as empty arrangements. True when the
    // plug-in accepts.
    bool setBusArrangements(const std::vector<CmObject*>& inputs, const std::vector<CmObject*>& outputs);

    // [bus][channel] buffer pointers of the operator, or none.
    using ChannelTables = std::vector<std::vector<float*>>;
    // Makes the plug-in's bus buffer arrays for its audio busses, points every input channel at
    // the engine's silence buffer and every output channel at its scratch buffer, then takes the
    // operator's pointers for the busses and channels it has. False without processor, and false with no busses on either
    // side when the plug-in names more than kMaxBusses busses or a bus of more than
    // kMaxBusChannels channels.
    bool setBusBuffers(const ChannelTables* inputs, const ChannelTables* outputs);
    // Points the arrays made by setBusBuffers at other tables of the same shape (another block
    // slot's); channels the tables lack keep the silence or scratch buffer. Allocates nothing:
    // real-time thread of the owning unit.
    void rebindBusBuffers(const ChannelTables* inputs, const ChannelTables* outputs);

    bool setupProcessing(const Vst::ProcessSetup& setup);
    // Passed on only when it differs from the state last sent.
    void setActive(bool on);
    void setProcessing(bool on);
    bool isActive() const { return active_; }
    int32_t getProcessMode() const { return processMode_; }

    // Cached until the next set-up or activation change. Both are held to INT32_MAX.
    int32_t getLatencySamples();
    int32_t getTailSamples();

    // One processing call with the block's sample count and the buffers of setBusBuffers from
    // their sample `offset` on (a block handed in pieces; the shared silence and scratch buffers
    // are handed from their start), in bus records whose silence flags, channel counts and
    // pointer arrays are the host's again at every call.
    bool process(EffectProcessBlock& block, int32_t offset = 0);
    // A bus is silent when it has channels and the flags mark every one of them silent.
    static bool isBusSilent(uint64_t flags, int32_t channels)
    {
        const uint64_t all = channels >= 64 ? ~uint64_t(0) : (uint64_t(1) << channels) - 1;
        return channels > 0 && (flags & all) == all;
    }
    // A call with 0 samples and no audio busses carrying the parameter changes and the
    // context (with outputs: also the output changes and both event lists); afterwards the
    // block's output silence flags are all ones.
    bool processParametersOnly(EffectProcessBlock& block, bool withOutputs);

    // One call outside the graph with explicit buffers on bus 0 of each side (the other busses
    // get none), the pending parameter changes and the context of the block.
    bool processSingleBus(float** inputs, int32_t inputChannels, float** outputs, int32_t outputChannels,
                          int32_t numSamples, EffectProcessBlock& block);

    // The offline extension: the plug-in's ratio, or -1 without the extension.
    float getOfflineRatio();
    // False without the extension or when the plug-in refuses the count.
    bool setOfflineSampleCount(int32_t count);
    // The extension's variable-length call; false without the extension. The consumed and
    // produced counts come back within 0 and the input count or the output capacity.
    bool processOfflineVariable(Vst::OfflineVariableRequest& request, int32_t inputChannels, int32_t outputChannels,
                                EffectProcessBlock& block);

    // "isExternalEffect": the category names "OnlyRT", "External" or "DSPBased".
    bool queryFlag(const char* name) const;
    bool hasPresentationLatency() const { return presentation_ != nullptr; }
    bool setAudioPresentationLatencySamples(int32_t direction, int32_t bus, uint32_t samples);
    bool answersOnDemandFlush() const { return onDemandFlush_; }

protected:
    ~VstAudioComponent() override;

    struct BusSide
    {
        std::vector<Vst::AudioBusBuffers> busses;
        std::vector<std::vector<float*>> channels;
        // The pointers of a call from a sample offset on, the shape of channels.
        std::vector<std::vector<float*>> shifted;
    };
    // False when the plug-in's counts are beyond the bounds (the side is then partly made).
    bool makeSide(BusSide& side, int32_t direction, float* initial, const ChannelTables* tables);
    static void pointSide(BusSide& side, float* initial, const ChannelTables* tables);
    // Each bus record of the side takes its channel count and pointer array again. Allocates
    // nothing.
    static void renewRecords(BusSide& side);
    // The records point at the shifted pointers: each channel from the sample offset on.
    // Allocates nothing.
    static void shiftRecords(BusSide& side, int32_t offset);

    Vst::IComponent* component_ = nullptr;
    Vst::IAudioProcessor* processor_ = nullptr;
    Vst::IAudioPresentationLatency* presentation_ = nullptr;
    Vst::IOfflineProcessor* offline_ = nullptr;
    String category_;
    BusSide inputs_;
    BusSide outputs_;
    int32_t latency_ = -1;
    int32_t processMode_ = Vst::kRealtime;
    bool active_ = false;
    bool onDemandFlush_ = false;
};

} // namespace vorn
