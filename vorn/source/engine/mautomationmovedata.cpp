// MAutomationMoveData: the widening of the moved range and the hand-over to the preparer.
#include "engine/mautomationmovedata.h"

#include "audio/curves/mrange.h"
#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"

#include <algorithm>

namespace vorn {

// Gathers the old range of several moved events by minimum and maximum, then measures the common
// shift in ticks from the start of that range and hands range and both shifts to the preparer.
void MAutomationMoveData::widen(double oldStart, double oldEnd)
{
    oldStart_ = std::min(oldStart_, oldStart);
    oldEnd_ = std::max(oldEnd_, oldEnd);
}

bool MAutomationMoveData::addMoveTo(MCommandPreparer& preparer) const
{
    if (!context_)
        return false;
    // Taken as the difference of two absolute times, since across a tempo change the same seconds
    // span another number of ticks.
    const double tickShift = context_->secondsToTicks(oldStart_ + shift_) - context_->secondsToTicks(oldStart_);
    return preparer.moveAutomationWithEvents(*context_, automation_, MRange(oldStart_, oldEnd_), shift_, tickShift,
                                             false, nullptr, nullptr);
}

} // namespace vorn
