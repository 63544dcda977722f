// VstOpChannelSplitter and its variants: a channel's signal passed to the main output and fed to
// its sends with ramped gains and tails, with a ramped volume, a peak meter, or both.
#pragma once

#include "vstprocessor/vstoperator.h"
#include "vstprocessor/vstpeaktap.h"

#include "audio/primitives/optchannelsplitter.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace vorn {

class VstOpBus;
class VstOpOutputPatcher;
class VstOpPatcher;

// A setting the owner writes from the control side while blocks run (a relaxed atomic, as a
// block reads it once): each write also counts a change on the counter it is bound to, the
// owning channel's, whose blocks replay a record of their steady block while that count holds.
template <class T>
class VstCountedSetting
{
public:
    explicit VstCountedSetting(T value) : value_(value) {}
    VstCountedSetting(const VstCountedSetting&) = delete;
    VstCountedSetting& operator=(const VstCountedSetting&) = delete;
    VstCountedSetting& operator=(T value)
    {
        store(value);
        return *this;
    }
    // The value first, then the count: a block that reads the count unchanged plays what it
    // recorded, and the next one reads the value.
    void store(T value, std::memory_order order = std::memory_order_relaxed)
    {
        value_.store(value, order);
        if (counter_)
            counter_->fetch_add(1, std::memory_order_release);
    }
    T load(std::memory_order order = std::memory_order_relaxed) const { return value_.load(order); }
    operator T() const { return load(); }
    // Control thread, while no block runs the owner.
    void bind(std::atomic<uint32_t>* counter) { counter_ = counter; }

private:
    std::atomic<T> value_;
    std::atomic<uint32_t>* counter_ = nullptr;
};

// Output bus 0 is the main output, bus s + 1 feeds send s through its "send source patcher" and
// its output patcher to the send's bus. Sends, arrangements and the link tables change while the
// owning unit is held. Levels, volumes and mute ramps are written by the owner from the control
// side while blocks run (relaxed atomics): a block reads each once and plays what it read to its
// end; a write made during a block waits for the next one. Requested states reach process
// through the change counter. process runs on the unit's real-time thread and also processes the
// output patchers of the sends that run.
class VstOpChannelSplitter : public VstOperator
{
public:
    VORN_DECLARE_CMCLASS(VstOpChannelSplitter, VstOperator)

    explicit VstOpChannelSplitter(const char* name = "", int32_t sendCount = 0);

    // The operator state, the counter, tail length and flags; send arrays of its own without
    // patchers, and no link tables until its arrangement is set.
    CmObject* clone() const override { return new VstOpChannelSplitter(*this); }

    void setBlockSize(int32_t blockFrames, int32_t rampFrames) override;
    // Input and every output become the union; the link tables and source patchers follow.
    bool setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output) override;
    // The operator's, then each channel's list of send buffers, then the patchers'.
    bool prepareBuffers(ABufferPool* pool) override;
    void setCurrentSlot(int32_t slot) override;
    void releaseBuffers() override;
    void allocateBuffers() override;
    void selectFirstSlot() override;
    // Only while enabled; the children are not told: the send tails start and stop the output
    // patchers.
    void start() override;
    void stop() override;
    void armSilenceCheck(int32_t bus) override { silenceCheckArmed_ = true; }
    bool checkSilent(int32_t bus) override;
    bool isInputActive(int32_t bus, int32_t speaker) override;
    bool isOutputActive(int32_t bus, int32_t speaker) override { return askSourceOutputActive(0, speaker); }

    // Without a bus the send is taken down; with one, the output patcher feeds it through the
    // send's source patcher. The splitter holds a reference to the patcher while installed.
    // Under a stop of the splitter's root when that runs. Control thread.
    void setSend(int32_t index, VstOpOutputPatcher* outputPatcher, VstOpBus* target);
    // Hands the send with its gain, level and requested state to the other splitter.
    void moveSend(int32_t index, VstOpChannelSplitter* other);
    // Forgets the send's patchers (the source patcher is not released).
    void clearSend(int32_t index);
    void refreshSourcePatcher(int32_t index);
    // Counts a change only for a send with a source patcher whose requested state differs.
    void setSendEnabled(int32_t index, bool on);
    bool isLastSendEnabled() const;
    // Null out of range or without patcher.
    VstOpBus* getSendBus(int32_t index) const;
    VstOpOutputPatcher* getSendPatcher(int32_t index) const;
    int32_t getExtraTailBlocks() const { return tailBlocks_ - 2; }
    int32_t getSendLatency(int32_t index) const;
    int32_t getSendOutputLatency(int32_t index) const;
    // The owner's send level, counted (release); ignored out of range.
    void setSendLevel(int32_t index, float level);
    // The owner's change counter (none: unbound), which every setting written while blocks run
    // also counts: send levels and switches, the meter switch, the variants' volumes and mute.
    // Control thread, while no block runs the splitter.
    virtual void bindChangeCounter(std::atomic<uint32_t>* counter) { ownerChanges_ = counter; }

    // Starts loading the lines a block of the splitter reads first: its bus 0 record, its send
    // lists' headers and its counter (with the variants' volumes after them). Any thread.
    void prefetchBlockFields() const
    {
        __builtin_prefetch(&first_);
        __builtin_prefetch(&sendRamps_);
        __builtin_prefetch(&changeCount_);
    }
    // Then the lines those point to that a block touching the sends reads: the send records,
    // the block's send gains and the channels' links. Loads the lists' addresses: the owning
    // unit's thread, as a block.
    void prefetchSendLists() const
    {
        __builtin_prefetch(sends_.data());
        __builtin_prefetch(sendRamps_.data());
        __builtin_prefetch(channelLinks_.data());
    }
    // A block that would leave the main output as it is and touch no send: in the current slot
    // the outputs are the inputs, no send change waits and no send tail runs (the meter aside).
    // Real-time thread.
    bool isQuietBlock() const
    {
        return passThrough_ && changeCount_.load(std::memory_order_acquire) == appliedCount_ && !anyTail_;
    }

    int32_t getSendCount() const { return sendCount_; }
    int32_t getTailBlocks() const { return tailBlocks_; }
    // Blocks the send still runs; 0 out of range.
    int32_t getSendTail(int32_t index) const;
    float getSendGain(int32_t index) const;
    bool isSendStopped(int32_t index) const;

protected:
    VstOpChannelSplitter(const VstOpChannelSplitter& other);
    // Takes the sends down: the output patchers leave their busses, the source patchers go.
    ~VstOpChannelSplitter() override;

    // One channel's send buffers in the current slot: its row of the link table, and how many
    // of the row's entries are linked. Small, so that a stereo block mostly reads both channels'
    // records from one cache line.
    struct ChannelLink
    {
        float** linkBuffers = nullptr;
        int32_t linkCount = 0;
    };
    // One send: its patchers, the owner's level, the gain reached, the level the block ramps to
    // (read once by prepareSendGains and reached by finishSends), the tail still to run, the
    // requested, applied and stopped states, whether the block feeds it (made by
    // prepareSendGains) and whether the output patcher's block only publishes (made by each
    // preparation; a block then publishes without the patcher's steps). Kept together, so that
    // a block touches one record per send rather than a table per field.
    struct Send
    {
        VstOpPatcher* sourcePatcher = nullptr;
        VstOpOutputPatcher* outputPatcher = nullptr;
        float gain = 1.0f;
        std::atomic<float> level{1.0f};
        float target = 1.0f;
        int32_t tail = 0;
        uint8_t on = 0;
        uint8_t requested = 0;
        uint8_t stopped = 1;
        uint8_t fed = 0;
        uint8_t publishes = 0;
    };
    // The destinations of one channel's block with their start gains and steps.
    struct SendList
    {
        float* const* buffers = nullptr;
        const float* startGains = nullptr;
        const float* steps = nullptr;
        int32_t count = 0;
    };

    bool validSend(int32_t index) const { return index >= 0 && index < sendCount_; }
    void noteOwnerChange()
    {
        if (ownerChanges_)
            ownerChanges_->fetch_add(1, std::memory_order_release);
    }
    // Channel c's row of the link table in the slot; null outside the table.
    float** linkRow(int32_t slot, size_t c);
    // passThrough_ from the current slot's tables; after every change of them or of the slot.
    void refreshPassThrough();
    void joinSend(int32_t index, VstOpOutputPatcher* outputPatcher, VstOpBus* target);
    void updateTailLength();
    // The block touches the sends: the requested states apply.
    bool beginSends();
    // Once per block that touches the sends: each send's start gain and step, and whether the
    // block feeds it at all. The gains do not depend on the channel, so no channel computes them.
    void prepareSendGains(bool runningOnly = false, bool toSilence = false);
    // Channel c's destinations with the gains prepareSendGains made; the channel's link table
    // itself when it links every send and every send is fed, else gathered into the list arrays
    // (valid until the next channel's list). The first case, a steady block's, is inline.
    SendList sendListOf(int32_t c)
    {
        if (static_cast<size_t>(c) >= channelLinks_.size())
            return {};
        const ChannelLink& link = channelLinks_[static_cast<size_t>(c)];
        // Links are made in send order, one per send at most: as many links as sends means link
        // k feeds send k, so the link table and the per-send gains are the list as they stand.
        if (link.linkBuffers && everySendFed_ && link.linkCount == sendCount_)
            return {link.linkBuffers, sendRamps_.data(), sendRamps_.data() + sendCount_, link.linkCount};
        return gatherSendList(c);
    }
    // Any other list: the fed sends channel c links, gathered into the list arrays.
    SendList gatherSendList(int32_t c);
    void finishSends();
    // Runs, counts down and stops the output patchers of the sends with a tail.
    void runSendTails();
    void silenceChannel(int32_t c, const SendList& list);

    // What only preparation, start or a block with a changed send list reads. The link table
    // holds a row of sendCount_ entries per slot and channel, slot by slot, made once the
    // arrangement is set (none without sends); linkSends_ the send of each linked entry, a row
    // per channel.
    std::vector<float*> linkTable_;
    std::vector<int32_t> linkSends_;
    int32_t linkSlots_ = 0;
    double inverseBlockFrames_ = 0.0;
    std::vector<float*> sendBuffers_;
    std::vector<float> sendStartGains_;
    std::vector<float> sendSteps_;
    std::atomic<uint32_t>* ownerChanges_ = nullptr;
    // What a block reads, in two cache lines: the first starts with the block's gains, the sends
    // and the channels' links (a block reads where each list starts and ends), the second holds
    // the counter and flags with the send count and tail length, and the variants' own fields
    // (the volumes) follow them in the same line.
    // Made by prepareSendGains: each send's start gain for the block, then each send's step.
    alignas(64) std::vector<float> sendRamps_;
    std::vector<Send> sends_;
    std::vector<ChannelLink> channelLinks_;
    // The counter, the applied count and the four flags after them fill 12 bytes: aligned to
    // 16, they never straddle two cache lines, so that a block reads them from one.
    alignas(16) std::atomic<int32_t> changeCount_{0};
    int32_t appliedCount_ = 0;
    // Read by every block, beside the counter. passThrough: in the current slot's tables every
    // channel of the main output is its input's buffer, so that a block without sends, meter or
    // gain leaves the samples as they are without reading the tables.
    bool touching_ = false;
    bool anyTail_ = false;
    bool passThrough_ = false;
    // The meter switch of the metering variant (VstOpChannelVuSplitter), here beside the counter
    // rather than behind the send tables, so that a block reads one line less. Switched from the
    // control side while blocks run.
    std::atomic<bool> metering_{false};
    int32_t sendCount_ = 0;
    int32_t tailBlocks_ = 2;
    bool everySendFed_ = false;
    bool silenceCheckArmed_ = false;
    bool hasSourcePatchers_ = false;
};

// A ramped main volume (the fader), with a mute ramp that can fade the sends too.
class VstOpChannelVolumeSplitter : public VstOpChannelSplitter
{
public:
    VORN_DECLARE_CMCLASS(VstOpChannelVolumeSplitter, VstOpChannelSplitter)

    explicit VstOpChannelVolumeSplitter(const char* name = "", int32_t sendCount = 0)
        : VstOpChannelSplitter(name, sendCount)
    {
    }

    CmObject* clone() const override { return new VstOpChannelVolumeSplitter(*this); }

    void resume() override;
    void start() override;
    bool process() override;
    void bindChangeCounter(std::atomic<uint32_t>* counter) override;

    // Written by the owner while blocks run; each block reads them once.
    VstCountedSetting<float> targetVolume{1.0f};
    VstCountedSetting<bool> muteRamp{false};
    // The fade of a change of the channel's chain while it plays: a second mute, kept apart from
    // the user's, which ramps the output and the running sends to zero as muteRamp does and, once
    // cleared, ramps them up again. Set and cleared by the owner.
    VstCountedSetting<bool> changeFade{false};
    // Whether the mute silences the sends too (those before the fader: the others fall silent
    // with the output). Written by the owner while blocks run, as the mute is.
    VstCountedSetting<bool> fadeSendsOnMute{true};
    float getCurrentVolume() const { return currentVolume_; }
    // Either mute holds the output at zero.
    bool isMuted() const
    {
        return muteRamp.load(std::memory_order_relaxed) || changeFade.load(std::memory_order_relaxed);
    }
    // The blocks processed while changeFade was set: the owner waits for them before it changes
    // the chain. Any thread.
    int32_t countChangeFadeBlocks() const { return changeFadeBlocks_.load(std::memory_order_acquire); }

    // What a fused block plays, recorded so that the blocks after it can play it again without
    // the fader's checks while nothing it was made from changes: the volume, each channel's
    // buffers and send list (the buffers with their held gains, at most
    // OptChannelSplitter::kMaxHeldDestinations), and the output patchers of the sends it feeds,
    // with whether each only publishes its block.
    static constexpr int32_t kMaxSteadyTails = 4;
    struct SteadyFused
    {
        struct Channel
        {
            const float* input = nullptr;
            float* output = nullptr;
            float* sends[OptChannelSplitter::kMaxHeldDestinations] = {};
            float sendGains[OptChannelSplitter::kMaxHeldDestinations] = {};
            int32_t sendCount = 0;
        };
        float volume = 0.0f;
        int32_t tailCount = 0;
        Channel channels[2];
        VstOpOutputPatcher* tails[kMaxSteadyTails] = {};
        bool publishes[kMaxSteadyTails] = {};
    };

    // The block fused with a gain stage behind the fader, for a program that proved nothing
    // else reads the main output between them; real-time thread. prepareFused answers whether
    // this block can be: the volume holds, no mute ramp or send change waits, every fed send
    // holds its gain and at most OptChannelSplitter::kMaxHeldDestinations feed a channel (the
    // most the fused pass takes), and every channel is active on both sides. It writes only the
    // block's send gains and the volume it read; a volume or send change written after it waits
    // for the next block. heldOutput is sample i of channel c's main output in such a block.
    // runFused plays it: channel c's main output is the input x volume x postGains[c] in one
    // pass, the two products as a separate stage would take them, the sends as process feeds
    // them; with peaks, each channel's largest magnitude out is raised in its cell, as a meter
    // behind the stage would.
    bool prepareFused();
    float heldOutput(int32_t c, int32_t i) const { return getInputs(0)[c][i] * currentVolume_; }
    void runFused(const float* postGains, VSTPeakTap* peaks);
    // After prepareFused answered true, before runFused: true with the record of the block when
    // the block leaves the fader as it finds it (the volume holds, and every send it feeds is on
    // at its level with its tail running, or it feeds none), so that a later block that finds the
    // same holds may play the record instead; false for other than two channels or more than
    // kMaxSteadyTails sends fed. Real-time thread.
    bool captureSteadyFused(SteadyFused& record);
    // A block of the record, as runFused plays it: each channel's main output and sends, the
    // output peaks raised as there, and the sends' output patchers run. The fader's own state is
    // left as such a block leaves it. Real-time thread.
    static void runSteadyFused(int32_t frames, const SteadyFused& record, const float* postGains, VSTPeakTap* peaks);

protected:
    VstOpChannelVolumeSplitter(const VstOpChannelVolumeSplitter& other);
    ~VstOpChannelVolumeSplitter() override = default;

    // The fed sends hold their gains and no channel's list is longer than the fused pass takes;
    // sendsSteady_ says whether every fed send is on at its level with its tail running.
    bool fusedSendsHold();

    float currentVolume_ = 1.0f;
    // Counted by the real-time thread alone, while changeFade is set.
    std::atomic<int32_t> changeFadeBlocks_{0};
    // The target prepareFused read.
    float fusedVolume_ = 1.0f;
    bool sendsSteady_ = false;
};

// A peak meter per channel on the main output: each metered block raises the channel's peak
// cell, which the meter passes take from the GUI thread. At most VSTPeakTap::kMaxChannels
// channels are metered.
class VstOpChannelVuSplitter : public VstOpChannelSplitter
{
public:
    VORN_DECLARE_CMCLASS(VstOpChannelVuSplitter, VstOpChannelSplitter)

    explicit VstOpChannelVuSplitter(const char* name = "", int32_t sendCount = 0)
        : VstOpChannelSplitter(name, sendCount)
    {
    }

    CmObject* clone() const override { return new VstOpChannelVuSplitter(*this); }

    bool setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output) override;
    bool process() override;

    // Zeros the peak cells; any thread.
    void setMetering(bool on);
    bool isMetering() const { return metering_.load(std::memory_order_relaxed); }
    // The largest magnitude since the cell was zeroed or taken; 0 out of range.
    float getPeak(int32_t channel) const { return peakCells_.peek(channel); }
    // The cells the meter passes take the peaks from.
    VSTPeakTap& getPeakCells() { return peakCells_; }

protected:
    VstOpChannelVuSplitter(const VstOpChannelVuSplitter& other);
    ~VstOpChannelVuSplitter() override = default;

    // Splits channel c to the output and the list's sends; the block's peak of the main output's
    // channel c goes into its cell.
    void splitMetered(int32_t c, float* input, float* output, const SendList& list);

    VSTPeakTap peakCells_;
};

// The meter before a ramped volume: it shows the level before the fader.
class VstOpChannelVuVolumeSplitter : public VstOpChannelVuSplitter
{
public:
    VORN_DECLARE_CMCLASS(VstOpChannelVuVolumeSplitter, VstOpChannelVuSplitter)

    explicit VstOpChannelVuVolumeSplitter(const char* name = "", int32_t sendCount = 0)
        : VstOpChannelVuSplitter(name, sendCount)
    {
    }

    CmObject* clone() const override { return new VstOpChannelVuVolumeSplitter(*this); }

    void resume() override;
    void start() override;
    bool process() override;
    void bindChangeCounter(std::atomic<uint32_t>* counter) override;

    // Written by the owner while blocks run; each block reads it once.
    VstCountedSetting<float> targetVolume{1.0f};
    float getCurrentVolume() const { return currentVolume_; }
    // A block process would leave at once: the outputs are the inputs, no send change waits
    // and no send tail runs, nothing meters and the volume holds at 1. Real-time thread.
    bool isIdleBlock() const
    {
        return isQuietBlock() && !isMetering() && targetVolume.load(std::memory_order_relaxed) == 1.0f &&
               currentVolume_ == 1.0f;
    }

protected:
    VstOpChannelVuVolumeSplitter(const VstOpChannelVuVolumeSplitter& other);
    ~VstOpChannelVuVolumeSplitter() override = default;

    float currentVolume_ = 1.0f;
};

} // namespace vorn
