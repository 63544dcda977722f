// MVirtualGroup, MVirtualGroupEvent and MVNodeAccessor: membership with the in-group flag,
// the group event that shares its group and passes selection on, and the filtered cursor.
#include "engine/mvirtualgroup.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"

#include <algorithm>
#include <vector>

namespace vorn {

namespace {

FUnknown* createGroup()
{
    return static_cast<FObject*>(new MVirtualGroup());
}

FUnknown* createGroupEvent()
{
    return static_cast<FObject*>(new MVirtualGroupEvent());
}

} // namespace

MetaClass MVirtualGroup::metaClass("MVirtualGroup", &createGroup, nullptr, &MDataNode::metaClass);
MetaClass MVirtualGroupEvent::metaClass("MVirtualGroupEvent", &createGroupEvent, nullptr, &MEvent::metaClass);

// ---- MVirtualGroup ----

MVirtualGroup::MVirtualGroup()
{
    // Must be set before the first add. The list is the one that holds references; order_ and
    // lookup_ keep bare pointers that rely on it.
    members_.setOwnership(CmContainer::kAddsReference);
}

MVirtualGroup::MVirtualGroup(const MVirtualGroup& other) : MDataNode(other)
{
    members_.setOwnership(CmContainer::kAddsReference);
    // Fills the three containers directly, because addMember would refuse events that already
    // carry the in-group flag from the other group. The flags are left as they are.
    for (MEvent* member : other.order_) {
        if (members_.add(member)) {
            order_.push_back(member);
            lookup_.insert(member);
        }
    }
}

MVirtualGroup::~MVirtualGroup() = default;

MEvent* MVirtualGroup::eventAt(int32_t index) const
{
    return index >= 0 && size_t(index) < order_.size() ? order_[size_t(index)] : nullptr;
}

MAccessor* MVirtualGroup::newAccessor(int32_t kind) const
{
    return new MVNodeAccessor(const_cast<MVirtualGroup*>(this), kind);
}

// Keeps members_, order_, lookup_ and the flag in step. The list goes first because its add can
// fail, and then nothing else has been changed.
bool MVirtualGroup::addMember(MEvent* event)
{
    if (!event || event->isGrouped())
        return false;
    if (!members_.add(event))
        return false;
    order_.push_back(event);
    lookup_.insert(event);
    event->setFlags(event->getFlags() | MEvent::kGrouped);
    return true;
}

// The list lets go last: its reference may be the final one, so the flag must be cleared and the
// bare pointers dropped while the event surely exists.
bool MVirtualGroup::removeMember(MEvent* event)
{
    if (!containsMember(event))
        return false;
    event->setFlags(event->getFlags() & ~MEvent::kGrouped);
    order_.erase(std::find(order_.begin(), order_.end(), event));
    lookup_.erase(event);
    members_.remove(event);
    return true;
}

bool MVirtualGroup::containsMember(const MEvent* event) const
{
    return event && lookup_.count(event) > 0;
}

// Follows group events depth first with an explicit stack. Say this group is A and the event
// belongs to group B, whose members include A's own event: B is noted as visited, its members are
// pushed, A's event is popped, its group equals this, and the answer is false. An ordinary event
// is popped, passed over and accepted at once. The event must not be null.
bool MVirtualGroup::mayHoldRead(const MEvent* event) const
{
    if (event->isGrouped())
        return false;
    // A group event passes its selection on to its members, so a chain of group events among the
    // members that comes back to this group would select itself without end. Each group is
    // looked into once, so that a ring elsewhere ends the walk too.
    std::vector<const MVirtualGroup*> visited;
    std::vector<const MEvent*> pending{event};
    while (!pending.empty()) {
        const MEvent* next = pending.back();
        pending.pop_back();
        if (!next->isTypeOf("MVirtualGroupEvent", true))
            continue;
        const MVirtualGroup* group = static_cast<const MVirtualGroupEvent*>(next)->getGroup();
        if (group == this)
            return false;
        if (std::find(visited.begin(), visited.end(), group) != visited.end())
            continue;
        visited.push_back(group);
        pending.insert(pending.end(), group->order_.begin(), group->order_.end());
    }
    return true;
}

// The order is part of the format: readBinary takes the data node's part first and the member list
// second.
bool MVirtualGroup::writeBinary(CmStreamContext& archive) const
{
    return MDataNode::writeBinary(archive) && members_.writeBinary(archive);
}

// The index is the member's final place, counted with the member already taken out. Moving a from
// 0 to 2 in a, b, c, d leaves b, c, d and then gives b, c, a, d. A non-member, an index out of
// range or an unchanged place does nothing. One index serves both containers because they share
// the same order.
void MVirtualGroup::putBack(MEvent* event, int32_t index)
{
    const int32_t at = members_.indexOfObject(event);
    if (at < 0 || index < 0 || index >= members_.count() || at == index)
        return;
    // Taking the event out drops the list's reference, so this one keeps it alive until it is
    // inserted again.
    IPtr<MEvent> held(event);
    members_.removeAt(at);
    members_.insertAt(index, event);
    order_.erase(order_.begin() + at);
    order_.insert(order_.begin() + index, event);
}

void MVirtualGroup::removeAllMembers()
{
    // The flags are cleared first, since removeAll may release the last reference to a member.
    for (MEvent* member : order_)
        member->setFlags(member->getFlags() & ~MEvent::kGrouped);
    order_.clear();
    lookup_.clear();
    members_.removeAll();
}

bool MVirtualGroup::store(FAttributes& attributes) const
{
    MDataNode::store(attributes);
    for (MEvent* member : order_)
        attributes.addObject("Members", member, false);
    return true;
}

// If the data node's part fails, the old members stay. Any later failure leaves the group empty,
// never partly filled.
bool MVirtualGroup::restore(const FAttributes& attributes)
{
    if (!MDataNode::restore(attributes))
        return false;
    // The members are read before the old ones go: a set this group stored refers to them.
    auto& source = const_cast<FAttributes&>(attributes);
    source.resetList("Members");
    const int32_t count = source.getListCount("Members");
    // Holds a reference to each object read, so that an event that is both an old and a new member
    // survives the emptying below.
    std::vector<IPtr<CmObject>> read;
    for (int32_t i = 0; i < count; ++i) {
        read.push_back(IPtr<CmObject>::adopt(source.getNextObject("Members", "MEvent")));
        if (!read.back()) {
            removeAllMembers();
            return false;
        }
    }
    // This also clears the old members' flags; otherwise an event that is in both sets would be
    // refused as already grouped.
    removeAllMembers();
    for (const IPtr<CmObject>& member : read) {
        auto* event = static_cast<MEvent*>(member.get());
        // An event listed twice is flagged by its first addition and fails on the second.
        // mayHoldRead adds the test for rings, which addMember does not make.
        if (!mayHoldRead(event) || !addMember(event)) {
            removeAllMembers();
            return false;
        }
    }
    return true;
}

bool MVirtualGroup::readBinary(CmStreamContext& archive)
{
    if (!MDataNode::readBinary(archive))
        return false;
    // Clears the old flags and pointers before the list is refilled directly; order_ and lookup_
    // are then rebuilt from it below.
    removeAllMembers();
    bool read = members_.readBinaryWhole(archive);
    // Flags each member as it is checked, so that an event listed twice is found flagged.
    CmLinkedListIterator walk(&members_);
    while (read && !walk.done()) {
        CmObject* member = walk.next();
        read = member && member->isTypeOf("MEvent", true);
        if (!read)
            break;
        auto* event = static_cast<MEvent*>(member);
        read = mayHoldRead(event);
        if (!read)
            break;
        // Does by hand what addMember would do, because the list already holds the event. A read
        // list of a, b, a flags a and b, then fails at the third entry, which is now grouped.
        event->setFlags(event->getFlags() | MEvent::kGrouped);
        order_.push_back(event);
        lookup_.insert(event);
    }
    if (!read) {
        // Clears flags through order_, which holds just the members accepted so far. An entry
        // refused because it belongs to another group therefore keeps that group's flag, while the
        // list still lets every entry go.
        removeAllMembers();
        return false;
    }
    return true;
}

// ---- MVirtualGroupEvent ----

MVirtualGroupEvent::MVirtualGroupEvent(const ConstString& name) : group_(new MVirtualGroup())
{
    group_->setName(name);
    // The reference that came with new belongs to this event; being listed as an owner is kept
    // separately, and the destructor undoes both.
    group_->addOwner(this);
}

MVirtualGroupEvent::MVirtualGroupEvent(const MVirtualGroupEvent& other) : MEvent(other), group_(other.group_)
{
    // Both events now refer to one group, so a member added or a name set through one shows in the
    // other.
    group_->addRef();
    group_->addOwner(this);
}

MVirtualGroupEvent::~MVirtualGroupEvent()
{
    group_->removeOwner(this);
    group_->release();
}

// Refusing null keeps group_ non-null for life, which the other methods rely on when they use it
// unchecked. The new group is referenced before the old one is released, so passing the group
// already held cannot destroy it midway.
bool MVirtualGroupEvent::setGroup(MVirtualGroup* group)
{
    if (!group)
        return false;
    group->addRef();
    group->addOwner(this);
    group_->removeOwner(this);
    group_->release();
    group_ = group;
    return true;
}

bool MVirtualGroupEvent::store(FAttributes& attributes) const
{
    MEvent::store(attributes);
    return attributes.setObject("Group", group_, false);
}

bool MVirtualGroupEvent::restore(const FAttributes& attributes)
{
    if (!MEvent::restore(attributes))
        return false;
    // A missing object gives null, which setGroup turns into false with the old group kept. The
    // local reference lets go at the end, after setGroup has taken its own.
    IPtr<CmObject> object = IPtr<CmObject>::adopt(attributes.getObject("Group", "MVirtualGroup"));
    auto* group = static_cast<MVirtualGroup*>(object.get());
    if (group && group->containsMember(this)) {
        // A group among its own members: emptying it clears the flags and the reference loop.
        while (group->countEvents() > 0)
            group->removeMember(group->eventAt(0));
        return false;
    }
    return setGroup(group);
}

// Deep copies and copies that share content both keep the same group. A mode other than the three
// handled here gives null.
MEvent* MVirtualGroupEvent::copy(int32_t mode) const
{
    if (mode == kCopyDeep || mode == kCopySharingContent)
        return new MVirtualGroupEvent(*this);
    if (mode != kCopyWithoutContent)
        return nullptr;
    // Copying first brings over the event's attributes; the shared group is then swapped for an
    // empty one. The name is stored in the group, so the fresh one has to be given it explicitly.
    auto* result = new MVirtualGroupEvent(*this);
    IPtr<MVirtualGroup> fresh = IPtr<MVirtualGroup>::adopt(new MVirtualGroup());
    fresh->setName(getName());
    result->setGroup(fresh.get());
    return result;
}

// A member that is itself a group event passes the selection on in turn. The recursion has no
// guard of its own and ends only if the groups form no ring, which is why mayHoldRead refuses one.
void MVirtualGroupEvent::setSelected(bool on)
{
    MEvent::setSelected(on);
    for (int32_t i = 0; i < group_->countEvents(); ++i)
        group_->eventAt(i)->setSelected(on);
}

// Touches the flags alone: the members stay listed and referenced, so they can be flagged again
// later.
void MVirtualGroupEvent::markMembers(bool on) const
{
    for (int32_t i = 0; i < group_->countEvents(); ++i) {
        MEvent* member = group_->eventAt(i);
        const uint32_t flags = member->getFlags();
        member->setFlags(on ? (flags | kGrouped) : (flags & ~kGrouped));
    }
}

// ---- MVNodeAccessor ----

MVNodeAccessor::MVNodeAccessor(MVirtualGroup* group, int32_t kind) : MAccessor(kind), group_(group)
{
    // The reference is taken before the lock and, in the destructor, given up after the unlock, so
    // the group exists for both lock calls.
    group_->addRef();
    group_->lock(kind_, true);
}

MVNodeAccessor::~MVNodeAccessor()
{
    group_->lock(kind_, false);
    group_->release();
}

MEvent* MVNodeAccessor::memberAt(int32_t position) const
{
    return group_->eventAt(position);
}

// A snapshot of bare pointers, with the filter asked anew at each call. It costs a walk over the
// whole group, so a loop calling at() and count() for each step grows with the square of the
// member count.
std::vector<MEvent*> MVNodeAccessor::accepted() const
{
    std::vector<MEvent*> out;
    for (int32_t i = 0; i < group_->members_.count(); ++i)
        if (accepts(memberAt(i)))
            out.push_back(memberAt(i));
    return out;
}

// Returns the member at the position, then moves to the next accepted one. With a, b, c and b
// rejected, position 0 returns a and moves to 2; the next call returns c and moves to 3, where
// isDone holds.
MEvent* MVNodeAccessor::next()
{
    MEvent* event = isDone() ? nullptr : memberAt(position_);
    if (event) {
        ++position_;
        while (!isDone() && !accepts(memberAt(position_)))
            ++position_;
    }
    return event;
}

// The mirror of next: after the first accepted member the position reaches -1, which also counts
// as done.
MEvent* MVNodeAccessor::previous()
{
    MEvent* event = isDone() ? nullptr : memberAt(position_);
    if (event) {
        --position_;
        while (!isDone() && !accepts(memberAt(position_)))
            --position_;
    }
    return event;
}

MEvent* MVNodeAccessor::current() const
{
    return isDone() ? nullptr : memberAt(position_);
}

// Searches every member without asking the filter. An event that is not found leaves the position
// at the member count, so the cursor is done.
void MVNodeAccessor::setTo(MEvent* event)
{
    position_ = 0;
    while (!isDone() && memberAt(position_) != event)
        ++position_;
}

void MVNodeAccessor::first()
{
    position_ = 0;
    while (!isDone() && !accepts(memberAt(position_)))
        ++position_;
}

void MVNodeAccessor::last()
{
    // An empty group gives -1, so the cursor is done without a special case.
    position_ = group_->members_.count() - 1;
    while (!isDone() && !accepts(memberAt(position_)))
        --position_;
}

bool MVNodeAccessor::removeCurrent()
{
    MEvent* event = current();
    if (!event)
        return false;
    // The member that follows moves into the position.
    return group_->removeMember(event);
}

bool MVNodeAccessor::remove(MEvent* event)
{
    // The index must be taken before the removal. With the cursor at 3, removing index 1 shifts
    // the later members down and the position becomes 2, still on the same event; removing the
    // event at the position leaves it on the follower.
    const int32_t index = group_->members_.indexOfObject(event);
    if (!group_->removeMember(event))
        return false;
    if (index >= 0 && index < position_)
        --position_;
    return true;
}

bool MVNodeAccessor::add(MEvent* event)
{
    return group_->addMember(event);
}

// Membership alone is answered, whether or not the filter accepts the event.
bool MVNodeAccessor::contains(MEvent* event) const
{
    return event && event->isGrouped() && group_->containsMember(event);
}

// Counts accepted members only, matching at() and count(). With a, b, c and b rejected, c has
// index 1 here, although position_ would be 2 for it.
int32_t MVNodeAccessor::indexOf(MEvent* event) const
{
    if (!event || !event->isGrouped())
        return -1;
    const std::vector<MEvent*> members = accepted();
    for (size_t i = 0; i < members.size(); ++i)
        if (members[i] == event)
            return int32_t(i);
    return -1;
}

MEvent* MVNodeAccessor::at(int32_t index) const
{
    const std::vector<MEvent*> members = accepted();
    return index >= 0 && size_t(index) < members.size() ? members[size_t(index)] : nullptr;
}

int32_t MVNodeAccessor::count() const
{
    return int32_t(accepted().size());
}

bool MVNodeAccessor::removeAll()
{
    // The snapshot is needed because each removal shifts the group's own order. Members the filter
    // rejects are not in it and stay in the group.
    const std::vector<MEvent*> members = accepted();
    // Every member at once, rather than one by one from the front of the group's order.
    if (members.size() == size_t(group_->countEvents())) {
        group_->removeAllMembers();
    } else {
        for (MEvent* event : members)
            group_->removeMember(event);
    }
    position_ = 0;
    return true;
}

} // namespace vorn
