// VstOpOutputPatcher, the last link of a chain, where a processing unit hands its blocks to a bus
// of another unit: its destination, its output delay and the stamped ring of block slots the bus
// reads; and VstOpDownmixPatcher, a link that keeps its own arrangement.
#pragma once

#include "vstprocessor/vstoppatcher.h"
#include "vstprocessor/vstprocessroot.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <vector>

namespace vorn {

class VstOpBus;
class VstOpChannelSplitter;
class VstOpDelay;
struct VstLatencyPassContext;

// The patcher publishes each processed block in the ring, stamped with the root's sample
// position; its destination bus takes the entry whose stamp equals its own block's position,
// possibly on another real-time thread. The hand-over takes no lock: each counter has one
// writer (writeCount and lastSeenRun the patcher's unit, readCount, foundSlot and the seen
// serial the bus, readerRun the control thread that starts and stops the bus). The ring and the
// buffer tables the bus reads are one set, made aside in a control thread while the owning unit
// is held and published with one pointer store; the bus loads it once per block, so a renewal
// while the bus runs never shows it half a set, and a replaced set is freed only once the bus
// has loaded a later one. The destination changes only while both units are not processed.
class VstOpOutputPatcher : public VstOpPatcher
{
public:
    VORN_DECLARE_CMCLASS(VstOpOutputPatcher, VstOpPatcher)

    explicit VstOpOutputPatcher(const char* name = "");

    // The link's copy and the ring with its counters; no output delay until its rebuild, and
    // no destination: the bus does not list the copy as a source, so it would not tell the
    // copy when it goes.
    CmObject* clone() const override { return new VstOpOutputPatcher(*this); }

    // The buffer tables of its own switch to the slot.
    void setCurrentSlot(int32_t slot) override { VstOperator::setCurrentSlot(slot); }
    // The operator's, and the writer's record learns the root.
    void setRoot(VstProcessNode* root) override;
    // The link's order, the output delay, then publishes the block; true. A link that only
    // publishes (as its last preparation found, and not rebuilt or given an output delay
    // since) publishes at once. Real-time thread of the owning unit.
    bool process() override;
    // Publishes the current slot's block in the ring when the link has channels and the
    // destination was running when last seen. A unit that runs the link's operators itself
    // calls it after them. Inline, as every source's block ends with it.
    void publishBlock()
    {
        HandOver& h = handOver_;
        // In locals: the stores into the ring could alias the patcher's fields as far as the
        // compiler knows, which would have them read again after the first.
        const int32_t slot = currentSlot_;
        const WriterRing writer = writer_;
        if (writer.linked && (h.lastSeenRun.load(std::memory_order_relaxed) & 1) && slot >= 0 && slot < writer.slots) {
            const uint32_t count = h.writeCount.load(std::memory_order_relaxed);
            writer.entries[slot].stamp = writer.root ? writer.root->getPosition() : 0;
            writer.entries[count & writer.mask].queuedSlot = slot;
            h.writeCount.store(count + 1, std::memory_order_release);
        }
    }
    // The link's block does nothing but publishBlock: it is a plain output patcher with no
    // operator, input delay, mergers or output delay, after a link without splitters. Holds
    // until the link or the one before it is changed, which is followed by a preparation.
    // Control thread.
    bool onlyPublishes() const;
    // The helpers' buffers; then output channel p records the buffer that feeds speaker p and
    // its activity, and the tables the bus reads are renewed.
    bool prepareBuffers(ABufferPool* pool) override;
    // The destination's answer for its bus 0; false (none) without destination.
    bool isInputActive(int32_t bus, int32_t speaker) override;
    float* getInputBuffer(int32_t bus, int32_t speaker) override;
    void releaseBuffers() override;
    void allocateBuffers() override;
    void selectFirstSlot() override { VstOperator::selectFirstSlot(); }
    // Follows the destination's arrangement while it has one; else takes the arrangement and,
    // as a link does, keeps the routes of the speakers it still has: the previous link that
    // passes its arrangement on routes the patcher right after. True.
    bool setArrangement(const ASpeakerArrangement* arrangement, bool propagate) override;
    // An output patcher has no next link.
    void addOutputRoute(int32_t speaker, VstOperator* target, int32_t bus, int32_t targetSpeaker) override {}
    void setNext(VstOperator* link) override {}
    // The link's, and the block runs the link's order until the next preparation.
    void setPrevious(VstOperator* link) override;
    // The link's, then no destination.
    void detach() override;
    // The link's, then the output delay between the producers and the link.
    void rebuild() override;

    // The link's arrangement without next-link steps, keeping only the input routes, and the
    // automatic routes re-made from the previous link.
    bool setOwnArrangement(const ASpeakerArrangement* arrangement);
    // Below 1 removes the output delay ("patcher output delay"); else creates or sets it.
    void setOutputDelay(int32_t samples);
    int32_t getOutputDelay() const;
    VstOpDelay* getOutputDelayOperator() const { return outputDelay_; }
    void insertOutputDelay();
    // The path latency back to not computed, the base to 0, and no output delay.
    void resetDelayCompensation();
    // The owning unit's latency up to this patcher, computed once per pass; 0 without unit.
    int32_t getPathLatency();
    // The output delay becomes what the paths with more latency need beyond this one's.
    void setCompensatingDelay(int32_t startOffset);
    // How far ahead of the engine's position the destination's blocks stand: its delay value
    // from the pass; 0 without destination.
    int32_t getDestinationDelay() const;
    // The destination bus's request: the context carries the latency with which every source
    // must reach the bus, and the bus's delay value how far ahead of the engine's position its
    // blocks stand. The base becomes the path latency plus that delay, and the owning unit is
    // asked for the start offset of the context's value plus the bus's delay, less the unit's
    // input latency (at least 0). Nothing without owning unit.
    void applyBusCompensation(VstLatencyPassContext& context);

    // Leaves the old destination's sources, joins the new one's, takes its input arrangement
    // (kept without bus) and starts the ring's counters again. Control thread.
    void setDestination(VstOpBus* bus);
    VstOpBus* getDestination() const { return destination_; }

    // The bus side, on the bus's thread, once per block: true when the oldest unread entry
    // carries the stamp; older entries are dropped for good, a newer one stays. Loads the tables
    // the block reads. Inline, with everything it reads but the ring's entries in one cache
    // line: the bus asks every source every block.
    bool isReadyForStamp(int64_t stamp)
    {
        HandOver& h = handOver_;
        // The count before the tables: an entry counted here was written into these tables or
        // into ones published before them.
        const uint32_t written = h.writeCount.load(std::memory_order_acquire);
        const Tables* t = h.tables.load(std::memory_order_acquire);
        if (h.found != t)
            takeTables(t);
        if (h.readerRun.load(std::memory_order_relaxed) != h.lastSeenRun.load(std::memory_order_relaxed) || !h.ring)
            return false;
        uint32_t read = h.readCount.load(std::memory_order_relaxed);
        while (read != written) {
            const int32_t slot = h.ring[read & h.mask].queuedSlot;
            h.foundSlot = slot;
            const int64_t entry = h.ring[slot].stamp;
            if (entry == stamp)
                return true;
            if (entry > stamp)
                return false;
            // An older block nobody took: dropped for good.
            ++read;
            h.readCount.store(read, std::memory_order_release);
        }
        return false;
    }
    // Start loading what isReadyForStamp and the found-entry queries read: the hand-over line,
    // and the tables the bus's side took last (the ring entries, buffers and activity bytes).
    // A bus asks them of the sources ahead of the one it reads, so that the misses of several
    // sources overlap rather than each waiting for the one before. The bus's thread.
    void prefetchHandOver() const { __builtin_prefetch(&handOver_); }
    // Starts loading what publishBlock reads of the patcher itself: the node's slot, the
    // writer's record and the hand-over line, none of whose addresses takes a load. The owning
    // unit's thread.
    void prefetchPublicationFields() const
    {
        __builtin_prefetch(this);
        __builtin_prefetch(&writer_);
        __builtin_prefetch(&handOver_);
    }
    // Those and the ring's entries, whose address it loads from the writer's record.
    void prefetchPublication() const
    {
        prefetchPublicationFields();
        __builtin_prefetch(writer_.entries);
    }
    void prefetchFoundTables() const { __builtin_prefetch(handOver_.ring); }
    // Takes the entry found by isReadyForStamp. The bus is the count's only writer: a plain
    // store publishes it, without the locked read-modify-write of an increment.
    void consumeBlock()
    {
        handOver_.readCount.store(handOver_.readCount.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    // The found entry's buffers of output bus 0 in the tables isReadyForStamp loaded (the
    // current ones before the bus's first block); null when the slot has none. The bus's
    // thread, after isReadyForStamp in the same block.
    float* const* getFoundOutputs() const
    {
        const HandOver& h = handOver_;
        return h.ring && static_cast<uint32_t>(h.foundSlot) <= h.mask ? h.ring[h.foundSlot].buffers : nullptr;
    }
    // Output bus 0's activity bytes and channel count in the same tables.
    const uint8_t* getFoundActivity() const { return handOver_.activity; }
    int32_t getFoundChannels() const { return handOver_.channels; }
    // Called by the bus's start and stop, between the blocks of the bus's unit: readerRun is
    // odd while the bus runs. A stop of the running bus frees the retired sets, and until the
    // next start or destination the replaced sets go at once.
    void markReaderStarted();
    void markReaderStopped();
    // The writer's acknowledgement of a reader start or stop; after a stop unread blocks are
    // dropped. Thread of the owning unit. Inline: every block asks, and all but the first after
    // a start or stop find the two sides in step.
    void refreshRing()
    {
        const int32_t run = handOver_.readerRun.load();
        if (run != handOver_.lastSeenRun.load())
            followReaderRun(run);
    }
    bool isRingDrained()
    {
        refreshRing();
        return handOver_.writeCount.load() == handOver_.readCount.load();
    }

    // The latency with which the owning unit's inputs arrive; 0 without owning unit.
    int32_t getSourceLatency();

    uint32_t getWriteCount() const { return handOver_.writeCount.load(); }
    uint32_t getReadCount() const { return handOver_.readCount.load(); }
    int32_t getReaderRun() const { return handOver_.readerRun.load(); }
    int32_t getFoundSlot() const { return handOver_.foundSlot; }

protected:
    VstOpOutputPatcher(const VstOpOutputPatcher& other);
    // Leaves the destination's sources.
    ~VstOpOutputPatcher() override;

    // The bus is going away: the patcher keeps no pointer to it. Called by the bus only.
    friend class VstOpBus;
    void forgetDestination(VstOpBus* bus);


    // Entry s of the ring holds slot s's stamp and output bus 0's buffers of that slot (for s
    // below the slot count); entry i's queuedSlot is the slot published at position i of the
    // write order. The ring's size is a power of two, so that a count maps to its position by a
    // mask rather than a division on the real-time path, the same way on both sides of the
    // count's wrap at 2^32.
    struct RingEntry
    {
        int64_t stamp = 0;
        float* const* buffers = nullptr;
        int32_t queuedSlot = 0;
    };
    // One published set: the ring, output bus 0's activity bytes and channels, and each slot's
    // buffers of bus 0 (the ring entries point into them). Once published only the entries'
    // stamps and queue positions change, written by the owning unit per block. serial counts
    // the publications. The ring, the buffers and the activity bytes lie in this order in one
    // block that starts a cache line: what a bus reads of a stereo source of one slot is one
    // line, where three blocks of their own would cost it three misses per source and block.
    struct Tables
    {
        Tables() = default;
        // The block for ringSize entries, slots * channels buffers and channels activity bytes,
        // the entries as made by default and the rest zero; the counts stay to be set.
        Tables(size_t ringSize, size_t slots, size_t channels);

        uint32_t serial = 0;
        uint32_t mask = 0;
        int32_t channels = 0;
        int32_t slots = 0;
        std::span<RingEntry> ring;
        std::span<float*> buffers;  // [slot * channels + channel]
        std::span<uint8_t> activity;

    private:
        struct FreeBlock
        {
            void operator()(std::byte* block) const { ::operator delete(block, std::align_val_t{kTablesAlignment}); }
        };
        static constexpr size_t kTablesAlignment = 64;
        std::unique_ptr<std::byte[], FreeBlock> block_;
    };
    // What both sides of the hand-over read every block, in one cache line: the counters, the
    // published tables, and the bus's side: the tables its blocks read with the found entry,
    // their serial, and their ring, mask, activity bytes and channels, taken once when the bus
    // meets a new set so that its blocks read no line of the set but the entries.
    struct alignas(64) HandOver
    {
        // Counted once a block for as long as the bus keeps its source, so they wrap (after
        // eight days at 192 kHz in blocks of 32 frames): unsigned, compared only for equality.
        std::atomic<uint32_t> writeCount{0};
        std::atomic<uint32_t> readCount{0};
        std::atomic<int32_t> readerRun{0};
        std::atomic<int32_t> lastSeenRun{0};
        int32_t foundSlot = 0;
        uint32_t mask = 0;
        std::atomic<Tables*> tables{nullptr};
        const Tables* found = nullptr;
        const RingEntry* ring = nullptr;
        const uint8_t* activity = nullptr;
        std::atomic<uint32_t> seenSerial{0};
        int32_t channels = 0;
    };
    // The bus's side takes the set: its blocks read it from now on, and the control thread
    // learns that the sets before it are read no more. The bus's thread, or while no bus reads.
    void takeTables(const Tables* t)
    {
        HandOver& h = handOver_;
        h.found = t;
        h.ring = t->ring.empty() ? nullptr : t->ring.data();
        h.mask = t->mask;
        h.activity = t->activity.data();
        h.channels = t->channels;
        h.seenSerial.store(t->serial, std::memory_order_release);
    }

    // Renews the published tables.
    void outputTablesRenewed() override { renewTables(); }
    // The writer's record learns whether the link has channels.
    void inputTablesRenewed() override { writer_.linked = getInputChannels() > 0; }
    // The link's arrangement without next-link steps, and its buffer tables.
    void takeArrangement(const ASpeakerArrangement* arrangement);
    // Output bus 0's buffers of the slot when they cover the channels; null otherwise.
    const std::vector<float*>* slotOutputs(size_t slot, size_t channels) const;
    // Whether the published tables hold these slots and channels with the output side's
    // current activity and buffers.
    bool tablesAreCurrent(int32_t slots, int32_t channels) const;
    // Makes the tables from the output side's current slot tables, with the published ring's
    // entries, and publishes them unless they hold the same buffers, activity and slots; the
    // set they replace is retired. Control thread, the owning unit held.
    void renewTables();
    // Publishes the set; the replaced one waits until the bus has passed a block boundary.
    void publishTables(std::unique_ptr<Tables> tables);
    // Frees the retired sets no block of the bus can still read: all of them while the bus is
    // stopped (its reading side then takes the current set), without destination all but the
    // one the bus's last block found, else those older than the latest set the bus loaded.
    void freeRetiredTables();
    // The reader's side starts from the current tables; every retired set goes. Only while no
    // bus reads.
    void resetReaderTables();
    // refreshRing's step once the reader's run has moved on to run.
    void followReaderRun(int32_t run);

    void releaseOutputDelay();
    // Puts the operator between every producer of the link's speakers and the link.
    void insertInFront(VstOperator* op);
    // What runs, and prepares, between the link's own order and the output delay.
    virtual void processInserted() {}
    virtual void prepareInserted(ABufferPool* pool) {}

    static constexpr int32_t kNotComputed = -1;

    int32_t pathLatency_ = kNotComputed;
    int32_t compensationBase_ = 0;
    VstOpBus* destination_ = nullptr;
    // The slots the ring is made for; 0 while the buffers are released.
    int32_t ringSlots_ = 0;
    // The destination's bus was stopped and not started since. Control thread.
    bool readerStopped_ = false;
    std::unique_ptr<Tables> tables_;
    std::vector<std::unique_ptr<Tables>> retired_;
    // The output delay, whether the block only publishes and the writer's record after them lie
    // on one cache line, so that a block reads them from that line, whatever lies before them.
    alignas(64) VstOpDelay* outputDelay_ = nullptr;
    // onlyPublishes as the last preparation found it; false from any rebuild or change of the
    // output delay until the next preparation. Control thread, the owning unit held.
    bool onlyPublishing_ = false;
    // The published set's ring, mask and slots for the owning unit's blocks, set with each
    // publication while the unit is held; and the operator's root and whether the link has
    // channels, kept here as they change, so that a publication reads nothing of the operator's
    // line of first busses, which a block that only publishes reads for nothing else.
    struct WriterRing
    {
        RingEntry* entries = nullptr;
        uint32_t mask = 0;
        int32_t slots = 0;
        VstProcessRoot* root = nullptr;
        bool linked = false;
    };
    WriterRing writer_;
    HandOver handOver_;
};

// An output patcher with a channel splitter in front of its output delay, from which a channel's
// direct outputs and listen tap branch off.
class VstOpOutputSplitterPatcher : public VstOpOutputPatcher
{
public:
    VORN_DECLARE_CMCLASS(VstOpOutputSplitterPatcher, VstOpOutputPatcher)

    explicit VstOpOutputSplitterPatcher(const char* name = "") : VstOpOutputPatcher(name) {}

    // The output patcher's copy and the splitter, shared.
    CmObject* clone() const override { return new VstOpOutputSplitterPatcher(*this); }

    // The link's latency plus the splitter's.
    int32_t getLatencySamples() override;
    // The splitter receives the offset plus the operator's latency.
    void setTimeOffset(int32_t samples) override;
    // The splitter leaves first.
    void detach() override;
    // The link's, then the splitter and the output delay between the producers and the link.
    void rebuild() override;

    // Holds a reference to the splitter, a child of the link; rebuilds.
    void attachSplitter(VstOpChannelSplitter* splitter);
    VstOpChannelSplitter* getSplitter() const { return splitter_; }

protected:
    VstOpOutputSplitterPatcher(const VstOpOutputSplitterPatcher& other);
    ~VstOpOutputSplitterPatcher() override;

    void processInserted() override;
    void prepareInserted(ABufferPool* pool) override;
    void releaseSplitter();

    VstOpChannelSplitter* splitter_ = nullptr;
};

// Keeps its own arrangement whatever the chain proposes: the control room folds a wider signal
// down through it.
class VstOpDownmixPatcher : public VstOpPatcher
{
public:
    VORN_DECLARE_CMCLASS(VstOpDownmixPatcher, VstOpPatcher)

    explicit VstOpDownmixPatcher(const char* name = "") : VstOpPatcher(name) {}

    CmObject* clone() const override { return new VstOpDownmixPatcher(*this); }

    // Nothing; true.
    bool setArrangement(const ASpeakerArrangement* arrangement, bool propagate) override { return true; }

protected:
    VstOpDownmixPatcher(const VstOpDownmixPatcher& other) = default;
    ~VstOpDownmixPatcher() override = default;
};

// A unit's outputs: true when every ring is drained; each ring is refreshed, so all are asked.
// Inline, as every block of a unit asks.
inline bool areRingsDrained(std::span<VstOpOutputPatcher* const> outputs)
{
    bool drained = true;
    for (VstOpOutputPatcher* output : outputs)
        drained = output->isRingDrained() && drained;
    return drained;
}
// True when the bus has read every block that each output wrote.
bool areRingsInSync(std::span<VstOpOutputPatcher* const> outputs);

} // namespace vorn
