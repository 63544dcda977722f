// MGroupEvent, the part event that holds tracks in a track list and keeps the virtual groups;
// the project root is one.
#pragma once

#include "engine/mpartevent.h"

#include <vector>

namespace vorn {

class MTrackEvent;
class MVirtualGroupEvent;

class MGroupEvent : public MPartEvent
{
public:
    VORN_DECLARE_CMCLASS(MGroupEvent, MPartEvent)

    // Without node (for the class record).
    MGroupEvent() = default;
    // With a new track list of that name.
    explicit MGroupEvent(const ConstString& name);
    // The copy holds no virtual groups.
    MGroupEvent(const MGroupEvent& other) : MPartEvent(other) {}

    CmObject* clone() const override { return new MGroupEvent(*this); }
    int32_t getOrderKind() const override { return kOrderByInsertion; }

    // The group's tracks depth first: a track, its children (recursive), then the next track.
    // A node's walk stops at its first event that is no track. Takes the read side of the
    // root's lock once per open level.
    void collectTracks(std::vector<MTrackEvent*>& out, bool recursive) const;
    // The group's length and the length of every track in it, nested ones included.
    void setLength(double length) override;
    // The tree and the virtual groups get the root.
    void setRoot(MRoot* root) override;

    // The part's binary form, then the listed groups as a linked list of object records.
    bool writeBinary(CmStreamContext& archive) const override;
    // The part's binary form; from class version 1 on the stored groups, which replace the
    // listed ones and flag their members. A stored entry that is no group, a group that cannot
    // be read (as one holding an event another group holds), or a group listed twice refuses
    // the event: the listed groups stay and no member read keeps its flag.
    bool readBinary(CmStreamContext& archive) override;
    // The part's values and "Virtual Groups", the listed groups as objects.
    bool store(FAttributes& attributes) const override;
    // The part's values; the stored groups replace the listed ones and flag their members. A
    // stored entry that is no group, a group that cannot be restored, or a group listed twice
    // refuses the whole event as reading does.
    bool restore(const FAttributes& attributes) override;

    // The virtual groups kept here, each held with a reference. GUI thread.
    // A new empty group of that name, attached to this group's root and listed.
    MVirtualGroupEvent* createVirtualGroup(const ConstString& name);
    // Lists a group again, flagging its members, at the place (appended for -1 or a place past
    // the end); false when it is listed already or null.
    bool addVirtualGroup(MVirtualGroupEvent* group, int32_t place = -1);
    // Takes the group out of the list (releasing the list's reference) and clears its members'
    // in-group flag; false when it is not listed.
    bool removeVirtualGroup(MVirtualGroupEvent* group);
    // The first listed group that holds the event; null when none does.
    MVirtualGroupEvent* findVirtualGroup(const MEvent* event) const;
    int32_t countVirtualGroups() const { return int32_t(groups_.size()); }
    // The group's place in the list; -1 when it is not listed.
    int32_t placeOfVirtualGroup(const MVirtualGroupEvent* group) const { return findListed(group); }

protected:
    ~MGroupEvent() override;

    // Detaches every group from the root and releases it. The root calls it while it is whole.
    void clearVirtualGroups();

private:
    // Keeps the groups read when the record is complete and no group is read twice: they
    // replace the listed ones. Else clears their members' flags, keeps the listed groups and
    // answers false.
    bool keepReadGroups(const std::vector<MVirtualGroupEvent*>& read, bool complete);
    // The index of the group in the list, -1 when it is not listed.
    int32_t findListed(const MVirtualGroupEvent* group) const;

    std::vector<MVirtualGroupEvent*> groups_;
};

} // namespace vorn
