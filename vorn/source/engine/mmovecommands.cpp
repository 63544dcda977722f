// The move commands: each swaps the event's place values with the stored ones.
#include "engine/mmovecommands.h"

#include "base/classfactory.h"
#include "collect/cmcontainer.h"
#include "engine/maccessor.h"
#include "engine/mdatanode.h"
#include "engine/mevent.h"

#include <utility>

namespace vorn {

namespace {

// Moves events by exchange: doAction gives the event the stored start and keeps the old one in its
// stead, so running it again puts the event back. MMoveCommand and MSimpleMoveCommand take the
// event out of its list and add it again, exchanging its place too, while MShiftCommand leaves it
// listed and only reports the change. MMoveCommand can also cross from one node to another, for
// which undo swaps the two nodes around the same routine.
template <class Command>
FUnknown* createEmpty()
{
    return static_cast<FObject*>(new Command());
}

// Null arguments are passed over. The nodes are not compared, so a move inside one node hands it
// over twice.
void collectNodeAndEvent(MListNode* first, MListNode* second, MEvent* event, CmContainer* nodes,
                         CmContainer* objects)
{
    if (nodes && first)
        nodes->add(first);
    if (nodes && second)
        nodes->add(second);
    if (objects && event)
        objects->add(event);
}

} // namespace

MetaClass MMoveCommand::metaClass("MMoveCommand", &createEmpty<MMoveCommand>, nullptr, &MCommand::metaClass);
MetaClass MSimpleMoveCommand::metaClass("MSimpleMoveCommand", &createEmpty<MSimpleMoveCommand>, nullptr,
                                        &MCommand::metaClass);
MetaClass MShiftCommand::metaClass("MShiftCommand", &createEmpty<MShiftCommand>, nullptr, &MCommand::metaClass);

// ---- MMoveCommand ----

bool MMoveCommand::doAction()
{
    // A list inside the event (an edit made before this one may have put it there) would hold
    // the event: refused.
    if (!event_ || !source_ || !destination_ || event_->holdsNode(destination_))
        return false;
    MAccessor* into = destination_->newAccessor(MAccessor::kWrite);
    // A move inside one node shares a single write accessor; the release below must then happen
    // once only.
    MAccessor* from = source_ == destination_ ? into : source_->newAccessor(MAccessor::kWrite);
    bool moved = false;
    // Read before the removal, after which the event has no place to ask for.
    const int32_t oldPlace = source_->placeOf(event_);
    if (into && from && from->contains(event_) && from->remove(event_)) {
        const double oldStart = event_->getStart();
        const int32_t oldPriority = event_->getPriority();
        // Set while the event is in no list, so that add already meets the new values.
        event_->setStart(start_);
        event_->setPriority(priority_);
        moved = into->add(event_);
        if (moved) {
            const bool kept = source_ == destination_ && start_ == oldStart && priority_ == oldPriority;
            // With place -1 and nothing else changed, an event from place 3 returns to 3;
            // otherwise the stored place is passed on as it is.
            destination_->putBack(event_, place_ < 0 && kept ? oldPlace : place_);
            // Exchanged only on success. After a move from 4 to 10 start_ holds 4, ready for undo;
            // after a failure it still holds 10.
            start_ = oldStart;
            priority_ = oldPriority;
            place_ = oldPlace;
        } else {
            // The destination refused the event: it goes back to its source with its old values
            // and place.
            event_->setStart(oldStart);
            event_->setPriority(oldPriority);
            from->add(event_);
            source_->putBack(event_, oldPlace);
        }
    }
    if (from && from != into)
        from->release();
    if (into)
        into->release();
    return moved;
}

bool MMoveCommand::undoAction()
{
    // The event now sits in the destination, so the way back starts there. The second swap
    // restores the direction even when the move failed.
    std::swap(source_, destination_);
    const bool done = doAction();
    std::swap(source_, destination_);
    return done;
}

void MMoveCommand::collectObjects(CmContainer* nodes, CmContainer* objects) const
{
    collectNodeAndEvent(destination_, source_, event_, nodes, objects);
}

bool MMoveCommand::merge(IActionTarget* newer)
{
    auto* other = dynamic_cast<MMoveCommand*>(newer);
    if (!other || !other->isTypeOf("MMoveCommand", true) || other->event_ != event_)
        return false;
    // A to B followed by B to C becomes A to C. The stored values date from before the first move,
    // so one undo leads straight back; unmerge repeats the swap to part the two.
    std::swap(destination_, other->destination_);
    return true;
}

void MMoveCommand::unmerge(IActionTarget* newer)
{
    if (auto* other = dynamic_cast<MMoveCommand*>(newer))
        std::swap(destination_, other->destination_);
}

// ---- MSimpleMoveCommand ----

bool MSimpleMoveCommand::doAction()
{
    if (!event_ || !node_)
        return false;
    MAccessor* accessor = node_->newAccessor(MAccessor::kWrite);
    if (!accessor)
        return false;
    node_->addDirtyFlags(MDataNode::kEventsAddedOrRemoved);
    const double oldStart = event_->getStart();
    const int32_t oldPlace = node_->placeOf(event_);
    // An event the node does not list still gets its new start but is not added.
    const bool listed = accessor->remove(event_);
    event_->setStart(start_);
    if (listed && accessor->add(event_))
        node_->putBack(event_, place_ < 0 && start_ == oldStart ? oldPlace : place_);
    start_ = oldStart;
    place_ = oldPlace;
    accessor->release();
    return true;
}

void MSimpleMoveCommand::collectObjects(CmContainer* nodes, CmContainer* objects) const
{
    collectNodeAndEvent(node_, nullptr, event_, nodes, objects);
}

bool MSimpleMoveCommand::merge(IActionTarget* newer)
{
    auto* other = dynamic_cast<MSimpleMoveCommand*>(newer);
    // Nothing to exchange: the older command already stores the start and place from before both
    // moves.
    return other && other->isTypeOf("MSimpleMoveCommand", true) && other->event_ == event_ && other->node_ == node_;
}

// ---- MShiftCommand ----

bool MShiftCommand::doAction()
{
    if (!event_ || !node_)
        return false;
    MAccessor* accessor = node_->newAccessor(MAccessor::kWrite);
    if (!accessor)
        return false;
    node_->addDirtyFlags(MDataNode::kEventsAddedOrRemoved);
    const double oldStart = event_->getStart();
    // Reported once with the old start and once with the new, so the node hears of both positions.
    node_->childChanged(event_, true);
    event_->setStart(start_);
    node_->childChanged(event_, true);
    node_->changed(kMsgChanged);
    start_ = oldStart;
    accessor->release();
    return true;
}

void MShiftCommand::collectObjects(CmContainer* nodes, CmContainer* objects) const
{
    collectNodeAndEvent(node_, nullptr, event_, nodes, objects);
}

} // namespace vorn
