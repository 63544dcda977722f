// The size commands: each swaps the values it changes with the stored ones.
#include "engine/msizecommands.h"

#include "base/classfactory.h"
#include "collect/cmcontainer.h"
#include "engine/maccessor.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/mevent.h"

namespace vorn {

namespace {

// Applies new start, length, offset and tail values to an event and keeps the replaced ones, so
// that running the same command again reverses it. The constructors load the event's present
// values, work out the new ones and mark in the command flags which of them count; doAction reads
// only those marks. The start and end variants differ just in this arithmetic, which has a second
// form for content that counts in another time domain than its container. The event and node must
// therefore be in their final state before the command is constructed.
template <class Command>
FUnknown* createEmpty()
{
    return static_cast<FObject*>(new Command());
}

// Null when the context has no container; doAction then returns false.
MListNode* nodeOf(const MContext& context)
{
    return context.getContainer() ? context.getContainer()->getListNode() : nullptr;
}

// Converts a position, not a duration. Callers convert both ends and subtract, because the same
// number of seconds can span different amounts at different places.
double inDomain(const TTimeDomain& domain, double seconds)
{
    return TTimeDomain::secondsDomain().convertValue(seconds, domain);
}


} // namespace

MetaClass MSizeCommand::metaClass("MSizeCommand", &createEmpty<MSizeCommand>, nullptr, &MCommand::metaClass);
MetaClass MLengthCommand::metaClass("MLengthCommand", &createEmpty<MLengthCommand>, nullptr, &MSizeCommand::metaClass);
MetaClass MOffsetCommand::metaClass("MOffsetCommand", &createEmpty<MOffsetCommand>, nullptr, &MSizeCommand::metaClass);
MetaClass MSizeStartCommand::metaClass("MSizeStartCommand", &createEmpty<MSizeStartCommand>, nullptr,
                                       &MSizeCommand::metaClass);
MetaClass MSizeEndCommand::metaClass("MSizeEndCommand", &createEmpty<MSizeEndCommand>, nullptr,
                                     &MSizeCommand::metaClass);
MetaClass MMoveStartCommand::metaClass("MMoveStartCommand", &createEmpty<MMoveStartCommand>, nullptr,
                                       &MSizeStartCommand::metaClass);
MetaClass MMoveEndCommand::metaClass("MMoveEndCommand", &createEmpty<MMoveEndCommand>, nullptr,
                                     &MSizeEndCommand::metaClass);

MSizeCommand::MSizeCommand(MEvent* event, MListNode* node, double start, double length, double offset, double tail,
                           bool restoreSnap)
    : start_(start), length_(length), offset_(offset), tail_(tail), restoreSnap_(restoreSnap), event_(event),
      node_(node)
{
    // The other command flags survive; only the change marks are replaced. A negative tail is
    // stored but never applied, as its mark stays off.
    uint16_t changes = kChangesStart | kChangesLength | kChangesOffset;
    if (tail >= 0.0)
        changes |= kChangesTail;
    setCommandFlags(uint16_t((getCommandFlags() & ~kAllChanges) | changes));
}

MSizeCommand::MSizeCommand(MEvent* event, MListNode* node, uint16_t changes) : event_(event), node_(node)
{
    // Derived constructors overwrite only what they change, so the getters report the event's own
    // values for the rest.
    if (event) {
        start_ = event->getStart();
        length_ = event->getLength();
        offset_ = event->getOffset();
        tail_ = event->getTail();
    }
    setCommandFlags(uint16_t((getCommandFlags() & ~kAllChanges) | changes));
}

bool MSizeCommand::doAction()
{
    if (!event_ || !node_)
        return false;
    const double start = event_->getStart();
    const double length = event_->getLength();
    const double offset = event_->getOffset();
    const double tail = event_->getTail();
    const bool changesStart = hasCommandFlag(kChangesStart);
    const bool changesLength = hasCommandFlag(kChangesLength);
    const bool changesOffset = hasCommandFlag(kChangesOffset);
    const bool changesTail = hasCommandFlag(kChangesTail);
    // Must be asked before the event leaves the list below.
    const int32_t place = changesStart ? node_->placeOf(event_) : -1;
    // A series merged into one step may give back the values alone: the place still moves.
    const bool sameStart = start == start_ && (place_ < 0 || place_ == place);
    // Unmarked values are ignored here, even when they differ. An empty action still counts as
    // success.
    if ((!changesStart || sameStart) && (!changesLength || length == length_) &&
        (!changesOffset || offset == offset_) && (!changesTail || tail == tail_)) {
        setState(kActionEmpty);
        return true;
    }
    // Refused before anything is touched, so event and stored values stay as they were.
    if (changesLength && length_ < 0.0)
        return false;
    MAccessor* accessor = node_->newAccessor(MAccessor::kWrite);
    if (!accessor)
        return false;
    // The event leaves the list before its start changes and is added again afterwards, since the
    // list is sorted by start.
    const bool listed = changesStart && accessor->remove(event_);
    // On a first run that moves the start from 480 to 960, this is -1 and the old place, say 1, is
    // stored below. Undo then passes 1, and the event regains its position among those at 480. A
    // first run that keeps the start keeps the present place.
    const int32_t newPlace = place_ < 0 && start_ == start ? place : place_;
    if (!changesStart)
        node_->childChanged(event_, true);
    if (changesStart) {
        event_->setStart(start_);
        // Being undone: the snap point stays where it was on the time line.
        if (restoreSnap_ && getState() == kActionDone)
            event_->setSnapOffset(start - start_);
    }
    if (changesLength)
        event_->setLength(length_);
    if (changesOffset)
        event_->setOffset(offset_);
    if (changesTail)
        event_->setTail(tail_);
    // Completes the swap: a length changed from 480 to 720 leaves 480 here for the next run. All
    // four are stored, but only the marked ones are ever written back.
    start_ = start;
    length_ = length;
    offset_ = offset;
    tail_ = tail;
    if (changesStart)
        place_ = place;
    if (listed && accessor->add(event_))
        node_->putBack(event_, newPlace);
    else if (!changesStart && (changesLength || changesTail))
        node_->childChanged(event_, true);
    accessor->release();
    return true;
}

void MSizeCommand::collectObjects(CmContainer* nodes, CmContainer* objects) const
{
    if (nodes && node_)
        nodes->add(node_);
    if (objects && event_)
        objects->add(event_);
}

// Takes nothing over from the newer command. For lengths going 480, 500, 520 this one still holds
// 480, so a single undo returns to the state before the series.
bool MSizeCommand::merge(IActionTarget* newer)
{
    auto* other = dynamic_cast<MSizeCommand*>(newer);
    return other && other->isTypeOf("MSizeCommand", true) && other->event_ == event_ && other->node_ == node_ &&
           (other->getCommandFlags() & kAllChanges) == (getCommandFlags() & kAllChanges);
}

MLengthCommand::MLengthCommand(MEvent* event, MListNode* node, double length)
    : MSizeCommand(event, node, kChangesLength)
{
    length_ = length;
}

MOffsetCommand::MOffsetCommand(MEvent* event, MListNode* node, double offset)
    : MSizeCommand(event, node, kChangesOffset)
{
    offset_ = offset;
}

MSizeStartCommand::MSizeStartCommand(MEvent* event, const MContext& context, double start)
    : MSizeCommand(event, nodeOf(context), kChangesStart | kChangesLength | kChangesOffset)
{
    if (!event)
        return;
    start_ = start;
    const TTimeDomain content = context.getDomainFor(event);
    if (MContext::sameDomain(content, context.getDomain())) {
        // With start 480, length 960 and offset 0, a new start of 720 gives offset 240 and length
        // 720; the end stays at 1440.
        const double moved = start - event->getStart();
        offset_ = event->getOffset() + moved;
        length_ = event->getLength() - moved;
        return;
    }
    // The content counts in its own domain: measure the dragged length there.
    const double from = inDomain(content, context.getAbsoluteStart(event));
    // For content counting in seconds, an event from 2 to 6 whose start goes to 3 gains 1 in
    // offset and gets length 3.
    const double to = inDomain(content, context.localToAbsolute(start));
    offset_ = event->getOffset() + (to - from);
    length_ = inDomain(content, context.getAbsoluteEnd(event)) - to;
}

MSizeEndCommand::MSizeEndCommand(MEvent* event, const MContext& context, double end)
    : MSizeCommand(event, nodeOf(context), kChangesLength)
{
    if (!event)
        return;
    const TTimeDomain content = context.getDomainFor(event);
    if (MContext::sameDomain(content, context.getDomain()))
        length_ = end - event->getStart();
    else
        length_ = inDomain(content, context.localToAbsolute(end)) - inDomain(content, context.getAbsoluteStart(event));
}

// The event's own start is not read, so the length is right even when the event is to begin
// somewhere else than it does now.
MSizeEndCommand::MSizeEndCommand(MEvent* event, const MContext& context, double end, double absoluteStart)
    : MSizeCommand(event, nodeOf(context), kChangesLength)
{
    if (!event)
        return;
    const TTimeDomain content = context.getDomainFor(event);
    if (MContext::sameDomain(content, context.getDomain()))
        length_ = end - context.absoluteToLocal(absoluteStart);
    else
        length_ = inDomain(content, context.localToAbsolute(end)) - inDomain(content, absoluteStart);
}

MMoveStartCommand::MMoveStartCommand(MEvent* event, const MContext& context, double start)
    : MSizeStartCommand(event, context, start)
{
    // The base constructor has marked and shifted the offset. Both are taken back, so the content
    // keeps its distance from the moving start, while the new start and length remain.
    setCommandFlag(kChangesOffset, false);
    if (event)
        offset_ = event->getOffset();
}

MMoveEndCommand::MMoveEndCommand(MEvent* event, const MContext& context, double end)
    : MSizeEndCommand(event, context, end)
{
    setCommandFlag(kChangesOffset, true);
    if (!event)
        return;
    const TTimeDomain content = context.getDomainFor(event);
    // The offset grows by what the length loses. With start 0, length 960 and offset 100, an end
    // at 720 gives offset 340, and the end border still falls on content position 1060.
    if (MContext::sameDomain(content, context.getDomain()))
        offset_ = event->getOffset() + (event->getStart() + event->getLength() - end);
    else
        offset_ = event->getOffset() + inDomain(content, context.getAbsoluteEnd(event)) -
                  inDomain(content, context.localToAbsolute(end));
}

} // namespace vorn
