// VstProcessSynth and VstProcessRewire, the processing units of an instrument plug-in and of a
// ReWire application: the instrument's operator and, per output bus, the pair of patchers that
// carries that output to its destination bus.
#pragma once

#include "vstprocessor/vstprocessunit.h"

#include <cstdint>
#include <vector>

namespace vorn {

class VstOpFreezePlayer;
class ASpeakerArrangement;
class VstOpBus;
class VstOpOutputPatcher;
class VstProcessChannel;
class VstOpPatcher;
class VstOperator;

// Output i of the instrument is read by sourcePatchers[i] and delivered by outputPatchers[i],
// which follows it; a pair is in the graph only while its output has a destination. process runs
// on the real-time thread the scheduler gives the unit and neither allocates nor locks; every
// other operation runs in a control thread while the unit is held or the root is stopped.
// Indexes of setFreezePlayer are not checked: callers pass existing output busses.
class VstProcessSynth : public VstProcessUnit
{
public:
    VORN_DECLARE_CMCLASS(VstProcessSynth, VstProcessUnit)

    // The registry's creation: no instrument, patchers or connections.
    VstProcessSynth();
    // The instrument (not owned) becomes a child; one patcher pair per output bus it has.
    VstProcessSynth(const char* name, VstOperator* instrument);
    VstProcessSynth(const VstProcessSynth&) = delete;

    // A unit is not copied: its patchers belong to it alone. Null.
    CmObject* clone() const override { return nullptr; }

    // The channel's handshake, then the instrument when enabled and every connected output.
    bool process() override;
    // The instrument's latency while it is enabled, else 0.
    int32_t getLatencySamples() override;
    void computeLatency(int32_t& value, VstOpOutputPatcher* output) override;
    void beginLatencyPass(VstLatencyPassContext& context, VstOpOutputPatcher* output) override;
    void getUnitLatency(int32_t& value, VstOpOutputPatcher* output) override;
    void endLatencyPass() override;
    int32_t countSources() override { return 0; }
    VstProcessUnit* getSource(int32_t index) override { return nullptr; }
    int32_t countTargets() override { return static_cast<int32_t>(connectedOutputs_.size()); }
    VstProcessUnit* getTarget(int32_t index) override;
    bool hasExternalEffect() override;
    bool prepareSlotBuffers(ABufferPool* pool) override;
    bool syncSlots() override;
    bool isInSync() override;

    // With a bus: output index's pair reads the instrument's output bus index speaker by
    // speaker and delivers to the bus; without: the pair leaves the graph. Prepares the buffers
    // and asks the root for a new order; a running root restarts once, with the new order.
    // The pairs follow the instrument's outputs first (its busses may be changing); nothing for
    // an index without pair then.
    void connectInstrumentOutput(int32_t index, VstOpBus* bus);
    void rebuildConnectedOutputs();
    // The operator becomes the output patcher's when that output has a destination; nothing for
    // an index without pair.
    void setOutputOperator(int32_t index, VstOperator* op);
    // setOutputOperator with the unit held (under the root's stop when it cannot be), the
    // channels the outputs feed faded around the hold while the driver plays. Without an
    // exporter a frozen output gets its freeze player back, so that a freeze that failed leaves
    // it playing its file. GUI thread.
    void setFreezeExporter(int32_t index, VstOperator* exporter);
    // A freeze player makes the output frozen: it starts streaming and, when the output has a
    // destination, becomes the output patcher's operator, playing the output's file. None stops
    // the output's player. Indexes are not checked. GUI thread.
    void setFreezePlayer(int32_t index, VstOpFreezePlayer* player);
    bool isFrozen() const { return frozen_; }
    // The output patcher's operator when it is a freeze player, else null.
    static VstOpFreezePlayer* freezePlayerOf(const VstOpOutputPatcher* output);
    // The freeze player of the output, connected or not; null when the output is not frozen or
    // does not exist.
    VstOpFreezePlayer* getFreezePlayer(int32_t index) const
    {
        return index >= 0 && static_cast<size_t>(index) < freezePlayers_.size() ? freezePlayers_[size_t(index)] : nullptr;
    }
    // Null for a bus the instrument lacks.
    ASpeakerArrangement* getInstrumentOutputArrangement(int32_t index) const;
    // Null for a negative index or an output without destination.
    VstOpBus* getOutputDestination(int32_t index) const;
    // The instrument slot's notifications: 1007 and 1012 hold the unit, 1009 holds it when the
    // instrument's state and the slot's next state differ, 1010 and 1013 release it. At 1013 the
    // pairs follow the instrument's outputs, which the change of its busses made again and may
    // have added, removed or given other speakers; the root restarts only when they did or the
    // latency changed.
    void onChanged(CmObject* changedObject, int32_t message) override;

    VstOperator* getInstrument() const { return instrument_; }
    int32_t countOutputs() const { return static_cast<int32_t>(outputPatchers_.size()); }
    VstOpPatcher* getSourcePatcher(int32_t index) const;
    VstOpOutputPatcher* getOutputPatcher(int32_t index) const;
    int32_t getStartOffset() const { return startOffset_; }

protected:
    ~VstProcessSynth() override;

    void propagateOffsets();
    // The unit has no fader: before a hold that silences its outputs (a change of the
    // instrument's busses, a freeze exporter put on or taken off), the channels its connected
    // outputs feed fade out as for a change of their own (together: the wait is the slowest
    // fade's), and they are kept until endTargetFades lifts their fades after the change.
    // Control thread.
    void fadeTargetsForChange();
    void endTargetFades();
    // The hold of a change that silences the outputs, with the channels they feed faded around
    // it; when the hold is refused the fades are lifted again.
    void suspendFadedForChange();
    void releaseAfterChange();
    // The release of 1013: when the instrument's outputs changed in number or speakers, or the
    // unit could not be held for the change, the pairs follow them and the unit resumes with a
    // new order; else the connected pairs read the outputs made again and the root runs on,
    // replanned only for a new latency.
    void releaseAfterBusChange();
    // Output index's source patcher reads the instrument's output bus index speaker by speaker.
    void routeSource(int32_t index);
    // True when the pairs are as many as the instrument's outputs and each connected one routes
    // its output's speakers.
    bool pairsMatchInstrument() const;
    // Output index's pair into the graph towards the bus, or out of it without one; the
    // connection lists rebuilt, the buffers not prepared.
    void linkOutput(int32_t index, VstOpBus* bus);
    // Makes the pairs follow the instrument's outputs: a pair for each new output, unconnected;
    // the pair of an output the instrument no longer has leaves the graph (its freeze player
    // stopped) and goes; every connected pair is linked again to its output's buffers and
    // speakers.
    // Control thread, the unit held or the root stopped.
    void matchInstrumentOutputs();

    static constexpr int32_t kLatencyUnknown = -1;

    int32_t startOffset_ = 0;
    int32_t requestCount_ = 0;
    int32_t inputLatency_ = kLatencyUnknown;
    bool frozen_ = false;
    // The outputs' freeze players, each with the unit's reference (null: none).
    std::vector<VstOpFreezePlayer*> freezePlayers_;
    VstOperator* instrument_ = nullptr;
    std::vector<VstOpPatcher*> sourcePatchers_;
    std::vector<VstOpOutputPatcher*> outputPatchers_;
    std::vector<VstOpOutputPatcher*> connectedOutputs_;
    // The channels faded for the hold under way, each with the unit's reference.
    std::vector<VstProcessChannel*> fadedTargets_;
};

// The unit of a ReWire application: disabled until its slot enables it, and under several
// processing threads placed behind a barrier that every real-time thread reaches, so that all
// units ordered before it have finished when the application renders.
class VstProcessRewire : public VstProcessSynth
{
public:
    VORN_DECLARE_CMCLASS(VstProcessRewire, VstProcessSynth)

    VstProcessRewire() = default;
    VstProcessRewire(const char* name, VstOperator* rewireOperator);

    void collectProcessOrder(std::vector<VstProcessUnit*>& list, std::vector<VstProcessUnit*>& secondary) override;

protected:
    ~VstProcessRewire() override = default;
};

} // namespace vorn
