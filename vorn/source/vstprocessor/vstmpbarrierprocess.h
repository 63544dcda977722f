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

// A thread that processes the barrier passes once the units completed at its level, which each
// thread announces as it arrives, have reached the threshold. With one participant it never
// waits. The participants arrive under their places 0 to participants - 1.
class VstMpBarrierProcess : public VstProcessUnit
{
public:
    VORN_DECLARE_CMCLASS(VstMpBarrierProcess, VstProcessUnit)

    VstMpBarrierProcess(const char* name = "", int32_t participants = 1);

    // A copy that takes the unit's fields as every unit's copy does, with a barrier of its own
    // of this one's participants, early sleepers and threshold; no clones, no arrivals. Only
    // while no thread uses this one.
    CmObject* clone() const override;

    // Arrives under the unit's thread index with no units of its own and waits, unless there is
    // one participant; answers true. Real-time threads.
    bool process() override;
    // Arrives under the place with the units it completed at the level and waits until the
    // level is complete, at most the time given (negative: without limit), unless there is one
    // participant. False when the limit ran out first, or for a place outside the participants:
    // the thread must not arrive again, and the barrier serves no further cycle until the order
    // is built again. Real-time threads.
    bool arrive(int32_t place, int32_t completed, int32_t milliseconds = -1);
    // Arrives under the place with the units it has completed at the level in all and spins at
    // most the time given, without sleeping. True once the level is complete (at once with one
    // participant). False: the thread is still at the barrier, may complete further units of
    // the level, and arrives again with its new total (tryArrive or arrive). Real-time threads.
    bool tryArrive(int32_t place, int32_t completed, int32_t microseconds);
    // Arrives under the place with the units it has completed at the level in all and goes on
    // without waiting for the level to complete; false for a place outside the participants.
    // Real-time threads.
    bool leave(int32_t place, int32_t completed);

    // Lets every thread waiting at the barrier or at one of its clones through, and every later
    // one, for good: the barrier serves no further cycle. Any thread.
    void open();

    int32_t getParticipants() const { return participants_; }
    // Replaces the barrier by a new one for that count. Only while no thread uses it.
    void setParticipants(int32_t participants);
    int32_t getEarlySleepers() const { return gate_->getBlockCount(); }
    // The participants of the last places sleep at once rather than spin.
    void setEarlySleepers(int32_t count) { gate_->setBlockCount(count); }
    int32_t getThreshold() const { return gate_->getThreshold(); }
    void setThreshold(int32_t threshold) { gate_->setThreshold(threshold); }
    // The units announced for the latest cycle; 0 before any. Between cycles.
    int32_t getProgress() const { return gate_->countWork(); }

    // Makes count clones named "<name> clone <i>", with this barrier's participants, early
    // sleepers and threshold, each a child of the tree's root. Control thread.
    void makeClones(int32_t count);
    int32_t countClones() const { return static_cast<int32_t>(clones_.size()); }
    // Null outside the range.
    VstMpBarrierProcess* getClone(int32_t index) const;

protected:
    // For clone.
    VstMpBarrierProcess(const VstMpBarrierProcess& other);
    ~VstMpBarrierProcess() override;

    void releaseClones();
    // A new barrier of the name with this one's participants, early sleepers and threshold.
    VstMpBarrierProcess* copyNamed(const char* name) const;

    std::unique_ptr<ArrivalGate> gate_;
    std::vector<VstMpBarrierProcess*> clones_;
    int32_t participants_;
};

} // namespace vorn
