// The smooth kinds of curve: the sinc interpolator, the natural cubic spline, the spline framed
// by the y range and the constrained (overshoot-free) cubic spline.
#pragma once

#include "audio/curves/minterpolator.h"

#include <memory>

namespace vorn {

// 1 at 0, else sin(pi u) / (pi u).
double sinc(double u);

// Reads the points as samples on the grid of the current segment's spacing and sums halfWidth
// neighbours on each side with unwindowed sinc weights.
class MSincInterpolator : public MInterpolator
{
public:
    VORN_DECLARE_CMCLASS(MSincInterpolator, MInterpolator)

    MSincInterpolator() = default;
    MSincInterpolator(const MSincInterpolator& other) : MInterpolator(other), halfWidth(other.halfWidth) {}
    CmObject* clone() const override { return new MSincInterpolator(*this); }
    double getValue(double x) override { return getValueWithHint(x, searchHint); }
    // 0 with no points; a single point's y with one.
    double getValueWithHint(double x, int32_t& hint) override;
    void setHalfWidth(int32_t value) { halfWidth = value; }

private:
    int32_t halfWidth = 5;
    int32_t searchHint = 0;
};

// The natural cubic spline. update rebuilds the coefficients from the points and must follow
// every change of them before the next evaluation; until then a spline answers from its last
// update, and x itself when the points no longer match it.
class MSpline : public MInterpolator
{
public:
    VORN_DECLARE_CMCLASS(MSpline, MInterpolator)

    MSpline() = default;
    MSpline(const MSpline& other);
    CmObject* clone() const override { return new MSpline(*this); }
    double getValue(double x) override { return getValueWithHint(x, searchHint); }
    double getValueWithHint(double x, int32_t& hint) override;
    void update() override;

    int32_t getSegmentCount() const { return segmentCount; }

protected:
    // Keeps the block while the point count stays, else makes a zeroed one for the new count;
    // false when that fails (the spline then answers x).
    bool prepareCoefficients();
    // The evaluation shared by the kinds: the identity before any segment, the line of two
    // points, else the segment index for x; false when the kind must answer `value` directly.
    bool findCoefficientSegment(double x, int32_t& hint, double& value) const;

    double* cubicCoefficients() const { return coefficients.get(); }
    double* quadraticCoefficients() const { return coefficients.get() + segmentCount; }
    double* linearCoefficients() const { return coefficients.get() + 2 * segmentCount; }
    double* constantCoefficients() const { return coefficients.get() + 3 * segmentCount; }

    std::unique_ptr<double[]> coefficients;
    int32_t segmentCount = 0;
    int32_t searchHint = 0;

private:
    void solveThreePoints();
    bool solveNatural();
};

// The spline value held within yMin ... yMax.
class MFramedSpline : public MSpline
{
public:
    VORN_DECLARE_CMCLASS(MFramedSpline, MSpline)

    MFramedSpline() = default;
    MFramedSpline(const MFramedSpline& other) = default;
    CmObject* clone() const override { return new MFramedSpline(*this); }
    double getValueWithHint(double x, int32_t& hint) override;
};

// Kruger's constrained cubic spline: flat at local extrema, no overshoot; polynomials in x.
// Outside the x range it answers the y range's end on that side.
class MConstrainedSpline : public MSpline
{
public:
    VORN_DECLARE_CMCLASS(MConstrainedSpline, MSpline)

    MConstrainedSpline() = default;
    MConstrainedSpline(const MConstrainedSpline& other) = default;
    CmObject* clone() const override { return new MConstrainedSpline(*this); }
    double getValueWithHint(double x, int32_t& hint) override;
    void update() override;
};

} // namespace vorn
