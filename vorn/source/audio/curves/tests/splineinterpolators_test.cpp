// Tests of the sinc interpolator and the natural, framed and constrained cubic splines.
#include "audio/curves/splineinterpolators.h"
#include "audio/curves/tests/curveprobe.h"

#include "base/classfactory.h"
#include "collect/tests/streamprobe.h"
#include "collect/fmemorystream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorn {
namespace {

// Each test builds a curve from a handful of points and compares single values with numbers worked
// out by hand, with a closed form or with a second curve. The points go in first and update()
// follows, because the coefficients are worked out there and valueAt() only reads them. The cases
// run from the sinc function and its windowed sum to the natural, framed and constrained splines.
// The last test runs all four classes through cloning and rereading.
template <class T>
void curveThrough(T& curve, PointList list)
{
    addPoints(curve, list);
    curve.update();
}

TEST(Sinc, IsOneAtZeroAndZeroAtTheIntegers)
{
    EXPECT_EQ(sinc(0.0), 1.0);
    // sin(k * pi) is not exactly 0 in floating point, since pi itself is rounded, so these need a
    // tolerance while sinc(0) is compared exactly.
    for (int k : {-3, -1, 1, 2, 7})
        EXPECT_NEAR(sinc(k), 0.0, 1e-15) << k;
    // sin(pi / 2) / (pi / 2) is 1 / (pi / 2), that is 2 / pi.
    EXPECT_NEAR(sinc(0.5), 2.0 / 3.141592653589793, 1e-15);
}

TEST(MSincInterpolator, AnswersThePointsOnAUniformGridAndSumsAtMostTwelve)
{
    MSincInterpolator curve;
    // Without points the value is 0; with a single point its height holds at every distance, here
    // at 4 for a point at 0.
    EXPECT_EQ(curve.valueAt(1.0), 0.0);
    curve.addPoint(MPoint(0, 0.25));
    EXPECT_EQ(curve.valueAt(4.0), 0.25);
    curve.removeAllPoints();
    PointList list;
    for (int i = 0; i <= 10; ++i)
        list.emplace_back(i, std::sin(i * 0.7) + 2.0);
    // At a grid point the other points lie whole steps away, where sinc is 0, so only the point's
    // own height is left in the sum.
    curveThrough(curve, list);
    for (auto [x, y] : list)
        EXPECT_NEAR(curve.valueAt(x), y, 1e-12) << x;

    // Only points within the half width enter the sum: a far point changes nothing.
    MSincInterpolator wide;
    PointList longList;
    for (int i = 0; i <= 30; ++i)
        longList.emplace_back(i, 1.0);
    curveThrough(wide, longList);
    // Seen from 3.5, the point at 20 is 16.5 steps away and outside the window, while the one at 9
    // is 5.5 steps away and inside. At 5.5 sinc is about -0.058, so raising that point to 1000
    // must show.
    const double before = wide.valueAt(3.5);
    wide.setPointValue(MPoint(20, 1000.0));
    EXPECT_EQ(wide.valueAt(3.5), before);
    wide.setPointValue(MPoint(9, 1000.0));
    EXPECT_NE(wide.valueAt(3.5), before);
}

// Any half width a caller sets bounds the sum without overflowing: the widest takes every
// point, a negative one none.
TEST(MSincInterpolator, HalfWidthsAtTheEndsOfTheRangeTakeEveryPointOrNone)
{
    PointList list;
    for (int i = 0; i <= 6; ++i)
        list.emplace_back(i, 1.0 + i);
    const double x = 2.5;
    // The reference is the plain sum over all seven points, with no window at all.
    double everyPoint = 0.0;
    for (auto [px, py] : list)
        everyPoint += sinc(x - px) * py;
    const struct
    {
        int32_t halfWidth;
        double expected;
    } cases[] = {
        {std::numeric_limits<int32_t>::max(), everyPoint},
        {6, everyPoint},
        {-1, 0.0},
        {std::numeric_limits<int32_t>::min(), 0.0},
    };
    for (const auto& c : cases) {
        MSincInterpolator curve;
        curveThrough(curve, list);
        // The width is set after the update and no other update follows, so it has to take effect
        // at the next read.
        curve.setHalfWidth(c.halfWidth);
        EXPECT_NEAR(curve.valueAt(x), c.expected, 1e-12) << c.halfWidth;
    }
}

TEST(MSpline, ThreePointsUseTheClosedForm)
{
    MSpline spline;
    // The natural spline through these points is 1.5t - 0.5t^3 on the first segment, and the
    // second mirrors it. At 0.5 that gives 0.75 - 0.0625 = 0.6875.
    curveThrough(spline, {{0, 0}, {1, 1}, {2, 0}});
    EXPECT_EQ(spline.getSegmentCount(), 2);
    EXPECT_NEAR(spline.valueAt(0.5), 0.6875, 1e-15);
    EXPECT_NEAR(spline.valueAt(1.0), 1.0, 1e-15);
    EXPECT_NEAR(spline.valueAt(1.5), 0.6875, 1e-15);
    EXPECT_NEAR(spline.valueAt(2.0), 0.0, 1e-15);
}

TEST(MSpline, NaturalSplineOfALineIsThatLineEverywhere)
{
    MSpline spline;
    // All four points lie on 1 + 2x with uneven spacing, so the curvature is 0 throughout. The
    // samples at -2 and 7 check that the line goes on beyond both end points.
    curveThrough(spline, {{0, 1}, {1, 3}, {2.5, 6}, {4, 9}});
    for (double x : {-2.0, 0.0, 0.7, 1.8, 3.3, 4.0, 7.0})
        EXPECT_NEAR(spline.valueAt(x), 1.0 + 2.0 * x, 1e-12) << x;
}

TEST(MSpline, NaturalSplineInterpolatesWithZeroEndCurvatureAndMatchesTheClosedForm)
{
    MSpline spline;
    const PointList list = {{0, 0}, {1, 2}, {2, -1}, {3, 0.5}, {5, 1}, {6, 0}};
    curveThrough(spline, list);
    for (auto [x, y] : list)
        EXPECT_NEAR(spline.valueAt(x), y, 1e-12) << x;
    // Smooth joints: the value is continuous and the slope from both sides agrees.
    for (double x : {1.0, 2.0, 3.0, 5.0}) {
        // One-sided differences over this step differ by roughly the step times the curvature, far
        // below the 1e-4 allowed, while a kink at the joint would exceed it.
        const double e = 1e-6;
        const double left = (spline.valueAt(x) - spline.valueAt(x - e)) / e;
        const double right = (spline.valueAt(x + e) - spline.valueAt(x)) / e;
        EXPECT_NEAR(left, right, 1e-4) << x;
    }
    // Second derivative 0 at the ends.
    const double e = 1e-4;
    // The difference is centred on 0.0001 and not on 0, so it reads the small curvature already
    // built up there; the tolerance of 0.01 leaves room for that.
    EXPECT_NEAR((spline.valueAt(0 + 2 * e) - 2 * spline.valueAt(0 + e) + spline.valueAt(0)) / (e * e), 0.0, 1e-2);
}

TEST(MSpline, FewPointsGiveTheLineOrTheIdentity)
{
    MSpline spline;
    curveThrough(spline, {{0, 1}, {2, 5}});
    EXPECT_NEAR(spline.valueAt(3), 7.0, 1e-15);
    EXPECT_NEAR(spline.valueAt(-1), -1.0, 1e-15);
    MSpline single;
    curveThrough(single, {{4, 4}});
    // One point defines no segment, so x itself comes back, and not the point's height of 4.
    EXPECT_EQ(single.valueAt(0.25), 0.25);
    // A point added after the last update reads no coefficient that is not there.
    MSpline stale;
    curveThrough(stale, {{0, 0}, {1, 1}, {2, 0}});
    // The new point opens a third segment from 2 to 3, but the coefficients still cover two. Until
    // the next update a read in that segment answers x.
    stale.addPoint(MPoint(3, 5));
    EXPECT_EQ(stale.valueAt(2.5), 2.5);
    stale.update();
    EXPECT_NEAR(stale.valueAt(3), 5.0, 1e-12);
}

TEST(MFramedSpline, ClampsOvershootToTheYRange)
{
    MFramedSpline spline;
    curveThrough(spline, {{0, 0}, {0.4, 1}, {0.6, 1}, {1, 0}});
    MSpline plain;
    curveThrough(plain, {{0, 0}, {0.4, 1}, {0.6, 1}, {1, 0}});
    // Makes sure the unclamped spline does overshoot here, to about 1.054; otherwise the clamp
    // check below would prove nothing.
    ASSERT_GT(plain.valueAt(0.5), 1.0);
    EXPECT_EQ(spline.valueAt(0.5), 1.0);
    // Where the plain spline stays inside the range, framing must leave the value as it is.
    EXPECT_NEAR(spline.valueAt(0.2), plain.valueAt(0.2), 1e-15);
}

TEST(MConstrainedSpline, StaysFlatOnAFlatSegmentAndClampsOutsideTheRange)
{
    MConstrainedSpline spline;
    spline.setRanges(0, 3, 0, 2);
    curveThrough(spline, {{0, 0}, {1, 1}, {2, 1}, {3, 2}});
    // The points at 1 and 2 share the height 1, so any bulge between them would show at the inner
    // samples.
    for (double x : {1.0, 1.25, 1.5, 1.75, 2.0})
        EXPECT_NEAR(spline.valueAt(x), 1.0, 1e-12) << x;
    // Beyond the last point the end height 2 holds, and before the first one the height 0, with no
    // extrapolation.
    EXPECT_EQ(spline.valueAt(4), 2.0);
    EXPECT_EQ(spline.valueAt(-1), 0.0);
    EXPECT_NEAR(spline.valueAt(0.0), 0.0, 1e-12);
    EXPECT_NEAR(spline.valueAt(3.0), 2.0, 1e-12);
    // No overshoot between monotone points.
    for (double x = 0.0; x <= 3.0; x += 0.01) {
        EXPECT_GE(spline.valueAt(x), -1e-12);
        EXPECT_LE(spline.valueAt(x), 2.0 + 1e-12);
    }
}

TEST(Splines, CopiesCarryTheCoefficientsAndReadingRebuildsThem)
{
    for (const char* name : {"MSpline", "MFramedSpline", "MConstrainedSpline", "MSincInterpolator"}) {
        MInterpolator* curve = nullptr;
        auto made = makeCurve(name, curve);
        ASSERT_NE(curve, nullptr) << name;
        curve->setRanges(0, 4, 0, 3);
        addPoints(*curve, {{0, 0}, {1, 2}, {2, 1.5}, {3, 3}, {4, 2}});
        curve->update();
        // The copy gets no update of its own, so equal values between the points mean that the
        // coefficients came along with the clone.
        auto copy = adopt(static_cast<MInterpolator*>(curve->clone()));
        MInterpolator* readCurve = nullptr;
        auto read = rereadByClassName(*curve, name, readCurve);
        ASSERT_NE(readCurve, nullptr) << name;
        // Steps of 0.3 fall mostly between the points, where the value depends on the coefficients
        // and not just on a stored height.
        for (double x = 0.0; x <= 4.0; x += 0.3) {
            EXPECT_EQ(copy->valueAt(x), curve->valueAt(x)) << name << " at " << x;
            EXPECT_EQ(readCurve->valueAt(x), curve->valueAt(x)) << name << " at " << x;
        }
    }
}

} // namespace
} // namespace vorn
