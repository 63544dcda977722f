// MMarkerTrackEditMethods: the markers a marker track takes and their IDs.
#include "engine/mmarkertrackeditmethods.h"

#include "engine/mcontext.h"
#include "engine/mmarkertrackevent.h"
#include "marker/mmarkerevent.h"

namespace vorn {

// Decides what may enter a marker track and numbers markers on the way in. One shared object
// without state of its own serves all tracks; the track to work on comes from the context of each
// call.
MMarkerTrackEditMethods& MMarkerTrackEditMethods::instance()
{
    static MMarkerTrackEditMethods methods;
    return methods;
}

bool MMarkerTrackEditMethods::acceptsObject(CmObject* object, const MContext*) const
{
    return object && object->isTypeOf("MMarkerEvent", true);
}

bool MMarkerTrackEditMethods::prepareInsert(const MContext& ctx, MEvent* event) const
{
    MEvent* container = ctx.getContainer();
    if (!container || !container->isTypeOf("MMarkerTrackEvent", true) || !event ||
        !event->isTypeOf("MMarkerEvent", true))
        return false;
    auto* marker = static_cast<MMarkerEvent*>(event);
    if (marker->getID() != 0)
        return true;
    auto* track = static_cast<MMarkerTrackEvent*>(static_cast<MTrackEvent*>(container));
    // Markers with and without length draw from separate number series. Only ID 0 gets here, as
    // any other ID is kept as it is.
    marker->setID(marker->hasNoLength() ? track->nextMarkerID() : track->nextCycleMarkerID());
    return true;
}

} // namespace vorn
