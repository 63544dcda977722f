// MAutomationTrackEditMethods: time insertion and deletion, range deletion, copy and paste of a
// lane's points.
#include "automation/mautomationeditmethods.h"

#include "automation/mautomationnode.h"
#include "automation/mparamevent.h"
#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/minsertcommand.h"
#include "engine/mmoveinsidecommand.h"
#include "engine/mroot.h"
#include "engine/mtransfertrack.h"

#include <algorithm>
#include <vector>

namespace vorn {

namespace {

// The event as a point; null for another event a damaged file put into the list, which the
// operations pass over.
MParamEvent* asPoint(MEvent* event)
{
    return event && event->isTypeOf("MParamEvent", true) ? static_cast<MParamEvent*>(event) : nullptr;
}

// The event after this one in its list, null after the last. The operations walk a list by its
// links: fetching by index walks from the head each time.
MEvent* following(const MEvent* event) { return static_cast<MEvent*>(event->getNext()); }

// The lane's value at the position between the two points by its curve mode: the earlier value
// in the stepped modes, else the line through both.
double curveValueBetween(int32_t mode, MParamEvent& a, MParamEvent& b, double position)
{
    // In the line modes the value comes from the straight line through both points: with 0.2 at 2
    // and 0.6 at 4, position 3 gives a slope of 0.2 and an intercept of -0.2, so 0.4.
    const double s = a.getStart();
    const double t = b.getStart();
    // Two points at one position are a jump without a slope; returning the earlier value here also
    // avoids the division by zero below.
    if (MAutomationTrackEvent::isSteppedMode(mode) || t == s)
        return a.getValue();
    const double slope = (double(b.getValue()) - a.getValue()) / (t - s);
    return slope * position + (a.getValue() - slope * s);
}

// Queues the move and leaves the point where it is, so a loop that calls this still reads the old
// start of every point it has yet to visit. The position is in the list's own units.
void movePoint(MCommandPreparer& preparer, MListNode* list, MEvent* point, double position)
{
    preparer.addCommand(new MMoveInsideCommand(point, list, position, 0, -1));
}

} // namespace

// The position is in the list's units and the value is narrowed to float, the form a point stores.
// The point gets the list's root here, before the command that puts it into the list is queued.
void MAutomationTrackEditMethods::insertPoint(MCommandPreparer& preparer, MListNode* list, double position,
                                              double value, bool curveEnd)
{
    auto* point = new MParamEvent(position, float(value), curveEnd);
    point->setRoot(list->getRoot());
    preparer.addCommand(new MInsertCommand(point, list));
}

// Takes any event and not just a point, because the unlimited range deletion passes the list's
// events without sorting them out. Nothing leaves the list yet: a walk over it may go on from the
// event just queued.
bool MAutomationTrackEditMethods::removePoint(MCommandPreparer& preparer, MListNode* list, MEvent* point,
                                              bool positionLockOnly)
{
    if (!point->canDelete() || (positionLockOnly && point->hasFlag(MEvent::kPositionLocked)))
        return false;
    preparer.addCommand(new MRemoveCommand(point, list));
    return true;
}

MAutomationTrackEditMethods& MAutomationTrackEditMethods::instance()
{
    // Built at the first call and then shared. The operations keep their working state in locals,
    // so one object can serve every lane.
    static MAutomationTrackEditMethods methods;
    return methods;
}

// Only a list in ticks gets the wide tolerance; one counting in bars gets the linear one like a
// list in seconds. Positions 10.0 and 10.004 are one place in ticks (0.004 is below 0.005) but two
// places in seconds.
double MAutomationTrackEditMethods::automationTimeTolerance(const MListNode* list)
{
    return list && list->getDomain().getKind() == kTimeTicks ? kMusicalTolerance : kLinearTolerance;
}

// The type test has to come before the cast at the end. Callers turn the null into their own
// answer of false, so a locked lane is refused before any command is queued.
MAutomationTrackEvent* MAutomationTrackEditMethods::editableLane(const MContext& ctx)
{
    MEvent* container = ctx.getContainer();
    if (!container || !container->isTypeOf("MAutomationTrackEvent", true) || container->isLocked() ||
        !container->isEditable())
        return nullptr;
    return static_cast<MAutomationTrackEvent*>(container);
}

// The position is in seconds even for a lane in ticks or bars, which is why callers pass the
// range's absolute time here and use the local position only to place points. With false the value
// may be unset and must not be used.
bool MAutomationTrackEditMethods::valueAt(const MAutomationTrackEvent& lane, double seconds, float& value)
{
    const MListNode* list = lane.getListNode();
    return list && list->countEvents() > 0 && lane.getValueAt(seconds, value);
}

// Tests the given events for emptiness instead of the list, since queued commands can leave the
// lane with other points than the list holds now.
bool MAutomationTrackEditMethods::valueAt(const MAutomationTrackEvent& lane,
                                          const std::vector<MCommandPreparer::QueuedEvent>& events, double seconds,
                                          float& value)
{
    return !events.empty() && lane.getValueAt(seconds, value, events);
}

// Works on the points as listed and adds the ones that keep the curve flat; the local length
// switch and the iterator have no effect here.
bool MAutomationTrackEditMethods::insertTime(MCommandPreparer& preparer, const MContext& ctx, const MRangeTriple& range,
                                             bool checkOnly, bool, MAccessor*) const
{
    return shiftForInsertedTime(preparer, ctx, range, checkOnly, true, false);
}

// Each movable point at or after the range start is queued to move by the range's length in lane
// units. For a range from 4 to 6 with points at 2, 4 and 5, the first stays, the others go to 6
// and 7, and with keepFlat in a line mode a copy of the second stays at 4.
bool MAutomationTrackEditMethods::shiftForInsertedTime(MCommandPreparer& preparer, const MContext& ctx,
                                                       const MRangeTriple& range, bool checkOnly, bool keepFlat,
                                                       bool queued) const
{
    const double s = range.seconds.start;
    // An empty or reversed range leaves the lane null, so it ends in the same refusal as a lane
    // that may not be edited.
    MAutomationTrackEvent* lane = range.seconds.end > s ? editableLane(ctx) : nullptr;
    MListNode* list = lane ? lane->getListNode() : nullptr;
    if (!list)
        return false;
    const double tolerance = automationTimeTolerance(list);
    const double d = ctx.absoluteToLocalPosition(s);
    // Bars inserted in a signature of their own count as themselves, not by the map in force.
    const bool bars = ctx.getDomain().getKind() == kTimeBars;
    const double e = bars && range.barLength ? d + *range.barLength : ctx.absoluteToLocalPosition(range.seconds.end);
    // The starts are fixed in this list before the loop queues its moves, so no point is shifted
    // twice.
    const std::vector<MCommandPreparer::QueuedEvent> events =
        queued ? preparer.queuedStarts(list) : MCommandPreparer::listedStarts(list);
    MParamEvent* startPoint = nullptr;
    bool moved = false;
    for (const MCommandPreparer::QueuedEvent& queuedPoint : events) {
        MParamEvent* point = asPoint(queuedPoint.event);
        // A point that may not be deleted keeps its place, and it is not taken as the start point
        // either.
        if (!point || !point->canDelete())
            continue;
        const double m = queuedPoint.start;
        const bool atStart = coincide(m, d, tolerance);
        // Of the points of a jump at the position, the first is the one whose copy stays: the
        // curve before the position runs into it, the inserted time holds its value and the
        // jump moves on with the curve after it.
        if (atStart && !startPoint)
            startPoint = point;
        // The second test catches a point lying a rounding error before the start, which the plain
        // comparison would leave behind.
        if (d < m || atStart) {
            if (checkOnly)
                return true;
            // Adds the length to the point's own position instead of snapping to the range end, so
            // distances between the moved points are kept.
            movePoint(preparer, list, point, m + (e - d));
            moved = true;
        }
    }
    // A check-only call that gets here has met no point to move.
    if (checkOnly)
        return false;
    // Without keepFlat, or in kCurveStep, the moves are the whole result and no holding points are
    // added.
    if (!keepFlat || lane->getCurveMode() == MAutomationTrackEvent::kCurveStep)
        return true;
    float value = 0.0f;
    if (startPoint) {
        // The original's move is only queued, so the copy still carries the old position and
        // becomes the left end of the flat stretch.
        auto* copy = new MParamEvent(*startPoint);
        copy->setRoot(list->getRoot());
        preparer.addCommand(new MInsertCommand(copy, list));
    } else if (moved && valueAt(*lane, s, value)) {
        // Inserting 2 at 4 into a line from 0.2 at 2 to 0.6 at 6 moves the last point to 8 and
        // adds 0.4 at both 4 and 6; the curve then rises from 6 to 8 as it did from 4 to 6. If no
        // point moved, there is no later curve to hold off and nothing is added.
        insertPoint(preparer, list, d, value, false);
        insertPoint(preparer, list, e, value, false);
    }
    return true;
}

// One walk sorts the points into before, inside, at the end and after, queues their moves and
// removals, and finds vS and vE, the curve's values at the two borders. The part after the loop
// then adds the points that bring these two values together at the closed gap.
bool MAutomationTrackEditMethods::deleteTime(MCommandPreparer& preparer, const MContext& ctx, double start,
                                             double length, bool checkOnly, bool, MAccessor*) const
{
    MAutomationTrackEvent* lane = length > 0.0 ? editableLane(ctx) : nullptr;
    MListNode* list = lane ? lane->getListNode() : nullptr;
    if (!list)
        return false;
    const int32_t mode = lane->getCurveMode();
    const int32_t count = list->countEvents();
    const double tolerance = automationTimeTolerance(list);
    const double d = ctx.absoluteToLocalPosition(start);
    const double e = ctx.absoluteToLocalPosition(start + length);
    // The gap is measured in lane units from both converted borders, since a length in seconds is
    // no fixed number of ticks when the tempo changes.
    const double shift = e - d;
    MParamEvent* startPoint = nullptr;
    MParamEvent* endPoint = nullptr;
    MParamEvent* firstInside = nullptr;
    MParamEvent* firstAfter = nullptr;
    MParamEvent* lastBeforeStart = nullptr;
    MParamEvent* lastBeforeEnd = nullptr;
    double vS = -1.0;
    double vE = -1.0;
    for (MEvent* event = list->eventAt(0); event; event = following(event)) {
        MParamEvent* point = asPoint(event);
        if (!point || !point->canDelete())
            continue;
        const double m = point->getStart();
        const double v = point->getValue();
        // Points before the start stay. The last of them is remembered for both borders, because
        // with no point inside the range the same line crosses the start and the end.
        if (m < d && !coincide(m, d, tolerance)) {
            lastBeforeStart = point;
            lastBeforeEnd = point;
            continue;
        }
        // A point beyond the range counts too, as it would have to move.
        if (checkOnly)
            return true;
        if (coincide(m, d, tolerance)) {
            startPoint = point;
            vS = vE = v;
        } else if (!firstInside) {
            // This is the first point behind the start, even one beyond the range's end. When it
            // is beyond, the vE set here is only provisional and is computed again for the end
            // border below.
            firstInside = point;
            vS = vE = lastBeforeStart ? curveValueBetween(mode, *lastBeforeStart, *point, d) : v;
        }
        if (coincide(m, e, tolerance)) {
            endPoint = point;
            vE = v;
        }
        if (point == endPoint) {
            // The end point lands just after the gap's start and not on it, so that it stays
            // behind the point holding the value before the gap.
            movePoint(preparer, list, point, d + kGapEndStep);
        } else if (m > e) {
            // Only the first point after the end is needed to read the curve at that border: with
            // 0.2 at 4 and 0.8 at 8, an end at 6 gives a vE of 0.5.
            if (!firstAfter) {
                firstAfter = point;
                vE = lastBeforeEnd ? curveValueBetween(mode, *lastBeforeEnd, *point, e) : v;
            }
            movePoint(preparer, list, point, m - shift);
        } else {
            // The start point stays as the left side of the junction. It still passes through the
            // lines below, since it is the left neighbour for the end value when no point follows
            // inside the range.
            if (point != startPoint)
                removePoint(preparer, list, point);
            vE = v;
            lastBeforeEnd = point;
        }
    }
    // With no point behind the start there is no later curve to join, and a start point, if there
    // is one, simply stays last. A check-only call always leaves here, with false.
    if (checkOnly || !firstInside)
        return !checkOnly;
    if (startPoint) {
        // Deleting 4 to 6 between 0.2 at 4 and 0.8 at 8 moves the last point to 6 and adds 0.5 at
        // 4.001, so the curve jumps to its old value at 6 and goes on from there. An end point,
        // where there is one, has already been moved to that place.
        if (!endPoint && vE > -1.0)
            insertPoint(preparer, list, startPoint->getStart() + kGapEndStep, vE, false);
    } else if (endPoint) {
        // Without an earlier point the curve has nothing to bring up to the junction, and the
        // moved end point begins it.
        if (lastBeforeStart)
            insertPoint(preparer, list, d, vS, false);
    } else if (count > 1 && lastBeforeEnd) {
        // Deleting 4 to 6 from a line with 0.2 at 2 and 0.8 at 8 gives 0.4 and 0.6 at the borders:
        // the new points lie at 3.99 and 4.01, and the last one moves to 6.
        if (valuesDiffer(vS, vE)) {
            // A stepped curve holds its earlier value up to the jump by itself, so only the point
            // behind the junction is needed.
            if (!MAutomationTrackEvent::isSteppedMode(mode))
                insertPoint(preparer, list, d - kJunctionStep, vS, false);
            // When both borders have the same value one point at the junction is enough, and a
            // stepped curve with an earlier point already holds that value without it.
            insertPoint(preparer, list, d + kJunctionStep, vE, false);
        } else if (!MAutomationTrackEvent::isSteppedMode(mode) || !lastBeforeStart) {
            insertPoint(preparer, list, d, vS, false);
        }
    }
    return true;
}

bool MAutomationTrackEditMethods::deleteRange(MCommandPreparer& preparer, const MContext& ctx, double start,
                                              double length, bool checkOnly, MAccessor*, bool positionLockOnly) const
{
    return deleteRangeInMode(preparer, ctx, start, length, checkOnly, kRangeDefault, positionLockOnly);
}

// Points on the borders are grouped apart from those inside, as they decide the values vS and vE
// that the modes join. Both values are read before any removal is performed, so they are those of
// the uncleared curve; -1 stands for no value, which the normalized range cannot contain.
bool MAutomationTrackEditMethods::deleteRangeInMode(MCommandPreparer& preparer, const MContext& ctx, double start,
                                                    double length, bool checkOnly, int32_t mode,
                                                    bool positionLockOnly) const
{
    MAutomationTrackEvent* lane = length > 0.0 ? editableLane(ctx) : nullptr;
    MListNode* list = lane ? lane->getListNode() : nullptr;
    if (!list)
        return false;
    const int32_t count = list->countEvents();
    // This form empties the whole lane, including points before the start, and it goes over the
    // raw events, so entries that are not points are removed as well. It returns before the huge
    // end is converted to a lane position.
    if (mode == kRangeDefault && start + length > kUnlimited) {
        if (checkOnly)
            return count > 0;
        for (MEvent* event = list->eventAt(0); event; event = following(event))
            removePoint(preparer, list, event, positionLockOnly);
        return true;
    }
    const double tolerance = automationTimeTolerance(list);
    double d = ctx.absoluteToLocal(start);
    double e = ctx.absoluteToLocal(start + length);
    std::vector<MParamEvent*> startGroup;
    std::vector<MParamEvent*> endGroup;
    bool removedInside = false;
    bool removedCurveEnd = false;
    for (MEvent* event = list->eventAt(0); event; event = following(event)) {
        MParamEvent* point = asPoint(event);
        if (!point)
            continue;
        const double m = point->getStart();
        // The tolerance tests come first, so a point slightly inside or outside a border belongs
        // to the border. A range shorter than the tolerance puts its points into the start group.
        if (coincide(m, d, tolerance)) {
            startGroup.push_back(point);
        } else if (coincide(m, e, tolerance)) {
            endGroup.push_back(point);
        } else if (m > d && m < e) {
            if (checkOnly)
                return true;
            if (removePoint(preparer, list, point, positionLockOnly)) {
                removedInside = true;
                // Overwritten at each removal, so it tells whether the last point removed inside
                // the range was a curve end.
                removedCurveEnd = point->isCurveEnd();
            }
        } else if (m > e) {
            // Stopping here relies on the list being in order of position.
            break;
        }
    }
    if (checkOnly)
        return !startGroup.empty() || !endGroup.empty();
    float value = 0.0f;
    double vS = -1.0;
    double vE = -1.0;
    if (startGroup.empty()) {
        if (valueAt(*lane, start, value))
            vS = value;
    } else {
        // Of a jump at the start the first point stays, because the curve before the range runs
        // into it. The border snaps to that point's own position, so points added later line up
        // with it.
        vS = startGroup.front()->getValue();
        d = startGroup.front()->getStart();
        for (size_t i = 1; i < startGroup.size(); ++i)
            removePoint(preparer, list, startGroup[i], positionLockOnly);
    }
    if (endGroup.empty()) {
        if (valueAt(*lane, start + length, value))
            vE = value;
    } else {
        // The mirror case: the last point of a jump at the end stays, because the curve after the
        // range leaves from it.
        vE = endGroup.back()->getValue();
        e = endGroup.back()->getStart();
        for (size_t i = 0; i + 1 < endGroup.size(); ++i)
            removePoint(preparer, list, endGroup[i], positionLockOnly);
    }
    // For a range from 4 to 6 with the end value 0.5, points with 0.5 at 4.0001 and 6 make the
    // range flat at that value. The second is left out where a point already lies at the end.
    if (mode == kRangeTakeEnd) {
        if (!startGroup.empty())
            removePoint(preparer, list, startGroup.front(), positionLockOnly);
        if (vE >= 0.0) {
            insertPoint(preparer, list, d + kJoinStep, vE, false);
            if (endGroup.empty())
                insertPoint(preparer, list, e, vE, false);
        }
        preparer.addRemoveSpikes(list);
        return true;
    }
    // For a range from 4 to 6 with the start value 0.3, the curve holds 0.3 from 4 to 5.9999. The
    // end point goes, so the curve runs on from there to the next point after the range.
    if (mode == kRangeKeepStart) {
        if (startGroup.empty() && vS >= 0.0)
            insertPoint(preparer, list, d, vS, false);
        if (!endGroup.empty())
            removePoint(preparer, list, endGroup.back(), positionLockOnly);
        if (vS >= 0.0)
            insertPoint(preparer, list, e - kJoinStep, vS, false);
        preparer.addRemoveSpikes(list);
        return true;
    }
    // On a flat stretch without points nothing has to change; returning here keeps repeated
    // clearing from filling the lane with needless border points.
    if (startGroup.empty() && endGroup.empty() && !removedInside && !valuesDiffer(vS, vE))
        return true;
    // The curve ended inside the range, so a new start point takes over that curve end and no
    // point is put at the range's end.
    if (removedCurveEnd) {
        if (startGroup.empty() && vS >= 0.0)
            insertPoint(preparer, list, d, vS, true);
        return true;
    }
    if (startGroup.empty() && vS >= 0.0)
        insertPoint(preparer, list, d, vS, false);
    if (endGroup.empty() && vE >= 0.0)
        insertPoint(preparer, list, e, vE, false);
    // With 0.2 and 0.8 at the borders of a range from 4 to 6, this adds 0.2 at 5.9999, so the
    // curve holds until the end and steps there. The step of 0.0001 is below both tolerances, so
    // later edits see the pair as one jump at 6.
    if (vS >= 0.0 && valuesDiffer(vS, vE))
        insertPoint(preparer, list, e - kJoinStep, vS, false);
    preparer.addRemoveSpikes(list);
    return true;
}

bool MAutomationTrackEditMethods::splitRange(MCommandPreparer&, const MContext&, double, double, bool, bool,
                                             MAccessor*) const
{
    return true;
}

// Only reads, so it tests the container's type and not whether it may be edited: a locked lane can
// be copied. The caller receives a new transfer track.
MTransferTrack* MAutomationTrackEditMethods::copyRange(const MContext& ctx, double start, double length, int32_t flags,
                                                       int32_t, MLinkMap*) const
{
    MEvent* container = ctx.getContainer();
    if (length <= 0.0 || !container || !container->isTypeOf("MAutomationTrackEvent", true))
        return nullptr;
    auto* lane = static_cast<MAutomationTrackEvent*>(container);
    const double c = ctx.absoluteToLocal(start);
    const double d = ctx.absoluteToLocal(start + length);
    auto* transfer = new MTransferTrack(ctx, 0, !(flags & kCopyNoTemplate));
    const MListNode* list = lane->getListNode();
    const double tolerance = automationTimeTolerance(list);
    const MParamEvent* startPoint = nullptr;
    const MParamEvent* endPoint = nullptr;
    std::vector<MParamEvent*> copies;
    for (MEvent* event = list ? list->eventAt(0) : nullptr; event; event = following(event)) {
        const MParamEvent* point = asPoint(event);
        if (!point)
            continue;
        const double m = point->getStart();
        // Of a jump at the start the last point is taken, and of one at the end the first, since
        // these bound the curve inside the range. Range deletion keeps the opposite ones, which
        // belong to the curve outside.
        if (coincide(m, c, tolerance))
            startPoint = point;
        else if (coincide(m, d, tolerance))
            endPoint = endPoint ? endPoint : point;
        else if (m > c && m < d)
            copies.push_back(new MParamEvent(*point));
        else if (m > d)
            break;
    }
    float value = 0.0f;
    // Without a point at the border the lane's value there is put into a new one, so the copy has
    // the same shape when pasted elsewhere. Where the lane has no value, such as after a curve
    // end, no point is made.
    MParamEvent* head = startPoint ? new MParamEvent(*startPoint)
                                   : (valueAt(*lane, start, value) ? new MParamEvent(c, value, false) : nullptr);
    MParamEvent* tail = endPoint ? new MParamEvent(*endPoint)
                                 : (valueAt(*lane, start + length, value) ? new MParamEvent(d, value, false) : nullptr);
    if (head)
        copies.insert(copies.begin(), head);
    if (tail)
        copies.push_back(tail);
    for (MParamEvent* copy : copies) {
        // With the range start at 4, points at 4, 5 and 6 are stored at 0, 1 and 2; pasting adds
        // the new start again.
        copy->setStart(copy->getStart() - c);
        transfer->addEvent(copy);
    }
    return transfer;
}

// Clones of the points are placed in the lane's units first; then they either replace what lies in
// the range or join the points moved aside for them. The transfer itself is left unchanged, so it
// can be pasted again.
bool MAutomationTrackEditMethods::pasteRange(MCommandPreparer& preparer, const MContext& ctx, MTransferTrack* track,
                                             const MRangeTriple& range, int32_t flags, int32_t, MLinkMap*) const
{
    MAutomationTrackEvent* lane = track ? editableLane(ctx) : nullptr;
    MListNode* list = lane ? lane->getListNode() : nullptr;
    if (!list)
        return false;
    // The pasted points fill the inserted time: no flat stretch is left there for them.
    if (flags & kPasteInsertTime)
        shiftForInsertedTime(preparer, ctx, range, false, false, true);
    // A lane made for the paste in a track not yet in the project has no root of its own: the
    // context's is the project the points go into.
    MEvent* project = lane->getRoot() ? lane->getRoot() : ctx.getRoot();
    MRoot* root = project && project->isTypeOf("MRoot") ? static_cast<MRoot*>(project) : nullptr;
    TTimeDomain source = track->getTimeBase();
    // Ticks have no fixed length in seconds, so a musical transfer is read through the destination
    // project's tempo and signature tracks and not through those it was copied under.
    if (source.getKind() == kTimeTicks)
        source = TTimeDomain(root ? root->getTempoTrack() : nullptr, root ? root->getSignatureTrack() : nullptr);
    const TTimeDomain& destination = ctx.getDomain();
    const TTimeDomain& seconds = TTimeDomain::secondsDomain();
    const double a = range.seconds.start;
    const bool sameKind = source.getKind() == destination.getKind();
    // The offset is in the unit in which it is added to the points: the lane's when both kinds
    // agree, else the transfer's. Where that unit is ticks, the range's own tick start is used
    // without a conversion.
    const double offset = sameKind ? (destination.getKind() == kTimeTicks ? range.ticks.start
                                                                           : seconds.convertValue(a, destination))
                                   : (source.getKind() == kTimeTicks ? range.ticks.start
                                                                      : seconds.convertValue(a, source));
    std::vector<MParamEvent*> clones;
    for (CmIDLink* link = track->getEvents().getHead(); link; link = link->getNext()) {
        auto* event = static_cast<MEvent*>(link);
        if (!event->isTypeOf("MParamEvent", true))
            continue;
        auto* clone = new MParamEvent(*static_cast<MParamEvent*>(event));
        const double position = clone->getStart() + offset;
        // The sum is converted, not its parts, because the tempo may change along the way: a point
        // at 1.5 seconds pasted at 10 seconds into a lane in ticks goes to the tick position of
        // 11.5 seconds.
        clone->setStart(sameKind ? position : source.convertValue(position, destination));
        clone->setRoot(root);
        clones.push_back(clone);
    }
    if (!(flags & kPasteInsertTime)) {
        // Musical points are placed by the range's ticks, which at another tempo than the copy's
        // can reach past the range's seconds: the overwrite goes on as far as they reach.
        double end = range.seconds.end;
        if (source.getKind() == kTimeTicks && range.ticks.end > range.ticks.start)
            end = std::max(end, source.convertValue(range.ticks.end, seconds));
        // The replacement works in absolute seconds, while the clones already stand in lane units.
        preparer.replaceAutomationRange(ctx, list, a, end - a, clones);
        return true;
    }
    // Inserting time moved the point at the range start to the range end, where the last
    // pasted point lands: a pasted point with the value and curve end of a point already at its
    // place is that point, not a second one.
    const std::vector<MCommandPreparer::QueuedEvent> placed = preparer.queuedStarts(list);
    const double tolerance = automationTimeTolerance(list);
    for (MParamEvent* clone : clones) {
        // Place, value and curve end must agree: a pasted 0.5 on a point of 0.5 is dropped, while
        // a pasted 0.7 there is kept and forms a jump.
        const auto samePoint = [&](const MCommandPreparer::QueuedEvent& queued) {
            MParamEvent* point = asPoint(queued.event);
            return point && coincide(queued.start, clone->getStart(), tolerance) &&
                   !valuesDiffer(point->getValue(), clone->getValue()) && point->isCurveEnd() == clone->isCurveEnd();
        };
        // A clone that goes into no command still belongs to this method and has to be released
        // here.
        if (std::any_of(placed.begin(), placed.end(), samePoint))
            clone->release();
        else
            preparer.addCommand(new MInsertCommand(clone, list));
    }
    return true;
}

} // namespace vorn
