// VstOpOutputPatcher, the point where a processing unit hands its blocks to a bus of another
// unit: its destination and the stamped ring of block slots the bus reads.
#pragma once

#include "vstprocessor/vstoperator.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace vorn {

class VstOpBus;

// The patcher publishes each processed block in the ring, stamped with the root's sample
// position; its destination bus takes the entry whose stamp equals its own block's position,
// possibly on another real-time thread. The hand-over takes no lock: each counter has one
// writer (writeCount and lastSeenRun the patcher's unit, readCount and foundSlot the bus,
// readerRun the control thread that starts and stops the bus). Destination and tables change
// only in control threads while the units concerned are not processed.
class VstOpOutputPatcher : public VstOperator
{
public:
    VORN_DECLARE_CMCLASS(VstOpOutputPatcher, VstOperator)

    explicit VstOpOutputPatcher(const char* name = "");

    // The operator state, the destination and the ring with its counters.
    CmObject* clone() const override { return new VstOpOutputPatcher(*this); }

    // Publishes the block when the link has channels and the destination was running when last
    // seen; true. Real-time thread of the owning unit.
    bool process() override;
    // The operator's buffers; then output channel p carries the buffer and activity of input
    // channel p, which is what the bus reads.
    bool prepareBuffers(ABufferPool* pool) override;
    // The destination's answer for its bus 0; false (none) without destination.
    bool isInputActive(int32_t bus, int32_t speaker) override;
    float* getInputBuffer(int32_t bus, int32_t speaker) override;
    void releaseBuffers() override;
    void allocateBuffers() override;

    // Leaves the old destination's sources, joins the new one's, takes its input arrangement
    // (kept without bus) and starts the ring's counters again. Control thread.
    void setDestination(VstOpBus* bus);
    VstOpBus* getDestination() const { return destination_; }

    // The bus side, on the bus's thread: true when the oldest unread entry carries the stamp;
    // older entries are dropped for good, a newer one stays.
    bool isReadyForStamp(int64_t stamp);
    // Takes the entry found by isReadyForStamp.
    void consumeBlock() { readCount_.fetch_add(1, std::memory_order_release); }
    // The found entry's buffers of output bus 0; null when the slot has none.
    float* const* getFoundOutputs() const;
    // Called by the bus's start and stop: readerRun is odd while the bus runs.
    void markReaderStarted();
    void markReaderStopped();
    // The writer's acknowledgement of a reader start or stop; after a stop unread blocks are
    // dropped. Thread of the owning unit.
    void refreshRing();
    bool isRingDrained();

    // The latency with which the owning unit's inputs arrive; 0 without owning unit.
    int32_t getSourceLatency();

    int32_t getWriteCount() const { return writeCount_.load(); }
    int32_t getReadCount() const { return readCount_.load(); }
    int32_t getReaderRun() const { return readerRun_.load(); }
    int32_t getFoundSlot() const { return foundSlot_; }

protected:
    VstOpOutputPatcher(const VstOpOutputPatcher& other);
    // Leaves the destination's sources.
    ~VstOpOutputPatcher() override;

    // The bus is going away: the patcher keeps no pointer to it. Called by the bus only.
    friend class VstOpBus;
    void forgetDestination(VstOpBus* bus);


    VstOpBus* destination_ = nullptr;
    std::vector<int64_t> stampRing_;
    std::vector<int32_t> slotQueue_;
    std::atomic<int32_t> writeCount_{0};
    std::atomic<int32_t> readCount_{0};
    std::atomic<int32_t> readerRun_{0};
    std::atomic<int32_t> lastSeenRun_{0};
    int32_t foundSlot_ = 0;
};

} // namespace vorn
