// The in-process MIDI destination's queue.
#include "midi/pmidiloopback.h"

#include "midi/pmidievent.h"

#include <algorithm>

namespace vorn {

PMidiLoopback::~PMidiLoopback()
{
    for (PMidiEvent* event : queue_)
        event->release();
}

int32_t PMidiLoopback::receiveEvent(PMidiEvent* event)
{
    if (!event)
        return 0;
    event->addRef();
    FScopedLock guard(lock_);
    const auto place = std::upper_bound(queue_.begin(), queue_.end(), event->getTime(),
                                        [](double time, const PMidiEvent* queued) { return time < queued->getTime(); });
    queue_.insert(place, event);
    return 0;
}

void PMidiLoopback::dropEventsOf(const void* sender)
{
    FScopedLock guard(lock_);
    // A note-off stays, as a driver's queue sends it: it may end a note that sounds.
    const auto kept = std::stable_partition(queue_.begin(), queue_.end(), [sender](const PMidiEvent* event) {
        return event->getSender() != sender || event->isNoteOff();
    });
    for (auto it = kept; it != queue_.end(); ++it)
        (*it)->release();
    queue_.erase(kept, queue_.end());
}

void PMidiLoopback::takeAll(std::vector<IPtr<PMidiEvent>>& events)
{
    FScopedLock guard(lock_);
    for (PMidiEvent* event : queue_)
        events.push_back(IPtr<PMidiEvent>::adopt(event));
    queue_.clear();
}

int32_t PMidiLoopback::countQueued()
{
    FScopedLock guard(lock_);
    return static_cast<int32_t>(queue_.size());
}

} // namespace vorn
