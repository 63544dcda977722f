// MTrackAction and its actions: the walk over the tracks and the operation per track.
#include "engine/mtrackactions.h"

#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/meditmethods.h"
#include "engine/mroot.h"
#include "engine/mtrackevent.h"

namespace vorn {

// Walks the tracks below a node and has the edit methods of each accepted one add their changes to
// the shared preparer. runOver clears the result and starts the traversal, which calls visit per
// event; visit sorts out folders, locked and rejected tracks, then hands run a context made for
// the track. The return codes of visit steer the walk, and the last answer of run is the result.
MTrackAction::MTrackAction(MCommandPreparer& preparer, double start, double length, bool checkOnly, bool mode)
    : preparer_(preparer), start_(start), length_(length), checkOnly_(checkOnly), mode_(mode)
{
}

int32_t MTrackAction::visit(MEvent* event, const MContext* ctx)
{
    if (!event->isTrack())
        return kNoDescend;
    auto* track = static_cast<MTrackEvent*>(event);
    if (track->isFolder())
        return kGoOn;
    if (track->isLocked())
        return kNoDescend;
    if (filter_ && !filter_->accept(track))
        return kGoOn;
    // The track's context is built on the visiting one, so without it there is nothing to run in.
    if (!ctx)
        return kStop;
    MContext trackContext(*ctx, track);
    result_ = run(trackContext);
    // With checkOnly_ true, the first true answer stops the walk and stays as the result. With it
    // false, true goes on to the next track and false stops.
    return result_ == checkOnly_ ? kStop : kNoDescend;
}

bool MTrackAction::runOver(MRoot* root)
{
    if (!root)
        return false;
    MContext context(root);
    return runOver(root->getListNode(), context);
}

bool MTrackAction::runOver(MDataNode* node, const MContext& context)
{
    // An action can be run again: a walk that reaches no track must not answer with the previous
    // result.
    result_ = false;
    traverse(node, &context, *this);
    return result_;
}

bool MCountingInTicksFilter::accept(MEvent* event) const
{
    const MListNode* node = event->getListNode();
    const bool ticks = event == tempo_ || event == signature_ || !node || node->getDomain().isMusical();
    // With inTicks_ false, a track counting in seconds gives false == false and is accepted, while
    // the tempo track gives true and is rejected.
    return ticks == inTicks_;
}

bool MCountingInBarsFilter::accept(MEvent* event) const
{
    const MListNode* node = event->getListNode();
    return node && node->getDomain().getKind() == kTimeBars;
}

bool MInsertTimeAction::run(const MContext& trackContext)
{
    // The range is given by its two ends: start 10 and length 4 become 10 to 14 seconds, converted
    // in this track's context.
    MRangeTriple range = MRangeTriple::fromSeconds(&trackContext, start_, start_ + length_);
    range.barLength = bars_;
    return trackContext.getContainer()->getEditMethods().insertTime(preparer_, trackContext, range, checkOnly_, mode_,
                                                                    nullptr);
}

bool MDeleteTimeAction::run(const MContext& trackContext)
{
    return trackContext.getContainer()->getEditMethods().deleteTime(preparer_, trackContext, start_, length_,
                                                                    checkOnly_, mode_, nullptr);
}

bool MDeleteRangeAction::run(const MContext& trackContext)
{
    return trackContext.getContainer()->getEditMethods().deleteRange(preparer_, trackContext, start_, length_,
                                                                     checkOnly_, nullptr, mode_);
}

bool MSplitRangeAction::run(const MContext& trackContext)
{
    return trackContext.getContainer()->getEditMethods().splitRange(preparer_, trackContext, start_, length_,
                                                                    checkOnly_, mode_, nullptr);
}

// run reads neither start nor length, so both are mere fillers. checkOnly is false and run answers
// true, so no track ends the walk early.
MSwitchDomainAction::MSwitchDomainAction(MCommandPreparer& preparer, const TTimeDomain& domain)
    : MTrackAction(preparer, 0.0, -1.0, false, false), domain_(domain)
{
}

bool MSwitchDomainAction::run(const MContext& trackContext)
{
    MEvent* track = trackContext.getContainer();
    track->switchDomain(trackContext, preparer_.getMacroCommand(), domain_, &track->getEditMethods());
    return true;
}

} // namespace vorn
