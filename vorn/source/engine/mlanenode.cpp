// MVerticalFilter and MLaneRecordHandler.
#include "engine/mlanenode.h"

#include "engine/maccessor.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/mevent.h"
#include "engine/mplayer.h"
#include "engine/mroot.h"
#include "engine/mtrackevent.h"
#include "tempobeat/itempotrack.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {
// Chooses the lanes for a recording by looking at which existing events it would overlap. prepare
// walks the events of the track's container, skips those that are still recording, barely touched
// or overlapped only at their tail, and starts one lane above the highest that remains. Later
// takes move on from that lane, so prepare has to run before they are asked for.
constexpr double kTouch = 1e-6;
constexpr int64_t kWholeNoteTicks = 1920;

ISignatureTrack* signatureOf(const MContext& context)
{
    MEvent* root = context.getRoot();
    return root && root->isTypeOf("MRoot") ? static_cast<MRoot*>(root)->getSignatureTrack() : nullptr;
}

// Whether the range start cuts into the event's second half, leaving no more than two bars of
// it after the range start: a recording may begin over such a tail on the event's lane.
bool onlyTailOverlapped(const MContext& context, ISignatureTrack* signature, double rangeStart, double start,
                        double end)
{
    // For an event from 0 to 10 seconds a range start of 4 lies before the middle and the event
    // counts; at 6 the bar test below decides.
    if (!signature || rangeStart <= start || rangeStart < (start + end) / 2.0 - kTouch)
        return false;
    const double from = std::trunc(context.secondsToTicks(rangeStart));
    const double to = std::trunc(context.secondsToTicks(end));
    BarInfo bar;
    if (!std::isfinite(from) || !std::isfinite(to) || !signature->barInfo(from, bar))
        return false;
    // A 6/8 bar gives 1920 / 8 * 6 = 1440 ticks, so a tail of up to 2880 is let through. A zero
    // denominator falls back to one whole note.
    const int64_t barTicks = bar.denominator == 0 ? kWholeNoteTicks : kWholeNoteTicks / bar.denominator * bar.numerator;
    return to - from <= 2.0 * double(barTicks);
}

} // namespace

bool MVerticalFilter::accept(MEvent* event) const
{
    return event->getVertical() == lane_;
}

void MLaneRecordHandler::prepare(const MContext& trackContext, double recordStart, bool inRange, double rangeStart,
                                 double rangeEnd)
{
    firstLane_ = currentLane_ = 0;
    MEvent* container = trackContext.getContainer();
    MListNode* node = container ? container->getListNode() : nullptr;
    if (!node)
        return;
    double low = inRange ? rangeStart : recordStart;
    double high = inRange ? rangeEnd : MEvent::kMaxProjectSeconds;
    MEventNotRecording notRecording;
    ISignatureTrack* signature = signatureOf(trackContext);
    // Stays -1 when nothing overlaps, which makes the first lane 0; a highest lane of 2 gives 3.
    int32_t highest = -1;
    MAccessor* accessor = node->newAccessor(MAccessor::kRead);
    accessor->setFilter(&notRecording);
    while (MEvent* event = accessor->next()) {
        double start = trackContext.getAbsoluteStart(event);
        // Ending the walk here relies on the accessor delivering events in order of their start.
        if (start > high)
            break;
        double end = trackContext.getAbsoluteEnd(event);
        if (end < low || std::min(high, end) - std::max(low, start) <= kTouch ||
            onlyTailOverlapped(trackContext, signature, low, start, end))
            continue;
        highest = std::max(highest, event->getVertical());
    }
    accessor->release();
    // The top lane a part may hold has none above it: a recording there shares it.
    firstLane_ = currentLane_ = highest < MPartEvent::kMaxVertical ? highest + 1 : MPartEvent::kMaxVertical;
}

MTrackEvent* MLaneRecordHandler::getLaneOwner(const MTrackEvent* track)
{
    MListNode* node = track ? track->getListNode() : nullptr;
    MEvent* owner = node ? node->getOwner(0) : nullptr;
    return owner && owner->isTrack() ? static_cast<MTrackEvent*>(owner) : nullptr;
}

} // namespace vorn
