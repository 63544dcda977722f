// MEventCluster and OverlapToVerticalExpander.
#include "engine/moverlapexpander.h"

#include "audio/edit/meventsorter.h"
#include "engine/maccessor.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/mevent.h"
#include "engine/mpartevent.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vorn {

namespace {

// The lowest vertical position at or above from among the events into lane; false when none
// lies there.
bool lowestLaneFrom(const std::vector<MEvent*>& events, int64_t from, int32_t& lane)
{
    // Until something is found, lane still holds the caller's previous value, so it must not be
    // compared with.
    bool found = false;
    for (const MEvent* e : events) {
        const int32_t vertical = e->getVertical();
        if (vertical >= from && (!found || vertical < lane)) {
            lane = vertical;
            found = true;
        }
    }
    return found;
}

} // namespace

void MEventCluster::add(MEvent* event)
{
    range_.include(context_->getAbsoluteStart(event), context_->getAbsoluteEnd(event));
    events_.push_back(event);
}

// Exactly half is not enough: extents 0 to 4 and 3 to 5 share 1, half of the shorter, and do not
// clash; 0 to 4 and 3 to 4.5 share 1, more than 0.75, and do.
bool OverlapToVerticalExpander::overlapsSignificantly(MEvent* a, MEvent* b) const
{
    if (a->ownsSubObject(b))
        return false;
    double overlap = std::min(context_->getAbsoluteEnd(a), context_->getAbsoluteEnd(b)) -
                     std::max(context_->getAbsoluteStart(a), context_->getAbsoluteStart(b));
    overlap = std::max(0.0, overlap);
    return overlap > 0.5 * context_->getAbsoluteLength(a) || overlap > 0.5 * context_->getAbsoluteLength(b);
}

void OverlapToVerticalExpander::moveToLane(MEvent* event, int32_t lane)
{
    event->setVertical(lane);
    if (MDataNode* node = event->getParentNode())
        node->childChanged(event, false);
}

int32_t OverlapToVerticalExpander::expand()
{
    MEvent* container = context_ ? context_->getContainer() : nullptr;
    MListNode* node = container ? container->getListNode() : nullptr;
    if (!node)
        return 0;
    std::vector<IPtr<MEventCluster>> clusters;
    MAccessor* accessor = node->newAccessor(MAccessor::kRead);
    while (MEvent* event = accessor->next()) {
        double start = context_->getAbsoluteStart(event);
        double end = context_->getAbsoluteEnd(event);
        // Only the last cluster is compared, which relies on the list giving its events in order
        // of start. Extents 0 to 4, 3 to 6 and 5 to 8 form one cluster although the first and
        // third never meet; 10 to 12 opens another.
        if (clusters.empty() || !clusters.back()->getRange().overlaps(start, end))
            clusters.push_back(IPtr<MEventCluster>::adopt(new MEventCluster(*context_)));
        clusters.back()->add(event);
    }
    accessor->release();

    int64_t result = 0;
    for (const IPtr<MEventCluster>& cluster : clusters) {
        const std::vector<MEvent*>& events = cluster->getEvents();
        int64_t count = 0;
        for (MEvent* e : events)
            count = std::max(count, int64_t(e->getVertical()) + 1);
        // Only the lanes that hold events, from lane 0 up: a lane without events displaces
        // nothing, and one far up must not make a walk of every lane below it.
        int32_t lane = 0;
        // The search runs again after the moves, so events just pushed up are checked on their new
        // lane. The 64-bit bound lets lane + 1 pass the largest int32_t.
        for (int64_t from = 0; lowestLaneFrom(events, from, lane); from = int64_t(lane) + 1) {
            std::vector<MEvent*> onLane;
            for (MEvent* e : events)
                if (e->getVertical() == lane)
                    onLane.push_back(e);
            std::stable_sort(onLane.begin(), onLane.end(), MEventSorter::sortsBefore);
            std::vector<MEvent*> kept;
            bool displaced = false;
            // Walked from the back, so the event sorted last keeps its lane and earlier ones that
            // clash with it give way.
            for (auto it = onLane.rbegin(); it != onLane.rend(); ++it) {
                bool clash = std::any_of(kept.begin(), kept.end(),
                                         [&](MEvent* k) { return overlapsSignificantly(*it, k); });
                if (clash)
                    displaced = true;
                else
                    kept.push_back(*it);
            }
            if (!displaced)
                continue;
            // Everything on this lane or above that was not kept moves up by one, not just the
            // clashing events, so higher lanes keep their arrangement. With A and B clashing on
            // lane 0 and C on lane 1, B stays if it sorts last, A goes to 1 and C to 2.
            for (MEvent* e : events) {
                // The top lane a part may hold has none above it: its events stay.
                if (e->getVertical() < lane || e->getVertical() >= MPartEvent::kMaxVertical ||
                    std::find(kept.begin(), kept.end(), e) != kept.end())
                    continue;
                moveToLane(e, e->getVertical() + 1);
                count = std::max(count, int64_t(e->getVertical()) + 1);
            }
        }
        // Clusters share the lanes, so the largest count is taken, not the sum. A count is the
        // highest lane plus one: a lone event on lane 3 gives 4.
        result = std::max(result, count);
    }
    // An event on the largest int32_t lane would give a count one too big for the return type.
    return int32_t(std::min<int64_t>(result, std::numeric_limits<int32_t>::max()));
}

} // namespace vorn
