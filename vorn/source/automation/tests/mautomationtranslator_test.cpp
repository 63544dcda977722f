// Tests of the curve translator and of the curves automation tracks build from their points:
// point kinds by curve mode, the edges of a bounded window, and the curve rebuilt when the
// points change.
#include "automation/mautomationtranslator.h"

#include "automation/pautomationcurvelist.h"
#include "automation/tests/testautomation.h"
#include "base/iupdatehandler.h"
#include "base/tests/testchangehub.h"
#include "engine/maccessor.h"
#include "engine/mcontext.h"
#include "engine/mmovecommands.h"
#include "engine/tests/testcommands.h"
#include "tempobeat/msignaturetrack.h"
#include "tempobeat/mtempoevent.h"
#include "tempobeat/mtempotrackevent.h"
#include "tempobeat/tsimplesignaturetrack.h"
#include "tempobeat/tsingletempotrack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <random>
#include <set>
#include <vector>

namespace vorn {
namespace {

struct Expected
{
    double time;
    double value;
    int16_t type;
    bool inserted;
};

void expectPoints(const std::vector<AutomationPoint>& got, const std::vector<Expected>& expected)
{
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].time, expected[i].time, 1e-12);
        EXPECT_NEAR(got[i].value, expected[i].value, 1e-6);
        EXPECT_EQ(got[i].type, expected[i].type);
        EXPECT_EQ((got[i].flags & AutomationPoint::kInserted) != 0, expected[i].inserted);
    }
}

// The points of [from, to) of a list holding the given points, the third of them a curve end
// when asked.
std::vector<AutomationPoint> translated(const test::Points& points, double from, double to, bool stepped,
                                        int32_t curveEndAt = -1)
{
    IPtr<MListNode> list = IPtr<MListNode>::adopt(new MAutoListNode);
    for (size_t i = 0; i < points.size(); ++i)
        list->addEvent(new MParamEvent(points[i].first, points[i].second, int32_t(i) == curveEndAt));
    const MContext context(nullptr, list.get());
    AutomationPointBuffer buffer;
    buffer.init(int32_t(points.size()) + 4);
    MAutomationTranslator::AccessorSource source(context, list->newAccessor(MAccessor::kRead));
    MAutomationTranslator::translate(-1, from, to, stepped, source, buffer);
    return buffer.detach();
}

constexpr int16_t kStep = AutomationPoint::kStep;
constexpr int16_t kLine = AutomationPoint::kLinear;
constexpr int16_t kEnd = AutomationPoint::kCurveEnd;

// A device's automation in the project, playing no lane yet.
IPtr<MAutomationTrack> newAutomation(test::SmallProject& project)
{
    return IPtr<MAutomationTrack>::adopt(new MAutomationTrack(project.root.get(), MTrackConnection()));
}

TEST(MAutomationTranslator, AllPointsBecomeLinesOrStepsAndRepeatedStepsAreLeftOut)
{
    const test::Points points{{1.0, 0.2f}, {2.0, 0.2f}, {3.0, 0.8f}, {4.0, 0.5f}};
    expectPoints(translated(points, 0.0, -1.0, false, 2), {{1.0, 0.2, kLine, false},
                                                           {2.0, 0.2, kLine, false},
                                                           {3.0, 0.8, kEnd, false},
                                                           {4.0, 0.5, kLine, false}});
    expectPoints(translated(points, 0.0, -1.0, true),
                 {{1.0, 0.2, kStep, false}, {3.0, 0.8, kStep, false}, {4.0, 0.5, kStep, false}});
}

TEST(MAutomationTranslator, ABoundedWindowGetsTheValuesInForceJustInsideItsEdges)
{
    const test::Points points{{1.0, 0.2f}, {2.0, 0.6f}, {3.0, 0.8f}, {4.0, 1.0f}};
    expectPoints(translated(points, 1.5, 3.5, false), {{1.5001, 0.40004, kLine, true},
                                                       {2.0, 0.6, kLine, false},
                                                       {3.0, 0.8, kLine, false},
                                                       {3.4999, 0.89998, kLine, true}});
    // Stepped: no lines are cut at the edges, but the step in force at the start holds there.
    expectPoints(translated(points, 1.5, 3.5, true),
                 {{1.5001, 0.2, kStep, true}, {2.0, 0.6, kStep, false}, {3.0, 0.8, kStep, false}});
    // The window reaches past the last point: its value holds up to the window's end.
    expectPoints(translated(points, 0.5, 10.0, false), {{1.0, 0.2, kLine, false},
                                                        {2.0, 0.6, kLine, false},
                                                        {3.0, 0.8, kLine, false},
                                                        {4.0, 1.0, kLine, false},
                                                        {9.9999, 1.0, kLine, true}});
    // Every point lies after the window: the first one's value fills it.
    expectPoints(translated({{5.0, 0.7f}}, 1.0, 3.0, false), {{1.0001, 0.7, kStep, false}});
}

// A point before the start of the translation governs the curve up to the next point: by the
// line to it, or, in steps, by its own value, also when no point follows.
TEST(MAutomationTranslator, APointBeforeTheStartHoldsItsValueFromThereOn)
{
    struct Case
    {
        test::Points points;
        bool stepped;
        std::vector<Expected> expected;
    };
    const Case cases[] = {
        {{{-1.0, 0.7f}, {2.0, 0.3f}}, true, {{0.0001, 0.7, kStep, true}, {2.0, 0.3, kStep, false}}},
        {{{-1.0, 0.7f}}, true, {{0.0001, 0.7, kStep, true}}},
        // The next point lies within the edge: it governs from there itself.
        {{{-1.0, 0.7f}, {0.00005, 0.3f}}, true, {{0.00005, 0.3, kStep, false}}},
        {{{-1.0, 0.7f}, {2.0, 0.7f}}, true, {{0.0001, 0.7, kStep, true}}},
        {{{-1.0, 0.7f}, {2.0, 0.4f}}, false, {{0.0001, 0.59999, kLine, true}, {2.0, 0.4, kLine, false}}},
        {{{-1.0, 0.7f}}, false, {{0.0001, 0.7, kLine, true}}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        expectPoints(translated(cases[i].points, 0.0, -1.0, cases[i].stepped), cases[i].expected);
    }
}

TEST(AutomationPointBuffer, AFullBufferRefusesAndRepeatedStepsAreNotAdded)
{
    AutomationPointBuffer buffer;
    buffer.init(1);
    EXPECT_EQ(buffer.capacity(), 25);
    for (int32_t i = 0; i < 25; ++i)
        ASSERT_TRUE(buffer.add(double(i), double(i), kLine, false));
    EXPECT_FALSE(buffer.add(30.0, 0.0, kLine, false));
    buffer.init(0);
    EXPECT_EQ(buffer.capacity(), 0);
    EXPECT_FALSE(buffer.add(0.0, 0.0, kLine, false));
    buffer.init(3);
    ASSERT_TRUE(buffer.add(0.0, 0.5, kStep, false));
    EXPECT_TRUE(buffer.add(1.0, 0.5, kStep, false));
    EXPECT_EQ(buffer.count(), 1);
    ASSERT_TRUE(buffer.add(2.0, 0.5, kEnd, true));
    EXPECT_EQ(buffer.getFlags(), AutomationPointBuffer::kAddedCurveEnd | AutomationPointBuffer::kAddedInserted);
    EXPECT_EQ(buffer.detach().size(), 2u);
    EXPECT_EQ(buffer.count(), 0);
}

TEST(MAutomationTrackEvent, TheCurveFollowsThePointsOfTheTrack)
{
    test::SmallProject project;
    MAutomationTrackEvent* lane = test::addLane(project.track, 7, {{1.0, 0.2f}, {2.0, 0.6f}});
    // Each point added to a track of a project has rebuilt the curve.
    IPtr<PAutomationCurve> curve = IPtr<PAutomationCurve>::adopt(lane->getCurve());
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->countPoints(), 2);
    EXPECT_EQ(curve->getTag(), 7);
    double value = 0.0;
    ASSERT_EQ(curve->getValue(1.5, PAutomationCurve::kQuery, value), kResultOk);
    EXPECT_NEAR(value, 0.4, 1e-6);
    // A changed point rebuilds the curve when the change is delivered.
    project.root->setUpdater(true);
    auto* change = new MParamValueCommand(static_cast<MParamEvent*>(lane->getListNode()->eventAt(1)),
                                          lane->getListNode(), 1.0f);
    ASSERT_TRUE(change->executeAsAction(u"Set Automation Value", project.root.get()));
    change->release();
    project.root->deliverChanges();
    IPtr<PAutomationCurve> rebuilt = IPtr<PAutomationCurve>::adopt(lane->getCurve());
    EXPECT_NE(rebuilt.get(), curve.get());
    ASSERT_EQ(rebuilt->getValue(1.5, PAutomationCurve::kQuery, value), kResultOk);
    EXPECT_NEAR(value, 0.6, 1e-6);
    // Step modes hold each value; activation builds the curve anew.
    lane->setCurveMode(MAutomationTrackEvent::kCurveDiscrete);
    ASSERT_TRUE(lane->activate());
    IPtr<PAutomationCurve> stepped = IPtr<PAutomationCurve>::adopt(lane->getCurve());
    ASSERT_EQ(stepped->getValue(1.5, PAutomationCurve::kQuery, value), kResultOk);
    EXPECT_NEAR(value, 0.2, 1e-6);
}

// A lane of a project that delivers each change at once, which no device's automation plays,
// answers the curve of its points as they are when asked, after points were added and removed;
// joining a device's automation, it plays the curve of its current points.
TEST(MAutomationTrackEvent, ALaneNoDevicePlaysAnswersTheCurveOfItsCurrentPoints)
{
    test::SmallProject project;
    MAutomationTrackEvent* lane = test::addLane(project.track, 7, {});
    MListNode* points = lane->getListNode();
    for (int32_t k = 0; k < 100; ++k)
        points->addEvent(new MParamEvent(0.01 * k, k % 2 ? 1.0f : 0.0f, false));
    const auto expectCurve = [](const IPtr<PAutomationCurve>& curve, int32_t count, double at, double expected) {
        ASSERT_TRUE(curve);
        EXPECT_EQ(curve->countPoints(), count);
        double value = -1.0;
        ASSERT_EQ(curve->getValue(at, PAutomationCurve::kQuery, value), kResultOk);
        EXPECT_NEAR(value, expected, 1e-6) << at;
    };
    expectCurve(IPtr<PAutomationCurve>::adopt(lane->getCurve()), 100, 0.015, 0.5);

    MEvent* last = points->eventAt(99);
    ASSERT_TRUE(points->removeEvent(last));
    last->release();
    expectCurve(IPtr<PAutomationCurve>::adopt(lane->getCurve()), 99, 2.0, 0.0);

    IPtr<MAutomationTrack> automation = newAutomation(project);
    lane->setTrack(automation.get());
    points->addEvent(new MParamEvent(5.0, 0.25f, false));
    automation->addLane(lane, true);
    IPtr<PAutomationCurve> played(automation->getPlaybackCurves()->getCurve(0));
    expectCurve(played, 100, 6.0, 0.25);
    IPtr<PAutomationCurve> asked = IPtr<PAutomationCurve>::adopt(lane->getCurve());
    EXPECT_EQ(asked.get(), played.get());
    automation->addLane(lane, false);
}

// A lane no device's automation plays, in a project that delivers each change at once or
// several together: a point told changed, shifted to no finite start and removed is held by
// nothing but its holder once the change is delivered, before the lane's curve is asked for.
TEST(MAutomationTrackEvent, ALaneNoDevicePlaysKeepsNoPointThatLeftAliveOnceTheChangeIsDelivered)
{
    for (const bool together : {false, true}) {
        SCOPED_TRACE(together ? "together" : "at once");
        test::ScopedChangeHub hub;
        test::SmallProject project;
        MAutomationTrackEvent* lane = test::addLane(project.track, 7, {{1.0, 0.2}, {2.0, 0.4}, {3.0, 0.6}});
        MListNode* points = lane->getListNode();
        if (together)
            project.root->setUpdater(true);
        IPtr<MEvent> point(points->eventAt(1));
        IPtr<MShiftCommand> shift =
            IPtr<MShiftCommand>::adopt(new MShiftCommand(point.get(), points, std::nan("")));
        ASSERT_TRUE(shift->doAction());
        ASSERT_TRUE(points->removeEvent(point.get()));
        point->release();
        if (together)
            project.root->deliverChanges();
        EXPECT_EQ(point->getRefCount(), 1);
        IPtr<PAutomationCurve> curve = IPtr<PAutomationCurve>::adopt(lane->getCurve());
        ASSERT_EQ(curve->countPoints(), 2);
        EXPECT_EQ(curve->getPointList()[1].time, 3.0);
    }
}

// The points of the curve the device's automation plays equal those of a curve built from all
// the lane's points, and so do its curve ends and inserted points.
void expectPlayedAsBuilt(MAutomationTrack* automation, MAutomationTrackEvent* lane)
{
    PAutomationCurveList* list = automation->getPlaybackCurves();
    ASSERT_TRUE(list);
    PAutomationCurve* played = list->getCurve(0);
    ASSERT_TRUE(played);
    IPtr<PAutomationCurve> built = IPtr<PAutomationCurve>::adopt(lane->createCurve());
    const std::vector<AutomationPoint>& got = played->getPointList();
    const std::vector<AutomationPoint>& expected = built->getPointList();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(got[i].time, expected[i].time);
        ASSERT_EQ(got[i].value, expected[i].value);
        ASSERT_EQ(got[i].type, expected[i].type);
        ASSERT_EQ(got[i].flags, expected[i].flags);
    }
    EXPECT_EQ(played->hasCurveEnds(), built->hasCurveEnds());
    EXPECT_EQ(played->hasInsertedPoints(), built->hasInsertedPoints());
    EXPECT_EQ(played->getTag(), built->getTag());
}

// Whether the curve the automation plays first has the points at the times of the lane's curve
// as built now.
bool playsTimesAsBuilt(MAutomationTrack* automation, MAutomationTrackEvent* lane)
{
    IPtr<PAutomationCurve> built = IPtr<PAutomationCurve>::adopt(lane->createCurve());
    const std::vector<AutomationPoint>& got = automation->getPlaybackCurves()->getCurve(0)->getPointList();
    const std::vector<AutomationPoint>& expected = built->getPointList();
    return std::equal(got.begin(), got.end(), expected.begin(), expected.end(),
                      [](const AutomationPoint& a, const AutomationPoint& b) { return a.time == b.time; });
}

// A lane of the project's track in the curve mode, without points, that the automation plays.
MAutomationTrackEvent* addPlayedLane(test::SmallProject& project, MAutomationTrack* automation, int32_t parameter,
                                     int32_t mode = MAutomationTrackEvent::kCurveLinear)
{
    MAutomationTrackEvent* lane = test::addLane(project.track, parameter, {});
    lane->setCurveMode(mode);
    lane->setTrack(automation);
    automation->addLane(lane, true);
    return lane;
}

// A lane whose changes wait to be delivered, played by a device's automation or not: the point
// list holds the point of the last change, one just added. Clearing the list lets go of it at
// once, and the change delivered then gives the lane (and the playback) a curve without points.
TEST(MAutomationTrackEvent, ClearingThePointsLetsGoOfThePointAtThePlaceOfTheLastChange)
{
    for (const bool played : {false, true}) {
        SCOPED_TRACE(played ? "played" : "not played");
        test::ScopedChangeHub hub;
        test::SmallProject project;
        IPtr<MAutomationTrack> automation = newAutomation(project);
        MAutomationTrackEvent* lane =
            played ? addPlayedLane(project, automation.get(), 7) : test::addLane(project.track, 7, {{1.0, 0.2f}});
        MListNode* points = lane->getListNode();
        if (played)
            points->addEvent(new MParamEvent(1.0, 0.2f, false));
        project.root->setUpdater(true);
        IPtr<MEvent> added(new MParamEvent(2.0, 0.4f, false));
        ASSERT_TRUE(points->addEvent(added.get()));
        points->clearEvents();
        EXPECT_EQ(added->getRefCount(), 1);
        EXPECT_EQ(points->countEvents(), 0);
        project.root->deliverChanges();
        IPtr<PAutomationCurve> curve = IPtr<PAutomationCurve>::adopt(lane->getCurve());
        EXPECT_EQ(curve->countPoints(), 0);
        if (played) {
            EXPECT_EQ(automation->getPlaybackCurves()->getCurve(0), curve.get());
            automation->addLane(lane, false);
        }
    }
}

// A playback list a reader still holds after it was replaced keeps its curve and that curve's
// points through the following edits, while the lists published meanwhile play the lane's
// current points.
TEST(MAutomationTrackEvent, APlaybackListAReaderHoldsKeepsItsCurveThroughLaterEdits)
{
    test::SmallProject project;
    IPtr<MAutomationTrack> automation = newAutomation(project);
    MAutomationTrackEvent* lane = addPlayedLane(project, automation.get(), 7);
    MListNode* points = lane->getListNode();
    for (int32_t k = 0; k < 4; ++k)
        points->addEvent(new MParamEvent(1.0 + k, 0.25f * float(k), false));
    IPtr<PAutomationCurveList> held(automation->getPlaybackCurves());
    PAutomationCurve* heldCurve = held->getCurve(0);
    const std::vector<AutomationPoint> heldPoints = heldCurve->getPointList();
    for (int32_t k = 0; k < 4; ++k) {
        points->addEvent(new MParamEvent(1.5 + k, 0.9f, false));
        ASSERT_NO_FATAL_FAILURE(expectPlayedAsBuilt(automation.get(), lane));
        ASSERT_NE(automation->getPlaybackCurves(), held.get());
    }
    ASSERT_EQ(held->countCurves(), 1);
    EXPECT_EQ(held->getCurve(0), heldCurve);
    const std::vector<AutomationPoint>& kept = heldCurve->getPointList();
    ASSERT_EQ(kept.size(), heldPoints.size());
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i].time, heldPoints[i].time) << i;
    automation->addLane(lane, false);
}

// Clearing a played lane with nothing else changed reaches the playback, at once or with the
// root's next pass: the device plays no point any more and the list keeps no change pending.
TEST(MAutomationTrackEvent, ClearingAPlayedLaneAloneIsDelivered)
{
    for (const bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "deferred" : "at once");
        test::ScopedChangeHub hub;
        test::SmallProject project;
        IPtr<MAutomationTrack> automation = newAutomation(project);
        MAutomationTrackEvent* lane = addPlayedLane(project, automation.get(), 7);
        MListNode* points = lane->getListNode();
        points->addEvent(new MParamEvent(1.0, 0.2f, false));
        points->addEvent(new MParamEvent(2.0, 0.4f, false));
        ASSERT_GT(automation->getPlaybackCurves()->getCurve(0)->countPoints(), 0);
        ASSERT_EQ(points->getPending(), 0u);
        project.root->setUpdater(deferred);
        points->clearEvents();
        if (deferred) {
            EXPECT_EQ(project.root->countChangedNodes(), 1);
            project.root->deliverChanges();
        }
        EXPECT_EQ(automation->getPlaybackCurves()->getCurve(0)->countPoints(), 0);
        EXPECT_EQ(points->getPending(), 0u);
        EXPECT_EQ(project.root->countChangedNodes(), 0);
        automation->addLane(lane, false);
    }
}

// Ends the drag under way and delivers the pass the change hub was told of at its end.
void endDrag(MRoot* root)
{
    root->setDragUnderWay(false);
    IPtr<IUpdateManager> manager = vorn::queryInterface<IUpdateManager>(FObject::getUpdateHandler());
    ASSERT_TRUE(manager);
    manager->triggerDeferedUpdates();
}

// Sets the value of the point at the index through its command.
void setPointValue(MListNode* points, int32_t index, float value)
{
    IPtr<MParamValueCommand> change = IPtr<MParamValueCommand>::adopt(
        new MParamValueCommand(static_cast<MParamEvent*>(points->eventAt(index)), points, value));
    ASSERT_TRUE(change->doAction());
}

// The lane's curve is the one its device's automation plays at the index, with the values at
// the times.
void expectPlayedCurve(MAutomationTrack* automation, int32_t index, MAutomationTrackEvent* lane,
                       const std::vector<std::pair<double, double>>& samples)
{
    IPtr<PAutomationCurve> curve = IPtr<PAutomationCurve>::adopt(lane->getCurve());
    ASSERT_EQ(automation->getPlaybackCurves()->getCurve(index), curve.get());
    for (const auto& [time, expected] : samples) {
        double value = 0.0;
        ASSERT_EQ(curve->getValue(time, PAutomationCurve::kQuery, value), kResultOk);
        EXPECT_NEAR(value, expected, 1e-6) << time;
    }
}

// A lane that a device's automation plays, filled and edited at random (points added, removed,
// moved, their values and curve ends changed, some before 0, many steps repeating a value),
// plays after each delivered change the curve built from all its points; a curve that a reader
// still holds keeps its points. In lines and steps, counted in seconds and in ticks, each
// change delivered at once and several delivered together.
TEST(MAutomationTrackEvent, APlayedLaneAfterEachEditPlaysTheCurveOfAllItsPoints)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        bool ticks;
        bool together;
    };
    const Case cases[] = {
        {"lines in seconds", MAutomationTrackEvent::kCurveLinear, false, false},
        {"steps in seconds", MAutomationTrackEvent::kCurveStep, false, false},
        {"steps in ticks, together", MAutomationTrackEvent::kCurveDiscrete, true, true},
        {"lines in ticks", MAutomationTrackEvent::kCurveLinear2, true, false},
        {"lines in seconds, together", MAutomationTrackEvent::kCurveLinear, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedChangeHub hub;
        test::SmallProject project;
        IPtr<MAutomationTrack> automation = newAutomation(project);
        MAutomationTrackEvent* lane = addPlayedLane(project, automation.get(), 7, c.mode);
        MListNode* points = lane->getListNode();
        const double unit = c.ticks ? 24.0 : 0.01;
        if (c.ticks)
            points->setDomain(TTimeDomain(project.root->getTempoTrack(), project.root->getSignatureTrack()));
        if (c.together)
            project.root->setUpdater(true);
        std::mt19937 random(34);
        const auto pick = [&random](int32_t n) { return int32_t(random() % uint32_t(n)); };
        // Points lie at distinct multiples of the unit, a few of them before 0.
        std::set<int32_t> taken;
        const auto freeSlot = [&] {
            int32_t slot = 0;
            do
                slot = pick(400) - 8;
            while (taken.count(slot));
            return slot;
        };
        const float values[] = {0.0f, 0.5f, 1.0f};
        IPtr<PAutomationCurve> held;
        std::vector<AutomationPoint> heldPoints;
        for (int32_t edit = 0; edit < 700; ++edit) {
            SCOPED_TRACE(edit);
            const int32_t count = points->countEvents();
            const int32_t kind = count < 4 || edit < 200 ? 0 : pick(5);
            auto* point = count > 0 ? static_cast<MParamEvent*>(points->eventAt(pick(count))) : nullptr;
            if (kind == 0) {
                const int32_t slot = freeSlot();
                taken.insert(slot);
                points->addEvent(new MParamEvent(slot * unit, values[pick(3)], pick(8) == 0));
            } else if (kind == 1) {
                taken.erase(int32_t(std::lround(point->getStart() / unit)));
                ASSERT_TRUE(points->removeEvent(point));
                point->release();
            } else if (kind == 2) {
                const int32_t slot = freeSlot();
                taken.erase(int32_t(std::lround(point->getStart() / unit)));
                taken.insert(slot);
                IPtr<MSimpleMoveCommand> move =
                    IPtr<MSimpleMoveCommand>::adopt(new MSimpleMoveCommand(point, points, slot * unit));
                ASSERT_TRUE(move->doAction());
            } else if (kind == 3) {
                IPtr<MParamValueCommand> change =
                    IPtr<MParamValueCommand>::adopt(new MParamValueCommand(point, points, values[pick(3)]));
                ASSERT_TRUE(change->doAction());
            } else {
                IPtr<MParamEndPointCommand> change = IPtr<MParamEndPointCommand>::adopt(
                    new MParamEndPointCommand(point, points, point->isCurveEnd() ? 0 : 1));
                ASSERT_TRUE(change->doAction());
            }
            if (c.together && pick(3) != 0)
                continue;
            if (c.together)
                project.root->deliverChanges();
            ASSERT_NO_FATAL_FAILURE(expectPlayedAsBuilt(automation.get(), lane));
            if (held) {
                ASSERT_TRUE(held->getPointList().size() == heldPoints.size() &&
                            std::equal(heldPoints.begin(), heldPoints.end(), held->getPointList().begin(),
                                       [](const AutomationPoint& a, const AutomationPoint& b) {
                                           return a.time == b.time && a.value == b.value && a.type == b.type;
                                       }));
            }
            // A reader holds the curve played now for a while, as a step still reading its list.
            if (edit % 50 == 0) {
                held = IPtr<PAutomationCurve>(automation->getPlaybackCurves()->getCurve(0));
                heldPoints = held->getPointList();
            } else if (edit % 50 == 10) {
                held = nullptr;
            }
        }
        EXPECT_GT(points->countEvents(), 150);
        automation->addLane(lane, false);
    }
}

// A played lane whose curve no longer is the curve of its points in their mode (the mode
// changed, a curve was set from outside, the list was replaced) plays after the next change of
// a point the curve of all its points, not one made by that change alone.
TEST(MAutomationTrackEvent, APlayedLaneWhoseCurveNoLongerFollowsItsPointsPlaysAllPointsAfterTheNextChange)
{
    struct Case
    {
        const char* name;
        std::function<void(MAutomationTrackEvent*, MRoot*)> unfollow;
    };
    const Case cases[] = {
        {"mode changed",
         [](MAutomationTrackEvent* lane, MRoot*) { lane->setCurveMode(MAutomationTrackEvent::kCurveStep); }},
        {"curve set",
         [](MAutomationTrackEvent* lane, MRoot*) {
             lane->setCurve(IPtr<PAutomationCurve>::adopt(new PAutomationCurve(7, {})).get());
         }},
        {"list replaced",
         [](MAutomationTrackEvent* lane, MRoot* root) {
             IPtr<MListNode> copy = IPtr<MListNode>::adopt(static_cast<MListNode*>(lane->getListNode()->clone()));
             static_cast<MParamEvent*>(copy->eventAt(0))->setValueDirect(1.0f);
             ASSERT_TRUE(lane->setListNode(copy.get()));
             copy->setRoot(root);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::SmallProject project;
        IPtr<MAutomationTrack> automation = newAutomation(project);
        MAutomationTrackEvent* lane = addPlayedLane(project, automation.get(), 7);
        for (int32_t k = 0; k < 6; ++k)
            lane->getListNode()->addEvent(new MParamEvent(1.0 + k, k < 3 ? 0.25f : 0.75f, false));
        ASSERT_NO_FATAL_FAILURE(expectPlayedAsBuilt(automation.get(), lane));
        ASSERT_NO_FATAL_FAILURE(c.unfollow(lane, project.root.get()));
        lane->getListNode()->addEvent(new MParamEvent(9.0, 0.5f, false));
        ASSERT_NO_FATAL_FAILURE(expectPlayedAsBuilt(automation.get(), lane));
        automation->addLane(lane, false);
    }
}

// A lane of the project's track that plays through the automation, its points at ticks 960
// (0.2) and 1920 (0.8): 1 s and 2 s at 120 beats per minute, 2 s and 4 s at 60.
MAutomationTrackEvent* addLaneCountedInTicks(test::SmallProject& project, MAutomationTrack* automation, int32_t parameter)
{
    MAutomationTrackEvent* lane = addPlayedLane(project, automation, parameter);
    MListNode* points = lane->getListNode();
    points->setDomain(TTimeDomain(project.root->getTempoTrack(), project.root->getSignatureTrack()));
    points->addEvent(new MParamEvent(960.0, 0.2f, false));
    points->addEvent(new MParamEvent(1920.0, 0.8f, false));
    return lane;
}

TEST(MAutomationTrackEvent, ACurveCountedInTicksFollowsEachChangeOfTheTempo)
{
    const std::vector<std::pair<double, double>> at120 = {{1.0, 0.2}, {1.5, 0.5}, {2.0, 0.8}, {4.0, 0.8}};
    const std::vector<std::pair<double, double>> at60 = {{1.5, 0.2}, {2.0, 0.2}, {3.0, 0.5}, {4.0, 0.8}};
    struct Case
    {
        const char* name;
        std::function<bool(MTempoTrackEvent*)> slowDown;
    };
    const Case cases[] = {
        {"tempo point", [](MTempoTrackEvent* t) { return t->setTempoAt(0.0, 60.0f, MTempoEvent::kJump); }},
        {"fixed tempo",
         [](MTempoTrackEvent* t) {
             t->setFixedTempo(60.0f);
             t->setFixedTempoMode(true);
             return t->isFixedTempo();
         }},
        {"scaled tempo", [](MTempoTrackEvent* t) { return t->scaleTempo(0.0, 3840.0, 0.5f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedChangeHub hub;
        test::SmallProject project;
        // The lane plays through its device's automation, whose published list playback reads.
        IPtr<MAutomationTrack> automation = newAutomation(project);
        MAutomationTrackEvent* lane = addLaneCountedInTicks(project, automation.get(), 7);
        expectPlayedCurve(automation.get(), 0, lane, at120);

        project.root->setUpdater(true);
        ASSERT_TRUE(c.slowDown(project.root->getTempoTrackEvent()));
        project.root->deliverChanges();
        expectPlayedCurve(automation.get(), 0, lane, at60);
        automation->addLane(lane, false);
    }
}

// A drag that changes the tempo leaves the curves of the lanes that count ticks as they are, as
// it leaves the tracks' playback; once it ends they follow the tempo it left. However many such
// lanes play through a device, it publishes one list per change.
TEST(MAutomationTrackEvent, LanesCountedInTicksFollowATempoDraggedOnceItEndsInOneListOfTheirDevice)
{
    test::ScopedChangeHub hub;
    test::SmallProject project;
    IPtr<MAutomationTrack> automation = newAutomation(project);
    std::vector<MAutomationTrackEvent*> lanes;
    for (const int32_t parameter : {7, 8, 9})
        lanes.push_back(addLaneCountedInTicks(project, automation.get(), parameter));
    const auto curves = [&] {
        std::vector<IPtr<PAutomationCurve>> out;
        for (MAutomationTrackEvent* lane : lanes)
            out.push_back(IPtr<PAutomationCurve>::adopt(lane->getCurve()));
        return out;
    };
    // Each lane's curve as its device plays it, at 2 s.
    const auto expectPlayed = [&](double value) {
        PAutomationCurveList* played = automation->getPlaybackCurves();
        ASSERT_EQ(played->countCurves(), int32_t(lanes.size()));
        for (size_t i = 0; i < lanes.size(); ++i) {
            SCOPED_TRACE(i);
            expectPlayedCurve(automation.get(), int32_t(i), lanes[i], {{2.0, value}});
        }
    };
    expectPlayed(0.8);
    project.root->setUpdater(true);
    MTempoTrackEvent* tempo = project.root->getTempoTrackEvent();
    const std::vector<IPtr<PAutomationCurve>> before = curves();
    const int32_t published = automation->countPublished();

    project.root->setDragUnderWay(true);
    for (const float bpm : {100.0f, 80.0f, 60.0f}) {
        ASSERT_TRUE(tempo->setTempoAt(0.0, bpm, MTempoEvent::kJump));
        project.root->deliverChanges();
    }
    EXPECT_EQ(tempo->getTempoAt(0.0), 60.0f);
    EXPECT_EQ(curves(), before);
    EXPECT_EQ(automation->countPublished(), published);
    expectPlayed(0.8);

    // The end of the drag announces the pass that the change hub delivers.
    ASSERT_NO_FATAL_FAILURE(endDrag(project.root.get()));
    const std::vector<IPtr<PAutomationCurve>> after = curves();
    for (size_t i = 0; i < lanes.size(); ++i)
        EXPECT_NE(after[i].get(), before[i].get()) << i;
    EXPECT_EQ(automation->countPublished(), published + 1);
    expectPlayed(0.2);

    // Without a drag each change is followed at once, in one list.
    ASSERT_TRUE(tempo->setTempoAt(0.0, 120.0f, MTempoEvent::kJump));
    project.root->deliverChanges();
    EXPECT_EQ(automation->countPublished(), published + 2);
    expectPlayed(0.8);
    for (MAutomationTrackEvent* lane : lanes)
        automation->addLane(lane, false);
}

// A lane counting bars holds its points where the signature puts the bars: a new signature
// gives it a new curve, which its device plays; a lane counting ticks keeps its curve.
TEST(MAutomationTrackEvent, ACurveCountedInBarsFollowsAChangeOfTheSignature)
{
    test::ScopedChangeHub hub;
    test::SmallProject project;
    IPtr<MAutomationTrack> automation = newAutomation(project);
    MAutomationTrackEvent* ticks = addLaneCountedInTicks(project, automation.get(), 8);
    MAutomationTrackEvent* lane = addPlayedLane(project, automation.get(), 7);
    MListNode* points = lane->getListNode();
    points->setDomain(TTimeDomain(project.root->getTempoTrack(), project.root->getSignatureTrack(), kTimeBars));
    ASSERT_EQ(points->getDomain().getKind(), kTimeBars);
    points->addEvent(new MParamEvent(1.0, 0.2f, false));
    points->addEvent(new MParamEvent(2.0, 0.8f, false));
    // At 120 BPM a bar of 4/4 lasts 2 s, one of 3/4 1.5 s.
    expectPlayedCurve(automation.get(), 1, lane, {{2.0, 0.2}, {3.0, 0.5}, {4.0, 0.8}});
    IPtr<PAutomationCurve> ticksCurve = IPtr<PAutomationCurve>::adopt(ticks->getCurve());

    project.root->setUpdater(true);
    MSignatureTrackEvent* signature = project.root->getSignatureTrackEvent();
    signature->setSignature(0.0, 3, 4);
    ASSERT_EQ(signature->getNumerator(), 3);
    project.root->deliverChanges();
    expectPlayedCurve(automation.get(), 1, lane, {{1.5, 0.2}, {2.25, 0.5}, {3.0, 0.8}});
    IPtr<PAutomationCurve> ticksAfter = IPtr<PAutomationCurve>::adopt(ticks->getCurve());
    EXPECT_EQ(ticksAfter.get(), ticksCurve.get());
    for (MAutomationTrackEvent* each : {ticks, lane})
        automation->addLane(each, false);
}

// A played lane counting ticks or bars edited while the curve it owes a new tempo or signature
// waits for the end of a drag plays after the edit the curve of all its points at the tempo and
// signature as they are, and so it does once the drag ends, whose pass delivers the curve a
// change after the last edit owes it.
TEST(MAutomationTrackEvent, APlayedLaneEditedDuringADragOfTheTempoOrSignaturePlaysTheCurveOfAllItsPoints)
{
    struct Case
    {
        const char* name;
        int32_t kind;
        std::function<void(MRoot*)> change;
    };
    const auto slowDown = [](MRoot* root) {
        ASSERT_TRUE(root->getTempoTrackEvent()->setTempoAt(0.0, 60.0f, MTempoEvent::kJump));
    };
    const auto threeFour = [](MRoot* root) {
        root->getSignatureTrackEvent()->setSignature(0.0, 3, 4);
        ASSERT_EQ(root->getSignatureTrackEvent()->getNumerator(), 3);
    };
    const Case cases[] = {
        {"tempo, ticks", kTimeTicks, slowDown},
        {"tempo, bars", kTimeBars, slowDown},
        {"signature, ticks", kTimeTicks, threeFour},
        {"signature, bars", kTimeBars, threeFour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedChangeHub hub;
        test::SmallProject project;
        IPtr<MAutomationTrack> automation = newAutomation(project);
        MAutomationTrackEvent* lane = addPlayedLane(project, automation.get(), 7);
        MListNode* points = lane->getListNode();
        points->setDomain(TTimeDomain(project.root->getTempoTrack(), project.root->getSignatureTrack(), c.kind));
        ASSERT_EQ(points->getDomain().getKind(), c.kind);
        const double unit = c.kind == kTimeBars ? 1.0 : 480.0;
        for (int32_t k = 1; k <= 5; ++k)
            points->addEvent(new MParamEvent(k * unit, 0.1f * float(k), false));
        project.root->setUpdater(true);
        project.root->deliverChanges();
        ASSERT_NO_FATAL_FAILURE(expectPlayedAsBuilt(automation.get(), lane));

        project.root->setDragUnderWay(true);
        ASSERT_NO_FATAL_FAILURE(c.change(project.root.get()));
        project.root->deliverChanges();
        ASSERT_NO_FATAL_FAILURE(setPointValue(points, 2, 0.9f));
        project.root->deliverChanges();
        ASSERT_NO_FATAL_FAILURE(expectPlayedAsBuilt(automation.get(), lane));
        points->addEvent(new MParamEvent(6.0 * unit, 0.3f, false));
        project.root->deliverChanges();
        ASSERT_NO_FATAL_FAILURE(expectPlayedAsBuilt(automation.get(), lane));

        // A tempo change after the last edit leaves the lane owing a curve that only the end of
        // the drag gives it.
        ASSERT_TRUE(project.root->getTempoTrackEvent()->setTempoAt(0.0, 90.0f, MTempoEvent::kJump));
        project.root->deliverChanges();
        ASSERT_FALSE(playsTimesAsBuilt(automation.get(), lane));
        ASSERT_NO_FATAL_FAILURE(endDrag(project.root.get()));
        ASSERT_NO_FATAL_FAILURE(expectPlayedAsBuilt(automation.get(), lane));
        automation->addLane(lane, false);
    }
}

// A track whose storage is one slot while that is free: a track made after the one in the slot
// went takes its address, as an allocator may hand a freed track's address to the next track.
template <class Track>
class SlotTrack : public Track
{
public:
    using Track::Track;

    static void* operator new(size_t size)
    {
        if (taken_ || size > sizeof(slot_))
            return ::operator new(size);
        taken_ = true;
        return slot_;
    }
    static void operator delete(void* storage)
    {
        if (storage == slot_)
            taken_ = false;
        else
            ::operator delete(storage);
    }

protected:
    ~SlotTrack() override = default;

private:
    alignas(std::max_align_t) static inline unsigned char slot_[sizeof(Track)];
    static inline bool taken_ = false;
};

// A played lane counting ticks by a tempo track, or bars by a signature track, of its own: the
// list comes to count by a new track of another tempo or signature, made after the first went,
// perhaps at its address and with its generation. After the next edit the lane plays the curve
// of all its points by the new track.
TEST(MAutomationTrackEvent, APlayedLaneCountedByANewTrackPlaysTheCurveOfAllItsPointsAfterTheNextEdit)
{
    struct Case
    {
        const char* name;
        int32_t kind;
        std::function<TTimeDomain(MRoot*, bool)> domain;
    };
    const auto byTempo = [](MRoot* root, bool second) {
        IPtr<ITempoTrack> tempo = IPtr<ITempoTrack>::adopt(new SlotTrack<TSingleTempoTrack>(second ? 60.0f : 120.0f));
        return TTimeDomain(tempo.get(), root->getSignatureTrack(), kTimeTicks);
    };
    const auto bySignature = [](MRoot* root, bool second) {
        IPtr<ISignatureTrack> signature =
            IPtr<ISignatureTrack>::adopt(new SlotTrack<TSimpleSignatureTrack>(second ? 3 : 4, 4));
        return TTimeDomain(root->getTempoTrack(), signature.get(), kTimeBars);
    };
    const Case cases[] = {
        {"tempo, ticks", kTimeTicks, byTempo},
        {"signature, bars", kTimeBars, bySignature},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedChangeHub hub;
        test::SmallProject project;
        IPtr<MAutomationTrack> automation = newAutomation(project);
        MAutomationTrackEvent* lane = addPlayedLane(project, automation.get(), 7);
        MListNode* points = lane->getListNode();
        points->setDomain(c.domain(project.root.get(), false));
        ASSERT_EQ(points->getDomain().getKind(), c.kind);
        const double unit = c.kind == kTimeBars ? 1.0 : 480.0;
        project.root->setUpdater(true);
        for (int32_t k = 1; k <= 5; ++k)
            points->addEvent(new MParamEvent(k * unit, 0.1f * float(k), false));
        project.root->deliverChanges();
        ASSERT_NO_FATAL_FAILURE(expectPlayedAsBuilt(automation.get(), lane));

        // The first track goes with the list's hold on it, before the second is made.
        points->setDomain(TTimeDomain::secondsDomain());
        points->setDomain(c.domain(project.root.get(), true));
        ASSERT_NO_FATAL_FAILURE(setPointValue(points, 2, 0.9f));
        project.root->deliverChanges();
        ASSERT_NO_FATAL_FAILURE(expectPlayedAsBuilt(automation.get(), lane));
        automation->addLane(lane, false);
    }
}

// A copy of a played lane shares its points; when the copy takes the points as they are for a
// curve of its own and goes before the lane hears of the changes, the lane still plays the
// curve of all its points after the next change.
TEST(MAutomationTrackEvent, APlayedLaneFollowsEveryChangeAfterACopySharingItsPointsTookThem)
{
    struct Case
    {
        const char* name;
        std::function<void(MAutomationTrackEvent*)> take;
    };
    const Case cases[] = {
        {"its curve rebuilt", [](MAutomationTrackEvent* copy) { copy->updateCurves(); }},
        {"its tempo followed", [](MAutomationTrackEvent* copy) { MAutomationTrackEvent::followTempo({copy}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedChangeHub hub;
        test::SmallProject project;
        IPtr<MAutomationTrack> automation = newAutomation(project);
        MAutomationTrackEvent* lane = addLaneCountedInTicks(project, automation.get(), 7);
        MListNode* points = lane->getListNode();
        for (int32_t k = 3; k <= 6; ++k)
            points->addEvent(new MParamEvent(k * 960.0, 0.1f * float(k), false));
        project.root->setUpdater(true);
        project.root->deliverChanges();
        ASSERT_NO_FATAL_FAILURE(expectPlayedAsBuilt(automation.get(), lane));

        ASSERT_NO_FATAL_FAILURE(setPointValue(points, 1, 0.9f));
        {
            IPtr<MAutomationTrackEvent> copy =
                IPtr<MAutomationTrackEvent>::adopt(static_cast<MAutomationTrackEvent*>(lane->clone()));
            ASSERT_EQ(points->countOwners(), 2);
            c.take(copy.get());
        }
        ASSERT_EQ(points->countOwners(), 1);
        ASSERT_NO_FATAL_FAILURE(setPointValue(points, 4, 0.05f));
        project.root->deliverChanges();
        ASSERT_NO_FATAL_FAILURE(expectPlayedAsBuilt(automation.get(), lane));
        automation->addLane(lane, false);
    }
}

// A point changed through its face without an edit session announces nothing, so the played
// curve may keep the old value for a while; but the curve that the next change of another point
// brings plays the point as it is.
TEST(MAutomationTrackEvent, APointChangedWithoutASessionPlaysAsItIsAfterTheNextChange)
{
    struct Case
    {
        const char* name;
        std::function<void(MParamEvent*)> change;
    };
    const Case cases[] = {
        {"value", [](MParamEvent* point) { point->setValue(nullptr, 0.9f, nullptr); }},
        {"curve end", [](MParamEvent* point) { point->setCurveEnd(nullptr, true, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedChangeHub hub;
        test::SmallProject project;
        IPtr<MAutomationTrack> automation = newAutomation(project);
        MAutomationTrackEvent* lane = addPlayedLane(project, automation.get(), 7);
        MListNode* points = lane->getListNode();
        for (const auto& [start, value] : test::Points{{1.0, 0.2f}, {5.0, 0.6f}, {9.0, 0.4f}})
            points->addEvent(new MParamEvent(start, value, false));
        ASSERT_NO_FATAL_FAILURE(expectPlayedAsBuilt(automation.get(), lane));
        c.change(static_cast<MParamEvent*>(points->eventAt(0)));
        IPtr<MParamValueCommand> later = IPtr<MParamValueCommand>::adopt(
            new MParamValueCommand(static_cast<MParamEvent*>(points->eventAt(2)), points, 0.3f));
        ASSERT_TRUE(later->doAction());
        project.root->deliverChanges();
        expectPlayedAsBuilt(automation.get(), lane);
        automation->addLane(lane, false);
    }
}

TEST(MAutomationTrackEvent, ATrackOutsideAProjectKeepsItsEmptyCurve)
{
    IPtr<MAutomationTrackEvent> lane =
        IPtr<MAutomationTrackEvent>::adopt(new MAutomationTrackEvent(IPtr<MTrack>::adopt(new MTrack).get(), 3));
    lane->getListNode()->addEvent(new MParamEvent(1.0, 0.5f, false));
    lane->updateCurves();
    IPtr<PAutomationCurve> curve = IPtr<PAutomationCurve>::adopt(lane->getCurve());
    EXPECT_EQ(curve->countPoints(), 0);
    EXPECT_EQ(curve->getTag(), 3);
    IPtr<PAutomationCurve> made = IPtr<PAutomationCurve>::adopt(lane->createCurve());
    EXPECT_EQ(made->countPoints(), 1);
    IPtr<MAutomationTrackEvent> copy =
        IPtr<MAutomationTrackEvent>::adopt(static_cast<MAutomationTrackEvent*>(lane->clone()));
    IPtr<PAutomationCurve> shared = IPtr<PAutomationCurve>::adopt(copy->getCurve());
    EXPECT_EQ(shared.get(), curve.get());
    lane->setCurve(nullptr);
    IPtr<PAutomationCurve> still = IPtr<PAutomationCurve>::adopt(lane->getCurve());
    EXPECT_EQ(still.get(), curve.get());
}

} // namespace
} // namespace vorn
