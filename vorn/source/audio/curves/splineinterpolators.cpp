// The sinc interpolator and the natural, framed and constrained cubic splines.
#include "audio/curves/splineinterpolators.h"

#include "base/classfactory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace vorn {

namespace {

// Computes smooth curves through the points held by MInterpolator. The sinc kind works straight
// from the points at each call, while the spline kinds solve for four coefficients per segment in
// update and keep them in one block. Evaluation then picks a segment through
// findCoefficientSegment and computes its cubic. segmentCount ties the block to the points: it
// sets the offsets of the four coefficient arrays, and a point count that no longer fits it makes
// a spline answer x. So update has to run between a change of the points and the next evaluation.
constexpr double kPi = 3.141592653589793;

// Answers null instead of throwing when memory runs out, so each caller has to test the block and
// fall back.
std::unique_ptr<double[]> zeroedDoubles(int64_t count)
{
    std::unique_ptr<double[]> block(new (std::nothrow) double[size_t(count)]);
    if (block)
        std::memset(block.get(), 0, size_t(count) * sizeof(double));
    return block;
}

} // namespace

MetaClass MSincInterpolator::metaClass("MSincInterpolator", createCurveKind<MSincInterpolator>, nullptr,
                                       &MInterpolator::metaClass);
MetaClass MSpline::metaClass("MSpline", createCurveKind<MSpline>, nullptr, &MInterpolator::metaClass);
MetaClass MFramedSpline::metaClass("MFramedSpline", createCurveKind<MFramedSpline>, nullptr, &MSpline::metaClass);
MetaClass MConstrainedSpline::metaClass("MConstrainedSpline", createCurveKind<MConstrainedSpline>, nullptr,
                                        &MSpline::metaClass);

double sinc(double u)
{
    if (u == 0.0)
        return 1.0;
    return std::sin(kPi * u) / (kPi * u);
}

double MSincInterpolator::getValueWithHint(double x, int32_t& hint)
{
    const int32_t n = countPoints();
    if (n == 0)
        return 0.0;
    // One point gives no spacing to read a grid from.
    if (n == 1)
        return getPointY(0);
    // At or right of the last point the last segment supplies the spacing.
    if (x >= getPointX(n - 1))
        hint = n - 2;
    else
        findSegment(x, hint);
    // i + 1 must still be a point, as the spacing is read from it.
    const int32_t i = std::min(hint, n - 2);
    // In 64 bits: the half width is any the caller set.
    const int32_t lo = int32_t(std::clamp<int64_t>(int64_t(i) - halfWidth, 0, n));
    // With i = 10, a half width of 5 and 100 points, k runs from 5 to 16: six points on each side
    // of x. The limits n for lo and -1 for hi let a negative half width end in an empty loop and a
    // sum of 0.
    const int32_t hi = int32_t(std::clamp<int64_t>(int64_t(i) + halfWidth + 1, -1, n - 1));
    const double spacing = getPointX(i + 1) - getPointX(i);
    double sum = 0.0;
    for (int32_t k = lo; k <= hi; ++k)
        sum += sinc((x - getPointX(k)) / spacing) * getPointY(k);
    return sum;
}

MSpline::MSpline(const MSpline& other) : MInterpolator(other), segmentCount(other.segmentCount)
{
    if (other.coefficients && segmentCount >= 2) {
        coefficients = zeroedDoubles(int64_t(4) * segmentCount);
        if (coefficients)
            std::memcpy(coefficients.get(), other.coefficients.get(), size_t(4 * segmentCount) * sizeof(double));
    }
    // A count of two or more without a block would send the evaluation through a null pointer; 0
    // makes the copy answer x.
    if (segmentCount >= 2 && !coefficients)
        segmentCount = 0;
}

bool MSpline::prepareCoefficients()
{
    // -1 when there are no points, which evaluation treats like 0.
    const int32_t wanted = countPoints() - 1;
    if (wanted == segmentCount && (segmentCount < 2 || coefficients))
        return true;
    segmentCount = wanted;
    coefficients.reset();
    if (segmentCount >= 2) {
        coefficients = zeroedDoubles(int64_t(4) * segmentCount);
        if (!coefficients) {
            segmentCount = 0;
            return false;
        }
    }
    return true;
}

void MSpline::update()
{
    if (prepareCoefficients() && segmentCount > 1) {
        // The old hint may name a segment that is gone.
        searchHint = 0;
        if (segmentCount == 2)
            solveThreePoints();
        else if (!solveNatural())
            segmentCount = 0;
    }
    changed(kMsgChanged);
}

// With three points only the middle one has an unknown curvature, so b1, half the second
// derivative there, is solved directly. For (0,0), (1,1), (2,0) it is -1.5, which gives a = -0.5,
// 0.5 and c = 1.5, 0; the first cubic then reaches -0.5 + 1.5 = 1 at its right end.
void MSpline::solveThreePoints()
{
    const double x0 = getPointX(0), x1 = getPointX(1), x2 = getPointX(2);
    const double y0 = getPointY(0), y1 = getPointY(1), y2 = getPointY(2);
    const double h0 = x1 - x0;
    const double h1 = x2 - x1;
    const double b1 = (3.0 * (y2 - y1) / h1 - 3.0 * (y1 - y0) / h0) / (2.0 * (x2 - x0));
    double* a = cubicCoefficients();
    double* b = quadraticCoefficients();
    double* c = linearCoefficients();
    double* d = constantCoefficients();
    a[0] = b1 / (3.0 * h0);
    a[1] = -b1 / (3.0 * h1);
    b[0] = 0.0;
    b[1] = b1;
    c[0] = (y1 - y0) / h0 - h0 * b1 / 3.0;
    c[1] = (y2 - y1) / h1 - 2.0 * b1 * h1 / 3.0;
    d[0] = y0;
    d[1] = y1;
}

// Solves a tridiagonal system for the second derivatives m at the points, then turns them into
// cubics in the distance from each segment's left point. False when the work block can't be made;
// update then drops the segments.
bool MSpline::solveNatural()
{
    const int32_t n = segmentCount;
    std::unique_ptr<double[]> work = zeroedDoubles(int64_t(7) * (n + 1));
    if (!work)
        return false;
    // The arrays share one block in slices of n + 1, since m is indexed from 0 to n.
    double* h = work.get();
    double* diagonal = h + (n + 1);
    double* upper = diagonal + (n + 1);
    double* right = upper + (n + 1);
    double* m = right + (n + 1);
    for (int32_t i = 0; i < n; ++i)
        h[i] = getPointX(i + 1) - getPointX(i);
    for (int32_t i = 1; i < n; ++i) {
        diagonal[i] = 2.0 * (h[i - 1] + h[i]);
        upper[i] = h[i];
        right[i] = 6.0 * ((getPointY(i + 1) - getPointY(i)) / h[i] - (getPointY(i) - getPointY(i - 1)) / h[i - 1]);
    }
    // Forward elimination of the sub-diagonal h(i-1), then back substitution; M(0) = M(n) = 0.
    for (int32_t i = 2; i < n; ++i) {
        const double w = h[i - 1] / diagonal[i - 1];
        diagonal[i] -= w * upper[i - 1];
        right[i] -= w * right[i - 1];
    }
    m[0] = m[n] = 0.0;
    for (int32_t i = n - 1; i >= 1; --i)
        m[i] = (right[i] - upper[i] * m[i + 1]) / diagonal[i];

    double* a = cubicCoefficients();
    double* b = quadraticCoefficients();
    double* c = linearCoefficients();
    double* d = constantCoefficients();
    for (int32_t j = 0; j < n; ++j) {
        a[j] = (m[j + 1] - m[j]) / (6.0 * h[j]);
        b[j] = m[j] / 2.0;
        c[j] = (getPointY(j + 1) - getPointY(j)) / h[j] - (2.0 * m[j] + m[j + 1]) * h[j] / 6.0;
        d[j] = getPointY(j);
    }
    return true;
}

bool MSpline::findCoefficientSegment(double x, int32_t& hint, double& value) const
{
    // Points added or removed since the last update leave no coefficients to match them.
    const bool stale = countPoints() != segmentCount + 1;
    if (segmentCount < 1 || stale) {
        value = x;
        return false;
    }
    if (segmentCount == 1) {
        const double x0 = getPointX(0), y0 = getPointY(0);
        const double slope = (getPointY(1) - y0) / (getPointX(1) - x0);
        value = y0 + slope * (x - x0);
        return false;
    }
    // Right of the last point the last cubic simply continues.
    if (x >= getPointX(segmentCount)) {
        hint = segmentCount - 1;
        return true;
    }
    if (!findSegment(x, hint)) {
        value = 0.0;
        return false;
    }
    hint = std::min(hint, segmentCount - 1);
    return true;
}

double MSpline::getValueWithHint(double x, int32_t& hint)
{
    double value = 0.0;
    if (!findCoefficientSegment(x, hint, value))
        return value;
    const int32_t i = hint;
    const double dx = x - getPointX(i);
    // The cubic is in dx, so at a segment's left point it gives exactly that point's y.
    return ((cubicCoefficients()[i] * dx + quadraticCoefficients()[i]) * dx + linearCoefficients()[i]) * dx +
           constantCoefficients()[i];
}

double MFramedSpline::getValueWithHint(double x, int32_t& hint)
{
    const double value = MSpline::getValueWithHint(x, hint);
    if (value < yMin)
        return yMin;
    if (value > yMax)
        return yMax;
    return value;
}

void MConstrainedSpline::update()
{
    if (!prepareCoefficients() || segmentCount <= 1) {
        changed(kMsgChanged);
        return;
    }
    searchHint = 0;
    const int32_t n = segmentCount;
    std::unique_ptr<double[]> work = zeroedDoubles(int64_t(5) * n + 1);
    if (!work) {
        segmentCount = 0;
        changed(kMsgChanged);
        return;
    }
    double* dx = work.get();
    double* dy = dx + n;
    // slope has an entry per point, n + 1 in all, hence the extra element in the block.
    double* slope = dy + n;
    for (int32_t i = 0; i < n; ++i) {
        dx[i] = getPointX(i + 1) - getPointX(i);
        dy[i] = getPointY(i + 1) - getPointY(i);
    }
    for (int32_t i = 1; i < n; ++i) {
        // Flat at an extremum or beside a level segment, which also keeps zero out of the divisors
        // below. Otherwise the harmonic mean of both slopes: 1 and 3 give 1.5, and it stays below
        // twice the smaller one.
        if (dy[i - 1] == 0.0 || dy[i] == 0.0 || dy[i - 1] * dy[i] < 0.0)
            slope[i] = 0.0;
        else
            slope[i] = 2.0 / (dx[i] / dy[i] + dx[i - 1] / dy[i - 1]);
    }
    // These end slopes make the second derivative 0 at both ends. They need the inner slopes, so
    // they come after the loop.
    slope[0] = 1.5 * dy[0] / dx[0] - 0.5 * slope[1];
    slope[n] = 1.5 * dy[n - 1] / dx[n - 1] - 0.5 * slope[n - 1];

    double* a = cubicCoefficients();
    double* b = quadraticCoefficients();
    double* c = linearCoefficients();
    double* d = constantCoefficients();
    for (int32_t j = 0; j < n; ++j) {
        const double x0 = getPointX(j);
        const double x1 = getPointX(j + 1);
        const double w = dx[j];
        // left and right are the second derivatives at the segment's two ends.
        const double left = 6.0 * dy[j] / (w * w) - 2.0 * (2.0 * slope[j] + slope[j + 1]) / w;
        const double right = 2.0 * (2.0 * slope[j + 1] + slope[j]) / w - 6.0 * dy[j] / (w * w);
        a[j] = (right - left) / (6.0 * w);
        b[j] = (x1 * left - x0 * right) / (2.0 * w);
        c[j] = (dy[j] - (x1 * x1 - x0 * x0) * b[j] - (x1 * x1 * x1 - x0 * x0 * x0) * a[j]) / w;
        // The constant is the polynomial's value at x = 0, not at x0 as in MSpline, so the two
        // kinds can't share an evaluation.
        d[j] = getPointY(j) - c[j] * x0 - b[j] * x0 * x0 - a[j] * x0 * x0 * x0;
    }
    changed(kMsgChanged);
}

double MConstrainedSpline::getValueWithHint(double x, int32_t& hint)
{
    double value = 0.0;
    // The identity and the two-point line return here, before the range tests, and so are not held
    // to the y range.
    if (!findCoefficientSegment(x, hint, value))
        return value;
    if (x > xMax)
        return yMax;
    if (x < xMin)
        return yMin;
    const int32_t i = hint;
    return ((cubicCoefficients()[i] * x + quadraticCoefficients()[i]) * x + linearCoefficients()[i]) * x +
           constantCoefficients()[i];
}

} // namespace vorn
