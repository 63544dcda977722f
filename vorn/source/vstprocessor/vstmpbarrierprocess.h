// VstMpBarrierProcess, the unit that ends a level of the processing order: threads that process
// it wait until every unit of the level has been completed.
#pragma once

#include "vstprocessor/vstprocessunit.h"

#include "base/fbarrier.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace vorn {

// Each unit completed at the barrier's level adds one to the progress counter; a thread that
// processes the barrier passes once the counter has reached the threshold. With one participant
// it never waits. The owner resets the counter between cycles (resetProgress).
class VstMpBarrierProcess : public VstProcessUnit
{
public:
    VORN_DECLARE_CMCLASS(VstMpBarrierProcess, VstProcessUnit)

    VstMpBarrierProcess(const char* name = "", int32_t participants = 1);
    VstMpBarrierProcess(const VstMpBarrierProcess&) = delete;

    // Waits at the barrier unless there is one participant; answers true. Real-time threads.
    bool process() override;
    // Waits as process does, at most the time given (negative: without limit); false when the
    // limit ran out first: the thread has not arrived, and the barrier serves no further cycle
    // until the order is built again.
    bool passWithin(int32_t milliseconds);

    int32_t getParticipants() const { return participants_; }
    // Replaces the barrier by a new one for that count. Only while no thread uses it.
    void setParticipants(int32_t participants);
    int32_t getEarlySleepers() const { return gate_->getBlockCount(); }
    void setEarlySleepers(int32_t count) { gate_->setBlockCount(count); }
    int32_t getThreshold() const { return gate_->getThreshold(); }
    void setThreshold(int32_t threshold) { gate_->setThreshold(threshold); }

    // Counts units completed at this level; any thread, lock-free. A thread may add the units
    // it completed at the level all at once, as long as it does so before it waits here.
    void addProgress(int32_t units = 1);
    void resetProgress();
    int32_t getProgress() const;

    // Makes count clones named "<name> clone <i>", with this barrier's participants, early
    // sleepers and threshold, each a child of the tree's root. Control thread.
    void makeClones(int32_t count);
    int32_t countClones() const { return static_cast<int32_t>(clones_.size()); }
    // Null outside the range.
    VstMpBarrierProcess* getClone(int32_t index) const;

protected:
    ~VstMpBarrierProcess() override;

    void releaseClones();

    std::unique_ptr<CounterGate> gate_;
    std::vector<VstMpBarrierProcess*> clones_;
    int32_t participants_;
};

} // namespace vorn
