// MGroupEvent: collecting tracks, giving them the group's length, and the list of virtual groups.
#include "engine/mgroupevent.h"

#include "automation/mautomationnode.h"
#include "base/classfactory.h"
#include "collect/cmlinkedlist.h"
#include "collect/fattributes.h"
#include "engine/maccessor.h"
#include "engine/mdevicetrackevent.h"
#include "engine/mtrack.h"
#include "engine/mtracklist.h"
#include "engine/mtrackevent.h"
#include "engine/mvirtualgroup.h"
#include "storage/cmobjectarchive.h"

namespace vorn {

namespace {

// Holds tracks in a track list and keeps a list of virtual groups beside it, passing length and
// root down to what it contains. Loading works in two stages: readBinary and restore first gather
// candidate groups, then hand them to keepReadGroups, which either swaps the whole list or leaves
// the listed groups in place. Each entry of groups_ stands for one reference, which
// removeVirtualGroup or clearVirtualGroups gives up. Old binary records also have their loose
// automation tracks turned into device tracks before the groups are looked at.
FUnknown* createGroupEvent() { return new MGroupEvent; }

// The first class version whose binary form holds the virtual groups.
constexpr int16_t kFirstWithVirtualGroups = 1;

// Appends to out without clearing it. The recursion runs while the parent's accessor is still
// open, so with A holding A1 and B standing beside A the result is A, A1, B.
void collectNode(const MEvent* holder, std::vector<MTrackEvent*>& out, bool recursive)
{
    MAccessor* accessor = holder->newAccessor(MAccessor::kRead);
    if (!accessor)
        return;
    while (MEvent* event = accessor->next()) {
        if (!event->isTrack())
            break;
        auto* track = static_cast<MTrackEvent*>(event);
        out.push_back(track);
        if (recursive)
            collectNode(track, out, true);
    }
    accessor->release();
}

// Whether a track of the list owns an automation node in which the implementation serves an
// automation track.
bool servesOwnedAutomation(const MListNode& list, const MTrack* implementation)
{
    for (int32_t i = 0; i < list.countEvents(); ++i) {
        MEvent* event = list.eventAt(i);
        MAutomationNode* automation =
            event->isTrack() ? static_cast<MTrackEvent*>(event)->getAutomationNode() : nullptr;
        if (!automation || automation->countOwners() == 0)
            continue;
        for (int32_t j = 0; j < automation->countEvents(); ++j) {
            MEvent* lane = automation->eventAt(j);
            if (lane->isTrack() && static_cast<MTrackEvent*>(lane)->getTrack() == implementation)
                return true;
        }
    }
    return false;
}

// Older files hold automation tracks directly in a group. One whose implementation already
// serves the automation of a track of the group is dropped; any other becomes a device track of
// a copy of its implementation, right behind it, whose automation takes over its points. The
// dropped and converted automation tracks stay with the archive until reading ends.
void convertLooseAutomationTracks(MTrackList& list, CmStreamContext& archive)
{
    auto* objectArchive = dynamic_cast<CmObjectArchive*>(&archive);
    for (int32_t i = 0; i < list.countEvents();) {
        MEvent* event = list.eventAt(i);
        if (!event->isTrack() || !static_cast<MTrackEvent*>(event)->isAutomationTrack()) {
            ++i;
            continue;
        }
        auto* loose = static_cast<MAutomationTrackEvent*>(event);
        MTrack* implementation = loose->getTrack();
        bool inserted = false;
        // A loose track without an implementation also fails this test, so it is dropped without a
        // replacement.
        if (implementation && !servesOwnedAutomation(list, implementation)) {
            auto* track = new MDeviceTrackEvent(*implementation);
            // The points are taken over while the loose track still has its implementation and its
            // place in the list; both are gone a few steps later.
            track->getAutomationNode()->importOldLanes(loose);
            IPtr<MTrackListAccessor> accessor =
                IPtr<MTrackListAccessor>::adopt(new MTrackListAccessor(&list, MAccessor::kUnlocked));
            inserted = accessor->insertAfter(loose, track);
            if (!inserted)
                track->release();
        }
        loose->setTrack(nullptr);
        // The list hands its reference back.
        const bool removed = list.removeEvent(loose);
        if (removed) {
            // The archive gets hold of the track before the list's reference is given up; in the
            // other order the release could destroy it first.
            if (objectArchive)
                objectArchive->holdReference(loose);
            loose->release();
        }
        // Steps to the first event not yet looked at. For a loose track at 2, a replacement goes
        // in at 3 and slides to 2 on the removal, so the walk goes on at 3; a track merely dropped
        // leaves its successor at 2, so the index stays.
        i += (inserted ? 1 : 0) + (removed ? 0 : 1);
    }
}

} // namespace

// The class version given here is the constant readBinary tests. A later format needs a higher
// number here while the constant stays at 1, or records of version 1 would be read without their
// groups.
MetaClass MGroupEvent::metaClass("MGroupEvent", &createGroupEvent, nullptr, &MPartEvent::metaClass,
                                 kFirstWithVirtualGroups);

MGroupEvent::MGroupEvent(const ConstString& name)
{
    IPtr<MTrackList> list = IPtr<MTrackList>::adopt(new MTrackList(name));
    setListNode(list.get());
}

void MGroupEvent::collectTracks(std::vector<MTrackEvent*>& out, bool recursive) const
{
    collectNode(this, out, recursive);
}

void MGroupEvent::setLength(double length)
{
    MPartEvent::setLength(length);
    std::vector<MTrackEvent*> tracks;
    // Gathering comes first, so the read accessors are closed again before any track changes its
    // length.
    collectTracks(tracks, true);
    for (MTrackEvent* track : tracks)
        track->setLength(length);
}

void MGroupEvent::setRoot(MRoot* root)
{
    MPartEvent::setRoot(root);
    // Reaches the groups listed by now; those listed later get the root in createVirtualGroup or
    // addVirtualGroup.
    for (MVirtualGroupEvent* group : groups_)
        group->setRoot(root);
}

bool MGroupEvent::writeBinary(CmStreamContext& archive) const
{
    if (!MPartEvent::writeBinary(archive))
        return false;
    CmLinkedList groups;
    for (MVirtualGroupEvent* group : groups_)
        if (!groups.append(group))
            return false;
    // The list is written even when it is empty, because readBinary expects one in every record
    // from version 1 on.
    return groups.writeBinary(archive) && archive.getResult() == 0;
}

bool MGroupEvent::readBinary(CmStreamContext& archive)
{
    if (!MPartEvent::readBinary(archive))
        return false;
    MListNode* node = getListNode();
    // Stands before the version test, since records too old for virtual groups return there and
    // would otherwise keep their loose automation tracks.
    if (node && node->isTypeOf("MTrackList", true))
        convertLooseAutomationTracks(*static_cast<MTrackList*>(node), archive);
    if (CmObjectArchive::storedVersion(archive, metaClass) < kFirstWithVirtualGroups)
        return true;
    CmLinkedList list;
    // A failed read does not end the method here: the groups that did arrive must still reach
    // keepReadGroups, which clears the flags of their members.
    bool complete = list.readBinaryWhole(archive);
    std::vector<MVirtualGroupEvent*> read;
    for (int32_t i = 0; i < list.count(); ++i) {
        CmObject* entry = list.at(i);
        if (entry && entry->isTypeOf("MVirtualGroupEvent", true))
            read.push_back(static_cast<MVirtualGroupEvent*>(entry));
        else
            complete = false;
    }
    return keepReadGroups(read, complete);
}

bool MGroupEvent::store(FAttributes& attributes) const
{
    MPartEvent::store(attributes);
    // Every group goes under the same name, so the entries form the list that restore counts and
    // walks.
    for (MVirtualGroupEvent* group : groups_)
        attributes.addObject("Virtual Groups", group, false);
    return true;
}

bool MGroupEvent::restore(const FAttributes& attributes)
{
    if (!MPartEvent::restore(attributes))
        return false;
    auto& source = const_cast<FAttributes&>(attributes);
    source.resetList("Virtual Groups");
    const int32_t count = source.getListCount("Virtual Groups");
    // Keeps the restored groups alive until addVirtualGroup has taken its own reference; a refused
    // group loses this one when the method returns.
    std::vector<IPtr<CmObject>> held;
    std::vector<MVirtualGroupEvent*> read;
    bool complete = true;
    for (int32_t i = 0; complete && i < count; ++i) {
        held.push_back(IPtr<CmObject>::adopt(source.getNextObject("Virtual Groups", "MVirtualGroupEvent")));
        complete = bool(held.back());
        if (complete)
            read.push_back(static_cast<MVirtualGroupEvent*>(held.back().get()));
    }
    return keepReadGroups(read, complete);
}

bool MGroupEvent::keepReadGroups(const std::vector<MVirtualGroupEvent*>& read, bool complete)
{
    // Compares each entry with the earlier ones. Two different events that share one underlying
    // group count as a duplicate too, which findListed alone would not notice.
    for (size_t i = 0; complete && i < read.size(); ++i)
        for (size_t j = 0; complete && j < i; ++j)
            complete = read[j] != read[i] && read[j]->getGroup() != read[i]->getGroup();
    if (!complete) {
        for (size_t i = 0; i < read.size(); ++i) {
            bool seen = false;
            for (size_t j = 0; j < i; ++j)
                seen = seen || read[j]->getGroup() == read[i]->getGroup();
            if (!seen)
                read[i]->markMembers(false);
        }
        // An event may belong to a group just refused and to a listed one as well. Clearing the
        // first took its flag away, so the listed groups flag their members again.
        for (MVirtualGroupEvent* group : groups_)
            group->markMembers(true);
        return false;
    }
    // The old list goes first, otherwise addVirtualGroup would turn away a group that is already
    // listed.
    clearVirtualGroups();
    for (MVirtualGroupEvent* group : read)
        addVirtualGroup(group);
    return true;
}

MGroupEvent::~MGroupEvent()
{
    clearVirtualGroups();
}

void MGroupEvent::clearVirtualGroups()
{
    for (MVirtualGroupEvent* group : groups_) {
        // Someone else may hold a reference and keep the group alive, so it must not go on
        // pointing to this root.
        group->setRoot(nullptr);
        group->release();
    }
    groups_.clear();
}

MVirtualGroupEvent* MGroupEvent::createVirtualGroup(const ConstString& name)
{
    // The creation reference becomes the list's own, hence no addRef; the caller gets a pointer it
    // must not release.
    auto* group = new MVirtualGroupEvent(name);
    group->setRoot(getRoot());
    groups_.push_back(group);
    return group;
}

bool MGroupEvent::addVirtualGroup(MVirtualGroupEvent* group, int32_t place)
{
    if (!group || findListed(group) >= 0)
        return false;
    group->markMembers(true);
    group->setRoot(getRoot());
    group->addRef();
    if (place < 0 || size_t(place) >= groups_.size())
        groups_.push_back(group);
    else
        groups_.insert(groups_.begin() + place, group);
    return true;
}

bool MGroupEvent::removeVirtualGroup(MVirtualGroupEvent* group)
{
    const int32_t index = findListed(group);
    if (index < 0)
        return false;
    group->markMembers(false);
    groups_.erase(groups_.begin() + index);
    // Comes last because this may be the final reference; the members are unflagged while the
    // group surely exists.
    group->release();
    return true;
}

MVirtualGroupEvent* MGroupEvent::findVirtualGroup(const MEvent* event) const
{
    for (MVirtualGroupEvent* group : groups_)
        if (group->getGroup()->containsMember(event))
            return group;
    return nullptr;
}

int32_t MGroupEvent::findListed(const MVirtualGroupEvent* group) const
{
    for (size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i] == group)
            return int32_t(i);
    return -1;
}

} // namespace vorn
