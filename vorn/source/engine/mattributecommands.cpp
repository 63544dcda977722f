// The attribute commands: each swaps its stored value with the event's and tells the nodes.
#include "engine/mattributecommands.h"

#include "base/classfactory.h"
#include "collect/cmcontainer.h"
#include "engine/maccessor.h"
#include "engine/mdatanode.h"
#include "engine/mevent.h"

namespace vorn {

namespace {

// Carries out changes of an event's priority, vertical value, mute state, locks, colour or name.
// doAction leaves the replaced value in the command, so one method serves both directions and a
// further run can put the old state back. Nodes hear of a change through childChanged and, for
// some commands, changed as well. Commands that take a write accessor hold it while the event is
// altered and must release it before returning.
template <class Command>
FUnknown* createEmpty()
{
    return static_cast<FObject*>(new Command());
}

// Tells the node that the event changed and announces it.
void announceChange(MDataNode* node, MEvent* event, bool modified)
{
    node->childChanged(event, modified);
    node->changed(kMsgChanged);
}

// Marks the event's own node and every node inside it changed, so that contents drawn in the
// event's colour are drawn again.
void markContentChanged(const MEvent* event)
{
    MListNode* node = event->getListNode();
    if (!node)
        return;
    node->addDirtyFlags(MDataNode::kChanged);
    node->changed(kMsgChanged);
    // The colour command may already hold the write lock here, so the walk asks for none. An event
    // without a list node ends the recursion.
    MAccessor* accessor = node->newAccessor(MAccessor::kUnlocked);
    if (!accessor)
        return;
    while (MEvent* inner = accessor->next())
        markContentChanged(inner);
    accessor->release();
}

} // namespace

MetaClass MPriorityCommand::metaClass("MPriorityCommand", &createEmpty<MPriorityCommand>, nullptr, &MCommand::metaClass);
MetaClass MVerticalCommand::metaClass("MVerticalCommand", &createEmpty<MVerticalCommand>, nullptr, &MCommand::metaClass);
MetaClass MMuteCommand::metaClass("MMuteCommand", &createEmpty<MMuteCommand>, nullptr, &MCommand::metaClass);
MetaClass MEditLockCommand::metaClass("MEditLockCommand", &createEmpty<MEditLockCommand>, nullptr, &MCommand::metaClass);
MetaClass MColorCommand::metaClass("MColorCommand", &createEmpty<MColorCommand>, nullptr, &MCommand::metaClass);
MetaClass MRenameCommand::metaClass("MRenameCommand", &createEmpty<MRenameCommand>, nullptr, &MCommand::metaClass);

void MEventValueCommand::collectObjects(CmContainer* nodes, CmContainer* objects) const
{
    // Either list may be null when the caller wants only the other.
    if (nodes && node_)
        nodes->add(node_);
    if (objects && event_)
        objects->add(event_);
}

bool MEventValueCommand::absorbs(IActionTarget* newer) const
{
    auto* other = dynamic_cast<MEventValueCommand*>(newer);
    // Since each run swaps, the older command can stand for a row of changes. When priority goes
    // from 3 to 5 to 8, this command holds 3; its next run sets 3 and keeps 8. A null newer
    // command fails the cast and is refused.
    return other && other->isTypeOf(className(), true) && other->event_ == event_ && other->node_ == node_;
}

bool MPriorityCommand::doAction()
{
    if (!event_ || !node_)
        return false;
    const int32_t previous = event_->getPriority();
    event_->setPriority(priority_);
    // Told after the event carries the new priority, so the node finds the new value when it
    // looks.
    node_->childChanged(event_, true);
    priority_ = previous;
    node_->changed(kMsgChanged);
    return true;
}

bool MVerticalCommand::doAction()
{
    if (!event_ || !node_)
        return false;
    const int32_t previous = event_->getVertical();
    event_->setVertical(vertical_);
    node_->childChanged(event_, true);
    vertical_ = previous;
    node_->changed(kMsgChanged);
    return true;
}

bool MMuteCommand::doAction()
{
    if (!event_ || !node_)
        return false;
    // Without an accessor the command fails before anything is altered, and mute_ keeps its value.
    MAccessor* accessor = node_->newAccessor(MAccessor::kWrite);
    if (!accessor)
        return false;
    node_->childChanged(event_, true);
    const bool previous = event_->isMuted();
    event_->setMuted(mute_);
    mute_ = previous;
    accessor->release();
    return true;
}

bool MEditLockCommand::doAction()
{
    if (!event_ || !node_)
        return false;
    MAccessor* accessor = node_->newAccessor(MAccessor::kWrite);
    if (!accessor)
        return false;
    const int32_t current = event_->getLockMask();
    if (current == mask_) {
        // Nothing to change: the action is marked empty but still answers true, and the node is
        // not told.
        setState(kActionEmpty);
    } else {
        node_->childChanged(event_, false);
        // Only the three lock flags are rebuilt; the event's other flags survive. A mask of 5 sets
        // kPositionLocked and kOthersLocked and leaves kSizeLocked clear.
        uint32_t flags = event_->getFlags() & ~(MEvent::kPositionLocked | MEvent::kSizeLocked | MEvent::kOthersLocked);
        if (mask_ & 1)
            flags |= MEvent::kPositionLocked;
        if (mask_ & 2)
            flags |= MEvent::kSizeLocked;
        if (mask_ & 4)
            flags |= MEvent::kOthersLocked;
        event_->setFlags(flags);
        mask_ = current;
    }
    accessor->release();
    return true;
}

MColorCommand* MColorCommand::withIndex(MEvent* event, int32_t index, MListNode* node)
{
    auto* command = new MColorCommand();
    command->event_ = event;
    command->node_ = node;
    command->index_ = index;
    command->setCommandFlag(kApplyIndex, true);
    // A negative index asks for no colour. Both flags are then set, and doAction must test
    // kRemoveColor first, or the negative number would be stored as an index.
    command->setCommandFlag(kRemoveColor, index < 0);
    return command;
}

MColorCommand* MColorCommand::withColor(MEvent* event, uint32_t color, MListNode* node)
{
    auto* command = new MColorCommand();
    command->event_ = event;
    command->node_ = node;
    command->color_ = color;
    return command;
}

bool MColorCommand::doAction()
{
    if (!event_)
        return false;
    // Without a node of its own the command uses the event's parent; if that is null too, the
    // colour changes with no lock and no announcement.
    MDataNode* node = node_ ? static_cast<MDataNode*>(node_) : event_->getParentNode();
    MAccessor* accessor = nullptr;
    if (node) {
        announceChange(node, event_, false);
        accessor = node->newAccessor(MAccessor::kWrite);
    }
    markContentChanged(event_);

    int32_t index = -1;
    int32_t color = 0;
    const bool hadIndex = event_->getColorIndex(index);
    const bool hadColor = event_->getColorValue(color);
    if (hasCommandFlag(kRemoveColor)) {
        event_->removeColorIndex();
        event_->removeColorValue();
    } else if (hasCommandFlag(kApplyIndex)) {
        event_->setColorIndex(index_);
    } else {
        event_->setColorValue(int32_t(color_));
    }
    index_ = hadIndex ? index : -1;
    color_ = hadColor ? uint32_t(color) : 0;
    setCommandFlag(kApplyIndex, hadIndex);
    // An event that had neither needs this flag: with both flags clear, the next run would set
    // colour value 0 instead of removing the colour. An event that had only a colour value leaves
    // both clear, and color_ is applied.
    setCommandFlag(kRemoveColor, !hadIndex && !hadColor);
    if (accessor)
        accessor->release();
    return true;
}

bool MRenameCommand::doAction()
{
    if (!event_)
        return false;
    MAccessor* accessor = nullptr;
    // An event with a list node of its own is renamed without telling node_ or taking an accessor.
    if (!event_->getListNode() && node_) {
        node_->childChanged(event_, false);
        accessor = node_->newAccessor(MAccessor::kWrite);
    }
    // Copied before setName replaces it; it becomes the name the next run sets.
    const FString previous = event_->getName();
    event_->setName(name_);
    name_ = previous;
    if (accessor)
        accessor->release();
    return true;
}

} // namespace vorn
