// MMoveInsideCommand and MSetNodeCommand: swapping an event's position values, or its content
// node, with the stored ones.
#include "engine/mmoveinsidecommand.h"

#include "base/classfactory.h"
#include "collect/cmcontainer.h"
#include "engine/maccessor.h"
#include "engine/mdatanode.h"
#include "engine/mevent.h"
#include "engine/minsertcommand.h"

namespace vorn {

namespace {

template <class Command>
FUnknown* createEmpty()
{
    return static_cast<FObject*>(new Command());
}

void markChanged(MDataNode* node, uint32_t bits)
{
    node->addDirtyFlags(bits);
    node->changed(kMsgChanged);
}

} // namespace

MetaClass MMoveInsideCommand::metaClass("MMoveInsideCommand", &createEmpty<MMoveInsideCommand>, nullptr,
                                        &MCommand::metaClass);
MetaClass MSetNodeCommand::metaClass("MSetNodeCommand", &createEmpty<MSetNodeCommand>, nullptr, &MCommand::metaClass);

// ---- MMoveInsideCommand ----

bool MMoveInsideCommand::doAction()
{
    if (!event_ || !node_)
        return false;
    const double oldStart = event_->getStart();
    // A negative vertical is stored back as -1, so undo leaves the vertical value alone as well.
    const int32_t oldVertical = vertical_ >= 0 ? event_->getVertical() : -1;
    const int32_t oldPriority = event_->getPriority();
    // The accessor is asked for first: a refused move leaves the event connected.
    MAccessor* accessor = node_->newAccessor(MAccessor::kWrite);
    if (!accessor)
        return false;
    const bool reconnect = isInActiveProject(node_);
    if (reconnect)
        event_->deactivate();
    markChanged(node_, MDataNode::kEventsAddedOrRemoved);
    // Read before the removal, while the event still has a place in the list.
    const int32_t oldPlace = node_->placeOf(event_);
    const bool kept = start_ == oldStart && vertical_ == oldVertical && priority_ == oldPriority;
    // The event leaves the list under its old start and priority and returns with the new ones, so
    // add sorts it in by those.
    const bool wasListed = accessor->remove(event_);
    event_->setStart(start_);
    if (vertical_ >= 0)
        event_->setVertical(vertical_);
    event_->setPriority(priority_);
    // A first run has place -1 and leaves the event where add sorted it, unless no value changed:
    // then it gets its old place back. Later runs pass the stored place: an event moved from start
    // 4.0, place 2, to 8.0 returns to place 2 on undo.
    if (wasListed && accessor->add(event_))
        node_->putBack(event_, place_ < 0 && kept ? oldPlace : place_);
    accessor->release();
    if (reconnect && wasListed)
        event_->activate();
    // The replaced values become the next run's target, which is why undo can simply call doAction
    // again.
    start_ = oldStart;
    priority_ = oldPriority;
    vertical_ = oldVertical;
    place_ = oldPlace;
    return true;
}

void MMoveInsideCommand::collectObjects(CmContainer* nodes, CmContainer* objects) const
{
    if (nodes && node_)
        nodes->add(node_);
    if (objects && event_)
        objects->add(event_);
}

// Nothing is copied from the newer command. After moves from 4.0 to 5.0 to 6.0 this one still
// stores 4.0; undo goes there and picks up 6.0 from the event for the redo.
bool MMoveInsideCommand::merge(IActionTarget* newer)
{
    auto* other = dynamic_cast<MMoveInsideCommand*>(newer);
    return other && other->isTypeOf("MMoveInsideCommand", true) && other->event_ == event_ && other->node_ == node_;
}

// ---- MSetNodeCommand ----

MSetNodeCommand::MSetNodeCommand(MEvent* event, MListNode* holder, MListNode* install)
    : event_(event), node_(holder), otherNode_(install)
{
    if (otherNode_)
        otherNode_->addRef();
}

// Each copy takes its own reference, because each destructor releases one.
MSetNodeCommand::MSetNodeCommand(const MSetNodeCommand& other)
    : MCommand(other), event_(other.event_), node_(other.node_), otherNode_(other.otherNode_)
{
    if (otherNode_)
        otherNode_->addRef();
}

MSetNodeCommand::~MSetNodeCommand()
{
    if (otherNode_)
        otherNode_->release();
}

bool MSetNodeCommand::doAction()
{
    if (!event_)
        return false;
    MAccessor* accessor = nullptr;
    if (node_) {
        accessor = node_->newAccessor(MAccessor::kWrite);
        if (!accessor)
            return false;
        node_->childChanged(event_, true);
    }
    // This reference keeps the old node alive once the event lets go of it; it becomes the
    // command's own when the node is stored below.
    MListNode* removed = event_->getListNode();
    if (removed) {
        removed->addRef();
        removed->invalidateContent();
    }
    event_->setListNode(otherNode_);
    // Only the first run adjusts the root: when the two nodes have different roots, the event
    // takes that of the node it gives up.
    if (getState() == kActionNew && removed && otherNode_ && removed->getRoot() != otherNode_->getRoot())
        event_->setRoot(removed->getRoot());
    if (otherNode_) {
        markChanged(otherNode_, MDataNode::kModified | MDataNode::kChanged);
        otherNode_->invalidateContent();
        otherNode_->release();
    }
    otherNode_ = removed;
    if (accessor)
        accessor->release();
    return true;
}

// Which content node is reported depends on the state: the new one before do, the old one after.
void MSetNodeCommand::collectObjects(CmContainer* nodes, CmContainer* objects) const
{
    if (nodes && node_)
        nodes->add(node_);
    if (nodes && otherNode_)
        nodes->add(otherNode_);
    if (objects && event_)
        objects->add(event_);
}

} // namespace vorn
