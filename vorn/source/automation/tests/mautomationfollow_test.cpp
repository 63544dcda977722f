// Tests of the automation that follows moved events: the points of the moved range land at the
// shifted range, what lay there goes, and the whole is one step of the history.
#include "automation/tests/testautomation.h"
#include "engine/mautomationmovedata.h"
#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/tests/testcommands.h"
#include "graphed/gactionprocessor.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::addLane;
using test::Points;
using test::pointsOf;

// Events at 1 and 4 s on the track; its automation track holds points on both sides of them.
struct FollowTest : ::testing::Test
{
    GActionProcessor* history() const { return project.root->getActionProcessor(); }
    MAutomationNode* automation() const { return project.track->getAutomationNode(); }

    test::SmallProject project{{1.0, 4.0}};
    MAutomationTrackEvent* lane =
        addLane(project.track, 7, {{0.5, 0.1f}, {1.0, 0.2f}, {1.5, 0.3f}, {3.0, 0.4f}, {3.5, 0.5f}, {5.0, 0.6f}});
    MContext top;
    MContext root{top, project.root.get()};
    MContext track{root, project.track};
};

TEST_F(FollowTest, PointsOfTheRangeMoveByTheOffsetOverWhatLayThere)
{
    struct Case
    {
        double start;
        double end;
        double offset;
        Points after;
    };
    const Case cases[] = {
        {1.0, 2.0, 2.0, {{0.5, 0.1f}, {3.0, 0.2f}, {3.5, 0.3f}, {5.0, 0.6f}}},
        // Overlapping ranges: the points of the range that stay inside it are not removed.
        {1.0, 3.0, 1.0, {{0.5, 0.1f}, {2.0, 0.2f}, {2.5, 0.3f}, {5.0, 0.6f}}},
        {3.0, 4.0, -2.0, {{0.5, 0.1f}, {1.0, 0.4f}, {1.5, 0.5f}, {5.0, 0.6f}}},
        // The end of the range is not in it.
        {0.5, 1.0, 4.0, {{1.0, 0.2f}, {1.5, 0.3f}, {3.0, 0.4f}, {3.5, 0.5f}, {4.5, 0.1f}, {5.0, 0.6f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        const Points before = pointsOf(lane);
        const std::string stored = test::storedProject(project.root.get());
        MCommandPreparer preparer(project.root.get());
        ASSERT_TRUE(preparer.moveAutomationWithEvents(track, automation(), c.start, c.end, c.offset));
        EXPECT_EQ(pointsOf(lane), before);
        ASSERT_TRUE(preparer.commit(u"Move Events"));
        EXPECT_EQ(pointsOf(lane), c.after);
        const std::string moved = test::storedProject(project.root.get());
        ASSERT_TRUE(history()->undo());
        EXPECT_EQ(pointsOf(lane), before);
        EXPECT_EQ(test::storedProject(project.root.get()), stored);
        ASSERT_TRUE(history()->redo());
        EXPECT_EQ(test::storedProject(project.root.get()), moved);
        ASSERT_TRUE(history()->undo());
    }
}

TEST_F(FollowTest, TheMovedEventAndItsAutomationAreOneStepOfTheHistory)
{
    MAutomationTrackEvent* other = addLane(project.track, 8, {{1.25, 0.9f}});
    const std::string before = test::storedProject(project.root.get());
    MEvent* event = project.eventAt(0);
    {
        MCommandPreparer preparer(project.root.get());
        preparer.moveEventInside(event, track, 3.0, 0, -1);
        ASSERT_TRUE(preparer.moveAutomationWithEvents(track, automation(), 1.0, 2.0, 2.0));
        ASSERT_TRUE(preparer.commit(u"Move Events"));
    }
    EXPECT_EQ(event->getStart(), 3.0);
    EXPECT_EQ(pointsOf(lane), (Points{{0.5, 0.1f}, {3.0, 0.2f}, {3.5, 0.3f}, {5.0, 0.6f}}));
    EXPECT_EQ(pointsOf(other), (Points{{3.25, 0.9f}}));
    const std::string after = test::storedProject(project.root.get());
    ASSERT_TRUE(history()->undo());
    EXPECT_EQ(event->getStart(), 1.0);
    EXPECT_EQ(test::storedProject(project.root.get()), before);
    EXPECT_EQ(history()->getUndoAction(), nullptr);
    ASSERT_TRUE(history()->redo());
    EXPECT_EQ(test::storedProject(project.root.get()), after);
}

TEST_F(FollowTest, LockedPointsLockedAutomationTracksAndUndeletablePointsStay)
{
    MAutomationTrackEvent* locked = addLane(project.track, 8, {{1.25, 0.9f}});
    locked->setFlags(locked->getFlags() | MEvent::kPositionLocked);
    MEvent* pinned = lane->getListNode()->eventAt(1);
    pinned->setFlags(pinned->getFlags() | MEvent::kPositionLocked);
    MEvent* kept = lane->getListNode()->eventAt(3);
    kept->setFlags(kept->getFlags() | MEvent::kNotDeletable);
    MCommandPreparer preparer(project.root.get());
    ASSERT_TRUE(preparer.moveAutomationWithEvents(track, automation(), 0.75, 1.75, 0.5));
    ASSERT_TRUE(preparer.commit(u"Move Events"));
    EXPECT_EQ(pointsOf(lane), (Points{{0.5, 0.1f}, {1.0, 0.2f}, {2.0, 0.3f}, {3.0, 0.4f}, {3.5, 0.5f}, {5.0, 0.6f}}));
    EXPECT_EQ(pointsOf(locked), (Points{{1.25, 0.9f}}));
    // A point that may not be deleted stays where the moved points land.
    MCommandPreparer over(project.root.get());
    ASSERT_TRUE(over.moveAutomationWithEvents(track, automation(), 0.0, 1.0, 3.0));
    ASSERT_TRUE(over.commit(u"Move Events"));
    EXPECT_EQ(pointsOf(lane), (Points{{1.0, 0.2f}, {2.0, 0.3f}, {3.0, 0.4f}, {3.5, 0.1f}, {5.0, 0.6f}}));
}

TEST_F(FollowTest, NoNodeIsRefusedAndNoShiftCollectsNothing)
{
    MCommandPreparer preparer(project.root.get());
    EXPECT_FALSE(preparer.moveAutomationWithEvents(track, nullptr, 1.0, 2.0, 1.0));
    EXPECT_TRUE(preparer.moveAutomationWithEvents(track, automation(), 1.0, 2.0, 0.0));
    EXPECT_TRUE(preparer.isEmpty());
    // An empty range moves nothing and covers nothing.
    EXPECT_TRUE(preparer.moveAutomationWithEvents(track, automation(), 2.0, 2.0, 1.0));
    EXPECT_TRUE(preparer.isEmpty());
}

TEST_F(FollowTest, AMoveRecordWidensOverItsEventsAndHandsTheMoveToThePreparer)
{
    IPtr<MAutomationMoveData> move =
        IPtr<MAutomationMoveData>::adopt(new MAutomationMoveData(automation(), &track, 1.5, 2.0, 2.0));
    move->widen(1.0, 1.75);
    move->widen(1.25, 2.0);
    EXPECT_EQ(move->getOldStart(), 1.0);
    EXPECT_EQ(move->getOldEnd(), 2.0);
    IPtr<MAutomationMoveData> copy =
        IPtr<MAutomationMoveData>::adopt(static_cast<MAutomationMoveData*>(move->clone()));
    EXPECT_EQ(copy->getAutomation(), automation());
    EXPECT_EQ(copy->getContext(), &track);
    EXPECT_EQ(copy->getOldStart(), 1.0);
    EXPECT_EQ(copy->getOldEnd(), 2.0);
    EXPECT_EQ(copy->getShift(), 2.0);
    MCommandPreparer preparer(project.root.get());
    ASSERT_TRUE(copy->addMoveTo(preparer));
    ASSERT_TRUE(preparer.commit(u"Move Events"));
    EXPECT_EQ(pointsOf(lane), (Points{{0.5, 0.1f}, {3.0, 0.2f}, {3.5, 0.3f}, {5.0, 0.6f}}));
    IPtr<MAutomationMoveData> without =
        IPtr<MAutomationMoveData>::adopt(new MAutomationMoveData(nullptr, &track, 1.0, 2.0, 1.0));
    IPtr<MAutomationMoveData> noContext =
        IPtr<MAutomationMoveData>::adopt(new MAutomationMoveData(automation(), nullptr, 1.0, 2.0, 1.0));
    MCommandPreparer refused(project.root.get());
    EXPECT_FALSE(without->addMoveTo(refused));
    EXPECT_FALSE(noContext->addMoveTo(refused));
    EXPECT_TRUE(refused.isEmpty());
}

} // namespace
} // namespace vorn
