// VstRealtimeThread, a real-time worker of the processing root: it waits at the slot gate of its
// next block slot and runs its share of that slot.
#pragma once

#include "base/fbarrier.h"
#include "base/fobject.h"
#include "base/fstring.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace vorn {

class VstProcessor;

// Owned by the root. start and stop come from the root's restart and stop handshake in a control
// thread; the loop runs on the worker's own thread.
class VstRealtimeThread
{
public:
    static constexpr int32_t kRingSize = 8;
    static constexpr uint32_t kExitCode = 39321;

    // The processor index is the worker's thread index and the processor it is pinned to.
    VstRealtimeThread(const char* name, int32_t processorIndex);
    VstRealtimeThread(const VstRealtimeThread&) = delete;
    VstRealtimeThread& operator=(const VstRealtimeThread&) = delete;
    ~VstRealtimeThread();

    VstProcessor* getProcessor() const { return processor_; }
    int32_t getProcessorIndex() const { return processorIndex_; }
    // The root's gates, one per slot, the sample positions of the slots' blocks (each written
    // before its gate opens) and the place the worker arrives under; none until the order is
    // built.
    void setGates(ArrivalGate* const* gates, const int64_t* positions, int32_t place)
    {
        gates_ = gates;
        positions_ = positions;
        gatePlace_ = place;
    }
    // Slot back to 0.
    void reset();
    // Starts a new thread that sets the running flag and loops over the slots until an end is
    // requested. Only once the last thread has ended. False when the system refused the thread
    // (the thread limit reached, no room for its stack): then no loop runs.
    bool start();
    // Asks the loop to end, also one that has not begun yet; the root then opens the gates so
    // that a loop asleep at one sees it.
    void requestEnd() { endRequested_.store(true); }
    // Waits for the thread to end; false after the time-out. True when none was started.
    bool waitForEnd(int32_t milliseconds);
    // From the loop's start until it ends.
    bool isRunning() const { return running_.load(); }
    int32_t getSlot() const { return slot_.load(); }
    // Asks the loop for the time-critical level with "Pro Audio" at critical priority, or for
    // the highest ordinary level with "Pro Audio" at high priority (the default). The loop
    // applies the latest request when it starts and before it waits for its next slot. Any
    // thread.
    void requestPriority(bool timeCritical);
    // The level the loop applied last (5 or 4); 0 before it applied one. Any thread.
    int32_t getAppliedPriority() const { return appliedPriority_.load(); }

private:
    class Runner;

    uint32_t loop();
    void applyPriority();

    String name_;
    int32_t processorIndex_;
    VstProcessor* processor_;
    ArrivalGate* const* gates_ = nullptr;
    const int64_t* positions_ = nullptr;
    int32_t gatePlace_ = 0;
    std::unique_ptr<Runner> runner_;
    std::atomic<int32_t> slot_{0};
    std::atomic<bool> running_{false};
    std::atomic<bool> endRequested_{false};
    std::atomic<int32_t> priorityRequests_{0};
    std::atomic<bool> timeCritical_{false};
    std::atomic<int32_t> appliedPriority_{0};
};

} // namespace vorn
