// Tests of the automation node's import of an old project's single automation track, whose
// points carry their parameters.
#include "automation/mautomationnode.h"

#include "automation/tests/testautomation.h"
#include "transport/ttime.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::Points;
using test::pointsOf;

MParamEvent* taggedPoint(double start, float value, int64_t tag)
{
    auto* point = new MParamEvent(start, value, false);
    if (tag != 0)
        point->setIntAttribute(MParamEvent::kIdTag, tag);
    return point;
}

TEST(MAutomationNode, AnOldTrackHandsEachPointToTheAutomationTrackOfItsParameter)
{
    IPtr<MAutomationNode> node = IPtr<MAutomationNode>::adopt(new MAutomationNode);
    node->setNodeFlag(MAutomationNode::kShowsAutomation, true);
    MAutomationTrackEvent* existing = new MAutomationTrackEvent(IPtr<MTrack>::adopt(new MTrack).get(), 7);
    node->addEvent(existing);
    existing->getListNode()->addEvent(new MParamEvent(0.5, 0.1f, false));
    IPtr<MAutomationTrackEvent> old =
        IPtr<MAutomationTrackEvent>::adopt(new MAutomationTrackEvent(IPtr<MTrack>::adopt(new MTrack).get(), 0));
    const TTimeDomain samples(kTimeSamples, 48000.0);
    old->getListNode()->setDomain(samples);
    for (MParamEvent* point : {taggedPoint(1.0, 0.25f, 7), taggedPoint(2.0, 0.5f, 9), taggedPoint(3.0, 0.75f, 7),
                               taggedPoint(4.0, 1.0f, 0), taggedPoint(5.0, 0.3f, -2)})
        old->getListNode()->addEvent(point);

    ASSERT_TRUE(node->importOldLanes(old.get()));
    EXPECT_EQ(pointsOf(existing), (Points{{0.5, 0.1f}, {1.0, 0.25f}, {3.0, 0.75f}}));
    MAutomationTrackEvent* made = node->findTrack(9);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(pointsOf(made), (Points{{2.0, 0.5f}}));
    EXPECT_EQ(pointsOf(old.get()), (Points{{4.0, 1.0f}, {5.0, 0.3f}}));
    EXPECT_FALSE(made->getListNode()->eventAt(0)->hasAttribute(MParamEvent::kIdTag));
    EXPECT_FALSE(old->getListNode()->eventAt(1)->hasAttribute(MParamEvent::kIdTag));
    EXPECT_TRUE(node->getDomain().isSameUnit(samples));
    EXPECT_TRUE(made->getListNode()->getDomain().isSameUnit(samples));
    EXPECT_TRUE(existing->getListNode()->getDomain().isSameUnit(samples));
    EXPECT_TRUE(node->getNodeFlags() & MAutomationNode::kOldParameterTags);
    EXPECT_FALSE(node->isAutomationShown());

    IPtr<MAutomationTrackEvent> empty = IPtr<MAutomationTrackEvent>::adopt(new MAutomationTrackEvent);
    EXPECT_FALSE(node->importOldLanes(empty.get()));
    EXPECT_FALSE(node->importOldLanes(nullptr));
}

} // namespace
} // namespace vorn
