// The shuffle commands: the moves of the later events decided at the first do.
#include "engine/mshufflecommands.h"

#include "base/classfactory.h"
#include "engine/maccessor.h"
#include "engine/mdatanode.h"
#include "engine/mevent.h"
#include "engine/mmoveinsidecommand.h"

#include <algorithm>
#include <functional>

namespace vorn {

namespace {

// Gathers the events to shift in one read pass over the node and turns each into a move command
// inside the macro, which the inherited doAction then runs. Both commands build this list only in
// state kActionNew; later runs use the moves already added. They differ in the test that picks the
// events: one measures from an anchor event, the other from a fixed position with a list of
// exclusions.
template <class Command>
FUnknown* createEmpty()
{
    return static_cast<FObject*>(new Command());
}

// One move by delta per event of the node that the test picks; false when the node cannot be
// read.
bool addMoves(MMacroCommand& macro, MListNode* node, double delta, const std::function<bool(MEvent*)>& picks)
{
    MAccessor* accessor = node ? node->newAccessor(MAccessor::kRead) : nullptr;
    if (!accessor)
        return false;
    std::vector<MEvent*> moved;
    while (MEvent* event = accessor->next())
        if (picks(event))
            moved.push_back(event);
    accessor->release();
    // Each target is fixed here as a position: an event at 960 with a delta of -240 gets 720,
    // whatever moves before it.
    for (MEvent* event : moved)
        macro.addCommand(new MMoveInsideCommand(event, node, event->getStart() + delta, event->getPriority(), -1));
    return true;
}

} // namespace

MetaClass MShuffleMoveCommand::metaClass("MShuffleMoveCommand", &createEmpty<MShuffleMoveCommand>, nullptr,
                                         &MMacroCommand::metaClass);
MetaClass MShuffleMoveVCommand::metaClass("MShuffleMoveVCommand", &createEmpty<MShuffleMoveVCommand>, nullptr,
                                          &MMacroCommand::metaClass);

bool MShuffleMoveCommand::doAction()
{
    if (getState() == kActionNew) {
        if (!anchor_)
            return false;
        // The anchor's start is read at the first do, so an edit that has just moved the anchor
        // counts. Other events at exactly that start move even without includeAnchor_.
        const double start = anchor_->getStart();
        if (!addMoves(*this, node_, delta_,
                      [&](MEvent* e) { return e->getStart() >= start && (includeAnchor_ || e != anchor_); }))
            return false;
    }
    return MMacroCommand::doAction();
}

MShuffleMoveVCommand::MShuffleMoveVCommand(MListNode* node, double from, double delta, MEvent* excluded)
    : node_(node), from_(from), delta_(delta)
{
    exclude(excluded);
}

void MShuffleMoveVCommand::exclude(MEvent* event)
{
    if (event)
        excluded_.push_back(event);
}

bool MShuffleMoveVCommand::doAction()
{
    if (getState() == kActionNew &&
        !addMoves(*this, node_, delta_, [&](MEvent* e) {
            // Excluded events are matched by pointer and keep their place even when they start
            // after from_.
            return e->getStart() >= from_ && std::find(excluded_.begin(), excluded_.end(), e) == excluded_.end();
        }))
        return false;
    return MMacroCommand::doAction();
}

} // namespace vorn
