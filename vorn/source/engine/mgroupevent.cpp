// MGroupEvent: collecting tracks and giving them the group's length.
#include "engine/mgroupevent.h"

#include "base/classfactory.h"
#include "engine/maccessor.h"
#include "engine/mtracklist.h"
#include "engine/mtrackevent.h"

namespace vorn {

namespace {

FUnknown* createGroupEvent() { return new MGroupEvent; }

void collectNode(const MEvent* holder, std::vector<MTrackEvent*>& out, bool recursive)
{
    MAccessor* accessor = holder->newAccessor(MAccessor::kRead);
    if (!accessor)
        return;
    while (MEvent* event = accessor->next()) {
        if (!event->isTrack())
            break;
        auto* track = static_cast<MTrackEvent*>(event);
        out.push_back(track);
        if (recursive)
            collectNode(track, out, true);
    }
    accessor->release();
}

} // namespace

MetaClass MGroupEvent::metaClass("MGroupEvent", &createGroupEvent, nullptr, &MPartEvent::metaClass);

MGroupEvent::MGroupEvent(const ConstString& name)
{
    IPtr<MTrackList> list = IPtr<MTrackList>::adopt(new MTrackList(name));
    setListNode(list.get());
}

void MGroupEvent::collectTracks(std::vector<MTrackEvent*>& out, bool recursive) const
{
    collectNode(this, out, recursive);
}

void MGroupEvent::setLength(double length)
{
    MPartEvent::setLength(length);
    std::vector<MTrackEvent*> tracks;
    collectTracks(tracks, true);
    for (MTrackEvent* track : tracks)
        track->setLength(length);
}

} // namespace vorn
