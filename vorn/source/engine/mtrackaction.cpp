// The walk of a time operation over the tracks below a node.
#include "engine/mtrackaction.h"

#include "audio/edit/meventfilter.h"
#include "engine/mcontext.h"
#include "engine/mtrackevent.h"

namespace vorn {

int32_t MTrackAction::visit(MEvent* event, const MContext* ctx)
{
    if (!event->isTrack())
        return kSkipNode;
    auto* track = static_cast<MTrackEvent*>(event);
    if (track->isFolder())
        return kGoOn;
    if (track->isLocked())
        return kNoDescend;
    if (filter_ && !filter_->accept(event))
        return kGoOn;
    const MContext trackContext = ctx ? MContext(*ctx, track) : MContext(track);
    done_ = act(trackContext);
    return done_ == testOnly_ ? kStop : kNoDescend;
}

} // namespace vorn
