// Tests of the lanes' edit operations: range deletion by mode, range copy with its boundary
// points, overwriting a range, pasting, and the spike clean-up after them.
#include "automation/mautomationeditmethods.h"
#include "automation/mremovespikespostcommand.h"
#include "automation/tests/testautomation.h"
#include "collect/cmlinkedlist.h"
#include "devices/pdevice.h"
#include "devices/pstudio.h"
#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/mdevicetrackevent.h"
#include "engine/minsertcommand.h"
#include "engine/mmacrocommand.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "engine/mtrack.h"
#include "engine/mtrackactions.h"
#include "engine/mtrackconnection.h"
#include "engine/mtransfermatrix.h"
#include "engine/mtransfertrack.h"
#include "engine/tests/testcommands.h"
#include "engine/tests/testtransfer.h"
#include "graphed/gactionprocessor.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace vorn {
namespace {

using test::addLane;
using test::hasPoints;
using test::Points;
using test::pointsOf;
using Methods = MAutomationTrackEditMethods;

std::vector<MParamEvent*> newPoints(const Points& points)
{
    std::vector<MParamEvent*> made;
    for (const auto& [start, value] : points)
        made.push_back(new MParamEvent(start, value, false));
    return made;
}

bool isCurveEnd(const MAutomationTrackEvent* lane, int32_t index)
{
    return static_cast<MParamEvent*>(lane->getListNode()->eventAt(index))->isCurveEnd();
}

// A linear lane at 1 s (0.2), 2 s (0.6) and 3 s (0.4) on a track in seconds.
struct LaneEditTest : ::testing::Test
{
    GActionProcessor* history() const { return project.root->getActionProcessor(); }
    std::string stored() const { return test::storedProject(project.root.get()); }
    MContext laneContext(MAutomationTrackEvent* of) const { return MContext(trackContext, of); }

    // Adds a lane of the points with the curve mode given to the track, beside the fixture's lane.
    MAutomationTrackEvent* curveLane(const Points& points, int32_t curveMode)
    {
        MAutomationTrackEvent* added = addLane(track, 9, points);
        added->setCurveMode(curveMode);
        return added;
    }

    // Adds the lane's value at every eighth of a second from 0 s up to the last second given.
    static void sampleValues(const MAutomationTrackEvent* of, double last,
                             std::vector<std::pair<double, float>>& values)
    {
        for (double t = 0.0; t <= last; t += 0.125) {
            float value = 0.0f;
            ASSERT_TRUE(of->getValueAt(t, value)) << "no value at " << t;
            values.push_back({t, value});
        }
    }

    // Checks that the lane still has the values sampled up to the first time given, and those
    // sampled from the second time on at their time moved by the shift, within the tolerance.
    static void expectValuesKept(const MAutomationTrackEvent* of, const std::vector<std::pair<double, float>>& sampled,
                                 double keptUpTo, double movedFrom, double shift, double tolerance)
    {
        for (const auto& [t, was] : sampled) {
            float value = 0.0f;
            if (t <= keptUpTo) {
                ASSERT_TRUE(of->getValueAt(t, value));
                EXPECT_NEAR(value, was, tolerance) << "before the edit at " << t;
            } else if (t >= movedFrom) {
                ASSERT_TRUE(of->getValueAt(t + shift, value));
                EXPECT_NEAR(value, was, tolerance) << "after the edit at " << t << ", moved by " << shift;
            }
        }
    }

    // Performs the preparer as one step; undo gives the stored project back, redo the result.
    void commitAndCheckHistory(MCommandPreparer& preparer)
    {
        const std::string before = stored();
        ASSERT_TRUE(preparer.commit(u"Edit"));
        const std::string after = stored();
        test::expectUndoAndRedo(project.root.get(), before, after);
    }

    test::LeafProject project;
    MTrackEvent* track = project.addTrack("Audio");
    MAutomationTrackEvent* lane = addLane(track, 7, {{1.0, 0.2f}, {2.0, 0.6f}, {3.0, 0.4f}});
    MContext root{project.root.get()};
    MContext trackContext{root, track};
};

TEST_F(LaneEditTest, LanesAnswerTheSharedLaneEditMethods)
{
    EXPECT_EQ(&lane->getEditMethods(), &Methods::instance());
    EXPECT_FALSE(Methods::instance().deleteOverlapsEnabled());
    EXPECT_EQ(Methods::automationTimeTolerance(nullptr), Methods::kLinearTolerance);
    EXPECT_EQ(Methods::automationTimeTolerance(lane->getListNode()), Methods::kLinearTolerance);
    lane->getListNode()->setDomain(project.musical());
    EXPECT_EQ(Methods::automationTimeTolerance(lane->getListNode()), Methods::kMusicalTolerance);
    EXPECT_TRUE(Methods::coincide(1.0, 1.004, Methods::kMusicalTolerance));
    EXPECT_FALSE(Methods::coincide(1.0, 1.004, Methods::kLinearTolerance));
}

TEST_F(LaneEditTest, InsertingTimeMovesThePointsAndKeepsTheCurveFlatAcrossIt)
{
    struct Case
    {
        int32_t curveMode;
        double start;
        Points after;
    };
    const Case cases[] = {
        // The point at the start leaves a copy behind.
        {MAutomationTrackEvent::kCurveLinear, 2.0, {{1.0, 0.2f}, {2.0, 0.6f}, {3.0, 0.6f}, {4.0, 0.4f}}},
        // Steps hold the value across the inserted time by themselves.
        {MAutomationTrackEvent::kCurveStep, 2.0, {{1.0, 0.2f}, {3.0, 0.6f}, {4.0, 0.4f}}},
        // Before every point: the value there at both borders.
        {MAutomationTrackEvent::kCurveLinear,
         0.5,
         {{0.5, 0.2f}, {1.5, 0.2f}, {2.0, 0.2f}, {3.0, 0.6f}, {4.0, 0.4f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        lane->setCurveMode(c.curveMode);
        const MContext ctx = laneContext(lane);
        MCommandPreparer preparer(project.root.get());
        ASSERT_TRUE(lane->getEditMethods().insertTime(preparer, ctx, MRangeTriple::fromSeconds(&ctx, c.start, c.start + 1.0),
                                                      false, false, nullptr));
        commitAndCheckHistory(preparer);
        EXPECT_TRUE(hasPoints(lane, c.after));
        ASSERT_TRUE(history()->undo());
    }
    // A point locked for other edits stays; check-only answers whether a point would move.
    static_cast<MEvent*>(lane->getListNode()->eventAt(2))->setFlags(MEvent::kOthersLocked);
    const MContext ctx = laneContext(lane);
    MCommandPreparer check(project.root.get());
    EXPECT_TRUE(lane->getEditMethods().insertTime(check, ctx, MRangeTriple::fromSeconds(&ctx, 1.5, 2.5), true, false,
                                                  nullptr));
    EXPECT_FALSE(lane->getEditMethods().insertTime(check, ctx, MRangeTriple::fromSeconds(&ctx, 2.5, 3.5), true, false,
                                                   nullptr));
    EXPECT_FALSE(lane->getEditMethods().insertTime(check, ctx, MRangeTriple::fromSeconds(&ctx, 1.5, 1.5), false, false,
                                                   nullptr));
    EXPECT_TRUE(check.isEmpty());
}

// Whatever lies at the insert position (a point, a jump of two points at one time, or nothing),
// inserted time keeps the curve before it, holds one value across the inserted stretch and
// gives the time after it the values the curve had, moved on by the length inserted.
TEST_F(LaneEditTest, InsertedTimeKeepsTheCurveOnBothSides)
{
    struct Case
    {
        const char* name;
        Points lane;
        int32_t curveMode;
        double start;
    };
    const Case cases[] = {
        {"a jump at the position", {{0.0, 0.2f}, {2.0, 0.6f}, {2.0, 0.9f}, {4.0, 0.3f}},
         MAutomationTrackEvent::kCurveLinear, 2.0},
        {"steps with a jump at the position", {{0.0, 0.2f}, {2.0, 0.6f}, {2.0, 0.9f}, {4.0, 0.3f}},
         MAutomationTrackEvent::kCurveStep, 2.0},
        {"inside a ramp", {{0.0, 0.2f}, {4.0, 0.6f}}, MAutomationTrackEvent::kCurveLinear, 1.5},
        {"at a point", {{1.0, 0.2f}, {2.0, 0.6f}, {3.0, 0.4f}}, MAutomationTrackEvent::kCurveLinear, 2.0},
        {"after the last point", {{1.0, 0.2f}, {2.0, 0.6f}}, MAutomationTrackEvent::kCurveLinear, 3.0},
    };
    constexpr double length = 1.0;
    constexpr double margin = 0.02;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MAutomationTrackEvent* target = curveLane(c.lane, c.curveMode);
        std::vector<std::pair<double, float>> before;
        ASSERT_NO_FATAL_FAILURE(sampleValues(target, 5.0, before));
        const MContext ctx = laneContext(target);
        MCommandPreparer preparer(project.root.get());
        ASSERT_TRUE(target->getEditMethods().insertTime(
            preparer, ctx, MRangeTriple::fromSeconds(&ctx, c.start, c.start + length), false, false, nullptr));
        if (!preparer.isEmpty()) {
            commitAndCheckHistory(preparer);
        }
        ASSERT_NO_FATAL_FAILURE(expectValuesKept(target, before, c.start - margin, c.start + margin, length, 1e-4));
        float first = 0.0f;
        float last = 0.0f;
        ASSERT_TRUE(target->getValueAt(c.start + margin, first));
        ASSERT_TRUE(target->getValueAt(c.start + length - margin, last));
        EXPECT_NEAR(first, last, 1e-4) << "across the inserted time";
        target->getListNode()->clearEvents();
    }
}

TEST_F(LaneEditTest, DeletingTimeClosesTheGapWithTheCurvesValuesOnBothSides)
{
    struct Case
    {
        Points lane;
        int32_t curveMode;
        double start;
        double length;
        Points after;
    };
    const Case cases[] = {
        // A point exactly at the end moves to just after the start, not onto it.
        {{{1.0, 0.2f}, {2.0, 0.6f}, {3.0, 0.4f}},
         MAutomationTrackEvent::kCurveLinear,
         1.5,
         0.5,
         {{1.0, 0.2f}, {1.5, 0.4f}, {1.501, 0.6f}, {2.5, 0.4f}}},
        // Across a jump the junction becomes two points around the start; a step lane needs only
        // the later one.
        {{{0.0, 0.2f}, {1.0, 0.2f}, {2.0, 0.8f}, {4.0, 0.8f}},
         MAutomationTrackEvent::kCurveLinear,
         1.5,
         1.0,
         {{0.0, 0.2f}, {1.0, 0.2f}, {1.49, 0.5f}, {1.51, 0.8f}, {3.0, 0.8f}}},
        {{{0.0, 0.2f}, {1.0, 0.2f}, {2.0, 0.8f}, {4.0, 0.8f}},
         MAutomationTrackEvent::kCurveStep,
         1.5,
         1.0,
         {{0.0, 0.2f}, {1.0, 0.2f}, {1.51, 0.8f}, {3.0, 0.8f}}},
        // A lane of discrete values steps too: no value between two of its values comes in.
        {{{0.0, 0.2f}, {1.0, 0.2f}, {2.0, 0.8f}, {4.0, 0.8f}},
         MAutomationTrackEvent::kCurveDiscrete,
         1.5,
         1.0,
         {{0.0, 0.2f}, {1.0, 0.2f}, {1.51, 0.8f}, {3.0, 0.8f}}},
        {{{0.0, 0.2f}, {4.0, 0.6f}},
         MAutomationTrackEvent::kCurveDiscrete,
         1.0,
         2.0,
         {{0.0, 0.2f}, {2.0, 0.6f}}},
        // A point at the start stays and takes the value at the end just after it.
        {{{1.0, 0.2f}, {2.0, 0.6f}, {3.0, 0.4f}, {5.0, 0.4f}},
         MAutomationTrackEvent::kCurveLinear,
         2.0,
         0.5,
         {{1.0, 0.2f}, {2.0, 0.6f}, {2.001, 0.5f}, {2.5, 0.4f}, {4.5, 0.4f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.curveMode << ", " << c.after.size() << " points");
        MAutomationTrackEvent* target = curveLane(c.lane, c.curveMode);
        MCommandPreparer preparer(project.root.get());
        ASSERT_TRUE(target->getEditMethods().deleteTime(preparer, laneContext(target), c.start, c.length, false, false,
                                                        nullptr));
        commitAndCheckHistory(preparer);
        EXPECT_TRUE(hasPoints(target, c.after));
    }
    MCommandPreparer check(project.root.get());
    const Methods& methods = Methods::instance();
    EXPECT_TRUE(methods.deleteTime(check, laneContext(lane), 2.5, 1.0, true, false, nullptr));
    EXPECT_FALSE(methods.deleteTime(check, laneContext(lane), 3.5, 1.0, true, false, nullptr));
    EXPECT_FALSE(methods.deleteTime(check, laneContext(lane), 1.5, 0.0, false, false, nullptr));
    EXPECT_FALSE(methods.deleteTime(check, trackContext, 1.5, 1.0, false, false, nullptr));
    EXPECT_TRUE(check.isEmpty());
}

// Whatever lies at the borders (points, jumps of two points at one time, or nothing), deleting
// time keeps the curve before the start and gives the time after the end the values it had,
// moved back by the length deleted.
TEST_F(LaneEditTest, DeletedTimeKeepsTheCurveOnBothSides)
{
    constexpr int32_t linear = MAutomationTrackEvent::kCurveLinear;
    constexpr int32_t step = MAutomationTrackEvent::kCurveStep;
    struct Case
    {
        const char* name;
        Points lane;
        int32_t curveMode;
        double start;
        double length;
    };
    const Case cases[] = {
        {"a jump at the start", {{0.0, 0.2f}, {2.0, 0.2f}, {2.0, 0.8f}, {4.0, 0.8f}, {5.0, 0.4f}}, linear, 2.0, 1.0},
        {"a jump at the end", {{0.0, 0.2f}, {1.0, 0.3f}, {3.0, 0.3f}, {3.0, 0.9f}, {5.0, 0.5f}}, linear, 1.5, 1.5},
        {"a jump inside", {{0.0, 0.2f}, {2.0, 0.2f}, {2.0, 0.8f}, {4.0, 0.4f}}, linear, 1.5, 1.0},
        {"points at both borders", {{1.0, 0.2f}, {2.0, 0.6f}, {3.0, 0.4f}, {4.0, 0.8f}}, linear, 2.0, 1.0},
        {"steps with a jump at the start", {{0.0, 0.2f}, {2.0, 0.2f}, {2.0, 0.8f}, {4.0, 0.4f}}, step, 2.0, 1.0},
        {"steps with a jump at the end", {{0.0, 0.2f}, {1.0, 0.3f}, {3.0, 0.3f}, {3.0, 0.9f}, {5.0, 0.5f}}, step, 1.5,
         1.5},
        {"before the first point", {{2.0, 0.5f}, {3.0, 0.7f}}, linear, 0.5, 1.0},
        {"across the last point", {{1.0, 0.2f}, {2.0, 0.6f}}, linear, 1.5, 1.0},
    };
    constexpr double margin = 0.02;
    // The points that join the two sides lie up to 0.01 s inside them: at the slopes of these
    // curves that bends the values next to them by less than this.
    constexpr double bend = 0.005;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MAutomationTrackEvent* target = curveLane(c.lane, c.curveMode);
        const double end = c.start + c.length;
        std::vector<std::pair<double, float>> before;
        ASSERT_NO_FATAL_FAILURE(sampleValues(target, 6.0, before));
        MCommandPreparer preparer(project.root.get());
        ASSERT_TRUE(target->getEditMethods().deleteTime(preparer, laneContext(target), c.start, c.length, false, false,
                                                        nullptr));
        commitAndCheckHistory(preparer);
        ASSERT_NO_FATAL_FAILURE(expectValuesKept(target, before, c.start - margin, end + margin, -c.length, bend));
        target->getListNode()->clearEvents();
    }
}

TEST_F(LaneEditTest, TheTrackActionsOfAProjectReachItsLanes)
{
    MAutomationTrackEvent* locked = addLane(track, 8, {{2.0, 0.5f}});
    locked->setFlags(locked->getFlags() | MEvent::kPositionLocked);
    {
        MCommandPreparer check(project.root.get());
        EXPECT_FALSE(MInsertTimeAction(check, 5.0, 1.0, true, false).runOver(project.root.get()));
        EXPECT_TRUE(MInsertTimeAction(check, 1.5, 1.0, true, false).runOver(project.root.get()));
        EXPECT_TRUE(check.isEmpty());
    }
    MCommandPreparer preparer(project.root.get());
    ASSERT_TRUE(MInsertTimeAction(preparer, 1.5, 1.0, false, false).runOver(project.root.get()));
    commitAndCheckHistory(preparer);
    EXPECT_TRUE(hasPoints(lane, {{1.0, 0.2f}, {1.5, 0.4f}, {2.5, 0.4f}, {3.0, 0.6f}, {4.0, 0.4f}}));
    EXPECT_EQ(pointsOf(locked), (Points{{2.0, 0.5f}}));
    ASSERT_TRUE(history()->undo());
    MCommandPreparer deleting(project.root.get());
    ASSERT_TRUE(MDeleteTimeAction(deleting, 1.5, 0.5, false, false).runOver(project.root.get()));
    commitAndCheckHistory(deleting);
    EXPECT_TRUE(hasPoints(lane, {{1.0, 0.2f}, {1.5, 0.4f}, {1.501, 0.6f}, {2.5, 0.4f}}));
}

TEST_F(LaneEditTest, DeletingARangeJoinsTheCurveByMode)
{
    struct Case
    {
        double start;
        double length;
        int32_t mode;
        Points after;
    };
    const Case cases[] = {
        // Holds the start value and steps to the end value at the end.
        {1.5, 1.0, Methods::kRangeJoin, {{1.0, 0.2f}, {1.5, 0.4f}, {2.4999, 0.4f}, {2.5, 0.5f}, {3.0, 0.4f}}},
        {1.5, 1.0, Methods::kRangeDefault, {{1.0, 0.2f}, {1.5, 0.4f}, {2.4999, 0.4f}, {2.5, 0.5f}, {3.0, 0.4f}}},
        {1.5, 1.0, Methods::kRangeTakeEnd, {{1.0, 0.2f}, {1.5001, 0.5f}, {2.5, 0.5f}, {3.0, 0.4f}}},
        {1.5, 1.0, Methods::kRangeKeepStart, {{1.0, 0.2f}, {1.5, 0.4f}, {2.4999, 0.4f}, {3.0, 0.4f}}},
        // Points on both borders stay; the range holds the start point's value.
        {2.0, 1.0, Methods::kRangeJoin, {{1.0, 0.2f}, {2.0, 0.6f}, {2.9999, 0.6f}, {3.0, 0.4f}}},
        // Without an end the default mode removes every point.
        {1.5, 2e35, Methods::kRangeDefault, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        MCommandPreparer preparer(project.root.get());
        ASSERT_TRUE(Methods::instance().deleteRangeInMode(preparer, laneContext(lane), c.start, c.length, false, c.mode));
        commitAndCheckHistory(preparer);
        EXPECT_TRUE(hasPoints(lane, c.after));
        ASSERT_TRUE(history()->undo());
    }
}

// Whatever lies at its borders (points, jumps of two points at one time, or nothing), a deleted
// range leaves the curve before and after it as it was where the mode keeps it: the joining
// modes on both sides, the one that takes the end value after it (the curve before it runs into
// that value), the one that keeps the start value before it.
TEST_F(LaneEditTest, ADeletedRangeKeepsTheCurveOnBothSides)
{
    struct Case
    {
        const char* name;
        Points lane;
        double start;
        double length;
    };
    const Case cases[] = {
        {"a jump at the start", {{0.0, 0.2f}, {2.0, 0.2f}, {2.0, 0.8f}, {4.0, 0.8f}, {5.0, 0.4f}}, 2.0, 1.0},
        {"a jump at the end", {{0.0, 0.2f}, {1.0, 0.3f}, {3.0, 0.3f}, {3.0, 0.9f}, {5.0, 0.5f}}, 1.5, 1.5},
        {"jumps at both borders", {{0.0, 0.2f}, {1.0, 0.2f}, {1.0, 0.6f}, {3.0, 0.6f}, {3.0, 0.1f}, {5.0, 0.5f}}, 1.0,
         2.0},
        {"a jump inside", {{0.0, 0.2f}, {2.0, 0.2f}, {2.0, 0.8f}, {4.0, 0.4f}}, 1.5, 1.0},
        {"points at both borders", {{1.0, 0.2f}, {2.0, 0.6f}, {3.0, 0.4f}, {4.0, 0.8f}}, 2.0, 1.0},
    };
    struct Mode
    {
        int32_t mode;
        bool keepsBefore;
        bool keepsAfter;
    };
    const Mode modes[] = {{Methods::kRangeJoin, true, true},
                          {Methods::kRangeDefault, true, true},
                          {Methods::kRangeTakeEnd, false, true},
                          {Methods::kRangeKeepStart, true, false}};
    constexpr double margin = 0.02;
    for (const Case& c : cases) {
        for (const Mode& m : modes) {
            SCOPED_TRACE(::testing::Message() << c.name << ", mode " << m.mode);
            MAutomationTrackEvent* target = addLane(track, 9, c.lane);
            const double end = c.start + c.length;
            std::vector<std::pair<double, float>> before;
            ASSERT_NO_FATAL_FAILURE(sampleValues(target, 6.0, before));
            MCommandPreparer preparer(project.root.get());
            ASSERT_TRUE(Methods::instance().deleteRangeInMode(preparer, laneContext(target), c.start, c.length, false,
                                                              m.mode));
            commitAndCheckHistory(preparer);
            for (const auto& [t, was] : before) {
                if (!(t <= c.start - margin && m.keepsBefore) && !(t >= end + margin && m.keepsAfter))
                    continue;
                float value = 0.0f;
                ASSERT_TRUE(target->getValueAt(t, value));
                EXPECT_NEAR(value, was, 1e-4) << "at " << t;
            }
            target->getListNode()->clearEvents();
        }
    }
}

TEST_F(LaneEditTest, DeletingARemovedCurveEndLeavesAGapAndRefusalsQueueNothing)
{
    static_cast<MParamEvent*>(lane->getListNode()->eventAt(1))->setCurveEndDirect(true);
    MCommandPreparer preparer(project.root.get());
    ASSERT_TRUE(Methods::instance().deleteRangeInMode(preparer, laneContext(lane), 1.5, 1.0, false, Methods::kRangeJoin));
    ASSERT_TRUE(preparer.commit(u"Edit"));
    EXPECT_TRUE(hasPoints(lane, {{1.0, 0.2f}, {1.5, 0.4f}, {3.0, 0.4f}}));
    EXPECT_TRUE(isCurveEnd(lane, 1));

    MCommandPreparer refused(project.root.get());
    const Methods& methods = Methods::instance();
    EXPECT_FALSE(methods.deleteRangeInMode(refused, laneContext(lane), 1.5, 0.0, false, Methods::kRangeJoin));
    EXPECT_FALSE(methods.deleteRangeInMode(refused, trackContext, 1.5, 1.0, false, Methods::kRangeJoin));
    // Check-only answers whether a point is in the way.
    EXPECT_TRUE(methods.deleteRange(refused, laneContext(lane), 0.5, 1.0, true, nullptr, false));
    EXPECT_FALSE(methods.deleteRange(refused, laneContext(lane), 3.5, 1.0, true, nullptr, false));
    lane->setFlags(lane->getFlags() | MEvent::kPositionLocked);
    EXPECT_FALSE(methods.deleteRangeInMode(refused, laneContext(lane), 0.5, 1.0, false, Methods::kRangeJoin));
    EXPECT_TRUE(refused.isEmpty());
}

TEST_F(LaneEditTest, ARangeDeletionSparesPointsThatMayNotBeDeletedAndByRequestPositionLockedOnes)
{
    for (bool positionLockOnly : {false, true}) {
        SCOPED_TRACE(positionLockOnly);
        MAutomationTrackEvent* target = addLane(track, 9, {{1.0, 0.2f}, {1.5, 0.3f}, {1.6, 0.4f}, {3.0, 0.4f}});
        target->getListNode()->eventAt(1)->setFlags(MEvent::kPositionLocked);
        target->getListNode()->eventAt(2)->setFlags(MEvent::kNotDeletable);
        MCommandPreparer preparer(project.root.get());
        ASSERT_TRUE(target->getEditMethods().deleteRange(preparer, laneContext(target), 1.2, 0.6, false, nullptr,
                                                         positionLockOnly));
        ASSERT_TRUE(preparer.commit(u"Edit"));
        std::vector<double> inside;
        for (const auto& point : pointsOf(target))
            if (point.first == 1.5 || point.first == 1.6)
                inside.push_back(point.first);
        EXPECT_EQ(inside, positionLockOnly ? (std::vector<double>{1.5, 1.6}) : (std::vector<double>{1.6}));
    }
}

TEST_F(LaneEditTest, AnEventInThePointListThatIsNoPointIsPassedOver)
{
    // What a damaged file can leave in a point list: an event of another kind, first by start.
    lane->getListNode()->addEvent(new MAutomationTrackEvent(IPtr<MTrack>::adopt(new MTrack).get(), 3));
    ASSERT_FALSE(lane->getListNode()->eventAt(0)->isTypeOf("MParamEvent"));
    float value = 1.0f;
    EXPECT_FALSE(lane->getValueAt(0.5, value));
    EXPECT_EQ(value, 0.0f);
    const Methods& methods = Methods::instance();
    IPtr<MTransferTrack> copied =
        IPtr<MTransferTrack>::adopt(methods.copyRange(laneContext(lane), 1.0, 1.5, 0, 0, nullptr));
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->countEvents(), 2);
    MCommandPreparer preparer(project.root.get());
    ASSERT_TRUE(methods.deleteRangeInMode(preparer, laneContext(lane), 1.5, 1.0, false, Methods::kRangeJoin));
    ASSERT_TRUE(preparer.replaceAutomationRange(laneContext(lane), lane->getListNode(), 0.0, 0.5,
                                                newPoints({{0.0, 0.5f}})));
    ASSERT_TRUE(preparer.commit(u"Edit"));
    ASSERT_EQ(lane->getListNode()->countEvents(), 4);
    EXPECT_FALSE(lane->getListNode()->eventAt(0)->isTypeOf("MParamEvent"));
}

TEST_F(LaneEditTest, ARangeCopyStartsAndEndsWithTheCurvesValues)
{
    const Methods& methods = Methods::instance();
    IPtr<MTransferTrack> copied =
        IPtr<MTransferTrack>::adopt(methods.copyRange(laneContext(lane), 1.0, 1.5, 0, 0, nullptr));
    ASSERT_TRUE(copied);
    Points points;
    for (CmIDLink* link = copied->getEvents().getHead(); link; link = link->getNext())
        points.emplace_back(static_cast<MEvent*>(link)->getStart(), static_cast<MParamEvent*>(link)->getValue());
    EXPECT_EQ(points, (Points{{0.0, 0.2f}, {1.0, 0.6f}, {1.5, 0.5f}}));
    EXPECT_EQ(lane->getListNode()->countEvents(), 3);

    EXPECT_FALSE(methods.copyRange(laneContext(lane), 1.0, 0.0, 0, 0, nullptr));
    EXPECT_FALSE(methods.copyRange(trackContext, 1.0, 1.0, 0, 0, nullptr));
    MAutomationTrackEvent* empty = addLane(track, 8, {});
    IPtr<MTransferTrack> nothing = IPtr<MTransferTrack>::adopt(methods.copyRange(laneContext(empty), 1.0, 1.0, 0, 0, nullptr));
    ASSERT_TRUE(nothing);
    EXPECT_EQ(nothing->countEvents(), 0);
}

TEST_F(LaneEditTest, OverwritingARangeJoinsTheOldCurveAtBothBorders)
{
    struct Case
    {
        Points lane;
        Points added;
        Points after;
        bool lastEndsCurve;
    };
    const Case cases[] = {
        // A jump into the new points and back.
        {{{0.0, 0.2f}, {4.0, 0.2f}},
         {{1.0, 0.8f}, {2.0, 0.8f}},
         {{0.0, 0.2f}, {1.0, 0.2f}, {1.0001, 0.8f}, {1.9999, 0.8f}, {2.0, 0.2f}, {4.0, 0.2f}},
         false},
        // A new start within 0.001 of the old value needs no extra point.
        {{{0.0, 0.2f}, {4.0, 0.2f}},
         {{1.0, 0.2005f}, {2.0, 0.8f}},
         {{0.0, 0.2f}, {1.0, 0.2005f}, {1.9999, 0.8f}, {2.0, 0.2f}, {4.0, 0.2f}},
         false},
        // The points that lay inside go; new points outside the range are dropped.
        {{{0.0, 0.2f}, {1.5, 0.2f}, {4.0, 0.2f}},
         {{0.5, 0.1f}, {1.0, 0.8f}, {2.0, 0.8f}, {3.0, 0.7f}},
         {{0.0, 0.2f}, {1.0, 0.2f}, {1.0001, 0.8f}, {1.9999, 0.8f}, {2.0, 0.2f}, {4.0, 0.2f}},
         false},
        // An empty lane: the new points stand alone and the last ends the curve.
        {{}, {{1.0, 0.5f}, {2.0, 0.7f}}, {{1.0, 0.5f}, {2.0, 0.7f}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.added.front().second);
        MAutomationTrackEvent* target = addLane(track, 9, c.lane);
        MCommandPreparer preparer(project.root.get());
        ASSERT_TRUE(preparer.replaceAutomationRange(laneContext(target), target->getListNode(), 1.0, 1.0,
                                                    newPoints(c.added)));
        commitAndCheckHistory(preparer);
        EXPECT_TRUE(hasPoints(target, c.after));
        EXPECT_EQ(isCurveEnd(target, target->getListNode()->countEvents() - 1), c.lastEndsCurve);
    }
    MCommandPreparer refused(project.root.get());
    EXPECT_FALSE(refused.replaceAutomationRange(laneContext(lane), lane->getListNode(), 1.0, 0.0, newPoints({{1.0, 0.5f}})));
    EXPECT_FALSE(refused.replaceAutomationRange(laneContext(lane), nullptr, 1.0, 1.0, newPoints({{1.0, 0.5f}})));
    EXPECT_TRUE(refused.isEmpty());
}

TEST_F(LaneEditTest, PastingATransferOverwritesOrInsertsAtTheRange)
{
    const Methods& methods = Methods::instance();
    IPtr<MTransferTrack> copied =
        IPtr<MTransferTrack>::adopt(methods.copyRange(laneContext(lane), 1.0, 1.0, 0, 0, nullptr));
    ASSERT_TRUE(copied);
    MAutomationTrackEvent* target = addLane(track, 8, {{0.0, 0.5f}, {10.0, 0.5f}});
    const MContext to = laneContext(target);
    {
        MCommandPreparer preparer(project.root.get());
        ASSERT_TRUE(methods.pasteRange(preparer, to, copied.get(), MRangeTriple::fromSeconds(&to, 5.0, 6.0), 0, 0,
                                       nullptr));
        commitAndCheckHistory(preparer);
    }
    EXPECT_TRUE(hasPoints(target, {{0.0, 0.5f}, {5.0, 0.5f}, {5.0001, 0.2f}, {5.9999, 0.6f}, {6.0, 0.5f}, {10.0, 0.5f}}));
    ASSERT_TRUE(history()->undo());
    {
        MCommandPreparer preparer(project.root.get());
        ASSERT_TRUE(methods.pasteRange(preparer, to, copied.get(), MRangeTriple::fromSeconds(&to, 5.0, 6.0),
                                       MEditMethods::kPasteInsertTime, 0, nullptr));
        commitAndCheckHistory(preparer);
    }
    // The clones go in without joins and without the flat stretch that inserting time alone
    // leaves; the point after the range moved later by its length.
    EXPECT_TRUE(hasPoints(target, {{0.0, 0.5f}, {5.0, 0.2f}, {6.0, 0.6f}, {11.0, 0.5f}}));

    MCommandPreparer refused(project.root.get());
    EXPECT_FALSE(methods.pasteRange(refused, to, nullptr, MRangeTriple::fromSeconds(&to, 5.0, 6.0), 0, 0, nullptr));
    EXPECT_FALSE(methods.pasteRange(refused, trackContext, copied.get(), MRangeTriple::fromSeconds(&to, 5.0, 6.0), 0,
                                    0, nullptr));
    EXPECT_TRUE(refused.isEmpty());
}

// A copied stretch of a curve, pasted over a range of another lane, gives that range the
// copied values and leaves the curve around it as it was, whatever lies at the borders of the
// copy or of the range: points, jumps of two points at one time, or nothing; pasted with
// inserted time at a jump into the copy's first value, the curve after the range has the values
// it had, moved on by the length.
TEST_F(LaneEditTest, APastedStretchHasTheCopiedValuesAndKeepsTheCurveAroundIt)
{
    struct Case
    {
        const char* name;
        Points source;
        double from;
        Points target;
        double at;
        bool insert;
    };
    const Points ramp = {{0.0, 0.1f}, {6.0, 0.7f}};
    const Points jumpy = {{0.0, 0.3f}, {2.0, 0.3f}, {2.0, 0.9f}, {3.0, 0.9f}, {3.0, 0.4f}, {6.0, 0.2f}};
    const Case cases[] = {
        {"a stretch from a jump onto a ramp", jumpy, 2.0, ramp, 1.5, false},
        {"a stretch up to a jump onto a ramp", jumpy, 2.0 - 1.0, ramp, 1.5, false},
        {"a ramp's stretch over jumps at both borders", ramp, 1.0, jumpy, 2.0, false},
        {"a ramp's stretch over a jump inside", ramp, 1.0, jumpy, 1.5, false},
        {"a stretch from a jump inserted at a jump", jumpy, 2.0, jumpy, 3.0, true},
    };
    constexpr double length = 1.0;
    constexpr double margin = 0.02;
    const Methods& methods = Methods::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MAutomationTrackEvent* source = addLane(track, 8, c.source);
        MAutomationTrackEvent* target = addLane(track, 9, c.target);
        std::vector<std::pair<double, float>> copied;
        ASSERT_NO_FATAL_FAILURE(sampleValues(source, 6.0, copied));
        std::vector<std::pair<double, float>> before;
        ASSERT_NO_FATAL_FAILURE(sampleValues(target, 6.0, before));
        IPtr<MTransferTrack> copy =
            IPtr<MTransferTrack>::adopt(methods.copyRange(laneContext(source), c.from, length, 0, 0, nullptr));
        ASSERT_TRUE(copy);
        const MContext to = laneContext(target);
        MCommandPreparer preparer(project.root.get());
        ASSERT_TRUE(methods.pasteRange(preparer, to, copy.get(), MRangeTriple::fromSeconds(&to, c.at, c.at + length),
                                       c.insert ? MEditMethods::kPasteInsertTime : 0, 0, nullptr));
        commitAndCheckHistory(preparer);
        const double movedFrom = c.at + (c.insert ? 0.0 : length) + margin;
        ASSERT_NO_FATAL_FAILURE(
            expectValuesKept(target, before, c.at - margin, movedFrom, c.insert ? length : 0.0, 1e-4));
        for (const auto& [t, was] : copied) {
            if (t <= c.from + margin || t >= c.from + length - margin)
                continue;
            float value = 0.0f;
            ASSERT_TRUE(target->getValueAt(c.at + (t - c.from), value));
            EXPECT_NEAR(value, was, 1e-4) << "in the range, copied from " << t;
        }
        ASSERT_TRUE(history()->undo());
        source->getListNode()->clearEvents();
        target->getListNode()->clearEvents();
    }
}

// A device whose parameter 9 has a value object, at -4 of -10 to 10.
class ValuedDevice : public PDevice
{
public:
    ValuedDevice() : PDevice("Valued", "Valued") { value_->setFloat(-4.0f); }
    UValue* getValueByTag(int32_t tag) const override { return tag == 9 ? value_.get() : nullptr; }

protected:
    ~ValuedDevice() override = default;

private:
    IPtr<UFloatValue> value_ = IPtr<UFloatValue>::adopt(new UFloatValue(-10.0f, 10.0f));
};

// Pasted into a lane without a value at either end, the points stand alone: the curve ends after
// them and, where the lane's parameter has a value object, starts at 0 with its present value.
TEST_F(LaneEditTest, APasteIntoALaneWithoutValuesStartsAtZeroWithTheParametersValue)
{
    const Methods& methods = Methods::instance();
    IPtr<MTransferTrack> copied =
        IPtr<MTransferTrack>::adopt(methods.copyRange(laneContext(lane), 1.0, 1.0, 0, 0, nullptr));
    ASSERT_TRUE(copied);
    MAutomationTrackEvent* valued = addLane(track, 9, {});
    MAutomationTrackEvent* plain = addLane(track, 8, {});
    IPtr<ValuedDevice> device = IPtr<ValuedDevice>::adopt(new ValuedDevice);
    track->getAutomationNode()->attachDevice(device.get());
    struct Case
    {
        MAutomationTrackEvent* target;
        Points after;
        bool startsAtZero;
    };
    const Case cases[] = {
        {valued, {{0.0, 0.3f}, {5.0, 0.2f}, {6.0, 0.6f}}, true},
        {plain, {{5.0, 0.2f}, {6.0, 0.6f}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target->getParameter());
        const MContext to = laneContext(c.target);
        MCommandPreparer preparer(project.root.get());
        ASSERT_TRUE(methods.pasteRange(preparer, to, copied.get(), MRangeTriple::fromSeconds(&to, 5.0, 6.0), 0, 0,
                                       nullptr));
        commitAndCheckHistory(preparer);
        EXPECT_TRUE(hasPoints(c.target, c.after));
        for (int32_t i = 0; i < c.target->getListNode()->countEvents(); ++i)
            EXPECT_EQ(isCurveEnd(c.target, i),
                      (c.startsAtZero && i == 0) || i + 1 == c.target->getListNode()->countEvents())
                << i;
    }
    track->getAutomationNode()->attachDevice(nullptr);
}

// Inserting time moves a point at the range start to the range end, where the pasted range's
// last point lands: with the same value and curve end the two are one point.
TEST_F(LaneEditTest, AnInsertingPasteMergesItsLastPointWithTheMovedPointItMeets)
{
    IPtr<MTransferTrack> copied =
        IPtr<MTransferTrack>::adopt(Methods::instance().copyRange(laneContext(lane), 1.5, 1.0, 0, 0, nullptr));
    ASSERT_TRUE(copied);
    MAutomationTrackEvent* target = addLane(track, 8, {{0.0, 0.5f}, {5.0, 0.5f}, {10.0, 0.5f}});
    const MContext to = laneContext(target);
    MCommandPreparer preparer(project.root.get());
    ASSERT_TRUE(Methods::instance().pasteRange(preparer, to, copied.get(), MRangeTriple::fromSeconds(&to, 5.0, 6.0),
                                               MEditMethods::kPasteInsertTime, 0, nullptr));
    commitAndCheckHistory(preparer);
    EXPECT_TRUE(hasPoints(target, {{0.0, 0.5f}, {5.0, 0.4f}, {5.5, 0.6f}, {6.0, 0.5f}, {11.0, 0.5f}}));
}

TEST_F(LaneEditTest, ASecondPasteOverTheRangeInOneStepOverwritesWhatTheFirstLeft)
{
    const Methods& methods = Methods::instance();
    MAutomationTrackEvent* other = addLane(track, 8, {{0.0, 0.9f}, {0.5, 0.1f}, {1.0, 0.7f}});
    IPtr<MTransferTrack> first =
        IPtr<MTransferTrack>::adopt(methods.copyRange(laneContext(lane), 1.0, 1.0, 0, 0, nullptr));
    IPtr<MTransferTrack> second =
        IPtr<MTransferTrack>::adopt(methods.copyRange(laneContext(other), 0.0, 1.0, 0, 0, nullptr));
    ASSERT_TRUE(first && second);
    // A lane with points before, inside and after the range, and an empty one.
    const Points lanes[] = {{{0.0, 0.5f}, {5.5, 0.3f}, {10.0, 0.5f}}, {}};
    int32_t parameter = 20;
    for (const Points& points : lanes) {
        SCOPED_TRACE(points.size());
        MAutomationTrackEvent* target = addLane(track, parameter++, points);
        const MContext to = laneContext(target);
        const MRangeTriple range = MRangeTriple::fromSeconds(&to, 5.0, 6.0);
        // Each paste its own step: the second finds the first's points in the lane.
        for (MTransferTrack* pasted : {first.get(), second.get()}) {
            MCommandPreparer preparer(project.root.get());
            ASSERT_TRUE(methods.pasteRange(preparer, to, pasted, range, 0, 0, nullptr));
            ASSERT_TRUE(preparer.commit(u"Paste"));
        }
        const Points apart = pointsOf(target);
        ASSERT_NE(std::find(apart.begin(), apart.end(), Points::value_type{5.5, 0.1f}), apart.end());
        ASSERT_TRUE(history()->undo());
        ASSERT_TRUE(history()->undo());
        ASSERT_EQ(pointsOf(target), points);
        // Both in one step: the second sees the first's points as queued.
        MCommandPreparer preparer(project.root.get());
        ASSERT_TRUE(methods.pasteRange(preparer, to, first.get(), range, 0, 0, nullptr));
        ASSERT_TRUE(methods.pasteRange(preparer, to, second.get(), range, 0, 0, nullptr));
        commitAndCheckHistory(preparer);
        EXPECT_TRUE(hasPoints(target, apart));
    }
}

// A paste after one that inserts time, in one step, ends as the same two pastes each in its own
// step: the second takes the points where the first left them, the first's own among them,
// whether it inserts time too or overwrites.
TEST_F(LaneEditTest, ASecondPasteInOneStepAfterAnInsertingOneFindsWhatTheFirstLeft)
{
    const Methods& methods = Methods::instance();
    IPtr<MTransferTrack> copied =
        IPtr<MTransferTrack>::adopt(methods.copyRange(laneContext(lane), 1.0, 1.0, 0, 0, nullptr));
    ASSERT_TRUE(copied);
    const Points points = {{0.0, 0.5f}, {5.5, 0.3f}, {10.0, 0.5f}};
    // The first paste at 5 s to 6 s, which moves 5.5 s to 6.5 s and 10 s to 11 s. An inserting
    // second paste before it, inside what it inserted, and after it; an overwriting one over
    // each moved point and not over where that point stood before.
    const struct
    {
        double start;
        int32_t flags;
    } seconds[] = {{2.0, MEditMethods::kPasteInsertTime}, {5.5, MEditMethods::kPasteInsertTime},
                   {8.0, MEditMethods::kPasteInsertTime}, {6.0, 0}, {10.5, 0}};
    int32_t parameter = 20;
    for (const auto& second : seconds) {
        SCOPED_TRACE(std::to_string(second.start) + " " + std::to_string(second.flags));
        MAutomationTrackEvent* target = addLane(track, parameter++, points);
        const MContext to = laneContext(target);
        const struct
        {
            MRangeTriple range;
            int32_t flags;
        } pastes[] = {{MRangeTriple::fromSeconds(&to, 5.0, 6.0), MEditMethods::kPasteInsertTime},
                      {MRangeTriple::fromSeconds(&to, second.start, second.start + 1.0), second.flags}};
        for (const auto& paste : pastes) {
            MCommandPreparer preparer(project.root.get());
            ASSERT_TRUE(methods.pasteRange(preparer, to, copied.get(), paste.range, paste.flags, 0, nullptr));
            ASSERT_TRUE(preparer.commit(u"Paste"));
        }
        const Points apart = pointsOf(target);
        // Two insertions keep every point once: the lane's three, and the copy's two from each.
        if (second.flags == MEditMethods::kPasteInsertTime) {
            ASSERT_EQ(apart.size(), points.size() + 4);
        }
        ASSERT_TRUE(history()->undo());
        ASSERT_TRUE(history()->undo());
        ASSERT_EQ(pointsOf(target), points);
        MCommandPreparer preparer(project.root.get());
        for (const auto& paste : pastes)
            ASSERT_TRUE(methods.pasteRange(preparer, to, copied.get(), paste.range, paste.flags, 0, nullptr));
        commitAndCheckHistory(preparer);
        EXPECT_TRUE(hasPoints(target, apart));
    }
}

TEST_F(LaneEditTest, APasteOverwritesAPointQueuedBeforeItInTheSameStepHoweverItWasQueued)
{
    const Methods& methods = Methods::instance();
    IPtr<MTransferTrack> copied =
        IPtr<MTransferTrack>::adopt(methods.copyRange(laneContext(lane), 1.0, 1.0, 0, 0, nullptr));
    ASSERT_TRUE(copied);
    MAutomationTrackEvent* filler = addLane(track, 8, {{0.0, 0.5f}});
    enum class Queued
    {
        directly,
        inASubMacro,
        // After an earlier step of the same preparer, ahead of as many commands as that step had
        // when it was last asked for the queued points.
        afterAnEarlierStep,
    };
    const Points original = {{0.0, 0.5f}, {10.0, 0.5f}};
    int32_t parameter = 20;
    for (Queued how : {Queued::directly, Queued::inASubMacro, Queued::afterAnEarlierStep}) {
        SCOPED_TRACE(int(how));
        MAutomationTrackEvent* target = addLane(track, parameter++, original);
        MListNode* list = target->getListNode();
        const MContext to = laneContext(target);
        const MRangeTriple range = MRangeTriple::fromSeconds(&to, 5.0, 6.0);
        // What the point at 5.5 s and the paste over it give as two steps.
        {
            MCommandPreparer point(project.root.get());
            Methods::insertPoint(point, list, 5.5, 0.1, false);
            ASSERT_TRUE(point.commit(u"Point"));
            MCommandPreparer paste(project.root.get());
            ASSERT_TRUE(methods.pasteRange(paste, to, copied.get(), range, 0, 0, nullptr));
            ASSERT_TRUE(paste.commit(u"Paste"));
        }
        const Points expected = pointsOf(target);
        ASSERT_TRUE(history()->undo());
        ASSERT_TRUE(history()->undo());
        ASSERT_EQ(pointsOf(target), original);
        MCommandPreparer preparer(project.root.get());
        if (how == Queued::afterAnEarlierStep) {
            const MContext fillerContext = laneContext(filler);
            for (int32_t i = 0; i < 2; ++i)
                ASSERT_TRUE(methods.pasteRange(preparer, fillerContext, copied.get(),
                                               MRangeTriple::fromSeconds(&fillerContext, 5.0, 6.0), 0, 0, nullptr));
            ASSERT_TRUE(preparer.commit(u"Earlier"));
        }
        if (how == Queued::inASubMacro) {
            auto* point = new MParamEvent(5.5, 0.1f, false);
            point->setRoot(project.root.get());
            auto* macro = new MMacroCommand;
            macro->addCommand(new MInsertCommand(point, list));
            preparer.addCommand(macro);
        } else {
            Methods::insertPoint(preparer, list, 5.5, 0.1, false);
        }
        if (how == Queued::afterAnEarlierStep)
            for (int32_t i = 0; i < 40; ++i)
                Methods::insertPoint(preparer, filler->getListNode(), 20.0 + i, 0.5, false);
        ASSERT_TRUE(methods.pasteRange(preparer, to, copied.get(), range, 0, 0, nullptr));
        ASSERT_TRUE(preparer.commit(u"Paste"));
        EXPECT_EQ(pointsOf(target), expected);
    }
}

TEST_F(LaneEditTest, AnOverwriteAfterExecutingNowSeesTheCommandsQueuedSinceAndThePerformedOnesOnce)
{
    // Removals of the lane's points at a time that the preparer queued so far.
    auto removalsAt = [](MCommandPreparer& preparer, MListNode* list, double seconds) {
        CmLinkedList removals;
        preparer.getMacroCommand()->collectCommandsOfKind("MRemoveCommand", &removals);
        int32_t found = 0;
        for (int32_t i = 0; i < removals.count(); ++i) {
            auto* removal = static_cast<MRemoveCommand*>(removals.at(i));
            found += removal->getNode() == list && removal->getEvent()->getStart() == seconds;
        }
        return found;
    };
    // The empty macros leave the edit when it is performed, more of them than the overwrite
    // queues after them: fewer commands queued after that than went bring the edit below the
    // commands read before, more bring it past them.
    for (int32_t fillers : {0, 10}) {
        SCOPED_TRACE(fillers);
        MAutomationTrackEvent* target = addLane(track, 30 + fillers, {{0.0, 0.5f}, {10.0, 0.5f}});
        MAutomationTrackEvent* filler = addLane(track, 40 + fillers, {{0.0, 0.5f}});
        MListNode* list = target->getListNode();
        MCommandPreparer preparer(project.root.get());
        for (int32_t i = 0; i < 6; ++i)
            preparer.addCommand(new MMacroCommand);
        Methods::insertPoint(preparer, list, 2.0, 0.3, false);
        ASSERT_TRUE(preparer.replaceAutomationRange(laneContext(filler), filler->getListNode(), 5.0, 1.0,
                                                    newPoints({{5.0, 0.2f}})));
        ASSERT_TRUE(preparer.executeNow());
        ASSERT_EQ(pointsOf(target), (Points{{0.0, 0.5f}, {2.0, 0.3f}, {10.0, 0.5f}}));
        Methods::insertPoint(preparer, list, 5.5, 0.1, false);
        for (int32_t i = 0; i < fillers; ++i)
            Methods::insertPoint(preparer, filler->getListNode(), 20.0 + i, 0.5, false);
        ASSERT_TRUE(preparer.replaceAutomationRange(laneContext(target), list, 5.0, 1.0, newPoints({{5.0, 0.5f}})));
        EXPECT_EQ(removalsAt(preparer, list, 5.5), 1);
        ASSERT_TRUE(preparer.replaceAutomationRange(laneContext(target), list, 1.5, 1.0, newPoints({{1.5, 0.5f}})));
        EXPECT_EQ(removalsAt(preparer, list, 2.0), 1);
    }
}

TEST_F(LaneEditTest, MusicalPointsPastedAtAnotherTempoOverwriteAsFarAsTheirTicksReach)
{
    // The project plays 120 bpm up to 2 s (tick 1920), 60 bpm after. The track counts seconds,
    // its automation ticks.
    MTrackEvent* other = project.addTrack("Other");
    MAutomationTrackEvent* target = addLane(other, 7, {{0.0, 0.5f}, {9600.0, 0.5f}});
    for (MAutomationTrackEvent* each : {lane, target})
        each->getListNode()->setDomain(project.musical());
    // The lane's points at 0.5 s, 1 s and 1.5 s.
    for (int32_t i = 0; i < 3; ++i)
        lane->getListNode()->eventAt(i)->setStart(480.0 * (i + 1));
    IPtr<MTransferTrack> copied =
        IPtr<MTransferTrack>::adopt(track->getEditMethods().copyRange(trackContext, 0.0, 2.0, 0, 0, nullptr));
    ASSERT_TRUE(copied);
    // Moved to 10 s as a project paste moves it: 10 s to 12 s, ticks 5760 to 7680 (14 s).
    const MContext otherContext(root, other);
    MRangeTriple range = MRangeTriple::fromSeconds(&otherContext, 0.0, 2.0);
    range.moveToSeconds(&otherContext, 10.0);
    ASSERT_DOUBLE_EQ(range.ticks.end, 7680.0);
    MCommandPreparer preparer(project.root.get());
    ASSERT_TRUE(other->getEditMethods().pasteRange(preparer, otherContext, copied.get(), range, 0, 0, nullptr));
    commitAndCheckHistory(preparer);
    // Every copied point is there, the last one joined to the old curve where the ticks end.
    EXPECT_TRUE(hasPoints(target, {{0.0, 0.5f},
                                   {5760.0, 0.5f},
                                   {5760.0001, 0.2f},
                                   {6240.0, 0.2f},
                                   {6720.0, 0.6f},
                                   {7200.0, 0.4f},
                                   {7679.9999, 0.4f},
                                   {7680.0, 0.5f},
                                   {9600.0, 0.5f}}));
}

TEST_F(LaneEditTest, ATrackRangeCopyAndPasteCarriesTheLanesWithTheirBorders)
{
    MTrackEvent* other = project.addTrack("Other");
    MAutomationTrackEvent* target = addLane(other, 7, {{0.0, 0.5f}, {10.0, 0.5f}});
    IPtr<MTransferTrack> copied =
        IPtr<MTransferTrack>::adopt(track->getEditMethods().copyRange(trackContext, 1.5, 1.0, 0, 0, nullptr));
    ASSERT_TRUE(copied);
    const std::vector<MTransferAutoTrack*> curves = linksOf<MTransferAutoTrack>(copied->getAutoTracks());
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0]->getContent()->countEvents(), 3);
    const MContext otherContext(root, other);
    MCommandPreparer preparer(project.root.get());
    ASSERT_TRUE(other->getEditMethods().pasteRange(preparer, otherContext, copied.get(),
                                                   MRangeTriple::fromSeconds(&otherContext, 5.0, 6.0), 0, 0, nullptr));
    commitAndCheckHistory(preparer);
    EXPECT_TRUE(hasPoints(target, {{0.0, 0.5f}, {5.0, 0.5f}, {5.0001, 0.4f}, {5.5, 0.6f}, {6.0, 0.5f}, {10.0, 0.5f}}));
}

TEST_F(LaneEditTest, APastedLaneIsMadeWhereTheDestinationHasNone)
{
    MTrackEvent* other = project.addTrack("Other");
    other->setAutomationNode(IPtr<MAutomationNode>::adopt(new MAutomationNode(project.root.get(), MTrackConnection())).get());
    addLane(other, 9, {{0.0, 0.1f}});
    IPtr<MTransferTrack> copied =
        IPtr<MTransferTrack>::adopt(track->getEditMethods().copyRange(trackContext, 1.5, 1.0, 0, 0, nullptr));
    ASSERT_TRUE(copied);
    const MContext otherContext(root, other);
    MCommandPreparer preparer(project.root.get());
    ASSERT_TRUE(other->getEditMethods().pasteRange(preparer, otherContext, copied.get(),
                                                   MRangeTriple::fromSeconds(&otherContext, 5.0, 6.0), 0, 0, nullptr));
    commitAndCheckHistory(preparer);
    MAutomationTrackEvent* made = other->getAutomationNode()->findTrack(7);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(other->getAutomationNode()->countEvents(), 2);
    EXPECT_EQ(made->getName(), lane->getName());
    EXPECT_TRUE(hasPoints(made, {{5.0, 0.4f}, {5.5, 0.6f}, {6.0, 0.5f}}));
}

TEST_F(LaneEditTest, AutomationOfATrackPastedIntoAnEmptyProjectLandsInItsNewTrack)
{
    track->setTrackFlags(track->getTrackFlags() | MTrackEvent::kDeviceTrack);
    IPtr<MTransferMatrix> matrix = IPtr<MTransferMatrix>::adopt(project.root->copyRange(0.0, 4.0, 0, 0));
    ASSERT_TRUE(matrix);
    test::LeafProject empty;
    IPtr<MMacroCommand> macro = IPtr<MMacroCommand>::adopt(new MMacroCommand);
    ASSERT_TRUE(empty.root->insertTransferMatrix(macro.get(), matrix.get(), 10.0, 0, 0));
    const std::string before = test::storedProject(empty.root.get());
    ASSERT_TRUE(macro->executeAsAction(u"Paste", empty.root.get()));
    test::expectUndoAndRedo(empty.root.get(), before, test::storedProject(empty.root.get()));
    ASSERT_EQ(empty.root->getListNode()->countEvents(), 1);
    auto* made = static_cast<MTrackEvent*>(empty.root->getListNode()->eventAt(0));
    ASSERT_NE(made->getAutomationNode(), nullptr);
    EXPECT_NE(made->getAutomationNode(), track->getAutomationNode());
    EXPECT_EQ(made->getAutomationNode()->getRoot(), empty.root.get());
    MAutomationTrackEvent* pasted = made->getAutomationNode()->findTrack(7);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->getRoot(), empty.root.get());
    EXPECT_TRUE(hasPoints(pasted, {{10.0, 0.2f}, {11.0, 0.2f}, {12.0, 0.6f}, {13.0, 0.4f}, {14.0, 0.4f}}));
    EXPECT_TRUE(hasPoints(lane, {{1.0, 0.2f}, {2.0, 0.6f}, {3.0, 0.4f}}));
}

// A device track, bound by its path to a device of the studio, with a lane of parameter 7 (0.3
// at 1 s, 0.7 at 2 s) in a project, and an empty project, the active one of the project list,
// for its tracks to be pasted into.
struct DeviceTrackPasteTest : ::testing::Test
{
    void SetUp() override
    {
        MProject::setInstance(list.get());
        list->addRoot(source.root.get());
        list->addRoot(empty.root.get());
        ASSERT_TRUE(list->setActiveRoot(empty.root.get()));
        ASSERT_TRUE(studio->addDevice(device, 0));
        MTrackConnection connection;
        connection.type = MTrackConnection::kDevice;
        connection.deviceName = FString("Group");
        track = new MDeviceTrackEvent(source.root.get(), connection, MDeviceTrackEvent::kGroup);
        ASSERT_TRUE(track->getTrack()->connect());
        ASSERT_EQ(track->getDevice(), device);
        source.root->getListNode()->addEvent(track);
        lane = track->getAutomationNode()->createTrackEvent(7);
        lane->getListNode()->addEvent(new MParamEvent(1.0, 0.3f, false));
        lane->getListNode()->addEvent(new MParamEvent(2.0, 0.7f, false));
    }
    void TearDown() override
    {
        list->removeRoot(empty.root.get());
        list->removeRoot(source.root.get());
        MProject::setInstance(nullptr);
    }
    // Copies 0 s to 4 s of the source project and pastes it into the empty project at the
    // position as one step; the track made there, null unless there is just one.
    MTrackEvent* pasteCopyIntoEmpty(double position)
    {
        IPtr<MTransferMatrix> matrix = IPtr<MTransferMatrix>::adopt(source.root->copyRange(0.0, 4.0, 0, 0));
        EXPECT_TRUE(matrix);
        if (!matrix)
            return nullptr;
        IPtr<MMacroCommand> macro = IPtr<MMacroCommand>::adopt(new MMacroCommand);
        EXPECT_TRUE(empty.root->insertTransferMatrix(macro.get(), matrix.get(), position, 0, 0));
        EXPECT_TRUE(macro->executeAsAction(u"Paste", empty.root.get()));
        MListNode* tracks = empty.root->getListNode();
        return tracks->countEvents() == 1 ? static_cast<MTrackEvent*>(tracks->eventAt(0)) : nullptr;
    }
    GActionProcessor* history() const { return empty.root->getActionProcessor(); }

    IPtr<MProject> list = IPtr<MProject>::adopt(new MProject);
    test::LeafProject source;
    test::LeafProject empty{120.0};
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio());
    PDevice* device = new PDevice("Group", "Group");
    MDeviceTrackEvent* track = nullptr;
    MAutomationTrackEvent* lane = nullptr;
};

TEST_F(DeviceTrackPasteTest, ALaneMadeInAPastedDeviceTrackPlaysThroughItsDevice)
{
    MTrackEvent* made = pasteCopyIntoEmpty(10.0);
    ASSERT_NE(made, nullptr);
    MAutomationNode* automation = made->getAutomationNode();
    ASSERT_NE(automation, nullptr);
    ASSERT_NE(automation->getDeviceAutomation(), nullptr);
    MAutomationTrackEvent* pasted = automation->findTrack(7);
    ASSERT_NE(pasted, nullptr);
    EXPECT_TRUE(hasPoints(pasted, {{10.0, 0.3f}, {11.0, 0.3f}, {12.0, 0.7f}, {14.0, 0.7f}}));
    EXPECT_EQ(pasted->getTrack(), automation->getDeviceAutomation());
    ASSERT_TRUE(history()->undo());
    EXPECT_EQ(empty.root->getListNode()->countEvents(), 0);
    ASSERT_TRUE(history()->redo());
    ASSERT_EQ(automation->findTrack(7), pasted);
    EXPECT_EQ(pasted->getTrack(), automation->getDeviceAutomation());
}

TEST_F(DeviceTrackPasteTest, UndoingAPastedLaneLeavesTheDeviceAutomationTheOtherLanesShareConnected)
{
    MTrackEvent* made = pasteCopyIntoEmpty(10.0);
    ASSERT_NE(made, nullptr);
    MAutomationNode* automation = made->getAutomationNode();
    MAutomationTrack* shared = automation->getDeviceAutomation();
    ASSERT_NE(shared, nullptr);
    ASSERT_TRUE(shared->isConnected());
    CmObject* output = shared->getOutput();
    // A second copy brings a lane of parameter 8 into the made track, next to the one of 7.
    MAutomationTrackEvent* eight = track->getAutomationNode()->createTrackEvent(8);
    eight->getListNode()->addEvent(new MParamEvent(1.0, 0.1f, false));
    const std::string before = test::storedProject(empty.root.get());
    ASSERT_EQ(pasteCopyIntoEmpty(20.0), made);
    const std::string after = test::storedProject(empty.root.get());
    ASSERT_NE(automation->findTrack(8), nullptr);
    EXPECT_EQ(automation->findTrack(8)->getTrack(), shared);
    EXPECT_EQ(shared->countLanes(), 2);
    ASSERT_TRUE(history()->undo());
    EXPECT_EQ(test::storedProject(empty.root.get()), before);
    EXPECT_EQ(automation->findTrack(8), nullptr);
    EXPECT_EQ(shared->countLanes(), 1);
    EXPECT_TRUE(shared->isConnected());
    EXPECT_TRUE(MTrack::isListedAsConnected(shared));
    EXPECT_EQ(shared->getOutput(), output);
    ASSERT_TRUE(history()->redo());
    EXPECT_EQ(test::storedProject(empty.root.get()), after);
    EXPECT_EQ(shared->countLanes(), 2);
    EXPECT_TRUE(shared->isConnected());
    // Undoing the first paste too takes the last lanes away, and the connection with them.
    ASSERT_TRUE(history()->undo());
    ASSERT_TRUE(history()->undo());
    EXPECT_EQ(empty.root->getListNode()->countEvents(), 0);
    EXPECT_FALSE(shared->isConnected());
}

TEST_F(DeviceTrackPasteTest, MusicalAutomationPastedIntoAMadeTrackCountsByTheProjectsTempo)
{
    // The lane counts ticks, its points at tick 960 (1 s) and 1920 (2 s); so does the track's
    // automation when switched to musical, otherwise it counts seconds. The empty project plays
    // 120 bpm throughout: 10 s is tick 9600 there, and the range copied up to 4 s (tick 2880)
    // ends at tick 12480.
    struct Case
    {
        bool musicalAutomation;
        int32_t kind;
        Points expected;
    };
    for (const Case& c : {Case{true, kTimeTicks, {{9600.0, 0.3f}, {10560.0, 0.3f}, {11520.0, 0.7f}, {12480.0, 0.7f}}},
                          Case{false, kTimeSeconds, {{10.0, 0.3f}, {11.0, 0.3f}, {12.0, 0.7f}, {13.0, 0.7f}}}}) {
        SCOPED_TRACE(c.musicalAutomation ? "musical automation" : "linear automation");
        track->getAutomationNode()->setDomain(c.musicalAutomation ? source.musical() : TTimeDomain::secondsDomain());
        lane->getListNode()->setDomain(source.musical());
        lane->getListNode()->eventAt(0)->setStart(960.0);
        lane->getListNode()->eventAt(1)->setStart(1920.0);
        MTrackEvent* made = pasteCopyIntoEmpty(10.0);
        ASSERT_NE(made, nullptr);
        MAutomationTrackEvent* pasted = made->getAutomationNode()->findTrack(7);
        ASSERT_NE(pasted, nullptr);
        EXPECT_EQ(pasted->getListNode()->getDomain().getKind(), c.kind);
        EXPECT_TRUE(hasPoints(pasted, c.expected));
        ASSERT_TRUE(history()->undo());
    }
}

TEST_F(LaneEditTest, TheSpikeCleanUpRemovesPointsOnTopOfTheirNeighbour)
{
    struct Case
    {
        Points lane;
        Points after;
        int32_t curveEnd;
        int32_t notDeletable = -1;
    };
    const Case cases[] = {
        {{{1.0, 0.5f}, {1.0005, 0.502f}}, {{1.0, 0.5f}}, -1},
        {{{1.0, 0.2f}, {1.0005, 0.8f}}, {{1.0, 0.2f}, {1.0005, 0.8f}}, -1},
        // The middle point has a near successor; the third is compared with the first.
        {{{1.0, 0.2f}, {1.0003, 0.8f}, {1.0006, 0.8f}}, {{1.0, 0.2f}, {1.0006, 0.8f}}, -1},
        // A curve end and the point right after it stay.
        {{{1.0, 0.5f}, {1.0001, 0.5f}}, {{1.0, 0.5f}, {1.0001, 0.5f}}, 0},
        // A point that may not be deleted stays.
        {{{1.0, 0.5f}, {1.0005, 0.502f}}, {{1.0, 0.5f}, {1.0005, 0.502f}}, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lane.size());
        MAutomationTrackEvent* target = addLane(track, 9, c.lane);
        if (c.curveEnd >= 0)
            static_cast<MParamEvent*>(target->getListNode()->eventAt(c.curveEnd))->setCurveEndDirect(true);
        if (c.notDeletable >= 0)
            target->getListNode()->eventAt(c.notDeletable)->setFlags(MEvent::kNotDeletable);
        MCommandPreparer preparer(project.root.get());
        // The step that carries the clean-up: the preparer commits only with a main macro.
        preparer.getMacroCommand();
        preparer.addRemoveSpikes(target->getListNode());
        preparer.addRemoveSpikes(target->getListNode());
        ASSERT_EQ(preparer.getPostMacroCommand(false)->countCommands(), 1);
        const Points before = pointsOf(target);
        // Nothing removed is nothing changed: no step.
        const bool removes = c.after.size() != c.lane.size();
        ASSERT_EQ(preparer.commit(u"Edit"), removes);
        EXPECT_TRUE(hasPoints(target, c.after));
        if (!removes)
            continue;
        ASSERT_TRUE(history()->undo());
        EXPECT_EQ(pointsOf(target), before);
        ASSERT_TRUE(history()->redo());
        EXPECT_TRUE(hasPoints(target, c.after));
    }
    IPtr<MRemoveSpikesPostCommand> musical =
        IPtr<MRemoveSpikesPostCommand>::adopt(new MRemoveSpikesPostCommand(nullptr, -1.0));
    EXPECT_DOUBLE_EQ(musical->getThreshold(), 0.001);
    lane->getListNode()->setDomain(project.musical());
    musical = IPtr<MRemoveSpikesPostCommand>::adopt(new MRemoveSpikesPostCommand(lane->getListNode(), -1.0));
    EXPECT_DOUBLE_EQ(musical->getThreshold(), 0.025);
}

} // namespace
} // namespace vorn
