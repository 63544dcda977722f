// The in-process MIDI destination's queue.
#include "midi/pmidiloopback.h"

#include "midi/pmidievent.h"

#include <algorithm>

namespace vorn {

PMidiLoopback::PMidiLoopback()
{
    queue_.reserve(kCapacity);
}

PMidiLoopback::~PMidiLoopback()
{
    for (PMidiEvent* event : queue_)
        event->release();
}

int32_t PMidiLoopback::receiveEvent(PMidiEvent* event)
{
    if (!event)
        return 0;
    FScopedLock guard(lock_);
    if (queue_.size() >= size_t(kCapacity)) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    event->addRef();
    const auto place = std::upper_bound(queue_.begin(), queue_.end(), event->getTime(),
                                        [](double time, const PMidiEvent* queued) { return time < queued->getTime(); });
    queue_.insert(place, event);
    return 0;
}

void PMidiLoopback::dropEventsOf(const void* sender)
{
    FScopedLock guard(lock_);
    // A note-off stays, as a driver's queue sends it: it may end a note that sounds. One pass in
    // place keeps the order of what stays; a stable partition would take a buffer.
    auto kept = queue_.begin();
    for (PMidiEvent* event : queue_) {
        if (event->getSender() != sender || event->isNoteOff())
            *kept++ = event;
        else
            event->release();
    }
    queue_.erase(kept, queue_.end());
}

void PMidiLoopback::dropEvent(PMidiEvent* like)
{
    if (!like)
        return;
    FScopedLock guard(lock_);
    const auto named = std::find_if(queue_.begin(), queue_.end(),
                                    [like](const PMidiEvent* queued) { return queued->isLike(*like); });
    if (named == queue_.end() || (*named)->isNoteOff())
        return;
    (*named)->release();
    queue_.erase(named);
}

void PMidiLoopback::takeAll(std::vector<IPtr<PMidiEvent>>& events)
{
    std::vector<PMidiEvent*> taken;
    taken.reserve(kCapacity);
    {
        FScopedLock guard(lock_);
        taken.swap(queue_);
    }
    for (PMidiEvent* event : taken)
        events.push_back(IPtr<PMidiEvent>::adopt(event));
}

int32_t PMidiLoopback::countQueued()
{
    FScopedLock guard(lock_);
    return static_cast<int32_t>(queue_.size());
}

} // namespace vorn
