// The base edit operations: delete, mute and edge moves through the command preparer.
#include "engine/meditmethods.h"

#include "engine/maccessor.h"
#include "engine/mattributecommands.h"
#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/mevent.h"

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
        preparer.sizeEnd(event, context, context.toLocal(position));
    else
        preparer.sizeStart(event, context, context.toLocal(position));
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
