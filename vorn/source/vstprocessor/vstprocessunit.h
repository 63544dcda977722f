// VstProcessUnit, the schedulable unit of the processing tree: its set-up, start and stop, its
// hold for changes and its place in the processing order.
#pragma once

#include "vstprocessor/vstperformanceanalyser.h"
#include "vstprocessor/vstprocessnode.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vorn {

class ABufferPool;
class VstProcessRoot;
class VstOpOutputPatcher;

// The record a latency pass hands from destination to source; the unit kinds read and update it.
struct VstLatencyPassContext
{
    int32_t startOffset = 0;
};

// A unit processes its graph of operators as a whole, once per block, on whichever thread the
// scheduler gives it; its configuration changes only in control threads.
class VstProcessUnit : public VstProcessNode
{
public:
    VORN_DECLARE_CMCLASS(VstProcessUnit, VstProcessNode)

    VstProcessUnit();

    CmObject* clone() const override;
    // Also the label of the unit's performance record.
    void setName(const char* text) override;

    void resume() override;
    void start() override;
    void stop() override;
    bool process() override { return false; }
    // The root's fade walk reaches the unit's operators only while no change holds the unit:
    // the held unit's children may be changing, and it runs no block anyway. Real-time thread.
    void fadeIn() override;
    void fadeOut() override;

    // Adds the unit's sources, then (when enabled) the unit itself, to the order; a unit already
    // in the list, or met again through a routing cycle, is left where it is. The secondary list
    // is only passed on to the sources. Control thread.
    virtual void collectProcessOrder(std::vector<VstProcessUnit*>& list,
                                     std::vector<VstProcessUnit*>& secondary);
    virtual bool reservedQuery() { return false; }
    virtual int32_t getLatencySamples() { return 0; }
    // The latency from the unit's input to the output (none: the main output).
    virtual void computeLatency(int32_t& value, VstOpOutputPatcher* output) { value = 0; }
    virtual void beginLatencyPass(VstLatencyPassContext& context, VstOpOutputPatcher* output) {}
    virtual void getUnitLatency(int32_t& value, VstOpOutputPatcher* output) { value = 0; }
    virtual void endLatencyPass() {}
    virtual int32_t countSources() { return 0; }
    // Null outside the range.
    virtual VstProcessUnit* getSource(int32_t index) { return nullptr; }
    virtual int32_t countTargets() { return 0; }
    virtual VstProcessUnit* getTarget(int32_t index) { return nullptr; }
    virtual bool hasExternalEffect() { return false; }
    // Prepares the operators' buffers of the current slot.
    virtual bool prepareSlotBuffers(ABufferPool* pool) { return true; }
    // After every slot's buffers are prepared, with the first slot current again.
    virtual void slotsPrepared() {}
    virtual bool syncSlots() { return true; }
    virtual bool isInSync() { return true; }

    // Prepares every slot's buffers from a recycled pool; postponed to the next start while the unit has no root or
    // the root is stopped. Control thread.
    void prepareBuffers();
    // Waits, polling every 50 ms, until the unit is between blocks (and no fade walk is inside
    // it), then stops it. False when it stays busy for more than 1000 ms: the caller then leaves
    // the unit unchanged.
    bool suspendForChange();
    // Starts the unit again when the root runs. A restart of the root in between leaves the held
    // unit stopped: its operators may be switched off for the change, and would not start.
    void resumeAfterChange();
    bool isHeldForChange() const { return heldForChange_; }
    // The number of sources the unit had when the root last placed it in the order; -1 before.
    int32_t getOrderedSourceCount() const { return orderedSourceCount_; }
    // Whether the running root's processing order runs the unit: a unit outside it (its targets
    // outside the root, say) gets no block. Control thread.
    bool isInProcessOrder() const;
    // The root's buildOrder marks each unit it placed with the build's number. Control thread.
    void setOrderBuild(int32_t build) { orderBuild_ = build; }
    // Asks the root for a new processing order after a latency pass; a running root is
    // restarted with it at once, since nothing else would restart it, a stopped one only marked
    // for its own restart, waiting for no thread inside it. A thread still inside the order after
    // the running root's stop's leave limit is not waited for: the rebuild is owed to the restart
    // that finds it left. Control thread.
    void requestReplan();
    // Places the unit into the root's order after the sources given, in the first level that
    // follows all of them; a unit without such a source goes first. For a unit outside the
    // root's children, placed by the unit it works for. Control thread.
    void insertIntoOrderAfter(VstProcessRoot* root, std::vector<VstProcessUnit*>& list,
                              std::span<VstProcessUnit* const> sources);
    // insertIntoOrderAfter with all the unit's sources.
    void insertIntoOrderAfterSources(VstProcessRoot* root, std::vector<VstProcessUnit*>& list);
    // The parent when it is the processing root, else null.
    VstProcessRoot* getRoot() const;
    // True for this unit and, recursively, any of its sources; a cycle upstream ends the walk.
    bool dependsOn(VstProcessUnit* unit);
    // Adds this unit and, recursively, every source (or target) not yet in the list.
    void collectUpstream(std::vector<VstProcessUnit*>& list);
    void collectDownstream(std::vector<VstProcessUnit*>& list);

    // Written by the thread that runs the unit, before process: its index, and whether it
    // prefetches the memory of the units it runs (see prefetchHotMemory), which the unit's block
    // follows for the lines it asks for itself. Stored only when they change: a unit that stays
    // on its thread leaves its line clean, so that the neighbouring units' fields that share it
    // stay in their threads' caches.
    void setThreadIndex(int32_t index, bool prefetching)
    {
        if (threadIndex_ != index)
            threadIndex_ = index;
        if (threadPrefetches_ != prefetching)
            threadPrefetches_ = prefetching;
    }
    int32_t getThreadIndex() const { return threadIndex_; }
    bool isThreadPrefetching() const { return threadPrefetches_; }
    // Starts loading the memory the unit's blocks read (as its last preparation listed it) into
    // the cache, so that a thread overlaps the unit's cache misses with the block of the unit it
    // runs before it: the list's first kPrefetchedLines lines, as it holds them in the order a
    // block reaches them. Asked for at once, more lines fill the processor's miss buffers and
    // hold the thread until they arrive, before the block it runs starts; the block loads the
    // rest itself. Reads the list: a thread asks for prefetchHotList one unit earlier still. The
    // list may be made again meanwhile for a held unit: a line of the old list or the new one is
    // only loaded, never read. Real-time thread.
    void prefetchHotMemory() const
    {
        const int32_t count = hotList_.runCount.load(std::memory_order_relaxed);
        int32_t budget = kPrefetchedLines;
        for (int32_t r = 0; r < count && budget > 0; ++r) {
            const uintptr_t run = hotList_.runs[static_cast<size_t>(r)].load(std::memory_order_relaxed);
            const auto* line = reinterpret_cast<const char*>(run & ~kRunLengthMask);
            const char* const end = line + ((run & kRunLengthMask) + 1) * kHotLineBytes;
            do {
                __builtin_prefetch(line, 0, 2);
                line += kHotLineBytes;
            } while (--budget > 0 && line != end);
        }
    }
    // The lines of the list that prefetchHotMemory reads: its counts and as many runs as it has
    // lines to ask for.
    void prefetchHotList() const
    {
        constexpr size_t kReadBytes = offsetof(HotList, runs) + kPrefetchedLines * sizeof(uintptr_t);
        for (size_t line = 0; line < std::min(kReadBytes, sizeof hotList_); line += kHotLineBytes)
            __builtin_prefetch(reinterpret_cast<const char*>(&hotList_) + line);
    }
    int32_t countHotLines() const { return hotList_.lineCount.load(std::memory_order_relaxed); }
    // The runs of consecutive lines the list holds them in.
    int32_t countHotRuns() const { return hotList_.runCount.load(std::memory_order_relaxed); }
    static constexpr size_t kHotLineBytes = 64;
    static constexpr int32_t kMaxHotLines = 96;
    static constexpr int32_t kPrefetchedLines = 12;
    // The list fills six cache lines: its counts and the runs.
    static constexpr int32_t kMaxHotRuns = static_cast<int32_t>((6 * kHotLineBytes - 2 * sizeof(int32_t)) / sizeof(uintptr_t));
    // Set by process, cleared once the unit has settled after a stop request; any thread.
    void setBusy(bool busy) { busy_.store(busy); }
    bool isBusy() const { return busy_.load(); }
    bool isStopRequested() const { return stopRequested_.load(); }
    bool isStopped() const { return stopped_; }
    bool isPreparePending() const { return preparePending_; }
    ABufferPool* getBufferPool() const { return bufferPool_; }
    // The record registered with the per-unit analyser for the unit's life.
    const VstUnitPerformanceRecord& getPerformanceRecord() const { return performanceRecord_; }

protected:
    VstProcessUnit(const VstProcessUnit& other);
    ~VstProcessUnit() override;

    // collectProcessOrder's last step once the sources are in the order, for an enabled unit:
    // the unit after all its sources.
    virtual void placeInOrder(std::vector<VstProcessUnit*>& list);

    // process's start of a block: marks the unit busy (stored only when not already set, so
    // that a block in the steady state does no locked write), then looks for a stop request. In
    // this order a suspendForChange that found the unit idle is always seen before the block
    // runs. False when a stop is requested: the unit is idle again once its slots are in step
    // (or when it was idle before), and the block is not processed.
    bool beginBlock()
    {
        const bool wasBusy = busy_.load(std::memory_order_relaxed);
        if (!wasBusy)
            busy_.store(true);
        if (!stopRequested_.load())
            return true;
        if (!wasBusy || syncSlots())
            busy_.store(false);
        return false;
    }

    // The list of prefetchHotMemory, made again by each preparation (control thread, the unit
    // not processed): emptied, then given the cache lines of each range added; a line already
    // listed is not listed twice, and lines beyond kMaxHotLines, or beyond what kMaxHotRuns runs
    // hold, are left out.
    void clearHotMemory()
    {
        hotList_.runCount.store(0, std::memory_order_relaxed);
        hotList_.lineCount.store(0, std::memory_order_relaxed);
    }
    void addHotMemory(const void* begin, size_t bytes);
    // The unit's own fields before its list and its block fields after it: a reader of the list
    // has the list in hand already.
    void addHotHead()
    {
        addHotMemory(this, static_cast<size_t>(reinterpret_cast<const char*>(&hotList_) -
                                               reinterpret_cast<const char*>(this)));
        addHotMemory(&threadIndex_, static_cast<size_t>(reinterpret_cast<const char*>(&stopRequested_ + 1) -
                                                        reinterpret_cast<const char*>(&threadIndex_)));
    }

    // Marks the fade walk inside the unit; false when a change holds it, so that the walk
    // leaves the children alone. The walk ends by clearing fading_.
    bool beginFadeWalk();

    ABufferPool* bufferPool_ = nullptr;
    VstUnitPerformanceRecord performanceRecord_;
    int64_t performanceHandle_ = 0;
    int32_t latencySamples_ = 0;
    // Set while the root's fade walk is inside the unit.
    std::atomic<bool> fading_{false};
    // Set when the root's fade-in walk left the held unit alone (and no fade-out came after).
    std::atomic<bool> skippedFadeIn_{false};
    bool stopped_ = true;
    bool preparePending_ = false;
    // From a suspendForChange to its resumeAfterChange. Control thread.
    bool heldForChange_ = false;
    int32_t orderedSourceCount_ = -1;
    int32_t orderBuild_ = 0;
    // Set while collectProcessOrder walks the unit's sources.
    bool collectingOrder_ = false;
    // A run is its first line's address with the number of its lines less one in the bits below
    // the line size, so that a unit's list of objects and buffers lying together stays a few
    // lines long.
    static constexpr uintptr_t kRunLengthMask = kHotLineBytes - 1;
    struct alignas(kHotLineBytes) HotList
    {
        std::atomic<int32_t> runCount{0};
        std::atomic<int32_t> lineCount{0};
        std::array<std::atomic<uintptr_t>, kMaxHotRuns> runs{};
    };
    HotList hotList_;
    // What every block reads of the unit, after its list: a derived type's first fields share
    // their cache line, where before the list they had a line of their own, between the node's
    // first line and the derived fields (unless the derived type aligns them to a line of their
    // own, as the channel does).
    int32_t threadIndex_ = 0;
    bool threadPrefetches_ = false;
    std::atomic<bool> busy_{false};
    std::atomic<bool> stopRequested_{false};
};

} // namespace vorn
