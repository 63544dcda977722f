// TrackLoopSlicer, the project slices of one track's own loop: the global slices of an engine
// interval folded a second time into the loop.
#pragma once

#include "transport/teternaltransformer.h"
#include "transport/ttime.h"

#include <cstdint>

namespace vorn {

class TrackLoopHandler;

// Made by a player for a looping track; called on the player's thread, one caller at a time.
// Once its working list has grown to the slices of an interval, a call allocates nothing.
class TrackLoopSlicer
{
public:
    // Neither the domain (in which the player counts) nor the handler is owned; both must
    // outlive the slicer. The handler may be null: the slicer then answers no slices.
    TrackLoopSlicer(const TTimeDomain& domain, TrackLoopHandler* handler);

    // Slices the loop of another handler from now on (null: none); its bounds are read now,
    // and count as a change when they differ from the bounds held.
    void setHandler(TrackLoopHandler* handler);
    // Grows whenever the loop's bounds were found changed (read again by this call).
    int32_t getChangeCount();
    // Appends the slices of the engine interval, in the slicer's domain: the global slices
    // unchanged for a loop of no length (or shorter than 1 sample, 1 µs), else folded into the loop, the loop phase taken from
    // engine time. False, nothing appended, without a handler, with the loop off, or when the
    // global mapping refuses the interval.
    bool getProjectSlices(double from, double to, TProjectSlices& slices);

private:
    void refresh();

    const TTimeDomain* domain_;
    TrackLoopHandler* handler_;
    int32_t changeCount_ = 0;
    TTime loopStart_;
    TTime loopEnd_;
    TProjectSlices global_;
};

} // namespace vorn
