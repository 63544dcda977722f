// MCommandPreparer::moveAutomationWithEvents: the automation under moved events follows them.
#include "automation/mautomationnode.h"
#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/minsertcommand.h"
#include "engine/mmoveinsidecommand.h"

#include <vector>

namespace vorn {

bool MCommandPreparer::moveAutomationWithEvents(const MContext& context, MAutomationNode* node, double start,
                                                double end, double offset)
{
    if (!node)
        return false;
    if (offset == 0.0)
        return true;
    for (int32_t i = 0; i < node->countEvents(); ++i) {
        MEvent* child = node->eventAt(i);
        MListNode* points = child && child->isTypeOf("MAutomationTrackEvent") ? child->getListNode() : nullptr;
        if (!points || points->countEvents() == 0 || child->isLocked())
            continue;
        const MContext lane(context, child);
        // Decided from the points as they are before the action: the commands run later.
        std::vector<MEvent*> moved;
        std::vector<MEvent*> covered;
        for (int32_t j = 0; j < points->countEvents(); ++j) {
            MEvent* point = points->eventAt(j);
            const double at = lane.getAbsoluteStart(point);
            if (at >= start && at < end) {
                if (!point->hasFlag(MEvent::kPositionLocked))
                    moved.push_back(point);
            } else if (at >= start + offset && at < end + offset && point->canDelete())
                covered.push_back(point);
        }
        if (moved.empty() && covered.empty())
            continue;
        for (MEvent* point : covered)
            addCommand(new MRemoveCommand(point, points));
        for (MEvent* point : moved) {
            const double target = lane.absoluteToLocal(lane.getAbsoluteStart(point) + offset);
            addCommand(new MMoveInsideCommand(point, points, target, point->getPriority(), -1));
        }
    }
    return true;
}

} // namespace vorn
