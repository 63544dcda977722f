// MEventSorter: the list order of overlapping events.
#include "audio/edit/meventsorter.h"

#include "engine/mevent.h"

namespace vorn {

// Compares two events by the first key that fits both, so events of mixed kinds compare by start.
// With equal keys it answers false in both directions, so neither event stands before the other.
bool MEventSorter::sortsBefore(const MEvent* a, const MEvent* b)
{
    const int32_t kindA = a->getOrderKind();
    const int32_t kindB = b->getOrderKind();
    if (kindA == MEvent::kOrderByPriority && kindB == MEvent::kOrderByPriority && a->getPriority() != b->getPriority())
        return a->getPriority() < b->getPriority();
    if (kindA == MEvent::kOrderByVertical && kindB == MEvent::kOrderByVertical && a->getStart() == b->getStart())
        return a->getVertical() < b->getVertical();
    return a->getStart() < b->getStart();
}

} // namespace vorn
