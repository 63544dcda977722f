// MAccessor: the position search shared by the accessor kinds.
#include "engine/maccessor.h"

#include "audio/edit/meventfilter.h"
#include "engine/mevent.h"

namespace vorn {

bool MAccessor::accepts(MEvent* event) const
{
    return event && (!filter_ || filter_->accept(event));
}

void MAccessor::setFilter(const MEventFilter* filter)
{
    filter_ = filter;
    first();
}

void MAccessor::seek(double position)
{
    if (isDone())
        first();
    if (isDone())
        return;
    MEvent* event = current();
    if (event->getStart() == position) {
        toFirstOfEqualStarts();
        return;
    }
    if (position < event->getStart()) {
        while (current() && current()->getStart() > position)
            previous();
        if (isDone())
            first();
        toFirstOfEqualStarts();
        return;
    }
    while (MEvent* e = current()) {
        if (e->getStart() == position) {
            toFirstOfEqualStarts();
            return;
        }
        if (e->getStart() > position) {
            previous();
            toFirstOfEqualStarts();
            return;
        }
        next();
    }
    last();
    toFirstOfEqualStarts();
}

void MAccessor::toFirstOfEqualStarts()
{
    // Landing on a later one of several events of one start would hide the earlier ones from a
    // walk that goes on forwards from here.
    MEvent* event = current();
    if (!event)
        return;
    double start = event->getStart();
    for (;;) {
        previous();
        MEvent* before = current();
        if (!before) {
            first();
            return;
        }
        if (before->getStart() != start) {
            next();
            return;
        }
    }
}

MEvent* MAccessor::nearest(double position)
{
    seek(position);
    MEvent* earlier = next();
    if (!earlier || !(earlier->getStart() < position))
        return earlier;
    MEvent* later = current();
    if (later && position - earlier->getStart() > later->getStart() - position)
        return later;
    return earlier;
}

} // namespace vorn
