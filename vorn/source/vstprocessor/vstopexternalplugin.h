// VstOpExternalPlugin, the insert-effect operator of a plug-in that stands for outboard
// hardware: the channel's signal leaves through device sends and comes back through device
// returns, with the round trip reported as latency and a bypass while no pin is connected.
#pragma once

#include "vstprocessor/vstopeffect.h"
#include "vstprocessor/vstopexternalbusses.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace vorn {

class VstOpBypass;
namespace Vst {
class IBusDescriptor;
}

// Input busses below the first return input carry the signals to send (bus 0 is the channel's),
// the ones from it the returns; output busses below the first send output carry the returned
// signals (bus 0 goes on down the chain), the ones from it feed the sends. The plug-in gets no
// audio, only its parameters, events and time context. process runs on the real-time thread of
// the channel's unit; negotiation and port changes in a control thread with the unit held.
class VstOpExternalPlugin : public VstOpEffect
{
public:
    VORN_DECLARE_CMCLASS(VstOpExternalPlugin, VstOpEffect)

    explicit VstOpExternalPlugin(const char* name = "");

    // The effect's clone with references of its own to the same sends and returns, and a bypass
    // of its own.
    CmObject* clone() const override { return new VstOpExternalPlugin(*this); }

    // A changed rate (or one not a number) rebuilds the bypass, whose delay follows the latency.
    void setSampleRate(double rate) override;
    bool process() override;
    // Returns, then the operator's own tables (no plug-in buffers), the bypass, then the sends.
    bool prepareBuffers(ABufferPool* pool) override;
    int32_t countSideChains() override { return 0; }
    VstOpBus* getSideChain(int32_t index) override { return nullptr; }
    // The device's own delay and the largest send and return port latencies, plus the
    // plug-in's own latency, within 0 and kMaxLatencySamples; while bypassed by a bypass whose
    // delay was refused, the delay it holds.
    int32_t getLatencySamples() override;
    void setTimeOffset(int32_t samples) override;
    int32_t createSideChainBusses() override { return 0; }
    // The plug-in's channels read the silence buffer and write the scratch buffer.
    void setAudioComponent(VstAudioComponent* component) override;
    // The outputs carry the device's signal, never the plug-in's silence.
    void flushParameters() override;
    // One send per plug-in input bus and one return per output bus, replacing those of an
    // earlier negotiation; then the operator's busses, the wiring and the bypass. True.
    bool applyBusArrangements(const std::vector<CmObject*>& inputs, const std::vector<CmObject*>& outputs) override;
    bool activateSideChainInput(int32_t index, bool on) override { return false; }
    void connectSideChains() override {}

    // A new bypass "external device bypass" mirroring the operator's busses and latency.
    void rebuildBypass();
    // The operator's busses from the counts and arrangements of the sends and returns.
    void arrangeExternalBusses();
    void setDeviceDelay(double seconds);
    void rebuildExternalBusses();
    // The device ports of the sends and returns as the plug-in hands them over: send i takes
    // descriptor i (a missing one disconnects it), the same for the returns; then the bypass
    // follows whether any pin got connected. Control thread.
    void setExternalPorts(Vst::IBusDescriptor* const* sends, int32_t sendCount, Vst::IBusDescriptor* const* returns,
                          int32_t returnCount);
    // The bypass stands in while no send or return pin is connected; taken by the next block.
    // Control thread, after the pins' connections changed.
    void followConnectedPins();
    void setReturnGain(float gain) { returnGain_.store(gain, std::memory_order_relaxed); }

    VstExternalBusSet& getBusSet() { return busSet_; }
    VstOpBypass* getBypassOperator() const { return bypassOperator_; }
    double getDeviceDelay() const { return deviceDelay_; }
    int32_t getReturnInputOffset() const { return returnInputOffset_; }
    int32_t getSendOutputOffset() const { return sendOutputOffset_; }
    float getReturnGain() const { return returnGain_.load(std::memory_order_relaxed); }
    bool isBypassed() const { return bypassed_.load(std::memory_order_relaxed); }
    bool isBypassStopped() const { return bypassStopped_; }

protected:
    VstOpExternalPlugin(const VstOpExternalPlugin& other);
    // Releases the bypass, then the sends and the returns.
    ~VstOpExternalPlugin() override;

    // The plug-in's parameters, events and context for the block, with no audio.
    void processPluginParameters();
    void releaseBypass();

    VstExternalBusSet busSet_;
    VstOpBypass* bypassOperator_ = nullptr;
    double deviceDelay_ = 0.0;
    int32_t returnInputOffset_ = 1;
    int32_t sendOutputOffset_ = 1;
    std::atomic<float> returnGain_{1.0f};
    std::atomic<bool> bypassed_{true};
    bool bypassStopped_ = true;
};

} // namespace vorn
