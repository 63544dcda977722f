// Tests of the automation that follows moved and copied events: the range lands at the shifted
// range with its boundary points, the part the events left is cleared, a copy leaves the source,
// other tracks get a lane of the parameter, and each move is one step of the history.
#include "automation/tests/testautomation.h"
#include "engine/mautomationmovedata.h"
#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/tests/testcommands.h"
#include "engine/tests/testtransfer.h"
#include "graphed/gactionprocessor.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::addLane;
using test::hasPoints;
using test::Points;
using test::pointsOf;

float valueOf(const MAutomationTrackEvent* lane, double seconds)
{
    float value = -1.0f;
    lane->getValueAt(seconds, value);
    return value;
}

// A linear lane on a track in seconds, at 120 bpm up to 2 s and 60 bpm after.
struct FollowTest : ::testing::Test
{
    GActionProcessor* history() const { return project.root->getActionProcessor(); }
    MAutomationNode* automation() const { return source->getAutomationNode(); }
    std::string stored() const { return test::storedProject(project.root.get()); }

    // Commits the preparer's commands, then undoes and redoes them: the stored project is the
    // one from before after undo and the moved one after redo.
    void commitAndCheckHistory(MCommandPreparer& preparer)
    {
        const std::string before = stored();
        ASSERT_TRUE(preparer.commit(u"Move Events"));
        const std::string after = stored();
        EXPECT_NE(after, before);
        test::expectUndoAndRedo(project.root.get(), before, after);
    }

    test::LeafProject project;
    MTrackEvent* source = project.addTrack("Audio");
    MAutomationTrackEvent* lane =
        addLane(source, 7, {{0.5, 0.1f}, {1.0, 0.2f}, {1.5, 0.3f}, {3.0, 0.4f}, {3.5, 0.5f}, {5.0, 0.6f}});
    MContext root{project.root.get()};
    MContext track{root, source};
};

TEST_F(FollowTest, TheMovedRangeLandsShiftedAndTheCurveOutsideStaysAsItWas)
{
    struct Case
    {
        double start;
        double end;
        double offset;
        // The value the vacated part holds: the start value (moved later, overlapping), the end
        // value (moved earlier, overlapping), or -1 when the whole source range is joined.
        double vacatedValue;
    };
    const Case cases[] = {
        {1.0, 2.0, 2.0, -1.0},
        {1.0, 3.0, 1.0, 0.2},
        {2.0, 4.0, -1.0, 0.5 + 0.1 / 3.0},
        // By exactly the range's length: the whole source is cleared.
        {1.0, 2.0, 1.0, -1.0},
        // A range at the start of the lane, moved later.
        {0.0, 1.0, 3.0, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        std::vector<std::pair<double, float>> curve;
        for (double x = 0.0; x <= 6.0; x += 0.05)
            curve.emplace_back(x, valueOf(lane, x));
        const auto original = [&](double x) {
            for (const auto& [at, value] : curve)
                if (std::fabs(at - x) < 1e-9)
                    return value;
            return valueOf(lane, x);
        };
        const Points before = pointsOf(lane);
        MCommandPreparer preparer(project.root.get());
        ASSERT_TRUE(preparer.moveAutomationWithEvents(track, automation(), MRange(c.start, c.end), c.offset, 0.0,
                                                      false, nullptr, nullptr));
        // Nothing changes before the step is performed.
        EXPECT_EQ(pointsOf(lane), before);
        commitAndCheckHistory(preparer);
        const double from = c.start + c.offset;
        const double to = c.end + c.offset;
        for (const auto& [x, value] : curve) {
            SCOPED_TRACE(x);
            const bool inSource = x > c.start - 0.001 && x < c.end + 0.001;
            const bool inTarget = x > from - 0.001 && x < to + 0.001;
            if (inTarget && x > from + 0.001 && x < to - 0.001) {
                EXPECT_NEAR(valueOf(lane, x), original(x - c.offset), 5e-4);
            } else if (inSource && !inTarget && c.vacatedValue >= 0.0 && x > c.start + 0.001 && x < c.end - 0.001) {
                EXPECT_NEAR(valueOf(lane, x), c.vacatedValue, 5e-4);
            } else if (!inSource && !inTarget) {
                EXPECT_NEAR(valueOf(lane, x), value, 5e-4);
            }
        }
        ASSERT_TRUE(history()->undo());
        EXPECT_EQ(pointsOf(lane), before);
    }
}

TEST_F(FollowTest, AMoveLaterSetsBoundaryPointsAndClearsTheVacatedRange)
{
    MCommandPreparer preparer(project.root.get());
    ASSERT_TRUE(
        preparer.moveAutomationWithEvents(track, automation(), MRange(1.0, 2.0), 2.0, 0.0, false, nullptr, nullptr));
    ASSERT_TRUE(preparer.commit(u"Move Events"));
    const float atTwo = 0.3f + 0.1f / 3.0f;
    const float atFour = 0.5f + 0.1f / 3.0f;
    // The range holds the value at its start and steps to the old value at its end; the
    // destination jumps from the old curve into the moved one and back.
    EXPECT_TRUE(hasPoints(lane, {{0.5, 0.1f},
                                 {1.0, 0.2f},
                                 {1.9999, 0.2f},
                                 {2.0, atTwo},
                                 {3.0, 0.4f},
                                 {3.0001, 0.2f},
                                 {3.5, 0.3f},
                                 {3.9999, atTwo},
                                 {4.0, atFour},
                                 {5.0, 0.6f}}));
}

TEST_F(FollowTest, TheMovedEventAndItsAutomationAreOneStepOfTheHistory)
{
    MEvent* event = test::LeafProject::addLeaf(source, 1.0, 1.0);
    const std::string before = stored();
    {
        MCommandPreparer preparer(project.root.get());
        preparer.moveEventInside(event, track, 3.0, 0, -1);
        ASSERT_TRUE(preparer.moveAutomationWithEvents(track, automation(), MRange(1.0, 2.0), 2.0, 0.0, false, nullptr,
                                                      nullptr));
        ASSERT_TRUE(preparer.commit(u"Move Events"));
    }
    EXPECT_EQ(event->getStart(), 3.0);
    EXPECT_FLOAT_EQ(valueOf(lane, 3.5), 0.3f);
    const std::string after = stored();
    ASSERT_TRUE(history()->undo());
    EXPECT_EQ(event->getStart(), 1.0);
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(history()->getUndoAction(), nullptr);
    ASSERT_TRUE(history()->redo());
    EXPECT_EQ(stored(), after);
}

TEST_F(FollowTest, ACopyLeavesTheSourceAndAnEmptyRangeOrNoNodeChangesNothing)
{
    std::vector<float> source;
    for (double x = 0.0; x <= 2.5; x += 0.25)
        source.push_back(valueOf(lane, x));
    MCommandPreparer preparer(project.root.get());
    ASSERT_TRUE(
        preparer.moveAutomationWithEvents(track, automation(), MRange(1.0, 2.0), 3.0, 0.0, true, nullptr, nullptr));
    commitAndCheckHistory(preparer);
    for (size_t i = 0; i < source.size(); ++i)
        EXPECT_FLOAT_EQ(valueOf(lane, 0.25 * double(i)), source[i]) << i;
    for (double x : {1.25, 1.5, 1.75})
        EXPECT_NEAR(valueOf(lane, x + 3.0), valueOf(lane, x), 5e-4) << x;

    MCommandPreparer nothing(project.root.get());
    EXPECT_FALSE(nothing.moveAutomationWithEvents(track, nullptr, MRange(1.0, 2.0), 1.0, 0.0, false, nullptr, nullptr));
    EXPECT_TRUE(nothing.moveAutomationWithEvents(track, automation(), MRange(2.0, 2.0), 1.0, 0.0, false, nullptr,
                                                 nullptr));
    EXPECT_TRUE(nothing.moveAutomationWithEvents(track, automation(), MRange(1.0, 2.0), 0.0, 0.0, false, nullptr,
                                                 nullptr));
    EXPECT_TRUE(nothing.isEmpty());
}

TEST_F(FollowTest, AMoveToAnotherTrackFillsOrMakesTheLaneOfTheParameter)
{
    MTrackEvent* other = project.addTrack("Other");
    MAutomationTrackEvent* pan = addLane(other, 8, {{1.0, 0.9f}});
    MAutomationTrackEvent* existing = addLane(source, 8, {{0.0, 0.7f}, {4.0, 0.3f}});
    const MContext otherTrack(root, other);
    const float panned = valueOf(existing, 1.5);
    MCommandPreparer preparer(project.root.get());
    ASSERT_TRUE(preparer.moveAutomationWithEvents(track, automation(), MRange(1.0, 2.0), 10.0, 0.0, false,
                                                  &otherTrack, other->getAutomationNode()));
    const std::string before = stored();
    ASSERT_TRUE(preparer.commit(u"Move Events"));
    MAutomationTrackEvent* made = other->getAutomationNode()->findTrack(7);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getCurveMode(), lane->getCurveMode());
    // The new lane had no value: the moved points stand alone and end the curve.
    EXPECT_TRUE(hasPoints(made, {{11.0, 0.2f}, {11.5, 0.3f}, {12.0, 0.3f + 0.1f / 3.0f}}));
    EXPECT_TRUE(static_cast<MParamEvent*>(made->getListNode()->eventAt(2))->isCurveEnd());
    // The source range is joined: its start value up to its end, then the old curve.
    EXPECT_FLOAT_EQ(valueOf(lane, 1.5), 0.2f);
    EXPECT_FLOAT_EQ(valueOf(lane, 2.5), valueOf(lane, 2.0) + (0.4f - valueOf(lane, 2.0)) * 0.5f);
    // The existing lane of parameter 8 at the destination takes the other lane's range.
    EXPECT_NEAR(valueOf(pan, 11.5), panned, 1e-6);
    const std::string after = stored();
    ASSERT_TRUE(history()->undo());
    EXPECT_EQ(other->getAutomationNode()->findTrack(7), nullptr);
    EXPECT_EQ(stored(), before);
    ASSERT_TRUE(history()->redo());
    EXPECT_EQ(stored(), after);
}

TEST_F(FollowTest, LockedLanesLanesWithoutPointsAndPointsThatMayNotBeDeletedAreLeftAlone)
{
    MAutomationTrackEvent* locked = addLane(source, 8, {{1.25, 0.9f}});
    locked->setFlags(locked->getFlags() | MEvent::kPositionLocked);
    MAutomationTrackEvent* empty = addLane(source, 9, {});
    // One in the vacated range and one where the moved points land.
    for (int32_t index : {2, 4})
        lane->getListNode()->eventAt(index)->setFlags(MEvent::kNotDeletable);
    MCommandPreparer preparer(project.root.get());
    ASSERT_TRUE(
        preparer.moveAutomationWithEvents(track, automation(), MRange(1.0, 2.0), 2.0, 0.0, false, nullptr, nullptr));
    ASSERT_TRUE(preparer.commit(u"Move Events"));
    EXPECT_EQ(pointsOf(locked), (Points{{1.25, 0.9f}}));
    EXPECT_EQ(pointsOf(empty), Points{});
    Points kept;
    for (const auto& point : pointsOf(lane))
        if (point.first == 1.5 || point.first == 3.5)
            kept.push_back(point);
    EXPECT_EQ(kept, (Points{{1.5, 0.3f}, {3.5, 0.5f}, {3.5, 0.3f}}));
}

TEST_F(FollowTest, AMusicalLaneKeepsTheRangesTicksAcrossATempoChange)
{
    // Ticks: 960 per second up to tick 1920 (2 s), 480 per second after.
    lane->getListNode()->setDomain(project.musical());
    lane->getListNode()->clearEvents();
    for (const auto& [ticks, value] : Points{{0.0, 0.0f}, {960.0, 1.0f}, {4800.0, 0.5f}})
        lane->getListNode()->addEvent(new MParamEvent(ticks, value, false));
    const MContext laneContext(track, lane);
    // From 0.25 s to 0.75 s (ticks 240 to 720), moved by 2400 ticks: ticks 2640 to 3120, 3.5 s to
    // 4.5 s at the later tempo, where the same length in seconds would end at 4 s.
    MCommandPreparer preparer(project.root.get());
    ASSERT_TRUE(preparer.moveAutomationWithEvents(track, automation(), MRange(0.25, 0.75), 3.25, 2400.0, false, nullptr,
                                                  nullptr));
    commitAndCheckHistory(preparer);
    EXPECT_NEAR(laneContext.absoluteToLocal(3.5), 2640.0, 1e-6);
    EXPECT_NEAR(valueOf(lane, 3.75), 0.375f, 1e-4);
    EXPECT_NEAR(valueOf(lane, 4.25), 0.625f, 1e-4);
    EXPECT_NEAR(valueOf(lane, 4.499), 0.75f, 1e-3);
}

TEST_F(FollowTest, PointsMovedIntoALaneOfAnotherDomainKeepTheirDistanceFromTheRangeStart)
{
    lane->getListNode()->clearEvents();
    for (const auto& [start, value] : Points{{0.0, 0.0f}, {4.0, 1.0f}})
        lane->getListNode()->addEvent(new MParamEvent(start, value, false));
    MTrackEvent* other = project.addTrack("Other");
    MAutomationTrackEvent* musical = addLane(other, 7, {});
    musical->getListNode()->setDomain(project.musical());
    const MContext otherTrack(root, other);
    // From 1.5 s (tick 1440) to 2.5 s (tick 2160) across the tempo change at 2 s: 720 ticks,
    // where one second from the project start would be 960.
    MCommandPreparer preparer(project.root.get());
    ASSERT_TRUE(preparer.moveAutomationWithEvents(track, automation(), MRange(1.5, 2.5), 0.0, 0.0, true, &otherTrack,
                                                  other->getAutomationNode()));
    commitAndCheckHistory(preparer);
    EXPECT_TRUE(hasPoints(musical, {{1440.0, 0.375f}, {2160.0, 0.625f}}));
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
    EXPECT_FLOAT_EQ(valueOf(lane, 3.5), 0.3f);
    EXPECT_FLOAT_EQ(valueOf(lane, 1.5), 0.2f);
    IPtr<MAutomationMoveData> without =
        IPtr<MAutomationMoveData>::adopt(new MAutomationMoveData(nullptr, &track, 1.0, 2.0, 1.0));
    IPtr<MAutomationMoveData> noContext =
        IPtr<MAutomationMoveData>::adopt(new MAutomationMoveData(automation(), nullptr, 1.0, 2.0, 1.0));
    MCommandPreparer refused(project.root.get());
    EXPECT_FALSE(without->addMoveTo(refused));
    EXPECT_FALSE(noContext->addMoveTo(refused));
    EXPECT_TRUE(refused.isEmpty());
}

TEST_F(FollowTest, AMoveRecordOfAMusicalLaneMovesByTheTicksOfTheShift)
{
    lane->getListNode()->setDomain(project.musical());
    lane->getListNode()->clearEvents();
    for (const auto& [ticks, value] : Points{{0.0, 0.0f}, {960.0, 1.0f}, {4800.0, 0.5f}})
        lane->getListNode()->addEvent(new MParamEvent(ticks, value, false));
    // The event moves from 0.25 s (tick 240) to 3.5 s (tick 2640).
    IPtr<MAutomationMoveData> move =
        IPtr<MAutomationMoveData>::adopt(new MAutomationMoveData(automation(), &track, 0.25, 0.75, 3.25));
    MCommandPreparer preparer(project.root.get());
    ASSERT_TRUE(move->addMoveTo(preparer));
    ASSERT_TRUE(preparer.commit(u"Move Events"));
    EXPECT_NEAR(valueOf(lane, 4.25), 0.625f, 1e-4);
}

} // namespace
} // namespace vorn
