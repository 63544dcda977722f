// VstProcessChannel, the processing unit of a mixer channel: its fixed chain of splitters and
// patchers from the source to the output bus, its block processing with silence detection and
// tails, and its part in the latency pass.
#pragma once

#include "vstaudioplug/vstplugpanner.h"
#include "vstprocessor/vstinlinelist.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstprocesspartialsum.h"
#include "vstprocessor/vstprocessunit.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

namespace vorn {

class APluginSlot;
class ASendSlot;
class ASlotFolder;
class GPreferenceManager;
class VSTChannel;
class VstOpFreezePlayer;
class VstOpBus;
class VstOpEffect;
class VstOpEQ;
class VstOpOutputPatcher;
class VstOpOutputSplitterPatcher;
class VstOpPatcher;
class VstOperator;
class VstOpVelkorOutputBus;
class VSTPeakTap;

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
    // The meter position for a mixer channel's meter-position value: 0 the input, 2 behind the
    // fader, any other value the output.
    static int32_t meterPositionFor(int32_t channelPosition)
    {
        return channelPosition == 0 ? kMeterInput : channelPosition == 2 ? kMeterPostFader : kMeterOutput;
    }

    // The panner's controller: the panner is gone (none), or an effect operator is the new one.
    static constexpr int32_t kMsgPannerRemoved = 100000;
    static constexpr int32_t kMsgPannerChanged = 100001;

    // A source reports signal when one of its samples exceeds this magnitude.
    static constexpr float kSilenceThreshold = 1e-10f;

    // The registry's creation makes an empty unit without chain.
    VstProcessChannel();
    // The chain, the meter at the output splitter, enabled. The unit takes the mixer channel's
    // name; the mixer channel is not counted. sendCount is the number of sends and foldbacks the
    // pre and post splitters feed, outputCount the number of direct outputs of the output
    // splitter. The panner (or null) becomes the main output patcher's operator.
    VstProcessChannel(VSTChannel* mixerChannel, int32_t sendCount, VstOperator* panner, int32_t outputCount);
    // The chain of a mixer channel with its folders (each may be null; the unit holds a
    // reference to each and is a dependent of every slot they hold when it is made): one pre and
    // post splitter send per send and foldback slot, one output splitter send per direct output,
    // one more for the record tap and one more for listen, which also gives the input splitter
    // its one send. The equaliser operator (or null) goes into the "eq patcher" before the first
    // post-fader insert.
    VstProcessChannel(VSTChannel* mixerChannel, ASlotFolder* inserts, ASlotFolder* sends, VstOperator* eqOperator,
                      VstOperator* panner, bool hasListen, bool hasRecordTap, ASlotFolder* outputs,
                      ASlotFolder* foldbacks);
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
    void slotsPrepared() override;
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
    virtual void setMeterPosition(int32_t position);
    int32_t getMeterPosition() const { return meterPosition_; }
    // The time offset of the metering splitter in seconds; 0 without meter.
    double getMeterTimeOffset() const;
    // The peak cells of the splitter that meters (behind the fader while frozen and metering the
    // input), or null when none meters. The meter passes take the channel's peaks from them.
    VSTPeakTap* getMeterCells() const;
    // The chain's latency in seconds and one block's duration in nanoseconds (0 before the
    // sample rate is set): a meter pass shows its levels that much later and runs once a block.
    double getLatencySeconds();
    int64_t getBlockNanoseconds() const;
    // When the main output feeds a device output bus: that bus's audio click switch (nonzero:
    // on) and its two click gains; otherwise nothing.
    virtual void setClickEnabled(int32_t enabled);
    virtual void setClickGains(float left, float right);
    // While set every latency query answers 0.
    void setLatencyIgnored(bool ignored) { latencyIgnored_ = ignored; }
    // Re-computes whether the channel may sleep and how many silent blocks its tail lasts: the
    // splitters' send tails, and the chain's own latency with the longest output delay added.
    virtual void updateTail();
    // The output patchers with a destination, main output first, then the sends and foldbacks
    // (pre splitter before post splitter for each), the direct outputs, the listen taps and the
    // record tap; then the output effects.
    void rebuildConnectedOutputs();
    // The effect operators those patchers hold (the panner, effects of sends, direct outputs and
    // listen taps): after every block, processed or not, each flushes its parameters.
    void rebuildOutputEffects();
    int32_t countOutputEffects() const { return static_cast<int32_t>(outputEffects_.size()); }
    // The effect operator (not owned, or none) becomes the main output patcher's, switched on and
    // watched; the old one is switched off. Skipped when the unit stays busy. While the driver
    // plays the channel the swap is heard as a dip: it fades out before the hold and in after it.
    // GUI thread.
    void setPanner(VstOperator* effect);
    // Gives every operator of the chain its time offset from the accumulated latency.
    void propagateOffsets();
    void clearOffsets();

    // The fader (the pre splitter's volume), written between blocks.
    void setVolume(float volume);

    // The channel's change count: every setting of its splitters written while blocks run (the
    // volumes, the mute, the sends' levels and switches, the meter switches) counts one, and so
    // does every change of whether the eq patcher's equaliser filters. A block
    // replays the record of its steady output only while the count is the one the record was
    // made under; the changes of the chain itself drop the record, as each is followed by a
    // preparation or a wake-up. Any thread.
    uint32_t countChanges() const { return changeCount_.load(std::memory_order_acquire); }
    // True while the last block played the recorded steady output. Real-time thread, or between
    // blocks.
    bool isPlayingSteadyRecord() const { return steady_.valid && steady_.played; }

    // The equaliser operator (not owned) in the "eq patcher", or none: the patcher is made,
    // placed at the equaliser position and given the operator, or taken out with it. The unit is
    // held for the change; when it stays busy, or there is no insert folder to place it by, the
    // change is skipped. While the driver plays the channel, this and a move are heard as a dip,
    // as an insert's switch is.
    void setEq(VstOperator* eqOperator);
    // Moves the eq patcher before the insert slot of that index (0 to the number of slots);
    // nothing without eq patcher, for another index, or when the unit stays busy.
    void setEqPosition(int32_t index);
    int32_t getEqPosition() const { return eqPosition_; }
    VstOpPatcher* getEqPatcher() const { return eqPatcher_; }
    int32_t getPreFaderInsertCount() const { return preFaderInsertCount_; }
    // The link the first pre-fader insert follows: the eq patcher at position 0, else the input
    // splitter patcher.
    virtual VstOpPatcher* getInsertAnchor() const;
    // The link behind which the insert of that index belongs; null without insert folder.
    VstOpPatcher* insertAnchorFor(int32_t index) const;
    // Relinks the patcher between previous and next, carrying its routes and its neighbours'
    // along; nothing when patcher or previous is missing, or the patcher is previous or next or
    // already follows previous. Control thread, unit held.
    void movePatcher(VstOpPatcher* patcher, VstOpPatcher* previous, VstOpPatcher* next, bool keepInput);
    // Joins the patcher's neighbours and empties the patcher (it stays a child).
    void removePatcher(VstOpPatcher* patcher);

    // Sends, foldbacks, direct outputs and the listen and record taps. Routing changes (connect,
    // listen target) stop the root and restart it; the others hold the unit. A send's move
    // before or behind the fader, a change of its target operator and a change of the listen
    // effects are heard as a dip while the driver plays the channel. GUI thread.
    void connectSend(ASendSlot* slot);
    void connectDirectOutput(ASendSlot* slot);
    void setSendTarget(ASendSlot* slot);
    void setDirectOutputTarget(ASendSlot* slot);
    void switchSendPrePost(ASendSlot* slot);
    void setSendEnabled(ASendSlot* slot, bool on);
    void setSendLevel(ASendSlot* slot);
    void setListenTarget(VstOpBus* bus);
    // A send, foldback or direct output whose slot leaves its folder (kMsgLeavingFolder):
    // its solo feeds are withdrawn, its splitter send lets go of its patcher and bus, the
    // patcher of its destination operator, and the unit stops watching the slot; under the
    // root's stop. The folder's later slots then sit on other places than the unit's sends, so
    // the unit takes no further slot notification: its owner makes a new unit.
    void releaseSendSlot(ASendSlot* slot);
    // The operators (not owned, each may be null) of the pre and post listen patchers.
    void setListenEffects(VstOperator* preEffect, VstOperator* postEffect);
    void setListenEnabled(bool on);
    // A frozen channel listens behind its fader whatever pre asks (its input splitter does not
    // run); the freeze changes apply the mixer channel's listen position again.
    void setListenPreFader(bool pre);
    void setRecordTapEnabled(bool on);
    // With a record tap: the tap's "record tap patcher" feeds the bus (none takes it down),
    // switched on when a bus recorder's recording uses the bus, else off until
    // setRecordTapEnabled.
    void setRecordTapTarget(VstOpBus* bus);
    VstOpOutputPatcher* getRecordTapPatcher() const { return recordTapPatcher_; }
    // The bus of send (foldback) index on whichever splitter carries it; none when unconnected.
    VstOpBus* getSendTarget(int32_t index) const;
    VstOpBus* getFoldbackTarget(int32_t index) const;
    VstOpBus* getPostListenTarget() const;
    // The slot's send index on the pre and post splitters: its index, for a foldback after the
    // sends; -1 for a slot of neither folder.
    int32_t sendIndex(const ASendSlot* slot) const;
    // Makes this channel's mixer channel a solo source of the mixer channels that a send's bus
    // feeds (on), or no longer; only for a send slot (not a foldback or direct output) whose bus
    // is a group, effect or output channel's bus, and only with a mixer channel. The slot notes
    // whether its links stand (ASendSlot::hasSoloFeeds). A link that another linked send of the
    // channel to the same channel shares stays when one of them withdraws.
    void updateSoloFeeds(ASendSlot* slot, bool on);
    bool hasListen() const { return hasListen_; }
    bool isListenPreFader() const { return listenPreFader_; }
    VstOpOutputPatcher* getPreListenPatcher() const { return preListenPatcher_; }
    VstOpOutputPatcher* getPostListenPatcher() const { return postListenPatcher_; }

    // The freeze point: with an exporter a "freeze patcher" holding it is placed behind the
    // insert slot of the freeze position (a slot without plug-in: where its insert would go);
    // none takes the patcher out again. Skipped when the unit stays busy. GUI thread.
    void setFreezeExporter(VstOperator* exporter);
    // A freeze player (the unit keeps a reference) makes the channel frozen: the player starts
    // streaming and sits in the freeze patcher, and each block starts there, leaving the source,
    // the input splitter and the inserts before it unprocessed. None stops the player and takes
    // the patcher out. The meter and listen positions are applied again from the mixer
    // channel's values, or the unit's own without a mixer channel (input metering and the
    // listen tap move behind the fader while frozen). Skipped when the unit stays busy. While
    // the driver plays the channel the change is heard as a dip around the root's restart. GUI
    // thread.
    void setFreezePlayer(VstOpFreezePlayer* player);
    bool isFrozen() const { return frozen_; }
    // The freeze patcher's operator when it is a freeze player, else null.
    VstOpFreezePlayer* getFreezePlayer() const;
    VstOpPatcher* getFreezePatcher() const { return freezePatcher_; }
    int32_t getFreezePosition() const { return freezePosition_; }

    // Inserts. Each holds the unit for its change (1009 and 1012 leave it held until 1010 and
    // 1013 release it); a change that cannot hold the unit is skipped. While the driver plays the
    // channel, a switch (1009 to 1010), a bus change (1012 to 1013), a placement and a link's
    // rebuild are heard as a dip: the channel fades out before the hold and in after it. GUI
    // thread.
    // Links the slot's patcher with its plug-in behind the inserts before it, or (removing, or
    // without plug-in) takes it out of the chain.
    void placeInsert(APluginSlot* slot, bool removing);
    void setInsertEnabled(APluginSlot* slot);
    void checkLatency();
    void detachInsertPlugin(APluginSlot* slot);
    void attachInsertPlugin(APluginSlot* slot);
    void updateInsert(APluginSlot* slot);
    // A routing edit of one of the channel's links: with the unit held, the link rebuilds its
    // connections and the buffers are prepared again, so the next block plays the new routes
    // (fading in, when the driver plays the channel: the hold is a dip).
    void applyPatcherChange(VstOpPatcher* patcher);
    // The number of insert slots that hold a plug-in and are switched on; a slot whose plug-in is
    // being removed (it still holds it while it announces the removal) does not count.
    int32_t countActivePlugins(const APluginSlot* leaving = nullptr);
    int32_t getActivePluginCount() const { return activePluginCount_; }
    // Some insert is switched on and holds an external effect.
    bool hasExternalEffect() override;

    // The slot notifications: 1000 to 1005 of send, foldback and direct-output slots, 1006 to
    // 1014 of insert slots.
    void onChanged(CmObject* changedObject, int32_t message) override;

    // The first half of fadeOutForChange for the hold of a unit that feeds the channel and has
    // no fader of its own: a caller that fades several channels for one change starts the fade
    // of each first and then waits for each with waitForFadeOutForChange, so that the fades play
    // together and the wait is the slowest one's. Each such hold is counted apart from the
    // channel's own change, and the fade lifts only when the last of them has ended (see
    // startEndAfterPassage), so that the sound does not come back while another change still
    // holds. GUI thread.
    bool startFadeOutForSourceChange();
    void waitForFadeOutForChange();
    // Ends one hold of startFadeOutForSourceChange after that unit's change, whose input went
    // silent for the channel and comes back. When it is the fade's last holder, the fade lifts
    // once the channel, awake, has played that return at the fade's zero as far as the fader (or
    // the blocks stop coming), so that the fade in is heard over it; at once when nothing is
    // heard. In two halves, as the fade's, for a caller that lifts several channels'
    // fades for one change: every channel's passage counted from the start, then the waits. GUI
    // thread.
    void startEndAfterPassage();
    void finishEndAfterPassage();

    bool isSleeping() const { return sleeping_.load(std::memory_order_relaxed); }
    // How many of the channel's change fades stopped waiting for blocks that did not come (after
    // the idle limit or kChangeFadeLimitMs). GUI thread.
    int64_t countChangeFadeWaitsRunOut() const { return changeFadeWaitsRunOut_; }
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

    // The units that sum the input bus's groups of sources in the order the root last built with
    // workers (see VstPartialSums); 0 in an order without them, in which the bus's block inside
    // the channel's sums every group itself. None for a frozen channel, whose block reads no
    // input bus, nor for a track's input, whose one source is its recorder: the recorder's own
    // unit sums the recorder's groups.
    int32_t countPartialSums() const { return partialSums_.count(); }
    // Null outside those units.
    VstProcessPartialSum* getPartialSum(int32_t index) const { return partialSums_.get(index); }

    // The preference "VST"/"ActivateSilenceFlags": whether silent input arms the patchers'
    // silence checks. Read by every block without a lock.
    static void setSilenceFlagsActive(bool on);
    static bool areSilenceFlagsActive();

protected:
    ~VstProcessChannel() override;

    // The mixer channels that a send slot's bus feeds, for updateSoloFeeds: false for a slot or
    // bus that links no solo.
    bool collectSoloFed(const ASendSlot* slot, std::vector<VSTChannel*>& fed) const;

    // With workers and an input bus that sums in groups, after the partial-sum units of its
    // groups (see VstPartialSums); else, and while frozen or fed by a track, after all its
    // sources.
    void placeInOrder(std::vector<VstProcessUnit*>& list) override;
    // The main output's destination when it is a device output bus, else null.
    VstOpVelkorOutputBus* getDeviceOutput() const;
    // The blocks the chain's latency and the longest output delay take to carry a block's input
    // out: none without either. Control thread.
    int32_t countPassageBlocks();
    // Before a change of the chain while the driver plays the channel: the fader's change fade
    // ramps the output and the running sends to zero, and the caller waits until that block and
    // those that carry it through the latent operators and output delays have run (or until the
    // blocks stop coming), so that the hold that follows is not heard as a jump. A channel asleep
    // plays silence and runs no fader: the wait ends at once, or as soon as the channel falls
    // asleep. False, at once, when nothing is heard: offline, the root or the unit stopped, no
    // driver playing, the unit held already or outside the processing order. GUI thread.
    bool fadeOutForChange();
    // Ends the channel's own change fade after the change: the next block ramps up from zero,
    // unless a unit that feeds the channel still holds the fade.
    void endChangeFade();
    // The hold of a change heard as a dip rather than a jump: fadeOutForChange, then
    // suspendForChange; when the hold is refused the fade is lifted again. The caller ends the
    // change with resumeAfterChange (and its replan), then endChangeFade. GUI thread.
    bool suspendFadedForChange();
    // Waits until the fader has played blocks change-fade blocks since it had played from (while
    // awake: or until the channel falls asleep), or until the blocks stop coming. The time without
    // blocks and the limit count from the started half, so that the waits of channels started
    // together run out together rather than one after the other. GUI thread.
    void waitForChangeFadeBlocks(int32_t from, int32_t blocks, bool whileAwake);
    // The fade's start common to the channel's own change and a feeding unit's: false, with
    // nothing started, when nothing is heard.
    bool startChangeFade();
    // Lifts the change fade once neither the channel's own change nor a feeding unit holds it.
    void liftUnheldChangeFade();
    // Starts (stops) the input splitter and every chain link. wake marks the channel awake before
    // it starts the fader, which reads the change fade (see fadeOutForChange).
    void wake();
    void sleep();
    // The links after the input splitter patcher, in chain order.
    VstOperator* firstLinkAfterInput() const;
    // The first link a block walks after its start: behind the freeze patcher while frozen.
    VstOperator* firstProcessedLink() const;
    // The skeleton: splitters with their send counts, the chain, the panner, the meter.
    void buildChain(int32_t sendCount, int32_t outputCount, VstOperator* panner);
    void watchSlots(bool on);
    bool isDirectOutput(const ASendSlot* slot) const;
    bool isSendOrFoldback(const ASendSlot* slot) const;
    int32_t countFolder(const ASlotFolder* folder) const;
    // The splitter a send or foldback slot belongs on: pre splitter before the fader.
    VstOpChannelSplitter* splitterFor(const ASendSlot* slot) const;
    // The latency up to an output patcher; 0 for none.
    int32_t latencyUpTo(VstOpOutputPatcher* patcher);
    // Gives the output patcher its destination's input operator, the old one disabled.
    void replaceOutputOperator(VstOpOutputPatcher* patcher, VstOperator* op);
    // After a send or direct output was set on its splitter: the connected outputs again, the
    // slot's patcher onto its destination (the slot then belongs to this unit), the buffers and
    // a new plan.
    void attachSlotOutput(ASendSlot* slot, VstOpOutputPatcher* patcher);
    void onInsertChanged(APluginSlot* slot, int32_t message);
    // Real-time thread, after a block.
    void flushOutputEffects();
    // The slot's requested arrangements and plug-in operator go into its patcher.
    void installInsertOperator(APluginSlot* slot);
    // A new freeze patcher (an old one goes first) placed at the freeze position.
    void createFreezePatcher();
    // setFreezePlayer's change under the root's stop and the unit's hold, without the fade.
    void replaceFreezePlayer(VstOpFreezePlayer* player);
    // Takes the link out of the chain and the children, releases it and forgets it.
    void dropLink(VstOpPatcher*& link);

    static constexpr int32_t kLatencyUnknown = -1;
    // How long fadeOutForChange waits for the channel's blocks beyond two blocks' time without
    // one, and at most.
    static constexpr int64_t kChangeFadeIdleMs = 20;
    static constexpr int64_t kChangeFadeLimitMs = 500;

    // One step of the block's program: the chain walked once, at preparation, into the operators
    // its enabled links run, in their order, so that a block runs a flat array rather than the
    // links. A link's arm and check steps carry the operator whose silence check stands for it;
    // a link without one ends the silence flags (loud). The built-in panner runs directly
    // (kPanner: the effect's direct path) rather than through a plug-in call.
    struct Step
    {
        enum Kind : uint8_t { kRun, kPanner, kArm, kCheck, kLoud };
        VstOperator* op;
        Kind kind;
    };
    // One step of the blocks without silence flags: an operator's block, the direct panner's,
    // the block of the eq patcher's equaliser when it works in place in every slot (skipped
    // while it filters nothing: its block would leave the samples as they are), or the fused
    // output (kFused, no operator).
    struct Run
    {
        enum Kind : uint8_t { kProcess, kPanner, kEqualiser, kFused };
        VstOperator* op;
        Kind kind;
    };
    // The steps the fused output stands for, in their order, when the program runs nothing else
    // between them: the fader, the post-fader splitter, the direct panner and the output
    // splitter.
    struct FusedOutput
    {
        VstOpChannelVolumeSplitter* fader = nullptr;
        VstOpChannelVuSplitter* post = nullptr;
        VstOpEffect* panner = nullptr;
        VstOpChannelVuSplitter* output = nullptr;
    };
    // Made again once every preparation of the buffers has prepared its slots, which follows
    // every change of the chain, its links' helpers, operators and on states, and of the freeze
    // state (control thread, the unit held or the engine stopped): the program, and its run
    // steps alone for the blocks without silence flags, where the fader, the post-fader
    // splitter, the direct panner and the output splitter follow each other they become one
    // fused step.
    void compileProgram();
    void compileLink(VstOpPatcher* link);
    // The eq patcher's equaliser when it works in place, else none, counts its changes of
    // whether it filters on the channel's count, and one it replaces no longer; answers it.
    VstOpEQ* bindCountingEq();
    // The counting equaliser lets go of the channel's count unless another unit bound it since.
    void releaseCountingEq();
    void fuseOutput(std::vector<Run>& runs);
    // The unit's hot memory after a compilation: its fields a block reads, the operators a block
    // runs with their buffer tables, the outputs it hands over and the first lines of the
    // buffers, in the order a block reaches them; the program's lists where they are on the heap.
    void listHotMemory();
    // bytes: the size of the operator's type where the unit knows it, so that the derived
    // type's fields are listed too; 0 lists the base's first lines and buffers alone.
    void addHotOperator(const VstOperator* op, size_t bytes);
    // Real-time thread: starts loading the lines of the operators a block runs (the input
    // splitter, an equaliser, the fused output's with the lines they point to) and of the
    // outputs it publishes, so that they arrive while the source runs.
    void prefetchBlockObjects() const;
    // Real-time thread, on a thread that does not prefetch: a steady block asks for the lines its
    // fused step reaches through other objects, from the addresses the record keeps, so that they
    // arrive while the source runs.
    void prefetchSteadyObjects() const;
    // Real-time thread: the program with the block's silence flags.
    void runProgram(bool silenceFlags);
    // Real-time thread: the fused step. A block that holds the fader's and the panner's gains,
    // feeds no post-fader send, meter or tap, and needs none of the panner's protections is one
    // pass over the samples (the output meter's peaks taken in it); any other block runs the
    // four steps one after the other.
    void runFusedOutput();
    // The full checks of a fused block, with the output meter's switch as the block read it:
    // true with the panner's gains when the block can be one pass.
    bool checkFusion(bool metering, VstPlugPanner::Gains& gains) const;

    // The record of the last fused block that the next ones replay while nothing it was made
    // from can have changed: the channel's change count and the panner's (each only counts up)
    // it was made under, the slot, the panner's gains, the output meter's cells (none: not
    // metering) and the fader's part; and whether the block's input splitter was idle, which it
    // stays while the channel's count holds (only its settings, or a block of its own, change
    // that). Valid only while every block since was fused; the program's compilation, any other
    // block and a wake-up end it. Real-time thread, but for the compilation.
    struct SteadyOutput
    {
        uint32_t changes = 0;
        uint32_t pannerChanges = 0;
        int32_t slot = -1;
        int32_t frames = 0;
        bool valid = false;
        // The last block replayed it (rather than making it).
        bool played = false;
        bool inputIdle = false;
        VstPlugPanner::Gains gains = {};
        VSTPeakTap* peaks = nullptr;
        VstOpChannelVolumeSplitter::SteadyFused fader;
        // The lines of the panner's peers (its controller's changes and the direct panner's block
        // fields) as the record was made, which a steady block asks for at its start. The record
        // ends with any change of the panner, and a line asked for is only loaded, never read.
        const void* pannerPeers[3] = {};
    };

    // What blocks read, together from source_ to the end of freezePatcher_ (nine cache lines, of
    // which a steady block reads the first eight; the program's header and the freeze patcher,
    // last, only a block under silence flags or a frozen one): the unit's hot memory lists that
    // range of its own fields alone, the steady record with them.
    // The lists a block walks sit inside the unit for their usual lengths (a few runs, the main
    // output and a send or two, the panner), so that a block reads them from the unit's own
    // lines; longer ones live on the heap.
    static constexpr size_t kInlineRuns = 6;
    static constexpr size_t kInlineOutputs = 4;
    static constexpr size_t kInlineEffects = 2;
    alignas(64) VstOpBus* source_ = nullptr;
    VstOpChannelVuVolumeSplitter* inputSplitter_ = nullptr;
    // The main output patcher when the program runs its operators, so the block publishes it.
    VstOpOutputPatcher* publishedOutput_ = nullptr;
    int32_t tailBlocks_ = 0;
    int32_t silentBlocks_ = 0;
    bool frozen_ = false;
    bool alwaysProcess_ = true;
    // Written by wake and sleep; the control thread reads it for a change's fade.
    std::atomic<bool> sleeping_{true};
    // The block's input splitter was idle (or frozen, not run).
    bool inputIdle_ = false;
    // The equaliser run was found filtering nothing under the change count eqQuietChanges_: it
    // counts its changes of that on the channel's count, so it still filters nothing while the
    // count holds, and a block that finds it so reads none of its lines.
    bool eqQuiet_ = false;
    // The channel's change count the block read before it chose inputIdle_.
    uint32_t blockChanges_ = 0;
    uint32_t eqQuietChanges_ = 0;
    FusedOutput fused_;
    VstInlineList<VstOpOutputPatcher*, kInlineOutputs> connectedOutputs_;
    VstInlineList<VstOpEffect*, kInlineEffects> outputEffects_;
    VstInlineList<Run, kInlineRuns> programRuns_;
    std::atomic<uint32_t> changeCount_{0};
    SteadyOutput steady_;
    // The program of the blocks with silence flags.
    std::vector<Step> program_;
    VstOpPatcher* freezePatcher_ = nullptr;
    VstOpPatcher* inputSplitterPatcher_ = nullptr;
    // Held while the unit watches it as its panner.
    IPtr<VstOperator> panner_;
    // The equaliser that counts its changes of whether it filters on the channel's count, held
    // while it does.
    IPtr<VstOpEQ> countingEq_;
    int32_t meterPosition_ = kMeterOutput;
    int32_t startOffset_ = 0;
    int32_t requestCount_ = 0;
    int32_t inputLatency_ = kLatencyUnknown;
    VSTChannel* mixerChannel_ = nullptr;
    VstOpChannelVolumeSplitter* preSplitter_ = nullptr;
    VstOpPatcher* preSplitterPatcher_ = nullptr;
    VstOpChannelVuSplitter* postSplitter_ = nullptr;
    VstOpPatcher* postSplitterPatcher_ = nullptr;
    VstOpChannelVuSplitter* outputSplitter_ = nullptr;
    VstOpOutputSplitterPatcher* mainOutputPatcher_ = nullptr;
    VstOpPatcher* eqPatcher_ = nullptr;
    VstOpOutputPatcher* preListenPatcher_ = nullptr;
    VstOpOutputPatcher* postListenPatcher_ = nullptr;
    VstOpOutputPatcher* recordTapPatcher_ = nullptr;
    // Held while the unit watches their slots: it stops watching them when it goes.
    IPtr<ASlotFolder> inserts_;
    IPtr<ASlotFolder> sends_;
    IPtr<ASlotFolder> outputs_;
    IPtr<ASlotFolder> foldbacks_;
    int32_t preFaderInsertCount_ = 0;
    int32_t activePluginCount_ = 0;
    int32_t freezePosition_ = 0;
    // The player the freeze patcher holds, with the unit's reference.
    VstOpFreezePlayer* freezePlayer_ = nullptr;
    int32_t eqPosition_ = 0;
    int64_t changeFadeWaitsRunOut_ = 0;
    // The change-fade blocks the started half of a fade or of its end counted from, and how many
    // more its wait waits for (none when nothing is heard).
    int32_t changeFadeFrom_ = 0;
    int32_t changeFadeWait_ = 0;
    std::chrono::steady_clock::time_point changeFadeStarted_;
    // The holders of the change fade: the channel's own change, and how many holds of feeding
    // units (startFadeOutForSourceChange) have not ended.
    bool ownChangeFade_ = false;
    int32_t sourceChangeFades_ = 0;
    bool latencyIgnored_ = false;
    bool hasListen_ = false;
    bool listenPreFader_ = false;
    bool hasRecordTap_ = false;
    // A slot left one of the unit's folders.
    bool slotsChanged_ = false;
    VstPartialSums partialSums_{this};

    static std::atomic<bool> silenceFlagsActive_;
};

// Adds "Activate Silence Flags" under "VST", "Plug-ins", kept as "VST"/"ActivateSilenceFlags";
// its value is the channels' silence-flags switch. False when the manager refused it. The start
// procedure "VstProcessChannel" (priority 50) adds it to the process's manager when there is one.
bool addChannelPreferences(GPreferenceManager& manager);

} // namespace vorn
