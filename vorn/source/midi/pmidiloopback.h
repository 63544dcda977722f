// PMidiLoopback, the in-process MIDI destination: it keeps what it receives in time order, as a
// driver's output queue would, until it is taken.
#pragma once

#include "base/flock.h"
#include "base/fobject.h"
#include "midi/pmidievent.h"
#include "midi/pmidiport.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace vorn {

// Any thread. The MIDI input thread and the transport task deliver to it: receiving and a
// withdrawal neither allocate nor wait for a mutex, within the room made when it is built.
class PMidiLoopback final : public IMidiReceiver
{
public:
    // The events it keeps at most, as many as the event pool holds.
    static constexpr int32_t kCapacity = PMidiEvent::kPoolSize;

    PMidiLoopback();
    PMidiLoopback(const PMidiLoopback&) = delete;
    PMidiLoopback& operator=(const PMidiLoopback&) = delete;
    ~PMidiLoopback();

    // Queued behind every event not later than it ("at once" counts as time -1); dropped and
    // counted when the room is full. Answers 0, so that the sender's output goes on to its other
    // connections.
    int32_t receiveEvent(PMidiEvent* event) override;
    // Drops the sender's queued events but its note-offs, which stay in their place.
    void dropEventsOf(const void* sender) override;
    // Drops the first queued event like the given one, unless it is a note-off.
    void dropEvent(PMidiEvent* like) override;

    // Moves every queued event into the list, one reference each. The room is made again for the
    // queue before its lock is taken, and the list filled after.
    void takeAll(std::vector<IPtr<PMidiEvent>>& events);
    int32_t countQueued();
    // The events that found the room full.
    int32_t countDropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    FSpinLock lock_;
    // Its capacity stays kCapacity: nothing is added beyond it.
    std::vector<PMidiEvent*> queue_;
    std::atomic<int32_t> dropped_{0};
};

} // namespace vorn
