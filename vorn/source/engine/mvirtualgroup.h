// MVirtualGroup, the data node that holds the members of a virtual group; MVirtualGroupEvent,
// the event that owns one; and MVNodeAccessor, the cursor over a group's members.
#pragma once

#include "collect/cmlinkedlist.h"
#include "engine/maccessor.h"
#include "engine/mdatanode.h"
#include "engine/mevent.h"

#include <unordered_set>
#include <vector>

namespace vorn {

// Members stay in their own tracks and parts; the group holds a reference to each, in the order
// they were added, and marks them with the in-group flag. An event is in at most one group.
// GUI thread.
class MVirtualGroup : public MDataNode
{
public:
    VORN_DECLARE_CMCLASS(MVirtualGroup, MDataNode)

    MVirtualGroup();
    // The data node's copy and the same members, each with a new reference.
    MVirtualGroup(const MVirtualGroup& other);

    CmObject* clone() const override { return new MVirtualGroup(*this); }
    int32_t countEvents() const override { return int32_t(order_.size()); }
    MEvent* eventAt(int32_t index) const override;
    MAccessor* newAccessor(int32_t kind) const override;

    // False for null or an event that is in a group already; else flags and appends it.
    bool addMember(MEvent* event);
    // False for null or a non-member; else removes it and clears its in-group flag.
    bool removeMember(MEvent* event);
    bool containsMember(const MEvent* event) const;
    // The member's index; moving a member to an index (members keep the order they were added
    // in).
    int32_t placeOf(const MEvent* event) const override { return members_.indexOfObject(event); }
    void putBack(MEvent* event, int32_t index) override;

    // The data node's form, then the members as the list writes them (shared object records).
    // Reading flags every member read as grouped. A member that is no event, an event that is
    // in a group already or listed twice, or this group's own event (also one reached through
    // the members of group events among the members) refuses the group, which is then left
    // without members and clears the flags it set.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;
    // The data node's values and "Members", the members as objects (references to the events
    // stored in the tree). Restoring replaces the members; an entry that is no event, an event
    // that is in a group already or listed twice, or this group's own event (also one reached
    // through the members of group events among the members) refuses the group, which is then
    // left without members.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;

protected:
    ~MVirtualGroup() override;

private:
    // Clears the in-group flag of every member and lets them all go.
    void removeAllMembers();
    // Whether a member read from a file may join: it is in no group yet and is not this group's
    // own event, nor a group event whose members lead to it through further group events (either
    // would select itself without end).
    bool mayHoldRead(const MEvent* event) const;

    CmLinkedList members_;
    // The members in list order, so that they are reached by index without a walk from the
    // list's head.
    std::vector<MEvent*> order_;
    // The members by address, so that membership is answered without a walk of the list: each
    // removal of a member of a large group asks which group it is in.
    std::unordered_set<const MEvent*> lookup_;

    friend class MVNodeAccessor;
};

// A group has no place on the time line: start and length read 0 and ignore changes. Its
// content is its group (not a list node: tree walks do not descend into the members, which
// live elsewhere).
class MVirtualGroupEvent : public MEvent
{
public:
    VORN_DECLARE_CMCLASS(MVirtualGroupEvent, MEvent)

    // A new empty group of that name.
    explicit MVirtualGroupEvent(const ConstString& name = ConstString(""));
    // Shares the other's group.
    MVirtualGroupEvent(const MVirtualGroupEvent& other);

    CmObject* clone() const override { return new MVirtualGroupEvent(*this); }
    // Without content: the same name and attributes with a new empty group; the other modes
    // share the group.
    MEvent* copy(int32_t mode) const override;
    // The group's form alone.
    bool writeBinary(CmStreamContext& archive) const override { return group_->writeBinary(archive); }
    bool readBinary(CmStreamContext& archive) override { return group_->readBinary(archive); }
    // The event's values and "Group", the group object.
    bool store(FAttributes& attributes) const override;
    // False when "Group" is missing, no group, or holds this event among its members: the
    // event keeps its own group then.
    bool restore(const FAttributes& attributes) override;
    void setStart(double) override {}
    double getStart() const override { return 0.0; }
    void setLength(double) override {}
    double getLength() const override { return 0.0; }
    int32_t getOrderKind() const override { return kOrderByInsertion; }
    void setName(const ConstString& name) override { group_->setName(name); }
    FString getName() const override { return group_->getName(); }
    void setRoot(MRoot* root) override { group_->setRoot(root); }
    // The group event's own selection and that of every member.
    void setSelected(bool on) override;

    MVirtualGroup* getGroup() const { return group_; }
    // Gives up the old group and holds the new one; null keeps the old one and answers false.
    bool setGroup(MVirtualGroup* group);
    // Sets (on) or clears the in-group flag of every member.
    void markMembers(bool on) const;

protected:
    ~MVirtualGroupEvent() override;

private:
    MVirtualGroup* group_;
};

// The cursor over a group's members, in the order they were added, through the optional filter.
// Holds the root's lock by its kind as every accessor does.
class MVNodeAccessor : public MAccessor
{
public:
    VORN_DECLARE_TYPE(MVNodeAccessor, MAccessor)

    MVNodeAccessor(MVirtualGroup* group, int32_t kind);

    MEvent* next() override;
    MEvent* previous() override;
    MEvent* current() const override;
    void setTo(MEvent* event) override;
    bool removeCurrent() override;
    bool remove(MEvent* event) override;
    bool add(MEvent* event) override;
    bool contains(MEvent* event) const override;
    int32_t indexOf(MEvent* event) const override;
    MEvent* at(int32_t index) const override;
    int32_t count() const override;
    bool removeAll() override;
    bool isDone() const override { return position_ < 0 || position_ >= group_->members_.count(); }
    void first() override;
    void last() override;

protected:
    ~MVNodeAccessor() override;

private:
    MEvent* memberAt(int32_t position) const;
    // The accepted members in order.
    std::vector<MEvent*> accepted() const;

    MVirtualGroup* group_;
    int32_t position_ = 0;
};

} // namespace vorn
