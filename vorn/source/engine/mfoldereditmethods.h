// MFolderEditMethods, the edit methods of folder tracks and their data tracks: an operation on a
// block of the folder's row acts on the events of every track inside the folder.
#pragma once

#include "engine/meditmethods.h"
#include "engine/mtrackaction.h"

namespace vorn {

// Stateless; one instance for folder tracks and one for data tracks. GUI thread.
class MFolderEditMethods : public MEditMethods
{
public:
    static MFolderEditMethods& forFolderTracks();
    static MFolderEditMethods& forDataTracks();

    // Exactly for folder data events.
    bool ownsEvent(const MEvent* event) const override;
    // Deletes every event the block stands for on unlocked tracks; each event the preparer
    // accepted is deselected. False for any other event.
    bool deleteEvent(MCommandPreparer& preparer, const MContext& context, MEvent* event) override;
    // Mutes (or unmutes) every event of the block on unlocked tracks through their own edit
    // methods, then marks the data track's node so that only mute states are refreshed.
    bool muteEvent(MCommandPreparer& preparer, const MContext& context, MEvent* event, bool mute) override;
    // Moves the block's edge: the events at that edge follow it by the same amount; moved
    // inwards, every event reaching past the new edge is cut to it, and one that would be
    // shorter than its limits allow is deleted. Without kNoLimits the edge stops at the first
    // event's limit. The context is the data track's. False unless the event is a block of a
    // data track.
    bool moveEdge(uint32_t flags, MEvent* event, const MContext& context, MCommandPreparer& preparer,
                  double position) override;
    // Given the context of a data track: every track of the folder is split at both edges of the
    // range. Only while the folder is collapsed, or while expanded when the folder is the only
    // track of the operation (the preparer holds one context) or when only testing; false
    // otherwise and for any other context. The answer of the last track acted on.
    bool splitRange(MCommandPreparer& preparer, const MContext& context, double start, double length, bool testOnly,
                    int32_t mode) override;
    // Each track inside the folder glues its own events among those the selected blocks stand
    // for (other selected events are passed over; locked tracks and events locked against other
    // changes are left out). True.
    bool glue(MCommandPreparer& preparer, const std::vector<MEvent*>& selection, const MContext& context,
              int32_t flag) override;
    // Exactly for folder data events.
    bool isContentEdit(const MEvent* event) const override;
    // For a folder track with a data track: whether the first block standing for the event is
    // selected.
    bool isSelectedThroughFolder(MEvent* track, MEvent* event) const override;
};

// Splits every track it acts on at the two edges of a range, through the track's own edit
// methods.
class MSplitRangeAction : public MTrackAction
{
public:
    MSplitRangeAction(MCommandPreparer& preparer, double start, double length, bool testOnly, int32_t mode)
        : MTrackAction(preparer, start, length, testOnly), mode_(mode)
    {
    }

protected:
    bool act(const MContext& trackContext) override;

private:
    int32_t mode_;
};

} // namespace vorn
