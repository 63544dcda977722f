// VstOpBus, the operator where the blocks of several processing units meet and are summed, and
// VstOpChildBus, a bus on a subset of its parent's speakers that adds into the parent's buffers.
#pragma once

#include "vstprocessor/vstoperator.h"
#include "vstprocessor/vstprocessunit.h"

#include <cstdint>
#include <vector>

namespace vorn {

class FAttributes;
class VstOpChildBus;
class VstOpOutputPatcher;

// Bus types chosen by the code that creates a bus; opaque to the bus itself.
constexpr int32_t kVstBusDefault = 1;
constexpr int32_t kVstBusDeviceInput = 10;
constexpr int32_t kVstBusDeviceOutput = 11;
constexpr int32_t kVstBusRecorder = 12;
constexpr int32_t kVstBusTrack = 13;
constexpr int32_t kVstBusGroup = 14;
constexpr int32_t kVstBusSynthChannel = 15;
constexpr int32_t kVstBusRewireChannel = 16;
constexpr int32_t kVstBusFxChannel = 17;
constexpr int32_t kVstBusOutputChannel = 18;
constexpr int32_t kVstBusSideChain = 19;
constexpr int32_t kVstBusUnitRecorder = 20;

// Its sources are output patchers of other units, each leaving its blocks in a stamped ring; once
// per block the bus sums, channel by channel, the entries whose stamp is the root's current
// sample position. process runs on the real-time thread of the bus's unit and takes no lock;
// sources, children, arrangements, tables and the stored set-up change only in control threads
// while the unit is not processed. The bus holds one reference to each child bus; it does not own
// its sources.
class VstOpBus : public VstOperator
{
public:
    VORN_DECLARE_CMCLASS(VstOpBus, VstOperator)

    static constexpr int32_t kFlagRoutable = 1;  // offered for routing in the mixer's bus matrix
    // Child busses nest at most this deep below the bus that holds no other bus: a stored set-up
    // that nests deeper (a damaged record) would exhaust the stack as it is read.
    static constexpr int32_t kMaxChildDepth = 64;

    // Takes the next bus UID of the process-wide counter.
    explicit VstOpBus(const char* name = "", int32_t busType = kVstBusDefault);

    // The operator state, the type, the source list, delay value, UID, tag and flags; tables of
    // its own and no child busses.
    CmObject* clone() const override { return new VstOpBus(*this); }

    // Sums the ready sources into output bus 0 and runs the child busses. False, with the
    // buffers untouched and no entry taken, when no source delivered and there are no
    // children; a caller treats the buffers as unwritten on false.
    bool process() override;
    // Every output channel gets an active buffer from the pool, then the children prepare.
    bool prepareBuffers(ABufferPool* pool) override;
    // Input and output become the union of both; same speakers in another order change nothing.
    // Always true.
    bool setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output) override;
    // Only while enabled: the sources learn that their reader runs (stops); then the children.
    // The bus runs from its start to its stop.
    void start() override;
    void stop() override;
    // "Name", "Bus UID", "Bus Type", both arrangements and the "Child Bus" list; always true.
    bool store(FAttributes& attributes) const override;
    // Never fails; children that cannot restore or lie outside the bus's speakers are dropped,
    // and so are those that would nest deeper than kMaxChildDepth.
    bool restore(const FAttributes& attributes) override;
    // The older binary record (read only): UID, type, arrangements, name, a marker step and the
    // child records. False when the stream ends early, a child record cannot be read or the
    // children nest deeper than kMaxChildDepth; the children read before stay. The object that
    // the marker step may hold is dropped: when the object archive refuses it (skipping it to
    // the end of its record), the bus clears the result and reads on; refused by another
    // archive, it fails the record.
    bool readBinary(CmStreamContext& archive) override;
    // Also sizes the partial sums for the block.
    void setBlockSize(int32_t blockFrames, int32_t rampFrames) override;

    virtual int32_t getBusType() const { return busType_; }
    // Zeros into every channel of output bus 0. Thread of the bus's unit.
    virtual void clearOutputs();
    // True as soon as one output sample's magnitude exceeds the threshold. A channel left on the
    // scratch buffer (no pool buffer could be had) counts as silent: it holds what any operator
    // wrote there last.
    virtual bool hasSignalAbove(float threshold);
    // Nothing for a source already listed (removeSource: not listed). The change is made under
    // a stop of the bus's root when that runs, whose restart starts the source with the others;
    // a running bus without a running root tells the new source at once that it reads it.
    // Control thread.
    virtual void addSource(VstOperator* patcher);
    virtual void removeSource(VstOperator* patcher);
    // The own sources plus those of every child.
    virtual int32_t countSources() const;
    virtual int32_t countChildBusses() const { return static_cast<int32_t>(childBusses_.size()); }
    // Null outside the range.
    virtual VstOpBus* getChildBus(int32_t index) const;
    // A child of the same type on the given speakers that the bus has (a VstOpChildBus, or the
    // child kind of a derived bus); owned by the bus (the answer holds no reference of its
    // own). Null for busses that cannot have children.
    virtual VstOpBus* createChildBus(const char* name, ASpeakerArrangement* speakers);
    // Nothing for null or a bus that is not a child.
    virtual void removeChildBus(VstOpBus* child);
    // The time offset and the delay value back to 0, here and in every child.
    virtual void resetDelayCompensation();
    // The largest of the delay value, the arrival latency of each source patcher (its unit's
    // input latency plus its path latency) and the children's.
    virtual int32_t getInputLatency();
    // The bus's part in a latency pass: the delay value becomes the context's offset plus the
    // bus's latency; every source patcher then derives its output delay so that its blocks reach
    // the bus as late as those of the slowest source (each source's unit input latency plus its
    // path latency); then each child bus; the time offset becomes the delay value. Control
    // thread, while the root is stopped.
    virtual void compensateDelay(VstLatencyPassContext& context);
    virtual int32_t getBusUid() const { return busUid_; }
    virtual void setBusUid(int32_t uid) { busUid_ = uid; }
    // A positive UID becomes its negative; answers the UID.
    virtual int32_t negateBusUid();
    virtual void setTag(int32_t tag) { tag_ = tag; }
    virtual int32_t getTag() const { return tag_; }

    // A bus with more own sources than this sums them in groups of this many consecutive ones
    // in its list order, each group into a partial sum, and adds the partial sums in the
    // groups' order; a bus with at most this many sums them in one pass. The order of the
    // additions follows the list alone, never the thread that summed a group, so a block sums
    // to the same bits on any number of threads.
    static constexpr int32_t kSourceGroupSize = 16;
    // The groups the bus's block sums, 1 for a bus that sums in one pass. Control thread, or
    // the thread of the bus's unit.
    int32_t countSourceGroups() const { return static_cast<int32_t>(groups_.size()); }
    // The index of the group's first own source; -1 outside the groups.
    int32_t getSourceGroupStart(int32_t group) const;
    // Sums the group's ready sources into its partial sum and takes the entries of those that
    // delivered, which the bus's next block at the same position uses rather than sum the
    // group itself. Nothing outside the groups or for a bus that sums in one pass. The
    // real-time thread of a unit run after the group's sources and before the bus's unit,
    // never beside another thread inside the bus.
    void sumSourceGroup(int32_t group);

    // Snapshot of the sources for processing; an item that is not an output patcher gets a null
    // entry. Control thread.
    void rebuildSourceTable();
    void allocateMixTables();
    void releaseMixTables();
    void appendChildBus(VstOpBus* child);
    void dropChildBus(VstOpBus* child);
    void removeAllChildBusses();
    // The own sources first, then those of the children in order; null out of range.
    VstOperator* getSourceAt(int32_t index) const;
    // The time offset becomes the delay value of the last compensation pass.
    void applyStoredDelay() { setTimeOffset(delayValue_); }

    int32_t getDelayValue() const { return delayValue_; }
    int32_t getFlags() const { return flags_; }
    void setFlags(int32_t flags) { flags_ = flags; }
    const std::vector<VstOperator*>& getSources() const { return sources_; }
    // The root the bus's sources run in: the bus's own, else the first found through a source's
    // unit (a bus whose operator is out of its unit for a change has none of its own); null when
    // none runs them.
    VstProcessRoot* findSourcesRoot() const;
    // After the bus changed its speakers: every output patcher among the sources takes the bus
    // as its destination again, so that it follows the bus's speakers with its automatic routes,
    // its links are rebuilt for them, and its unit gets the buffers of the new links before it
    // runs a block with them. Taken again in list order, the output patchers keep their order
    // among themselves and come after the sources of other kinds, which keep theirs. Control
    // thread, under a stop of findSourcesRoot's root.
    void reattachSources();

    // The process-wide UID counter; a restored UID whose remainder modulo 1000000 reaches it
    // moves it past that remainder.
    static int32_t getUidCounter();
    static void setUidCounter(int32_t value);
    static void noteRestoredUid(int32_t uid);

protected:
    VstOpBus(const VstOpBus& other);
    // Drops the children, tells the source patchers the bus is gone, frees the tables.
    ~VstOpBus() override;

    // A run of consecutive own sources and what its last collection found: the ready sources
    // whose entries are not yet taken, and each channel's active buffers; of a bus that sums in
    // groups, also each channel's sum: the group's partial sum, the one buffer listed, or null
    // when none is. Each group on lines of its own, as the groups are summed on the threads of
    // their units.
    struct alignas(64) SourceGroup
    {
        int32_t first = 0;
        int32_t count = 0;
        int32_t readyCount = 0;
        // Set by the group's unit with the position it summed at, cleared by the bus's block.
        bool summed = false;
        bool delivered = false;
        int64_t summedAt = 0;
        float* partials = nullptr;  // one buffer of the partial stride per channel
        std::vector<VstOpOutputPatcher*> ready;
        std::vector<int32_t> counts;
        std::vector<std::vector<float*>> lists;
        std::vector<const float*> sums;
    };

    // Step 1 of process: collects the group's ready sources and the buffers of those active;
    // true when any was active.
    bool collectSources(SourceGroup& group, int64_t stamp);
    // collectSources' lists of a stereo bus from the ready sources; true when any was active.
    bool listStereo(SourceGroup& group);
    // Takes the entries of the group's ready sources.
    void consumeReady(SourceGroup& group);
    // Collects the group and makes each channel's sum; takes the entries when any delivered.
    void sumGroup(SourceGroup& group, int64_t stamp);
    // The block of a bus that sums in groups: each group's sum, the group's unit's when it made
    // it for this position, added into the outputs in the groups' order.
    bool processGroups();
    // The root's position, which the sources' entries are stamped with; 0 without root.
    int64_t currentStamp() const;
    // The partial sums' storage for the groups, channels and block size.
    void allocatePartials();
    // Restores the type, UID, name and arrangements of the stored set-up (children excepted).
    void restoreOwnSetup(const FAttributes& attributes);
    // The stored UID with the counter rule; the one id a route cannot name gives a fresh UID.
    void takeRestoredUid(int32_t uid);
    // The busses above this one that hold it as a child bus.
    int32_t countParentBusses() const;

    int32_t busType_ = kVstBusDefault;
    std::vector<VstOperator*> sources_;
    std::vector<VstOpOutputPatcher*> sourceTable_;
    std::vector<VstOpBus*> childBusses_;
    // One group for a bus that sums in one pass. Never empty.
    std::vector<SourceGroup> groups_;
    // Of a bus that sums in groups: per channel, room for every group's sum.
    std::vector<std::vector<const float*>> sumLists_;
    // The groups' partial sums, each channel's a block rounded up to a cache line.
    std::vector<float> partialStorage_;
    int32_t partialStride_ = 0;
    int32_t delayValue_ = 0;
    int32_t busUid_ = 0;
    int32_t tag_ = 0;
    int32_t flags_ = kFlagRoutable;
    // Whether the bus sums its own sources in groups when it has more than kSourceGroupSize:
    // false for the kinds whose block reads its sources otherwise (child and device busses).
    bool sumsInGroups_ = true;
    // The sources were told that the bus reads them: from a start to a stop, each while enabled.
    bool running_ = false;
};

// Its output channels are its parent's buffers of the same speakers; its sources add into them
// after the parent has written or cleared all its own channels.
class VstOpChildBus : public VstOpBus
{
public:
    VORN_DECLARE_CMCLASS(VstOpChildBus, VstOpBus)

    // Sums in one pass, into its parent's buffers.
    explicit VstOpChildBus(const char* name = "", int32_t busType = kVstBusDefault) : VstOpBus(name, busType)
    {
        sumsInGroups_ = false;
    }

    CmObject* clone() const override { return new VstOpChildBus(*this); }

    // Adds the ready sources into the parent's buffers; false without sources or when none
    // delivered (no entry taken).
    bool process() override;
    // Each channel takes the parent's buffer and activity of its speaker; without a parent bus,
    // or for a speaker the parent lacks, the scratch buffer, inactive.
    bool prepareBuffers(ABufferPool* pool) override;

protected:
    VstOpChildBus(const VstOpChildBus& other) = default;
    ~VstOpChildBus() override = default;
};

} // namespace vorn
