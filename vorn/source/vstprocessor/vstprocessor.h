// VstProcessor, the per-thread scheduler that runs a block slot's units level by level, taking
// from its own stacks and stealing from its peers'.
#pragma once

#include "base/fbarrier.h"
#include "base/flock.h"
#include "base/fobject.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace vorn {

class VstMpBarrierProcess;
class VstProcessUnit;

// One per real-time thread. The control thread sets it up (setupLevels, allocateStack, pushUnit,
// setGridColumn, setPeers) while no block runs; runSlot runs on the owning thread; peers steal
// under the lock, about half of what is left at a time. The owner takes its own units from the
// front of a level's stack without the lock, in runs: it claims a run of half of what is left
// by raising its taken count and a thief units by lowering the stack's count, each before it
// reads the other's; only when both could have claimed the same units does the owner settle it
// under the lock. A thread whose own units are done steals only once it has waited a grace at
// the level's barrier and the level is still open. Nothing on the scheduling path allocates.
class VstProcessor : public CmObject
{
public:
    VORN_DECLARE_TYPE(VstProcessor, CmObject)

    // The number of grid rows, the ring of block slots.
    static constexpr int32_t kRowCount = 8;

    explicit VstProcessor(int32_t threadIndex);
    VstProcessor(const VstProcessor&) = delete;
    VstProcessor& operator=(const VstProcessor&) = delete;

    // Keeps the entries that are processors, in stealing order; not owned.
    void setPeers(const std::vector<CmObject*>& list);
    // n levels with empty stacks and no barriers.
    void setupLevels(int32_t n);
    // Room for capacity units at the level; units stolen beyond it still run but are not kept.
    void allocateStack(int32_t level, int32_t capacity);
    // Ignored outside the levels.
    void pushUnit(int32_t level, VstProcessUnit* unit);
    // The barrier that ends the level, row 0 the barrier itself, row r its clone r - 1 (the
    // barrier itself when it has no such clone); null means this thread skips the level.
    void setGridColumn(int32_t level, VstMpBarrierProcess* barrier);
    // How a thread ends its share of a slot: waiting until the last level is complete (the
    // driver thread, which answers for the block), or leaving once it finds nothing more to run
    // or to steal at the last level (a worker: nothing waits for it, and the next slot's gate
    // holds it until the driver thread opens it after this slot is complete).
    enum class SlotEnd { kWait, kLeave };

    // Runs this thread's share of the slot at the block's sample position, waiting at each
    // barrier at most barrierLimitMs (negative: without limit). False when a wait ran out: the
    // thread left the slot unfinished, and its barriers serve no further block until the order
    // is built again. Owning thread.
    bool runSlot(int32_t row, int64_t position, int32_t barrierLimitMs = -1, SlotEnd end = SlotEnd::kWait);
    void clear();

    // The most units one steal takes.
    static constexpr int32_t kStealBatch = 32;

    // Gives up to a thief at the position about half of the units of the level's stack that
    // the owner has not claimed, at most room, from the back: units[0] the last. Answers how
    // many; 0 when there are none to give.
    int32_t stealFrom(int64_t thiefPosition, int32_t level, VstProcessUnit** units, int32_t room);

    int32_t getThreadIndex() const { return threadIndex_; }
    // The peers in stealing order; null outside the range. Only while no block runs.
    VstProcessor* getPeer(int32_t index) const
    {
        return index >= 0 && index < peerCount_ ? peers_[static_cast<size_t>(index)] : nullptr;
    }
    int32_t countPeers() const { return peerCount_; }
    // The place under which this thread arrives at the barriers: its place among the root's
    // processors (0 the driver thread's); the thread index until set. Only while no block runs.
    void setArrivalPlace(int32_t place) { arrivalPlace_ = place; }
    int32_t getArrivalPlace() const { return arrivalPlace_; }
    // Whether the thread asks for the memory of the next units of its claimed run while it runs
    // one (see VstProcessUnit::prefetchHotMemory). Only while no block runs.
    void setPrefetching(bool on) { prefetching_ = on; }
    bool isPrefetching() const { return prefetching_; }
    int32_t getLevelCount() const { return levelCount_; }
    int64_t getPosition() const { return position_; }
    // The units in the level's stack; 0 outside the levels.
    int32_t countUnits(int32_t level);
    // Makes the level's stack the count units given, in that order; false, with the stack as it
    // was, outside the levels or beyond the room allocateStack made (nothing is allocated). Only
    // while the owning thread runs no slot and no thief can be at the processor.
    bool replaceUnits(int32_t level, VstProcessUnit* const* units, int32_t count);
    // The time a worker spent on the slot at the position, from the slot's start to its latest
    // announcement of completed units there, without its waits at the level barriers (the grace
    // before a steal included); 0 when the latest slot it announced at is another.
    // A worker writes it before each announcement, so once the slot is complete it covers every
    // unit the worker ran in it, even while the worker has still to leave. Any thread; the driver
    // thread (SlotEnd::kWait) writes none, as the block's own time is its share. clear forgets
    // it, as the next order's positions start from 0 again.
    int64_t getSlotBusyNs(int64_t position) const;
    // How many units this thread has stolen since it was made. Any thread: on a line of its
    // own, which only steals write.
    int64_t countStolen() const { return stolen_.load(std::memory_order_relaxed); }
    // Null outside the range.
    VstProcessUnit* getUnit(int32_t level, int32_t index);
    VstMpBarrierProcess* getGridEntry(int32_t row, int32_t level) const;

private:
    ~VstProcessor() override = default;

    VstProcessUnit* takeOwn();
    VstProcessUnit* steal();
    // Keeps the stolen units at the top of the level's stack, claims the first and leaves the
    // others to be taken as the thread's own.
    void pushStolen(VstProcessUnit* const* units, int32_t count);
    // Writes the time spent on the current slot so far (see getSlotBusyNs).
    void tellBusy(int64_t ns);
    // Ends the current level: answers its barrier (null when this thread has none there).
    VstMpBarrierProcess* nextLevel();

    // A level's units; on a cache line of its own, since thieves write its count.
    struct alignas(kCacheLineBytes) Level
    {
        std::vector<VstProcessUnit*> stack;
        std::atomic<int32_t> count{0};
    };

    // Takes about half of the units at the back of the level's stack (lock held) that the owner
    // has not claimed; answers how many.
    int32_t giveBack(Level& level, bool ownerAtLevel, VstProcessUnit** units, int32_t room);
    // Without the lock: whether the level's stack may hold a unit for a thief.
    bool mayGive(int32_t level) const;

    FSpinLock lock_;
    std::unique_ptr<Level[]> levels_;
    std::vector<VstMpBarrierProcess*> grid_;
    std::vector<VstProcessor*> peers_;
    int64_t position_ = -1;
    int32_t rowCount_ = kRowCount;
    int32_t row_ = 0;
    int32_t peerCount_ = 0;
    int32_t stealCursor_ = 0;
    int32_t levelCount_ = 0;
    int32_t threadIndex_;
    int32_t arrivalPlace_;
    bool stealing_ = false;
    bool prefetching_ = false;
    // The rest of the run the owner claimed last at its current level: stack entries runNext_ up
    // to runEnd_, taken without a fence. Owning thread only.
    int32_t runNext_ = 0;
    int32_t runEnd_ = 0;
    // What thieves read of the owner's progress: the units it claimed at its current level (the
    // end of its latest run), and that level. Written by the owner (the level under the lock).
    alignas(kCacheLineBytes) std::atomic<int32_t> taken_{0};
    std::atomic<int32_t> level_{0};
    // Written by the owner when it steals only, so that a reader between blocks finds it cached.
    alignas(kCacheLineBytes) std::atomic<int64_t> stolen_{0};
    // What getSlotBusyNs answers, and the position of the slot it is for: written by the owner
    // only, the time before the position, so that a reader who finds the position finds a time
    // of that slot.
    alignas(kCacheLineBytes) std::atomic<int64_t> busyNs_{0};
    std::atomic<int64_t> busyPosition_{-1};
};

} // namespace vorn
