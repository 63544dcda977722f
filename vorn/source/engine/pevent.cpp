// PEvent and PEventQueue.
#include "engine/pevent.h"

#include "base/classfactory.h"

#include <algorithm>

namespace vorn {

namespace {
FUnknown* createPlaybackEvent() { return new PEvent; }
} // namespace

MetaClass PEvent::metaClass("PEvent", &createPlaybackEvent, nullptr, &CmIDLink::metaClass);
MetaClass PEventQueue::metaClass("PEventQueue", nullptr, nullptr, &CmIDLinkedList::metaClass);

PEvent::PEvent(const PEvent& other)
    : CmIDLink(other), groupKey_(other.groupKey_), owner_(other.owner_), sequence_(other.sequence_),
      flags_(other.flags_), time_(other.time_), length_(other.length_), offset_(other.offset_)
{
    std::copy(other.payload_, other.payload_ + 4, payload_);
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
    for (auto* e = static_cast<PEvent*>(getTail()); e; e = static_cast<PEvent*>(e->getPrevious()))
        if (e->getTime() <= time)
            return insertAfter(e, event);
    return prepend(event);
}

} // namespace vorn
