// MAutomationMoveData: the widening of the moved range and the hand-over to the preparer.
#include "engine/mautomationmovedata.h"

#include "engine/mcommandpreparer.h"

#include <algorithm>

namespace vorn {

void MAutomationMoveData::widen(double oldStart, double oldEnd)
{
    oldStart_ = std::min(oldStart_, oldStart);
    oldEnd_ = std::max(oldEnd_, oldEnd);
}

bool MAutomationMoveData::addMoveTo(MCommandPreparer& preparer) const
{
    return context_ && preparer.moveAutomationWithEvents(*context_, automation_, oldStart_, oldEnd_, shift_);
}

} // namespace vorn
