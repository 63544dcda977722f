// MTrack: the playback queue and the player-client operations.
#include "engine/mtrack.h"

#include <vector>

namespace vorn {

void MTrack::queuePlaybackEvent(PEvent* event)
{
    std::lock_guard<std::mutex> guard(lock_);
    queue_.insertSorted(event);
}

PEvent* MTrack::takeDueEvent(double before)
{
    std::unique_lock<std::mutex> guard(lock_, std::try_to_lock);
    if (!guard.owns_lock())
        return nullptr;
    PEvent* first = queue_.first();
    return first && first->getTime() < before ? queue_.removeFirst() : nullptr;
}

int32_t MTrack::countQueued() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return queue_.count();
}

void MTrack::clearQueue()
{
    std::lock_guard<std::mutex> guard(lock_);
    queue_.removeAll();
}

void MTrack::stopPlayback()
{
    clearQueue();
}

void MTrack::beginLocate()
{
    clearQueue();
}

void MTrack::endLocate(double time)
{
    std::lock_guard<std::mutex> guard(lock_);
    for (PEvent* e = queue_.first(); e;) {
        auto* following = static_cast<PEvent*>(e->getNext());
        if (e->getTime() < time && e->getEnd() <= time)
            queue_.CmIDLinkedList::remove(static_cast<CmIDLink*>(e));
        e = following;
    }
}

void MTrack::resetPlayback()
{
    clearQueue();
}

} // namespace vorn
