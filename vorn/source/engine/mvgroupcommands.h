// MVGroupCreateCommand and MVGroupRemoveCommand: grouping events into a virtual group of the
// project root and dissolving it, undoably.
#pragma once

#include "base/fstring.h"
#include "collect/cmlinkedlist.h"
#include "engine/mcommand.h"

namespace vorn {

class MEvent;
class MRoot;
class MVirtualGroupEvent;

// Tells the nodes the members of the group live in that the members changed; nothing for null.
void notifyGroupMembers(const MVirtualGroupEvent* group);

// The members are collected before the first do (not owned). The command holds a reference to
// the group it created, so the group outlives its time out of the root.
class MVGroupCreateCommand : public MCommand
{
public:
    VORN_DECLARE_CMCLASS(MVGroupCreateCommand, MCommand)

    explicit MVGroupCreateCommand(MRoot* root = nullptr);
    // The same members and root; the copy shares the group and does not own it.
    MVGroupCreateCommand(const MVGroupCreateCommand& other);

    CmObject* clone() const override { return new MVGroupCreateCommand(*this); }
    // Without members: state 3. Events in another group stay there.
    bool doAction() override;
    bool undoAction() override;
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;

    // Once per event.
    void addMember(MEvent* event);
    // The name the group is made with; empty by default.
    void setName(const ConstString& name) { name_ = FString(name); }
    // Null before the first do; no reference added.
    MVirtualGroupEvent* getGroup() const { return group_; }

protected:
    ~MVGroupCreateCommand() override;

private:
    CmLinkedList members_;
    MRoot* root_;
    MVirtualGroupEvent* group_ = nullptr;
    FString name_;
};

// Dissolves the group the event belongs to, holding a reference to it.
class MVGroupRemoveCommand : public MCommand
{
public:
    VORN_DECLARE_CMCLASS(MVGroupRemoveCommand, MCommand)

    // Finds the event's group; without one the command fails at do.
    MVGroupRemoveCommand(MRoot* root = nullptr, MEvent* event = nullptr);
    MVGroupRemoveCommand(const MVGroupRemoveCommand& other);

    CmObject* clone() const override { return new MVGroupRemoveCommand(*this); }
    bool doAction() override;
    bool undoAction() override;
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;

    MVirtualGroupEvent* getGroup() const { return group_; }

protected:
    ~MVGroupRemoveCommand() override;

private:
    MRoot* root_;
    MVirtualGroupEvent* group_ = nullptr;
    // The group's place in the root's list when it was taken out, where undo lists it again.
    int32_t place_ = -1;
};

} // namespace vorn
