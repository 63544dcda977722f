// MVGroupCreateCommand and MVGroupRemoveCommand: the group moves in and out of the root's list
// with its members' in-group flags, and the members' nodes are told.
#include "engine/mvgroupcommands.h"

#include "base/classfactory.h"
#include "collect/cmcontainer.h"
#include "engine/mroot.h"
#include "engine/mvirtualgroup.h"

namespace vorn {

namespace {

// Used by the meta class to make an instance without arguments. Such a command has a null root, so
// its doAction answers false.
FUnknown* createGroupCommand()
{
    return static_cast<FObject*>(new MVGroupCreateCommand());
}

FUnknown* removeGroupCommand()
{
    return static_cast<FObject*>(new MVGroupRemoveCommand());
}

// Adds the members first and the group event last. A null group, as before the first do, adds
// nothing.
void collectGroup(const MVirtualGroupEvent* group, CmContainer* objects)
{
    if (!group || !objects)
        return;
    MVirtualGroup* node = group->getGroup();
    for (int32_t i = 0; i < node->countEvents(); ++i)
        objects->add(node->eventAt(i));
    objects->add(const_cast<MVirtualGroupEvent*>(group));
}

} // namespace

MetaClass MVGroupCreateCommand::metaClass("MVGroupCreateCommand", &createGroupCommand, nullptr, &MCommand::metaClass);
MetaClass MVGroupRemoveCommand::metaClass("MVGroupRemoveCommand", &removeGroupCommand, nullptr, &MCommand::metaClass);

// Members live in nodes of their own, so each member's parent is told, not the group. A member
// without a parent is passed over, and a node that holds three members is notified three times.
void notifyGroupMembers(const MVirtualGroupEvent* group)
{
    if (!group)
        return;
    MVirtualGroup* node = group->getGroup();
    for (int32_t i = 0; i < node->countEvents(); ++i) {
        MEvent* member = node->eventAt(i);
        if (MDataNode* holder = member->getParentNode()) {
            holder->childChanged(member, false);
            holder->changed(kMsgChanged);
        }
    }
}

// ---- MVGroupCreateCommand ----

MVGroupCreateCommand::MVGroupCreateCommand(MRoot* root) : root_(root) {}

MVGroupCreateCommand::MVGroupCreateCommand(const MVGroupCreateCommand& other)
    : MCommand(other), root_(other.root_), group_(other.group_), name_(other.name_)
{
    for (int32_t i = 0; i < other.members_.count(); ++i)
        members_.add(other.members_.at(i));
    // The copy takes its own reference, matched by the release in its destructor, so either
    // command may go first.
    if (group_)
        group_->addRef();
}

MVGroupCreateCommand::~MVGroupCreateCommand()
{
    if (group_)
        group_->release();
}

void MVGroupCreateCommand::addMember(MEvent* event)
{
    if (event && !members_.containsObject(event))
        members_.add(event);
}

// The first do creates the group from members_; each later do lists that same group again. The
// existence of group_ tells the two cases apart.
bool MVGroupCreateCommand::doAction()
{
    if (!root_)
        return false;
    // Redo must come before the test for an empty list, since members_ was emptied by the first do
    // and the group itself now carries the members.
    if (group_) {
        root_->addVirtualGroup(group_);
        notifyGroupMembers(group_);
        return true;
    }
    // Nothing to group counts as success with its own state; no group is created, and undo then
    // has nothing to take out.
    if (members_.isEmpty()) {
        setState(kActionEmpty);
        return true;
    }
    group_ = root_->createVirtualGroup(name_);
    if (!group_)
        return false;
    // This reference keeps the group alive after undo has taken it out of the root, so that redo
    // can list it again.
    group_->addRef();
    // addMember refuses an event that is already grouped, and the answer is not looked at. With
    // three events of which one is in another group, the new group gets two.
    for (int32_t i = 0; i < members_.count(); ++i)
        group_->getGroup()->addMember(static_cast<MEvent*>(members_.at(i)));
    members_.removeAll();
    notifyGroupMembers(group_);
    return true;
}

bool MVGroupCreateCommand::undoAction()
{
    // A set group_ implies a non-null root_, because doAction creates the group through it.
    // Without a group, undo still answers true.
    if (group_) {
        notifyGroupMembers(group_);
        root_->removeVirtualGroup(group_);
    }
    return true;
}

void MVGroupCreateCommand::collectObjects(CmContainer*, CmContainer* objects) const
{
    collectGroup(group_, objects);
}

// ---- MVGroupRemoveCommand ----

MVGroupRemoveCommand::MVGroupRemoveCommand(MRoot* root, MEvent* event)
    : root_(root), group_(root && event ? root->findVirtualGroup(event) : nullptr)
{
    // The group is looked up once, at construction, and held from then on, so it survives its
    // removal from the root.
    if (group_)
        group_->addRef();
}

MVGroupRemoveCommand::MVGroupRemoveCommand(const MVGroupRemoveCommand& other)
    : MCommand(other), root_(other.root_), group_(other.group_), place_(other.place_)
{
    if (group_)
        group_->addRef();
}

MVGroupRemoveCommand::~MVGroupRemoveCommand()
{
    if (group_)
        group_->release();
}

bool MVGroupRemoveCommand::doAction()
{
    if (!group_ || !root_)
        return false;
    // The place has to be read while the group is still listed. It is read anew at each do, so a
    // redo after the list has changed records the current place.
    place_ = root_->placeOfVirtualGroup(group_);
    root_->removeVirtualGroup(group_);
    notifyGroupMembers(group_);
    return true;
}

bool MVGroupRemoveCommand::undoAction()
{
    if (group_ && root_) {
        // Passes back the recorded place: if doAction read 2, the group is listed at 2 again
        // rather than wherever a plain add would put it.
        root_->addVirtualGroup(group_, place_);
        notifyGroupMembers(group_);
    }
    return true;
}

void MVGroupRemoveCommand::collectObjects(CmContainer*, CmContainer* objects) const
{
    collectGroup(group_, objects);
}

} // namespace vorn
