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
    blockPosition_ = 0;
}

void VstRealtimeThread::start(const std::atomic<int32_t>* blockFrames)
{
    blockFrames_ = blockFrames;
    runner_ = std::make_unique<Runner>(name_.text8(), *this);
    runner_->setPriority(4);
    runner_->start();
}

bool VstRealtimeThread::waitForEnd(int32_t milliseconds)
{
    return !runner_ || runner_->waitForEnd(milliseconds);
}

uint32_t VstRealtimeThread::loop()
{
    runner_->setAffinity(processorIndex_);
    running_.store(true);
    while (running_.load()) {
        int32_t slot = slot_.load();
        if (gates_)
            gates_[slot]->wait();
        if (!running_.load())
            break;
        processor_->runSlot(slot, blockPosition_);
        slot_.store((slot + 1) % kRingSize);
        blockPosition_ += blockFrames_ ? blockFrames_->load() : 0;
    }
    return kExitCode;
}

} // namespace vorn
