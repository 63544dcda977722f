// VstProcessContext, the processing root's per-block snapshot of the transport in the layout that
// plug-ins read, with the ring of playback-slice lists through which engine positions map to
// project positions.
#pragma once

#include "transport/teternaltransformer.h"
#include "vstaudioplug/vstprocessinterfaces.h"
#include "vstprocessor/vstprocesstimer.h"

#include "base/flock.h"

#include <atomic>
#include <cstdint>

namespace vorn {

class TTempoMap;

// holdBlockClock, update, copyShifted, mapTime and isDiscontinuous run on the driver thread
// (offline: the thread that renders) and neither allocate nor lock. refreshSlices runs on the disk
// preload thread or a control thread; it writes the list after the current one and publishes it
// by its index. Each list carries the tempo map the transport had anchored the position to when
// it was cut, and a block converts by the map its slices carry, so that it never pairs slices of
// one anchoring with another map.
class VstProcessContext
{
public:
    static constexpr int32_t kSliceLists = 5;
    // Slices cover this many seconds on either side of the play position.
    static constexpr double kSliceReach = 3.0;
    // A refill is skipped while the play position stays this close to the last one.
    static constexpr double kRefreshDistance = 1.5;

    VstProcessContext() = default;
    VstProcessContext(const VstProcessContext&) = delete;
    VstProcessContext& operator=(const VstProcessContext&) = delete;

    // The engine clock as one block reads it: taken once at the block's start, so that every
    // unit of the block plays from one position with one playing state, whatever a locate or a
    // stop on another thread does while the block runs.
    struct BlockClock
    {
        VstProcessTimer::State timer;
        bool offline = false;
        int64_t offlinePosition = 0;

        // Offline, or while the clock runs.
        bool isRunning() const { return offline || timer.running; }
        // Offline the offline position; else the clock's sample position while it runs or when
        // timerPosition is asked for, otherwise its start position.
        int64_t projectPosition(bool timerPosition) const
        {
            if (offline)
                return offlinePosition;
            return timerPosition ? timer.samplePosition : timer.reportedPosition();
        }
    };
    // Holds the clock for the block about to run. The thread that runs the blocks, before the
    // block's units run.
    void holdBlockClock(const BlockClock& clock);
    // The clock held for the current block (all zero before the first). Any thread; never
    // waits, reads again while a block's start holds a new one.
    BlockClock getBlockClock() const;

    // Fills the context for the block from the global transport; false, with nothing changed,
    // when there is no transport or it has no tempo track.
    bool update(double sampleRate, double sampleRateInverse, bool playing, int64_t systemTimeNs,
                int64_t projectSamples);
    // A copy of the context moved by offsetSeconds (a plug-in's time offset); true.
    bool copyShifted(Vst::ProcessContext& out, double offsetSeconds) const;
    // The engine position (seconds) as project position through the current slice list; the
    // position itself when no slice holds it.
    double mapTime(double seconds);
    // The mapped length of [from, to] differs from its length by 1e-4 s or more.
    bool isDiscontinuous(double from, double to);
    // Refills the next slice list around the play position (seconds of engine time) unless the
    // slices and the tempo map in force did not change and the position is within 1.5 s of the
    // last refill, or a mapping runs right now, or a tick of the transport runs (it may be
    // re-anchoring the position: a later pass refills; until one has, the lists count as stale).
    // Not the real-time thread: it allocates.
    void refreshSlices(double playSeconds);
    // Polls every 10 ms until a slice list is present and no refill left out before the call
    // waits for a later one, or timeoutMs passed; true when so.
    bool waitForSlices(int32_t timeoutMs) const;
    // Refills around the play position and, while a tick or a mapping leaves the refill out,
    // tries again every millisecond until one has run or timeoutMs passed; true when so. For a
    // restart, which must not wait for the preloader: it does not come round while rendering
    // offline.
    bool refreshAndWait(double playSeconds, int32_t timeoutMs);
    bool hasSlices() const { return sliceIndex_.load(std::memory_order_acquire) >= 0; }

    const Vst::ProcessContext& get() const { return context_; }
    double getCycleSeconds() const { return cycleSeconds_; }
    // The current list, or null before the first refill. Only for inspection between blocks.
    const TProjectSlices* getCurrentSlices() const;

private:
    // The slices and the map they were cut under: valid while the tracks of that change count
    // stay, kept alive by the map slot for the blocks that count themselves in before they load
    // the list's index. Null without published maps.
    struct SliceList
    {
        TProjectSlices slices;
        const TTempoMap* map = nullptr;
        uint64_t generation = 0;
        uint64_t tracksChange = 0;
    };

    // The offset of the slice of list index that the position maps through, 0 when none holds
    // it; blockStart maps a position on a slice's end (or within onEnd seconds before it) through
    // the slice after it.
    double offsetThrough(int32_t index, double seconds, bool blockStart, double onEnd);

    Vst::ProcessContext context_;
    // The held block clock, field by field; clockWrites_ counts the holds doubled, odd while one
    // writes.
    std::atomic<uint32_t> clockWrites_{0};
    std::atomic<bool> clockRunning_{false};
    std::atomic<bool> clockOffline_{false};
    std::atomic<int64_t> clockSamplePosition_{0};
    std::atomic<int64_t> clockStartPosition_{0};
    std::atomic<int64_t> clockRunCount_{0};
    std::atomic<int64_t> clockOfflinePosition_{0};
    SliceList lists_[kSliceLists];
    std::atomic<int32_t> sliceIndex_{-1};
    int32_t sliceVersion_ = -1;
    double sliceTime_ = -1000.0;
    double cycleSeconds_ = 0.0;
    double sampleRateInverse_ = 1.0 / 44100.0;
    std::atomic<bool> mapping_{false};
    // Refills left out, and the count of them a refill had seen when it began and then ran.
    std::atomic<uint32_t> missedRefills_{0};
    std::atomic<uint32_t> servedRefills_{0};
    // Keeps two refreshers (the preload thread and a restart) out of the same list.
    FLock refreshLock_{"FLock"};
};

} // namespace vorn
