// MEventCluster, a run of events of one node chained by overlaps, and
// OverlapToVerticalExpander, which spreads the overlapping events of a node over lanes.
#pragma once

#include "audio/curves/mrange.h"
#include "base/fobject.h"

#include <cstdint>
#include <vector>

namespace vorn {

class MContext;
class MEvent;

// The union of its events' absolute extents; the events are not owned.
class MEventCluster : public CmObject
{
public:
    VORN_DECLARE_TYPE(MEventCluster, CmObject)

    explicit MEventCluster(const MContext& context) : context_(&context) {}

    void add(MEvent* event);
    const MRange& getRange() const { return range_; }
    const std::vector<MEvent*>& getEvents() const { return events_; }

protected:
    ~MEventCluster() override = default;

private:
    const MContext* context_;
    MRange range_;
    std::vector<MEvent*> events_;
};

// An event's lane is its vertical position. Lives for one expand; GUI thread.
class OverlapToVerticalExpander : public CmObject
{
public:
    VORN_DECLARE_TYPE(OverlapToVerticalExpander, CmObject)

    // The context's container holds the node whose events are spread.
    explicit OverlapToVerticalExpander(const MContext* context) : context_(context) {}

    // Moves events up by lanes until no two events of a lane overlap by more than half of
    // either's length; answers the number of lanes in use (0 without node or events).
    int32_t expand();
    void moveToLane(MEvent* event, int32_t lane);
    bool overlapsSignificantly(MEvent* a, MEvent* b) const;

protected:
    ~OverlapToVerticalExpander() override = default;

private:
    const MContext* context_;
};

} // namespace vorn
