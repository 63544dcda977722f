// MAutomationTrackEditMethods, the edit operations of every automation lane on its points: time
// insertion and deletion, range deletion with its boundary points, range copy and paste.
#pragma once

#include "engine/mcommandpreparer.h"
#include "engine/meditmethods.h"

#include <cstdint>
#include <vector>

namespace vorn {

class MAutomationTrackEvent;
class MParamEvent;

// One shared instance, answered by every lane (MAutomationTrackEvent::getEditMethods). The
// context's container is the lane; its main point list is the one edited. The operations only
// queue commands in the preparer: the preparer performs them later as one undoable step (moves
// and removals first, then the boundary points, then the post commands). Time insertion and
// deletion, range deletion and range copy decide from the points as they are before the action.
// A paste that overwrites (pasteRange without kPasteInsertTime) goes through the preparer's
// replaceAutomationRange instead, which takes the lane as the commands queued so far leave it,
// so that a second paste over one range in one action overwrites what the first one left; a
// paste that inserts time moves the points where the queued commands leave them, the first
// paste's among them. GUI thread only.
class MAutomationTrackEditMethods : public MEditMethods
{
public:
    // Positions of a list closer than its tolerance coincide.
    static constexpr double kMusicalTolerance = 0.005;
    static constexpr double kLinearTolerance = 0.0002;
    // Two values of a lane closer than this are equal.
    static constexpr double kValueTolerance = 0.001;
    // How deleteRangeInMode leaves the cleared range.
    enum RangeMode : int32_t
    {
        // Holds the start value and steps to the end value at its end; a range reaching past
        // kUnlimited removes every point.
        kRangeDefault = 0,
        // The same without the unlimited form.
        kRangeJoin = 1,
        // The range takes the value at its end.
        kRangeTakeEnd = 2,
        // The range keeps the value at its start.
        kRangeKeepStart = 3,
    };
    // How far a boundary point lies from a border or a point it joins.
    static constexpr double kJoinStep = 0.0001;
    // Where closing a gap puts the point that lay at its end, after the gap's start, and the
    // distance of the two points of a junction across a jump from it.
    static constexpr double kGapEndStep = 0.001;
    static constexpr double kJunctionStep = 0.01;
    // A range end beyond this counts as no end.
    static constexpr double kUnlimited = 1e35;

    static MAutomationTrackEditMethods& instance();

    // kMusicalTolerance for a list counting musical ticks, else (also without list)
    // kLinearTolerance.
    static double automationTimeTolerance(const MListNode* list);
    static bool coincide(double a, double b, double tolerance) { return a == b || (a > b ? a - b : b - a) < tolerance; }
    // The context's lane when it may be edited: an automation lane, not locked, not being
    // recorded; else null.
    static MAutomationTrackEvent* editableLane(const MContext& ctx);
    // The lane's value at the position (seconds) of its own points; false when it has none
    // there (no points, or after a curve end).
    static bool valueAt(const MAutomationTrackEvent& lane, double seconds, float& value);
    // The same over events of the lane's list at their queued starts, in the order of those.
    static bool valueAt(const MAutomationTrackEvent& lane, const std::vector<MCommandPreparer::QueuedEvent>& events,
                        double seconds, float& value);
    // Two values of a lane that differ by kValueTolerance or more.
    static bool valuesDiffer(double a, double b) { return (a > b ? a - b : b - a) >= kValueTolerance; }
    // Queues the removal of the point from the list unless the point may not be deleted (or,
    // with positionLockOnly, is position locked); whether it was queued.
    static bool removePoint(MCommandPreparer& preparer, MListNode* list, MEvent* point, bool positionLockOnly = false);
    // Queues the insertion of a new point into the list.
    static void insertPoint(MCommandPreparer& preparer, MListNode* list, double position, double value, bool curveEnd);

    // Inserts the range's time into the lane: the points at and after its start move later by its
    // length; in the line modes a point at the start leaves a copy behind (or, without one, two
    // points with the value at the start are added at both borders) so the curve stays flat
    // across the inserted time. False for an empty range or a lane that may not be edited.
    // Check-only answers whether a point would move.
    bool insertTime(MCommandPreparer& preparer, const MContext& ctx, const MRangeTriple& range, bool checkOnly,
                    bool localLength, MAccessor* iterator) const override;
    // Removes [start, start + length) (absolute seconds) from the lane and closes the gap: the
    // points inside go, the later ones move earlier by the length, and boundary points keep the
    // curve's values on both sides of the junction. Refusals and check-only as insertTime.
    bool deleteTime(MCommandPreparer& preparer, const MContext& ctx, double start, double length, bool checkOnly,
                    bool localLength, MAccessor* iterator) const override;
    // Clears [start, start + length) (absolute seconds) of the lane's points and joins the curve
    // at the range's borders by the mode. False for a length of 0 or less and for a lane that
    // may not be edited. Check-only answers whether a point lies in the range or on its borders.
    // Points that may not be deleted stay (with positionLockOnly also position-locked ones).
    bool deleteRangeInMode(MCommandPreparer& preparer, const MContext& ctx, double start, double length, bool checkOnly,
                           int32_t mode, bool positionLockOnly = false) const;
    // The range deletion of the edit framework: kRangeDefault.
    bool deleteRange(MCommandPreparer& preparer, const MContext& ctx, double start, double length, bool checkOnly,
                     MAccessor* iterator, bool positionLockOnly) const override;
    // Points are not split: true.
    bool splitRange(MCommandPreparer& preparer, const MContext& ctx, double start, double length, bool checkOnly,
                    bool selectedOnly, MAccessor* iterator) const override;
    // Copies of the points inside the range, led by the point at its start (or a new point with
    // the lane's value there) and closed by the point at its end (or a new point with the value
    // there), placed relative to the range start in the lane's units. Null for a length of 0 or
    // less or a context that is no lane. kCopyNoTemplate keeps no copy of the lane; the other
    // flags, the copy mode and the link map are not used.
    MTransferTrack* copyRange(const MContext& ctx, double start, double length, int32_t flags, int32_t copyMode,
                              MLinkMap* linkMap) const override;
    // Puts clones of the transfer's points at the range: with kPasteInsertTime after inserting
    // the range's time, else over the range, replacing what lay there and joining the curve at
    // its borders. A musical transfer is placed through the destination project's tempo, and
    // overwrites on past the range's end where the range's ticks reach further. False when the
    // lane may not be edited or the transfer is missing.
    bool pasteRange(MCommandPreparer& preparer, const MContext& ctx, MTransferTrack* track, const MRangeTriple& range,
                    int32_t flags, int32_t copyMode, MLinkMap* linkMap) const override;
    // Lanes never remove overlaps: false.
    bool deleteOverlapsEnabled() const override { return false; }

private:
    // insertTime's moves by the range's own length (in a lane counting in bars its length in bars
    // with the parts of bars, or the range's bar length where it has one); keepFlat adds the
    // points that hold the curve across the inserted time. With queued the points are taken
    // where the commands collected so far leave them (MCommandPreparer::queuedStarts), else as
    // they are (MCommandPreparer::listedStarts).
    bool shiftForInsertedTime(MCommandPreparer& preparer, const MContext& ctx, const MRangeTriple& range,
                              bool checkOnly, bool keepFlat, bool queued) const;
};

} // namespace vorn
