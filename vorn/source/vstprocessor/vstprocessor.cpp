// VstProcessor: level-by-level running of a block slot with work stealing.
#include "vstprocessor/vstprocessor.h"

#include "vstprocessor/vstmpbarrierprocess.h"
#include "vstprocessor/vstprocessunit.h"

namespace vorn {

VstProcessor::VstProcessor(int32_t threadIndex) : threadIndex_(threadIndex) {}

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
    stacks_.assign(static_cast<size_t>(levelCount_), {});
    counts_.assign(static_cast<size_t>(levelCount_), 0);
    grid_.assign(static_cast<size_t>(rowCount_ * levelCount_), nullptr);
}

void VstProcessor::allocateStack(int32_t level, int32_t capacity)
{
    FScopedLock guard(&lock_);
    if (level < 0 || level >= levelCount_ || capacity < 0)
        return;
    stacks_[static_cast<size_t>(level)].reserve(static_cast<size_t>(capacity));
}

void VstProcessor::pushUnit(int32_t level, VstProcessUnit* unit)
{
    FScopedLock guard(&lock_);
    if (level < 0 || level >= levelCount_ || !unit)
        return;
    std::vector<VstProcessUnit*>& stack = stacks_[static_cast<size_t>(level)];
    int32_t& count = counts_[static_cast<size_t>(level)];
    stack.resize(static_cast<size_t>(count));
    stack.push_back(unit);
    ++count;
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

void VstProcessor::runSlot(int32_t row, int64_t position)
{
    {
        FScopedLock guard(&lock_);
        row_ = row >= 0 && row < rowCount_ ? row : 0;
        position_ = position;
        level_ = 0;
        taken_ = 0;
        stealing_ = false;
        stealCursor_ = 0;
    }
    // Whether the thread passed the barrier before the current level: only then is that level's
    // work free to run, its own and what it steals.
    bool waited = true;
    // The units this thread completed at the current level: its barrier learns them in one
    // addition when the thread reaches it, not with one locked addition per unit. Every unit of
    // a level runs on a thread that has the level's barrier, so none goes uncounted.
    int32_t completed = 0;
    while (level_ < levelCount_) {
        // A level without a barrier for this thread has no share of it: the thread goes on to
        // the next level without waiting. Barrier thinning leaves it no units there either, so
        // it steals nothing until it has passed a barrier again.
        if (!getGridEntry(row_, level_)) {
            nextLevel();
            waited = false;
            continue;
        }
        VstMpBarrierProcess* endedLevel = nullptr;
        VstProcessUnit* unit = stealing_ ? nullptr : takeOwn();
        if (!unit && waited) {
            stealing_ = true;
            unit = steal();
        }
        if (!unit) {
            if (completed > 0)
                getGridEntry(row_, level_)->addProgress(completed);
            completed = 0;
            unit = endedLevel = nextLevel();
        }
        unit->setThreadIndex(threadIndex_);
        unit->process();
        if (unit == endedLevel) {
            waited = true;
            continue;
        }
        ++completed;
    }
}

void VstProcessor::resetRow(int32_t row)
{
    if (row < 0 || row >= rowCount_)
        return;
    for (int32_t level = 0; level < levelCount_; ++level) {
        if (VstMpBarrierProcess* barrier = grid_[static_cast<size_t>(row * levelCount_ + level)])
            barrier->resetProgress();
    }
}

void VstProcessor::clear()
{
    FScopedLock guard(&lock_);
    stacks_.clear();
    grid_.clear();
    counts_.clear();
    position_ = -1;
    levelCount_ = 0;
    level_ = 0;
    taken_ = 0;
}

VstProcessUnit* VstProcessor::takeOwn()
{
    FScopedLock guard(&lock_);
    size_t level = static_cast<size_t>(level_);
    if (taken_ >= counts_[level])
        return nullptr;
    return stacks_[level][static_cast<size_t>(taken_++)];
}

VstProcessUnit* VstProcessor::steal()
{
    for (; stealCursor_ < peerCount_; ++stealCursor_) {
        if (VstProcessUnit* unit = peers_[static_cast<size_t>(stealCursor_)]->stealFrom(position_, level_)) {
            pushStolen(unit);
            return unit;
        }
    }
    return nullptr;
}

VstProcessUnit* VstProcessor::stealFrom(int64_t thiefPosition, int32_t level)
{
    FScopedLock guard(&lock_);
    if (thiefPosition < position_ || level < 0 || level >= levelCount_)
        return nullptr;
    size_t l = static_cast<size_t>(level);
    int32_t last = counts_[l] - 1;
    if (last < 0)
        return nullptr;
    bool yields = (level_ == level && last >= taken_) || level_ < level || position_ < thiefPosition;
    if (!yields)
        return nullptr;
    VstProcessUnit* unit = stacks_[l][static_cast<size_t>(last)];
    stacks_[l][static_cast<size_t>(last)] = nullptr;
    counts_[l] = last;
    return unit;
}

void VstProcessor::pushStolen(VstProcessUnit* unit)
{
    FScopedLock guard(&lock_);
    size_t level = static_cast<size_t>(level_);
    std::vector<VstProcessUnit*>& stack = stacks_[level];
    int32_t& count = counts_[level];
    // Only within the stack's room: the scheduling path never allocates.
    if (static_cast<size_t>(count) < stack.size()) {
        stack[static_cast<size_t>(count)] = unit;
    } else if (stack.size() < stack.capacity()) {
        stack.push_back(unit);
    } else {
        return;
    }
    ++count;
    ++taken_;
}

VstMpBarrierProcess* VstProcessor::nextLevel()
{
    FScopedLock guard(&lock_);
    VstMpBarrierProcess* entry = grid_[static_cast<size_t>(row_ * levelCount_ + level_)];
    ++level_;
    taken_ = 0;
    stealing_ = false;
    stealCursor_ = 0;
    return entry;
}

int32_t VstProcessor::countUnits(int32_t level)
{
    FScopedLock guard(&lock_);
    if (level < 0 || level >= levelCount_)
        return 0;
    return counts_[static_cast<size_t>(level)];
}

VstProcessUnit* VstProcessor::getUnit(int32_t level, int32_t index)
{
    FScopedLock guard(&lock_);
    if (level < 0 || level >= levelCount_ || index < 0 || index >= counts_[static_cast<size_t>(level)])
        return nullptr;
    return stacks_[static_cast<size_t>(level)][static_cast<size_t>(index)];
}

VstMpBarrierProcess* VstProcessor::getGridEntry(int32_t row, int32_t level) const
{
    if (row < 0 || row >= rowCount_ || level < 0 || level >= levelCount_)
        return nullptr;
    return grid_[static_cast<size_t>(row * levelCount_ + level)];
}

} // namespace vorn
