// PMidiLoopback, the in-process MIDI destination: it keeps what it receives in time order, as a
// driver's output queue would, until it is taken.
#pragma once

#include "base/flock.h"
#include "base/fobject.h"
#include "midi/pmidiport.h"

#include <vector>

namespace vorn {

class PMidiEvent;

// Any thread.
class PMidiLoopback final : public IMidiReceiver
{
public:
    PMidiLoopback() = default;
    PMidiLoopback(const PMidiLoopback&) = delete;
    PMidiLoopback& operator=(const PMidiLoopback&) = delete;
    ~PMidiLoopback();

    // Queued behind every event not later than it ("at once" counts as time -1). Answers 0, so
    // that the sender's output goes on to its other connections.
    int32_t receiveEvent(PMidiEvent* event) override;
    // Drops the sender's queued events but its note-offs, which stay in their place.
    void dropEventsOf(const void* sender) override;

    // Moves every queued event into the list, one reference each.
    void takeAll(std::vector<IPtr<PMidiEvent>>& events);
    int32_t countQueued();

private:
    FLock lock_{"FLock"};
    std::vector<PMidiEvent*> queue_;
};

} // namespace vorn
