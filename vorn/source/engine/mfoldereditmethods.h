// MFolderEditMethods, the edit methods of folder tracks and their data tracks: an operation on a
// block of the folder's row acts on the events of every track inside the folder.
#pragma once

#include "engine/meditmethods.h"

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
    // Exactly for folder data events.
    bool isContentEdit(const MEvent* event) const override;
    // For a folder track with a data track: whether the first block standing for the event is
    // selected.
    bool isSelectedThroughFolder(MEvent* track, MEvent* event) const override;
};

} // namespace vorn
