// VstRealtimeThread: the worker loop over the ring of block slots.
#include "vstprocessor/vstrealtimethread.h"

#include "vstprocessor/vstprocessor.h"

#include "base/fthread.h"

namespace vorn {

class VstRealtimeThread::Runner : public FThread
{
public:
    Runner(const char* name, VstRealtimeThread& owner) : FThread(name), owner_(owner) {}

    uint32_t run() override { return owner_.loop(); }

private:
    VstRealtimeThread& owner_;
};

VstRealtimeThread::VstRealtimeThread(const char* name, int32_t processorIndex)
    : name_(name), processorIndex_(processorIndex), processor_(new VstProcessor(processorIndex))
{
}

VstRealtimeThread::~VstRealtimeThread()
{
    runner_.reset();
    processor_->release();
}

void VstRealtimeThread::reset()
{
    slot_.store(0);
}

bool VstRealtimeThread::start()
{
    endRequested_.store(false);
    runner_ = std::make_unique<Runner>(name_.text8(), *this);
    runner_->start();
    return runner_->getHandle() != 0;
}

void VstRealtimeThread::requestPriority(bool timeCritical)
{
    timeCritical_.store(timeCritical);
    priorityRequests_.fetch_add(1);
}

void VstRealtimeThread::applyPriority()
{
    const bool critical = timeCritical_.load();
    const int32_t level = critical ? 5 : 4;
    runner_->setPriority(level);
    runner_->setProAudioPriority(true, critical);
    appliedPriority_.store(level);
}

bool VstRealtimeThread::waitForEnd(int32_t milliseconds)
{
    return !runner_ || runner_->waitForEnd(milliseconds);
}

uint32_t VstRealtimeThread::loop()
{
    runner_->setAffinity(processorIndex_);
    running_.store(true);
    // Differs from every count, so the first pass applies the level.
    int32_t appliedRequests = priorityRequests_.load() - 1;
    while (!endRequested_.load()) {
        if (const int32_t requests = priorityRequests_.load(); requests != appliedRequests) {
            appliedRequests = requests;
            applyPriority();
        }
        int32_t slot = slot_.load();
        // A gate without its lines cannot hold the worker back: the worker ends rather than run
        // slots the driver has not opened, and the ring fills until processing stalls.
        if (gates_ && !gates_[slot]->pass(gatePlace_, 0))
            break;
        if (endRequested_.load())
            break;
        // The slot's position rather than one counted here: blocks that the driver thread ran
        // alone went by without a slot.
        processor_->runSlot(slot, positions_ ? positions_[slot] : 0, -1, VstProcessor::SlotEnd::kLeave);
        slot_.store((slot + 1) % kRingSize);
    }
    running_.store(false);
    return kExitCode;
}

} // namespace vorn
