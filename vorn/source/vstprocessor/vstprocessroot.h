// VstProcessRoot, the single root of the processing tree: its run state, its thread count and
// the level barriers of the processing order.
#pragma once

#include "vstprocessor/vstprocesscontext.h"
#include "vstprocessor/vstprocessnode.h"
#include "vstprocessor/vstprocessunit.h"

#include "base/fbarrier.h"
#include "base/fthread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace vorn {

class VstMpBarrierProcess;
class VstProcessor;
class VstRealtimeThread;

// What runs on the driver thread once per processed block, before the graph: the mixer
// device's block hook. It must neither allocate nor wait.
class IVstBlockHook
{
public:
    virtual void onProcessBlock(int32_t frames) = 0;
    // A worker fell a whole ring behind and real-time processing stopped (driver thread: no
    // allocation, no lock).
    virtual void onProcessingStalled() = 0;

protected:
    ~IVstBlockHook() = default;
};

// Chooses, block by block, whether the driver thread runs a block of the order alone or spreads
// it over the workers: the workers' start at the slot gate and the end barrier cost a few passes
// of cache lines between processors, and waking workers that slept costs system calls, more
// than a small block gains from them. It keeps a time for each way, measured on the blocks run
// that way, and keeps its way, spread at first, until the other one's time falls below
// kSwitchShare of its own, so that two ways of about the same cost do not take turns. After an
// interval of blocks it runs kProbeRun blocks the other way, of which the quickest counts (the
// first ones wake the workers, fill the caches and deal the units back to the threads that steal
// them), so that a graph whose cost changes goes over; the first kProbeRun blocks after a reset
// spread as such a probe. An interval whose probe kept the way is followed by one twice as long,
// up to kLongestInterval; a probe that changed it brings back the shortest. So that no block
// alone risks the buffer's deadline, a block runs alone only while the driver thread's work in a
// spread block over all threads stays within half the budget, and so does the time alone last
// kept (once a probe or more than one block measured it), scaled by how the work over all
// threads (below) has changed since it was measured, whichever way is kept: the driver's work is
// the spread block's time without the driver's waking of the workers that slept, system calls
// that a block alone does not make and that at small blocks take more than half the budget by
// themselves, and it undercounts a block alone, as the workers woken first run units while the
// driver still wakes the rest. The work the workers measured on their own threads, with the
// driver's, has to fit half the budget as well: a driver thread that lost its processor while it
// woke them finds their work done, and its own tiny, as a light graph's. A block alone whose own
// time passes half the budget (of a probe, the quickest) makes spreading the way until a probe
// measures alone within it again. The thread that processes blocks.
//
// The kept way is weighed against a probe by the quickest of its own latest kProbeRun timed
// blocks outside probes (its kept time while it has fewer), not by its kept time, which blocks
// that lost their processor raise: both ways are then measured alike.
class VstBlockSpreadChoice
{
public:
    static constexpr uint32_t kProbeRun = 8;
    static constexpr uint32_t kShortestInterval = 64;
    static constexpr uint32_t kLongestInterval = 1024;
    static constexpr double kSwitchShare = 0.85;
    static constexpr uint32_t kAloneTimingStride = 8;

    // Whether the next block runs on the driver thread alone, for that many threads and a
    // budget per block in nanoseconds (negative: none, as offline). The first kProbeRun blocks
    // after a reset spread; the next one runs alone when the budget allows.
    bool nextRunsAlone(int32_t threads, int64_t budgetNs);
    // Whether a block alone fits the budget as the times kept say (see the class); false before
    // the first spread block, true without a budget.
    bool fitsAlone(int32_t threads, int64_t budgetNs) const;
    // Whether the block just chosen is to be timed and recorded: every spread block and every
    // block of a probe, but of the blocks run alone between probes one in kAloneTimingStride.
    // The clock reads around a block stall the processor until the work before them is done,
    // which costs a small block alone several percent, and the time alone changes slowly.
    bool timesChosenBlock() const { return timed_; }
    // The time the block just chosen took, run alone or spread, and of a spread block the part
    // of it that went into opening the slot's gate, waking the workers that slept (wakeNs); the
    // rest is the driver thread's work. A probe's blocks count once, at its end: the quickest of
    // them replaces the way's time, and its work the work. Otherwise a time more than twice the
    // kept one counts as twice it, and moves it a quarter of the way, and so does the work: a
    // thread that lost its processor for a while moves the choice only a little.
    // Of a spread block, workersNs is the time the workers spent on it, added over them, which
    // the driver's work and it make the block's work over all threads, kept alongside.
    void record(bool alone, int64_t ns, int64_t wakeNs = 0, int64_t workersNs = 0);
    // The kept times; 0 before the first block run that way.
    int64_t getAloneNs() const { return static_cast<int64_t>(aloneNs_); }
    int64_t getSpreadNs() const { return static_cast<int64_t>(spreadNs_); }
    // The kept work of the driver thread in a spread block; 0 before the first spread block.
    int64_t getSpreadWorkNs() const { return static_cast<int64_t>(spreadWorkNs_); }
    // The kept work of a spread block over all threads, the driver's and the workers'; 0 before
    // the first spread block.
    int64_t getSpreadThreadsWorkNs() const { return static_cast<int64_t>(spreadThreadsWorkNs_); }
    // The blocks between two probes.
    uint32_t getInterval() const { return interval_; }
    // Forgets both times, for a new order.
    void reset() { *this = VstBlockSpreadChoice(); }

private:
    // The kept time alone, scaled by the spread work over all threads now against that when it
    // was measured; 0 while it is only the first block alone's, which finds the caches filled by
    // the workers and may have lost its processor: a probe measures alone again before it bars
    // blocks alone.
    double expectedAloneNs() const;
    // Marks the chosen block as the run-th of a probe.
    void beginProbeBlock(uint32_t run);
    // The kept way's time against the other way's: the quickest of its latest timed blocks
    // outside probes, and its kept time while they number fewer than kProbeRun.
    double keptWayNs() const;

    double aloneNs_ = 0.0;
    double spreadNs_ = 0.0;
    double spreadWorkNs_ = 0.0;
    double spreadThreadsWorkNs_ = 0.0;
    // The spread work over all threads when the time alone was last measured; 0 before any
    // spread block.
    double aloneWorkNs_ = 0.0;
    // The budget given for the block just chosen (negative: none).
    int64_t budgetNs_ = -1;
    // Whether the time alone kept is the first block alone's, not yet a probe's or smoothed.
    bool aloneFromOneBlock_ = false;
    // Whether the last time alone counted passed half the budget: alone is not the way again
    // until a probe measures it within half.
    bool aloneOverHalf_ = false;
    // Blocks since the last probe ended, the probe's blocks included.
    uint32_t blocks_ = 0;
    uint32_t interval_ = kShortestInterval;
    // The way the blocks run outside probes while the budget allows: alone or spread.
    bool alone_ = false;
    // Whether the chosen block belongs to a probe and ends it, and the quickest of the probe's
    // blocks so far.
    bool inProbe_ = false;
    bool endsProbe_ = false;
    double probeBestNs_ = 0.0;
    double probeBestWorkNs_ = 0.0;
    double probeBestThreadsWorkNs_ = 0.0;
    // The times of the kept way's latest timed blocks outside probes, in turn, and how many were
    // recorded since the way was last taken.
    double latestNs_[kProbeRun] = {};
    uint32_t latestCount_ = 0;
    bool timed_ = true;
};

// Tells the driver thread whether a worker fills the ring of block slots, that is, whether the
// worker's slot is the one the next block goes to. A worker's slot only moves on towards the
// driver's, so the worker is at most as far behind as when its slot was read last: the watch
// reads it again only when that slot is the next one, and the driver thread does not fetch the
// line of every worker for every block.
class VstRingWatch
{
public:
    // Every worker at slot 0, as a restart leaves them. Control thread, while no block runs.
    void reset(size_t workers) { seen_.assign(workers, 0); }
    // Whether the worker is at slot next; readSlot() gives its slot. Driver thread.
    template <class ReadSlot>
    bool fills(size_t worker, int32_t next, ReadSlot&& readSlot)
    {
        int32_t& seen = seen_[worker];
        if (seen != next)
            return false;
        seen = readSlot();
        return seen == next;
    }

private:
    std::vector<int32_t> seen_;
};

// The driver thread calls processBuffer once per buffer; control threads stop processing, change
// the graph and restart it (stopProcessing, requestRestart, processPendingRestarts), or render
// offline blocks (processOffline). The units under the root read its run state from control
// threads; the driver thread writes inProcess around each block.
class VstProcessRoot : public VstProcessNode
{
public:
    VORN_DECLARE_CMCLASS(VstProcessRoot, VstProcessNode)

    VstProcessRoot();
    VstProcessRoot(const VstProcessRoot&) = delete;

    // The engine's processing root, made by the start procedure "VstProcessRoot" after the
    // sample primitives were chosen and released by its shut-down procedure; null outside.
    static VstProcessRoot* instance();

    // The block hook (null: none); set and cleared with processing suspended, so that no block
    // runs a hook that is going away.
    void setBlockHook(IVstBlockHook* hook) { blockHook_.store(hook, std::memory_order_release); }
    IVstBlockHook* getBlockHook() const { return blockHook_.load(std::memory_order_acquire); }

    // The fade length for a block: the smaller of the block and 5 ms of samples, rounded down
    // to a multiple of 4.
    static int32_t computeRampFrames(int32_t blockFrames, double sampleRate);
    // How long a worker spins at a slot gate before it sleeps, in microseconds: an eighth of the
    // block's period, at least the barriers' spin limit (also where the block is unknown) and at
    // most kLongestSlotSpinUs. A worker that waits longer sleeps, so that an engine whose blocks
    // run on the driver thread alone, or end early in their buffer, keeps no processor busy;
    // waking it costs the driver thread a system call and the worker tens of microseconds,
    // which the measured choice of running blocks alone counts in the time of a spread block.
    static int32_t computeSlotSpinMicroseconds(int32_t blockFrames, double sampleRate);
    static constexpr int32_t kLongestSlotSpinUs = 500;

    // The driver's per-buffer call: advances the engine clock and, unless processing is stopped,
    // runs a fade-in block after a restart, a fade-out block after a stop request, or a plain
    // block. Always 0. Driver thread.
    int32_t processBuffer(int64_t systemTimeNs, int64_t driverSamplePosition);
    // How many buffers the driver has called processBuffer for. Any thread.
    int64_t countDriverBuffers() const { return driverBuffers_.load(std::memory_order_relaxed); }
    // Runs every unit of the processing order once; true. False when the ring was full, or when
    // offline a worker kept a barrier waiting past the leave limit and the block was left
    // unfinished. Driver thread or, offline, the thread that renders.
    bool process() override;
    void setBlockSize(int32_t blockFrames, int32_t rampFrames) override;
    // A child leaves a running root under a stop, and the root restarts with an order without
    // it: no thread runs it once this returns, so the caller may free it. Also the detach of a
    // unit's destruction; a caller still stops the root before the last release of a unit, since
    // the unit's own destructors run before that detach. Control thread.
    // Under a stop of the root, as removal is: the blocks' walks read the children, and the
    // restart takes the new child into the order.
    void addChild(VstProcessNode* child) override;
    void removeChild(VstProcessNode* child) override;
    // Also the engine clock's sample rate.
    void setSampleRate(double rate) override;

    // The stop handshake; nests. While the driver reports that it processes, waits (polling
    // every 1 ms, at most 5000 ms) until the driver side has faded out, or until the driver has
    // made no call for eight buffers (at least 250 ms): a driver that stopped calling back never
    // fades out. In every state it then waits until no thread is inside a block (the driver's,
    // an offline one) and the workers have ended, both within the one leave limit: once it returns,
    // no thread runs the order. Each stop ends the recorder's running takes first (a nested one
    // those punched in while the root stood); the first stop tells the recorder once no thread
    // runs the order, here or, when a thread stayed inside, at the restart that finds it left.
    // The children are stopped only once no thread runs the order: when one stayed inside, at
    // the first check that finds it left (waitForOrderLeft, a restart). Control thread.
    void stopProcessing();
    // False while a stop found a thread still inside the order after its bounds: the order and
    // the workers are kept, and a restart keeps processing stopped, and itself pending, until
    // they have left. Any thread.
    bool hasLeftOrder() const { return orderLeft_.load(); }
    // Waits, however long it takes, until no thread runs the order of a stopped root, and
    // completes a stop that found one inside; tells on the error output when that takes past
    // the leave limit. At once when none is inside. For changes that free or rewire what the
    // order runs. Control thread.
    void waitForOrderLeft();
    // The same within the leave limit, or, when the caller's own stop has just waited it out
    // (justStopped), with one more look: false, said on the error output, while a thread is
    // still inside the order then; the stop stays, and its completion is owed to a later look (a
    // restart, pollOrderLeft). Control thread.
    bool waitForOrderLeftWithinLimit(bool justStopped);
    // Runs one restart per pending request; only the last outstanding stop restarts: it makes
    // an owed reset of the units (resetWhenOrderLeft), runs the latency pass when the graph
    // changed, rebuilds the processing order and starts the children; not while a thread is
    // still inside the old order. Control thread.
    void processPendingRestarts();
    // As resumeProcessing, but a restart that finds a thread still inside the order looks only
    // once and stays owed (isRestartOwed) to a later round. Control thread.
    void resumeProcessingWithoutWait();
    // Ends one level of stopping: a restart request, run at once. Control thread.
    void resumeProcessing()
    {
        requestRestart();
        processPendingRestarts();
    }
    // The processor the driver thread pins itself to while workers run: processor 0, or where the
    // process may not use it (a cpuset, taskset) the lowest one it may use, which then gets no
    // worker, so that the driver thread never shares a processor with a worker that spins above
    // it. Control thread: it asks the system for the processors (or, for tests, takes them).
    static int32_t getDriverProcessor(const ProcessorInfo& processors = ProcessorInfo());
    // The processors workers go to, lowest first: the ones the process may use other than the
    // driver thread's, with reserve without the last of them (the machine's last where the
    // process may use every processor), at most that many. Control thread, as above.
    static std::vector<int32_t> listWorkerProcessors(int32_t most, bool reserve,
                                                     const ProcessorInfo& processors = ProcessorInfo());
    // True when the machine has more than one processor: only then can one be reserved.
    static bool hasSeveralProcessors();
    // The processors the engine may use: the machine's, one fewer with the reserve option.
    int32_t getUsableProcessorCount() const;
    // True when more than one processor is usable.
    bool canUseMultiprocessing() const { return getUsableProcessorCount() > 1; }
    // Closes the graph for a change of sample rate or block size; nests. The first level stops
    // processing, waits until no thread runs the order, fails an export that runs (the
    // transport's export flag) and suspends the children; true. False when a thread is still
    // inside the order after the stop's bounds (a stop nested in an earlier one looks again,
    // within the leave limit): the graph stays open and is not counted as closed, and the
    // reopening is owed (isReopenOwed): processing stays stopped, and no restart runs the old
    // graph, until a later close finds the thread left; that close takes over the stop of the
    // one that gave up, so a closing and reopening pair then starts processing again. The
    // caller then leaves the rate and block size as they are. GUI thread only: failing the
    // export reads the export busses unlocked, which only the GUI thread changes, and waits for
    // the export thread to end.
    bool closeGraph();
    // Ends one level of closing; the last re-opens the graph for the driver front end's sample
    // rate and block size (44100 Hz and 64 frames without one): fade lengths, the children
    // resumed (each unit prepares its buffers anew), shared buffers and a restart. False, with processing left stopped, when the buffers cannot be made.
    bool reopenGraph();
    bool isGraphClosed() const { return graphClosed_ > 0; }
    // A close gave up on a thread inside the order and none has closed the graph since.
    bool isReopenOwed() const { return reopenOwed_; }
    // The last restart found a thread still inside the order and stays pending; the next round
    // of restarts that finds the order left runs it.
    bool isRestartOwed() const { return restartOwed_; }
    // True once no thread runs the order of the last stop, completing that stop as a restart
    // would; looks without waiting. Control thread.
    bool pollOrderLeft() { return completeStop(0); }
    // Resets the units (the node reset) once no thread runs the order of the last stop: at once
    // when one look finds it so (completing that stop as pollOrderLeft does); otherwise the reset
    // is owed to the restart that finds the order left, which makes it before it starts the
    // children, so that no reset races a thread still inside a unit. True when made at once.
    // Control thread, under a stop: on a running root it does nothing (no reset, none owed)
    // and returns false, as its blocks run the units.
    bool resetWhenOrderLeft();
    // Whether the driver front end is processing: only then does a stop wait for the driver.
    void setDriverProcessing(bool processing) { driverProcessing_.store(processing); }
    bool isDriverProcessing() const { return driverProcessing_.load(); }
    // How long a change under a stop waits for a thread still inside the order: the leave limit,
    // or one look when the caller's own stop has just waited the limit out.
    enum class OrderWait { kLeaveLimit, kOneLook };
    // Offline mode: blocks come from processOffline instead of the driver. Stops processing and
    // looks whether no thread runs the order (stopUntilOrderLeft, a stop nested in the caller's
    // waiting as asked) before the children take the mode; false, with the mode as it was, a
    // restart owed and the failure on the error output, while a thread stays inside; a way back
    // to real time that gave up is taken by the restart that runs once the thread has left.
    // Control thread.
    bool setOfflineMode(bool on, OrderWait wait = OrderWait::kLeaveLimit);
    bool isOffline() const { return offline_.load(); }
    // One offline block of blockFrames (1024 when not positive) samples; false, with the
    // position kept, while processing is stopped or stalled (nothing rendered), and when a worker
    // did not finish its share of the block within the leave limit (the block is incomplete;
    // processing stalls until a stop and restart).
    bool processOffline();
    // Where the block plays from (see VstProcessContext::BlockClock). While a block runs, the
    // clock as that block began, for its units and for any other thread that asks: a locate or
    // a stop meanwhile reaches the next block whole. Between blocks, the clock now. Any thread;
    // never waits.
    int64_t getProjectSamplePosition(bool timerPosition) const;
    // The whole clock that getProjectSamplePosition and isClockRunning read, in one piece.
    VstProcessContext::BlockClock readClock() const;
    // The transport snapshot of the current block, filled at the start of every block; the
    // disk preloader refreshes its playback slices. Plug-in operators take shifted copies.
    VstProcessContext& getProcessContext() { return context_; }
    const VstProcessContext& getProcessContext() const { return context_; }
    // How long a restart waits for the context's playback slices.
    static constexpr int32_t kSliceWaitMs = 5000;
    // Offline, or while the engine clock runs; read as getProjectSamplePosition reads it.
    bool isClockRunning() const;
    // Whether the process timer runs ahead of the blocks: it runs and the last block processed
    // in its current run ended before its position (processing stopped, stalled or not yet
    // round), or no block ran in the run while the clock went a block past the run's start.
    // Never while rendering offline. Any thread, never waits.
    bool lagsTimer() const;
    int64_t getPosition() const { return position_.load(); }
    // How many restarts have started processing, each with the engine position from 0; a
    // restart counts before it starts the children. Control thread.
    int64_t countRestarts() const { return restarts_; }
    int64_t getOfflinePosition() const { return offlinePosition_; }
    // Where the next offline block starts. Control thread, between offline blocks.
    void setOfflinePosition(int64_t position) { offlinePosition_ = position; }
    double getBlockInverse() const { return blockInverse_; }
    int32_t getTotalLatency() const { return totalLatency_; }
    const std::vector<VstProcessUnit*>& getSingleOrder() const { return singleOrder_; }
    // How many processing orders the root has built; each unit placed in the last one carries
    // that number (see VstProcessUnit::isInProcessOrder). Control thread.
    int32_t countOrderBuilds() const { return orderBuilds_; }
    // Whether the blocks the driver thread runs alone prefetch the next unit's memory, as the
    // last restart chose; the workers' choice is their processors'.
    bool isPrefetchingInOrder() const { return prefetchInOrder_; }

    // True while processing is stopped; true at construction.
    bool isStopped() const { return stopped_.load(); }
    // Not inside a block's processing.
    bool isBetweenBlocks() const { return !inProcess_.load(); }
    // Whether workers are in use: not while the system refuses their threads.
    bool isMultiprocessing() const { return multiprocessing_; }
    // Whether workers are chosen, in use or not: the setting kept and shown.
    bool isMultiprocessingChosen() const { return !chosenWorkers_.empty(); }
    // Workers for the processors from 1 up that the process may use (at most 31), when there
    // are at least two; stops processing, and once no thread runs the order makes them and asks
    // for a restart; true. False, said on the error output, when a thread is still inside the
    // order after the stop's bounds: the workers stay as they were, and the restart asked for
    // keeps processing stopped until the thread has left. Control thread.
    bool setMultiprocessing(bool on);
    // Leaves the last processor the process may use to the rest of the system (one worker
    // fewer); while multiprocessing runs, the workers are made again and a restart is asked for.
    // False, with the reserve and the workers as they were, when the workers could not be made
    // again (setMultiprocessing). Control thread.
    bool setReserveProcessor(bool on);
    bool isReserveProcessor() const { return reserveProcessor_; }
    // Switches the machine's dedicated audio power scheme on or off when the value changes; the
    // root's destruction switches it off. Control thread.
    void setPowerScheme(bool on);
    bool isPowerScheme() const { return powerScheme_; }
    // Every worker asks for the time-critical level when the driver front end's priority value
    // is positive, else for the highest ordinary level. Control thread.
    void updateWorkerPriority();
    int32_t countWorkers() const { return static_cast<int32_t>(workers_.size()); }
    VstRealtimeThread* getWorker(int32_t index) const;
    // A worker fell a whole ring behind, or offline did not finish a block in time.
    bool isStalled() const { return stalled_.load(); }
    // How many times processing stalled since the root was made. Any thread.
    int64_t countStalls() const { return stalls_.load(std::memory_order_relaxed); }
    // How many waits for the order to be left (a stop's, a restart's, a mode switch's) ran out
    // the leave limit with a thread still inside, since the root was made. Any thread.
    int64_t countLeaveLimitsRunOut() const { return leaveLimitsRunOut_.load(std::memory_order_relaxed); }
    // How many stops waited out the whole limit for the driver to acknowledge them, since the
    // root was made. Any thread.
    int64_t countAcknowledgeLimitsRunOut() const { return acknowledgeLimitsRunOut_.load(std::memory_order_relaxed); }
    // A driver that stopped calling back stalled processing too: the restart that follows
    // leaves a gap in the output as a worker's stall does. Control thread.
    void noteDriverStall() { stalls_.fetch_add(1, std::memory_order_relaxed); }
    // Whether the thread of the next block pins itself to its processor first: asked for by every
    // restart with workers, since the workers, pinned to the other processors, run at a
    // real-time level that a driver thread sharing their processor would wait behind.
    bool isDriverPinPending() const { return pinDriverThread_.load(); }
    // Whether the pinned thread gets its earlier processors back with the next block it runs:
    // asked for when multiprocessing goes off.
    bool isDriverUnpinPending() const { return unpinDriverThread_.load(); }
    // The block slot the next block uses; other threads than the driver's may read it.
    int32_t getRingSlot() const { return ringSlot_.load(std::memory_order_relaxed); }
    // The real-time workers and the driver thread.
    int32_t getThreadCount() const { return countWorkers() + 1; }
    // With workers: every block spread over them, every block on the driver thread alone, or
    // the cheaper way as measured (the default).
    enum class BlockSpread { kAlways, kNever, kMeasured };
    // How many blocks with workers the driver thread ran alone since the root was made. Any
    // thread.
    int64_t countBlocksRunAlone() const { return blocksAlone_.load(std::memory_order_relaxed); }
    // The measured choice's times; the driver thread writes them, so only while no block runs.
    const VstBlockSpreadChoice& getSpreadChoice() const { return spreadChoice_; }

    // Marks the order for a rebuild with a latency pass; while processing runs also stops it
    // and asks for a restart.
    void requestRebuild();
    void requestRestart() { pendingRestarts_.fetch_add(1); }
    bool isStopAcknowledged() const { return stopAcknowledged_.load(); }
    bool isGraphChanged() const { return graphChanged_; }
    int32_t getPendingRestarts() const { return pendingRestarts_.load(); }

    // A level barrier for the participants, named "barrier %d" after the number of barriers
    // made since the last release, added as a child; owned by the root. Control thread.
    VstMpBarrierProcess* createBarrier(int32_t participants);
    int32_t countBarriers() const { return static_cast<int32_t>(barriers_.size()); }
    // Detaches and releases every barrier (and its clones).
    void releaseBarriers();

    // The engine's shared block buffers, 16-byte aligned: the silence buffer (zeros, never
    // written), the scratch buffer (output nobody reads) and the spare buffer. Null until they
    // are allocated; replaced, not resized, so only while no block is processed.
    static bool allocateSharedBuffers(int32_t frames);
    static void releaseSharedBuffers();
    static float* getSilenceBuffer();
    static float* getScratchBuffer();
    static float* getSpareBuffer();
    static int32_t getSharedBufferFrames();

protected:
    // Waits for every thread inside a block and for every worker to end, past the leave limit
    // without limit: they use the order, the gates and the workers that it frees. Once the limit
    // has passed, says so on stderr and opens every barrier of the order and every slot gate for
    // good, so that a thread asleep at one, as after a lost wake-up, leaves.
    ~VstProcessRoot() override;

    // The clock now, read whole; what a block's start holds for the block.
    VstProcessContext::BlockClock readLiveClock() const;
    // Waits at most waitMs for a thread still inside the old order.
    void restart(int32_t waitMs);
    void runPendingRestarts(int32_t waitMs);
    // The recorder, the flag and the plug-ins take the mode; only with no thread in the order.
    void applyOfflineMode(bool on);
    void runLatencyPass(const std::vector<VstProcessUnit*>& topUnits);

    void setStopped(bool stopped) { stopped_.store(stopped); }
    // How long a stop waits for the threads inside a block to leave, and for the workers to end,
    // and how long an offline block waits for the workers at each barrier and at its end: 5000 ms
    // unless set. Control thread.
    void setLeaveLimit(int32_t milliseconds) { leaveLimitMs_ = milliseconds; }
    void setInProcess(bool inProcess) { inProcess_.store(inProcess); }
    // Only while no block runs.
    void setBlockSpread(BlockSpread spread) { blockSpread_ = spread; }
    // One worker per processor index (at most 31), pinned to it where the process may run on
    // it; none ends multiprocessing. A restart that finds workers missing, refused by the system
    // at an earlier one, makes these again.
    void createWorkers(const std::vector<int32_t>& processorIndices);
    // The workers of createWorkers, or of the part of them whose threads started; the chosen
    // ones stay as they were.
    void makeWorkers(const std::vector<int32_t>& processorIndices);
    // The processing order for the workers there are, from the top units.
    void buildOrder(const std::vector<VstProcessUnit*>& topUnits);
    // Starts every worker and waits until each started one runs; false when the system refused
    // one its thread. The processor indices of those that started go to started.
    bool startWorkers(std::vector<int32_t>& started);
    // False, with every worker kept, when one did not end in time.
    bool releaseWorkers();
    // Asks every worker to end and waits until they have, at most until the clock reads end (in
    // nanoseconds); false when one did not end in time.
    bool endWorkers(int64_t end);
    // Enters a block of the order, or answers false while processing is stopped (or, for the
    // driver, stalled or offline); an entered block ends with leaveBlock.
    bool enterBlock(bool driver);
    void leaveBlock() { blocksInside_.fetch_sub(1); }
    // Waits until no thread is inside a block and the workers have ended, within limitMs in
    // all; false when one has not.
    bool waitUntilOrderLeft(int32_t limitMs);
    // True at once when the last stop left the order; else waits again within limitMs and,
    // once the order is left, stops the children when the stop still owes it and tells the
    // recorder. False while a thread is still inside.
    bool completeStop(int32_t limitMs);
    // Stops processing and answers whether no thread runs the order: a stop made here has just
    // looked, one nested in an earlier stop looks again within limitMs.
    bool stopUntilOrderLeft(int32_t limitMs);
    // Notes the close that gave up: says so on the error output, the reopening is owed; false.
    bool giveUpClose();
    // Tells the recorder, once a stop completed, that no thread runs the order.
    void tellOrderLeft();
    // Lets every thread waiting at a barrier of the order or at a slot gate through, and every
    // later one, for good. Any thread.
    void openOrder();
    void releaseOrder();
    // Removes the barrier waits of threads without work around them: the thread of processor p
    // holds the (p + 1)-th reference of every barrier group and gets units in a level only when
    // it has more than p units. Its reference to a barrier that ends a level in which it has no
    // work goes when it has none in the next level either; when it has work in the next level,
    // it sleeps at that barrier at once. The first barrier and the end barrier keep all theirs.
    void thinBarriers(std::vector<VstProcessUnit*>& order);
    void partition(const std::vector<VstProcessUnit*>& order);
    // False when the ring was full, or the driver thread's share of the slot was left
    // unfinished (offline only). With openedAt, the clock's time once the slot's gate is open
    // and its sleepers woken.
    bool dispatch(int64_t* openedAt);
    // The time the workers spent on the block just spread, added over them; the driver thread,
    // once the block is complete.
    int64_t sumWorkersBusyNs() const;
    // Whether the coming block with workers runs on the driver thread alone.
    bool runsAlone();
    // After steals, and once every worker waits at the coming slot's gate, deals each level
    // again as runs of neighbouring units, processor 0 first, each processor keeping as many
    // units as its stack holds now. The counts the steals moved stay, so the shares still follow
    // the threads' speeds, but a thread's units lie side by side again: the stolen ones came
    // from the back of other threads' runs, and units of neighbouring buffers on different
    // threads make each thread wait for the lines the processors' prefetchers fetched from the
    // other's cache. Driver thread, before the slot's gate opens; nothing is allocated.
    void regroupAfterSteals();
    // Runs the units in order on the calling thread, as thread 0; with prefetching, each unit's
    // memory is asked for while the unit before it runs.
    static void runInOrder(const std::vector<VstProcessUnit*>& order, bool prefetching);
    // After a restart's preparations: a thread prefetches its units' memory only where its share
    // of the memory the units list (see VstProcessUnit::prefetchHotMemory) exceeds the
    // processor's own cache; below that the memory stays in the cache from block to block, and
    // the prefetches would only cost their time.
    void choosePrefetching();
    // Pins the calling thread to the driver's processor, noting the processors it had unless it
    // is pinned already; and gives them back when the calling thread is the pinned one.
    // Processing threads.
    void pinCallingThread();
    void unpinCallingThread();

    std::vector<VstMpBarrierProcess*> barriers_;
    std::vector<std::unique_ptr<VstRealtimeThread>> workers_;
    // The processor indices of the workers chosen, whether or not their threads could be had.
    std::vector<int32_t> chosenWorkers_;
    VstProcessor* mainProcessor_ = nullptr;
    std::unique_ptr<ArrivalGate> slotGates_[8];
    ArrivalGate* gatePointers_[8] = {};
    VstMpBarrierProcess* endBarrier_ = nullptr;
    std::atomic<int32_t> ringSlot_{0};
    VstRingWatch ringWatch_;
    // The sample position of each slot's block, written before its gate opens.
    int64_t slotPositions_[8] = {};
    std::vector<VstProcessUnit*> singleOrder_;
    // With workers, the order without its barriers, for the blocks the driver thread runs alone.
    std::vector<VstProcessUnit*> aloneOrder_;
    // With workers, each level's units in the order they are dealt, and the units the threads
    // had stolen in all when the levels were last dealt.
    std::vector<std::vector<VstProcessUnit*>> levelUnits_;
    int64_t stolenWhenDealt_ = 0;
    VstBlockSpreadChoice spreadChoice_;
    BlockSpread blockSpread_ = BlockSpread::kMeasured;
    std::atomic<int64_t> blocksAlone_{0};
    VstLatencyPassContext latencyContext_;
    VstProcessContext context_;
    std::atomic<int64_t> position_{0};
    // The project sample position the last processed block ended at, and the clock's run it
    // belonged to; twice the count of blocks published, odd while one publishes the pair.
    std::atomic<int64_t> processedUpTo_{0};
    std::atomic<int64_t> processedRun_{0};
    std::atomic<int64_t> processedSeq_{0};
    std::atomic<int64_t> driverBuffers_{0};
    int64_t offlinePosition_ = 0;
    double blockInverse_ = 0.0;
    // The block size the process timer advances by: read on the driver's thread before it knows
    // whether the graph is open, written on the GUI thread while it is closed.
    std::atomic<int32_t> timerBlockFrames_{0};
    int32_t totalLatency_ = 0;
    int32_t stopNesting_ = 1;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> stopAcknowledged_{true};
    std::atomic<bool> fadeInPending_{true};
    std::atomic<bool> offline_{false};
    std::atomic<bool> stalled_{false};
    std::atomic<bool> pinDriverThread_{false};
    std::atomic<bool> unpinDriverThread_{false};
    // The thread the last pin was for and its processors before; written by processing threads.
    struct DriverPin;
    std::unique_ptr<DriverPin> driverPin_;
    std::atomic<int64_t> stalls_{0};
    std::atomic<int64_t> leaveLimitsRunOut_{0};
    std::atomic<int64_t> acknowledgeLimitsRunOut_{0};
    std::atomic<IVstBlockHook*> blockHook_{nullptr};
    std::atomic<bool> driverProcessing_{false};
    std::atomic<int32_t> pendingRestarts_{0};
    std::atomic<bool> stopped_{true};
    std::atomic<bool> inProcess_{false};
    // Threads between enterBlock and leaveBlock.
    std::atomic<int32_t> blocksInside_{0};
    std::atomic<bool> orderLeft_{true};
    // A stop that found a thread inside has not stopped the children yet.
    bool childrenStopOwed_ = false;
    int32_t leaveLimitMs_ = 5000;
    bool graphChanged_ = false;
    bool multiprocessing_ = false;
    // Whether the orders run on the driver thread prefetch (see choosePrefetching).
    bool prefetchInOrder_ = false;
    bool reserveProcessor_ = false;
    bool powerScheme_ = false;
    int32_t graphClosed_ = 0;
    bool reopenOwed_ = false;
    bool restartOwed_ = false;
    // A reset of the units owed to the restart that finds the order left (resetWhenOrderLeft).
    bool resetOwed_ = false;
    // A switch back to real time that gave up on a thread inside, taken by the next restart.
    bool realTimeOwed_ = false;
    int64_t restarts_ = 0;
    int32_t orderBuilds_ = 0;
};

// Stops a running root for the object's lifetime and restarts it, with a new order, when the
// object goes; does nothing for a null or stopped root, whose own restart picks the change up.
// Either way it waits until no thread runs the order: within the root's leave limit
// (kLeaveLimit), after which isHeld answers false while a thread is still inside and the caller
// leaves what the order runs as it is (refuses or defers its change; processing stays stopped
// until the thread has left), or however long it takes (kUntilLeft), for changes that cannot be
// refused, as the removal of a unit that is freed next. For changes of the routing between
// units. Control thread.
class VstScopedRootStop
{
public:
    enum class Wait { kLeaveLimit, kUntilLeft };

    VstScopedRootStop(VstProcessRoot* root, Wait wait) : root_(root), restart_(root && !root->isStopped())
    {
        if (restart_)
            root_->stopProcessing();
        if (!root_)
            return;
        if (wait == Wait::kUntilLeft)
            root_->waitForOrderLeft();
        else
            held_ = root_->waitForOrderLeftWithinLimit(restart_);
    }
    // A stop that did not hold does not wait again for its restart.
    ~VstScopedRootStop()
    {
        if (restart_ && held_)
            root_->resumeProcessing();
        else if (restart_)
            root_->resumeProcessingWithoutWait();
    }
    VstScopedRootStop(const VstScopedRootStop&) = delete;
    VstScopedRootStop& operator=(const VstScopedRootStop&) = delete;

    // Whether no thread runs the order: the change may touch what it runs.
    bool isHeld() const { return held_; }

private:
    VstProcessRoot* root_;
    bool restart_;
    bool held_ = true;
};

} // namespace vorn
