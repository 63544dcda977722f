// Tests of the automation curve: values in each reading mode around steps, lines and curve
// ends, the sending reads, the points of a range and the sampling into parameter events.
#include "automation/pautomationcurve.h"

#include "engine/pevent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iomanip>
#include <span>
#include <vector>

namespace vorn {
namespace {

// The type describes the stretch that begins at the point, not the one that leads to it. Callers
// that need flags set them on the returned point.
AutomationPoint pointAt(double time, double value, int16_t type = AutomationPoint::kLinear)
{
    AutomationPoint point;
    point.time = time;
    point.value = value;
    point.type = type;
    return point;
}

// The tag 7 is what drained() and the interface test expect to get back. All callers list their
// points in ascending time.
IPtr<PAutomationCurve> curveOf(std::vector<AutomationPoint> points)
{
    return IPtr<PAutomationCurve>::adopt(new PAutomationCurve(7, std::move(points)));
}

// A line from 0.2 at 1 s to 0.6 at 2 s, a step at 3 s holding 0.8, a curve end at 4 s with 0.5
// and a last point at 6 s with 0.9.
IPtr<PAutomationCurve> sampleCurve()
{
    // The point at 1 s is linear, so 1.5 s reads halfway between 0.2 and 0.6, which is 0.4. The
    // point at 2 s is a step, so its 0.6 holds until 3 s. From 4 s up to 6 s the curve has ended,
    // and the answer there depends on the reading mode.
    return curveOf({pointAt(1.0, 0.2), pointAt(2.0, 0.6, AutomationPoint::kStep),
                    pointAt(3.0, 0.8, AutomationPoint::kStep), pointAt(4.0, 0.5, AutomationPoint::kCurveEnd),
                    pointAt(6.0, 0.9)});
}

TEST(PAutomationCurve, ValuesHoldBeforeTheFirstAndAfterTheLastPointAndFollowLinesAndSteps)
{
    struct Case
    {
        double at;
        double value;
    };
    // The times leave out the stretch from 4 s to just before 6 s, where the modes differ, so one
    // table serves them all. At 1.75 s the line gives 0.2 + 0.75 * 0.4 = 0.5.
    const Case cases[] = {{0.0, 0.2}, {1.0, 0.2}, {1.5, 0.4}, {1.75, 0.5}, {2.0, 0.6},
                          {2.5, 0.6}, {3.0, 0.8}, {3.9, 0.8}, {6.0, 0.9}, {60.0, 0.9}};
    // Stepping from the first mode to the last relies on their numbers being consecutive. Each
    // mode gets a new curve because reads leave state behind.
    for (int32_t mode = PAutomationCurve::kQuery; mode <= PAutomationCurve::kSendAcrossEnds; ++mode) {
        IPtr<PAutomationCurve> curve = sampleCurve();
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " at " << c.at);
            double value = -1.0;
            // Neighbouring cases share values, such as 0.2 at both 0 s and 1 s. Without the reset,
            // kSendChanges would answer kResultFalse for the second of them.
            curve->resetSentValue();
            EXPECT_EQ(curve->getValue(c.at, mode, value), kResultOk);
            EXPECT_NEAR(value, c.value, 1e-12);
        }
    }
}

TEST(PAutomationCurve, ALineGivesItsPointsOwnValueAtItsTimeAndStaysBetweenItsEndsValues)
{
    // Ramps at times where a line taken through the origin loses the last digits: read at the
    // ramp's first point and just before its end.
    struct Case
    {
        double from;
        double to;
        double fromValue;
        double toValue;
        double at;
    };
    const Case cases[] = {
        {13.63921487288977, 17.646005037102405, 1.0, 0.0, 13.63921487288977},
        {539.4462023882468, 543.6856586034631, 1.0, 0.0, 539.4462023882468},
        {39.48333351801114, 47.84597625675214, 1.0, 0.2, 39.48333351801114},
        {5.701731321889336, 15.056645684478216, 0.9, 0.0, 15.056645684478214},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::setprecision(17) << "ramp from " << c.from << " read at " << c.at);
        // Points before and after the ramp place it inside the curve, so the reads have to use the
        // line and not the value held before the first or after the last point.
        IPtr<PAutomationCurve> curve = curveOf({pointAt(1.0, 0.5), pointAt(c.from, c.fromValue),
                                                pointAt(c.to, c.toValue), pointAt(c.to + 1.0, 0.5)});
        for (int32_t mode = PAutomationCurve::kQuery; mode <= PAutomationCurve::kSendAcrossEnds; ++mode) {
            double value = -1.0;
            curve->resetSentValue();
            ASSERT_EQ(curve->getValue(c.at, mode, value), kResultOk);
            // The read at the ramp's own first point is compared exactly, with no tolerance: the
            // line must give back the stored value to the last digit.
            if (c.at == c.from) {
                EXPECT_EQ(value, c.fromValue);
            }
            // The ramps fall, so the larger value comes first and min and max are needed. In the
            // last case the read lies just before the end at 0.0, where the smallest rounding
            // error below zero would already fail.
            EXPECT_GE(value, std::min(c.fromValue, c.toValue));
            EXPECT_LE(value, std::max(c.fromValue, c.toValue));
        }
    }
}

TEST(PAutomationCurve, AmongPointsAtOneTimeTheLastGovernsAndBackwardReadsFindItToo)
{
    IPtr<PAutomationCurve> curve =
        curveOf({pointAt(0.0, 0.0), pointAt(1.0, 0.3), pointAt(1.0, 0.7), pointAt(2.0, 0.7)});
    double value = 0.0;
    // The reads run forwards and backwards on one curve, so a position remembered from an earlier
    // read must not lead to the wrong one of the two points at 1 s.
    for (double at : {1.0, 1.5, 1.0, 0.5, 1.0}) {
        SCOPED_TRACE(at);
        ASSERT_EQ(curve->getValue(at, PAutomationCurve::kDisplay, value), kResultOk);
        // The point with 0.3 shapes just the line that leads up to 1 s: 0.5 s gives 0.15. From 1 s
        // on, the later point with 0.7 takes over, and the line to 2 s stays flat.
        EXPECT_NEAR(value, at < 1.0 ? at * 0.3 : 0.7, 1e-12);
    }
}

TEST(PAutomationCurve, ACurveEndGivesItsValueOnlyWhereTheModeAllows)
{
    double value = 0.0;
    IPtr<PAutomationCurve> query = sampleCurve();
    EXPECT_EQ(query->getValue(5.0, PAutomationCurve::kQuery, value), kResultFalse);
    EXPECT_EQ(value, 0.0);
    // A plain query finds no value even exactly at the curve end's own time.
    EXPECT_EQ(query->getValue(4.0, PAutomationCurve::kQuery, value), kResultFalse);
    for (int32_t mode : {PAutomationCurve::kDisplay, PAutomationCurve::kSendChanges, PAutomationCurve::kSendAll}) {
        SCOPED_TRACE(mode);
        IPtr<PAutomationCurve> curve = sampleCurve();
        // The read at 3.5 s puts the curve before its end. The next one at 4.5 s crosses the end
        // and gets its 0.5 a single time; the one at 5 s, still in the gap, gets nothing. After
        // the point at 6 s values are back.
        ASSERT_EQ(curve->getValue(3.5, mode, value), kResultOk);
        EXPECT_EQ(curve->getValue(4.5, mode, value), kResultOk);
        EXPECT_EQ(value, 0.5);
        EXPECT_EQ(curve->getValue(5.0, mode, value), kResultFalse);
        EXPECT_EQ(curve->getValue(6.5, mode, value), kResultOk);
        EXPECT_EQ(value, 0.9);
    }
    IPtr<PAutomationCurve> across = sampleCurve();
    // In this mode the end's value holds through the whole gap, for repeated reads and for a step
    // back to 4 s as well.
    for (double at : {4.5, 5.0, 4.0}) {
        EXPECT_EQ(across->getValue(at, PAutomationCurve::kSendAcrossEnds, value), kResultOk) << at;
        EXPECT_EQ(value, 0.5);
    }
    // A curve end as the first point still lends its value to the time before it, even for a plain
    // query. The gap starts at the point itself.
    IPtr<PAutomationCurve> first = curveOf({pointAt(1.0, 0.4, AutomationPoint::kCurveEnd), pointAt(2.0, 0.6)});
    EXPECT_EQ(first->getValue(0.5, PAutomationCurve::kQuery, value), kResultOk);
    EXPECT_EQ(value, 0.4);
    EXPECT_EQ(first->getValue(1.5, PAutomationCurve::kQuery, value), kResultFalse);
}

TEST(PAutomationCurve, SendingChangesAnswersAnUnchangedValueOnlyAfterAReset)
{
    IPtr<PAutomationCurve> curve = sampleCurve();
    double value = 0.0;
    EXPECT_EQ(curve->getValue(2.5, PAutomationCurve::kSendChanges, value), kResultOk);
    // At 2.7 s the value is still the 0.6 that was just sent, so there is no change to report.
    // kSendAll answers regardless, and after a reset kSendChanges does so too.
    EXPECT_EQ(curve->getValue(2.7, PAutomationCurve::kSendChanges, value), kResultFalse);
    EXPECT_EQ(curve->getValue(2.7, PAutomationCurve::kSendAll, value), kResultOk);
    curve->resetSentValue();
    EXPECT_EQ(curve->getValue(2.8, PAutomationCurve::kSendChanges, value), kResultOk);
    EXPECT_EQ(value, 0.6);
    // Crossing onto the curve end sends its value once; a read without a value forgets what was
    // sent.
    EXPECT_EQ(curve->getValue(5.0, PAutomationCurve::kSendChanges, value), kResultOk);
    EXPECT_EQ(value, 0.5);
    EXPECT_EQ(curve->getValue(5.0, PAutomationCurve::kSendChanges, value), kResultFalse);
    EXPECT_EQ(curve->getValue(6.5, PAutomationCurve::kSendChanges, value), kResultOk);
    EXPECT_EQ(curve->getValue(6.5, PAutomationCurve::kSendChanges, value), kResultFalse);
    // Going back from 6.5 s into the gap is no crossing onto the curve end, so there is no value.
    // That read also clears what was sent, which is why the unchanged 0.9 at 6.5 s is sent again
    // on the next line.
    EXPECT_EQ(curve->getValue(5.0, PAutomationCurve::kSendChanges, value), kResultFalse);
    EXPECT_EQ(curve->getValue(6.5, PAutomationCurve::kSendChanges, value), kResultOk);
    // The last value sent was 0.9 and 2.8 s would give 0.6, a change. The refusal therefore comes
    // from the mode number 5, not from an unchanged value.
    EXPECT_EQ(curve->getValue(2.8, 5, value), kResultFalse);
}

TEST(PAutomationCurve, AnEmptyCurveHasNoValueNoPointsAndNoEvents)
{
    IPtr<PAutomationCurve> curve = curveOf({});
    // Starting at 1.0 shows that a read without a result sets the value to 0 and does not leave
    // the old one in place.
    double value = 1.0;
    EXPECT_EQ(curve->getValue(1.0, PAutomationCurve::kSendAcrossEnds, value), kResultFalse);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(curve->lookupValue(1.0, value), PAutomationCurve::kNoPoints);
    int32_t count = 4;
    EXPECT_EQ(curve->getPoints(0.0, 1.0, 0.0, nullptr, count), kResultFalse);
    IPtr<PEventQueue> queue = IPtr<PEventQueue>::adopt(new PEventQueue);
    EXPECT_EQ(curve->addParameterEvents(0.0, 1.0, true, 0.05, 0.0, nullptr, queue.get()), kResultFalse);
    IPtr<PAutomationCurve> filled = sampleCurve();
    EXPECT_EQ(filled->lookupValue(1.5, value), PAutomationCurve::kFound);
    // Looking up a value tells a gap after a curve end, kNoValue, apart from a curve without
    // points, kNoPoints, where getValue answers kResultFalse for both.
    EXPECT_EQ(filled->lookupValue(5.0, value), PAutomationCurve::kNoValue);
    EXPECT_TRUE(filled->hasCurveEnds());
    EXPECT_FALSE(filled->hasInsertedPoints());
}

std::vector<std::pair<double, double>> timesAndValues(const AutomationPoint* points, int32_t count)
{
    std::vector<std::pair<double, double>> out;
    for (int32_t i = 0; i < count; ++i)
        out.emplace_back(points[i].time, points[i].value);
    return out;
}

TEST(PAutomationCurve, ARangeGivesItsPointsBetweenBoundaryPointsWithTheValuesThere)
{
    using Pairs = std::vector<std::pair<double, double>>;
    struct Case
    {
        double from;
        double to;
        Pairs expected;
    };
    // The ends of a range become points of their own: 1.5 to 3.5 s starts with 0.4 and closes with
    // the held 0.8. An end that falls on a point, such as 2 s, is not doubled. At 5 s the curve
    // has no value, so no boundary point is made there. With -1 as the end, the range from 2 s
    // runs through the last point and gets no closing one.
    const Case cases[] = {
        {1.5, 3.5, {{1.5, 0.4}, {2.0, 0.6}, {3.0, 0.8}, {3.5, 0.8}}},
        {0.5, 2.5, {{0.5, 0.2}, {1.0, 0.2}, {2.0, 0.6}, {2.5, 0.6}}},
        {5.0, 8.0, {{6.0, 0.9}, {8.0, 0.9}}},
        {2.0, -1.0, {{2.0, 0.6}, {3.0, 0.8}, {4.0, 0.5}, {6.0, 0.9}}},
        {-1.0, -1.0, {{-1.0, 0.2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        IPtr<PAutomationCurve> curve = sampleCurve();
        AutomationPoint points[16];
        // The count goes in as the room in the array and comes out as the number of points
        // written.
        int32_t count = 16;
        ASSERT_EQ(curve->getPoints(c.from, c.to, 0.0, points, count), kResultOk);
        const Pairs got = timesAndValues(points, count);
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_DOUBLE_EQ(got[i].first, c.expected[i].first) << i;
            EXPECT_NEAR(got[i].second, c.expected[i].second, 1e-12) << i;
        }
        // Without an array the call just counts, whatever number is passed in, and must arrive at
        // the same total. A new curve keeps the first call from influencing the second.
        IPtr<PAutomationCurve> counting = sampleCurve();
        int32_t counted = 0;
        ASSERT_EQ(counting->getPoints(c.from, c.to, 0.0, nullptr, counted), kResultOk);
        EXPECT_EQ(counted, count);
    }
}

TEST(PAutomationCurve, ATooSmallArrayIsRefusedAndKeepsWhatFitted)
{
    IPtr<PAutomationCurve> curve = sampleCurve();
    AutomationPoint points[3];
    int32_t count = 1;
    EXPECT_EQ(curve->getPoints(1.5, 6.5, 0.0, points, count), tresult(0x8007000E));
    EXPECT_EQ(count, 0);
    count = 3;
    // The range needs six points: 1.5, 2, 3, 4, 6 and 6.5 s. With room for three the call fails,
    // yet the first three stay in the array and are counted.
    EXPECT_EQ(curve->getPoints(1.5, 6.5, 0.0, points, count), tresult(0x8007000E));
    EXPECT_EQ(count, 3);
    EXPECT_DOUBLE_EQ(points[2].time, 3.0);
}

std::vector<std::pair<double, double>> drained(PEventQueue& queue)
{
    std::vector<std::pair<double, double>> out;
    // Each event taken from the queue brings a reference that has to be released here. The cast
    // relies on the queue holding nothing but parameter events. The queue is empty afterwards, so
    // a test can sample into it again.
    while (PEvent* e = queue.removeFirst()) {
        auto* change = static_cast<PParamEvent*>(e);
        EXPECT_EQ(change->getTag(), 7);
        out.emplace_back(change->getTime(), change->getValue());
        e->release();
    }
    return out;
}

TEST(PAutomationCurve, SamplingAFlatCurveQueuesOneEventAndThenNothing)
{
    IPtr<PAutomationCurve> curve = curveOf({pointAt(0.0, 0.5, AutomationPoint::kStep), pointAt(1.0, 0.5)});
    IPtr<PEventQueue> queue = IPtr<PEventQueue>::adopt(new PEventQueue);
    // The reset makes the first sample at 2 s go out; the later ones in the slice equal it and are
    // skipped.
    ASSERT_EQ(curve->addParameterEvents(2.0, 2.5, true, 0.05, 1.0 / 128, nullptr, queue.get()), kResultOk);
    EXPECT_EQ(drained(*queue), (std::vector<std::pair<double, double>>{{2.0, 0.5}}));
    // Without a reset the value sent in the previous slice still counts, so a flat curve adds
    // nothing. The call succeeds all the same: an empty queue is not an error.
    ASSERT_EQ(curve->addParameterEvents(2.5, 3.0, false, 0.05, 1.0 / 128, nullptr, queue.get()), kResultOk);
    EXPECT_TRUE(drained(*queue).empty());
    // A grid step of 0 could not move the sampling forward, and without a queue there is nowhere
    // to put the events. Both are refused as bad arguments.
    EXPECT_EQ(curve->addParameterEvents(2.5, 3.0, false, 0.0, 0.0, nullptr, queue.get()), tresult(0x80070057));
    EXPECT_EQ(curve->addParameterEvents(2.5, 3.0, false, 0.05, 0.0, nullptr, nullptr), tresult(0x80070057));
}

TEST(PAutomationCurve, SamplingKeepsTheGridOfTheResetAndSkipsSmallChanges)
{
    // A line from 0 at 0 s to 1 at 1 s.
    IPtr<PAutomationCurve> curve = curveOf({pointAt(0.0, 0.0), pointAt(1.0, 1.0)});
    IPtr<PEventQueue> queue = IPtr<PEventQueue>::adopt(new PEventQueue);
    // The grid starts at the 0 s of the reset, which gives 0, 0.1, 0.2 and 0.3; the next time,
    // 0.4, lies outside the slice.
    ASSERT_EQ(curve->addParameterEvents(0.0, 0.35, true, 0.1, 0.0, nullptr, queue.get()), kResultOk);
    std::vector<std::pair<double, double>> got = drained(*queue);
    ASSERT_EQ(got.size(), 4u);
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, 0.1 * double(i), 1e-12);
        EXPECT_NEAR(got[i].second, 0.1 * double(i), 1e-12);
    }
    // A slice that starts between grid times samples first at the next one.
    ASSERT_EQ(curve->addParameterEvents(0.35, 0.65, false, 0.1, 0.15, nullptr, queue.get()), kResultOk);
    got = drained(*queue);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NEAR(got[0].first, 0.4, 1e-12);
    EXPECT_NEAR(got[1].first, 0.6, 1e-12);
    EXPECT_NEAR(got[1].second, 0.6, 1e-12);
}

// Replacing a range of the points by the points of pieces, one after another, gives the points
// of a curve made of the result, with its curve ends and inserted points, and a sending read
// sends again as from a new curve; a range outside the points changes nothing.
TEST(PAutomationCurve, ReplacedPointsMakeTheCurveOfTheResult)
{
    AutomationPoint inserted = pointAt(2.5, 0.7);
    inserted.flags = AutomationPoint::kInserted;
    const std::vector<AutomationPoint> two = {pointAt(2.2, 0.1, AutomationPoint::kCurveEnd), inserted};
    struct Case
    {
        const char* name;
        int32_t index;
        int32_t count;
        std::vector<std::vector<AutomationPoint>> pieces;
        bool replaced;
        std::vector<double> times;
        bool curveEnds;
        bool insertedPoints;
    };
    // Index and count name the points to take out. Index 2 with count 2 removes those at 3 s and 4
    // s, and with them the sole curve end, so that flag must drop. Index 5 with count 0 is one
    // past the last of five points and appends. Index 4 with count 2 would reach a sixth point and
    // is refused.
    const Case cases[] = {
        {"more than were there", 1, 1, {two}, true, {1.0, 2.2, 2.5, 3.0, 4.0, 6.0}, true, true},
        {"more, from pieces", 1, 1, {{pointAt(1.5, 0.4)}, {}, two, {pointAt(2.8, 0.2)}}, true,
         {1.0, 1.5, 2.2, 2.5, 2.8, 3.0, 4.0, 6.0}, true, true},
        {"fewer, the curve end among them", 2, 2, {{pointAt(3.5, 0.3)}}, true, {1.0, 2.0, 3.5, 6.0}, false, false},
        {"fewer, from pieces", 1, 3, {{pointAt(2.5, 0.3)}, {pointAt(3.5, 0.3)}}, true, {1.0, 2.5, 3.5, 6.0}, false,
         false},
        {"as many, from pieces", 1, 2, {{pointAt(2.4, 0.3)}, {inserted}}, true, {1.0, 2.4, 2.5, 4.0, 6.0}, true, true},
        {"nothing, at the end", 5, 0, {{pointAt(7.0, 0.3)}}, true, {1.0, 2.0, 3.0, 4.0, 6.0, 7.0}, true, false},
        {"none, at the start", 0, 2, {}, true, {3.0, 4.0, 6.0}, true, false},
        {"past the end", 4, 2, {two}, false, {1.0, 2.0, 3.0, 4.0, 6.0}, true, false},
        {"before the start", -1, 1, {}, false, {1.0, 2.0, 3.0, 4.0, 6.0}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IPtr<PAutomationCurve> curve = sampleCurve();
        double value = 0.0;
        // The first read sends 0.9 and the second confirms that it is remembered. That prepares
        // the last check of the loop, where a replacement must have cleared the memory and a
        // refused one must have kept it.
        ASSERT_EQ(curve->getValue(6.5, PAutomationCurve::kSendChanges, value), kResultOk);
        ASSERT_EQ(curve->getValue(6.5, PAutomationCurve::kSendChanges, value), kResultFalse);
        // The spans merely view the vectors of the case, which live longer than the call. An empty
        // piece becomes an empty span and adds no points.
        const std::vector<std::span<const AutomationPoint>> pieces(c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(curve->replacePoints(c.index, c.count, pieces), c.replaced);
        std::vector<double> times;
        for (const AutomationPoint& point : curve->getPointList())
            times.push_back(point.time);
        EXPECT_EQ(times, c.times);
        EXPECT_EQ(curve->hasCurveEnds(), c.curveEnds);
        EXPECT_EQ(curve->hasInsertedPoints(), c.insertedPoints);
        // In most cases the value at 6.5 s is still 0.9 after the replacement, so an answer of
        // kResultOk proves that the sent value was forgotten.
        EXPECT_EQ(curve->getValue(6.5, PAutomationCurve::kSendChanges, value), c.replaced ? kResultOk : kResultFalse);
    }
}

// The first point after a time, among several at one time past all of them.
TEST(PAutomationCurve, FirstAfterPassesThePointsAtTheTime)
{
    IPtr<PAutomationCurve> curve = curveOf({pointAt(1.0, 0.1), pointAt(2.0, 0.2), pointAt(2.0, 0.3), pointAt(3.0, 0.4)});
    EXPECT_EQ(curve->firstAfter(0.5), 0);
    EXPECT_EQ(curve->firstAfter(1.0), 1);
    // Two points lie at 2 s, at index 1 and 2, so the first one after them is index 3. At the time
    // of the last point the result is 4, the number of points, and must not be used as an index.
    EXPECT_EQ(curve->firstAfter(2.0), 3);
    EXPECT_EQ(curve->firstAfter(3.0), 4);
}

TEST(PAutomationCurve, TheCurveAnswersItsInterface)
{
    IPtr<PAutomationCurve> curve = sampleCurve();
    void* face = nullptr;
    ASSERT_EQ(curve->queryInterface(IAutomationCurve::iid().data(), &face), kResultOk);
    // The cast from void* has to name exactly the interface that was asked for. The reference that
    // came with it is released at the end of the test.
    auto* automation = static_cast<IAutomationCurve*>(face);
    EXPECT_EQ(automation->getTag(), 7);
    double value = 0.0;
    EXPECT_EQ(automation->getValue(1.5, PAutomationCurve::kQuery, value), kResultOk);
    EXPECT_NEAR(value, 0.4, 1e-12);
    automation->release();
}

} // namespace
} // namespace vorn
