// VstProcessChannel, the processing unit of a mixer channel: its fixed chain of splitters and
// patchers from the source to the output bus, its block processing with silence detection and
// tails, and its part in the latency pass.
#pragma once

#include "vstprocessor/vstprocessunit.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace vorn {

class GPreferenceManager;
class VSTChannel;
class VstOpBus;
class VstOpChannelVolumeSplitter;
class VstOpChannelVuSplitter;
class VstOpChannelVuVolumeSplitter;
class VstOpOutputPatcher;
class VstOpOutputSplitterPatcher;
class VstOpPatcher;
class VstOperator;
class VstOpVelkorOutputBus;

// The chain runs "input splitter" -> "input splitter patcher" -> "pre splitter patcher" (the
// fader) -> "post splitter patcher" (the post-fader meter) -> "main output patcher" (the panner,
// then the output splitter, then the output delay) into the output bus. process runs on the
// real-time thread the scheduler gives the unit and neither allocates nor locks; every other
// operation runs in a control thread while the unit is held or the root is stopped.
class VstProcessChannel : public VstProcessUnit
{
public:
    VORN_DECLARE_CMCLASS(VstProcessChannel, VstProcessUnit)

    // Meter positions of setMeterPosition.
    static constexpr int32_t kMeterOff = 0;
    static constexpr int32_t kMeterInput = 1;
    static constexpr int32_t kMeterPostFader = 2;
    static constexpr int32_t kMeterOutput = 3;

    // A source reports signal when one of its samples exceeds this magnitude.
    static constexpr float kSilenceThreshold = 1e-10f;

    // The registry's creation makes an empty unit without chain.
    VstProcessChannel();
    // The chain, the meter at the output splitter, enabled. The unit takes the mixer channel's
    // name; the mixer channel is not counted. sendCount is the number of sends and foldbacks the
    // pre and post splitters feed, outputCount the number of direct outputs of the output
    // splitter. The panner (or null) becomes the main output patcher's operator.
    VstProcessChannel(VSTChannel* mixerChannel, int32_t sendCount, VstOperator* panner, int32_t outputCount);
    VstProcessChannel(const VstProcessChannel&) = delete;

    // A channel is not copied: its chain belongs to it alone. Null.
    CmObject* clone() const override { return nullptr; }

    bool process() override;
    void start() override;
    void stop() override;
    int32_t getLatencySamples() override;
    void computeLatency(int32_t& value, VstOpOutputPatcher* output) override;
    void beginLatencyPass(VstLatencyPassContext& context, VstOpOutputPatcher* output) override;
    void getUnitLatency(int32_t& value, VstOpOutputPatcher* output) override;
    void endLatencyPass() override;
    int32_t countSources() override;
    VstProcessUnit* getSource(int32_t index) override;
    int32_t countTargets() override { return static_cast<int32_t>(connectedOutputs_.size()); }
    VstProcessUnit* getTarget(int32_t index) override;
    bool prepareSlotBuffers(ABufferPool* pool) override;
    bool syncSlots() override;
    bool isInSync() override;

    // The operator that delivers the channel's input (not owned; a child while it is the
    // source), or none. Prepares the buffers and asks the root for a new order.
    void setSource(VstOpBus* source);
    VstOpBus* getSource() const { return source_; }
    // The main output patcher's destination; prepares and asks for a new order.
    void setOutputBus(VstOpBus* bus);
    VstOpBus* getOutputBus() const;
    // 0 off, 1 input splitter, 2 post splitter, 3 output splitter; others are ignored.
    void setMeterPosition(int32_t position);
    int32_t getMeterPosition() const { return meterPosition_; }
    // The time offset of the metering splitter in seconds; 0 without meter.
    double getMeterTimeOffset() const;
    // When the main output feeds a device output bus: that bus's audio click switch (nonzero:
    // on) and its two click gains; otherwise nothing.
    virtual void setClickEnabled(int32_t enabled);
    virtual void setClickGains(float left, float right);
    // While set every latency query answers 0.
    void setLatencyIgnored(bool ignored) { latencyIgnored_ = ignored; }
    // Re-computes whether the channel may sleep and how many silent blocks its tail lasts: the
    // splitters' send tails, the output delay and the chain's own latency.
    void updateTail();
    // The output patchers with a destination, main output first.
    void rebuildConnectedOutputs();
    // Gives every operator of the chain its time offset from the accumulated latency.
    void propagateOffsets();
    void clearOffsets();

    // The fader (the pre splitter's volume), written between blocks.
    void setVolume(float volume);

    bool isSleeping() const { return sleeping_; }
    bool isAlwaysProcessing() const { return alwaysProcess_; }
    int32_t getTailBlocks() const { return tailBlocks_; }
    int32_t getSilentBlocks() const { return silentBlocks_; }
    int32_t getStartOffset() const { return startOffset_; }
    VSTChannel* getMixerChannel() const { return mixerChannel_; }
    VstOpChannelVuVolumeSplitter* getInputSplitter() const { return inputSplitter_; }
    VstOpChannelVolumeSplitter* getPreSplitter() const { return preSplitter_; }
    VstOpChannelVuSplitter* getPostSplitter() const { return postSplitter_; }
    VstOpChannelVuSplitter* getOutputSplitter() const { return outputSplitter_; }
    VstOpPatcher* getInputSplitterPatcher() const { return inputSplitterPatcher_; }
    VstOpPatcher* getPreSplitterPatcher() const { return preSplitterPatcher_; }
    VstOpPatcher* getPostSplitterPatcher() const { return postSplitterPatcher_; }
    VstOpOutputSplitterPatcher* getMainOutputPatcher() const { return mainOutputPatcher_; }

    // The preference "VST"/"ActivateSilenceFlags": whether silent input arms the patchers'
    // silence checks. Read by every block without a lock.
    static void setSilenceFlagsActive(bool on);
    static bool areSilenceFlagsActive();

protected:
    ~VstProcessChannel() override;

    // The main output's destination when it is a device output bus, else null.
    VstOpVelkorOutputBus* getDeviceOutput() const;
    // Starts (stops) the input splitter and every chain link.
    void wake();
    void sleep();
    // The links after the input splitter patcher, in chain order.
    VstOperator* firstLinkAfterInput() const;

    static constexpr int32_t kLatencyUnknown = -1;

    std::vector<VstOpOutputPatcher*> connectedOutputs_;
    int32_t meterPosition_ = kMeterOutput;
    int32_t tailBlocks_ = 0;
    int32_t silentBlocks_ = 0;
    int32_t startOffset_ = 0;
    int32_t requestCount_ = 0;
    int32_t inputLatency_ = kLatencyUnknown;
    VSTChannel* mixerChannel_ = nullptr;
    VstOpBus* source_ = nullptr;
    VstOpChannelVuVolumeSplitter* inputSplitter_ = nullptr;
    VstOpPatcher* inputSplitterPatcher_ = nullptr;
    VstOpChannelVolumeSplitter* preSplitter_ = nullptr;
    VstOpPatcher* preSplitterPatcher_ = nullptr;
    VstOpChannelVuSplitter* postSplitter_ = nullptr;
    VstOpPatcher* postSplitterPatcher_ = nullptr;
    VstOpChannelVuSplitter* outputSplitter_ = nullptr;
    VstOpOutputSplitterPatcher* mainOutputPatcher_ = nullptr;
    bool alwaysProcess_ = true;
    bool sleeping_ = true;
    bool latencyIgnored_ = false;

    static std::atomic<bool> silenceFlagsActive_;
};

// Adds "Activate Silence Flags" under "VST", "Plug-ins", kept as "VST"/"ActivateSilenceFlags";
// its value is the channels' silence-flags switch. False when the manager refused it. The start
// procedure "VstProcessChannel" (priority 50) adds it to the process's manager when there is one.
bool addChannelPreferences(GPreferenceManager& manager);

} // namespace vorn
