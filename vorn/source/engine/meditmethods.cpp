// The base edit operations: delete, mute and edge moves through the command preparer.
#include "engine/meditmethods.h"

#include "engine/maccessor.h"
#include "engine/mattributecommands.h"
#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/mevent.h"
#include "engine/mreplacecommand.h"

#include <algorithm>

namespace vorn {

namespace {
bool gOverlapRemoval = false;
} // namespace

MEditMethods& MEditMethods::getDefault()
{
    static MEditMethods methods;
    return methods;
}

bool MEditMethods::overlapRemoval() { return gOverlapRemoval; }

void MEditMethods::setOverlapRemoval(bool on) { gOverlapRemoval = on; }

bool MEditMethods::deleteEvent(MCommandPreparer& preparer, const MContext& context, MEvent* event)
{
    return event && preparer.removeEvent(event, context, false, false);
}

bool MEditMethods::muteEvent(MCommandPreparer& preparer, const MContext& context, MEvent* event, bool mute)
{
    if (!event)
        return false;
    MEvent* container = context.getContainer();
    if (!event->isLocked() && container && container->getListNode())
        preparer.addCommand(new MMuteCommand(event, container->getListNode(), mute));
    return true;
}

bool MEditMethods::moveEdge(uint32_t flags, MEvent* event, const MContext& context, MCommandPreparer& preparer,
                            double position)
{
    if (!event)
        return false;
    if (flags & kEndEdge)
        preparer.sizeEnd(event, context, context.absoluteToLocal(position));
    else
        preparer.sizeStart(event, context, context.absoluteToLocal(position));
    return true;
}

bool MEditMethods::glue(MCommandPreparer& preparer, const std::vector<MEvent*>& selection, const MContext& context,
                        int32_t)
{
    MEvent* container = context.getContainer();
    MListNode* node = container ? container->getListNode() : nullptr;
    if (!node)
        return false;
    std::vector<MEvent*> events;
    for (MEvent* event : selection)
        if (event && event->getParentNode() == node && std::find(events.begin(), events.end(), event) == events.end())
            events.push_back(event);
    if (events.size() < 2)
        return false;
    std::stable_sort(events.begin(), events.end(), [&](MEvent* a, MEvent* b) {
        return context.getAbsoluteStart(a) < context.getAbsoluteStart(b);
    });
    IPtr<MEvent> merged;
    for (size_t i = 1; i < events.size(); ++i) {
        MEvent* from = merged ? merged.get() : events[0];
        MEvent* next = from->merge(context, events[i]);
        if (!next)
            return false;
        merged = IPtr<MEvent>::adopt(next);
    }
    // The command is handed the only reference to the glued event.
    merged->addRef();
    auto* replace = new MReplaceCommand(node, events[0], merged.get());
    for (size_t i = 1; i < events.size(); ++i)
        replace->addOldEvent(events[i]);
    replace->setCommandFlag(MCommand::kOwnsObjects, true);
    preparer.addCommand(replace);
    return true;
}

bool MEditMethods::splitRange(MCommandPreparer& preparer, const MContext& trackContext, double start, double length,
                              bool testOnly, int32_t)
{
    MEvent* container = trackContext.getContainer();
    IPtr<MAccessor> accessor = IPtr<MAccessor>::adopt(container ? container->newAccessor(MAccessor::kRead) : nullptr);
    if (!accessor)
        return false;
    const double edges[] = {start, start + length};
    bool any = false;
    for (int32_t i = 0, n = accessor->count(); i < n; ++i) {
        MEvent* event = accessor->at(i);
        if (!event)
            continue;
        const double a = trackContext.getAbsoluteStart(event);
        const double b = trackContext.getAbsoluteEnd(event);
        MSplitCommand* split = nullptr;
        for (double edge : edges) {
            if (edge <= a || edge >= b)
                continue;
            any = true;
            if (testOnly)
                return true;
            if (split)
                preparer.splitAgain(split, edge);
            else
                split = preparer.splitAt(event, trackContext, edge);
        }
    }
    return testOnly ? any : true;
}

} // namespace vorn
