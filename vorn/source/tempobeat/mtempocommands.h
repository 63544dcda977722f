// MSetTempoCommand and MTempoTypeCommand, the undoable changes of one tempo point, and
// MTempoTrackEditMethods, the tempo track's part in the project's range edits.
#pragma once

#include "engine/mcommand.h"
#include "engine/meditmethods.h"

#include <cstdint>

namespace vorn {

class CmContainer;
class MCommandPreparer;
class MEvent;
class MListNode;
class MSignatureTrackEvent;
class MTempoEvent;
class MTempoTrackEvent;

// The target collection of the commands that change one event of one node: the node to nodes,
// the event to objects; a null container or member is skipped.
void collectNodeAndEvent(CmContainer* nodes, CmContainer* objects, MListNode* node, MEvent* event);

// Puts a tempo into a point, raised to 1 BPM. Each execution keeps the seconds per beat that
// were there, exactly, so undo and redo are executing again. Holds no references. GUI thread.
class MSetTempoCommand : public MCommand
{
public:
    VORN_DECLARE_CMCLASS(MSetTempoCommand, MCommand)

    MSetTempoCommand(MTempoEvent* point = nullptr, MListNode* node = nullptr, float bpm = 0.0f);
    // Puts in the seconds per beat themselves (another point's, or those in force somewhere),
    // which their tempo could miss by one float step. The caller owns the command.
    static MSetTempoCommand* ofSecondsPerBeat(MTempoEvent* point, MListNode* node, float secondsPerBeat);
    MSetTempoCommand(const MSetTempoCommand& other) = default;
    CmObject* clone() const override { return new MSetTempoCommand(*this); }

    // False, nothing changed, without point or node.
    bool doAction() override;
    bool undoAction() override { return doAction(); }
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;

    MTempoEvent* getPoint() const { return point_; }

protected:
    ~MSetTempoCommand() override = default;

private:
    MTempoEvent* point_;
    MListNode* node_;
    // What the next execution puts in: the new tempo's, then the previous value.
    float secondsPerBeat_;
};

// Puts a curve type into a point, unchecked; the exchange of MSetTempoCommand. GUI thread.
class MTempoTypeCommand : public MCommand
{
public:
    VORN_DECLARE_CMCLASS(MTempoTypeCommand, MCommand)

    MTempoTypeCommand(MTempoEvent* point = nullptr, MListNode* node = nullptr, int32_t type = 0)
        : point_(point), node_(node), value_(type)
    {
    }
    MTempoTypeCommand(const MTempoTypeCommand& other) = default;
    CmObject* clone() const override { return new MTempoTypeCommand(*this); }

    bool doAction() override;
    bool undoAction() override { return doAction(); }
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;

    int32_t getValue() const { return value_; }

protected:
    ~MTempoTypeCommand() override = default;

private:
    MTempoEvent* point_;
    MListNode* node_;
    int32_t value_;
};

// The tempo track's edit methods: the range edits keep the first point in place and keep the
// tempo before and after an edited range, ending or resuming a ramp the range cuts. Positions
// given in seconds are converted with the tempo track's own map as it is before the collected
// commands run. One instance for the process. GUI thread.
class MTempoTrackEditMethods : public MEditMethods
{
public:
    static MTempoTrackEditMethods& instance();

    // Tempo points only.
    bool acceptsObject(CmObject* object, const MContext* ctx) const override;
    bool handlesObject(CmObject* object) const override { return acceptsObject(object, nullptr); }
    // 5 for the action named "Process Tempo" (the tempo track's own, carried out elsewhere);
    // 0 for every other.
    int32_t interpretAction(const MContext& ctx, CmObject* action, bool checkOnly) const override;
    // The points after the range's start move by its length; a ramp across the start is split
    // so that the inserted stretch keeps the tempo there, and one ending at the start stays.
    // False when the range is empty or the context is no tempo track; in check-only mode
    // whether a point would move.
    bool insertTime(MCommandPreparer& preparer, const MContext& ctx, const MRangeTriple& range, bool checkOnly,
                    bool localLength, MAccessor* iterator) const override;
    // The seconds that the ticks insertTime puts in at the position last once they are in: the
    // stretch keeps the tempo in force there, which the map before the insertion may change
    // within the ticks after the position.
    static double insertedSeconds(const MTempoTrackEvent& track, double position, double ticks);
    // Removes the points in the range and moves the later ones back; the tempo after the range
    // starts at its start. False for an empty range or another track.
    bool deleteTime(MCommandPreparer& preparer, const MContext& ctx, double start, double length, bool checkOnly,
                    bool localLength, MAccessor* iterator) const override;
    // The range's points as a transfer track counting ticks from the range start, always with
    // a point at 0, a jump, and at the range's length; null for another track.
    MTransferTrack* copyRange(const MContext& ctx, double start, double length, int32_t flags, int32_t copyMode,
                              MLinkMap* linkMap) const override;
    // Puts the copied points at the range (kPasteInsertTime: after inserting its length, else
    // in place of the points inside it), keeping the tempo before and after the range. False
    // with kPasteNoAdoption, a locked track, another track, a negative start or a copy that
    // would land before 0.
    bool pasteRange(MCommandPreparer& preparer, const MContext& ctx, MTransferTrack* track, const MRangeTriple& range,
                    int32_t flags, int32_t copyMode, MLinkMap* linkMap) const override;
    bool deleteOverlapsEnabled() const override { return false; }
    bool isStartFixed(bool flag) const override { return flag; }

private:
    MTempoTrackEditMethods() = default;
};

// Bars a to n - 1 of the signature track get the signature numerator/denominator: collects the
// commands that move the tempo points of each bar to its new place, their tick offset from the
// bar start and their tempo scaled by the ratio of the bar lengths, the tempo as seconds per
// beat (a bar that keeps its length keeps its points as they are; a point just after a bar
// start keeps its offset). The time before the bars stays, and each bar lasts as long in
// seconds as before, every point in it keeping its time from the bar start. At a bar start
// and at the bars' end a curve coming from the bar before ends as it was, scaled as that bar:
// a ramp ends there with its tempo so scaled (a point put there if there is none) and the
// tempo of what follows comes on a jump just after; after a jump it comes at once. The points
// after the bars move by shift ticks (the change of the bars' total length), and the tempo in
// force after the bars goes on after their new end. The caller commits the preparer. GUI
// thread.
void rescaleTempoForBars(MTempoTrackEvent& tempo, MSignatureTrackEvent& signature, MCommandPreparer& preparer,
                         int64_t a, int64_t n, int32_t numerator, int32_t denominator, int64_t shift);

} // namespace vorn
