// Random curves and random edits of their points, read at random times and over random ranges,
// checked after each step against a plain interpolation of the sorted points.
#include "automation/pautomationcurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <span>
#include <vector>

namespace vorn {
namespace {

// The value a plain query reads: the last point at or before the time (the first before all
// points), a line toward the next point from a linear one, none after a curve end.
std::optional<double> plainValue(const std::vector<AutomationPoint>& points, double time)
{
    if (points.empty())
        return std::nullopt;
    size_t at = 0;
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].time <= time)
            at = i;
    const AutomationPoint& p = points[at];
    const bool atStart = at == 0 && time <= p.time;
    if (atStart)
        return p.value;
    if (p.type == AutomationPoint::kCurveEnd)
        return std::nullopt;
    if (p.type == AutomationPoint::kStep || at + 1 == points.size())
        return p.value;
    const AutomationPoint& next = points[at + 1];
    return p.value + (next.value - p.value) * (time - p.time) / (next.time - p.time);
}

bool samePoint(const AutomationPoint& a, const AutomationPoint& b)
{
    return a.time == b.time && a.value == b.value && a.type == b.type && a.flags == b.flags;
}

// What the points of a range are: the value at its start unless a point lies there, the points
// from the start up to before its end, and the value at the end unless a point lies there; past
// the last point only the start's value.
std::vector<AutomationPoint> plainRange(const std::vector<AutomationPoint>& points, double from, double to)
{
    std::vector<AutomationPoint> range;
    auto boundary = [&](double time, int16_t type) {
        if (const std::optional<double> value = plainValue(points, time)) {
            AutomationPoint point;
            point.time = time;
            point.value = *value;
            point.type = type;
            range.push_back(point);
        }
    };
    size_t governing = 0;
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].time <= from)
            governing = i;
    const AutomationPoint& q = points[governing];
    if (q.time > from) {
        boundary(from, AutomationPoint::kStep);
    } else if (q.time < from) {
        boundary(from, q.type);
        if (governing + 1 == points.size())
            return range;
    }
    for (size_t i = 0; i < points.size(); ++i) {
        const bool lastAtFrom = points[i].time == from && (i + 1 == points.size() || points[i + 1].time > from);
        if ((points[i].time > from || lastAtFrom) && points[i].time < to)
            range.push_back(points[i]);
    }
    if (points.back().time < to) {
        if (points.back().type != AutomationPoint::kCurveEnd)
            boundary(to, AutomationPoint::kStep);
        return range;
    }
    const bool pointAtEnd = std::any_of(points.begin(), points.end(), [to](const AutomationPoint& p) { return p.time == to; });
    if (pointAtEnd)
        return range;
    size_t before = 0;
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].time < to)
            before = i;
    boundary(to, points[before].type);
    return range;
}

AutomationPoint randomPoint(std::mt19937& random, double time)
{
    AutomationPoint point;
    point.time = time;
    point.value = double(random() % 1001) / 1000.0;
    point.type = int16_t(random() % 3);
    point.flags = random() % 4 == 0 ? AutomationPoint::kInserted : 0;
    return point;
}

// A time on a quarter-second grid (points fall on one another and on the probes) or between.
double randomTime(std::mt19937& random)
{
    const double grid = double(1 + random() % 80) / 4.0;
    return random() % 2 ? grid : grid + double(random() % 997) / 4000.0;
}

TEST(AutomationCurveAtRandom, ValuesAndRangesFollowThePlainPointsThroughReplacedPoints)
{
    std::mt19937 random(4803);
    std::vector<AutomationPoint> plain;
    for (int i = 0; i < 8; ++i)
        plain.push_back(randomPoint(random, randomTime(random)));
    std::stable_sort(plain.begin(), plain.end(),
                     [](const AutomationPoint& a, const AutomationPoint& b) { return a.time < b.time; });
    IPtr<PAutomationCurve> curve = IPtr<PAutomationCurve>::adopt(new PAutomationCurve(3, plain));
    for (int step = 0; step < 1500; ++step) {
        SCOPED_TRACE(step);
        // Replace a run of points by new ones that keep the order.
        const int32_t index = int32_t(random() % (plain.size() + 1));
        const int32_t count = int32_t(random() % (plain.size() - size_t(index) + 1));
        const double low = index > 0 ? plain[size_t(index) - 1].time : 0.25;
        const double high = size_t(index + count) < plain.size() ? plain[size_t(index + count)].time : 20.5;
        std::vector<AutomationPoint> fresh;
        const int added = plain.size() - size_t(count) < 3 ? 1 + int(random() % 3) : int(random() % 4);
        for (int i = 0; i < added; ++i)
            fresh.push_back(randomPoint(random, random() % 3 == 0 ? low : low + (high - low) * double(random() % 1000) / 1000.0));
        std::stable_sort(fresh.begin(), fresh.end(),
                         [](const AutomationPoint& a, const AutomationPoint& b) { return a.time < b.time; });
        const std::span<const AutomationPoint> pieces[] = {fresh};
        ASSERT_TRUE(curve->replacePoints(index, count, pieces));
        plain.erase(plain.begin() + index, plain.begin() + index + count);
        plain.insert(plain.begin() + index, fresh.begin(), fresh.end());

        const std::vector<AutomationPoint>& held = curve->getPointList();
        ASSERT_EQ(held.size(), plain.size());
        for (size_t i = 0; i < plain.size(); ++i)
            ASSERT_TRUE(samePoint(held[i], plain[i])) << "point " << i;
        const bool curveEnds = std::any_of(plain.begin(), plain.end(),
                                           [](const AutomationPoint& p) { return p.type == AutomationPoint::kCurveEnd; });
        const bool inserted = std::any_of(plain.begin(), plain.end(),
                                          [](const AutomationPoint& p) { return (p.flags & AutomationPoint::kInserted) != 0; });
        EXPECT_EQ(curve->hasCurveEnds(), curveEnds);
        EXPECT_EQ(curve->hasInsertedPoints(), inserted);

        for (int probe = 0; probe < 8; ++probe) {
            const double time = probe == 0 ? 0.0 : randomTime(random);
            SCOPED_TRACE(time);
            const auto after = std::find_if(plain.begin(), plain.end(), [time](const AutomationPoint& p) { return p.time > time; });
            EXPECT_EQ(curve->firstAfter(time), int32_t(after - plain.begin()));
            const std::optional<double> expected = plainValue(plain, time);
            double value = -1.0;
            ASSERT_EQ(curve->lookupValue(time, value), expected ? PAutomationCurve::kFound : PAutomationCurve::kNoValue);
            if (expected) {
                EXPECT_NEAR(value, *expected, 1e-12);
            }
            // The display's read moves its cursor; without curve ends it reads what the query does.
            double shown = -1.0;
            const bool found = curve->getValue(time, PAutomationCurve::kDisplay, shown) == kResultOk;
            if (!curveEnds) {
                ASSERT_TRUE(found);
                EXPECT_NEAR(shown, *expected, 1e-12);
            } else if (expected && found) {
                EXPECT_NEAR(shown, *expected, 1e-12);
            }
        }
        // A curve of one point answers its value at both ends, whatever its type.
        for (int probe = 0; plain.size() > 1 && probe < 3; ++probe) {
            double from = randomTime(random) - 0.5;
            double to = randomTime(random);
            if (from > to)
                std::swap(from, to);
            from = std::max(from, 0.0);
            SCOPED_TRACE(testing::Message() << from << " to " << to);
            const std::vector<AutomationPoint> expected = plainRange(plain, from, to);
            AutomationPoint got[64];
            int32_t count = 64;
            const tresult result = curve->getPoints(from, to, 0.0, got, count);
            ASSERT_EQ(result, expected.empty() ? kResultFalse : kResultOk);
            ASSERT_EQ(size_t(count), expected.size());
            for (size_t i = 0; i < expected.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(got[i].time, expected[i].time);
                EXPECT_NEAR(got[i].value, expected[i].value, 1e-12);
                EXPECT_EQ(got[i].type, expected[i].type);
            }
        }
    }
}

} // namespace
} // namespace vorn
