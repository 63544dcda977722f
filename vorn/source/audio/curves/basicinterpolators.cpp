// The constant, linear, step, power and equal-power curves.
#include "audio/curves/basicinterpolators.h"

#include "base/classfactory.h"

#include <algorithm>
#include <cmath>

namespace vorn {

// Registers five curve kinds and evaluates four of them. Linear and step curves look up the
// segment around x, starting from a hint that the caller or the curve keeps between calls, and
// update sets the curve's own hint back to 0. The power curve works differently: update turns its
// middle point into an exponent, and getValue uses that exponent and the ranges without looking at
// the points. It therefore needs update after its points or ranges change.
MetaClass MConstantInterpolator::metaClass("MConstantInterpolator", createCurveKind<MConstantInterpolator>, nullptr,
                                           &MInterpolator::metaClass);
MetaClass MLinearInterpolator::metaClass("MLinearInterpolator", createCurveKind<MLinearInterpolator>, nullptr,
                                         &MInterpolator::metaClass);
MetaClass MStepInterpolator::metaClass("MStepInterpolator", createCurveKind<MStepInterpolator>, nullptr,
                                       &MInterpolator::metaClass);
MetaClass MPowerInterpolator::metaClass("MPowerInterpolator", createCurveKind<MPowerInterpolator>, nullptr,
                                        &MInterpolator::metaClass);
MetaClass MEqualPowerInterpolator::metaClass("MEqualPowerInterpolator", createCurveKind<MEqualPowerInterpolator>,
                                             nullptr, &MPowerInterpolator::metaClass);

double MLinearInterpolator::getValueWithHint(double x, int32_t& hint)
{
    if (countPoints() == 1)
        return pointAt(0)->y;
    if (!findSegment(x, hint))
        return 0.0;
    // At the last point no segment follows, so the one before is extended: with three points, hint
    // 2 becomes 1.
    if (hint == countPoints() - 1)
        --hint;
    const MPoint* a = pointAt(hint);
    const MPoint* b = pointAt(hint + 1);
    // Through (2, 3) and (6, 5) the slope is 0.5 and the intercept 2, so x = 4 gives 4. The two x
    // must differ.
    const double slope = (b->y - a->y) / (b->x - a->x);
    const double intercept = a->y - slope * a->x;
    return slope * x + intercept;
}

void MLinearInterpolator::update()
{
    searchHint = 0;
    MInterpolator::update();
}

void MLinearInterpolator::removeAllPoints()
{
    searchHint = 0;
    MInterpolator::removeAllPoints();
}

double MStepInterpolator::getValueWithHint(double x, int32_t& hint)
{
    if (!findSegment(x, hint))
        return 0.0;
    return pointAt(hint)->y;
}

void MStepInterpolator::update()
{
    searchHint = 0;
    MInterpolator::update();
}

double MPowerInterpolator::getValue(double x)
{
    double t = (x - xMin) / (xMax - xMin);
    // Outside the x range the curve holds its end values.
    t = std::clamp(t, 0.0, 1.0);
    const double u = falling ? 1.0 - t : t;
    return std::pow(u, exponent) * (yMax - yMin) + yMin;
}

void MPowerInterpolator::update()
{
    if (countPoints() != 3)
        return;
    const MPoint* p0 = pointAt(0);
    const MPoint* p1 = pointAt(1);
    const MPoint* p2 = pointAt(2);
    if (p0->y > p2->y)
        falling = true;
    const double t = (p1->x - xMin) / (xMax - xMin);
    const double v = (p1->y - yMin) / (yMax - yMin);
    // Solves u^e = v for e, with u measured from the right end when falling. A middle point
    // halfway across and a quarter up gives log 0.25 / log 0.5 = 2.
    const double e = std::log(v) / std::log(falling ? 1.0 - t : t);
    // A middle point on an edge of the ranges gives no finite exponent; the curve stays linear
    // there so that evaluation remains defined.
    exponent = std::isfinite(e) && e > 0.0 ? e : 1.0;
    changed(kMsgChanged);
}

void MEqualPowerInterpolator::update()
{
    if (countPoints() != 3)
        return;
    static const double equalPowerGain = std::pow(0.5, 0.5);
    // Must precede the base update, which reads this y. For a y range of 0 to 100 it is about
    // 70.71; with the point halfway across, the exponent becomes 0.5.
    pointAt(1)->y = (yMax - yMin) * equalPowerGain + yMin;
    MPowerInterpolator::update();
}

} // namespace vorn
