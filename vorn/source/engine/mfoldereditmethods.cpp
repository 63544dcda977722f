// The folder's edit methods: deleting, muting and sizing a block of the folder's row act on the
// events of the tracks inside the folder.
#include "engine/mfoldereditmethods.h"

#include "engine/maccessor.h"
#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/mfolderdatatrack.h"
#include "engine/mfoldertrack.h"
#include "engine/mpostcommands.h"
#include "engine/mtrackactions.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vorn {

namespace {

// Absolute tolerance, in seconds, for deciding that an event's edge lies on the block's border.
// The comparison in near is strict: against a border at 8.0, an edge at 7.99995 matches and one at
// 7.9998 does not.
constexpr double kTolerance = 0.0001;

bool near(double a, double b) { return std::fabs(a - b) < kTolerance; }

// The context of a container's content, mapped through every container above it.
MContext contextOfContainer(MEvent* container)
{
    // Collects the container and its owners from the inside out, so the outermost one ends up last
    // and the context can be built from the back. The container must not be null, since
    // chain.back() needs at least one entry; groupByTrack checks this before calling.
    std::vector<MEvent*> chain;
    for (MEvent* e = container; e;) {
        chain.push_back(e);
        MDataNode* parent = e->getParentNode();
        MEvent* owner = parent ? parent->getOwner(0) : nullptr;
        // An owner that is the event itself ends the walk; without this test the loop would never
        // finish.
        e = owner != e ? owner : nullptr;
    }
    MContext context(chain.back());
    // The last entry already made the first context, so the loop begins one below it and ends at
    // the container itself. For a track T in folder F in folder G the nesting is G, then F, then
    // T; a chain of one entry skips the loop.
    for (size_t i = chain.size() - 1; i-- > 0;)
        context = MContext(context, chain[i]);
    return context;
}

// The folder context a time operation acts under: a data track's folder context, else the
// context itself; null unless its container is a folder track.
const MContext* folderContextOf(const MContext& context)
{
    // The result points either into the data track or at the caller's own context, so it is valid
    // only as long as that object is.
    const MContext* resolved = &MFolderEditMethods::throughDataTrack(context);
    MEvent* folder = resolved->getContainer();
    return folder && folder->isA("MFolderTrack") ? resolved : nullptr;
}

// Whether a range edit reaches the tracks inside: always while the folder is collapsed; while
// expanded the tracks inside are edited by themselves, so only when the folder is the only track
// of the operation or when only checking.
bool passesRangeEditDown(const MCommandPreparer& preparer, const MContext& folderContext, bool checkOnly)
{
    // The cast relies on the caller having taken the context from folderContextOf, which lets only
    // folder tracks through. With an expanded folder and two other tracks in the operation,
    // countContexts() is 3 and the edit is not passed down unless it is only a check.
    auto* folder = static_cast<MFolderTrack*>(folderContext.getContainer());
    return !folder->isExpanded() || preparer.countContexts() == 1 || checkOnly;
}

// The events of one track of a block, with the context of that track.
struct Group
{
    // Track and events are plain pointers without a reference of their own, so a group is meant to
    // live no longer than the candidate list it was made from.
    MEvent* track;
    MContext context;
    std::vector<MEvent*> events;
};

// The candidates grouped by their track in order of first appearance; locked tracks left out.
std::vector<Group> groupByTrack(const std::vector<MFolderRange::Candidate>& candidates)
{
    std::vector<Group> groups;
    for (const MFolderRange::Candidate& candidate : candidates) {
        // The null test on the container is also the precondition of contextOfContainer below.
        if (!candidate.event || !candidate.container || candidate.container->isLocked())
            continue;
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const Group& g) { return g.track == candidate.container; });
        if (it == groups.end()) {
            // The context is worked out once per track, not once per event. Candidates a1, b1, a2
            // from tracks A and B give the groups A {a1, a2} and B {b1}. The iterator is taken
            // again afterwards because push_back may move the vector's storage.
            groups.push_back({candidate.container, contextOfContainer(candidate.container), {}});
            it = groups.end() - 1;
        }
        it->events.push_back(candidate.event.get());
    }
    return groups;
}

// The groups of a block's stored candidates; empty for other events and tracks.
std::vector<Group> groupsOfBlock(const MContext& context, MEvent* event)
{
    // Uses the list stored with the block, which is collected only if none is there yet. Deleting
    // and muting work from this list, while setBorder collects its own.
    MFolderRange* range = getFolderCandidates(context.getContainer(), event);
    return range ? groupByTrack(range->getCandidates()) : std::vector<Group>{};
}

bool isBlock(const MEvent* event) { return event && event->isTypeOf("MFolderDataEvent", true); }

} // namespace

// Returns a reference and makes no copy: for a data track it refers to the context kept in that
// track, otherwise to the argument, so a temporary must not be passed in if the result is kept.
const MContext& MFolderEditMethods::throughDataTrack(const MContext& context)
{
    MEvent* holder = context.getContainer();
    return holder && holder->isTypeOf("MFolderDataTrack", true)
               ? static_cast<MFolderDataTrack*>(holder)->getFolderContext()
               : context;
}

MFolderEditMethods& MFolderEditMethods::forFolderTracks()
{
    // A separate object from the one in forDataTracks, though both have the same class and no
    // state. What an operation does depends on the container of the context it is given, not on
    // which instance is called.
    static MFolderEditMethods methods;
    return methods;
}

MFolderEditMethods& MFolderEditMethods::forDataTracks()
{
    static MFolderEditMethods methods;
    return methods;
}

bool MFolderEditMethods::ownsEvent(const MEvent* event) const { return event && event->isA("MFolderDataEvent"); }

bool MFolderEditMethods::isContentEdit(const MEvent* event) const { return event && event->isA("MFolderDataEvent"); }

// True means that the event was a block and the request was dealt with, even when the block stands
// for nothing or the preparer refused some removals. The block itself is not removed here, only
// the events behind it.
bool MFolderEditMethods::deleteEvent(MCommandPreparer& preparer, const MContext& context, MEvent* event) const
{
    if (!isBlock(event))
        return false;
    for (const Group& group : groupsOfBlock(context, event))
        for (MEvent* e : group.events)
            if (preparer.removeEvent(e, group.context, false, false))
                e->setSelected(false);
    return true;
}

bool MFolderEditMethods::setMute(MCommandPreparer& preparer, const MContext& context, MEvent* event, bool mute) const
{
    if (!isBlock(event))
        return false;
    // Each track's own edit methods do the muting, so a track type with special mute handling
    // keeps it.
    for (const Group& group : groupsOfBlock(context, event))
        for (MEvent* e : group.events)
            group.track->getEditMethods().setMute(preparer, group.context, e, mute);
    MEvent* holder = context.getContainer();
    if (MListNode* node = holder ? holder->getListNode() : nullptr) {
        // The flags go onto the node before changed() is called, so that they are already there
        // when the change is announced.
        node->addDirtyFlags(MFolderDataTrack::kMuteChangeFlags);
        node->changed(kMsgChanged);
    }
    return true;
}

// Works in three passes: pick the events that take part, tighten the border to what their limits
// allow, then size or remove them. The second pass has to cover every track before the third
// begins, because all the events must follow the same final border.
bool MFolderEditMethods::setBorder(int32_t flags, MEvent* event, const MContext& context, MCommandPreparer& preparer,
                                   double position) const
{
    MEvent* holder = context.getContainer();
    if (!holder || !holder->isTypeOf("MFolderDataTrack", true) || !isBlock(event))
        return false;
    // Collected anew instead of read from the block's stored candidates, so the choice rests on
    // the events now inside the span. The list stays alive to the end of the method, as the groups
    // point at its events.
    std::vector<MFolderRange::Candidate> fresh;
    static_cast<MFolderDataTrack*>(holder)->collectEvents(*event, fresh);
    // The block's own start (d) and end (f) before the move; b is the wanted border and may be
    // pulled back by the limits.
    const double d = context.getAbsoluteStart(event);
    const double f = context.getAbsoluteEnd(event);
    const bool endEdge = (flags & kBorderEnd) != 0;
    const bool limited = (flags & kNoLimits) == 0;
    double b = position;
    // Decided once from the requested position and not revised when b changes later. Under
    // kNoLimits it is false even for an inward move, so then only events lying on the old border
    // take part, each shifted by the same distance.
    const bool shrink = limited && (endEdge ? b < f : b > d);

    std::vector<Group> groups = groupByTrack(fresh);
    for (Group& group : groups) {
        std::vector<MEvent*> selected;
        for (MEvent* e : group.events) {
            if (e->hasFlag(MEvent::kSizeLocked) || e->isPointEvent())
                continue;
            if (!(flags & kIncludeLocked) && e->hasFlag(MEvent::kPositionLocked))
                continue;
            const double start = group.context.getAbsoluteStart(e);
            const double end = group.context.getAbsoluteEnd(e);
            // For a block from 2 to 10 whose end goes to 7, events ending at 8 and at 10 are taken
            // and one ending at 6 is left alone. If the end goes to 12 instead, only those ending
            // at 10 within the tolerance are taken.
            const bool atEdge = endEdge ? (near(end, f) || (shrink && end > b)) : (near(start, d) || (shrink && start < b));
            if (atEdge)
                selected.push_back(e);
        }
        group.events = selected;
    }
    // When shrinking, each event gets the border itself. Otherwise it keeps its small offset from
    // the old border: with the block's end moving from 10 to 12, an event ending at 9.99995 goes
    // to 11.99995. The edge is a parameter because b changes during the limit pass.
    auto targetOf = [&](const Group& group, MEvent* e, double edge) {
        if (shrink)
            return edge;
        return endEdge ? edge - f + group.context.getAbsoluteEnd(e) : edge - d + group.context.getAbsoluteStart(e);
    };
    // The size limits' mode 2 lets position-locked events take part.
    const int32_t limitMode = (flags & kIncludeLocked) ? 2 : 0;
    // The folder's flags for limits, locks and overlaps are not handed on, since this method
    // applies them itself; the tracks' methods learn only that they size, and at which end.
    const int32_t ownFlags = kBorderSize | (endEdge ? kBorderEnd : 0);
    if (limited) {
        for (const Group& group : groups)
            for (MEvent* e : group.events) {
                double startLow = 0, startHigh = 0, endLow = 0, endHigh = 0;
                e->getSizeLimits(group.context, limitMode, startLow, startHigh, endLow, endHigh);
                const double target = targetOf(group, e, b);
                // Turns the event's limit back into a position of the block's border. With f at
                // 10, b at 12 and an event ending at 10 that may reach 11 at most, b becomes 11,
                // and later events are measured against that. Events whose target falls short of
                // endLow do not hold the border back, because the next pass removes them.
                if (endEdge && target >= endLow)
                    b = std::min(b, std::min(target, endHigh) - group.context.getAbsoluteEnd(e) + f);
                else if (!endEdge && target <= startHigh)
                    b = std::max(b, std::max(target, startLow) - group.context.getAbsoluteStart(e) + d);
            }
    }
    for (const Group& group : groups) {
        // Starts as null for each track, so a track gets at most one overlap command, shared by
        // its events.
        MRemoveOverlapsPostCommand* overlaps = nullptr;
        const MEditMethods& own = group.track->getEditMethods();
        for (MEvent* e : group.events) {
            const double target = targetOf(group, e, b);
            if (!limited) {
                own.setBorder(ownFlags, e, group.context, preparer, target);
            } else {
                double startLow = 0, startHigh = 0, endLow = 0, endHigh = 0;
                e->getSizeLimits(group.context, limitMode, startLow, startHigh, endLow, endHigh);
                // The event would become shorter than its limits permit, so it is removed;
                // otherwise the target is held within the limits and sized by the track's own
                // methods.
                if (endEdge ? target < endLow : target > startHigh)
                    preparer.removeEvent(e, group.context, false, false);
                else
                    own.setBorder(ownFlags, e, group.context, preparer,
                                  endEdge ? std::min(target, endHigh)
                                          : (target < startLow ? startLow : std::min(target, startHigh)));
            }
            if (e->vetoesExternalEdit() || !own.deleteOverlapsEnabled() || (flags & kKeepOverlaps))
                continue;
            // The first placed event creates the command and later ones join it. The pointer is
            // therefore still used after the command has been given to the preparer.
            if (overlaps) {
                overlaps->addPlacedEvent(e);
                continue;
            }
            overlaps = new MRemoveOverlapsPostCommand(group.context, e);
            if (!endEdge)
                overlaps->setCommandFlag(MRemoveOverlapsPostCommand::kLastPlacedWins, true);
            preparer.addPostCommand(overlaps);
        }
    }
    return true;
}

bool MFolderEditMethods::glue(MCommandPreparer& preparer, const std::vector<MEvent*>& selection,
                              const MContext* ctx, bool resetVertical) const
{
    if (!ctx)
        return false;
    const MContext& context = *ctx;
    std::vector<MFolderRange::Candidate> gathered;
    // Candidates of all selected blocks are gathered before grouping, so events of one track that
    // lie under two different blocks reach that track in a single glue call.
    for (MEvent* event : selection) {
        if (!isBlock(event))
            continue;
        MFolderRange* range = getFolderCandidates(context.getContainer(), event);
        if (!range)
            continue;
        for (const MFolderRange::Candidate& candidate : range->getCandidates())
            if (candidate.event && !candidate.event->hasFlag(MEvent::kOthersLocked))
                gathered.push_back(candidate);
    }
    for (Group& group : groupByTrack(gathered)) {
        // Blocks may be selected in any order, so the gathered events need not be in time order.
        // The stable sort keeps events with equal starts in the order they were gathered.
        std::stable_sort(group.events.begin(), group.events.end(), [&](MEvent* a, MEvent* b) {
            return group.context.getAbsoluteStart(a) < group.context.getAbsoluteStart(b);
        });
        group.track->getEditMethods().glue(preparer, group.events, &group.context, resetVertical);
    }
    return true;
}

bool MFolderEditMethods::insertTime(MCommandPreparer& preparer, const MContext& context, const MRangeTriple& range,
                                    bool checkOnly, bool localLength, MAccessor*) const
{
    const MContext* folderContext = folderContextOf(context);
    // Unlike the other time operations this refuses an expanded folder even when only checking or
    // when the folder is the only track, so passesRangeEditDown is not used.
    if (!folderContext || static_cast<MFolderTrack*>(folderContext->getContainer())->isExpanded())
        return false;
    // The action takes a start and a length, so a range from 4 to 6 seconds is passed as 4 and 2.
    MInsertTimeAction action(preparer, range.seconds.start, range.seconds.end - range.seconds.start, checkOnly,
                             localLength);
    if (range.barLength)
        action.setBars(*range.barLength);
    return action.runOver(folderContext->getContainer()->getListNode(), *folderContext);
}

bool MFolderEditMethods::deleteTime(MCommandPreparer& preparer, const MContext& context, double start, double length,
                                    bool checkOnly, bool localLength, MAccessor*) const
{
    const MContext* folderContext = folderContextOf(context);
    if (!folderContext || !passesRangeEditDown(preparer, *folderContext, checkOnly))
        return false;
    MDeleteTimeAction action(preparer, start, length, checkOnly, localLength);
    // Runs over the folder track's list node under the folder's context, even when the call came
    // with the context of the data track, whose own node holds blocks and not tracks.
    return action.runOver(folderContext->getContainer()->getListNode(), *folderContext);
}

bool MFolderEditMethods::deleteRange(MCommandPreparer& preparer, const MContext& context, double start, double length,
                                     bool checkOnly, MAccessor*, bool positionLockOnly) const
{
    const MContext* folderContext = folderContextOf(context);
    if (!folderContext || !passesRangeEditDown(preparer, *folderContext, checkOnly))
        return false;
    MDeleteRangeAction action(preparer, start, length, checkOnly, positionLockOnly);
    return action.runOver(folderContext->getContainer()->getListNode(), *folderContext);
}

bool MFolderEditMethods::copyEvents(MRoot*, const std::vector<MEvent*>&, std::vector<MEvent*>&, int32_t, bool) const
{
    return false;
}

bool MFolderEditMethods::cropRange(MCommandPreparer&, const MContext&, double, double, bool, MAccessor*) const
{
    return false;
}

bool MFolderEditMethods::trimAt(MCommandPreparer&, bool, MEvent*, const MContext&, double, bool) const
{
    return false;
}

bool MFolderEditMethods::splitRange(MCommandPreparer& preparer, const MContext& context, double start, double length,
                                    bool checkOnly, bool selectedOnly, MAccessor*) const
{
    MEvent* holder = context.getContainer();
    // Needed besides folderContextOf, which would also accept the context of the folder track
    // itself.
    if (!holder || !holder->isTypeOf("MFolderDataTrack", true))
        return false;
    const MContext* folderContext = folderContextOf(context);
    if (!folderContext || !passesRangeEditDown(preparer, *folderContext, checkOnly))
        return false;
    MSplitRangeAction action(preparer, start, length, checkOnly, selectedOnly);
    return action.runOver(folderContext->getContainer()->getListNode(), *folderContext);
}

bool MFolderEditMethods::isSelectedInTrack(const MTrackEvent* track, const MEvent* event) const
{
    if (!track || !event || !track->isA("MFolderTrack"))
        return false;
    MTrackEvent* data = static_cast<const MFolderTrack*>(track)->getDataTrack();
    // Without a data track the accessor stays null and the answer is false. adopt takes over the
    // reference that newAccessor returns.
    IPtr<MAccessor> accessor = IPtr<MAccessor>::adopt(data ? data->newAccessor(MAccessor::kRead) : nullptr);
    if (!accessor)
        return false;
    // Walks the blocks in the accessor's order and answers from the first one holding the event,
    // so later blocks are not consulted. Asking may make a block collect and store its candidates.
    // An event under no block counts as not selected.
    while (MEvent* block = accessor->next()) {
        MFolderRange* range = getFolderCandidates(data, block);
        if (!range)
            continue;
        for (const MFolderRange::Candidate& candidate : range->getCandidates())
            if (candidate.event.get() == event)
                return block->isSelected();
    }
    return false;
}

} // namespace vorn
