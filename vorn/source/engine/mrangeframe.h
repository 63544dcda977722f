// RangeFrame, where range edits and splits compare positions with the children of a list.
#pragma once

#include "engine/mcontext.h"
#include "engine/mevent.h"

namespace vorn {

// Where a range edit takes the event to end: a point event at its start, whatever length it
// shows (a MIDI controller shows the distance to the next one of its number), so that inserting
// or deleting time moves or removes it and never cuts it into copies.
inline double extentEnd(const MContext& ctx, const MEvent* event)
{
    return event->isPointEvent() ? ctx.getAbsoluteStart(event) : ctx.getAbsoluteEnd(event);
}

// The frame in which range edits and splits compare a position with the children: absolute
// seconds, or in a list counting in bars its own bars with the parts of bars, whose seconds
// round a position inside a bar to a bar line (an event two beats into a 4/4 bar would count
// as lying at the next bar, a part ending a quarter into a bar would end at its bar line).
struct RangeFrame
{
    explicit RangeFrame(const MContext& context) : ctx(context), bars(context.getDomain().getKind() == kTimeBars) {}
    double at(double seconds) const { return bars ? ctx.absoluteToLocalPosition(seconds) : seconds; }
    double start(const MEvent* event) const { return bars ? event->getStart() : ctx.getAbsoluteStart(event); }
    // An event whose length counts in another domain (a part of ticks) ends where its seconds
    // end, with the part of its bar: the list's own conversion gives the bar it ends in, and a
    // range up to that bar would pass for covering all of it.
    double end(const MEvent* event) const
    {
        if (!bars)
            return extentEnd(ctx, event);
        if (event->isPointEvent())
            return event->getStart();
        if (MContext::sameDomain(ctx.getDomainFor(event), ctx.getDomain()))
            return ctx.getLocalEnd(event);
        return ctx.absoluteToLocalPosition(ctx.getAbsoluteEnd(event));
    }
    // Starts the event at the absolute time, in bars with the part of its bar.
    void startAt(MEvent* event, double seconds) const
    {
        if (bars)
            event->setStart(at(seconds));
        else
            ctx.setEventStartFromAbsolute(event, seconds);
    }

    const MContext& ctx;
    const bool bars;
};

} // namespace vorn
