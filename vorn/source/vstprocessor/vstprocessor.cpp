// VstProcessor: level-by-level running of a block slot with work stealing.
#include "vstprocessor/vstprocessor.h"

#include "vstprocessor/vstmpbarrierprocess.h"
#include "vstprocessor/vstprocessunit.h"

#include <algorithm>
#include <climits>

namespace vorn {

VstProcessor::VstProcessor(int32_t threadIndex) : threadIndex_(threadIndex), arrivalPlace_(threadIndex) {}

void VstProcessor::setPeers(const std::vector<CmObject*>& list)
{
    FScopedLock guard(&lock_);
    peers_.clear();
    for (CmObject* peer : list) {
        if (peer && peer->isTypeOf("VstProcessor", false))
            peers_.push_back(static_cast<VstProcessor*>(peer));
    }
    peerCount_ = static_cast<int32_t>(peers_.size());
}

void VstProcessor::setupLevels(int32_t n)
{
    FScopedLock guard(&lock_);
    levelCount_ = n > 0 ? n : 0;
    levels_ = levelCount_ > 0 ? std::make_unique<Level[]>(static_cast<size_t>(levelCount_)) : nullptr;
    grid_.assign(static_cast<size_t>(rowCount_ * levelCount_), nullptr);
}

void VstProcessor::allocateStack(int32_t level, int32_t capacity)
{
    FScopedLock guard(&lock_);
    if (level < 0 || level >= levelCount_ || capacity < 0)
        return;
    levels_[level].stack.reserve(static_cast<size_t>(capacity));
}

void VstProcessor::pushUnit(int32_t level, VstProcessUnit* unit)
{
    FScopedLock guard(&lock_);
    if (level < 0 || level >= levelCount_ || !unit)
        return;
    Level& entry = levels_[level];
    entry.stack.resize(static_cast<size_t>(entry.count.load(std::memory_order_relaxed)));
    entry.stack.push_back(unit);
    entry.count.fetch_add(1, std::memory_order_relaxed);
}

void VstProcessor::setGridColumn(int32_t level, VstMpBarrierProcess* barrier)
{
    FScopedLock guard(&lock_);
    if (level < 0 || level >= levelCount_)
        return;
    for (int32_t row = 0; row < rowCount_; ++row) {
        VstMpBarrierProcess* entry = barrier;
        if (barrier && row > 0 && barrier->getClone(row - 1))
            entry = barrier->getClone(row - 1);
        grid_[static_cast<size_t>(row * levelCount_ + level)] = entry;
    }
}

namespace {

// A thread whose own units of a level are done first waits this long at the level's barrier,
// and steals only when the level is still open after it: a quarter of the time it was busy at
// the level, at least 1 us. A peer that is only a little behind finishes its own units, whose
// buffers are in its cache, rather than lose them to a thief that would have to fetch them;
// a peer that is far behind, or asleep, is still relieved.
int32_t graceMicroseconds(int64_t busyNs)
{
    constexpr int64_t kMinimumUs = 1;
    return static_cast<int32_t>(std::min<int64_t>(std::max(kMinimumUs, busyNs / 4000), INT32_MAX));
}

} // namespace

bool VstProcessor::runSlot(int32_t row, int64_t position, int32_t barrierLimitMs, SlotEnd end)
{
    {
        FScopedLock guard(&lock_);
        row_ = row >= 0 && row < rowCount_ ? row : 0;
        position_ = position;
        level_.store(0, std::memory_order_relaxed);
        taken_.store(0, std::memory_order_relaxed);
        runNext_ = 0;
        runEnd_ = 0;
        stealing_ = false;
        stealCursor_ = 0;
    }
    // Whether the thread passed the barrier before the current level: only then is that level's
    // work free to run, its own and what it steals.
    bool waited = true;
    // The units this thread completed at the current level: its barrier learns them when the
    // thread arrives there. Every unit of a level runs on a thread that has the level's barrier,
    // so none goes uncounted.
    int32_t completed = 0;
    // Whether the thread has waited out its grace at the current level's barrier; from then on
    // it steals whenever its own stack is empty.
    bool idle = false;
    const int64_t slotStart = getNanosecondClock();
    int64_t levelStart = slotStart;
    const bool tellsBusy = end == SlotEnd::kLeave;
    // What a worker tells as busy: its time on the slot without its waits at the barriers, made
    // of the stretches of work between them, the current one begun at workStart. The clock reads
    // around a wait are those the grace and the next level take anyway, but for the end of a
    // grace that ran out, after which the thread steals.
    int64_t busy = 0;
    int64_t workStart = slotStart;
    while (level_.load(std::memory_order_relaxed) < levelCount_) {
        VstMpBarrierProcess* barrier = grid_[static_cast<size_t>(row_ * levelCount_ + level_.load(std::memory_order_relaxed))];
        // A level without a barrier for this thread has no share of it: the thread goes on to
        // the next level without waiting. Barrier thinning leaves it no units there either, so
        // it steals nothing until it has passed a barrier again.
        if (!barrier) {
            nextLevel();
            waited = false;
            continue;
        }
        VstProcessUnit* unit = stealing_ ? nullptr : takeOwn();
        if (!unit && waited) {
            // A lone participant has no peer at the level to wait for: it steals at once.
            if (!idle && barrier->getParticipants() > 1) {
                const int64_t now = getNanosecondClock();
                if (tellsBusy) {
                    busy += now - workStart;
                    tellBusy(busy);
                }
                const int32_t grace = graceMicroseconds(now - levelStart);
                if (barrier->tryArrive(arrivalPlace_, completed, grace)) {
                    nextLevel();
                    completed = 0;
                    levelStart = getNanosecondClock();
                    workStart = levelStart;
                    continue;
                }
                idle = true;
                if (tellsBusy)
                    workStart = getNanosecondClock();
            }
            stealing_ = true;
            unit = steal();
        }
        if (!unit && end == SlotEnd::kLeave && level_.load(std::memory_order_relaxed) + 1 == levelCount_) {
            // Nothing left to run or to steal: the driver thread waits for the rest of the last
            // level. A worker that waited too would only learn later that the slot is complete,
            // and reach the next slot's gate that much later.
            tellBusy(busy + getNanosecondClock() - workStart);
            nextLevel()->leave(arrivalPlace_, completed);
            return true;
        }
        if (!unit) {
            if (tellsBusy) {
                busy += getNanosecondClock() - workStart;
                tellBusy(busy);
            }
            if (!nextLevel()->arrive(arrivalPlace_, completed, barrierLimitMs))
                return false;
            completed = 0;
            waited = true;
            idle = false;
            levelStart = getNanosecondClock();
            workStart = levelStart;
            continue;
        }
        // The next units of the claimed run: the next one's memory, the one after its list.
        if (prefetching_ && runNext_ < runEnd_) {
            const Level& level = levels_[level_.load(std::memory_order_relaxed)];
            level.stack[static_cast<size_t>(runNext_)]->prefetchHotMemory();
            if (runNext_ + 1 < runEnd_)
                level.stack[static_cast<size_t>(runNext_ + 1)]->prefetchHotList();
        }
        unit->setThreadIndex(threadIndex_, prefetching_);
        unit->process();
        ++completed;
    }
    return true;
}

void VstProcessor::tellBusy(int64_t ns)
{
    busyNs_.store(ns, std::memory_order_relaxed);
    busyPosition_.store(position_, std::memory_order_release);
}

int64_t VstProcessor::getSlotBusyNs(int64_t position) const
{
    if (busyPosition_.load(std::memory_order_acquire) != position)
        return 0;
    return busyNs_.load(std::memory_order_relaxed);
}

void VstProcessor::clear()
{
    FScopedLock guard(&lock_);
    levels_.reset();
    grid_.clear();
    position_ = -1;
    // The next order counts its positions from 0 again: no slot of it is the last one told of.
    busyPosition_.store(-1, std::memory_order_relaxed);
    levelCount_ = 0;
    level_.store(0, std::memory_order_relaxed);
    taken_.store(0, std::memory_order_relaxed);
    runNext_ = 0;
    runEnd_ = 0;
}

VstProcessUnit* VstProcessor::takeOwn()
{
    Level& level = levels_[level_.load(std::memory_order_relaxed)];
    if (runNext_ < runEnd_)
        return level.stack[static_cast<size_t>(runNext_++)];
    // A run of half of what is left, claimed at once: one fence per run, not per unit, and the
    // other half stays open to thieves while the run lasts.
    const int32_t t = taken_.load(std::memory_order_relaxed);
    const int32_t left = level.count.load(std::memory_order_relaxed) - t;
    const int32_t end = t + std::max(1, (left + 1) / 2);
    taken_.store(end, std::memory_order_relaxed);
    // Against a thief's lowering of the count (giveBack): at least one of the two sees the
    // other's write, so no unit is claimed twice.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (end <= level.count.load(std::memory_order_relaxed)) {
        runNext_ = t + 1;
        runEnd_ = end;
        return level.stack[static_cast<size_t>(t)];
    }
    // Fewer left than claimed, or a thief is between its claim and its check and may yet give
    // units back: under the lock no thief is, so the count is settled.
    FScopedLock guard(&lock_);
    const int32_t count = level.count.load(std::memory_order_relaxed);
    if (t < count) {
        runNext_ = t + 1;
        runEnd_ = std::min(end, count);
        taken_.store(runEnd_, std::memory_order_relaxed);
        return level.stack[static_cast<size_t>(t)];
    }
    taken_.store(t, std::memory_order_relaxed);
    return nullptr;
}

VstProcessUnit* VstProcessor::steal()
{
    const int32_t level = level_.load(std::memory_order_relaxed);
    Level& own = levels_[level];
    // Only as many as the stack has room for: the scheduling path never allocates.
    const auto room = static_cast<int32_t>(own.stack.capacity()) - own.count.load(std::memory_order_relaxed);
    VstProcessUnit* stolen[kStealBatch];
    for (; stealCursor_ < peerCount_ && room > 0; ++stealCursor_) {
        VstProcessor* peer = peers_[static_cast<size_t>(stealCursor_)];
        // A peer with nothing left at the level is passed without taking its lock.
        if (!peer->mayGive(level))
            continue;
        if (const int32_t n = peer->stealFrom(position_, level, stolen, std::min(room, kStealBatch)); n > 0) {
            pushStolen(stolen, n);
            return stolen[0];
        }
    }
    return nullptr;
}

int32_t VstProcessor::stealFrom(int64_t thiefPosition, int32_t level, VstProcessUnit** units, int32_t room)
{
    FScopedLock guard(&lock_);
    if (thiefPosition < position_ || level < 0 || level >= levelCount_ || room < 1)
        return 0;
    const int32_t current = level_.load(std::memory_order_relaxed);
    // The owner takes from its current level only; the lock keeps it there meanwhile.
    if (current == level)
        return giveBack(levels_[level], true, units, room);
    if (current < level || position_ < thiefPosition)
        return giveBack(levels_[level], false, units, room);
    return 0;
}

int32_t VstProcessor::giveBack(Level& level, bool ownerAtLevel, VstProcessUnit** units, int32_t room)
{
    const int32_t count = level.count.load(std::memory_order_relaxed);
    const int32_t claimed = ownerAtLevel ? taken_.load(std::memory_order_relaxed) : 0;
    const int32_t left = count - claimed;
    if (left < 1)
        return 0;
    int32_t from = count - std::min((left + 1) / 2, room);
    level.count.store(from, std::memory_order_relaxed);
    if (ownerAtLevel) {
        // Against the owner's raising of its taken count (takeOwn): units below what it has
        // claimed by now stay its own.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        const int32_t taken = taken_.load(std::memory_order_relaxed);
        if (taken >= count) {
            level.count.store(count, std::memory_order_relaxed);
            return 0;
        }
        if (taken > from) {
            from = taken;
            level.count.store(from, std::memory_order_relaxed);
        }
    }
    const int32_t given = count - from;
    for (int32_t i = 0; i < given; ++i) {
        const auto at = static_cast<size_t>(count - 1 - i);
        units[i] = level.stack[at];
        level.stack[at] = nullptr;
    }
    return given;
}

bool VstProcessor::mayGive(int32_t level) const
{
    if (level < 0 || level >= levelCount_)
        return false;
    const int32_t count = levels_[level].count.load(std::memory_order_relaxed);
    if (level_.load(std::memory_order_relaxed) != level)
        return count > 0;
    return count > taken_.load(std::memory_order_relaxed);
}

void VstProcessor::pushStolen(VstProcessUnit* const* units, int32_t count)
{
    FScopedLock guard(&lock_);
    Level& level = levels_[level_.load(std::memory_order_relaxed)];
    std::vector<VstProcessUnit*>& stack = level.stack;
    int32_t top = level.count.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < count; ++i) {
        if (static_cast<size_t>(top) < stack.size())
            stack[static_cast<size_t>(top)] = units[i];
        else
            stack.push_back(units[i]);
        ++top;
    }
    level.count.store(top, std::memory_order_relaxed);
    taken_.fetch_add(1, std::memory_order_relaxed);
    stolen_.store(stolen_.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
    runNext_ = 0;
    runEnd_ = 0;
    // The further units are taken as the thread's own before it steals again.
    stealing_ = count == 1;
}

VstMpBarrierProcess* VstProcessor::nextLevel()
{
    FScopedLock guard(&lock_);
    const int32_t current = level_.load(std::memory_order_relaxed);
    VstMpBarrierProcess* entry = grid_[static_cast<size_t>(row_ * levelCount_ + current)];
    level_.store(current + 1, std::memory_order_relaxed);
    taken_.store(0, std::memory_order_relaxed);
    runNext_ = 0;
    runEnd_ = 0;
    stealing_ = false;
    stealCursor_ = 0;
    return entry;
}

int32_t VstProcessor::countUnits(int32_t level)
{
    FScopedLock guard(&lock_);
    if (level < 0 || level >= levelCount_)
        return 0;
    return levels_[level].count.load(std::memory_order_relaxed);
}

bool VstProcessor::replaceUnits(int32_t level, VstProcessUnit* const* units, int32_t count)
{
    FScopedLock guard(&lock_);
    if (level < 0 || level >= levelCount_ || count < 0)
        return false;
    std::vector<VstProcessUnit*>& stack = levels_[level].stack;
    if (static_cast<size_t>(count) > stack.capacity())
        return false;
    stack.assign(units, units + count);
    levels_[level].count.store(count, std::memory_order_relaxed);
    return true;
}

VstProcessUnit* VstProcessor::getUnit(int32_t level, int32_t index)
{
    FScopedLock guard(&lock_);
    if (level < 0 || level >= levelCount_ || index < 0 || index >= levels_[level].count.load(std::memory_order_relaxed))
        return nullptr;
    return levels_[level].stack[static_cast<size_t>(index)];
}

VstMpBarrierProcess* VstProcessor::getGridEntry(int32_t row, int32_t level) const
{
    if (row < 0 || row >= rowCount_ || level < 0 || level >= levelCount_)
        return nullptr;
    return grid_[static_cast<size_t>(row * levelCount_ + level)];
}

} // namespace vorn
