// MRemoveSpikesPostCommand: the removals of spikes, decided at the first do.
#include "automation/mremovespikespostcommand.h"

#include "automation/mautomationeditmethods.h"
#include "automation/mparamevent.h"
#include "engine/mdatanode.h"
#include "engine/minsertcommand.h"

#include <cmath>

namespace vorn {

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
    auto near = [this](double a, double b) { return a == b || std::fabs(a - b) < threshold_; };
    MParamEvent* previous = nullptr;
    const int32_t count = list_->countEvents();
    for (int32_t i = 0; i < count; ++i) {
        MEvent* event = list_->eventAt(i);
        if (!event->isTypeOf("MParamEvent", true))
            continue;
        auto* point = static_cast<MParamEvent*>(event);
        if (previous && !point->isCurveEnd() && !previous->isCurveEnd() &&
            near(point->getStart(), previous->getStart())) {
            const float a = point->getValue();
            const float b = previous->getValue();
            const bool sameValue = a == b || std::fabs(a - b) < kValueTolerance;
            const MEvent* next = i + 1 < count ? list_->eventAt(i + 1) : nullptr;
            if ((sameValue || (next && near(next->getStart(), point->getStart()))) && point->canDelete()) {
                addCommand(new MRemoveCommand(point, list_));
                continue;
            }
        }
        previous = point;
    }
}

} // namespace vorn
