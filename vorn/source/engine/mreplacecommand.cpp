// MReplaceCommand and MSplitCommand: the exchange of events in a node and the cutting of an
// event into pieces; the batch of replacements since the last change delivery.
#include "engine/mreplacecommand.h"

#include "base/classfactory.h"
#include "collect/cmarray.h"
#include "engine/maccessor.h"
#include "engine/mdatanode.h"
#include "engine/mevent.h"
#include "engine/minsertcommand.h"

#include <algorithm>

namespace vorn {

namespace {

template <class Command>
FUnknown* createEmpty()
{
    return static_cast<FObject*>(new Command());
}

} // namespace

// The replace commands done or undone since the batch began, in that order, a command once for
// each time; not owned. A command that is destroyed leaves a null at each of its places, which
// it keeps, so that it leaves without a walk of the batch: a step of many commands going before
// the changes were delivered grew with the square of its size. The serial tells the batches apart,
// so that places kept from an ended batch are not taken for places in the next.
struct MReplaceCommand::Batch
{
    std::vector<MReplaceCommand*> commands;
    uint64_t serial = 1;
};

MReplaceCommand::Batch& MReplaceCommand::batch()
{
    static Batch current;
    return current;
}

void MReplaceCommand::enterBatch()
{
    Batch& current = batch();
    if (batchSerial_ != current.serial) {
        batchSerial_ = current.serial;
        batchPlaces_.clear();
    }
    batchPlaces_.push_back(current.commands.size());
    current.commands.push_back(this);
}

namespace {

bool holds(const std::vector<MEvent*>& events, const MEvent* event)
{
    return std::find(events.begin(), events.end(), event) != events.end();
}

void releaseAll(std::vector<MEvent*>& events)
{
    for (MEvent* event : events)
        event->release();
    events.clear();
}

} // namespace

MetaClass MReplaceCommand::metaClass("MReplaceCommand", &createEmpty<MReplaceCommand>, nullptr, &MCommand::metaClass);
MetaClass MSplitCommand::metaClass("MSplitCommand", &createEmpty<MSplitCommand>, nullptr, &MReplaceCommand::metaClass);

// ---- MReplaceCommand ----

MReplaceCommand::MReplaceCommand(MListNode* node, MEvent* oldEvent, MEvent* newEvent) : node_(node)
{
    if (oldEvent)
        addOldEvent(oldEvent);
    if (newEvent)
        addNewEvent(newEvent);
}

MReplaceCommand::MReplaceCommand(const MReplaceCommand& other)
    : MCommand(other), newEvents_(other.newEvents_), oldEvents_(other.oldEvents_), node_(other.node_),
      reportListChange_(other.reportListChange_)
{
    setCommandFlag(kOwnsObjects, false);
}

MReplaceCommand::~MReplaceCommand()
{
    if (Batch& current = batch(); batchSerial_ == current.serial)
        for (size_t place : batchPlaces_)
            current.commands[place] = nullptr;
    if (!hasCommandFlag(kOwnsObjects))
        return;
    releaseAll(getState() == kActionDone ? oldEvents_ : newEvents_);
}

void MReplaceCommand::attachToProject(MEvent* event) const
{
    MRoot* root = node_ ? node_->getRoot() : nullptr;
    if (root && event)
        event->setRoot(root);
}

void MReplaceCommand::addOldEvent(MEvent* event)
{
    if (event)
        oldEvents_.push_back(event);
}

void MReplaceCommand::addNewEvent(MEvent* event)
{
    if (!event)
        return;
    newEvents_.push_back(event);
    attachToProject(event);
}

bool MReplaceCommand::exchange(const std::vector<MEvent*>& out, std::vector<int32_t>& outPlaces,
                              const std::vector<MEvent*>& in, const std::vector<int32_t>& inPlaces)
{
    if (!node_)
        return false;
    const bool active = isInActiveProject(node_);
    MAccessor* accessor = node_->newAccessor(MAccessor::kWrite);
    if (!accessor)
        return false;
    // Every leaving event must be here and every entering one free, else nothing changes.
    for (MEvent* event : out)
        if (!accessor->contains(event)) {
            accessor->release();
            return false;
        }
    for (MEvent* event : in)
        if (event->getParentNode()) {
            accessor->release();
            return false;
        }
    if (active)
        for (MEvent* event : out)
            event->deactivate();
    const bool wasModified = (node_->getPending() & MDataNode::kModified) != 0;
    std::vector<int32_t> places;
    for (MEvent* event : out)
        places.push_back(node_->placeOf(event));
    for (MEvent* event : out) {
        accessor->remove(event);
        event->invalidateNodes();
    }
    size_t entered = 0;
    for (; entered < in.size() && accessor->add(in[entered]); ++entered)
        in[entered]->invalidateNodes();
    const bool whole = entered == in.size();
    if (!whole) {
        for (size_t i = 0; i < entered; ++i)
            accessor->remove(in[i]);
        for (MEvent* event : out)
            accessor->add(event);
        putBack(out, places);
    } else {
        putBack(in, inPlaces);
        outPlaces = std::move(places);
    }
    accessor->release();
    if (!wasModified && !reportListChange_)
        node_->clearDirtyFlags(MDataNode::kModified);
    if (active)
        for (MEvent* event : whole ? in : out)
            event->activate();
    return whole;
}

void MReplaceCommand::putBack(const std::vector<MEvent*>& events, const std::vector<int32_t>& places) const
{
    if (places.size() != events.size())
        return;
    // The places were taken with all the events in the node: the lowest goes back first, and
    // those still to go wait behind the others of their starts, where they do not count, since
    // the list may have taken them in before their equals.
    for (MEvent* event : events)
        node_->putBack(event, INT32_MAX);
    std::vector<size_t> order(events.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&places](size_t a, size_t b) { return places[a] < places[b]; });
    for (size_t i : order)
        node_->putBack(events[i], places[i]);
}

bool MReplaceCommand::doAction()
{
    enterBatch();
    return exchange(oldEvents_, oldPlaces_, newEvents_, newPlaces_);
}

bool MReplaceCommand::undoAction()
{
    enterBatch();
    return exchange(newEvents_, newPlaces_, oldEvents_, oldPlaces_);
}

void MReplaceCommand::collectObjects(CmContainer* nodes, CmContainer* objects) const
{
    if (nodes && node_)
        nodes->add(node_);
    if (!objects)
        return;
    for (MEvent* event : oldEvents_)
        objects->add(event);
    for (MEvent* event : newEvents_)
        objects->add(event);
}

bool MReplaceCommand::collectReplacements(const MEvent* event, CmContainer& container)
{
    bool found = false;
    for (MReplaceCommand* command : batch().commands) {
        if (!command)
            continue;
        const std::vector<MEvent*>* contribution = nullptr;
        if (command->getState() == kActionDone) {
            if (!event || holds(command->oldEvents_, event))
                contribution = &command->newEvents_;
        } else if (event && holds(command->newEvents_, event)) {
            contribution = &command->oldEvents_;
        }
        if (!contribution)
            continue;
        for (MEvent* replacement : *contribution)
            container.add(replacement);
        found = true;
    }
    return found;
}

void MReplaceCommand::selectReplacements(const MEvent* event)
{
    IPtr<CmArray> found = IPtr<CmArray>::adopt(new CmArray);
    collectReplacements(event, *found);
    for (int32_t i = 0; i < found->count(); ++i)
        static_cast<MEvent*>(found->at(i))->setSelected(true);
}

void MReplaceCommand::endReplacementBatch()
{
    Batch& current = batch();
    current.commands.clear();
    ++current.serial;
}

// ---- MSplitCommand ----

MSplitCommand::MSplitCommand(MEvent* event, const MContext& context, double position)
    : MReplaceCommand(context.getContainer() ? context.getContainer()->getListNode() : nullptr, event, nullptr),
      hasContext_(true), context_(context), positions_{position}
{
    setReportListChange(false);
}

MSplitCommand::MSplitCommand(MListNode* node, MEvent* oldEvent, MEvent* left, MEvent* right)
    : MReplaceCommand(node, oldEvent, left)
{
    addNewEvent(right);
    setReportListChange(false);
}

void MSplitCommand::addSplitPosition(double position)
{
    auto at = std::lower_bound(positions_.begin(), positions_.end(), position);
    if (at == positions_.end() || *at != position)
        positions_.insert(at, position);
}

bool MSplitCommand::cut()
{
    MEvent* whole = oldEvents_.empty() ? nullptr : oldEvents_.front();
    if (!whole || positions_.empty())
        return false;
    const bool selectRight = whole->isSelected() && positions_.size() == 1;
    MEvent* current = whole;
    MEvent* lastRight = nullptr;
    for (double position : positions_) {
        MEvent* left = nullptr;
        MEvent* right = nullptr;
        const bool split = current->split(context_, position, left, right);
        if (current != whole)
            current->release();
        current = whole;
        if (split) {
            newEvents_.push_back(left);
            lastRight = right;
            current = right;
            continue;
        }
        const bool outside = position < context_.getAbsoluteStart(whole) || position > context_.getAbsoluteEnd(whole);
        if (positions_.size() == 1 && whole->isGrouped() && outside) {
            if (MEvent* copy = whole->copy(MEvent::kCopySharingContent)) {
                newEvents_.push_back(copy);
                continue;
            }
        }
        setCommandFlag(kOwnsObjects, false);
        releaseAll(newEvents_);
        return false;
    }
    if (lastRight) {
        newEvents_.push_back(lastRight);
        if (selectRight)
            lastRight->setSelected(true);
    }
    return true;
}

bool MSplitCommand::doAction()
{
    if (getState() == kActionNew && hasContext_ && !cut())
        return false;
    return MReplaceCommand::doAction();
}

} // namespace vorn
