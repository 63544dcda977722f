// MTransferMatrix, MTransferEvent and MLinkMap: the ranges, tracks, groups and entries of a
// range copy, its split by time base and the snap alignment of a paste range.
#include "engine/mtransfermatrix.h"

#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/mevent.h"
#include "engine/mtransfertrack.h"
#include "engine/mvirtualgroup.h"

#include <algorithm>
#include <cstring>

namespace vorn {

namespace {

MTransferTrack* trackOf(CmILink* link)
{
    return static_cast<MTransferTrack*>(link);
}

// A clone of the track; a folder's children are cloned with it (a folder's own copy starts
// without children).
MTransferTrack* cloneWithChildren(const MTransferTrack& track)
{
    auto* copy = static_cast<MTransferTrack*>(track.clone());
    if (track.isFolder())
        for (CmILink* link : linksOf<CmILink>(static_cast<const MTransferFolder&>(track).getChildren()))
            static_cast<MTransferFolder*>(copy)->addChild(cloneWithChildren(*trackOf(link)));
    return copy;
}

// The track's events, its automation's events and its children's, in that order, depth first.
void collectAllEvents(const MTransferTrack& track, std::vector<MEvent*>& events)
{
    // The copy constructor matches originals to clones by position in this walk, so the order must
    // depend on nothing but the structure of the tracks. The pointers are borrowed.
    for (CmIDLink* link = track.getEvents().getHead(); link; link = link->getNext())
        events.push_back(static_cast<MEvent*>(link));
    for (CmILink* link : linksOf<CmILink>(track.getAutoTracks()))
        if (MTransferTrack* content = static_cast<MTransferAutoTrack*>(link)->getContent())
            collectAllEvents(*content, events);
    if (track.isFolder())
        for (CmILink* link : linksOf<CmILink>(static_cast<const MTransferFolder&>(track).getChildren()))
            collectAllEvents(*trackOf(link), events);
}

void collectAllEvents(const CmILinkedList& tracks, std::vector<MEvent*>& events)
{
    for (CmILink* link : linksOf<CmILink>(tracks))
        collectAllEvents(*trackOf(link), events);
}

void collectPlainTracks(const CmILinkedList& tracks, std::vector<MTransferTrack*>& out)
{
    for (CmILink* link : linksOf<CmILink>(tracks)) {
        MTransferTrack* track = trackOf(link);
        // A folder is replaced by its contents at its own place: A, folder(B, C), D comes out as
        // A, B, C, D.
        if (track->isFolder())
            collectPlainTracks(static_cast<MTransferFolder*>(track)->getChildren(), out);
        else
            out.push_back(track);
    }
}

} // namespace

// ---- MTransferEvent ----

MTransferEvent::MTransferEvent(FUnknown* object) : object_(object)
{
    if (object_)
        object_->addRef();
}

// Delegates so that the copy adds its own reference to the shared object. A memberwise copy would
// release it once too often.
MTransferEvent::MTransferEvent(const MTransferEvent& other) : MTransferEvent(other.object_) {}

MTransferEvent::~MTransferEvent()
{
    if (object_)
        object_->release();
}

// ---- MTransferMatrix ----

MTransferMatrix::MTransferMatrix()
{
    // Must be set before the first append: addTrack and addVirtualGroup hand their reference to
    // the list and do not release it.
    tracks_.setOwnership(CmContainer::kTakesOver);
    groups_.setOwnership(CmContainer::kTakesOver);
}

MTransferMatrix::MTransferMatrix(const MTransferMatrix& other)
    : CmObject(other), range_(other.range_), flags_(other.flags_), objects_(other.objects_)
{
    tracks_.setOwnership(CmContainer::kTakesOver);
    groups_.setOwnership(CmContainer::kTakesOver);
    // The entries are new, but each refers to the same object as the entry it was copied from.
    for (const auto& entry : other.transferEvents_)
        transferEvents_.push_back(std::make_unique<MTransferEvent>(*entry));
    for (CmILink* link : linksOf<CmILink>(other.tracks_))
        tracks_.append(cloneWithChildren(*trackOf(link)));
    // The copied groups hold the copies of their members: the events of both matrices pair up
    // in the same walk order.
    std::vector<MEvent*> originals;
    std::vector<MEvent*> copies;
    collectAllEvents(other.tracks_, originals);
    collectAllEvents(tracks_, copies);
    // If the two walks differ in length, positions no longer correspond. The groups are then still
    // created, but without members, rather than with wrong ones.
    const bool paired = originals.size() == copies.size();
    for (CmIDLink* link = other.groups_.getHead(); link; link = link->getNext()) {
        auto* group = static_cast<MVirtualGroupEvent*>(link);
        MVirtualGroupEvent* copy = addVirtualGroup(group->getName());
        // Position i names the same event in both walks. If the walk gives e0, e1, e2 and the
        // group holds e0 and e2, the copied group receives the clones at 0 and 2.
        for (size_t i = 0; paired && i < originals.size(); ++i)
            if (group->getGroup()->containsMember(originals[i]))
                copy->getGroup()->addMember(copies[i]);
    }
}

MTransferMatrix::~MTransferMatrix() = default;

bool MTransferMatrix::addTrack(MTransferTrack* track)
{
    // The list takes the caller's reference when the append succeeds. False means null or a
    // refused append.
    return track && tracks_.append(track);
}

MTransferTrack* MTransferMatrix::findTrack(const char* sourceClass) const
{
    // Looks at the top level and does not descend into folders. A null class matches the first
    // track; a track without a source class is found in no other way.
    for (CmILink* link : linksOf<CmILink>(tracks_)) {
        const char* own = trackOf(link)->getSourceClass();
        if (!sourceClass || (own && std::strcmp(own, sourceClass) == 0))
            return trackOf(link);
    }
    return nullptr;
}

int32_t MTransferMatrix::getFirstIndex() const
{
    const std::vector<MTransferTrack*> tracks = linksOf<MTransferTrack>(tracks_);
    return tracks.empty() ? -1 : tracks.front()->getIndex();
}

bool MTransferMatrix::collectTracks(std::vector<MTransferTrack*>& tracks) const
{
    // Appends to the caller's vector, so entries already in it stay and count towards the result.
    collectPlainTracks(tracks_, tracks);
    return !tracks.empty();
}

void MTransferMatrix::setRange(double start, double end, const MContext* ctx)
{
    // The conversion fills the whole triple from seconds. The seconds are then set again, so they
    // hold exactly the values passed in, whatever the conversion did to them.
    range_ = MRangeTriple::fromSeconds(ctx, start, end);
    range_.seconds.set(start, end);
}

MVirtualGroupEvent* MTransferMatrix::addVirtualGroup(const ConstString& name)
{
    auto* group = new MVirtualGroupEvent(name);
    // The list now holds the reference; the caller gets a borrowed pointer, valid as long as the
    // group stays in this matrix.
    groups_.append(group);
    return group;
}

MVirtualGroupEvent* MTransferMatrix::findGroupOf(const MEvent* event) const
{
    for (CmIDLink* link = groups_.getHead(); link; link = link->getNext()) {
        auto* group = static_cast<MVirtualGroupEvent*>(link);
        if (group->getGroup()->containsMember(event))
            return group;
    }
    return nullptr;
}

void MTransferMatrix::collectGroups(const CmIDLinkedList& groups)
{
    for (CmIDLink* link = groups.getHead(); link; link = link->getNext()) {
        if (!link->isTypeOf("MVirtualGroupEvent"))
            continue;
        // The originals stay in the list they came from. A copy that turns out not to be a virtual
        // group is released here, since nothing else would own it.
        MEvent* copy = static_cast<MEvent*>(link)->copy(MEvent::kCopySharingContent);
        if (copy && copy->isTypeOf("MVirtualGroupEvent"))
            groups_.append(copy);
        else if (copy)
            copy->release();
    }
}

void MTransferMatrix::addEvent(MTransferEvent* entry)
{
    if (entry)
        transferEvents_.emplace_back(entry);
}

void MTransferMatrix::insertEventAfter(MTransferEvent* entry, const MTransferEvent* after)
{
    if (!entry)
        return;
    // An unknown or null predecessor is not found, and the entry is then appended. With entries A,
    // B, C and predecessor A, the new one lands at index 1.
    auto at = std::find_if(transferEvents_.begin(), transferEvents_.end(),
                           [after](const auto& held) { return held.get() == after; });
    if (at == transferEvents_.end())
        transferEvents_.emplace_back(entry);
    else
        transferEvents_.emplace(at + 1, entry);
}

bool MTransferMatrix::removeObject(MTransferEvent* entry)
{
    auto at = std::find_if(transferEvents_.begin(), transferEvents_.end(),
                           [entry](const auto& held) { return held.get() == entry; });
    if (!entry || at == transferEvents_.end())
        return false;
    // Destroys the entry, which releases its object, so the caller's pointer must not be used
    // afterwards.
    transferEvents_.erase(at);
    return true;
}

MTransferEvent* MTransferMatrix::eventAt(int32_t index) const
{
    return index >= 0 && index < countEvents() ? transferEvents_[size_t(index)].get() : nullptr;
}

void MTransferMatrix::addObject(FUnknown* object)
{
    if (object)
        objects_.emplace_back(object);
}

bool MTransferMatrix::splitByTimeBase(MTransferMatrix& linear, MTransferMatrix& musical)
{
    // Both halves get the full range and a copy of every virtual group, because a group may have
    // members on either side.
    for (MTransferMatrix* half : {&linear, &musical}) {
        half->range_ = range_;
        half->collectGroups(groups_);
    }
    // Drains this matrix: its tracks move out, while its range and groups stay. Going from first
    // to last keeps the tracks of each half in their former order.
    while (CmILink* link = tracks_.removeFirst()) {
        MTransferTrack* track = trackOf(link);
        if (track->isFolder()) {
            MTransferFolder* linearHalf = nullptr;
            MTransferFolder* musicalHalf = nullptr;
            // Either half may come back null when the folder has nothing for it, so both are
            // tested before being added.
            static_cast<MTransferFolder*>(track)->split(linearHalf, musicalHalf);
            if (linearHalf)
                linear.addTrack(linearHalf);
            if (musicalHalf)
                musical.addTrack(musicalHalf);
            // The halves replace the folder, so the reference removeFirst handed over ends here. A
            // plain track's reference instead moves on into its half.
            track->release();
        } else {
            (track->isLinear() ? linear : musical).addTrack(track);
        }
    }
    return true;
}

void MTransferMatrix::alignToSnapPoint(MRangeTriple& range, const MContext* ctx) const
{
    const TTimeDomain& seconds = TTimeDomain::secondsDomain();
    for (CmILink* link : linksOf<CmILink>(tracks_)) {
        MTransferTrack* track = trackOf(link);
        MEvent* first = track->firstEvent();
        // The first track whose first event has a snap offset decides for the whole range; tracks
        // before it are passed over. If none qualifies, the range stays as it is.
        if (!first || first->getSnapOffset() == 0.0)
            continue;
        const TTimeDomain& d = track->getTimeBase();
        // The snap offset is applied in the domain of the list that holds the event, which may
        // differ from the track's. An event outside a list is taken to use the track's.
        const TTimeDomain& own = first->getListNode() ? first->getListNode()->getDomain() : d;
        double t = range.ticks.start;
        if (track->isLinear())
            t = seconds.convertValue(range.seconds.start, d);
        // Example with both domains equal, range start 960, event start 240, offset 120: p is
        // 1200, q is 1080, and the range moves to 840. The event then starts at 1080 and its snap
        // point lies at 1200, where its start would have been. The subtraction happens at the
        // absolute position because a conversion between time domains need not be linear.
        const double p = d.convertValue(first->getStart() + t, own);
        const double q = own.convertValue(p - first->getSnapOffset(), d);
        const double a = first->getStart();
        // A linear track's result is in the track's own base and must go back to seconds before
        // the range can move.
        if (track->isLinear())
            range.moveToSeconds(ctx, d.convertValue(q - a, seconds));
        else
            range.moveToTicks(ctx, q - a);
        return;
    }
}

// ---- MLinkMap ----

CmObject* MLinkMap::find(const CmObject* key) const
{
    // Searches in the order of adding, so for a key added twice the first value wins. A null key
    // finds nothing, since add drops pairs with a null in them.
    for (const auto& [from, to] : associations_)
        if (from.get() == key)
            return to.get();
    return nullptr;
}

void MLinkMap::add(CmObject* key, CmObject* value)
{
    if (key && value)
        associations_.emplace_back(key, value);
}

} // namespace vorn
