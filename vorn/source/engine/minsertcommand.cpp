// MInsertCommand and MRemoveCommand: moving one event in and out of a list node undoably.
#include "engine/minsertcommand.h"

#include "base/classfactory.h"
#include "collect/cmcontainer.h"
#include "engine/maccessor.h"
#include "engine/mdatanode.h"
#include "engine/mevent.h"
#include "engine/mroot.h"

namespace vorn {

namespace {

// Moves one event into or out of a node's list as undoable commands, each taking a write accessor
// for the change itself. Insertion and removal mirror each other: an event is activated after it
// has entered the list and deactivated before it leaves, and only in the active project. The
// command's state and the ownership flag together tell the destructor whether the event's
// reference is the command's to release.
FUnknown* createInsert()
{
    return static_cast<FObject*>(new MInsertCommand());
}

FUnknown* createRemove()
{
    return static_cast<FObject*>(new MRemoveCommand());
}

void addTouched(CmContainer* nodes, CmContainer* objects, MDataNode* node, MEvent* event)
{
    if (nodes && node)
        nodes->add(node);
    if (objects && event)
        objects->add(event);
}

} // namespace

MetaClass MInsertCommand::metaClass("MInsertCommand", &createInsert, nullptr, &MCommand::metaClass);
MetaClass MRemoveCommand::metaClass("MRemoveCommand", &createRemove, nullptr, &MCommand::metaClass);

bool isInActiveProject(const MDataNode* node)
{
    MRoot* root = node ? node->getRoot() : nullptr;
    return root && root->isActiveRoot();
}

// ---- MInsertCommand ----

MInsertCommand::MInsertCommand(const MInsertCommand& other)
    : MCommand(other), event_(other.event_), node_(other.node_)
{
    // The base copy may bring the ownership flag along; with it set in both commands the same
    // reference would be released twice.
    setCommandFlag(kOwnsObjects, false);
}

MInsertCommand::~MInsertCommand()
{
    // A failed insert still holds an event that never entered a list.
    const int32_t state = getState();
    // In any other state the list holds the reference. After a failure the state alone does not
    // tell, so the event's parent decides.
    const bool outside = state == kActionNew || state == kActionUndone ||
                         (state == kActionFailed && event_ && !event_->getParentNode());
    if (event_ && hasCommandFlag(kOwnsObjects) && outside)
        event_->release();
}

bool MInsertCommand::doAction()
{
    if (!event_ || !node_)
        return false;
    if (hasCommandFlag(kNumberName)) {
        // Cleared before use, so a redo keeps the name given the first time.
        setCommandFlag(kNumberName, false);
        if (MRoot* root = node_->getRoot())
            root->makeUniqueEventName(event_);
    }
    MAccessor* accessor = node_->newAccessor(MAccessor::kWrite);
    if (!accessor)
        return false;
    if (!accessor->add(event_)) {
        accessor->release();
        return false;
    }
    event_->invalidateNodes();
    accessor->release();
    if (!hasCommandFlag(kNoActivation) && isInActiveProject(node_))
        event_->activate();
    return true;
}

bool MInsertCommand::undoAction()
{
    if (!event_ || !node_)
        return true;
    if (!hasCommandFlag(kNoActivation) && isInActiveProject(node_))
        event_->deactivate();
    if (MAccessor* accessor = node_->newAccessor(MAccessor::kWrite)) {
        accessor->remove(event_);
        event_->invalidateNodes();
        accessor->release();
    }
    return true;
}

void MInsertCommand::collectObjects(CmContainer* nodes, CmContainer* objects) const
{
    addTouched(nodes, objects, node_, event_);
}

// ---- MRemoveCommand ----

MRemoveCommand::MRemoveCommand(const MRemoveCommand& other)
    : MCommand(other), event_(other.event_), node_(other.node_)
{
    setCommandFlag(kOwnsObjects, false);
}

MRemoveCommand::~MRemoveCommand()
{
    if (event_ && hasCommandFlag(kOwnsObjects) && getState() == kActionDone)
        event_->release();
}

bool MRemoveCommand::doAction()
{
    if (!event_ || !node_)
        return false;
    // An event of another list stays connected: only one of this list is deactivated.
    if (event_->getParentNode() == node_ && !hasCommandFlag(kNoActivation) && isInActiveProject(node_))
        event_->deactivate();
    MAccessor* accessor = node_->newAccessor(MAccessor::kWrite);
    if (!accessor)
        return false;
    // Must be read before the removal, after which the event has no place to report.
    index_ = node_->placeOf(event_);
    if (accessor->remove(event_)) {
        event_->invalidateNodes();
    } else {
        // The event was not in the list, so no reference was handed over and the destructor must
        // not release one.
        setState(kActionEmpty);
        setCommandFlag(kOwnsObjects, false);
    }
    accessor->release();
    return true;
}

bool MRemoveCommand::undoAction()
{
    if (!event_ || !node_)
        return false;
    MAccessor* accessor = node_->newAccessor(MAccessor::kWrite);
    if (!accessor)
        return false;
    // Adding alone need not restore the old position. If B left A, B, C, index_ is 1, and putBack
    // gets that index to bring B between A and C again.
    accessor->add(event_);
    // Under the accessor's lock: the engine reads the list.
    node_->putBack(event_, index_);
    accessor->release();
    event_->invalidateNodes();
    if (!hasCommandFlag(kNoActivation) && isInActiveProject(node_))
        event_->activate();
    return true;
}

void MRemoveCommand::collectObjects(CmContainer* nodes, CmContainer* objects) const
{
    addTouched(nodes, objects, node_, event_);
}

} // namespace vorn
