// VstOpEffect, the operator that runs the audio side of one hosted plug-in inside the processing
// graph: set-up, activation, arrangement negotiation, side-chain busses and block processing with
// protection against denormal and invalid samples.
#pragma once

#include "vstaudioplug/vstaudiocomponent.h"
#include "vstaudioplug/vstparameterchanges.h"
#include "vstaudioplug/vstplugpanner.h"
#include "vstprocessor/vstoperator.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <vector>

namespace vorn {

class VstCtrlInternalEffect;
class VstOpBus;

// process, armSilenceCheck, checkSilent and setCurrentSlot run on the real-time thread of the
// owning unit and neither allocate nor lock. Everything else runs in a control thread while the
// owning unit is held or the engine is stopped, with the plug-in switched off around bus changes.
// An effect starts switched off. Without controller it sends no parameter changes and no events
// and answers false to both flag queries.
class VstOpEffect : public VstOperator
{
public:
    VORN_DECLARE_CMCLASS(VstOpEffect, VstOperator)

    explicit VstOpEffect(const char* name = "");

    // The operator state and the same audio component (a reference of its own), the process
    // block, the counters and the flags; no side-chain bus of its own.
    CmObject* clone() const override { return new VstOpEffect(*this); }

    void setName(const char* text) override;
    void setBlockSize(int32_t blockFrames, int32_t rampFrames) override;
    void setSampleRate(double rate) override;
    void suspend() override;
    void resume() override;
    // On: the pending processing set-up first; then the node flag and the plug-in's activation.
    void setEnabled(bool on) override;
    void setProcessMode(int32_t mode) override;
    void reset() override;
    // Only while enabled: the node's, then the plug-in's processing state.
    void start() override;
    void stop() override;
    // The operator's, then the plug-in's bus buffers follow the slot (no allocation).
    void setCurrentSlot(int32_t slot) override;
    // True, whatever the plug-in answered; false only without audio component.
    bool process() override;
    void adoptName(CmObject* source) override;
    bool prepareBuffers(ABufferPool* pool) override;
    void armSilenceCheck(int32_t bus) override;
    bool checkSilent(int32_t bus) override;
    bool setBusArrangements(const std::vector<CmObject*>& inputs, const std::vector<CmObject*>& outputs) override;
    bool setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output) override;
    // An empty arrangement (one shared instance) while arrangementResetPending is set.
    ASpeakerArrangement* getInputArrangement(int32_t bus) override;
    int32_t countSideChains() override { return sideChainBus_ ? 1 : 0; }
    // The side-chain bus, whatever the index.
    VstOpBus* getSideChain(int32_t index) override { return sideChainBus_; }
    int32_t getLatencySamples() override;
    int32_t getTailSamples() override;
    // The operator's; then, when the plug-in takes presentation latencies, each audio output
    // bus's offset less the plug-in's latency (0 when the latency is the larger).
    void setTimeOffset(int32_t samples) override;
    // The controller's answers to the flag queries; false without controller.
    bool isExternalEffect() override;
    bool isAlwaysProcessWanted() override;

    // The side-chain bus ("SideChain", bus type 19, UID from 4000000 up, a child) for the
    // plug-in's input bus 1 when that is auxiliary; further auxiliary inputs get none, as nothing
    // would feed them. Answers the number made.
    virtual int32_t createSideChainBusses();
    // Releases the old component, holds the new one, marks the set-up pending.
    virtual void setAudioComponent(VstAudioComponent* component);
    // Delivers the controller's pending parameter changes with a call of no samples when a flush
    // is requested; without the on-demand flush interface on every call. Real-time thread of the
    // owning unit, after its block.
    virtual void flushParameters();
    // The operator's busses take the lists' arrangements (at least one bus each side). True.
    virtual bool applyBusArrangements(const std::vector<CmObject*>& inputs, const std::vector<CmObject*>& outputs);
    // False when input bus index + 1 does not exist; else the plug-in's activation of it.
    virtual bool activateSideChainInput(int32_t index, bool on);
    // Input busses 1 and up are disconnected; while side-chaining is on, the side chain feeds
    // input bus 1 speaker by speaker.
    virtual void connectSideChains();

    // Holds a reference to the new controller, releases the old one; the flushes are on demand
    // only when the audio component answers the on-demand flush interface.
    void setController(VstCtrlInternalEffect* controller);
    VstCtrlInternalEffect* getController() const { return controller_; }
    // The controller's request: counted up when no request is pending. Any thread.
    void requestFlush();
    bool isFlushOnRequestOnly() const { return flushOnRequestOnly_; }

    bool setSideChainActive(bool on);
    bool isSideChainActive() const { return sideChainActive_; }
    // False without side-chain bus.
    bool removeSideChainBus();
    // Sends the processing set-up when it is pending or force is set; the plug-in's answer,
    // false without audio component, true when nothing had to be sent.
    bool prepareProcessing(bool force);
    // The plug-in's current arrangements become the operator's busses; with applyToPlugin they
    // are also proposed to the plug-in, whose answer is the result. False without component.
    bool renegotiateArrangements(bool outputsOnly, bool applyToPlugin);

    // Runs the plug-in outside the processing tree for an offline audio process: numSamples
    // samples of the operator's input channel count from inputs into its output channel count
    // of outputs, protected as in a block; the context (may be null) shifted by offset samples.
    // False without audio component or for a count below 1.
    bool processOffline(float** inputs, float** outputs, int32_t numSamples, const Vst::ProcessContext* context,
                        int64_t offset);
    // The same for a plug-in that changes the length: the request's input samples in, up to its
    // capacity out (the produced samples protected). False without the offline extension.
    bool processOfflineVariable(Vst::OfflineVariableRequest& request, const Vst::ProcessContext* context,
                                int64_t offset);
    // The extension's ratio (above 0: the plug-in changes the length), -1 without it.
    float getOfflineRatio();
    // The samples that will be fed (the caller adds the latency); true when the plug-in takes it.
    bool setOfflineSampleCount(int32_t count);

    VstAudioComponent* getAudioComponent() const { return audioComponent_; }
    const EffectProcessBlock& getProcessBlock() const { return processBlock_; }
    bool isSetupPending() const { return needsSetup_; }
    void setDeactivateOnSuspend(bool on) { deactivateOnSuspend_ = on; }
    void setSuppressArrangementChanges(bool on) { suppressArrangementChanges_ = on; }
    // Set by the panner's controller when it switches panners.
    void setArrangementResetPending(bool on) { arrangementResetPending_ = on; }
    bool isArrangementResetPending() const { return arrangementResetPending_; }
    int32_t getPendingInputSilence() const { return pendingInputSilence_; }

    static bool isEffect(const CmObject* object);

    // The standard panner the audio component runs, when a block program may run it directly:
    // the operator is a VstOpEffect itself (not a subclass with a block of its own), the plug-in
    // is the built-in panner, the operator has one bus each side, each with the plug-in's channel
    // count, and no side chain. Found again by every preparation of the buffers; null otherwise.
    VstPlugPanner* getDirectPanner() const { return directPanner_; }
    // process for the direct panner by the panner's own steps rather than a processing call:
    // the flush bookkeeping and the controller's changes over the block's span, the input
    // protection, the samples and their silence flags, the output protection. The built-in
    // panner takes no events and reports no output changes, so none are collected. Real-time
    // thread, with a direct panner only.
    void processDirect()
    {
        beginDirect();
        finishDirect();
    }
    // processDirect in two halves, for a program that may scale the samples itself: beginDirect
    // hands the block's changes to the panner. Then either finishDirect plays the block, or
    // heldDirectGains answered the gains of a block that needs no ramp, needsNoProtection found
    // that its samples need no protection, and the program scaled them by the gains, after which
    // finishHeld records the block.
    void beginDirect();
    void finishDirect();
    // For channels that are their own input and output: true with the gains when the panner
    // holds a stereo balance over the whole block. It answers the same while the panner's change
    // count and the buffers stay as they are and every block between is held.
    bool heldDirectGains(VstPlugPanner::Gains& gains) const;
    // After heldDirectGains: true when the input is not marked silent and the last samples the
    // block would take in and give out (lastIn per channel, and in x gain, or in alone at a gain
    // of exactly 1) call for no protection.
    bool needsNoProtection(const float* lastIn, const VstPlugPanner::Gains& gains) const
    {
        return !(pendingInputSilence_ & 1) && passesUnprotected(lastIn[0], gains.left) &&
               passesUnprotected(lastIn[1], gains.right);
    }
    void finishHeld(const VstPlugPanner::Gains& gains)
    {
        directPanner_->takeHeldBalance(gains);
        outputSilence_ = 0;
        pendingInputSilence_ = 0;
    }
    // Starts loading the lines a direct block reads first: bus 0's record and the block fields.
    void prefetchDirectFields() const
    {
        __builtin_prefetch(&first_);
        __builtin_prefetch(&controller_);
    }
    // Then the lines the block fields point to that a direct block reads: the controller's
    // change line and the direct panner's block fields. Loads their addresses from the block
    // fields: the real-time thread, as a block.
    void prefetchDirectPeers() const;
    // The lines prefetchDirectPeers asks for (null where there is none), for a caller that keeps
    // them and asks for them later without first loading the block fields. Real-time thread.
    void listDirectPeers(const void* (&lines)[3]) const;

protected:
    VstOpEffect(const VstOpEffect& other);
    // Removes the side-chain bus and releases the audio component.
    ~VstOpEffect() override;

    // The processing set-up (switching the plug-in off and on around it); the plug-in's answer,
    // false without audio component.
    bool sendSetup();
    // The plug-in's current arrangements of the side's busses from `first` up; a bus that
    // cannot be read is left out.
    void collectPluginArrangements(int32_t direction, int32_t first, std::vector<IPtr<CmObject>>& list);
    // The plug-in's arrangement of the side's bus 0 is the list's first (an entry that is no
    // arrangement stands for an empty one); true for an empty list, and when the plug-in does not
    // answer its arrangement.
    bool pluginHolds(int32_t direction, const std::vector<IPtr<CmObject>>& list);
    bool negotiate(const std::vector<CmObject*>& inputs, const std::vector<CmObject*>& outputs, bool ownLists);
    void fillContext(Vst::ProcessContext& context) const;
    // The project time in seconds at which the block's parameter changes start.
    double parameterTime(const Vst::ProcessContext& context) const;
    // The samples one call hands the plug-in: the engine's block, never more than the last set-up
    // the plug-in took allows (the buffers hold blockFrames samples whatever the last set-up said).
    int32_t blockSamples() const { return blockFrames_ > 0 ? std::min(blockFrames_, setupSamples_) : setupSamples_; }
    // The block of `frames` samples in calls of `piece` samples (fewer in the last), for a plug-in
    // bound to a set-up shorter than the block: each call with the parameter points and the
    // context of its own samples (while playing, where the engine plays them: past the cycle's
    // end from the cycle's start); the block's records and context are set back afterwards and
    // its output silence flags are those of every call. The event lists, which no controller
    // fills, go to each call as they are. Real-time thread.
    void processInPieces(int32_t frames, int32_t piece);
    // The project time (seconds) a block's parameter changes and events cover, and whether the
    // transport plays.
    struct BlockSpan
    {
        double from;
        double to;
        bool playing;
    };
    // The start of every block and flush, on the real-time thread: a pending flush request is
    // served, the context filled and the block's span answered.
    BlockSpan beginBlockSpan(Vst::ProcessContext& context);
    // The pending flush request counts as served by this block.
    void takeFlushRequest()
    {
        flushDone_.store(flushRequest_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
    // The checks of one channel, by its last sample: an exact zero (inputs) or a denormal
    // (outputs) gets the alternating offset, an infinite or invalid output is zeroed.
    // The test of the last sample is inline, so that a channel that needs nothing costs no call.
    static void protectInput(int32_t frames, float* channel)
    {
        if (channel && channel[frames - 1] == 0.0f)
            offsetSilentInput(frames, channel);
    }
    static bool needsRepair(float last)
    {
        const uint32_t bits = std::bit_cast<uint32_t>(last);
        const uint32_t exponent = bits & 0x7F800000u;
        return exponent == 0x7F800000u || (exponent == 0 && (bits & 0x007FFFFFu) != 0);
    }
    static void protectOutput(int32_t frames, float* channel)
    {
        if (channel && needsRepair(channel[frames - 1]))
            repairOutput(frames, channel, (std::bit_cast<uint32_t>(channel[frames - 1]) & 0x7F800000u) != 0);
    }
    // A channel that is its own output, ending in last, scaled by gain: neither its input nor
    // its output needs protection. A gain of exactly 1 leaves it as it is.
    static bool passesUnprotected(float last, float gain)
    {
        return last != 0.0f && !needsRepair(gain == 1.0f ? last : last * gain);
    }
    static void offsetSilentInput(int32_t frames, float* channel);
    // Zeroes an invalid channel, else gives a denormal one the alternating offset.
    static void repairOutput(int32_t frames, float* channel, bool invalid);
    void protectInputs(int32_t frames);
    // An offline call's record: the controller's pending changes (no range) and its output
    // queue, no events, the context shifted by offset.
    void prepareOfflineBlock(EffectProcessBlock& block, Vst::ProcessContext& local, const Vst::ProcessContext* context,
                             int64_t offset);
    void finishOfflineBlock(const Vst::ProcessContext& local, int64_t offset);
    // Zeroes the output samples from `handed` up to `frames`, which no call carried (a plug-in
    // that took no set-up, a direct panner's block longer than its set-up) and the buffers still
    // hold as before, then protects every output channel.
    void protectOutputs(int32_t handed, int32_t frames);
    // directPanner_ for the present component and busses.
    void findDirectPanner();

    VstAudioComponent* audioComponent_ = nullptr;
    EffectProcessBlock processBlock_;
    // The context the plug-in is handed during a block; real-time thread only.
    Vst::ProcessContext blockContext_;
    VstOpBus* sideChainBus_ = nullptr;
    bool needsSetup_ = true;
    bool suppressArrangementChanges_ = false;
    bool sideChainActive_ = false;
    bool reactivateOnResume_ = false;
    bool deactivateOnSuspend_ = false;
    bool arrangementResetPending_ = false;
    // What every block reads and writes, the direct panner's too, on one cache line.
    alignas(64) VstCtrlInternalEffect* controller_ = nullptr;
    // Held by the audio component.
    VstPlugPanner* directPanner_ = nullptr;
    int32_t setupSamples_ = 0;
    int32_t pendingInputSilence_ = 0;
    int32_t outputSilence_ = 0;
    // Written by the controller's thread (request) and the real-time thread (done); a request
    // missed in one block is served in the next.
    std::atomic<int32_t> flushRequest_{0};
    std::atomic<int32_t> flushDone_{0};
    bool flushOnRequestOnly_ = false;
    // The block's parameter records as a piece of it sees them; real-time thread only.
    VstParameterChangesPiece inputPiece_;
    VstParameterChangesPiece outputPiece_;
};

} // namespace vorn
