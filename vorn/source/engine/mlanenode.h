// Lanes: MVerticalFilter, which passes the events of one lane, and MLaneRecordHandler, which
// decides on which lane a recording starts and on which lane each further take goes.
#pragma once

#include "audio/edit/meventfilter.h"
#include "base/fobject.h"
#include "engine/mpartevent.h"

#include <cstdint>

namespace vorn {

class MContext;
class MEvent;
class MTrackEvent;

// An event's lane is its vertical position; lane 0 is the bottom lane.
class MVerticalFilter : public MEventFilter
{
public:
    explicit MVerticalFilter(int32_t lane) : lane_(lane) {}
    bool accept(MEvent* event) const override;

private:
    int32_t lane_;
};

// One per recording: prepared once when it starts, asked for the next lane once per take.
class MLaneRecordHandler : public FObject
{
public:
    VORN_DECLARE_TYPE(MLaneRecordHandler, FObject)

    // The first lane above every event of the track's node that the range overlaps (the range
    // is [rangeStart, rangeEnd] when inRange, else from the record start on). Events still
    // being recorded and events that only touch the range do not count, nor does an event the
    // range starts in the second half of when no more than two bars of it lie after the range
    // start (with the project's signature; without one the event counts). Both lanes stay 0
    // without node.
    void prepare(const MContext& trackContext, double recordStart, bool inRange, double rangeStart, double rangeEnd);
    // The lane of the next take; on the top lane a part may hold the takes stay there.
    int32_t nextLane()
    {
        if (currentLane_ < MPartEvent::kMaxVertical)
            ++currentLane_;
        return currentLane_;
    }
    int32_t getFirstLane() const { return firstLane_; }
    int32_t getCurrentLane() const { return currentLane_; }

    // The track that owns the track's node: its first owner when that is a track event.
    static MTrackEvent* getLaneOwner(const MTrackEvent* track);

protected:
    ~MLaneRecordHandler() override = default;

private:
    int32_t firstLane_ = 0;
    int32_t currentLane_ = 0;
};

} // namespace vorn
