// Tests of overlap expansion: clusters of chained overlaps spread over lanes.
#include "engine/moverlapexpander.h"

#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/mpartevent.h"
#include "engine/tests/testevents.h"
#include "midi/mmidievents.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace vorn {
namespace {

using test::LeafEvent;

struct Spread
{
    double start;
    double length;
    int32_t lane;
};

// A part holding one event per spread (order kind by priority, as audio events).
struct Lanes
{
    explicit Lanes(std::initializer_list<Spread> spreads)
    {
        for (Spread s : spreads) {
            LeafEvent* e = test::makeLeaf(s.start, s.length, MEvent::kOrderByPriority);
            e->setVertical(s.lane);
            part->getListNode()->addEvent(e);
            events.push_back(e);
        }
    }
    int32_t expand()
    {
        MContext top;
        MContext ctx(top, part.get());
        IPtr<OverlapToVerticalExpander> expander = IPtr<OverlapToVerticalExpander>::adopt(new OverlapToVerticalExpander(&ctx));
        return expander->expand();
    }
    std::vector<int32_t> lanes() const
    {
        std::vector<int32_t> out;
        for (LeafEvent* e : events)
            out.push_back(e->getVertical());
        return out;
    }

    IPtr<MMidiPartEvent> part = IPtr<MMidiPartEvent>::adopt(new MMidiPartEvent(0.0, 100.0));
    std::vector<LeafEvent*> events;
};

TEST(OverlapExpander, TouchingEventsStayOnTheFirstLane)
{
    Lanes l({{0.0, 2.0, 0}, {2.0, 2.0, 0}});
    EXPECT_EQ(l.expand(), 1);
    EXPECT_EQ(l.lanes(), (std::vector<int32_t>{0, 0}));
}

TEST(OverlapExpander, SmallOverlapsStayOnOneLane)
{
    Lanes l({{0.0, 4.0, 0}, {3.0, 4.0, 0}});
    EXPECT_EQ(l.expand(), 1);
    EXPECT_EQ(l.lanes(), (std::vector<int32_t>{0, 0}));
}

TEST(OverlapExpander, ThreeMutualOverlapsUseThreeLanes)
{
    Lanes l({{0.0, 4.0, 0}, {0.5, 4.0, 0}, {1.0, 4.0, 0}});
    EXPECT_EQ(l.expand(), 3);
    // The last in sorter order keeps lane 0, the next lane 1, the first goes to lane 2.
    EXPECT_EQ(l.lanes(), (std::vector<int32_t>{2, 1, 0}));
}

TEST(OverlapExpander, UpperLanesShiftWithTheDisplacedEvents)
{
    Lanes l({{0.0, 4.0, 0}, {1.0, 4.0, 0}, {2.0, 4.0, 2}});
    EXPECT_EQ(l.expand(), 4);
    EXPECT_EQ(l.lanes(), (std::vector<int32_t>{1, 0, 3}));
}

TEST(OverlapExpander, SeparateClustersDoNotAffectEachOther)
{
    Lanes l({{0.0, 4.0, 0}, {1.0, 4.0, 0}, {10.0, 2.0, 0}});
    EXPECT_EQ(l.expand(), 2);
    EXPECT_EQ(l.lanes(), (std::vector<int32_t>{1, 0, 0}));
}

TEST(OverlapExpander, EqualStartsAndPrioritiesKeepTheirInsertionOrder)
{
    Lanes l({{1.0, 2.0, 0}, {1.0, 2.0, 0}});
    // The second inserted lies after the first and keeps lane 0.
    EXPECT_EQ(l.expand(), 2);
    EXPECT_EQ(l.lanes(), (std::vector<int32_t>{1, 0}));
}

TEST(OverlapExpander, FarLanesAreReachedWithoutWalkingThoseBelowAndTheTopLaneHoldsItsEvents)
{
    constexpr int32_t kFar = 60000;
    constexpr int32_t kTop = MPartEvent::kMaxVertical;
    // Two clashing events far up: the first moves one lane higher.
    Lanes far({{0.0, 4.0, kFar}, {1.0, 4.0, kFar}});
    EXPECT_EQ(far.expand(), kFar + 2);
    EXPECT_EQ(far.lanes(), (std::vector<int32_t>{kFar + 1, kFar}));
    // On the top lane a part may hold there is no lane above: the events stay; one below it
    // moves up to it.
    Lanes top({{0.0, 4.0, kTop}, {1.0, 4.0, kTop}, {1.5, 4.0, kTop - 1}, {2.0, 4.0, kTop - 1}});
    EXPECT_EQ(top.expand(), kTop + 1);
    EXPECT_EQ(top.lanes(), (std::vector<int32_t>{kTop, kTop, kTop, kTop - 1}));
    // Events beyond it are not moved further up.
    constexpr int32_t kBeyond = std::numeric_limits<int32_t>::max();
    Lanes beyond({{0.0, 4.0, kBeyond}, {1.0, 4.0, kBeyond}});
    EXPECT_EQ(beyond.expand(), kBeyond);
    EXPECT_EQ(beyond.lanes(), (std::vector<int32_t>{kBeyond, kBeyond}));
    // Below lane 0 nothing is spread, as before.
    Lanes below({{0.0, 4.0, -3}, {1.0, 4.0, -3}, {1.0, 4.0, 0}});
    EXPECT_EQ(below.expand(), 1);
    EXPECT_EQ(below.lanes(), (std::vector<int32_t>{-3, -3, 0}));
}

TEST(OverlapExpander, NothingToExpand)
{
    Lanes empty({});
    EXPECT_EQ(empty.expand(), 0);
    IPtr<OverlapToVerticalExpander> none = IPtr<OverlapToVerticalExpander>::adopt(new OverlapToVerticalExpander(nullptr));
    EXPECT_EQ(none->expand(), 0);
}

} // namespace
} // namespace vorn
