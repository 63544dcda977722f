// MAccessor: the position search shared by the accessor kinds, and the accessor's outside face.
#include "engine/maccessor.h"

#include "audio/edit/meventfilter.h"
#include "engine/mevent.h"
#include "engine/mprojectobject.h"

namespace vorn {

namespace {

// Passes outside iterator calls on to an accessor and finds cursor positions by stepping from
// wherever the cursor stands. The iterator face keeps no reference count of its own, so holding it
// holds the accessor. The searches rest on the derived class's cursor moves: events must come in
// order of start, and stepping off either end must leave current null and isDone true.
IProjectObject* faceOf(MEvent* event) { return event ? event->getProjectObject() : nullptr; }

} // namespace

const FUID& IProjectIterator::iid()
{
    static const FUID id = FUID::fromInts(0x3F2C8E51, 0x6B0D4A77, 0x9E14C2A8, 0x51D7B603);
    return id;
}

tresult MProjectIterator::queryInterface(const uint8_t* iid, void** obj) { return accessor_.queryInterface(iid, obj); }

uint32_t MProjectIterator::addRef() { return accessor_.addRef(); }

uint32_t MProjectIterator::release() { return accessor_.release(); }

IProjectObject* MProjectIterator::next() { return faceOf(accessor_.next()); }

bool MProjectIterator::isDone() { return accessor_.isDone(); }

void MProjectIterator::first() { accessor_.first(); }

void MProjectIterator::last() { accessor_.last(); }

int32_t MProjectIterator::count() { return accessor_.count(); }

IProjectObject* MProjectIterator::at(int32_t index) { return faceOf(accessor_.at(index)); }

tresult MAccessor::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<IProjectIterator>(&face_, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

bool MAccessor::accepts(MEvent* event) const
{
    return event && (!filter_ || filter_->accept(event));
}

void MAccessor::setFilter(const MEventFilter* filter)
{
    filter_ = filter;
    // The cursor may stand on an event the new filter refuses.
    first();
}

void MAccessor::seek(double position)
{
    // A cursor that ran off an end starts over; if it is still done, no event is accepted.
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
        // Every event starts after the position, so the walk back ran off the front.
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
            // With starts 1, 2, 2, 5 and position 3, the walk stops at 5, steps back to the second
            // 2 and ends on the first 2.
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
    // An event at the position, or a first event that starts after it, needs no comparison of
    // distances.
    if (!earlier || !(earlier->getStart() < position))
        return earlier;
    MEvent* later = current();
    if (later && position - earlier->getStart() > later->getStart() - position)
        return later;
    return earlier;
}

} // namespace vorn
