// MDataNode, MListNode, MPartNode and MListAccessor.
#include "engine/mdatanode.h"

#include "base/classfactory.h"
#include "base/ffixedpool.h"
#include "base/flock.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/fattributevalue.h"
#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "gui/app/uloadreport.h"
#include "storage/cmobjectarchive.h"
#include "engine/mevent.h"
#include "engine/mroot.h"
#include "engine/mtrackevent.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <unordered_map>

namespace vorn {

namespace {
FUnknown* createDataNode() { return new MDataNode; }
FUnknown* createListNode() { return new MListNode; }
FUnknown* createPartNode() { return new MPartNode; }
constexpr int32_t kPriorityLimit = 0x3FFFFFFF;
} // namespace

MetaClass MDataNode::metaClass("MDataNode", &createDataNode, nullptr, &CmObject::metaClass);
MetaClass MListNode::metaClass("MListNode", &createListNode, nullptr, &MDataNode::metaClass);
MetaClass MPartNode::metaClass("MPartNode", &createPartNode, nullptr, &MListNode::metaClass);

MDataNode::MDataNode(const MDataNode& other)
    : CmObject(other), name_(other.name_), domain_(other.domain_), flags_(other.flags_ & (kDistinctPositions | kKeepsContextList))
{
}

MDataNode::~MDataNode()
{
    if (root_)
        root_->removeChangedNode(this);
    if (updateNotice_)
        updateNotice_->release();
}

void MDataNode::deferUpdate(int32_t message)
{
    // A change that completes at once leaves settling for later where that can wait: settling
    // at every write walks the whole list each time, which makes writing many events quadratic.
    // A node without root (whose change the hub completes at once unless someone depends on
    // it) settles when it enters a project.
    if (!root_) {
        CmObject::deferUpdate(message);
        return;
    }
    if (!root_->addChangedNode(this))
        applyPending(true);
}

namespace {

// The track whose content the node is; null for the nodes of other events. Only tracks answer
// isTrack, which spares the test by class name at every edit of the node.
MTrackEvent* owningTrack(const MDataNode& node)
{
    MEvent* owner = node.getOwner(0);
    return owner && owner->isTrack() ? static_cast<MTrackEvent*>(owner) : nullptr;
}

const ConstString kUpdateDoneId("UpdateDone");
const ConstString kNodeArgument("Node");

// Whether the notice says "UpdateDone" with the node as its only argument, found without the
// search key a lookup by name allocates.
bool isUpdateNoticeOf(const FMessage& notice, const MDataNode* node)
{
    const FAttributeList& arguments = notice.getArguments();
    auto* argument = arguments.count() == 1 ? static_cast<FStringIDAttribute*>(arguments.at(0)) : nullptr;
    // A listener that set the node again held (retained or owned) would make the node keep
    // itself alive through its notice.
    return argument && argument->hasName(kNodeArgument) && FAttributes::objectOf(*argument) == node &&
           !(argument->getFlags() & (FAttributeValue::kRetained | FAttributeValue::kOwned)) &&
           notice.getId().compare(kUpdateDoneId) == 0;
}

} // namespace

void MDataNode::applyUpdate() { applyPending(false); }

void MDataNode::applyPending(bool completing)
{
    // The track (and with it the node) stays while it handles the notice.
    IPtr<MTrackEvent> track(root_ && !root_->areUpdatesSuspended() ? owningTrack(*this) : nullptr);
    if (!track) {
        if (completing)
            completeAtOnce();
        return;
    }
    // Held here as well, so that a listener that hears another update of this node meanwhile
    // gets a notice of its own.
    IPtr<FMessage> notice(updateNotice());
    track->notify(notice);
    // A notice a listener changed (one that holds the node now, say) is not heard again.
    if (updateNotice_ == notice.get() && !isUpdateNoticeOf(*notice, this)) {
        updateNotice_->release();
        updateNotice_ = nullptr;
    }
    // The root stays until its lock is given back, though the update may take the node out of
    // it and its last reference go meanwhile. A node the notice took out of every project is
    // shared under no lock.
    IPtr<MRoot> root(root_);
    FRwLock* lock = root ? &root->getEventLock() : nullptr;
    if (lock)
        lock->lockWrite();
    track->processUpdate(this);
    // Completing in the same round of the lock spares a second one, unless the update moved
    // the node, queued it or suspended the root's updates meanwhile.
    const bool completed =
        completing && root && root_ == root.get() && !(flags_ & kQueued) && !root->areUpdatesSuspended();
    if (completed) {
        if (root->queuesChanges())
            settle();
        pending_ = 0;
    }
    if (lock)
        lock->unlockWrite();
    if (completing && !completed)
        completeAtOnce();
}

void MDataNode::completeAtOnce()
{
    // A root that does not queue yet settles its nodes when it starts to (activation); one that
    // queues without a hub to deliver the queue has no later time.
    complete(root_ && root_->queuesChanges());
}

FMessage* MDataNode::updateNotice()
{
    // Building a message for each update cost as much as the rest of an edit of a long list.
    if (updateNotice_ && updateNotice_->getRefCount() == 1) {
        // What a listener did to it before its last release is seen before it is read.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (isUpdateNoticeOf(*updateNotice_, this))
            return updateNotice_;
    }
    if (updateNotice_)
        updateNotice_->release();
    updateNotice_ = new FMessage("UpdateDone");
    updateNotice_->setObject("Node", this, false);
    return updateNotice_;
}

void MDataNode::updateDone(int32_t) { complete(root_ != nullptr); }

void MDataNode::complete(bool settling)
{
    if (flags_ & kQueued)
        return;
    if (!root_ || root_->areUpdatesSuspended()) {
        // Without root nothing is shared under a lock; while updates are suspended the lock
        // may be held by the suspending code, so what settles waits for the next batch.
        if (!root_ && settling)
            settle();
        pending_ = 0;
        return;
    }
    FRwLock& lock = root_->getEventLock();
    lock.lockWrite();
    if (settling)
        settle();
    pending_ = 0;
    lock.unlockWrite();
}

void MDataNode::settleTree()
{
    settle();
    MAccessor* accessor = newAccessor(MAccessor::kUnlocked);
    if (!accessor)
        return;
    while (MEvent* event = accessor->next())
        settleContentOf(*event);
    accessor->release();
}

void settleContentOf(const MEvent& event)
{
    if (MListNode* content = event.getListNode())
        content->settleTree();
    for (int32_t i = 0; i < event.countExtraNodes(); ++i)
        if (MDataNode* extra = event.getExtraNode(i))
            extra->settleTree();
}

String storableName(const ConstString& name)
{
    String kept;
    kept.assign(name, archivableLength(name.rawBuffer(), name.length(), name.isWide()));
    return kept;
}

void MDataNode::setName(const ConstString& name)
{
    const String kept = storableName(name);
    if (name_.compare(kept) == 0)
        return;
    name_ = kept;
    pending_ |= kChanged | kNameChanged;
    changed(kMsgChanged);
}

void MDataNode::childChanged(MEvent*, bool modified)
{
    pending_ |= modified ? (kModified | kChanged) : kChanged;
    if (owningTrack(*this))
        pending_ |= kChildOfTrackChanged;
}

bool MDataNode::activate()
{
    pending_ |= kActivation;
    changed(kMsgChanged);
    return true;
}

bool MDataNode::deactivate()
{
    if (root_ && !root_->areUpdatesSuspended()) {
        pending_ |= kActivation;
        changed(kMsgChanged);
    }
    return true;
}

void MDataNode::setRoot(MRoot* root)
{
    if (root == root_)
        return;
    if (root_)
        root_->removeChangedNode(this);
    else
        complete(true);
    root_ = root;
}

void MDataNode::lock(int32_t kind, bool on) const
{
    if (!root_)
        return;
    FRwLock& lock = root_->getEventLock();
    if (kind == MAccessor::kRead)
        on ? lock.lockRead() : lock.unlockRead();
    else if (kind == MAccessor::kWrite)
        on ? lock.lockWrite() : lock.unlockWrite();
}

void MDataNode::addDirtyFlags(uint32_t bits)
{
    pending_ |= bits;
    if (bits & kInvalidated)
        flags_ &= ~kInstanceCountValid;
}

void MDataNode::addOwner(MEvent* event)
{
    if (event)
        owners_.push_back(event);
    flags_ &= ~kInstanceCountValid;
}

void MDataNode::removeOwner(MEvent* event)
{
    auto it = std::find(owners_.begin(), owners_.end(), event);
    if (it != owners_.end())
        owners_.erase(it);
    flags_ &= ~kInstanceCountValid;
}

MEvent* MDataNode::getOwner(int32_t index) const
{
    return index >= 0 && index < int32_t(owners_.size()) ? owners_[size_t(index)] : nullptr;
}

int32_t MDataNode::getInstanceCount() const
{
    if (flags_.load(std::memory_order_acquire) & kInstanceCountValid)
        return instanceCount_.load(std::memory_order_relaxed);
    int32_t sum = 0;
    for (MEvent* owner : owners_)
        sum += owner->getInstanceCount();
    instanceCount_.store(sum, std::memory_order_relaxed);
    const_cast<MDataNode*>(this)->flags_.fetch_or(kInstanceCountValid, std::memory_order_release);
    return sum;
}

void MDataNode::takeEvent(MEvent* event)
{
    event->setParentNode(this);
    if (root_)
        event->setRoot(root_);
    flags_ &= ~kMaxPriorityValid;
    if (!event->isRecording() && !(flags_ & kNoModifications))
        pending_ |= kModified;
    pending_ |= kChanged | kEventsAddedOrRemoved;
    childChanged(event, false);
}

void MDataNode::releaseEvent(MEvent* event)
{
    event->setParentNode(nullptr);
    flags_ &= ~kMaxPriorityValid;
    if (!event->isRecording() && !(flags_ & kNoModifications))
        pending_ |= kModified;
    pending_ |= kChanged | kEventsAddedOrRemoved;
    childChanged(event, false);
}

bool MDataNode::invalidateContent()
{
    pending_ |= kInvalidated;
    flags_ &= ~kInstanceCountValid;
    changed(kMsgChanged);
    MAccessor* accessor = newAccessor(MAccessor::kUnlocked);
    if (!accessor)
        return true;
    bool ok = true;
    while (MEvent* event = accessor->next()) {
        if (event->getListNode() && !event->getListNode()->invalidateContent()) {
            ok = false;
            break;
        }
    }
    accessor->release();
    return ok;
}

int32_t MDataNode::getMaxPriority()
{
    if ((flags_ & kMaxPriorityValid) && maxPriority_ <= kPriorityLimit)
        return maxPriority_;
    std::vector<MEvent*> events;
    if (MAccessor* accessor = newAccessor(MAccessor::kUnlocked)) {
        while (MEvent* event = accessor->next())
            events.push_back(event);
        accessor->release();
    }
    int64_t largest = 0;
    for (MEvent* event : events)
        largest = std::max<int64_t>(largest, std::llabs(int64_t(event->getPriority())));
    if (largest > kPriorityLimit) {
        std::map<int32_t, int32_t> ranks;
        for (MEvent* event : events)
            ranks.emplace(event->getPriority(), 0);
        int32_t rank = 0;
        for (auto& entry : ranks)
            entry.second = rank++;
        for (MEvent* event : events)
            event->setPriority(ranks[event->getPriority()]);
        largest = int32_t(ranks.size()) - 1;
    }
    maxPriority_ = int32_t(largest);
    flags_ |= kMaxPriorityValid;
    return maxPriority_;
}

int32_t MDataNode::nextPriority()
{
    maxPriority_ = getMaxPriority() + 1;
    flags_ |= kMaxPriorityValid;
    return maxPriority_;
}

bool MDataNode::store(FAttributes& attributes) const
{
    if (!name_.isEmpty())
        attributes.setString("Name", name_, true);
    return domain_.store(attributes, "Domain");
}

bool MDataNode::restore(const FAttributes& attributes)
{
    flags_ &= ~kMaxPriorityValid;
    String name;
    if (attributes.getString("Name", name))
        name_ = storableName(name);
    else
        name_ = FString();
    // A set without a domain (or with an unusable one) keeps the node's domain.
    if (attributes.getAttributes("Domain"))
        domain_.restore(attributes, "Domain");
    return true;
}

bool MDataNode::writeBinary(CmStreamContext& archive) const
{
    if (!writeArchivedString(archive.getStreamer(), name_))
        return false;
    return domain_.writeBinary(archive) && archive.getResult() == 0;
}

bool MDataNode::readBinary(CmStreamContext& archive)
{
    String name;
    if (!readArchivedString(archive.getStreamer(), name))
        return false;
    TTimeDomain domain;
    if (!domain.readBinary(archive))
        return false;
    name_ = name;
    domain_ = domain;
    flags_ &= ~kMaxPriorityValid;
    return archive.getResult() == 0;
}

// ---------------------------------------------------------------------------------------------

MListNode::MListNode()
{
    flags_ |= kIndexed | kIndexStale;
}

MListNode::MListNode(const MListNode& other) : MDataNode(other)
{
    flags_ |= (other.flags_ & kIndexed) | kIndexStale;
    for (CmIDLink* link = other.events_.getHead(); link; link = link->getNext()) {
        auto* copy = static_cast<MEvent*>(static_cast<MEvent*>(link)->clone());
        if (!copy)
            continue;
        events_.append(copy);
        copy->setParentNode(this);
    }
}

MListNode::~MListNode()
{
    unlinkAll();
}

MEvent* MListNode::head() const
{
    return static_cast<MEvent*>(events_.getHead());
}

MEvent* MListNode::tail() const
{
    return static_cast<MEvent*>(events_.getTail());
}

bool MListNode::unlinkAll()
{
    bool modifying = false;
    while (CmIDLink* link = events_.removeFirst()) {
        auto* event = static_cast<MEvent*>(link);
        event->setParentNode(nullptr);
        modifying = modifying || !event->isRecording();
        event->release();
    }
    hint_ = nullptr;
    sought_.store(nullptr, std::memory_order_relaxed);
    markIndexStale();
    return modifying;
}

void MListNode::clearEvents()
{
    if (!head())
        return;
    // The pending bits are those the events leaving one by one would leave; the notice names
    // no event, as it is about all of them.
    const bool modified = unlinkAll() && !(flags_ & kNoModifications);
    flags_ &= ~kMaxPriorityValid;
    addDirtyFlags((modified ? uint32_t(kModified) : 0u) | kChanged | kEventsAddedOrRemoved);
    childChanged(nullptr, false);
    // Delivered as a write that leaves changes pending is: at once, or with the root's next pass.
    deferUpdate(kMsgChanged);
}

void MListNode::markIndexStale()
{
    flags_ |= kIndexStale;
    index_.clear();
}

void MListNode::settle()
{
    if (flags_ & kIndexStale)
        rebuildIndex();
}

MEvent* MListNode::eventAt(int32_t index) const
{
    MAccessor* accessor = newAccessor(MAccessor::kRead);
    MEvent* event = accessor->at(index);
    accessor->release();
    return event;
}

MAccessor* MListNode::newAccessor(int32_t kind) const
{
    return new MListAccessor(const_cast<MListNode*>(this), kind);
}

bool MListNode::removeEvent(MEvent* event)
{
    MAccessor* accessor = newAccessor(MAccessor::kWrite);
    bool removed = accessor->contains(event) && accessor->remove(event);
    accessor->release();
    return removed;
}

bool MListNode::addEvent(MEvent* event)
{
    MAccessor* accessor = newAccessor(MAccessor::kWrite);
    bool added = accessor->add(event);
    accessor->release();
    return added;
}

int32_t MListNode::placeOf(const MEvent* event) const
{
    if (!event || event->getParentNode() != this || !(event->getPrevious() || head() == event))
        return -1;
    int32_t place = 0;
    for (auto* e = static_cast<const MEvent*>(event->getPrevious()); e && e->getStart() == event->getStart();
         e = static_cast<const MEvent*>(e->getPrevious()))
        ++place;
    return place;
}

void MListNode::putBack(MEvent* event, int32_t index)
{
    if (index < 0 || placeOf(event) < 0)
        return;
    const double start = event->getStart();
    // The last event before the events of the start.
    auto* before = static_cast<MEvent*>(event->getPrevious());
    while (before && before->getStart() == start)
        before = static_cast<MEvent*>(before->getPrevious());
    events_.remove(static_cast<CmIDLink*>(event));
    for (auto* e = before ? static_cast<MEvent*>(before->getNext()) : head();
         index > 0 && e && e->getStart() == start; e = static_cast<MEvent*>(e->getNext()), --index)
        before = e;
    if (before)
        events_.insertAfter(before, event);
    else
        events_.prepend(event);
    hint_ = event;
    markIndexStale();
}

void MListNode::setRoot(MRoot* root)
{
    if (root == root_)
        return;
    MDataNode::setRoot(root);
    for (CmIDLink* link = events_.getHead(); link; link = link->getNext())
        static_cast<MEvent*>(link)->setRoot(root);
}

bool MListNode::insertOrdered(MEvent* event)
{
    if (!event || event->getNext() || event->getPrevious() || head() == event)
        return false;
    double start = event->getStart();
    MEvent* first = head();
    if (!first || first->getStart() > start)
        return events_.prepend(event);
    int32_t kind = event->getOrderKind();
    // Events behind the last one not after start would all be passed over.
    for (MEvent* e = lastNotAfter(start); e; e = static_cast<MEvent*>(e->getPrevious())) {
        if (e->getStart() == start) {
            if (kind == MEvent::kOrderByVertical) {
                if (e->getVertical() >= event->getVertical())
                    continue;
                return events_.insertAfter(e, event);
            }
            if (kind == MEvent::kOrderByPriority) {
                if (e->getPriority() > event->getPriority())
                    continue;
                if (e->getPriority() < event->getPriority())
                    return events_.insertAfter(e, event);
                MEvent* last = e;
                while (auto* n = static_cast<MEvent*>(last->getNext())) {
                    if (n->getStart() != start)
                        break;
                    last = n;
                }
                event->setPriority(last->getPriority() + 1);
                return events_.insertAfter(last, event);
            }
            return events_.insertAfter(e, event);
        }
        if (e->getStart() < start)
            return events_.insertAfter(e, event);
    }
    return events_.prepend(event);
}

bool MListNode::linkRead(MEvent* event)
{
    const MEvent* last = tail();
    if ((flags_ & kTrackList) || !last || !(event->getStart() < last->getStart()))
        return events_.append(event);
    return insertOrdered(event);
}

MEvent* MListNode::lastNotAfter(double start) const
{
    MEvent* const last = tail();
    if (!last || last->getStart() <= start)
        return last;
    MEvent* const first = head();
    if (first->getStart() > start)
        return nullptr;
    // One link of a walk toward the place; the event there once the walk has arrived. The first
    // event is not after start, so a walk back ends at it at the latest.
    auto step = [start](MEvent*& at) -> MEvent* {
        if (at->getStart() > start) {
            at = static_cast<MEvent*>(at->getPrevious());
            return at->getStart() <= start ? at : nullptr;
        }
        auto* next = static_cast<MEvent*>(at->getNext());
        if (!next || next->getStart() > start)
            return at;
        at = next;
        return nullptr;
    };
    // An event moved by a little lands a few links from the hint; one moved far (past all
    // others, or back before them) near an end. So the walk from the hint goes alone for a few
    // links, then walks from the first and the last event take turns with it, and the first to
    // arrive answers: no walk goes much further than the shortest.
    constexpr int32_t kHintLinks = 16;
    MEvent* walks[] = {hint_ ? hint_ : last, first, last};
    for (int32_t i = 0; i < kHintLinks; ++i)
        if (MEvent* found = step(walks[0]))
            return found;
    for (;;)
        for (MEvent*& at : walks)
            if (MEvent* found = step(at))
                return found;
}

void MListNode::rebuildIndex()
{
    index_.clear();
    MEvent* owner = getOwner(0);
    if (owner && owner->isRecording())
        return;
    flags_ &= ~kIndexStale;
    if (!(flags_ & kIndexed) || events_.count() <= kIndexStep)
        return;
    int32_t position = 0;
    for (CmIDLink* link = events_.getHead(); link; link = link->getNext(), ++position)
        if (position % kIndexStep == 0)
            index_.push_back(static_cast<MEvent*>(link));
}

void MListNode::storeEvents(FAttributes& attributes, const char* listName) const
{
    for (CmIDLink* link = events_.getHead(); link; link = link->getNext())
        attributes.addObject(listName, static_cast<MEvent*>(link), false);
}

bool MListNode::restoreEvents(const FAttributes& attributes, const char* listName)
{
    const bool whole = restoreEventRecords(attributes, listName, StoredEventCopies::kOfHeldEvents, [this](MEvent* event) {
        if (!hasFinitePosition(*event) || !linkRead(event))
            return false;
        event->setParentNode(this);
        return true;
    });
    markIndexStale();
    return whole;
}

bool MListNode::store(FAttributes& attributes) const
{
    MDataNode::store(attributes);
    storeEvents(attributes, "Events");
    return true;
}

bool MListNode::writeBinary(CmStreamContext& archive) const
{
    return MDataNode::writeBinary(archive) && writeEvents(archive);
}

bool MListNode::writeEvents(CmStreamContext& archive) const
{
    return writeEventRecords(archive, events_);
}

bool writeEventRecords(CmStreamContext& archive, const CmIDLinkedList& events)
{
    FStreamer& streamer = archive.getStreamer();
    const int64_t countPosition = streamer.tell();
    const int32_t counted = events.count();
    if (!streamer.writeInt32(counted))
        return false;
    int32_t written = 0;
    for (CmIDLink* link = events.getHead(); link; link = link->getNext()) {
        if (!archive.writeObject(static_cast<MEvent*>(link)))
            break;
        ++written;
    }
    if (written < counted) {
        const int64_t end = streamer.tell();
        if (countPosition < 0 || streamer.seek(countPosition, FStreamer::kSeekSet) < 0 || !streamer.writeInt32(written))
            return false;
        streamer.seek(end, FStreamer::kSeekSet);
    }
    return archive.getResult() == 0;
}

bool MListNode::readBinary(CmStreamContext& archive)
{
    return MDataNode::readBinary(archive) && readEvents(archive);
}

bool MListNode::readEvents(CmStreamContext& archive)
{
    const bool read = readObjectRecords(archive, "MEvent", [this](CmObject* object) {
        auto* event = static_cast<MEvent*>(object);
        // An event already listed (a back-reference to one read before) is not linked twice; one
        // whose record brought a position that is not finite is left out.
        if (event->getParentNode() || !hasFinitePosition(*event) || !linkRead(event)) {
            if (!event->getParentNode())
                reportEventsLeftOut();
            event->release();
            return;
        }
        // The list holds the reference the archive gave.
        event->setParentNode(this);
    });
    markIndexStale();
    flags_ &= ~kMaxPriorityValid;
    return read;
}

// Saved again, the project no longer holds them: the user is told.
void reportEventsLeftOut()
{
    ULoadReport::instance().addLineOnce(
        "events", UTranslator::translateText(u"Damaged events of the project could not be read and were left out."));
}

bool hasFinitePosition(const MEvent& event)
{
    return std::isfinite(event.getStart()) && std::isfinite(event.getLength());
}

MEvent* eventToHold(MEvent* event, StoredEventCopies copies)
{
    // An event held already (a document naming one stored event in two holders, or attributes
    // stored from live events) cannot be linked into a second list: this one takes a copy of it.
    if (copies == StoredEventCopies::kOfHeldEvents && !event->getParentNode())
        return event;
    auto* copy = static_cast<MEvent*>(event->clone());
    event->release();
    return copy;
}

bool restoreEventRecords(const FAttributes& attributes, const char* listName, StoredEventCopies copies,
                         const std::function<bool(MEvent*)>& take)
{
    auto& source = const_cast<FAttributes&>(attributes);
    source.resetList(listName);
    const int32_t count = source.getListCount(listName);
    bool whole = true;
    // Walked by its count: an entry that makes no event (its class unknown here) is passed over.
    for (int32_t i = 0; i < count; ++i) {
        auto* event = static_cast<MEvent*>(source.getNextObject(listName, "MEvent"));
        if (!event || !(event = eventToHold(event, copies))) {
            whole = false;
            continue;
        }
        if (!take(event)) {
            event->release();
            whole = false;
        }
    }
    return whole;
}

bool readObjectRecords(CmStreamContext& archive, const char* className, const std::function<void(CmObject*)>& take)
{
    int32_t count = 0;
    if (!archive.getStreamer().readInt32(count))
        return false;
    // Every object record takes at least four bytes.
    if (!archive.countFits(count, 4)) {
        archive.setError(CmObjectArchive::kBadObject, className);
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        CmObject* object = archive.readHeldObject(className);
        if (!object) {
            const int32_t result = archive.getResult();
            if (CmObjectArchive::lostPlace(result))
                return false;
            archive.clearResult();
            continue;
        }
        take(object);
    }
    return archive.getResult() == 0;
}

bool MListNode::restore(const FAttributes& attributes)
{
    MDataNode::restore(attributes);
    // As in the binary form, an event that cannot be read is left out and the node keeps the
    // others: one damaged note must not refuse its part, its track and the project.
    if (!restoreEvents(attributes, "Events"))
        reportEventsLeftOut();
    return true;
}

MListNode* newNodeLike(const MListNode* node)
{
    const MetaClass* record = node ? node->getMetaClass() : nullptr;
    auto* fresh = record && record->create ? static_cast<MListNode*>(record->create()) : nullptr;
    if (fresh) {
        fresh->setName(node->getName());
        fresh->setDomain(node->getDomain());
    }
    return fresh;
}

namespace {

// The content nodes met in one deep copy, each with its copy.
using NodeCopies = std::unordered_map<const MListNode*, IPtr<MListNode>>;

// A clone of the node whose parts hold copies of their content in turn: a clone of a part
// shares its original's content. Parts that share one node share its one copy, as they do when
// read back from the stored project.
MListNode* cloneWithOwnContent(const MListNode& node, NodeCopies& copies)
{
    auto* copied = static_cast<MListNode*>(node.clone());
    if (!copied)
        return nullptr;
    IPtr<MAccessor> events = IPtr<MAccessor>::adopt(copied->newAccessor(MAccessor::kUnlocked));
    while (MEvent* event = events ? events->next() : nullptr) {
        MListNode* shared = event->isPart() ? event->getListNode() : nullptr;
        if (!shared)
            continue;
        auto known = copies.find(shared);
        if (known == copies.end())
            known = copies.emplace(shared, IPtr<MListNode>::adopt(cloneWithOwnContent(*shared, copies))).first;
        event->setListNode(known->second.get());
    }
    return copied;
}

} // namespace

MEvent* copyContainerEvent(const MEvent& event, MListNode* content, int32_t mode)
{
    if (mode < MEvent::kCopyDeep || mode > MEvent::kCopySharingContent)
        return nullptr;
    auto* result = static_cast<MEvent*>(event.clone());
    if (!result || mode == MEvent::kCopySharingContent)
        return result;
    MListNode* copied = nullptr;
    NodeCopies copies;
    if (mode == MEvent::kCopyDeep && content)
        copied = cloneWithOwnContent(*content, copies);
    // A copy without content starts where the content it will be given begins.
    if (mode == MEvent::kCopyWithoutContent)
        result->setOffset(0.0);
    result->setListNode(copied);
    if (copied)
        copied->release();
    return result;
}

// ---------------------------------------------------------------------------------------------

namespace {

constinit FFixedPool<sizeof(MListAccessor), MListAccessor::kPoolSize> accessorPool;

} // namespace

void* MListAccessor::operator new(std::size_t size)
{
    if (void* memory = accessorPool.allocate(size))
        return memory;
    return ::operator new(size);
}

void MListAccessor::operator delete(void* memory, std::size_t size)
{
    if (!accessorPool.free(memory))
        ::operator delete(memory);
}

MListAccessor::MListAccessor(MListNode* node, int32_t kind) : MAccessor(kind), node_(node)
{
    node_->addRef();
    node_->lock(kind_, true);
    cursor_ = node_->head();
}

MListAccessor::~MListAccessor()
{
    node_->lock(kind_, false);
    if (kind_ == kWrite && node_->getPending() != 0)
        node_->deferUpdate(kMsgChanged);
    node_->release();
}

MEvent* MListAccessor::following(MEvent* event) const
{
    auto* e = static_cast<MEvent*>(event->getNext());
    while (e && !accepts(e))
        e = static_cast<MEvent*>(e->getNext());
    return e;
}

MEvent* MListAccessor::preceding(MEvent* event) const
{
    auto* e = static_cast<MEvent*>(event->getPrevious());
    while (e && !accepts(e))
        e = static_cast<MEvent*>(e->getPrevious());
    return e;
}

MEvent* MListAccessor::next()
{
    MEvent* result = cursor_;
    if (cursor_)
        cursor_ = following(cursor_);
    return result;
}

MEvent* MListAccessor::previous()
{
    MEvent* result = cursor_;
    if (cursor_)
        cursor_ = preceding(cursor_);
    return result;
}

void MListAccessor::first()
{
    cursor_ = node_->head();
    if (cursor_ && !accepts(cursor_))
        cursor_ = following(cursor_);
}

void MListAccessor::last()
{
    cursor_ = node_->tail();
    if (cursor_ && !accepts(cursor_))
        cursor_ = preceding(cursor_);
}

void MListAccessor::seek(double position)
{
    // The index is only read here: an edit empties it and the delivery of the edits rebuilds it
    // (settle), so that readers seeking together never write it and the player's walk does not
    // allocate. An empty index leaves the seek to the other starting places.
    //
    // In the sorted list the base seek lands on the same event from wherever it starts, so it
    // starts from the latest of the index entry, the node's last seek and this cursor that
    // does not start after the position.
    MEvent* from = nullptr;
    const std::vector<MEvent*>& index = node_->index_;
    if (index.size() > 1 && position > 0.0) {
        // The entry before the first later one that starts after the position.
        auto after = std::upper_bound(index.begin() + 1, index.end(), position,
                                      [](double p, const MEvent* e) { return p < e->getStart(); });
        from = *(after - 1);
    }
    for (MEvent* candidate : {node_->sought_.load(std::memory_order_relaxed), cursor_})
        if (candidate && candidate->getStart() <= position && (!from || candidate->getStart() > from->getStart()))
            from = candidate;
    // Without a place before the position the base seek starts from the cursor, which must
    // be an accepted one as well.
    if (!from)
        from = cursor_;
    if (from) {
        cursor_ = from;
        if (filter_ && !accepts(cursor_))
            previous();
    }
    MAccessor::seek(position);
    node_->sought_.store(cursor_, std::memory_order_relaxed);
}

bool MListAccessor::removeCurrent()
{
    if (!cursor_)
        return false;
    MEvent* event = next();
    return remove(event);
}

bool MListAccessor::remove(MEvent* event)
{
    if (!event || event->getParentNode() != node_)
        return false;
    if (cursor_ == event)
        cursor_ = following(event);
    node_->releaseEvent(event);
    node_->markIndexStale();
    auto* neighbour = static_cast<MEvent*>(event->getPrevious() ? event->getPrevious() : event->getNext());
    node_->hint_ = neighbour;
    if (node_->sought_.load(std::memory_order_relaxed) == event)
        node_->sought_.store(neighbour, std::memory_order_relaxed);
    // The list's reference goes to the caller.
    return node_->events_.remove(static_cast<CmIDLink*>(event));
}

bool MListAccessor::add(MEvent* event)
{
    // An event is in one node at a time; the only event of another node has no neighbours
    // that would show it is linked, so its node tells.
    if (!event || (event->getParentNode() && event->getParentNode() != node_))
        return false;
    if (!node_->insertOrdered(event))
        return false;
    node_->hint_ = event;
    node_->takeEvent(event);
    node_->markIndexStale();
    return true;
}

bool MListAccessor::link(MEvent* event, MEvent* reference, Place place)
{
    if (!event || (event->getParentNode() && event->getParentNode() != node_) || contains(event) ||
        event->getNext() || event->getPrevious())
        return false;
    bool linked = false;
    if (place == Place::kEnd)
        linked = node_->events_.append(event);
    else if (reference && contains(reference))
        linked = place == Place::kBefore ? node_->events_.insertBefore(reference, event)
                                         : node_->events_.insertAfter(reference, event);
    if (!linked)
        return false;
    node_->hint_ = event;
    node_->takeEvent(event);
    node_->markIndexStale();
    return true;
}

bool MListAccessor::contains(MEvent* event) const
{
    return event && event->getParentNode() == node_ && (event->getPrevious() || node_->head() == event);
}

int32_t MListAccessor::indexOf(MEvent* event) const
{
    if (!contains(event))
        return -1;
    int32_t position = 0;
    for (auto* e = node_->head(); e; e = static_cast<MEvent*>(e->getNext())) {
        if (e == event)
            return accepts(e) ? position : -1;
        if (accepts(e))
            ++position;
    }
    return -1;
}

MEvent* MListAccessor::at(int32_t index) const
{
    if (index < 0)
        return nullptr;
    if (!filter_)
        return static_cast<MEvent*>(node_->events_.at(index));
    for (auto* e = node_->head(); e; e = static_cast<MEvent*>(e->getNext()))
        if (accepts(e) && index-- == 0)
            return e;
    return nullptr;
}

int32_t MListAccessor::count() const
{
    if (!filter_)
        return node_->events_.count();
    int32_t n = 0;
    for (auto* e = node_->head(); e; e = static_cast<MEvent*>(e->getNext()))
        n += accepts(e) ? 1 : 0;
    return n;
}

bool MListAccessor::removeAll()
{
    for (auto* e = node_->head(); e;) {
        auto* following = static_cast<MEvent*>(e->getNext());
        if (accepts(e) && remove(e))
            e->release();
        e = following;
    }
    cursor_ = nullptr;
    first();
    return true;
}

} // namespace vorn
