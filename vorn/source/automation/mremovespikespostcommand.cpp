// MRemoveSpikesPostCommand: the removals of spikes, decided at the first do.
#include "automation/mremovespikespostcommand.h"

#include "automation/mautomationeditmethods.h"
#include "automation/mparamevent.h"
#include "engine/mdatanode.h"
#include "engine/minsertcommand.h"

#include <cmath>

namespace vorn {

// Thins out points that crowd together in time by adding one remove command for each to the macro
// it derives from. The first do walks the list and fills the macro, whose own do then carries the
// removals out. Later dos skip the walk and go straight to the macro, so they repeat the same set.
MRemoveSpikesPostCommand::MRemoveSpikesPostCommand(MListNode* list, double threshold)
    : list_(list),
      threshold_(threshold < 0.0 ? 5.0 * MAutomationTrackEditMethods::automationTimeTolerance(list) : threshold)
{
}

bool MRemoveSpikesPostCommand::doAction()
{
    if (getState() == kActionNew && list_) {
        collectSpikes();
        list_ = nullptr;
    }
    return MMacroCommand::doAction();
}

void MRemoveSpikesPostCommand::collectSpikes()
{
    // The equality test keeps points at one position near each other even with a threshold of 0,
    // which no difference is below.
    auto near = [this](double a, double b) { return a == b || std::fabs(a - b) < threshold_; };
    MParamEvent* previous = nullptr;
    // One walk by the links, which also give each point its successor in the list.
    for (MEvent* event = list_->eventAt(0); event; event = static_cast<MEvent*>(event->getNext())) {
        if (!event->isTypeOf("MParamEvent", true))
            continue;
        auto* point = static_cast<MParamEvent*>(event);
        if (previous && !point->isCurveEnd() && !previous->isCurveEnd() &&
            near(point->getStart(), previous->getStart())) {
            const float a = point->getValue();
            const float b = previous->getValue();
            const bool sameValue = a == b || std::fabs(a - b) < kValueTolerance;
            const auto* next = static_cast<const MEvent*>(point->getNext());
            // A removed point does not become previous, so distances are measured from the last
            // kept one. With a threshold of 0.01, points at 1.000, 1.004 and 1.008 with values
            // 0.2, 0.9 and 0.4 lose only the middle one, and the jump keeps both its edges.
            if ((sameValue || (next && near(next->getStart(), point->getStart()))) && point->canDelete()) {
                addCommand(new MRemoveCommand(point, list_));
                continue;
            }
        }
        previous = point;
    }
}

} // namespace vorn
