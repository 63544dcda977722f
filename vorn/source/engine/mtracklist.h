// MTrackList, the list node whose events are track events (the root, groups and folder tracks
// hold their tracks in one, in display order), and MTrackListAccessor, its cursor.
#pragma once

#include "engine/mdatanode.h"

namespace vorn {

// Ordered by position in the list, not by time; its tracks are activated and deactivated with
// it. GUI thread.
class MTrackList : public MListNode
{
public:
    VORN_DECLARE_CMCLASS(MTrackList, MListNode)

    MTrackList();
    // A named list is not indexed: track lists are short and never sought by time.
    explicit MTrackList(const ConstString& name);
    // The list node's copy, still a track list.
    MTrackList(const MTrackList& other);
    CmObject* clone() const override { return new MTrackList(*this); }

    MAccessor* newAccessor(int32_t kind) const override;
    // The node's own activation, then every track from first to last.
    bool activate() override;
    // The node's own deactivation, then every track from last to first.
    bool deactivate() override;

    // The data node's part, a reserved int16 (written 0, ignored when read), then the tracks as
    // a list node writes its events; true while the archive is well.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;
    // The data node's values and the tracks as the object list "Tracks"; nothing at all while
    // the store options leave out the project's files and tracks.
    bool store(FAttributes& attributes) const override;
    // Appends the "Tracks" in their stored order; false when one cannot be made.
    bool restore(const FAttributes& attributes) override;

protected:
    ~MTrackList() override = default;
};

// Tracks have no time position: insertion appends, seeking does nothing, and tracks can be
// placed beside another one.
class MTrackListAccessor : public MListAccessor
{
public:
    VORN_DECLARE_TYPE(MTrackListAccessor, MListAccessor)

    MTrackListAccessor(MTrackList* list, int32_t kind) : MListAccessor(list, kind) {}

    void seek(double) override {}
    // Appends; the node takes over the caller's reference. False when the event is in a list.
    bool add(MEvent* event) override { return link(event, nullptr, Place::kEnd); }
    // Links the event in front of (behind) the reference, a track of this list; false when
    // either is null or the reference is not here.
    bool insertBefore(MEvent* reference, MEvent* event) { return link(event, reference, Place::kBefore); }
    bool insertAfter(MEvent* reference, MEvent* event) { return link(event, reference, Place::kAfter); }

protected:
    ~MTrackListAccessor() override = default;
};

} // namespace vorn
