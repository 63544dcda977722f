// MVerticalFilter and MLaneRecordHandler.
#include "engine/mlanenode.h"

#include "engine/maccessor.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/mevent.h"
#include "engine/mplayer.h"
#include "engine/mtrackevent.h"

#include <algorithm>

namespace vorn {

namespace {
constexpr double kTouch = 1e-6;
} // namespace

bool MVerticalFilter::accept(MEvent* event) const
{
    return event->getVertical() == lane_;
}

void MLaneRecordHandler::prepare(const MContext& trackContext, double recordStart, bool inRange, double rangeStart,
                                 double rangeEnd)
{
    firstLane_ = currentLane_ = 0;
    MEvent* container = trackContext.getContainer();
    MListNode* node = container ? container->getListNode() : nullptr;
    if (!node)
        return;
    double low = inRange ? rangeStart : recordStart;
    double high = inRange ? rangeEnd : MEvent::kMaxProjectSeconds;
    MEventNotRecording notRecording;
    int32_t highest = -1;
    MAccessor* accessor = node->newAccessor(MAccessor::kRead);
    accessor->setFilter(&notRecording);
    while (MEvent* event = accessor->next()) {
        double start = trackContext.getAbsoluteStart(event);
        if (start > high)
            break;
        double end = trackContext.getAbsoluteEnd(event);
        if (end < low || std::min(high, end) - std::max(low, start) <= kTouch)
            continue;
        highest = std::max(highest, event->getVertical());
    }
    accessor->release();
    firstLane_ = currentLane_ = highest + 1;
}

MTrackEvent* MLaneRecordHandler::getLaneOwner(const MTrackEvent* track)
{
    MListNode* node = track ? track->getListNode() : nullptr;
    MEvent* owner = node ? node->getOwner(0) : nullptr;
    return owner && owner->isTrack() ? static_cast<MTrackEvent*>(owner) : nullptr;
}

} // namespace vorn
