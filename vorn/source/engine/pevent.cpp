// PEvent and PEventQueue.
#include "engine/pevent.h"

#include "base/classfactory.h"
#include "engine/iprojectobject.h"

#include <algorithm>

namespace vorn {

namespace {
FUnknown* createPlaybackEvent() { return new PEvent; }
} // namespace

MetaClass PEvent::metaClass("PEvent", &createPlaybackEvent, nullptr, &CmIDLink::metaClass);
MetaClass PEventQueue::metaClass("PEventQueue", nullptr, nullptr, &CmIDLinkedList::metaClass);

const FUID& IPlaybackObject::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x88AB30A8, 0x31784413, 0x8EA2586B, 0xF7AA320B));
    return id;
}

tresult PEvent::queryInterface(const uint8_t* iid, void** obj)
{
    if (IPlaybackObject::iid().equals(iid)) {
        // The face forwards addRef and release to the event, so this reference can be given back
        // through either pointer.
        addRef();
        *obj = &face_;
        return kResultOk;
    }
    return CmIDLink::queryInterface(iid, obj);
}

IProjectObject* PEvent::Face::getProjectObject()
{
    FUnknown* owner = event_.getOwner();
    if (!owner)
        return nullptr;
    void* answered = nullptr;
    if (owner->queryInterface(IProjectObject::iid().data(), &answered) != kResultOk || !answered)
        return nullptr;
    // The owner outlives its playback events: the face is answered without the query's reference.
    auto* object = static_cast<IProjectObject*>(answered);
    object->release();
    return object;
}

IPlaybackObject* PEvent::Face::getNext()
{
    // A queue links playback events only.
    auto* next = static_cast<PEvent*>(event_.CmIDLink::getNext());
    return next ? &next->face_ : nullptr;
}

PEvent::PEvent(const PEvent& other)
    : CmIDLink(other), groupKey_(other.groupKey_), owner_(other.owner_), sequence_(other.sequence_),
      flags_(other.flags_), time_(other.time_), length_(other.length_), offset_(other.offset_)
{
    std::copy(other.payload_, other.payload_ + 4, payload_);
    // data_ is still null here, so this only takes the copy's own reference. face_ is left to its
    // initializer, which binds it to the new event and not to the other one.
    setData(other.data_);
}

PEvent::~PEvent()
{
    setData(nullptr);
}

void PEvent::setData(CmObject* data)
{
    if (data == data_)
        return;
    // The new data gains its reference before the old data loses one, in case the old data holds
    // the last reference to the new.
    if (data)
        data->addRef();
    if (data_)
        data_->release();
    data_ = data;
}

void PEvent::setEnd(double end)
{
    setLength(std::max(0.0, end - getTime()));
}

// The end stays put: time 10, length 4 and offset 1 trimmed by 3 become 13, 1 and 4. Length has no
// floor here, so a d beyond it leaves a negative length that callers must test for.
void PEvent::trimStart(double d)
{
    setTime(getTime() + d);
    setLength(getLength() - d);
    setOffset(getOffset() + d);
}

void PEvent::trimEnd(double d)
{
    setLength(std::max(0.0, getLength() - d));
}

PEventQueue::PEventQueue()
{
    setOwnership(kAddsReference);
}

bool PEventQueue::insertSorted(PEvent* event)
{
    if (!event)
        return false;
    double time = event->getTime();
    // With 1, 2, 2, 5 queued, a new 2 passes only the 5 and lands behind the second 2, so equal
    // times keep their order of insertion.
    for (auto* e = static_cast<PEvent*>(getTail()); e; e = static_cast<PEvent*>(e->getPrevious()))
        if (e->getTime() <= time)
            return insertAfter(e, event);
    return prepend(event);
}

bool PEventQueue::insertSortedAhead(PEvent* event, bool (*goesAfter)(const PEvent& queued))
{
    if (!event)
        return false;
    const double time = event->getTime();
    auto* e = static_cast<PEvent*>(getTail());
    while (e && e->getTime() > time)
        e = static_cast<PEvent*>(e->getPrevious());
    // The event goes right after place: the last of its time, or the one before the first of
    // its time that is to follow it.
    PEvent* place = e;
    // The walk goes on after a match, so the earliest match decides. If only the middle one of
    // three events at time 2 matches, place becomes the first of them. A match at the head leaves
    // place null, hence the prepend.
    for (; e && e->getTime() == time; e = static_cast<PEvent*>(e->getPrevious()))
        if (goesAfter(*e))
            place = static_cast<PEvent*>(e->getPrevious());
    return place ? insertAfter(place, event) : prepend(event);
}

} // namespace vorn
