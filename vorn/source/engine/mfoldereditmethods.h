// MFolderEditMethods, the edit methods of folder tracks and their data tracks: an operation on a
// block of the folder's row acts on the events of every track inside the folder.
#pragma once

#include "engine/meditmethods.h"

#include <vector>

namespace vorn {

class MFolderDataTrack;

// Stateless; one instance for folder tracks and one for data tracks. GUI thread.
class MFolderEditMethods : public MEditMethods
{
public:
    // Border flags of setBorder beside the base ones; the folder always sizes (the content of
    // the events stays in place).
    // Passed on to the size limits: position-locked events take part.
    static constexpr int32_t kIncludeLocked = 0x10;
    static constexpr int32_t kNoLimits = 0x20;
    static constexpr int32_t kKeepOverlaps = 0x40;

    // The context an operation on a folder acts under: a data track's folder context, else the
    // context itself.
    static const MContext& throughDataTrack(const MContext& ctx);

    static MFolderEditMethods& forFolderTracks();
    static MFolderEditMethods& forDataTracks();

    // Exactly for folder data events.
    bool ownsEvent(const MEvent* event) const;
    // Whether an edit of the event is an edit of its content: exactly for folder data events.
    bool isContentEdit(const MEvent* event) const;
    // Deletes every event the block stands for on unlocked tracks; each event the preparer
    // accepted is deselected. False for any other event.
    bool deleteEvent(MCommandPreparer& preparer, const MContext& ctx, MEvent* event) const override;
    // Mutes (or unmutes) every event of the block on unlocked tracks through their own edit
    // methods, then marks the data track's node so that only mute states are refreshed.
    bool setMute(MCommandPreparer& preparer, const MContext& ctx, MEvent* event, bool mute) const override;
    // Moves the block's border (kBorderEnd for the end): the events at that border follow it by
    // the same amount; moved inwards, every event reaching past the new border is cut to it, and
    // one that would be shorter than its limits allow is deleted. Without kNoLimits the border
    // stops at the first event's limit. The context is the data track's. False unless the event
    // is a block of a data track.
    bool setBorder(int32_t flags, MEvent* event, const MContext& ctx, MCommandPreparer& preparer,
                   double position) const override;
    // The time operations act on every track of the folder through track actions, given the
    // context of the folder track or of its data track; false for another context. Inserting
    // time acts only while the folder is collapsed; deleting time or a range also while expanded
    // when the folder is the only track of the operation (the preparer holds one context) or when
    // only checking. Each answers the answer of the last track acted on.
    bool insertTime(MCommandPreparer& preparer, const MContext& ctx, const MRangeTriple& range, bool checkOnly,
                    bool localLength, MAccessor* iterator) const override;
    bool deleteTime(MCommandPreparer& preparer, const MContext& ctx, double start, double length, bool checkOnly,
                    bool localLength, MAccessor* iterator) const override;
    bool deleteRange(MCommandPreparer& preparer, const MContext& ctx, double start, double length, bool checkOnly,
                     MAccessor* iterator, bool positionLockOnly) const override;
    // Events are not copied into a folder's container: false, the target left alone.
    bool copyEvents(MRoot* root, const std::vector<MEvent*>& source, std::vector<MEvent*>& target, int32_t copyMode,
                    bool markSource) const override;
    // A folder has nothing of its own to crop or trim: both answer false.
    bool cropRange(MCommandPreparer& preparer, const MContext& ctx, double start, double length, bool checkOnly,
                   MAccessor* iterator) const override;
    bool trimAt(MCommandPreparer& preparer, bool startSide, MEvent* event, const MContext& ctx, double position,
                bool checkOnly) const override;
    // Given the context of a data track: every track of the folder is split at both borders of
    // the range. Only while the folder is collapsed, or while expanded when the folder is the only
    // track of the operation (the preparer holds one context) or when only checking; false
    // otherwise and for any other context. The answer of the last track acted on.
    bool splitRange(MCommandPreparer& preparer, const MContext& ctx, double start, double length, bool checkOnly,
                    bool selectedOnly, MAccessor* iterator) const override;
    // Each track inside the folder glues its own events among those the selected blocks stand
    // for, in order of their starts (other selected events are passed over; locked tracks and
    // events locked against other changes are left out). True with a context.
    bool glue(MCommandPreparer& preparer, const std::vector<MEvent*>& events, const MContext* ctx,
              bool resetVertical) const override;
    // Tracks of a pasted transfer folder go to the destination track at their recorded
    // positions, else in order of the list.
    static constexpr int32_t kPasteByPosition = 0x400;
    // Given a folder track's or its data track's context: a transfer folder with one transfer
    // track per child track (an empty one where the child copies nothing), each recording its
    // position. Null for another context and for a folder without tracks.
    MTransferTrack* copyRange(const MContext& ctx, double start, double length, int32_t flags, int32_t copyMode,
                              MLinkMap* linkMap) const override;
    // The copy of the selected blocks of a data track (other selected events are passed over),
    // each copied as copyRange does over its own span and shifted to stand relative to the
    // reference position, merged into one transfer made ready to paste. The caller owns it; null
    // without a block among the events.
    MTransferTrack* copyBlocks(MFolderDataTrack& dataTrack, double reference, const MContext& ctx,
                               const std::vector<MEvent*>& selection, int32_t copyMode, MLinkMap* linkMap) const;
    // Pastes each track of a transfer folder into the folder's track of its class (the one of
    // its name first), creating the tracks that are missing; nested folders paste in turn. False
    // for another transfer or context.
    bool pasteRange(MCommandPreparer& preparer, const MContext& ctx, MTransferTrack* track, const MRangeTriple& range,
                    int32_t flags, int32_t copyMode, MLinkMap* linkMap) const override;
    // For a folder track with a data track: whether the first block standing for the event is
    // selected.
    bool isSelectedInTrack(const MTrackEvent* track, const MEvent* event) const override;
};

} // namespace vorn
