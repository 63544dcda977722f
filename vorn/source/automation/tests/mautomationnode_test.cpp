// Tests of the automation node: its stored states and its import of an old project's single
// automation track, whose points carry their parameters.
#include "automation/mautomationnode.h"

#include "automation/tests/testautomation.h"
#include "collect/fattributes.h"
#include "transport/ttime.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::Points;
using test::pointsOf;

// Returns a point whose creating reference passes on to the list it is added to. A tag of 0 sets
// no attribute at all, so such a point stands for one that names no parameter, while a negative
// tag is stored like any other.
MParamEvent* taggedPoint(double start, float value, int64_t tag)
{
    auto* point = new MParamEvent(start, value, false);
    if (tag != 0)
        point->setIntAttribute(MParamEvent::kIdTag, tag);
    return point;
}

TEST(MAutomationNode, ALaneItMakesCountsItsPointsInTheNodesDomain)
{
    IPtr<MAutomationNode> node = IPtr<MAutomationNode>::adopt(new MAutomationNode);
    node->setDomain(TTimeDomain(kTimeSamples, 48000.0));
    // makeTrackEvent hands its caller a reference, hence the adopt; createTrackEvent returns a
    // lane the node keeps, so that one is used as a plain pointer and not released.
    IPtr<MAutomationTrackEvent> made = IPtr<MAutomationTrackEvent>::adopt(node->makeTrackEvent(7));
    EXPECT_EQ(made->getListNode()->getDomain().getKind(), kTimeSamples);
    MAutomationTrackEvent* created = node->createTrackEvent(8);
    EXPECT_EQ(created->getListNode()->getDomain().getKind(), kTimeSamples);
}

TEST(MAutomationNode, TheStoredNodeKeepsExpansionModeAndIsolation)
{
    struct Case
    {
        bool expanded;
        int32_t mode;
        bool isolated;
    };
    // Mode -1 stands for none and must leave the key out; 0 is a real mode and must be written, so
    // a test for non-zero would fail the last case. 0x100 is mode 0 with trim.
    const Case cases[] = {{true, -1, false}, {false, 2, true}, {true, 0x100, true}, {false, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.expanded << " " << c.mode << " " << c.isolated);
        IPtr<MAutomationNode> node = IPtr<MAutomationNode>::adopt(new MAutomationNode);
        node->setNodeFlag(MAutomationNode::kShowsAutomation, c.expanded);
        node->setAutomationMode(c.mode);
        node->setIsolated(c.isolated);
        IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
        ASSERT_TRUE(node->store(*stored));
        int32_t expanded = -1;
        ASSERT_TRUE(stored->getInt32("Expanded", expanded));
        EXPECT_EQ(expanded, c.expanded ? 1 : 0);
        EXPECT_EQ(stored->hasAttribute(ConstString("automationMode")), c.mode >= 0);
        EXPECT_EQ(stored->hasAttribute(ConstString("Isolated")), c.isolated);
        IPtr<MAutomationNode> read = IPtr<MAutomationNode>::adopt(new MAutomationNode);
        // The reading node starts from the opposite of each flag and from mode 1, which no case
        // stores, so a value that restore sets can be told from one it leaves alone.
        read->setNodeFlag(MAutomationNode::kShowsAutomation, !c.expanded);
        read->setAutomationMode(1);
        read->setIsolated(!c.isolated);
        ASSERT_TRUE(read->restore(*stored));
        EXPECT_EQ(read->isAutomationShown(), c.expanded);
        // What is not stored stays as it was.
        EXPECT_EQ(read->getAutomationMode(), c.mode >= 0 ? c.mode : 1);
        // True in every case: either "Isolated" was stored as true, or the key is missing and the
        // node keeps the true it was given above.
        EXPECT_EQ(read->isIsolated(), true);
    }
}

// A stored number that is none of the modes (-1, 0 to 2, each with 0x100 for trim) is taken as
// a missing one: the node keeps the mode it has.
TEST(MAutomationNode, AStoredModeOutsideTheModesLeavesTheNodesMode)
{
    // The values lie just below and just above the modes, then 3 with the trim bit, and a trim
    // mode with one further bit set, which fails if only the low bits are checked.
    for (const int64_t mode : {int64_t(-2), int64_t(3), int64_t(0xFF), int64_t(0x103), int64_t(0x1100)}) {
        SCOPED_TRACE(mode);
        IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
        ASSERT_TRUE(IPtr<MAutomationNode>::adopt(new MAutomationNode)->store(*stored));
        stored->setInt("automationMode", mode);
        IPtr<MAutomationNode> read = IPtr<MAutomationNode>::adopt(new MAutomationNode);
        // Mode 1 with trim is valid and differs from all the stored numbers, so reading it back
        // shows that nothing was taken over.
        read->setAutomationMode(0x101);
        ASSERT_TRUE(read->restore(*stored));
        EXPECT_EQ(read->getAutomationMode(), 0x101);
    }
}

TEST(MAutomationNode, AStoredSetOfThePreviousFormKeepsWhetherItShowsAutomation)
{
    // The previous form: the track list's form and "Shows Automation" 1 while shown.
    IPtr<MAutomationNode> node = IPtr<MAutomationNode>::adopt(new MAutomationNode);
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    // The qualified call runs the base class's store without virtual dispatch, so the attributes
    // lack what the node's own store adds.
    ASSERT_TRUE(node->MTrackList::store(*stored));
    stored->setInt("Shows Automation", 1);
    IPtr<MAutomationNode> read = IPtr<MAutomationNode>::adopt(new MAutomationNode);
    ASSERT_TRUE(read->restore(*stored));
    EXPECT_TRUE(read->isAutomationShown());

    // The new key wins where both are there.
    stored->setInt("Expanded", 0);
    // The same node is restored again while "Shows Automation" is still 1, so the change to hidden
    // can only come from "Expanded".
    ASSERT_TRUE(read->restore(*stored));
    EXPECT_FALSE(read->isAutomationShown());
}

TEST(MAutomationNode, AnOldTrackHandsEachPointToTheAutomationTrackOfItsParameter)
{
    IPtr<MAutomationNode> node = IPtr<MAutomationNode>::adopt(new MAutomationNode);
    node->setNodeFlag(MAutomationNode::kShowsAutomation, true);
    // The temporary IPtr lets go of its MTrack at the end of the statement, so the track event has
    // to hold the track itself. This lane already serves parameter 7 and has a point of its own.
    MAutomationTrackEvent* existing = new MAutomationTrackEvent(IPtr<MTrack>::adopt(new MTrack).get(), 7);
    node->addEvent(existing);
    existing->getListNode()->addEvent(new MParamEvent(0.5, 0.1f, false));
    IPtr<MAutomationTrackEvent> old =
        IPtr<MAutomationTrackEvent>::adopt(new MAutomationTrackEvent(IPtr<MTrack>::adopt(new MTrack).get(), 0));
    const TTimeDomain samples(kTimeSamples, 48000.0);
    old->getListNode()->setDomain(samples);
    // Two points for the lane that exists, one for parameter 9 which has no lane yet, one without
    // a tag and one with a negative tag. The last two name no parameter and must stay in the old
    // track.
    for (MParamEvent* point : {taggedPoint(1.0, 0.25f, 7), taggedPoint(2.0, 0.5f, 9), taggedPoint(3.0, 0.75f, 7),
                               taggedPoint(4.0, 1.0f, 0), taggedPoint(5.0, 0.3f, -2)})
        old->getListNode()->addEvent(point);

    ASSERT_TRUE(node->importOldLanes(old.get()));
    // The points for 7 join the lane's own 0.5 in order of start, with their positions and values
    // unchanged.
    EXPECT_EQ(pointsOf(existing), (Points{{0.5, 0.1f}, {1.0, 0.25f}, {3.0, 0.75f}}));
    MAutomationTrackEvent* made = node->findTrack(9);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(pointsOf(made), (Points{{2.0, 0.5f}}));
    EXPECT_EQ(pointsOf(old.get()), (Points{{4.0, 1.0f}, {5.0, 0.3f}}));
    // The tag has done its work once a point is sorted, so it is gone from the moved point and
    // also from the one left behind at 5.0, which had -2.
    EXPECT_FALSE(made->getListNode()->eventAt(0)->hasAttribute(MParamEvent::kIdTag));
    EXPECT_FALSE(old->getListNode()->eventAt(1)->hasAttribute(MParamEvent::kIdTag));
    // The old track's domain goes to the node, to the lane made for 9 and to the lane that was
    // there before, so that all positions count in one unit.
    EXPECT_TRUE(node->getDomain().isSameUnit(samples));
    EXPECT_TRUE(made->getListNode()->getDomain().isSameUnit(samples));
    EXPECT_TRUE(existing->getListNode()->getDomain().isSameUnit(samples));
    // The import leaves a mark on the node and hides the automation, although it was switched to
    // shown at the start.
    EXPECT_TRUE(node->getNodeFlags() & MAutomationNode::kOldParameterTags);
    EXPECT_FALSE(node->isAutomationShown());

    IPtr<MAutomationTrackEvent> empty = IPtr<MAutomationTrackEvent>::adopt(new MAutomationTrackEvent);
    // An old track without points and no track at all both report that nothing was imported.
    EXPECT_FALSE(node->importOldLanes(empty.get()));
    EXPECT_FALSE(node->importOldLanes(nullptr));
}

} // namespace
} // namespace vorn
